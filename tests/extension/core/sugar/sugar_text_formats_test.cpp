// The text formats of Sugar automata: the compact listing (read back by a
// small reader), the dictionary format and the aba block format.
#include <regex>
#include <sstream>

#include "extension/core/sugar/SugarTextFormats.h"
#include "sugar_fixture.h"
#include "teld_test_capture.h"

namespace {

std::string compact(SugarAutomaton* a) {
  return teld_written_text([&](std::FILE* f) { Sugar_AutomatonMarvoPrint(f, a); });
}

// The compact listing read back: the initial terms as identifier lists,
// the edges in the form of sugar_edges_text, the accepting identifiers.
struct Listing {
  std::vector<std::vector<int>> terms;
  std::vector<std::string> edges;
  std::vector<int> accepting;
};

// Sorts lines by their shape: initial terms start with " -> ", edges with a node, and the
// accepting states with their keyword. Edges are rebuilt as strings so they compare directly with
// sugar_edges_text.
Listing read_listing(const std::string& text) {
  Listing out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // the empty first line
  const std::regex term_node(R"(q(\d+))");
  // The destination list may be empty. The label group is greedy, but regex_match must cover the
  // whole line, so it ends at the final quote.
  const std::regex edge("q([0-9]+) -> ([q0-9,]*)\t\t Label \"(.*)\"");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.rfind(" -> ", 0) == 0) {
      std::vector<int> term;
      for (auto it = std::sregex_iterator(line.begin(), line.end(), term_node); it != std::sregex_iterator(); ++it) {
        term.push_back(std::stoi((*it)[1]));
      }
      out.terms.push_back(term);
    } else if (std::regex_match(line, m, edge)) {
      std::string dests = m[2];
      // Appended piece by piece: GCC 12 warns falsely about operator+ chains.
      std::string s = "q";
      s += m[1].str();
      s += " ->";
      // Commas become spaces so that >> can split the list; the loop below puts them back between
      // names. "q1,q2" ends up as " q1,q2", and an empty list adds nothing after the arrow.
      for (char& ch : dests) {
        if (ch == ',') ch = ' ';
      }
      std::istringstream ds(dests);
      std::string d;
      bool first = true;
      while (ds >> d) {
        s += first ? " " : ",";
        s += d;
        first = false;
      }
      s += " : ";
      s += m[3].str();
      out.edges.push_back(s);
    } else if (line.rfind("AcceptStates  ", 0) == 0) {
      // 14 is the length of "AcceptStates" plus its two spaces. The remainder needs a named string
      // because the regex iterators point into it.
      const std::string rest = line.substr(14);
      for (auto it = std::sregex_iterator(rest.begin(), rest.end(), term_node); it != std::sregex_iterator(); ++it) {
        out.accepting.push_back(std::stoi((*it)[1]));
      }
    } else {
      // An unknown line fails the test, but reading goes on, so later lines are still collected.
      ADD_FAILURE() << "unexpected line: " << line;
    }
  }
  return out;
}

TEST(SugarTextFormatsTest, CompactListingOfTermsEdgesAndAcceptingStates) {
  SugarBuild b(3);
  b.edge(0, {1}, {"a", "!b"});
  b.edge(1, {1, 2}, {"TRUE"});
  // Each init call adds one initial term: this one prints as the conjunction "q0  &  q1", the next
  // as a line of its own.
  b.init({0, 1});
  b.init({2});
  b.accept(1);
  b.accept(2);
  EXPECT_EQ(compact(b.a),
            "\n -> q0  &  q1\n -> q2\nq0 -> q1\t\t Label \"a & !b\"\nq1 -> q1,q2\t\t Label \"TRUE\"\n"
            "AcceptStates  q1,q2\n");
  // A null automaton must merely be survived; nothing is asserted about the output.
  Sugar_AutomatonMarvoPrint(stdout, nullptr);
}

// Random automata read back from their listing give their own terms, edges
// (labels with constants written apart) and accepting states.
TEST(SugarTextFormatsTest, ListingsOfRandomAutomataReadBack) {
  sugar_random_cases("TELD_SUGAR_TEXT_SEEDS", 40, false, [](SugarAutomaton* a, int) {
    const Listing l = read_listing(compact(a));
    std::vector<std::vector<int>> terms;
    for (int i = 0; i < array_n(a->initial_terms); ++i)
      terms.push_back(sugar_ids(array_fetch(array_t*, a->initial_terms, i)));
    EXPECT_EQ(l.terms, terms);
    EXPECT_EQ(l.accepting, sugar_ids(a->accepting));
    std::vector<std::string> edges = sugar_edges_text(a);
    // The listing writes a constant without a separator.
    for (std::string& e : edges) {
      // Rewrites the expected side to match the listing: "a & TRUE" becomes "aTRUE". A constant
      // that opens the label has no " & " before it and stays as it is.
      e = std::regex_replace(e, std::regex(" & (TRUE|FALSE)"), "$1");
    }
    EXPECT_EQ(l.edges, edges);
  });
}

TEST(SugarTextFormatsTest, DictionaryNumbersTheAutomataOfARunApart) {
  SugarBuild b(4);
  b.edge(0, {1, 2}, {"a", "!b"});
  b.edge(3, {0}, {"TRUE"});
  b.init({0});
  b.accept(3);
  // The same automaton is printed twice because the numbering continues from one print to the next
  // within the process.
  const std::string first = teld_written_text([&](std::FILE* f) { Sugar_AutomatonAlaskaPrint(nullptr, f, b.a); });
  const std::string second = teld_written_text([&](std::FILE* f) { Sugar_AutomatonAlaskaPrint(nullptr, f, b.a); });
  std::smatch m1, m2;
  const std::regex range(R"(locations = range\((\d+),(\d+)\))");
  ASSERT_TRUE(std::regex_search(first, m1, range)) << first;
  ASSERT_TRUE(std::regex_search(second, m2, range)) << second;
  // The start is read from the output instead of assumed to be 0, since earlier prints in the same
  // run may have advanced it.
  const int c = std::stoi(m1[1]);
  // The end of the range is exclusive: four nodes take c to c + 3, and the second print starts at
  // c + 4.
  EXPECT_EQ(std::stoi(m1[2]), c + 4);
  EXPECT_EQ(std::stoi(m2[1]), c + 4);
  const std::string expect =
      "\n(\n\tautomaton_type = \"sABW\",\n\tlocations = range(" + std::to_string(c) + "," + std::to_string(c + 4) +
      "),\n\tpropositions = [\"b\", \"a\"],\n\tinitial_contraint = \"((" + std::to_string(c) +
      "))\",\n\taccepting_locations = [" + std::to_string(c + 3) + "],\n\ttransition_function = {\n\t   " +
      std::to_string(c) + " : \"(" + std::to_string(c + 1) + " & " + std::to_string(c + 2) + " & a & ~b)\",\n\t   " +
      std::to_string(c + 3) + " : \"(" + std::to_string(c) + " & true)\"\n\t}\n)\n";
  // The whole text is compared, so order counts too: the propositions come out as b, a, though the
  // label names a first. Negation is written ~ and TRUE as true.
  EXPECT_EQ(first, expect);
}

TEST(SugarTextFormatsTest, AbaBlocks) {
  SugarBuild b(3);
  b.edge(0, {1}, {"a", "!b"});
  // A move labelled FALSE is left out of the block, so state 0 shows one move, and state 2, whose
  // single edge is FALSE, gets an empty block.
  b.edge(0, {2}, {"FALSE"});
  // Without destinations the move is written as its label alone, here "b".
  b.edge(1, {}, {"b"});
  b.edge(2, {2}, {"FALSE"});
  b.init({0, 1});
  b.accept(0);
  SugarBuild lone(1);
  lone.init({0});
  // Marked accepting on purpose: the expected text below has no "accepting" for it, because it has
  // no edges at all. State 2 above has an edge, though a FALSE one, and gets no added successor.
  lone.accept(0);
  const std::string text = teld_written_text([&](std::FILE* f) { Sugar_AutomatonMarvoPrintWABA(nullptr, f, b.a); });
  EXPECT_EQ(text,
            "\naba {\n  state $s0 accepting {\n   $s1 & a & ~b\n  };\n  state $s1 {\n   b\n  };\n"
            "  state $s2 {\n  };\n  initial {\n     $s0 & $s1\n  };\n}\n");
  // A state without moves is its own successor and never accepts.
  const std::string alone = teld_written_text([&](std::FILE* f) { Sugar_AutomatonMarvoPrintWABA(nullptr, f, lone.a); });
  EXPECT_EQ(alone, "\naba {\n  state $s0 {\n   $s0\n  };\n  initial {\n     $s0\n  };\n}\n");
}

}  // namespace
