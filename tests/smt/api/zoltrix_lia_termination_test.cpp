// Integer problems whose rational relaxation is satisfiable over unbounded
// variables while no integer point exists (parity conflicts, negated
// congruences, blocking-style disjunctions): the integer solver ends with
// the answer z3 gives, never branches forever.

#include "smt/api/zoltrix.h"
#include "../solver_process.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const char* const kParityProblems[] = {
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)"
    "(assert (= (- x (* 2 y)) 1))(assert (= (- x (* 2 z)) 0))",
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)"
    "(assert (<= 1 (- x (* 2 y)) 1))(assert (<= 0 (- x (* 2 z)) 0))",
    "(declare-const x Int)(declare-const y Int)"
    "(assert (not ((_ divisible 2) (+ x y))))(assert ((_ divisible 2) (- x y)))",
    "(declare-const x Int)(assert (not ((_ divisible 2) x)))(assert (not ((_ divisible 2) (+ x 1))))",
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)"
    "(assert (not ((_ divisible 3) (- x y))))(assert (not ((_ divisible 3) (- y z))))"
    "(assert (not ((_ divisible 3) (- x z))))(assert (not ((_ divisible 3) (+ (- x y) (- y z)))))",
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)"
    "(assert (not ((_ divisible 2) (- x y))))(assert (not ((_ divisible 2) (- y z))))"
    "(assert (not ((_ divisible 2) (- x z))))",
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)(declare-const w Int)"
    "(assert (not ((_ divisible 4) (+ (* 2 x) (* 6 y)))))(assert (not ((_ divisible 2) (+ x y z))))"
    "(assert ((_ divisible 2) (- z w)))(assert ((_ divisible 2) (+ w x y)))",
    "(declare-const x Int)(declare-const y Int)(assert (= (+ (* 4 x) (* 6 y)) 5))",
    "(declare-const x Int)(declare-const y Int)(assert (<= 5 (+ (* 4 x) (* 6 y)) 5))",
    "(declare-const x Int)(declare-const y Int)(declare-const z Int)"
    "(assert (<= 1 (- (* 3 x) (* 3 y)) 2))(assert (> z x))",
};

// The script as z3 4.8 reads it: ((_ divisible k) e) becomes (= (mod e k) 0).
std::string for_z3(const std::string& script) {
  const std::string head = "((_ divisible ";
  std::string out;
  std::size_t i = 0;
  while (i < script.size()) {
    if (script.compare(i, head.size(), head) != 0) {
      out += script[i++];
      continue;
    }
    const std::size_t j = script.find(')', i + head.size());
    const std::string k = script.substr(i + head.size(), j - i - head.size());
    const std::size_t start = j + 2;
    std::size_t end = start;
    int depth = 0;
    do {
      depth += script[end] == '(' ? 1 : script[end] == ')' ? -1 : 0;
      ++end;
    } while (depth > 0);
    out += "(= (mod " + for_z3(script.substr(start, end - start)) + " " + k + ") 0)";
    i = end + 1;
  }
  return out;
}

// Our answer for a script, in an instance of its own.
std::string answer(const std::string& script) {
  zolt_config cfg = zolt_create_config();
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_term t = zolt_from_smtlib2(e, script.c_str());
  std::string out = ZOLT_ERROR_TERM(t) ? std::string("error: ") + zolt_last_error_message(e) + "\n" : "";
  if (out.empty()) {
    zolt_assert_formula(e, t);
    const zolt_result r = zolt_solve(e);
    out = r == ZOLT_SAT ? "sat\n" : r == ZOLT_UNSAT ? "unsat\n" : "unknown\n";
  }
  zolt_destroy_env(e);
  return out;
}

bool have_z3() { return access("/usr/bin/z3", X_OK) == 0; }

std::string lit(int v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

TEST(ZoltLiaTermination, ParityConflictsOverUnboundedVariablesEnd) {
  std::string ours;
  std::string batch;
  for (const char* script : kParityProblems) {
    const std::string full = std::string(script) + "(check-sat)\n";
    ours += answer(full);
    batch += "(push 1)" + for_z3(full) + "(pop 1)\n";
  }
  if (have_z3()) {
    EXPECT_EQ(ours, smt_test::run_solver_text("z3", batch)) << batch;
  } else {
    EXPECT_EQ(ours.find("error"), std::string::npos) << ours;
  }
}

// Random problems built around a congruence and a negated one of the same
// residue (unsatisfiable), with further congruences and blocking-style
// disjunctions over unbounded variables: the declarations and assertions of
// one, without a check.
std::string random_congruence_problem(unsigned& seed) {
  auto rnd = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % n);
  };
  const char* vars[] = {"x", "y", "z"};
  auto form = [&](const int* c, int off) {
    std::string f = "(+ " + lit(off);
    for (int j = 0; j < 3; ++j) {
      f += " (* " + lit(c[j]) + " " + vars[j] + ")";
    }
    return f + ")";
  };
  std::string s = "(declare-const x Int)(declare-const y Int)(declare-const z Int)(declare-const w Int)";
  // L not divisible by k (or L + k w = 1), L + k M divisible by k.
  const int k = 2 + rnd(4);
  int a[3], b[3];
  for (int j = 0; j < 3; ++j) {
    a[j] = rnd(7) - 3;
    b[j] = a[j] + k * (rnd(3) - 1);
  }
  const int off = rnd(5);
  if (rnd(2)) {
    s += "(assert (not ((_ divisible " + std::to_string(k) + ") " + form(a, off) + ")))";
  } else {
    s += "(assert (= (+ " + form(a, off) + " (* " + std::to_string(k) + " w)) 1))";
  }
  s += "(assert ((_ divisible " + std::to_string(k) + ") " + form(b, off + k * rnd(3)) + "))";
  for (int i = 0, n = 2 + rnd(4); i < n; ++i) {
    int c[3];
    for (int& x : c) {
      x = rnd(7) - 3;
    }
    const std::string sum = form(c, 0);
    const std::string m = std::to_string(2 + rnd(4));
    switch (rnd(3)) {
      case 0:
        s += "(assert (not ((_ divisible " + m + ") " + sum + ")))";
        break;
      case 1:
        s += "(assert ((_ divisible " + m + ") " + sum + "))";
        break;
      default:
        s += "(assert (or (not ((_ divisible " + m + ") " + sum + ")) (< " + sum + " " + lit(rnd(9) - 4) + ")))";
    }
  }
  return s;
}

TEST(ZoltLiaTermination, RandomNegatedCongruencesAgreeWithZ3) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  unsigned seed = 1;
  std::string ours;
  std::string batch;
  for (int round = 0; round < 40; ++round) {
    const std::string s = random_congruence_problem(seed) + "(check-sat)\n";
    ours += answer(s);
    batch += "(push 1)" + for_z3(s) + "(pop 1)\n";
  }
  EXPECT_EQ(ours, smt_test::run_solver_text("z3", batch));
}

// One instance takes problems one after another under backtrack points: the
// atoms and lemmas of an earlier check, branch-and-bound splits among them,
// go with its pop and leave the later checks their own answers.
class PushPopRun {
 public:
  PushPopRun() {
    zolt_config cfg = zolt_create_config();
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
  }
  ~PushPopRun() { zolt_destroy_env(env); }
  PushPopRun(const PushPopRun&) = delete;
  PushPopRun& operator=(const PushPopRun&) = delete;

  // A new backtrack point with the problem's assertions, then a check.
  void push_and_solve(const std::string& problem) {
    zolt_push_backtrack_point(env);
    batch += "(push 1)" + without_declarations(for_z3(problem)) + "(check-sat)\n";
    const zolt_term t = zolt_from_smtlib2(env, problem.c_str());
    if (ZOLT_ERROR_TERM(t)) {
      ours += std::string("error: ") + zolt_last_error_message(env) + "\n";
      return;
    }
    zolt_assert_formula(env, t);
    const zolt_result r = zolt_solve(env);
    ours += r == ZOLT_SAT ? "sat\n" : r == ZOLT_UNSAT ? "unsat\n" : "unknown\n";
  }
  void pop() {
    zolt_pop_backtrack_point(env);
    batch += "(pop 1)\n";
  }
  std::size_t depth() { return zolt_num_backtrack_points(env); }

  std::string ours;
  // The same steps for z3, which takes every constant once at the top.
  std::string batch = "(declare-const x Int)(declare-const y Int)(declare-const z Int)(declare-const w Int)\n";

 private:
  static std::string without_declarations(const std::string& script) {
    std::string out = script;
    for (std::size_t i; (i = out.find("(declare-const ")) != std::string::npos;) {
      out.erase(i, out.find(')', i) - i + 1);
    }
    return out;
  }

  zolt_env env;
};

// A sequence names the parity problems pushed and checked, by their index, and
// the pops as ')'.
TEST(ZoltLiaTermination, ParityProblemsUnderPushAndPopAgreeWithZ3) {
  const char* const sequences[] = {
      // One after another: the first one's splits go with its pop.
      "0)1)",
      "1)0)",
      "0)1)0)1)",
      "2)0)1)",
      "9)8)0)1)",
      // Nested: the outer problem's splits stay below the inner ones.
      "01))1)",
      "03)1))0)",
  };
  for (const char* seq : sequences) {
    PushPopRun run;
    for (const char* p = seq; *p; ++p) {
      if (*p == ')') {
        run.pop();
      } else {
        run.push_and_solve(kParityProblems[*p - '0']);
      }
    }
    if (have_z3()) {
      EXPECT_EQ(run.ours, smt_test::run_solver_text("z3", run.batch)) << seq;
    } else {
      EXPECT_EQ(run.ours.find("error"), std::string::npos) << seq << ": " << run.ours;
    }
  }
}

// Random sequences of push, check and pop over both families above.
TEST(ZoltLiaTermination, RandomPushSolvePopAgreesWithZ3) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  unsigned seed = 7;
  auto rnd = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % n);
  };
  PushPopRun run;
  for (int step = 0; step < 60; ++step) {
    if (run.depth() > 0 && (run.depth() >= 3 || rnd(2) == 0)) {
      run.pop();
    } else if (rnd(2) == 0) {
      run.push_and_solve(kParityProblems[rnd(std::size(kParityProblems))]);
    } else {
      run.push_and_solve(random_congruence_problem(seed));
    }
  }
  EXPECT_EQ(run.ours, smt_test::run_solver_text("z3", run.batch));
}

}  // namespace
