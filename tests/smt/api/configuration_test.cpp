// The configuration record: defaults, owner pointers and private copies.

#include "config_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zolt;
using testutil::changed_fields;
using testutil::misplaced_owners;
using testutil::record_fields;

TEST(Configuration, Defaults) {
  Configuration c;
  EXPECT_EQ(c.random_seed, 91648253);
  EXPECT_EQ(c.preprocessor.simplification, 55);
  EXPECT_TRUE(c.debug.api_call_trace_dump_config);
  // ASSERT ends the test here if the list has another length, because indexing an empty vector on
  // the next line would be undefined.
  ASSERT_EQ(c.debug.log_sections.size(), 1u);
  EXPECT_EQ(c.debug.log_sections[0], "");
  EXPECT_TRUE(misplaced_owners(c).empty());
}

TEST(Configuration, InnerEnginesStartFromTheirOwnDefaults) {
  Configuration c;
  const Configuration::Dpll& main = c.dpll;
  const Configuration::Dpll& bv = c.theory.bv.lazydpll;
  const Configuration::Dpll& fp = c.theory.fp.bv.lazydpll;
  EXPECT_EQ(main.branching_random_frequency, 0.001);

  EXPECT_EQ(bv.restart_strategy, 0);
  EXPECT_EQ(bv.branching_random_frequency, 0.0);
  EXPECT_EQ(bv.branching_cache_phase, 2);
  EXPECT_FALSE(bv.glucose_var_activity);
  EXPECT_FALSE(bv.glucose_learnt_minimization);

  EXPECT_EQ(fp.restart_strategy, 3);
  EXPECT_EQ(fp.branching_random_frequency, 0.01);
  EXPECT_EQ(fp.branching_cache_phase, 1);
  EXPECT_TRUE(fp.glucose_var_activity);
  EXPECT_TRUE(fp.glucose_learnt_minimization);

  EXPECT_EQ(c.theory.bv.bit_blast_mode, 1);
  EXPECT_EQ(c.theory.fp.bv.bit_blast_mode, 2);

  // Apart from those, the three engines agree member by member.
  testutil::Fields a, b, f;
  // The empty prefix gives the three lists the same field names, so changed_fields can pair the
  // engines member by member.
  testutil::dpll_fields(a, "", main);
  testutil::dpll_fields(b, "", bv);
  testutil::dpll_fields(f, "", fp);
  // Main starts at 0.001 and BV at 0.0, their one difference, so the other BV values checked above
  // hold for main too.
  EXPECT_EQ(changed_fields(a, b), (std::vector<std::string>{"branching_random_frequency"}));
  EXPECT_EQ(changed_fields(b, f),
            (std::vector<std::string>{"branching_cache_phase", "branching_random_frequency",
                                      "glucose_learnt_minimization", "glucose_var_activity", "restart_strategy"}));
}

TEST(Configuration, CopyToGivesAPrivateCopyWithItsOwnOwners) {
  Configuration src;
  // The values cover a plain number, a vector, a member several records deep and a QNumber, so a
  // copy that misses one kind shows up.
  src.random_seed = 7;
  src.debug.log_sections = {"a", "b"};
  src.theory.fp.bv.lazydpll.preprocessor.mode = 2;
  src.optimization.dpll.bisection_ratio = QNumber(3, 4);

  // The destination lives on the heap apart from the source, and starts
  // from other values, so that nothing of it is left over by chance.
  auto dst = std::make_unique<Configuration>();
  dst->verbosity = 9;
  src.copy_to(dst.get());

  // Values and owners are checked apart: equal values say nothing about where the owner pointers
  // lead.
  EXPECT_TRUE(changed_fields(record_fields(src), record_fields(*dst)).empty());
  EXPECT_TRUE(misplaced_owners(*dst).empty());
  EXPECT_TRUE(misplaced_owners(src).empty());

  // A snapshot of the source is taken before the destination is written, so storage shared by the
  // two would show as a change in the source.
  const testutil::Fields before = record_fields(src);
  dst->theory.fp.bv.lazydpll.restart_initial = 1;
  dst->debug.log_sections.clear();
  dst->optimization.dpll.bisection_ratio = QNumber(5);
  EXPECT_TRUE(changed_fields(before, record_fields(src)).empty());

  // Plain assignment copies the owners as they are: they still point into
  // the source, which is why instances copy with copy_to.
  Configuration plain;
  plain = src;
  // Owners exist on two levels: an engine points to its Configuration, and a preprocessor points
  // to its Dpll. Both are stale after assignment.
  EXPECT_EQ(plain.theory.fp.bv.lazydpll.owner, &src);
  EXPECT_EQ(plain.dpll.preprocessor.owner, &src.dpll);
}

// Copying one engine onto another must bring the values but leave both owner levels of the
// destination alone, within one record and across two.
TEST(Configuration, DpllCopyToKeepsTheDestinationOwner) {
  Configuration c;
  c.dpll.restart_strategy = 2;
  c.dpll.preprocessor.elimination_phase = 4;
  c.dpll.copy_to(&c.theory.bv.lazydpll);

  const Configuration::Dpll& d = c.theory.bv.lazydpll;
  EXPECT_EQ(d.restart_strategy, 2);
  EXPECT_EQ(d.preprocessor.elimination_phase, 4);
  EXPECT_EQ(d.owner, &c);
  EXPECT_EQ(d.preprocessor.owner, &d);

  Configuration other;
  // With a second record, an owner copied along would point to c instead of other.
  c.dpll.copy_to(&other.theory.fp.bv.lazydpll);
  EXPECT_EQ(other.theory.fp.bv.lazydpll.owner, &other);
  EXPECT_EQ(other.theory.fp.bv.lazydpll.preprocessor.owner, &other.theory.fp.bv.lazydpll);
}

}  // namespace
