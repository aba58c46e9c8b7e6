#ifndef ZOLT_IC3_SMTITPABSREFINER_H
#define ZOLT_IC3_SMTITPABSREFINER_H

// Refinement of an implicit predicate abstraction by interpolation: an
// abstract counterexample becomes the concrete bounded path along it; a
// feasible path gives the concrete counterexample, an infeasible one the
// atoms of its sequence interpolants as new predicates, shrunk by the
// minimiser to those an unsatisfiable core needs to block the trace.

#include "ic3/abstraction/smtabsrefiner.h"
#include "smt/terms/utils/configuration.h"

#include <memory>
#include <vector>

namespace zolt {
class Environment;
}

namespace zolt::ic3 {

class PredRefMinimizer {
 public:
  // A null abstractor abstracts nothing.
  PredRefMinimizer(ModelManager* model, OptionsManager* options, SmtAbstractor* abstractor, Unroller* unroller);
  ~PredRefMinimizer();
  PredRefMinimizer(const PredRefMinimizer&) = delete;
  PredRefMinimizer& operator=(const PredRefMinimizer&) = delete;

  // The label that switches candidate i on.
  const Term_* create_assumption_label(int i);
  // Whether the abstract path of the trace is blocked by the predicates of
  // eq with the candidates; the candidates shrink (in order) to those an
  // unsatisfiable core names.
  bool operator()(const AbsRefiner::Trace& trace, const Term_* trans, const Term_* eq,
                  std::vector<const Term_*>& preds);
  bool operator()(const AbsRefiner::Trace& trace, const Term_* trans, const hsh::HashSet<const Term_*>& old_preds,
                  std::vector<const Term_*>& preds);

 private:
  const Term_* abstract(const Term_* t);

  ModelManager* model_;
  OptionsManager* options_;
  SmtAbstractor* abstractor_;
  Unroller* unroller_;
  Configuration config_;
  std::unique_ptr<zolt::Environment> env_;
};

class SmtItpAbsRefiner : public SmtAbsRefiner {
 public:
  SmtItpAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options);
  ~SmtItpAbsRefiner() override;

  bool refine(const Trace& trace) override;

  PredRefMinimizer& minimizer() { return minimizer_; }

 private:
  bool do_refine(const Trace& trace);
  void add_concrete_step(std::size_t k);
  void create_concrete_bmc_path(std::size_t n);
  void add_trace_elem(const Trace& trace, std::size_t k, int last_group);
  const Term_* cube2term(const Cube& cube, int k);
  void extract_new_predicates(std::size_t n, int last_group);
  void minimize_new_predicates(const Trace& trace);
  void build_cex_trace(std::size_t len);
  void add_to_cex(const std::vector<const Term_*>& terms, Cube& cube, int k);
  const Term_* eval_in_model(const Term_* t, int k);
  const Term_* get_model_value(const Term_* t);

  Configuration config_;
  std::unique_ptr<zolt::Environment> env_;
  PredRefMinimizer minimizer_;
  std::vector<int> groups_;
};

}  // namespace zolt::ic3

#endif
