// Proof records and their exporter over hand-built proofs of an engine's
// clauses; the copy-on-write literal sets; pivot recycling on small proofs
// whose result is known, through the simplifier and through the engine's
// proof request, and its failure on a foreign node.
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/prooflitset.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/proofsimplifier.h"
#include "smt/terms/termmanager.h"

#include "smt/dpll/proof_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt {
namespace {

using dpll::Lit;
using dpll::mk_lit;
using dpll::neg;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using proof::ProofLitSet;
using proof::ProofSimplifier;

// An engine whose stored refutation a test can set.
struct PxEngine : DpllSolver {
  using DpllSolver::DpllSolver;
  void set_unsat_proof(proof::Proof* p) {
    release_unsat_proof();
    unsat_proof = p;
  }
};

struct PxFixture : ::testing::Test {
  PxFixture() { engine = std::make_unique<PxEngine>(&cfg.dpll, &m); }
  // The engine variable of a fresh Boolean constant.
  int atom_var(const std::string& n, const Term_** term = nullptr) {
    const Term_* t = m.make_constant(m.make_symbol(n, m.get_bool_type()));
    int v = -1;
    engine->make_proxy(t, &v);
    if (term) {
      *term = t;
    }
    return v;
  }
  ClauseHyp* hyp(std::vector<Lit> lits) { return new ClauseHyp(dpll::Clause_new(false, 0, lits, false, false)); }

  TermManager m;
  Configuration cfg;
  std::unique_ptr<PxEngine> engine;
};

std::string px_name(const ExternalProof* x) { return x->is_term() ? "<leaf>" : x->get_name(); }

TEST_F(PxFixture, RecordsOfHypothesesAndChains) {
  const Term_* tx = nullptr;
  const Term_* ty = nullptr;
  const int x = atom_var("x", &tx);
  const int y = atom_var("y", &ty);
  const int f = engine->new_var();  // an engine variable with no atom
  ClauseHyp* h1 = hyp({mk_lit(x), mk_lit(y, true), mk_lit(f)});
  ClauseHyp* h2 = hyp({mk_lit(f, true)});
  ClauseHyp* h3 = hyp({mk_lit(x, true)});
  ClauseHyp* h4 = hyp({mk_lit(y)});
  auto* root = new BooleanResolutionChain(h1);
  root->add_to_chain(mk_lit(f, true), h2);
  root->add_to_chain(mk_lit(x, true), h3);
  root->add_to_chain(mk_lit(y), h4);
  {
    ProofManager pm(&m, engine.get(), nullptr, root);
    EXPECT_EQ(root->refcount, 2);
    ExternalProof* r = pm.get();
    ASSERT_NE(r, nullptr);
    const uint64_t next = pm.next_id();
    const std::size_t records = pm.num_records();
    EXPECT_EQ(pm.get(), r) << "the same record";
    EXPECT_EQ(pm.next_id(), next) << "and nothing created";
    EXPECT_EQ(pm.num_records(), records);
    EXPECT_EQ(r->get_id(), next - 1) << "the root is finished last";

    // The step on f has no pivot leaf and no premise: 1 + 2 * 2.
    EXPECT_EQ(px_name(r), "res-chain");
    ASSERT_EQ(r->get_arity(), 5u);
    EXPECT_EQ(r->get_term(), nullptr);
    EXPECT_EQ(r->get_child(5), nullptr);
    const ExternalProof* c1 = r->get_child(0);
    EXPECT_EQ(px_name(c1), "clause-hyp");
    ASSERT_EQ(c1->get_arity(), 2u) << "f is left out";
    const ExternalProof* lx = c1->get_child(0);
    EXPECT_TRUE(lx->is_term());
    EXPECT_EQ(lx->get_term(), tx);
    EXPECT_EQ(lx->get_name(), nullptr);
    EXPECT_EQ(lx->get_arity(), 0u);
    EXPECT_EQ(lx->get_child(0), nullptr);
    EXPECT_EQ(c1->get_child(1)->get_term(), m.make_not(ty));
    // Pivots are atoms, never negated, and an atom has one leaf.
    EXPECT_EQ(r->get_child(1), lx);
    EXPECT_EQ(r->get_child(2), pm.find_in_cache(h3));
    EXPECT_EQ(pm.find_in_cache(h3)->get_child(0)->get_term(), m.make_not(tx));
    EXPECT_NE(pm.find_in_cache(h3)->get_child(0), lx);
    EXPECT_EQ(r->get_child(3)->get_term(), ty);
    EXPECT_EQ(r->get_child(4), pm.find_in_cache(h4));
    ASSERT_NE(pm.find_in_cache(h2), nullptr) << "exported, though no child of the chain";
    EXPECT_EQ(pm.find_in_cache(h2)->get_arity(), 0u) << "no mapped literal";

    // Ids are unique and below the next one.
    std::vector<bool> used(next, false);
    std::vector<const ExternalProof*> todo{r};
    while (!todo.empty()) {
      const ExternalProof* n = todo.back();
      todo.pop_back();
      ASSERT_GT(n->get_id(), 0u);
      ASSERT_LT(n->get_id(), next);
      used[n->get_id()] = true;
      for (std::size_t i = 0; i < n->get_arity(); ++i) {
        todo.push_back(n->get_child(i));
      }
    }
    // The creator lets the proof go: the manager's references keep
    // every exported node, so records and cache stay meaningful.
    proof::release(root);
    EXPECT_EQ(h2->refcount, 2);
    EXPECT_EQ(pm.get(), r);
    EXPECT_EQ(pm.find_in_cache(h4)->get_child(0)->get_term(), ty);
  }
}

TEST_F(PxFixture, UnusedManagerOnlyReleasesTheRoot) {
  ClauseHyp* h = hyp({mk_lit(atom_var("x"))});
  {
    ProofManager pm(&m, engine.get(), nullptr, h);
    EXPECT_EQ(h->refcount, 2);
    EXPECT_EQ(pm.num_records(), 0u);
  }
  EXPECT_EQ(h->refcount, 1);
  proof::release(h);
  ProofManager none(&m, nullptr, nullptr, nullptr);
  EXPECT_EQ(none.get(), nullptr);
  // Rule records copy their children and keep the name pointer.
  static const char* const rule = "my-rule";
  ExternalProof* leaf = none.get_term_proof(m.get_true_term());
  ExternalProof* kids[] = {leaf, leaf};
  ExternalProof* r = none.new_ExternalProof(rule, 2, kids);
  kids[0] = nullptr;
  EXPECT_EQ(r->get_name(), rule);
  EXPECT_EQ(r->get_child(0), leaf);
  EXPECT_EQ(none.new_ExternalProof(rule, 0, nullptr)->get_arity(), 0u);
  EXPECT_EQ(none.get_term_proof(m.get_true_term()), leaf);
  EXPECT_EQ(leaf->get_id(), 1u);
  EXPECT_EQ(r->get_id(), 2u);
}

TEST(ProofLitSets, SortedSharedCopyOnWrite) {
  auto lits = [](const ProofLitSet& s) { return std::vector<Lit>(s.begin(), s.end()); };
  ProofLitSet s;
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(s.find(3));
  s.erase(3);
  s.clear();
  EXPECT_EQ(s.share_count(), 0u) << "no storage for changes that change nothing";
  for (Lit l : {5, 2, 9, 2}) {
    s.insert(l);
  }
  EXPECT_EQ(lits(s), (std::vector<Lit>{2, 5, 9}));
  std::size_t pos = 7;
  EXPECT_FALSE(s.do_find(6, pos));
  EXPECT_EQ(pos, 2u);

  ProofLitSet t = s;
  EXPECT_TRUE(t.shares_with(s));
  EXPECT_EQ(s.share_count(), 2u);
  t.insert(5);
  t.erase(4);
  EXPECT_TRUE(t.shares_with(s)) << "nothing changed, nothing copied";
  t.insert(4);
  EXPECT_FALSE(t.shares_with(s));
  EXPECT_EQ(s.share_count(), 1u);
  EXPECT_EQ(lits(s), (std::vector<Lit>{2, 5, 9}));
  EXPECT_EQ(lits(t), (std::vector<Lit>{2, 4, 5, 9}));

  ProofLitSet u;
  u.insert(t);
  EXPECT_TRUE(u.shares_with(t)) << "uniting into an empty set shares";
  u.insert(s);
  EXPECT_EQ(lits(u), (std::vector<Lit>{2, 4, 5, 9}));
  EXPECT_EQ(lits(t), (std::vector<Lit>{2, 4, 5, 9}));
  ProofLitSet v;
  v.insert(7);
  u.insert(v);
  EXPECT_EQ(lits(u), (std::vector<Lit>{2, 4, 5, 7, 9}));

  struct Case {
    std::vector<Lit> mine, other;
    Lit keep;
    std::vector<Lit> want;
  };
  const std::vector<Case> cases = {
      {{2, 4, 9}, {4, 5}, 9, {4, 9}},     // keep after every literal of other
      {{2, 4, 9}, {}, 2, {2}},            // other empty
      {{2, 4, 9}, {2, 9}, 6, {2, 9}},     // keep absent: never added
      {{3, 6}, {1, 3, 6, 8}, 3, {3, 6}},  // all kept
      {{}, {1, 2}, 1, {}},
  };
  for (const Case& c : cases) {
    ProofLitSet a;
    ProofLitSet b;
    for (Lit l : c.mine) {
      a.insert(l);
    }
    for (Lit l : c.other) {
      b.insert(l);
    }
    ProofLitSet shared = a;
    a.intersect(b, c.keep);
    EXPECT_EQ(lits(a), c.want);
    EXPECT_EQ(lits(shared), c.mine) << "the copy keeps its literals";
  }
  ProofLitSet w = s;
  w.swap(v);
  EXPECT_EQ(lits(w), (std::vector<Lit>{7}));
  EXPECT_TRUE(v.shares_with(s));
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_FALSE(s.empty());
}

// A = {-x, y}, B = {x}, C = {-y, x}, D = {-x}: R1 = A, B on x proves {y};
// R2 = C, R1 on y proves {x}; the root resolves D and R2 on x.
struct FourLeaves {
  explicit FourLeaves(PxFixture& f) {
    x = f.atom_var("x");
    y = f.atom_var("y");
    A = f.hyp({mk_lit(x, true), mk_lit(y)});
    B = f.hyp({mk_lit(x)});
    C = f.hyp({mk_lit(y, true), mk_lit(x)});
    D = f.hyp({mk_lit(x, true)});
    auto* r1 = new BooleanResolutionChain(proof::incref(A));
    r1->add_to_chain(mk_lit(x), proof::incref(B));
    auto* r2 = new BooleanResolutionChain(proof::incref(C));
    r2->add_to_chain(mk_lit(y), r1);
    root = new BooleanResolutionChain(proof::incref(D));
    root->add_to_chain(mk_lit(x), r2);
  }
  ~FourLeaves() {
    proof::release(root);
    for (proof::Proof* p : {A, B, C, D}) {
      proof::release(p);
    }
  }
  // The one-step chain (D; x, B) that pivot recycling must give.
  void expect_recycled(proof::Proof* p) const {
    auto* c = dynamic_cast<BooleanResolutionChain*>(p);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, root);
    EXPECT_EQ(c->start(), D);
    ASSERT_EQ(c->steps().size(), 1u);
    EXPECT_EQ(c->steps()[0].first, mk_lit(x));
    EXPECT_EQ(c->steps()[0].second, B);
  }
  int x, y;
  ClauseHyp *A, *B, *C, *D;
  BooleanResolutionChain* root;
};

TEST_F(PxFixture, PivotRecyclingOfTheFourLeafProof) {
  FourLeaves p(*this);
  ProofSimplifier s;
  proof::Proof* out = s.simplify(p.root);
  p.expect_recycled(out);
  proof_check::Replay r;
  EXPECT_TRUE(r.derive(out).empty());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(p.root->refcount, 1) << "the input keeps its own references";
  EXPECT_EQ(p.A->refcount, 2);
  EXPECT_EQ(p.B->refcount, 3) << "its owner and the two chains";
  proof::release(out);
  EXPECT_EQ(p.B->refcount, 2);
  EXPECT_EQ(p.D->refcount, 2);

  // Simplified once more: nothing is safe, the same node comes back.
  proof::Proof* again = s.simplify(p.root);
  proof::Proof* twice = s.simplify(again);
  EXPECT_EQ(twice, again) << "a compacted proof has nothing more to cut";
  EXPECT_EQ(again->refcount, 2);
  proof::release(twice);
  proof::release(again);

  // A root that is not a chain comes back as it is.
  ClauseHyp* empty = hyp({});
  proof::Proof* same = s.simplify(empty);
  EXPECT_EQ(same, empty);
  EXPECT_EQ(empty->refcount, 2);
  proof::release(same);
  proof::release(empty);
}

TEST_F(PxFixture, EngineSimplifiesItsProofOnceWhenAsked) {
  FourLeaves p(*this);
  engine->set_unsat_proof(proof::incref(p.root));
  EXPECT_EQ(engine->get_unsat_proof(), p.root) << "off by default";
  cfg.dpll.proof_simplification = true;
  proof::Proof* first = engine->get_unsat_proof();
  p.expect_recycled(first);
  EXPECT_EQ(p.root->refcount, 1) << "the engine released the old proof";
  EXPECT_EQ(engine->get_unsat_proof(), first) << "the second request simplifies nothing";
  EXPECT_EQ(first->refcount, 1);
  engine->set_unsat_proof(nullptr);
}

struct PxForeign : proof::Proof {};

TEST_F(PxFixture, ForeignLeafFailsTheRebuildAndLeavesNothingBehind) {
  FourLeaves p(*this);
  // The four-leaf root under one more step over a foreign node: the
  // rebuild makes the chain (D; x, B) before it meets the foreign leaf.
  auto* foreign = new PxForeign;
  const int w = atom_var("w");
  auto* top = new BooleanResolutionChain(proof::incref(foreign));
  top->add_to_chain(mk_lit(w), proof::incref(p.root));
  ProofSimplifier s;
  try {
    s.simplify(top);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "unknown proof node");
  }
  for (proof::Proof* q : {static_cast<proof::Proof*>(p.A), static_cast<proof::Proof*>(p.B),
                          static_cast<proof::Proof*>(p.C), static_cast<proof::Proof*>(p.D)}) {
    EXPECT_EQ(q->refcount, 2) << "their owner and the input chains only";
  }
  EXPECT_EQ(foreign->refcount, 2);
  EXPECT_EQ(p.root->refcount, 2);
  proof::release(top);
  proof::release(foreign);
  // The simplifier is empty and serves the next call.
  proof::Proof* out = s.simplify(p.root);
  p.expect_recycled(out);
  proof::release(out);
}

}  // namespace
}  // namespace zolt
