// Small fixed architectures the instantiation sweeps disagreed on, each with
// its twin written without parameters: a guarded refinement reference
// whose guard holds, references whose index is computed from the
// iteration's index, and a group type that passes its size down when the
// values come from an assignment text, connections to the port arrays of
// array elements, nested iterative formulas over a range of one; and
// refinements whose iteration is refused, which must
// leave nothing behind (the leak sanitizer watches).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool/core/param/param_sweep_fixture.h"

namespace {

using ParamSweepCasesTest = ParamSweepTest;

// The system and the leaf around a block type under test: the block
// instance b gets n (and m) from the system's connections.
std::string sweep_case_spec(const std::string& values, const std::string& block_type, const std::string& block_name) {
  return "COMPONENT top system\n"
         "INTERFACE\n"
         "  INPUT PORT x : boolean;\n"
         "  OUTPUT PORT y : boolean;\n"
         "  CONTRACT c assume : TRUE; guarantee : G (x -> y);\n"
         "REFINEMENT\n"
         "  SUB b : " +
         block_name + ";\n" + values +
         "  CONNECTION b.x := x;\n"
         "  CONNECTION y := b.y;\n"
         "  CONTRACT c REFINEDBY b.d;\n\n" +
         block_type +
         "\nCOMPONENT leaf\n"
         "INTERFACE\n"
         "  INPUT PORT i : boolean;\n"
         "  OUTPUT PORT o : boolean;\n"
         "  CONTRACT d assume : TRUE; guarantee : G (i -> o);\n";
}

// Interface of a block twin, with no parameter in it. It stops before REFINEMENT, so a twin can
// still append contracts of its own to the interface, as the test of computed indexes does with
// e[1].
const char* const kSweepCaseBlockHead =
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n"
    "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n";

// The value m = 2 makes m > 0 hold in all three guarded places: the SUB z, its connection and the
// reference z.d. The compiled text must then equal that of a twin in which the three stand without
// a guard.
TEST_F(ParamSweepCasesTest, AGuardedReferenceWhoseGuardHoldsIsAPlainReference) {
  // Before, the reference stayed a guarded element and the compilation
  // failed with "reference to non existing contract".
  const std::string block = std::string("COMPONENT blk\n") +
                            "INTERFACE\n"
                            "  PARAMETER m : 0..4;\n"
                            "  INPUT PORT x : boolean;\n"
                            "  OUTPUT PORT y : boolean;\n"
                            "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
                            "REFINEMENT\n"
                            "  SUB a : leaf;\n"
                            "  SUB z : leaf if m > 0;\n"
                            "  CONNECTION a.i := x;\n"
                            "  CONNECTION z.i := x if m > 0;\n"
                            "  CONNECTION y := a.o;\n"
                            "  CONTRACT d REFINEDBY a.d, z.d if (m > 0);\n";
  // The comparison is of printed text, so order counts. The parametric block connects z.i before
  // y, yet the twin lists z.i after y: the connection that had a guard is expected behind the
  // plain ones.
  const std::string twin_block = std::string("COMPONENT blk\n") + kSweepCaseBlockHead +
                                 "REFINEMENT\n"
                                 "  SUB a : leaf;\n"
                                 "  SUB z : leaf;\n"
                                 "  CONNECTION a.i := x;\n"
                                 "  CONNECTION y := a.o;\n"
                                 "  CONNECTION z.i := x;\n"
                                 "  CONTRACT d REFINEDBY a.d, z.d;\n";
  const std::string twin = compiled(sweep_case_spec("", twin_block, "blk"));
  // compiled() returns an empty text when a specification does not compile. Stopping here keeps
  // the parametric text from being compared with a twin that was never built.
  ASSERT_NE(twin, "");
  EXPECT_EQ(compiled(sweep_case_spec("  CONNECTION b.m := 2;\n", block, "blk")), twin);
}

// With n = 2 the computed indexes come out as follows: s[n - 1] is s[1]; s[i + 1].d for 0 <= i < 1
// has the one instance s[1].d; and 1 <= k < 2 leaves only e[1], refined by s[1 - 1].d and s[1].d,
// which are s[0].d and s[1].d.
TEST_F(ParamSweepCasesTest, ComputedIndexesOfReferencesNameTheElements) {
  // Before, the instances read s[0 + 1].d and the refinement check of blk
  // stopped at "s[0 + 1].o" undefined.
  const std::string block = std::string("COMPONENT blk\n") +
                            "INTERFACE\n"
                            "  PARAMETER n : 0..4;\n"
                            "  INPUT PORT x : boolean;\n"
                            "  OUTPUT PORT y : boolean;\n"
                            "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
                            "  CONTRACT e [k] (forall k, 1 <= k < n) assume : TRUE; guarantee : G (x -> y);\n"
                            "REFINEMENT\n"
                            "  SUB s : array (n) of leaf;\n"
                            "  CONNECTION y := s[n - 1].o;\n"
                            "  CONNECTION s[i].i := x for 0 <= i < n;\n"
                            "  CONTRACT d REFINEDBY s[0].d, s[i + 1].d for 0 <= i < n - 1;\n"
                            "  CONTRACT e [k] (forall k, 1 <= k < n) REFINEDBY s[k - 1].d, s[k].d;\n";
  // The shared head has no contract e, so e[1] is added before REFINEMENT opens. There is no e[0],
  // because the family of the parametric block starts at k = 1.
  const std::string twin_block = std::string("COMPONENT blk\n") + kSweepCaseBlockHead +
                                 "  CONTRACT e[1] assume : TRUE; guarantee : G (x -> y);\n"
                                 "REFINEMENT\n"
                                 "  SUB s[0] : leaf;\n"
                                 "  SUB s[1] : leaf;\n"
                                 "  CONNECTION y := s[1].o;\n"
                                 "  CONNECTION s[0].i := x;\n"
                                 "  CONNECTION s[1].i := x;\n"
                                 "  CONTRACT d REFINEDBY s[0].d, s[1].d;\n"
                                 "  CONTRACT e[1] REFINEDBY s[0].d, s[1].d;\n";
  // Kept as a text of its own because it is used twice: compiled in memory here, and written to a
  // file for the refinement check further down.
  const std::string parametric = sweep_case_spec("  CONNECTION b.n := 2;\n", block, "blk");
  const std::string twin = compiled(sweep_case_spec("", twin_block, "blk"));
  ASSERT_NE(twin, "");
  EXPECT_EQ(compiled(parametric), twin);
  // The twin's verdicts, with the twin's references.
  const std::filesystem::path p = dir / "parametric.qct";
  const std::filesystem::path t = dir / "twin.qct";
  // The stream is an unnamed temporary, destroyed at the end of the statement. That flushes and
  // closes the file before the check opens it; a named stream would have to be closed first.
  std::ofstream(p) << parametric;
  std::ofstream(t) << sweep_case_spec("", twin_block, "blk");
  const std::vector<int> expected = verdicts(t.string(), {"-a", "bdd"});
  // The size is pinned because two empty lists would also compare equal: if the hook recorded
  // nothing for either text, the comparison below would pass without having compared a verdict.
  EXPECT_EQ(expected.size(), 8u);
  // The vectors are compared element by element, so the verdicts must agree in their order as well
  // as in their values.
  EXPECT_EQ(verdicts(p.string(), {"-a", "bdd"}), expected);
}

// The value travels two levels. The text sets b.k = 1, grp connects l.n := k + 1, and so blk gets
// n = 2 and two leaves. The system itself has no parameter connection, hence the empty values
// argument in both calls.
TEST_F(ParamSweepCasesTest, AGroupPassesItsSizeDownWhenTheTextGivesIt) {
  // Before, k of grp counted as architectural only when a connection of
  // the system set it: from the text, "'k' is not an arch parameter".
  const std::string types =
      "COMPONENT grp\n"
      "INTERFACE\n"
      "  PARAMETER k : 0..4;\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB l : blk;\n"
      "  CONNECTION l.n := k + 1;\n"
      "  CONNECTION l.x := x;\n"
      "  CONNECTION y := l.y;\n"
      "  CONTRACT d REFINEDBY l.d;\n\n"
      "COMPONENT blk\n"
      "INTERFACE\n"
      "  PARAMETER n : 0..4;\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB s : array (n) of leaf;\n"
      "  CONNECTION y := big_and(for 0 <= i < n, s[i].o);\n"
      "  CONNECTION s[i].i := x for 0 <= i < n;\n"
      "  CONTRACT d REFINEDBY s[i].d for 0 <= i < n;\n";
  // Both types keep their names, since each is instantiated with one set of values only. The
  // iterative formula over 0 <= i < 2 is spelled out as s[0].o & s[1].o, and l.n has no connection
  // left because n is gone.
  const std::string twin_types =
      "COMPONENT grp\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB l : blk;\n"
      "  CONNECTION l.x := x;\n"
      "  CONNECTION y := l.y;\n"
      "  CONTRACT d REFINEDBY l.d;\n\n"
      "COMPONENT blk\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB s[0] : leaf;\n"
      "  SUB s[1] : leaf;\n"
      "  CONNECTION y := s[0].o & s[1].o;\n"
      "  CONNECTION s[0].i := x;\n"
      "  CONNECTION s[1].i := x;\n"
      "  CONTRACT d REFINEDBY s[0].d, s[1].d;\n";
  // The twin goes through instantiated() with an empty assignment text, not through compiled(), so
  // that both sides pass the same steps, normalisation included, before they are printed.
  const std::string twin = instantiated(sweep_case_spec("", twin_types, "grp"), "");
  ASSERT_NE(twin, "");
  EXPECT_EQ(instantiated(sweep_case_spec("", types, "grp"), "b.k = 1"), twin);
}

// Two iterators over one connection: n = 2 and the fixed bound 2 give four instances. The twin
// lists them with i as the slow index and j as the fast one: s[0].v[0], s[0].v[1], s[1].v[0],
// s[1].v[1].
TEST_F(ParamSweepCasesTest, ConnectionsToPortArraysOfArrayElementsCompile) {
  // Before, the check of the parametric connection's sides read s[i].v[j]
  // as itself again and again, until the stack overflowed.
  const std::string leafs =
      "COMPONENT blk\n"
      "INTERFACE\n"
      "  PARAMETER n : 0..4;\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB s : array (n) of vec;\n"
      "  CONNECTION y := s[0].o;\n"
      "  CONNECTION s[i].v[j] := x for 0 <= i < n, 0 <= j < 2;\n"
      "  CONTRACT d REFINEDBY s[0].d;\n\n"
      "COMPONENT vec\n"
      "INTERFACE\n"
      "  INPUT PORT v : array (2) of boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (v[0] -> o);\n";
  // The port array v keeps its declaration in the twin, as its size 2 is a constant and not a
  // parameter. Only the array of instances s is split into single elements.
  const std::string twin_leafs =
      "COMPONENT blk\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
      "REFINEMENT\n"
      "  SUB s[0] : vec;\n"
      "  SUB s[1] : vec;\n"
      "  CONNECTION y := s[0].o;\n"
      "  CONNECTION s[0].v[0] := x;\n"
      "  CONNECTION s[0].v[1] := x;\n"
      "  CONNECTION s[1].v[0] := x;\n"
      "  CONNECTION s[1].v[1] := x;\n"
      "  CONTRACT d REFINEDBY s[0].d;\n\n"
      "COMPONENT vec\n"
      "INTERFACE\n"
      "  INPUT PORT v : array (2) of boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT d assume : TRUE; guarantee : G (v[0] -> o);\n";
  const std::string twin = compiled(sweep_case_spec("", twin_leafs, "blk"));
  ASSERT_NE(twin, "");
  EXPECT_EQ(compiled(sweep_case_spec("  CONNECTION b.n := 2;\n", leafs, "blk")), twin);
}

// With n = 1 the outer big_and has the single instance i = 0, so what remains of it is the inner
// big_or with no conjunction around it. That one must be expanded in turn, over j = 0, giving t[0]
// | !t[0].
TEST_F(ParamSweepCasesTest, AnIterativeFormulaInsideOneOverASingleIndexIsExpandedToo) {
  // Before, the one instance of the outer formula, the inner big_or, was
  // left as it was: "undefined identifier 'j'" at the type check.
  const std::string block = std::string("COMPONENT blk\n") +
                            "INTERFACE\n"
                            "  PARAMETER n : 0..4;\n"
                            "  INPUT PORT x : boolean;\n"
                            "  OUTPUT PORT y : boolean;\n"
                            "  OUTPUT PORT t : array (n) of boolean;\n"
                            "  CONTRACT d assume : TRUE;\n"
                            "    guarantee : G (x -> big_and(for 0 <= i < n, big_or(for 0 <= j < n, t[i] | !t[j])));\n"
                            "REFINEMENT\n"
                            "  SUB s : array (n) of leaf;\n"
                            "  CONNECTION y := s[0].o;\n"
                            "  CONNECTION s[i].i := x for 0 <= i < n;\n"
                            "  CONNECTION t[i] := s[i].o for 0 <= i < n;\n"
                            "  CONTRACT d REFINEDBY s[0].d;\n";
  // The port t stays an array of size 1 and is not turned into a plain port, so the contract and
  // the connection go on naming it t[0].
  const std::string twin_block = std::string("COMPONENT blk\n") +
                                 "INTERFACE\n"
                                 "  INPUT PORT x : boolean;\n"
                                 "  OUTPUT PORT y : boolean;\n"
                                 "  OUTPUT PORT t : array (1) of boolean;\n"
                                 "  CONTRACT d assume : TRUE; guarantee : G (x -> (t[0] | !t[0]));\n"
                                 "REFINEMENT\n"
                                 "  SUB s[0] : leaf;\n"
                                 "  CONNECTION y := s[0].o;\n"
                                 "  CONNECTION s[0].i := x;\n"
                                 "  CONNECTION t[0] := s[0].o;\n"
                                 "  CONTRACT d REFINEDBY s[0].d;\n";
  const std::string twin = compiled(sweep_case_spec("", twin_block, "blk"));
  ASSERT_NE(twin, "");
  EXPECT_EQ(compiled(sweep_case_spec("  CONNECTION b.n := 1;\n", block, "blk")), twin);
}

TEST_F(ParamSweepCasesTest, AnInstanceOfAnIteratedConnectionIsReportedOnItsLine) {
  // Before, the instance s[2].i, a shared node, carried whatever line it
  // was first made on.
  const std::string block = std::string("COMPONENT blk\n") +
                            "INTERFACE\n"
                            "  PARAMETER n : 0..4;\n"
                            "  INPUT PORT x : boolean;\n"
                            "  OUTPUT PORT y : boolean;\n"
                            "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
                            "REFINEMENT\n"
                            "  SUB s : array (n) of leaf;\n"
                            "  CONNECTION y := s[0].o;\n"
                            "  CONNECTION s[i].i := x for 0 <= i <= n;\n";
  const std::string text = sweep_case_spec("  CONNECTION b.n := 2;\n", block, "blk");
  // Starts at a value that is not success, so a parser call that ends before it assigns the status
  // cannot be taken for a good one.
  int status = -1;
  // The parser and the compiler are called directly because a refusal is the expected outcome
  // here; compiled() would record a null specification as a test failure.
  ASSERT_TRUE(w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }));
  ASSERT_EQ(status, 0) << w.errors();
  EXPECT_EQ(TeldCompile_compile(TeldSpec_create(w.env), teld_parsed), nullptr);
  // The whole report is compared, so a second message or a different line number fails the test
  // too.
  EXPECT_EQ(w.errors(),
            "file stdin: line 22: 's[2]' is no element of the SUB array 's', which has 2 elements for the parameter "
            "values n = 2\n");
}

// One accepted reference and three refused ones, all with n = 2. Then s has the elements 0 and 1,
// and the condition n > 2 of z does not hold, so z and its connection are left out of the
// instance.
TEST_F(ParamSweepCasesTest, ReferencesAreTheElementsTheValuesPlaceOrRefusedAtTheirLine) {
  // Before, s[n - 1].d was written as it stands, and s[2].d (of 2
  // elements) and z.d (of a SUB left out) passed into the instance, whose
  // checks then named ports that no line of the text mentions.
  auto block = [](const std::string& refinement) {
    return std::string("COMPONENT blk\n") +
           "INTERFACE\n"
           "  PARAMETER n : 0..4;\n"
           "  INPUT PORT x : boolean;\n"
           "  OUTPUT PORT y : boolean;\n"
           "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
           "REFINEMENT\n"
           "  SUB s : array (n) of leaf;\n"
           "  SUB z : leaf if n > 2;\n"
           "  CONNECTION y := s[0].o;\n"
           "  CONNECTION s[i].i := x for 0 <= i < n;\n"
           "  CONNECTION z.i := x if n > 2;\n" +
           refinement;
  };
  const std::string twin_block = std::string("COMPONENT blk\n") + kSweepCaseBlockHead +
                                 "REFINEMENT\n"
                                 "  SUB s[0] : leaf;\n"
                                 "  SUB s[1] : leaf;\n"
                                 "  CONNECTION y := s[0].o;\n"
                                 "  CONNECTION s[0].i := x;\n"
                                 "  CONNECTION s[1].i := x;\n"
                                 "  CONTRACT d REFINEDBY s[1].d;\n";
  const std::string twin = compiled(sweep_case_spec("", twin_block, "blk"));
  ASSERT_NE(twin, "");
  // The index n - 1 is 1 for n = 2, so the reference must print as s[1].d. The twin refines d by
  // that element alone, although s[0] is there and feeds y.
  EXPECT_EQ(compiled(sweep_case_spec("  CONNECTION b.n := 2;\n", block("  CONTRACT d REFINEDBY s[n - 1].d;\n"), "blk")),
            twin);
  // Each row holds a refinement line and its full report. In the second row the iteration itself
  // is in range, but its last index i = 1 makes s[i + 1] the element s[2], past the end just like
  // s[n] in the first row.
  const char* const refused[][2] = {
      {"  CONTRACT d REFINEDBY s[n].d;\n",
       "file stdin: line 25: 's[2]' is no element of the SUB array 's', which has 2 elements for the parameter values "
       "n = 2\n"},
      {"  CONTRACT d REFINEDBY s[0].d, s[i + 1].d for 0 <= i < n;\n",
       "file stdin: line 25: 's[2]' is no element of the SUB array 's', which has 2 elements for the parameter values "
       "n = 2\n"},
      {"  CONTRACT d REFINEDBY s[0].d, z.d;\n",
       "file stdin: line 25: 'z' is no SUB of 'blk' for the parameter values n = 2: the condition of its SUB "
       "declaration does not hold\n"},
  };
  // The cases share one environment and run one after another, so a refused text is followed by
  // the next parse in the same environment. The failing line is attached to the checks to tell the
  // cases apart.
  for (const auto& c : refused) {
    const std::string text = sweep_case_spec("  CONNECTION b.n := 2;\n", block(c[0]), "blk");
    int status = -1;
    ASSERT_TRUE(w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }));
    ASSERT_EQ(status, 0) << w.errors();
    EXPECT_EQ(TeldCompile_compile(TeldSpec_create(w.env), teld_parsed), nullptr) << c[0];
    EXPECT_EQ(w.errors(), c[1]) << c[0];
  }
}

// Both lines start with the valid reference s[0].d, so the refused element is not the first of its
// list. With n = 1 the range 2 <= i < n is empty; in the second case the guard names x, which is
// an input port and therefore has no value at instantiation.
TEST_F(ParamSweepCasesTest, RefusedIterationsOfRefinementsLeaveNothingBehind) {
  // The reports' ends: the line of a refining element's bound is not
  // what this test is about.
  const char* const cases[][2] = {
      {"  CONTRACT d REFINEDBY s[0].d, s[i].d for 2 <= i < n;\n",
       "iterator 'i' has lower bound equal 2, which is greater than upper bound that is equal to 1.\n"},
      {"  CONTRACT d REFINEDBY s[0].d, s[i].d if (x) for 0 <= i < n;\n", "'x' is not an arch parameter.\n"},
  };
  for (const auto& c : cases) {
    const std::string block = std::string("COMPONENT blk\n") +
                              "INTERFACE\n"
                              "  PARAMETER n : 0..4;\n"
                              "  INPUT PORT x : boolean;\n"
                              "  OUTPUT PORT y : boolean;\n"
                              "  CONTRACT d assume : TRUE; guarantee : G (x -> y);\n"
                              "REFINEMENT\n"
                              "  SUB s : array (n) of leaf;\n"
                              "  CONNECTION s[i].i := x for 0 <= i < n;\n"
                              "  CONNECTION y := s[0].o;\n" +
                              c[0];
    const std::string text = sweep_case_spec("  CONNECTION b.n := 1;\n", block, "blk");
    int status = -1;
    ASSERT_TRUE(w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }));
    ASSERT_EQ(status, 0) << w.errors();
    EXPECT_EQ(TeldCompile_compile(TeldSpec_create(w.env), teld_parsed), nullptr) << c[0];
    // Read once into a variable, since the search and the failure message both need the same text.
    const std::string report = w.errors();
    EXPECT_NE(report.find(c[1]), std::string::npos) << report;
  }
}

}  // namespace
