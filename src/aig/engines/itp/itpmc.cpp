// The ITP engine: bounded queries in one proof-recording solver split into
// a transition group, a group of current states behind an activation
// literal and a group of the remaining steps and bad states; containment of
// each interpolant is checked in a second solver without proofs.
#include "aig/engines/itp/itpmc.h"

#include <algorithm>
#include <iostream>

#include "aig/graph/miscutils.h"

namespace brenlox {

ItpMc::ItpMc(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_index(index), factory(SatSolverFactory::get(o.solver)), verbosity(o.verb) {
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
  main_solver.reset(factory->new_satsolver(false));
  main_conv = std::make_unique<CnfConv>(model->aigmgr(), main_solver.get(), opts.cnf_algo, false);
  unroller = std::make_unique<ItpUnroll>(model);
}

ItpMc::~ItpMc() {
  unroller.reset();
  main_conv.reset();
  main_solver.reset();
  itp.reset();
  proof_solver.reset();
}

void ItpMc::setup_init_trans() {
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = model->trans_relation();
  bad = AigManager::aig_not(model->prop_formula(prop_index));
}

int ItpMc::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

void ItpMc::reset_itp() {
  itp.reset();
  proof_solver.reset(factory->new_satsolver(true));
  if (!proof_solver) throw error("no proof generation available for solver " + opts.solver);
  itp = std::make_unique<ItpManager>(unroller->aigmgr(), proof_solver.get(), opts.cnf_algo);
  // The refutations of one solver share the derivations of its learned
  // clauses: each interpolant labels only the proof nodes that are new.
  itp->keep_proof_labels();
  // The circuits of every interpolant of every bound stay in the solver:
  // a decision on one of their gates constrains the step-0 latches for no
  // query's sake (and its conflicts enter the proofs), while the latches'
  // and inputs' values alone give every gate its value by propagation.
  itp->decide_on_variables_only();
  trans_group = itp->new_group();
  reach_group = itp->new_group();
  bad_group = itp->new_group();
  TimeKeeper t(&clausify_time);
  itp->assert_lit(itp->clausify(unroller->unroll(trans, 0), trans_group), trans_group);
}

unsigned long ItpMc::refutation() {
  // A solver that records nothing presents a proof of one empty leaf, whose
  // interpolant would be true: refused rather than trusted.
  const unsigned long p = proof_solver->get_unsat_proof();
  if (p == 0) throw error("no proof generation available for solver " + opts.solver);
  return p;
}

Aig ItpMc::containment_form(Aig r) {
  // The main solver only answers whether R adds states, which depends on
  // R's function alone: over few latches it gets the circuit of R's truth
  // table, whose parts are shared with those of the other interpolants.
  if (!tables_set) {
    tables_set = true;
    const AigList& latches = model->statevars();
    if (latches.size() <= kTabledLatches) {
      tables.set_columns(latches);
      tables.keep_gate_tables();
    }
  }
  if (!tables.enabled()) return r;
  // The gates' tables are kept for the next interpolants, up to a bound
  // on their memory.
  if (tables.kept_bytes() > kTableBytes) tables.retain({});
  if (!tables.table(r, table_scratch)) return r;
  return tables.build(*model->aigmgr(), table_scratch);
}

Aig ItpMc::interpolant(unsigned long proof, const std::vector<int>& groups) {
  ++num_interpolants;
  TimeKeeper t(&itp_time);
  return itp->interpolant_base(proof, groups, unroller.get());
}

int ItpMc::prove() {
  TimeKeeper total(&prove_time);
  if (model->properties()[prop_index].kind != Property::INVAR) return 2;
  setup_init_trans();
  {
    SatLit i, b;
    {
      TimeKeeper t(&clausify_time);
      i = main_conv->clausify(init);
      b = main_conv->clausify(bad);
    }
    assumptions.assign({i, b});
    bool sat;
    {
      TimeKeeper t(&solve_time);
      sat = main_solver->solve(assumptions);
    }
    if (sat) {
      extract_cex(false, 0);
      status = 0;
      return 0;
    }
  }
  reset_itp();
  int threshold = opts.ic3_sat_reset;
  for (int k = 1;; ++k) {
    reached_depth = k;
    status = finite_run(k);
    if (status != 2) return status;
    if (search_bound_cb != nullptr) (*search_bound_cb)(k);
    // Old bounds leave their definitions in the proof solver; past the
    // threshold, which grows with the work done, it is built afresh.
    if (threshold > 0 && num_interpolants + k > threshold) {
      threshold = num_interpolants + opts.ic3_sat_reset + k;
      ++num_resets;
      reset_itp();
    }
    if (opts.maxdepth > 0 && k + 1 > opts.maxdepth) return status;
  }
}

Aig ItpMc::bad_formula(int k) {
  setup_init_trans();
  AigManager& u = *unroller->aigmgr();
  const int window = opts.itp_bad_window;
  Aig tr = u.aig_true();
  for (int i = 1; i < k; ++i) tr = u.aig_and(tr, unroller->unroll(trans, i));
  // Bad states before the last step of the window: a bound then also
  // refutes the shorter paths from the widened states.
  Aig bads = unroller->unroll(bad, k);
  for (int i = 1; i < k; ++i) {
    if (window == 0 || k - i < window) {
      bads = AigManager::aig_not(u.aig_and(AigManager::aig_not(bads), AigManager::aig_not(unroller->unroll(bad, i))));
    }
  }
  return u.aig_and(tr, bads);
}

int ItpMc::finite_run(int k) {
  SatLit b, a;
  std::vector<SatLit> act;
  std::vector<SatLit> reached;
  AigManager& m = *model->aigmgr();
  Aig current = init;
  {
    TimeKeeper t(&clausify_time);
    b = itp->clausify(bad_formula(k), bad_group);
    a = proof_solver->new_var();
    itp->set_group(a, reach_group);
    act.assign({-a, itp->clausify(unroller->unroll(init, 0), reach_group)});
    reached.push_back(main_conv->clausify(init));
  }
  itp->add_clause(act, reach_group);
  const std::vector<int> b_list{bad_group};
  int result = 2;
  if (verbosity != 0) std::cout << k << ": " << std::flush;
  for (int j = 1;; ++j) {
    if (verbosity != 0) std::cout << "." << std::flush;
    assumptions.assign({b, a});
    bool sat;
    {
      TimeKeeper t(&solve_time);
      sat = itp->solve(assumptions);
    }
    if (sat) {
      // From a widened set the path may start outside the reachable
      // states: only a path from the initial states is a counterexample.
      if (j == 1) {
        result = 0;
        extract_cex(true, k);
      }
      break;
    }
    const Aig r = interpolant(refutation(), b_list);
    if (on_interpolant) on_interpolant(k, current, r);
    SatLit rl;
    {
      TimeKeeper t(&clausify_time);
      rl = main_conv->clausify(containment_form(r));
    }
    assumptions.assign(1, rl);
    for (const SatLit l : reached) assumptions.push_back(-l);
    {
      TimeKeeper t(&solve_time);
      sat = main_solver->solve(assumptions);
    }
    if (!sat) {
      // Nothing new: the initial states and the interpolants of this bound
      // are closed under the step and none reaches a bad state.
      result = 1;
      break;
    }
    {
      TimeKeeper t(&clausify_time);
      act.push_back(itp->clausify(unroller->unroll(r, 0), reach_group));
      a = proof_solver->new_var();
      itp->set_group(a, reach_group);
      act[0] = -a;
    }
    itp->add_clause(act, reach_group);
    reached.push_back(rl);
    if (on_interpolant) current = AigManager::aig_not(m.aig_and(AigManager::aig_not(current), AigManager::aig_not(r)));
  }
  if (verbosity != 0) std::cout << std::endl;
  return result;
}

void ItpMc::extract_cex(bool from_proof_solver, int k) {
  cex.clear();
  SatSolver& s = from_proof_solver ? *proof_solver : *main_solver;
  for (int i = 0; i <= k; ++i) {
    cex.emplace_back();
    std::vector<unsigned long>& step = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      const bool latches = vars == &model->statevars();
      for (const Aig v : *vars) {
        SatLit l;
        if (from_proof_solver) {
          const int group = i > 0 ? bad_group : latches ? reach_group : trans_group;
          const Aig u = unroller->unroll(v, i);
          l = itp->lookup(u, group);
          // A latch that the group's formulas do not read (one with a free
          // initial value, at step 0) has its value in the shared variable
          // that the other groups read.
          if (l == satLit_Undef) l = itp->shared_var(u);
        } else {
          l = main_conv->lookup(v);
        }
        if (l == satLit_Undef) continue;
        const SatValue val = s.get_model_value(l);
        if (val == SAT_UNDEF) continue;
        step.push_back(val == SAT_FALSE ? AigManager::aig_not(v) : v);
      }
    }
    std::sort(step.begin(), step.end(), aig_lt);
  }
}

ProverStats ItpMc::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", reached_depth);
  add_stat(stats, "num_interpolants", num_interpolants);
  add_stat(stats, "num_resets", num_resets);
  add_stat(stats, "clausify_time", clausify_time);
  add_stat(stats, "solve_time", solve_time);
  add_stat(stats, "itp_time", itp_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
