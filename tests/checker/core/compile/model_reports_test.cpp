// The reports on the compiled model: bits per type, enumerations elided to
// a width, the variable report's modes, and the refusals.
#include <gtest/gtest.h>

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeList.h"
#include "model_build_fixture.h"

namespace {

// Builds on the model-building fixture so that a test needs only to flatten a model; the machines
// and encodings, if a test makes them, are released by the base class.
class ModelReportsTest : public ModelBuildTest {
 protected:
  // What a report printed on a stream of its own.
  template <typename Body>
  std::string printed(Body&& body) {
    return teld_ostream_text(body);
  }
  // The name has to be declared in the flattened model, since its qualified node is looked up in
  // the symbol table. The list holds that one node and is destroyed here, after the count is
  // taken.
  int bits_of(const char* name) {
    NodeList_ptr list = NodeList_create();
    NodeList_append(list, qualified(name));
    const int bits = Compile_get_bits(st, list);
    NodeList_destroy(list);
    return bits;
  }
};

TEST_F(ModelReportsTest, BitsFollowTheTypes) {
  // Set ahead of flattening, because e1 has a single value and is still asked for as a variable
  // below.
  set_keep_single_value_vars(opts);
  ASSERT_EQ(flatten("MODULE main\nVAR e1 : {a}; e2 : {a, b}; e3 : {a, b, c}; e5 : {a, b, c, d, e};\n"
                    "w : unsigned word[5]; s : signed word[4]; m : array word[3] of unsigned word[8];\n"
                    "bo : boolean; i : integer; r : real;\n"),
            0)
      << err_text();
  // An enumeration takes the bits needed to number its values, with at least one: three values
  // need 2, five need 3, and the single value of e1 still counts 1. The array m gives 24, the
  // product 3 * 8 of its two word widths, not the 64 bits of its eight cells.
  struct Case {
    const char* name;
    int bits;
  } cases[] = {{"e1", 1}, {"e2", 1}, {"e3", 2}, {"e5", 3}, {"w", 5},
               {"s", 4},  {"m", 24}, {"bo", 1}, {"i", 0},  {"r", 0}};
  for (const Case& c : cases) EXPECT_EQ(bits_of(c.name), c.bits) << c.name;
  // Integer and real count as 0 without a word at the default verbosity. This has to be checked
  // before the level is raised, when the same question also prints a warning.
  EXPECT_EQ(err_text(), "");
  set_verbose_level(opts, 1);
  EXPECT_EQ(bits_of("i"), 0);
  EXPECT_EQ(err_text(), "**WARNING** For type integer not possible to compute bits.\n");
}

TEST_F(ModelReportsTest, LongEnumerationsAreElidedToTheWidth) {
  std::string values;
  // Counting from 100 makes every name four characters long, so each entry takes six with its
  // comma and space.
  for (int i = 0; i < 20; ++i) values += std::string(i == 0 ? "" : ", ") + "v" + std::to_string(100 + i);
  ASSERT_EQ(flatten("MODULE main\nVAR x : {" + values + "};\n"), 0) << err_text();
  node_ptr type = Compile_get_var_type(env, SymbTable_get_var_type(st, qualified("x")));
  // Asking twice must return the very same node, not merely an equal list.
  EXPECT_EQ(type, Compile_get_var_type(env, SymbTable_get_var_type(st, qualified("x"))));
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "v" + std::to_string(100 + i) + ", ";
  // Eight values give 1 + 8 * 6 + 18 = 67 characters with the braces and the closing remark. A
  // ninth would make 73, beyond the width of 71.
  EXPECT_EQ(printed([&](OStream_ptr out) { Compile_print_type(env, out, type, 71); }),
            "{" + eight + "(other 12 values)}\n");
  // A width of 0 means no limit, so all twenty values are printed.
  EXPECT_EQ(printed([&](OStream_ptr out) { Compile_print_type(env, out, type, 0); }), "{" + values + "}\n");
  // Below 19 exactly one value goes back.
  EXPECT_EQ(printed([&](OStream_ptr out) { Compile_print_type(env, out, type, 10); }), "{v100, (other 19 values)}\n");
}

TEST_F(ModelReportsTest, TheVariableReportCountsTypesAndBits) {
  ASSERT_EQ(flatten("MODULE main\nVAR a : boolean; b : boolean;\nIVAR c : boolean;\nFROZENVAR d : boolean;\n"), 0);
  const std::string full =
      printed([&](OStream_ptr out) { Compile_show_vars(env, false, false, false, true, true, true, out, false); });
  EXPECT_EQ(
      full,
      "Number of Input Variables: 1\n    1: boolean\nNumber of State Variables: 2\n    2: boolean\n"
      "Number of Frozen Variables: 1\n    1: boolean\n  a : boolean\n  b : boolean\n  c : boolean\n  d : boolean\n"
      "Number of bits: 4 (1 frozen, 1 input, 2 state)\n");
  // With none of the variable kinds selected the report is empty, without even a heading.
  EXPECT_EQ(
      printed([&](OStream_ptr out) { Compile_show_vars(env, false, false, true, false, false, false, out, false); }),
      "");
  // Only the state variables are selected, so c and d drop out of the count and a and b remain.
  // The first flag reduces the report to the totals.
  EXPECT_EQ(
      printed([&](OStream_ptr out) { Compile_show_vars(env, true, false, false, true, false, false, out, false); }),
      "Number of all selected variables: 2\n    2: boolean\n");
}

TEST_F(ModelReportsTest, LongNamesLeaveNoRoomForValues) {
  // The two lengths lie on either side of the limit: 78 characters leave no value visible, 77
  // still show all three.
  const std::string long_name(78, 'n');
  const std::string name77(77, 'm');
  ASSERT_EQ(flatten("MODULE main\nVAR " + long_name + " : {a, b, c};\n" + name77 + " : {a, b, c};\n"), 0);
  const std::string text =
      printed([&](OStream_ptr out) { Compile_show_vars(env, false, false, true, true, false, false, out, false); });
  // Indentation level 1 is two spaces.
  EXPECT_EQ(text, "  " + long_name + " : {(other 3 values)}\n  " + name77 + " : {a, b, c}\n");
  // The last flag turns elision off, so the longer name is followed by its values too.
  EXPECT_EQ(
      printed([&](OStream_ptr out) { Compile_show_vars(env, false, false, true, true, false, false, out, true); }),
      "  " + long_name + " : {a, b, c}\n  " + name77 + " : {a, b, c}\n");
}

TEST_F(ModelReportsTest, RefusalsAndMissingModels) {
  ASSERT_EQ(flatten("MODULE main\nVAR a : boolean; x : 0..3;\nINVAR x < 2\n"), 0);
  // A type the report cannot print.
  SymbType_ptr set_type = SymbType_create(env, TAG_BOOLEAN_SET, Nil);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Compile_get_var_type(env, set_type); }));
  // The type was created by the test and not entered in the table, so it is destroyed here, after
  // the refused call.
  SymbType_destroy(set_type);
  EXPECT_NE(err_text().find("Unsupported type found."), std::string::npos);
  // Drains earlier output, so that the next comparison sees the predicates alone.
  out_text();
  Compile_print_predicates(env);
  EXPECT_EQ(out_text(), "\nFSM consists of the following Predicates:\nx < 2\n\n");
  // One urgent constraint is enough to change the answer: the same call now prints a refusal on
  // the standard output and no predicate.
  FlatHierarchy_set_urgent(flat(), qualified("a"));
  Compile_print_predicates(env);
  EXPECT_EQ(out_text(), "Print predicates of models with URGENT constraints is not supported");
  const std::string usage = printed([&](OStream_ptr out) { EXPECT_EQ(Compile_print_usage(env, out), 0); });
  // A search with rfind from position 0 can match only at the start, so this checks that the
  // report begins with the ruler.
  EXPECT_EQ(usage.rfind(std::string(70, '#') + "\n", 0), 0u) << usage;
  EXPECT_TRUE(has(usage, "BDD statistics\n" + std::string(20, '-') + "\nBDD nodes allocated: ")) << usage;
  // The missing BDD machine is only a message on the error stream; the call above still returned 0
  // and printed its statistics.
  EXPECT_EQ(err_text(), "The BddFsm has not been built. Use the command \"go\" to build it.\n");
}

}  // namespace
