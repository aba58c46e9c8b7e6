// Readers of HRELTL text: a whole problem into its section list, and a
// single formula into the property database; the error reporters of the
// HRELTL grammar.
#include <optional>
#include <string>

#include "checker/core/parser/reader_guards.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_stack.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/hreltl/hreltl_parser_int.h"

node_ptr hreltl_parsed = nullptr;
MarvoEnv_ptr __hreltl_parser_env__ = nullptr;

namespace {

// The error reporters move the model front end's line, which stamps nodes
// and heads every report: a read gives it back as it found it.
using HreltlLineGuard = ParserSharedLineGuard;

// Sets the option "input_file" for the scope and puts the old value back.
using HreltlInputFileGuard = ParserInputFileGuard;

// The scanner reading a copy of the text; the buffer goes on every path,
// also when a report unwinds through the scanner.
class HreltlStringInput {
 public:
  explicit HreltlStringInput(const char* text) : buffer_(hreltl_yy_scan_string(text)) {}
  ~HreltlStringInput() { hreltl_yy_delete_buffer(buffer_); }
  HreltlStringInput(const HreltlStringInput&) = delete;
  HreltlStringInput& operator=(const HreltlStringInput&) = delete;

 private:
  yy_buffer_state* buffer_;
};

// Parses text from line 1; 0 on success with the result in hreltl_parsed,
// 1 otherwise. Every read starts from a clean state, and a failed read
// leaves no partial result behind; a report of the scanner or of a batch
// parse error ends the read, never the tool.
int hreltl_read(MarvoEnv_ptr env, const char* text, int start_token) {
  HreltlInputFileGuard input_file(MarvoEnv_get_opts_handler(env), "<command-line>");
  HreltlLineGuard line_guard;
  __hreltl_parser_env__ = env;
  hreltl_parsed = Nil;
  hreltl_yylineno = 1;
  hreltl_start_token = start_token;
  int result = 1;
  const bool finished = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    HreltlStringInput input(text != nullptr ? text : "");
    ParserStackScope stack;
    result = hreltl_yyparse();
  });
  hreltl_start_token = 0;
  if (!finished || result != 0) {
    hreltl_parsed = Nil;
    return 1;
  }
  return 0;
}

}  // namespace

void hreltl_yyerror(const char* message) {
  MarvoEnv_ptr env = __hreltl_parser_env__;
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  StreamMgr_flush_streams(s);
  StreamMgr_print_error(s, "\n");
  if (hreltl_yylineno != 0) StreamMgr_print_error(s, "line %d: ", hreltl_yylineno);
  StreamMgr_print_error(s, "at token \"%s\": %s\n", hreltl_yytext != nullptr ? hreltl_yytext : "", message);
  if (opt_batch(MarvoEnv_get_opts_handler(env))) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env));
}

void hreltl_yyerror_lined(const char* message, int line) {
  MarvoEnv_ptr env = __hreltl_parser_env__;
  hreltl_yylineno = line;
  marvo_yylineno = line;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), ": %s\n", message);
  if (opt_batch(MarvoEnv_get_opts_handler(env))) ErrorMgr_finish_parsing_err(errmgr);
}

int Hreltl_parser_read_from_string(MarvoEnv_ptr env, const char* text) { return hreltl_read(env, text, 0); }

node_ptr Hreltl_parser_get_parsed() { return hreltl_parsed; }

int Hreltl_parse_prop_str_opt(MarvoEnv_ptr env, const char* text) {
  int index = -1;
  if (hreltl_read(env, text, HRELTL_START_FORMULA) == 0 && hreltl_parsed != Nil) {
    auto* nodes = MarvoEnv_get_node_mgr(env);
    auto* props = MarvoEnv_get_prop_db(env);
    auto* st = MarvoEnv_get_symb_table(env);
    node_ptr formula = NodeMgr_find_node(nodes, CONTEXT, Nil, hreltl_parsed);
    const bool finished = ErrorMgr_protect(
        MarvoEnv_get_error_mgr(env), [&] { index = PropDbAccessor_prop_create_and_add(props, st, formula, Prop_Ltl); });
    if (!finished) index = -1;
  }
  hreltl_parsed = Nil;
  if (index == -1) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected an \"%s\" expression.\n",
                          "HRELTLSPEC");
  }
  return index;
}
