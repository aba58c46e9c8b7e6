#ifndef ZOLT_REWRITING_CNFHELPER_H
#define ZOLT_REWRITING_CNFHELPER_H

// Two questions the clause converter asks about a Boolean formula: whether it
// is already a clause (so it needs no definitions), and how many connectives
// use each of its subformulas (counted up at conversion, down at a pop).

#include "smt/terms/termidmap.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"

#include <vector>

namespace zolt {

class CnfHelper {
 public:
  // Whether a term is a clause, by term id: the conversion asks for every
  // conjunct and every gate, so a look-up is an index, not a hash.
  class ClauseCache {
   public:
    bool known(const Term_* t) const { return verdicts_.get(t) != UNKNOWN; }
    // Only for a known term.
    bool get(const Term_* t) const { return verdicts_.get(t) == CLAUSE; }
    void set(const Term_* t, bool clause) { verdicts_.set(t, clause ? CLAUSE : NOT_CLAUSE); }

   private:
    enum : unsigned char { UNKNOWN, CLAUSE, NOT_CLAUSE };
    TermIdMap<unsigned char> verdicts_{UNKNOWN};
  };

  // The number of connectives using each term, by term id.
  class CountMap {
   public:
    int get(const Term_* t) const { return counts_.get(t); }
    void add(const Term_* t, int step) { counts_.set(t, counts_.get(t) + step); }

   private:
    TermIdMap<int> counts_{0};
  };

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

  // Makes sure the cache tells whether t is a clause, and returns its
  // entry; an entry present is kept as it is.
  bool check_clause(const Term_* t, ClauseCache& cache);
  // Whether the disjunction of a literal and t would be a clause, from
  // the cache's entry for t or a walk that leaves the cache as it is.
  bool is_clause_disjunct(const Term_* t, ClauseCache& cache);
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
