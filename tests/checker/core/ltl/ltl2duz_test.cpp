// The LTL tableau: the module of a formula (its variables, defines and
// constraints, the names it picks and the flags that change it), the
// formulas it rejects, and its instantiation into a layer and a flat
// hierarchy.
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/whole_env_fixture.h"

namespace {

// One section of a tableau module: its kind and the printed entries.
struct TableauSection {
  // The node type of the section. For VAR and DEFINE the entries are the declared names alone, for
  // other kinds the one printed expression.
  int kind;
  std::vector<std::string> entries;
  bool operator==(const TableauSection& o) const { return kind == o.kind && entries == o.entries; }
};

// Gives each test a symbol table with boolean state variables p and q in layer "model", plus an
// empty layer "tableau" that instantiation fills. The translators receive st so they can avoid
// names it defines. Their modules are node trees, which sections() turns into printed text so that
// tests can compare names and constraints directly.
class Ltl2duzTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = SymbTable_create(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    for (const char* v : {"p", "q"}) {
      SymbLayer_declare_state_var(layer, SymbTable_get_symbol_from_str(st, v), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
    tableau = SymbTable_create_layer(st, "tableau", SYMB_LAYER_POS_BOTTOM);
  }
  void TearDown() override {
    // The table was created from env, so it goes before the base class takes the environment down.
    SymbTable_destroy(st);
    WholeEnvTest::TearDown();
  }
  // The printer hands over an allocated string, which is copied and then freed here.
  std::string text(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out(s);
    MMfree(s);
    return out;
  }
  node_ptr G(node_ptr a) { return op(OP_GLOBAL, a); }
  node_ptr F(node_ptr a) { return op(OP_FUTURE, a); }
  node_ptr X(node_ptr a) { return op(OP_NEXT, a); }
  node_ptr Y(node_ptr a) { return op(OP_PREC, a); }

  // The sections in source order (the body is kept last first).
  std::vector<TableauSection> sections(node_ptr module) {
    std::vector<TableauSection> out;
    // The car of a module is its header, with the module name at car(car(module)); the cdr is the
    // list of sections.
    for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
      node_ptr s = car(l);
      TableauSection sec{node_get_type(s), {}};
      if (sec.kind == VAR || sec.kind == DEFINE) {
        // Takes the name of each declaration and drops its type or body.
        for (node_ptr d = car(s); d != Nil; d = cdr(d)) sec.entries.push_back(text(car(car(d))));
      } else {
        sec.entries.push_back(text(car(s)));
      }
      // Inserting in front undoes the reversed body: C, B, A becomes A, B, C. Entries inside one
      // section keep the order of their list.
      out.insert(out.begin(), sec);
    }
    return out;
  }
  int count(const std::vector<TableauSection>& secs, int kind) {
    int n = 0;
    for (const auto& s : secs) n += s.kind == kind ? 1 : 0;
    return n;
  }
  std::vector<std::string> vars(const std::vector<TableauSection>& secs) {
    std::vector<std::string> out;
    for (const auto& s : secs) {
      if (s.kind == VAR) out.insert(out.end(), s.entries.begin(), s.entries.end());
    }
    return out;
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  SymbLayer_ptr tableau = nullptr;
};

TEST_F(Ltl2duzTest, GloballyGetsOneVariableOneDefineAndJusticeOnlyWithTheSharedRebuild) {
  node_ptr module = ltl2duz(st, 3, G(atom("p")));
  EXPECT_EQ(text(car(car(module))), "ltl_spec_3");
  auto secs = sections(module);
  // Defines and variables draw on one running number: the define took 0, so the variable gets 1.
  // The 3 is the module number passed in.
  EXPECT_EQ(vars(secs), (std::vector<std::string>{"LTL_3_SPECF_1"}));
  // Stops the test before the indexed accesses below could run past the end.
  ASSERT_GE(secs.size(), 3u);
  EXPECT_EQ(secs[1], (TableauSection{DEFINE, {"LTL_3_SPECF_0"}}));
  EXPECT_EQ(count(secs, TRANS), 1);
  // The until stands under a negation: no justice with the default flags.
  EXPECT_EQ(count(secs, JUSTICE), 0);
  // G p is treated as the negation of an until, and the define stands for that until. The formula
  // holds at the start when the define is false.
  EXPECT_EQ(secs[2], (TableauSection{INIT, {"!LTL_3_SPECF_0"}}));

  auto shared = sections(ltl2duz_core_extended(st, 3, G(atom("p")), nullptr, LTL2DUZ_SHARED_REBUILD, nullptr, nullptr));
  EXPECT_EQ(count(shared, JUSTICE), 1);
  // Positive until: fairness with the default flags too.
  EXPECT_EQ(count(sections(ltl2duz(st, 3, F(atom("p")))), JUSTICE), 1);
}

TEST_F(Ltl2duzTest, NamesAreSharedAndSkipTakenOnes) {
  // Two occurrences of X p: one variable and one constraint.
  auto secs = sections(ltl2duz(st, 0, op(OR, X(atom("p")), op(NOT, X(atom("p"))))));
  EXPECT_EQ(vars(secs).size(), 1u);
  EXPECT_EQ(count(secs, TRANS), 1);
  // A name the table defines already is passed over.
  SymbLayer_declare_state_var(layer, SymbTable_get_symbol_from_str(st, "LTL_0_SPECF_0"),
                              SymbType_create(env, TAG_BOOLEAN, Nil));
  // The running number moves past the declared name, so 0 is skipped and 1 is taken.
  EXPECT_EQ(vars(sections(ltl2duz(st, 0, X(atom("p"))))), (std::vector<std::string>{"LTL_0_SPECF_1"}));
  // Caller's names.
  TableauNamePrefixes names{"T_", "_x", "mod_"};
  node_ptr module = ltl2duz_core_extended(st, 5, X(atom("q")), &names, LTL2DUZ_POSITIVE_JUSTICE_ONLY, nullptr, nullptr);
  EXPECT_EQ(text(car(car(module))), "mod_5");
  EXPECT_EQ(vars(sections(module)), (std::vector<std::string>{"T_5_x0"}));
}

TEST_F(Ltl2duzTest, PastVariablesStartFalseUnlessAsked) {
  auto secs = sections(ltl2duz(st, 1, Y(atom("p"))));
  // One constraint asks for the formula itself, the other sets the variable of Y p to FALSE,
  // because the first state has no predecessor.
  EXPECT_EQ(count(secs, INIT), 2);
  bool found = false;
  for (const auto& s : secs) found = found || (s.kind == INIT && s.entries[0] == "LTL_1_SPECF_0 = FALSE");
  EXPECT_TRUE(found);
  TableauVarLists lists{nullptr, nullptr};
  // The two flags are independent: one drops the start value of the past variable, leaving the
  // formula's own INIT, the other asks for the variable lists to be filled.
  auto no_init = sections(
      ltl2duz_core_extended(st, 1, Y(atom("p")), nullptr, LTL2DUZ_NO_PAST_INIT | LTL2DUZ_VAR_LISTS, &lists, nullptr));
  EXPECT_EQ(count(no_init, INIT), 1);
  ASSERT_NE(lists.past_vars, nullptr);
  EXPECT_EQ(NodeList_get_length(lists.past_vars), 1);
  EXPECT_EQ(NodeList_get_length(lists.future_vars), 0);
  // The caller owns both lists, and the one without entries is created too.
  NodeList_destroy(lists.past_vars);
  NodeList_destroy(lists.future_vars);
}

TEST_F(Ltl2duzTest, SingleJusticeAndSafetyEdges) {
  // Without justice constraints the flag is simply TRUE.
  auto secs = sections(ltl2duz_single_justice(st, 2, atom("p")));
  // The indexed sections pin the order: the justice constraint comes first, then the define it
  // refers to.
  EXPECT_EQ(secs[2], (TableauSection{JUSTICE, {"LTL_2_SPECF__one_fairness"}}));
  EXPECT_EQ(secs[3], (TableauSection{DEFINE, {"LTL_2_SPECF__one_fairness"}}));
  // With one: a remembering variable and its constraints.
  auto one = sections(ltl2duz_single_justice(st, 2, F(atom("p"))));
  EXPECT_EQ(count(one, JUSTICE), 1);
  // The until of F p brings one variable, the remembering flag the other.
  EXPECT_EQ(vars(one).size(), 2u);

  // Starts as Nil, so the FALSE below must have been written by the call.
  node_ptr invariant = Nil;
  safetyltl2duz(st, 4, atom("p"), &invariant);
  EXPECT_EQ(node_get_type(invariant), FALSE);
  safetyltl2duz(st, 4, G(atom("p")), &invariant);
  // The double negation is expected as printed; the result is not simplified. The variable has
  // number 1, as for G p in the first test.
  EXPECT_EQ(text(invariant), "!(!LTL_4_SPECF_1)");
}

TEST_F(Ltl2duzTest, OperatorsWithoutARuleAreRejected) {
  for (int kind : {RELEASES, TRIGGERED}) {
    // A rejection is raised as an error through errmgr, so the call has to run under protect,
    // which then returns false.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ltl2duz(st, 0, op(kind, atom("p"), atom("q"))); }));
    EXPECT_NE(errors().find("Unexpected expression found during normalise_formula: "), std::string::npos);
  }
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ltl2duz(st, 0, op(AG, atom("p"))); }));
  errors();
  // The working state is taken down on the way out: the next translation
  // starts afresh.
  EXPECT_FALSE(MarvoEnv_has_value(env, "l2sDefDecl"));
  // Entries left over from the failed translations would show up as extra variables.
  EXPECT_EQ(vars(sections(ltl2duz(st, 0, X(atom("p"))))).size(), 1u);
}

TEST_F(Ltl2duzTest, InstantiationDeclaresTheTableauAndCountsModules) {
  // Instantiation finds its symbol table through the environment, so the fixture's table takes
  // that place for this test. The former value goes back at the end, after the flattener has been
  // shut down.
  void* held = MarvoEnv_get_value(env, ENV_SYMB_TABLE);
  MarvoEnv_set_value(env, ENV_SYMB_TABLE, st);
  CompileFlatten_init_flattener(env);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  // A spec that is plainly TRUE adds no constraints and uses up no module number, so the next one
  // still becomes number 0.
  Ltl_spec_to_hierarchy(env, op(TRUE, Nil), Nil, ltl2duz, tableau, fh);
  EXPECT_FALSE(MarvoEnv_has_value(env, "ltl_spec_counter"));
  EXPECT_EQ(FlatHierarchy_get_init(fh), Nil);

  Ltl_spec_to_hierarchy(env, F(atom("p")), Nil, ltl2duz, tableau, fh);
  // The names are those of the translated module: for F p the variable has number 1 and the define
  // number 0, both now real symbols of the table.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, SymbTable_get_symbol_from_str(st, "LTL_0_SPECF_1")));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, SymbTable_get_symbol_from_str(st, "LTL_0_SPECF_0")));
  EXPECT_NE(FlatHierarchy_get_init(fh), Nil);
  EXPECT_NE(FlatHierarchy_get_trans(fh), Nil);
  EXPECT_NE(FlatHierarchy_get_justice(fh), Nil);
  // The next module is number 1.
  Ltl_spec_to_hierarchy(env, G(atom("q")), Nil, ltl2duz, tableau, fh);
  // The module number in the name keeps this variable apart from LTL_0_SPECF_1, although both have
  // running number 1.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, SymbTable_get_symbol_from_str(st, "LTL_1_SPECF_1")));
  FlatHierarchy_destroy(fh);
  CompileFlatten_quit_flattener(env);
  MarvoEnv_set_value(env, ENV_SYMB_TABLE, held);
}

}  // namespace
