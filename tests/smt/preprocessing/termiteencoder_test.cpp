// The term if-then-else encoder: its two clauses and the bounds of a tree of
// numbers, the basic pass, the conversion of comparisons over if-then-else
// trees of values, the aggressive minimisation with its call limit, and
// terms too deep for a recursion.

#include "preprocessing_test_util.h"
#include "smt/preprocessing/termiteencoder.h"

namespace zolt {
namespace {

class TermIteTest : public testutil::PropagatorTest {
 protected:
  const Term_* raw_ite(const Term_* cond, const Term_* a, const Term_* b) {
    return m.do_make_term(m.make_term_ite_symbol(a->get_symbol()->get_output_type()), {cond, a, b});
  }
  bool has_ite(const Term_* t) {
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (m.is_term_ite(u->get_symbol())) {
        return true;
      }
      todo.insert(todo.end(), u->begin(), u->end());
    }
    return false;
  }
  const Term_* c = cnst("c", B);
  const Term_* d = cnst("d", B);
};

TEST_F(TermIteTest, EncodingIsTwoClausesInOrder) {
  TermIteEncoder enc(&m, false, 0, true);
  const Term_* t = m.make_term_ite(c, x, y);
  std::vector<const Term_*> side{m.get_true_term()};
  hsh::HashSet<const Term_*> added;
  const Term_* out = nullptr;
  EXPECT_TRUE(enc(&m, t, out, side, added));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(side, (std::vector<const Term_*>{m.get_true_term(), m.make_or(m.make_not(c), m.make_equal(t, x)),
                                             m.make_or(c, m.make_equal(t, y))}));
  EXPECT_TRUE(added.empty());
}

TEST_F(TermIteTest, AnIteOfNumbersIsBoundedByItsLeaves) {
  const Term_* inner = m.make_term_ite(d, num(3), num(0));
  struct Case {
    const char* what;
    const Term_* t;
    const Term_* lo;  // null: no bounds
    const Term_* hi;
  } cases[] = {
      {"a tree of numbers, the least leaf inside", m.make_term_ite(c, inner, num(2)), num(0), num(3)},
      {"numbers in both branches", m.make_term_ite(c, num(5), num(-1)), num(-1), num(5)},
      {"a variable leaf below", m.make_term_ite(c, m.make_term_ite(d, x, num(1)), num(2)), nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TermIteEncoder enc(&m, false, 0, true);
    std::vector<const Term_*> side;
    hsh::HashSet<const Term_*> added;
    const Term_* out = nullptr;
    EXPECT_TRUE(enc(&m, k.t, out, side, added));
    std::vector<const Term_*> expected{m.make_or(m.make_not(c), m.make_equal(k.t, k.t->get_child(1))),
                                       m.make_or(c, m.make_equal(k.t, k.t->get_child(2)))};
    if (k.lo != nullptr) {
      expected.push_back(m.make_leq(k.lo, k.t));
      expected.push_back(m.make_leq(k.t, k.hi));
    }
    EXPECT_EQ(side, expected);
  }
}

TEST_F(TermIteTest, BasicPass) {
  const Term_* nc = m.make_not(c);
  struct Case {
    const char* what;
    const Term_* in;
    const Term_* out;
  } cases[] = {
      {"then-branch under the same condition", m.make_leq(raw_ite(c, raw_ite(c, x, y), z), num(0)),
       m.make_leq(m.make_term_ite(c, x, z), num(0))},
      {"else-branch under the negated condition", m.make_leq(raw_ite(c, x, raw_ite(nc, y, z)), num(0)),
       m.make_leq(m.make_term_ite(c, x, y), num(0))},
      {"comparison with a value", m.make_equal(m.make_term_ite(c, num(1), num(2)), num(1)), c},
      {"a variable leaf is left to the encoding", m.make_leq(m.make_term_ite(c, x, num(2)), num(3)),
       m.make_leq(m.make_term_ite(c, x, num(2)), num(3))},
      {"uninterpreted predicate", nullptr, nullptr},
  };
  // The predicate is an uninterpreted constant of function type, not a
  // built-in comparison: the conversion rebuilds it as it was.
  const Symbol* ps = m.make_symbol("p", m.get_function_type({I, I}, B));
  const Term_* app = m.make_uninterpreted_function(ps, {m.make_term_ite(c, num(1), num(2)), num(1)});
  cases[4].in = app;
  cases[4].out = app;
  for (const Case& k : cases) {
    TermIteEncoder enc(&m, false, 0, true);
    EXPECT_EQ(enc.simplify(k.in), k.out) << k.what;
  }

  // Two trees of values become Boolean structure in their conditions, true
  // exactly where the values agree.
  TermIteEncoder enc(&m, false, 0, true);
  const Term_* cmp = m.make_equal(m.make_term_ite(c, num(1), num(2)), m.make_term_ite(d, num(2), num(3)));
  const Term_* conv = enc.simplify(cmp);
  EXPECT_FALSE(has_ite(conv)) << conv->to_str();
  for (const Term_* vc : {m.get_true_term(), m.get_false_term()}) {
    for (const Term_* vd : {m.get_true_term(), m.get_false_term()}) {
      const Term_* expect =
          vc == m.get_false_term() && vd == m.get_true_term() ? m.get_true_term() : m.get_false_term();
      EXPECT_EQ(m.substitute(conv, {c, d}, {vc, vd}), expect);
    }
  }
}

TEST_F(TermIteTest, SimplificationNeedsTheManagersSwitch) {
  TermManager::SimplifySwitch off(m, false);
  TermIteEncoder basic(&m, false, 0, true);
  EXPECT_EQ(testutil::error_of<ConstraintEncoder::error>([&] { basic.simplify(x); }),
            "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
  // Without the basic pass the switch is not looked at.
  TermIteEncoder aggressive(&m, true, 0, false);
  const Term_* in = m.make_leq(raw_ite(c, raw_ite(c, x, y), z), num(0));
  EXPECT_EQ(aggressive.simplify(in), m.make_leq(raw_ite(c, x, z), num(0)));
}

TEST_F(TermIteTest, AggressiveMinimisation) {
  // The then-branch is simplified under its condition; the else-branch is
  // left alone.
  const Term_* inner = raw_ite(c, x, y);
  const Term_* in = m.do_make_term(m.get_int_leq_symbol(), {raw_ite(c, inner, raw_ite(d, inner, z)), num(0)});
  TermIteEncoder enc(&m, true, 0, false);
  int reductions = 0;
  bool changed = false;
  const Term_* out = enc.aggressively_simplify(in, reductions, changed);
  EXPECT_EQ(out, m.do_make_term(m.get_int_leq_symbol(), {m.make_term_ite(c, x, raw_ite(d, inner, z)), num(0)}));
  EXPECT_EQ(reductions, 1);
  EXPECT_TRUE(changed);

  // Past the call limit the input comes back as it is.
  TermIteEncoder limited(&m, true, 1, false);
  EXPECT_EQ(limited.simplify(in), in);
}

TEST_F(TermIteTest, DeepTermsNeedNoDeepRecursion) {
  // Chains far deeper than a recursion over the call stack could follow.
  const Symbol* f = m.make_symbol("deep_f", m.get_function_type({I}, I));
  const Term_* chain = x;
  for (int i = 0; i < 200000; ++i) {
    chain = m.do_make_term(f, {chain});
  }
  const Term_* in = m.make_leq(raw_ite(c, raw_ite(c, chain, y), z), num(0));
  TermIteEncoder aggressive(&m, true, 0, false);
  EXPECT_EQ(aggressive.simplify(in), m.make_leq(raw_ite(c, chain, z), num(0)));

  std::vector<const Term_*> conds;
  const Term_* tree = num(0);
  for (int i = 1; i <= 20000; ++i) {
    conds.push_back(cnst(("deep_c" + std::to_string(i)).c_str(), B));
    tree = raw_ite(conds.back(), num(i), tree);
  }
  TermIteEncoder basic(&m, false, 0, true);
  const Term_* conv = basic.simplify(m.make_equal(tree, num(1)));
  EXPECT_FALSE(has_ite(conv));

  // The bounds of the whole chain, read from its top first.
  std::vector<const Term_*> side;
  hsh::HashSet<const Term_*> added;
  const Term_* out = nullptr;
  EXPECT_TRUE(basic(&m, tree, out, side, added));
  ASSERT_EQ(side.size(), 4u);
  EXPECT_EQ(side[2], m.make_leq(num(0), tree));
  EXPECT_EQ(side[3], m.make_leq(tree, num(20000)));
}

}  // namespace
}  // namespace zolt
