/* Grammar of abstraction problems. */
%code requires {
#include "checker/core/node/node.h"
}

%code {
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/qe/utils/ParserAprob.h"
#include "extension/core/qe/utils/ParserAprob_private.h"

/* Stacks start with 200 entries and double up to 10000; grown stacks come
   from the recorded heap, so that a report unwinding through the parser
   leaves none behind. */
#include "checker/core/parser/parser_stack.h"
#define YYMALLOC ParserStack_alloc
#define YYFREE ParserStack_free
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

NodeMgr_ptr nodes() { return MarvoEnv_get_node_mgr(parser_aprob_env()); }
node_ptr lined(int kind, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(), kind, l, r, line);
}
node_ptr fresh(int kind, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes(), kind, l, r); }
node_ptr cons(node_ptr e, node_ptr rest) { return NodeMgr_cons(nodes(), e, rest); }

/* The left side of a selection by "." or "[" is a name. */
bool selectable(node_ptr n) {
  const int k = node_get_type(n);
  return k == ATOM || k == DOT || k == ARRAY || k == SELF;
}

/* An unnamed predicate is named by its text, in double quotes. */
node_ptr predicate_name(node_ptr expr) {
  MarvoEnv_ptr env = parser_aprob_env();
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), expr);
  const std::string quoted = std::string("\"") + (text != nullptr ? text : "") + "\"";
  MMfree(text);
  node_ptr atom = NodeMgr_find_node(nodes(), ATOM,
                                    reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env),
                                                                                      quoted.c_str())),
                                    Nil);
  return NodeMgr_find_node(nodes(), DOT, Nil, atom);
}

node_ptr predicate(node_ptr name, node_ptr expr, int line) {
  node_ptr zero = lined(NUMBER, NODE_FROM_INT(0), Nil, line);
  return lined(PRED, lined(EQDEF, name, expr, line), zero, line);
}

node_ptr negated(node_ptr number) {
  return fresh(NUMBER, NODE_FROM_INT(-node_get_int(number)), Nil);
}

}  // namespace
}

%define api.prefix {parser_aprob_}
%define parse.error simple
/* "- basic" and "! basic" before a selection by "." or "[": the selection
   is shifted, so -x.a is -(x.a) and !a[1] is !(a[1]). */
%expect 4

%union {
  int lineno;
  node_ptr node;
}

/* Keywords and punctuation: the line of the token. */
%token <lineno> TOK_ABSTRACT TOK_VAR TOK_PRED TOK_MIRROR TOK_ARRAY TOK_BOOL TOK_OF TOK_BOOLEAN
%token <lineno> TOK_INTEGER TOK_REAL TOK_WORD1 TOK_WORD TOK_SIGNED TOK_UNSIGNED TOK_EXTEND
%token <lineno> TOK_EXISTS TOK_CASE TOK_ESAC TOK_MOD TOK_NEXT TOK_SELF TOK_UNION TOK_SETIN
%token <lineno> TOK_XOR TOK_XNOR TOK_WAREAD TOK_WAWRITE TOK_FLOOR TOK_LP TOK_RP TOK_LB TOK_RB
%token <lineno> TOK_LCB TOK_RCB TOK_EQDEF TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT
%token <lineno> TOK_RSHIFT TOK_LROTATE TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT
%token <lineno> TOK_GT TOK_TWODOTS TOK_DOT TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_NOT TOK_COMMA
%token <lineno> TOK_COLON TOK_SEMI TOK_CONCATENATION
/* Tokens carrying a node. */
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_ATOM TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC
%token <node> TOK_NUMBER_REAL TOK_NUMBER_EXP

%type <node> var_sections pred_list mirror_list abstract_section var_section declarations
%type <node> declaration pred mirror type enum_values enum_value dotted_name var_name pred_name
%type <node> natural integer range constant basic case_branches case_branch concat product sum
%type <node> shift set_term set_list union_term in_term relation unit quantified
%type <node> quantified_vars quantified_var conjunction disjunction equivalence expr

%%

problem
  : var_sections pred_list mirror_list abstract_section {
      parser_aprob_set_global_parser_result(aprob_make_abstraction_problem(nodes(), $1, $2, $3, $4));
    }
  ;

var_sections
  : %empty                                { $$ = Nil; }
  | var_sections var_section              { $$ = cons($2, $1); }
  ;
pred_list
  : %empty                                { $$ = Nil; }
  | pred_list pred                        { $$ = cons($2, $1); }
  ;
mirror_list
  : %empty                                { $$ = Nil; }
  | mirror_list mirror                    { $$ = cons($2, $1); }
  ;
abstract_section
  : TOK_ABSTRACT expr TOK_SEMI            { $$ = $2; }
  ;

var_section
  : TOK_VAR                               { $$ = lined(VAR, Nil, Nil, $1); }
  | TOK_VAR declarations                  { $$ = lined(VAR, $2, Nil, $1); }
  ;
declarations
  : declaration                           { $$ = cons($1, Nil); }
  | declarations declaration              { $$ = cons($2, $1); }
  ;
declaration
  : var_name TOK_COLON type TOK_SEMI      { $$ = lined(COLON, $1, $3, $2); }
  ;

pred
  : TOK_PRED expr TOK_SEMI                { $$ = predicate(predicate_name($2), $2, $1); }
  | TOK_PRED TOK_LT pred_name TOK_GT TOK_EQDEF expr TOK_SEMI { $$ = predicate($3, $6, $1); }
  ;
mirror
  : TOK_MIRROR var_name TOK_SEMI          { $$ = lined(MIRROR, $2, Nil, $1); }
  ;

type
  : TOK_BOOLEAN                           { $$ = fresh(BOOLEAN, Nil, Nil); }
  | TOK_INTEGER                           { $$ = fresh(INT, Nil, Nil); }
  | TOK_REAL                              { $$ = fresh(REAL, Nil, Nil); }
  | TOK_WORD TOK_LB expr TOK_RB           { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB expr TOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB expr TOK_RB { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | range                                 { $$ = $1; }
  | TOK_LCB enum_values TOK_RCB           { $$ = lined(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB expr TOK_RB TOK_OF TOK_WORD TOK_LB expr TOK_RB {
      $$ = lined(WORDARRAY, $4, $9, $1);
    }
  | TOK_ARRAY range TOK_OF type           { $$ = lined(ARRAY, $2, $4, $1); }
  ;
enum_values
  : enum_value                            { $$ = cons(NodeMgr_find_atom(nodes(), $1), Nil); }
  | enum_values TOK_COMMA enum_value      { $$ = cons(NodeMgr_find_atom(nodes(), $3), $1); }
  ;
enum_value
  : dotted_name                           { $$ = $1; }
  | integer                               { $$ = $1; }
  | TOK_FALSEEXP                          { $$ = $1; }
  | TOK_TRUEEXP                           { $$ = $1; }
  ;
dotted_name
  : TOK_ATOM                              { $$ = $1; }
  | dotted_name TOK_DOT TOK_ATOM          { $$ = lined(DOT, $1, $3, $2); }
  ;

var_name
  : TOK_ATOM                              { $$ = $1; }
  | var_name TOK_DOT TOK_ATOM             { $$ = fresh(DOT, $1, $3); }
  | var_name TOK_DOT TOK_NUMBER           { $$ = fresh(DOT, $1, $3); }
  | var_name TOK_LB integer TOK_RB        { $$ = fresh(ARRAY, $1, $3); }
  ;
pred_name
  : TOK_ATOM                              { $$ = $1; }
  | TOK_SELF                              { $$ = fresh(SELF, Nil, Nil); }
  | pred_name TOK_DOT TOK_ATOM            { $$ = fresh(DOT, $1, $3); }
  | pred_name TOK_DOT TOK_NUMBER          { $$ = fresh(DOT, $1, $3); }
  | pred_name TOK_LB expr TOK_RB          { $$ = fresh(ARRAY, $1, $3); }
  ;

natural
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  ;
integer
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  | TOK_MINUS TOK_NUMBER                  { $$ = negated($2); }
  ;
range
  : integer TOK_TWODOTS integer           { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSEEXP                          { $$ = $1; }
  | TOK_TRUEEXP                           { $$ = $1; }
  | natural                               { $$ = $1; }
  | TOK_NUMBER_WORD                       { $$ = $1; }
  | TOK_NUMBER_FRAC                       { $$ = $1; }
  | TOK_NUMBER_EXP                        { $$ = $1; }
  | TOK_NUMBER_REAL                       { $$ = $1; }
  ;

basic
  : constant                              { $$ = $1; }
  | TOK_ATOM                              { $$ = $1; }
  | TOK_SELF                              { $$ = fresh(SELF, Nil, Nil); }
  | TOK_MINUS basic                       { $$ = lined(UMINUS, $2, Nil, $1); }
  | TOK_NOT basic                         { $$ = lined(NOT, $2, Nil, $1); }
  | basic TOK_DOT TOK_ATOM {
      if (!selectable($1)) {
        yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | basic TOK_DOT TOK_NUMBER {
      if (!selectable($1)) {
        yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | basic TOK_LB expr TOK_RB {
      if (!selectable($1)) {
        yyerror_lined("incorrect ARRAY expression", $2);
        YYABORT;
      }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | basic TOK_LB expr TOK_COLON expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_LP expr TOK_RP                    { $$ = $2; }
  | TOK_BOOL TOK_LP expr TOK_RP           { $$ = lined(CAST_BOOL, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP          { $$ = lined(CAST_WORD1, $3, Nil, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP           { $$ = lined(NEXT, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP         { $$ = lined(CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP       { $$ = lined(CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_FLOOR TOK_LP expr TOK_RP          { $$ = lined(FLOOR, $3, Nil, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_WAREAD TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP {
      $$ = lined(WAWRITE, $3, fresh(WAWRITE, $5, $7), $2);
    }
  | TOK_CASE case_branches TOK_ESAC       { $$ = $2; }
  ;
case_branches
  : case_branch {
      ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(parser_aprob_env());
      $$ = fresh(CASE, $1,
                 ErrorMgr_failure_make(errors, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE,
                                       parser_aprob_lineno));
    }
  | case_branch case_branches             { $$ = fresh(CASE, $1, $2); }
  ;
case_branch
  : expr TOK_COLON expr TOK_SEMI          { $$ = lined(COLON, $1, $3, $2); }
  ;

concat
  : basic                                 { $$ = $1; }
  | concat TOK_CONCATENATION basic        { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
product
  : concat                                { $$ = $1; }
  | product TOK_TIMES concat              { $$ = lined(TIMES, $1, $3, $2); }
  | product TOK_DIVIDE concat             { $$ = lined(DIVIDE, $1, $3, $2); }
  | product TOK_MOD concat                { $$ = lined(MOD, $1, $3, $2); }
  ;
sum
  : product                               { $$ = $1; }
  | sum TOK_PLUS product                  { $$ = lined(PLUS, $1, $3, $2); }
  | sum TOK_MINUS product                 { $$ = lined(MINUS, $1, $3, $2); }
  ;
shift
  : sum                                   { $$ = $1; }
  | shift TOK_LSHIFT sum                  { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift TOK_RSHIFT sum                  { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
set_term
  : shift                                 { $$ = $1; }
  | range                                 { $$ = $1; }
  | TOK_LCB set_list TOK_RCB              { $$ = $2; }
  ;
set_list
  : expr                                  { $$ = $1; }
  | set_list TOK_COMMA expr               { $$ = lined(UNION, $1, $3, $2); }
  ;
union_term
  : set_term                              { $$ = $1; }
  | union_term TOK_UNION set_term         { $$ = lined(UNION, $1, $3, $2); }
  ;
in_term
  : union_term                            { $$ = $1; }
  | in_term TOK_SETIN union_term          { $$ = lined(SETIN, $1, $3, $2); }
  ;
relation
  : in_term                               { $$ = $1; }
  | relation TOK_EQUAL in_term            { $$ = lined(EQUAL, $1, $3, $2); }
  | relation TOK_NOTEQUAL in_term         { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relation TOK_LT in_term               { $$ = lined(LT, $1, $3, $2); }
  | relation TOK_GT in_term               { $$ = lined(GT, $1, $3, $2); }
  | relation TOK_LE in_term               { $$ = lined(LE, $1, $3, $2); }
  | relation TOK_GE in_term               { $$ = lined(GE, $1, $3, $2); }
  ;
unit
  : relation                              { $$ = $1; }
  | quantified                            { $$ = $1; }
  ;
quantified
  : TOK_EXISTS quantified_vars TOK_COLON unit { $$ = lined(EXIST, $2, $4, $1); }
  | TOK_NOT quantified                    { $$ = lined(NOT, $2, Nil, $1); }
  ;
quantified_vars
  : quantified_var                        { $$ = cons($1, Nil); }
  | quantified_var TOK_COMMA quantified_vars { $$ = cons($1, $3); }
  ;
quantified_var
  : var_name                              { $$ = $1; }
  | TOK_NEXT TOK_LP var_name TOK_RP       { $$ = fresh(NEXT, $3, Nil); }
  ;
conjunction
  : unit                                  { $$ = $1; }
  | conjunction TOK_AND unit              { $$ = lined(AND, $1, $3, $2); }
  ;
disjunction
  : conjunction                           { $$ = $1; }
  | disjunction TOK_OR conjunction        { $$ = lined(OR, $1, $3, $2); }
  | disjunction TOK_XOR conjunction       { $$ = lined(XOR, $1, $3, $2); }
  | disjunction TOK_XNOR conjunction      { $$ = lined(XNOR, $1, $3, $2); }
  ;
equivalence
  : disjunction                           { $$ = $1; }
  | equivalence TOK_IFF disjunction       { $$ = lined(IFF, $1, $3, $2); }
  ;
expr
  : equivalence                           { $$ = $1; }
  | equivalence TOK_IMPLIES expr          { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

%%
