// Stabilising constraints for liveness: signals that stop changing on
// every fair path (monotonic latches and nodes, and those whose final value
// the fair states force), found by one-step SAT checks and built into a
// liveness property before it is proved.
#ifndef BRENLOX_AIG_LIVEEXTRACT_H
#define BRENLOX_AIG_LIVEEXTRACT_H

#include <memory>
#include <utility>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/model/model.h"
#include "aig/model/opts.h"
#include "aig/sat/satsolver.h"
#include "aig/model/unroll.h"

namespace brenlox {

class LiveConstraintExtractor {
 public:
  // One fact found: a monotonic signal (kind 0) or a literal that holds
  // wherever `target` does, once the monotonic signals have settled
  // (kind 1).
  struct StabilizingConstraint {
    Aig lit;
    int kind;
    Aig target;
  };

  LiveConstraintExtractor(const Options& opts, Model* model);
  ~LiveConstraintExtractor();
  LiveConstraintExtractor(const LiveConstraintExtractor&) = delete;
  LiveConstraintExtractor& operator=(const LiveConstraintExtractor&) = delete;

  // Finds the facts of a liveness property and builds them into it.
  void operator()(unsigned long property_index);
  // The conjunction of the facts found (true when none).
  Aig extract_stabilizing_constraint(unsigned long property_index);
  // Strengthens the property with `constraint` by the selected encoding.
  void add_stabilizing_constraint(unsigned long property_index, Aig constraint);

  bool find_monotonic(std::vector<unsigned long>& candidates, std::vector<unsigned long>& monotonic, bool negated);
  bool find_fixed(const std::vector<unsigned long>& targets, std::vector<unsigned long>& monotonic,
                  std::vector<unsigned long>& constants);

  const std::vector<StabilizingConstraint>& get_stabilizing_constraints() const { return trail; }
  const FairnessList& get_fairness() const { return fairness; }
  Model* get_model() const { return model; }
  const AigList& get_candidates() const { return candidates; }

 private:
  // The SAT literal of `lit` (a candidate with a sign) at step 0 or 1.
  SatLit step_lit(Aig lit, int step);

  Options opts;
  Model* model;
  ModelUnroll unroller;
  AigList candidates;
  std::unique_ptr<SatSolver> solver;
  // Declared after the solver it writes into, so that it goes first.
  std::unique_ptr<CnfConv> conv;
  AigIdMap<std::pair<SatLit, SatLit>> step_lits;
  std::vector<SatLit> assumps;
  std::vector<StabilizingConstraint> trail;
  FairnessList fairness;
};

}  // namespace brenlox

#endif
