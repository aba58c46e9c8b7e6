// The lemmas-on-demand array solver through the front in mode 1, over a
// model given as a map: write and extensionality lemmas, refinement lemmas
// of reads that meet, the level order, locality, and the front's mode-1
// answers.
#include "smt/dpll/theory_test_util.h"

#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/arrays/arrsolverinterface.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <map>
#include <memory>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::tlit_atom;

namespace {

// Model values from a map, always pending; terms without an entry are
// their own value (constants) or built from their arguments' values.
struct LodMapComputer : zolt::arr::ModelComputer {
  std::map<const Term_*, const Term_*> values;
  std::vector<const Term_*> notified;
  bool compute() override { return true; }
  const Term_* operator()(const Term_* t) override {
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
  }
  void notify(const Term_* t) override { notified.push_back(t); }
  int get_hint(const Term_*) override { return -1; }
  const Term_* get_base_array_value(const Type*) override { return nullptr; }
};

// Terms may appear in every group of a fixed list, else in none.
struct LodGroups : zolt::itp::AtomClassifier {
  std::map<const Term_*, std::vector<int>> groups;
  std::vector<int> get_compatible_groups(const Term_* t, bool) override {
    auto it = groups.find(t);
    return it == groups.end() ? std::vector<int>{} : it->second;
  }
};

struct LodTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<zolt::EufSolverInterface> euf;
  std::unique_ptr<zolt::ArrSolverInterface> arr;
  LodMapComputer mc;
  const Type* A = t.m.get_array_type(t.U, t.U);
  const Term_* a = t.cnst("a", A);
  const Term_* b = t.cnst("b", A);
  const Term_* i = t.cnst("i", t.U);
  const Term_* j = t.cnst("j", t.U);
  const Term_* k = t.cnst("k", t.U);
  const Term_* e = t.cnst("e", t.U);
  const Term_* x = t.cnst("x", t.U);
  const Term_* y = t.cnst("y", t.U);
  const Term_* u0 = t.cnst("u0", t.U);
  const Term_* u1 = t.cnst("u1", t.U);
  const Term_* v1 = t.cnst("v1", t.U);
  const Term_* v2 = t.cnst("v2", t.U);

  void make() {
    cfg.theory.arr.mode = 1;
    euf = std::make_unique<zolt::EufSolverInterface>(&cfg.theory.euf, &t.m);
    arr = std::make_unique<zolt::ArrSolverInterface>(&cfg.theory.arr, &t.m, euf.get());
    arr->set_model_computer(&mc);
  }
  const Term_* eq(const Term_* p, const Term_* q) { return t.m.make_equal(p, q); }
  const Term_* wr(const Term_* m, const Term_* i, const Term_* v) { return t.m.make_array_write(m, i, v); }
  const Term_* rd(const Term_* m, const Term_* i) { return zolt::arr::make_read(&t.m, m, i); }
  void tell(std::initializer_list<const Term_*> atoms) {
    for (const Term_* p : atoms) {
      euf->tell_atom(p);
      EXPECT_TRUE(arr->tell_atom(p).second);
    }
  }
  std::vector<std::vector<TheoryLit>> take() {
    std::vector<std::vector<TheoryLit>> out;
    while (arr->has_lemmas()) {
      out.emplace_back();
      arr->get_lemma(out.back());
    }
    return out;
  }
  std::vector<std::vector<TheoryLit>> check() {
    EXPECT_TRUE(arr->check(false));
    return take();
  }
};

TEST_F(LodTest, ArrayEqualityRegisteredTwiceGivesOneWitnessAndOneLemma) {
  const Term_* ab = eq(a, b);
  // A user symbol with the witness's name is never taken for it.
  const Term_* user = t.cnst(std::string(".array_witness").append(std::to_string(ab->get_id())).c_str(), t.U);
  make();
  tell({ab});
  tell({ab});
  auto lemmas = take();
  ASSERT_EQ(lemmas.size(), 1u);
  ASSERT_EQ(lemmas[0].size(), 2u);
  const Term_* re = tlit_atom(lemmas[0][0]);
  EXPECT_TRUE(zolt::tlit_negated(lemmas[0][0]));
  EXPECT_EQ(lemmas[0][1], mk_tlit(ab));
  const Term_* w = re->get_child(0)->get_child(1);
  EXPECT_NE(w, user);
  EXPECT_EQ(std::string(w->get_symbol()->get_name()).rfind(".array_witness", 0), 0u);
  EXPECT_EQ(re, eq(rd(b, w), rd(a, w)));
  EXPECT_EQ(std::count(mc.notified.begin(), mc.notified.end(), w), 1);
  // Retracted and told again, the equality keeps its witness.
  arr->retract_atom(ab);
  arr->retract_atom(ab);
  arr->pop_backtrack_point();
  tell({ab});
  lemmas = take();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(tlit_atom(lemmas[0][0]), re);
  EXPECT_EQ(arr->get_stats()[1], std::make_pair(std::string("ext lemmas added"), std::string("2")));
}

TEST_F(LodTest, WriteLemmasComeFirstLastRegisteredFirst) {
  make();
  const Term_* w1 = wr(a, i, e);
  const Term_* w2 = wr(b, j, x);
  tell({eq(a, b), eq(w1, b), eq(w2, a)});
  // Two reads of a that disagree at one index value, for a refinement
  // lemma beside them.
  mc.values = {{i, u0}, {j, u1}, {k, u0}, {rd(a, k), v1}, {rd(a, i), v2}};
  tell({eq(rd(a, k), y), eq(rd(a, i), y)});
  EXPECT_TRUE(arr->check(false));
  auto lemmas = take();
  // Two write lemmas, three extensionality lemmas (every atom here is an
  // equality between arrays), then the refinement lemma.
  ASSERT_EQ(lemmas.size(), 6u);
  EXPECT_EQ(lemmas[0], std::vector<TheoryLit>{mk_tlit(eq(rd(w2, j), x))});
  EXPECT_EQ(lemmas[1], std::vector<TheoryLit>{mk_tlit(eq(rd(w1, i), e))});
  EXPECT_EQ(lemmas[2][1], mk_tlit(eq(w2, a)));
  EXPECT_EQ(lemmas[3][1], mk_tlit(eq(w1, b)));
  EXPECT_EQ(lemmas[4][1], mk_tlit(eq(a, b)));
  EXPECT_EQ(lemmas[5], (std::vector<TheoryLit>{mk_tlit(eq(k, i), true), mk_tlit(eq(rd(a, k), rd(a, i)))}));
  EXPECT_EQ(arr->get_stats(), (zolt::TheorySolver::Stats{{"write lemmas added", "2"},
                                                         {"ext lemmas added", "3"},
                                                         {"refinement lemmas added", "1"},
                                                         {"euf conflicts", "0"}}));
}

TEST_F(LodTest, ReadsMeetingWithDifferentValues) {
  make();
  const Term_* raj = rd(a, j);
  const Term_* rai = rd(a, i);
  ASSERT_LT(raj->get_id(), rai->get_id());
  tell({eq(raj, x), eq(rai, y)});
  mc.values = {{i, u0}, {j, u0}, {raj, v1}, {rai, v2}};
  EXPECT_EQ(check(), (std::vector<std::vector<TheoryLit>>{{mk_tlit(eq(j, i), true), mk_tlit(eq(raj, rai))}}));
  // Equal read values, or different index values, are no conflict.
  mc.values[rai] = v1;
  EXPECT_TRUE(check().empty());
  mc.values = {{i, u0}, {j, u1}, {raj, v1}, {rai, v2}};
  EXPECT_TRUE(check().empty());
  // Reads the EUF closure has made equal are equal, whatever values the
  // model gives them; else a lemma already satisfied would come again.
  mc.values = {{i, u0}, {j, u0}, {raj, v1}, {rai, v2}};
  const Term_* same = eq(raj, rai);
  euf->tell_atom(same);
  ASSERT_TRUE(euf->assume(mk_tlit(same)));
  ASSERT_TRUE(euf->check(false));
  EXPECT_TRUE(check().empty());
}

TEST_F(LodTest, ReadAcrossAWriteKeepsItsIndexLiteralInEveryLemma) {
  for (bool known : {false, true}) {
    SCOPED_TRACE(known);
    make();
    const Term_* w = wr(a, k, e);
    const Term_* raj = rd(a, j);
    const Term_* rwi = rd(w, i);
    tell({eq(raj, x), eq(rwi, y), eq(w, b)});
    // Once j = k is a known atom and i = k is not, the lemma uses j = k.
    if (known) {
      tell({eq(j, k)});
    }
    take();
    // read(a, j) is assumed first and reaches the write before read(w, i).
    arr->assume(mk_tlit(eq(raj, x)));
    arr->new_decision_level();
    arr->assume(mk_tlit(eq(rwi, y)));
    mc.values = {{i, u0}, {j, u0}, {k, u1}, {raj, v1}, {rwi, v2}};
    const std::vector<TheoryLit> want{mk_tlit(known ? eq(j, k) : eq(i, k)), mk_tlit(eq(j, i), true),
                                      mk_tlit(eq(raj, rwi))};
    // The same model twice gives the same lemma twice: the index literal
    // chosen for the first lemma is not dropped from the second, which
    // would make it say read(a, j) = read(w, i) whenever j = i.
    for (int round = 0; round < 2; ++round) {
      auto lemmas = check();
      ASSERT_EQ(lemmas.size(), 1u) << round;
      EXPECT_EQ(lemmas[0], want) << round;
    }
    // A read whose index value is the write's index value does not pass.
    mc.values[i] = u1;
    mc.values[j] = u1;
    EXPECT_TRUE(check().empty());
  }
}

TEST_F(LodTest, ConstantArraysAndTrailEqualities) {
  make();
  const Term_* c = t.m.make_array_const(A, e);
  const Term_* rb = rd(b, i);
  const Term_* ab = eq(a, b);
  const Term_* bc = eq(b, c);
  tell({eq(rb, x), ab, bc});
  take();
  mc.values = {{i, u0}, {rb, v1}, {e, v2}};
  // b = c on the trail takes the read to the constant array.
  arr->assume(mk_tlit(bc));
  auto lemmas = check();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0], (std::vector<TheoryLit>{mk_tlit(bc, true), mk_tlit(eq(e, rb))}));
  // Reads of a and b meet across a = b.
  const Term_* ra = rd(a, j);
  tell({eq(ra, y)});
  mc.values[j] = u0;
  mc.values[ra] = v2;
  mc.values[e] = v1;
  arr->new_decision_level();
  arr->assume(mk_tlit(ab));
  lemmas = check();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0].front(), mk_tlit(ab, true));
  EXPECT_EQ(lemmas[0].back(), mk_tlit(eq(ra, rb)));
  arr->cancel_until(0);
  mc.values[ra] = v1;
  EXPECT_TRUE(check().empty());
}

TEST_F(LodTest, LazyLemmasStopAtTheFirstRefinement) {
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy);
    cfg.theory.arr.lazy_lemmas = lazy;
    make();
    const Term_* r1 = rd(a, i);
    const Term_* r2 = rd(a, j);
    const Term_* r3 = rd(b, i);
    const Term_* r4 = rd(b, j);
    tell({eq(r1, x), eq(r2, y), eq(r3, x), eq(r4, y)});
    // Levels: r2 and r4 at 1, r1 at 2, r3 without one; each change of
    // level runs the queue, which finds one conflict per run.
    arr->new_decision_level();
    arr->assume(mk_tlit(eq(r2, y)));
    arr->assume(mk_tlit(eq(r4, y)));
    arr->new_decision_level();
    arr->assume(mk_tlit(eq(r1, x)));
    mc.values = {{i, u0}, {j, u0}, {r1, v1}, {r2, v2}, {r3, v1}, {r4, v2}};
    auto lemmas = check();
    ASSERT_EQ(lemmas.size(), lazy ? 1u : 2u);
    EXPECT_EQ(lemmas[0].back(), mk_tlit(eq(r2, r1)));
  }
}

TEST_F(LodTest, LocalLemmasOnlyWithinOneGroup) {
  cfg.interpolation = true;
  make();
  const Term_* raj = rd(a, j);
  const Term_* rai = rd(a, i);
  tell({eq(raj, x), eq(rai, y)});
  mc.values = {{i, u0}, {j, u0}, {raj, v1}, {rai, v2}};
  // An approximate check asks for local lemmas; without a classifier no
  // refinement lemma is kept.
  EXPECT_TRUE(arr->check(true));
  EXPECT_TRUE(check().empty());
  LodGroups g;
  arr->set_classifier(&g);
  g.groups = {{raj, {1}}, {rai, {1, 2}}, {eq(j, i), {2}}};
  // j = i fits no group of the reads: it is split through the value u0 of j.
  auto lemmas = check();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0],
            (std::vector<TheoryLit>{mk_tlit(eq(j, u0), true), mk_tlit(eq(u0, i), true), mk_tlit(eq(raj, rai))}));
  g.groups[eq(j, i)] = {1};
  lemmas = check();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0], (std::vector<TheoryLit>{mk_tlit(eq(j, i), true), mk_tlit(eq(raj, rai))}));
  // After an abstract-model request the lemmas need not be local.
  arr->set_classifier(nullptr);
  arr->build_abstract_model();
  EXPECT_EQ(check().size(), 1u);
}

TEST(ArrLodLevels, LevelOrderIsAStrictWeakOrder) {
  Terms t;
  std::vector<const Term_*> reads;
  zolt::hsh::HashMap<const Term_*, int> levels;
  const int lv[] = {-1, 0, 2, -1, 0, 2, 1};
  for (int n = 0; n < 7; ++n) {
    reads.push_back(t.cnst(std::string("r").append(std::to_string(n)).c_str(), t.U));
    levels[reads.back()] = lv[n];
  }
  reads.push_back(t.cnst("r_none", t.U));
  zolt::arr::ArraySolverLOD::TermLevelLt lt{&levels};
  for (const Term_* p : reads) {
    EXPECT_FALSE(lt(p, p));
    for (const Term_* q : reads) {
      if (p != q) {
        EXPECT_NE(lt(p, q), lt(q, p));
      }
      for (const Term_* r : reads) {
        if (lt(p, q) && lt(q, r)) {
          EXPECT_TRUE(lt(p, r));
        }
      }
    }
  }
  // Reads without a level come after every other read.
  EXPECT_TRUE(lt(reads[2], reads[0]));
  EXPECT_TRUE(lt(reads.back(), reads[0]));
}

TEST_F(LodTest, FrontAnswersInModeOne) {
  make();
  EXPECT_EQ(arr->equal_in_model(a, b), zolt::l_Undef);
  zolt::itp::EqItpMap eqs(&t.m);
  EXPECT_EQ(error_of<zolt::TheorySolver::error>([&] { arr->split_mixed_proof(nullptr, nullptr, eqs); }),
            "arr: proof splitting not supported");
  EXPECT_EQ(arr->get_stats(), (zolt::TheorySolver::Stats{{"write lemmas added", "0"},
                                                         {"ext lemmas added", "0"},
                                                         {"refinement lemmas added", "0"},
                                                         {"euf conflicts", "0"}}));
  // Without array terms nothing is taken and no check adds a lemma.
  EXPECT_EQ(arr->tell_atom(eq(i, j)), std::make_pair(false, true));
  EXPECT_TRUE(check().empty());
  // With the EUF theory off the solver runs its own EUF solver, whose
  // conflicts it reports.
  cfg.theory.euf.enabled = false;
  make();
  tell({eq(i, j), eq(j, k)});
  arr->assume(mk_tlit(eq(i, j)));
  arr->assume(mk_tlit(eq(j, k)));
  EXPECT_TRUE(arr->check(false));
  const Term_* ab = eq(a, b);
  const Term_* ba = eq(b, t.cnst("c", A));
  const Term_* ac = eq(a, t.cnst("c", A));
  tell({ab, ba, ac});
  arr->assume(mk_tlit(ab));
  arr->assume(mk_tlit(ba));
  arr->assume(mk_tlit(ac, true));
  EXPECT_FALSE(arr->check(true));
  std::vector<TheoryLit> conflict;
  arr->get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 3u);
  EXPECT_EQ(arr->get_stats()[3].second, "1");
}

}  // namespace
