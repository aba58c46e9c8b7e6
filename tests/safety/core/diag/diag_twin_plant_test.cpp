// Building the twin plant: the refusals before anything changes, the undo
// of a failed build, names the build must not touch, and the constraints
// that tie the two copies.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagTwinPlant.h"
#include "safety/core/diag/diag_fixture.h"

// The user's plant: a fault that may rise and stays, a sensor that sees
// it late, an input and a counter.
inline const char* kDiagPlant = R"(MODULE main
VAR
  fault : boolean;
  alarm : boolean;
  n : 0..2;
IVAR go : boolean;
ASSIGN
  init(fault) := FALSE;
  next(fault) := fault | go;
  init(alarm) := FALSE;
  next(alarm) := fault;
  init(n) := 0;
TRANS next(n) = (n = 2 ? 0 : n + 1);
)";

// Fixture for tests that run the builder on a model text and then look at the symbol table, the
// flat hierarchy or the printed sections. The parameters live in the environment, so a test sets
// those that build does not take as arguments, such as delta_t or the synthesis flags, before
// calling it.
class DiagTwinPlantTest : public DiagTest {
 protected:
  // Reads the model, takes the observables and flags, builds; the build's
  // status (-1 after a fatal report).
  int build(const std::string& model, const std::string& observables = "", bool history = false,
            bool asynchronous = false) {
    // The result tells the failures apart: -2 when the model cannot be read, -1 after a fatal
    // report, otherwise what the builder returned, which is 0 on success and 1 on a refusal.
    if (read_model(model) != 0) return -2;
    cmp_struct_set_read_model(cmps);
    Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
    params->history = history;
    params->asynchronous = asynchronous;
    // An empty text leaves the observables parameter alone, which is how a test builds without
    // observables.
    if (!observables.empty()) {
      params->observables = Diag_parseObservablesFile(env, write_file("o.obs", observables).c_str(), false);
    }
    // A fatal report leaves the lambda before status is assigned, so the value set here, and again
    // when the protected call fails, is what the caller sees.
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = Diag_build_twin_plant(env); })) status = -1;
    return status;
  }
  // Null while no model is flattened, which the test of the undone build relies on.
  FlatHierarchy_ptr fh() { return static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY)); }
};

// The comparison looks at names as well as shape: changing one type from twin to twinx is enough
// to fail it. Two empty trees match, an empty one against the mockup does not.
TEST_F(DiagTwinPlantTest, MockupIsTheParsedMainModule) {
  ASSERT_EQ(read_model("MODULE main VAR twin_L : twin; twin_R : twin;\n"), 0);
  EXPECT_TRUE(have_identical_structure(env, Parser_get_parsed_tree(), get_twin_mockup(env)));
  ASSERT_EQ(read_model("MODULE main VAR twin_L : twin; twin_R : twinx;\n"), 0);
  EXPECT_FALSE(have_identical_structure(env, Parser_get_parsed_tree(), get_twin_mockup(env)));
  EXPECT_TRUE(have_identical_structure(env, Nil, Nil));
  EXPECT_FALSE(have_identical_structure(env, Nil, get_twin_mockup(env)));
}

// Each refused build must return 1, give one message and keep the very same parse tree, checked by
// address and not by structure. It also sets the unrecoverable flag, so a second attempt is turned
// down with a message of its own.
TEST_F(DiagTwinPlantTest, RefusalsLeaveTheModuleListAsItWas) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {"MODULE twin_L\nMODULE main\nVAR x : boolean;\n",
       "Error: A module named 'twin_L' is already present in the original model.\n"},
      {"MODULE twin_R\nMODULE main\nVAR x : boolean;\n",
       "Error: A module named 'twin_R' is already present in the original model.\n"},
      {"MODULE mainx\nVAR x : boolean;\n", "Error: No 'main' module found.\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(read_model(c.model), 0);
    cmp_struct_set_read_model(cmps);
    node_ptr before = Parser_get_parsed_tree();
    // The cases share one environment, and the previous one has left this flag set. Without the
    // reset, every case after the first would get the unrecoverable message instead of its own.
    Diag_get_progress(env)->unrecoverable = false;
    EXPECT_EQ(Diag_build_twin_plant(env), 1);
    EXPECT_EQ(errors(), c.message);
    EXPECT_EQ(Parser_get_parsed_tree(), before);
    EXPECT_TRUE(Diag_get_progress(env)->unrecoverable);
    EXPECT_FALSE(preconditions_for_BTP_are_met(env));
    EXPECT_EQ(errors(),
              "Error: An unrecoverable error has been encountered previously while building the twin "
              "plant. Please start a new Marvo session to build a new twin plant.\n");
  }
}

// A failure after the flattening takes the flattening back.
TEST_F(DiagTwinPlantTest, FailedBuildIsUndone) {
  const char* model = "MODULE main\nVAR x : boolean; a : array 0..1 of boolean;\nFROZENVAR p : real;\n";
  // The model is read once here to keep its tree and again inside build, so the two trees are
  // compared by structure at the end, not by address.
  ASSERT_EQ(read_model(model), 0);
  node_ptr before = Parser_get_parsed_tree();
  EXPECT_EQ(build(model, "nope\n"), 1);
  EXPECT_EQ(errors(), "Symbol 'twin_L.nope' not found in model.\n");
  // The symbol layer, the flat hierarchy and the flattened mark must go together. If one stayed
  // behind, the model could not be flattened anew as the last lines do.
  EXPECT_EQ(SymbTable_get_layer(st, "model"), nullptr);
  EXPECT_EQ(fh(), nullptr);
  EXPECT_FALSE(cmp_struct_get_flatten_hrc(cmps));
  EXPECT_TRUE(Diag_get_progress(env)->unrecoverable);
  EXPECT_TRUE(have_identical_structure(env, Parser_get_parsed_tree(), before));
  // The user's model still flattens as it was.
  EXPECT_EQ(CompileFlatten_flatten_duz(env, true), 0);
  // The name resolves as plain x and not as twin_L.x, which shows that the user's model is back in
  // place of the twin one.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("x")));
}

// A failed build blocks the environment for further ones, so each case starts with restart and
// sets delta_t again on the new parameters. A real observable, a boolean delta_t and an unknown
// name are refused. The integer input t passes, with the define d as observable.
TEST_F(DiagTwinPlantTest, ObservableAndDeltaTChecks) {
  const char* model = "MODULE main\nVAR x : boolean; p : real;\nIVAR t : integer;\nDEFINE d := x;\n";
  EXPECT_EQ(build(model, "p\n"), 1);
  EXPECT_EQ(errors(), "Error: Observable 'twin_L.p' is of an unsupported type.\n");
  restart();
  Diag_get_twin_plant_params(env)->delta_t = util_strsav("x");
  EXPECT_EQ(build(model, "d\n"), 1);
  EXPECT_EQ(errors(), "Error: Delta-t variable has an unsupported type.\n");
  restart();
  Diag_get_twin_plant_params(env)->delta_t = util_strsav("q");
  EXPECT_EQ(build(model, "d\n"), 1);
  EXPECT_EQ(errors(), "Error: The selected delta_t name cannot be found in the model.\n");
  restart();
  Diag_get_twin_plant_params(env)->delta_t = util_strsav("t");
  EXPECT_EQ(build(model, "d\n"), 0) << errors();
  EXPECT_EQ(errors(), "");
}

TEST_F(DiagTwinPlantTest, BuildKeepsOtherUsesOfMainAndMakesNoFile) {
  const std::string tmp = dir + "/tmp";
  std::filesystem::create_directory(tmp);
  const char* held = std::getenv("TMPDIR");
  // The text is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string held_text = held != nullptr ? held : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  const int status =
      build("MODULE main\nVAR main : boolean; other : boolean;\nASSIGN next(main) := !main;\n", "main\n");
  // The variable is restored before the status is asserted, so a failed build does not leave the
  // changed TMPDIR to later tests. One that was unset is unset again, not set to an empty text.
  if (held != nullptr) {
    setenv("TMPDIR", held_text.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_EQ(status, 0) << errors();
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("twin_L.main")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("twin_R.main")));
  EXPECT_TRUE(Diag_get_progress(env)->twin_plant_built);
  EXPECT_FALSE(preconditions_for_BTP_are_met(env));
  EXPECT_EQ(errors(),
            "Error: A twin plant has already been built. Please start a new Marvo session to build a "
            "new twin plant.\n");
}

// The state variable alarm is tied by an INVAR, but the input go by a TRANS, since an INVAR may
// not mention inputs. The unobserved fault stays free to differ between the copies, and without
// history or asynchrony no stutter variables appear.
TEST_F(DiagTwinPlantTest, ObservablesAreTied) {
  ASSERT_EQ(build(kDiagPlant, "alarm\ngo\n"), 0) << errors();
  const std::string text = sections();
  EXPECT_TRUE(has(text, "INVAR twin_L.alarm = twin_R.alarm\n")) << text;
  EXPECT_TRUE(has(text, "TRANS twin_L.go = twin_R.go\n")) << text;
  EXPECT_FALSE(has(text, "twin_L.fault = twin_R.fault")) << text;
  EXPECT_FALSE(has(text, "stutter")) << text;
}

// The builder's implications come out simplified: a -> b as !a | b.
TEST_F(DiagTwinPlantTest, HistoryAndStutter) {
  // The history variable holds as long as the observables have agreed on every step so far. Its
  // next value includes its current one, so once false it stays false. While it holds neither copy
  // may stutter, and once it fails both must, which freezes the pair after the first observed
  // difference.
  ASSERT_EQ(build(kDiagPlant, "alarm\ngo\n", true), 0) << errors();
  const std::string text = sections();
  for (const char* line : {
           "VAR h_obs_eq\n",
           "VAR stutter_L\n",
           "VAR stutter_R\n",
           "INIT (h_obs_eq <-> twin_L.alarm = twin_R.alarm)\n",
           "TRANS (next(h_obs_eq) <-> ((h_obs_eq & next(twin_L.alarm = twin_R.alarm)) & twin_L.go = twin_R.go))\n",
           "TRANS (h_obs_eq | (stutter_L & stutter_R))\n",
           "TRANS (!h_obs_eq | (!stutter_L & !stutter_R))\n",
           // A stuttering copy keeps its state, assigned or constrained.
           "ASSIGN next(twin_L.fault) := case\nstutter_L : twin_L.fault;\nTRUE : (twin_L.fault | twin_L.go);\nesac\n",
           "TRANS (!stutter_R | twin_R.n = next(twin_R.n))\n",
           // And sees none of its constraints.
           "TRANS (stutter_L | next(twin_L.n) =  (twin_L.n = 2 ? 0 : twin_L.n + 1) )\n",
       }) {
    EXPECT_TRUE(has(text, line)) << line << "\n" << text;
  }
  // The input equality is kept by the history alone.
  EXPECT_FALSE(has(text, "TRANS twin_L.go = twin_R.go\n")) << text;
}

// With nothing to compare, no difference can ever be observed, so the history variable is simply
// fixed to true.
TEST_F(DiagTwinPlantTest, NoObservablesWithHistory) {
  ASSERT_EQ(build(kDiagPlant, "", true), 0) << errors();
  EXPECT_TRUE(has(sections(), "INVAR h_obs_eq\n")) << sections();
}

// At most one copy may stutter in a step, so the two can never stand still together.
TEST_F(DiagTwinPlantTest, AsynchronousCopies) {
  ASSERT_EQ(build(kDiagPlant, "alarm\n", false, true), 0) << errors();
  const std::string text = sections();
  EXPECT_TRUE(has(text, "TRANS (!stutter_L | !stutter_R)\n")) << text;
  EXPECT_FALSE(has(text, "h_obs_eq")) << text;
}

// An update must replace the equation for its left side instead of adding a second one. The target
// gets T() and then F(), and only the second may remain. The plant already has init(n) := 0, so
// the initial value of twin_R.n must also end up with one equation.
TEST_F(DiagTwinPlantTest, AssignmentUpdates) {
  ASSERT_EQ(build(kDiagPlant), 0) << errors();
  node_ptr target = op(NEXT, qualified("twin_L.alarm"));
  update_fh_assign(env, fh(), target, T());
  update_fh_assign(env, fh(), target, F());
  node_ptr fresh = op(SMALLINIT, qualified("twin_R.n"));
  update_fh_assign(env, fh(), fresh, num(1));
  int count_target = 0, count_fresh = 0;
  // Walks the assignments with an explicit stack. An EQDEF node is one assignment and is not
  // searched further; all other nodes only lead to their two children. The order of visits does
  // not matter, as the equations are only counted.
  std::vector<node_ptr> stack{cdr(car(FlatHierarchy_get_assign(fh())))};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) == EQDEF) {
      if (assign_ids_are_equal(env, car(n), target)) {
        ++count_target;
        EXPECT_EQ(cdr(n), F());
      }
      if (assign_ids_are_equal(env, car(n), fresh)) ++count_fresh;
      continue;
    }
    stack.push_back(car(n));
    stack.push_back(cdr(n));
  }
  EXPECT_EQ(count_target, 1);
  EXPECT_EQ(count_fresh, 1);
  // The context of an expression is the copy that its names belong to. Names from both copies, or
  // a constant without names, give Nil.
  EXPECT_EQ(get_twinplant_context(env, op(AND, qualified("twin_L.a"), qualified("twin_L.b"))), atom("twin_L"));
  EXPECT_EQ(get_twinplant_context(env, op(AND, qualified("twin_L.a"), qualified("twin_R.b"))), Nil);
  EXPECT_EQ(get_twinplant_context(env, T()), Nil);
}

// The machine is simplified by the model simplifier, over a table of its
// own that the package keeps: a variable an INVAR fixes becomes a define,
// and each changed part is named. A model with nothing to learn keeps its
// variables.
TEST_F(DiagTwinPlantTest, TheMachineIsSimplified) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; y : 0..3;\nINVAR y = x\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"))
      << problems;
  // The simplifier takes its machine from the environment and puts the new one back there, so the
  // fixture's machine has to be stored first.
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  set_verbose_level(opts, 3);
  EXPECT_EQ(Diag_simplifyTwinPlant(env), 0);
  set_verbose_level(opts, 0);
  std::string said = out_text();
  // A search backwards from position 0 can match only at the start, so this checks that the text
  // begins with the message.
  EXPECT_EQ(said.rfind("Simplifying main FSM ... \n", 0), 0u) << said;
  EXPECT_TRUE(has(said, "Simplifying main FSM ... done.\nsimplified items:\n  invar changed\n")) << said;
  EXPECT_TRUE(has(said, "  number of variables changed\n")) << said;
  auto* simplified = static_cast<SexpFsm_ptr>(MarvoEnv_get_value(env, ENV_SEXP_FSM));
  ASSERT_NE(simplified, sexp);
  SymbTable_ptr table = SexpFsm_get_symb_table(simplified);
  EXPECT_EQ(MarvoEnv_get_value(env, DIAG_SIMPLIFIED_TABLE_KEY), table);
  EXPECT_TRUE(SymbTable_is_symbol_define(table, qualified("y")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(table, qualified("x")));
  // The old machine is gone: the fixture releases the one now in place.
  sexp = simplified;
  // Simplified again, the first simplification's table goes with its machine.
  EXPECT_EQ(Diag_simplifyTwinPlant(env), 0);
  // Every run may replace the machine, so the fixture's pointer is fetched again after each call.
  // Otherwise the teardown would release a machine that is already gone.
  sexp = static_cast<SexpFsm_ptr>(MarvoEnv_get_value(env, ENV_SEXP_FSM));
  EXPECT_EQ(MarvoEnv_get_value(env, DIAG_SIMPLIFIED_TABLE_KEY), SexpFsm_get_symb_table(sexp));
  restart();
  // This plant has no INVAR that fixes one variable by another, so there is nothing to learn and
  // the count of variables stays.
  ASSERT_TRUE(load(kDiagPlant)) << problems;
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  set_verbose_level(opts, 3);
  EXPECT_EQ(Diag_simplifyTwinPlant(env), 0);
  set_verbose_level(opts, 0);
  said = out_text();
  EXPECT_TRUE(has(said, "[ModelSimplifierExpr] Learned equivalences: no learned equivalences\n")) << said;
  EXPECT_FALSE(has(said, "number of variables changed")) << said;
  sexp = static_cast<SexpFsm_ptr>(MarvoEnv_get_value(env, ENV_SEXP_FSM));
}

// For synthesis each observable pair gets its activation variable, which
// switches the equality of the pair on.
TEST_F(DiagTwinPlantTest, ActivationVariables) {
  // The flag decides the kind of activation variable. Here it is frozen, keeping one value along
  // the whole run. The c1/c2 variant below uses a state variable held constant by a TRANS. The
  // equality is guarded by an implication: with diaguse_alarm false the INVAR holds whatever the
  // alarms are.
  Diag_get_twin_plant_params(env)->asl_synthesis = true;
  ASSERT_EQ(build(kDiagPlant, "alarm\n"), 0) << errors();
  EXPECT_EQ(errors(), "Building twin-plant for ASL synthesis.\n");
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, qualified("diaguse_alarm")));
  EXPECT_TRUE(has(sections(), "INVAR (!diaguse_alarm | twin_L.alarm = twin_R.alarm)\n")) << sections();
  // Starts from fresh parameters, so that the flag for ASL synthesis is not still set in the
  // second build.
  restart();
  Diag_get_twin_plant_params(env)->c1c2_synthesis = true;
  ASSERT_EQ(build(kDiagPlant, "alarm\n"), 0) << errors();
  EXPECT_EQ(errors(), "Building twin-plant for c1/c2 synthesis.\n");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("diaguse_alarm")));
  EXPECT_TRUE(has(sections(), "TRANS next(diaguse_alarm) = diaguse_alarm\n")) << sections();
}
