// LTL checking on a trace by evaluation: a lasso whose every value the
// formula reads is fixed is one run, so whether it satisfies the formula is
// computed position by position, without a solver; what the evaluation
// cannot settle exactly as the bounded problem would is left to it.
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/ltlmc/ltlmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

// The value of a term at one position: a truth value, an integer, or a
// symbolic constant of the table.
struct Value {
  enum Kind { Bool, Int, Sym } kind;  // which of the three it is
  int number;                         // the truth value (0 or 1) or the integer
  node_ptr name;                      // the constant, for Sym
};

// Thrown where the evaluation meets what it does not decide exactly as the
// bounded problem does: the caller then leaves the trace to the solver.
struct Undecided {};

// The evaluation of one formula on one lasso. Positions are the times
// 0..k-1 of the tableau; the successor of k-1 is the loopback l (the
// trace's step k+1, the state at time k, repeats the one at l). The trace
// is read where the problem reads its copy over the property's table (the
// same environment, so the same names): a variable of the table has the
// values the trace assigns to that name.
class Lasso {
 public:
  Lasso(SymbTable_ptr st, Trace_ptr trace, int k, int l) : st_(st), trace_(trace), k_(k), l_(l) {
    // The loop's passes and succ() read positions l..k-1 alone.
    TELD_ASSERT(0 <= l && l < k);
    for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      steps_.push_back(s);
    }
    if (static_cast<int>(steps_.size()) != k + 1) throw Undecided{};
  }

  // Whether the formula holds at position 0.
  bool holds(node_ptr f) { return truth(f)[0] != 0; }

  // Leaves the trace to the solver unless every value of the trace is one
  // of its variable's type (the problem's constraint var = value is then
  // satisfiable), frozen variables keep one value, and the state the loop
  // repeats agrees with the one at l on every state variable of the
  // machine both give a value: the problem then has a model exactly when
  // the formula holds on the lasso.
  void check_values(SexpFsm_ptr fsm) {
    NodeList_ptr symbols = Trace_get_symbols(trace_);
    ListIter sit;
    NODE_LIST_FOREACH(symbols, sit) {
      auto symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, sit));
      if (!SymbTable_is_symbol_var(st_, symbol)) continue;
      SymbType_ptr type = SymbTable_get_var_type(st_, symbol);
      const bool frozen = SymbTable_is_symbol_frozen_var(st_, symbol);
      const bool input = SymbTable_is_symbol_input_var(st_, symbol);
      node_ptr first = Nil;
      // An input has no value in the step it would drive into the first.
      for (std::size_t i = input ? 1 : 0; i < steps_.size(); ++i) {
        node_ptr v = value(i, symbol);
        if (v == Nil) continue;
        if (!fits(type, v)) throw Undecided{};
        // A frozen variable is one variable of the problem at every time.
        if (frozen && first != Nil && v != first) throw Undecided{};
        if (first == Nil) first = v;
      }
    }
    SymbTable_ptr fsm_st = SexpFsm_get_symb_table(fsm);
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      if (!SymbTable_is_symbol_state_var(fsm_st, v) || SymbTable_is_symbol_frozen_var(fsm_st, v)) continue;
      node_ptr at_l = value(static_cast<std::size_t>(l_), v);
      node_ptr at_k = value(static_cast<std::size_t>(k_), v);
      // Values that differ make the loop condition false: the problem has
      // no model, which the solver is left to show.
      if (at_l != Nil && at_k != Nil && at_l != at_k) throw Undecided{};
    }
  }

 private:
  // The value the trace assigns to the symbol at the step of index i, Nil
  // for none (a symbol outside its language has none).
  node_ptr value(std::size_t i, node_ptr symbol) {
    if (!Trace_symbol_in_language(trace_, symbol) || !Trace_symbol_is_assigned(trace_, steps_[i], symbol)) return Nil;
    return Trace_step_get_value(trace_, steps_[i], symbol);
  }

  // Whether v is a value of the type: hash-consed constants, so a value
  // of an enumeration is one of its nodes.
  bool fits(SymbType_ptr type, node_ptr v) {
    if (type == nullptr) throw Undecided{};
    const int kind = node_get_type(v);
    if (SymbType_is_boolean(type)) return kind == TRUE || kind == FALSE;
    if (!SymbType_is_enum(type)) return false;
    if (SymbType_is_range(type)) {
      return kind == NUMBER && node_get_int(v) >= SymbType_get_range_lower_bound(type) &&
             node_get_int(v) <= SymbType_get_range_upper_bound(type);
    }
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
      if (car(l) == v) return true;
    }
    return false;
  }

  int succ(int i) const { return i + 1 < k_ ? i + 1 : l_; }

  // The truth of f at every position, memoised per node.
  const std::vector<char>& truth(node_ptr f) {
    auto hit = memo_.find(f);
    if (hit != memo_.end()) return hit->second;
    std::vector<char> r(static_cast<std::size_t>(k_));
    const int kind = node_get_type(f);
    switch (kind) {
      case TRUE:
      case FALSE:
        std::fill(r.begin(), r.end(), kind == TRUE);
        break;
      case NOT: {
        const std::vector<char>& a = truth(car(f));
        for (int i = 0; i < k_; ++i) r[i] = !a[i];
        break;
      }
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR: {
        // The memo's entries stay where they are as it grows.
        const std::vector<char>& a = truth(car(f));
        const std::vector<char>& b = truth(cdr(f));
        for (int i = 0; i < k_; ++i) r[i] = combine(kind, a[i] != 0, b[i] != 0);
        break;
      }
      case OP_NEXT: {
        const std::vector<char>& a = truth(car(f));
        for (int i = 0; i < k_; ++i) r[i] = a[static_cast<std::size_t>(succ(i))];
        break;
      }
      case OP_FUTURE:
        r = until(std::vector<char>(static_cast<std::size_t>(k_), 1), truth(car(f)));
        break;
      case OP_GLOBAL: {
        // G a = !(TRUE U !a).
        std::vector<char> na = truth(car(f));
        for (char& c : na) c = !c;
        r = until(std::vector<char>(static_cast<std::size_t>(k_), 1), na);
        for (char& c : r) c = !c;
        break;
      }
      case UNTIL: {
        const std::vector<char>& a = truth(car(f));
        r = until(a, truth(cdr(f)));
        break;
      }
      case RELEASES: {
        // a V b = !(!a U !b).
        std::vector<char> na = truth(car(f));
        std::vector<char> nb = truth(cdr(f));
        for (char& c : na) c = !c;
        for (char& c : nb) c = !c;
        r = until(na, nb);
        for (char& c : r) c = !c;
        break;
      }
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case DOT:
      case ARRAY:
        for (int i = 0; i < k_; ++i) r[i] = boolean(term(f, i));
        break;
      default:
        // Past operators, bounded operators and the rest are the solver's.
        throw Undecided{};
    }
    return memo_.emplace(f, std::move(r)).first->second;
  }

  // a U b on the lasso: on the loop, where every position reaches every
  // other, two passes backwards from k-1 settle it (the first is exact at
  // l, whose witness lies ahead of it without wrapping); the stem follows
  // from position l.
  std::vector<char> until(const std::vector<char>& a, const std::vector<char>& b) const {
    std::vector<char> r(static_cast<std::size_t>(k_), 0);
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = k_ - 1; i >= l_; --i) r[i] = b[i] || (a[i] && r[static_cast<std::size_t>(succ(i))]);
    }
    for (int i = l_ - 1; i >= 0; --i) r[i] = b[i] || (a[i] && r[static_cast<std::size_t>(i + 1)]);
    return r;
  }

  static bool combine(int kind, bool a, bool b) {
    switch (kind) {
      case AND:
        return a && b;
      case OR:
        return a || b;
      case IMPLIES:
        return !a || b;
      case IFF:
      case XNOR:
        return a == b;
      default:
        return a != b;
    }
  }

  static bool boolean(const Value& v) {
    if (v.kind != Value::Bool) throw Undecided{};
    return v.number != 0;
  }

  // The value of a term at position i.
  Value term(node_ptr e, int i) {
    if (e == Nil) throw Undecided{};
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE:
      case FALSE:
        return Value{Value::Bool, kind == TRUE, Nil};
      case NUMBER:
        return Value{Value::Int, node_get_int(e), Nil};
      case NOT:
        return Value{Value::Bool, !boolean(term(car(e), i)), Nil};
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR: {
        const bool a = boolean(term(car(e), i));
        return Value{Value::Bool, combine(kind, a, boolean(term(cdr(e), i))), Nil};
      }
      case EQUAL:
      case NOTEQUAL: {
        const bool same = equal(term(car(e), i), term(cdr(e), i));
        return Value{Value::Bool, kind == EQUAL ? same : !same, Nil};
      }
      case LT:
      case GT:
      case LE:
      case GE: {
        const Value a = term(car(e), i);
        const Value b = term(cdr(e), i);
        if (a.kind != Value::Int || b.kind != Value::Int) throw Undecided{};
        const bool r = kind == LT   ? a.number < b.number
                       : kind == GT ? a.number > b.number
                       : kind == LE ? a.number <= b.number
                                    : a.number >= b.number;
        return Value{Value::Bool, r, Nil};
      }
      case ATOM:
      case DOT:
      case ARRAY:
        return symbol(e, i);
      default:
        throw Undecided{};
    }
  }

  static bool equal(const Value& a, const Value& b) {
    if (a.kind != b.kind) throw Undecided{};
    if (a.kind != Value::Sym) return a.number == b.number;
    return a.name == b.name;
  }

  // A variable's value at position i (an input's is the one of the step
  // after: it drives the transition out of i), a define's body, or a
  // constant.
  Value symbol(node_ptr e, int i) {
    if (SymbTable_is_symbol_var(st_, e)) {
      const bool input = SymbTable_is_symbol_input_var(st_, e);
      // An input at the last position drives the step into the loop,
      // which the trace does not hold.
      const std::size_t step = static_cast<std::size_t>(input ? i + 1 : i);
      if (step >= steps_.size()) throw Undecided{};
      node_ptr v = value(step, e);
      // A variable without a value is free in the problem.
      if (v == Nil) throw Undecided{};
      return constant(v);
    }
    if (SymbTable_is_symbol_define(st_, e)) {
      // A define that reads itself would not end; the bound on nesting is
      // the symbol table's own, which the compiler checked.
      return term(SymbTable_get_define_flatten_body(st_, e), i);
    }
    if (SymbTable_is_symbol_constant(st_, e)) return constant(e);
    throw Undecided{};
  }

  Value constant(node_ptr v) {
    switch (node_get_type(v)) {
      case TRUE:
        return Value{Value::Bool, 1, Nil};
      case FALSE:
        return Value{Value::Bool, 0, Nil};
      case NUMBER:
        return Value{Value::Int, node_get_int(v), Nil};
      default:
        // Distinct declared constants are distinct values; anything else
        // (a word, a real) is not compared here.
        if (!SymbTable_is_symbol_constant(st_, v)) throw Undecided{};
        return Value{Value::Sym, 0, v};
    }
  }

  SymbTable_ptr st_;                                      // the property's table, its symbols' kinds and types
  Trace_ptr trace_;                                       // the trace over the property's table
  int k_;                                                 // the positions 0..k-1 (the trace's length)
  int l_;                                                 // the loopback, 0 <= l < k
  std::vector<TraceIter> steps_;                          // the trace's steps, step i+1 at index i
  std::unordered_map<node_ptr, std::vector<char>> memo_;  // each formula's truth at every position
};

}  // namespace

int ltlmc_lasso_verdict(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback) {
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  if (bdd_enc == nullptr) return -1;
  const int k = Trace_get_length(trace);
  if (!Bmc_Utils_IsSingleLoopback(loopback) || loopback < 0 || loopback >= k) return -1;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  int result = -1;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // Any failure on the way is no verdict: the solver's check meets it
  // again and reports it.
  ErrorMgr_protect(errors, [&] {
    Prop_compute_ground_sexp_fsm(env, prop);
    SymbTable_ptr prop_st = Prop_get_symb_table(prop);
    if (prop_st == nullptr) prop_st = st;
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
    if (fsm == nullptr) return;
    // Monitors of inputs and next-state values, rigid functions and
    // fairness add constraints of their own to the problem.
    if (Prop_needs_rewriting(prop_st, prop)) return;
    node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
    const bool fair = justice == Nil;
    free_list(MarvoEnv_get_node_mgr(env), justice);
    if (!fair) return;
    // The formula must read only the trace's symbols (the check refuses
    // it otherwise), and nothing of the past.
    Set_t deps = Formula_GetDependencies(prop_st, Prop_get_expr_core(prop), Nil);
    bool fits = true;
    Set_Iterator_t iter;
    SET_FOREACH(deps, iter) {
      if (!Trace_symbol_in_language(trace, static_cast<node_ptr>(Set_GetMember(deps, iter)))) fits = false;
    }
    Set_ReleaseSet(deps);
    if (!fits) return;
    node_ptr formula = zolt_bmc_make_nnf(st, Prop_get_flattened_expr(prop, st));
    if (!Zolt_Bmc_Utils_is_pure_future(formula) || opt_bmc_force_pltl_tableau(MarvoEnv_get_opts_handler(env))) return;
    NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
    const bool plain = NodeList_get_length(rigid) == 0;
    NodeList_destroy(rigid);
    if (!plain) return;
    // The problem's copy of the trace evaluates its defines first, which
    // the trace then keeps (and shows): so does the evaluation.
    Trace_Eval_evaluate_defines(trace);
    try {
      Lasso lasso(prop_st, trace, k, loopback);
      lasso.check_values(fsm);
      result = lasso.holds(formula) ? 0 : 1;
    } catch (const Undecided&) {
      result = -1;
    }
  });
  return result;
}
