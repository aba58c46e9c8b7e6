/* Grammar of HRELTL problem texts: sections of variables, defines and
   constraints over hybrid temporal formulas. */
%code requires {
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
}

%code {
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/hreltl_parser_int.h"

/* Stacks start with 200 entries and double up to 10000; grown stacks come
   from the recorded heap, so that a report unwinding through the parser
   leaves none behind. */
#include "checker/core/parser/parser_stack.h"
#define YYMALLOC ParserStack_alloc
#define YYFREE ParserStack_free
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

NodeMgr_ptr nodes() {
  return MarvoEnv_get_node_mgr(__hreltl_parser_env__);
}
node_ptr lined(int kind, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(), kind, l, r, line);
}
/* A node stamped with the current line of the scanner. */
node_ptr plain(int kind, node_ptr l, node_ptr r) { return lined(kind, l, r, hreltl_yylineno); }
node_ptr cons(node_ptr e, node_ptr rest) { return NodeMgr_cons(nodes(), e, rest); }
node_ptr unique(node_ptr n) {
  return NodeMgr_find_node(nodes(), node_get_type(n), car(n), cdr(n));
}

/* Only names (plain, dotted, indexed or self) take "." and "[ ]". */
bool is_name(node_ptr n) {
  const int kind = node_get_type(n);
  return kind == ATOM || kind == DOT || kind == ARRAY || kind == SELF;
}

}  // namespace
}

%define api.prefix {hreltl_yy}
%define parse.error simple

%union {
  int lineno;
  node_ptr node;
}

%token <lineno> TOK_START_FORMULA 258
%token <lineno> TOK_VAR TOK_FROZENVAR TOK_IVAR TOK_DEFINE TOK_CONSTRAINT TOK_ARRAY TOK_OF
%token <lineno> TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_CONTINUOUS TOK_WORD TOK_WORD1 TOK_BOOL
%token <lineno> TOK_EVENT TOK_SIGNED TOK_UNSIGNED TOK_READ TOK_WRITE
%token <lineno> TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_NEXT TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL
%token <lineno> TOK_UNTIL TOK_WEAK_UNTIL TOK_RELEASES TOK_SINCE TOK_TRIGGERED
%token <lineno> TOK_TIME_UNTIL TOK_TIME_SINCE TOK_CASE TOK_ESAC TOK_NEXT TOK_DER TOK_SMALLINIT
%token <lineno> TOK_UNION TOK_SETIN TOK_ABS TOK_MIN TOK_MAX TOK_MOD TOK_XOR TOK_XNOR
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF
%token <lineno> TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE TOK_RROTATE
%token <lineno> TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT TOK_TWODOTS TOK_DOT
%token <lineno> TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_NOT TOK_COMMA TOK_COLON TOK_QUESTION
%token <lineno> TOK_SEMI TOK_CONCATENATION
%token <node> TOK_FALSE TOK_TRUE TOK_STEP TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_EXP TOK_NUMBER_REAL TOK_ATOM

/* The conditional takes everything to its left as its condition ("?" is
   the loosest token), and its last operand stops before "->" and "<->"
   (its rule sits between "<->" and "|"). */
%precedence TOK_QUESTION
%right TOK_IMPLIES
%left TOK_IFF
%precedence COND_PREC
%left TOK_OR
%left TOK_AND
%left TOK_UNTIL TOK_SINCE TOK_WEAK_UNTIL TOK_RELEASES TOK_TRIGGERED
/* The prefix temporal operators take comparisons and arithmetic in their
   operand: X a = b is X (a = b). */
%precedence TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_PREC TOK_OP_ONCE TOK_OP_HISTORICAL
%left TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE
%left TOK_LSHIFT TOK_RSHIFT
%left TOK_PLUS TOK_MINUS
%left TOK_TIMES TOK_DIVIDE TOK_MOD
%left TOK_CONCATENATION
/* "!" and unary "-" apply to the next operand only: ! a = b is (! a) = b. */
%precedence TOK_NOT UMINUS_PREC
%precedence TOK_DOT TOK_LB

%type <node> section_list section var_decl_list var_decl ivar_decl_list ivar_decl define_list
%type <node> formula natural integer range constant simple_expr primary case_list case_item
%type <node> concat_operand concat_expr set_item set_list union_expr in_expr condition
%type <node> decl_name input_type state_type enum_list enum_value

%start hreltl_file

%%

hreltl_file
  : section_list                          { hreltl_parsed = $1; }
  | TOK_START_FORMULA formula             { hreltl_parsed = $2; }
  ;

section_list
  : %empty                                { $$ = Nil; }
  | section_list section                  { $$ = cons($2, $1); }
  ;

section
  : TOK_CONSTRAINT                        { $$ = lined(HRELTL_CONSTRAINT, Nil, Nil, $1); }
  | TOK_CONSTRAINT formula                { $$ = lined(HRELTL_CONSTRAINT, $2, Nil, $1); }
  | TOK_VAR                               { $$ = lined(VAR, Nil, Nil, $1); }
  | TOK_VAR var_decl_list                 { $$ = lined(VAR, $2, Nil, $1); }
  | TOK_FROZENVAR var_decl_list           { $$ = lined(FROZENVAR, $2, Nil, $1); }
  | TOK_IVAR                              { $$ = lined(IVAR, Nil, Nil, $1); }
  | TOK_IVAR ivar_decl_list               { $$ = lined(IVAR, $2, Nil, $1); }
  | TOK_DEFINE define_list                { $$ = lined(DEFINE, $2, Nil, $1); }
  ;

var_decl_list
  : var_decl                              { $$ = cons($1, Nil); }
  | var_decl_list var_decl                { $$ = cons($2, $1); }
  ;

var_decl
  : decl_name TOK_COLON state_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

ivar_decl_list
  : ivar_decl                             { $$ = cons($1, Nil); }
  | ivar_decl_list ivar_decl              { $$ = cons($2, $1); }
  ;

ivar_decl
  : decl_name TOK_COLON input_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

define_list
  : %empty                                { $$ = Nil; }
  | define_list decl_name TOK_EQDEF condition TOK_SEMI {
      $$ = cons(lined(EQDEF, $2, $4, $3), $1);
    }
  ;

formula
  : primary                               { $$ = $1; }
  | TOK_STEP                              { $$ = $1; }
  | TOK_NOT formula                       { $$ = lined(NOT, $2, Nil, $1); }
  | formula TOK_OR formula                { $$ = lined(OR, $1, $3, $2); }
  | formula TOK_AND formula               { $$ = lined(AND, $1, $3, $2); }
  | formula TOK_IMPLIES formula           { $$ = lined(IMPLIES, $1, $3, $2); }
  | formula TOK_IFF formula               { $$ = lined(IFF, $1, $3, $2); }
  | formula TOK_UNTIL formula             { $$ = lined(UNTIL, $1, $3, $2); }
  | formula TOK_SINCE formula             { $$ = lined(SINCE, $1, $3, $2); }
  | formula TOK_WEAK_UNTIL formula {
      $$ = lined(OR, lined(UNTIL, $1, $3, $2), lined(OP_GLOBAL, $1, Nil, $2), $2);
    }
  | formula TOK_RELEASES formula {
      $$ = lined(NOT, lined(UNTIL, lined(NOT, $1, Nil, $2), lined(NOT, $3, Nil, $2), $2), Nil, $2);
    }
  | formula TOK_TRIGGERED formula {
      $$ = lined(NOT, lined(SINCE, lined(NOT, $1, Nil, $2), lined(NOT, $3, Nil, $2), $2), Nil, $2);
    }
  | TOK_OP_NEXT formula                   { $$ = lined(OP_NEXT, $2, Nil, $1); }
  | TOK_OP_FUTURE formula                 { $$ = lined(OP_FUTURE, $2, Nil, $1); }
  | TOK_OP_GLOBAL formula                 { $$ = lined(OP_GLOBAL, $2, Nil, $1); }
  | TOK_OP_PREC formula                   { $$ = lined(OP_PREC, $2, Nil, $1); }
  | TOK_OP_ONCE formula                   { $$ = lined(OP_ONCE, $2, Nil, $1); }
  | TOK_OP_HISTORICAL formula             { $$ = lined(OP_HISTORICAL, $2, Nil, $1); }
  | TOK_LP formula TOK_RP                 { $$ = $2; }
  | TOK_ABS TOK_LP formula TOK_RP {
      node_ptr zero = lined(NUMBER, NODE_FROM_INT(0), Nil, $1);
      $$ = lined(IFTHENELSE, lined(COLON, lined(GE, $3, zero, $1), $3, $1), lined(UMINUS, $3, Nil, $1), $1);
    }
  | TOK_MIN TOK_LP formula TOK_COMMA formula TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $3, $1), $5, $1);
    }
  | TOK_MAX TOK_LP formula TOK_COMMA formula TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $5, $1), $3, $1);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_EQUAL formula %prec TOK_EQUAL {
      $$ = lined(EQUAL, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_NOTEQUAL formula %prec TOK_EQUAL {
      $$ = lined(NOTEQUAL, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_LT formula %prec TOK_EQUAL {
      $$ = lined(LT, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_LE formula %prec TOK_EQUAL {
      $$ = lined(LE, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_GT formula %prec TOK_EQUAL {
      $$ = lined(GT, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_UNTIL TOK_LP formula TOK_RP TOK_GE formula %prec TOK_EQUAL {
      $$ = lined(GE, lined(HRELTL_TIME_UNTIL, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_EQUAL formula %prec TOK_EQUAL {
      $$ = lined(EQUAL, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_NOTEQUAL formula %prec TOK_EQUAL {
      $$ = lined(NOTEQUAL, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_LT formula %prec TOK_EQUAL {
      $$ = lined(LT, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_LE formula %prec TOK_EQUAL {
      $$ = lined(LE, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_GT formula %prec TOK_EQUAL {
      $$ = lined(GT, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | TOK_TIME_SINCE TOK_LP formula TOK_RP TOK_GE formula %prec TOK_EQUAL {
      $$ = lined(GE, lined(HRELTL_TIME_SINCE, $3, Nil, $1), $6, $5);
    }
  | formula TOK_EQUAL formula             { $$ = lined(EQUAL, $1, $3, $2); }
  | formula TOK_NOTEQUAL formula          { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | formula TOK_LT formula                { $$ = lined(LT, $1, $3, $2); }
  | formula TOK_GT formula                { $$ = lined(GT, $1, $3, $2); }
  | formula TOK_LE formula                { $$ = lined(LE, $1, $3, $2); }
  | formula TOK_GE formula                { $$ = lined(GE, $1, $3, $2); }
  | formula TOK_TIMES formula             { $$ = lined(TIMES, $1, $3, $2); }
  | formula TOK_DIVIDE formula            { $$ = lined(DIVIDE, $1, $3, $2); }
  | formula TOK_MOD formula               { $$ = lined(MOD, $1, $3, $2); }
  | formula TOK_PLUS formula              { $$ = lined(PLUS, $1, $3, $2); }
  | formula TOK_MINUS formula             { $$ = lined(MINUS, $1, $3, $2); }
  | formula TOK_LSHIFT formula            { $$ = lined(LSHIFT, $1, $3, $2); }
  | formula TOK_RSHIFT formula            { $$ = lined(RSHIFT, $1, $3, $2); }
  | formula TOK_QUESTION formula TOK_COLON formula %prec COND_PREC {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;

natural
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  ;

integer
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  | TOK_MINUS TOK_NUMBER {
      setcar($2, NODE_FROM_INT(-NODE_TO_INT(car($2))));
      $$ = $2;
    }
  ;

range
  : integer TOK_TWODOTS integer           { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSE                             { $$ = $1; }
  | TOK_TRUE                              { $$ = $1; }
  | natural                               { $$ = $1; }
  | TOK_NUMBER_WORD                       { $$ = $1; }
  | TOK_NUMBER_FRAC                       { $$ = $1; }
  | TOK_NUMBER_EXP                        { $$ = $1; }
  | TOK_NUMBER_REAL                       { $$ = $1; }
  ;

simple_expr
  : primary                               { $$ = $1; }
  | TOK_LP simple_expr TOK_RP             { $$ = $2; }
  ;

primary
  : constant                              { $$ = $1; }
  | TOK_ATOM                              { $$ = $1; }
  | TOK_MINUS primary %prec UMINUS_PREC        { $$ = lined(UMINUS, $2, Nil, $1); }
  | primary TOK_DOT TOK_ATOM {
      if (!is_name($1)) {
        hreltl_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_DOT TOK_NUMBER {
      if (!is_name($1)) {
        hreltl_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary TOK_LB simple_expr TOK_RB {
      if (!is_name($1)) {
        hreltl_yyerror_lined("incorrect ARRAY expression", $2);
        YYABORT;
      }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | primary TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_BOOL TOK_LP simple_expr TOK_RP     { $$ = lined(CAST_BOOL, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP simple_expr TOK_RP    { $$ = lined(CAST_WORD1, $3, Nil, $1); }
  | TOK_NEXT TOK_LP simple_expr TOK_RP     { $$ = lined(NEXT, $3, Nil, $1); }
  | TOK_DER TOK_LP simple_expr TOK_RP      { $$ = lined(HRELTL_DER, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP simple_expr TOK_RP   { $$ = lined(CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP simple_expr TOK_RP { $$ = lined(CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_CASE case_list TOK_ESAC           { $$ = $2; }
  | TOK_READ TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP {
      $$ = lined(WAREAD, $3, $5, $1);
    }
  | TOK_WRITE TOK_LP simple_expr TOK_COMMA simple_expr TOK_COMMA simple_expr TOK_RP {
      $$ = lined(WAWRITE, $3, lined(WAWRITE, $5, $7, $1), $1);
    }
  ;

case_list
  : case_item {
      auto* errmgr = MarvoEnv_get_error_mgr(__hreltl_parser_env__);
      node_ptr failure = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                               FAILURE_CASE_NOT_EXHAUSTIVE, hreltl_yylineno);
      $$ = plain(CASE, $1, failure);
    }
  | case_item case_list                   { $$ = plain(CASE, $1, $2); }
  ;

case_item
  : condition TOK_COLON simple_expr TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

concat_operand
  : concat_expr                           { $$ = $1; }
  | TOK_LP concat_expr TOK_RP             { $$ = $2; }
  ;

concat_expr
  : primary                               { $$ = $1; }
  | concat_operand TOK_CONCATENATION concat_operand { $$ = lined(CONCATENATION, $1, $3, $2); }
  | concat_operand TOK_TIMES concat_operand  { $$ = lined(TIMES, $1, $3, $2); }
  | concat_operand TOK_DIVIDE concat_operand { $$ = lined(DIVIDE, $1, $3, $2); }
  | concat_operand TOK_MOD concat_operand    { $$ = lined(MOD, $1, $3, $2); }
  | concat_operand TOK_PLUS concat_operand   { $$ = lined(PLUS, $1, $3, $2); }
  | concat_operand TOK_MINUS concat_operand  { $$ = lined(MINUS, $1, $3, $2); }
  | concat_operand TOK_LSHIFT concat_operand { $$ = lined(LSHIFT, $1, $3, $2); }
  | concat_operand TOK_RSHIFT concat_operand { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

set_item
  : concat_operand                        { $$ = $1; }
  | range                                 { $$ = $1; }
  | TOK_LCB set_list TOK_RCB              { $$ = $2; }
  ;

set_list
  : simple_expr                           { $$ = $1; }
  | set_list TOK_COMMA simple_expr        { $$ = lined(UNION, $1, $3, $2); }
  ;

union_expr
  : set_item                              { $$ = $1; }
  | union_expr TOK_UNION set_item         { $$ = lined(UNION, $1, $3, $2); }
  ;

in_expr
  : union_expr                            { $$ = $1; }
  | in_expr TOK_SETIN union_expr          { $$ = lined(SETIN, $1, $3, $2); }
  ;

condition
  : primary                               { $$ = $1; }
  | condition TOK_EQUAL in_expr           { $$ = lined(EQUAL, $1, $3, $2); }
  | condition TOK_NOTEQUAL in_expr        { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | condition TOK_LT in_expr              { $$ = lined(LT, $1, $3, $2); }
  | condition TOK_GT in_expr              { $$ = lined(GT, $1, $3, $2); }
  | condition TOK_LE in_expr              { $$ = lined(LE, $1, $3, $2); }
  | condition TOK_GE in_expr              { $$ = lined(GE, $1, $3, $2); }
  ;

decl_name
  : TOK_ATOM                              { $$ = $1; }
  | decl_name TOK_DOT TOK_ATOM            { $$ = plain(DOT, $1, $3); }
  | decl_name TOK_DOT TOK_NUMBER          { $$ = plain(DOT, $1, $3); }
  | decl_name TOK_LB integer TOK_RB       { $$ = plain(ARRAY, $1, $3); }
  ;

input_type
  : TOK_BOOLEAN                           { $$ = lined(BOOLEAN, Nil, Nil, $1); }
  | TOK_INTEGER                           { $$ = lined(INT, Nil, Nil, $1); }
  | TOK_REAL                              { $$ = lined(REAL, Nil, Nil, $1); }
  | TOK_WORD TOK_LB natural TOK_RB        { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB natural TOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB natural TOK_RB   { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | range                                 { $$ = $1; }
  | TOK_LCB enum_list TOK_RCB             { $$ = lined(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB natural TOK_RB TOK_OF TOK_WORD TOK_LB natural TOK_RB {
      $$ = lined(WORDARRAY_TYPE, $4, $9, $1);
    }
  | TOK_ARRAY range TOK_OF input_type     { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  ;

state_type
  : TOK_BOOLEAN                           { $$ = lined(BOOLEAN, Nil, Nil, $1); }
  | TOK_INTEGER                           { $$ = lined(INT, Nil, Nil, $1); }
  | TOK_REAL                              { $$ = lined(REAL, Nil, Nil, $1); }
  | TOK_CONTINUOUS                        { $$ = lined(CONTINUOUS, Nil, Nil, $1); }
  | TOK_EVENT                             { $$ = lined(HRELTL_EVENT_TYPE, Nil, Nil, $1); }
  | TOK_WORD TOK_LB natural TOK_RB        { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB natural TOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB natural TOK_RB   { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | range                                 { $$ = $1; }
  | TOK_LCB enum_list TOK_RCB             { $$ = lined(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB natural TOK_RB TOK_OF TOK_WORD TOK_LB natural TOK_RB {
      $$ = lined(WORDARRAY_TYPE, $4, $9, $1);
    }
  | TOK_ARRAY range TOK_OF state_type     { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  ;

enum_list
  : enum_value                            { $$ = cons(unique($1), Nil); }
  | enum_list TOK_COMMA enum_value        { $$ = cons(unique($3), $1); }
  ;

enum_value
  : TOK_ATOM                              { $$ = $1; }
  | integer                               { $$ = $1; }
  | TOK_FALSE                             { $$ = $1; }
  | TOK_TRUE                              { $$ = $1; }
  ;

%%
