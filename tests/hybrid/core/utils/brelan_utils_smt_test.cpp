// The hybrid layer's SMT encoders and files: encoders made over new
// encodings and torn down with the table's layers as they were, SMT-LIB
// dumps of random linear formulas on which z3 agrees with the encoder,
// unsat cores (one the solver cannot give is an error of the call), fresh
// files made exclusively, patterns and streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "hybrid/core/utils/brelan_utils_fixture.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

class BrelanUtilsSmtTest : public BrelanUtilsFixture {
 protected:
  void SetUp() override {
    BrelanUtilsFixture::SetUp();
    build("MODULE main\nVAR a : integer;\n b : integer;\n c : integer;\n p : boolean;\n");
  }
  void TearDown() override {
    if (menc != nullptr) brelan_utils_destroy_all_enc(menc);
    menc = nullptr;
    BrelanUtilsFixture::TearDown();
  }
  int model_encodings() { return SymbLayer_get_committed_encodings_num(SymbTable_get_layer(st, "model")); }
  // A random linear constraint over a, b and c, or a boolean combination.
  std::string linear(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> coef(-4, 4), pick(0, 3);
    if (depth == 0 || pick(rng) == 0) {
      const char* ops[] = {"<=", "<", "=", ">="};
      return "(" + std::to_string(coef(rng)) + " * a + " + std::to_string(coef(rng)) + " * b + " +
             std::to_string(coef(rng)) + " * c " + ops[pick(rng)] + " " + std::to_string(coef(rng)) + ")";
    }
    const char* ops[] = {" & ", " | ", " -> "};
    if (pick(rng) == 0) return "!" + linear(rng, depth - 1);
    return "(" + linear(rng, depth - 1) + ops[pick(rng) % 3] + linear(rng, depth - 1) + ")";
  }
  ZoltEnc_ptr menc = nullptr;
};

TEST_F(BrelanUtilsSmtTest, AllEncodingsComeAndGoWithTheirLayers) {
  const int before = model_encodings();
  menc = brelan_utils_create_all_enc(st, false, false, false, nullptr);
  ASSERT_NE(menc, nullptr);
  // The boolean, BDD and SMT encodings each hold the model's layer.
  EXPECT_EQ(model_encodings(), before + 3);
  brelan_utils_destroy_all_enc(menc);
  menc = nullptr;
  EXPECT_EQ(model_encodings(), before);
}

TEST_F(BrelanUtilsSmtTest, Z3AgreesWithTheEncoderOnDumpedLinearFormulas) {
  TeldTempDir tmp("brelan_smt");
  ASSERT_TRUE(tmp.made());
  menc = brelan_utils_create_all_enc(st, false, false, false, nullptr);
  zolt_env solver = ZoltEnc_get_environment(menc);
  std::mt19937 rng(245);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 25; ++round) {
    // A conjunction of a few constraints is unsatisfiable often enough.
    std::string text = linear(rng, 1);
    for (int k = round % 4; k >= 0; --k) text += " & " + linear(rng, 1);
    SCOPED_TRACE(text);
    node_ptr e = expr(text.c_str());
    const std::string file = (tmp.path() / ("f" + std::to_string(round) + ".smt2")).string();
    char* written = brelan_utils_dump_smt_problem(menc, e, file.c_str(), false, "", "(check-sat)\n");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string(written), file);
    MMfree(written);
    std::stringstream script;
    script << std::ifstream(file).rdbuf();
    std::string answer = smt_test::run_solver_text("z3", script.str());
    answer = answer.substr(0, answer.find('\n'));

    zolt_push_backtrack_point(solver);
    zolt_assert_formula(solver, ZoltEnc_expr_to_term(menc, e));
    const zolt_result r = zolt_solve(solver);
    zolt_pop_backtrack_point(solver);
    ASSERT_NE(r, ZOLT_UNKNOWN);
    EXPECT_EQ(answer, r == ZOLT_SAT ? "sat" : "unsat") << script.str();
    (r == ZOLT_SAT ? sat : unsat)++;
  }
  // Both answers occur, so the agreement says something.
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

TEST_F(BrelanUtilsSmtTest, UnsatCoresAndAssertedFormulas) {
  menc = brelan_utils_create_all_enc(st, true, false, false, nullptr);
  zolt_env solver = ZoltEnc_get_environment(menc);
  zolt_assert_formula(solver, ZoltEnc_expr_to_term(menc, expr("a > 3")));
  zolt_assert_formula(solver, ZoltEnc_expr_to_term(menc, expr("a < 2")));
  ASSERT_EQ(zolt_solve(solver), ZOLT_UNSAT);
  node_ptr core = Nil;
  ASSERT_EQ(report_of([&] { core = brelan_utils_get_unsat_core(menc); }), "<no report>");
  EXPECT_NE(core, ExprMgr_true(em));
  node_ptr asserted = brelan_utils_get_asserted_expr(menc);
  EXPECT_NE(asserted, ExprMgr_true(em));
  brelan_utils_reset_menc(menc);
  EXPECT_EQ(brelan_utils_get_asserted_expr(menc), ExprMgr_true(em));
}

TEST_F(BrelanUtilsSmtTest, ACoreTheSolverCannotGiveIsAnErrorOfTheCall) {
  menc = brelan_utils_create_all_enc(st, false, false, false, nullptr);
  zolt_env solver = ZoltEnc_get_environment(menc);
  zolt_assert_formula(solver, ZoltEnc_expr_to_term(menc, expr("a > 3 & a < 2")));
  ASSERT_EQ(zolt_solve(solver), ZOLT_UNSAT);
  const std::string report = report_of([&] { brelan_utils_get_unsat_core(menc); });
  EXPECT_NE(report.find("An error occured while computing the unsat core: "), std::string::npos) << report;
  EXPECT_EQ(report.find("internal error"), std::string::npos) << report;
}

TEST_F(BrelanUtilsSmtTest, NewFilesAreMadeExclusivelyAndNeverThroughALink) {
  TeldTempDir tmp("brelan_files");
  ASSERT_TRUE(tmp.made());
  const fs::path dir = tmp.path();
  std::ofstream(dir / "out0.txt") << "kept";
  // A link to a file that does not exist yet: opening it for reading fails,
  // yet writing through it would make its target.
  fs::create_symlink(dir / "target", dir / "out1.txt");
  char* name = brelan_utils_get_new_file((dir / "out").c_str(), "txt");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), (dir / "out2.txt").string());
  EXPECT_TRUE(fs::is_regular_file(name));
  EXPECT_EQ(fs::file_size(name), 0u);
  MMfree(name);
  EXPECT_FALSE(fs::exists(dir / "target"));
  std::stringstream kept;
  kept << std::ifstream(dir / "out0.txt").rdbuf();
  EXPECT_EQ(kept.str(), "kept");
  EXPECT_EQ(brelan_utils_get_new_file((dir / "missing" / "out").c_str(), "txt"), nullptr);
}

TEST_F(BrelanUtilsSmtTest, StreamsAndPatterns) {
  std::FILE* f = std::tmpfile();
  const std::string text(3000, 'x');
  std::fputs(text.c_str(), f);
  std::rewind(f);
  char* read = brelan_utils_read_stream(f);
  EXPECT_EQ(std::string(read), text);
  MMfree(read);
  std::fclose(f);
  EXPECT_TRUE(brelan_match_pattern(env, "^p[0-9]+$", "p12"));
  EXPECT_FALSE(brelan_match_pattern(env, "^p[0-9]+$", "p1x"));
  EXPECT_TRUE(brelan_match_pattern(env, "a|b", "xbx"));
  EXPECT_NE(report_of([&] { brelan_match_pattern(env, "(", "x"); }).find("processing regular expression"),
            std::string::npos);
}

}  // namespace
