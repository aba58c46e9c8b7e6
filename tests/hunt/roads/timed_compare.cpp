// Road "timed": the engines' verdicts against each other and the oracle,
// and their counterexamples replayed (the road is in timed.cpp).
#include "timed.h"

namespace hunt::timed {

Road::Outcome TimedRoad::compare(const Case& c, const Answer& t, const Answer& o, std::string& why) {
  if (t.kind == Answer::Kind::Error) {
    why = "teld failed: " + t.why;
    return Outcome::Disagreed;
  }
  if (o.kind == Answer::Kind::Error) {
    why = o.why;
    return Outcome::Disagreed;
  }
  const int bound = c.int_param("bound", 0);
  Undecided undecided;
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x2545f4914f6cdd1dULL);
  if (!consistency_.compare(pool_, 2 + events(c), placed(atoms_, 2), rng, undecided, why)) return Outcome::Disagreed;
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
    const Decision& d = decisions_[i];
    const std::string what = ob.component + " " + ob.check + ": ";
    // What the oracle knows: the obligation holds (its untimed form, or
    // an abstraction of it, is unsatisfiable), or a run violates it (the
    // tableau's witness of the exact untimed form, or a timed run the
    // search found), or neither.
    const bool holds = d.sat == R::Unsat;
    const bool violated = d.exact ? d.sat == R::Sat : d.found;
    // An abstraction the tableau did not decide leaves it to the search
    // and to the engines' counterexamples.
    if (d.exact && d.sat == R::Unknown) undecided(what + "the tableau did not decide");
    // A violation the bounded check must find: the tableau's, whose
    // states are those of the untimed model. A found timed run tells no
    // such count: the untimed model splits its intervals wherever a
    // bounded operator or a comparison of the clock changes value inside
    // one (F [0, 1] p is one state ahead of p only from a time 1 before
    // it), and its lasso must bring the monitors' time-at values back
    // too, so that its states are only the fewest the bounded check
    // needs; a bound there decides nothing.
    const bool within = violated && d.exact && d.length + 2 <= bound;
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
          if (e == 0 && !holds) {
            why = what + "bmc answered OK";
            return Outcome::Disagreed;
          }
          if (violated) {
            why = what + engine + " OK, but a run violates it";
            return Outcome::Disagreed;
          }
          if (!holds) undecided(what + engine + " OK, which the oracle neither proves nor refutes");
          break;
        case K::Fails: {
          std::string reason;
          const contracts::Shown sh = replayed(ob, d, r, r.verdicts[i].trace, reason, &states[e]);
          if (sh == contracts::Shown::No) {
            why = what + engine + "'s counterexample " + std::to_string(r.verdicts[i].trace) + ": " + reason;
            return Outcome::Disagreed;
          }
          if (sh == contracts::Shown::Yes && holds) {
            why = what + engine + "'s counterexample violates an obligation the oracle proved (an oracle fault)";
            return Outcome::Disagreed;
          }
          if (holds) {
            why = what + engine + " NOT OK, but the untimed obligation is unsatisfiable";
            return Outcome::Disagreed;
          }
          if (sh == contracts::Shown::Unsure) undecided(what + engine + "'s counterexample: " + reason);
          shown[e] = sh == contracts::Shown::Yes;
          break;
        }
        case K::Bounded:
        case K::Unknown:
          // The witness's states; the engine's bound counts the steps of
          // the untimed model under the property's monitor, where a lasso
          // takes two steps more than its states: the monitor's first one
          // and the copy of the state the loop goes back to.
          if (e == 0 && within) {
            why = what + "bmc bounded at " + std::to_string(bound) + " though a violation of " +
                  std::to_string(d.length) + " states (and two steps of the monitor) is within it";
            return Outcome::Disagreed;
          }
          // ic3's bound in the timed domain is that of its k-zeno counter
          // (the command's -k): reaching it leaves the obligation
          // unchecked, a bound of the proof that no run measures, so that
          // it decides nothing either way.
          if (!holds || e == 1) undecided(what + engine + " answered " + kind_name(v.kind));
          break;
        case K::Error:
          why = what + v.why;
          return Outcome::Disagreed;
      }
    }
    // The engines against each other, where the oracle may not have
    // decided: a replayed counterexample refutes the other's OK, and one
    // of ic3 within the bound refutes bmc's bound (its states are those
    // of the untimed model under the monitor, intervals already cut
    // where a bounded operator or the clock needs it).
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
  if (undecided.unknown) {
    why = undecided.why;
    return Outcome::Unknown;
  }
  return Outcome::Agreed;
}

// A counterexample read back and evaluated: an exact obligation's on its
// untimed form, any other's as a timed run on the obligation itself.
contracts::Shown TimedRoad::replayed(const contracts::Obligation& ob, const Decision& d, const EngineRun& r, int trace,
                                     std::string& why, int* length) {
  auto it = r.traces.find(trace);
  if (it == r.traces.end()) {
    why = "not printed";
    return contracts::Shown::No;
  }
  if (d.exact) return replayed_untimed(ob, d, it->second, why, length);
  TimedLasso run;
  const contracts::Shown sh = to_timed(ob, it->second, run, why);
  if (sh != contracts::Shown::Yes) return sh;
  *length = run.length();
  TimedEval eval(pool_, static_cast<int>(ob.names.size()), atoms_for(ob, d));
  switch (eval.holds(ob.formula, run, why, true)) {
    case TimedEval::Value::True:
      return contracts::Shown::Yes;
    case TimedEval::Value::False:
      why = "the timed run it shows does not violate the refinement step";
      return contracts::Shown::No;
    case TimedEval::Value::Invalid:
      return contracts::Shown::No;
    case TimedEval::Value::Unsettled:
      return contracts::Shown::Unsure;
  }
  return contracts::Shown::No;
}

// The trace as a run of the untimed model: the ports as printed (the
// clock comparisons, which the obligation does not read, false), the
// instants rebuilt (the first state is one; a time elapse goes from an
// instant into an interval or back, a discrete transition into an
// instant) and each state's flag of a timed transition out of it. A
// finite trace is the start of a run that satisfies the untimed
// obligation, whichever its last transition is.
contracts::Shown TimedRoad::replayed_untimed(const contracts::Obligation& ob, const Decision& d,
                                             const contracts::Trace& t, std::string& why, int* length) {
  // Every printed state is one of the run, a last one equal to the loop's
  // first included.
  ltl::Lasso run;
  if (!trace_ports(ob, t, run.values, why)) return contracts::Shown::No;
  run.loop = t.loop;
  const std::size_t n = run.values.size();
  if (n == 0 || t.timed.size() != n) {
    why = "the trace has no states, or its transitions are not told";
    return contracts::Shown::No;
  }
  std::vector<bool> iota(n, true);
  for (std::size_t k = 1; k < n; ++k) iota[k] = t.timed[k] ? !iota[k - 1] : true;
  for (std::size_t k = 0; k < n; ++k) {
    for (int j = 0; j < d.clocks; ++j) run.values[k].push_back(false);
    run.values[k].push_back(iota[k]);
    run.values[k].push_back(k + 1 < n && t.timed[k + 1]);
  }
  if (run.loop >= 0) {
    const std::size_t loop = static_cast<std::size_t>(run.loop);
    // The printed lasso ends with a copy of its loop's first state (same
    // ports, same instant flag): the transition into the copy closes the
    // loop. Without a copy the loop closes by a timed transition exactly
    // when the instant flag changes.
    // The events of the last state are those of the transition out of it,
    // which the trace does not print: the copy's are its original's.
    const unsigned events = event_ports(ob);
    const unsigned tau = 1u << (run.values[loop].size() - 1);
    if (n > loop + 1 && equal_but(run.values[n - 1], run.values[loop], events | tau)) {
      run.values.pop_back();
      run.values.back().back() = t.timed[n - 1];
    } else if (events != 0 && iota[n - 1] == iota[loop]) {
      why = "the discrete transition that closes the loop is not printed, nor its events";
      return contracts::Shown::Unsure;
    } else {
      run.values.back().back() = iota[n - 1] != iota[loop];
    }
  }
  *length = run.length();
  const int vars = static_cast<int>(ob.names.size()) + d.clocks + 2;
  if (run.loop >= 0) return contracts::shows(pool_, d.untimed, vars, run, why);
  // A finite trace: either last transition.
  std::string first;
  if (contracts::shows(pool_, d.untimed, vars, run, first) == contracts::Shown::Yes) return contracts::Shown::Yes;
  run.values.back().back() = true;
  return contracts::shows(pool_, d.untimed, vars, run, why);
}

}  // namespace hunt::timed
