// Diagnosability conditions as properties of the twin plant: the formulas
// and their refusals, and verdicts of the LTL and invariant encodings on a
// family of small plants against an explicit search over pairs of runs.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/model_harness.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/node/kinds.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/exec_fixture.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagProblem.h"
#include "safety/core/diag/diagTwinPlant.h"
#include "safety/core/diag/diag_fixture.h"

namespace {

// A fault that an input raises and that stays, seen through a pipeline of
// two stages: p1 is the fault one step late, p2 two steps late.
const char* kPipeline = R"(MODULE main
VAR fault : boolean; p1 : boolean; p2 : boolean;
IVAR go : boolean;
ASSIGN
  init(fault) := FALSE; next(fault) := fault | go;
  init(p1) := FALSE; next(p1) := fault;
  init(p2) := FALSE; next(p2) := p1;
)";

// The plant's states as three bits (fault, p1, p2), its successors and
// what an observer of one of them sees (-1: nothing).
struct Plant {
  static std::vector<int> successors(int s) {
    const int fault = s & 1, p1 = (s >> 1) & 1;
    std::vector<int> next;
    for (int go = 0; go < 2; ++go) next.push_back((fault | go) | (fault << 1) | (p1 << 2));
    return next;
  }
  static int seen(int s, int bit) { return bit < 0 ? 0 : (s >> bit) & 1; }
};

// Whether a critical pair exists: two runs from the initial state with
// equal observations through step k + delay, the left one faulty and the
// right one not at step k (any k up to the bound). With delay -1, the
// observations stay equal forever after that.
bool brute_critical_pair(int bit, int delay) {
  typedef std::pair<int, int> Pair;
  auto equal = [&](const Pair& p) { return Plant::seen(p.first, bit) == Plant::seen(p.second, bit); };
  auto succ = [&](const Pair& p) {
    std::vector<Pair> out;
    for (int a : Plant::successors(p.first)) {
      for (int b : Plant::successors(p.second)) out.push_back({a, b});
    }
    return out;
  };
  auto critical = [](const Pair& p) { return (p.first & 1) == 1 && (p.second & 1) == 0; };
  if (delay < 0) {
    // Pairs that can stay equal forever: the greatest set of equal pairs
    // each with a successor in the set.
    std::set<Pair> forever;
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        if (equal({a, b})) forever.insert({a, b});
      }
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (auto it = forever.begin(); it != forever.end();) {
        bool keep = false;
        for (const Pair& n : succ(*it)) keep = keep || forever.count(n) > 0;
        if (keep) {
          ++it;
        } else {
          it = forever.erase(it);
          changed = true;
        }
      }
    }
    std::set<Pair> seen{{0, 0}};
    std::vector<Pair> todo{{0, 0}};
    while (!todo.empty()) {
      Pair p = todo.back();
      todo.pop_back();
      if (critical(p) && forever.count(p) > 0) return true;
      for (const Pair& n : succ(p)) {
        if (equal(n) && seen.insert(n).second) todo.push_back(n);
      }
    }
    return false;
  }
  // Runs of pairs, equal at every step, up to 8 + delay steps.
  std::function<bool(const Pair&, int, int)> search = [&](const Pair& p, int step, int critical_at) {
    if (!equal(p)) return false;
    if (critical_at < 0 && critical(p)) critical_at = step;
    if (critical_at >= 0 && step >= critical_at + delay) return true;
    if (step >= 8 + delay) return false;
    for (const Pair& n : succ(p)) {
      if (search(n, step + 1, critical_at)) return true;
    }
    // The critical step may also be a later one along another branch.
    return false;
  };
  return search({0, 0}, 0, -1);
}

}  // namespace

class DiagProblemTest : public DiagTest {
 protected:
  // Builds the twin plant of the model with the observables, loads the
  // condition "the left copy is faulty, the right one not" with the
  // options, and builds the machines; false with the errors.
  bool load_twin(const char* model, const std::string& observables, bool history, bool invariant, double delay,
                 std::string* why) {
    if (read_model(model) != 0) return false;
    cmp_struct_set_read_model(cmps);
    Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
    params->history = history;
    params->observables = Diag_parseObservablesFile(env, write_file("o.obs", observables).c_str(), false);
    if (Diag_build_twin_plant(env) != 0) {
      *why = errors();
      return false;
    }
    const std::string ldc = write_file("c.ldc", "CONDITION_L fault\nCONDITION_R !fault\n");
    Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(env, ldc.c_str(), false, false);
    Diag_LoadOptions_TAG options{false, false, invariant, delay};
    if (!preconditions_for_LDC_are_met(env, ldc.c_str(), &options)) {
      *why = errors();
      return false;
    }
    errors();
    if (Diag_load_conditions(env, &options) != 0) {
      *why = errors();
      return false;
    }
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER))), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);
    FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, flat(), FlatHierarchy_get_vars(flat()));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    return true;
  }
  // The search's verdicts for delays -1 to 2 ("1" a critical pair), after
  // checking that every encoding agrees with them.
  std::string verdicts(const char* observable, int bit) {
    std::string found;
    for (int delay = -1; delay <= 2; ++delay) {
      const bool expected = brute_critical_pair(bit, delay);
      found += expected ? '1' : '0';
      struct Encoding {
        bool history, invariant;
      };
      std::vector<Encoding> encodings = {{true, false}};
      if (delay >= 0) {
        encodings.push_back({true, true});
        encodings.push_back({false, true});
      }
      for (const Encoding& e : encodings) {
        restart();
        std::string why;
        if (!load_twin(kPipeline, observable, e.history, e.invariant, delay, &why)) {
          ADD_FAILURE() << why;
          continue;
        }
        EXPECT_EQ(violated(), expected) << "observer '" << observable << "' delay " << delay
                                        << (e.history ? " history" : "") << (e.invariant ? " invariant" : " ltl");
        if (e.invariant) {
          // The SAT-based invariant checker on the same property, where it
          // decides within its bound.
          exectest::setup_executors(env, flat(), fsm, sexp, enc);
          auto c = static_cast<Diag_Condition_ptr>(Slist_top(Diag_get_conditions_holder(env)->conditions));
          Prop_ptr stored = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), c->property_index);
          Prop_ptr q = property(Prop_get_expr(stored), Prop_Invar);
          EXPECT_TRUE(guarded([&] { Bmc_GenSolveInvar_EenSorensson(env, q, 12, 0, "", false); }));
          if (Prop_get_status(q) != Prop_Unchecked) {
            ++sat_decided;
            EXPECT_EQ(Prop_get_status(q) == Prop_False, expected)
                << "sat, observer '" << observable << "' delay " << delay << (e.history ? " history" : "");
          }
          exectest::release_bmc(env);
        }
        release_machine();
      }
    }
    return found;
  }
  int sat_decided = 0;  // invariant verdicts the SAT-based checker reached
  // Whether the condition's property is violated (a critical pair).
  bool violated() {
    auto c = static_cast<Diag_Condition_ptr>(Slist_top(Diag_get_conditions_holder(env)->conditions));
    Prop_ptr stored = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), c->property_index);
    const PropType type = Prop_get_type(stored);
    Prop_ptr p = property(Prop_get_expr(stored), type);
    bool ran = guarded([&] {
      if (type == Prop_Ltl) {
        Ltl_CheckLtlSpec(env, p);
      } else {
        Mc_CheckInvar(env, p);
      }
    });
    EXPECT_TRUE(ran);
    EXPECT_NE(Prop_get_status(p), Prop_Unchecked);
    return Prop_get_status(p) == Prop_False;
  }
};

TEST_F(DiagProblemTest, MonitorNamesAndFormulas) {
  EXPECT_EQ(show(get_monitor_name(env, 10, 20, 'R')), "have_monitor_10_20_R");
  EXPECT_EQ(show(get_monitor_name(env, 0, 1, 'L')), "have_monitor_0_1_L");
  node_ptr t = qualified("T");
  node_ptr h = qualified("H");
  const struct {
    double delay;
    bool history;
    const char* formula;
  } cases[] = {{-1.0, true, " G !(T &  G H)"},        {0, true, " G !(T & H)"},
               {1, true, " G !(T &  X H)"},           {1.5, true, " G !(T &  X H)"},
               {3, true, " G !(T &  X ( X ( X H)))"}, {1, false, " G !(T &  X TRUE)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(show(create_ltl_verification_formula(env, t, c.history ? h : Nil, c.delay)), c.formula) << c.delay;
  }
  EXPECT_EQ(show(create_invar_verification_formula(env, qualified("C"), h, 3)), "(H -> C < 3)");
  EXPECT_EQ(show(create_invar_verification_formula(env, qualified("C"), Nil, 2.9)), "C < 2");
  // Real constants keep every digit of the value.
  EXPECT_EQ(show(double_to_real_node(env, 1e-7)), "0.0000001");
  EXPECT_EQ(show(double_to_real_node(env, 2.5)), "2.5");
  EXPECT_EQ(show(double_to_real_node(env, 3)), "3.0");
}

TEST_F(DiagProblemTest, LoadingPreconditions) {
  Diag_LoadOptions_TAG options{false, false, true, -1.0};
  const std::string ldc = write_file("c.ldc", "CONDITION_L fault\nCONDITION_R !fault\n");
  EXPECT_FALSE(preconditions_for_LDC_are_met(env, ldc.c_str(), &options));
  EXPECT_EQ(errors(), "Error: Twin plant must be built first.\n");
  Diag_get_progress(env)->twin_plant_built = true;
  EXPECT_FALSE(preconditions_for_LDC_are_met(env, (dir + "/none").c_str(), &options));
  EXPECT_EQ(errors(), "Error: Diagnosability conditions file '" + dir + "/none' cannot be read.\n");
  const struct {
    bool invariant;
    double delay;
    const char* message;
  } cases[] = {
      {true, -1.0, "Error: Only fixed-delay properties can be expressed as invariant properties.\n"},
      {false, -2.0, "Error: Invalid diagnosis delay.\n"},
      {true, 1e12, "Error: Diagnosis delays above 4096 are not supported.\n"},
      {false, 1e12, "Error: Diagnosis delays above 4096 are not supported.\n"},
      {true, 1.5, "Error: A fixed delay with a fractional part can only be handled by counting a delta_t.\n"},
  };
  for (const auto& c : cases) {
    options.invariant_encoding = c.invariant;
    options.delay = c.delay;
    EXPECT_FALSE(preconditions_for_LDC_are_met(env, ldc.c_str(), &options));
    EXPECT_EQ(errors(), c.message) << c.delay;
  }
  options.invariant_encoding = true;
  options.delay = 4096;
  EXPECT_TRUE(preconditions_for_LDC_are_met(env, ldc.c_str(), &options));
  Diag_get_progress(env)->conditions_loaded = true;
  EXPECT_FALSE(preconditions_for_LDC_are_met(env, ldc.c_str(), &options));
  EXPECT_EQ(errors(), "Error: Diagnosability conditions can be loaded only once per session.\n");
}

// For one observer and each delay: the LTL encoding with history and the
// invariant encoding with and without history, against the explicit
// search. The verdicts it found, in delay order from -1.
#define DIAG_VERDICTS_TEST(NAME, OBSERVABLE, BIT, EXPECTED) \
  TEST_F(DiagProblemTest, NAME) { EXPECT_EQ(verdicts(OBSERVABLE, BIT), EXPECTED); }

DIAG_VERDICTS_TEST(VerdictsSeeingTheFault, "fault\n", 0, "0000")
DIAG_VERDICTS_TEST(VerdictsOneStepLate, "p1\n", 1, "0100")
DIAG_VERDICTS_TEST(VerdictsTwoStepsLate, "p2\n", 2, "0110")
DIAG_VERDICTS_TEST(VerdictsSeeingNothing, "", -1, "1111")

// Two restrictions give two pairs of monitors, the second rising only
// after the first; the top-level event waits for the last pair.
TEST_F(DiagProblemTest, RestrictionMonitors) {
  ASSERT_EQ(read_model(kPipeline), 0);
  cmp_struct_set_read_model(cmps);
  ASSERT_EQ(Diag_build_twin_plant(env), 0) << errors();
  const std::string ldc =
      write_file("c.ldc", "CONDITION_L fault\nCONDITION_R !fault\nRESTRICTION p1\nRESTRICTION p2\nCONTEXT_L !p2\n");
  Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(env, ldc.c_str(), false, false);
  Diag_LoadOptions_TAG options{false, false, false, -1.0};
  ASSERT_EQ(Diag_load_conditions(env, &options), 0) << errors();
  EXPECT_TRUE(Diag_get_progress(env)->conditions_loaded);
  const std::string text = sections();
  for (const char* m : {"have_monitor_1_0_L", "have_monitor_1_0_R", "have_monitor_1_1_L", "have_monitor_1_1_R"}) {
    EXPECT_TRUE(has(text, std::string("VAR ") + m + "\n")) << m << "\n" << text;
  }
  EXPECT_TRUE(has(text, "twin_R.p2 & have_monitor_1_0_R")) << text;
  EXPECT_TRUE(has(text, "INVAR !twin_L.p2\n")) << text;
  auto c = static_cast<Diag_Condition_ptr>(Slist_top(Diag_get_conditions_holder(env)->conditions));
  EXPECT_TRUE(c->processed);
  EXPECT_EQ(show(Diag_Condition_get_tle(c)),
            "(((twin_L.fault & !twin_R.fault) & have_monitor_1_1_L) & have_monitor_1_1_R)");
  EXPECT_GE(c->property_index, 0);
}

// A counterexample of the twin plant has equal observations while h_obs_eq
// holds, and each of its copies, without the steps where that copy
// stutters, is a run of the user's model: the "bdd" executor replays it.
TEST_F(DiagProblemTest, CounterexampleCopiesReplayOnTheModel) {
  std::string why;
  ASSERT_TRUE(load_twin(kPipeline, "p2\n", true, false, 1, &why)) << why;
  auto c = static_cast<Diag_Condition_ptr>(Slist_top(Diag_get_conditions_holder(env)->conditions));
  Prop_ptr stored = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), c->property_index);
  Prop_ptr p = property(Prop_get_expr(stored), Prop_Ltl);
  ASSERT_TRUE(guarded([&] { Ltl_CheckLtlSpec(env, p); }));
  ASSERT_EQ(Prop_get_status(p), Prop_False);
  Trace_ptr twin = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
  const char* const kVars[] = {"fault", "p1", "p2", "go"};
  // The values of each copy at the steps it moves, as texts.
  std::vector<std::vector<std::string>> copies[2];
  int steps = 0;
  for (TraceIter s = Trace_first_iter(twin); s != TRACE_END_ITER; s = TraceIter_get_next(s), ++steps) {
    node_ptr h = qualified("h_obs_eq");
    if (Trace_symbol_is_assigned(twin, s, h) && Trace_step_get_value(twin, s, h) == T()) {
      EXPECT_EQ(Trace_step_get_value(twin, s, qualified("twin_L.p2")),
                Trace_step_get_value(twin, s, qualified("twin_R.p2")))
          << "step " << steps;
    }
    for (int side = 0; side < 2; ++side) {
      node_ptr stutter = qualified(side == 0 ? "stutter_L" : "stutter_R");
      if (steps > 0 && Trace_symbol_is_assigned(twin, s, stutter) && Trace_step_get_value(twin, s, stutter) == T()) {
        continue;
      }
      std::vector<std::string> values;
      for (const char* v : kVars) {
        node_ptr name = qualified(std::string(side == 0 ? "twin_L." : "twin_R.") + v);
        values.push_back(Trace_symbol_is_assigned(twin, s, name) ? show(Trace_step_get_value(twin, s, name)) : "");
      }
      copies[side].push_back(values);
    }
  }
  ASSERT_GE(steps, 2);
  release_machine();

  for (int side = 0; side < 2; ++side) {
    restart();
    ASSERT_TRUE(load(kPipeline)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    NodeList_ptr language = NodeList_create();
    for (const char* v : kVars) NodeList_append(language, qualified(v));
    Trace_ptr run = Trace_create(st, "copy", TRACE_TYPE_CNTEXAMPLE, language, true);
    for (std::size_t k = 0; k < copies[side].size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(run) : Trace_append_step(run);
      for (std::size_t i = 0; i < 4; ++i) {
        const std::string& text = copies[side][k][i];
        if (!text.empty()) Trace_step_put_value(run, s, qualified(kVars[i]), text == "TRUE" ? T() : F());
      }
    }
    int n = -2;
    EXPECT_TRUE(CompleteTraceExecutor_execute(TraceMgr_get_complete_trace_executor(traces(), "bdd"), run, &n))
        << "copy " << side;
    EXPECT_EQ(n, static_cast<int>(copies[side].size()) - 1);
    Trace_destroy(run);
    NodeList_destroy(language);
    exectest::release_bmc(env);
  }
}

namespace {

// Whether the invariant encoding with fixed delay d must find a critical
// pair on the random model: two runs from initial states, equal on the
// observed variable at every step, where the left copy meets its condition
// and the right one its own at some step k, and that go on d more steps.
// The search runs over pairs of states with the steps since the chosen k
// (-1 before it), as the delay counter does.
bool harness_critical_pair(const harness::Model& m, int observed, const std::function<bool(const harness::State&)>& cl,
                           const std::function<bool(const harness::State&)>& cr, int d) {
  struct Node {
    int s, t, c;
    bool operator<(const Node& o) const { return std::tie(s, t, c) < std::tie(o.s, o.t, o.c); }
  };
  auto equal = [&](int s, int t) { return m.state_of(s)[observed] == m.state_of(t)[observed]; };
  auto is_t = [&](int s, int t) { return cl(m.state_of(s)) && cr(m.state_of(t)); };
  std::set<Node> seen;
  std::vector<Node> todo;
  auto visit = [&](int s, int t, int c) {
    if (!equal(s, t)) return;
    std::vector<int> counters{c};
    if (c < 0 && is_t(s, t)) counters.push_back(0);
    for (int k : counters) {
      if (seen.insert({s, t, k}).second) todo.push_back({s, t, k});
    }
  };
  for (int s = 0; s < m.n_states; ++s) {
    for (int t = 0; t < m.n_states; ++t) {
      if (m.initial(m.state_of(s)) && m.initial(m.state_of(t))) visit(s, t, -1);
    }
  }
  while (!todo.empty()) {
    Node n = todo.back();
    todo.pop_back();
    if (n.c >= d) return true;
    for (int s : m.succ[static_cast<size_t>(n.s)]) {
      for (int t : m.succ[static_cast<size_t>(n.t)]) visit(s, t, n.c < 0 ? -1 : std::min(n.c + 1, d));
    }
  }
  return false;
}

}  // namespace

// Random small models of the cross-engine harness, with a random observed
// variable and random conditions on each copy: the invariant encoding,
// with and without history, against the search over pairs of runs.
TEST_F(DiagProblemTest, InvariantVerdictsOnRandomModels) {
  int models = 0, critical = 0, checked = 0;
  for (unsigned seed = 1; models < 6 && seed < 200; ++seed) {
    harness::Model m(seed);
    m.generate();
    if (m.n_states > 48) continue;
    std::mt19937 rng(seed);
    const int observed = static_cast<int>(rng() % m.vars.size());
    // Every other model puts the two conditions on the observed variable
    // with different values, where no pair is critical.
    const bool seen_apart = models % 2 == 1;
    const int a = seen_apart ? observed : static_cast<int>(rng() % m.vars.size());
    const int b = seen_apart ? observed : static_cast<int>(rng() % m.vars.size());
    const int va = static_cast<int>(rng() % static_cast<unsigned>(m.vars[static_cast<size_t>(a)].size()));
    int vb = static_cast<int>(rng() % static_cast<unsigned>(m.vars[static_cast<size_t>(b)].size()));
    if (seen_apart) vb = (va + 1) % m.vars[static_cast<size_t>(b)].size();
    const harness::Var& var_a = m.vars[static_cast<size_t>(a)];
    const harness::Var& var_b = m.vars[static_cast<size_t>(b)];
    ++models;
    const std::string model = m.text({});
    const std::string ldc = "CONDITION_L " + var_a.name + " = " + var_a.value_text(va) + "\nCONDITION_R " + var_b.name +
                            " = " + var_b.value_text(vb) + "\n";
    for (int d = 0; d <= 2; ++d) {
      const bool expected = harness_critical_pair(
          m, observed, [&](const harness::State& s) { return s[static_cast<size_t>(a)] == va; },
          [&](const harness::State& s) { return s[static_cast<size_t>(b)] == vb; }, d);
      critical += expected ? 1 : 0;
      for (bool history : {false, true}) {
        restart();
        if (read_model(model) != 0) {
          ADD_FAILURE() << model;
          continue;
        }
        cmp_struct_set_read_model(cmps);
        Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
        params->history = history;
        params->observables = Diag_parseObservablesFile(
            env, write_file("o.obs", m.vars[static_cast<size_t>(observed)].name).c_str(), false);
        ASSERT_EQ(Diag_build_twin_plant(env), 0) << errors() << model;
        const std::string path = write_file("c.ldc", ldc);
        Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(env, path.c_str(), false, false);
        ASSERT_NE(Diag_get_conditions_holder(env)->conditions, nullptr) << errors() << ldc;
        Diag_LoadOptions_TAG options{false, false, true, static_cast<double>(d)};
        ASSERT_EQ(Diag_load_conditions(env, &options), 0) << errors();
        Enc_init_bool_encoding(env);
        Enc_init_bdd_encoding(env, nullptr);
        enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
        BaseEnc_commit_layer(BASE_ENC(static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER))), "model");
        BaseEnc_commit_layer(BASE_ENC(enc), "model");
        dd = BddEnc_get_dd_manager(enc);
        FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
        sexp = FsmBuilder_create_scalar_sexp_fsm(builder, flat(), FlatHierarchy_get_vars(flat()));
        fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
        EXPECT_EQ(violated(), expected) << "seed " << seed << " delay " << d << (history ? " history" : "") << "\n"
                                        << model << ldc << "observed " << m.vars[static_cast<size_t>(observed)].name;
        ++checked;
        release_machine();
      }
    }
  }
  EXPECT_EQ(models, 6);
  EXPECT_GT(critical, 0);
  EXPECT_GT(checked - 2 * critical, 0);
}
