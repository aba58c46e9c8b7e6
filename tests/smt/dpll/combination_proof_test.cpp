// Theory-combination proofs: export as "nelson-oppen" nodes, splitting into
// A and B chains with the equality-interpolation map, combination
// interpolants, the classifier errors, and lemma atoms given decision
// dependencies and interpolation groups.
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/theoryatomclassifier.h"

#include <map>
#include <memory>

using namespace theory_test;
using zolt::DpllSolver;
using zolt::TheoryEq;
using zolt::TheoryManager;
using zolt::dpll::proof::TheoryProof;
using zolt::proof::TheoryCombinationChain;

namespace combination_proof {

// A proof of the scripted solver: its interpolant, its export name, and
// for a mixed one the split record it leaves for its equality.
struct LeafProof : zolt::proof::Proof {
  std::string name;
  const Term_* itp = nullptr;
  const Term_* eq = nullptr;  // set: the proof is mixed
  zolt::itp::EqItpInfo rec;
  const Term_* itp_b = nullptr;
};

struct ComboSolver : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  std::pair<zolt::proof::Proof*, zolt::proof::Proof*> split_mixed_proof(zolt::itp::TheoryAtomClassifier*,
                                                                        zolt::proof::Proof* p,
                                                                        zolt::itp::EqItpMap& eqs) override {
    auto leaf = static_cast<LeafProof*>(p);
    if (!leaf->eq) {
      return {zolt::proof::incref(p), nullptr};
    }
    eqs.insert(leaf->eq, leaf->rec);
    auto a = new LeafProof;
    a->name = leaf->name + "A";
    a->itp = leaf->itp;
    auto b = new LeafProof;
    b->name = leaf->name + "B";
    b->itp = leaf->itp_b;
    return {a, b};
  }
  const Term_* get_theory_interpolant(zolt::itp::TheoryAtomClassifier*, zolt::proof::Proof* p) override {
    return static_cast<LeafProof*>(p)->itp;
  }
  zolt::ExternalProof* get_external_proof(zolt::ProofManager* pm, zolt::proof::Proof* p) override {
    // Record names must outlive the manager: the leaf's name is looked
    // up among the fixed ones.
    const std::string& name = static_cast<LeafProof*>(p)->name;
    for (const char* known : {"conflict", "p1", "p2"}) {
      if (name == known) {
        return pm->new_ExternalProof(known, 0, nullptr);
      }
    }
    return nullptr;
  }
};

// Term status by table (2 for the rest); records the grouping calls.
struct TableClassifier : zolt::itp::AtomClassifier {
  std::map<const Term_*, int> status;
  std::vector<int> groups;
  std::vector<std::string> calls;
  int get_term_status(const Term_* t) override {
    auto it = status.find(t);
    return it == status.end() ? 2 : it->second;
  }
  std::vector<int> get_compatible_groups(const Term_*, bool) override { return groups; }
  void add_atom(int var, int group) override {
    calls.push_back("add " + std::to_string(var) + " " + std::to_string(group));
  }
  void add_atom_to_same_groups(int var, int other) override {
    calls.push_back("same " + std::to_string(var) + " " + std::to_string(other));
  }
};

struct QueryClassifier : zolt::itp::TheoryAtomClassifier {
  explicit QueryClassifier(zolt::itp::AtomClassifier* c) : TheoryAtomClassifier(c) {}
  std::map<const Term_*, int> status;
  int classify_atom(const Term_* t) const override {
    auto it = status.find(t);
    return it == status.end() ? zolt::itp::AB_MIXED : it->second;
  }
};

// An EUF slot that hands out scripted lemmas with their records.
struct LemmaSource : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  std::vector<std::pair<std::vector<TheoryLit>, zolt::TheoryLemmaInfo>> lemmas;
  bool has_lemmas() override { return !lemmas.empty(); }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front().first;
    zolt::TheoryLemmaInfo info = lemmas.front().second;
    lemmas.erase(lemmas.begin());
    return info;
  }
};

struct CombinationTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<DpllSolver> e;
  std::unique_ptr<TheoryManager> tm;
  ComboSolver* la = nullptr;
  LemmaSource* euf = nullptr;
  TableClassifier atoms;
  const Term_* x = t.cnst("x", t.U);
  const Term_* y = t.cnst("y", t.U);
  const Term_* z = t.cnst("z", t.U);
  const Term_* w = t.cnst("w", t.U);

  void SetUp() override {
    e = std::make_unique<DpllSolver>(&cfg.dpll, &t.m);
    auto factory = [&](int i, zolt::Configuration::Theory* c, TermManager* m, DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (i == 0) {
        return {euf = new LemmaSource(m, "euf"), true};
      }
      if (i == 1) {
        return {la = new ComboSolver(m, "la"), true};
      }
      return zolt::default_theory_solver_factory(i, c, m, d, made);
    };
    tm = std::make_unique<TheoryManager>(&cfg.theory, &t.m, e.get(), factory);
    e->set_theory_manager(tm.get());
  }
  TheoryProof* leaf(const std::string& name, const Term_* itp = nullptr) {
    auto p = new LeafProof;
    p->name = name;
    p->itp = itp;
    return new TheoryProof(la, p);
  }
  TheoryProof* mixed(const std::string& name, const Term_* eq, zolt::itp::EqItpInfo rec, const Term_* ia,
                     const Term_* ib) {
    auto p = new LeafProof;
    p->name = name;
    p->itp = ia;
    p->itp_b = ib;
    p->eq = eq;
    p->rec = rec;
    return new TheoryProof(la, p);
  }
  const Term_* eq_atom(const Term_* a, const Term_* b) { return zolt::make_interface_equality(&t.m, a, b); }
  const Term_* boolc(const char* n) { return t.cnst(n, t.B); }
  // A theory proof over a chain, as a solver would wrap it.
  TheoryProof* wrap(TheoryCombinationChain* c) { return new TheoryProof(la, c); }
};

}  // namespace combination_proof

using combination_proof::CombinationTest;
using combination_proof::QueryClassifier;

TEST_F(CombinationTest, ChainsExportAsNelsonOppenWithConflictThenLeafAndProofPerEquality) {
  zolt::ProofManager pm(&t.m, nullptr, tm.get(), nullptr);
  auto name = [](const zolt::ExternalProof* x) { return std::string(x->get_name() ? x->get_name() : "<leaf>"); };
  TheoryProof* none = wrap(new TheoryCombinationChain(leaf("conflict")));
  zolt::ExternalProof* x0 = tm->get_external_proof(&pm, none);
  ASSERT_NE(x0, nullptr);
  EXPECT_EQ(name(x0), "nelson-oppen");
  ASSERT_EQ(x0->get_arity(), 1u);
  EXPECT_EQ(name(x0->get_child(0)), "conflict");

  auto chain = new TheoryCombinationChain(leaf("conflict"));
  chain->add_to_chain(new TheoryEq(x, y), leaf("p1"));
  chain->add_to_chain(new TheoryEq(z, w), leaf("p2"));
  TheoryProof* two = wrap(chain);
  zolt::ExternalProof* x2 = tm->get_external_proof(&pm, two);
  ASSERT_NE(x2, nullptr);
  ASSERT_EQ(x2->get_arity(), 5u);
  EXPECT_EQ(name(x2->get_child(0)), "conflict");
  EXPECT_EQ(x2->get_child(1)->get_term(), eq_atom(x, y));
  EXPECT_EQ(name(x2->get_child(2)), "p1");
  EXPECT_EQ(x2->get_child(3)->get_term(), eq_atom(z, w));
  EXPECT_EQ(name(x2->get_child(4)), "p2");

  // The chain's record is cached: asked again, nothing is built.
  const std::size_t nodes = pm.num_records();
  EXPECT_EQ(tm->get_external_proof(&pm, two), x2);
  EXPECT_EQ(pm.num_records(), nodes);

  // A part without an export makes the whole chain have none.
  auto broken = new TheoryCombinationChain(leaf("conflict"));
  broken->add_to_chain(new TheoryEq(x, y), leaf("none"));
  TheoryProof* b = wrap(broken);
  EXPECT_EQ(tm->get_external_proof(&pm, b), nullptr);
  for (TheoryProof* p : {none, two, b}) {
    zolt::proof::release(p);
  }
}

TEST_F(CombinationTest, SplittingAChainKeepsTheCallersRecordsAndSplitsMixedEqualities) {
  tm->set_classifier(&atoms);
  atoms.status[x] = 0;
  atoms.status[y] = 1;
  QueryClassifier q{&atoms};
  const Term_* exy = eq_atom(x, y);
  const Term_* other = eq_atom(x, w);
  zolt::itp::EqItpMap eqs(&t.m);
  // The caller's record for x = y is not the one this split makes, and
  // stays; the unrelated one stays too.
  eqs.insert(exy, {x, y, w});
  eqs.insert(other, {x, w, y});

  auto chain = new TheoryCombinationChain(leaf("conflict"));
  chain->add_to_chain(new TheoryEq(x, y), mixed("p1", exy, {x, y, z}, nullptr, nullptr));
  chain->add_to_chain(new TheoryEq(w, z), leaf("p2"));
  TheoryProof* whole = wrap(chain);
  auto [a, b] = tm->split_mixed_proof(&q, whole, eqs);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);  // the conflict is A-pure
  EXPECT_EQ(a->solver(), la);
  auto ac = dynamic_cast<TheoryCombinationChain*>(a->proof());
  ASSERT_NE(ac, nullptr);
  ASSERT_EQ(ac->chain().size(), 3u);
  auto same = [](const TheoryEq* e, const Term_* l, const Term_* r) {
    return (e->lhs() == l && e->rhs() == r) || (e->lhs() == r && e->rhs() == l);
  };
  EXPECT_TRUE(same(ac->chain()[0].first, x, z));
  EXPECT_TRUE(same(ac->chain()[1].first, y, z));
  EXPECT_TRUE(same(ac->chain()[2].first, z, w));
  for (const auto& link : ac->chain()) {
    // Ordered copies: the smaller identifier first.
    EXPECT_LT(link.first->lhs()->get_id(), link.first->rhs()->get_id());
  }
  EXPECT_EQ(static_cast<combination_proof::LeafProof*>(ac->chain()[0].second->proof())->name, "p1A");
  EXPECT_EQ(static_cast<combination_proof::LeafProof*>(ac->chain()[1].second->proof())->name, "p1B");
  EXPECT_EQ(eqs.find(exy)->C_term, w);
  EXPECT_EQ(eqs.find(other)->C_term, y);
  // Equalities without a variable are classified by their arguments'
  // status.
  EXPECT_EQ(q.classify(x, false), zolt::itp::A_LOCAL);
  EXPECT_EQ(q.classify(y, false), zolt::itp::B_LOCAL);
  zolt::proof::release(a);

  // A mixed conflict gives a B chain over the same equalities.
  zolt::itp::EqItpMap fresh(&t.m);
  auto chain2 = new TheoryCombinationChain(mixed("c", eq_atom(y, z), {y, z, x}, nullptr, nullptr));
  chain2->add_to_chain(new TheoryEq(z, w), leaf("p2"));
  TheoryProof* whole2 = wrap(chain2);
  auto [a2, b2] = tm->split_mixed_proof(&q, whole2, fresh);
  ASSERT_NE(b2, nullptr);
  auto bc = dynamic_cast<TheoryCombinationChain*>(b2->proof());
  ASSERT_NE(bc, nullptr);
  ASSERT_EQ(bc->chain().size(), 1u);
  EXPECT_TRUE(same(bc->chain()[0].first, z, w));
  // One part, held by both chains.
  auto a2c = dynamic_cast<TheoryCombinationChain*>(a2->proof());
  ASSERT_NE(a2c, nullptr);
  EXPECT_EQ(a2c->chain()[0].second, bc->chain()[0].second);
  EXPECT_EQ(bc->chain()[0].second->refcount, 2);
  EXPECT_NE(fresh.find(eq_atom(y, z)), nullptr);
  for (TheoryProof* p : std::vector<TheoryProof*>{whole, whole2, a2, b2}) {
    zolt::proof::release(p);
  }
}

TEST_F(CombinationTest, CombinationInterpolantsJoinEqualitiesByTheirColour) {
  tm->set_classifier(&atoms);
  QueryClassifier q{&atoms};
  const Term_* i0 = boolc("i0");
  const Term_* i1 = boolc("i1");
  const Term_* i2 = boolc("i2");
  const Term_* i3 = boolc("i3");
  q.status[eq_atom(x, y)] = zolt::itp::B_LOCAL;
  q.status[eq_atom(z, w)] = zolt::itp::A_LOCAL;

  auto chain = new TheoryCombinationChain(leaf("conflict", i0));
  chain->add_to_chain(new TheoryEq(x, y), leaf("p1", i1));
  chain->add_to_chain(new TheoryEq(z, w), leaf("p2", i2));
  TheoryProof* p = wrap(chain);
  EXPECT_EQ(tm->get_theory_interpolant(&q, p), t.m.make_or(t.m.make_and(i0, i1), i2));
  zolt::proof::release(p);

  // A mixed equality enters through its two halves, x = z (A) and y = z (B).
  q.status[eq_atom(x, z)] = zolt::itp::A_LOCAL;
  q.status[eq_atom(y, z)] = zolt::itp::B_LOCAL;
  auto split = new TheoryCombinationChain(leaf("conflict", i0));
  split->add_to_chain(new TheoryEq(x, y), mixed("p1", eq_atom(x, y), {x, y, z}, i1, i3));
  TheoryProof* ps = wrap(split);
  EXPECT_EQ(tm->get_theory_interpolant(&q, ps), t.m.make_and(t.m.make_or(i0, i1), i3));
  zolt::proof::release(ps);

  // An equality neither side may hold.
  auto bad = new TheoryCombinationChain(leaf("conflict", i0));
  bad->add_to_chain(new TheoryEq(x, w), leaf("p", i1));
  TheoryProof* pb = wrap(bad);
  EXPECT_EQ(error_of<zolt::Exception>([&] { tm->get_theory_interpolant(&q, pb); }),
            "AB-mixed TheoryEq has not been split");
  zolt::proof::release(pb);
}

TEST_F(CombinationTest, WithoutAnAtomClassifierSplittingAndInterpolatingFail) {
  QueryClassifier q{&atoms};
  zolt::itp::EqItpMap eqs(&t.m);
  TheoryProof* p = wrap(new TheoryCombinationChain(leaf("conflict")));
  EXPECT_EQ(error_of<zolt::Exception>([&] { tm->split_mixed_proof(&q, p, eqs); }), "no AtomClassifier available");
  EXPECT_EQ(error_of<zolt::Exception>([&] { tm->get_theory_interpolant(&q, p); }), "no AtomClassifier available");
  zolt::proof::release(p);
}

TEST_F(CombinationTest, NewLemmaAtomsFollowTheirSourceAndJoinItsGroups) {
  tm->set_classifier(&atoms);
  atoms.groups = {1, 3};
  const Term_* src = t.pred("src", x);
  int sv = -1;
  e->make_proxy(src, &sv);
  e->set_decision_var(sv, false);
  zolt::TheoryLemmaInfo dep;
  dep.flags = zolt::TLEMMA_DEP | zolt::TLEMMA_CLASSIFY;
  dep.source_term = src;
  // No flag asks for groups: with a classifier set the manager gives them
  // to every lemma's new atoms, whichever theory made it.
  zolt::TheoryLemmaInfo grouped;
  grouped.flags = zolt::TLEMMA_PROBLEM;
  const Term_* n1 = t.pred("n1", x);
  const Term_* n2 = t.pred("n2", x);
  euf->lemmas.push_back({{mk_tlit(n1)}, dep});
  euf->lemmas.push_back({{mk_tlit(n2), mk_tlit(n1)}, grouped});

  std::vector<zolt::dpll::Lit> out;
  bool problem = false, permanent = false;
  ASSERT_TRUE(tm->has_lemmas());
  tm->get_lemma(out, &problem, &permanent);
  const int v1 = e->proxy_for_term(n1);
  EXPECT_FALSE(e->is_decision_var(v1));
  e->set_decision_var(sv, true);
  EXPECT_TRUE(e->is_decision_var(v1));  // follows its source
  ASSERT_TRUE(tm->has_lemmas());
  tm->get_lemma(out, &problem, &permanent);
  const int v2 = e->proxy_for_term(n2);
  EXPECT_TRUE(e->is_decision_var(v2));
  // Only new atoms are grouped: by the source, or by their own groups.
  EXPECT_EQ(atoms.calls,
            (std::vector<std::string>{"same " + std::to_string(v1) + " " + std::to_string(sv),
                                      "add " + std::to_string(v2) + " 1", "add " + std::to_string(v2) + " 3"}));
}
