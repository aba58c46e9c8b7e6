// The TinSat-backed solver: how clauses reach the solver, its clause
// buffer, groups against brute force over random operation sequences, and
// interpolants checked by brute force.
#include <algorithm>
#include <functional>
#include <new>
#include <set>

#include "sat/Solver.h"
#include "sat_fixture.h"

using namespace sattest2;

namespace {

class TinsatTest : public SatTest {};

TEST_F(TinsatTest, GroupLiteralsFollowTheClause) {
  SatIncSolver_ptr s = Sat_CreateIncSolver(env, "TinSat");
  SatTinsat_ptr t = SAT_TINSAT(s);
  const SatGroup g = SatIncSolver_create_group(s);
  EXPECT_EQ(g, 1);
  add(SAT_SOLVER(s), {{1, -2}}, g);
  const int* buf = sat_tinsat_get_tinsatClause(t);
  EXPECT_EQ(std::vector<int>(buf, buf + 3), (std::vector<int>{2, -3, 1}));
  EXPECT_EQ(sat_tinsat_cnfLiteral2tinsatLiteral(t, -2), -3);
  EXPECT_EQ(sat_tinsat_tinsatLiteral2cnfLiteral(t, -3), -2);
  EXPECT_EQ(sat_tinsat_tinsatLiteral2cnfLiteral(t, 1), 0);  // a group variable
  EXPECT_EQ(SatSolver_get_cnf_var(SAT_SOLVER(s), 2), 1);
  // Forcing a formula: its literal, the group, the interpolation group.
  const SatGroup itp = SatSolver_new_itp_group(SAT_SOLVER(s));
  EXPECT_EQ(itp, 4);
  EXPECT_EQ(SatSolver_curr_itp_group(SAT_SOLVER(s)), 4);
  Be_Cnf_ptr cnf = make_cnf({}, 2);
  SatSolver_set_polarity(SAT_SOLVER(s), cnf, -1, g);
  EXPECT_EQ(std::vector<int>(buf, buf + 3), (std::vector<int>{-3, 1, 4}));
  Be_Cnf_Delete(cnf);
  SatIncSolver_destroy(s);
}

TEST_F(TinsatTest, ClauseBufferGrowsWithoutOverflow) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  SatTinsat_ptr t = SAT_TINSAT(s);
  add(s, {{1, 2, 3, 4, 5}});
  EXPECT_EQ(sat_tinsat_get_tinsatClauseSize(t), 10);
  add(s, {{1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(sat_tinsat_get_tinsatClauseSize(t), 21);
  add(s, {std::vector<int>(40, 7)});
  EXPECT_EQ(sat_tinsat_get_tinsatClauseSize(t), 87);
  SatSolver_destroy(s);
  // Doubling past INT_MAX stops at INT_MAX instead of wrapping to a
  // negative capacity; what cannot fit is refused.
  EXPECT_EQ(sat_tinsat_clause_capacity_for(10, 1000), 1407);
  EXPECT_EQ(sat_tinsat_clause_capacity_for(1 << 30, (1LL << 30) + 5), INT_MAX);
  EXPECT_EQ(sat_tinsat_clause_capacity_for(1 << 30, INT_MAX), INT_MAX);
  EXPECT_EQ(sat_tinsat_clause_capacity_for(1 << 30, static_cast<long long>(INT_MAX) + 1), -1);
}

TEST_F(TinsatTest, DestroyedAndPermanentGroups) {
  SatIncSolver_ptr s = Sat_CreateIncSolver(env, "TinSat");
  SatSolver_ptr b = SAT_SOLVER(s);
  const SatGroup g = SatIncSolver_create_group(s);
  add(b, {{1}}, g);
  add(b, {{-1}});
  EXPECT_EQ(SatSolver_solve_all_groups(b), SAT_RESULT_UNSAT);
  Olist_ptr without = Olist_create();
  Olist_append(without, sat_group_cell(g));
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, without), SAT_RESULT_SAT);
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(Olist_get_size(b->groups), 1);
  EXPECT_EQ(SatSolver_solve_all_groups(b), SAT_RESULT_SAT);
  // A group holding the false constant, made permanent.
  const SatGroup h = SatIncSolver_create_group(s);
  Be_Cnf_ptr falsity = make_cnf({{}}, INT_MAX);
  SatSolver_set_polarity(b, falsity, 1, h);
  Olist_ptr only_h = Olist_create();
  Olist_append(only_h, sat_group_cell(h));
  const int vars = TinSat_Nof_Variables(sat_tinsat_get_handle(SAT_TINSAT(s)));
  EXPECT_EQ(SatIncSolver_solve_groups(s, only_h), SAT_RESULT_UNSAT);
  Olist_ptr nothing = Olist_create();
  EXPECT_EQ(SatIncSolver_solve_groups(s, nothing), SAT_RESULT_SAT);
  SatIncSolver_move_to_permanent_and_destroy_group(s, h);
  EXPECT_EQ(SatSolver_solve_all_groups(b), SAT_RESULT_UNSAT);
  EXPECT_EQ(SatIncSolver_solve_groups(s, nothing), SAT_RESULT_UNSAT);
  EXPECT_EQ(TinSat_Nof_Variables(sat_tinsat_get_handle(SAT_TINSAT(s))), vars);
  Be_Cnf_Delete(falsity);
  Olist_destroy(without);
  Olist_destroy(only_h);
  Olist_destroy(nothing);
  SatIncSolver_destroy(s);
}

// A solver that ran out of memory gives no answer at all: never
// "unsatisfiable", which an engine would take for a proof, nor a result an
// engine could turn into a verdict. The command ends as at any allocation
// that fails.
TEST_F(TinsatTest, OutOfMemoryIsNeverAnAnswer) {
  SatIncSolver_ptr s = Sat_CreateIncSolver(env, "TinSat");
  SatSolver_ptr b = SAT_SOLVER(s);
  add(b, {{1, 2}});
  reinterpret_cast<Tinsat::Solver*>(sat_tinsat_get_handle(SAT_TINSAT(s)))->memory_exhausted = true;
  add(b, {{-1}, {3, 4}});  // no variable can be made: the clauses are not added
  EXPECT_THROW(SatSolver_solve_all_groups(b), std::bad_alloc);
  EXPECT_EQ(SatSolver_get_model(b), nullptr);
  Slist_ptr assume = Slist_create();
  Slist_push(assume, cell(-1));
  EXPECT_THROW(SatSolver_solve_all_groups_assume(b, assume), std::bad_alloc);
  Slist_destroy(assume);
  SatIncSolver_destroy(s);
}

// Clauses over 8 variables; the oracle tries every assignment.
using Clause = std::vector<int>;
bool satisfies(unsigned a, const std::vector<Clause>& clauses) {
  for (const Clause& c : clauses) {
    bool sat = false;
    for (int l : c) sat |= (((a >> (std::abs(l) - 1)) & 1) != 0) == (l > 0);
    if (!sat) return false;
  }
  return true;
}

// Three ways: plain; with the group bookkeeping, every solve deciding every
// variable; and with solves of some groups deciding only the variables of
// the groups asked for (and of the permanent one), where the model must
// assign every variable of the clauses that count and satisfy each of them
// with what it assigns.
TEST_F(TinsatTest, RandomGroupSequencesMatchBruteForce) {
  std::mt19937 rng(35);
  for (int run = 0; run < 120; run++) {
    const int mode = run % 3;
    SatIncSolver_ptr s = Sat_CreateIncSolver(env, "TinSat");
    SatSolver_ptr b = SAT_SOLVER(s);
    if (mode > 0) {
      ASSERT_TRUE(SatIncSolver_track_groups(s));
    }
    std::map<SatGroup, std::vector<Clause>> groups{{-1, {}}};
    std::set<int> destroyed;  // the variables of destroyed groups' clauses: decided from then on
    auto random_clause = [&]() {
      Clause c;
      const int n = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < n; i++) {
        // One draw per statement: the instance must not depend on the order
        // in which the compiler evaluates operands.
        const int var = 1 + static_cast<int>(rng() % 8);
        c.push_back((rng() & 1 ? 1 : -1) * var);
      }
      return c;
    };
    auto check = [&](SatSolveResult r, const std::vector<SatGroup>& counted) {
      std::vector<Clause> all;
      for (SatGroup g : counted) all.insert(all.end(), groups[g].begin(), groups[g].end());
      bool possible = false;
      for (unsigned a = 0; a < 256 && !possible; a++) possible = satisfies(a, all);
      ASSERT_EQ(r, possible ? SAT_RESULT_SAT : SAT_RESULT_UNSAT) << "run " << run;
      if (r != SAT_RESULT_SAT) return;
      unsigned a = 0;
      std::set<int> assigned;
      for (int l : to_vector(SatSolver_get_model(b))) {
        if (l > 0) a |= 1u << (l - 1);
        assigned.insert(std::abs(l));
        ASSERT_EQ(SatSolver_get_cnf_value(b, std::abs(l)), l > 0 ? 1 : 0) << "run " << run;
      }
      for (const Clause& c : all) {
        for (int l : c) ASSERT_TRUE(assigned.count(std::abs(l)) > 0) << "run " << run;
      }
      ASSERT_TRUE(satisfies(a, all)) << "run " << run;
    };
    for (int step = 0; step < 60; step++) {
      std::vector<SatGroup> alive;
      for (auto& [g, _] : groups) alive.push_back(g);
      const SatGroup some = alive[rng() % alive.size()];
      const int op = static_cast<int>(rng() % 10);
      if (op == 0 && alive.size() < 6) {
        groups[SatIncSolver_create_group(s)];
      } else if (op <= 3) {
        // Permanent clauses only now and then, so that solves stay open.
        const SatGroup g = (some == -1 && rng() % 4 != 0) ? alive.back() : some;
        Clause c = random_clause();
        if (g == -1 && c.size() < 2) continue;
        add(b, {c}, g);
        groups[g].push_back(c);
      } else if (op == 4 && some != -1) {
        SatIncSolver_destroy_group(s, some);
        for (const Clause& c : groups[some])
          for (int l : c) destroyed.insert(std::abs(l));
        groups.erase(some);
      } else if (op == 5 && some != -1 && rng() % 3 == 0) {
        SatIncSolver_move_to_permanent_and_destroy_group(s, some);
        for (const Clause& c : groups[some]) groups[-1].push_back(c);
        groups.erase(some);
      } else if (op == 6 && some != -1 && rng() % 4 == 0) {
        Be_Cnf_ptr falsity = make_cnf({{}}, INT_MAX);
        SatSolver_set_polarity(b, falsity, 1, some);
        Be_Cnf_Delete(falsity);
        groups[some].push_back(Clause{});
      } else if (op == 7) {
        check(SatSolver_solve_all_groups(b), alive);
      } else {
        Olist_ptr chosen = Olist_create();
        std::vector<SatGroup> in, out;
        for (SatGroup g : alive) {
          if (rng() & 1) {
            Olist_append(chosen, sat_group_cell(g));
            in.push_back(g);
          } else {
            out.push_back(g);
          }
        }
        if (op == 8) {
          in.push_back(-1);
          const bool asked_only = mode == 2 && (rng() & 1) != 0;
          SatIncSolver_set_decide_asked_groups_only(s, asked_only);
          check(SatIncSolver_solve_groups(s, chosen), in);
          SatIncSolver_set_decide_asked_groups_only(s, false);
          if (asked_only) {
            // What only the other groups' clauses hold is left without a value.
            std::set<int> held, only_out;
            for (SatGroup g : in)
              for (const Clause& c : groups[g])
                for (int l : c) held.insert(std::abs(l));
            for (SatGroup g : out)
              for (const Clause& c : groups[g])
                for (int l : c)
                  if (held.count(std::abs(l)) == 0 && destroyed.count(std::abs(l)) == 0) only_out.insert(std::abs(l));
            if (SatSolver_get_model(b) != nullptr) {
              for (int v : only_out) EXPECT_EQ(SatSolver_get_cnf_value(b, v), -1) << "run " << run;
            }
          }
        } else {
          if (std::find(out.begin(), out.end(), -1) == out.end()) out.push_back(-1);
          std::vector<SatGroup> counted;
          for (SatGroup g : alive) {
            if (std::find(in.begin(), in.end(), g) == in.end() || g == -1) counted.push_back(g);
          }
          check(SatIncSolver_solve_without_groups(s, chosen), counted);
        }
        Olist_destroy(chosen);
      }
      if (HasFatalFailure()) break;
    }
    SatIncSolver_destroy(s);
    if (HasFatalFailure()) return;
  }
}

// Interpolant terms: a small tree the test evaluates itself.
struct Term {
  enum Kind { False, True, And, Or, Not, Var } kind;
  int var = 0;
  Term* a = nullptr;
  Term* b = nullptr;
};
struct TermPool {
  std::vector<std::unique_ptr<Term>> terms;
  Term* make(Term t) {
    terms.push_back(std::make_unique<Term>(t));
    return terms.back().get();
  }
};
const SatItpCallbacks kTerms = {
    [](void* u) -> SatItpTerm { return static_cast<TermPool*>(u)->make({Term::False}); },
    [](void* u) -> SatItpTerm { return static_cast<TermPool*>(u)->make({Term::True}); },
    [](SatItpTerm a, SatItpTerm b, void* u) -> SatItpTerm {
      return static_cast<TermPool*>(u)->make({Term::And, 0, static_cast<Term*>(a), static_cast<Term*>(b)});
    },
    [](SatItpTerm a, SatItpTerm b, void* u) -> SatItpTerm {
      return static_cast<TermPool*>(u)->make({Term::Or, 0, static_cast<Term*>(a), static_cast<Term*>(b)});
    },
    [](SatItpTerm a, void* u) -> SatItpTerm {
      return static_cast<TermPool*>(u)->make({Term::Not, 0, static_cast<Term*>(a)});
    },
    [](int v, void* u) -> SatItpTerm {
      return static_cast<TermPool*>(u)->make({Term::Var, v});
    },
};

bool eval_term(const Term* t, const std::function<bool(int)>& value) {
  switch (t->kind) {
    case Term::False:
      return false;
    case Term::True:
      return true;
    case Term::And:
      return eval_term(t->a, value) && eval_term(t->b, value);
    case Term::Or:
      return eval_term(t->a, value) || eval_term(t->b, value);
    case Term::Not:
      return !eval_term(t->a, value);
    case Term::Var:
      return value(t->var);
  }
  return false;
}

void term_vars(const Term* t, std::set<int>& out) {
  if (t == nullptr) return;
  if (t->kind == Term::Var) out.insert(t->var);
  term_vars(t->a, out);
  term_vars(t->b, out);
}

// A over CNF variables 1..6 and B over 4..9, so 4..6 are shared: A implies
// the interpolant, which is unsatisfiable with B and names shared
// variables only.
TEST_F(TinsatTest, InterpolantsAgainstBruteForce) {
  std::mt19937 rng(5);
  int checked = 0;
  for (int round = 0; round < 400 && checked < 60; round++) {
    auto clause_over = [&](int lo, int hi) {
      Clause c;
      for (int i = 0; i < 3; i++) {
        const int var = lo + static_cast<int>(rng() % (hi - lo + 1));
        c.push_back((rng() & 1 ? 1 : -1) * var);
      }
      return c;
    };
    std::vector<Clause> A, B;
    for (int i = 0; i < 12; i++) A.push_back(clause_over(1, 6));
    for (int i = 0; i < 12; i++) B.push_back(clause_over(4, 9));
    auto sat_all = [&](const std::vector<Clause>& cs) {
      for (unsigned a = 0; a < 512; a++) {
        if (satisfies(a, cs)) return true;
      }
      return false;
    };
    std::vector<Clause> AB = A;
    AB.insert(AB.end(), B.begin(), B.end());
    if (sat_all(AB) || !sat_all(A) || !sat_all(B)) continue;
    checked++;
    SatIncSolver_ptr s = Sat_CreateIncProofSolver(env, "TinSat");
    SatSolver_ptr b = SAT_SOLVER(s);
    // A in one or two interpolation groups, opened before or after B's.
    const bool b_first = round % 2 == 1;
    const bool split = round % 3 == 0;
    std::vector<SatGroup> ga;
    if (b_first) {
      SatSolver_new_itp_group(b);
      add(b, B);
    }
    ga.push_back(SatSolver_new_itp_group(b));
    if (split) {
      add(b, std::vector<Clause>(A.begin(), A.begin() + 6));
      ga.push_back(SatSolver_new_itp_group(b));
      add(b, std::vector<Clause>(A.begin() + 6, A.end()));
    } else {
      add(b, A);
    }
    if (!b_first) {
      SatSolver_new_itp_group(b);
      add(b, B);
    }
    ASSERT_EQ(SatSolver_solve_all_groups(b), SAT_RESULT_UNSAT);
    TermPool pool;
    auto itp =
        static_cast<Term*>(SatSolver_extract_interpolant(b, static_cast<int>(ga.size()), ga.data(), &kTerms, &pool));
    ASSERT_NE(itp, nullptr);
    std::set<int> vars;
    term_vars(itp, vars);
    for (int v : vars) {
      const int c = SatSolver_get_cnf_var(b, v);
      EXPECT_GE(c, 4) << "round " << round;
      EXPECT_LE(c, 6) << "round " << round;
    }
    for (unsigned a = 0; a < 512; a++) {
      auto value = [&](int v) { return ((a >> (SatSolver_get_cnf_var(b, v) - 1)) & 1) != 0; };
      const bool i = eval_term(itp, value);
      if (satisfies(a, A)) {
        ASSERT_TRUE(i) << "A does not imply the interpolant, round " << round;
      }
      if (satisfies(a, B)) {
        ASSERT_FALSE(i) << "the interpolant meets B, round " << round;
      }
    }
    SatIncSolver_destroy(s);
  }
  EXPECT_GE(checked, 20);
}

// Without proof logging, or after a solve that was not unsatisfiable, the
// interpolant is absent instead of being read from a missing or stale proof.
TEST_F(TinsatTest, InterpolantNeedsAProofOfTheLastSolve) {
  TermPool pool;
  SatSolver_ptr plain = Sat_CreateNonIncSolver(env, "TinSat");
  SatGroup a = SatSolver_new_itp_group(plain);
  add(plain, {{1}});
  SatSolver_new_itp_group(plain);
  add(plain, {{-1}});
  EXPECT_EQ(SatSolver_solve_all_groups(plain), SAT_RESULT_UNSAT);
  EXPECT_EQ(SatSolver_extract_interpolant(plain, 1, &a, &kTerms, &pool), nullptr);
  SatSolver_destroy(plain);

  SatSolver_ptr s = Sat_CreateNonIncProofSolver(env, "TinSat");
  EXPECT_EQ(SatSolver_extract_interpolant(s, 0, nullptr, &kTerms, &pool), nullptr);  // no solve
  a = SatSolver_new_itp_group(s);
  add(s, {{1, 2}});
  SatGroup bgroup = SatSolver_new_itp_group(s);
  add(s, {{-1}});
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT);
  EXPECT_EQ(SatSolver_extract_interpolant(s, 1, &a, &kTerms, &pool), nullptr);
  add(s, {{-2}});
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT);
  auto itp = static_cast<Term*>(SatSolver_extract_interpolant(s, 1, &a, &kTerms, &pool));
  ASSERT_NE(itp, nullptr);
  // A = (1 | 2); B = !1 & !2: the interpolant is 1 | 2 over shared 1, 2.
  for (unsigned v = 0; v < 4; v++) {
    auto value = [&](int var) { return ((v >> (SatSolver_get_cnf_var(s, var) - 1)) & 1) != 0; };
    EXPECT_EQ(eval_term(itp, value), v != 0);
  }
  (void)bgroup;
  SatSolver_destroy(s);

  // The false constant in the permanent group answers without a solver
  // run: the refutation of the solve before is stale and not read.
  SatSolver_ptr t = Sat_CreateNonIncProofSolver(env, "TinSat");
  a = SatSolver_new_itp_group(t);
  add(t, {{1}});
  SatSolver_new_itp_group(t);
  add(t, {{-1}});
  EXPECT_EQ(SatSolver_solve_all_groups(t), SAT_RESULT_UNSAT);
  EXPECT_NE(SatSolver_extract_interpolant(t, 1, &a, &kTerms, &pool), nullptr);
  Olist_prepend(t->unsat_groups, sat_group_cell(-1));
  EXPECT_EQ(SatSolver_solve_all_groups(t), SAT_RESULT_UNSAT);
  EXPECT_EQ(SatSolver_extract_interpolant(t, 1, &a, &kTerms, &pool), nullptr);
  SatSolver_destroy(t);
}

}  // namespace
