// The state of the one running parse of an abstraction problem, shared by
// its scanner and grammar.
#ifndef TELD_EXTENSION_CORE_QE_UTILS_PARSERAPROB_PRIVATE_H
#define TELD_EXTENSION_CORE_QE_UTILS_PARSERAPROB_PRIVATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// The line counter of the scanner.
extern int parser_aprob_lineno;

// The environment of the running parse.
MarvoEnv_ptr parser_aprob_env();

// The caller's slot that receives the problem.
void parser_aprob_set_global_parser(node_ptr* slot);
void parser_aprob_set_global_parser_result(node_ptr problem);
node_ptr* parser_aprob_get_global_parser();
void parser_aprob_reset_global_parser();

int parser_aprob_parse();
int parser_aprob_lex();
// A syntax error at the current token.
void parser_aprob_error(const char* message);
// An error of a grammar action at the given line.
void yyerror_lined(const char* message, int line);
// The text of the current token.
const char* parser_aprob_token_text();

#endif
