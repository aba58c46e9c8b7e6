// The model simplifier: what it learns (frozen INIT values, INVAR
// equalities, inputs fixed in TRANS), how learned variables become
// DEFINEs and their assignments constraints, processes, the clean-up on a
// failing run; and, on generated models with assignments, equalities and
// frozen variables, the simplified machine agrees with the original on
// random LTL and invariant properties, its counterexamples replay on the
// original, its reachable states are the original's on the variables it
// keeps, and the written model reads back with the same verdicts.
#include <map>
#include <random>
#include <set>

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/opt/opt.h"
#include "extension/core/simp/fsm/ModelSimplifierExpr.h"
#include "simp_fixture.h"

namespace {

// Runs the simplifier on model texts and checks the rewritten text, the learned invariants and,
// for generated models, the behaviour of the result. The fixture holds one simplifier in ms:
// simplify replaces it, and it stays alive afterwards so that learned and the symbol table can
// still be queried, until drop frees it. The agreement tests load the simplified and the original
// model one after the other, never together. What they compare across that change is therefore
// first turned into strings and integers: verdicts, trace states, reachable states and names of
// kept variables.
class ModelSimplifierTest : public SimpTest {
 protected:
  void TearDown() override {
    // The simplifier and its table go first, while what the base fixture set up still exists.
    drop();
    SimpTest::TearDown();
  }
  void drop() {
    // The table is fetched before ms is destroyed, because the accessor needs a live simplifier.
    // It is destroyed separately and last: freeing the simplifier does not free it.
    SymbTable_ptr sst = ms != nullptr ? ModelSimplifierExpr_get_simplified_symb_table(ms) : nullptr;
    if (ms != nullptr) ModelSimplifierExpr_destroy(ms);
    ms = nullptr;
    if (sst != nullptr) SymbTable_destroy(sst);
  }
  // Loads and simplifies the model; the simplified text, or "" after a
  // failure (reported).
  std::string simplify(const std::string& model) {
    drop();
    if (!load(model)) {
      ADD_FAILURE() << problems;
      return "";
    }
    std::string text;
    const bool ok = guarded([&] {
      // ms is a member and is set before the steps that can fail, so drop still frees the
      // simplifier when one of them raises an error. The steps run in this order: create, prepare,
      // simplify, and only then write.
      ms = ModelSimplifierExpr_create(sexp);
      ModelSimplifierExpr_prepare(ms);
      ModelSimplifierExpr_simplify_model(ms);
      text = teld_written_text([&](std::FILE* f) { ModelSimplifierExpr_write_simplified_model(ms, f); });
    });
    return ok ? text : "";
  }
  // Tells whether the variable has an entry among the learned invariants, whatever its value. It
  // needs a finished simplify and no drop since.
  bool learned(const char* var) {
    return find_assoc(ModelSimplifierExpr_get_invariants(ms), qualified(var)) != nullptr;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  ModelSimplifierExpr_ptr ms = nullptr;
};

TEST_F(ModelSimplifierTest, OnlyFrozenVariablesKeepWhatInitSays) {
  // INIT gives both f and x the value 3. That holds for f in each later state, as a frozen
  // variable does not change, while x may move on after the first step, so replacing x by 3 would
  // be wrong.
  const std::string text = simplify(
      "MODULE main\nFROZENVAR f : 0..5;\nVAR x : 0..5; y : 0..5;\n"
      "INIT f = 3 & x = 3\nTRANS next(y) = x\nLTLSPEC G (f = 3)\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(learned("f"));
  EXPECT_FALSE(learned("x"));
  EXPECT_TRUE(has(text, "f := 3;")) << text;
  EXPECT_TRUE(has(text, "x : {0, 1, 2, 3, 4, 5};")) << text;
  EXPECT_FALSE(has(text, "f : {0, 1, 2, 3, 4, 5};")) << text;
}

TEST_F(ModelSimplifierTest, AnInvarEqualityReplacesItsVariableEverywhere) {
  // y is used in a DEFINE, in TRANS under next on the other side, in an invariant and in an LTL
  // property, so the checks see the replacement x + 1 in several kinds of section. The parentheses
  // in (x + 1) + z show that the substituted term stays one operand.
  const std::string text = simplify(
      "MODULE main\nVAR x : 0..3; y : 0..4; z : 0..4;\nDEFINE d := y + z;\n"
      "INVAR y = x + 1\nTRANS next(z) = y\nINVARSPEC y < 4\nLTLSPEC G (d > 0)\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(learned("y"));
  EXPECT_TRUE(has(text, "y := x + 1;")) << text;
  EXPECT_TRUE(has(text, "d := (x + 1) + z;")) << text;
  EXPECT_TRUE(has(text, "next(z) = x + 1")) << text;
  EXPECT_TRUE(has(text, "INVARSPEC\n x + 1 < 4;")) << text;
  EXPECT_FALSE(has(text, "y : {0, 1, 2, 3, 4};")) << text;
  // y's range stays a constraint of the states.
  EXPECT_TRUE(has(text, "INVAR\n x + 1 <= 4")) << text;
}

TEST_F(ModelSimplifierTest, AnAssignmentOfALearnedVariableBecomesAConstraint) {
  // Once x is a DEFINE for 5 it can no longer be assigned. init(x) := y turns into the constraint
  // y = 5, and the next assignment into a membership test, "5 in case ...", because its right side
  // can be the set {5, 6} and an equality would not fit.
  const std::string text = simplify(
      "MODULE main\nVAR x : 0..7; y : 0..7; c : boolean;\nINVAR x = 5\n"
      "ASSIGN init(x) := y; next(x) := c ? y : {5, 6};\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(has(text, "x := 5;")) << text;
  EXPECT_FALSE(has(text, "next(x) :=")) << text;
  EXPECT_TRUE(has(text, "INIT\n y = 5")) << text;
  EXPECT_TRUE(has(text, "5 in case")) << text;
}

TEST_F(ModelSimplifierTest, AnInputFixedInTransIsLearnedANextStateOneStaysLocal) {
  // An input belongs to the transition, so i = x + 1 holds wherever i is read. next(y) = x + 1
  // speaks only of successor states and leaves y open in the initial one, so y has to remain a
  // variable.
  const std::string text =
      simplify("MODULE main\nIVAR i : 0..4;\nVAR x : 0..3; y : 0..4;\nTRANS i = x + 1 & next(y) = x + 1\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(learned("i"));
  EXPECT_FALSE(learned("y"));
  EXPECT_TRUE(has(text, "i := x + 1;")) << text;
  EXPECT_TRUE(has(text, "next(y) = x + 1")) << text;
}

TEST_F(ModelSimplifierTest, ProcessesAssigningOneVariableGiveACaseOverTheSelector) {
  // Both processes assign next(v), with k as 1 and 2. The two assignments are merged into one case
  // that picks the value by the running process.
  const std::string text = simplify(
      "MODULE p(v, k)\nASSIGN next(v) := k;\n"
      "MODULE main\nVAR v : 0..3; p1 : process p(v, 1); p2 : process p(v, 2);\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(has(text, "_process_selector_ = p2 : 2;")) << text;
  EXPECT_TRUE(has(text, "_process_selector_ = p1 : 1;")) << text;
}

TEST_F(ModelSimplifierTest, AFrozenVariableReadsTheSameInTheNextState) {
  // No constraint fixes f to a value, so it is not replaced; only the next around it disappears,
  // as the value cannot differ between the two states.
  const std::string text = simplify("MODULE main\nFROZENVAR f : boolean;\nVAR x : boolean;\nTRANS next(x) = next(f)\n");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(has(text, "next(x) = f")) << text;
}

TEST_F(ModelSimplifierTest, NothingLearnedIsSaidAtVerbosityThree) {
  // The level is set before simplify, since the message is printed during the run.
  OptsHandler_set_int_option_value(MarvoEnv_get_opts_handler(env), "verbose_level", 3);
  ASSERT_FALSE(simplify("MODULE main\nVAR x : boolean;\nTRANS next(x) = !x\n").empty());
  const std::string said = out_text();
  EXPECT_TRUE(has(said, "[ModelSimplifierExpr] Learned invariants: no learned invariants\n")) << said;
}

TEST_F(ModelSimplifierTest, ASimplifiedMachineIsBuiltAndCleanedByTheWholeRound) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; y : 0..3;\nINVAR y = x\nASSIGN next(x) := (x + 1) mod 4;\n"));
  SexpFsm_ptr out = nullptr;
  ASSERT_TRUE(guarded([&] { out = ModelSimplifierExpr_SimplifyModel(sexp); }));
  // The table is read from the machine while the machine exists. The test owns both, and it
  // destroys the machine before the table; ms is not used here, so drop has nothing to free.
  SymbTable_ptr sst = SexpFsm_get_symb_table(out);
  EXPECT_TRUE(SymbTable_is_symbol_define(sst, qualified("y")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(sst, qualified("x")));
  SexpFsm_destroy(out);
  SymbTable_destroy(sst);
}

// ---- SimpModel models --------------------------------------------------------------------

// A random model over booleans b0, b1, ranges x0..x2 : 0..3 and a frozen
// f : 0..3, with assignments, equalities in INVAR, INIT and TRANS, and
// LTL and invariant properties over the state.
struct SimpModel {
  std::string text;
  int ltl = 0;
  int invar = 0;
};

// Every choice is drawn from one generator, so within a build the same seed gives the same text,
// and the pipeline test gets the first models of the agreement test again. Adding or moving a draw
// changes everything generated after it.
SimpModel generate_simp_model(unsigned seed) {
  std::mt19937 rng(seed);
  // Gives 0..n-1, so n must be positive. chance(30) is true for the draws 0..29 out of 100.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  const char* xs[] = {"x0", "x1", "x2"};
  const char* bs[] = {"b0", "b1"};
  // Gives one condition over the state. The same variable can be drawn on both sides of "<", which
  // makes the condition plainly false; with d = x0 + x1 up to 6, "d > 4" can still hold.
  auto atom = [&]() -> std::string {
    switch (pick(5)) {
      case 0:
        return std::string(xs[pick(3)]) + " = " + std::to_string(pick(4));
      case 1:
        return std::string(xs[pick(3)]) + " < " + xs[pick(3)];
      case 2:
        return bs[pick(2)];
      case 3:
        return "d > " + std::to_string(pick(5));
      default:
        return "f = " + std::to_string(pick(4));
    }
  };
  auto cond = [&]() { return chance(30) ? "!(" + atom() + ")" : atom(); };
  std::string s =
      "MODULE main\nFROZENVAR f : 0..3;\nVAR b0 : boolean; b1 : boolean; x0 : 0..3; x1 : 0..3; x2 : 0..3;\n";
  s += "DEFINE d := x0 + x1;\n";
  std::set<std::string> assigned;
  std::string assigns;
  for (const char* x : xs) {
    if (!chance(50)) continue;
    assigned.insert(x);
    if (chance(70)) assigns += std::string("init(") + x + ") := " + std::to_string(pick(4)) + ";\n";
    // Both steps stay in 0..3: the counter wraps, 3 going to 0, and the copy comes from a variable
    // of the same range. A full line may read "next(x1) := case b0 : (x1 + 1) mod 4; TRUE : {0,
    // 2}; esac;", where the set gives a nondeterministic choice.
    const std::string step = chance(50) ? std::string("(") + x + " + 1) mod 4" : std::string(xs[pick(3)]);
    assigns += std::string("next(") + x + ") := case " + cond() + " : " + step +
               "; TRUE : " + (chance(30) ? std::string("{0, 2}") : std::string(x)) + "; esac;\n";
  }
  if (chance(50)) {
    assigned.insert("b0");
    assigns += "next(b0) := " + cond() + ";\n";
  }
  if (!assigns.empty()) s += "ASSIGN\n" + assigns;
  if (chance(60)) s += "INIT f = " + std::to_string(pick(4)) + "\n";
  if (chance(50)) s += "INIT " + std::string(xs[pick(3)]) + " = " + std::to_string(pick(4)) + "\n";
  // Equalities the simplifier learns: some leave their variable's range.
  for (int k = pick(3); k > 0; --k) {
    const char* y = xs[pick(3)];
    const char* x = xs[pick(3)];
    // An equality of a variable with itself is skipped, so fewer than k equalities may be written.
    if (std::string(x) == y) continue;
    const int c = pick(3);
    // With "x + 1" and x = 3 the right side is 4, outside y's 0..3. If y is replaced, the bound on
    // x + 1 must survive as a constraint, or the simplified model would have states the original
    // lacks. The "mod 4" form never leaves the range.
    s += std::string("INVAR ") + y + " = " +
         (c == 0   ? std::string(x)
          : c == 1 ? std::string(x) + " + 1"
                   : "(" + std::string(x) + " + 2) mod 4") +
         "\n";
  }
  if (chance(40)) s += "INVAR b1 = (" + cond() + ")\n";
  if (chance(50)) s += "TRANS next(" + std::string(xs[pick(3)]) + ") = " + xs[pick(3)] + "\n";
  if (chance(40)) s += "TRANS " + cond() + " -> next(" + cond() + ")\n";
  SimpModel g;
  for (int k = 0; k < 4; ++k) {
    static const char* const shapes[] = {"G (%)", "F (%)", "G F (%)", "(%) U (#)", "X (%)", "G ((%) -> F (#))"};
    // "%" is replaced by a first condition and "#", where the shape has one, by a second. This
    // works by searching for the characters, so a condition must contain neither; "mod" is spelled
    // out in the model text. For instance "(%) U (#)" can become "(b0) U (f = 2)".
    std::string f = shapes[pick(6)];
    f.replace(f.find('%'), 1, cond());
    if (f.find('#') != std::string::npos) f.replace(f.find('#'), 1, cond());
    s += "LTLSPEC " + f + "\n";
    ++g.ltl;
  }
  for (int k = 0; k < 2; ++k) {
    s += "INVARSPEC " + cond() + " | " + cond() + "\n";
    ++g.invar;
  }
  g.text = s;
  return g;
}

class ModelSimplifierAgreementTest : public ModelSimplifierTest, public ::testing::WithParamInterface<int> {
 protected:
  // A state of a trace on the variables it gives: name -> value (booleans
  // as 0 and 1).
  typedef std::map<std::string, int> Values;

  std::vector<Values> states_of(Trace_ptr t) {
    std::vector<Values> out;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      Values vals;
      NodeList_ptr vars = Trace_get_sf_vars(t);
      for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
        node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
        node_ptr value = Trace_step_get_value(t, step, v);
        // A variable without a value in this step is left out, so a state can be partial and
        // replays leaves that variable open.
        if (value == Nil) continue;
        const int k = node_get_type(value);
        vals[text_of(v)] = k == TRUE ? 1 : k == FALSE ? 0 : node_get_int(value);
      }
      out.push_back(vals);
    }
    return out;
  }
  node_ptr value_node(const std::string& name, int v) {
    // Undoes the coding of states_of by the first letter of the name: b0 = 1 becomes TRUE, while
    // x0 = 1 and f = 1 stay numbers. A boolean named otherwise would be compared with a number.
    if (name[0] == 'b') return v != 0 ? T() : F();
    return num(v);
  }
  // Whether the states are an execution of the loaded machine from an
  // initial state, on the variables they give.
  bool replays(const std::vector<Values>& states) {
    bdd_handle frontier = BddFsm_get_init(fsm);
    bool ok = true;
    for (size_t i = 0; ok && i < states.size(); ++i) {
      node_ptr cube = T();
      for (auto& [name, v] : states[i]) {
        node_ptr var = qualified(name);
        // Names that are not variables of the loaded machine put no constraint on the step.
        if (SymbTable_is_symbol_var(st, var)) cube = op(AND, cube, op(EQUAL, var, value_node(name, v)));
      }
      // The first state is matched against the initial states themselves; from the second on, the
      // frontier moves one step forward before it is matched. The image is computed from the old
      // frontier, which can be freed only after that.
      if (i > 0) {
        bdd_handle img = BddFsm_get_forward_image(fsm, frontier);
        bdd_free(dd, frontier);
        frontier = img;
      }
      bdd_handle here = BddEnc_expr_to_bdd(enc, cube, Nil);
      bdd_handle next = bdd_and(dd, frontier, here);
      bdd_free(dd, here);
      bdd_free(dd, frontier);
      frontier = next;
      // An empty frontier means that no execution follows the trace up to here, and it ends the
      // loop. The last handle is freed after the loop in either case.
      ok = !bdd_is_false(dd, frontier);
    }
    bdd_free(dd, frontier);
    return ok;
  }
  // Puts the LTL verdicts first and the invariants after, each in the order of the loaded model,
  // so two results can be compared position by position. Passing null skips the collection of
  // traces.
  std::vector<int> ltl_verdicts(std::vector<std::vector<Values>>* out_traces) {
    std::vector<int> out;
    for (node_ptr f : ltl_props()) {
      int trace = 0;
      out.push_back(ltl_verdict(fsm, sexp, f, &trace));
      // trace counts from 1 and stays 0 when there is none, hence the index trace - 1 below.
      if (out_traces != nullptr && out.back() == 0 && trace > 0) {
        out_traces->push_back(states_of(TraceMgr_get_trace_at_index(traces(), trace - 1)));
      }
    }
    for (node_ptr l = FlatHierarchy_get_invarspec(flat()); l != Nil; l = cdr(l)) {
      // DEFINEs such as d are expanded first, so the formula that is checked speaks of variables
      // only.
      out.push_back(invariant_holds(fsm, enc, Compile_FlattenSexpExpandDefine(st, car(car(l)), Nil)) ? 1 : 0);
    }
    return out;
  }
};

TEST_P(ModelSimplifierAgreementTest, SimplifiedModelsAgreeWithTheOriginal) {
  int agreements = 0;
  int replayed = 0;
  int learned_any = 0;
  for (int n = 0; n < 8; ++n) {
    // Parameters 0..3 with n up to 7 give the seeds 0..7, 100..107 and so on, without overlap.
    const unsigned seed = static_cast<unsigned>(GetParam() * 100 + n);
    const SimpModel g = generate_simp_model(seed);
    SCOPED_TRACE(g.text);
    restart();
    const std::string text = simplify(g.text);
    ASSERT_FALSE(text.empty());
    SCOPED_TRACE(text);
    if (!assoc_entries<node_ptr, node_ptr>(ModelSimplifierExpr_get_invariants(ms)).empty()) ++learned_any;
    std::vector<std::string> kept;
    SymbTable_ptr sst = ModelSimplifierExpr_get_simplified_symb_table(ms);
    // A learned variable has become a DEFINE and is missing from this list. Reachable states are
    // compared on the remaining names only, since those are variables in both models.
    for (const char* name : {"b0", "b1", "x0", "x1", "x2", "f"}) {
      if (SymbTable_is_symbol_var(sst, qualified(name))) kept.push_back(name);
    }
    // Everything needed from the simplifier has been copied by now, so it can go before the
    // machine it was built from.
    drop();
    release_machine();

    // The simplified model, read back.
    restart();
    ASSERT_TRUE(load(text)) << problems;
    std::vector<std::vector<Values>> traces;
    const std::vector<int> simplified = ltl_verdicts(&traces);
    const std::set<std::string> simplified_reach = reachable_on(kept);
    release_machine();

    restart();
    ASSERT_TRUE(load(g.text)) << problems;
    const std::vector<int> original = ltl_verdicts(nullptr);
    EXPECT_EQ(original, simplified);
    for (size_t k = 0; k < original.size() && k < simplified.size(); ++k) agreements += original[k] == simplified[k];
    EXPECT_EQ(reachable_on(kept), simplified_reach);
    // The original model is the one loaded at this point, so the traces of the simplified model
    // are replayed on it.
    for (const auto& t : traces) {
      EXPECT_TRUE(replays(t)) << "a counterexample of the simplified model";
      ++replayed;
    }
  }
  // Keeps the test from passing on nothing: the models of one parameter must give at least one
  // counterexample and at least one learned equality.
  EXPECT_GT(replayed, 0);
  EXPECT_GT(learned_any, 0);
  std::printf("verdict agreements: %d, counterexamples replayed: %d\n", agreements, replayed);
}

// The instantiation covers each parameterized test of this suite, including the one defined
// further down.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelSimplifierAgreementTest, ::testing::Values(0, 1, 2, 3));

}  // namespace

namespace {

TEST_P(ModelSimplifierAgreementTest, ThePipelineAgreesWithTheDirectCheck) {
  for (int n = 0; n < 4; ++n) {
    const SimpModel g = generate_simp_model(static_cast<unsigned>(GetParam() * 100 + n));
    SCOPED_TRACE(g.text);
    restart();
    ASSERT_TRUE(load(g.text)) << problems;
    std::vector<Prop_Status> direct;
    // Anything but a verdict of 1 counts as false here, giving one status per LTL property in the
    // order of ltl_props.
    for (node_ptr f : ltl_props()) direct.push_back(ltl_verdict(fsm, sexp, f) == 1 ? Prop_True : Prop_False);
    release_machine();
    // The database lists the LTL properties first, the invariants after.
    for (const std::vector<int>& steps : {std::vector<int>{}, std::vector<int>{1}}) {
      std::vector<Prop_Status> got = pipeline_statuses(g.text, steps);
      // Cuts the list down to the LTL part: with four LTL properties and two invariants, six
      // statuses become four. The minimum keeps resize from padding a list that is too short, so a
      // missing status still fails the comparison.
      got.resize(std::min(got.size(), direct.size()));
      EXPECT_EQ(got, direct) << steps.size() << " steps";
      release_machine();
    }
  }
}

}  // namespace
