// State shared by the scenario scanner, its grammar and the readers. One
// read runs at a time: the readers set these globals before they run the
// grammar.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELAN_SCENARIO_PARSER_INT_H
#define TELD_HYBRID_CORE_SCENARIO_BRELAN_SCENARIO_PARSER_INT_H

#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Environment of the running read.
extern MarvoEnv_ptr __brelan_scenario_parser_env__;
// Result of the grammar: the definition list of the last successful read.
extern node_ptr parsed_scenario_ast;
// Set while the scanner reads a caller's string: it never reads a stream.
extern bool brelan_scenario_scanning_string;
// Every node the scanner and the grammar made fresh during the running
// read (null outside a read): a failed read releases them all.
extern std::vector<node_ptr>* brelan_scenario_fresh_nodes;

// A fresh node of the running read, recorded for release on failure.
node_ptr brelan_scenario_new_node(int kind, node_ptr left, node_ptr right, int line);

// The scenario scanner and grammar.
struct yy_buffer_state;
int brelan_scenario_yyparse();
int brelan_scenario_yylex();
extern std::FILE* brelan_scenario_yyin;
extern char* brelan_scenario_yytext;
extern int brelan_scenario_yylineno;
void brelan_scenario_yyrestart(std::FILE* input_file);
yy_buffer_state* brelan_scenario_yy_create_buffer(std::FILE* file, int size);
void brelan_scenario_yy_switch_to_buffer(yy_buffer_state* new_buffer);
void brelan_scenario_yy_delete_buffer(yy_buffer_state* b);
yy_buffer_state* brelan_scenario_yy_scan_string(const char* text);
int brelan_scenario_yylex_destroy();

// "syntax error" and the like at the current token, headed by the input
// file and the scanner's line; in batch mode the report ends the read.
void brelan_scenario_yyerror(const char* message);
// A message about a construct at line, printed as ": %s\n".
void brelan_scenario_yyerror_lined(const char* message, int line);

// What an expression may hold where it stands.
enum { BRELAN_SCENARIO_EXP_SIMPLE = 0, BRELAN_SCENARIO_EXP_NEXT = 1 };
// True when the expression is admissible for the kind; otherwise reports
// why at the line of the offending node and returns false.
bool brelan_scenario_is_correct_exp(node_ptr expression, int kind);

#endif
