// The problem databases: declarations of a flattened model compiled into
// the two accessors (in declaration order, names unique, the model's own
// errors reported with their line), the accessors' counted listings, and
// the text entry that takes exactly one declaration.
#include <string>
#include <vector>

#include "checker/core/utils/OStream.h"
#include "extension/core/kltl/Kltl.h"
#include "extension/core/psynth/PSynthProbDb.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"
#include "extension/core/psynth/tavoxProb.h"

namespace {

// Checks that synthesis and knowledge declarations, written in a model or handed over as text,
// reach the database they belong to and can be found there by name. A test first calls start(),
// which registers the declaration walkers, loads the model and then starts the problem package.
// From there it either populates both databases from the model in one call, or adds single texts
// through an accessor without populating. Results are read back by name lookup, where -1 means
// unknown, and through the printed listing.
constexpr const char* kProblemModel =
    "MODULE main\n"
    "FROZENVAR p : boolean; q : boolean;\n"
    "VAR x : boolean; r : boolean;\n"
    "ASSIGN init(x) := FALSE; next(x) := x | p; init(r) := FALSE; next(r) := q;\n"
    "PARSYNTH first := { p, q | G !(x & r) };\n"
    "PARSYNTH second := { p | SAT F x, MONOPOS };\n"
    "KLTLPROBLEM know := { RECALL 1; AGENT a := r; SPEC G (K[a] r -> x); };\n";

class PSynthProbDbTest : public ParamBmcTest {
 protected:
  // Undoes start() in reverse order. The two flags record how far it got: when load_be() fails,
  // the walkers are registered but the package is not, so just the walkers are quit.
  void TearDown() override {
    if (started) TavoxProbPkg_quit(env);
    started = false;
    if (walkers) {
      Kltl_quit(env);
      Param_quit(env);
    }
    walkers = false;
    ParamBmcTest::TearDown();
  }
  // The declarations' walkers first: the model is flattened with them.
  bool start(const std::string& model) {
    if (!walkers) {
      Param_init(env);
      Kltl_init(env);
      walkers = true;
    }
    if (!load_be(model)) return false;
    TavoxProbPkg_init(env);
    started = true;
    return true;
  }
  PSynthProbDbAccessor_ptr psynth() { return PROBLEM_DB_ACCESSOR(MarvoEnv_get_value(env, PSYNTH_PROB_DBA_KEY)); }
  KltlProbDbAccessor_ptr kltl() { return PROBLEM_DB_ACCESSOR(MarvoEnv_get_value(env, KLTL_PROB_DBA_KEY)); }
  template <typename Print>
  std::string listing(Print print, ProblemDbAccessor_ptr dba) {
    std::FILE* f = std::tmpfile();
    OStream_ptr stream = OStream_create(f);
    print(dba, stream);
    // A file open for both writing and reading needs a flush or a reposition between the last
    // write and the first read.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr) text += buf;
    OStream_destroy(stream);
    return text;
  }
  bool started = false;
  bool walkers = false;
};

TEST_F(PSynthProbDbTest, DeclarationsOfTheModelAreCompiledInOrder) {
  ASSERT_TRUE(start(kProblemModel)) << problems;
  EXPECT_NE(listing(PSynthProbDbAccessor_print, psynth()).find("There are no param synth problems\n"),
            std::string::npos);
  EXPECT_FALSE(TavoxProbPkg_has_populated_databases(env));
  int rc = -1;
  ASSERT_TRUE(guarded([&] { rc = TavoxProbPkg_populate_databases(env); }));
  EXPECT_EQ(rc, 0) << err_text();
  EXPECT_TRUE(TavoxProbPkg_has_populated_databases(env));
  const std::string list = listing(PSynthProbDbAccessor_print, psynth());
  // rfind with position 0 matches at the very start or not at all, so the count line has to head
  // the listing.
  EXPECT_EQ(list.rfind("There are 2 param synth problems:\n", 0), 0u) << list;
  EXPECT_LT(list.find("first"), list.find("second")) << list;
  EXPECT_EQ(listing(KltlProbDbAccessor_print, kltl()).rfind("There is 1 KLTL problem:\n", 0), 0u);
  const int first = PSynthProbDbAccessor_index_from_problem_name(psynth(), v("first"));
  ASSERT_GE(first, 0);
  auto* problem = PSYNTH_PROBLEM(ProblemDbAccessor_get_problem_at_index(psynth(), first));
  ASSERT_NE(problem, nullptr);
  // The declaration names no quantifier, and that reads as universal; SAT in the other one makes
  // it existential.
  EXPECT_TRUE(PSynthProblem_is_quantifier_universal(problem));
  EXPECT_EQ(Olist_get_size(PSynthProblem_get_params(problem)), 2);
  auto* second = PSYNTH_PROBLEM(ProblemDbAccessor_get_problem_at_index(
      psynth(), PSynthProbDbAccessor_index_from_problem_name(psynth(), v("second"))));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(PSynthProblem_is_quantifier_existential(second));
  EXPECT_EQ(PSynthProblem_get_monotonicity(second), PSYNTH_MONO_POS);
  EXPECT_EQ(PSynthProbDbAccessor_index_from_problem_name(psynth(), v("nobody")), -1);
  EXPECT_GE(KltlProbDbAccessor_index_from_problem_name(kltl(), v("know")), 0);
  // The KLTL accessor does not see the parameter-synthesis problems.
  EXPECT_EQ(KltlProbDbAccessor_index_from_problem_name(kltl(), v("first")), -1);
}

// The model's own errors, each in a fresh environment: the declaration's
// line heads the report and the databases stay unpopulated.
struct ModelErrorCase {
  const char* declarations;
  const char* says;
};

class PSynthProbDbErrorTest : public PSynthProbDbTest, public testing::WithParamInterface<ModelErrorCase> {
 protected:
  void TestBody() override {}
};

TEST_P(PSynthProbDbErrorTest, IsReportedWithItsLine) {
  const ModelErrorCase& c = GetParam();
  ASSERT_TRUE(
      start(std::string("MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR x : boolean;\n") + c.declarations))
      << problems;
  int rc = 0;
  ASSERT_TRUE(guarded([&] { rc = TavoxProbPkg_populate_databases(env); }));
  // A model error comes back as the return value 1, while guarded() still has to answer true.
  EXPECT_EQ(rc, 1);
  const std::string errors = err_text();
  EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  EXPECT_FALSE(TavoxProbPkg_has_populated_databases(env));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PSynthProbDbErrorTest,
    testing::Values(
        ModelErrorCase{"PARSYNTH s := { p | G x };\nPARSYNTH s := { q | G x };\n",
                       "ERROR: In param synth problem 's' at line 5: name must be unique\n"},
        ModelErrorCase{"PARSYNTH s := { p | G x, MONOPOS, MONONEG };\n", "ERROR: In param synth problem 's' at line 4"},
        ModelErrorCase{"PARSYNTH s := { p | G x, MIN(x), MAX(x) };\n", "ERROR: In param synth problem 's' at line 4"}));

TEST_F(PSynthProbDbTest, TheTextEntryTakesExactlyOneDeclaration) {
  ASSERT_TRUE(start(kProblemModel)) << problems;
  // Neither an index nor the -1 of a rejected text, so a call that left it alone would fail the
  // check.
  int index = -2;
  ASSERT_TRUE(guarded([&] { index = PSynthProbDbAccessor_parse_and_add(psynth(), st, "t := { p | G x }"); }));
  EXPECT_GE(index, 0) << err_text();
  // A second declaration smuggled after a ';' is no declaration.
  ASSERT_TRUE(guarded([&] {
    index = PSynthProbDbAccessor_parse_and_add(psynth(), st, "u := { p | G x }; PARSYNTH v := { q | G x }");
  }));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(PSynthProbDbAccessor_index_from_problem_name(psynth(), v("v")), -1);
  ASSERT_TRUE(guarded([&] { index = PSynthProbDbAccessor_parse_and_add(psynth(), st, "not a problem"); }));
  EXPECT_EQ(index, -1);
  EXPECT_NE(err_text().find("Parsing error: expected an \"SYNTH\" expression.\n"), std::string::npos);
  // The clash is one of names alone: this t has another parameter than the stored one, yet it is
  // refused, and the answer is -1 rather than the index of the existing t.
  ASSERT_TRUE(guarded([&] { index = PSynthProbDbAccessor_parse_and_add(psynth(), st, "t := { q | G x }"); }));
  EXPECT_EQ(index, -1);
  EXPECT_NE(err_text().find("ERROR: synth problems named \"t\" already added in the database\n"), std::string::npos);
  // Counts t alone: the rejected texts left nothing behind, and the model's own two declarations
  // are absent because this test does not populate the databases.
  EXPECT_EQ(listing(PSynthProbDbAccessor_print, psynth()).rfind("There is 1 param synth problem:\n", 0), 0u);
  EXPECT_EQ(KltlProbDbAccessor_parse_and_add(kltl(), st, "anything"), 0);
}

}  // namespace
