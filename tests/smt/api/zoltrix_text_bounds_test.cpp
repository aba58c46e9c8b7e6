// Text that a short input can make huge or slow: a bit-vector value of a
// width given by a numeral, chains of sort definitions, a quantifier over
// very many variables; and SMT-LIB 1 benchmarks with let and flet labels
// written by the printer and read back.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"

#include <string>

using namespace zolt::testutil;

namespace {

class ZoltTextBoundsTest : public ZoltEnvTest {};

TEST_F(ZoltTextBoundsTest, AWideBitVectorValueIsWrittenAsShortAsItWasRead) {
  zolt_term t = zolt_from_smtlib2(env, "(declare-const a (_ BitVec 2147483647))(assert (= a (_ bv5 2147483647)))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  const std::string text = take_text(zolt_to_smtlib2(env, t));
  EXPECT_LT(text.size(), 1000u);
  EXPECT_NE(text.find("(_ bv5 2147483647)"), std::string::npos) << text;
  zolt_term back = zolt_from_smtlib2(env, text.c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(back)) << last_error();
  EXPECT_TRUE(same(back, t));
}

TEST_F(ZoltTextBoundsTest, SortDefinitionsThatDoubleTheirTextAreRefusedByThePrinter) {
  // Each sort names the one before twice: 40 definitions spell a sort of
  // about 2^40 words, while the sorts themselves are shared.
  std::string script = "(define-sort S0 () Int)";
  for (int i = 1; i <= 40; ++i) {
    script += "(define-sort S" + std::to_string(i) + " () (Array S" + std::to_string(i - 1) + " S" +
              std::to_string(i - 1) + "))";
  }
  script += "(declare-const v S40)(declare-const w S40)(assert (= v w))";
  zolt_term t = zolt_from_smtlib2(env, script.c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  EXPECT_EQ(take_text(zolt_to_smtlib2(env, t)), "<null>");
  EXPECT_EQ(last_error(), "a sort takes more than 1048576 characters to write");
  // A chain that stays small is written.
  zolt_term v3 = zolt_from_smtlib2(env,
                                   "(define-sort T1 () (Array Int Int))(define-sort T2 () (Array T1 T1))"
                                   "(define-sort T3 () (Array T2 T2))"
                                   "(declare-const u T3)(declare-const v3 T3)(assert (= u v3))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(v3)) << last_error();
  const std::string v3_text = take_text(zolt_to_smtlib2(env, v3));
  EXPECT_NE(v3_text.find("(Array (Array (Array Int Int) (Array Int Int))"), std::string::npos) << v3_text;
}

// Reading a quantifier costs the same per variable however many it binds.
TEST_F(ZoltTextBoundsTest, AQuantifierOverManyVariablesReads) {
  const int n = 100000;
  std::string script = "(assert (forall (";
  for (int i = 0; i < n; ++i) {
    script += "(x" + std::to_string(i) + " Int)";
  }
  script += ") (or (< x0 x99999) (< x99999 x0) (= x0 x" + std::to_string(n / 2) + "))))";
  zolt_term t = zolt_from_smtlib2(env, script.c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  // The innermost variable shadows nothing: the body names the right ones.
  const std::string repr = take_text(zolt_term_repr(t));
  EXPECT_EQ(repr.rfind("(`forall_int` 'x0 (`forall_int` 'x1 ", 0), 0u) << repr.substr(0, 40);
}

// The printer labels shared subterms with $ and ? and a number or a dotted
// prefix; the reader takes those labels back.
TEST_F(ZoltTextBoundsTest, SmtLib1BenchmarksWithLetAndFletLabelsRoundTrip) {
  zolt_term t = zolt_from_smtlib2(env,
                                  "(declare-const x Int)(declare-const p Bool)(declare-fun f (Int) Int)"
                                  "(assert (let ((s (+ (f x) 1)) (c (and p (< x 3))))"
                                  " (and (or c (= s x)) (or (not c) (< s (f s))))))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  const std::string text = take_text(zolt_to_smtlib1(env, t));
  ASSERT_NE(text, "<null>") << last_error();
  EXPECT_NE(text.find("(flet ($"), std::string::npos) << text;
  EXPECT_NE(text.find("(let (?"), std::string::npos) << text;
  zolt_term back = zolt_from_smtlib1(env, text.c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(back)) << last_error() << "\n" << text;
  EXPECT_TRUE(same(back, t)) << text;
}

}  // namespace
