// The trie and the interval tree: walks and lookups of the trie, the
// intervals and answers of the interval tree (shown cases and a random
// check against a set of integers); and the packages' start-up: the
// option registered once and the log lines.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/mc/mc_fixture.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/trace_executor/Trie.h"
#include "extension/core/trace_executor/traceExecutor.h"

namespace {

// Both containers are driven through their C interfaces and compared with answers worked by hand
// or kept in a std::set. record turns a trie callback into one text line, such as "enter b 1
// ends", and reaches its log through the walk's void* argument. intervals_of turns the tree's node
// list into sorted text for the table of cases, while the random test reads the same list pair by
// pair. The last test swaps the environment's logger for its own and runs the package start-up and
// resets against it.
void record(const char* what, char c, int depth, bool ends, std::vector<std::string>* log) {
  log->push_back(std::string(what) + " " + c + " " + std::to_string(depth) + (ends ? " ends" : ""));
}

TEST(TrieTest, WalksEnterAndLeaveEachCharacter) {
  Trie_ptr t = Trie_create();
  std::vector<std::string> log;
  Trie_callback_iterate(
      t,
      [](char c, int d, bool e, char*, void* a) {
        record("enter", c, d, e, static_cast<std::vector<std::string>*>(a));
      },
      nullptr, &log);
  // The walk over an empty trie makes no enter call, and it is given no leave callback.
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(Trie_contains(t, "a"));
  char ab[] = "ab";
  char a[] = "a";
  // The longer string goes in first, so inserting "a" adds no character. It has to mark the
  // existing node as an end, or the walk would show "enter a 0" without "ends".
  Trie_insert(t, ab);
  Trie_insert(t, a);
  Trie_callback_iterate(
      t,
      [](char c, int d, bool e, char*, void* x) {
        record("enter", c, d, e, static_cast<std::vector<std::string>*>(x));
      },
      [](char c, int d, bool e, char*, void* x) {
        record("leave", c, d, e, static_cast<std::vector<std::string>*>(x));
      },
      &log);
  // Depth counts from 0, and a character is left after everything below it, so the pair for b lies
  // inside the pair for a.
  EXPECT_EQ(log, (std::vector<std::string>{"enter a 0 ends", "enter b 1 ends", "leave b 1 ends", "leave a 0 ends"}));
  EXPECT_TRUE(Trie_contains(t, "a"));
  EXPECT_TRUE(Trie_contains(t, "ab"));
  EXPECT_FALSE(Trie_contains(t, "b"));
  EXPECT_FALSE(Trie_contains(t, "abc"));
  Trie_destroy(t, false);  // the strings stay the caller's
  EXPECT_STREQ(ab, "ab");
  Trie_ptr owned = Trie_create();
  // With true the trie frees the strings itself, so they must be heap copies. The stack arrays
  // above are why the first trie is destroyed with false.
  Trie_insert(owned, strdup("xyz"));
  Trie_insert(owned, strdup(""));
  EXPECT_TRUE(Trie_contains(owned, ""));
  Trie_destroy(owned, true);
}

std::string intervals_of(IntervalTree_ptr t, NodeMgr_ptr nodes) {
  NodeList_ptr l = IntervalTree_get_intervals(t, nodes);
  // The set puts the pairs in ascending order whatever order the list has, so 5 and 4 inserted
  // give "0..0 4..5 ". Both bounds are inclusive.
  std::set<std::pair<int, int>> sorted;
  for (ListIter it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr n = static_cast<node_ptr>(NodeList_get_elem_at(l, it));
    sorted.emplace(NODE_TO_INT(car(n)), NODE_TO_INT(cdr(n)));
  }
  NodeList_destroy(l);
  std::string s;
  for (auto [lo, hi] : sorted) s += std::to_string(lo) + ".." + std::to_string(hi) + " ";
  return s;
}

class IntervalTreeTest : public ParserEnvTest {};

TEST_F(IntervalTreeTest, ShownCases) {
  struct Case {
    std::vector<int> inserted;
    std::string intervals;
    std::vector<std::pair<int, int>> answers;  // n, next not included
  };
  // A new tree already holds 0, so with nothing inserted 0 answers 1 while 7 and -3 answer
  // themselves. In the last case 1 closes the gap between 0..0 and 2..2, leaving one interval.
  const Case cases[] = {
      {{}, "0..0 ", {{0, 1}, {7, 7}, {-3, -3}}},
      {{1, 2, 3}, "0..3 ", {{0, 4}, {2, 4}}},
      {{5, 4}, "0..0 4..5 ", {{1, 1}, {4, 6}, {6, 6}}},
      {{2, 1}, "0..2 ", {{0, 3}}},
  };
  for (const Case& k : cases) {
    IntervalTree_ptr t = IntervalTree_create();
    for (int n : k.inserted) IntervalTree_insert(t, n);
    EXPECT_EQ(intervals_of(t, nodes), k.intervals);
    for (auto [n, next] : k.answers) EXPECT_EQ(IntervalTree_get_next_not_included_number(t, n), next) << n;
    IntervalTree_destroy(t);
  }
}

TEST_F(IntervalTreeTest, AgreesWithASetOfIntegers) {
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    IntervalTree_ptr t = IntervalTree_create();
    // Starts with 0 because the tree does.
    std::set<int> held = {0};
    for (int k = 0; k < 40; ++k) {
      // Gives -20 to 39. The cast comes before the subtraction, which would wrap around in
      // unsigned arithmetic. Forty draws from sixty values also bring repeated insertions.
      const int n = static_cast<int>(rng() % 60) - 20;
      IntervalTree_insert(t, n);
      held.insert(n);
    }
    for (int n = -25; n < 45; ++n) {
      int expect = n;
      while (held.count(expect) != 0) ++expect;
      EXPECT_EQ(IntervalTree_get_next_not_included_number(t, n), expect) << n;
    }
    // Disjoint, not touching, covering exactly the set.
    std::set<int> covered;
    NodeList_ptr l = IntervalTree_get_intervals(t, nodes);
    std::vector<std::pair<int, int>> ivs;
    for (ListIter it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr iv = static_cast<node_ptr>(NodeList_get_elem_at(l, it));
      ivs.emplace_back(NODE_TO_INT(car(iv)), NODE_TO_INT(cdr(iv)));
      // The insertion reports false for a number seen before, so overlapping intervals fail here.
      for (int x = NODE_TO_INT(car(iv)); x <= NODE_TO_INT(cdr(iv)); ++x) EXPECT_TRUE(covered.insert(x).second);
    }
    NodeList_destroy(l);
    EXPECT_EQ(covered, held);
    std::sort(ivs.begin(), ivs.end());
    // Strictly above the end plus one: 0..2 followed by 3..5 fails, since those two must have been
    // merged into 0..5.
    for (size_t i = 1; i < ivs.size(); ++i) EXPECT_GT(ivs[i].first, ivs[i - 1].second + 1);
    IntervalTree_destroy(t);
  }
}

class TraceExecutorPkgTest : public McTest {};

TEST_F(TraceExecutorPkgTest, TheOptionIsRegisteredOnceAndTheStartsLog) {
  // The log goes to a file of the test's for the length of the test.
  TeldCapture log;
  Logger_ptr mine = Logger_create(log.give());  // the logger closes it
  void* theirs = MarvoEnv_set_or_replace_value(env, ENV_LOGGER, mine);
  // The flush is needed because the logger writes through a buffered stream, and the text would
  // otherwise lack the latest lines.
  auto said_so_far = [&] {
    std::fflush(log.file());
    return log.text();
  };
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  Sym2ex_init(env);
  Sym2ex_reset(env);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "write_xmi_max_word_width"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "write_xmi_max_word_width"), 6);
  EXPECT_TRUE(OptsHandler_set_int_option_value(opts, "write_xmi_max_word_width", 9));
  // A reset must keep the user's 9 and not put the default 6 back.
  Sym2ex_reset(env);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "write_xmi_max_word_width"), 9);
  Trace_Executor_reset(env);
  const std::string said = said_so_far();
  EXPECT_NE(said.find("Initializing the Sym2ex package... \n"), std::string::npos) << said;
  EXPECT_NE(said.find("Quitting the Sym2ex package... \n"), std::string::npos) << said;
  EXPECT_NE(said.find("Quitting the Trace_Executor package... \n"), std::string::npos) << said;
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  Sym2ex_reset(env);
  Trace_Executor_reset(env);
  // At verbosity 0 both resets add nothing, so the whole text is unchanged.
  EXPECT_EQ(said_so_far(), said);
  // The old logger goes back before the test's own is destroyed, so the environment does not hold
  // a dead one.
  MarvoEnv_set_or_replace_value(env, ENV_LOGGER, theirs);
  Logger_destroy(mine);
}

}  // namespace
