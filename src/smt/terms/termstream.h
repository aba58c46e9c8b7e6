#ifndef ZOLT_TERMS_TERMSTREAM_H
#define ZOLT_TERMS_TERMSTREAM_H

// Stream adaptors that write terms, and containers of terms, as SMT-LIB 2
// text:  log << outterm(mgr, t);  The adaptors own nothing; the manager and
// the container must outlive the output statement.

#include "smt/terms/termmanager.h"

#include <ostream>
#include <vector>

namespace zolt {

struct outterm {
  TermManager* mgr;
  const Term_* term;
  outterm(TermManager* m, const Term_* t) : mgr(m), term(t) {}
};

struct outshallowterm {
  TermManager* mgr;
  const Term_* term;
  outshallowterm(TermManager* m, const Term_* t) : mgr(m), term(t) {}
};

struct outtermlist {
  TermManager* mgr;
  const std::vector<const Term_*>& terms;
  outtermlist(TermManager* m, const std::vector<const Term_*>& t) : mgr(m), terms(t) {}
};

struct outtermset {
  TermManager* mgr;
  const hsh::HashSet<const Term_*>& terms;
  outtermset(TermManager* m, const hsh::HashSet<const Term_*>& t) : mgr(m), terms(t) {}
};

struct outtermmap {
  TermManager* mgr;
  const hsh::HashMap<const Term_*, const Term_*>& terms;
  outtermmap(TermManager* m, const hsh::HashMap<const Term_*, const Term_*>& t) : mgr(m), terms(t) {}
};

// A term in its to_str() text, negated when asked: as a log argument the
// text is built only when the logger writes the line.
struct outtermtext {
  const Term_* term;
  bool negated;
  explicit outtermtext(const Term_* t, bool neg = false) : term(t), negated(neg) {}
};

std::ostream& operator<<(std::ostream& out, const outterm& o);
std::ostream& operator<<(std::ostream& out, const outtermtext& o);
std::ostream& operator<<(std::ostream& out, const outshallowterm& o);
std::ostream& operator<<(std::ostream& out, const outtermlist& o);
std::ostream& operator<<(std::ostream& out, const outtermset& o);
std::ostream& operator<<(std::ostream& out, const outtermmap& o);

}  // namespace zolt

#endif
