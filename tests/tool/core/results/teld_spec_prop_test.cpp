// The properties a compiled specification adds to the tool's property view,
// the verdicts the checks give them, the record of each trace's origin and
// the printed form of validation properties.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/checks/TeldValidationPropResolve.h"
#include "teld_test_capture.h"

namespace {

namespace spfs = std::filesystem;

// "name category" of every property the view sees, in index order.
std::string sprop_names(TeldWorld& w) {
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(w.env);
  std::string out;
  ProblemDb_ptr db = PROBLEM_DB(MarvoEnv_get_value(w.env, ENV_PROBLEM_DB));
  // The loop runs over the size of the problem database, not over the number of properties. A slot
  // can have been emptied, in which case the accessor returns null and the slot is skipped.
  for (int i = 0; i < ProblemDb_get_size(db); ++i) {
    TeldProp_ptr p = TeldPropDbAccessor_get_prop_at_index(dba, i);
    if (p == nullptr) continue;
    node_ptr name = Prop_get_name(TeldProp_get_prop(p));
    // A property without a name is listed as "-". The category is written as the number of its
    // enumerator, so renumbering the enum would change the expected strings below and the .props
    // files.
    out += (name != Nil ? w.show(name) : std::string("-")) + " " +
           std::to_string(static_cast<int>(TeldProp_get_category_prop(p))) + "\n";
  }
  return out;
}

TeldSpec_ptr sprop_compile(TeldWorld& w, const std::string& text) {
  // The option is set on every call, to true or to false. A world that has compiled a
  // discrete-time text is thus switched back for a text that lacks the marker.
  w.set_option(TELD_OPT_DISCRETE_TIME, text.find("@requires discrete-time") != std::string::npos);
  TeldSpec_ptr spec = w.compile(text);
  // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded here, and
  // the callers check for null before they go on.
  EXPECT_NE(spec, nullptr) << text << w.errors();
  return spec;
}

const char* const kSpropSpec =
    "@requires discrete-time\n"
    "COMPONENT K system\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  ASSERTION NAME a := G (i -> F o);\n"
    "  CONTRACT c assume : TRUE; guarantee : G (i -> F o);\n";

class TeldSpecPropTest : public ::testing::Test {
 protected:
  TeldWorld w;
  TeldPropDbAccessor_ptr dba() { return TeldPropPkg_get_accessor(w.env); }
  TeldProp_ptr named(const char* text) {
    // Goes through the parser for property names, so it suits names that parse, such as plant.ent.
    return TeldPropDbAccessor_get_prop_at_index(dba(), TeldPropDbAccessor_prop_parse_name(dba(), text));
  }
  // K is a keyword of the model language's identifiers: K's names are built.
  TeldProp_ptr named_k(const char* middle, const char* last = nullptr) {
    // named_k("c", "GUARANTEE") builds DOT(DOT(K, c), GUARANTEE); without the second argument the
    // name stops at DOT(K, c).
    node_ptr name = w.op(DOT, w.atom("K"), w.atom(middle));
    if (last != nullptr) name = w.op(DOT, name, w.atom(last));
    return TeldPropDbAccessor_get_by_name(dba(), CompileFlatten_concat_contexts(w.env, Nil, name));
  }
};

TEST_F(TeldSpecPropTest, CompilingRegistersContractPartsAndAssertions) {
  TeldSpec_ptr spec = sprop_compile(w, kSpropSpec);
  ASSERT_NE(spec, nullptr);
  // The contract's parts are registered before the assertion, although the text declares the
  // assertion first.
  EXPECT_EQ(sprop_names(w), "K.c.ASSUMPTION 4\nK.c.GUARANTEE 5\nK.a 8\n");
  TeldProp_ptr g = named_k("c", "GUARANTEE");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(TeldProp_get_contract(g),
            TeldComponent_get_contract(TeldSpec_get_component(spec, w.atom("K")), w.atom("c")));
  // An assertion belongs to no contract, so it answers nullptr, whereas a guarantee leads back to
  // the contract it came from.
  EXPECT_EQ(TeldProp_get_contract(named_k("a")), nullptr);
  TeldSpec_destroy(spec);
  // Destroying the specification also takes its properties out of the database.
  EXPECT_EQ(TeldPropDbAccessor_count(dba()), 0);
}

TEST_F(TeldSpecPropTest, NamesFindTheFirstAndTheLastPropertyLeftInTheView) {
  ProblemDb_ptr db = PROBLEM_DB(MarvoEnv_get_value(w.env, ENV_PROBLEM_DB));
  // Adds a property without a component directly to the view, with no specification involved, and
  // returns its index.
  auto add = [&](const char* name) {
    Prop_ptr prop = Prop_create_partial(w.env, w.formula("TRUE"), Prop_Ltl);
    Prop_set_name(prop, w.atom(name));
    return TeldPropDbAccessor_add(dba(), TeldProp_create(w.env, 0, nullptr, TELD_PROP_TRACE, prop));
  };
  // Turns the lookup into an index, with -1 for a name that is not found, so that the checks below
  // can compare plain numbers.
  auto first = [&](const char* name) {
    TeldProp_ptr p = TeldPropDbAccessor_get_by_name(dba(), w.atom(name));
    return p != nullptr ? static_cast<int>(TeldProp_get_prop_id(p)) : -1;
  };
  auto last = [&](const char* name) {
    TeldProp_ptr p = TeldPropDbAccessor_get_last_by_name(dba(), w.atom(name));
    return p != nullptr ? static_cast<int>(TeldProp_get_prop_id(p)) : -1;
  };
  const int a0 = add("a");
  const int b0 = add("b");
  const int a1 = add("a");
  EXPECT_EQ(first("a"), a0);
  EXPECT_EQ(last("a"), a1);
  EXPECT_EQ(first("b"), b0);
  EXPECT_EQ(first("none"), -1);
  // Removed, the first gives way to the next; the last removed leaves an
  // empty tail, whose index the next property takes again.
  ProblemDb_remove_problem_at(db, a0);
  EXPECT_EQ(first("a"), a1);
  ProblemDb_remove_problem_at(db, a1);
  EXPECT_EQ(first("a"), -1);
  EXPECT_EQ(last("a"), -1);
  // Drops empty slots at the end only. With a, b, a at 0, 1, 2 and both a's removed, slot 2 goes
  // and slot 0 stays empty behind b, so the next property gets index 2, the former a1.
  ProblemDb_forget_emptied_tail(db);
  const int b1 = add("b");
  EXPECT_EQ(b1, a1);
  EXPECT_EQ(first("b"), b0);
  EXPECT_EQ(last("b"), b1);
  // Slot a1 now holds a b. A lookup that still remembered the slot for the name a would return the
  // wrong property.
  EXPECT_EQ(first("a"), -1);
  // After this call neither b is left, although they sat in two different slots.
  ProblemDb_remove_problems(db, -1);
  EXPECT_EQ(first("b"), -1);
}

TEST_F(TeldSpecPropTest, DestroyingACopyLeavesTheOriginalsPropertiesListed) {
  TeldSpec_ptr spec = sprop_compile(w, kSpropSpec);
  ASSERT_NE(spec, nullptr);
  TeldSpec_ptr copy = TeldSpec_copy(spec);
  // The count of 4 below is the original's three properties plus this one, so TeldSpec_copy itself
  // registers nothing. Destroying the copy must remove this one and leave the three.
  const int added = TeldSpec_add_trace_property(copy, "F o", nullptr);
  EXPECT_GE(added, 0);
  EXPECT_EQ(TeldPropDbAccessor_count(dba()), 4);
  TeldSpec_destroy(copy);
  EXPECT_EQ(sprop_names(w), "K.c.ASSUMPTION 4\nK.c.GUARANTEE 5\nK.a 8\n");
  TeldSpec_destroy(spec);
}

TEST_F(TeldSpecPropTest, TracePropertyThatDoesNotCompileAddsNothing) {
  TeldSpec_ptr spec = sprop_compile(w, kSpropSpec);
  ASSERT_NE(spec, nullptr);
  // Takes the messages left by the compilation so that they do not mix with those of the broken
  // formula.
  w.errors();
  // The formula breaks off in the middle. The result is -1, and the count stays at the three
  // properties of the specification.
  EXPECT_EQ(TeldSpec_add_trace_property(spec, "G (i ->", nullptr), -1);
  EXPECT_EQ(TeldPropDbAccessor_count(dba()), 3);
  w.errors();
  const int index = TeldSpec_add_trace_property(spec, "G (i -> F o)", nullptr);
  ASSERT_GE(index, 0);
  TeldProp_ptr p = TeldPropDbAccessor_get_prop_at_index(dba(), index);
  EXPECT_EQ(TeldProp_get_category_prop(p), TELD_PROP_TRACE);
  // The stored expression is the formula itself, without a CONTEXT node around it.
  EXPECT_NE(node_get_type(Prop_get_expr(TeldProp_get_prop(p))), CONTEXT);
  TeldSpec_destroy(spec);
}

TEST_F(TeldSpecPropTest, UpdatingRecordsWitnessesAndCounterexamples) {
  TeldSpec_ptr spec = sprop_compile(w, kSpropSpec);
  ASSERT_NE(spec, nullptr);
  TeldComponent_ptr k = TeldSpec_get_component(spec, w.atom("K"));
  // The final false selects the guarantee: updates made under this name arrive at the property
  // found as K.c.GUARANTEE.
  node_ptr g = TeldSpec_construct_contract_name_prop(spec, k, TeldComponent_get_contract(k, w.atom("c")), false);
  // A guarantee's trace is a witness whatever the verdict.
  TeldSpec_update_property(spec, g, TELD_PROP_STATUS_NOT_OK, 3, false);
  TeldProp_ptr gp = named_k("c", "GUARANTEE");
  EXPECT_TRUE(TeldProp_is_member_on_trace_ok(gp, 3));
  EXPECT_EQ(Prop_get_trace(TeldProp_get_prop(gp)), 3);
  EXPECT_EQ(TeldProp_get_context_type(gp), TELD_PROP_CTX_COMP);
  // A proof obligation's trace is a counterexample, and only when violated.
  TeldProp_set_category_prop(gp, TELD_PROP_PROOF_OBLIG);
  // Trace 4 comes with an OK verdict on a proof obligation, so it goes into neither list. The
  // context type is still updated.
  TeldSpec_update_property(spec, g, TELD_PROP_STATUS_OK, 4, true);
  EXPECT_FALSE(TeldProp_is_member_on_trace_not_ok(gp, 4));
  EXPECT_FALSE(TeldProp_is_member_on_trace_ok(gp, 4));
  EXPECT_EQ(TeldProp_get_context_type(gp), TELD_PROP_CTX_ARCH);
  TeldSpec_update_property(spec, g, TELD_PROP_STATUS_NOT_OK, 5, true);
  EXPECT_TRUE(TeldProp_is_member_on_trace_not_ok(gp, 5));
  // Without a trace only the verdict changes.
  TeldSpec_update_property(spec, g, TELD_PROP_STATUS_UNKNOWN, -1, false);
  EXPECT_EQ(TeldProp_get_status(gp), TELD_PROP_STATUS_UNKNOWN);
  EXPECT_EQ(Prop_get_trace(TeldProp_get_prop(gp)), 5);
  TeldSpec_destroy(spec);
}

TEST_F(TeldSpecPropTest, TraceRecords) {
  TeldSpec_ptr spec = sprop_compile(w, kSpropSpec);
  ASSERT_NE(spec, nullptr);
  TeldComponent_ptr k = TeldSpec_get_component(spec, w.atom("K"));
  struct Case {
    TeldTraceCheck category;
    const char* text;
    bool interface;
  };
  const Case cases[] = {{TELD_TRACE_CHECK_VALIDATION, "Validation check", true},
                        {TELD_TRACE_CHECK_REFINEMENT, "Refinement check", true},
                        {TELD_TRACE_CHECK_IMPLEMENTATION, "Implementation check", false},
                        {TELD_TRACE_CHECK_CONSISTENCY, "Consistency check", true}};
  // The traces are numbered 1 to 4, one for each category, so the records must not disturb one
  // another. Of the four, the implementation check is the one that is not read in the interface
  // context.
  int trace = 1;
  for (const Case& c : cases) {
    TeldSpec_add_rel_trace_comp(spec, trace, k, c.category);
    EXPECT_EQ(TeldSpec_get_comp_info_from_trace(spec, trace), k);
    EXPECT_STREQ(TeldSpec_get_categ_from_trace_as_string(spec, trace), c.text);
    EXPECT_EQ(TeldSpec_is_interface_context(spec, trace), c.interface);
    ++trace;
  }
  // A later record replaces an earlier one.
  TeldSpec_add_rel_trace_comp(spec, 1, nullptr, TELD_TRACE_CHECK_REFINEMENT);
  EXPECT_EQ(TeldSpec_get_categ_check_from_trace(spec, 1), 2);
  // A null component does not prove that there is no record: trace 1 has one. The category tells
  // them apart, 2 for trace 1 and 0 for the unrecorded trace 99.
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(spec, 1), nullptr);
  // A trace of another command has no record: answered, not a crash.
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(spec, 99), nullptr);
  EXPECT_EQ(TeldSpec_get_categ_check_from_trace(spec, 99), 0);
  EXPECT_STREQ(TeldSpec_get_categ_from_trace_as_string(spec, 99), "Unknown check");
  TeldSpec_destroy(spec);
}

TEST_F(TeldSpecPropTest, ValidationPropertiesPrintAndRegister) {
  // The path starts at the source tree, so the test does not depend on the directory it is run
  // from.
  const std::string path = std::string(TELD_SOURCE_DIR) + "/tests/tool/qct/valid/refinement.qct";
  const std::string text = teld_read_file(path);
  TeldSpec_ptr spec = sprop_compile(w, text);
  ASSERT_NE(spec, nullptr);
  TeldComponent_ptr plant = TeldSpec_get_component(spec, w.atom("plant"));
  struct Case {
    const char* name;
    const char* printed;
  };
  const Case cases[] = {
      {"cons", "CONSISTENCY NAME cons := a.pass.ASSUMPTION, b.pass.GUARANTEE;\n"},
      // The wff printer opens a unary temporal operator with a blank.
      {"poss", "POSSIBILITY NAME poss :=  F out GIVEN a.pass.NORM_GUARANTEE;\n"},
      {"ent", "ENTAILMENT NAME ent :=  G (cmd ->  F out) BY a.pass.GUARANTEE, b.pass.GUARANTEE;\n"},
  };
  for (const Case& c : cases) {
    TeldValidationProp_ptr vp = TeldComponent_get_validation_prop(plant, c.name);
    ASSERT_NE(vp, nullptr) << c.name;
    EXPECT_EQ(teld_written_text([&](std::FILE* f) { TeldValidationProp_print(w.env, vp, f); }), c.printed);
    EXPECT_EQ(w.show(TeldValidationProp_get_global_id(vp, w.env)), std::string("plant.") + c.name);
    // No check has updated these properties yet, so none is in the architecture's context. The
    // update after the loop, whose last argument is true, changes this for ent.
    EXPECT_FALSE(TeldValidationProp_is_arch_context_property(w.env, vp));
  }
  TeldSpec_update_property(spec, w.op(DOT, w.atom("plant"), w.atom("ent")), TELD_PROP_STATUS_NOT_OK, 2, true);
  EXPECT_TRUE(TeldValidationProp_is_arch_context_property(w.env, TeldComponent_get_validation_prop(plant, "ent")));
  EXPECT_TRUE(TeldProp_is_not_ok_entailment(named("plant.ent")));
  // A violated entailment stores its trace as a counterexample, like a proof obligation and unlike
  // a guarantee.
  EXPECT_TRUE(TeldProp_is_member_on_trace_not_ok(named("plant.ent"), 2));
  TeldSpec_destroy(spec);
}

// Every valid corpus file that compiles registers exactly the properties of
// the list kept beside it (NAME.props).
TEST_F(TeldSpecPropTest, CorpusFilesRegisterTheirGoldenLists) {
  int compared = 0;
  for (const auto& e : spfs::directory_iterator(spfs::path(TELD_SOURCE_DIR) / "tests/tool/qct/valid")) {
    spfs::path golden = e.path();
    // The loop is driven by the .props files, so a .qct file without a list beside it is not
    // compared.
    if (golden.extension() != ".props") continue;
    spfs::path qct = golden;
    qct.replace_extension(".qct");
    const std::string text = teld_read_file(qct);
    const std::string expected = teld_read_file(golden);
    TeldSpec_ptr spec = sprop_compile(w, text);
    ASSERT_NE(spec, nullptr) << qct;
    EXPECT_EQ(sprop_names(w), expected) << qct;
    // All files share one world. Each specification must be gone before the next is compiled, or
    // its properties would appear in the next list.
    TeldSpec_destroy(spec);
    ++compared;
  }
  // Without this check a folder that holds no .props files would pass with nothing compared.
  EXPECT_GT(compared, 0);
}

using TeldSpecPropTwoWorldsTest = TeldTwoWorldsTest;

TEST_F(TeldSpecPropTwoWorldsTest, EachEnvironmentListsOnlyItsOwnSpecification) {
  TeldSpec_ptr one = sprop_compile(*first, kSpropSpec);
  // Both specifications are alive at the same time, and the second text lacks the discrete-time
  // marker, so the two worlds differ in that option too.
  TeldSpec_ptr two = sprop_compile(*second,
                                   "COMPONENT M system\nINTERFACE\n  INPUT PORT x : boolean;\n"
                                   "  CONTRACT d assume : TRUE; guarantee : G x;\n");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(sprop_names(*first), "K.c.ASSUMPTION 4\nK.c.GUARANTEE 5\nK.a 8\n");
  EXPECT_EQ(sprop_names(*second), "M.d.ASSUMPTION 4\nM.d.GUARANTEE 5\n");
  TeldSpec_destroy(one);
  TeldSpec_destroy(two);
}

}  // namespace

namespace {

// out is driven by b.o and b.i by cmd. Once the connections are applied, the formulas speak of cmd
// and b.o alone, which is what the expected strings show.
const char* const kVresSpec =
    "@requires discrete-time\n"
    "COMPONENT plant system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT safe assume : cmd; guarantee : F out;\n"
    "REFINEMENT\n"
    "  SUB b : stage;\n"
    "  CONNECTION b.i := cmd;\n"
    "  CONNECTION out := b.o;\n"
    "  CONSISTENCY NAME n := safe.NORM_GUARANTEE, b.pass.GUARANTEE;\n"
    "  POSSIBILITY NAME p := F out GIVEN safe.ASSUMPTION;\n"
    "\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT pass assume : TRUE; guarantee : G (i -> o);\n";

// The functions under test get the environment and a property but no specification. They depend on
// the command state stored in the environment, so the fixture has to set the specification there
// first.
class TeldValidationResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec = sprop_compile(w, kVresSpec);
    ASSERT_NE(spec, nullptr);
    TeldPkg_state_env_init(w.env);
    state = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY));
    TeldCmdState_set_teld(state, spec);
    plant = TeldSpec_get_component(spec, w.atom("plant"));
  }
  void TearDown() override {
    // The state gives up the specification before it is closed, and the specification is destroyed
    // last, so the state never holds a pointer to a destroyed one.
    if (state != nullptr) TeldCmdState_set_teld(state, nullptr);
    TeldPkg_state_env_quit(w.env);
    if (spec != nullptr) TeldSpec_destroy(spec);
  }
  TeldWorld w;
  TeldSpec_ptr spec = nullptr;
  TeldCmdState_ptr state = nullptr;
  TeldComponent_ptr plant = nullptr;
};

TEST_F(TeldValidationResolveTest, FormulaIdsResolveWithTheConnectionsApplied) {
  TeldValidationProp_ptr n = TeldComponent_get_validation_prop(plant, "n");
  ASSERT_NE(n, nullptr);
  Olist_ptr resolved = nullptr;
  ASSERT_TRUE(w.guarded([&] { resolved = TeldValidationProp_get_props_resolved(w.env, n); })) << w.errors();
  // One entry for each id after the property's name, in the order written: safe.NORM_GUARANTEE,
  // then b.pass.GUARANTEE.
  ASSERT_EQ(Olist_get_size(resolved), 2);
  // The normalised guarantee: the assumption implies the guarantee (the
  // contract writes it !a | g), out replaced by what drives it.
  EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_first(resolved)))), "(!cmd |  F b.o)");
  // A sub-component's contract part is put in its instance's context, then
  // connected.
  EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_last(resolved)))), " G (cmd -> b.o)");
  Olist_destroy(resolved);
  Olist_ptr pairs = TeldValidationProp_get_resolved_fid(w.env, n);
  // Each element is a pair whose car is the id as the specification writes it.
  EXPECT_EQ(w.show(car(static_cast<node_ptr>(Oiter_element(Olist_first(pairs))))), "safe.NORM_GUARANTEE");
  Olist_destroy(pairs);
  Set_t props = TeldValidationProp_get_props_as_prop(w.env, n);
  EXPECT_EQ(Set_GiveCardinality(props), 2);
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* p = static_cast<Prop_ptr>(Set_GetMember(props, it));
    EXPECT_EQ(Prop_get_type(p), Prop_Ltl);
    // The caller owns what it gets back: it destroys the Props one by one and then releases the
    // set that held them.
    Prop_destroy(p);
  }
  Set_ReleaseSet(props);
  // A consistency property has no assertion.
  EXPECT_EQ(TeldValidationProp_get_assertion_prop(w.env, n), nullptr);
  EXPECT_FALSE(TeldValidationProp_prop_requires_check_whole_arch(w.env, n));
}

TEST_F(TeldValidationResolveTest, AssertionResolvesPortsThroughConnections) {
  TeldValidationProp_ptr p = TeldComponent_get_validation_prop(plant, "p");
  ASSERT_NE(p, nullptr);
  // The scenario F out is resolved in the same way as the ids: out := b.o gives F b.o.
  EXPECT_EQ(w.show(TeldValidationProp_get_assertion_resolved(w.env, p)), " F b.o");
  Prop_ptr ap = TeldValidationProp_get_assertion_prop(w.env, p);
  ASSERT_NE(ap, nullptr);
  Prop_destroy(ap);
}

// Under an asynchronous parent a sub-component's contract part is read at
// the steps where its instance moves; the parent's own parts stay as they
// are.
TEST_F(TeldValidationResolveTest, SubComponentIdsOfAnAsynchronousComponentAreReadAtTheirMoves) {
  std::string text(kVresSpec);
  // The first REFINEMENT in the text is the plant's, and 10 is the length of that word, so exactly
  // this keyword is replaced.
  text.replace(text.find("REFINEMENT"), 10, "ASYNC REFINEMENT");
  TeldSpec_ptr async_spec = sprop_compile(w, text);
  ASSERT_NE(async_spec, nullptr);
  // The state must point at the new specification before anything is resolved, or the ids would be
  // looked up in the fixture's one.
  TeldCmdState_set_teld(state, async_spec);
  TeldComponent_ptr async_plant = TeldSpec_get_component(async_spec, w.atom("plant"));
  Olist_ptr resolved = nullptr;
  // EXPECT_TRUE with null checks is used from here on instead of ASSERT_TRUE. A fatal failure
  // would leave the function before the state is set back and async_spec is destroyed.
  EXPECT_TRUE(w.guarded([&] {
    resolved = TeldValidationProp_get_props_resolved(w.env, TeldComponent_get_validation_prop(async_plant, "n"));
  })) << w.errors();
  if (resolved != nullptr) {
    EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_first(resolved)))), "(!cmd |  F b.o)");
    EXPECT_EQ(w.show(static_cast<node_ptr>(Oiter_element(Olist_last(resolved)))),
              w.show(w.formula("G (b.stutter | (cmd -> b.o))")));
    Olist_destroy(resolved);
  }
  Prop_ptr f = nullptr;
  EXPECT_TRUE(w.guarded([&] {
    f = TeldValidationProp_resolve_formula(w.env, TeldComponent_get_validation_prop(async_plant, "n"));
  })) << w.errors();
  if (f != nullptr) {
    EXPECT_EQ(w.show(Prop_get_expr(f)), w.show(w.formula("(!cmd | F b.o) & G (b.stutter | (cmd -> b.o))")));
    Prop_destroy(f);
  }
  // The fixture's specification goes back into the state first, so that the state does not refer
  // to async_spec once it is destroyed.
  TeldCmdState_set_teld(state, spec);
  TeldSpec_destroy(async_spec);
}

TEST_F(TeldValidationResolveTest, OnePropertyForTheWholeQuestion) {
  // A consistency is the conjunction of its formulas; a possibility adds
  // the scenario.
  Prop_ptr f = nullptr;
  ASSERT_TRUE(w.guarded([&] {
    f = TeldValidationProp_resolve_formula(w.env, TeldComponent_get_validation_prop(plant, "n"));
  })) << w.errors();
  // The two formulas of n, joined in the order in which the property lists them.
  EXPECT_EQ(w.show(Prop_get_expr(f)), "((!cmd |  F b.o) &  G (cmd -> b.o))");
  Prop_destroy(f);
  ASSERT_TRUE(w.guarded([&] {
    f = TeldValidationProp_resolve_formula(w.env, TeldComponent_get_validation_prop(plant, "p"));
  })) << w.errors();
  // The scenario comes first, F out resolved to F b.o, followed by the given safe.ASSUMPTION,
  // which is cmd.
  EXPECT_EQ(w.show(Prop_get_expr(f)), "( F b.o & cmd)");
  Prop_destroy(f);
}

}  // namespace

namespace {

TEST(TeldValidationArchTest, TypeUsedTwiceGivesOneEntryPerInstance) {
  TeldWorld w;
  TeldSpec_ptr spec = sprop_compile(w,
                                    "@requires discrete-time\n"
                                    "COMPONENT plant system\n"
                                    "INTERFACE\n"
                                    "  INPUT PORT cmd : boolean;\n"
                                    "  OUTPUT PORT out : boolean;\n"
                                    "REFINEMENT\n"
                                    "  SUB a : stage;\n"
                                    "  SUB b : stage;\n"
                                    "  CONNECTION a.i := cmd;\n"
                                    "  CONNECTION b.i := a.o;\n"
                                    "  CONNECTION out := b.o;\n"
                                    "\n"
                                    "COMPONENT stage\n"
                                    "INTERFACE\n"
                                    "  INPUT PORT i : boolean;\n"
                                    "  OUTPUT PORT o : boolean;\n"
                                    "  CONTRACT pass assume : TRUE; guarantee : G (i -> o);\n"
                                    "REFINEMENT\n"
                                    "  POSSIBILITY NAME sp := F o GIVEN pass.GUARANTEE;\n");
  ASSERT_NE(spec, nullptr);
  TeldPkg_state_env_init(w.env);
  auto* state = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(w.env, TELD_CMD_STATE_KEY));
  // As in the fixture above, the specification has to be in the command state before the property
  // can be resolved.
  TeldCmdState_set_teld(state, spec);
  TeldComponent_ptr stage = TeldSpec_get_component(spec, w.atom("stage"));
  TeldValidationProp_ptr sp = TeldComponent_get_validation_prop(stage, "sp");
  ASSERT_NE(sp, nullptr);
  // The symbols of the model built for the architecture.
  SymbTable_ptr arch = SymbTable_create(w.env);
  SymbLayer_ptr layer = SymbTable_create_layer(arch, "arch", SYMB_LAYER_POS_BOTTOM);
  // Declares plant.a.i, plant.a.o, plant.b.i and plant.b.o, the ports that the formulas of the two
  // instances refer to.
  for (const char* inst : {"a", "b"}) {
    for (const char* port : {"i", "o"}) {
      SymbLayer_declare_state_var(layer, w.op(DOT, w.op(DOT, w.top("plant"), w.atom(inst)), w.atom(port)),
                                  SymbTablePkg_boolean_type(w.env));
    }
  }
  Olist_ptr entries = nullptr;
  const bool ok = w.guarded([&] { entries = TeldValidationProp_get_formulas_arch_ctx(w.env, sp, arch); });
  EXPECT_TRUE(ok) << w.errors();
  std::vector<std::string> seen;
  // After a failure an empty list takes the place of the missing one. The test then runs on to its
  // clean-up, and the comparison with the two expected lines reports the difference.
  if (entries == nullptr) entries = Olist_create();
  for (auto i = Olist_first(entries); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto* e = static_cast<TeldValidationArchEntry*>(Oiter_element(i));
    std::string line = w.show(e->context);
    line.append(":");
    for (Set_Iterator_t it = Set_GetFirstIter(e->props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      line.append(" ").append(w.show(Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(e->props, it)))));
    }
    line.append(" /").append(e->assertion != nullptr ? w.show(Prop_get_expr(e->assertion)) : std::string("none"));
    seen.push_back(line);
    // The entry belongs to the caller. Its context, props and assertion are read into line first,
    // because they are used through the entry.
    TeldValidationArchEntry_destroy(e);
  }
  Olist_destroy(entries);
  // Each formula keeps the ports of its own instance. The connections are not applied here:
  // plant.a.i is not replaced by cmd.
  EXPECT_EQ(seen, (std::vector<std::string>{"plant.a:  G (plant.a.i -> plant.a.o) / F plant.a.o",
                                            "plant.b:  G (plant.b.i -> plant.b.o) / F plant.b.o"}));
  SymbTable_destroy(arch);
  // The state lets go of the specification before both are torn down.
  TeldCmdState_set_teld(state, nullptr);
  TeldPkg_state_env_quit(w.env);
  TeldSpec_destroy(spec);
}

}  // namespace

namespace {

const char* const kDerivedSpec =
    "@requires discrete-time\n"
    "COMPONENT plant system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "REFINEMENT\n"
    "  SUB a : stage;\n"
    "  CONNECTION a.i := cmd;\n"
    "  CONNECTION out := a.o;\n"
    "\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT pass assume : TRUE; guarantee : G (i -> o);\n"
    "REFINEMENT\n"
    "  CONSISTENCY NAME sc := pass.ASSUMPTION, pass.GUARANTEE;\n";

// Lists the variable names, the car of each element, with a blank after every name. The expected
// strings therefore end in a blank.
std::string derived_vars(TeldWorld& w, Oiter it) {
  std::string out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out += w.show(car(static_cast<node_ptr>(Oiter_element(it)))) + " ";
  return out;
}

TEST(TeldDerivedProblemTest, HybridProblemLeavesConnectedInputsOut) {
  TeldWorld w;
  TeldSpec_ptr spec = sprop_compile(w, kDerivedSpec);
  ASSERT_NE(spec, nullptr);
  TeldComponent_ptr plant = TeldSpec_get_component(spec, w.atom("plant"));
  node_ptr f = w.op(OP_FUTURE, w.atom("out"));
  Hreltl_ptr alone = TeldSpec_build_hybrid_reltl(spec, plant, f, false);
  // The last argument decides how much is built: false takes the component's own ports alone, true
  // adds its sub-components and connections.
  EXPECT_EQ(derived_vars(w, HrcNode_get_state_variables_iter(HRC_NODE(alone))), "cmd out ");
  Hreltl_ptr whole = TeldSpec_build_hybrid_reltl(spec, plant, f, true);
  // a.i is driven by cmd and out by a.o: neither is a variable any more.
  EXPECT_EQ(derived_vars(w, HrcNode_get_state_variables_iter(HRC_NODE(whole))), "cmd a.o ");
  Oiter props = Hreltl_get_hreltl_properties_iter(whole);
  ASSERT_FALSE(Oiter_is_end(props));
  // The formula passed in arrives as a property of the problem, wrapped in a node of this type.
  EXPECT_EQ(node_get_type(static_cast<node_ptr>(Oiter_element(props))), BRELAN_HRELTLSPEC);
  Hreltl_destroy(alone);
  Hreltl_destroy(whole);
  TeldSpec_destroy(spec);
}

TEST(TeldDerivedProblemTest, FlatProblemOfAComponentWithItsFormula) {
  TeldWorld w;
  TeldSpec_ptr spec = sprop_compile(w, kDerivedSpec);
  ASSERT_NE(spec, nullptr);
  // Takes the messages of the compilation, so a failure below prints just what building the
  // hierarchy reported.
  w.errors();
  TeldComponent_ptr plant = TeldSpec_get_component(spec, w.atom("plant"));
  FlatHierarchy_ptr fh = nullptr;
  ASSERT_TRUE(w.guarded([&] { fh = TeldSpec_build_flat_hierarchy(spec, plant, w.op(OP_FUTURE, w.atom("out"))); }))
      << w.errors();
  // The formula is read in the component's module instance, the only
  // LTL specification of the refinement problem.
  node_ptr specs = FlatHierarchy_get_ltlspec(fh);
  ASSERT_NE(specs, Nil);
  EXPECT_EQ(cdr(specs), Nil);
  // The specifications form a list of pairs: the outer car is the first entry, the inner one its
  // formula. out has become plant.out, a name inside the module instance.
  EXPECT_EQ(w.show(car(car(specs))), " F plant.out");
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, w.op(DOT, w.top("plant"), w.atom("cmd"))));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, w.op(DOT, w.op(DOT, w.top("plant"), w.atom("a")), w.atom("o"))));
  // out is driven by a.o through a connection, so it becomes a define, while the input cmd and the
  // sub-component's output stay state variables.
  EXPECT_TRUE(SymbTable_is_symbol_define(st, w.op(DOT, w.top("plant"), w.atom("out"))));
  FlatHierarchy_destroy(fh);
  // The symbol table is not released together with the hierarchy. It was fetched from fh
  // beforehand and needs its own destroy call.
  TeldSymbTable_destroy(st);
  TeldSpec_destroy(spec);
}

TEST(TeldDerivedProblemTest, ValidationPropertiesAcrossComponents) {
  TeldWorld w;
  TeldSpec_ptr spec = sprop_compile(w, kDerivedSpec);
  ASSERT_NE(spec, nullptr);
  EXPECT_TRUE(TeldSpec_contain_validation_props(spec));
  Olist_ptr comps = TeldSpec_get_comps_validation_prop(spec, "sc");
  ASSERT_EQ(Olist_get_size(comps), 1);
  // The list holds the specification's own component, not a copy, and destroying the list leaves
  // the component in place.
  EXPECT_EQ(Oiter_element(Olist_first(comps)), TeldSpec_get_component(spec, w.atom("stage")));
  Olist_destroy(comps);
  EXPECT_NE(TeldSpec_get_first_validation_prop(spec, "sc"), nullptr);
  // An unknown name gives nullptr, so a caller has to check the result before using it.
  EXPECT_EQ(TeldSpec_get_first_validation_prop(spec, "none"), nullptr);
  TeldSpec_destroy(spec);
}

}  // namespace
