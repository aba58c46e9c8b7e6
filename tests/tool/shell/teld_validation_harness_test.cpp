// Validation properties of random specifications decided by the BDD and
// the BMC engines: the verdicts agree, and every witness and
// counterexample, evaluated on its own, answers the question it stands for.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/compile.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "tool/core/checks/TeldDiagProperty.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"
#include "tool/core/checks/TeldValidationPropResolve.h"
#include "teld_test_join.h"
#include "teld_test_tmpdir.h"

namespace {

namespace vfs = std::filesystem;

class ValidationGen {
 public:
  explicit ValidationGen(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string formula(int depth) {
    static const char* const vars[] = {"a", "b"};
    if (depth == 0 || pick(4) == 0) return pick(4) == 0 ? std::string("!") + vars[pick(2)] : vars[pick(2)];
    switch (pick(7)) {
      case 0:
        return "!(" + formula(depth - 1) + ")";
      case 1:
        return teld_join({"(", formula(depth - 1), " & ", formula(depth - 1), ")"});
      case 2:
        return teld_join({"(", formula(depth - 1), " | ", formula(depth - 1), ")"});
      case 3:
        return "X (" + formula(depth - 1) + ")";
      case 4:
        return "G (" + formula(depth - 1) + ")";
      case 5:
        return "F (" + formula(depth - 1) + ")";
      default:
        return teld_join({"(", formula(depth - 1), " U ", formula(depth - 1), ")"});
    }
  }
  // The system's ports a and b, the leaf's output driving b; three
  // properties of each kind.
  std::string spec() {
    std::string text = "COMPONENT System system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n";
    text += teld_join({"  CONTRACT c\n    assume : ", formula(2), ";\n    guarantee : ", formula(2), ";\n"});
    text += "  ASSERTION NAME s := " + formula(2) + ";\n";
    text +=
        "REFINEMENT\n  SUB l : Leaf;\n  CONNECTION l.i := a;\n  CONNECTION b := l.o;\n  CONTRACT c REFINEDBY l.d;\n";
    static const char* const ids[] = {"c.ASSUMPTION", "c.GUARANTEE", "s"};
    for (int i = 0; i < 3; ++i) {
      text += teld_join({"  CONSISTENCY NAME k", std::to_string(i), " := ", ids[pick(3)], ", ", ids[pick(3)], ";\n"});
      text +=
          teld_join({"  POSSIBILITY NAME p", std::to_string(i), " := ", formula(2), " GIVEN ", ids[pick(3)], ";\n"});
      text += teld_join({"  ENTAILMENT NAME e", std::to_string(i), " := ", formula(2), " BY ", ids[pick(3)], ", ",
                         ids[pick(3)], ";\n"});
    }
    text += "\nCOMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    text += "  CONTRACT d\n    assume : TRUE;\n    guarantee : G (i -> X o);\n";
    return text;
  }

 private:
  std::mt19937 rng_;
};

struct ValidationVerdict {
  TeldPropStatus status;
  int trace;
};

class TeldValidationHarnessTest : public TeldShellTest {
 protected:
  vfs::path dir;
  TeldTempDir tmp_dir_{"teld_valharness"};
  int replayed = 0;
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override { TeldShellTest::TearDown(); }

  // The verdicts of every declared property after one run.
  std::map<std::string, ValidationVerdict> verdicts() {
    std::map<std::string, ValidationVerdict> out;
    TeldSpec_ptr spec = TeldCmdState_get_teld(state());
    TeldComponent_ptr system = TeldSpec_get_system_component(spec);
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(w.env);
    for (const char* kind : {"k", "p", "e"}) {
      for (int i = 0; i < 3; ++i) {
        const std::string name = kind + std::to_string(i);
        node_ptr id = CompileFlatten_concat_contexts(
            w.env, Nil, NodeMgr_find_node(w.nodes, DOT, TeldComponent_get_name(system), w.atom(name.c_str())));
        TeldProp_ptr p = TeldPropDbAccessor_get_by_name(dba, id);
        EXPECT_NE(p, nullptr) << name;
        if (p != nullptr) out[name] = {TeldProp_get_status(p), Prop_get_trace(TeldProp_get_prop(p))};
      }
    }
    return out;
  }

  void run_check(const std::string& file, std::initializer_list<const char*> engine) {
    TeldPkg_state_env_reset(w.env);
    std::vector<const char*> words{"teld_check_validation_prop", "-i", file.c_str(), "-s"};
    words.insert(words.end(), engine);
    int status = -1;
    ASSERT_TRUE(w.guarded(
        [&] { status = Teld_Cmd_teld_check_validation_prop(w.env, static_cast<int>(words.size()), words.data()); }));
    EXPECT_EQ(status, 0) << w.errors();
    output();
  }

  // The witness or counterexample of a verdict, evaluated alone.
  void replay(const std::string& name, const ValidationVerdict& v) {
    if (v.trace <= 0) return;
    TeldSpec_ptr spec = TeldCmdState_get_teld(state());
    TeldComponent_ptr system = TeldSpec_get_system_component(spec);
    TeldValidationProp_ptr vp = TeldComponent_get_validation_prop(system, name.c_str());
    ASSERT_NE(vp, nullptr);
    Trace_ptr trace =
        TraceMgr_get_trace_at_index(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR)), v.trace - 1);
    // A bounded engine may answer with a finite prefix, which no LTL
    // formula is evaluated on. A loopback is a state the run may go back
    // to from the last one (for BDDs, equal on the product with the
    // tableau, fair or not; for BMC, on the model alone): one of those
    // loops answers the question.
    std::vector<int> loops;
    int index = 0;
    for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++index) {
      if (Trace_step_is_loopback(trace, s)) loops.push_back(index);
    }
    if (loops.empty()) return;
    ++replayed;
    // Witnesses satisfy the question's formula; counterexamples of an
    // entailment violate its implication.
    const int expected = name[0] == 'e' ? 1 : 0;
    int answering = 0;
    for (int loop : loops) {
      int result = -1;
      ASSERT_TRUE(w.guarded([&] {
        Prop_ptr f = TeldValidationProp_resolve_formula(w.env, vp);
        result = teld_diag_prop_check_formula_on_trace(spec, system, f, trace, loop, false);
        Prop_destroy(f);
      })) << w.errors();
      answering += result == expected;
    }
    EXPECT_GT(answering, 0) << name << " on trace " << v.trace;
    output();
  }
};

TEST_F(TeldValidationHarnessTest, RandomSpecificationsAgreeAcrossEnginesAndWitnessesReplay) {
  int decided = 0;
  int held = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
    ValidationGen gen(seed);
    const std::string text = gen.spec();
    const vfs::path file = dir / ("random_" + std::to_string(seed) + ".qct");
    std::ofstream(file) << text;
    SCOPED_TRACE(text);
    run_check(file.string(), {"-a", "bdd"});
    const std::map<std::string, ValidationVerdict> bdd = verdicts();
    for (const auto& [name, v] : bdd) replay(name, v);
    set_bmc_pb_length(w.opts, 8);
    run_check(file.string(), {"-a", "bmc"});
    const std::map<std::string, ValidationVerdict> bmc = verdicts();
    for (const auto& [name, v] : bmc) replay(name, v);
    for (const auto& [name, b] : bdd) {
      const ValidationVerdict m = bmc.at(name);
      EXPECT_TRUE(b.status == TELD_PROP_STATUS_OK || b.status == TELD_PROP_STATUS_NOT_OK) << name;
      // What a bounded search answers with a trace, BDDs answer the same;
      // what it cannot see it leaves unknown.
      const bool bdd_trace = name[0] == 'e' ? b.status == TELD_PROP_STATUS_NOT_OK : b.status == TELD_PROP_STATUS_OK;
      if (bdd_trace) {
        EXPECT_EQ(m.status, b.status) << name << " (BMC found no trace up to 8)";
      } else {
        EXPECT_NE(m.status, name[0] == 'e' ? TELD_PROP_STATUS_NOT_OK : TELD_PROP_STATUS_OK) << name;
      }
      ++decided;
      held += b.status == TELD_PROP_STATUS_OK;
    }
  }
  // Both answers are reached, and lassos of both engines were replayed.
  EXPECT_GT(held, 0);
  EXPECT_LT(held, decided);
  EXPECT_GT(replayed, decided / 2);
}

}  // namespace
