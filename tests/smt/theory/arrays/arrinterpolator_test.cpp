// Interpolants of array lemmas by the sides of their atoms, through the
// front: constants for one-sided lemmas, equality substitution for split
// ones, and the errors of what cannot be coloured.
#include "smt/itp/classifier.h"
#include "smt/dpll/theory_test_util.h"

#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/arrays/arrinterpolator.h"
#include "smt/theory/arrays/arrsolverinterface.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <map>

using namespace theory_test;
using zolt::mk_tlit;
namespace itp = zolt::itp;

namespace {

// Statuses given by the test where it sets one.
struct ItpStatusTable : itp::TheoryAtomClassifier {
  using TheoryAtomClassifier::TheoryAtomClassifier;
  std::map<const Term_*, int> status;
  int classify_atom(const Term_* t) const override {
    auto it = status.find(t);
    return it == status.end() ? TheoryAtomClassifier::classify_atom(t) : it->second;
  }
};

struct ArrItpTest : ::testing::Test {
  Terms t;
  TermManager& m = t.m;
  zolt::Configuration cfg;
  zolt::EufSolverInterface euf{&cfg.theory.euf, &m};
  zolt::ArrSolverInterface front{&cfg.theory.arr, &m, &euf};
  itp::AtomClassifier groups{&m};
  ItpStatusTable c{&groups};
  const Type* A = m.get_array_type(t.U, t.U);
  const Term_* a = t.cnst("a", A);
  const Term_* sa = t.cnst("sa", A);
  const Term_* i = t.cnst("i", t.U);
  const Term_* j = t.cnst("j", t.U);
  const Term_* s1 = t.cnst("s1", t.U);
  const Term_* b1 = t.cnst("b1", t.U);
  const Term_* e = t.cnst("e", t.U);

  const Term_* eq(const Term_* p, const Term_* q) { return m.make_equal(p, q); }
  const Term_* rd(const Term_* x, const Term_* k) { return zolt::arr::make_read(&m, x, k); }
  std::string error_for(zolt::proof::Proof* p) {
    std::string msg = error_of<zolt::arr::Interpolator::error>([&] { front.get_theory_interpolant(&c, p); });
    zolt::proof::release(p);
    return msg;
  }
  const Term_* itp_of(zolt::proof::Proof* p) {
    const Term_* r = front.get_theory_interpolant(&c, p);
    zolt::proof::release(p);
    return r;
  }
};

TEST_F(ArrItpTest, OneSidedLemmasGiveConstants) {
  const Term_* row1 = eq(j, i);
  const Term_* row2 = eq(rd(a, j), rd(a, i));
  std::vector<TheoryLit> row{mk_tlit(row1, true), mk_tlit(row2)};
  c.add_A_atom(row1);
  c.add_A_atom(row2);
  EXPECT_EQ(itp_of(new zolt::arr::RoWProof(row)), m.get_false_term());
  ItpStatusTable only_b(&groups);
  only_b.add_B_atom(row1);
  only_b.add_B_atom(row2);
  auto* p = new zolt::arr::RoWProof(row);
  EXPECT_EQ(front.get_theory_interpolant(&only_b, p), m.get_true_term());
  zolt::proof::release(p);
  // A write lemma over common terms.
  const Term_* w = m.make_array_write(sa, s1, e);
  const Term_* wl = eq(m.make_array_read(w, s1), e);
  c.add_A_atom(wl);
  c.add_B_atom(wl);
  EXPECT_EQ(itp_of(new zolt::arr::WriteProof(w, s1)), m.get_false_term());
}

TEST_F(ArrItpTest, ErrorsOfWhatCannotBeColoured) {
  EXPECT_EQ(error_for(new zolt::arr::ExtProof(a, sa, i)), "unsupported proof type arr::ExtProof");
  const Term_* pa = eq(i, j);
  const Term_* pb = eq(b1, e);
  const Term_* common = eq(s1, e);
  c.add_A_atom(pa);
  c.add_B_atom(pb);
  c.add_A_atom(common);
  c.add_B_atom(common);
  const Term_* mixed = eq(i, b1);
  c.status[mixed] = itp::AB_MIXED;
  EXPECT_EQ(error_for(new zolt::arr::RoWProof({mk_tlit(pa), mk_tlit(mixed)})), "uncolorable atom found in Array proof");
  // The common atom's fact fits neither list.
  EXPECT_EQ(error_for(new zolt::arr::RoWProof({mk_tlit(pa), mk_tlit(pb, true), mk_tlit(common)})),
            "uncolorable Array proof");
  // A write lemma with an atom on neither side.
  const Term_* w = m.make_array_write(a, b1, e);
  EXPECT_EQ(error_for(new zolt::arr::WriteProof(w, b1)), "uncolored atom found in Array proof");
  // A constant-array lemma with an unknown atom.
  EXPECT_EQ(error_for(new zolt::arr::ConstProof(pa, eq(j, e))), "uncolored atom found in Array proof");
}

TEST_F(ArrItpTest, SplitLemmasGoToEqualitySubstitution) {
  // Atoms added to one side each: the facts go to the equality
  // substitution, whose answer uses only what both sides have.
  const Term_* f1 = eq(i, s1);
  const Term_* f2 = eq(rd(sa, i), b1);
  const Term_* f3 = eq(rd(sa, s1), b1);
  c.add_A_atom(f1);
  c.add_B_atom(f2);
  c.add_B_atom(f3);
  c.add_A_atom(sa);
  c.add_A_atom(s1);
  // Clause [not f1, not f2, f3]: facts f1 (A), f2 and not f3 (B).
  const Term_* r = itp_of(new zolt::arr::RoWProof({mk_tlit(f1, true), mk_tlit(f2, true), mk_tlit(f3)}));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(c.classify(r, false), itp::AB_COMMON);
  // A constant-array lemma with one atom on each side.
  const Term_* k = m.make_array_const(A, e);
  c.add_A_atom(eq(sa, k));
  c.add_B_atom(eq(e, b1));
  const Term_* rc = itp_of(new zolt::arr::ConstProof(eq(sa, k), eq(e, b1)));
  ASSERT_NE(rc, nullptr);
}

}  // namespace
