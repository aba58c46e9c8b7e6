#include "sat/Dimacs.h"

#include <cctype>
#include <climits>

namespace Tinsat {

namespace {

struct Reader {
  const std::string& text;
  size_t pos = 0;
  int line = 1;

  int peek() const { return pos < text.size() ? (unsigned char)text[pos] : EOF; }
  void next() {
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
  bool readInt(long long& value) {
    bool neg = false;
    if (peek() == '-' || peek() == '+') {
      neg = peek() == '-';
      next();
    }
    if (peek() == EOF || !std::isdigit(peek())) return false;
    value = 0;
    while (peek() != EOF && std::isdigit(peek())) {
      value = value * 10 + (peek() - '0');
      if (value > INT_MAX) return false;
      next();
    }
    if (neg) value = -value;
    return true;
  }
};

std::string at(const Reader& r, const std::string& what) {
  return "line " + std::to_string(r.line) + ": " + what;
}

}  // namespace

bool parseDimacs(const std::string& text, DimacsProblem& out, std::string& error) {
  out = DimacsProblem();
  Reader r{text};
  bool header = false;
  std::vector<int> clause;

  for (;;) {
    r.skipWhitespace();
    int ch = r.peek();
    if (ch == EOF) break;
    if (ch == 'c' || ch == '%') {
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
      long long vars, cls;
      r.skipWhitespace();
      if (!r.readInt(vars) || vars < 0) {
        error = at(r, "bad number of variables in the problem line");
        return false;
      }
      r.skipWhitespace();
      if (!r.readInt(cls) || cls < 0) {
        error = at(r, "bad number of clauses in the problem line");
        return false;
      }
      out.declared_vars = (int)vars;
      out.declared_clauses = (int)cls;
      header = true;
      continue;
    }
    long long lit;
    if (!r.readInt(lit)) {
      error = at(r, std::string("unexpected character '") + (char)ch + "'");
      return false;
    }
    if (!header) {
      error = at(r, "clause before the problem line");
      return false;
    }
    if (lit == 0) {
      out.clauses.push_back(clause);
      clause.clear();
    } else {
      int v = (int)(lit < 0 ? -lit : lit);
      if (v > out.max_var) out.max_var = v;
      clause.push_back((int)lit);
    }
  }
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
