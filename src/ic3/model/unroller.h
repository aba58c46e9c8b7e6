#ifndef ZOLT_IC3_UNROLLER_H
#define ZOLT_IC3_UNROLLER_H

// Time-stamped copies of the model's formulas for unrolled queries, and
// the way back from a timed formula to the model's own variables; both
// memoised for the object's lifetime.

#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt::ic3 {

class ModelManager;

class Unroller {
 public:
  explicit Unroller(ModelManager* mm);
  Unroller(const Unroller&) = delete;
  Unroller& operator=(const Unroller&) = delete;
  virtual ~Unroller();

  // t at step k: state and input variables become their copies at k,
  // next-state variables the copies of their state variables at k + 1.
  const Term_* at_time(const Term_* t, int k);
  // The formula over the model's current-state variables that a timed
  // term stands for.
  const Term_* untime(const Term_* t);
  // The copy of v at step k, made on first request.
  const Term_* get_timed_var(const Term_* v, int k);

 private:
  class ProcessCallback;

  const Term_* timed_entry(const Term_* t, int k) const;
  void set_timed_entry(const Term_* t, int k, const Term_* copy);

  ModelManager* mm_;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> timed_;
  hsh::HashMap<const Term_*, const Term_*> untimed_;
};

}  // namespace zolt::ic3

#endif
