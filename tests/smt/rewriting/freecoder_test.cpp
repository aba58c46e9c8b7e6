// The free coder and its freeness tests: which applications qualify, the
// proxies and rewrite steps they get, restoration in later sessions and the
// undo at backtrack points; and random bit-vector problems, free-coded over
// sessions with pushes and pops, checked equisatisfiable by exhaustive
// evaluation.
#include "bv_test_util.h"
#include "simplifier_test_util.h"

#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/freecodertest.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

class FreeCoderFixture : public SimplifierTest {
 protected:
  FreeCoderFixture() { reset_coder(); }

  void reset_coder() {
    coder.reset();
    stack = std::make_unique<RewriteStack>();
    coder = std::make_unique<FreeCoder>(&m, stack.get());
  }

  // One session: the coded formula; the restored definitions in *restored.
  const Term_* code(const Term_* f, const Term_** restored = nullptr) {
    coder->open_session();
    const Term_* r = (*coder)(f);
    const Term_* back = nullptr;
    coder->close_session(back);
    if (restored) {
      *restored = back;
    }
    return r;
  }

  void push() {
    stack->push_backtrack_point();
    coder->push_backtrack_point();
  }

  void pop() {
    stack->pop_backtrack_point();
    coder->pop_backtrack_point();
  }

  std::vector<RewriteStep*> steps() const {
    std::vector<RewriteStep*> r;
    for (RewriteStep* s : *stack) {
      r.push_back(s);
    }
    return r;
  }

  const Term_* bv(const char* name, unsigned long w) { return cnst(name, m.get_bv_type(w)); }
  const Term_* n8(int v) { return m.make_bv_number(v, 8); }
  const Term_* app(const Symbol* s, std::vector<const Term_*> args) { return m.do_make_term(s, args); }

  std::unique_ptr<RewriteStack> stack;
  std::unique_ptr<FreeCoder> coder;
};

TEST_F(FreeCoderFixture, FormulaWithoutUnconstrainedConstantsComesBackUnchanged) {
  const Term_* x = bv("x", 8);
  const Term_* y = bv("y", 8);
  const Term_* f = m.make_and(m.make_bv_ult(x, y), m.make_bv_ult(y, m.make_bv_add(x, n8(1))));
  const Term_* restored = nullptr;
  EXPECT_EQ(code(f, &restored), f);
  EXPECT_EQ(restored, m.get_true_term());
  EXPECT_TRUE(steps().empty());
  // A session without a call gives no definitions either.
  coder->open_session();
  coder->close_session(restored);
  EXPECT_EQ(restored, m.get_true_term());
}

TEST_F(FreeCoderFixture, AtomOverAFreshConstantBecomesOneProxyRestoredLater) {
  const Term_* x = bv("x", 8);
  const Term_* atom = m.make_equal(x, n8(5));
  const Term_* coded = code(atom);
  ASSERT_EQ(coded->get_arity(), 0u);
  EXPECT_EQ(std::string(coded->get_symbol()->get_name()), ".free_" + std::to_string(atom->get_id()) + "_");
  EXPECT_EQ(coded->get_symbol()->get_type(), B);
  EXPECT_TRUE(coder->is_proxy_for_unconstrained_term(coded));
  EXPECT_EQ(coder->get_proxied_terms().find(x)->second, x);
  EXPECT_EQ(coder->get_freed_parent_proxies().find(x)->second, coded);
  ASSERT_EQ(steps().size(), 1u);
  RewriteStep* step = steps()[0];
  EXPECT_TRUE(step->is_adhoc());
  EXPECT_EQ(step->src(), coded);
  EXPECT_EQ(step->dst(), atom);
  EXPECT_TRUE(step->is_active());

  // A later session mentions x again: the definition comes back.
  push();
  const Term_* again = m.make_bv_ult(x, bv("y", 8));
  const Term_* restored = nullptr;
  EXPECT_EQ(code(again, &restored), again) << "x is no longer free";
  EXPECT_EQ(restored, m.make_iff(atom, coded));
  EXPECT_FALSE(step->is_active());
  pop();
  EXPECT_TRUE(step->is_active());
  ASSERT_EQ(steps().size(), 1u);
}

TEST_F(FreeCoderFixture, WhichApplicationsQualify) {
  const Type* bv8 = m.get_bv_type(8);
  int k = 0;
  auto fresh = [&]() { return bv(("v" + std::to_string(++k)).c_str(), 8); };
  auto freshb = [&]() { return cnst(("b" + std::to_string(++k)).c_str(), B); };
  const Term_* shared = bv("shared", 8);  // under two parents below
  struct Case {
    const char* what;
    std::function<const Term_*()> make;
    bool qualifies;
  };
  const Case cases[] = {
      {"bvadd(x, y)",
       [&] {
         return app(m.make_bv_add_symbol(8), {fresh(), shared});
       },
       true},
      {"bvadd(x, x)",
       [&] {
         const Term_* x = fresh();
         return app(m.make_bv_add_symbol(8), {x, x});
       },
       false},
      {"bvmul(x, 3)",
       [&] {
         return app(m.make_bv_mul_symbol(8), {fresh(), n8(3)});
       },
       true},
      {"bvmul(5, y)",
       [&] {
         return app(m.make_bv_mul_symbol(8), {n8(5), fresh()});
       },
       true},
      {"bvmul(x, 2)",
       [&] {
         return app(m.make_bv_mul_symbol(8), {fresh(), n8(2)});
       },
       false},
      {"bvmul(x, y) both free",
       [&] {
         return app(m.make_bv_mul_symbol(8), {fresh(), fresh()});
       },
       true},
      {"bvand(x, y) one free",
       [&] {
         return app(m.make_bv_and_symbol(8), {fresh(), shared});
       },
       false},
      {"bvand(x, y) both free",
       [&] {
         return app(m.make_bv_and_symbol(8), {fresh(), fresh()});
       },
       true},
      {"bvnot(x)", [&] { return app(m.make_bv_not_symbol(8), {fresh()}); }, true},
      {"bvudiv(x, y)",
       [&] {
         return app(m.make_bv_udiv_symbol(8), {fresh(), fresh()});
       },
       true},
      {"bvurem(x, y)",
       [&] {
         return app(m.make_bv_urem_symbol(8), {fresh(), fresh()});
       },
       false},
      {"bvsrem(x, y)",
       [&] {
         return app(m.make_bv_srem_symbol(8), {fresh(), fresh()});
       },
       false},
      {"zero_extend",
       [&] { return app(m.make_bv_extract_symbol(7, 0, 16), {app(m.make_bv_zero_extend_symbol(8, 8), {fresh()})}); },
       false},
      {"ite(c, a, b) two free",
       [&] {
         return app(m.make_term_ite_symbol(bv8), {freshb(), fresh(), shared});
       },
       true},
      {"ite(c, a, b) one free",
       [&] {
         return app(m.make_term_ite_symbol(bv8), {freshb(), n8(1), shared});
       },
       false},
  };
  // `shared` gets a second parent in every formula below.
  for (const Case& c : cases) {
    const Term_* t = c.make();
    const Term_* f =
        m.make_and(m.make_equal(app(m.make_bv_urem_symbol(8), {t, shared}), shared), m.make_bv_ult(shared, n8(9)));
    reset_coder();
    EXPECT_EQ(code(f) != f, c.qualifies) << c.what;
  }
}

// With a numeral on one side, a comparison whose outcome the numeral fixes
// (x < 0, x <= all ones, x <s signed min, and their mirrors) must keep its
// free side: replacing it by a proxy lets an unsatisfiable problem pass.
TEST_F(FreeCoderFixture, ComparisonsFixedByTheirNumeralDoNotQualify) {
  struct Case {
    const Symbol* op;
    int numeral;
    bool numeral_left;
    bool qualifies;
  };
  const unsigned long w = 4;
  const Case cases[] = {
      {m.make_bv_ult_symbol(w), 0, false, false},  {m.make_bv_ult_symbol(w), 1, false, true},
      {m.make_bv_ult_symbol(w), 15, true, false},  {m.make_bv_ult_symbol(w), 14, true, true},
      {m.make_bv_ule_symbol(w), 15, false, false}, {m.make_bv_ule_symbol(w), 14, false, true},
      {m.make_bv_ule_symbol(w), 0, true, false},   {m.make_bv_ule_symbol(w), 1, true, true},
      {m.make_bv_slt_symbol(w), 8, false, false},  {m.make_bv_slt_symbol(w), 0, false, true},
      {m.make_bv_slt_symbol(w), 7, true, false},   {m.make_bv_slt_symbol(w), 8, true, true},
      {m.make_bv_sle_symbol(w), 7, false, false},  {m.make_bv_sle_symbol(w), 6, false, true},
      {m.make_bv_sle_symbol(w), 8, true, false},   {m.make_bv_sle_symbol(w), 9, true, true},
  };
  int k = 0;
  for (const Case& c : cases) {
    const Term_* x = bv(("cmp" + std::to_string(++k)).c_str(), w);
    const Term_* num4 = m.make_bv_number(c.numeral, w);
    // Built past the simplifier, which would fold the fixed ones.
    const Term_* atom = c.numeral_left ? app(c.op, {num4, x}) : app(c.op, {x, num4});
    reset_coder();
    const Term_* coded = code(atom);
    EXPECT_EQ(coded != atom, c.qualifies) << atom->to_str();
  }
  // Two sides that are the same term fix the outcome as well.
  const Term_* y = bv("same", w);
  for (const Term_* same :
       {app(m.make_bv_ult_symbol(w), {y, y}), app(m.make_equality_symbol(m.get_bv_type(w)), {y, y})}) {
    reset_coder();
    EXPECT_EQ(code(same), same) << same->to_str();
  }
  const Term_* z = bv("other", w);
  reset_coder();
  EXPECT_NE(code(app(m.make_bv_ult_symbol(w), {y, z})), app(m.make_bv_ult_symbol(w), {y, z}));
}

TEST_F(FreeCoderFixture, WhatNeverQualifies) {
  // Equalities of integers, iffs, arithmetic and uninterpreted
  // applications (symbols without a tag) stay, over free constants too.
  const Term_* i = cnst("i", I);
  const Term_* j = cnst("j", I);
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Symbol* f = m.make_symbol("f", m.get_function_type({m.get_bv_type(8)}, m.get_bv_type(8)));
  const Term_* g = m.make_and(m.make_and(m.make_equal(i, j), raw(m.get_iff_symbol(), {p, q})),
                              m.make_and(m.make_leq(m.make_plus(cnst("k", I), num(1)), cnst("l", I)),
                                         m.make_bv_ult(m.make_term(f, {bv("u", 8)}), bv("v", 8))));
  EXPECT_EQ(code(g), g);

  // Array reads and writes stay, even over free arrays: nothing rebuilds
  // an array value from a proxy.
  const Type* arr = m.get_array_type(I, I);
  const Term_* read = m.make_array_read(cnst("a", arr), cnst("idx", I));
  const Term_* h = m.make_leq(read, num(3));
  EXPECT_EQ(code(h), h);
  const Term_* write = m.make_array_write(cnst("b", arr), cnst("idx2", I), cnst("e", I));
  const Term_* hw = m.make_equal(write, cnst("c", arr));
  EXPECT_EQ(code(hw), hw);
  EXPECT_TRUE(steps().empty());

  // In restoration mode only a constant that still frees the tested term
  // counts; the coder records the parent's proxy there, so a term it
  // replaced is never found still free.
  const Term_* x = bv("x", 8);
  const Term_* sum = raw(m.make_bv_add_symbol(8), {x, bv("y", 8)});
  const Term_* proxy = code(m.make_bv_ult(sum, n8(3)));
  ASSERT_NE(proxy, m.make_bv_ult(sum, n8(3)));
  BVFreeCoderTest bv_test(&m, coder.get());
  EXPECT_FALSE(bv_test(sum, false));
  EXPECT_TRUE(coder->child_still_frees_parent_in_current_session(x, coder->get_freed_parent_proxies().find(x)->second));
}

// A term that a free argument puts on the queue but that does not qualify
// stays in the formula while two or more parents hold it: its other
// arguments keep it as a parent. Cutting it off made x look free here, and
// x + ite was replaced although x also steers the ite, so the model rebuilt
// for the proxy broke the ite's value.
TEST_F(FreeCoderFixture, TermUnderSeveralParentsKeepsItsArguments) {
  const Term_* x = bv("x", 8);
  const Term_* p = cnst("p", B);
  const Term_* choice = m.make_term_ite(p, bv("y", 8), x);
  const Term_* sum = m.make_bv_add(x, choice);
  const Term_* f = m.make_and(m.make_and(m.make_equal(sum, n8(7)), m.make_or(p, m.make_equal(choice, n8(15)))),
                              m.make_or(m.make_equal(sum, n8(10)), m.make_equal(choice, n8(7))));
  EXPECT_EQ(code(f), f);
  EXPECT_TRUE(steps().empty());
}

TEST_F(FreeCoderFixture, ProxyNameTakenByAUserSymbolIsNotReused) {
  const Term_* x = bv("x", 8);
  const Term_* atom = m.make_equal(x, n8(5));
  std::string name = ".free_" + std::to_string(atom->get_id()) + "_";
  const Term_* user = m.make_constant(m.make_symbol(name, I));
  const Term_* coded = code(atom);
  EXPECT_NE(coded, user);
  EXPECT_EQ(coded->get_symbol()->get_type(), B);
  // The same term keeps its proxy in a later session.
  push();
  const Term_* x2 = bv("x2", 8);
  const Term_* f = m.make_and(m.make_bv_ult(x2, n8(3)), m.make_bv_ult(n8(1), x2));
  EXPECT_EQ(code(m.make_and(atom, f)), m.make_and(coded, f));
}

// A declared term whose argument was replaced as well: its proxy stands for
// the rewritten term, and a pop must still find the declared one, or the
// term would be rewritten to a dead proxy in later assertions.
TEST_F(FreeCoderFixture, PopForgetsATermDeclaredOverAnotherProxy) {
  const unsigned long w = 4;
  const Term_* x = bv("x", w);
  const Term_* y = bv("y", w);
  const Term_* inner = m.make_bv_not(x);
  const Term_* sum = m.make_bv_add(inner, y);
  push();
  const Term_* coded = code(m.make_bv_ult(sum, m.make_bv_mul(y, y)));
  ASSERT_EQ(steps().size(), 2u) << coded->to_str();
  EXPECT_NE(steps()[1]->dst(), sum) << "the outer proxy stands for the rewritten sum";
  pop();
  EXPECT_TRUE(steps().empty());
  // not x + y = 0 with x = y = 0 is false at width 4. Built as written,
  // so that the sum stands in it.
  TermManager::SimplifySwitch as_written(m, false);
  const Term_* g =
      m.make_and(m.make_equal(sum, m.make_bv_number(0, w)),
                 m.make_and(m.make_equal(x, m.make_bv_number(0, w)), m.make_equal(y, m.make_bv_number(0, w))));
  EXPECT_EQ(code(g), g);
  EXPECT_TRUE(steps().empty());
}

TEST_F(FreeCoderFixture, PopTakesBackWhatASessionFound) {
  const Term_* x = bv("x", 8);
  const Term_* atom = m.make_bv_ult(m.make_bv_mul(x, n8(2)), n8(7));  // x found free, nothing declared
  push();
  EXPECT_EQ(code(atom), atom);
  EXPECT_TRUE(coder->is_proxy_for_unconstrained_term(x));
  // Closed: x is no longer fresh.
  const Term_* again = m.make_equal(x, n8(1));
  EXPECT_EQ(code(again), again);
  pop();
  EXPECT_FALSE(coder->is_proxy_for_unconstrained_term(x));
  // Fresh again after the pop.
  EXPECT_NE(code(again), again);
}

// A constant that is the whole formula occurs all the same: a later session
// must not take it for fresh.
TEST_F(FreeCoderFixture, ConstantAssertedAloneIsNoLongerFresh) {
  const Term_* p = cnst("p", B);
  EXPECT_EQ(code(p), p);
  const Term_* negated = m.make_not(p);
  EXPECT_EQ(code(negated), negated);
  EXPECT_TRUE(steps().empty());
}

TEST_F(FreeCoderFixture, ConstantAssertedAloneGetsItsDefinitionsBack) {
  const Term_* p = cnst("p", B);
  const Term_* negated = m.make_not(p);
  const Term_* proxy = code(negated);
  ASSERT_NE(proxy, negated);
  const Term_* restored = nullptr;
  EXPECT_EQ(code(p, &restored), p);
  EXPECT_EQ(restored, m.make_iff(negated, proxy));
}

// Replacing an application cuts its other arguments loose, which may then be
// free themselves; a later mention of one constant brings back every
// definition that depended on it, spreading through the restored ones.
TEST_F(FreeCoderFixture, ReplacementClimbsAndRestorationSpreads) {
  const unsigned long w = 4;
  const Term_* x = bv("x", w);
  const Term_* y = bv("y", w);
  const Term_* z = bv("z", w);
  TermManager::SimplifySwitch as_written(m, false);
  const Term_* f = m.make_and(m.make_equal(m.make_bv_add(x, y), z), m.make_bv_ult(y, z));
  const Term_* coded = code(f);
  EXPECT_EQ(coded->get_arity(), 0u) << coded->to_str();
  ASSERT_EQ(steps().size(), 4u) << "x + y, its equation with z, y < z and the conjunction";
  push();
  const Term_* restored = nullptr;
  code(m.make_equal(x, m.make_bv_number(0, w)), &restored);
  std::vector<const Term_*> defs;
  for (const Term_* r = restored;; r = r->get_child(0)) {
    if (r->get_symbol() != m.get_and_symbol()) {
      if (r != m.get_true_term()) {
        defs.push_back(r);
      }
      break;
    }
    defs.push_back(r->get_child(1));
  }
  EXPECT_EQ(defs.size(), 4u) << restored->to_str();
  for (RewriteStep* s : steps()) {
    EXPECT_FALSE(s->is_active()) << s->dst()->to_str();
  }
  pop();
  for (RewriteStep* s : steps()) {
    EXPECT_TRUE(s->is_active()) << s->dst()->to_str();
  }
}

TEST_F(FreeCoderFixture, BacktrackPointsLogAndLeaveTablesAlone) {
  std::ostringstream out;
  Logger logger;
  logger.set_stream(out);
  logger.set_verbosity(2);
  logger.enable_section("FREECODER");
  coder->set_logger(&logger);
  const Term_* x = bv("x", 8);
  const Term_* atom = m.make_equal(x, n8(5));
  const Term_* coded = code(atom);
  push();
  pop();
  EXPECT_NE(out.str().find("FREECODER - pushing bt point \n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("FREECODER - poping bt point \n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("is replaceable"), std::string::npos) << out.str();
  EXPECT_TRUE(coder->is_proxy_for_unconstrained_term(coded));
  ASSERT_EQ(steps().size(), 1u);
  EXPECT_TRUE(steps()[0]->is_active());
  coder.reset();
}

// ------------------------------------------------------------ random sessions

// Random Boolean and bit-vector formulas over a few variables of one width.
class SessionFormulaMaker {
 public:
  SessionFormulaMaker(TermManager& m, unsigned w, const std::vector<const Term_*>& vars, const Term_* flag,
                      unsigned seed)
      : m_(m), w_(w), vars_(vars), flag_(flag), rng_(seed) {}

  const Term_* numeral() {
    uint64_t top = mask(w_);
    // Bounds of the comparisons come up often.
    const uint64_t special[] = {0, top, uint64_t(1) << (w_ - 1), (uint64_t(1) << (w_ - 1)) - 1, 1, 2};
    uint64_t v = pick(3) == 0 ? special[pick(6)] & top : pick(static_cast<int>(top + 1));
    return m_.make_bv_number(static_cast<int>(v), w_);
  }

  // Terms made for earlier formulas come back now and then, so that later
  // sessions meet terms replaced before.
  const Term_* bv(int depth) {
    if (!pool_.empty() && pick(5) == 0) {
      return pool_[pick(static_cast<int>(pool_.size()))];
    }
    if (depth <= 0 || pick(4) == 0) {
      return pick(5) == 0 ? numeral() : vars_[pick(static_cast<int>(vars_.size()))];
    }
    const Term_* t = fresh_bv(depth);
    pool_.push_back(t);
    return t;
  }

  const Term_* fresh_bv(int depth) {
    auto sub = [&] { return bv(depth - 1); };
    switch (pick(14)) {
      case 0: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_add(draw1, draw2);
      }
      case 1: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_sub(draw1, draw2);
      }
      case 2: {
        const auto draw1 = sub();
        const auto draw2 = pick(2) ? numeral() : sub();
        return m_.make_bv_mul(draw1, draw2);
      }
      case 3: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_and(draw1, draw2);
      }
      case 4: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_or(draw1, draw2);
      }
      case 5: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_xor(draw1, draw2);
      }
      case 6:
        return m_.make_bv_not(sub());
      case 7:
        return m_.make_bv_neg(sub());
      case 8: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_udiv(draw1, draw2);
      }
      case 9: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_urem(draw1, draw2);
      }
      case 10: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_lshl(draw1, draw2);
      }
      case 11: {
        const auto draw1 = sub();
        const auto draw2 = sub();
        return m_.make_bv_lshr(draw1, draw2);
      }
      case 12: {
        const auto draw1 = boolean(depth - 1);
        const auto draw2 = sub();
        const auto draw3 = sub();
        return m_.make_term_ite(draw1, draw2, draw3);
      }
      default:
        if (w_ < 2) {
          const auto draw2 = sub();
          const auto draw3 = sub();
          return m_.make_bv_sdiv(draw2, draw3);
        }
        unsigned long cut = 1 + pick(static_cast<int>(w_ - 1));
        const auto draw4 = m_.make_bv_extract(w_ - cut - 1, 0, sub());
        const auto draw5 = m_.make_bv_extract(w_ - 1, w_ - cut, sub());
        return m_.make_bv_concat(draw4, draw5);
    }
  }

  const Term_* atom(int depth) {
    auto side = [&] { return pick(3) == 0 ? numeral() : bv(depth); };
    switch (pick(6)) {
      case 0: {
        const auto draw1 = side();
        const auto draw2 = side();
        return m_.make_equal(draw1, draw2);
      }
      case 1: {
        const auto draw1 = side();
        const auto draw2 = side();
        return m_.make_bv_ult(draw1, draw2);
      }
      case 2: {
        const auto draw1 = side();
        const auto draw2 = side();
        return m_.make_bv_ule(draw1, draw2);
      }
      case 3: {
        const auto draw1 = side();
        const auto draw2 = side();
        return m_.make_bv_slt(draw1, draw2);
      }
      case 4: {
        const auto draw1 = side();
        const auto draw2 = side();
        return m_.make_bv_sle(draw1, draw2);
      }
      default:
        return flag_;
    }
  }

  const Term_* boolean(int depth) {
    if (depth <= 0 || pick(3) == 0) {
      return atom(depth);
    }
    switch (pick(4)) {
      case 0: {
        const auto draw1 = boolean(depth - 1);
        const auto draw2 = boolean(depth - 1);
        return m_.make_or(draw1, draw2);
      }
      case 1:
        return m_.make_not(boolean(depth - 1));
      case 2: {
        const auto draw1 = boolean(depth - 1);
        const auto draw2 = boolean(depth - 1);
        return m_.make_iff(draw1, draw2);
      }
      default: {
        const auto draw1 = boolean(depth - 1);
        const auto draw2 = boolean(depth - 1);
        return m_.make_and(draw1, draw2);
      }
    }
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  TermManager& m_;
  unsigned w_;
  std::vector<const Term_*> vars_;
  const Term_* flag_;
  std::mt19937 rng_;
  std::vector<const Term_*> pool_;
};

// Satisfiable, by trying every value of every variable of the formulas;
// -1 when they have more than max_bits bits of variables.
int satisfiable_by_enumeration(const TermManager& m, const std::vector<const Term_*>& fs, unsigned max_bits) {
  std::set<const Term_*> vars;
  for (const Term_* f : fs) {
    variables_of(m, f, vars);
  }
  std::vector<const Term_*> list(vars.begin(), vars.end());
  std::vector<unsigned> widths;
  unsigned bits = 0;
  for (const Term_* v : list) {
    unsigned w = v->get_symbol()->get_type() == m.get_bool_type() ? 1 : width_of(m, v);
    widths.push_back(w);
    bits += w;
  }
  if (bits > max_bits) {
    return -1;
  }
  BvEval eval(m);
  for (uint64_t a = 0; a < (uint64_t(1) << bits); ++a) {
    uint64_t rest = a;
    for (std::size_t i = 0; i < list.size(); ++i) {
      eval.env[list[i]] = rest & mask(widths[i]);
      rest >>= widths[i];
    }
    bool all = true;
    for (const Term_* f : fs) {
      if (!eval(f)) {
        all = false;
        break;
      }
    }
    if (all) {
      return 1;
    }
  }
  return 0;
}

TEST_F(FreeCoderFixture, RandomSessionsStayEquisatisfiable) {
  std::mt19937 rng(9191);
  int checked_unsat = 0;
  int with_proxies = 0;
  int restorations = 0;
  for (int round = 0; round < 160; ++round) {
    unsigned w = 1 + round % 4;
    // Half the rounds without construction-time simplification: the
    // tests then see comparisons with fixed outcomes and repeated
    // arguments as they were written.
    TermManager::SimplifySwitch simplify(m, round % 2 == 0);
    reset_coder();
    std::string tag = std::to_string(round);
    std::vector<const Term_*> vars;
    for (const char* n : {"x", "y", "z"}) {
      vars.push_back(bv((n + tag).c_str(), w));
    }
    SessionFormulaMaker make(m, w, vars, cnst(("p" + tag).c_str(), B), rng());
    std::vector<std::vector<const Term_*>> original(1), coded(1);
    std::string history;
    for (int op = 0; op < 7; ++op) {
      int choice = make.pick(10);
      if (choice < 2) {
        push();
        original.emplace_back();
        coded.emplace_back();
        history += "push\n";
        continue;
      }
      if (choice < 4 && original.size() > 1) {
        pop();
        original.pop_back();
        coded.pop_back();
        history += "pop\n";
      } else {
        const Term_* f = make.boolean(1 + make.pick(2));
        const Term_* restored = nullptr;
        const Term_* r = code(f, &restored);
        original.back().push_back(f);
        coded.back().push_back(m.make_and(r, restored));
        if (restored != m.get_true_term()) {
          ++restorations;
        }
        history += "assert " + f->to_str() + "\n  coded " + r->to_str() + "\n  restored " + restored->to_str() + "\n";
      }
      std::vector<const Term_*> all_original, all_coded;
      for (std::size_t l = 0; l < original.size(); ++l) {
        all_original.insert(all_original.end(), original[l].begin(), original[l].end());
        all_coded.insert(all_coded.end(), coded[l].begin(), coded[l].end());
      }
      int sat_coded = satisfiable_by_enumeration(m, all_coded, 12);
      if (sat_coded < 0) {
        continue;
      }
      int sat_original = satisfiable_by_enumeration(m, all_original, 16);
      ASSERT_GE(sat_original, 0);
      ASSERT_EQ(sat_coded, sat_original) << "round " << round << "\n" << history;
      if (sat_original == 0) {
        ++checked_unsat;
      }
      if (!steps().empty()) {
        ++with_proxies;
      }
    }
  }
  // The rounds must reach the interesting cases at all.
  EXPECT_GT(checked_unsat, 20);
  EXPECT_GT(with_proxies, 50);
  EXPECT_GT(restorations, 5);
  std::cout << "unsat checks " << checked_unsat << ", with proxies " << with_proxies << ", restorations "
            << restorations << "\n";
}

}  // namespace
}  // namespace zolt::testutil
