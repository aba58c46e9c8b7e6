// Live properties in the IC3 provers: k-liveness by counters of the
// Boolean prover, by the model's counter in the SMT prover and under
// implicit abstraction, bounded confirmation of real lassos, the K limit,
// the modes without a handler, k-zeno on timed models with the
// multiplier of the time bound raised by a fixed step or from the last
// counterexample, and names that never capture a model symbol. Every
// proof's invariant goes to z3 on the k-liveness safety problem.
#include "ic3/provers/ic3sat.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/provers/ic3smtabs.h"
#include "ic3/provers/liveness.h"
#include "ic3/model/unroller.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"

#include "ic3/engine_fixture.h"
#include "ic3/flat_fixture.h"
#include "ic3/live_checks.h"

#include <map>

using zolt::lbool;
using zolt::QNumber;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::CubeList;
using zolt::ic3::IC3Sat;
using zolt::ic3::IC3Smt;
using zolt::ic3::IC3SmtAbs;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::TransitionSystem;

namespace {

std::string live_failure(const std::function<void()>& f, int* code = nullptr) {
  try {
    f();
  } catch (const Prover::error& e) {
    if (code != nullptr) *code = e.code();
    return e.get_msg();
  }
  return "<no error>";
}

class LiveFixture : public ic3_test::EngineFixture {
 protected:
  const Term_* num(int n) { return m.make_number(n); }
  const Term_* state(TransitionSystem& ts, const std::string& name, const zolt::Type* type) {
    const Term_* c = var(name, type);
    const Term_* n = var(name + ".next", type);
    ts.add_state_var(c, n);
    nexts[c] = n;
    return c;
  }
  const Term_* next(const Term_* v) { return nexts.at(v); }
  void set(const std::string& section, const std::string& key, const std::string& value) {
    opts.set_option(section, key, value);
  }
  // The models below go to the fixture's working model, or to another
  // one once use() names it.
  void use(ModelManager& other) { target = &other; }
  void finish(TransitionSystem& ts) {
    target->init(ts);
    opts.update_options(target->features());
  }

  // Two latches counting 00, 01, 10, 11 and staying there: the live
  // signal "11" fails at the first three steps only. With an integer y
  // that stays 0 the model is one of integer arithmetic.
  void saturating_counter(bool with_int = false) {
    TransitionSystem ts(&m);
    const zolt::Type* B = m.get_bool_type();
    c0 = state(ts, "c0", B);
    c1 = state(ts, "c1", B);
    const Term_* init = m.make_and(m.make_not(c0), m.make_not(c1));
    const Term_* full = m.make_and(c0, c1);
    const Term_* trans = m.make_and(m.make_iff(next(c0), m.make_or(full, m.make_not(c0))),
                                    m.make_iff(next(c1), m.make_or(full, m.make_iff(c1, m.make_not(c0)))));
    if (with_int) {
      const Term_* y = state(ts, "y", m.get_int_type());
      init = m.make_and(init, m.make_equal(y, num(0)));
      trans = m.make_and(trans, m.make_equal(next(y), y));
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(full, Property::KIND_LIVE);
    finish(ts);
  }

  // A latch that toggles: the live signal a fails at every other step.
  void toggle() {
    TransitionSystem ts(&m);
    a = state(ts, "a", m.get_bool_type());
    ts.set_init(m.make_not(a));
    ts.set_trans(m.make_iff(next(a), m.make_not(a)));
    ts.add_property(a, Property::KIND_LIVE);
    finish(ts);
  }

  // An integer x from 0 up to 3, then kept: 3 <= x fails three times.
  // (Its invariants relate the counter to x: the concrete SMT prover,
  // whose pre-images are points here, finds none.)
  void integer_climb() {
    TransitionSystem ts(&m);
    x = state(ts, "x", m.get_int_type());
    ts.set_init(m.make_equal(x, num(0)));
    const Term_* done = m.make_leq(num(3), x);
    ts.set_trans(m.make_or(m.make_and(m.make_not(done), m.make_equal(next(x), m.make_plus(x, num(1)))),
                           m.make_and(done, m.make_equal(next(x), x))));
    ts.add_property(done, Property::KIND_LIVE);
    finish(ts);
  }

  // A clock t moved by an input delay d >= 0 and a flag a set once time
  // has moved. a fails forever only on a path where time stands still.
  // With stutter false the flag toggles instead while time always moves,
  // so a fails infinitely often on a path where time diverges.
  void timed(bool kzeno, bool stutter = true, const Term_* bound = nullptr) {
    TransitionSystem ts(&m);
    const zolt::Type* R = m.get_real_type();
    t = state(ts, "t", R);
    a = state(ts, "a", m.get_bool_type());
    c = state(ts, "c", R);
    const Term_* d = var("d", R);
    ts.set_init(m.make_and(m.make_and(m.make_equal(t, num(0)), m.make_not(a)), m.make_equal(c, num(2))));
    const Term_* keep_c = m.make_equal(next(c), c);
    if (stutter) {
      ts.set_trans(
          m.make_and(m.make_and(m.make_leq(num(0), d), m.make_equal(next(t), m.make_plus(t, d))),
                     m.make_and(m.make_iff(next(a), m.make_or(a, m.make_not(m.make_leq(d, num(0))))), keep_c)));
    } else {
      ts.set_trans(m.make_and(
          m.make_and(m.make_equal(next(t), m.make_plus(t, num(1))), m.make_iff(next(a), m.make_not(a))), keep_c));
    }
    ts.add_property(a, Property::KIND_LIVE);
    if (kzeno) {
      ts.set_kzeno_time_var(t);
      ts.add_kzeno_bound(0, bound != nullptr ? bound : num(1));
    }
    finish(ts);
  }

  // The k-liveness safety problem's invariant check by z3.
  std::string z3_fails(Prover& p, const Term_* safe) {
    CubeList inv;
    if (!p.get_final_invariant(&inv)) return "no invariant";
    return ic3_live::invariant_fails(m, *target, inv, safe);
  }
  const Term_* counter_safety() {
    const Property& p = target->properties()[0];
    return m.make_leq(p.klive_counter, p.klive_time);
  }

  ModelManager* target = &mm;

  std::map<const Term_*, const Term_*> nexts;
  const Term_* a = nullptr;
  const Term_* c0 = nullptr;
  const Term_* c1 = nullptr;
  const Term_* x = nullptr;
  const Term_* t = nullptr;
  const Term_* c = nullptr;
};

// The trace of a violated live property is a lasso: the last state is the
// loop-back state again, on the variables of the original model.
testing::AssertionResult closes_lasso(const CubeList& trace, int loop, const std::vector<const Term_*>& vars,
                                      zolt::TermManager& m) {
  if (loop < 0 || loop + 1 >= static_cast<int>(trace.size())) {
    return testing::AssertionFailure() << "loop-back " << loop << " of " << trace.size() << " states";
  }
  auto value = [&](const std::vector<TheoryLit>& state, const Term_* v) -> std::string {
    for (TheoryLit l : state) {
      const Term_* at = zolt::tlit_atom(l);
      if (at == v) return zolt::tlit_negated(l) ? "false" : "true";
      if (m.is_equality(at->get_symbol()) && (at->get_child(0) == v || at->get_child(1) == v)) {
        return (at->get_child(0) == v ? at->get_child(1) : at->get_child(0))->to_str();
      }
    }
    return "?";
  };
  for (const Term_* v : vars) {
    const std::string first = value(trace[static_cast<std::size_t>(loop)], v);
    const std::string last = value(trace.back(), v);
    if (first == "?" || first != last) {
      return testing::AssertionFailure() << v->to_str() << " is " << first << " at the loop and " << last << " last";
    }
  }
  return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The Boolean prover

TEST_F(LiveFixture, BooleanKLivenessRaisesKOnEachSpuriousLasso) {
  saturating_counter();
  IC3Sat p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  // The first invariant tried is "fails at most once"; two more failures
  // need two raises.
  EXPECT_EQ(p.live_handler().k(), 3);
  EXPECT_EQ(p.live_handler().reported_k(), 3);
  EXPECT_EQ(z3_fails(p, p.live_handler().live_term()), "");
}

TEST_F(LiveFixture, TheKLimitTurnsTheFirstSpuriousLassoIntoNoVerdict) {
  saturating_counter();
  set("live", "klive_max_k", "1");
  opts.update_options(mm.features());
  IC3Sat p(logger, &mm, &opts);
  int code = 0;
  EXPECT_EQ(live_failure([&] { p.prove(0); }, &code), "exceeded maximum K for K-liveness: ");
  EXPECT_EQ(code, -4);
  EXPECT_EQ(p.live_handler().k(), 1);
}

TEST_F(LiveFixture, ViolationsNeedBoundedConfirmation) {
  toggle();
  set("live", "klive_max_k", "4");
  opts.update_options(mm.features());
  {
    // Without it a failing live property is never called violated.
    IC3Sat p(logger, &mm, &opts);
    int code = 0;
    EXPECT_EQ(live_failure([&] { p.prove(0); }, &code), "exceeded maximum K for K-liveness: ");
    EXPECT_EQ(code, -4);
  }
  // A model of its own: the counters the first prover left in the working
  // model would have to recur on a lasso too.
  ModelManager fresh(&m);
  use(fresh);
  toggle();
  set("live", "klive_use_bmc", "true");
  set("bmc", "use_kliveness", "true");
  opts.update_options(fresh.features());
  IC3Sat p(logger, &fresh, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_False);
  // The bounded prover searched lassos, and the option is as it was.
  EXPECT_TRUE(opts.bmc().use_kliveness);
  CubeList trace;
  const int loop = p.get_counterexample_trace(&trace);
  EXPECT_TRUE(closes_lasso(trace, loop, {a}, m));
}

// A counter of four bits that wraps (or stays at 15): the live signal
// "15" fails at fifteen of every sixteen steps (or at the first fifteen
// only). Asked for a first lasso search at depth 18, the prover finds the
// wrapping lasso there, frames before k-liveness would; where the signal
// fails finitely often that search finds none and the proof stands.
TEST_F(LiveFixture, FirstLassoSearchAtTheDepthItIsGiven) {
  const struct {
    const char* what;
    bool wraps;
    const char* depth;
    zolt::lbool verdict;
  } rows[] = {
      {"no first search", true, "0", zolt::l_False},
      {"a first search", true, "18", zolt::l_False},
      {"no first search, saturating", false, "0", zolt::l_True},
      {"a first search, saturating", false, "18", zolt::l_True},
  };
  std::size_t frames_without = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ModelManager model(&m);
    use(model);
    TransitionSystem ts(&m);
    std::vector<const Term_*> bits;
    const Term_* all = m.get_true_term();
    const Term_* init = m.get_true_term();
    for (int i = 0; i < 4; ++i) {
      bits.push_back(state(ts, std::string("b") + std::to_string(i) + (r.wraps ? "w" : "s"), m.get_bool_type()));
      all = m.make_and(all, bits.back());
      init = m.make_and(init, m.make_not(bits.back()));
    }
    const Term_* trans = m.get_true_term();
    const Term_* carry = m.get_true_term();
    for (const Term_* b : bits) {
      const Term_* up = m.make_iff(next(b), m.make_not(m.make_iff(b, carry)));
      const Term_* kept = m.make_or(m.make_and(all, m.make_iff(next(b), b)), m.make_and(m.make_not(all), up));
      trans = m.make_and(trans, r.wraps ? up : kept);
      carry = m.make_and(carry, b);
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(all, Property::KIND_LIVE);
    set("live", "klive_use_bmc", "true");
    set("live", "klive_bmc_first_k", r.depth);
    finish(ts);
    IC3Sat p(logger, &model, &opts);
    ASSERT_EQ(p.prove(0), r.verdict);
    if (r.verdict == zolt::l_True) {
      EXPECT_EQ(z3_fails(p, p.live_handler().live_term()), "");
      continue;
    }
    CubeList trace;
    const int loop = p.get_counterexample_trace(&trace);
    EXPECT_TRUE(closes_lasso(trace, loop, bits, m));
    const std::size_t frames = p.core().get_state().frames.size();
    if (std::string(r.depth) == "0") {
      frames_without = frames;
    } else {
      EXPECT_LT(frames, frames_without);
    }
  }
  set("live", "klive_bmc_first_k", "0");
}

TEST_F(LiveFixture, ModesWithoutAHandler) {
  toggle();
  set("live", "mode", "0");
  opts.update_options(mm.features());
  {
    IC3Sat p(logger, &mm, &opts);
    int code = 0;
    EXPECT_EQ(live_failure([&] { p.prove(0); }, &code), "live refinement failure");
    EXPECT_EQ(code, -5);
  }
}

// Liveness-to-safety in the Boolean prover: the monitor's bad state is
// reached on the toggle, and the lasso is the bounded search's, never the
// chain's generalised cubes.
TEST_F(LiveFixture, BooleanLivenessToSafety) {
  toggle();
  set("live", "mode", "1");
  opts.update_options(mm.features());
  IC3Sat p(logger, &mm, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_False);
  CubeList trace;
  const int loop = p.get_counterexample_trace(&trace);
  EXPECT_TRUE(closes_lasso(trace, loop, {a}, m));
  ModelManager fresh(&m);
  use(fresh);
  saturating_counter();
  opts.update_options(fresh.features());
  IC3Sat q(logger, &fresh, &opts);
  EXPECT_EQ(q.prove(0), zolt::l_True);
}

// ---------------------------------------------------------------------------
// The SMT prover

TEST_F(LiveFixture, SmtKStepsAndTheCounterBound) {
  integer_climb();
  IC3Smt p(logger, &mm, &opts);
  p.core().initialize(0);
  EXPECT_EQ(p.live_handler().k(), 1);
  p.live_handler().init(&p.core().get_state());
  EXPECT_EQ(p.live_handler().k(), 0);

  IC3Smt q(logger, &mm, &opts);
  q.core().initialize(0);
  for (int i = 0; i < 4; ++i) q.live_handler().increment_klive();
  const Term_* counter = mm.get_klive_data(0).counter;
  ASSERT_NE(counter, nullptr);
  const Term_* five = m.make_leq(counter, num(5));
  EXPECT_EQ(q.live_handler().live_term(), five);
  EXPECT_EQ(q.core().get_state().cur_property, m.make_not(m.make_not(five)));
  EXPECT_EQ(mm.properties()[0].klive_counter, counter);
  EXPECT_EQ(mm.properties()[0].klive_time, num(5));
}

// The counter of a model of integers alone is an integer, of any other a
// rational.
TEST_F(LiveFixture, SmtProofsWithEitherCounter) {
  for (bool integers : {false, true}) {
    for (const char* use_counter : {"true", "false"}) {
      SCOPED_TRACE(std::string(integers ? "integers" : "Booleans") + ", counter " + use_counter);
      ModelManager fresh(&m);
      use(fresh);
      saturating_counter(integers);
      set("live", "klive_use_counter", use_counter);
      opts.update_options(fresh.features());
      IC3Smt p(logger, &fresh, &opts);
      ASSERT_EQ(p.prove(0), zolt::l_True);
      EXPECT_EQ(p.live_handler().k(), 3);
      const Term_* k = fresh.get_klive_data(0).counter;
      EXPECT_EQ(k->get_symbol()->get_output_type(), integers ? m.get_int_type() : m.get_real_type());
      const bool counter = std::string(use_counter) == "true";
      EXPECT_EQ(z3_fails(p, counter ? counter_safety() : p.live_handler().live_term()), "");
      if (counter) {
        CubeList inv;
        p.get_final_invariant(&inv);
        EXPECT_TRUE(zolt::ic3::WitnessChecker(&fresh, nullptr).check_safe(0, &inv));
      }
    }
  }
}

TEST_F(LiveFixture, AbstractionProofsAndTheirPredicates) {
  integer_climb();
  {
    IC3SmtAbs p(logger, &mm, &opts);
    ASSERT_EQ(p.prove(0), zolt::l_True);
    EXPECT_EQ(z3_fails(p, counter_safety()), "");
    std::map<std::string, std::string> s;
    for (const auto& [k, v] : p.get_stats()) s[k] = v;
    EXPECT_EQ(s.at("liveness_klive_reached_k"), "3");
    EXPECT_EQ(s.at("num_liveness_refinements"), "2");
    EXPECT_EQ(s.count("liveness_refinement_time"), 1u);
  }
  // A bad condition whose atom is a predicate already adds nothing.
  IC3SmtAbs p(logger, &mm, &opts);
  p.core().initialize(0);
  const Term_* counter = mm.get_klive_data(0).counter;
  auto& init = p.initializer();
  init.add_abstraction_predicates(p.core().get_state().solver.get(), p.core().get_state().trans_label,
                                  {m.make_leq(counter, num(2))});
  const unsigned before = init.num_predicates();
  p.live_handler().handle_klive();
  EXPECT_EQ(p.live_handler().k(), 2);
  EXPECT_EQ(init.num_predicates(), before);
  p.live_handler().handle_klive();
  EXPECT_EQ(init.num_predicates(), before + 1);
}

TEST_F(LiveFixture, SmtViolationsByBoundedLassos) {
  TransitionSystem ts(&m);
  x = state(ts, "x", m.get_int_type());
  ts.set_init(m.make_equal(x, num(0)));
  ts.set_trans(m.make_equal(next(x), m.make_term_ite(m.make_equal(x, num(0)), num(1), num(0))));
  ts.add_property(m.make_equal(x, num(1)), Property::KIND_LIVE);
  finish(ts);
  set("live", "klive_use_bmc", "true");
  opts.update_options(mm.features());
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<Prover> p(mode == 0 ? static_cast<Prover*>(new IC3Smt(logger, &mm, &opts))
                                        : static_cast<Prover*>(new IC3SmtAbs(logger, &mm, &opts)));
    ASSERT_EQ(p->prove(0), zolt::l_False);
    CubeList trace;
    const int loop = p->get_counterexample_trace(&trace);
    EXPECT_TRUE(closes_lasso(trace, loop, {x}, m));
  }
}

// The counter and the circuit's latches are the engine's own variables,
// whatever names the caller took.
TEST_F(LiveFixture, EncodingsNeverCaptureAModelSymbol) {
  TransitionSystem ts(&m);
  a = state(ts, "a", m.get_bool_type());
  const Term_* prop = m.make_not(m.make_not(a));
  const Term_* user_counter = state(ts, ".{kz-K}" + std::to_string(prop->get_id()), m.get_real_type());
  const Term_* user_sv = state(ts, ".{sv}", m.get_bool_type());
  ts.set_init(m.make_and(m.make_not(a), m.make_and(m.make_equal(user_counter, num(7)), user_sv)));
  ts.set_trans(m.make_and(
      next(a), m.make_and(m.make_equal(next(user_counter), user_counter), m.make_iff(next(user_sv), user_sv))));
  ts.add_property(prop, Property::KIND_LIVE);
  finish(ts);
  IC3Smt p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  EXPECT_NE(mm.get_klive_data(0).counter, user_counter);
  EXPECT_EQ(z3_fails(p, counter_safety()), "");
  set("live", "klive_use_counter", "false");
  opts.update_options(mm.features());
  IC3Sat q(logger, &mm, &opts);
  q.core().initialize(0);
  const Term_* v = q.live_handler().increment_klive();
  EXPECT_NE(v, user_sv);
  EXPECT_NE(std::string(v->get_symbol()->get_name()), ".{sv}");
}

// ---------------------------------------------------------------------------
// K-zeno

TEST_F(LiveFixture, KZenoProvesWhatOnlyZenoPathsViolate) {
  timed(true);
  {
    IC3Smt p(logger, &mm, &opts);
    ASSERT_EQ(p.prove(0), zolt::l_True);
    EXPECT_EQ(z3_fails(p, counter_safety()), "");
  }
  {
    IC3SmtAbs p(logger, &mm, &opts);
    ASSERT_EQ(p.prove(0), zolt::l_True);
    EXPECT_EQ(z3_fails(p, counter_safety()), "");
  }
  // The same model without its time variable has a Zeno lasso.
  ModelManager plain(&m);
  use(plain);
  timed(false);
  set("live", "klive_use_bmc", "true");
  opts.update_options(plain.features());
  IC3Smt p(logger, &plain, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_False);
}

TEST_F(LiveFixture, KZenoViolationWhileTimeDiverges) {
  timed(true, false);
  set("live", "klive_max_k", "3");
  opts.update_options(mm.features());
  {
    IC3SmtAbs p(logger, &mm, &opts);
    int code = 0;
    EXPECT_EQ(live_failure([&] { p.prove(0); }, &code), "exceeded maximum K for K-liveness: ");
    EXPECT_EQ(code, -4);
  }
  ModelManager fresh(&m);
  use(fresh);
  timed(true, false);
  set("live", "klive_use_bmc", "true");
  opts.update_options(fresh.features());
  IC3SmtAbs p(logger, &fresh, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_False);
}

// The multiplier after each K step, the first being the start call.
std::vector<std::string> multipliers(IC3Smt& p, int steps) {
  std::vector<std::string> out;
  p.core().initialize(0);
  out.push_back(p.live_handler().bound_multiplier().to_str());
  for (int i = 1; i < steps; ++i) {
    p.live_handler().increment_kzeno();
    out.push_back(p.live_handler().bound_multiplier().to_str());
  }
  return out;
}

TEST_F(LiveFixture, KZenoFixedIncrements) {
  const struct {
    const char* frequency;
    const char* increment;
    std::vector<std::string> expected;
  } rows[] = {
      {"-1", "2", {"1", "1", "1", "1"}},
      {"0", "2", {"1", "3", "5", "7"}},
      {"2", "1", {"1", "1", "1", "2", "2", "2", "3"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string("frequency ") + r.frequency + ", increment " + r.increment);
    // The k-zeno record is set up once per model, for the frequency of
    // the first prove.
    ModelManager fresh(&m);
    use(fresh);
    timed(true);
    set("live", "kzeno_increment_frequency", r.frequency);
    set("live", "kzeno_increment", r.increment);
    opts.update_options(fresh.features());
    IC3Smt p(logger, &fresh, &opts);
    EXPECT_EQ(multipliers(p, static_cast<int>(r.expected.size())), r.expected);
    // A phase exists exactly when the multiplier may change.
    EXPECT_EQ(p.live_handler().phase_var() != nullptr, std::string(r.frequency) != "-1");
    // The live term is the counter's bound, the bad states are those of
    // the current phase.
    const Term_* live = p.live_handler().live_term();
    EXPECT_EQ(live, m.make_leq(fresh.get_klive_data(0).counter, num(static_cast<int>(r.expected.size()))));
  }
}

// A counterexample handler that hands out a fixed trace.
class FixedTrace : public zolt::ic3::IC3SatCexHandler {
 public:
  FixedTrace() : IC3SatCexHandler(nullptr) {}
  int operator()(CubeList* out) override {
    if (trace.empty()) return -2;
    *out = trace;
    return -1;
  }
  CubeList trace;
};

TEST_F(LiveFixture, KZenoIncrementsFromTheCounterexample) {
  auto eq = [&](const Term_* v, int value) { return zolt::mk_tlit(m.make_equal(v, num(value))); };
  const struct {
    const char* increment;
    std::vector<int> times;  // time at each state; an empty trace for none
    bool with_time;
    std::string expected;
  } rows[] = {
      {"0", {0, 12}, true, "3"},
      {"-4", {0, 12}, true, "4"},
      // Elapsed time not above the bound: only K grows.
      {"0", {0, 5}, true, "1"},
      // An empty trace, and one without a time value.
      {"0", {}, true, "1"},
      {"0", {0, 12}, false, "1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string("increment ") + r.increment + ", " + std::to_string(r.times.size()) + " states");
    ModelManager fresh(&m);
    use(fresh);
    timed(true, true, num(5));
    set("live", "kzeno_increment_frequency", "0");
    set("live", "kzeno_increment", r.increment);
    opts.update_options(fresh.features());
    IC3Smt p(logger, &fresh, &opts);
    FixedTrace fixed;
    p.live_handler().set_links(&fixed, &p.model_generalizer(), &p.cube_generalizer(), &p.initializer());
    p.core().initialize(0);
    const ModelManager::KLiveData rec = fresh.get_klive_data(0);
    ASSERT_NE(rec.freeze, nullptr);
    for (int tv : r.times) {
      // The time-set flag holds throughout: the phase starts at step 0.
      fixed.trace.push_back({zolt::mk_tlit(rec.freeze)});
      if (r.with_time) fixed.trace.back().push_back(eq(t, tv));
    }
    p.live_handler().increment_kzeno();
    EXPECT_EQ(p.live_handler().bound_multiplier().to_str(), r.expected);
  }
}

TEST_F(LiveFixture, KZenoBoundReadFromTheScaledBound) {
  // A bound over a state variable is no numeral: the check reads it off
  // the scaled bound B = n * bound of the last state.
  TransitionSystem ts(&m);
  {
    const zolt::Type* R = m.get_real_type();
    t = state(ts, "t", R);
    a = state(ts, "a", m.get_bool_type());
    c = state(ts, "c", R);
    const Term_* d = var("d", R);
    ts.set_init(m.make_and(m.make_and(m.make_equal(t, num(0)), m.make_not(a)), m.make_equal(c, num(5))));
    ts.set_trans(m.make_and(
        m.make_and(m.make_leq(num(0), d), m.make_equal(next(t), m.make_plus(t, d))),
        m.make_and(m.make_iff(next(a), m.make_or(a, m.make_not(m.make_leq(d, num(0))))), m.make_equal(next(c), c))));
    ts.add_property(a, Property::KIND_LIVE);
    ts.set_kzeno_time_var(t);
    ts.add_kzeno_bound(0, c);
  }
  finish(ts);
  set("live", "kzeno_increment_frequency", "0");
  set("live", "kzeno_increment", "1");
  opts.update_options(mm.features());
  IC3Smt p(logger, &mm, &opts);
  FixedTrace fixed;
  p.live_handler().set_links(&fixed, &p.model_generalizer(), &p.cube_generalizer(), &p.initializer());
  p.core().initialize(0);
  p.live_handler().increment_kzeno();
  p.live_handler().increment_kzeno();
  ASSERT_EQ(p.live_handler().bound_multiplier().to_str(), "3");
  const ModelManager::KLiveData rec = mm.get_klive_data(0);
  ASSERT_NE(rec.bound_var, nullptr);
  auto eq = [&](const Term_* v, int value) { return zolt::mk_tlit(m.make_equal(v, num(value))); };
  const struct {
    int b;
    int last;
    bool violated;
    std::string bound;
  } rows[] = {{15, 20, true, "5"}, {15, 10, false, "15"}, {0, 20, true, "0"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.b);
    fixed.trace = {{zolt::mk_tlit(rec.freeze), eq(t, 0)},
                   {zolt::mk_tlit(rec.freeze), eq(t, r.last), eq(rec.bound_var, r.b)}};
    QNumber last;
    QNumber bound;
    EXPECT_EQ(p.live_handler().check_time_bound_violation(last, bound), r.violated);
    EXPECT_EQ(bound.to_str(), r.bound);
    EXPECT_EQ(last.to_str(), std::to_string(r.last));
  }
  // A zero bound changes no multiplier (and divides nothing).
  set("live", "kzeno_increment", "0");
  opts.update_options(mm.features());
  fixed.trace = {{zolt::mk_tlit(rec.freeze), eq(t, 0)}, {zolt::mk_tlit(rec.freeze), eq(t, 20), eq(rec.bound_var, 0)}};
  p.live_handler().increment_kzeno();
  EXPECT_EQ(p.live_handler().bound_multiplier().to_str(), "3");
}

TEST_F(LiveFixture, KZenoStepsUnderAbstraction) {
  timed(true);
  set("live", "kzeno_increment_frequency", "1");
  set("live", "kzeno_increment", "1");
  opts.update_options(mm.features());
  IC3SmtAbs p(logger, &mm, &opts);
  p.core().initialize(0);
  auto& init = p.initializer();
  const unsigned before = init.num_predicates();
  // Frequency 1: this step keeps the phase and adds the bound's atom
  // only; the next one changes the phase and adds three.
  p.live_handler().handle_kzeno();
  EXPECT_EQ(init.num_predicates(), before + 1);
  p.live_handler().handle_kzeno();
  EXPECT_EQ(init.num_predicates(), before + 4);
  EXPECT_EQ(p.live_handler().bound_multiplier().to_str(), "2");
}

// ---------------------------------------------------------------------------
// Through the flat interface

class FlatLive : public ic3_flat::FlatIC3 {};

TEST_F(FlatLive, KLivenessWitnessAndTheLimit) {
  // The saturating two-bit counter with an integer that stays 0: mode 0
  // takes the SMT prover.
  auto build = [&](zolt_ic3 handle) {
    auto [c0, c0n] = state(handle, "c0");
    auto [c1, c1n] = state(handle, "c1");
    auto [y, yn] = istate(handle, "y");
    zolt_term zero = zolt_make_number(env, "0");
    zolt_term full = conj(c0, c1);
    ASSERT_EQ(zolt_ic3_set_init(handle, conj(conj(no(c0), no(c1)), zolt_make_equal(env, y, zero))), 0);
    zolt_term t0 = iff(c0n, zolt_make_or(env, full, no(c0)));
    zolt_term t1 = iff(c1n, zolt_make_or(env, full, iff(c1, no(c0))));
    ASSERT_EQ(zolt_ic3_set_trans(handle, conj(conj(t0, t1), zolt_make_equal(env, yn, y))), 0);
    ASSERT_EQ(zolt_ic3_add_property(handle, full, 2), 0);
  };
  build(h);
  ASSERT_EQ(zolt_ic3_setopt(h, "live.klive_max_k", "1"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  EXPECT_EQ(error(), "exceeded maximum K for K-liveness: ");

  zolt_ic3 other = zolt_create_ic3(env);
  build(other);
  ASSERT_EQ(zolt_ic3_init(other, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(other, 0), 0) << zolt_ic3_last_error_message(other);
  zolt_term counter{};
  zolt_term bound{};
  ASSERT_EQ(zolt_ic3_witness_klive_data(other, &counter, &bound), 0) << zolt_ic3_last_error_message(other);
  ASSERT_NE(counter.impl, nullptr);
  const std::string name = ic3_flat::take(zolt_term_repr(counter));
  EXPECT_NE(name.find(".{kz-K}"), std::string::npos) << name;
  EXPECT_EQ(ic3_flat::take(zolt_term_repr(bound)), "3");
  zolt_destroy_ic3(other);
}

// ---------------------------------------------------------------------------
// Liveness to safety in the SMT provers

class L2sFixture : public LiveFixture {
 protected:
  // x counts down to 0 from any start and stays there: x <= 0 fails only
  // finitely often, which no predicate shows but the ranking function x.
  void countdown() {
    TransitionSystem ts(&m);
    x = state(ts, "x", m.get_int_type());
    const Term_* pos = m.make_not(m.make_leq(x, num(0)));
    ts.set_init(m.get_true_term());
    ts.set_trans(m.make_or(m.make_and(pos, m.make_equal(next(x), m.make_plus(x, num(-1)))),
                           m.make_and(m.make_not(pos), m.make_equal(next(x), x))));
    ts.add_property(m.make_leq(x, num(0)), Property::KIND_LIVE);
    finish(ts);
  }
};

TEST_F(L2sFixture, ARankingRelationProvesTheCountdown) {
  countdown();
  set("live", "mode", "1");
  set("live", "l2s_refine_ranktemplates", "false");
  set("live", "l2s_use_klive", "false");
  set("live", "l2s_max_unroll", "0");
  opts.update_options(mm.features());
  std::ostringstream log;
  logger.set_stream(log);
  logger.set_verbosity(4);
  logger.enable_all_sections(true);
  IC3Smt p(logger, &mm, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_True);
  EXPECT_NE(log.str().find("found new ranking relation for path #"), std::string::npos) << log.str();
  // Under implicit abstraction the relation's guard becomes a predicate.
  ModelManager fresh(&m);
  use(fresh);
  countdown();
  IC3SmtAbs q(logger, &fresh, &opts);
  EXPECT_EQ(q.prove(0), zolt::l_True);
  std::map<std::string, std::string> stats;
  for (const auto& [k, v] : q.get_stats()) stats[k] = v;
  EXPECT_EQ(stats["num_liveness_rankrels"], "1");
  EXPECT_NE(stats["num_liveness_refinements"], "0");
}

// The monitor of an empty predicate set over a model without Booleans:
// every state matches, so bad needs only an earlier fairness point.
TEST_F(L2sFixture, EncoderMonitorAndItsRebuilds) {
  countdown();
  zolt::ic3::LiveEncoder enc(&logger, &mm, &opts, m.make_leq(x, num(0)), false);
  enc.encode({}, {});
  ASSERT_NE(enc.bad_var(), nullptr);
  const Term_* seen = enc.seen_var();
  const Term_* bad = enc.bad_var();
  const Term_* fair = enc.fairness_var();
  zolt::ic3::Unroller un(&mm);
  auto check = [&](std::vector<const Term_*> parts) {
    zolt::Configuration c;
    zolt::Environment env(&c, &m, false);
    for (const Term_* t : parts) env.assert_formula(t);
    return env.check() != 0;
  };
  const Term_* init = m.make_and(mm.init_formula(), enc.init_constraint());
  const Term_* trans = m.make_and(mm.trans_formula(), enc.trans_constraint());
  // Not bad at first; bad one step after a fairness point, whatever x.
  EXPECT_FALSE(check({un.at_time(init, 0), un.at_time(bad, 0)}));
  EXPECT_FALSE(check({un.at_time(init, 0), un.at_time(trans, 0), un.at_time(fair, 0), m.make_not(un.at_time(bad, 1))}));
  EXPECT_FALSE(check({un.at_time(init, 0), un.at_time(trans, 0), m.make_not(un.at_time(fair, 0)), un.at_time(bad, 1)}));
  // A second encoding: fresh monitor variables, no new predicate copy.
  const std::size_t vars = mm.statevars().size();
  enc.encode({}, {});
  EXPECT_NE(enc.seen_var(), seen);
  EXPECT_NE(enc.bad_var(), bad);
  const std::size_t added = mm.statevars().size() - vars;
  enc.set_klive_counter(5);
  zolt::hsh::HashSet<const Term_*> preds;
  preds.insert(m.make_leq(x, num(3)));
  enc.encode(preds, {});
  EXPECT_EQ(mm.statevars().size() - vars, 2 * added + 1) << "one copy for the new predicate";
  const Term_* bound = m.make_leq(enc.klive_counter(), num(5));
  EXPECT_NE(std::find(enc.predicates().begin(), enc.predicates().end(), bound), enc.predicates().end());
  // The monitor's names are the engine's own.
  for (const Term_* v : {enc.seen_var(), enc.triggered_var(), enc.bad_var(), enc.fairness_var()}) {
    EXPECT_NE(v->get_symbol()->get_name()[0], 'l') << v->to_str();
  }
}

// The model's symbols take the names the monitor's variables get: the
// encoder's are others.
TEST_F(L2sFixture, DeltaOfAModelWithoutNumeralsAndStrictRows) {
  TransitionSystem ts(&m);
  const Term_* b = state(ts, ".{l2s.seen}", m.get_bool_type());
  const Term_* y = state(ts, ".klive.counter", m.get_int_type());
  const Term_* f = state(ts, ".{fairness}", m.get_bool_type());
  ts.set_init(m.make_equal(y, num(0)));
  ts.set_trans(
      m.make_and(m.make_and(m.make_iff(next(b), m.make_not(b)), m.make_equal(next(y), y)), m.make_iff(next(f), f)));
  ts.add_property(b, Property::KIND_LIVE);
  finish(ts);
  zolt::ic3::LiveEncoder enc(&logger, &mm, &opts, b, false);
  EXPECT_EQ(enc.delta(), m.make_number(QNumber(1, 1000)));
  EXPECT_TRUE(enc.use_ranking());
  enc.encode({}, {});
  EXPECT_NE(enc.seen_var(), b);
  EXPECT_NE(enc.klive_counter(), y);
  EXPECT_NE(enc.fairness_var(), f);
  ASSERT_NE(enc.klive_counter(), nullptr);
  // x < y on integers is x - y <= -1, on rationals x - y <= 0 (strict).
  const Term_* p = var("p", m.get_int_type());
  const Term_* q = var("q", m.get_int_type());
  const auto li = zolt::ic3::LassoRankFinder::mk_leq(&m, m.make_not(m.make_leq(q, p)));
  EXPECT_EQ(li.constant, num(-1));
  EXPECT_FALSE(li.strict);
  const Term_* r = var("r", m.get_real_type());
  const Term_* t = var("t", m.get_real_type());
  const auto lr = zolt::ic3::LassoRankFinder::mk_leq(&m, m.make_not(m.make_leq(t, r)));
  EXPECT_EQ(lr.constant, num(0));
  EXPECT_TRUE(lr.strict);
  zolt::ic3::LassoRankFinder finder(&logger, &mm, &opts);
  ASSERT_FALSE(finder.invariant_coeffs().empty());
  EXPECT_NE(std::string(finder.invariant_coeffs()[0]->get_symbol()->get_name()).find("5"), std::string::npos)
      << finder.invariant_coeffs()[0]->to_str();
}

// A trace with no state closing the loop is never read past its end.
TEST_F(L2sFixture, ATraceWithoutLoopStartIsUndecided) {
  countdown();
  set("live", "l2s_use_bmc", "false");
  set("live", "l2s_use_ranking", "false");
  opts.update_options(mm.features());
  zolt::ic3::LiveEncoder enc(&logger, &mm, &opts, m.make_leq(x, num(0)), false);
  enc.encode({}, {});
  zolt::ic3::LiveRefiner ref(&logger, &mm, &opts, nullptr, &enc, m.make_leq(x, num(0)), false);
  const CubeList trace = {{zolt::mk_tlit(m.make_leq(x, num(0))), zolt::tlit_neg(zolt::mk_tlit(enc.fairness_var()))}};
  EXPECT_EQ(ref.refine(trace, {}, {}), zolt::l_Undef);
  EXPECT_EQ(ref.last_loopidx(), 1);
  CubeList out;
  EXPECT_EQ(ref.counterexample(&out), -2);
  // Predicates that leave a real lasso (x stays at 0) in place are a
  // refinement failure, also without a loop start in the trace.
  const CubeList stays = {{zolt::mk_tlit(m.make_leq(x, num(0)))}, {zolt::mk_tlit(m.make_leq(x, num(0)))}};
  for (int loop : {0, 2}) {
    SCOPED_TRACE(loop);
    int code = 0;
    EXPECT_EQ(live_failure([&] { ref.minimize_prefix_predicates(stays, loop, 3, {}); }, &code),
              "refinement failure (predicates do not block the cex)");
    EXPECT_EQ(code, -5);
  }
}

// Ranking functions of single loops (conjunctions of order atoms, as the
// refiner hands them), each checked by z3: along the loop,
// under the guard, the function falls and stays at least 0; a loop that
// may run for ever gets none.
TEST_F(L2sFixture, RankingFunctionsOfLoopsPassZ3) {
  TransitionSystem ts(&m);
  x = state(ts, "x", m.get_int_type());
  const Term_* y = state(ts, "y", m.get_int_type());
  ts.set_init(m.get_true_term());
  ts.set_trans(m.get_true_term());
  ts.add_property(m.get_true_term(), Property::KIND_LIVE);
  finish(ts);
  auto gt = [&](const Term_* a, const Term_* b) { return m.make_not(m.make_leq(a, b)); };
  auto plus = [&](const Term_* a, int k) { return m.make_plus(a, num(k)); };
  // The finder reads order atoms: the refiner splits equalities so.
  auto eq = [&](const Term_* a, const Term_* b) { return m.make_and(m.make_leq(a, b), m.make_leq(b, a)); };
  const struct {
    const char* name;
    const Term_* loop;
    bool ranked;
  } rows[] = {
      {"x counts down", m.make_and(gt(x, num(0)), eq(next(x), plus(x, -1))), true},
      {"x falls by 2 to 5", m.make_and(gt(x, num(5)), eq(next(x), plus(x, -2))), true},
      {"x falls by y >= 1",
       m.make_and(m.make_and(gt(x, y), m.make_leq(num(1), y)),
                  m.make_and(eq(next(x), m.make_plus(x, m.make_times(num(-1), y))), eq(next(y), y))),
       true},
      {"y climbs to x", m.make_and(gt(x, y), m.make_and(eq(next(y), plus(y, 1)), eq(next(x), x))), true},
      {"x climbs", m.make_and(gt(x, num(0)), eq(next(x), plus(x, 1))), false},
      {"x stays", m.make_and(gt(x, num(0)), eq(next(x), x)), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    zolt::ic3::LassoRankFinder finder(&logger, &mm, &opts);
    const auto [rank, guard] = finder(m.get_true_term(), r.loop);
    if (!r.ranked) {
      EXPECT_EQ(rank, nullptr);
      EXPECT_EQ(guard, nullptr);
      continue;
    }
    if (rank == nullptr || guard == nullptr) {
      ADD_FAILURE() << "no ranking function";
      continue;
    }
    // Each use of Farkas' lemma, in exact arithmetic: multipliers at least
    // 0 whose combination of the rows is the target, column by column,
    // with a constant at most the target's.
    ASSERT_EQ(finder.certificates().size(), 4u);
    for (const auto& c : finder.certificates()) {
      ASSERT_EQ(c.lambdas.size(), c.rows.size());
      std::map<const Term_*, QNumber> sum;
      QNumber constant(0);
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_GE(c.lambdas[i].sign(), 0);
        for (const Term_* v : c.rows[i].order) {
          QNumber k;
          ASSERT_TRUE(m.is_number(c.rows[i].coeffs.find(v)->second->get_symbol(), &k));
          sum[v] += c.lambdas[i] * k;
        }
        QNumber k;
        ASSERT_TRUE(m.is_number(c.rows[i].constant->get_symbol(), &k));
        constant += c.lambdas[i] * k;
      }
      for (const auto& [v, k] : c.target) sum[v] -= k;
      for (const auto& [v, k] : sum) EXPECT_EQ(k.sign(), 0) << v->to_str();
      EXPECT_LE((constant - c.target_constant).sign(), 0);
    }
    const Term_* rank_next = m.substitute(rank, {x, y}, {next(x), next(y)});
    const std::vector<std::vector<const Term_*>> unsat = {
        {guard, r.loop, m.make_not(m.make_leq(plus(rank_next, 1), rank))},
        {guard, r.loop, m.make_not(m.make_leq(num(0), rank))},
    };
    for (const auto& parts : unsat) {
      std::string script = ic3_live::declare_all(m, parts);
      for (const Term_* t : parts) script += "(assert " + ic3_live::smt(m, t) + ")\n";
      script += "(check-sat)\n";
      const std::vector<std::string> z3 = smt_test::run_solver_lines("z3 -T:20", script);
      EXPECT_EQ(z3.empty() ? "" : z3.front(), "unsat") << rank->to_str() << " under " << guard->to_str();
    }
  }
}

}  // namespace
