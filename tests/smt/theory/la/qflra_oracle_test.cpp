// Random QF_LRA problems solved by the CDCL engine with the theory manager
// and the LA theory solver under its option combinations; every answer is
// compared with z3, and every model is evaluated exactly against each atom
// and handed back to z3 together with the problem; every refutation
// replays, as made and compacted, with its records.
#include "smt/dpll/proof_checker.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/la/lasolverinterface.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using namespace theory_test;
using zolt::QNumber;

namespace {

// sum(coeffs[i] * x_i) rel k, rel being <= or =.
struct LraAtom {
  std::vector<QNumber> coeffs;
  QNumber k;
  bool is_eq = false;
  const Term_* term = nullptr;
};

struct LraProblem {
  std::vector<const Term_*> vars;
  std::vector<LraAtom> atoms;
  smt_oracle::IndexClauses clauses;
};

LraProblem random_lra_problem(Terms& t, std::mt19937& rng, bool only_eqs) {
  LraProblem p;
  TermManager& m = t.m;
  const int nvars = 2 + static_cast<int>(rng() % 3);
  for (int i = 0; i < nvars; ++i) {
    p.vars.push_back(t.cnst(std::string("x").append(std::to_string(i)).c_str(), t.R));
  }
  const int natoms = 3 + static_cast<int>(rng() % 6);
  while (static_cast<int>(p.atoms.size()) < natoms) {
    LraAtom a;
    const Term_* sum = nullptr;
    for (int i = 0; i < nvars; ++i) {
      long c = static_cast<long>(rng() % 7) - 3;
      if (rng() % 2) {
        c = 0;
      }
      const QNumber q = rng() % 5 == 0 ? QNumber(c, 2) : QNumber(c);
      a.coeffs.push_back(q);
      if (c != 0) {
        const Term_* prod = m.make_times(m.make_number(q), p.vars[i]);
        sum = sum ? m.make_plus(sum, prod) : prod;
      }
    }
    if (!sum) {
      continue;
    }
    a.k = QNumber(static_cast<long>(rng() % 9) - 4);
    a.is_eq = rng() % 4 == 0;
    if (only_eqs) {
      // x_i = k: atoms of the EUF fragment.
      const std::size_t i = rng() % a.coeffs.size();
      std::fill(a.coeffs.begin(), a.coeffs.end(), QNumber(0));
      a.coeffs[i] = QNumber(1);
      a.is_eq = true;
      sum = p.vars[i];
    }
    a.term = a.is_eq ? m.make_equal(sum, m.make_number(a.k)) : m.make_leq(sum, m.make_number(a.k));
    if (a.term == m.get_true_term() || a.term == m.get_false_term()) {
      continue;
    }
    p.atoms.push_back(a);
  }
  const int nclauses = 3 + static_cast<int>(rng() % 8);
  smt_oracle::add_random_clauses(rng, p.atoms.size(), nclauses, &p.clauses, [](unsigned r) { return r % 2 == 0; });
  return p;
}

std::vector<smt_oracle::Lit> lra_formula(TermManager& m, const LraProblem& p) {
  return {{smt_oracle::clause_formula(m, p.clauses, [&](std::size_t i) { return p.atoms[i].term; }), true}};
}

TEST(LaQfLraOracle, RandomProblemsAgreeWithZ3AndModelsHold) {
  std::mt19937 rng(98);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  int sat = 0, unsat = 0;
  unsigned long splits = 0;
  int fragment_rounds = 0;
  const int rounds = 200;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    LraProblem p = random_lra_problem(t, rng, round % 7 == 6);

    zolt::Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.la.split_rat_eq = round % 2 == 0;
    cfg.theory.la.deduction_enabled = (round / 2) % 2 == 0;
    cfg.theory.la.delay_alien = (round / 4) % 2 == 0;
    cfg.theory.interface_eq_policy = round % 3;
    cfg.proof_generation = round % 5 == 4;
    cfg.theory.la.detect_euf_fragment = round % 7 >= 5;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    engine.set_proof_logging(cfg.proof_generation);
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine);
    engine.set_theory_manager(&tm);
    auto* la = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA));
    ASSERT_NE(la, nullptr);
    ASSERT_TRUE(tm.enabled(zolt::TheoryManager::LA));

    const std::vector<int> var =
        smt_oracle::load_clauses(engine, p.atoms, p.clauses, [](const LraAtom& a) { return a.term; });
    const bool got = engine.solve();
    splits += std::stoul(la->get_stats()[0].second);
    fragment_rounds += la->euf_fragment ? 1 : 0;
    oracle.expect(oracle.add(t.m, lra_formula(t.m, p)), got, "round " + std::to_string(round));
    if (!got) {
      ++unsat;
      if (cfg.proof_generation) {
        EXPECT_EQ(proof_check::replay_refutation(engine.get_unsat_proof(), &t.m, &engine, &tm), "")
            << "round " << round;
      }
      continue;
    }
    ++sat;
    // Exact evaluation of every atom under the model values.
    std::vector<QNumber> value;
    std::vector<smt_oracle::Lit> model = lra_formula(t.m, p);
    for (const Term_* x : p.vars) {
      // Inside the EUF fragment the EUF solver holds the model; a
      // class without a number gets a value of its own (the atoms of
      // such problems compare variables with numbers only). A
      // variable of no told atom has no value: any value will do.
      const Term_* v = la->get_model_value(x);
      if (!v && la->euf_fragment) {
        v = tm.solver(zolt::TheoryManager::EUF)->get_model_value(x);
        if (v && !t.m.is_number(v->get_symbol())) {
          v = t.m.make_number(static_cast<int>(1000 + value.size()));
        }
      }
      if (!v) {
        v = t.m.make_number(0);
      }
      QNumber q;
      ASSERT_TRUE(t.m.is_number(v->get_symbol(), &q));
      value.push_back(q);
      model.push_back({t.m.make_equal(x, v), true});
    }
    for (std::size_t i = 0; i < p.atoms.size(); ++i) {
      const LraAtom& a = p.atoms[i];
      if (engine.get_model_value(var[i]) == zolt::l_Undef) {
        continue;
      }
      const QNumber lhs = smt_oracle::linear_sum(a.coeffs, value);
      const bool holds = a.is_eq ? lhs == a.k : lhs <= a.k;
      EXPECT_EQ(holds, engine.get_model_value(var[i]) == zolt::l_True) << a.term->to_str() << " round " << round;
    }
    oracle.expect(oracle.add(t.m, model), true, "model of round " + std::to_string(round));
  }
  oracle.check("z3");
  EXPECT_GT(sat, 30);
  EXPECT_GT(unsat, 30);
  EXPECT_GT(splits, 0u);
  EXPECT_GT(fragment_rounds, 5);
}

}  // namespace
