// Road "timed-impl": the implementation check of a tiny timed .duz leaf (a
// boolean mode, one or two clocks, guards, resets, invariants and urgency
// with small constants, guards comparing the two clocks, a justice
// condition that may compare a clock, an output assigned a comparison of a
// clock) against contracts
// over its ports (a boolean input, a boolean output, its clocks as clock
// ports, compared with constants and, with two, through their difference,
// and an event input that the leaf does not read, whose clocks time_since
// and time_until the contracts compare with 0 to 5), by ic3 and by bmc,
// against each other; and the consistency check of the contracts against
// the timed road's oracle (an untimed tableau and a search of timed runs).
// Every counterexample is replayed twice: as a run of the leaf (initial
// state, each discrete transition by the leaf's case, each elapse by its
// invariants and urgency, the loop repeatable while its clocks diverge
// and meeting the justice condition in every round)
// and as a timed run on the contract, by the timed road's evaluator, the
// event read off the inputs of each transition. What neither decides is
// unknown.
#include <algorithm>

#include "readback.h"
#include "timed.h"

namespace hunt::timed {
namespace {

// A comparison of a clock of the leaf (0: x, 1: y), or of its difference
// with the other one, with a constant.
struct Cmp {
  int clock = -1;  // -1: none (true)
  int other = -1;  // the clock subtracted, or -1
  const char* op = ">=";
  int k = 0;
  bool holds(const Q (&v)[2]) const {
    if (clock < 0) return true;
    const Q a = other >= 0 ? v[clock] - v[other] : v[clock], b(k);
    const std::string o = op;
    if (o == ">=") return b <= a;
    if (o == ">") return b < a;
    if (o == "<=") return a <= b;
    return a < b;  // "<"
  }
  std::string text() const {
    if (clock < 0) return "TRUE";
    std::string t = clock == 0 ? "x" : "y";
    if (other >= 0) t += other == 0 ? " - x" : " - y";
    return t + " " + op + " " + std::to_string(k);
  }
};

// The leaf: mode m (its output o is m, or !m), input i, clock x (the clock
// port c), maybe clock y (the clock port w). Edge e leaves mode e (0: !m, 1: m) when its
// input condition and its guard hold, resetting the clocks it names; any
// other discrete transition keeps the mode and the clocks.
struct Leaf {
  bool two = false;
  bool port_w = false;  // y is the clock port w too
  bool event = false;   // an event input ev, which the leaf does not read
  bool out_not = false;
  int in[2] = {0, 0};  // 0: any i, 1: i, 2: !i
  Cmp guard[2];
  bool reset[2][2] = {{false, false}, {false, false}};  // [edge][clock]
  Cmp inv[2];                                           // per mode, an upper bound or none
  int urgent = -1;                                      // the mode (with i) in which time may not pass, or -1
  // A justice condition: the mode it names (0: !m, 1: m, -1: none) or the
  // comparison, which the leaf's fair runs meet infinitely often; absent
  // with neither.
  int fair_mode = -1;
  Cmp fair;
  bool has_justice() const { return fair_mode >= 0 || fair.clock >= 0; }
  // An invariant assignment q := a comparison of a clock, which the output
  // then follows in place of the mode; none without a clock.
  Cmp assigned;
  bool fair_holds(const bool m, const Q (&v)[2]) const {
    return (fair_mode >= 0 && m == (fair_mode == 1)) || (fair.clock >= 0 && fair.holds(v));
  }

  bool input_ok(int e, bool i) const { return in[e] == 0 || (in[e] == 1) == i; }

  std::string duz() const {
    const char* mode[2] = {"!m", "m"};
    const std::string formals = event ? "(i, ev)" : "(i)";
    std::string t = "@TIME_DOMAIN continuous\nMODULE Leaf" + formals + "\nVAR\n  m : boolean;\n  x : clock;\n";
    if (two) t += "  y : clock;\n";
    if (assigned.clock >= 0) t += "  q : boolean;\nASSIGN\n  q := " + assigned.text() + ";\n";
    const std::string out = assigned.clock >= 0 ? "q" : "m";
    t += "DEFINE\n  o := " + (out_not ? "!" + out : out) + ";\n  c := x;\n";
    if (port_w) t += "  w := y;\n";
    t += std::string("INIT !m & x = 0") + (two ? " & y = 0" : "") + "\n";
    for (int s = 0; s < 2; ++s)
      if (inv[s].clock >= 0) t += std::string("INVAR ") + mode[s] + " -> " + inv[s].text() + "\n";
    if (urgent >= 0) t += std::string("URGENT ") + mode[urgent] + " & i\n";
    if (has_justice()) {
      std::string j = fair_mode >= 0 ? mode[fair_mode] : "";
      if (fair.clock >= 0) j += (j.empty() ? "" : " | ") + fair.text();
      t += "JUSTICE " + j + "\n";
    }
    t += "TRANS case\n";
    for (int e = 0; e < 2; ++e) {
      t += std::string("    ") + mode[e];
      if (in[e] != 0) t += in[e] == 1 ? " & i" : " & !i";
      if (guard[e].clock >= 0) t += " & " + guard[e].text();
      t += std::string(" : ") + (e == 0 ? "next(m)" : "!next(m)");
      for (int k = 0; k < (two ? 2 : 1); ++k) {
        const char* n = k == 0 ? "x" : "y";
        t += std::string(" & next(") + n + ") = " + (reset[e][k] ? "0" : n);
      }
      t += ";\n";
    }
    t += "    TRUE : next(m) = m & next(x) = x";
    if (two) t += " & next(y) = y";
    t += ";\n  esac\n\nMODULE main\nVAR\n  i : boolean;\n  Leaf : Leaf" + formals + ";\n";
    // The event as the implementation template declares it.
    if (event) t += "IVAR\n  ev : boolean;\nURGENT ev\n";
    t += "DEFINE\n  o := Leaf.o;\n  c := Leaf.c;\n";
    if (port_w) t += "  w := Leaf.w;\n";
    return t;
  }
};

// A state of a printed trace as the leaf reads it.
struct LeafState {
  bool m = false, i = false;
  bool q = false;  // the assigned comparison, when the leaf has one
  Q v[2];
  bool timed_in = false;
  Q delta;
};

Cmp random_cmp(std::mt19937_64& rng, bool two, const std::vector<const char*>& ops) {
  Cmp c;
  c.clock = two && coin(rng, 0.3) ? 1 : 0;
  c.op = pick(rng, ops);
  c.k = uniform(rng, 0, 3);
  return c;
}

class TimedImplRoad : public Road {
 public:
  const char* name() const override { return "timed-impl"; }
  const char* summary() const override {
    return "implementation and consistency of contracts with clock ports and their differences, and an event port "
           "and its clocks, by a timed .duz leaf: ic3 against bmc, each counterexample replayed on the leaf and on the "
           "contract; consistency against an untimed tableau and a search of timed runs";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 3, 4, 5, 7, 13, 14, 16}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.params["bound"] = std::to_string(uniform(rng, 6, 12));
    // The second clock as a port, compared with the first (a case kept
    // from before it was drawn has none); so is an event input.
    c.params["clocks"] = "diff";
    c.params["guards"] = "diff";
    c.params["event"] = coin(rng, 0.6) ? "input" : "none";
    // A justice condition of the leaf, which may compare a clock with a
    // constant (a case kept from before it was drawn has none).
    c.params["justice"] = coin(rng, 0.3) ? "clock" : "none";
    // An output that follows a comparison of a clock by an invariant
    // assignment (a case kept from before it was drawn has none).
    c.params["assign"] = coin(rng, 0.3) ? "clock" : "none";
    make(c);
    c.files["Leaf.duz"] = leaf_.duz();
    c.files["spec.qct"] = qct_;
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    make(c);
    runs_.clear();
    for (const std::string& engine : std::vector<std::string>{"bmc -k " + c.param("bound"), "ic3"}) {
      const std::string word = engine.substr(0, engine.find(' '));
      const Workspace::Run run =
          ws.teld("-teld-timed",
                  readback::with_xml("teld_check_implementation -i spec.qct -I Leaf.duz -c Leaf -a " + engine) + "\n" +
                      readback::script(static_cast<int>(violations_.size()) + 1),
                  word + ".teld", 20.0);
      Engine r;
      r.stopped = run.stopped;
      if (!run.stopped) {
        const std::vector<Answer> answers = teld_verdicts(run);
        if (!answers.empty() && answers[0].kind == Answer::Kind::Error) return answers[0];
        const std::string report = readback::before_traces(run.text);
        // Each trace the report printed, read back by its number.
        const readback::Traces back = readback::read(run.text, ws.dir());
        const std::map<int, contracts::Trace> printed = contracts::read_traces(report);
        if (std::string why; !readback::agree(back, readback::printed_numbers(report), why, &printed)) {
          return Answer::error(word + "'s traces read back: " + why);
        }
        // One section a contract: its verdict and the trace printed in it,
        // as teld_show_traces shows it by its number.
        const std::string head = "Checking implementation of contract";
        std::size_t at = report.find(head);
        while (at != std::string::npos) {
          const std::size_t end = report.find(head, at + 1);
          const std::string part = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
          Workspace::Run one;
          one.text = part;
          one.status = 0;
          const std::vector<Answer> v = teld_verdicts(one);
          r.verdicts.push_back(v.empty() ? Answer::error("no verdict") : v[0]);
          const std::vector<int> numbers = readback::printed_numbers(part);
          r.traces.push_back(numbers.empty() ? contracts::Trace{} : back.shown.at(numbers[0]));
          r.printed.push_back(!numbers.empty());
          at = end;
        }
      }
      runs_.push_back(r);
    }
    return consistency_.run(ws, 20.0);
  }

  // The oracle is the replay of each counterexample (in compare).
  Answer oracle(const Case& c, Workspace& ws) override {
    (void)c;
    (void)ws;
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)o;
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    const int bound = c.int_param("bound", 0);
    Undecided undecided;
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x2545f4914f6cdd1dULL);
    if (!consistency_.compare(pool_, ports(), placed(atoms_, 2), rng, undecided, why)) return Outcome::Disagreed;
    for (const Engine& r : runs_) {
      if (!r.stopped && r.verdicts.size() != violations_.size()) {
        why = "teld printed " + std::to_string(r.verdicts.size()) + " verdicts for " +
              std::to_string(violations_.size()) + " contracts";
        return Outcome::Disagreed;
      }
    }
    using K = Answer::Kind;
    for (std::size_t n = 0; n < violations_.size(); ++n) {
      const std::string what = "contract " + names_[n] + ": ";
      int shown[2] = {0, 0};  // the states of each engine's replayed counterexample
      K kind[2] = {K::Unknown, K::Unknown};
      for (int e = 0; e < 2; ++e) {
        const Engine& r = runs_[static_cast<std::size_t>(e)];
        const std::string engine = e == 0 ? "bmc" : "ic3";
        if (r.stopped) {
          undecided(engine + " did not end in its time");
          continue;
        }
        kind[e] = r.verdicts[n].kind;
        if (kind[e] == K::Error) {
          why = what + engine + ": " + r.verdicts[n].why;
          return Outcome::Disagreed;
        }
        if (kind[e] != K::Fails) continue;
        if (!r.printed[n]) {
          why = what + engine + "'s counterexample is not printed";
          return Outcome::Disagreed;
        }
        std::string reason;
        const contracts::Shown sh = replay(violations_[n], r.traces[n], reason);
        if (sh == contracts::Shown::No) {
          why = what + engine + "'s counterexample: " + reason;
          return Outcome::Disagreed;
        }
        if (sh == contracts::Shown::Unsure) {
          undecided(what + engine + "'s counterexample: " + reason);
          continue;
        }
        shown[e] = static_cast<int>(r.traces[n].steps.size());
      }
      if (kind[0] == K::Holds) {
        why = what + "bmc answered OK";
        return Outcome::Disagreed;
      }
      if (kind[1] == K::Holds && shown[0] > 0) {
        why = what + "ic3 OK, but bmc's counterexample shows a violation";
        return Outcome::Disagreed;
      }
      // The printed lasso's steps (its states less one) and the monitor's
      // first step and the loop's copy: within the bound, bmc must find one.
      if ((kind[0] == K::Bounded || kind[0] == K::Unknown) && shown[1] > 0 && shown[1] + 1 <= bound) {
        why = what + "bmc bounded at " + std::to_string(bound) + ", but ic3's counterexample of " +
              std::to_string(shown[1]) + " states is within it";
        return Outcome::Disagreed;
      }
      if (kind[1] == K::Unknown || kind[1] == K::Bounded) undecided(what + "ic3 answered " + kind_name(kind[1]));
      if (kind[0] == K::Unknown) undecided(what + "bmc answered UNKNOWN");
    }
    if (undecided.unknown) {
      why = undecided.why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  struct Engine {
    bool stopped = false;
    std::vector<Answer> verdicts;
    std::vector<contracts::Trace> traces;
    std::vector<bool> printed;
  };

  // The leaf, the contracts and their violation formulas (assumption and
  // not guarantee) of a case, from its shape.
  void make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    Leaf l;
    l.two = coin(rng, 0.4);
    l.out_not = coin(rng, 0.2);
    for (int e = 0; e < 2; ++e) {
      l.in[e] = uniform(rng, 0, 2);
      if (coin(rng, 0.75)) l.guard[e] = random_cmp(rng, l.two, {">=", ">", "<=", "<"});
      l.reset[e][0] = coin(rng, 0.6);
      l.reset[e][1] = l.two && coin(rng, 0.5);
      if (coin(rng, 0.4)) l.inv[e] = random_cmp(rng, l.two, {"<=", "<"});
      // An upper bound of 0 leaves no time to pass in that mode.
      if (l.inv[e].clock >= 0 && l.inv[e].k == 0) l.inv[e].k = 1;
    }
    if (coin(rng, 0.25)) l.urgent = uniform(rng, 0, 1);
    l.port_w = l.two && c.param("clocks") == "diff";
    // Guards that compare the two clocks, which the loop analysis does not
    // decide (a case kept from before they were drawn has none): drawn
    // apart, so that the rest of the shape stays as it was.
    if (l.two && c.param("guards") == "diff") {
      std::mt19937_64 g(std::stoull(c.param("shape", "0")) ^ 0x9e3779b97f4a7c15ULL);
      for (int e = 0; e < 2; ++e) {
        if (l.guard[e].clock < 0 || !coin(g, 0.5)) continue;
        l.guard[e].other = 1 - l.guard[e].clock;
        l.guard[e].k = uniform(g, -2, 2);
      }
    }
    l.event = c.param("event") == "input";
    // The justice condition, drawn apart so that the rest of the shape
    // stays as it was: a clock below a bound that a loop letting it grow
    // would pass for good, maybe or'ed with a mode.
    if (c.param("justice") == "clock") {
      std::mt19937_64 g(std::stoull(c.param("shape", "0")) ^ 0xc2b2ae3d27d4eb4fULL);
      if (coin(g, 0.4)) l.fair_mode = uniform(g, 0, 1);
      l.fair = random_cmp(g, l.two, {"<=", "<", ">=", ">"});
    }
    if (c.param("assign") == "clock") {
      std::mt19937_64 g(std::stoull(c.param("shape", "0")) ^ 0x165667b19e3779f9ULL);
      l.assigned = random_cmp(g, l.two, {"<=", "<", ">=", ">"});
    }
    leaf_ = l;

    pool_ = ltl::Pool();
    atoms_.clear();
    const int count = uniform(rng, 0, 2);
    // With two clocks, the comparisons of their difference too.
    std::vector<ClockAtom> kinds = kClockAtoms;
    if (l.port_w) kinds.insert(kinds.end(), kDiffAtoms.begin(), kDiffAtoms.end());
    if (l.port_w && coin(rng, 0.7)) atoms_.push_back(pick(rng, kDiffAtoms));
    while (static_cast<int>(atoms_.size()) < count) {
      const ClockAtom& a = pick(rng, kinds);
      if (std::none_of(atoms_.begin(), atoms_.end(), [&](const ClockAtom& b) { return b.text == a.text; }))
        atoms_.push_back(a);
    }
    // The event and its clocks, drawn apart so that the rest of the shape
    // stays as it was.
    if (l.event) {
      std::mt19937_64 g(std::stoull(c.param("shape", "0")) ^ 0x85ebca6bULL);
      const int clocks = uniform(g, 1, 2);
      for (int k = 0; k < clocks; ++k) {
        // One draw a statement: as arguments of one call they would take
        // the compiler's order.
        const bool since = coin(g);
        const char op = pick(g, std::vector<char>{'<', 'l', '=', 'g', '>'});
        const ClockAtom a = event_atom(since, op, uniform(g, 0, 5), 0, "ev");
        if (std::none_of(atoms_.begin(), atoms_.end(), [&](const ClockAtom& b) { return b.text == a.text; }))
          atoms_.push_back(a);
      }
    }
    std::vector<std::string> texts = {"i", "o"};
    if (l.event) texts.push_back("ev");
    for (const ClockAtom& a : atoms_) texts.push_back("(" + atom_text(a, "c", "w") + ")");
    ltl::GenOptions o;
    o.past = coin(rng, 0.3);
    o.bounded = coin(rng, 0.6);
    o.from_zero = true;
    o.bounded_until = true;
    o.forever = true;
    o.weak_previous = coin(rng, 0.4);
    const int vars = static_cast<int>(texts.size());
    qct_ =
        "COMPONENT Leaf system\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
        "  OUTPUT PORT c : clock;\n";
    if (l.port_w) qct_ += "  OUTPUT PORT w : clock;\n";
    if (l.event) qct_ += "  INPUT PORT ev : event;\n";
    const std::string ports = qct_.substr(qct_.find("  INPUT PORT"));
    const unsigned events = l.event ? 1u << 2 : 0u;
    violations_.clear();
    names_.clear();
    consistency_.clear();
    for (int k = 0; k < 2; ++k) {
      const int a = coin(rng, 0.6) ? pool_.constant(true) : ltl::random_formula(pool_, rng, vars, 1, o);
      const int g = ltl::random_formula(pool_, rng, vars, uniform(rng, 1, 2), o);
      const std::string name = k == 0 ? "d" : "e";
      qct_ += "  CONTRACT " + name + "\n    assume : " + pool_.text(a, texts) +
              ";\n    guarantee : " + pool_.text(g, texts) + ";\n";
      violations_.push_back(pool_.mk_and(a, pool_.mk_not(g)));
      names_.push_back("Leaf." + name);
      consistency_.add(ports, pool_.text(a, texts), a, events);
      consistency_.add(ports, pool_.text(g, texts), g, events);
    }
  }

  // The trace read as the leaf's states; false (with why) where a value
  // is missing or no number.
  bool read(const contracts::Trace& t, std::vector<LeafState>& out, std::string& why) const {
    out.clear();
    const char* clocks[2] = {"Leaf.x", "Leaf.y"};
    for (std::size_t k = 0; k < t.steps.size(); ++k) {
      LeafState s;
      for (const auto& [name, slot] : {std::pair<const char*, bool*>{"Leaf.m", &s.m}, {"i", &s.i}}) {
        auto it = t.steps[k].find(name);
        if (it == t.steps[k].end() || (it->second != "TRUE" && it->second != "FALSE")) {
          why = std::string("no boolean value of ") + name + " at step " + std::to_string(k + 1);
          return false;
        }
        *slot = it->second == "TRUE";
      }
      if (leaf_.assigned.clock >= 0) {
        auto it = t.steps[k].find("Leaf.q");
        if (it == t.steps[k].end() || (it->second != "TRUE" && it->second != "FALSE")) {
          why = "no boolean value of Leaf.q at step " + std::to_string(k + 1);
          return false;
        }
        s.q = it->second == "TRUE";
      }
      s.timed_in = k > 0 && t.timed[k];
      if (s.timed_in && !parse_q(t.deltas[k], s.delta)) {
        why = "the elapse into step " + std::to_string(k + 1) + " is not told";
        return false;
      }
      for (int j = 0; j < (leaf_.two ? 2 : 1); ++j) {
        auto it = t.changes[k].find(clocks[j]);
        if (it == t.changes[k].end()) {
          if (k == 0) {
            why = std::string("no value of ") + clocks[j] + " at the first step";
            return false;
          }
          s.v[j] = out.back().v[j];
          continue;
        }
        const bool up = !it->second.empty() && it->second[0] == '+';
        Q v;
        if (!parse_q(up ? it->second.substr(1) : it->second, v)) {
          why = std::string(clocks[j]) + " = " + it->second + " is no number";
          return false;
        }
        s.v[j] = up ? out.back().v[j] + v : v;
      }
      out.push_back(s);
    }
    return !out.empty();
  }

  // Whether step `to` follows from step `from` by the leaf (`timed`: by an
  // elapse of `d`).
  bool step(const LeafState& from, const LeafState& to, bool timed, Q d, std::string& why) const {
    const int clocks = leaf_.two ? 2 : 1;
    const int mode = from.m ? 1 : 0;
    if (!leaf_.inv[to.m ? 1 : 0].holds(to.v)) {
      why = "the invariant fails";
      return false;
    }
    if (leaf_.assigned.clock >= 0 && to.q != leaf_.assigned.holds(to.v)) {
      why = "q is not the comparison assigned to it";
      return false;
    }
    if (timed) {
      if (!(Q(0) < d) || to.m != from.m || to.i != from.i) {
        why = "an elapse that is not positive or changes a boolean";
        return false;
      }
      for (int j = 0; j < clocks; ++j)
        if (to.v[j] != from.v[j] + d) {
          why = "an elapse that moves a clock by another length";
          return false;
        }
      if (leaf_.urgent == mode && from.i) {
        why = "time passes in an urgent state";
        return false;
      }
      return true;
    }
    bool m = from.m;
    Q v[2] = {from.v[0], from.v[1]};
    if (leaf_.input_ok(mode, from.i) && leaf_.guard[mode].holds(from.v)) {
      m = !from.m;
      for (int j = 0; j < clocks; ++j)
        if (leaf_.reset[mode][j]) v[j] = Q(0);
    }
    bool ok = to.m == m;
    for (int j = 0; j < clocks; ++j) ok = ok && to.v[j] == v[j];
    if (!ok) why = "a discrete transition the leaf's case does not give";
    return ok;
  }

  // Whether the printed lasso is a run of the leaf: its loop unrolled until
  // every diverging clock is past every constant (the comparisons then keep
  // their values, so the rounds after repeat the last one checked).
  contracts::Shown leaf_run(const contracts::Trace& t, std::string& why) const {
    std::vector<LeafState> s;
    if (!read(t, s, why)) return contracts::Shown::No;
    const int clocks = leaf_.two ? 2 : 1;
    const LeafState& init = s[0];
    if (init.m || init.v[0] != Q(0) || init.v[1] != Q(0) || !leaf_.inv[0].holds(init.v) ||
        (leaf_.assigned.clock >= 0 && init.q != leaf_.assigned.holds(init.v))) {
      why = "its first state is no initial state of the leaf";
      return contracts::Shown::No;
    }
    if (t.loop < 0 || s.size() < static_cast<std::size_t>(t.loop) + 2) {
      why = "no lasso";
      return contracts::Shown::Unsure;
    }
    const std::size_t loop = static_cast<std::size_t>(t.loop), last = s.size() - 1;
    Q drift[2];
    int rounds = 1;
    if (s[last].m != s[loop].m || s[last].i != s[loop].i) {
      why = "the loop does not end on a copy of its first state";
      return contracts::Shown::No;
    }
    for (int j = 0; j < clocks; ++j) {
      drift[j] = s[last].v[j] - s[loop].v[j];
      if (drift[j] < Q(0)) {
        why = "a clock falls over the loop";
        return contracts::Shown::No;
      }
      if (drift[j] == Q(0)) continue;
      for (std::size_t k = loop; k <= last; ++k) {
        Q v = s[k].v[j];
        int r = 1;
        while (v <= Q(3) && r < 100) v = v + drift[j], ++r;
        rounds = std::max(rounds, r + 1);
      }
    }
    for (std::size_t k = 1; k <= last; ++k) {
      if (!step(s[k - 1], s[k], s[k].timed_in, s[k].delta, why)) {
        why = "step " + std::to_string(k + 1) + ": " + why;
        return contracts::Shown::No;
      }
    }
    auto at = [&](std::size_t k, int round) {
      LeafState x = s[k];
      for (int j = 0; j < clocks; ++j) x.v[j] = x.v[j] + drift[j] * round;
      return x;
    };
    for (int r = 1; r < rounds; ++r) {
      for (std::size_t k = loop + 1; k <= last; ++k) {
        if (!step(at(k - 1, r), at(k, r), s[k].timed_in, s[k].delta, why)) {
          why = "round " + std::to_string(r + 1) + " of the loop, step " + std::to_string(k + 1) + ": " + why;
          return contracts::Shown::No;
        }
      }
    }
    // The justice condition holds in the last round checked, which every
    // later one repeats (its states' values only shifted past every
    // constant); the loop's last state is the next round's first.
    if (leaf_.has_justice()) {
      bool met = false;
      for (std::size_t k = loop + 1; k <= last && !met; ++k) {
        const LeafState x = at(k, rounds - 1);
        met = leaf_.fair_holds(x.m, x.v);
      }
      if (!met) {
        why = "the loop's round " + std::to_string(rounds) + " does not meet the justice condition";
        return contracts::Shown::No;
      }
    }
    return contracts::Shown::Yes;
  }

  // The counterexample as a run of the leaf, and as a timed run on which
  // the violation formula holds.
  contracts::Shown replay(int violation, const contracts::Trace& t, std::string& why) {
    const contracts::Shown leaf = leaf_run(t, why);
    if (leaf == contracts::Shown::No) return leaf;
    contracts::Obligation ob;
    ob.names = {"i", "o"};
    if (leaf_.event) ob.names.push_back("ev");
    ob.events = leaf_.event ? 1 : 0;
    ob.clock = "c";
    if (leaf_.port_w) ob.clock2 = "w";
    TimedLasso run;
    std::string reason;
    const contracts::Shown sh = to_timed(ob, t, run, reason);
    if (sh != contracts::Shown::Yes) {
      why = reason;
      return sh;
    }
    if (leaf == contracts::Shown::Unsure) return leaf;
    TimedEval eval(pool_, ports(), placed(atoms_, 2));
    switch (eval.holds(violation, run, why, true)) {
      case TimedEval::Value::True:
        return contracts::Shown::Yes;
      case TimedEval::Value::False:
        why = "the timed run it shows does not violate the contract";
        return contracts::Shown::No;
      case TimedEval::Value::Invalid:
        return contracts::Shown::No;
      case TimedEval::Value::Unsettled:
        return contracts::Shown::Unsure;
    }
    return contracts::Shown::No;
  }

  // The contracts' ports: the input, the output and the event.
  int ports() const { return leaf_.event ? 3 : 2; }

  Leaf leaf_;
  std::string qct_;
  std::vector<ClockAtom> atoms_;
  std::vector<int> violations_;
  std::vector<std::string> names_;
  std::vector<Engine> runs_;
  ConsistencyCheck consistency_;
  ltl::Pool pool_;
};

HUNT_ROAD(TimedImplRoad);

}  // namespace
}  // namespace hunt::timed
