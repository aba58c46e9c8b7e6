// The printing plugins and the manager's printing operations: golden texts
// of every built-in plugin on the fixture's trace, and the messages users
// see for bad plugin numbers and state ranges.
#include <cstdlib>

#include "checker/core/trace/trace_print_fixture.h"
#include "teld_test_files.h"

namespace {

// The path leads into the source tree, so files rewritten by a test run replace the ones that
// later runs compare with.
std::string plugins_golden_path(const std::string& name) {
  return std::string(TELD_SOURCE_DIR) + "/tests/checker/core/trace/golden/" + name;
}

}  // namespace

using TracePluginsTest = TracePrintTest;

// One golden file per plugin and printing: defines off, on, and a slice of
// states 2 to 3 with defines on. TELD_WRITE_GOLDEN=1 rewrites the files.
TEST_F(TracePluginsTest, EveryBuiltInPluginMatchesItsGoldenText) {
  struct Variant {
    const char* name;
    bool defines;
    // States count from 1, and 0 leaves that end open, so 0 and 0 print the whole trace.
    int from, to;
  };
  const Variant variants[] = {{"plain", false, 0, 0}, {"defines", true, 0, 0}, {"slice", true, 2, 3}};
  const bool write = std::getenv("TELD_WRITE_GOLDEN") != nullptr;
  // Eight plugins with three variants each give 24 files, named like plugin2_slice.txt.
  for (int plugin = 0; plugin < 8; ++plugin) {
    for (const Variant& v : variants) {
      const std::string name =
          std::string("plugin").append(std::to_string(plugin)).append("_").append(v.name).append(".txt");
      // A fresh trace each time: no printing sees defines another computed.
      Trace_ptr t = sample(false);
      // Registered by hand with id 1, so that states print as 1.k instead of -1.k. The manager
      // does not own this trace, so the test has to unregister and destroy it.
      Trace_register(t, 1);
      const std::string text = print_index(plugin, t, v.defines, v.from, v.to);
      Trace_unregister(t);
      Trace_destroy(t);
      // The temporary stream closes at the end of this statement, so the comparison below reads
      // the complete new text. In a rewriting run it therefore passes for each file that could be
      // written; the changes have to be judged from the files.
      if (write) std::ofstream(plugins_golden_path(name)) << text;
      EXPECT_EQ(text, teld_read_file(plugins_golden_path(name))) << name;
    }
  }
}

TEST_F(TracePluginsTest, ExplainerWithChangesOnlyPrintsWhatChanged) {
  Trace_ptr t = make();
  // Only x changes between the two steps. Plugin 0 therefore leaves y out of state 1.2, while
  // plugin 1 repeats it.
  fill(t, {0, 1}, {false, false});
  TraceMgr_register_trace(mgr, t);
  const std::string head = "Trace Description: t \nTrace Type: Counterexample \n";
  EXPECT_EQ(print_index(0, t, false),
            head + "  -> State: 1.1 <-\n    x = 0\n    y = FALSE\n  -> State: 1.2 <-\n    x = 1\n");
  EXPECT_EQ(print_index(1, t, false), head +
                                          "  -> State: 1.1 <-\n    x = 0\n    y = FALSE\n"
                                          "  -> State: 1.2 <-\n    x = 1\n    y = FALSE\n");
  // A value written through its own symbol (an infinite trace's growth
  // along its loop) is a new value at every step it is given.
  Trace_ptr g = make(TRACE_TYPE_CNTEXAMPLE, true, "g");
  // Equal nodes are shared, so steps 2 and 3 hold the very same value. A plain comparison with the
  // previous step would call x unchanged at state 2.3 and leave it out; the expected text demands
  // the line at both steps, while y, really unchanged, is left out.
  node_ptr grown = op(PLUS, n("x"), num(1));
  for (int k = 0; k < 3; ++k) {
    TraceIter step = k == 0 ? Trace_first_iter(g) : Trace_append_step(g);
    Trace_step_put_value(g, step, n("x"), k == 0 ? num(0) : grown);
    Trace_step_put_value(g, step, n("y"), boolean(false));
  }
  Trace_freeze(g);
  TraceMgr_register_trace(mgr, g);
  EXPECT_EQ(print_index(0, g, false),
            "Trace Description: g \nTrace Type: Counterexample \n"
            "  -> State: 2.1 <-\n    x = 0\n    y = FALSE\n"
            "  -> State: 2.2 <-\n    x = x + 1\n"
            "  -> State: 2.3 <-\n    x = x + 1\n");
}

TEST_F(TracePluginsTest, ExplainerMarksLoopsHiddenInputsAndUnregisteredTraces) {
  Trace_ptr t = sample(false);
  const std::string text = print_index(1, t, false);
  // The loop mark comes right before the loopback's state header, and the
  // unregistered trace numbers its states -1.k.
  EXPECT_NE(text.find("-- Loop starts here\n  -> State: -1.2 <-\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("__h"), std::string::npos);
  Trace_destroy(t);
  // An input that is assigned but hidden still gets its header.
  Trace_ptr u = make();
  fill(u, {0, 1}, {}, {false, true});
  Capture c = capture(false);
  // Hiding names that start with "i" removes the only input assigned at step 2. Its header must
  // still appear, with nothing between it and the state header.
  TraceOpt_set_hiding_prefix(c.opts, "i");
  TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 1), u, c.opts);
  EXPECT_NE(finish(c).find("  -> Input: -1.2 <-\n  -> State: -1.2 <-\n"), std::string::npos);
  Trace_destroy(u);
}

TEST_F(TracePluginsTest, TableWithSymbolsOnColumnsHasOneCellPerColumn) {
  Trace_ptr t = make();
  fill(t, {0, 1}, {}, {false, true});
  Capture c = capture(false);
  // Hiding f removes its whole column, which leaves x, y and i. A dash marks a cell without a
  // value on that row: x = 1 shows only on row S2 and i = TRUE only on row I2, and y, never
  // assigned, is a dash throughout.
  TraceOpt_set_hiding_prefix(c.opts, "f");
  TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 2), t, c.opts);
  EXPECT_EQ(finish(c), "Name\tx\ty\ti\t\nS1\t0\t-\t-\t\n\nC2\t-\t-\t-\t\nI2\t-\t-\tTRUE\t\nS2\t1\t-\t-\t\n");
  Trace_destroy(t);
}

TEST_F(TracePluginsTest, BadRangesFailTheAction) {
  Trace_ptr t = sample();
  int result = 0;
  // The start lies after the end, so the action fails with -1 and must not have written part of
  // the trace before it notices.
  EXPECT_EQ(print(TraceMgr_get_plugin_at_index(mgr, 1), t, false, 3, 2, &result), "");
  EXPECT_EQ(result, -1);
  EXPECT_NE(err_text().find("invalid range detected (3-2). Aborting dump"), std::string::npos);
  // Plugin 7 prints nothing even for a valid range with defines on.
  EXPECT_EQ(print_index(7, t, true, 0, 0), "");
}

TEST_F(TracePluginsTest, ObfuscationHidesNamesForOneActionOnly) {
  Trace_ptr t = sample();
  for (int plugin : {1, 2, 4}) {
    TracePlugin_ptr p = TraceMgr_get_plugin_at_index(mgr, plugin);
    Capture c = capture(false);
    TraceOpt_set_obfuscate(c.opts, true);
    EXPECT_EQ(TracePlugin_action(p, t, c.opts), 0);
    // The name mapping lives for one action. The plugin object is shared through the manager, so a
    // mapping left behind would also rename symbols in the next printing.
    EXPECT_EQ(p->anonymizer, nullptr);
    const std::string text = finish(c);
    // The values stay; x and y are printed under other names.
    EXPECT_EQ(text.find("x ="), std::string::npos) << text;
    EXPECT_EQ(text.find("\tx\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("variable=\"y\""), std::string::npos) << text;
    EXPECT_NE(text.find("TRUE"), std::string::npos) << text;
  }
  // The next printing names them again.
  EXPECT_NE(print_index(1, t, false).find("    x = 0\n"), std::string::npos);
}

TEST_F(TracePluginsTest, ManagerPrintsThroughPluginsAndRefusesMissingOnes) {
  Trace_ptr t = sample();
  (void)t;
  // Number -1 lists all plugins, and the flag adds the [D] mark to the default one. With the flag
  // off and a number given, that single plugin is listed without a mark.
  EXPECT_EQ(output_of([&] { EXPECT_EQ(TraceMgr_show_plugins(ENV_OBJECT(mgr), true, -1), 0); }),
            "[D]  0\t BASIC TRACE EXPLAINER - shows changes only\n"
            "     1\t BASIC TRACE EXPLAINER - shows all variables\n"
            "     2\t TRACE TABLE PLUGIN - symbols on column\n"
            "     3\t TRACE TABLE PLUGIN - symbols on row\n"
            "     4\t TRACE XML DUMP PLUGIN - an xml document\n"
            "     5\t TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion\n"
            "     6\t TRACE XML EMBEDDED DUMP PLUGIN - an xml element\n"
            "     7\t Empty Trace Plugin\n");
  EXPECT_EQ(output_of([&] { EXPECT_EQ(TraceMgr_show_plugins(ENV_OBJECT(mgr), false, 5), 0); }),
            "     5\t TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion\n");
  err_text();
  EXPECT_EQ(TraceMgr_show_plugins(ENV_OBJECT(mgr), false, 8), 1);
  EXPECT_EQ(err_text(), "Error: Plugin 8 is not yet registered\n");
  // A missing plugin gives result 1 and a warning, and nothing reaches the normal output.
  EXPECT_EQ(output_of([&] { EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, 8, 0), 1); }), "");
  EXPECT_EQ(err_text(), "Warning: Requested plugin 8 is not available.\n");
  // The default plugin (-1) on the last trace (-1), with the environment's
  // options.
  const std::string text = output_of([&] { EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, -1, -1), 0); });
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the description.
  EXPECT_EQ(text.rfind("Trace Description: AG x < 2 \n", 0), 0u) << text;
}

TEST_F(TracePluginsTest, ShowTracesChecksTheStateRange) {
  Trace_ptr t = sample();
  (void)t;
  struct Case {
    int from, to;
    int result;
    const char* error;
  };
  // Length 2: states 1 to 3, -1 the last, -3 the first.
  const Case cases[] = {
      {3, 2, 1, "Invalid state range specified: 3:2\n"},
      {4, 0, 1, "Invalid starting state specified: 4\n"},
      {-4, 0, 1, "Invalid starting state specified: -4\n"},
      {-2147483647, 0, 1, "Invalid starting state specified: -2147483647\n"},
      {1, 4, 1, "Invalid end state specified: 4\n"},
      {-3, -3, 0, ""},
      {-1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::string text = output_of([&] {
      TraceOpt_ptr opts = TraceOpt_create(streams);
      EXPECT_EQ(TraceMgr_show_traces(ENV_OBJECT(mgr), 1, false, 1, opts, 1, c.from, c.to), c.result);
      TraceOpt_destroy(opts);
    });
    // Reading the error text also empties it, so each case sees its own message, and an accepted
    // range must leave it empty.
    EXPECT_EQ(err_text(), c.error) << c.from << ":" << c.to;
    // The range is checked before any printing: a refused one does not even produce the
    // trace-number comment.
    if (c.result != 0) {
      EXPECT_EQ(text, "") << c.from;
    }
  }
  // From -1: only the last state, under the trace-number comment.
  const std::string last = output_of([&] {
    TraceOpt_ptr opts = TraceOpt_create(streams);
    TraceMgr_show_traces(ENV_OBJECT(mgr), 1, false, 1, opts, 1, -1, 0);
    TraceOpt_destroy(opts);
  });
  EXPECT_EQ(last.rfind("<!-- ################### Trace number: 1 ################### -->\n", 0), 0u) << last;
  EXPECT_NE(last.find("-> State: 1.3 <-"), std::string::npos);
  EXPECT_EQ(last.find("-> State: 1.2 <-"), std::string::npos);
  // The printing must undo any indentation it set, or later output on the same streams would be
  // shifted.
  EXPECT_EQ(StreamMgr_get_indent_size(streams), 0);
}

TEST_F(TracePluginsTest, ShowAllTracesNumbersThemExceptInXml) {
  sample();
  sample();
  // Prints all registered traces with one plugin. The options are created inside the captured
  // call, so that they belong to the streams in use at that moment, and are destroyed there too.
  auto show_all = [&](int plugin) {
    return output_of([&] {
      TraceOpt_ptr opts = TraceOpt_create(streams);
      EXPECT_EQ(TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, true, 0, opts, 2, 0, 0), 0);
      TraceOpt_destroy(opts);
    });
  };
  const std::string table = show_all(2);
  EXPECT_NE(table.find("Trace number: 1 "), std::string::npos);
  EXPECT_NE(table.find("Trace number: 2 "), std::string::npos);
  // Both XML plugins, the document and the embedded element, must come out without the number
  // comment that the table gets before each trace.
  EXPECT_EQ(show_all(4).find("Trace number"), std::string::npos);
  EXPECT_EQ(show_all(6).find("Trace number"), std::string::npos);
}
