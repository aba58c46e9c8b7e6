// Road "timed": refinement checks in the timed domain by SMT bmc and ic3 on
// random hierarchies with LTL contracts over boolean ports, against each
// other and against a step-based brute force: each obligation untimed by
// the hunts' own rewriting (point instants and open intervals, timed and
// discrete transitions, ports held while time elapses, time diverging)
// and decided by the hunts' tableau; every counterexample is read back,
// its instants and transitions rebuilt, and the untimed obligation
// evaluated on it.
#include <algorithm>

#include "contracts.h"
#include "hunt.h"

namespace hunt {
namespace {

using contracts::Hierarchy;
using ltl::Op;

// The untimed form of an obligation over its ports 0..n-1, with two more
// variables: n, the instant flag (true in point instants, false in the open
// intervals between them) and n + 1, the flag of a timed transition out of
// the current state. -1 for a formula with bounded operators, which speak
// of lengths of time this road does not model.
class Untimer {
 public:
  Untimer(ltl::Pool& pool, int ports) : pool_(pool), iota_(pool.var(ports)), tau_(pool.var(ports + 1)) {
    // The untimed model: the first state is an instant; a timed transition
    // goes from an instant into an interval or back and holds every port;
    // a discrete one joins two instants; time diverges, so timed
    // transitions never stop.
    const int flips = pool.mk_not(pool.binary(Op::Iff, iota_, pool.unary(Op::Next, iota_)));
    int hold = pool.constant(true);
    for (int p = 0; p < ports; ++p) {
      hold = pool.mk_and(hold, pool.binary(Op::Iff, pool.var(p), pool.unary(Op::Next, pool.var(p))));
    }
    const int timed = pool.mk_implies(tau_, pool.mk_and(flips, hold));
    const int discrete = pool.mk_implies(pool.mk_not(tau_), pool.mk_and(iota_, pool.unary(Op::Next, iota_)));
    model_ = pool.mk_and(iota_, pool.unary(Op::Globally, pool.mk_and(timed, discrete)));
    model_ = pool.mk_and(model_, pool.unary(Op::Globally, pool.unary(Op::Future, tau_)));
  }
  int variables(int ports) const { return ports + 2; }

  // The runs of the untimed model on which the obligation f holds.
  int violations(int f) {
    const int u = untime(f);
    return u < 0 ? -1 : pool_.mk_and(model_, u);
  }

 private:
  int untime(int f) {
    auto it = memo_.find(f);
    if (it != memo_.end()) return it->second;
    const ltl::Pool::Node n = pool_.node(f);
    int a = n.a >= 0 ? untime(n.a) : -1;
    int b = n.b >= 0 ? untime(n.b) : -1;
    if ((n.a >= 0 && a < 0) || (n.b >= 0 && b < 0)) return -1;
    const int not_tau = pool_.mk_not(tau_);
    int r = -1;
    switch (n.op) {
      case Op::Next:  // a discrete step to a state where a holds
        r = pool_.mk_and(pool_.unary(Op::Next, a), not_tau);
        break;
      case Op::Yesterday:  // Y a: a discrete step from a state where a held
        r = pool_.unary(Op::Yesterday, pool_.mk_and(a, not_tau));
        break;
      case Op::WeakYesterday: {  // a held in the interval just before, or holds in the current one
        const int in_interval = pool_.mk_and(pool_.mk_not(iota_), a);
        r = pool_.mk_or(in_interval, pool_.unary(Op::Yesterday, in_interval));
        break;
      }
      case Op::Until:
      case Op::Since:  // b, or a until b where a holds too or b holds at an instant
        r = pool_.mk_or(b, pool_.binary(n.op, a, pool_.mk_and(b, pool_.mk_or(a, iota_))));
        break;
      case Op::BoundedFuture:
      case Op::BoundedGlobally:
      case Op::BoundedOnce:
      case Op::BoundedHistorically:
        return -1;
      default:
        r = n.a < 0 ? f : pool_.binary(n.op, a, b);
        break;
    }
    memo_[f] = r;
    return r;
  }

  ltl::Pool& pool_;
  int iota_, tau_;
  int model_;
  std::map<int, int> memo_;
};

class TimedRoad : public Road {
 public:
  const char* name() const override { return "timed"; }
  const char* summary() const override {
    return "refinement in the timed domain (bmc, ic3) against each other and an untimed tableau; traces replayed";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.files["spec.qct"] = make(c).qct();
    c.params["bound"] = std::to_string(uniform(rng, 4, 10));
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    runs_.clear();
    const std::vector<std::string> engines{"bmc -k " + c.param("bound"), "ic3"};
    for (const std::string& engine : engines) {
      const Workspace::Run run =
          ws.teld("-teld-timed", "teld_check_refinement -i spec.qct -a " + engine + "\nteld_show_traces -v -a\n",
                  engine == "ic3" ? "ic3.teld" : "bmc.teld", 20.0);
      EngineRun r;
      r.stopped = run.stopped;
      if (!run.stopped) {
        const std::vector<Answer> fatal = teld_verdicts(run);
        if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
        r.verdicts = contracts::refinement_verdicts(run.text);
        r.traces = contracts::read_traces(run.text);
      }
      runs_.push_back(r);
    }
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    Hierarchy h = make(c);
    obligations_ = contracts::obligations(h);
    pool_ = std::move(h.pool);
    untimed_.clear();
    sat_.clear();
    lengths_.clear();
    for (const auto& ob : obligations_) {
      const int ports = static_cast<int>(ob.names.size());
      Untimer u(pool_, ports);
      const int f = u.violations(ob.formula);
      untimed_.push_back(f);
      ltl::Sat s;
      if (f >= 0) s = ltl::satisfiable(pool_, f, u.variables(ports));
      if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, f, s.witness)) {
        return Answer::error("the tableau's witness does not satisfy the untimed obligation (an oracle fault)");
      }
      sat_.push_back(s.result);
      lengths_.push_back(s.witness.length());
    }
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (o.kind == Answer::Kind::Error) {
      why = o.why;
      return Outcome::Disagreed;
    }
    const int bound = c.int_param("bound", 0);
    bool unknown = false;
    std::string unknown_why;
    auto undecided = [&](const std::string& what) {
      unknown = true;
      if (unknown_why.empty()) unknown_why = what;
    };
    for (const EngineRun& r : runs_) {
      if (!r.stopped && r.verdicts.size() != obligations_.size()) {
        why = "teld printed " + std::to_string(r.verdicts.size()) + " verdicts for " +
              std::to_string(obligations_.size()) + " obligations";
        return Outcome::Disagreed;
      }
    }
    using K = Answer::Kind;
    using R = ltl::Sat::Result;
    for (std::size_t i = 0; i < obligations_.size(); ++i) {
      const auto& ob = obligations_[i];
      const std::string what = ob.component + " " + ob.check + ": ";
      const R s = sat_[i];
      if (s == R::Unknown) undecided(what + "the tableau did not decide");
      bool shown[2] = {false, false};
      int states[2] = {0, 0};  // the states of each engine's counterexample
      for (int e = 0; e < 2; ++e) {
        const EngineRun& r = runs_[static_cast<std::size_t>(e)];
        const std::string engine = e == 0 ? "bmc" : "ic3";
        if (r.stopped) {
          undecided(engine + " did not end in its time");
          continue;
        }
        const Answer& v = r.verdicts[i].answer;
        switch (v.kind) {
          case K::Holds:
            if (e == 0 && s != R::Unsat) {
              why = what + "bmc answered OK";
              return Outcome::Disagreed;
            }
            if (s == R::Sat) {
              why = what + engine + " OK, but a run violates it";
              return Outcome::Disagreed;
            }
            break;
          case K::Fails: {
            if (s == R::Unsat) {
              why = what + engine + " NOT OK, but the untimed obligation is unsatisfiable";
              return Outcome::Disagreed;
            }
            std::string reason;
            const contracts::Shown sh = replayed(ob, untimed_[i], r, r.verdicts[i].trace, reason, &states[e]);
            if (sh == contracts::Shown::No) {
              why = what + engine + "'s counterexample " + std::to_string(r.verdicts[i].trace) + ": " + reason;
              return Outcome::Disagreed;
            }
            if (sh == contracts::Shown::Unsure) undecided(what + engine + "'s counterexample: " + reason);
            shown[e] = sh == contracts::Shown::Yes;
            break;
          }
          case K::Bounded:
          case K::Unknown:
            if (e == 1 && v.kind == K::Bounded) {
              why = what + "ic3 answered with a bound";
              return Outcome::Disagreed;
            }
            // The tableau's witness is a run of the untimed model; the
            // engine's bound counts the steps of that model under the
            // property's monitor, where a lasso takes two steps more than
            // its states: the monitor's first one and the copy of the
            // state the loop goes back to.
            if (e == 0 && s == R::Sat && lengths_[i] + 2 <= bound) {
              why = what + "bmc bounded at " + std::to_string(bound) + " though a violation of " +
                    std::to_string(lengths_[i]) + " states (and two steps of the monitor) is within it";
              return Outcome::Disagreed;
            }
            if (s == R::Sat || e == 1) undecided(what + engine + " answered " + kind_name(v.kind));
            break;
          case K::Error:
            why = what + v.why;
            return Outcome::Disagreed;
        }
      }
      // The engines against each other, where the tableau may not have
      // decided: a replayed counterexample refutes the other's OK, and one
      // of ic3 within the bound refutes bmc's bound.
      const bool ran = !runs_[0].stopped && !runs_[1].stopped;
      if (ran && shown[0] && runs_[1].verdicts[i].answer.kind == K::Holds) {
        why = what + "ic3 OK, but bmc's counterexample shows a violation";
        return Outcome::Disagreed;
      }
      const K b = ran ? runs_[0].verdicts[i].answer.kind : K::Unknown;
      if (ran && shown[1] && (b == K::Bounded || b == K::Unknown) && states[1] + 2 <= bound) {
        why = what + "bmc bounded at " + std::to_string(bound) + ", but ic3's counterexample of " +
              std::to_string(states[1]) + " states is within it";
        return Outcome::Disagreed;
      }
    }
    if (unknown) {
      why = unknown_why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  struct EngineRun {
    bool stopped = false;
    std::vector<contracts::Verdict> verdicts;
    std::map<int, contracts::Trace> traces;
  };

  static Hierarchy make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.4);
    o.bounded = false;
    o.weak_previous = coin(rng, 0.5);
    return contracts::random_hierarchy(rng, o);
  }

  // The trace as a run of the untimed model: the ports as printed, the
  // instants rebuilt (the first state is one; a time elapse goes from an
  // instant into an interval or back, a discrete transition into an
  // instant) and each state's flag of a timed transition out of it. A
  // finite trace is the start of a run that satisfies the
  // untimed obligation, whichever its last transition is.
  contracts::Shown replayed(const contracts::Obligation& ob, int untimed, const EngineRun& r, int trace,
                            std::string& why, int* length) {
    auto it = r.traces.find(trace);
    if (it == r.traces.end()) {
      why = "not printed";
      return contracts::Shown::No;
    }
    const contracts::Trace& t = it->second;
    // Read as a finite trace: to_lasso would drop a last state equal to the
    // loop's first, where here every printed state is one of the run.
    contracts::Trace states = t;
    states.loop = -1;
    ltl::Lasso run;
    if (!contracts::to_lasso(states, ob.names, run, why)) return contracts::Shown::No;
    run.loop = t.loop;
    const std::size_t n = run.values.size();
    if (n == 0 || t.timed.size() != n) {
      why = "the trace has no states, or its transitions are not told";
      return contracts::Shown::No;
    }
    std::vector<bool> iota(n, true);
    for (std::size_t k = 1; k < n; ++k) iota[k] = t.timed[k] ? !iota[k - 1] : true;
    for (std::size_t k = 0; k < n; ++k) {
      run.values[k].push_back(iota[k]);
      run.values[k].push_back(k + 1 < n && t.timed[k + 1]);
    }
    if (run.loop >= 0) {
      const std::size_t loop = static_cast<std::size_t>(run.loop);
      // The printed lasso ends with a copy of its loop's first state (same
      // ports, same instant flag): the transition into the copy closes the
      // loop. Without a copy the loop closes by a timed transition exactly
      // when the instant flag changes.
      auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(run.values[a].begin(), run.values[a].end() - 1, run.values[b].begin());
      };
      if (n > loop + 1 && same(n - 1, loop)) {
        run.values.pop_back();
        run.values.back().back() = t.timed[n - 1];
      } else {
        run.values.back().back() = iota[n - 1] != iota[loop];
      }
    }
    *length = run.length();
    const int vars = static_cast<int>(ob.names.size()) + 2;
    if (run.loop >= 0) return contracts::shows(pool_, untimed, vars, run, why);
    // A finite trace: either last transition.
    std::string first;
    if (contracts::shows(pool_, untimed, vars, run, first) == contracts::Shown::Yes) return contracts::Shown::Yes;
    run.values.back().back() = true;
    return contracts::shows(pool_, untimed, vars, run, why);
  }

  std::vector<EngineRun> runs_;
  std::vector<contracts::Obligation> obligations_;
  std::vector<int> untimed_;
  std::vector<ltl::Sat::Result> sat_;
  std::vector<int> lengths_;
  ltl::Pool pool_;
};

HUNT_ROAD(TimedRoad);

}  // namespace
}  // namespace hunt
