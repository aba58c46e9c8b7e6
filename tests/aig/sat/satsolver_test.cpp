// The engines' SAT-solver layer over TinSat: answers, models and cores,
// one-level push and pop, frozen and preferred variables, proofs, and the
// factories; small random problems are checked against brute force.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "aig/sat/tinsatsolver.h"
#include "aig_helpers.h"

namespace {

using brenlox::SAT_FALSE;
using brenlox::SAT_TRUE;
using brenlox::SAT_UNDEF;
using brenlox::SatLit;
using brenlox::satLit_Undef;
using brenlox::SatLitSet;
using brenlox::SatSolver;
using brenlox::SatSolverFactory;

// The three kinds of solver the engines get: simplifying, plain, and plain
// with proof recording.
struct SolverKind {
  // Looked up with SatSolverFactory::get, and also compared with "tinsat" in the tests to predict
  // whether the solver simplifies.
  const char* factory;
  bool proof;
};
// The random test picks a row with round % 3, so a fourth row would not be reached there unless
// that divisor grows too.
const SolverKind kSolverKinds[] = {{"tinsat", false}, {"tinsat-core", false}, {"tinsat", true}};

// The caller owns the solver. The factory pointer is used unchecked, and get gives null for an
// unknown name, so a row must name a registered factory.
std::unique_ptr<SatSolver> new_solver(const SolverKind& k) {
  return std::unique_ptr<SatSolver>(SatSolverFactory::get(k.factory)->new_satsolver(k.proof));
}

std::string kind_name(const SolverKind& k) { return std::string(k.factory) + (k.proof ? " with proofs" : ""); }

TEST(SatSolverLayer, FactoriesByName) {
  EXPECT_EQ(SatSolverFactory::getnames(), (std::vector<std::string>{"tinsat", "tinsat-core"}));
  EXPECT_EQ(SatSolverFactory::get("tinsat"), &brenlox::tinsat_simp_factory);
  EXPECT_EQ(SatSolverFactory::get("tinsat-core"), &brenlox::tinsat_core_factory);
  EXPECT_EQ(SatSolverFactory::get("minisat"), nullptr);
  // Names are matched with their case.
  EXPECT_EQ(SatSolverFactory::get("TINSAT"), nullptr);
  // A proof-recording solver is the plain one whatever the factory.
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    auto* t = dynamic_cast<brenlox::TinsatSolver*>(s.get());
    ASSERT_NE(t, nullptr);
    // Whether the solver simplifies is read from the type of the TinSat object underneath, since
    // both factories hand out a TinsatSolver.
    const bool simp = dynamic_cast<Tinsat::SimpSolver*>(t->tinsat()) != nullptr;
    EXPECT_EQ(simp, std::string(k.factory) == "tinsat" && !k.proof) << kind_name(k);
    EXPECT_EQ(t->tinsat()->proof() != nullptr, k.proof) << kind_name(k);
    EXPECT_EQ(s->reset_frequency(), 5000);
  }
}

// An empty clause added outside any push makes the problem unsatisfiable for good: neither asking
// again, nor other assumptions, nor a push and pop may bring back a satisfiable answer.
TEST(SatSolverLayer, EmptyProblemAndEmptyClause) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    EXPECT_TRUE(s->solve({})) << kind_name(k);
    const int x = s->new_var();
    // Variables count from 1 because a literal is the signed variable number, and 0 has no
    // distinct negation. The solve before it must not use up a number that the caller sees.
    EXPECT_EQ(x, 1);
    EXPECT_TRUE(s->solve({x})) << kind_name(k);
    s->add_clause(std::vector<SatLit>{});
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(s->solve({})) << kind_name(k);
      EXPECT_FALSE(s->solve({-x})) << kind_name(k);
    }
    s->push();
    EXPECT_FALSE(s->solve({})) << kind_name(k);
    s->pop();
    EXPECT_FALSE(s->solve({})) << kind_name(k);
  }
}

TEST(SatSolverLayer, PushAndPopRetractTheClausesInBetween) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    const int x = s->new_var(), y = s->new_var();
    // This is x implies y. With the unit clause x added after the push, y is forced as well, so
    // assuming either -x or -y must fail while the level is open.
    s->add_clause({-x, y});
    s->push();
    s->add_clause(x);
    EXPECT_FALSE(s->solve({-x})) << kind_name(k);
    EXPECT_FALSE(s->solve({-y})) << kind_name(k);
    EXPECT_TRUE(s->solve({})) << kind_name(k);
    EXPECT_EQ(s->get_model_value(x), SAT_TRUE);
    s->pop();
    EXPECT_TRUE(s->solve({-x})) << kind_name(k);
    // The clause from before the push stays.
    EXPECT_FALSE(s->solve({x, -y})) << kind_name(k);
    // A second level after the first one's pop works the same way, and a
    // push over a push retracts the older level for good.
    s->push();
    s->add_clause(-y);
    s->push();
    s->add_clause(y);
    // Only y is in force here. Had the second push kept the older level, -y and y would clash and
    // this answer would be unsatisfiable.
    EXPECT_TRUE(s->solve({})) << kind_name(k);
    EXPECT_EQ(s->get_model_value(y), SAT_TRUE);
    s->pop();
    // After the pop neither unit clause may remain, so y is free to take both values.
    EXPECT_TRUE(s->solve({y})) << kind_name(k);
    EXPECT_TRUE(s->solve({-y})) << kind_name(k);
  }
}

// The assumption c plays no part in the conflict between a and b, so it must stay out of the core.
// With a level pushed, the literal that switches the level on takes part in the solving too, and
// the caller, who never made it, must not see it.
TEST(SatSolverLayer, CoreHoldsNegatedAssumptionsButNeverTheActivationLiteral) {
  for (const SolverKind& k : kSolverKinds) {
    for (bool pushed : {false, true}) {
      auto s = new_solver(k);
      const int a = s->new_var(), b = s->new_var(), c = s->new_var();
      if (pushed) s->push();
      s->add_clause({-a, -b});
      EXPECT_FALSE(s->solve({a, c, b})) << kind_name(k);
      // 42 is no literal of this problem. It is put in beforehand so that a call that clears the
      // set would show.
      SatLitSet core{42};
      s->get_unsat_core(core);
      // The set is added to, not replaced.
      EXPECT_EQ(core, (SatLitSet{42, -a, -b})) << kind_name(k) << " pushed " << pushed;
    }
  }
}

TEST(SatSolverLayer, ModelValuesOnlyForVariablesOfTheLastSatisfiableAnswer) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    const int x = s->new_var(), y = s->new_var();
    s->add_clause(x);
    s->add_clause({-x, -y});
    ASSERT_TRUE(s->solve({})) << kind_name(k);
    EXPECT_EQ(s->get_model_value(x), SAT_TRUE);
    EXPECT_EQ(s->get_model_value(-x), SAT_FALSE);
    EXPECT_EQ(s->get_model_value(y), SAT_FALSE);
    EXPECT_EQ(s->get_model_value(-y), SAT_TRUE);
    EXPECT_EQ(s->get_model_value(satLit_Undef), SAT_UNDEF);
    // Made after the answer: no value, not whatever lies past the model.
    const int z = s->new_var();
    EXPECT_EQ(s->get_model_value(z), SAT_UNDEF) << kind_name(k);
    EXPECT_EQ(s->get_model_value(-z), SAT_UNDEF) << kind_name(k);
    EXPECT_EQ(s->get_model_value(z + 1000), SAT_UNDEF) << kind_name(k);
    // x and -x | -y force y to be false, so this answer is unsatisfiable. It must also discard the
    // model of the earlier answer, which is why x has no value afterwards although its unit clause
    // still holds.
    EXPECT_FALSE(s->solve({y}));
    EXPECT_EQ(s->get_model_value(x), SAT_UNDEF) << kind_name(k);
  }
}

// Pop gives the activation variable back to TinSat, which hands its number
// out again: the new variable must not inherit the old one's model value.
TEST(SatSolverLayer, RecycledVariableHasNoModelValue) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    const int x = s->new_var();
    // Several rounds are needed because a number is only handed out again after a pop has released
    // it, and each new round pushes once more on top of the variables made so far.
    for (int round = 0; round < 3; ++round) {
      s->push();
      ASSERT_TRUE(s->solve({x})) << kind_name(k);
      s->pop();
      ASSERT_TRUE(s->solve({x})) << kind_name(k);
      const int v = s->new_var();
      EXPECT_EQ(s->get_model_value(v), SAT_UNDEF) << kind_name(k) << " variable " << v;
      // Puts the new variable to use: a clause left over from its earlier life that forces it
      // false would make a solve of the next round fail.
      s->add_clause(v);
    }
  }
}

TEST(SatSolverLayer, BudgetIsNotApplied) {
  // A pigeonhole problem (4 pigeons, 3 holes) needs many decisions.
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    // p[i][h] says that pigeon i sits in hole h. Four clauses give each pigeon a hole, and 3 * 6 =
    // 18 clauses keep each pair of pigeons out of the same hole.
    int p[4][3];
    for (auto& row : p)
      for (int& v : row) v = s->new_var();
    for (auto& row : p) s->add_clause({row[0], row[1], row[2]});
    for (int h = 0; h < 3; ++h)
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) s->add_clause({-p[i][h], -p[j][h]});
    // The second argument is the budget. A solver that stopped at 1 could not give a definite
    // answer here, and the counters below show that the search went beyond that number.
    EXPECT_EQ(s->solve_approx({}, 1), SAT_FALSE) << kind_name(k);
    EXPECT_GT(s->get_last_decisions(), 1u);
    EXPECT_GT(s->get_last_conflicts(), 1u);
    EXPECT_GT(s->get_last_propagations(), 1u);
    // The clauses are contradictory by themselves, so the added assumption changes nothing, and a
    // budget of 0 must not cut the search short either.
    EXPECT_EQ(s->solve_approx({p[0][0]}, 0), SAT_FALSE) << kind_name(k);
  }
}

TEST(SatSolverLayer, PreprocessingEliminatesOnlyVariablesThatAreNotFrozen) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    const int x = s->new_var(), y = s->new_var(), z = s->new_var(), w = s->new_var();
    s->set_frozen(x, true);
    s->set_frozen(z, true);
    // y and w can be resolved away; the clauses then imply x and z.
    s->add_clause({x, y});
    s->add_clause({x, -y});
    s->add_clause({z, w});
    s->add_clause({z, -w});
    s->set_frozen(z, false);
    // This also thaws x, so x has to be frozen again before preprocessing. Without that the
    // simplifying solver could eliminate it, and its value could not be relied on below.
    s->set_all_frozen(false);
    s->set_frozen(x, true);
    s->preprocess();
    ASSERT_TRUE(s->solve({})) << kind_name(k);
    EXPECT_EQ(s->get_model_value(x), SAT_TRUE);
    const bool simp = std::string(k.factory) == "tinsat" && !k.proof;
    // z was thawed again: the simplifying solver may eliminate it, y and w
    // alike; the plain solvers keep every variable.
    EXPECT_EQ(s->get_model_value(y) == SAT_UNDEF, simp) << kind_name(k);
    EXPECT_EQ(s->get_model_value(w) == SAT_UNDEF, simp) << kind_name(k);
    // Elimination of z is allowed but not required, so its value is checked only where no variable
    // can disappear.
    if (!simp) {
      EXPECT_EQ(s->get_model_value(z), SAT_TRUE);
    }
  }
}

TEST(SatSolverLayer, PreferredVariablesAreDecidedFirstWithTheirSign) {
  for (const SolverKind& k : kSolverKinds) {
    for (bool a_first : {true, false}) {
      auto s = new_solver(k);
      const int a = s->new_var(), b = s->new_var();
      // At most one of the two can be true, so the one decided first wins and forces the other to
      // false. For a_first the result is a true and b false, even though b is preferred as true as
      // well.
      s->add_clause({-a, -b});
      EXPECT_TRUE(s->add_preferred(a_first ? a : b, SAT_TRUE));
      EXPECT_TRUE(s->add_preferred(a_first ? b : a, SAT_TRUE));
      ASSERT_TRUE(s->solve({})) << kind_name(k);
      EXPECT_EQ(s->get_model_value(a), a_first ? SAT_TRUE : SAT_FALSE) << kind_name(k);
      EXPECT_EQ(s->get_model_value(b), a_first ? SAT_FALSE : SAT_TRUE) << kind_name(k);
    }
    // The sign stays after the list is cleared (TinSat decides negative
    // first otherwise).
    auto s = new_solver(k);
    const int c = s->new_var(), d = s->new_var();
    s->add_preferred(c, SAT_TRUE);
    // SAT_UNDEF gives no sign, so d falls back to the negative default and comes out false, while
    // c keeps the sign it was given.
    s->add_preferred(d, SAT_UNDEF);
    s->clear_preferred();
    ASSERT_TRUE(s->solve({})) << kind_name(k);
    EXPECT_EQ(s->get_model_value(c), SAT_TRUE) << kind_name(k);
    EXPECT_EQ(s->get_model_value(d), SAT_FALSE) << kind_name(k);
  }
}

// A solver without the optional features, to see the base answers.
class BareSolver : public SatSolver {
 public:
  int new_var() override { return ++vars; }
  void add_clause(const std::vector<SatLit>&) override {}
  void set_frozen(int, bool) override {}
  // Satisfiable exactly when there are no assumptions, so the test can get both answers out of
  // solve_approx, which in the base class follows solve whatever the budget.
  bool solve(const std::vector<SatLit>& a) override { return a.empty(); }
  brenlox::SatValue get_model_value(SatLit) override { return SAT_UNDEF; }
  void get_unsat_core(SatLitSet&) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}
  int vars = 0;
};

TEST(SatSolverLayer, BaseAnswersOfMissingFeatures) {
  BareSolver s;
  EXPECT_EQ(s.solve_approx({}, 7), SAT_TRUE);
  EXPECT_EQ(s.solve_approx({1}, 0), SAT_FALSE);
  EXPECT_EQ(s.reset_frequency(), 0);
  EXPECT_FALSE(s.add_preferred(1, SAT_TRUE));
  EXPECT_EQ(s.get_last_conflicts() + s.get_last_decisions() + s.get_last_propagations(), 0u);
  EXPECT_EQ(s.get_unsat_proof(), 0u);
  // Arbitrary start values: a refused proof_res must leave both output arguments untouched.
  SatLit pivot = 5;
  unsigned long ante = 9;
  EXPECT_FALSE(s.proof_res(1, 0, pivot, ante));
  EXPECT_EQ(pivot, 5);
  EXPECT_EQ(ante, 9u);
}

// Pigeonhole 3 into 2: unsatisfiable without assumptions.
std::vector<std::vector<SatLit>> php32(SatSolver& s) {
  // Three clauses give each pigeon a hole and 2 * 3 = 6 forbid sharing. The nine are returned so
  // that a caller can match the leaves of a proof against them.
  std::vector<std::vector<SatLit>> cls;
  int p[3][2];
  for (auto& row : p)
    for (int& v : row) v = s.new_var();
  for (auto& row : p) cls.push_back({row[0], row[1]});
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) cls.push_back({-p[i][h], -p[j][h]});
  for (const auto& c : cls) s.add_clause(c);
  return cls;
}

// Every chain of the refutation resolves its antecedents on the pivots it
// names, leaves are (subsets of) input clauses, and the root is empty.
TEST(SatSolverLayer, ProofIsAResolutionRefutation) {
  auto s = new_solver({"tinsat", true});
  const auto input = php32(*s);
  ASSERT_FALSE(s->solve({}));
  const unsigned long root = s->get_unsat_proof();
  ASSERT_NE(root, 0u);
  // Maps each finished proof node to the clause it derives. The walk uses its own stack instead of
  // recursion: a node stays on the stack until all its antecedents are in this map, and only then
  // is its chain resolved.
  std::map<unsigned long, std::set<SatLit>> done;
  std::vector<unsigned long> stack{root};
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    // A node used by several chains can be on the stack more than once; the later copies are
    // dropped here.
    if (done.count(n)) {
      stack.pop_back();
      continue;
    }
    if (!s->proof_is_res(n)) {
      std::set<SatLit> c;
      for (unsigned long i = 0; i < s->proof_size(n); ++i) c.insert(s->proof_lit(n, i));
      // Reading one past the last literal must give the undefined literal.
      EXPECT_EQ(s->proof_lit(n, s->proof_size(n)), satLit_Undef);
      SatLit pivot;
      unsigned long ante;
      EXPECT_FALSE(s->proof_res(n, 0, pivot, ante));
      const bool from_input = std::any_of(input.begin(), input.end(), [&c](const std::vector<SatLit>& in) {
        return std::all_of(c.begin(), c.end(), [&in](SatLit l) { return std::count(in.begin(), in.end(), l) > 0; });
      });
      EXPECT_TRUE(from_input);
      done[n] = c;
      stack.pop_back();
      continue;
    }
    bool missing = false;
    for (unsigned long i = 0; i < s->proof_size(n); ++i) {
      SatLit pivot;
      unsigned long ante;
      ASSERT_TRUE(s->proof_res(n, i, pivot, ante));
      if (!done.count(ante)) {
        stack.push_back(ante);
        missing = true;
      }
    }
    // The antecedents now lie above this node, so it comes up again once they are finished.
    if (missing) continue;
    stack.pop_back();
    std::set<SatLit> r;
    for (unsigned long i = 0; i < s->proof_size(n); ++i) {
      SatLit pivot;
      unsigned long ante;
      s->proof_res(n, i, pivot, ante);
      const std::set<SatLit>& a = done[ante];
      // The first link of a chain has no pivot; it only supplies the clause that the later links
      // are resolved with.
      if (i == 0) {
        EXPECT_EQ(pivot, satLit_Undef);
        r = a;
        continue;
      }
      ASSERT_GT(pivot, 0);
      const bool pos_in_r = r.count(pivot) != 0;
      // The pivot is a variable, and the two clauses must hold it with opposite signs. For
      // example, {1, 2} and {-1, 3} on pivot 1 give {2, 3}: the union below, less both signs of
      // the pivot.
      ASSERT_TRUE(pos_in_r ? a.count(-pivot) != 0 : (r.count(-pivot) != 0 && a.count(pivot) != 0)) << "pivot " << pivot;
      r.insert(a.begin(), a.end());
      r.erase(pivot);
      r.erase(-pivot);
    }
    done[n] = r;
  }
  // The empty clause at the root is what makes the chains a refutation.
  EXPECT_TRUE(done[root].empty());
}

// Without proof recording the proof operations refuse, whatever handle
// they are given, instead of reading memory that is not a proof.
TEST(SatSolverLayer, ProofOperationsRefusedWithoutProofRecording) {
  for (const SolverKind& k : kSolverKinds) {
    auto s = new_solver(k);
    php32(*s);
    ASSERT_FALSE(s->solve({}));
    const unsigned long root = s->get_unsat_proof();
    EXPECT_EQ(root != 0, k.proof) << kind_name(k);
    // A recording solver gets the null handle, the others a non-null address that points at a
    // table row and not at a proof node.
    const unsigned long bogus = k.proof ? 0 : reinterpret_cast<unsigned long>(&k);
    SatLit pivot = 7;
    unsigned long ante = 11;
    EXPECT_FALSE(s->proof_is_res(bogus)) << kind_name(k);
    EXPECT_EQ(s->proof_size(bogus), 0u) << kind_name(k);
    EXPECT_EQ(s->proof_lit(bogus, 0), satLit_Undef) << kind_name(k);
    EXPECT_FALSE(s->proof_res(bogus, 0, pivot, ante)) << kind_name(k);
    EXPECT_EQ(pivot, 7);
    EXPECT_EQ(ante, 11u);
    if (k.proof) {
      // Past the end of a chain there is no antecedent.
      ASSERT_TRUE(s->proof_is_res(root));
      // An index equal to the size is the first invalid one.
      EXPECT_FALSE(s->proof_res(root, s->proof_size(root), pivot, ante));
    }
  }
}

// Random problems of 6 variables, solved under random assumptions with
// push and pop in between, against the enumeration of all assignments:
// the answers agree, a model satisfies every clause in force, and a core
// holds negated assumptions only and is itself unsatisfiable.
TEST(SatSolverLayer, RandomProblemsAgreeWithBruteForce) {
  constexpr int kVars = 6;
  int checked = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 60; ++round) {
      const SolverKind& k = kSolverKinds[round % 3];
      auto s = new_solver(k);
      for (int v = 0; v < kVars; ++v) s->new_var();
      std::vector<std::vector<SatLit>> base, pushed;
      bool in_push = false;
      // Bit v - 1 of bits is the value of variable v. For bits = 5 variables 1 and 3 are true, so
      // the literals 3 and -2 hold and 2 does not.
      auto holds = [&](uint32_t bits, const std::vector<std::vector<SatLit>>& cls) {
        return std::all_of(cls.begin(), cls.end(), [bits](const std::vector<SatLit>& c) {
          return std::any_of(c.begin(), c.end(), [bits](SatLit l) {
            const bool v = (bits >> (std::abs(l) - 1)) & 1;
            return l > 0 ? v : !v;
          });
        });
      };
      // The reference answer: assumptions become unit clauses beside those in force, and all 64
      // assignments are tried. It reads in_push at the time of the call, so clauses of a popped
      // level no longer count.
      auto satisfiable = [&](const std::vector<SatLit>& assume) {
        std::vector<std::vector<SatLit>> all = base;
        if (in_push) all.insert(all.end(), pushed.begin(), pushed.end());
        for (SatLit l : assume) all.push_back({l});
        for (uint32_t bits = 0; bits < (1u << kVars); ++bits)
          if (holds(bits, all)) return true;
        return false;
      };
      for (int step = 0; step < 12; ++step) {
        // 0 pushes, 1 pops, 2 and 3 add a clause, 4 and 5 solve. A push with a level open, or a
        // pop with none, falls through to adding a clause, so this test never nests levels.
        const unsigned op = rng() % 6;
        if (op == 0 && !in_push) {
          s->push();
          in_push = true;
          pushed.clear();
        } else if (op == 1 && in_push) {
          s->pop();
          in_push = false;
        } else if (op <= 3) {
          std::vector<SatLit> c;
          // One to three literals drawn independently, so a clause may repeat a literal or hold
          // both signs of a variable, and the solver has to cope with either.
          const unsigned len = 1 + rng() % 3;
          for (unsigned i = 0; i < len; ++i) {
            const SatLit v = SatLit(1 + rng() % kVars);
            c.push_back(rng() % 2 ? v : -v);
          }
          s->add_clause(c);
          (in_push ? pushed : base).push_back(c);
        } else {
          // Up to three assumptions, which may also repeat or contradict each other, such as 2 and
          // -2; the reference then finds no assignment.
          std::vector<SatLit> assume;
          const unsigned n = rng() % 4;
          for (unsigned i = 0; i < n; ++i) {
            const SatLit v = SatLit(1 + rng() % kVars);
            assume.push_back(rng() % 2 ? v : -v);
          }
          const bool ours = s->solve(assume);
          ASSERT_EQ(ours, satisfiable(assume)) << kind_name(k) << " seed " << seed << " round " << round;
          ++checked;
          if (ours) {
            uint32_t bits = 0;
            for (int v = 1; v <= kVars; ++v) {
              // Nothing here calls preprocess, so the simplifying solver too must have a value for
              // each variable.
              ASSERT_NE(s->get_model_value(v), SAT_UNDEF);
              if (s->get_model_value(v) == SAT_TRUE) bits |= 1u << (v - 1);
            }
            std::vector<std::vector<SatLit>> all = base;
            if (in_push) all.insert(all.end(), pushed.begin(), pushed.end());
            for (SatLit l : assume) all.push_back({l});
            EXPECT_TRUE(holds(bits, all));
          } else {
            SatLitSet core;
            s->get_unsat_core(core);
            std::vector<SatLit> back;
            for (SatLit l : core) {
              // The core holds the negations of assumptions, so -l must be among those passed to
              // solve.
              EXPECT_NE(std::count(assume.begin(), assume.end(), -l), 0) << "core literal " << l;
              back.push_back(-l);
            }
            // The assumptions named by the core must fail on their own with the clauses in force.
            // If those clauses already clash, the core may be empty, and the reference must then
            // fail without any assumption.
            EXPECT_FALSE(satisfiable(back));
          }
        }
      }
    }
  }
  // Guards against a run that passes because hardly any solve step was drawn.
  EXPECT_GT(checked, 100);
}

}  // namespace
