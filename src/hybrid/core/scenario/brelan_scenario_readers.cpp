// Readers of scenario texts: each sets the scanner's and parser's state,
// points the scanner at its input (a file, standard input, the output of a
// preprocessor chain or a string), runs the grammar in a protected region
// and releases the input on every path before a failure is passed on. The
// error reporters and the check of what an expression may hold where it
// stands are here too.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/parser/FlexInput.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_stack.h"
#include "checker/core/parser/preprocessor_chain.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/scenario/BrelanScenarioParser.h"
#include "hybrid/core/scenario/brelan_scenario_parser_int.h"
#include "kit/StackRoom.h"

MarvoEnv_ptr __brelan_scenario_parser_env__ = nullptr;
node_ptr parsed_scenario_ast = nullptr;
std::vector<node_ptr>* brelan_scenario_fresh_nodes = nullptr;

namespace {

constexpr int kBufferSize = 16384;

// The globals and functions of the brelan_scenario_ scanner, for its inputs.
struct ScenarioStreamInputScanner {
  using Buffer = yy_buffer_state*;
  static bool& scanning_string() { return brelan_scenario_scanning_string; }
  static std::FILE*& in() { return brelan_scenario_yyin; }
  static void lex_destroy() { brelan_scenario_yylex_destroy(); }
  static Buffer create_buffer(std::FILE* f, int size) { return brelan_scenario_yy_create_buffer(f, size); }
  static void switch_to_buffer(Buffer b) { brelan_scenario_yy_switch_to_buffer(b); }
  static void restart(std::FILE* f) { brelan_scenario_yyrestart(f); }
  static Buffer scan_string(const char* text) { return brelan_scenario_yy_scan_string(text); }
  static void delete_buffer(Buffer b) { brelan_scenario_yy_delete_buffer(b); }
};

class ScenarioStreamInput : public FlexStreamInput<ScenarioStreamInputScanner> {
 public:
  ScenarioStreamInput(std::FILE* in, bool owned) : FlexStreamInput(in, owned, kBufferSize) {}
};

// The scanner reading a copy of a string.
class ScenarioStringInput : public FlexStringInput<ScenarioStreamInputScanner> {
 public:
  explicit ScenarioStringInput(const char* text) : FlexStringInput(text) {}
};

// The record of the nodes a read makes. Unless the read is kept, they are
// released when the scope ends, with the tree: a failed read, also one a
// report ended half-way, leaves nothing behind.
class ScenarioParseRecord {
 public:
  explicit ScenarioParseRecord(MarvoEnv_ptr env) : env_(env) {
    __brelan_scenario_parser_env__ = env;
    parsed_scenario_ast = Nil;
    brelan_scenario_yylineno = 1;
    brelan_scenario_fresh_nodes = &made_;
  }
  ~ScenarioParseRecord() {
    brelan_scenario_fresh_nodes = nullptr;
    if (kept_) return;
    parsed_scenario_ast = Nil;
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_);
    for (node_ptr n : made_) NodeMgr_free_node(nodes, n);
  }
  void keep() { kept_ = true; }
  ScenarioParseRecord(const ScenarioParseRecord&) = delete;
  ScenarioParseRecord& operator=(const ScenarioParseRecord&) = delete;

 private:
  MarvoEnv_ptr env_;
  std::vector<node_ptr> made_;
  bool kept_ = false;
};

// Runs the grammar in a protected region; false when a fatal report (a
// scanner error, a parse error in batch mode) ended it.
bool run_parse(MarvoEnv_ptr env, int* result) {
  return ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    ParserStackScope stack;
    *result = brelan_scenario_yyparse();
  });
}

// What an expression may hold: next only in next expressions, and never
// inside another next.
bool check(node_ptr n, int kind) {
  if (n == Nil) return true;
  teld::stack_check();
  switch (node_get_type(n)) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT_SELECTION:
      return true;
    case NEXT:
      if (kind != BRELAN_SCENARIO_EXP_NEXT) {
        brelan_scenario_yyerror_lined("unexpected 'next' operator", node_get_lineno(n));
        return false;
      }
      return check(car(n), BRELAN_SCENARIO_EXP_SIMPLE);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case IFTHENELSE:
    case CASE:
    case COLON:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case UNION:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
    case LSHIFT:
    case RSHIFT:
    case CONCATENATION:
    case NOT:
    case UMINUS:
    case FLOOR:
      return check(car(n), kind) && check(cdr(n), kind);
    default: {
      // Nothing the grammar builds lands here; should a new production
      // bring another kind, it is a report at its line, not an abort.
      const std::string message = "unexpected expression of kind " + std::to_string(node_get_type(n));
      brelan_scenario_yyerror_lined(message.c_str(), node_get_lineno(n));
      return false;
    }
  }
}

bool batch() {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(__brelan_scenario_parser_env__);
  return opts != nullptr && opt_batch(opts);
}

}  // namespace

node_ptr brelan_scenario_new_node(int kind, node_ptr left, node_ptr right, int line) {
  node_ptr n = NodeMgr_new_lined_node(MarvoEnv_get_node_mgr(__brelan_scenario_parser_env__), kind, left, right, line);
  if (brelan_scenario_fresh_nodes != nullptr) brelan_scenario_fresh_nodes->push_back(n);
  return n;
}

bool brelan_scenario_is_correct_exp(node_ptr expression, int kind) { return check(expression, kind); }

void brelan_scenario_yyerror(const char* message) {
  MarvoEnv_ptr env = __brelan_scenario_parser_env__;
  marvo_yylineno = brelan_scenario_yylineno;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "at token \"%s\": %s\n",
                        brelan_scenario_yytext != nullptr ? brelan_scenario_yytext : "", message);
  if (batch()) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env));
}

void brelan_scenario_yyerror_lined(const char* message, int line) {
  MarvoEnv_ptr env = __brelan_scenario_parser_env__;
  brelan_scenario_yylineno = line;
  marvo_yylineno = line;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), ": %s\n", message);
  if (batch()) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env));
}

int BrelanScenarioParser_ReadScenarioFromFile(MarvoEnv_ptr env, const char* path) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  bool ok = true;
  int result = 1;
  {
    ParserSharedLineGuard line_guard;
    const char* pp_list = get_pp_list(MarvoEnv_get_opts_handler(env));
    // The chain runs each preprocessor without a shell, on argument
    // vectors, and removes its temporary files however the read ends.
    std::unique_ptr<ParserPreprocessorChain> chain;
    std::unique_ptr<ScenarioStreamInput> input;
    if (pp_list != nullptr && pp_list[0] != '\0') {
      chain = std::make_unique<ParserPreprocessorChain>(
          env, path,
          ParserPreprocessorChain::Reader{"cannot open %s for input", ENV_LOGGER, &brelan_scenario_yylineno});
      input = std::make_unique<ScenarioStreamInput>(chain->start(pp_list), false);
    } else {
      std::FILE* in = stdin;
      if (path != nullptr) {
        in = Parser_open_for_reading(path);
        if (in == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s: %s", path, Parser_open_failure());
      }
      input = std::make_unique<ScenarioStreamInput>(in, in != stdin);
    }
    ScenarioParseRecord record(env);
    ok = run_parse(env, &result);
    if (ok && result == 0) record.keep();
    // The tree of a failed read, the input, the chain and the shared line
    // are released here, before a fatal error is passed on.
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  return result != 0 ? 1 : 0;
}

int BrelanScenarioParser_ReadScenarioFromString(MarvoEnv_ptr env, const char* text) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  bool ok = true;
  int result = 1;
  {
    ParserInputFileGuard input_file(MarvoEnv_get_opts_handler(env), "<command-line>");
    ParserSharedLineGuard line_guard;
    ScenarioStringInput input(text != nullptr ? text : "");
    ScenarioParseRecord record(env);
    ok = run_parse(env, &result);
    if (ok && result == 0) record.keep();
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  return result != 0 ? 1 : 0;
}

node_ptr BrelanScenarioParser_get_parsed() { return parsed_scenario_ast; }

node_ptr brelan_scenario_pkg_parse_scenario(MarvoEnv_ptr env, const char* path) {
  // Reports name the scenario file while it is read.
  ParserInputFileGuard input_file(MarvoEnv_get_opts_handler(env), path);
  if (BrelanScenarioParser_ReadScenarioFromFile(env, path) != 0) return Nil;
  return parsed_scenario_ast;
}
