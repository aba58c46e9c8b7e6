// Extraction of stabilising constraints: the candidate order, the
// monotonicity and fixed-value checks over one transition, and the three
// encodings that build the facts into a liveness property.
#include "aig/simplification/liveextract.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "aig/graph/miscutils.h"

namespace brenlox {

namespace {

// Finds signals that must settle on a run violating a liveness property and builds that knowledge
// into the property. The constructor picks the candidate nodes once; each call then searches with
// a fresh SAT solver over steps 0 and 1 and rewrites the property with the conjunction found. The
// search alternates between signals that cannot change back and settled signals whose value the
// fairness targets rule out. Every fact found becomes a clause, so later queries rest on earlier
// ones, and the trail records the facts in that order.
Aig OR(AigManager& m, Aig x, Aig y) {
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
}

bool node_lt(Aig a, Aig b) { return AigManager::get_id(a) < AigManager::get_id(b); }

}  // namespace

// The unroller builds in its own manager, so the two-step copies add no nodes to the model's
// graph.
LiveConstraintExtractor::LiveConstraintExtractor(const Options& o, Model* m) : opts(o), model(m), unroller(m, true) {
  candidates = model->statevars();
  // The seed is the generator's state as it comes, so that a seed names
  // one candidate order.
  Random rng(uint32_t(opts.seed));
  random_shuffle(rng, candidates);
  if (opts.simpl_live_extract > 1) {
    AigList ands = model->aigmgr()->and_nodes();
    random_shuffle(rng, ands);
    candidates.insert(candidates.end(), ands.begin(), ands.end());
  }
  // The bound keeps a random part of the candidates, not the first latches.
  if (opts.simpl_live_extract_max > 0 && std::size_t(opts.simpl_live_extract_max) < candidates.size()) {
    candidates.resize(std::size_t(opts.simpl_live_extract_max));
  }
  // Chance decides which candidates are kept, but the search visits them in id order.
  std::stable_sort(candidates.begin(), candidates.end(), node_lt);
}

LiveConstraintExtractor::~LiveConstraintExtractor() = default;

void LiveConstraintExtractor::operator()(unsigned long property_index) {
  // The trail covers one property only. Extraction must come first, as it takes its targets from
  // the property that the second call rewrites.
  trail.clear();
  add_stabilizing_constraint(property_index, extract_stabilizing_constraint(property_index));
}

SatLit LiveConstraintExtractor::step_lit(Aig lit, int step) {
  // Only candidates have a pair here, filled in before the search starts; the sign of lit is
  // applied to the stored positive literal.
  const std::pair<SatLit, SatLit>& p = step_lits[AigManager::positive(lit)];
  const SatLit l = step == 0 ? p.first : p.second;
  return AigManager::is_negated(lit) ? -l : l;
}

Aig LiveConstraintExtractor::extract_stabilizing_constraint(unsigned long i) {
  // The plain solver eliminates no variables, so literals can be used again in later clauses and
  // assumptions without freezing them.
  SatSolverFactory* factory = SatSolverFactory::get("tinsat-core");
  if (factory == nullptr) factory = SatSolverFactory::get(opts.solver);
  solver.reset(factory->new_satsolver(false));
  conv = std::make_unique<CnfConv>(unroller.target(), solver.get(), opts.cnf_algo, false);
  const int verb = opts.verb;
  if (verb > 0) std::cout << "liveextract: searching for stabilizing constraints for property " << i << std::endl;
  AigManager& mgr = *model->aigmgr();
  const Property& prop = model->properties()[i];
  AigList targets;
  if (opts.live_extract_encoding == 2 && prop.get_fairness() != nullptr) {
    for (const auto& f : *prop.get_fairness()) targets.push_back(f.first);
  } else {
    // The property literal is false in the states a counterexample must visit again and again, so
    // its negation is the single target.
    targets.push_back(AigManager::aig_not(prop.lit));
  }
  if (model->constraint() != mgr.aig_true()) {
    // Both ends of the transition must satisfy the model's constraint, or states outside it would
    // refute candidates.
    for (int k = 0; k < 2; ++k) solver->add_clause(conv->clausify(unroller.unroll(model->constraint(), k)));
  }
  for (const Aig c : candidates) {
    const Aig v = AigManager::positive(c);
    step_lits[v] = {conv->clausify(unroller.unroll(v, 0)), conv->clausify(unroller.unroll(v, 1))};
  }
  AigList cands = candidates, monotonic, constants;
  for (int n = 0;; ++n) {
    if (verb > 0) {
      std::cout << "liveextract: iter " << n << ", candidates: " << cands.size() << ", monotonic: " << monotonic.size()
                << ", constant: " << constants.size() << std::endl;
    }
    bool first_found = false;
    // Each new fact can make further candidates monotonic, so both polarities are tried until a
    // whole round finds nothing. This ends because every find removes a candidate.
    for (bool first = true;; first = false) {
      const bool a = find_monotonic(cands, monotonic, true);
      const bool b = find_monotonic(cands, monotonic, false);
      if (first) first_found = a || b;
      if (!a && !b) break;
    }
    // Without a new monotonic signal, find_fixed would have nothing new to work on.
    if (!first_found) break;
    if (!find_fixed(targets, monotonic, constants)) break;
  }
  if (verb > 0) {
    std::cout << "liveextract: found " << monotonic.size() << " monotonic and " << constants.size()
              << " constant signals" << std::endl;
  }
  // The order of discovery depends on the solver's models; sorting by id makes the conjunction
  // independent of it.
  std::sort(monotonic.begin(), monotonic.end(), node_lt);
  std::sort(constants.begin(), constants.end(), node_lt);
  Aig result = mgr.aig_true();
  int from_monotonic = 0, from_constants = 0;
  for (const Aig m : monotonic) {
    // A monotonic node that is no latch has no next-state function to tie.
    const Aig v = AigManager::positive(m);
    if (!model->is_statevar(v)) continue;
    // A settled latch equals its next value whichever way it was monotonic, so the sign is
    // dropped.
    result = mgr.aig_and(result, mgr.aig_iff(v, model->next_value(v)));
    ++from_monotonic;
  }
  for (const Aig c : constants) {
    // Up to level 2, constant AND nodes only help the search through their clauses and stay out of
    // the result.
    if (opts.simpl_live_extract <= 2 && !model->is_statevar(AigManager::positive(c))) continue;
    result = mgr.aig_and(result, c);
    ++from_constants;
  }
  if (verb > 0) {
    std::cout << "liveextract: added " << from_monotonic + from_constants << " stabilizing constraints ("
              << from_monotonic << " monotonic, " << from_constants << " constant)" << std::endl;
  }
  // The converter holds a pointer to the solver, so it goes first.
  conv.reset();
  solver.reset();
  return result;
}

// Moves to `monotonic` each candidate that, once true (or once false, with `negated`), stays so
// over every transition the clauses allow. Refuted candidates stay in `cands` for later rounds.
bool LiveConstraintExtractor::find_monotonic(AigList& cands, AigList& monotonic, bool negated) {
  bool found = false;
  auto sign = [negated](Aig c) {
    const Aig s = AigManager::positive(c);
    return negated ? AigManager::aig_not(s) : s;
  };
  std::size_t l = 0;
  while (l < cands.size()) {
    if (opts.verb > 1) std::cout << "liveextract: find_monotonic[" << l << "]: " << cands.size() - l << std::endl;
    const Aig s = sign(cands[l]);
    const SatLit s0 = step_lit(s, 0), s1 = step_lit(s, 1);
    // Asks for a transition on which s falls from true to false; if there is none, s is monotonic.
    assumps.assign({s0, -s1});
    solver->set_random_phase_hint(true);
    const bool sat = solver->solve(assumps);
    solver->set_random_phase_hint(false);
    if (sat) {
      // The model that lets s fall refutes every other candidate that
      // falls in it too, without a call of its own.
      std::size_t refuted = l + 1;
      for (std::size_t k = l + 1; k < cands.size(); ++k) {
        const Aig t = sign(cands[k]);
        if (solver->get_model_value(step_lit(t, 0)) == SAT_TRUE &&
            solver->get_model_value(step_lit(t, 1)) == SAT_FALSE) {
          // Refuted candidates are gathered right behind l. With A, B, C at l = 0 and a model
          // refuting A and C, the order becomes A, C, B and the pass goes on at index 2.
          std::swap(cands[refuted], cands[k]);
          ++refuted;
        }
      }
      l = refuted;
    } else {
      monotonic.push_back(s);
      trail.push_back({s, 0, 0});
      // Later checks assume that s has settled.
      solver->add_clause(std::vector<SatLit>{-s0, s1});
      solver->add_clause(std::vector<SatLit>{s0, -s1});
      // The last candidate fills the gap and l stays, so the one moved in is tested next.
      cands[l] = cands.back();
      cands.pop_back();
      found = true;
    }
  }
  return found;
}

// Moves a monotonic signal to `constants` when one of its values cannot occur together with some
// target. One such target is enough, as a counterexample must meet each of them repeatedly. With
// no targets nothing is fixed.
bool LiveConstraintExtractor::find_fixed(const AigList& targets, AigList& monotonic, AigList& constants) {
  bool found = false;
  std::size_t idx = 0;
  while (idx < monotonic.size()) {
    const Aig v = AigManager::positive(monotonic[idx]);
    bool fixed = false;
    for (const Aig t : {v, AigManager::aig_not(v)}) {
      for (const Aig g : targets) {
        assumps.assign({step_lit(t, 0), conv->clausify(unroller.unroll(g, 0))});
        if (solver->solve(assumps)) continue;
        // No fair state has t: once settled, the signal is not t.
        constants.push_back(AigManager::aig_not(t));
        trail.push_back({AigManager::aig_not(t), 1, g});
        // A clause for step 0 is enough: find_monotonic already made the signal equal at both
        // steps.
        solver->add_clause(-step_lit(t, 0));
        fixed = true;
        break;
      }
      if (fixed) break;
    }
    if (fixed) {
      monotonic[idx] = monotonic.back();
      monotonic.pop_back();
      found = true;
    } else {
      ++idx;
    }
  }
  return found;
}

void LiveConstraintExtractor::add_stabilizing_constraint(unsigned long i, Aig a) {
  AigManager& m = *model->aigmgr();
  Property& prop = model->properties()[i];
  fairness.clear();
  if (prop.get_fairness() != nullptr) fairness = *prop.get_fairness();
  // A true constraint adds nothing, so the property is left as it is.
  if (a == m.aig_true()) return;
  switch (opts.live_extract_encoding) {
    case 1:
      // The property now fails only where it failed before and `a` holds as well.
      prop.lit = OR(m, prop.lit, AigManager::aig_not(a));
      break;
    case 2: {
      // Every fairness condition is narrowed to states where `a` holds before they are folded into
      // one.
      for (auto& f : fairness) f.first = m.aig_and(a, f.first);
      const Aig c = model->multi_fairness_degeneralisation(fairness, opts.live_single_fairness_encoding);
      prop.lit = AigManager::aig_not(c);
      prop.set_fairness(fairness);
      break;
    }
    default: {
      // A monitor: input d guesses the step from which `a` holds, p keeps
      // the guess, h stays true while `a` holds after it.
      const Aig d = m.aig_var(model->new_var());
      const Aig p = m.aig_var(model->new_var());
      const Aig h = m.aig_var(model->new_var());
      const Aig o = OR(m, d, p);
      model->add_aiger_input(d);
      model->add_aiger_latch(p, m.aig_false(), o);
      // If d is first true at step 3, o holds from step 3 on. Should `a` fail at step 5, h is
      // false from step 6 on and cannot recover.
      model->add_aiger_latch(h, m.aig_true(), m.aig_and(h, OR(m, AigManager::aig_not(o), a)));
      // Before the guess, or after `a` has broken it, the property holds, so a counterexample
      // needs a guess after which `a` stays true.
      prop.lit = OR(m, prop.lit, AigManager::aig_not(m.aig_and(h, o)));
      break;
    }
  }
}

}  // namespace brenlox
