#ifndef ZOLT_PREPROCESSING_POLARITYCHECKER_H
#define ZOLT_PREPROCESSING_POLARITYCHECKER_H

// Polarity records of the Boolean subterms of asserted formulas and of later
// literals: whether a term occurs negated, unnegated or both, undone at
// backtrack points. Components consult it to skip work one polarity needs.

#include "smt/terms/termidmap.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zolt {

// Records combine by bitwise or.
enum Polarity : int32_t {
  POLARITY_NONE = 0,      // never seen
  POLARITY_NEGATIVE = 1,  // occurs negated only
  POLARITY_POSITIVE = 2,  // occurs unnegated only
  POLARITY_BOTH = 3,
};

class PolarityChecker {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct UndoFrame {
    int32_t kind;  // 0 mark, 1 first record, 2 was 2 (now 3), 3 was 1 (now 3)
    const Term_* term;
  };

  explicit PolarityChecker(TermManager* mgr);
  ~PolarityChecker();
  PolarityChecker(const PolarityChecker&) = delete;
  PolarityChecker& operator=(const PolarityChecker&) = delete;

  void set_enabled(bool yes) { enabled_ = yes; }
  bool enabled() const { return enabled_; }

  // The record of a Boolean term; throws for a term of another type.
  Polarity operator()(const Term_* t) const;

  // Records f as unnegated and the subterms below its connectives with the
  // polarity they get from there.
  void add_formula(const Term_* f);
  // Records t alone, negated or not.
  void add_literal(const Term_* t, bool negated);

  void push_backtrack_point();
  void pop_backtrack_point();

 private:
  // Widens t's record by p; returns the record afterwards.
  Polarity record(const Term_* t, Polarity p);

  Polarity get(const Term_* t) const { return static_cast<Polarity>(map_.get(t)); }
  void set(const Term_* t, Polarity p) { map_.set(t, static_cast<uint8_t>(p)); }

  TermManager* mgr_;
  // The record of each term by term id: a formula of many new terms costs
  // no table entry per term.
  TermIdMap<uint8_t> map_{POLARITY_NONE};
  bool enabled_;
  std::vector<UndoFrame> trail_;
  std::vector<std::pair<const Term_*, Polarity>> work_;
};

}  // namespace zolt

#endif
