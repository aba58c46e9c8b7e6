// The tableau self-test judged by an independent engine: the direct-mode
// file written over a model's machine is itself a model, and each of its
// properties (the tableau with its loop implies the formula) holds under
// the BDD LTL checker.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcTest.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/exec_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

class BmcSelfTestBdd : public ExecTest {
 protected:
  TeldTempDir tmp{"bmc_selftest_bdd"};
  std::filesystem::path dir = tmp.path();
};

TEST_F(BmcSelfTestBdd, DirectModePropertiesHoldUnderTheBddLtlChecker) {
  ASSERT_TRUE(setup("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"));
  Bmc_TestReset();
  int written = 0;
  // Every generated kind, with and without past, at bounds 0..3 with no
  // loop and each loop start, under the LTL and the forced past-time
  // encodings.
  for (int forced = 0; forced < 2; ++forced) {
    if (forced != 0) set_bmc_force_pltl_tableau(opts);
    for (int kind = 0; kind <= 8; ++kind) {
      for (int k = 0; k <= 3; ++k) {
        for (int l = -1; l < k; ++l) {
          const int loop = l < 0 ? Bmc_Utils_GetNoLoopback() : l;
          ASSERT_EQ(Bmc_Test_test_tableau(env, Nil, kind, 1, 2, (kind + k + l) % 2 != 0, false, k, loop, dir.c_str()),
                    0);
          ++written;
        }
      }
    }
  }
  unset_bmc_force_pltl_tableau(opts);
  std::ifstream in(dir / "Bmc_TestTableau.duz");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_EQ(text.str().rfind("MODULE main\nVAR\np0: boolean;\np1: boolean;\np2: boolean;\n", 0), 0U);
  restart();
  ASSERT_TRUE(load(text.str())) << problems << text.str();
  const std::vector<node_ptr> props = ltl_props();
  ASSERT_EQ(static_cast<int>(props.size()), written);
  for (size_t i = 0; i < props.size(); ++i) {
    McSpec s = spec(props[i], "LTL");
    ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
    EXPECT_EQ(s.status, 2) << "property " << i << ": " << text_of(props[i]);
  }
  out_text();
}

}  // namespace
