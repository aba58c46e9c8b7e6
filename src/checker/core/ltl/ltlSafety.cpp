// The step constraints of a counterexample formula, the syntactic test
// that the rest of it shows in a finite prefix, and the monitor tableau of
// such a formula.
#include "checker/core/ltl/ltlSafety.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

namespace {

// Whether the kind is a binary boolean connective.
bool binary_connective(int kind) {
  return kind == AND || kind == OR || kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR;
}

// Whether e speaks of one state only: made of names, constants and the
// arithmetic, relational and boolean operators of the model language (an
// operator not known here counts as not). With next_ok, next() of such an
// expression is allowed too: e then speaks of one step.
bool one_state(node_ptr e, bool next_ok = false) {
  if (e == Nil || node_is_leaf(e)) return true;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == BIT) return true;
  if (kind == NEXT) return next_ok && one_state(car(e));
  if (kind == DOT || kind == ARRAY || LtlSafety_is_state_operator(kind))
    return one_state(car(e), next_ok) && one_state(cdr(e), next_ok);
  return false;
}

// The step constraint a formula q under G amounts to: q itself when it
// speaks of one state (or, allowing next, of one step through next()), q
// with its X turned into next when every X is over a formula of one state
// and under boolean connectives only; Nil otherwise.
node_ptr step_constraint(MarvoEnv_ptr env, node_ptr q, bool allow_next) {
  if (q == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = node_get_type(q);
  if (allow_next && binary_connective(kind)) {
    node_ptr a = step_constraint(env, car(q), true);
    node_ptr b = a != Nil ? step_constraint(env, cdr(q), true) : Nil;
    return b != Nil ? NodeMgr_find_node(nodes, kind, a, b) : Nil;
  }
  switch (kind) {
    case NOT: {
      if (!allow_next) break;
      node_ptr a = step_constraint(env, car(q), true);
      return a != Nil ? NodeMgr_find_node(nodes, NOT, a, Nil) : Nil;
    }
    case OP_NEXT: {
      node_ptr a = allow_next ? step_constraint(env, car(q), false) : Nil;
      return a != Nil ? NodeMgr_find_node(nodes, NEXT, a, Nil) : Nil;
    }
    default:
      break;
  }
  return one_state(q, allow_next) ? q : Nil;
}

// The depth of X in e when its only temporal operator is X under boolean
// connectives, -1 otherwise.
int next_depth(node_ptr e) {
  if (e == Nil) return -1;
  if (binary_connective(node_get_type(e))) {
    const int a = next_depth(car(e));
    const int b = a >= 0 ? next_depth(cdr(e)) : -1;
    return b >= 0 ? std::max(a, b) : -1;
  }
  switch (node_get_type(e)) {
    case NOT:
      return next_depth(car(e));
    case OP_NEXT: {
      const int a = next_depth(car(e));
      return a >= 0 ? a + 1 : -1;
    }
    default:
      return one_state(e) ? 0 : -1;
  }
}

// e, of X depth at most depth and read at step depth - at, seen from the
// last step it reads: each of its states i steps later than the step read
// is depth - at - i steps back.
node_ptr look_back(NodeMgr_ptr nodes, node_ptr e, int at, int depth) {
  const int kind = node_get_type(e);
  if (binary_connective(kind)) {
    return NodeMgr_find_node(nodes, kind, look_back(nodes, car(e), at, depth), look_back(nodes, cdr(e), at, depth));
  }
  switch (kind) {
    case NOT:
      return NodeMgr_find_node(nodes, NOT, look_back(nodes, car(e), at, depth), Nil);
    case OP_NEXT:
      return look_back(nodes, car(e), at + 1, depth);
    default:
      for (int i = at; i < depth; ++i) e = NodeMgr_find_node(nodes, OP_PREC, e, Nil);
      return e;
  }
}

// F p with p of X depth d > 0 as F (Y^d TRUE & p'), p' reading the same
// states from the last of them: the tableau then watches the past with
// monitors that follow the run, instead of guessing the next d states
// and dying where a guess fails. The runs of those guesses are finite,
// and k-liveness would count the fairness they meet before they die, so
// IC3 had to learn every way a run may die. G p likewise, as
// G (Y^d TRUE -> p'). Read at a depth D > d, from D steps behind, the
// formulas still agree on infinite runs: every state has D after it.
node_ptr watched(MarvoEnv_ptr env, int kind, node_ptr p, int at_least) {
  const int own = next_depth(p);
  if (own <= 0) return Nil;
  const int depth = std::max(own, at_least);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr started = ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  for (int i = 0; i < depth; ++i) started = NodeMgr_find_node(nodes, OP_PREC, started, Nil);
  node_ptr behind = look_back(nodes, p, 0, depth);
  return kind == OP_FUTURE
             ? NodeMgr_find_node(nodes, OP_FUTURE, NodeMgr_find_node(nodes, AND, started, behind), Nil)
             : NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, IMPLIES, started, behind), Nil);
}

// How take_step_constraints watches the bounded conjuncts from behind.
struct Watching {
  // The deepest G that is no step constraint and is watched too (0: none);
  // only infinite runs make it equal to what it was. A G watched keeps its
  // window of the past in the state, so that every lasso runs at least its
  // depth before it loops: one deeper than twice the deepest F would make
  // the counterexamples that the F alone needs far longer.
  int globals = 0;
  // The depth all are read at (each at least its own): the F of a negated
  // guarantee and the G of a premise then read the same window through
  // the same monitors, and what one says of a state the other reads there
  // at once, where at their own depths IC3 relates the two windows one
  // frame per step between them.
  int depth = 0;
  // The deepest F met.
  int futures = 0;
  // The depths of the G met that could be watched.
  std::vector<int> global_depths;
  // The deepest depth a conjunct was read behind at.
  int read = 0;
};

// Whether e reads an input variable, whose value at the next step a
// constraint of the machine cannot name.
bool reads_inputs(SymbTable_ptr st, node_ptr e) {
  teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, e, Nil));
  Set_Iterator_t it;
  SET_FOREACH(deps.get(), it) {
    if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps.get(), it)))) return true;
  }
  return false;
}

// The conjuncts G q of f whose q is a step constraint leave the formula
// for the machine: G q over one state as an invariant, over a step as a
// transition constraint. The paths of the machine so restricted are those
// of the original that satisfy G q, so the tableau of the rest decides the
// same; an engine then keeps q in its queries instead of learning, cube
// by cube, that the tableau's obligation forces it (a relation between
// words of bits has no small set of cubes). The conjuncts F p with p of bounded
// depth are watched from behind.
// Whether a step constraint (over a step when step is set) may leave the
// formula; null takes every one.
using StepFilter = std::function<bool(node_ptr q, bool step)>;

node_ptr take_step_constraints(SymbTable_ptr st, node_ptr f, node_ptr* invar, node_ptr* trans, const StepFilter* keep,
                               Watching* watch) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (f == Nil) return f;
  node_ptr a = car(f);
  if (node_get_type(f) == NOT && a != Nil) {
    // The negations of or, implies and G, pushed in so that the
    // conjunctions and the F under them show.
    switch (node_get_type(a)) {
      case NOT:
        return take_step_constraints(st, car(a), invar, trans, keep, watch);
      case OR:
        f = NodeMgr_find_node(nodes, AND, ExprMgr_not(em, car(a)), ExprMgr_not(em, cdr(a)));
        break;
      case IMPLIES:
        f = NodeMgr_find_node(nodes, AND, car(a), ExprMgr_not(em, cdr(a)));
        break;
      case OP_GLOBAL:
        f = NodeMgr_find_node(nodes, OP_FUTURE, ExprMgr_not(em, car(a)), Nil);
        break;
      default:
        return f;
    }
    a = car(f);
  }
  switch (node_get_type(f)) {
    case AND: {
      node_ptr left = take_step_constraints(st, a, invar, trans, keep, watch);
      return ExprMgr_and(em, left, take_step_constraints(st, cdr(f), invar, trans, keep, watch));
    }
    case OP_FUTURE: {
      node_ptr behind = watched(env, OP_FUTURE, a, watch->depth);
      if (behind == Nil) return f;
      watch->futures = std::max(watch->futures, next_depth(a));
      watch->read = std::max(watch->read, std::max(next_depth(a), watch->depth));
      return behind;
    }
    case OP_GLOBAL: {
      node_ptr q = step_constraint(env, a, true);
      const bool step = next_depth(a) != 0;
      if (q == Nil || reads_inputs(st, q) || (keep != nullptr && !(*keep)(q, step))) {
        const int own = next_depth(a);
        if (own > 0) watch->global_depths.push_back(own);
        if (own <= 0 || own > watch->globals) return f;
        watch->read = std::max(watch->read, std::max(own, watch->depth));
        return watched(env, OP_GLOBAL, a, watch->depth);
      }
      node_ptr* into = step ? trans : invar;
      *into = ExprMgr_and(em, *into, q);
      return ExprMgr_true(em);
    }
    default:
      return f;
  }
}

// Whether the kind is a temporal operator of any logic the formulas may
// hold.
bool temporal_kind(int kind) {
  switch (kind) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case UNTIL:
    case SINCE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_ONCE:
    case OP_HISTORICAL:
    case RELEASES:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EU:
    case AU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case X_TILDE:
    case Y_TILDE:
    case AT_NEXT:
    case AT_LAST:
    case TIME_UNTIL:
    case TIME_SINCE:
      return true;
    default:
      return false;
  }
}

// Readings of a formula's parts that do not depend on where they stand,
// each made once per node: an operand read twice (an equivalence reads
// both of its sides both ways) is read once, not once per path to it.
struct FormulaReadings {
  std::unordered_map<node_ptr, bool> temporal;
  std::unordered_map<node_ptr, bool> infinite[2];
  std::unordered_map<node_ptr, node_ptr> witnessed[2];

  // Whether e holds a temporal operator anywhere.
  bool has_temporal(node_ptr e) {
    if (e == Nil || node_is_leaf(e)) return false;
    if (temporal_kind(node_get_type(e))) return true;
    const int kind = node_get_type(e);
    if (kind == ATOM || kind == DOT || kind == BIT) return false;
    auto known = temporal.find(e);
    if (known != temporal.end()) return known->second;
    const bool found = has_temporal(car(e)) || has_temporal(cdr(e));
    temporal.emplace(e, found);
    return found;
  }

  bool needs_infinite_run(node_ptr f, bool positive) {
    if (f == Nil || node_is_leaf(f)) return false;
    auto& known = infinite[positive ? 1 : 0];
    auto found = known.find(f);
    if (found != known.end()) return found->second;
    const bool needs = needs_infinite_run_once(f, positive);
    known.emplace(f, needs);
    return needs;
  }

  // Whether f, read with the polarity, has a G, V or T in negation normal
  // form (a G or V met positively, an F or U met negatively, an S met
  // negatively, which turns into T) or an operator the tableau has no rule
  // for. Both sides of an equivalence are read both ways.
  bool needs_infinite_run_once(node_ptr f, bool positive) {
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (node_get_type(f)) {
      case NOT:
        return needs_infinite_run(a, !positive);
      case AND:
      case OR:
        return needs_infinite_run(a, positive) || needs_infinite_run(b, positive);
      case IMPLIES:
        return needs_infinite_run(a, !positive) || needs_infinite_run(b, positive);
      case IFF:
      case XNOR:
      case XOR:
        return needs_infinite_run(a, true) || needs_infinite_run(a, false) || needs_infinite_run(b, true) ||
               needs_infinite_run(b, false);
      case OP_GLOBAL:
        return positive || needs_infinite_run(a, positive);
      case OP_FUTURE:
        return !positive || needs_infinite_run(a, positive);
      case UNTIL:
      case SINCE:
        return !positive || needs_infinite_run(a, positive) || needs_infinite_run(b, positive);
      case OP_NEXT:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_ONCE:
      case OP_HISTORICAL:
        return needs_infinite_run(a, positive);
      default:
        // A proposition (comparisons, arithmetic, names, constants), unless
        // an operator of time hides below it (x at next a >= 0), or an
        // operator the tableau has no rule for.
        return has_temporal(f);
    }
  }

  node_ptr witnessed_part(MarvoEnv_ptr env, node_ptr f, bool positive);
  node_ptr witnessed_part_once(MarvoEnv_ptr env, node_ptr f, bool positive);
};

// The variables e reads, into out; with under_next only those it reads
// under next().
void read_vars(SymbTable_ptr st, node_ptr e, bool under_next, bool below_next, std::set<node_ptr>& out) {
  if (e == Nil || node_is_leaf(e)) return;
  if (node_get_type(e) == NEXT) {
    read_vars(st, car(e), under_next, true, out);
    return;
  }
  if (node_get_type(e) == ATOM || node_get_type(e) == DOT || node_get_type(e) == ARRAY || node_get_type(e) == BIT) {
    if (under_next && !below_next) return;
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, e, Nil));
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) { out.insert(static_cast<node_ptr>(Set_GetMember(deps.get(), it))); }
    return;
  }
  read_vars(st, car(e), under_next, below_next, out);
  read_vars(st, cdr(e), under_next, below_next, out);
}

// The conjuncts of q.
void conjuncts(node_ptr q, std::vector<node_ptr>& out) {
  if (q != Nil && node_get_type(q) == AND) {
    conjuncts(car(q), out);
    conjuncts(cdr(q), out);
    return;
  }
  out.push_back(q);
}

// e with next(target) read as value, simplified as it is rebuilt.
node_ptr with_next_as(SymbTable_ptr st, node_ptr e, node_ptr target, node_ptr value) {
  if (e == Nil || node_is_leaf(e)) return e;
  const int kind = node_get_type(e);
  if (kind == NEXT) return car(e) == target ? value : e;
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) return e;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  node_ptr a = with_next_as(st, car(e), target, value);
  node_ptr b = with_next_as(st, cdr(e), target, value);
  if (a == car(e) && b == cdr(e)) return e;
  return ExprMgr_resolve(em, st, kind, a, b);
}

// Whether e names a numeric state variable that state_var admits, or
// selects one of them by a case whose conditions read frozen variables
// only (next() of such a case is the case of the nexts, its condition
// known in the current state): the variables it may name go to out. A
// constraint next(e) = v then sets the one variable the state selects.
template <typename StateVar>
bool numeric_selection(SymbTable_ptr st, node_ptr e, const StateVar& state_var, std::vector<node_ptr>& out) {
  if (e == Nil) return false;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == DOT || kind == ARRAY) {
    if (!state_var(e)) return false;
    SymbType_ptr type = SymbTable_get_var_type(st, e);
    if (!SymbType_is_integer(type) && !SymbType_is_real(type)) return false;
    out.push_back(e);
    return true;
  }
  if ((kind != CASE && kind != IFTHENELSE) || car(e) == Nil || node_get_type(car(e)) != COLON) return false;
  node_ptr cond = car(car(e));
  if (!one_state(cond)) return false;
  std::set<node_ptr> read;
  read_vars(st, cond, false, false, read);
  for (node_ptr v : read) {
    if (!SymbTable_is_symbol_frozen_var(st, v)) return false;
  }
  return numeric_selection(st, cdr(car(e)), state_var, out) && numeric_selection(st, cdr(e), state_var, out);
}

// Whether kind compares two numbers.
bool relation_kind(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}

// The numeric variable under next() that e moves by a sum: e is next(v)
// plus or minus expressions over the current state, v a selection
// (numeric_selection); Nil otherwise. Whatever the current state, such an
// e takes every value of an interval unbounded on both sides as next(v)
// ranges over the integers or the reals.
node_ptr shifted_next(node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case NEXT:
      return e;
    case UMINUS:
      return shifted_next(car(e));
    case PLUS:
    case MINUS: {
      if (one_state(cdr(e))) return shifted_next(car(e));
      if (one_state(car(e))) return shifted_next(cdr(e));
      return Nil;
    }
    default:
      return Nil;
  }
}

// Whether part puts a numeric state variable of its own (numeric_selection
// admits it, and its variables go to out) under a relation that some next
// value meets in every state: next(v) = e with e over the current state,
// or any other comparison of next(v), moved by a sum, with an expression
// over the current state. An unbounded domain always holds a value above,
// below or apart from a given one; an equality through a sum is left out,
// since an integer shifted by a real need not meet its target.
template <typename StateVar>
bool numeric_step(SymbTable_ptr st, node_ptr part, const StateVar& state_var, std::vector<node_ptr>& out) {
  // A negated comparison is the opposite comparison: only an equality
  // (a negated !=) keeps to next(v) itself.
  bool negated = false;
  while (part != Nil && node_get_type(part) == NOT) {
    negated = !negated;
    part = car(part);
  }
  if (part == Nil || !relation_kind(node_get_type(part))) return false;
  const bool equality = node_get_type(part) == (negated ? NOTEQUAL : EQUAL);
  node_ptr lhs = car(part);
  node_ptr rhs = cdr(part);
  if (one_state(lhs)) std::swap(lhs, rhs);
  if (!one_state(rhs)) return false;
  node_ptr moved = equality ? (node_get_type(lhs) == NEXT ? lhs : Nil) : shifted_next(lhs);
  return moved != Nil && numeric_selection(st, car(moved), state_var, out);
}

// At most this many boolean variables are read under next() by the step
// constraints whose every choice of next values is tried.
constexpr std::size_t kMaxChoiceTargets = 6;

// The step constraints that keep the machine total: after them every
// state the model can leave still has a successor, so that a finite prefix
// of the restricted machine goes on. A one-state constraint qualifies when
// it reads only variables that nothing else constrains (the model and the
// step constraints taken leave them free at every step); a step constraint
// when each of its conjuncts either sets or bounds next(x) for a numeric
// state variable x of its own (numeric_step), or reads under next()
// boolean state variables of their own only, for which some choice of next
// values satisfies them all in every state (the choices are tried on the
// formulas, which must simplify to TRUE).
std::set<node_ptr> total_step_constraints(SymbTable_ptr st, const std::vector<std::pair<node_ptr, bool>>& candidates,
                                          node_ptr model_invar, node_ptr model_trans) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  std::set<node_ptr> constrained;
  read_vars(st, model_invar, false, false, constrained);
  read_vars(st, model_trans, false, false, constrained);
  auto state_var = [&](node_ptr v) { return SymbTable_is_symbol_state_var(st, v) && constrained.count(v) == 0; };
  // The step constraints: each conjunct with its numeric target, or among
  // the choice conjuncts.
  std::set<node_ptr> numeric_targets;
  std::set<node_ptr> choice_targets;
  std::vector<node_ptr> choice_parts;
  std::set<node_ptr> steps_taken;
  bool numeric_clash = false;
  for (const auto& [q, step] : candidates) {
    if (!step) continue;
    std::vector<node_ptr> parts;
    conjuncts(q, parts);
    bool fits = true;
    std::vector<node_ptr> numeric;
    std::vector<node_ptr> choices;
    for (node_ptr part : parts) {
      std::set<node_ptr> targets;
      read_vars(st, part, true, false, targets);
      std::vector<node_ptr> set;
      if (numeric_step(st, part, state_var, set)) {
        numeric.insert(numeric.end(), set.begin(), set.end());
        continue;
      }
      for (node_ptr t : targets) {
        if (!state_var(t) || !SymbType_is_boolean(SymbTable_get_var_type(st, t))) fits = false;
      }
      choices.push_back(part);
    }
    if (!fits) continue;
    for (node_ptr x : numeric) {
      if (!numeric_targets.insert(x).second) numeric_clash = true;
    }
    for (node_ptr part : choices) {
      read_vars(st, part, true, false, choice_targets);
      choice_parts.push_back(part);
    }
    steps_taken.insert(q);
  }
  // A numeric variable set twice, or also read under next() by a choice
  // conjunct, may have no value that does both.
  for (node_ptr x : numeric_targets) {
    if (choice_targets.count(x) != 0) numeric_clash = true;
  }
  bool choices_total = choice_targets.size() <= kMaxChoiceTargets;
  if (choices_total && !choice_parts.empty()) {
    node_ptr all = ExprMgr_true(em);
    for (node_ptr part : choice_parts) all = ExprMgr_and(em, all, part);
    std::vector<node_ptr> targets(choice_targets.begin(), choice_targets.end());
    node_ptr some = ExprMgr_false(em);
    for (unsigned bits = 0; bits < (1u << targets.size()); ++bits) {
      node_ptr chosen = all;
      for (std::size_t i = 0; i < targets.size(); ++i) {
        chosen = with_next_as(st, chosen, targets[i], (bits >> i) & 1u ? ExprMgr_true(em) : ExprMgr_false(em));
      }
      some = ExprMgr_or(em, some, chosen);
    }
    choices_total = ExprMgr_is_true(em, some);
  }
  std::set<node_ptr> taken;
  if (!numeric_clash && choices_total) taken = steps_taken;
  // A one-state constraint over variables left free at every step.
  std::set<node_ptr> bound = constrained;
  if (!taken.empty()) {
    bound.insert(numeric_targets.begin(), numeric_targets.end());
    bound.insert(choice_targets.begin(), choice_targets.end());
  }
  for (const auto& [q, step] : candidates) {
    if (step) continue;
    std::set<node_ptr> vars;
    read_vars(st, q, false, false, vars);
    bool free = true;
    for (node_ptr v : vars) {
      if (bound.count(v) != 0) free = false;
    }
    if (free) taken.insert(q);
  }
  return taken;
}

}  // namespace

bool LtlSafety_is_state_operator(int kind) {
  switch (kind) {
    case AND:
    case OR:
    case NOT:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
    case UMINUS:
    case CASE:
    case COLON:
    case IFTHENELSE:
      return true;
    default:
      return false;
  }
}

node_ptr LtlSafety_take_step_constraints(SymbTable_ptr st, node_ptr f, node_ptr* invar, node_ptr* trans,
                                         bool watch_globals, int* window) {
  Watching watch;
  if (window != nullptr) *window = 0;
  if (!watch_globals) {
    node_ptr rest = take_step_constraints(st, f, invar, trans, nullptr, &watch);
    if (window != nullptr) *window = watch.read;
    return rest;
  }
  // The depths first, with nothing kept; then every conjunct watched at
  // the deepest of them.
  node_ptr ignored_invar = *invar;
  node_ptr ignored_trans = *trans;
  take_step_constraints(st, f, &ignored_invar, &ignored_trans, nullptr, &watch);
  watch.globals = 2 * watch.futures;
  watch.depth = watch.futures;
  for (int d : watch.global_depths) {
    if (d <= watch.globals) watch.depth = std::max(watch.depth, d);
  }
  watch.global_depths.clear();
  watch.read = 0;
  node_ptr rest = take_step_constraints(st, f, invar, trans, nullptr, &watch);
  if (window != nullptr) *window = watch.read;
  return rest;
}

node_ptr LtlSafety_take_total_step_constraints(SymbTable_ptr st, node_ptr f, node_ptr model_invar, node_ptr model_trans,
                                               node_ptr* invar, node_ptr* trans) {
  // The constraints on offer first, with nothing taken; then those that
  // keep the machine total.
  std::vector<std::pair<node_ptr, bool>> candidates;
  const StepFilter offer = [&](node_ptr q, bool step) {
    candidates.emplace_back(q, step);
    return false;
  };
  node_ptr ignored_invar = *invar;
  node_ptr ignored_trans = *trans;
  Watching watch;
  take_step_constraints(st, f, &ignored_invar, &ignored_trans, &offer, &watch);
  const std::set<node_ptr> taken = total_step_constraints(st, candidates, model_invar, model_trans);
  const StepFilter keep = [&](node_ptr q, bool) { return taken.count(q) != 0; };
  return take_step_constraints(st, f, invar, trans, &keep, &watch);
}

bool LtlSafety_is_finitely_witnessed(node_ptr f) { return !FormulaReadings{}.needs_infinite_run(f, true); }

namespace {

node_ptr FormulaReadings::witnessed_part(MarvoEnv_ptr env, node_ptr f, bool positive) {
  auto& known = witnessed[positive ? 1 : 0];
  auto found = known.find(f);
  if (found != known.end()) return found->second;
  node_ptr part = witnessed_part_once(env, f, positive);
  known.emplace(f, part);
  return part;
}

// f read with the polarity, its parts that need an infinite run made the
// constant that implies it (positive) or that it implies (negative). Every
// operator kept is monotone in its arguments, so the replacement only
// strengthens a positive occurrence and weakens a negative one.
node_ptr FormulaReadings::witnessed_part_once(MarvoEnv_ptr env, node_ptr f, bool positive) {
  if (!needs_infinite_run(f, positive)) return f;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr none = positive ? ExprMgr_false(em) : ExprMgr_true(em);
  node_ptr a = car(f);
  node_ptr b = cdr(f);
  // A future or once/historically operator over a constant is that
  // constant (X FALSE and F FALSE have no run, G TRUE holds on every run);
  // Y and Z are not, at the first step.
  auto unary = [&](int kind, node_ptr arg) {
    const bool folds = kind != OP_PREC && kind != OP_NOTPRECNOT;
    if (folds && (ExprMgr_is_false(em, arg) || ExprMgr_is_true(em, arg))) return arg;
    return NodeMgr_find_node(nodes, kind, arg, Nil);
  };
  switch (node_get_type(f)) {
    case NOT:
      return ExprMgr_not(em, witnessed_part(env, a, !positive));
    case AND:
      return ExprMgr_and(em, witnessed_part(env, a, positive), witnessed_part(env, b, positive));
    case OR:
      return ExprMgr_or(em, witnessed_part(env, a, positive), witnessed_part(env, b, positive));
    case IMPLIES:
      return ExprMgr_implies(em, witnessed_part(env, a, !positive), witnessed_part(env, b, positive));
    case OP_GLOBAL:
      // G a met positively never shows in a finite prefix; negatively it
      // is F !a, witnessed where !a is.
      return positive ? none : unary(OP_GLOBAL, witnessed_part(env, a, false));
    case OP_FUTURE:
      return positive ? unary(OP_FUTURE, witnessed_part(env, a, true)) : none;
    case UNTIL:
    case SINCE: {
      if (!positive) return none;
      node_ptr goal = witnessed_part(env, b, true);
      if (ExprMgr_is_false(em, goal)) return goal;
      return NodeMgr_find_node(nodes, node_get_type(f), witnessed_part(env, a, true), goal);
    }
    case OP_NEXT:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_ONCE:
    case OP_HISTORICAL:
      return unary(node_get_type(f), witnessed_part(env, a, positive));
    default:
      // Equivalences, and propositions that hide an operator of time.
      return none;
  }
}

}  // namespace

node_ptr LtlSafety_finitely_witnessed_part(MarvoEnv_ptr env, node_ptr f) {
  return FormulaReadings{}.witnessed_part(env, f, true);
}

node_ptr LtlSafety_monitor(SymbTable_ptr st, unsigned n, node_ptr f, node_ptr* done) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  // Negation normal form without fairness, every tie an equality: the
  // past variables follow the run.
  node_ptr module = ltl2duz_core_extended(st, n, f, nullptr, LTL2DUZ_SAFETY, nullptr, nullptr);
  // A future tie is next(x) = v for the variable v of an X (or of the X of
  // an until); a past tie has the next on its right. The future ones become
  // v -> next(x): a claim left false puts nothing on the next step, so the
  // step after a witnessed prefix is any step of the machine.
  std::vector<node_ptr> sections;
  for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) sections.push_back(car(l));
  node_ptr none_pending = ExprMgr_true(em);
  node_ptr body = Nil;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    node_ptr section = *it;
    node_ptr tie = node_get_type(section) == TRANS ? car(section) : Nil;
    if (tie != Nil && node_get_type(tie) == EQUAL && car(tie) != Nil && node_get_type(car(tie)) == NEXT) {
      node_ptr claim = cdr(tie);
      section = NodeMgr_new_node(nodes, TRANS, NodeMgr_find_node(nodes, IMPLIES, claim, car(tie)), Nil);
      none_pending = ExprMgr_and(em, none_pending, ExprMgr_not(em, claim));
    }
    body = NodeMgr_cons(nodes, section, body);
  }
  *done = none_pending;
  return NodeMgr_new_node(nodes, MODULE, car(module), body);
}
