// The gate and event tables: rows, continuations, rows per reference,
// probabilities, escaping of cells, file handling, and random trees whose
// tables are parsed back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/ft/ftOutput.h"
#include "safety/core/sa/ft/ft_fixture.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

using Row = std::vector<std::string>;

// The separator must not be empty, or the search would stay at one position for good. Text that
// ends in the separator yields a last empty part: "a\r\nb\r\n" gives "a", "b" and "". Callers
// count on that part.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The rows of a table, header first; every line ends with CR LF and no cell
// holds a tab or a line break.
std::vector<Row> table_rows(const std::string& path) {
  const std::string text = teld_read_file(path);
  std::vector<Row> rows;
  // Checked before the split, because the pop_back below would drop a real row if the last line
  // had no CR LF.
  EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") << path;
  std::vector<std::string> lines = split(text, "\r\n");
  // Drops the empty part that follows the last CR LF.
  lines.pop_back();
  for (const std::string& line : lines) {
    // The split used up the CR LF pairs, so a CR or LF found here is a lone one that was left
    // unescaped in a cell. An unescaped tab shows up later, as a surplus column.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    rows.push_back(split(line, "\t"));
  }
  return rows;
}

// Undoes the table's backslash escapes in one pass from left to right. A pair is consumed as a
// whole, so an escaped backslash followed by n gives a backslash and an n, not a line feed.
std::string unescape(const std::string& cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    // A lone backslash at the end of the cell has nothing to escape and is kept as it is.
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      out += cell[i];
      continue;
    }
    const char c = cell[++i];
    // Any character other than t, n and r stands for itself, which also covers the doubled
    // backslash.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// A quoted description: the quotes stripped, doubled quotes made single.
std::string unquote(const std::string& cell) {
  EXPECT_TRUE(cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') << cell;
  std::string inner = cell.substr(1, cell.size() - 2);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '"') {
      // Inside the outer quotes a quote may occur only as a pair. The first of the pair has been
      // copied already, and the step below skips the second.
      EXPECT_TRUE(i + 1 < inner.size() && inner[i + 1] == '"') << cell;
      ++i;
    }
  }
  // Quotes are undone before backslashes, on the cell as it stands in the file.
  return unescape(out);
}

// Builds the note expected in the last column of the gate table. The value -1.0 marks a
// probability that was not set and can be compared exactly. For example, 0.0015 gives "1.50e-03"
// after the prefix.
std::string probability_note(double prob) {
  if (prob == -1.0) return "Marvo-SA probability: NA";
  char text[64];
  std::snprintf(text, sizeof(text), "Marvo-SA probability: %.2e", prob);
  return text;
}

// The first row of a gate with n basic-event inputs named e0, e1, ...
std::string inputs_row(int from, int to) {
  std::string row;
  // The range is half open and each cell brings its own leading tab: inputs_row(17, 34) gives the
  // 17 cells e17 to e33.
  for (int i = from; i < to; ++i) row += "\tE:e" + std::to_string(i);
  return row;
}

// Checks the gate table of a tree against it: every reference has exactly
// one row and every row but the root's exactly one reference, and the row
// of each reference lists the inputs of the gate it refers to.
class GateTableCheck {
 public:
  // Indexes the rows by unescaped label and counts how often each label is referred to; check()
  // then compares both maps with the tree. The rows must include the header.
  GateTableCheck(const std::vector<Row>& rows, bool with_prob) : with_prob_(with_prob) {
    // Three leading columns, 18 input columns and the page flag make 22; the probability variant
    // adds two more.
    const size_t columns = with_prob ? 24 : 22;
    EXPECT_EQ(rows[0].size(), columns);
    for (size_t r = 1; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].size(), columns) << r;
      // A row of the wrong width is reported and left out, since check_gate reads fixed columns up
      // to 23.
      if (rows[r].size() != columns) continue;
      const std::string label = unescape(rows[r][0]);
      // emplace keeps the first row of a label and reports a second one through its bool, so a
      // duplicate label fails here instead of hiding a row.
      EXPECT_TRUE(rows_.emplace(label, rows[r]).second) << "two rows labelled " << label;
      // Columns 3 to 20 include the continuation cell in column 20, so a continuation row counts
      // as referenced just like the row of a child gate.
      for (int c = 3; c < 21; ++c) {
        if (rows[r][c].empty()) continue;
        if (rows[r][c].starts_with("G:")) ++references_[unescape(rows[r][c].substr(2))];
      }
    }
  }

  void check(FaultTree_ptr root) {
    if (ft_get_type(root) == FT_TYPE_BASIC) {
      // A basic event as root has no gate row at all, so there is nothing further to walk.
      EXPECT_TRUE(rows_.empty());
      return;
    }
    const std::string root_label = std::string(ft_get_name(root)) + "_000";
    // Fatal, because check_gate looks the label up with at(), which throws when the key is absent.
    ASSERT_EQ(rows_.count(root_label), 1u);
    EXPECT_EQ(references_.count(root_label), 0u);
    for (const auto& [label, count] : references_) {
      EXPECT_EQ(count, 1) << label << " referenced " << count << " times";
      EXPECT_EQ(rows_.count(label), 1u) << label << " has no row";
    }
    for (const auto& [label, row] : rows_)
      if (label != root_label) {
        // Catches orphan rows. The count is of map keys, so it is 1 for any referenced label; the
        // loop above has already checked that the number of references is one.
        EXPECT_EQ(references_.count(label), 1u) << "row " << label << " unreferenced";
      }
    check_gate(root_label, root);
  }

 private:
  // Compares the row of one reference with its gate, then recurses into the child gates. The walk
  // follows the tree, so a shared gate is checked once for each reference, each time under another
  // label.
  void check_gate(const std::string& label, FaultTree_ptr gate) {
    const Row& first = rows_.at(label);
    EXPECT_EQ(first[1], ft_type2string(ft_get_env(gate), ft_get_type(gate))) << label;
    // A gate without a description is listed under its name.
    const std::string desc = ft_get_desc(gate)[0] != '\0' ? ft_get_desc(gate) : ft_get_name(gate);
    EXPECT_EQ(unquote(first[2]), desc) << label;
    // The inputs, following the continuation rows.
    std::vector<std::string> inputs;
    const Row* row = &first;
    bool continued = false;
    while (true) {
      // The page flag is "Off" on a gate's first row and "On" on the rows that continue it.
      EXPECT_EQ((*row)[21], continued ? "On" : "Off") << label;
      if (with_prob_) {
        EXPECT_EQ((*row)[22], "On");
        EXPECT_EQ((*row)[23], probability_note(ft_get_prob(gate)));
      }
      // Stops before column 20: the 17 columns 3 to 19 hold inputs, and column 20 holds the link
      // to the next row, which must not be counted as an input.
      for (int c = 3; c < 20; ++c)
        if (!(*row)[c].empty()) inputs.push_back(unescape((*row)[c]));
      if ((*row)[20].empty()) break;
      const std::string next = unescape((*row)[20].substr(2));
      ASSERT_TRUE(rows_.count(next)) << next;
      row = &rows_.at(next);
      EXPECT_EQ((*row)[1], first[1]);
      // A continuation row repeats its own label as description, without the quotes that a first
      // row has.
      EXPECT_EQ((*row)[2], next);
      continued = true;
    }
    const int size = ft_list_get_size(ft_get_children(gate));
    // Fatal, as the loop below uses the child index on both lists. Equal sizes also show that no
    // input was lost or doubled where a row breaks.
    ASSERT_EQ(static_cast<int>(inputs.size()), size) << label;
    for (int i = 0; i < size; ++i) {
      FaultTree_ptr child = ft_list_get(ft_get_children(gate), i);
      const std::string name = ft_get_name(child);
      if (ft_get_type(child) == FT_TYPE_BASIC) {
        EXPECT_EQ(inputs[i], "E:" + name) << label;
        continue;
      }
      ASSERT_TRUE(inputs[i].starts_with("G:" + name + "_")) << label << ": " << inputs[i];
      // The six extra characters are "G:", the underscore and three digits: "G:G2_000" has 8 for
      // the two-letter name G2.
      EXPECT_EQ(inputs[i].size(), name.size() + 6) << inputs[i];
      // The inputs were unescaped when gathered, so after "G:" is cut off the rest matches a key
      // of rows_.
      check_gate(inputs[i].substr(2), child);
    }
  }

  bool with_prob_;
  std::map<std::string, Row> rows_;
  std::map<std::string, int> references_;
};

}  // namespace

TEST_F(FtTest, TablesOfASmallTree) {
  TeldTempDir dir("ft_tab");
  FaultTree_ptr g2 = gate(FT_TYPE_AND, "G2", {leaf("E1"), leaf("E2")}, "g2");
  FaultTree_ptr g1 = own(gate(FT_TYPE_OR, "G1", {g2, leaf("E3")}, "g1"));
  // The path argument is a prefix to which "gates.txt" and "events.txt" are appended, so a
  // directory needs its trailing slash.
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, (dir.str() + "/").c_str(), g1, false), 0);
  std::string header = "Name\tType\tDescription";
  for (int i = 0; i < 18; ++i) header += "\tInput  " + std::to_string(i) + " Type and Name";
  header += "\tPage Flag\r\n";
  // Each gate has two inputs, in columns 3 and 4. The 16 tabs open the empty columns 5 to 20, and
  // one more leads to the page flag in column 21.
  EXPECT_EQ(teld_read_file(dir.file("gates.txt")), header + "G1_000\tOR\t\"g1\"\tG:G2_000\tE:E3" +
                                                       std::string(16, '\t') +
                                                       "\tOff\r\n"
                                                       "G2_000\tAND\t\"g2\"\tE:E1\tE:E2" +
                                                       std::string(16, '\t') + "\tOff\r\n");
  EXPECT_EQ(teld_read_file(dir.file("events.txt")),
            "Name\tSymbol Type\tDescription\r\nE1\tBasic\tE1\r\nE2\tBasic\tE2\r\nE3\tBasic\tE3\r\n");

  // A basic event alone: the gate table holds the header only.
  TeldTempDir one("ft_tab");
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, (one.str() + "/").c_str(), own(leaf("E")), false), 0);
  EXPECT_EQ(teld_read_file(one.file("gates.txt")), header);
  EXPECT_EQ(teld_read_file(one.file("events.txt")), "Name\tSymbol Type\tDescription\r\nE\tBasic\tE\r\n");
  // No tree at all: both headers.
  TeldTempDir none("ft_tab");
  // A null tree is valid input and returns 0, not an error.
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, (none.str() + "/").c_str(), nullptr, false), 0);
  EXPECT_EQ(teld_read_file(none.file("gates.txt")), header);
  EXPECT_EQ(teld_read_file(none.file("events.txt")), "Name\tSymbol Type\tDescription\r\n");
}

TEST_F(FtTest, TablesContinueWideGates) {
  TeldTempDir dir("ft_tab");
  auto wide = [&](int n) {
    // The empty description makes the table fall back on the name, hence the quoted "G" in the
    // expected rows.
    FaultTree_ptr g = ft_make_and(env, "G", "", ft_list_init());
    for (int i = 0; i < n; ++i) ft_add_child(g, leaf(ft_num("e", i)));
    return own(g);
  };
  // 40 inputs: 17, 17 and 6 on three rows.
  const std::string prefix = dir.str() + "/w40_";
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), wide(40), false), 0);
  std::vector<std::string> lines = split(teld_read_file(prefix + "gates.txt"), "\r\n");
  // Header, three rows and the empty part after the last CR LF.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "G_000\tAND\t\"G\"" + inputs_row(0, 17) + "\tG:gate_0\tOff");
  EXPECT_EQ(lines[2], "gate_0\tAND\tgate_0" + inputs_row(17, 34) + "\tG:gate_1\tOn");
  // Six inputs fill columns 3 to 8, so 12 tabs open the empty columns 9 to 20.
  EXPECT_EQ(lines[3], "gate_1\tAND\tgate_1" + inputs_row(34, 40) + std::string(12, '\t') + "\tOn");

  // 18 inputs still continue on a second row; the counters start again at
  // every call.
  const std::string p18 = dir.str() + "/w18_";
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, p18.c_str(), wide(18), false), 0);
  lines = split(teld_read_file(p18 + "gates.txt"), "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "G_000\tAND\t\"G\"" + inputs_row(0, 17) + "\tG:gate_0\tOff");
  EXPECT_EQ(lines[2], "gate_0\tAND\tgate_0\tE:e17" + std::string(17, '\t') + "\tOn");
  // 17 inputs fit one row.
  const std::string p17 = dir.str() + "/w17_";
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, p17.c_str(), wide(17), false), 0);
  lines = split(teld_read_file(p17 + "gates.txt"), "\r\n");
  ASSERT_EQ(lines.size(), 3u);
  // Column 20 stays empty: a 17th input does not by itself call for a continuation.
  EXPECT_EQ(lines[1], "G_000\tAND\t\"G\"" + inputs_row(0, 17) + "\t\tOff");
}

// A gate gets one row per reference, and each reference names its own row,
// also when the references come from different depths or one list.
TEST_F(FtTest, TablesGiveEachReferenceItsRow) {
  TeldTempDir dir("ft_tab");
  struct Case {
    const char* what;
    FaultTree_ptr tree;
    std::vector<std::string> labels;
  };
  // One G5 object is handed to both parents, so the tree is in fact a graph and G5 needs two rows.
  FaultTree_ptr g5 = gate(FT_TYPE_AND, "G5", {leaf("a"), leaf("b")});
  FaultTree_ptr two_parents = own(
      gate(FT_TYPE_OR, "TOP", {gate(FT_TYPE_AND, "P1", {g5, leaf("c")}), gate(FT_TYPE_AND, "P2", {leaf("d"), g5})}));
  FaultTree_ptr c = gate(FT_TYPE_OR, "C", {leaf("x"), leaf("y")});
  FaultTree_ptr depths = own(gate(FT_TYPE_OR, "R", {gate(FT_TYPE_AND, "A", {c, leaf("z")}), c}));
  FaultTree_ptr d = gate(FT_TYPE_OR, "D", {leaf("x"), leaf("y")});
  FaultTree_ptr twice = own(gate(FT_TYPE_AND, "T", {d, d}));
  // Two different gates are named R here. The inner one must not take the root's label, so it is
  // expected as R_001.
  FaultTree_ptr namesake = own(gate(FT_TYPE_OR, "R", {gate(FT_TYPE_AND, "X", {gate(FT_TYPE_OR, "R", {leaf("r")})})}));
  // Labels are listed in row order, each gate before the gates below it. The number counts the
  // uses of a name: under P1 the gate G5 is G5_000, under P2 it is G5_001.
  const Case cases[] = {
      {"two parents", two_parents, {"TOP_000", "P1_000", "G5_000", "P2_000", "G5_001"}},
      {"two depths", depths, {"R_000", "A_000", "C_000", "C_001"}},
      {"one list", twice, {"T_000", "D_000", "D_001"}},
      {"the root's name", namesake, {"R_000", "X_000", "R_001"}},
  };
  int n = 0;
  for (const Case& k : cases) {
    // Each case gets its own prefix, because files that already exist are refused.
    const std::string prefix = dir.str() + "/" + std::to_string(n++) + "_";
    ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), k.tree, false), 0);
    const std::vector<Row> rows = table_rows(prefix + "gates.txt");
    std::vector<std::string> labels;
    for (size_t r = 1; r < rows.size(); ++r) labels.push_back(rows[r][0]);
    EXPECT_EQ(labels, k.labels) << k.what;
    GateTableCheck(rows, false).check(k.tree);
  }
}

TEST_F(FtTest, TablesWithProbabilitiesAndEscapes) {
  TeldTempDir dir("ft_tab");
  FaultTree_ptr e = leaf("E\t1", "d\"e\\f\ng");
  ft_set_prob(e, 0.0015);
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "T", {e, leaf("F")}, "say \"hi\"\tthere\r\n"));
  ft_set_prob(top, 0.0015);
  const std::string prefix = dir.str() + "/";
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, true), 0);
  const std::vector<Row> gates = table_rows(prefix + "gates.txt");
  ASSERT_EQ(gates.size(), 2u);
  EXPECT_EQ(gates[0].size(), 24u);
  EXPECT_EQ(gates[0][22], "Retain Results");
  EXPECT_EQ(gates[0][23], "Notes1");
  // In a gate's description quotes are doubled and the whole is quoted, while tab, CR and LF
  // become backslash escapes.
  EXPECT_EQ(gates[1][2], "\"say \"\"hi\"\"\\tthere\\r\\n\"");
  EXPECT_EQ(gates[1][3], "E:E\\t1");
  EXPECT_EQ(gates[1][23], "Marvo-SA probability: 1.50e-03");
  // Event descriptions are not quoted and their inner quote stays single. Probabilities carry a
  // decimal comma here, unlike the gate notes, and F, which has none set, gets NA.
  EXPECT_EQ(teld_read_file(prefix + "events.txt"),
            "Name\tSymbol Type\tDescription\tFailure Model Type\tFailure Model Parameter 0\r\n"
            "E\\t1\tBasic\td\"e\\\\f\\ng\tFixed\t1,50e-03\r\n"
            "F\tBasic\tF\tFixed\tNA\r\n");
  GateTableCheck(gates, true).check(top);
}

TEST_F(FtTest, TablesRefuseExistingFilesAndReportUnopenable) {
  TeldTempDir dir("ft_tab");
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "T", {leaf("a")}));
  const std::string prefix = dir.str() + "/";
  {
    std::FILE* f = std::fopen((prefix + "gates.txt").c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
  }
  EXPECT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, false), -1);
  EXPECT_EQ(teld_read_file(prefix + "gates.txt"), "keep");
  EXPECT_EQ(output(), "Unable to open file \"" + prefix + "gates.txt\".\n");
  // The two tables are handled separately: the event table is complete although the gate table was
  // refused and the call returned -1.
  EXPECT_EQ(teld_read_file(prefix + "events.txt"), "Name\tSymbol Type\tDescription\r\na\tBasic\ta\r\n");
  // Now both exist: both are refused; asked to replace, both are written.
  EXPECT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, false), -1);
  // The sixth argument asks for existing files to be replaced. It is left out in the calls above,
  // which refuse them.
  EXPECT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, false, true), 0);
  EXPECT_EQ(table_rows(prefix + "gates.txt").size(), 2u);
  // A link in a table's place is never followed.
  const std::string links = dir.str() + "/l_";
  ASSERT_EQ(::symlink((prefix + "gates.txt").c_str(), (links + "gates.txt").c_str()), 0);
  EXPECT_EQ(fault_tree2FTPlus(env, nullptr, links.c_str(), top, false, true), -1);
  EXPECT_EQ(table_rows(prefix + "gates.txt").size(), 2u);

  const std::string missing = dir.str() + "/no/such/";
  EXPECT_EQ(fault_tree2FTPlus(env, nullptr, missing.c_str(), top, false), -1);
  // The text is searched for, not compared whole, because the output may hold other messages too.
  EXPECT_NE(output().find("Unable to open file \"" + missing + "events.txt\".\n"), std::string::npos);
}

TEST_F(FtTest, TablesRefuseOverlongNamesAndInvalidNodes) {
  TeldTempDir dir("ft_tab");
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "T", {leaf("a")}));
  // A prefix naming the test directory in 1014 characters: "gates.txt" fits
  // the 1023, "events.txt" does not, and neither file is written.
  auto make_prefix = [&](size_t n) {
    // Each "./" step lengthens the path without leaving the directory. If an odd number of
    // characters is missing, a single extra slash fills the last place.
    std::string p = dir.str() + "/";
    while (p.size() + 2 <= n) p += "./";
    while (p.size() < n) p += "/";
    return p;
  };
  std::string prefix = make_prefix(1014);
  ASSERT_EQ(prefix.size(), 1014u);
  EXPECT_EXIT(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, false), testing::ExitedWithCode(5),
              "String buffer overflow");
  // EXPECT_EXIT runs the call in a child process, but a file made there would still be on disk, so
  // its absence shows that the length check comes before any opening.
  EXPECT_FALSE(std::filesystem::exists(dir.file("gates.txt")));
  EXPECT_EXIT(fault_tree2FTPlus(env, nullptr, (prefix + "/").c_str(), top, false), testing::ExitedWithCode(5),
              "String buffer overflow");
  // One shorter, both fit.
  prefix = make_prefix(1013);
  ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), top, false), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("events.txt")));

  // Valid types run from 1 to 5, so 6 makes the leaf an invalid node.
  ft_set_type(ft_list_get(ft_get_children(top), 0), 6);
  const std::string other = dir.str() + "/bad_";
  EXPECT_EXIT(fault_tree2FTPlus(env, nullptr, other.c_str(), top, false), testing::ExitedWithCode(4),
              "reached invalid code");
  // The invalid node is met before the gate file is created, so no partial table stays behind.
  EXPECT_FALSE(std::filesystem::exists(other + "gates.txt"));
  ft_set_type(ft_list_get(ft_get_children(top), 0), FT_TYPE_BASIC);
}

TEST_F(FtTest, TablesWriteErrorsAreFailures) {
  TeldTempDir dir("ft_tab");
  FaultTree_ptr big = own(gate(FT_TYPE_OR, "G", {}));
  // The event header takes 30 bytes and each early row, such as event0's, 21. Three rows reach 93
  // bytes and the fourth passes the limit of 100.
  for (int i = 0; i < 300; ++i) ft_add_child(big, leaf(ft_num("event", i)));
  const std::string prefix = dir.str() + "/";
  EXPECT_EXIT(
      {
        ft_limit_file_size(100);
        std::_Exit(fault_tree2FTPlus(env, nullptr, prefix.c_str(), big, false) == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Random trees: the gate table parsed back matches the tree reference by
// reference, and the event table lists the leaves in walk order.
TEST_F(FtTest, TablesOfRandomTreesParseBack) {
  TeldTempDir dir("ft_tab");
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FT_TABLE_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) {
    FtRandomTree t = ft_random_tree(env, seed);
    own_random(t);
    for (bool with_prob : {false, true}) {
      // Seed and variant are both part of the prefix, as in "3_" and "3p_", so no run meets the
      // files of another.
      const std::string prefix = dir.str() + "/" + std::to_string(seed) + (with_prob ? "p_" : "_");
      ASSERT_EQ(fault_tree2FTPlus(env, nullptr, prefix.c_str(), t.root, with_prob), 0);
      GateTableCheck(table_rows(prefix + "gates.txt"), with_prob).check(t.root);

      const std::vector<Row> events = table_rows(prefix + "events.txt");
      ft_list_ptr leaves = ft_get_leaves(t.root);
      // The header is not an event. Fatal, because the loop reads row i + 1 for leaf i.
      ASSERT_EQ(static_cast<int>(events.size()) - 1, ft_list_get_size(leaves)) << seed;
      for (int i = 0; i < ft_list_get_size(leaves); ++i) {
        FaultTree_ptr leaf_node = ft_list_get(leaves, i);
        const Row& row = events[i + 1];
        ASSERT_EQ(row.size(), with_prob ? 5u : 3u);
        EXPECT_EQ(unescape(row[0]), ft_get_name(leaf_node));
        EXPECT_EQ(row[1], "Basic");
        EXPECT_EQ(unescape(row[2]), ft_get_desc(leaf_node));
        if (with_prob) {
          // The prefix of the note is 22 characters long; what follows is the bare number or NA.
          std::string prob = probability_note(ft_get_prob(leaf_node)).substr(22);
          // NA has no point and passes unchanged, while "1.50e-03" becomes "1,50e-03".
          if (prob.find('.') != std::string::npos) prob[prob.find('.')] = ',';
          EXPECT_EQ(row[4], prob);
        }
      }
      // Releases the list alone; its nodes belong to the tree, which the second variant still
      // needs.
      ft_list_destroy(leaves);
    }
  }
}
