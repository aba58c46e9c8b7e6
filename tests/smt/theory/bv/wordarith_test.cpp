// Comparators, adders, multipliers and dividers of both bit-blasters: the
// folding of constant operands, the shapes of the products by constants,
// signed and zero-divisor cases in every bit-blast mode, the free results
// of a zero divisor when division by zero is unspecified, and termination
// between the rows and stages of wide circuits.

#include "smt/preprocessing/constructencoders.h"
#include "smt/theory/bv/bitblast_test_util.h"

#include <sstream>

namespace zolt::bvtest {
namespace {

using AigList = bv::AigWordClausifier::AigList;

class ArithTest : public BitBlastFixture {
 protected:
  // The word of a term and of its inputs in the given bit-blast mode, as
  // the engine sees them.
  Word word_of(const Term_* t, int mode) {
    Word w;
    if (mode == 0) {
      wc->bit_blast(t, sink.get());
      EXPECT_TRUE(wc->get_bits(t, w));
    } else {
      aig->bit_blast_term(t);
      EXPECT_TRUE(aig->make_bits(t, w, sink.get()));
    }
    return w;
  }
  RecordingSink rec;
};

TEST_F(ArithTest, ConstantOperandsFoldInTheClauseForm) {
  const Word x{L(2), L(3), L(4)};
  const Word zero(3, l_false);
  rec.next_lit = 10;
  auto one_bit = [&](Word* w) {
    const BvLit b = (*w)[0];
    wc->give_back(w);
    return b;
  };
  EXPECT_EQ(one_bit(wc->word_ult(&rec, &x, &zero, l_undef)), l_false);
  EXPECT_EQ(one_bit(wc->word_ule(&rec, &zero, &x, l_undef)), l_true);
  Word* sum = wc->word_add(&rec, &x, &zero);
  EXPECT_EQ(*sum, x);
  wc->give_back(sum);
  Word* neg0 = wc->word_neg(&rec, &zero);
  EXPECT_EQ(*neg0, zero);
  wc->give_back(neg0);
  EXPECT_TRUE(rec.clauses.empty());
  EXPECT_EQ(rec.next_lit, 10);

  // The AIG form folds the same through the graph.
  auto a = std::make_unique<bv::AigWordClausifier>(&m, &cfg.theory.bv);
  AigManager& g = a->get_aig_manager();
  const AigList ax{g.aig_var(2), g.aig_var(3), g.aig_var(4)};
  const AigList az(3, g.aig_false());
  AigList* r = a->word_ult(&ax, &az);
  EXPECT_EQ(*r, AigList{g.aig_false()});
  a->give_back(r);
  r = a->word_ule(&az, &ax);
  EXPECT_EQ(*r, AigList{g.aig_true()});
  a->give_back(r);
  r = a->word_add(&ax, &az);
  EXPECT_EQ(*r, ax);
  a->give_back(r);
  r = a->word_ult(&ax, &ax);
  EXPECT_EQ(*r, AigList{g.aig_false()});
  a->give_back(r);
}

TEST_F(ArithTest, AWordBelowItselfEndsInAFalseLiteral) {
  Word x;
  for (int i = 0; i < 4; ++i) {
    x.push_back(sink->new_atom());
  }
  Word* r = wc->word_ult(sink.get(), &x, &x, l_undef);
  const BvLit b = (*r)[0];
  wc->give_back(r);
  ASSERT_FALSE(b.is_constant());
  std::vector<dpll::Lit> as{bv::engine_lit(b)};
  EXPECT_FALSE(engine->solve(as));
}

// Named cases on variables fixed by assumptions, in the three modes.
TEST_F(ArithTest, SignedAndZeroDivisorCases) {
  struct Case {
    const char* name;
    const Term_* (TermManager::*op)(const Term_*, const Term_*);
    unsigned w;
    uint64_t a, b, expected;
  };
  const Case cases[] = {
      {"1-bit slt 1 0", &TermManager::make_bv_slt, 1, 1, 0, 1},
      {"1-bit slt 0 1", &TermManager::make_bv_slt, 1, 0, 1, 0},
      {"1-bit slt 1 1", &TermManager::make_bv_slt, 1, 1, 1, 0},
      {"1-bit slt 0 0", &TermManager::make_bv_slt, 1, 0, 0, 0},
      {"most negative slt largest", &TermManager::make_bv_slt, 8, 0x80, 0x7f, 1},
      {"most negative ult largest", &TermManager::make_bv_ult, 8, 0x80, 0x7f, 0},
      {"a udiv 0", &TermManager::make_bv_udiv, 8, 37, 0, 0xff},
      {"a urem 0", &TermManager::make_bv_urem, 8, 37, 0, 37},
      {"non-negative sdiv 0", &TermManager::make_bv_sdiv, 8, 37, 0, 0xff},
      {"negative sdiv 0", &TermManager::make_bv_sdiv, 8, 0xf9, 0, 1},
      {"a srem 0", &TermManager::make_bv_srem, 8, 0xf9, 0, 0xf9},
      {"most negative sdiv -1", &TermManager::make_bv_sdiv, 8, 0x80, 0xff, 0x80},
      {"most negative srem -1", &TermManager::make_bv_srem, 8, 0x80, 0xff, 0},
      {"-7 srem 2", &TermManager::make_bv_srem, 8, 0xf9, 2, 0xff},
      {"7 srem -2", &TermManager::make_bv_srem, 8, 7, 0xfe, 1},
      {"-7 sdiv 2", &TermManager::make_bv_sdiv, 8, 0xf9, 2, 0xfd},
      {"udiv 1", &TermManager::make_bv_udiv, 8, 200, 1, 200},
      {"urem by larger", &TermManager::make_bv_urem, 8, 5, 9, 5},
  };
  for (int mode : {0, 1, 2}) {
    for (const Case& c : cases) {
      reset_engine(mode);
      // Names by width: the term manager keeps one type per name.
      std::ostringstream xn, yn;
      xn << "x" << c.w;
      yn << "y" << c.w;
      const Term_* x = var(xn.str(), c.w);
      const Term_* y = var(yn.str(), c.w);
      const Term_* t = (m.*c.op)(x, y);
      const Word out = word_of(t, mode);
      std::vector<dpll::Lit> as;
      fix(word_of(x, mode), c.a, as);
      fix(word_of(y, mode), c.b, as);
      expect_only_value(out, c.expected, as, std::string(c.name) + " mode " + std::to_string(mode));
    }
  }
}

// Products with a constant first factor: 2^k is a plain shift, 2^n - 1
// builds n - 1 adders.
TEST_F(ArithTest, ProductsByConstants) {
  const unsigned n = 6;
  const Term_* x = var("x", n);
  const Term_* by4 = m.make_bv_mul(bvnum(4, n), x);
  ASSERT_TRUE(m.is_number(by4->get_child(0)->get_symbol())) << "the constant must stay first";
  wc->bit_blast(by4, &rec);
  EXPECT_TRUE(rec.clauses.empty());
  Word wx, w4;
  ASSERT_TRUE(wc->get_bits(x, wx));
  ASSERT_TRUE(wc->get_bits(by4, w4));
  EXPECT_EQ(w4, (Word{l_false, l_false, wx[0], wx[1], wx[2], wx[3]}));

  reset_engine(1);
  const AigList& ax = *aig->bit_blast_term(x);
  const AigList& a4 = *aig->bit_blast_term(by4);
  const AigManager::Aig f = aig->get_aig_manager().aig_false();
  EXPECT_EQ(a4, (AigList{f, f, ax[0], ax[1], ax[2], ax[3]}));

  // Adders counted in the trace: one per set bit above bit 0.
  for (int mode : {0, 1}) {
    reset_engine(mode);
    Logger logger;
    std::ostringstream out;
    logger.set_stream(out);
    logger.set_verbosity(3);
    logger.enable_section("BV");
    const Term_* all = m.make_bv_mul(bvnum((1u << n) - 1, n), x);
    if (mode == 0) {
      wc->set_logger(&logger);
      wc->bit_blast(all, sink.get());
    } else {
      aig->set_logger(&logger);
      aig->bit_blast_term(all);
    }
    const std::string text = out.str();
    int adders = 0;
    for (std::size_t at = text.find("word_add "); at != std::string::npos; at = text.find("word_add ", at + 1)) {
      ++adders;
    }
    EXPECT_EQ(adders, static_cast<int>(n) - 1) << "mode " << mode;
    // (2^n - 1) * x is -x.
    const Word prod = word_of(all, mode);
    const Word neg = word_of(m.make_bv_neg(x), mode);
    for (uint64_t v : {0ul, 1ul, 5ul, 63ul}) {
      std::vector<dpll::Lit> as;
      fix(word_of(x, mode), v, as);
      expect_only_value(prod, (64 - v) % 64, as, "mode " + std::to_string(mode));
      expect_only_value(neg, (64 - v) % 64, as, "neg mode " + std::to_string(mode));
    }
  }
}

// Division by zero left unspecified: a zero divisor leaves the kept word
// free, a non-zero one gives the ordinary result.
TEST_F(ArithTest, UnspecifiedDivisionByZeroLeavesTheResultFree) {
  cfg.theory.bv.div_by_zero_mode = 1;
  for (int mode : {0, 1, 2}) {
    for (auto op : {&TermManager::make_bv_udiv, &TermManager::make_bv_urem, &TermManager::make_bv_sdiv,
                    &TermManager::make_bv_srem}) {
      reset_engine(mode);
      const Term_* x = var("x", 4);
      const Term_* y = var("y", 4);
      const Term_* t = (m.*op)(x, y);
      const Word out = word_of(t, mode);
      const Word wx = word_of(x, mode);
      const Word wy = word_of(y, mode);
      std::vector<dpll::Lit> as;
      fix(wx, 9, as);
      fix(wy, 0, as);
      ASSERT_TRUE(engine->solve(as));
      const uint64_t first = model_value(out);
      // Some other value is possible too.
      std::vector<dpll::Lit> other = as;
      const BvLit act = sink->new_atom();
      Word differ{-act};
      for (std::size_t i = 0; i < out.size(); ++i) {
        differ.push_back(((first >> i) & 1) ? -out[i] : out[i]);
      }
      sink->buffer = differ;
      sink->add_clause();
      other.push_back(bv::engine_lit(act));
      EXPECT_TRUE(engine->solve(other)) << "mode " << mode;

      std::vector<dpll::Lit> nz;
      fix(wx, 5, nz);
      fix(wy, 2, nz);
      const uint64_t ordinary = op == &TermManager::make_bv_udiv || op == &TermManager::make_bv_sdiv ? 2 : 1;
      expect_only_value(out, ordinary, nz, "mode " + std::to_string(mode));
    }
  }
}

// Unspecified division by zero is sound only with the constraint of the
// preprocessing: equal dividends, equal results. Two dividends equal in
// value but written differently, both divided by zero: with the encoder's
// side constraints (and the congruence of its function, written out as
// equality reasoning would give it) their quotients cannot differ; without
// them they can.
TEST_F(ArithTest, DivisionByZeroNeedsTheEncodersConstraint) {
  cfg.theory.bv.div_by_zero_mode = 1;
  for (int mode : {0, 1, 2}) {
    for (bool with_encoder : {true, false}) {
      reset_engine(mode);
      const Term_* x = var("x", 4);
      const Term_* y = var("y", 4);
      const Term_* z = var("z", 4);
      const Term_* d1 = m.make_bv_add(x, y);
      const Term_* d2 = m.make_bv_sub(m.make_bv_add(x, m.make_bv_add(y, y)), y);
      ASSERT_NE(d1, d2);
      const Term_* q1 = m.make_bv_udiv(d1, z);
      const Term_* q2 = m.make_bv_udiv(d2, z);
      std::vector<const Term_*> facts{m.make_equal(z, bvnum(0, 4)), m.make_not(m.make_equal(q1, q2))};
      if (with_encoder) {
        BvDivEncoder enc(SymbolTag::BV_UDIV);
        std::vector<const Term_*> side;
        hsh::HashSet<const Term_*> added;
        const Term_* out = nullptr;
        enc(&m, q1, out, side, added);
        enc(&m, q2, out, side, added);
        ASSERT_EQ(side.size(), 2u);
        facts.insert(facts.end(), side.begin(), side.end());
        // The encoder's function applied to both dividends.
        const Symbol* f = enc.get_uf_div(&m, 4);
        facts.push_back(
            m.make_or(m.make_not(m.make_equal(d1, d2)),
                      m.make_equal(m.make_uninterpreted_function(f, {d1}), m.make_uninterpreted_function(f, {d2}))));
      }
      std::vector<dpll::Lit> as;
      bool constant_false = false;
      for (const Term_* fact : facts) {
        const BvLit l = mode == 0 ? wc->bit_blast(fact, sink.get()) : aig->bit_blast(fact, sink.get());
        constant_false = constant_false || l == l_false;
        if (!l.is_constant()) {
          as.push_back(bv::engine_lit(l));
        }
      }
      EXPECT_EQ(!constant_false && engine->solve(as), !with_encoder) << "mode " << mode;
    }
  }
}

// Wide products and quotients poll the termination test between rows and
// stages; what they held goes back to the pool (the sanitizers' leak check
// sees any that does not).
TEST_F(ArithTest, TerminationStopsWideCircuitsBetweenRows) {
  struct StopAfterPolls : TerminationTest {
    mutable int left;
    explicit StopAfterPolls(int n) : left(n) {}
    bool operator()() const override {
      if (left-- == 0) {
        throw terminated();
      }
      return false;
    }
  };
  const unsigned w = 65536;
  class CountingOnly : public bv::ClauseSink {
   public:
    BvLit new_atom() override { return BvLit(next++); }
    bool get_proxy(const Term_*, BvLit*) override { return false; }
    void add_clause() override {
      buffer.clear();
      ++clauses;
    }
    int next = 2;
    long clauses = 0;
  };
  for (int mode : {0, 1}) {
    for (auto op : {&TermManager::make_bv_mul, &TermManager::make_bv_udiv, &TermManager::make_bv_srem}) {
      reset_engine(mode);
      // Polls: the hooks of x, y and the operator; the next one is the
      // first between rows or stages.
      StopAfterPolls stop(3);
      const Term_* x = var("x", w);
      const Term_* y = var("y", w);
      const Term_* t = (m.*op)(x, y);
      CountingOnly counting;
      if (mode == 0) {
        wc->set_termination_test(&stop);
        EXPECT_THROW(wc->bit_blast(t, &counting), TerminationTest::terminated);
        EXPECT_FALSE(wc->is_cached(t));
      } else {
        aig->set_termination_test(&stop);
        EXPECT_THROW(aig->bit_blast_term(t), TerminationTest::terminated);
        EXPECT_FALSE(aig->is_cached(t));
      }
      EXPECT_LT(stop.left, 0);
    }
  }
}

}  // namespace
}  // namespace zolt::bvtest
