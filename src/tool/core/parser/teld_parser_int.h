// State shared by the QCT scanner, its grammar and the readers.
#ifndef TELD_TOOL_CORE_PARSER_TELD_PARSER_INT_H
#define TELD_TOOL_CORE_PARSER_TELD_PARSER_INT_H

#include <cstddef>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "tool/core/parser/TeldParser.h"

// Start tokens: the first token the scanner returns, chosen by the reader
// (0: a whole specification).
enum {
  TELD_START_FORMULA = 258,
  TELD_START_PROP_IDS = 259,
  TELD_START_PARAMS = 260,
};

// Environment of the running read.
extern MarvoEnv_ptr __teld_parser_env__;
// Returned once by the next scanner call, then cleared.
extern int teld_start_token;
// Set while the scanner reads a caller's string: it never reads a stream.
extern bool teld_scanning_string;

// The QCT scanner and grammar.
struct yy_buffer_state;
int teld_yyparse();
int teld_yylex();
extern std::FILE* teld_yyin;
extern char* teld_yytext;
extern int teld_yylineno;
void teld_yyrestart(std::FILE* input_file);
yy_buffer_state* teld_yy_create_buffer(std::FILE* file, int size);
void teld_yy_switch_to_buffer(yy_buffer_state* new_buffer);
void teld_yy_delete_buffer(yy_buffer_state* b);
yy_buffer_state* teld_yy_scan_string(const char* text);
yy_buffer_state* teld_yy_scan_bytes(const char* bytes, int length);
int teld_yylex_destroy();

// Error reporters of the grammar: "syntax error" and the like at the last
// token (headed by the file and line), and messages about a node at its line ("%N" prints a node).
void teld_yyerror(const char* message);
// teld_yyerror, the message followed by "(%s is a reserved word)" when the
// last token is a keyword spelled as a word.
void teld_yyerror_at_word(bool keyword, const char* message);
// The same report for a token read earlier, at its line.
void teld_yyerror_token(int line, const char* token, const char* message);
void teld_yyerror_lined(int line, const char* fmt, ...);

// Context flags of formulas: what a formula may contain where it is.
enum {
  TELD_FLAG_NEXT = 1,
  TELD_FLAG_DER = 2,
  TELD_FLAG_AT = 4,
  TELD_FLAG_PREDICATE = 8,
  TELD_FLAG_BOOLEAN = 16,
  TELD_FLAG_TEMPORAL = 32,
};
// True when expression fits mask; otherwise prints why and returns false.
bool teld_is_correct_exp(node_ptr expression, int mask);
// COLON(condition, value) at line; under the option backward_compatibility
// a condition "1" becomes TRUE, with a deprecation warning.
node_ptr teld_case_item(node_ptr cond, node_ptr value, int line);

#endif
