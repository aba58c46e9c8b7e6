// Statistics of the simplex solver (tableau size, row lengths, pivots) and
// the restatement of its tableau and bounds as an SMT-LIB script, with an
// explicit epsilon for delta.

#include "smt/theory/la/simplex.h"

#include <iostream>
#include <sstream>

namespace zolt::la {
namespace {

// "(/ n d)", negated as "(- (/ n d))".
void write_smt_rational(std::ostream& out, const QNumber& q) {
  // The sign is taken from the numerator and written as an application of minus, because SMT-LIB
  // has no negative literals: -3/4 becomes (- (/ 3 4)).
  const QNumber num = q.get_num();
  const QNumber den = q.get_den();
  const bool negative = num.sign() < 0;
  if (negative) {
    out << "(- ";
  }
  out << "(/ " << (negative ? num.neg() : num) << " " << den << ")";
  if (negative) {
    out << ")";
  }
}

// Uses the default stream format, so a double is cut to six significant digits.
template <class T>
std::string stat_text(const T& v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// The counters are set here, whatever the caller passed in. A row's length is its number of stored
// entries, including the one of its own basic variable if the row holds it.
void Solver::collect_stats(std::size_t& rows, std::size_t& vars, double& total, std::size_t& max) {
  const std::vector<int> all = tableau_.get_all_variables();
  rows = 0;
  vars = all.size();
  total = 0;
  max = 0;
  for (int v : all) {
    const Equation* row = tableau_.get_row(v);
    // A variable without a row is nonbasic: it counts in vars but not in rows.
    if (!row) {
      continue;
    }
    ++rows;
    total += static_cast<double>(row->size());
    max = std::max(max, row->size());
  }
}

void Solver::print_stats(std::ostream& out) {
  std::size_t rows, vars, max;
  double total;
  collect_stats(rows, vars, total, max);
  out << "Num of rows in the tableau: " << rows << "\nNum of variables: " << vars << std::endl;
  // The averages below divide by the number of rows.
  if (rows == 0) {
    return;
  }
  const double cells = static_cast<double>(vars) * static_cast<double>(rows);
  out << "Avg num of variables in a row: " << total / static_cast<double>(rows)
      << "\nMax num of variables in a row: " << max << std::endl;
  // Share of filled cells in a full rows-by-variables table: 6 entries in 2 rows over 5 variables
  // give 0.6.
  out << "Problem density: " << (cells == 0 ? 0.0 : total / cells) << std::endl;
  out << "Num of pivot operations: " << pivot_count_ << std::endl;
}

// Appends to stats without clearing it. An empty tableau yields two entries, any other five.
void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& stats) {
  std::size_t rows, vars, max;
  double total;
  collect_stats(rows, vars, total, max);
  stats.emplace_back("num tableau rows", stat_text(rows));
  stats.emplace_back("num tableau variables", stat_text(vars));
  if (rows == 0) {
    return;
  }
  stats.emplace_back("avg tableau row length", stat_text(total / static_cast<double>(rows)));
  stats.emplace_back("max tableau row length", stat_text(max));
  stats.emplace_back("num pivot operations", stat_text(pivot_count_));
}

// Writes each row as an equality and each finite bound as an assertion, so that another SMT solver
// can be asked whether the current constraints have a solution.
void Solver::debug_dump_smtlib(std::ostream& out) {
  const std::vector<int> all = tableau_.get_all_variables();
  out << "(set-logic QF_LRA)\n";
  for (int v : all) {
    out << "(declare-const x" << v << " Real)\n";
  }
  // Epsilon is an unknown that only has to be positive; the other solver may pick any value that
  // fits all bounds.
  out << "(declare-const epsilon Real)\n(assert (> epsilon 0))\n";
  for (int v : all) {
    const Equation* row = tableau_.get_row(v);
    if (!row) {
      continue;
    }
    // Counts the entries other than the row's own variable, which stands alone on the left of the
    // equality.
    std::size_t terms = 0;
    for (const Equation::VarCoeff& e : *row) {
      terms += e.var != v ? 1 : 0;
    }
    // SMT-LIB has no sum of fewer than two terms: an empty row is the
    // value 0 and a single term stands alone.
    out << "(assert (= x" << v << " ";
    if (terms == 0) {
      out << "(/ 0 1)";
    } else {
      if (terms > 1) {
        out << "(+";
      }
      // A row x5 = 2 x1 - x3 comes out as (assert (= x5 (+ (* (/ 2 1) x1) (* (- (/ 1 1)) x3)))).
      for (const Equation::VarCoeff& e : *row) {
        if (e.var == v) {
          continue;
        }
        out << (terms > 1 ? " (* " : "(* ");
        write_smt_rational(out, e.coeff);
        out << " x" << e.var << ")";
      }
      if (terms > 1) {
        out << ")";
      }
    }
    out << "))\n";
  }
  // Strictness is carried by the delta part, so the relation itself is never strict: x < 3, held
  // as 3 - delta, is written as x <= 3 + epsilon * -1.
  auto bound = [&](int v, const DNumber& b, const char* rel) {
    out << "(assert (" << rel << " x" << v << " (+ ";
    write_smt_rational(out, b.get_c());
    out << " (* epsilon ";
    write_smt_rational(out, b.get_k());
    out << "))))\n";
  };
  for (int v : all) {
    const VariableBounds::BoundElement b = var_bounds[v].top();
    // An infinite bound restricts nothing and has no rational to print, so it is left out.
    if (!b.lower.is_inf()) {
      bound(v, b.lower, ">=");
    }
    if (!b.upper.is_inf()) {
      bound(v, b.upper, "<=");
    }
  }
  out << "(check-sat)" << std::endl;
}

void Solver::debug_dump_smtlib() { debug_dump_smtlib(std::cout); }

}  // namespace zolt::la
