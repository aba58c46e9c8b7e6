// Proof certificates of the AIG engines, checked apart from the engine that
// made them: an inductive invariant of a safety property, or a k-liveness
// counter with its invariant for a liveness property, together with what
// sequential simplification and stabilising constraints assumed. Each
// obligation is an AIG over the model, decided by a fresh SAT solver or
// written as an SMT-LIB 2 script for an outside solver.
#ifndef BRENLOX_AIG_PROOF_H
#define BRENLOX_AIG_PROOF_H

#include <exception>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/engines/ic3/ic3helpers.h"
#include "aig/model/model.h"
#include "aig/model/opts.h"
#include "aig/model/prover.h"

namespace brenlox {

class LiveConstraintExtractor;
class ObligationSink;
class SeqSimpl;

typedef std::vector<std::vector<unsigned long>> Certificate;

class ProofChecker {
 public:
  // Some obligation of the certificate has a counter-model.
  class invalid : public std::exception {};

  virtual ~ProofChecker() = default;
  virtual void check(const Options& opts, Model* model, int prop_index, const Certificate& invariant) = 0;
  virtual void dump_smt2(std::ostream& out, const Options& opts, Model* model, int prop_index,
                         const Certificate& invariant) = 0;
  virtual ProverStats get_stats() const { return {}; }
};

class InvarProofChecker : public ProofChecker {
 public:
  explicit InvarProofChecker(SeqSimpl* simpl) : simpl(simpl) {}

  void check(const Options& opts, Model* model, int prop_index, const Certificate& invariant) override;
  void dump_smt2(std::ostream& out, const Options& opts, Model* model, int prop_index,
                 const Certificate& invariant) override;
  ProverStats get_stats() const override;

 private:
  SeqSimpl* simpl;
  double check_time = 0;
};

class KLiveProofChecker : public ProofChecker {
 public:
  KLiveProofChecker(const KLivenessCounter& counter, LiveConstraintExtractor* extractor, SeqSimpl* simpl);

  void check(const Options& opts, Model* model, int prop_index, const Certificate& invariant) override;
  void dump_smt2(std::ostream& out, const Options& opts, Model* model, int prop_index,
                 const Certificate& invariant) override;
  ProverStats get_stats() const override;

  // The counter at value i with the first j fairness constraints seen.
  void getsubst(Model* model, unsigned i, std::size_t j, AigManager::AigMap& map) const;
  Aig instantiate(Model* model, unsigned i, std::size_t j, Aig formula);

 private:
  void prepare_fairness(Model* model, int prop_index);
  void obligations(ObligationSink& sink, Model* model, int prop_index, const Certificate& invariant, int verb);

  KLivenessCounter counter;
  // The variable indices of the counter latches, read at construction: the
  // engine's model may be gone by the time of a check.
  std::vector<int> counter_vars;
  FairnessList fairness;
  LiveConstraintExtractor* extractor;
  SeqSimpl* simpl;
  AigManager::AigMap subst;
  double check_time = -1;
  double dump_time = -1;
};

// The invariant as one literal of the model's manager, each certificate
// literal read as the variable of its index.
Aig get_inv(Model* model, const Certificate& invariant);
// `formula` one step later: latches by their next-state variables, other
// variables as `extra` maps them.
Aig next(Model* model, Aig formula, const AigManager::AigMap& extra);

}  // namespace brenlox

#endif
