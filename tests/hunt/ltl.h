// The hunts' own linear temporal logic with past over boolean variables,
// written apart from teld's: formulas, their QCT text, their value on a
// lasso-shaped run, and satisfiability by an explicit tableau, which gives a
// witness run when there is one. It is the oracle of the contract roads.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace hunt::ltl {

enum class Op {
  True,
  False,
  Var,
  Not,
  And,
  Or,
  Implies,
  Iff,
  Next,           // X
  Future,         // F
  Globally,       // G
  Until,          // U
  Releases,       // V
  Yesterday,      // Y (strong: false at the first step)
  WeakYesterday,  // Y~ (true at the first step)
  Once,           // O
  Historically,   // H
  Since,          // S
  Triggered,      // T
  // The bounded forms: F, G, O, H over the steps lo..hi ahead or behind.
  BoundedFuture,
  BoundedGlobally,
  BoundedOnce,
  BoundedHistorically,
  // a U [lo, hi] b and a S [lo, hi] b: b within the steps, a before.
  BoundedUntil,
  BoundedSince,
};

// Formulas are hash-consed in a pool: equal formulas are one index, so the
// tableau's closure is the set of indices below the root.
class Pool {
 public:
  struct Node {
    Op op;
    int var;     // Var: the variable's number
    int a, b;    // children, -1 where absent
    int lo, hi;  // the bounded forms' steps
  };

  int var(int v) { return make(Op::Var, v, -1, -1); }
  int constant(bool b) { return make(b ? Op::True : Op::False, -1, -1, -1); }
  int unary(Op op, int a) { return make(op, -1, a, -1); }
  int binary(Op op, int a, int b) { return make(op, -1, a, b); }
  int mk_not(int a) { return unary(Op::Not, a); }
  int mk_and(int a, int b) { return binary(Op::And, a, b); }
  int mk_or(int a, int b) { return binary(Op::Or, a, b); }
  int mk_implies(int a, int b) { return binary(Op::Implies, a, b); }
  // A bounded form over the steps lo..hi (hi >= lo >= 0), or from lo on
  // (hi = kForever, written [lo, +oo]).
  static constexpr int kForever = -1;
  int bounded(Op op, int f, int lo, int hi);
  int bounded(Op op, int a, int b, int lo, int hi);  // BoundedUntil, BoundedSince
  // f with every bounded form written out as chains of X or Y: F [1, 2] p
  // is X p | X X p; past chains use Y for O and Y~ for H, so that steps
  // before the first one count as false for O and true for H.
  int expand(int f);

  const Node& node(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  int size() const { return static_cast<int>(nodes_.size()); }

  // The formula with every variable v replaced by the formula subst[v]
  // (variables without an entry stay).
  int substitute(int f, const std::map<int, int>& subst);

  // The QCT text of f, fully parenthesised, with names[v] for variable v.
  std::string text(int f, const std::vector<std::string>& names) const;

 private:
  int make(Op op, int var, int a, int b, int lo = 0, int hi = 0);
  std::vector<Node> nodes_;
  std::map<std::tuple<int, int, int, int, int, int>, int> index_;
};

// A lasso-shaped run over boolean variables: steps 0..n-1, then back to
// step `loop` forever. values[step][v] is variable v at that step.
struct Lasso {
  std::vector<std::vector<bool>> values;
  int loop = 0;
  int length() const { return static_cast<int>(values.size()); }
};

// Whether f holds at step 0 of the run. Past operators see the history, which
// on a lasso settles only after the loop has been gone round a few times:
// the run is unrolled until it does, so the value is exact.
bool holds(Pool& pool, int f, const Lasso& run);

// Satisfiability of f over infinite runs of `vars` variables, by an explicit
// tableau of its closure; `limit` caps the tableau's states (the answer is
// then unknown). A satisfiable f comes with a witness lasso, short but not
// always the shortest.
struct Sat {
  enum class Result { Sat, Unsat, Unknown } result = Result::Unknown;
  Lasso witness;
};
Sat satisfiable(Pool& pool, int f, int vars, long limit = 200000);

// A random formula over variables 0..vars-1 of at most `depth` nested
// operators, drawing from the operators allowed (future, past, bounded).
struct GenOptions {
  bool past = true;
  bool bounded = true;
  bool until = true;
  bool weak_previous = false;  // Y~, a timed operator, refused in discrete time
  bool from_zero = false;      // bounded forms over [0, hi] only, as the timed domain takes them
  bool bounded_until = false;  // U and S with bounds too
  bool forever = false;        // F, G, O and H over [lo, +oo] too
};
int random_formula(Pool& pool, std::mt19937_64& rng, int vars, int depth, const GenOptions& options);

}  // namespace hunt::ltl
