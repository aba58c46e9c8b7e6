// The observables and conditions readers: a corpus of files, one per
// message, with what each gives; and the records, line types and checks
// of the two formats.
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/node/kinds.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diag_fixture.h"
#include "teld_test_paths.h"

namespace {

std::string diag_corpus_dir() { return std::string(TELD_TEST_DATA_DIR) + "/corpus"; }

// The model-language parser numbers the lines of all the texts it read in
// one run: its own line numbers are left out of the comparison.
std::string without_parser_lines(const std::string& text) {
  static const std::regex line(R"((file [^ :\n]+: line) [0-9]+)");
  return std::regex_replace(text, line, "$1 N");
}

}  // namespace

// Turns what a reader returns, prints and reports into one string, so that a test compares records
// and messages in a single step. Both helpers read errors() and output(), which empty what they
// return; a call therefore leaves no text behind for the next one.
class DiagReadersTest : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    // The twin has to be flattened before a reader runs, since the readers look names up in the
    // model and give conditions over twin_L and twin_R.
    ASSERT_TRUE(flatten_twin()) << problems;
    // What the flattening printed is thrown away here; otherwise it would show up in the first
    // text a test compares.
    output();
  }

  // What the reader makes of the file: the records, then both streams.
  std::string observables_of(const std::string& path, bool check = true) {
    // A null list means that the file was refused, an empty one that it was read and held no
    // records. The text keeps the two apart: "no list" against "observables: 0".
    Slist_ptr list = Diag_parseObservablesFile(env, path.c_str(), check);
    std::string text = list == nullptr ? "no list\n" : "observables: " + std::to_string(Slist_get_size(list)) + "\n";
    for (Siter it = list != nullptr ? Slist_first(list) : Slist_end(); !Siter_is_end(it); it = Siter_next(it)) {
      auto* o = static_cast<Diag_Observable_ptr>(Siter_element(it));
      text += std::string(Diag_Observable_get_name_string(o)) + " cost " + std::to_string(Diag_Observable_get_cost(o)) +
              " " + show(Diag_Observable_get_twinL_name(o)) + " " + show(Diag_Observable_get_twinR_name(o)) + " " +
              show(Diag_Observable_get_activation_name(o)) + "\n";
    }
    // Reached with a null list too, when the reader failed. The names were copied into text before
    // this, so nothing refers to the records afterwards.
    Diag_Observable_destroy_list(list);
    return text + "-- errors\n" + errors() + "-- output\n" + output();
  }
  // Works like observables_of, but a condition is printed by the code under test into the output
  // stream, so the text has to be gathered from there.
  std::string conditions_of(const std::string& path, bool skip_restrictions = false, bool skip_contexts = false) {
    Slist_ptr list = Diag_parseConditionsFile(env, path.c_str(), skip_restrictions, skip_contexts);
    std::string text = list == nullptr ? "no list\n" : "conditions: " + std::to_string(Slist_get_size(list)) + "\n";
    for (Siter it = list != nullptr ? Slist_first(list) : Slist_end(); !Siter_is_end(it); it = Siter_next(it)) {
      auto* c = static_cast<Diag_Condition_ptr>(Siter_element(it));
      Diag_Condition_print(c, env);
      if (Diag_Condition_has_ltl_context(c)) {
        // The LTL contexts are not taken from the printed form but added here. Draining the output
        // first puts these two lines right behind the record they belong to, and not ahead of all
        // the printed records.
        text += output() + "ltl context (L): " + show(Diag_Condition_get_ltl_context_left(c)) + "\n" +
                "ltl context (R): " + show(Diag_Condition_get_ltl_context_right(c)) + "\n";
      }
    }
    Diag_Condition_destroy_list(list);
    return text + output() + "-- errors\n" + errors();
  }
};

// Every file of the corpus gives what its .expected file holds
// (TELD_DIAG_CORPUS_WRITE=1 writes them).
TEST_F(DiagReadersTest, Corpus) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(diag_corpus_dir())) {
    const std::string ext = entry.path().extension().string();
    // The .expected files lie in the same directory; their last extension is neither of these two,
    // so they are not read as input.
    if (ext == ".obs" || ext == ".ldc") files.push_back(entry.path());
  }
  // The directory iterator gives no fixed order, and the files share one environment; sorting
  // makes the runs repeatable.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const std::string ext = file.extension().string();
    const std::string path = file.string();
    const std::string actual = without_parser_lines(ext == ".obs" ? observables_of(path) : conditions_of(path));
    std::filesystem::path expected_path = file;
    // The old extension stays in the name: a.obs is compared with a.obs.expected and a.ldc with
    // a.ldc.expected, so files of both formats may share a stem.
    expected_path.replace_extension(ext + ".expected");
    // The file is written before the comparison below reads it, so a run in this mode compares the
    // text with itself. Look through the changed files before keeping them. Binary mode keeps the
    // newlines as they are.
    if (std::getenv("TELD_DIAG_CORPUS_WRITE") != nullptr) {
      std::FILE* f = std::fopen(expected_path.c_str(), "wb");
      std::fputs(actual.c_str(), f);
      std::fclose(f);
    }
    EXPECT_EQ(actual, teld_read_file(expected_path)) << path;
  }
  // Without this bound an empty directory would pass, as the loop would compare nothing.
  EXPECT_GE(files.size(), 28u);
}

TEST_F(DiagReadersTest, MissingFiles) {
  // A file that cannot be opened gives a null list, unlike an empty file, which gives a list of
  // size 0 (see TotalCost).
  const std::string missing = dir + "/none.txt";
  EXPECT_EQ(observables_of(missing), "no list\n-- errors\nError: Couldn't read observables file.\n-- output\n");
  EXPECT_EQ(conditions_of(missing),
            "no list\n-- errors\nError: Diagnosability conditions file '" + missing + "' cannot be read.\n");
}

// A line holds at most 65536 characters with its newline.
TEST_F(DiagReadersTest, LineLength) {
  const std::string longest(DIAG_MAX_LINE_LENGTH - 1, 'a');
  // The longest name fits no activation name; the line itself reads.
  EXPECT_EQ(observables_of(write_file("long.obs", "x\n" + longest + "\n")).substr(0, 8), "no list\n");
  // One character more, and the line is refused for its length before its content matters.
  EXPECT_EQ(observables_of(write_file("long2.obs", "x\n" + longest + "a\n")),
            "no list\n-- errors\nError in observables file file at line 2 (line length exceeded).\n-- output\n");
  // Cutting three characters makes room for the comment mark, so this line is again as long as the
  // limit allows; it reads and leaves no trace in the result.
  EXPECT_EQ(observables_of(write_file("long3.obs", "-- " + longest.substr(3) + "\nx\n")),
            observables_of(write_file("short.obs", "x\n")));
  // The mark comes on top of the full length here: a comment line is held to the limit like any
  // other.
  EXPECT_EQ(conditions_of(write_file("long.ldc", "CONDITION_L fault\n-- " + longest + "\n")),
            "no list\n-- errors\nError in diagnosability conditions file at line 2 (maximum line length exceeded).\n");
  // The line has 17 + 65000 characters and stays below the limit. The trailing blanks must not end
  // up in the condition.
  EXPECT_EQ(
      conditions_of(write_file("long2.ldc", "CONDITION_L fault" + std::string(65000, ' ') + "\nCONDITION_R !fault\n")),
      conditions_of(write_file("short.ldc", "CONDITION_L fault\nCONDITION_R !fault\n")));
}

TEST_F(DiagReadersTest, ObservableLines) {
  // A line is a name and an optional cost, which is 1 when left out and otherwise lies between 1
  // and 2147483647. The value 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32
  // bits. Blanks separate the parts, a tab does not, and twin_L or twin_R is refused as the first
  // or the last part of a name.
  const struct {
    const char* line;
    const char* name;  // null for an invalid line
    int cost;
  } cases[] = {{"sensors.pressure_hi 3", "sensors.pressure_hi", 3},
               {"valve.open", "valve.open", 1},
               {"  v    12  ", "v", 12},
               {"v 2147483647", "v", 2147483647},
               {"v 0", nullptr, 0},
               {"v 2a", nullptr, 0},
               {"v -1", nullptr, 0},
               {"v 2147483648", nullptr, 0},
               {"v 4294967297", nullptr, 0},
               {"v 1 2", nullptr, 0},
               {"twin_L.x", nullptr, 0},
               {"twin_R", nullptr, 0},
               {"a.twin_R", nullptr, 0},
               {"v\t2", nullptr, 0},
               {"8", nullptr, 0}};
  for (const auto& c : cases) {
    Diag_Observable_ptr o = Diag_Observable_create(env, c.line);
    if (c.name == nullptr) {
      EXPECT_EQ(o, nullptr) << c.line;
    } else if (o == nullptr) {
      ADD_FAILURE() << c.line;
    } else {
      EXPECT_EQ(Diag_Observable_get_name(o), qualified(c.name)) << c.line;
      EXPECT_EQ(Diag_Observable_get_cost(o), c.cost) << c.line;
    }
    // Runs for refused lines as well, where o is null.
    Diag_Observable_destroy(o);
  }
  // The messages of the cases are not compared; both streams are emptied before the length checks.
  errors();
  output();
  // "diaguse_" and the name with its NUL fill the 65537 bytes at most.
  const std::string fits(65528, 'n');
  Diag_Observable_ptr o = Diag_Observable_create(env, fits.c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Diag_Observable_get_activation_name(o), qualified("diaguse_" + fits));
  Diag_Observable_destroy(o);
  EXPECT_EQ(Diag_Observable_create(env, (fits + "n").c_str()), nullptr);
  // The limit goes by the name: one character too many is refused with a cost behind it as well.
  EXPECT_EQ(Diag_Observable_create(env, (fits + "n 3").c_str()), nullptr);
}

TEST_F(DiagReadersTest, ObservablesWithoutCheck) {
  Slist_ptr list = Diag_parseObservablesFile(env, write_file("a.obs", "a\n").c_str(), false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Slist_get_size(list), 1);
  // One record answers for four names: the plain one, its two copies in the twin and the
  // activation variable, here also with a twin prefix.
  EXPECT_TRUE(symb_is_observable(env, list, qualified("twin_L.a")));
  EXPECT_TRUE(symb_is_observable(env, list, qualified("twin_R.diaguse_a")));
  EXPECT_TRUE(symb_is_observable(env, list, qualified("a")));
  // The whole name has to match. An observable a covers neither a.b, which starts with it, nor
  // b.a, which ends with it.
  for (const char* no : {"twin_L.b", "twin_L.a.b", "twin_L.b.a", "diaguse_b"}) {
    EXPECT_FALSE(symb_is_observable(env, list, qualified(no))) << no;
  }
  Diag_Observable_destroy_list(list);
  // Without the check, names not in the model read.
  EXPECT_EQ(observables_of(write_file("b.obs", "nope 2\n"), false),
            "observables: 1\nnope cost 2 twin_L.nope twin_R.nope diaguse_nope\n-- errors\n-- output\n");
  EXPECT_EQ(observables_of(write_file("c.obs", "a.b\n")),
            "no list\n-- errors\nError: Observable not found in model "
            "(a.b).\nInvalid observable at line 1.\n-- output\n");
}

TEST_F(DiagReadersTest, TotalCost) {
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  ASSERT_NE(params, nullptr);
  // While no list is set the cost is -1, which keeps that case apart from the 0 of an empty list.
  EXPECT_EQ(get_total_observables_cost(env), -1);
  params->observables = Diag_parseObservablesFile(env, write_file("c.obs", "x 1\ns 2\nd 4\n").c_str(), true);
  EXPECT_EQ(get_total_observables_cost(env), 7);
  // The parameters hold a bare pointer, so the old list is destroyed before the next one takes its
  // place.
  Diag_Observable_destroy_list(params->observables);
  params->observables = Diag_parseObservablesFile(env, write_file("e.obs", "").c_str(), true);
  EXPECT_EQ(get_total_observables_cost(env), 0);
  // Costs past the largest int are held there.
  Diag_Observable_destroy_list(params->observables);
  params->observables =
      Diag_parseObservablesFile(env, write_file("m.obs", "x 2147483647\ns 2147483647\n").c_str(), true);
  EXPECT_EQ(get_total_observables_cost(env), 2147483647);
  // The shutdown releases the list.
}

TEST_F(DiagReadersTest, LineTypes) {
  // A tag counts only in capitals, with a blank behind it and some text after that blank.
  // "CONDITION_L " and "CONDITION_Lx" are therefore both unknown, as are comments and empty lines.
  const struct {
    const char* line;
    int type;
  } cases[] = {{"CONTEXT_L x", DIAG_LDC_CONTEXT_L},       {"CONTEXT_R x", DIAG_LDC_CONTEXT_R},
               {"CONDITION_L ", DIAG_LDC_UNKNOWN},        {"CONDITION_L x", DIAG_LDC_CONDITION_L},
               {"CONDITION_R x", DIAG_LDC_CONDITION_R},   {"RESTRICTION x", DIAG_LDC_RESTRICTION},
               {"CONTEXT_LTL G x", DIAG_LDC_CONTEXT_LTL}, {"CONTEXT_LTL ", DIAG_LDC_UNKNOWN},
               {"condition_L x", DIAG_LDC_UNKNOWN},       {"Condition_L x", DIAG_LDC_UNKNOWN},
               {"-- whatever", DIAG_LDC_UNKNOWN},         {"", DIAG_LDC_UNKNOWN},
               {"CONTEXT_L ", DIAG_LDC_UNKNOWN},          {"x & y", DIAG_LDC_UNKNOWN},
               {"CONDITION_Lx", DIAG_LDC_UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(identify_ldc_line_type(c.line), c.type) << c.line;
  EXPECT_STREQ(strip_ldc_linetag("CONDITION_R a", DIAG_LDC_CONDITION_R), "a");
  // The tag and exactly one blank are removed; a second blank stays in the text.
  EXPECT_STREQ(strip_ldc_linetag("RESTRICTION  b", DIAG_LDC_RESTRICTION), " b");
  EXPECT_STREQ(strip_ldc_linetag("CONTEXT_L c", DIAG_LDC_CONTEXT_L), "c");
}

TEST_F(DiagReadersTest, ConditionRecords) {
  Diag_Condition_ptr c = Diag_Condition_create();
  EXPECT_TRUE(Diag_Condition_is_empty(c));
  EXPECT_FALSE(Diag_Condition_has_ltl_context(c));
  EXPECT_EQ(c->number, -1);
  EXPECT_EQ(c->property_index, -1);
  Diag_Condition_set_ltl_context_left(c, T());
  // One side alone is not enough: the condition has an LTL context once both sides are set.
  EXPECT_FALSE(Diag_Condition_has_ltl_context(c));
  Diag_Condition_set_ltl_context_right(c, F());
  EXPECT_TRUE(Diag_Condition_has_ltl_context(c));
  EXPECT_EQ(Diag_Condition_get_ltl_context_left(c), T());
  EXPECT_EQ(Diag_Condition_get_ltl_context_right(c), F());
  Diag_Condition_set_condition_left(c, T());
  // Either side ends the empty state, but a condition is complete only with both, so between the
  // two calls it is neither.
  EXPECT_FALSE(Diag_Condition_is_empty(c));
  EXPECT_FALSE(Diag_Condition_is_complete(c));
  Diag_Condition_set_condition_right(c, T());
  EXPECT_TRUE(Diag_Condition_is_complete(c));
  c->tle = T();
  // The getter holds the expression back until the condition is marked as processed, even though
  // the field is set.
  EXPECT_EQ(Diag_Condition_get_tle(c), Nil);
  c->processed = true;
  EXPECT_EQ(Diag_Condition_get_tle(c), T());
  Diag_Condition_add_context(c, T());
  EXPECT_EQ(Diag_Condition_get_num_contexts(c), 1);
  Slist_ptr list = Slist_create();
  Diag_Condition_register(c, list);
  // Registering numbers the condition by its place in the list, from 1, in place of the initial
  // -1. The list then owns it, so destroying the list is the only release needed.
  EXPECT_EQ(c->number, 1);
  Diag_Condition_destroy_list(list);
}

TEST_F(DiagReadersTest, SkippedLines) {
  const std::string path = write_file("s.ldc",
                                      "CONDITION_L fault\nCONDITION_R !fault\nRESTRICTION x\nCONTEXT_LTL G x\n"
                                      "CONTEXT_L x\nCONTEXT_R zz\n");
  EXPECT_EQ(
      conditions_of(path, true, true),
      "conditions: 1\nCondition 1\ncondition_left: 'twin_L.fault'\ncondition_right: '!twin_R.fault'\n-- errors\n");
  EXPECT_NE(conditions_of(path, true, false).find("Error in diagnosability conditions file at line 6.\n"),
            std::string::npos);
  // A skipped line still keeps its place in the order.
  EXPECT_EQ(conditions_of(write_file("e.ldc", "CONDITION_L fault\nRESTRICTION x\nCONDITION_R x\n"), true, true),
            "no list\n-- errors\nError in diagnosability conditions file at line 2.\n");
}

TEST_F(DiagReadersTest, Validation) {
  Diag_LoadOptions_TAG options{false, false, false, -1.0};
  EXPECT_FALSE(validate_diag_conditions(env, nullptr, &options));
  Slist_ptr list = Diag_parseConditionsFile(env, write_file("n.ldc", "-- none\n").c_str(), false, false);
  ASSERT_NE(list, nullptr);
  // A file with only comments reads well and gives an empty list; validation refuses it with the
  // same message as a null one.
  EXPECT_FALSE(validate_diag_conditions(env, list, &options));
  Diag_Condition_destroy_list(list);
  EXPECT_EQ(errors(),
            "Error: No diagnosability conditions where specified.\n"
            "Error: No diagnosability conditions where specified.\n");
  list = Diag_parseConditionsFile(env, (diag_corpus_dir() + "/two_conditions.ldc").c_str(), false, false);
  ASSERT_NE(list, nullptr);
  // The top of the list is the condition registered last.
  EXPECT_EQ(static_cast<Diag_Condition_ptr>(Slist_top(list))->number, 2);
  EXPECT_FALSE(validate_diag_conditions(env, list, &options));
  EXPECT_EQ(errors(), "Error: The diag addon supports at the moment only a single diagnosability condition.\n");
  Diag_Condition_destroy_list(list);
  list = Diag_parseConditionsFile(env, (diag_corpus_dir() + "/accepted.ldc").c_str(), false, false);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(validate_diag_conditions(env, list, &options));
  // The list is the one just accepted, so the refusal comes from this option together with the LTL
  // contexts of the condition.
  options.invariant_encoding = true;
  EXPECT_FALSE(validate_diag_conditions(env, list, &options));
  EXPECT_EQ(errors(),
            "Error: Reduction to invariant checking is not possible with LTL contexts for "
            "diagnosability analysis.\n");
  Diag_Condition_destroy_list(list);
}

TEST_F(DiagReadersTest, LtlTexts) {
  EXPECT_EQ(show(parse_ltl_prop_to_expr(env, "G (twin_L.x -> F twin_R.x)")), " G (twin_L.x ->  F twin_R.x)");
  // The context after IN is applied to the names of the formula and does not appear in the result
  // itself.
  EXPECT_EQ(show(parse_ltl_prop_to_expr(env, "G x IN twin_L")), " G twin_L.x");
  // A text that does not parse gives Nil, and its messages are dropped below.
  EXPECT_EQ(parse_ltl_prop_to_expr(env, "G ("), Nil);
  errors();
  // A context text of its own stays inside the copy.
  const std::string path =
      write_file("c.ldc", "CONDITION_L fault\nCONDITION_R fault\nCONTEXT_LTL F pressure_hi IN sensors\n");
  Slist_ptr list = Diag_parseConditionsFile(env, path.c_str(), false, false);
  ASSERT_NE(list, nullptr) << errors();
  auto* c = static_cast<Diag_Condition_ptr>(Slist_top(list));
  // The context of the line is nested in the twin's: pressure_hi IN sensors becomes
  // twin_L.sensors.pressure_hi on the left and twin_R.sensors.pressure_hi on the right.
  EXPECT_EQ(show(Diag_Condition_get_ltl_context_left(c)), " F twin_L.sensors.pressure_hi");
  EXPECT_EQ(show(Diag_Condition_get_ltl_context_right(c)), " F twin_R.sensors.pressure_hi");
  Diag_Condition_destroy_list(list);
}
