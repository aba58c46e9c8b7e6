// Reports on BDD machines: counts of reachable and fair states, and the
// fair transitions in the three listing formats, with names that need
// escaping in "csv" and "dot".
#include <sstream>

#include "checker/core/fsm/bdd/BddFsmPrint.h"
#include "checker/core/fsm/bdd/fsm_fixture.h"
#include "teld_test_capture.h"

namespace {

// Compares the text written by the printing functions for small machines with exact strings or
// telling fragments. A test declares its variables, builds a machine from BDDs, and captures the
// output through printed(), which hands the callback a FILE. transitions() does this for one
// listing format: 0 gives the count line alone, 1 to 3 add a listing after it. Each test destroys
// the machines it makes, and a machine stored in the environment is taken out of it first.
class BddFsmPrintTest : public FsmTest {
 protected:
  template <typename Body>
  std::string printed(Body&& body) {
    return teld_written_text(body);
  }
  std::string transitions(BddFsm_ptr m, int format) {
    return printed([&](std::FILE* f) { BddFsm_print_fair_transitions_info(m, format, f); });
  }
  static std::vector<std::string> lines(const std::string& text) {
    // getline drops the line ends and adds no empty element after a final newline, so the size of
    // the result is the number of printed lines.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The dot legend up to its first state row. An empty listing closes the table right after this
  // text, so that case can be compared whole.
  const std::string legend_head =
      "{ rank = sink;\n  Legend [shape=none, margin=0, label=<\n    <TABLE BORDER=\"1\" CELLBORDER=\"0\" "
      "CELLSPACING=\"0\" CELLPADDING=\"2\">\n     <TR>\n      <TD COLSPAN=\"2\"><B>States Legend</B></TD>\n     "
      "</TR>\n";
};

TEST_F(BddFsmPrintTest, FormatNames) {
  // The lookup is case-sensitive: "DOT" gives -1, as the empty name does. Rows with -1 skip the
  // way back from number to name.
  const struct {
    const char* name;
    int format;
  } cases[] = {{"duz", 1}, {"csv", 2}, {"dot", 3}, {"DOT", -1}, {"", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(BddFsm_trans_printer_format_from_string(c.name), c.format) << c.name;
    if (c.format > 0) {
      EXPECT_STREQ(BddFsm_trans_printer_format_to_string(c.format), c.name);
    }
  }
  // Format 0, the count without a listing, has no name.
  EXPECT_EQ(BddFsm_trans_printer_format_to_string(0), nullptr);
  int count = 0;
  // The array comes from new[] and belongs to the caller, with its length returned through the
  // pointer.
  int* formats = BddFsm_trans_printer_get_avail_formats(&count);
  EXPECT_EQ(std::vector<int>(formats, formats + count), (std::vector<int>{1, 2, 3}));
  delete[] formats;
}

TEST_F(BddFsmPrintTest, CountsOfStatesAndTransitions) {
  declare(2, 1);
  // From 0 the counter adds 1, 2 and 3 in three steps, so there are 4 layers and the diameter is
  // 4. The relation does not mention the input, so 4 states with 2 input values give 8 pairs.
  BddFsm_ptr m = machine(state(0), tt(), tt(), counter());
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_reachable_states_info(m, false, false, false, f); }),
            "system diameter: 4\nreachable states: 4 (2^2) out of 4 (2^2)\n");
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_fair_states_info(m, false, f); }),
            "fair states: 4 (2^2) out of 4 (2^2)\n");
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_fair_state_input_pairs_info(m, false, f); }),
            "Fair state-input pairs: 8 (2^3) out of 8 (2^3)\n");
  // One successor for each of the 8 pairs.
  EXPECT_EQ(transitions(m, 0), "Fair transitions: 8 (2^3) out of 8 (2^3)\n");
  // The last flag adds the set as a formula; with all 4 states reachable it shrinks to TRUE.
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_reachable_states_info(m, false, false, true, f); }),
            "system diameter: 4\nreachable states: 4 (2^2) out of 4 (2^2)\n\nFORMULA = \nTRUE\n");
  BddFsm_destroy(m);

  // No fair transition: a count of 0 and, in "dot", the bare graph.
  m = machine(state(0), tt(), tt(), counter());
  // No path can meet a false constraint infinitely often, so nothing is fair. The total after "out
  // of" ignores fairness and stays 8, while the logarithm of 0 prints as -inf.
  JusticeList_append_p(BddFsm_get_justice(m), ff());
  EXPECT_EQ(transitions(m, 0), "Fair transitions: 0 (2^-inf) out of 8 (2^3)\n");
  // The count line precedes the graph in this format too, so the output as a whole is more than a
  // dot graph.
  EXPECT_EQ(transitions(m, 3),
            "Fair transitions: 0 (2^-inf) out of 8 (2^3)\nstrict digraph {\n" + legend_head + " </TABLE> >];\n}\n\n}");
  BddFsm_destroy(m);
}

TEST_F(BddFsmPrintTest, ListingsNumberStatesAsTheyAreMet) {
  declare(1, 1);
  // s0 keeps its value: two self-loops, each under both inputs.
  BddFsm_ptr m = machine(tt(), tt(), tt(), {IFF(nxt[0], cur[0])});
  std::vector<std::string> dot = lines(transitions(m, 3));
  // The loop below reads elements 2 to 5, one for each of the four transitions.
  ASSERT_GE(dot.size(), 6U);
  EXPECT_EQ(dot[0], "Fair transitions: 4 (2^2) out of 4 (2^2)");
  EXPECT_EQ(dot[1], "strict digraph {");
  // Each source meets itself: the numbers on both sides are equal.
  for (int k = 2; k < 6; ++k) {
    int a = 0, b = 0;
    // Both numbers must really be read: left at 0 and 0 they would pass the equality check below.
    ASSERT_EQ(std::sscanf(dot[k].c_str(), "%d -> %d", &a, &b), 2) << dot[k];
    EXPECT_EQ(a, b);
  }
  const std::string text = transitions(m, 3);
  // The value after "s0 = " is left open, since the test does not fix which state is met first.
  EXPECT_NE(text.find("<TR><TD><FONT COLOR=\"blue\">1:</FONT></TD><TD><FONT COLOR=\"black\">s0 = "), std::string::npos);
  EXPECT_NE(text.find("<TR><TD><FONT COLOR=\"blue\">2:</FONT></TD>"), std::string::npos);
  // A state keeps the number it gets when first met, so four transitions over two states use only
  // 1 and 2.
  EXPECT_EQ(text.find("3:</FONT>"), std::string::npos);

  std::vector<std::string> csv = lines(transitions(m, 2));
  // The count line, the header and four transitions make six lines.
  ASSERT_EQ(csv.size(), 6U);
  EXPECT_EQ(csv[1], "\"s0\"\t\"i0\"\t\"next(s0)\"\tCurrID\tNextID");
  for (size_t k = 2; k < csv.size(); ++k) {
    // Four tabs separate the five columns. The tabs are counted as well as the fields because
    // getline would silently drop an empty last field.
    EXPECT_EQ(std::count(csv[k].begin(), csv[k].end(), '\t'), 4) << csv[k];
    // A self-loop: s0 and next(s0) agree, and so do the numbers.
    std::vector<std::string> fields;
    std::istringstream row(csv[k]);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 5U);
    EXPECT_EQ(fields[0], fields[2]);
    EXPECT_EQ(fields[3], fields[4]);
  }

  const std::string duz = transitions(m, 1);
  // Transitions are numbered 1 to 4, while the state IDs stop at 2: inputs make transitions
  // distinct, not states.
  EXPECT_NE(duz.find("------- Trans:    1 (Curr State ID: 1, Next State ID: 1) ------\n"), std::string::npos) << duz;
  EXPECT_NE(duz.find("------- Trans:    4 (Curr State ID: 2, Next State ID: 2) ------\n"), std::string::npos) << duz;
  EXPECT_NE(duz.find("next(s0) = "), std::string::npos) << duz;
  BddFsm_destroy(m);
}

TEST_F(BddFsmPrintTest, NamesAreEscapedForTheFormat) {
  // A quoted model name may hold quotes and markup.
  node_ptr odd = var("a\"<b>&c");
  // The declaration must come before commit(), and both before the expressions are turned into
  // BDDs, which needs the variable to be encoded.
  SymbLayer_declare_state_var(model, odd, boolean());
  commit();
  bdd_handle now = keep(BddEnc_expr_to_bdd(enc, odd, Nil));
  bdd_handle later = keep(BddEnc_expr_to_bdd(enc, next(odd), Nil));
  S = keep(BddEnc_get_state_vars_cube(enc));
  I = keep(BddEnc_get_input_vars_cube(enc));
  N = keep(BddEnc_get_next_state_vars_cube(enc));
  BddFsm_ptr m = machine(now, tt(), tt(), {IFF(later, now)});
  const std::string csv = transitions(m, 2);
  // In csv an inner quote is doubled and the markup stays as it is. The next-state column is
  // quoted as a whole, with next( ) inside the quotes, and without inputs no column stands between
  // the two.
  EXPECT_NE(csv.find("\"a\"\"<b>&c\"\t\"next(a\"\"<b>&c)\"\tCurrID\tNextID\n"), std::string::npos) << csv;
  const std::string dot = transitions(m, 3);
  // The legend is an HTML-like label, so the quote, the angle brackets and the ampersand must all
  // become entities; a raw bracket would be read as a tag.
  EXPECT_NE(dot.find("a&quot;&lt;b&gt;&amp;c = "), std::string::npos) << dot;
  EXPECT_EQ(dot.find("a\"<b>"), std::string::npos) << dot;
  BddFsm_destroy(m);
}

}  // namespace

namespace {

TEST_F(BddFsmPrintTest, ListingStopsAt65536WithExactCounts) {
  // Every state of 9 bits moves to every state: 2^18 transitions, counted
  // without visiting them; the listing stops after 128 sources.
  declare(9, 0);
  BddFsm_ptr m = machine(state(0), tt(), tt(), {tt()});
  // Drops earlier messages, so that the exact comparison at the end sees only the warning from the
  // listing.
  errors();
  const std::string text = transitions(m, 3);
  // The count is 512 * 512 = 262144. The total counts state-input pairs, here 2^9 because there
  // are no inputs, so a machine with several successors per pair can show a count above its total.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Fair transitions: 262144 (2^18) out of 512 (2^9)");
  size_t arrows = 0;
  for (size_t at = text.find(" -> "); at != std::string::npos; at = text.find(" -> ", at + 1)) ++arrows;
  EXPECT_EQ(arrows, 65536U);
  // The first source already leads to all 512 states, so every state has its number and legend row
  // long before the listing stops at 128 * 512 = 65536 arrows.
  EXPECT_NE(text.find("\">512:</FONT>"), std::string::npos);
  EXPECT_EQ(text.find("\">513:</FONT>"), std::string::npos);
  EXPECT_EQ(errors(), "warning: stopped printing earlier\n");
  BddFsm_destroy(m);
}

}  // namespace

namespace {

TEST_F(BddFsmPrintTest, DumpOfTheEnvironmentsMachine) {
  declare(2, 0);
  BddFsm_ptr m = machine(state(0), tt(), tt(), counter());
  MarvoEnv_set_value(env, ENV_BDD_FSM, m);
  // Neither expected result is -1, so a value left unset cannot pass for an answer.
  int result = -1;
  const std::string none = printed([&](std::FILE* f) {
    result = BddFsm_dump_fsm(nullptr, env, nullptr, "L", false, false, false, false, false, f);
  });
  // The package's writer refuses an empty array and writes nothing.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(none, "");
  // The second flag is the only false one, and Invar is the only section missing. The formula
  // appears under the given label with an index, as L[0].
  const std::string some = printed(
      [&](std::FILE* f) { result = BddFsm_dump_fsm(nullptr, env, var("s0"), "L", true, false, true, true, true, f); });
  EXPECT_EQ(result, 0);
  for (const char* label : {"Init", "Trans", "Fair", "Reachables", "L[0]"}) {
    EXPECT_NE(some.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(some.find("Invar"), std::string::npos);
  // Removed before the machine is destroyed, so that the environment never holds a dangling
  // pointer.
  MarvoEnv_remove_value(env, ENV_BDD_FSM);
  BddFsm_destroy(m);
}

}  // namespace

namespace {

TEST_F(BddFsmPrintTest, FramedReportsAndListedSets) {
  declare(1, 1);
  // With i0 held at 1, state 0 moves to 1 and stays there: two layers, and one allowed input for
  // each of the two states.
  BddFsm_ptr m = machine(state(0), tt(), in[0], {IFF(nxt[0], in[0])});
  MarvoEnv_set_value(env, ENV_BDD_FSM, m);
  const std::string rule = std::string(70, '#') + "\n";
  // Cleared first, so that the check after the report shows that the report itself turns forward
  // search on and leaves it on.
  unset_forward_search(opts);
  // The environment's machine, whatever machine is passed.
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_reachable_states(nullptr, env, f, false, false, false); }),
            rule + "system diameter: 2\nreachable states: 2 (2^1) out of 2 (2^1)\n" + rule);
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_TRUE(opt_print_reachable(opts));
  // Fair pairs: i0 = 1 is the only input allowed. A file of its own gets
  // no indentation: that belongs to the stream manager's streams.
  EXPECT_EQ(printed([&](std::FILE* f) { BddFsm_print_fair_state_input_pairs(m, env, f, true); }),
            rule + "Fair state-input pairs: 2 (2^1) out of 4 (2^2)\n" +
                "------- State-Input Pair    1 ------\ns0 = TRUE\ni0 = TRUE\n"
                "------- State-Input Pair    2 ------\ns0 = FALSE\ni0 = TRUE\n"
                "-------------------------\n" +
                rule);
  MarvoEnv_remove_value(env, ENV_BDD_FSM);
  BddFsm_destroy(m);
}

}  // namespace
