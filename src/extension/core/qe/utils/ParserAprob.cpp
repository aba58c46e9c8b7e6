// The readers of abstraction problems, the state of the running parse, its
// error reports and the problem record.
#include "extension/core/qe/utils/ParserAprob.h"

#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_stack.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/qe/utils/ParserAprob_private.h"

// parser_aprob_lineno is the generated scanner's own counter, kept by the scanner's actions.

// The generated scanner's buffer functions.
struct yy_buffer_state;
yy_buffer_state* parser_aprob__create_buffer(std::FILE* file, int size);
yy_buffer_state* parser_aprob__scan_bytes(const char* bytes, int length);
void parser_aprob__switch_to_buffer(yy_buffer_state* buffer);
void parser_aprob__delete_buffer(yy_buffer_state* buffer);
void parser_aprob_restart(std::FILE* file);
void parser_aprob_reset_scanner();

namespace {

// One parse at a time: the scanner and the parser are generated with
// state of their own.
MarvoEnv_ptr parse_env = nullptr;
node_ptr* result_slot = nullptr;

// What a parse installs, taken back however it ends: the environment, the
// result slot and the scanner's buffers and start condition.
class ParseScope {
 public:
  ParseScope(MarvoEnv_ptr env, node_ptr* slot) {
    parse_env = env;
    parser_aprob_set_global_parser(slot);
    parser_aprob_lineno = 1;
  }
  ~ParseScope() {
    parser_aprob_reset_scanner();
    parser_aprob_reset_global_parser();
    parse_env = nullptr;
  }
  ParseScope(const ParseScope&) = delete;
  ParseScope& operator=(const ParseScope&) = delete;

 private:
  ParserStackScope stacks_;
};

// Runs the parser inside a protected region. A fatal report in the parse
// (a scanner error, or a syntax error in batch mode) comes back here and
// fails the read: the caller goes on.
int run_parser(MarvoEnv_ptr env) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  int status = 1;
  if (!ErrorMgr_protect(errors, [&] { status = parser_aprob_parse(); })) {
    ErrorMgr_error_msg(errors, "Parser error\n");
    return 1;
  }
  return status == 0 ? 0 : 1;
}

// Sets the core's parser line for a report and puts it back afterwards.
class ReportLine {
 public:
  explicit ReportLine(int line) : saved_(marvo_yylineno) { marvo_yylineno = line; }
  ~ReportLine() { marvo_yylineno = saved_; }
  ReportLine(const ReportLine&) = delete;
  ReportLine& operator=(const ReportLine&) = delete;

 private:
  int saved_;
};

}  // namespace

MarvoEnv_ptr parser_aprob_env() { return parse_env; }

void parser_aprob_set_global_parser(node_ptr* slot) { result_slot = slot; }
void parser_aprob_set_global_parser_result(node_ptr problem) {
  if (result_slot != nullptr) *result_slot = problem;
}
node_ptr* parser_aprob_get_global_parser() { return result_slot; }
void parser_aprob_reset_global_parser() { result_slot = nullptr; }

void parser_aprob_error(const char* message) {
  MarvoEnv_ptr env = parser_aprob_env();
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_print_error(streams, "file stdin: ");
  if (parser_aprob_lineno != 0) StreamMgr_print_error(streams, "line %d: ", parser_aprob_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_aprob_token_text(), message);
  if (opt_batch(MarvoEnv_get_opts_handler(env))) {
    StreamMgr_print_error(streams, "\n");
    ErrorMgr_print_io_atom_stack(errors);
    ErrorMgr_marvo_exit(errors, 1);
  }
}

void yyerror_lined(const char* message, int line) {
  MarvoEnv_ptr env = parser_aprob_env();
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  ReportLine at(line);
  ErrorMgr_start_parsing_err(errors);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), ": %s\n", message);
  if (opt_batch(MarvoEnv_get_opts_handler(env))) ErrorMgr_finish_parsing_err(errors);
}

// The grammar stores the problem as soon as its last section is read,
// before the end of the input is checked: the caller's slot receives it
// only when the whole input was accepted.
int ParserAprob_parse_from_file(MarvoEnv_ptr env, node_ptr* result, std::FILE* file) {
  node_ptr problem = Nil;
  int status = 1;
  {
    ParseScope scope(env, &problem);
    std::FILE* in = file != nullptr ? file : StreamMgr_get_input_stream(MarvoEnv_get_stream_mgr(env));
    yy_buffer_state* buffer = parser_aprob__create_buffer(in, 16384);
    parser_aprob__switch_to_buffer(buffer);
    parser_aprob_restart(in);
    status = run_parser(env);
  }
  if (status == 0 && result != nullptr) *result = problem;
  return status;
}

int ParserAProb_parse_from_string(MarvoEnv_ptr env, node_ptr* result, const char* text) {
  node_ptr problem = Nil;
  int status = 1;
  {
    ParseScope scope(env, &problem);
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    // The scanner works on its own copy of the text.
    parser_aprob__scan_bytes(text != nullptr ? text : "", static_cast<int>(length));
    status = run_parser(env);
  }
  if (status == 0 && result != nullptr) *result = problem;
  return status;
}

node_ptr aprob_make_abstraction_problem(NodeMgr_ptr nodes, node_ptr vars, node_ptr preds, node_ptr mirrors,
                                        node_ptr formula) {
  return NodeMgr_cons(nodes, vars, NodeMgr_cons(nodes, preds, NodeMgr_cons(nodes, mirrors, formula)));
}

node_ptr aprob_get_vars(node_ptr problem) { return car(problem); }
node_ptr aprob_get_preds(node_ptr problem) { return car(cdr(problem)); }
node_ptr aprob_get_mirrors(node_ptr problem) { return car(cdr(cdr(problem))); }
node_ptr aprob_get_problem(node_ptr problem) { return cdr(cdr(cdr(problem))); }
