// A whole core environment that reads a model, flattens it through the
// compiler into layer "model" and the environment's flat hierarchy, and
// writes it back as text; the output stream is captured beside the error
// stream.
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_FLAT_MODEL_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_FLAT_MODEL_FIXTURE_H

#include <cstdio>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser_fixture.h"

class FlatModelTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    out.emplace(TeldStreamCapture::output_of(streams));
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  }
  void TearDown() override {
    out.reset();
    ParserEnvTest::TearDown();
  }
  // A fresh environment, as a second run of the tool would have.
  void restart() {
    TearDown();
    SetUp();
  }

  // Reads and flattens; the flattening's status, or -1 when reading failed.
  int flatten(const std::string& text, bool constraints = true) {
    if (read_model(text) != 0) return -1;
    return CompileFlatten_flatten_duz(env, constraints);
  }
  FlatHierarchy_ptr flat() { return static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY)); }
  // The model written back from layer "model" and the flat hierarchy.
  std::string written(bool force = false) {
    const char* layers[] = {"model", nullptr};
    return teld_written_text(
        [&](std::FILE* f) { Compile_WriteFlattenModel(env, f, st, layers, "MODULE main", flat(), force); });
  }
  // What was printed on the output stream so far (and forgets it).
  std::string out_text() { return out->take(); }
  std::string text_of(node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string text = s != nullptr ? s : "";
    MMfree(s);
    return text;
  }
  node_ptr atom_named(const char* text) {
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  }
  // The qualified name a.b.c of the dotted text.
  node_ptr qualified(const std::string& dotted) {
    node_ptr name = Nil;
    size_t start = 0;
    while (true) {
      const size_t dot = dotted.find('.', start);
      name = NodeMgr_find_node(nodes, DOT, name, atom_named(dotted.substr(start, dot - start).c_str()));
      if (dot == std::string::npos) return name;
      start = dot + 1;
    }
  }
  // The sections of the flattened model, DEFINEs expanded, one line per
  // conjunct, variable, assignment and property, to compare two
  // flattenings of one model.
  // show renders names and expressions (the printer's text by default; a
  // test of anonymised models maps them back first).
  std::string sections(FlatHierarchy_ptr fh = nullptr, std::function<std::string(node_ptr)> show = nullptr) {
    if (fh == nullptr) fh = flat();
    if (!show) show = [this](node_ptr e) { return text_of(e); };
    std::string text;
    auto expanded = [&](node_ptr e) { return show(Compile_FlattenSexpExpandDefine(st, e, Nil)); };
    std::function<void(const char*, node_ptr)> conjuncts = [&](const char* head, node_ptr e) {
      if (e == Nil) return;
      if (node_get_type(e) == AND || node_get_type(e) == CONS) {
        conjuncts(head, car(e));
        conjuncts(head, cdr(e));
        return;
      }
      if (node_get_type(e) == TRUE) return;
      text += std::string(head) + " " + expanded(e) + "\n";
    };
    conjuncts("INIT", FlatHierarchy_get_init(fh));
    conjuncts("INVAR", FlatHierarchy_get_invar(fh));
    conjuncts("TRANS", FlatHierarchy_get_trans(fh));
    conjuncts("JUSTICE", FlatHierarchy_get_justice(fh));
    for (node_ptr l = FlatHierarchy_get_compassion(fh); l != Nil; l = cdr(l)) {
      text += "COMPASSION " + expanded(car(car(l))) + ", " + expanded(cdr(car(l))) + "\n";
    }
    // Variables in name order: a written model declares its input
    // variables first.
    std::vector<std::string> vars;
    Set_t var_set = FlatHierarchy_get_vars(fh);
    for (Set_Iterator_t it = Set_GetFirstIter(var_set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(var_set, it));
      // The process selector becomes a variable of its own in a written
      // model.
      if (show(v) == "_process_selector_") continue;
      std::string lines = "VAR " + show(v) + "\n";
      for (int kind : {int(SMALLINIT), 0, int(NEXT)}) {
        node_ptr key = kind == 0 ? v : NodeMgr_find_node(nodes, kind, v, Nil);
        node_ptr value = FlatHierarchy_lookup_assign(fh, key);
        if (value != Nil) lines += "ASSIGN " + show(key) + " := " + expanded(value) + "\n";
      }
      vars.push_back(lines);
    }
    std::sort(vars.begin(), vars.end());
    for (const std::string& v : vars) text += v;
    for (node_ptr list : {FlatHierarchy_get_spec(fh), FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_invarspec(fh),
                          FlatHierarchy_get_compute(fh)}) {
      for (node_ptr l = list; l != Nil; l = cdr(l)) {
        const std::string name = cdr(car(l)) == Nil ? std::string() : show(cdr(car(l)));
        text += "PROPERTY " + name + " " + expanded(car(car(l))) + "\n";
      }
    }
    return text;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  std::optional<TeldStreamCapture> out;
  SymbTable_ptr st = nullptr;
  MasterPrinter_ptr printer = nullptr;
};

#endif
