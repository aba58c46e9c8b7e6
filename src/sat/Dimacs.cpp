// Reader of problems in DIMACS CNF form.
#include "sat/Dimacs.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace Tinsat {

namespace {

enum class Num { None, Ok, TooLarge };

struct Reader {
  const std::string& text;
  size_t pos = 0;
  int line = 1;

  // The cast keeps bytes from 0x80 up non-negative, as std::isspace and std::isdigit require, and
  // keeps byte 0xff distinct from EOF.
  int peek() const { return pos < text.size() ? (unsigned char)text[pos] : EOF; }
  void next() {
    // The count rises only on leaving a newline, so an error found at the newline still names the
    // line it ends.
    if (pos < text.size() && text[pos] == '\n') line++;
    pos++;
  }
  void skipWhitespace() {
    while (peek() != EOF && std::isspace(peek())) next();
  }
  void skipLine() {
    while (peek() != EOF && peek() != '\n') next();
    if (peek() == '\n') next();
  }
  // A signed decimal number whose magnitude is at most `limit`; the digits
  // are consumed in every case, and `typed` keeps the number as written.
  Num readInt(long long limit, long long& value, std::string& typed) {
    const size_t start = pos;
    bool neg = false;
    if (peek() == '-' || peek() == '+') {
      neg = peek() == '-';
      next();
    }
    if (peek() == EOF || !std::isdigit(peek())) {
      // Gives a lone sign back: for "-x" the position returns to the "-", and `value` and `typed`
      // stay untouched.
      pos = start;
      return Num::None;
    }
    bool too_large = false;
    value = 0;
    while (peek() != EOF && std::isdigit(peek())) {
      // Once past the limit the value is frozen, so a long run of digits cannot overflow it.
      // Before that it is at most `limit`, and ten times the limits passed here fits a long long.
      if (!too_large) {
        value = value * 10 + (peek() - '0');
        too_large = value > limit;
      }
      next();
    }
    typed = text.substr(start, pos - start);
    if (typed.size() > 24) typed = typed.substr(0, 20) + "...";
    if (too_large) return Num::TooLarge;
    if (neg) value = -value;
    return Num::Ok;
  }
};

std::string at(const Reader& r, const std::string& what) { return "line " + std::to_string(r.line) + ": " + what; }

// A byte as it may be shown in a message: itself when printable, else an
// escape.
std::string shown(int ch) {
  if (ch >= 0x20 && ch < 0x7f) return std::string(1, (char)ch);
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02x", ch & 0xff);
  return buf;
}

const std::string kLimit = std::to_string(kDimacsMaxVar);

}  // namespace

bool parseDimacs(const std::string& text, DimacsProblem& out, std::string& error) {
  // Clears earlier results first; after a failure the object holds what was read before the error.
  out = DimacsProblem();
  Reader r{text};
  bool header = false;
  std::vector<int> clause;
  std::string typed;

  for (;;) {
    r.skipWhitespace();
    int ch = r.peek();
    if (ch == EOF || ch == '%') break;
    // A comment may start wherever a token may, even inside an unfinished clause, because `clause`
    // lives across turns of the loop.
    if (ch == 'c') {
      r.skipLine();
      continue;
    }
    if (ch == 'p') {
      if (header) {
        error = at(r, "second problem line");
        return false;
      }
      r.next();
      r.skipWhitespace();
      if (r.text.compare(r.pos, 3, "cnf") != 0) {
        error = at(r, "expected \"p cnf\"");
        return false;
      }
      r.pos += 3;
      long long vars = 0, cls = 0;
      r.skipWhitespace();
      Num n = r.readInt(kDimacsMaxVar, vars, typed);
      // A number that is too large but negative, such as -99999999, is not "too many variables";
      // it falls through to the next check and is reported as a bad number.
      if (n == Num::TooLarge && typed[0] != '-') {
        error = at(r, "the problem line declares " + typed + " variables; at most " + kLimit + " are supported");
        return false;
      }
      if (n != Num::Ok || vars < 0) {
        error = at(r, "bad number of variables in the problem line");
        return false;
      }
      r.skipWhitespace();
      if (r.readInt(INT_MAX, cls, typed) != Num::Ok || cls < 0) {
        error = at(r, "bad number of clauses in the problem line");
        return false;
      }
      out.declared_vars = (int)vars;
      out.declared_clauses = (int)cls;
      header = true;
      continue;
    }
    long long lit;
    Num n = r.readInt(kDimacsMaxVar, lit, typed);
    if (n == Num::None) {
      error = at(r, "unexpected character '" + shown(ch) + "'");
      return false;
    }
    if (!header) {
      error = at(r, "clause before the problem line");
      return false;
    }
    if (n == Num::TooLarge) {
      error = at(r, "literal " + typed + " is out of range (variables go up to " + kLimit + ")");
      return false;
    }
    // A 0 with no literals before it stores an empty clause. Line ends play no part, so a clause
    // may span several lines.
    if (lit == 0) {
      out.clauses.push_back(clause);
      clause.clear();
    } else {
      int v = (int)(lit < 0 ? -lit : lit);
      // One warning tells the user; the first offending line is the useful one.
      if (v > out.declared_vars && out.warnings.empty()) {
        out.warnings.push_back(at(r, "variable " + std::to_string(v) + " exceeds the problem line's " +
                                         std::to_string(out.declared_vars) + " variables"));
      }
      if (v > out.max_var) out.max_var = v;
      clause.push_back((int)lit);
    }
  }
  // Reached both at the end of the text and at '%', so literals still waiting for their 0 are
  // caught either way.
  if (!clause.empty()) {
    error = at(r, "last clause is not terminated by 0");
    return false;
  }
  if (!header) {
    error = "no problem line";
    return false;
  }
  return true;
}

}  // namespace Tinsat
