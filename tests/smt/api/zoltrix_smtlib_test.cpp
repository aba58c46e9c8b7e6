// Flat-interface SMT-LIB conversions and the instance's SMT-LIB operations:
// list scripts written and read back, terms and scripts read, the errors of
// printers, parsers and FILEs, hostile names kept inside their symbols, and
// z3 reading the scripts written here and agreeing on their status.

#include "smt/api/environment.h"
#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "zoltrix_test_util.h"
#include "../solver_process.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace zolt::testutil;

namespace {

// Terms are written as SMT-LIB text through the flat interface, read back and compared with the
// originals, so most round trips end in a check with same. SetUp makes two rational and two
// Boolean constants in env, and many scripts below use their names without declaring them, so the
// reader has to find them in that env. Lists that the readers hand out belong to the caller, who
// releases them with zolt_free. For streams and dumps the tests go past the flat interface to the
// instance behind env.
class ZoltSmtlibTest : public ZoltEnvTest {
 protected:
  void SetUp() override {
    // The calls below need env, which this class does not create itself, so the base set-up has to
    // come first.
    ZoltEnvTest::SetUp();
    zolt_type r = zolt_get_rational_type(env);
    x = constant("x", r);
    y = constant("y", r);
    p = constant("p", zolt_get_bool_type(env));
    q = constant("q", zolt_get_bool_type(env));
  }
  // The pointer is borrowed from the env's record: do not delete it, and do not use it after env
  // is gone.
  zolt::Environment* inst() { return zolt::flat::rec(env)->instance.get(); }
  zolt_term x{}, y{}, p{}, q{};
};

TEST_F(ZoltSmtlibTest, EmptyNamedListIsHeaderAndAssertTrue) {
  // With a count of 0 both arrays may be null. The text still holds an assertion, so it reads back
  // as the formula true.
  EXPECT_EQ(take_text(zolt_named_list_to_smtlib2(env, 0, nullptr, nullptr)),
            "(set-info :source |printed by Zoltrix|)\n(assert true)\n");
}

TEST_F(ZoltSmtlibTest, NamedListRoundTrips) {
  zolt_term a = zolt_make_leq(env, x, y);
  zolt_term b = zolt_make_and(env, p, q);
  // Names are local arrays because the interface takes char**, to which string literals do not
  // convert.
  char n0[] = "alpha", n1[] = "beta";
  char* names[] = {n0, n1};
  zolt_term terms[] = {a, b};
  std::string text = take_text(zolt_named_list_to_smtlib2(env, 2, names, terms));
  size_t n = 0;
  char** got_names = nullptr;
  zolt_term* got_terms = nullptr;
  ASSERT_EQ(zolt_named_list_from_smtlib2(env, text.c_str(), &n, &got_names, &got_terms), 0) << last_error();
  ASSERT_EQ(n, 2u);
  EXPECT_STREQ(got_names[0], "alpha");
  EXPECT_STREQ(got_names[1], "beta");
  EXPECT_TRUE(same(got_terms[0], a));
  EXPECT_TRUE(same(got_terms[1], b));
  // Every name is an allocation of its own beside the two arrays; the terms are plain handles and
  // are not released one by one.
  for (size_t i = 0; i < n; ++i) {
    zolt_free(got_names[i]);
  }
  zolt_free(got_names);
  zolt_free(got_terms);

  // The annotated form with (named, a) writes the same text.
  char k[] = "named", v[] = "alpha";
  // Annotations are one flat array of key and value per term. The count is 1, so just terms[0] is
  // written although the array holds two.
  char* strings[] = {k, v};
  char* one_name[] = {n0};
  EXPECT_EQ(take_text(zolt_annotated_list_to_smtlib2(env, 1, terms, strings)),
            take_text(zolt_named_list_to_smtlib2(env, 1, one_name, terms)));
}

TEST_F(ZoltSmtlibTest, AnnotatedListReadsInTermOrderWithoutColons) {
  // A term comes back once per annotation: d1 has two and d2 has one, so the entries are (and u
  // v), (and u v), (or u v). The final assert has no annotation and adds none.
  const char* script =
      "(declare-fun u () Bool)(declare-fun v () Bool)\n"
      "(define-fun d1 () Bool (! (and u v) :k1 one :k2 two))\n"
      "(define-fun d2 () Bool (! (or u v) :named a))\n(assert true)\n";
  size_t n = 0;
  zolt_term* terms = nullptr;
  char** strings = nullptr;
  ASSERT_EQ(zolt_annotated_list_from_smtlib2(env, script, &n, &terms, &strings), 0) << last_error();
  ASSERT_EQ(n, 3u);
  // Two strings per entry: n = 3 gives 6, key before value.
  std::vector<std::string> s(strings, strings + 6);
  EXPECT_EQ(s, (std::vector<std::string>{"k1", "one", "k2", "two", "named", "a"}));
  EXPECT_TRUE(same(terms[0], terms[1]));
  EXPECT_FALSE(same(terms[1], terms[2]));
  for (int i = 0; i < 6; ++i) {
    zolt_free(strings[i]);
  }
  zolt_free(strings);
  zolt_free(terms);

  // No annotations: count 0 and arrays still to release.
  ASSERT_EQ(zolt_annotated_list_from_smtlib2(env, "(assert p)", &n, &terms, &strings), 0) << last_error();
  // n still held 3 from the call before, so this also shows that the count is written when nothing
  // is found.
  EXPECT_EQ(n, 0u);
  zolt_free(strings);
  zolt_free(terms);
}

// A name or annotation that would close its annotation and add commands is
// written as one quoted symbol, or refused when it cannot be one.
TEST_F(ZoltSmtlibTest, HostileNamesStayInsideTheirSymbol) {
  char bad[] = "a) (assert false";
  char* names[] = {bad};
  zolt_term terms[] = {p};
  std::string text = take_text(zolt_named_list_to_smtlib2(env, 1, names, terms));
  ASSERT_NE(text, "<null>") << last_error();
  zolt_term f = zolt_from_smtlib2(env, text.c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(f)) << last_error();
  // The named definition asserts nothing, so the script stands for true; an assert false that got
  // out of the name would make it false.
  EXPECT_TRUE(same(f, zolt_make_true(env)));
  size_t n = 0;
  char** got_names = nullptr;
  zolt_term* got_terms = nullptr;
  ASSERT_EQ(zolt_named_list_from_smtlib2(env, text.c_str(), &n, &got_names, &got_terms), 0) << last_error();
  ASSERT_EQ(n, 1u);
  // The name comes back without the bars that quoted it in the text.
  EXPECT_STREQ(got_names[0], bad);
  zolt_free(got_names[0]);
  zolt_free(got_names);
  zolt_free(got_terms);

  // A bar cannot stand inside a quoted symbol, since |a|b| would end after the a, so this name has
  // no written form and the result is null.
  char bar[] = "a|b";
  names[0] = bar;
  EXPECT_EQ(zolt_named_list_to_smtlib2(env, 1, names, terms), nullptr);
  // Quoting does not help a keyword as it helps a symbol. The value here is harmless, so the key
  // is what gets refused.
  char key[] = "k) (assert false", val[] = "v";
  char* strings[] = {key, val};
  EXPECT_EQ(zolt_annotated_list_to_smtlib2(env, 1, terms, strings), nullptr);
  EXPECT_NE(last_error().find("keyword"), std::string::npos);
}

TEST_F(ZoltSmtlibTest, ScriptsAndTermsRead) {
  zolt_term f = zolt_from_smtlib2(env, "(assert p)\n(assert q)\n");
  EXPECT_TRUE(same(f, zolt_make_and(env, p, q)));
  // Scopes keep what is asserted in them until their pop.
  f = zolt_from_smtlib2(env, "(assert p)(push 1)(assert q)");
  EXPECT_TRUE(same(f, zolt_make_and(env, p, q))) << last_error();
  EXPECT_TRUE(same(zolt_from_smtlib2(env, "(assert p)(push 1)(assert q)(pop 1)"), p));

  EXPECT_TRUE(same(zolt_from_string(env, "x"), x));
  EXPECT_TRUE(same(zolt_from_string(env, "p q"), zolt_make_and(env, p, q)));
  // A comment runs to the end of its line and would swallow whatever is put after the text.
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_string(env, "p ; a comment")));
  // Text that would close the internal command and run its own.
  zolt_term injected = zolt_from_string(env, "p)) (declare-fun z () Bool) (assert (and z");
  EXPECT_TRUE(ZOLT_ERROR_TERM(injected));
  // z is what the refused text tried to declare; that it is still unknown shows that the
  // declaration did not take effect.
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_string(env, "z")));
}

TEST_F(ZoltSmtlibTest, PrintingModesAndTheirErrors) {
  zolt_term f = zolt_make_and(env, zolt_make_leq(env, x, y), p);
  // The plain printer is the extended one with no logic name and with the last flag at 0.
  EXPECT_EQ(take_text(zolt_to_smtlib2(env, f)), take_text(zolt_to_smtlib2_ext(env, f, nullptr, 0)));
  EXPECT_EQ(take_text(zolt_to_smtlib2_ext(env, f, "QF_LRA", 1)).rfind("(set-logic QF_LRA)\n", 0), 0u);

  zolt_term v = zolt_make_variable(env, "v", zolt_get_rational_type(env));
  zolt_term quant = zolt_make_forall(env, v, zolt_make_leq(env, v, x));
  FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  // The first call prints without defines and is refused for the quantifier; the second passes 1
  // and succeeds on the same term.
  EXPECT_EQ(zolt_to_smtlib2_file(env, quant, tmp), -1);
  EXPECT_EQ(last_error(), "printing without use-defines is not supported for quantified formulas");
  EXPECT_EQ(zolt_to_smtlib2_ext_file(env, quant, nullptr, 1, tmp), 0) << last_error();
  std::fclose(tmp);
  // A new file, so that it holds one script and nothing from the calls above. After writing, the
  // position is at the end, hence the rewind before reading.
  tmp = std::tmpfile();
  ASSERT_EQ(zolt_to_smtlib2_ext_file(env, quant, nullptr, 1, tmp), 0) << last_error();
  std::rewind(tmp);
  zolt_term back = zolt_from_smtlib2_file(env, tmp);
  EXPECT_FALSE(ZOLT_ERROR_TERM(back)) << last_error();
  std::fclose(tmp);

  std::vector<const zolt::Term_*> three(3, zolt::flat::T(p));
  std::vector<zolt::Environment::Annotation> two(2, {"named", "a"});
  std::ostringstream out;
  try {
    inst()->to_smt2_script(out, three, two);
    ADD_FAILURE() << "no error";
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "terms and annotations must have the same size");
  }
  // The sizes, 3 terms against 2 annotations, are compared before the first byte is written, so a
  // refused call leaves no partial script.
  EXPECT_EQ(out.str(), "");
}

// Writes that the FILE refuses are errors, not successes.
TEST_F(ZoltSmtlibTest, UnwritableTargetsAreReported) {
  // Writes to this device fail for lack of space. A short text may sit in the FILE's buffer until
  // a flush, so a writer has to flush before it can report the failure.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  zolt_term f = zolt_make_and(env, p, q);
  EXPECT_EQ(zolt_to_smtlib2_file(env, f, full), -1);
  // The SMT-LIB 1 writer reports failure as 1, where the SMT-LIB 2 writers return -1.
  EXPECT_EQ(zolt_to_smtlib1_file(env, f, full), 1);
  char n0[] = "a";
  char* names[] = {n0};
  EXPECT_EQ(zolt_named_list_to_smtlib2_file(env, 1, names, &f, full), -1);
  std::fclose(full);

  ASSERT_EQ(zolt_assert_formula(env, f), 0);
  // The first path fails on opening, the second opens and fails on writing; both must give -1.
  EXPECT_EQ(inst()->dump_assertion_stack_smtlib("/nonexistent-dir/dump.smt2"), -1);
  EXPECT_EQ(inst()->dump_assertion_stack_smtlib("/dev/full"), -1);
}

TEST_F(ZoltSmtlibTest, AssertionStackListingMarksBacktrackPoints) {
  ASSERT_EQ(zolt_assert_formula(env, p), 0);
  ASSERT_EQ(zolt_assert_formula(env, q), 0);
  ASSERT_EQ(zolt_push_backtrack_point(env), 0);
  ASSERT_EQ(zolt_assert_formula(env, zolt_make_leq(env, x, y)), 0);
  std::ostringstream out;
  inst()->dump_assertion_stack(out);
  // Formulas come out in the order they were asserted, and the point pushed after p and q shows as
  // a line of its own with a 2.
  EXPECT_EQ(out.str(), "p\nq\n----- 2 -----\n(<= x y)\n\n");
}

// As a signed char, byte 0xff has the value -1, the same as eof, so a buffer that returns it
// unconverted would end the read after the c. The empty source in the middle must be passed over,
// not taken for the end.
TEST(MultiIstream, ReadsSourcesInTurnThroughByte255) {
  // The literal is split after \xff because d is a hex digit and would be read as part of the
  // escape. The length 3 counts c, 0xff and d.
  std::istringstream a("ab"), empty(""),
      b(std::string("c\xff"
                    "d",
                    3)),
      c("e");
  zolt::multi_istream all;
  all.append(a).append(empty).append(b).append(c);
  std::string got{std::istreambuf_iterator<char>(all), std::istreambuf_iterator<char>()};
  EXPECT_EQ(got, std::string("abc\xff"
                             "de",
                             6));
  zolt::multi_istream none;
  EXPECT_EQ(none.get(), std::char_traits<char>::eof());
}

TEST_F(ZoltSmtlibTest, SmtLib1InAndOutAndItsErrors) {
  zolt_term f = zolt_make_and(env, zolt_make_leq(env, x, y), p);
  std::string text = take_text(zolt_to_smtlib1(env, f));
  EXPECT_EQ(text.rfind("(benchmark ", 0), 0u) << last_error();
  FILE* tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  ASSERT_EQ(zolt_to_smtlib1_file(env, f, tmp), 0) << last_error();
  std::fclose(tmp);
  // The assumption and the formula are joined into one conjunction. p comes first here and second
  // in f, yet the result must be the same term.
  const char* bench =
      "(benchmark b :extrafuns ((x Real)) :extrafuns ((y Real)) :extrapreds ((p))\n"
      ":assumption p :formula (<= x y))\n";
  EXPECT_TRUE(same(zolt_from_smtlib1(env, bench), f)) << last_error();
  tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  std::fputs(bench, tmp);
  std::rewind(tmp);
  EXPECT_TRUE(same(zolt_from_smtlib1_file(env, tmp), f)) << last_error();
  std::fclose(tmp);
  // The text breaks off inside the formula, which must give the error term and a message.
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_smtlib1(env, "(benchmark b :formula (and p")));
  EXPECT_FALSE(last_error().empty());

  const char* values[] = {"red", "green"};
  zolt_type colour = zolt_get_enum_type(env, "colour", 2, values);
  zolt_term c1 = constant("c1", colour), c2 = constant("c2", colour);
  tmp = std::tmpfile();
  // An equality between enum constants has no SMT-LIB 1 output here: the writer returns 1 and
  // leaves a message.
  EXPECT_EQ(zolt_to_smtlib1_file(env, zolt_make_equal(env, c1, c2), tmp), 1);
  EXPECT_FALSE(last_error().empty());
  std::fclose(tmp);
}

// z3 reads the scripts written here and agrees with zolt on their status.
TEST_F(ZoltSmtlibTest, Z3AgreesOnWrittenScripts) {
  zolt_term a = zolt_make_leq(env, x, y);
  zolt_term b = zolt_make_leq(env, y, x);
  zolt_term v = zolt_make_variable(env, "v", zolt_get_rational_type(env));
  // In order: x = y is possible (sat), x < y is possible (sat), p and not p (unsat), and no
  // rational x is above every v (unsat).
  std::vector<zolt_term> formulas = {
      zolt_make_and(env, a, b),
      zolt_make_and(env, zolt_make_and(env, a, zolt_make_not(env, b)), zolt_make_leq(env, x, x)),
      zolt_make_and(env, zolt_make_and(env, p, zolt_make_not(env, p)), a),
      zolt_make_forall(env, v, zolt_make_leq(env, v, x)),
  };
  std::string script;
  std::vector<std::string> expected;
  for (size_t i = 0; i < formulas.size(); ++i) {
    std::string text = take_text(zolt_to_smtlib2_ext(env, formulas[i], nullptr, 1));
    ASSERT_NE(text, "<null>") << last_error();
    // Each text brings its own declarations, and z3 drops those with the scope, so x or p can be
    // declared again by the next text.
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    // The quantified formula is not given to zolt; its status follows from arithmetic, as v = x +
    // 1 refutes any x.
    if (i == 3) {
      expected.push_back("unsat");
      continue;
    }
    zolt_config cfg = zolt_create_config();
    // A new env per formula keeps earlier assertions out of the check. The formula is read from
    // its text again because the original handle belongs to the other env.
    zolt_env fresh = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    zolt_term g = zolt_from_smtlib2(fresh, text.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(g)) << zolt_last_error_message(fresh);
    zolt_assert_formula(fresh, g);
    expected.push_back(zolt_solve(fresh) == ZOLT_SAT ? "sat" : "unsat");
    zolt_destroy_env(fresh);
  }
  // The whole output is compared, so an error line printed by z3 fails the test as well as a
  // different status.
  std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  EXPECT_EQ(lines, expected) << script;
}

}  // namespace
