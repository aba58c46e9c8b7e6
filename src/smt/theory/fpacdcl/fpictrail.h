#ifndef ZOLT_FPACDCL_FPICTRAIL_H
#define ZOLT_FPACDCL_FPICTRAIL_H

// The intervals of the interval search: one undoable interval of IEEE values
// per floating-point term, the map from term to interval, and the trail of
// bound elements with what each of them narrowed. Every comparison is the
// packed order of bit patterns (NaN lowest, -0 below +0).

#include "smt/dpll/dpllclause.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/ieeefloat.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {

class TermManager;

namespace fp {

struct FpBoundElement;
class FpIntervalDomain;

// A free constant (not a numeral), or an application that model evaluation
// treats as a leaf (if-then-else, array read, conversion from a bit-vector,
// uninterpreted function).
bool is_leaf(TermManager* mgr, const Term_* t);

// The current interval is [lows.back(), highs.back()]. narrowed_low holds
// one initial entry (false) standing for the first value of both stacks,
// then one flag per later push: true when it went on lows.
class FpValueInterval {
 public:
  FpValueInterval() = default;
  FpValueInterval(const FpValueInterval&) = default;
  FpValueInterval& operator=(const FpValueInterval&) = default;
  ~FpValueInterval() = default;

  // NaN up to +infinity of t's format ((0, 0) when t is no float); a
  // numeral's interval is its single value.
  void init(TermManager* mgr, const Term_* t);
  // NaN up to +infinity of f.
  void init(IEEEFloat::format f);

  bool initialized() const { return !narrowed_low.empty(); }
  const IEEEFloat& low() const { return lows.back(); }
  const IEEEFloat& high() const { return highs.back(); }
  // The last upper bound lies below the last lower bound.
  bool is_empty() const;
  // One pattern exactly.
  bool singleton() const;
  // l_True for NaN only, l_False when NaN is out, l_Undef when NaN and other
  // values are in or the interval is not initialised.
  lbool get_nan() const;

  // Pushes v when it narrows strictly; answers whether it did.
  bool narrow_low(const IEEEFloat& v);
  bool narrow_high(const IEEEFloat& v);
  // Takes back the last narrowing.
  void undo();

  std::string to_str() const;

  std::vector<IEEEFloat> lows;
  std::vector<IEEEFloat> highs;
  std::vector<bool> narrowed_low;
};

std::ostream& operator<<(std::ostream& out, const FpValueInterval& i);

class FpValueElement : public hsh::HashMap<const Term_*, FpValueInterval> {
 public:
  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& out, const FpValueElement& v);

class FpBoundsTrail {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  explicit FpBoundsTrail(FpIntervalDomain& domain);
  ~FpBoundsTrail();
  FpBoundsTrail(const FpBoundsTrail&) = delete;
  FpBoundsTrail& operator=(const FpBoundsTrail&) = delete;

  // The term's interval, initialised on first use.
  FpValueInterval& get_interval(const Term_* t);

  // Records e (owned by the domain) and narrows its term's interval when e
  // is strictly tighter; an interval that becomes empty names its term in
  // conflict_term.
  void push(const FpBoundElement* e);
  // Takes back the last element and everything it narrowed.
  void pop();
  std::size_t size() const { return elements.size(); }

  // The intervals on standard output, in ascending term id; with
  // only_leaves just those of leaf terms.
  void debug_dump(bool only_leaves) const;

  FpIntervalDomain& domain;
  TermManager* const manager;
  FpValueElement values;
  std::vector<std::size_t> marks;
  std::vector<const Term_*> terms;
  const Term_* conflict_term;
  std::vector<const FpBoundElement*> elements;
};

}  // namespace fp
}  // namespace zolt

#endif
