// A failure of the package's minterm count (-1) ends in a fatal report: it
// is never handed back as a count.
#include "checker/core/dd/dd_fixture.h"

extern "C" double __wrap__Z16Bdx_CountMintermP10BdxManagerP11DiagramNodei(BdxManager*, DiagramNode*, int) {
  return -1.0;
}

namespace {

TEST_F(DdTest, AFailedMintermCountIsReportedNotReturned) {
  bdd_handle x = bdd_new_var_with_index(dd, 0);
  double count = 0;
  EXPECT_TRUE(reports([&] { count = bdd_count_minterm(dd, x, 1); }));
  EXPECT_NE(errors().find("bdd_count_minterm: result = NULL"), std::string::npos);
  add_handle a = add_new_var_with_index(dd, 1);
  EXPECT_TRUE(reports([&] { count = add_count_minterm(dd, a, 2); }));
  EXPECT_NE(errors().find("add_count_minterm: result = NULL"), std::string::npos);
  EXPECT_EQ(count, 0);
  bdd_free(dd, x);
  add_free(dd, a);
}

}  // namespace
