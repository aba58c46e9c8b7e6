// The interval domain: its pool of bound elements, the implication order,
// redundancy removal in learned disjunctions, and the printed forms.

#include "smt/theory/fpacdcl/fpicdomain.h"

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"

#include <memory>
#include <new>
#include <sstream>
#include <utility>

namespace zolt::fp {

namespace {

std::string format_text(IEEEFloat::format f) {
  return "[" + std::to_string(f.exp_width) + ":" + std::to_string(f.mant_width) + "]";
}

// The value of an element must be in its term's format: values of two
// formats compare as garbage in the packed order, whose word comparisons
// follow the first operand's representation.
void check_element(const TermManager* mgr, const Term_* t, const IEEEFloat& v) {
  if (!t) {
    throw FpIntervalDomain::error("a bound element on no term is neither top nor bottom");
  }
  std::size_t e = 0, m = 0;
  if (!mgr->is_fp_type(t->get_symbol()->get_output_type(), &e, &m)) {
    throw FpIntervalDomain::error("bound on " + t->to_str() + ", which is not a floating-point term");
  }
  if (v.get_format() != IEEEFloat::format(e, m)) {
    throw FpIntervalDomain::error("bound " + format_text(v.get_format()) + " on " + t->to_str() + " of format " +
                                  format_text(IEEEFloat::format(e, m)));
  }
}

void check_one_format(const FpBoundElement& a, const IEEEFloat& b) {
  if (a.value.get_format() != b.get_format()) {
    throw FpIntervalDomain::error("bounds of two formats on " + a.get_term()->to_str() + ": " +
                                  format_text(a.value.get_format()) + " and " + format_text(b.get_format()));
  }
}

bool is_unset(const IEEEFloat& v) { return v.get_format().exp_width + v.get_format().mant_width == 0; }

}  // namespace

void FpBoundElement::print(std::ostream& out) const {
  const Term_* t = get_term();
  out << "MI(" << (t ? t->to_shallow_str() : std::string("<NULL>")) << (is_lower() ? " >= " : " <= ") << value.to_str()
      << ")";
}

std::string FpBoundElement::to_str() const {
  std::ostringstream out;
  print(out);
  return out.str();
}

FpConstraint::~FpConstraint() = default;

std::string FpConstraint::to_str() const {
  std::ostringstream out;
  print(out);
  return out.str();
}

FpBoundsConstraint::~FpBoundsConstraint() = default;

void FpBoundsConstraint::print(std::ostream& out) const {
  out << "C[";
  for (const FpBoundElement& e : *this) {
    out << ' ';
    e.print(out);
  }
  out << " ]";
}

FpTLitConstraint::~FpTLitConstraint() = default;

void FpTLitConstraint::print(std::ostream& out) const {
  const Term_* atom = tlit_atom(lit);
  out << "C[ " << (tlit_negated(lit) ? "!" : "") << atom->to_str() << "{" << atom->get_id() << "}"
      << " ]";
}

FpIntervalDomain::error::~error() = default;

// Chunks of 1024 elements that never grow: a search makes elements all the
// time and frees them only with the domain.
FpIntervalDomain::FpIntervalDomain(TermManager* m) : mgr(m), element_pool(1024, 1.0f, 0) {
  if (!mgr) {
    throw error("an interval domain needs a term manager");
  }
}

FpIntervalDomain::~FpIntervalDomain() {
  for (FpBoundElement* e : number_held_) {
    e->~FpBoundElement();
  }
}

const FpBoundElement* FpIntervalDomain::new_element(const Term_* t, bool lower, const IEEEFloat& v) {
  check_element(mgr, t, v);
  void* cell = element_pool.allocate();
  FpBoundElement* e;
  try {
    e = ::new (cell) FpBoundElement(t, lower, v);
  } catch (...) {
    element_pool.deallocate(cell);
    throw;
  }
  if (e->value.get_repr() == IEEEFloat::REPR_NUMBER) {
    try {
      number_held_.push_back(e);
    } catch (...) {
      e->~FpBoundElement();
      element_pool.deallocate(cell);
      throw;
    }
  }
  return e;
}

bool FpIntervalDomain::leq(FpBoundElement const* const& a, FpBoundElement const* const& b) const {
  if (a == &bottom || b == &top) {
    return true;
  }
  // Top and bottom both look like upper bounds of the null term at one
  // empty value: the comparison below would put top under bottom.
  if (a == &top || b == &bottom) {
    return false;
  }
  // One word holds the term and the direction.
  if (a->term != b->term) {
    return false;
  }
  if (!a->get_term()) {
    throw error("a bound element on no term is neither top nor bottom");
  }
  check_one_format(*a, b->value);
  IEEEFloat::Packed pa(a->value), pb(b->value);
  // A larger lower bound implies a smaller one; an upper bound the reverse.
  return a->is_lower() ? !(pa < pb) : !(pb < pa);
}

FpBoundsConstraint* FpIntervalDomain::get_constraint(const std::vector<FpBoundElement const*>& elems) const {
  for (const FpBoundElement* e : elems) {
    if (e == &top || e == &bottom) {
      throw error(std::string("the domain's ") + (e == &top ? "top" : "bottom") + " is no bound to learn");
    }
    check_element(mgr, e->get_term(), e->value);
  }
  auto c = std::make_unique<FpBoundsConstraint>();
  c->reserve(elems.size());
  for (const FpBoundElement* e : elems) {
    c->push_back(*e);
  }
  return c.release();
}

void FpIntervalDomain::remove_redundant(std::vector<FpBoundElement const*>& clause, FpIntervalProofManager* pm) const {
  // The weakest lower and upper bound seen so far of every term; an unset
  // slot has the empty format.
  hsh::HashMap<const Term_*, std::pair<IEEEFloat, IEEEFloat>> weakest;
  for (const FpBoundElement* e : clause) {
    const Term_* t = e->get_term();
    if (!t) {
      throw error(e == &top || e == &bottom ? "the domain's top or bottom in a learned disjunction"
                                            : "a bound element on no term in a learned disjunction");
    }
    std::pair<IEEEFloat, IEEEFloat>& slots = weakest[t];
    IEEEFloat& s = e->is_lower() ? slots.first : slots.second;
    const IEEEFloat& other = e->is_lower() ? slots.second : slots.first;
    if (!is_unset(other)) {
      check_one_format(*e, other);
    }
    if (is_unset(s)) {
      s = e->value;
      continue;
    }
    check_one_format(*e, s);
    IEEEFloat::Packed pe(e->value), ps(s);
    bool weaker = e->is_lower() ? pe < ps : ps < pe;
    if (pm) {
      // The kept bound of the report is the slot as it stands now: a
      // temporary, which the proof side copies.
      const FpBoundElement old(t, e->is_lower(), s);
      const FpBoundElement* x = &old;
      if (weaker) {
        pm->notify_redundant(x, e);
      } else {
        pm->notify_redundant(e, x);
      }
    }
    if (weaker) {
      s = e->value;
    }
  }
  std::size_t kept = 0;
  for (const FpBoundElement* e : clause) {
    const std::pair<IEEEFloat, IEEEFloat>& slots = weakest.find(e->get_term())->second;
    const IEEEFloat& s = e->is_lower() ? slots.first : slots.second;
    if (IEEEFloat::Packed(s) == IEEEFloat::Packed(e->value)) {
      clause[kept++] = e;
    }
  }
  clause.resize(kept);
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  if (s.constraint) {
    static_cast<const FpConstraint*>(s.what)->print(out);
  } else {
    static_cast<const FpBoundElement*>(s.what)->print(out);
  }
  return out;
}

}  // namespace zolt::fp
