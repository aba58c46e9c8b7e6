// Road "timed": the search of timed runs that violate an obligation, and
// teld's counterexamples read back as timed runs (the road is in timed.cpp).
#include <regex>

#include "timed.h"

namespace hunt::timed {

// Even tries replay the skeleton and odd ones draw a random run; with no skeleton each try is
// random, so 3000 tries with one give 1500 of each. A candidate counts only if the evaluator says
// True, so a true return carries a real witness in out, while false just means that none turned up
// in the tries given. The skeleton is a hint, and a run that strays from it may still be accepted.
bool Search::find(int f, const ltl::Lasso* skeleton, int tries, std::mt19937_64& rng, TimedLasso& out) {
  std::string why;
  for (int k = 0; k < tries; ++k) {
    TimedLasso r;
    const bool made = skeleton != nullptr && k % 2 == 0 ? follow(*skeleton, rng, r) : random_run(rng, r);
    if (made && eval_.holds(f, r, why) == TimedEval::Value::True) {
      out = r;
      return true;
    }
  }
  return false;
}

// Whether clock values v (and w of the second clock) give the skeleton
// step's comparisons.
bool Search::matches(const std::vector<bool>& step, Q v, Q w) const {
  // The step's columns hold the ports first and then one value per comparison. Event clocks are
  // skipped because their values follow from where the events occur, not from v and w.
  for (std::size_t j = 0; j < atoms_.size(); ++j)
    if (atoms_[j].event < 0 && atom_at(atoms_[j], v, w) != step[static_cast<std::size_t>(ports_) + j]) return false;
  return true;
}

// Clock values for the step, or (from `base`) an elapse to them.
void Search::pick_values(std::mt19937_64& rng, const std::vector<bool>& step, TimedState& s) const {
  // After 20 misses the last draw stays in s although it does not match the step.
  for (int i = 0; i < 20; ++i) {
    s.clock = clock_value(rng);
    s.other = two_ ? clock_value(rng) : Q();
    if (matches(step, s.clock, s.other)) return;
  }
}

// One elapse moves both clocks, so their difference stays as in base. If 20 draws miss, an
// unchecked elapse is returned and the run may leave the skeleton.
Q Search::pick_elapse(std::mt19937_64& rng, const std::vector<bool>& step, const TimedState& base) const {
  for (int i = 0; i < 20; ++i) {
    const Q d = elapse(rng);
    if (matches(step, base.clock + d, base.other + d)) return d;
  }
  return elapse(rng);
}

// A skeleton step is laid out as ports, comparisons, iota, tau: with 2 ports and 3 comparisons,
// iota is column 5 and tau column 6. The run gets n + 1 states, the last one repeating the loop's
// first state.
bool Search::follow(const ltl::Lasso& sk, std::mt19937_64& rng, TimedLasso& r) const {
  const std::size_t iota = static_cast<std::size_t>(ports_) + atoms_.size(), tau = iota + 1;
  const int n = sk.length();
  r = TimedLasso{};
  r.two = two_;
  r.events = events_;
  r.loop = sk.loop;
  // State k of the skeleton, entered from state `from` (none for the first).
  auto state = [&](int k, const TimedState* before, int from) {
    const auto& v = sk.values[static_cast<std::size_t>(k)];
    TimedState s;
    s.instant = v[iota];
    s.ports.assign(v.begin(), v.begin() + ports_);
    if (before == nullptr) {
      pick_values(rng, v, s);
    } else if (sk.values[static_cast<std::size_t>(from)][tau]) {
      // tau is read at the state being left, as it describes the transition out of it. Time and
      // both clocks must advance by the same d.
      s.timed_in = true;
      const Q d = pick_elapse(rng, v, *before);
      s.time = before->time + d;
      s.clock = before->clock + d;
      s.other = before->other + d;
    } else {
      s.time = before->time;
      // A discrete transition may keep the clocks only if the old values still give this step's
      // comparisons; otherwise new ones are drawn.
      if (coin(rng) && matches(v, before->clock, before->other)) {
        s.clock = before->clock;
        s.other = before->other;
      } else {
        pick_values(rng, v, s);
      }
    }
    return s;
  };
  r.states.push_back(state(0, nullptr, -1));
  // The new state is complete before push_back can reallocate, so the pointer to the last state is
  // still valid while it is read.
  for (int k = 1; k < n; ++k) r.states.push_back(state(k, &r.states.back(), k - 1));
  // The copy of the loop's first state, entered by the last transition.
  TimedState copy = state(sk.loop, &r.states.back(), n - 1);
  // Only a discrete closing transition may put the original's clock back; after an elapse the
  // clock is already fixed by d. The two clocks are decided separately, so one can repeat while
  // the other does not.
  if (!copy.timed_in && coin(rng)) copy.clock = r.states[static_cast<std::size_t>(sk.loop)].clock;
  if (!copy.timed_in && coin(rng)) copy.other = r.states[static_cast<std::size_t>(sk.loop)].other;
  r.states.push_back(copy);
  std::string why;
  return well_formed(r, why);
}

bool Search::random_run(std::mt19937_64& rng, TimedLasso& r) const {
  r = TimedLasso{};
  r.two = two_;
  r.events = events_;
  const int n = uniform(rng, 1, 6);
  auto ports = [&] {
    std::vector<bool> v;
    for (int p = 0; p < ports_; ++p) v.push_back(coin(rng));
    return v;
  };
  TimedState s;
  s.ports = ports();
  s.clock = clock_value(rng);
  if (two_) s.other = clock_value(rng);
  r.states.push_back(s);
  for (int k = 1; k < n; ++k) {
    TimedState t = r.states.back();
    // An interval can only be left by an elapse, and each elapse switches between instant and
    // interval. Discrete transitions therefore run from instant to instant.
    t.timed_in = !t.instant || coin(rng);
    if (t.timed_in) {
      const Q d = elapse(rng);
      t.time = t.time + d;
      t.clock = t.clock + d;
      t.other = t.other + d;
      t.instant = !t.instant;
    } else {
      t.ports = ports();
      if (coin(rng, 0.6)) t.clock = clock_value(rng);
      if (two_ && coin(rng, 0.4)) t.other = clock_value(rng);
    }
    r.states.push_back(t);
  }
  // Close the loop on a state it can go back to: an elapse holds the
  // ports but the events.
  const TimedState& last = r.states.back();
  std::vector<int> loops;
  for (int l = 0; l < n; ++l) {
    const TimedState& first = r.states[static_cast<std::size_t>(l)];
    // States of different kinds are joined by an elapse, which needs equal ports apart from the
    // events. Two instants are joined by a discrete transition, whatever their ports; two
    // intervals cannot be joined.
    if (last.instant != first.instant ? equal_but(last.ports, first.ports, events_) : last.instant) loops.push_back(l);
  }
  if (loops.empty()) return false;
  r.loop = pick(rng, loops);
  TimedState copy = r.states[static_cast<std::size_t>(r.loop)];
  if (last.instant != copy.instant) {
    const Q d = elapse(rng);
    copy.timed_in = true;
    copy.time = last.time + d;
    copy.clock = last.clock + d;
    copy.other = last.other + d;
  } else {
    copy.timed_in = false;
    copy.time = last.time;
    // The time one round of the loop takes: from 1 to 5/2 it is 3/2, and a diverging clock comes
    // back 3/2 higher than it was.
    const Q gone = copy.time - r.states[static_cast<std::size_t>(r.loop)].time;
    const int how = uniform(rng, 0, 2);  // the clock kept, diverging or set anew
    if (how == 1) copy.clock = copy.clock + gone;
    if (how == 2) copy.clock = clock_value(rng);
    const int how_other = two_ ? uniform(rng, 0, 2) : 0;
    if (how_other == 1) copy.other = copy.other + gone;
    if (how_other == 2) copy.other = clock_value(rng);
  }
  // The reference last points into r.states and must not be used after this push.
  r.states.push_back(copy);
  // The events, drawn with the other ports, stay only at the instants that
  // a discrete transition leaves (the copy's are its original's).
  for (std::size_t k = 0; k + 1 < r.states.size(); ++k) {
    if (r.states[k].instant && !r.states[k + 1].timed_in) continue;
    for (int p = 0; p < ports_; ++p)
      if ((events_ >> p & 1u) != 0) r.states[k].ports[static_cast<std::size_t>(p)] = false;
  }
  // This has to follow the clearing above, or the copy could keep an event that its original has
  // lost.
  r.states.back().ports = r.states[static_cast<std::size_t>(r.loop)].ports;
  std::string why;
  return well_formed(r, why);
}

// Reads f'1/2, -f'1/2 and plain decimals, and returns false for other text. The digit limits keep
// the conversions and the scaling below within long long.
bool parse_q(const std::string& s, Q& out) {
  std::smatch m;
  if (!s.empty() && s[0] == '-' && s.size() > 1 && s[1] == 'f') {
    if (!parse_q(s.substr(1), out)) return false;
    out = Q(-out.n, out.d);
    return true;
  }
  static const std::regex frac(R"(f'(-?\d{1,9})/(\d{1,9}))");
  static const std::regex dec(R"((-?)(\d{1,9})(?:\.(\d{1,6}))?)");
  if (std::regex_match(s, m, frac)) {
    out = Q(std::stoll(m[1].str()), std::stoll(m[2].str()));
    return out.d != 0;
  }
  if (!std::regex_match(s, m, dec)) return false;
  long long den = 1, num = std::stoll(m[2].str());
  // Each decimal digit scales both parts: 1.25 goes from 1/1 through 12/10 to 125/100.
  for (char c : m[3].str()) num = num * 10 + (c - '0'), den *= 10;
  out = Q(m[1].str().empty() ? num : -num, den);
  return true;
}

// No means that a port or clock value could not be read, Unsure that the trace cannot be taken as
// a timed lasso; why is set in both cases.
contracts::Shown to_timed(const contracts::Obligation& ob, const contracts::Trace& t, TimedLasso& out,
                          std::string& why) {
  using contracts::Shown;
  out = TimedLasso{};
  if (t.loop < 0) {
    why = "a finite trace, which the timed evaluation does not read";
    return Shown::Unsure;
  }
  std::vector<std::vector<bool>> ports;
  if (!trace_ports(ob, t, ports, why)) return Shown::No;
  Q clock, other;
  // The clock named `name` at step k, from `held` (its value before) and
  // the elapse d into the step.
  auto follow_clock = [&](const std::string& name, std::size_t k, Q held, Q d, Q& v) {
    auto it = t.changes[k].find(name);
    // Callers pass the same variable as held and v, so held must stay a by-value parameter. A
    // clock that is not printed simply advances by d.
    v = held + d;
    if (it != t.changes[k].end()) {
      const bool up = !it->second.empty() && it->second[0] == '+';
      if (!parse_q(up ? it->second.substr(1) : it->second, v)) {
        why = name + " = " + it->second + " at step " + std::to_string(k + 1) + " is no number";
        return false;
      }
      // The printed increment replaces d and is not added to it: held 2 with "+1/2" written as a
      // fraction gives 5/2, whatever d is.
      if (up) v = held + v;
    } else if (k == 0) {
      why = "no value of " + name + " at the first step";
      return false;
    }
    return true;
  };
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    TimedState s;
    s.ports = ports[k];
    s.timed_in = k > 0 && t.timed[k];
    Q d;
    if (s.timed_in && !parse_q(t.deltas[k], d)) {
      why = "the elapse into step " + std::to_string(k + 1) + " is not told";
      return Shown::Unsure;
    }
    if (k > 0) {
      const TimedState& before = out.states.back();
      // An elapse switches between instant and interval, while a discrete transition ends in an
      // instant.
      s.instant = s.timed_in ? !before.instant : true;
      s.time = before.time + d;
    }
    if (!ob.clock.empty()) {
      if (!follow_clock(ob.clock, k, clock, d, clock)) return Shown::No;
      s.clock = clock;
    }
    if (!ob.clock2.empty()) {
      if (!follow_clock(ob.clock2, k, other, d, other)) return Shown::No;
      s.other = other;
    }
    out.states.push_back(s);
  }
  out.loop = t.loop;
  out.clocked = !ob.clock.empty();
  out.two = !ob.clock2.empty();
  out.events = event_ports(ob);
  // The last step is the loop's first one again: its events are those of
  // the transition out of that one.
  const TimedState& first = out.states[static_cast<std::size_t>(t.loop)];
  TimedState& last = out.states.back();
  for (int p = 0; p < static_cast<int>(ob.names.size()); ++p)
    if ((out.events >> p & 1u) != 0) last.ports[static_cast<std::size_t>(p)] = first.ports[static_cast<std::size_t>(p)];
  // At least one transition must lie between the loop's first state and its copy, so loop 2 needs
  // 4 states. Clock values are not compared, since a clock may differ from one round to the next.
  if (out.states.size() < static_cast<std::size_t>(t.loop) + 2 || first.instant != last.instant ||
      first.ports != last.ports) {
    why = "the loop does not end on a copy of its first state";
    return Shown::Unsure;
  }
  return Shown::Yes;
}

// The events are the last ob.events names: 5 names with 2 events set bits 3 and 4, giving 24.
// Every port index must fit the bits of an unsigned.
unsigned event_ports(const contracts::Obligation& ob) {
  unsigned out = 0;
  const int ports = static_cast<int>(ob.names.size());
  for (int p = ports - ob.events; p < ports; ++p) out |= 1u << p;
  return out;
}

// Ordinary ports are read from the step itself, events from the inputs of the transition out of
// it. On failure out holds just the steps before the bad one.
bool trace_ports(const contracts::Obligation& ob, const contracts::Trace& t, std::vector<std::vector<bool>>& out,
                 std::string& why) {
  out.clear();
  const std::size_t first_event = ob.names.size() - static_cast<std::size_t>(ob.events);
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    std::vector<bool> ports;
    for (std::size_t j = 0; j < ob.names.size(); ++j) {
      const std::string& n = ob.names[j];
      if (j >= first_event) {
        // An input the transition's block does not name was never printed:
        // it is no event there.
        const bool told = k < t.inputs.size() && t.inputs[k].count(n) != 0;
        const std::string v = told ? t.inputs[k].at(n) : "FALSE";
        if (v != "TRUE" && v != "FALSE") {
          why = n + " = " + v + " is no boolean at the transition out of step " + std::to_string(k + 1);
          return false;
        }
        ports.push_back(v == "TRUE");
        continue;
      }
      auto it = t.steps[k].find(n);
      if (it == t.steps[k].end() || (it->second != "TRUE" && it->second != "FALSE")) {
        why = "no boolean value of " + n + " at step " + std::to_string(k + 1);
        return false;
      }
      ports.push_back(it->second == "TRUE");
    }
    out.push_back(ports);
  }
  return true;
}

}  // namespace hunt::timed
