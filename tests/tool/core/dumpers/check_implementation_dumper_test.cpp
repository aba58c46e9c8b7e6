// The implementation-check report: checking lines and verdicts in text,
// the violation explained by the core's changes-only explainer, the XML
// elements with the core's embedded trace, and the trace manager's default
// plugin: the empty one during the report, the one of before afterwards,
// also when the check failed half-way.
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "tool/core/dumpers/CheckImplementationDumper.h"
#include "tool/core/dumpers/dumpers_fixture.h"

namespace {

// Drives the dumper without any engine: the verdict and the trace number are written into a
// property by hand, and the tests compare what comes out as text and as a document.
class CheckImplementationDumperTest : public DumpersTest {
 protected:
  // The base goes first because the objects made here need w.env. Counterexamples are switched on
  // for all tests, and those that want bare verdicts switch them off.
  void SetUp() override {
    DumpersTest::SetUp();
    leaf = TeldComponent_create(w.env);
    TeldComponent_set_name(leaf, w.atom("Leaf"));
    contract = TeldContract_create(w.env);
    TeldContract_set_id(contract, w.atom("c"));
    property = Prop_create_partial(w.env, w.atom("x"), Prop_Ltl);
    set_counter_examples(w.opts);
  }
  // Runs in the reverse order of SetUp, with the base last, so that the environment still exists
  // while the property, the contract and the component are destroyed.
  void TearDown() override {
    Prop_destroy(property);
    TeldContract_destroy(contract);
    TeldComponent_destroy(leaf);
    DumpersTest::TearDown();
  }

  // One leaf with one contract whose property ends with status and trace
  // (an unchecked one a bound reached when bounded); what the shell's
  // output received. With a file, the document goes there.
  std::string report(int format, Prop_Status status, int trace_number, const std::filesystem::path& path = {},
                     bool bounded = true) {
    // The one property of the fixture is overwritten on every call, so a test can ask for several
    // reports in turn. A trace number of 0 stands for no trace.
    Prop_set_status(property, status);
    Prop_set_trace(property, trace_number);
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, format);
    if (!path.empty()) TeldOutputMgr_set_output_filename(output, path.c_str());
    CheckImplementationDumper_ptr dumper = CheckImplementationDumper_create(w.env, output);
    std::string text = shell_output([&] {
      TeldOutputMgr_begin(output);
      CheckImplementationDumper_begin(dumper, TeldComponent_get_name(leaf));
      CheckImplementationDumper_print_checking(dumper, contract, leaf);
      // Sampled between begin and end, the one stretch in which the dumper has its own plugin in
      // place. EmptyPluginDuringTheReportThenTheOneOfBefore reads it afterwards.
      default_during = TraceMgr_get_default_plugin(mgr);
      // The counterexample comes before the status, so a violation is explained first and the
      // verdict closes the line or the element.
      CheckImplementationDumper_print_counterexample(dumper, property);
      CheckImplementationDumper_print_prop_status(dumper, property, bounded);
      CheckImplementationDumper_end(dumper);
      EXPECT_TRUE(TeldOutputMgr_end(output));
    });
    // The dumper was created over output, so it goes first and output after it.
    CheckImplementationDumper_destroy(dumper);
    TeldOutputMgr_destroy(output);
    return text;
  }

  TeldComponent_ptr leaf = nullptr;
  TeldContract_ptr contract = nullptr;
  Prop_ptr property = nullptr;
  // Starts at -1, which is no plugin index, so a report that did not reach the sampling point
  // would be noticed.
  int default_during = -1;
};

// Has no line end, because a verdict without a trace follows on the same line.
const char* const kChecking = "\nChecking implementation of contract Leaf.c ... ";

// An unchecked answer is a bound reached only from a bounded run.
TEST_F(CheckImplementationDumperTest, VerdictOfEachStatus) {
  const struct {
    Prop_Status status;
    bool bounded;
    const char* text;
    const char* value;
  } cases[] = {{Prop_True, true, "[OK]\n", "OK"},
               {Prop_Unchecked, true, "[BOUNDED OK]\n", "BOUND_OK"},
               {Prop_Unchecked, false, "[UNKNOWN]\n", "UNKNOWN"},
               {Prop_False, false, "[NOT OK]\n", "NOT_OK"}};
  // With counterexamples on, the Prop_False row, whose trace number is 0, would raise the missing
  // trace warning, and the check for empty errors at the end would fail.
  unset_counter_examples(w.opts);
  const std::filesystem::path path = dir / "verdict.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(report(TELD_OUTPUT_XML, c.status, 0, path, c.bounded), std::string(kChecking) + c.text);
    EXPECT_EQ(validate(path), "");
    // The ten spaces are part of the comparison: they pin the Value element to its depth inside
    // CheckResult, not just its presence somewhere.
    EXPECT_NE(outline(teld_read_file(path)).find(std::string("          Value value=") + c.value + "\n"),
              std::string::npos);
    // Without the removal, a row that wrote no document could be judged by the one its predecessor
    // left.
    std::filesystem::remove(path);
  }
  EXPECT_EQ(w.errors(), "");
}

TEST_F(CheckImplementationDumperTest, ViolationIsExplainedBeforeTheVerdict) {
  // Stores the trace that the number 1 below refers to.
  sample();
  const std::string text = report(TELD_OUTPUT_TEXT, Prop_False, 1);
  const std::string head = std::string(kChecking) +
                           "\nThe implementation violates the contract,\n"
                           "as demonstrated by the following execution sequence:\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_NE(text.find("-> State: 1.1 <-", head.size()), std::string::npos) << text;
  // The verdict \"[NOT OK]\" and its line end are 9 characters, so this compares the very end of
  // the output.
  EXPECT_EQ(text.substr(text.size() - 9), "[NOT OK]\n") << text;
}

TEST_F(CheckImplementationDumperTest, NoTraceWarnsAndCounterexamplesOffPrintsNone) {
  EXPECT_EQ(report(TELD_OUTPUT_TEXT, Prop_False, 0), std::string(kChecking) + "[NOT OK]\n");
  EXPECT_EQ(w.errors(), "Warning: the implementation check could not find a trace to print.\n");
  // Now a trace exists, but counterexamples are off. The text is the same as before and the
  // warning is gone, since none was looked for.
  sample();
  unset_counter_examples(w.opts);
  EXPECT_EQ(report(TELD_OUTPUT_TEXT, Prop_False, 1), std::string(kChecking) + "[NOT OK]\n");
  EXPECT_EQ(w.errors(), "");
}

TEST_F(CheckImplementationDumperTest, XmlOnlyHoldsTheEmbeddedTraceAndPrintsNothing) {
  sample();
  const std::filesystem::path path = dir / "impl.xml";
  EXPECT_EQ(report(TELD_OUTPUT_XML_NO_TEXT, Prop_False, 1, path), "");
  EXPECT_EQ(validate(path), "");
  // The outline shows the timestamp attribute without its value, so the expected text does not
  // change from run to run.
  const std::string shape = outline(teld_read_file(path));
  EXPECT_EQ(shape.substr(0, 200), std::string("TeldOutput schemaLocation=TeldOutput.xsd\n"
                                              "  TeldResult checkType=teld_check_implementation timestamp=\n"
                                              "    Component type=Leaf\n"
                                              "      Contract name=c\n"
                                              "        CheckResult\n"
                                              "          counter-example type=0 id=1 desc=AG x < 2\n")
                                      .substr(0, 200))
      << shape;
  EXPECT_EQ(shape.substr(shape.size() - 29), "          Value value=NOT_OK\n") << shape;
}

TEST_F(CheckImplementationDumperTest, XmlWithTextWritesBoth) {
  sample();
  const std::filesystem::path path = dir / "both.xml";
  const std::string text = report(TELD_OUTPUT_XML, Prop_False, 1, path);
  EXPECT_NE(text.find("The implementation violates the contract,"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 9), "[NOT OK]\n");
  EXPECT_EQ(validate(path), "");
  const std::string shape = outline(teld_read_file(path));
  EXPECT_NE(shape.find("counter-example type=0 id=1"), std::string::npos) << shape;
  // The path of the violation is written again. Value must follow CheckResult directly, so a
  // counterexample carried over from the earlier report would break the match.
  for (const auto& [status, value] : {std::pair{Prop_True, "OK"}, std::pair{Prop_Unchecked, "BOUND_OK"}}) {
    EXPECT_EQ(report(TELD_OUTPUT_XML, status, 0, path),
              std::string(kChecking) + (status == Prop_True ? "[OK]\n" : "[BOUNDED OK]\n"));
    EXPECT_EQ(validate(path), "");
    EXPECT_NE(
        outline(teld_read_file(path)).find(std::string("        CheckResult\n          Value value=") + value + "\n"),
        std::string::npos);
  }
}

TEST_F(CheckImplementationDumperTest, EmptyPluginDuringTheReportThenTheOneOfBefore) {
  const int empty = plugin("etraceemptyindex");
  for (int format : {TELD_OUTPUT_TEXT, TELD_OUTPUT_XML, TELD_OUTPUT_XML_NO_TEXT}) {
    SCOPED_TRACE(format);
    // Set anew in each round, so that coming back to 1 is shown for each format by itself and not
    // inherited from the round before.
    TraceMgr_set_default_plugin(mgr, 1);
    report(format, Prop_True, 0, format == TELD_OUTPUT_TEXT ? std::filesystem::path{} : dir / "p.xml");
    EXPECT_EQ(default_during, empty);
    EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 1);
  }
}

TEST_F(CheckImplementationDumperTest, CheckFailingHalfWayGetsThePluginBackAndAClosedDocument) {
  const std::filesystem::path path = dir / "failed.xml";
  TraceMgr_set_default_plugin(mgr, 2);
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  TeldOutputMgr_set_output_filename(output, path.c_str());
  CheckImplementationDumper_ptr dumper = CheckImplementationDumper_create(w.env, output);
  // The error leaves the block before the status is printed and before the dumper's end is called,
  // so all the closing is left to the destruction.
  EXPECT_FALSE(w.guarded([&] {
    TeldOutputMgr_begin(output);
    CheckImplementationDumper_begin(dumper, TeldComponent_get_name(leaf));
    CheckImplementationDumper_print_checking(dumper, contract, leaf);
    ErrorMgr_rpterr(w.errmgr, "the engine failed");
  }));
  // Reads and drops the engine's message. What matters here is the state left behind.
  w.errors();
  auto xml = TRACE_TELD_XML(TraceMgr_get_plugin_at_index(mgr, plugin(TELD_TRACE_XML_PLUGIN_KEY)));
  // After the failure the XML plugin still holds the writer of the open document. Destroying the
  // dumper has to clear it, or the plugin would keep a pointer to a writer that goes away with
  // output.
  EXPECT_NE(TraceTeldXml_get_writer(xml), nullptr);
  CheckImplementationDumper_destroy(dumper);
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 2);
  EXPECT_EQ(TraceTeldXml_get_writer(xml), nullptr);
  // The document can still be ended after the dumper is gone, and this has to happen before it is
  // validated.
  EXPECT_TRUE(TeldOutputMgr_end(output));
  TeldOutputMgr_destroy(output);
  EXPECT_EQ(validate(path), "");
  EXPECT_EQ(outline(teld_read_file(path)),
            "TeldOutput schemaLocation=TeldOutput.xsd\n"
            "  TeldResult checkType=teld_check_implementation timestamp=\n"
            "    Component type=Leaf\n"
            "      Contract name=c\n"
            "        CheckResult\n"
            // No verdict was reached: never to be read as a pass.
            "          Value value=UNKNOWN\n");
}

}  // namespace
