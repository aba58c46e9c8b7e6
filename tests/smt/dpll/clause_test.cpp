// The clause record's word layout and printing, the size limit, and the
// growable array and variable heap the engine is built on.
#include "dpll_test_util.h"

#include "smt/dpll/heap.h"
#include "smt/dpll/reallocvector.h"

#include <sstream>

namespace {

using namespace zolt::dpll;

std::string str(const Clause& c) {
  std::ostringstream out;
  out << c;
  return out.str();
}

// Literal codes are twice the variable plus one when negated, so 6, 3 and 71 are 3, ~1 and ~35.
// The id, reference and abstraction words follow the literals, so their index moves with the
// clause size: the id is in w[4] here but in xw[3] for the two-literal clause below.
TEST(DpllClause, WordLayoutOfPlainAndExtendedRecords) {
  Clause* c = Clause_new(false, 5, {6, 3, 71}, false, true);
  const uint32_t* w = reinterpret_cast<const uint32_t*>(c);
  EXPECT_EQ(w[0], 3u);  // size, LBD 0
  EXPECT_EQ(w[1], 6u);
  EXPECT_EQ(w[3], 71u);
  EXPECT_EQ(w[4], 5u << 1);                                    // id, no extra words
  EXPECT_EQ(w[5], 1u | (1u << 31));                            // one reference, theory
  // Variable 35 wraps to bit 3, which variable 3 already set, so three variables leave only two
  // bits.
  EXPECT_EQ(w[6], (1u << 3) | (1u << 1) | (1u << (35 % 32)));  // abstraction of vars 3, 1, 35
  // The LBD shares word 0 with the size; an uncapped 300 would not fit its eight bits, hence the
  // check that the size is still 3.
  c->set_lbd(300);
  EXPECT_EQ(c->lbd(), 255u);  // capped
  EXPECT_EQ(c->size(), 3u);
  Clause_release(c);

  Clause* x = Clause_new(true, 9, {1, 4}, true, false);
  const uint32_t* xw = reinterpret_cast<const uint32_t*>(x);
  EXPECT_EQ(xw[3], (9u << 1) | 1u);
  EXPECT_EQ(xw[4], 1u | (1u << 30));  // learnt
  EXPECT_EQ(x->activity(), 0.0f);
  EXPECT_EQ(x->prep_state(), 0u);
  EXPECT_EQ(x->guard_var(), -1);
  x->set_prep_state(2);
  x->set_guard_var(7);
  EXPECT_EQ(str(*x), "C9L(~0 2 S:I L:7 lrnt:1)");
  Clause_release(x);
}

TEST(DpllClause, PrintsPlaceholderAndLearntClause) {
  // A record without the extra words still prints their fields, with the defaults S:A and L:-1.
  Clause* ph = Clause_new(false, -1, {}, false, false);
  EXPECT_EQ(str(*ph), "C-1( S:A L:-1 lrnt:0)");
  Clause_release(ph);
  dpll_test::Engine e;
  EXPECT_EQ(str(*e->get_theory_reason_placeholder()), "C-1( S:A L:-1 lrnt:0)");
  Clause* c = Clause_new(false, 7, {mk_lit(3, true), mk_lit(5)}, true, false);
  EXPECT_EQ(str(*c), "C7L(~3 5 S:A L:-1 lrnt:1)");
  Clause_release(c);
  Clause* t = Clause_new(false, 2, {mk_lit(0)}, false, true);
  EXPECT_EQ(str(*t), "C2T(0 S:A L:-1 lrnt:0)");
  Clause_release(t);
}

TEST(DpllClause, OverlongClauseIsRefused) {
  // This is 2^24 literals, one more than a 24-bit size can hold.
  std::vector<Lit> lits(16777216, 4);
  try {
    Clause_new(false, 0, lits, false, false);
    FAIL() << "no exception";
  } catch (const zolt::Exception& e) {
    EXPECT_STREQ(e.what(), "max clause size exceeded (size: 16777216, max: 16777215)");
  }
  lits.pop_back();
  Clause* c = Clause_new(false, 0, lits, false, false);  // the largest allowed
  EXPECT_EQ(c->size(), 16777215u);
  Clause_release(c);
}

TEST(DpllContainers, ReallocVectorGrowsByHalfPlusOneAndZeroFills) {
  zolt::ReallocVector<int> v;
  std::vector<std::size_t> caps;
  for (int i = 0; i < 20; ++i) {
    v.push_back(i + 1);
    if (caps.empty() || caps.back() != v.capacity()) {
      caps.push_back(v.capacity());
    }
  }
  // Each step is (3 * capacity + 1) / 2 rounded down, starting from 2: 5 gives 8, and 8 gives 12.
  EXPECT_EQ(caps, (std::vector<std::size_t>{2, 3, 5, 8, 12, 18, 27}));
  zolt::ReallocVector<int> g;
  g.grow_to(3);
  g.reserve(10);  // 3 -> 5 -> 8 -> 12
  EXPECT_EQ(g.capacity(), 12u);
  EXPECT_EQ(g[0] + g[1] + g[2], 0);
}

// Larger keys come first and equal keys fall back to the smaller index, so the pop order is fully
// determined. The keys are read through a pointer: after changing one, the caller must tell the
// heap with decrease or increase.
struct ByValue {
  const std::vector<double>* key;
  bool operator()(int a, int b) const { return (*key)[a] > (*key)[b] || ((*key)[a] == (*key)[b] && a < b); }
};

TEST(DpllContainers, HeapPopsInOrderAfterUpdatesAndFilter) {
  std::vector<double> key = {3, 1, 4, 1, 5, 9, 2, 6};
  zolt::Heap<ByValue> h(ByValue{&key});
  for (int v = 7; v >= 0; --v) {
    h.insert(v);
  }
  key[1] = 10;  // grows: moves up
  // "Decrease" refers to the heap order, not the number: a larger key sorts earlier.
  h.decrease(1);
  std::vector<int> order;
  while (!h.empty()) {
    order.push_back(h.remove_min());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 5, 7, 4, 2, 0, 6, 3}));
  EXPECT_FALSE(h.in_heap(3));
  // An index that was never inserted is simply reported as absent.
  EXPECT_FALSE(h.in_heap(100));

  for (int v = 0; v < 8; ++v) {
    h.insert(v);
  }
  // The predicate says what stays; the survivors 0, 2, 4 and 6 must still pop by key.
  h.filter([](int v) { return v % 2 == 0; });
  EXPECT_EQ(h.size(), 4u);
  EXPECT_FALSE(h.in_heap(5));
  order.clear();
  while (!h.empty()) {
    order.push_back(h.remove_min());
  }
  EXPECT_EQ(order, (std::vector<int>{4, 2, 0, 6}));
}

// The same order with the marker that lets the heap take its root out
// bottom-up.
struct ByValueTotal : ByValue {
  // True because ByValue breaks key ties by index, so two different entries never compare equal.
  static constexpr bool total = true;
};

// A random decision reads the heap at a random position: removing the root
// bottom-up must leave every entry where the sift-down from the root puts it,
// through inserts, removals, moves both ways and filters, ties included.
TEST(DpllContainers, BottomUpRemovalKeepsTheLayoutOfTheSiftDown) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    std::vector<double> key(64);
    uint64_t rng = seed;
    auto next = [&rng](uint64_t bound) {
      // The fixed seeds make every run repeat the same steps. The shift drops the low bits, which
      // are the weakest in this kind of generator.
      rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
      return (rng >> 33) % bound;
    };
    for (double& k : key) {
      k = static_cast<double>(next(8));  // few values: many ties on the key
    }
    zolt::Heap<ByValue> plain(ByValue{&key});
    zolt::Heap<ByValueTotal> fast(ByValueTotal{{&key}});
    for (int step = 0; step < 3000; ++step) {
      const int v = static_cast<int>(next(key.size()));
      switch (next(6)) {
        case 0:
        case 1:
          if (!plain.in_heap(v)) {
            plain.insert(v);
            fast.insert(v);
          }
          break;
        case 2:
        case 3:
          if (!plain.empty()) {
            ASSERT_EQ(plain.remove_min(), fast.remove_min());
          }
          break;
        case 4:
          if (plain.in_heap(v)) {
            // The direction is drawn once and the shared key changed once, then both heaps are
            // told before anything else reads them.
            const bool up = next(2) == 0;
            key[v] += up ? 1.0 : -1.0;
            up ? plain.decrease(v) : plain.increase(v);
            up ? fast.decrease(v) : fast.increase(v);
          }
          break;
        default:
          if (next(20) == 0) {
            // Drawn outside the predicates so that both heaps drop the same entries; with odd 0,
            // for example, 9 stays and 7 goes.
            const int odd = static_cast<int>(next(2));
            plain.filter([odd](int x) { return x % 2 == odd || x % 3 == 0; });
            fast.filter([odd](int x) { return x % 2 == odd || x % 3 == 0; });
          }
      }
      ASSERT_EQ(plain.size(), fast.size());
      // Pop order alone could not show a difference, since any valid heap over a total order pops
      // alike; only the slots reveal the layout.
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i], fast[i]) << "seed " << seed << " step " << step << " slot " << i;
      }
    }
  }
}

}  // namespace
