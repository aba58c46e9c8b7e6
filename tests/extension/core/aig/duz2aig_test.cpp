// Boolean machines and their properties written as AIGER circuits: the
// encoding, latch inlining, the literal maps, the files written and the
// fast copy of a circuit read from AIGER.
#include <gtest/gtest.h>

#include "aig_fixture.h"
#include "explicit_aiger.h"

namespace {

TEST_F(Duz2AigTest, InvariantAndLtlProperties) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean; y : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"
           "INVARSPEC x | !y;\nINVARSPEC !y;\nLTLSPEC G F x;\nLTLSPEC F G x;\n"))
      << problems;
  const auto v = verdicts();
  for (int i = 0; i < 4; ++i) {
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    aiger* a = Duz2Aig_get_aiger_manager(t);
    explicit_aiger::Circuit c(a);
    const bool holds =
        Prop_get_type(prop(i)) == Prop_Invar ? !c.bad_reachable(a->bad[0].lit) : !c.fair_path(a->justice[0].lits);
    EXPECT_EQ(holds, Prop_get_status(prop(i)) == Prop_True) << i << "\n" << dumped(t, false);
  }
}

}  // namespace
