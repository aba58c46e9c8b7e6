// Road "timed": timed runs evaluated directly by the timed semantics, each
// cut at the grid first (the road is in timed.cpp).
#include <functional>

#include "timed.h"

namespace hunt::timed {

namespace {

Word unroll(const TimedLasso& r, int rounds) {
  Word w;
  const auto& s = r.states;
  const std::size_t loop = static_cast<std::size_t>(r.loop), last = s.size() - 1;
  w.period = s[last].time - s[loop].time;
  const Q drift = s[last].clock - s[loop].clock;
  const Q drift_other = s[last].other - s[loop].other;
  auto add = [&](std::size_t k, int round) {
    w.instant.push_back(s[k].instant);
    w.tau.push_back(s[k + 1].timed_in);
    w.time.push_back(s[k].time + w.period * round);
    w.clock.push_back(s[k].clock + drift * round);
    w.other.push_back(s[k].other + drift_other * round);
    w.ports.push_back(s[k].ports);
  };
  for (std::size_t k = 0; k < loop; ++k) add(k, 0);
  for (int m = 0; m < rounds; ++m) {
    if (m == rounds - 1) w.loop = w.size();
    for (std::size_t k = loop; k < last; ++k) add(k, m);
  }
  const int n = w.size();
  w.left = w.time;
  w.right = w.time;
  for (int p = 0; p < n; ++p) {
    if (w.instant[static_cast<std::size_t>(p)]) continue;
    w.left[static_cast<std::size_t>(p)] = w.time[static_cast<std::size_t>(p - 1)];
    w.right[static_cast<std::size_t>(p)] =
        p + 1 < n ? w.time[static_cast<std::size_t>(p + 1)] : w.time[static_cast<std::size_t>(w.loop)] + w.period;
  }
  return w;
}

// The run with every interval cut at each multiple of 1/D, D the common
// denominator of its times and clock values: the same timed run (ports
// and the clock's course unchanged), whose instants now hold every time at
// which a bounded operator or a comparison of the clock with an integer
// can change its value, so that each interval has one value of each.
// False when the cut run would be too long.
bool refine(const TimedLasso& raw, TimedLasso& out) {
  // A loop that starts at an interval: the interval of its first round
  // begins where the prefix ends, those of the later rounds where the loop
  // does, so they are not one interval a round apart. The loop then starts
  // at the instant after it (one state more, a round on).
  TimedLasso r = raw;
  if (!r.states[static_cast<std::size_t>(r.loop)].instant) {
    const TimedState &first = r.states[static_cast<std::size_t>(r.loop)], &again = r.states.back();
    TimedState next = r.states[static_cast<std::size_t>(r.loop) + 1];
    next.time = next.time + (again.time - first.time);
    next.clock = next.clock + (again.clock - first.clock);
    next.other = next.other + (again.other - first.other);
    r.states.push_back(next);
    ++r.loop;
  }
  long long d = 1;
  for (const TimedState& s : r.states) {
    d = std::lcm(d, s.time.d);
    if (r.clocked) d = std::lcm(d, s.clock.d);
    if (r.two) d = std::lcm(d, s.other.d);
    if (d > 64) return false;
  }
  const Q cell(1, d);
  out = TimedLasso{};
  out.clocked = r.clocked;
  out.two = r.two;
  const std::size_t last = r.states.size() - 1;
  for (std::size_t k = 0; k < last; ++k) {
    const TimedState& s = r.states[k];
    if (static_cast<int>(k) == r.loop) out.loop = static_cast<int>(out.states.size());
    if (s.instant) {
      out.states.push_back(s);
      continue;
    }
    const Q from = r.states[k - 1].time, to = r.states[k + 1].time;
    auto at = [&](Q time, bool instant) {
      TimedState piece = s;
      piece.instant = instant;
      piece.time = time;
      piece.clock = s.clock + (time - s.time);
      piece.other = s.other + (time - s.time);
      piece.timed_in = true;
      out.states.push_back(piece);
    };
    for (Q left = from; left < to; left = left + cell) {
      if (from < left) at(left, true);
      at(left + Q(1, 2 * d), false);
      if (out.states.size() > 3000) return false;
    }
  }
  // The copy of the loop's first state, a round on.
  TimedState copy = out.states[static_cast<std::size_t>(out.loop)];
  const TimedState &first = r.states[static_cast<std::size_t>(r.loop)], &again = r.states[last];
  copy.time = copy.time + (again.time - first.time);
  copy.clock = copy.clock + (again.clock - first.clock);
  copy.other = copy.other + (again.other - first.other);
  copy.timed_in = again.timed_in;
  out.states.push_back(copy);
  return true;
}

int next_position(const Word& w, int p) { return p + 1 < w.size() ? p + 1 : w.loop; }

// The comparison of event clock atom `a` at time t of position p (side +1
// just after t, -1 just before), read off the occurrences of its event:
// time_since from the last one at a position before p (the word holds all
// of the run up to each of its positions), time_until to the first one at
// p or after it, going round the last round until it has been seen whole.
bool event_clock_holds(const Word& w, const ClockAtom& a, int p, Q t, int side) {
  const std::size_t port = static_cast<std::size_t>(a.port);
  auto occurs = [&](int j) { return w.ports[static_cast<std::size_t>(j)][port]; };
  if (a.since) {
    for (int j = p - 1; j >= 0; --j)
      if (occurs(j)) return atom_holds(a, t - w.time[static_cast<std::size_t>(j)], side);
    return false;
  }
  Q offset;
  for (int j = p, rounds = 0; rounds < 2;) {
    // The clock falls while time passes: just after t it is just below.
    if (occurs(j)) return atom_holds(a, w.time[static_cast<std::size_t>(j)] + offset - t, -side);
    const int nj = next_position(w, j);
    if (nj <= j) offset = offset + w.period, ++rounds;
    j = nj;
  }
  return false;
}

// The rounds after which the time since an event that no longer occurs has
// passed every bound of its comparisons (at most 5) at every position.
int rounds_past_bounds(Q period) {
  int rounds = 1;
  for (Q span; span <= Q(6); span = span + period) ++rounds;
  return rounds;
}

}  // namespace

ClockAtom event_atom(bool since, char op, int bound, int event, const std::string& name) {
  const char* written = op == '<' ? "<" : op == 'l' ? "<=" : op == '=' ? "=" : op == 'g' ? ">=" : ">";
  ClockAtom a{std::string(since ? "time_since(" : "time_until(") + name + ") " + written + " " + std::to_string(bound),
              op, bound};
  a.event = event;
  a.since = since;
  return a;
}

std::vector<ClockAtom> placed(std::vector<ClockAtom> atoms, int first_event) {
  for (ClockAtom& a : atoms)
    if (a.event >= 0) a.port = first_event + a.event;
  return atoms;
}

bool equal_but(const std::vector<bool>& a, const std::vector<bool>& b, unsigned ignored) {
  if (a.size() != b.size()) return false;
  for (std::size_t p = 0; p < a.size(); ++p)
    if ((ignored >> p & 1u) == 0 && a[p] != b[p]) return false;
  return true;
}

bool atom_holds(const ClockAtom& a, Q v, int side) {
  const Q c(a.bound);
  const int cmp = v < c ? -1 : c < v ? 1 : side;  // v against c
  switch (a.op) {
    case '<':
      return cmp < 0;
    case 'l':
      return cmp <= 0;
    case '=':
      return cmp == 0;
    case 'g':
      return cmp >= 0;
    default:
      return cmp > 0;
  }
}

bool well_formed(const TimedLasso& r, std::string& why) {
  const auto& s = r.states;
  if (s.size() < 2 || r.loop < 0 || r.loop + 1 >= static_cast<int>(s.size())) {
    why = "the lasso has no loop";
    return false;
  }
  if (!s[0].instant) {
    why = "the first state is no instant";
    return false;
  }
  auto occurs = [&](const TimedState& a) {
    for (std::size_t p = 0; p < a.ports.size(); ++p)
      if ((r.events >> p & 1u) != 0 && a.ports[p]) return true;
    return false;
  };
  for (std::size_t k = 1; k < s.size(); ++k) {
    const TimedState &a = s[k - 1], &b = s[k];
    if (b.timed_in && occurs(a)) {
      why = "an event occurs at state " + std::to_string(k) + ", which a time elapse leaves";
      return false;
    }
    if (b.timed_in) {
      if (a.instant == b.instant || !(a.time < b.time) || !equal_but(a.ports, b.ports, r.events) ||
          (r.clocked && b.clock - a.clock != b.time - a.time) || (r.two && b.other - a.other != b.time - a.time)) {
        why = "the elapse into state " + std::to_string(k + 1) + " is none of the untimed model";
        return false;
      }
    } else if (!a.instant || !b.instant || a.time != b.time) {
      why = "the discrete transition into state " + std::to_string(k + 1) + " is none of the untimed model";
      return false;
    }
  }
  const TimedState &first = s[static_cast<std::size_t>(r.loop)], &again = s.back();
  if (first.instant != again.instant || first.ports != again.ports || !(first.time < again.time)) {
    why = "the loop does not come back to its first state with time gone on";
    return false;
  }
  return true;
}

// The run is cut at the grid first (refine); `raw_clock` asks the
// clock comparisons to keep their value over each of its intervals
// before, as the untimed model's own runs do.
TimedEval::Value TimedEval::holds(int f, const TimedLasso& raw, std::string& why, bool raw_clock) {
  if (!well_formed(raw, why)) return Value::Invalid;
  if (raw_clock && !clock_uniform(f, raw, why)) return Value::Invalid;
  TimedLasso r;
  if (!refine(raw, r)) {
    why = "the run's grid is too fine";
    return Value::Unsettled;
  }
  int past = 1, window = 0;
  count(f, past, window);
  const auto& s = r.states;
  const Q period = s.back().time - s[static_cast<std::size_t>(r.loop)].time;
  const Q drift = s.back().clock - s[static_cast<std::size_t>(r.loop)].clock;
  const Q drift_other = s.back().other - s[static_cast<std::size_t>(r.loop)].other;
  // Rounds until the clock, and the difference of the two clocks, have
  // left the atoms' range for good (every comparison then keeps its
  // value), the past has settled and a past window reaches back no further
  // than the rounds before.
  int rounds = past + 2;
  auto settle = [&](Q step, const std::function<Q(const TimedState&)>& value) {
    if (step == Q(0)) return 0;
    int most = 0;
    for (std::size_t k = static_cast<std::size_t>(r.loop); k + 1 < s.size(); ++k) {
      Q v = value(s[k]);
      int m = 0;
      while (m < 200 && (step.n > 0 ? v <= Q(3) : Q(-3) <= v)) v = v + step, ++m;
      most = std::max(most, m);
    }
    return most;
  };
  rounds += std::max(settle(drift, [](const TimedState& t) { return t.clock; }),
                     r.two ? settle(drift - drift_other, [](const TimedState& t) { return t.clock - t.other; }) : 0);
  for (Q span; span <= Q(window); span = span + period) ++rounds;
  // The time since an event that the loop no longer brings grows by a
  // round each round: its comparisons settle once it is past their bounds.
  std::set<int> vars;
  collect(f, vars);
  for (int v : vars) {
    if (v >= ports_ && atoms_[static_cast<std::size_t>(v - ports_)].since) {
      rounds += rounds_past_bounds(period);
      break;
    }
  }
  if (rounds > 200) {
    why = "the run's rounds do not settle soon enough";
    return Value::Unsettled;
  }
  w_ = unroll(r, rounds);
  memo_.clear();
  uniform_ = true;
  const std::vector<char>& v = eval(f);
  if (!uniform_) {
    why = uniform_why_;
    return Value::Invalid;
  }
  return v[0] ? Value::True : Value::False;
}

// Whether every clock comparison f reads keeps its value over each
// interval of the run (false with `why` where one does not).
bool TimedEval::clock_uniform(int f, const TimedLasso& r, std::string& why) const {
  std::set<int> vars;
  collect(f, vars);
  // The event clocks over the run's own intervals: unrolled until every
  // interval has been seen after each of the occurrences that can come
  // before it, and until the time since an event no longer brought is past
  // every bound.
  Word w;
  for (int v : vars) {
    if (v < ports_ || atoms_[static_cast<std::size_t>(v - ports_)].event < 0) continue;
    const ClockAtom& c = atoms_[static_cast<std::size_t>(v - ports_)];
    if (w.size() == 0) {
      w = unroll(r, 2 + rounds_past_bounds(r.states.back().time - r.states[static_cast<std::size_t>(r.loop)].time));
    }
    for (int p = 0; p < w.size(); ++p) {
      const std::size_t u = static_cast<std::size_t>(p);
      if (w.instant[u]) continue;
      const bool here = event_clock_holds(w, c, p, w.time[u], 0);
      if (event_clock_holds(w, c, p, w.left[u], 1) != here || event_clock_holds(w, c, p, w.right[u], -1) != here) {
        why = c.text + " changes its value inside the interval at position " + std::to_string(p + 1) +
              " of the unrolled run";
        return false;
      }
    }
  }
  for (std::size_t k = 1; k + 1 < r.states.size(); ++k) {
    const TimedState& s = r.states[k];
    if (s.instant) continue;
    const Q from = r.states[k - 1].clock, to = r.states[k + 1].clock;
    for (int v : vars) {
      if (v < ports_) continue;
      const ClockAtom& c = atoms_[static_cast<std::size_t>(v - ports_)];
      // A difference keeps its value while time elapses; an event clock
      // is not the clock's.
      if (c.diff || c.event >= 0) continue;
      const bool here = atom_holds(c, s.clock);
      if (atom_holds(c, from, 1) != here || atom_holds(c, to, -1) != here) {
        why = "the clock passes " + std::to_string(c.bound) + " inside the interval of state " + std::to_string(k + 1);
        return false;
      }
    }
  }
  return true;
}

void TimedEval::collect(int f, std::set<int>& vars) const {
  const ltl::Pool::Node& n = pool_.node(f);
  if (n.op == Op::Var) vars.insert(n.var);
  if (n.a >= 0) collect(n.a, vars);
  if (n.b >= 0) collect(n.b, vars);
}

void TimedEval::count(int f, int& past, int& window) const {
  const ltl::Pool::Node& n = pool_.node(f);
  if (n.op == Op::Yesterday || n.op == Op::WeakYesterday || n.op == Op::Once || n.op == Op::Historically ||
      n.op == Op::Since || n.op == Op::Triggered || n.op == Op::BoundedSince)
    ++past;
  if (n.op == Op::BoundedOnce || n.op == Op::BoundedHistorically || n.op == Op::BoundedSince)
    window += n.hi == ltl::Pool::kForever ? n.lo : n.hi;
  if (n.a >= 0) count(n.a, past, window);
  if (n.b >= 0) count(n.b, past, window);
}

// F [0, k] b at the point, b's values in `b`, the scan starting at p;
// with `a`, a U [0, k] b: up to the first position of b, a holds at
// every one before it, and at it too where it is an interval.
bool TimedEval::future(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a) const {
  if (b[static_cast<std::size_t>(p)]) return true;
  Q offset;
  int j = p;
  for (int steps = 0; steps < 100000; ++steps) {
    if (a != nullptr && !(*a)[static_cast<std::size_t>(j)]) return false;
    const int nj = next(j);
    if (nj <= j) offset = offset + w_.period;
    j = nj;
    const std::size_t u = static_cast<std::size_t>(j);
    const bool interval = !w_.instant[u];
    const Q d = (interval ? w_.left[u] : w_.time[u]) + offset - at.t;
    if (Q(k) < d) return false;
    if (!b[u]) continue;
    if (a != nullptr && interval && !(*a)[u]) return false;
    if (d < Q(k)) return true;
    return interval ? at.side == 1 : at.side >= 0;
  }
  return false;
}

// F [lo, +oo] b at the point: b at some time lo or more ahead. The scan
// ends once it has gone round the last round twice and is more than a
// round past lo ahead: the round just seen, all of it that far ahead,
// repeats for ever.
bool TimedEval::future_from(const std::vector<char>& b, int p, Point at, int lo) const {
  Q offset;
  for (int j = p, steps = 0; steps < 1000000; ++steps) {
    const std::size_t u = static_cast<std::size_t>(j);
    const bool interval = !w_.instant[u];
    if (w_.period * 2 <= offset && Q(lo) + w_.period < (interval ? w_.left[u] : w_.time[u]) + offset - at.t)
      return false;
    if (b[u]) {
      const Q d = (interval ? w_.right[u] : w_.time[u]) + offset - at.t;
      if (Q(lo) < d || (d == Q(lo) && (interval ? at.side == -1 : at.side <= 0))) return true;
    }
    const int nj = next(j);
    if (nj <= j) offset = offset + w_.period;
    j = nj;
  }
  return false;
}

// O [lo, +oo] b at the point: b at some time lo or more before.
bool TimedEval::once_from(const std::vector<char>& b, int p, Point at, int lo) const {
  for (int j = p; j >= 0; --j) {
    const std::size_t u = static_cast<std::size_t>(j);
    if (!b[u]) continue;
    const bool interval = !w_.instant[u];
    const Q d = at.t - (interval ? w_.left[u] : w_.time[u]);
    if (Q(lo) < d || (d == Q(lo) && (interval ? at.side == 1 : at.side >= 0))) return true;
  }
  return false;
}

// O [0, k] b at the point; with `a`, a S [0, k] b.
bool TimedEval::once(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a) const {
  for (int j = p; j >= 0; --j) {
    const std::size_t u = static_cast<std::size_t>(j);
    if (!b[u]) {
      if (a != nullptr && !(*a)[u]) return false;
      continue;
    }
    if (j == p) return true;
    const bool interval = !w_.instant[u];
    if (a != nullptr && interval && !(*a)[u]) return false;
    const Q d = at.t - (interval ? w_.right[u] : w_.time[u]);
    if (d < Q(k)) return true;
    return d == Q(k) && (interval ? at.side == -1 : at.side <= 0);
  }
  return false;
}

const std::vector<char>& TimedEval::eval(int f) {
  auto it = memo_.find(f);
  if (it != memo_.end()) return it->second;
  const ltl::Pool::Node n = pool_.node(f);
  const std::vector<char>* pa = n.a >= 0 ? &eval(n.a) : nullptr;
  const std::vector<char>* pb = n.b >= 0 ? &eval(n.b) : nullptr;
  const int size = w_.size();
  std::vector<char> out(static_cast<std::size_t>(size), 0);
  auto A = [&](int p) { return (*pa)[static_cast<std::size_t>(p)] != 0; };
  auto B = [&](int p) { return (*pb)[static_cast<std::size_t>(p)] != 0; };
  auto I = [&](int p) { return w_.instant[static_cast<std::size_t>(p)]; };
  auto T = [&](int p) { return w_.tau[static_cast<std::size_t>(p)]; };
  auto each = [&](const std::function<bool(int)>& g) {
    for (int p = 0; p < size; ++p) out[static_cast<std::size_t>(p)] = g(p);
  };
  // Future operators: fixpoints round the last round, least or greatest.
  auto fix = [&](bool least, const std::function<bool(int, bool)>& step) {
    std::fill(out.begin(), out.end(), least ? 0 : 1);
    for (bool changed = true; changed;) {
      changed = false;
      for (int p = size - 1; p >= 0; --p) {
        const char v = step(p, out[static_cast<std::size_t>(next(p))] != 0);
        if (v != out[static_cast<std::size_t>(p)]) out[static_cast<std::size_t>(p)] = v, changed = true;
      }
    }
  };
  // Past operators: forward from the first position.
  auto forward = [&](const std::function<bool(int, bool)>& step, bool before) {
    for (int p = 0; p < size; ++p)
      out[static_cast<std::size_t>(p)] = step(p, p == 0 ? before : out[static_cast<std::size_t>(p - 1)] != 0);
  };
  // The bounded operators over the operand (b, with a before it for U
  // and S), or over its negation, negated (G and H).
  auto bounded = [&](bool past, bool negate) {
    std::vector<char> a = pb != nullptr ? *pb : *pa;
    if (negate)
      for (char& c : a) c = !c;
    const std::vector<char>* before = pb != nullptr ? pa : nullptr;
    for (int p = 0; p < size; ++p) {
      const std::size_t u = static_cast<std::size_t>(p);
      auto at = [&](Point x) {
        if (n.hi == ltl::Pool::kForever) return past ? once_from(a, p, x, n.lo) : future_from(a, p, x, n.lo);
        return past ? once(a, p, x, n.hi, before) : future(a, p, x, n.hi, before);
      };
      bool v;
      if (I(p)) {
        v = at({w_.time[u], 0});
      } else {
        v = at({w_.left[u], 1});
        if (v != at({w_.right[u], -1}) && uniform_) {
          uniform_ = false;
          uniform_why_ = "the interval at position " + std::to_string(p + 1) +
                         " of the unrolled run changes the value of " + pool_.text(f, names());
        }
      }
      out[u] = negate ? !v : v;
    }
  };
  switch (n.op) {
    case Op::True:
      std::fill(out.begin(), out.end(), 1);
      break;
    case Op::False:
      break;
    case Op::Var:
      if (n.var < ports_) {
        each([&](int p) { return w_.ports[static_cast<std::size_t>(p)][static_cast<std::size_t>(n.var)]; });
      } else {
        // In an interval the clock moves from its value at the instant
        // before to the one at the instant after: the comparison must
        // keep its value in between (the untimed model splits the
        // interval where it would not), which it has at the sample.
        const ClockAtom& c = atoms_[static_cast<std::size_t>(n.var - ports_)];
        if (c.event >= 0) {
          // An event clock too moves inside an interval: one value over it.
          each([&](int p) {
            const std::size_t u = static_cast<std::size_t>(p);
            const bool v = event_clock_holds(w_, c, p, w_.time[u], 0);
            if (w_.instant[u]) return v;
            if ((event_clock_holds(w_, c, p, w_.left[u], 1) != v ||
                 event_clock_holds(w_, c, p, w_.right[u], -1) != v) &&
                uniform_) {
              uniform_ = false;
              uniform_why_ = c.text + " changes its value inside the interval at position " + std::to_string(p + 1) +
                             " of the unrolled run";
            }
            return v;
          });
          break;
        }
        each([&](int p) {
          const std::size_t u = static_cast<std::size_t>(p);
          const bool v = atom_at(c, w_.clock[u], w_.other[u]);
          if (w_.instant[u] || c.diff) return v;
          const Q from = w_.clock[u] - (w_.time[u] - w_.left[u]), to = w_.clock[u] + (w_.right[u] - w_.time[u]);
          if ((atom_holds(c, from, 1) != v || atom_holds(c, to, -1) != v) && uniform_) {
            uniform_ = false;
            uniform_why_ = "the clock passes " + std::to_string(c.bound) + " inside the interval at position " +
                           std::to_string(p + 1) + " of the unrolled run";
          }
          return v;
        });
      }
      break;
    case Op::Not:
      each([&](int p) { return !A(p); });
      break;
    case Op::And:
      each([&](int p) { return A(p) && B(p); });
      break;
    case Op::Or:
      each([&](int p) { return A(p) || B(p); });
      break;
    case Op::Implies:
      each([&](int p) { return !A(p) || B(p); });
      break;
    case Op::Iff:
      each([&](int p) { return A(p) == B(p); });
      break;
    case Op::Next:
      each([&](int p) { return !T(p) && A(next(p)); });
      break;
    case Op::Yesterday:
      each([&](int p) { return p > 0 && !T(p - 1) && A(p - 1); });
      break;
    case Op::WeakYesterday:
      each([&](int p) { return (!I(p) && A(p)) || (p > 0 && !I(p - 1) && A(p - 1)); });
      break;
    case Op::Future:
      fix(true, [&](int p, bool nx) { return A(p) || nx; });
      break;
    case Op::Globally:
      fix(false, [&](int p, bool nx) { return A(p) && nx; });
      break;
    case Op::Releases:
    case Op::Triggered: {
      // !(!a U !b), and the same with S: the contract language's duals.
      const Op dual = n.op == Op::Releases ? Op::Until : Op::Since;
      const std::vector<char>& d = eval(pool_.binary(dual, pool_.mk_not(n.a), pool_.mk_not(n.b)));
      each([&](int p) { return !d[static_cast<std::size_t>(p)]; });
      break;
    }
    case Op::Until:
      // b now, or a on to a position where b holds with a, or at an instant.
      fix(true, [&](int p, bool nx) { return (B(p) && (A(p) || I(p))) || (A(p) && nx); });
      each([&, u = out](int p) { return B(p) || u[static_cast<std::size_t>(p)]; });
      break;
    case Op::Since:
      forward([&](int p, bool before) { return (B(p) && (A(p) || I(p))) || (A(p) && before); }, false);
      each([&, s = out](int p) { return B(p) || s[static_cast<std::size_t>(p)]; });
      break;
    case Op::Once:
      forward([&](int p, bool before) { return A(p) || before; }, false);
      break;
    case Op::Historically:
      forward([&](int p, bool before) { return A(p) && before; }, true);
      break;
    case Op::BoundedFuture:
      bounded(false, false);
      break;
    case Op::BoundedGlobally:
      bounded(false, true);
      break;
    case Op::BoundedOnce:
      bounded(true, false);
      break;
    case Op::BoundedHistorically:
      bounded(true, true);
      break;
    case Op::BoundedUntil:
      bounded(false, false);
      break;
    case Op::BoundedSince:
      bounded(true, false);
      break;
  }
  return memo_[f] = std::move(out);
}

std::vector<std::string> TimedEval::names() const {
  std::vector<std::string> v;
  for (int p = 0; p < ports_; ++p) v.push_back("p" + std::to_string(p));
  for (const ClockAtom& a : atoms_) v.push_back("(" + atom_text(a, "t", "u") + ")");
  return v;
}

std::string atom_text(const ClockAtom& a, const std::string& c, const std::string& d) {
  std::string t = a.text;
  for (std::size_t at = t.find("%c"); at != std::string::npos; at = t.find("%c")) t.replace(at, 2, c);
  for (std::size_t at = t.find("%d"); at != std::string::npos; at = t.find("%d")) t.replace(at, 2, d);
  return t;
}

}  // namespace hunt::timed
