// The BDD consistency of a conjunction of many independent parts, checked
// group by group: the verdict follows the groups (a define, and a
// constraint of the model unless the check leaves the model out, ties
// the parts that read through it), and a consistent conjunction leaves one
// witness, an execution of the model on which the whole conjunction
// holds, whether made of the groups' lassos or, past the length a merged
// witness may have, found by the whole check.
#include "reqan_fixture.h"

namespace {

struct SplitCase {
  const char* what;
  const char* extra;  // model text after the variables
  bool empty;
  const char* requirement;
  Prop_Status expected;
};

// Eight groups of two variables each, with loops of 1, 2 and 3 steps and
// a prefix of two.
#define SPLIT_EIGHT_GROUPS                                                                              \
  "G ((x0 -> F x1) & (x1 -> X !x1)) & G (x2 -> X !x2) & G (x3 -> F x2) & G (x4 <-> X X X x4) & F x4 & " \
  "F !x4 & !x6 & X !x6 & X X G x6 & G F x8 & G F !x8 & (x10 U x11) & G (x12 | x13) & F G x14 & G F x15"
// Six groups besides those of x0 and x2.
#define SPLIT_SIX_GROUPS "G F x4 & G F x6 & G F x8 & G F x10 & G F x12 & G F x14"

class ReqanSplitTest : public ReqanTest {
 protected:
  static std::string model(const char* extra) {
    std::string m = "MODULE main\nVAR\n";
    for (int i = 0; i < 16; ++i) m += "  x" + std::to_string(i) + " : boolean;\n";
    return m + extra;
  }
  static std::vector<const char*> vars() {
    static const char* const names[] = {"x0", "x1", "x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                        "x8", "x9", "x10", "x11", "x12", "x13", "x14", "x15"};
    return {std::begin(names), std::end(names)};
  }

  void check(const SplitCase& c) {
    ASSERT_TRUE(make_proxy(model(c.extra), c.empty)) << c.what;
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
      Prop_ptr r = req(c.requirement);
      const int before = TraceMgr_get_size(traces());
      Prop_ptr p = keep(ReqanProxy_check_consistency(proxy, set_of({r}), ReqanProxyAlg::Bdd, nullptr));
      EXPECT_EQ(Prop_get_status(p), c.expected) << c.what;
      if (c.expected != Prop_False) {
        EXPECT_EQ(TraceMgr_get_size(traces()), before) << c.what << ": no group's trace stays";
        return;
      }
      ASSERT_EQ(TraceMgr_get_size(traces()), before + 1) << c.what << ": one witness, the groups' withdrawn";
      ASSERT_EQ(Prop_get_trace(p), before + 1) << c.what;
      Trace_ptr t = trace_of(p);
      EXPECT_TRUE(replays(t, c.empty)) << c.what << ": the witness is an execution";
      EXPECT_TRUE(holds_on_lasso(t, Prop_get_expr(r), vars())) << c.what;
    });
    EXPECT_TRUE(ok) << c.what << ": " << err_text();
  }
};

TEST_F(ReqanSplitTest, TheVerdictAndTheWitnessOfTheWhole) {
  const std::vector<SplitCase> cases = {
      {"eight independent groups", "", false, SPLIT_EIGHT_GROUPS, Prop_False},
      {"one group of nine without a run", "", false, SPLIT_EIGHT_GROUPS " & G x9 & F !x9", Prop_True},
      {"the model ties x0 to x2", "INVAR x0 <-> x2;\n", false, "G x0 & G !x2 & " SPLIT_SIX_GROUPS, Prop_True},
      {"a tie of the model left out", "INVAR x0 <-> x2;\n", true, "G x0 & G !x2 & " SPLIT_SIX_GROUPS, Prop_False},
      {"a define reads x0 and x2", "DEFINE d := x0 & x2;\n", false, "G d & G !x0 & " SPLIT_SIX_GROUPS, Prop_True},
      {"the model fixes the start of a group", "INIT x5 & x7;\n", false, SPLIT_EIGHT_GROUPS " & G (x5 -> X !x5)",
       Prop_False},
      // Loops of 7, 11 and 13 steps merge into one of 1001: the whole
      // conjunction is checked instead.
      {"loops too long to merge", "", false,
       "G (x0 <-> X X X X X X X x0) & F x0 & F !x0 & G (x2 <-> X X X X X X X X X X X x2) & F x2 & F !x2 & "
       "G (x4 <-> X X X X X X X X X X X X X x4) & F x4 & F !x4 & G F x6 & G F x8 & G F x10 & G F x12 & G F x14",
       Prop_False},
  };
  for (const SplitCase& c : cases) {
    check(c);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
  }
}

}  // namespace
