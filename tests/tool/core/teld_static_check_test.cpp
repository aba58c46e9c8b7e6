// Static checks beyond their messages (which the corpus of
// tests/tool/qct/invalid/compile holds): the within and timed marks of
// bounded operators, DEFINEs defined through themselves met by the
// searches that follow DEFINE bodies, which expressions may name ports of
// sub-components, the tree walk over shared types and the hybrid layer's
// reserved names.
#include <string>

#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/TeldCompile.h"
#include "tool/core/TeldSyntacticCheck.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

class TeldStaticCheckTest : public ::testing::Test {
 protected:
  TeldWorld w;

  // The compiled specification, or null with the report in w.errors().
  TeldSpec_ptr static_compile(const std::string& text, bool partial = false) {
    int status = -1;
    if (!w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }) || status != 0) {
      ADD_FAILURE() << "not read: " << text << w.errors();
      return nullptr;
    }
    TeldSpec_ptr spec = TeldSpec_create(w.env);
    return partial ? TeldCompile_compile_partial(spec, teld_parsed) : TeldCompile_compile(spec, teld_parsed);
  }
};

TEST_F(TeldStaticCheckTest, BoundsMarkWithinAndTimedOperators) {
  struct Case {
    const char* declarations;
    const char* guarantee;
    bool within;
    bool timed;
  };
  const Case cases[] = {
      {"  DEFINE d := 5;\n", "G [0, d] a", true, false},
      {"  DEFINE d := 2 + e; DEFINE e := 3;\n", "F [1, d] a", true, false},
      {"  PARAMETER d : integer;\n", "G [0, d] a", true, true},
      {"", "a U [0, +oo] a", true, true},
      {"", "H [0, 3] a", true, false},
      {"", "G a", false, false},
      {"", "X~ a", false, true},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n") +
                             c.declarations + "  CONTRACT c assume : TRUE; guarantee : " + c.guarantee + ";\n";
    // The timed domain reads every bounded operator; the symbol-use walk
    // sets the marks (the type check, which comes after, knows no DEFINE
    // bounds yet).
    w.set_option(TELD_OPT_TIMED, true);
    TeldSpec_ptr spec = static_compile(text, true);
    ASSERT_NE(spec, nullptr) << text << w.errors();
    EXPECT_TRUE(w.guarded([&] { TeldSyntacticCheck_check_declarations(spec); })) << text;
    EXPECT_EQ(TeldSpec_is_there_within_op(spec), c.within) << text;
    EXPECT_EQ(TeldSpec_is_there_timed_op(spec), c.timed) << text;
    TeldSpec_destroy(spec);
    EXPECT_EQ(w.errors(), "") << text;
  }
}

TEST_F(TeldStaticCheckTest, ADefineThroughItselfEndsEverySearchThatFollowsDefines) {
  // Each search meets the DEFINE cycle first: the bound of G, the walk of
  // a connection's right side, the searches for event clock operands and
  // for event ports under next. Partial compilation leaves the latter two
  // to be called here.
  w.set_option(TELD_OPT_TIMED, true);
  TeldSpec_ptr spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  DEFINE d := e + 1; DEFINE e := d;\n"
      "  CONTRACT c assume : TRUE; guarantee : G [0, d] a;\n");
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");

  w.set_option(TELD_OPT_TIMED, false);
  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "REFINEMENT\n  DEFINE d := d & a;\n  SUB s : sink;\n  CONNECTION s.x := d;\n"
      "COMPONENT sink\nINTERFACE\n  INPUT PORT x : boolean;\n");
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");

  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT e : event;\n  DEFINE d := d & e;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (time_until(d) > 1);\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_FALSE(w.guarded([&] { TeldSyntacticCheck_event_type(spec); }));
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");
  TeldSpec_destroy(spec);

  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT e : event;\n  DEFINE d := d & e;\n"
      "  CONTRACT c assume : TRUE; guarantee : G next(d);\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_FALSE(w.guarded([&] { TeldSyntacticCheck_event_type(spec); }));
  EXPECT_EQ(w.errors(), "Error: DEFINE d is recursively defined\n");
  TeldSpec_destroy(spec);
}

TEST_F(TeldStaticCheckTest, PortsOfSubComponentsOnlyInRefinementExpressions) {
  const std::string head =
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n";
  const std::string body =
      "REFINEMENT\n  SUB s : stage;\n  CONNECTION s.i := a;\n  CONNECTION b := s.o;\n"
      "COMPONENT stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
  // In a CONNECTION, the CONSTRAINT and a refinement assertion s.o passes.
  TeldSpec_ptr spec = static_compile(head + body + "");
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  spec = static_compile(head + "REFINEMENT\n  SUB s : stage;\n  CONNECTION s.i := a;\n  CONNECTION b := s.o;\n"
                               "  CONSTRAINT G (s.o -> a);\n"
                               "  ASSERTION NAME r := G (s.i -> b);\n"
                               "COMPONENT stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  EXPECT_EQ(w.errors(), "");
  // In an interface assertion it does not.
  spec = static_compile(head + "  ASSERTION NAME r := G (s.o -> b);\n" + body);
  EXPECT_EQ(spec, nullptr);
  EXPECT_EQ(w.errors(), "Error: at line 5: non interface symbol \"s.o\"\nis referenced in component top\n");
}

TEST_F(TeldStaticCheckTest, SharedTypesAreWalkedUnderEveryParent) {
  // leaf is used twice by mid and once by top: no cycle, nothing
  // unreachable.
  TeldSpec_ptr spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "REFINEMENT\n  SUB m : mid;\n  SUB l : leaf;\n  CONNECTION m.x := a;\n  CONNECTION l.x := a;\n"
      "COMPONENT mid\nINTERFACE\n  INPUT PORT x : boolean;\n"
      "REFINEMENT\n  SUB p : leaf;\n  SUB q : leaf;\n  CONNECTION p.x := x;\n  CONNECTION q.x := x;\n"
      "COMPONENT leaf\nINTERFACE\n  INPUT PORT x : boolean;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_EQ(w.errors(), "");
  EXPECT_EQ(TeldSyntacticCheck_contains_subcomponent_symbols(
                TeldSpec_get_system(spec), w.op(AND, w.atom("a"), w.op(DOT, w.top("m"), w.atom("x")))),
            true);
  EXPECT_EQ(TeldSyntacticCheck_contains_subcomponent_symbols(TeldSpec_get_system(spec), w.atom("a")), false);
  TeldSpec_destroy(spec);
  // The parametric tree check says nothing of a type outside the tree.
  spec = static_compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "COMPONENT spare\nINTERFACE\n  INPUT PORT x : boolean;\n",
      true);
  ASSERT_NE(spec, nullptr) << w.errors();
  EXPECT_EQ(w.errors(), "");
  TeldSpec_destroy(spec);
}

TEST_F(TeldStaticCheckTest, ReservedNamesFollowTheHybridOptions) {
  EXPECT_EQ(brelan_utils_get_delta_symbol(w.env), w.atom("delta"));
  EXPECT_EQ(brelan_utils_get_time_symbol(w.env), w.atom("time"));
  ASSERT_TRUE(OptsHandler_register_generic_option(w.opts, BRELAN_OPT_DELTA_SYMBOL, "dt", true));
  EXPECT_EQ(brelan_utils_get_delta_symbol(w.env), w.atom("dt"));
  const std::string port = "COMPONENT top system\nINTERFACE\n  INPUT PORT ";
  for (const char* name : {"dt", "time"}) {
    TeldSpec_ptr spec = static_compile(port + name + " : boolean;\n");
    EXPECT_EQ(spec, nullptr) << name;
    EXPECT_EQ(w.errors(), "Error: `delta` is a reserved symbol in hybrid time interpretation.\n") << name;
  }
  // delta is an ordinary name once the option names another, and every
  // name is over discrete time.
  TeldSpec_ptr spec = static_compile(port + "delta : boolean;\n");
  EXPECT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  spec = static_compile(port + "dt : boolean;\n");
  EXPECT_NE(spec, nullptr) << w.errors();
  TeldSpec_destroy(spec);
  OptsHandler_unregister_option(w.opts, BRELAN_OPT_DELTA_SYMBOL);
}

}  // namespace
