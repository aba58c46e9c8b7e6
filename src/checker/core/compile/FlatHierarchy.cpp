// The flat hierarchy.
#include "checker/core/compile/FlatHierarchy.h"

#include <set>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/wff/ExprMgr.h"

struct FlatHierarchy_TAG {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  node_ptr init = Nil, invar = Nil, trans = Nil, input = Nil, urgent = Nil, assign = Nil;
  node_ptr justice = Nil, compassion = Nil, spec = Nil, ltlspec = Nil, invarspec = Nil;
  node_ptr pslspec = Nil, compute = Nil;
  Set_t vars = Set_MakeEmpty();
  std::set<node_ptr> property_names;
};

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st) {
  FlatHierarchy_ptr self = new FlatHierarchy_TAG();
  self->st = st;
  self->nodes = (NodeMgr_ptr)MarvoEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR);
  return self;
}

void FlatHierarchy_destroy(FlatHierarchy_ptr self) {
  Set_ReleaseSet(self->vars);
  delete self;
}

MarvoEnv_ptr FlatHierarchy_get_environment(FlatHierarchy_ptr self) {
  return SymbTable_get_environment(self->st);
}
SymbTable_ptr FlatHierarchy_get_symb_table(FlatHierarchy_ptr self) { return self->st; }
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st) { self->st = st; }

#define FH_ACCESSORS(member)                                                                 \
  node_ptr FlatHierarchy_get_##member(FlatHierarchy_ptr self) { return self->member; }     \
  void FlatHierarchy_set_##member(FlatHierarchy_ptr self, node_ptr n) { self->member = n; }
FH_ACCESSORS(init)
FH_ACCESSORS(invar)
FH_ACCESSORS(trans)
FH_ACCESSORS(input)
FH_ACCESSORS(urgent)
FH_ACCESSORS(assign)
FH_ACCESSORS(justice)
FH_ACCESSORS(compassion)
FH_ACCESSORS(spec)
FH_ACCESSORS(ltlspec)
FH_ACCESSORS(invarspec)
FH_ACCESSORS(pslspec)
FH_ACCESSORS(compute)
#undef FH_ACCESSORS

static ExprMgr_ptr expr_mgr(FlatHierarchy_ptr self) {
  return EXPR_MGR(MarvoEnv_get_value(FlatHierarchy_get_environment(self), ENV_EXPR_MANAGER));
}

void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr) {
  self->init = ExprMgr_and_nil(expr_mgr(self), self->init, expr);
}
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr) {
  self->invar = ExprMgr_and_nil(expr_mgr(self), self->invar, expr);
}
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr) {
  self->trans = ExprMgr_and_nil(expr_mgr(self), self->trans, expr);
}

void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr var) {
  self->vars = Set_AddMember(self->vars, var);
}
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr var) {
  Set_t single = Set_MakeSingleton(var);
  self->vars = Set_Difference(self->vars, single);
  Set_ReleaseSet(single);
}
Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self) { return self->vars; }

bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name) {
  return self->property_names.insert(name).second;
}

void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other) {
  ExprMgr_ptr em = expr_mgr(self);
  self->init = ExprMgr_and_nil(em, self->init, other->init);
  self->invar = ExprMgr_and_nil(em, self->invar, other->invar);
  self->trans = ExprMgr_and_nil(em, self->trans, other->trans);
  self->input = ExprMgr_and_nil(em, self->input, other->input);
  self->urgent = ExprMgr_or_nil(em, self->urgent, other->urgent);
  node_ptr* mine[] = {&self->justice, &self->compassion, &self->spec, &self->ltlspec,
                      &self->invarspec, &self->pslspec, &self->compute};
  node_ptr theirs[] = {other->justice, other->compassion, other->spec, other->ltlspec,
                       other->invarspec, other->pslspec, other->compute};
  for (size_t i = 0; i < sizeof(theirs) / sizeof(theirs[0]); ++i) {
    *mine[i] = append_ns(self->nodes, *mine[i], theirs[i]);
  }
  Set_t copy = Set_Copy(other->vars);
  self->vars = Set_Union(self->vars, copy);
  Set_ReleaseSet(copy);
  self->property_names.insert(other->property_names.begin(), other->property_names.end());
}
