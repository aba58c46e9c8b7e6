// Road "pexa": implementation checks of small .pexa timers (one continuous
// clock with a rate, an invariant that bounds it while busy, a guard on the
// exit, a rule for starting) against a contract each, by the default
// engine, ic3 and SMT bmc, against the timer's behaviour worked out from its
// parameters over the runs along which time diverges; every counterexample
// is read back: its loop lets time pass and its states show the violation.
// Drift leaves (two variables at constant rates, rising or falling for
// ever, never jumping) against a comparison of a linear form of them are
// another shape, worked out from the form's ray; thrown balls (a speed
// that falls at a constant rate and a height that follows it, a parabola
// for ever) against a cap on the height or a floor under height or
// speed, whose violations lie inside one elapse, the third, worked out
// from the parabola; accelerating cars (a speed that grows at a constant
// rate and a position that follows it up to a top speed, a stop dead and
// rest for ever) against G F acc, F !acc or a cap on position or speed,
// the fourth, worked out from the top (a cap on position passed where the
// speed is irrational leaves teld no counterexample to write: unknown). A
// counterexample without a loop is a finite run: its states must show the
// violation and its last one let time pass for ever.
#include <numeric>

#include "contracts.h"
#include "drift.h"
#include "hunt.h"
#include "readback.h"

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
    if (coin(rng, 0.25)) {
      c.params["shape"] = "throw";
      draw_throw(rng, c);
      c.files["spec.qct"] = throw_qct(c);
      c.files["Leaf.pexa"] = throw_pexa(c);
      return again(rng, c);
    }
    if (coin(rng, 0.4)) {
      c.params["shape"] = "drift";
      drift::store(drift::random_shape(rng, {"y", "z"}), c);
      c.files["spec.qct"] = drift_qct(c);
      c.files["Leaf.pexa"] = drift_pexa(c);
      return again(rng, c);
    }
    if (coin(rng, 0.3)) {
      c.params["shape"] = "car";
      draw_car(rng, c);
      c.files["spec.qct"] = car_qct(c);
      c.files["Leaf.pexa"] = car_pexa(c);
      return again(rng, c);
    }
    c.files["spec.qct"] = qct(c);
    c.files["Leaf.pexa"] = pexa(c);
    return again(rng, c);
  }

  // Drawn after everything else: whether the contract is checked a second
  // time in the session, its counterexample numbered after the first one's.
  static Case again(std::mt19937_64& rng, Case& c) {
    c.params["again"] = coin(rng, 0.3) ? "1" : "0";
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_implementation -i spec.qct -I Leaf.pexa -c Leaf -C c -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    // A second check of the same contract in the same session numbers its
    // counterexample after the first one's.
    const bool again = c.param("again") == "1";
    std::string script = readback::with_xml(cmd, "first.xml") + "\n";
    if (again) script += readback::with_xml(cmd.substr(0, cmd.find(" -i ")) + cmd.substr(cmd.find(" -I "))) + "\n";
    const Workspace::Run run = ws.teld("", script + readback::script(4), "run.teld", again ? 45.0 : 30.0);
    const std::string report = readback::before_traces(run.text);
    Workspace::Run checks = run;
    checks.text = report;
    const std::vector<Answer> all = teld_verdicts(checks);
    if (!all.empty() && all[0].kind == Answer::Kind::Error) return all[0];
    if (all.size() != (again ? 2u : 1u))
      return Answer::error("teld printed " + std::to_string(all.size()) + " verdicts");
    // The checks answer alike, and the traces they print are read back by
    // their numbers.
    if (again && all[1].kind != all[0].kind) return Answer::error("the second check answered otherwise");
    const std::vector<Answer> v{all.back()};
    const std::vector<int> numbers = readback::printed_numbers(report);
    const readback::Traces back = readback::read(
        run.text, ws.dir(),
        again ? std::vector<std::string>{"first.xml", readback::kReport} : std::vector<std::string>{"first.xml"});
    const std::map<int, contracts::Trace> printed = contracts::read_traces(report);
    if (std::string why; !readback::agree(back, numbers, why, &printed))
      return Answer::error("traces read back: " + why);
    if (v[0].kind == Answer::Kind::Fails) {
      if (numbers.size() != all.size()) {
        return Answer::error("NOT OK with " + std::to_string(numbers.size()) + " traces");
      }
      if (again && numbers[1] != numbers[0] + 1) return Answer::error("the second check's trace is no next number");
      // The last check's trace, read by its number: it names one loop at
      // most, and the lasso it closes breaks the contract.
      contracts::Trace t = back.shown.at(numbers.back());
      std::string why = "no loop";
      bool shown = false;
      auto mark = back.marks.find(numbers.back());
      const std::vector<int> loops = mark == back.marks.end() ? std::vector<int>{} : mark->second;
      for (int loop : loops) {
        t.loop = loop;
        shown = shown || (is_drift(c) ? drift_shows_violation(c, t, why) : shows_violation(c, t, why));
      }
      if (is_throw(c)) shown = throw_shows_violation(c, t, !loops.empty(), why);
      if (is_car(c)) {
        shown = false;
        for (int loop : loops) {
          t.loop = loop;
          shown = shown || car_shows_violation(c, t, why);
        }
        if (loops.empty()) {
          t.loop = -1;
          shown = car_shows_violation(c, t, why);
        }
      }
      // Without a loop: a finite run that breaks the contract and ends
      // where time passes for ever.
      if (loops.empty() && !is_throw(c) && !is_car(c)) {
        t.loop = -1;
        shown = is_drift(c) ? drift_finite_shows_violation(c, t, why) : finite_shows_violation(c, t, why);
      }
      if (!shown && why.rfind(kTooLarge, 0) == 0) return Answer::unknown("the counterexample: " + why);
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
    if (is_throw(c)) return throw_holds(c) ? Answer::holds() : Answer::fails();
    if (is_car(c)) return car_holds(c) ? Answer::holds() : Answer::fails();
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
    // A drift leaf whose variables move has no lasso for bmc to find, but a
    // G goal it breaks is broken by one elapse, which bmc takes as a finite
    // run: only its F goals may end at the bound.
    const bool drift_liveness = is_drift(c) && !drift::load(c).globally;
    if (t.kind == K::Bounded && bmc && o.kind == K::Fails && c.int_param("bound", 0) >= kViolationSteps &&
        !drift_liveness) {
      why = "bmc bounded at " + c.param("bound") + " though every failing contract of a timer fails within " +
            std::to_string(kViolationSteps) + " steps";
      return Outcome::Disagreed;
    }
    // A thrown ball that breaks its contract does so along a finite run
    // within the bound, and time passes for ever after it: a bound reached
    // is a wrong answer there. An unknown one says why (the solver could
    // not settle the products of the flow).
    const int searched = bmc ? c.int_param("bound", 0) : kDefaultBound;
    if (t.kind == K::Bounded && o.kind == K::Fails && is_throw(c) && searched >= kThrowSteps) {
      why = c.param("engine") + " " + kind_name(t.kind) + " on " + throw_formula(c) +
            ", broken by a finite run of at most " + std::to_string(kThrowSteps) + " steps";
      return Outcome::Disagreed;
    }
    // A car that breaks its contract does so along a lasso of at most
    // kCarSteps steps: the start, the elapse to the top split at the
    // constants, the stop and the rest that loops. Its values are
    // fractions, unless the position passes its cap where the speed is
    // none (see car_cap_speed_is_fraction): then teld has no counterexample
    // to write, and only a bounded answer is wrong.
    const bool written = !is_car(c) || car_cap_speed_is_fraction(c);
    if ((t.kind == K::Bounded || (t.kind == K::Unknown && written)) && o.kind == K::Fails && is_car(c) &&
        searched >= kCarSteps) {
      why = c.param("engine") + " " + kind_name(t.kind) + " on " + car_formula(c) + ", broken by a lasso of at most " +
            std::to_string(kCarSteps) + " steps";
      return Outcome::Disagreed;
    }
    if (t.kind == K::Unknown && o.kind == K::Fails && !written) {
      why = c.param("engine") + " unknown on " + car_formula(c) + ", whose position passes the cap where v^2 = " +
            std::to_string(2 * c.int_param("a", 1) * c.int_param("cap", 0)) + ", no fraction";
      return Outcome::Unknown;
    }
    if (t.kind == K::Bounded || t.kind == K::Unknown) {
      why = c.param("engine") + " " + kind_name(t.kind) + " on contract " +
            (is_drift(c)   ? drift::load(c).formula()
             : is_throw(c) ? throw_formula(c)
             : is_car(c)   ? car_formula(c)
                           : c.param("contract")) +
            ", which " + (o.kind == K::Holds ? "holds" : "fails");
      return Outcome::Unknown;
    }
    if (t.kind != o.kind) {
      why = std::string("teld ") + kind_name(t.kind) + ", the timer " + kind_name(o.kind);
      return Outcome::Disagreed;
    }
    return Outcome::Agreed;
  }

  // The cars' oracle on cases worked out by hand: the caps of position
  // passed at a fraction, how an unknown and a bound compare on each, and
  // the replay of a lasso.
  int self_test() const override {
    int faults = 0, checks = 0;
    auto expect = [&](const std::string& what, bool got, bool want) {
      ++checks;
      if (got == want) return;
      std::printf("pexa oracle: %s: got %s, want %s\n", what.c_str(), got ? "true" : "false", want ? "true" : "false");
      ++faults;
    };
    auto car = [](const char* form, int a, int top, int cap, const char* engine) {
      Case c;
      c.params = {{"road", "pexa"},
                  {"shape", "car"},
                  {"form", form},
                  {"a", std::to_string(a)},
                  {"top", std::to_string(top)},
                  {"cap", std::to_string(cap)},
                  {"engine", engine},
                  {"bound", "13"}};
      return c;
    };
    // x = v^2 / 2a passes the cap at v^2 = 2a cap.
    expect("rate 1, G (x <= 4): v = sqrt 8", car_cap_speed_is_fraction(car("xcap", 1, 3, 4, "bmc")), false);
    expect("rate 1, G (x <= 1): v = sqrt 2", car_cap_speed_is_fraction(car("xcap", 1, 2, 1, "auto")), false);
    expect("rate 1, G (x <= 3): v = sqrt 6", car_cap_speed_is_fraction(car("xcap", 1, 3, 3, "bmc")), false);
    expect("rate 2, G (x <= 2): v = sqrt 8", car_cap_speed_is_fraction(car("xcap", 2, 3, 2, "bmc")), false);
    expect("rate 1, G (x <= 2): v = 2", car_cap_speed_is_fraction(car("xcap", 1, 3, 2, "bmc")), true);
    expect("rate 2, G (x <= 1): v = 2", car_cap_speed_is_fraction(car("xcap", 2, 3, 1, "bmc")), true);
    expect("rate 1, G (x <= 0): v = 0", car_cap_speed_is_fraction(car("xcap", 1, 1, 0, "bmc")), true);
    expect("rate 1, G (v <= 2): v = 2", car_cap_speed_is_fraction(car("vcap", 1, 3, 2, "bmc")), true);
    // The top V^2 / 2a against the cap.
    expect("rate 1, top 3, G (x <= 4) holds", car_holds(car("xcap", 1, 3, 4, "bmc")), false);
    expect("rate 2, top 3, G (x <= 3) holds", car_holds(car("xcap", 2, 3, 3, "bmc")), true);
    // An unknown is right only where no fraction passes the cap; a bound
    // at 8 steps or more is wrong wherever the car fails.
    PexaRoad road;
    Workspace none("");  // the cars' oracle runs nothing
    auto outcome = [&](const Case& c, const Answer& t) {
      std::string why;
      return road.compare(c, t, road.oracle(c, none), why);
    };
    const Answer unknown = Answer::unknown("teld says UNKNOWN");
    expect("bmc unknown, rate 1, top 3, G (x <= 4)", outcome(car("xcap", 1, 3, 4, "bmc"), unknown) == Outcome::Unknown,
           true);
    expect("auto unknown, rate 1, top 2, G (x <= 1)",
           outcome(car("xcap", 1, 2, 1, "auto"), unknown) == Outcome::Unknown, true);
    expect("bmc bounded, rate 1, top 3, G (x <= 4)",
           outcome(car("xcap", 1, 3, 4, "bmc"), Answer::bounded()) == Outcome::Disagreed, true);
    expect("bmc unknown, rate 1, top 3, G (x <= 2)",
           outcome(car("xcap", 1, 3, 2, "bmc"), unknown) == Outcome::Disagreed, true);
    expect("auto unknown, rate 2, top 3, G (x <= 1)",
           outcome(car("xcap", 2, 3, 1, "auto"), unknown) == Outcome::Disagreed, true);
    expect("bmc unknown, rate 1, top 3, G F acc", outcome(car("often", 1, 3, 0, "bmc"), unknown) == Outcome::Disagreed,
           true);
    // The lasso of rate 1, top 3 against G (x <= 2): past 2 at v = 2, the
    // top at x = 9/2, the stop and the rest.
    contracts::Trace t;
    auto state = [&](const char* acc, const char* v, const char* x) {
      t.steps.push_back({{"Leaf.acc", acc}, {"Leaf.v", v}, {"Leaf.x", x}});
    };
    state("TRUE", "0.0", "0.0");
    state("TRUE", "2.0", "2.0");
    state("TRUE", "3.0", "f'9/2");
    state("FALSE", "0.0", "0.0");
    state("FALSE", "0.0", "0.0");
    t.loop = 3;
    std::string why;
    expect("the lasso past G (x <= 2)", car_shows_violation(car("xcap", 1, 3, 2, "bmc"), t, why), true);
    expect("the lasso on the parabola of rate 2", car_shows_violation(car("xcap", 2, 3, 4, "bmc"), t, why), false);
    t.steps[1]["Leaf.x"] = "f'5/2";
    expect("a lasso off the parabola", car_shows_violation(car("xcap", 1, 3, 2, "bmc"), t, why), false);
    std::printf("%-12s cars by hand: checks %d, faults %d\n", "pexa", checks, faults);
    return faults;
  }

 private:
  // Every contract a timer of this generator breaks is broken along a
  // lasso of at most 7 states, 6 steps: a start, the elapses and time
  // points on the way past the contract's constant and to the exit, and an
  // idle elapse that loops (the longest shortest lassos bmc finds over
  // every timer). A bmc search of 8 steps or more must find one.
  static constexpr int kViolationSteps = 8;

  static bool is_drift(const Case& c) { return c.param("shape") == "drift"; }
  static bool is_throw(const Case& c) { return c.param("shape") == "throw"; }
  static bool is_car(const Case& c) { return c.param("shape") == "car"; }
  // What a replay says of a value it cannot read exactly (a fraction past
  // a long): the case is left unknown.
  static constexpr const char* kTooLarge = "a value too large to replay";

  // A violation of a thrown ball shows within this many steps: from the
  // first time point an elapse and a time point for each threshold the
  // run must pass (the height up past a floor, the speed below its
  // floor, the height down again), the elapse that breaks the contract,
  // and the step past it.
  static constexpr int kThrowSteps = 9;
  // The bound of the engines that are not given -k.
  static constexpr int kDefaultBound = 10;

  // The ball: speed v from v0 falling at rate a, height x = (v0^2 - v^2) /
  // (2a) from 0; the contract is a cap on the height (G (x <= q), broken
  // where the parabola passes q at a time written in fractions, or kept at
  // or above its top v0^2 / 2a) or a floor (G (v >= p | x >= q), broken
  // once the ball has fallen below q, since it falls for ever).
  static void draw_throw(std::mt19937_64& rng, Case& c) {
    const int v0 = uniform(rng, 1, 4), a = uniform(rng, 1, 2);
    c.params["v0"] = std::to_string(v0);
    c.params["a"] = std::to_string(a);
    if (coin(rng)) {
      c.params["form"] = "cap";
      // Twice the cap: at or above the top 2q >= v0^2 / a (holds), or the
      // height at a time t = n/2 before the top (fails).
      if (coin(rng)) {
        c.params["q2"] = std::to_string((v0 * v0 + a - 1) / a + uniform(rng, 0, 1));
      } else {
        const int n = uniform(rng, 1, std::max(1, (2 * v0) / a - 1));
        // x(t) = v0 t - a t^2 / 2 with t = n/2: 2x = v0 n - a n^2 / 4.
        c.params["q2n"] = std::to_string(4 * v0 * n - a * n * n);
        c.params["q2d"] = "4";
      }
    } else {
      c.params["form"] = "floor";
      c.params["p"] = std::to_string(uniform(rng, -2, v0));
      c.params["q"] = std::to_string(uniform(rng, 0, 3));
    }
  }

  // The cap q as a fraction qn/qd.
  static void throw_cap(const Case& c, long& qn, long& qd) {
    if (!c.param("q2").empty()) {
      qn = c.int_param("q2", 0);
      qd = 2;
    } else {
      qn = c.int_param("q2n", 0);
      qd = 2 * c.int_param("q2d", 1);
    }
  }

  static std::string throw_formula(const Case& c) {
    if (c.param("form") == "cap") {
      long qn = 0, qd = 1;
      throw_cap(c, qn, qd);
      // As a decimal (q / d is a division of integers): d is 2 or 8, so
      // three digits are exact.
      const long thousandths = qn * 1000 / qd;
      const std::string digits = std::to_string(thousandths % 1000 + 1000).substr(1);
      return "G (x <= " + std::to_string(thousandths / 1000) + "." + digits + ")";
    }
    return "G (v >= " + c.param("p") + " | x >= " + c.param("q") + ")";
  }

  static bool throw_holds(const Case& c) {
    if (c.param("form") != "cap") return false;
    long qn = 0, qd = 1;
    throw_cap(c, qn, qd);
    const long v0 = c.int_param("v0", 1), a = c.int_param("a", 1);
    // The top v0^2 / 2a at most q.
    return v0 * v0 * qd <= 2 * a * qn;
  }

  static std::string throw_qct(const Case& c) {
    return "COMPONENT Leaf system\nINTERFACE\n  OUTPUT PORT v : continuous;\n  OUTPUT PORT x : continuous;\n"
           "  CONTRACT c\n    assume : TRUE;\n    guarantee : " +
           throw_formula(c) + ";\n";
  }

  static std::string throw_pexa(const Case& c) {
    return "-- A thrown ball of the pexa hunt: no jump, a parabola for ever.\nMODULE Leaf\nVAR\n  v : continuous;\n"
           "  x : continuous;\nINIT v = " +
           c.param("v0") + " & x = 0\nFLOW der(v) = -" + c.param("a") +
           " & der(x) = v\nTRANS next(v) = v & next(x) = x\n\nMODULE main\nVAR\n  Leaf : Leaf;\n";
  }

  // Whether the trace is a finite run of the ball (no loop: the ball never
  // comes back to a state) whose states lie on the parabola, in the order
  // of time, and one of which breaks the contract.
  static bool throw_shows_violation(const Case& c, const contracts::Trace& t, bool looped, std::string& why) {
    if (looped) {
      why = "a loop, though the ball never comes back to a state";
      return false;
    }
    const __int128 v0 = c.int_param("v0", 1), a = c.int_param("a", 1);
    long qn = 0, qd = 1;
    if (c.param("form") == "cap") throw_cap(c, qn, qd);
    bool shown = false;
    long last_n = v0, last_d = 1;
    for (std::size_t i = 0; i < t.steps.size(); ++i) {
      long vn = 0, vd = 1, xn = 0, xd = 1;
      auto v = t.steps[i].find("Leaf.v");
      auto x = t.steps[i].find("Leaf.x");
      if (v == t.steps[i].end() || x == t.steps[i].end()) {
        why = "no value of v or x at step " + std::to_string(i + 1);
        return false;
      }
      if (!drift::rational(v->second, vn, vd) || !drift::rational(x->second, xn, xd)) {
        why = std::string(kTooLarge) + " at step " + std::to_string(i + 1);
        return false;
      }
      // Past these the products below leave 128 bits.
      if (std::abs(vn) > (1L << 30) || vd > (1L << 30) || std::abs(xn) > (1L << 30) || xd > (1L << 30)) {
        why = std::string(kTooLarge) + " at step " + std::to_string(i + 1);
        return false;
      }
      // 2a x = v0^2 - v^2, over the common denominator xd vd^2.
      if (2 * a * xn * static_cast<__int128>(vd) * vd != (v0 * v0 * vd * vd - static_cast<__int128>(vn) * vn) * xd) {
        why = "step " + std::to_string(i + 1) + " is off the parabola";
        return false;
      }
      // Time never goes back: the speed never rises.
      if (static_cast<__int128>(vn) * last_d > static_cast<__int128>(last_n) * vd) {
        why = "the speed rises at step " + std::to_string(i + 1);
        return false;
      }
      // The elapse from the state before passes every point of the
      // parabola in between: the violation may lie inside it (a state
      // that ends an open interval stands for the points just before it).
      const bool elapse = i > 0 && static_cast<__int128>(vn) * last_d != static_cast<__int128>(last_n) * vd;
      auto sign = [](__int128 n) { return n > 0 ? 1 : n < 0 ? -1 : 0; };
      if (c.param("form") == "cap") {
        const __int128 over = static_cast<__int128>(xn) * qd - static_cast<__int128>(qn) * xd;
        shown = shown || over > 0;
        // The top (v = 0) within the elapse, or the cap reached from above.
        const bool top = elapse && last_n >= 0 && vn <= 0;
        shown = shown || (top && v0 * v0 * qd > 2 * a * qn) || (elapse && over == 0 && vn < 0);
      } else {
        const long p = c.int_param("p", 0), q = c.int_param("q", 0);
        const int below_v = sign(static_cast<__int128>(vn) - static_cast<__int128>(p) * vd);
        const int below_x = sign(static_cast<__int128>(xn) - static_cast<__int128>(q) * xd);
        shown = shown || (below_v < 0 && below_x < 0);
        // Just before the end of the elapse: x moves against v.
        shown = shown || (elapse && below_v < 0 && (below_x < 0 || (below_x == 0 && vn > 0)));
        // Just after the speed passes p inside the elapse.
        if (elapse && static_cast<__int128>(last_n) > static_cast<__int128>(p) * last_d && below_v < 0) {
          const __int128 x2a = v0 * v0 - static_cast<__int128>(p) * p;  // 2a x at v = p
          shown = shown || x2a < 2 * a * q || (x2a == 2 * a * q && p < 0);
        }
      }
      last_n = vn;
      last_d = vd;
    }
    if (!shown) why = "its states do not break the contract";
    return shown;
  }

  // The lasso of a car's violation: see compare.
  static constexpr int kCarSteps = 8;

  // The car: from rest at 0, speed v growing at rate a and position x =
  // v^2 / 2a up to the top speed V (its invariant), where it stops dead
  // (v = x = 0) and rests for ever. Its contract: G F acc (broken by the
  // rest), F !acc (kept, since time passes only once it has stopped), a
  // cap q on the position (kept where the top V^2 / 2a is at most q) or a
  // cap w on the speed (kept where V is at most w).
  static void draw_car(std::mt19937_64& rng, Case& c) {
    c.params["a"] = std::to_string(uniform(rng, 1, 2));
    c.params["top"] = std::to_string(uniform(rng, 1, 3));
    static const std::vector<std::string> forms{"often", "stops", "xcap", "vcap"};
    c.params["form"] = pick(rng, forms);
    c.params["cap"] = std::to_string(uniform(rng, 0, 4));
  }

  static std::string car_formula(const Case& c) {
    const std::string form = c.param("form");
    if (form == "often") return "G F acc";
    if (form == "stops") return "F !acc";
    return std::string("G (") + (form == "xcap" ? "x" : "v") + " <= " + c.param("cap") + ")";
  }

  // Whether the speed at which the car's position passes its cap (x = v^2 /
  // 2a = cap, v^2 = 2a cap) is a fraction: whether 2a cap is the square of
  // a whole number, the speed an integer then. An elapse ends where x
  // passes a constant of the contract, so every run past the cap has a
  // state at x = cap; where v^2 = 2a cap is no square (G (x <= 4) at rate
  // 1: v = sqrt 8) that state, and every violation, is irrational, and
  // teld answers unknown (docs/hybrid.md, "Polynomial flows"). Only caps
  // of position pass a constant off the integers: a cap w on the speed is
  // passed at v = w, x = w^2 / 2a, and the top V at x = V^2 / 2a.
  static bool car_cap_speed_is_fraction(const Case& c) {
    if (c.param("form") != "xcap") return true;
    const long square = 2L * c.int_param("a", 1) * c.int_param("cap", 0);
    long root = 0;
    while ((root + 1) * (root + 1) <= square) ++root;
    return root * root == square;
  }

  static bool car_holds(const Case& c) {
    const std::string form = c.param("form");
    const long a = c.int_param("a", 1), top = c.int_param("top", 1), cap = c.int_param("cap", 0);
    if (form == "often") return false;
    if (form == "stops") return true;
    if (form == "xcap") return top * top <= 2 * a * cap;
    return top <= cap;
  }

  static std::string car_qct(const Case& c) {
    return "COMPONENT Leaf system\nINTERFACE\n  OUTPUT PORT acc : boolean;\n  OUTPUT PORT v : continuous;\n"
           "  OUTPUT PORT x : continuous;\n  CONTRACT c\n    assume : TRUE;\n    guarantee : " +
           car_formula(c) + ";\n";
  }

  static std::string car_pexa(const Case& c) {
    const std::string a = c.param("a"), top = c.param("top");
    return "-- An accelerating car of the pexa hunt: up to its top speed, a stop dead, rest for ever.\nMODULE "
           "Leaf\nVAR\n  acc : boolean;\n  v : continuous;\n  x : continuous;\nINIT acc & v = 0 & x = 0\nINVAR "
           "acc -> v <= " +
           top + "\nFLOW (acc -> (der(v) = " + a +
           " & der(x) = v)) & (!acc -> (der(v) = 0 & der(x) = 0))\nTRANS (acc -> (v >= " + top +
           " & !next(acc) & next(v) = 0 & next(x) = 0))\n    & (!acc -> (!next(acc) & next(v) = v & next(x) = "
           "x))\n\nMODULE main\nVAR\n  Leaf : Leaf;\n";
  }

  // Whether the trace is a run of the car (from rest, on the parabola 2a x
  // = v^2 up to the top while accelerating, at rest after the stop) that
  // breaks its contract: a loop where acc never holds for G F acc, a
  // state past the cap for a cap.
  static bool car_shows_violation(const Case& c, const contracts::Trace& t, std::string& why) {
    const __int128 a = c.int_param("a", 1), top = c.int_param("top", 1), cap = c.int_param("cap", 0);
    const std::string form = c.param("form");
    const int n = static_cast<int>(t.steps.size());
    bool shown = form == "often" && t.loop >= 0 && t.loop < n;
    bool stopped = false;
    for (int i = 0; i < n; ++i) {
      auto acc = t.steps[i].find("Leaf.acc");
      auto v = t.steps[i].find("Leaf.v");
      auto x = t.steps[i].find("Leaf.x");
      if (acc == t.steps[i].end() || v == t.steps[i].end() || x == t.steps[i].end()) {
        why = "no value of acc, v or x at step " + std::to_string(i + 1);
        return false;
      }
      long vn = 0, vd = 1, xn = 0, xd = 1;
      if (!drift::rational(v->second, vn, vd) || !drift::rational(x->second, xn, xd) || std::abs(vn) > (1L << 30) ||
          vd > (1L << 30) || std::abs(xn) > (1L << 30) || xd > (1L << 30)) {
        why = std::string(kTooLarge) + " at step " + std::to_string(i + 1);
        return false;
      }
      const bool moving = acc->second == "TRUE";
      if (!moving && acc->second != "FALSE") {
        why = "acc = " + acc->second;
        return false;
      }
      if (i == 0 && !(moving && vn == 0 && xn == 0)) {
        why = "the run does not start at rest";
        return false;
      }
      if (moving && stopped) {
        why = "the car moves again at step " + std::to_string(i + 1);
        return false;
      }
      stopped = stopped || !moving;
      if (moving) {
        // 2a x = v^2 over the common denominator xd vd^2, and 0 <= v <= V.
        if (2 * a * xn * static_cast<__int128>(vd) * vd != static_cast<__int128>(vn) * vn * xd || vn < 0 ||
            vn > top * vd) {
          why = "step " + std::to_string(i + 1) + " is off the car's parabola";
          return false;
        }
      } else if (vn != 0 || xn != 0) {
        why = "step " + std::to_string(i + 1) + " is not at rest";
        return false;
      }
      if (form == "often" && t.loop >= 0 && i >= t.loop && moving) shown = false;
      if (form == "xcap") shown = shown || static_cast<__int128>(xn) > cap * xd;
      if (form == "vcap") shown = shown || static_cast<__int128>(vn) > cap * vd;
    }
    if (!shown) why = "its states do not break the contract";
    return shown;
  }

  // A finite drift run: a G contract, broken at one of its states (a drift
  // leaf lets time pass for ever from every state).
  static bool drift_finite_shows_violation(const Case& c, const contracts::Trace& t, std::string& why) {
    const drift::Shape s = drift::load(c);
    if (!s.globally) {
      why = "a finite run, though the contract needs an infinite one to fail";
      return false;
    }
    return drift::shows_violation(s, t, "Leaf.", why);
  }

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

  // A finite timer run: a safety contract, broken at its states, ending
  // idle (an idle timer lets time pass for ever; a busy one is stopped by
  // its invariant).
  static bool finite_shows_violation(const Case& c, const contracts::Trace& t, std::string& why) {
    const int contract = c.int_param("contract", 0);
    if (contract == 3 || contract == 4) {
      why = "a finite run, though the contract needs an infinite one to fail";
      return false;
    }
    if (t.steps.empty()) {
      why = "no state";
      return false;
    }
    auto last = t.steps.back().find("Leaf.busy");
    if (last == t.steps.back().end() || last->second != "FALSE") {
      why = "a finite run that does not end idle";
      return false;
    }
    return shows_violation(c, t, why, true);
  }

  // Whether the trace is a lasso whose loop lets time pass (or, finite, a
  // run) and whose steps show what breaks the contract.
  static bool shows_violation(const Case& c, const contracts::Trace& t, std::string& why, bool finite = false) {
    const int n = static_cast<int>(t.steps.size());
    if (!finite && (t.loop < 0 || n < 2)) {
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
    bool elapse = finite;
    for (int s = t.loop; !finite && s + 1 < n; ++s) {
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
