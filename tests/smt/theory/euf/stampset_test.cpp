// The explanation's atom set: members once each in the order they came,
// emptied by a new epoch, and no stale member once the epoch wraps.

#include "euf_test_util.h"

#include "smt/theory/euf/eufstampset.h"

#include <random>

namespace euf_test {
namespace {

using zolt::euf::StampedTermSet;

std::vector<const Term_*> members(const StampedTermSet<uint8_t>& s) { return {s.begin(), s.end()}; }

// A term added once and then left alone through n clears is no member:
// 255 and more clears take an 8-bit epoch round to its old value.
TEST(StampedTermSet, NoStaleMemberAcrossEpochWrap) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  for (int n : {1, 2, 254, 255, 256, 509, 510, 511}) {
    SCOPED_TRACE(n);
    StampedTermSet<uint8_t> s;
    EXPECT_TRUE(s.insert(a));
    for (int i = 0; i < n; ++i) {
      s.clear();
      EXPECT_TRUE(s.empty());
    }
    EXPECT_TRUE(s.insert(b));
    EXPECT_TRUE(s.insert(a));
    EXPECT_FALSE(s.insert(b));
    EXPECT_EQ(members(s), (std::vector<const Term_*>{b, a}));
  }
}

// Against a plain list over many short queries (the epoch wraps several
// times, the stamps grow with later terms): same members, same order.
TEST(StampedTermSet, MatchesAListWithoutDuplicates) {
  Vocabulary v;
  std::vector<const Term_*> terms;
  for (int i = 0; i < 40; ++i) {
    terms.push_back(v.cnst("t" + std::to_string(i), v.U));
  }
  std::mt19937 rng(7);
  StampedTermSet<uint8_t> s;
  for (int query = 0; query < 1200; ++query) {
    std::vector<const Term_*> expect;
    const std::size_t pool = 1 + static_cast<std::size_t>(query) * terms.size() / 1200;
    const int steps = static_cast<int>(rng() % 12);
    for (int k = 0; k < steps; ++k) {
      const Term_* t = terms[rng() % pool];
      const bool fresh = std::find(expect.begin(), expect.end(), t) == expect.end();
      if (fresh) {
        expect.push_back(t);
      }
      ASSERT_EQ(s.insert(t), fresh) << "query " << query;
    }
    ASSERT_EQ(members(s), expect) << "query " << query;
    ASSERT_EQ(s.size(), expect.size());
    s.clear();
  }
}

}  // namespace
}  // namespace euf_test
