#ifndef ZOLT_FPACDCL_FPICDOMAIN_H
#define ZOLT_FPACDCL_FPICDOMAIN_H

// The abstract domain of the interval search over floating-point terms: bound
// elements (t >= v or t <= v in the packed order of IEEE values), the
// constraints the search exchanges, the implication order between elements
// and the removal of redundant bounds from a learned disjunction.

#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/memory.h"
#include "smt/terms/utils/ieeefloat.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {

class TermManager;

namespace fp {

class FpIntervalProofManager;

// One bound on one term. The term word is the term pointer with the
// direction in bit 0: 1 a lower bound (term >= value), 0 an upper bound
// (term <= value). A lower bound at NaN admits every value, an upper bound
// at NaN admits NaN only.
struct FpBoundElement {
  uint64_t term;
  IEEEFloat value;

  FpBoundElement() : term(0) {}
  FpBoundElement(const Term_* t, bool lower, const IEEEFloat& v)
      : term(reinterpret_cast<uintptr_t>(t) | (lower ? 1u : 0u)), value(v) {}

  const Term_* get_term() const { return reinterpret_cast<const Term_*>(term & ~uint64_t(1)); }
  bool is_lower() const { return (term & 1u) != 0; }

  // "MI(" term " >= " value ")", "<NULL>" for the term of top and bottom.
  void print(std::ostream& out) const;
  std::string to_str() const;
};

static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "a term word holds a pointer");

class FpConstraint {
 public:
  virtual ~FpConstraint();
  virtual void print(std::ostream& out) const = 0;
  std::string to_str() const;
};

// The disjunction of its elements, held by value: a learned constraint
// outlives the elements it was made from and the domain itself.
class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
 public:
  ~FpBoundsConstraint() override;
  // "C[", " " and the form of each element, " ]".
  void print(std::ostream& out) const override;
};

// A floating-point atom (negated in bit 0) that holds.
class FpTLitConstraint : public FpConstraint {
 public:
  explicit FpTLitConstraint(TheoryLit l) : lit(l) {}
  ~FpTLitConstraint() override;
  // "C[ ", "!" when negated, the atom, "{" its id "}", " ]".
  void print(std::ostream& out) const override;

  TheoryLit lit;
};

// An element or constraint for a log message: its text is made only when
// the message is written (making it costs more than most steps it reports).
struct Shown {
  const void* what;
  bool constraint;
  explicit Shown(const FpBoundElement* e) : what(e), constraint(false) {}
  explicit Shown(const FpConstraint* c) : what(c), constraint(true) {}
};
std::ostream& operator<<(std::ostream& out, const Shown& s);

// Lives for one check of the interval search; everything of that search
// holds pointers to its elements.
class FpIntervalDomain {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  explicit FpIntervalDomain(TermManager* mgr);
  ~FpIntervalDomain();
  FpIntervalDomain(const FpIntervalDomain&) = delete;
  FpIntervalDomain& operator=(const FpIntervalDomain&) = delete;

  // A new element of the pool, valid until the domain goes.
  const FpBoundElement* new_element(const Term_* t, bool lower, const IEEEFloat& v);

  // Whether a implies b. top and bottom are these two members, known by
  // address: a copy of either bounds no term and is refused.
  bool leq(FpBoundElement const* const& a, FpBoundElement const* const& b) const;

  // A new constraint (the caller owns it) with copies of the elements in
  // their order. top, bottom and elements whose value is not in their term's
  // format are refused.
  FpBoundsConstraint* get_constraint(const std::vector<FpBoundElement const*>& elems) const;

  // Drops from the disjunction every bound implied by a weaker one on the
  // same term and direction (equal ones all stay), in place; each drop is
  // told to pm, when not null, as (subsumed, kept).
  void remove_redundant(std::vector<FpBoundElement const*>& clause, FpIntervalProofManager* pm) const;

  TermManager* const mgr;
  const FpBoundElement top;
  const FpBoundElement bottom;

 private:
  MemoryPool<sizeof(FpBoundElement)> element_pool;
  // The pool frees its chunks without running destructors; elements whose
  // value holds its pattern as a number own memory and are destroyed from
  // this list (the machine-word formats own nothing and stay off it).
  std::vector<FpBoundElement*> number_held_;
};

}  // namespace fp
}  // namespace zolt

#endif
