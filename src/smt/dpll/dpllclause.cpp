// Creation, release and printing of the CDCL engine's clause records.
#include "smt/dpll/dpllclause.h"

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/memory.h"

#include <cstdlib>
#include <sstream>

namespace zolt {
namespace dpll {

// Folds the variables, without their signs, into a 32-bit set using variable mod 32, so variables
// 3 and 35 both set bit 3. The result goes into the word that also holds a learnt clause's
// activity, so calling this on a learnt clause overwrites its activity.
void Clause::calc_abstraction(int guard_var) {
  uint32_t abs = 0;
  for (Lit p : *this) {
    if (var(p) != guard_var) {
      abs |= 1u << (var(p) & 31);
    }
  }
  body_[size() + 2] = abs;
}

Clause* Clause_new(bool extended, int id, const std::vector<Lit>& lits, bool learnt, bool theory) {
  // The size has 24 bits of the header, so 16777215 is the largest that fits; one more would spill
  // into the LBD.
  if (lits.size() > MAX_CLAUSE_SIZE) {
    std::ostringstream msg;
    msg << "max clause size exceeded (size: " << lits.size() << ", max: " << MAX_CLAUSE_SIZE << ")";
    throw Exception(msg.str());
  }
  const uint32_t n = static_cast<uint32_t>(lits.size());
  uint32_t* block = xmalloc<uint32_t>(Clause::words(n, extended));
  Clause* c = reinterpret_cast<Clause*>(block);
  c->header_ = n;
  if (n) {
    std::memcpy(c->body_, lits.data(), n * sizeof(Lit));
  }
  // The identity sits above the extra-words bit: id 5 with extra words is stored as 11, and id()
  // shifts it back to 5.
  c->body_[n] = (static_cast<uint32_t>(id) << 1) | (extended ? 1u : 0u);
  // The count starts at one reference, which belongs to the caller.
  c->body_[n + 1] = 1u | (learnt ? 1u << 30 : 0u) | (theory ? 1u << 31 : 0u);
  c->body_[n + 2] = 0;  // activity 0.0f and an empty abstraction share the bit pattern 0
  if (!learnt) {
    c->calc_abstraction();
  }
  if (extended) {
    c->body_[n + 3] = 0;
    c->body_[n + 4] = static_cast<uint32_t>(-1);
  }
  return c;
}

void Clause_release(Clause* c) {
  if (c->dec_ref()) {
    std::free(c);
  }
}

std::ostream& operator<<(std::ostream& out, LitPrinter p) {
  if (sign(p.lit)) {
    out << '~';
  }
  return out << var(p.lit);
}

std::ostream& operator<<(std::ostream& out, const Clause& c) {
  static const char letters[] = "ANILD";
  out << 'C' << c.id();
  if (c.learnt()) {
    out << 'L';
  }
  if (c.theory()) {
    out << 'T';
  }
  out << '(';
  for (uint32_t i = 0; i < c.size(); ++i) {
    if (i) {
      out << ' ';
    }
    out << lit_out(c[i]);
  }
  out << " S:";
  if (!c.has_extra()) {
    out << 'A';
  } else if (c.prep_state() <= 4) {
    // The table has five letters, so a state above 4 prints none.
    out << letters[c.prep_state()];
  }
  out << " L:" << (c.has_extra() ? c.guard_var() : -1) << " lrnt:" << (c.learnt() ? 1 : 0) << ')';
  return out;
}

}  // namespace dpll
}  // namespace zolt
