// Iteration bounds of parametric constructs and the expansion of formulas
// over their range.
#include "tool/core/param/IterationBound.h"

#include <vector>

#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"

// Holds the two comparisons of an iteration bound together with the range derived from them, and
// unrolls formulas over that range. The bounds start as the written expressions, may be
// normalised, and are replaced by numbers through the setters once they are known. Expansion comes
// last, since it accepts nothing but number nodes. The setters leave the comparisons alone, so the
// bound can still be printed as it was written.
struct IterationBound_TAG {
  MarvoEnv_ptr env;
  node_ptr left_side;
  node_ptr right_side;
  node_ptr index_var;
  node_ptr lower;
  node_ptr upper;
};

namespace {

NodeMgr_ptr iteration_bound_nodes(IterationBound_ptr self) {
  return static_cast<NodeMgr_ptr>(MarvoEnv_get_value(self->env, ENV_NODE_MGR));
}

// Atoms are compared by their interned name, so an index variable read at
// another place (a fresh atom node) is replaced too.
node_ptr replace_index(NodeMgr_ptr nodes, node_ptr e, node_ptr index, node_ptr value) {
  if (e == Nil) return Nil;
  // Covers the index variable itself; other atoms come back untouched.
  if (node_get_type(e) == ATOM) return car(e) == car(index) ? value : e;
  if (node_is_leaf(e)) return e;
  node_ptr l = replace_index(nodes, car(e), index, value);
  node_ptr r = replace_index(nodes, cdr(e), index, value);
  // An unchanged subtree is returned as the same node, which saves looking it up again.
  if (l == car(e) && r == cdr(e)) return e;
  return NodeMgr_find_node(nodes, node_get_type(e), l, r);
}

}  // namespace

// For 0 <= i < n the left side is 0 <= i and the right side i < n, giving index i, lower 0 and
// upper n. The shape is taken for granted here; ParamNodes_check_cons_iteration_bound_instance is
// the test for it.
IterationBound_ptr IterationBound_create(MarvoEnv_ptr env, node_ptr bound) {
  auto* self = new IterationBound_TAG{env, car(bound), cdr(bound), Nil, Nil, Nil};
  NodeMgr_ptr nodes = iteration_bound_nodes(self);
  self->index_var = NodeMgr_find_atom(nodes, cdr(self->left_side));
  self->lower = car(self->left_side);
  self->upper = cdr(self->right_side);
  return self;
}

void IterationBound_destroy(IterationBound_ptr self) { delete self; }

// A member-wise copy is enough: the nodes are shared, and setting a bound on the copy leaves the
// source as it was.
IterationBound_ptr IterationBound_copy(IterationBound_ptr self) { return new IterationBound_TAG(*self); }

void IterationBound_normalize(IterationBound_ptr self) {
  auto* norm = MASTER_NORMALIZER(MarvoEnv_get_value(self->env, ENV_NORMALIZER));
  // Must be decided before the sides are replaced below: a bound that is still the child of its
  // comparison has not been set to another value.
  const bool lower_written = self->lower == car(self->left_side);
  const bool upper_written = self->upper == cdr(self->right_side);
  self->left_side = MasterNormalizer_normalize_node(norm, self->left_side);
  self->right_side = MasterNormalizer_normalize_node(norm, self->right_side);
  self->index_var = NodeMgr_find_atom(iteration_bound_nodes(self), cdr(self->left_side));
  // Bounds still as written follow the normalised relations; set ones stay.
  if (lower_written) self->lower = car(self->left_side);
  if (upper_written) self->upper = cdr(self->right_side);
}

void IterationBound_print(IterationBound_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  print_node(printer, file, self->left_side);
  // The right relation without its index variable: "< n" after "0 <= i".
  std::fprintf(file, node_get_type(self->right_side) == LE ? " <= " : " < ");
  print_node(printer, file, cdr(self->right_side));
}

node_ptr IterationBound_get_index_var(IterationBound_ptr self) { return self->index_var; }
node_ptr IterationBound_get_left_side(IterationBound_ptr self) { return self->left_side; }
node_ptr IterationBound_get_right_side(IterationBound_ptr self) { return self->right_side; }
node_ptr IterationBound_get_lower_bound_node(IterationBound_ptr self) { return self->lower; }
node_ptr IterationBound_get_upper_bound_node(IterationBound_ptr self) { return self->upper; }

void IterationBound_set_lower_bound(IterationBound_ptr self, int value) {
  self->lower = NodeMgr_find_node(iteration_bound_nodes(self), NUMBER, NODE_FROM_INT(value), Nil);
}

void IterationBound_set_upper_bound(IterationBound_ptr self, int value) {
  self->upper = NodeMgr_find_node(iteration_bound_nodes(self), NUMBER, NODE_FROM_INT(value), Nil);
}

node_ptr IterationBound_get_self_as_node(IterationBound_ptr self) {
  // Built from the comparisons, so bounds given through the setters do not show in it.
  return NodeMgr_find_node(iteration_bound_nodes(self), CONS, self->left_side, self->right_side);
}

node_ptr IterationBound_expand_formula(IterationBound_ptr self, node_ptr formulas) {
  NodeMgr_ptr nodes = iteration_bound_nodes(self);
  // Both bounds are tested before node_get_int reads them, as a symbolic bound such as n holds no
  // integer.
  if (self->lower == Nil || self->upper == Nil || node_get_type(self->lower) != NUMBER ||
      node_get_type(self->upper) != NUMBER) {
    ErrorMgr_rpterr(ERROR_MGR(MarvoEnv_get_value(self->env, ENV_ERROR_MANAGER)),
                    "the bounds of an iteration must be numbers before it is expanded");
  }
  const int lo = node_get_int(self->lower);
  const int hi = node_get_int(self->upper);
  std::vector<node_ptr> instances;
  for (node_ptr l = formulas; l != Nil; l = cdr(l)) {
    // The operators of the comparisons play no part: the range runs from lower up to but not
    // including upper. With 0 and 2, the formulas f and g give f[0], f[1], g[0], g[1]; with equal
    // bounds they give nothing.
    for (int v = lo; v < hi; ++v) {
      node_ptr value = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil);
      instances.push_back(replace_index(nodes, car(l), self->index_var, value));
    }
  }
  node_ptr result = Nil;
  // Consing puts an element in front, so walking backwards keeps the instances in order.
  for (auto it = instances.rbegin(); it != instances.rend(); ++it) result = NodeMgr_cons(nodes, *it, result);
  return result;
}
