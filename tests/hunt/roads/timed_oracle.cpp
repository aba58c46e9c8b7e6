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

void TimedRoad::clock_axioms(Untimer& u, int ports) { timed::clock_axioms(pool_, u, ports, atoms_); }

// What any clock gives its comparisons (variables ports..): one value
// at each step, which only grows while time elapses, and one value over
// the whole of an interval (where an equality cannot hold); the
// comparisons of the two clocks' difference, one value of the difference
// at each step, which no elapse changes.
void clock_axioms(ltl::Pool& pool, Untimer& u, int ports, const std::vector<ClockAtom>& atoms) {
  for (const bool diff : {false, true}) {
    int any = pool.constant(false);
    for (int q = diff ? -16 : -4; q <= (diff ? 16 : 12); ++q) {
      int here = pool.constant(true);
      for (std::size_t j = 0; j < atoms.size(); ++j) {
        if (atoms[j].diff != diff) continue;
        const int a = pool.var(ports + static_cast<int>(j));
        here = pool.mk_and(here, atom_holds(atoms[j], Q(q, 4)) ? a : pool.mk_not(a));
      }
      any = pool.mk_or(any, here);
    }
    u.assume(any);
  }
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    const int a = pool.var(ports + static_cast<int>(j));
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
  // The search's runs hold every port across an elapse.
  if (events != 0) return Known::Unknown;
  // An abstraction's witness may be no timed run: a timed run that
  // satisfies the assertion decides it.
  Search search(pool, ports, clocked ? atoms : std::vector<ClockAtom>{});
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
