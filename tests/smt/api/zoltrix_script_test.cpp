// SMT-LIB 2 scripts read by the flat interface and solved, each against z3
// (or cvc5, for a command only it knows) on the same text: assumptions of
// check-sat-assuming, push and pop, queries that change nothing, a comment
// that ends the file, symbols of every legal character, n-ary concat and
// bvnego; and scripts that ask for more than one formula can say.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"
#include "../solver_process.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zolt::testutil;

namespace {

bool have(const char* path) { return access(path, X_OK) == 0; }

// The last answer a solver prints for a script.
std::string last_answer(const char* solver, const std::string& script) {
  std::string answer = "<none>";
  for (const std::string& line : smt_test::run_solver_lines(solver, script)) {
    if (line == "sat" || line == "unsat" || line == "unknown") {
      answer = line;
    }
  }
  return answer;
}

class ZoltScriptTest : public ZoltEnvTest {
 protected:
  // Reads the script from a file, as a user's file is read, and solves it.
  std::string solve_file(const std::string& script) {
    std::FILE* f = std::tmpfile();
    std::fputs(script.c_str(), f);
    std::rewind(f);
    zolt_term t = zolt_from_smtlib2_file(env, f);
    std::fclose(f);
    if (ZOLT_ERROR_TERM(t)) {
      return "error: " + last_error();
    }
    zolt_push_backtrack_point(env);
    zolt_assert_formula(env, t);
    zolt_result r = zolt_solve(env);
    zolt_pop_backtrack_point(env);
    return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown: " + last_error();
  }
};

struct ScriptCase {
  const char* name;
  const char* script;
  const char* oracle;  // the solver that gives the answer of the script's last check, or the answer
};

// Each script's last check-sat is what the reader's formula stands for.
const ScriptCase kScripts[] = {
    {"assumption makes it unsat",
     "(set-logic QF_AUF)(declare-sort E 0)(declare-fun a () (Array Int E))(declare-fun i () Int)"
     "(declare-fun e () E)\n(check-sat-assuming ((not (= (select (store a i e) i) e))))\n",
     "/usr/bin/z3"},
    {"assumptions beside assertions",
     "(declare-const p Bool)(declare-const q Bool)(assert (or p q))\n(check-sat-assuming ((not p) (not q)))\n",
     "/usr/bin/z3"},
    {"assumption of a later plain check is gone",
     "(declare-const p Bool)(assert (or p p))(check-sat-assuming ((not p)))(check-sat)", "/usr/bin/z3"},
    {"check inside a scope", "(declare-const x Int)(assert (> x 0))(push 1)(assert (< x 0))(check-sat)(pop 1)\n",
     "/usr/bin/z3"},
    {"popped assertions are gone", "(declare-const x Int)(push 2)(assert (< x 0))(pop 2)(assert (> x 5))(check-sat)",
     "/usr/bin/z3"},
    {"nested scopes",
     "(declare-const x Int)(push 1)(assert (< x 0))(push 1)(assert (> x 3))(pop 1)(assert (< x (- 2)))(check-sat)",
     "/usr/bin/z3"},
    {"asserted after the last check", "(declare-const x Int)(assert (> x 0))(check-sat)(assert (< x 0))", "unsat"},
    {"queries change nothing",
     "(set-option :produce-models true)(get-option :produce-models)(echo \"hi\")(declare-const p Bool)"
     "(assert (and p (not p)))(check-sat)(get-info :reason-unknown)",
     "/usr/bin/z3"},
    {"comment without newline at the end", "(declare-const p Bool)(assert (and p (not p)))\n(check-sat)\n; the end",
     "/usr/bin/z3"},
    {"comment only, no newline", "; nothing\n;", "sat"},
};

TEST_F(ZoltScriptTest, ScriptsAnswerAsTheirLastCheck) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    std::string expected = c.oracle;
    if (expected[0] == '/') {
      if (!have(c.oracle)) {
        continue;
      }
      expected = last_answer(c.oracle, c.script);
    }
    EXPECT_EQ(solve_file(c.script), expected) << c.script;
  }
  // block-model, which z3 does not know: a later check asks for another
  // model, which no formula of the script says, so the reader keeps the
  // problem of the check before it.
  if (have("/usr/bin/cvc5")) {
    const char* blocked =
        "(set-logic ALL)(set-option :produce-models true)(declare-const p Bool)(assert p)"
        "(check-sat)(block-model :literals)(check-sat)";
    EXPECT_EQ(smt_test::run_solver_lines("cvc5 --lang smt2 --incremental", blocked),
              (std::vector<std::string>{"sat", "unsat"}));
    EXPECT_EQ(solve_file(blocked), "sat");
  }
}

// Every legal simple symbol, quoted symbols of any text (blanks, quotes,
// parentheses), and our own command words and option keywords, which
// scripts may use as names and annotations.
// (The empty quoted symbol and names that begin with a quote or a backquote
// stay refused: the term manager keeps those for its own text of terms.)
TEST_F(ZoltScriptTest, LegalSymbolsAreNames) {
  for (const char* name : {"~!@$%^&*_-+=<>.?/", "|a b|", "|x'|", "|;(\")|", "minimize", "maxmin", "check-allsat",
                           "get-objectives", ".internal-parse-terms", "define-const"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    const std::string script =
        "(declare-fun " + n + " () Int)(assert (and (< 0 " + n + ") (< " + n + " 2)))(check-sat)";
    if (have("/usr/bin/z3")) {
      EXPECT_EQ(last_answer("z3", script), "sat");
    }
    EXPECT_EQ(solve_file(script), "sat");
    // The same name in the written text reads back as the same symbol.
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
    const std::string text = take_text(zolt_to_smtlib2(env, t));
    zolt_term back = zolt_from_smtlib2(env, text.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(back)) << last_error() << "\n" << text;
    EXPECT_TRUE(same(back, t)) << text;
  }
}

TEST_F(ZoltScriptTest, OptionKeywordsAreAnnotationsOutsideOptimisation) {
  const char* script =
      "(declare-fun f (Int) Int)(declare-const c Int)"
      "(assert (! (forall ((x Int)) (! (> (f x) c) :weight 2 :id q)) :named ax))"
      "(assert (! (< (f 0) c) :signed))(check-sat)";
  zolt_term t = zolt_from_smtlib2(env, script);
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  // An optimisation command keeps them as its own.
  EXPECT_NE(solve_file("(declare-const c Int)(minimize c :id goal :weight 1)").find("unsupported command: minimize"),
            std::string::npos);
}

TEST_F(ZoltScriptTest, PopsBeyondThePushesAndBadAssumptionsAreRefused) {
  EXPECT_NE(solve_file("(push 1)(pop 2)").find("pop of 2 levels with 1 open (line: 1)"), std::string::npos);
  EXPECT_NE(solve_file("(declare-const x Int)(check-sat-assuming (x))").find("assumptions must be Boolean"),
            std::string::npos);
  EXPECT_NE(solve_file("(declare-datatypes () ((T a b)))").find("unsupported command: declare-datatypes"),
            std::string::npos);
}

// Terms the reader builds itself: concat of three as concat of two nested,
// and bvnego (negation overflows) as the least signed value, which z3 finds
// to be what the negation's own overflow condition says.
TEST_F(ZoltScriptTest, ConcatOfMoreThanTwoAndBvnego) {
  zolt_term t = zolt_from_smtlib2(env,
                                  "(declare-const a (_ BitVec 2))(declare-const b (_ BitVec 3))"
                                  "(assert (= (concat a b a) (concat (concat a b) a)))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  EXPECT_TRUE(same(t, zolt_make_true(env)));
  zolt_term nego = zolt_from_smtlib2(env, "(assert (bvnego a))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(nego)) << last_error();
  const std::string text = take_text(zolt_to_smtlib2(env, nego));
  const std::string body = text.substr(text.find("(assert ") + 8);
  if (have("/usr/bin/z3")) {
    EXPECT_EQ(last_answer("z3", "(declare-const a (_ BitVec 2))(assert (not (= " + body.substr(0, body.rfind(')')) +
                                    " (and (= (bvneg a) a) (not (= a #b00))))))(check-sat)"),
              "unsat")
        << text;
  }
}

}  // namespace

namespace {

// Functions and arrays over Bool are valid scripts: read, and answered
// unknown since no solver relates their arguments' truth values (z3 knows
// the answers).
TEST_F(ZoltScriptTest, FunctionsAndArraysOverBoolAreReadAndGetNoVerdict) {
  const char* scripts[] = {
      "(declare-fun f (Bool Int) Int)(declare-const p Bool)"
      "(assert (distinct (f p 1) (f true 1) (f false 1)))(check-sat)",
      "(declare-const a (Array Bool Int))(declare-const b (Array Int Bool))"
      "(assert (and (= (select a true) 1) (select b 0) (not (select (store b 1 false) 0))))(check-sat)",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    if (have("/usr/bin/z3")) {
      EXPECT_EQ(last_answer("z3", script), "unsat");
    }
    const std::string answer = solve_file(script);
    EXPECT_EQ(answer.rfind("unknown: ", 0), 0u) << answer;
    EXPECT_NE(answer.find("Boolean arguments"), std::string::npos) << answer;
  }
  // The instance's own term manager refuses them again after the reading.
  zolt_type b = zolt_get_bool_type(env);
  EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_get_function_type(env, &b, 1, b)));
}

}  // namespace
