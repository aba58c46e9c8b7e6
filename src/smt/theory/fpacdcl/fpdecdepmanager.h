#ifndef ZOLT_FPACDCL_FPDECDEPMANAGER_H
#define ZOLT_FPACDCL_FPDECDEPMANAGER_H

// The order in which the interval search decides floating-point terms: a
// term that an assumed equation x = e defines depends on the leaves of e;
// terms no equation defines come first, and within each group a term comes
// after the terms it depends on.

#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <vector>

namespace zolt {

class TermManager;

namespace fp {

class FpDecDepManager {
 public:
  using TermSet = hsh::HashSet<const Term_*>;

  explicit FpDecDepManager(TermManager* mgr);
  ~FpDecDepManager();
  FpDecDepManager(const FpDecDepManager&) = delete;
  FpDecDepManager& operator=(const FpDecDepManager&) = delete;

  // Records the definitions and the floating-point leaves of an atom.
  void tell_atom(const Term_* atom);
  // a depends on b through an assumed literal.
  bool depends_on(const Term_* a, const Term_* b) const;
  // Every term t depends on through an assumed literal.
  void get_dependencies(const Term_* t, TermSet& out) const;
  // Recomputes order and split from fp_terms, deps and assumed.
  void compute_order();

  // a before b: b depends on a and a not on b; otherwise by id. Not a strict
  // weak order when dependencies form a cycle.
  class Order_lt {
   public:
    explicit Order_lt(const FpDecDepManager* m) : manager(m) {}
    bool operator()(const Term_* a, const Term_* b) const;

   private:
    const FpDecDepManager* manager;
  };

  TermManager* const manager;
  hsh::HashMap<const Term_*, hsh::HashMap<TheoryLit, TermSet>> deps;
  hsh::HashSet<TheoryLit> assumed;
  TermSet fp_terms;
  std::vector<const Term_*> order;
  std::size_t split;

 private:
  // Sorts [first, last) of order so that a term follows every term of the
  // range it depends on one way, smaller ids first among the free ones; a
  // cycle is broken at its smallest id. Keeps exactly the range's terms.
  void sort_group(std::size_t first, std::size_t last);
};

}  // namespace fp
}  // namespace zolt

#endif
