// Road "timed": the oracle, which decides each obligation by its untimed
// form and searches timed runs (the road is in timed.cpp).
#include <regex>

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
    d.clocks = static_cast<int>(atoms_.size());
    const unsigned events = event_ports(ob);
    Untimer u(pool_, ports, d.clocks, events);
    // Only where the obligation reads the clock: an exact untimed form
    // stays one over the ports alone.
    if (d.clocks > 0 && reads_clock(ob.formula, ports)) timed::clock_axioms(pool_, u, ports, atoms_for(ob, d));
    d.untimed = u.violations(ob.formula);
    d.exact = u.exact();
    ltl::Sat s = ltl::satisfiable(pool_, d.untimed, u.variables());
    if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, d.untimed, s.witness)) {
      return Answer::error("the tableau's witness does not satisfy the untimed obligation (an oracle fault)");
    }
    d.sat = s.result;
    d.length = s.witness.length();
    Search search(pool_, ports, atoms_for(ob, d), events);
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

namespace {

// What the occurrences of its event give the comparison A of an event
// clock (variable a): each holds of every timed run as the untimed model
// takes it, cut wherever a comparison changes its value, so that the
// abstraction keeps every run. p is the event, at0 and above0 the
// comparison's value at 0 and just above it.
//   time_until: W = !tau U p says the clock is 0 (an occurrence ahead,
//   reached by discrete transitions only);
//     !F p -> !A (no occurrence ahead), W -> (A <-> at0),
//     !iota & X W -> (A <-> above0) (an interval that ends where it is 0),
//     !p & !tau -> (A <-> X A) (a discrete transition keeps it), and as it
//     falls while time elapses, tau & A -> X A for < and <=, tau & X A ->
//     A for > and >=;
//   time_since: Z = Y (!tau S p) says it is 0 (an occurrence before,
//   left by discrete transitions only);
//     !Y O p -> !A (none before), Z -> (A <-> at0),
//     !iota & Y Z -> (A <-> above0) (an interval that starts where it is 0),
//     !p & !tau -> (A <-> X A), and as it grows, tau & A -> X A for > and
//     >=, tau & X A -> A for < and <=;
// and for both, !iota -> !A for = (the clock moves inside every interval),
// and with the bound 0 the clock is above 0 wherever it is defined but 0.
void event_clock_axioms(ltl::Pool& pool, Untimer& u, int a, const ClockAtom& atom) {
  const int p = pool.var(atom.port);
  const int tau = u.tau(), iota = u.iota();
  const int not_tau = pool.mk_not(tau);
  const int not_iota = pool.mk_not(iota);
  const int na = pool.unary(Op::Next, a);
  auto value = [&](bool v) { return v ? a : pool.mk_not(a); };
  const bool at0 = atom_holds(atom, Q(0)), above0 = atom_holds(atom, Q(0), 1);
  int zero = -1, defined = -1;
  if (atom.since) {
    zero = pool.unary(Op::Yesterday, pool.binary(Op::Since, not_tau, p));
    defined = pool.unary(Op::Yesterday, pool.unary(Op::Once, p));
    u.assume(pool.mk_implies(pool.mk_and(not_iota, pool.unary(Op::Yesterday, zero)), value(above0)));
  } else {
    zero = pool.binary(Op::Until, not_tau, p);
    defined = pool.unary(Op::Future, p);
    u.assume(pool.mk_implies(pool.mk_and(not_iota, pool.unary(Op::Next, zero)), value(above0)));
  }
  u.assume(pool.mk_implies(pool.mk_not(defined), pool.mk_not(a)));
  u.assume(pool.mk_implies(zero, value(at0)));
  u.assume(pool.mk_implies(pool.mk_and(pool.mk_not(p), not_tau), pool.binary(Op::Iff, a, na)));
  const char op = atom.op;
  const bool below = op == '<' || op == 'l';
  if ((below && !atom.since) || ((op == 'g' || op == '>') && atom.since)) {
    u.assume(pool.mk_implies(pool.mk_and(tau, a), na));
  } else if (op != '=') {
    u.assume(pool.mk_implies(pool.mk_and(tau, na), a));
  } else {
    u.assume(pool.mk_implies(not_iota, pool.mk_not(a)));
  }
  if (atom.bound == 0) {
    u.assume(pool.mk_implies(pool.mk_and(defined, pool.mk_not(zero)), value(above0)));
  }
}

}  // namespace

// What any clock gives its comparisons (variables ports..): one value
// at each step, which only grows while time elapses, and one value over
// the whole of an interval (where an equality cannot hold); the
// comparisons of the two clocks' difference, one value of the difference
// at each step, which no elapse changes; the event clocks, what the
// occurrences of their events give them.
void clock_axioms(ltl::Pool& pool, Untimer& u, int ports, const std::vector<ClockAtom>& atoms) {
  for (const bool diff : {false, true}) {
    int any = pool.constant(false);
    for (int q = diff ? -16 : -4; q <= (diff ? 16 : 12); ++q) {
      int here = pool.constant(true);
      for (std::size_t j = 0; j < atoms.size(); ++j) {
        if (atoms[j].diff != diff || atoms[j].event >= 0) continue;
        const int a = pool.var(ports + static_cast<int>(j));
        here = pool.mk_and(here, atom_holds(atoms[j], Q(q, 4)) ? a : pool.mk_not(a));
      }
      any = pool.mk_or(any, here);
    }
    u.assume(any);
  }
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    const int a = pool.var(ports + static_cast<int>(j));
    if (atoms[j].event >= 0) {
      event_clock_axioms(pool, u, a, atoms[j]);
      continue;
    }
    const int na = pool.unary(Op::Next, a);
    const char op = atoms[j].op;
    const int tau = u.tau();
    if (atoms[j].diff) {
      u.assume(pool.mk_implies(tau, pool.binary(Op::Iff, a, na)));
      continue;
    }
    if (op == 'g' || op == '>') u.assume(pool.mk_implies(pool.mk_and(tau, a), na));
    if (op == '<' || op == 'l') u.assume(pool.mk_implies(pool.mk_and(tau, na), a));
    if (op == '=') u.assume(pool.mk_implies(pool.mk_not(u.iota()), pool.mk_not(a)));
  }
}

namespace {

bool reads_atom(const ltl::Pool& pool, int f, int ports) {
  const ltl::Pool::Node& n = pool.node(f);
  if (n.op == Op::Var) return n.var >= ports;
  return (n.a >= 0 && reads_atom(pool, n.a, ports)) || (n.b >= 0 && reads_atom(pool, n.b, ports));
}

}  // namespace

Known assertion_satisfiable(ltl::Pool& pool, int f, int ports, const std::vector<ClockAtom>& atoms,
                            std::mt19937_64& rng, std::string& error, unsigned events) {
  Untimer u(pool, ports, static_cast<int>(atoms.size()), events);
  const bool clocked = !atoms.empty() && reads_atom(pool, f, ports);
  if (clocked) clock_axioms(pool, u, ports, atoms);
  const int untimed = u.violations(f);
  ltl::Sat s = ltl::satisfiable(pool, untimed, u.variables());
  if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool, untimed, s.witness)) {
    error = "the tableau's witness does not satisfy the untimed assertion (an oracle fault)";
    return Known::Unknown;
  }
  if (s.result == ltl::Sat::Result::Unsat) return Known::No;
  if (s.result == ltl::Sat::Result::Sat && u.exact()) return Known::Yes;
  // An abstraction's witness may be no timed run: a timed run that
  // satisfies the assertion decides it.
  Search search(pool, ports, clocked ? atoms : std::vector<ClockAtom>{}, events);
  TimedLasso run;
  const ltl::Lasso* skeleton = s.result == ltl::Sat::Result::Sat ? &s.witness : nullptr;
  return search.find(f, skeleton, 1000, rng, run) ? Known::Yes : Known::Unknown;
}

bool consistency_reports(const std::string& output, std::vector<ConsistencyReport>& out) {
  out.clear();
  // Any report other than "not satisfiable" ("unsatisfiable up to the
  // bound", or another engine's undecided answer) is no proof.
  static const std::regex report(R"(Assertion\n([^\n]*)\nbelonging to component (\S+)\s+is ([^!\n]*)!)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), report); it != std::sregex_iterator(); ++it) {
    out.push_back({(*it)[2].str(), (*it)[1].str(), (*it)[3].str() != "not satisfiable"});
  }
  return !out.empty() || output.find("Success: all the contracts are consistent") != std::string::npos;
}

void ConsistencyCheck::add(const std::string& ports, const std::string& text, int formula, unsigned events) {
  assertions_.push_back({ports, text, formula, events});
}

Answer ConsistencyCheck::run(Workspace& ws, double seconds) {
  std::string spec;
  for (std::size_t k = 0; k < assertions_.size(); ++k) {
    spec += "COMPONENT A" + std::to_string(k) + (k == 0 ? " system" : "") + "\nINTERFACE\n" + assertions_[k].ports +
            "  CONTRACT a\n    assume : TRUE;\n    guarantee : " + assertions_[k].text + ";\n\n";
  }
  ws.write("consistency.qct", spec);
  const Workspace::Run r =
      ws.teld("-teld-timed", "teld_check_consistency -i consistency.qct\n", "consistency.teld", seconds);
  stopped_ = r.stopped;
  if (r.stopped) return Answer::holds();
  const std::vector<Answer> v = teld_verdicts(r);
  if (!v.empty() && v[0].kind == Answer::Kind::Error) return v[0];
  printed_ = consistency_reports(r.text, reports_);
  return Answer::holds();
}

bool ConsistencyCheck::compare(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms, std::mt19937_64& rng,
                               Undecided& undecided, std::string& why) {
  if (stopped_ || !printed_) {
    undecided(stopped_ ? "teld_check_consistency did not end in its time"
                       : "teld_check_consistency printed neither a success nor a report");
    return true;
  }
  std::vector<bool> matched(reports_.size(), false);
  // A success for an unsatisfiable assertion is told first: the hunt's
  // verbose report counts them.
  std::vector<std::string> first, later;
  for (std::size_t n = 0; n < assertions_.size(); ++n) {
    const Assertion& a = assertions_[n];
    // teld's answer: not satisfiable, bounded, or (not reported) satisfiable.
    int said = 0;  // 0 satisfiable, 1 not satisfiable, 2 bounded
    for (std::size_t k = 0; k < reports_.size(); ++k) {
      if (reports_[k].component != "A" + std::to_string(n)) continue;
      matched[k] = true;
      said = reports_[k].bounded ? 2 : 1;
    }
    std::string error;
    const Known known = assertion_satisfiable(pool, a.formula, ports, atoms, rng, error, a.events);
    if (!error.empty()) {
      why = error;
      return false;
    }
    const std::string what = "consistency of " + a.text + ": ";
    if (said == 1 && known == Known::Yes) {
      why = what + "teld says it is not satisfiable, but a run satisfies it";
      return false;
    }
    if (said == 0 && known == Known::No) {
      ++success_for_unsat_;
      first.push_back(what +
                      "teld says satisfiable, but the oracle proves it unsatisfiable (an engine's undecided answer "
                      "printed as a success)");
    } else if (said == 2 && known != Known::No) {
      later.push_back(what + "teld answered up to the bound");
    } else if (known == Known::Unknown) {
      later.push_back(what + "the oracle neither proves nor refutes it");
    }
  }
  for (std::size_t k = 0; k < reports_.size(); ++k) {
    if (!matched[k]) later.push_back("consistency: the report of " + reports_[k].component + " names no assertion");
  }
  for (const std::string& r : first) undecided(r);
  for (const std::string& r : later) undecided(r);
  return true;
}

}  // namespace hunt::timed
