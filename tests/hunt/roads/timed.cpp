// Road "timed": refinement checks in the timed domain by SMT bmc and ic3 on
// random hierarchies with LTL contracts over boolean ports, a clock port
// compared with small integers and bounded operators (F, G, O, H, U and S
// over [0, k], F, G, O and H over [lo, +oo]), against each other and
// against an oracle of two halves. The hunts' own untiming (point instants
// and open intervals, timed and discrete transitions, ports held while
// time elapses, time diverging) and tableau decide each obligation, exactly
// where it reads neither the clock nor a bound and over an abstraction of
// those otherwise (its unsatisfiability proves the obligation); a search of
// timed runs on a grid of quarters, each cut at the grid and evaluated by
// the timed semantics itself, finds the violations. Every counterexample
// is read back as a timed run and evaluated the same way.
#include <algorithm>
#include <functional>
#include <numeric>
#include <regex>
#include <set>

#include "contracts.h"
#include "hunt.h"

namespace hunt {
namespace {

using contracts::Hierarchy;
using ltl::Op;

// The untimed form of an obligation over its variables: 0..held-1 are
// ports, held across elapses; held..held+free-1 are comparisons of the
// clock, which an elapse moves; then n = held + free, the instant flag
// (true in point instants, false in the open intervals between them) and
// n + 1, the flag of a timed transition out of the current state. A
// bounded operator and a clock comparison are abstracted: the first by a
// fresh variable bound to its operand by what holds of it at any time
// (F [0, k] p follows from p and gives F p, ...), the second by what
// holds of a clock that only grows while time elapses; the untimed
// formula then admits more runs than the timed one, so that its
// unsatisfiability still proves the obligation, and `exact` tells
// whether it admits no more.
class Untimer {
 public:
  Untimer(ltl::Pool& pool, int held, int free)
      : pool_(pool),
        held_(held),
        iota_(pool.var(held + free)),
        tau_(pool.var(held + free + 1)),
        next_(held + free + 2) {
    // The untimed model: the first state is an instant; a timed transition
    // goes from an instant into an interval or back and holds every port;
    // a discrete one joins two instants; time diverges, so timed
    // transitions never stop.
    const int flips = pool.mk_not(pool.binary(Op::Iff, iota_, pool.unary(Op::Next, iota_)));
    int hold = pool.constant(true);
    for (int p = 0; p < held; ++p) {
      hold = pool.mk_and(hold, pool.binary(Op::Iff, pool.var(p), pool.unary(Op::Next, pool.var(p))));
    }
    const int timed = pool.mk_implies(tau_, pool.mk_and(flips, hold));
    const int discrete = pool.mk_implies(pool.mk_not(tau_), pool.mk_and(iota_, pool.unary(Op::Next, iota_)));
    model_ = pool.mk_and(iota_, pool.unary(Op::Globally, pool.mk_and(timed, discrete)));
    model_ = pool.mk_and(model_, pool.unary(Op::Globally, pool.unary(Op::Future, tau_)));
  }
  int variables() const { return next_; }
  int iota() const { return iota_; }
  int tau() const { return tau_; }
  bool exact() const { return exact_; }
  // Adds G f to the model (all such f under one G, which keeps the
  // tableau small).
  void assume(int f) { axioms_ = pool_.mk_and(axioms_, f); }

  // The runs of the untimed model on which the obligation f holds.
  int violations(int f) {
    const int u = untime(f);
    const int model =
        axioms_ == pool_.constant(true) ? model_ : pool_.mk_and(model_, pool_.unary(Op::Globally, axioms_));
    return pool_.mk_and(model, u);
  }

 private:
  int untime(int f) {
    auto it = memo_.find(f);
    if (it != memo_.end()) return it->second;
    const ltl::Pool::Node n = pool_.node(f);
    const int a = n.a >= 0 ? untime(n.a) : -1;
    const int b = n.b >= 0 ? untime(n.b) : -1;
    const int not_tau = pool_.mk_not(tau_);
    int r = -1;
    switch (n.op) {
      case Op::Var:
        if (n.var >= held_) exact_ = false;
        r = f;
        break;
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
      case Op::Releases:
      case Op::Triggered:  // the contract language's a V b is !(!a U !b), and T the same with S
        r = pool_.mk_not(
            untime(pool_.binary(n.op == Op::Releases ? Op::Until : Op::Since, pool_.mk_not(n.a), pool_.mk_not(n.b))));
        break;
      case Op::BoundedUntil:
      case Op::BoundedSince: {
        // b now gives it; it gives a U b (a S b).
        exact_ = false;
        r = pool_.var(next_++);
        assume(pool_.mk_implies(b, r));
        assume(pool_.mk_implies(r, untime(pool_.binary(n.op == Op::BoundedUntil ? Op::Until : Op::Since, n.a, n.b))));
        break;
      }
      case Op::BoundedFuture:
      case Op::BoundedOnce:
      case Op::BoundedGlobally:
      case Op::BoundedHistorically: {
        exact_ = false;
        r = pool_.var(next_++);
        const bool any = n.op == Op::BoundedFuture || n.op == Op::BoundedOnce;
        const bool past = n.op == Op::BoundedOnce || n.op == Op::BoundedHistorically;
        const Op unbounded = any ? (past ? Op::Once : Op::Future) : (past ? Op::Historically : Op::Globally);
        // Somewhere within the window, or everywhere in it: between the
        // operand now and the operand at some (every) time at all; from
        // lo on, between the operand at some (every) time and the operand
        // again and again (from some time on).
        if (n.hi == ltl::Pool::kForever) {
          if (any) assume(pool_.mk_implies(r, pool_.unary(unbounded, a)));
          if (n.op == Op::BoundedFuture)
            assume(pool_.mk_implies(pool_.unary(Op::Globally, pool_.unary(Op::Future, a)), r));
          if (!any) assume(pool_.mk_implies(pool_.unary(unbounded, a), r));
          if (n.op == Op::BoundedGlobally)
            assume(pool_.mk_implies(r, pool_.unary(Op::Future, pool_.unary(Op::Globally, a))));
        } else if (any) {
          assume(pool_.mk_implies(a, r));
          assume(pool_.mk_implies(r, pool_.unary(unbounded, a)));
        } else {
          assume(pool_.mk_implies(r, a));
          assume(pool_.mk_implies(pool_.unary(unbounded, a), r));
        }
        break;
      }
      default:
        r = n.a < 0 ? f : pool_.binary(n.op, a, b);
        break;
    }
    memo_[f] = r;
    return r;
  }

  ltl::Pool& pool_;
  int held_;
  int iota_, tau_;
  int next_;
  bool exact_ = true;
  int model_;
  int axioms_ = pool_.constant(true);
  std::map<int, int> memo_;
};

// ---- Timed runs and their direct evaluation ---------------------------------

// An exact rational: times, elapses and clock values.
struct Q {
  long long n = 0, d = 1;
  Q() = default;
  Q(long long num, long long den = 1) : n(num), d(den) {
    if (d < 0) n = -n, d = -d;
    const long long g = std::gcd(n < 0 ? -n : n, d);
    if (g > 1) n /= g, d /= g;
  }
  friend Q operator+(Q a, Q b) { return Q(a.n * b.d + b.n * a.d, a.d * b.d); }
  friend Q operator-(Q a, Q b) { return Q(a.n * b.d - b.n * a.d, a.d * b.d); }
  friend Q operator*(Q a, long long k) { return Q(a.n * k, a.d); }
  friend bool operator<(Q a, Q b) { return a.n * b.d < b.n * a.d; }
  friend bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
  friend bool operator!=(Q a, Q b) { return !(a == b); }
  friend bool operator<=(Q a, Q b) { return !(b < a); }
  std::string text() const { return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d); }
};

// A number as teld prints it: "2", "-1.0", "0.25", "f'7/8".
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
  for (char c : m[3].str()) num = num * 10 + (c - '0'), den *= 10;
  out = Q(m[1].str().empty() ? num : -num, den);
  return true;
}

// The comparisons of the clock that contracts are made of.
struct ClockAtom {
  const char* text;  // over the clock written %c
  char op;           // '<', 'l' (<=), '=', 'g' (>=), '>'
  int bound;
};
const std::vector<ClockAtom> kClockAtoms{
    {"%c >= 1", 'g', 1}, {"%c < 1", '<', 1}, {"%c > 0", '>', 0}, {"%c <= 2", 'l', 2},
    {"%c = 1", '=', 1},  {"%c > 2", '>', 2}, {"%c < 2", '<', 2}, {"%c >= 0", 'g', 0},
};
// The comparison at v, or (side +1, -1) just above or just below v.
bool atom_holds(const ClockAtom& a, Q v, int side = 0) {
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

// A run of the untimed model with its numbers: each state an instant, or
// the sample point of an open interval between two instants; the last
// state is the loop's first one a round later (the same instant flag and
// ports; time, and the clock where it diverges, moved on).
struct TimedState {
  bool instant = true;
  Q time, clock;
  std::vector<bool> ports;
  bool timed_in = false;  // entered by a time elapse
};
struct TimedLasso {
  std::vector<TimedState> states;
  int loop = 0;
  bool clocked = true;  // the states' clock values are told
  int length() const { return static_cast<int>(states.size()) - 1; }
};

// Whether the lasso is a run of the untimed model: a first instant; each
// elapse positive, from an instant into an interval or back, ports held,
// the clock moved by it; each discrete transition between instants at one
// time; the round back to the loop positive in time (time diverges).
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
  for (std::size_t k = 1; k < s.size(); ++k) {
    const TimedState &a = s[k - 1], &b = s[k];
    if (b.timed_in) {
      if (a.instant == b.instant || !(a.time < b.time) || a.ports != b.ports ||
          (r.clocked && b.clock - a.clock != b.time - a.time)) {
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

// The lasso unrolled until its rounds repeat, as positions: a state of
// some round; the last round goes back to its own first position, `period`
// later. Each round moves the clock on by the lasso's divergence (what the
// clock gained from the loop's first state to its copy), as the engines'
// diverging variables do.
struct Word {
  std::vector<bool> instant, tau;
  std::vector<Q> time, clock, left, right;  // left, right: an interval's ends
  std::vector<std::vector<bool>> ports;
  int loop = 0;
  Q period;
  int size() const { return static_cast<int>(time.size()); }
};

Word unroll(const TimedLasso& r, int rounds) {
  Word w;
  const auto& s = r.states;
  const std::size_t loop = static_cast<std::size_t>(r.loop), last = s.size() - 1;
  w.period = s[last].time - s[loop].time;
  const Q drift = s[last].clock - s[loop].clock;
  auto add = [&](std::size_t k, int round) {
    w.instant.push_back(s[k].instant);
    w.tau.push_back(s[k + 1].timed_in);
    w.time.push_back(s[k].time + w.period * round);
    w.clock.push_back(s[k].clock + drift * round);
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
    r.states.push_back(next);
    ++r.loop;
  }
  long long d = 1;
  for (const TimedState& s : r.states) {
    d = std::lcm(d, s.time.d);
    if (r.clocked) d = std::lcm(d, s.clock.d);
    if (d > 64) return false;
  }
  const Q cell(1, d);
  out = TimedLasso{};
  out.clocked = r.clocked;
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
  copy.timed_in = again.timed_in;
  out.states.push_back(copy);
  return true;
}

// The obligation's value on a timed run, read off its states as the
// timed domain defines each operator: X and Y across discrete transitions
// only, Y~ the value in the interval just before, U and S where the left
// operand holds in the interval before an instant of the right one, and
// the bounded operators by lengths of time, F [0, k] p where p holds at
// some time within k of the current one (an instant at k counts, an
// interval counts where it starts before k). A bounded operator must have
// one value on the whole of an interval (the untimed model splits an
// interval where it would change); a run where it has not is no run of
// the untimed model, and `uniform` says so.
class TimedEval {
 public:
  TimedEval(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms)
      : pool_(pool), ports_(ports), atoms_(atoms) {}

  // Whether f holds at the run's start; false with `why` when the run is
  // none of the untimed model, or its rounds do not settle.
  enum class Value { True, False, Invalid, Unsettled };
  // The run is cut at the grid first (refine); `raw_clock` asks the
  // clock comparisons to keep their value over each of its intervals
  // before, as the untimed model's own runs do.
  Value holds(int f, const TimedLasso& raw, std::string& why, bool raw_clock = false) {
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
    // Rounds until the clock has left the atoms' range for good (every
    // comparison then keeps its value), the past has settled and a past
    // window reaches back no further than the rounds before.
    int rounds = past + 2;
    if (drift != Q(0)) {
      int settle = 0;
      for (std::size_t k = static_cast<std::size_t>(r.loop); k + 1 < s.size(); ++k) {
        Q v = s[k].clock;
        int m = 0;
        while (m < 200 && (drift.n > 0 ? v <= Q(3) : Q(-1) <= v)) v = v + drift, ++m;
        settle = std::max(settle, m);
      }
      rounds += settle;
    }
    for (Q span; span <= Q(window); span = span + period) ++rounds;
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

 private:
  // Whether every clock comparison f reads keeps its value over each
  // interval of the run (false with `why` where one does not).
  bool clock_uniform(int f, const TimedLasso& r, std::string& why) const {
    std::set<int> vars;
    collect(f, vars);
    for (std::size_t k = 1; k + 1 < r.states.size(); ++k) {
      const TimedState& s = r.states[k];
      if (s.instant) continue;
      const Q from = r.states[k - 1].clock, to = r.states[k + 1].clock;
      for (int v : vars) {
        if (v < ports_) continue;
        const ClockAtom& c = atoms_[static_cast<std::size_t>(v - ports_)];
        const bool here = atom_holds(c, s.clock);
        if (atom_holds(c, from, 1) != here || atom_holds(c, to, -1) != here) {
          why =
              "the clock passes " + std::to_string(c.bound) + " inside the interval of state " + std::to_string(k + 1);
          return false;
        }
      }
    }
    return true;
  }
  void collect(int f, std::set<int>& vars) const {
    const ltl::Pool::Node& n = pool_.node(f);
    if (n.op == Op::Var) vars.insert(n.var);
    if (n.a >= 0) collect(n.a, vars);
    if (n.b >= 0) collect(n.b, vars);
  }

  void count(int f, int& past, int& window) const {
    const ltl::Pool::Node& n = pool_.node(f);
    if (n.op == Op::Yesterday || n.op == Op::WeakYesterday || n.op == Op::Once || n.op == Op::Historically ||
        n.op == Op::Since || n.op == Op::Triggered || n.op == Op::BoundedSince)
      ++past;
    if (n.op == Op::BoundedOnce || n.op == Op::BoundedHistorically || n.op == Op::BoundedSince)
      window += n.hi == ltl::Pool::kForever ? n.lo : n.hi;
    if (n.a >= 0) count(n.a, past, window);
    if (n.b >= 0) count(n.b, past, window);
  }

  int next(int p) const { return p + 1 < w_.size() ? p + 1 : w_.loop; }

  // A point of a position: an instant's time, or an end of an interval
  // approached from inside (side +1: just after its start, -1: just
  // before its end).
  struct Point {
    Q t;
    int side;
  };

  // F [0, k] b at the point, b's values in `b`, the scan starting at p;
  // with `a`, a U [0, k] b: up to the first position of b, a holds at
  // every one before it, and at it too where it is an interval.
  bool future(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a = nullptr) const {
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
  bool future_from(const std::vector<char>& b, int p, Point at, int lo) const {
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
  bool once_from(const std::vector<char>& b, int p, Point at, int lo) const {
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
  bool once(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a = nullptr) const {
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

  const std::vector<char>& eval(int f) {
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
          each([&](int p) {
            const std::size_t u = static_cast<std::size_t>(p);
            const bool v = atom_holds(c, w_.clock[u]);
            if (w_.instant[u]) return v;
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

  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int p = 0; p < ports_; ++p) v.push_back("p" + std::to_string(p));
    for (const ClockAtom& a : atoms_) {
      std::string t = a.text;
      t.replace(t.find("%c"), 2, "t");
      v.push_back("(" + t + ")");
    }
    return v;
  }

  ltl::Pool& pool_;
  int ports_;
  std::vector<ClockAtom> atoms_;
  Word w_;
  std::map<int, std::vector<char>> memo_;
  bool uniform_ = true;
  std::string uniform_why_;
};

// ---- The search for violations -------------------------------------------------

// Random runs of the untimed model whose times and clock values lie on a
// grid of quarters, each either free or following a skeleton (the
// abstraction's witness: its ports, instants and transitions, with clock
// values and elapses chosen to match its clock comparisons where they
// can), until one violates the obligation. Finding none decides nothing.
class Search {
 public:
  Search(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms)
      : eval_(pool, ports, atoms), ports_(ports), atoms_(atoms) {}

  bool find(int f, const ltl::Lasso* skeleton, int tries, std::mt19937_64& rng, TimedLasso& out) {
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

 private:
  static Q clock_value(std::mt19937_64& rng) { return Q(uniform(rng, -4, 14), 4); }
  static Q elapse(std::mt19937_64& rng) { return Q(pick(rng, std::vector<int>{1, 2, 3, 4, 6, 8, 10, 12}), 4); }

  // Whether clock value v gives the skeleton step's comparisons.
  bool matches(const std::vector<bool>& step, Q v) const {
    for (std::size_t j = 0; j < atoms_.size(); ++j)
      if (atom_holds(atoms_[j], v) != step[static_cast<std::size_t>(ports_) + j]) return false;
    return true;
  }
  // A clock value for the step, or (from `base`) an elapse to it.
  Q pick_value(std::mt19937_64& rng, const std::vector<bool>& step) const {
    for (int i = 0; i < 20; ++i) {
      const Q v = clock_value(rng);
      if (matches(step, v)) return v;
    }
    return clock_value(rng);
  }
  Q pick_elapse(std::mt19937_64& rng, const std::vector<bool>& step, Q base) const {
    for (int i = 0; i < 20; ++i) {
      const Q d = elapse(rng);
      if (matches(step, base + d)) return d;
    }
    return elapse(rng);
  }

  bool follow(const ltl::Lasso& sk, std::mt19937_64& rng, TimedLasso& r) const {
    const std::size_t iota = static_cast<std::size_t>(ports_) + atoms_.size(), tau = iota + 1;
    const int n = sk.length();
    r = TimedLasso{};
    r.loop = sk.loop;
    // State k of the skeleton, entered from state `from` (none for the first).
    auto state = [&](int k, const TimedState* before, int from) {
      const auto& v = sk.values[static_cast<std::size_t>(k)];
      TimedState s;
      s.instant = v[iota];
      s.ports.assign(v.begin(), v.begin() + ports_);
      if (before == nullptr) {
        s.clock = pick_value(rng, v);
      } else if (sk.values[static_cast<std::size_t>(from)][tau]) {
        s.timed_in = true;
        const Q d = pick_elapse(rng, v, before->clock);
        s.time = before->time + d;
        s.clock = before->clock + d;
      } else {
        s.time = before->time;
        s.clock = coin(rng) && matches(v, before->clock) ? before->clock : pick_value(rng, v);
      }
      return s;
    };
    r.states.push_back(state(0, nullptr, -1));
    for (int k = 1; k < n; ++k) r.states.push_back(state(k, &r.states.back(), k - 1));
    // The copy of the loop's first state, entered by the last transition.
    TimedState copy = state(sk.loop, &r.states.back(), n - 1);
    if (!copy.timed_in && coin(rng)) copy.clock = r.states[static_cast<std::size_t>(sk.loop)].clock;
    r.states.push_back(copy);
    std::string why;
    return well_formed(r, why);
  }

  bool random_run(std::mt19937_64& rng, TimedLasso& r) const {
    r = TimedLasso{};
    const int n = uniform(rng, 1, 6);
    auto ports = [&] {
      std::vector<bool> v;
      for (int p = 0; p < ports_; ++p) v.push_back(coin(rng));
      return v;
    };
    TimedState s;
    s.ports = ports();
    s.clock = clock_value(rng);
    r.states.push_back(s);
    for (int k = 1; k < n; ++k) {
      TimedState t = r.states.back();
      t.timed_in = !t.instant || coin(rng);
      if (t.timed_in) {
        const Q d = elapse(rng);
        t.time = t.time + d;
        t.clock = t.clock + d;
        t.instant = !t.instant;
      } else {
        t.ports = ports();
        if (coin(rng, 0.6)) t.clock = clock_value(rng);
      }
      r.states.push_back(t);
    }
    // Close the loop on a state it can go back to.
    const TimedState& last = r.states.back();
    std::vector<int> loops;
    for (int l = 0; l < n; ++l) {
      const TimedState& first = r.states[static_cast<std::size_t>(l)];
      if (last.instant != first.instant ? last.ports == first.ports : last.instant) loops.push_back(l);
    }
    if (loops.empty()) return false;
    r.loop = pick(rng, loops);
    TimedState copy = r.states[static_cast<std::size_t>(r.loop)];
    if (last.instant != copy.instant) {
      const Q d = elapse(rng);
      copy.timed_in = true;
      copy.time = last.time + d;
      copy.clock = last.clock + d;
    } else {
      copy.timed_in = false;
      copy.time = last.time;
      const int how = uniform(rng, 0, 2);  // the clock kept, diverging or set anew
      if (how == 1) copy.clock = copy.clock + (copy.time - r.states[static_cast<std::size_t>(r.loop)].time);
      if (how == 2) copy.clock = clock_value(rng);
    }
    r.states.push_back(copy);
    std::string why;
    return well_formed(r, why);
  }

  TimedEval eval_;
  int ports_;
  std::vector<ClockAtom> atoms_;
};

// A counterexample of teld as a timed run: ports as printed, instants
// rebuilt from the transitions, times from the elapses, the clock followed
// through what each step prints of it.
contracts::Shown to_timed(const contracts::Obligation& ob, const contracts::Trace& t, TimedLasso& out,
                          std::string& why) {
  using contracts::Shown;
  out = TimedLasso{};
  if (t.loop < 0) {
    why = "a finite trace, which the timed evaluation does not read";
    return Shown::Unsure;
  }
  Q clock;
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    TimedState s;
    for (const std::string& n : ob.names) {
      auto it = t.steps[k].find(n);
      if (it == t.steps[k].end() || (it->second != "TRUE" && it->second != "FALSE")) {
        why = "no boolean value of " + n + " at step " + std::to_string(k + 1);
        return Shown::No;
      }
      s.ports.push_back(it->second == "TRUE");
    }
    s.timed_in = k > 0 && t.timed[k];
    Q d;
    if (s.timed_in && !parse_q(t.deltas[k], d)) {
      why = "the elapse into step " + std::to_string(k + 1) + " is not told";
      return Shown::Unsure;
    }
    if (k > 0) {
      const TimedState& before = out.states.back();
      s.instant = s.timed_in ? !before.instant : true;
      s.time = before.time + d;
    }
    if (!ob.clock.empty()) {
      auto it = t.changes[k].find(ob.clock);
      Q v = clock + d;
      if (it != t.changes[k].end()) {
        const bool up = !it->second.empty() && it->second[0] == '+';
        if (!parse_q(up ? it->second.substr(1) : it->second, v)) {
          why = ob.clock + " = " + it->second + " at step " + std::to_string(k + 1) + " is no number";
          return Shown::No;
        }
        if (up) v = clock + v;
      } else if (k == 0) {
        why = "no value of " + ob.clock + " at the first step";
        return Shown::No;
      }
      clock = v;
      s.clock = v;
    }
    out.states.push_back(s);
  }
  out.loop = t.loop;
  out.clocked = !ob.clock.empty();
  const TimedState &first = out.states[static_cast<std::size_t>(t.loop)], &last = out.states.back();
  if (out.states.size() < static_cast<std::size_t>(t.loop) + 2 || first.instant != last.instant ||
      first.ports != last.ports) {
    why = "the loop does not end on a copy of its first state";
    return Shown::Unsure;
  }
  return Shown::Yes;
}

class TimedRoad : public Road {
 public:
  const char* name() const override { return "timed"; }
  const char* summary() const override {
    return "refinement in the timed domain (bmc, ic3), clock ports and bounded operators, against each other, an "
           "untimed tableau and a search of timed runs; traces replayed";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.params["ops"] = "bounded-until forever";
    c.files["spec.qct"] = make(c).qct();
    c.params["bound"] = std::to_string(uniform(rng, 4, 10));
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    Answer fatal = Answer::holds();
    runs_ = contracts::run_engines(ws, "-teld-timed", {"bmc -k " + c.param("bound"), "ic3"}, 20.0, &fatal);
    return fatal;
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    Hierarchy h = make(c);
    obligations_ = contracts::obligations(h);
    pool_ = std::move(h.pool);
    atoms_ = atoms(c);
    decisions_.clear();
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x9e3779b97f4a7c15ULL);
    for (const auto& ob : obligations_) {
      Decision d;
      const int ports = static_cast<int>(ob.names.size());
      d.clocks = ob.clock.empty() ? 0 : static_cast<int>(atoms_.size());
      Untimer u(pool_, ports, d.clocks);
      // Only where the obligation reads the clock: an exact untimed form
      // stays one over the ports alone.
      if (d.clocks > 0 && reads_clock(ob.formula, ports)) clock_axioms(u, ports);
      d.untimed = u.violations(ob.formula);
      d.exact = u.exact();
      ltl::Sat s = ltl::satisfiable(pool_, d.untimed, u.variables());
      if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, d.untimed, s.witness)) {
        return Answer::error("the tableau's witness does not satisfy the untimed obligation (an oracle fault)");
      }
      d.sat = s.result;
      d.length = s.witness.length();
      Search search(pool_, ports, atoms_for(d));
      TimedLasso run;
      if (!d.exact && d.sat != ltl::Sat::Result::Unsat) {
        // The abstraction's witness may be no timed run: search for one.
        const ltl::Lasso* skeleton = d.sat == ltl::Sat::Result::Sat ? &s.witness : nullptr;
        d.found = search.find(ob.formula, skeleton, 3000, rng, run);
        if (d.found) d.length = run.length();
      } else if (d.sat == ltl::Sat::Result::Unsat && search.find(ob.formula, nullptr, 300, rng, run)) {
        // The two halves of the oracle against each other: no timed run
        // violates what the untimed form proves.
        return Answer::error(ob.component + " " + ob.check +
                             ": the untimed form is unsatisfiable, but a timed run violates the obligation (an "
                             "oracle fault)");
      }
      decisions_.push_back(d);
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
    if (unknown) {
      why = unknown_why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  using EngineRun = contracts::EngineRun;

  // What the oracle made of one obligation.
  struct Decision {
    int clocks = 0;     // the clock comparisons among its variables
    int untimed = -1;   // its untimed form, or that form's abstraction
    bool exact = true;  // the untimed form is no abstraction
    ltl::Sat::Result sat = ltl::Sat::Result::Unknown;
    bool found = false;  // the search found a timed run that violates it
    int length = 0;      // the states of the tableau's witness, or of the found run
  };

  // A case's clock comparisons: none, one or two, over every component's
  // clock port.
  static std::vector<int> atom_indices(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")) ^ 0x5bd1e995ULL);
    std::vector<int> out;
    const int n = uniform(rng, 0, 2);
    while (static_cast<int>(out.size()) < n) {
      const int k = uniform(rng, 0, static_cast<int>(kClockAtoms.size()) - 1);
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    return out;
  }
  static std::vector<ClockAtom> atoms(const Case& c) {
    std::vector<ClockAtom> out;
    for (int k : atom_indices(c)) out.push_back(kClockAtoms[static_cast<std::size_t>(k)]);
    return out;
  }
  std::vector<ClockAtom> atoms_for(const Decision& d) const { return d.clocks > 0 ? atoms_ : std::vector<ClockAtom>{}; }

  static Hierarchy make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.4);
    o.bounded = coin(rng, 0.5);
    o.from_zero = true;
    // The operators a case may draw from beside the first ones (a case
    // kept from before they were drawn names none).
    const std::string ops = c.param("ops");
    o.bounded_until = ops.find("bounded-until") != std::string::npos;
    o.forever = ops.find("forever") != std::string::npos;
    o.weak_previous = coin(rng, 0.5);
    std::vector<std::string> texts;
    for (const ClockAtom& a : atoms(c)) texts.push_back(a.text);
    return contracts::random_hierarchy(rng, o, false, texts);
  }

  bool reads_clock(int f, int ports) const {
    const ltl::Pool::Node& n = pool_.node(f);
    if (n.op == Op::Var) return n.var >= ports;
    return (n.a >= 0 && reads_clock(n.a, ports)) || (n.b >= 0 && reads_clock(n.b, ports));
  }

  // What any clock gives its comparisons (variables ports..): one value
  // at each step, which only grows while time elapses, and one value over
  // the whole of an interval (where an equality cannot hold).
  void clock_axioms(Untimer& u, int ports) {
    int any = pool_.constant(false);
    for (int q = -4; q <= 12; ++q) {
      int here = pool_.constant(true);
      for (std::size_t j = 0; j < atoms_.size(); ++j) {
        const int a = pool_.var(ports + static_cast<int>(j));
        here = pool_.mk_and(here, atom_holds(atoms_[j], Q(q, 4)) ? a : pool_.mk_not(a));
      }
      any = pool_.mk_or(any, here);
    }
    u.assume(any);
    for (std::size_t j = 0; j < atoms_.size(); ++j) {
      const int a = pool_.var(ports + static_cast<int>(j));
      const int na = pool_.unary(Op::Next, a);
      const char op = atoms_[j].op;
      const int tau = u.tau();
      if (op == 'g' || op == '>') u.assume(pool_.mk_implies(pool_.mk_and(tau, a), na));
      if (op == '<' || op == 'l') u.assume(pool_.mk_implies(pool_.mk_and(tau, na), a));
      if (op == '=') u.assume(pool_.mk_implies(pool_.mk_not(u.iota()), pool_.mk_not(a)));
    }
  }

  // A counterexample read back and evaluated: an exact obligation's on its
  // untimed form, any other's as a timed run on the obligation itself.
  contracts::Shown replayed(const contracts::Obligation& ob, const Decision& d, const EngineRun& r, int trace,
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
    TimedEval eval(pool_, static_cast<int>(ob.names.size()), atoms_for(d));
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
  contracts::Shown replayed_untimed(const contracts::Obligation& ob, const Decision& d, const contracts::Trace& t,
                                    std::string& why, int* length) {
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
    const int vars = static_cast<int>(ob.names.size()) + d.clocks + 2;
    if (run.loop >= 0) return contracts::shows(pool_, d.untimed, vars, run, why);
    // A finite trace: either last transition.
    std::string first;
    if (contracts::shows(pool_, d.untimed, vars, run, first) == contracts::Shown::Yes) return contracts::Shown::Yes;
    run.values.back().back() = true;
    return contracts::shows(pool_, d.untimed, vars, run, why);
  }

  std::vector<EngineRun> runs_;
  std::vector<contracts::Obligation> obligations_;
  std::vector<Decision> decisions_;
  std::vector<ClockAtom> atoms_;
  ltl::Pool pool_;
};

HUNT_ROAD(TimedRoad);

}  // namespace
}  // namespace hunt
