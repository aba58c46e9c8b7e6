// The Boolean interpolator on hand-made resolution proofs: projections of
// A and B clauses under the three systems, the combination of a shared
// pivot under the symmetric system, chains without steps, assumptions on
// backtrack-point atoms, and the errors of unclassified or foreign nodes.
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"
#include "smt/itp/interpolator.h"
#include "smt/terms/termmanager.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

namespace itp = zolt::itp;
using dpll::mk_lit;
using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

// Atoms a (group 0 only), b (group 1 only) and x (both), with A = {0}; q
// labels a backtrack point.
struct ItpProofs : ::testing::Test {
  TermManager m;
  Configuration cfg;
  DpllSolver engine{&cfg.dpll, &m};
  itp::AtomClassifier groups{&m};
  const Term_* a = atom("a");
  const Term_* b = atom("b");
  const Term_* x = atom("x");
  const Term_* q = atom("q");
  int va = -1, vb = -1, vx = -1, vq = -1;

  const Term_* atom(const char* n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
  void SetUp() override {
    engine.make_proxy(a, &va);
    engine.make_proxy(b, &vb);
    engine.make_proxy(x, &vx);
    engine.make_proxy(q, &vq);
    groups.set_dpll(&engine);
    groups.new_group_index();
    groups.new_group_index();
    groups.add_atom(va, 0);
    groups.add_atom(vx, 0);
    groups.add_atom(vb, 1);
    groups.add_atom(vx, 1);
    groups.add_btpoint_atom(vq);
  }
  // A hypothesis of a clause registered in group g (none when g < 0).
  ClauseHyp* hyp(std::vector<dpll::Lit> lits, int g, bool assumption = false) {
    dpll::Clause* c = dpll::Clause_new(false, 0, lits, false, false);
    if (g >= 0) {
      groups.add_clause(c, g);
    }
    return assumption ? new AssumptionHyp(c) : new ClauseHyp(c);
  }
  const Term_* run(proof::Proof* p, int algorithm) {
    groups.set_A_groups({0});
    itp::Interpolator i(&engine, nullptr, &groups);
    const Term_* out = i.get_interpolant(p, static_cast<itp::Interpolator::Algorithm>(algorithm));
    return out;
  }
  std::string error_of(proof::Proof* p, int algorithm) {
    try {
      run(p, algorithm);
    } catch (const itp::Interpolator::error& e) {
      return e.get_msg();
    }
    return "(no error)";
  }
};

TEST_F(ItpProofs, ProjectionsOfAAndBClauses) {
  proof::Proof* a_clause = hyp({mk_lit(va), mk_lit(vx, true)}, 0);
  proof::Proof* b_clause = hyp({mk_lit(vb), mk_lit(vx)}, 1);
  proof::Proof* a_only = hyp({mk_lit(va)}, 0);
  proof::Proof* b_only = hyp({mk_lit(vb, true)}, 1);
  const Term_* nx = m.make_not(x);
  const Term_* t = m.make_not(m.get_false_term());
  struct Row {
    proof::Proof* p;
    int algorithm;
    const Term_* expected;
  } rows[] = {
      {a_only, itp::Interpolator::MCMILLAN, m.get_false_term()},
      {b_only, itp::Interpolator::MCMILLAN, t},
      {a_clause, itp::Interpolator::MCMILLAN, nx},  // one literal: the term itself
      {b_clause, itp::Interpolator::MCMILLAN, t},
      {a_clause, itp::Interpolator::SYMMETRIC, m.get_false_term()},
      {b_clause, itp::Interpolator::SYMMETRIC, t},
      {a_clause, itp::Interpolator::MCMILLAN_PRIME, m.get_false_term()},
      {b_clause, itp::Interpolator::MCMILLAN_PRIME, m.make_not(x)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(run(r.p, r.algorithm), r.expected) << r.algorithm << " " << r.expected->to_str();
  }
  for (proof::Proof* p : {a_clause, b_clause, a_only, b_only}) {
    proof::release(p);
  }
}

TEST_F(ItpProofs, ChainsCombineByPivotColour) {
  // (a | ~x) from A, (x | b) from B, (~a) from A, (~b) from B.
  auto* root = new BooleanResolutionChain(hyp({mk_lit(va), mk_lit(vx, true)}, 0));
  root->add_to_chain(mk_lit(vx), hyp({mk_lit(vx), mk_lit(vb)}, 1));
  root->add_to_chain(mk_lit(va, true), hyp({mk_lit(va, true)}, 0));
  root->add_to_chain(mk_lit(vb, true), hyp({mk_lit(vb, true)}, 1));
  // The B clauses' interpolants are not false, the A ones' false or ~x.
  const Term_* f = m.get_false_term();
  const Term_* t = m.make_not(f);
  const Term_* nx = m.make_not(x);
  // McMillan: ~x; x is B: and; a is A: or; b is B: and.
  const Term_* mcm = m.make_and(m.make_or(m.make_and(nx, t), f), t);
  EXPECT_EQ(run(root, itp::Interpolator::MCMILLAN), mcm);
  // Symmetric: the A clause gives false; on the shared pivot x, whose
  // running clause holds ~x: (~x | I) & (x | J).
  const Term_* sym = m.make_and(m.make_or(nx, f), m.make_or(m.make_not(nx), t));
  EXPECT_EQ(run(root, itp::Interpolator::SYMMETRIC), m.make_and(m.make_or(sym, f), t));
  EXPECT_EQ(error_of(root, 3), "Unclassified pivot variable");
  // A chain without steps has its premise's interpolant.
  auto* bare = new BooleanResolutionChain(proof::incref(root));
  EXPECT_EQ(run(bare, itp::Interpolator::MCMILLAN), mcm);
  proof::release(bare);
  proof::release(root);
}

TEST_F(ItpProofs, AssumptionsAndForeignNodes) {
  proof::Proof* on_btpoint = hyp({mk_lit(vq)}, -1, true);
  for (int algorithm : {0, 1, 2}) {
    EXPECT_EQ(run(on_btpoint, algorithm), m.get_false_term());
  }
  // A pivot on a backtrack-point atom joins by disjunction.
  auto* chain = new BooleanResolutionChain(hyp({mk_lit(vq, true), mk_lit(vx)}, 1));
  chain->add_to_chain(mk_lit(vq), proof::incref(on_btpoint));
  // The B clause projects its literal ~q (q is coloured A) and is negated.
  EXPECT_EQ(run(chain, itp::Interpolator::MCMILLAN), m.make_or(m.make_not(m.make_not(q)), m.get_false_term()));
  proof::release(chain);
  proof::Proof* shared_assumption = hyp({mk_lit(vx)}, -1, true);
  EXPECT_EQ(error_of(shared_assumption, itp::Interpolator::SYMMETRIC), "Assumption literal shared by A and B");
  EXPECT_EQ(run(shared_assumption, itp::Interpolator::MCMILLAN), m.make_not(m.get_false_term()));
  EXPECT_EQ(error_of(shared_assumption, 3), "Unclassified assumption literal");
  proof::Proof* orphan = hyp({mk_lit(va)}, -1);
  EXPECT_EQ(error_of(orphan, itp::Interpolator::MCMILLAN), "Hypothesis belongs neither to A nor to B");
  EXPECT_NE(error_of(nullptr, itp::Interpolator::MCMILLAN), "(no error)");
  struct Foreign : proof::Proof {};
  proof::Proof* foreign = new Foreign;
  EXPECT_NE(error_of(foreign, itp::Interpolator::MCMILLAN), "(no error)");
  for (proof::Proof* p : {on_btpoint, shared_assumption, orphan, foreign}) {
    proof::release(p);
  }
  EXPECT_TRUE(itp::Interpolator::leq(itp::Interpolator::COLOR_NONE, itp::Interpolator::COLOR_A));
  EXPECT_EQ(itp::Interpolator::join(itp::Interpolator::COLOR_A, itp::Interpolator::COLOR_B),
            itp::Interpolator::COLOR_AB);
  EXPECT_EQ(itp::Interpolator::meet(itp::Interpolator::COLOR_A, itp::Interpolator::COLOR_B),
            itp::Interpolator::COLOR_NONE);
}

TEST_F(ItpProofs, HandCheckAidsDumpIntoTheNamedDirectoryOnly) {
  // (a | ~x) from A resolved with (x | b) from B on x.
  auto* chain = new BooleanResolutionChain(hyp({mk_lit(va), mk_lit(vx, true)}, 0));
  chain->add_to_chain(mk_lit(vx), hyp({mk_lit(vx), mk_lit(vb)}, 1));
  groups.set_A_groups({0});
  itp::Interpolator i(&engine, nullptr, &groups);
  itp::Interpolator::LitSets sets;
  sets[chain->start()] = i.get_lit_set(*static_cast<ClauseHyp*>(chain->start())->clause());
  sets[chain->steps()[0].second] = i.get_lit_set(*static_cast<ClauseHyp*>(chain->steps()[0].second)->clause());
  sets[chain] = i.get_resolution(chain, sets);
  std::ostringstream lits;
  i.dump_lit_set(sets[chain], lits);
  EXPECT_EQ(lits.str(), std::to_string(va) + " " + std::to_string(vb) + " \n");
  const auto [A, B] = i.get_AB(chain);
  EXPECT_EQ(A, m.make_and(m.get_true_term(), m.make_or(m.make_or(m.get_false_term(), a), m.make_not(x))));
  EXPECT_NE(B, m.get_true_term());

  TeldTempDir tmp("itp_dump");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.path().string();
  const Term_* itp = i.get_interpolant(chain, itp::Interpolator::MCMILLAN);
  i.debug_dump_res_check(dir, A, B, chain, sets, itp);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  ASSERT_EQ(names.size(), 2u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names[0].rfind("res_a.", 0), 0u);
  EXPECT_EQ(names[1], "res_b." + names[0].substr(6));
  std::ifstream in(dir + "/" + names[0]);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("(benchmark"), std::string::npos) << text;
  // The next number's file is planted as a link: the dump refuses to
  // write through it, and a missing directory is reported too.
  const int next = std::stoi(names[0].substr(6, 4)) + 1;
  char num[16];
  std::snprintf(num, sizeof num, "%04d", next);
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, dir + "/res_a." + num + ".smt");
  auto dump_error = [&, &A = A, &B = B](const std::string& dir) {
    try {
      i.debug_dump_res_check(dir, A, B, chain, sets, itp);
    } catch (const itp::Interpolator::error& e) {
      return e.get_msg();
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(dump_error(dir).rfind("cannot create " + dir + "/res_a." + num + ".smt", 0), 0u);
  std::ifstream kept(victim);
  std::string word;
  kept >> word;
  EXPECT_EQ(word, "keep");
  EXPECT_EQ(dump_error(dir + "/missing").rfind("cannot create", 0), 0u);
  proof::release(chain);
}

TEST_F(ItpProofs, DeepChainsRunInBoundedStack) {
  // 10^5 chains, each the start of the next, resolving on b with one
  // shared B unit: the walk keeps its own stack.
  proof::Proof* unit = hyp({mk_lit(vb, true)}, 1);
  std::vector<BooleanResolutionChain*> chains;
  proof::Proof* below = hyp({mk_lit(vb), mk_lit(vx)}, 1);
  for (int i = 0; i < 100000; ++i) {
    auto* c = new BooleanResolutionChain(below);
    c->add_to_chain(mk_lit(vb, true), proof::incref(unit));
    chains.push_back(c);
    below = proof::incref(c);
  }
  proof::release(below);
  const Term_* out = run(chains.back(), itp::Interpolator::MCMILLAN);
  EXPECT_NE(out, nullptr);
  // Released from the root down, so that no release recurses.
  for (std::size_t i = chains.size(); i-- > 0;) {
    proof::release(chains[i]);
  }
  proof::release(unit);
}

}  // namespace
}  // namespace zolt
