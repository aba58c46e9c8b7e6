// What the ordering scanner and grammar reach of the parser in use.
#ifndef TELD_CHECKER_CORE_PARSER_ORD_PARSERORD_PRIVATE_H
#define TELD_CHECKER_CORE_PARSER_ORD_PARSERORD_PRIVATE_H

#include "checker/core/parser/ord/ParserOrd.h"

ParserOrd_ptr parser_ord_get_global_parser();
node_ptr parser_ord_mk_atom(ParserOrd_ptr self, const char* name);
// The integer of the text; false when it does not fit an int.
bool parser_ord_mk_num(ParserOrd_ptr self, const char* text, node_ptr* number);
// NUMBER -n of a NUMBER n.
node_ptr parser_ord_mk_negated(ParserOrd_ptr self, node_ptr number);
node_ptr parser_ord_mk_dot(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr parser_ord_mk_array(ParserOrd_ptr self, node_ptr left, node_ptr right);
node_ptr parser_ord_mk_bit(ParserOrd_ptr self, node_ptr left, int suffix);
void parser_ord_add_var(ParserOrd_ptr self, node_ptr node);
// Reports a syntax error at the current token.
void parser_ord_error(const char* message);

// The generated scanner and grammar.
struct yy_buffer_state;
int parser_ord_parse();
int parser_ord_lex();
extern char* parser_ord_text;
extern int parser_ord_lineno;
yy_buffer_state* parser_ord__create_buffer(std::FILE* file, int size);
void parser_ord__switch_to_buffer(yy_buffer_state* b);
void parser_ord__delete_buffer(yy_buffer_state* b);
yy_buffer_state* parser_ord__scan_string(const char* text);

#endif
