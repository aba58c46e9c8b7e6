// The RAHD dump: a table of formulas against the golden texts of
// rahd_formulas.golden (no reader of RAHD exists here), names renamed
// injectively, the rewriting of negations and bits, the variables written
// beside the formula, and what the printer does not write.
#include <cstdio>
#include <fstream>
#include <string>

#include "checker/core/compile/beval_fixture.h"
#include "hybrid/core/scenario/BrelanPrinterRAHD.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "scenario_fixture.h"

namespace {

class RahdTest : public BEvalTest {
 protected:
  void SetUp() override {
    BEvalTest::SetUp();
    build(
        "MODULE main\nVAR x_pos : integer; y : integer; a_b : integer; ab : integer; b : boolean;\n"
        "w : unsigned word[2];\n");
  }
  template <typename Print>
  static std::string text_of(Print print) {
    return scenario_text_of(print);
  }
  // The formula as the dump writes it; the variables and the renaming
  // when asked.
  std::string dump(node_ptr f, std::string* vars = nullptr, std::string* renamed = nullptr) {
    std::string declarations, renaming;
    const std::string out = text_of([&](std::FILE* o) {
      declarations = text_of([&](std::FILE* d) {
        renaming = text_of([&](std::FILE* r) {
          if (!ErrorMgr_protect(errmgr, [&] { brelan_utils_dump_rahd(env, f, o, d, r); })) std::fputs("<report>", o);
        });
      });
    });
    if (vars != nullptr) *vars = declarations;
    if (renamed != nullptr) *renamed = renaming;
    return out;
  }
};

TEST_F(RahdTest, FormulasAreWrittenAsTheGoldenTextsSay) {
  std::ifstream golden(std::string(TELD_TEST_DATA_DIR) + "/rahd_formulas.golden");
  ASSERT_TRUE(golden.good());
  int cases = 0;
  for (std::string line; std::getline(golden, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto at = line.find(" => ");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string formula = line.substr(0, at);
    SCOPED_TRACE(formula);
    EXPECT_EQ(dump(expr(formula.c_str())), line.substr(at + 4)) << err_text();
    ++cases;
  }
  EXPECT_GT(cases, 10);
}

TEST_F(RahdTest, NamesAreRenamedInjectivelyAndTheRenamingIsListed) {
  std::string vars, renamed;
  EXPECT_EQ(dump(expr("a_b = 1 & ab = 2"), &vars, &renamed), "(ab = 1 /\\ abx1 = 2)");
  // The variables are written by the same printer, so with the same names.
  EXPECT_EQ(vars, "ab abx1 ");
  EXPECT_EQ(renamed, "a_b ab\nab abx1\n");
  // Names that are letters and digits already stay as they are.
  EXPECT_EQ(dump(expr("y = 1"), &vars, &renamed), "y = 1");
  EXPECT_EQ(renamed, "");
}

TEST_F(RahdTest, BitsNumbersAndUnsupportedKinds) {
  node_ptr bit = node(BIT, name("w"), NODE_FROM_INT(0));
  node_ptr b = brelan_utils_expr_to_rahd(env, bit);
  EXPECT_EQ(b, node(EQUAL, bit, number(1)));
  EXPECT_EQ(brelan_utils_expr_to_rahd(env, node(NOT, bit)), node(EQUAL, bit, number(0)));
  EXPECT_EQ(brelan_utils_expr_to_rahd(env, node(AND, node(FAILURE, Nil), bit)), node(AND, Nil, b));
  // A negative number has a blank after its minus sign.
  EXPECT_EQ(dump(node(LT, name("y"), number(-3))), "y < - 3");
  EXPECT_EQ(dump(node(UMINUS, name("y"))), "-y");
  // Division and other kinds are not written.
  EXPECT_EQ(dump(expr("y / 2 = 1")), "<report>");
  EXPECT_NE(err_text().find("brelan_printer_rahd_print_node: not supported type = 210"), std::string::npos);
  EXPECT_EQ(dump(node(NOT, node(AND, name("b"), name("b")))), "<report>");
  EXPECT_NE(err_text().find("reached invalid code"), std::string::npos);
}

}  // namespace
