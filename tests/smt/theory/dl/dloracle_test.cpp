// Whole QF_RDL and QF_IDL problems through the CDCL engine and the LA theory
// solver, once with a difference-logic solver installed and once without:
// both answers must agree with each other and with z3 and cvc5, and every
// model must satisfy every atom the engine assigned. The hook refuses to
// install a solver under proofs.
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/la/lasolverinterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using theory_test::Terms;
using zolt::QNumber;
using zolt::Term_;

// sum(coeffs[i] * x_i) rel k, rel being <= or =.
struct DlAtom {
  std::vector<long> coeffs;
  long k = 0;
  bool is_eq = false;
  const Term_* term = nullptr;
};

struct DlProblem {
  std::vector<const Term_*> vars;
  std::vector<DlAtom> atoms;
  smt_oracle::IndexClauses clauses;
};

// Mostly differences x - y and bounds on one variable; a few rows that are
// no difference (2x - 3y, x + y), which only the simplex may take.
DlProblem random_dl_problem(Terms& t, std::mt19937& rng, bool ints) {
  DlProblem p;
  zolt::TermManager& m = t.m;
  const int nvars = 3 + static_cast<int>(rng() % 6);
  for (int i = 0; i < nvars; ++i) {
    p.vars.push_back(t.cnst(std::string("v").append(std::to_string(i)).c_str(), ints ? t.I : t.R));
  }
  const int natoms = 8 + static_cast<int>(rng() % 12);
  while (static_cast<int>(p.atoms.size()) < natoms) {
    DlAtom a;
    a.coeffs.assign(static_cast<std::size_t>(nvars), 0);
    const std::size_t i = rng() % nvars;
    std::size_t j = rng() % nvars;
    const unsigned shape = rng() % 10;
    if (shape < 7 && j != i) {
      a.coeffs[i] = 1;
      a.coeffs[j] = -1;
    } else if (shape < 9 || j == i) {
      a.coeffs[i] = rng() % 2 ? 1 : -1;
    } else if (rng() % 2) {
      a.coeffs[i] = 2;
      a.coeffs[j] = -3;
    } else {
      a.coeffs[i] = 1;
      a.coeffs[j] = 1;
    }
    a.k = static_cast<long>(rng() % 13) - 6;
    a.is_eq = rng() % 5 == 0;
    const Term_* sum = nullptr;
    for (std::size_t v = 0; v < a.coeffs.size(); ++v) {
      if (a.coeffs[v] != 0) {
        const Term_* prod = a.coeffs[v] == 1 ? p.vars[v] : m.make_times(m.make_number(QNumber(a.coeffs[v])), p.vars[v]);
        sum = sum ? m.make_plus(sum, prod) : prod;
      }
    }
    a.term = a.is_eq ? m.make_equal(sum, m.make_number(QNumber(a.k))) : m.make_leq(sum, m.make_number(QNumber(a.k)));
    if (a.term == m.get_true_term() || a.term == m.get_false_term()) {
      continue;
    }
    p.atoms.push_back(a);
  }
  const int nclauses = 6 + static_cast<int>(rng() % 14);
  smt_oracle::add_random_clauses(rng, p.atoms.size(), nclauses, &p.clauses, [](unsigned r) { return r % 4 != 0; });
  return p;
}

const Term_* dl_formula(zolt::TermManager& m, const DlProblem& p) {
  return smt_oracle::clause_formula(m, p.clauses, [&](std::size_t i) { return p.atoms[i].term; });
}

struct DlRun {
  bool answer = false;
  uint64_t dl_conflicts = 0;
  uint64_t dl_lemmas = 0;
};

// Solves p, with a difference-logic solver when with_dl is set, and checks
// the model of a satisfiable answer against every assigned atom.
DlRun solve_dl_problem(Terms& t, const DlProblem& p, bool with_dl, bool ints, bool deduce) {
  DlRun run;
  zolt::Configuration cfg;
  cfg.model_generation = true;
  // The simplex's deductions keep most conflicts from arising at all.
  cfg.theory.la.deduction_enabled = deduce;
  zolt::DpllSolver engine(&cfg.dpll, &t.m);
  zolt::TheoryManager tm(&cfg.theory, &t.m, &engine);
  engine.set_theory_manager(&tm);
  auto* la = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA));
  EXPECT_NE(la, nullptr);
  zolt::dl::Solver* dl = with_dl ? la->install_dl_solver() : nullptr;
  const std::vector<int> var =
      smt_oracle::load_clauses(engine, p.atoms, p.clauses, [](const DlAtom& a) { return a.term; });
  run.answer = engine.solve();
  if (dl) {
    run.dl_conflicts = dl->graph().conflicts_;
    run.dl_lemmas = dl->graph().short_tlemmas_ + dl->graph().long_tlemmas_;
  }
  if (!run.answer) {
    return run;
  }
  std::vector<QNumber> value;
  for (const Term_* x : p.vars) {
    const Term_* v = la->get_model_value(x);
    QNumber q(0L);
    if (v) {
      EXPECT_TRUE(t.m.is_number(v->get_symbol(), &q));
    }
    EXPECT_TRUE(!ints || q.is_integer());
    value.push_back(q);
  }
  for (std::size_t i = 0; i < p.atoms.size(); ++i) {
    const DlAtom& a = p.atoms[i];
    if (engine.get_model_value(var[i]) == zolt::l_Undef) {
      continue;
    }
    const QNumber lhs = smt_oracle::linear_sum(a.coeffs, value);
    const bool holds = a.is_eq ? lhs == QNumber(a.k) : lhs <= QNumber(a.k);
    EXPECT_EQ(holds, engine.get_model_value(var[i]) == zolt::l_True) << a.term->to_str();
  }
  return run;
}

// Answers with and without the graph on n random problems, compared
// with z3 and cvc5; the counts of the graph's conflicts and lemmas.
void compare_dl_problems(unsigned seed, bool ints, int rounds, uint64_t* conflicts, uint64_t* lemmas) {
  std::mt19937 rng(seed);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  int sat = 0;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    const DlProblem p = random_dl_problem(t, rng, ints);
    const bool deduce = round % 4 < 1;
    const DlRun plain = solve_dl_problem(t, p, false, ints, deduce);
    const DlRun with = solve_dl_problem(t, p, true, ints, deduce);
    EXPECT_EQ(with.answer, plain.answer) << "round " << round;
    *conflicts += with.dl_conflicts;
    *lemmas += with.dl_lemmas;
    sat += with.answer ? 1 : 0;
    oracle.expect(oracle.add(t.m, {{dl_formula(t.m, p), true}}), with.answer, "round " + std::to_string(round));
  }
  EXPECT_GT(sat, rounds / 5);
  EXPECT_LT(sat, rounds * 4 / 5);
  for (const char* solver : {"z3", "cvc5"}) {
    EXPECT_EQ(oracle.check(solver), static_cast<std::size_t>(rounds)) << solver;
  }
}

TEST(DlOracle, RdlProblemsAgreeWithAndWithoutTheGraphAndWithZ3AndCvc5) {
  uint64_t conflicts = 0, lemmas = 0;
  compare_dl_problems(707, false, 50, &conflicts, &lemmas);
  EXPECT_GT(conflicts, 5u);
  EXPECT_GT(lemmas, 0u);
}

TEST(DlOracle, IdlProblemsAgreeWithAndWithoutTheGraphAndWithZ3AndCvc5) {
  uint64_t conflicts = 0, lemmas = 0;
  compare_dl_problems(708, true, 50, &conflicts, &lemmas);
  EXPECT_GT(conflicts, 5u);
  EXPECT_GT(lemmas, 0u);
}

TEST(DlOracle, TheHookIsRefusedWithProofs) {
  Terms t;
  zolt::Configuration cfg;
  cfg.proof_generation = true;
  zolt::DpllSolver engine(&cfg.dpll, &t.m);
  zolt::TheoryManager tm(&cfg.theory, &t.m, &engine);
  auto* la = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA));
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(theory_test::error_of<zolt::LaSolverInterface::error>([&] { la->install_dl_solver(); }),
            "the difference-logic solver gives no proofs");
  EXPECT_EQ(la->dl_solver, nullptr);
}

}  // namespace

namespace {

// Three unit differences around a cycle of weight -1: the graph finds the
// conflict, and the engine's conflict clause holds the three atoms.
TEST(DlOracle, ACycleOfUnitDifferencesIsTheGraphsConflict) {
  for (bool with_dl : {false, true}) {
    Terms t;
    DlProblem p;
    for (int i = 0; i < 3; ++i) {
      p.vars.push_back(t.cnst(std::string("u").append(std::to_string(i)).c_str(), t.R));
    }
    for (int i = 0; i < 3; ++i) {
      DlAtom a;
      a.coeffs.assign(3, 0);
      a.coeffs[i] = 1;
      a.coeffs[(i + 1) % 3] = -1;
      a.k = i == 0 ? 1 : -1;
      a.term = t.m.make_leq(t.m.make_plus(p.vars[i], t.m.make_times(t.m.make_number(-1), p.vars[(i + 1) % 3])),
                            t.m.make_number(a.k));
      p.atoms.push_back(a);
      p.clauses.push_back({{i, true}});
    }
    const DlRun run = solve_dl_problem(t, p, with_dl, false, false);
    EXPECT_FALSE(run.answer);
    EXPECT_EQ(run.dl_conflicts, with_dl ? 1u : 0u);
  }
}

}  // namespace
