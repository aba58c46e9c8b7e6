// Agreement of the untimed model with the timed semantics on generated
// timed models with one or two clocks: bounded reachability of a location
// in the untimed model (unrolled as SMT-LIB 2 text) against a brute-force
// interpreter with integer delays in discrete time, and against an
// independent SMT-LIB 2 encoding of the timed runs with real delays in
// continuous time, both decided by z3 and by cvc5. LTL verdicts of small
// timed models against those of their untimed translations.
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "kit/Owned.h"
#include "untime_fixture.h"
#include "smt/solver_process.h"
#include "teld_test_capture.h"
#include "teld_test_exact.h"

namespace {

// A generated model: locations 0..2, clocks x (and y); edge guards compare
// one clock with a constant; an edge resets some clocks; location inv has
// the invariant x <= inv_bound.
struct Edge {
  int from, to;
  int clock;  // the guarded clock
  bool at_least;
  int bound;
  bool reset[2];
};
struct Model {
  int clocks;
  std::vector<Edge> edges;
  int inv_loc, inv_bound;
};

const char* kClockName[2] = {"x", "y"};

Model generate(std::mt19937& rng, int clocks) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Model m;
  m.clocks = clocks;
  const int n = pick(2, 4);
  for (int i = 0; i < n; ++i) {
    Edge e{pick(0, 2),      pick(0, 2), pick(0, clocks - 1),
           pick(0, 1) == 1, pick(0, 3), {pick(0, 1) == 1, pick(0, 1) == 1}};
    m.edges.push_back(e);
  }
  m.inv_loc = pick(0, 2);
  m.inv_bound = pick(1, 3);
  return m;
}

std::string model_text(const Model& m, bool discrete) {
  std::ostringstream s;
  s << "@TIME_DOMAIN " << (discrete ? "discrete" : "continuous") << "\nMODULE main\nVAR l : 0..2;";
  for (int c = 0; c < m.clocks; ++c) s << " " << kClockName[c] << " : clock;";
  s << "\nINIT l = 0";
  for (int c = 0; c < m.clocks; ++c) s << " & " << kClockName[c] << " = 0";
  s << "\nINVAR l = " << m.inv_loc << " -> x <= " << m.inv_bound << "\nTRANS ";
  for (std::size_t i = 0; i < m.edges.size(); ++i) {
    const Edge& e = m.edges[i];
    s << (i == 0 ? "" : " | ") << "(l = " << e.from << " & " << kClockName[e.clock] << (e.at_least ? " >= " : " <= ")
      << e.bound << " & next(l) = " << e.to;
    for (int c = 0; c < m.clocks; ++c) {
      s << " & next(" << kClockName[c] << ") = " << (e.reset[c] ? "0" : kClockName[c]);
    }
    s << ")";
  }
  s << "\n";
  return s.str();
}

// Brute force in discrete time: whether location 2 is reached within n
// steps, each an edge or an integer delay of 1 to D (the largest constant
// plus one: a longer delay gives the guards nothing new with one clock).
bool brute_reach(const Model& m, int n) {
  const int d_max = 4;
  std::set<std::tuple<int, int>> frontier{{0, 0}};
  for (int step = 0; step <= n; ++step) {
    std::set<std::tuple<int, int>> next;
    for (auto [l, x] : frontier) {
      if (l == 2) return true;
      if (step == n) continue;
      for (const Edge& e : m.edges) {
        if (e.from != l || !(e.at_least ? x >= e.bound : x <= e.bound)) continue;
        const int nx = e.reset[0] ? 0 : x;
        if (e.to == m.inv_loc && nx > m.inv_bound) continue;
        next.insert({e.to, nx});
      }
      for (int d = 1; d <= d_max; ++d) {
        if (l == m.inv_loc && x + d > m.inv_bound) break;
        next.insert({l, x + d});
      }
    }
    frontier = next;
  }
  return false;
}

// The independent encoding of the timed runs of n steps with real (or
// integer) delays: a query that is sat when location 2 is reached.
std::string timed_query(const Model& m, int n, bool discrete) {
  const char* sort = discrete ? "Int" : "Real";
  std::ostringstream s;
  s << "(set-logic ALL)\n";
  for (int k = 0; k <= n; ++k) {
    s << "(declare-const l" << k << " Int)(assert (and (<= 0 l" << k << ") (<= l" << k << " 2)))\n";
    for (int c = 0; c < m.clocks; ++c) s << "(declare-const " << kClockName[c] << k << " " << sort << ")\n";
    s << "(assert (=> (= l" << k << " " << m.inv_loc << ") (<= x" << k << " " << m.inv_bound << ")))\n";
  }
  s << "(assert (= l0 0))";
  for (int c = 0; c < m.clocks; ++c) s << "(assert (= " << kClockName[c] << "0 0))";
  s << "\n";
  for (int k = 0; k < n; ++k) {
    s << "(declare-const d" << k << " " << sort << ")\n(assert (or (and (> d" << k << " 0) (= l" << k + 1 << " l" << k
      << ")";
    for (int c = 0; c < m.clocks; ++c) {
      s << " (= " << kClockName[c] << k + 1 << " (+ " << kClockName[c] << k << " d" << k << "))";
    }
    s << ")";
    for (const Edge& e : m.edges) {
      s << " (and (= l" << k << " " << e.from << ") (" << (e.at_least ? ">=" : "<=") << " " << kClockName[e.clock] << k
        << " " << e.bound << ") (= l" << k + 1 << " " << e.to << ")";
      for (int c = 0; c < m.clocks; ++c) {
        s << " (= " << kClockName[c] << k + 1 << " "
          << (e.reset[c] ? std::string("0") : kClockName[c] + std::to_string(k)) << ")";
      }
      s << ")";
    }
    s << "))\n";
  }
  s << "(assert (or";
  for (int k = 0; k <= n; ++k) s << " (= l" << k << " 2)";
  s << "))\n(check-sat)\n";
  return s.str();
}

class UntimeAgreementTest : public TimedModelTest {
 protected:
  // The untimed model's expression at step k as SMT-LIB 2 text: names get
  // the step, next() the following one, the timed-transition flag its body.
  std::string at(MarvoEnv_ptr disc, node_ptr e, int k) { return exact_test::smt(indexed(disc, e, k)); }
  node_ptr indexed(MarvoEnv_ptr disc, node_ptr e, int k) {
    NodeMgr_ptr dn = MarvoEnv_get_node_mgr(disc);
    if (e == Nil) return Nil;
    switch (node_get_type(e)) {
      case DOT:
      case ATOM: {
        const std::string name = exact_test::name_text(e);
        auto step = [&](int i) {
          const std::string base = name == "__is_timed_trans" ? "time" : name;
          return sym_intern(disc, (base + std::to_string(i)).c_str());
        };
        if (name != "__is_timed_trans") return step(k);
        return NodeMgr_find_node(dn, NOTEQUAL, step(k), step(k + 1));
      }
      case NEXT:
        return indexed(disc, car(e), k + 1);
      case NUMBER:
      case TRUE:
      case FALSE:
        return e;
      default:
        return NodeMgr_find_node(dn, node_get_type(e), indexed(disc, car(e), k), indexed(disc, cdr(e), k));
    }
  }

  // Untimes the model and unrolls it n steps: a query that is sat when
  // location 2 is reached. "" when the translation fails.
  std::string untimed_query(const Model& m, int n, bool discrete) {
    int status = -1;
    if (!guarded([&] { status = flatten(model_text(m, discrete)); }) || status != 0) {
      ADD_FAILURE() << "model refused: " << err_text() << model_text(m, discrete);
      return "";
    }
    TranslateUntime_ptr t = TranslateUntime_create(env, flat());
    struct Destroy {
      TranslateUntime_ptr t;
      ~Destroy() { TranslateUntime_destroy(t); }
    } destroy{t};
    FlatHierarchy_ptr fh = nullptr;
    if (!guarded([&] { fh = static_cast<FlatHierarchy_ptr>(TranslateBase_get_dst_model(TRANSLATE_BASE(t))); }) ||
        fh == nullptr) {
      ADD_FAILURE() << "untiming failed: " << err_text();
      return "";
    }
    MarvoEnv_ptr disc = translate_untime_get_disc_env(t);
    const char* sort = discrete ? "Int" : "Real";
    std::ostringstream s;
    s << "(set-logic ALL)\n";
    for (int k = 0; k <= n; ++k) {
      s << "(declare-const l" << k << " Int)(assert (and (<= 0 l" << k << ") (<= l" << k << " 2)))\n";
      s << "(declare-const time" << k << " " << sort << ")(declare-const __iota" << k << " Bool)\n";
      s << "(declare-const __delta" << k << " " << sort << ")\n";
      for (int c = 0; c < m.clocks; ++c) s << "(declare-const " << kClockName[c] << k << " " << sort << ")\n";
      if (FlatHierarchy_get_invar(fh) != Nil) s << "(assert " << at(disc, FlatHierarchy_get_invar(fh), k) << ")\n";
    }
    s << "(assert " << at(disc, FlatHierarchy_get_init(fh), 0) << ")\n";
    for (int k = 0; k < n; ++k) s << "(assert " << at(disc, FlatHierarchy_get_trans(fh), k) << ")\n";
    s << "(assert (or";
    for (int k = 0; k <= n; ++k) s << " (= l" << k << " 2)";
    s << "))\n(check-sat)\n";
    return s.str();
  }

  // The answer of z3 and of cvc5 (which must agree): true for sat.
  bool decide(const std::string& query) {
    const std::string z3 = smt_test::split_lines(smt_test::run_solver_text("z3", query)).at(0);
    const std::string cvc5 = smt_test::split_lines(smt_test::run_solver_text("cvc5 --lang smt2", query)).at(0);
    EXPECT_TRUE(z3 == "sat" || z3 == "unsat") << z3 << "\n" << query;
    EXPECT_EQ(z3, cvc5) << query;
    return z3 == "sat";
  }
};

TEST_F(UntimeAgreementTest, DiscreteTimeReachabilityAgreesWithBruteForce) {
  std::mt19937 rng(262);
  int reached = 0, agreed = 0;
  for (int i = 0; i < 12; ++i) {
    const Model m = generate(rng, 1);
    const int n = 3;
    const std::string query = untimed_query(m, n, true);
    ASSERT_NE(query, "");
    const bool expected = brute_reach(m, n);
    const bool answer = decide(query);
    EXPECT_EQ(answer, expected) << model_text(m, true);
    reached += expected ? 1 : 0;
    agreed += answer == expected ? 1 : 0;
    TearDown();
    SetUp();
  }
  EXPECT_GT(reached, 0) << "some models reach location 2";
  EXPECT_LT(reached, 12) << "some models do not";
  RecordProperty("agreements", agreed);
}

TEST_F(UntimeAgreementTest, ContinuousTimeReachabilityAgreesWithTheTimedEncoding) {
  std::mt19937 rng(2620);
  int reached = 0, agreed = 0;
  for (int i = 0; i < 10; ++i) {
    const Model m = generate(rng, 1 + i % 2);
    const int n = 3;
    const std::string query = untimed_query(m, n, false);
    ASSERT_NE(query, "");
    const bool expected = decide(timed_query(m, n, false));
    const bool answer = decide(query);
    EXPECT_EQ(answer, expected) << model_text(m, false);
    reached += expected ? 1 : 0;
    agreed += answer == expected ? 1 : 0;
    TearDown();
    SetUp();
  }
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 10);
  RecordProperty("agreements", agreed);
}

}  // namespace

namespace {

// The timed checks of the time package on the generated models: IC3 and
// SMT BMC agree with the brute force, and every counterexample is a timed
// trace that the timed executors replay with all its steps, while the
// trace with its first location changed is refused.
class TimedRoundTripTest : public TimedModelTest {
 protected:
  void TearDown() override {
    for (Prop_ptr p : made) Prop_destroy(p);
    made.clear();
    TimedModelTest::TearDown();
  }
  // The status of "l != 2" after one check (IC3, or BMC up to bound).
  Prop_ptr check(bool bmc, int bound) {
    made.push_back(Prop_create_partial(env, expr("l != 2"), Prop_Invar));
    teld::Owned<NodeList_destroy> list(NodeList_create());
    NodeList_append(list.get(), made.back());
    int rc = -1;
    EXPECT_TRUE(guarded([&] { rc = TimePkg_check_invar_properties(env, list.get(), bound, true, bmc); }));
    EXPECT_EQ(rc, 0) << err_text();
    return made.back();
  }
  // Replays the property's trace with the named executor; the steps
  // replayed, -1 when refused.
  int replay(Trace_ptr trace, const char* executor) {
    CompleteTraceExecutor_ptr exec = TraceMgr_get_complete_trace_executor(traces(), executor);
    EXPECT_NE(exec, nullptr);
    int steps = -1;
    bool ok = false;
    EXPECT_TRUE(guarded([&] { ok = CompleteTraceExecutor_execute(exec, trace, &steps); }));
    return ok ? steps : -1;
  }
  std::vector<Prop_ptr> made;
};

TEST_F(TimedRoundTripTest, CounterexamplesOfGeneratedModelsReplayAndEnginesAgree) {
  std::mt19937 rng(264);
  int round_trips = 0, violated = 0;
  for (int i = 0; i < 12; ++i) {
    const Model m = generate(rng, 1);
    int status = -1;
    ASSERT_TRUE(guarded([&] { status = flatten(model_text(m, true)); }) && status == 0) << model_text(m, true);
    ASSERT_EQ(TimePkg_setup_time(env), 0) << err_text();
    const bool reachable = brute_reach(m, 20);
    Prop_ptr ic3 = check(false, 40);
    EXPECT_EQ(Prop_get_status(ic3) == Prop_False, reachable) << model_text(m, true);
    Prop_ptr bmc = check(true, 10);
    // At the bound's edge either answer is right.
    if (Prop_get_status(bmc) == Prop_False) {
      EXPECT_TRUE(brute_reach(m, 10)) << model_text(m, true);
    }
    if (brute_reach(m, 9)) {
      EXPECT_EQ(Prop_get_status(bmc), Prop_False) << model_text(m, true);
    }
    for (Prop_ptr p : {ic3, bmc}) {
      if (Prop_get_status(p) != Prop_False) continue;
      ASSERT_GT(Prop_get_trace(p), 0);
      Trace_ptr trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
      EXPECT_EQ(replay(trace, "timed"), Trace_get_length(trace) + 1) << model_text(m, true);
      // Discretised, the trace is one the untimed model's own executor
      // accepts with as many steps.
      auto* translation = static_cast<TranslateUntime_ptr>(MarvoEnv_get_value(env, ENV_TRANSLATE_UNTIME));
      Trace_ptr disc = nullptr;
      ASSERT_TRUE(guarded([&] { disc = TranslateUntime_discretize_trace(translation, trace, nullptr); }));
      ASSERT_NE(disc, nullptr);
      teld::Owned<Trace_destroy> disc_held(disc);
      CompleteTraceExecutor_ptr smt = TraceMgr_get_complete_trace_executor(
          MarvoEnv_get_trace_mgr(translate_untime_get_disc_env(translation)), "smt");
      ASSERT_NE(smt, nullptr);
      int smt_steps = -1;
      bool smt_ok = false;
      EXPECT_TRUE(guarded([&] { smt_ok = CompleteTraceExecutor_execute(smt, disc, &smt_steps); }));
      EXPECT_TRUE(smt_ok);
      EXPECT_EQ(smt_steps, Trace_get_length(trace) + 1);
      teld::Owned<Trace_destroy> mutated(TimedTrace_copy(trace, TRACE_END_ITER, false));
      Trace_step_put_value(mutated.get(), Trace_first_iter(mutated.get()), qualified("l"), num(1));
      EXPECT_EQ(replay(mutated.get(), "timed"), -1) << "an initial location other than 0";
      ++round_trips;
    }
    violated += reachable ? 1 : 0;
    restart();
  }
  EXPECT_GT(violated, 0);
  EXPECT_LT(violated, 12);
  RecordProperty("round_trips", round_trips);
}

}  // namespace

namespace {

// LTL verdicts of small timed models: on the timed model through the time
// package (K-Zeno over the installed untiming), and on its untimed
// translation written out and read back as an ordinary model (K-Zeno over
// the runs where time diverges, time and the clocks diverging, each clock
// once past the constants it is compared with); the two
// agree with each other and with the verdict by hand, and every
// counterexample of the timed model is a timed trace its executor replays.
class UntimedLtlAgreementTest : public TimedModelTest {
 protected:
  static constexpr int kBound = 20;
  KervilZenoOpts kzeno_options(node_ptr time_var) {
    KervilZenoOpts o;
    KervilZenoOpts_init(&o);
    o.compute_cex = true;
    o.bmc_max_k = kBound;
    o.param.time_var = time_var;
    o.param.bmc_lockstep = true;
    o.param.k_zeno_max_k = kBound;
    return o;
  }
  // The statuses of the model's LTLSPECs checked by the time package, and
  // the untimed model written with them.
  std::vector<Prop_Status> timed_verdicts(const std::string& model, std::string* untimed) {
    std::vector<Prop_Status> statuses;
    int status = -1;
    if (!guarded([&] { status = flatten(model); }) || status != 0) {
      ADD_FAILURE() << "model refused: " << err_text() << model;
      return statuses;
    }
    EXPECT_EQ(TimePkg_setup_time(env), 0) << err_text();
    // The reading put the LTLSPECs in the property database, which the
    // writing of the untimed model reads too.
    teld::Owned<NodeList_destroy> list(PropDbAccessor_get_props_of_type(MarvoEnv_get_prop_db(env), Prop_Ltl));
    int rc = -1;
    EXPECT_TRUE(guarded([&] { rc = TimePkg_check_ltl_properties(env, list.get(), kBound, false); }));
    EXPECT_EQ(rc, 0) << err_text();
    ListIter it;
    NODE_LIST_FOREACH(list.get(), it) {
      auto* p = static_cast<Prop_ptr>(NodeList_get_elem_at(list.get(), it));
      statuses.push_back(Prop_get_status(p));
      if (Prop_get_status(p) != Prop_False) continue;
      // The violation is one of the timed model.
      EXPECT_GT(Prop_get_trace(p), 0);
      if (Prop_get_trace(p) <= 0) continue;
      Trace_ptr trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
      CompleteTraceExecutor_ptr exec = TraceMgr_get_complete_trace_executor(traces(), "timed");
      int steps = -1;
      bool ok = false;
      EXPECT_TRUE(guarded([&] { ok = CompleteTraceExecutor_execute(exec, trace, &steps); }));
      EXPECT_TRUE(ok) << "the counterexample is no run of the timed model";
    }
    TeldCapture written;
    EXPECT_EQ(TimePkg_write_untimed_model(env, written.give(), true), 0) << err_text();
    *untimed = written.text();
    return statuses;
  }
  // The statuses of the LTLSPECs of the untimed model, read as an
  // ordinary model, each clock diverging under its condition.
  std::vector<Prop_Status> untimed_verdicts(const std::string& model,
                                            const std::vector<std::pair<const char*, const char*>>& clocks) {
    std::vector<Prop_Status> statuses;
    // An ordinary model: no time domain is asked for.
    OptsHandler_set_bool_option_value(opts, "timed_enabled", false);
    int status = -1;
    if (!guarded([&] {
          status = flatten(model);
          if (status != 0) return;
          Compile_create_flat_model(env);
          Compile_encode_variables(env, nullptr, true);
          status = Zoltrix_compile_encode_variables(env);
          // The fixture releases the machine and the encodings.
          sexp = MarvoEnv_get_sexp_fsm(env);
          dd = BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(env));
        }) ||
        status != 0) {
      ADD_FAILURE() << "untimed model refused: " << err_text() << model;
      return statuses;
    }
    teld::Owned<free_assoc> diverging(new_assoc());
    std::vector<teld::Owned<NodeList_destroy>> conditions;
    std::vector<std::pair<const char*, const char*>> growing = clocks;
    growing.emplace_back("time", "TRUE");
    for (const auto& [name, condition] : growing) {
      conditions.emplace_back(NodeList_create());
      NodeList_append(conditions.back().get(), expr(condition));
      insert_assoc(diverging.get(), qualified(name), conditions.back().get());
    }
    for (node_ptr f : ltl_props()) {
      Prop_ptr p = Prop_create_partial(env, f, Prop_Ltl);
      props_made.push_back(p);
      teld::Owned<NodeList_destroy> out(NodeList_create());
      int rc = -1;
      EXPECT_TRUE(guarded([&] {
        rc = kervil_check_ltl_property_kzeno_diverging_vars(env, p, nullptr, diverging.get(), out.get(),
                                                            kzeno_options(qualified("time")));
      }));
      EXPECT_EQ(rc, 0) << err_text();
      statuses.push_back(Prop_get_status(p));
    }
    // The SMT encoding reads the boolean one: it goes first.
    Zolt_quit_encodings(env);
    return statuses;
  }
};

// A model with its LTLSPECs, what grows with time and the condition under
// which a loop may let it grow (past every constant a constraint or a
// property compares it with: a clock under no condition could grow across
// a loop while an invariant bounds it, a loop no infinite run repeats), and
// the verdicts by hand on the runs where time diverges.
struct LtlCase {
  const char* model;
  std::vector<std::pair<const char*, const char*>> clocks;
  std::vector<Prop_Status> verdicts;
};

class UntimedLtlCases : public UntimedLtlAgreementTest, public testing::WithParamInterface<LtlCase> {};

TEST_P(UntimedLtlCases, TimedAndUntimedVerdictsAgree) {
  const LtlCase& c = GetParam();
  std::string untimed;
  EXPECT_EQ(timed_verdicts(c.model, &untimed), c.verdicts);
  restart();
  EXPECT_EQ(untimed_verdicts(untimed, c.clocks), c.verdicts) << untimed;
}

// Bounded eventualities at their bound: b comes by a step at x = 3 exactly
// (the bound closed), y > 3 right after y = 3 (open), y >= 3 at y = 3
// (closed); y is never reset. The verdicts of the timed road, by hand.
TEST_F(UntimedLtlAgreementTest, BoundedEventualitiesAtTheirBound) {
  std::string untimed;
  EXPECT_EQ(timed_verdicts("@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; y : clock; b : boolean;\n"
                           "INIT x = 0 & y = 0 & !b\nINVAR !b -> x <= 3\nTRANS (!b & next(b)) -> x = 3\n"
                           "TRANS b -> next(b)\nTRANS next(x) = x & next(y) = y\n"
                           "LTLSPEC F [0, 3] b\nLTLSPEC F [0, 2] b\nLTLSPEC F [0, 3] y > 3\nLTLSPEC F [0, 4] y > 3\n"
                           "LTLSPEC F [0, 3] y >= 3\nLTLSPEC G (b -> F [0, 1] b)\nLTLSPEC G (x <= 3 | F [0, 2] !b)\n"
                           "LTLSPEC G [0, 2] !b\nLTLSPEC G [0, 3] !b\nLTLSPEC F [0, 1] (F [0, 2] b)\n"
                           "LTLSPEC F [0, 1] (F [0, 1] b)\nLTLSPEC F [0, 1] (F [0, 2] y > 3)\n",
                           &untimed),
            (std::vector<Prop_Status>{Prop_True, Prop_False, Prop_False, Prop_True, Prop_True, Prop_True, Prop_False,
                                      Prop_True, Prop_False, Prop_True, Prop_False, Prop_False}));
}

INSTANTIATE_TEST_SUITE_P(
    Models, UntimedLtlCases,
    testing::Values(
        // b may stay false while time passes; once true it falls again
        // within 3 time units.
        LtlCase{
            "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; b : boolean;\n"
            "INIT x = 0 & !b\nINVAR b -> x <= 3\nTRANS next(b) != b -> next(x) = 0\nTRANS next(b) = b -> next(x) = x\n"
            "LTLSPEC F b\nLTLSPEC G (b -> F !b)\n",
            {{"x", "x > 3"}},
            {Prop_False, Prop_True}},
        // l = 0 is left by x = 2 at the latest, l = 1 may be kept for ever.
        LtlCase{"@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; l : 0..1;\n"
                "INIT x = 0 & l = 0\nINVAR l = 0 -> x <= 2\n"
                "TRANS (l = 0 & x >= 1 & next(l) = 1 & next(x) = 0) | (l = 1 & next(l) = 0 & next(x) = 0)\n"
                "LTLSPEC G F l = 0\nLTLSPEC G (l = 1 -> x <= 5)\nLTLSPEC F time > 10\n",
                {{"x", "x > 5"}},
                {Prop_False, Prop_False, Prop_True}},
        // Two clocks: y is never reset, x at each change of p, which comes
        // within 4 time units.
        LtlCase{"@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; y : clock; p : boolean;\n"
                "INIT x = 0 & y = 0 & !p\nINVAR TRUE -> x <= 4\nTRANS next(p) != p -> next(x) = 0\n"
                "TRANS next(p) = p -> next(x) = x\nTRANS next(y) = y\n"
                "LTLSPEC G F p\nLTLSPEC G (x <= y)\n",
                {{"x", "x > 4"}, {"y", "y > 4"}},
                {Prop_True, Prop_True}}));

}  // namespace
