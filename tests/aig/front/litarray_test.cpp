// The literal arrays of the flat interface: traces and clause lists written
// as AIGER literals with the variables the engines added left out (or the
// request refused when leaving them out would change a clause), parameter
// regions for the callbacks, and initial clauses read back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "aig/graph/aig.h"
#include "aig/front/litarray.h"
#include "aig/model/prover.h"
#include "aig_helpers.h"

namespace {

using brenlox::AigManager;
using brenlox::LitLists;
using brenlox::Prover;

// Runs f and gives the text of the Prover::error it throws, or an empty string when it throws
// none, so a test can compare success and failure alike.
template <class F>
std::string failure_of(F&& f) {
  return aig_test::thrown_message<Prover::error>(f);
}

TEST(LitArrayTest, TracesAndClauseListsAsAigerLiterals) {
  AigManager m;
  const auto v = [&m](int i) { return m.aig_var(i); };
  const auto n = [](AigManager::Aig x) { return AigManager::aig_not(x); };
  const AigManager::Aig gate = m.aig_and(v(1), v(2));
  // The circuit's variables are 1 to 3; 5 is one an engine added.
  struct Case {
    const char* what;
    LitLists lists;
    // Index of the step the lasso returns to, written ahead of the steps; with -1 nothing is
    // written there.
    int loop;
    bool trace;
    // Empty can stand for failure because even an empty clause list is written as {0}.
    std::vector<int> expected;  // empty: the request fails
  };
  // Variable i is written 2i, negated 2i+1; a 0 ends each list and one more ends the array. So
  // {v1, !v2}, {!v1, v3} gives 2 5 0, 3 6 0, 0. A step left without literals is written as 1,
  // since a bare 0 there would read as the end. Dropping a literal only loosens a step, but it
  // would strengthen a clause, hence the refusal.
  const Case cases[] = {
      {"a trace", {{v(1), n(v(2))}, {n(v(1)), v(3)}}, -1, true, {2, 5, 0, 3, 6, 0, 0}},
      {"a lasso starts with its loop", {{v(1)}, {v(2)}}, 1, true, {1, 2, 0, 4, 0, 0}},
      {"added variables leave steps", {{v(1), v(5)}, {n(v(5))}}, -1, true, {2, 0, 1, 0, 0}},
      {"true says nothing in a step", {{m.aig_true(), v(3)}}, -1, true, {6, 0, 0}},
      {"a false step", {{m.aig_false()}}, -1, true, {}},
      {"a gate in a step", {{gate}}, -1, true, {}},
      {"no clauses", {}, -1, false, {0}},
      {"clauses", {{v(1), n(v(3))}, {v(2)}}, -1, false, {2, 7, 0, 4, 0, 0}},
      {"a clause that would lose a literal", {{v(1), v(5)}}, -1, false, {}},
      {"the empty clause", {{v(2)}, {}}, -1, false, {}},
      {"false drops out of a clause", {{m.aig_false(), v(2)}}, -1, false, {4, 0, 0}},
      {"a clause of only false", {{m.aig_false()}}, -1, false, {}},
      {"a clause with true holds", {{v(2), m.aig_true()}}, -1, false, {1, 0, 0}},
      {"a gate in a clause", {{n(gate)}}, -1, false, {}},
  };
  for (const Case& c : cases) {
    if (c.expected.empty()) {
      EXPECT_EQ(failure_of([&] { brenlox::write_lit_lists(c.lists, c.loop, 3, c.trace); }), "error computing witness")
          << c.what;
    } else {
      EXPECT_EQ(brenlox::write_lit_lists(c.lists, c.loop, 3, c.trace), c.expected) << c.what;
    }
  }
}

TEST(LitArrayTest, RegionsRefuseLiteralsThatNoIntHolds) {
  AigManager m;
  // Starts filled to show that the old contents are replaced, not appended to.
  std::vector<int> out{7, 7};
  brenlox::write_region({m.aig_var(1), AigManager::aig_not(m.aig_var(4)), m.aig_true()}, out);
  EXPECT_EQ(out, (std::vector<int>{2, 9, 1, 0}));
  brenlox::write_region({}, out);
  EXPECT_EQ(out, (std::vector<int>{0}));
  // 1073741823: its negated literal is 2 * 1073741823 + 1 = INT_MAX, while the next variable
  // overflows even unnegated.
  const int largest = (INT_MAX - 1) / 2;
  brenlox::write_region({AigManager::aig_not(m.aig_var(largest))}, out);
  EXPECT_EQ(out, (std::vector<int>{INT_MAX, 0}));
  EXPECT_EQ(failure_of([&] { brenlox::write_region({m.aig_var(largest + 1)}, out); }),
            "parameter region variable 1073741824 too large for an AIGER literal");
  EXPECT_NE(failure_of([&] { brenlox::write_region({m.aig_false()}, out); }), "");
  EXPECT_NE(failure_of([&] { brenlox::write_region({m.aig_and(m.aig_var(1), m.aig_var(2))}, out); }), "");
}

TEST(LitArrayTest, InitialClausesRead) {
  struct Case {
    std::vector<int> array;
    std::vector<std::vector<int>> clauses;
    const char* error;
  };
  // A 0 where a clause would start ends the list, so the 2 in {4, 0, 0, 2, 0, 0} is never read. At
  // the very front, {0, 0} means no clauses, but a 0 followed by a literal is an empty clause and
  // refused.
  const Case cases[] = {
      {{0, 0}, {}, ""},
      {{3, 0, 0}, {{3}}, ""},
      {{3, 0, 5, 4, 0, 0}, {{3}, {5, 4}}, ""},
      {{0, 3, 0, 0}, {}, "empty initial clause"},
      {{4, 0, 0, 2, 0, 0}, {{4}}, ""},
      {{2, -6, 0, 0}, {}, "negative literal -6 in an initial clause"},
  };
  for (const Case& c : cases) {
    // Fresh for each row: a throw skips the assignment, so refused rows compare equal to no
    // clauses.
    std::vector<std::vector<int>> read;
    EXPECT_EQ(failure_of([&] { read = brenlox::read_clauses(c.array.data()); }), c.error);
    EXPECT_EQ(read, c.clauses);
  }
}

}  // namespace
