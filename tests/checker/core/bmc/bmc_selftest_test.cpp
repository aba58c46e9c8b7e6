// The tableau self-test: the loop description and the formula printer,
// the property files (numbering across calls, fresh after a reset, only in
// the given directory and never through a symbolic link) and generated
// formulas without past operators.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bmc_fixture.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcTest.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/node/kinds.h"
#include "teld_test_capture.h"
#include "teld_test_tmpdir.h"

namespace {

class BmcSelfTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    p = state_var("p");
    q = state_var("q");
    be_encode();
    errors();
    fsm = BeFsm_create(be_enc, Be_Truth(be), Be_Truth(be), Be_Truth(be), Nil);
    be_machines.push_back(fsm);
    MarvoEnv_set_value(env, ENV_BE_FSM, fsm);
    Bmc_TestReset();
  }
  void TearDown() override {
    MarvoEnv_remove_value(env, ENV_BE_FSM);
    BmcTest::TearDown();
  }
  std::string printed(node_ptr wff) {
    return teld_written_text([&](std::FILE* f) { bmc_test_bexpr_output(be_enc, f, wff); });
  }
  // The text with "@" and "#" naming p and q as the header declares them:
  // by their places among the state variables, whatever their BE indices.
  static std::string named(std::string text) {
    std::string out;
    for (char c : text) {
      if (c == '@' || c == '#') {
        out.append(c == '@' ? "p0" : "p1");
      } else {
        out.push_back(c);
      }
    }
    return out;
  }
  node_ptr p = Nil, q = Nil;
  BeFsm_ptr fsm = nullptr;
  TeldTempDir tmp{"bmc_selftest"};
  std::filesystem::path dir = tmp.path();
};

TEST_F(BmcSelfTest, LoopDescriptionAndFormulaText) {
  // The BE indices of p and q are not 0 and 1 here: the names still are.
  ASSERT_NE(Be_Var2Index(be, untimed(p)), 0);
  EXPECT_EQ(printed(bmc_test_mk_loopback_ltl(be_enc, 3, 1)), "X(G(((p0 <-> X(X(p0))) & (p1 <-> X(X(p1))))))");
  EXPECT_EQ(printed(op(SINCE, op(NOT, p), op(OP_PREC, op(OP_PREC, q)))), named("(!(@) S Y(Y(#)))"));
  EXPECT_EQ(printed(Nil), "");
}

TEST_F(BmcSelfTest, PropertyFilesAreNumberedAcrossCallsAndStayInTheirDirectory) {
  const char* d = dir.c_str();
  ASSERT_EQ(Bmc_Test_test_tableau(env, op(OP_GLOBAL, p), 0, 2, 3, false, false, 2, Bmc_Utils_GetNoLoopback(), d), 0);
  ASSERT_EQ(Bmc_Test_test_tableau(env, op(OP_FUTURE, p), 0, 2, 3, false, false, 3, 1, d), 0);
  const std::string text = teld_read_file(dir / "Bmc_TestTableau.duz");
  EXPECT_EQ(text.rfind("MODULE main\nVAR\np0: boolean;\np1: boolean;\n", 0), 0U);
  EXPECT_NE(text.find(named("\n\n-- Property 0 (k=2, l=X, max_depth=2, max_conns=3): \nLTLSPEC \n(FALSE -> G(@))\n\n")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("-- Property 1 (k=3, l=1, max_depth=2, max_conns=3): \nLTLSPEC \n"), std::string::npos);
  EXPECT_NE(text.find(named("X(G(((@ <-> X(X(@))) & (# <-> X(X(#))))))) -> F(@))")), std::string::npos) << text;
  // After a reset the file starts again.
  Bmc_TestReset();
  ASSERT_EQ(Bmc_Test_test_tableau(env, p, 0, 1, 1, false, true, 2, 0, d), 0);
  EXPECT_EQ(teld_read_file(dir / "Bmc_TestTableau_BMC.duz"),
            named("MODULE main\nVAR\np0: boolean;\np1: boolean;\n\n\n-- Property 0 (k=2, l=0, max_depth=1, "
                  "max_conns=1): \nLTLSPEC \n@\n\n"));
  EXPECT_NE(
      teld_read_file(dir / "Bmc_TestTableau_BDD.duz").find(named("\n(G(((@ <-> X(X(@))) & (# <-> X(X(#))))) -> @)\n")),
      std::string::npos);
  // No directory, or a symbolic link at the name: nothing is written.
  EXPECT_EQ(Bmc_Test_test_tableau(env, p, 0, 1, 1, false, false, 2, 0, nullptr), 1);
  Bmc_TestReset();
  const auto victim = dir / "victim";
  std::ofstream(victim) << "kept\n";
  std::filesystem::remove(dir / "Bmc_TestTableau.duz");
  std::filesystem::create_symlink(victim, dir / "Bmc_TestTableau.duz");
  EXPECT_EQ(Bmc_Test_test_tableau(env, p, 0, 1, 1, false, false, 2, 0, d), 1);
  EXPECT_EQ(teld_read_file(victim), "kept\n");
}

TEST_F(BmcSelfTest, GeneratedFormulasUseThePastOnlyWhenAsked) {
  bool past_seen = false;
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(isPureFuture(bmc_test_gen_wff(be_enc, 3, 3, false)));
    past_seen = past_seen || !isPureFuture(bmc_test_gen_wff(be_enc, 3, 3, true));
  }
  EXPECT_TRUE(past_seen);
}

}  // namespace
