// What the identifier-list scanner and grammar reach of the parser in use.
#ifndef TELD_CHECKER_CORE_PARSER_IDLIST_PARSERIDLIST_PRIVATE_H
#define TELD_CHECKER_CORE_PARSER_IDLIST_PARSERIDLIST_PRIVATE_H

#include <cstddef>
#include <cstdio>

#include "checker/core/parser/idlist/ParserIdList.h"

void parser_idlist_set_global_parser(ParserIdList_ptr parser);
ParserIdList_ptr parser_idlist_get_global_parser();
void parser_idlist_reset_global_parser();
// The grammar's stack once it outgrows its first block: a report that ends
// the parse leaves it behind, so the parse frees what is still taken.
void* parser_idlist_stack_alloc(std::size_t bytes);
void parser_idlist_stack_free(void* block);
void parser_idlist_stack_release();

node_ptr parser_id_list_mk_atom(ParserIdList_ptr self, const char* name);
node_ptr parser_id_list_mk_num(ParserIdList_ptr self, int value);
node_ptr parser_id_list_mk_dot(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr parser_id_list_mk_array(ParserIdList_ptr self, node_ptr left, node_ptr right);
node_ptr parser_id_list_mk_bit(ParserIdList_ptr self, node_ptr left, int suffix);
void parser_id_list_add_id(ParserIdList_ptr self, node_ptr id);
// Reports the error at the current token and ends the parse.
[[noreturn]] void parser_idlist_error(const char* message);

// The generated scanner and grammar.
struct yy_buffer_state;
int parser_idlist_parse();
int parser_idlist_lex();
extern char* parser_idlist_text;
extern int parser_idlist_lineno;
yy_buffer_state* parser_idlist__create_buffer(std::FILE* file, int size);
void parser_idlist__switch_to_buffer(yy_buffer_state* b);
void parser_idlist__delete_buffer(yy_buffer_state* b);
yy_buffer_state* parser_idlist__scan_string(const char* text);

#endif
