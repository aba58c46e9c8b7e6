// Trace options from the environment, the visibility of symbols, trace
// labels, and the trace package's start-up, shutdown and default plugin.
#include "checker/core/trace/trace_print_fixture.h"

using TraceOptTest = TracePrintTest;

TEST_F(TraceOptTest, LabelsParseAndResolve) {
  struct Case {
    const char* text;
    bool parses;
    // Both numbers are stored one lower than written, also for states counted from the end: "2.3"
    // gives 1 and 2, "1.0" gives state -1, and "1.-1" gives state -2.
    int trace, state;  // stored 0-based
  };
  // The last two rows are about range: 99999999999 does not fit a 32-bit int, and -2147483648 does
  // fit but could not be lowered by one without overflow.
  const Case cases[] = {
      {"2.3", true, 1, 2},   {" 2 . 3 ", true, 1, 2}, {"1.0", true, 0, -1},           {"1.-1", true, 0, -2},
      {"2.3x", false, 0, 0}, {"2", false, 0, 0},      {"2:3", false, 0, 0},           {"-1.3", false, 0, 0},
      {"", false, 0, 0},     {"1.", false, 0, 0},     {"99999999999.1", false, 0, 0}, {"1.-2147483648", false, 0, 0},
  };
  for (const Case& c : cases) {
    TraceLabel label = TraceLabel_create_from_string(nodes, c.text);
    EXPECT_EQ(label != TRACE_LABEL_INVALID, c.parses) << c.text;
    // An invalid label has no trace or state to read, so the remaining checks are skipped for it.
    if (label == TRACE_LABEL_INVALID || !c.parses) continue;
    EXPECT_EQ(label, TraceLabel_create(nodes, c.trace, c.state)) << c.text;
    EXPECT_EQ(TraceLabel_get_trace(label), c.trace);
    EXPECT_EQ(TraceLabel_get_state(label), c.state);
  }
  // A trace of 4 steps (length 3): states 1 to 4, -1 to -4 from the end.
  Trace_ptr t = make();
  fill(t, {0, 1, 2, 3});
  TraceMgr_register_trace(mgr, t);
  auto valid = [&](const char* text) {
    return TraceMgr_is_label_valid(mgr, TraceLabel_create_from_string(nodes, text));
  };
  // Parsing and validity are separate questions: "1.0" parses above but names no state here. With
  // four states the valid numbers are 1 to 4 and -1 to -4, and trace 2 does not exist.
  for (const char* good : {"1.1", "1.4", "1.-1", "1.-4"}) EXPECT_TRUE(valid(good)) << good;
  for (const char* bad : {"1.0", "1.5", "1.-5", "2.1", "0.1"}) EXPECT_FALSE(valid(bad)) << bad;
  TraceLabel last = TraceLabel_create_from_string(nodes, "1.-1");
  // The absolute index counts from 0, so the last of four states is 3. Trace_ith_iter counts from
  // 1, which is why label "1.2" matches its argument 2 below.
  EXPECT_EQ(TraceMgr_get_abs_index_from_label(mgr, last), 3);
  EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, last), Trace_last_iter(t));
  EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, TraceLabel_create_from_string(nodes, "1.2")), Trace_ith_iter(t, 2));
}

// Two options are set in the handler and read back through the trace options; with backward_comp
// set, defines with next are not shown even though plain defines are. The remaining checks pin
// values this test leaves alone.
TEST_F(TraceOptTest, OptionsComeFromTheEnvironment) {
  set_show_defines_in_traces(opts);
  set_backward_comp(opts);
  TraceOpt_ptr o = TraceOpt_create_from_env(env);
  EXPECT_TRUE(TraceOpt_show_defines(o));
  EXPECT_FALSE(TraceOpt_show_defines_with_next(o));
  EXPECT_STREQ(TraceOpt_hiding_prefix(o), "__");
  EXPECT_EQ(TraceOpt_regexp(o), nullptr);
  EXPECT_EQ(TraceOpt_from_here(o), 0);
  EXPECT_FALSE(TraceOpt_obfuscate(o));
  TraceOpt_destroy(o);
}

TEST_F(TraceOptTest, HidingPrefixAndFilterTestTheLastNameComponent) {
  auto dot = [&](node_ptr l, const char* r) {
    return op(DOT, l,
              NodeMgr_find_node(nodes, ATOM,
                                (node_ptr)UStringMgr_find_string(
                                    static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), r),
                                Nil));
  };
  node_ptr m_hidden = dot(n("m"), "__x");
  node_ptr m_x = dot(n("m"), "x");
  // An array element a.__v[3]: its top node is the index, not a name. The test has to look below
  // the index to find "__v" and hide the element.
  node_ptr element = op(ARRAY, dot(n("a"), "__v"), num(3));
  node_ptr p1 = dot(n("m"), "p1"), q = n("q");
  TraceOpt_ptr o = TraceOpt_create_from_env(env);
  EXPECT_FALSE(TracePkg_is_visible_symbol(env, o, m_hidden));
  EXPECT_TRUE(TracePkg_is_visible_symbol(env, o, m_x));
  EXPECT_FALSE(TracePkg_is_visible_symbol(env, o, element));
  TraceOpt_destroy(o);
  // The filter is an extended expression: alternation without escapes.
  set_traces_regexp(opts, "^(p|z)");
  ASSERT_STREQ(opt_traces_regexp(opts), "^(p|z)");
  o = TraceOpt_create_from_env(env);
  // The pattern is anchored at the start, so m.p1 can match only because "p1" is tested without
  // its "m" prefix.
  EXPECT_TRUE(TracePkg_is_visible_symbol(env, o, p1));
  EXPECT_FALSE(TracePkg_is_visible_symbol(env, o, q));
  EXPECT_FALSE(TracePkg_is_visible_symbol(env, o, m_x));
  TraceOpt_destroy(o);
  NodeList_ptr all = NodeList_create();
  for (node_ptr s : {q, p1, m_hidden, n("z1")}) NodeList_append(all, s);
  NodeList_ptr shown = TracePkg_get_filtered_symbols(env, all);
  // p1 and z1 remain: q does not match the pattern, and m.__x fails both the pattern and the
  // hiding prefix. The result is a new list that the caller destroys.
  ASSERT_EQ(NodeList_get_length(shown), 2);
  EXPECT_EQ(NodeList_get_elem_at(shown, NodeList_get_first_iter(shown)), p1);
  NodeList_destroy(shown);
  NodeList_destroy(all);
  // A pattern that is no extended expression is refused when set.
  set_traces_regexp(opts, "(p");
  EXPECT_STREQ(opt_traces_regexp(opts), "^(p|z)");
  err_text();
}

TEST_F(TraceOptTest, PackageGivesEveryEnvironmentItsPlugins) {
  // The environment stores pointers, so the number is read back through a cast. It is one more
  // than the plugin's index: the compact plugin is 5 in the manager and 6 here, the empty one 7
  // and 8.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, "env_trace_compact")), 6);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, "etraceemptyindex")), 8);
  EXPECT_EQ(TraceMgr_get_internal_plugin_size(mgr), 8);
  EXPECT_NE(TraceMgr_get_evaluator(mgr), nullptr);
  for (int p = 0; p < 8; ++p) EXPECT_TRUE(TracePkg_set_default_trace_plugin(mgr, p)) << p;
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 7);
  err_text();
  // A number past the end and a negative one are refused with different messages, and neither
  // changes the default, which stays at 7 from the loop above.
  EXPECT_FALSE(TracePkg_set_default_trace_plugin(mgr, 8));
  EXPECT_EQ(err_text(), "Error: Plugin 8 is not currently available\n");
  EXPECT_FALSE(TracePkg_set_default_trace_plugin(mgr, -1));
  EXPECT_EQ(err_text(), "Error: Not a proper plugin to show a trace \n");
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 7);
  // The option goes through the package.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, "9"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, OPT_DEFAULT_TRACE_PLUGIN, "2"));
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 2);
  err_text();
  // A second start-up replaces the manager with its traces; shutdown
  // leaves no manager and no plugin key.
  sample();
  // The old manager is destroyed here, so the fixture's pointer is stale until it is fetched again
  // on the next line.
  TracePkg_init(env);
  mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  EXPECT_EQ(TraceMgr_get_size(mgr), 0);
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), 8);
  TracePkg_quit(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_TRACE_MGR));
  EXPECT_FALSE(MarvoEnv_has_value(env, "env_trace_xml_dumper"));
  // Shutting down twice must be harmless: the second call finds no manager. The package is then
  // started again so that the environment has a manager when the test ends.
  TracePkg_quit(env);
  TracePkg_init(env);
  mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
}
