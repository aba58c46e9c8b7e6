// The bit gates, the equality chain and the word circuits of the word
// clausifier on a recording sink: folding cases make no literal and no
// clause, fresh cases write their defining clauses.

#include "smt/theory/bv/bitblast_test_util.h"

namespace zolt::bvtest {
namespace {

class GateTest : public ::testing::Test {
 protected:
  TermManager m;
  bv::WordClausifier wc{&m, nullptr};
  RecordingSink sink;

  // Every case here folds: no fresh literal, no clause.
  void expect_nothing_written() {
    EXPECT_EQ(sink.next_lit, 2);
    EXPECT_TRUE(sink.clauses.empty());
  }
};

TEST_F(GateTest, FoldingCasesWriteNothing) {
  const BvLit a = L(20), b = L(21), c = L(22);
  struct Case {
    const char* what;
    BvLit got;
    BvLit want;
  };
  const Case cases[] = {
      {"and a -a", wc.bit_and(&sink, a, -a), l_false},
      {"and a a", wc.bit_and(&sink, a, a), a},
      {"and T F", wc.bit_and(&sink, l_true, l_false), l_false},
      {"and F a", wc.bit_and(&sink, l_false, a), l_false},
      {"and a F", wc.bit_and(&sink, a, l_false), l_false},
      {"and T b", wc.bit_and(&sink, l_true, b), b},
      {"and a T", wc.bit_and(&sink, a, l_true), a},
      {"or a -a", wc.bit_or(&sink, a, -a), l_true},
      {"or a a", wc.bit_or(&sink, a, a), a},
      {"or T a", wc.bit_or(&sink, l_true, a), l_true},
      {"or a T", wc.bit_or(&sink, a, l_true), l_true},
      {"or F b", wc.bit_or(&sink, l_false, b), b},
      {"or a F", wc.bit_or(&sink, a, l_false), a},
      {"xor a a", wc.bit_xor(&sink, a, a), l_false},
      {"xor a -a", wc.bit_xor(&sink, a, -a), l_true},
      {"xor F b", wc.bit_xor(&sink, l_false, b), b},
      {"xor T b", wc.bit_xor(&sink, l_true, b), -b},
      {"xor a F", wc.bit_xor(&sink, a, l_false), a},
      {"xor a T", wc.bit_xor(&sink, a, l_true), -a},
      {"xor T T", wc.bit_xor(&sink, l_true, l_true), l_false},
      {"ite F a b", wc.bit_ite(&sink, l_false, a, b), b},
      {"ite T a b", wc.bit_ite(&sink, l_true, a, b), a},
      {"ite c a a", wc.bit_ite(&sink, c, a, a), a},
      {"ite c T F", wc.bit_ite(&sink, c, l_true, l_false), c},
      {"ite c F T", wc.bit_ite(&sink, c, l_false, l_true), -c},
      {"not a", wc.bit_not(a), -a},
      {"not T", wc.bit_not(l_true), l_false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.got, k.want) << k.what;
  }
  expect_nothing_written();
}

TEST_F(GateTest, FreshCasesWriteTheirDefinitions) {
  const BvLit a = L(20), b = L(-21), c = L(22);
  const BvLit x = wc.bit_and(&sink, a, b);
  EXPECT_EQ(sink.clauses, (std::vector<Word>{{-a, -b, x}, {a, -x}, {b, -x}}));
  sink.clauses.clear();
  const BvLit y = wc.bit_or(&sink, a, b);
  EXPECT_EQ(sink.clauses, (std::vector<Word>{{-a, y}, {-b, y}, {a, b, -y}}));
  sink.clauses.clear();
  const BvLit z = wc.bit_xor(&sink, a, b);
  EXPECT_EQ(sink.clauses, (std::vector<Word>{{-a, -b, -z}, {a, b, -z}, {-a, b, z}, {a, -b, z}}));
  sink.clauses.clear();
  const BvLit t = wc.bit_ite(&sink, c, a, b);
  EXPECT_EQ(sink.clauses, (std::vector<Word>{{-c, -a, t}, {-c, a, -t}, {c, -b, t}, {c, b, -t}}));
  EXPECT_EQ(std::vector<BvLit>({x, y, z, t}), std::vector<BvLit>({L(2), L(3), L(4), L(5)}));
  // No sharing of equal gates: a second call makes another literal.
  EXPECT_EQ(wc.bit_and(&sink, a, b), L(6));
}

TEST_F(GateTest, EqualityChain) {
  const BvLit x = L(20), y = L(21), p = L(30);
  const Word one_x{x}, one_y{y};
  EXPECT_EQ(wc.word_equal(&sink, &one_x, &one_y, p), p);
  EXPECT_EQ(sink.clauses, (std::vector<Word>{{-x, y, -p}, {x, -y, -p}, {-x, -y, p}, {x, y, p}}));
  EXPECT_EQ(sink.next_lit, 2);
  sink.clauses.clear();

  // Complementary at one position: false whatever the other bits.
  const Word a{L(20), L(22), L(23)}, b{L(21), L(-22), L(24)};
  EXPECT_EQ(wc.word_equal(&sink, &a, &b, l_undef), l_false);
  sink.clauses.clear();
  sink.next_lit = 2;
  const Word c{l_true, L(22), l_false}, d{l_false, L(-22), L(25)};
  EXPECT_EQ(wc.word_equal(&sink, &c, &d, l_undef), l_false);
  expect_nothing_written();
  EXPECT_EQ(wc.word_equal(&sink, &a, &a, l_undef), l_true);
  const Word none;
  EXPECT_EQ(wc.word_equal(&sink, &none, &none, p), l_true);
  const Word e{l_true, L(22)}, f{l_true, L(22)};
  EXPECT_EQ(wc.word_equal(&sink, &e, &f, p), l_true);
  // A constant against a literal costs no literal: that bit is the result.
  const Word g{l_true}, h{y};
  EXPECT_EQ(wc.word_equal(&sink, &g, &h, p), y);
  expect_nothing_written();
}

TEST_F(GateTest, ShiftersSaturateOnLargeAmounts) {
  const Word x{L(20), L(21), L(22), L(23), L(24), L(25), L(26), L(27)};
  // Amount bit 3 (weight 8) is set: every bit leaves the word.
  const Word s{L(30), L(31), L(32), l_true, L(33), L(34), L(35), L(36)};
  Word* r = wc.word_sl(&sink, &x, &s);
  EXPECT_EQ(*r, Word(8, l_false));
  wc.give_back(r);
  r = wc.word_sr(&sink, &x, &s, true);
  EXPECT_EQ(*r, Word(8, L(27)));
  wc.give_back(r);
  // A constant amount folds every stage.
  sink.clauses.clear();
  sink.next_lit = 2;
  const Word two{l_false, l_true, l_false, l_false, l_false, l_false, l_false, l_false};
  r = wc.word_sr(&sink, &x, &two, false);
  EXPECT_EQ(*r, (Word{L(22), L(23), L(24), L(25), L(26), L(27), l_false, l_false}));
  wc.give_back(r);
  expect_nothing_written();
}

// The term hooks on words of variables: the examples that show the layout.
class HookTest : public BitBlastFixture {
 protected:
  HookTest() { rec.next_lit = 100; }
  // None of these hooks writes a clause.
  Word blast(const Term_* t) {
    wc->bit_blast(t, &rec);
    Word w;
    EXPECT_TRUE(wc->get_bits(t, w));
    EXPECT_TRUE(rec.clauses.empty()) << t->to_str();
    return w;
  }
  RecordingSink rec;
};

TEST_F(HookTest, LayoutOfShiftsExtensionsConcatAndRotation) {
  const Term_* x4 = var("x4", 4);
  const Word x = blast(x4);
  ASSERT_EQ(x, (Word{L(100), L(101), L(102), L(103)}));
  EXPECT_EQ(blast(m.make_bv_lshr(x4, bvnum(4, 4))), Word(4, l_false));
  EXPECT_EQ(blast(m.make_bv_lshr(x4, bvnum(15, 4))), Word(4, l_false));
  EXPECT_EQ(blast(m.make_bv_ashr(x4, bvnum(4, 4))), Word(4, x[3]));
  EXPECT_EQ(blast(m.make_bv_lshl(x4, bvnum(1, 4))), (Word{l_false, x[0], x[1], x[2]}));
  EXPECT_EQ(blast(m.make_bv_rotate_left(1, x4)), (Word{x[3], x[0], x[1], x[2]}));
  EXPECT_EQ(blast(m.make_bv_rotate_right(1, x4)), (Word{x[1], x[2], x[3], x[0]}));
  // Rotating by the width or more rotates by the amount modulo the width.
  EXPECT_EQ(blast(m.make_bv_rotate_left(9, x4)), (Word{x[3], x[0], x[1], x[2]}));
  EXPECT_EQ(blast(m.make_bv_rotate_right(4, x4)), x);

  const Term_* b2 = var("b2", 2);
  const Word b = blast(b2);
  EXPECT_EQ(blast(m.make_bv_concat(x4, b2)), (Word{b[0], b[1], x[0], x[1], x[2], x[3]}));
  EXPECT_EQ(blast(m.make_bv_extract(2, 1, x4)), (Word{x[1], x[2]}));

  const Term_* y3 = var("y3", 3);
  const Word y = blast(y3);
  EXPECT_EQ(blast(m.make_bv_zero_extend(2, y3)), (Word{y[0], y[1], y[2], l_false, l_false}));
  EXPECT_EQ(blast(m.make_bv_sign_extend(2, y3)), (Word{y[0], y[1], y[2], y[2], y[2]}));
  EXPECT_EQ(blast(m.make_bv_not(y3)), (Word{-y[0], -y[1], -y[2]}));
}

}  // namespace
}  // namespace zolt::bvtest
