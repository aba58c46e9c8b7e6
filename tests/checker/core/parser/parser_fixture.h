// A whole core environment for the parser tests, with the error stream
// captured, and a compact text form of parse trees.
#ifndef TELD_TESTS_CHECKER_CORE_PARSER_PARSER_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_PARSER_PARSER_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

class ParserEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    CInit_init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    err.emplace(TeldStreamCapture::error_of(streams));
    dir = tmp_dir_.str();
    unset_batch(opts);
  }
  void TearDown() override {
    err.reset();
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  // What was printed on the error stream so far (and forgets it).
  std::string err_text() { return err->take(); }

  // A stand-in preprocessor "cpp" for the chain tests: it logs how many
  // temporary files exist beside its input (in dir/log), then writes the
  // input through the shell command filter ("cat --" copies it).
  void install_stand_in_preprocessor(const std::string& filter) {
    pp_script = write_file("pp.sh",
                           "#!/bin/sh\n"
                           "ls \"$(dirname \"$1\")\" | grep -c '^Marvo' >> '" +
                               dir + "/log'\n" + filter + " \"$1\"\n");
    chmod(pp_script.c_str(), 0755);
    OptsHandler_set_option_value(opts, OPT_PP_CPP_PATH, pp_script.c_str());
    OptsHandler_set_option_value(opts, OPT_OPEN_PATH, dir.c_str());
  }
  void use(const char* list) {
    set_pp_list(opts, list, env);
    ASSERT_STREQ(get_pp_list(opts), list);
  }
  // Temporary files of the chain left in dir.
  int temp_files() {
    std::string cmd = "ls '" + dir + "' | grep -c '^Marvo' > '" + dir + "/count'";
    if (std::system(cmd.c_str()) < 0) return -1;
    return std::stoi(teld_read_file(dir + "/count"));
  }
  std::string pp_script;

  std::string write_file(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Reads a model text from a file; the status of the reader, or -1 when a
  // fatal report left it.
  int read_model(const std::string& text, const std::string& name = "m.duz") {
    std::string path = write_file(name, text);
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = Parser_ReadDUZFromFile(env, path.c_str()); })) {
      status = -1;
    }
    return status;
  }

  // Parses a command string; -1 when a fatal report left the reader.
  int read_cmd(const char* head, const std::string& text, node_ptr* tree) {
    const char* argv[2] = {nullptr, text.c_str()};
    int status = -1;
    *tree = Nil;
    if (!ErrorMgr_protect(errmgr, [&] { status = Parser_ReadCmdFromString(env, 2, argv, head, ";\n", tree); })) {
      status = -1;
    }
    return status;
  }

  // The formula of "LTLWFF text ;" / "CTLWFF ..." without its wrapper.
  std::string formula(const char* head, const std::string& text) {
    node_ptr tree;
    if (read_cmd(head, text, &tree) != 0) return "<error>";
    return show(cdr(car(tree)));
  }

  // KIND(left, right) with names for the core kinds, atoms as their text,
  // numbers as their value, cons lists as [a b ...] and null as "-".
  static std::string show(node_ptr n) {
    if (n == Nil) return "-";
    const int kind = node_get_type(n);
    if (kind == ATOM) return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    if (kind == NUMBER) return std::to_string(node_get_int(n));
    if (kind == BIT) return "BIT(" + show(car(n)) + ", " + std::to_string(NODE_TO_INT(cdr(n))) + ")";
    if (kind == CONS) {
      std::string s = "[";
      node_ptr l = n;
      for (; l != Nil && node_get_type(l) == CONS; l = cdr(l)) {
        if (l != n) s += " ";
        s += show(car(l));
      }
      if (l != Nil) s += " . " + show(l);  // a pair
      return s + "]";
    }
    if (kind == FAILURE || kind == NUMBER_FRAC || kind == NUMBER_REAL || kind == NUMBER_EXP) {
      const char* name = node_kind_name(kind);
      if (kind == FAILURE) return "FAILURE";
      return std::string(name) + ":" + UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    }
    const char* name = node_kind_name(kind);
    std::string label = name != nullptr ? name : std::to_string(kind);
    if (kind == TRUE || kind == FALSE || kind == SELF || kind == BOOLEAN || kind == INT || kind == REAL ||
        kind == PLUS_INFINITY || kind == TIME || kind == CLOCK) {
      if (car(n) == Nil && cdr(n) == Nil) return label;
    }
    if (kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD) return label;
    return label + "(" + show(car(n)) + ", " + show(cdr(n)) + ")";
  }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  NodeMgr_ptr nodes = nullptr;
  std::optional<TeldStreamCapture> err;
  std::string dir;
  TeldTempDir tmp_dir_{"teld_parser"};
};

#endif
