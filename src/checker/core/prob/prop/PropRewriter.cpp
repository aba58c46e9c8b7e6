// The property rewriter: monitor layer and hierarchy, the rewritten
// property with its product machines, the verdict copied back, and the
// layer taken out of the encodings and the symbol table again.
#include "checker/core/prob/prop/PropRewriter.h"

#include <cstdint>
#include <exception>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

namespace {

const char* const kModelClass = "Model Class";
const char* const kArtifactsClass = "Artifacts Class";

void prop_rewriter_finalize(Object_ptr object, void*) {
  Prop_Rewriter_ptr self = PROP_REWRITER(object);
  prop_rewriter_deinit(self);
  MMfree(self);
}

// Machines made during a rewrite, destroyed on every path unless handed on.
struct FsmsInMaking {
  SexpFsm_ptr scalar = nullptr;
  BoolSexpFsm_ptr boolean = nullptr;
  BddFsm_ptr bdd = nullptr;
  BeFsm_ptr be = nullptr;
  ~FsmsInMaking() {
    if (be != nullptr) BeFsm_destroy(be);
    if (bdd != nullptr) BddFsm_destroy(bdd);
    if (boolean != nullptr) BoolSexpFsm_destroy(boolean);
    if (scalar != nullptr) SexpFsm_destroy(scalar);
  }
};

// The encoding that booleanises the monitor machines: the rewriter's own
// when it is a BDD encoding, else (a BE encoding) the environment's BDD
// encoding, over which the BE one is built.
BddEnc_ptr rewriter_bdd_enc(Prop_Rewriter_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  void* enc = self->enc;
  const bool is_be =
      (MarvoEnv_has_value(env, ENV_BE_ENCODER) && enc == MarvoEnv_get_value(env, ENV_BE_ENCODER)) ||
      (Prop_get_be_fsm(self->prop) != nullptr && enc == BeFsm_get_be_encoding(Prop_get_be_fsm(self->prop)));
  if (!is_be) return static_cast<BddEnc_ptr>(enc);
  return MarvoEnv_get_bdd_enc(env);
}

BeEnc_ptr rewriter_be_enc(Prop_Rewriter_ptr self) {
  BeFsm_ptr be = Prop_get_be_fsm(self->prop);
  return be != nullptr ? BeFsm_get_be_encoding(be) : BE_ENC(self->enc);
}

void commit_once(BaseEnc_ptr enc, const char* name) {
  if (!BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
}
void remove_if_there(BaseEnc_ptr enc, const char* name) {
  if (BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

// The monitor machine: the monitors' hierarchy times the original's scalar
// machine.
SexpFsm_ptr monitor_scalar_fsm(Prop_Rewriter_ptr self) {
  SexpFsm_ptr m = SexpFsm_create(self->hierarchy, FlatHierarchy_get_vars(self->hierarchy));
  if (SexpFsm_ptr original = Prop_get_scalar_sexp_fsm(self->prop)) SexpFsm_apply_synchronous_product(m, original);
  return m;
}

// By address only: a layer its owner removed already is not looked into.
bool table_holds(SymbTable_ptr st, SymbLayer_ptr layer) {
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (NodeList_get_elem_at(layers, it) == layer) return true;
  }
  return false;
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------------

void prop_rewriter_init(Prop_Rewriter_ptr self, MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                        WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc, SymbLayer_ptr layer) {
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = prop_rewriter_finalize;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  const bool coi = opt_cone_of_influence(opts);

  // The property's own machines, which the monitor machines are products with.
  if (fsm_kinds != 0 && Prop_get_scalar_sexp_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_scalar(env, prop);
    } else if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
      Prop_set_scalar_sexp_fsm(prop, MarvoEnv_get_sexp_fsm(env));
    }
  }
  if ((fsm_kinds & (PROP_REWRITER_BOOL_FSM | PROP_REWRITER_BE_FSM)) != 0 && Prop_get_bool_sexp_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_bmc(env, prop);
    } else if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
      Prop_set_bool_sexp_fsm(prop, MarvoEnv_get_bool_fsm(env));
    }
  }
  if ((fsm_kinds & PROP_REWRITER_BDD_FSM) != 0 && Prop_get_bdd_fsm(prop) == nullptr) {
    if (coi) {
      Prop_apply_coi_for_bdd(env, prop);
    } else if (MarvoEnv_has_value(env, ENV_BDD_FSM)) {
      Prop_set_bdd_fsm(prop, MarvoEnv_get_bdd_fsm(env));
    }
  }
  if ((fsm_kinds & PROP_REWRITER_BE_FSM) != 0 && Prop_get_be_fsm(prop) == nullptr &&
      MarvoEnv_has_value(env, ENV_BE_FSM)) {
    Prop_set_be_fsm(prop, MarvoEnv_get_be_fsm(env));
  }

  self->prop = prop;
  self->method = method;
  self->kind = kind;
  self->updated = false;
  self->layer = layer;
  self->layer_given = layer != nullptr;
  self->enc = enc;
  self->fsm_kinds = fsm_kinds;
  self->monitors_visible = false;
  self->monitors_start_true = true;
  self->negate_for_invariant = false;
  self->rewritten = nullptr;
  self->hierarchy = nullptr;
  self->rewrite = prop_rewriter_rewrite;
  self->st = Prop_get_symb_table(prop);
  if (self->st == nullptr) error_unreachable_code_msg("At least one FSM built is assumed\n");
}

void prop_rewriter_deinit(Prop_Rewriter_ptr self) {
  // Only a verdict (a status or a trace the original lacks) can be lost. A
  // check that ended early, by an error report unwinding or by an error it
  // returned with, never came to one: demanding the update then would end
  // the process in the middle of releasing what the check holds.
  Prop_ptr r = self->rewritten;
  const Prop_Status status = r != nullptr ? Prop_get_status(r) : Prop_Unchecked;
  const bool verdict_left =
      r != nullptr && (((status == Prop_True || status == Prop_False || status == Prop_Number) &&
                        status != Prop_get_status(self->prop)) ||
                       (Prop_get_trace(r) != 0 && Prop_get_trace(r) != Prop_get_trace(self->prop)));
  if (!self->layer_given && !self->updated && verdict_left && std::uncaught_exceptions() == 0) {
    error_unreachable_code_msg(
        "Error: You have to call Prop_Rewriter_update_original_property before destroying the Property "
        "Rewriter\n");
  }
  // The rewritten property's machines go before the variables under them.
  if (self->rewritten != nullptr) Prop_destroy(self->rewritten);
  self->rewritten = nullptr;
  // A layer of the rewriter's own exists only when a rewrite needed one.
  if (self->layer != nullptr && !self->layer_given) {
    const char* name = SymbLayer_get_name(self->layer);
    if ((self->fsm_kinds & PROP_REWRITER_BE_FSM) != 0 && Prop_get_be_fsm(self->prop) != nullptr) {
      remove_if_there(BASE_ENC(BeFsm_get_be_encoding(Prop_get_be_fsm(self->prop))), name);
    }
    remove_if_there(BASE_ENC(self->enc), name);
    // Booleanising the monitor machines commits every layer of the boolean
    // encoding to the BDD encoding that evaluates the predicates: with a BE
    // encoding that is one more encoding the layer must leave.
    remove_if_there(BASE_ENC(rewriter_bdd_enc(self)), name);
    remove_if_there(BASE_ENC(BoolEncClient_get_bool_enc(self->enc)), name);
  }
  if (self->hierarchy != nullptr) FlatHierarchy_destroy(self->hierarchy);
  self->hierarchy = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

Prop_Rewriter_ptr Prop_Rewriter_create(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                       WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc) {
  return Prop_Rewriter_create_extended(env, prop, method, kind, fsm_kinds, enc, nullptr);
}

Prop_Rewriter_ptr Prop_Rewriter_create_extended(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                                WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc,
                                                SymbLayer_ptr layer) {
  auto self = static_cast<Prop_Rewriter_ptr>(MMalloc(sizeof(Prop_Rewriter_TAG)));
  prop_rewriter_init(self, env, prop, method, kind, fsm_kinds, enc, layer);
  return self;
}

void Prop_Rewriter_destroy(Prop_Rewriter_ptr self) {
  SymbTable_ptr st = self->st;
  SymbLayer_ptr layer = self->layer_given ? nullptr : self->layer;
  Object_destroy(OBJECT(self), nullptr);
  // The layer goes last: the encodings have let it go in finalize.
  if (layer != nullptr && table_holds(st, layer)) SymbTable_remove_layer(st, layer);
}

// ---- Rewriting ------------------------------------------------------------------------

Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self) { return self->rewrite(self); }

Prop_ptr prop_rewriter_rewrite(Prop_Rewriter_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  auto printer = MarvoEnv_get_wff_printer(env);
  Prop_ptr original = self->prop;
  if (opt_verbose_level_ge(opts, 3)) {
    Logger_log(logger, "%s: ", "prop_rewriter_rewrite");
    Logger_nlog(logger, printer, "Input property\n%N\n", Prop_get_expr(original));
  }

  const PropType type = Prop_get_type(original);
  if ((type != Prop_Ltl && type != Prop_Invar) ||
      (self->kind == WFF_REWRITER_REWRITE_INPUT_NEXT && !Prop_needs_rewriting(self->st, original))) {
    Prop_ptr copy = Prop_copy(original);
    Prop_set_index(copy, -1);
    if (self->rewritten != nullptr) Prop_destroy(self->rewritten);
    self->rewritten = copy;
    return copy;
  }

  if (self->layer == nullptr) {
    self->layer = SymbTable_create_layer(self->st, nullptr, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(self->st, SymbLayer_get_name(self->layer),
                                 self->monitors_visible ? kModelClass : kArtifactsClass);
  }
  const char* layer_name = SymbLayer_get_name(self->layer);

  // The hierarchy is the rewriter's from the start, so that it is freed on
  // every path.
  if (self->hierarchy != nullptr) FlatHierarchy_destroy(self->hierarchy);
  self->hierarchy = FlatHierarchy_create(self->st);

  node_ptr formula = Compile_remove_ltl_bop(env, Prop_get_expr_core(original));
  node_ptr new_formula = Nil;
  short new_kind = 0;
  {
    teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
    Pair_ptr result = MasterWffRewriter_rewrite_formula(
        wff.get(), self->method, self->kind, self->layer, self->hierarchy, formula,
        static_cast<short>(PropType_to_node_type(type)), self->monitors_start_true, self->negate_for_invariant);
    new_formula = static_cast<node_ptr>(Pair_get_first(result));
    new_kind = static_cast<short>(reinterpret_cast<intptr_t>(Pair_get_second(result)));
    Pair_destroy(result);
  }
  teld::Owned<Prop_destroy> made(Prop_create_partial(env, new_formula, new_kind == INVARSPEC ? Prop_Invar : Prop_Ltl));

  commit_once(BASE_ENC(BoolEncClient_get_bool_enc(self->enc)), layer_name);
  commit_once(BASE_ENC(self->enc), layer_name);
  if ((self->fsm_kinds & PROP_REWRITER_BE_FSM) != 0 && Prop_get_be_fsm(original) != nullptr) {
    commit_once(BASE_ENC(BeFsm_get_be_encoding(Prop_get_be_fsm(original))), layer_name);
  }

  FsmsInMaking fsms;
  auto builder = MarvoEnv_get_fsm_builder(env);
  const auto partition = static_cast<TransType>(get_partition_method(opts));
  BddEnc_ptr bdd_enc = rewriter_bdd_enc(self);
  if ((self->fsm_kinds & PROP_REWRITER_BOOL_FSM) != 0) {
    fsms.scalar = monitor_scalar_fsm(self);
    fsms.boolean = BoolSexpFsm_create_from_scalar_fsm(fsms.scalar, bdd_enc, self->layer);
    if ((self->fsm_kinds & PROP_REWRITER_BDD_FSM) != 0) {
      fsms.bdd = FsmBuilder_create_bdd_fsm(builder, bdd_enc, fsms.scalar, partition);
    }
  } else if ((self->fsm_kinds & PROP_REWRITER_BDD_FSM) != 0) {
    fsms.scalar = monitor_scalar_fsm(self);
    fsms.bdd = FsmBuilder_create_bdd_fsm(builder, bdd_enc, fsms.scalar, partition);
  } else if ((self->fsm_kinds & PROP_REWRITER_SEXP_FSM) != 0) {
    fsms.scalar = monitor_scalar_fsm(self);
  }
  if ((self->fsm_kinds & PROP_REWRITER_BE_FSM) != 0) {
    BeEnc_ptr be_enc = rewriter_be_enc(self);
    if (fsms.boolean != nullptr) {
      fsms.be = BeFsm_create_from_sexp_fsm(be_enc, fsms.boolean);
    } else {
      // The monitors booleanised on their own make a BE machine that is
      // then joined to the original's, which keeps its own booleanisation
      // (on the cone, with its determinisation layer).
      fsms.boolean = FsmBuilder_create_boolean_sexp_fsm(builder, self->hierarchy,
                                                        FlatHierarchy_get_vars(self->hierarchy), bdd_enc, self->layer);
      fsms.be = BeFsm_create_from_sexp_fsm(be_enc, fsms.boolean);
      if (BeFsm_ptr original_be = Prop_get_be_fsm(original)) BeFsm_apply_synchronous_product(fsms.be, original_be);
      if (Prop_get_scalar_sexp_fsm(original) != nullptr) {
        // The property keeps the boolean machine of the whole product; the
        // monitors-only one it replaces is done with.
        if (fsms.scalar == nullptr) fsms.scalar = monitor_scalar_fsm(self);
        BoolSexpFsm_ptr product = BoolSexpFsm_create_from_scalar_fsm(fsms.scalar, bdd_enc, self->layer);
        BoolSexpFsm_destroy(fsms.boolean);
        fsms.boolean = product;
      }
    }
  }
  Prop_ptr result = made.get();
  if (fsms.boolean != nullptr) Prop_set_bool_sexp_fsm(result, fsms.boolean);
  if (fsms.scalar != nullptr) Prop_set_scalar_sexp_fsm(result, fsms.scalar);
  if (fsms.bdd != nullptr) Prop_set_bdd_fsm(result, fsms.bdd);
  if (fsms.be != nullptr) Prop_set_be_fsm(result, fsms.be);

  if (!Set_IsEmpty(Prop_get_cone(original))) Prop_set_cone(result, FlatHierarchy_get_vars(self->hierarchy));

  if (opt_verbose_level_ge(opts, 3)) {
    Logger_log(logger, "%s: ", "prop_rewriter_rewrite");
    Logger_nlog(logger, printer, "Output property\n%N\n", Prop_get_expr(result));
  }
  if (opt_verbose_level_ge(opts, 5) && Prop_get_scalar_sexp_fsm(result) != nullptr) {
    const char* layers[] = {layer_name, nullptr};
    Compile_WriteFlattenFsm(env, Logger_get_stream(logger), self->st, layers, "MODULE main",
                            SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(result)), true);
  }

  made.release();
  if (self->rewritten != nullptr) Prop_destroy(self->rewritten);
  self->rewritten = result;
  return result;
}

// ---- Verdicts and fields ----------------------------------------------------------------

void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self) {
  // A rewrite that never ended (memory ran out in it) has no verdict to
  // give back: the property keeps its own.
  if (self->rewritten != nullptr) {
    Prop_set_trace(self->prop, Prop_get_trace(self->rewritten));
    Prop_set_status(self->prop, Prop_get_status(self->rewritten));
  }
  self->updated = true;
}

Prop_ptr Prop_Rewriter_get_original_property(Prop_Rewriter_ptr self) { return self->prop; }
FlatHierarchy_ptr Prop_Rewriter_get_flat_hierarchy(Prop_Rewriter_ptr self) { return self->hierarchy; }

void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self) { self->monitors_visible = true; }
void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self) { self->monitors_visible = false; }
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self) { self->monitors_start_true = true; }
void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self) { self->monitors_start_true = false; }
void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self) { self->negate_for_invariant = true; }
void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self) { self->negate_for_invariant = false; }

bool Prop_needs_rewriting(SymbTable_ptr st, Prop_ptr prop) {
  if (Prop_get_type(prop) == Prop_Psl) return false;
  MarvoEnv_ptr env = Prop_get_env(prop);
  teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
  return MasterWffRewriter_is_rewriting_needed(wff.get(), st, WFF_REWRITER_REWRITE_INPUT_NEXT, Prop_get_expr_core(prop),
                                               Nil);
}
