// BMC against berkeley-abc's bmc3 on random AIGER files: the same first
// failing depth up to 30 (or none), and every trace replayed on the model.
// The circuits hold a counter whose value takes part in the bad state, so
// that failures come at every depth.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <unistd.h>

#include "aig/graph/aiger.h"
#include "aig/engines/bmc/bmc.h"
#include "aig_helpers.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::Aig;
using aig_test::AigManager;
using aig_test::random_counter_circuit;
using brenlox::Model;

constexpr int kAbcMaxDepth = 30;

// The first failing frame of each bmc3 run of the output, in order: -1 for
// a run without failure, -2 for a run ABC refused.
std::vector<int> abc_frames(const std::string& out) {
  std::vector<int> frames;
  const std::regex result(
      "was asserted in frame ([0-9]+)|No output asserted in [0-9]+ frames|Explored all reachable states|(Error)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), result); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    frames.push_back(m[1].matched ? std::stoi(m[1]) : m[2].matched ? -2 : -1);
  }
  return frames;
}

int var_index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

// Replays a safety trace on the model by simulation: values of latches and
// inputs by variable index, missing ones 0.
void replay_on_model(Model& m, const std::vector<std::vector<unsigned long>>& trace) {
  ASSERT_FALSE(trace.empty());
  AigManager& g = *m.aigmgr();
  uint64_t state = 0;
  for (std::size_t t = 0; t < trace.size(); ++t) {
    uint64_t given = 0, mask = 0, in = 0;
    for (const unsigned long l : trace[t]) {
      const uint64_t bit = uint64_t(1) << var_index(l);
      ASSERT_TRUE(m.is_statevar(AigManager::positive(l)) || m.is_inputvar(AigManager::positive(l)));
      if (m.is_statevar(AigManager::positive(l))) {
        mask |= bit;
        if (!AigManager::is_negated(l)) given |= bit;
      } else if (!AigManager::is_negated(l)) {
        in |= bit;
      }
    }
    if (t == 0) {
      state = given;
      for (const Aig s : m.statevars()) {
        const Aig init = m.init_value(s);
        if (init == g.aig_true() || init == g.aig_false()) {
          ASSERT_EQ(((state >> var_index(s)) & 1) != 0, init == g.aig_true());
        }
      }
    } else {
      ASSERT_EQ(given & mask, state & mask) << "step " << t;
    }
    const uint64_t bits = state | in;
    if (t + 1 == trace.size()) {
      EXPECT_FALSE(aig_test::eval(m.properties()[0].lit, bits));
      return;
    }
    uint64_t next = 0;
    for (const Aig s : m.statevars()) {
      if (aig_test::eval(m.next_value(s), bits)) next |= uint64_t(1) << var_index(s);
    }
    state = next;
  }
}

TEST(BmcAbcTest, FirstFailingDepthsAgreeWithBmc3) {
  if (access(aig_test::kAbc, X_OK) != 0) GTEST_SKIP() << "berkeley-abc is not installed (scripts/deps.sh)";
  TeldTempDir dir("teld_bmc_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::string> files;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 30; ++i) {
      aiger* a = random_counter_circuit(rng);
      std::string name = std::to_string(files.size());
      name += ".aig";
      const std::string path = dir.file(name);
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(aiger_write_to_file(a, aiger_binary_mode, f));
      std::fclose(f);
      aiger_reset(a);
      files.push_back(path);
      commands += "read " + path + "; bmc3 -F " + std::to_string(kAbcMaxDepth + 1) + "; ";
    }
  }
  const std::string out = aig_test::run_abc(commands);
  const std::vector<int> frames = abc_frames(out);
  ASSERT_EQ(frames.size(), files.size()) << out;
  int agreed = 0, failing = 0, deep = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ASSERT_NE(frames[i], -2) << files[i] << out;
    Model m(nullptr);
    ASSERT_TRUE(m.init_from_aiger(files[i]));
    brenlox::Options o;
    o.maxdepth = kAbcMaxDepth;
    brenlox::BMC bmc(o, &m, 0);
    const int res = bmc.prove();
    std::vector<std::vector<unsigned long>> trace;
    bmc.get_counterexample_trace(&trace);
    const int ours = res == 0 ? int(trace.size()) - 1 : -1;
    EXPECT_EQ(ours, frames[i]) << files[i];
    if (res == 0) replay_on_model(m, trace);
    agreed += ours == frames[i] ? 1 : 0;
    failing += ours >= 0 ? 1 : 0;
    deep += ours >= 8 ? 1 : 0;
  }
  std::printf(
      "BMC and ABC bmc3 agreed on the first failing depth of %d of %zu circuits (%d failing, %d at depth 8 or more)\n",
      agreed, files.size(), failing, deep);
  EXPECT_GT(failing, int(files.size()) / 4);
  EXPECT_GT(deep, 0);
  EXPECT_LT(failing, int(files.size()));
}

}  // namespace
