// A whole environment with the extension layer started (its printers,
// compile walkers and transcendental walkers in place of the core's), with
// the error stream captured: reads a model, instantiates module main and
// answers types, flattened and normalised forms and printed texts.
#ifndef TELD_TESTS_EXTENSION_CORE_COMPILE_XMODEL_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_COMPILE_XMODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/tavox.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

class XWorld {
 public:
  XWorld() {
    env = MarvoEnv_create();
    CInit_init(env);
    Tavox_Init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    err.emplace(TeldStreamCapture::error_of(streams));
    dir = tmp_dir_.str();
    unset_batch(opts);
  }
  ~XWorld() {
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    if (instances != nullptr) free_assoc(instances);
    CompileFlatten_quit_flattener(env);
    err.reset();
    Tavox_Quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }
  XWorld(const XWorld&) = delete;
  XWorld& operator=(const XWorld&) = delete;

  // What was printed on the error stream so far (and forgets it).
  std::string errors() { return err->take(); }

  // Runs body inside a protected region: false when a report ended it.
  template <typename Body>
  bool guarded(Body&& body) {
    return ErrorMgr_protect(errmgr, body);
  }

  // Reads the model and instantiates main; false when a report ended it.
  bool instantiate(const std::string& text) {
    const std::string path = dir + "/m.duz";
    std::ofstream(path) << text;
    bool read = false;
    const bool ok = guarded([&] {
      if (Parser_ReadDUZFromFile(env, path.c_str()) != 0) return;
      read = true;
      CompileFlatten_init_flattener(env);
      layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
      fh = FlatHierarchy_create(st);
      instances = new_assoc();
      Compile_ConstructHierarchy(env, st, layer, atom("main"), Nil, Nil, fh, nullptr, instances);
    });
    return ok && read;
  }

  node_ptr atom(const char* text) {
    return NodeMgr_find_node(nodes, ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(
                                 static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), text)),
                             Nil);
  }
  node_ptr top(const char* text) { return NodeMgr_find_node(nodes, DOT, Nil, atom(text)); }
  node_ptr body(const char* define) { return SymbTable_get_define_body(st, top(define)); }
  TypeChecker_ptr checker() { return SymbTable_get_type_checker(st); }

  std::string print(node_ptr n, const char* key = ENV_WFF_PRINTER) {
    char* s = sprint_node(static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, key)), n);
    std::string out = s != nullptr ? s : "";
    MMfree(s);
    return out;
  }
  // The type of a define's body as the type checker gives it ("error" for
  // the error type).
  std::string type_of(const char* define) {
    SymbType_ptr t = nullptr;
    if (!guarded([&] { t = TypeChecker_get_expression_type(checker(), top(define), Nil); })) return "fatal";
    if (t == nullptr) return "none";
    if (SymbType_is_error(t)) return "error";
    char* s = SymbType_sprint(t, static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER)));
    std::string out = s;
    MMfree(s);
    return out;
  }
  // The flattened define body, hash-consed by the normaliser so that equal
  // trees are the same node.
  node_ptr normal_form(const char* define) { return normalise(Compile_FlattenSexpExpandDefine(st, top(define), Nil)); }
  node_ptr normalise(node_ptr n) {
    return MasterNormalizer_normalize_node(static_cast<MasterNormalizer_ptr>(MarvoEnv_get_value(env, ENV_NORMALIZER)),
                                           n);
  }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  NodeMgr_ptr nodes = nullptr;
  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  hash_ptr instances = nullptr;
  std::optional<TeldStreamCapture> err;
  std::string dir;
  TeldTempDir tmp_dir_{"teld_xmodel"};
};

#endif
