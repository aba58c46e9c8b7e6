// Parametric BMC: the parameter list, the depth-by-depth search that
// blocks a bad parameter region and asks the same bound again, the
// monotonic set-up and the statistics.
#include "aig/engines/bmc/parambmc.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "aig/model/card.h"
#include "aig/graph/miscutils.h"

namespace brenlox {

ParamBMC::ParamBMC(const Options& o, Model* m, unsigned long property, bool layering)
    : BMC(o, m, property), layering_allowed(layering) {
  const int p = o.parambmc_maxdepth;
  if (max_depth <= 0 || max_depth > p) max_depth = p;
  std::istringstream in(o.paramic3_params_list);
  std::string tok;
  while (in >> tok) {
    // Every token must be a variable index of the model: a list read up to
    // its first bad token would silently declare fewer parameters.
    std::size_t used = 0;
    long v = 0;
    try {
      v = std::stol(tok, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != tok.size()) throw error("invalid parameter `" + tok + "'");
    if (v < 1 || v > long(m->maxvar())) throw error("parameter `" + tok + "' is not a variable of the model");
    const Aig l = m->aigmgr()->aig_var(int(v));
    if (!m->is_statevar(l)) throw error("parameter is not a state var");
    if (m->next_value(l) != l) throw error("parameter is not a frozen var");
    param_set.insert(l);
  }
  params.assign(param_set.begin(), param_set.end());
  std::sort(params.begin(), params.end(), aig_lt);
}

ParamBMC::~ParamBMC() = default;

bool ParamBMC::set_param_region_callback(ParamRegionCallback* callback) {
  region_cb = callback;
  return true;
}

bool ParamBMC::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  *out = regions;
  return true;
}

bool ParamBMC::takes_layered_search() const {
  return layering_allowed && model->properties()[prop_index].kind == Property::INVAR && max_depth >= 0 &&
         opts.paramic3_monotonic && opts.paramic3_monotonic_layering != 0;
}

int ParamBMC::prove() { return takes_layered_search() ? do_prove_layering_invar() : do_prove_generic(); }

int ParamBMC::do_prove_layering_invar() {
  TimeKeeper t(&prove_time);
  const Aig target = AigManager::aig_not(model->properties()[prop_index].lit);
  std::vector<SatLit> targets;
  {
    TimeKeeper tk(&clausify_time);
    solver->add_clause(unroll->get_init());
    // One query for every depth at once: the target at some step 0 ... D,
    // each step linked to the next.
    for (int i = 0; i <= max_depth; ++i) {
      targets.push_back(unroll->get_target(target));
      const SatLit tr = unroll->get_trans();
      if (tr != satLit_Undef) solver->add_clause(tr);
      unroll->next();
    }
    solver->add_clause(targets);
  }
  for (const Aig p : params) solver->add_preferred(std::abs(unroll->lit(p, 0, true)), SAT_TRUE);
  AigList negs;
  for (const Aig p : params) negs.push_back(AigManager::aig_not(p));
  CnfConv conv(model->aigmgr(), solver.get(), true, false);
  for (const Aig p : params) conv.set_label(p, std::abs(unroll->lit(p, 0, true)));
  assumptions.assign(1, satLit_Undef);
  const int atmost = opts.paramic3_monotonic_atmost;
  for (int n = 1; atmost > 0 ? n <= atmost : n <= int(params.size()); ++n) {
    assumptions[0] = conv.clausify(make_atmost(model, negs, n, false));
    while (solver->solve(assumptions)) {
      if (block_param_region()) continue;
      // A path with every parameter true (or a refused region): the
      // search ends; for an empty region its trace runs to the first step
      // that meets the target.
      if (regions.back().empty()) {
        for (int i = 0; i <= max_depth; ++i) {
          if (solver->get_model_value(targets[std::size_t(i)]) == SAT_TRUE) {
            extract_cex(i, false);
            break;
          }
        }
      }
      return 2;
    }
  }
  return 2;
}

void ParamBMC::setup_monotonic() {
  for (const Aig p : params) solver->add_preferred(std::abs(unroll->lit(p, 0, true)), SAT_TRUE);
  const int k = opts.paramic3_monotonic_atmost;
  if (k <= 0) return;
  AigList negs;
  for (const Aig p : params) negs.push_back(AigManager::aig_not(p));
  const Aig atmost = make_atmost(model, negs, k, false);
  // The constraint speaks of the parameters' variables at step 0.
  CnfConv conv(model->aigmgr(), solver.get(), true, false);
  for (const Aig p : params) conv.set_label(p, std::abs(unroll->lit(p, 0, true)));
  solver->add_clause(conv.clausify(atmost));
}

int ParamBMC::do_prove_generic() {
  TimeKeeper t(&prove_time);
  const Property& prop = model->properties()[prop_index];
  const bool live = prop.kind == Property::LIVE;
  // The constraint of the target's own step is part of the target: the
  // incremental unrolling adds a step's constraint with the transition
  // out of it, after the target of that step is asked.
  const Aig target = AigManager::aig_not(model->prop_formula(prop_index));
  depth_ = 0;
  bool print = true, setup = opts.paramic3_monotonic;
  unsigned blocked = 0;
  while (true) {
    if (max_depth > 0 && max_depth < depth_) break;
    if (status != 2) break;
    if (depth_ >= min_depth && verbosity >= 1 && print) {
      std::cout << "checking bound " << depth_ << " [" << num_bad_regions << "]" << std::endl;
      print = false;
    }
    const int r = do_prove_step(target, depth_, live);
    if (r == 2) {
      ++depth_;
      print = true;
      if (setup) {
        setup_monotonic();
        setup = false;
      }
      continue;
    }
    if (setup) {
      // The first counterexample came before the set-up: the same bound
      // again, under it.
      status = 2;
      setup_monotonic();
      setup = false;
      continue;
    }
    if (!block_param_region()) {
      extract_cex(depth_, live);
      break;
    }
    if (++blocked == 100) {
      blocked = 0;
      print = true;
    }
  }
  return status;
}

bool ParamBMC::block_param_region() {
  regions.emplace_back();
  AigList& r = regions.back();
  for (const Aig p : params) {
    const SatLit l = unroll->lit(p, 0, false);
    const SatValue v = l == satLit_Undef ? SAT_UNDEF : solver->get_model_value(l);
    if (v == SAT_UNDEF) continue;
    if (opts.paramic3_monotonic && v == SAT_TRUE) continue;
    r.push_back(v == SAT_FALSE ? AigManager::aig_not(p) : p);
  }
  if (verbosity >= 2) std::cout << "R: " << aiglist2str(r) << std::endl;
  if (region_cb != nullptr && !(*region_cb)(r)) return false;
  if (r.empty()) return false;
  for (Aig& l : r) l = AigManager::aig_not(l);
  ++num_bad_regions;
  status = 2;
  ++region_sizes[uint32_t(r.size())];
  std::vector<SatLit> clause;
  for (const Aig l : r) {
    const SatLit s = unroll->lit(AigManager::positive(l), 0, true);
    clause.push_back(AigManager::is_negated(l) ? -s : s);
  }
  solver->add_clause(clause);
  return true;
}

ProverStats ParamBMC::get_stats() {
  ProverStats st = BMC::get_stats();
  add_stat(st, "num_bad_regions", (unsigned long)num_bad_regions);
  std::string sizes;
  for (const auto& [n, c] : region_sizes) {
    if (!sizes.empty()) sizes += ' ';
    sizes += std::to_string(n);
    sizes += ':';
    sizes += std::to_string(c);
  }
  st.emplace_back("regions_cardinalities", sizes);
  return st;
}

}  // namespace brenlox
