// Iterative formulas end to end: a component type whose contracts and
// connections iterate over a port array sized by a parameter, set by its
// parent, compiles into the specification written by hand with the
// disjunctions, conjunctions and counts spelled out (the valued
// parameter is gone from the concrete component).
#include <cstdio>
#include <memory>
#include <string>

#include "teld_test_capture.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

std::string iterative_twin_printed(TeldSpec_ptr spec) {
  return teld_written_text([&](std::FILE* file) { TeldSpec_print(spec, file); });
}

const char* const kIterativeParametric =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT any : boolean;\n"
    "  CONTRACT c\n"
    "    assume : TRUE;\n"
    "    guarantee : G (go -> F any);\n"
    "REFINEMENT\n"
    "  SUB b : bank;\n"
    "  CONNECTION b.w := 3;\n"
    "  CONNECTION b.go := go;\n"
    "  CONNECTION any := b.x[0] | b.x[2];\n"
    "  CONTRACT c REFINEDBY b.k;\n"
    "COMPONENT bank\n"
    "INTERFACE\n"
    "  PARAMETER w : integer;\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT x : array (w) of boolean;\n"
    "  CONTRACT k\n"
    "    assume : TRUE;\n"
    "    guarantee : G (go -> F big_or(for 0 <= i < w, x[i])) & G big_and(for 1 <= i < w, x[i] -> x[i - 1]) &\n"
    "                G count(for 0 <= i < w, x[i]) <= 2;\n";

const char* const kIterativeTwin =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT any : boolean;\n"
    "  CONTRACT c\n"
    "    assume : TRUE;\n"
    "    guarantee : G (go -> F any);\n"
    "REFINEMENT\n"
    "  SUB b : bank;\n"
    "  CONNECTION b.go := go;\n"
    "  CONNECTION any := b.x[0] | b.x[2];\n"
    "  CONTRACT c REFINEDBY b.k;\n"
    "COMPONENT bank\n"
    "INTERFACE\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT x : array (3) of boolean;\n"
    "  CONTRACT k\n"
    "    assume : TRUE;\n"
    "    guarantee : G (go -> F ((x[0] | x[1]) | x[2])) & G ((x[1] -> x[1 - 1]) & (x[2] -> x[2 - 1])) &\n"
    "                G count(x[2], x[1], x[0]) <= 2;\n";

}  // namespace

TEST(IterativeTwinTest, InstantiatedIterativeFormulasPrintAsTheirTwin) {
  TeldWorld w;
  TeldSpec_ptr parametric = w.compile(kIterativeParametric);
  ASSERT_NE(parametric, nullptr) << w.errors();
  w.errors();
  TeldSpec_ptr twin = w.compile(kIterativeTwin);
  ASSERT_NE(twin, nullptr) << w.errors();
  EXPECT_EQ(iterative_twin_printed(parametric), iterative_twin_printed(twin));
  TeldSpec_destroy(parametric);
  TeldSpec_destroy(twin);
}
