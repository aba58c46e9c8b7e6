// BDD operations of the wrapper, each result referenced for the caller, and
// the composite ones: an interval between two BDDs, one sparse satisfying
// cube, all terms, primes, and evaluation under an assignment.
#include <cmath>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

bdd_handle ref(DiagramNode* n) {
  Bdx_Ref(n);
  return n;
}

ErrorMgr_ptr errors(DDMgr_ptr dd) { return dd_error_manager(dd); }

}  // namespace

bdd_handle bdd_true(DDMgr_ptr dd) { return ref(Bdx_ReadTrue(dd->dd)); }
// The false of BDDs is read by a different package call than the one add_false uses, so a constant
// must be tested with the function of its own kind: bdd_is_false here, add_is_false for ADDs.
bdd_handle bdd_false(DDMgr_ptr dd) { return ref(Bdx_ReadLogicFalse(dd->dd)); }
bool bdd_is_true(DDMgr_ptr dd, bdd_handle a) { return a == Bdx_ReadTrue(dd->dd); }
bool bdd_isnot_true(DDMgr_ptr dd, bdd_handle a) { return a != Bdx_ReadTrue(dd->dd); }
bool bdd_is_false(DDMgr_ptr dd, bdd_handle a) { return a == Bdx_ReadLogicFalse(dd->dd); }
bool bdd_isnot_false(DDMgr_ptr dd, bdd_handle a) { return a != Bdx_ReadLogicFalse(dd->dd); }
void bdd_ref(bdd_handle a) { Bdx_Ref(a); }
void bdd_deref(bdd_handle a) { Bdx_Deref(a); }
bdd_handle bdd_dup(bdd_handle a) { return ref(a); }

void bdd_free(DDMgr_ptr dd, bdd_handle a) {
  if (a == nullptr) ErrorMgr_rpterr(errors(dd), "%s", "bdd_free: dd_node = NULL");
  Bdx_RecursiveDeref(dd->dd, a);
}

// Negation only flips the complement flag in the handle and creates no node, so it cannot run out
// of resources and the result shares its node and reference count with a. The null test has to
// come first: a flipped null is no longer null and would be followed when the reference is taken.
bdd_handle bdd_not(DDMgr_ptr dd, bdd_handle a) {
  if (a == nullptr) ErrorMgr_rpterr(errors(dd), "%s", "bdd_not: result == NULL");
  return ref(Bdx_Not(a));
}

bdd_handle bdd_and(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  return dd_referenced(dd, Bdx_bddAnd(dd->dd, a, b), "bdd_and: result = NULL");
}
bdd_handle bdd_or(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  return dd_referenced(dd, Bdx_bddOr(dd->dd, a, b), "bdd_or: result = NULL");
}
bdd_handle bdd_xor(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  return dd_referenced(dd, Bdx_bddXor(dd->dd, a, b), "bdd_xor: result = NULL");
}

// The XOR and its negation are one node with opposite flags. The reference taken for the result
// keeps that node alive when the holder gives back its own.
bdd_handle bdd_iff(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  DdHeld x(dd, dd_referenced(dd, Bdx_bddXor(dd->dd, a, b), "bdd_iff: bdd_xor(a,b) = NULL"));
  return ref(Bdx_Not(x.get()));
}

bdd_handle bdd_imply(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  // Must be tested before the negation, because the complement of null is a non-null value that a
  // later test would let through.
  if (a == nullptr) ErrorMgr_rpterr(errors(dd), "%s", "bdd_imply: not(a) = NULL");
  return dd_referenced(dd, Bdx_bddOr(dd->dd, Bdx_Not(a), b), "bdd_imply: result = NULL");
}

// The new conjunction gets its reference before the old one loses its own, since the two may be
// the same node. When the operation fails, the caller still owns the unchanged *a.
void bdd_and_accumulate(DDMgr_ptr dd, bdd_handle* a, bdd_handle b) {
  bdd_handle r = dd_referenced(dd, Bdx_bddAnd(dd->dd, *a, b), "bdd_and_accumulate: result = NULL");
  Bdx_RecursiveDeref(dd->dd, *a);
  *a = r;
}

void bdd_or_accumulate(DDMgr_ptr dd, bdd_handle* a, bdd_handle b) {
  bdd_handle r = dd_referenced(dd, Bdx_bddOr(dd->dd, *a, b), "bdd_or_accumulate: result = NULL");
  Bdx_RecursiveDeref(dd->dd, *a);
  *a = r;
}

bdd_handle bdd_forsome(DDMgr_ptr dd, bdd_handle a, bdd_handle cube) {
  return dd_referenced(dd, Bdx_bddExistAbstract(dd->dd, a, cube), "bdd_forsome: result = NULL");
}
bdd_handle bdd_forall(DDMgr_ptr dd, bdd_handle a, bdd_handle cube) {
  return dd_referenced(dd, Bdx_bddUnivAbstract(dd->dd, a, cube), "bdd_forall: result = NULL");
}
bdd_handle bdd_and_abstract(DDMgr_ptr dd, bdd_handle a, bdd_handle b, bdd_handle cube) {
  return dd_referenced(dd, Bdx_bddAndAbstract(dd->dd, a, b, cube), "bdd_and_abstract: result = NULL");
}
bdd_handle bdd_permute(DDMgr_ptr dd, bdd_handle a, int* perm) {
  return dd_referenced(dd, Bdx_bddPermute(dd->dd, a, perm), "bdd_permute: result = NULL");
}
// Runs the same package operation as bdd_minimize and differs only in the message. bdd_cofactor
// uses the constrain operation instead, so its result may be a different BDD that agrees with a
// inside c.
bdd_handle bdd_simplify_assuming(DDMgr_ptr dd, bdd_handle a, bdd_handle c) {
  return dd_referenced(dd, Bdx_bddRestrict(dd->dd, a, c), "bdd_simplify_assuming: result = NULL");
}
bdd_handle bdd_minimize(DDMgr_ptr dd, bdd_handle a, bdd_handle c) {
  return dd_referenced(dd, Bdx_bddRestrict(dd->dd, a, c), "bdd_minimize: result = NULL");
}
bdd_handle bdd_cofactor(DDMgr_ptr dd, bdd_handle a, bdd_handle c) {
  return dd_referenced(dd, Bdx_bddConstrain(dd->dd, a, c), "bdd_cofactor: result = NULL");
}

bool bdd_entailed(DDMgr_ptr dd, bdd_handle a, bdd_handle b) { return Bdx_bddLeq(dd->dd, a, b) != 0; }
bool bdd_leq(DDMgr_ptr dd, bdd_handle a, bdd_handle b) { return Bdx_bddLeq(dd->dd, a, b) != 0; }

// a and b share a point exactly when a does not imply NOT b, so the answer comes without building
// the conjunction. For a = x and b = NOT x the test asks whether x implies x; it does, so they do
// not meet. FALSE on either side is answered early.
bool bdd_intersected(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  if (bdd_is_false(dd, a) || bdd_is_false(dd, b)) return false;
  return Bdx_bddLeq(dd->dd, a, Bdx_Not(b)) == 0;
}

// No reference is taken, so the child lives only as long as something holds a. The complement flag
// of a is not applied to the child here; a walk that needs the child's function must do so itself,
// as bdd_get_one_sparse_sat does.
bdd_handle bdd_then(DDMgr_ptr dd, bdd_handle a) {
  if (bdd_isleaf(a)) ErrorMgr_rpterr(errors(dd), "%s", "bdd_then: called on a constant bdd.");
  return Bdx_T(a);
}

bdd_handle bdd_else(DDMgr_ptr dd, bdd_handle a) {
  if (bdd_isleaf(a)) ErrorMgr_rpterr(errors(dd), "%s", "bdd_else: called on a constant bdd.");
  return Bdx_E(a);
}

bool bdd_iscomplement(DDMgr_ptr, bdd_handle a) { return Bdx_IsComplement(a); }
int bdd_index(DDMgr_ptr, bdd_handle a) { return static_cast<int>(Bdx_NodeReadIndex(a)); }
// Gives the level of the root variable in the current order, which reordering can change, whereas
// bdd_index gives the variable's fixed index.
int bdd_readperm(DDMgr_ptr dd, bdd_handle a) { return Bdx_ReadPerm(dd->dd, static_cast<int>(Bdx_NodeReadIndex(a))); }

bdd_handle bdd_ite(DDMgr_ptr dd, bdd_handle i, bdd_handle t, bdd_handle e) {
  return dd_referenced(dd, Bdx_bddIte(dd->dd, i, t, e), "bdd_ite: result = NULL");
}

int bdd_size(DDMgr_ptr, bdd_handle a) { return Bdx_DagSize(a); }

// n is the number of variables counted over. If a depends on more than that, fractions appear: x
// AND y counted over one variable gives 0.5, which is returned as 0.
double bdd_count_minterm(DDMgr_ptr dd, bdd_handle a, int n) {
  const double count = Bdx_CountMinterm(dd->dd, a, n);
  // -1 is the package's failure, never a count.
  if (count == -1.0) ErrorMgr_rpterr(errors(dd), "%s", "bdd_count_minterm: result = NULL");
  // More support variables than n leave halves behind: whole minterms only.
  if (std::fabs(count) < 4503599627370496.0) return std::floor(count);
  // From 2 to the power 52 upwards a double has no fractional part, so rounding would change
  // nothing. An infinite count also leaves here.
  return count;
}

bdd_handle bdd_support(DDMgr_ptr dd, bdd_handle a) {
  return dd_referenced(dd, Bdx_Support(dd->dd, a), "bdd_support: result = NULL");
}

bdd_handle bdd_pick_one_minterm(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n) {
  // FALSE has no minterm to pick. It is answered with a referenced FALSE, so an unsatisfiable
  // input does not end in the fatal report meant for a failed package call.
  if (bdd_is_false(dd, a)) return bdd_false(dd);
  return dd_referenced(dd, Bdx_bddPickOneMintermNR(dd->dd, a, vars, n), "bdd_pick_one_minterm: result = NULL");
}

bdd_handle bdd_pick_one_minterm_rand(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n) {
  if (bdd_is_false(dd, a)) return bdd_false(dd);
  return dd_referenced(dd, Bdx_bddPickOneMinterm(dd->dd, a, vars, n), "bdd_pick_one_minterm_rand: result = NULL");
}

int bdd_pick_all_terms(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n, bdd_handle* result, int size) {
  int failed;
  if (bdd_is_true(dd, a) && n > 0) {
    // The package enumerates cubes of a function: TRUE goes as its two
    // halves on the first variable.
    const int half = size / 2;
    // The minterms with vars[0] true fill the first half of result. With 3 variables and size 8
    // they take slots 0 to 3, and the call for the negated variable takes slots 4 to 7. The second
    // call runs only if the first succeeded. With n = 0 there is no variable to split on, so TRUE
    // takes the other branch.
    failed = Bdx_PickAllTerms(dd->dd, vars[0], vars, n, result, half);
    if (failed == 0) failed = Bdx_PickAllTerms(dd->dd, Bdx_Not(vars[0]), vars, n, result + half, size - half);
  } else {
    failed = Bdx_PickAllTerms(dd->dd, a, vars, n, result, size);
  }
  if (failed == 1) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(DDMgr_get_environment(dd)), "Error from Bdx_PickAllTerms.\n");
    return 1;
  }
  return 0;
}

bdd_handle bdd_new_var_with_index(DDMgr_ptr dd, int index) {
  return dd_referenced(dd, Bdx_bddIthVar(dd->dd, index), "bdd_new_var_with_index: result = NULL");
}

bdd_handle bdd_cube_diff(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  return dd_referenced(dd, Bdx_bddCubeDiff(dd->dd, a, b), "bdd_cube_diff: result = NULL");
}

// A cube stands for the set of its variables, so conjunction joins the sets: x AND y with y AND z
// gives x AND y AND z.
bdd_handle bdd_cube_union(DDMgr_ptr dd, bdd_handle a, bdd_handle b) { return bdd_and(dd, a, b); }

// Uses a minus (a minus b). For a = x AND y and b = y AND z, the first difference leaves x, and
// taking x from a leaves y, the shared part.
bdd_handle bdd_cube_intersection(DDMgr_ptr dd, bdd_handle a, bdd_handle b) {
  DdHeld only_a(dd, bdd_cube_diff(dd, a, b));
  return bdd_cube_diff(dd, a, only_a.get());
}

int bdd_get_lowest_index(DDMgr_ptr dd, bdd_handle a) { return Bdx_BddGetLowestVar(dd->dd, a); }

bdd_handle bdd_make_prime(DDMgr_ptr dd, bdd_handle cube, bdd_handle f) {
  return dd_referenced(dd, Bdx_bddMakePrime(dd->dd, cube, f), "bdd_make_prime: result = NULL");
}

bdd_handle bdd_largest_cube(DDMgr_ptr dd, bdd_handle a, int* length) {
  return dd_referenced(dd, Bdx_LargestCube(dd->dd, a, length), "bdd_largest_cube: result = NULL");
}

bdd_handle bdd_compute_essentials(DDMgr_ptr dd, bdd_handle a) {
  return dd_referenced(dd, Bdx_FindEssential(dd->dd, a), "bdd_compute_essentials: result = NULL");
}

bdd_handle bdd_swap_variables(DDMgr_ptr dd, bdd_handle a, bdd_handle* x, bdd_handle* y, int n) {
  return dd_referenced(dd, Bdx_bddSwapVariables(dd->dd, a, x, y, n), "bdd_swap_variables: result == NULL");
}

bdd_handle bdd_compose(DDMgr_ptr dd, bdd_handle a, bdd_handle g, int index) {
  return dd_referenced(dd, Bdx_bddCompose(dd->dd, a, g, index), "bdd_compose: result == NULL");
}

int bdd_ref_count(DDMgr_ptr dd, bdd_handle a) {
  // The count belongs to the node, not to the handle, so the complement flag is stripped first. A
  // function and its negation therefore report the same number. The call takes no reference of its
  // own.
  DiagramNode* regular = Bdx_Regular(a);
  if (regular == nullptr) {
    ErrorMgr_rpterr(errors(dd), "%s", "Could not make node regular, while getting ref-count.");
  }
  return static_cast<int>(Bdx_NodeReadRef(regular));
}

bdd_handle bdd_between(DDMgr_ptr dd, bdd_handle fmin, bdd_handle fmax) {
  DdHeld care(dd, bdd_imply(dd, fmin, fmax));
  DdHeld restricted(dd, bdd_minimize(dd, fmin, care.get()));
  // The restricted BDD must be strictly smaller to be chosen; on a tie fmax is returned. Each
  // branch gives the caller one reference: release hands over the holder's, and bdd_dup takes a
  // new one.
  if (bdd_size(dd, restricted.get()) < bdd_size(dd, fmax)) return restricted.release();
  return bdd_dup(fmax);
}

// The result mentions only variables met on one path from the root to TRUE, so it may cover many
// minterms. For x0 AND NOT x1, the walk records x0 true, then x1 false, and the cube is built as
// NOT x1 first and then x0 AND NOT x1. Both constants are returned at once because they have no
// variable to walk.
bdd_handle bdd_get_one_sparse_sat(DDMgr_ptr dd, bdd_handle a) {
  // Walking the nodes must not see them reordered; the status comes back
  // on every path.
  struct ReorderingOff {
    BdxManager* mgr;
    // Must stay declared before was_on. Members are initialised in declaration order, and the
    // status call that sets was_on also writes the method here; initialised later, the zero would
    // overwrite it.
    int method = 0;
    int was_on;
    explicit ReorderingOff(BdxManager* m) : mgr(m), was_on(Bdx_ReorderingStatus(m, &method)) {
      if (was_on) Bdx_AutodynDisable(mgr);
    }
    ~ReorderingOff() {
      if (was_on) Bdx_AutodynEnable(mgr, method);
    }
  } off(dd->dd);
  if (bdd_is_true(dd, a)) return bdd_true(dd);
  if (bdd_is_false(dd, a)) return bdd_false(dd);
  // The path's literals, from the root down; the cube is built from the
  // deepest one up, so that each conjunction puts a variable above what is
  // built (a top-down build walks the whole cube at every literal:
  // quadratic in the path's length).
  std::vector<std::pair<int, bool>> path;
  bdd_handle node = a;
  // node is not a constant at the start of any round. Its two children differ, and the loop ends
  // as soon as one of them is TRUE. If the then child is FALSE, the else child can thus be neither
  // FALSE nor TRUE, and it is a valid next node.
  for (;;) {
    DiagramNode* regular = Bdx_Regular(node);
    const bool complemented = regular != node;
    // The node stores the children of the uncomplemented function. Passing the handle's flag down
    // to both children makes the comparisons with TRUE and FALSE speak about the function actually
    // being walked.
    bdd_handle then_child = Bdx_NotCond(Bdx_T(regular), complemented);
    bdd_handle else_child = Bdx_NotCond(Bdx_E(regular), complemented);
    const int index = static_cast<int>(Bdx_NodeReadIndex(regular));
    if (bdd_is_true(dd, then_child)) {
      path.emplace_back(index, true);
      break;
    }
    if (bdd_is_true(dd, else_child)) {
      path.emplace_back(index, false);
      break;
    }
    // The then branch is preferred, and the else branch is taken only when then cannot be
    // satisfied. The recorded sign is true for a step to the then child.
    const bool go_else = bdd_is_false(dd, then_child);
    path.emplace_back(index, !go_else);
    node = go_else ? else_child : then_child;
  }
  // TRUE is the neutral start of the conjunction, so the first round yields the deepest literal
  // alone.
  DdHeld q(dd, bdd_true(dd));
  for (auto lit = path.rbegin(); lit != path.rend(); ++lit) {
    DdHeld var(dd, bdd_new_var_with_index(dd, lit->first));
    DdHeld literal(dd, lit->second ? bdd_dup(var.get()) : bdd_not(dd, var.get()));
    // The conjunction is complete and referenced before reset gives back the previous cube, which
    // is one of its operands.
    q.reset(bdd_and(dd, literal.get(), q.get()));
  }
  return q.release();
}

// Takes a largest cube of g and widens it to a prime of f, so the prime reaches into g. The length
// is only an output the package call requires and is not used afterwards.
bdd_handle bdd_compute_prime_low(DDMgr_ptr dd, bdd_handle f, bdd_handle g) {
  int length = 0;
  DdHeld cube(dd, bdd_largest_cube(dd, g, &length));
  return bdd_make_prime(dd, cube.get(), f);
}

// Each round takes a prime of f that covers a largest cube of what is left of g, then removes the
// whole prime from the rest. For f = g = x OR y, the first prime may be x; the rest is NOT x AND
// y, which widens to the prime y, and nothing remains. A FALSE g gives an empty array.
array_t* bdd_compute_primes_low(DDMgr_ptr dd, bdd_handle f, bdd_handle g) {
  array_t* primes = array_alloc(bdd_handle, 0);
  // The primes found so far are released should a report end the search.
  struct Primes {
    DDMgr_ptr dd;
    array_t* primes;
    bool done = false;
    ~Primes() {
      // On the normal way out the array and its references belong to the caller, so the guard
      // leaves them alone once done is set.
      if (done) return;
      for (int i = 0; i < array_n(primes); i++) Bdx_RecursiveDeref(dd->dd, array_fetch(bdd_handle, primes, i));
      array_free(primes);
    }
  } guard{dd, primes};
  bdd_handle h = bdd_dup(g);
  while (!bdd_is_false(dd, h)) {
    // The holder takes over the reference that h carried. From here h owns nothing until it
    // receives the new remainder at the end of the round, so a report in between releases the old
    // remainder exactly once.
    DdHeld rest(dd, h);
    bdd_handle p = bdd_compute_prime_low(dd, f, rest.get());
    array_insert_last(bdd_handle, primes, p);
    DdHeld not_p(dd, bdd_not(dd, p));
    h = bdd_and(dd, rest.get(), not_p.get());
  }
  // The loop ends with h equal to FALSE but still carrying the reference from its last assignment,
  // or from bdd_dup when g was FALSE to begin with.
  bdd_free(dd, h);
  guard.done = true;
  return primes;
}

// With f as its own target, the primes found together cover all of f.
array_t* bdd_compute_primes(DDMgr_ptr dd, bdd_handle f) { return bdd_compute_primes_low(dd, f, f); }

// Follows one path chosen by values and counts the complement flags on it, the one on the leaf
// included. BDDs end in a single constant TRUE, so an even count means true and an odd one false.
// A complemented handle to variable 2 with values[2] = 1 and a plain leaf as then child has one
// flag and gives 0. The array needs an entry for the index of every variable met on the path.
int calculate_bdd_value(DDMgr_ptr, bdd_handle a, int* values) {
  int complements = 0;
  bdd_handle node = a;
  while (!bdd_isleaf(node)) {
    if (Bdx_IsComplement(node)) complements++;
    DiagramNode* regular = Bdx_Regular(node);
    node = values[Bdx_NodeReadIndex(regular)] != 0 ? Bdx_T(regular) : Bdx_E(regular);
  }
  if (Bdx_IsComplement(node)) complements++;
  return complements % 2 == 0 ? 1 : 0;
}
