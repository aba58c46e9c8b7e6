// Specifications written back as QCT text and read again, their summary, and
// the system rewritten with one contract per conjunct of each guarantee.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool/core/model/TeldContract.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// Compiles short QCT texts through the TeldWorld `w`, prints the resulting specification and
// compares the text, or compiles that text again and looks at the model it gives. The tests own
// each specification they compile and destroy it themselves; only text is carried from one compile
// to the next. The time options live in `w` and have to be set before a compile. A derived fixture
// adds a temporary directory for the tests that write the split model to a file.
class TeldPrintTest : public ::testing::Test {
 protected:
  TeldWorld w;

  // Leaves `spec` with the caller. The printer wants a FILE, so teld_written_text supplies one and
  // returns what was written to it.
  std::string printed(TeldSpec_ptr spec) {
    return teld_written_text([&](std::FILE* f) { TeldSpec_print(spec, f); });
  }
  std::string info(TeldSpec_ptr spec) {
    // TeldSpec_print_info takes no stream argument, so the output stream of `w.streams` is
    // captured instead. The capture has to exist before the call and still be alive when its text
    // is read.
    TeldStreamCapture out(TeldStreamCapture::output_of(w.streams));
    TeldSpec_print_info(spec);
    return out.text();
  }
  // Printed, compiled again and printed again: the two texts agree.
  void expect_round_trip(const std::string& text) {
    // Both options are assigned, not just switched on: `w` is shared by the calls within a test,
    // so an option from an earlier text would otherwise stay in force for the next one.
    w.set_option(TELD_OPT_DISCRETE_TIME, text.find("@requires discrete-time") != std::string::npos);
    w.set_option(TELD_OPT_TIMED, text.find("@requires timed-domain") != std::string::npos);
    TeldSpec_ptr spec = w.compile(text);
    // A fatal check in a helper returns from the helper only; the calling test goes on with its
    // next text.
    ASSERT_NE(spec, nullptr) << text << w.errors();
    const std::string once = printed(spec);
    TeldSpec_destroy(spec);
    TeldSpec_ptr again = w.compile(once);
    ASSERT_NE(again, nullptr) << once << w.errors();
    // Two printed texts are compared, not the source with its print, because printing may change
    // the spelling: `array 0..2` comes out as `array(3)`.
    EXPECT_EQ(printed(again), once);
    TeldSpec_destroy(again);
  }
};

// The component behind each `SUB x : stage`. It starts at its own COMPONENT line, so it can be
// appended directly to a text whose last line is complete.
const char* const kPrintLeaf =
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT pass assume : TRUE; guarantee : G (i -> X o);\n";

TEST_F(TeldPrintTest, SystemHeaderNamesTheSystemOnce) {
  // S itself is an operator of the language; the header is the same.
  for (const char* name : {"plant", "system"}) {
    // The second name is the keyword itself, and its header has the word once. A printer that
    // appended the keyword to the name would write "COMPONENT system system".
    const std::string head = std::string(name) == "plant" ? "COMPONENT plant system" : "COMPONENT system";
    TeldSpec_ptr spec = w.compile(head +
                                  "\nINTERFACE\n  INPUT PORT a : boolean;\n"
                                  "  CONTRACT c assume : TRUE; guarantee : G a;\n");
    ASSERT_NE(spec, nullptr) << w.errors();
    const std::string text = printed(spec);
    const std::string header = std::string("COMPONENT plant system\n");
    if (std::string(name) == "plant") {
      // rfind with position 0 can match at index 0 only, so this asks whether the text starts with
      // the header and does not search the rest.
      EXPECT_EQ(text.rfind(header, 0), 0u) << text;
    } else {
      EXPECT_EQ(text.rfind("COMPONENT system\n", 0), 0u) << text;
    }
    TeldSpec_destroy(spec);
  }
}

TEST_F(TeldPrintTest, ArrayPortReadsBackWithItsElements) {
  TeldSpec_ptr spec = w.compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : array 0..2 of boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a[2];\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  const std::string text = printed(spec);
  // Bounds 0..2 are written as an element count: 2 - 0 + 1 = 3.
  EXPECT_NE(text.find("INPUT PORT a: array(3) of boolean;\n"), std::string::npos) << text;
  TeldSpec_destroy(spec);
  TeldSpec_ptr again = w.compile(text);
  ASSERT_NE(again, nullptr) << text << w.errors();
  TeldComponent_ptr top = TeldSpec_get_system(again);
  // The count has to turn back into bounds when read: array(3) gives upper bound 2, and 2 + 1 = 3.
  EXPECT_EQ(TeldComponent_get_array_var_upper_bound(top, w.top("a")) + 1, 3);
  TeldSpec_destroy(again);
}

TEST_F(TeldPrintTest, RefinementWithoutBehaviourHasNoVarButItsOtherItems) {
  TeldSpec_ptr spec = w.compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT cmd : boolean;\n  OUTPUT PORT out : boolean;\n"
      "  CONTRACT safe assume : TRUE; guarantee : G (cmd -> F out);\n"
      "REFINEMENT\n  SUB a : stage;\n  DEFINE both := cmd & a.o;\n"
      "  CONNECTION a.i := cmd;\n  CONNECTION out := a.o;\n"
      "  CONTRACT safe REFINEDBY a.pass;\n" +
      std::string(kPrintLeaf));
  ASSERT_NE(spec, nullptr) << w.errors();
  TeldComponent_ptr top = TeldSpec_get_system(spec);
  // Precondition of the test: with a behaviour in the component, a VAR section would be legitimate
  // and the check for its absence would mean nothing.
  ASSERT_FALSE(TeldComponent_has_behaviour(top));
  const std::string body = teld_written_text([&](std::FILE* f) { TeldComponent_print(top, f); });
  // Cuts off the interface so that the searches see the refinement only. If the heading were
  // absent, find would give npos and substr would throw, which also fails the test.
  const std::string refinement = body.substr(body.find("REFINEMENT\n"));
  EXPECT_EQ(refinement.find("VAR "), std::string::npos) << body;
  // The DEFINE is matched up to its ":= " only, which leaves open how the expression is spelled;
  // the other items are matched to the end of their line.
  for (const char* item : {"DEFINE both:= ", "SUB a: stage;\n", "CONNECTION a.i := cmd;\n", "CONNECTION out := a.o;\n",
                           "CONTRACT safe REFINEDBY a.pass;\n"}) {
    EXPECT_NE(refinement.find(item), std::string::npos) << item << "\n" << body;
  }
  TeldSpec_destroy(spec);
}

TEST_F(TeldPrintTest, PrintedTextsCompileAgainToTheSameText) {
  // Covers an enumerative port, a named assertion used as a guarantee, and a contract refined by
  // two subcomponent contracts. The @requires line makes the helper switch discrete time on.
  expect_round_trip(
      "@requires discrete-time\n"
      "COMPONENT plant system\nINTERFACE\n  INPUT PORT cmd : boolean;\n  OUTPUT PORT out : boolean;\n"
      "  OUTPUT PORT mode : {idle, busy};\n  ASSERTION NAME live := G (cmd -> F out);\n"
      "  CONTRACT safe assume : TRUE; guarantee : live;\n"
      "REFINEMENT\n  SUB a : stage;\n  SUB b : stage;\n  CONNECTION a.i := cmd;\n  CONNECTION b.i := a.o;\n"
      "  CONNECTION out := b.o;\n  CONTRACT safe REFINEDBY a.pass, b.pass;\n" +
      std::string(kPrintLeaf));
  // Covers a parameter, an interface DEFINE and a behaviour with VAR, INIT and TRANS. There is no
  // @requires line, so the helper switches off the discrete time left on by the text before.
  expect_round_trip(
      "COMPONENT counter system\nINTERFACE\n  INPUT PORT go : boolean;\n  OUTPUT PORT n : 0..3;\n"
      "  PARAMETER k : integer;\n  DEFINE top := n = 3;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (go -> F top);\n"
      "REFINEMENT\n  VAR m : 0..3;\n  INIT m = 0;\n  TRANS next(m) = m;\n");
}

TEST_F(TeldPrintTest, EveryValidCorpusFileThatCompilesPrintsStably) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct/valid")) {
    if (e.path().extension() == ".qct") files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting makes the first failing file the same one
  // on each run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int compared = 0;
  for (const auto& path : files) {
    const std::string text = teld_read_file(path);
    // The options follow each file's own @requires lines and are reset for files without them, so
    // the result does not depend on which file came before.
    w.set_option(TELD_OPT_DISCRETE_TIME, text.find("@requires discrete-time") != std::string::npos);
    w.set_option(TELD_OPT_TIMED, text.find("@requires timed-domain") != std::string::npos);
    TeldSpec_ptr spec = w.compile(text);
    // The returned text is dropped on purpose: reports of this compile should not turn up in the
    // message of the check on the second compile.
    w.errors();
    if (spec == nullptr) continue;  // files kept for their expected reports
    const std::string once = printed(spec);
    TeldSpec_destroy(spec);
    TeldSpec_ptr again = w.compile(once);
    // Text printed from a specification that compiled must itself compile. Failure here ends the
    // test, while a mere difference in text lets the remaining files run.
    ASSERT_NE(again, nullptr) << path << "\n" << once << w.errors();
    EXPECT_EQ(printed(again), once) << path;
    TeldSpec_destroy(again);
    ++compared;
  }
  // Files that do not compile are skipped, so without this count the test could pass having
  // compared nothing.
  EXPECT_GT(compared, 0);
}

TEST_F(TeldPrintTest, RequiredTimedDomainIsWrittenBack) {
  TeldSpec_ptr spec = w.compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  // The source has no @requires line; the requirement is set on the compiled specification, so the
  // printed line can only come from that flag.
  TeldSpec_set_required_timed(spec);
  EXPECT_EQ(printed(spec).rfind("@requires timed-domain\n\n", 0), 0u);
  TeldSpec_destroy(spec);
}

TEST_F(TeldPrintTest, SummaryTellsPropositionalFromInfiniteState) {
  TeldSpec_ptr spec = w.compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (a -> b);\n"
      "REFINEMENT\n  SUB x : stage;\n  SUB y : stage;\n  CONNECTION x.i := a;\n  CONNECTION y.i := x.o;\n"
      "  CONNECTION b := y.o;\n  CONTRACT c REFINEDBY x.pass, y.pass;\n" +
      std::string(kPrintLeaf));
  ASSERT_NE(spec, nullptr) << w.errors();
  // Instances are top, x and y; components are top and stage. The contracts c and pass give three
  // instances: c, x.pass and y.pass. Variables are counted per component, not per instance: a, b,
  // i and o make 4, where instances would give 2 + 2 * 2 = 6.
  EXPECT_EQ(info(spec),
            "\nQCT information:\nThe model is propositional\n"
            "Number of components: 2\nNumber of component instances: 3\nNumber of leaf instances: 2\n"
            "Number of checks: 3\nNumber of contracts: 2\nNumber of contracts instances: 3\n"
            "Number of variables:\ncontinuous: 0\nreal: 0\ninteger: 0\narray: 0\ntwodots: 0\nenumerative: 0\n"
            "event: 0\nboolean: 4\nnot handled: 0\n\n");
  TeldSpec_destroy(spec);

  spec = w.compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT r : real;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (r > 0);\n");
  ASSERT_NE(spec, nullptr) << w.errors();
  const std::string text = info(spec);
  // One real port is enough to change the verdict, and the two verdict lines exclude each other.
  EXPECT_NE(text.find("The model is infinite state\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("The model is propositional\n"), std::string::npos) << text;
  EXPECT_NE(text.find("real: 1\n"), std::string::npos) << text;
  TeldSpec_destroy(spec);
}

class TeldSplitTest : public TeldPrintTest {
 protected:
  fs::path dir;
  TeldTempDir tmp_dir_{"teld_split"};
  void SetUp() override {
    // When SetUp fails fatally, GoogleTest does not run the test body, so no test goes on to write
    // files with `dir` still empty.
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }

  // The caller owns the result, which is null if the text does not compile. The guarantee `a & b &
  // d` has three conjuncts and becomes c_1 to c_3; the assumption `G a` and the single refinement
  // x.pass are what each of them should inherit.
  TeldSpec_ptr spec_with_conjuncts() {
    return w.compile(
        "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  INPUT PORT b : boolean;\n"
        "  INPUT PORT d : boolean;\n  OUTPUT PORT o : boolean;\n"
        "  CONTRACT c assume : G a; guarantee : a & b & d;\n"
        "REFINEMENT\n  SUB x : stage;\n  CONNECTION x.i := a;\n  CONNECTION o := x.o;\n"
        "  CONTRACT c REFINEDBY x.pass;\n" +
        std::string(kPrintLeaf));
  }
};

TEST_F(TeldSplitTest, EveryConjunctBecomesAContractWithTheOldAssumptionAndRefinement) {
  TeldSpec_ptr spec = spec_with_conjuncts();
  ASSERT_NE(spec, nullptr) << w.errors();
  const fs::path out = dir / "split.qct";
  // The function returns 0 on success and 1 when the file cannot be written.
  ASSERT_EQ(TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(spec, out.c_str()), 0) << w.errors();
  // The original is left as it was.
  EXPECT_NE(TeldComponent_get_contract(TeldSpec_get_system(spec), w.atom("c")), nullptr);
  TeldSpec_destroy(spec);

  const std::string text = teld_read_file(out);
  TeldSpec_ptr split = w.compile(text);
  ASSERT_NE(split, nullptr) << text << w.errors();
  TeldComponent_ptr top = TeldSpec_get_system(split);
  // The numbered contracts take the place of c; it must not survive beside them.
  EXPECT_EQ(TeldComponent_get_contract(top, w.atom("c")), nullptr);
  std::vector<std::string> guarantees;
  for (const char* id : {"c_1", "c_2", "c_3"}) {
    TeldContract_ptr c = TeldComponent_get_contract(top, w.atom(id));
    ASSERT_NE(c, nullptr) << id << "\n" << text;
    EXPECT_EQ(w.show(TeldContract_get_assumption(c)), " G a") << id;
    guarantees.push_back(w.show(TeldContract_get_guarantee(c)));
    ASSERT_TRUE(TeldComponent_is_contract_refined(top, c)) << id;
    EXPECT_EQ(Set_GiveCardinality(TeldComponent_get_contract_refinement(top, c)), 1) << id;
  }
  // Which conjunct gets which number is left open, so the guarantees are sorted before they are
  // compared.
  std::sort(guarantees.begin(), guarantees.end());
  EXPECT_EQ(guarantees, (std::vector<std::string>{"a", "b", "d"}));
  TeldSpec_destroy(split);
}

TEST_F(TeldSplitTest, ASymlinkAtTheTargetIsReplacedNotFollowed) {
  TeldSpec_ptr spec = spec_with_conjuncts();
  ASSERT_NE(spec, nullptr) << w.errors();
  const fs::path victim = dir / "victim.txt";
  { std::ofstream(victim) << "keep\n"; }
  const fs::path out = dir / "tmp.qct";
  // The target name exists already as a link to victim.txt. Opening it for writing in the ordinary
  // way would follow the link and overwrite "keep".
  fs::create_symlink(victim, out);
  ASSERT_EQ(TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(spec, out.c_str()), 0) << w.errors();
  EXPECT_EQ(teld_read_file(victim), "keep\n");
  // The link itself has to be gone, with a regular file holding the split model in its place.
  EXPECT_FALSE(fs::is_symlink(out));
  EXPECT_NE(teld_read_file(out).find("CONTRACT c_1"), std::string::npos);

  // A place that cannot be written to is an error, not a silent success.
  const fs::path missing = dir / "no" / "such" / "split.qct";
  EXPECT_EQ(TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(spec, missing.c_str()), 1);
  EXPECT_NE(w.errors().find("Unable to write the file"), std::string::npos);
  TeldSpec_destroy(spec);
}

}  // namespace
