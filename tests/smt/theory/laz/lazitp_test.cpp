// Interpolants of integer refutations: tightening steps with and without
// floor terms, tight variables enumerated into congruences, equality split
// and branch-and-bound lemmas, equality-substitution conflicts and internal
// branch and bound; each summary checked by exact evaluation on a grid.

#include "lainterpolator_problem.h"

#include "smt/itp/classifier.h"
#include "smt/itp/proofmanager.h"
#include "smt/theory/laz/lazsolver.h"

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/solver_process.h"
#include "smt/theory/la/lasolverinterface.h"
#include "teld_test_tmpdir.h"

#include <fstream>
#include <random>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace zolt::la {
namespace {

using itp_test::Problem;
using Env = std::map<const Term_*, QNumber>;

// Integer evaluation that also knows floor and modular congruences.
QNumber lazitp_value(TermManager& m, const Term_* t, const Env& env) {
  // Evaluates bottom-up in exact rationals, so nothing is rounded except where a FLOOR node asks
  // for it. A constant missing from env makes env.at throw, so a test also notices an interpolant
  // over a variable it did not supply.
  QNumber q;
  // Numerals have no children either, so they must be recognised before the arity test, or they
  // would be looked up in env.
  if (m.is_number(t->get_symbol(), &q)) {
    return q;
  }
  if (t->get_arity() == 0) {
    return env.at(t);
  }
  if (m.get_tag(t->get_symbol()) == SymbolTag::FLOOR) {
    return lazitp_value(m, t->get_child(0), env).floor();
  }
  QNumber a = lazitp_value(m, t->get_child(0), env);
  const QNumber b = lazitp_value(m, t->get_child(1), env);
  // Whatever is neither a numeral, a constant, a FLOOR nor a PLUS is taken as a binary product;
  // callers may pass only terms built from these.
  if (m.get_tag(t->get_symbol()) == SymbolTag::PLUS) {
    a += b;
  } else {
    a *= b;
  }
  return a;
}

bool lazitp_holds(TermManager& m, const Term_* t, const Env& env) {
  // The two truth constants have no children, so they are settled before the switch, whose cases
  // all read child 0.
  if (t == m.get_true_term()) {
    return true;
  }
  if (t == m.get_false_term()) {
    return false;
  }
  QNumber mod;
  if (m.is_int_modular_congruence(t->get_symbol(), &mod)) {
    const QNumber d = lazitp_value(m, t->get_child(0), env) - lazitp_value(m, t->get_child(1), env);
    // a and b are congruent when their difference is a whole multiple of the modulus: for 3 and 1
    // modulo 2, (3 - 1) / 2 = 1 is an integer; for 2 and 1 it is 1/2. The exact quotient makes
    // this right for negative differences too.
    return (d / mod).is_integer();
  }
  switch (m.get_tag(t->get_symbol())) {
    case SymbolTag::NOT:
      return !lazitp_holds(m, t->get_child(0), env);
    case SymbolTag::AND:
      return lazitp_holds(m, t->get_child(0), env) && lazitp_holds(m, t->get_child(1), env);
    case SymbolTag::OR:
      return lazitp_holds(m, t->get_child(0), env) || lazitp_holds(m, t->get_child(1), env);
    case SymbolTag::LEQ:
      return lazitp_value(m, t->get_child(0), env) <= lazitp_value(m, t->get_child(1), env);
    default:
      // Every remaining tag is read as an arithmetic equality, so a new kind of atom needs its own
      // case above or its children would simply be compared as values.
      return lazitp_value(m, t->get_child(0), env) == lazitp_value(m, t->get_child(1), env);
  }
}

// Searches the whole term in preorder and stops at the first hit; shared subterms are walked again
// at each occurrence, which is fine for terms of this size.
bool has_tag(TermManager& m, const Term_* t, SymbolTag::tag k) {
  if (m.get_tag(t->get_symbol()) == k) {
    return true;
  }
  for (const Term_* a : *t) {
    if (has_tag(m, a, k)) {
      return true;
    }
  }
  return false;
}

// Member order matters here: p owns the term manager that the initialisers of x to zero already
// use, and c keeps the address of c_groups. Moving p below the variables would use it before it is
// constructed.
class LazItp : public ::testing::Test {
 protected:
  const Term_* ivar(const char* n) { return p.m.make_constant(p.m.make_symbol(n, p.m.get_int_type())); }
  const Term_* leq(const Term_* a, const Term_* b) { return p.m.make_leq(a, b); }
  // Every point of the grid over (u, v) agrees on i and want.
  void same_on_grid(const Term_* i, const Term_* u, const Term_* v, const std::function<bool(long, long)>& want) {
    // Compares meaning rather than shape over 121 integer points, so an interpolant may be written
    // in any equivalent form. env holds u and v alone, so any further constant in i ends in an
    // exception. The ASSERT leaves only this helper at the first mismatch; the calling test
    // carries on.
    for (long a = -5; a <= 5; ++a) {
      for (long b = -5; b <= 5; ++b) {
        const Env env{{u, QNumber(a)}, {v, QNumber(b)}};
        ASSERT_EQ(lazitp_holds(p.m, i, env), want(a, b)) << a << " " << b;
      }
    }
  }
  void expect_error(Interpolator& i, proof::Proof* pr, const std::string& msg) {
    // The message is compared in full. Only Interpolator::error is caught, so an exception of
    // another type escapes and fails the test by itself.
    try {
      i.get_interpolant(&c, pr);
      ADD_FAILURE() << "no error: " << msg;
    } catch (const Interpolator::error& e) {
      EXPECT_EQ(e.get_msg(), msg);
    }
  }
  // Builds a heap node which the caller must hand to proof::release. The coefficients are one
  // fewer than the sources: co[k] scales src[k], and the last source enters with factor 1. So
  // tight({cb, ca}, {2}, 2) stands for 2 * cb + ca, divided by 2.
  laz::LaZTighteningProof* tight(std::vector<int> src, std::vector<QNumber> co, long k, int tv = 5000) {
    auto* t = new laz::LaZTighteningProof();
    t->sources = std::move(src);
    t->source_coeffs = std::move(co);
    t->divisor = QNumber(k);
    t->tight_var = tv;
    return t;
  }
  Problem p;
  const Term_* x = ivar("x");
  const Term_* y = ivar("y");
  const Term_* w = ivar("w");
  const Term_* z = ivar("z");
  const Term_* zero = p.num(0);
  itp::AtomClassifier c_groups{&p.m};
  itp::TheoryAtomClassifier c{&c_groups};
};

TEST_F(LazItp, PlainTighteningOfAnAllASum) {
  // 2x + 4y - 3 >= 0 divided by 2: x + 2y - 2 >= 0.
  const Term_* a = leq(p.num(3), p.sum({{2, x}, {4, y}}));
  const int ca = p.tell(a, false);
  c.add_A_atom(a);
  // Dividing gives x + 2y - 3/2 >= 0; the left side without its constant is an integer, so the
  // constant may be rounded down from -3/2 to -2.
  auto* pr = tight({ca}, {}, 2);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, false);
  const Term_* r = i.get_interpolant(&c, pr);
  same_on_grid(r, x, y, [](long u, long v) { return u + 2 * v - 2 >= 0; });
  // An all-B step contributes nothing.
  itp::AtomClassifier cb_groups(&p.m);
  // The same proof and the same interpolator are asked again with the atom on the other side, so
  // the answer has to follow the classifier passed in and not the earlier query.
  itp::TheoryAtomClassifier cb(&cb_groups);
  cb.add_B_atom(a);
  EXPECT_EQ(i.get_interpolant(&cb, pr), p.m.get_true_term());
  proof::release(pr);
}

TEST_F(LazItp, PlainTighteningOfAMixedSumMakesATightVariable) {
  // A: 2x - 2w >= 1 (x A-local), B: w - y = 0 added twice. The A share
  // needs the tight variable; its only possible value gives x - w >= 1.
  const Term_* a = leq(p.num(1), p.sum({{2, x}, {-2, w}}));
  const Term_* b = p.m.make_equal(p.sum({{1, w}, {-1, y}}), zero);
  const int ca = p.tell(a, false);
  const int cb = p.tell(b, false);
  c.add_A_atom(a);
  c.add_B_atom(b);
  // The sum is (2x - 2w - 1) + 2(w - y) = 2x - 2y - 1, whose variables are all divisible by 2. A's
  // share alone is 2x - 2w - 1, in which the B-local y does not occur.
  auto* pr = tight({cb, ca}, {QNumber(2L)}, 2);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, false);
  const Term_* r = i.get_interpolant(&c, pr);
  same_on_grid(r, x, w, [](long u, long v) { return u - v >= 1; });
  proof::release(pr);

  // Divisor 0 leaves the A share as it is and makes no tight variable.
  auto* p0 = tight({cb, ca}, {QNumber(2L)}, 0);
  // Over the integers 2u - 2v - 1 >= 0 and u - v >= 1 hold at the same points, so the grid expects
  // the same truth values here as for divisor 2.
  same_on_grid(i.get_interpolant(&c, p0), x, w, [](long u, long v) { return 2 * u - 2 * v - 1 >= 0; });
  proof::release(p0);
}

TEST_F(LazItp, TightVariableValuesAreCapped) {
  // A remainder of 200000 would enumerate 200001 values.
  const Term_* a = leq(p.num(1), p.sum({{1, x}, {-1, w}}));
  const Term_* b = p.m.make_equal(p.sum({{1, w}, {-1, y}}), zero);
  const int ca = p.tell(a, false);
  const int cb = p.tell(b, false);
  c.add_A_atom(a);
  c.add_B_atom(b);
  // The coefficients are all 1 and not divisible by 200001; the step serves only to give a divisor
  // large enough to pass the cap, and the error must come instead of a huge disjunction.
  auto* pr = tight({cb, ca}, {QNumber(1L)}, 200001);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, false);
  expect_error(i, pr, "too many values of tight variables in LA(Z) interpolation");
  proof::release(pr);
}

TEST_F(LazItp, FloorSummary) {
  // A: 2x + y >= 0 (x A-local, y shared), B: y >= 1; sum 2x + 2y - 1,
  // g = 2: x + floor(y / 2) >= 0.
  const Term_* a = leq(zero, p.sum({{2, x}, {1, y}}));
  const Term_* b = leq(p.num(1), y);
  const int ca = p.tell(a, false);
  const int cb = p.tell(b, false);
  c.add_A_atom(a);
  c.add_B_atom(b);
  // A's share is 2x + y and B's is y - 1. Only the A-local 2x divides evenly; the shared y goes
  // under the floor. For y = -3 the result asks for x >= 2, just as 2x - 3 >= 0 does for an
  // integer x.
  auto* pr = tight({cb, ca}, {QNumber(1L)}, 2);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i.get_interpolant(&c, pr);
  EXPECT_TRUE(has_tag(p.m, r, SymbolTag::FLOOR));
  same_on_grid(r, x, y, [](long u, long v) {
    // C++ division truncates toward zero, so negative values need the detour: v = -3 gives -((3 +
    // 1) / 2) = -2 and v = -2 gives -(3 / 2) = -1.
    const long f = v >= 0 ? v / 2 : -((-v + 1) / 2);
    return u + f >= 0;
  });
  proof::release(pr);
}

TEST_F(LazItp, FloorOfASumWithoutVariables) {
  // x >= 1 plus the upper half of x = 0: the sum -1 >= 0 has no variable
  // to divide by; the A share is kept and is false.
  const Term_* a = leq(p.num(1), x);
  const Term_* e = p.m.make_equal(x, zero);
  const int ca = p.tell(a, false);
  const int ce = p.tell(e, false);
  c.add_A_atom(a);
  c.add_A_atom(e);
  // The factor -1 turns x = 0 into -x >= 0; added to x - 1 >= 0 it leaves -1 >= 0.
  auto* pr = tight({ce, ca}, {QNumber(-1L)}, 2);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i.get_interpolant(&c, pr);
  EXPECT_FALSE(lazitp_holds(p.m, r, {{x, QNumber(0L)}}));
  // With no variable left there is nothing to round, so the floor mode must not wrap the constant
  // in a FLOOR term.
  EXPECT_FALSE(has_tag(p.m, r, SymbolTag::FLOOR));
  proof::release(pr);
}

TEST_F(LazItp, TighteningErrors) {
  const Term_* mixed = leq(zero, p.sum({{1, x}, {1, z}}));
  // The sum x + z is told to the solver but added to neither side. The two atoms below put x on A
  // alone and z on B alone, which makes it mixed.
  const int cm = p.tell(mixed, false);
  c.add_A_atom(leq(zero, x));
  c.add_B_atom(leq(zero, z));
  // Both modes must refuse the same inputs, but they report an unknown source differently: with
  // floors the tightening step names itself, without them the source is treated as a plain
  // hypothesis.
  for (bool fl : {false, true}) {
    Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, fl);
    auto* unknown = tight({99}, {}, 2);
    expect_error(i, unknown, fl ? "unknown constraint in LaZTighteningProof" : "unknown constraint in LaHyp");
    proof::release(unknown);
    auto* mx = tight({cm}, {}, 2);
    expect_error(i, mx, "AB-mixed term in LaHyp");
    proof::release(mx);
  }
}

TEST_F(LazItp, EqualitySubstitutionCongruence) {
  // A: 2y - x = 0, B: x = 1: A states that x is even.
  const Term_* a = p.m.make_equal(p.sum({{2, y}, {-1, x}}), zero);
  const Term_* b = p.m.make_equal(x, p.num(1));
  const int ca = p.tell(a, false);
  const int cb = p.tell(b, false);
  c.add_A_atom(a);
  c.add_B_atom(b);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  // The two equalities add up to 2y - 1 = 0, which has no integer solution because 2 does not
  // divide 1. Eliminating the A-local y from A's equation leaves the divisibility of x by 2. These
  // proofs live on the stack, so none of them is passed to proof::release.
  laz::LaZEqSubProof both({ca, cb}, {QNumber(1L), QNumber(1L)});
  const Term_* r = i.get_interpolant(&c, &both);
  QNumber mod;
  // A fatal check, since mod has a meaning only if the symbol is a congruence.
  ASSERT_TRUE(p.m.is_int_modular_congruence(r->get_symbol(), &mod));
  EXPECT_EQ(mod, QNumber(2L));
  // Comparing the remainder with 0 is right for negative u as well, where u % 2 may be -1. y is in
  // the environment but has no influence on the expected value.
  same_on_grid(r, x, y, [](long u, long) { return u % 2 == 0; });

  // With all sources on one side no shared fact is needed: true if they are B's, false if they are
  // A's. Neither single equality is a real conflict; these calls test the choice of side alone.
  laz::LaZEqSubProof only_b({cb}, {QNumber(1L)});
  EXPECT_EQ(i.get_interpolant(&c, &only_b), p.m.get_true_term());
  laz::LaZEqSubProof only_a({ca}, {QNumber(1L)});
  EXPECT_EQ(i.get_interpolant(&c, &only_a), p.m.get_false_term());

  // An equality over an A-local and a B-local variable has no side: it
  // used to count as B without a word.
  const Term_* mixed = p.m.make_equal(p.sum({{1, y}, {1, z}}), zero);
  const int cmx = p.tell(mixed, false);
  // This atom is what makes z B-local. Since y occurs only in A's equality, y + z then belongs to
  // neither side.
  c.add_B_atom(leq(zero, z));
  laz::LaZEqSubProof with_mixed({ca, cmx}, {QNumber(1L), QNumber(1L)});
  expect_error(i, &with_mixed, "AB-mixed term in LaZEqSubProof");
  laz::LaZEqSubProof unknown({ca, 99}, {QNumber(1L), QNumber(1L)});
  expect_error(i, &unknown, "unknown constraint in LaZEqSubProof");
}

TEST_F(LazItp, Lemmas) {
  const Term_* a1 = leq(x, zero);
  const Term_* a2 = leq(p.num(1), x);
  const Term_* b1 = leq(z, zero);
  const Term_* b2 = leq(p.num(1), z);
  const Term_* mixed = leq(p.sum({{1, x}, {1, z}}), zero);
  c.add_A_atom(a1);
  c.add_A_atom(a2);
  c.add_B_atom(b1);
  c.add_B_atom(b2);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  // la and la2 are literals of A, lb and lb2 of B, and lb is negated so that the sign of a literal
  // is exercised too.
  const TheoryLit la = mk_tlit(a1), lb = mk_tlit(b1, true), la2 = mk_tlit(a2), lb2 = mk_tlit(b2);
  // Interpolates the clause of its arguments; tlit_Undef as the third means a clause of two. The
  // clauses are not valid facts about x and z, because the result depends only on the side and
  // sign of each literal.
  auto bb = [&](TheoryLit l1, TheoryLit l2, TheoryLit l3) {
    laz::LaZBBLemma l(l1, l2, l3);
    return i.get_interpolant(&c, &l);
  };
  // The refuted conjunction holds the negations of the clause's literals, so with a1 as A's only
  // literal A's share is not a1, whichever place it has in the clause.
  EXPECT_EQ(bb(la, lb, tlit_Undef), p.m.make_not(a1));
  EXPECT_EQ(bb(lb, la, tlit_Undef), p.m.make_not(a1));
  EXPECT_EQ(bb(la, la2, tlit_Undef), p.m.get_false_term());
  EXPECT_EQ(bb(lb, lb2, tlit_Undef), p.m.get_true_term());
  // With two A literals and a single B literal the result is read off the B side: B holds b1, the
  // negation of lb, and the interpolant is what contradicts it, not b1.
  EXPECT_EQ(bb(la, la2, lb), p.m.make_not(b1));
  EXPECT_EQ(bb(la, lb, lb2), p.m.make_not(a1));
  EXPECT_EQ(bb(lb, la, lb2), p.m.make_not(a1));
  EXPECT_EQ(bb(lb, lb2, la), p.m.make_not(a1));
  {
    laz::LaZBBLemma l(la, mk_tlit(mixed), tlit_Undef);
    expect_error(i, &l, "AB-mixed term in LaZBBLemma");
  }

  auto split = [&](const Term_* e, const Term_* l1, const Term_* l2) {
    LaEqSplitLemma s;
    s.eq = e;
    s.leq1 = l1;
    s.leq2 = l2;
    return i.get_interpolant(&c, &s);
  };
  EXPECT_EQ(split(a1, a2, a1), p.m.get_false_term());
  // The equality is A's only part and occurs negated in the conjunction, hence the negation here;
  // a bound as A's only part, as in the next two lines, comes back unnegated.
  EXPECT_EQ(split(a1, b1, b2), p.m.make_not(a1));
  EXPECT_EQ(split(b1, a1, b2), a1);
  EXPECT_EQ(split(b1, b2, a2), a2);
  EXPECT_EQ(split(b1, b2, b1), p.m.get_true_term());
  LaEqSplitLemma s;
  s.eq = a1;
  s.leq1 = mixed;
  s.leq2 = a2;
  expect_error(i, &s, "AB-mixed term in LaEqSplitLemma");
}

TEST_F(LazItp, InternalBranchAndBound) {
  c.add_A_atom(leq(zero, x));
  c.add_B_atom(leq(zero, z));
  // Make the mapper know both variables.
  p.tell(leq(zero, x), false);
  p.tell(leq(zero, z), false);
  // Builds the branch literal 1 * v rel k in the form the proof node stores, with v as the
  // solver's variable number and not as a term.
  auto bound = [&](const Term_* v, LinearTerm::op rel, long k) {
    LinearTerm t;
    t.lhs.add_var(QNumber(1L), p.tm.variable(v, true));
    t.relation = rel;
    t.rhs = QNumber(k);
    return t;
  };
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  // A leaf over the zero constraint has the interpolant true, so the first case shows only how the
  // branch node joins its two sides.
  const int zc = p.im.get_zero_constraint();
  {
    // Both branches on the A-local x: the disjunction of the leaves.
    laz::LaZInternalBBProof pr(new LaHyp(zc, 0), new LaHyp(zc, 0), 1000, 1001, bound(x, LinearTerm::LE, 0),
                               bound(x, LinearTerm::GE, 1));
    // The expected term is built with the same make_or, so the comparison holds whether or not
    // that call simplifies its arguments.
    EXPECT_EQ(i.get_interpolant(&c, &pr), p.m.make_or(p.m.get_true_term(), p.m.get_true_term()));
  }
  {
    laz::LaZInternalBBProof pr(new LaHyp(zc, 0), new LaHyp(zc, 0), 1000, 1001, bound(x, LinearTerm::LE, 0),
                               bound(z, LinearTerm::GE, 1));
    // One branch bounds x and the other z, so the pair is no split of a single variable and has no
    // common side.
    expect_error(i, &pr, "incompatible BB constraints in LaZInternalBBProof");
  }
  {
    // A leaf's constraint is found among the branch literals above it.
    auto* inner = new laz::LaZInternalBBProof(new LaHyp(1000, 0), new LaHyp(zc, 0), 1002, 1003,
                                              bound(z, LinearTerm::LE, 3), bound(z, LinearTerm::GE, 4));
    // 1000 and 1001 name the outer branch literals, and inner uses 1000 in a leaf two levels down.
    // The inner split is on the B-local z, so its leaves -x >= 0 and true are joined by a
    // conjunction; the outer split on x then adds x - 1 >= 0 as an alternative.
    laz::LaZInternalBBProof pr(inner, new LaHyp(1001, 0), 1000, 1001, bound(x, LinearTerm::LE, 0),
                               bound(x, LinearTerm::GE, 1));
    const Term_* r = i.get_interpolant(&c, &pr);
    // The branch hypotheses are A's: -x >= 0 or x - 1 >= 0.
    EXPECT_FALSE(lazitp_holds(p.m, r, {{x, QNumber(1L, 2L)}, {z, QNumber(0L)}}));
    EXPECT_TRUE(lazitp_holds(p.m, r, {{x, QNumber(0L)}, {z, QNumber(0L)}}));
    EXPECT_TRUE(lazitp_holds(p.m, r, {{x, QNumber(1L)}, {z, QNumber(0L)}}));
  }
  {
    // A null branch is refused, not revisited.
    laz::LaZInternalBBProof pr(nullptr, new LaHyp(zc, 0), 1000, 1001, bound(x, LinearTerm::LE, 0),
                               bound(x, LinearTerm::GE, 1));
    EXPECT_THROW(i.get_interpolant(&c, &pr), Exception);
  }
}

// Rule and arity of every exported node.
void lazitp_check_export(const ExternalProof* x, std::set<const ExternalProof*>& seen,
                         std::map<std::string, int>* rules = nullptr) {
  // Rules with a fixed number of children; those whose number varies are checked by conditions
  // further down.
  static const std::map<std::string, int> arity = {
      {"la-hyp", 1},  {"la-hyp-eq", 2},           {"la-comb", 4}, {"la-neq", 3}, {"la-spliteq", 3},
      {"la-unit", 1}, {"la-branch-and-bound", 4},
  };
  // Proof nodes may be shared, so a node already in seen is neither checked nor counted again.
  // Term leaves carry no rule and end the walk.
  if (!seen.insert(x).second || x->is_term()) {
    return;
  }
  const std::string rule = x->get_name();
  if (rules) {
    ++(*rules)[rule];
  }
  auto it = arity.find(rule);
  const int n = static_cast<int>(x->get_arity());
  if (it != arity.end()) {
    EXPECT_EQ(n, it->second) << rule;
  } else if (rule == "la-branch-and-bound-lemma") {
    // A branch-and-bound clause has two literals or three, as the third may be undefined.
    EXPECT_TRUE(n == 2 || n == 3);
  } else if (rule == "la-dioph") {
    EXPECT_EQ(n % 2, 0);
  } else if (rule == "la-tight") {
    EXPECT_EQ(n % 2, 0);
    EXPECT_GE(n, 2);
  } else {
    // An unknown rule is reported without stopping, so its children are still checked below.
    ADD_FAILURE() << "rule " << rule;
  }
  for (int k = 0; k < n; ++k) {
    // The fatal check returns from this level of the recursion only; it guards the call below,
    // which dereferences the child.
    ASSERT_NE(x->get_child(static_cast<std::size_t>(k)), nullptr);
    lazitp_check_export(x->get_child(static_cast<std::size_t>(k)), seen, rules);
  }
}

TEST_F(LazItp, ExportedProofNodes) {
  const Term_* a = leq(x, zero);
  const Term_* e = p.m.make_equal(x, z);
  const Term_* b = leq(p.num(1), x);
  const int ca = p.tell(a, false);
  const int ce = p.tell(e, false);
  const int cb = p.tell(b, false);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  // On the heap and destroyed before this frame's proof nodes, on which
  // it holds references.
  auto owned = std::make_unique<ProofManager>(&p.m, nullptr, nullptr, nullptr);
  ProofManager& pm = *owned;
  // A leaf is a term without a rule name, so get_name is asked only of inner nodes.
  auto rule = [](const ExternalProof* x) { return std::string(x->is_term() ? "<leaf>" : x->get_name()); };
  // The second argument selects the form of the hypothesis: 0 exports the constraint itself as
  // la-hyp, 1 exports an equality together with its factor as la-hyp-eq.
  LaHyp h0(ca, 0), h1(ce, 1);
  ExternalProof* x0 = i.get_external_proof(&pm, &h0);
  ASSERT_NE(x0, nullptr);
  EXPECT_EQ(rule(x0), "la-hyp");
  ASSERT_EQ(x0->get_arity(), 1u);
  EXPECT_EQ(x0->get_child(0)->get_term(), a);
  ExternalProof* x1 = i.get_external_proof(&pm, &h1);
  ASSERT_NE(x1, nullptr);
  EXPECT_EQ(rule(x1), "la-hyp-eq");
  ASSERT_EQ(x1->get_arity(), 2u);
  EXPECT_EQ(x1->get_child(0)->get_term(), p.m.make_number(QNumber(1L)));
  EXPECT_EQ(x1->get_child(1)->get_term(), e);
  // Exporting the same node twice has to give the same pointer, which keeps shared subproofs
  // shared in the result.
  EXPECT_EQ(i.get_external_proof(&pm, &h0), x0);

  // A combination with an implied constraint and a tightening below it.
  auto* imp = new LaCombImp(ce, 1, new LaHyp(cb, 0));
  auto* tp = tight({ce, ca}, {QNumber(-1L)}, 2);
  // Root takes over both subproofs and the coefficient, so the single release of root further down
  // frees them all. The null first coefficient stands for 1, as the exported child 0 shows; the
  // children are coefficient, proof, coefficient, proof.
  auto* root = new LaComb(nullptr, imp, new QNumber(2L), tp, 0, 0, 0);
  ExternalProof* xr = i.get_external_proof(&pm, root);
  ASSERT_NE(xr, nullptr);
  EXPECT_EQ(rule(xr), "la-comb");
  EXPECT_EQ(xr->get_child(0)->get_term(), p.m.make_number(QNumber(1L)));
  EXPECT_EQ(xr->get_child(2)->get_term(), p.m.make_number(QNumber(2L)));
  const ExternalProof* xi = xr->get_child(1);
  // An implied constraint has no rule of its own: it is exported as a further la-comb, which adds
  // the negated equality with factor -1 to the proof below it.
  EXPECT_EQ(rule(xi), "la-comb");
  EXPECT_EQ(rule(xi->get_child(1)), "la-hyp-eq");
  EXPECT_EQ(xi->get_child(1)->get_child(0)->get_term(), p.m.make_number(QNumber(-1L)));
  EXPECT_EQ(xi->get_child(1)->get_child(1)->get_term(), p.m.make_not(e));
  EXPECT_EQ(rule(xr->get_child(3)), "la-tight");
  std::set<const ExternalProof*> seen;
  lazitp_check_export(xr, seen);
  proof::release(root);

  // Fake hypotheses, unknown constraints and null nodes are not exported.
  LaFakeHyp fake;
  fake.constraint = ca;
  // The constraint number is a known one, so the refusal is due to the kind of node and not to its
  // content.
  EXPECT_EQ(i.get_external_proof(&pm, &fake), nullptr);
  LaHyp unknown(99, 0);
  EXPECT_EQ(i.get_external_proof(&pm, &unknown), nullptr);
  EXPECT_EQ(i.get_external_proof(&pm, nullptr), nullptr);

  // Lemmas of the integer solver.
  laz::LaZBBLemma bl(mk_tlit(a), mk_tlit(b, true), tlit_Undef);
  ExternalProof* xb = i.get_external_proof(&pm, &bl);
  ASSERT_NE(xb, nullptr);
  EXPECT_EQ(rule(xb), "la-branch-and-bound-lemma");
  EXPECT_EQ(xb->get_child(1)->get_term(), p.m.make_not(b));
  laz::LaZEqSubProof es({ce}, {QNumber(3L)});
  ExternalProof* xd = i.get_external_proof(&pm, &es);
  ASSERT_NE(xd, nullptr);
  EXPECT_EQ(rule(xd), "la-dioph");
  // A fresh set, so that nodes already visited under xr are examined again if they turn up here.
  seen.clear();
  lazitp_check_export(xb, seen);
  lazitp_check_export(xd, seen);
  // The hypotheses and lemmas were declared after owned and would be destroyed before it, leaving
  // the manager with references to dead nodes; the explicit reset turns that order round.
  owned.reset();
}

TEST_F(LazItp, InterpolationCheckFiles) {
  const Term_* a = leq(x, zero);
  const Term_* b = leq(p.num(1), x);
  const int ca = p.tell(a, false);
  const int cb = p.tell(b, false);
  c.add_A_atom(a);
  c.add_B_atom(b);
  // Both coefficients are null and count as 1: -x >= 0 plus x - 1 >= 0 gives -1 >= 0.
  auto* pr = new LaComb(nullptr, new LaHyp(ca, 0), nullptr, new LaHyp(cb, 0), 0, 0, 0);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  const Term_* r = i.get_interpolant(&c, pr);
  TeldTempDir tmp("lazitp_dump");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  ASSERT_TRUE(i.debug_dump_interpolation_check(pr, r, dir));
  for (const char* f : {"la_a", "la_b", "la_itp", "la_a_imp_itp", "la_b_and_itp"}) {
    const std::string path = dir + "/" + f + ".001.smt2";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = text.str();
    // Only the implication and the conjunction with the interpolant are queries. la_itp also
    // contains "_itp" but merely states the interpolant, so it is excluded by name.
    const bool check = std::string(f).find("_itp") != std::string::npos && std::string(f) != "la_itp";
    const std::string tail = "(check-sat)\n";
    // One comparison checks both directions: the two query files must end in the command and the
    // other three must not.
    EXPECT_EQ(t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0, check) << path;
    ::unlink(path.c_str());
  }
  // The next set is numbered 002; a missing directory is reported, and a
  // file in the way is never overwritten.
  EXPECT_FALSE(i.debug_dump_interpolation_check(pr, r, dir + "/missing"));
  { std::ofstream(dir + "/la_a.003.smt2") << "keep"; }
  // The failed call above used up number 002, so this one meets the file planted as 003. It must
  // return false although the directory itself is writable.
  EXPECT_FALSE(i.debug_dump_interpolation_check(pr, r, dir));
  std::ifstream kept(dir + "/la_a.003.smt2");
  std::string k;
  kept >> k;
  EXPECT_EQ(k, "keep");
  proof::release(pr);
}

TEST_F(LazItp, DebugDump) {
  const int ca = p.tell(leq(x, zero), false);
  Interpolator i(&p.m, &p.s, &p.im, Interpolator::SINGLE_SUMMARY, true);
  auto* pr = new LaComb(nullptr, new LaHyp(ca, 0), new QNumber(3L), tight({ca}, {}, 2), 0, 0, 0);
  ::testing::internal::CaptureStdout();
  i.debug_dump(pr);
  i.debug_dump(nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the start, so this is a prefix test. The null first
  // coefficient is printed as 1.
  EXPECT_EQ(out.rfind("(LACOMB: 1 3\n (LAHYP: ", 0), 0u) << out;
  EXPECT_NE(out.find(" (LATIGHTHYP: "), std::string::npos) << out;
  // The null proof passed in the second call is printed as UNKNOWN instead of being dereferenced.
  EXPECT_NE(out.find("(UNKNOWN: "), std::string::npos) << out;
  proof::release(pr);
}

// Random integer conjunctions over variables of A, of B and shared, with
// coefficients that need integer reasoning (tightening, equality
// substitution, branch and bound); each refutation's interpolant, with
// floor terms and without, is checked by z3: A implies I, I and B are
// unsatisfiable, I is over shared variables; its exported proof names the
// arithmetic rules only, each with its arity.
TEST(LazItpOracle, RandomConflictsAgreeWithZ3) {
  // The seed is fixed, so a build repeats its rounds; the mapping done by uniform_int_distribution
  // is left to the standard library, so another library may draw other problems.
  std::mt19937 rng(108);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<std::unique_ptr<theory_test::Terms>> universes;
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> what;
  int checked = 0, floors = 0, congruences = 0, refused = 0, exported = 0;
  unsigned long eq_conflicts = 0;
  int mixed_cuts = 0;
  std::map<std::string, int> root_kinds, rules_seen;
  for (int round = 0; round < 600; ++round) {
    universes.push_back(std::make_unique<theory_test::Terms>());
    theory_test::Terms& t = *universes.back();
    TermManager& m = t.m;
    Configuration cfg;
    cfg.proof_generation = true;
    // The settings repeat every 48 rounds. Round 17, for example, runs without floors, with
    // equality elimination, with internal branch and bound and with cuts mode 1. Since odd rounds
    // also select the equality family below, floors are tried only on the other family.
    cfg.theory.la.interpolation_laz_use_floor = round % 2 == 0;
    cfg.theory.la.laz_equality_elimination = (round / 2) % 2 == 0;
    cfg.theory.la.laz_internal_branch_and_bound = (round / 4) % 3 != 0;
    cfg.theory.la.laz_cuts_from_proofs_mode = (round / 12) % 4;
    LaSolverInterface la(&cfg.theory.la, &m);
    const int n = pick(2, 4);
    std::vector<const Term_*> vars;
    std::vector<int> vside;  // 0 A, 1 B, 2 shared
    for (int i = 0; i < n; ++i) {
      // The round number is part of each name because the declarations of all rounds end up in one
      // solver script at top level, where a repeated name would clash.
      vars.push_back(
          t.cnst(std::string("r").append(std::to_string(round)).append("v").append(std::to_string(i)).c_str(), t.I));
      // Variable 0 is always shared, so each problem has something to interpolate over and the
      // fallback sum below suits either side.
      vside.push_back(i == 0 ? 2 : pick(0, 2));
    }
    std::vector<std::pair<const Term_*, int>> atoms;
    // Odd rounds: mostly equalities with larger coefficients, as the
    // equality elimination and its tightenings meet them.
    const bool eq_family = round % 2 == 1;
    const int na = pick(3, 6);
    for (int i = 0; i < na; ++i) {
      const int side = pick(0, 1);
      const Term_* sum = nullptr;
      for (int j = 0; j < n; ++j) {
        // 1 - side is the opposite side's mark, so an atom never mentions the other side's local
        // variables; a shared variable, marked 2, passes. One in three of the rest is dropped at
        // random.
        if (vside[static_cast<std::size_t>(j)] == 1 - side || pick(0, 2) == 0) {
          continue;
        }
        long c = eq_family ? pick(-5, 5) : pick(-4, 4);
        c = c == 0 ? 2 : c;
        const Term_* p = m.make_times(m.make_number(QNumber(c)), vars[static_cast<std::size_t>(j)]);
        sum = sum ? m.make_plus(sum, p) : p;
      }
      if (!sum) {
        sum = m.make_times(m.make_number(QNumber(2L)), vars[0]);
      }
      const Term_* k = m.make_number(QNumber(static_cast<long>(eq_family ? pick(-12, 12) : pick(-5, 5))));
      // Equalities whole (for the integer solver's equality
      // elimination) or as their two bounds.
      const int rel = eq_family && pick(0, 2) != 0 ? 4 : pick(0, 4);
      if (rel == 4) {
        // Scaled by 2 or 3 against a random constant: often no
        // integer solution though a rational one.
        const Term_* sc = m.make_times(m.make_number(QNumber(static_cast<long>(pick(1, 3)))), sum);
        const Term_* e = m.make_equal(sc, k);
        // The term manager may fold an equality to a truth constant, which is no atom to assert.
        // Leaving it out is harmless, because A and B are later defined by the atoms in this list
        // and nothing else.
        if (e != m.get_true_term() && e != m.get_false_term()) {
          atoms.emplace_back(e, side);
        }
        continue;
      }
      // 0 gives the upper bound alone, 1 the lower bound alone, 2 and 3 give both.
      for (const Term_* a : {rel != 1 ? m.make_leq(sum, k) : nullptr, rel != 0 ? m.make_leq(k, sum) : nullptr}) {
        if (a && a != m.get_true_term() && a != m.get_false_term()) {
          atoms.emplace_back(a, side);
        }
      }
    }
    // Every variable bounded, so that every search ends.
    for (int j = 0; j < n; ++j) {
      // A local variable is bounded on its own side; for a shared one either side will do.
      const int side = vside[static_cast<std::size_t>(j)] == 2 ? pick(0, 1) : vside[static_cast<std::size_t>(j)];
      const long bd = eq_family ? 20 : 6;
      atoms.emplace_back(m.make_leq(vars[static_cast<std::size_t>(j)], m.make_number(QNumber(bd))), side);
      atoms.emplace_back(m.make_leq(m.make_number(QNumber(-bd)), vars[static_cast<std::size_t>(j)]), side);
    }
    bool ok = true;
    // An atom is told before it is assumed, and a conflict ends the loop early. The atoms not
    // reached still count as part of A or B below, which only makes those sides stronger.
    for (const auto& [a, side] : atoms) {
      la.tell_atom(a);
      if (!la.assume(mk_tlit(a))) {
        ok = false;
        break;
      }
    }
    if (ok) {
      ok = la.check(false);
    }
    // An asserted equality is split into its two bounds, which it
    // implies: they join the equality's side.
    for (int guard = 0; ok && !la.eqs_to_split.empty() && guard < 30; ++guard) {
      std::vector<TheoryLit> lemma;
      la.get_lemma(lemma);
      // The lemma's proof is not needed here but has been handed over, so it is released at once.
      proof::release(la.get_lemma_proof(nullptr));
      int side = 0;
      for (const auto& [a, sd] : atoms) {
        // The last match wins if the same equality was drawn for both sides; either choice is
        // right, since each of them implies the bounds.
        side = a == tlit_atom(lemma[0]) ? sd : side;
      }
      for (std::size_t k = 1; ok && k < lemma.size(); ++k) {
        const Term_* half = tlit_atom(lemma[k]);
        // Recorded in atoms as well, because the conflict may rest on this bound and the
        // classifier and the solver script are both filled from that list.
        atoms.emplace_back(half, side);
        la.tell_atom(half);
        ok = la.assume(mk_tlit(half));
      }
      ok = ok && la.check(false);
    }
    if (la.laz_solver) {
      eq_conflicts += la.laz_solver->num_eq_conflicts + la.laz_solver->num_eq_elim_conflicts;
    }
    if (ok) {
      continue;
    }
    std::vector<TheoryLit> conflict;
    la.get_conflict(conflict);
    proof::Proof* pr = la.get_conflict_proof();
    if (!pr) {
      continue;
    }
    // Frees the proof on every way out of the round: the continue after a refusal, a fatal
    // assertion, and the normal end.
    struct Release {
      proof::Proof* p;
      ~Release() { proof::release(p); }
    } release_pr{pr};
    root_kinds[typeid(*pr).name()]++;
    {
      // The inner block ends the manager's life, and with it its references into the proof, before
      // the proof is released.
      ProofManager pm(&m, nullptr, nullptr, nullptr);
      ExternalProof* x = la.get_external_proof(&pm, pr);
      if (x) {
        std::set<const ExternalProof*> seen;
        lazitp_check_export(x, seen, &rules_seen);
        ++exported;
      }
    }
    itp::AtomClassifier cl_groups(&m);
    itp::TheoryAtomClassifier cl(&cl_groups);
    std::set<const Term_*> b_vars;
    // Starting from true keeps the text a valid formula for a side without atoms; each atom wraps
    // it once more, as in (and (and true p) q).
    std::string a_text = "true", b_text = "true";
    for (const auto& [a, side] : atoms) {
      if (side == 0) {
        cl.add_A_atom(a);
        a_text = std::string("(and ").append(a_text) + " " + itp_test::smt_text(m, a, true) + ")";
      } else {
        cl.add_B_atom(a);
        b_text = std::string("(and ").append(b_text) + " " + itp_test::smt_text(m, a, true) + ")";
      }
    }
    std::set<const Term_*> a_consts, b_consts;
    for (const auto& [a, side] : atoms) {
      itp_test::constants_of(m, a, side == 0 ? a_consts : b_consts);
    }
    const Term_* itp = nullptr;
    try {
      itp = la.get_theory_interpolant(&cl, pr);
    } catch (const Exception& e) {
      // A cut of the inner search may combine A-local and B-local
      // variables; a leaf over it has no side and the query is
      // refused. Any other refusal is a fault.
      const bool mixed_cut = e.get_msg() == "AB-mixed term in LaHyp" && dynamic_cast<laz::LaZInternalBBProof*>(pr) &&
                             cfg.theory.la.laz_cuts_from_proofs_mode != 0;
      ++(mixed_cut ? mixed_cuts : refused);
      EXPECT_TRUE(mixed_cut) << "round " << round << ": " << e.get_msg();
      continue;
    }
    ASSERT_NE(itp, nullptr);
    floors += has_tag(m, itp, SymbolTag::FLOOR) ? 1 : 0;
    // The constants are named r, round, v, index, so "mod" in the text can only come from a
    // congruence.
    congruences += itp_test::smt_text(m, itp, true).find("mod") != std::string::npos ? 1 : 0;
    std::set<const Term_*> ic;
    itp_test::constants_of(m, itp, ic);
    // A constant of the interpolant must occur in atoms of both sides, the halves of split
    // equalities included.
    for (const Term_* v : ic) {
      EXPECT_TRUE(a_consts.count(v) && b_consts.count(v)) << "round " << round << ": " << v->to_str();
    }
    const std::string it = itp_test::smt_text(m, itp, true);
    std::string decls;
    for (const Term_* v : vars) {
      decls.append("(declare-fun ").append(v->get_symbol()->get_name()).append(" () Int)\n");
    }
    script.append(decls);
    script.append("(push 1)\n(assert ")
        .append(a_text)
        .append(")\n(assert (not ")
        .append(it)
        .append("))\n(check-sat)\n(pop 1)\n");
    // One description is stored per check-sat, in the same order, so that output line k belongs to
    // what[k].
    what.push_back(std::string("round ").append(std::to_string(round)).append(" A => I: ").append(it));
    script.append("(push 1)\n(assert ")
        .append(b_text)
        .append(")\n(assert ")
        .append(it)
        .append(")\n(check-sat)\n(pop 1)\n");
    what.push_back(std::string("round ").append(std::to_string(round)).append(" I & B: ").append(it));
    ++checked;
  }
  // All queries go through one run of the solver, as starting it for each of them would be slow.
  const std::vector<std::string> out = smt_test::run_solver_lines("z3 -smt2", script);
  // A parse error or a crash changes the number of lines; the last line is then shown, as it
  // likely tells the cause.
  ASSERT_EQ(out.size(), what.size()) << (out.empty() ? std::string() : out.back());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Anything but unsat fails, so an answer of unknown does not pass as agreement.
    EXPECT_EQ(out[i], "unsat") << what[i];
  }
  std::cout << "interpolants " << checked << " (" << floors << " with floors, " << congruences
            << " with congruences), exported proofs " << exported << ", refused " << refused << " (" << mixed_cuts
            << " over mixed cuts), equality conflicts " << eq_conflicts << "; roots:";
  for (const auto& [k, v] : root_kinds) {
    std::cout << " " << k << " " << v;
  }
  std::cout << "; rules:";
  for (const auto& [k, v] : rules_seen) {
    std::cout << " " << k << " " << v;
  }
  std::cout << "\n";
  // These lower bounds keep the test from passing emptily if the generator or the solver stops
  // producing refutations or no longer reaches the integer rules. Looking up a rule never seen
  // inserts a 0 and fails the check.
  EXPECT_GT(checked, 50);
  EXPECT_EQ(refused, 0);
  EXPECT_GT(rules_seen["la-tight"], 0);
  EXPECT_GT(rules_seen["la-dioph"], 0);
  EXPECT_GT(rules_seen["la-branch-and-bound"], 0);
}

}  // namespace
}  // namespace zolt::la
