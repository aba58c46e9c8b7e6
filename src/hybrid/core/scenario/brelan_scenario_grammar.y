/* Grammar of scenario texts: message sequences, charts, the extended chart
   and abstraction lists over model-language expressions. */
%code requires {
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
}

%code {
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/scenario/brelan_scenario_parser_int.h"
#include "hybrid/core/utils/brelan_utils.h"

/* Stacks start with 200 entries and double as needed; grown stacks come
   from the recorded heap, so that a report unwinding through the parser
   leaves none behind (the readers hold a ParserStackScope). */
#include "checker/core/parser/parser_stack.h"
#define YYMALLOC ParserStack_alloc
#define YYFREE ParserStack_free
#define YYINITDEPTH 200
#define YYMAXDEPTH 2147483647

namespace {

MarvoEnv_ptr env() { return __brelan_scenario_parser_env__; }
NodeMgr_ptr nodes() { return MarvoEnv_get_node_mgr(env()); }

node_ptr lined(int kind, node_ptr l, node_ptr r, int line) { return brelan_scenario_new_node(kind, l, r, line); }
/* Unlined nodes carry the scanner's current line. */
node_ptr fresh(int kind, node_ptr l, node_ptr r) { return lined(kind, l, r, brelan_scenario_yylineno); }
node_ptr cons(node_ptr e, node_ptr rest) { return fresh(CONS, e, rest); }
node_ptr unique(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), kind, l, r); }
node_ptr normalized(node_ptr n) { return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env()), n); }

/* The event symbol; until the hybrid options are registered, their
   default name "EVENT". */
node_ptr event_symbol() { return brelan_utils_get_event_symbol(env()); }

/* Names that "." may follow, and what "[" may index. */
bool is_name(node_ptr n) {
  const int k = node_get_type(n);
  return k == ATOM || k == DOT || k == ARRAY || k == SELF;
}
bool is_indexable(node_ptr n) {
  if (is_name(n)) return true;
  return node_get_type(n) == NEXT && car(n) != Nil && is_name(car(n));
}

}  // namespace

#define CHECK_EXP(e, kind)                                  \
  do {                                                      \
    if (!brelan_scenario_is_correct_exp((e), (kind))) YYABORT; \
  } while (0)
}

%define api.prefix {brelan_scenario_yy}
%define parse.error simple

%union {
  int lineno;
  node_ptr node;
}

/* Keywords and punctuation: the line of the token. */
%token <lineno> STOK_INVAR STOK_NAME STOK_IN STOK_EVENT STOK_MS STOK_MSC STOK_ESMC STOK_EVENT_CONDITION
%token <lineno> STOK_NEXT_EVENT_CONDITION STOK_SEQ_AND STOK_SCENARIOWFF STOK_ABSTRACTION STOK_PREDICATE
%token <lineno> STOK_MIRROR STOK_BOUND STOK_LP STOK_RP STOK_LB STOK_RB STOK_LCB STOK_RCB
%token <lineno> STOK_CASE STOK_ESAC STOK_EQDEF STOK_PLUS STOK_MINUS STOK_TIMES STOK_DIVIDE STOK_MOD
%token <lineno> STOK_LSHIFT STOK_RSHIFT STOK_LROTATE STOK_RROTATE STOK_EQUAL STOK_NOTEQUAL STOK_LE STOK_GE
%token <lineno> STOK_LT STOK_GT STOK_NEXT STOK_SMALLINIT STOK_SELF STOK_UNION STOK_SETIN STOK_ABS STOK_MIN
%token <lineno> STOK_MAX STOK_TWODOTS STOK_DOT STOK_IMPLIES STOK_IFF STOK_OR STOK_AND STOK_XOR STOK_XNOR
%token <lineno> STOK_NOT STOK_QUESTIONMARK STOK_COMMA STOK_COLON STOK_SEMI STOK_CONCATENATION STOK_FLOOR
/* Tokens carrying a node. */
%token <node> STOK_FALSEEXP STOK_TRUEEXP STOK_ATOM STOK_NUMBER STOK_NUMBER_WORD STOK_NUMBER_FRAC
%token <node> STOK_NUMBER_REAL STOK_NUMBER_EXP

%type <node> definition_list definition ms_definition ms_body invariant event_block event_assignment
%type <node> event_condition next_event_condition msc_definition ms_name_list esmc_definition esmc_body
%type <node> abstraction_definition abstraction_items abstraction_item item_index scenario_name
%type <node> process_context simple_expression next_expression
%type <node> expression implies_expression iff_expression ite_expression or_expression and_expression
%type <node> relation in_expression union_expression set_expression set_list integer_range signed_integer
%type <node> shift_term sum_term product_term concat_term unary_term postfix primary case_list case_item
%type <node> constant

%start scenario_text

%%

scenario_text
  : definition_list                       { parsed_scenario_ast = $1; }
  | STOK_SCENARIOWFF {
      brelan_scenario_yyerror("unexpected command encountered during parsing");
      YYABORT;
    }
  ;

definition_list
  : definition                            { $$ = cons($1, Nil); }
  | definition_list definition            { $$ = cons($2, $1); }
  ;
definition
  : ms_definition optional_semicolon      { $$ = $1; }
  | msc_definition optional_semicolon     { $$ = $1; }
  | esmc_definition optional_semicolon    { $$ = $1; }
  | abstraction_definition optional_semicolon { $$ = $1; }
  ;
optional_semicolon
  : %empty
  | STOK_SEMI
  ;

/* ---- Message sequences ------------------------------------------------------------ */

ms_definition
  : STOK_MS STOK_NAME scenario_name STOK_LCB ms_body STOK_RCB STOK_IN process_context {
      $$ = lined(SCEN_MS, fresh(CONS, $3, $8), $5, $1);
    }
  ;
ms_body
  : invariant                             { $$ = cons($1, Nil); }
  | ms_body STOK_SEMI event_block STOK_SEMI next_event_condition STOK_SEMI invariant {
      $$ = cons($7, cons($5, cons($3, $1)));
    }
  ;
invariant
  : STOK_INVAR simple_expression          { $$ = lined(INVAR, $2, Nil, $1); }
  ;
event_block
  : STOK_LCB event_assignment STOK_SEMI event_condition STOK_RCB { $$ = lined(SCEN_EVENT_BLOCK, $2, $4, $1); }
  ;
event_assignment
  : STOK_EVENT STOK_EQDEF scenario_name   { $$ = lined(BRELAN_EVENT, $3, Nil, $1); }
  ;
event_condition
  : STOK_EVENT_CONDITION STOK_EQDEF next_expression { $$ = lined(SCEN_EVENT_CONDITION, $3, Nil, $1); }
  ;
next_event_condition
  : STOK_NEXT_EVENT_CONDITION next_expression { $$ = lined(SCEN_NEXT_EVENT_CONDITION, $2, Nil, $1); }
  ;

/* ---- Charts ------------------------------------------------------------------------ */

msc_definition
  : STOK_MSC STOK_NAME scenario_name STOK_LCB ms_name_list STOK_RCB { $$ = lined(SCEN_MSC, $3, $5, $1); }
  ;
ms_name_list
  : scenario_name                         { $$ = cons($1, Nil); }
  | ms_name_list STOK_SEQ_AND scenario_name { $$ = cons($3, $1); }
  ;
esmc_definition
  : STOK_ESMC STOK_NAME scenario_name STOK_LCB esmc_body STOK_RCB { $$ = lined(SCEN_ESMC, $3, $5, $1); }
  ;
esmc_body
  : simple_expression STOK_SEMI scenario_name STOK_SEMI simple_expression {
      $$ = cons($5, cons($3, cons($1, Nil)));
    }
  | esmc_body STOK_SEMI scenario_name STOK_SEMI simple_expression { $$ = cons($5, cons($3, $1)); }
  ;

/* ---- Abstractions ------------------------------------------------------------------ */

abstraction_definition
  : STOK_ABSTRACTION STOK_LP scenario_name STOK_RP STOK_LCB abstraction_items STOK_RCB {
      $$ = lined(SCEN_ABSTRACTION, $3, $6, $1);
    }
  ;
abstraction_items
  : abstraction_item                      { $$ = cons($1, Nil); }
  | abstraction_items abstraction_item    { $$ = cons($2, $1); }
  ;
abstraction_item
  : STOK_PREDICATE STOK_LB item_index STOK_RB simple_expression optional_semicolon {
      $$ = lined(SCEN_PREDICATE, $3, $5, $1);
    }
  | STOK_MIRROR STOK_LB item_index STOK_RB simple_expression optional_semicolon {
      $$ = lined(SCEN_MIRROR, $3, $5, $1);
    }
  | STOK_BOUND STOK_LB item_index STOK_RB simple_expression optional_semicolon {
      $$ = lined(SCEN_BOUND, $3, $5, $1);
    }
  ;
item_index
  : STOK_NUMBER                           { $$ = $1; }
  | STOK_PLUS STOK_NUMBER                 { $$ = $2; }
  ;

/* ---- Names ------------------------------------------------------------------------- */

scenario_name
  : STOK_ATOM                             { $$ = $1; }
  | scenario_name STOK_DOT STOK_ATOM      { $$ = lined(DOT, $1, $3, $2); }
  ;
/* Process contexts are hash-consed: the network names its processes so. */
process_context
  : STOK_ATOM                             { $$ = NodeMgr_find_atom(nodes(), $1); }
  | process_context STOK_DOT STOK_ATOM    { $$ = unique(DOT, $1, NodeMgr_find_atom(nodes(), $3)); }
  | process_context STOK_LB simple_expression STOK_RB { $$ = unique(ARRAY, $1, normalized($3)); }
  ;

/* ---- Expression contexts ----------------------------------------------------------- */

simple_expression : expression { CHECK_EXP($1, BRELAN_SCENARIO_EXP_SIMPLE); $$ = $1; } ;
next_expression   : expression { CHECK_EXP($1, BRELAN_SCENARIO_EXP_NEXT); $$ = $1; } ;

/* ---- Expressions, loosest binding first -------------------------------------------- */

expression
  : implies_expression                    { $$ = $1; }
  ;
implies_expression
  : iff_expression                        { $$ = $1; }
  | iff_expression STOK_IMPLIES implies_expression { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
iff_expression
  : ite_expression                        { $$ = $1; }
  | iff_expression STOK_IFF ite_expression { $$ = lined(IFF, $1, $3, $2); }
  ;
ite_expression
  : or_expression                         { $$ = $1; }
  | or_expression STOK_QUESTIONMARK expression STOK_COLON ite_expression {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
or_expression
  : and_expression                        { $$ = $1; }
  | or_expression STOK_OR and_expression  { $$ = lined(OR, $1, $3, $2); }
  | or_expression STOK_XOR and_expression { $$ = lined(XOR, $1, $3, $2); }
  | or_expression STOK_XNOR and_expression { $$ = lined(XNOR, $1, $3, $2); }
  ;
and_expression
  : relation                              { $$ = $1; }
  | and_expression STOK_AND relation      { $$ = lined(AND, $1, $3, $2); }
  ;
relation
  : in_expression                         { $$ = $1; }
  | relation STOK_EQUAL in_expression     { $$ = lined(EQUAL, $1, $3, $2); }
  | relation STOK_NOTEQUAL in_expression  { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relation STOK_LT in_expression        { $$ = lined(LT, $1, $3, $2); }
  | relation STOK_GT in_expression        { $$ = lined(GT, $1, $3, $2); }
  | relation STOK_LE in_expression        { $$ = lined(LE, $1, $3, $2); }
  | relation STOK_GE in_expression        { $$ = lined(GE, $1, $3, $2); }
  ;
in_expression
  : union_expression                      { $$ = $1; }
  | in_expression STOK_SETIN union_expression { $$ = lined(SETIN, $1, $3, $2); }
  ;
union_expression
  : set_expression                        { $$ = $1; }
  | union_expression STOK_UNION set_expression { $$ = lined(UNION, $1, $3, $2); }
  ;
set_expression
  : shift_term                            { $$ = $1; }
  | integer_range                         { $$ = $1; }
  | STOK_LCB set_list STOK_RCB            { $$ = $2; }
  ;
set_list
  : expression                            { $$ = $1; }
  | set_list STOK_COMMA expression        { $$ = lined(UNION, $1, $3, $2); }
  ;
integer_range
  : signed_integer STOK_TWODOTS signed_integer { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
signed_integer
  : STOK_NUMBER                           { $$ = $1; }
  | STOK_PLUS STOK_NUMBER                 { $$ = $2; }
  | STOK_MINUS STOK_NUMBER {
      /* The literal negated in place: its value fits, it was read as at
         most the largest int. */
      node_set_type($2, NUMBER);
      setcar($2, NODE_FROM_INT(-node_get_int($2)));
      $$ = $2;
    }
  ;
shift_term
  : sum_term                              { $$ = $1; }
  | shift_term STOK_LSHIFT sum_term       { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift_term STOK_RSHIFT sum_term       { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
sum_term
  : product_term                          { $$ = $1; }
  | sum_term STOK_PLUS product_term       { $$ = lined(PLUS, $1, $3, $2); }
  | sum_term STOK_MINUS product_term      { $$ = lined(MINUS, $1, $3, $2); }
  ;
product_term
  : concat_term                           { $$ = $1; }
  | product_term STOK_TIMES concat_term   { $$ = lined(TIMES, $1, $3, $2); }
  | product_term STOK_DIVIDE concat_term  { $$ = lined(DIVIDE, $1, $3, $2); }
  | product_term STOK_MOD concat_term     { $$ = lined(MOD, $1, $3, $2); }
  ;
concat_term
  : unary_term                            { $$ = $1; }
  | concat_term STOK_CONCATENATION unary_term { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
unary_term
  : postfix                               { $$ = $1; }
  | STOK_MINUS unary_term                 { $$ = lined(UMINUS, $2, Nil, $1); }
  | STOK_NOT unary_term                   { $$ = lined(NOT, $2, Nil, $1); }
  ;
postfix
  : primary                               { $$ = $1; }
  | postfix STOK_DOT STOK_ATOM {
      if (!is_name($1)) {
        brelan_scenario_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | postfix STOK_DOT STOK_EVENT {
      if (!is_name($1)) {
        brelan_scenario_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, event_symbol(), $2);
    }
  | postfix STOK_DOT STOK_NUMBER {
      if (!is_name($1)) {
        brelan_scenario_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | postfix STOK_LB next_expression STOK_RB {
      if (!is_indexable($1)) {
        brelan_scenario_yyerror_lined("incorrect ARRAY expression", $2);
        YYABORT;
      }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | postfix STOK_LB simple_expression STOK_COLON simple_expression STOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  ;
primary
  : constant                              { $$ = $1; }
  | STOK_ATOM                             { $$ = $1; }
  | STOK_SELF                             { $$ = fresh(SELF, Nil, Nil); }
  | STOK_EVENT                            { $$ = event_symbol(); }
  | STOK_LP expression STOK_RP            { $$ = $2; }
  | STOK_ABS STOK_LP expression STOK_RP {
      node_ptr zero = lined(NUMBER, NODE_FROM_INT(0), Nil, $1);
      $$ = lined(IFTHENELSE, lined(COLON, lined(GE, $3, zero, $1), $3, $1), lined(UMINUS, $3, Nil, $1), $1);
    }
  | STOK_MIN STOK_LP expression STOK_COMMA expression STOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $3, $1), $5, $1);
    }
  | STOK_MAX STOK_LP expression STOK_COMMA expression STOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $5, $1), $3, $1);
    }
  | STOK_NEXT STOK_LP expression STOK_RP  { $$ = lined(NEXT, $3, Nil, $1); }
  | STOK_FLOOR STOK_LP expression STOK_RP { $$ = lined(FLOOR, $3, Nil, $1); }
  | STOK_CASE case_list STOK_ESAC         { $$ = $2; }
  ;
case_list
  : case_item {
      auto* errmgr = MarvoEnv_get_error_mgr(env());
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                                  FAILURE_CASE_NOT_EXHAUSTIVE, brelan_scenario_yylineno));
    }
  | case_item case_list                   { $$ = fresh(CASE, $1, $2); }
  ;
case_item
  : expression STOK_COLON expression STOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
constant
  : STOK_FALSEEXP                         { $$ = $1; }
  | STOK_TRUEEXP                          { $$ = $1; }
  | STOK_NUMBER                           { $$ = $1; }
  | STOK_PLUS STOK_NUMBER                 { $$ = $2; }
  | STOK_NUMBER_WORD                      { $$ = $1; }
  | STOK_NUMBER_FRAC                      { $$ = $1; }
  | STOK_NUMBER_EXP                       { $$ = $1; }
  | STOK_NUMBER_REAL                      { $$ = $1; }
  ;

%%
