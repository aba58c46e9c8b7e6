#ifndef ZOLT_IC3_SMTABSTRACTOR_H
#define ZOLT_IC3_SMTABSTRACTOR_H

// The term abstractor of implicit predicate abstraction: one abstract copy
// per next-state variable, and formulas rewritten over the copies,
// memoised for the object's lifetime.

#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt::ic3 {

class ModelManager;

class SmtAbstractor {
 public:
  // abstract_bool: whether Boolean next-state variables get copies too.
  SmtAbstractor(ModelManager* mm, bool abstract_bool);
  SmtAbstractor(const SmtAbstractor&) = delete;
  SmtAbstractor& operator=(const SmtAbstractor&) = delete;
  ~SmtAbstractor();

  // The formula with its next-state variables replaced by their copies.
  const Term_* abstract(const Term_* t);
  // The copy of a next-state variable, made on first request.
  const Term_* get_abstract_var(const Term_* v);
  // The formula with every copy made so far replaced by its next-state
  // variable again.
  const Term_* concrete(const Term_* t);
  ModelManager* model() const { return mm_; }
  bool is_abstract_var(const Term_* t) const { return !abstract_vars_.empty() && abstract_vars_.count(t) != 0; }

 private:
  class ProcessCallback;

  ModelManager* mm_;
  hsh::HashMap<const Term_*, const Term_*> abstraction_;
  hsh::HashSet<const Term_*> abstract_vars_;
  std::vector<const Term_*> copies_;
  std::vector<const Term_*> originals_;
  bool abstract_bool_;
};

}  // namespace zolt::ic3

#endif
