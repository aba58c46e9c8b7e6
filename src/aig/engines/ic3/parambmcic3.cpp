// The three stages of parameter synthesis by BMC and IC3, handing their
// results on through the model's invariant constraint, which every exit
// restores.
#include "aig/engines/ic3/parambmcic3.h"

#include "aig/model/card.h"
#include "aig/engines/ic3/ic3.h"

namespace brenlox {

namespace {

// Sets the model's constraint back to a saved literal when it goes.
struct RestoreConstraint {
  Model* model;
  Aig constraint;
  ~RestoreConstraint() { model->set_aiger_constraint(constraint); }
};

}  // namespace

ParamBMCIC3::ParamBMCIC3(const Options& o, Model* m, unsigned long index)
    : opts(o),
      model(m),
      prop_index(index),
      bmc(std::make_unique<ParamBMC>(o, m, index, true)),
      orig_constraint(m->constraint()),
      param_constraint(m->aigmgr()->aig_true()) {
  // Stage 1 hands its regions on only when it ends: an unbounded generic
  // search of a property that holds would never reach IC3.
  if (!bmc->search_is_bounded()) {
    throw error("parambmcic3 needs a bound on its parametric BMC stage: set -parambmc-maxdepth to a positive depth");
  }
}

ParamBMCIC3::~ParamBMCIC3() {
  param_ic3.reset();
  bmc.reset();
}

int ParamBMCIC3::prove() {
  if (region_cb != nullptr) bmc->set_param_region_callback(region_cb);
  const int r1 = bmc->prove();
  if (r1 != 2) return r1;
  std::vector<std::vector<unsigned long>> clauses;
  bmc->get_final_invariant(&clauses);
  // An empty clause is a counterexample with every parameter true, which
  // no region explains: under it the constraint would be false and IC3
  // would prove the property vacuously.
  for (const auto& c : clauses) {
    if (c.empty()) return 0;
  }
  AigManager& m = *model->aigmgr();
  param_constraint = m.aig_true();
  for (const auto& c : clauses) {
    Aig d = m.aig_false();
    for (const Aig l : c) d = AigManager::aig_not(m.aig_and(AigManager::aig_not(d), AigManager::aig_not(l)));
    param_constraint = m.aig_and(param_constraint, d);
  }
  // Stage 2 and stage 3 change the constraint; one guard puts back the
  // constraint of construction on every way out.
  RestoreConstraint restore{model, orig_constraint};
  model->add_aiger_constraint(param_constraint);
  const Aig saved = model->constraint();
  if (opts.paramic3_monotonic_atmost >= 0) {
    AigList negs;
    for (const Aig p : bmc->parameters()) negs.push_back(AigManager::aig_not(p));
    model->add_aiger_constraint(make_atmost(model, negs, opts.paramic3_monotonic_atmost, false));
  }
  {
    IC3 ic3(opts, model, prop_index);
    ran_ic3 = true;
    const int r2 = ic3.prove();
    model->set_aiger_constraint(saved);
    if (r2 == 1) return 1;
  }
  if (opts.paramic3_monotonic_layering != 0) opts.paramic3_monotonic_layering = 2;
  param_ic3 = std::make_unique<ParamIC3>(opts, model, prop_index);
  if (region_cb != nullptr) param_ic3->set_param_region_callback(region_cb);
  return param_ic3->prove();
}

bool ParamBMCIC3::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  bool ok = bmc->get_final_invariant(out);
  if (ok && param_ic3) {
    std::vector<std::vector<unsigned long>> more;
    ok = param_ic3->get_final_invariant(&more);
    if (ok) out->insert(out->end(), more.begin(), more.end());
  }
  return ok;
}

int ParamBMCIC3::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (!param_ic3) return bmc->get_counterexample_trace(out);
  // The trace of stage 3 is completed under the blocking clauses of
  // stage 1; the conjunction lasts for this call only, also when it
  // throws.
  RestoreConstraint restore{model, orig_constraint};
  model->add_aiger_constraint(param_constraint);
  return param_ic3->get_counterexample_trace(out);
}

ProverStats ParamBMCIC3::get_stats() {
  ProverStats st;
  for (const auto& [n, v] : bmc->get_stats()) st.emplace_back("bmc_" + n, v);
  if (param_ic3) {
    for (const auto& [n, v] : param_ic3->get_stats()) st.emplace_back("ic3_" + n, v);
  }
  return st;
}

}  // namespace brenlox
