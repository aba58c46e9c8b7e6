// Infinite traces: equality with the diverging symbols, printing through
// every plugin, and XML written and loaded back on random traces; a
// diverging symbol that does not read fails the load.
#include <random>

#include "checker/core/trace/trace_print_fixture.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"

namespace {

// Traces handed out by the helpers go into made and are destroyed in TearDown, so a test that
// stops at a failed ASSERT still releases them. Plugins are not tracked there: a test destroys the
// ones it creates.
class InfiniteTraceTest : public TracePrintTest {
 protected:
  void TearDown() override {
    // The traces go before the base TearDown, since they were built on the symbol table and
    // language that come from the base fixture.
    for (Trace_ptr t : made) Trace_destroy(t);
    made.clear();
    TracePrintTest::TearDown();
  }
  // An infinite trace over the printing language with x and y per step.
  Trace_ptr infinite(const std::vector<const char*>& diverging, const std::vector<int>& xs = {0, 1, 1}) {
    NodeList_ptr list = NodeList_create();
    for (const char* s : diverging) NodeList_append(list, n(s));
    Trace_ptr t = InfiniteTrace_create(st, "lasso", TRACE_TYPE_CNTEXAMPLE, print_lang, list, true, false);
    NodeList_destroy(list);
    made.push_back(t);
    for (std::size_t k = 0; k < xs.size(); ++k) {
      // The new trace already has its first step, so a step is appended only from the second value
      // on.
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, n("x"), num(xs[k]));
      Trace_step_put_value(t, s, n("y"), boolean(k % 2 == 1));
      // Step 1 gets no value for i. With the default xs the three steps read x = 0, 1, 1 and y =
      // false, true, false, and i is true at step 2 and false at step 3.
      if (k > 0) Trace_step_put_value(t, s, n("i"), boolean(k == 1));
    }
    // The trace comes back unfrozen. Callers that need a loop freeze it first and then force the
    // mark.
    return t;
  }
  Trace_ptr load(const std::string& path) {
    TraceXmlLoader_ptr loader = InfiniteTraceXmlLoader_create(path.c_str(), true, true);
    Trace_ptr t = TraceLoader_load_trace(TRACE_LOADER(loader), st, print_lang);
    InfiniteTraceXmlLoader_destroy(loader);
    // A failed load gives null, which must stay out of made because TearDown destroys each entry
    // without looking.
    if (t != nullptr) made.push_back(t);
    return t;
  }
  std::vector<Trace_ptr> made;
};

// Order and repetition must not matter: x, y equals y, x, while x alone differs until y is added
// to it.
TEST_F(InfiniteTraceTest, EqualityReadsTheDivergingSymbolsInAnyOrder) {
  Trace_ptr a = infinite({"x", "y"});
  Trace_ptr b = infinite({"y", "x"});
  Trace_ptr c = infinite({"x"});
  EXPECT_TRUE(Trace_equals(a, b));
  EXPECT_FALSE(Trace_equals(a, c));
  infinite_trace_add_diverging_symbol(c, n("y"));
  // The second add of y changes nothing, so the length checked below is 2 and not 3.
  infinite_trace_add_diverging_symbol(c, n("y"));
  EXPECT_EQ(NodeList_get_length(InfiniteTrace_get_diverging_symbs(c)), 2);
  EXPECT_TRUE(Trace_equals(a, c));
  Trace_ptr copy = InfiniteTrace_copy(a, TRACE_END_ITER, true);
  made.push_back(copy);
  EXPECT_TRUE(Trace_equals(copy, a));
}

TEST_F(InfiniteTraceTest, PluginsPrintTheDivergingSymbolsAndNothingMoreWithoutThem) {
  struct Pair {
    TracePlugin_ptr core, infinite;
  };
  // Each pair is created with matching options, so the two outputs can be compared as whole
  // strings. The order counts: the checks further down pick the explainer by index 1 and the XML
  // dumper by index 2.
  std::vector<Pair> pairs = {{TraceExplainer_create(true), InfiniteTraceExplainer_create(true)},
                             {TraceExplainer_create(false), InfiniteTraceExplainer_create(false)},
                             {TraceXmlDumper_create(false), InfiniteTraceXmlDumper_create(false)},
                             {TraceXmlDumper_create(true), InfiniteTraceXmlDumper_create(true)},
                             {TraceTable_create(TRACE_TABLE_COLUMN), InfiniteTraceTable_create(true)},
                             {TraceTable_create(TRACE_TABLE_ROW), InfiniteTraceTable_create(false)},
                             {TraceCompact_create(), InfiniteTraceCompact_create()}};
  Trace_ptr plain = infinite({});
  Trace_freeze(plain);
  // Step 2 has y true and the last step has y false, so the two ends of the loop do not match and
  // the mark has to be forced.
  Trace_step_force_loopback(plain, Trace_ith_iter(plain, 2));
  for (const Pair& p : pairs) {
    SCOPED_TRACE(TracePlugin_get_desc(p.core));
    EXPECT_EQ(print(p.infinite, plain, false), print(p.core, plain, false));
  }
  Trace_ptr lasso = infinite({"x", "y"});
  // The header is searched for together with the line before it, which pins its place as well as
  // its text: the symbols follow the trace type directly.
  const std::string explained = print(pairs[1].infinite, lasso, false);
  EXPECT_NE(explained.find("Trace Type: Counterexample \nInfinite Trace diverging symbols: x, y\n"), std::string::npos)
      << explained;
  const std::string xml = print(pairs[2].infinite, lasso, false);
  // The match runs from the end of the opening tag to the first node, so the list has to stand
  // between them with nothing else around it.
  EXPECT_NE(xml.find("desc=\"lasso\" >\n\t<diverging-symbols>\n\t\t<diverging-symbol>x</diverging-symbol>\n"
                     "\t\t<diverging-symbol>y</diverging-symbol>\n\t</diverging-symbols>\n\t<node>"),
            std::string::npos)
      << xml;
  for (const Pair& p : pairs) {
    TracePlugin_destroy(p.core);
    TracePlugin_destroy(p.infinite);
  }
}

TEST_F(InfiniteTraceTest, WrittenAndLoadedBackTracesAreEqual) {
  // The fixed seed gives the same twenty traces on each run, so a failing round can be repeated.
  std::mt19937 rng(30110);
  TracePlugin_ptr dumper = InfiniteTraceXmlDumper_create(false);
  const char* const names[] = {"x", "y", "__h"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Between one and five steps, with values of x from -3 to 3. The diverging set is a random
    // subset of the names and may be empty.
    std::vector<int> xs(1 + rng() % 5);
    for (int& x : xs) x = static_cast<int>(rng() % 7) - 3;
    std::vector<const char*> diverging;
    for (const char* s : names) {
      if (rng() % 2 == 0) diverging.push_back(s);
    }
    Trace_ptr t = infinite(diverging, xs);
    Trace_freeze(t);
    // The size test has to come first: with a single step the modulus below would be zero. With
    // four steps the loop goes back to step 1, 2 or 3, never to the last one.
    if (xs.size() > 1 && rng() % 2 == 0) {
      Trace_step_force_loopback(t, Trace_ith_iter(t, 1 + static_cast<int>(rng() % (xs.size() - 1))));
    }
    const std::string text = print(dumper, t, false);
    Trace_ptr back = load(write_file("inf.xml", text));
    // A null result must end the test here, since the checks below read from the loaded trace.
    ASSERT_NE(back, nullptr) << text << err_text();
    EXPECT_TRUE(Trace_equals(back, t)) << text;
    EXPECT_EQ(NodeList_get_length(InfiniteTrace_get_diverging_symbs(back)), static_cast<int>(diverging.size()));
  }
  TracePlugin_destroy(dumper);
}

TEST_F(InfiniteTraceTest, ADivergingSymbolThatDoesNotReadFailsTheLoad) {
  // The document is cut in two so that each case can put its own element between the opening tag
  // and the same single state.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"d\">\n";
  const std::string states =
      "\t<node>\n\t\t<state id=\"1\">\n\t\t\t<value variable=\"x\">1</value>\n\t\t</state>\n"
      "\t</node>\n</counter-example>\n";
  EXPECT_EQ(load(write_file("bad.xml", head +
                                           "\t<diverging-symbols>\n\t\t<diverging-symbol>x +</diverging-symbol>\n"
                                           "\t</diverging-symbols>\n" +
                                           states)),
            nullptr);
  EXPECT_NE(err_text().find("Invalid diverging symbol : <x +> detected in XML File"), std::string::npos);
  // Outside its list the element is no tag of the format.
  EXPECT_EQ(load(write_file("bad.xml", head + "\t<diverging-symbol>x</diverging-symbol>\n" + states)), nullptr);
  EXPECT_NE(err_text().find("Invalid TAG : <diverging-symbol>"), std::string::npos);
  // The counterpart of the first case: only the symbol's text differs, so the refusal there comes
  // from the unreadable symbol and not from the surrounding document.
  Trace_ptr good = load(write_file("good.xml", head +
                                                   "\t<diverging-symbols>\n\t\t<diverging-symbol>x</diverging-symbol>\n"
                                                   "\t</diverging-symbols>\n" +
                                                   states));
  ASSERT_NE(good, nullptr) << err_text();
  EXPECT_TRUE(NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(good), n("x")));
}

}  // namespace

namespace {

TEST_F(InfiniteTraceTest, ThePackageReplacesTheCorePlugins) {
  // The size is taken before the init and must be the same after it: the package swaps plugins in
  // place instead of adding further ones.
  const int count = TraceMgr_get_plugin_size(mgr);
  InfiniteTracePkg_init(env);
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), count);
  // The environment holds the plugin's index plus one, stored as a pointer, so one is taken off to
  // get the index that print_index needs.
  const int explainer =
      static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, "env_trace_explainer"))) - 1;
  Trace_ptr lasso = infinite({"x"});
  EXPECT_NE(print_index(explainer, lasso, false).find("Infinite Trace diverging symbols: x\n"), std::string::npos);
  // The quit pairs with the init above and has to run while env still exists, before the fixture
  // is torn down.
  InfiniteTracePkg_quit(env);
}

}  // namespace
