// A whole core environment that reads a model and instantiates its module
// main into the environment's symbol table (layer "model") and a flat
// hierarchy, with the declared symbols written out as text, and the
// assignments flattened by the compiler as the checks expect them.
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_MODEL_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_MODEL_FIXTURE_H

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser_fixture.h"

class ModelTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  }
  void TearDown() override {
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    if (hrc != nullptr) HrcNode_destroy_recur(hrc);
    if (instances != nullptr) free_assoc(instances);
    CompileFlatten_quit_flattener(env);
    ParserEnvTest::TearDown();
  }

  // Reads the model and instantiates main; false when a report ended it
  // (its text in error).
  bool instantiate(const std::string& text, bool with_tree = false) {
    error.clear();
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      if (read_model(text) != 0) {
        error = "syntax error";
        return;
      }
      CompileFlatten_init_flattener(env);
      layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
      fh = FlatHierarchy_create(st);
      instances = new_assoc();
      if (with_tree) {
        hrc = HrcNode_create(env);
        HrcNode_set_symbol_table(hrc, st);
        HrcNode_set_name(hrc, name_atom("main"));
      }
      Compile_ConstructHierarchy(env, st, layer, name_atom("main"), Nil, Nil, fh, hrc, instances);
    });
    messages = err_text();
    if (!ok) error = messages;
    return ok && error.empty();
  }

  node_ptr name_atom(const char* text) {
    return NodeMgr_find_node(nodes, ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(
                                 static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), text)),
                             Nil);
  }
  node_ptr top(const char* text) { return NodeMgr_find_node(nodes, DOT, Nil, name_atom(text)); }

  std::string text_of(node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string out = s != nullptr ? s : "";
    MMfree(s);
    return out;
  }

  // One line per symbol of the layer, in declaration order: the name, its
  // kind and its type (or a DEFINE's body).
  std::string symbols() {
    std::string out;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, 511); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      node_ptr n = SymbLayer_iter_get_symbol(layer, &it);
      out += text_of(n) + ": ";
      SymbType_ptr type = nullptr;
      if (SymbTable_is_symbol_constant(st, n)) {
        out += "constant";
      } else if (SymbTable_is_symbol_state_var(st, n)) {
        out += "state ";
        type = SymbTable_get_var_type(st, n);
      } else if (SymbTable_is_symbol_frozen_var(st, n)) {
        out += "frozen ";
        type = SymbTable_get_var_type(st, n);
      } else if (SymbTable_is_symbol_input_var(st, n)) {
        out += "input ";
        type = SymbTable_get_var_type(st, n);
      } else if (SymbTable_is_symbol_define(st, n)) {
        out += "define " + text_of(SymbTable_get_define_body(st, n));
      } else if (SymbTable_is_symbol_array_define(st, n)) {
        out += "array define";
      } else if (SymbTable_is_symbol_parameter(st, n)) {
        out += "parameter " + text_of(SymbTable_get_actual_parameter(st, n));
      } else if (SymbTable_is_symbol_function(st, n)) {
        out += "function ";
        type = SymbTable_get_symbol_type(st, n);
      } else if (SymbTable_is_symbol_variable_array(st, n)) {
        out += "variable array ";
        type = SymbTable_get_variable_array_type(st, n);
      }
      if (type != nullptr) {
        char* s = SymbType_sprint(type, printer);
        out += s;
        MMfree(s);
      }
      out += "\n";
    }
    return out;
  }

  // The ASSIGN list flattened and entered in the flat hierarchy's
  // assignment table as the post-processing of a model does it: the top
  // module first, then the processes in order of completion, with next
  // assignments guarded by `running` under processes.
  void flatten_assigns() {
    std::vector<node_ptr> pairs;
    for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) pairs.push_back(car(l));
    if (pairs.size() > 1) MarvoEnv_set_value(env, ENV_PROC_SELECTOR_VNAME, top("_process_selector_"));
    std::vector<node_ptr> visit;
    if (!pairs.empty()) visit.push_back(pairs.front());
    for (size_t i = pairs.size(); i > 1; --i) visit.push_back(pairs[i - 1]);
    node_ptr flat_list = Nil;
    for (node_ptr pair : visit) {
      node_ptr flat = Compile_FlattenSexp(st, cdr(pair), Nil);
      node_ptr running = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name_atom("running"), car(pair)));
      flat_list = NodeMgr_cons(nodes, NodeMgr_cons(nodes, car(pair), flat), flat_list);
      compileFlattenProcessRecur(env, st, flat, Nil, running, fh);
    }
    FlatHierarchy_set_assign(fh, flat_list);
  }

  // Runs a check; the report's text, "" when it passed.
  template <typename Body>
  std::string check(Body&& body) {
    err_text();
    if (ErrorMgr_protect(errmgr, body)) return "";
    return err_text();
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  HrcNode_ptr hrc = nullptr;
  hash_ptr instances = nullptr;
  MasterPrinter_ptr printer = nullptr;
  std::string error;
  std::string messages;
};

#endif
