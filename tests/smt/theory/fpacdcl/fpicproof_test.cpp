// Interval proofs: bound literals and their IEEE form (exhaustively on a
// small format, by folding), lemma sharing, the steps of an analysis, the
// printed forms, random analyses checked by the proof checker, and lemmas
// dumped as queries that z3 proves valid.

#include "fpic_test_model.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace {

// Member order matters here: dom and pm are built from the address of m, and x and y are made
// through m, so m has to be declared first. Destruction runs the other way, which lets pm drop its
// proofs while dom and m still exist.
class ProofTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, Fmt f = Fmt(8, 23)) {
    return m.make_constant(m.make_symbol(name, m.get_fp_type(f.exp_width, f.mant_width)));
  }
  const Term_* boolean(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  static IEEEFloat num(long n, Fmt f = Fmt(8, 23)) {
    return IEEEFloat::from_number(QNumber(n, 1), f, IEEEFloat::ROUND_EVEN);
  }
  static IEEEFloat bits(uint32_t b) { return from_pattern(b, Fmt(8, 23)); }
  const FpBoundElement* ge(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, true, v); }
  const FpBoundElement* le(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, false, v); }
  // Expected literals are compared by term address, so this relies on the term manager returning
  // one term for equal numerals.
  const Term_* number(const IEEEFloat& v) {
    return m.make_fp_bits_number(v.get_bits(), v.get_format().exp_width, v.get_format().mant_width);
  }
  // The checker reports a mismatch on standard output, so the text is captured: an empty result
  // means no complaint, and the verdict goes to ok. A null expected asks for the empty clause.
  // Captures cannot nest, so a caller must not already be capturing.
  std::string check_output(FpIntervalProof* root, std::vector<FpBoundLit>* expected, bool* ok) {
    ::testing::internal::CaptureStdout();
    *ok = pm.debug_check_unsat_proof(root, expected);
    return ::testing::internal::GetCapturedStdout();
  }

  TermManager m;
  FpIntervalDomain dom{&m};
  FpIntervalProofManager pm{&m, &dom};
  const Term_* x = var("x");
  const Term_* y = var("y");
};

TEST_F(ProofTest, PivotLiterals) {
  // An upper bound is stored as a negated lower bound on the next value up: x <= 1 becomes not (x
  // >= 0x3F800001), the pattern after 0x3F800000.
  const FpBoundLit up = pm.make_pivot_lit(le(x, num(1)), false);
  IEEEFloat next = num(1);
  next.packed_next(true);
  // The second word is the numeral's address with the negation in its lowest bit, hence the "| 1".
  EXPECT_EQ(up, (FpBoundLit{x, reinterpret_cast<uintptr_t>(number(next)) | 1}));
  EXPECT_EQ(up.to_str(), "~[" + std::to_string(x->get_id()) + " >= " + std::to_string(number(next)->get_id()) + "]");
  EXPECT_EQ(up.to_term_str(), "[x < " + number(next)->to_str() + "]");
  // Negating a lower bound needs no step to a neighbour, so the numeral stays 1 itself.
  EXPECT_EQ(pm.make_pivot_lit(ge(x, num(1)), true).to_term_str(), "[x < " + number(num(1))->to_str() + "]");
  // x <= +infinity always holds: above +infinity lies a NaN pattern, whose
  // negated literal would be false.
  const FpBoundLit top = pm.make_pivot_lit(le(x, bits(0x7F800000)), false);
  EXPECT_FALSE(top.negated());
  EXPECT_EQ(tlit_atom(top.to_lit(&m)), m.get_true_term());
  // With a null term the second word is an ordinary theory literal, and it prints as the id of its
  // atom instead of a bound.
  EXPECT_EQ((FpBoundLit{nullptr, mk_tlit(y, true)}.to_str()), "~" + std::to_string(y->get_id()));
  EXPECT_EQ(boundlit_Undef.to_str(), "tlit_Undef");
}

TEST_F(ProofTest, ToLitAtZeroAndNaN) {
  const Term_* pz = number(bits(0));
  const Term_* nz = number(bits(0x80000000));
  // NaN is the lowest value of the packed order, so x >= NaN excludes nothing and becomes the true
  // term. Its negation is the negated true term, not a separate false atom.
  const FpBoundLit ge_nan = pm.make_pivot_lit(ge(x, bits(0xFF800001)), false);
  EXPECT_EQ(ge_nan.to_lit(&m), mk_tlit(m.get_true_term()));
  EXPECT_EQ(ge_nan.negation().to_lit(&m), mk_tlit(m.get_true_term(), true));
  // The packed order puts -0 just below +0, but fp.leq holds between the two zeros in both
  // directions. Without the extra "x is not -0" the literal for x >= +0 would also accept -0.
  EXPECT_EQ(pm.make_pivot_lit(ge(x, bits(0)), false).to_lit(&m),
            mk_tlit(m.make_and(m.make_fp_le(pz, x), m.make_not(m.make_equal(x, nz)))));
  // For x >= -0 both zeros belong, so fp.leq alone is exact. The numeral is written as +0 even
  // though the bound was given as -0.
  EXPECT_EQ(pm.make_pivot_lit(ge(x, bits(0x80000000)), false).to_lit(&m), mk_tlit(m.make_fp_le(pz, x)));
  // Negating fp.leq also gives the right answer for NaN: fp.leq is false there, so the negation is
  // true, and NaN does lie below -3 in the packed order.
  EXPECT_EQ(pm.make_pivot_lit(ge(x, num(-3)), true).to_lit(&m), mk_tlit(m.make_fp_le(number(num(-3)), x), true));
}

// The truth of an atom over a, numerals, not, and, = and fp.leq with a at
// pattern x, from the model of the format: fp.leq is the order of places on
// the line (both zeros one place, NaN unordered), = the equality of patterns.
bool holds_at(TermManager& m, const Layout& lay, const Term_* a, uint64_t x, const Term_* t) {
  // A numeral's number is its bit pattern read as an integer, so the numerator is the pattern
  // itself and not the value it encodes.
  auto pattern_of = [&](const Term_* u) {
    if (u == a) return x;
    QNumber q;
    EXPECT_TRUE(m.is_number(u->get_symbol(), &q)) << u->to_str();
    return lay.canonical(mpz_get_ui(q.to_mpq().get_num_mpz_t()));
  };
  switch (m.get_tag(t->get_symbol())) {
    case SymbolTag::TRUE:
      return true;
    case SymbolTag::NOT:
      return !holds_at(m, lay, a, x, (*t)[0]);
    case SymbolTag::AND:
      // Just two conjuncts are read, which covers the conjunction built for a bound at +0. A
      // conjunction with more arguments would need a loop here.
      return holds_at(m, lay, a, x, (*t)[0]) && holds_at(m, lay, a, x, (*t)[1]);
    case SymbolTag::EQ:
      // Equality tells the zeros apart while fp.leq does not, and the +0 case depends on that
      // difference.
      return pattern_of((*t)[0]) == pattern_of((*t)[1]);
    case SymbolTag::FP_LE: {
      const uint64_t l = pattern_of((*t)[0]), r = pattern_of((*t)[1]);
      return !lay.is_nan(l) && !lay.is_nan(r) && lay.pos(l) <= lay.pos(r);
    }
    default:
      ADD_FAILURE() << "unexpected atom " << t->to_str();
      return false;
  }
}

// Every bound of (3, 3), both directions, at every value of x: the IEEE
// literal holds exactly when the bound holds in the packed order.
TEST_F(ProofTest, ToLitExhaustiveOnSmallFormat) {
  // The format has 7 bits, so 128 patterns, 14 of them NaN. Counting NaN once leaves 128 - 14 + 1
  // = 115 values, few enough to try every bound against every value.
  const Fmt f(3, 3);
  const SmallModel model(f);
  const Term_* a = var("a", f);
  const size_t n = model.values.size();
  for (size_t b = 0; b < n; ++b) {
    for (bool lower : {true, false}) {
      const TheoryLit l = pm.make_pivot_lit(dom.new_element(a, lower, model.values[b]), false).to_lit(&m);
      for (size_t p = 0; p < n; ++p) {
        // The comparison with the sign works as an exclusive or: a negated literal holds exactly
        // where its atom fails. Place p names the same value in model.order, as a pattern, and in
        // model.values, so the expected answer is a plain comparison of indices.
        const bool got = holds_at(m, model, a, model.order[p], tlit_atom(l)) != tlit_negated(l);
        ASSERT_EQ(got, lower ? p >= b : p <= b)
            << (lower ? "a >= " : "a <= ") << model.values[b].to_str() << " at " << model.values[p].to_str();
      }
    }
  }
}

TEST_F(ProofTest, LemmasAreShared) {
  FpIntervalLemma* l1 = pm.new_tlemma(ge(x, num(2)), ge(x, num(1)));
  FpIntervalLemma* l2 = pm.new_tlemma(ge(x, num(2)), ge(x, num(1)));
  EXPECT_EQ(l1, l2);
  // Three references: one for each of the two calls and one for the manager's own table of lemmas.
  EXPECT_EQ(l1->refcount, 3);
  EXPECT_EQ(pm.lemmas.size(), 1u);
  FpTLitConstraint c(mk_tlit(boolean("h")));
  const FpBoundElement* q = ge(y, num(0));
  FpIntervalLemma* a = pm.new_tlemma(q, {ge(x, num(1)), le(y, num(4)), ge(y, num(-2))}, &c);
  // The same premises in another order must find the same lemma, which works because the literals
  // are sorted before the lookup.
  FpIntervalLemma* b = pm.new_tlemma(q, {ge(y, num(-2)), ge(x, num(1)), le(y, num(4))}, &c);
  EXPECT_EQ(a, b);
  // The reason's literal is negated and always comes first, outside the sorted part, so the order
  // check below starts at the second literal.
  EXPECT_EQ(a->lits.front(), (FpBoundLit{nullptr, c.lit ^ 1}));
  EXPECT_TRUE(std::is_sorted(a->lits.begin() + 1, a->lits.end(), Lemma_lt));
  FpIntervalLemma* conflict = pm.new_tlemma(&dom.bottom, {ge(x, num(1))}, &c);
  // A bottom conclusion adds no literal, which leaves the negated reason and the one negated
  // premise.
  EXPECT_EQ(conflict->lits.size(), 2u);
  // Five releases for three lemmas: every call handed out its own reference, including those that
  // found an existing lemma.
  for (FpIntervalProof* p :
       {static_cast<FpIntervalProof*>(l1), static_cast<FpIntervalProof*>(l2), static_cast<FpIntervalProof*>(a),
        static_cast<FpIntervalProof*>(b), static_cast<FpIntervalProof*>(conflict)}) {
    proof::release(p);
  }
}

TEST_F(ProofTest, AnalysisSteps) {
  FpTLitConstraint h1(mk_tlit(boolean("h1"))), h2(mk_tlit(boolean("h2"), true));
  // With no finished analysis waiting, set_proof records the constraint as a hypothesis. After an
  // end_proof the same call would store that analysis instead.
  pm.set_proof(h1);
  pm.set_proof(h2);
  EXPECT_NE(dynamic_cast<FpIntervalHyp*>(pm.get_proof(&h1)), nullptr);

  // One step: its premise is the result.
  pm.begin_proof();
  pm.add_res_proof(0, &dom.bottom, &dom.bottom, h1, {ge(x, num(1))});
  FpIntervalProof* only = pm.chain[0].second;
  pm.end_proof();
  EXPECT_EQ(pm.current, only);
  // The step's clause is "not h1, or not x >= 1". The hypothesis removes h1, so the negated
  // premise is what remains.
  std::vector<FpBoundLit> want{pm.make_pivot_lit(ge(x, num(1)), true)};
  bool ok = false;
  EXPECT_EQ(check_output(pm.current, &want, &ok), "");
  EXPECT_TRUE(ok);

  // Marking: equal pivots add nothing, one lemma is queued once, and a
  // marking whose position gets no resolution step ends the chain.
  pm.begin_proof();
  pm.add_marking_proof(3, ge(x, num(2)), ge(x, num(2)));
  EXPECT_EQ(pm.pending.size(), 0u);
  pm.add_marking_proof(3, ge(x, num(2)), ge(x, num(1)));
  pm.add_marking_proof(3, ge(x, num(2)), ge(x, num(1)));
  pm.add_marking_proof(7, le(y, num(0)), le(y, num(5)));
  EXPECT_EQ(pm.pending.find(3)->second.size(), 1u);
  // Position 9 is the conflict and leaves "not x >= 1, or not y <= 5". The step at 3 first brings
  // in the queued lemma, giving "not x >= 2, or not y <= 5", and then x >= 2 itself, leaving "not
  // y <= 5".
  pm.add_res_proof(9, &dom.bottom, &dom.bottom, h2, {ge(x, num(1)), le(y, num(5))});
  pm.add_res_proof(3, ge(x, num(2)), ge(x, num(2)), h1, {});
  ASSERT_EQ(pm.chain.size(), 3u);
  pm.end_proof();
  auto* res = dynamic_cast<FpIntervalRes*>(pm.current);
  ASSERT_NE(res, nullptr);
  // The first proof is held apart from the chain, so three links mean four proofs in all. The
  // fourth is the lemma from position 7, added by end_proof, which turns "not y <= 5" into "not y
  // <= 0".
  ASSERT_EQ(res->chain.size(), 3u);
  EXPECT_EQ(res->chain.back().first, pm.make_pivot_lit(le(y, num(5)), false));
  want = {pm.make_pivot_lit(le(y, num(0)), true)};
  EXPECT_EQ(check_output(pm.current, &want, &ok), "");
  EXPECT_TRUE(ok);

  // Redundancy removal may hand over elements that die with the call: the
  // clause's y > 0 gives way to the weaker y >= -1.
  {
    IEEEFloat above_zero = num(0);
    // The element has to give the very literal the clause holds. "Not y <= 0" is stored as y >=
    // the next value after +0, so p is built at that value and not at 0.
    above_zero.packed_next(true);
    FpBoundElement p(y, true, above_zero), q(y, true, num(-1));
    const FpBoundElement* pp = &p;
    const FpBoundElement* qp = &q;
    pm.notify_redundant(pp, qp);
  }
  want = {pm.make_pivot_lit(ge(y, num(-1)), false)};
  EXPECT_EQ(check_output(pm.current, &want, &ok), "");
  EXPECT_TRUE(ok);
  FpBoundsConstraint learned;
  pm.set_proof(learned);
  // Storing the proof hands it to the constraint and clears current, so the next analysis starts
  // from nothing.
  EXPECT_EQ(pm.current, nullptr);

  // A bounds reason whose conclusion is weakened by a lemma.
  pm.begin_proof();
  // The reason proves y >= -1 but the step asks for y >= -2, so a bounds lemma has to join them. A
  // first step may also start from a real bound instead of bottom, and its conclusion then stays
  // in the clause.
  pm.add_res_proof(4, ge(y, num(-1)), ge(y, num(-2)), learned, {});
  pm.end_proof();
  want = {pm.make_pivot_lit(ge(y, num(-2)), false)};
  EXPECT_EQ(check_output(pm.current, &want, &ok), "");
  EXPECT_TRUE(ok);
}

TEST_F(ProofTest, RefusesMissingProofsAndSteps) {
  FpTLitConstraint h(mk_tlit(boolean("h")));
  FpBoundsConstraint b;
  EXPECT_THROW(pm.get_proof(&h), FpIntervalProofManager::error);
  // Unlike a literal constraint, a bounds constraint cannot stand as a hypothesis: it needs a
  // finished analysis to take.
  EXPECT_THROW(pm.set_proof(b), FpIntervalProofManager::error);
  pm.begin_proof();
  EXPECT_THROW(pm.end_proof(), FpIntervalProofManager::error);
  EXPECT_THROW(pm.notify_redundant(&dom.top, &dom.top), FpIntervalProofManager::error);
  EXPECT_THROW(pm.add_res_proof(0, &dom.bottom, &dom.bottom, h, {}), FpIntervalProofManager::error);
  // The refused step must leave nothing behind, or a later end_proof would accept a half-built
  // chain.
  EXPECT_TRUE(pm.chain.empty());
}

TEST_F(ProofTest, PrintedForms) {
  FpTLitConstraint h(mk_tlit(boolean("h")));
  pm.set_proof(h);
  pm.begin_proof();
  pm.add_marking_proof(1, ge(x, num(2)), ge(x, num(1)));
  pm.add_res_proof(2, &dom.bottom, &dom.bottom, h, {ge(x, num(1))});
  pm.add_res_proof(1, ge(x, num(2)), ge(x, num(2)), h, {});
  pm.end_proof();
  auto* r = dynamic_cast<FpIntervalRes*>(pm.current);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->chain.size(), 2u);
  std::ostringstream first, s0, s1, all;
  // The parts are dumped one level deep because that is how the enclosing RES prints them. The
  // whole text can then be put together from the parts and the pivots between them.
  r->first->debug_dump_rec(first, 1, false);
  r->chain[0].second->debug_dump_rec(s0, 1, false);
  r->chain[1].second->debug_dump_rec(s1, 1, false);
  pm.debug_dump_proof(pm.current, all, 0);
  EXPECT_EQ(all.str(), "(RES\n" + first.str() + " " + r->chain[0].first.to_str() + "\n" + s0.str() + " " +
                           r->chain[1].first.to_str() + "\n" + s1.str() + ")");
  EXPECT_EQ(s0.str().substr(0, 15), " (LEMMA-BOUNDS ");
  std::ostringstream hyp;
  pm.get_proof(&h)->debug_dump_rec(hyp, 0, true);
  EXPECT_EQ(hyp.str(), "(HYP h)");
  ::testing::internal::CaptureStdout();
  pm.debug_dump_proof(pm.current);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "BEGIN PROOF\n" + all.str() + "\nEND PROOF\n");

  // Both x literals cancel and h removes its own negation, so this analysis ends in the empty
  // clause, while the hypothesis alone still holds h and must fail the same check.
  bool ok = true;
  EXPECT_EQ(check_output(pm.current, nullptr, &ok), "");
  EXPECT_TRUE(ok);
  const std::string out = check_output(pm.get_proof(&h), nullptr, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out.substr(0, 24), "ERROR, expected: <empty>");
  // An ill-formed step fails the check: [h] holds no negated x >= 1.
  FpIntervalProof* hyp_ref = pm.get_proof(&h);
  // get_proof lends its reference while new_res takes over the ones it is given, so one is added
  // first. Releasing bad then gives back this reference and the lemma's.
  proof::incref(hyp_ref);
  FpIntervalProof* bad =
      pm.new_res(hyp_ref, pm.make_pivot_lit(ge(x, num(1)), false), pm.new_tlemma(ge(x, num(2)), ge(x, num(1))));
  std::vector<FpBoundLit> want{pm.make_pivot_lit(ge(x, num(2)), true)};
  EXPECT_NE(check_output(bad, &want, &ok).find("ERROR, expected: "), std::string::npos);
  EXPECT_FALSE(ok);
  proof::release(bad);
}

// Each reference is released once (the sanitizer build reports a leak or a
// second release): a proof taken from the manager outlives it, with the
// lemmas it shares with the manager's cache, and the steps of an unfinished
// analysis and a replaced proof go with the manager.
TEST_F(ProofTest, ReferencesOutliveTheManager) {
  auto p = std::make_unique<FpIntervalProofManager>(&m, &dom);
  FpTLitConstraint h(mk_tlit(boolean("h")));
  p->set_proof(h);
  p->set_proof(h);
  p->begin_proof();
  p->add_marking_proof(1, ge(x, num(2)), ge(x, num(1)));
  p->add_res_proof(2, &dom.bottom, &dom.bottom, h, {ge(x, num(1))});
  p->add_res_proof(1, ge(x, num(2)), ge(x, num(2)), h, {});
  p->end_proof();
  p->set_unsat_proof();
  FpIntervalProof* kept = p->get_unsat_proof();
  // This must come before the reset, since the manager gives up its own reference when it is
  // destroyed.
  proof::incref(kept);
  p->begin_proof();
  p->add_marking_proof(1, ge(x, num(3)), ge(x, num(1)));
  p->add_res_proof(2, &dom.bottom, &dom.bottom, h, {ge(x, num(1))});
  p.reset();
  // Only the reference taken above is left, so the manager released its share exactly once.
  EXPECT_EQ(kept->refcount, 1);
  bool ok = false;
  EXPECT_EQ(check_output(kept, nullptr, &ok), "");
  EXPECT_TRUE(ok);
  proof::release(kept);
}

// Random analyses of a trail of propagated bounds, each on its own term,
// reasons being hypotheses and premises either trail elements or weaker
// bounds on their terms (joined by marking lemmas), down to the empty clause.
TEST_F(ProofTest, RandomAnalysesDeriveTheEmptyClause) {
  const Fmt f(3, 3);
  const SmallModel model(f);
  const size_t nv = model.values.size();
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FPIC_PROOF_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    std::mt19937 rng(seed);
    FpIntervalProofManager p(&m, &dom);
    const size_t n = 2 + rng() % 10;
    std::vector<const FpBoundElement*> trail;
    std::vector<std::unique_ptr<FpTLitConstraint>> reasons;
    std::vector<std::vector<std::pair<size_t, const FpBoundElement*>>> uses;  // position, premise
    // Premises come only from positions below the one being explained, so the reasons form no
    // cycle and one backward walk can resolve them all.
    auto pick_uses = [&](size_t below) {
      std::vector<std::pair<size_t, const FpBoundElement*>> u;
      for (size_t j = 0; j < below; ++j) {
        if (rng() % 2) continue;
        const FpBoundElement* s = trail[j];
        size_t at = size_t(
            std::find_if(model.values.begin(), model.values.end(),
                         [&](const IEEEFloat& v) { return IEEEFloat::Packed(v) == IEEEFloat::Packed(s->value); }) -
            model.values.begin());
        // A weaker bound on the same term, or the element itself.
        size_t w = s->is_lower() ? at - rng() % (at + 1) : at + rng() % (nv - at);
        // w stays inside the table. With 115 values, a lower bound at place 10 moves to 0..10 and
        // an upper bound at place 10 to 10..114.
        u.push_back({j, dom.new_element(s->get_term(), s->is_lower(), model.values[w])});
      }
      return u;
    };
    // There is one more reason than there are trail elements: the one at index n explains the
    // conflict and has no bound of its own.
    for (size_t j = 0; j <= n; ++j) {
      const std::string name = std::string("s").append(std::to_string(seed)).append("_").append(std::to_string(j));
      if (j < n) trail.push_back(dom.new_element(var(name, f), rng() % 2, model.values[rng() % nv]));
      reasons.push_back(std::make_unique<FpTLitConstraint>(mk_tlit(boolean("h" + name), rng() % 2)));
      p.set_proof(*reasons.back());
      uses.push_back(pick_uses(j));
    }
    p.begin_proof();
    auto premises = [&](size_t j) {
      std::vector<const FpBoundElement*> ps;
      for (auto& u : uses[j]) ps.push_back(u.second);
      return ps;
    };
    std::vector<std::vector<const FpBoundElement*>> weak(n);
    std::vector<bool> needed(n, false);
    auto need = [&](size_t j) {
      for (auto& u : uses[j]) {
        needed[u.first] = true;
        weak[u.first].push_back(u.second);
      }
    };
    p.add_res_proof(n, &dom.bottom, &dom.bottom, *reasons[n], premises(n));
    need(n);
    // Going downwards means that every later user of element j has already recorded its need, so
    // weak[j] is complete when j is reached.
    for (size_t j = n; j-- > 0;) {
      if (!needed[j]) continue;
      // The markings must be queued before the step at the same position, because that step places
      // the waiting lemmas ahead of its own resolution.
      for (const FpBoundElement* w : weak[j]) p.add_marking_proof(j, trail[j], w);
      p.add_res_proof(j, trail[j], trail[j], *reasons[j], premises(j));
      need(j);
    }
    p.end_proof();
    p.set_unsat_proof();
    bool ok = false;
    ::testing::internal::CaptureStdout();
    ok = p.debug_check_unsat_proof(p.get_unsat_proof(), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << "seed " << seed << "\n" << out;
  }
}

bool have_z3() { return access("/usr/bin/z3", X_OK) == 0; }

TEST_F(ProofTest, DumpedLemmasAreNewFilesInTheNamedDirectory) {
  TeldTempDir dir("fpic_lemmas");
  ASSERT_TRUE(dir.made());
  // The reason is a real comparison, so its lemma holds in the theory: x >= 1 and y <= 1 leave no
  // room for x < y. A free boolean would make z3 answer sat.
  FpTLitConstraint h(mk_tlit(m.make_fp_lt(x, y)));
  pm.set_proof(h);
  pm.begin_proof();
  pm.add_marking_proof(1, ge(x, num(2)), ge(x, num(1)));
  pm.add_marking_proof(1, le(y, num(0)), le(y, num(1)));
  pm.add_res_proof(2, &dom.bottom, &dom.bottom, h, {ge(x, num(1)), le(y, num(1))});
  pm.end_proof();
  // Two bounds lemmas and the lemma of the conflict step are written; the hypothesis is not a
  // lemma and gets no file.
  EXPECT_EQ(pm.debug_dump_lemmas(pm.current, dir.path().string()), 3u);
  for (int i = 0; i < 3; ++i) {
    std::ifstream in(dir.path().string() + "/iclemma_" + std::to_string(i) + ".smt2");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind(";; lemma: ", 0), 0u) << i;
    EXPECT_NE(text.str().find("(check-sat)\n"), std::string::npos) << i;
    if (have_z3()) {
      // A file asks for a counterexample to its lemma, so unsat means valid. The whole output is
      // compared, so an extra line from the solver fails the test as well.
      EXPECT_EQ(smt_test::run_solver_lines("/usr/bin/z3 -smt2 -T:60", text.str()), std::vector<std::string>{"unsat"})
          << text.str();
    }
  }
  // A second dump does not overwrite, and a planted link is not followed.
  EXPECT_THROW(pm.debug_dump_lemmas(pm.current, dir.path().string()), FpIntervalProofManager::error);
  TeldTempDir other("fpic_lemmas_link");
  const std::string target = other.path().string() + "/target";
  // The target does not exist yet, so writing through the link would create it, and its absence
  // afterwards shows that the link was not followed.
  std::filesystem::create_symlink(target, other.path().string() + "/iclemma_0.smt2");
  EXPECT_THROW(pm.debug_dump_lemmas(pm.current, other.path().string()), FpIntervalProofManager::error);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_THROW(pm.debug_dump_lemmas(pm.current, dir.path().string() + "/missing"), FpIntervalProofManager::error);
}

// The lemma of two random bounds on one term, the first implying the
// second, is valid for z3 on QF_FP; a pair where it does not is not.
TEST_F(ProofTest, LemmasOfRandomImpliedBoundsAreValidForZ3) {
  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  const Fmt f(3, 3);
  const SmallModel model(f);
  const size_t nv = model.values.size();
  const Term_* a = var("a", f);
  std::mt19937 rng(11);
  int valid = 0, invalid = 0;
  for (int k = 0; k < 8; ++k) {
    const bool lower = rng() % 2;
    size_t i = rng() % nv, j = rng() % nv;
    // A lower bound implies those at or below its place, an upper bound those at or above. For
    // lower bounds, i = 5 and j = 3 gives an implication, while i = 3 and j = 5 does not.
    // new_tlemma builds the clause in both cases.
    const bool implies = lower ? j <= i : j >= i;
    FpIntervalLemma* l =
        pm.new_tlemma(dom.new_element(a, lower, model.values[i]), dom.new_element(a, lower, model.values[j]));
    // Each round needs its own directory, because each dump starts again at iclemma_0 and refuses
    // a name that exists.
    TeldTempDir dir("fpic_z3");
    ASSERT_EQ(pm.debug_dump_lemmas(l, dir.path().string()), 1u);
    std::ifstream in(dir.path().string() + "/iclemma_0.smt2");
    std::stringstream text;
    text << "(set-logic QF_FP)\n" << in.rdbuf();
    const auto answer = smt_test::run_solver_lines("/usr/bin/z3 -smt2 -T:60", text.str());
    EXPECT_EQ(answer, std::vector<std::string>{implies ? "unsat" : "sat"}) << text.str();
    (implies ? valid : invalid)++;
    proof::release(l);
  }
  EXPECT_GT(valid, 0);
}

}  // namespace
