// Which step constraints the finite-prefix road may take as shown to leave
// every state a successor: a wrong yes makes a prefix that has no run a
// counterexample, so each no below is a constraint some state cannot meet.
#include <string>

#include "checker/core/parser/parser.h"
#include "extension/core/zoltrix/bmc/zoltStepTotal.h"
#include "zolt_sbmc_driver_fixture.h"

namespace {

class ZoltStepTotalTest : public ZoltSbmcDriverTest {
 protected:
  // The flattened expression of the text (next() allowed).
  node_ptr step(const std::string& text) {
    node_ptr parsed = Nil;
    node_ptr result = Nil;
    if (!ErrorMgr_protect(errmgr, [&] {
          if (Parser_ReadNextExprFromString(env, text.c_str(), &parsed) != 0 || parsed == Nil) {
            ErrorMgr_rpterr(errmgr, "cannot parse");
          }
          result = Compile_FlattenSexp(st, car(parsed), Nil);
        })) {
      ADD_FAILURE() << "expression " << text << ": " << err_text();
    }
    return result;
  }
};

TEST_F(ZoltStepTotalTest, ConstraintsWithANextValueForEveryStateAndThoseWithout) {
  model(
      "MODULE main\n"
      "VAR t : integer; r : real; b : boolean; m : integer;\n"
      "ASSIGN next(m) := m + 1;\n");
  const struct {
    const char* invar;
    const char* trans;
    bool go_on;
  } cases[] = {
      {"TRUE", "next(t) > t & next(t) < t + 3", true},
      {"t >= 0", "next(t) > t", true},                        // growth keeps a lower bound
      {"t < 100", "next(t) > t", false},                      // t = 99 has no next value
      {"TRUE", "next(t) > t & next(t) < t + 1", false},       // no integer between
      {"TRUE", "next(r) > r & next(r) < r + 1", false},       // a real between, not among the tries
      {"TRUE", "next(t) >= t + 2 & next(t) <= t + 2", true},  // t + 2 is tried
      {"TRUE", "next(t) = t + 1 | next(t) = t - 1", true},
      {"t < 100 | b", "next(t) > t", true},        // b may turn TRUE
      {"TRUE", "next(t) = 2 * t + r / 2", false},  // an integer set to a real
      {"TRUE", "next(m) > m", false},              // the model moves m
      {"TRUE", "(next(b) <-> !b) & next(t) = t", true},
      {"b", "next(b) = !b", false},  // b must hold and turn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.invar) + " / " + c.trans);
    node_ptr invar = step(c.invar);
    node_ptr trans = step(c.trans);
    ASSERT_NE(invar, Nil);
    ASSERT_NE(trans, Nil);
    EXPECT_EQ(ZoltBmc_step_constraints_go_on(env, zenc, fsm, invar, trans), c.go_on);
  }
}

}  // namespace
