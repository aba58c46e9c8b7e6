/* Grammar of identifier lists. */
%code requires {
#include "checker/core/node/node.h"
}
%code {
#include "checker/core/parser/idlist/ParserIdList_private.h"
/* Every identifier stays on the stack until the end of the input: the
   stack grows as far as the list needs. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 100000000
#define YYMALLOC parser_idlist_stack_alloc
#define YYFREE parser_idlist_stack_free
int parser_idlist_lex();
}

%define api.prefix {parser_idlist_}
/* Errors are found before any identifier of the text is handed over. */
%define lr.default-reduction consistent
%union {
  node_ptr node;
}

%token TOK_LB 258
%token TOK_RB 259
%token <node> TOK_ATOM 260
%token <node> TOK_NUMBER 261
%token TOK_DOT 262
%type <node> id complex_id

%%

file
  : id_list
  ;

id_list
  : %empty
  | id id_list                             { parser_id_list_add_id(parser_idlist_get_global_parser(), $1); }
  ;

id
  : complex_id                             { $$ = $1; }
  ;

complex_id
  : TOK_ATOM                               { $$ = $1; }
  | complex_id TOK_DOT TOK_ATOM            { $$ = parser_id_list_mk_dot(parser_idlist_get_global_parser(), $1, $3); }
  | complex_id TOK_DOT TOK_NUMBER          { $$ = parser_id_list_mk_dot(parser_idlist_get_global_parser(), $1, $3); }
  | complex_id TOK_LB TOK_NUMBER TOK_RB    { $$ = parser_id_list_mk_array(parser_idlist_get_global_parser(), $1, $3); }
  ;

%%
