// The eager floating-point solver against its own engine: atoms tied to
// their bits in every bit-blast mode and model values read back, the
// refusal under proof generation, theory equalities through labels (their
// conflicts, implications and explanations), and the FP/BV broker's
// refusal, routing and backtracking; the bias of a floating-point
// objective on its bits.

#include "smt/api/environment.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/opt/fpoptsearch.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpbveagersolver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::fp {
namespace {

using dpll::mk_lit;

// An equality with a reason of its own, as another theory hands one over.
class WhyEq : public TheoryEq {
 public:
  WhyEq(const Term_* a, const Term_* b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override {
    out.push_back(why_);
    return true;
  }
  TheoryEq* new_copy() const override { return new WhyEq(lhs_, rhs_, why_); }

 private:
  TheoryLit why_;
};

class FpEagerTest : public ::testing::Test {
 protected:
  FpEagerTest() {
    m.set_simplifier(&simp);
    make(2);
  }
  ~FpEagerTest() override {
    solver.reset();
    m.set_simplifier(nullptr);
  }

  void make(int mode) {
    solver.reset();
    cfg.theory.fp.bv.bit_blast_mode = mode;
    engine = std::make_unique<DpllSolver>(&cfg.dpll, &m);
    solver = std::make_unique<FpBvEagerSolver>(&cfg.theory.fp, &m, engine.get());
  }
  const Term_* fp16(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_fp_type(5, 10))); }
  const Term_* half(uint32_t bits) { return m.make_fp_bits_number(QNumber(long(bits)), 5, 10); }
  const Term_* boolean(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  int var(const Term_* t) { return engine->proxy_for_term(t); }
  dpll::Lit lit(const Term_* atom, bool value) { return mk_lit(var(atom), !value); }
  uint64_t bits_of(const Term_* t) {
    const Term_* v = solver->get_model_value(t);
    QNumber q;
    EXPECT_TRUE(v && m.is_number(v->get_symbol(), &q)) << t->to_str();
    return v ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : ~uint64_t(0);
  }

  Configuration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::unique_ptr<DpllSolver> engine;
  std::unique_ptr<FpBvEagerSolver> solver;
  const TheoryLit why = mk_tlit(boolean("why"));
};

TEST_F(FpEagerTest, AtomsAreDecidedByTheEngineInEveryMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    const Term_* x = fp16("x");
    const Term_* y = fp16("y");
    const Term_* lt = m.make_fp_lt(x, y);
    const Term_* gt = m.make_fp_lt(y, x);
    const Term_* eq = m.make_fp_equal(x, y);
    const Term_* nx = m.make_fp_isnan(x);
    const Term_* ny = m.make_fp_isnan(y);
    for (const Term_* a : {lt, gt, eq, nx, ny}) {
      EXPECT_EQ(solver->tell_atom(a), std::make_pair(true, true));
    }
    EXPECT_FALSE(engine->solve({lit(lt, true), lit(gt, true)}));
    // Two numbers are ordered one way or the other, or equal.
    EXPECT_FALSE(engine->solve({lit(lt, false), lit(gt, false), lit(eq, false), lit(nx, false), lit(ny, false)}));
    ASSERT_TRUE(engine->solve({lit(lt, false), lit(gt, false), lit(eq, false)}));
    const uint64_t vx = bits_of(x), vy = bits_of(y);
    // One of them is the canonical NaN, the only one the encoding admits.
    EXPECT_TRUE(vx == 0xfc01 || vy == 0xfc01) << vx << " " << vy;
    // equal_in_model reads the engine's current assignment, which a solve
    // keeps only when asked to; equal numbers of different bits (+0 and
    // -0) are different values.
    const Term_* same = m.make_equal(x, y);
    EXPECT_EQ(solver->tell_atom(same), std::make_pair(true, true));
    for (bool bitwise : {false, true}) {
      const std::vector<dpll::Lit> assumed{lit(eq, true), lit(nx, false), lit(same, bitwise)};
      ASSERT_TRUE(engine->solve(assumed));
      const uint64_t bx = bits_of(x), by = bits_of(y);
      EXPECT_EQ(bx == by, bitwise) << bx << " " << by;
      // Equal numbers of different bits are the two zeros.
      if (!bitwise) {
        EXPECT_EQ(bx | by, 0x8000u) << bx << " " << by;
      }
      ASSERT_TRUE(engine->solve(assumed, true));
      EXPECT_EQ(solver->equal_in_model(x, y), bitwise ? l_True : l_False);
      engine->cancel_until(0);
    }
    EXPECT_EQ(solver->equal_in_model(x, fp16("never")), l_Undef);
  }
}

TEST_F(FpEagerTest, ModelValuesOfRoundingModesAndConstants) {
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  const Term_* x = fp16("x");
  // 1 + 2^-11 is a tie between 1 and its successor: only toward +infinity
  // rounds up.
  const Term_* sum = m.make_fp_add(r, half(0x3c00), half(0x1000));
  const Term_* up = m.make_fp_lt(half(0x3c00), sum);
  const Term_* is_x = m.make_equal(x, sum);
  solver->tell_atom(up);
  solver->tell_atom(is_x);
  ASSERT_TRUE(engine->solve({lit(up, true), lit(is_x, true)}));
  EXPECT_EQ(solver->get_model_value(r), m.make_fprounding_plus_inf());
  EXPECT_EQ(bits_of(x), 0x3c01u);
}

TEST_F(FpEagerTest, ProofGenerationIsRefusedBeforeAnyEncoding) {
  cfg.proof_generation = true;
  const Term_* atom = m.make_fp_isnan(fp16("x"));
  try {
    solver->tell_atom(atom);
    ADD_FAILURE() << "told";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "eager fp solver does not support proof generation");
  }
  EXPECT_EQ(solver->get_encoder()->get_cached(atom), nullptr);
  EXPECT_EQ(
      solver->tell_atom(m.make_bv_ult(m.make_bv_number(1, 4), m.make_constant(m.make_symbol("b", m.get_bv_type(4))))),
      std::make_pair(false, false));
}

TEST_F(FpEagerTest, TheoryEqualitiesThroughLabels) {
  const Term_* x = fp16("x");
  const Term_* y = fp16("y");
  const Term_* atom = m.make_fp_lt(x, y);
  solver->tell_atom(atom);
  // Before the first interface term equalities are not the solver's.
  WhyEq xy(x, y, why);
  EXPECT_TRUE(solver->assume(&xy));
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
  solver->notify_interface_term(x);
  solver->notify_interface_term(y);
  EXPECT_TRUE(solver->assume(&xy));
  const TheoryLit L = solver->get_next_implied();
  ASSERT_NE(L, tlit_Undef);
  EXPECT_EQ(std::string(tlit_atom(L)->get_symbol()->get_name()).rfind(".fpteq", 0), 0u);
  // The engine may not have the explanation before it asks for it.
  std::vector<TheoryLit> out{tlit_Undef};
  EXPECT_FALSE(solver->get_explanation(L, false, out));
  EXPECT_EQ(out, std::vector<TheoryLit>{tlit_Undef});
  EXPECT_TRUE(solver->get_explanation(L, true, out));
  EXPECT_EQ(out, std::vector<TheoryLit>{why});
  // The label is the bitwise equality: with x < y it cannot hold.
  EXPECT_FALSE(engine->solve({lit(atom, true), mk_lit(var(tlit_atom(L)))}));
  EXPECT_TRUE(engine->solve({lit(atom, false), mk_lit(var(tlit_atom(L)))}));

  // Two different constants: the equality simplifies to false, and the
  // conflict is exactly its explanation.
  WhyEq constants(half(0x3c00), half(0x4000), why);
  EXPECT_FALSE(solver->assume(&constants));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{why});
  EXPECT_TRUE(solver->check(false));

  // A label already false: the conflict adds its negation.
  const Term_* z = fp16("z");
  solver->notify_interface_term(z);
  WhyEq xz(x, z, why);
  EXPECT_TRUE(solver->assume(&xz));
  const TheoryLit M = solver->get_next_implied();
  ASSERT_NE(M, tlit_Undef);
  engine->new_decision_level();
  solver->new_decision_level();
  engine->unchecked_enqueue(mk_lit(var(tlit_atom(M)), true));
  EXPECT_TRUE(solver->assume(&xz));
  EXPECT_FALSE(solver->check(false));
  conflict.clear();
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict, (std::vector<TheoryLit>{why, tlit_neg(M)}));
  engine->cancel_until(0);
  solver->cancel_until(0);

  // Retracting the atom told when the first interface term came turns the
  // equalities off again.
  solver->retract_atom(atom);
  WhyEq yz(y, z, why);
  EXPECT_TRUE(solver->assume(&yz));
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
}

// A listener that records the broker's calls and gives fixed bits.
class RecordingListener : public FpBvCombListener {
 public:
  void set_fp_bv_combination(FpBvCombination*) override {}
  void fp_bv_comb_notify_tell(const Term_* t) override { calls.push_back("tell " + t->to_str()); }
  void fp_bv_comb_notify_retract(const Term_* t) override { calls.push_back("retract " + t->to_str()); }
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) override {
    bits.assign(1, bv::BvLit(static_cast<int32_t>(t->get_id()) + 2));
  }
  std::vector<std::string> calls;
};

TEST_F(FpEagerTest, TheBrokerRoutesBySortAndRetractsNewestFirst) {
  std::ostringstream text;
  Logger logger;
  logger.set_stream(text);
  logger.set_verbosity(4);
  logger.enable_all_sections(true);
  FpBvDpllCombination broker(&m, engine.get(), &logger);
  RecordingListener fp, bv;
  broker.set_fp_listener(&fp);
  broker.set_bv_listener(&bv);
  const Term_* f = fp16("f");
  const Term_* b = m.make_constant(m.make_symbol("b", m.get_bv_type(8)));
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));

  broker.set_supported(false);
  try {
    broker.tell_term(f);
    ADD_FAILURE() << "told";
  } catch (const FpBvCombination::error& e) {
    EXPECT_STREQ(e.what(), "FP<->BV combination unsupported by the current configuration");
  }
  EXPECT_TRUE(text.str().empty()) << text.str();
  EXPECT_TRUE(fp.calls.empty());

  broker.set_supported(true);
  broker.tell_term(f);
  broker.push_backtrack_point();
  broker.tell_term(b);
  broker.tell_term(r);
  std::vector<bv::BvLit> bits;
  broker.get_bits(b, bits);
  EXPECT_EQ(bits, std::vector<bv::BvLit>{bv::BvLit(static_cast<int32_t>(b->get_id()) + 2)});
  // A bit-vector term goes to the bit-vector theory, floats and rounding
  // modes to the floating-point one.
  EXPECT_EQ(bv.calls, std::vector<std::string>{"tell b"});
  EXPECT_EQ(fp.calls, (std::vector<std::string>{"tell f", "tell r"}));
  broker.pop_backtrack_point();
  EXPECT_EQ(fp.calls, (std::vector<std::string>{"tell f", "tell r", "retract r"}));
  EXPECT_EQ(bv.calls, (std::vector<std::string>{"tell b", "retract b"}));
  broker.get_bits(f, bits);
  EXPECT_EQ(bits.size(), 1u);
  EXPECT_THROW(broker.get_bits(b, bits), FpBvCombination::error);
  EXPECT_NE(text.str().find("FPBV comb - telling fp<->bv interface term: b"), std::string::npos) << text.str();
}

TEST_F(FpEagerTest, FloatsAndBitVectorsShareBitsThroughTheBroker) {
  // The bit-vector solver meets a float inside fp.to_ubv; the
  // floating-point solver meets a bit-vector inside to_fp: both ask the
  // broker, so that one engine variable stands for each bit.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    cfg.theory.bv.bit_blast_mode = mode;
    bv::eager::EagerBVSolverInterface bvs(&cfg.theory.bv, &m, engine.get());
    FpBvDpllCombination broker(&m, engine.get(), nullptr);
    broker.set_fp_listener(solver.get());
    broker.set_bv_listener(&bvs);
    bvs.set_fp_bv_combination(&broker);
    solver->set_fp_bv_combination(&broker);
    const Term_* x = fp16("x");
    const Term_* b = m.make_constant(m.make_symbol("b", m.get_bv_type(16)));
    const Term_* to_ubv = m.make_fp_to_ubv(8, m.make_fprounding_zero(), x);
    const Term_* big = m.make_bv_ult(m.make_bv_number(200, 8), to_ubv);
    const Term_* pos = m.make_fp_lt(half(0x0000), x);
    const Term_* from = m.make_equal(m.make_fp_from_ieeebv(5, 10, b), x);
    const Term_* small = m.make_bv_ult(b, m.make_bv_number(0x5800, 16));  // below 128.0
    bvs.tell_atom(big);
    solver->tell_atom(pos);
    solver->tell_atom(from);
    bvs.tell_atom(small);
    EXPECT_TRUE(engine->solve({lit(big, true), lit(pos, true)}));
    EXPECT_FALSE(engine->solve({lit(big, true), lit(pos, true), lit(from, true), lit(small, true)}));
    ASSERT_TRUE(engine->solve({lit(big, true), lit(from, true)}));
    // The float's value and the word's bits are one.
    const Term_* vb = bvs.get_model_value(b);
    QNumber q;
    ASSERT_TRUE(vb && m.is_number(vb->get_symbol(), &q));
    EXPECT_EQ(mpz_get_ui(q.to_mpq().get_num_mpz_t()), bits_of(x));
  }
}

TEST_F(FpEagerTest, AFloatingPointObjectiveBiasesThePhasesOfItsBits) {
  make(0);
  const Term_* x = fp16("x");
  solver->tell_atom(m.make_fp_lt(x, half(0x3c00)));
  const Term_* encoded = solver->get_encoder()->get_cached(x);
  ASSERT_NE(encoded, nullptr);
  std::vector<bv::BvLit> bits;
  ASSERT_TRUE(solver->get_clausifier()->get_bits(encoded, bits));
  ASSERT_EQ(bits.size(), 16u);
  Configuration env_cfg;
  Environment env(&env_cfg, &m, false);
  // Minimising: the most negative finite value, 1 11110 1111111111.
  const long target = 0xfbff;
  opt::FpOptSearch search(
      &env, new opt::FpObjective(opt::Objective::GOAL_MINIMIZE, x, x, x, IEEEFloat::format(5, 10), QNumber(target)));
  EXPECT_TRUE(solver->optimization_set(&search));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i].is_constant()) {
      continue;
    }
    const bool one = ((target >> i) & 1) != 0;
    EXPECT_EQ(engine->get_saved_phase(bits[i].var()), one != (bits[i].lit < 0) ? l_True : l_False) << i;
  }
}

}  // namespace
}  // namespace zolt::fp
