// Road "pexa": implementation checks of small .pexa timers (one continuous
// clock with a rate, an invariant that bounds it while busy, a guard on the
// exit, a rule for starting) against a contract each, by the default
// engine, ic3 and SMT bmc, against the timer's behaviour worked out from its
// parameters over the runs along which time diverges; every counterexample
// is read back: its loop lets time pass and its states show the violation.
// Drift leaves (two variables at constant rates, rising or falling for
// ever, never jumping) against a comparison of a linear form of them are
// the other shape, worked out from the form's ray.
#include <numeric>

#include "contracts.h"
#include "drift.h"
#include "hunt.h"

namespace hunt {
namespace {

class PexaRoad : public Road {
 public:
  const char* name() const override { return "pexa"; }
  const char* summary() const override {
    return ".pexa timers: implementation checks (default, ic3, bmc) against the timer worked out by hand; traces "
           "replayed";
  }
  int regression_cases() const override { return 8; }

  // The contracts, by number: a bound on the clock while busy (<= K, < K,
  // >= K), that the timer is busy at some point, that a busy timer ends,
  // and that a start followed by a discrete step makes it busy.
  Case generate(std::mt19937_64& rng) override {
    Case c;
    const int bound = uniform(rng, 1, 3), rate = uniform(rng, 1, 2), guard = uniform(rng, 0, 4);
    const bool strict_start = coin(rng);
    const int contract = uniform(rng, 0, 5), k = uniform(rng, 0, 4);
    c.params["inv"] = std::to_string(bound);
    c.params["rate"] = std::to_string(rate);
    c.params["guard"] = std::to_string(guard);
    c.params["start"] = strict_start ? "iff" : "implies";
    c.params["contract"] = std::to_string(contract);
    c.params["k"] = std::to_string(k);
    static const std::vector<std::string> engines{"auto", "ic3", "bmc"};
    c.params["engine"] = pick(rng, engines);
    c.params["bound"] = std::to_string(uniform(rng, 4, 14));
    // Drawn last: the timer cases of a seed stay those it drew before.
    if (coin(rng, 0.4)) {
      c.params["shape"] = "drift";
      drift::store(drift::random_shape(rng, {"y", "z"}), c);
      c.files["spec.qct"] = drift_qct(c);
      c.files["Leaf.pexa"] = drift_pexa(c);
      return c;
    }
    c.files["spec.qct"] = qct(c);
    c.files["Leaf.pexa"] = pexa(c);
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_implementation -i spec.qct -I Leaf.pexa -c Leaf -C c -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    const Workspace::Run run = ws.teld("", cmd + "\n", "run.teld", 30.0);
    const std::vector<Answer> v = teld_verdicts(run);
    if (!v.empty() && v[0].kind == Answer::Kind::Error) return v[0];
    if (v.size() != 1) return Answer::error("teld printed " + std::to_string(v.size()) + " verdicts");
    if (v[0].kind == Answer::Kind::Fails) {
      const auto traces = contracts::read_traces(run.text);
      if (traces.size() != 1) return Answer::error("NOT OK with " + std::to_string(traces.size()) + " traces");
      // SMT bmc does not name its loop: one of the marked ones must do.
      contracts::Trace t = traces.begin()->second;
      std::string why = "no loop";
      bool shown = false;
      const auto marks = contracts::loop_marks(run.text);
      auto mark = marks.find(traces.begin()->first);
      for (int loop : mark == marks.end() ? std::vector<int>{} : mark->second) {
        t.loop = loop;
        shown = shown || (is_drift(c) ? drift_shows_violation(c, t, why) : shows_violation(c, t, why));
      }
      if (!shown) return Answer::error("the counterexample: " + why);
    }
    return v[0];
  }

  // The timer: idle (clock at 0) until it starts, then busy with its clock
  // growing at the rate up to the invariant's bound, when time can pass no
  // more; it leaves busy by a discrete step once the clock reaches the
  // guard. A guard past the bound leaves a started timer no way on, so no
  // run along which time diverges ever starts it ("stuck"). An idle timer
  // with start false stays idle and lets time pass for ever.
  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    if (is_drift(c)) return drift::load(c).holds() ? Answer::holds() : Answer::fails();
    const int bound = c.int_param("inv", 1), guard = c.int_param("guard", 0), k = c.int_param("k", 0);
    const bool stuck = guard > bound;
    bool holds = true;
    switch (c.int_param("contract", 0)) {
      case 0:  // G (busy -> c <= K): the clock reaches the bound
        holds = stuck || bound <= k;
        break;
      case 1:  // G (busy -> c < K)
        holds = stuck || bound < k;
        break;
      case 2:  // G (busy -> c >= K): the clock is 0 when it starts
        holds = stuck || k <= 0;
        break;
      case 3:  // F busy
        holds = false;
        break;
      case 4:  // G (busy -> F !busy)
        holds = true;
        break;
      case 5:  // G ((!busy & start & X TRUE) -> X busy)
        holds = c.param("start") == "iff";
        break;
    }
    return holds ? Answer::holds() : Answer::fails();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    using K = Answer::Kind;
    if (t.kind == K::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    const bool bmc = c.param("engine") == "bmc";
    if (t.kind == K::Holds && bmc) {
      why = "bmc answered OK";
      return Outcome::Disagreed;
    }
    if (t.kind == K::Bounded && !bmc && o.kind == K::Fails) {
      why = "a complete engine answered with a bound where the contract fails";
      return Outcome::Disagreed;
    }
    // A drift leaf whose variables move has no lasso for bmc to find.
    if (t.kind == K::Bounded && bmc && o.kind == K::Fails && c.int_param("bound", 0) >= kViolationSteps &&
        !is_drift(c)) {
      why = "bmc bounded at " + c.param("bound") + " though every failing contract of a timer fails within " +
            std::to_string(kViolationSteps) + " steps";
      return Outcome::Disagreed;
    }
    if (t.kind == K::Bounded || t.kind == K::Unknown) {
      why = c.param("engine") + " " + kind_name(t.kind) + " on contract " +
            (is_drift(c) ? drift::load(c).formula() : c.param("contract")) + ", which " +
            (o.kind == K::Holds ? "holds" : "fails");
      return Outcome::Unknown;
    }
    if (t.kind != o.kind) {
      why = std::string("teld ") + kind_name(t.kind) + ", the timer " + kind_name(o.kind);
      return Outcome::Disagreed;
    }
    return Outcome::Agreed;
  }

 private:
  // Every contract a timer of this generator breaks is broken along a
  // lasso of at most 7 states, 6 steps: a start, the elapses and time
  // points on the way past the contract's constant and to the exit, and an
  // idle elapse that loops (the longest shortest lassos bmc finds over
  // every timer). A bmc search of 8 steps or more must find one.
  static constexpr int kViolationSteps = 8;

  static bool is_drift(const Case& c) { return c.param("shape") == "drift"; }

  static std::string drift_qct(const Case& c) {
    const std::string head = "COMPONENT Leaf system\nINTERFACE\n";
    std::string ports;
    const drift::Shape s = drift::load(c);
    for (const std::string& v : s.vars) ports += "  OUTPUT PORT " + v + " : continuous;\n";
    return head + ports + "  CONTRACT c\n    assume : TRUE;\n    guarantee : " + s.formula() + ";\n";
  }

  static std::string drift_pexa(const Case& c) {
    const drift::Shape s = drift::load(c);
    std::string vars, init, flow, trans;
    for (std::size_t i = 0; i < s.vars.size(); ++i) {
      const std::string& v = s.vars[i];
      const std::string sep = i == 0 ? "" : " & ";
      vars += "  " + v + " : continuous;\n";
      init += sep + v + " = " + std::to_string(s.start[i]);
      flow += sep + "der(" + v + ") = " + std::to_string(s.rate[i]);
      trans += sep + "next(" + v + ") = " + v;
    }
    return "-- A drift leaf of the pexa hunt: no jump, constant rates.\nMODULE Leaf\nVAR\n" + vars + "INIT " + init +
           "\nFLOW " + flow + "\nTRANS " + trans + "\n\nMODULE main\nVAR\n  Leaf : Leaf;\n";
  }

  // Whether the drift trace is a lasso whose loop lets time pass and
  // whose states show the violation on the leaf's trajectory.
  static bool drift_shows_violation(const Case& c, const contracts::Trace& t, std::string& why) {
    const drift::Shape s = drift::load(c);
    const int n = static_cast<int>(t.steps.size());
    if (t.loop < 0 || n < 2) {
      why = "no loop";
      return false;
    }
    bool elapse = false;
    for (int i = t.loop; i + 1 < n; ++i) {
      auto e = t.steps[static_cast<std::size_t>(i)].find("Leaf.EVENT");
      elapse = elapse || (e != t.steps[static_cast<std::size_t>(i)].end() && e->second == "timed");
    }
    if (!elapse) {
      why = "its loop lets no time pass";
      return false;
    }
    return drift::shows_violation(s, t, "Leaf.", why);
  }
  static std::string qct(const Case& c) {
    const std::string k = c.param("k");
    static const std::vector<std::string> guarantees{"G (busy -> c <= %k)", "G (busy -> c < %k)",
                                                     "G (busy -> c >= %k)", "F busy",
                                                     "G (busy -> F !busy)", "G ((!busy & start & X TRUE) -> X busy)"};
    std::string g = guarantees[static_cast<std::size_t>(c.int_param("contract", 0))];
    if (const auto at = g.find("%k"); at != std::string::npos) g.replace(at, 2, k);
    return "COMPONENT Leaf system\nINTERFACE\n  INPUT PORT start : boolean;\n  OUTPUT PORT busy : boolean;\n"
           "  OUTPUT PORT c : continuous;\n  CONTRACT c\n    assume : TRUE;\n    guarantee : " +
           g + ";\n";
  }

  static std::string pexa(const Case& c) {
    const std::string start = c.param("start") == "iff" ? "(next(busy) <-> start)" : "(next(busy) -> start)";
    return "-- A timer of the pexa hunt.\nMODULE Leaf\nVAR\n  start : boolean;\n  busy : boolean;\n"
           "  c : continuous;\nINIT !busy & c = 0\nINVAR busy -> c <= " +
           c.param("inv") + "\nINVAR !busy -> c = 0\nFLOW (busy -> der(c) = " + c.param("rate") +
           ") & (!busy -> der(c) = 0)\nTRANS (!busy -> " + start +
           " & next(c) = 0)\n    & (busy -> c >= " + c.param("guard") +
           " & !next(busy) & next(c) = 0)\n\nMODULE main\nVAR\n  Leaf : Leaf;\n";
  }

  // Whether the trace is a lasso whose loop lets time pass and whose steps
  // show what breaks the contract.
  static bool shows_violation(const Case& c, const contracts::Trace& t, std::string& why) {
    const int n = static_cast<int>(t.steps.size());
    if (t.loop < 0 || n < 2) {
      why = "no loop";
      return false;
    }
    auto value = [&](int s, const char* name, std::string& out) {
      auto it = t.steps[static_cast<std::size_t>(s)].find(std::string("Leaf.") + name);
      if (it == t.steps[static_cast<std::size_t>(s)].end()) return false;
      out = it->second;
      return true;
    };
    // The event of step s (to s + 1) is printed in the input block that
    // follows state s, which the trace reader adds to step s.
    bool elapse = false;
    for (int s = t.loop; s + 1 < n; ++s) {
      std::string e;
      if (!value(s, "EVENT", e)) {
        why = "no EVENT at step " + std::to_string(s + 1);
        return false;
      }
      elapse = elapse || e == "timed";
    }
    if (!elapse) {
      why = "its loop lets no time pass";
      return false;
    }
    const int contract = c.int_param("contract", 0);
    const long k = c.int_param("k", 0);
    bool shown = contract == 3;  // F busy: shown unless a state is busy
    for (int s = 0; s < n; ++s) {
      std::string busy, clock, start;
      if (!value(s, "busy", busy) || !value(s, "c", clock) || !value(s, "start", start)) {
        why = "a value missing at step " + std::to_string(s + 1);
        return false;
      }
      long num = 0, den = 1;
      if (!drift::rational(clock, num, den)) {
        why = "c = " + clock + " is no number";
        return false;
      }
      const bool b = busy == "TRUE";
      if (busy != "TRUE" && busy != "FALSE") {
        why = "busy = " + busy;
        return false;
      }
      switch (contract) {
        case 0:
          shown = shown || (b && num > k * den);
          break;
        case 1:
          shown = shown || (b && num >= k * den);
          break;
        case 2:
          shown = shown || (b && num < k * den);
          break;
        case 3:
          shown = shown && !b;
          break;
        case 4: {
          // A busy state in the loop that the loop never leaves.
          bool always = s >= t.loop;
          for (int r = t.loop; r < n && always; ++r) {
            std::string rb;
            always = value(r, "busy", rb) && rb == "TRUE";
          }
          shown = shown || (b && always);
          break;
        }
        case 5: {
          if (s + 1 >= n || b || start != "TRUE") break;
          std::string e, nb;
          shown = shown || (value(s, "EVENT", e) && e == "discrete" && value(s + 1, "busy", nb) && nb == "FALSE");
          break;
        }
      }
    }
    if (!shown) why = "its states do not break the contract";
    return shown;
  }
};

HUNT_ROAD(PexaRoad);

}  // namespace
}  // namespace hunt
