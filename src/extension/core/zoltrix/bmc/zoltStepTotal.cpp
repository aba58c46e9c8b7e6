// Whether step constraints leave every state a successor: a few next
// values tried for each variable they read, in every state at once, by
// one satisfiability query.
#include "extension/core/zoltrix/bmc/zoltStepTotal.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"
#include "smt/api/zoltrix.h"

namespace {

// The variables e reads, into read, those it reads under next() also
// into moved; false when e holds anything but names, constants, the
// arithmetic, relational and boolean operators, next() and cases.
bool step_vars(node_ptr e, bool under_next, std::vector<node_ptr>& read, std::vector<node_ptr>& moved) {
  if (e == Nil) return true;
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
      return true;
    case ATOM:
    case DOT:
    case ARRAY:
      if (std::find(read.begin(), read.end(), e) == read.end()) read.push_back(e);
      if (under_next && std::find(moved.begin(), moved.end(), e) == moved.end()) moved.push_back(e);
      return true;
    case NEXT:
      return !under_next && step_vars(car(e), true, read, moved);
    default:
      return LtlSafety_is_state_operator(node_get_type(e)) && step_vars(car(e), under_next, read, moved) &&
             step_vars(cdr(e), under_next, read, moved);
  }
}

// e with each name of the map read as its value: under next() (in_next)
// or in the current state.
node_ptr substituted(SymbTable_ptr st, node_ptr e, const std::vector<std::pair<node_ptr, node_ptr>>& values,
                     bool in_next) {
  if (e == Nil || node_is_leaf(e)) return e;
  const int kind = node_get_type(e);
  if (kind == NEXT) {
    if (!in_next) return e;
    for (const auto& [v, value] : values) {
      if (car(e) == v) return value;
    }
    return e;
  }
  if (kind == ATOM || kind == DOT || kind == ARRAY) {
    if (in_next) return e;
    for (const auto& [v, value] : values) {
      if (e == v) return value;
    }
    return e;
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  node_ptr a = substituted(st, car(e), values, in_next);
  node_ptr b = substituted(st, cdr(e), values, in_next);
  if (a == car(e) && b == cdr(e)) return e;
  return ExprMgr_resolve(em, st, kind, a, b);
}

// Whether e takes integer values only: integer numbers and variables and
// the operators that keep them (no division, whose integer reading is not
// the real one).
bool integral(SymbTable_ptr st, node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case NUMBER:
      return true;
    case ATOM:
    case DOT:
    case ARRAY: {
      SymbType_ptr type = SymbTable_is_symbol_var(st, e) ? SymbTable_get_var_type(st, e) : nullptr;
      return type != nullptr &&
             (SymbType_is_integer(type) || SymbType_is_pure_int_enum(type) || SymbType_is_range(type));
    }
    case UMINUS:
      return integral(st, car(e));
    case PLUS:
    case MINUS:
    case TIMES:
      return integral(st, car(e)) && integral(st, cdr(e));
    default:
      return false;
  }
}

// The next values tried for a variable of the step constraints: TRUE and
// FALSE for a boolean; for a number, its value, one more, one less, and
// each expression over the current state that trans compares next(v), or
// invar compares v, with, one more and one less (for an integer, the
// integer ones).
void next_candidates(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr invar, node_ptr trans, node_ptr v,
                     std::vector<node_ptr>& out) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  if (SymbType_is_boolean(type)) {
    out = {ExprMgr_true(em), ExprMgr_false(em)};
    return;
  }
  const bool integer = SymbType_is_integer(type);
  auto add = [&](node_ptr e) {
    for (node_ptr around :
         {e, ExprMgr_plus(em, e, ExprMgr_number(em, 1)), ExprMgr_minus(em, e, ExprMgr_number(em, 1))}) {
      if (std::find(out.begin(), out.end(), around) == out.end()) out.push_back(around);
    }
  };
  add(v);
  // Each constraint, and whether next(v) stands for the next value in it
  // (v itself in an invariant).
  auto stands = [v](node_ptr x, bool in_next) {
    if (!in_next) return x == v;
    return x != Nil && node_get_type(x) == NEXT && car(x) == v;
  };
  std::vector<std::pair<node_ptr, bool>> stack{{trans, true}, {invar, false}};
  while (!stack.empty()) {
    const auto [e, in_next] = stack.back();
    stack.pop_back();
    if (e == Nil || node_is_leaf(e)) continue;
    const int kind = node_get_type(e);
    if (kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE) {
      node_ptr other = stands(car(e), in_next) ? cdr(e) : stands(cdr(e), in_next) ? car(e) : Nil;
      std::vector<node_ptr> read;
      std::vector<node_ptr> next_read;
      if (other != Nil && step_vars(other, false, read, next_read) && next_read.empty() &&
          (!integer || integral(st, other))) {
        add(other);
      }
      continue;
    }
    if (kind == ATOM || kind == DOT || kind == ARRAY || kind == NEXT) continue;
    stack.emplace_back(car(e), in_next);
    stack.emplace_back(cdr(e), in_next);
  }
}

// At most this many choices of next values are tried per state.
constexpr std::size_t kMaxSuccessorChoices = 256;

}  // namespace

bool ZoltBmc_step_constraints_go_on(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr invar,
                                    node_ptr trans) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  std::vector<node_ptr> read;
  std::vector<node_ptr> moved;
  // Shared nodes, so that a name and its next() compare by identity.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  invar = NodeMgr_find_atom(nodes, invar);
  trans = NodeMgr_find_atom(nodes, trans);
  if (!step_vars(invar, false, read, moved) || !step_vars(trans, false, read, moved)) return false;
  std::vector<node_ptr> model_read;
  std::vector<node_ptr> model_moved;
  for (node_ptr e : {SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm)}) {
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, e, Nil));
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) { model_read.push_back(static_cast<node_ptr>(Set_GetMember(deps.get(), it))); }
  }
  for (node_ptr v : read) {
    if (!SymbTable_is_symbol_state_var(st, v)) return false;
    if (std::find(model_read.begin(), model_read.end(), v) != model_read.end()) return false;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (!SymbType_is_boolean(type) && !SymbType_is_integer(type) && !SymbType_is_real(type)) return false;
  }
  // Every variable read takes its next value here: those the constraints
  // do not move are free in the next state, and an invariant reads them.
  std::vector<std::vector<node_ptr>> candidates;
  std::size_t choices = 1;
  for (node_ptr v : read) {
    candidates.emplace_back();
    next_candidates(env, st, invar, trans, v, candidates.back());
    choices *= candidates.back().size();
    if (choices > kMaxSuccessorChoices) return false;
  }
  // The states that meet the constraints and have no successor among the
  // choices; none shows the constraints total.
  node_ptr stuck = invar;
  for (std::size_t n = 0; n < choices; ++n) {
    std::vector<std::pair<node_ptr, node_ptr>> values;
    std::size_t rest = n;
    for (std::size_t i = 0; i < read.size(); ++i) {
      values.emplace_back(read[i], candidates[i][rest % candidates[i].size()]);
      rest /= candidates[i].size();
    }
    node_ptr step = ExprMgr_and(em, substituted(st, trans, values, true), substituted(st, invar, values, false));
    stuck = ExprMgr_and(em, stuck, ExprMgr_not(em, step));
  }
  if (ExprMgr_is_false(em, stuck)) return true;
  return ZoltBmc_unsatisfiable_alone(enc, ZoltBmc_untimed_expr_to_time(em, stuck, 0));
}

bool ZoltBmc_unsatisfiable_alone(ZoltEnc_ptr enc, node_ptr timed) {
  zolt_term query = ZoltEnc_expr_to_term(enc, timed);
  if (ZOLT_ERROR_TERM(query)) return false;
  struct Config {
    zolt_config c;
    ~Config() { zolt_destroy_config(c); }
  } cfg{zolt_create_config()};
  struct Env {
    zolt_env e;
    ~Env() { zolt_destroy_env(e); }
  } solver{zolt_create_shared_env(cfg.c, ZoltEnc_get_environment(enc))};
  zolt_assert_formula(solver.e, query);
  return zolt_solve(solver.e) == ZOLT_UNSAT;
}
