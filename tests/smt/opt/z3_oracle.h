// What the optimisation tests ask of z3: whether it is installed, and the
// rationals of its answers ("3", "(- 5)", "(/ 7.0 2.0)", "(- (/ 1.0 3.0))");
// and numbered names.
#ifndef TELD_TESTS_SMT_OPT_Z3_ORACLE_H
#define TELD_TESTS_SMT_OPT_Z3_ORACLE_H

#include "smt/terms/utils/numbers.h"
#include "tests/smt/solver_process.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace zolt::opt::testing {

// base followed by i, built by appending: GCC 12 warns falsely on some
// concatenations.
inline std::string numbered(const char* base, long i) {
  std::string s = base;
  s += std::to_string(i);
  return s;
}

inline bool have_z3() { return std::system("z3 -version > /dev/null 2>&1") == 0; }

// Reads one value at pos; sets *ok to false on anything else.
inline QNumber parse_z3_value(const std::string& s, std::size_t& pos, bool* ok) {
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) {
    ++pos;
  }
  if (pos >= s.size()) {
    *ok = false;
    return QNumber(0);
  }
  if (s[pos] != '(') {
    std::size_t end = pos;
    while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.')) {
      ++end;
    }
    if (end == pos) {
      *ok = false;
      return QNumber(0);
    }
    std::string digits = s.substr(pos, end - pos);
    pos = end;
    if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, ".0") == 0) {
      digits.resize(digits.size() - 2);
    }
    return QNumber::from_str(digits);
  }
  ++pos;
  while (pos < s.size() && s[pos] == ' ') {
    ++pos;
  }
  const char op = pos < s.size() ? s[pos] : 0;
  ++pos;
  QNumber a = parse_z3_value(s, pos, ok);
  QNumber r;
  if (op == '-') {
    r = QNumber(0) - a;
  } else if (op == '/') {
    r = a / parse_z3_value(s, pos, ok);
  } else {
    *ok = false;
  }
  while (pos < s.size() && s[pos] == ' ') {
    ++pos;
  }
  if (pos >= s.size() || s[pos] != ')') {
    *ok = false;
  }
  ++pos;
  return r;
}

inline bool parse_z3_value(const std::string& s, QNumber* out) {
  bool ok = true;
  std::size_t pos = 0;
  *out = parse_z3_value(s, pos, &ok);
  return ok;
}

}  // namespace zolt::opt::testing

#endif
