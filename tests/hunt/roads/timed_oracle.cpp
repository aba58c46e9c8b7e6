// Road "timed": the oracle, which decides each obligation by its untimed
// form and searches timed runs (the road is in timed.cpp).
#include "timed.h"

namespace hunt::timed {

Answer TimedRoad::oracle(const Case& c, Workspace& ws) {
  (void)ws;
  Hierarchy h = make(c);
  obligations_ = contracts::obligations(h);
  pool_ = std::move(h.pool);
  atoms_ = atoms(c);
  decisions_.clear();
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x9e3779b97f4a7c15ULL);
  for (const auto& ob : obligations_) {
    Decision d;
    const int ports = static_cast<int>(ob.names.size());
    d.clocks = ob.clock.empty() ? 0 : static_cast<int>(atoms_.size());
    Untimer u(pool_, ports, d.clocks);
    // Only where the obligation reads the clock: an exact untimed form
    // stays one over the ports alone.
    if (d.clocks > 0 && reads_clock(ob.formula, ports)) clock_axioms(u, ports);
    d.untimed = u.violations(ob.formula);
    d.exact = u.exact();
    ltl::Sat s = ltl::satisfiable(pool_, d.untimed, u.variables());
    if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, d.untimed, s.witness)) {
      return Answer::error("the tableau's witness does not satisfy the untimed obligation (an oracle fault)");
    }
    d.sat = s.result;
    d.length = s.witness.length();
    Search search(pool_, ports, atoms_for(d));
    TimedLasso run;
    if (!d.exact && d.sat != ltl::Sat::Result::Unsat) {
      // The abstraction's witness may be no timed run: search for one.
      const ltl::Lasso* skeleton = d.sat == ltl::Sat::Result::Sat ? &s.witness : nullptr;
      d.found = search.find(ob.formula, skeleton, 3000, rng, run);
      if (d.found) d.length = run.length();
    } else if (d.sat == ltl::Sat::Result::Unsat && search.find(ob.formula, nullptr, 300, rng, run)) {
      // The two halves of the oracle against each other: no timed run
      // violates what the untimed form proves.
      return Answer::error(ob.component + " " + ob.check +
                           ": the untimed form is unsatisfiable, but a timed run violates the obligation (an "
                           "oracle fault)");
    }
    decisions_.push_back(d);
  }
  return Answer::holds();
}

bool TimedRoad::reads_clock(int f, int ports) const {
  const ltl::Pool::Node& n = pool_.node(f);
  if (n.op == Op::Var) return n.var >= ports;
  return (n.a >= 0 && reads_clock(n.a, ports)) || (n.b >= 0 && reads_clock(n.b, ports));
}

// What any clock gives its comparisons (variables ports..): one value
// at each step, which only grows while time elapses, and one value over
// the whole of an interval (where an equality cannot hold).
void TimedRoad::clock_axioms(Untimer& u, int ports) {
  int any = pool_.constant(false);
  for (int q = -4; q <= 12; ++q) {
    int here = pool_.constant(true);
    for (std::size_t j = 0; j < atoms_.size(); ++j) {
      const int a = pool_.var(ports + static_cast<int>(j));
      here = pool_.mk_and(here, atom_holds(atoms_[j], Q(q, 4)) ? a : pool_.mk_not(a));
    }
    any = pool_.mk_or(any, here);
  }
  u.assume(any);
  for (std::size_t j = 0; j < atoms_.size(); ++j) {
    const int a = pool_.var(ports + static_cast<int>(j));
    const int na = pool_.unary(Op::Next, a);
    const char op = atoms_[j].op;
    const int tau = u.tau();
    if (op == 'g' || op == '>') u.assume(pool_.mk_implies(pool_.mk_and(tau, a), na));
    if (op == '<' || op == 'l') u.assume(pool_.mk_implies(pool_.mk_and(tau, na), a));
    if (op == '=') u.assume(pool_.mk_implies(pool_.mk_not(u.iota()), pool_.mk_not(a)));
  }
}

}  // namespace hunt::timed
