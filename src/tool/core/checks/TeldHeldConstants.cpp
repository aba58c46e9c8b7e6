// Variables held at one constant on every run a check reads, and the
// check's formula read with those constants in their places.
#include "tool/core/checks/TeldHeldConstants.h"

#include <unordered_map>
#include <unordered_set>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

using Held = std::unordered_map<node_ptr, node_ptr>;

bool is_constant(SymbTable_ptr st, node_ptr c) {
  if (c == Nil) return false;
  const int kind = node_get_type(c);
  if (kind == UMINUS) return is_constant(st, car(c));
  return kind == NUMBER || kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD || kind == TRUE ||
         kind == FALSE || SymbTable_is_symbol_constant(st, c);
}

// Whether the right operand of kind is a divisor or an amount.
bool bounds_right(int kind) {
  return kind == DIVIDE || kind == MOD || kind == LSHIFT || kind == RSHIFT || kind == LROTATE || kind == RROTATE;
}

// Whether r, the right operand of e read with the held constants, is a
// constant that has no place there: a divisor 0, an amount outside 0 to
// the width. The type checker and the folding of constants refuse such a
// constant as an error where the check reads an operation without a
// value: that operand is kept as it was.
bool bad_constant(SymbTable_ptr st, node_ptr e, node_ptr r) {
  node_ptr c = CompileFlatten_resolve_number(st, r, Nil);
  if (c == Nil) return false;
  long long v = 0;
  if (node_get_type(c) == NUMBER) {
    v = node_get_int(c);
  } else if (node_get_type(c) == NUMBER_UNSIGNED_WORD) {
    v = static_cast<long long>(WordNumber_get_unsigned_value(WORD_NUMBER(car(c))));
  } else if (node_get_type(c) == NUMBER_SIGNED_WORD) {
    v = WordNumber_get_signed_value(WORD_NUMBER(car(c)));
  } else {
    return false;
  }
  const int kind = node_get_type(e);
  if (kind == DIVIDE || kind == MOD) return v == 0;
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), car(e), Nil);
  return t == nullptr || !SymbType_is_word(t) || v < 0 || v > SymbType_get_word_width(t);
}

// f with each variable of held read as its constant, at either step (a
// divisor or an amount that would be a constant without a place there
// but).
node_ptr substitute(SymbTable_ptr st, node_ptr f, const Held& held) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  std::unordered_map<node_ptr, node_ptr> done;
  auto walk = [&](auto&& self, node_ptr e) -> node_ptr {
    if (e == Nil || node_is_leaf(e)) return e;
    auto found = done.find(e);
    if (found != done.end()) return found->second;
    const int kind = node_get_type(e);
    node_ptr out = e;
    auto value = held.find(kind == NEXT ? car(e) : e);
    if (value != held.end() && (kind == NEXT || kind == ATOM || kind == DOT || kind == ARRAY)) {
      out = value->second;
    } else if (kind != ATOM && kind != DOT && kind != BIT) {
      node_ptr l = self(self, car(e));
      node_ptr r = self(self, cdr(e));
      if (bounds_right(kind) && r != cdr(e) && bad_constant(st, e, r)) r = cdr(e);
      if (l != car(e) || r != cdr(e)) out = NodeMgr_find_node(nodes, kind, l, r);
    }
    done.emplace(e, out);
    return out;
  };
  return walk(walk, f);
}

// The premises of a formula: its conjuncts as a satisfiability check reads
// them, each with whether it stands negated (!(a | b) has the conjuncts
// !a and !b, !(a -> b) the conjuncts a and !b).
struct Premises {
  SymbTable_ptr st;                    // the table the formula is flattened in
  NodeMgr_ptr nodes;                   // the manager of its nodes
  Held held;                           // the variables the facts keep at a constant
  std::unordered_set<node_ptr> facts;  // the conjuncts G (x = c & ...) met

  // The equalities x = c (and boolean x, !x) of a conjunction e, into
  // out; false when e is anything else.
  bool equalities(node_ptr e, Held* out) {
    if (e == Nil) return false;
    const int kind = node_get_type(e);
    if (kind == AND) return equalities(car(e), out) && equalities(cdr(e), out);
    auto var = [&](node_ptr x) { return x != Nil && SymbTable_is_symbol_var(st, x); };
    if (kind == EQUAL || kind == IFF) {
      if (var(car(e)) && is_constant(st, cdr(e))) return out->emplace(car(e), cdr(e)), true;
      if (var(cdr(e)) && is_constant(st, car(e))) return out->emplace(cdr(e), car(e)), true;
      return false;
    }
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
    if (kind == NOT && var(car(e)) && SymbType_is_boolean(SymbTable_get_var_type(st, car(e)))) {
      return out->emplace(car(e), ExprMgr_false(em)), true;
    }
    if (var(e) && SymbType_is_boolean(SymbTable_get_var_type(st, e))) return out->emplace(e, ExprMgr_true(em)), true;
    return false;
  }

  void collect(node_ptr f, bool positive) {
    if (f == Nil) return;
    const int kind = node_get_type(f);
    if (kind == NOT) return collect(car(f), !positive);
    if ((kind == AND && positive) || (kind == OR && !positive)) {
      collect(car(f), positive);
      collect(cdr(f), positive);
      return;
    }
    if (kind == IMPLIES && !positive) {
      collect(car(f), true);
      collect(cdr(f), false);
      return;
    }
    // G without a bound over equalities: every state of the run.
    if (positive && kind == OP_GLOBAL && cdr(f) == Nil) {
      Held found;
      if (!equalities(car(f), &found)) return;
      facts.insert(f);
      for (const auto& [x, c] : found) held.emplace(x, c);
    }
  }

  node_ptr rebuild(node_ptr f, bool positive) {
    if (f == Nil) return f;
    const int kind = node_get_type(f);
    auto both = [&](bool l, bool r) {
      node_ptr a = rebuild(car(f), l);
      node_ptr b = rebuild(cdr(f), r);
      return a == car(f) && b == cdr(f) ? f : NodeMgr_find_node(nodes, kind, a, b);
    };
    if (kind == NOT) {
      node_ptr a = rebuild(car(f), !positive);
      return a == car(f) ? f : NodeMgr_find_node(nodes, NOT, a, cdr(f));
    }
    if ((kind == AND && positive) || (kind == OR && !positive)) return both(positive, positive);
    if (kind == IMPLIES && !positive) return both(true, false);
    // A fact stays as it is: the constraint the other conjuncts rely on.
    if (positive && facts.count(f) != 0) return f;
    node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, Nil);
    node_ptr read = substitute(st, expanded, held);
    return read == expanded ? f : read;
  }
};

}  // namespace

node_ptr TeldHeldConstants_read_in_model(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula) {
  if (!MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) return formula;
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Assigned a constant at the start and themselves at each step (or
  // frozen), with no other assignment; constraints can only take states
  // away, never give the variable another value.
  Held held;
  Set_t vars = FlatHierarchy_get_vars(fh);
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    node_ptr start = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, SMALLINIT, v, Nil));
    node_ptr step = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nodes, NEXT, v, Nil));
    if (!is_constant(st, start) || FlatHierarchy_lookup_assign(fh, v) != Nil) continue;
    if (step == v || (step == Nil && SymbTable_is_symbol_frozen_var(st, v))) held.emplace(v, start);
  }
  if (held.empty()) return formula;
  node_ptr expanded = Compile_FlattenSexpExpandDefine(st, formula, Nil);
  node_ptr read = substitute(st, expanded, held);
  return read == expanded ? formula : read;
}

node_ptr TeldHeldConstants_read_premises(SymbTable_ptr st, node_ptr formula) {
  Premises p{st, MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), {}, {}};
  p.collect(formula, true);
  if (p.held.empty()) return formula;
  return p.rebuild(formula, true);
}
