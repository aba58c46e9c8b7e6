// Random QF_LIA problems of three families (bounded knapsacks, equality-
// heavy systems, unbounded lattices) solved by the CDCL engine with the LA
// theory solver and its integer solver, with equality elimination on and
// off and every cuts-from-proofs mode; every answer is compared with z3,
// every model must be integral, hold atom by atom, and satisfy z3 together
// with the problem. A search may be stopped by its time budget (plain
// branch and bound, and splits of defining constraints without equality
// elimination, need not end on an unbounded lattice): it then counts as no
// answer, never as a wrong one.
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/la/lasolverinterface.h"

#include <chrono>
#include <memory>
#include <random>

using namespace theory_test;
using zolt::QNumber;

namespace {

struct LiaAtom {
  std::vector<long> coeffs;
  long k = 0;
  // 0: sum <= k, 1: sum = k, 2: k <= sum
  int rel = 0;
  const Term_* term = nullptr;
};

struct LiaProblem {
  std::vector<const Term_*> vars;
  std::vector<LiaAtom> atoms;
  smt_oracle::IndexClauses clauses;
};

class LiaBuilder {
 public:
  LiaBuilder(Terms& t, std::mt19937& rng, int nvars) : t_(t), rng_(rng) {
    for (int i = 0; i < nvars; ++i) {
      p.vars.push_back(t.cnst(std::string("n").append(std::to_string(i)).c_str(), t.I));
    }
  }

  long pick(long lo, long hi) { return lo + static_cast<long>(rng_() % static_cast<unsigned long>(hi - lo + 1)); }

  // Adds the atom and returns its index, or -1 when it is constant.
  long atom(const std::vector<long>& coeffs, int rel, long k) {
    TermManager& m = t_.m;
    const Term_* sum = nullptr;
    for (std::size_t i = 0; i < coeffs.size(); ++i) {
      if (coeffs[i] != 0) {
        const Term_* prod = m.make_times(m.make_number(static_cast<int>(coeffs[i])), p.vars[i]);
        sum = sum ? m.make_plus(sum, prod) : prod;
      }
    }
    if (!sum) {
      return -1;
    }
    const Term_* kt = m.make_number(static_cast<int>(k));
    LiaAtom a{coeffs, k, rel, rel == 0 ? m.make_leq(sum, kt) : rel == 1 ? m.make_equal(sum, kt) : m.make_leq(kt, sum)};
    if (a.term == m.get_true_term() || a.term == m.get_false_term()) {
      return -1;
    }
    p.atoms.push_back(a);
    return static_cast<long>(p.atoms.size()) - 1;
  }

  void unit(long a) {
    if (a >= 0) {
      p.clauses.push_back({{static_cast<std::size_t>(a), true}});
    }
  }

  // A few random clauses over the atoms so far.
  void random_clauses(int n) {
    if (!p.atoms.empty()) {
      smt_oracle::add_random_clauses(rng_, p.atoms.size(), n, &p.clauses, [](unsigned r) { return r % 3 != 0; });
    }
  }

  std::vector<long> coeffs(long lo, long hi, int zero_in) {
    std::vector<long> c(p.vars.size());
    for (long& x : c) {
      x = rng_() % static_cast<unsigned>(zero_in) == 0 ? 0 : pick(lo, hi);
    }
    return c;
  }

  LiaProblem p;

 private:
  Terms& t_;
  std::mt19937& rng_;
};

// Items within 0..u, weights summing between two limits, and a few
// disjunctive side conditions.
LiaProblem knapsack(Terms& t, std::mt19937& rng) {
  LiaBuilder b(t, rng, 3 + static_cast<int>(rng() % 3));
  const std::size_t n = b.p.vars.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<long> unit_c(n, 0);
    unit_c[i] = 1;
    b.unit(b.atom(unit_c, 2, 0));
    b.unit(b.atom(unit_c, 0, b.pick(1, 4)));
  }
  const std::vector<long> w = b.coeffs(2, 9, 100);
  const long lo = b.pick(5, 30);
  b.unit(b.atom(w, 2, lo));
  b.unit(b.atom(w, 0, lo + b.pick(0, 3)));
  // One draw per statement: the same seed whatever order the compiler
  // evaluates arguments in.
  std::vector<long> extra = b.coeffs(-4, 6, 3);
  b.atom(extra, 0, b.pick(-3, 12));
  extra = b.coeffs(1, 5, 2);
  b.atom(extra, 1, b.pick(3, 15));
  b.random_clauses(2 + static_cast<int>(rng() % 3));
  return b.p;
}

// Equalities with coefficients sharing factors, often without an integer
// solution though rationally consistent, within loose bounds.
LiaProblem equality_heavy(Terms& t, std::mt19937& rng) {
  LiaBuilder b(t, rng, 3 + static_cast<int>(rng() % 2));
  const std::size_t n = b.p.vars.size();
  const int neqs = 1 + static_cast<int>(rng() % 3);
  for (int e = 0; e < neqs; ++e) {
    const long f = b.pick(1, 3);
    std::vector<long> c = b.coeffs(-5, 5, 3);
    for (long& x : c) {
      x *= f;
    }
    b.unit(b.atom(c, 1, b.pick(-12, 12)));
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<long> unit_c(n, 0);
    unit_c[i] = 1;
    b.unit(b.atom(unit_c, 2, -20));
    b.unit(b.atom(unit_c, 0, 20));
  }
  const std::vector<long> extra = b.coeffs(-3, 3, 2);
  b.atom(extra, 0, b.pick(-6, 6));
  b.random_clauses(1 + static_cast<int>(rng() % 3));
  return b.p;
}

// Strips of a lattice without bounds: lo <= g * (form) <= hi with a gap
// that may hold no multiple of g.
LiaProblem unbounded_lattice(Terms& t, std::mt19937& rng) {
  LiaBuilder b(t, rng, 2 + static_cast<int>(rng() % 2));
  const int nstrips = 1 + static_cast<int>(rng() % 2);
  for (int s = 0; s < nstrips; ++s) {
    const long g = b.pick(2, 5);
    std::vector<long> c = b.coeffs(-3, 3, 4);
    for (long& x : c) {
      x *= g;
    }
    const long lo = b.pick(-7, 7);
    b.unit(b.atom(c, 2, lo));
    b.unit(b.atom(c, 0, lo + b.pick(0, g - 1)));
  }
  const std::vector<long> extra = b.coeffs(-4, 4, 3);
  b.atom(extra, 0, b.pick(-5, 5));
  b.random_clauses(static_cast<int>(rng() % 3));
  return b.p;
}

std::vector<smt_oracle::Lit> lia_formula(TermManager& m, const LiaProblem& p) {
  return {{smt_oracle::clause_formula(m, p.clauses, [&](std::size_t i) { return p.atoms[i].term; }), true}};
}

// Stops a search that has run past its budget.
class Budget : public zolt::TerminationTest {
 public:
  explicit Budget(int milliseconds)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}
  bool operator()() const override {
    if (std::chrono::steady_clock::now() > end_) {
      throw terminated();
    }
    return false;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

TEST(LiaQfLiaOracle, FamiliesAgreeWithZ3UnderEveryIntegerOption) {
  std::mt19937 rng(102);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  int sat = 0, unsat = 0, stopped = 0;
  unsigned long bb_lemmas = 0, ext_lemmas = 0, eq_conflicts = 0;
  unsigned long ibb_calls = 0, ibb_decided = 0, ibb_models = 0;
  const int rounds = 240;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    const int family = round % 3;
    LiaProblem p = family == 0 ? knapsack(t, rng) : family == 1 ? equality_heavy(t, rng) : unbounded_lattice(t, rng);

    zolt::Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.la.laz_equality_elimination = (round / 3) % 2 == 0;
    cfg.theory.la.laz_cuts_from_proofs_mode = (round / 6) % 4;
    cfg.proof_generation = round % 5 == 4;
    // The internal branch and bound with and without the unit cube
    // test, and the external search alone.
    const int int_mode = (round / 24) % 4;
    cfg.theory.la.laz_internal_branch_and_bound = int_mode != 3;
    cfg.theory.la.laz_unit_cube_test = int_mode % 2 == 0;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    engine.set_proof_logging(cfg.proof_generation);
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine);
    engine.set_theory_manager(&tm);
    Budget budget(150);
    engine.set_termination_test(&budget);
    tm.set_termination_test(&budget);
    auto* la = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA));
    ASSERT_NE(la, nullptr);

    const std::vector<int> var =
        smt_oracle::load_clauses(engine, p.atoms, p.clauses, [](const LiaAtom& a) { return a.term; });
    bool got = false;
    try {
      got = engine.solve();
    } catch (const zolt::TerminationTest::terminated&) {
      ++stopped;
      continue;
    }
    if (la->laz_solver) {
      bb_lemmas += la->laz_solver->num_bb_lemmas;
      ext_lemmas += la->laz_solver->num_extended_bb_lemmas;
      eq_conflicts += la->laz_solver->num_eq_conflicts + la->laz_solver->num_eq_elim_conflicts;
      ibb_calls += la->laz_solver->num_internal_bb_calls;
      ibb_decided += la->laz_solver->num_internal_bb_conflicts;
      ibb_models += got && la->laz_solver->integral_state >= 3 ? 1 : 0;
    }
    oracle.expect(oracle.add(t.m, lia_formula(t.m, p)), got, "round " + std::to_string(round));
    if (!got) {
      ++unsat;
      if (cfg.proof_generation) {
        EXPECT_NE(engine.get_unsat_proof(), nullptr) << "round " << round;
      }
      continue;
    }
    ++sat;
    std::vector<QNumber> value;
    std::vector<smt_oracle::Lit> model = lia_formula(t.m, p);
    for (const Term_* x : p.vars) {
      const Term_* v = la->get_model_value(x);
      if (!v) {
        v = t.m.make_number(0);
      }
      QNumber q;
      ASSERT_TRUE(t.m.is_number(v->get_symbol(), &q));
      EXPECT_TRUE(q.is_integer()) << x->to_str() << " = " << q << " round " << round;
      value.push_back(q);
      model.push_back({t.m.make_equal(x, v), true});
    }
    for (std::size_t i = 0; i < p.atoms.size(); ++i) {
      const LiaAtom& a = p.atoms[i];
      if (engine.get_model_value(var[i]) == zolt::l_Undef) {
        continue;
      }
      const QNumber lhs = smt_oracle::linear_sum(a.coeffs, value);
      const bool holds = a.rel == 0 ? lhs <= QNumber(a.k) : a.rel == 1 ? lhs == QNumber(a.k) : QNumber(a.k) <= lhs;
      EXPECT_EQ(holds, engine.get_model_value(var[i]) == zolt::l_True) << a.term->to_str() << " round " << round;
    }
    oracle.expect(oracle.add(t.m, model), true, "model of round " + std::to_string(round));
  }
  oracle.check("z3");
  EXPECT_GT(sat, 40);
  EXPECT_GT(unsat, 40);
  EXPECT_LT(stopped, rounds / 10);
  EXPECT_GT(bb_lemmas, 0u);
  EXPECT_GT(ext_lemmas, 0u);
  EXPECT_GT(eq_conflicts, 0u);
  EXPECT_GT(ibb_calls, 0u);
  EXPECT_GT(ibb_decided, 0u);
  EXPECT_GT(ibb_models, 0u);
  std::cout << "sat " << sat << ", unsat " << unsat << ", stopped " << stopped << ", lemmas " << bb_lemmas
            << " normal, " << ext_lemmas << " extended, " << eq_conflicts << " equality conflicts, " << ibb_calls
            << " internal searches (" << ibb_decided << " conflicts, " << ibb_models << " models)\n";
}

}  // namespace
