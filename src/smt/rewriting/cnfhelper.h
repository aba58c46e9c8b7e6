#ifndef ZOLT_REWRITING_CNFHELPER_H
#define ZOLT_REWRITING_CNFHELPER_H

// Two questions the clause converter asks about a Boolean formula: whether it
// is already a clause (so it needs no definitions), and how many connectives
// use each of its subformulas (counted up at conversion, down at a pop).

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

class CnfHelper {
 public:
  using ClauseCache = hsh::HashMap<const Term_*, bool>;
  using CountMap = hsh::HashMap<const Term_*, int>;

  // Walks a formula under its negations; the result turns false at the
  // first node that cannot be part of a disjunction of literals.
  class ClauseChecker {
   public:
    explicit ClauseChecker(TermManager* m) : mgr(m) {}
    int visit(const Term_* u, bool preorder);

    bool result = true;
    TermManager* mgr;
    ClauseCache* cache = nullptr;
    // A set entry: under an odd number of negations.
    std::vector<bool> polarity;

   private:
    int cached_verdict(const Term_* u, bool negative);
  };

  // Adds the step to the count of every argument of every connective.
  class ParentFinder {
   public:
    explicit ParentFinder(TermManager* m) : mgr(m) {}
    int visit(const Term_* u, bool preorder);

    TermManager* mgr;
    CountMap* counts = nullptr;
    int step = 1;
  };

  explicit CnfHelper(TermManager* mgr);
  CnfHelper(const CnfHelper&) = delete;
  CnfHelper& operator=(const CnfHelper&) = delete;

  // Makes sure the cache tells whether t is a clause; an entry present is
  // kept as it is.
  void check_clause(const Term_* t, ClauseCache& cache);
  void find_parents(const Term_* t, CountMap& counts, bool up);

  // A Boolean term that is none of the connectives and constants.
  static bool is_atom(const TermManager* m, const Term_* t);
  // An atom under any number of negations.
  static bool is_literal(const TermManager* m, const Term_* t);

 private:
  TermManager* mgr_;
  ClauseChecker checker_;
  TermVisitor<ClauseChecker> clause_visitor_;
  ParentFinder finder_;
  TermVisitor<ParentFinder> parent_visitor_;
};

}  // namespace zolt

#endif
