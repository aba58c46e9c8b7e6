// Parametric connections: sides, guard and owned iteration bounds.
#include "tool/core/model/ParamTeldConnection.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldEnvNodes.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

// Keeps a connection as two sides, a guard and a list of iteration bounds, and changes it by
// substituting nodes. The expressions are shared nodes that are replaced and never freed here,
// while the bounds are objects that are copied and destroyed with their connection. Substitution
// and look-up work on expressions brought to normal form by teld_param_normal, so that the same
// name is found however it was written. Parameters can be assigned first, so that the expansion
// over an array can decide more of the bounds by number and leave fewer conditions in the guards.
struct ParamTeldConnection_TAG;

namespace {

node_ptr pconn_normal(MarvoEnv_ptr env, node_ptr n) { return teld_param_normal(env, n); }

// The iterator yields an untyped pointer, so T must be the type that was put into the list;
// nothing checks it.
template <typename T>
T pconn_element(Oiter it) {
  return static_cast<T>(Oiter_element(it));
}

}  // namespace

struct ParamTeldConnection_TAG {
  MarvoEnv_ptr env;
  node_ptr left;
  node_ptr right;
  bool big_or;
  bool big_and;
  // The list and the IterationBound objects in it are owned; the methods iterate over it without a
  // null test.
  Olist_ptr bounds;
  // Nil stands for "no guard" and counts as true.
  node_ptr guard;
};

ParamTeldConnection_ptr ParamTeldConnection_create(MarvoEnv_ptr env, node_ptr left, node_ptr right, node_ptr guard,
                                                   Olist_ptr bounds) {
  auto* self = new ParamTeldConnection_TAG{env, left, right, false, false, Olist_create(), guard};
  // Computed once: later changes of the right side do not update them.
  if (right != Nil) {
    self->big_or = TeldNode_contains_node_type(right, TELD_BIG_OR);
    self->big_and = TeldNode_contains_node_type(right, TELD_BIG_AND);
  }
  if (bounds != nullptr) {
    for (node_ptr element : Olist_range<node_ptr>(bounds)) {
      // The incoming list holds nodes, the connection's list holds objects built from them. That
      // is why a new list is filled and the old one is destroyed afterwards.
      Olist_append(self->bounds, IterationBound_create(env, element));
    }
    Olist_destroy(bounds);
  }
  return self;
}

ParamTeldConnection_ptr ParamTeldConnection_copy(ParamTeldConnection_ptr self) {
  // The member-wise copy shares the nodes, and at first also the list of bounds. The list must be
  // replaced by a new one with copied bounds, or both connections would free the same objects.
  auto* copy = new ParamTeldConnection_TAG(*self);
  copy->bounds = Olist_create();
  for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(self->bounds)) {
    Olist_append(copy->bounds, IterationBound_copy(element));
  }
  return copy;
}

void ParamTeldConnection_destroy(ParamTeldConnection_ptr self) {
  // Destroying the list does not destroy its elements, so the bounds go first. The nodes of the
  // sides and the guard are left alone.
  for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(self->bounds)) {
    IterationBound_destroy(element);
  }
  Olist_destroy(self->bounds);
  delete self;
}

node_ptr ParamTeldConnection_get_left_side(ParamTeldConnection_ptr self) { return self->left; }
void ParamTeldConnection_set_left_side(ParamTeldConnection_ptr self, node_ptr left) { self->left = left; }
node_ptr ParamTeldConnection_get_right_side(ParamTeldConnection_ptr self) { return self->right; }
void ParamTeldConnection_set_right_side(ParamTeldConnection_ptr self, node_ptr right) { self->right = right; }
node_ptr ParamTeldConnection_get_guard(ParamTeldConnection_ptr self) { return self->guard; }
void ParamTeldConnection_set_guard(ParamTeldConnection_ptr self, node_ptr guard) { self->guard = guard; }
Olist_ptr ParamTeldConnection_get_iteration_bounds(ParamTeldConnection_ptr self) { return self->bounds; }
// ParamTeldConnection_destroy will free this list and each bound in it, so they must belong to no
// other connection. The list held before is not freed.
void ParamTeldConnection_set_iteration_bounds(ParamTeldConnection_ptr self, Olist_ptr bounds) { self->bounds = bounds; }
bool ParamTeldConnection_contains_big_or(ParamTeldConnection_ptr self) { return self->big_or; }
bool ParamTeldConnection_contains_big_and(ParamTeldConnection_ptr self) { return self->big_and; }
// Looks only at the top node: a guard that is neither Nil nor a constant makes both this test and
// the next one false.
bool ParamTeldConnection_is_guard_true(ParamTeldConnection_ptr self) {
  return self->guard == Nil || node_get_type(self->guard) == TRUE;
}
bool ParamTeldConnection_is_guard_false(ParamTeldConnection_ptr self) {
  return self->guard != Nil && node_get_type(self->guard) == FALSE;
}
bool ParamTeldConnection_has_iterators(ParamTeldConnection_ptr self) { return !Olist_is_empty(self->bounds); }

// The spaces around the guard are written even when there is none, so a plain connection prints as
// "CONNECTION l := r  ;" with two blanks before the semicolon.
void ParamTeldConnection_print(ParamTeldConnection_ptr self, std::FILE* file) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  std::fprintf(file, "CONNECTION ");
  print_node(printer, file, self->left);
  std::fprintf(file, " := ");
  print_node(printer, file, self->right);
  std::fprintf(file, " ");
  if (self->guard != Nil) {
    std::fprintf(file, "if (");
    print_node(printer, file, self->guard);
    std::fprintf(file, ")");
  }
  std::fprintf(file, " ");
  if (!Olist_is_empty(self->bounds)) {
    std::fprintf(file, "for ");
    bool first = true;
    for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(self->bounds)) {
      if (!first) std::fprintf(file, ", ");
      first = false;
      IterationBound_print(element, printer, file);
    }
  }
  std::fprintf(file, ";\n");
}

namespace {

// The bound of a node, found through its index expression (see the header).
IterationBound_ptr pconn_find_bound(ParamTeldConnection_ptr self, node_ptr node) {
  if (node == Nil || node_is_leaf(node)) return nullptr;
  node_ptr index = Nil;
  if (node_get_type(node) == ATOM) {
    index = node;
  } else if (car(node) != Nil && node_get_type(car(node)) == ARRAY) {
    index = cdr(car(node));
  } else if (node_get_type(node) == ARRAY) {
    index = cdr(node);
  }
  if (index == Nil) return nullptr;
  // Both names are normalised before they are compared, since the node and the bound may write the
  // same variable differently. With two bounds of one name, the first in the list is found.
  index = pconn_normal(self->env, index);
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* bound = pconn_element<IterationBound_ptr>(it);
    if (sym_names_are_equal(self->env, pconn_normal(self->env, IterationBound_get_index_var(bound)), index)) {
      return bound;
    }
  }
  return nullptr;
}

// The result borrows its bounds: the caller destroys the list but not the elements.
Olist_ptr pconn_bounds_in(ParamTeldConnection_ptr self, node_ptr side) {
  Olist_ptr result = Olist_create();
  node_ptr norm = pconn_normal(self->env, side);
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* bound = pconn_element<IterationBound_ptr>(it);
    if (TeldNode_is_var_in_formula(norm, IterationBound_get_index_var(bound))) Olist_append(result, bound);
  }
  return result;
}

Olist_ptr pconn_bounds_where(ParamTeldConnection_ptr self, bool instantiated) {
  Olist_ptr result = Olist_create();
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* bound = pconn_element<IterationBound_ptr>(it);
    if (IterationBound_is_instantiated(bound) == instantiated) Olist_append(result, bound);
  }
  return result;
}

// Carries the connection through the single untyped argument of assoc_foreach.
struct PconnAssign {
  ParamTeldConnection_ptr self;
};

// Called once per parameter, each time on the result of the call before. With N -> M and M -> 3, N
// ends as 3 or as M depending on which entry comes first, so a value should not name another
// parameter of the table.
assoc_retval pconn_assign_one(void* key, void* value, void* arg) {
  ParamTeldConnection_ptr self = static_cast<PconnAssign*>(arg)->self;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr param = pconn_normal(self->env, static_cast<node_ptr>(key));
  auto* val = static_cast<node_ptr>(value);
  auto subst = [&](node_ptr e) { return TeldNode_substitute(nodes, pconn_normal(self->env, e), param, val); };
  self->left = subst(self->left);
  self->right = subst(self->right);
  // A missing guard stays Nil, which keeps the connection unguarded.
  if (self->guard != Nil) self->guard = subst(self->guard);
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* bound = pconn_element<IterationBound_ptr>(it);
    // Both relations of each bound are rewritten in place, so a size parameter in a range such as
    // i < N becomes a number here; the index variable itself is not touched.
    IterationBound_set_left_side(bound, subst(IterationBound_get_left_side(bound)));
    IterationBound_set_right_side(bound, subst(IterationBound_get_right_side(bound)));
  }
  return ASSOC_CONTINUE;
}

}  // namespace

bool ParamTeldConnection_has_index_var(ParamTeldConnection_ptr self, node_ptr node) {
  if (node == Nil || node_get_type(node) != ATOM) return false;
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr index = IterationBound_get_index_var(pconn_element<IterationBound_ptr>(it));
    // Compares the names held by the two atoms as pointers, not letter by letter and without
    // normalising them first.
    if (index != Nil && car(index) == car(node)) return true;
  }
  return false;
}

IterationBound_ptr ParamTeldConnection_get_it_bound_from_left_side(ParamTeldConnection_ptr self) {
  return pconn_find_bound(self, self->left);
}

IterationBound_ptr ParamTeldConnection_get_it_bound_from_right_side(ParamTeldConnection_ptr self) {
  return pconn_find_bound(self, self->right);
}

void ParamTeldConnection_remove_iteration_bound(ParamTeldConnection_ptr self, node_ptr index) {
  IterationBound_ptr bound = pconn_find_bound(self, index);
  // The bound is only unlinked, not destroyed. The index may also be an element such as x[i],
  // which is looked up through i; when no bound is found the list stays as it is.
  if (bound != nullptr) Olist_remove(self->bounds, bound);
}

Olist_ptr ParamTeldConnection_get_it_bounds_from_left_side(ParamTeldConnection_ptr self) {
  return pconn_bounds_in(self, self->left);
}

Olist_ptr ParamTeldConnection_get_it_bounds_from_right_side(ParamTeldConnection_ptr self) {
  return pconn_bounds_in(self, self->right);
}

Olist_ptr ParamTeldConnection_get_instantiable_iter_bounds(ParamTeldConnection_ptr self) {
  return pconn_bounds_where(self, true);
}

Olist_ptr ParamTeldConnection_get_non_instantiable_iter_bounds(ParamTeldConnection_ptr self) {
  return pconn_bounds_where(self, false);
}

void ParamTeldConnection_normalize(ParamTeldConnection_ptr self) {
  // Read before the left side is replaced, because the normal form may be another node with
  // another line; 0 when there is no left side.
  const int line = self->left != Nil ? node_get_lineno(self->left) : 0;
  auto normal = [&](node_ptr e) {
    node_ptr n = pconn_normal(self->env, e);
    if (n != Nil) node_set_lineno(n, line);
    return n;
  };
  self->left = normal(self->left);
  self->right = normal(self->right);
  if (self->guard != Nil) self->guard = normal(self->guard);
}

void ParamTeldConnection_rename_index_var(ParamTeldConnection_ptr self, node_ptr old_index, node_ptr new_index) {
  // The substitutions below look for the old index in normal form, so the sides and the guard have
  // to be in that form first.
  ParamTeldConnection_normalize(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr old_norm = pconn_normal(self->env, old_index);
  node_ptr new_norm = pconn_normal(self->env, new_index);
  for (Oiter it = Olist_first(self->bounds); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* bound = pconn_element<IterationBound_ptr>(it);
    // Here the normal forms are compared as node pointers. Only the first matching bound is
    // renamed.
    if (pconn_normal(self->env, IterationBound_get_index_var(bound)) == old_norm) {
      IterationBound_set_index_var(bound, new_norm);
      break;
    }
  }
  // The guard and both sides are rewritten whether or not a bound matched.
  if (self->guard != Nil) self->guard = TeldNode_substitute(nodes, self->guard, old_norm, new_norm);
  self->left = TeldNode_substitute(nodes, self->left, old_norm, new_norm);
  self->right = TeldNode_substitute(nodes, self->right, old_norm, new_norm);
}

void ParamTeldConnection_assign_parameters(ParamTeldConnection_ptr self, hash_ptr params) {
  PconnAssign arg{self};
  assoc_foreach(params, pconn_assign_one, &arg);
}

Olist_ptr ParamTeldConnection_expand_for_to_if(ParamTeldConnection_ptr self, int size) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Olist_ptr result = Olist_create();
  if (size <= 0) return result;
  // The relations are evaluated against a table of their own in which every
  // variable stands for itself: what the numbers decide folds to a
  // constant, what a parameter still decides stays as a condition.
  struct Scratch {
    SymbTable_ptr st;
    hash_ptr values;
    ~Scratch() {
      free_assoc(values);
      SymbTable_destroy(st);
    }
  } scratch{TeldSymbTable_create(env), new_assoc()};

  node_ptr left = self->left;
  // Drops an index on the port itself: s[i].p[j] becomes s[i].p, whose car is the element s[i] and
  // gives the index i. A left side of another shape yields an empty list.
  if (left != Nil && node_get_type(left) == ARRAY) left = car(left);
  if (left == Nil || node_is_leaf(left) || car(left) == Nil || node_get_type(car(left)) != ARRAY) return result;
  node_ptr index = cdr(car(left));
  IterationBound_ptr bound = pconn_find_bound(self, index);
  if (bound == nullptr) return result;
  // Changes the connection's own bound, so that its relations use the same form as the index
  // normalised next; otherwise the substitution could miss it.
  IterationBound_normalize(bound);
  index = pconn_normal(env, index);
  if (index == Nil) return result;

  // A lower bound of -1 means that no number is known, so counting starts at element 0.
  const int start = IterationBound_get_lower_bound(bound) == -1 ? 0 : IterationBound_get_lower_bound(bound);
  const int upper = IterationBound_get_upper_bound(bound);
  // Elements past the end of the array would be connections to ports that
  // do not exist: refused as one error, not one per element.
  if (upper > size) {
    Olist_destroy(result);
    Teld_warning_or_error_message(env, false,
                                  "Error at line %d:\nthe connection to '%N' runs to index %d, past the %d elements of "
                                  "its array.\n",
                                  node_get_lineno(IterationBound_get_left_side(bound)), self->left, upper - 1, size);
  }
  // Runs to the array size and not to upper, because the upper limit may still depend on a
  // parameter; the relations decide for each element. With size 4 and the range 1 <= i < 3,
  // elements 1 and 2 are kept and 3 folds to false.
  for (int k = start; k < size; ++k) {
    node_ptr number = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), Nil);
    // Joins both relations of the bound with the index replaced by this element's number, so i < N
    // becomes 2 < N for element 2.
    node_ptr c = TeldNode_substitute(
        nodes, NodeMgr_find_node(nodes, AND, IterationBound_get_left_side(bound), IterationBound_get_right_side(bound)),
        index, number);
    Set_t vars = TeldNode_get_symbols_in_expr(c, Set_MakeEmpty());
    for (Set_Iterator_t s = Set_GetFirstIter(vars); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      insert_assoc(scratch.values, Set_GetMember(vars, s), Set_GetMember(vars, s));
    }
    Set_ReleaseSet(vars);
    node_ptr value = TeldNode_evaluate_expression(env, scratch.st, c, scratch.values);
    // A failed evaluation decides nothing: the condition stays as written.
    if (value == Nil || node_get_type(value) == FAILURE) value = c;
    // The range excludes this element, so it gets no connection.
    if (node_get_type(value) == FALSE) continue;
    self->left = pconn_normal(env, self->left);
    self->right = pconn_normal(env, self->right);
    // Starts again from the connection's own guard for each element, so that the condition of one
    // element does not leak into the next.
    node_ptr guard = self->guard;
    if (node_get_type(value) != TRUE) {
      guard = guard != Nil ? NodeMgr_find_node(nodes, AND, guard, value) : value;
    }
    ParamTeldConnection_ptr copy = ParamTeldConnection_copy(self);
    // Looked up again in the copy, which has bounds of its own; destroying the one found earlier
    // would damage this connection. Bounds of other indices stay, so the result may still have
    // iterators.
    IterationBound_ptr copied = pconn_find_bound(copy, index);
    if (copied != nullptr) {
      Olist_remove(copy->bounds, copied);
      IterationBound_destroy(copied);
    }
    copy->guard = guard;
    // For element 2, s[i].p := t[i].q becomes s[2].p := t[2].q. This connection keeps its index,
    // which the next round replaces by the next number.
    copy->left = TeldNode_substitute(nodes, self->left, index, number);
    copy->right = TeldNode_substitute(nodes, self->right, index, number);
    // The caller owns the list and each connection in it.
    Olist_append(result, copy);
  }
  return result;
}
