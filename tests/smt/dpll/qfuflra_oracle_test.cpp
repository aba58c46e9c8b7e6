// Random small QF_UFLRA and QF_UFLIA problems solved by the CDCL engine with
// the EUF and LA solvers combined through interface equalities; every
// answer is compared with z3, and every model (the values of the variables
// and of the uninterpreted applications) is handed back to z3 with the
// problem.
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/la/lasolverinterface.h"

#include <cstdio>
#include <memory>
#include <random>

using namespace theory_test;

namespace {

struct UfLaProblem {
  std::vector<const Term_*> terms;  // the variables and applications
  std::vector<const Term_*> atoms;
  smt_oracle::IndexClauses clauses;
};

UfLaProblem random_uflra_problem(Terms& t, std::mt19937& rng, const Type* sort) {
  UfLaProblem p;
  TermManager& m = t.m;
  const zolt::Symbol* f = m.make_symbol("f", t.fn({sort}, sort));
  const zolt::Symbol* g = m.make_symbol("g", t.fn({sort, sort}, sort));
  const int nvars = 2 + static_cast<int>(rng() % 2);
  std::vector<const Term_*> vars;
  for (int i = 0; i < nvars; ++i) {
    vars.push_back(t.cnst(std::string("x").append(std::to_string(i)).c_str(), sort));
  }
  p.terms = vars;
  auto pick = [&](const std::vector<const Term_*>& from) { return from[rng() % from.size()]; };
  for (int i = 0; i < 3; ++i) {
    const Term_* a = pick(p.terms);
    const Term_* app = rng() % 3 == 0 ? m.make_term(g, {a, pick(vars)}) : m.make_term(f, {a});
    if (std::find(p.terms.begin(), p.terms.end(), app) == p.terms.end()) {
      p.terms.push_back(app);
    }
  }
  const int natoms = 3 + static_cast<int>(rng() % 5);
  while (static_cast<int>(p.atoms.size()) < natoms) {
    const Term_* a = pick(p.terms);
    const Term_* b = pick(p.terms);
    const Term_* k = m.make_number(static_cast<int>(rng() % 5) - 2);
    const Term_* atom = nullptr;
    // Over the integers also atoms with coefficients, whose rational
    // vertices are fractional: they bring the integer searches in.
    switch (rng() % (sort == t.I ? 6 : 4)) {
      case 0:
        atom = m.make_equal(a, b);
        break;
      case 1:
        atom = m.make_leq(m.make_plus(a, m.make_times(m.make_number(-1), b)), k);
        break;
      case 2:
        atom = m.make_leq(a, k);
        break;
      case 3:
        atom = m.make_equal(m.make_plus(a, k), b);
        break;
      case 4:
        atom = m.make_leq(k, m.make_plus(m.make_times(m.make_number(2), a), m.make_times(m.make_number(3), b)));
        break;
      default:
        atom = m.make_leq(m.make_plus(m.make_times(m.make_number(3), a), m.make_times(m.make_number(-2), b)), k);
        break;
    }
    if (atom == m.get_true_term() || atom == m.get_false_term() ||
        std::find(p.atoms.begin(), p.atoms.end(), atom) != p.atoms.end()) {
      continue;
    }
    p.atoms.push_back(atom);
  }
  const int nclauses = 3 + static_cast<int>(rng() % 7);
  smt_oracle::add_random_clauses(rng, p.atoms.size(), nclauses, &p.clauses, [](unsigned r) { return r % 2 == 0; });
  return p;
}

std::vector<smt_oracle::Lit> uflra_formula(TermManager& m, const UfLaProblem& p) {
  return {{smt_oracle::clause_formula(m, p.clauses, [&](std::size_t i) { return p.atoms[i]; }), true}};
}

TEST(CombinationOracle, RandomUfLraProblemsAgreeWithZ3AndModelsHold) {
  std::mt19937 rng(97);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  int sat = 0, unsat = 0;
  uint64_t ieqs = 0;
  int app_values = 0;
  int integer_searches = 0;
  const int rounds = 240;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    // Every other round over the integers: UF+LIA, whose models z3
    // refuses unless every value is integral.
    UfLaProblem p = random_uflra_problem(t, rng, round % 2 ? t.I : t.R);

    zolt::Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.interface_eq_policy = (round / 2) % 3;
    cfg.theory.eq_propagation = round % 7 != 0;
    // The integer rounds run the internal branch and bound with and
    // without the unit cube test, and without the internal search.
    const int int_mode = (round / 2) % 4;
    cfg.theory.la.laz_internal_branch_and_bound = int_mode != 3;
    cfg.theory.la.laz_unit_cube_test = int_mode % 2 == 0;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine);
    engine.set_theory_manager(&tm);
    ASSERT_TRUE(tm.enabled(zolt::TheoryManager::EUF));
    ASSERT_TRUE(tm.enabled(zolt::TheoryManager::LA));

    const std::vector<int> var = smt_oracle::load_clauses(engine, p.atoms, p.clauses);
    const bool got = engine.solve();
    if (auto* la = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA)); la && la->laz_solver) {
      integer_searches += la->laz_solver->num_internal_bb_calls > 0 ? 1 : 0;
    }
    ieqs += tm.necessary_interface_eqs() + tm.extra_interface_eqs();
    oracle.expect(oracle.add(t.m, uflra_formula(t.m, p)), got, "round " + std::to_string(round));
    if (!got) {
      ++unsat;
      continue;
    }
    ++sat;
    // The model: every term's value, which must be a numeral when the
    // term occurs in an atom.
    std::vector<smt_oracle::Lit> model = uflra_formula(t.m, p);
    for (std::size_t i = 0; i < p.atoms.size(); ++i) {
      const zolt::lbool v = engine.get_model_value(var[i]);
      if (v != zolt::l_Undef) {
        model.push_back({p.atoms[i], v == zolt::l_True});
      }
    }
    for (const Term_* x : p.terms) {
      const Term_* v = tm.get_model_value(x);
      zolt::QNumber q;
      if (!v || !t.m.is_number(v->get_symbol(), &q)) {
        continue;
      }
      if (round % 2 == 1) {
        EXPECT_TRUE(q.is_integer()) << x->to_str() << " = " << q << " round " << round;
      }
      model.push_back({t.m.make_equal(x, v), true});
      app_values += x->get_arity() > 0 ? 1 : 0;
    }
    oracle.expect(oracle.add(t.m, model), true, "model of round " + std::to_string(round));
  }
  oracle.check("z3");
  EXPECT_GT(sat, 20);
  EXPECT_GT(unsat, 20);
  EXPECT_GT(ieqs, 0u);
  EXPECT_GT(app_values, 20);
  EXPECT_GT(integer_searches, 0);
  std::printf("%d sat, %d unsat, %llu interface equalities, %d application values, %d internal searches\n", sat, unsat,
              static_cast<unsigned long long>(ieqs), app_values, integer_searches);
}

}  // namespace
