// Parameter-synthesis problems: option defaults, the print form, the
// ownership of the parameter list and of the property, and the semantic
// check against a flattened model.
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "extension/core/psynth/psynth_fixture.h"

namespace {

// Builds synthesis problems by hand over one small flattened model and checks how they are
// printed, copied, destroyed and judged for meaning, along with the option defaults. Properties
// mostly come from ltl(), which keeps them in a list that TearDown() releases, since a problem
// merely refers to its property; tests destroy their problems but not those properties. The model
// offers names for the different outcomes of the check: p and q are frozen booleans, k a frozen
// number, x an ordinary variable and d a definition.
const char* kSynthesisModel =
    "MODULE main\n"
    "FROZENVAR p : boolean; q : boolean; k : 0..3;\n"
    "VAR x : boolean;\n"
    "DEFINE d := p & q;\n";

class PSynthProblemTest : public PSynthTest {
 protected:
  // A failed ASSERT here makes googletest skip the test body but still run TearDown(), with tc
  // left null and no property made.
  void SetUp() override {
    PSynthTest::SetUp();
    ASSERT_EQ(flatten(kSynthesisModel), 0) << err_text();
    tc = SymbTable_get_type_checker(st);
  }
  void TearDown() override {
    for (Prop_ptr p : made) Prop_destroy(p);
    PSynthTest::TearDown();
  }
  Prop_ptr ltl(node_ptr formula) {
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Ltl);
    made.push_back(p);
    return p;
  }
  node_ptr n(const char* name) { return qualified(name); }
  // find_node returns the existing node for the same kind and children, so equal expressions can
  // be compared by pointer.
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }

  // Runs the check in a protected region; a fatal report fails the test.
  bool check(PSynthProblem_ptr problem) {
    // Stays false when the region is left early, which a case expecting a refusal would take for
    // success; hence the explicit failure below.
    bool ok = false;
    if (!ErrorMgr_protect(errmgr, [&] { ok = PSynthProblem_check_semantics(problem, tc); })) {
      ADD_FAILURE() << "fatal report: " << err_text();
    }
    return ok;
  }

  TypeChecker_ptr tc = nullptr;
  std::vector<Prop_ptr> made;
};

TEST_F(PSynthProblemTest, DefaultOptions) {
  PSynthOptions o;
  // Each field starts away from its default, engine 7 against 0 or atmost 3 against -1, so a field
  // the initialiser skipped would show.
  o.engine = 7;
  o.complete = false;
  o.atmost = 3;
  o.layer_check = true;
  o.layering = false;
  o.rewrite = false;
  o.bdd_simplify = true;
  PSynth_init_options(&o);
  EXPECT_EQ(PSynthOptions_get_engine(&o), 0);
  EXPECT_TRUE(o.complete);
  EXPECT_TRUE(o.layering);
  EXPECT_TRUE(o.rewrite);
  EXPECT_FALSE(o.layer_check);
  EXPECT_FALSE(o.bdd_simplify);
  EXPECT_EQ(o.atmost, -1);

  ParamConfig c;
  c.engine = 4;
  c.universal = false;
  c.monotonicity = 2;
  c.complete = true;
  c.atmost = 2;
  c.layer_check = true;
  c.layering = true;
  c.region_cb = [](Olist_ptr, void*) { return true; };
  c.layer_cb = [](int, void*) { return true; };
  c.user_data = &c;
  Param_init_config(&c);
  EXPECT_EQ(c.engine, 0);
  EXPECT_TRUE(c.universal);
  EXPECT_EQ(c.monotonicity, 0);
  EXPECT_FALSE(c.complete);
  EXPECT_EQ(c.atmost, -1);
  EXPECT_FALSE(c.layer_check);
  EXPECT_FALSE(c.layering);
  EXPECT_EQ(c.region_cb, nullptr);
  EXPECT_EQ(c.layer_cb, nullptr);
  EXPECT_EQ(c.user_data, nullptr);
}

TEST_F(PSynthProblemTest, PrintForms) {
  node_ptr property = op(OP_GLOBAL, op(IMPLIES, n("p"), n("x")));
  struct PrintCase {
    std::vector<const char*> params;
    // Quantifier 0 prints VALID and 1 SAT; monotonicity 0 prints nothing, 1 MONOPOS and 2 MONONEG;
    // opt_kind 0 is MIN, 1 MAX and 2 no function, in which case Nil is passed for it.
    int quantifier, monotonicity, opt_kind;
    bool solved, in_context;
    const char* text;
  };
  const std::vector<PrintCase> cases = {
      {{}, 0, 0, 2, false, false, "SYNTH s := {  | VALID  G (p -> x) }, region: [N/A]"},
      {{}, 1, 0, 2, false, false, "SYNTH s := {  | SAT  G (p -> x) }, region: [N/A]"},
      {{"p", "q"}, 0, 1, 1, true, false, "SYNTH s := { p, q | VALID  G (p -> x), MAX(k), MONOPOS }, region: !p"},
      {{"p"}, 1, 2, 0, false, true, "SYNTH s := { p | SAT  G (p -> x), MIN(k), MONONEG }, region: [N/A] IN m"},
  };
  for (const PrintCase& pc : cases) {
    Olist_ptr params = Olist_create();
    for (const char* name : pc.params) Olist_append(params, n(name));
    PSynthProblem_ptr problem =
        PSynthProblem_create(env, atom_named("s"), pc.in_context ? n("m") : Nil, params, pc.quantifier, pc.monotonicity,
                             ltl(property), pc.opt_kind, pc.opt_kind == 2 ? Nil : n("k"));
    // The problem keeps a copy of the list.
    Olist_destroy(params);
    if (pc.solved) PSynthProblem_set_region(problem, op(NOT, n("p")));
    EXPECT_EQ(problem_text(problem), pc.text);
    EXPECT_EQ(PSynthProblem_is_quantifier_universal(problem), pc.quantifier == 0);
    EXPECT_EQ(PSynthProblem_is_quantifier_existential(problem), pc.quantifier == 1);
    node_ptr function = Nil;
    int kind = -1;
    PSynthProblem_get_opt_function(problem, &function, &kind);
    EXPECT_EQ(kind, pc.opt_kind);
    PSynthProblem_get_opt_function(problem, nullptr, nullptr);
    PSynthProblem_destroy(problem);
  }
}

// The problem only references its property: destroying the problem first
// leaves the property whole, and a copy of the problem shares it.
TEST_F(PSynthProblemTest, ProblemDoesNotOwnItsProperty) {
  // Made directly and not through ltl(), because the test destroys it itself at the end and the
  // fixture would destroy it a second time.
  Prop_ptr property = Prop_create_partial(env, op(OP_GLOBAL, n("x")), Prop_Ltl);
  Olist_ptr params = names({"p", "q"});
  PSynthProblem_ptr problem = PSynthProblem_create(env, atom_named("s"), Nil, params, 0, 0, property, 2, Nil);
  Olist_destroy(params);
  // Copied while no region is set, so the one given to the original afterwards must not appear in
  // the copy.
  PSynthProblem_ptr copy = PSYNTH_PROBLEM(Problem_copy(PROBLEM(problem)));
  PSynthProblem_set_region(problem, n("p"));
  PSynthProblem_destroy(problem);
  EXPECT_EQ(PSynthProblem_get_property(copy), property);
  EXPECT_EQ(PSynthProblem_get_region(copy), Nil);
  EXPECT_EQ(problem_text(copy), "SYNTH s := { p, q | VALID  G x }, region: [N/A]");
  PSynthProblem_destroy(copy);
  EXPECT_EQ(Prop_get_expr(property), op(OP_GLOBAL, n("x")));
  Prop_destroy(property);
}

TEST_F(PSynthProblemTest, SemanticCheck) {
  node_ptr good = op(OP_GLOBAL, op(IMPLIES, n("p"), n("x")));
  // An LTL property over an integer is ill typed.
  node_ptr ill = op(OP_GLOBAL, n("k"));
  struct CheckCase {
    std::vector<const char*> params;
    node_ptr property;
    int opt_kind;
    const char* function;
    bool ok;
    // The whole expected output, compared for equality: an empty text means the check must also be
    // silent.
    std::string error;
  };
  // d is refused although it is built from the frozen p and q alone, for a definition is not
  // itself a frozen variable. As optimization function k passes with its range 0..3, while the
  // boolean x does not.
  const std::vector<CheckCase> cases = {
      {{"p", "q"}, good, 2, nullptr, true, ""},
      {{}, good, 2, nullptr, true, ""},
      {{"p"}, good, 1, "k", true, ""},
      // The first failing parameter ends the check: neither the second
      // parameter nor the ill-typed property is looked at.
      {{"x", "nowhere"},
       ill,
       2,
       nullptr,
       false,
       "ERROR: In param synth problem 's': symbol 'x' does not refer a frozen variable\n"},
      {{"p", "nowhere", "x"}, good, 2, nullptr, false, "\"nowhere\" undefined\n"},
      {{"p", "d"},
       good,
       2,
       nullptr,
       false,
       "ERROR: In param synth problem 's': symbol 'd' does not refer a frozen variable\n"},
      {{"p"},
       good,
       0,
       "x",
       false,
       "ERROR: In param synth problem 's': optimization function must be numerical, not boolean\n"},
  };
  for (const CheckCase& cc : cases) {
    Olist_ptr params = Olist_create();
    for (const char* name : cc.params) Olist_append(params, n(name));
    PSynthProblem_ptr problem = PSynthProblem_create(env, atom_named("s"), Nil, params, 0, 0, ltl(cc.property),
                                                     cc.opt_kind, cc.function ? n(cc.function) : Nil);
    Olist_destroy(params);
    // Taken before the check so that the same text afterwards shows the problem was left
    // unchanged.
    const std::string before = problem_text(problem);
    EXPECT_EQ(check(problem), cc.ok) << before;
    EXPECT_EQ(err_text(), cc.error) << before;
    EXPECT_EQ(problem_text(problem), before);
    PSynthProblem_destroy(problem);
  }

  // A null parameter list is accepted too, and with no parameter to fail, the check gets as far as
  // the property.
  PSynthProblem_ptr problem = PSynthProblem_create(env, atom_named("s"), Nil, nullptr, 0, 0, ltl(ill), 2, Nil);
  EXPECT_FALSE(check(problem));
  const std::string errors = err_text();
  // Two fragments are searched because the text between them, starting with the property, is not
  // pinned down; the second begins with a literal backspace character.
  EXPECT_NE(errors.find("ERROR: In param synth problem 's': property \""), std::string::npos) << errors;
  EXPECT_NE(errors.find("\b\" is not correct or not well typed.\n"), std::string::npos) << errors;
  PSynthProblem_destroy(problem);
}

}  // namespace
