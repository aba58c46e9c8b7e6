// Linear equations: entry updates, scaling, pivoting of rows, substitution
// of a variable by a row, and text.

#include "smt/theory/la/laequation.h"
#include "kit/Assert.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace zolt::la {

// Stands in for a missing entry, so that get_coefficient can return a reference. It is never
// deleted and stays valid until the process ends.
const QNumber& Equation::coeff_zero() {
  static const QNumber* zero = new QNumber(0);
  return *zero;
}

// The word copied first may be a tagged pointer to the other equation's constant. Each equation
// owns its constant, so the pointer is then replaced by one to a fresh copy.
Equation::Equation(const Equation& o) : const_or_basic(o.const_or_basic), coeffs(o.coeffs) {
  if (o.has_const()) {
    const_or_basic = reinterpret_cast<uintptr_t>(new QNumber(*o.const_ptr())) | 1u;
  }
}

Equation::Equation(Equation&& o) noexcept : const_or_basic(o.const_or_basic), coeffs(std::move(o.coeffs)) {
  // Clearing the word passes on ownership of the constant, which two equations would otherwise
  // both delete.
  o.const_or_basic = 0;
  o.coeffs.clear();
}

Equation& Equation::operator=(const Equation& o) {
  if (this == &o) {
    return *this;
  }
  coeffs = o.coeffs;
  if (has_const() && o.has_const()) {
    *const_ptr() = *o.const_ptr();
  } else if (o.has_const()) {
    // This side holds no constant here, so overwriting the word loses no allocation.
    const_or_basic = reinterpret_cast<uintptr_t>(new QNumber(*o.const_ptr())) | 1u;
  } else {
    free_const();
    const_or_basic = o.const_or_basic;
  }
  return *this;
}

Equation& Equation::operator=(Equation&& o) noexcept {
  if (this != &o) {
    free_const();
    const_or_basic = o.const_or_basic;
    coeffs = std::move(o.coeffs);
    o.const_or_basic = 0;
    o.coeffs.clear();
  }
  return *this;
}

// The word is a pointer only when bit 0 is set. Setting it to 0 also forgets a basic variable.
void Equation::free_const() {
  if (has_const()) {
    delete const_ptr();
  }
  const_or_basic = 0;
}

// Relies on the entries being sorted by variable. The result is the first entry not below v, which
// may be the end or another variable, so callers compare var; add_var also uses it as the
// insertion point.
std::vector<Equation::VarCoeff>::iterator Equation::find(int v) {
  return std::lower_bound(coeffs.begin(), coeffs.end(), v, [](const VarCoeff& e, int x) { return e.var < x; });
}

std::vector<Equation::VarCoeff>::const_iterator Equation::find(int v) const {
  return std::lower_bound(coeffs.begin(), coeffs.end(), v, [](const VarCoeff& e, int x) { return e.var < x; });
}

// Keeps the entries sorted and free of zero coefficients: adding -2 for x3 to a row with 2*x3
// removes the entry.
void Equation::add_var(const QNumber& k, int v) {
  if (k.is_zero()) {
    return;
  }
  auto it = find(v);
  if (it == coeffs.end() || it->var != v) {
    coeffs.insert(it, VarCoeff{v, k});
    return;
  }
  it->coeff += k;
  if (it->coeff.is_zero()) {
    coeffs.erase(it);
  }
}

void Equation::add_const(const QNumber& k) {
  TELD_ASSERT(get_basic_var() < 0 && "a tableau row carries no constant");
  if (!has_const()) {
    const_or_basic = reinterpret_cast<uintptr_t>(new QNumber(k)) | 1u;
    return;
  }
  *const_ptr() += k;
  if (const_ptr()->is_zero()) {
    free_const();
  }
}

// The reference may point into the entry list, so it is good only until the entries next change.
const QNumber& Equation::get_coefficient(int v) const {
  auto it = find(v);
  return it != coeffs.end() && it->var == v ? it->coeff : coeff_zero();
}

std::vector<int> Equation::get_variables() const {
  std::vector<int> vars;
  vars.reserve(coeffs.size());
  for (const VarCoeff& e : coeffs) {
    vars.push_back(e.var);
  }
  return vars;
}

bool Equation::is_simple() const {
  if (coeffs.size() != 1) {
    return false;
  }
  const QNumber& c = coeffs[0].coeff;
  return c == 1L || c == -1L;
}

// A zero k would leave entries with coefficient 0, which add_var and substitute_var keep out. The
// basic entry is scaled as well, while the basic variable stays recorded.
Equation& Equation::mult(const QNumber& k) {
  for (VarCoeff& e : coeffs) {
    e.coeff *= k;
  }
  if (has_const()) {
    *const_ptr() *= k;
  }
  return *this;
}

// Solves the row for v by scaling it until v has coefficient -1. With v = 1, the row 2*x1 + 4*x2 -
// x5 = 0 is multiplied by -1/2 and becomes -x1 - 2*x2 + 1/2*x5 = 0, that is x1 = 1/2*x5 - 2*x2.
void Equation::change_basic_var(int v) {
  if (get_basic_var() == v) {
    return;
  }
  auto it = find(v);
  TELD_ASSERT(it != coeffs.end() && it->var == v && "the new basic variable occurs in the row");
  QNumber f = QNumber(-1L) / it->coeff;
  for (VarCoeff& e : coeffs) {
    if (e.var != v) {
      e.coeff *= f;
    }
  }
  // Assigned rather than computed: the basic entry is exactly -1.
  it->coeff = -1L;
  TELD_ASSERT(!has_const() && "a tableau row carries no constant");
  // For v >= 0 this is even and not zero, so it differs both from a tagged constant and from the
  // empty word 0: variable 0 is stored as 2, variable 3 as 8.
  const_or_basic = static_cast<uintptr_t>(2 * static_cast<intptr_t>(v) + 2);
}

// Entries are sorted, so this finds the lowest candidate above prev, and passing back the last
// result steps through the rest. If the first search fails with prev not positive, the row itself
// is negated: x2 + 3*x4 turns into -x2 - 3*x4 and gives 2.
int Equation::guess_basic_var(int prev) {
  for (const VarCoeff& e : coeffs) {
    if (e.var > 0 && e.coeff == -1L && e.var > prev) {
      return e.var;
    }
  }
  if (prev > 0) {
    return -1;
  }
  // Second chance: the row read with the opposite sign.
  int res = -1;
  // The loop runs on after a hit, because every coefficient has to change sign for the row to keep
  // its meaning.
  for (VarCoeff& e : coeffs) {
    e.coeff.self_neg();
    if (res < 0 && e.var > 0 && e.coeff == -1L && e.var != prev) {
      res = e.var;
    }
  }
  return res;
}

// Adds c times eq, where c is the coefficient of v here, by merging two sorted lists. eq must hold
// v with coefficient -1, so that v cancels. Replacing x1 in 2*x1 + 3*x2 - x6 by -x1 + 4*x2 + x3
// gives 11*x2 + 2*x3 - x6. Only entries are merged; neither equation's constant or basic word is
// read.
Equation& Equation::substitute_var(int v, const Equation& eq, std::vector<int>* touched,
                                   std::vector<VarCoeff>& scratch) {
  auto pos = find(v);
  TELD_ASSERT(pos != coeffs.end() && pos->var == v && "the substituted variable occurs");
  // A copy, because the entry it comes from is dropped during the merge while c is still needed.
  const QNumber c = pos->coeff;
  // The unit factors skip the multiplication: they are the common case in
  // pivoting.
  const int unit = c == 1L ? 1 : (c == -1L ? -1 : 0);
  auto scaled = [&](const QNumber& a) {
    if (unit == 1) {
      return a;
    }
    if (unit == -1) {
      return a.neg();
    }
    return a * c;
  };

  scratch.clear();
  scratch.reserve(coeffs.size() + eq.coeffs.size() - 1);
  std::size_t i = 0;
  std::size_t j = 0;
  const std::size_t n = coeffs.size();
  const std::size_t m = eq.coeffs.size();
  while (i < n && j < m) {
    int x = coeffs[i].var;
    int y = eq.coeffs[j].var;
    if (x < y) {
      scratch.push_back(std::move(coeffs[i]));
      ++i;
    } else if (x > y) {
      scratch.push_back(VarCoeff{y, scaled(eq.coeffs[j].coeff)});
      ++j;
    } else if (x == v) {
      // Both entries of v are dropped without computing their sum, which is zero by the
      // precondition on eq.
      ++i;
      ++j;
    } else {
      // In place: the sum needs no temporary of its own.
      QNumber& s = coeffs[i].coeff;
      if (unit == 1) {
        s += eq.coeffs[j].coeff;
      } else if (unit == -1) {
        s += eq.coeffs[j].coeff.neg();
      } else {
        s.self_addmul(eq.coeffs[j].coeff, c);
      }
      if (s.is_zero()) {
        // Reports variables that left the row by cancelling. The substituted v is not among them,
        // nor are variables newly brought in by eq.
        if (touched) {
          touched->push_back(x);
        }
      } else {
        scratch.push_back(std::move(coeffs[i]));
      }
      ++i;
      ++j;
    }
  }
  for (; i < n; ++i) {
    scratch.push_back(std::move(coeffs[i]));
  }
  for (; j < m; ++j) {
    scratch.push_back(VarCoeff{eq.coeffs[j].var, scaled(eq.coeffs[j].coeff)});
  }
  // The old list ends up in scratch, so a caller that passes the same buffer again reuses its
  // capacity.
  coeffs.swap(scratch);
  return *this;
}

Equation& Equation::substitute_var(int v, const Equation& eq, std::vector<int>* touched) {
  std::vector<VarCoeff> scratch;
  return substitute_var(v, eq, touched, scratch);
}

std::string Equation::to_str(bool with_basic) const {
  if (coeffs.empty() && !has_const()) {
    return "EMPTY";
  }
  const int basic = get_basic_var();
  std::ostringstream out;
  // Tracks what has been printed and not the position, since the skipped basic entry may be the
  // first one.
  bool first = true;
  for (const VarCoeff& e : coeffs) {
    if (!with_basic && e.var == basic) {
      continue;
    }
    if (!first) {
      out << " + ";
    }
    first = false;
    out << e.coeff << "*x" << e.var;
  }
  if (has_const()) {
    if (!first) {
      out << " + ";
    }
    out << *const_ptr();
  }
  out << " = 0";
  return out.str();
}

}  // namespace zolt::la
