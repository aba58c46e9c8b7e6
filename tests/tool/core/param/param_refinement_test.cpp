// The parameter assumption under which a parametric component's
// refinements are checked: its own assumptions and those of its
// subcomponent types, in their instances' contexts, under their guards and
// over every element of an array.
#include <regex>
#include <string>

#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/param/param_refinement/TeldParamRefinement.h"

namespace {

class ParamRefinementTest : public ParamInstTest {
 protected:
  std::string assumption(const std::string& subs, const std::string& types) {
    load(
        "COMPONENT top system\n"
        "INTERFACE\n"
        "  PARAMETER n : 0..4;\n"
        "  PARAMETER ASSUMPTIONS n > 0;\n"
        "  INPUT PORT go : boolean;\n"
        "REFINEMENT\n" +
        subs + types);
    node_ptr a = Nil;
    EXPECT_TRUE(w->guarded([&] { a = TeldParamRefinement_get_refinement_param_assumption(spec, comp("top")); }))
        << w->errors();
    // Fresh names count on from the names taken before: the number is not
    // the point.
    return std::regex_replace(w->show(a), std::regex("__index_[0-9]+"), "__index_k");
  }
};

TEST_F(ParamRefinementTest, SubcomponentAssumptionsJoinInTheirContexts) {
  const std::string types =
      "COMPONENT nothing\nINTERFACE\n  PARAMETER k : 0..4;\n  PARAMETER ASSUMPTIONS FALSE;\n  INPUT PORT x : boolean;\n"
      "COMPONENT open\nINTERFACE\n  PARAMETER k : 0..4;\n  INPUT PORT x : boolean;\n"
      "COMPONENT small\nINTERFACE\n  PARAMETER k : 0..4;\n  PARAMETER ASSUMPTIONS k < 3;\n  INPUT PORT x : boolean;\n";
  struct Case {
    const char* subs;
    const char* expected;
  } cases[] = {
      // FALSE assumptions of a guarded declaration: its guard must fail;
      // unguarded, nothing is admissible.
      {"  SUB a : nothing if n > 2;\n", "(n > 0 & !(n > 2))"},
      {"  SUB a : nothing;\n", "FALSE"},
      // TRUE adds nothing.
      {"  SUB a : open if n > 2;\n", "n > 0"},
      {"  SUB a : small;\n", "(n > 0 & a.k < 3)"},
      {"  SUB a : small if n > 1;\n", "(n > 0 & (!(n > 1) | a.k < 3))"},
      {"  SUB a : array (n) of small;\n", "(n > 0 & big_and(for 0 <= __index_k< n, a[__index_k].k < 3))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subs);
    EXPECT_EQ(assumption(c.subs, types), c.expected);
    TearDown();
    inst = nullptr;
    spec = nullptr;
    SetUp();
  }
}

TEST_F(ParamRefinementTest, ParametricConnectionsBecomeIfThenElseChains) {
  load(
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  PARAMETER m : 0..4;\n"
      "  PARAMETER n : 0..4;\n"
      "  INPUT PORT v : boolean;\n"
      "  INPUT PORT w : boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "REFINEMENT\n"
      "  SUB s : array (n) of leaf;\n"
      "  CONNECTION o := v if m > 0;\n"
      "  CONNECTION o := w if n > 0;\n"
      "  CONNECTION s[i].p := v for 0 <= i < n;\n"
      "  CONNECTION s[i].q := w for 0 <= i < m;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT p : boolean;\n"
      "  INPUT PORT q : boolean;\n");
  auto applied = [&](const char* text) {
    node_ptr out = Nil;
    EXPECT_TRUE(w->guarded([&] {
      out = TeldParamRefinement_apply_param_connections(spec, comp("top"), w->formula(text));
    })) << w->errors();
    return w->show(out);
  };
  // The last connection is tested first (if n > 0 then w else (if m > 0
  // then v else o), printed flat); a port no connection drives stays.
  EXPECT_EQ(applied("o & v"), "(case\nn > 0 : w;\nm > 0 : v;\nTRUE : o;\nesac & v)");
  // Over every element of the array: no upper comparison with its size;
  // a bound below another number is kept.
  EXPECT_EQ(applied("s[1].p"), "case\n0 <= 1 : v;\nTRUE : s[1].p;\nesac");
  EXPECT_EQ(applied("s[1].q"), "case\n(1 < m & 0 <= 1) : w;\nTRUE : s[1].q;\nesac");
}

}  // namespace
