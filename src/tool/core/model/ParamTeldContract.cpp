// Parametric contracts, derived from the component contract.
#include "tool/core/model/ParamTeldContract.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldContract_private.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/TeldEnvNodes.h"
#include "tool/core/utils/TeldNode.h"

// Derives the parametric contract from the plain one by embedding the base record as first member
// and installing finalize, copy and normalize hooks of its own. Copying and destroying go through
// these hooks, so a caller that holds only a TeldContract_ptr still reaches the code for guard and
// bound. Assumption, guarantee and the two assertion flags live in the base and are reached by
// casts. The iteration bound belongs to one contract alone, while nodes are shared between copies.
struct ParamTeldContract_TAG {
  TeldContract_TAG base;
  node_ptr index_var;
  node_ptr guard;
  IterationBound_ptr bound;  // owned
};

namespace {

// The casts in both directions hold only while base stays the first member of the record, so that
// both pointers have the same address. A TeldContract_ptr made by another constructor must not be
// passed here.
ParamTeldContract_ptr param_contract_of(TeldContract_ptr c) { return reinterpret_cast<ParamTeldContract_ptr>(c); }
TeldContract_ptr param_contract_base(ParamTeldContract_ptr self) { return reinterpret_cast<TeldContract_ptr>(self); }
MarvoEnv_ptr param_contract_env(ParamTeldContract_ptr self) {
  return EnvObject_get_environment(ENV_OBJECT(param_contract_base(self)));
}

// Installed as the normalize hook. It calls the base's own routine directly:
// TeldContract_normalize would dispatch back to this hook and never end. A missing bound or guard
// stays null.
void param_teld_contract_normalize(TeldContract_ptr base) {
  ParamTeldContract_ptr self = param_contract_of(base);
  teld_contract_normalize(base);
  if (self->bound != nullptr) IterationBound_normalize(self->bound);
  if (self->guard != Nil) {
    self->guard = teld_param_normal(param_contract_env(self), self->guard);
  }
}

void param_teld_contract_finalize(Object_ptr object, void*) {
  ParamTeldContract_ptr self = param_contract_of(TELD_CONTRACT_PTR(object));
  if (self->bound != nullptr) IterationBound_destroy(self->bound);
  teld_contract_deinit(param_contract_base(self));
  MMfree(self);
}

Object_ptr param_teld_contract_copy(const Object_ptr object) {
  ParamTeldContract_ptr self = param_contract_of(TELD_CONTRACT_PTR(object));
  // The memory is raw, so a field added to the record needs an assignment here too. No hook is
  // set, so the copy counts on teld_contract_copy_aux to carry them over with the base.
  auto* copy = static_cast<ParamTeldContract_ptr>(MMalloc(sizeof(ParamTeldContract_TAG)));
  teld_contract_copy_aux(param_contract_base(self), param_contract_base(copy));
  copy->index_var = self->index_var;
  copy->guard = self->guard;
  // Each contract destroys its own bound on finalize; a shared pointer would be destroyed twice.
  copy->bound = self->bound != nullptr ? IterationBound_copy(self->bound) : nullptr;
  return OBJECT(param_contract_base(copy));
}

}  // namespace

ParamTeldContract_ptr ParamTeldContract_create(MarvoEnv_ptr env, node_ptr id, node_ptr index, node_ptr assumption,
                                               node_ptr guarantee, node_ptr guard, IterationBound_ptr bound) {
  auto* self = static_cast<ParamTeldContract_ptr>(MMalloc(sizeof(ParamTeldContract_TAG)));
  TeldContract_ptr base = param_contract_base(self);
  teld_contract_init(base, env);
  // The hooks go in after teld_contract_init, so that nothing it stores there can replace them.
  OBJECT(base)->finalize = param_teld_contract_finalize;
  OBJECT(base)->copy = param_teld_contract_copy;
  base->normalize = param_teld_contract_normalize;
  TeldContract_set_id(base, id);
  TeldContract_set_assumption(base, assumption);
  TeldContract_set_guarantee(base, guarantee);
  self->index_var = index;
  self->guard = guard;
  self->bound = bound;
  return self;
}

ParamTeldContract_ptr ParamTeldContract_copy(ParamTeldContract_ptr self) {
  return param_contract_of(TELD_CONTRACT_PTR(Object_copy(OBJECT(param_contract_base(self)))));
}

void ParamTeldContract_destroy(ParamTeldContract_ptr self) {
  Object_destroy(OBJECT(param_contract_base(self)), nullptr);
}

node_ptr ParamTeldContract_get_id(ParamTeldContract_ptr self) { return TeldContract_get_id(param_contract_base(self)); }
node_ptr ParamTeldContract_get_index_var(ParamTeldContract_ptr self) { return self->index_var; }
node_ptr ParamTeldContract_get_assumption(ParamTeldContract_ptr self) {
  return TeldContract_get_assumption(param_contract_base(self));
}
node_ptr ParamTeldContract_get_guarantee(ParamTeldContract_ptr self) {
  return TeldContract_get_guarantee(param_contract_base(self));
}
IterationBound_ptr ParamTeldContract_get_iteration_bound(ParamTeldContract_ptr self) { return self->bound; }
node_ptr ParamTeldContract_get_guard(ParamTeldContract_ptr self) { return self->guard; }
void ParamTeldContract_set_guard(ParamTeldContract_ptr self, node_ptr guard) { self->guard = guard; }
// A check of the node's kind only, with a missing guard counted as true. A guard such as n > 0 is
// neither true nor false here, so the two tests are not each other's negation.
bool ParamTeldContract_is_guard_true(ParamTeldContract_ptr self) {
  return self->guard == Nil || node_get_type(self->guard) == TRUE;
}
bool ParamTeldContract_is_guard_false(ParamTeldContract_ptr self) {
  return self->guard != Nil && node_get_type(self->guard) == FALSE;
}

bool ParamTeldContract_is_assumption_assertion(ParamTeldContract_ptr self) {
  return param_contract_base(self)->assumption_is_assertion;
}
bool ParamTeldContract_is_guarantee_assertion(ParamTeldContract_ptr self) {
  return param_contract_base(self)->guarantee_is_assertion;
}
void ParamTeldContract_set_assumption_as_assertion(ParamTeldContract_ptr self) {
  param_contract_base(self)->assumption_is_assertion = true;
}
void ParamTeldContract_set_guarantee_as_assertion(ParamTeldContract_ptr self) {
  param_contract_base(self)->guarantee_is_assertion = true;
}
void ParamTeldContract_unset_assumption_as_assertion(ParamTeldContract_ptr self) {
  param_contract_base(self)->assumption_is_assertion = false;
}
void ParamTeldContract_unset_guarantee_as_assertion(ParamTeldContract_ptr self) {
  param_contract_base(self)->guarantee_is_assertion = false;
}

// With no guard the plain normalised guarantee comes back, not an implication from TRUE. A guard
// that is present goes in as stored, so normalise the contract first if the guard has to be in
// normal form too.
node_ptr ParamTeldContract_get_guarded_norm_guarantee(ParamTeldContract_ptr self) {
  node_ptr guarantee = TeldContract_get_norm_guarantee(param_contract_base(self));
  if (self->guard == Nil) return guarantee;
  auto* exprs = MarvoEnv_get_expr_mgr(param_contract_env(self));
  return ExprMgr_implies(exprs, self->guard, guarantee);
}

void ParamTeldContract_rename_index_var(ParamTeldContract_ptr self, node_ptr index) {
  MarvoEnv_ptr env = param_contract_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The old name has to be read before the bound is given the new one. Both names and, through the
  // normalisation below, both formulas are in normal form, so that the substitution finds the
  // occurrences. With index i in the bound and p[i] in the assumption, renaming to j leaves p[j].
  node_ptr old_index = teld_param_normal(env, IterationBound_get_index_var(self->bound));
  node_ptr new_index = teld_param_normal(env, index);
  ParamTeldContract_normalize(self);
  IterationBound_set_index_var(self->bound, new_index);
  self->index_var = new_index;
  TeldContract_ptr base = param_contract_base(self);
  if (!base->assumption_is_assertion) {
    base->assumption = TeldNode_substitute(nodes, base->assumption, old_index, new_index);
  }
  if (!base->guarantee_is_assertion) {
    base->guarantee = TeldNode_substitute(nodes, base->guarantee, old_index, new_index);
  }
}

void ParamTeldContract_normalize(ParamTeldContract_ptr self) { TeldContract_normalize(param_contract_base(self)); }

node_ptr ParamTeldContract_get_header_node(ParamTeldContract_ptr self) {
  auto* nodes = MarvoEnv_get_node_mgr(param_contract_env(self));
  node_ptr bound = self->bound != nullptr ? IterationBound_get_self_as_node(self->bound) : Nil;
  return NodeMgr_find_node(
      nodes, CONS, ParamTeldContract_get_id(self),
      NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, CONS, self->index_var, self->guard), bound));
}

void ParamTeldContract_print(ParamTeldContract_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = param_contract_env(self);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  ParamNodes_print_param_contract_head(env, ParamTeldContract_get_header_node(self), printer, file);
  std::fprintf(file, "\nassume:\n");
  print_node(printer, file, ParamTeldContract_get_assumption(self));
  std::fprintf(file, ";\nguarantee:\n");
  print_node(printer, file, ParamTeldContract_get_guarantee(self));
  std::fprintf(file, ";\n");
}
