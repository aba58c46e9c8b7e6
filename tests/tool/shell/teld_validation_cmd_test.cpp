// teld_check_validation_prop called as the shell calls it: the statuses it
// returns, verdicts printed again from the property view by kind and
// status, what a check puts back however it ends, and the unsatisfiable
// cores of an asynchronous composition re-checked by the BDD engine.
#include "extension/core/ic3/Ic3Smt.h"
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/checks/TeldReqan.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "tool/core/checks/TeldCheckValidationProp.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"

namespace {

std::string validation_spec() {
  return std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_check_validation_prop/files/v.qct";
}

// The library's IC3 engine with a prove that always fails: a check that
// breaks down half-way.
int validation_failing_ic3_prove(zolt_ic3, int) { return -1; }
Ic3SmtEngine validation_failing_ic3_engine(MarvoEnv_ptr env) {
  Ic3SmtEngine engine = *Ic3_smt_get_engine(env);
  engine.prove = validation_failing_ic3_prove;
  return engine;
}

class TeldValidationCmdTest : public TeldShellTest {
 protected:
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
  }
  int check(std::initializer_list<const char*> words) { return run(words, Teld_Cmd_teld_check_validation_prop); }
  TeldProp_ptr entry(const char* name) {
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(w.env);
    node_ptr n =
        CompileFlatten_concat_contexts(w.env, Nil, NodeMgr_find_node(w.nodes, DOT, w.atom("System"), w.atom(name)));
    return TeldPropDbAccessor_get_by_name(dba, n);
  }
};

TEST_F(TeldValidationCmdTest, StatusesAreZeroOrOne) {
  const std::string file = validation_spec();
  // Option errors fail the command.
  EXPECT_EQ(check({"teld_check_validation_prop", "-i", file.c_str(), "-c", "Leaf"}), 1);
  EXPECT_NE(w.errors().find("Error: No validation type was given"), std::string::npos);
  EXPECT_EQ(check({"teld_check_validation_prop", "-T", "entailment", "-r", "c.GUARANTEE"}), 1);
  EXPECT_EQ(check({"teld_check_validation_prop", "-T", "bogus", "-r", "c.GUARANTEE"}), 1);
  w.errors();
  // A bounded engine that finds nothing leaves the verdict unknown: not a
  // success, and not the -1 that would end the shell's loop.
  EXPECT_EQ(check({"teld_check_validation_prop", "-a", "bmc", "-P", "p4"}), 1) << w.errors();
  EXPECT_NE(output().find("Unknown result found for Entailment p4"), std::string::npos);
  EXPECT_EQ(check({"teld_check_validation_prop", "-a", "bdd", "-P", "p2"}), 0) << w.errors();
  EXPECT_NE(output().find("Entailment p2: NOT OK, and trace 1 is a ctx"), std::string::npos);
}

TEST_F(TeldValidationCmdTest, StoredVerdictsArePrintedByKindAndStatus) {
  const std::string file = validation_spec();
  ASSERT_EQ(check({"teld_check_validation_prop", "-i", file.c_str(), "-s"}), 0) << w.errors();
  output();
  const int traces = TraceMgr_get_size(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR)));
  // An entailment refuted without a counterexample stays refuted.
  TeldProp_ptr p2 = entry("p2");
  ASSERT_NE(p2, nullptr);
  Prop_set_trace(TeldProp_get_prop(p2), 0);
  // An undecided possibility is printed as such, not as its kind's "OK".
  TeldProp_ptr p5 = entry("p5");
  ASSERT_NE(p5, nullptr);
  TeldProp_set_status(p5, TELD_PROP_STATUS_UNKNOWN);
  EXPECT_EQ(check({"teld_check_validation_prop", "-P", "p2"}), 0);
  EXPECT_EQ(output(), "Entailment p2: NOT OK \n");
  check({"teld_check_validation_prop", "-P", "p5"});
  EXPECT_EQ(output(), "Unknown result found for Possibility p5 \n");
  EXPECT_EQ(check({"teld_check_validation_prop", "-P", "p6"}), 0);
  EXPECT_EQ(output(), "Consistency p6: NOT OK \n");
  // No engine ran.
  EXPECT_EQ(TraceMgr_get_size(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR))), traces);
}

TEST_F(TeldValidationCmdTest, WhatACheckSwapsInComesBack) {
  const std::string file = validation_spec();
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
  const int plugin = TraceMgr_get_default_plugin(traces);
  ASSERT_EQ(check({"teld_check_validation_prop", "-i", file.c_str(), "-s", "-P", "p1"}), 0) << w.errors();
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), plugin);
  EXPECT_FALSE(MarvoEnv_has_value(w.env, TELD_CURRENT_COMPONENT_KEY));
  EXPECT_EQ(output(), "Consistency p1: OK, and trace 1 is a witness \n");
  // The user's layout option is left as it was.
  w.set_option(TELD_OPT_OLD_DUZ_FORMAT, true);
  EXPECT_EQ(check({"teld_check_validation_prop", "-s", "-P", "p3"}), 0) << w.errors();
  EXPECT_TRUE(OptsHandler_get_bool_option_value(w.opts, TELD_OPT_OLD_DUZ_FORMAT));
  EXPECT_EQ(output(), "Possibility p3: NOT OK \n");
  w.set_option(TELD_OPT_OLD_DUZ_FORMAT, false);
  // A check that fails half-way (an engine that breaks down): the
  // component value, the plugin and the output stream are back.
  const Ic3SmtEngine failing = validation_failing_ic3_engine(w.env);
  Ic3_smt_set_engine(w.env, &failing);
  EXPECT_EQ(check({"teld_check_validation_prop", "-s", "-a", "ic3", "-P", "p4"}), 1);
  Ic3_smt_set_engine(w.env, nullptr);
  EXPECT_NE(w.errors().find("Error: the ic3 engine could not check the property"), std::string::npos) << w.errors();
  EXPECT_FALSE(MarvoEnv_has_value(w.env, TELD_CURRENT_COMPONENT_KEY));
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), plugin);
  EXPECT_EQ(check({"teld_check_validation_prop", "-s", "-P", "p4"}), 0) << w.errors();
  EXPECT_EQ(output(), "Entailment p4: OK \n");
}

// The cores of a consistency of an asynchronous composition, read off the
// report: each is unsatisfiable and each loses that when any one of its
// members goes, as the BDD engine finds them on the problem's model (where
// the stages stutter and move infinitely often); the three cores there are
// (two of them only unsatisfiable because every stage moves again) are all
// reported, and the formula in none of them is in none.
TEST_F(TeldValidationCmdTest, AsyncCoresAreMinimallyUnsatisfiableForTheBddEngine) {
  const std::string file =
      std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_async_tighten_and_cores/files/cores.qct";
  ASSERT_EQ(check({"teld_check_validation_prop", "-i", file.c_str(), "-a", "bdd", "-P", "k", "-u"}), 0) << w.errors();
  std::vector<std::vector<std::pair<std::string, std::string>>> cores;
  std::istringstream lines(output());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Unsat core ", 0) == 0) cores.emplace_back();
    const std::string head = "Subformula of '";
    if (line.rfind(head, 0) != 0 || cores.empty()) continue;
    const size_t end = line.find("': ");
    ASSERT_NE(end, std::string::npos) << line;
    cores.back().emplace_back(line.substr(head.size(), end - head.size()), line.substr(end + 3));
  }
  ASSERT_EQ(cores.size(), 3U);

  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  ASSERT_NE(spec, nullptr);
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  // Whether the formulas have no common path of the model; each check on a
  // problem of its own, as the command makes one per check.
  auto unsatisfiable = [&](const std::vector<std::string>& formulas) {
    std::vector<Prop_ptr> props;
    Set_t set = Set_MakeEmpty();
    FlatHierarchy_ptr fh = nullptr;
    SymbTable_ptr st = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    int status = -1;
    EXPECT_TRUE(w.guarded([&] {
      fh = Teld2Hrc_flatten_problem(spec, system, Teld2Hrc_build_refinement_problem_hrc);
      st = FlatHierarchy_get_symb_table(fh);
      for (const std::string& f : formulas) {
        Prop_ptr parsed = Prop_create_from_string(w.env, f.c_str(), Prop_Ltl);
        ASSERT_NE(parsed, nullptr) << f;
        props.push_back(Prop_create_partial(w.env, Compile_FlattenSexp(st, Prop_get_expr_core(parsed), Nil), Prop_Ltl));
        Prop_destroy(parsed);
        set = Set_AddMember(set, props.back());
      }
      proxy = ReqanProxy_create(w.env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, false, false);
      Prop_ptr answer =
          TeldReqan_check_consistency(proxy, set, TeldEngine_row(w.env, TeldEngine::Bdd), nullptr, spec, system);
      status = Prop_get_status(answer);
      Prop_destroy(answer);
    })) << w.errors();
    if (proxy != nullptr) {
      ReqanProxy_reset(proxy);
      ReqanProxy_destroy(proxy);
    } else if (fh != nullptr) {
      FlatHierarchy_destroy(fh);
    }
    if (st != nullptr) TeldSymbTable_destroy(st);
    for (Prop_ptr p : props) Prop_destroy(p);
    Set_ReleaseSet(set);
    EXPECT_TRUE(status == Prop_True || status == Prop_False) << status;
    return status == Prop_True;
  };
  std::vector<std::string> members;
  for (const auto& core : cores) {
    std::vector<std::string> formulas;
    for (const auto& [id, f] : core) {
      formulas.push_back(f);
      members.push_back(id);
    }
    EXPECT_TRUE(unsatisfiable(formulas)) << formulas.size();
    for (size_t drop = 0; drop < formulas.size(); ++drop) {
      std::vector<std::string> rest = formulas;
      rest.erase(rest.begin() + static_cast<long>(drop));
      EXPECT_FALSE(unsatisfiable(rest)) << "dropping " << core[drop].first;
    }
  }
  EXPECT_EQ(std::count(members.begin(), members.end(), "some"), 0);
  EXPECT_EQ(std::count(members.begin(), members.end(), "on"), 2);
}

}  // namespace
