// Variable domains: the cases of intervals, words that wrap around,
// literals and undefined domains, and random domains of small integer
// ranges and 4-bit words against sets of their values: additions, union,
// intersection, containment, width and iteration.
#include <random>
#include <set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/utils/WordNumber.h"
#include "extension/core/simp/range_red/VarDomain.h"
#include "teld_test_capture.h"

namespace {

// Fixture that owns the domains of a test. domain() and the explicit push_back after each
// VarDomain_copy record them in made, and TearDown destroys whatever is listed there, so a test
// body must not destroy a domain itself. Intervals from RRInterval_create are not recorded and are
// destroyed where they are used.
class VarDomainTest : public ParserEnvTest {
 protected:
  // The domains were created from env, so they are destroyed before the base teardown runs.
  void TearDown() override {
    for (VarDomain_ptr d : made) VarDomain_destroy(d);
    made.clear();
    ParserEnvTest::TearDown();
  }
  VarDomain_ptr domain() {
    made.push_back(VarDomain_create(env));
    return made.back();
  }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  // The word of the value (taken modulo 2^width) of 4 bits by default.
  node_ptr word(bool is_signed, long long v, int width = 4) {
    // The value is brought into 0..2^width-1 in two steps because % keeps the sign of its left
    // operand: -7 with 4 bits stays -7, then becomes 9, the pattern 1001. The shift needs a width
    // below 63.
    const long long modulus = 1LL << width;
    long long m = v % modulus;
    if (m < 0) m += modulus;
    WordNumber_ptr w =
        WordNumberMgr_integer_to_word_number(MarvoEnv_get_word_number_mgr(env), static_cast<uint64_t>(m), width);
    // Signedness lives in the node type alone: word(true, -7) and word(false, 9) hold the same
    // number under different types.
    return NodeMgr_find_node(nodes, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                             reinterpret_cast<node_ptr>(w), Nil);
  }
  node_ptr atom(const char* name) {
    return NodeMgr_find_node(
        nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name)), Nil);
  }
  std::string text(VarDomain_ptr d) {
    TeldCapture c;
    VarDomain_print(d, c.file());
    // The printed text may still sit in the stream's buffer, so it is flushed before the capture
    // is read back.
    std::fflush(c.file());
    return c.text();
  }
  // The values of a domain in iteration order, as the printer prints them.
  std::vector<std::string> values(VarDomain_ptr d) {
    std::vector<std::string> out;
    VDIter it;
    // One iterator serves both loops: the outer steps over the intervals, the inner over the
    // values of the current one, and has to be restarted for each interval.
    for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
      for (VDIter_restart_value(&it); VDIter_is_valid_value(&it); VDIter_next_value(&it)) {
        char* s = sprint_node(MarvoEnv_get_wff_printer(env), VDIter_interval_value(&it));
        out.emplace_back(s);
        MMfree(s);
      }
    }
    return out;
  }
  std::string width_text(RRInterval_ptr i) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(env), RRInterval_compute_width(i));
    std::string out = s;
    MMfree(s);
    return out;
  }
  std::vector<VarDomain_ptr> made;
};

TEST_F(VarDomainTest, AdjoiningIntervalsMergeAndCoveredOnesChangeNothing) {
  VarDomain_ptr d = domain();
  // No integer lies between 3 and 4, so the two intervals become 1..6. Six values need three bits,
  // hence width 3.
  EXPECT_TRUE(VarDomain_add_interval(d, num(1), num(3)));
  EXPECT_TRUE(VarDomain_add_interval(d, num(4), num(6)));
  EXPECT_EQ(text(d), "VarDomain (width:3): { 1..6 }");
  VarDomain_ptr e = domain();
  VarDomain_add_interval(e, num(1), num(3));
  // 4 is missing between the intervals, so they stay apart; 3 + 2 = 5 values still need three
  // bits.
  EXPECT_TRUE(VarDomain_add_interval(e, num(5), num(6)));
  EXPECT_EQ(text(e), "VarDomain (width:3): { 1..3, 5..6 }");
  // The result tells whether the domain gained a value. 2..3 lies inside 1..3 and adds nothing,
  // while 0..10 swallows both intervals and gives eleven values, four bits.
  EXPECT_FALSE(VarDomain_add_interval(e, num(2), num(3)));
  EXPECT_TRUE(VarDomain_add_interval(e, num(0), num(10)));
  EXPECT_EQ(text(e), "VarDomain (width:4): { 0..10 }");
  VarDomain_ptr f = domain();
  VarDomain_add_interval(f, num(1), num(3));
  VarDomain_add_value(f, num(5));
  // A literal counts as one value next to the numbers: 3 + 1 + 1 = 5 gives width 3. Adding it
  // again reports no change.
  EXPECT_TRUE(VarDomain_add_value(f, atom("a")));
  EXPECT_FALSE(VarDomain_add_value(f, atom("a")));
  EXPECT_EQ(text(f), "VarDomain (width:3): { 1..3, 5, a }");
  VarDomain_ptr g = domain();
  VarDomain_add_interval(g, num(1), num(3));
  VarDomain_add_value(g, atom("a"));
  EXPECT_EQ(values(g), (std::vector<std::string>{"1", "2", "3", "a"}));
}

TEST_F(VarDomainTest, WordIntervalsWrapAroundTheirEndOfRange) {
  VarDomain_ptr u = domain();
  // A low bound above the high one runs through the end of the range: 14, 15, 0, 1. Iteration goes
  // by value, not from the low bound, so 0 and 1 come first.
  EXPECT_TRUE(VarDomain_add_interval(u, word(false, 14), word(false, 1)));
  EXPECT_EQ(values(u), (std::vector<std::string>{"0ud4_0", "0ud4_1", "0ud4_14", "0ud4_15"}));
  VarDomain_ptr s = domain();
  // Signed words wrap from 7 to -8, so 6 up to -7 covers 6, 7, -8 and -7.
  EXPECT_TRUE(VarDomain_add_interval(s, word(true, 6), word(true, -7)));
  EXPECT_EQ(values(s), (std::vector<std::string>{"-0sd4_8", "-0sd4_7", "0sd4_6", "0sd4_7"}));
  RRInterval_ptr all = RRInterval_create(env, word(false, 0), word(false, 15));
  // Sixteen values do not fit a 4-bit count, so the count comes back as a word one bit wider than
  // the bounds.
  EXPECT_EQ(width_text(all), "0ud5_16");
  RRInterval_destroy(all);
  struct Case {
    long long low, high;
    const char* count;
  };
  // The count is high - low + 1 whatever the signs: 5 - 3 + 1 = 3, -3 + 5 + 1 = 3, and 2 + 2 + 1 =
  // 5 across zero.
  for (const Case& c : {Case{3, 5, "0sd10_3"}, Case{-5, -3, "0sd10_3"}, Case{-2, 2, "0sd10_5"}}) {
    RRInterval_ptr i = RRInterval_create(env, word(true, c.low, 8), word(true, c.high, 8));
    EXPECT_EQ(width_text(i), c.count);
    RRInterval_destroy(i);
  }
}

TEST_F(VarDomainTest, IntersectionsAndTheUndefinedDomain) {
  VarDomain_ptr a = domain();
  VarDomain_add_interval(a, num(0), num(10));
  VarDomain_ptr b = domain();
  VarDomain_add_interval(b, num(0), num(3));
  VarDomain_add_interval(b, num(5), num(8));
  // Intersection changes its first argument in place. 4, 9 and 10 drop out, and the eight values
  // left need exactly three bits.
  VarDomain_intersection(a, b);
  EXPECT_EQ(text(a), "VarDomain (width:3): { 0..3, 5..8 }");
  VarDomain_ptr undef = domain();
  EXPECT_TRUE(VarDomain_set_undef(undef));
  EXPECT_FALSE(VarDomain_set_undef(undef));
  EXPECT_EQ(VarDomain_compute_width(undef), -1);
  // The undefined domain acts as the set of everything: it contains a but is not contained in it,
  // leaves a unchanged in an intersection, and swallows a in a union.
  EXPECT_TRUE(VarDomain_contains(undef, a));
  EXPECT_FALSE(VarDomain_contains(a, undef));
  EXPECT_TRUE(VarDomain_contains(a, a));
  VarDomain_intersection(a, undef);
  EXPECT_EQ(text(a), "VarDomain (width:3): { 0..3, 5..8 }");
  VarDomain_ptr c = VarDomain_copy(undef);
  made.push_back(c);
  // Starting from undefined, the intersection takes over the values of b.
  VarDomain_intersection(c, b);
  EXPECT_EQ(text(c), text(b));
  EXPECT_TRUE(VarDomain_union(a, undef));
  EXPECT_FALSE(VarDomain_union(a, undef));
  // Once undefined, the domain lists no values, reports -1 as its width and has no symbolic type.
  EXPECT_EQ(text(a), "VarDomain (width:-1, UNDEF): {  }");
  EXPECT_EQ(VarDomain_get_symb_type(a), nullptr);
  VarDomain_ptr point = domain();
  VarDomain_add_value(point, num(7));
  EXPECT_TRUE(VarDomain_is_singleton(point));
  VarDomain_add_value(point, num(8));
  EXPECT_FALSE(VarDomain_is_singleton(point));
  // A singleton needs exactly one value, so the empty domain is none; its width is 0, not the 1
  // that a single value gets.
  EXPECT_FALSE(VarDomain_is_singleton(domain()));
  EXPECT_EQ(VarDomain_compute_width(domain()), 0);
}

TEST_F(VarDomainTest, CountsBeyondSixtyFourBitsMakeTheDomainUndefined) {
  VarDomain_ptr d = domain();
  const int w = WordNumber_max_width();
  ASSERT_GE(w, 64);
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  auto w64 = [&](uint64_t v) {
    return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                             reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, v, 64)), Nil);
  };
  VarDomain_add_interval(d, w64(0), w64(UINT64_MAX));
  VDIter it;
  VarDomain_first(d, &it);
  // The interval holds 2^64 values, one more than a uint64_t can express, so the size reads as the
  // largest uint64_t.
  EXPECT_EQ(VDIter_interval_size(&it), UINT64_MAX);
  EXPECT_EQ(VarDomain_compute_width(d), -1);
  EXPECT_TRUE(VarDomain_is_undef(d));
}

TEST_F(VarDomainTest, BoundsOfTwoKindsAreAnErrorOfTheCall) {
  VarDomain_ptr d = domain();
  VarDomain_add_interval(d, num(1), num(2));
  // The bounds agree with each other here but not with the integers already in d; in the next call
  // the two bounds differ among themselves. ErrorMgr_protect returns false when the call raises an
  // error.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { VarDomain_add_interval(d, word(false, 1), word(false, 2)); }));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { VarDomain_add_interval(d, num(1), word(false, 2)); }));
  err_text();
  // The failed additions leave the domain as it was: two values, one bit.
  EXPECT_EQ(text(d), "VarDomain (width:1): { 1..2 }");
}

// ---- Random domains against sets of values ----

// A kind of values: integers in -6..6, or 4-bit unsigned or signed words
// (whose intervals may wrap around).
struct Kind {
  int kind;
  // Inclusive bounds. For words they must span the full 4-bit range, because add_random models a
  // wrapped interval as low..hi followed by lo..high.
  int lo, hi;
};

// Each random domain is shadowed by two sets, one of numbers and one of literal indices 0..2.
// Every operation is done on both sides and the results compared.
class VarDomainRandomTest : public VarDomainTest, public ::testing::WithParamInterface<int> {
 protected:
  node_ptr value_node(const Kind& k, int v) {
    return k.kind == NUMBER ? num(v) : word(k.kind == NUMBER_SIGNED_WORD, v);
  }
  // Adds a random interval (or literal) to both.
  bool add_random(std::mt19937& rng, const Kind& k, VarDomain_ptr d, std::set<int>& values, std::set<int>& lits) {
    if (rng() % 8 == 0) {
      const int l = static_cast<int>(rng() % 3);
      static const char* const kNames[] = {"a", "b", "c"};
      // The second member of insert's result says whether the literal was new, which is what the
      // domain has to report too.
      const bool grew = lits.insert(l).second;
      EXPECT_EQ(VarDomain_add_value(d, atom(kNames[l])), grew);
      return grew;
    }
    int low = k.lo + static_cast<int>(rng() % static_cast<unsigned>(k.hi - k.lo + 1));
    int high = k.lo + static_cast<int>(rng() % static_cast<unsigned>(k.hi - k.lo + 1));
    // Integers do not wrap, so the bounds are put in order. Words keep a low bound above the high
    // one, which makes the interval wrap.
    if (k.kind == NUMBER && low > high) std::swap(low, high);
    const std::size_t before = values.size();
    if (low <= high) {
      for (int v = low; v <= high; ++v) values.insert(v);
    } else {
      for (int v = low; v <= k.hi; ++v) values.insert(v);
      for (int v = k.lo; v <= high; ++v) values.insert(v);
    }
    const bool grew = VarDomain_add_interval(d, value_node(k, low), value_node(k, high));
    EXPECT_EQ(grew, values.size() != before);
    return grew;
  }
  // Walking a std::set gives ascending values, the order the domain iterates in, and the same
  // printer makes the texts comparable.
  std::vector<std::string> expected(const Kind& k, const std::set<int>& values, const std::set<int>& lits) {
    std::vector<std::string> out;
    for (int v : values) {
      char* s = sprint_node(MarvoEnv_get_wff_printer(env), value_node(k, v));
      out.emplace_back(s);
      MMfree(s);
    }
    (void)lits;
    return out;
  }
  // The values of the domain, literals by name, as a sorted list beside
  // the sorted numbers: literal order is insertion order.
  std::pair<std::vector<std::string>, std::set<std::string>> split(VarDomain_ptr d) {
    std::vector<std::string> numbers;
    std::set<std::string> literals;
    for (const std::string& v : values(d)) {
      if (v == "a" || v == "b" || v == "c") {
        literals.insert(v);
      } else {
        numbers.push_back(v);
      }
    }
    return {numbers, literals};
  }
  std::set<std::string> names(const std::set<int>& lits) {
    static const char* const kNames[] = {"a", "b", "c"};
    std::set<std::string> out;
    for (int l : lits) out.insert(kNames[l]);
    return out;
  }
  static int width_of(std::size_t count) {
    if (count == 0) return 0;
    int bits = 0;
    // The width is the number of bits of count - 1: five values give 4, binary 100, so 3 bits;
    // eight give 7, also 3. One value gives 0 bits and is raised to 1.
    for (std::size_t c = count - 1; c > 0; c >>= 1) ++bits;
    return bits < 1 ? 1 : bits;
  }
};

TEST_P(VarDomainRandomTest, OperationsAgreeWithSetsOfValues) {
  std::mt19937 rng(31110U + static_cast<unsigned>(GetParam()));
  const Kind kinds[] = {{NUMBER, -6, 6}, {NUMBER_UNSIGNED_WORD, 0, 15}, {NUMBER_SIGNED_WORD, -8, 7}};
  for (int round = 0; round < 60; ++round) {
    const Kind& k = kinds[round % 3];
    SCOPED_TRACE(round);
    VarDomain_ptr a = domain();
    VarDomain_ptr b = domain();
    std::set<int> va, vb, la, lb;
    // Zero to three additions, so empty domains take part as well.
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) add_random(rng, k, a, va, la);
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) add_random(rng, k, b, vb, lb);
    EXPECT_EQ(split(a).first, expected(k, va, la)) << text(a);
    EXPECT_EQ(split(a).second, names(la));
    EXPECT_EQ(VarDomain_compute_width(a), width_of(va.size() + la.size())) << text(a);
    EXPECT_EQ(VarDomain_is_empty(a), va.empty() && la.empty());
    // std::includes needs sorted ranges, which std::set provides. An empty b is contained in every
    // a.
    const bool contains = std::includes(va.begin(), va.end(), vb.begin(), vb.end()) &&
                          std::includes(la.begin(), la.end(), lb.begin(), lb.end());
    EXPECT_EQ(VarDomain_contains(a, b), contains) << text(a) << " " << text(b);
    // The intersection works on a copy because a is still needed unchanged for the union below.
    VarDomain_ptr meet = VarDomain_copy(a);
    made.push_back(meet);
    VarDomain_intersection(meet, b);
    std::set<int> vm, lm;
    for (int v : va) {
      if (vb.count(v) != 0) vm.insert(v);
    }
    for (int l : la) {
      if (lb.count(l) != 0) lm.insert(l);
    }
    EXPECT_EQ(split(meet).first, expected(k, vm, lm)) << text(a) << " & " << text(b) << " = " << text(meet);
    EXPECT_EQ(split(meet).second, names(lm));
    std::set<int> vu = va, lu = la;
    vu.insert(vb.begin(), vb.end());
    lu.insert(lb.begin(), lb.end());
    const bool grows = vu.size() != va.size() || lu.size() != la.size();
    // The union changes a itself, while va and la keep the state before it; growth is judged by
    // comparing their sizes with those of the merged sets.
    EXPECT_EQ(VarDomain_union(a, b), grows);
    EXPECT_EQ(split(a).first, expected(k, vu, lu)) << text(a);
    EXPECT_EQ(split(a).second, names(lu));
    EXPECT_TRUE(VarDomain_contains(a, b));
    EXPECT_TRUE(VarDomain_contains(a, meet));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, VarDomainRandomTest, ::testing::Values(0, 1, 2));

}  // namespace
