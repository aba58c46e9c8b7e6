// The ie-local proof builder on hand-made refutations: proofs without mixed
// resolutions come back as they are, mixed resolutions are raised to the
// leaves in a proof that still resolves correctly, a deep proof is raised in
// bounded stack, a failed rewrite leaves every node as it was, a single-leaf
// refutation is returned as that leaf; and the ie-local interpolant refuses
// a split pivot whose premise has no second part.
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/itp/ielocalproof.h"
#include "smt/itp/interpolator.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

namespace itp = zolt::itp;
using dpll::Lit;
using dpll::mk_lit;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;
using dpll::proof::TheoryProof;

// The clause a proof derives, replayed with an explicit stack; empty text
// while every step resolves on a literal both sides hold.
struct IelReplay {
  std::map<const proof::Proof*, std::set<Lit>> memo;
  std::string error;

  std::set<Lit> derive(proof::Proof* root) {
    std::vector<proof::Proof*> stack{root};
    while (!stack.empty() && error.empty()) {
      proof::Proof* p = stack.back();
      if (memo.count(p)) {
        stack.pop_back();
        continue;
      }
      const dpll::Clause* c = nullptr;
      if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
        c = h->clause();
      } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
        c = l->clause();
      }
      if (c) {
        memo[p] = std::set<Lit>(c->begin(), c->end());
        stack.pop_back();
        continue;
      }
      auto* chain = dynamic_cast<BooleanResolutionChain*>(p);
      if (!chain) {
        error = "foreign node";
        break;
      }
      const std::size_t before = stack.size();
      if (!memo.count(chain->start())) {
        stack.push_back(chain->start());
      }
      for (const auto& step : chain->steps()) {
        if (!memo.count(step.second)) {
          stack.push_back(step.second);
        }
      }
      if (stack.size() != before) {
        continue;
      }
      stack.pop_back();
      std::set<Lit> out = memo[chain->start()];
      for (const auto& [l, premise] : chain->steps()) {
        const std::set<Lit>& in = memo[premise];
        if (!in.count(l) || !out.count(dpll::neg(l))) {
          error = "bad pivot";
        }
        out.erase(dpll::neg(l));
        for (Lit q : in) {
          if (q != l) {
            out.insert(q);
          }
        }
      }
      memo[p] = out;
    }
    return error.empty() ? memo[root] : std::set<Lit>{dpll::mk_lit(0)};
  }
};

// Every node below root once, children before parents.
std::vector<proof::Proof*> iel_post_order(proof::Proof* root) {
  std::vector<proof::Proof*> out;
  std::set<proof::Proof*> seen;
  std::vector<std::pair<proof::Proof*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [p, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      out.push_back(p);
      continue;
    }
    if (!seen.insert(p).second) {
      continue;
    }
    stack.push_back({p, true});
    if (auto* c = dynamic_cast<BooleanResolutionChain*>(p)) {
      stack.push_back({c->start(), false});
      for (const auto& step : c->steps()) {
        stack.push_back({step.second, false});
      }
    }
  }
  return out;
}

// Drops the caller's reference on a proof of any depth without the
// destructors recursing down it: every node is held, the root let go, and
// the holds dropped from the root down.
void iel_release_deep(proof::Proof* root) {
  std::vector<proof::Proof*> nodes = iel_post_order(root);
  for (proof::Proof* p : nodes) {
    proof::incref(p);
  }
  proof::release(root);
  for (std::size_t i = nodes.size(); i-- > 0;) {
    proof::release(nodes[i]);
  }
}

// A theory whose split of a lemma records a split of the given equality
// and gives one part only.
struct IelSplitter : theory_test::ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  const Term_* eq = nullptr;
  itp::EqItpInfo info;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof* p,
                                                            itp::EqItpMap& map) override {
    map.insert(eq, info);
    return {proof::incref(p), nullptr};
  }
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier*, proof::Proof*) override {
    return get_term_manager()->get_true_term();
  }
};

// Constants a (group 0), b (group 1) and s (both) of sort U; the atoms
// pa = (a = s), pb = (b = s) and the mixed e = (a = b), and Boolean x.
struct IeLocal : ::testing::Test {
  TermManager m;
  Configuration cfg;
  DpllSolver engine{&cfg.dpll, &m};
  itp::AtomClassifier groups{&m};
  const Type* U = m.get_type_universe()->make_type("U");
  const Term_* a = cnst("a", U);
  const Term_* b = cnst("b", U);
  const Term_* s = cnst("s", U);
  const Term_* x = cnst("x", m.get_bool_type());
  int vpa = -1, vpb = -1, ve = -1, vx = -1;
  std::vector<proof::Proof*> owned;

  const Term_* cnst(const char* n, const Type* t) { return m.make_constant(m.make_symbol(n, t)); }
  void SetUp() override {
    engine.make_proxy(m.make_equal(a, s), &vpa);
    engine.make_proxy(m.make_equal(b, s), &vpb);
    engine.make_proxy(m.make_equal(a, b), &ve);
    engine.make_proxy(x, &vx);
    groups.set_dpll(&engine);
    groups.new_group_index();
    groups.new_group_index();
    groups.add_atom(vpa, 0);
    groups.add_atom(vx, 0);
    groups.add_atom(vpb, 1);
    groups.add_atom(vx, 1);
    ASSERT_TRUE(groups.term_is_mixed(m.make_equal(a, b)));
    ASSERT_FALSE(groups.term_is_mixed(m.make_equal(a, s)));
  }
  dpll::Clause* clause(std::vector<Lit> lits) { return dpll::Clause_new(false, 0, lits, false, false); }
  ClauseHyp* hyp(std::vector<Lit> lits, int g) {
    dpll::Clause* c = clause(lits);
    if (g >= 0) {
      groups.add_clause(c, g);
    }
    return new ClauseHyp(c);
  }
  TheoryLemma* lemma(std::vector<Lit> lits, TheorySolver* solver = nullptr) {
    return new TheoryLemma(clause(lits), new TheoryProof(solver, nullptr));
  }
  BooleanResolutionChain* chain(proof::Proof* first, std::vector<std::pair<Lit, proof::Proof*>> steps) {
    auto* c = new BooleanResolutionChain(first);
    for (const auto& [l, p] : steps) {
      c->add_to_chain(l, p);
    }
    return c;
  }
  // The refutation of pa, pb, x's negation, the lemma (~pa | ~pb | e) and
  // (~e | x): as one chain, or as nested binary ones.
  proof::Proof* refutation(bool one_chain) {
    proof::Proof* t1 = lemma({mk_lit(vpa, true), mk_lit(vpb, true), mk_lit(ve)});
    proof::Proof* t2 = lemma({mk_lit(ve, true), mk_lit(vx)});
    proof::Proof* h1 = hyp({mk_lit(vpa)}, 0);
    proof::Proof* h2 = hyp({mk_lit(vpb)}, 1);
    proof::Proof* h3 = hyp({mk_lit(vx, true)}, 1);
    if (one_chain) {
      return chain(t1, {{mk_lit(vpa), h1}, {mk_lit(vpb), h2}, {mk_lit(ve, true), t2}, {mk_lit(vx, true), h3}});
    }
    proof::Proof* c1 = chain(t1, {{mk_lit(vpa), h1}});
    proof::Proof* c2 = chain(c1, {{mk_lit(vpb), h2}});
    proof::Proof* c3 = chain(c2, {{mk_lit(ve, true), t2}});
    return chain(c3, {{mk_lit(vx, true), h3}});
  }
  bool mixed(Lit l) { return groups.term_is_mixed(engine.term_of_var(dpll::var(l))); }
  // No chain resolves on a mixed atom and on another one, and the mixed
  // resolutions have no hypothesis among their premises.
  std::string ie_local_fault(proof::Proof* root) {
    for (proof::Proof* p : iel_post_order(root)) {
      auto* c = dynamic_cast<BooleanResolutionChain*>(p);
      if (!c || c->steps().empty()) {
        continue;
      }
      const bool first = mixed(c->steps()[0].first);
      for (const auto& step : c->steps()) {
        if (mixed(step.first) != first) {
          return "a chain mixes raised and kept resolutions";
        }
        if (first && (dynamic_cast<ClauseHyp*>(step.second) || dynamic_cast<ClauseHyp*>(c->start()))) {
          return "a hypothesis under a mixed resolution";
        }
      }
    }
    return "";
  }
};

TEST_F(IeLocal, ProofWithoutMixedResolutionComesBackWithOneMoreReference) {
  proof::Proof* root = chain(hyp({mk_lit(vpa)}, 0), {{mk_lit(vpa, true), hyp({mk_lit(vpa, true)}, 1)}});
  itp::IeLocalProofBuilder builder(&groups);
  proof::Proof* out = builder.make_ie_local(root);
  EXPECT_EQ(out, root);
  EXPECT_EQ(root->refcount, 2);
  proof::release(out);
  proof::release(root);
}

TEST_F(IeLocal, MixedResolutionsAreRaisedToTheLeaves) {
  for (bool one_chain : {true, false}) {
    proof::Proof* root = refutation(one_chain);
    std::vector<proof::Proof*> before = iel_post_order(root);
    std::vector<int32_t> counts;
    for (proof::Proof* p : before) {
      counts.push_back(p->refcount);
    }
    itp::IeLocalProofBuilder builder(&groups);
    proof::Proof* out = builder.make_ie_local(root);
    ASSERT_NE(out, root);
    IelReplay replay;
    EXPECT_TRUE(replay.derive(out).empty()) << replay.error;
    EXPECT_EQ(ie_local_fault(out), "");
    std::ostringstream log;
    builder.log_proof(out, 0, log);
    EXPECT_EQ(log.str().rfind("@2(RES:\n", 0), 0u) << log.str();
    // The given proof is untouched, and once the result goes every node
    // has the count it had.
    IelReplay original;
    EXPECT_TRUE(original.derive(root).empty());
    proof::release(out);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(before[i]->refcount, counts[i]);
    }
    proof::release(root);
  }
}

TEST_F(IeLocal, DeepProofIsRaisedInBoundedStack) {
  // (e | ~y_n) resolved down a chain of 5 * 10^4 implications to (e), then
  // on the mixed e with (~e | x), then with (~x): raising e passes every one
  // of the implications, far deeper than the call stack would allow.
  const int n = 50000;
  std::vector<int> y(static_cast<std::size_t>(n) + 2);
  for (int k = 1; k <= n + 1; ++k) {
    engine.make_proxy(cnst(std::string("y").append(std::to_string(k)).c_str(), m.get_bool_type()),
                      &y[static_cast<std::size_t>(k)]);
    groups.add_atom(y[static_cast<std::size_t>(k)], 0);
  }
  auto Y = [&](int k, bool negative) { return mk_lit(y[static_cast<std::size_t>(k)], negative); };
  proof::Proof* cur = lemma({mk_lit(ve), Y(n + 1, true)});
  for (int k = n; k >= 1; --k) {
    cur = chain(cur, {{Y(k + 1, false), hyp({Y(k, true), Y(k + 1, false)}, 0)}});
  }
  cur = chain(cur, {{Y(1, false), hyp({Y(1, false)}, 0)}});
  cur = chain(cur, {{mk_lit(ve, true), lemma({mk_lit(ve, true), mk_lit(vx)})}});
  proof::Proof* root = chain(cur, {{mk_lit(vx, true), hyp({mk_lit(vx, true)}, 1)}});
  itp::IeLocalProofBuilder builder(&groups);
  proof::Proof* out = builder.make_ie_local(root);
  IelReplay replay;
  EXPECT_TRUE(replay.derive(out).empty()) << replay.error;
  iel_release_deep(out);
  iel_release_deep(root);
}

TEST_F(IeLocal, FailedRewriteReleasesEverythingAndTheNextStartsAfresh) {
  struct Foreign : proof::Proof {};
  proof::Proof* inner = refutation(false);
  // The rewritten chain sits under a chain with a node of no known kind.
  proof::Proof* root = chain(inner, {{mk_lit(vx), new Foreign}});
  std::vector<proof::Proof*> nodes = iel_post_order(root);
  std::vector<int32_t> counts;
  for (proof::Proof* p : nodes) {
    counts.push_back(p->refcount);
  }
  itp::IeLocalProofBuilder builder(&groups);
  std::string msg;
  try {
    builder.make_ie_local(root);
  } catch (const itp::IeLocalProofBuilder::error& e) {
    msg = e.get_msg();
  }
  EXPECT_EQ(msg, "unrecognized proof rule");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->refcount, counts[i]);
  }
  proof::Proof* out = builder.make_ie_local(inner);
  IelReplay replay;
  EXPECT_TRUE(replay.derive(out).empty()) << replay.error;
  proof::release(out);
  proof::release(root);
}

TEST_F(IeLocal, SingleLeafRefutationIsReturnedAsThatLeaf) {
  proof::Proof* leaf = hyp({}, 0);
  itp::IeLocalProofBuilder builder(&groups);
  proof::Proof* out = builder.make_ie_local(leaf);
  EXPECT_EQ(out, leaf);
  EXPECT_EQ(dynamic_cast<BooleanResolutionChain*>(out), nullptr);
  proof::release(out);
  proof::release(leaf);
}

TEST_F(IeLocal, SplitPivotWithoutSecondPartIsRefused) {
  TheoryManager theories(&cfg.theory, &m, &engine);
  theories.set_classifier(&groups);
  IelSplitter splitter(&m, "splitter");
  splitter.eq = m.make_equal(a, b);
  splitter.info.A_term = a;
  splitter.info.B_term = b;
  splitter.info.C_term = s;
  // (~e | x) and (e | ~x) resolve on the mixed e to (x | ~x)... enough for
  // the subproof: its lemmas split into one part each.
  proof::Proof* sub =
      chain(lemma({mk_lit(ve, true), mk_lit(vx)}, &splitter), {{mk_lit(ve), lemma({mk_lit(ve)}, &splitter)}});
  groups.set_A_groups({0});
  itp::Interpolator interpolator(&engine, &theories, &groups);
  std::string msg;
  try {
    interpolator.get_interpolant(sub, itp::Interpolator::MCMILLAN);
  } catch (const itp::Interpolator::error& e) {
    msg = e.get_msg();
  }
  EXPECT_EQ(msg, "can't build ie-local interpolant");
  proof::release(sub);
}

}  // namespace
}  // namespace zolt
