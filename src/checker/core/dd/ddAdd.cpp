// ADD operations of the wrapper: leaves, variables, conversions, the
// boolean connectives, leaf-operation applies and abstraction, each result
// referenced for the caller.
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/dd/operators.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The package's constant readers hand the node over without a reference, so one is taken here.
// That keeps a later add_free on a constant balanced, just as on a computed result.
add_handle leaf_ref(DiagramNode* n) {
  Bdx_Ref(n);
  return n;
}

// op applied leaf by leaf; a report the operation raised unwinds only
// after the package has given back what it held.
add_handle apply(DDMgr_ptr dd, DdLeafOp op, add_handle a, add_handle b, const char* message) {
  // The call record carries the manager and the operation through the package to dd_leaf_call.
  // Finishing the call must come before the null test in dd_referenced, so that a report raised
  // inside op is the one that surfaces, not the general message about a null result.
  DdLeafCall call{dd, op, nullptr};
  DiagramNode* r = Bdx_addApply(dd->dd, dd_leaf_call, a, b, &call);
  dd_leaf_call_finish(&call, r);
  return dd_referenced(dd, r, message);
}

}  // namespace

add_handle add_true(DDMgr_ptr dd) { return leaf_ref(Bdx_ReadTrue(dd->dd)); }
add_handle add_false(DDMgr_ptr dd) { return leaf_ref(Bdx_ReadFalse(dd->dd)); }
add_handle add_one(DDMgr_ptr dd) { return leaf_ref(Bdx_ReadOne(dd->dd)); }
add_handle add_zero(DDMgr_ptr dd) { return leaf_ref(Bdx_ReadZero(dd->dd)); }
// Comparing pointers is enough because a manager keeps a single node for each constant. The handle
// must come from the same manager.
bool add_is_true(DDMgr_ptr dd, add_handle a) { return a == Bdx_ReadTrue(dd->dd); }
bool add_is_false(DDMgr_ptr dd, add_handle a) { return a == Bdx_ReadFalse(dd->dd); }
bool add_is_one(DDMgr_ptr dd, add_handle a) { return a == Bdx_ReadOne(dd->dd); }
bool add_is_zero(DDMgr_ptr dd, add_handle a) { return a == Bdx_ReadZero(dd->dd); }
// Takes no reference and, unlike bdd_then, makes no check for a leaf, so the caller must know that
// a is an inner node. The child stays valid only while something holds a or the child itself.
add_handle add_then(DDMgr_ptr, add_handle a) { return Bdx_T(a); }
add_handle add_else(DDMgr_ptr, add_handle a) { return Bdx_E(a); }
int add_index(DDMgr_ptr, add_handle a) { return static_cast<int>(Bdx_NodeReadIndex(a)); }
bool add_isleaf(add_handle a) { return Bdx_NodeReadIndex(a) == BDX_CONST_INDEX; }
bool bdd_isleaf(bdd_handle a) { return Bdx_NodeReadIndex(a) == BDX_CONST_INDEX; }

// The leaf value is the expression pointer itself, as add_leaf stored it, so the cast gives back
// the same node. An inner node holds no value and is reported before the read.
node_ptr add_get_leaf(DDMgr_ptr dd, add_handle a) {
  if (!add_isleaf(a)) ErrorMgr_rpterr(dd_error_manager(dd), "%s", "add_get_leaf: not a leaf!");
  return reinterpret_cast<node_ptr>(Bdx_V(a));
}

void add_ref(add_handle a) { Bdx_Ref(a); }
// Lowers the count through Bdx_Deref only. Giving a handle back goes through add_free, which uses
// the package's recursive release.
void add_deref(add_handle a) { Bdx_Deref(a); }
add_handle add_dup(add_handle a) {
  Bdx_Ref(a);
  return a;
}

void add_free(DDMgr_ptr dd, add_handle a) {
  if (a == nullptr) ErrorMgr_rpterr(dd_error_manager(dd), "%s", "add_free: dd_node = NULL");
  Bdx_RecursiveDeref(dd->dd, a);
}

// The diagram keeps the address of the expression, not a copy of it, so leaf must stay alive as
// long as a diagram can reach it.
add_handle add_leaf(DDMgr_ptr dd, node_ptr leaf) {
  return dd_referenced(dd, Bdx_addConst(dd->dd, reinterpret_cast<BdxValue>(leaf)), "add_leaf: result = NULL");
}

// Equal children make the test on the variable pointless, so t itself comes back with a fresh
// reference and no node is built. This keeps the diagram reduced and gives the caller the same
// ownership in both cases.
add_handle add_build(DDMgr_ptr dd, int index, add_handle t, add_handle e) {
  if (t == e) return add_dup(t);
  // The node (index, t, e) is the if-then-else of the index's projection
  // when the variable lies above both children, which is how it is called.
  DdHeld var(dd, dd_referenced(dd, Bdx_addIthVar(dd->dd, index), "add_build: result = NULL"));
  return dd_referenced(dd, Bdx_addIte(dd->dd, var.get(), t, e), "add_build: result = NULL");
}

add_handle add_new_var_with_index(DDMgr_ptr dd, int index) {
  // The cast to unsigned lets one comparison cover both ends: an index of -1 becomes 4294967295
  // and is refused, while 2147483645 is the largest index accepted.
  if (static_cast<unsigned int>(index) > 2147483645u) {
    ErrorMgr_rpterr(dd_error_manager(dd), "Unable to allocate a new BDD variable, max. number exceeded (%d)", index);
  }
  return dd_referenced(dd, Bdx_addIthVar(dd->dd, index), "add_new_var_with_index: result = NULL");
}

add_handle add_new_var_at_level(DDMgr_ptr dd, int level) {
  return dd_referenced(dd, Bdx_addNewVarAtLevel(dd->dd, level), "add_new_var_at_level: result = NULL");
}

bdd_handle add_to_bdd(DDMgr_ptr dd, add_handle a) {
  return dd_referenced(dd, Bdx_addBddBooleanMap(dd->dd, a), "add_to_bdd: result = NULL");
}

add_handle bdd_to_add(DDMgr_ptr dd, bdd_handle b) {
  return dd_referenced(dd, Bdx_BddToAdd(dd->dd, b), "bdd_to_add: result = NULL");
}

add_handle bdd_to_01_add(DDMgr_ptr dd, bdd_handle b) {
  return dd_referenced(dd, Bdx_BddTo01Add(dd->dd, b), "bdd_to_01_add: result = NULL");
}

add_handle add_and(DDMgr_ptr dd, add_handle a, add_handle b) {
  return dd_referenced(dd, Bdx_addAnd(dd->dd, a, b), "add_and: result = NULL");
}
add_handle add_or(DDMgr_ptr dd, add_handle a, add_handle b) {
  return dd_referenced(dd, Bdx_addOr(dd->dd, a, b), "add_or: result = NULL");
}
add_handle add_xor(DDMgr_ptr dd, add_handle a, add_handle b) {
  return dd_referenced(dd, Bdx_addXor(dd->dd, a, b), "add_xor: result = NULL");
}
add_handle add_not(DDMgr_ptr dd, add_handle a) {
  return dd_referenced(dd, Bdx_addNot(dd->dd, a), "add_not: result = NULL");
}

// Computed as a XOR (NOT b), whereas add_iff negates a XOR b. Both give the same function; they
// differ in the intermediate diagram, which the holder releases when the scope ends.
add_handle add_xnor(DDMgr_ptr dd, add_handle a, add_handle b) {
  DdHeld not_b(dd, dd_referenced(dd, Bdx_addNot(dd->dd, b), "add_xnor: not(b) = NULL"));
  return dd_referenced(dd, Bdx_addXor(dd->dd, a, not_b.get()), "add_xor: result = NULL");
}

add_handle add_implies(DDMgr_ptr dd, add_handle a, add_handle b) {
  DdHeld not_a(dd, dd_referenced(dd, Bdx_addNot(dd->dd, a), "add_implies: not(a) = NULL"));
  return dd_referenced(dd, Bdx_addOr(dd->dd, not_a.get(), b), "add_implies: result = NULL");
}

add_handle add_iff(DDMgr_ptr dd, add_handle a, add_handle b) {
  DdHeld x(dd, dd_referenced(dd, Bdx_addXor(dd->dd, a, b), "add_iff: xor(a,b) = NULL"));
  return dd_referenced(dd, Bdx_addNot(dd->dd, x.get()), "add_iff: result = NULL");
}

// The result is referenced before the old *a is released, because both may share nodes or be the
// same node. With b TRUE the result is *a again: its count goes up by one, then down by one, and
// never touches zero. If the conjunction fails, the report leaves *a and its reference as they
// were.
void add_and_accumulate(DDMgr_ptr dd, add_handle* a, add_handle b) {
  add_handle r = dd_referenced(dd, Bdx_addAnd(dd->dd, *a, b), "add_and_accumulate: result = NULL");
  Bdx_RecursiveDeref(dd->dd, *a);
  *a = r;
}

void add_or_accumulate(DDMgr_ptr dd, add_handle* a, add_handle b) {
  add_handle r = dd_referenced(dd, Bdx_addOr(dd->dd, *a, b), "add_or_accumulate: result = NULL");
  Bdx_RecursiveDeref(dd->dd, *a);
  *a = r;
}

add_handle add_apply(DDMgr_ptr dd, DdLeafOp op, add_handle a, add_handle b) {
  return apply(dd, op, a, b, "add_apply: result = NULL");
}

// The package's apply takes two operands, so TRUE fills the place of the second one, which a unary
// leaf operation ignores.
add_handle add_monadic_apply(DDMgr_ptr dd, DdLeafOp op, add_handle a) {
  DdHeld truth(dd, add_true(dd));
  return apply(dd, op, a, truth.get(), "add_monadic_apply: result = NULL");
}

// Each leaf of a is compared with the constant k by node_gt, and the resulting truth diagram is
// turned into a BDD. With k = 3 and leaves 2, 3 and 5, only the points of leaf 5 end up in the
// result. The operand order matters: swapped, the test would be k > leaf.
bdd_handle add_to_bdd_strict_threshold(DDMgr_ptr dd, add_handle a, int k) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(DDMgr_get_environment(dd));
  DdHeld bound(dd, add_leaf(dd, ExprMgr_number(exprs, k)));
  DdHeld above(dd, add_apply(dd, node_gt, a, bound.get()));
  return add_to_bdd(dd, above.get());
}

// The package wants the cube as an ADD, so the BDD cube is converted first and held until the walk
// is over. For a with leaf 2 where x is false and 5 where x is true, summing out x gives the
// constant 7. As in apply, the leaf call is finished before the result is tested.
add_handle add_exist_abstract(DDMgr_ptr dd, add_handle a, bdd_handle cube) {
  DdHeld add_cube(dd, dd_referenced(dd, Bdx_BddToAdd(dd->dd, cube), "add_exist_abstract: cube = NULL"));
  DdLeafCall call{dd, node_plus, nullptr};
  DiagramNode* r = Bdx_addAbstract(dd->dd, dd_leaf_call, a, add_cube.get(), &call);
  dd_leaf_call_finish(&call, r);
  return dd_referenced(dd, r, "add_exist_abstract: result = NULL");
}

add_handle add_ifthenelse(DDMgr_ptr dd, add_handle i, add_handle t, add_handle e) {
  return dd_referenced(dd, Bdx_addIte(dd->dd, i, t, e), "add_ifthenelse: result = NULL");
}

add_handle add_if_then(DDMgr_ptr dd, add_handle i, add_handle t) {
  return dd_referenced(dd, Bdx_addIfThen(dd->dd, i, t), "add_if_then: result = NULL");
}

add_handle add_cube_diff(DDMgr_ptr dd, add_handle a, add_handle b) {
  return dd_referenced(dd, Bdx_addCubeDiff(dd->dd, a, b), "add_cube_diff: result = NULL");
}

add_handle add_permute(DDMgr_ptr dd, add_handle a, int* perm) {
  return dd_referenced(dd, Bdx_addPermute(dd->dd, a, perm), "add_permute: result = NULL");
}

// The package delivers the support as a BDD cube. It has to stay referenced while it is converted,
// since making the ADD allocates nodes.
add_handle add_support(DDMgr_ptr dd, add_handle a) {
  DdHeld support(dd, dd_referenced(dd, Bdx_Support(dd->dd, a), "add_support: tmp_1 = NULL"));
  return dd_referenced(dd, Bdx_BddToAdd(dd->dd, support.get()), "add_support: result = NULL");
}

add_handle add_simplify_assuming(DDMgr_ptr dd, add_handle a, add_handle c) {
  return dd_referenced(dd, Bdx_addRestrict(dd->dd, a, c), "add_simplify_assuming: result = NULL");
}

int add_size(DDMgr_ptr, add_handle a) { return Bdx_DagSize(a); }

// The count comes back as the package computed it; bdd_count_minterm, by contrast, rounds down to
// whole minterms.
double add_count_minterm(DDMgr_ptr dd, add_handle a, int n) {
  const double count = Bdx_CountMinterm(dd->dd, a, n);
  // -1 is the package's failure, never a count.
  if (count == -1.0) ErrorMgr_rpterr(dd_error_manager(dd), "%s", "add_count_minterm: result = NULL");
  return count;
}

// Does not insist on a leaf as add_get_leaf does; whatever the package returns for a is passed on
// as an expression pointer.
node_ptr add_value(DDMgr_ptr, add_handle a) { return reinterpret_cast<node_ptr>(Bdx_add_value(a)); }

namespace {
// Receives the vector of add_walkleaves through the package's untyped user pointer, so the type in
// this cast must match what that function passes.
void collect_leaf(void* user, BdxValue value) {
  static_cast<std::vector<node_ptr>*>(user)->push_back(reinterpret_cast<node_ptr>(value));
}
}  // namespace

void add_walkleaves(DDMgr_ptr dd, DdLeafFn f, add_handle a) {
  // The leaves are gathered first so that a report raised by f never
  // unwinds through the package's walk.
  std::vector<node_ptr> leaves;
  Bdx_addWalkLeaves(dd->dd, collect_leaf, a, &leaves);
  // The package's walk is over by now, so f may raise a report. It gets bare expression pointers,
  // with no reference to a diagram node.
  for (node_ptr leaf : leaves) f(leaf, dd);
}
