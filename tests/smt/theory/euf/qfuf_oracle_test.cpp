// Random QF_UF problems (functions, a predicate, term if-then-else and
// Boolean structure) solved by the CDCL engine with the theory manager and
// the EUF solver, under every dynamic Ackermann mode and with the EUF solver
// run last or first; answers are compared with z3, and every model is
// checked by evaluation and handed back to z3 as a set of equalities;
// every refutation replays, as made and compacted, with its records.
#include "smt/dpll/proof_checker.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>

using namespace theory_test;

namespace {

// The theory manager builds the EUF model over its interface terms (none
// here) whenever the engine reports a satisfying assignment.
typedef zolt::EufSolverInterface ModelledEuf;

struct UfProblem {
  std::vector<const Term_*> terms;  // every U-sorted term
  std::vector<const Term_*> atoms;  // every atom the engine sees
  smt_oracle::TermClauses clauses;
  // ite term -> (condition, then, else)
  std::map<const Term_*, std::array<const Term_*, 3>> ites;
};

UfProblem random_uf_problem(Terms& t, std::mt19937& rng) {
  UfProblem p;
  TermManager& m = t.m;
  const zolt::Symbol* f = m.make_symbol("f", t.fn({t.U}, t.U));
  const zolt::Symbol* g = m.make_symbol("g", t.fn({t.U, t.U}, t.U));
  const zolt::Symbol* pr = m.make_symbol("p", t.fn({t.U}, t.B));
  std::vector<const Term_*> bools = {t.cnst("b0", t.B), t.cnst("b1", t.B)};
  const int nconst = 2 + static_cast<int>(rng() % 3);
  for (int i = 0; i < nconst; ++i) {
    p.terms.push_back(t.cnst(("c" + std::to_string(i)).c_str(), t.U));
  }
  auto pick = [&]() { return p.terms[rng() % p.terms.size()]; };
  auto add_term = [&](const Term_* x) {
    if (std::find(p.terms.begin(), p.terms.end(), x) == p.terms.end()) {
      p.terms.push_back(x);
    }
    return x;
  };
  const int napps = 2 + static_cast<int>(rng() % 5);
  for (int i = 0; i < napps; ++i) {
    if (rng() % 2) {
      add_term(m.make_term(f, {pick()}));
    } else {
      add_term(m.make_term(g, {pick(), pick()}));
    }
  }
  auto add_atom = [&](const Term_* a) {
    if (std::find(p.atoms.begin(), p.atoms.end(), a) == p.atoms.end()) {
      p.atoms.push_back(a);
    }
    return a;
  };
  const int nites = static_cast<int>(rng() % 3);
  for (int i = 0; i < nites; ++i) {
    const Term_* cond = rng() % 2 ? bools[rng() % 2] : m.make_term(pr, {pick()});
    const Term_* x = pick();
    const Term_* y = pick();
    const Term_* ite = m.make_term_ite(cond, x, y);
    if (ite->get_symbol() != m.make_term_ite_symbol(t.U) || p.ites.count(ite)) {
      continue;  // simplified away
    }
    p.ites[ite] = {cond, x, y};
    add_term(ite);
  }
  auto random_atom = [&]() -> const Term_* {
    for (;;) {
      const unsigned k = rng() % 8;
      const Term_* a = nullptr;
      if (k < 5) {
        // One draw per statement: the same seed whatever order the
        // compiler evaluates arguments in.
        const Term_* lhs = pick();
        a = m.make_equal(lhs, pick());
      } else {
        a = k < 7 ? m.make_term(pr, {pick()}) : bools[rng() % 2];
      }
      if (a != m.get_true_term() && a != m.get_false_term()) {
        return a;
      }
    }
  };
  const int nclauses = 5 + static_cast<int>(rng() % 12);
  for (int i = 0; i < nclauses; ++i) {
    std::vector<std::pair<const Term_*, bool>> c;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int j = 0; j < len; ++j) {
      c.push_back({add_atom(random_atom()), rng() % 3 != 0});
    }
    p.clauses.push_back(c);
  }
  // The engine sees if-then-else terms through their defining clauses.
  for (const auto& e : p.ites) {
    const Term_* cond = add_atom(e.second[0]);
    const Term_* then_eq = m.make_equal(e.first, e.second[1]);
    const Term_* else_eq = m.make_equal(e.first, e.second[2]);
    std::vector<std::pair<const Term_*, bool>> c1{{cond, false}}, c2{{cond, true}};
    if (then_eq != m.get_true_term()) {
      c1.push_back({add_atom(then_eq), true});
    }
    if (else_eq != m.get_true_term()) {
      c2.push_back({add_atom(else_eq), true});
    }
    if (c1.size() > 1) {
      p.clauses.push_back(c1);
    }
    if (c2.size() > 1) {
      p.clauses.push_back(c2);
    }
  }
  return p;
}

// The problem as one formula for the oracle (the defining clauses of the
// if-then-else terms hold in every reading of them).
const Term_* uf_formula(TermManager& m, const UfProblem& p) { return smt_oracle::clause_formula(m, p.clauses); }

TEST(EufQfUfOracle, RandomProblemsAgreeWithZ3AndModelsHold) {
  std::mt19937 rng(96);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  int sat = 0, unsat = 0;
  std::size_t lemmas = 0;
  const int rounds = 240;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    UfProblem p = random_uf_problem(t, rng);

    zolt::Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.euf.dyn_ack = round % 3;
    cfg.theory.euf.dyn_ack_threshold = 1 + static_cast<unsigned>(rng() % 3);
    const unsigned limits[] = {0, 1, 1000};
    cfg.theory.euf.dyn_ack_limit = limits[rng() % 3];
    cfg.theory.euf.low_priority = (round / 3) % 2 == 1;
    // Some rounds record proofs, so that the theory proofs are made and
    // released along the search (the sanitizers watch the counts).
    cfg.proof_generation = round % 4 == 3;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    engine.set_proof_logging(cfg.proof_generation);
    ModelledEuf* euf = nullptr;
    auto factory = [&](int index, zolt::Configuration::Theory* c, TermManager* m, zolt::DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (index == 0) {
        return {euf = new ModelledEuf(&c->euf, m), true};
      }
      return zolt::default_theory_solver_factory(index, c, m, d, made);
    };
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine, factory);
    engine.set_theory_manager(&tm);

    const std::map<const Term_*, int> var = smt_oracle::load_clauses(engine, p.atoms, p.clauses);
    const bool got = engine.solve();
    oracle.expect(oracle.add(t.m, {{uf_formula(t.m, p), true}}), got, "round " + std::to_string(round));
    lemmas += std::stoul(euf->get_stats().size() > 7 ? euf->get_stats()[7].second : "0");
    if (!got) {
      ++unsat;
      if (cfg.proof_generation) {
        EXPECT_EQ(proof_check::replay_refutation(engine.get_unsat_proof(), &t.m, &engine, &tm), "")
            << "round " << round;
      }
      continue;
    }
    ++sat;
    for (const Term_* a : p.atoms) {
      if (a->get_arity() > 0) {
        ASSERT_NE(euf->get_model_value(a->get_child(0)), nullptr) << "no EUF model, round " << round;
        break;
      }
    }
    auto truth = [&](const Term_* a) { return engine.get_model_value(var.at(a)) == zolt::l_True; };
    auto value = [&](const Term_* x) {
      const Term_* v = euf->get_model_value(x);
      EXPECT_NE(v, nullptr) << x->to_str() << " round " << round;
      return v;
    };
    // Evaluation: every atom, every if-then-else and every pair of
    // applications with equal arguments agree with the model.
    for (const Term_* a : p.atoms) {
      if (t.m.is_equality(a->get_symbol())) {
        EXPECT_EQ(value(a->get_child(0)) == value(a->get_child(1)), truth(a)) << a->to_str() << " round " << round;
      } else if (a->get_arity() > 0) {
        EXPECT_EQ(value(a) == t.m.get_true_term(), truth(a)) << a->to_str() << " round " << round;
      }
    }
    for (const auto& e : p.ites) {
      const Term_* cond = e.second[0];
      EXPECT_EQ(value(e.first), value(truth(cond) ? e.second[1] : e.second[2])) << "round " << round;
    }
    // Terms of no atom are unknown to the closure and have no value.
    std::vector<const Term_*> known;
    for (const Term_* x : p.terms) {
      if (euf->get_model_value(x)) {
        known.push_back(x);
      }
    }
    std::vector<const Term_*> apps;
    for (const Term_* x : known) {
      if (x->get_arity() > 0 && !t.m.is_term_ite(x->get_symbol())) {
        apps.push_back(x);
      }
    }
    for (const Term_* a : p.atoms) {
      if (a->get_arity() == 1 && !t.m.is_equality(a->get_symbol())) {
        apps.push_back(a);
      }
    }
    for (const Term_* x : apps) {
      for (const Term_* y : apps) {
        if (x == y || x->get_symbol() != y->get_symbol()) {
          continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
          same = same && value(x->get_child(i)) == value(y->get_child(i));
        }
        if (same) {
          EXPECT_EQ(value(x), value(y)) << x->to_str() << " " << y->to_str() << " round " << round;
        }
      }
    }
    // The oracle: the problem with the model's classes and truth values.
    std::vector<smt_oracle::Lit> model{{uf_formula(t.m, p), true}};
    for (std::size_t i = 0; i < known.size(); ++i) {
      for (std::size_t j = i + 1; j < known.size(); ++j) {
        const Term_* e = t.m.make_equal(known[i], known[j]);
        if (e != t.m.get_true_term() && e != t.m.get_false_term()) {
          model.push_back({e, value(known[i]) == value(known[j])});
        }
      }
    }
    for (const Term_* a : p.atoms) {
      if (!t.m.is_equality(a->get_symbol())) {
        model.push_back({a, truth(a)});
      }
    }
    oracle.expect(oracle.add(t.m, model), true, "model of round " + std::to_string(round));
  }
  oracle.check("z3");
  EXPECT_GT(sat, 30);
  EXPECT_GT(unsat, 30);
  EXPECT_GT(lemmas, 0u);
}

}  // namespace
