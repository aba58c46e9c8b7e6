// Contract node utilities: contexts of names, substitution, queries,
// iterative formulas, conjuncts, negation normal form and type printing.
#include "kit/Owned.h"
#include "tool/core/utils/TeldNode.h"

#include <cstdarg>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/wff.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"

namespace {

bool is_atom(node_ptr n) { return n != Nil && node_get_type(n) == ATOM; }

// These four kinds are treated as one name by the walks below, which handle them whole instead of
// descending into them as operators.
bool is_symbol(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return true;
    default:
      return false;
  }
}

// Rebuilds n from new children, or returns n itself when they are its own.
node_ptr rebuild(NodeMgr_ptr nodes, node_ptr n, node_ptr l, node_ptr r) {
  // Keeping n when nothing changed preserves its address, which callers compare, and avoids a
  // lookup in the node table for untouched parts of a formula.
  if (l == car(n) && r == cdr(n)) return n;
  return NodeMgr_find_node(nodes, node_get_type(n), l, r);
}

node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

}  // namespace

// ---- Contexts and names -------------------------------------------------------------

node_ptr TeldNode_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  return CompileFlatten_concat_contexts(env, context, name);
}

node_ptr TeldNode_pop_context(MarvoEnv_ptr env, node_ptr name) { return CompileFlatten_pop_context(env, name); }

node_ptr TeldNode_concat_contexts_without_normalization(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // An empty name stands for the context itself. The recursion relies on this when the innermost
  // first child is null.
  if (name == Nil) return context;
  const int kind = node_get_type(name);
  if (kind == DOT && car(name) == Nil) return NodeMgr_find_node(nodes, DOT, context, cdr(name));
  // This ends the recursion at the innermost component. For context c and name a.b[1], the walk
  // goes from the ARRAY to the DOT to a, makes c.a, and then rebuilds outwards to c.a.b[1].
  if (kind == ATOM || kind == NUMBER) return NodeMgr_find_node(nodes, DOT, context, name);
  // The context goes in front of the innermost component; array indexes
  // and the outer names stay as they are.
  return NodeMgr_find_node(nodes, kind, TeldNode_concat_contexts_without_normalization(env, context, car(name)),
                           cdr(name));
}

node_ptr TeldNode_contextualize_expr(MarvoEnv_ptr env, node_ptr expr, node_ptr context, Set_t excluded) {
  if (expr == Nil) return Nil;
  // Membership is tested by node address, so the excluded set must hold the very nodes that occur
  // in expr. An excluded node is returned whole, with nothing below it changed.
  if (excluded != nullptr && Set_IsMember(excluded, expr)) return expr;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (node_get_type(expr) == ARRAY) {
    // The index is an expression of its own and gets the context separately: a[i] in context c
    // becomes c.a[c.i]. The array name goes straight to the concatenation without a look at the
    // excluded set, which is consulted for the whole access and for the index.
    return NodeMgr_find_node(nodes, ARRAY, TeldNode_concat_contexts(env, context, car(expr)),
                             TeldNode_contextualize_expr(env, cdr(expr), context, excluded));
  }
  if (is_symbol(expr)) return TeldNode_concat_contexts(env, context, expr);
  if (node_is_leaf(expr)) return expr;
  return rebuild(nodes, expr, TeldNode_contextualize_expr(env, car(expr), context, excluded),
                 TeldNode_contextualize_expr(env, cdr(expr), context, excluded));
}

node_ptr TeldNode_uncontextualize_symbol(MarvoEnv_ptr env, node_ptr symbol) {
  if (symbol == Nil || node_is_leaf(symbol) || is_atom(symbol)) return symbol;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (node_get_type(symbol)) {
    case DOT:
      // The whole context goes, not just its outermost part: m.n.x is a DOT with m.n on the left,
      // and x is what remains.
      return cdr(symbol);
    case ARRAY: {
      node_ptr name = car(symbol);
      if (is_atom(name)) return symbol;
      // The context sits inside the array access, so the access is rebuilt around the bare name.
      // The index is kept as written: c.a[c.i] gives a[c.i]. For several dimensions the recursion
      // below peels one ARRAY at a time until it reaches the DOT.
      if (node_get_type(name) == DOT) return NodeMgr_find_node(nodes, ARRAY, cdr(name), cdr(symbol));
      return NodeMgr_find_node(nodes, ARRAY, TeldNode_uncontextualize_symbol(env, name), cdr(symbol));
    }
    default:
      return Nil;
  }
}

node_ptr TeldNode_uncontextualize_expr(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr)) return expr;
  // Symbols are handed over whole, so this walk does not go on into their array indexes.
  if (is_symbol(expr)) return TeldNode_uncontextualize_symbol(env, expr);
  return rebuild(MarvoEnv_get_node_mgr(env), expr, TeldNode_uncontextualize_expr(env, car(expr)),
                 TeldNode_uncontextualize_expr(env, cdr(expr)));
}

node_ptr TeldNode_get_uncontextualized_expr(NodeMgr_ptr nodes, node_ptr symbol) {
  if (symbol == Nil) return Nil;
  if (node_get_type(symbol) == DOT) return cdr(symbol);
  if (is_atom(symbol)) return symbol;
  // Follows first children down to the nearest DOT. In m.a[0][1] that is m.a below two ARRAY
  // nodes, and replacing it by a throughout the symbol gives a[0][1] with the indexes in place. A
  // symbol without a DOT on this path is returned unchanged.
  for (node_ptr n = car(symbol); n != Nil; n = car(n)) {
    if (node_get_type(n) == DOT) {
      if (node_get_type(symbol) == ARRAY) return TeldNode_substitute(nodes, symbol, n, cdr(n));
      return cdr(n);
    }
    if (is_atom(n) || node_is_leaf(n)) break;
  }
  return symbol;
}

namespace {

node_ptr remove_nil_context_from_symbol(MarvoEnv_ptr env, node_ptr s) {
  if (s == Nil || is_atom(s) || node_is_leaf(s)) return s;
  switch (node_get_type(s)) {
    case ARRAY:
      if (is_atom(car(s))) return s;
      // The name is cleaned and the index is left alone here. When an ARRAY is met by
      // TeldNode_remove_nil_context_from_expr instead, that walk visits both children, the index
      // included.
      return rebuild(MarvoEnv_get_node_mgr(env), s, remove_nil_context_from_symbol(env, car(s)), cdr(s));
    case DOT:
      // An empty context can sit at the far left of a longer name, so the left side is cleaned
      // first and the last component is then joined to it again: with an empty context in front of
      // m, the name m.x comes out as plain m.x.
      if (car(s) == Nil) return cdr(s);
      if (is_atom(car(s))) return s;
      return TeldNode_concat_contexts(env, remove_nil_context_from_symbol(env, car(s)), cdr(s));
    default:
      return s;
  }
}

}  // namespace

node_ptr TeldNode_remove_nil_context_from_expr(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || is_atom(expr) || node_is_leaf(expr)) return expr;
  if (node_get_type(expr) == DOT) return remove_nil_context_from_symbol(env, expr);
  return rebuild(MarvoEnv_get_node_mgr(env), expr, TeldNode_remove_nil_context_from_expr(env, car(expr)),
                 TeldNode_remove_nil_context_from_expr(env, cdr(expr)));
}

node_ptr TeldNode_remove_and_nil(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr) || node_get_type(expr) == ATOM || node_get_type(expr) == DOT ||
      node_get_type(expr) == BIT) {
    return expr;
  }
  // Children are cleaned before their parent, so a conjunction that vanishes is seen as null one
  // level up. AND(AND(null, null), p) first becomes AND(null, p) and then p; a tree of nothing but
  // empty conjunctions becomes null.
  node_ptr l = TeldNode_remove_and_nil(env, car(expr));
  node_ptr r = TeldNode_remove_and_nil(env, cdr(expr));
  if (node_get_type(expr) == AND) {
    if (r == Nil) return l;
    if (l == Nil) return r;
  }
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(expr), l, r);
}

node_ptr Teld_get_atom_from_symbol(node_ptr symbol) {
  node_ptr n = symbol;
  while (n != Nil && !is_atom(n)) {
    if (node_is_leaf(n)) return Nil;
    // An array access leads to its name on the left, a dotted name to its last component on the
    // right: m.a[3] goes through m.a to a. A path that ends in a leaf other than an atom, such as
    // a number, gives null.
    n = node_get_type(n) == ARRAY ? car(n) : cdr(n);
  }
  return n;
}

Set_t TeldUtils_contextualize_set(MarvoEnv_ptr env, Set_t set, node_ptr context) {
  // With a null context the result is the argument itself, not a copy, while otherwise it is a new
  // set. A caller that releases the result must take care not to release its own set twice.
  if (context == Nil) return set;
  Set_t result = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* member = static_cast<node_ptr>(Set_GetMember(set, it));
    result = Set_AddMember(result, TeldNode_contextualize_expr(env, member, context, nullptr));
  }
  return result;
}

// ---- Substitution and rebuilding ----------------------------------------------------

namespace {

// One substitution, with what it made of each node met: formulas share
// their pieces, and a walk that forgets them is exponential in the depth of
// a chain whose links hold the next one twice.
struct Substitution {
  NodeMgr_ptr nodes;
  node_ptr target;
  node_ptr replacement;
  // The entries hold for this target and replacement alone, so each substitution starts with an
  // empty map.
  std::unordered_map<node_ptr, node_ptr> done;  // each inner node met, and its rewrite

  node_ptr run(node_ptr expr) {
    // This test precedes the leaf test, so atoms and numbers can be targets too. Nodes are
    // compared by address, which requires the target to be the same node as in the formula. The
    // replacement is not searched again: putting i + 1 for i in i < n gives i + 1 < n and stops.
    if (expr == target) return replacement;
    // The children of atoms and numbers are a name pointer or an integer stored as a node pointer,
    // so walking into them would read memory that is no node.
    if (expr == Nil || node_is_leaf(expr) || is_atom(expr)) return expr;
    auto found = done.find(expr);
    if (found != done.end()) return found->second;
    node_ptr r = step(expr);
    done.emplace(expr, r);
    return r;
  }

  node_ptr step(node_ptr expr) {
    switch (node_get_type(expr)) {
      case DOT: {
        // The name part of a dotted name is never replaced; only the index of
        // an array access there is.
        node_ptr right = cdr(expr);
        // With i replaced by 2, m.i stays m.i, while a DOT whose right side is a[i] becomes
        // m.a[2].
        if (right != Nil && node_get_type(right) == ARRAY) right = rebuild(nodes, right, car(right), run(cdr(right)));
        return rebuild(nodes, expr, run(car(expr)), right);
      }
      case TELD_IO_PORT:
        // The first child of this kind is carried over unsearched, so a target occurring there
        // stays.
        return rebuild(nodes, expr, car(expr), run(cdr(expr)));
      default:
        return rebuild(nodes, expr, run(car(expr)), run(cdr(expr)));
    }
  }
};

}  // namespace

node_ptr TeldNode_substitute(NodeMgr_ptr nodes, node_ptr expr, node_ptr target, node_ptr replacement) {
  Substitution s{nodes, target, replacement, {}};
  return s.run(expr);
}

node_ptr TeldNode_replace_array_index(MarvoEnv_ptr env, node_ptr expr, node_ptr index_expr, int value) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The index is normalised because the substitution matches by address; expr has to be built from
  // normalised nodes for a match. Occurrences outside array brackets are replaced as well: for i
  // and value 3, a[i] + i becomes a[3] + 3.
  return TeldNode_substitute(nodes, expr, normalize(env, index_expr),
                             NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil));
}

node_ptr TeldNode_merge_cons(NodeMgr_ptr nodes, node_ptr list, node_ptr tail) {
  // The elements are collected first because hash-consed cells are built from the end: each cell
  // needs its finished rest. Joining (a b) to the tail (c) makes b's cell and then a's, giving (a
  // b c). The cells of list are not changed, and an empty list returns the tail itself.
  std::vector<node_ptr> elements;
  for (node_ptr l = list; l != Nil; l = cdr(l)) elements.push_back(car(l));
  node_ptr result = tail;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) result = NodeMgr_find_node(nodes, CONS, *it, result);
  return result;
}

node_ptr TeldNode_find_atom_rec(NodeMgr_ptr nodes, node_ptr expr) {
  if (expr == Nil) return Nil;
  if (is_atom(expr) || node_is_leaf(expr)) return NodeMgr_find_atom(nodes, expr);
  // A hash-consed node is found by the addresses of its children, so both children are replaced by
  // their shared versions before the parent is looked up.
  node_ptr r = TeldNode_find_atom_rec(nodes, cdr(expr));
  node_ptr l = TeldNode_find_atom_rec(nodes, car(expr));
  return NodeMgr_find_node(nodes, node_get_type(expr), l, r);
}

namespace {

void copy_line_numbers(node_ptr result, node_ptr input) {
  // Both trees are walked in step, by recursion on first children and by the loop on second ones,
  // so a long list does not deepen the stack. The walk ends where either tree ends.
  while (result != Nil && input != Nil) {
    // A shared node that occurs at several places in the result is written once per visit, so it
    // ends up with the line of the last place visited.
    node_set_lineno(result, node_get_lineno(input));
    if (node_is_leaf(result) || is_atom(input) || node_is_leaf(input)) return;
    copy_line_numbers(car(result), car(input));
    result = cdr(result);
    input = cdr(input);
  }
}

}  // namespace

node_ptr TeldNode_normalize_keeping_node_lineno(MarvoEnv_ptr env, node_ptr expr) {
  node_ptr result = normalize(env, expr);
  copy_line_numbers(result, expr);
  return result;
}

// ---- Queries ------------------------------------------------------------------------

namespace {

// Whether e holds a node of one of the kinds; seen holds the nodes looked
// at, none of them such a node: an operand shared in the tree (abs, xor,
// a DEFINE read twice) is looked at once.
bool contains_any(node_ptr e, const std::vector<int>& kinds, std::unordered_set<node_ptr>& seen) {
  // The kinds are tested before the leaf test, so leaf kinds can be searched for. The type is read
  // without a null test, hence e must not be null; the recursion checks each child before
  // descending.
  for (int k : kinds) {
    if (node_get_type(e) == k) return true;
  }
  if (node_is_leaf(e) || is_atom(e) || !seen.insert(e).second) return false;
  return (car(e) != Nil && contains_any(car(e), kinds, seen)) || (cdr(e) != Nil && contains_any(cdr(e), kinds, seen));
}

bool contains_any(node_ptr e, const std::vector<int>& kinds) {
  std::unordered_set<node_ptr> seen;
  return contains_any(e, kinds, seen);
}

std::vector<int> kinds_of(int count, va_list args) {
  std::vector<int> kinds;
  // Each argument is read as an int, and count must not exceed the number of kinds passed, since
  // reading past the arguments is undefined.
  for (int i = 0; i < count; ++i) kinds.push_back(va_arg(args, int));
  return kinds;
}

}  // namespace

bool TeldNode_contains_node_type(node_ptr expr, int kind) { return contains_any(expr, {kind}); }

bool TeldNode_contains_node_types(node_ptr expr, int count, ...) {
  va_list args;
  va_start(args, count);
  std::vector<int> kinds = kinds_of(count, args);
  va_end(args);
  return contains_any(expr, kinds);
}

namespace {

Set_t nodes_by_type(node_ptr expr, int kind, Set_t set, std::unordered_set<node_ptr>& seen) {
  if (expr == Nil) return set;
  if (node_get_type(expr) == kind) set = Set_AddMember(set, expr);
  // A matching node is still entered, so nested matches are collected as well, for example a count
  // inside the body of another count. Inner nodes already seen end the walk, as whatever lies
  // below them has been collected.
  if (node_is_leaf(expr) || is_atom(expr) || !seen.insert(expr).second) return set;
  set = nodes_by_type(car(expr), kind, set, seen);
  return nodes_by_type(cdr(expr), kind, set, seen);
}

}  // namespace

Set_t TeldNode_get_nodes_by_type(node_ptr expr, int kind, Set_t set) {
  std::unordered_set<node_ptr> seen;
  return nodes_by_type(expr, kind, set, seen);
}

Set_t TeldNode_get_nodes_by_types(node_ptr expr, int count, ...) {
  va_list args;
  va_start(args, count);
  std::vector<int> kinds = kinds_of(count, args);
  va_end(args);
  Set_t set = Set_MakeEmpty();
  // Each kind gets its own walk with a fresh record of seen nodes. Sharing that record would make
  // the second kind skip all inner nodes visited for the first. The set is new and belongs to the
  // caller.
  for (int k : kinds) set = TeldNode_get_nodes_by_type(expr, k, set);
  return set;
}

Set_t TeldNode_get_symbols_in_expr(node_ptr expr, Set_t set) {
  if (expr == Nil) return set;
  if (is_symbol(expr)) {
    set = Set_AddMember(set, expr);
    // The full name is one member, and the loop then goes down its first children to pick up what
    // the indexes read. For m.a[i][j] the set gains m.a[i][j], j and i, but not m or m.a.
    for (node_ptr n = expr; n != Nil && !node_is_leaf(n) && !is_atom(n); n = car(n)) {
      if (node_get_type(n) == ARRAY) set = TeldNode_get_symbols_in_expr(cdr(n), set);
    }
    return set;
  }
  if (node_is_leaf(expr)) return set;
  set = TeldNode_get_symbols_in_expr(car(expr), set);
  return TeldNode_get_symbols_in_expr(cdr(expr), set);
}

Set_t TeldNode_get_arrays_in_expr(node_ptr expr, Set_t set) {
  if (expr == Nil || node_is_leaf(expr) || is_atom(expr)) return set;
  // The walk goes on below a match, so each dimension counts as an access: a[0][1] adds both
  // a[0][1] and a[0], and an array used as an index is added too.
  if (node_get_type(expr) == ARRAY) set = Set_AddMember(set, expr);
  set = TeldNode_get_arrays_in_expr(car(expr), set);
  return TeldNode_get_arrays_in_expr(cdr(expr), set);
}

Set_t teld_utils_get_vars_on_expr(MarvoEnv_ptr env, node_ptr expr, Set_t set) {
  node_ptr e = expr;
  while (e != Nil) {
    if (is_atom(e)) return Set_AddMember(set, e);
    if (node_get_type(e) == DOT) {
      // A DOT without a context, or with leaves on both sides, is taken whole as one variable.
      // Another DOT is not added itself; its sides that are not leaves are searched instead.
      if (car(e) == Nil || (node_is_leaf(car(e)) && cdr(e) != Nil && node_is_leaf(cdr(e)))) {
        return Set_AddMember(set, e);
      }
      if (!node_is_leaf(car(e))) set = teld_utils_get_vars_on_expr(env, car(e), set);
      if (cdr(e) == Nil || node_is_leaf(cdr(e))) return set;
      e = cdr(e);
      continue;
    }
    if (node_is_leaf(e)) return set;
    set = teld_utils_get_vars_on_expr(env, car(e), set);
    e = cdr(e);
  }
  return set;
}

bool TeldNode_is_var_in_formula(node_ptr expr, node_ptr atom) {
  if (expr == Nil) return false;
  // Atoms are compared by address, so both arguments must come from the same hash-consed nodes.
  // Dotted names are entered, which means that m.i counts as mentioning i.
  if (is_atom(expr)) return expr == atom;
  if (node_is_leaf(expr)) return false;
  return TeldNode_is_var_in_formula(car(expr), atom) || TeldNode_is_var_in_formula(cdr(expr), atom);
}

bool TeldNode_is_subexpr_in_formula(node_ptr expr, node_ptr sub) {
  // Equality is tested before null, so a null sub is found wherever a node on the walk has an
  // empty child.
  if (expr == sub) return true;
  if (expr == Nil || node_is_leaf(expr) || is_atom(expr)) return false;
  return TeldNode_is_subexpr_in_formula(car(expr), sub) || TeldNode_is_subexpr_in_formula(cdr(expr), sub);
}

bool TeldNode_expr_contains_temporal_op(node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr) || is_atom(expr)) return false;
  // The list here is shorter than that of TeldNode_is_temporal_kind, which also has the bounded
  // operators, TRIGGERED and the two tilde kinds. The answers of the two functions are not
  // interchangeable.
  switch (node_get_type(expr)) {
    case SINCE:
    case UNTIL:
    case RELEASES:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_HISTORICAL:
    case OP_ONCE:
      return true;
    default:
      return TeldNode_expr_contains_temporal_op(car(expr)) || TeldNode_expr_contains_temporal_op(cdr(expr));
  }
}

bool TeldNode_is_temporal_kind(int kind) {
  switch (kind) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case X_TILDE:
    case Y_TILDE:
    case UNTIL:
    case SINCE:
    case RELEASES:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
      return true;
    default:
      return false;
  }
}

bool TeldNode_reads_other_steps_kind(int kind) {
  // Adds four kinds that the temporal list leaves out. NEXT is in neither;
  // TeldNode_expr_contains_next_op looks for it.
  return TeldNode_is_temporal_kind(kind) || kind == AT_NEXT || kind == AT_LAST || kind == HRELTL_TIME_UNTIL ||
         kind == HRELTL_TIME_SINCE;
}

bool TeldNode_expr_contains_next_op(node_ptr expr) {
  // Symbols are not entered, so a NEXT inside an array index does not count.
  if (expr == Nil || node_is_leaf(expr) || is_symbol(expr)) return false;
  if (node_get_type(expr) == NEXT) return true;
  return TeldNode_expr_contains_next_op(car(expr)) || TeldNode_expr_contains_next_op(cdr(expr));
}

namespace {

// A fresh copy in which every array index is empty; the caller frees it.
node_ptr array_skeleton(NodeMgr_ptr nodes, node_ptr e, std::vector<node_ptr>& fresh) {
  if (e == Nil) return Nil;
  node_ptr copy;
  if (is_atom(e) || node_is_leaf(e)) {
    // New nodes are used instead of looked-up ones because the caller frees them, and a
    // hash-consed node may be in use elsewhere. The children are copied as they are, since they
    // are not nodes to walk.
    copy = NodeMgr_new_node(nodes, node_get_type(e), car(e), cdr(e));
  } else if (node_get_type(e) == ARRAY) {
    // Leaving the index empty makes a[1] and a[3] look the same, while the ARRAY node itself
    // stays, so a[1] and a[1][2] still differ in their number of dimensions.
    copy = NodeMgr_new_node(nodes, ARRAY, array_skeleton(nodes, car(e), fresh), Nil);
  } else {
    copy = NodeMgr_new_node(nodes, node_get_type(e), array_skeleton(nodes, car(e), fresh),
                            array_skeleton(nodes, cdr(e), fresh));
  }
  fresh.push_back(copy);
  return copy;
}

}  // namespace

bool TeldNode_same_array_name(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<node_ptr> fresh;
  // Frees the copies on leaving the function, after the comparison has produced its result. The
  // object is declared after the vector it refers to, so it is destroyed first, while the vector
  // still exists.
  struct Release {
    NodeMgr_ptr nodes;
    std::vector<node_ptr>& fresh;
    ~Release() {
      for (node_ptr n : fresh) NodeMgr_free_node(nodes, n);
    }
  } release{nodes, fresh};
  node_ptr sa = array_skeleton(nodes, a, fresh);
  node_ptr sb = array_skeleton(nodes, b, fresh);
  return sym_names_are_equal(env, sa, sb);
}

// ---- Iterative formulas -------------------------------------------------------------

bool TeldNode_is_iterative_formula(node_ptr node) {
  if (node == Nil) return false;
  const int k = node_get_type(node);
  return k == TELD_COUNT || k == TELD_BIG_OR || k == TELD_BIG_AND;
}

node_ptr TeldNode_get_iterative_formula_index_var(NodeMgr_ptr nodes, node_ptr node) {
  // Takes the index from the left of the upper comparison: for a bound 0 <= i < n, the second
  // child of the bound is i < n and its left operand is i. Nothing is tested for null, so the node
  // must be an iterative formula with a complete bound.
  return NodeMgr_find_atom(nodes, car(cdr(cdr(node))));
}

const char* TeldNode_get_iterative_node_type_name(node_ptr node) {
  switch (node == Nil ? 0 : node_get_type(node)) {
    case TELD_COUNT:
      return "count iterator";
    case TELD_BIG_OR:
      return "big or";
    case TELD_BIG_AND:
      return "big and";
    default:
      // Another kind of node ends the whole process with status 4, not just the running command,
      // so callers should test with TeldNode_is_iterative_formula first.
      std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
      std::exit(4);
  }
}

bool TeldNode_contains_iteratives_nodes(node_ptr expr) {
  // The null test is needed here because the search reads the type of its argument at once.
  return expr != Nil && TeldNode_contains_node_types(expr, 3, TELD_BIG_OR, TELD_BIG_AND, TELD_COUNT);
}

Set_t TeldNode_get_iterative_nodes(node_ptr expr) {
  return TeldNode_get_nodes_by_types(expr, 3, TELD_BIG_OR, TELD_BIG_AND, TELD_COUNT);
}

namespace {

Set_t index_vars_from(NodeMgr_ptr nodes, node_ptr e, Set_t set) {
  if (e == Nil || node_is_leaf(e) || is_atom(e)) return set;
  if (TeldNode_is_iterative_formula(e)) {
    set = Set_AddMember(set, TeldNode_get_iterative_formula_index_var(nodes, e));
    // The search goes on in the body alone, not in the bound. A big and over i around a big or
    // over j gives i and j.
    return index_vars_from(nodes, car(e), set);
  }
  set = index_vars_from(nodes, car(e), set);
  return index_vars_from(nodes, cdr(e), set);
}

bool index_vars_of_sub(NodeMgr_ptr nodes, node_ptr e, node_ptr sub, Set_t& set) {
  if (e == sub) return true;
  if (e == Nil || node_is_leaf(e)) return false;
  if (TeldNode_is_iterative_formula(e)) {
    // The index is added on the way back, once the body is known to hold sub, so unrelated
    // iterations leave no trace. With a[i][j] under an iteration over j inside one over i, j is
    // added first and then i. If sub is the inner iteration itself, only i is added. An occurrence
    // in a bound is not found.
    if (!index_vars_of_sub(nodes, car(e), sub, set)) return false;
    set = Set_AddMember(set, TeldNode_get_iterative_formula_index_var(nodes, e));
    return true;
  }
  if (is_symbol(e)) return TeldNode_is_subexpr_in_formula(e, sub);
  // The search stops at the first occurrence from the left. If sub occurs under several
  // iterations, the indexes reported are those around that one.
  return index_vars_of_sub(nodes, car(e), sub, set) || index_vars_of_sub(nodes, cdr(e), sub, set);
}

}  // namespace

Set_t TeldNode_get_it_index_vars_from_formula(NodeMgr_ptr nodes, node_ptr expr) {
  return index_vars_from(nodes, expr, Set_MakeEmpty());
}

Set_t TeldNode_get_it_index_vars_of_sub_expr(NodeMgr_ptr nodes, node_ptr expr, node_ptr sub) {
  Set_t set = Set_MakeEmpty();
  if (expr == sub) return set;
  index_vars_of_sub(nodes, expr, sub, set);
  return set;
}

Set_t TeldNode_get_variables_in_bounds_of_quantified_formula(node_ptr expr) {
  Set_t result = Set_MakeEmpty();
  Set_t iteratives = TeldNode_get_iterative_nodes(expr);
  for (Set_Iterator_t it = Set_GetFirstIter(iteratives); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr bound = cdr(static_cast<node_ptr>(Set_GetMember(iteratives, it)));
    // The shape is checked first because the reads below take both comparisons for granted. For 0
    // <= i < n they look at 0 and n, so the result gains n and not the index i.
    if (!ParamNodes_check_cons_iteration_bound_instance(bound)) continue;
    result = TeldNode_get_symbols_in_expr(car(car(bound)), result);
    result = TeldNode_get_symbols_in_expr(cdr(cdr(bound)), result);
  }
  // The set of iterative nodes was made for this loop and is released here; the result goes to the
  // caller, who must release it.
  Set_ReleaseSet(iteratives);
  return result;
}

void TeldUtils_expand_iteration_bounds_expression(MarvoEnv_ptr env, node_ptr expr, Olist_ptr bounds, Olist_ptr out) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Holds the formulas expanded so far and is replaced after each bound, so the ranges multiply.
  // For a[i][j] with 0 <= i < 2 and 0 <= j < 3, the first round gives a[0][j], a[1][j]; the second
  // gives six formulas, those of a[1] before those of a[0]. Without bounds, expr itself is the one
  // result.
  node_ptr current = NodeMgr_cons(nodes, expr, Nil);
  // Frees the list cells and not the formulas they hold. The next cell is read before the current
  // one is freed.
  auto free_list = [nodes](node_ptr l) {
    while (l != Nil) {
      node_ptr next = cdr(l);
      NodeMgr_free_node(nodes, l);
      l = next;
    }
  };
  for (node_ptr element : Olist_range<node_ptr>(bounds)) {
    // The bounds must be evaluated by now, as both written expressions are read as integers below.
    IterationBound_ptr bound = IterationBound_create(env, element);
    teld::Owned<IterationBound_destroy> destroy(bound);
    // The range becomes lower inclusive, upper exclusive.
    IterationBound_set_bounds_from_written(bound, node_get_int(IterationBound_get_lower_bound_node(bound)),
                                           node_get_int(IterationBound_get_upper_bound_node(bound)));
    node_ptr expanded = IterationBound_expand_formula(bound, current);
    // The old cells are freed only after the expansion has read its formulas from them.
    free_list(current);
    current = expanded;
  }
  for (node_ptr l = current; l != Nil; l = cdr(l)) Olist_append(out, car(l));
  free_list(current);
}

// ---- Formulas and types -------------------------------------------------------------

Olist_ptr TeldNode_split_formula_conjucts(MarvoEnv_ptr, node_ptr formula) {
  Olist_ptr result = Olist_create();
  // An explicit stack replaces recursion, so a long chain of conjunctions cannot exhaust the call
  // stack.
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    node_ptr f = stack.back();
    stack.pop_back();
    if (f != Nil && node_get_type(f) == AND) {
      // The right operand is pushed first so that the left one is taken first: (a & b) & c gives
      // a, b, c in written order.
      stack.push_back(cdr(f));
      stack.push_back(car(f));
    } else {
      // Null operands are kept as elements, and a null formula gives a list with one null element.
      // TeldNode_remove_and_nil can be applied beforehand to drop them.
      Olist_append(result, f);
    }
  }
  return result;
}

// Builds p releases q from its dual, !(!p U !q). Negations are not simplified, so a p that is
// already negated gets a second NOT.
node_ptr TeldNode_expr_releases(NodeMgr_ptr nodes, node_ptr p, node_ptr q) {
  node_ptr not_p = NodeMgr_find_node(nodes, NOT, p, Nil);
  node_ptr not_q = NodeMgr_find_node(nodes, NOT, q, Nil);
  return NodeMgr_find_node(nodes, NOT, NodeMgr_find_node(nodes, UNTIL, not_p, not_q), Nil);
}

node_ptr TeldNode_nnf(MarvoEnv_ptr env, node_ptr expr) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto* printer = MarvoEnv_get_wff_printer(env);
  auto* strings = MarvoEnv_get_string_mgr(env);
  // Operators that the normal form must not enter are hidden behind atoms
  // named by their printed text, and put back afterwards.
  Set_t protected_nodes = TeldNode_get_nodes_by_types(expr, 6, AT_NEXT, AT_LAST, BRELAN_DERIVATIVE, HRELTL_TIME_UNTIL,
                                                      HRELTL_TIME_SINCE, NEXT);
  std::vector<std::pair<node_ptr, node_ptr>> hidden;
  node_ptr e = expr;
  for (Set_Iterator_t it = Set_GetFirstIter(protected_nodes); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* n = static_cast<node_ptr>(Set_GetMember(protected_nodes, it));
    char* text = sprint_node(printer, n);
    node_ptr atom =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
    MMfree(text);
    hidden.emplace_back(atom, n);
    // Replaces each occurrence of this operator, so equal operators share one atom and the normal
    // form treats them as the same proposition.
    e = TeldNode_substitute(nodes, e, n, atom);
  }
  Set_ReleaseSet(protected_nodes);
  // Gives the symbols an explicit empty context for the conversion. If this changes nothing, the
  // names already had the needed form and the result keeps it.
  node_ptr contextualized = TeldNode_contextualize_expr(env, e, Nil, nullptr);
  node_ptr result = Wff2Nnf(env, contextualized);
  // This has to come before the hidden operators are put back. The substitution does not replace
  // the name part of a DOT, so an atom still standing under an empty context would stay in the
  // result instead of its operator.
  if (contextualized != e) result = TeldNode_remove_nil_context_from_expr(env, result);
  for (const auto& [atom, n] : hidden) result = TeldNode_substitute(nodes, result, atom, n);
  return result;
}

void TeldNode_print_type(MasterPrinter_ptr printer, std::FILE* file, node_ptr type) {
  if (type == Nil) return;
  switch (node_get_type(type)) {
    case BOOLEAN:
      std::fprintf(file, "boolean");
      return;
    case NONCONTINUOUS:
      // The qualifier follows the type it wraps, so NONCONTINUOUS over REAL prints "real
      // noncontinuous".
      TeldNode_print_type(printer, file, car(type));
      std::fprintf(file, " noncontinuous");
      return;
    case ARRAY:
    case ARRAY_TYPE:
      // The index type is the first child and the element type the second, each printed by a
      // recursive call: integer and real give " array integer of real", with a leading space.
      std::fprintf(file, " array ");
      TeldNode_print_type(printer, file, car(type));
      std::fprintf(file, " of ");
      TeldNode_print_type(printer, file, cdr(type));
      return;
    case UNSIGNED_WORD:
      std::fprintf(file, "unsigned word[");
      print_node(printer, file, car(type));
      std::fprintf(file, "]");
      return;
    case SIGNED_WORD:
      std::fprintf(file, "signed word[");
      print_node(printer, file, car(type));
      std::fprintf(file, "]");
      return;
    case INT:
      std::fprintf(file, "integer");
      return;
    case REAL:
      std::fprintf(file, "real");
      return;
    case HRELTL_EVENT_TYPE:
      std::fprintf(file, "event");
      return;
    default:
      // Types without a keyword of their own here, such as ranges and enumerations, are printed as
      // ordinary nodes.
      print_node(printer, file, type);
  }
}

node_ptr TeldNode_noncontinuous(NodeMgr_ptr nodes, node_ptr type) {
  // The node is shared: the same type gives the same address on each call, so results can be
  // compared by pointer.
  return NodeMgr_find_node(nodes, NONCONTINUOUS, type, Nil);
}

node_ptr TeldNode_new_noncontinuous(NodeMgr_ptr nodes, node_ptr type, int line) {
  // Makes a separate node on each call so that it can carry its own line number. It must be
  // recognised by kind, as TeldNode_is_noncontinuous_type does, not by address.
  return NodeMgr_new_lined_node(nodes, NONCONTINUOUS, type, Nil, line);
}

bool TeldNode_is_noncontinuous_type(node_ptr node) { return node != Nil && node_get_type(node) == NONCONTINUOUS; }

node_ptr TeldNode_evaluate_expression(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr values) {
  // While the environment has no trace manager, a base evaluator of our
  // own does the work.
  BaseEvaluator_ptr evaluator = nullptr;
  if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) {
    evaluator = TraceMgr_get_evaluator(MarvoEnv_get_trace_mgr(env));
  }
  // Declared outside the branch so that an evaluator made here lives until the evaluation is done.
  // It stays empty when the trace manager supplies one, which is therefore not destroyed.
  teld::Owned<BaseEvaluator_destroy> owned;
  if (evaluator == nullptr) {
    owned.reset(BaseEvaluator_create());
    evaluator = owned.get();
  }
  // The context is not restored afterwards, so other users of the trace manager's evaluator should
  // set their own before evaluating.
  BaseEvaluator_set_context(evaluator, st, values);
  return BaseEvaluator_evaluate(evaluator, expr);
}

// ---- Lists and sets -----------------------------------------------------------------

Set_t TeldUtils_olist_to_set_and_modify(Olist_ptr list, TeldUtils_modify_fn fn) {
  Set_t set = Set_MakeEmpty();
  for (node_ptr element : Olist_range<node_ptr>(list)) {
    // Elements that fn maps to the same node become one member, so the set can be smaller than the
    // list. The list is left as it is and the new set belongs to the caller.
    set = Set_AddMember(set, fn(element));
  }
  return set;
}

void TeldUtils_append_set_to_olist(Set_t set, Olist_ptr list) {
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // Members are added without looking at what the list already holds, so an element present
    // before appears twice. The set stays with the caller.
    Olist_append(list, Set_GetMember(set, it));
  }
}

void TeldUtils_add_set_to_olist(Set_t set, Olist_ptr list) { TeldUtils_append_set_to_olist(set, list); }

std::string TeldNode_sprint(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  // The text is copied before it is freed, and a null text becomes an empty string, because
  // building a std::string from null is undefined.
  std::string out = text != nullptr ? text : "";
  MMfree(text);
  return out;
}
