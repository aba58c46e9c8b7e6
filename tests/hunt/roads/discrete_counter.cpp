// The growing-counter shapes of road "discrete" and their oracle: the
// counter's values searched step by step in a window wide enough for the
// shapes' constants.
#include "discrete_counter.h"

#include <random>
#include <vector>

namespace hunt::counter {
namespace {

// A step constraint over the counter t, %d its shift, and the next values
// it allows from v. Each allows some next value from every v, so that
// every prefix of the counter's runs goes on.
struct Step {
  const char* text;
  bool (*allows)(long v, long next, long d);
  bool grows;  // some run passes every bound (with a positive shift for the "=" ones)
};
const Step kSteps[] = {
    {"next(t) > t", [](long v, long n, long) { return n > v; }, true},
    {"t < next(t)", [](long v, long n, long) { return n > v; }, true},
    {"next(t) >= t + %d", [](long v, long n, long d) { return n >= v + d; }, true},
    {"next(t) - t >= %d", [](long v, long n, long d) { return n - v >= d; }, true},
    {"next(t) = t + %d", [](long v, long n, long d) { return n == v + d; }, true},
    {"!(next(t) <= t)", [](long v, long n, long) { return n > v; }, true},
    {"next(t) != t", [](long v, long n, long) { return n != v; }, true},
    {"next(t) < t", [](long v, long n, long) { return n < v; }, false},
    {"next(t) <= t - %d", [](long v, long n, long d) { return n <= v - d; }, false},
    // Steps whose syntax shows no next value for every state: ic3 tries a
    // few next values, kzeno and bmc keep to lassos.
    {"next(t) > t & next(t) < t + 3", [](long v, long n, long) { return n > v && n < v + 3; }, true},
    {"next(t) >= t - 1 & next(t) <= t + 1", [](long v, long n, long) { return n >= v - 1 && n <= v + 1; }, true},
    {"next(t) = t + %d | next(t) = t - 1", [](long v, long n, long d) { return n == v + d || n == v - 1; }, true},
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

// The system's guarantee over now, %c its constant: a bound on a state, on
// a step (state is null), or a liveness (neither).
struct Guarantee {
  const char* text;
  bool (*state)(long v, long c);
  bool (*step)(long v, long next, long c);
};
const Guarantee kGuarantees[] = {
    {"G (now < %c)", [](long v, long c) { return v < c; }, nullptr},
    {"G (now != %c)", [](long v, long c) { return v != c; }, nullptr},
    {"G (now >= %c)", [](long v, long c) { return v >= c; }, nullptr},
    {"G (now > %c -> X now > %c)", nullptr, [](long v, long n, long c) { return !(v > c && n <= c); }},
    {"F (now > %c)", nullptr, nullptr},
    {"G F (now > %c)", nullptr, nullptr},
};
constexpr int kGuaranteeCount = static_cast<int>(sizeof kGuarantees / sizeof kGuarantees[0]);

// The window of values searched and the steps: a violation of these
// shapes shows within a few steps of values near the constants (at most 5
// away from 0, shifts at most 2), far inside both.
constexpr long kLow = -60;
constexpr long kHigh = 60;
constexpr int kMaxSteps = 40;

std::string fill(const char* text, char mark, long value) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == mark) {
      out += std::to_string(value);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

bool allows(const Shape& s, long v, long next) { return kSteps[s.step].allows(v, next, s.shift); }

bool grows(const Shape& s) { return kSteps[s.step].grows && ((s.step != 4 && s.step != 11) || s.shift > 0); }

// Whether the state, or the step from it to next (next unused where the
// guarantee bounds a state), breaks the guarantee.
bool breaks_state(const Shape& s, long v) {
  const Guarantee& g = kGuarantees[s.guarantee];
  return g.state != nullptr && !g.state(v, s.constant);
}
bool breaks_step(const Shape& s, long v, long next) {
  const Guarantee& g = kGuarantees[s.guarantee];
  return g.step != nullptr && !g.step(v, next, s.constant);
}

}  // namespace

std::string Shape::qct() const {
  const std::string guarantee = fill(kGuarantees[this->guarantee].text, 'c', constant);
  const std::string step_text = fill(kSteps[step].text, 'd', shift);
  return "-- A counter t from " + std::to_string(start) + " moved by " + step_text +
         ", passed on as now.\n"
         "COMPONENT Sys system\n"
         "INTERFACE\n"
         "  OUTPUT PORT now : integer;\n"
         "  CONTRACT c\n"
         "    assume : TRUE;\n"
         "    guarantee : " +
         guarantee +
         ";\n"
         "REFINEMENT\n"
         "  SUB s : Ctr;\n"
         "  CONNECTION now := s.t;\n"
         "  CONTRACT c REFINEDBY s.g;\n"
         "\n"
         "COMPONENT Ctr\n"
         "INTERFACE\n"
         "  OUTPUT PORT t : integer;\n"
         "  CONTRACT g\n"
         "    assume : TRUE;\n"
         "    guarantee : t = " +
         std::to_string(start) + " & G (" + step_text + ");\n";
}

bool Shape::liveness() const {
  return kGuarantees[guarantee].state == nullptr && kGuarantees[guarantee].step == nullptr;
}

Shape make(unsigned long long seed) {
  std::mt19937_64 rng(seed);
  Shape s;
  s.start = uniform(rng, -5, 5);
  s.step = uniform(rng, 0, kStepCount - 1);
  s.shift = uniform(rng, 0, 2);
  s.guarantee = uniform(rng, 0, kGuaranteeCount - 1);
  s.constant = uniform(rng, -5, 5);
  return s;
}

std::vector<Known> oracle(const Shape& s, bool kzeno) {
  // The environment of s.g assumes TRUE: nothing violates it.
  std::vector<Known> out(2);
  // K-Zeno counts the runs along which now passes every bound: none where
  // the counter never grows, and a liveness that now meets past its
  // constant holds on each of them. Every prefix of a growing counter goes
  // on to such a run.
  if (kzeno && !grows(s)) return out;
  // The road runs the liveness shapes on K-Zeno only.
  if (s.liveness()) return out;
  std::vector<bool> now(static_cast<std::size_t>(kHigh - kLow + 1), false);
  auto at = [](long v) { return static_cast<std::size_t>(v - kLow); };
  now[at(s.start)] = true;
  for (int k = 0; k <= kMaxSteps; ++k) {
    std::vector<bool> next(now.size(), false);
    for (long v = kLow; v <= kHigh; ++v) {
      if (!now[at(v)]) continue;
      if (breaks_state(s, v)) {
        out[0] = Known{true, k};
        return out;
      }
      for (long n = kLow; n <= kHigh; ++n) {
        if (!allows(s, v, n)) continue;
        if (breaks_step(s, v, n)) {
          out[0] = Known{true, k + 1};
          return out;
        }
        next[at(n)] = true;
      }
    }
    now.swap(next);
  }
  return out;
}

bool replays(const Shape& s, const contracts::Trace& t, bool diverging, std::string& why) {
  std::vector<long> values;
  for (const auto& step : t.steps) {
    auto it = step.find("Sys.now");
    if (it == step.end()) it = step.find("Sys.s.t");
    if (it == step.end()) {
      why = "a state without now";
      return false;
    }
    try {
      values.push_back(std::stol(it->second));
    } catch (...) {
      why = "now = " + it->second + " is no integer";
      return false;
    }
  }
  // The printed lasso ends with a copy of its loop's first state.
  if (t.loop >= 0 && values.size() > static_cast<std::size_t>(t.loop) + 1 &&
      values.back() == values[static_cast<std::size_t>(t.loop)]) {
    values.pop_back();
  }
  if (values.empty() || values[0] != s.start) {
    why = "it does not start at t = " + std::to_string(s.start);
    return false;
  }
  bool broken = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    broken = broken || breaks_state(s, values[i]);
    // The step out of the last state is the loop's way back, if any.
    const bool last = i + 1 == values.size();
    if (last && t.loop < 0) break;
    long next = last ? values[static_cast<std::size_t>(t.loop)] : values[i + 1];
    if (last && diverging) {
      // K-Zeno's loop closes on every variable but time, which moves on
      // over it: each pass is the loop shifted up, and the shapes' steps
      // read only differences.
      const long first = next;
      for (long up = 1; up <= 2 * (kHigh - kLow) && next == first; ++up) {
        if (allows(s, values[i], first + up)) next = first + up;
      }
      if (next == first) {
        why = "no pass of the loop moves now on from " + std::to_string(values[i]);
        return false;
      }
    }
    if (!allows(s, values[i], next)) {
      why = "the step from " + std::to_string(values[i]) + " to " + std::to_string(next) + " breaks the constraint";
      return false;
    }
    broken = broken || breaks_step(s, values[i], next);
  }
  if (!broken) why = "no state or step of it breaks the guarantee";
  return broken;
}

}  // namespace hunt::counter
