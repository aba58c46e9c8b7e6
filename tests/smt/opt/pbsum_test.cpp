// Pseudo-Boolean sums of soft formulas: the counting circuits checked on
// every assignment by our solver and by z3, the bounds, checks and
// circuits of the sums, and the manager's definitions frame, identifiers
// and backtracking, with random push and pop sequences against the weight
// of the violated soft formulas in each model.
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbcircuit.h"
#include "smt/opt/pbmanager.h"
#include "smt/opt/pbsum.h"
#include "smt/terms/signature.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Checks that the integer constant standing for a group of soft formulas equals the total weight
// of those the model violates. Circuits are first tested alone, then the sums built from them,
// then the manager that maps identifiers to sums and follows push and pop. The fixture owns one
// environment, and the term and Pseudo-Boolean managers are borrowed from it, so every make()
// invalidates the terms, sums and circuits of the one before. Many tests compare the number of
// declared symbols before and after a step to show that it created nothing extra.
class PbTest : public ::testing::Test {
 protected:
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    // Without a callback the configuration keeps its own defaults.
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    pb = env->get_pb_manager();
  }
  const Term_* boolean(const std::string& name) {
    return m->make_constant(env->declare_function(name, m->get_bool_type()));
  }
  const Term_* integer(const std::string& name) {
    return m->make_constant(env->declare_function(name, m->get_int_type()));
  }
  // The tests compare numerals by pointer, which relies on the term manager returning the same
  // term each time a number is made.
  const Term_* num(long v) { return m->make_number(QNumber(v)); }
  // Returns the message of what f throws, or an empty string if it returns normally. The "error: "
  // prefix lets a test tell an Environment::error from a plain Exception.
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const Environment::error& e) {
      return "error: " + e.get_msg();
    } catch (const Exception& e) {
      return e.get_msg();
    }
    return "";
  }
  // Every declared name counts, so terms a test needs are made before the first reading or allowed
  // for in the expected number.
  std::size_t symbols() const { return m->get_signature()->size(); }
  // Needs a model, so call it only after a check that returned 1.
  QNumber value(const Term_* t) {
    QNumber q;
    EXPECT_TRUE(m->is_number(env->get_model_value(t)->get_symbol(), &q)) << env->to_smt2_string(t);
    return q;
  }
  // The conjunction of what the instance has asserted.
  const Term_* asserted() {
    const Term_* all = m->get_true_term();
    for (const Term_* t : env->get_assertion_stack()) {
      // Null entries of the stack are skipped.
      if (t) {
        all = m->make_and(all, t);
      }
    }
    return all;
  }

  // Owns the two managers below; both pointers are replaced together with it in make().
  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  PBManager* pb = nullptr;
};

// Counting circuits.

TEST_F(PbTest, CircuitsCountExactlyOnEveryAssignment) {
  // Collects the z3 problems of all cases, so that z3 is started once, after the loops.
  std::string scripts;
  int z3_cases = 0;
  for (int kind : {1, 2}) {
    // One positive and one negative weight, since the output has to scale in both directions.
    for (long c : {3L, -2L}) {
      for (int n = 0; n <= 10; ++n) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " weight " + std::to_string(c) + " inputs " + std::to_string(n));
        // A new environment for each case, so the names o, x0, x1 and so on can be declared again.
        make();
        const Term_* o = integer("o");
        std::vector<const Term_*> x;
        // An independent reference for the circuit: a plain sum of one if-then-else per input.
        const Term_* count = num(0);
        std::unique_ptr<Circuit> circuit;
        if (kind == 1) {
          circuit = std::make_unique<SeqCounter>(env.get(), o, num(c));
        } else {
          circuit = std::make_unique<CardConstr>(env.get(), o, num(c));
        }
        for (int i = 0; i < n; ++i) {
          x.push_back(boolean(numbered("x", i)));
          circuit->push_clause(x.back());
          count = m->make_plus(count, m->make_term_ite(x.back(), num(1), num(0)));
        }
        const Term_* def = nullptr;
        // Also fills def with the circuit's definition if there are inputs. With none it returns
        // false, and the definition comes from make_circuit_bounded(0) instead.
        EXPECT_EQ(circuit->has_pending_push(def), n > 0);
        if (n == 0) {
          def = circuit->make_circuit_bounded(0);
        }
        env->assert_formula(def);
        const Term_* claim = m->make_equal(o, m->make_times(num(c), count));
        // Every assignment of the inputs has a model, with o at c times
        // the count (beyond six inputs, the first k inputs true for each
        // k; the check below covers every assignment for o).
        for (unsigned a = 0; a < 1u << n; ++a) {
          // a & (a + 1) is 0 only if the set bits of a are the lowest ones: 7 & 8 is 0 and is
          // kept, 5 & 6 is 4 and is skipped. Ten inputs thus need 11 checks instead of 1024.
          if (n > 6 && (a & (a + 1)) != 0) {
            continue;
          }
          std::vector<TheoryLit> assumptions;
          for (int i = 0; i < n; ++i) {
            // A literal is the term's address with the lowest bit as its sign: 0 assumes the input
            // true, 1 assumes it false.
            assumptions.push_back(reinterpret_cast<TheoryLit>(x[i]) | ((a >> i & 1) ? 0 : 1));
          }
          // Must stop the test on failure, because value(o) below reads the model of this check.
          ASSERT_EQ(env->check_with_assumptions(assumptions), 1) << a;
          // With weight -2 and a = 5, two inputs are true and o has to be -4.
          EXPECT_EQ(value(o), QNumber(c * __builtin_popcount(a))) << a;
        }
        // Taken before the negated claim is asserted, so that it holds the definitions alone; the
        // script adds the negation itself.
        const Term_* defining = asserted();
        env->assert_formula(m->make_not(claim));
        // No model of the definitions breaks o = c * count, which covers all assignments,
        // including those skipped above.
        EXPECT_EQ(env->check(), 0);
        std::ostringstream script;
        script << Environment::outsmt2script{env.get(), m->make_and(defining, m->make_not(claim)), "QF_LIA", false};
        // The reset lets every case declare the same names again within one z3 run.
        scripts += script.str() + "\n(check-sat)\n(reset)\n";
        ++z3_cases;
      }
    }
  }
  // Skips only the z3 half; our own solver has finished all cases by now.
  if (!have_z3()) {
    GTEST_SKIP() << "z3 not installed";
  }
  int unsat = 0;
  for (const std::string& line : smt_test::run_solver_lines("z3", scripts)) {
    unsat += line == "unsat";
    EXPECT_TRUE(line == "unsat" || line.empty()) << line;
  }
  // Counting the answers also catches a z3 run that stops early. There are 2 kinds, 2 weights and
  // 11 sizes, so 44 cases.
  EXPECT_EQ(unsat, z3_cases);
}

TEST_F(PbTest, ComparatorsAndTheNetworkOfThreeInputs) {
  make();
  const Term_* o = integer("o");
  CardConstr card(env.get(), o, num(1));
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  std::vector<const Term_*> out;
  // Starts at true, the neutral element; two_comparator conjoins its clauses to it and appends its
  // outputs to out.
  const Term_* def = m->get_true_term();
  const std::size_t before = symbols();
  card.two_comparator(a, b, out, def);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(symbols(), before + 2);
  std::size_t clauses = 0;
  // Walks nested conjunctions and counts each conjunct that is not itself a conjunction, so the
  // grouping of def does not matter.
  std::function<void(const Term_*)> count = [&](const Term_* t) {
    if (m->get_tag(t->get_symbol()) == SymbolTag::AND) {
      for (std::size_t i = 0; i < t->get_symbol()->get_arity(); ++i) {
        count(t->get_child(i));
      }
    } else {
      ++clauses;
    }
  };
  count(def);
  EXPECT_EQ(clauses, 6u);
  // Three inputs: the pair is sorted by one comparator, then merged with
  // the single input by two more.
  out.clear();
  def = m->get_true_term();
  // Read before c is declared, so c is the 1 in the expected count. The 6 are two new outputs for
  // each of three comparators.
  const std::size_t three = symbols();
  card.sorting_network({a, b, boolean("c")}, out, def);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(symbols(), three + 1 + 6);
}

TEST_F(PbTest, TheCounterGrowsOneRowPerInputAndShrinksOnPop) {
  make();
  SeqCounter seq(env.get(), integer("o"), num(2));
  const Term_* x = boolean("x");
  const std::size_t stack = env->get_assertion_stack().size();
  seq.push_clause(x);
  // The first input serves as its own cell, so nothing is defined or asserted for it.
  EXPECT_EQ(seq.num_cells(), 1u);
  EXPECT_EQ(seq.cell(0, 0), x);
  EXPECT_EQ(env->get_assertion_stack().size(), stack);
  seq.push_clause(boolean("y"));
  // The second row has two cells, making 1 + 2 = 3, and each new cell brings one assertion.
  EXPECT_EQ(seq.num_cells(), 3u);
  EXPECT_EQ(env->get_assertion_stack().size(), stack + 2);
  const Term_* two = nullptr;
  ASSERT_TRUE(seq.has_pending_push(two));
  const Term_* again = nullptr;
  // Asking again without a change in between must give the same term instead of building another
  // definition.
  seq.has_pending_push(again);
  EXPECT_EQ(again, two);
  seq.pop_clause();
  EXPECT_EQ(seq.num_cells(), 1u);
  const Term_* one = nullptr;
  ASSERT_TRUE(seq.has_pending_push(one));
  // After the pop the pending definition covers one input, so the term built for two must not be
  // returned again.
  EXPECT_NE(one, two);
  seq.pop_clause();
  EXPECT_TRUE(seq.is_empty());
  EXPECT_FALSE(seq.has_pending_push(one));
}

// Sums.

TEST_F(PbTest, BoundsAndTheTypeChecksOfSoftFormulas) {
  make();
  const Term_* p = boolean("p");
  const Term_* q = boolean("q");
  pb->assert_soft_formula(p, num(1), "g");
  // The pointer stays in use while more formulas are added to "g", so the later bounds are read
  // from the same object.
  const PBSum* sum = pb->get_sum(pb->get_sum_term("g"));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->get_upper(), num(1));
  // Weight 0 and the true formula change nothing and declare nothing.
  num(0);
  num(4);
  // Read after the numerals 0 and 4 exist, so that making them cannot change the count between the
  // two readings.
  const std::size_t before = symbols();
  pb->assert_soft_formula(q, num(0), "g");
  pb->assert_soft_formula(m->get_true_term(), num(4), "g");
  EXPECT_EQ(symbols(), before);
  // Only p is stored; the formula of weight 0 and the true formula were dropped.
  EXPECT_EQ(pb->softclauses_end(sum->get_sum_term()) - pb->softclauses_begin(sum->get_sum_term()), 1);
  // The false formula always counts.
  pb->assert_soft_formula(m->get_false_term(), num(3), "g");
  // A false formula is violated in every model, so its weight moves both bounds: the lower from 0
  // to 3 and the upper from 1 to 4.
  EXPECT_EQ(sum->get_lower(), num(3));
  EXPECT_EQ(sum->get_upper(), num(4));

  pb->assert_soft_formula(p, num(-2), "h");
  pb->assert_soft_formula(q, num(5), "h");
  const PBSum* h = pb->get_sum(pb->get_sum_term("h"));
  // The lower bound adds up the negative weights and the upper bound the positive ones, here -2
  // and 5.
  EXPECT_EQ(h->get_lower(), num(-2));
  EXPECT_EQ(h->get_upper(), num(5));
  // Soft formulas are kept in the order they were asserted, so the reverse iterator starts at q
  // with weight 5.
  EXPECT_EQ(pb->softclauses_rbegin(h->get_sum_term())->second, num(5));

  const Term_* x = integer("x");
  EXPECT_EQ(error_of([&] { pb->assert_soft_formula(p, x, "g"); }),
            "error: assert_soft: weight must be a constant value");
  EXPECT_EQ(error_of([&] { pb->assert_soft_formula(p, q, "g"); }),
            "error: assert_soft: all weights must be of Real or Int type");
  EXPECT_EQ(error_of([&] { pb->assert_soft_formula(x, num(1), "g"); }),
            "error: assert_soft: soft clause must be of Boolean type");
  // The three refused calls must leave the sum as it was.
  EXPECT_EQ(sum->get_upper(), num(4));
}

TEST_F(PbTest, CircuitsOfOneWeightAndTheirBound) {
  struct Case {
    int kind;
    int bound;
    std::size_t circuits;  // after 22 soft formulas of one weight
  };
  // With bound 20 a sequential counter still takes the 21st formula and the 22nd opens a second
  // one. Encoding 2 with the same bound, and a sequential counter with bound -1, keep a single
  // circuit.
  for (const Case& c : {Case{1, 20, 2}, Case{2, 20, 1}, Case{1, -1, 1}}) {
    make([&](Configuration& cfg) {
      cfg.optimization.pb_sum_encoding = c.kind;
      cfg.optimization.pb_max_circuit_size = c.bound;
    });
    for (int i = 0; i < 21; ++i) {
      pb->assert_soft_formula(boolean(numbered("p", i)), num(2), "g");
    }
    // circuits_of belongs to PBCompositeSum, so the cast also confirms that the manager chose that
    // kind of sum.
    const auto* sum = dynamic_cast<const PBCompositeSum*>(pb->get_sum(pb->get_sum_term("g")));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->circuits_of(num(2))->size(), 1u);
    pb->assert_soft_formula(boolean("p21"), num(2), "g");
    EXPECT_EQ(sum->circuits_of(num(2))->size(), c.circuits) << c.kind << " " << c.bound;
  }
  // Soft formulas of a new weight inside a backtrack point: popped, the
  // weight keeps no circuit, and the next one starts a new circuit.
  make();
  pb->assert_soft_formula(boolean("a"), num(1), "g");
  const auto* sum = dynamic_cast<const PBCompositeSum*>(pb->get_sum(pb->get_sum_term("g")));
  // The two kinds of backtrack point are pushed and popped as a pair in these tests.
  env->push_obj_backtrack_point();
  env->push_backtrack_point();
  pb->assert_soft_formula(boolean("b"), num(7), "g");
  pb->assert_soft_formula(boolean("c"), num(7), "g");
  env->pop_obj_backtrack_point();
  env->pop_backtrack_point();
  // The entry for weight 7 outlives the pop but holds no circuit, so the next formula must not
  // extend one that is gone.
  EXPECT_TRUE(sum->circuits_of(num(7))->empty());
  pb->assert_soft_formula(boolean("d"), num(7), "g");
  EXPECT_EQ(sum->circuits_of(num(7))->size(), 1u);
}

// A composite sum whose sequential counters take few soft formulas.
class SmallCounters : public PBCompositeSum {
 public:
  // Lowers the limit so that the fourth formula of a weight already exceeds it, instead of the
  // 1025th.
  SmallCounters(OptEnvironment* env, const Term_* t) : PBCompositeSum(env, t) { max_seq_counter_inputs = 3; }
};

TEST_F(PbTest, ASequentialCounterPastItsLimitIsRefusedBeforeAnythingIsMade) {
  make([](Configuration& c) {
    c.optimization.pb_sum_encoding = 1;
    // Bound 0 does not split circuits. If it did, a second counter would take the fourth formula
    // and the limit would never be reached.
    c.optimization.pb_max_circuit_size = 0;
  });
  EXPECT_EQ(PBCompositeSum::kMaxSeqCounterInputs, 1024u);
  // Built directly instead of through the manager, because the manager would not create this
  // subclass.
  SmallCounters sum(env.get(), integer("s"));
  for (int i = 0; i < 3; ++i) {
    sum.assert_soft_formula(boolean(numbered("p", i)), num(1));
  }
  const std::size_t before = symbols();
  EXPECT_EQ(error_of([&] { sum.assert_soft_formula(boolean("q"), num(1)); }),
            "error: assert_soft: a sequential counter takes at most 3 soft formulas of one weight (bound them with "
            "pb_max_circuit_size)");
  EXPECT_EQ(symbols(), before + 1);  // q itself
  // The refused formula has not been added: the bound is still three times weight 1.
  EXPECT_EQ(sum.get_upper(), num(3));
  // Another weight has a counter of its own.
  sum.assert_soft_formula(boolean("r"), num(2));
}

TEST_F(PbTest, AnUnknownEncodingIsRefused) {
  make([](Configuration& c) { c.optimization.pb_sum_encoding = 3; });
  const Term_* p = boolean("p");
  const Term_* one = num(1);
  // Read once p and the numeral exist, so any difference would come from a sum declared before the
  // encoding was refused.
  const std::size_t before = symbols();
  EXPECT_EQ(error_of([&] { pb->assert_soft_formula(p, one, "g"); }),
            "error: assert_soft: unsupported pb_sum_encoding 3");
  EXPECT_EQ(symbols(), before);
  EXPECT_EQ(pb->get_sum_term("g"), nullptr);
}

// The manager.

TEST_F(PbTest, TheManagersQueriesAndMakeCircuit) {
  make();
  std::vector<const Term_*> none;
  std::vector<const Term_*> one = {num(1)};
  const Term_* t = integer("t");
  // With no soft formulas the definition is simply that t equals 0.
  EXPECT_EQ(pb->make_circuit(none, none, t), m->make_equal(t, num(0)));
  // This message has no "error: " prefix, so it is a plain Exception and not an
  // Environment::error.
  EXPECT_EQ(error_of([&] { pb->make_circuit(none, one, t); }), "there must be the same number of clauses and weights");
  EXPECT_FALSE(pb->is_tracked_pseudo_boolean(t));
  EXPECT_EQ(error_of([&] { pb->softclauses_begin(t); }), "argument is not a tracked pseudo boolean");
  // The identifier has the same text as the constant t, yet the sum must get a constant of its
  // own.
  pb->assert_soft_formula(boolean("p"), num(1), "t");
  const Term_* sum = pb->get_sum_term("t");
  ASSERT_NE(sum, nullptr);
  EXPECT_NE(sum, t);
  EXPECT_TRUE(pb->is_tracked_pseudo_boolean(sum));
  EXPECT_FALSE(pb->is_tracked_pseudo_boolean(t));
  // An application of the sum's symbol is not the sum.
  const Symbol* f = env->declare_function("f", m->get_function_type({m->get_int_type()}, m->get_real_type()));
  EXPECT_FALSE(pb->is_tracked_pseudo_boolean(m->make_term(f, {t})));
}

TEST_F(PbTest, TheDefinitionsFrameOpensForChecksOnly) {
  make();
  const unsigned base = env->num_backtrack_points();
  pb->push();
  EXPECT_EQ(env->num_backtrack_points(), base);  // no sums, no frame
  const Term_* p = boolean("p");
  pb->assert_soft_formula(p, num(2), "g");
  pb->push();
  pb->push();
  // Two pushes open one frame, and the two pops below close it once, without popping a level of
  // the caller's.
  EXPECT_EQ(env->num_backtrack_points(), base + 1);
  EXPECT_TRUE(pb->frame_open());
  pb->pop();
  pb->pop();
  EXPECT_EQ(env->num_backtrack_points(), base);
  // A hard formula after a check lands at the caller's level: it
  // survives the next check and a push and pop of the caller's.
  ASSERT_EQ(env->check(), 1);
  EXPECT_TRUE(pb->frame_open());
  // Asserting closes the frame that the check left open. Inside the frame, the formula would be
  // lost when the frame is next popped.
  env->assert_formula(m->make_not(p));
  EXPECT_FALSE(pb->frame_open());
  ASSERT_EQ(env->check(), 1);
  // p is now forced to be false, so its weight of 2 is violated.
  EXPECT_EQ(value(pb->get_sum_term("g")), QNumber(2));
  env->push_backtrack_point();
  // The frame of this check opens above the caller's new backtrack point. Popping that point has
  // to remove the frame too, which the return to base shows.
  ASSERT_EQ(env->check(), 1);
  env->pop_backtrack_point();
  EXPECT_EQ(env->num_backtrack_points(), base);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_model_value(p), m->get_false_term());
  EXPECT_EQ(value(pb->get_sum_term("g")), QNumber(2));
}

TEST_F(PbTest, SumsFollowTheBacktrackPointsAndKeepToTheirOwnSymbols) {
  make();
  const Term_* x = integer("x");
  // Kept to show that dropping the sum called "x" does not remove the user's symbol of that name.
  const Symbol* user = x->get_symbol();
  env->assert_formula(m->make_leq(num(4), x));
  env->push_obj_backtrack_point();
  env->push_backtrack_point();
  pb->assert_soft_formula(boolean("p"), num(1), "x");
  pb->assert_soft_formula(boolean("q"), num(1), "later");
  const Term_* sum = pb->get_sum_term("x");
  ASSERT_NE(sum, nullptr);
  EXPECT_NE(sum, x);
  // Had the sum shared the user's constant, x would need to be at least 4 and also at most 1, and
  // this check would find no model.
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(value(x) < QNumber(4), false);
  env->pop_obj_backtrack_point();
  env->pop_backtrack_point();
  // Both sums were first made above the backtrack point, so popping it removes them together with
  // their symbols.
  EXPECT_EQ(pb->get_sum_term("x"), nullptr);
  EXPECT_EQ(pb->get_sum_term("later"), nullptr);
  EXPECT_EQ(m->get_signature()->get_symbol("x"), user);
  EXPECT_EQ(m->get_signature()->get_symbol(sum->get_symbol()->get_name()), nullptr);
  ASSERT_EQ(env->check(), 1);
  EXPECT_FALSE(value(x) < QNumber(4));
  // reset frees the manager's symbols only, too.
  pb->assert_soft_formula(boolean("r"), num(1), "x");
  env->reset_assertions();
  EXPECT_EQ(m->get_signature()->get_symbol("x"), user);
  EXPECT_EQ(pb->get_sum_term("x"), nullptr);
}

// Interrupts the check in which it is polled first.
class InterruptOnce : public TerminationTest {
 public:
  bool operator()() const override {
    // The first poll throws and each later one returns false, so the same object interrupts only
    // one check.
    if (!done_) {
      done_ = true;
      throw terminated();
    }
    return false;
  }

 private:
  mutable bool done_ = false;
};

TEST_F(PbTest, AnInterruptedCheckKeepsTheSums) {
  make([](Configuration& c) {
    c.optimization.multi_objective_mode = 1;
    c.optimization.lex_engine = 0;
  });
  const Term_* x = integer("x");
  env->assert_formula(m->make_leq(num(0), x));
  env->assert_formula(m->make_leq(x, num(9)));
  pb->assert_soft_formula(m->make_leq(num(5), x), num(3), "g");
  pb->assert_soft_formula(m->make_leq(x, num(2)), num(2), "g");
  // Any x from 5 up violates only x <= 2 and costs 2; x up to 2 costs 3, and 3 or 4 violates both
  // for 5. The minimum is therefore 2.
  OptSearch* s = env->make_minimize(pb->get_sum_term("g"), "", false);
  env->assert_optsearch(s);
  InterruptOnce interrupt;
  env->set_termination_test(&interrupt);
  EXPECT_THROW(env->check(), TerminationTest::terminated);
  env->set_termination_test(nullptr);
  // The exception must unwind the check's own frame without dropping the sums, or the next check
  // would have nothing to minimise.
  ASSERT_NE(pb->get_sum_term("g"), nullptr);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(value(pb->get_sum_term("g")), QNumber(2));
  // This fixture keeps no list of searches, so the test destroys its own while env is still alive.
  env->destroy_optsearch(s);
}

// Random soft sets under push and pop: in the model of every check each
// sum constant is the weight of its soft formulas that the model
// falsifies.
TEST_F(PbTest, RandomSoftSetsUnderPushAndPopCountTheViolatedWeight) {
  int checks = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_PB_SEEDS", {1, 2, 3, 4, 5, 6})) {
    for (int encoding : {0, 1, 2}) {
      // The second value is the first with the bit of value 32 cleared, giving 95.
      for (int flags : {127, 127 & ~32}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " encoding " + std::to_string(encoding) + " flags " +
                     std::to_string(flags));
        make([&](Configuration& c) {
          c.optimization.pb_sum_encoding = encoding;
          c.optimization.pb_sum_flags = flags;
          // A small bound, so that sums are spread over several circuits after a few formulas of
          // one weight.
          c.optimization.pb_max_circuit_size = 2;
        });
        // Seeded again for every combination, and no draw depends on a solver result, so all
        // encodings and flags of one seed see the same sequence of steps.
        std::mt19937 rng(seed);
        std::vector<const Term_*> atoms;
        for (int i = 0; i < 4; ++i) {
          atoms.push_back(boolean(numbered("a", i)));
        }
        const Term_* x = integer("x");
        env->assert_formula(m->make_and(m->make_leq(num(0), x), m->make_leq(x, num(5))));
        auto formula = [&]() -> const Term_* {
          const Term_* a = atoms[rng() % atoms.size()];
          const Term_* b = rng() % 3 == 0 ? m->make_leq(num(long(rng() % 6)), x) : atoms[rng() % atoms.size()];
          switch (rng() % 4) {
            case 0:
              return a;
            case 1:
              return m->make_not(a);
            case 2:
              return m->make_or(a, b);
            default:
              return m->make_and(a, m->make_not(b));
          }
        };
        // What each identifier holds, by level.
        const std::vector<std::string> ids = {"g", "h"};
        // Indexed by level, then by identifier, each entry listing formulas with their weights. It
        // mirrors the backtrack points, and the bottom level is never popped.
        std::vector<std::vector<std::vector<std::pair<const Term_*, long>>>> levels(
            1, std::vector<std::vector<std::pair<const Term_*, long>>>(2));
        for (int step = 0; step < 30; ++step) {
          const unsigned op = rng() % 10;
          if (op < 5) {
            const std::size_t id = rng() % 2;
            // Weights run from -3 to 5, so negative ones and 0 occur as well.
            const long w = long(rng() % 9) - 3;
            const Term_* f = formula();
            pb->assert_soft_formula(f, num(w), ids[id]);
            // A weight of 0 cannot change the total and may leave the identifier without a sum, so
            // it must not count as an entry below.
            if (w != 0) {
              levels.back()[id].push_back({f, w});
            }
          } else if (op == 5) {
            env->assert_formula(m->make_or(formula(), formula()));
          } else if (op == 6) {
            env->push_obj_backtrack_point();
            env->push_backtrack_point();
            levels.push_back(std::vector<std::vector<std::pair<const Term_*, long>>>(2));
          } else if (op == 7 && levels.size() > 1) {
            env->pop_obj_backtrack_point();
            env->pop_backtrack_point();
            levels.pop_back();
          } else {
            // Reached for op 8 and 9, and also for op 7 when there is no level to pop.
            const int r = env->check();
            // Random hard formulas can contradict each other; without a model there is nothing to
            // compare.
            if (r != 1) {
              continue;
            }
            ++checks;
            for (std::size_t id = 0; id < 2; ++id) {
              long violated = 0;
              bool any = false;
              for (const auto& level : levels) {
                for (const auto& [f, w] : level[id]) {
                  any = true;
                  // A formula adds its weight if the model makes it false: weights 4 and -3 both
                  // violated give 1.
                  violated += env->get_model_value(f) == m->get_false_term() ? w : 0;
                }
              }
              const Term_* sum = pb->get_sum_term(ids[id]);
              // An identifier with no recorded formula may have no sum at all, so it is skipped
              // before the null check.
              if (!any) {
                continue;
              }
              ASSERT_NE(sum, nullptr);
              EXPECT_EQ(value(sum), QNumber(violated)) << ids[id] << " at step " << step;
            }
          }
        }
      }
    }
  }
  RecordProperty("checks", checks);
  // Guards against a run in which nearly every check was unsatisfiable and hardly any sum was
  // compared.
  EXPECT_GT(checks, 20);
}

}  // namespace
}  // namespace zolt::opt::testing
