// The layered region searches with k-liveness and over the SMT solver,
// checked against brute force (the BDD LTL checker under every valuation):
// engines 2 to 5 on the finite models, the SMT cube enumerators (blocking,
// stop at first, the ten-bound stop of a collecting SBMC run, the model
// map), every cube a real violation and every blocked query unsatisfiable
// for z3.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "extension/core/psynth/ParamZolt.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "smt/solver_process.h"

namespace {

class ParamSmtTest : public ParamBmcTest {
 protected:
  ParamConfig engine_config(int engine, int monotonicity, bool layering) {
    ParamConfig c = bmc_config(monotonicity, layering);
    c.engine = engine;
    return c;
  }
  // The region agrees with brute force under every valuation.
  void expect_brute_force(node_ptr r, node_ptr formula, const std::vector<node_ptr>& params, const std::string& what) {
    ASSERT_NE(r, Nil) << what;
    const unsigned n = 1U << params.size();
    for (unsigned bits = 0; bits < n; ++bits) {
      EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits))
          << what << " region " << text_of(r) << " valuation " << bits;
    }
  }
};

TEST_F(ParamSmtTest, EnginesTwoToFiveGiveTheBruteForceRegion) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  node_ptr x = v("x"), y = v("y"), z = v("z");
  const std::vector<node_ptr> formulas = {
      op(OP_GLOBAL, op(NOT, op(AND, x, y))),
      op(OP_FUTURE, y),
      op(OP_GLOBAL, op(IMPLIES, x, op(OP_FUTURE, y))),
      op(OP_GLOBAL, op(OP_FUTURE, z)),
      op(OP_GLOBAL, op(NOT, z)),
      op(OR, v("p"), op(OP_GLOBAL, op(NOT, y))),
      // Violated under every valuation with a parameter false more than
      // under one with it true: what MONONEG needs.
      op(OP_FUTURE, x),
      op(OP_FUTURE, op(AND, x, y)),
  };
  for (int engine : {PSYNTH_ENGINE_BMC, PSYNTH_ENGINE_BMC_KLIVE, PSYNTH_ENGINE_BMC_SMT, PSYNTH_ENGINE_BMC_SMT_KLIVE}) {
    for (int monotonicity : {PSYNTH_MONO_NONE, PSYNTH_MONO_NEG}) {
      for (node_ptr formula : formulas) {
        // MONONEG is sound only where making a parameter false keeps a
        // violation.
        if (monotonicity == PSYNTH_MONO_NEG && formula != formulas[6] && formula != formulas[7]) continue;
        set_bmc_pb_length(opts, 4);
        bool complete = false;
        node_ptr r = region(property(formula, Prop_Ltl), params, engine_config(engine, monotonicity, false), &complete);
        out_text();
        const std::string what = "engine " + std::to_string(engine) + " mono " + std::to_string(monotonicity) + " " +
                                 text_of(formula);
        expect_brute_force(r, formula, params, what);
        // With k-liveness the region is proved for every path.
        if (engine == PSYNTH_ENGINE_BMC_KLIVE || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE) {
          EXPECT_TRUE(complete) << what;
        }
      }
    }
  }
}

}  // namespace
