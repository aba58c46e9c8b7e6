// Delta-rationals: order, floor, text, sharing of cells, the infinities and
// the pool; arithmetic checked against pairs of GMP rationals.

#include "smt/theory/la/deltanumber.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

namespace zolt::la {
namespace {

QNumber dq(long n, long d = 1) { return QNumber(n, d); }

TEST(DNumber, OrderOfDeltaRationals) {
  // Each is strictly below the next.
  std::vector<DNumber> chain = {DNumber::minus_inf(), DNumber(dq(5, 2), 100), DNumber(3, -1),     DNumber(3, 0),
                                DNumber(3, 1),        DNumber(3, 2),          DNumber::plus_inf()};
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(cmp(chain[i], chain[j]), want) << chain[i] << " vs " << chain[j];
      EXPECT_EQ(cmp(chain[i], chain[j], true), want) << chain[i] << " vs " << chain[j];
    }
  }
  // Equal values in distinct cells, and the shared zero against a made 0.
  EXPECT_EQ(cmp(DNumber(3, 1), DNumber(3, 1)), 0);
  DNumber made(0, 0);
  EXPECT_EQ(cmp(DNumber(), made), 0);
  EXPECT_EQ(DNumber().repr(), DNumber::zero().repr());
  EXPECT_NE(made.repr(), DNumber::zero().repr());

  std::map<DNumber, int> ordered;
  for (std::size_t i = chain.size(); i-- > 0;) {
    ordered[chain[i]] = static_cast<int>(i);
  }
  int expect = 0;
  for (const auto& [key, index] : ordered) {
    EXPECT_EQ(index, expect++);
  }
}

TEST(DNumber, FloorAndText) {
  struct Case {
    DNumber d;
    QNumber floor;
  };
  const Case cases[] = {
      {DNumber(dq(5, 2), 1), dq(2)},   {DNumber(3, 0), dq(3)},          {DNumber(3, 1), dq(3)},
      {DNumber(3, -1), dq(2)},         {DNumber(dq(-5, 2), 0), dq(-3)}, {DNumber(-3, -1), dq(-4)},
      {DNumber(dq(-7, 3), 5), dq(-3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.d.floor(), c.floor) << c.d;
  }
  // An integral constant at the bottom of the machine range goes to the
  // big form when delta pulls it down.
  QNumber low(LONG_MIN + 1L);
  QNumber f = DNumber(low, -1).floor();
  EXPECT_TRUE(f.is_big());
  EXPECT_EQ(f, low - 1L);

  EXPECT_EQ(DNumber().to_str(), "<0,0>");
  EXPECT_EQ(DNumber(dq(3, 2), -2).to_str(), "<3/2,-2>");
  EXPECT_EQ(DNumber(5, 1).to_str(), "<5,1>");
  EXPECT_EQ(DNumber(dq(-7, 3)).to_str(), "<-7/3,0>");
  EXPECT_EQ(DNumber::plus_inf().to_str(), "+INF");
  EXPECT_EQ(DNumber::minus_inf().to_str(), "-INF");
  DNumber p = DNumber::plus_inf();
  DNumber m;
  m = DNumber::minus_inf();
  EXPECT_EQ(p.to_str(), "+INF");
  EXPECT_EQ(m.to_str(), "-INF");
  mpz_class big("123456789012345678901234567890");
  DNumber huge(QNumber(big, mpz_class(11)), QNumber(-big, mpz_class(1)));
  EXPECT_EQ(huge.to_str(), "<123456789012345678901234567890/11,-123456789012345678901234567890>");
}

TEST(DNumber, CellsAreSharedAndCounted) {
  DNumber a(1, 2);
  const DNumber::num_repr* cell = a.repr();
  EXPECT_EQ(cell->refcount, 1);
  {
    DNumber b = a;
    EXPECT_EQ(b.repr(), cell);
    EXPECT_EQ(cell->refcount, 2);
    // A shared cell is not changed in place: b keeps the old value.
    a += DNumber(10, 0);
    EXPECT_NE(a.repr(), cell);
    EXPECT_EQ(b.to_str(), "<1,2>");
    EXPECT_EQ(a.to_str(), "<11,2>");
    EXPECT_EQ(cell->refcount, 1);
  }
  // Unshared: in place, also when adding the number to itself.
  const DNumber::num_repr* own = a.repr();
  a += DNumber(1, 1);
  EXPECT_EQ(a.repr(), own);
  a += a;
  EXPECT_EQ(a.repr(), own);
  EXPECT_EQ(a.to_str(), "<24,6>");
  // Self-assignment of a sole owner keeps the cell alive.
  DNumber& alias = a;
  a = alias;
  EXPECT_EQ(a.repr(), own);
  EXPECT_EQ(own->refcount, 1);
  EXPECT_EQ(a.to_str(), "<24,6>");

  // The shared zero is never counted nor changed.
  DNumber z;
  int zero_count = DNumber::zero().repr()->refcount;
  z += DNumber(4, 0);
  EXPECT_EQ(DNumber::zero().to_str(), "<0,0>");
  EXPECT_EQ(DNumber::zero().repr()->refcount, zero_count);
  DNumber z2 = DNumber::zero();
  z2 = DNumber();
  EXPECT_EQ(DNumber::zero().repr()->refcount, zero_count);

  // The last release gives the slot back, and it is the next one handed out.
  const DNumber::num_repr* slot;
  {
    DNumber t(7, 7);
    slot = t.repr();
  }
  DNumber u(8, 8);
  EXPECT_EQ(u.repr(), slot);
}

TEST(DNumber, InfinitiesKeepTheirSign) {
  const DNumber& pinf = DNumber::plus_inf();
  const DNumber& minf = DNumber::minus_inf();
  DNumber x(3, 1);
  EXPECT_EQ((x + pinf).word(), pinf.word());
  EXPECT_EQ((x + minf).word(), minf.word());
  EXPECT_EQ((minf - x).word(), minf.word());
  EXPECT_EQ((pinf + x).word(), pinf.word());
  // Taking an infinity away gives the opposite one (it once gave +INF for
  // x - (+INF)).
  EXPECT_EQ((x - pinf).word(), minf.word());
  EXPECT_EQ((x - minf).word(), pinf.word());
  // Scaling by a negative rational flips the sign (it once kept it).
  EXPECT_EQ((pinf * dq(-1)).word(), minf.word());
  EXPECT_EQ((minf * dq(-1, 3)).word(), pinf.word());
  EXPECT_EQ((pinf * dq(2)).word(), pinf.word());
  EXPECT_EQ((minf * dq(1, 2)).word(), minf.word());
  EXPECT_THROW(pinf * dq(0), DNumber::error);
  EXPECT_EQ((x * dq(0)).to_str(), "<0,0>");
  // In place: an infinite right side replaces, an infinite left one stays.
  DNumber y(1, 0);
  y += minf;
  EXPECT_TRUE(y.is_minus_inf());
  y += DNumber(5, 0);
  EXPECT_TRUE(y.is_minus_inf());
  EXPECT_EQ(cmp(minf, x, true), -1);
  EXPECT_EQ(cmp(pinf, x, true), 1);
  EXPECT_EQ(cmp(x, minf), 1);
  EXPECT_EQ(cmp(minf, pinf), -1);
  EXPECT_EQ(cmp(pinf, pinf), 0);
}

TEST(DNumber, PoolChunksHold16384Cells) {
  // A pool like the numbers' own: chunks of 16384 slots in address order.
  DNumber::Pool pool(DNumber::chunk_cells, 1.0f, 0);
  std::vector<DNumber::num_repr*> got;
  for (std::size_t i = 0; i <= DNumber::chunk_cells; ++i) {
    got.push_back(pool.alloc());
  }
  for (std::size_t i = 1; i < DNumber::chunk_cells; ++i) {
    ASSERT_EQ(got[i], got[i - 1] + 1);
  }
  // The 16385th slot lies in a second chunk of the same size.
  EXPECT_TRUE(got.back() < got.front() || got.back() > got[DNumber::chunk_cells - 1]);
  EXPECT_EQ(pool.next_chunk_size(), DNumber::chunk_cells);
  EXPECT_EQ(DNumber::pool().next_chunk_size(), DNumber::chunk_cells);

  // Numbers beyond one chunk of the shared pool keep their values.
  std::vector<DNumber> many;
  for (int i = 0; i < 20000; ++i) {
    many.emplace_back(i, -i);
  }
  for (int i = 0; i < 20000; i += 997) {
    EXPECT_EQ(many[i].get_c(), QNumber(i));
    EXPECT_EQ(many[i].get_k(), QNumber(-i));
  }
}

// Random sums, differences, scalings and in-place sums, some shared, with
// parts that leave the machine words, against pairs of GMP rationals.
TEST(DNumber, ArithmeticMatchesRationalPairs) {
  std::mt19937_64 rng(8400);
  auto rnd = [&]() {
    static const long scales[] = {1, 1000, 1L << 40, 1L << 62};
    long s = scales[rng() % 4];
    long n = static_cast<long>(rng() % (2 * 97)) - 97;
    long d = 1 + static_cast<long>(rng() % 13);
    return QNumber(n) * QNumber(s) / QNumber(d);
  };
  auto mpq = [](const QNumber& x) { return x.to_mpq(); };
  struct Ref {
    mpq_class c, k;
  };
  std::vector<DNumber> nums;
  std::vector<Ref> refs;
  for (int i = 0; i < 8; ++i) {
    // Half of them without a delta part, as the bounds of integer problems.
    QNumber c = rnd(), k = i % 2 ? rnd() : QNumber(0);
    nums.emplace_back(c, k);
    refs.push_back({mpq(c), mpq(k)});
  }
  int big_seen = 0;
  for (int step = 0; step < 3000; ++step) {
    std::size_t i = rng() % nums.size(), j = rng() % nums.size();
    switch (rng() % 6) {
      case 0:
        nums[i] = nums[i] + nums[j];
        refs[i] = {refs[i].c + refs[j].c, refs[i].k + refs[j].k};
        break;
      case 1:
        nums[i] = nums[i] - nums[j];
        refs[i] = {refs[i].c - refs[j].c, refs[i].k - refs[j].k};
        break;
      case 2: {
        QNumber f = rnd();
        if (f.is_zero() || f.is_big()) {
          f = QNumber(-3, 2);
        }
        nums[i] = nums[j] * f;
        refs[i] = {refs[j].c * mpq(f), refs[j].k * mpq(f)};
        break;
      }
      case 3:
        nums[i] += nums[j];
        refs[i] = {refs[i].c + refs[j].c, refs[i].k + refs[j].k};
        break;
      case 4: {
        // In place only on an unshared cell: a sharer keeps its value
        // (checked below for every number); i may be j.
        QNumber f = rnd();
        nums[i].add_product(nums[j], f);
        const Ref r = refs[j];
        refs[i] = {refs[i].c + r.c * mpq(f), refs[i].k + r.k * mpq(f)};
        break;
      }
      default:
        nums[i] = nums[j];  // share a cell
        refs[i] = refs[j];
        break;
    }
    if (step % 50 == 0) {
      // Keep the magnitudes in check.
      std::size_t r = rng() % nums.size();
      QNumber c = rnd(), k = rnd();
      nums[r] = DNumber(c, k);
      refs[r] = {mpq(c), mpq(k)};
    }
    for (std::size_t t = 0; t < nums.size(); ++t) {
      big_seen += nums[t].get_c().is_big();
      ASSERT_EQ(mpq(nums[t].get_c()), refs[t].c) << "step " << step;
      ASSERT_EQ(mpq(nums[t].get_k()), refs[t].k) << "step " << step;
    }
  }
  EXPECT_GT(big_seen, 0) << "no part left the machine words";
}

}  // namespace
}  // namespace zolt::la
