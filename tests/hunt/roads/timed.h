// Road "timed" (roads/timed.cpp): the untiming, timed runs with their
// evaluation and search, and the road class, shared by its units.
#pragma once

#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"
#include "rational.h"

namespace hunt::timed {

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
  // Ports whose bit is set in `events` are event ports: not held across an
  // elapse, and true only at an instant that a discrete transition leaves.
  Untimer(ltl::Pool& pool, int held, int free, unsigned events = 0)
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
    int instants = pool.constant(true);
    for (int p = 0; p < held; ++p) {
      if ((events >> p & 1u) != 0) {
        instants = pool.mk_and(instants, pool.mk_implies(pool.var(p), pool.mk_not(tau_)));
        continue;
      }
      hold = pool.mk_and(hold, pool.binary(Op::Iff, pool.var(p), pool.unary(Op::Next, pool.var(p))));
    }
    const int timed = pool.mk_implies(tau_, pool.mk_and(flips, hold));
    const int discrete = pool.mk_implies(pool.mk_not(tau_), pool.mk_and(iota_, pool.unary(Op::Next, iota_)));
    model_ = pool.mk_and(iota_, pool.unary(Op::Globally, pool.mk_and(pool.mk_and(timed, discrete), instants)));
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
using hunt::Q;

// The comparisons of the clock that contracts are made of, and those of
// the event clocks time_since and time_until of an event port.
struct ClockAtom {
  std::string text;  // over the clock written %c (and the second clock %d)
  char op;           // '<', 'l' (<=), '=', 'g' (>=), '>'
  int bound;
  bool diff = false;   // compares %c - %d with the bound, not %c
  int event = -1;      // an event clock's: the number of its event port (0: e, 1: f); -1 for a clock
  bool since = false;  // an event clock's: time_since, else time_until
  int port = -1;       // an event clock's: the variable of its event port in the formula at hand (placed)
};
inline const std::vector<ClockAtom> kClockAtoms{
    {"%c >= 1", 'g', 1}, {"%c < 1", '<', 1}, {"%c > 0", '>', 0}, {"%c <= 2", 'l', 2},
    {"%c = 1", '=', 1},  {"%c > 2", '>', 2}, {"%c < 2", '<', 2}, {"%c >= 0", 'g', 0},
};
// The comparisons of two clocks through their difference.
inline const std::vector<ClockAtom> kDiffAtoms{
    {"%c - %d >= 1", 'g', 1, true},  {"%c - %d < 1", '<', 1, true}, {"%c <= %d", 'l', 0, true},
    {"%c - %d > -1", '>', -1, true}, {"%c = %d", '=', 0, true},     {"%d - %c >= 1", 'l', -1, true},
};
// The comparison of an event clock: time_since(name) or time_until(name)
// of event port `event` against the bound, its text over the port's name.
ClockAtom event_atom(bool since, char op, int bound, int event, const std::string& name);
// The atoms with each event clock's `port` set: the event ports are the
// formula's variables first_event, first_event + 1, ...
std::vector<ClockAtom> placed(std::vector<ClockAtom> atoms, int first_event);
// The atom's text over the clocks named c and d.
std::string atom_text(const ClockAtom& a, const std::string& c, const std::string& d);
// A number as teld prints it: "2", "-1.0", "0.25", "f'7/8".
bool parse_q(const std::string& s, Q& out);

// The comparison at v, or (side +1, -1) just above or just below v.
bool atom_holds(const ClockAtom& a, Q v, int side = 0);
// The atom at clock values c and d (a difference keeps its value while
// time elapses, so the side is only the first clock's).
inline bool atom_at(const ClockAtom& a, Q c, Q d, int side = 0) {
  return a.diff ? atom_holds(a, c - d) : atom_holds(a, c, side);
}

// A run of the untimed model with its numbers: each state an instant, or
// the sample point of an open interval between two instants; the last
// state is the loop's first one a round later (the same instant flag and
// ports; time, and the clock where it diverges, moved on). An event port
// holds only at an instant that a discrete transition leaves, and is not
// held across an elapse.
struct TimedState {
  bool instant = true;
  Q time, clock;
  Q other;  // the second clock, where the run has one
  std::vector<bool> ports;
  bool timed_in = false;  // entered by a time elapse
};
struct TimedLasso {
  std::vector<TimedState> states;
  int loop = 0;
  bool clocked = true;  // the states' clock values are told
  bool two = false;     // and so are the second clock's
  unsigned events = 0;  // the event ports among the ports, a bit each
  int length() const { return static_cast<int>(states.size()) - 1; }
};

// Whether a and b are equal but at the places of the bits of `ignored`
// (the event ports, which an elapse does not hold).
bool equal_but(const std::vector<bool>& a, const std::vector<bool>& b, unsigned ignored);

// Whether the lasso is a run of the untimed model: a first instant; each
// elapse positive, from an instant into an interval or back, ports but
// events held, the clock moved by it, no event where it starts; each
// discrete transition between instants at one time; the round back to the
// loop positive in time (time diverges).
bool well_formed(const TimedLasso& r, std::string& why);

// The lasso unrolled until its rounds repeat, as positions: a state of
// some round; the last round goes back to its own first position, `period`
// later. Each round moves the clock on by the lasso's divergence (what the
// clock gained from the loop's first state to its copy), as the engines'
// diverging variables do.
struct Word {
  std::vector<bool> instant, tau;
  std::vector<Q> time, clock, other, left, right;  // left, right: an interval's ends
  std::vector<std::vector<bool>> ports;
  int loop = 0;
  Q period;
  int size() const { return static_cast<int>(time.size()); }
};

// The obligation's value on a timed run, read off its states as the
// timed domain defines each operator: X and Y across discrete transitions
// only, Y~ the value in the interval just before, U and S where the left
// operand holds in the interval before an instant of the right one, and
// the bounded operators by lengths of time, F [0, k] p where p holds at
// some time within k of the current one (an instant at k counts, an
// interval counts where it starts before k). The event clocks are read
// off the occurrences of their event: time_until(e) the time to the first
// occurrence at or after the current point (0 at one), time_since(e) the
// time from the last occurrence at a state before it (at an occurrence,
// the one before), a comparison of either false where there is no such
// occurrence. A bounded operator and a comparison of a clock must have
// one value on the whole of an interval (the untimed model splits an
// interval where it would change); a run where one has not is no run of
// the untimed model, and `uniform` says so.
class TimedEval {
 public:
  // The atoms placed (see `placed`); the runs tell their event ports.
  TimedEval(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms)
      : pool_(pool), ports_(ports), atoms_(atoms) {}

  // Whether f holds at the run's start; false with `why` when the run is
  // none of the untimed model, or its rounds do not settle.
  enum class Value { True, False, Invalid, Unsettled };
  // The run is cut at the grid first (refine); `raw_clock` asks the
  // clock comparisons to keep their value over each of its intervals
  // before, as the untimed model's own runs do.
  Value holds(int f, const TimedLasso& raw, std::string& why, bool raw_clock = false);

 private:
  // Whether every clock comparison f reads keeps its value over each
  // interval of the run (false with `why` where one does not).
  bool clock_uniform(int f, const TimedLasso& r, std::string& why) const;
  void collect(int f, std::set<int>& vars) const;

  void count(int f, int& past, int& window) const;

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
  bool future(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a = nullptr) const;

  // F [lo, +oo] b at the point: b at some time lo or more ahead. The scan
  // ends once it has gone round the last round twice and is more than a
  // round past lo ahead: the round just seen, all of it that far ahead,
  // repeats for ever.
  bool future_from(const std::vector<char>& b, int p, Point at, int lo) const;

  // O [lo, +oo] b at the point: b at some time lo or more before.
  bool once_from(const std::vector<char>& b, int p, Point at, int lo) const;

  // O [0, k] b at the point; with `a`, a S [0, k] b.
  bool once(const std::vector<char>& b, int p, Point at, int k, const std::vector<char>* a = nullptr) const;

  const std::vector<char>& eval(int f);

  std::vector<std::string> names() const;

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
  // The atoms placed (see `placed`); `events` the event ports among the
  // ports, a bit each, which the runs set only at instants that a
  // discrete transition leaves.
  Search(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms, unsigned events = 0)
      : eval_(pool, ports, atoms), ports_(ports), atoms_(atoms), events_(events) {
    for (const ClockAtom& a : atoms) two_ = two_ || a.diff;
  }

  bool find(int f, const ltl::Lasso* skeleton, int tries, std::mt19937_64& rng, TimedLasso& out);

 private:
  static Q clock_value(std::mt19937_64& rng) { return Q(uniform(rng, -4, 14), 4); }
  static Q elapse(std::mt19937_64& rng) { return Q(pick(rng, std::vector<int>{1, 2, 3, 4, 6, 8, 10, 12}), 4); }

  // Whether clock values v and w (the second clock's) give the skeleton
  // step's comparisons.
  bool matches(const std::vector<bool>& step, Q v, Q w) const;
  // Clock values for the step, or (from `base`) an elapse to them.
  void pick_values(std::mt19937_64& rng, const std::vector<bool>& step, TimedState& s) const;
  Q pick_elapse(std::mt19937_64& rng, const std::vector<bool>& step, const TimedState& base) const;

  bool follow(const ltl::Lasso& sk, std::mt19937_64& rng, TimedLasso& r) const;

  bool random_run(std::mt19937_64& rng, TimedLasso& r) const;

  TimedEval eval_;
  int ports_;
  std::vector<ClockAtom> atoms_;
  unsigned events_;
  bool two_ = false;  // some atom compares the two clocks: runs have both
};

// The ports of the obligation at each step of a trace, as its states print
// them, but the event ports (the last ob.events names), which come from
// the inputs of the transition out of each step: false where it printed
// none (a time elapse) and at the last step, which no printed transition
// leaves; false where a value is missing or no boolean.
bool trace_ports(const contracts::Obligation& ob, const contracts::Trace& t, std::vector<std::vector<bool>>& out,
                 std::string& why);
// The event ports of an obligation, a bit each.
unsigned event_ports(const contracts::Obligation& ob);

// A counterexample of teld as a timed run: ports as printed, instants
// rebuilt from the transitions, times from the elapses, the clock followed
// through what each step prints of it.
contracts::Shown to_timed(const contracts::Obligation& ob, const contracts::Trace& t, TimedLasso& out,
                          std::string& why);

// What any clock gives its comparisons, the difference of the two clocks
// its own, and the occurrences of an event its clocks (timed_oracle.cpp);
// the atoms placed.
void clock_axioms(ltl::Pool& pool, Untimer& u, int ports, const std::vector<ClockAtom>& atoms);

// What the oracle knows of a fact.
enum class Known { Yes, No, Unknown };

// Whether an assertion of a contract (over `ports` boolean ports, those of
// `events` event ports, and the atoms, placed) has a run: the untimed
// tableau decides it where it is exact or unsatisfiable, a search of timed
// runs finds one otherwise; an oracle fault sets `error`.
Known assertion_satisfiable(ltl::Pool& pool, int f, int ports, const std::vector<ClockAtom>& atoms,
                            std::mt19937_64& rng, std::string& error, unsigned events = 0);

// An assertion teld_check_consistency found not satisfiable (or, bounded,
// unsatisfiable up to the bound): its component and its text as printed.
struct ConsistencyReport {
  std::string component, text;
  bool bounded;
};
// False where the output holds neither reports nor the success line.
bool consistency_reports(const std::string& output, std::vector<ConsistencyReport>& out);

// teld_check_consistency against the oracle, assertion by assertion: each
// assertion of the case is the guarantee of a component of its own (A0,
// A1, ...) in consistency.qct, so that teld's report names it. A "not
// satisfiable" where a run satisfies it disagrees; a success for an
// assertion the oracle proves unsatisfiable is an engine's undecided
// answer printed as one (counted, and left undecided).
class ConsistencyCheck {
 public:
  void clear() { assertions_.clear(), reports_.clear(), stopped_ = false, printed_ = false; }
  // An assertion of the case: the port declarations of its component (the
  // INTERFACE lines), its text over those ports, and its formula over the
  // ports and atoms.
  void add(const std::string& ports, const std::string& text, int formula, unsigned events = 0);
  Answer run(Workspace& ws, double seconds);
  // False (with why) on a disagreement.
  bool compare(ltl::Pool& pool, int ports, const std::vector<ClockAtom>& atoms, std::mt19937_64& rng,
               Undecided& undecided, std::string& why);
  int success_for_unsat() const { return success_for_unsat_; }

 private:
  struct Assertion {
    std::string ports, text;
    int formula;
    unsigned events;  // the event ports among its ports, as the Untimer takes them
  };
  std::vector<Assertion> assertions_;
  std::vector<ConsistencyReport> reports_;
  bool stopped_ = false;
  bool printed_ = false;  // the success line or a report was printed
  int success_for_unsat_ = 0;
};

class TimedRoad : public Road {
 public:
  const char* name() const override { return "timed"; }
  const char* summary() const override;
  std::vector<std::uint64_t> regression_seeds() const override { return {35, 36, 40, 16, 10, 14}; }

  Case generate(std::mt19937_64& rng) override;

  Answer under_test(const Case& c, Workspace& ws) override;

  Answer oracle(const Case& c, Workspace& ws) override;

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override;

  int self_test() const override;

 private:
  using EngineRun = contracts::EngineRun;

  // What the oracle made of one obligation.
  struct Decision {
    int clocks = 0;     // the clock and event clock comparisons among its variables
    int untimed = -1;   // its untimed form, or that form's abstraction
    bool exact = true;  // the untimed form is no abstraction
    ltl::Sat::Result sat = ltl::Sat::Result::Unknown;
    bool found = false;  // the search found a timed run that violates it
    int length = 0;      // the states of the tableau's witness, or of the found run
  };

  // A case's clock comparisons: none, one or two, over every component's
  // clock port; then those of its event clocks (unplaced).
  static std::vector<int> atom_indices(const Case& c);
  static std::vector<ClockAtom> atoms(const Case& c);
  // A case's event ports (none in a case kept from before they were
  // drawn), and the comparisons of their clocks.
  static int events(const Case& c);
  static std::vector<ClockAtom> event_atoms(const Case& c);
  // The atoms an obligation reads, placed over its event ports.
  std::vector<ClockAtom> atoms_for(const contracts::Obligation& ob, const Decision& d) const {
    return d.clocks > 0 ? placed(atoms_, static_cast<int>(ob.names.size()) - ob.events) : std::vector<ClockAtom>{};
  }

  static Hierarchy make(const Case& c);

  bool reads_clock(int f, int ports) const;

  // A counterexample read back and evaluated: an exact obligation's on its
  // untimed form, any other's as a timed run on the obligation itself.
  contracts::Shown replayed(const contracts::Obligation& ob, const Decision& d, const EngineRun& r, int trace,
                            std::string& why, int* length);

  // The trace as a run of the untimed model: the ports as printed (the
  // clock comparisons, which the obligation does not read, false), the
  // instants rebuilt (the first state is one; a time elapse goes from an
  // instant into an interval or back, a discrete transition into an
  // instant) and each state's flag of a timed transition out of it. A
  // finite trace is the start of a run that satisfies the untimed
  // obligation, whichever its last transition is.
  contracts::Shown replayed_untimed(const contracts::Obligation& ob, const Decision& d, const contracts::Trace& t,
                                    std::string& why, int* length);

  std::vector<EngineRun> runs_;
  ConsistencyCheck consistency_;
  std::vector<contracts::Obligation> obligations_;
  std::vector<Decision> decisions_;
  std::vector<ClockAtom> atoms_;
  ltl::Pool pool_;
};

}  // namespace hunt::timed
