// Random models of the cross-engine harness written as AIGER, in both
// encodings and both forms: the circuits read back give the verdicts of
// BDD checking of the model, berkeley-abc's pdr, int and bmc3 agree on the
// invariants, every counterexample (BDD checking's of a circuit read back,
// ABC's of a file written) replays on the circuit, and a circuit read back
// with recognition of the monitor variables is the model again (same
// verdict, same reachable states).
#include <gtest/gtest.h>
#include <unistd.h>

#include "aig/aig_models.h"
#include "aig_fixture.h"
#include "checker/core/mc/model_harness.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

struct Written {
  std::string ascii, binary;
  bool invariant;
  bool expected;  // the BDD verdict on the model
  bool inlined;   // latch inlining
  double states;  // reachable states of the model
};

class Duz2AigHarnessTest : public Duz2AigTest, public ::testing::WithParamInterface<int> {};

TEST_P(Duz2AigHarnessTest, CircuitsKeepTheVerdicts) {
  std::vector<Written> files;
  for (int k = 0; k < 4; ++k) {
    restart();
    harness::Model m(9100U + 100U * unsigned(GetParam()) + unsigned(k));
    m.generate();
    // AIGER has no compassion.
    m.compassion.clear();
    // The second invariant holds when one of a few draws does.
    std::vector<harness::Prop> invariants{m.condition(2), m.condition(1)};
    auto holds_everywhere = [&](const harness::Prop& p) {
      for (int s = 0; s < m.n_states; ++s) {
        if (m.reach[size_t(s)] && !p.holds(m.state_of(s))) return false;
      }
      return true;
    };
    for (int tries = 0; tries < 20 && !holds_everywhere(invariants[1]); ++tries) {
      invariants[1] = harness::Model::disjunction(m.condition(1), m.condition(1));
    }
    const std::string ltl = harness::text_of(m.ltl(2));
    const std::string text =
        m.text({"INVARSPEC " + invariants[0].text, "INVARSPEC " + invariants[1].text, "LTLSPEC " + ltl});
    SCOPED_TRACE(text);
    ASSERT_TRUE(load(text)) << problems;
    double states = 0;
    for (int s = 0; s < m.n_states; ++s) states += m.reach[size_t(s)] ? 1 : 0;
    // The database holds the LTL property first.
    for (int i = 0; i < 3; ++i) {
      const bool invariant = Prop_get_type(prop(i)) == Prop_Invar;
      const bool expected = holds(i);
      if (invariant) {
        // The harness's own answer: every reachable state satisfies it.
        const harness::Prop& p = invariants[size_t(i - 1)];
        EXPECT_EQ(expected, holds_everywhere(p)) << p.text;
      }
      for (bool inlined : {false, true}) {
        OptsHandler_set_bool_option_value(opts, AIG_NEW_ENCODING_OPTION, inlined);
        Duz2Aig_ptr t = translate(i);
        ASSERT_NE(t, nullptr) << problems;
        Written w{dumped(t, false), dumped(t, true), invariant, expected, inlined, states};
        files.push_back(w);
        drop(t);
      }
    }
  }

  int recognised = 0, replayed = 0;
  for (const Written& w : files) {
    SCOPED_TRACE(w.ascii);
    const char* name = w.invariant ? "AIGER_ALWAYS_0" : "AIGER_JUSTICE_0";
    for (const std::string* text : {&w.ascii, &w.binary}) {
      restart();
      ASSERT_EQ(read_aiger(*text), 0) << err_text();
      ASSERT_TRUE(build()) << err_text();
      EXPECT_EQ(verdicts().at(name), w.expected);
      if (w.invariant && !w.expected) {
        aiger* a = aiger_init();
        ASSERT_EQ(aiger_read_from_string(a, *text), nullptr);
        EXPECT_EQ(replay_trace(a, prop_named(name)), "");
        aiger_reset(a);
        ++replayed;
      }
    }
    if (w.inlined) continue;
    restart();
    ASSERT_EQ(read_aiger(w.ascii, false, true), 0) << err_text();
    if (!Aig2Duz_is_recognised(translator())) {
      EXPECT_TRUE(has(out_text(), "[MVR] Cannot apply Monitor Variables Recognition\n"));
      continue;
    }
    ++recognised;
    ASSERT_TRUE(build()) << err_text();
    EXPECT_EQ(verdicts().at(name), w.expected);
    // The tableau of an LTL property adds its own variables.
    if (w.invariant) {
      EXPECT_EQ(reachable_states(), w.states);
    }
  }
  EXPECT_GT(recognised, 0);

  if (access(aig_test::kAbc, X_OK) != 0) GTEST_SKIP() << "berkeley-abc is not installed (scripts/deps.sh)";
  TeldTempDir dir("teld_duz2aig_abc");
  ASSERT_TRUE(dir.made());
  std::string commands;
  std::vector<bool> expected;
  std::vector<std::string> paths;
  for (const Written& w : files) {
    if (!w.invariant) continue;
    for (const std::string* text : {&w.ascii, &w.binary}) {
      aiger* a = aiger_init();
      ASSERT_EQ(aiger_read_from_string(a, *text), nullptr);
      const std::string path = dir.file(std::to_string(expected.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      aiger_reset(a);
      commands += "read " + path + "; pdr; write_cex -n " + path + ".cex; read " + path + "; int; read " + path +
                  "; bmc3 -F 12; ";
      expected.push_back(w.expected);
      paths.push_back(path);
    }
  }
  const std::vector<int> answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
  ASSERT_EQ(answers.size(), 3 * expected.size());
  int agreed = 0, failing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(answers[3 * i], expected[i] ? 1 : 0) << "pdr, file " << i;
    EXPECT_EQ(answers[3 * i + 1], expected[i] ? 1 : 0) << "int, file " << i;
    // bmc3 finds a failure only where there is one.
    if (answers[3 * i + 2] == 0) {
      EXPECT_FALSE(expected[i]) << "bmc3, file " << i;
    }
    agreed += answers[3 * i] == (expected[i] ? 1 : 0) && answers[3 * i + 1] == (expected[i] ? 1 : 0) ? 1 : 0;
    if (expected[i]) continue;
    // pdr's counterexample runs on the file it read.
    ++failing;
    aiger* a = aiger_init();
    ASSERT_EQ(aiger_open_and_read_from_file(a, paths[i].c_str()), nullptr);
    const std::string cex = teld_read_file(paths[i] + ".cex");
    EXPECT_EQ(explicit_aiger::replay_abc_cex(a, cex), "") << "file " << i << "\n" << cex;
    aiger_reset(a);
  }
  std::printf(
      "%zu circuits read back; %d recognised; %d BDD counterexamples replayed; pdr and int agreed with BDD "
      "checking on %d of %zu files (%d failing, pdr's counterexamples replayed)\n",
      2 * files.size(), recognised, replayed, agreed, expected.size(), failing);
}

INSTANTIATE_TEST_SUITE_P(Batches, Duz2AigHarnessTest,
                         ::testing::ValuesIn(teld_test_seeds<int>("TELD_AIG_SEEDS", {0, 1, 2})));

}  // namespace
