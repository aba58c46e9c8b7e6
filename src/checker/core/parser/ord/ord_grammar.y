/* Grammar of variable orderings. */
%code requires {
#include "checker/core/node/node.h"
}
%code {
#include "checker/core/parser/ord/ParserOrd_private.h"
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
int parser_ord_lex();
void parser_ord_error(const char* message);
}

%define api.prefix {parser_ord_}
/* Errors are found before any name of the text is handed over. */
%define lr.default-reduction consistent
%union {
  node_ptr node;
}

%token TOK_DOT TOK_MINUS TOK_LB TOK_RB TOK_ILLEGAL TOK_BAD_NUMBER
%token <node> TOK_ATOM TOK_NUMBER
%type <node> var_name

%%

ordering
  : %empty
  | var_name ordering                      { parser_ord_add_var(parser_ord_get_global_parser(), $1); }
  ;

var_name
  : TOK_ATOM {
      $$ = parser_ord_mk_dot(parser_ord_get_global_parser(), Nil, $1);
    }
  | var_name TOK_DOT TOK_ATOM              { $$ = parser_ord_mk_dot(parser_ord_get_global_parser(), $1, $3); }
  | var_name TOK_DOT TOK_NUMBER {
      $$ = parser_ord_mk_bit(parser_ord_get_global_parser(), $1, node_get_int($3));
    }
  | var_name TOK_LB TOK_NUMBER TOK_RB      { $$ = parser_ord_mk_array(parser_ord_get_global_parser(), $1, $3); }
  | var_name TOK_LB TOK_MINUS TOK_NUMBER TOK_RB {
      ParserOrd_ptr p = parser_ord_get_global_parser();
      $$ = parser_ord_mk_array(p, $1, parser_ord_mk_negated(p, $4));
    }
  ;

%%
