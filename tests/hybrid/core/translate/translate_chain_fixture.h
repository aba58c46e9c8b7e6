// An environment with the hybrid layer and the extension up, in which a
// Pexa model is read and compiled (discrete or hybrid) and the
// translation steps of the package run; the error stream is captured.
#ifndef TELD_TESTS_HYBRID_CORE_TRANSLATE_TRANSLATE_CHAIN_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_TRANSLATE_TRANSLATE_CHAIN_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "teld_test_logged.h"

class TranslateChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made_data_ = MarvoCore_get_tool_name() == nullptr;
    if (made_data_) MarvoCore_init_data();
    env = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {AddonsCore_Init, AddonsCore_Quit},
        {Tavox_Init, Tavox_Quit},
        {Brelan_init, Brelan_quit},
        {Cmd_init_cmd, Cmd_quit_cmd},
    };
    MarvoCore_init(env, pairs, 4);
    // The core's quit closes the history file.
    marvo_historyFile = std::tmpfile();
    err.emplace(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(env)));
  }
  void TearDown() override {
    err.reset();
    MarvoCore_quit_extended(env, true);
    MarvoEnv_destroy(env);
    if (made_data_) MarvoCore_free_data();
    for (const std::string& f : files_) std::remove(f.c_str());
    files_.clear();
  }
  void restart() {
    TearDown();
    SetUp();
  }
  std::string errors() { return err->take(); }

  // Reads and compiles the model; 0 on success.
  int compile(const std::string& text, bool discrete) {
    char name[] = "/tmp/brelan_chain_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    files_.push_back(name);
    BrelanCompileStruct_ptr status = BrelanCompile_get_status(env);
    int rc = BrelanParseFile(env, status, name);
    if (rc == 0) rc = BrelanCompileModel(env, status, discrete);
    return rc;
  }
  int status_bits() { return BrelanCompileStruct_get_status(BrelanCompile_get_status(env)); }

  node_ptr atom(MarvoEnv_ptr e, const char* text) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(e), ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(e), text)), Nil);
  }
  // The full name a.b of "a" and "b".
  node_ptr name(MarvoEnv_ptr e, const char* context, const char* symbol) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(e);
    node_ptr c = NodeMgr_find_node(nodes, DOT, Nil, atom(e, context));
    return symbol == nullptr ? c : NodeMgr_find_node(nodes, DOT, c, atom(e, symbol));
  }

  // Makes the record the process-wide compile status while it lives.
  struct CompileStatus {
    explicit CompileStatus(cmp_struct_ptr record) : held(cmps) { cmps = record; }
    ~CompileStatus() { cmps = held; }
    cmp_struct_ptr held;
  };

  MarvoEnv_ptr env = nullptr;
  std::optional<TeldStreamCapture> err;

 private:
  bool made_data_ = false;
  std::vector<std::string> files_;
};

#endif
