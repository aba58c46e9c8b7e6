#ifndef ZOLT_IC3_TRANSITIONSYSTEM_H
#define ZOLT_IC3_TRANSITIONSYSTEM_H

// The model a caller gives the IC3 engine: state variables with their
// next-state copies, initial and transition formulas, properties,
// parameters, predicates and k-zeno data, together with the terms and
// function symbols the caller's formulas mention (the visible ones).

#include "ic3/model/modelmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zolt::ic3 {

class TransitionSystem {
 public:
  using StateVar = std::pair<const Term_*, const Term_*>;
  using KZenoBound = std::pair<uint64_t, const Term_*>;
  using TermSet = hsh::HashSet<const Term_*>;
  using DivergingMap = hsh::HashMap<const Term_*, TermSet>;

  explicit TransitionSystem(TermManager* mgr);
  // The model of a model manager as a caller would give it, with its
  // formulas normalised.
  explicit TransitionSystem(ModelManager* mm);

  // Building. Every term but the k-zeno time variable is non-null.
  void add_state_var(const Term_* cur, const Term_* next);
  void set_init(const Term_* f);
  void add_init(const Term_* f);
  void set_trans(const Term_* f);
  void add_trans(const Term_* f);
  void add_property(const Term_* f, Property::Kind k);
  void add_parameter(const Term_* p);
  void add_predicate(const Term_* p);
  void set_kzeno_time_var(const Term_* v);
  void add_kzeno_bound(uint64_t property_index, const Term_* bound);
  void add_diverging_var_predicate(const Term_* var, const Term_* pred);
  void remove_properties();
  void remove_predicates();
  void remove_kzeno_bounds();

  // Adds the variables and the applications of uninterpreted functions of
  // t to the visible terms, and the functions applied to the visible
  // symbols.
  void update_visible_vars(const Term_* t);

  TermManager* term_manager() const { return mgr_; }
  const std::vector<StateVar>& statevars() const { return statevars_; }
  const Term_* init() const { return init_; }
  const Term_* trans() const { return trans_; }
  const Term_* kzeno_time_var() const { return kzeno_time_var_; }
  const std::vector<Property>& properties() const { return properties_; }
  const std::vector<const Term_*>& params() const { return params_; }
  const std::vector<const Term_*>& predicates() const { return predicates_; }
  const std::vector<KZenoBound>& kzeno_bounds() const { return kzeno_bounds_; }
  const DivergingMap& diverging_var_predicates() const { return diverging_; }
  const TermSet& visible_vars() const { return visible_vars_; }
  const hsh::HashSet<const Symbol*>& visible_ufs() const { return visible_ufs_; }

 private:
  TermManager* mgr_;
  const Term_* init_;
  const Term_* trans_;
  const Term_* kzeno_time_var_ = nullptr;
  std::vector<StateVar> statevars_;
  TermSet visible_vars_;
  hsh::HashSet<const Symbol*> visible_ufs_;
  std::vector<Property> properties_;
  std::vector<const Term_*> params_;
  std::vector<const Term_*> predicates_;
  std::vector<KZenoBound> kzeno_bounds_;
  DivergingMap diverging_;
  // Reused by every visible-set update, so that a call allocates nothing
  // once they have grown; both are empty (all clear) between calls.
  std::vector<const Term_*> scratch_;
  std::vector<bool> marks_;
};

}  // namespace zolt::ic3

#endif
