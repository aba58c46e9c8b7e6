// The undoable intervals of floating-point terms and the bounds trail of the
// interval search.

#include "smt/theory/fpacdcl/fpictrail.h"

#include "kit/Assert.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpsolverhelpers.h"
#include "smt/theory/fpacdcl/fpicdomain.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace zolt::fp {

namespace {

// Keeps one interval of floating-point values per term and narrows it as bounds arrive, so that a
// search can step back exactly. Pushing a bound finds or creates the term's interval, tries to
// narrow one side, and notes the term in terms only if something changed; marks remembers how long
// terms was before. Popping reads that mark and undoes the noted narrowings, so bounds come off in
// the reverse order of their pushes. An interval whose ends have crossed puts its term in
// conflict_term.
bool packed_lt(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) < IEEEFloat::Packed(b); }

// Answers (0, 0) for a term that is no float; get_interval tests for that value before it creates
// an entry.
IEEEFloat::format format_of(const TermManager* mgr, const Term_* t) {
  std::size_t e = 0, m = 0;
  if (!mgr->is_fp_type(t->get_symbol()->get_output_type(), &e, &m)) {
    return IEEEFloat::format(0, 0);
  }
  return IEEEFloat::format(e, m);
}

}  // namespace

bool is_leaf(TermManager* mgr, const Term_* t) {
  if (t->get_arity() == 0) {
    return !mgr->is_interpreted(t->get_symbol());
  }
  return is_terminal(mgr, t);
}

void FpValueInterval::init(TermManager* mgr, const Term_* t) {
  const IEEEFloat::format f = format_of(mgr, t);
  init(f);
  QNumber bits;
  // A numeral overwrites the initial entries instead of pushing onto them, so no undo can widen it
  // past its own value.
  if (mgr->is_number(t->get_symbol(), &bits)) {
    lows.back() = IEEEFloat::from_bits(bits, f);
    highs.back() = lows.back();
  }
}

void FpValueInterval::init(IEEEFloat::format f) {
  TELD_ASSERT(narrowed_low.empty());
  IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
  nan.self_nan();
  IEEEFloat inf(f, IEEEFloat::ROUND_EVEN);
  inf.self_inf(false);
  lows.push_back(nan);
  highs.push_back(inf);
  narrowed_low.push_back(false);
}

bool FpValueInterval::is_empty() const { return initialized() && packed_lt(highs.back(), lows.back()); }

// Bit patterns are compared, so [-0, +0] is no singleton although IEEE comparison calls the two
// zeros equal.
bool FpValueInterval::singleton() const {
  return initialized() && IEEEFloat::Packed(lows.back()) == IEEEFloat::Packed(highs.back());
}

lbool FpValueInterval::get_nan() const {
  if (!initialized() || !lows.back().is_nan()) {
    return initialized() ? l_False : l_Undef;
  }
  // NaN is the lowest point: an upper bound at NaN leaves nothing else.
  return highs.back().is_nan() ? l_True : l_Undef;
}

// An equal or looser value pushes nothing and owes no undo. Each successful narrowing adds one
// value and one flag, which keeps narrowed_low.size() at lows.size() + highs.size() - 1.
bool FpValueInterval::narrow_low(const IEEEFloat& v) {
  if (!packed_lt(lows.back(), v)) {
    return false;
  }
  lows.push_back(v);
  narrowed_low.push_back(true);
  return true;
}

bool FpValueInterval::narrow_high(const IEEEFloat& v) {
  if (!packed_lt(v, highs.back())) {
    return false;
  }
  highs.push_back(v);
  narrowed_low.push_back(false);
  return true;
}

void FpValueInterval::undo() {
  // The initial entry stands for the first value of both stacks and stays.
  TELD_ASSERT(narrowed_low.size() > 1);
  if (narrowed_low.back()) {
    lows.pop_back();
  } else {
    highs.pop_back();
  }
  narrowed_low.pop_back();
}

std::string FpValueInterval::to_str() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const FpValueInterval& i) {
  if (!i.initialized()) {
    return out << "[EMPTY]";
  }
  // The trailing number is the count of narrowings in force plus one for the initial entry: 3
  // after two narrowings.
  return out << "[" << i.low().to_str() << ":" << i.high().to_str() << "]" << i.narrowed_low.size();
}

std::string FpValueElement::to_str() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const FpValueElement& v) {
  for (const auto& [t, i] : v) {
    out << t->to_shallow_str() << "{" << t->get_id() << "} := " << i << "\n";
  }
  return out;
}

FpBoundsTrail::error::~error() = default;

FpBoundsTrail::FpBoundsTrail(FpIntervalDomain& d) : domain(d), manager(d.mgr), conflict_term(nullptr) {}

FpBoundsTrail::~FpBoundsTrail() = default;

FpValueInterval& FpBoundsTrail::get_interval(const Term_* t) {
  auto it = values.find(t);
  if (it != values.end() && it->second.initialized()) {
    return it->second;
  }
  // An interval of the empty format would compare as garbage.
  if (format_of(manager, t) == IEEEFloat::format(0, 0)) {
    // Thrown before values[t] is touched, so a refused term leaves no entry behind.
    throw error("no interval for " + t->to_str() + ", which is not a floating-point term");
  }
  FpValueInterval& i = values[t];
  i.init(manager, t);
  return i;
}

void FpBoundsTrail::push(const FpBoundElement* e) {
  const Term_* t = e ? e->get_term() : nullptr;
  if (!t) {
    throw error("a trail element must bound a term");
  }
  FpValueInterval& i = get_interval(t);
  if (i.low().get_format() != e->value.get_format()) {
    throw error("a bound of another format than its term");
  }
  // The mark is taken even if nothing narrows. With the low end at 1, a lower bound of 0.5 leaves
  // terms unchanged, and its pop then finds the mark equal to terms.size() and undoes nothing. The
  // checks above throw before any of the stacks change, which keeps marks and elements equally
  // long.
  marks.push_back(terms.size());
  elements.push_back(e);
  if (e->is_lower() ? i.narrow_low(e->value) : i.narrow_high(e->value)) {
    terms.push_back(t);
  }
  if (i.is_empty()) {
    conflict_term = t;
  }
}

void FpBoundsTrail::pop() {
  if (elements.empty()) {
    throw error("pop of an empty trail");
  }
  const std::size_t m = marks.back();
  marks.pop_back();
  while (terms.size() > m) {
    const Term_* t = terms.back();
    terms.pop_back();
    values[t].undo();
  }
  elements.pop_back();
  conflict_term = nullptr;
}

void FpBoundsTrail::debug_dump(bool only_leaves) const {
  std::cout << "BEGIN VALUE DOMAIN\n";
  std::vector<const Term_*> ts;
  for (const auto& entry : values) {
    if (!only_leaves || is_leaf(manager, entry.first)) {
      ts.push_back(entry.first);
    }
  }
  // The map iterates in no useful order; sorting by id makes dumps comparable between runs.
  std::sort(ts.begin(), ts.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  for (const Term_* t : ts) {
    std::cout << " " << t->to_shallow_str() << " := " << values.find(t)->second.to_str() << std::endl;
  }
  std::cout << "END VALUE DOMAIN" << std::endl;
}

}  // namespace zolt::fp
