// The tool's text and XML trace plugins: registration by the contract
// package, the text in both modes against golden text, the XML form parsed
// back and validated, the filters and the slices of steps.
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/dumpers/dumpers_fixture.h"

namespace {

// Runs the trace plugins on small traces built by the fixture and compares what they write with
// golden text. Text plugins are run through print(); the XML plugin needs an open document first,
// so print_xml() opens one, lends its writer to the plugin, prints, closes the document and
// validates the file. outline() then turns the XML into an indented tree for comparison. Other
// tests call the plugin directly to see how it behaves with no document or a detached stream.
class TraceTeldTest : public DumpersTest {
 protected:
  // What the XML plugin writes for trace index `index` into a document of
  // its own; the document is validated and returned.
  std::string print_xml(int index, bool defines = false, int from = 0, int to = 0, const char* visible = nullptr) {
    // The name is the same for each call, so a second call in a test replaces the earlier file;
    // the returned string is what a test keeps.
    const std::filesystem::path out = dir / "trace.xml";
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
    TeldOutputMgr_set_output_filename(output, out.c_str());
    TeldOutputMgr_begin(output);
    auto xml = TRACE_TELD_XML(TraceMgr_get_plugin_at_index(mgr, plugin(TELD_TRACE_XML_PLUGIN_KEY)));
    // The plugin writes to a writer it does not own. It has to be set after the document is begun,
    // since that is where it comes from, and before the trace is printed.
    TraceTeldXml_set_writer(xml, TeldOutputMgr_get_xml_writer(output));
    // The trace has to sit inside a result element. Its attributes are written before print()
    // because XML allows none once child content has started.
    TeldOutputMgr_xml_start_element(output, "TeldResult");
    TeldOutputMgr_xml_write_attribute(output, "checkType", "test");
    TeldOutputMgr_xml_write_attribute(output, "timestamp", "");
    print(plugin(TELD_TRACE_XML_PLUGIN_KEY), index, defines, from, to, visible);
    // TeldResult is still open here; ending the output completes the document. The file is not
    // validated or read before this.
    EXPECT_TRUE(TeldOutputMgr_end(output));
    // The manager takes its writer back from the plugin when it closes.
    EXPECT_EQ(TraceTeldXml_get_writer(xml), nullptr);
    TeldOutputMgr_destroy(output);
    // An empty string means the validator had no complaint.
    EXPECT_EQ(validate(out), "");
    return teld_read_file(out);
  }
};

// The lines before the first section in the text of both modes, beginning with an empty line. The
// formula is the description that traces get when a test does not give one.
const char* const kTraceHeader =
    "\n"
    "Trace Description: AG x < 2 \n"
    "Trace Type: Counterexample \n";

TEST_F(TraceTeldTest, PackageRegistersThreePluginsInOrder) {
  const int changes = plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY);
  // The checks below are relative to this index and use it to fetch plugins, so a negative one
  // ends the test here.
  ASSERT_GE(changes, 0);
  EXPECT_EQ(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), changes + 1);
  EXPECT_EQ(plugin(TELD_TRACE_XML_PLUGIN_KEY), changes + 2);
  EXPECT_STREQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, changes)),
               "TELD TRACE EXPLAINER - shows changes only");
  EXPECT_STREQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, changes + 1)),
               "TELD TRACE EXPLAINER - shows all variables");
  EXPECT_STREQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(mgr, changes + 2)), "TELD TRACE XML DUMP PLUGIN");
}

TEST_F(TraceTeldTest, TextShowsAllVariablesOrOnlyChanges) {
  // Three steps with a loop back to the second. The define d is x + 1: x = 0 shows d = 1, x = 1
  // shows d = 2.
  sample();
  // A transition section carries the number of the step it leads to: events 1.2 stand between
  // states 1.1 and 1.2. The loop line comes after those events, directly before the state it
  // refers to.
  EXPECT_EQ(print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0), std::string(kTraceHeader) +
                                                                  "  -> Parameters: 1 <-\n"
                                                                  "    p = 7\n"
                                                                  "  \n"
                                                                  "  -> State Ports: 1.1 <-\n"
                                                                  "    x = 0\n"
                                                                  "    y = FALSE\n"
                                                                  "    d = 1\n"
                                                                  "  \n"
                                                                  "  -> Transition Events: 1.2 <-\n"
                                                                  "    ev = TRUE\n"
                                                                  "    go = FALSE\n"
                                                                  "  \n"
                                                                  "  -- Loop starts here\n"
                                                                  "  -> State Ports: 1.2 <-\n"
                                                                  "    x = 1\n"
                                                                  "    y = FALSE\n"
                                                                  "    d = 2\n"
                                                                  "  \n"
                                                                  "  -> Transition Events: 1.3 <-\n"
                                                                  "    ev = FALSE\n"
                                                                  "    go = FALSE\n"
                                                                  "  \n"
                                                                  "  -> State Ports: 1.3 <-\n"
                                                                  "    x = 1\n"
                                                                  "    y = TRUE\n"
                                                                  "    d = 2\n"
                                                                  "  \n");
  // go and y keep their values over two sections; d changes with x.
  EXPECT_EQ(print(plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), 0, true), std::string(kTraceHeader) +
                                                                            "  -> Parameters: 1 <-\n"
                                                                            "    p = 7\n"
                                                                            "  \n"
                                                                            "  -> State Ports: 1.1 <-\n"
                                                                            "    x = 0\n"
                                                                            "    y = FALSE\n"
                                                                            "    d = 1\n"
                                                                            "  \n"
                                                                            "  -> Transition Events: 1.2 <-\n"
                                                                            "    ev = TRUE\n"
                                                                            "    go = FALSE\n"
                                                                            "  \n"
                                                                            "  -- Loop starts here\n"
                                                                            "  -> State Ports: 1.2 <-\n"
                                                                            "    x = 1\n"
                                                                            "    d = 2\n"
                                                                            "  \n"
                                                                            "  -> Transition Events: 1.3 <-\n"
                                                                            "    ev = FALSE\n"
                                                                            "  \n"
                                                                            "  -> State Ports: 1.3 <-\n"
                                                                            "    y = TRUE\n"
                                                                            "  \n");
}

TEST_F(TraceTeldTest, SymbolThatNeverChangesPrintsOnce) {
  // Each row gives x, y, ev and go. The events of a row belong to the transition into that step,
  // so those of the first row are not printed and ev counts as constant although it starts out
  // false.
  trace({{4, true, false, false}, {4, true, true, false}, {4, true, true, false}, {4, true, true, false}});
  const std::string text = print(plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), 0);
  for (const char* line : {"    x = 4\n", "    y = TRUE\n", "    ev = TRUE\n", "    go = FALSE\n"}) {
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << line;
    // The search resumes one character after the first hit. If the line is absent, npos + 1 wraps
    // to 0 and this search finds nothing either, so only the check above reports it.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << line << text;
  }
  // Every step keeps its headers.
  EXPECT_NE(text.find("  -> Transition Events: 1.4 <-\n  \n  -> State Ports: 1.4 <-\n  \n"), std::string::npos) << text;
}

// A value written through its own symbol (a clock's growth along the loop
// of a timed trace, x + 1) is a new value at every step it is given.
TEST_F(TraceTeldTest, GrowthThroughItsOwnSymbolShowsAtEveryStep) {
  Trace_ptr t = trace({{0, false, false, false}, {0, false, false, false}, {0, false, false, false}});
  // One node serves both steps. A plugin that only compared a value with the previous one would
  // take step 3 for unchanged, although x + 1 on top of x + 1 is a further increase.
  node_ptr grown = w.op(PLUS, n("x"), w.num(1));
  // Overwrites the plain zeros of the last two steps; step 1 keeps x = 0 as the starting value.
  for (int k : {2, 3}) Trace_step_put_value(t, Trace_ith_iter(t, k), n("x"), grown);
  const std::string text = print(plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), 0);
  const std::size_t first = text.find("    x = x + 1\n");
  ASSERT_NE(first, std::string::npos) << text;
  // Step 2 differs from 0 and would be printed in any case. The second occurrence, at step 3, is
  // the one that shows the rule.
  EXPECT_NE(text.find("    x = x + 1\n", first + 1), std::string::npos) << text;
}

TEST_F(TraceTeldTest, OneStepTraceHasNoTransitionSection) {
  trace({{3, false, false, false}});
  // With a single state there is no transition to describe, so ev and go do not appear at all; d
  // is 3 + 1 = 4.
  EXPECT_EQ(print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0), std::string(kTraceHeader) +
                                                                  "  -> Parameters: 1 <-\n"
                                                                  "    p = 7\n"
                                                                  "  \n"
                                                                  "  -> State Ports: 1.1 <-\n"
                                                                  "    x = 3\n"
                                                                  "    y = FALSE\n"
                                                                  "    d = 4\n"
                                                                  "  \n");
  // The XML leaves the transition section out as well, and does not write an empty one. Trace
  // index 0 has id 1, since ids count from one.
  EXPECT_EQ(outline(print_xml(0)),
            "TeldOutput schemaLocation=TeldOutput.xsd\n"
            "  TeldResult checkType=test timestamp=\n"
            "    Trace description=AG x < 2 type=Counterexample id=1\n"
            "      Section name=Parameters\n"
            "        Assignment variable=p value=7\n"
            "      State id=1 startLoop=false\n"
            "        Section name=State Ports\n"
            "          Assignment variable=x value=3\n"
            "          Assignment variable=y value=FALSE\n"
            "          Assignment variable=d value=4\n");
}

TEST_F(TraceTeldTest, SliceStartsItsNumberingAtItsFirstStep) {
  sample();
  // From step 3 with no upper bound, as 0 leaves an end of the range open. The parameters are
  // still printed, but the events leading into step 3 are not, because step 2 lies outside the
  // slice; the loop line belonged to step 2 and goes with it.
  EXPECT_EQ(print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0, false, 3), std::string(kTraceHeader) +
                                                                            "  -> Parameters: 1 <-\n"
                                                                            "    p = 7\n"
                                                                            "  \n"
                                                                            "  -> State Ports: 1.3 <-\n"
                                                                            "    x = 1\n"
                                                                            "    y = TRUE\n"
                                                                            "    d = 2\n"
                                                                            "  \n");
  // From 2 to 2 is a single state, as both bounds are inclusive. It keeps its number and its loop
  // mark from the whole trace, and here too the transition into the first step is left out.
  EXPECT_EQ(outline(print_xml(0, false, 2, 2)),
            "TeldOutput schemaLocation=TeldOutput.xsd\n"
            "  TeldResult checkType=test timestamp=\n"
            "    Trace description=AG x < 2 type=Counterexample id=1\n"
            "      Section name=Parameters\n"
            "        Assignment variable=p value=7\n"
            "      State id=2 startLoop=true\n"
            "        Section name=State Ports\n"
            "          Assignment variable=x value=1\n"
            "          Assignment variable=y value=FALSE\n"
            "          Assignment variable=d value=2\n");
}

TEST_F(TraceTeldTest, XmlHoldsTheSameSectionsAndStates) {
  sample();
  // The first two lines are the wrapper opened by print_xml(); the rest is the fixture's outline
  // of the sample trace.
  EXPECT_EQ(outline(print_xml(0)),
            "TeldOutput schemaLocation=TeldOutput.xsd\n"
            "  TeldResult checkType=test timestamp=\n" +
                dumpers_sample_outline(4));
}

TEST_F(TraceTeldTest, FilteredTransitionSectionKeepsItsHeader) {
  trace({{0, false, false, false}, {1, true, true, true}});
  // The pattern lets x, y and p through. In the state sections that removes d; in the transition
  // section it removes both ev and go, yet the header and the closing blank line stay.
  EXPECT_EQ(print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0, false, 0, 0, "^[xyp]$"),
            std::string(kTraceHeader) +
                "  -> Parameters: 1 <-\n"
                "    p = 7\n"
                "  \n"
                "  -> State Ports: 1.1 <-\n"
                "    x = 0\n"
                "    y = FALSE\n"
                "  \n"
                "  -> Transition Events: 1.2 <-\n"
                "  \n"
                "  -> State Ports: 1.2 <-\n"
                "    x = 1\n"
                "    y = TRUE\n"
                "  \n");
  // The result here is the tree, in which a section without assignments is still visible as a line
  // of its own.
  const std::string xml = outline(print_xml(0, false, 0, 0, "^[xy]$"));
  // Without p the parameters have no section; the transition events have
  // an empty one.
  EXPECT_EQ(xml,
            "TeldOutput schemaLocation=TeldOutput.xsd\n"
            "  TeldResult checkType=test timestamp=\n"
            "    Trace description=AG x < 2 type=Counterexample id=1\n"
            "      State id=1 startLoop=false\n"
            "        Section name=State Ports\n"
            "          Assignment variable=x value=0\n"
            "          Assignment variable=y value=FALSE\n"
            "      State id=2 startLoop=false\n"
            "        Section name=Transition Events\n"
            "        Section name=State Ports\n"
            "          Assignment variable=x value=1\n"
            "          Assignment variable=y value=TRUE\n");
}

TEST_F(TraceTeldTest, EventSymbolOfHybridModelsIsNeverPrinted) {
  trace({{0, false, false, false}, {1, true, true, true}});
  // Until the hybrid layer names its event symbol, nothing is filtered.
  EXPECT_NE(print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0).find("ev = TRUE"), std::string::npos);
  // Registers the option with "ev" as the name to hide. A failure has to stop the test, since the
  // checks below would then run with no symbol to filter.
  ASSERT_TRUE(OptsHandler_register_generic_option(w.opts, BRELAN_OPT_EVENT_SYMBOL, "ev", false));
  // Same trace, same plugin: the option is looked up when printing, so a trace made before the
  // registration is filtered too.
  const std::string text = print(plugin(TELD_TRACE_ALL_VARS_PLUGIN_KEY), 0);
  EXPECT_EQ(text.find("ev ="), std::string::npos) << text;
  // go is an event as well and stays; only the named symbol is dropped, not the whole section.
  EXPECT_NE(text.find("go = TRUE"), std::string::npos) << text;
  const std::string xml = print_xml(0);
  // Searches the raw XML with the quotes included, so only a complete attribute value matches and
  // not a longer name that contains these letters.
  EXPECT_EQ(xml.find("\"ev\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("\"go\""), std::string::npos) << xml;
}

TEST_F(TraceTeldTest, XmlEscapesQuotesAndAngles) {
  // The description holds the characters that matter in an attribute: both angles, the ampersand,
  // and both kinds of quote.
  trace({{0, false, false, false}}, 0, "G (x < 2) & \"q\" > 'r'");
  const std::string xml = print_xml(0);
  // The attribute is delimited by double quotes, so these have to be escaped while the single
  // quotes may stay as they are.
  EXPECT_NE(xml.find("description=\"G (x &lt; 2) &amp; &quot;q&quot; &gt; 'r'\""), std::string::npos) << xml;
  // Parsing undoes the escapes, so the outline shows the description as it was given. This would
  // catch text that was escaped twice.
  EXPECT_NE(outline(xml).find("description=G (x < 2) & \"q\" > 'r' "), std::string::npos);
}

TEST_F(TraceTeldTest, XmlPluginWithoutDocumentFailsInsteadOfCrashing) {
  trace({{3, false, false, false}});
  // Options made by hand and the plugin run directly, without print_xml(): no output manager has
  // given the plugin a writer.
  TraceOpt_ptr opts = TraceOpt_create(w.streams);
  // Failure is reported by the return value -1 and one message on the error stream, which names
  // the trace by its id, 1, and not by its index, 0.
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin(TELD_TRACE_XML_PLUGIN_KEY), 0), -1);
  TraceOpt_destroy(opts);
  EXPECT_EQ(w.errors(), "Unable to write trace 1: no XML output is open\n");
}

// Engines print their traces while the shell's output is detached: the
// text plugin then prints nothing, anywhere, and leaves the streams alone.
TEST_F(TraceTeldTest, DetachedOutputPrintsNothingAndStaysDetached) {
  trace({{3, false, false, false}});
  // Detaches the stream and hands it over; it has to be held until it is set again below, or later
  // output of this world would have nowhere to go.
  std::FILE* held = StreamMgr_reset_output_stream(w.streams);
  // Created after the detaching, so that the options take up the missing stream. The next line
  // makes sure of it, as the test would otherwise not exercise the case.
  TraceOpt_ptr opts = TraceOpt_create(w.streams);
  ASSERT_EQ(OStream_get_stream(TraceOpt_output_stream(opts)), nullptr);
  // Captures what the whole process writes, not just the tool's streams, so a fallback to standard
  // output would be noticed. Printing nothing still counts as success and returns 0.
  const std::string text = process_output(
      [&] { EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), 0), 0); });
  // The plugin must not attach a stream of its own, neither to the manager nor to the options it
  // was given.
  EXPECT_EQ(StreamMgr_get_output_stream(w.streams), nullptr);
  EXPECT_EQ(OStream_get_stream(TraceOpt_output_stream(opts)), nullptr);
  TraceOpt_destroy(opts);
  StreamMgr_set_output_stream(w.streams, held);
  EXPECT_EQ(text, "");
  // The trace stays registered; printing it without a stream does not consume it.
  EXPECT_EQ(TraceMgr_get_size(mgr), 1);
}

TEST_F(TraceTeldTest, VerbosityThreeLogsEverySymbolAndWhyItWasSkipped) {
  trace({{0, false, false, false}, {0, false, true, false}});
  TeldCapture log;
  Logger_ptr logger = Logger_create(log.give());  // closed with the logger
  // The environment's logger is taken out and kept, then the capturing one goes in under the same
  // key. The order is reversed at the end so that the fixture finds its own logger again.
  void* held = MarvoEnv_remove_value(w.env, TELD_LOGGER_KEY);
  MarvoEnv_set_value(w.env, TELD_LOGGER_KEY, logger);
  set_verbose_level(w.opts, 3);
  // The alternatives are anchored separately: names beginning with x, y or p, or names ending in
  // go. That leaves ev, d and __h as the hidden ones.
  print(plugin(TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), 0, false, 0, 0, "^[xyp]|go$");
  set_verbose_level(w.opts, 0);
  // Read before the logger is destroyed, since that closes the stream the log was written to.
  const std::string text = log.text();
  MarvoEnv_remove_value(w.env, TELD_LOGGER_KEY);
  MarvoEnv_set_value(w.env, TELD_LOGGER_KEY, held);
  // Only after the environment holds the earlier logger again, so that the key does not refer to a
  // destroyed one.
  Logger_destroy(logger);
  // Visibility is decided before change: at step 2, d is both hidden and unchanged (x stays 0, so
  // d stays 1), and the log gives "not visible" alone. A symbol that is printed has no reason line
  // after it, as with x and y at step 1 and go in the only transition.
  EXPECT_EQ(text,
            "trace_teld_print_state_section: Considering symbol x\n"
            "trace_teld_print_state_section: Considering symbol y\n"
            "trace_teld_print_state_section: Considering symbol __h\n"
            "Skipped because not visible\n"
            "trace_teld_print_state_section: Considering symbol d\n"
            "Skipped because not visible\n"
            "trace_teld_print_transition_section: Considering symbol ev\n"
            "Skipped because not visible\n"
            "trace_teld_print_transition_section: Considering symbol go\n"
            "trace_teld_print_state_section: Considering symbol x\n"
            "Skipped because not changed\n"
            "trace_teld_print_state_section: Considering symbol y\n"
            "Skipped because not changed\n"
            "trace_teld_print_state_section: Considering symbol __h\n"
            "Skipped because not visible\n"
            "trace_teld_print_state_section: Considering symbol d\n"
            "Skipped because not visible\n");
}

}  // namespace
