/* Grammar of Pexa hybrid models: modules with hybrid sections, commands,
   and bare expressions. */
%code requires {
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
}

%code {
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/parser/brelan_parser_int.h"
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

MarvoEnv_ptr env() { return __brelan_parser_env__; }
NodeMgr_ptr nodes() { return MarvoEnv_get_node_mgr(env()); }

node_ptr lined(int kind, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(), kind, l, r, line);
}
/* Unlined: stamped with the model front end's line. */
node_ptr fresh(int kind, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes(), kind, l, r); }
node_ptr unique(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), kind, l, r); }
node_ptr cons(node_ptr e, node_ptr rest) { return NodeMgr_cons(nodes(), e, rest); }

/* The hash-consed copy of a scanned name or constant, dotted names
   included. */
node_ptr uniquify(node_ptr n) {
  if (n == Nil) return Nil;
  if (node_get_type(n) == DOT) return unique(DOT, uniquify(car(n)), uniquify(cdr(n)));
  return NodeMgr_find_atom(nodes(), n);
}

/* The event symbol; until the hybrid options are registered, their
   default name "EVENT". */
node_ptr event_symbol() {
  node_ptr e = brelan_utils_get_event_symbol(env());
  return e != Nil ? e : sym_intern(env(), "EVENT");
}

/* The wrapped body of the formula commands. */
node_ptr command_context(node_ptr body) {
  if (body != Nil && node_get_type(body) == CONTEXT) {
    node_ptr ctx = CompileFlatten_concat_contexts(env(), Nil, car(body));
    return unique(CONTEXT, ctx, cdr(body));
  }
  return unique(CONTEXT, Nil, body);
}

/* The inner negations of "V" and "T", at the operand's own line. */
node_ptr neg(node_ptr p) { return lined(NOT, p, Nil, node_get_lineno(p)); }

/* Names that "." and "[" may follow. */
bool is_name(node_ptr n) {
  const int k = node_get_type(n);
  return k == ATOM || k == DOT || k == ARRAY || k == SELF || k == BRELAN_EVENT;
}
bool is_indexable(node_ptr n) {
  if (is_name(n)) return true;
  if (node_get_type(n) != NEXT || car(n) == Nil) return false;
  const int k = node_get_type(car(n));
  return k == ATOM || k == DOT || k == ARRAY || k == SELF;
}

bool lax() {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  return opts != nullptr && OptsHandler_is_option_registered(opts, "parser_is_lax") &&
         OptsHandler_get_bool_option_value(opts, "parser_is_lax");
}

}  // namespace

#define CHECK_EXP(e, mask)                          \
  do {                                              \
    if (!brelan_is_correct_exp((e), (mask))) YYABORT; \
  } while (0)
}

%define api.prefix {brelan_yy}
%define parse.error simple
/* Input that no alternative of the start takes (an empty file) is a
   syntax error, not a mode mismatch: the mode checks run only on a token
   that begins their alternative. */
%define lr.default-reduction consistent
/* A "*" after a subrange in a function's domain continues the range's
   upper bound: 0..n * m is 0..(n * m). */
%expect 3

%union {
  int lineno;
  node_ptr node;
}

/* Keywords and punctuation: the line of the token. */
%token <lineno> BTOK_MODULE BTOK_VAR BTOK_FROZENVAR BTOK_IVAR BTOK_FUN BTOK_DEFINE BTOK_MDEFINE
%token <lineno> BTOK_CONSTANTS BTOK_ASSIGN BTOK_INIT BTOK_INVAR BTOK_TRANS BTOK_FAIRNESS BTOK_JUSTICE
%token <lineno> BTOK_COMPASSION BTOK_FLOW BTOK_EXPLICIT_FLOW BTOK_URGENT BTOK_EVENT BTOK_SYNC BTOK_WEAK
%token <lineno> BTOK_EVENTS BTOK_CONDITION BTOK_CAN_DO BTOK_INVARSPEC BTOK_LTLSPEC BTOK_HRELTLSPEC
%token <lineno> BTOK_NAME BTOK_PRED BTOK_PREDICATES BTOK_MIRROR BTOK_SIMPWFF BTOK_LTLWFF BTOK_HRELTLWFF
%token <lineno> BTOK_CONSTRAINT BTOK_IN BTOK_GLOBAL_TIME_EVENT BTOK_DELTA BTOK_DER BTOK_PROCESS
%token <lineno> BTOK_ARRAY BTOK_OF BTOK_BOOLEAN BTOK_INTEGER BTOK_REAL BTOK_CONTINUOUS BTOK_WORD
%token <lineno> BTOK_SIGNED BTOK_UNSIGNED BTOK_BOOL BTOK_WORD1 BTOK_EXTEND BTOK_RESIZE BTOK_UWCONST
%token <lineno> BTOK_SWCONST BTOK_SIZEOF BTOK_TOINT BTOK_FLOOR BTOK_READ BTOK_WRITE BTOK_CONSTARRAY
%token <lineno> BTOK_TYPEOF BTOK_ABS BTOK_MIN BTOK_MAX BTOK_SIN BTOK_COS BTOK_TAN BTOK_LN BTOK_EXP
%token <lineno> BTOK_POW BTOK_OP_NEXT BTOK_OP_PREC BTOK_OP_NOTPRECNOT BTOK_OP_GLOBAL BTOK_OP_HISTORICAL
%token <lineno> BTOK_OP_FUTURE BTOK_OP_ONCE BTOK_UNTIL BTOK_SINCE BTOK_RELEASES BTOK_WEAK_UNTIL
%token <lineno> BTOK_TRIGGERED BTOK_TIME_UNTIL BTOK_TIME_SINCE BTOK_CHANGE BTOK_FALL BTOK_RISE
%token <lineno> BTOK_CASE BTOK_ESAC BTOK_NEXT BTOK_SMALLINIT BTOK_SELF BTOK_UNION BTOK_SETIN BTOK_MOD
%token <lineno> BTOK_XOR BTOK_XNOR BTOK_LP BTOK_RP BTOK_LB BTOK_RB BTOK_LCB BTOK_RCB BTOK_EQDEF
%token <lineno> BTOK_PLUS BTOK_MINUS BTOK_TIMES BTOK_DIVIDE BTOK_LSHIFT BTOK_RSHIFT BTOK_LROTATE
%token <lineno> BTOK_RROTATE BTOK_EQUAL BTOK_NOTEQUAL BTOK_LE BTOK_GE BTOK_LT BTOK_GT BTOK_TWODOTS
%token <lineno> BTOK_DOT BTOK_IMPLIES BTOK_IFF BTOK_OR BTOK_AND BTOK_NOT BTOK_QUESTIONMARK BTOK_COMMA
%token <lineno> BTOK_COLON BTOK_SEMI BTOK_CONCATENATION
/* Tokens carrying a node. */
%token <node> BTOK_FALSEEXP BTOK_TRUEEXP BTOK_PI BTOK_STEP BTOK_ATOM BTOK_NUMBER BTOK_NUMBER_WORD
%token <node> BTOK_NUMBER_FRAC BTOK_NUMBER_REAL BTOK_NUMBER_EXP

/* Two orders the productions leave open: a relation after a time
   operator's comparison takes the operators of its row from the left
   (t = a = b is (t = a) = b), and a "." or "[" after "!" p belongs to p. */
%left BTOK_EQUAL BTOK_NOTEQUAL BTOK_LT BTOK_GT BTOK_LE BTOK_GE
%precedence BTOK_NOT
%precedence BTOK_DOT BTOK_LB

%type <node> module_list module module_signature formal_parameters module_body module_element
%type <node> var_declaration var_decl_list var_decl frozenvar_declaration ivar_declaration
%type <node> simple_var_decl_list simple_var_decl fun_declaration fun_decl_list fun_decl function_type
%type <node> domain_list define_declaration define_list mdefine_declaration mdefine_list
%type <node> array_expression array_expression_list array_element_list assign_declaration assign_list
%type <node> assignment init_declaration invar_declaration trans_declaration flow_declaration
%type <node> explicit_flow_declaration urgent_declaration fairness_declaration justice_declaration
%type <node> invarspec invar_spec_body ltlspec ltl_spec_body hreltlspec hreltl_spec_body
%type <node> constants_declaration constants_list predicate_declaration mirror_declaration
%type <node> sync_declaration sync_events weak_declaration can_do_clause can_do_arguments
%type <node> condition_clause event_declaration event_list
%type <node> declared_name variable_identifier dotted_name context_name type var_type module_type
%type <node> actual_parameters enum_list enum_value subrange signed_integer
%type <node> range_unary range_concat range_product range_sum range_shift
%type <node> basic_expression implies_expression iff_expression ite_expression or_expression
%type <node> and_expression temporal_binary temporal_unary temporal_prefix relation time_operator
%type <node> in_expression union_expression set_expression set_list integer_range shift_term sum_term
%type <node> product_term concat_term unary_term call_or_primary function_call argument_list primary
%type <node> case_list case_item constant
%type <node> simple_expression next_expression ltl_expression hreltl_expression flow_expression
%type <node> define_body command command_body predicate_list

%start begin

%%

/* ---- Modes ------------------------------------------------------------------- */

begin
  : module_mode module_list               { brelan_parsed_tree = $2; }
  | command_mode command                  { brelan_parsed_tree = $2; }
  | expression_mode ltl_expression        { brelan_parsed_tree = $2; }
  ;

module_mode
  : %empty {
      if (brelan_parse_mode_flag != 0) {
        brelan_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;
command_mode
  : %empty {
      if (brelan_parse_mode_flag != 1) {
        brelan_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;
expression_mode
  : %empty {
      if (brelan_parse_mode_flag != 2) {
        brelan_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ---- Modules --------------------------------------------------------------------- */

module_list
  : module                                { $$ = cons($1, Nil); }
  | module_list module                    { $$ = cons($2, $1); }
  ;
module
  : BTOK_MODULE module_signature module_body { $$ = lined(MODULE, $2, $3, $1); }
  ;
module_signature
  : BTOK_ATOM                             { $$ = fresh(MODTYPE, $1, Nil); }
  | BTOK_ATOM BTOK_LP BTOK_RP             { $$ = fresh(MODTYPE, $1, Nil); }
  | BTOK_ATOM BTOK_LP formal_parameters BTOK_RP { $$ = fresh(MODTYPE, $1, $3); }
  ;
formal_parameters
  : BTOK_ATOM                             { $$ = cons(uniquify($1), Nil); }
  | BTOK_EVENT                            { $$ = cons(event_symbol(), Nil); }
  | formal_parameters BTOK_COMMA BTOK_ATOM { $$ = cons(uniquify($3), $1); }
  | formal_parameters BTOK_COMMA BTOK_EVENT { $$ = cons(event_symbol(), $1); }
  ;
module_body
  : %empty                                { $$ = Nil; }
  | module_body module_element            { $$ = cons($2, $1); }
  ;
module_element
  : var_declaration | frozenvar_declaration | ivar_declaration | fun_declaration
  | assign_declaration | init_declaration | invar_declaration | trans_declaration
  | flow_declaration | explicit_flow_declaration | urgent_declaration | define_declaration
  | fairness_declaration | justice_declaration | invarspec | ltlspec | hreltlspec
  | constants_declaration | sync_declaration | weak_declaration | event_declaration
  | mdefine_declaration | predicate_declaration | mirror_declaration
  ;

/* ---- Declarations ------------------------------------------------------------------ */

var_declaration
  : BTOK_VAR                              { $$ = lined(VAR, Nil, Nil, $1); }
  | BTOK_VAR var_decl_list                { $$ = lined(VAR, $2, Nil, $1); }
  ;
var_decl_list
  : var_decl                              { $$ = cons($1, Nil); }
  | var_decl_list var_decl                { $$ = cons($2, $1); }
  ;
var_decl
  : declared_name BTOK_COLON var_type BTOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
frozenvar_declaration
  : BTOK_FROZENVAR simple_var_decl_list   { $$ = lined(FROZENVAR, $2, Nil, $1); }
  ;
ivar_declaration
  : BTOK_IVAR                             { $$ = lined(IVAR, Nil, Nil, $1); }
  | BTOK_IVAR simple_var_decl_list        { $$ = lined(IVAR, $2, Nil, $1); }
  ;
simple_var_decl_list
  : simple_var_decl                       { $$ = cons($1, Nil); }
  | simple_var_decl_list simple_var_decl  { $$ = cons($2, $1); }
  ;
simple_var_decl
  : declared_name BTOK_COLON type BTOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
fun_declaration
  : BTOK_FUN                              { $$ = lined(FUN, Nil, Nil, $1); }
  | BTOK_FUN fun_decl_list                { $$ = lined(FUN, $2, Nil, $1); }
  ;
fun_decl_list
  : fun_decl                              { $$ = cons($1, Nil); }
  | fun_decl_list fun_decl                { $$ = cons($2, $1); }
  | fun_decl_list error {
      /* A malformed declaration is skipped only by a lax parser. */
      if (!lax()) YYABORT;
      $$ = $1;
    }
  ;
fun_decl
  : declared_name BTOK_COLON function_type BTOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
function_type
  : domain_list BTOK_IMPLIES type         { $$ = lined(NFUNCTION_TYPE, reverse($1), $3, $2); }
  ;
domain_list
  : type                                  { $$ = cons($1, Nil); }
  | domain_list BTOK_TIMES type           { $$ = cons($3, $1); }
  ;

define_declaration
  : BTOK_DEFINE define_list               { $$ = lined(DEFINE, $2, Nil, $1); }
  ;
define_list
  : %empty                                { $$ = Nil; }
  | define_list declared_name BTOK_EQDEF define_body BTOK_SEMI { $$ = cons(lined(EQDEF, $2, $4, $3), $1); }
  ;
mdefine_declaration
  : BTOK_MDEFINE mdefine_list             { $$ = lined(DEFINE, $2, Nil, $1); }
  ;
mdefine_list
  : %empty                                { $$ = Nil; }
  | mdefine_list declared_name BTOK_EQDEF array_expression BTOK_SEMI {
      $$ = cons(lined(EQDEF, $2, $4, $3), $1);
    }
  ;
array_expression
  : BTOK_LB array_element_list BTOK_RB    { $$ = lined(ARRAY_DEF, $2, Nil, $1); }
  | BTOK_LB array_expression_list BTOK_RB { $$ = lined(ARRAY_DEF, $2, Nil, $1); }
  ;
array_expression_list
  : array_expression                      { $$ = cons($1, Nil); }
  | array_expression BTOK_COMMA array_expression_list { $$ = cons($1, $3); }
  ;
array_element_list
  : next_expression BTOK_COMMA array_element_list { $$ = cons($1, $3); }
  | next_expression                       { $$ = cons($1, Nil); }
  ;

assign_declaration
  : BTOK_ASSIGN assign_list               { $$ = lined(ASSIGN, $2, Nil, $1); }
  ;
assign_list
  : %empty                                { $$ = Nil; }
  | assign_list assignment                { $$ = fresh(AND, $1, $2); }
  ;
assignment
  : variable_identifier BTOK_EQDEF simple_expression BTOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | BTOK_SMALLINIT BTOK_LP variable_identifier BTOK_RP BTOK_EQDEF simple_expression BTOK_SEMI {
      $$ = lined(EQDEF, lined(SMALLINIT, $3, Nil, $1), $6, $5);
    }
  | BTOK_NEXT BTOK_LP variable_identifier BTOK_RP BTOK_EQDEF next_expression BTOK_SEMI {
      $$ = lined(EQDEF, lined(NEXT, $3, Nil, $1), $6, $5);
    }
  ;

init_declaration
  : BTOK_INIT simple_expression optional_semicolon { $$ = lined(INIT, $2, Nil, $1); }
  ;
invar_declaration
  : BTOK_INVAR simple_expression optional_semicolon { $$ = lined(INVAR, $2, Nil, $1); }
  ;
trans_declaration
  : BTOK_TRANS next_expression optional_semicolon { $$ = lined(TRANS, $2, Nil, $1); }
  ;
flow_declaration
  : BTOK_FLOW flow_expression optional_semicolon { $$ = lined(BRELAN_FLOW, $2, Nil, $1); }
  ;
explicit_flow_declaration
  : BTOK_EXPLICIT_FLOW next_expression optional_semicolon { $$ = lined(BRELAN_EXPLICIT_FLOW, $2, Nil, $1); }
  ;
urgent_declaration
  : BTOK_URGENT next_expression optional_semicolon { $$ = lined(BRELAN_URGENT, $2, Nil, $1); }
  ;
fairness_declaration
  : BTOK_FAIRNESS simple_expression optional_semicolon { $$ = lined(JUSTICE, $2, Nil, $1); }
  ;
justice_declaration
  : BTOK_JUSTICE simple_expression optional_semicolon { $$ = lined(JUSTICE, $2, Nil, $1); }
  ;

invarspec
  : BTOK_INVARSPEC invar_spec_body        { $$ = lined(INVARSPEC, $2, Nil, $1); }
  | BTOK_INVARSPEC BTOK_NAME variable_identifier BTOK_EQDEF invar_spec_body { $$ = lined(INVARSPEC, $5, $3, $1); }
  ;
invar_spec_body
  : next_expression optional_semicolon    { $$ = $1; }
  | next_expression BTOK_IN context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
ltlspec
  : BTOK_LTLSPEC ltl_spec_body            { $$ = lined(LTLSPEC, $2, Nil, $1); }
  | BTOK_LTLSPEC BTOK_NAME variable_identifier BTOK_EQDEF ltl_spec_body { $$ = lined(LTLSPEC, $5, $3, $1); }
  ;
ltl_spec_body
  : ltl_expression optional_semicolon     { $$ = $1; }
  | ltl_expression BTOK_IN context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;
hreltlspec
  : BTOK_HRELTLSPEC hreltl_spec_body      { $$ = lined(BRELAN_HRELTLSPEC, $2, Nil, $1); }
  | BTOK_HRELTLSPEC BTOK_NAME variable_identifier BTOK_EQDEF hreltl_spec_body {
      $$ = lined(BRELAN_HRELTLSPEC, $5, $3, $1);
    }
  ;
hreltl_spec_body
  : hreltl_expression optional_semicolon  { $$ = $1; }
  | hreltl_expression BTOK_IN context_name optional_semicolon { $$ = fresh(CONTEXT, $3, $1); }
  ;

constants_declaration
  : BTOK_CONSTANTS constants_list BTOK_SEMI { $$ = lined(CONSTANTS, $2, Nil, $1); }
  ;
constants_list
  : %empty                                { $$ = Nil; }
  | dotted_name                           { $$ = cons($1, Nil); }
  | constants_list BTOK_COMMA dotted_name { $$ = cons($3, $1); }
  ;
predicate_declaration
  : BTOK_PRED simple_expression optional_semicolon { $$ = brelan_make_pred($2, Nil, Nil, $1); }
  | BTOK_PRED BTOK_LB BTOK_NUMBER BTOK_RB simple_expression optional_semicolon {
      $$ = brelan_make_pred($5, Nil, $3, $1);
    }
  | BTOK_PRED BTOK_LT variable_identifier BTOK_GT BTOK_EQDEF simple_expression optional_semicolon {
      $$ = brelan_make_pred($6, $3, Nil, $1);
    }
  | BTOK_PRED BTOK_LB BTOK_NUMBER BTOK_RB BTOK_LT variable_identifier BTOK_GT BTOK_EQDEF simple_expression
      optional_semicolon {
      $$ = brelan_make_pred($9, $6, $3, $1);
    }
  ;
mirror_declaration
  : BTOK_MIRROR declared_name optional_semicolon { $$ = lined(MIRROR, $2, Nil, $1); }
  ;

sync_declaration
  : BTOK_SYNC dotted_name BTOK_COMMA dotted_name sync_events { $$ = lined(BRELAN_SYNC, cons($2, $4), $5, $1); }
  ;
sync_events
  : BTOK_EVENTS dotted_name BTOK_COMMA dotted_name condition_clause BTOK_SEMI {
      $$ = lined(BRELAN_EVENTS, cons($2, $4), $5, $1);
    }
  | BTOK_EVENTS dotted_name BTOK_COMMA dotted_name BTOK_SEMI { $$ = lined(BRELAN_EVENTS, cons($2, $4), Nil, $1); }
  ;
weak_declaration
  : BTOK_WEAK dotted_name BTOK_COMMA dotted_name can_do_clause { $$ = lined(BRELAN_WEAK, cons($2, $4), $5, $1); }
  ;
can_do_clause
  : BTOK_CAN_DO can_do_arguments condition_clause BTOK_SEMI { $$ = lined(BRELAN_CAN_DO, $2, $3, $1); }
  | BTOK_CAN_DO can_do_arguments BTOK_SEMI { $$ = lined(BRELAN_CAN_DO, $2, Nil, $1); }
  ;
can_do_arguments
  : BTOK_LP dotted_name BTOK_COMMA dotted_name BTOK_COMMA basic_expression BTOK_COMMA basic_expression BTOK_RP {
      $$ = cons(cons($2, $4), cons($6, $8));
    }
  ;
condition_clause
  : BTOK_CONDITION primary BTOK_COMMA primary { $$ = lined(BRELAN_CONDITION, cons($2, $4), Nil, $1); }
  | BTOK_CONDITION primary                { $$ = lined(BRELAN_CONDITION, $2, Nil, $1); }
  ;
event_declaration
  : BTOK_EVENT event_list BTOK_SEMI       { $$ = lined(BRELAN_EVENT, $2, Nil, $1); }
  ;
event_list
  : dotted_name                           { $$ = cons($1, Nil); }
  | event_list BTOK_COMMA dotted_name     { $$ = cons($3, $1); }
  ;
optional_semicolon
  : %empty
  | BTOK_SEMI
  ;

/* ---- Names and types --------------------------------------------------------------- */

declared_name
  : BTOK_ATOM                             { $$ = $1; }
  | declared_name BTOK_DOT BTOK_ATOM      { $$ = fresh(DOT, $1, $3); }
  | declared_name BTOK_DOT BTOK_NUMBER    { $$ = fresh(DOT, $1, $3); }
  | declared_name BTOK_LB signed_integer BTOK_RB { $$ = fresh(ARRAY, $1, $3); }
  ;
variable_identifier
  : BTOK_ATOM                             { $$ = $1; }
  | BTOK_SELF                             { $$ = fresh(SELF, Nil, Nil); }
  | variable_identifier BTOK_DOT BTOK_ATOM { $$ = fresh(DOT, $1, $3); }
  | variable_identifier BTOK_DOT BTOK_NUMBER { $$ = fresh(DOT, $1, $3); }
  | variable_identifier BTOK_LB simple_expression BTOK_RB { $$ = fresh(ARRAY, $1, $3); }
  ;
dotted_name
  : BTOK_ATOM                             { $$ = $1; }
  | dotted_name BTOK_DOT BTOK_ATOM        { $$ = lined(DOT, $1, $3, $2); }
  ;
context_name
  : BTOK_ATOM                             { $$ = uniquify($1); }
  | context_name BTOK_DOT BTOK_ATOM       { $$ = unique(DOT, $1, uniquify($3)); }
  | context_name BTOK_LB simple_expression BTOK_RB { $$ = unique(ARRAY, $1, $3); }
  ;

type
  : BTOK_BOOLEAN                          { $$ = fresh(BOOLEAN, Nil, Nil); }
  | BTOK_INTEGER                          { $$ = fresh(INT, Nil, Nil); }
  | BTOK_REAL                             { $$ = fresh(REAL, Nil, Nil); }
  | BTOK_CONTINUOUS                       { $$ = fresh(CONTINUOUS, Nil, Nil); }
  | BTOK_WORD BTOK_LB simple_expression BTOK_RB { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | BTOK_UNSIGNED BTOK_WORD BTOK_LB simple_expression BTOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | BTOK_SIGNED BTOK_WORD BTOK_LB simple_expression BTOK_RB { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | subrange                              { $$ = $1; }
  | BTOK_LCB enum_list BTOK_RCB           { $$ = lined(SCALAR, $2, Nil, $1); }
  | BTOK_ARRAY BTOK_WORD BTOK_LB simple_expression BTOK_RB BTOK_OF type {
      $$ = lined(WORDARRAY_TYPE, $4, $7, $1);
    }
  | BTOK_ARRAY subrange BTOK_OF type      { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  | BTOK_ARRAY BTOK_INTEGER BTOK_OF type  { $$ = lined(INTARRAY_TYPE, $4, Nil, $1); }
  ;
var_type
  : type                                  { $$ = $1; }
  | module_type                           { $$ = $1; }
  | BTOK_PROCESS module_type              { $$ = lined(PROCESS, $2, Nil, $1); }
  ;
module_type
  : BTOK_ATOM                             { $$ = fresh(MODTYPE, $1, Nil); }
  | BTOK_ATOM BTOK_LP BTOK_RP             { $$ = fresh(MODTYPE, $1, Nil); }
  | BTOK_ATOM BTOK_LP actual_parameters BTOK_RP { $$ = lined(MODTYPE, $1, $3, node_get_lineno($1)); }
  | BTOK_ARRAY subrange BTOK_OF module_type { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  ;
actual_parameters
  : next_expression                       { $$ = cons($1, Nil); }
  | actual_parameters BTOK_COMMA next_expression { $$ = cons($3, $1); }
  ;
enum_list
  : enum_value                            { $$ = cons(uniquify($1), Nil); }
  | enum_list BTOK_COMMA enum_value       { $$ = cons(uniquify($3), $1); }
  ;
enum_value
  : dotted_name | signed_integer | BTOK_FALSEEXP | BTOK_TRUEEXP
  ;
subrange
  : range_shift BTOK_TWODOTS range_shift  { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
signed_integer
  : BTOK_NUMBER                           { $$ = $1; }
  | BTOK_PLUS BTOK_NUMBER                 { $$ = $2; }
  | BTOK_MINUS BTOK_NUMBER {
      /* -(2^31 - 1) at the least: the scanner's numbers fit 31 bits. */
      setcar($2, NODE_FROM_INT(-node_get_int($2)));
      $$ = $2;
    }
  ;

/* The bounds of a subrange: the term levels without function calls. */
range_unary
  : primary                               { $$ = $1; }
  | BTOK_MINUS range_unary                { $$ = lined(UMINUS, $2, Nil, $1); }
  ;
range_concat
  : range_unary                           { $$ = $1; }
  | range_concat BTOK_CONCATENATION range_unary { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
range_product
  : range_concat                          { $$ = $1; }
  | range_product BTOK_TIMES range_concat { $$ = lined(TIMES, $1, $3, $2); }
  | range_product BTOK_DIVIDE range_concat { $$ = lined(DIVIDE, $1, $3, $2); }
  | range_product BTOK_MOD range_concat   { $$ = lined(MOD, $1, $3, $2); }
  ;
range_sum
  : range_product                         { $$ = $1; }
  | range_sum BTOK_PLUS range_product     { $$ = lined(PLUS, $1, $3, $2); }
  | range_sum BTOK_MINUS range_product    { $$ = lined(MINUS, $1, $3, $2); }
  ;
range_shift
  : range_sum                             { $$ = $1; }
  | range_shift BTOK_LSHIFT range_sum     { $$ = lined(LSHIFT, $1, $3, $2); }
  | range_shift BTOK_RSHIFT range_sum     { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

/* ---- Expressions, loosest binding first ------------------------------------------ */

basic_expression
  : implies_expression                    { $$ = $1; }
  ;
implies_expression
  : iff_expression                        { $$ = $1; }
  | iff_expression BTOK_IMPLIES implies_expression { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
iff_expression
  : ite_expression                        { $$ = $1; }
  | iff_expression BTOK_IFF ite_expression { $$ = lined(IFF, $1, $3, $2); }
  ;
ite_expression
  : or_expression                         { $$ = $1; }
  | or_expression BTOK_QUESTIONMARK basic_expression BTOK_COLON ite_expression {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
or_expression
  : and_expression                        { $$ = $1; }
  | or_expression BTOK_OR and_expression  { $$ = lined(OR, $1, $3, $2); }
  | or_expression BTOK_XOR and_expression { $$ = lined(XOR, $1, $3, $2); }
  | or_expression BTOK_XNOR and_expression { $$ = lined(XNOR, $1, $3, $2); }
  ;
and_expression
  : temporal_binary                       { $$ = $1; }
  | and_expression BTOK_AND temporal_binary { $$ = lined(AND, $1, $3, $2); }
  ;
temporal_binary
  : temporal_unary                        { $$ = $1; }
  | temporal_binary BTOK_UNTIL temporal_unary { $$ = lined(UNTIL, $1, $3, $2); }
  | temporal_binary BTOK_WEAK_UNTIL temporal_unary {
      $$ = lined(OR, lined(UNTIL, $1, $3, $2), lined(OP_GLOBAL, $1, Nil, $2), $2);
    }
  | temporal_binary BTOK_SINCE temporal_unary { $$ = lined(SINCE, $1, $3, $2); }
  | temporal_binary BTOK_RELEASES temporal_unary {
      $$ = lined(NOT, lined(UNTIL, neg($1), neg($3), $2), Nil, $2);
    }
  | temporal_binary BTOK_TRIGGERED temporal_unary {
      $$ = lined(NOT, lined(SINCE, neg($1), neg($3), $2), Nil, $2);
    }
  ;
temporal_unary
  : relation                              { $$ = $1; }
  | temporal_prefix                       { $$ = $1; }
  ;
temporal_prefix
  : BTOK_OP_NEXT temporal_unary           { $$ = lined(OP_NEXT, $2, Nil, $1); }
  | BTOK_OP_PREC temporal_unary           { $$ = lined(OP_PREC, $2, Nil, $1); }
  | BTOK_OP_NOTPRECNOT temporal_unary     { $$ = lined(OP_NOTPRECNOT, $2, Nil, $1); }
  | BTOK_OP_GLOBAL temporal_unary         { $$ = lined(OP_GLOBAL, $2, Nil, $1); }
  | BTOK_OP_HISTORICAL temporal_unary     { $$ = lined(OP_HISTORICAL, $2, Nil, $1); }
  | BTOK_OP_FUTURE temporal_unary         { $$ = lined(OP_FUTURE, $2, Nil, $1); }
  | BTOK_OP_ONCE temporal_unary           { $$ = lined(OP_ONCE, $2, Nil, $1); }
  | BTOK_NOT temporal_prefix              { $$ = lined(NOT, $2, Nil, $1); }
  | BTOK_STEP                             { $$ = $1; }
  | BTOK_CHANGE BTOK_LP relation BTOK_RP {
      $$ = lined(NOTEQUAL, $3, lined(NEXT, $3, Nil, $1), $1);
    }
  | BTOK_FALL BTOK_LP relation BTOK_RP {
      node_ptr next_true = lined(NEXT, lined(TRUE, Nil, Nil, $1), Nil, $1);
      $$ = lined(AND, $3, lined(AND, next_true, lined(NOT, lined(NEXT, $3, Nil, $1), Nil, $1), $1), $1);
    }
  | BTOK_RISE BTOK_LP relation BTOK_RP {
      $$ = lined(AND, lined(NOT, $3, Nil, $1), lined(NEXT, $3, Nil, $1), $1);
    }
  ;
relation
  : in_expression                         { $$ = $1; }
  | relation BTOK_EQUAL in_expression     { $$ = lined(EQUAL, $1, $3, $2); }
  | relation BTOK_NOTEQUAL in_expression  { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relation BTOK_LT in_expression        { $$ = lined(LT, $1, $3, $2); }
  | relation BTOK_GT in_expression        { $$ = lined(GT, $1, $3, $2); }
  | relation BTOK_LE in_expression        { $$ = lined(LE, $1, $3, $2); }
  | relation BTOK_GE in_expression        { $$ = lined(GE, $1, $3, $2); }
  | relation BTOK_EQUAL time_operator     { $$ = lined(EQUAL, $1, $3, $2); }
  | relation BTOK_NOTEQUAL time_operator  { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relation BTOK_LT time_operator        { $$ = lined(LT, $1, $3, $2); }
  | relation BTOK_GT time_operator        { $$ = lined(GT, $1, $3, $2); }
  | relation BTOK_LE time_operator        { $$ = lined(LE, $1, $3, $2); }
  | relation BTOK_GE time_operator        { $$ = lined(GE, $1, $3, $2); }
  | time_operator BTOK_EQUAL relation     { $$ = lined(EQUAL, $1, $3, $2); }
  | time_operator BTOK_NOTEQUAL relation  { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | time_operator BTOK_LT relation        { $$ = lined(LT, $1, $3, $2); }
  | time_operator BTOK_GT relation        { $$ = lined(GT, $1, $3, $2); }
  | time_operator BTOK_LE relation        { $$ = lined(LE, $1, $3, $2); }
  | time_operator BTOK_GE relation        { $$ = lined(GE, $1, $3, $2); }
  ;
time_operator
  : BTOK_TIME_UNTIL BTOK_LP basic_expression BTOK_RP { $$ = lined(HRELTL_TIME_UNTIL, $3, Nil, $1); }
  | BTOK_TIME_SINCE BTOK_LP basic_expression BTOK_RP { $$ = lined(HRELTL_TIME_SINCE, $3, Nil, $1); }
  ;
in_expression
  : union_expression                      { $$ = $1; }
  | in_expression BTOK_SETIN union_expression { $$ = lined(SETIN, $1, $3, $2); }
  ;
union_expression
  : set_expression                        { $$ = $1; }
  | union_expression BTOK_UNION set_expression { $$ = lined(UNION, $1, $3, $2); }
  ;
set_expression
  : shift_term                            { $$ = $1; }
  | integer_range                         { $$ = $1; }
  | BTOK_LCB set_list BTOK_RCB            { $$ = $2; }
  ;
set_list
  : basic_expression                      { $$ = $1; }
  | set_list BTOK_COMMA basic_expression  { $$ = lined(UNION, $1, $3, $2); }
  ;
integer_range
  : signed_integer BTOK_TWODOTS signed_integer { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
shift_term
  : sum_term                              { $$ = $1; }
  | shift_term BTOK_LSHIFT sum_term       { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift_term BTOK_RSHIFT sum_term       { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
sum_term
  : product_term                          { $$ = $1; }
  | sum_term BTOK_PLUS product_term       { $$ = lined(PLUS, $1, $3, $2); }
  | sum_term BTOK_MINUS product_term      { $$ = lined(MINUS, $1, $3, $2); }
  ;
product_term
  : concat_term                           { $$ = $1; }
  | product_term BTOK_TIMES concat_term   { $$ = lined(TIMES, $1, $3, $2); }
  | product_term BTOK_DIVIDE concat_term  { $$ = lined(DIVIDE, $1, $3, $2); }
  | product_term BTOK_MOD concat_term     { $$ = lined(MOD, $1, $3, $2); }
  ;
concat_term
  : unary_term                            { $$ = $1; }
  | concat_term BTOK_CONCATENATION call_or_primary { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
unary_term
  : call_or_primary                       { $$ = $1; }
  | BTOK_MINUS unary_term                 { $$ = lined(UMINUS, $2, Nil, $1); }
  ;
call_or_primary
  : primary                               { $$ = $1; }
  | function_call                         { $$ = $1; }
  ;
function_call
  : BTOK_SIN BTOK_LP basic_expression BTOK_RP { $$ = lined(MATH_SIN, $3, Nil, $1); }
  | BTOK_COS BTOK_LP basic_expression BTOK_RP { $$ = lined(MATH_COS, $3, Nil, $1); }
  | BTOK_TAN BTOK_LP basic_expression BTOK_RP { $$ = lined(MATH_TAN, $3, Nil, $1); }
  | BTOK_LN BTOK_LP basic_expression BTOK_RP { $$ = lined(MATH_LN, $3, Nil, $1); }
  | BTOK_EXP BTOK_LP basic_expression BTOK_RP { $$ = lined(MATH_EXP, $3, Nil, $1); }
  | BTOK_POW BTOK_LP basic_expression BTOK_COMMA simple_expression BTOK_RP { $$ = lined(MATH_POW, $3, $5, $1); }
  | call_or_primary BTOK_LP argument_list BTOK_RP {
      const int k = node_get_type($1);
      if (k != ATOM && k != DOT && k != SELF) {
        brelan_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(NFUNCTION, $1, reverse($3), $2);
    }
  ;
argument_list
  : basic_expression                      { $$ = cons($1, Nil); }
  | argument_list BTOK_COMMA basic_expression { $$ = cons($3, $1); }
  ;

primary
  : constant                              { $$ = $1; }
  | BTOK_ATOM                             { $$ = $1; }
  | BTOK_SELF                             { $$ = fresh(SELF, Nil, Nil); }
  | BTOK_EVENT                            { $$ = event_symbol(); }
  | BTOK_GLOBAL_TIME_EVENT                { $$ = brelan_utils_get_global_time_symbol(env()); }
  | BTOK_DELTA                            { $$ = sym_intern(env(), "delta"); }
  | primary BTOK_DOT BTOK_ATOM {
      if (!is_name($1)) {
        brelan_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary BTOK_DOT BTOK_EVENT {
      if (!is_name($1)) {
        brelan_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, event_symbol(), $2);
    }
  | primary BTOK_DOT BTOK_NUMBER {
      if (!is_name($1)) {
        brelan_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary BTOK_LB next_expression BTOK_RB {
      if (!is_indexable($1)) {
        brelan_yyerror_lined("incorrect ARRAY expression", $2);
        YYABORT;
      }
      $$ = lined(ARRAY, $1, $3, $2);
    }
  | primary BTOK_LB simple_expression BTOK_COLON simple_expression BTOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | BTOK_LP basic_expression BTOK_RP      { $$ = $2; }
  | BTOK_ABS BTOK_LP basic_expression BTOK_RP {
      node_ptr zero = lined(NUMBER, NODE_FROM_INT(0), Nil, $1);
      $$ = lined(IFTHENELSE, lined(COLON, lined(GE, $3, zero, $1), $3, $1), lined(UMINUS, $3, Nil, $1), $1);
    }
  | BTOK_MIN BTOK_LP basic_expression BTOK_COMMA basic_expression BTOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $3, $1), $5, $1);
    }
  | BTOK_MAX BTOK_LP basic_expression BTOK_COMMA basic_expression BTOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $5, $1), $3, $1);
    }
  | BTOK_NOT primary                      { $$ = lined(NOT, $2, Nil, $1); }
  | BTOK_BOOL BTOK_LP basic_expression BTOK_RP { $$ = lined(CAST_BOOL, $3, Nil, $1); }
  | BTOK_WORD1 BTOK_LP basic_expression BTOK_RP { $$ = lined(CAST_WORD1, $3, Nil, $1); }
  | BTOK_NEXT BTOK_LP basic_expression BTOK_RP { $$ = lined(NEXT, $3, Nil, $1); }
  | BTOK_DER BTOK_LP variable_identifier BTOK_RP { $$ = lined(BRELAN_DERIVATIVE, $3, Nil, $1); }
  | BTOK_SIGNED BTOK_LP basic_expression BTOK_RP { $$ = lined(CAST_SIGNED, $3, Nil, $1); }
  | BTOK_UNSIGNED BTOK_LP basic_expression BTOK_RP { $$ = lined(CAST_UNSIGNED, $3, Nil, $1); }
  | BTOK_EXTEND BTOK_LP basic_expression BTOK_COMMA basic_expression BTOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | BTOK_RESIZE BTOK_LP basic_expression BTOK_COMMA basic_expression BTOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | BTOK_CASE case_list BTOK_ESAC         { $$ = $2; }
  | BTOK_READ BTOK_LP simple_expression BTOK_COMMA simple_expression BTOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | BTOK_WRITE BTOK_LP simple_expression BTOK_COMMA simple_expression BTOK_COMMA simple_expression BTOK_RP {
      $$ = lined(WAWRITE, $3, fresh(WAWRITE, $5, $7), $1);
    }
  | BTOK_CONSTARRAY BTOK_LP BTOK_TYPEOF BTOK_LP variable_identifier BTOK_RP BTOK_COMMA basic_expression BTOK_RP {
      $$ = lined(CONST_ARRAY, fresh(TYPEOF, $5, Nil), $8, $1);
    }
  | BTOK_FLOOR BTOK_LP basic_expression BTOK_RP { $$ = lined(FLOOR, $3, Nil, $1); }
  ;
case_list
  : case_item {
      auto* errmgr = MarvoEnv_get_error_mgr(env());
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                                  FAILURE_CASE_NOT_EXHAUSTIVE, brelan_yylineno));
    }
  | case_item case_list                   { $$ = fresh(CASE, $1, $2); }
  ;
case_item
  : basic_expression BTOK_COLON basic_expression BTOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
constant
  : BTOK_FALSEEXP                         { $$ = $1; }
  | BTOK_TRUEEXP                          { $$ = $1; }
  | BTOK_PI                               { $$ = $1; }
  | BTOK_UWCONST BTOK_LP simple_expression BTOK_COMMA shift_term BTOK_RP { $$ = lined(UWCONST, $3, $5, $1); }
  | BTOK_SWCONST BTOK_LP simple_expression BTOK_COMMA shift_term BTOK_RP { $$ = lined(SWCONST, $3, $5, $1); }
  | BTOK_SIZEOF BTOK_LP next_expression BTOK_RP { $$ = lined(WSIZEOF, $3, Nil, $1); }
  | BTOK_TOINT BTOK_LP next_expression BTOK_RP { $$ = lined(CAST_TOINT, $3, Nil, $1); }
  | BTOK_NUMBER                           { $$ = $1; }
  | BTOK_PLUS BTOK_NUMBER                 { $$ = $2; }
  | BTOK_NUMBER_WORD                      { $$ = $1; }
  | BTOK_NUMBER_FRAC                      { $$ = $1; }
  | BTOK_NUMBER_EXP                       { $$ = $1; }
  | BTOK_NUMBER_REAL                      { $$ = $1; }
  ;

/* ---- Expression contexts ------------------------------------------------------------ */

simple_expression : basic_expression { CHECK_EXP($1, BRELAN_MASK_SIMPLE); $$ = $1; } ;
next_expression   : basic_expression { CHECK_EXP($1, BRELAN_MASK_NEXT); $$ = $1; } ;
ltl_expression    : basic_expression { CHECK_EXP($1, BRELAN_MASK_LTL); $$ = $1; } ;
hreltl_expression : basic_expression { CHECK_EXP($1, BRELAN_MASK_HRELTL); $$ = $1; } ;
flow_expression   : basic_expression { CHECK_EXP($1, BRELAN_MASK_FLOW); $$ = $1; } ;
define_body       : basic_expression { CHECK_EXP($1, BRELAN_MASK_DEFINE); $$ = $1; } ;

/* ---- Commands ----------------------------------------------------------------------- */

command
  : command_body                          { $$ = $1; }
  | error BTOK_SEMI                       { YYABORT; }
  | error                                 { YYABORT; }
  ;
command_body
  : BTOK_INIT simple_expression BTOK_SEMI { $$ = lined(INIT, $2, Nil, $1); }
  | BTOK_FAIRNESS simple_expression BTOK_SEMI { $$ = lined(JUSTICE, $2, Nil, $1); }
  | BTOK_TRANS next_expression BTOK_SEMI  { $$ = lined(TRANS, $2, Nil, $1); }
  | BTOK_CONSTRAINT simple_expression BTOK_SEMI { $$ = lined(CONSTRAINT, $2, Nil, $1); }
  | BTOK_SIMPWFF invar_spec_body          { $$ = lined(SIMPWFF, command_context($2), Nil, $1); }
  | BTOK_LTLWFF ltl_spec_body             { $$ = lined(LTLWFF, command_context($2), Nil, $1); }
  | BTOK_HRELTLWFF hreltl_spec_body       { $$ = lined(BRELAN_HRELTLWFF, command_context($2), Nil, $1); }
  | BTOK_PREDICATES predicate_list        { $$ = lined(PREDS_LIST, $2, Nil, $1); }
  ;
predicate_list
  : predicate_declaration                 { $$ = cons($1, Nil); }
  | predicate_list predicate_declaration  { $$ = cons($2, $1); }
  ;

%%
