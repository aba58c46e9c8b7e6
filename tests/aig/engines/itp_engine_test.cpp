// The interpolation engines ITP and interpolation sequences: verdicts on
// random models against the explicit checker, IC3 and berkeley-abc's int;
// every interpolant they compute checked against the explicit state sets
// of its two sides; traces replayed by SAT over the unrolling; the bad
// window, bounds, callbacks, progress output and solvers without proofs.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "aig/engines/ic3/ic3.h"
#include "aig/engines/itp/itpmc.h"
#include "aig/engines/itp/itpseq.h"
#include "aig/sat/tinsatsolver.h"
#include "aig/model/unroll.h"
#include "aig_models.h"
#include "aig_sat_checks.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::ItpMc;
using brenlox::ItpSeq;
using brenlox::Model;
using brenlox::Options;
using brenlox::SatLit;

std::unique_ptr<Model> model_of(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

int var_index(Aig v) { return int(AigManager::get_node(v)->left); }

// The explicit sides of the engines' interpolants: formulas over latches
// (and inputs) evaluated per state, states reachable in exactly j steps,
// states from which a bad state follows at chosen steps.
class Sides {
 public:
  Sides(Model& m, const ExplicitModel& e) : model(m), ex(e) {}

  uint64_t bits(int s, int in) const {
    uint64_t b = 0;
    for (int j = 0; j < ex.nl; ++j) {
      if ((s >> j) & 1) b |= uint64_t(1) << var_index(model.statevars()[std::size_t(j)]);
    }
    for (int i = 0; i < ex.ni; ++i) {
      if ((in >> i) & 1) b |= uint64_t(1) << var_index(model.inputs()[std::size_t(i)]);
    }
    return b;
  }
  bool holds(Aig f, int s, int in = 0) const { return aig_test::eval(f, bits(s, in)); }

  std::vector<char> exactly(int j) const {
    std::vector<char> cur(std::size_t(ex.ns), 0);
    for (const int s : ex.init) cur[std::size_t(s)] = 1;
    for (int t = 0; t < j; ++t) {
      std::vector<char> nxt(std::size_t(ex.ns), 0);
      for (int s = 0; s < ex.ns; ++s) {
        if (!cur[std::size_t(s)]) continue;
        for (int in = 0; in < ex.nin; ++in) {
          const std::size_t k = std::size_t(s) * ex.nin + in;
          if (ex.constraint[k]) nxt[std::size_t(ex.next[k])] = 1;
        }
      }
      cur.swap(nxt);
    }
    return cur;
  }

  // States at step 1 that start a path through steps 1 … k - 1 meeting the
  // constraint at each, with a bad state at some step of `window` (a bad
  // state at step k needs no further step).
  std::vector<char> reach_bad(int k, const std::set<int>& window) const {
    std::vector<char> g[2];
    for (int seen = 0; seen < 2; ++seen) {
      g[seen].assign(std::size_t(ex.ns), 0);
      for (int s = 0; s < ex.ns; ++s) {
        bool v = seen != 0;
        for (int in = 0; in < ex.nin && !v && window.count(k); ++in) v = ex.bad[std::size_t(s) * ex.nin + in];
        g[seen][std::size_t(s)] = v;
      }
    }
    for (int j = k - 1; j >= 1; --j) {
      std::vector<char> h[2];
      for (int seen = 0; seen < 2; ++seen) {
        h[seen].assign(std::size_t(ex.ns), 0);
        for (int s = 0; s < ex.ns; ++s) {
          for (int in = 0; in < ex.nin; ++in) {
            const std::size_t q = std::size_t(s) * ex.nin + in;
            if (!ex.constraint[q]) continue;
            const int now = seen != 0 || (window.count(j) && ex.bad[q]);
            if (g[now][std::size_t(ex.next[q])]) h[seen][std::size_t(s)] = 1;
          }
        }
      }
      g[0].swap(h[0]);
      g[1].swap(h[1]);
    }
    return g[0];
  }

  // Empty when `itp` reads only latches, holds in every state of `from`
  // and in no state of `to_bad`.
  std::string check(Aig itp, const std::vector<char>& from, const std::vector<char>& to_bad) const {
    std::set<int> latch_vars;
    for (const Aig l : model.statevars()) latch_vars.insert(var_index(l));
    std::vector<Aig> stack{AigManager::positive(itp)};
    std::set<Aig> seen;
    while (!stack.empty()) {
      const Aig n = stack.back();
      stack.pop_back();
      if (!seen.insert(n).second) continue;
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (node->right != 0) {
        stack.push_back(AigManager::positive(node->left));
        stack.push_back(AigManager::positive(node->right));
      } else if (node->left != 0 && !latch_vars.count(int(node->left))) {
        return "it reads a variable that is not a latch";
      }
    }
    for (int s = 0; s < ex.ns; ++s) {
      const bool in = holds(itp, s);
      if (from[std::size_t(s)] && !in) return "a state of the A side is outside";
      if (to_bad[std::size_t(s)] && in) return "a state of the B side is inside";
    }
    return "";
  }

  Model& model;
  const ExplicitModel& ex;
};

using aig_test::sat_replay;

std::set<int> window_steps(int k, int w) {
  std::set<int> out{k};
  for (int i = 1; i < k; ++i) {
    if (w == 0 || k - i < w) out.insert(i);
  }
  return out;
}

// Hooks that check every interpolant of a run; the count of checks and the
// first failure are kept.
struct ItpChecks {
  int count = 0;
  std::string failure;
  void note(const std::string& what, int k) {
    ++count;
    if (!what.empty() && failure.empty()) failure = what + " at bound " + std::to_string(k);
  }
};

void attach(ItpMc& e, const Sides& sides, int window, ItpChecks& checks) {
  e.on_interpolant = [&sides, window, &checks](int k, Aig current, Aig itp) {
    const ExplicitModel& ex = sides.ex;
    std::vector<char> image(std::size_t(ex.ns), 0);
    for (int s = 0; s < ex.ns; ++s) {
      for (int in = 0; in < ex.nin; ++in) {
        const std::size_t q = std::size_t(s) * ex.nin + in;
        if (ex.constraint[q] && sides.holds(current, s, in)) image[std::size_t(ex.next[q])] = 1;
      }
    }
    checks.note(sides.check(itp, image, sides.reach_bad(k, window_steps(k, window))), k);
  };
}

void attach(ItpSeq& e, const Sides& sides, ItpChecks& checks) {
  e.on_interpolant = [&sides, &checks](int k, int cut, Aig itp) {
    checks.note(sides.check(itp, sides.exactly(cut + 1), sides.reach_bad(k - cut, {k - cut})), k);
  };
}

TEST(ItpEngineTest, InitialViolationAndShortestTraces) {
  // x starts true and is bad: a one-step trace from the depth-0 check.
  {
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 3, 1, nullptr);
    aiger_add_bad(a, 2, nullptr);
    auto m = model_of(a);
    ItpMc itp(Options(), m.get(), 0);
    ItpSeq itps(Options(), m.get(), 0);
    for (brenlox::Prover* p : {static_cast<brenlox::Prover*>(&itp), static_cast<brenlox::Prover*>(&itps)}) {
      EXPECT_EQ(p->prove(), 0);
      LitLists trace;
      ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
      EXPECT_EQ(trace, LitLists{{m->statevars()[0]}});
    }
  }
  // A 3-bit counter reaches 5 after five steps: six steps of trace; ITP
  // stops at bound 5, the sequence at depth 4.
  auto m = model_of(aig_test::counter_circuit(3, 5, false));
  ExplicitModel ex(*m);
  ItpMc itp(Options(), m.get(), 0);
  ItpSeq itps(Options(), m.get(), 0);
  for (brenlox::Prover* p : {static_cast<brenlox::Prover*>(&itp), static_cast<brenlox::Prover*>(&itps)}) {
    std::vector<int> bounds;
    struct Record : brenlox::Prover::SearchBoundCallback {
      std::vector<int>* out;
      void operator()(int b) const override { out->push_back(b); }
    } cb;
    cb.out = &bounds;
    ASSERT_TRUE(p->set_search_bound_callback(&cb));
    EXPECT_EQ(p->prove(), 0);
    LitLists trace;
    ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 6u);
    EXPECT_EQ(ex.replay(trace), "");
    EXPECT_EQ(bounds, (std::vector<int>{1, 2, 3, 4}));
    LitLists inv;
    EXPECT_FALSE(p->get_final_invariant(&inv));
  }
  EXPECT_EQ(aig_test::prover_stat(itp, "reached_depth"), "5");
  EXPECT_EQ(aig_test::prover_stat(itps, "reached_depth"), "4");
}

TEST(ItpEngineTest, BadWindowSteps) {
  // x follows an input and is bad: any step of a path can be bad alone, so
  // bad at step i implies the B side of bound 5 exactly when i is in the
  // window.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  auto m = model_of(a);
  const int k = 5;
  for (const int w : {0, 1, 3}) {
    Options o;
    o.itp_bad_window = w;
    ItpMc e(o, m.get(), 0);
    const Aig b = e.bad_formula(k);
    brenlox::ItpUnroll& u = *e.unrolling();
    AigManager& g = *u.aigmgr();
    Aig tr = g.aig_true();
    for (int i = 1; i < k; ++i) tr = g.aig_and(tr, u.unroll(m->trans_relation(), i));
    std::set<int> implied;
    for (int i = 1; i <= k; ++i) {
      brenlox::TinsatSolver s(false, false);
      brenlox::CnfConv conv(&g, &s, false, false);
      const Aig q =
          g.aig_and(g.aig_and(tr, u.unroll(AigManager::aig_not(m->prop_formula(0)), i)), AigManager::aig_not(b));
      s.add_clause(conv.clausify(q));
      if (!s.solve({})) implied.insert(i);
    }
    EXPECT_EQ(implied, window_steps(k, w)) << "window " << w;
  }
  EXPECT_EQ(window_steps(5, 0), (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(window_steps(5, 3), (std::set<int>{3, 4, 5}));
}

TEST(ItpEngineTest, ProgressLinesBoundsAndResets) {
  // A 3-bit counter that wraps after 4 never reaches 6.
  auto m = model_of(aig_test::counter_circuit(3, 6, false, 5));
  {
    Options o;
    o.verb = 1;
    ItpMc e(o, m.get(), 0);
    std::vector<int> bounds;
    struct Record : brenlox::Prover::SearchBoundCallback {
      std::vector<int>* out;
      void operator()(int b) const override { out->push_back(b); }
    } cb;
    cb.out = &bounds;
    e.set_search_bound_callback(&cb);
    testing::internal::CaptureStdout();
    const int r = e.prove();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 1);
    // One line per bound, "k: " and a dot per iteration; the bound of the
    // proof gets no callback; each bound ended by a satisfiable query has
    // one dot more than interpolants.
    std::istringstream lines(out);
    std::string line;
    int n = 0, dots = 0;
    while (std::getline(lines, line)) {
      ++n;
      const std::string head = std::to_string(n) + ": ";
      ASSERT_EQ(line.substr(0, head.size()), head) << out;
      const std::string tail = line.substr(head.size());
      EXPECT_EQ(tail, std::string(tail.size(), '.'));
      EXPECT_FALSE(tail.empty());
      dots += int(tail.size());
    }
    EXPECT_EQ(std::to_string(n), aig_test::prover_stat(e, "reached_depth"));
    EXPECT_EQ(std::to_string(dots - (n - 1)), aig_test::prover_stat(e, "num_interpolants"));
    std::vector<int> expected;
    for (int b = 1; b < n; ++b) expected.push_back(b);
    EXPECT_EQ(bounds, expected);
    EXPECT_EQ(aig_test::prover_stat(e, "num_resets"), "0");
  }
  {
    Options o;
    o.verb = 1;
    ItpSeq e(o, m.get(), 0);
    testing::internal::CaptureStdout();
    const int r = e.prove();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 1);
    const int k = std::stoi(aig_test::prover_stat(e, "reached_depth"));
    EXPECT_EQ(out, std::string(std::size_t(k) + 1, '.') + "\n");
    ASSERT_GE(e.fixpoint_index(), 1);
    EXPECT_TRUE(e.debug_check_invar(e.fixpoint_index()));
  }
  // Resets after every bound give the same verdict; a depth bound of 2 on
  // a deeper counterexample stops at bound 2 with unknown.
  {
    Options o;
    o.ic3_sat_reset = 1;
    ItpMc e(o, m.get(), 0);
    EXPECT_EQ(e.prove(), 1);
    EXPECT_NE(aig_test::prover_stat(e, "num_resets"), "0");
    auto deep = model_of(aig_test::counter_circuit(3, 7, false));
    o.maxdepth = 2;
    ItpMc d(o, deep.get(), 0);
    EXPECT_EQ(d.prove(), 2);
    EXPECT_EQ(aig_test::prover_stat(d, "reached_depth"), "2");
    LitLists trace;
    EXPECT_EQ(d.get_counterexample_trace(&trace), -2);
  }
  // The sequence proves at depth 2 at the earliest: with "-maxdepth" 1 a
  // property that is true outright is unknown.
  {
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 3, 0, nullptr);
    aiger_add_bad(a, 0, nullptr);
    auto t = model_of(a);
    Options o;
    ItpSeq e(o, t.get(), 0);
    EXPECT_EQ(e.prove(), 1);
    EXPECT_EQ(aig_test::prover_stat(e, "reached_depth"), "2");
    o.maxdepth = 1;
    ItpSeq one(o, t.get(), 0);
    EXPECT_EQ(one.prove(), 2);
    LitLists trace;
    EXPECT_EQ(one.get_counterexample_trace(&trace), -2);
  }
  EXPECT_EQ(aig_test::prover_stat(*std::make_unique<ItpMc>(Options(), m.get(), 0), "prove_time"), "0.000");
}

// Solvers that record no proof where one was asked for, or none at all.
class NoProofFactory : public brenlox::SatSolverFactory {
 public:
  explicit NoProofFactory(bool none) : none_(none) {}
  brenlox::SatSolver* new_satsolver(bool proof) override {
    if (proof && none_) return nullptr;
    return new brenlox::TinsatSolver(false, false);
  }

 private:
  bool none_;
};

TEST(ItpEngineTest, SolversWithoutProofsAreRefused) {
  auto m = model_of(aig_test::counter_circuit(3, 6, false, 5));
  for (const bool none : {false, true}) {
    NoProofFactory f(none);
    Options o;
    o.solver = "tinsat-core";
    ItpMc itp(o, m.get(), 0);
    itp.set_solver_factory(&f);
    ItpSeq itps(o, m.get(), 0);
    itps.set_solver_factory(&f);
    for (brenlox::Prover* p : {static_cast<brenlox::Prover*>(&itp), static_cast<brenlox::Prover*>(&itps)}) {
      EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([p] { p->prove(); }),
                "no proof generation available for solver tinsat-core");
    }
  }
}

// The random models of the sweep, 40 for each seed, in order.
std::vector<aiger*> itp_sweep_circuits() {
  std::vector<aiger*> out;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 196);
    for (int i = 0; i < 40; ++i) {
      out.push_back(aig_test::random_model_circuit(rng));
    }
  }
  return out;
}

// The sweep mixes safe and unsafe models (the explicit checker's answers,
// which every engine run below must repeat).
TEST(ItpEngineTest, RandomModelsMixSafeAndUnsafe) {
  int safe = 0;
  int n = 0;
  for (aiger* a : itp_sweep_circuits()) {
    auto m = load_model(a);
    aiger_reset(a);
    safe += ExplicitModel(*m).distance() < 0;
    ++n;
  }
  EXPECT_GT(safe, n / 5);
  EXPECT_LT(safe, n * 4 / 5);
}

// The sweep in four parts, one test case each, so that each stays short.
class ItpSweep : public ::testing::TestWithParam<int> {};
constexpr int kItpSweepParts = 4;

TEST_P(ItpSweep, RandomModelsAgreeWithExplicitCheckerIc3AndAbc) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_itp_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::vector<int> expected;
  std::vector<std::size_t> index;  // of each model in the whole sweep
  std::string commands;
  const std::vector<aiger*> circuits = itp_sweep_circuits();
  const std::size_t from = circuits.size() * static_cast<std::size_t>(GetParam()) / kItpSweepParts;
  const std::size_t to = circuits.size() * static_cast<std::size_t>(GetParam() + 1) / kItpSweepParts;
  for (std::size_t c = 0; c < circuits.size(); ++c) {
    aiger* a = circuits[c];
    if (c < from || c >= to) {
      aiger_reset(a);
      continue;
    }
    {
      index.push_back(c);
      models.push_back(load_model(a));
      // ABC's int stops on an assertion for a circuit without inputs.
      if (a->inputs.empty()) aiger_add_input(a, 2 * (a->maxvar + 1), nullptr);
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      aiger_reset(a);
      commands += "read " + path + "; int -T 5; ";
      expected.push_back(ExplicitModel(*models.back()).distance() < 0 ? 1 : 0);
    }
  }
  std::vector<int> abc_answers;
  int abc_agreed = 0, abc_decided = 0;
  if (abc) {
    const std::string out = aig_test::run_abc(commands);
    abc_answers = aig_test::abc_verdicts(out);
    ASSERT_EQ(abc_answers.size(), models.size()) << out;
  }
  int runs = 0, agreed = 0, proofs = 0, traces = 0, invariants = 0, undecided = 0;
  ItpChecks checks;
  for (std::size_t i = 0; i < models.size(); ++i) {
    Model& m = *models[i];
    const std::size_t at = index[i];
    const ExplicitModel ex(m);
    const Sides sides(m, ex);
    if (abc && abc_answers[i] != 2) {
      ++abc_decided;
      EXPECT_EQ(abc_answers[i], expected[i]) << "model " << at;
      abc_agreed += abc_answers[i] == expected[i];
    }
    Options o;
    o.maxdepth = 40;
    {
      // Under the bound a deep counterexample may be unknown.
      brenlox::IC3 ic3(o, &m, 0);
      const int r = ic3.prove();
      EXPECT_TRUE(r == expected[i] || r == 2) << "IC3, model " << at;
    }
    // One option variant per model, in turn.
    for (int variant = int(at % 3); variant == int(at % 3); ++variant) {
      Options v = o;
      v.itp_bad_window = variant == 0 ? 3 : variant == 1 ? 0 : 1;
      v.cnf_algo = variant == 2;
      v.ic3_sat_reset = variant == 1 ? 4 : -1;
      ItpMc itp(v, &m, 0);
      attach(itp, sides, v.itp_bad_window, checks);
      ItpSeq itps(v, &m, 0);
      attach(itps, sides, checks);
      for (brenlox::Prover* p : {static_cast<brenlox::Prover*>(&itp), static_cast<brenlox::Prover*>(&itps)}) {
        const int r = p->prove();
        ++runs;
        if (r == 2 && ExplicitModel(m).distance() > o.maxdepth) {
          ++undecided;
          continue;
        }
        ASSERT_EQ(r, expected[i]) << (p == &itp ? "itp" : "itps") << " variant " << variant << ", model " << at;
        ++agreed;
        LitLists trace;
        if (r == 1) {
          ++proofs;
          EXPECT_EQ(p->get_counterexample_trace(&trace), -2);
          continue;
        }
        ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
        EXPECT_EQ(sat_replay(m, trace), "") << "model " << at;
        EXPECT_EQ(int(trace.size()) - 1, ex.distance()) << "model " << at;
        ++traces;
      }
      if (expected[i] == 1) {
        ASSERT_GE(itps.fixpoint_index(), 1);
        EXPECT_TRUE(itps.debug_check_invar(itps.fixpoint_index())) << "model " << at;
        ++invariants;
      }
    }
    ASSERT_EQ(checks.failure, "") << "model " << at;
  }
  std::printf(
      "ITP and interpolation sequences: %d of %d runs agreed with the explicit checker and IC3 (%d proofs, %d traces "
      "replayed, %d unknown at the bound behind a deeper counterexample); %d interpolants checked; %d sequence "
      "invariants checked; %s\n",
      agreed, runs, proofs, traces, undecided, checks.count, invariants,
      abc ? ("berkeley-abc int agreed on " + std::to_string(abc_agreed) + " of the " + std::to_string(abc_decided) +
             " models it decided (of " + std::to_string(models.size()) + ")")
                .c_str()
          : "berkeley-abc is not installed");
}

INSTANTIATE_TEST_SUITE_P(Parts, ItpSweep, ::testing::Range(0, kItpSweepParts));

}  // namespace
