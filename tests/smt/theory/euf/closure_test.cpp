// Merging in the congruence closure: congruences over curried cells, the
// propagator, value and disequality conflicts, implied atoms, and terms the
// closure was never told.

#include "euf_test_util.h"

#include <sstream>

namespace euf_test {
namespace {

using zolt::euf::EqNeq;
using zolt::euf::EqNumericNeq;
using zolt::euf::EqNumericRel;
using zolt::euf::EqProof;

// Checks what the closure derives from pushed constraints, and how it explains it. Atoms are told
// first, which gives them and their subterms nodes, and then pushed true or false; a merge can set
// off congruences, implied atoms or a conflict. After a failed check, get_conflict yields the
// literals, a flag for a negated first literal and, when proofs are enabled, a proof object whose
// class tells the kind of conflict. The fixture's helpers read the conflict and empty the queue of
// implied atoms, and several tests build fresh solvers over the shared vocabulary so that cases do
// not affect one another.
class ClosureTest : public ::testing::Test {
 protected:
  Vocabulary v;
  Solver s{&v.m};
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Symbol* f = v.fun("f", {v.U}, v.U);
  const Symbol* g = v.fun("g", {v.U, v.U}, v.U);
  const Symbol* P = v.fun("P", {v.U}, v.B);
  const Term_* x = v.cnst("x", v.I);
  const Term_* y = v.cnst("y", v.I);

  const Term_* pa = v.app(P, {a});
  const Term_* pb = v.app(P, {b});
  const Term_* ab = v.eq(a, b);

  // Passing a proof pointer hands the proof to the caller, who must release it; without one it is
  // released here. nf is set when the first literal stands for an atom that was pushed false, as
  // in lits[0] == pa with P(a) false.
  std::vector<const Term_*> conflict(bool& nf, EqProof** proof = nullptr) {
    std::vector<const Term_*> lits;
    EqProof* p = s.get_conflict(lits, nf);
    if (proof) {
      *proof = p;
    } else {
      zolt::proof::release(p);
    }
    return lits;
  }

  // Reading a record removes it, so a second call returns just what was queued in between. The
  // flag in the pair is true for an atom implied false.
  std::vector<std::pair<const Term_*, bool>> drain() {
    std::vector<std::pair<const Term_*, bool>> out;
    const Term_* atom;
    bool neg;
    while (s.get_next_implied(&atom, &neg)) {
      out.push_back({atom, neg});
    }
    return out;
  }
};

TEST_F(ClosureTest, CongruenceReachesTermsThroughListCellsAndOnlyCongruencesArePropagated) {
  RecordingPropagator rec;
  // Installed before the tells and merges, so that none of the equalities goes unrecorded.
  s.set_eq_propagator(&rec);
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  // Despite the names, gab is g(a, c) and gbb is g(b, c): they differ in the first argument only,
  // so a = b makes them congruent.
  const Term_* gab = v.app(g, {a, c});
  const Term_* gbb = v.app(g, {b, c});
  for (const Term_* t : {fa, fb, gab, gbb}) {
    s.tell_atom(t);
  }
  EXPECT_NE(s.get_representative(fa), s.get_representative(fb));
  s.push_constraint(a, b, true);
  EXPECT_TRUE(s.check());
  EXPECT_EQ(s.get_representative(fa), s.get_representative(fb));
  EXPECT_EQ(s.get_representative(gab), s.get_representative(gbb));
  EXPECT_NE(s.get_representative(fa), s.get_representative(gab));
  EXPECT_TRUE(rec.saw(fa, fb));
  EXPECT_TRUE(rec.saw(gab, gbb));
  // The pushed equality itself came from outside, so reporting it back would tell the receiver
  // nothing new.
  EXPECT_FALSE(rec.saw(a, b));
  for (std::size_t pos : rec.positions) {
    EXPECT_LE(pos, s.get_undo_size());
  }
}

TEST_F(ClosureTest, CellsBuiltAfterTheMergeAreFoundCongruentAtOnce) {
  s.tell_atom(ab);
  s.push_constraint(ab, true);
  // Here the merge comes first: the cells of f(a) and f(b) have to be looked up by the classes of
  // their arguments when built, since no later merge would bring them together.
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  s.tell_atom(fa);
  s.tell_atom(fb);
  EXPECT_EQ(s.get_representative(fa), s.get_representative(fb));
  std::vector<const Term_*> cls;
  s.get_congruence_class(fa, cls);
  EXPECT_EQ(cls.size(), 2u);
  // The class listing starts with the representative.
  EXPECT_EQ(cls.front(), s.get_representative(fa));
}

TEST_F(ClosureTest, IfThenElseTermsWithEqualArgumentsStayApart) {
  const Term_* p = v.cnst("p", v.B);
  const Term_* i1 = v.m.make_term_ite(p, a, b);
  // A second if-then-else over the same arguments is the same term; make
  // two that become equal arguments-wise only through the closure.
  const Term_* i2 = v.m.make_term_ite(p, a, c);
  s.tell_atom(v.eq(i1, i2));
  s.tell_atom(v.eq(b, c));
  s.push_constraint(v.eq(b, c), true);
  // Once b = c holds, p, a and b match p, a and c class by class, which would make two ordinary
  // applications congruent. The differing symbol ids keep the two if-then-else terms apart.
  EXPECT_NE(s.get_representative(i1), s.get_representative(i2));
  long k1 = 0, k2 = 0;
  ASSERT_TRUE(s.get_node_symbol_id(i1, k1));
  ASSERT_TRUE(s.get_node_symbol_id(i2, k2));
  EXPECT_NE(k1, k2);
  EXPECT_FALSE(s.equivalent_symbol_nodes(i1, i2));
}

TEST_F(ClosureTest, NumericConflictNamesTheTwoValuesAndBothAtoms) {
  const Term_* x3 = v.eq(x, v.num(3));
  const Term_* x4 = v.eq(x, v.num(4));
  s.proofs_enabled = true;
  s.tell_atom(x3);
  s.tell_atom(x4);
  s.push_constraint(x3, true);
  EXPECT_TRUE(s.check());
  EXPECT_EQ(s.get_representative(x), v.num(3));  // numerals represent their class
  s.push_constraint(x4, true);
  ASSERT_FALSE(s.check());
  EXPECT_TRUE(s.conflict_numeric);
  // No atom was violated directly: the second push joined the classes of 3 and 4, so the conflict
  // is described by the two values instead.
  EXPECT_EQ(s.conflict_atom, nullptr);
  std::set<const Term_*> values{s.conflict_term_a, s.conflict_term_b};
  EXPECT_EQ(values, (std::set<const Term_*>{v.num(3), v.num(4)}));
  // Set to the opposite of the expected answer, so that the check below fails if get_conflict
  // leaves it untouched.
  bool nf = true;
  EqProof* p = nullptr;
  auto lits = conflict(nf, &p);
  EXPECT_FALSE(nf);
  // The order of the two equalities is left open, hence the comparison as sets; both were pushed
  // true, so no literal is negated.
  EXPECT_EQ(std::set<const Term_*>(lits.begin(), lits.end()), (std::set<const Term_*>{x3, x4}));
  auto* nn = dynamic_cast<EqNumericNeq*>(p);
  ASSERT_NE(nn, nullptr);
  EXPECT_EQ(nn->get_left(), v.num(3));
  EXPECT_EQ(nn->get_right(), v.num(4));
  EXPECT_NE(nn->proof, nullptr);
  zolt::proof::release(p);
}

TEST_F(ClosureTest, NegatedLessOrEqualBetweenNumerals) {
  struct Case {
    int lhs, rhs;
    bool consistent;
  };
  // Pushing an atom false conflicts when the numerals make it true: 2 <= 3 and 2 <= 2 fail, the
  // latter covering the equal case, while 3 <= 2 is false anyway and stays consistent.
  for (Case k : {Case{2, 3, false}, Case{3, 2, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(std::to_string(k.lhs) + " <= " + std::to_string(k.rhs));
    Solver t(&v.m);
    const Term_* le = v.m.make_leq(v.num(k.lhs), v.num(k.rhs));
    t.tell_atom(le);
    t.push_constraint(le, false);
    EXPECT_EQ(t.check(), k.consistent);
    if (!k.consistent) {
      EXPECT_EQ(t.conflict_atom, le);
    }
  }
}

TEST_F(ClosureTest, NegatedLessOrEqualOverTermsBoundToValues) {
  const Term_* le = v.m.make_leq(x, y);
  const Term_* x2 = v.eq(x, v.num(2));
  const Term_* y5 = v.eq(y, v.num(5));
  s.proofs_enabled = true;
  for (const Term_* t : {le, x2, y5}) {
    s.tell_atom(t);
  }
  s.push_constraint(x2, true);
  s.push_constraint(y5, true);
  EXPECT_TRUE(s.check());
  // x is bound to 2 and y to 5, so x <= y reads 2 <= 5 and cannot be false. The atom holds no
  // numeral itself; the values come from the classes of its two sides.
  s.push_constraint(le, false);
  ASSERT_FALSE(s.check());
  bool nf = false;
  EqProof* p = nullptr;
  auto lits = conflict(nf, &p);
  ASSERT_EQ(lits.size(), 3u);
  // The negated atom comes first, as nf refers to that position; the equalities that gave the two
  // values follow in any order.
  EXPECT_EQ(lits[0], le);
  EXPECT_TRUE(nf);
  EXPECT_EQ(std::set<const Term_*>(lits.begin() + 1, lits.end()), (std::set<const Term_*>{x2, y5}));
  auto* rel = dynamic_cast<EqNumericRel*>(p);
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->get_left(), v.num(2));
  EXPECT_EQ(rel->get_right(), v.num(5));
  EXPECT_EQ(rel->atom, le);
  zolt::proof::release(p);
}

TEST_F(ClosureTest, TrueAndFalseJoinedThroughACongruence) {
  s.proofs_enabled = true;
  for (const Term_* t : {pa, pb, ab}) {
    s.tell_atom(t);
  }
  s.push_constraint(pa, false);
  s.push_constraint(pb, true);
  // The last push makes P(a) and P(b) congruent, which joins the class of false with that of true.
  // Since this happens in a merge and not while pushing an atom, conflict_atom stays null.
  s.push_constraint(ab, true);
  ASSERT_FALSE(s.check());
  EXPECT_EQ(s.conflict_atom, nullptr);
  bool nf = false;
  EqProof* p = nullptr;
  auto lits = conflict(nf, &p);
  ASSERT_EQ(lits.size(), 3u);
  // P(a) is the one atom pushed false, so it takes the first place; a = b and P(b) explain why it
  // would be true.
  EXPECT_EQ(lits[0], pa);
  EXPECT_TRUE(nf);
  EXPECT_EQ(std::set<const Term_*>(lits.begin() + 1, lits.end()), (std::set<const Term_*>{ab, pb}));
  auto* neq = dynamic_cast<EqNeq*>(p);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(neq->atom, pa);
  EXPECT_EQ(neq->right, v.m.get_true_term());
  zolt::proof::release(p);
}

TEST_F(ClosureTest, AtomPushedFalseThatIsAlreadyTrue) {
  s.proofs_enabled = true;
  for (const Term_* t : {pa, pb, ab}) {
    s.tell_atom(t);
  }
  s.push_constraint(pb, true);
  s.push_constraint(ab, true);
  // The same three constraints as in the test before, in another order: P(a) is already true
  // through P(b) and a = b when it is pushed false, so the atom itself is recorded as the
  // conflict.
  s.push_constraint(pa, false);
  ASSERT_FALSE(s.check());
  EXPECT_EQ(s.conflict_atom, pa);
  bool nf = false;
  EqProof* p = nullptr;
  auto lits = conflict(nf, &p);
  ASSERT_EQ(lits.size(), 3u);
  EXPECT_EQ(lits[0], pa);
  EXPECT_TRUE(nf);
  EXPECT_EQ(std::set<const Term_*>(lits.begin() + 1, lits.end()), (std::set<const Term_*>{ab, pb}));
  auto* neq = dynamic_cast<EqNeq*>(p);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(neq->get_left(), pa);
  EXPECT_EQ(neq->get_right(), v.m.get_true_term());
  zolt::proof::release(p);
}

TEST_F(ClosureTest, DisequalityViolations) {
  const Term_* bc = v.eq(b, c);
  const Term_* ac = v.eq(a, c);
  for (const Term_* t : {ab, bc, ac}) {
    s.tell_atom(t);
  }
  // Pushing the same equality twice records its hypothesis once.
  s.push_constraint(ab, true);
  std::size_t size = s.get_undo_size();
  s.push_constraint(ab, true);
  // A repeated push must leave no cell behind, or the undo stack would grow with constraints that
  // change nothing.
  EXPECT_EQ(s.get_undo_size(), size);
  s.push_constraint(bc, true);
  // An equality pushed false between terms already equal fails at once.
  s.push_constraint(ac, false);
  ASSERT_FALSE(s.check());
  EXPECT_EQ(s.conflict_atom, ac);
  // The recorded nodes are the two sides of the violated atom, a and c, and not the
  // representatives of their common class.
  EXPECT_EQ(s.conflict_a, s.node_of_term(a, false));
  EXPECT_EQ(s.conflict_b, s.node_of_term(c, false));
  bool nf = false;
  auto lits = conflict(nf);
  ASSERT_EQ(lits.size(), 3u);
  EXPECT_EQ(lits[0], ac);
  EXPECT_TRUE(nf);

  // A disequality asserted first and violated by a later merge.
  Solver t(&v.m);
  for (const Term_* u : {ab, bc, ac}) {
    t.tell_atom(u);
  }
  t.push_constraint(ac, false);
  t.push_constraint(ab, true);
  EXPECT_TRUE(t.check());
  // a != c and a = b together forbid b = c, so the disequality has to be found through the classes
  // and not just between the terms it names. a and b are already merged, which does not count as
  // unmergeable.
  EXPECT_TRUE(t.unmergeable_terms(b, c));
  EXPECT_FALSE(t.unmergeable_terms(a, b));
  std::vector<const Term_*> found;
  t.push_constraint(bc, true);
  ASSERT_FALSE(t.check());
  EXPECT_EQ(t.conflict_atom, ac);
  EXPECT_TRUE(t.collect_disequalities(a, c, found));
  ASSERT_FALSE(found.empty());
  // The same atom may be collected more than once, so the test asks that all entries be a = c
  // instead of fixing their number.
  EXPECT_EQ(std::count(found.begin(), found.end(), ac), static_cast<long>(found.size()));
}

TEST_F(ClosureTest, TermPushedDifferentFromItself) {
  // Its atom a = a is the true constant: the conflict is its negation.
  s.proofs_enabled = true;
  s.tell_atom(ab);
  s.push_constraint(a, a, false);
  ASSERT_FALSE(s.check());
  bool nf = false;
  EqProof* p = nullptr;
  auto lits = conflict(nf, &p);
  EXPECT_EQ(lits, std::vector<const Term_*>{v.m.get_true_term()});
  EXPECT_TRUE(nf);
  EXPECT_NE(dynamic_cast<EqNeq*>(p), nullptr);
  zolt::proof::release(p);
}

TEST_F(ClosureTest, ImpliedAtomsByDeductionLevel) {
  const Term_* pc = v.app(P, {c});
  const Term_* ac = v.eq(a, c);
  struct Case {
    int level;
    std::size_t true_records, false_records;
  };
  // Level 0 reports nothing, level 1 the atoms implied true, and level 2 those implied false as
  // well.
  for (Case k : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}}) {
    SCOPED_TRACE(k.level);
    Solver t(&v.m);
    t.deduction_level = k.level;
    for (const Term_* u : {pa, pb, pc, ab, ac}) {
      t.tell_atom(u);
    }
    t.push_constraint(pa, true);
    t.push_constraint(pc, false);
    const Term_* atom;
    bool neg;
    // Empties the queue of what the first two pushes left, so that the counts below belong to a =
    // b alone.
    while (t.get_next_implied(&atom, &neg)) {
    }
    std::size_t pos = 0;
    t.push_constraint(ab, true);
    std::size_t trues = 0, falses = 0;
    while (t.get_next_implied(&atom, &neg, &pos)) {
      // The position stored with a record is the stack size after the push that implied it;
      // nothing has been pushed since, so it equals the current size.
      EXPECT_EQ(pos, t.get_undo_size());
      if (atom == pb) {
        trues += !neg;
      }
      // P(c) was pushed false before the queue was emptied, so a = b gives no reason to report it
      // again; falses carries on into the second solver, and the expected total of 1 at level 2
      // comes from P(a) there.
      falses += atom == pc && neg;
    }
    EXPECT_EQ(trues, k.true_records);
    Solver u(&v.m);
    u.deduction_level = k.level;
    for (const Term_* w : {pa, pb, pc, ac}) {
      u.tell_atom(w);
    }
    u.push_constraint(pc, false);
    // a = c puts P(a) into the class of false with P(c), the mirror image of the case above.
    u.push_constraint(ac, true);
    while (u.get_next_implied(&atom, &neg)) {
      falses += atom == pa && neg;
    }
    EXPECT_EQ(falses, k.false_records);
  }
}

TEST_F(ClosureTest, MergingWithTrueQueuesEveryTermOfTheJoiningClass) {
  for (const Term_* t : {pa, pb, ab}) {
    s.tell_atom(t);
  }
  // P(a) and P(b) share a class before either has a value, so one push must queue the whole class
  // and not just the atom pushed, which is queued too.
  s.push_constraint(ab, true);
  drain();
  s.push_constraint(pa, true);
  auto got = drain();
  typedef std::set<std::pair<const Term_*, bool>> Records;
  Records want{{pa, false}, {pb, false}};
  EXPECT_EQ(Records(got.begin(), got.end()), want);
}

TEST_F(ClosureTest, UntoldTermsAreReportedNotCrashedOn) {
  const Term_* fa = v.app(f, {a});
  EXPECT_EQ(s.get_representative(fa), nullptr);
  // Filled beforehand to show that the call clears the vector for an untold term instead of
  // leaving the old content.
  std::vector<const Term_*> cls{fa};
  s.get_congruence_class(fa, cls);
  EXPECT_TRUE(cls.empty());
  EXPECT_TRUE(s.congruence_class_begin(fa) == s.congruence_class_end(fa));
  EXPECT_FALSE(s.unmergeable_terms(fa, a));
  long key = 0;
  EXPECT_FALSE(s.get_node_symbol_id(fa, key));

  std::size_t size = s.get_undo_size();
  EXPECT_EQ(euf_error_of([&] { s.node_of_term(fa, false); }), "EUF_SOLVER: term without a node (never told): (f _)");
  EXPECT_NE(euf_error_of([&] { s.push_constraint(pa, true); }), "<no error>");
  s.tell_atom(pa);
  size = s.get_undo_size();
  EXPECT_NE(euf_error_of([&] { s.push_constraint(pa, b, true); }), "<no error>");
  // A refused push must leave the stack as it was, with no half-recorded constraint, and the
  // solver must remain usable.
  EXPECT_EQ(s.get_undo_size(), size);
  EXPECT_TRUE(s.check());
}

TEST_F(ClosureTest, RepresentativesAndClassIteration) {
  const Term_* fa = v.app(f, {a});
  s.tell_atom(v.eq(fa, c));
  s.tell_atom(ab);
  s.push_constraint(fa, c, true);
  s.push_constraint(ab, true);
  std::vector<const Term_*> reps;
  s.get_all_representatives(&reps);
  for (std::size_t i = 1; i < reps.size(); ++i) {
    // Strictly rising ids mean the list is sorted and holds no representative twice.
    EXPECT_LT(reps[i - 1]->get_id(), reps[i]->get_id());
  }
  for (const Term_* t : {a, b, c, fa}) {
    EXPECT_EQ(std::count(reps.begin(), reps.end(), s.get_representative(t)), 1);
  }
  std::vector<const Term_*> cls;
  s.get_congruence_class(c, cls);
  // b is merged with a, and c with f(a); a class must list its own terms and none of the other's.
  EXPECT_EQ(std::set<const Term_*>(cls.begin(), cls.end()), (std::set<const Term_*>{fa, c}));
}

TEST_F(ClosureTest, RootSelectorDecidesTheSurvivor) {
  struct KeepSecond : zolt::euf::EqRootSelector {
    // Both arguments are references to the caller's pointers, so swapping them changes which node
    // survives the merge. With a and b merged, b must end up as the representative.
    void operator()(zolt::euf::EqNode*& root, zolt::euf::EqNode*& other) override { std::swap(root, other); }
  } sel;
  s.root_selector = &sel;
  s.tell_atom(ab);
  s.push_constraint(a, b, true);
  EXPECT_EQ(s.get_representative(a), b);
}

TEST_F(ClosureTest, DumpGoesToTheLoggerOnly) {
  zolt::Logger log;
  std::ostringstream text;
  log.set_stream(text);
  log.enable_section("EUF_SOLVER");
  s.set_logger(&log);
  s.tell_atom(ab);
  s.push_checkpoint();
  s.push_constraint(ab, true);
  // Standard output is captured around the dump, because a stray print there would not show up in
  // the logger's text.
  testing::internal::CaptureStdout();
  s.debug_dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::string d = text.str();
  // Searching backwards from position 0 can match only at the very start, so this also shows that
  // nothing was logged before the dump.
  EXPECT_EQ(d.rfind("EUF_SOLVER - BEGIN EUF DUMP\nUNDO STACK\n", 0), 0u) << d;
  EXPECT_NE(d.find("CHECKPOINT: --- 0 ---\n"), std::string::npos);
  EXPECT_NE(d.find("\nMERGE: "), std::string::npos);
  EXPECT_NE(d.find("\nCONGRUENCE CLASSES:\n"), std::string::npos);
  EXPECT_NE(d.find("END EUF DUMP\n"), std::string::npos);
  std::ostringstream node;
  node << s.node_of_term(a, false);
  EXPECT_NE(node.str().find("(TERM: a)"), std::string::npos);
  // Streaming a node pointer must print the node's text, the same as to_str, and not an address.
  EXPECT_EQ(s.node_of_term(a, false)->to_str(), node.str());
}

}  // namespace
}  // namespace euf_test
