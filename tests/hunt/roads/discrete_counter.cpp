// The growing-counter shapes of road "discrete" and their oracle: the
// counter's values searched step by step in a window wide enough for the
// shapes' constants.
#include "discrete_counter.h"

#include <algorithm>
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

// What a liveness guarantee asks of a run along which now passes every
// bound: nothing more (it passes the constant), to meet the constant on
// its way, or to stay past it from some point on.
enum class Live { None, Passes, Meets, Settles };

// The system's guarantee over now, %c its constant: a bound on a state, on
// a step (state is null), or a liveness (neither).
struct Guarantee {
  const char* text;
  bool (*state)(long v, long c);
  bool (*step)(long v, long next, long c);
  Live live;
};
const Guarantee kGuarantees[] = {
    {"G (now < %c)", [](long v, long c) { return v < c; }, nullptr, Live::None},
    {"G (now != %c)", [](long v, long c) { return v != c; }, nullptr, Live::None},
    {"G (now >= %c)", [](long v, long c) { return v >= c; }, nullptr, Live::None},
    {"G (now > %c -> X now > %c)", nullptr, [](long v, long n, long c) { return !(v > c && n <= c); }, Live::None},
    {"F (now > %c)", nullptr, nullptr, Live::Passes},
    {"G F (now > %c)", nullptr, nullptr, Live::Passes},
    {"F (now = %c)", nullptr, nullptr, Live::Meets},
    {"F G (now > %c)", nullptr, nullptr, Live::Settles},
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

// Whether a run along which now passes every bound never meets the
// constant: one that gets past it without meeting it goes on up for ever
// (every growing step allows a rise). Searched in a window a little wider
// than the start and the constant, which a path that dodges the constant
// by coming back below it does not need to leave.
bool dodges(const Shape& s) {
  const long c = s.constant;
  if (s.start == c) return false;
  if (s.start > c) return true;
  const long low = std::min<long>(s.start, c) - 10;
  const long high = c + 10;
  std::vector<bool> now(static_cast<std::size_t>(high - low + 1), false);
  auto at = [low](long v) { return static_cast<std::size_t>(v - low); };
  now[at(s.start)] = true;
  for (long k = 0; k <= 2 * (high - low); ++k) {
    std::vector<bool> next(now.size(), false);
    for (long v = low; v <= high; ++v) {
      if (!now[at(v)]) continue;
      for (long n = low; n <= high; ++n) {
        if (n == c || !allows(s, v, n)) continue;
        if (n > c) return true;
        next[at(n)] = true;
      }
    }
    now.swap(next);
  }
  return false;
}

// Whether such a run comes back to at most the constant for ever: where a
// step may lower now (the steps read differences only), it may climb ever
// higher and walk back down each time.
bool returns(const Shape& s) { return allows(s, 0, -1); }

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
  // Liveness far from the start: the engines must not pay for each value
  // on the way.
  if (s.liveness() && coin(rng, 0.3)) {
    s.start = uniform(rng, -60, 5);
    s.constant = uniform(rng, 20, 150);
  }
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
  // The road runs the liveness shapes on K-Zeno only, over the runs along
  // which now passes every bound.
  if (s.liveness()) {
    const Live live = kGuarantees[s.guarantee].live;
    out[0].violated = (live == Live::Meets && dodges(s)) || (live == Live::Settles && returns(s));
    return out;
  }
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
  // The shifts of now over one pass of a diverging loop that its way back
  // allows (the trace does not tell which one the engine took).
  std::vector<long> shifts;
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
      for (long up = next - first; up <= 2 * (kHigh - kLow); ++up) {
        if (allows(s, values[i], first + up)) shifts.push_back(up);
      }
    }
    if (!allows(s, values[i], next)) {
      why = "the step from " + std::to_string(values[i]) + " to " + std::to_string(next) + " breaks the constraint";
      return false;
    }
    broken = broken || breaks_step(s, values[i], next);
  }
  // A liveness is broken by the whole run: the stem, then each pass of the
  // loop moved up by the shift, until the loop is past the constant.
  const Live live = kGuarantees[s.guarantee].live;
  if (live == Live::Meets && t.loop >= 0 && diverging) {
    const long c = s.constant;
    const std::size_t loop = static_cast<std::size_t>(t.loop);
    bool stem_meets = false;
    for (std::size_t i = 0; i < loop; ++i) stem_meets = stem_meets || values[i] == c;
    for (std::size_t k = 0; k < shifts.size() && !broken && !stem_meets; ++k) {
      bool met = false;
      for (long pass = 0; !met; ++pass) {
        bool below = false;
        for (std::size_t i = loop; i < values.size(); ++i) {
          const long v = values[i] + pass * shifts[k];
          met = met || v == c;
          below = below || v < c;
        }
        if (!below) break;
      }
      broken = !met;
    }
  }
  if (!broken) why = "no state or step of it breaks the guarantee";
  return broken;
}

}  // namespace hunt::counter
