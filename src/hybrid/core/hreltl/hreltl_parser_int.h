// State shared by the HRELTL text scanner, its grammar and the reader.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTL_PARSER_INT_H
#define TELD_HYBRID_CORE_HRELTL_HRELTL_PARSER_INT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// The first token the scanner returns when a single formula is read.
enum { HRELTL_START_FORMULA = 258 };

// Environment of the running read, its result (the section list, or the
// formula of a single-formula read) and the start token still to return.
extern MarvoEnv_ptr __hreltl_parser_env__;
extern node_ptr hreltl_parsed;
extern int hreltl_start_token;

struct yy_buffer_state;
int hreltl_yyparse();
int hreltl_yylex();
extern char* hreltl_yytext;
extern int hreltl_yylineno;
yy_buffer_state* hreltl_yy_scan_string(const char* text);
void hreltl_yy_delete_buffer(yy_buffer_state* b);

// "syntax error" and the like at the current token.
void hreltl_yyerror(const char* message);
// A message about a construct at line, through the error manager.
void hreltl_yyerror_lined(const char* message, int line);

#endif
