// Readers of Pexa text: each sets the scanner's and parser's state, points
// the scanner at its input (a file, standard input, the output of a
// preprocessor chain or a string), runs the grammar in a protected region
// and releases the input on every path before a failure is passed on.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "checker/core/parser/FlexInput.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_stack.h"
#include "checker/core/parser/preprocessor_chain.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/parser/brelan_parser_int.h"

MarvoEnv_ptr __brelan_parser_env__ = nullptr;
node_ptr brelan_parsed_tree = nullptr;
int brelan_parse_mode_flag = 0;

namespace {

constexpr int kBufferSize = 16384;

// The reporters move the model front end's line, which stamps unlined
// nodes and heads every report: a read gives it back as it found it.
using BrelanSharedLineGuard = ParserSharedLineGuard;

// Sets the option "input_file" for the scope and puts the old value back
// (or leaves it unset when it was).
using BrelanInputFileGuard = ParserInputFileGuard;

// The globals and functions of the brelan_ scanner, for its inputs.
struct BrelanStreamInputScanner {
  using Buffer = yy_buffer_state*;
  static bool& scanning_string() { return brelan_scanning_string; }
  static std::FILE*& in() { return brelan_yyin; }
  static void lex_destroy() { brelan_yylex_destroy(); }
  static Buffer create_buffer(std::FILE* f, int size) { return brelan_yy_create_buffer(f, size); }
  static void switch_to_buffer(Buffer b) { brelan_yy_switch_to_buffer(b); }
  static void restart(std::FILE* f) { brelan_yyrestart(f); }
  static Buffer scan_string(const char* text) { return brelan_yy_scan_string(text); }
  static void delete_buffer(Buffer b) { brelan_yy_delete_buffer(b); }
};

class BrelanStreamInput : public FlexStreamInput<BrelanStreamInputScanner> {
 public:
  BrelanStreamInput(std::FILE* in, bool owned) : FlexStreamInput(in, owned, kBufferSize) {}
};

// The scanner reading a copy of a string.
class BrelanStringInput : public FlexStringInput<BrelanStreamInputScanner> {
 public:
  explicit BrelanStringInput(const std::string& text) : FlexStringInput(text.c_str()) {}
};

void begin_parse(MarvoEnv_ptr env, int mode) {
  __brelan_parser_env__ = env;
  brelan_parsed_tree = Nil;
  brelan_parse_mode_flag = mode;
  brelan_yylineno = 1;
}

// Runs the grammar in a protected region; false when a fatal report (a
// lexical error, a parse error in batch mode) ended it.
bool run_parse(MarvoEnv_ptr env, int* result) {
  return ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    ParserStackScope stack;
    *result = brelan_yyparse();
  });
}

}  // namespace

void BrelanParser_init(MarvoEnv_ptr) {}

void BrelanParser_quit() {}

int BrelanParser_ReadPexaFromFile(MarvoEnv_ptr env, const char* file, node_ptr* tree) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  *tree = Nil;
  bool ok = true;
  int result = 0;
  {
    BrelanSharedLineGuard line_guard;
    const char* pp_list = get_pp_list(MarvoEnv_get_opts_handler(env));
    // The chain runs each preprocessor without a shell, on argument
    // vectors, and removes its temporary files however the read ends.
    std::unique_ptr<ParserPreprocessorChain> chain;
    std::unique_ptr<BrelanStreamInput> input;
    if (pp_list != nullptr && pp_list[0] != '\0') {
      chain = std::make_unique<ParserPreprocessorChain>(
          env, file, ParserPreprocessorChain::Reader{"cannot open %s for input", ENV_LOGGER, &brelan_yylineno});
      input = std::make_unique<BrelanStreamInput>(chain->start(pp_list), false);
    } else {
      std::FILE* in = stdin;
      if (file != nullptr) {
        in = Parser_open_for_reading(file);
        if (in == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s: %s", file, Parser_open_failure());
      }
      input = std::make_unique<BrelanStreamInput>(in, in != stdin);
    }
    begin_parse(env, 0);
    ok = run_parse(env, &result);
    if (ok && result == 0) {
      brelan_yylineno = 0;
      *tree = brelan_parsed_tree;
    }
    // The input, the chain and the shared line are released here, before
    // a fatal error is passed on.
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  return result != 0 ? 1 : 0;
}

int BrelanParser_ReadCmdFromString(MarvoEnv_ptr env, const char* text, const char* prefix, const char* suffix,
                                   node_ptr* tree) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  bool ok = true;
  int result = 0;
  {
    BrelanInputFileGuard input_file(MarvoEnv_get_opts_handler(env), "<command-line>");
    BrelanSharedLineGuard line_guard;
    begin_parse(env, 1);
    std::string buffer = prefix != nullptr ? prefix : "";
    if (text != nullptr) buffer += text;
    if (suffix != nullptr) buffer += suffix;
    BrelanStringInput input(buffer);
    ok = run_parse(env, &result);
    if (ok && result == 0) {
      brelan_yylineno = 0;
      *tree = brelan_parsed_tree;
    }
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  return result != 0 ? 1 : 0;
}
