// Models of the flat interface checked by z3: random problems over
// uninterpreted functions, arithmetic and arrays, solved under the options
// that change how the theories meet (delayed foreign equalities among
// them). Every model value asked for is pinned beside the problem, which
// z3 must find satisfiable; every refutation must be z3's. One z3 run
// covers each test.

#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

std::string text_of(zolt_env e, zolt_term t) {
  char* p = zolt_to_smtlib2_term(e, t);
  std::string s = p != nullptr ? p : "<none>";
  zolt_free(p);
  return s;
}

std::string pick(std::mt19937& rng, const std::vector<std::string>& from) { return from[rng() % from.size()]; }

// A random problem over f, g : S -> S, constants a, b, c of S, a Boolean p
// and, with arrays, m, n : (Array S S); `terms` are the terms whose model
// values are pinned.
struct Problem {
  std::string decls;
  std::string asserts;
  std::vector<std::string> terms;
};

Problem random_problem(std::mt19937& rng, const std::string& sort, bool arrays) {
  Problem p;
  const std::string s = sort;
  p.decls = "(declare-fun f (" + s + ") " + s + ")(declare-fun g (" + s + ") " + s + ")(declare-fun a () " + s +
            ")(declare-fun b () " + s + ")(declare-fun c () " + s + ")(declare-fun p () Bool)";
  if (arrays) p.decls += "(declare-fun m () (Array " + s + " " + s + "))(declare-fun n () (Array " + s + " " + s + "))";
  const std::vector<std::string> consts{"a", "b", "c"};
  p.terms = consts;
  std::vector<std::string> apps;
  for (int i = 0; i < 4; ++i) apps.push_back(std::string("(") + (rng() % 2 ? "f " : "g ") + pick(rng, consts) + ")");
  if (arrays) {
    for (int i = 0; i < 3; ++i) {
      apps.push_back(std::string("(select ") + (rng() % 2 ? "m " : "n ") + pick(rng, consts) + ")");
    }
  }
  p.terms.insert(p.terms.end(), apps.begin(), apps.end());
  p.terms.push_back("(ite p a (f b))");
  p.terms.push_back("(+ a (f c))");
  std::vector<std::string> atoms;
  const int natoms = 3 + static_cast<int>(rng() % 5);
  for (int i = 0; i < natoms; ++i) {
    switch (rng() % (arrays ? 5 : 4)) {
      case 0:
        atoms.push_back("(= " + pick(rng, p.terms) + " " + pick(rng, p.terms) + ")");
        break;
      case 1:
        atoms.push_back("(= " + pick(rng, apps) + " " + pick(rng, apps) + ")");
        break;
      case 2:
        atoms.push_back("(<= (+ " + pick(rng, p.terms) + " " + pick(rng, p.terms) + ") " + std::to_string(rng() % 7) +
                        ")");
        break;
      case 3:
        atoms.push_back("(< " + pick(rng, p.terms) + " " + pick(rng, p.terms) + ")");
        break;
      default:
        atoms.push_back(std::string("(= ") + (rng() % 2 ? "m" : "n") + " (store " + (rng() % 2 ? "m " : "n ") +
                        pick(rng, p.terms) + " " + pick(rng, p.terms) + "))");
    }
  }
  const int nclauses = 2 + static_cast<int>(rng() % 5);
  for (int i = 0; i < nclauses; ++i) {
    std::string clause = "(or";
    const int width = 1 + static_cast<int>(rng() % 3);
    for (int j = 0; j < width; ++j) {
      const std::string atom = pick(rng, atoms);
      clause += rng() % 3 == 0 ? " (not " + atom + ")" : " " + atom;
    }
    p.asserts += "(assert " + clause + "))";
  }
  if (arrays) {
    p.terms.push_back("m");
    p.terms.push_back("n");
  }
  return p;
}

// The z3 script of every question so far and the answers expected.
struct Session {
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> expected;
  std::vector<std::string> what;
  int sat = 0;
  int unsat = 0;

  void ask(const std::string& problem, const std::string& answer, const std::string& label) {
    script += "(push 1)\n" + problem + "\n(check-sat)\n(pop 1)\n";
    expected.push_back(answer);
    what.push_back(label);
  }
  void check() const {
    const std::vector<std::string> got = smt_test::run_solver_lines("z3", script);
    ASSERT_EQ(got.size(), expected.size()) << script;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << what[i];
  }
};

// Solves the problem under the option and asks z3 about the answer: the
// problem with every pinned value when sat, the problem alone when unsat.
void solve_and_ask(const Problem& p, const char* key, const char* value, const std::string& label, Session* s) {
  zolt_config cfg = zolt_create_config();
  ASSERT_EQ(zolt_set_option(cfg, "model_generation", "true"), 0);
  if (key != nullptr) {
    ASSERT_EQ(zolt_set_option(cfg, key, value), 0);
  }
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  zolt_term f = zolt_from_smtlib2(env, (p.decls + p.asserts).c_str());
  ASSERT_FALSE(ZOLT_ERROR_TERM(f)) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_assert_formula(env, f), 0);
  // A check that does not end is stopped and fails the test, rather than
  // holding it.
  const auto start = std::chrono::steady_clock::now();
  auto* since = new std::chrono::steady_clock::time_point(start);
  zolt_set_termination_test(
      env,
      [](void* data) {
        return std::chrono::steady_clock::now() - *static_cast<std::chrono::steady_clock::time_point*>(data) >
                       std::chrono::seconds(60)
                   ? 1
                   : 0;
      },
      since);
  const zolt_result r = zolt_solve(env);
  zolt_set_termination_test(env, nullptr, nullptr);
  delete since;
  ASSERT_NE(r, ZOLT_UNKNOWN) << label << ": " << zolt_last_error_message(env) << "\n" << p.decls << p.asserts;
  if (r == ZOLT_UNSAT) {
    ++s->unsat;
    s->ask(p.decls + p.asserts, "unsat", label);
  } else {
    ++s->sat;
    std::string pins;
    for (const std::string& t : p.terms) {
      const zolt_term v = zolt_get_model_value(env, zolt_from_string(env, t.c_str()));
      ASSERT_FALSE(ZOLT_ERROR_TERM(v)) << label << ": value of " << t << ": " << zolt_last_error_message(env) << "\n"
                                       << p.decls << p.asserts;
      pins += "(assert (= " + t + " " + text_of(env, v) + "))";
    }
    s->ask(p.decls + p.asserts + pins, "sat", label + " (model)");
  }
  zolt_destroy_env(env);
}

// Equalities between foreign terms held back to the complete checks: the
// model of an integer problem was made without them ("Invalid model" on
// the values of f, g, or the constants), so delaying is for rational
// problems only; a rational one's models keep them.
TEST(ZoltrixModelOracle, DelayedForeignEqualitiesKeepTheModelsSound) {
  Session s;
  // Refused with "Invalid model" on b before.
  Problem fixed;
  fixed.decls =
      "(declare-fun f (Int) Int)(declare-fun g (Int) Int)(declare-fun a () Int)(declare-fun b () Int)"
      "(declare-fun c () Int)(declare-fun p () Bool)";
  fixed.asserts = "(assert (or (< (f a) (g a)) (not (= (f b) (g a)))))(assert (<= (+ (ite p a (f b)) (g a)) 2))";
  fixed.terms = {"a", "b", "c", "(f a)", "(f b)", "(g a)", "(ite p a (f b))"};
  solve_and_ask(fixed, "theory.la.delay_alien", "true", "fixed", &s);
  std::mt19937 rng(4107);
  for (int round = 0; round < 120; ++round) {
    const std::string sort = round % 2 == 0 ? "Int" : "Real";
    const Problem p = random_problem(rng, sort, false);
    solve_and_ask(p, "theory.la.delay_alien", "true", sort + " round " + std::to_string(round), &s);
  }
  s.check();
  EXPECT_GT(s.sat, 20);
  EXPECT_GT(s.unsat, 10);
}

// Arrays written at an arithmetic index and read back: a read-over-write
// lemma whose index equality arithmetic rewrote (a + c = k as
// a + c - k = 0) left the indices apart in the congruence classes, and the
// same lemma came back at every complete check for ever; under the frugal
// solver the integer model was given up once the search backed off, and
// its values could not be read. Each array solver's models and
// refutations are checked.
TEST(ZoltrixModelOracle, ArrayProblemsUnderEveryArraySolver) {
  Session s;
  const char* const modes[] = {"0", "1", "2"};
  for (const char* mode : modes) {
    for (const char* sort : {"Int", "Real"}) {
      Problem stored;
      const std::string t = sort;
      stored.decls = "(declare-fun a () " + t + ")(declare-fun b () " + t + ")(declare-fun c () " + t +
                     ")(declare-fun n () (Array " + t + " " + t + "))";
      stored.asserts = "(assert (not (= n (store n (+ a c) b))))";
      stored.terms = {"a", "b", "c", "(select n (+ a c))", "n"};
      solve_and_ask(stored, "theory.arr.mode", mode, std::string("store at a + c, mode ") + mode + " " + t, &s);
    }
    Problem frugal;
    frugal.decls =
        "(declare-fun f (Int) Int)(declare-fun g (Int) Int)(declare-fun a () Int)(declare-fun b () Int)"
        "(declare-fun c () Int)(declare-fun p () Bool)(declare-fun m () (Array Int Int))";
    frugal.asserts =
        "(assert (= m (store m (+ a (f c)) a)))"
        "(assert (or (<= (+ c (ite p a (f b))) 6) (not (< (f a) b)) (= m (store m (g c) (+ a (f c))))))";
    frugal.terms = {"a", "b", "c", "(f a)", "(f c)", "(g c)", "(select m c)", "m"};
    solve_and_ask(frugal, "theory.arr.mode", mode, std::string("two stores, mode ") + mode, &s);
  }
  std::mt19937 rng(5309);
  for (int round = 0; round < 90; ++round) {
    const char* mode = modes[round % 3];
    const std::string sort = (round / 3) % 2 == 0 ? "Int" : "Real";
    const Problem p = random_problem(rng, sort, true);
    solve_and_ask(p, "theory.arr.mode", mode, sort + " mode " + mode + " round " + std::to_string(round), &s);
  }
  s.check();
  EXPECT_GT(s.sat, 20);
  EXPECT_GT(s.unsat, 5);
}

// A rational problem that delayed an equality and then meets integers
// cannot hand its delayed equalities on: the check fails with the reason,
// never with a model.
TEST(ZoltrixModelOracle, DelayedEqualitiesOfARationalProblemDoNotMeetIntegers) {
  zolt_config cfg = zolt_create_config();
  ASSERT_EQ(zolt_set_option(cfg, "model_generation", "true"), 0);
  ASSERT_EQ(zolt_set_option(cfg, "theory.la.delay_alien", "true"), 0);
  // The equality stays an atom, assumed at the first level.
  ASSERT_EQ(zolt_set_option(cfg, "preprocessor.toplevel_propagation", "false"), 0);
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  zolt_term rational = zolt_from_smtlib2(env,
                                         "(declare-fun f (Real) Real)(declare-fun a () Real)(declare-fun b () Real)"
                                         "(assert (and (= (f a) (f b)) (<= (f b) 1.0) (<= 0.0 (f a))))");
  ASSERT_EQ(zolt_assert_formula(env, rational), 0);
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  zolt_term integer = zolt_from_smtlib2(env, "(declare-fun x () Int)(assert (and (<= x 3) (<= 2 x)))");
  ASSERT_EQ(zolt_assert_formula(env, integer), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_EQ(std::string(zolt_last_error_message(env)),
            "theory.la.delay_alien: equalities delayed in a rational problem cannot be kept once integers come in");
  zolt_destroy_env(env);
}

}  // namespace
