// The unroller's timed copies and untiming, checked on fixed cases and on
// random formulas (untime of at_time gives the formula back), and the
// implicit-abstraction term abstractor's copies of next-state variables.
#include "ic3/model/modelmanager.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/model/unroller.h"

#include "teld_test_seeds.h"

using zolt::Exception;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::SmtAbstractor;
using zolt::ic3::TransitionSystem;
using zolt::ic3::Unroller;

namespace {

// A model over state variables x (integer) and b (Boolean) with their
// copies, and an integer input i.
class UnrollFixture : public ::testing::Test {
 protected:
  // The manager is passed by address and must outlive the model, so m is declared before mm:
  // members are built in declaration order and destroyed in reverse. The tests use mm after the
  // local ts is gone.
  UnrollFixture() : mm(&m) {
    x = var("x", m.get_int_type());
    xn = var("x.next", m.get_int_type());
    b = var("b", m.get_bool_type());
    bn = var("b.next", m.get_bool_type());
    i = var("i", m.get_int_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(b, bn);
    ts.set_trans(m.make_and(m.make_equal(xn, m.make_plus(x, i)), m.make_iff(bn, b)));
    ts.add_property(m.make_leq(x, m.make_number(3)), Property::KIND_INVAR);
    mm.init(ts);
  }
  const Term_* var(const std::string& n, const Type* t) { return m.make_constant(m.make_symbol(n, t)); }
  static std::string name(const Term_* t) { return t->get_symbol()->get_name(); }

  TermManager m;
  ModelManager mm;
  const Term_ *x, *xn, *b, *bn, *i;
};

TEST_F(UnrollFixture, TimedCopies) {
  Unroller u(&mm);
  const Term_* x0 = u.at_time(x, 0);
  const Term_* x5 = u.at_time(x, 5);
  EXPECT_EQ(name(x0), ".at{0}.x");
  EXPECT_EQ(name(x5), ".at{5}.x");
  EXPECT_EQ(x5->get_symbol()->get_output_type(), m.get_int_type());
  // Terms are compared by pointer here and in the tests below, so a repeated request must give the
  // same term object, not just an equal-looking one.
  EXPECT_EQ(u.at_time(x, 0), x0);
  EXPECT_EQ(u.get_timed_var(x, 5), x5);
  // A next-state copy is its variable one step later; an input is copied
  // like a state variable.
  EXPECT_EQ(u.at_time(xn, 4), x5);
  EXPECT_EQ(name(u.at_time(i, 2)), ".at{2}.i");
  // Terms without variables have nothing to time and come back unchanged, whatever the step.
  EXPECT_EQ(u.at_time(m.make_number(7), 3), m.make_number(7));
  const Term_* closed = m.make_leq(m.make_number(1), m.make_number(2));
  EXPECT_EQ(u.at_time(closed, 1), closed);
  // Making a copy does not register it with the model as one of its variables.
  EXPECT_FALSE(mm.has_var(x0));

  const Term_* t = mm.trans_formula();
  const Term_* t3 = u.at_time(t, 3);
  // At step 3, x.next = x + i reads .at{4}.x = .at{3}.x + .at{3}.i: only the next-state variables
  // move on to step 4.
  EXPECT_EQ(t3, m.make_and(m.make_equal(u.at_time(x, 4), m.make_plus(u.at_time(x, 3), u.at_time(i, 3))),
                           m.make_iff(u.at_time(b, 4), u.at_time(b, 3))));
  // Untiming maps every step to the current-state variables.
  EXPECT_EQ(u.untime(t3), m.make_and(m.make_equal(x, m.make_plus(x, i)), m.make_iff(b, b)));
  // Untiming drops the step, so steps 1 and 6 of x both become x and the difference between them
  // is lost.
  const Term_* mixed = m.make_leq(u.at_time(x, 1), u.at_time(x, 6));
  EXPECT_EQ(u.untime(mixed), m.make_leq(x, x));
}

// A caller's symbol of a copy's name is never taken over; a model
// variable of that name is refused.
TEST_F(UnrollFixture, CopiesAvoidTheCallersSymbols) {
  // Both names are taken before the unroller and the abstractor exist, so each finds the plain
  // name of its copy already in use.
  const Term_* user = var(".at{2}.x", m.get_int_type());
  const Term_* anext_user = var(".anextx", m.get_int_type());
  Unroller u(&mm);
  const Term_* x2 = u.at_time(x, 2);
  EXPECT_NE(x2, user);
  EXPECT_EQ(u.untime(x2), x);
  // The name alone does not make a term a copy: the caller's variable passes through untiming as
  // it is.
  EXPECT_EQ(u.untime(user), user);
  SmtAbstractor a(&mm, true);
  EXPECT_NE(a.get_abstract_var(xn), anext_user);
  EXPECT_FALSE(a.is_abstract_var(anext_user));

  // Two unrollers over one model share their copies.
  Unroller v(&mm);
  EXPECT_EQ(v.at_time(x, 2), x2);

  TransitionSystem ts(&m);
  const Term_* y = var("y", m.get_int_type());
  ts.add_state_var(y, var("y.next", m.get_int_type()));
  // This state variable bears the very name that the copy of y at step 0 would get.
  ts.add_state_var(var(".at{0}.y", m.get_int_type()), var("z.next", m.get_int_type()));
  ModelManager clash(&m);
  clash.init(ts);
  Unroller w(&clash);
  try {
    // The unroller is built outside the try block, so the clash has to show up here, when the copy
    // is requested.
    w.at_time(y, 0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "aux var clashing with model var");
  }
}

TEST_F(UnrollFixture, RandomFormulasUntimeBack) {
  // The fixture's model does not know c, so a second model is built that has it as a state
  // variable.
  const Term_* c = var("c", m.get_bool_type());
  TransitionSystem ts(&m);
  ts.add_state_var(x, xn);
  ts.add_state_var(b, bn);
  ts.add_state_var(c, var("c.next", m.get_bool_type()));
  ts.set_trans(m.make_and(m.make_equal(xn, m.make_plus(x, i)), m.make_iff(bn, b)));
  ModelManager model(&m);
  model.init(ts);
  int checked = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_UNROLL_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    std::mt19937 rng(seed);
    Unroller u(&model);
    const Term_* cn = model.next_var(c);
    // The two arrays run in parallel and the generator picks by position: 0 is the integer
    // variable, 1 and 2 the Boolean ones, 3 the input and 4 a number. Reordering one array breaks
    // the pairing or the types.
    const Term_* cur_leaves[] = {x, b, c, i, m.make_number(2)};
    const Term_* next_leaves[] = {xn, bn, cn, i, m.make_number(2)};
    // The same random shape over current-state leaves and over next-state
    // ones; the input only when asked, as it has no next-state copy.
    bool with_input = false;
    std::function<std::pair<const Term_*, const Term_*>(int)> gen = [&](int depth) {
      auto arith = [&]() -> std::pair<const Term_*, const Term_*> {
        // The first summand is x half the time; otherwise it is the number 2 or, with input
        // allowed, i in half of those cases. The second summand is never the input.
        const int k = rng() % 2 ? 0 : (with_input && rng() % 2 ? 3 : 4);
        const int l = rng() % 2 ? 0 : 4;
        return {m.make_plus(cur_leaves[k], cur_leaves[l]), m.make_plus(next_leaves[k], next_leaves[l])};
      };
      if (depth == 0 || rng() % 4 == 0) {
        if (rng() % 2) {
          const int k = 1 + rng() % 2;
          return std::make_pair(cur_leaves[k], next_leaves[k]);
        }
        auto [p, q] = arith();
        auto [r, s] = arith();
        return std::make_pair(m.make_leq(p, r), m.make_leq(q, s));
      }
      // One sequence of draws builds both members of each pair, so they differ only in their
      // leaves.
      auto [l1, l2] = gen(depth - 1);
      auto [r1, r2] = gen(depth - 1);
      switch (rng() % 3) {
        case 0:
          return std::make_pair(m.make_and(l1, r1), m.make_and(l2, r2));
        case 1:
          return std::make_pair(m.make_or(l1, m.make_not(r1)), m.make_or(l2, m.make_not(r2)));
        default:
          return std::make_pair(m.make_iff(l1, r1), m.make_iff(l2, r2));
      }
    };
    for (int n = 0; n < 20; ++n) {
      // Even rounds may contain the input; the ten odd ones per seed also run the next-state
      // checks.
      with_input = n % 2 == 0;
      auto [f, fn] = gen(3);
      const int k = static_cast<int>(rng() % 6);
      // This round trip needs a formula free of next-state variables, since untiming would turn
      // x.next into x.
      EXPECT_EQ(u.untime(u.at_time(f, k)), f) << f->to_str();
      if (!with_input) {
        // With k = 2, x.next and x both become .at{3}.x. An input would break the equality, giving
        // .at{2}.i on one side and .at{3}.i on the other.
        EXPECT_EQ(u.at_time(fn, k), u.at_time(f, k + 1)) << fn->to_str();
        EXPECT_EQ(u.untime(u.at_time(fn, k)), f) << fn->to_str();
      }
      ++checked;
    }
  }
  // An empty seed list would otherwise pass without checking anything.
  EXPECT_GT(checked, 0);
}

TEST_F(UnrollFixture, AbstractCopies) {
  SmtAbstractor keep_bool(&mm, false);
  const Term_* t = mm.trans_formula();
  const Term_* ax = keep_bool.get_abstract_var(xn);
  EXPECT_EQ(name(ax), ".anextx");
  EXPECT_EQ(ax->get_symbol()->get_output_type(), m.get_int_type());
  EXPECT_EQ(keep_bool.get_abstract_var(xn), ax);
  EXPECT_TRUE(keep_bool.is_abstract_var(ax));
  EXPECT_FALSE(keep_bool.is_abstract_var(xn));
  EXPECT_FALSE(mm.has_var(ax));
  // Without abstract Boolean variables the Boolean copy stays.
  EXPECT_EQ(keep_bool.abstract(t), m.make_and(m.make_equal(ax, m.make_plus(x, i)), m.make_iff(bn, b)));

  SmtAbstractor all(&mm, true);
  // The abstractor all has made no copies yet, and it does not recognise the one obtained from
  // keep_bool.
  EXPECT_FALSE(all.is_abstract_var(ax));
  const Term_* cur_only = m.make_leq(m.make_plus(x, i), m.make_number(3));
  // A term over current-state variables and inputs has nothing to replace, so the same term comes
  // back.
  EXPECT_EQ(all.abstract(cur_only), cur_only);
  EXPECT_FALSE(all.is_abstract_var(x));
  const Term_* abs = all.abstract(t);
  // Asked for after the abstraction, this must be the copy that abstract already put into the
  // term, as the comparison below shows.
  const Term_* ab = all.get_abstract_var(bn);
  EXPECT_EQ(name(ab), ".anextb");
  EXPECT_EQ(abs, m.make_and(m.make_equal(all.get_abstract_var(xn), m.make_plus(x, i)), m.make_iff(ab, b)));
  EXPECT_EQ(all.abstract(t), abs);
}

}  // namespace
