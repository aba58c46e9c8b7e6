// The command state and the component symbol iterator.
#include <string>
#include <vector>

#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

class TeldCmdStateTest : public TeldTwoWorldsTest {
 protected:
  static std::vector<std::string> walk(TeldWorld& w, TeldComponent_ptr comp, unsigned layers, unsigned kinds) {
    std::vector<std::string> out;
    TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, layers, kinds);
    for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) out.push_back(w.show(TeldCompSymbIter_element(it)));
    TeldCompSymbIter_destroy(it);
    return out;
  }
};

TEST_F(TeldCmdStateTest, TheStateHoldsTheSpecificationAndTheLastResults) {
  in_both([&](TeldWorld& w) {
    TeldCmdState_ptr state = TeldCmdState_create();
    EXPECT_FALSE(TeldCmdState_is_teld_built(state));
    EXPECT_EQ(TeldCmdState_get_teld(state), nullptr);
    EXPECT_FALSE(TeldCmdState_is_refinement_checked(state));
    EXPECT_FALSE(TeldCmdState_is_param_refinement_checked(state));
    EXPECT_TRUE(Set_IsEmpty(TeldCmdState_get_some_implementation(state)));
    EXPECT_EQ(TeldCmdState_get_qct_model(state), nullptr);

    TeldSpec_ptr spec = w.read("COMPONENT c INTERFACE INPUT PORT a : boolean;\n");
    TeldCmdState_set_teld(state, spec);
    TeldCmdState_set_is_teld_built(state, true);
    EXPECT_EQ(TeldCmdState_get_teld(state), spec);
    EXPECT_TRUE(TeldCmdState_is_teld_built(state));

    // Nothing is refined here: every result is complete.
    TeldCmdState_set_refinement(state, CheckRefinementResult_create(spec));
    EXPECT_TRUE(TeldCmdState_is_refinement_checked(state));
    CheckRefinementResult_ptr param = CheckRefinementResult_create(spec);
    TeldCmdState_set_param_refinement(state, param);
    EXPECT_TRUE(TeldCmdState_is_param_refinement_checked(state));

    std::string name = "model.qct";
    TeldCmdState_set_qct_model(state, name.c_str());
    name[0] = 'X';
    EXPECT_STREQ(TeldCmdState_get_qct_model(state), "model.qct");
    // The state releases the specification and the refinement result; the
    // parametric result stays with its owner.
    TeldCmdState_destroy(state);
    EXPECT_EQ(CheckRefinementResult_get_res_summary(param), -1);
    CheckRefinementResult_destroy(param);
  });
}

const char* const kTeldIterSpec =
    "COMPONENT c INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : array 0..1 of boolean;\n"
    "  PARAMETER p : boolean;\n"
    "  PARAMETER pa : array 0..1 of boolean;\n"
    "  DEFINE d := i;\n"
    "REFINEMENT\n"
    "  VAR v : boolean;\n"
    "  VAR w : array 0..1 of boolean;\n"
    "  DEFINE rd := v;\n";

TEST_F(TeldCmdStateTest, TheIteratorSelectsLayersAndKinds) {
  struct Case {
    unsigned layers, kinds;
    std::vector<std::string> symbols;
  };
  const Case cases[] = {
      // Interface ports and parameters, then the refinement variables.
      {5, 22, {"i", "o", "o[0]", "o[1]", "p", "pa", "pa[0]", "pa[1]", "v", "w", "w[0]", "w[1]"}},
      // Ports: the frozen-variable array is a parameter, not a port.
      {1, 3, {"i", "o", "o[0]", "o[1]"}},
      // Parameters: the frozen-variable array, not the state-variable one.
      {1, 4, {"p", "pa", "pa[0]", "pa[1]"}},
      {5, 8, {"d", "rd"}},
      // An empty middle layer does not end the walk.
      {7, 16, {"i", "o", "o[0]", "o[1]", "pa", "v", "w", "w[0]", "w[1]"}},
      // Selected layers with nothing accepted: at the end at once.
      {8, 31, {}},
      {1, 0, {}},
  };
  for (const Case& c : cases) {
    in_both([&](TeldWorld& w) {
      SCOPED_TRACE(std::to_string(c.layers) + " " + std::to_string(c.kinds));
      TeldSpec_ptr spec = w.read(kTeldIterSpec);
      ASSERT_NE(spec, nullptr);
      EXPECT_EQ(walk(w, TeldSpec_get_component(spec, w.atom("c")), c.layers, c.kinds), c.symbols);
      TeldSpec_destroy(spec);
    });
  }
}

}  // namespace
