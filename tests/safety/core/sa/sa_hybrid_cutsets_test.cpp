// Cut sets of HRELTL problems over discrete variables, compared with the
// BDD road on the model of the same variables and constraints, also
// through the discretisation, and the
// edge cases of the loop: no path from the start, a path with no failure,
// no bound, no counterexamples asked for.
#include <set>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/saHybridCutSets.h"
#include "safety/core/sa/sa_cutset_names.h"
#include "safety/core/sa/sa_model_fixture.h"

namespace {

// Failures fa, fb, fc that may happen at any step and then stay; x counts
// up to 2 and stays, y never leaves 0: as a model and as HRELTL
// constraints (without x and X for the discretised problems).
const char* const kModel =
    "MODULE main\n"
    "VAR fa : boolean; fb : boolean; fc : boolean; x : 0..3; y : 0..1;\n"
    "ASSIGN init(fa) := FALSE; init(fb) := FALSE; init(fc) := FALSE;\n"
    "  next(fa) := fa ? TRUE : {TRUE, FALSE}; next(fb) := fb ? TRUE : {TRUE, FALSE};\n"
    "  next(fc) := fc ? TRUE : {TRUE, FALSE};\n"
    "  init(x) := 0; next(x) := x < 2 ? x + 1 : x; init(y) := 0; next(y) := y;\n";
const char* const kProblem =
    "VAR fa : boolean; fb : boolean; fc : boolean; x : 0..3; y : 0..1;\n"
    "CONSTRAINT !fa & !fb & !fc & x = 0 & y = 0\n"
    "CONSTRAINT G ((fa -> X fa) & (fb -> X fb) & (fc -> X fc))\n"
    "CONSTRAINT G ((x < 2 -> next(x) = x + 1) & (x >= 2 -> next(x) = x) & next(y) = y)\n";

const char* const kTimedProblem =
    "VAR fa : boolean; fb : boolean; fc : boolean; y : 0..1;\n"
    "CONSTRAINT !fa & !fb & !fc & y = 0\n"
    "CONSTRAINT G ((fa -> G fa) & (fb -> G fb) & (fc -> G fc))\n"
    "CONSTRAINT G y = 0\n";

bool failure_name(MarvoEnv_ptr, const char* name) { return name[0] == 'f'; }

using CutSets = SaCutSets;

class SaHybridCutSetTest : public SaModelTest {
 protected:
  void SetUp() override {
    SaModelTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    set_bmc_pb_length(opts, 6);
  }
  void TearDown() override {
    for (Hreltl_ptr p : problems_read) Hreltl_destroy(p);
    problems_read.clear();
    Hreltl_Quit(env);
    Tavox_Quit(env);
    SaModelTest::TearDown();
  }

  void collect(node_ptr f, SaCutSets* out) {
    *out = sa_cutsets_of(f, [this](node_ptr n) { return text_of(n); });
  }

  // The BDD road on the model with the event as its LTL property.
  CutSets bdd_cutsets(const std::string& event) {
    CutSets sets;
    if (!load(std::string(kModel) + "LTLSPEC " + event + "\n")) {
      ADD_FAILURE() << problems;
      return sets;
    }
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_DBDD(env, ltl_props().at(0), st, failure_name, false); });
    EXPECT_NE(r, Nil) << event;
    if (r != Nil) collect(r, &sets);
    return sets;
  }

  // For each event, the cut sets of the problem with the event as one
  // more constraint are those of the BDD road on the model.
  void expect_bdd_cutsets(const std::string& text, int fragment, const std::vector<const char*>& events) {
    for (const char* event : events) {
      const CutSets expected = bdd_cutsets(event);
      // The problem in an environment of its own: the model's variables
      // would clash with the problem's.
      TearDown();
      SetUp();
      Hreltl_ptr problem = read(text + "CONSTRAINT " + event + "\n", fragment);
      node_ptr r = hbmc(problem);
      ASSERT_NE(r, Nil) << event << err_text();
      CutSets got;
      collect(r, &got);
      EXPECT_EQ(got, expected) << event << ": " << sa_show_cutsets(got) << " against " << sa_show_cutsets(expected);
      // A path with no failure ends the loop at once.
      if (expected == CutSets{{}}) {
        EXPECT_EQ(node_get_type(r), TRUE) << event;
      }
      TearDown();
      SetUp();
    }
  }

  Hreltl_ptr read(const std::string& text, int fragment = HRELTL_FRAGMENT_LTL) {
    Hreltl_ptr problem = nullptr;
    EXPECT_EQ(Hreltl_parser_read_from_string(env, text.c_str()), 0) << text << err_text();
    guarded([&] { problem = Hreltl_compile(env, Hreltl_parser_get_parsed()); });
    if (problem == nullptr) problem = Hreltl_create(env);
    Hreltl_replace_fragment(problem, fragment);
    problems_read.push_back(problem);
    return problem;
  }
  node_ptr hbmc(Hreltl_ptr problem) {
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_HBMC(env, problem, failure_name); });
    return r;
  }
  int invariants(Hreltl_ptr problem) {
    int n = 0;
    for (Oiter it = HrcNode_get_invar_exprs_iter(HRC_NODE(problem)); !Oiter_is_end(it); it = Oiter_next(it)) ++n;
    return n;
  }

  std::vector<Hreltl_ptr> problems_read;
};

TEST_F(SaHybridCutSetTest, DiscreteProblemsGiveTheCutSetsOfTheBddRoad) {
  expect_bdd_cutsets(
      kProblem, HRELTL_FRAGMENT_LTL,
      {"F (fa & fb)", "F (fa | fb)", "F (x = 2 & (fa | (fb & fc)))", "F (y = 1 & fa)", "F (x = 2)", "F (fa & !fb)"});
}

// Discretised, the steps of time keep the discrete variables: without X
// the problems answer as the model does. The excluded combinations go
// through the discretisation too.
TEST_F(SaHybridCutSetTest, DiscretisedProblemsGiveTheCutSetsOfTheBddRoad) {
  expect_bdd_cutsets(kTimedProblem, HRELTL_FRAGMENT_HRELTL,
                     {"F (fa & fb)", "F (fa | (fb & fc))", "F (y = 1 & fa)", "F !fa", "F (fc & !fb)"});
}

TEST_F(SaHybridCutSetTest, NoPathFromTheStartAddsNoInvariant) {
  Hreltl_ptr problem = read(std::string(kProblem) + "CONSTRAINT G !fa\nCONSTRAINT F fa\n");
  node_ptr r = hbmc(problem);
  ASSERT_NE(r, Nil) << err_text();
  EXPECT_EQ(node_get_type(r), FALSE);
  EXPECT_EQ(invariants(problem), 0);
}

TEST_F(SaHybridCutSetTest, EachCombinationFoundStaysExcluded) {
  Hreltl_ptr problem = read(std::string(kProblem) + "CONSTRAINT F (fa | fb)\n");
  const int traces_before = TraceMgr_get_size(traces());
  node_ptr r = hbmc(problem);
  ASSERT_NE(r, Nil) << err_text();
  // One invariant per witness, the last path excluded by none.
  const int witnesses = TraceMgr_get_size(traces()) - traces_before;
  EXPECT_GE(witnesses, 2);
  EXPECT_EQ(invariants(problem), witnesses);
}

TEST_F(SaHybridCutSetTest, NoBoundNoClaim) {
  Hreltl_ptr problem = read(std::string(kProblem) + "CONSTRAINT F fa\n");
  // The search starts at length 1: length 0 looks at no path.
  set_bmc_pb_length(opts, 0);
  ASSERT_EQ(get_bmc_pb_length(opts), 0);
  EXPECT_EQ(hbmc(problem), Nil);
  EXPECT_NE(err_text().find("bound 0 checks no path: the cut sets are not checked"), std::string::npos);
  EXPECT_EQ(invariants(problem), 0);
}

TEST_F(SaHybridCutSetTest, WitnessesWithoutCounterexamplesAskedFor) {
  unset_counter_examples(opts);
  Hreltl_ptr problem = read(std::string(kProblem) + "CONSTRAINT F (fb & fc)\n");
  node_ptr r = hbmc(problem);
  ASSERT_NE(r, Nil) << err_text();
  CutSets got;
  collect(r, &got);
  EXPECT_EQ(got, (CutSets{{"fb", "fc"}})) << sa_show_cutsets(got);
  EXPECT_FALSE(opt_counter_examples(opts));
  // The check's encodings went with it.
  EXPECT_EQ(Zolt_get_zolt_encoding(env), nullptr);
}

// A flow whose rate is a variable is searched on its linearised model: a
// path of that model only is no run, and the check cannot say whether the
// event happens without the failure. The cut sets are unknown then, never
// those found before the check stopped. With the rate pinned down the
// path is a run: the event happens with no failure.
TEST_F(SaHybridCutSetTest, APathOfTheLinearisedModelOnlyLeavesTheCutSetsUnknown) {
  for (const char* rate : {"G (y > 1 & y < 2)", "G y = 1"}) {
    Hreltl_ptr problem =
        read(std::string("VAR fa : boolean; x : continuous; y : real;\nCONSTRAINT ") + rate +
                 "\nCONSTRAINT G der(x) = y\nCONSTRAINT G (fa -> G fa)\nCONSTRAINT !fa & x = 0 & F (x > 3 | fa)\n",
             HRELTL_FRAGMENT_HRELTL);
    node_ptr r = hbmc(problem);
    const std::string err = err_text();
    const bool pinned = std::string(rate) == "G y = 1";
    if (pinned) {
      ASSERT_NE(r, Nil) << err;
      EXPECT_EQ(node_get_type(r), TRUE) << text_of(r);
    } else {
      EXPECT_EQ(r, Nil) << text_of(r);
      EXPECT_NE(err.find("could not decide a path: the cut sets are unknown"), std::string::npos) << err;
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
