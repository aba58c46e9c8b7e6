// Tests on linear terms, the two relation tables and the text form.

#include "smt/theory/la/linearterm.h"

#include <ostream>
#include <sstream>

namespace zolt::la {

namespace {

// An empty sum counts as 0, so the relation reads 0 op k and s is the sign of k: for 0 <= 2, s is
// 1 and LE holds.
bool holds(LinearTerm::op r, int s) {
  switch (r) {
    case LinearTerm::LT:
      return s > 0;
    case LinearTerm::LE:
      return s >= 0;
    case LinearTerm::EQ:
      return s == 0;
    case LinearTerm::NEQ:
      return s != 0;
    case LinearTerm::GE:
      return s <= 0;
    case LinearTerm::GT:
      return s < 0;
    default:
      return false;
  }
}

// The range test relies on LT to GT being consecutive in the enum; NONE is -1 and falls below it.
bool is_relation(LinearTerm::op r) { return r >= LinearTerm::LT && r <= LinearTerm::GT; }

const char* relation_text(LinearTerm::op r) {
  switch (r) {
    case LinearTerm::LT:
      return "<";
    case LinearTerm::LE:
      return "<=";
    case LinearTerm::EQ:
    // NEQ shares the text of EQ because operator<< wraps the whole term in "!(" and ")".
    case LinearTerm::NEQ:
      return "=";
    case LinearTerm::GE:
      return ">=";
    case LinearTerm::GT:
      return ">";
    default:
      return "?";
  }
}

}  // namespace

bool LinearTerm::is_true() const {
  if (!lhs.empty() || !is_relation(relation)) {
    return false;
  }
  return holds(relation, rhs.sign());
}

// Not the complement of is_true(): while lhs still has entries, both return false.
bool LinearTerm::is_false() const {
  if (!lhs.empty() || !is_relation(relation)) {
    return false;
  }
  return !holds(relation, rhs.sign());
}

bool LinearTerm::is_dl() const {
  auto unit = [](const QNumber& c) { return c == 1L || c == -1L; };
  std::vector<int> vars = lhs.get_variables();
  if (vars.size() == 1) {
    return unit(lhs.get_coefficient(vars[0]));
  }
  if (vars.size() == 2) {
    const QNumber& a = lhs.get_coefficient(vars[0]);
    const QNumber& b = lhs.get_coefficient(vars[1]);
    // Two units that differ must be 1 and -1, so x1 - x2 passes and x1 + x2 does not.
    return a != b && unit(a) && unit(b);
  }
  return false;
}

LinearTerm::op LinearTerm::invert_op(op o) {
  // Indexed by op + 1, since NONE is -1: LE (1) reads entry 2, GT. The order must follow the enum.
  static const int table[7] = {NONE, GE, GT, NEQ, EQ, LT, LE};
  int i = static_cast<int>(o) + 1;
  return i >= 0 && i < 7 ? static_cast<op>(table[i]) : EQ;
}

LinearTerm::op LinearTerm::flip_op(op o) {
  // Indexed by op itself, so NONE has to be caught first; it yields EQ here, whereas invert_op
  // keeps NONE.
  static const int table[6] = {GT, GE, EQ, NEQ, LE, LT};
  return is_relation(o) ? static_cast<op>(table[o]) : EQ;
}

std::string LinearTerm::to_str() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

std::ostream& operator<<(std::ostream& os, const LinearTerm& t) {
  // Built apart and written as one string, so a field width set on os applies to the whole term.
  std::ostringstream out;
  if (t.relation == LinearTerm::NEQ) {
    out << "!(";
  }
  bool first = true;
  for (const Equation::VarCoeff& e : t.lhs) {
    if (!first) {
      out << " + ";
    }
    first = false;
    out << e.coeff << "*x" << e.var;
  }
  // Without entries the text starts at the relation: " <= 2".
  out << ' ' << relation_text(t.relation) << ' ' << t.rhs;
  if (t.relation == LinearTerm::NEQ) {
    out << ')';
  }
  return os << out.str();
}

}  // namespace zolt::la
