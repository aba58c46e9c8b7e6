// The problem database: stable slots, tags and tag names, views, index
// lists and the end of the tag bits.
#include "checker/core/prob/ProblemDbAccessor_private.h"
#include "checker/core/prob/Problem_private.h"
#include "checker/core/prob/prob_fixture.h"

namespace {

// A problem that prints its number.
struct NumberedProblem {
  // The base part has to stay the first member: the tests cast between Problem_ptr and
  // NumberedProblem* with no offset, so a field placed before it would make each cast read the
  // wrong bytes.
  Problem_TAG parent;
  int number;
};

// Printing through a view reaches this function by the print pointer that added() installs, which
// is why a listing of problem 0 reads "p0".
void numbered_print(const Problem_ptr self, OStream_ptr stream) {
  OStream_printf(stream, "p%d", reinterpret_cast<NumberedProblem*>(self)->number);
}

class ProblemDbTest : public ProbTest {
 protected:
  // A fresh database, destroyed at the end with what it holds.
  void SetUp() override {
    // The base fixture goes first because the database is created in the environment it prepares.
    ProbTest::SetUp();
    own = ProblemDb_create(env);
  }
  void TearDown() override {
    // The views were created on the database, so they go before it, and the environment that both
    // rely on is torn down last.
    for (ProblemDbAccessor_ptr a : views) ProblemDbAccessor_destroy(a);
    ProblemDb_destroy(own);
    ProbTest::TearDown();
  }
  Problem_ptr added(int number) {
    auto* p = static_cast<NumberedProblem*>(MMalloc(sizeof(NumberedProblem)));
    // The base part is initialised before print is replaced, so the initialisation cannot undo the
    // override. Once added, the problem belongs to the database, and the tests never free it
    // themselves.
    problem_init(PROBLEM(p), env);
    PROBLEM(p)->print = numbered_print;
    p->number = number;
    ProblemDb_add_problem(own, PROBLEM(p));
    return PROBLEM(p);
  }
  ProblemDbAccessor_ptr view(int64_t mask) {
    // The view is remembered here so that TearDown can destroy it; a test can therefore use
    // view(...) inline without keeping the pointer.
    views.push_back(ProblemDbAccessor_create(own, mask));
    return views.back();
  }
  std::vector<int> iterated(int64_t mask) {
    std::vector<int> out;
    ProblemDbIter it;
    // Collects slot indices, not problem numbers, so an emptied slot shows up as a gap, as in {0,
    // 2}.
    for (ProblemDb_iter_begin(own, mask, &it); !ProblemDb_iter_is_end(own, &it); ProblemDb_iter_next(own, &it)) {
      out.push_back(it.index);
    }
    return out;
  }
  // The numbers of the problems an index list selects, or the report.
  std::string selected(const char* text, int64_t mask = -1) {
    std::string out;
    // The protected call is false when the body reports an error; whatever was gathered in out is
    // then dropped in favour of the report, marked with the prefix "error: ".
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      Vector_ptr v = ProblemDb_get_problems_at_indices(own, text, mask);
      for (uint64_t i = 0; i < Vector_size(v); ++i) {
        out += std::to_string(reinterpret_cast<NumberedProblem*>(Vector_get(v, i))->number) + " ";
      }
      // The caller owns the vector but not its elements: the problems still belong to the
      // database.
      Vector_destroy(v);
    });
    return ok ? out : "error: " + err_text();
  }

  ProblemDb_ptr own = nullptr;
  std::vector<ProblemDbAccessor_ptr> views;
};

TEST_F(ProblemDbTest, RemovedSlotStaysEmptyAndOtherIndicesKeepTheirPlace) {
  Problem_ptr p0 = added(0);
  Problem_ptr p1 = added(1);
  Problem_ptr p2 = added(2);
  EXPECT_EQ(Problem_get_owner_count(p1), 1);
  Problem_destroy(p1);  // refused while the database owns it
  EXPECT_EQ(ProblemDb_find_problem(own, p1), 1);

  // Removal answers the slot the problem was in, here 1, and -1 when it is not found, as in the
  // second attempt below.
  EXPECT_EQ(ProblemDb_remove_problem(own, p1), 1);
  // The size counts slots, including the emptied one, so indices 0 and 2 stay valid after the
  // removal.
  EXPECT_EQ(ProblemDb_get_size(own), 3);
  EXPECT_EQ(iterated(-1), (std::vector<int>{0, 2}));
  // Starting from a non-null problem proves that the null seen below was really returned by the
  // call. The empty error text then shows that reading an emptied slot is no error.
  Problem_ptr at1 = p0;
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { at1 = ProblemDb_get_problem_at(own, 1); }));
  EXPECT_EQ(at1, nullptr);
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(ProblemDb_get_problem_at(own, 2), p2);
  EXPECT_EQ(ProblemDb_remove_problem(own, p1), -1);
  EXPECT_EQ(ProblemDb_get_last_problem(own), p2);

  // An index past the end is an error; the views answer null instead.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ProblemDb_get_problem_at(own, 3); }));
  EXPECT_TRUE(has(err_text(), ": invalid problem index 3"));
  EXPECT_EQ(ProblemDbAccessor_get_problem_at_index(view(-1), 3), nullptr);
  EXPECT_EQ(ProblemDbAccessor_get_problem_at_index(view(-1), 1), nullptr);
}

TEST_F(ProblemDbTest, ViewsSeeTheirTagsAndEveryUntaggedProblem) {
  const int64_t mine = ProblemDb_get_tags(own, "mine");
  const int64_t theirs = ProblemDb_get_tags(own, "theirs");
  Problem_ptr untagged = added(0);
  Problem_ptr tagged = added(1);
  Problem_ptr other = added(2);
  ProblemDb_set_problem_tags(own, tagged, mine);
  ProblemDb_set_problem_tags(own, other, theirs);
  ProblemDbAccessor_ptr my_view = view(mine);
  ProblemDbAccessor_ptr their_view = view(theirs);

  // The view sees the problem with its own tag and the untagged one; slot 2 carries only the other
  // tag and reads as null.
  EXPECT_EQ(ProblemDbAccessor_count_problems(my_view), 2);
  EXPECT_EQ(ProblemDbAccessor_get_problem_at_index(my_view, 0), untagged);
  EXPECT_EQ(ProblemDbAccessor_get_problem_at_index(my_view, 2), nullptr);
  EXPECT_EQ(ProblemDbAccessor_get_problem_at_index(their_view, 1), nullptr);
  IntVector_ptr indices = ProblemDbAccessor_get_problem_indices(their_view);
  // The list holds database slots rather than positions within the view, hence 0 and 2 with the
  // hidden slot 1 left out. It is the caller's to destroy.
  ASSERT_EQ(IntVector_size(indices), 2u);
  EXPECT_EQ(IntVector_get(indices, 0), 0);
  EXPECT_EQ(IntVector_get(indices, 1), 2);
  IntVector_destroy(indices);
  int first = 0, last = 0;
  // Both ends of the range are inclusive and refer to visible problems: slot 2 exists but is
  // hidden, so the last index is 1.
  ProblemDbAccessor_get_indices_range(my_view, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(teld_ostream_text([&](OStream_ptr s) { ProblemDbAccessor_print(my_view, s, -1); }), "000: p0\n001: p1\n");

  // A view's clean leaves untagged problems; mask -1 takes every one.
  EXPECT_EQ(ProblemDbAccessor_clean(my_view), 1);
  EXPECT_EQ(ProblemDb_find_problem(own, untagged), 0);
  // The two left are the untagged problem and the one tagged for the other view.
  EXPECT_EQ(ProblemDb_remove_problems(own, -1), 2);
  EXPECT_EQ(ProblemDb_count_problems(own, -1), 0);
  // An empty view answers -1 for both ends, which keeps it apart from a view whose only problem is
  // in slot 0.
  ProblemDbAccessor_get_indices_range(my_view, &first, &last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

TEST_F(ProblemDbTest, TagNamesGetFreshBitsAndEqualMasksShareOneEntry) {
  // Each new name takes the next free bit, 1, 2 and then 4; asking for "a" again returns its old
  // bit and uses up none.
  EXPECT_EQ(ProblemDb_get_tags(own, "a"), 1);
  EXPECT_EQ(ProblemDb_get_tags(own, "b"), 2);
  EXPECT_EQ(ProblemDb_get_tags(own, "a"), 1);
  EXPECT_EQ(ProblemDb_get_tags(own, "c"), 4);
  EXPECT_TRUE(ProblemDb_tag_name_exists(own, "b"));
  EXPECT_FALSE(ProblemDb_tag_name_exists(own, "d"));
  EXPECT_STREQ(ProblemDb_tags_to_name(own, 2), "b");
  EXPECT_STREQ(ProblemDb_tags_to_name(own, 0), "no-tag");
  EXPECT_STREQ(ProblemDb_tags_to_name(own, -1), "all-tags");

  // Two problems set to one mask share its entry: renaming the entry's
  // mask moves both.
  Problem_ptr p = added(0);
  Problem_ptr q = added(1);
  ProblemDb_set_problem_tags(own, p, 24);
  ProblemDb_set_problem_tags(own, q, 24);
  // A mask can be in use without having a name, and its name is then null, unlike the fixed texts
  // for 0 and -1.
  EXPECT_EQ(ProblemDb_tags_to_name(own, 24), nullptr);
  // The answer is the mask the name had before: 0 for a new name, then 24 when "pair" moves to 40.
  EXPECT_EQ(ProblemDb_set_tags(own, "pair", 24), 0);
  EXPECT_EQ(ProblemDb_set_tags(own, "pair", 40), 24);
  EXPECT_EQ(ProblemDb_get_problem_tags(own, p), 40);
  EXPECT_EQ(ProblemDb_get_problem_tags(own, q), 40);
  // Changing one problem's tags must not touch the shared entry: p goes from 40 to 40 | 1 = 41,
  // then loses bit 8 and ends at 33, while q keeps 40.
  ProblemDb_add_problem_tags(own, p, 1);
  EXPECT_EQ(ProblemDb_get_problem_tags(own, p), 41);
  ProblemDb_remove_problem_tags(own, p, 8);
  EXPECT_EQ(ProblemDb_get_problem_tags(own, p), 33);
  EXPECT_EQ(ProblemDb_get_problem_tags(own, q), 40);
}

TEST_F(ProblemDbTest, TagBitsEndWithAnInternalErrorNotAnOverflow) {
  int64_t tag = 0;
  // The 31 calls hand out bits 0 to 30, so the last good tag is 1 << 30 and the next request has
  // to fail.
  for (int k = 0; k < 31; ++k) tag = ProblemDb_new_tag(own);
  EXPECT_EQ(tag, int64_t{1} << 30);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { tag = ProblemDb_new_tag(own); }));
  EXPECT_TRUE(has(err_text(), "*** internal error ***"));
  // A new name then fails the same way, the table untouched.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ProblemDb_get_tags(own, "late"); }));
  EXPECT_FALSE(ProblemDb_tag_name_exists(own, "late"));
}

TEST_F(ProblemDbTest, IndexListsSelectRangesInTokenOrder) {
  // After this setup slot 0 is untagged, slot 1 is empty, slot 2 has tag 4 and slot 3 has tag 8.
  // The valid index range is still [0,3], because the removal does not shrink the database.
  for (int k = 0; k < 4; ++k) added(k);
  ProblemDb_set_problem_tags(own, ProblemDb_get_problem_at(own, 2), 4);
  ProblemDb_set_problem_tags(own, ProblemDb_get_problem_at(own, 3), 8);
  ProblemDb_remove_problem(own, ProblemDb_get_problem_at(own, 1));
  const struct {
    const char* text;
    int64_t mask;
    std::string want;
  } cases[] = {
      {"0,2-3", -1, "0 2 3 "},
      {"3:0,0", -1, "3 0 0 "},
      {"0-3", -1, "0 2 3 "},  // the emptied slot is skipped
      {"0-3", 4, "2 "},       // untagged problems do not match a mask here
      {"3-2", -1, "error: Range error: 3-2\n"},
      {"0,x", -1, "error: Error: string \"x\" is not valid. An integer was expected.\n"},
      {"1,4", -1, "error: Problem index 4 is not valid (must be in the range [0,3])\n"},
  };
  for (const auto& c : cases) {
    const std::string got = selected(c.text, c.mask);
    // For an expected error only the part after the seven characters of "error: " is looked for
    // inside the report, so other text around the message does not matter; a successful selection
    // must match exactly.
    if (c.want.rfind("error: ", 0) == 0) {
      EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.text;
      EXPECT_TRUE(has(got, c.want.substr(7))) << c.text << ": " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

TEST_F(ProblemDbTest, CopiesAreOwnedByNoDatabaseAndBasePrintIsAnInternalError) {
  // This is a plain base problem with no print of its own; the database owns it from the next line
  // on and releases it in TearDown.
  Problem_ptr bare = Problem_create(env);
  ProblemDb_add_problem(own, bare);
  Problem_ptr copy = Problem_copy(bare);
  EXPECT_EQ(Problem_get_owner_count(bare), 1);
  EXPECT_EQ(Problem_get_owner_count(copy), 0);
  EXPECT_EQ(copy->print, bare->print);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { teld_ostream_text([&](OStream_ptr s) { Problem_print(copy, s); }); }));
  EXPECT_TRUE(has(err_text(), "Virtual Method Problem_print had to be implemented in derived class"));
  // The copy has an owner count of 0, so the test has to free it, and the destruction is not
  // refused as it is for an owned problem.
  Problem_destroy(copy);
}

}  // namespace
