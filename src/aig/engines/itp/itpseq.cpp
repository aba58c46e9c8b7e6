// The interpolation-sequence engine: partition 0 holds the initial states
// and the first step, partition i the step i -> i+1 beside the bad states
// of depth i (assumed only in their own query); containment is checked in
// a second solver without proofs.
#include "aig/engines/itp/itpseq.h"

#include <algorithm>
#include <iostream>

#include "aig/graph/miscutils.h"
#include "aig/model/unroll.h"
#include "kit/Assert.h"

namespace brenlox {

ItpSeq::ItpSeq(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_index(index), factory(SatSolverFactory::get(o.solver)), verbosity(o.verb) {
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
}

ItpSeq::~ItpSeq() {
  itp.reset();
  unroller.reset();
  main_conv.reset();
  main_solver.reset();
  proof_solver.reset();
}

void ItpSeq::setup_solvers() {
  proof_solver.reset(factory->new_satsolver(true));
  if (!proof_solver) throw error("no proof generation available for solver " + opts.solver);
  main_solver.reset(factory->new_satsolver(false));
  unroller = std::make_unique<ItpUnroll>(model);
  main_conv = std::make_unique<CnfConv>(model->aigmgr(), main_solver.get(), opts.cnf_algo, false);
  // The containment checks assign every gate of every element; only the
  // latches (and inputs) need deciding.
  main_conv->decide_on_variables_only();
  // The groups convert timed copies, which live in the unroller's manager.
  itp = std::make_unique<ItpManager>(unroller->aigmgr(), proof_solver.get(), opts.cnf_algo);
}

void ItpSeq::setup_init_trans() {
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = model->trans_relation();
  bad = AigManager::aig_not(model->prop_formula(prop_index));
}

int ItpSeq::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

SatLit ItpSeq::main_lit(Aig f) {
  // The fixpoint check asks for every element at every depth, and most
  // were converted before: those cost no clock readings.
  const SatLit known = main_conv->lookup(f);
  if (known != satLit_Undef) return known;
  TimeKeeper t(&clausify_time);
  return main_conv->clausify(f);
}

int ItpSeq::prove() {
  TimeKeeper total(&prove_time);
  if (model->properties()[prop_index].kind != Property::INVAR) return 2;
  setup_solvers();
  setup_init_trans();
  {
    const SatLit i = main_lit(init), b = main_lit(bad);
    assumptions.assign({i, b});
    ++num_sat_checks;
    bool sat;
    {
      TimeKeeper t(&solve_time);
      sat = main_solver->solve(assumptions);
    }
    if (sat) {
      extract_cex(0);
      status = 0;
      return 0;
    }
  }
  partitions.assign(1, itp->new_group());
  reach.clear();
  witnesses.clear();
  successor_missed.clear();
  {
    TimeKeeper t(&clausify_time);
    itp->assert_lit(itp->clausify(unroller->unroll(init, 0), partitions[0]), partitions[0]);
    itp->assert_lit(itp->clausify(unroller->unroll(trans, 0), partitions[0]), partitions[0]);
  }
  if (verbosity != 0) std::cout << "." << std::flush;
  for (int k = 1;; ++k) {
    if (verbosity != 0) std::cout << "." << std::flush;
    if (!update_reachable(k)) {
      status = 0;
      break;
    }
    reached_depth = k;
    if (search_bound_cb != nullptr) (*search_bound_cb)(k);
    if (fixpoint()) {
      status = 1;
      break;
    }
    if (opts.maxdepth > 0 && k + 1 > opts.maxdepth) break;
  }
  if (verbosity != 0) std::cout << std::endl;
  return status;
}

bool ItpSeq::update_reachable(int k) {
  for (int i = int(partitions.size()); i < k; ++i) {
    const int g = itp->new_group();
    partitions.push_back(g);
    TimeKeeper t(&clausify_time);
    itp->assert_lit(itp->clausify(unroller->unroll(trans, i), g), g);
  }
  const int bg = itp->new_group();
  partitions.push_back(bg);
  SatLit b;
  {
    TimeKeeper t(&clausify_time);
    b = itp->clausify(unroller->unroll(bad, k), bg);
  }
  assumptions.assign(1, b);
  ++num_sat_checks;
  bool sat;
  {
    TimeKeeper t(&solve_time);
    sat = itp->solve(assumptions);
  }
  if (sat) {
    extract_cex(k);
    return false;
  }
  const unsigned long proof = proof_solver->get_unsat_proof();
  // A solver that records nothing presents a proof of one empty leaf, whose
  // interpolants would all be true.
  if (proof == 0) throw error("no proof generation available for solver " + opts.solver);
  std::vector<int> b_list(partitions.rbegin(), partitions.rend());
  b_list.pop_back();
  // The k cuts of one refutation come from one walk over it.
  std::vector<Aig> itps;
  {
    TimeKeeper t(&itp_time);
    itps = itp->interpolant_sequence(proof, b_list, unroller.get());
  }
  for (std::size_t m = 0; m < itps.size(); ++m) {
    ++num_interpolants;
    if (on_interpolant) on_interpolant(k, int(m), itps[m]);
  }
  AigManager& m = *model->aigmgr();
  for (std::size_t j = 0; j < reach.size(); ++j) reach[j] = m.aig_and(reach[j], itps[j]);
  reach.push_back(itps.back());
  TimeKeeper t(&clausify_time);
  itp->assert_lit(itp->clausify(unroller->unroll(trans, k), bg), bg);
  // The partition is complete: its converter's tables go (its literals
  // stay), and the next partitions reuse their room.
  itp->gc(bg);
  return true;
}

bool ItpSeq::fixpoint() {
  TimeKeeper t(&fixpoint_time);
  ++num_fixpoint_checks;
  if (reach.size() < 2) return false;
  if (!tables_set) {
    tables_set = true;
    tables.set_columns(model->statevars());
  }
  // Query i asks for a state of R_i outside R_0 ... R_{i-1}: over few
  // latches their tables answer all of them at once. The new elements'
  // cones are simulated down to the tables of the elements they
  // strengthen, which are dropped after.
  if (tables.enabled() && tables.keep_tables(reach)) {
    tables.retain(reach);
    std::size_t checks = 0;
    const int within = tables.first_within_earlier(reach, &checks);
    TELD_ASSERT(within >= 0);
    num_sat_checks += int(checks);
    if (within > 0) fixpoint_at = within;
    return within > 0;
  }
  successor_missed.resize(reach.size(), 0);
  assumptions.assign(1, -main_lit(reach[0]));
  for (std::size_t i = 1; i < reach.size(); ++i) {
    assumptions.push_back(main_lit(reach[i]));
    ++num_sat_checks;
    // Most queries keep their answer from one depth to the next, and a
    // satisfiable one assigns every variable of the elements: a state that
    // answered it before and is still in R_{i+1} answers it without the
    // solver.
    bool sat = witnesses.holds(*model->aigmgr(), i, reach);
    // The newest element has no witness yet, and its query is the one that
    // grows with the elements. A successor of the state that left R_1 ...
    // R_{i-1} for R_i is likely to leave R_1 ... R_i for R_{i+1}; each
    // candidate is checked against the elements.
    if (!sat && i + 1 == reach.size()) {
      sat = adopt_successor(i, kSuccessorAttempts);
    } else if (!sat && successor_missed[i] == 0) {
      // An earlier query whose witness moved away is tried likewise, as
      // long as successors have answered it.
      sat = adopt_successor(i, 1);
      successor_missed[i] = sat ? 0 : 1;
    }
    if (!sat) {
      TimeKeeper ts(&solve_time);
      sat = main_solver->solve(assumptions);
      if (sat) witnesses.record(i, *main_solver, *main_conv, model->statevars());
    }
    if (!sat) {
      fixpoint_at = int(i);
      return true;
    }
    assumptions.back() = -assumptions.back();
  }
  return false;
}

bool ItpSeq::adopt_successor(std::size_t i, int attempts) {
  const AigManager& m = *model->aigmgr();
  const std::vector<std::pair<Aig, bool>>& from = witnesses.witness(i - 1);
  if (from.empty()) return false;
  if (next_values.empty()) {
    for (const Aig x : model->statevars()) next_values.push_back(model->next_value(x));
  }
  std::vector<std::pair<Aig, bool>> in, next;
  std::vector<int> values;
  // With few inputs the draws repeat, and a repeated one fails as before.
  std::vector<std::vector<bool>> drawn;
  std::vector<bool> inputs;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    inputs.clear();
    for (std::size_t v = 0; v < model->inputs().size(); ++v) inputs.push_back((sim_random.draw() & 1) != 0);
    if (std::find(drawn.begin(), drawn.end(), inputs) != drawn.end()) continue;
    drawn.push_back(inputs);
    in = from;
    for (std::size_t v = 0; v < inputs.size(); ++v) in.emplace_back(model->inputs()[v], inputs[v]);
    witnesses.ternary_values(m, next_values, in, values);
    next.clear();
    for (std::size_t j = 0; j < values.size(); ++j) {
      // A latch whose next value is unknown (the witness leaves a variable
      // out) makes the successor unknown, and no answer.
      if (values[j] < 0) return false;
      next.emplace_back(model->statevars()[j], values[j] == 1);
    }
    if (witnesses.adopt(m, i, reach, next)) return true;
  }
  return false;
}

void ItpSeq::extract_cex(int k) {
  cex.clear();
  SatSolver& s = k > 0 ? *proof_solver : *main_solver;
  for (int i = 0; i <= k; ++i) {
    cex.emplace_back();
    std::vector<unsigned long>& step = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      for (const Aig v : *vars) {
        const SatLit l = k > 0 ? itp->lookup(unroller->unroll(v, i), partitions[std::size_t(i)]) : main_conv->lookup(v);
        if (l == satLit_Undef) continue;
        const SatValue val = s.get_model_value(l);
        if (val == SAT_UNDEF) continue;
        step.push_back(val == SAT_FALSE ? AigManager::aig_not(v) : v);
      }
    }
    std::sort(step.begin(), step.end(), aig_lt);
  }
}

bool ItpSeq::debug_check_invar(int i) {
  // One element alone over-approximates the states of one depth and need
  // not hold initially nor be closed; the union up to it with the initial
  // states (latch values only: the constraint is part of every step) is
  // what the fixpoint closes.
  AigManager& m = *model->aigmgr();
  Aig r = m.aig_true();
  for (const Aig x : model->statevars()) {
    const Aig v = model->init_value(x);
    if (v != x) r = m.aig_and(r, m.aig_iff(x, v));
  }
  for (int j = 0; j <= i; ++j) {
    r = AigManager::aig_not(m.aig_and(AigManager::aig_not(r), AigManager::aig_not(reach.at(std::size_t(j)))));
  }
  // The copies live in a manager of their own, so the model gains no
  // variables.
  ModelUnroll u(model, true);
  AigManager& g = *u.target();
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&g, s.get(), opts.cnf_algo, false);
  const Aig r0 = u.unroll(r, 0);
  const Aig aig_and_init = g.aig_and(u.unroll(init, 0), AigManager::aig_not(r0));
  const Aig aig_and_bad = g.aig_and(r0, u.unroll(bad, 0));
  const Aig aig_and_r0 = g.aig_and(r0, u.unroll(model->constraint(), 0));
  const Aig implications[3] = {
      aig_and_init,
      aig_and_bad,
      g.aig_and(aig_and_r0, AigManager::aig_not(u.unroll(r, 1))),
  };
  for (const Aig f : implications) {
    if (s->solve({conv.clausify(f)})) return false;
  }
  return true;
}

ProverStats ItpSeq::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", reached_depth);
  add_stat(stats, "num_sat_checks", num_sat_checks);
  add_stat(stats, "num_fixpoint_checks", num_fixpoint_checks);
  add_stat(stats, "num_interpolants", num_interpolants);
  add_stat(stats, "clausify_time", clausify_time);
  add_stat(stats, "solve_time", solve_time);
  add_stat(stats, "itp_time", itp_time);
  add_stat(stats, "fixpoint_time", fixpoint_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
