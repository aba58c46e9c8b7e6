// The theory manager's model computer: through it the array solver asks the
// other theories for the values of indices and elements while it builds
// array models, and for the base value of an array sort.
#ifndef ZOLT_DPLL_TMANAGERMODELCOMPUTER_H
#define ZOLT_DPLL_TMANAGERMODELCOMPUTER_H

#include "smt/theory/arrays/arrmodelcomputer.h"

namespace zolt {

class TheoryManager;
class TheorySolver;

class TManagerModelComputer : public arr::ModelComputer {
 public:
  explicit TManagerModelComputer(TheoryManager* m) : manager_(m) {}
  ~TManagerModelComputer() override {}

  // Rebuilds the solvers' models when they are stale; true when it did.
  bool compute() override;
  const Term_* operator()(const Term_* t) override;
  void notify(const Term_* t) override;
  int get_hint(const Term_* t) override;
  const Term_* get_base_array_value(const Type* type) override;
  bool is_alien_type(TheorySolver* solver, const Term_* t);

  void set_stale() { stale_ = true; }
  bool stale() const { return stale_; }

 private:
  TheoryManager* manager_;
  bool stale_ = false;
  std::size_t arr_index_ = 4;
  hsh::HashMap<const Type*, const Term_*> type_reps_;
  hsh::HashMap<const Type*, const Term_*> base_zeros_;
};

}  // namespace zolt

#endif
