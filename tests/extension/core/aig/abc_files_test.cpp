// Circuits that berkeley-abc rewrote and wrote, read back as models: BDD
// checking gives ABC's pdr verdict, and on every failing file both
// counterexamples, teld's trace and ABC's, replay on the circuit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "aig/aig_helpers.h"
#include "aig/aig_models.h"
#include "aig_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

TEST_F(AigTest, FilesAbcWroteKeepItsVerdicts) {
  if (access(aig_test::kAbc, X_OK) != 0) GTEST_SKIP() << "berkeley-abc is not installed (scripts/deps.sh)";
  TeldTempDir dir("teld_aig2duz_abc");
  ASSERT_TRUE(dir.made());
  // ABC's rewritings: combinational, sequential (latches merged or
  // dropped), and the file with or without its symbol table.
  const char* const rewrites[] = {"strash; dc2; write_aiger", "strash; scorr; dc2; write_aiger -s",
                                  "strash; fraig; write_aiger -s"};
  std::string commands;
  std::vector<std::string> outs;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 24; ++k) {
      aiger* a = aig_test::random_counter_circuit(rng, true);
      const std::string in = dir.file("in" + std::to_string(outs.size()) + ".aig");
      const std::string out = dir.file("out" + std::to_string(outs.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, in), in);
      aiger_reset(a);
      commands += "read " + in + "; " + rewrites[outs.size() % 3] + " " + out + "; read " + out +
                  "; pdr; write_cex -n " + out + ".cex; ";
      outs.push_back(out);
    }
  }
  const std::vector<int> answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
  ASSERT_EQ(answers.size(), outs.size());

  int failing = 0;
  for (std::size_t k = 0; k < outs.size(); ++k) {
    SCOPED_TRACE(outs[k]);
    ASSERT_NE(answers[k], 2);
    const std::string text = teld_read_file(outs[k]);
    restart();
    ASSERT_EQ(read_aiger(text), 0) << err_text();
    ASSERT_TRUE(build()) << err_text();
    // One invariant: of the output, or of the bad state that some
    // rewritings write.
    ASSERT_EQ(properties().size(), 1u);
    Prop_ptr p = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), 0);
    ASSERT_EQ(Prop_get_type(p), Prop_Invar);
    EXPECT_EQ(holds(0), answers[k] == 1);
    if (answers[k] == 1) continue;
    ++failing;
    aiger* a = aiger_init();
    ASSERT_EQ(aiger_read_from_string(a, text), nullptr);
    EXPECT_EQ(replay_trace(a, p), "");
    const std::string cex = teld_read_file(outs[k] + ".cex");
    EXPECT_EQ(explicit_aiger::replay_abc_cex(a, cex), "") << cex;
    aiger_reset(a);
  }
  // Both verdicts occur.
  EXPECT_GT(failing, 0);
  EXPECT_LT(failing, int(outs.size()));
  std::printf("%zu files written by ABC read back: BDD verdicts equal pdr's, %d counterexamples of each replayed\n",
              outs.size(), failing);
}

}  // namespace
