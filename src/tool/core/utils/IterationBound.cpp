// Iteration bounds of parametric constructs and the expansion of formulas
// over their range.
#include "tool/core/utils/IterationBound.h"

#include <climits>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldEnvNodes.h"
#include "tool/core/utils/TeldNode.h"

// Keeps the range of an index variable as two relations, such as 0 <= i and i < n, and copies
// formulas once per value in it. The integers lower and upper hold the resolved range, with lower
// included and upper excluded; -1 in both means not resolved yet. They are set apart from the
// relations, so a change to one side does not reach the other. The usual order is to create the
// bound, resolve its numbers, check the range and then expand formulas, which refuses an
// unresolved bound.
struct IterationBound_TAG {
  MarvoEnv_ptr env;
  node_ptr left_side;
  node_ptr right_side;
  int upper;
  int lower;
};

namespace {

node_ptr iteration_bound_normal(IterationBound_ptr self, node_ptr n) { return teld_param_normal(self->env, n); }

// Atoms are compared by their interned name, so an index variable read at
// another place (a fresh atom node) is replaced too.
node_ptr replace_index(NodeMgr_ptr nodes, node_ptr e, node_ptr index, node_ptr value) {
  if (e == Nil) return Nil;
  if (node_get_type(e) == ATOM) return car(e) == car(index) ? value : e;
  // Other leaves, such as numbers, do not have nodes as children, so the walk must not go into
  // them.
  if (node_is_leaf(e)) return e;
  node_ptr l = replace_index(nodes, car(e), index, value);
  node_ptr r = replace_index(nodes, cdr(e), index, value);
  // An unchanged subtree comes back as the same pointer. expand_single relies on this to see that
  // a formula does not mention the index.
  if (l == car(e) && r == cdr(e)) return e;
  return NodeMgr_find_node(nodes, node_get_type(e), l, r);
}

// Frees the list cells only; the formulas they point to live on. The next cell is read before the
// current one is freed.
void free_cons_list(NodeMgr_ptr nodes, node_ptr l) {
  while (l != Nil) {
    node_ptr next = cdr(l);
    NodeMgr_free_node(nodes, l);
    l = next;
  }
}

// The instances of one formula, pushed in front: the last index value ends
// up first. A formula that does not mention the index comes back as itself
// (not a list), which *same tells.
node_ptr expand_single(IterationBound_ptr self, node_ptr formula, bool* same) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr norm = iteration_bound_normal(self, formula);
  node_ptr index = IterationBound_get_index_var(self);
  node_ptr result = Nil;
  *same = false;
  // For the range 0 to 3 (excluded) and p(i) the list is p(2), p(1), p(0). An empty range skips
  // the loop and gives Nil with *same false, even for a formula without the index.
  for (int v = self->lower; v < self->upper; ++v) {
    node_ptr instance = replace_index(nodes, norm, index, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil));
    // Holds at the first value already if the index does not occur. The caller then gets its own
    // formula back, not the normalised one.
    if (instance == norm) {
      free_cons_list(nodes, result);
      *same = true;
      return formula;
    }
    result = NodeMgr_cons(nodes, instance, result);
  }
  return result;
}

}  // namespace

// bound is a pair with the left relation in car and the right one in cdr, the same shape that
// get_self_as_node builds.
IterationBound_ptr IterationBound_create(MarvoEnv_ptr env, node_ptr bound) {
  return new IterationBound_TAG{env, car(bound), cdr(bound), -1, -1};
}

void IterationBound_destroy(IterationBound_ptr self) { delete self; }

// The copy shares the relation nodes but has its own fields, so changing a bound in one does not
// show in the other.
IterationBound_ptr IterationBound_copy(IterationBound_ptr self) { return new IterationBound_TAG(*self); }

void IterationBound_normalize(IterationBound_ptr self) {
  self->left_side = iteration_bound_normal(self, self->left_side);
  self->right_side = iteration_bound_normal(self, self->right_side);
}

void IterationBound_print(IterationBound_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  print_node(printer, file, self->left_side);
  // The right relation without its index variable: "< n" after "0 <= i".
  std::fprintf(file, node_get_type(self->right_side) == LE ? " <= " : " < ");
  print_node(printer, file, cdr(self->right_side));
}

// Read from the left relation, where it is the right operand: i in 0 <= i. Nil if that operand is
// missing.
node_ptr IterationBound_get_index_var(IterationBound_ptr self) {
  node_ptr index = cdr(self->left_side);
  return index != Nil ? NodeMgr_find_atom(MarvoEnv_get_node_mgr(self->env), index) : Nil;
}

// Normalising comes first, so that the old index is the same node in both relations and the
// substitution can match it. The old index is read before the left side changes, because it is
// taken from there.
void IterationBound_set_index_var(IterationBound_ptr self, node_ptr index) {
  IterationBound_normalize(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr old = IterationBound_get_index_var(self);
  self->left_side = TeldNode_substitute(nodes, self->left_side, old, index);
  self->right_side = TeldNode_substitute(nodes, self->right_side, old, index);
}

node_ptr IterationBound_get_left_side(IterationBound_ptr self) { return self->left_side; }
void IterationBound_set_left_side(IterationBound_ptr self, node_ptr relation) { self->left_side = relation; }
node_ptr IterationBound_get_right_side(IterationBound_ptr self) { return self->right_side; }
void IterationBound_set_right_side(IterationBound_ptr self, node_ptr relation) { self->right_side = relation; }
// The two bounds sit at the outer ends: for 0 <= i and i < n, the lower is 0, the left operand of
// the left relation, and the upper is n, the right operand of the right one.
node_ptr IterationBound_get_lower_bound_node(IterationBound_ptr self) { return car(self->left_side); }
node_ptr IterationBound_get_upper_bound_node(IterationBound_ptr self) { return cdr(self->right_side); }
int IterationBound_get_lower_bound(IterationBound_ptr self) { return self->lower; }
int IterationBound_get_upper_bound(IterationBound_ptr self) { return self->upper; }
// The value is stored as given, with no regard to < or <=. It must already fit the range with its
// upper end excluded; set_bounds_from_written does that conversion.
void IterationBound_set_lower_bound(IterationBound_ptr self, int value) { self->lower = value; }
void IterationBound_set_upper_bound(IterationBound_ptr self, int value) { self->upper = value; }

// Turns the numbers as written into the range with an excluded upper end: 0 < i <= 5 becomes lower
// 1 and upper 6, which are the values 1 to 5.
void IterationBound_set_bounds_from_written(IterationBound_ptr self, int lower, int upper) {
  // Adjusted in a wider type: 0 <= k <= 2147483647 has an exclusive upper
  // bound no int holds.
  const long long lo = static_cast<long long>(lower) + (node_get_type(self->left_side) == LT ? 1 : 0);
  const long long hi = static_cast<long long>(upper) + (node_get_type(self->right_side) == LE ? 1 : 0);
  const int line = node_get_lineno(self->left_side);
  // A reversed range gives a negative difference and passes here; check_instantiation is the one
  // to report it.
  if (hi - lo > IterationBound_kMaxValues) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error at line %d:\niterator '%N' takes %lld values, more than the %lld allowed.\n",
                                  line, IterationBound_get_index_var(self), hi - lo, IterationBound_kMaxValues);
  }
  // The conversion adds at most 1, so only the upper end of int can be passed, and the lower end
  // needs no test.
  if (lo > INT_MAX || hi > INT_MAX) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error at line %d:\niterator '%N' has a bound beyond the largest integer.\n", line,
                                  IterationBound_get_index_var(self));
  }
  self->lower = static_cast<int>(lo);
  self->upper = static_cast<int>(hi);
}

node_ptr IterationBound_get_self_as_node(IterationBound_ptr self) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), CONS, self->left_side, self->right_side);
}

// True when both bounds are literal numbers and lower and upper agree with them. With 0 <= i <= 4,
// upper must be 5; a bound n gives false. The sums use a wider type, so the largest int plus 1
// simply compares unequal.
bool IterationBound_is_instantiated(IterationBound_ptr self) {
  node_ptr lo = IterationBound_get_lower_bound_node(self);
  node_ptr hi = IterationBound_get_upper_bound_node(self);
  if (lo == Nil || hi == Nil || node_get_type(lo) != NUMBER || node_get_type(hi) != NUMBER) return false;
  const long long lower = static_cast<long long>(node_get_int(lo)) + (node_get_type(self->left_side) == LT ? 1 : 0);
  const long long upper = static_cast<long long>(node_get_int(hi)) + (node_get_type(self->right_side) == LE ? 1 : 0);
  return lower == self->lower && upper == self->upper;
}

void IterationBound_check_instantiation(IterationBound_ptr self, bool tell_empty) {
  const int line = node_get_lineno(self->left_side);
  // Judged on the converted range: 3 <= i < 2 is an error, while 2 <= i <= 1 becomes lower 2 and
  // upper 2 and counts as empty, which gives a warning if tell_empty is set.
  if (self->lower > self->upper) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error at line %d:\niterator '%N' has lower bound equal %d, which is greater than "
                                  "upper bound that is equal to %d.\n",
                                  line, IterationBound_get_index_var(self), self->lower, self->upper);
  } else if (self->lower == self->upper && tell_empty) {
    Teld_warning_or_error_message(
        self->env, true,
        "Warning at line %d:\niterator '%N' has lower bound equal %d, which is equal to the upper bound.\n", line,
        IterationBound_get_index_var(self), self->lower);
  }
}

node_ptr IterationBound_expand_formula(IterationBound_ptr self, node_ptr formulas) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  if (self->lower == -1 && self->upper == -1) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(self->env),
                    "the bounds of an iteration must be numbers before it is expanded");
  }
  // Every value copies every formula: a product past the limit is refused
  // before any copy is made.
  long long copies = self->upper > self->lower ? static_cast<long long>(self->upper) - self->lower : 0;
  if (formulas != Nil && node_get_type(formulas) == CONS) {
    long long length = 0;
    // Counting stops one past the limit, which is enough to refuse the product for a range that is
    // not empty, so a very long list is not walked to its end. Three values and two formulas make
    // 6 copies.
    for (node_ptr l = formulas; l != Nil && length <= IterationBound_kMaxValues; l = cdr(l)) ++length;
    copies *= length;
  }
  if (copies > IterationBound_kMaxValues) {
    Teld_warning_or_error_message(
        self->env, false,
        "Error at line %d:\nthe expansion over iterator '%N' makes %lld copies, more than the %lld "
        "allowed.\n",
        node_get_lineno(self->left_side), IterationBound_get_index_var(self), copies, IterationBound_kMaxValues);
  }
  bool same = false;
  // A single formula gives its instances with the last value first, or the formula itself when the
  // index does not occur, so the result is not always a list.
  if (formulas == Nil || node_get_type(formulas) != CONS) return expand_single(self, formulas, &same);
  node_ptr result = Nil;
  // Values come out ascending but formulas in reverse. For p(i), q and the values 0 and 1, the
  // first round leaves p(0), p(1), and the second puts q in front: q, p(0), p(1).
  for (node_ptr l = formulas; l != Nil; l = cdr(l)) {
    node_ptr expanded = expand_single(self, car(l), &same);
    if (same) {
      // A formula without the index goes in once, not once per value.
      result = NodeMgr_cons(nodes, expanded, result);
      continue;
    }
    // The single expansion holds the last index first: pushing its
    // elements in front restores ascending order ahead of what is there.
    for (node_ptr e = expanded; e != Nil; e = cdr(e)) result = NodeMgr_cons(nodes, car(e), result);
    // The instances are now held by result, so the cells of the temporary list can go.
    free_cons_list(nodes, expanded);
  }
  return result;
}
