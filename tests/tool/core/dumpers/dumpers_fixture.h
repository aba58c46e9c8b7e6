// An environment with the contract package up (so the tool's trace plugins
// are registered), a symbol table "model" of frozen p, state x, y and __h
// (hidden by the printing options), inputs ev and go and a state define
// d := x + 1, the traces the report tests print, and the checks every XML
// output goes through: parsed back, validated by the tool's
// _teld_validate_xml and by xmllint against the shipped schema.
#ifndef TELD_TESTS_TOOL_CORE_DUMPERS_DUMPERS_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_DUMPERS_DUMPERS_FIXTURE_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/dumpers/TraceTeldXml.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/shell/teldCmd.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

// The outline of DumpersTest::sample() (trace 1) as the XML plugin writes it, each
// line indented by `indent` blanks more.
inline std::string dumpers_sample_outline(int indent) {
  static const char* const lines[] = {
      "Trace description=AG x < 2 type=Counterexample id=1",
      "  Section name=Parameters",
      "    Assignment variable=p value=7",
      "  State id=1 startLoop=false",
      "    Section name=State Ports",
      "      Assignment variable=x value=0",
      "      Assignment variable=y value=FALSE",
      "      Assignment variable=d value=1",
      "  State id=2 startLoop=true",
      "    Section name=Transition Events",
      "      Assignment variable=ev value=TRUE",
      "      Assignment variable=go value=FALSE",
      "    Section name=State Ports",
      "      Assignment variable=x value=1",
      "      Assignment variable=y value=FALSE",
      "      Assignment variable=d value=2",
      "  State id=3 startLoop=false",
      "    Section name=Transition Events",
      "      Assignment variable=ev value=FALSE",
      "      Assignment variable=go value=FALSE",
      "    Section name=State Ports",
      "      Assignment variable=x value=1",
      "      Assignment variable=y value=TRUE",
      "      Assignment variable=d value=2",
  };
  std::string out;
  for (const char* l : lines) out += std::string(static_cast<std::size_t>(indent), ' ') + l + "\n";
  return out;
}

class DumpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
    st = SymbTable_create(w.env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_frozen_var(layer, n("p"), SymbType_create(w.env, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(layer, n("x"), SymbType_create(w.env, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(layer, n("y"), SymbType_create(w.env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_state_var(layer, n("__h"), SymbType_create(w.env, TAG_INTEGER, Nil));
    SymbLayer_declare_input_var(layer, n("ev"), SymbType_create(w.env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_input_var(layer, n("go"), SymbType_create(w.env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_define(layer, n("d"), Nil, w.op(PLUS, n("x"), w.num(1)));
    mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
    lang = NodeList_create();
    for (const char* s : {"p", "x", "y", "__h", "ev", "go", "d"}) NodeList_append(lang, n(s));
  }
  void TearDown() override {
    NodeList_destroy(lang);
    SymbTable_destroy(st);
  }

  node_ptr n(const char* text) { return SymbTable_get_symbol_from_str(st, text); }
  node_ptr boolean(bool b) {
    auto em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(w.env, ENV_EXPR_MANAGER));
    return b ? ExprMgr_true(em) : ExprMgr_false(em);
  }

  // One step of a trace: x, y, and the inputs ev, go into it (not for the
  // first step).
  struct Step {
    int x;
    bool y;
    bool ev, go;
  };
  // A registered counterexample with p = 7 and __h = 5 throughout; loop,
  // when not 0, is the step the loop starts at.
  Trace_ptr trace(const std::vector<Step>& steps, int loop = 0, const char* desc = "AG x < 2") {
    Trace_ptr t = Trace_create(st, desc, TRACE_TYPE_CNTEXAMPLE, lang, true);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      if (k == 0) Trace_step_put_value(t, s, n("p"), w.num(7));
      Trace_step_put_value(t, s, n("x"), w.num(steps[k].x));
      Trace_step_put_value(t, s, n("y"), boolean(steps[k].y));
      Trace_step_put_value(t, s, n("__h"), w.num(5));
      if (k > 0) {
        Trace_step_put_value(t, s, n("ev"), boolean(steps[k].ev));
        Trace_step_put_value(t, s, n("go"), boolean(steps[k].go));
      }
    }
    Trace_freeze(t);
    if (loop != 0) Trace_step_force_loopback(t, Trace_ith_iter(t, loop));
    TraceMgr_register_trace(mgr, t);
    return t;
  }
  // The three-step trace most tests print: x 0,1,1, y F,F,T, ev T then F,
  // go F then F, the loop forced at step 2 (the core's warning that the
  // last state differs from it is dropped).
  Trace_ptr sample() {
    Trace_ptr t = trace({{0, false, false, false}, {1, false, true, false}, {1, true, false, false}}, 2);
    w.errors();
    return t;
  }

  int plugin(const char* key) { return TraceTeld_get_plugin_index(w.env, key); }

  // What plugin index `plugin` prints for trace index `index`: defines as
  // asked, "__" hidden, steps from:to, and only the names matching the
  // regular expression `visible` when one is given.
  std::string print(int plugin, int index, bool defines = false, int from = 0, int to = 0,
                    const char* visible = nullptr) {
    TraceOpt_ptr opts = TraceOpt_create(w.streams);
    if (visible != nullptr) {
      opts->regexp = static_cast<regex_t*>(MMalloc(sizeof(regex_t)));
      EXPECT_EQ(regcomp(opts->regexp, visible, REG_EXTENDED | REG_NOSUB), 0);
    }
    TeldCapture printed;
    TraceOpt_set_output_stream(opts, printed.file());
    TraceOpt_set_show_defines(opts, defines);
    TraceOpt_set_hiding_prefix(opts, "__");
    TraceOpt_set_from_here(opts, from);
    TraceOpt_set_to_here(opts, to);
    EXPECT_EQ(TraceMgr_execute_plugin(mgr, opts, plugin, index), 0) << w.errors();
    TraceOpt_destroy(opts);
    return printed.text();
  }

  // What body printed on the shell's output stream.
  template <typename Body>
  std::string shell_output(Body&& body) {
    TeldStreamCapture out(TeldStreamCapture::output_of(w.streams));
    body();
    return out.text();
  }

  // What body printed on the process's standard output.
  template <typename Body>
  static std::string process_output(Body&& body) {
    std::fflush(stdout);
    TeldCapture printed;
    const int saved = dup(fileno(stdout));
    dup2(fileno(printed.file()), fileno(stdout));
    body();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    return printed.text();
  }

  static std::string schema() { return std::string(TELD_SOURCE_DIR) + "/src/tool/core/dumpers/TeldOutput.xsd"; }

  // The file is well-formed and valid for the tool's own validation and
  // for xmllint; the report of what failed otherwise.
  std::string validate(const std::filesystem::path& xml) {
    std::string report;
    const std::string schema_path = schema();
    const char* argv[] = {"_teld_validate_xml", "-x", xml.c_str(), "-s", schema_path.c_str()};
    int status = -1;
    if (!w.guarded([&] { status = teld_cmd_teld_validate_xml(w.env, 5, argv); }) || status != 0) {
      report = "_teld_validate_xml: " + w.errors();
    }
    const std::string command = "xmllint --noout --schema '" + schema() + "' '" + xml.string() + "' > '" +
                                (dir / "xmllint.log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) report += "xmllint: " + teld_read_file(dir / "xmllint.log");
    return report;
  }

  // Writes text to a file of the test directory and returns its path.
  std::filesystem::path file(const char* name, const std::string& text) {
    std::filesystem::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }

  // The document's elements as an outline: one line per element, indented
  // by depth, with its attributes in order.
  static std::string outline(const std::string& xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "out.xml", nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return "<not well-formed>";
    std::string out;
    outline_node(xmlDocGetRootElement(doc), 0, out);
    xmlFreeDoc(doc);
    return out;
  }
  static void outline_node(xmlNodePtr node, int depth, std::string& out) {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      out.append(2 * depth, ' ').append(reinterpret_cast<const char*>(node->name));
      for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
        out.append(" ")
            .append(reinterpret_cast<const char*>(a->name))
            .append("=")
            .append(reinterpret_cast<const char*>(v));
        xmlFree(v);
      }
      out.append("\n");
      outline_node(node->children, depth + 1, out);
    }
  }

  TeldWorld w;
  std::filesystem::path dir;
  TeldTempDir tmp_dir_{"teld_dumpers"};
  SymbTable_ptr st = nullptr;
  TraceMgr_ptr mgr = nullptr;
  NodeList_ptr lang = nullptr;
};

#endif
