#ifndef ZOLT_IC3_SMTABSREFINER_H
#define ZOLT_IC3_SMTABSREFINER_H

// The predicate bookkeeping of implicit predicate abstraction: a copy of
// the concrete system, the initial predicates (atoms of the property and
// of the initial states, and those given), every predicate added with the
// formula tying it over the next-state variables to its abstract copy,
// and a stored concrete counterexample. Refinement itself is a
// subclass's.

#include "ic3/abstraction/absrefiner.h"
#include "ic3/core/ic3types.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;
class SmtAbstractor;
class Unroller;

class SmtAbsRefiner : public AbsRefiner {
 public:
  SmtAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options);
  ~SmtAbsRefiner() override;

  void initialize(const Term_* property) override;
  void set_init(const Term_* t) { init_ = t; }
  void set_trans(const Term_* t);
  void set_property(const Term_* t) { prop_ = t; }

  const std::vector<const Term_*>& get_initial_predicates() override;
  // Only before the first get_initial_predicates.
  void add_initial_predicates(const std::vector<const Term_*>& preds);
  bool read_initial_predicates(std::vector<const Term_*>& out);

  // The base class refines nothing: it fails.
  bool refine(const Trace& trace) override;
  const std::vector<const Term_*>& get_new_predicates() override { return new_preds_; }
  const std::vector<const Term_*>& get_all_predicates() const { return all_preds_; }
  void add_new_predicates();
  void add_predicates(const std::vector<const Term_*>& preds);
  void set_predicates(const std::vector<const Term_*>& preds);

  int get_counterexample_trace(Trace& out) override;
  // Whether the trace is a path of the concrete system from its initial
  // states.
  virtual bool debug_check_concrete_bug(const Trace& trace);
  void set_abstract_bool_vars(bool yes) override { abstract_bool_ = yes; }
  bool abstract_bool_vars() const { return abstract_bool_; }

  // The distinct atoms of t, Boolean variables included.
  static uint64_t count_atoms(ModelManager* model, const Term_* t);

  const Term_* init() const { return init_; }
  const Term_* trans() const { return trans_; }
  const Term_* property() const { return prop_; }
  const Term_* abstract_trans() const { return abstract_trans_; }
  const Term_* predicate_equivalences() const { return pred_eq_; }

 protected:
  // The atoms of t into the candidate set, Boolean variables as asked.
  void collect_atoms(const Term_* t);
  ModelManager* model() const;

  SmtAbstractor* abstractor_;
  std::unique_ptr<Unroller> unroller_;
  OptionsManager* options_;
  const Term_* init_ = nullptr;
  const Term_* trans_ = nullptr;
  const Term_* prop_ = nullptr;
  const Term_* abstract_trans_ = nullptr;
  const Term_* pred_eq_ = nullptr;
  std::vector<const Term_*> all_preds_;
  std::vector<const Term_*> new_preds_;
  std::vector<const Term_*> extra_init_preds_;
  hsh::HashSet<const Term_*> pred_set_;
  hsh::HashSet<const Term_*> candidates_;
  Trace cex_;
  bool initial_done_ = false;
  bool abstract_bool_ = true;
};

}  // namespace zolt::ic3

#endif
