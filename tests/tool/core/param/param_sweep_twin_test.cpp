// The instantiation against its hand-written twins: seeded parametric
// architectures (block types sized and wired by their parent's values,
// iterated and guarded connections, iterative formulas, families of
// contracts, guarded contracts and refinements) compile into the
// specification their twin compiles into, printed alike, and the refinement
// check gives the twin's verdicts, with BDDs and with bounded model
// checking. TELD_TOOL_SEEDS="first:count" widens the sweep.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool/core/param/param_sweep_fixture.h"
#include "tool/core/param/param_sweep_gen.h"
#include "tool/tool_seeds.h"

namespace {

using ParamSweepTwinTest = ParamSweepTest;

TEST_F(ParamSweepTwinTest, InstantiatedArchitecturesPrintAsTheirTwins) {
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})) {
    SweepGen gen(seed);
    const SweepPair p = gen.pair();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.parametric + "\n---- twin\n" + p.twin);
    const std::string twin = compiled(p.twin);
    ASSERT_NE(twin, "");
    EXPECT_EQ(compiled(p.parametric), twin);
  }
}

TEST_F(ParamSweepTwinTest, ValuesFromAnAssignmentTextGiveTheTwin) {
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) {
    SweepGen gen(seed, true);
    const SweepPair p = gen.pair();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.parametric + "\n---- values\n" + p.assignments +
                 "\n---- twin\n" + p.twin);
    const std::string twin = instantiated(p.twin, "");
    ASSERT_NE(twin, "");
    EXPECT_EQ(instantiated(p.parametric, p.assignments), twin);
  }
}

TEST_F(ParamSweepTwinTest, InstantiatedArchitecturesGetTheirTwinsVerdicts) {
  int obligations = 0;
  int not_ok = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3})) {
    SweepGen gen(seed);
    const SweepPair p = gen.pair();
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.parametric + "\n---- twin\n" + p.twin);
    const std::filesystem::path parametric = dir / "parametric.qct";
    const std::filesystem::path twin = dir / "twin.qct";
    std::ofstream(parametric) << p.parametric;
    std::ofstream(twin) << p.twin;
    const std::vector<int> bdd = verdicts(twin.string(), {"-a", "bdd"});
    EXPECT_EQ(verdicts(parametric.string(), {"-a", "bdd"}), bdd);
    EXPECT_EQ(verdicts(parametric.string(), {"-a", "bmc", "-k", "8"}),
              verdicts(twin.string(), {"-a", "bmc", "-k", "8"}));
    obligations += static_cast<int>(bdd.size());
    for (int v : bdd) not_ok += v == CRR_VERDICT_NOT_OK;
  }
  // The generator reaches both answers.
  EXPECT_GT(not_ok, 0);
  EXPECT_LT(not_ok, obligations);
}

}  // namespace
