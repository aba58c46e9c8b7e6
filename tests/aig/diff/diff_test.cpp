// Every AIG engine of the collection on random AIGER files through the flat
// interface: safety verdicts against berkeley-abc, liveness verdicts against
// an explicit search, every counterexample replayed on the file and every
// invariant checked by SAT; and the harness's own checks shown to refuse
// wrong witnesses.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <unistd.h>

#include "diff_harness.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_diff::DiffEngine;

// The engines the harness runs, each with the options of a variant worth
// checking. An engine joins with its rows as it lands.
const DiffEngine kEngines[] = {
    {"bmc", {}, 20, true, true, true},
    {"bmc", {{"-bmc-incr-unroll", "0"}, {"-cnf-algo", "1"}}, 20, true, true, true},
    // Liveness only for now: some safety proofs of IC3 on these circuits
    // give an invariant over variables beyond the circuit, which the flat
    // interface refuses to write as a witness.
    {"ic3", {}, 0, false, true, false},
};

}  // namespace

namespace aig_diff {

std::string engine_name(const DiffEngine& e) {
  std::string n = e.algorithm;
  for (const auto& [name, value] : e.options) n += std::string(" ") + name + " " + value;
  return n;
}

// How GoogleTest shows a row in the names of its tests.
void PrintTo(const DiffEngine& e, std::ostream* os) { *os << engine_name(e); }

}  // namespace aig_diff

namespace {

using aig_diff::engine_name;

// Writes `count` circuits per seed made by `make` into the directory.
template <class Make>
std::vector<std::string> write_circuits(const TeldTempDir& dir, int count, Make make) {
  std::vector<std::string> files;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < count; ++i) {
      aiger* a = make(rng);
      files.push_back(dir.file(std::to_string(files.size()) + ".aig"));
      EXPECT_TRUE(aig_diff::write_circuit(a, files.back()));
      aiger_reset(a);
    }
  }
  return files;
}

constexpr int kAbcFrames = 40;

// An engine's answers over a corpus and how many the oracle bore out.
struct Tally {
  int agreed = 0, violated = 0, holds = 0, unknown = 0, certified = 0;
  void count(int result, bool ok) {
    violated += result == 1 ? 1 : 0;
    holds += result == 0 ? 1 : 0;
    unknown += result == 2 ? 1 : 0;
    agreed += ok ? 1 : 0;
  }
  void print(const DiffEngine& e, const char* oracle, std::size_t n) const {
    std::printf("%s agreed with %s on %d of %zu circuits: %d violated, %d hold (%d certificates valid), %d unknown\n",
                engine_name(e).c_str(), oracle, agreed, n, violated, holds, certified, unknown);
  }
};

// The safety circuits with ABC's answer for each, made once per process:
// the failing frame (bmc3's, the shallowest, when it found one) or kHolds.
struct SafetyCorpus {
  TeldTempDir dir{"teld_aig_diff"};
  std::vector<std::string> files;
  std::vector<aig_diff::AbcVerdict> abc;
  std::vector<int> truth;

  SafetyCorpus() {
    files = write_circuits(dir, 40, [](std::mt19937_64& rng) { return aig_test::random_counter_circuit(rng, true); });
    abc = aig_diff::abc_verdicts(files, kAbcFrames);
    if (abc.size() != files.size()) {
      ADD_FAILURE() << "ABC answered for " << abc.size() << " of " << files.size() << " circuits";
      files.clear();
      return;
    }
    // ABC's three answers first agree with each other.
    for (std::size_t i = 0; i < files.size(); ++i) {
      const aig_diff::AbcVerdict& v = abc[i];
      EXPECT_NE(v.pdr, aig_diff::kUnknown) << files[i];
      truth.push_back(v.pdr);
      if (v.itp != aig_diff::kUnknown) {
        EXPECT_EQ(v.itp == aig_diff::kHolds, v.pdr == aig_diff::kHolds) << files[i];
      }
      // bmc3 refuses a circuit that folding left without latches.
      if (v.pdr == aig_diff::kHolds) {
        EXPECT_LT(v.bmc3, 0) << files[i];
      } else if (v.bmc3 >= 0) {
        truth.back() = v.bmc3;
        EXPECT_LE(v.bmc3, v.pdr) << files[i];
      } else {
        EXPECT_EQ(v.bmc3, aig_diff::kNoneWithin) << files[i];
        EXPECT_GE(v.pdr, kAbcFrames) << files[i];
      }
    }
  }
};

const SafetyCorpus& safety_corpus() {
  static const SafetyCorpus corpus;
  return corpus;
}

// The liveness circuits with the fewest steps of a fair lasso of each.
struct LiveCorpus {
  TeldTempDir dir{"teld_aig_diff"};
  std::vector<std::string> files;
  std::vector<int> lasso;

  LiveCorpus() {
    files = write_circuits(dir, 60, aig_diff::random_live_circuit);
    for (const std::string& f : files) {
      const aig_diff::AigerPtr a = aig_diff::read_circuit(f);
      lasso.push_back(a ? aig_diff::shortest_fair_lasso(a.get()) : -2);
    }
  }
};

const LiveCorpus& live_corpus() {
  static const LiveCorpus corpus;
  return corpus;
}

class AigDiffTest : public ::testing::TestWithParam<DiffEngine> {};

TEST_P(AigDiffTest, SafetyVerdictsAgreeWithAbc) {
  const DiffEngine& e = GetParam();
  if (!e.safety) GTEST_SKIP() << "no safety engine";
  if (access(aig_test::kAbc, X_OK) != 0) GTEST_SKIP() << "berkeley-abc is not installed (scripts/deps.sh)";
  const SafetyCorpus& c = safety_corpus();
  ASSERT_FALSE(c.files.empty());
  Tally tally;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    SCOPED_TRACE(c.files[i]);
    const aig_diff::EngineRun run = aig_diff::run_engine(e, c.files[i]);
    const aig_diff::AigerPtr a = aig_diff::read_circuit(c.files[i]);
    ASSERT_TRUE(a);
    const int truth = c.truth[i];
    const bool fails = truth >= 0;
    bool ok = false;
    if (run.result == 1) {
      EXPECT_TRUE(run.has_witness);
      EXPECT_EQ(aig_diff::replay(a.get(), run.witness), "");
      const int depth = int(run.witness.lists.size()) - 1;
      ok = fails && (!e.shortest || c.abc[i].bmc3 < 0 || depth == truth);
    } else if (run.result == 0) {
      EXPECT_TRUE(run.has_witness);
      EXPECT_EQ(aig_diff::check_invariant(a.get(), run.witness.lists), "");
      // The certificate checker confirms every invariant it is given.
      if (run.certificate != -1) {
        EXPECT_EQ(run.certificate, 1);
      }
      ok = !fails;
    } else if (run.result == 2) {
      // Only a bounded search may stop without an answer, and only when no
      // failure lies within its bound.
      ok = e.bound > 0 && (!fails || truth > e.bound);
    } else {
      ADD_FAILURE() << run.error;
    }
    EXPECT_TRUE(ok) << "engine answered " << run.result << ", ABC " << truth;
    tally.count(run.result, ok);
    tally.certified += run.certificate == 1 ? 1 : 0;
  }
  tally.print(e, "ABC (pdr, bmc3, int)", c.files.size());
  EXPECT_GT(tally.violated, int(c.files.size()) / 4);
}

TEST_P(AigDiffTest, LivenessVerdictsAgreeWithExplicitSearch) {
  const DiffEngine& e = GetParam();
  if (!e.liveness) GTEST_SKIP() << "no liveness engine";
  const LiveCorpus& c = live_corpus();
  Tally tally;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    SCOPED_TRACE(c.files[i]);
    const aig_diff::AigerPtr a = aig_diff::read_circuit(c.files[i]);
    ASSERT_TRUE(a);
    const int lasso = c.lasso[i];
    const aig_diff::EngineRun run = aig_diff::run_engine(e, c.files[i]);
    bool ok = false;
    if (run.result == 1) {
      EXPECT_TRUE(run.has_witness);
      EXPECT_EQ(aig_diff::replay(a.get(), run.witness), "");
      // A lasso encoding may need the loop's first state once more to meet
      // a condition there: one step more than the fewest.
      const int steps = int(run.witness.lists.size());
      ok = lasso > 0 && steps >= lasso && (!e.shortest || steps <= lasso + 1);
    } else if (run.result == 0) {
      // A k-liveness certificate of one condition is counted as the
      // checker counts it, and must pass.
      const bool single = a->justice[0].lits.size() + a->fairness.size() == 1;
      if (run.certificate != -1 && single) {
        EXPECT_EQ(run.certificate, 1);
      }
      ok = lasso < 0;
    } else if (run.result == 2) {
      ok = e.bound > 0 && (lasso < 0 || lasso >= e.bound);
    } else {
      ADD_FAILURE() << run.error;
    }
    EXPECT_TRUE(ok) << "engine answered " << run.result << ", shortest lasso " << lasso;
    tally.count(run.result, ok);
    tally.certified += run.certificate == 1 ? 1 : 0;
  }
  tally.print(e, "the explicit search", c.files.size());
  EXPECT_GT(tally.violated, int(c.files.size()) / 4);
  EXPECT_GT(tally.unknown + tally.holds, 0);
}

std::string param_name(const ::testing::TestParamInfo<DiffEngine>& info) {
  std::string n = engine_name(info.param);
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Engines, AigDiffTest, ::testing::ValuesIn(kEngines), param_name);

// The harness's checks refuse what they must: a trace that leaves the
// circuit's behaviour, a lasso that does not close, and clause sets that
// fail initiation, consecution or safety.
TEST(AigDiffCheckTest, ChecksRefuseWrongWitnesses) {
  // Input 2; latches 4 and 6 (reset 0): 4 follows the input, 6 follows 4.
  // Bad: latch 6.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_latch(a, 6, 4, 0, nullptr);
  aiger_add_bad(a, 6, nullptr);
  const aig_diff::Witness cex{-1, {{2, 5, 7}, {3, 4, 7}, {3, 5, 6}}};
  EXPECT_EQ(aig_diff::replay(a, cex), "");
  aig_diff::Witness wrong = cex;
  wrong.lists[0][0] = 3;
  EXPECT_NE(aig_diff::replay(a, wrong), "");
  wrong = cex;
  wrong.lists.pop_back();
  EXPECT_EQ(aig_diff::replay(a, wrong), "step 1: the last state is not bad");
  wrong = cex;
  wrong.lists[1].push_back(9);
  EXPECT_EQ(aig_diff::replay(a, wrong), "step 1: literal 9 names no input or latch");
  // Invariants of a circuit whose input is held false by a constraint.
  aiger_add_constraint(a, 3, nullptr);
  EXPECT_EQ(aig_diff::check_invariant(a, {{5}, {7}}), "");
  EXPECT_EQ(aig_diff::check_invariant(a, {{4}}), "an initial state is outside the invariant");
  EXPECT_EQ(aig_diff::check_invariant(a, {{7}}), "the invariant is not inductive");
  EXPECT_EQ(aig_diff::check_invariant(a, {}), "a bad state is inside the invariant");
  EXPECT_EQ(aig_diff::check_invariant(a, {{5, 13}}), "literal 13 beyond the circuit");
  aiger_reset(a);

  // A lasso: latch 2 toggles, justice on it.
  a = aiger_init();
  aiger_add_latch(a, 2, 3, 0, nullptr);
  const unsigned j = 2;
  aiger_add_justice(a, 1, &j, nullptr);
  EXPECT_EQ(aig_diff::replay(a, {0, {{3}, {2}}}), "");
  EXPECT_EQ(aig_diff::replay(a, {0, {{3}, {2}, {3}}}), "the last step does not go back to the loop's first state");
  EXPECT_EQ(aig_diff::replay(a, {0, {{3}}}), "the last step does not go back to the loop's first state");
  EXPECT_EQ(aig_diff::replay(a, {2, {{3}, {2}}}), "loop index out of the trace");
  EXPECT_EQ(aig_diff::shortest_fair_lasso(a), 2);
  aiger_add_fairness(a, 1 ^ 1, nullptr);
  EXPECT_EQ(aig_diff::replay(a, {0, {{3}, {2}}}), "a justice or fairness condition never holds in the loop");
  EXPECT_EQ(aig_diff::shortest_fair_lasso(a), -1);
  aiger_reset(a);
}

}  // namespace

namespace {

// Circuits on which an engine once answered wrongly or gave a witness that
// does not replay, each with the answer it must give: a counterexample is
// replayed on the file; a parameter region (the clauses of the witness of a
// proof) must be `region`, one clause per text of literals.
TEST(AigDiffRegressionTest, EnginesOnTheCircuitsTheyOnceGotWrong) {
  const struct {
    const char* why;
    const char* algorithm;
    std::vector<std::pair<const char*, const char*>> options;
    const char* text;
    int result;
    std::vector<std::vector<int>> region;
  } cases[] = {
      // The bad state is the input: the simulation's trace once ran one
      // step past the violation, to a step without the input.
      {"rarity, a bad input", "rarity", {}, "aag 2 1 1 0 0 1\n2\n4 2 0\n2\n", 1, {}},
      // Latch 2 (reset 0) follows latch 4, which has no reset: the trace of
      // interpolation once left out latch 4's first value.
      {"itp, a latch without reset", "itp", {}, "aag 2 0 2 0 0 1\n2 4 0\n4 0 4\n2\n", 1, {}},
      // Latch 4 (no reset) is bad at once; the constraint !6 fails from the
      // second step on. Parametric IC3 once asked the constraints of the
      // unrolled steps after the first bad one and found every valuation
      // of parameter 2 safe.
      {"paramic3, constraints after the bad step",
       "paramic3",
       {{"-paramic3-params-list", "1"}},
       "aag 3 0 3 0 0 1 1\n2 2 2\n4 0 4\n6 1 0\n4\n7\n",
       1,
       {}},
      // Never bad: no region is blocked, so the region has no clause (once
      // an empty clause, which has no witness).
      {"paramic3, every valuation safe",
       "paramic3",
       {{"-paramic3-params-list", "1"}},
       "aag 2 0 2 0 0 1\n2 2 2\n4 4 0\n4\n",
       0,
       {}},
      // Under parameter 4 true the constraint !4 leaves no initial state:
      // once read as no valuation left, and every valuation was bad.
      {"paramic3, a valuation without initial states",
       "paramic3",
       {{"-paramic3-params-list", "2"}},
       "aag 2 1 1 0 0 1 1\n2\n4 4 4\n3\n5\n",
       0,
       {{4}}},
      // The bad input is ruled out by the constraint: the parametric BMC
      // once asked the bad state without the constraint of its own step
      // and blocked both valuations of parameter 4.
      {"parambmcic3, the constraint of the bad step",
       "parambmcic3",
       {{"-paramic3-params-list", "2"}, {"-parambmc-maxdepth", "2"}},
       "aag 2 1 1 0 0 1 1\n2\n4 4 4\n2\n3\n",
       0,
       {}},
      // Only parameter 4 false is bad, at the second step: one clause.
      {"parambmcic3, one bad valuation",
       "parambmcic3",
       {{"-paramic3-params-list", "2"}, {"-parambmc-maxdepth", "2"}},
       "aag 4 1 2 0 1 1\n2\n4 4 4\n6 1 0\n8\n8 5 6\n",
       0,
       {{4}}},
  };
  TeldTempDir dir("teld_aig_regress");
  ASSERT_TRUE(dir.made());
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir.file(std::to_string(n++) + ".aag");
    {
      FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.text, f);
      std::fclose(f);
    }
    const aig_diff::AigerPtr a = aig_diff::read_circuit(path);
    ASSERT_TRUE(a);
    const DiffEngine e{c.algorithm, c.options, 0, true, false, false};
    const aig_diff::EngineRun run = aig_diff::run_engine(e, path);
    ASSERT_EQ(run.result, c.result) << run.error;
    ASSERT_TRUE(run.has_witness);
    if (run.result == 1) {
      EXPECT_EQ(aig_diff::replay(a.get(), run.witness), "");
    } else {
      EXPECT_EQ(run.witness.lists, c.region);
    }
  }
}

}  // namespace
