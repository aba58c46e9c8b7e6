// State shared by the model-language scanner, its grammar and the readers.
// One parse runs at a time: the readers set these globals before they run
// the grammar.
#ifndef TELD_CHECKER_CORE_PARSER_PARSER_INT_H
#define TELD_CHECKER_CORE_PARSER_PARSER_INT_H

#include <cstddef>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_kinds.h"

// Environment value holding the model's time domain: 1 untimed, 2
// discrete, 3 continuous (absent: 0).
#define PARSER_ENV_TIME_DOMAIN "env_time_domain_type"
#define PARSER_KIND_PI MATH_PI

// Environment of the running model-language parse.
extern MarvoEnv_ptr __marvo_parser_env__;
// Result of the model-language grammar.
extern node_ptr parsed_tree;
// What the grammar accepts: 0 a model, 1 a command, 2 a bare expression.
extern int parse_mode_flag;

// Set while the model-language scanner reads a caller's string buffer:
// the scanner then never reads its stream.
extern bool parser_scanning_string;

// The model-language scanner and grammar.
struct yy_buffer_state;
int marvo_yyparse();
int marvo_yylex();
extern std::FILE* marvo_yyin;
extern char* marvo_yytext;
extern int marvo_yynerrs;
void marvo_yyrestart(std::FILE* input_file);
yy_buffer_state* marvo_yy_create_buffer(std::FILE* file, int size);
void marvo_yy_switch_to_buffer(yy_buffer_state* new_buffer);
void marvo_yy_delete_buffer(yy_buffer_state* b);
yy_buffer_state* marvo_yy_scan_buffer(char* base, std::size_t size);
int marvo_yylex_destroy();

// Error reporters of the grammar.
void marvo_yyerror(const char* message);
void marvo_yyerror_lined(const char* message, int line);

// Parse-time helpers of the grammar.
bool isCorrectExp(node_ptr expression, int mask);
void set_time_domain(node_ptr atom);
node_ptr marvo_make_pred(node_ptr expression, node_ptr name, node_ptr index, int line);
// COLON(condition, value) at line; under the option backward_compatibility
// a condition "1" becomes TRUE, with a deprecation warning.
node_ptr parser_case_item(node_ptr cond, node_ptr value, int line);

#endif
