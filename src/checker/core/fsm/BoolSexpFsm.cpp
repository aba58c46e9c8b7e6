// The boolean machine: the scalar construction, then its sections
// booleanised conjunct by conjunct under the masks of its variables.
#include "checker/core/fsm/BoolSexpFsm.h"

#include <chrono>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/fsm/SexpFsm_private.h"
#include "checker/core/fsm/fsm_conjuncts.h"
#include "checker/core/fsm/fsm_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"

struct BoolSexpFsm_TAG {
  SexpFsm_TAG parent;
  BddEnc_ptr enc;           // not owned
  SymbLayer_ptr det_layer;  // not owned, may be null
  // The hierarchy it was made from was boolean-only and the construction
  // inlined nothing: its sections are booleanised without types.
  bool boolean_only;
};

namespace {

MarvoEnv_ptr bool_fsm_env(BoolSexpFsm_ptr self) { return SymbTable_get_environment(SEXP_FSM(self)->symb_table); }

void bool_sexp_fsm_finalize(Object_ptr object, void*) {
  BoolSexpFsm_ptr self = BOOL_SEXP_FSM(object);
  sexp_fsm_deinit(SEXP_FSM(self));
  delete self;
}

Object_ptr bool_sexp_fsm_copy(const Object_ptr object) {
  BoolSexpFsm_ptr self = BOOL_SEXP_FSM(object);
  BoolSexpFsm_ptr copy = new BoolSexpFsm_TAG();
  sexp_fsm_copy_aux(SEXP_FSM(self), SEXP_FSM(copy));
  copy->enc = self->enc;
  copy->det_layer = self->det_layer;
  copy->boolean_only = self->boolean_only;
  return OBJECT(copy);
}

// Conjunctions are split before the booleaniser sees them, so that each
// conjunct is booleanised (and memoised by it) on its own.
node_ptr booleanise(BoolSexpFsm_ptr self, ExprMgr_ptr em, node_ptr e) {
  if (e == Nil) return Nil;
  return fsm_conjuncts::rebuild(
      em, e,
      [&](node_ptr n, node_ptr* value) {
        if (n != Nil && node_get_type(n) == AND) return false;
        *value = self->boolean_only ? Compile_expr2bexpr_boolean(self->enc, self->det_layer, n)
                                    : Compile_expr2bexpr(self->enc, self->det_layer, n);
        return true;
      },
      [](node_ptr) {});
}

// The booleaniser's messages are not for the user while the machine is
// made: verbosity is 0 until the guard goes, however the construction
// ends.
struct QuietGuard {
  OptsHandler_ptr opts;
  int saved;
  explicit QuietGuard(OptsHandler_ptr o) : opts(o), saved(get_verbose_level(o)) { set_verbose_level(o, 0); }
  QuietGuard(const QuietGuard&) = delete;
  QuietGuard& operator=(const QuietGuard&) = delete;
  ~QuietGuard() { set_verbose_level(opts, saved); }
};

void bool_sexp_fsm_booleanise(BoolSexpFsm_ptr self) {
  SexpFsm_ptr fsm = SEXP_FSM(self);
  MarvoEnv_ptr env = bool_fsm_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // At verbose level 2 each part tells when it is done and what it took:
  // the arithmetic of ranges is where a large model spends its time.
  const bool progress = opt_verbose_level_gt(OptsHandler_get_instance(env), 1);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  auto started = std::chrono::steady_clock::now();
  auto done = [&](const char* part) {
    if (!progress) return;
    const auto now = std::chrono::steady_clock::now();
    Logger_log(logger, "Booleanised the %s in %.2f s\n", part, std::chrono::duration<double>(now - started).count());
    started = now;
  };
  if (progress) Logger_log(logger, "Booleanising the machine...\n");
  QuietGuard quiet(OptsHandler_get_instance(env));

  // Frozen variables keep their values, and their unused codes are
  // excluded with those of the state variables.
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self);
  node_ptr state_mask = ExprMgr_true(em);
  node_ptr input_mask = ExprMgr_true(em);
  Set_Iterator_t it;
  SET_FOREACH(fsm->vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(fsm->vars, it));
    if (SymbTable_is_symbol_state_frozen_var(fsm->symb_table, v)) {
      state_mask = ExprMgr_and(em, state_mask, BoolEnc_get_var_mask(bool_enc, v));
    } else if (SymbTable_is_symbol_input_var(fsm->symb_table, v)) {
      input_mask = ExprMgr_and(em, input_mask, BoolEnc_get_var_mask(bool_enc, v));
    }
  }

  done("masks of the variables");
  FlatHierarchy_ptr fh = fsm->hierarchy;
  FlatHierarchy_set_init(fh, booleanise(self, em, FlatHierarchy_get_init(fh)));
  done("initial states");
  FlatHierarchy_set_invar(fh, ExprMgr_and(em, state_mask, booleanise(self, em, FlatHierarchy_get_invar(fh))));
  done("invariant");
  FlatHierarchy_set_trans(fh, ExprMgr_and(em, input_mask, booleanise(self, em, FlatHierarchy_get_trans(fh))));
  done("transition relation");

  // Both lists are rebuilt at the front: their order is reversed.
  node_ptr justice = Nil;
  for (node_ptr l = FlatHierarchy_get_justice(fh); l != Nil; l = cdr(l)) {
    justice = NodeMgr_cons(nodes, booleanise(self, em, car(l)), justice);
  }
  node_ptr compassion = Nil;
  for (node_ptr l = FlatHierarchy_get_compassion(fh); l != Nil; l = cdr(l)) {
    node_ptr condition = booleanise(self, em, car(car(l)));
    node_ptr response = booleanise(self, em, cdr(car(l)));
    node_ptr pair = NodeMgr_cons(nodes, condition, response);
    compassion = NodeMgr_cons(nodes, pair, compassion);
  }
  FlatHierarchy_set_justice(fh, justice);
  FlatHierarchy_set_compassion(fh, compassion);
  done("fairness constraints");
}

struct BoolFsmBuildGuard {
  BoolSexpFsm_ptr fsm;
  ~BoolFsmBuildGuard() {
    if (fsm != nullptr) Object_destroy(OBJECT(fsm), nullptr);
  }
};

}  // namespace

BoolSexpFsm_ptr BoolSexpFsm_create(FlatHierarchy_ptr hierarchy, Set_t vars, BddEnc_ptr enc, SymbLayer_ptr det_layer) {
  fsm_check_finite_vars(FlatHierarchy_get_symb_table(hierarchy), vars, "boolean");
  BoolFsmBuildGuard guard{new BoolSexpFsm_TAG()};
  BoolSexpFsm_ptr self = guard.fsm;
  sexp_fsm_init(SEXP_FSM(self), hierarchy, vars);
  OBJECT(self)->finalize = bool_sexp_fsm_finalize;
  OBJECT(self)->copy = bool_sexp_fsm_copy;
  self->enc = enc;
  self->det_layer = det_layer;
  SEXP_FSM(self)->is_boolean = true;
  // The construction conjoins the hierarchy's own conjuncts and the
  // equalities of its assignments, which keeps a boolean-only hierarchy so;
  // inlining may rewrite them.
  self->boolean_only = FlatHierarchy_is_boolean_only(hierarchy) && !SEXP_FSM(self)->inlining;
  sexp_fsm_construct(SEXP_FSM(self));
  bool_sexp_fsm_booleanise(self);
  guard.fsm = nullptr;
  return self;
}

BoolSexpFsm_ptr BoolSexpFsm_create_from_scalar_fsm(SexpFsm_ptr fsm, BddEnc_ptr enc, SymbLayer_ptr det_layer) {
  if (SexpFsm_is_boolean(fsm)) return BOOL_SEXP_FSM(SexpFsm_copy(fsm));
  return BoolSexpFsm_create(SexpFsm_get_hierarchy(fsm), SexpFsm_get_vars(fsm), enc, det_layer);
}

BoolSexpFsm_ptr BoolSexpFsm_copy(const BoolSexpFsm_ptr self) { return BOOL_SEXP_FSM(Object_copy(OBJECT(self))); }

void BoolSexpFsm_destroy(BoolSexpFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BoolEnc_ptr BoolSexpFsm_get_bool_enc(const BoolSexpFsm_ptr self) {
  return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
}
