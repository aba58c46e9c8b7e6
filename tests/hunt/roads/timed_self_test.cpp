// Road "timed": its self-test, event ports and their clocks worked out by
// hand: the evaluation of timed runs, the reading of a trace's events and
// the oracle's answers on assertions whose satisfiability is known (the
// road is in timed.cpp).
#include <cstdio>

#include "timed.h"

namespace hunt::timed {

namespace {

// A state of a hand-made run: instant or interval sample, time, ports; a
// state after the first is entered by an elapse when the time moved or the
// instant flag changed, else by a discrete transition.
struct Step {
  bool instant;
  Q time;
  std::vector<bool> ports;
};

TimedLasso run_of(const std::vector<Step>& steps, int loop, unsigned events) {
  TimedLasso r;
  r.clocked = false;
  r.events = events;
  r.loop = loop;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    TimedState s;
    s.instant = steps[k].instant;
    s.time = steps[k].time;
    s.ports = steps[k].ports;
    s.timed_in = k > 0 && (steps[k - 1].instant != s.instant || steps[k - 1].time != s.time);
    r.states.push_back(s);
  }
  return r;
}

struct Faults {
  int checks = 0, faults = 0;
  void expect(bool ok, const std::string& what) {
    ++checks;
    if (ok) return;
    ++faults;
    std::printf("  timed self-test fault: %s\n", what.c_str());
  }
};

const char* value_name(TimedEval::Value v) {
  switch (v) {
    case TimedEval::Value::True:
      return "true";
    case TimedEval::Value::False:
      return "false";
    case TimedEval::Value::Invalid:
      return "no run";
    case TimedEval::Value::Unsettled:
      return "unsettled";
  }
  return "?";
}

// The evaluation of formulas over one event e (variable 0) and the
// comparisons of its clocks (variables 1..), on runs made by hand.
void evaluation(Faults& out) {
  ltl::Pool pool;
  const std::vector<ClockAtom> atoms =
      placed({event_atom(false, 'l', 1, 0, "e"), event_atom(false, '>', 1, 0, "e"), event_atom(false, '=', 0, 0, "e"),
              event_atom(true, 'g', 0, 0, "e"), event_atom(true, '=', 0, 0, "e"), event_atom(true, '=', 2, 0, "e"),
              event_atom(true, '<', 2, 0, "e"), event_atom(true, '>', 4, 0, "e"), event_atom(true, '<', 5, 0, "e")},
             0);
  const int e = pool.var(0), until_le1 = pool.var(1), until_gt1 = pool.var(2), until_0 = pool.var(3),
            since_ge0 = pool.var(4), since_0 = pool.var(5), since_2 = pool.var(6), since_lt2 = pool.var(7),
            since_gt4 = pool.var(8), since_lt5 = pool.var(9);
  const int not_e = pool.mk_not(e);
  auto F = [&](int f) { return pool.unary(Op::Future, f); };
  auto G = [&](int f) { return pool.unary(Op::Globally, f); };
  auto X = [&](int f) { return pool.unary(Op::Next, f); };
  const std::vector<std::string> names{"e",
                                       "time_until(e) <= 1",
                                       "time_until(e) > 1",
                                       "time_until(e) = 0",
                                       "time_since(e) >= 0",
                                       "time_since(e) = 0",
                                       "time_since(e) = 2",
                                       "time_since(e) < 2",
                                       "time_since(e) > 4",
                                       "time_since(e) < 5"};
  TimedEval eval(pool, 1, atoms);
  struct Row {
    int f;
    bool raw;  // the run as an engine's trace, whose intervals must keep each comparison
    TimedEval::Value want;
  };
  auto check = [&](const char* run_name, const TimedLasso& r, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      std::string why;
      const TimedEval::Value got = eval.holds(row.f, r, why, row.raw);
      out.expect(got == row.want, std::string(run_name) + ": " + pool.text(row.f, names) + (row.raw ? " (raw)" : "") +
                                      " is " + value_name(got) + " (" + why + "), not " + value_name(row.want));
    }
  };
  using V = TimedEval::Value;
  // e at 0, 2, 4, ...: after each occurrence a discrete transition, then
  // an interval of two units up to the next one.
  const TimedLasso every_two = run_of({{true, Q(0), {true}},
                                       {true, Q(0), {false}},
                                       {false, Q(1), {false}},
                                       {true, Q(2), {true}},
                                       {true, Q(2), {false}}},
                                      1, 1u);
  check("e every two units", every_two,
        {
            // Just before each occurrence the time until it is below 1.
            {F(pool.mk_and(not_e, until_le1)), false, V::True},
            {G(pool.mk_or(e, until_gt1)), false, V::False},
            // At an occurrence it is 0; the time since it measures from the
            // one before, and before the first there is none.
            {pool.mk_and(e, until_0), false, V::True},
            {since_ge0, false, V::False},
            {X(since_0), false, V::True},
            {F(pool.mk_and(e, since_2)), false, V::True},
            {G(pool.mk_implies(not_e, since_lt2)), false, V::True},
            {X(G(since_ge0)), false, V::True},
            // As a trace, the interval of two units before an occurrence
            // takes two values of time_until(e) <= 1: no run of the untimed
            // model.
            {F(pool.mk_and(not_e, until_le1)), true, V::Invalid},
            {F(e), true, V::True},
        });
  // One occurrence at 0, and never again: the time since it grows for
  // ever, the time until one is nowhere defined after it.
  const TimedLasso once = run_of({{true, Q(0), {true}},
                                  {true, Q(0), {false}},
                                  {false, Q(1, 2), {false}},
                                  {true, Q(1), {false}},
                                  {false, Q(3, 2), {false}}},
                                 2, 1u);
  check("e once", once,
        {
            {F(since_gt4), false, V::True},
            {G(pool.mk_implies(not_e, since_lt5)), false, V::False},
            {X(G(since_ge0)), false, V::True},
            {F(pool.mk_and(not_e, pool.mk_or(until_le1, until_gt1))), false, V::False},
        });
  // An occurrence that an elapse leaves is no event.
  const TimedLasso elapsing = run_of({{true, Q(0), {true}}, {false, Q(1, 2), {false}}, {true, Q(1), {true}}}, 0, 1u);
  check("e before an elapse", elapsing, {{F(e), false, V::Invalid}});
}

// Two events a and b: the time until b at each a, since b at each a.
void two_events(Faults& out) {
  ltl::Pool pool;
  const std::vector<ClockAtom> atoms = placed({event_atom(false, '=', 1, 1, "b"), event_atom(true, '=', 1, 1, "b")}, 0);
  const int a = pool.var(0), until_b1 = pool.var(2), since_b1 = pool.var(3);
  const std::vector<std::string> names{"a", "b", "time_until(b) = 1", "time_since(b) = 1"};
  TimedEval eval(pool, 2, atoms);
  // a at 0, 2, ..., b at 1, 3, ...
  const TimedLasso alternate = run_of({{true, Q(0), {true, false}},
                                       {true, Q(0), {false, false}},
                                       {false, Q(1, 2), {false, false}},
                                       {true, Q(1), {false, true}},
                                       {true, Q(1), {false, false}},
                                       {false, Q(3, 2), {false, false}},
                                       {true, Q(2), {true, false}}},
                                      0, 3u);
  const int a_since = pool.unary(Op::Globally, pool.mk_implies(a, since_b1));
  const std::vector<std::pair<int, bool>> rows{
      {pool.mk_and(a, until_b1), true},
      // No b comes before the first a.
      {a_since, false},
      {pool.unary(Op::Next, a_since), true},
  };
  for (const auto& [f, want] : rows) {
    std::string why;
    const TimedEval::Value got = eval.holds(f, alternate, why);
    out.expect(got == (want ? TimedEval::Value::True : TimedEval::Value::False),
               "a and b in turn: " + pool.text(f, names) + " is " + value_name(got) + " (" + why + ")");
  }
  // b at an instant that an elapse leaves, while a does not hold: no run.
  TimedLasso lone = alternate;
  lone.states[1].ports[1] = true;
  std::string why;
  out.expect(!well_formed(lone, why), "a and b in turn: b before an elapse is taken for a run");
}

// A trace's events: each transition's block prints only what changed
// since the block before, and an elapse prints none.
void trace_events(Faults& out) {
  const std::string text =
      "Trace Description: IC3 smt counterexample \n"
      "Trace Type: Counterexample \n"
      "  -> State Ports: 1.1 <-\n"
      "    Top.x = TRUE\n"
      "  -> Transition Events: 1.2 <-\n"
      "    Top.e = TRUE\n"
      "  -- [ discrete transition ] --\n"
      "  -> State Ports: 1.2 <-\n"
      "  -- Loop starts here\n"
      "  -- [ time elapse: time = 0.0; delta = f'1/2 ] --\n"
      "  -> State Ports: 1.3 <-\n"
      "  -- [ time elapse: time = diverging; delta = f'1/2 ] --\n"
      "  -> State Ports: 1.4 <-\n"
      "  -> Transition Events: 1.5 <-\n"
      "  -- [ discrete transition ] --\n"
      "  -> State Ports: 1.5 <-\n"
      "  -> Transition Events: 1.6 <-\n"
      "    Top.e = FALSE\n"
      "  -- [ discrete transition ] --\n"
      "  -> State Ports: 1.6 <-\n"
      "  -- [ time elapse: time = diverging; delta = f'1/2 ] --\n"
      "  -> State Ports: 1.7 <-\n";
  const std::map<int, contracts::Trace> traces = contracts::read_traces(text);
  contracts::Obligation ob;
  ob.names = {"Top.x", "Top.e"};
  ob.events = 1;
  std::vector<std::vector<bool>> ports;
  std::string why;
  const bool read = traces.count(1) != 0 && trace_ports(ob, traces.at(1), ports, why);
  out.expect(read, "the trace's ports are not read: " + why);
  if (!read) return;
  // e at 1.1, left by a discrete transition; not at 1.2 nor 1.3, left by
  // elapses; at 1.4, its block printing no change; not at 1.5.
  const std::vector<bool> want{true, false, false, true, false, false, false};
  std::vector<bool> got;
  for (const auto& p : ports) got.push_back(p[1]);
  std::string shown;
  for (bool b : got) shown += b ? '1' : '0';
  out.expect(got == want, "the trace's events read as " + shown + ", not 1001000");
  TimedLasso run;
  out.expect(to_timed(ob, traces.at(1), run, why) == contracts::Shown::Yes && run.states.back().ports[1] == false &&
                 well_formed(run, why),
             "the trace is not read as a timed run: " + why);
}

// The oracle's two halves on assertions over events whose satisfiability
// is known: the abstraction proves the unsatisfiable ones, and the search
// finds a run of the others. The events are variables 0 (e, or a) and 1
// (b), the comparison of a clock of e variable 1.
void oracle_answers(Faults& out) {
  using Build = int (*)(ltl::Pool&);
  struct Row {
    const char* text;
    int events;
    std::vector<ClockAtom> atoms;
    Build build;
    bool satisfiable;
  };
  static auto G = [](ltl::Pool& p, int f) { return p.unary(Op::Globally, f); };
  static auto F = [](ltl::Pool& p, int f) { return p.unary(Op::Future, f); };
  // G (e | v) & G F e, with v the comparison.
  static auto away = [](ltl::Pool& p, int v) {
    const int e = p.var(0);
    const int g = G(p, p.mk_or(e, v));
    return p.mk_and(g, G(p, F(p, e)));
  };
  const std::vector<Row> rows{
      {"G (e | time_until(e) > 1) & G F e",
       1,
       {event_atom(false, '>', 1, 0, "e")},
       [](ltl::Pool& p) { return away(p, p.var(1)); },
       false},
      {"G (e | time_until(e) >= 5) & G F e",
       1,
       {event_atom(false, 'g', 5, 0, "e")},
       [](ltl::Pool& p) { return away(p, p.var(1)); },
       false},
      {"G (e | Y e | !(O e) | time_since(e) > 1) & G F e",
       1,
       {event_atom(true, '>', 1, 0, "e")},
       [](ltl::Pool& p) {
         const int e = p.var(0);
         const int after = p.mk_or(p.unary(Op::Yesterday, e), p.mk_not(p.unary(Op::Once, e)));
         return away(p, p.mk_or(after, p.var(1)));
       },
       false},
      {"G (e | time_until(e) > 0) & G F e",
       1,
       {event_atom(false, '>', 0, 0, "e")},
       [](ltl::Pool& p) { return away(p, p.var(1)); },
       true},
      {"F (!e & time_until(e) <= 1) & G F e",
       1,
       {event_atom(false, 'l', 1, 0, "e")},
       [](ltl::Pool& p) {
         const int e = p.var(0);
         const int f = F(p, p.mk_and(p.mk_not(e), p.var(1)));
         return p.mk_and(f, G(p, F(p, e)));
       },
       true},
      {"G a", 2, {}, [](ltl::Pool& p) { return G(p, p.var(0)); }, false},
      {"F (b & !(X TRUE))",
       2,
       {},
       [](ltl::Pool& p) {
         const int step = p.unary(Op::Next, p.constant(true));
         return F(p, p.mk_and(p.var(1), p.mk_not(step)));
       },
       false},
      {"G F (a & !b) & G F (b & !a)",
       2,
       {},
       [](ltl::Pool& p) {
         const int a = p.var(0), b = p.var(1);
         const int first = G(p, F(p, p.mk_and(a, p.mk_not(b))));
         return p.mk_and(first, G(p, F(p, p.mk_and(b, p.mk_not(a)))));
       },
       true},
  };
  std::mt19937_64 rng(7);
  for (const Row& row : rows) {
    ltl::Pool pool;
    const int f = row.build(pool);
    std::string error;
    const Known k =
        assertion_satisfiable(pool, f, row.events, placed(row.atoms, 0), rng, error, (1u << row.events) - 1u);
    const Known want = row.satisfiable ? Known::Yes : Known::No;
    const char* said = k == Known::Yes ? "satisfiable" : k == Known::No ? "unsatisfiable" : "unknown";
    out.expect(error.empty() && k == want,
               std::string(row.text) + ": the oracle answers " + said + (error.empty() ? "" : " (" + error + ")"));
  }
}

}  // namespace

int TimedRoad::self_test() const {
  Faults out;
  evaluation(out);
  two_events(out);
  trace_events(out);
  oracle_answers(out);
  std::printf("%-12s event clocks by hand: checks %d, faults %d\n", name(), out.checks, out.faults);
  return out.faults;
}

}  // namespace hunt::timed
