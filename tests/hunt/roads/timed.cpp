// Road "timed": refinement checks in the timed domain by SMT bmc and ic3 on
// random hierarchies with LTL contracts over boolean ports, a clock port
// compared with small integers, or two clock ports compared through their
// difference, one or two event input ports and their clocks (time_since,
// time_until) compared with 0 to 5, and bounded operators (F, G, O, H, U
// and S over [0, k], F, G, O and H over [lo, +oo]), against each other and
// against an oracle of two halves; and the consistency check of every
// assertion against the same oracle, over boolean ports and over an event
// input. The hunts' own untiming (point instants and open intervals, timed
// and discrete transitions, ports held while time elapses, events only at
// instants that a discrete transition leaves, time diverging) and tableau
// decide each obligation, exactly where it reads neither a clock nor a
// bound and over an abstraction of those otherwise (its unsatisfiability
// proves the obligation); a search of timed runs on a grid of quarters,
// events at the instants its discrete transitions leave, each run cut at
// the grid and evaluated by the timed semantics itself (the event clocks
// read off the occurrences), finds the violations. Every counterexample is
// read back as a timed run, each transition's events with it, and
// evaluated the same way.
// This unit draws the hierarchies and registers the road; timed.h holds
// what its units share.
#include <algorithm>

#include "timed.h"

namespace hunt::timed {

const char* TimedRoad::summary() const {
  return "refinement and consistency in the timed domain (bmc, ic3), clock ports, their differences, event ports "
         "and their clocks, and bounded operators, against each other, an untimed tableau and a search of timed runs; "
         "traces replayed";
}

Case TimedRoad::generate(std::mt19937_64& rng) {
  Case c;
  c.params["shape"] = std::to_string(rng());
  c.params["ops"] = "bounded-until forever";
  c.params["clocks"] = coin(rng, 0.5) ? "two" : "one";
  c.params["events"] = "input";
  // Event ports, whose clocks the contracts read, mostly without clocks
  // beside them.
  const int events = uniform(rng, 0, 2);
  c.params["event-ports"] = std::to_string(events);
  if (events > 0 && coin(rng, 0.6)) c.params["clocks"] = "none";
  // Some cases read no clock at all, neither a clock port nor an event
  // port: finite-state problems whose verdict still turns on whether time
  // diverges (X asks for a discrete step, which a run that lets time pass
  // infinitely often does not always take).
  if (coin(rng, 0.2)) {
    c.params["event-ports"] = "0";
    c.params["clocks"] = "none";
  }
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
  const std::vector<ClockAtom> all = atoms(c);
  const bool two = h.two_clocks();
  const std::vector<std::string> event_ports = contracts::event_names(h.events);
  const int ports = 2 + h.events;
  // The input as an event too (a case kept from before they were drawn has
  // none): it happens only at an instant left by a discrete transition, and
  // the oracle decides such an assertion where its tableau is exact, and
  // only those are asked.
  auto add = [&](const contracts::Contract& k, const char* in, const char* out, const char* clock, const char* clock2,
                 bool event) {
    std::vector<std::string> names{in, out};
    for (const std::string& e : event_ports) names.push_back(e);
    bool clocked = false;
    for (const ClockAtom& a : all) {
      names.push_back("(" + atom_text(a, clock, two ? clock2 : "") + ")");
      clocked = clocked || a.event < 0;
    }
    std::string decl = std::string("  INPUT PORT ") + in + (event ? " : event;\n" : " : boolean;\n") +
                       "  OUTPUT PORT " + out + " : boolean;\n";
    if (clocked) decl += std::string("  INPUT PORT ") + clock + " : clock;\n";
    if (two) decl += std::string("  INPUT PORT ") + clock2 + " : clock;\n";
    for (const std::string& e : event_ports) decl += "  INPUT PORT " + e + " : event;\n";
    const unsigned events = ((1u << h.events) - 1u) << 2 | (event ? 1u : 0u);
    for (const int f : {k.assume, k.guarantee}) {
      if (event && !decided_exactly(h.pool, f, ports)) continue;
      consistency_.add(decl, h.pool.text(f, names), f, events);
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
  if (c.param("clocks") == "none") return out;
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
  for (const ClockAtom& a : event_atoms(c)) out.push_back(a);
  return out;
}

int TimedRoad::events(const Case& c) { return std::stoi(c.param("event-ports", "0")); }

// One or two comparisons of the event ports' clocks, each of either clock
// of either port, by any relation, with a bound from 0 to 5.
std::vector<ClockAtom> TimedRoad::event_atoms(const Case& c) {
  std::vector<ClockAtom> out;
  const int ports = events(c);
  if (ports == 0) return out;
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x27d4eb2fULL);
  const std::vector<std::string> names = contracts::event_names(ports);
  const int count = uniform(rng, 1, 2);
  while (static_cast<int>(out.size()) < count) {
    const bool since = coin(rng);
    const char op = pick(rng, std::vector<char>{'<', 'l', '=', 'g', '>'});
    const int bound = uniform(rng, 0, 5);
    const int event = uniform(rng, 0, ports - 1);
    const ClockAtom a = event_atom(since, op, bound, event, names[static_cast<std::size_t>(event)]);
    if (std::none_of(out.begin(), out.end(), [&](const ClockAtom& b) { return b.text == a.text; })) out.push_back(a);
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
  std::vector<std::string> texts, event_texts;
  for (const ClockAtom& a : atoms(c)) (a.event < 0 ? texts : event_texts).push_back(a.text);
  return contracts::random_hierarchy(rng, o, false, texts, events(c), event_texts);
}

HUNT_ROAD(TimedRoad);

}  // namespace hunt::timed
