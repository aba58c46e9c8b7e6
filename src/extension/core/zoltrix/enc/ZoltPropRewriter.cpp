// The SMT property rewriter: the core's rewriting of a property into
// monitors, the monitor layer committed to the SMT encoders, and only the
// scalar FSM of the rewritten property built.
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"

#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Pair.h"
#include "kit/Owned.h"

// Moves an invariant or LTL property onto monitor variables and makes their layer known to the
// encoders. Creation plugs the rewrite and finalize functions into the base record, which holds
// the property, layer, hierarchy and result that both work on. A rewrite runs from formula to
// monitors, commits the layer from the boolean encodings up to the SMT encoders, and then attaches
// a scalar FSM to the new property. Teardown takes the layer out from the SMT encoders downwards
// before the base rewriter is torn down.
struct ZoltPropRewriter_TAG {
  // Must stay the first member: the cast macros reinterpret one pointer as either the base or the
  // derived record.
  Prop_Rewriter_TAG parent;
  bool force;
  ZoltEnc_ptr enc;        // not owned
  ZoltEnc_ptr other_enc;  // not owned, may be null
};

namespace {

const char* const kZoltModelClass = "Model Class";
const char* const kZoltArtifactsClass = "Artifacts Class";

// The check lets a second rewrite reuse its layer, and lets two encoders share an encoding,
// without committing the same name twice.
void zolt_commit_once(BaseEnc_ptr enc, const char* name) {
  if (!BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
}
// Teardown may follow a rewrite that stopped between two commits, so each encoder is asked first
// whether it holds the layer.
void zolt_remove_if_there(BaseEnc_ptr enc, const char* name) {
  if (BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

void zolt_prop_rewriter_deinit(ZoltPropRewriter_ptr self) {
  Prop_Rewriter_ptr base = PROP_REWRITER(self);
  // A layer handed in from outside stays in the encoders. There is also nothing to take out when
  // the rewrite only copied the property, because the layer is created after that exit.
  if (base->layer != nullptr && !base->layer_given) {
    const char* name = SymbLayer_get_name(base->layer);
    BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(self->enc);
    // Clients go before the encodings they build on, the reverse of the commit order. The name is
    // read from the layer, so all this has to precede the base deinit.
    zolt_remove_if_there(BASE_ENC(self->enc), name);
    if (self->other_enc != nullptr) zolt_remove_if_there(BASE_ENC(self->other_enc), name);
    zolt_remove_if_there(BASE_ENC(bdd_enc), name);
    zolt_remove_if_there(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc))), name);
    // The two clients may share one boolean encoding; the line above has then already removed the
    // layer and this call does nothing.
    zolt_remove_if_there(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc))), name);
  }
  self->enc = nullptr;
  self->other_enc = nullptr;
  prop_rewriter_deinit(base);
}

void zolt_prop_rewriter_finalize(Object_ptr object, void*) {
  ZoltPropRewriter_ptr self = ZOLT_PROP_REWRITER(object);
  zolt_prop_rewriter_deinit(self);
  MMfree(self);
}

// Returns the rewritten property, which the rewriter also keeps in its base record. A further call
// destroys the earlier result, so a caller must not hold on to it across calls.
Prop_ptr zolt_prop_rewriter_rewrite(Prop_Rewriter_ptr base) {
  ZoltPropRewriter_ptr self = ZOLT_PROP_REWRITER(base);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(base);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  Prop_ptr original = base->prop;
  if (opt_verbose_level_ge(opts, 3)) {
    Logger_log(logger, "%s: ", "zolt_prop_rewriter_rewrite");
    Logger_nlog(logger, printer, "Input property\n%N\n", Prop_get_expr(original));
  }

  const PropType type = Prop_get_type(original);
  // Types other than LTL and invariant are copied even under force. For those two, force skips the
  // question whether rewriting is needed: an invariant that needs none is copied with force false
  // and rewritten with force true.
  if ((type != Prop_Ltl && type != Prop_Invar) || (!self->force && !Prop_needs_rewriting(base->st, original))) {
    Prop_ptr copy = Prop_copy(original);
    // The copy gets index -1 so that it does not carry the index of the original.
    Prop_set_index(copy, -1);
    if (base->rewritten != nullptr) Prop_destroy(base->rewritten);
    base->rewritten = copy;
    return copy;
  }

  // Created on the first real rewrite and reused later, so the visibility of the monitors picks
  // the class only once.
  if (base->layer == nullptr) {
    base->layer = SymbTable_create_layer(base->st, nullptr, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(base->st, SymbLayer_get_name(base->layer),
                                 base->monitors_visible ? kZoltModelClass : kZoltArtifactsClass);
  }
  const char* layer_name = SymbLayer_get_name(base->layer);

  // The hierarchy is the rewriter's from the start, so that it is freed on
  // every path.
  if (base->hierarchy != nullptr) FlatHierarchy_destroy(base->hierarchy);
  base->hierarchy = FlatHierarchy_create(base->st);

  node_ptr formula = Compile_remove_ltl_bop(env, Prop_get_expr_core(original));
  node_ptr new_formula = Nil;
  short new_kind = 0;
  {
    // The formula rewriter lives only for this block. It receives the layer and the hierarchy,
    // which the commits and the FSM below then use.
    teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
    Pair_ptr result = MasterWffRewriter_rewrite_formula(
        wff.get(), base->method, base->kind, base->layer, base->hierarchy, formula,
        static_cast<short>(PropType_to_node_type(type)), base->monitors_start_true, base->negate_for_invariant);
    new_formula = static_cast<node_ptr>(Pair_get_first(result));
    // The pair carries the node kind as a small integer in a pointer slot, hence the step through
    // intptr_t before narrowing.
    new_kind = static_cast<short>(reinterpret_cast<intptr_t>(Pair_get_second(result)));
    Pair_destroy(result);
  }
  // The type follows the kind the rewriter returned, not the original's type, since rewriting may
  // change it. Ownership stays with the guard until release, so an error report in the commits or
  // the FSM construction does not leak the property.
  teld::Owned<Prop_destroy> made(Prop_create_partial(env, new_formula, new_kind == INVARSPEC ? Prop_Invar : Prop_Ltl));

  // The monitors reach the SMT encoders through the boolean and BDD
  // encodings they are clients of.
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(self->enc);
  zolt_commit_once(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc))), layer_name);
  zolt_commit_once(BASE_ENC(bdd_enc), layer_name);
  zolt_commit_once(BASE_ENC(self->enc), layer_name);
  if (self->other_enc != nullptr) zolt_commit_once(BASE_ENC(self->other_enc), layer_name);

  {
    teld::Owned<SexpFsm_destroy> monitors(SexpFsm_create(base->hierarchy, FlatHierarchy_get_vars(base->hierarchy)));
    // The product makes the monitors run in step with the original model. An original without a
    // scalar FSM leaves the monitors alone as the FSM.
    if (SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(original)) SexpFsm_apply_synchronous_product(monitors.get(), fsm);
    Prop_set_scalar_sexp_fsm(made.get(), monitors.get());
  }
  if (!Set_IsEmpty(Prop_get_cone(original))) Prop_set_cone(made.get(), FlatHierarchy_get_vars(base->hierarchy));

  Prop_ptr result = made.release();
  if (opt_verbose_level_ge(opts, 3)) {
    Logger_log(logger, "%s: ", "zolt_prop_rewriter_rewrite");
    Logger_nlog(logger, printer, "Output property\n%N\n", Prop_get_expr(result));
  }
  if (opt_verbose_level_ge(opts, 5)) {
    // At most two names are stored, so the last slot stays null and ends the list. With only the
    // monitor layer present the array is its name, null, null.
    const char* layers[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    if (SymbTable_has_layer(base->st, "model")) layers[n++] = "model";
    if (SymbTable_has_layer(base->st, layer_name)) layers[n++] = layer_name;
    Compile_WriteFlattenFsm(env, Logger_get_stream(logger), base->st, layers, "MODULE main",
                            SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(result)), true);
  }
  if (base->rewritten != nullptr) Prop_destroy(base->rewritten);
  base->rewritten = result;
  return result;
}

}  // namespace

ZoltPropRewriter_ptr ZoltPropRewriter_create(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method, bool force,
                                             ZoltEnc_ptr enc, ZoltEnc_ptr other_enc) {
  // MMalloc runs no constructors, so each field needs an explicit assignment here or in the base
  // init.
  auto self = static_cast<ZoltPropRewriter_ptr>(MMalloc(sizeof(ZoltPropRewriter_TAG)));
  prop_rewriter_init(PROP_REWRITER(self), env, prop, method, WFF_REWRITER_REWRITE_INPUT_NEXT, PROP_REWRITER_SEXP_FSM,
                     BOOL_ENC_CLIENT(ZoltEnc_get_bdd_enc(enc)), nullptr);
  // The base init has to come first, as these two assignments replace the functions of the base
  // record.
  OBJECT(self)->finalize = zolt_prop_rewriter_finalize;
  PROP_REWRITER(self)->rewrite = zolt_prop_rewriter_rewrite;
  self->force = force;
  self->enc = enc;
  self->other_enc = other_enc;
  return self;
}

void ZoltPropRewriter_destroy(ZoltPropRewriter_ptr self) { Prop_Rewriter_destroy(PROP_REWRITER(self)); }
