// Parameter cubes by incremental SAT BMC and the layered region search
// that drives the enumerator layer by layer over cardinality machines.
#include "extension/core/psynth/ParamBmc.h"
#include "extension/core/psynth/ParamIc3.h"
#include "extension/core/psynth/ParamZolt.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/be/be.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/SortingNetwork.h"
#include "extension/core/rbc/rbc.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

int psynth_verbose(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)); }

void mark(MarvoEnv_ptr env, const char* fmt, int value = 0) { param_mark(env, fmt, value); }

// Everything one enumeration holds, released on every way out of it.
struct IncrHeld {
  SatIncSolver_ptr solver = nullptr;     // the one incremental solver of the search
  Prop_ptr copy = nullptr;               // the property searched, with the machines it is checked on
  Prop_Rewriter_ptr rewriter = nullptr;  // its rewriting with monitor variables, if any
  ~IncrHeld() {
    if (solver != nullptr) SatIncSolver_destroy(solver);
    if (rewriter != nullptr) Prop_Rewriter_destroy(rewriter);
    if (copy != nullptr) Prop_destroy(copy);
  }
};

// The cube of the parameter values of the solver's model: all values
// without monotonicity, the true parameters under MONOPOS, the false ones
// (negated) under MONONEG.
node_ptr extract_cube(MarvoEnv_ptr env, BeEnc_ptr enc, SatSolver_ptr solver, Olist_ptr params, int monotonicity) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // Boolean frozen parameters are read off the model by their CNF
  // variables: the values a trace of the model would give them, without
  // decoding every variable of the model into one.
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  std::vector<int> cnf_of;
  bool direct = true;
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    if (!SymbTable_is_symbol_frozen_var(st, p) || !SymbTable_is_symbol_bool_var(st, p)) {
      direct = false;
      break;
    }
    be_ptr var = BeEnc_name_to_timed(enc, p, 0);
    cnf_of.push_back(Be_BeLiteral2CnfLiteral(be, Be_BeIndex2BeLiteral(be, Be_Var2Index(be, var))));
  }
  if (direct) {
    // Each parameter's value is read alone: the model's list would hold
    // every variable of the unrolling, once per cube.
    node_ptr cube = ExprMgr_true(exprs);
    std::size_t i = 0;
    for (node_ptr p : Olist_range<node_ptr>(params)) {
      const int v = cnf_of[i++];
      const int b = v > 0 ? SatSolver_get_cnf_value(solver, v) : -1;
      if (b >= 0)
        cube = param_cube_add(env, cube, p, b == 1 ? ExprMgr_true(exprs) : ExprMgr_false(exprs), monotonicity);
    }
    return cube;
  }
  NodeList_ptr symbols = NodeList_create();
  for (node_ptr p : Olist_range<node_ptr>(params)) NodeList_append(symbols, p);
  teld::Owned<Trace_destroy> trace(
      Trace_create(MarvoEnv_get_symb_table(env), "", TRACE_TYPE_CNTEXAMPLE, symbols, false));
  NodeList_destroy(symbols);
  Bmc_fill_trace_from_partial_cnf_model(enc, SatSolver_get_model(solver), 0, trace.get(), false);
  node_ptr cube = ExprMgr_true(exprs);
  for (TraceIter step = Trace_first_iter(trace.get()); step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    for (node_ptr p : Olist_range<node_ptr>(params)) {
      node_ptr value = Trace_step_get_value(trace.get(), step, p);
      if (value != Nil) cube = param_cube_add(env, cube, p, value, monotonicity);
    }
  }
  return cube;
}

}  // namespace

void param_mark(MarvoEnv_ptr env, const char* fmt, int value) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, fmt, value);
  StreamMgr_flush_streams(streams);
}

ParamSolutionMarks::ParamSolutionMarks(MarvoEnv_ptr e) : env(e), quiet(psynth_verbose(e) == 0) {}

void ParamSolutionMarks::solution() {
  if (!quiet) return;
  ++count;
  const auto now = std::chrono::steady_clock::now();
  if (now - since > std::chrono::seconds(2)) {
    param_mark(env, " +%d", count);
    since = now;
    count = 0;
  }
}

void ParamSolutionMarks::bound_done() {
  if (!quiet) return;
  if (count > 0) param_mark(env, " +%d", count);
  param_mark(env, ".");
  count = 0;
}

node_ptr param_cube_add(MarvoEnv_ptr env, node_ptr cube, node_ptr p, node_ptr value, int monotonicity) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (monotonicity == PSYNTH_MONO_NONE) {
    node_ptr literal = ExprMgr_is_true(exprs, value)    ? p
                       : ExprMgr_is_false(exprs, value) ? ExprMgr_not(exprs, p)
                                                        : ExprMgr_equal(exprs, p, value, nullptr);
    return ExprMgr_and(exprs, cube, literal);
  }
  if (monotonicity == PSYNTH_MONO_POS && ExprMgr_is_true(exprs, value)) return ExprMgr_and(exprs, cube, p);
  if (monotonicity == PSYNTH_MONO_NEG && ExprMgr_is_false(exprs, value)) {
    return ExprMgr_and(exprs, cube, ExprMgr_not(exprs, p));
  }
  return cube;
}

// The enumerator's solver, kept by one region search across its passes.
// Its permanent group holds the initial states and the blocking formulas
// that name no timed variable; every other part sits in a group of its
// own, so that a solve at bound k switches on exactly what the query of
// the bound holds: the steps 0..k-1 (a path of length k need not go on
// past k), the tableau of bound k, the restriction of the pass and the
// blocking formulas placed at k. The CNF of every step and tableau is
// made once per search, and the solver keeps what it learnt across the
// passes.
struct ParamBmcSession {
  MarvoEnv_ptr env;
  IncrHeld held;            // the solver and the property, released with the session
  bool invariant = false;   // an invariant: its tableau at k needs no loop
  BeFsm_ptr fsm = nullptr;  // the machine unrolled, its encoding and manager
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr be = nullptr;
  node_ptr formula = Nil;          // the (rewritten) formula whose tableau each bound adds
  int cnf_alg = 0;                 // the CNF conversion every group is made with
  std::vector<SatGroup> steps;     // steps[i]: from time i to i + 1
  std::vector<SatGroup> tableaux;  // tableaux[k]: the tableau of bound k, or none yet
  // The blocking list shared with the caller and how much of it the
  // solver holds; the formulas of it that name timed variables, and per
  // bound how many of those the bound's tableau group holds.
  Olist_ptr blocking = nullptr;
  int blocked = 0;                    // the formulas of `blocking` read so far
  Oiter unread = nullptr;             // where those not read yet start (the list's end once all are read)
  std::vector<be_ptr> timed_blocks;   // those of them that name timed variables
  std::vector<std::size_t> timed_at;  // timed_at[k]: how many of those the tableau group of k holds
  // The root literals of the restrictions over frozen names made so far.
  std::unordered_map<be_ptr, int> restriction_roots;
  // Per bound, the parameters' CNF literals preferred in its solves, and
  // whether every boolean parameter has one.
  Olist_ptr preferred_of = nullptr;  // the parameter list `preferred` was made for
  std::vector<std::pair<bool, std::vector<int>>> preferred;
  // The vertices whose definitional clauses the permanent group holds.
  std::unordered_set<const void*> converted;
  // The layers of a layered search: the parameters, the outputs of their
  // sorting network and the monotonicity that counts them; none outside
  // such a search.
  Olist_ptr layer_params = nullptr;
  Olist_ptr layer_outputs = nullptr;
  int layer_mono = 0;
  // Per bound k, what the session knows of the query of k under at most c
  // counted parameters: it has no model for every c up to unsat_upto[k]
  // (-1: none known). The blocking list only grows, so what was proved
  // stays proved. sat_from[k] is the lowest c a probe last found a model
  // for (a hint only: later blocking may have removed it), gap[k] how far
  // above its layer the next probe of k reaches.
  struct LayerKnowledge {
    int unsat_upto = -1;
    int sat_from = INT_MAX;
    int gap = INT_MAX;       // the first probe has no bound: its model gives one
    bool descended = false;  // a probe below a model's count was made
    // The cube of the last model a probe found, how many parameters that
    // model counts and how long the blocking list was then (-1: none): a
    // violation that stands while the list has not grown.
    node_ptr witness = Nil;
    int witness_count = -1;
    int witness_blocked = -1;
  };
  std::vector<LayerKnowledge> known;
  // The group holding "at most c counted" for the probes of layer c.
  std::unordered_map<int, SatGroup> layer_groups;
  bool groups_tracked = false;  // the solver keeps which variables each group's clauses hold
  explicit ParamBmcSession(MarvoEnv_ptr e) : env(e) {}
};

namespace {

constexpr SatGroup kNoGroup = 0;

void add_be(ParamBmcSession* s, SatGroup group, be_ptr f) {
  Bmc_Utils_add_be_into_inc_solver_positively(s->held.solver, group, Bmc_Utils_apply_inlining4inc(s->be, f), s->enc,
                                              s->cnf_alg);
}

// A formula over untimed names as a BE, and whether its BE at time k is
// the same at every time (it names frozen variables only).
be_ptr untimed_be(ParamBmcSession* s, node_ptr f) {
  return Bmc_Conv_Bexp2Be(s->enc, Compile_detexpr2bexpr(MarvoEnv_get_bdd_enc(s->env), f));
}
bool time_free(ParamBmcSession* s, be_ptr f) {
  return BeEnc_untimed_expr_to_timed(s->enc, f, 0) == BeEnc_untimed_expr_to_timed(s->enc, f, 1);
}

// Makes the steps up to time k and the tableau of bound k, once each.
void extend_to(ParamBmcSession* s, int k) {
  while (static_cast<int>(s->steps.size()) < k) {
    const int i = static_cast<int>(s->steps.size());
    const SatGroup step = SatIncSolver_create_group(s->held.solver);
    add_be(s, step, Bmc_Model_GetUnrolling(s->fsm, i, i + 1));
    s->steps.push_back(step);
  }
  if (static_cast<int>(s->tableaux.size()) <= k) {
    s->tableaux.resize(static_cast<std::size_t>(k) + 1, kNoGroup);
    s->timed_at.resize(static_cast<std::size_t>(k) + 1, 0);
  }
  SatGroup& tableau = s->tableaux[static_cast<std::size_t>(k)];
  if (tableau != kNoGroup) return;
  tableau = SatIncSolver_create_group(s->held.solver);
  // A violation of an LTL property is a run, and a path that stops is one
  // only when it loops back: one that ends in a state without successor is
  // no run of the model. An invariant is broken by the reachable state
  // alone.
  const int loop = Bmc_Utils_GetAllLoopbacks();
  add_be(s, tableau,
         s->invariant ? Bmc_Tableau_GetLtlTableau(s->fsm, s->formula, k, loop)
                      : Bmc_Tableau_GetAllLoops(s->fsm, s->formula, k, 0));
}

// Gives the solver the formulas of the blocking list it does not hold
// yet, and the bound k those that name timed variables, placed at k.
void sync_blocking(ParamBmcSession* s, Olist_ptr blocking, int k) {
  // One list serves every pass of the search.
  TELD_ASSERT(s->blocking == nullptr || s->blocking == blocking);
  s->blocking = blocking;
  // The list is only appended to: the end reached last time is where the
  // new formulas start, and an enumeration's solves do not walk the cubes
  // found before.
  if (s->blocked == 0) s->unread = Olist_first(blocking);
  for (; !Oiter_is_end(s->unread); s->unread = Oiter_next(s->unread)) {
    be_ptr block = untimed_be(s, static_cast<node_ptr>(Oiter_element(s->unread)));
    if (time_free(s, block)) {
      add_be(s, SatSolver_get_permanent_group(SAT_SOLVER(s->held.solver)), block);
    } else {
      s->timed_blocks.push_back(block);
    }
    ++s->blocked;
  }
  std::size_t& held = s->timed_at[static_cast<std::size_t>(k)];
  for (; held < s->timed_blocks.size(); ++held) {
    add_be(s, s->tableaux[static_cast<std::size_t>(k)], BeEnc_untimed_expr_to_timed(s->enc, s->timed_blocks[held], k));
  }
}

// The CNF literal of a restriction r over frozen names, 0 for a constant.
// The passes of a search restrict by the outputs of one sorting network,
// whose cones overlap: r is converted by the definitional translation,
// which names every subformula by a variable of its own with an
// equivalence, and only the vertices of r's cone that no restriction
// converted before are translated; their clauses go into the permanent
// group. Definitions of this kind hold for any value of the parameters,
// so they restrict nothing; a pass adds the unit of the root literal to
// its group.
int restriction_root(ParamBmcSession* s, be_ptr r) {
  const auto known = s->restriction_roots.find(r);
  if (known != s->restriction_roots.end()) return known->second;
  // The negation of a restriction made already is the negated root.
  const auto negated = s->restriction_roots.find(Be_Not(s->be, r));
  if (negated != s->restriction_roots.end() && negated->second != 0) return -negated->second;
  teld::Owned<Be_Cnf_Delete> cnf(Be_ConvertToCnfBeyond(s->be, r, s->converted));
  const int root = Be_Cnf_GetFormulaLiteral(cnf.get());
  if (root == INT_MAX) return 0;
  // The solver gets the clauses with their literals in increasing order,
  // the last one made first.
  teld::Owned<Be_Cnf_Delete> fresh(Be_Cnf_Create(r));
  Be_Cnf_SetFormulaLiteral(fresh.get(), root);
  Siter it;
  SLIST_FOREACH(Be_Cnf_GetClausesList(cnf.get()), it) {
    const int* clause = static_cast<const int*>(Siter_element(it));
    int n = 0;
    while (clause[n] != 0) n++;
    int* copy = static_cast<int*>(MMalloc(sizeof(int) * (static_cast<std::size_t>(n) + 1)));
    std::copy(clause, clause + n, copy);
    std::sort(copy, copy + n);
    copy[n] = 0;
    Slist_push(Be_Cnf_GetClausesList(fresh.get()), copy);
  }
  SatSolver_ptr solver = SAT_SOLVER(s->held.solver);
  SatSolver_add(solver, fresh.get(), SatSolver_get_permanent_group(solver));
  s->restriction_roots.emplace(r, root);
  return root;
}

// The CNF literals of the boolean parameters at time k that have one, in
// the order of params. Kept per bound once every one of them has its
// literal: the set cannot change after that.
const std::vector<int>& preferred_literals(ParamBmcSession* s, Olist_ptr params, int k) {
  if (s->preferred_of != params) {
    s->preferred.clear();
    s->preferred_of = params;
  }
  if (static_cast<int>(s->preferred.size()) <= k) s->preferred.resize(static_cast<std::size_t>(k) + 1);
  auto& [complete, literals] = s->preferred[static_cast<std::size_t>(k)];
  if (complete) return literals;
  literals.clear();
  complete = true;
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    if (!SymbTable_is_symbol_bool_var(MarvoEnv_get_symb_table(s->env), p)) continue;
    be_ptr at_k = BeEnc_name_to_timed(s->enc, p, k);
    const int cnf = Be_BeLiteral2CnfLiteral(s->be, Be_BeIndex2BeLiteral(s->be, Be_Var2Index(s->be, at_k)));
    if (cnf > 0) {
      literals.push_back(cnf);
    } else {
      complete = false;
    }
  }
  return literals;
}

// Whether every parameter is a frozen boolean with a CNF literal at time k
// among the preferred ones: then the cube of a model reads those literals
// alone.
bool all_frozen_preferred(ParamBmcSession* s, Olist_ptr params, int k) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(s->env);
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    if (!SymbTable_is_symbol_frozen_var(st, p)) return false;
  }
  return preferred_literals(s, params, k).size() == static_cast<std::size_t>(Olist_get_size(params));
}

// The group that restricts a probe to at most c counted parameters,
// kNoGroup when that bound is TRUE. Made once per c: the clauses the
// solver learns under it serve every later probe of c.
SatGroup layer_group(ParamBmcSession* s, int c) {
  const auto made = s->layer_groups.find(c);
  if (made != s->layer_groups.end()) return made->second;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(s->env);
  node_ptr bound = cardinality_bound(s->env, c, true, s->layer_mono, s->layer_params, s->layer_outputs);
  SatGroup group = kNoGroup;
  if (bound != Nil && !ExprMgr_is_true(exprs, bound)) {
    group = SatIncSolver_create_group(s->held.solver);
    be_ptr at_0 = BeEnc_untimed_expr_to_timed(s->enc, untimed_be(s, bound), 0);
    const int root = restriction_root(s, at_0);
    if (root != 0) {
      teld::Owned<Be_Cnf_Delete> unit(Be_Cnf_Create(at_0));
      Be_Cnf_SetFormulaLiteral(unit.get(), root);
      SatSolver_set_polarity(SAT_SOLVER(s->held.solver), unit.get(), 1, group);
    } else {
      add_be(s, group, at_0);
    }
  }
  s->layer_groups.emplace(c, group);
  return group;
}

// Whether the query of bound k (its steps and tableau in base) has a model
// with at most c counted parameters. Asked without preferred literals and
// with the saved phases: a refutation does not depend on the order the
// solver tries values in, and preferring the parameters' values makes the
// solver refute every layer pair by pair.
SatSolveResult probe_layer(ParamBmcSession* s, Olist_ptr base, int c) {
  SatSolver_ptr solver = SAT_SOLVER(s->held.solver);
  teld::Owned<Olist_destroy> groups(Olist_copy(base));
  const SatGroup group = layer_group(s, c);
  if (group != kNoGroup) Olist_append(groups.get(), reinterpret_cast<void*>(group));
  // The solver's polarity goes back on every way out, an interrupted
  // solve included.
  struct Polarity {
    SatSolver_ptr solver;
    SatPolarityMode mode;
    ~Polarity() { SatSolver_set_polarity_mode(solver, mode); }
  } kept{solver, SatSolver_get_polarity_mode(solver)};
  SatSolver_set_polarity_mode(solver, SAT_POLARITY_PHASE);
  return SatIncSolver_solve_groups(s->held.solver, groups.get());
}

// How many parameters the monotonicity counts in the solver's model (the
// true ones under MONOPOS, the false ones under MONONEG).
int counted_in_model(ParamBmcSession* s, int k) {
  const int counted = s->layer_mono == PSYNTH_MONO_POS ? 1 : 0;
  int count = 0;
  for (int cnf : preferred_literals(s, s->layer_params, k)) {
    count += SatSolver_get_cnf_value(SAT_SOLVER(s->held.solver), cnf) == counted ? 1 : 0;
  }
  return count;
}

// Whether the query of bound k under at most c counted parameters is known
// or shown to have no model, asking the solver at layers above c first:
// one refutation there settles every layer up to it, and the layers a
// search enters one by one mostly need none of their own. The reach above
// c doubles after each refutation and halves after each model.
bool layer_refuted(ParamBmcSession* s, Olist_ptr base, int k, int c) {
  if (static_cast<int>(s->known.size()) <= k) s->known.resize(static_cast<std::size_t>(k) + 1);
  ParamBmcSession::LayerKnowledge& known = s->known[static_cast<std::size_t>(k)];
  if (known.unsat_upto >= c) return true;
  const int n = Olist_get_size(s->layer_params);
  auto reach = [&]() {
    return known.gap >= n - c ? std::min(n, known.sat_from - 1) : std::min(c + known.gap, known.sat_from - 1);
  };
  for (int high = reach(); high > c; high = reach()) {
    const SatSolveResult answer = probe_layer(s, base, high);
    if (answer == SAT_RESULT_UNSAT) {
      known.unsat_upto = high;
      known.gap = std::min(2 * std::min(known.gap, n), n);
      return true;
    }
    if (answer != SAT_RESULT_SAT) return false;  // the query itself reports it
    // The model found counts at most high parameters: no layer from its
    // count on needs a probe at this bound.
    const int counted = counted_in_model(s, k);
    known.sat_from = std::min(high, counted);
    if (preferred_literals(s, s->layer_params, k).size() == static_cast<std::size_t>(Olist_get_size(s->layer_params))) {
      known.witness = extract_cube(s->env, s->enc, SAT_SOLVER(s->held.solver), s->layer_params, s->layer_mono);
      known.witness_count = counted;
      known.witness_blocked = s->blocked;
    }
    // The first model sends the next probe right below its count; later
    // ones halve the reach.
    if (known.descended) known.gap = std::max(1, std::min(known.gap, n) / 2);
    known.descended = true;
    TELD_ASSERT(reach() < high);  // each model lowers the reach, so the probes end
  }
  const SatSolveResult answer = probe_layer(s, base, c);
  if (answer == SAT_RESULT_UNSAT) {
    known.unsat_upto = c;
    return true;
  }
  if (answer == SAT_RESULT_SAT) known.sat_from = c;
  return false;
}

}  // namespace

void param_bmc_session_set_layers(ParamBmcSession* s, Olist_ptr params, Olist_ptr outputs, int monotonicity) {
  TELD_ASSERT(s->layer_outputs == nullptr || s->layer_outputs == outputs);
  s->layer_params = params;
  s->layer_outputs = outputs;
  s->layer_mono = monotonicity;
}

ParamBmcSession* param_bmc_session_create(MarvoEnv_ptr env, Prop_ptr property) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  std::unique_ptr<ParamBmcSession> s(new ParamBmcSession(env));
  IncrHeld& held = s->held;

  // An invariant is searched as the LTL property G of its expression.
  s->invariant = Prop_get_type(property) == Prop_Invar;
  if (s->invariant) {
    held.copy = Prop_create_partial(
        env, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_GLOBAL, Prop_get_expr(property), Nil), Prop_Ltl);
    Prop_set_scalar_sexp_fsm(held.copy, Prop_get_scalar_sexp_fsm(property));
    Prop_set_bool_sexp_fsm(held.copy, Prop_get_bool_sexp_fsm(property));
    Prop_set_be_fsm(held.copy, Prop_get_be_fsm(property));
  } else {
    held.copy = Prop_copy(property);
  }
  if (Prop_get_be_fsm(held.copy) == nullptr && MarvoEnv_has_value(env, ENV_BE_FSM)) {
    Prop_set_be_fsm(held.copy, MarvoEnv_get_be_fsm(env));
  }
  if (Prop_get_bool_sexp_fsm(held.copy) == nullptr && MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
    Prop_set_bool_sexp_fsm(held.copy, MarvoEnv_get_bool_fsm(env));
  }
  if (Prop_get_be_fsm(held.copy) == nullptr || Prop_get_bool_sexp_fsm(held.copy) == nullptr) {
    StreamMgr_print_error(streams, "Parameter Synthesis: the property to search has no BE machine\n");
    return nullptr;
  }
  // Input variables and next() in the formula become monitor variables; a
  // property that needs none comes back as a copy.
  held.rewriter = Prop_Rewriter_create(env, held.copy, static_cast<WffRewriteMethod>(1),
                                       static_cast<WffRewriterExpectedProperty>(0), PROP_REWRITER_BE_FSM,
                                       BOOL_ENC_CLIENT(MarvoEnv_get_bdd_enc(env)));
  Prop_Rewriter_make_monitor_vars_visible(held.rewriter);
  Prop_Rewriter_initialize_monitor_vars_to_false(held.rewriter);
  Prop_ptr work = Prop_Rewriter_rewrite(held.rewriter);
  s->fsm = Prop_get_be_fsm(work);
  s->enc = BeFsm_get_be_encoding(s->fsm);
  s->be = BeEnc_get_be_manager(s->enc);
  node_ptr bexp = Compile_detexpr2bexpr(MarvoEnv_get_bdd_enc(env), Prop_get_expr_core(work));
  s->formula = Wff2Nnf(env, ExprMgr_not(exprs, bexp));

  held.solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
  if (held.solver == nullptr) {
    StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n", get_sat_solver(opts));
    return nullptr;
  }
  // The enumeration's solves may then leave the variables of the steps and
  // tableaux of other bounds undecided (see param_bmc_session_incr).
  s->groups_tracked = SatIncSolver_track_groups(held.solver);
  s->cnf_alg = get_rbc2cnf_algorithm(opts);
  add_be(s.get(), SatSolver_get_permanent_group(SAT_SOLVER(held.solver)), Bmc_Model_GetInit0(s->fsm));
  return s.release();
}

void param_bmc_session_destroy(ParamBmcSession* s) {
  if (s == nullptr) return;
  Prop_Rewriter_update_original_property(s->held.rewriter);
  delete s;
}

node_ptr param_bmc_session_incr(ParamBmcSession* s, Prop_ptr property, node_ptr restriction, int monotonicity, int k,
                                int last_bound, Olist_ptr blocking, Olist_ptr params, bool stop_at_first,
                                int upto_layer, int beyond_layer) {
  MarvoEnv_ptr env = s->env;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (Prop_get_status(property) != Prop_Unchecked) {
    StreamMgr_print_error(streams, "Parameter Synthesis: the property to search is not unchecked\n");
    return Nil;
  }
  node_ptr result = ExprMgr_false(exprs);
  SatSolver_ptr solver = SAT_SOLVER(s->held.solver);
  const bool verbose = psynth_verbose(env) > 0;
  ParamSolutionMarks marks(env);

  // The restriction of this pass holds in every state of the path; over
  // frozen names that is once. Its group goes with the pass.
  struct PassGroup {
    SatIncSolver_ptr solver;
    SatGroup group = kNoGroup;
    ~PassGroup() {
      if (group != kNoGroup) SatIncSolver_destroy_group(solver, group);
    }
  } pass{s->held.solver};
  be_ptr restrict_be = nullptr;
  bool restrict_timed = false;
  int restricted = -1;  // the last time the restriction is placed at
  if (restriction != Nil && !ExprMgr_is_true(exprs, restriction)) {
    pass.group = SatIncSolver_create_group(s->held.solver);
    restrict_be = untimed_be(s, restriction);
    restrict_timed = !time_free(s, restrict_be);
    if (!restrict_timed) {
      be_ptr at_0 = BeEnc_untimed_expr_to_timed(s->enc, restrict_be, 0);
      const int root = restriction_root(s, at_0);
      if (root != 0) {
        teld::Owned<Be_Cnf_Delete> unit(Be_Cnf_Create(at_0));
        Be_Cnf_SetFormulaLiteral(unit.get(), root);
        SatSolver_set_polarity(SAT_SOLVER(s->held.solver), unit.get(), 1, pass.group);
      } else {
        add_be(s, pass.group, at_0);
      }
      restricted = INT_MAX;
    }
  }
  bool any = false;
  // What is proved of one layer serves the others only for the bounds of
  // the search's own cardinality network, over frozen names.
  const bool on_layers = s->layer_outputs != nullptr && !restrict_timed && monotonicity != PSYNTH_MONO_NONE &&
                         monotonicity == s->layer_mono;
  const bool layered = upto_layer >= 0 && on_layers;
  bool first_at_bound = true;  // no query of this bound was asked in this pass yet

  while (k <= last_bound) {
    ErrorMgr_poll_interrupt();
    node_ptr found = ExprMgr_false(exprs);
    if (verbose) {
      Logger_log(MarvoEnv_get_logger(env), "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    }
    extend_to(s, k);
    sync_blocking(s, blocking, k);
    for (; restrict_timed && restricted < k; ++restricted) {
      add_be(s, pass.group, BeEnc_untimed_expr_to_timed(s->enc, restrict_be, restricted + 1));
    }
    teld::Owned<Olist_destroy> groups(Olist_create());
    for (int i = 0; i < k; ++i)
      Olist_append(groups.get(), reinterpret_cast<void*>(s->steps[static_cast<std::size_t>(i)]));
    Olist_append(groups.get(), reinterpret_cast<void*>(s->tableaux[static_cast<std::size_t>(k)]));
    if (pass.group != kNoGroup) Olist_append(groups.get(), reinterpret_cast<void*>(pass.group));

    // A layer's query already refuted, or refuted by a probe, is not asked
    // again; the first query of a bound in a pass may probe.
    bool refuted = false;
    if (layered) {
      teld::Owned<Olist_destroy> base(Olist_copy(groups.get()));
      if (pass.group != kNoGroup) Olist_remove(base.get(), reinterpret_cast<void*>(pass.group));
      refuted = first_at_bound ? layer_refuted(s, base.get(), k, upto_layer)
                               : s->known.size() > static_cast<std::size_t>(k) &&
                                     s->known[static_cast<std::size_t>(k)].unsat_upto >= upto_layer;
    }
    first_at_bound = false;
    // A pass that asks for more than c counted parameters and stops at its
    // first violation is answered by a probe's model at this bound that
    // counts more than c, while the blocking list has not grown since:
    // that model satisfies every clause of this query.
    node_ptr witness = Nil;
    if (stop_at_first && beyond_layer >= 0 && on_layers && params == s->layer_params &&
        s->known.size() > static_cast<std::size_t>(k)) {
      const ParamBmcSession::LayerKnowledge& known = s->known[static_cast<std::size_t>(k)];
      if (known.witness != Nil && known.witness_count > beyond_layer && known.witness_blocked == s->blocked) {
        witness = known.witness;
      }
    }
    SatSolveResult answer = SAT_RESULT_UNSAT;
    if (witness != Nil) {
      answer = SAT_RESULT_SAT;
    } else if (refuted) {
      // Known to have no model.
    } else if (monotonicity != PSYNTH_MONO_NONE) {
      // Preferring one value of the parameters steers the solver towards
      // valuations with few counted parameters, hence small cubes.
      const std::vector<int>& literals = preferred_literals(s, params, k);
      Slist_ptr preferred = Slist_create();
      for (int cnf : literals) Slist_push(preferred, reinterpret_cast<void*>(static_cast<std::intptr_t>(cnf)));
      SatSolver_set_preferred_variables(solver, preferred);
      SatSolver_set_polarity_mode(solver, monotonicity == PSYNTH_MONO_NEG ? SAT_POLARITY_TRUE : SAT_POLARITY_FALSE);
      // Every model of the query assigns the whole unrolling the solver
      // holds, the steps and tableaux of every bound made so far, and an
      // enumeration asks for one model per cube. Only the asked groups'
      // variables are decided when every parameter is a preferred frozen
      // boolean: the cube reads nothing else, and the solver decides
      // preferred variables in any case.
      struct AskedOnly {
        SatIncSolver_ptr solver;
        ~AskedOnly() { SatIncSolver_set_decide_asked_groups_only(solver, false); }
      } asked_only{s->held.solver};
      SatIncSolver_set_decide_asked_groups_only(s->held.solver,
                                                s->groups_tracked && all_frozen_preferred(s, params, k));
      answer = SatIncSolver_solve_groups(s->held.solver, groups.get());
      SatSolver_clear_preferred_variables(solver);
      Slist_destroy(preferred);
    } else {
      answer = SatIncSolver_solve_groups(s->held.solver, groups.get());
    }
    if (layered && !refuted && answer == SAT_RESULT_UNSAT) {
      if (static_cast<int>(s->known.size()) <= k) s->known.resize(static_cast<std::size_t>(k) + 1);
      int& upto = s->known[static_cast<std::size_t>(k)].unsat_upto;
      upto = std::max(upto, upto_layer);
    }

    switch (answer) {
      case SAT_RESULT_SAT: {
        marks.solution();
        found = ExprMgr_or(exprs, found,
                           witness != Nil ? witness : extract_cube(env, s->enc, solver, params, monotonicity));
        any = true;
        break;
      }
      case SAT_RESULT_UNSAT:
        marks.bound_done();
        break;
      case SAT_RESULT_TIMEOUT:
      case SAT_RESULT_MEMOUT:
        ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
      case SAT_RESULT_ERROR:
        ErrorMgr_internal_error(errors,
                                "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
      default:
        ErrorMgr_internal_error(errors, "Bmc_GenSolveLtl: Unexpected value in sat result");
    }

    if (ExprMgr_is_false(exprs, found)) {
      ++k;
      first_at_bound = true;
      continue;
    }
    result = ExprMgr_or(exprs, result, found);
    if (stop_at_first) {
      if (!verbose) mark(env, "+");
      break;
    }
    // The next attempt at this bound, and every later one, excludes what
    // was just found.
    Olist_append(blocking, ExprMgr_not(exprs, found));
    if (ExprMgr_is_true(exprs, found)) break;
  }
  if (any) Prop_set_status(property, Prop_False);
  return result;
}

node_ptr param_bmc_incr(MarvoEnv_ptr env, Prop_ptr property, int monotonicity, int k, int last_bound,
                        Olist_ptr blocking, Olist_ptr params, bool stop_at_first) {
  if (Prop_get_status(property) != Prop_Unchecked) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Parameter Synthesis: the property to search is not unchecked\n");
    return Nil;
  }
  struct Held {
    ParamBmcSession* s;
    ~Held() { param_bmc_session_destroy(s); }
  } held{param_bmc_session_create(env, property)};
  if (held.s == nullptr) return Nil;
  return param_bmc_session_incr(held.s, property, Nil, monotonicity, k, last_bound, blocking, params, stop_at_first);
}

namespace {

// What one region search holds: the working property (a copy of the
// request's), the model without and with the current cardinality bound,
// the blocking formulas and the network's outputs. Released, and the bound
// option set to the bound reached, on every way out of the search.
struct SearchHeld {
  MarvoEnv_ptr env;
  Prop_ptr work = nullptr;
  ZoltPropRewriterGuard rewriter;  // over the SMT solver: the rewriter of work
  Prop_ptr rewritten = nullptr;    // the property it made, which the search works on
  SexpFsm_ptr pristine = nullptr;
  SexpFsm_ptr working = nullptr;
  Olist_ptr blocking = nullptr;
  Olist_ptr outputs = nullptr;
  ParamBmcSession* session = nullptr;  // over the SAT solver: the enumerator's solver
  explicit SearchHeld(MarvoEnv_ptr e) : env(e) {}
  ~SearchHeld() {
    param_bmc_session_destroy(session);
    if (outputs != nullptr) Olist_destroy(outputs);
    if (blocking != nullptr) Olist_destroy(blocking);
    if (working != nullptr) SexpFsm_destroy(working);
    if (pristine != nullptr) SexpFsm_destroy(pristine);
    if (rewriter.get() != nullptr) {
      Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
      rewriter.reset();
    }
    if (work != nullptr) Prop_destroy(work);
  }
};

enum class Step { Head, UpTo, Beyond, Prepare, Engine, Nothing, Decide, Check, Next, Stall, Stop };

// Gives the working property the working scalar machine and, over the SAT
// solver unless scalar_only, the boolean and BE machines made from it.
void prepare_machines(MarvoEnv_ptr env, Prop_ptr work, SexpFsm_ptr working, bool scalar_only) {
  if (scalar_only) {
    Prop_set_scalar_sexp_fsm(work, working);
    return;
  }
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr det = SymbTable_get_layer(st, "determ");
  if (det == nullptr) det = SymbTable_get_layer(st, "model");
  teld::Owned<BoolSexpFsm_destroy> bool_fsm(
      BoolSexpFsm_create_from_scalar_fsm(working, MarvoEnv_get_bdd_enc(env), det));
  teld::Owned<BeFsm_destroy> be_fsm(BeFsm_create_from_sexp_fsm(MarvoEnv_get_be_enc(env), bool_fsm.get()));
  Prop_set_bool_sexp_fsm(work, bool_fsm.get());
  Prop_set_be_fsm(work, be_fsm.get());
  Prop_set_scalar_sexp_fsm(work, working);
}

// Reports the cubes of a new violating part, one call per disjunct of its
// negation normal form with its conjuncts in order; false when the
// callback asks to stop.
bool report_cubes(MarvoEnv_ptr env, node_ptr found, const ParamConfig& config) {
  node_ptr nnf = Wff2Nnf(env, found);
  Olist_ptr disjuncts = Olist_create();
  std::vector<node_ptr> todo{nnf};
  while (!todo.empty()) {
    node_ptr d = todo.back();
    todo.pop_back();
    if (d != Nil && node_get_type(d) == OR) {
      todo.push_back(cdr(d));
      todo.push_back(car(d));
    } else {
      Olist_append(disjuncts, d);
    }
  }
  bool go_on = true;
  for (node_ptr d : Olist_range<node_ptr>(disjuncts)) {
    Olist_ptr conjuncts = Olist_create();
    std::vector<node_ptr> parts{d};
    while (!parts.empty()) {
      node_ptr c = parts.back();
      parts.pop_back();
      if (c != Nil && node_get_type(c) == AND) {
        parts.push_back(cdr(c));
        parts.push_back(car(c));
      } else if (c != Nil && node_get_type(c) != TRUE) {
        Olist_append(conjuncts, c);
      }
    }
    go_on = config.region_cb(conjuncts, config.user_data);
    Olist_destroy(conjuncts);
    if (!go_on) break;
  }
  Olist_destroy(disjuncts);
  return go_on;
}

// Over the SAT solver every pass asks the enumerator's one solver, made
// from the model without a cardinality bound; a pass's bound goes to it
// as the restriction of that pass, and the pass's working machine is made
// only when the completeness check reads it: the layer and phase it is due
// for.
struct PendingMachine {
  bool due = false;
  int c = 0;
  bool up_to = true;
};

// One region search under way: the request, what it holds, and the
// counters and flags its steps read and set.
struct RegionSearch {
  MarvoEnv_ptr env;
  Olist_ptr params;
  const ParamConfig& config;
  bool smt;    // over the SMT solver, else over the SAT solver
  bool klive;  // k-liveness: the completeness check closes the search
  OptsHandler_ptr opts;
  ExprMgr_ptr exprs;
  MasterPrinter_ptr wff;
  Logger_ptr logger;
  int verbose;
  SearchHeld held;
  ZoltEnc_ptr zenc = nullptr;      // over the SMT solver: the environment's encoder
  Prop_ptr work = nullptr;         // the property the search works on
  int n = 0;                       // the number of parameters
  int last_layer = 0;              // `atmost` - 1, or n without it
  bool cut = false;                // the `atmost` bound leaves valuations out
  node_ptr found_all = Nil;        // the disjunction of every cube found
  int K = 0;                       // the current bound
  int kstart = 0;                  // the bound the enumerator starts at
  int kmin = 0;                    // the lowest bound an enumerator left
  int c = 0, cmax = 0;             // the current layer, and the highest entered
  bool up_to = true;               // the phase: at most c counted parameters, else at least c
  int retries = 0;                 // passes in a row without a new cube
  bool collect = true;             // found cubes are added, blocked and reported; else the first one stops the pass
  bool run = true;                 // the enumerator runs in this pass
  bool verify;                     // the completeness check runs after this pass
  bool strict;                     // each layer is checked before it is left
  bool layered;                    // `layer_check` or `layering`
  int passes = 0, previous = -1;   // passes that found a cube or raised the bound; their count at the last NEXT
  bool stalled = false;            // the previous pass added nothing
  bool cut_short = false;          // a callback or an unanswered check ended the search
  bool proved = false;             // a non-layered search proved no further violation exists
  bool sat_combinational = false;  // an invariant whose transition relation is TRUE
  bool jump = false;               // the search is one pass over the last layer
  node_ptr restriction = Nil;      // over the SAT solver: the pass's cardinality bound
  PendingMachine pending;
  bool unanswered = false;  // an enumerator gave no answer: the search has no region

  RegionSearch(MarvoEnv_ptr e, Olist_ptr p, const ParamConfig& cfg, bool over_smt, bool with_klive)
      : env(e),
        params(p),
        config(cfg),
        smt(over_smt),
        klive(with_klive),
        opts(MarvoEnv_get_opts_handler(e)),
        exprs(MarvoEnv_get_expr_mgr(e)),
        wff(MarvoEnv_get_wff_printer(e)),
        logger(MarvoEnv_get_logger(e)),
        verbose(psynth_verbose(e)),
        held(e),
        verify(with_klive),
        strict(cfg.layer_check),
        layered(cfg.layer_check || cfg.layering) {}
};

// The working property, the pristine and working machines, the blocking
// list, the layers and flags, and the sorting network's outputs; false
// when there is no model to search.
bool search_start(RegionSearch& s, Prop_ptr property, int bound) {
  MarvoEnv_ptr env = s.env;
  SearchHeld& held = s.held;
  held.work = Prop_copy(property);
  if (Prop_get_scalar_sexp_fsm(held.work) == nullptr) Prop_set_environment_fsms(env, held.work);
  if (s.smt) {
    s.zenc = Zolt_get_zolt_encoding(env);
    if (s.zenc == nullptr || Prop_get_scalar_sexp_fsm(held.work) == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parameter Synthesis: no model to search is built\n");
      return false;
    }
    // Inputs and next() in the property become monitor variables the
    // encoder sees; the rewriter goes with the search.
    ZoltEnc_reset_assertions(s.zenc);
    held.rewriter.reset(
        ZoltPropRewriter_create(env, held.work, static_cast<WffRewriteMethod>(1), false, s.zenc, nullptr));
    held.rewritten = Prop_Rewriter_rewrite(PROP_REWRITER(held.rewriter.get()));
  } else if (Prop_get_scalar_sexp_fsm(held.work) == nullptr || !MarvoEnv_has_value(env, ENV_BE_ENCODER)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parameter Synthesis: no model to search is built\n");
    return false;
  }
  s.work = held.rewritten != nullptr ? held.rewritten : held.work;
  held.pristine = SexpFsm_copy(Prop_get_scalar_sexp_fsm(s.work));
  held.working = SexpFsm_copy(held.pristine);
  held.blocking = Olist_create();

  s.n = Olist_get_size(s.params);
  s.last_layer = s.config.atmost >= 1 ? s.config.atmost - 1 : s.n;
  s.cut = s.n > s.last_layer;
  s.found_all = ExprMgr_false(s.exprs);
  s.K = bound;
  s.kmin = s.K;
  // A combinational invariant needs no deeper bound than 0: what BMC finds
  // at bound 0 is all there is.
  node_ptr trans = SexpFsm_get_trans(held.pristine);
  s.sat_combinational = Prop_get_type(s.work) == Prop_Invar && (trans == Nil || ExprMgr_is_true(s.exprs, trans));
  // Over the SMT solver such an invariant cut by `atmost` is searched in
  // one pass over its last layer.
  s.jump = s.sat_combinational && s.smt && s.cut;

  if (s.verbose == 0) mark(env, "[");
  held.outputs = sorting_network(env, s.params);
  if (!s.layered) prepare_machines(env, s.work, held.working, true);
  return true;
}

Step search_head(RegionSearch& s) {
  if (s.jump) s.c = s.last_layer;
  if (!s.layered) return s.run ? Step::Engine : Step::Nothing;
  if (s.smt) {
    SexpFsm_destroy(s.held.working);
    s.held.working = SexpFsm_copy(s.held.pristine);
  }
  if (s.stalled) return Step::Stall;
  if (ExprMgr_is_true(s.exprs, s.found_all)) return Step::Stop;
  s.c += 1;
  s.cmax = std::max(s.cmax, s.c);
  if (s.c <= s.last_layer || !s.cut) {
    s.verify = s.strict;
  } else {
    s.verify = s.klive;
    s.strict = true;
  }
  s.retries = 0;
  s.collect = true;
  s.run = true;
  return Step::UpTo;
}

// UP-TO and BEYOND: the layer's cardinality bound, at most (up_to) or at
// least c counted parameters.
Step search_up_to_or_beyond(RegionSearch& s, bool up_to) {
  s.up_to = up_to;
  s.restriction = cardinality_bound(s.env, s.c, s.up_to, s.config.monotonicity, s.params, s.held.outputs);
  if (s.smt) {
    teld::Owned<SexpFsm_destroy> bound_fsm(
        get_cardinality_sexp(s.env, s.c, s.up_to, s.config.monotonicity, s.params, s.held.outputs));
    SexpFsm_apply_synchronous_product(s.held.working, bound_fsm.get());
  } else {
    s.pending = PendingMachine{true, s.c, s.up_to};
  }
  if (s.verbose == 0) mark(s.env, s.up_to ? "(%d)" : "(>%d)", s.c);
  return Step::Prepare;
}

Step search_prepare(RegionSearch& s) {
  if (s.smt) prepare_machines(s.env, s.work, s.held.working, true);
  return s.run ? Step::Engine : Step::Nothing;
}

Step search_engine(RegionSearch& s) {
  MarvoEnv_ptr env = s.env;
  SearchHeld& held = s.held;
  const ParamConfig& config = s.config;
  Prop_set_status(s.work, Prop_Unchecked);
  int left = s.K;
  node_ptr found = Nil;
  if (!s.smt) {
    if (held.session == nullptr) {
      teld::Owned<Prop_destroy> model(Prop_copy(s.work));
      prepare_machines(env, model.get(), held.pristine, false);
      held.session = param_bmc_session_create(env, model.get());
      if (held.session != nullptr && s.layered) {
        param_bmc_session_set_layers(held.session, s.params, held.outputs, config.monotonicity);
      }
    }
    if (held.session != nullptr) {
      found = param_bmc_session_incr(held.session, s.work, s.restriction, config.monotonicity, s.kstart, s.K,
                                     held.blocking, s.params, !s.collect, s.layered && s.up_to ? s.c : -1,
                                     s.layered && !s.up_to ? s.c : -1);
    }
  } else if (Prop_get_type(s.work) == Prop_Invar) {
    found = param_zolt_bmc_invar(env, s.zenc, held.blocking, s.work, config.monotonicity, s.kstart, s.K, s.params,
                                 !s.collect);
  } else {
    found = param_zolt_sbmc_zigzag_incr(env, s.zenc, s.work, config.monotonicity, s.kstart, &left, held.blocking,
                                        !s.collect, s.collect, s.params);
  }
  s.kmin = std::min(s.kmin, left);
  if (found == Nil) {
    // No answer is never taken for "nothing found".
    if (s.verbose == 0) mark(env, "]\n");
    s.unanswered = true;
    return Step::Stop;
  }
  if (s.verbose > 0) Logger_nlog(s.logger, s.wff, "Current region: %N\n", s.found_all);
  if (ExprMgr_is_false(s.exprs, found)) return Step::Nothing;
  s.passes += 1;
  if (!s.collect) return Step::Decide;
  s.found_all = ExprMgr_or(s.exprs, s.found_all, found);
  if (config.region_cb != nullptr) {
    if (s.verbose == 0) mark(env, "\n");
    const bool go_on = report_cubes(env, found, config);
    if (s.verbose == 0) mark(env, "\n");
    if (!go_on) {
      s.cut_short = true;
      return Step::Stop;
    }
  }
  return Step::Decide;
}

Step search_nothing(RegionSearch& s) {
  if (s.config.layering) s.verify = s.strict;
  return Step::Decide;
}

Step search_decide(const RegionSearch& s) {
  if (s.verify) return Step::Check;
  return s.layered ? Step::Next : Step::Stop;
}

Step search_check(RegionSearch& s) {
  MarvoEnv_ptr env = s.env;
  SearchHeld& held = s.held;
  if (s.verbose > 0) Logger_log(s.logger, "\nPARAM-LTL: IC3 check started.\n");
  if (s.sat_combinational) {
    if (s.verbose == 0 && (!s.layered || s.strict)) mark(env, "(SC!)");
    if (s.verbose > 0) Logger_log(s.logger, "\nPARAM-LTL: No more solutions.\n");
    if (!s.layered) s.proved = true;
    return s.layered ? Step::Next : Step::Stop;
  }
  if (s.verbose == 0 && (!s.layered || s.strict)) mark(env, "(C)");
  if (s.pending.due) {
    // The pass's machine: the model under the pass's cardinality bound.
    SexpFsm_destroy(held.working);
    held.working = SexpFsm_copy(held.pristine);
    teld::Owned<SexpFsm_destroy> bound_fsm(
        get_cardinality_sexp(env, s.pending.c, s.pending.up_to, s.config.monotonicity, s.params, held.outputs));
    SexpFsm_apply_synchronous_product(held.working, bound_fsm.get());
    prepare_machines(env, s.work, held.working, true);
    s.pending.due = false;
  }
  (void)check_compleness_with_ic3(env, s.found_all, s.work, s.params, s.kstart, s.smt);
  if (Prop_get_status(s.work) == Prop_True) {
    if (s.verbose > 0) Logger_log(s.logger, "\nPARAM-LTL: No more solutions.\n");
    if (!s.layered) s.proved = true;
    return s.layered ? Step::Next : Step::Stop;
  }
  if (Prop_get_status(s.work) != Prop_False) {
    // An engine that gave no answer is no proof that violations
    // remain: raising the bound would search on blindly. The region
    // holds up to the bound reached and is marked so.
    if (s.verbose > 0) Logger_log(s.logger, "\nPARAM-LTL: IC3 check gave no answer.\n");
    s.cut_short = true;
    return Step::Stop;
  }
  const int raised = s.K + 3;
  if (s.verbose == 0) mark(env, "+");
  if (s.verbose > 0) Logger_log(s.logger, "\nPARAM-LTL: Uncomplete results, increasing K to %d.\n", raised);
  if (s.verbose == 0) mark(env, "\n>>[k%d]: ", raised);
  s.passes += 1;
  if (s.up_to && s.strict) s.c -= 1;
  s.kstart = s.strict && s.layered ? 0 : s.kmin;
  s.K = raised;
  if (s.config.bound < 0) set_bmc_pb_length(s.opts, s.K);
  return Step::Next;
}

Step search_next(RegionSearch& s) {
  if (s.up_to && s.config.layer_cb != nullptr && !s.config.layer_cb(s.c, s.config.user_data)) {
    s.cut_short = true;
    return Step::Stop;
  }
  if (s.c > s.last_layer) return Step::Stop;
  s.stalled = s.passes == s.previous;
  s.previous = s.passes;
  return Step::Head;
}

Step search_stall(RegionSearch& s) {
  s.stalled = false;
  s.retries += 1;
  if (s.retries > 2 || ExprMgr_is_true(s.exprs, s.found_all) || (s.retries > 1 && s.strict)) return Step::Stop;
  if (s.retries == 1) {
    if (s.c < s.cmax) {
      s.c += 1;
      s.retries = 0;
      return s.up_to ? Step::UpTo : Step::Beyond;
    }
    // Probe for any violation with more counted parameters.
    s.collect = false;
    s.verify = false;
    s.run = true;
    return Step::Beyond;
  }
  if (!s.klive) return Step::Stop;
  if (s.c < s.cmax) {
    s.c += 1;
    s.retries = 1;
    return s.up_to ? Step::UpTo : Step::Beyond;
  }
  if (s.verbose == 0) mark(s.env, "(any)");
  return Step::Stop;
}

// The region is the complement of what was found; the bound option keeps
// the bound reached.
node_ptr search_end(RegionSearch& s, bool* complete) {
  if (s.verbose == 0) mark(s.env, "]\n");
  // A bound taken from the option stays there as the one reached.
  if (s.config.bound < 0) set_bmc_pb_length(s.opts, s.K);
  node_ptr region = ExprMgr_not(s.exprs, s.found_all);
  if (s.verbose > 0) Logger_nlog(s.logger, s.wff, "REGION FOUND = %N\n", region);
  // Only a search that found every valuation violating, or proved that no
  // further violation exists, has a region for every path.
  if (complete != nullptr) *complete = ExprMgr_is_true(s.exprs, s.found_all) || (s.proved && !s.cut_short);
  return region;
}

}  // namespace

node_ptr param_compute_region_bmc_int(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool klive,
                                      ParamConfig config, bool smt, bool* complete) {
  if (complete != nullptr) *complete = false;
  if (!config.universal || !config.complete) error_unreachable_code();
  RegionSearch s(env, params, config, smt, klive);
  if (!search_start(s, property, bound)) return Nil;

  Step step = Step::Head;
  while (step != Step::Stop) {
    // Layers are entered one by one (a jump goes straight to the last), a
    // pass starts no deeper than its bound, and STALL counts at most three
    // passes in a row without a new cube before it stops.
    TELD_ASSERT(s.c >= 0 && (s.jump || s.c <= s.cmax) && 0 <= s.kstart && s.kstart <= s.K && s.kmin <= s.K);
    TELD_ASSERT(s.retries >= 0 && s.retries <= 3);
    switch (step) {
      case Step::Head:
        step = search_head(s);
        break;
      case Step::UpTo:
      case Step::Beyond:
        step = search_up_to_or_beyond(s, step == Step::UpTo);
        break;
      case Step::Prepare:
        step = search_prepare(s);
        break;
      case Step::Engine:
        step = search_engine(s);
        break;
      case Step::Nothing:
        step = search_nothing(s);
        break;
      case Step::Decide:
        step = search_decide(s);
        break;
      case Step::Check:
        step = search_check(s);
        break;
      case Step::Next:
        step = search_next(s);
        break;
      case Step::Stall:
        step = search_stall(s);
        break;
      case Step::Stop:
        break;
    }
  }
  if (s.unanswered) return Nil;
  return search_end(s, complete);
}

node_ptr param_compute_region_bmc_ltl(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool smt,
                                      ParamConfig config, bool* complete) {
  return param_compute_region_bmc_int(env, property, params, bound, false, config, smt, complete);
}

node_ptr param_compute_region_bmc_klive_ltl(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool smt,
                                            ParamConfig config, bool* complete) {
  return param_compute_region_bmc_int(env, property, params, bound, true, config, smt, complete);
}

node_ptr param_compute_region_bmc_ic3_invar(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound,
                                            ParamConfig config) {
  return param_compute_region_bmc_int(env, property, params, bound, true, config, false, nullptr);
}
