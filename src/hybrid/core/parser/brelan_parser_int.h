// State shared by the Pexa scanner, its grammar and the readers. One read
// runs at a time: the readers set these globals before they run the
// grammar.
#ifndef TELD_HYBRID_CORE_PARSER_BRELAN_PARSER_INT_H
#define TELD_HYBRID_CORE_PARSER_BRELAN_PARSER_INT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Environment of the running read.
extern MarvoEnv_ptr __brelan_parser_env__;
// Result of the grammar.
extern node_ptr brelan_parsed_tree;
// What the grammar accepts: 0 modules, 1 a command, 2 a bare expression.
extern int brelan_parse_mode_flag;
// Set while the scanner reads a caller's string: it never reads a stream.
extern bool brelan_scanning_string;

// The Pexa scanner and grammar.
struct yy_buffer_state;
int brelan_yyparse();
int brelan_yylex();
extern std::FILE* brelan_yyin;
extern char* brelan_yytext;
extern int brelan_yylineno;
void brelan_yyrestart(std::FILE* input_file);
yy_buffer_state* brelan_yy_create_buffer(std::FILE* file, int size);
void brelan_yy_switch_to_buffer(yy_buffer_state* new_buffer);
void brelan_yy_delete_buffer(yy_buffer_state* b);
yy_buffer_state* brelan_yy_scan_string(const char* text);
int brelan_yylex_destroy();

// "syntax error" and the like at the current token, headed by the input
// file and the scanner's line; in batch mode the report ends the read.
void brelan_yyerror(const char* message);
// A message about a construct at line, printed as ": %s\n".
void brelan_yyerror_lined(const char* message, int line);

// Classes of expressions that a context admits (bits of a mask).
enum {
  BRELAN_EXP_TERMS = 1,
  BRELAN_EXP_PREDICATES = 2,
  BRELAN_EXP_BOOLEAN = 4,
  BRELAN_EXP_DER = 8,
  BRELAN_EXP_NEXT = 16,
  BRELAN_EXP_TIME = 32,
  BRELAN_EXP_TEMPORAL = 64 | 128,
};
// Masks of the context-checked expressions.
enum {
  BRELAN_MASK_SIMPLE = 7,
  BRELAN_MASK_NEXT = 23,
  BRELAN_MASK_LTL = 87,
  BRELAN_MASK_HRELTL = 255,
  BRELAN_MASK_FLOW = 15,
  BRELAN_MASK_DEFINE = 255,
};
// True when expression fits mask; otherwise reports why (where there is a
// message) and returns false.
bool brelan_is_correct_exp(node_ptr expression, int mask);
// PRED(EQDEF(name, expression), number) at line; a null name becomes the
// hash-consed DOT(null, "\"printed expression\""), a null number 0.
node_ptr brelan_make_pred(node_ptr expression, node_ptr name, node_ptr number, int line);

#endif
