// The discretisation of networks of hybrid processes: the discrete
// relations of the flows, the time semantics and their variables, urgency,
// and the sections and dynamics it refuses before building anything.
#include <gtest/gtest.h>

#include "hybrid/core/translate/hyb2disc_fixture.h"

namespace {

const char* const kOneRate =
    "MODULE proc(EVENT)\nVAR\n  x : continuous;\nEVENT go;\nFLOW der(x) = 2;\n"
    "MODULE main\nVAR\n  p : process proc(EVENT);\n";

TEST_F(Hyb2DiscTest, ConstantRateBecomesAStepOfDelta) {
  std::string report;
  ASSERT_TRUE(compile(kOneRate, &report)) << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  const std::string t = trans_of("p");
  EXPECT_TRUE(has(t, "next(p.x) - p.x = p.delta * ")) << t;
}

}  // namespace
