// Road "discrete": refinement checks in discrete time by every engine (bdd,
// SAT bmc, ic3, auto) on random hierarchies with LTL contracts over boolean
// ports, against the hunts' tableau on each obligation; every counterexample
// is read back and the obligation evaluated on it, and random formulas over
// its ports are evaluated on it by teld_check_ltlspec_on_trace against the
// road's own evaluation of the lasso. A share of the cases are growing
// counters instead (discrete_counter.h), K-Zeno among their engines, and
// another leaves whose implementations have inputs of their own, checked
// by teld_check_implementation (discrete_leaf.h), and another wide
// conjunctions of independent parts, checked by teld_check_consistency
// (discrete_wide.h).
#include <regex>
#include <set>

#include "contracts.h"
#include "discrete_counter.h"
#include "discrete_leaf.h"
#include "discrete_wide.h"
#include "hunt.h"
#include "readback.h"

namespace hunt {
namespace {

using contracts::Hierarchy;

// The per-obligation answers travel in Answer::detail as one letter each:
// O (OK), N (NOT OK), B (bounded), U (unknown); the oracle's as U (unsat),
// S<length> (sat, with its witness's length) or ? (undecided).
class DiscreteRoad : public Road {
 public:
  const char* name() const override { return "discrete"; }
  const char* summary() const override {
    return "refinement in discrete time (bdd, bmc, ic3, auto) against an LTL tableau, and leaves with inputs of "
           "their own against theirs and every short lasso; traces replayed";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.files["spec.qct"] = make(c).qct();
    static const std::vector<std::string> engines{"bdd", "bmc", "ic3", "auto"};
    c.params["engine"] = pick(rng, engines);
    c.params["bound"] = std::to_string(uniform(rng, 4, 12));
    if (coin(rng, 0.3)) {
      c.params["counter"] = std::to_string(rng());
      const counter::Shape s = counter::make(std::stoull(c.params["counter"]));
      c.files["spec.qct"] = s.qct();
      static const std::vector<std::string> counter_engines{"bmc", "ic3", "auto", "kzeno"};
      c.params["engine"] = s.liveness() ? "kzeno" : pick(rng, counter_engines);
    }
    // Drawn last: the cases of the seeds before it are what they were.
    c.params["probe"] = std::to_string(rng());
    // Then, for some cases, sub-components that restate the system's
    // contract, so that an obligation holds a formula and the negation of
    // its parts.
    if (c.param("counter").empty() && coin(rng, 0.3)) {
      c.params["restated"] = std::to_string(rng());
      c.files["spec.qct"] = make(c).qct();
    }
    // Then, for some of the plain cases, a leaf with inputs of its own and
    // its implementation, by bmc half of the time, at small bounds: where a
    // lasso as long as the bound is missed, bmc asks a step too many.
    if (c.param("counter").empty() && c.param("restated").empty() && coin(rng, 0.3)) {
      c.params["leaf"] = std::to_string(rng());
      const leaf::Shape s = leaf::make(std::stoull(c.params["leaf"]));
      c.files["spec.qct"] = s.qct();
      c.files["Leaf.duz"] = s.duz();
      c.params["engine"] = coin(rng) ? "bmc" : pick(rng, engines);
      c.params["bound"] = std::to_string(uniform(rng, 1, 4));
    }
    // Then, for some of the plain cases, a guarantee of many parts over
    // ports of their own, whose consistency is checked.
    if (c.param("counter").empty() && c.param("restated").empty() && c.param("leaf").empty() && coin(rng, 0.25)) {
      c.params["wide"] = std::to_string(rng());
      c.files["spec.qct"] = wide::make(std::stoull(c.params["wide"])).qct();
    }
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string engine = c.param("engine");
    if (!c.param("counter").empty()) return counter_under_test(c, ws);
    if (!c.param("leaf").empty()) return leaf_under_test(c, ws);
    if (!c.param("wide").empty()) return wide_under_test(c, ws);
    std::string cmd = "teld_check_refinement -i spec.qct -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    const Workspace::Run run =
        ws.teld("-teld-discrete-time", readback::with_xml(cmd) + "\n" + readback::script(contracts::kMostTraces));
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    if (std::string why; !read_back(ws, run, why)) return Answer::error(why);
    probe_traces(c, ws, cmd);
    std::string letters;
    for (const auto& v : verdicts_) letters += letter(v.answer.kind);
    return Answer{Answer::Kind::Holds, letters, ""};
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    if (!c.param("counter").empty()) {
      known_ = counter::oracle(counter::make(std::stoull(c.param("counter"))), c.param("engine") == "kzeno");
      return Answer::holds();
    }
    if (!c.param("wide").empty()) {
      wide::Shape s = wide::make(std::stoull(c.param("wide")));
      const ltl::Sat::Result r = wide::satisfiable(s);
      if (r == ltl::Sat::Result::Unknown) return Answer::unknown("the tableau did not decide a group of parts");
      return r == ltl::Sat::Result::Sat ? Answer::holds() : Answer::fails();
    }
    if (!c.param("leaf").empty()) {
      leaf::Shape s = leaf::make(std::stoull(c.param("leaf")));
      const int f = s.violation();
      leaf_sat_ = ltl::satisfiable(s.pool, f, leaf::kVars);
      if (leaf_sat_.result == ltl::Sat::Result::Sat && !ltl::holds(s.pool, f, leaf_sat_.witness)) {
        return Answer::error("the tableau's witness does not satisfy the violation (an oracle fault)");
      }
      return Answer::holds();
    }
    Hierarchy h = make(c);
    obligations_ = contracts::obligations(h);
    pool_ = std::move(h.pool);
    std::string letters;
    lengths_.clear();
    sat_.clear();
    for (const auto& ob : obligations_) {
      const ltl::Sat s = ltl::satisfiable(pool_, ob.formula, ob.variables());
      sat_.push_back(s.result);
      lengths_.push_back(s.witness.length());
      if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, ob.formula, s.witness)) {
        return Answer::error("the tableau's witness does not satisfy the obligation (an oracle fault)");
      }
      letters += s.result == ltl::Sat::Result::Sat ? 'S' : s.result == ltl::Sat::Result::Unsat ? 'U' : '?';
    }
    return Answer{Answer::Kind::Holds, letters, ""};
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (o.kind == Answer::Kind::Error) {
      why = o.why;
      return Outcome::Unknown;
    }
    if (!c.param("counter").empty()) return counter_compare(c, t, why);
    if (!c.param("leaf").empty()) return leaf_compare(c, why);
    if (!c.param("wide").empty()) return wide_compare(t, o, why);
    if (verdicts_.size() != obligations_.size()) {
      why = "teld printed " + std::to_string(verdicts_.size()) + " verdicts for " +
            std::to_string(obligations_.size()) + " obligations";
      return Outcome::Disagreed;
    }
    const bool bounded = c.param("engine") == "bmc";
    const int bound = c.int_param("bound", 0);
    bool unknown = false;
    for (std::size_t i = 0; i < obligations_.size(); ++i) {
      const auto& ob = obligations_[i];
      const auto& v = verdicts_[i];
      const std::string what = ob.component + " " + ob.check + ": ";
      if (v.component != ob.component) {
        why = what + "reported under component " + v.component;
        return Outcome::Disagreed;
      }
      const auto s = sat_[i];
      using K = Answer::Kind;
      if (s == ltl::Sat::Result::Unknown) {
        unknown = true;
        continue;
      }
      const bool sat = s == ltl::Sat::Result::Sat;
      switch (v.answer.kind) {
        case K::Holds:
          if (sat) {
            why = what + "OK, but a run violates it";
            return Outcome::Disagreed;
          }
          break;
        case K::Fails: {
          if (!sat) {
            why = what + "NOT OK, but the obligation is unsatisfiable";
            return Outcome::Disagreed;
          }
          std::string replay;
          const contracts::Shown sh = replayed(ob, v.trace, replay);
          if (sh == contracts::Shown::No) {
            why = what + "counterexample " + std::to_string(v.trace) + ": " + replay;
            return Outcome::Disagreed;
          }
          if (sh == contracts::Shown::Unsure) unknown = true;
          break;
        }
        case K::Bounded:
        case K::Unknown:
          if (!bounded && v.answer.kind == K::Bounded) {
            why = what + "a complete engine answered with a bound";
            return Outcome::Disagreed;
          }
          // The witness is a run that BMC's bound covers: its states fit in
          // the bound.
          if (sat && lengths_[i] <= bound) {
            why = what + letter(v.answer.kind) + " though a violation of length " + std::to_string(lengths_[i]) +
                  " is within the bound " + std::to_string(bound);
            return Outcome::Disagreed;
          }
          if (sat) unknown = true;
          break;
        case K::Error:
          why = what + v.answer.why;
          return Outcome::Disagreed;
      }
    }
    if (!probes_agree(why)) return Outcome::Disagreed;
    if (unknown) {
      why = "an obligation the oracle did not decide, or a violation past the bound";
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  // The wide shapes: the consistency of the guarantee (the assumption,
  // TRUE, is consistent), then every trace shown. Holds when the
  // guarantee is found consistent, its witness (the last trace) a run of
  // it; Fails when it is found inconsistent.
  Answer wide_under_test(const Case& c, Workspace& ws) {
    const Workspace::Run run =
        ws.teld("-teld-discrete-time", "teld_check_consistency -i spec.qct\nteld_show_traces -a", "run.teld", 20.0);
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    const bool consistent = contains(run.text, "all the contracts are consistent");
    const bool inconsistent = contains(run.text, "is not satisfiable");
    if (consistent == inconsistent) return Answer::error("no consistency verdict: " + run.text.substr(0, 400));
    const std::map<int, contracts::Trace> traces = contracts::read_traces(run.text);
    // One witness for the assumption, one more for a consistent guarantee.
    const std::size_t expected = consistent ? 2 : 1;
    if (traces.size() != expected) {
      return Answer::error(std::to_string(traces.size()) + " traces shown, " + std::to_string(expected) + " expected");
    }
    if (inconsistent) return Answer::fails();
    wide::Shape s = wide::make(std::stoull(c.param("wide")));
    std::vector<std::string> names;
    for (const std::string& n : s.names()) names.push_back("Top." + n);
    ltl::Lasso lasso;
    std::string why;
    if (!contracts::to_lasso(traces.rbegin()->second, names, lasso, why)) return Answer::error("witness: " + why);
    if (lasso.loop < 0) return Answer::error("the witness has no loop");
    if (!ltl::holds(s.pool, s.guarantee, lasso)) return Answer::error("the witness is no run of the guarantee");
    return Answer::holds();
  }

  Outcome wide_compare(const Answer& t, const Answer& o, std::string& why) {
    if (o.kind == Answer::Kind::Unknown) {
      why = o.why;
      return Outcome::Unknown;
    }
    if (t.kind == o.kind) return Outcome::Agreed;
    why = t.kind == Answer::Kind::Holds ? "consistent, but a group of parts has no run"
                                        : "inconsistent, but every group of parts has a run";
    return Outcome::Disagreed;
  }

  // One formula evaluated on a counterexample: the trace, the obligation
  // whose ports it reads, the formula (in probe_pool_) and what teld said.
  struct Probe {
    int trace;
    std::size_t obligation;
    int formula;
    std::string text;
    std::string answer;  // "satisfied", "not satisfied", "finite" or what teld printed instead
  };

  // Each counterexample gets a few random formulas over the ports of its
  // obligation, read in the obligation's component, each evaluated on it by
  // teld_check_ltlspec_on_trace in a second session that checks the case
  // again (its traces are read from that session): from a pipe, so that a
  // refused evaluation does not end the script.
  void probe_traces(const Case& c, Workspace& ws, const std::string& cmd) {
    probes_.clear();
    probe_traces_.clear();
    Hierarchy h = make(c);
    probe_obligations_ = contracts::obligations(h);
    probe_pool_ = std::move(h.pool);
    if (verdicts_.size() != probe_obligations_.size()) return;
    std::mt19937_64 rng(std::stoull(c.param("probe", "0")));
    ltl::GenOptions options;
    options.past = coin(rng);
    options.bounded = coin(rng, 0.3);
    std::string script = cmd + "\nteld_show_traces -v -a\n";
    std::set<int> seen;
    for (std::size_t i = 0; i < verdicts_.size(); ++i) {
      const int n = verdicts_[i].trace;
      if (verdicts_[i].answer.kind != Answer::Kind::Fails || n <= 0 || !seen.insert(n).second) continue;
      const contracts::Obligation& ob = probe_obligations_[i];
      // The ports as the component reads them: without its name.
      std::vector<std::string> relative;
      for (const std::string& name : ob.names) relative.push_back(name.substr(ob.component.size() + 1));
      for (int k = 0; k < 3; ++k) {
        const int f = ltl::random_formula(probe_pool_, rng, ob.variables(), 3, options);
        const std::string text = probe_pool_.text(f, relative);
        script += "echo PROBE " + std::to_string(probes_.size()) + "\n";
        script += "teld_check_ltlspec_on_trace -c " + ob.component + " -p \"" + text + "\" " + std::to_string(n) + "\n";
        probes_.push_back({n, i, f, text, ""});
      }
    }
    if (probes_.empty()) return;
    ws.write("probe.teld", script + "echo PROBE END\n");
    const Workspace::Run run = ws.run("'" + paths().teld + "' -quiet -s -teld-discrete-time < probe.teld", 60.0);
    probe_traces_ = contracts::read_traces(run.text);
    // A trace that marks several loop starts is a lasso at each of them:
    // teld_check_ltlspec_on_trace reads it at its first, the reader at its
    // last.
    for (const auto& [number, marks] : contracts::loop_marks(run.text)) {
      auto it = probe_traces_.find(number);
      if (it != probe_traces_.end() && !marks.empty()) it->second.loop = marks.front();
    }
    // The answer of each probe: the lines between its marker and the next.
    static const std::regex marker(R"(PROBE (\d+|END))");
    std::size_t at = std::string::npos;
    for (const std::string& l : lines(run.text)) {
      std::smatch m;
      if (std::regex_search(l, m, marker)) {
        at = m[1].str() == "END" ? std::string::npos : std::stoul(m[1].str());
        continue;
      }
      if (at >= probes_.size() || !probes_[at].answer.empty()) continue;
      if (contains(l, "is not satisfied on trace")) {
        probes_[at].answer = "not satisfied";
      } else if (contains(l, "is satisfied on trace")) {
        probes_[at].answer = "satisfied";
      } else if (contains(l, "is finite")) {
        probes_[at].answer = "finite";
      } else if (contains(l, "rror")) {
        probes_[at].answer = l;
      }
    }
  }

  // Every probe's answer is the value of its formula on the lasso as
  // printed; a finite trace is refused, never given a verdict.
  bool probes_agree(std::string& why) {
    for (const Probe& p : probes_) {
      const std::string what = "trace " + std::to_string(p.trace) + ", \"" + p.text + "\": ";
      auto it = probe_traces_.find(p.trace);
      if (it == probe_traces_.end()) {
        why = what + "the second session printed no such trace";
        return false;
      }
      ltl::Lasso run;
      std::string reason;
      if (!contracts::to_lasso(it->second, probe_obligations_[p.obligation].names, run, reason)) {
        why = what + reason;
        return false;
      }
      const std::string expected = run.loop < 0                              ? "finite"
                                   : ltl::holds(probe_pool_, p.formula, run) ? "satisfied"
                                                                             : "not satisfied";
      if (p.answer != expected) {
        why = what + "teld_check_ltlspec_on_trace answered \"" + (p.answer.empty() ? "nothing" : p.answer) +
              "\", the lasso says " + expected;
        return false;
      }
    }
    return true;
  }

  // The counter shapes: one engine, every trace shown; a run past its
  // time is undecided (K-Zeno may look for a proof for long).
  Answer counter_under_test(const Case& c, Workspace& ws) {
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_refinement -i spec.qct -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    if (engine == "kzeno") cmd += " -t now";
    const Workspace::Run run =
        ws.teld("-teld-discrete-time", readback::with_xml(cmd) + "\n" + readback::script(contracts::kMostTraces),
                "run.teld", 20.0);
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    if (std::string why; !read_back(ws, run, why)) return Answer::error(why);
    return Answer::holds();
  }

  // The verdicts of the report and its traces as teld_show_traces shows
  // them by number; false (why says it) when a number a verdict names does
  // not give one run in the text report, teld_show_traces and the XML.
  bool read_back(Workspace& ws, const Workspace::Run& run, std::string& why) {
    const std::string report = readback::before_traces(run.text);
    verdicts_ = contracts::refinement_verdicts(report);
    const readback::Traces traces = readback::read(run.text, ws.dir());
    traces_ = traces.shown;
    std::vector<int> named;
    for (const auto& v : verdicts_)
      if (v.trace > 0) named.push_back(v.trace);
    const std::map<int, contracts::Trace> printed = contracts::read_traces(report);
    if (readback::agree(traces, named, why, &printed)) return true;
    why = "traces read back: " + why;
    return false;
  }

  // A complete engine (ic3, auto, K-Zeno) answers each obligation as the
  // oracle does or leaves it unknown; bmc finds every violation within its
  // bound and proves nothing false. Every counterexample is a run of the
  // counter that breaks the guarantee.
  Outcome counter_compare(const Case& c, const Answer& t, std::string& why) {
    if (t.kind == Answer::Kind::Unknown) {
      why = t.why;
      return Outcome::Unknown;
    }
    if (verdicts_.size() != known_.size()) {
      why = "teld printed " + std::to_string(verdicts_.size()) + " verdicts for " + std::to_string(known_.size()) +
            " obligations";
      return Outcome::Disagreed;
    }
    const counter::Shape shape = counter::make(std::stoull(c.param("counter")));
    const bool bmc = c.param("engine") == "bmc";
    const int bound = c.int_param("bound", 0);
    Undecided undecided;
    using K = Answer::Kind;
    for (std::size_t i = 0; i < known_.size(); ++i) {
      const std::string what = i == 0 ? "implementation of c: " : "environment of s.g: ";
      const counter::Known& k = known_[i];
      const K v = verdicts_[i].answer.kind;
      if (v == K::Error) {
        why = what + verdicts_[i].answer.why;
        return Outcome::Disagreed;
      }
      if (v == K::Fails) {
        if (!k.violated) {
          why = what + "NOT OK, but no run violates it";
          return Outcome::Disagreed;
        }
        auto it = traces_.find(verdicts_[i].trace);
        std::string reason = "not printed";
        if (it == traces_.end() || !counter::replays(shape, it->second, c.param("engine") == "kzeno", reason)) {
          why = what + "counterexample " + std::to_string(verdicts_[i].trace) + ": " + reason;
          return Outcome::Disagreed;
        }
        continue;
      }
      if (v == K::Holds && k.violated) {
        why = what + "OK, but a run violates it in " + std::to_string(k.steps) + " steps";
        return Outcome::Disagreed;
      }
      if (v == K::Bounded || v == K::Unknown) {
        if (bmc && k.violated && k.steps <= bound) {
          why = what + letter(v) + " though a violation of " + std::to_string(k.steps) + " steps is within the bound " +
                std::to_string(bound);
          return Outcome::Disagreed;
        }
        if (!bmc && v == K::Bounded && c.param("engine") != "kzeno") {
          why = what + "a complete engine answered with a bound";
          return Outcome::Disagreed;
        }
        if (k.violated || !bmc) undecided(what + "answered " + kind_name(v));
      }
    }
    if (undecided.unknown) {
      why = undecided.why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

  // The leaf shapes: one implementation check, its counterexample printed
  // with it, then shown by its number with every value of each step (a
  // step that prints none is then seen as one), the same run in the three
  // places.
  Answer leaf_under_test(const Case& c, Workspace& ws) {
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_implementation -i spec.qct -I Leaf.duz -c Leaf -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    const Workspace::Run run =
        ws.teld("-teld-discrete-time", readback::with_xml(cmd) + "\n" + readback::script(1), "run.teld", 20.0);
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    leaf_verdicts_ = teld_verdicts(run);
    if (!leaf_verdicts_.empty() && leaf_verdicts_[0].kind == Answer::Kind::Error) return leaf_verdicts_[0];
    const std::string report = readback::before_traces(run.text);
    const std::map<int, contracts::Trace> printed = contracts::read_traces(report);
    const readback::Traces traces = readback::read(run.text, ws.dir());
    if (std::string why; !readback::agree(traces, readback::printed_numbers(report), why, &printed)) {
      return Answer::error("the counterexample read back: " + why);
    }
    leaf_traces_ = traces.shown;
    return Answer::holds();
  }

  // Every engine answers as the tableau does, bmc with a bound only where
  // no violation is as short as its bound; a counterexample is a run of
  // the leaf that violates the contract.
  Outcome leaf_compare(const Case& c, std::string& why) {
    if (leaf_verdicts_.size() != 1) {
      why = "teld printed " + std::to_string(leaf_verdicts_.size()) + " verdicts for one implementation check";
      return Outcome::Disagreed;
    }
    using K = Answer::Kind;
    const K v = leaf_verdicts_[0].kind;
    const bool bmc = c.param("engine") == "bmc";
    const int bound = c.int_param("bound", 0);
    if (leaf_sat_.result == ltl::Sat::Result::Unknown) {
      why = "the tableau did not decide the violation";
      return Outcome::Unknown;
    }
    const bool sat = leaf_sat_.result == ltl::Sat::Result::Sat;
    const int length = leaf_sat_.witness.length();
    switch (v) {
      case K::Holds:
        if (sat) {
          why = "OK, but a run of " + std::to_string(length) + " steps violates the contract";
          return Outcome::Disagreed;
        }
        return Outcome::Agreed;
      case K::Fails: {
        if (!sat) {
          why = "NOT OK, but no run of the leaf violates the contract";
          return Outcome::Disagreed;
        }
        if (leaf_traces_.empty()) {
          why = "NOT OK without a counterexample";
          return Outcome::Disagreed;
        }
        leaf::Shape s = leaf::make(std::stoull(c.param("leaf")));
        std::string reason;
        const contracts::Shown sh = leaf::replays(s, leaf_traces_.begin()->second, reason);
        if (sh == contracts::Shown::No) {
          why = "the counterexample is no violation: " + reason;
          return Outcome::Disagreed;
        }
        if (sh == contracts::Shown::Unsure) {
          why = "the counterexample may be no violation: " + reason;
          return Outcome::Unknown;
        }
        return Outcome::Agreed;
      }
      case K::Bounded:
      case K::Unknown:
        if (!bmc && v == K::Bounded) {
          why = "a complete engine answered with a bound";
          return Outcome::Disagreed;
        }
        if (bmc && sat && length <= bound) {
          why = std::string(kind_name(v)) + " though a violation of " + std::to_string(length) +
                " steps is within the bound " + std::to_string(bound);
          return Outcome::Disagreed;
        }
        if (bmc && sat) {
          // The tableau's witness need not be the shortest: every lasso
          // the bound holds is tried.
          leaf::Shape s = leaf::make(std::stoull(c.param("leaf")));
          const int shortest = leaf::shortest_lasso(s, bound);
          if (shortest > 0) {
            why = std::string(kind_name(v)) + " though a lasso of " + std::to_string(shortest) +
                  " steps violates the contract within the bound " + std::to_string(bound);
            return Outcome::Disagreed;
          }
        }
        if (!bmc || sat) {
          why = std::string("answered ") + kind_name(v);
          return Outcome::Unknown;
        }
        return Outcome::Agreed;
      case K::Error:
        why = leaf_verdicts_[0].why;
        return Outcome::Disagreed;
    }
    return Outcome::Disagreed;
  }

  static char letter(Answer::Kind k) {
    switch (k) {
      case Answer::Kind::Holds:
        return 'O';
      case Answer::Kind::Fails:
        return 'N';
      case Answer::Kind::Bounded:
        return 'B';
      default:
        return 'U';
    }
  }

  // The hierarchy of a case, from the number the generator drew for it:
  // a reproducer keeps the number, so its obligations are made again
  // without the random generator.
  static Hierarchy make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.4);
    o.bounded = coin(rng, 0.3);
    Hierarchy h = contracts::random_hierarchy(rng, o);
    if (!c.param("restated").empty()) restate(h, std::stoull(c.param("restated")), o);
    return h;
  }

  // The Mid and Leaf contracts made of the system's guarantee: under one
  // more G, next to another formula, or after a step.
  static void restate(Hierarchy& h, std::uint64_t seed, const ltl::GenOptions& o) {
    std::mt19937_64 rng(seed);
    ltl::Pool& p = h.pool;
    const int g = h.system.guarantee;
    for (contracts::Contract* k : {&h.mid, &h.leaf}) {
      k->assume = coin(rng) ? h.system.assume : p.constant(true);
      switch (uniform(rng, 0, 3)) {
        case 0:
          k->guarantee = p.unary(ltl::Op::Globally, g);
          break;
        case 1:
          k->guarantee = p.mk_and(g, ltl::random_formula(p, rng, 2, 2, o));
          break;
        case 2:
          k->guarantee = p.mk_or(g, ltl::random_formula(p, rng, 2, 1, o));
          break;
        default:
          k->guarantee = p.unary(ltl::Op::Next, g);
      }
    }
  }

  contracts::Shown replayed(const contracts::Obligation& ob, int trace, std::string& why) {
    auto it = traces_.find(trace);
    if (it == traces_.end()) {
      why = "not printed";
      return contracts::Shown::No;
    }
    ltl::Lasso run;
    if (!contracts::to_lasso(it->second, ob.names, run, why)) return contracts::Shown::No;
    return contracts::shows(pool_, ob.formula, ob.variables(), run, why);
  }

  std::vector<contracts::Verdict> verdicts_;
  std::map<int, contracts::Trace> traces_;
  std::vector<contracts::Obligation> obligations_;
  std::vector<ltl::Sat::Result> sat_;
  std::vector<int> lengths_;
  ltl::Pool pool_;
  std::vector<counter::Known> known_;
  // The leaf shapes: the check's verdicts and printed traces, and the
  // tableau's answer on the violation.
  std::vector<Answer> leaf_verdicts_;
  std::map<int, contracts::Trace> leaf_traces_;
  ltl::Sat leaf_sat_;
  // The formulas evaluated on the counterexamples, the obligations their
  // ports are read from, and the traces of the session that evaluated them.
  std::vector<Probe> probes_;
  std::vector<contracts::Obligation> probe_obligations_;
  ltl::Pool probe_pool_;
  std::map<int, contracts::Trace> probe_traces_;
};

HUNT_ROAD(DiscreteRoad);

// Road "discrete-smt": the same hierarchies over integer ports, with
// contracts over comparisons of them; no brute force decides these, so SMT
// bmc and ic3 answer each obligation against each other, and every
// counterexample either prints is evaluated on the obligation: a lasso
// exactly; a finite one is refuted when the obligation's boolean skeleton
// has no run that starts with it, and otherwise unknown.
class DiscreteSmtRoad : public Road {
 public:
  const char* name() const override { return "discrete-smt"; }
  const char* summary() const override {
    return "refinement over integer ports in discrete time: SMT bmc against ic3; traces replayed";
  }
  // Seeds whose ic3 run ends quickly (ic3 may not end where runs diverge).
  std::vector<std::uint64_t> regression_seeds() const override { return {3, 6, 7, 8, 14, 21}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.files["spec.qct"] = make(c).qct();
    c.params["bound"] = std::to_string(uniform(rng, 3, 8));
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    Answer fatal = Answer::holds();
    runs_ = contracts::run_engines(ws, "-teld-discrete-time", {"bmc -k " + c.param("bound"), "ic3"}, 15.0, &fatal);
    return fatal;
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    Hierarchy h = make(c);
    obligations_ = contracts::obligations(h);
    pool_ = std::move(h.pool);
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
    if (runs_[1].stopped) undecided("ic3 did not end in its time");
    for (const EngineRun& r : runs_) {
      if (!r.stopped && r.verdicts.size() != obligations_.size()) {
        why = "teld printed " + std::to_string(r.verdicts.size()) + " verdicts for " +
              std::to_string(obligations_.size()) + " obligations";
        return Outcome::Disagreed;
      }
    }
    if (runs_[0].stopped) {
      why = "bmc did not end in its time";
      return Outcome::Unknown;
    }
    using K = Answer::Kind;
    for (std::size_t i = 0; i < obligations_.size(); ++i) {
      const auto& ob = obligations_[i];
      const std::string what = ob.component + " " + ob.check + ": ";
      // Per engine: whether its answer is a shown violation, and its length.
      int shown[2] = {0, 0};
      for (int e = 0; e < 2; ++e) {
        const EngineRun& r = runs_[static_cast<std::size_t>(e)];
        if (r.stopped || r.verdicts[i].answer.kind != K::Fails) continue;
        const std::string engine = e == 0 ? "bmc" : "ic3";
        auto it = r.traces.find(r.verdicts[i].trace);
        if (it == r.traces.end()) {
          why = what + engine + "'s counterexample is not printed";
          return Outcome::Disagreed;
        }
        ltl::Lasso run;
        std::vector<std::vector<bool>> known;
        std::string reason;
        if (!contracts::to_lasso(it->second, ob, run, known, reason)) {
          why = what + engine + "'s counterexample: " + reason;
          return Outcome::Disagreed;
        }
        const contracts::Shown sh = contracts::shows(pool_, ob.formula, ob.variables(), run, reason, &known);
        if (sh == contracts::Shown::Yes) {
          shown[e] = static_cast<int>(it->second.steps.size());
        } else if (sh == contracts::Shown::No) {
          why = what + engine + "'s counterexample " + std::to_string(r.verdicts[i].trace) + ": " + reason;
          return Outcome::Disagreed;
        } else {
          undecided(what + "a finite counterexample of " + engine + " the boolean skeleton cannot confirm");
        }
      }
      const K b = runs_[0].verdicts[i].answer.kind;
      const K ic3 = runs_[1].stopped ? K::Unknown : runs_[1].verdicts[i].answer.kind;
      if (ic3 == K::Holds && shown[0] > 0) {
        why = what + "ic3 OK, but bmc shows a violation";
        return Outcome::Disagreed;
      }
      if ((b == K::Bounded || b == K::Unknown) && shown[1] > 0 && shown[1] <= bound) {
        why = what + "bmc bounded at " + std::to_string(bound) + ", but ic3 shows a violation of " +
              std::to_string(shown[1]) + " states";
        return Outcome::Disagreed;
      }
      if (b == K::Holds) {
        why = what + "bmc answered OK";
        return Outcome::Disagreed;
      }
      if (ic3 == K::Unknown || ic3 == K::Bounded) undecided(what + "ic3 answered " + kind_name(ic3));
    }
    if (undecided.unknown) {
      why = undecided.why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  using EngineRun = contracts::EngineRun;

  static Hierarchy make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.3);
    o.bounded = false;
    return contracts::random_hierarchy(rng, o, true);
  }

  std::vector<EngineRun> runs_;
  std::vector<contracts::Obligation> obligations_;
  ltl::Pool pool_;
};

HUNT_ROAD(DiscreteSmtRoad);

}  // namespace
}  // namespace hunt
