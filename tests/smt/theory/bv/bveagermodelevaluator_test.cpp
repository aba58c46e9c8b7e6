// The eager model evaluator: words read from the engine's assignment or
// model into constants of their sort, numerals and terms without bits, and
// the rebuilding of terms that were never blasted from their sub-terms.

#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/bv/bveagermodelevaluator.h"

namespace zolt::bvtest {
namespace {

class EvaluatorTest : public BitBlastFixture {
 protected:
  bv::eager::EagerBVModelEvaluator evaluator() { return {&m, wc.get(), sink.get()}; }
  // A decision of the engine, as the search makes one.
  void decide(int var, bool value) {
    engine->new_decision_level();
    engine->unchecked_enqueue(dpll::mk_lit(var, !value));
  }
  Word constant_word(uint64_t v, unsigned w) {
    Word bits;
    for (unsigned i = 0; i < w; ++i) {
      bits.push_back(((v >> i) & 1) ? l_true : l_false);
    }
    return bits;
  }
};

TEST_F(EvaluatorTest, WordsAreReadFromTheAssignmentOrTheModel) {
  const Term_* x = var("x", 4);
  const int v = engine->new_var();
  const BvLit b = bv::lit_of_var(v);
  wc->set_bits(x, sink.get(), Word{b, l_true, -b, l_false});
  decide(v, true);
  auto eval = evaluator();
  EXPECT_EQ(eval(x, false, false, false), bvnum(3, 4));
  // The engine has no model yet: its bits read as 0, the constant one
  // stays.
  EXPECT_EQ(eval(x, false, true, false), bvnum(2, 4));
  engine->build_model();
  EXPECT_EQ(eval(x, false, true, false), bvnum(3, 4));
  // Bits the engine never assigned read as 0, as the unknown literal does.
  const Term_* y = var("y", 3);
  wc->set_bits(y, sink.get(), Word{bv::lit_of_var(engine->new_var()), l_undef, bv::lit_of_var(engine->new_var())});
  EXPECT_EQ(eval(y, false, false, false), bvnum(0, 3));
}

TEST_F(EvaluatorTest, TermsWithoutBits) {
  auto eval = evaluator();
  const Term_* x = var("x", 8);
  const Term_* sum = m.make_bv_add(x, bvnum(1, 8));
  EXPECT_EQ(eval(var("p", 0), true, false, false), nullptr);
  EXPECT_EQ(eval(bvnum(9, 8), true, false, false), bvnum(9, 8));
  EXPECT_EQ(eval(m.make_number(9), true, false, true), nullptr);
  // A leaf without bits has no value of its own.
  EXPECT_EQ(eval(x, true, false, false), nullptr);
  wc->set_bits(x, sink.get(), constant_word(5, 8));
  EXPECT_EQ(eval(sum, false, false, false), nullptr);
  EXPECT_EQ(eval(sum, true, false, false), bvnum(6, 8));
  // Inside a rebuilt term, a leaf without bits stands for 0, and a shared
  // sub-term is evaluated once for all its uses.
  const Term_* z = var("z", 8);
  const Term_* twice = m.make_bv_mul(m.make_bv_add(x, z), m.make_bv_add(x, z));
  EXPECT_EQ(eval(twice, true, false, false), bvnum(25, 8));
  // The simplifier leaves a division by zero as it is: no value.
  EXPECT_EQ(eval(m.make_bv_udiv(x, bvnum(0, 8)), true, false, false), nullptr);
}

TEST_F(EvaluatorTest, AnOperatorOfTheGraphIsReadFromItsCircuit) {
  // The AIG bit-blaster writes no clause for an operator it was only told
  // of (an interface term): its value comes from the circuit over the
  // bits of its arguments, also where the simplifier would fold nothing,
  // as for a remainder by zero.
  reset_engine(1);
  bv::eager::EagerBVModelEvaluator eval(&m, aig.get(), sink.get());
  const Term_* x = var("x", 3);
  std::vector<int> vars;
  Word bits;
  for (int i = 0; i < 3; ++i) {
    vars.push_back(engine->new_var());
    bits.push_back(bv::lit_of_var(vars.back()));
  }
  aig->set_bits(x, sink.get(), bits);
  const Term_* rem = m.make_bv_urem(bvnum(1, 3), x);
  aig->notify_interface_term(rem, sink.get());
  for (uint64_t v : {0u, 1u, 2u}) {
    SCOPED_TRACE(v);
    engine->cancel_until(0);
    for (int i = 0; i < 3; ++i) {
      decide(vars[static_cast<std::size_t>(i)], ((v >> i) & 1) != 0);
    }
    EXPECT_EQ(eval(rem, false, false, false), bvnum(v == 0 ? 1 : 1 % v, 3));
  }
}

TEST_F(EvaluatorTest, RoundingModesAndFloatsAreReadOnlyWhenAsked) {
  auto eval = evaluator();
  const Term_* r = var_of_type("r", m.get_fprounding_type());
  wc->set_bits(r, sink.get(), constant_word(2, 2));
  EXPECT_EQ(eval(r, false, false, false), nullptr);
  EXPECT_EQ(eval(r, false, false, true), m.make_fprounding_plus_inf());
  const Term_* f = var_of_type("f", m.get_fp_type(5, 10));
  wc->set_bits(f, sink.get(), constant_word(0xbc00, 16));
  EXPECT_EQ(eval(f, false, false, false), nullptr);
  EXPECT_EQ(eval(f, false, false, true), m.make_fp_bits_number(QNumber(0xbc00), 5, 10));
}

TEST_F(EvaluatorTest, ALeafOfAnotherSortWithoutValueLeavesTheWholeTermWithout) {
  // Without bits, such a leaf has no bit-vector to stand for it; a zero of
  // width 0 in its place is no argument any operator takes.
  auto eval = evaluator();
  const Term_* n = var_of_type("n", m.get_int_type());
  const Term_* r = var_of_type("r", m.get_fprounding_type());
  const Term_* f = var_of_type("f", m.get_fp_type(5, 10));
  for (const Term_* t : {m.make_int_to_bv(8, n), m.make_bv_add(m.make_fp_to_ubv(8, r, f), bvnum(1, 8))}) {
    SCOPED_TRACE(t->to_str());
    const Term_* v = bvnum(0, 1);
    EXPECT_NO_THROW(v = eval(t, true, false, false));
    EXPECT_EQ(v, nullptr);
  }
}

}  // namespace
}  // namespace zolt::bvtest
