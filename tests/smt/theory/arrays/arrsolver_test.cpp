// The array solver and its front driven directly over the EUF theory
// solver's closure: registration and write lemmas, the readiness rule, read
// propagation, extensionality with its filters and limit, models, proofs.
#include "smt/dpll/theory_test_util.h"

#include "smt/itp/classifier.h"
#include "smt/itp/proofmanager.h"
#include "smt/terms/polaritychecker.h"
#include "smt/theory/arrays/arrsolverinterface.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::tlit_atom;
using zolt::tlit_negated;

namespace {

// Values from a map; the default array value is const(dflt).
struct MapComputer : zolt::arr::ModelComputer {
  std::map<const Term_*, const Term_*> values;
  const Term_* base = nullptr;
  std::vector<const Term_*> notified;
  bool compute() override { return false; }
  const Term_* operator()(const Term_* t) override {
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
  }
  void notify(const Term_* t) override { notified.push_back(t); }
  int get_hint(const Term_*) override { return -1; }
  const Term_* get_base_array_value(const Type*) override { return base; }
};

struct ArrTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<zolt::EufSolverInterface> euf;
  std::unique_ptr<zolt::ArrSolverInterface> arr;
  const Type* A = t.m.get_array_type(t.U, t.U);
  const Term_* a = t.cnst("a", A);
  const Term_* b = t.cnst("b", A);
  const Term_* c = t.cnst("c", A);
  const Term_* i = t.cnst("i", t.U);
  const Term_* j = t.cnst("j", t.U);
  const Term_* j2 = t.cnst("j2", t.U);
  const Term_* e = t.cnst("e", t.U);
  const Term_* x = t.cnst("x", t.U);
  const Term_* y = t.cnst("y", t.U);

  void make() {
    euf = std::make_unique<zolt::EufSolverInterface>(&cfg.theory.euf, &t.m);
    arr = std::make_unique<zolt::ArrSolverInterface>(&cfg.theory.arr, &t.m, euf.get());
  }
  const Term_* eq(const Term_* p, const Term_* q) { return t.m.make_equal(p, q); }
  const Term_* wr(const Term_* m, const Term_* k, const Term_* v) { return t.m.make_array_write(m, k, v); }
  const Term_* rd(const Term_* m, const Term_* k) { return zolt::arr::make_read(&t.m, m, k); }
  void tell(std::initializer_list<const Term_*> atoms) {
    for (const Term_* p : atoms) {
      euf->tell_atom(p);
      arr->tell_atom(p);
    }
  }
  void assume(const Term_* atom, bool value) {
    ASSERT_TRUE(euf->assume(mk_tlit(atom, !value)));
    ASSERT_TRUE(euf->check(false));
  }
  std::vector<std::vector<TheoryLit>> take() {
    std::vector<std::vector<TheoryLit>> out;
    while (arr->has_lemmas()) {
      out.emplace_back();
      arr->get_lemma(out.back());
    }
    return out;
  }
  // The complete check that follows an abstract-model request.
  std::vector<std::vector<TheoryLit>> complete_check() {
    arr->build_abstract_model();
    EXPECT_TRUE(arr->check(false));
    return take();
  }
  std::set<const Term_*> sides(TheoryLit l) { return {tlit_atom(l)->get_child(0), tlit_atom(l)->get_child(1)}; }
};

TEST_F(ArrTest, WriteLemmaQueuedOnceAndAgainAfterRetraction) {
  make();
  const Term_* w = wr(a, i, e);
  const Term_* atom = eq(w, b);
  tell({atom});
  arr->tell_atom(atom);
  std::vector<TheoryLit> lits;
  ASSERT_TRUE(arr->has_lemmas());
  zolt::TheoryLemmaInfo info = arr->get_lemma(lits);
  EXPECT_EQ(lits, std::vector<TheoryLit>{mk_tlit(eq(rd(w, i), e))});
  EXPECT_EQ(info.lemma, static_cast<const void*>(w));
  EXPECT_FALSE(arr->has_lemmas());
  // Approximate checks do nothing even when a lemma is due; a complete
  // check takes it, with an abstract model or without one (the theory
  // manager asks for none while it knows no interface terms).
  arr->retract_lemma(info.lemma);
  EXPECT_TRUE(arr->check(true));
  EXPECT_FALSE(arr->has_lemmas());
  EXPECT_TRUE(arr->check(false));
  auto again = take();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], lits);
  arr->retract_lemma(info.lemma);
  again = complete_check();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], lits);
  // Retracting one of the two registrations keeps the write registered.
  arr->retract_atom(atom);
  EXPECT_TRUE(complete_check().empty());
  arr->retract_lemma(nullptr);
  EXPECT_EQ(arr->get_stats()[0], std::make_pair(std::string("write lemmas added"), std::string("3")));
}

TEST_F(ArrTest, ReadsAcrossAWriteGetAPathLemma) {
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    cfg.theory.arr.lazy_lemmas = lazy;
    make();
    const Term_* w = wr(a, i, e);
    const Term_* r1 = rd(a, j);
    const Term_* r2 = rd(w, j2);
    const Term_* jj = eq(j, j2);
    tell({eq(r1, x), eq(r2, y), jj, eq(w, b)});
    take();
    assume(jj, true);
    auto lemmas = complete_check();
    ASSERT_EQ(lemmas.size(), lazy ? 1u : 2u);
    for (const auto& l : lemmas) {
      ASSERT_EQ(l.size(), 3u);
      EXPECT_EQ(sides(l[0]), (std::set<const Term_*>{r1, r2}));
      EXPECT_EQ(l[1], mk_tlit(jj, true));
      EXPECT_FALSE(tlit_negated(l[2]));
      EXPECT_TRUE(sides(l[2]) == (std::set<const Term_*>{j, i}) || sides(l[2]) == (std::set<const Term_*>{j2, i}));
    }
    // With the write's index in the read's index class, nothing crosses.
    make();
    tell({eq(r1, x), eq(r2, y), jj, eq(i, j), eq(w, b)});
    take();
    assume(jj, true);
    assume(eq(i, j), true);
    EXPECT_TRUE(complete_check().empty());
  }
}

TEST_F(ArrTest, ConstantArrayLemmas) {
  const Term_* cx = t.m.make_array_const(A, x);
  const Term_* cy = t.m.make_array_const(A, y);
  // A read on an array equal to a constant array reads its value.
  make();
  const Term_* r = rd(a, j);
  tell({eq(a, cx), eq(r, e)});
  assume(eq(a, cx), true);
  auto lemmas = complete_check();
  ASSERT_EQ(lemmas.size(), 1u);
  const Term_* array_eq = tlit_atom(lemmas[0][0]);
  EXPECT_TRUE(tlit_negated(lemmas[0][0]));
  EXPECT_EQ(sides(lemmas[0][0]), (std::set<const Term_*>{a, cx}));
  EXPECT_EQ(lemmas[0][1], mk_tlit(eq(x, r)));
  EXPECT_TRUE(t.m.is_equality(array_eq->get_symbol()));
  EXPECT_EQ(arr->get_stats()[3].second, "1");
  // Two constant arrays of different values joined by a write: each
  // search queues the mirror lemma, the lazy check one.
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    cfg.theory.arr.lazy_lemmas = lazy;
    make();
    const Term_* w = wr(cx, i, e);
    // The write's own read already holds y: no read over a constant.
    tell({eq(w, cy), eq(x, y), eq(rd(w, i), y)});
    take();
    assume(eq(w, cy), true);
    assume(eq(x, y), false);
    assume(eq(rd(w, i), y), true);
    lemmas = complete_check();
    ASSERT_EQ(lemmas.size(), lazy ? 1u : 2u);
    EXPECT_EQ(sides(lemmas[0][0]), (std::set<const Term_*>{x, y}));
    EXPECT_FALSE(tlit_negated(lemmas[0][0]));
    EXPECT_EQ(lemmas[0][1], mk_tlit(eq(w, cy), true));
  }
  // Two constant arrays of one class, with no write between them:
  // congruence does not make their values equal, the lemma must.
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    cfg.theory.arr.lazy_lemmas = lazy;
    make();
    tell({eq(a, cx), eq(a, cy), eq(x, y)});
    take();
    assume(eq(a, cx), true);
    assume(eq(a, cy), true);
    assume(eq(x, y), false);
    lemmas = complete_check();
    ASSERT_FALSE(lemmas.empty());
    EXPECT_EQ(sides(lemmas[0][0]), (std::set<const Term_*>{x, y}));
    EXPECT_FALSE(tlit_negated(lemmas[0][0]));
  }
}

// Compatible unless one side mentions the term kept apart.
struct KeepApart : zolt::itp::AtomClassifier {
  const Term_* apart = nullptr;
  bool are_compatible(const Term_* p, const Term_* q, bool) override { return p != apart && q != apart; }
};

TEST_F(ArrTest, LocalLemmasDropPathsWithoutCompatibleSubstitutes) {
  cfg.interpolation = true;
  make();
  KeepApart cls;
  arr->set_classifier(&cls);
  const Term_* w = wr(a, i, e);
  const Term_* r1 = rd(a, j);
  const Term_* r2 = rd(w, j2);
  const Term_* jj = eq(j, j2);
  tell({eq(r1, x), eq(r2, y), jj, eq(w, b)});
  std::vector<TheoryLit> lits;
  // Lemmas of a complete check right after an abstract model may be
  // non-local; local ones ask the theory manager to classify new atoms.
  arr->build_abstract_model();
  arr->check(true);
  EXPECT_EQ(arr->get_lemma(lits).flags, 9u);
  assume(jj, true);
  // The write index has no compatible substitute: the path lemma is dropped.
  cls.apart = i;
  arr->build_abstract_model();
  arr->new_decision_level();
  arr->check(false);
  EXPECT_FALSE(arr->has_lemmas());
  cls.apart = nullptr;
  arr->build_abstract_model();
  arr->check(false);
  ASSERT_TRUE(arr->has_lemmas());
  EXPECT_EQ(arr->get_lemma(lits).flags, 1u);
}

TEST_F(ArrTest, FrugalModeInstantiatesEachWriteAndIndexOnce) {
  cfg.theory.arr.mode = 2;
  make();
  const Term_* w = wr(a, i, e);
  tell({eq(rd(a, j), x), eq(rd(w, i), y), eq(w, b)});
  take();
  auto lemmas = complete_check();
  // read(a, j) gives one lemma; read(w, i) reads at the write's own index.
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0], (std::vector<TheoryLit>{mk_tlit(eq(j, i)), mk_tlit(eq(rd(a, j), rd(w, j)))}));
  EXPECT_TRUE(complete_check().empty());
}

TEST_F(ArrTest, ExtensionalityBetweenDisequalArrays) {
  make();
  const Term_* w = wr(a, i, e);
  const Term_* ab = eq(a, w);
  // The atom occurs both ways in the input: its falsity needs a witness.
  zolt::PolarityChecker pc(&t.m);
  pc.add_literal(ab, false);
  pc.add_literal(ab, true);
  arr->set_polarity_checker(&pc);
  tell({ab});
  take();
  assume(ab, false);
  auto lemmas = complete_check();
  ASSERT_EQ(lemmas.size(), 1u);
  ASSERT_EQ(lemmas[0].size(), 2u);
  EXPECT_EQ(lemmas[0][0], mk_tlit(ab));
  const Term_* ra = tlit_atom(lemmas[0][1]);
  ASSERT_TRUE(tlit_negated(lemmas[0][1]));
  const Term_* k = ra->get_child(0)->get_child(1);
  EXPECT_EQ(std::string(k->get_symbol()->get_name()), ".idx" + std::to_string(ab->get_id()));
  EXPECT_EQ(sides(lemmas[0][1]), (std::set<const Term_*>{rd(a, k), rd(w, k)}));
  EXPECT_TRUE(complete_check().empty());
  // Local lemmas only: no extensionality.
  make();
  tell({ab});
  take();
  assume(ab, false);
  arr->get_arr_solver()->set_ready(true);
  arr->get_arr_solver()->set_only_local_lemmas(true);
  arr->check(false);
  EXPECT_FALSE(arr->has_lemmas());
  // Disequal arrays unrelated by writes over an infinite index sort can
  // always differ somewhere: no lemma.
  make();
  tell({eq(a, b)});
  assume(eq(a, b), false);
  EXPECT_TRUE(complete_check().empty());
}

TEST_F(ArrTest, PolarityFilterSkipsOnlyPositiveSeparations) {
  const Term_* w = wr(a, i, e);
  const Term_* ab = eq(a, w);
  for (bool both : {false, true}) {
    SCOPED_TRACE(both);
    make();
    zolt::PolarityChecker pc(&t.m);
    pc.add_literal(ab, false);
    if (both) {
      pc.add_literal(ab, true);
    }
    arr->set_polarity_checker(&pc);
    tell({ab});
    take();
    // No conflict was ever recorded: the separating atom is still found.
    assume(ab, false);
    EXPECT_EQ(complete_check().size(), both ? 1u : 0u);
    cfg.theory.arr.enable_ext_polarity = false;
    EXPECT_EQ(complete_check().size(), both ? 0u : 1u);
    cfg.theory.arr.enable_ext_polarity = true;
  }
}

TEST_F(ArrTest, ExtensionalityIndexNeverTakesOverAUserSymbol) {
  make();
  const Term_* w = wr(a, i, e);
  const Term_* ab = eq(a, w);
  const Term_* user = t.cnst((".idx" + std::to_string(ab->get_id())).c_str(), t.U);
  tell({ab});
  take();
  assume(ab, false);
  auto lemmas = complete_check();
  ASSERT_EQ(lemmas.size(), 1u);
  const Term_* k = tlit_atom(lemmas[0][1])->get_child(0)->get_child(1);
  EXPECT_NE(k, user);
  EXPECT_EQ(k->get_symbol()->get_output_type(), t.U);
}

TEST_F(ArrTest, ArgumentConditionAndItsLimit) {
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({A}, t.U));
  MapComputer mc;
  for (int limit : {0, 1, 2}) {
    SCOPED_TRACE(limit);
    cfg.theory.arr.lazy_lemmas = true;
    cfg.theory.arr.max_ext_lemmas = limit;
    make();
    // Without a model computer, unrelated arrays over an infinite index
    // sort are never paired.
    tell({eq(t.m.make_term(f, {a}), x), eq(t.m.make_term(f, {b}), x), eq(t.m.make_term(f, {c}), y)});
    EXPECT_TRUE(complete_check().empty());
    cfg.model_generation = true;
    arr->set_model_computer(&mc);
    cfg.model_generation = false;
    // Three pairs meet under f; a limit of n lets n through.
    EXPECT_EQ(complete_check().size(), limit == 0 ? 3u : static_cast<std::size_t>(limit));
  }
  cfg.theory.arr.lazy_lemmas = false;
  cfg.theory.arr.enable_ext_arg = false;
  make();
  cfg.model_generation = true;
  arr->set_model_computer(&mc);
  tell({eq(t.m.make_term(f, {a}), x), eq(t.m.make_term(f, {b}), x)});
  EXPECT_TRUE(complete_check().empty());
}

TEST_F(ArrTest, ReadsOnTheBowtieRepresentativeAreNoWitness) {
  make();
  const Term_* w = wr(a, i, e);
  const Term_* ab = eq(a, w);
  // The reads are at the write's index: no read-over-write lemma is due.
  const Term_* differ = eq(rd(a, j), rd(w, j));
  tell({ab, eq(i, j), differ});
  take();
  assume(ab, false);
  assume(eq(i, j), true);
  assume(differ, false);
  EXPECT_EQ(complete_check().size(), 1u);
}

TEST_F(ArrTest, ModelBuilderWritesOneValuePerIndex) {
  make();
  MapComputer mc;
  const Term_* v = t.cnst("v", t.U);
  const Term_* d = t.cnst("d", t.U);
  mc.base = t.m.make_array_const(A, d);
  const Term_* r1 = rd(a, i);
  const Term_* r2 = rd(a, j);
  const Term_* r3 = rd(a, x);
  mc.values = {{i, v}, {j, v}, {x, e}, {r1, y}, {r2, y}, {r3, d}};
  tell({eq(r1, r2), eq(r3, y)});
  zolt::arr::ModelBuilder mb(&t.m, &mc, euf->get_solver());
  EXPECT_EQ(mb.get_value(a), nullptr);
  for (const Term_* r : {r1, r2, r3}) {
    mb.add_read(r, a);
  }
  mb.build_model();
  // Two reads at one index value give one write; the read whose value is
  // the default element gives none.
  EXPECT_EQ(mb.get_value(a), t.m.make_array_write(mc.base, v, y));
  EXPECT_EQ(mb.get_value(i), nullptr);
  // A class without reads takes its base value.
  mb.add_base_value(t.m.make_array_const(A, e), b);
  tell({eq(b, c)});
  mb.build_model();
  EXPECT_EQ(mb.get_value(b), t.m.make_array_const(A, e));
  EXPECT_EQ(mb.get_value(c), mc.base);
}

TEST_F(ArrTest, LogsInItsSection) {
  make();
  zolt::Logger lg;
  std::ostringstream os;
  lg.set_stream(os);
  lg.set_verbosity(5);
  lg.enable_section("ARR");
  arr->set_logger(&lg);
  const Term_* w = wr(a, i, e);
  tell({eq(rd(w, j), x), eq(rd(a, j), y)});
  take();
  complete_check();
  arr->retract_atom(eq(rd(a, j), y));
  arr->is_alien(w);
  const std::string text = os.str();
  for (const char* want : {"ARR - tell_atom: ", "ARR - LEMMA: [ ",
                           "ARR - propagating read: ", "ARR - is_native: ", "ARR - remove_term: remove array read:"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want;
  }
}

// Counts what the evaluator asks of the model.
struct AskingComputer : MapComputer {
  std::vector<const Term_*> asked;
  const Term_* operator()(const Term_* t) override {
    asked.push_back(t);
    return MapComputer::operator()(t);
  }
};

TEST_F(ArrTest, ModelEvaluatorRewritesBottomUp) {
  AskingComputer mc;
  zolt::hsh::HashMap<const Term_*, const Term_*> cache;
  zolt::arr::ModelEvaluator ev(&t.m, cache, mc);
  zolt::TermVisitor<zolt::arr::ModelEvaluator> walk(&ev, true);
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.U, t.I}, t.U));
  const Term_* one = t.m.make_number(1);
  const Term_* ite = t.m.make_term_ite(t.cnst("p", t.B), x, y);
  mc.values = {{i, e}};
  // f(i, 1) becomes f(e, 1); the number is never asked about.
  const Term_* fi = t.m.make_term(f, {i, one});
  walk.visit(fi, true);
  EXPECT_EQ(cache[fi], t.m.make_term(f, {e, one}));
  EXPECT_EQ(std::count(mc.asked.begin(), mc.asked.end(), one), 0);
  // An if-then-else without a value is itself; its branches are not visited.
  const Term_* fite = t.m.make_term(f, {ite, one});
  walk.visit(fite, true);
  EXPECT_EQ(cache[ite], ite);
  EXPECT_EQ(cache.find(x), cache.end());
  EXPECT_EQ(cache[fite], fite);
}

TEST_F(ArrTest, FrontAnswersAndProofs) {
  cfg.theory.arr.mode = 0;
  cfg.proof_generation = true;
  make();
  EXPECT_STREQ(arr->get_name(), "arr");
  EXPECT_TRUE(arr->should_own(eq(a, b)));
  EXPECT_FALSE(arr->should_own(eq(i, j)));
  EXPECT_TRUE(arr->is_alien(eq(i, j)));
  EXPECT_FALSE(arr->is_alien(eq(a, b)));
  EXPECT_FALSE(arr->is_alien(rd(a, i)));
  EXPECT_FALSE(arr->is_alien(a));
  EXPECT_TRUE(arr->is_alien(t.cnst("p", t.B)));
  std::vector<TheoryLit> conflict{mk_tlit(i)};
  EXPECT_TRUE(arr->assume(mk_tlit(eq(a, b))));
  arr->get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 1u);

  const Term_* w = wr(a, i, e);
  tell({eq(w, b)});
  std::vector<TheoryLit> lits;
  arr->get_lemma(lits);
  zolt::proof::Proof* p = arr->get_lemma_proof(nullptr);
  ASSERT_NE(p, nullptr);
  zolt::ProofManager pm(&t.m, nullptr, nullptr, nullptr);
  zolt::ExternalProof* x1 = arr->get_external_proof(&pm, p);
  ASSERT_NE(x1, nullptr);
  EXPECT_EQ(std::string(x1->get_name()), "arr-write");
  ASSERT_EQ(x1->get_arity(), 2u);
  EXPECT_EQ(x1->get_child(0), pm.get_term_proof(w));
  EXPECT_EQ(x1->get_child(1), pm.get_term_proof(i));
  EXPECT_EQ(arr->get_external_proof(&pm, nullptr), nullptr);
  zolt::proof::release(p);
}

}  // namespace
