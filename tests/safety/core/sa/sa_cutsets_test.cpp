// Minimal cut sets of a top-level event by the three roads (the region of
// fault-disabling parameters, BDD LTL checks with blocking, the two
// combined), checked against cut sets found by brute force on explicit
// models, and their minimisation over BDDs.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/mc/model_harness.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/sa_cutset_names.h"
#include "safety/core/sa/sa_bool_fixture.h"
#include "safety/core/sa/sa_model_fixture.h"

namespace {

// Failure variables: the names that start with f or p.
bool failure_name(MarvoEnv_ptr, const char* name) { return name[0] == 'f' || name[0] == 'p'; }

using CutSet = std::set<std::string>;
using CutSets = std::set<CutSet>;

class SaCutSetTest : public SaModelTest {
 protected:
  void TearDown() override {
    for (ReqanProxy_ptr p : proxies) ReqanProxy_destroy(p);
    proxies.clear();
    SaModelTest::TearDown();
  }

  // Loads the model with its one LTLSPEC, the event; the machines become
  // the environment's.
  bool load_event(const std::string& model) {
    if (!load(model)) return false;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    event = ltl_props().at(0);
    return true;
  }
  // A proxy over a copy of the model's hierarchy, on the model's own
  // table: one proxy after the other sets its encodings up on it.
  ReqanProxy_ptr proxy() {
    FlatHierarchy_ptr fh = FlatHierarchy_copy(flat());
    proxies.push_back(ReqanProxy_create(env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_LTL, false, false));
    return proxies.back();
  }
  // No analysis leaves its parameter layer in a table.
  void expect_no_parameter_layer() { EXPECT_FALSE(SymbTable_has_layer(st, SA_PARAM_LAYER_NAME)); }

  // The sets of a cut-set formula: a disjunction of conjunctions of
  // variables (TRUE = v counts as v).
  CutSets sets_of(node_ptr f) {
    return sa_cutsets_of(f, [this](node_ptr n) { return text_of(n); });
  }

  // The three roads; each leaves the table as it found it.
  node_ptr by_bdd() {
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_DBDD(env, event, st, failure_name, false); });
    return r;
  }
  node_ptr by_param() {
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_DPARAM(env, event, 0, failure_name, proxy(), ReqanProxyAlg::SatBmc); });
    expect_no_parameter_layer();
    return r;
  }
  node_ptr combined() {
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_DBMC_BDD(env, event, 0, st, failure_name, proxy()); });
    expect_no_parameter_layer();
    return r;
  }

  node_ptr event = Nil;
  std::vector<ReqanProxy_ptr> proxies;
};

// Failures fa, fb, fc that stay once they happen; x counts up to 2 and
// stays, y never leaves 0.
std::string permanent_failures(const std::string& event) {
  return "MODULE main\n"
         "VAR fa : boolean; fb : boolean; fc : boolean; x : 0..3; y : 0..1;\n"
         "ASSIGN init(fa) := FALSE; init(fb) := FALSE; init(fc) := FALSE;\n"
         "  next(fa) := fa ? TRUE : {TRUE, FALSE}; next(fb) := fb ? TRUE : {TRUE, FALSE};\n"
         "  next(fc) := fc ? TRUE : {TRUE, FALSE};\n"
         "  init(x) := 0; next(x) := x < 2 ? x + 1 : x; init(y) := 0; next(y) := y;\n"
         "LTLSPEC " +
         event + "\n";
}

struct FixedCase {
  const char* event;
  CutSets expected;
};

TEST_F(SaCutSetTest, EveryRoadGivesTheMinimalCutSetsOfSmallEvents) {
  const std::vector<FixedCase> cases = {
      {"F (fa & fb)", {{"fa", "fb"}}},
      {"F (fa | fb)", {{"fa"}, {"fb"}}},
      {"F ((fa & fb) | (fb & fc) | (fa & fb & fc))", {{"fa", "fb"}, {"fb", "fc"}}},
      {"F (x = 2 & (fa | (fb & fc)))", {{"fa"}, {"fb", "fc"}}},
      // Unreachable: no cut set.
      {"F (y = 1 & fa)", {}},
      // Reachable without any failure: the empty cut set.
      {"F (x = 2)", {{}}},
  };
  for (const FixedCase& c : cases) {
    ASSERT_TRUE(load_event(permanent_failures(c.event))) << problems;
    set_bmc_pb_length(opts, 6);
    EXPECT_EQ(sets_of(by_bdd()), c.expected) << "BDD: " << c.event;
    EXPECT_EQ(sets_of(by_param()), c.expected) << "parametric: " << c.event;
    EXPECT_EQ(sets_of(combined()), c.expected) << "combined: " << c.event;
    TearDown();
    SetUp();
  }
}

// Runs of models with deadlocks: x = 1 is a state without successor
// (unless the failure pa holds in the first model), so no run reaches it
// otherwise. A bounded path that stops there is no run: the SAT searches
// (the BMC region, and the one k-liveness completes) take only paths that
// loop back, as the BDD check takes only infinite paths.
TEST_F(SaCutSetTest, PathsEndingInADeadlockAreNoRuns) {
  struct Case {
    const char* stuck;  // what x = 1 needs to go on
    const char* event;
    CutSets expected;
  };
  const Case cases[] = {
      {"pa", "F (x = 1) & (pa | !pa) & (pb | !pb)", {{"pa"}}},
      // No failure in the event: the search has no fault constraint that
      // only a loop could keep.
      {"FALSE", "F (x = 1)", {}},
  };
  for (const Case& c : cases) {
    const std::string model = std::string("MODULE main\nVAR x : 0..2;\nFROZENVAR pa : boolean; pb : boolean;\n") +
                              "ASSIGN init(x) := 0;\nTRANS (x = 0 -> next(x) in {0, 1}) & (x = 1 -> (" + c.stuck +
                              " & next(x) = 2)) & (x = 2 -> next(x) = 2)\nLTLSPEC " + c.event + "\n";
    ASSERT_TRUE(load_event(model)) << problems;
    set_bmc_pb_length(opts, 6);
    EXPECT_EQ(sets_of(by_bdd()), c.expected) << "BDD: " << c.event;
    EXPECT_EQ(sets_of(by_param()), c.expected) << "parametric: " << c.event;
    EXPECT_EQ(sets_of(combined()), c.expected) << "combined: " << c.event;
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultsDeps_DPARAM(env, event, 0, failure_name, proxy(), ReqanProxyAlg::SatKlive); });
    EXPECT_EQ(sets_of(r), c.expected) << "k-liveness: " << c.event;
    TearDown();
    SetUp();
  }
}

TEST_F(SaCutSetTest, ConstantResultsAreTheConstants) {
  ASSERT_TRUE(load_event(permanent_failures("F (y = 1 & fa)")));
  EXPECT_EQ(node_get_type(by_bdd()), FALSE);
  EXPECT_EQ(node_get_type(by_param()), FALSE);
  EXPECT_EQ(node_get_type(combined()), FALSE);
  TearDown();
  SetUp();
  ASSERT_TRUE(load_event(permanent_failures("F (x = 2)")));
  EXPECT_EQ(node_get_type(by_bdd()), TRUE);
  EXPECT_EQ(node_get_type(by_param()), TRUE);
  EXPECT_EQ(node_get_type(combined()), TRUE);
}

TEST_F(SaCutSetTest, ProgressMarksAtVerboseLevelZero) {
  ASSERT_TRUE(load_event(permanent_failures("F (fa | fb)")));
  out_text();
  by_bdd();
  // One mark per counterexample: {fa}, then {fb} (or both, then each).
  const std::string marks = out_text();
  EXPECT_TRUE(marks == "[++]\n" || marks == "[+++]\n") << marks;
  combined();
  const std::string text = out_text();
  // The region search has its own marks; the BDD phase finds nothing left.
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(0, 1), "\n");
  EXPECT_EQ(text.substr(text.size() - 3), "[]\n") << text;
}

TEST_F(SaCutSetTest, AnalysesInARowAndWithoutCounterexamples) {
  ASSERT_TRUE(load_event(permanent_failures("F (x = 2 & (fa | (fb & fc)))")));
  const CutSets expected{{"fa"}, {"fb", "fc"}};
  EXPECT_EQ(sets_of(combined()), expected);
  EXPECT_EQ(sets_of(combined()), expected);
  // Without counterexamples the loop still reads its own: the newest trace
  // of the manager here is one of the analyses above.
  unset_counter_examples(opts);
  EXPECT_EQ(sets_of(by_bdd()), expected);
  EXPECT_EQ(sets_of(combined()), expected);
}

// The region searches over SMT (BMC, IC3, and the layered search with
// k-liveness) leave no parameter layer and the encoder in place.
TEST_F(SaCutSetTest, AnAnalysisOnEveryRegionEngineLeavesNoParameterLayer) {
  ASSERT_TRUE(load_event(permanent_failures("F (fa & fb)")));
  void* encoder = MarvoEnv_get_value(env, ENV_BDD_ENCODER);
  for (ReqanProxyAlg engine : {ReqanProxyAlg::SmtBmc, ReqanProxyAlg::SmtIc3, ReqanProxyAlg::SatKlive}) {
    SCOPED_TRACE(static_cast<int>(engine));
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ComputeFaultsDeps_DPARAM(env, event, 0, failure_name, proxy(), engine);
    })) << err_text();
    expect_no_parameter_layer();
    EXPECT_EQ(MarvoEnv_get_value(env, ENV_BDD_ENCODER), encoder);
  }
  // The next analysis runs as if none had failed.
  EXPECT_EQ(sets_of(combined()), (CutSets{{"fa", "fb"}}));
}

// ---- Brute force on generated models ------------------------------------------------

// The explicit answer: S is possible when a path from an initial state
// with exactly the failures S (frozen parameters) reaches the event and
// goes on forever; the minimal cut sets are the minimal possible S.
CutSets brute_cut_sets(const harness::Model& m, const harness::Prop& condition, int failures) {
  const int n = m.n_states;
  std::vector<int> params;
  for (size_t k = 0; k < m.vars.size(); ++k)
    if (m.vars[k].frozen) params.push_back(static_cast<int>(k));
  std::vector<unsigned> possible;
  for (unsigned s = 0; s < (1u << failures); ++s) {
    auto in_s = [&](int i) {
      const harness::State st = m.state_of(i);
      for (int b = 0; b < failures; ++b)
        if ((st[static_cast<size_t>(params[static_cast<size_t>(b)])] != 0) != ((s >> b & 1) != 0)) return false;
      return true;
    };
    // Where an infinite path starts: the greatest set whose states all
    // have a successor in it.
    std::vector<char> alive(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) alive[static_cast<size_t>(i)] = in_s(i) && m.valid(m.state_of(i));
    for (bool changed = true; changed;) {
      changed = false;
      for (int i = 0; i < n; ++i) {
        if (!alive[static_cast<size_t>(i)]) continue;
        bool next = false;
        for (int j : m.succ[static_cast<size_t>(i)]) next = next || alive[static_cast<size_t>(j)];
        if (!next) {
          alive[static_cast<size_t>(i)] = 0;
          changed = true;
        }
      }
    }
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
      found = alive[static_cast<size_t>(i)] && m.reach[static_cast<size_t>(i)] && condition.holds(m.state_of(i));
    }
    if (found) possible.push_back(s);
  }
  CutSets out;
  for (unsigned s : possible) {
    bool minimal = true;
    for (unsigned t : possible) minimal = minimal && !(t != s && (t & s) == t);
    if (!minimal) continue;
    CutSet set;
    for (int b = 0; b < failures; ++b)
      if ((s >> b & 1) != 0) set.insert(m.vars[static_cast<size_t>(params[static_cast<size_t>(b)])].name);
    out.insert(set);
  }
  return out;
}

TEST_F(SaCutSetTest, GeneratedModelsAgreeWithBruteForce) {
  int checked = 0;
  for (unsigned seed = 1; checked < 8 && seed < 400; ++seed) {
    // The nominal part first, to keep the explicit model small.
    harness::Model nominal(seed);
    nominal.generate();
    const int failures = 2 + static_cast<int>(seed % 5);
    if (nominal.n_states > 16 || nominal.n_states << failures > 512) continue;
    harness::Model m(seed);
    m.add_parameters(failures);
    m.generate();
    m.justice.clear();
    m.compassion.clear();
    // The event: a state where a condition over the failures and the
    // nominal variables holds.
    harness::Prop condition = m.disjunction(m.conjunction(m.condition(2), m.atom()), m.condition(1));
    // Every failure named in the event: the parametric road takes the
    // failures of the event, the BDD road those true at the end of a path.
    std::string named;
    for (int b = 0; b < failures; ++b) named += " & (p" + std::to_string(b) + " | !p" + std::to_string(b) + ")";
    const std::string spec = "LTLSPEC F " + condition.text + named;
    ASSERT_TRUE(load_event(m.text({spec}))) << problems;
    set_bmc_pb_length(opts, nominal.n_states + 2);
    const CutSets expected = brute_cut_sets(m, condition, failures);
    EXPECT_EQ(sets_of(by_bdd()), expected) << "BDD, seed " << seed << "\n" << m.text({});
    EXPECT_EQ(sets_of(by_param()), expected) << "parametric, seed " << seed << "\n" << m.text({spec});
    EXPECT_EQ(sets_of(combined()), expected) << "combined, seed " << seed;
    ++checked;
    TearDown();
    SetUp();
  }
  EXPECT_EQ(checked, 8);
}

// ---- Minimisation -------------------------------------------------------------------

class SaMinimalCutSetTest : public SaBoolTest {};

bool first_six(MarvoEnv_ptr, const char* name) { return name[0] >= 'a' && name[0] <= 'f' && name[1] == '\0'; }

TEST_F(SaMinimalCutSetTest, MinimisesRandomMonotoneFormulasAsBruteForceDoes) {
  // The Show case first, then random sets of sets.
  std::vector<std::vector<unsigned>> families = {{0b001, 0b011, 0b110}};
  for (int k = 0; k < 40; ++k) {
    std::vector<unsigned> family;
    for (int n = 1 + static_cast<int>(rng() % 5); n > 0; --n) family.push_back(1 + rng() % 63);
    families.push_back(family);
  }
  for (const std::vector<unsigned>& family : families) {
    node_ptr r = F();
    for (unsigned s : family) {
      node_ptr conj = Nil;
      for (int i = 0; i < kVars; ++i) {
        if ((s >> i & 1) == 0) continue;
        node_ptr lit = op(EQUAL, T(), var(i));
        conj = conj == Nil ? lit : op(AND, conj, lit);
      }
      r = op(OR, r, conj);
    }
    std::set<unsigned> expected;
    for (unsigned s : family) {
      bool minimal = true;
      for (unsigned t : family) minimal = minimal && !(t != s && (t & s) == t);
      if (minimal) expected.insert(s);
    }
    node_ptr dnf = Nil;
    ASSERT_TRUE(guarded([&] {
      bdd_handle minimal = compute_minimal_cutsets(env, r, first_six);
      dnf = construct_dnf(env, minimal);
      bdd_free(dd, minimal);
    }));
    // Each disjunct a conjunction of distinct variables, one per set.
    std::multiset<unsigned> got;
    for (node_ptr d : sa_operands_of(dnf, OR)) {
      unsigned s = 0;
      for (node_ptr l : sa_operands_of(d, AND))
        for (int i = 0; i < kVars; ++i)
          if (l == var(i)) s |= 1u << i;
      got.insert(s);
    }
    EXPECT_EQ(std::set<unsigned>(got.begin(), got.end()), expected) << text_of(r);
    EXPECT_EQ(got.size(), expected.size()) << text_of(dnf);
  }
}

TEST_F(SaMinimalCutSetTest, DisjunctiveFormKeepsTheTrueVariables) {
  // One assignment over the support {a, b, c}: a & !b & c gives a & c.
  bdd_handle one = bdd_of(op(AND, op(AND, var(0), op(NOT, var(1))), var(2)));
  EXPECT_EQ(text_of(construct_dnf(env, one)), "(a & c)");
  bdd_handle single = bdd_of(var(3));
  EXPECT_EQ(text_of(construct_dnf(env, single)), "d");
  bdd_handle none = bdd_false(dd);
  EXPECT_EQ(node_get_type(construct_dnf(env, none)), FALSE);
  for (bdd_handle b : {one, single, none}) bdd_free(dd, b);
  EXPECT_EQ(remove_false(env, op(NOT, var(0))), Nil);
  EXPECT_EQ(remove_false(env, op(AND, op(NOT, var(0)), var(1))), var(1));
}

TEST_F(SaMinimalCutSetTest, RefusesMoreAssignmentsThanCanBeEnumerated) {
  // y's thirteen bits and four failures: far more than can be listed.
  node_ptr wide = op(OR, op(NOTEQUAL, qualified("y"), num(3)), op(OR, var(0), op(OR, var(1), op(OR, var(2), var(3)))));
  bdd_handle b = bdd_of(wide);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { construct_dnf(env, b); }));
  EXPECT_NE(err_text().find("construct_dnf: the formula has"), std::string::npos);
  bdd_free(dd, b);
}

}  // namespace
