// The constraint encoder: the walk over a formula, side constraints conjoined
// or handed back, fresh constants named after the term and the interpolation
// group, replacements and rewrite steps, the registered encoders by
// configuration, reset, termination, and fresh names that no user symbol can
// capture.

#include "preprocessing_test_util.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/preprocessing/termiteencoder.h"

namespace zolt {
namespace {

class ConstraintEncoderTest : public testutil::PropagatorTest {
 protected:
  ConstraintEncoder::config keep() const {
    ConstraintEncoder::config cfg;
    cfg.eliminate_encoded = false;
    return cfg;
  }
  const Symbol* declared(const std::string& name) { return m.get_signature()->get_symbol(name.c_str()); }
  std::vector<std::pair<const Term_*, const Term_*>> steps(const RewriteStack& st) {
    std::vector<std::pair<const Term_*, const Term_*>> out;
    for (RewriteStep* s : st) {
      out.emplace_back(s->src(), s->dst());
    }
    return out;
  }

  // The conjuncts of t: the simplifier orders the arguments of a
  // conjunction, so tests look conjuncts up rather than at positions.
  std::vector<const Term_*> conjuncts(const Term_* t) {
    std::vector<const Term_*> out;
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (u->get_symbol() == m.get_and_symbol()) {
        todo.insert(todo.end(), u->begin(), u->end());
      } else {
        out.push_back(u);
      }
    }
    return out;
  }
  bool has_conjunct(const Term_* t, const Term_* c) {
    auto all = conjuncts(t);
    return std::find(all.begin(), all.end(), c) != all.end();
  }

  RewriteStack stack;
  const Term_* c = cnst("c", B);
  const Term_* r = cnst("r", R);
};

TEST_F(ConstraintEncoderTest, EliminatedIfThenElseBecomesANamedConstant) {
  const Term_* ite = m.make_term_ite(c, y, z);
  const Term_* in = m.make_leq(x, ite);
  const std::string name = ".constr" + std::to_string(ite->get_id());
  auto expected = [&](const Term_* k) {
    return m.make_and(m.make_and(m.make_leq(x, k), m.make_or(m.make_not(c), m.make_equal(k, y))),
                      m.make_or(c, m.make_equal(k, z)));
  };

  ConstraintEncoder enc(&m, ConstraintEncoder::config(), &stack);
  const Term_* out = enc(in);
  ASSERT_NE(declared(name), nullptr);
  const Term_* k = m.make_constant(declared(name));
  EXPECT_EQ(out, expected(k));
  EXPECT_EQ(steps(stack), (std::vector<std::pair<const Term_*, const Term_*>>{{ite, k}}));
  EXPECT_TRUE(enc.get_added_constants().count(k));

  // Under an interpolation group the group is part of the name.
  itp::AtomClassifier classifier;
  classifier.set_current_group(2);
  ConstraintEncoder grouped(&m, ConstraintEncoder::config(), nullptr);
  grouped.set_classifier(&classifier);
  const Term_* g = grouped(in);
  ASSERT_NE(declared(name + "@2"), nullptr);
  EXPECT_EQ(g, expected(m.make_constant(declared(name + "@2"))));
  classifier.set_current_group(-1);
  const Term_* ungrouped = grouped.make_constr_const(ite);
  EXPECT_EQ(std::string(ungrouped->get_symbol()->get_name()), name + "@-1");

  enc.reset();
  EXPECT_TRUE(enc.get_added_constants().empty());
}

TEST_F(ConstraintEncoderTest, FreshNamesAreNotCapturedByUserSymbols) {
  // User symbols that carry the names the encoder would choose.
  const Term_* ite = m.make_term_ite(c, y, z);
  const Term_* user_k = cnst((".constr" + std::to_string(ite->get_id())).c_str(), I);
  const Term_* n2b = m.make_int_to_bv(4, x);
  const Term_* user_y = cnst((".int2bv_y_" + std::to_string(n2b->get_id())).c_str(), I);
  const Type* bv8 = m.get_bv_type(8);
  const Symbol* user_f = m.make_symbol(".uf.SymbolTag::BV_UDIV.8", m.get_function_type({bv8}, bv8));
  const Term_* a = bv("a", 8);
  const Term_* b = bv("b", 8);

  ConstraintEncoder::config cfg;
  cfg.bv_div_by_zero_uf = true;
  ConstraintEncoder enc(&m, cfg, nullptr);
  const Term_* in =
      m.make_and(m.make_leq(x, ite), m.make_and(m.make_equal(n2b, m.make_bv_number(3, 4)),
                                                m.make_equal(m.make_bv_udiv(a, b), m.make_bv_number(1, 8))));
  std::vector<const Term_*> side;
  const Term_* out = enc.encode(in, &side);
  for (const Term_* t : side) {
    out = m.make_and(out, t);
  }
  std::vector<const Term_*> todo{out};
  hsh::HashSet<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    EXPECT_NE(u, user_k);
    EXPECT_NE(u, user_y);
    EXPECT_NE(u->get_symbol(), user_f);
    todo.insert(todo.end(), u->begin(), u->end());
  }
  // The if-then-else, the conversion and the conversion's multiplier.
  EXPECT_EQ(enc.get_added_constants().size(), 3u);
  EXPECT_FALSE(enc.get_added_constants().count(user_k));
  EXPECT_FALSE(enc.get_added_constants().count(user_y));
  // The encoder's own constant is the same one the next time.
  EXPECT_TRUE(enc.get_added_constants().count(enc.make_constr_const(ite)));
}

TEST_F(ConstraintEncoderTest, EncodeAppendsItsSideConstraints) {
  const Term_* ite = m.make_term_ite(c, y, z);
  const Term_* in = m.make_leq(x, ite);
  const Term_* before = m.make_leq(ite, num(5));
  const Term_* c1 = m.make_or(m.make_not(c), m.make_equal(ite, y));
  const Term_* c2 = m.make_or(c, m.make_equal(ite, z));

  ConstraintEncoder plain(&m, keep(), &stack);
  std::vector<const Term_*> side{before};
  EXPECT_EQ(plain.encode(in, &side), in);
  EXPECT_EQ(side, (std::vector<const Term_*>{before, c1, c2}));

  // Eliminating: the new entries and the formula get the constant, the
  // caller's earlier entries stay as they were.
  ConstraintEncoder elim(&m, ConstraintEncoder::config(), nullptr);
  std::vector<const Term_*> side2{before};
  const Term_* out = elim.encode(in, &side2);
  const Term_* k = m.make_constant(declared(".constr" + std::to_string(ite->get_id())));
  EXPECT_EQ(out, m.make_leq(x, k));
  EXPECT_EQ(side2, (std::vector<const Term_*>{before, m.make_or(m.make_not(c), m.make_equal(k, y)),
                                              m.make_or(c, m.make_equal(k, z))}));
}

TEST_F(ConstraintEncoderTest, EachConstructOncePerCall) {
  ConstraintEncoder enc(&m, keep(), nullptr);
  const Term_* fl = m.make_floor(r);
  const Term_* twice = m.make_and(m.make_leq(fl, num(1)), m.make_leq(num(-1), fl));
  const Term_* out = enc(twice);
  EXPECT_EQ(out, m.make_and(m.make_and(twice, m.make_leq(fl, r)), m.make_not(m.make_leq(m.make_plus(fl, num(1)), r))));
  // A later formula gets its definitions again.
  EXPECT_EQ(enc(twice), out);

  // Nothing to encode: the formula comes back as it is.
  const Term_* plain = m.make_and(c, m.make_leq(x, y));
  EXPECT_EQ(enc(plain), plain);
}

TEST_F(ConstraintEncoderTest, ConfigurationChoosesTheEncoders) {
  // No encoder for bit-vector division by default: it stays, and the
  // conversion below it is still encoded.
  const Term_* b = bv("b", 4);
  const Term_* n2b = m.make_int_to_bv(4, x);
  const Term_* div = m.make_bv_udiv(n2b, b);
  ConstraintEncoder plain(&m, keep(), nullptr);
  const Term_* out = plain(m.make_equal(div, m.make_bv_number(1, 4)));
  EXPECT_TRUE(has_conjunct(out, m.make_equal(div, m.make_bv_number(1, 4))));
  EXPECT_NE(declared(".int2bv_y_" + std::to_string(n2b->get_id())), nullptr);
  EXPECT_EQ(declared(".uf.SymbolTag::BV_UDIV.4"), nullptr);

  // The sign encoder comes after the product encoder in one chain, which
  // stops at the first encoder that asks for a constant.
  const Term_* prod = m.make_times(m.make_term_ite(c, num(2), num(3)), y);
  ASSERT_EQ(m.get_tag(prod->get_symbol()), SymbolTag::TIMES);
  ConstraintEncoder::config lines;
  lines.times_zero_line = true;
  std::vector<const Term_*> with, without;
  ConstraintEncoder chained(&m, lines, nullptr);
  const Term_* e1 = chained.encode(m.make_leq(prod, num(0)), &with);
  ConstraintEncoder alone(&m, ConstraintEncoder::config(), nullptr);
  const Term_* e2 = alone.encode(m.make_leq(prod, num(0)), &without);
  // Both encode the if-then-else below the product too.
  EXPECT_EQ(with.size(), without.size() + 3);
  EXPECT_NE(e1, e2);
  EXPECT_EQ(e1->get_child(0)->get_symbol()->get_name(), ".constr" + std::to_string(prod->get_id()));
}

TEST_F(ConstraintEncoderTest, ReplacementsAreSubstitutedAndRecorded) {
  const Type* F16 = m.get_fp_type(5, 10);
  const Term_* a = cnst("a", F16);
  const Term_* t = m.make_fp_to_ubv(8, m.make_fprounding_zero(), a);
  const Term_* in = m.make_bv_ult(t, m.make_bv_number(7, 8));
  ConstraintEncoder enc(&m, keep(), &stack);
  const Term_* out = enc(in);
  auto st = steps(stack);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].first, t);
  const Term_* u = st[0].second;
  EXPECT_EQ(std::string(u->get_symbol()->get_name()), ".uf.SymbolTag::FP_TO_UBV.5_10_8");
  // The formula has u, the side constraint keeps the exact conversion.
  auto parts = conjuncts(out);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(has_conjunct(out, m.make_bv_ult(u, m.make_bv_number(7, 8))));
  EXPECT_TRUE(parts[0]->get_symbol() == m.get_or_symbol() || parts[1]->get_symbol() == m.get_or_symbol());

  // encode() records the replacement but leaves the construct in place.
  std::vector<const Term_*> side;
  EXPECT_EQ(enc.encode(in, &side), in);
  EXPECT_EQ(steps(stack).size(), 2u);

  // Without the configuration the conversion is left alone.
  ConstraintEncoder::config off = keep();
  off.fp_to_bv_overflow_uf = false;
  ConstraintEncoder none(&m, off, nullptr);
  EXPECT_EQ(none(in), in);
}

class StopAfterPolls : public TerminationTest {
 public:
  explicit StopAfterPolls(int n) : left_(n) {}
  bool operator()() const override {
    if (--left_ < 0) {
      throw terminated();
    }
    return false;
  }

 private:
  mutable int left_;
};

TEST_F(ConstraintEncoderTest, TerminationAndCallLimit) {
  StopAfterPolls stop(0);
  ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
  enc.set_termination_test(&stop);
  const Term_* in = m.make_leq(x, m.make_term_ite(c, y, z));
  EXPECT_THROW(enc(in), TerminationTest::terminated);
  // After a reset the new if-then-else encoder still answers to the test.
  enc.reset();
  EXPECT_THROW(enc(in), TerminationTest::terminated);
  enc.set_termination_test(nullptr);
  EXPECT_NO_THROW(enc(in));

  // A call limit beyond 32 bits is not cut to its low bits (here 1, which
  // would stop the minimisation at once).
  ConstraintEncoder::config cfg = keep();
  cfg.ite_minimization = true;
  cfg.ite_simplification = false;
  cfg.ite_minimization_call_limit = (int64_t(1) << 32) + 1;
  ConstraintEncoder big(&m, cfg, nullptr);
  const Term_* inner = m.do_make_term(m.make_term_ite_symbol(I), {c, y, z});
  const Term_* nested = m.do_make_term(m.make_term_ite_symbol(I), {c, inner, x});
  std::vector<const Term_*> side;
  EXPECT_EQ(big.encode(m.make_leq(nested, num(0)), &side), m.make_leq(m.make_term_ite(c, y, x), num(0)));
}

}  // namespace
}  // namespace zolt
