// Atoms over one frozen integer variable rewritten over its thresholds,
// with the model variables each threshold is read with.
#include "tool/core/checks/TeldThresholds.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

// A variable with more values is left as it is: every atom over it is
// evaluated once per value.
constexpr int kMostValues = 4096;
// The evaluations of atoms at values one rewriting makes at most (some
// microseconds each); the atoms past them are left as they are.
constexpr long kMostEvaluations = 1L << 19;

const char* const kLayer = "__teld_thresholds";

// Operators an atom is made of: evaluated at each value of its variable,
// they leave a constant. Division and remainders, which may lack a value,
// are not among them.
bool is_plain(int kind) {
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
    case UMINUS:
    case CASE:
    case COLON:
    case IFTHENELSE:
      return true;
    default:
      return false;
  }
}

// Temporal operators over node operands, which the walk goes through
// (an atom below them is rewritten) but which are no part of an atom.
bool is_temporal(int kind) {
  switch (kind) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case UNTIL:
    case SINCE:
    case RELEASES:
    case TRIGGERED:
    case NEXT:
      return true;
    default:
      return false;
  }
}

bool is_constant_leaf(int kind) {
  switch (kind) {
    case FALSE:
    case TRUE:
    case NUMBER:
      return true;
    default:
      return false;
  }
}

// What a subformula reads: nothing, exactly one rewritable variable, or
// something else (another variable, a define, an operator the walk does
// not know).
struct Reads {
  node_ptr var = Nil;  // the one rewritable variable read, or Nil
  bool other = false;  // reads something that is no rewritable variable
  bool plain = true;   // made of constants, the variable and plain operators only
};

// A rewritable variable: its values in increasing order and the
// thresholds taken of it so far.
struct Variable {
  std::vector<int> values;             // increasing
  std::map<int, node_ptr> thresholds;  // value index j > 0 -> the boolean "var >= values[j]"
};

struct Rewriter {
  explicit Rewriter(SymbTable_ptr table)
      : st(table),
        env(SymbTable_get_environment(table)),
        exprs(MarvoEnv_get_expr_mgr(env)),
        nodes(MarvoEnv_get_node_mgr(env)) {}

  SymbTable_ptr st;
  MarvoEnv_ptr env;
  ExprMgr_ptr exprs;
  NodeMgr_ptr nodes;
  SymbLayer_ptr layer = nullptr;                     // the thresholds' layer, made at the first one
  std::map<node_ptr, Variable> variables;            // the rewritable variables met so far
  std::unordered_map<node_ptr, Reads> reads;         // per subformula walked
  std::unordered_map<node_ptr, node_ptr> rewritten;  // per subformula walked: its rewriting
  // The thresholds made or read in the subformula last rewritten that no
  // enclosing subformula reading model variables has taken yet.
  std::vector<node_ptr> pending;
  std::vector<std::pair<node_ptr, std::vector<node_ptr>>> companions;  // in the order made
  std::unordered_map<node_ptr, std::size_t> companion_at;              // threshold -> its entry
  // The atoms evaluated: their truth at each value of their variable, none
  // when some value does not make a truth value of them.
  std::unordered_map<node_ptr, std::vector<bool>> truths;
  long evaluations = 0;         // the atoms' evaluations so far
  std::set<node_ptr> excluded;  // variables left as they are, their atoms with them
  bool dry = false;             // a rewritable atom becomes TRUE, and no threshold is made
  bool with_variable = false;   // the thresholds are declared in their variable's layer

  // Ready for a rewriting with other variables excluded.
  void restart() {
    variables.clear();
    reads.clear();
    rewritten.clear();
    pending.clear();
    companions.clear();
    companion_at.clear();
  }

  // Whether v is an integer frozen variable of few enough values.
  bool rewritable(node_ptr v) {
    if (variables.count(v) != 0) return true;
    if (excluded.count(v) != 0) return false;
    if (!SymbTable_is_symbol_frozen_var(st, v)) return false;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (type == nullptr) return false;
    Variable var;
    if (SymbType_is_range(type)) {
      const int lo = SymbType_get_range_lower_bound(type);
      const int hi = SymbType_get_range_upper_bound(type);
      if (hi < lo || hi - lo >= kMostValues) return false;
      for (int c = lo; c <= hi; ++c) var.values.push_back(c);
    } else if (SymbType_is_pure_int_enum(type)) {
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
        if (node_get_type(car(l)) != NUMBER || var.values.size() >= static_cast<std::size_t>(kMostValues)) return false;
        var.values.push_back(node_get_int(car(l)));
      }
      std::sort(var.values.begin(), var.values.end());
      var.values.erase(std::unique(var.values.begin(), var.values.end()), var.values.end());
    } else {
      return false;
    }
    if (var.values.size() < 2) return false;
    variables.emplace(v, std::move(var));
    return true;
  }

  Reads walk(node_ptr e) {
    if (e == Nil) return {};
    auto found = reads.find(e);
    if (found != reads.end()) return found->second;
    Reads r;
    const int kind = node_get_type(e);
    if (is_constant_leaf(kind)) {
      // nothing read
    } else if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) {
      if (SymbTable_is_symbol_constant(st, e)) {
        // nothing read
      } else if (rewritable(e)) {
        r.var = e;
      } else {
        r.other = true;
      }
    } else if (is_plain(kind) || is_temporal(kind)) {
      const Reads a = walk(car(e));
      const Reads b = walk(cdr(e));
      r.other = a.other || b.other || (a.var != Nil && b.var != Nil && a.var != b.var);
      r.var = r.other ? Nil : (a.var != Nil ? a.var : b.var);
      r.plain = is_plain(kind) && a.plain && b.plain;
    } else {
      r.other = true;
      r.plain = false;
    }
    reads.emplace(e, r);
    return r;
  }

  node_ptr threshold(node_ptr v, std::size_t j) {
    Variable& var = variables.at(v);
    auto found = var.thresholds.find(static_cast<int>(j));
    if (found != var.thresholds.end()) return found->second;
    // A model untimed before its check keeps the symbols of its model
    // layer alone: there the thresholds go with their variable.
    if (layer == nullptr && with_variable) layer = SymbTable_symbol_get_layer(st, v);
    if (layer == nullptr) layer = SymbTable_get_layer(st, kLayer);
    if (layer == nullptr) {
      layer = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
      const char* cls = SymbTable_get_default_layers_class_name(st);
      if (cls != nullptr) SymbTable_layer_add_to_class(st, kLayer, cls);
    }
    const std::string name = "__at_least_" + std::to_string(var.values[j]);
    node_ptr atom = NodeMgr_find_node(
        nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name.c_str())),
        Nil);
    node_ptr t = NodeMgr_find_node(nodes, DOT, v, atom);
    // A second rewriting over the same table reads the thresholds the
    // first declared.
    if (!SymbTable_is_symbol_frozen_var(st, t)) SymbLayer_declare_frozen_var(layer, t, SymbTablePkg_boolean_type(env));
    var.thresholds.emplace(static_cast<int>(j), t);
    return t;
  }

  node_ptr substitute(node_ptr e, node_ptr v, node_ptr value) {
    if (e == Nil) return Nil;
    if (e == v) return value;
    const int kind = node_get_type(e);
    if (!is_plain(kind)) return e;
    return NodeMgr_find_node(nodes, kind, substitute(car(e), v, value), substitute(cdr(e), v, value));
  }

  // The atom e over v written over v's thresholds, or Nil when some value
  // does not make it a truth value.
  node_ptr over_thresholds(node_ptr e, node_ptr v) {
    const Variable& var = variables.at(v);
    auto known = truths.find(e);
    if (known == truths.end()) {
      if (evaluations + static_cast<long>(var.values.size()) > kMostEvaluations) return Nil;
      std::vector<bool> truth;
      truth.reserve(var.values.size());
      bool evaluated = true;
      const bool finished = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        for (int c : var.values) {
          ++evaluations;
          node_ptr value = ExprMgr_simplify(exprs, st, substitute(e, v, ExprMgr_number(exprs, c)));
          if (ExprMgr_is_true(exprs, value)) {
            truth.push_back(true);
          } else if (ExprMgr_is_false(exprs, value)) {
            truth.push_back(false);
          } else {
            evaluated = false;
            return;
          }
        }
      });
      if (!finished || !evaluated) truth.clear();
      known = truths.emplace(e, std::move(truth)).first;
    }
    const std::vector<bool>& truth = known->second;
    if (truth.empty()) return Nil;
    if (dry) return ExprMgr_true(exprs);
    // One disjunct per run of values where the atom holds: v >= the run's
    // first and not v >= the value past its last.
    const std::size_t m = truth.size();
    TELD_ASSERT(m == var.values.size());
    node_ptr result = ExprMgr_false(exprs);
    for (std::size_t i = 0; i < m;) {
      if (!truth[i]) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < m && truth[j + 1]) ++j;
      node_ptr run = ExprMgr_true(exprs);
      if (i > 0) run = ExprMgr_and(exprs, run, taken(v, i));
      if (j + 1 < m) run = ExprMgr_and(exprs, run, ExprMgr_not(exprs, taken(v, j + 1)));
      result = ExprMgr_or(exprs, result, run);
      i = j + 1;
    }
    return result;
  }

  // The threshold j of v, noted as read by the atom being rewritten.
  node_ptr taken(node_ptr v, std::size_t j) {
    node_ptr t = threshold(v, j);
    pending.push_back(t);
    return t;
  }

  // The model variables e reads, for the thresholds pending below it.
  void give_companions(node_ptr e) {
    if (pending.empty()) return;
    std::vector<node_ptr> with;
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, e, Nil));
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps.get(), it));
      if (variables.count(v) == 0) with.push_back(v);
    }
    for (node_ptr t : pending) {
      auto at = companion_at.find(t);
      if (at == companion_at.end()) {
        at = companion_at.emplace(t, companions.size()).first;
        companions.emplace_back(t, std::vector<node_ptr>{});
      }
      std::vector<node_ptr>& list = companions[at->second].second;
      for (node_ptr v : with) {
        if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
      }
    }
    pending.clear();
  }

  node_ptr rewrite(node_ptr e) {
    if (e == Nil) return Nil;
    auto done = rewritten.find(e);
    if (done != rewritten.end()) return done->second;
    const Reads r = walk(e);
    node_ptr result = e;
    const int kind = node_get_type(e);
    node_ptr atom = r.var != Nil && !r.other && r.plain ? over_thresholds(e, r.var) : Nil;
    if (atom != Nil) {
      result = atom;
    } else if (!r.other && r.var == Nil) {
      // constants only
    } else if (is_plain(kind) || is_temporal(kind)) {
      // The thresholds of an atom go with the model variables of the
      // least subformula around it that reads any: those of e's operands
      // only are given e's.
      std::vector<node_ptr> outside;
      outside.swap(pending);
      node_ptr a = rewrite(car(e));
      node_ptr b = rewrite(cdr(e));
      if (a != car(e) || b != cdr(e)) result = NodeMgr_find_node(nodes, kind, a, b);
      if (r.other) give_companions(e);
      outside.insert(outside.end(), pending.begin(), pending.end());
      pending.swap(outside);
    }
    rewritten.emplace(e, result);
    return result;
  }
};

}  // namespace

node_ptr TeldThresholds_rewrite(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula,
                                LtlPlacedCompanions* companions, TeldThresholdsMade* made, bool with_variable) {
  Rewriter w(st);
  w.with_variable = with_variable;
  // A variable still read past its atoms (by another atom, a define, the
  // model's constraints) keeps all of them: its thresholds, free of it,
  // would let the check pick values the variable does not have, and a
  // failing answer that stands for none would be asked again for nothing.
  w.dry = true;
  node_ptr residue = w.rewrite(formula);
  if (residue == formula) return formula;
  {
    std::vector<node_ptr> read_by = {residue,
                                     FlatHierarchy_get_init(fh),
                                     FlatHierarchy_get_invar(fh),
                                     FlatHierarchy_get_trans(fh),
                                     FlatHierarchy_get_justice(fh),
                                     FlatHierarchy_get_compassion(fh)};
    for (node_ptr e : read_by) {
      if (e == Nil) continue;
      teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, e, Nil));
      for (const auto& [v, var] : w.variables) {
        if (Set_IsMember(deps.get(), v)) w.excluded.insert(v);
      }
    }
  }
  w.restart();
  w.dry = false;
  node_ptr result = w.rewrite(formula);
  if (result == formula) return formula;
  // Thresholds read with no model variable (an atom standing alone) go
  // where the placement puts frozen variables.
  w.give_companions(ExprMgr_true(w.exprs));
  // Only the values of the variables: a threshold implies those below it.
  // It is a constraint of the model's states, not a conjunct of the
  // formula, so that the fixpoints never hold the thresholds that stand
  // for no value (every subset of the stages, where the values are a
  // chain of them).
  node_ptr order = ExprMgr_true(w.exprs);
  for (auto& [v, var] : w.variables) {
    node_ptr last = Nil;
    for (const auto& [j, t] : var.thresholds) {
      FlatHierarchy_add_var(fh, t);
      if (last != Nil) order = ExprMgr_and(w.exprs, order, ExprMgr_implies(w.exprs, t, last));
      last = t;
    }
  }
  if (!ExprMgr_is_true(w.exprs, order)) {
    FlatHierarchy_set_invar(fh, ExprMgr_and(w.exprs, FlatHierarchy_get_invar(fh), order));
    FlatHierarchy_calculate_vars_constraints(fh);
  }
  if (companions != nullptr) {
    for (auto& entry : w.companions) companions->of.push_back(std::move(entry));
  }
  if (made != nullptr) {
    for (const auto& [v, var] : w.variables) {
      if (var.thresholds.empty()) continue;
      TeldThresholdsMade::Of of{v, ExprMgr_number(w.exprs, var.values.front()), {}};
      for (const auto& [j, t] : var.thresholds) {
        of.at.emplace_back(ExprMgr_number(w.exprs, var.values[static_cast<std::size_t>(j)]), t);
      }
      made->variables.push_back(std::move(of));
    }
  }
  return result;
}

Trace_ptr TeldThresholds_trace(const TeldThresholdsMade& made, Trace_ptr trace) {
  constexpr unsigned kEverySection = ((1u << SECT_END) - 1u) & ~TRACE_SECTION_MASK(SECT_NONE);
  std::set<node_ptr> thresholds;
  for (const auto& of : made.variables) {
    for (const auto& [c, t] : of.at) thresholds.insert(t);
  }
  teld::Owned<NodeList_destroy> symbols(NodeList_create());
  NodeList_ptr language = Trace_get_symbols(trace);
  ListIter it;
  NODE_LIST_FOREACH(language, it) {
    auto symbol = static_cast<node_ptr>(NodeList_get_elem_at(language, it));
    if (thresholds.count(symbol) == 0) NodeList_append(symbols.get(), symbol);
  }
  // A run of a timed model keeps its time, delta and iota at each step,
  // and its diverging symbols, which the untiming gave it.
  const bool timed = TimedTrace_is_timed(trace);
  Trace_ptr result = timed
                         ? TimedTrace_create(Trace_get_symb_table(trace), Trace_get_desc(trace), Trace_get_type(trace),
                                             symbols.get(), InfiniteTrace_get_diverging_symbs(trace), false, false)
                         : Trace_create(Trace_get_symb_table(trace), Trace_get_desc(trace), Trace_get_type(trace),
                                        symbols.get(), false);
  {
    teld::Owned<NodeList_destroy> values(Trace_rigidfunctions_get_values(trace));
    ListIter at;
    NODE_LIST_FOREACH(values.get(), at) {
      auto eq = static_cast<node_ptr>(NodeList_get_elem_at(values.get(), at));
      Trace_rigidfunctions_put_value(result, car(eq), cdr(eq));
    }
  }
  const bool frozen = Trace_is_frozen(trace);
  std::vector<TraceIter> loops;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    TraceIter copy = step == Trace_first_iter(trace) ? Trace_first_iter(result) : Trace_append_step(result);
    TraceStepIter values;
    node_ptr symbol = Nil;
    node_ptr value = Nil;
    Trace_step_iter(&values, trace, step, kEverySection);
    while (Trace_step_iter_fetch(&values, &symbol, &value)) {
      if (value != Nil && thresholds.count(symbol) == 0) Trace_step_put_value(result, copy, symbol, value);
    }
    if (timed) {
      TimedTrace_set_time(result, copy, TimedTrace_get_time(trace, step));
      TimedTrace_set_delta(result, copy, TimedTrace_get_delta(trace, step));
      TimedTrace_set_iota(result, copy, TimedTrace_get_iota(trace, step));
    }
    if (frozen && Trace_step_is_loopback(trace, step)) loops.push_back(copy);
  }
  // The thresholds are frozen: the first step tells the value of each
  // variable, which holds it at every step.
  TraceIter first = Trace_first_iter(trace);
  for (const auto& of : made.variables) {
    if (!Trace_symbol_in_language(result, of.var)) continue;
    node_ptr value = of.least;
    for (const auto& [c, t] : of.at) {
      node_ptr holds = Trace_symbol_in_language(trace, t) ? Trace_step_get_value(trace, first, t) : Nil;
      if (holds != Nil && node_get_type(holds) == TRUE) value = c;
    }
    Trace_step_put_value(result, Trace_first_iter(result), of.var, value);
  }
  if (frozen) {
    Trace_freeze(result);
    for (TraceIter l : loops) Trace_step_copy_loopback(result, l);
  }
  return result;
}
