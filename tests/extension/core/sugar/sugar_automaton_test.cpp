// The Sugar automaton records: edge creation with its duplicate rule,
// freeing, moving one automaton into another, the printers and the string
// and memo utilities.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <regex>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "kit/Assert.h"
#include "sugar_fixture.h"
#include "teld_test_capture.h"
#include "teld_test_files.h"

namespace {

struct NewEdgeCase {
  const char* what;
  std::vector<std::string> existing;  // label of an edge q0 -> existing_dests, or none
  std::vector<int> existing_dests;
  std::vector<std::string> label;
  std::vector<int> dests;
  int mode;
  bool added;
  std::vector<int> expect_dests;
  std::string expect_label;
};

TEST(SugarAutomatonTest, NewEdgeAppliesTheDuplicateRuleOfItsMode) {
  const NewEdgeCase cases[] = {
      {"empty label", {}, {}, {}, {1}, 1, true, {1}, "TRUE"},
      {"same literals in another order", {"a", "b"}, {1}, {"b", "a"}, {1}, 1, false, {}, ""},
      {"mode 0 adds the parallel edge", {"a", "b"}, {1}, {"b", "a"}, {1}, 0, true, {1}, "b & a"},
      {"TRUE beside TRUE", {"TRUE"}, {1}, {"TRUE"}, {1}, 1, false, {}, ""},
      {"other literal", {"a", "b"}, {1}, {"a", "!b"}, {1}, 1, true, {1}, "a & !b"},
      {"other destinations", {"a"}, {1}, {"a"}, {1, 2}, 1, true, {1, 2}, "a"},
      {"same destinations in another order", {"a"}, {2, 1}, {"a"}, {1, 2}, 1, false, {}, ""},
      {"mode 2 drops a repeated destination", {}, {}, {"a"}, {1, 1}, 2, true, {1}, "a"},
      {"mode 2 also checks duplicates", {"a"}, {1}, {"a"}, {1, 1}, 2, false, {}, ""},
      {"mode 0 keeps a repeated destination", {}, {}, {"a"}, {1, 1}, 0, true, {1, 1}, "a"},
  };
  for (const NewEdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    SugarBuild b(3);
    if (!c.existing.empty()) {
      ASSERT_NE(b.edge(0, c.existing_dests, c.existing), nullptr);
    }
    const int before = lsLength(b.a->edges);
    SugarEdge* e = b.edge(0, c.dests, c.label, c.mode);
    EXPECT_EQ(e != nullptr, c.added);
    EXPECT_EQ(lsLength(b.a->edges), before + (c.added ? 1 : 0));
    if (e == nullptr) continue;
    EXPECT_EQ(sugar_ids(sugar_test_nodes(e->destinations)), c.expect_dests);
    EXPECT_EQ(sugar_label_text(e->label), c.expect_label);
    EXPECT_EQ(sugar_test_edges(b.n[0]->outgoing).back(), e);
    // Each occurrence among the destinations is one entry of the incoming list.
    int occurrences = 0;
    for (SugarEdge* in : sugar_test_edges(b.n[1]->incoming)) occurrences += in == e ? 1 : 0;
    EXPECT_EQ(occurrences, static_cast<int>(std::count(c.expect_dests.begin(), c.expect_dests.end(), 1)));
  }
}

TEST(SugarAutomatonTest, NewEdgeLoopAddsOneTrueLoop) {
  SugarBuild b(1);
  SugarEdge* loop = SugarAutomatonNewEdgeLoop(b.a, b.n[0]);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(sugar_edges_text(b.a), std::vector<std::string>{"q0 -> q0 : TRUE"});
  EXPECT_EQ(SugarAutomatonNewEdgeLoop(b.a, b.n[0]), nullptr);
  EXPECT_EQ(lsLength(b.a->edges), 1);
}

TEST(SugarAutomatonTest, FreeingKeepsTheEdgeListsConsistent) {
  SugarBuild b(3);
  b.edge(0, {1, 2}, {"a"});
  SugarEdge* e = b.edge(1, {1, 2}, {"b"});
  b.edge(2, {0}, {"TRUE"});
  SugarAutomatonFreeEdge(e);
  EXPECT_EQ(sugar_edges_text(b.a), (std::vector<std::string>{"q0 -> q1,q2 : a", "q2 -> q0 : TRUE"}));
  EXPECT_EQ(lsLength(b.n[1]->incoming), 1);
  EXPECT_EQ(lsLength(b.n[1]->outgoing), 0);
  EXPECT_EQ(lsLength(b.n[2]->incoming), 1);

  // A node with an incoming edge stays; without one it goes with its edges.
  SugarAutomatonFreeNode(b.n[1]);
  EXPECT_EQ(lsLength(b.a->nodes), 3);
  SugarBuild loop(1);
  loop.edge(0, {0}, {"a"});
  SugarAutomatonFreeNode(loop.n[0]);
  EXPECT_EQ(lsLength(loop.a->nodes), 1);

  SugarAutomatonFreeEdge(sugar_test_edges(b.n[2]->outgoing)[0]);
  SugarAutomatonFreeNode(b.n[0]);
  EXPECT_EQ(sugar_ids(sugar_test_nodes(b.a->nodes)), (std::vector<int>{1, 2}));
  EXPECT_TRUE(sugar_edges_text(b.a).empty());
  EXPECT_EQ(lsLength(b.n[1]->incoming), 0);
  EXPECT_EQ(lsLength(b.n[2]->incoming), 0);
}

// A node freed while its automaton still names it would leave a dangling
// pointer in the initial terms or the accepting array.
TEST(SugarAutomatonDeathTest, FreeingANodeStillReferencedIsCaught) {
  if (!teld::kInvariantChecks) GTEST_SKIP() << "invariants are checked in debug builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SugarBuild b(1);
        b.init({0});
        SugarAutomatonFreeNode(b.n[0]);
      },
      "invariant failed");
  EXPECT_DEATH(
      {
        SugarBuild b(1);
        b.accept(0);
        SugarAutomatonFreeNode(b.n[0]);
      },
      "invariant failed");
}

TEST(SugarAutomatonTest, MoveRightToLeftRenumbersAndSharesSymbols) {
  SugarBuild left(3);
  left.edge(0, {1}, {"a"});
  SugarBuild right(2);
  right.edge(0, {1}, {"!a", "b"});
  SugarAutomaton* r = right.release();
  SugarNode* r0 = right.n[0];
  SugarNode* r1 = right.n[1];
  // The name and the arrays are the caller's: freed before the move.
  for (int i = 0; i < array_n(r->initial_terms); ++i) array_free(array_fetch(array_t*, r->initial_terms, i));
  array_free(r->initial_terms);
  array_free(r->accepting);
  SugarAutomatonMoveRightToLeft(left.a, r);

  EXPECT_EQ(r0->id, 3);
  EXPECT_EQ(r1->id, 4);
  EXPECT_EQ(left.a->node_counter, 5);
  std::vector<std::string> symbols;
  for (char* s : sugar_test_items<char>(left.a->symbols)) symbols.push_back(s);
  EXPECT_EQ(symbols, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sugar_edges_text(left.a), (std::vector<std::string>{"q0 -> q1 : a", "q3 -> q4 : !a & b"}));
  SugarEdge* moved = sugar_test_edges(left.a->edges)[1];
  EXPECT_EQ(array_fetch(SugarLiteral*, moved->label, 0)->name, left.symbol("a"));
  EXPECT_EQ(array_fetch(SugarLiteral*, moved->label, 1)->name, left.symbol("b"));
  // The moved nodes are left's: freeing them goes through left's lists.
  SugarAutomatonFreeEdge(moved);
  SugarAutomatonFreeNode(r0);
  EXPECT_EQ(lsLength(left.a->nodes), 4);
}

std::string printed(SugarAutomaton* a, int level) {
  StreamMgr_ptr streams = StreamMgr_create();
  std::FILE* out = std::tmpfile();
  StreamMgr_set_output_stream(streams, out);
  Sugar_AutomatonPrint(a, streams, level);
  std::string text = teld_read_back(out);
  StreamMgr_destroy(streams);
  // The record addresses differ from run to run.
  return std::regex_replace(text, std::regex("\\(-?[0-9]+\\)"), "(#)");
}

const char* const kHeader =
    "\nAutomaton:\n-----------------------------------------------\n"
    "-----------------------------------------------\n";

TEST(SugarAutomatonTest, PrintShowsTheSectionsOfItsLevel) {
  SugarBuild b(3);
  b.edge(0, {1, 2}, {"a", "!b"});
  b.edge(1, {1}, {"TRUE"});
  b.edge(2, {2}, {"TRUE", "a"});
  b.init({0});
  b.init({1, 2});
  EXPECT_EQ(printed(b.a, 0), kHeader);
  const std::string summary =
      "\nNumber of states:         3\nNumber of symbols:        2\nNumber of arcs:           3\n"
      "Number of initial states: {1,2}\nNumber of accept states:  0\n\n";
  EXPECT_EQ(printed(b.a, 1), kHeader + summary);
  b.accept(2);
  const std::string arcs =
      "\nArcs:\n -> q0(#)\n -> q1(#) & q2(#)\n"
      "    q0 -> q1,q2  Label: 'a'&!'b'\n    q1 -> q1  Label: TRUE\n    q2 -> q2  Label: TRUE&'a'\n"
      "\nAccept States:\n  {q2(#)}\n";
  const std::string states =
      "\nStates:\n  q0:   IN 0 / OUT 1 (#)\n  q1:   IN 2 / OUT 1 (#)\n  q2:   IN 2 / OUT 1 (#)\n";
  std::string summary1 = summary;
  summary1.replace(summary1.find("accept states:  0"), 17, "accept states:  1");
  EXPECT_EQ(printed(b.a, 2), kHeader + arcs + summary1);
  EXPECT_EQ(printed(b.a, 3), kHeader + states + arcs + summary1);
  b.a->name = util_strsav("phi");
  EXPECT_EQ(printed(b.a, 0),
            "\nAutomaton:\n-----------------------------------------------\nName: phi \n"
            "-----------------------------------------------\n");
  EXPECT_EQ(printed(nullptr, 3), "");
}

TEST(SugarAutomatonTest, DotDrawsTheFirstDestinationAndNamesANamelessGraph) {
  SugarBuild b(3);
  b.edge(0, {1, 2}, {"a", "!b"});
  b.edge(1, {1}, {"FALSE"});
  b.init({0, 1});
  b.init({1});
  b.accept(1);
  b.accept(2);
  const std::string text = teld_written_text([&](std::FILE* f) { Sugar_AutomatonPrintDot(b.a, f); });
  EXPECT_EQ(text,
            "digraph \"(null)\" {\n  center = true;\n  \"title\" [label=\"(null)\", shape=plaintext]\n"
            "  edge [fontname=\"Courier\", fontsize=10];\n  q0 [shape=box];\n  q1 [shape=box, style=bold];\n"
            "  q2 [style=bold];\n  q0 -> q1 [label=\"a & !b\"];\n  q1 -> q1 [label=\"FALSE\"];\n}\n");
  b.a->name = util_strsav("G a");
  const std::string named = teld_written_text([&](std::FILE* f) { Sugar_AutomatonPrintDot(b.a, f); });
  EXPECT_EQ(named.substr(0, named.find("shape")), "digraph \"G a\" {\n  center = true;\n  \"title\" [label=\"G a\", ");
}

TEST(SugarAutomatonTest, StringUtilitiesAllocateWhatTheyHold) {
  const std::pair<int, const char*> numbers[] = {
      {0, "0"}, {7, "7"}, {-12, "-12"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& [n, text] : numbers) {
    char* s = util_inttostr(n);
    EXPECT_STREQ(s, text);
    std::free(s);
  }
  char* three = util_strcat3("NODE", "_", "3");
  char* four = util_strcat4("", "VERTEX:", "-1", "-4");
  EXPECT_STREQ(three, "NODE_3");
  EXPECT_STREQ(four, "VERTEX:-1-4");
  std::free(three);
  std::free(four);
}

TEST(SugarAutomatonTest, MemoTablesLiveInTheEnvironmentUnderTheirKey) {
  MarvoEnv_ptr env = MarvoEnv_create();
  int f1 = 0, f2 = 0, v1 = 0, v2 = 0;
  auto key1 = reinterpret_cast<node_ptr>(&f1);
  auto key2 = reinterpret_cast<node_ptr>(&f2);
  // Without a table a lookup misses and a store is dropped.
  sugar_memoize(env, key1, &v1, "sere_memoizing_hash");
  EXPECT_EQ(sugar_memoized(env, key1, "sere_memoizing_hash"), nullptr);
  sugar_memoize_init(env, "sere_memoizing_hash");
  sugar_memoize_init(env, "sb00_eh00_memoizing_hash");
  EXPECT_NE(MarvoEnv_get_value(env, "sere_memoizing_hash"), nullptr);
  sugar_memoize(env, key1, &v1, "sere_memoizing_hash");
  sugar_memoize(env, key2, &v2, "sb00_eh00_memoizing_hash");
  EXPECT_EQ(sugar_memoized(env, key1, "sere_memoizing_hash"), &v1);
  EXPECT_EQ(sugar_memoized(env, key2, "sere_memoizing_hash"), nullptr);
  EXPECT_EQ(sugar_memoized(env, key2, "sb00_eh00_memoizing_hash"), &v2);
  sugar_memoize(env, key1, &v2, "sere_memoizing_hash");
  EXPECT_EQ(sugar_memoized(env, key1, "sere_memoizing_hash"), &v2);
  // A second init starts the table afresh.
  sugar_memoize_init(env, "sere_memoizing_hash");
  EXPECT_EQ(sugar_memoized(env, key1, "sere_memoizing_hash"), nullptr);
  sugar_memoize_quit(env, "sere_memoizing_hash");
  EXPECT_FALSE(MarvoEnv_has_value(env, "sere_memoizing_hash"));
  sugar_memoize_quit(env, "sere_memoizing_hash");
  sugar_memoize_quit(env, "sb00_eh00_memoizing_hash");
  MarvoEnv_destroy(env);
}

}  // namespace
