// The tableau variant of the refinement check against the plain one: on
// every shipped specification and on seeded random hierarchies, synchronous
// and asynchronous, both give the same verdict to every obligation; the
// component's layers and recorded tableaux are the same before and after.
#include "extension/core/ic3/Ic3Smt.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/checks/TeldLtl2DuzRefinement.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"
#include "teld_test_join.h"
#include "teld_test_tmpdir.h"

namespace {

namespace tfs = std::filesystem;

void tableau_record(MarvoEnv_ptr, ReqanProxy_ptr, Set_t, Prop_ptr, CrrVerdict verdict, void* arg) {
  static_cast<std::vector<int>*>(arg)->push_back(verdict);
}

// Random contracts over the ports, in the shapes contracts take.
class TableauGen {
 public:
  explicit TableauGen(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string formula(const std::vector<std::string>& vars, int depth) {
    if (depth == 0 || pick(4) == 0) return pick(5) == 0 ? "!" + vars[pick(vars.size())] : vars[pick(vars.size())];
    switch (pick(7)) {
      case 0:
        return "!(" + formula(vars, depth - 1) + ")";
      case 1:
        return teld_join({"(", formula(vars, depth - 1), " & ", formula(vars, depth - 1), ")"});
      case 2:
        return teld_join({"(", formula(vars, depth - 1), " | ", formula(vars, depth - 1), ")"});
      case 3:
        return teld_join({"(", formula(vars, depth - 1), " -> ", formula(vars, depth - 1), ")"});
      case 4:
        return "G (" + formula(vars, depth - 1) + ")";
      case 5:
        return "F (" + formula(vars, depth - 1) + ")";
      default:
        return teld_join({"(", formula(vars, depth - 1), " U ", formula(vars, depth - 1), ")"});
    }
  }
  std::string contract(const char* name, const std::vector<std::string>& vars) {
    const std::string a = pick(2) == 0 ? "TRUE" : formula(vars, 2);
    const std::string g =
        pick(2) == 0 ? teld_join({"G (", formula(vars, 1), " -> F ", formula(vars, 1), ")"}) : formula(vars, 2);
    return std::string("  CONTRACT ") + name + "\n    assume : " + a + ";\n    guarantee : " + g + ";\n";
  }
  std::string spec(bool async) {
    const bool three_levels = pick(3) == 0;
    const int subs = 1 + pick(2);
    std::string text = "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    text += contract("c", {"x", "y"});
    text += async ? "ASYNC REFINEMENT\n" : "REFINEMENT\n";
    const char* type = three_levels ? "Mid" : "Leaf";
    for (int s = 0; s < subs; ++s) text += "  SUB s" + std::to_string(s) + " : " + type + ";\n";
    text += "  CONNECTION s0.i := x;\n";
    if (subs == 2) text += std::string("  CONNECTION s1.i := ") + (pick(2) == 0 ? "x" : "s0.o") + ";\n";
    text += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
    text += "  CONTRACT c REFINEDBY s0.d";
    if (subs == 2) text += ", s1.d";
    text += ";\n\n";
    if (three_levels) {
      text += "COMPONENT Mid\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
      text += contract("d", {"i", "o"});
      text +=
          "REFINEMENT\n  SUB a : Leaf;\n  SUB b : Leaf;\n  CONNECTION a.i := i;\n  CONNECTION b.i := a.o;\n"
          "  CONNECTION o := b.o;\n  CONTRACT d REFINEDBY a.d, b.d;\n\n";
    }
    text += "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    text += contract("d", {"i", "o"});
    return text;
  }

 private:
  std::mt19937 rng_;
};

// The layer names of a symbol table, in order.
std::vector<std::string> tableau_layers(SymbTable_ptr st) {
  std::vector<std::string> out;
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    out.emplace_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it))));
  }
  return out;
}

class TeldTableauRefinementTest : public TeldShellTest {
 protected:
  tfs::path dir;
  TeldTempDir tmp_dir_{"teld_tableau"};
  TeldSatCheckHook hook{tableau_record, nullptr};

  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override {
    TeldSat_set_check_hook(w.env, nullptr);
    w.set_option(TELD_OPT_USE_CONTRACT2DUZ, false);
    hfs_remove();
    TeldShellTest::TearDown();
  }
  void hfs_remove() { tfs::remove_all(dir); }

  // No component of the command state's specification keeps the tableau
  // layer or a recorded tableau.
  void nothing_left() {
    TeldSpec_ptr spec =
        TeldCmdState_get_teld(static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY)));
    ASSERT_NE(spec, nullptr);
    for (Oiter it = Olist_first(TeldSpec_get_component_list(spec)); !Oiter_is_end(it); it = Oiter_next(it)) {
      auto comp = static_cast<TeldComponent_ptr>(Oiter_element(it));
      for (const std::string& layer : tableau_layers(TeldComponent_get_symb_table(comp))) {
        EXPECT_NE(layer, TELD_LTL2DUZ_REFINEMENT_LAYER);
      }
      for (Oiter s = Olist_first(TeldComponent_get_sub_list(comp)); !Oiter_is_end(s); s = Oiter_next(s)) {
        EXPECT_EQ(TeldComponent_get_ltl2duz_ref_behaviors(comp, car(static_cast<node_ptr>(Oiter_element(s)))), nullptr);
      }
    }
  }

  // The verdicts of every obligation of the file, in the order decided.
  std::vector<int> verdicts(const std::string& file, bool tableau) {
    std::vector<int> out;
    TeldPkg_state_env_reset(w.env);
    w.set_option(TELD_OPT_USE_CONTRACT2DUZ, tableau);
    hook.arg = &out;
    TeldSat_set_check_hook(w.env, &hook);
    const std::string report = (dir / "report.xml").string();
    std::vector<const char*> words{"teld_check_refinement", "-i", file.c_str(),  "-a", "bdd", "-f",
                                   "xml_no_text",           "-o", report.c_str()};
    int status = -1;
    EXPECT_TRUE(w.guarded(
        [&] { status = Teld_Cmd_teld_check_refinement(w.env, static_cast<int>(words.size()), words.data()); }));
    TeldSat_set_check_hook(w.env, nullptr);
    EXPECT_EQ(status, 0) << w.errors();
    output();
    w.errors();
    if (tableau) nothing_left();
    return out;
  }

  // The plain verdicts, once the tableau variant gave the same.
  std::vector<int> agree(const std::string& file) {
    const std::vector<int> plain = verdicts(file, false);
    const std::vector<int> tableau = verdicts(file, true);
    EXPECT_FALSE(plain.empty()) << file;
    EXPECT_EQ(plain, tableau) << file;
    return plain;
  }
};

TEST_F(TeldTableauRefinementTest, ShippedSpecificationsGetThePlainVerdicts) {
  for (const char* name : {"ok.qct", "bad.qct", "three.qct", "inconsistent.qct"}) {
    SCOPED_TRACE(name);
    agree(std::string(TELD_SOURCE_DIR) + "/tests/tool/shell/refinement/" + name);
  }
  // Asynchronous ones also in truncated semantics, with and without the
  // fairness of the sub-components. (Without fairness and without
  // truncation the tableaux would make their instances move and hide the
  // runs where one stops: the command keeps the plain check there.)
  for (bool truncated : {false, true}) {
    for (bool fairness : {true, false}) {
      w.set_option(TELD_OPT_TRUNCATED, truncated);
      w.set_option(TELD_OPT_ASYNC_FAIRNESS, fairness);
      for (const char* name : {"async.qct", "wrong.qct"}) {
        SCOPED_TRACE(std::string(name) + (truncated ? " truncated" : "") + (fairness ? "" : " unfair"));
        agree(std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_async_refinement/files/" + name);
      }
    }
  }
  w.set_option(TELD_OPT_TRUNCATED, false);
  w.set_option(TELD_OPT_ASYNC_FAIRNESS, true);
}

// The library's IC3 engine with a prove that always fails: a check that
// breaks down half-way.
int failing_ic3_prove(zolt_ic3, int) { return -1; }
Ic3SmtEngine failing_ic3_engine(MarvoEnv_ptr env) {
  Ic3SmtEngine engine = *Ic3_smt_get_engine(env);
  engine.prove = failing_ic3_prove;
  return engine;
}

// A decision that fails after the tableaux were recorded leaves nothing
// behind either.
TEST_F(TeldTableauRefinementTest, AFailedDecisionLeavesNoTableau) {
  const std::string file = std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_async_refinement/files/async.qct";
  w.set_option(TELD_OPT_USE_CONTRACT2DUZ, true);
  std::vector<const char*> words{"teld_check_refinement", "-i", file.c_str(), "-a", "ic3"};
  const Ic3SmtEngine failing = failing_ic3_engine(w.env);
  Ic3_smt_set_engine(w.env, &failing);
  int status = -1;
  w.guarded([&] { status = Teld_Cmd_teld_check_refinement(w.env, static_cast<int>(words.size()), words.data()); });
  Ic3_smt_set_engine(w.env, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_NE(w.errors().find("Error: the ic3 engine could not check the property"), std::string::npos) << w.errors();
  output();
  nothing_left();
}

// Subcontracts whose guarantees are bare port values leave no tableau
// symbol; under an asynchronous refinement they still hold at their
// instance's first move, not at the first instant, so the system's
// guarantee x after y can fail while s0 stutters.
TEST_F(TeldTableauRefinementTest, AsynchronousGuaranteesWithoutTemporalOperatorsFollowTheirInstances) {
  const tfs::path file = dir / "bare.qct";
  std::ofstream(file) << "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
                         "  CONTRACT c\n    assume : y;\n    guarantee : (y U x);\nASYNC REFINEMENT\n"
                         "  SUB s0 : Leaf;\n  SUB s1 : Leaf;\n  CONNECTION s0.i := x;\n  CONNECTION s1.i := s0.o;\n"
                         "  CONNECTION y := s1.o;\n  CONTRACT c REFINEDBY s0.d, s1.d;\n\n"
                         "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
                         "  CONTRACT d\n    assume : TRUE;\n    guarantee : i;\n";
  EXPECT_EQ(agree(file.string()), (std::vector<int>{CRR_VERDICT_NOT_OK, CRR_VERDICT_OK, CRR_VERDICT_OK}));
}

class TeldTableauRandomTest : public TeldTableauRefinementTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TeldTableauRandomTest, RandomHierarchiesGetThePlainVerdicts) {
  const bool async = GetParam();
  int ok = 0;
  int not_ok = 0;
  const std::vector<unsigned> seeds = tool_harness_seeds(
      async ? std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} : std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7});
  for (unsigned seed : seeds) {
    TableauGen gen(seed * 7 + (async ? 1 : 0));
    const std::string text = gen.spec(async);
    const tfs::path file = dir / ("random_" + std::to_string(seed) + ".qct");
    std::ofstream(file) << text;
    SCOPED_TRACE(text);
    for (int v : agree(file.string())) {
      ok += v == CRR_VERDICT_OK;
      not_ok += v == CRR_VERDICT_NOT_OK;
    }
  }
  // The generator reaches both answers.
  EXPECT_GT(ok, 0);
  EXPECT_GT(not_ok, 0);
}

INSTANTIATE_TEST_SUITE_P(SyncAndAsync, TeldTableauRandomTest, ::testing::Bool());

}  // namespace
