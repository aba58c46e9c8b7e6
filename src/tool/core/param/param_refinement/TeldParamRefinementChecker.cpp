// The parametric refinement checker: preparation of a copy of the
// specification, and region narrowing per obligation.
#include "tool/core/param/param_refinement/TeldParamRefinementChecker.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/compile/TeldAsyncVars.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/param/param_refinement/TeldGetParamRegion.h"
#include "tool/core/param/param_refinement/TeldParamBounds.h"
#include "tool/core/param/param_refinement/TeldParamRefinement.h"
#include "tool/core/param/param_refinement/TeldParamRefinementResult.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNode.h"

struct ParamRefinementChecker_TAG {
  MarvoEnv_ptr env;
  TeldInstantiator_ptr instantiator;              // the caller's specification; not owned
  TeldAssignmentsCollector_ptr collector;         // owned until the preparation ends
  ParamCheckRefinementResult_ptr result;          // filled by the checks; the caller's
  ParamCheckRefinementResult_ptr made = nullptr;  // the one made at creation while nobody else holds it
  TeldInstantiator_ptr prepared = nullptr;        // over the prepared copy; owned
  std::map<node_ptr, hash_ptr> ranges;            // type name -> parameter -> CONS(least, greatest); owned
  std::map<node_ptr, Set_t> candidates;           // type name -> candidate assignments; owned
  TeldEngine algorithm = TeldEngine::Auto;        // the engine of the obligation checks
  int alg_bound = -1;                             // the bounded engines' path length (<= 0: theirs)
  int assign_bound = 1;                           // the most assignments enumerated per type
  CheckRefinementDumper_ptr dumper = nullptr;     // the caller's report writer; not owned, not consulted
  TeldOutputMgr_ptr manager = nullptr;            // the caller's output manager; not owned, its format read
  bool summarize = false;                         // the caller's summary mode; not consulted
};

ParamRefinementChecker_ptr ParamRefinementChecker_create(TeldInstantiator_ptr instantiator,
                                                         TeldAssignmentsCollector_ptr collector) {
  auto* self = new ParamRefinementChecker_TAG();
  self->env = TeldInstantiator_get_environment(instantiator);
  self->instantiator = instantiator;
  self->collector = collector;
  self->result = ParamCheckRefinementResult_create(instantiator);
  self->made = self->result;
  TeldAssignmentsGetter_set_bound(TeldAssignmentsCollector_get_getter(collector), self->assign_bound);
  return self;
}

void ParamRefinementChecker_destroy(ParamRefinementChecker_ptr self) {
  if (self == nullptr) return;
  TeldAssignmentsCollector_destroy(self->collector);
  for (auto& [name, table] : self->ranges) free_assoc(table);
  for (auto& [name, set] : self->candidates) Set_ReleaseSet(set);
  if (self->prepared != nullptr) TeldInstantiator_destroy(self->prepared);
  if (self->made != nullptr) ParamCheckRefinementResult_destroy(self->made);
  delete self;
}

void ParamRefinementChecker_set_algorithm(ParamRefinementChecker_ptr self, TeldEngine engine) {
  self->algorithm = engine;
}
void ParamRefinementChecker_set_alg_bound(ParamRefinementChecker_ptr self, int bound) { self->alg_bound = bound; }
void ParamRefinementChecker_set_assign_bound(ParamRefinementChecker_ptr self, int bound) {
  self->assign_bound = bound;
  if (self->collector != nullptr) {
    TeldAssignmentsGetter_set_bound(TeldAssignmentsCollector_get_getter(self->collector), bound);
  }
}
TeldEngine ParamRefinementChecker_get_algorithm(ParamRefinementChecker_ptr self) { return self->algorithm; }
int ParamRefinementChecker_get_alg_bound(ParamRefinementChecker_ptr self) { return self->alg_bound; }
int ParamRefinementChecker_get_assign_bound(ParamRefinementChecker_ptr self) { return self->assign_bound; }
CheckRefinementDumper_ptr ParamRefinementChecker_get_dumper(ParamRefinementChecker_ptr self) { return self->dumper; }
void ParamRefinementChecker_set_dumper(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper) {
  self->dumper = dumper;
}
TeldOutputMgr_ptr ParamRefinementChecker_get_manager(ParamRefinementChecker_ptr self) { return self->manager; }
void ParamRefinementChecker_set_manager(ParamRefinementChecker_ptr self, TeldOutputMgr_ptr manager) {
  self->manager = manager;
}
bool ParamRefinementChecker_get_summarize(ParamRefinementChecker_ptr self) { return self->summarize; }
void ParamRefinementChecker_set_summarize(ParamRefinementChecker_ptr self) { self->summarize = true; }
void ParamRefinementChecker_unset_summarize(ParamRefinementChecker_ptr self) { self->summarize = false; }

ParamCheckRefinementResult_ptr ParamRefinementChecker_get_result(ParamRefinementChecker_ptr self) {
  // Handed out: the caller's from now on.
  if (self->result == self->made) self->made = nullptr;
  return self->result;
}
void ParamRefinementChecker_set_result(ParamRefinementChecker_ptr self, ParamCheckRefinementResult_ptr result) {
  // The one made at creation that nobody took would be lost.
  if (self->made != nullptr && self->made != result) ParamCheckRefinementResult_destroy(self->made);
  self->made = nullptr;
  self->result = result;
}

namespace {

// The row that runs the engine on this specification: bmc is SAT bounded
// model checking on a finite-state specification and SMT bounded model
// checking on one that needs the SMT solver, as for the plain refinement.
const TeldEngineRow& prc_engine_row(MarvoEnv_ptr env, TeldSpec_ptr spec, TeldEngine engine) {
  const TeldEngineModel model = TeldSpec_is_zoltrix_required(spec) ? TELD_ENGINE_SMT_MODEL : TELD_ENGINE_FINITE_MODEL;
  for (const TeldEngineRow& row : TeldEngine_rows()) {
    if (row.engine == engine && (row.model == TELD_ENGINE_ANY_MODEL || row.model == model)) return row;
  }
  return TeldEngine_row(env, engine);
}

bool prc_is(node_ptr n, int kind) { return n != Nil && node_get_type(n) == kind; }

// A flag set for one check, and put back as it was after it.
struct PrcFlagScope {
  MarvoEnv_ptr env;
  const char* name;
  bool had;
  bool held;
  PrcFlagScope(MarvoEnv_ptr e, const char* n)
      : env(e), name(n), had(MarvoEnv_has_flag(e, n)), held(MarvoEnv_get_flag(e, n)) {
    MarvoEnv_set_flag(env, name, true);
  }
  ~PrcFlagScope() {
    if (had) {
      MarvoEnv_set_flag(env, name, held);
    } else {
      MarvoEnv_remove_flag(env, name);
    }
  }
  PrcFlagScope(const PrcFlagScope&) = delete;
  PrcFlagScope& operator=(const PrcFlagScope&) = delete;
};

// The answer of the satisfiability check of an obligation. With the BDD
// engine in discrete time it is asked first in a placed order, with dynamic
// reordering held back until the diagrams are large (the parameters on
// top, each tableau variable by the stage it reads): a parametric
// obligation reads s[n - 1].y for a frozen n, which is exponential with the
// parameter's bits below the stages, and each reordering of an array of
// stages sifts every variable across all the others. Its atoms over one
// parameter (i < n guarding stage i, n - 1 = i selecting it) are read there
// through thresholds of the parameter, each placed by its stage: with the
// bits on top, every set of the fixpoints holds one copy of the stages
// below per value, where one threshold per stage selects them in a chain.
// A holding or a failing answer is taken from that check, whose
// counterexample shows the parameter at the value its thresholds tell (the
// region is then read from it by the obligation's instances); an undecided
// one is asked again as before. In timed time the untimed check reads the
// same thresholds: a clause of IC3 that names a stage's presence takes one
// literal of them, and one that selects a value two, where the bits take a
// cube per value; the placed order also lets a clock-free problem take the
// BDD first pass, placed as in discrete time. That pass is taken on the
// first ask of an obligation alone: it can only show that the obligation
// holds, so once that ask has failed, each later one (the obligation with
// the values shown failing taken out) would pay for a whole BDD check that
// finds the next violation before the engines find it again.
CrrVerdict prc_answer(MarvoEnv_ptr env, TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr obligation,
                      const TeldEngineRow& row, int bound, bool first_ask, bool* lasso_only) {
  auto ask = [&] {
    return TeldSat_check_satisfiability(spec, comp, obligation, row, 0, TELD_SAT_REFINEMENT_PROBLEM, bound, true,
                                        lasso_only);
  };
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  if (row.proxy == ReqanProxyAlg::Bdd && domain == TELD_TIME_DISCRETE) {
    PrcFlagScope placed(env, LTL_PLACED_ORDER_FLAG);
    PrcFlagScope thresholds(env, TELD_SAT_THRESHOLDS_FLAG);
    const CrrVerdict answer = ask();
    if (answer == CRR_VERDICT_OK || answer == CRR_VERDICT_NOT_OK) return answer;
  }
  if (domain == TELD_TIME_TIMED) {
    std::optional<PrcFlagScope> placed;
    if (first_ask) placed.emplace(env, LTL_PLACED_ORDER_FLAG);
    PrcFlagScope thresholds(env, TELD_SAT_THRESHOLDS_FLAG);
    return ask();
  }
  return ask();
}

// A type with bounds over parameters at its widest: array sizes and range
// ends replaced by their greatest (least, for a lower end) values.
node_ptr prc_widest_type(TeldComponent_ptr comp, hash_ptr ranges, node_ptr type) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (type == Nil) return type;
  if (prc_is(type, TWODOTS)) {
    auto end = [&](node_ptr e, bool upper) {
      return prc_is(e, NUMBER)
                 ? e
                 : TeldParamRefinement_resolve_bounds_with_assoc(comp, ranges, teld_param_normal(env, e), upper);
    };
    return NodeMgr_find_node(nodes, TWODOTS, end(car(type), false), end(cdr(type), true));
  }
  if (prc_is(type, ARRAY_TYPE)) {
    return NodeMgr_find_node(nodes, ARRAY_TYPE, prc_widest_type(comp, ranges, car(type)),
                             prc_widest_type(comp, ranges, cdr(type)));
  }
  return type;
}

// Whether n holds a name anywhere below it.
bool prc_has_name(node_ptr n) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  if (kind == ATOM) return true;
  if (kind == NUMBER) return false;
  return prc_has_name(car(n)) || prc_has_name(cdr(n));
}

// Whether n holds an array element whose index holds a name.
bool prc_has_named_index(node_ptr n) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  if (kind == ATOM || kind == NUMBER) return false;
  if (kind == ARRAY && prc_has_name(cdr(n))) return true;
  return prc_has_named_index(car(n)) || prc_has_named_index(cdr(n));
}

void prc_prepare_component(ParamRefinementChecker_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->prepared);
  node_ptr name = TeldComponent_get_name(comp);
  Set_t set = nullptr;
  if (TeldAssignmentsCollector_collect_for_check_refinement(self->collector, comp, Nil, &set)) {
    Teld_warning_or_error_message(
        env, false, "Error: unable to find assignments that satisfy the parameters assumptions of component '%N'.\n",
        name);
  }
  self->candidates[name] = set;
  if (Set_IsEmpty(set))
    Teld_warning_or_error_message(env, true, "Warning: component '%N' is not parametrized.\n", name);
  // The least and greatest number every parameter takes.
  hash_ptr ranges = new_assoc();
  self->ranges[name] = ranges;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    for (node_ptr l = static_cast<node_ptr>(Set_GetMember(set, it)); l != Nil; l = cdr(l)) {
      node_ptr value = cdr(car(l));
      if (!prc_is(value, NUMBER)) continue;
      node_ptr p = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
      auto* pair = static_cast<node_ptr>(find_assoc(ranges, p));
      const int v = node_get_int(value);
      if (pair != Nil) {
        const int lo = std::min(v, node_get_int(car(pair)));
        const int hi = std::max(v, node_get_int(cdr(pair)));
        value = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(lo), Nil),
                                  NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(hi), Nil));
      } else {
        value = NodeMgr_find_node(nodes, CONS, value, value);
      }
      insert_assoc(ranges, p, value);
    }
  }
  // Candidates the bound cut short may miss the least or greatest value a
  // parameter takes, and the obligations are built for the values inside
  // these ranges only: a parameter of the component's own then spans its
  // declared range.
  if (self->assign_bound > 0 && Set_GiveCardinality(set) >= self->assign_bound) {
    for (const auto& [p, pair] : assoc_entries<node_ptr, node_ptr>(ranges)) {
      node_ptr type = TeldComponent_get_var_type(comp, p);
      if (!prc_is(type, TWODOTS) || !prc_is(car(type), NUMBER) || !prc_is(cdr(type), NUMBER)) continue;
      const int lo = std::min(node_get_int(car(type)), node_get_int(car(pair)));
      const int hi = std::max(node_get_int(cdr(type)), node_get_int(cdr(pair)));
      insert_assoc(ranges, p,
                   NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(lo), Nil),
                                     NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(hi), Nil)));
    }
  }
  // Parametric ports at their widest.
  for (node_ptr guarded : Olist_range<node_ptr>(TeldComponent_get_param_ports(comp))) {
    node_ptr decl = ParamNodes_check_param_port_instance(guarded);
    if (decl == Nil || prc_is(decl, VAR)) continue;
    node_ptr type = TeldComponent_get_port_type(comp, decl);
    node_ptr widest = prc_widest_type(comp, ranges, type);
    node_ptr rebuilt =
        prc_is(decl, TELD_IO_PORT)
            ? NodeMgr_find_node(nodes, TELD_IO_PORT, car(decl),
                                NodeMgr_find_node(nodes, node_get_type(cdr(decl)), car(cdr(decl)), widest))
            : NodeMgr_find_node(nodes, node_get_type(decl), car(decl), widest);
    TeldComponent_declare_interface_var(comp, rebuilt);
  }
  // A connection through an array element indexed by a name (an index
  // variable or a parameter) has no plain reading: it becomes a
  // parametric connection under TRUE, read once the names have values.
  std::vector<node_ptr> named_index;
  for (node_ptr c : Olist_range<node_ptr>(TeldComponent_get_connection_list(comp))) {
    if (prc_has_named_index(car(c)) || prc_has_named_index(cdr(c))) named_index.push_back(c);
  }
  for (node_ptr c : named_index) {
    TeldComponent_remove_connection(comp, c);
    TeldComponent_add_param_connection(
        comp, ParamTeldConnection_create(env, car(c), cdr(c), ExprMgr_true(MarvoEnv_get_expr_mgr(env)), nullptr));
  }
  // Parametric subcomponents: every element an array may have.
  for (node_ptr entry : Olist_range<node_ptr>(TeldComponent_get_param_sub_list(comp))) {
    node_ptr resolved = TeldParamExprResolver_resolve_param_sub(self->prepared, comp, entry);
    node_ptr decl = car(resolved);
    if (prc_is(decl, TELD_SUB_ARRAY)) {
      node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
      node_ptr size = prc_is(range, TWODOTS) ? cdr(range) : Nil;
      if (size == Nil) continue;
      node_ptr n = prc_is(size, NUMBER) ? size
                                        : TeldParamRefinement_resolve_bounds_with_assoc(
                                              comp, ranges, teld_param_normal(env, size), true);
      TeldComponent_define_array_var(comp, car(car(decl)), cdr(car(decl)), node_get_int(n));
    } else {
      TeldComponent_declare_sub(comp, decl);
    }
  }
  // The subcomponent types, each once.
  std::vector<TeldComponent_ptr> subs;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(env, cdr(sub)));
    if (type != nullptr) subs.push_back(type);
  }
  for (TeldComponent_ptr type : subs) {
    if (self->ranges.count(TeldComponent_get_name(type)) == 0) prc_prepare_component(self, type);
  }
  TeldSpec_declare_component_refinement_vars(spec, comp, true);
}

// The disjunction over assignments of the conjunction of their pairs.
node_ptr prc_region(MarvoEnv_ptr env, TeldComponent_ptr comp, const std::vector<node_ptr>& found) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr region = ExprMgr_false(exprs);
  for (node_ptr assignment : found) {
    node_ptr conj = ExprMgr_true(exprs);
    for (node_ptr l = assignment; l != Nil; l = cdr(l)) {
      node_ptr p = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
      conj = ExprMgr_and(exprs, conj, ExprMgr_equal(exprs, p, cdr(car(l)), st));
    }
    region = ExprMgr_or(exprs, region, conj);
  }
  return region;
}

// The engines decide the obligations with the values of the parametric
// connections put in for the ports they drive (alarm := s[n - 1].y), so
// the run a counterexample shows leaves those ports free: each gets, at
// every step, the value its connections give it there. A port whose value
// the trace does not give stays as the engine left it.
void prc_apply_connections(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, Trace_ptr trace) {
  MarvoEnv_ptr env = self->env;
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->prepared);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr context = Teld2Hrc_component_context(spec, comp);
  std::vector<std::pair<node_ptr, node_ptr>> driven;  // the trace's variable, its value over the trace's names
  for (const auto& [port, value] :
       TeldParamRefinement_connected_ports(self->prepared, comp, self->ranges[TeldComponent_get_name(comp)])) {
    node_ptr var = Compile_FlattenSexp(st, TeldNode_remove_nil_context_from_expr(env, port), context);
    // An input of a sub-component is a define of what the model gives it.
    for (int hops = 0; SymbTable_is_symbol_define(st, var) && hops < 64; ++hops) {
      var = SymbTable_get_define_flatten_body(st, var);
    }
    if (!SymbTable_is_symbol_state_var(st, var) || !Trace_symbol_in_language(trace, var)) continue;
    driven.emplace_back(
        var, Compile_FlattenSexpExpandDefine(st, TeldNode_remove_nil_context_from_expr(env, value), context));
  }
  // A value may read another driven port: the steps are evaluated again
  // until nothing changes.
  for (TraceIter step = Trace_first_iter(trace); step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    for (std::size_t round = 0; round <= driven.size(); ++round) {
      bool changed = false;
      for (const auto& [var, value] : driven) {
        node_ptr v = Trace_Eval_evaluate_at(trace, step, value);
        if (v == Nil || node_get_type(v) == FAILURE || v == Trace_step_get_value(trace, step, var)) continue;
        Trace_step_put_value(trace, step, var, v);
        changed = true;
      }
      if (!changed) break;
    }
  }
}

void prc_check_obligation(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, node_ptr obligation,
                          node_ptr contract_id, node_ptr subcontract_id, int proof_type) {
  MarvoEnv_ptr env = self->env;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->prepared);
  node_ptr name = TeldComponent_get_name(comp);
  node_ptr valid = TeldParamRefinement_get_refinement_param_assumption(spec, comp);
  node_ptr invalid = ExprMgr_false(exprs);
  TeldParamHeldSet candidates(Set_Copy(self->candidates[name]));
  // When the bound on the assignments may have cut the candidates short,
  // values outside them exist: running out of candidates then shows nothing
  // about those, and a counterexample may stand for none of the candidates.
  const int enumerated = Set_GiveCardinality(candidates.set);
  const bool cut = self->assign_bound > 0 && enumerated >= self->assign_bound;
  node_ptr pattern =
      enumerated > 0 ? static_cast<node_ptr>(Set_GetMember(candidates.set, Set_GetFirstIter(candidates.set))) : Nil;
  std::set<node_ptr> excluded;  // the assignments moved to the invalid region
  int verdict = 4;
  bool bound = false;
  // The candidates an undecided obligation leaves open, counted in the
  // result: no answer covered them either way.
  int open_count = 0;
  std::string notes;  // the notes of the last answer, which the valid or open values rest on
  node_ptr open_region = Nil;
  // The counterexamples that showed values invalid: trace index, region.
  std::vector<std::pair<int, node_ptr>> counterexamples;
  auto leave_open = [&] {
    std::vector<node_ptr> rest;
    for (Set_Iterator_t it = Set_GetFirstIter(candidates.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      rest.push_back(static_cast<node_ptr>(Set_GetMember(candidates.set, it)));
    }
    open_count = static_cast<int>(rest.size());
    // Past the candidates, every value not shown failing is open too.
    open_region = cut ? ExprMgr_and(exprs, valid, ExprMgr_not(exprs, invalid))
                      : (rest.empty() ? Nil : prc_region(env, comp, rest));
    valid = ExprMgr_false(exprs);
    verdict = 3;
  };
  if (ExprMgr_is_true(exprs, obligation)) {
    valid = ExprMgr_false(exprs);
    invalid = ExprMgr_true(exprs);
    verdict = 5;
  } else if (ExprMgr_is_false(exprs, obligation)) {
    verdict = 1;
  } else {
    int mark = 3;
    const TeldEngineRow& row = prc_engine_row(env, spec, self->algorithm);
    // The parameter values are read off the witnesses of the discrete
    // problem; hybrid time keeps its refusal.
    if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) TeldEngine_require(env, row);
    for (bool first_ask = true;; first_ask = false) {
      // A violation that a finite prefix shows (a parameter value the
      // guarantee excludes, a bad state) is searched by reachability: a
      // lasso-only search would miss it within the bound on a machine whose
      // runs return to no state.
      bool lasso_only = false;
      const CrrVerdict answer = prc_answer(env, spec, comp, obligation, row, self->alg_bound > 0 ? self->alg_bound : 0,
                                           first_ask, &lasso_only);
      // The last answer is the one the valid or open values rest on: how
      // far it looked, or why it did not decide, as the plain check says.
      notes = TeldSat_refinement_notes(spec, answer, row.hybrid == ReqanProxyAlg::Kzeno,
                                       self->alg_bound > 0 ? self->alg_bound : 0, lasso_only);
      if (answer == CRR_VERDICT_OK || answer == CRR_VERDICT_BOUND_OK) {
        valid = ExprMgr_and(exprs, valid, ExprMgr_not(exprs, invalid));
        verdict = ExprMgr_is_false(exprs, invalid) ? (answer == CRR_VERDICT_OK ? 1 : 2) : mark;
        bound = answer == CRR_VERDICT_BOUND_OK;
        break;
      }
      if (answer != CRR_VERDICT_NOT_OK) {
        // Unknown (or no answer): asking again would answer the same. The
        // values not excluded yet are neither valid nor invalid.
        leave_open();
        break;
      }
      TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
      const int index = TraceMgr_get_size(traces) - 1;
      Trace_ptr trace = TraceMgr_get_trace_at_index(traces, index);
      // A counterexample that stands for no assignment is named by no line
      // of the report: it goes, and its number with it.
      auto drop = [&] { TraceMgr_withdraw_last_trace(traces, index); };
      TeldParamHeldSet covered;
      if (TeldGetParamRegion_find_region(spec, comp, candidates.set, trace, obligation, &covered.set) != 0) {
        drop();
        // The counterexample could not be read against the candidates:
        // none is taken as covered, and the rest stay undecided.
        leave_open();
        Teld_warning_or_error_message(env, true,
                                      "Warning: the counterexample of '%N' could not be checked against the candidate "
                                      "assignments: the remaining %d assignments are left unchecked.\n",
                                      contract_id, open_count);
        break;
      }
      std::vector<node_ptr> found;
      for (Set_Iterator_t it = Set_GetFirstIter(covered.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        found.push_back(static_cast<node_ptr>(Set_GetMember(covered.set, it)));
      }
      if (found.empty() && enumerated > 0) {
        // The trace's own values of the parameters (they are frozen) are a
        // violated assignment, one of the candidates or not.
        node_ptr seen = TeldGetParamRegion_trace_assignment(env, pattern, trace);
        if (seen != Nil && excluded.count(seen) == 0) found.push_back(seen);
      }
      if (found.empty() && (!Set_IsEmpty(candidates.set) || cut)) {
        // The counterexample stands for no candidate left (its values lie
        // outside the candidates the bound let in): a new check would
        // answer the same, and calling the rest invalid could call valid
        // values invalid. They stay undecided.
        drop();
        leave_open();
        Teld_warning_or_error_message(env, true,
                                      "Warning: a counterexample of '%N' matches no candidate assignment: the "
                                      "remaining %d assignments are left unchecked.\n",
                                      contract_id, open_count);
        break;
      }
      node_ptr region = prc_region(env, comp, found);
      if (TraceMgr_get_size(traces) == index + 1) {
        // The run stands for the assignments found, which need not hold
        // the values its parameters took (a candidate whose instance of
        // the obligation holds on its steps): it is shown at the first of
        // them. What follows only corrects the values shown: a failure
        // there leaves the trace as the engine gave it.
        ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
          bool own = false;
          for (node_ptr a : found) own = own || TeldGetParamRegion_trace_meets(env, a, trace);
          if (!own) TeldGetParamRegion_set_trace_assignment(env, found.front(), trace);
          prc_apply_connections(self, comp, trace);
        });
        counterexamples.emplace_back(index, region);
      }
      invalid = ExprMgr_or(exprs, invalid, region);
      obligation = ExprMgr_and(exprs, obligation, ExprMgr_not(exprs, region));
      for (node_ptr a : found) {
        excluded.insert(a);
        candidates.set = Set_RemoveMember(candidates.set, a);
      }
      if (Set_IsEmpty(candidates.set) && !cut) {
        valid = ExprMgr_false(exprs);
        invalid = ExprMgr_true(exprs);
        verdict = 5;
        bound = false;
        break;
      }
      mark = 5;
    }
  }
  ParamCheckRefinementResult_add_value(self->result, name, contract_id, subcontract_id, valid, invalid, proof_type,
                                       verdict, bound);
  // The report's summary is the worst verdict filed.
  ParamCrrSingleResult_ptr filed = ParamCheckRefinementResult_get_single_result(
      self->result, name, contract_id, proof_type == TELD_PO_IMPLEMENTATION ? Nil : subcontract_id);
  if (filed != nullptr) {
    // Each counterexample is a refinement check's trace of the component,
    // in the specification the commands print traces of.
    TeldSpec_ptr shown = TeldInstantiator_get_teld_spec(self->instantiator);
    TeldComponent_ptr owner = TeldSpec_get_component(shown, name);
    for (const auto& [index, region] : counterexamples) {
      ParamCrrSingleResult_add_counterexample(filed, index, region);
      if (owner != nullptr) TeldSpec_add_rel_trace_comp(shown, index, owner, TELD_TRACE_CHECK_REFINEMENT);
    }
    if (verdict == 3) ParamCrrSingleResult_set_unchecked(filed, open_count, open_region);
    CrrSingleResult_set_notes(ParamCrrSingleResult_get_base(filed), notes.c_str());
    CheckRefinementResult_set_res_summary(ParamCheckRefinementResult_get_base(self->result),
                                          CrrSingleResult_get_value(ParamCrrSingleResult_get_base(filed)));
  }
}

void prc_check_contract(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, void* contract, node_ptr id,
                        bool parametric) {
  MarvoEnv_ptr env = self->env;
  hash_ptr ranges = self->ranges[TeldComponent_get_name(comp)];
  Set_t set = TeldParamRefinement_get_refinement(comp, contract, parametric);
  if (set == nullptr) return;
  node_ptr imp = TeldParamRefinement_build_imp_ppo(self->prepared, comp, contract, ranges, parametric);
  prc_check_obligation(self, comp, imp, id, Nil, TELD_PO_IMPLEMENTATION);
  std::vector<node_ptr> elements;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    elements.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  }
  for (node_ptr element : elements) {
    node_ptr env_ppo = TeldParamRefinement_build_env_ppo(self->prepared, comp, contract, element, ranges, parametric);
    node_ptr sub = element;
    if (prc_is(element, TELD_REFINEDBY_BODY)) {
      node_ptr guard = Nil;
      ParamNodes_split_refinedby_body(element, &sub, &guard);
    }
    prc_check_obligation(self, comp, env_ppo, id, teld_param_normal(env, sub), TELD_PO_ENVIRONMENT);
  }
}

}  // namespace

void ParamRefinementChecker_prepare(ParamRefinementChecker_ptr self) {
  // The stored specification stays as it was: a second check prepares
  // afresh.
  TeldSpec_ptr copy = TeldSpec_copy(TeldInstantiator_get_teld_spec(self->instantiator));
  self->prepared = TeldInstantiator_create(
      copy, TeldParamFileHandler_copy(TeldInstantiator_get_param_file_handler(self->instantiator)));
  TeldInstantiator_preprocess_arch_parameters(self->prepared);
  TeldAssignmentsCollector_set_instantiator(self->collector, self->prepared);
  TeldComponent_ptr system = TeldSpec_get_system(copy);
  if (system != nullptr) prc_prepare_component(self, system);
  TeldAsync_teld_declare_stutter_vars(copy);
  TeldAssignmentsCollector_destroy(self->collector);
  self->collector = nullptr;
  Olist_destroy(TeldParamUtil_rename_all_indexes(copy));
}

void ParamRefinementChecker_check_component_single(ParamRefinementChecker_ptr self, node_ptr component_name) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->prepared);
  TeldComponent_ptr comp = TeldSpec_get_component(spec, teld_param_normal(self->env, component_name));
  if (comp == nullptr) return;
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    prc_check_contract(self, comp, c, TeldContract_get_id(c), false);
  }
  for (ParamTeldContract_ptr c : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
    prc_check_contract(self, comp, c, ParamTeldContract_get_id(c), true);
  }
}

TeldSpec_ptr ParamRefinementChecker_get_prepared_spec(ParamRefinementChecker_ptr self) {
  return self->prepared == nullptr ? nullptr : TeldInstantiator_get_teld_spec(self->prepared);
}

namespace {

TeldComponent_ptr prc_component(ParamRefinementChecker_ptr self, node_ptr name) {
  if (self->prepared == nullptr) return nullptr;
  return TeldSpec_get_component(TeldInstantiator_get_teld_spec(self->prepared), teld_param_normal(self->env, name));
}

void prc_walk(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, std::set<node_ptr>& checked) {
  node_ptr name = TeldComponent_get_name(comp);
  if (!checked.insert(name).second) return;
  ParamRefinementChecker_check_component_single(self, name);
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self->prepared);
  std::vector<TeldComponent_ptr> subs;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(self->env, cdr(sub)));
    if (type != nullptr) subs.push_back(type);
  }
  for (TeldComponent_ptr type : subs) prc_walk(self, type, checked);
}

}  // namespace

void ParamRefinementChecker_check_component_tree(ParamRefinementChecker_ptr self, node_ptr component_name) {
  TeldComponent_ptr comp = prc_component(self, component_name);
  std::set<node_ptr> checked;
  if (comp != nullptr) prc_walk(self, comp, checked);
}

void ParamRefinementChecker_check_specification(ParamRefinementChecker_ptr self) {
  if (self->prepared == nullptr) return;
  TeldComponent_ptr system = TeldSpec_get_system(TeldInstantiator_get_teld_spec(self->prepared));
  std::set<node_ptr> checked;
  if (system != nullptr) prc_walk(self, system, checked);
}

void ParamRefinementChecker_check_contract(ParamRefinementChecker_ptr self, node_ptr contract_id,
                                           node_ptr component_name) {
  TeldComponent_ptr comp = prc_component(self, component_name);
  TeldContract_ptr c =
      comp == nullptr ? nullptr : TeldComponent_get_contract(comp, teld_param_normal(self->env, contract_id));
  if (c != nullptr) prc_check_contract(self, comp, c, TeldContract_get_id(c), false);
}

void ParamRefinementChecker_check_param_contract(ParamRefinementChecker_ptr self, node_ptr contract_id,
                                                 node_ptr component_name) {
  TeldComponent_ptr comp = prc_component(self, component_name);
  ParamTeldContract_ptr c =
      comp == nullptr ? nullptr : TeldComponent_get_param_contract(comp, teld_param_normal(self->env, contract_id));
  if (c != nullptr) prc_check_contract(self, comp, c, ParamTeldContract_get_id(c), true);
}

namespace {

// A plain contract named id, for the report's lines of one obligation.
struct PrcNamedContract {
  TeldContract_ptr contract;
  PrcNamedContract(MarvoEnv_ptr env, node_ptr id) : contract(TeldContract_create(env)) {
    TeldContract_set_id(contract, id);
  }
  ~PrcNamedContract() { TeldContract_destroy(contract); }
  PrcNamedContract(const PrcNamedContract&) = delete;
  PrcNamedContract& operator=(const PrcNamedContract&) = delete;
};

// After the lines of an obligation, in text output: the notes of the
// answer its valid or open values rest on (how far a bounded engine looked,
// why a search was undecided, that only lasso-shaped runs were searched).
// They are printed as the format, so that each line of them is indented.
void prc_print_notes(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, node_ptr contract_id,
                     node_ptr subcontract_id) {
  if (self->manager == nullptr || !TeldOutputMgr_is_text(self->manager)) return;
  ParamCrrSingleResult_ptr single = ParamCheckRefinementResult_get_single_result(
      self->result, TeldComponent_get_name(comp), contract_id, subcontract_id);
  if (single == nullptr) return;
  std::string format;
  for (const char c : std::string(CrrSingleResult_get_notes(ParamCrrSingleResult_get_base(single)))) {
    format += c == '%' ? std::string("%%") : std::string(1, c);
  }
  if (!format.empty()) StreamMgr_print_output(MarvoEnv_get_stream_mgr(self->env), format.c_str());
}

// The implementation line, then one environment line per member, of the
// contract given as named: the members the check filed, in its order (a
// reprint's specification names the iterators of the set anew), each named
// as written when written is the refinement as the specification writes
// it, whose members stand in the order they were checked in.
void prc_dump_obligations(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper, TeldComponent_ptr comp,
                          TeldContract_ptr named, Set_t written) {
  MarvoEnv_ptr env = self->env;
  node_ptr comp_name = TeldComponent_get_name(comp);
  node_ptr contract_id = TeldContract_get_id(named);
  CheckRefinementDumper_print_proof_type(dumper, named, TELD_PO_IMPLEMENTATION);
  CheckRefinementDumper_print_value(dumper, comp, named, nullptr, TELD_PO_IMPLEMENTATION);
  prc_print_notes(self, comp, contract_id, Nil);
  const int members = ParamCheckRefinementResult_get_environment_count(self->result, comp_name, contract_id);
  for (int i = 0; i < members; ++i) {
    node_ptr id = ParamCheckRefinementResult_get_environment_member(self->result, comp_name, contract_id, i);
    PrcNamedContract member(env, id);
    // The verdicts stay under the names they were checked with, which a
    // loop's index renamed.
    if (written != nullptr && Set_GiveCardinality(written) == members) {
      Set_Iterator_t at = Set_GetFirstIter(written);
      for (int k = 0; k < i; ++k) at = Set_GetNextIter(at);
      auto element = static_cast<node_ptr>(Set_GetMember(written, at));
      if (prc_is(element, TELD_REFINEDBY_BODY)) {
        node_ptr guard = Nil;
        ParamNodes_split_refinedby_body(element, &element, &guard);
      }
      id = teld_param_normal(env, element);
    }
    PrcNamedContract shown(env, id);
    CheckRefinementDumper_print_proof_type(dumper, shown.contract, TELD_PO_ENVIRONMENT);
    CheckRefinementDumper_print_value(dumper, comp, named, member.contract, TELD_PO_ENVIRONMENT);
    prc_print_notes(self, comp, contract_id, TeldContract_get_id(member.contract));
  }
}

bool prc_has_result(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, node_ptr id) {
  return ParamCheckRefinementResult_get_single_result(self->result, TeldComponent_get_name(comp), id, Nil) != nullptr;
}

// The refinement of the n-th contract (or parametric contract) of comp as
// the caller's specification writes it: the prepared copy, in which the
// same contracts stand in the same order, renames the loops' indexes.
Set_t prc_written_refinement(ParamRefinementChecker_ptr self, TeldComponent_ptr comp, size_t n, bool parametric) {
  TeldSpec_ptr written = TeldInstantiator_get_teld_spec(self->instantiator);
  TeldComponent_ptr original =
      written != nullptr ? TeldSpec_get_component(written, TeldComponent_get_name(comp)) : nullptr;
  if (original == nullptr || original == comp) return nullptr;
  Olist_ptr list = parametric ? TeldComponent_get_param_contracts(original) : TeldComponent_get_contract_list(original);
  if (n >= static_cast<size_t>(Olist_get_size(list))) return nullptr;
  Oiter it = Olist_first(list);
  for (size_t i = 0; i < n; ++i) it = Oiter_next(it);
  return TeldParamRefinement_get_refinement(original, Oiter_element(it), parametric);
}

void prc_dump_component(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper, TeldSpec_ptr spec,
                        TeldComponent_ptr comp, std::set<node_ptr>& visited) {
  MarvoEnv_ptr env = self->env;
  if (!visited.insert(TeldComponent_get_name(comp)).second) return;
  CheckRefinementDumper_print_component(dumper, comp);
  bool some_refined = false;
  auto shown = [&](Set_t checked, size_t n, bool parametric) {
    Set_t written = prc_written_refinement(self, comp, n, parametric);
    return written != nullptr && Set_GiveCardinality(written) == Set_GiveCardinality(checked) ? written : checked;
  };
  size_t n = 0;
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    const size_t index = n++;
    if (!TeldComponent_is_contract_refined(comp, c)) continue;
    some_refined = true;
    if (!prc_has_result(self, comp, TeldContract_get_id(c))) continue;
    Set_t set = TeldParamRefinement_get_refinement(comp, c, false);
    CheckRefinementDumper_print_refinedby(dumper, comp, c, shown(set, index, false));
    prc_dump_obligations(self, dumper, comp, c, shown(set, index, false));
    CheckRefinementDumper_print_footer(dumper);
  }
  n = 0;
  for (ParamTeldContract_ptr c : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
    const size_t index = n++;
    if (!prc_has_result(self, comp, ParamTeldContract_get_id(c))) continue;
    Set_t set = TeldParamRefinement_get_refinement(comp, c, true);
    if (set == nullptr) continue;
    PrcNamedContract named(env, ParamTeldContract_get_id(c));
    CheckRefinementDumper_print_param_refinedby(dumper, ParamTeldContract_get_id(c), shown(set, index, true));
    prc_dump_obligations(self, dumper, comp, named.contract, shown(set, index, true));
    CheckRefinementDumper_print_footer(dumper);
    some_refined = true;
  }
  if (some_refined) CheckRefinementDumper_print_footer(dumper);
  std::vector<TeldComponent_ptr> subs;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(env, cdr(sub)));
    if (type != nullptr) subs.push_back(type);
  }
  for (TeldComponent_ptr type : subs) prc_dump_component(self, dumper, spec, type, visited);
}

}  // namespace

void ParamRefinementChecker_dump_result(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper) {
  TeldSpec_ptr spec = self->prepared != nullptr ? TeldInstantiator_get_teld_spec(self->prepared)
                                                : TeldInstantiator_get_teld_spec(self->instantiator);
  TeldComponent_ptr system = spec != nullptr ? TeldSpec_get_system(spec) : nullptr;
  std::set<node_ptr> visited;
  if (system != nullptr) prc_dump_component(self, dumper, spec, system, visited);
}
