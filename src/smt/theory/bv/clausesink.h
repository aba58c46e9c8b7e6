#ifndef ZOLT_BV_CLAUSESINK_H
#define ZOLT_BV_CLAUSESINK_H

// Clause sinks of the bit-blasters: a producer empties the buffer, appends
// the literals of a clause and calls add_clause; the sink decides where the
// clause goes. The two sinks here feed a CDCL engine: the main one (with
// proxies for Boolean atoms) and the private inner engine of the lazy
// bit-vector solver (counting its clauses).

#include "smt/dpll/dpllsolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/bv/bvlit.h"

#include <cstdint>
#include <vector>

namespace zolt::bv {

class ClauseSink {
 public:
  virtual ~ClauseSink();
  virtual void set_logger(Logger*) {}
  virtual void set_termination_test(const TerminationTest*) {}
  // A fresh positive literal of a new SAT variable.
  virtual BvLit new_atom() = 0;
  // The literal the engine itself uses for a Boolean term; false when the
  // sink has none to offer, and then out is left as it was.
  virtual bool get_proxy(const Term_* term, BvLit* out) = 0;
  // Delivers the buffered clause and empties the buffer.
  virtual void add_clause() = 0;

  // Writes the clause of the literals given: the buffer emptied, filled
  // and delivered.
  template <class... Lits>
  void add(Lits... lits) {
    buffer.clear();
    (buffer.push_back(lits), ...);
    add_clause();
  }
  // Writes a <-> b, as the clauses -a | b and -b | a (tie) or -a | b and
  // a | -b (equate): each caller keeps the literal order it always wrote,
  // which the engine's watches and so its search follow.
  void tie(BvLit a, BvLit b) {
    add(-a, b);
    add(-b, a);
  }
  void equate(BvLit a, BvLit b) {
    add(-a, b);
    add(a, -b);
  }

  // The clause under construction, open to the producers.
  std::vector<BvLit> buffer;
};

// What the two sinks into a CDCL engine share: fresh literals are new
// variables of the engine, and a buffered clause goes to it without its
// constants.
class EngineClauseSink : public ClauseSink {
 public:
  explicit EngineClauseSink(DpllSolver* engine) : engine_(engine) {}
  EngineClauseSink(const EngineClauseSink&) = delete;
  EngineClauseSink& operator=(const EngineClauseSink&) = delete;

  BvLit new_atom() override { return lit_of_var(engine_->new_var()); }

 protected:
  // Hands the buffer to the engine; false when a true literal satisfies it
  // and nothing was delivered. A buffer holding the unknown literal is
  // refused with an error: passing it on would name an engine literal of
  // no variable.
  bool deliver();

  // The engine the clauses go to, not owned; the buffer in its literals.
  DpllSolver* engine_;
  std::vector<dpll::Lit> translated_;
};

namespace eager {

class EagerClauseSink : public EngineClauseSink {
 public:
  explicit EagerClauseSink(DpllSolver* engine) : EngineClauseSink(engine) {}

  bool get_proxy(const Term_* term, BvLit* out) override;
  void add_clause() override { deliver(); }

  // The engine's value of var: from its last model when asked for, or when
  // a preprocessor may have removed the variable from the search; else the
  // current assignment.
  lbool value(int var, bool use_model) const;
  void enable_proxy(bool on) { proxies_enabled_ = on; }

 private:
  // Whether get_proxy hands out the engine's own variables of terms.
  bool proxies_enabled_ = true;
};

}  // namespace eager

namespace lazy {

class LazyClauseSink : public EngineClauseSink {
 public:
  explicit LazyClauseSink(DpllSolver* engine) : EngineClauseSink(engine) {}

  bool get_proxy(const Term_*, BvLit*) override { return false; }
  void add_clause() override { clause_count_ += deliver() ? 1 : 0; }

  uint64_t get_clause_count() const { return clause_count_; }

 private:
  // Clauses delivered to the engine so far.
  uint64_t clause_count_ = 0;
};

}  // namespace lazy
}  // namespace zolt::bv

#endif
