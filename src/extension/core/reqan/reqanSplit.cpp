// The BDD consistency check of a conjunction of parts over disjoint
// variables: the conjuncts grouped by the variables they share, each group
// checked alone, and the groups' lassos merged into one witness.
//
// A run of each group, put side by side, is a run of the whole: each
// group reads only its own variables, and a model that constrains no two
// groups together (its constraints are grouped with the formula's) accepts
// each group's variables along that group's run. So the conjunction is
// consistent iff each group is, and in the declared order (an array req
// before an array resp, in G (req[i] -> F resp[i]) over all i) the
// diagrams of the whole have 2^n nodes where each group's have a few.
#include "extension/core/reqan/reqanSplit.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/reqan/reqan.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

// The fewest groups a check is split into: below that the diagrams of the
// whole conjunction stay small in any order (2^8 nodes for eight parts of
// two variables each), and one check costs less than the groups' own.
constexpr std::size_t kFewestGroups = 8;

// The longest merged witness, in steps: the groups' loops may have lengths
// whose least common multiple outgrows any trace a user reads or a replay
// walks; past it the whole conjunction is checked as one.
constexpr long kLongestWitness = 1000;

// The variables' groups, by union-find over the variables met.
struct SplitVarGroups {
  std::unordered_map<node_ptr, std::size_t> number;  // each variable met, by its number
  std::vector<std::size_t> leader;                   // per number, one of its group (itself at the root)

  std::size_t of(node_ptr var) {
    auto [at, fresh] = number.emplace(var, leader.size());
    if (fresh) leader.push_back(at->second);
    return at->second;
  }
  std::size_t find(std::size_t n) {
    while (leader[n] != n) n = leader[n] = leader[leader[n]];
    return n;
  }
  void unite(std::size_t a, std::size_t b) { leader[find(a)] = find(b); }
  // The variables of a set in one group; the first one's number, or
  // none for a set without variables.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t unite_all(Set_t vars) {
    std::size_t first = kNone;
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      const std::size_t n = of(static_cast<node_ptr>(Set_GetMember(vars, it)));
      if (first == kNone) {
        first = n;
      } else {
        unite(first, n);
      }
    }
    return first;
  }
};

// The conjuncts of f, each once and in the order they are read: the
// operands of its &, and of G over & by G (a & b) = G a & G b (with a
// bound, each conjunct keeps it), and of a context over either. TRUE is
// no conjunct. The walk keeps its own stack: a conjunction of thousands
// of parts nests as deep.
std::vector<node_ptr> split_conjuncts(ExprMgr_ptr em, NodeMgr_ptr nodes, node_ptr f) {
  std::vector<node_ptr> conjuncts;
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || !seen.insert(e).second) continue;
    if (ExprMgr_is_true(em, e)) continue;
    const int kind = node_get_type(e);
    if (kind == AND) {
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    // The context of a CONTEXT is its left operand, the body its right.
    node_ptr body = kind == OP_GLOBAL ? car(e) : kind == CONTEXT ? cdr(e) : Nil;
    if (body != Nil && node_get_type(body) == AND) {
      auto wrap = [&](node_ptr part) {
        return kind == CONTEXT ? NodeMgr_find_node(nodes, CONTEXT, car(e), part)
                               : NodeMgr_find_node(nodes, OP_GLOBAL, part, cdr(e));
      };
      todo.push_back(wrap(cdr(body)));
      todo.push_back(wrap(car(body)));
      continue;
    }
    conjuncts.push_back(e);
  }
  return conjuncts;
}

// The conjuncts of a model's section, down its & and contexts, each with
// its context.
void split_section(node_ptr e, node_ptr context, std::vector<std::pair<node_ptr, node_ptr>>* out) {
  std::vector<std::pair<node_ptr, node_ptr>> todo{{e, context}};
  while (!todo.empty()) {
    auto [n, ctx] = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
      case AND:
      case CONS:
        todo.emplace_back(cdr(n), ctx);
        todo.emplace_back(car(n), ctx);
        break;
      case CONTEXT:
        todo.emplace_back(cdr(n), car(n));
        break;
      default:
        out->emplace_back(n, ctx);
    }
  }
}

// Puts in one group the variables each constraint of the model reads
// together: its INIT, INVAR, TRANS, input and urgent conjuncts, each
// assignment, each justice and each compassion constraint.
void unite_model(SymbTable_ptr st, FlatHierarchy_ptr fh, SplitVarGroups* groups) {
  std::vector<std::pair<node_ptr, node_ptr>> constraints;
  for (node_ptr section : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
                           FlatHierarchy_get_input(fh), FlatHierarchy_get_urgent(fh)}) {
    split_section(section, Nil, &constraints);
  }
  // An assignment is (process . body); each of the body's EQDEF reads its
  // target with its value (the target under init or next is the variable).
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) {
    if (car(l) != Nil) split_section(cdr(car(l)), Nil, &constraints);
  }
  for (node_ptr l = FlatHierarchy_get_justice(fh); l != Nil; l = cdr(l)) constraints.emplace_back(car(l), Nil);
  for (node_ptr l = FlatHierarchy_get_compassion(fh); l != Nil; l = cdr(l)) constraints.emplace_back(car(l), Nil);
  for (const auto& [c, ctx] : constraints) {
    std::vector<node_ptr> parts{c};
    const int kind = node_get_type(c);
    if (kind == EQDEF || kind == CONS) {
      node_ptr target = car(c);
      if (kind == EQDEF && target != Nil && (node_get_type(target) == SMALLINIT || node_get_type(target) == NEXT)) {
        target = car(target);
      }
      parts = {target, cdr(c)};
    }
    std::size_t first = SplitVarGroups::kNone;
    for (node_ptr part : parts) {
      if (part == Nil) continue;
      teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, part, ctx));
      const std::size_t n = groups->unite_all(deps.get());
      if (n == SplitVarGroups::kNone) continue;
      if (first == SplitVarGroups::kNone) {
        first = n;
      } else {
        groups->unite(first, n);
      }
    }
  }
}

// A group's lasso: its trace, the 0-based step its loop starts from and
// the loop's length, in steps (the last step repeats the first of the
// loop's states).
struct SplitLasso {
  Trace_ptr trace;
  std::vector<TraceIter> steps;  // the trace's steps, in order
  long loop_start;               // the step the last one repeats
  long loop_length;              // the steps from there to the last
};

// The step of the lasso at step t of an infinite run along it: past the
// last step, the loop is walked again from the step after its start.
TraceIter split_step_at(const SplitLasso& l, long t) {
  TELD_ASSERT(l.loop_length > 0 && l.loop_start + l.loop_length + 1 == static_cast<long>(l.steps.size()));
  const long last = l.loop_start + l.loop_length;
  if (t <= last) return l.steps[static_cast<std::size_t>(t)];
  return l.steps[static_cast<std::size_t>(l.loop_start + 1 + (t - l.loop_start - 1) % l.loop_length)];
}

// Which group owns each of a trace's variables: the group of the
// variable, or the first group for a variable no formula reads (the model
// alone constrains it, and every group's run satisfies the model).
std::vector<std::vector<node_ptr>> split_owned(Trace_ptr trace, SplitVarGroups& vars,
                                               const std::unordered_map<std::size_t, std::size_t>& group_of_root,
                                               std::size_t groups) {
  std::vector<std::vector<node_ptr>> owned(groups);
  constexpr unsigned kVarSections =
      TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS);
  TraceSymbolsIter it;
  Trace_symbols_iter(&it, trace, kVarSections);
  node_ptr symbol = Nil;
  while (Trace_symbols_iter_fetch(&it, &symbol)) {
    std::size_t g = 0;
    auto known = vars.number.find(symbol);
    if (known != vars.number.end()) {
      auto at = group_of_root.find(vars.find(known->second));
      if (at != group_of_root.end()) g = at->second;
    }
    owned[g].push_back(symbol);
  }
  return owned;
}

// The run of the whole conjunction made of the groups' lassos: a prefix as
// long as the longest of theirs, then a loop as long as the least common
// multiple of their loops, each group's variables (state, frozen and
// input alike) read along its own lasso at the same step. Null when it
// would be longer than kLongestWitness steps.
Trace_ptr split_merge(const std::vector<SplitLasso>& lassos, const std::vector<std::vector<node_ptr>>& owned) {
  long prefix = 0;
  long loop = 1;
  for (const SplitLasso& l : lassos) {
    prefix = std::max(prefix, l.loop_start);
    loop = std::lcm(loop, l.loop_length);
    // Stopped at the cap, the multiple cannot overflow.
    if (loop > kLongestWitness) return nullptr;
  }
  if (prefix + loop > kLongestWitness) return nullptr;
  Trace_ptr first = lassos[0].trace;
  Trace_ptr merged = Trace_create(Trace_get_symb_table(first), Trace_get_desc(first), Trace_get_type(first),
                                  Trace_get_symbols(first), false);
  TraceIter loop_step = nullptr;
  for (long t = 0; t <= prefix + loop; ++t) {
    TraceIter step = t == 0 ? Trace_first_iter(merged) : Trace_append_step(merged);
    if (t == prefix) loop_step = step;
    for (std::size_t g = 0; g < lassos.size(); ++g) {
      TraceIter from = split_step_at(lassos[g], t);
      for (node_ptr symbol : owned[g]) {
        node_ptr value = Trace_step_get_value(lassos[g].trace, from, symbol);
        if (value != Nil) Trace_step_put_value(merged, step, symbol, value);
      }
    }
  }
  TELD_ASSERT(loop_step != nullptr);
  // The last step repeats the loop's first on every variable: each lasso
  // is at the same state of its loop at both (the merged loop is a
  // multiple of its own, which starts no later).
  Trace_freeze(merged);
  Trace_step_force_loopback(merged, loop_step);
  return merged;
}

// The lasso of a group's witness, or false when it shows none (no loop).
bool split_lasso(Trace_ptr trace, SplitLasso* l) {
  l->trace = trace;
  l->steps.clear();
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s)) l->steps.push_back(s);
  TraceIter from = nullptr;
  const int start = Trace_get_first_loopback_from(trace, &from);
  if (start < 0 || static_cast<std::size_t>(start) + 1 >= l->steps.size()) return false;
  l->loop_start = start;
  l->loop_length = static_cast<long>(l->steps.size()) - 1 - start;
  return true;
}

}  // namespace

Prop_ptr Reqan_split_consistency_bdd(MarvoEnv_ptr env, Set_t requirements, bool empty) {
  if (Reqan_get_least_common_type(env, requirements) != Prop_Ltl) return nullptr;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr conjunction = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_GetFirstIter(requirements); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    conjunction =
        ExprMgr_and(em, conjunction, Reqan_convert_formula(env, PROP(Set_GetMember(requirements, it)), Prop_Ltl));
  }
  const std::vector<node_ptr> conjuncts = split_conjuncts(em, nodes, conjunction);
  if (conjuncts.size() < kFewestGroups) return nullptr;
  SplitVarGroups vars;
  // Each conjunct's first variable, or none: the conjuncts without
  // variables are one group of their own.
  std::vector<std::size_t> first_var;
  first_var.reserve(conjuncts.size());
  for (node_ptr c : conjuncts) {
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, c, Nil));
    first_var.push_back(vars.unite_all(deps.get()));
  }
  if (!empty) unite_model(st, MarvoEnv_get_flat_hierarchy(env), &vars);
  // The groups in the order their first conjuncts are read.
  std::unordered_map<std::size_t, std::size_t> group_of_root;
  std::vector<node_ptr> formulas;
  std::size_t constant_group = SplitVarGroups::kNone;
  for (std::size_t i = 0; i < conjuncts.size(); ++i) {
    std::size_t g = 0;
    if (first_var[i] == SplitVarGroups::kNone) {
      if (constant_group == SplitVarGroups::kNone) {
        constant_group = formulas.size();
        formulas.push_back(ExprMgr_true(em));
      }
      g = constant_group;
    } else {
      auto [at, fresh] = group_of_root.emplace(vars.find(first_var[i]), formulas.size());
      if (fresh) formulas.push_back(ExprMgr_true(em));
      g = at->second;
    }
    formulas[g] = ExprMgr_and(em, formulas[g], conjuncts[i]);
  }
  if (formulas.size() < kFewestGroups) return nullptr;

  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int traces_before = TraceMgr_get_size(traces);
  // The groups' own traces go on every way the split does not answer.
  auto withdraw = [&] {
    for (int i = TraceMgr_get_size(traces) - 1; i >= traces_before; --i) TraceMgr_withdraw_last_trace(traces, i);
  };
  teld::Owned<Prop_destroy> whole(Reqan_get_conjunction(env, requirements));
  std::vector<SplitLasso> lassos;
  lassos.reserve(formulas.size());
  for (node_ptr f : formulas) {
    teld::Owned<Prop_destroy> part(Prop_create_partial(env, ExprMgr_not(em, f), Prop_Ltl));
    if (empty) reqan_prop_set_empty_fsm_bdd(part.get(), env);
    Prop_verify(part.get());
    const Prop_Status status = Prop_get_status(part.get());
    if (status == Prop_True) {
      // A group without a run: the whole has none.
      withdraw();
      Prop_set_status(whole.get(), Prop_True);
      return whole.release();
    }
    const int id = Prop_get_trace(part.get());
    SplitLasso l;
    // Only a decided group with a lasso as its witness merges.
    if (status != Prop_False || id <= traces_before || id > TraceMgr_get_size(traces) ||
        !split_lasso(TraceMgr_get_trace_at_index(traces, id - 1), &l)) {
      withdraw();
      return nullptr;
    }
    lassos.push_back(std::move(l));
  }
  const auto owned = split_owned(lassos[0].trace, vars, group_of_root, lassos.size());
  Trace_ptr merged = split_merge(lassos, owned);
  const int current = TraceMgr_get_current_trace_number(traces);
  withdraw();
  if (merged == nullptr) return nullptr;
  const int index = TraceMgr_register_trace(traces, merged);
  // The current trace stays the one it was, or the witness where it was
  // a group's.
  TraceMgr_set_current_trace_number(traces, current >= traces_before ? index : current);
  Prop_set_status(whole.get(), Prop_False);
  Prop_set_trace(whole.get(), index + 1);
  return whole.release();
}
