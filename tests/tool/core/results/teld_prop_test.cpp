// Tool properties: the listing's columns, its filters, name parsing and the
// database ownership of the properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/prob/prop/Prop.h"
#include "teld_spec_fixture.h"
#include "teld_test_logged.h"
#include "tool/core/results/TeldProp.h"

namespace {

// A property of component comp named name (an atom made top-level).
TeldProp_ptr tprop_make(TeldWorld& w, TeldComponent_ptr comp, const char* name, TeldPropCategory cat) {
  // The formula x is a filler, since the tests look at the name, category, status and traces. comp
  // may be nullptr for a property that belongs to no component.
  Prop_ptr p = Prop_create_partial(w.env, w.atom("x"), Prop_Ltl);
  Prop_set_name(p, w.top(name));
  // The property is not in the database yet. It gets its index from TeldPropDbAccessor_add, and
  // until then the caller has to destroy it.
  return TeldProp_create(w.env, 0, comp, cat, p);
}

// Returns the listing as a string by letting show_property write to a FILE. The four category
// flags add up, and so do the two status flags; a group left entirely false does not restrict the
// listing. An index of -1 means that no single property is asked for.
std::string tprop_listing(TeldWorld& w, TeldPropDbAccessor_ptr dba, bool assumptions, bool guarantees, bool validation,
                          bool obligs, bool only_ok, bool only_not_ok, int index = -1) {
  (void)w;
  return teld_written_text([&](std::FILE* f) {
    // The first false asks for the full listing instead of the count, and Nil stands for no
    // component filter.
    TeldPropDbAccessor_show_property(dba, false, f, Nil, false, assumptions, guarantees, validation, obligs, only_ok,
                                     only_not_ok, index);
  });
}

const char* const kTpropHeader =
    "**** PROPERTY LIST [ Category, Context type, Component, Status, Ctx/Witness Number, Traces OK, Traces NOT OK, "
    "Name ] ****\n--------------------------  PROPERTY LIST  -------------------------\n";

// The specification declares a port and nothing else, so compiling it registers no properties and
// the tests start from an empty view. w is declared before the handles and outlives them.
class TeldPropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec = w.read("COMPONENT K INTERFACE INPUT PORT a : boolean;\n");
    ASSERT_NE(spec, nullptr);
    comp = TeldSpec_get_component(spec, w.atom("K"));
    ASSERT_NE(comp, nullptr);
    dba = TeldPropPkg_get_accessor(w.env);
    ASSERT_NE(dba, nullptr);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so spec can still be null here.
    if (spec != nullptr) TeldSpec_destroy(spec);
  }
  TeldWorld w;
  TeldSpec_ptr spec = nullptr;
  TeldComponent_ptr comp = nullptr;
  TeldPropDbAccessor_ptr dba = nullptr;
};

TEST_F(TeldPropTest, NeverCheckedPropertyLine) {
  TeldProp_ptr p = tprop_make(w, comp, "p", TELD_PROP_GUARANTEE);
  const int index = TeldPropDbAccessor_add(dba, p);
  // The index returned by the add is stored twice, as the id of the tool's property and as the
  // index of the Prop inside it, and the two must agree.
  EXPECT_EQ(static_cast<int>(TeldProp_get_prop_id(p)), index);
  EXPECT_EQ(Prop_get_index(TeldProp_get_prop(p)), index);
  EXPECT_FALSE(TeldProp_is_checked(p));
  char idx[8];
  // The precision pads with zeros to three digits: index 0 is printed as 000.
  std::snprintf(idx, sizeof idx, "%.3d", index);
  const std::string expected = std::string(kTpropHeader) + idx + " :\n  [GUARANTEE PROP   N/A         " +
                               "  K              " + "  N/A            " + "N/A    " + "  N/A            " +
                               "  N/A            " + "  p              ]\n";
  EXPECT_EQ(tprop_listing(w, dba, false, false, false, false, false, false), expected);
}

// A trace column is 15 characters wide, which eight one-digit traces fill exactly: eight digits
// and seven commas. The nine traces here need 17, so the list is not cut and the name moves two
// places to the right.
TEST_F(TeldPropTest, TraceColumnsPadToEightTraces) {
  TeldProp_ptr p = tprop_make(w, comp, "p", TELD_PROP_ASSUMPTION);
  TeldPropDbAccessor_add(dba, p);
  TeldProp_add_trace_ok(p, 3);
  TeldProp_add_trace_ok(p, 5);
  // Trace 3 is already recorded, and adding it again changes nothing: the column reads 3,5.
  TeldProp_add_trace_ok(p, 3);
  EXPECT_TRUE(TeldProp_is_member_on_trace_ok(p, 5));
  EXPECT_FALSE(TeldProp_is_member_on_trace_not_ok(p, 5));
  for (int t = 1; t <= 9; ++t) TeldProp_add_trace_not_ok(p, t);
  TeldProp_set_status(p, TELD_PROP_STATUS_OK);
  TeldProp_set_comp_context(p);
  // The number column shows the trace set on the inner Prop, here 4, which is not in the OK list.
  Prop_set_trace(TeldProp_get_prop(p), 4);
  const std::string line = tprop_listing(w, dba, false, false, false, false, false, false);
  EXPECT_NE(line.find("  [ASSUMPTION PROP  COMP_CTX      K                OK             4      "
                      "  3,5            "
                      "  1,2,3,4,5,6,7,8,9  p              ]\n"),
            std::string::npos)
      << line;
}

TEST_F(TeldPropTest, ListingFilters) {
  struct Row {
    const char* name;
    TeldPropCategory cat;
    TeldPropStatus status;
  };
  const Row rows[] = {{"a", TELD_PROP_ASSUMPTION, TELD_PROP_STATUS_OK},
                      {"g", TELD_PROP_GUARANTEE, TELD_PROP_STATUS_NOT_OK},
                      {"v", TELD_PROP_ENTAILMENT, TELD_PROP_STATUS_UNKNOWN},
                      {"o", TELD_PROP_PROOF_OBLIG, TELD_PROP_STATUS_NOT_OK},
                      {"t", TELD_PROP_TRACE, TELD_PROP_STATUS_NA}};
  for (const Row& r : rows) {
    TeldProp_ptr p = tprop_make(w, comp, r.name, r.cat);
    TeldPropDbAccessor_add(dba, p);
    TeldProp_set_status(p, r.status);
  }
  // Reduces a listing to the names of the rows it contains, in the order of rows, so it does not
  // check the order of the lines. The two blanks before the name and the padding up to the bracket
  // tie the match to the last column; a letter elsewhere does not count.
  auto names = [&](const std::string& text) {
    std::string out;
    for (const Row& r : rows) {
      if (text.find(std::string("  ") + r.name + "              ]") != std::string::npos) out += r.name;
    }
    return out;
  };
  struct Case {
    bool a, g, v, o, ok, nok;
    const char* expected;
  };
  // With both status flags set the result is the union, ago: v is UNKNOWN and t was never checked,
  // so both drop out. t has no category flag of its own and disappears as soon as any filter is
  // set.
  const Case cases[] = {
      {false, false, false, false, false, false, "agvot"}, {false, false, false, false, true, true, "ago"},
      {false, false, false, false, true, false, "a"},      {false, false, false, false, false, true, "go"},
      {false, false, false, true, false, false, "o"},      {true, true, false, false, false, false, "ag"},
      {false, false, true, false, false, false, "v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(tprop_listing(w, dba, c.a, c.g, c.v, c.o, c.ok, c.nok)), c.expected)
        << c.a << c.g << c.v << c.o << c.ok << c.nok;
  }
  EXPECT_TRUE(TeldPropDbAccessor_exists_proof_oblig(dba));
  // A given index prints that property whatever the filters say.
  EXPECT_EQ(names(tprop_listing(w, dba, false, false, false, true, false, false,
                                TeldPropDbAccessor_prop_parse_name(dba, "t"))),
            "t");
}

TEST_F(TeldPropTest, NameParsing) {
  TeldProp_ptr p = tprop_make(w, comp, "q", TELD_PROP_ASSERTION);
  const int index = TeldPropDbAccessor_add(dba, p);
  // Called for its side effect: it takes the messages written so far, so the empty check below
  // covers the next two parses alone.
  w.errors();
  EXPECT_EQ(TeldPropDbAccessor_prop_parse_name(dba, "q"), index);
  EXPECT_EQ(TeldPropDbAccessor_prop_parse_name(dba, "r"), -1);
  EXPECT_EQ(w.errors(), "");
  // Both kinds of failure return -1, but an unknown name such as r is silent, while a malformed
  // one also writes an error.
  EXPECT_EQ(TeldPropDbAccessor_prop_parse_name(dba, "a..b"), -1);
  const std::string err = w.errors();
  const std::string msg = "Parsing error: expected a property name.\n";
  // The message is compared with the end of the text, as other output may come before it. The size
  // is checked first because a shorter err would make the unsigned subtraction wrap and substr
  // throw.
  ASSERT_GE(err.size(), msg.size());
  EXPECT_EQ(err.substr(err.size() - msg.size()), msg);
  EXPECT_FALSE(TeldPropDbAccessor_exists_proof_oblig(dba));
}

// The not-ok predicates need both the category and the status: p is NOT OK throughout, and
// changing its category is what switches them.
TEST_F(TeldPropTest, PredicatesAndOwnership) {
  TeldProp_ptr p = tprop_make(w, comp, "p", TELD_PROP_POSSIBILITY);
  TeldProp_set_status(p, TELD_PROP_STATUS_NOT_OK);
  EXPECT_FALSE(TeldProp_is_not_ok_entailment(p));
  EXPECT_TRUE(TeldProp_is_validation_prop(p));
  TeldProp_set_category_prop(p, TELD_PROP_ENTAILMENT);
  EXPECT_TRUE(TeldProp_is_not_ok_entailment(p));
  TeldProp_set_category_prop(p, TELD_PROP_PROOF_OBLIG);
  EXPECT_TRUE(TeldProp_is_not_ok_proof_oblig(p));
  EXPECT_FALSE(TeldProp_is_assumption_or_guarantee(p));
  // The database owns it: destruction is refused until it is removed.
  TeldPropDbAccessor_add(dba, p);
  TeldProp_destroy(p);
  EXPECT_EQ(TeldPropDbAccessor_count(dba), 1);
  EXPECT_EQ(TeldPropDbAccessor_get_prop_at_index(dba, 0), p);
  ProblemDb_ptr db = PROBLEM_DB(MarvoEnv_get_value(w.env, ENV_PROBLEM_DB));
  // Zero reports success. Removal through the problem database also takes the property out of the
  // accessor's view.
  EXPECT_EQ(ProblemDb_remove_problem(db, PROBLEM(p)), 0);
  EXPECT_EQ(TeldPropDbAccessor_count(dba), 0);
}

TEST_F(TeldPropTest, CountOnlyAndComponentFilter) {
  TeldPropDbAccessor_add(dba, tprop_make(w, comp, "p", TELD_PROP_TRACE));
  // q has no component: it counts among the two stored properties, but the listing for K must
  // leave it out.
  TeldPropDbAccessor_add(dba, tprop_make(w, nullptr, "q", TELD_PROP_TRACE));
  {
    // With no file given, the count goes to the environment's output stream, so that stream is
    // captured.
    TeldStreamCapture out(TeldStreamCapture::output_of(w.streams));
    TeldPropDbAccessor_show_property(dba, true, nullptr, Nil, false, false, false, false, false, false, false, -1);
    EXPECT_EQ(out.text(), "Current number of stored properties: 2\n");
  }
  // Only the named component's properties, under a heading naming it.
  const std::string text = teld_written_text([&](std::FILE* f) {
    TeldPropDbAccessor_show_property(dba, false, f, w.atom("K"), false, false, false, false, false, false, false, -1);
  });
  // rfind with position 0 can match at the very start only, so this checks how the text begins.
  EXPECT_EQ(text.rfind("Property list for component: 'K'.\n", 0), 0u) << text;
  EXPECT_NE(text.find("  p              ]"), std::string::npos);
  EXPECT_EQ(text.find("  q              ]"), std::string::npos);
}

TEST_F(TeldPropTest, InvalidCategoryIsInvalidCode) {
  TeldProp_ptr p = tprop_make(w, comp, "p", static_cast<TeldPropCategory>(0));
  // EXPECT_EXIT runs the statement in a child process. The exit with code 4 ends that process, and
  // p still exists in this one, where it can be destroyed because it was never added to the
  // database.
  EXPECT_EXIT(
      {
        OStream_ptr s = OStream_create(stdout);
        TeldProp_print_category(p, s);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
  TeldProp_destroy(p);
}

using TeldPropTwoWorldsTest = TeldTwoWorldsTest;

TEST_F(TeldPropTwoWorldsTest, EachEnvironmentSeesOnlyItsOwn) {
  TeldPropDbAccessor_ptr one = TeldPropPkg_get_accessor(first->env);
  TeldPropDbAccessor_ptr two = TeldPropPkg_get_accessor(second->env);
  // The accessors must differ before the counts mean anything; a shared one would show the added
  // property in both environments.
  ASSERT_NE(one, two);
  TeldPropDbAccessor_add(one, tprop_make(*first, nullptr, "p", TELD_PROP_TRACE));
  EXPECT_EQ(TeldPropDbAccessor_count(one), 1);
  EXPECT_EQ(TeldPropDbAccessor_count(two), 0);
  EXPECT_EQ(TeldPropDbAccessor_prop_parse_name(two, "p"), -1);
}

}  // namespace
