// Printing fixture: the trace environment plus a hidden state variable
// __h, and the three-step trace every printing test starts from: x 0,1,1,
// y F,T,T, i T then F, __h 5 throughout, d := x + 1, registered as trace 1
// and frozen with its second state a loopback.
#ifndef TELD_TESTS_CHECKER_CORE_TRACE_TRACE_PRINT_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_TRACE_TRACE_PRINT_FIXTURE_H

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "checker/core/opt/opt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "checker/core/trace/plugins/TraceXmlDumper.h"
#include "checker/core/trace/trace_fixture.h"
#include "teld_test_logged.h"

class TracePrintTest : public TraceEnvTest {
 protected:
  void SetUp() override {
    TraceEnvTest::SetUp();
    SymbLayer_declare_state_var(layer, n("__h"), SymbType_create(env, TAG_INTEGER, Nil));
    print_lang = NodeList_create();
    for (const char* s : {"x", "y", "i", "d", "dsi", "__h"}) NodeList_append(print_lang, n(s));
  }
  void TearDown() override {
    NodeList_destroy(print_lang);
    TraceEnvTest::TearDown();
  }

  // The fixture's trace, registered (id 1) unless asked otherwise.
  Trace_ptr sample(bool registered = true) {
    Trace_ptr t = Trace_create(st, "AG x < 2", TRACE_TYPE_CNTEXAMPLE, print_lang, true);
    const int xs[] = {0, 1, 1};
    const bool ys[] = {false, true, true};
    for (int k = 0; k < 3; ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, n("x"), num(xs[k]));
      Trace_step_put_value(t, s, n("y"), boolean(ys[k]));
      Trace_step_put_value(t, s, n("__h"), num(5));
      if (k > 0) Trace_step_put_value(t, s, n("i"), boolean(k == 1));
    }
    Trace_freeze(t);
    Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
    if (registered) TraceMgr_register_trace(mgr, t);
    return t;
  }

  // Options printing into a temporary file: defines as asked, slice from:to.
  struct Capture {
    TraceOpt_ptr opts;
    std::unique_ptr<TeldCapture> printed = std::make_unique<TeldCapture>();
  };
  Capture capture(bool defines, int from = 0, int to = 0) {
    Capture c{TraceOpt_create(streams)};
    TraceOpt_set_output_stream(c.opts, c.printed->file());
    TraceOpt_set_show_defines(c.opts, defines);
    TraceOpt_set_hiding_prefix(c.opts, "__");
    TraceOpt_set_from_here(c.opts, from);
    TraceOpt_set_to_here(c.opts, to);
    return c;
  }
  std::string finish(Capture& c) {
    TraceOpt_destroy(c.opts);
    return c.printed->text();
  }
  // What plugin `plugin` prints for trace t; *result takes its result.
  std::string print(TracePlugin_ptr plugin, Trace_ptr t, bool defines, int from = 0, int to = 0,
                    int* result = nullptr) {
    Capture c = capture(defines, from, to);
    const int r = TracePlugin_action(plugin, t, c.opts);
    if (result != nullptr) *result = r;
    return finish(c);
  }
  std::string print_index(int plugin, Trace_ptr t, bool defines, int from = 0, int to = 0) {
    return print(TraceMgr_get_plugin_at_index(mgr, plugin), t, defines, from, to);
  }
  // What a call printed on the output stream.
  template <typename Body>
  std::string output_of(Body&& body) {
    TeldStreamCapture out(TeldStreamCapture::output_of(streams));
    body();
    return out.text();
  }
  // Loads an XML text over the printing language; null on failure.
  Trace_ptr load_text(const std::string& text, bool halt_undefined = true, bool halt_section = true,
                      const std::string& file = "t.xml") {
    return load_path(write_file(file, text), halt_undefined, halt_section);
  }
  Trace_ptr load_path(const std::string& path, bool halt_undefined = true, bool halt_section = true) {
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(path.c_str(), halt_undefined, halt_section);
    Trace_ptr t = TraceLoader_load_trace(TRACE_LOADER(loader), st, print_lang);
    TraceXmlLoader_destroy(loader);
    return t;
  }

  NodeList_ptr print_lang = nullptr;
};

#endif
