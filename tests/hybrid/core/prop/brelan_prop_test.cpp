// Hybrid properties and their view of the problem database: kinds and
// their names, creation, copies, parse and add with its failures, and
// ownership by the database.
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/prop/BrelanProp.h"

namespace {

// Gives each test a whole environment whose symbol table holds an integer x and a boolean b,
// enough to write well-typed and ill-typed properties. SetUp does not call BrelanProp_init: tests
// that need the accessor in the environment call it themselves, and TearDown undoes it.
class BrelanPropTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    db = static_cast<ProblemDb_ptr>(MarvoEnv_get_value(env, ENV_PROBLEM_DB));
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    // Flat names, as the compiler declares them.
    SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("x")), SymbTablePkg_integer_type(env));
    SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("b")), SymbTablePkg_boolean_type(env));
  }
  void TearDown() override {
    // Must come before the base class takes the environment down, since it works on env. It also
    // runs after tests that never called BrelanProp_init, or that have already quit.
    BrelanProp_quit(env);
    WholeEnvTest::TearDown();
  }
  // Separates three outcomes: an index from 0 up for an added property, -1 when the accessor
  // refuses the text and returns, and -2 when a fatal report leaves the call before it can return.
  int guarded_parse(const char* text, PropType kind, node_ptr name = Nil) {
    int index = -2;
    if (!ErrorMgr_protect(errmgr, [&] {
          index = BrelanPropDbAccessor_prop_parse_and_add(BrelanProp_get_db_accessor(env), st, text, kind, name);
        })) {
      index = -2;
    }
    return index;
  }

  // Both pointers are fetched from the environment in SetUp and are not released by the fixture.
  SymbTable_ptr st = nullptr;
  ProblemDb_ptr db = nullptr;
};

TEST_F(BrelanPropTest, KindsAndTheirNames) {
  struct Case {
    // Kept as a plain number so that the table pins the values of the enumerators, not just their
    // names.
    int kind;
    const char* name;
    const char* prefix;
  };
  const Case cases[] = {
      {101, "NoType", ""}, {103, "LTL", "LTLWFF "}, {105, "Invar", "SIMPWFF "}, {109, "HRELTLSPEC", "HRELTLWFF "}};
  for (const Case& c : cases) {
    EXPECT_STREQ(BrelanPropType_to_string(static_cast<PropType>(c.kind)), c.name);
    EXPECT_STREQ(BrelanPropType_to_parsing_string(static_cast<PropType>(c.kind)), c.prefix);
  }
  // Prop_CompId has a parsing prefix but no printable name, so the first function accepts it while
  // the other ends the process.
  EXPECT_STREQ(BrelanPropType_to_parsing_string(Prop_CompId), "COMPID ");
  EXPECT_EXIT(BrelanPropType_to_string(Prop_CompId), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(BrelanPropType_to_string(Prop_Ctl), ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(BrelanPropTest, TheAccessorLivesFromInitToQuit) {
  EXPECT_EQ(BrelanProp_get_db_accessor(env), nullptr);
  // Quitting without a prior init has to be harmless.
  BrelanProp_quit(env);
  BrelanProp_init(env);
  BrelanPropDbAccessor_ptr acc = BrelanProp_get_db_accessor(env);
  ASSERT_NE(acc, nullptr);
  // A second accessor reuses the tags, which include the core properties'.
  const int64_t mask = ProblemDbAccessor_get_tags_mask(PROBLEM_DB_ACCESSOR(acc));
  // Masking with the core tags must give them back unchanged, which holds only if each of their
  // bits is in the accessor's mask.
  EXPECT_EQ(mask & ProblemDb_get_tags(db, PROP_DB_TAGS_NAME), ProblemDb_get_tags(db, PROP_DB_TAGS_NAME));
  BrelanPropDbAccessor_ptr second = BrelanPropDbAccessor_create(db);
  EXPECT_EQ(ProblemDbAccessor_get_tags_mask(PROBLEM_DB_ACCESSOR(second)), mask);
  // This accessor was created directly and not through BrelanProp_init, so the test destroys it;
  // the one in the environment goes with BrelanProp_quit.
  BrelanPropDbAccessor_destroy(second);
  BrelanProp_quit(env);
  EXPECT_EQ(BrelanProp_get_db_accessor(env), nullptr);
}

TEST_F(BrelanPropTest, PropertiesCarryTheirModelIntoCopies) {
  BrelanProp_ptr p = BrelanProp_create_partial(env, op(CONTEXT, Nil, atom("b")), Prop_HybridLtl);
  // -1 marks a property that is in no database.
  EXPECT_EQ(Prop_get_index(PROP(p)), -1);
  EXPECT_EQ(Prop_get_status(PROP(p)), Prop_Unchecked);
  EXPECT_STREQ(Prop_get_type_as_string(PROP(p)), "HRELTLSPEC");
  EXPECT_EQ(BrelanProp_get_model(p), nullptr);
  // Any address serves as the model here. It is a local variable, so neither the copy nor the
  // original may free it when destroyed.
  int model = 0;
  BrelanProp_set_model(p, &model);
  BrelanProp_ptr copy = BRELAN_PROP(Prop_copy(PROP(p)));
  EXPECT_EQ(BrelanProp_get_model(copy), &model);
  EXPECT_STREQ(Prop_get_type_as_string(PROP(copy)), "HRELTLSPEC");
  EXPECT_EQ(Prop_get_expr(PROP(copy)), Prop_get_expr(PROP(p)));
  BrelanProp_destroy(copy);
  BrelanProp_destroy(p);
}

TEST_F(BrelanPropTest, ParseAndAddGivesTheNewIndex) {
  BrelanProp_init(env);
  BrelanPropDbAccessor_ptr acc = BrelanProp_get_db_accessor(env);
  const int before = ProblemDb_get_size(db);
  const int index = guarded_parse("G x > 0", Prop_Ltl, atom("positive"));
  // Indices follow the database size: the first property added gets the old size, the next one
  // that plus one.
  EXPECT_EQ(index, before) << errors();
  Prop_ptr p = PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(acc), index);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Prop_get_name(p), atom("positive"));
  EXPECT_EQ(Prop_get_type(p), Prop_Ltl);
  EXPECT_STREQ(Prop_get_type_as_string(p), "LTL");
  EXPECT_EQ(guarded_parse("b", Prop_Invar), before + 1) << errors();
  EXPECT_EQ(errors(), "");
  // The database owns them: destroying one is refused.
  BrelanProp_destroy(BRELAN_PROP(p));
  EXPECT_EQ(PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(acc), index), p);
  EXPECT_EQ(Prop_get_name(p), atom("positive"));
}

// Rejected texts add nothing and leak nothing; the reader is ready for the
// next one.
TEST_F(BrelanPropTest, RejectedPropertiesAreNotAdded) {
  BrelanProp_init(env);
  const int before = ProblemDb_get_size(db);
  // The grammar accepts this text, but it compares the integer x with the boolean b, and the
  // refusal comes as a property error instead of a syntax error.
  EXPECT_EQ(guarded_parse("x = b & G b", Prop_Ltl), -1);
  EXPECT_NE(errors().find("ERROR: Property \""), std::string::npos);
  EXPECT_EQ(ProblemDb_get_size(db), before);
  // The text holds no ;, so the token in the report is the one appended to the formula before
  // parsing.
  EXPECT_EQ(guarded_parse("G (", Prop_Ltl), -1);
  EXPECT_EQ(errors(),
            "\nfile <command-line>: line 1: at token \";\": syntax error\n"
            "Parsing error: expected an \"LTL\" expression.\n");
  // A lexical error is the reader's fatal report.
  EXPECT_EQ(guarded_parse("G $", Prop_Ltl), -2);
  EXPECT_NE(errors().find("Parser error"), std::string::npos);
  EXPECT_EQ(ProblemDb_get_size(db), before);
  EXPECT_EQ(guarded_parse("b", Prop_Ctl), -1);
  EXPECT_EQ(errors(), "Required to parse a property of unsupported type.\n");
  // Prop_CompId has a prefix, yet it is refused with a message of its own that points to another
  // function.
  EXPECT_EQ(guarded_parse("b", Prop_CompId), -1);
  EXPECT_EQ(errors(), "Required to parse a property of Prop_CompId. Use PropDbAccessor_prop_parse_name instead\n");
  // The five refusals above used up no index, so this property gets the first free one.
  EXPECT_EQ(guarded_parse("F b", Prop_Ltl), before) << errors();
}

TEST_F(BrelanPropTest, PropertiesFromStrings) {
  // Works without BrelanProp_init, as the property is not added to the database; the test
  // therefore destroys it itself.
  BrelanProp_ptr p = BrelanProp_create_from_string(env, "time_until(b) > 1", Prop_HybridLtl);
  ASSERT_NE(p, nullptr) << errors();
  EXPECT_EQ(Prop_get_type(PROP(p)), Prop_HybridLtl);
  // The formula in its (empty) context.
  node_ptr formula = Prop_get_expr(PROP(p));
  ASSERT_EQ(node_get_type(formula), CONTEXT);
  EXPECT_EQ(car(formula), Nil);
  EXPECT_EQ(node_get_type(cdr(formula)), GT);
  BrelanProp_destroy(p);
  // A failure gives a null pointer with the reason in the error text, for a syntax error as for an
  // unsupported kind.
  EXPECT_EQ(BrelanProp_create_from_string(env, "G", Prop_Ltl), nullptr);
  EXPECT_NE(errors().find("Parsing error: expected an \"LTL\" expression.\n"), std::string::npos);
  EXPECT_EQ(BrelanProp_create_from_string(env, "b", Prop_Ctl), nullptr);
  EXPECT_EQ(errors(), "Required to parse a property of unsupported type.\n");
}

}  // namespace
