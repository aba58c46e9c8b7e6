// Road "timed": refinement checks in the timed domain by SMT bmc and ic3 on
// random hierarchies with LTL contracts over boolean ports, a clock port
// compared with small integers, or two clock ports compared through their
// difference, and bounded operators (F, G, O, H, U and S over [0, k], F, G,
// O and H over [lo, +oo]), against each other and against an oracle of two
// halves; and the consistency check of every assertion against the same
// oracle, over boolean ports and over an event input. The hunts' own untiming (point instants
// and open intervals, timed and discrete transitions, ports held while
// time elapses, time diverging) and tableau decide each obligation, exactly
// where it reads neither the clock nor a bound and over an abstraction of
// those otherwise (its unsatisfiability proves the obligation); a search of
// timed runs on a grid of quarters, each cut at the grid and evaluated by
// the timed semantics itself, finds the violations. Every counterexample
// is read back as a timed run and evaluated the same way.
// This unit draws the hierarchies and registers the road; timed.h holds
// what its units share.
#include <algorithm>

#include "timed.h"

namespace hunt::timed {

const char* TimedRoad::summary() const {
  return "refinement and consistency in the timed domain (bmc, ic3), clock ports, their differences and bounded "
         "operators, against each other, an untimed tableau and a search of timed runs; traces replayed";
}

Case TimedRoad::generate(std::mt19937_64& rng) {
  Case c;
  c.params["shape"] = std::to_string(rng());
  c.params["ops"] = "bounded-until forever";
  c.params["clocks"] = coin(rng, 0.5) ? "two" : "one";
  c.params["events"] = "input";
  c.files["spec.qct"] = make(c).qct();
  c.params["bound"] = std::to_string(uniform(rng, 4, 10));
  return c;
}

namespace {

// Whether the untimed tableau decides f exactly: it reads no clock
// comparison (no variable past the ports) and no bounded operator.
bool decided_exactly(const ltl::Pool& pool, int f, int ports) {
  const ltl::Pool::Node& n = pool.node(f);
  switch (n.op) {
    case Op::Var:
      return n.var < ports;
    case Op::BoundedUntil:
    case Op::BoundedSince:
    case Op::BoundedFuture:
    case Op::BoundedOnce:
    case Op::BoundedGlobally:
    case Op::BoundedHistorically:
      return false;
    default:
      return (n.a < 0 || decided_exactly(pool, n.a, ports)) && (n.b < 0 || decided_exactly(pool, n.b, ports));
  }
}

}  // namespace

Answer TimedRoad::under_test(const Case& c, Workspace& ws) {
  Answer fatal = Answer::holds();
  runs_ = contracts::run_engines(ws, "-teld-timed", {"bmc -k " + c.param("bound"), "ic3"}, 20.0, &fatal);
  if (fatal.kind == Answer::Kind::Error) return fatal;
  // Every contract's assumption and guarantee, over its component's ports
  // as the generated .qct file names them.
  Hierarchy h = make(c);
  consistency_.clear();
  const std::vector<ClockAtom> clock_atoms = atoms(c);
  const bool two = h.two_clocks();
  // An event input (a case kept from before they were drawn has none)
  // happens only at an instant left by a discrete transition; the oracle
  // decides such an assertion where its tableau is exact, and only those
  // are asked.
  auto add = [&](const contracts::Contract& k, const char* in, const char* out, const char* clock, const char* clock2,
                 bool event) {
    std::vector<std::string> names{in, out};
    for (const ClockAtom& a : clock_atoms) names.push_back("(" + atom_text(a, clock, two ? clock2 : "") + ")");
    std::string ports = std::string("  INPUT PORT ") + in + (event ? " : event;\n" : " : boolean;\n") +
                        "  OUTPUT PORT " + out + " : boolean;\n";
    if (!clock_atoms.empty()) ports += std::string("  INPUT PORT ") + clock + " : clock;\n";
    if (two) ports += std::string("  INPUT PORT ") + clock2 + " : clock;\n";
    for (const int f : {k.assume, k.guarantee}) {
      if (event && !decided_exactly(h.pool, f, 2)) continue;
      consistency_.add(ports, h.pool.text(f, names), f, event ? 1u : 0u);
    }
  };
  for (const bool event : {false, true}) {
    if (event && c.param("events") != "input") continue;
    add(h.system, "x", "y", "t", "u", event);
    if (h.three_levels) add(h.mid, "i", "o", "k", "v", event);
    add(h.leaf, "i", "o", "k", "v", event);
  }
  return consistency_.run(ws, 20.0);
}

// A case's clock comparisons: none, one or two, over every component's
// clock port; with two clocks, one or two, at least one of them a
// comparison of the two clocks' difference.
std::vector<int> TimedRoad::atom_indices(const Case& c) {
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x5bd1e995ULL);
  std::vector<int> out;
  const int plain = static_cast<int>(kClockAtoms.size());
  if (c.param("clocks") == "two") {
    out.push_back(plain + uniform(rng, 0, static_cast<int>(kDiffAtoms.size()) - 1));
    if (coin(rng, 0.5)) {
      const int k = uniform(rng, 0, plain + static_cast<int>(kDiffAtoms.size()) - 1);
      if (k != out[0]) out.push_back(k);
    }
    return out;
  }
  const int n = uniform(rng, 0, 2);
  while (static_cast<int>(out.size()) < n) {
    const int k = uniform(rng, 0, plain - 1);
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

std::vector<ClockAtom> TimedRoad::atoms(const Case& c) {
  std::vector<ClockAtom> out;
  const std::size_t plain = kClockAtoms.size();
  for (int k : atom_indices(c)) {
    const std::size_t u = static_cast<std::size_t>(k);
    out.push_back(u < plain ? kClockAtoms[u] : kDiffAtoms[u - plain]);
  }
  return out;
}

Hierarchy TimedRoad::make(const Case& c) {
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
  ltl::GenOptions o;
  o.past = coin(rng, 0.4);
  o.bounded = coin(rng, 0.5);
  o.from_zero = true;
  // The operators a case may draw from beside the first ones (a case
  // kept from before they were drawn names none).
  const std::string ops = c.param("ops");
  o.bounded_until = ops.find("bounded-until") != std::string::npos;
  o.forever = ops.find("forever") != std::string::npos;
  o.weak_previous = coin(rng, 0.5);
  std::vector<std::string> texts;
  for (const ClockAtom& a : atoms(c)) texts.push_back(a.text);
  return contracts::random_hierarchy(rng, o, false, texts);
}

HUNT_ROAD(TimedRoad);

}  // namespace hunt::timed
