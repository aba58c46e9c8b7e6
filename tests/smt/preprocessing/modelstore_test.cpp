// The model store and the abstract values: values from the engine without
// theories, the model simplifier's division by zero, registration and
// conflicts, distinct values in fresh mode, and the faults the store guards
// against (conflicts on standard output, tags without a calculator, user
// symbols spelt like abstract constants).
#include "smt/preprocessing/preprocessing_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/preprocessing/adhoccalculators.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/terms/polaritychecker.h"
#include "smt/rewriting/freecoder.h"

#include <sstream>

namespace zolt::testutil {
namespace {

// A step the free coder would record, here for a term it never replaces.
class HandAdHocStep : public RewriteStep {
 public:
  HandAdHocStep(const Term_* proxy, const Term_* replaced) : proxy_(proxy), replaced_(replaced) {}
  void undo() override {}
  const Term_* src() const override { return proxy_; }
  const Term_* dst() const override { return replaced_; }
  // The copy lives on the heap, which is what lets destroy() delete this. A step built as a
  // temporary, as in the ad hoc test below, may be copied but must not be given to destroy().
  RewriteStep* new_copy() const override { return new HandAdHocStep(proxy_, replaced_); }
  void destroy() override { delete this; }
  bool is_adhoc() const override { return true; }

 private:
  const Term_* proxy_;
  const Term_* replaced_;
};

// Wires one engine and one theory manager together over the inherited term manager; most tests
// then hang a ModelStore on that pair. Some tests change cfg afterwards, and do so before building
// the store or simplifier that should see the setting.
class ModelStoreTest : public PropagatorTest {
 protected:
  // The two objects refer to each other: tm receives &engine when it is initialised, so the engine
  // can be told of tm only once both exist.
  ModelStoreTest() { engine.set_theory_manager(&tm); }

  const Term_* bvn(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }

  // Must stay declared before engine and tm, which receive pointers into it: members are built in
  // declaration order and destroyed in reverse, so cfg outlives both.
  Configuration cfg;
  DpllSolver engine{&cfg.dpll, &m};
  TheoryManager tm{&cfg.theory, &m, &engine};
  const Type* S = m.get_type_universe()->make_type("S");
};

TEST_F(ModelStoreTest, WithoutTheoryManagerBooleanVariablesTakeTheEngineValueAndOtherTermsThemselves) {
  DpllSolver plain(&cfg.dpll, &m);
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  int vp = 0, vq = 0;
  plain.make_proxy(p, &vp);
  plain.make_proxy(q, &vq);
  plain.set_problem_var(vp, true);
  plain.set_problem_var(vq, true);
  // The second argument of mk_lit negates. The two unit clauses say p and not q, which leaves one
  // assignment: p true, q false.
  std::vector<dpll::Lit> c1{dpll::mk_lit(vp, false)};
  std::vector<dpll::Lit> c2{dpll::mk_lit(vq, true)};
  plain.add_clause_inplace(c1);
  plain.add_clause_inplace(c2);
  ASSERT_TRUE(plain.solve());
  // Allocated with new because its life ends through unref(). The count starts at 1, goes to 2 and
  // back to 1 below, and the last unref() gives up that first reference.
  ModelStore* store = new ModelStore(&m, nullptr, nullptr, &plain, nullptr, nullptr, nullptr);
  store->compute();
  EXPECT_EQ(store->get_value(p), m.get_true_term());
  EXPECT_EQ(store->get_value(q), m.get_false_term());
  EXPECT_EQ(store->get_value(x), x);
  const Term_* sum = m.make_plus(x, y);
  EXPECT_EQ(store->get_value(sum), sum);
  store->ref();
  store->unref();
  // Read again through a volatile copy: GCC 12 cannot tell that the first
  // unref left the store alive and warns of a use after free.
  ModelStore* volatile kept = store;
  EXPECT_EQ(kept->get_refcount(), 1u);
  kept->unref();
}

TEST_F(ModelStoreTest, DivisionByZeroFollowsTheConfiguredHardwareSemantics) {
  cfg.theory.bv.div_by_zero_mode = 0;
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  store.compute();
  // In mode 0 the unsigned quotient by 0 is all ones, 2^4 - 1 = 15, and both remainders return the
  // dividend. 9 is 1001, which is -7 when read as signed, so it serves as the negative dividend.
  EXPECT_EQ(store.get_value(m.make_bv_udiv(bvn(5, 4), bvn(0, 4))), bvn(15, 4));
  EXPECT_EQ(store.get_value(m.make_bv_urem(bvn(5, 4), bvn(0, 4))), bvn(5, 4));
  EXPECT_EQ(store.get_value(m.make_bv_srem(bvn(9, 4), bvn(0, 4))), bvn(9, 4));
  // A negative dividend: the signed quotient by 0 is 1, a positive one all ones.
  EXPECT_EQ(store.get_value(m.make_bv_sdiv(bvn(9, 4), bvn(0, 4))), bvn(1, 4));
  EXPECT_EQ(store.get_value(m.make_bv_sdiv(bvn(3, 4), bvn(0, 4))), bvn(15, 4));
}

TEST_F(ModelStoreTest, ModelSimplifierFollowsTheFloatingPointModes) {
  const Term_* pz = m.make_fp_bits_number(QNumber(0), 8, 23);
  // 2^31 sets just the top one of the 1 + 8 + 23 = 32 bits, the sign, which gives -0.
  const Term_* nz = m.make_fp_bits_number(BVNumber::pow2(31), 8, 23);
  const Symbol* fmin = m.make_fp_min_symbol(8, 23);
  const Symbol* fmax = m.make_fp_max_symbol(8, 23);
  // min_pn is expected for min(+0, -0) and max_np for max(-0, +0). Mode 2 gives the first operand
  // in both, mode 1 gives +0 in both. Modes 0 and 3 share a row: in these operand orders the
  // second operand is also the one picked by ranking -0 below +0.
  struct Case {
    int mode;
    const Term_* min_pn;
    const Term_* max_np;
  };
  for (const Case& c : {Case{0, nz, pz}, Case{1, pz, pz}, Case{2, pz, nz}, Case{3, nz, pz}}) {
    cfg.theory.fp.minmax_zero_mode = c.mode;
    ModelTermSimplifier ms(&m, &cfg.theory, nullptr);
    EXPECT_EQ(ms(fmin, {pz, nz}), c.min_pn) << c.mode;
    EXPECT_EQ(ms(fmax, {nz, pz}), c.max_np) << c.mode;
  }
  cfg.theory.fp.minmax_zero_mode = 4;
  EXPECT_EQ(ModelTermSimplifier(&m, &cfg.theory, nullptr)(fmin, {pz, nz}), nullptr);

  // 300.0 does not fit 8 signed bits: folded (truncated) only in mode 0.
  const Term_* big = m.make_fp_bits_number(QNumber(1133903872L), 8, 23);
  // Signed 8 bits hold -128 to 127. The low 8 bits of 300 = 256 + 44 are 44, but the test asks
  // merely for some numeral. In mode 1 the simplifier declines, which it signals with nullptr.
  const Symbol* to_sbv = m.make_fp_to_sbv_symbol(8, 23, 8);
  cfg.theory.fp.to_bv_overflow_mode = 0;
  const Term_* folded = ModelTermSimplifier(&m, &cfg.theory, nullptr)(to_sbv, {m.make_fprounding_even(), big});
  ASSERT_NE(folded, nullptr);
  EXPECT_TRUE(m.is_number(folded->get_symbol())) << folded->to_str();
  cfg.theory.fp.to_bv_overflow_mode = 1;
  EXPECT_EQ(ModelTermSimplifier(&m, &cfg.theory, nullptr)(to_sbv, {m.make_fprounding_even(), big}), nullptr);
}

TEST_F(ModelStoreTest, RegisteringACalculatorTwiceIsRefused) {
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  // This call already registers a calculator for AND, so the explicit registration after it is the
  // second one.
  store.test_init_aux_structures();
  EXPECT_EQ(error_of<Exception>([&] {
              store.register_ad_hoc_rule(SymbolTag::AND, new adhoccalculator::AndAdHocCalculator(&m, &store, nullptr));
            }),
            "AdHoc calculations for SymbolTag::AND already registered");
}

TEST_F(ModelStoreTest, AConflictThrowsInvalidModelAndGoesToTheLogNotToStandardOutput) {
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  Logger logger;
  std::ostringstream log_text;
  logger.set_stream(log_text);
  logger.set_verbosity(1);
  logger.enable_section("MODELSTORE");
  store.set_logger(&logger);
  store.test_init_aux_structures();
  // The flag says whether the equality holds (true) or its negation does. x = 1 is accepted, and x
  // = 2 then contradicts it.
  store.add_model_constraint(m.make_equal(x, num(1)), true);
  // The capture spans just the throwing call and is closed before the expectations, whose own
  // failure messages would otherwise be swallowed.
  testing::internal::CaptureStdout();
  const std::string msg =
      error_of<ModelStore::error>([&] { store.add_model_constraint(m.make_equal(x, num(2)), true); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(msg, "Invalid model");
  EXPECT_EQ(out, "");
  EXPECT_NE(log_text.str().find("MODELSTORE - "), std::string::npos);
  EXPECT_NE(log_text.str().find(m.make_equal(x, num(2))->to_str()), std::string::npos) << log_text.str();
}

TEST_F(ModelStoreTest, FreshModeGivesUnconstrainedRepresentativesDistinctValues) {
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  store.test_init_aux_structures();
  euf::Solver* es = store.get_model_solver();
  es->tell_atom(x);
  es->tell_atom(y);
  // The call takes the next number to try and returns the one to continue with, so passing c on
  // from x to y yields 0 and then 1.
  int c = store.set_abstract_model_value(x, 0, true);
  c = store.set_abstract_model_value(y, c, true);
  EXPECT_EQ(store.get_normalized(x, false), num(0));
  EXPECT_EQ(store.get_normalized(y, false), num(1));

  const Term_* u = cnst("u", S);
  const Term_* v = cnst("v", S);
  es->tell_atom(u);
  es->tell_atom(v);
  // The counter can start again at 0 because the values of S carry the sort in their names and
  // cannot clash with the integers above.
  c = store.set_abstract_model_value(u, 0, true);
  c = store.set_abstract_model_value(v, c, true);
  EXPECT_EQ(store.get_normalized(u, false)->to_str(), "@0.S");
  EXPECT_EQ(store.get_normalized(v, false)->to_str(), "@1.S");
  EXPECT_TRUE(store.is_good_model_value(store.get_normalized(v, false)));
  // Two distinct abstract constants are different values.
  EXPECT_EQ(store.get_normalized(m.make_equal(u, v), false), m.get_false_term());
  EXPECT_EQ(store.get_abstract_model_value(u), store.get_abstract_model_value(v));
}

TEST_F(ModelStoreTest, AOneBitRepresentativeWithBothValuesTakenAndUnmergeableThrows) {
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  store.test_init_aux_structures();
  const Term_* b = bv("b", 1);
  // Passing false asserts the disequality. b != 0 and b != 1 are accepted one by one, yet together
  // they use up both values of a one-bit vector, so fresh mode finds nothing left to assign.
  store.add_model_constraint(m.make_equal(b, bvn(0, 1)), false);
  store.add_model_constraint(m.make_equal(b, bvn(1, 1)), false);
  EXPECT_EQ(error_of<Exception>([&] { store.set_abstract_model_value(b, 0, true); }),
            "Impossible to assign a concrete model value to b");
  // Not fresh: the counter's number, here 0, is asserted and conflicts.
  EXPECT_EQ(error_of<ModelStore::error>([&] { store.set_abstract_model_value(b, 0, false); }), "Invalid model");
}

TEST_F(ModelStoreTest, UserSymbolsSpeltLikeAbstractConstantsAreNoValues) {
  // The name alone would make these two different values and take the
  // user's "@0.S" for the first abstract value of S.
  const Term_* ua = cnst("@a", S);
  const Term_* ub = cnst("@b", S);
  const Term_* u0 = cnst("@0.S", S);
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  store.test_init_aux_structures();
  EXPECT_FALSE(store.is_good_model_value(ua));
  // Both user constants are equated with u0 and hence with each other. Were they taken for
  // distinct values, the second constraint would conflict instead.
  store.add_model_constraint(m.make_equal(ua, u0), true);
  store.add_model_constraint(m.make_equal(ub, u0), true);
  EXPECT_EQ(store.get_normalized(m.make_equal(ua, ub), false), m.get_true_term());
  ModelTermSimplifier ms(&m, &cfg.theory, nullptr);
  // The expected answer is "undecided", not false: different spelling alone does not make two user
  // constants unequal.
  EXPECT_EQ(ms(m.make_equality_symbol(S), {ua, ub}), nullptr);

  const Term_* v = cnst("v", S);
  store.get_model_solver()->tell_atom(v);
  // Number 0 would spell the value "@0.S", which the user's symbol already bears, so v gets the
  // next number although the counter passed in is 0.
  store.set_abstract_model_value(v, 0, true);
  const Term_* val = store.get_normalized(v, false);
  EXPECT_EQ(val->to_str(), "@1.S");
  EXPECT_NE(val, u0);
}

TEST_F(ModelStoreTest, AnAdHocStepForATermWithoutCalculatorIsAnErrorNotACrash) {
  const Type* A = m.get_array_type(I, I);
  const Term_* arr = cnst("A", A);
  const Term_* read = m.make_array_read(arr, x);
  const Term_* proxy = cnst(".free_1", I);
  RewriteStack stack;
  stack.push_rewrite(HandAdHocStep(proxy, read));
  ModelStore store(&m, &stack, nullptr, &engine, &tm, nullptr, nullptr);
  // compute() has to get through with the step on the stack; the missing calculator is reported
  // later, by compute_full().
  store.compute();
  EXPECT_EQ(error_of<ModelStore::error>([&] { store.compute_full(); }),
            "No ad hoc calculation for SymbolTag::ARRAY_READ");
}

TEST_F(ModelStoreTest, AnAtomSeenPositivelyOnlyAndFalseInTheEngineLeavesNoRecord) {
  const Term_* p = cnst("p", B);
  const Term_* eq = m.make_equal(x, y);
  const Term_* le = m.make_leq(x, num(3));
  PolarityChecker polarity(&m);
  // p and eq occur only as plain disjuncts and are positive, while le also stands under a negation
  // and so has both polarities. That decides which of the two false atoms is recorded.
  polarity.add_formula(m.make_and(m.make_or(p, eq), m.make_or(le, m.make_not(le))));
  int vp = 0, veq = 0, vle = 0;
  engine.make_proxy(p, &vp);
  engine.make_proxy(eq, &veq);
  engine.make_proxy(le, &vle);
  for (int v : {vp, veq, vle}) {
    engine.set_problem_var(v, true);
  }
  // The engine is forced to p true, eq false and le false. Since eq is never needed false, the
  // model may leave x = y open, whereas the falsity of le can matter to (not le) and must be kept.
  std::vector<dpll::Lit> c1{dpll::mk_lit(vp)}, c2{dpll::mk_lit(veq, true)}, c3{dpll::mk_lit(vle, true)};
  engine.add_clause_inplace(c1);
  engine.add_clause_inplace(c2);
  engine.add_clause_inplace(c3);
  ASSERT_TRUE(engine.solve());
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, &polarity, nullptr);
  store.compute();
  std::vector<const Term_*> recorded;
  for (const auto& r : store.get_assignment_records()) {
    if (!r.value) {
      recorded.push_back(r.term);
    }
  }
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), eq), 0);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), le), 1);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), p), 1);
}

TEST_F(ModelStoreTest, IteratorDereferencesGiveTheCachedValue) {
  const Term_* p = cnst("p", B);
  int vp = 0;
  engine.make_proxy(p, &vp);
  engine.set_problem_var(vp, true);
  std::vector<dpll::Lit> c{dpll::mk_lit(vp, false)};
  engine.add_clause_inplace(c);
  ASSERT_TRUE(engine.solve());
  ModelStore store(&m, nullptr, nullptr, &engine, &tm, nullptr, nullptr);
  store.add_formula(p);
  store.compute();
  auto it = store.begin();
  ASSERT_NE(it, store.end());
  const Term_* first = (*it).second;
  EXPECT_EQ((*it).second, first);
  EXPECT_EQ((*it).first, p);
  EXPECT_EQ(first, m.get_true_term());
}

// The check walks many conjuncts over shared subterms and keeps what it
// evaluated from one to the next: a shared subterm that holds must not make
// a later conjunct over it hold too, and a conjunct over a theory term the
// model solver learns only then is still judged on its own value.
TEST_F(ModelStoreTest, TheCheckJudgesEveryConjunctOverSharedSubterms) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* le = m.make_leq(x, num(3));
  const Term_* shared = m.make_or(p, q);
  const Term_* lemma = m.make_or(m.make_not(shared), q);  // false when p and not q
  struct Case {
    std::vector<const Term_*> formulas;
    bool holds;
  };
  // With p true and q false, shared holds and lemma is (false or false). Case 0 holds through
  // shared; cases 1 and 2 fail on lemma alone, placed after and before a conjunct that holds; case
  // 3 holds whatever value le takes.
  const std::vector<Case> cases{
      {{m.make_and(shared, m.make_or(shared, le))}, true},
      {{shared, m.make_and(m.make_or(shared, le), lemma)}, false},
      {{m.make_and(lemma, shared)}, false},
      {{shared, m.make_or(le, m.make_not(le)), m.make_or(p, le)}, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new engine, theory manager and store per case keep values evaluated for one list from
    // reaching the next. The term manager is shared, so the terms built above serve all four.
    Configuration c;
    DpllSolver e(&c.dpll, &m);
    TheoryManager t(&c.theory, &m, &e);
    e.set_theory_manager(&t);
    int vp = 0, vq = 0;
    e.make_proxy(p, &vp);
    e.make_proxy(q, &vq);
    e.set_problem_var(vp, true);
    e.set_problem_var(vq, true);
    std::vector<dpll::Lit> c1{dpll::mk_lit(vp, false)}, c2{dpll::mk_lit(vq, true)};
    e.add_clause_inplace(c1);
    e.add_clause_inplace(c2);
    ASSERT_TRUE(e.solve());
    ModelStore store(&m, nullptr, nullptr, &e, &t, nullptr, nullptr);
    for (const Term_* f : cases[i].formulas) store.add_formula(f);
    store.compute();
    EXPECT_EQ(store.debug_check(), cases[i].holds) << i;
  }
}

}  // namespace
}  // namespace zolt::testutil
