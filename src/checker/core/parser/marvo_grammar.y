/* Grammar of the model language: models, commands and bare expressions. */
%code requires {
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
}

%code {
#include <cstdio>
#include <cstring>

#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_int.h"
#include "checker/core/parser/psl_handover.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

/* Stacks start with 200 entries and double as needed; grown stacks come
   from the recorded heap, so that a report unwinding through the parser
   leaves none behind. */
#include "checker/core/parser/parser_stack.h"
#define YYMALLOC ParserStack_alloc
#define YYFREE ParserStack_free
#define YYINITDEPTH 200
#define YYMAXDEPTH 2147483647

namespace {

NodeMgr_ptr nodes() {
  return MarvoEnv_get_node_mgr(__marvo_parser_env__);
}
OptsHandler_ptr options() {
  return MarvoEnv_get_opts_handler(__marvo_parser_env__);
}

/* Node kinds of the model language are ints; nodes store them in 16 bits. */
node_ptr lined(int kind, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(), kind, l, r, line);
}
node_ptr fresh(int kind, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes(), kind, l, r); }
node_ptr unique(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes(), kind, l, r); }
node_ptr cons(node_ptr e, node_ptr rest) { return NodeMgr_cons(nodes(), e, rest); }

/* The hash-consed copy of a fresh node, which is released. */
node_ptr uniquify(node_ptr n) {
  node_ptr u = NodeMgr_find_atom(nodes(), n);
  NodeMgr_free_node(nodes(), n);
  return u;
}

/* The wrapped body of the formula commands. */
node_ptr command_context(node_ptr body) {
  if (body != Nil && node_get_type(body) == CONTEXT) {
    node_ptr ctx = CompileFlatten_concat_contexts(__marvo_parser_env__, Nil, car(body));
    return unique(CONTEXT, ctx, cdr(body));
  }
  return unique(CONTEXT, Nil, body);
}

/* The inner negations of "V" and "T", at the operand's own line. */
node_ptr neg(node_ptr p) { return NodeMgr_new_lined_node(nodes(), NOT, p, Nil, node_get_lineno(p)); }



}  // namespace

#define CHECK_EXP(e, mask)               \
  do {                                   \
    if (!isCorrectExp((e), (mask))) YYABORT; \
  } while (0)
}

%define api.prefix {marvo_yy}
%define parse.error simple
%expect 3

%union {
  int lineno;
  node_ptr node;
}

/* Keywords and punctuation: the line of the token. */
%token <lineno> TOK_TIME_DOMAIN TOK_MODULE TOK_PROCESS TOK_DEFINE TOK_MDEFINE TOK_VAR TOK_FUN
%token <lineno> TOK_FROZENVAR TOK_IVAR TOK_INIT TOK_TRANS TOK_INVAR TOK_URGENT TOK_SPEC
%token <lineno> TOK_CTLSPEC TOK_LTLSPEC TOK_PSLSPEC TOK_COMPUTE TOK_INVARSPEC TOK_NAME
%token <lineno> TOK_CONSTRAINT TOK_ITYPE TOK_CONSTANTS TOK_SIMPWFF TOK_NEXTWFF TOK_CTLWFF
%token <lineno> TOK_LTLWFF TOK_COMPWFF TOK_COMPID TOK_INCONTEXT TOK_FAIRNESS TOK_JUSTICE
%token <lineno> TOK_COMPASSION TOK_ISA TOK_ASSIGN TOK_ARRAY TOK_BOOL TOK_OF TOK_BOOLEAN
%token <lineno> TOK_INTEGER TOK_REAL TOK_CLOCK TOK_WORD1 TOK_WORD TOK_NONCONTINUOUS
%token <lineno> TOK_SIGNED TOK_UNSIGNED TOK_EXTEND TOK_UWCONST TOK_SWCONST TOK_WRESIZE
%token <lineno> TOK_WSIZEOF TOK_CAST_TOINT TOK_COUNT TOK_FLOOR TOK_WAREAD TOK_WAWRITE
%token <lineno> TOK_EX TOK_AX TOK_EF TOK_AF TOK_EG TOK_AG TOK_EE TOK_OP_FUTURE TOK_OP_ONCE
%token <lineno> TOK_OP_GLOBAL TOK_OP_HISTORICAL TOK_OP_NEXT TOK_OP_PREC TOK_OP_NOTPRECNOT
%token <lineno> TOK_OP_NEXT_TILDE TOK_OP_PREC_TILDE TOK_AA TOK_UNTIL TOK_SINCE TOK_RELEASES
%token <lineno> TOK_TRIGGERED TOK_BUNTIL TOK_EBF TOK_ABF TOK_EBG TOK_ABG TOK_KNOWS TOK_MMIN
%token <lineno> TOK_MMAX TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_TIME_UNTIL
%token <lineno> TOK_TIME_SINCE TOK_AT_NEXT TOK_AT_LAST TOK_CASE TOK_ESAC TOK_EQDEF TOK_PLUS
%token <lineno> TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_MOD TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LE TOK_GE TOK_LT TOK_GT TOK_NEXT
%token <lineno> TOK_SMALLINIT TOK_SELF TOK_UNION TOK_SETIN TOK_ABS TOK_MIN TOK_MAX TOK_TWODOTS
%token <lineno> TOK_DOT TOK_IMPLIES TOK_IFF TOK_OR TOK_AND TOK_XOR TOK_XNOR TOK_NOT
%token <lineno> TOK_QUESTIONMARK TOK_COMMA TOK_COLON TOK_SEMI TOK_CONCATENATION TOK_SIN TOK_COS
%token <lineno> TOK_TAN TOK_LN TOK_EXP TOK_POW TOK_ASIN TOK_ACOS TOK_ATAN TOK_SQRT TOK_PRED
%token <lineno> TOK_PREDSLIST TOK_MIRROR TOK_DEFINE_PROPERTY TOK_INITIALLY_OCCURS
%token <lineno> TOK_INITIALLY_HOLDS TOK_INITIALLY_OCCURS_AFTER TOK_INITIALLY_HOLDS_AFTER
%token <lineno> TOK_ALWAYS_OCCURS_AFTER TOK_ALWAYS_HOLDS_AFTER TOK_DELAY_EVENT TOK_PARSYNTH
%token <lineno> TOK_MONOPOS TOK_MONONEG TOK_VALID TOK_SAT TOK_KLTLPROBLEM TOK_RECALL TOK_AGENT
%token <lineno> TOK_CONSTARRAY TOK_TYPEOF
/* Tokens carrying a node. */
%token <node> TOK_FALSEEXP TOK_TRUEEXP TOK_TIME TOK_PI TOK_PLUS_INF
%token <node> TOK_ATOM TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC TOK_NUMBER_REAL TOK_NUMBER_EXP

%type <node> model module_seq module_def module_head formal_params module_body module_item
%type <node> var_section frozenvar_section ivar_section fun_section var_decls var_decl
%type <node> frozenvar_decls frozenvar_decl ivar_decls ivar_decl fun_decls fun_decl
%type <node> fun_signature fun_arg_types define_section define_items define_item
%type <node> mdefine_section mdefine_items array_value array_value_list array_elements
%type <node> assign_section assign_items assign_item init_section invar_section trans_section
%type <node> urgent_section fairness_section justice_section compassion_section isa_item
%type <node> constants_section constant_names mirror_item predicate_item decl_name name_ref
%type <node> dotted_name context_name
%type <node> expr expr_implies expr_iff expr_ite expr_or expr_and expr_ltl_infix
%type <node> expr_ltl_operand expr_ltl_unary expr_ctl_operand expr_ctl expr_ctl_path
%type <node> path_iff path_or path_and expr_rel expr_in expr_union expr_set set_items
%type <node> expr_shift expr_add expr_mul expr_concat expr_neg expr_not expr_operand expr_basic
%type <node> expr_primary count_args case_body case_item_rule expr_constant const_natural
%type <node> expr_call function_args int_range const_integer
%type <node> bound_range bound_shift bound_add bound_mul bound_concat bound_neg bound_not
%type <node> type_spec var_type enum_values enum_value module_instance instance_args
%type <node> simple_expr next_expr ctl_expr ltl_expr kltl_expr
%type <node> next_body ctl_body ltl_body simple_body compute_body minmax_expr
%type <node> invarspec_item ctlspec_item ltlspec_item compute_item pslspec_item
%type <node> define_property_item pattern pattern_event parsynth_item parsynth_body
%type <node> parsynth_problem synth_options_opt synth_options synth_option
%type <node> kltlproblem_item kltlproblem_body kltlproblem_def recall_clause agent_defs
%type <node> agent_def observed_vars kltl_spec_clause command command_item predicate_items
%type <node> predicate_or_mirror
%type <lineno> spec_keyword

%start start

%%

/* ---- Modes ---------------------------------------------------------- */

start
  : model_mode_check model                { parsed_tree = $2; }
  | command_mode_check command            { parsed_tree = $2; }
  | expression_mode_check ltl_expr        { parsed_tree = $2; }
  ;

model_mode_check
  : %empty {
      if (parse_mode_flag != 0) {
        marvo_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;

command_mode_check
  : %empty {
      if (parse_mode_flag != 1) {
        marvo_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;

expression_mode_check
  : %empty {
      if (parse_mode_flag != 2) {
        marvo_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ---- Model and modules -------------------------------------------------- */

model
  : time_domain_opt module_seq            { $$ = $2; }
  ;

time_domain_opt
  : %empty {
      auto* strings = MarvoEnv_get_string_mgr(__marvo_parser_env__);
      set_time_domain(fresh(ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, "none")), Nil));
    }
  | TOK_TIME_DOMAIN TOK_ATOM              { set_time_domain($2); }
  ;

module_seq
  : module_def                            { $$ = cons($1, Nil); }
  | module_seq module_def                 { $$ = cons($2, $1); }
  ;

module_def
  : TOK_MODULE module_head module_body    { $$ = lined(MODULE, $2, $3, $1); }
  ;

module_head
  : TOK_ATOM                              { $$ = fresh(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP TOK_RP                { $$ = fresh(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP formal_params TOK_RP  { $$ = fresh(MODTYPE, $1, $3); }
  ;

formal_params
  : TOK_ATOM                              { $$ = cons(uniquify($1), Nil); }
  | formal_params TOK_COMMA TOK_ATOM      { $$ = cons(uniquify($3), $1); }
  ;

module_body
  : %empty                                { $$ = Nil; }
  | module_body module_item               { $$ = cons($2, $1); }
  | module_body error semi_opt {
      if (!OptsHandler_get_bool_option_value(options(), "parser_is_lax")) YYABORT;
      $$ = $1;
    }
  ;

semi_opt
  : %empty
  | TOK_SEMI
  ;

module_item
  : isa_item | var_section | frozenvar_section | ivar_section | fun_section
  | assign_section | init_section | invar_section | trans_section | urgent_section
  | define_section | mdefine_section | fairness_section | justice_section
  | compassion_section | invarspec_item | ctlspec_item | ltlspec_item | pslspec_item
  | compute_item | constants_section | predicate_item | mirror_item
  | define_property_item | parsynth_item | kltlproblem_item
  ;

/* ---- Variables and functions ---------------------------------------------- */

var_section
  : TOK_VAR                               { $$ = lined(VAR, Nil, Nil, $1); }
  | TOK_VAR var_decls                     { $$ = lined(VAR, $2, Nil, $1); }
  ;
frozenvar_section
  : TOK_FROZENVAR                         { $$ = lined(FROZENVAR, Nil, Nil, $1); }
  | TOK_FROZENVAR frozenvar_decls         { $$ = lined(FROZENVAR, $2, Nil, $1); }
  ;
ivar_section
  : TOK_IVAR                              { $$ = lined(IVAR, Nil, Nil, $1); }
  | TOK_IVAR ivar_decls                   { $$ = lined(IVAR, $2, Nil, $1); }
  ;
fun_section
  : TOK_FUN                               { $$ = lined(FUN, Nil, Nil, $1); }
  | TOK_FUN fun_decls                     { $$ = lined(FUN, $2, Nil, $1); }
  ;

var_decls
  : var_decl                              { $$ = cons($1, Nil); }
  | var_decls var_decl                    { $$ = cons($2, $1); }
  ;
frozenvar_decls
  : frozenvar_decl                        { $$ = cons($1, Nil); }
  | frozenvar_decls frozenvar_decl        { $$ = cons($2, $1); }
  ;
ivar_decls
  : ivar_decl                             { $$ = cons($1, Nil); }
  | ivar_decls ivar_decl                  { $$ = cons($2, $1); }
  ;
fun_decls
  : fun_decl                              { $$ = cons($1, Nil); }
  | fun_decls fun_decl                    { $$ = cons($2, $1); }
  ;

var_decl
  : decl_name TOK_COLON var_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  | decl_name TOK_COLON type_spec TOK_NONCONTINUOUS TOK_SEMI {
      $$ = lined(COLON, $1, lined(NONCONTINUOUS, $3, Nil, $5), $2);
    }
  ;
frozenvar_decl
  : decl_name TOK_COLON type_spec TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
ivar_decl
  : decl_name TOK_COLON type_spec TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
fun_decl
  : decl_name TOK_COLON fun_signature TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;
fun_signature
  : fun_arg_types TOK_IMPLIES type_spec   { $$ = lined(NFUNCTION_TYPE, reverse($1), $3, $2); }
  ;
fun_arg_types
  : type_spec                             { $$ = cons($1, Nil); }
  | fun_arg_types TOK_TIMES type_spec     { $$ = cons($3, $1); }
  ;

/* ---- DEFINE sections -------------------------------------------------------- */

define_section
  : TOK_DEFINE define_items               { $$ = lined(DEFINE, $2, Nil, $1); }
  ;
define_items
  : %empty                                { $$ = Nil; }
  | define_items define_item              { $$ = cons($2, $1); }
  ;
define_item
  : decl_name TOK_EQDEF next_expr TOK_SEMI   { $$ = lined(EQDEF, $1, $3, $2); }
  | decl_name TOK_EQDEF array_value TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  ;
mdefine_section
  : TOK_MDEFINE mdefine_items             { $$ = lined(DEFINE, $2, Nil, $1); }
  ;
mdefine_items
  : %empty                                { $$ = Nil; }
  | mdefine_items decl_name TOK_EQDEF array_value TOK_SEMI {
      $$ = cons(lined(EQDEF, $2, $4, $3), $1);
    }
  ;
array_value
  : TOK_LB array_elements TOK_RB          { $$ = lined(ARRAY_DEF, $2, Nil, $1); }
  | TOK_LB array_value_list TOK_RB        { $$ = lined(ARRAY_DEF, $2, Nil, $1); }
  ;
array_value_list
  : array_value                           { $$ = cons($1, Nil); }
  | array_value TOK_COMMA array_value_list { $$ = cons($1, $3); }
  ;
array_elements
  : next_expr                             { $$ = cons($1, Nil); }
  | next_expr TOK_COMMA array_elements    { $$ = cons($1, $3); }
  ;

/* ---- Assignments and constraints --------------------------------------------- */

assign_section
  : TOK_ASSIGN assign_items               { $$ = lined(ASSIGN, $2, Nil, $1); }
  ;
assign_items
  : %empty                                { $$ = Nil; }
  | assign_items assign_item              { $$ = fresh(AND, $1, $2); }
  ;
assign_item
  : name_ref TOK_EQDEF simple_expr TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | TOK_SMALLINIT TOK_LP name_ref TOK_RP TOK_EQDEF simple_expr TOK_SEMI {
      $$ = lined(EQDEF, lined(SMALLINIT, $3, Nil, $1), $6, $5);
    }
  | TOK_NEXT TOK_LP simple_expr TOK_RP TOK_EQDEF next_expr TOK_SEMI {
      $$ = lined(EQDEF, lined(NEXT, $3, Nil, $1), $6, $5);
    }
  ;
init_section
  : TOK_INIT simple_expr semi_opt         { $$ = lined(INIT, $2, Nil, $1); }
  ;
invar_section
  : TOK_INVAR simple_expr semi_opt        { $$ = lined(INVAR, $2, Nil, $1); }
  ;
trans_section
  : TOK_TRANS next_expr semi_opt          { $$ = lined(TRANS, $2, Nil, $1); }
  ;
urgent_section
  : TOK_URGENT next_expr semi_opt         { $$ = lined(URGENT, $2, Nil, $1); }
  ;
fairness_section
  : TOK_FAIRNESS simple_expr semi_opt     { $$ = lined(JUSTICE, $2, Nil, $1); }
  ;
justice_section
  : TOK_JUSTICE simple_expr semi_opt      { $$ = lined(JUSTICE, $2, Nil, $1); }
  ;
compassion_section
  : TOK_COMPASSION TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP semi_opt {
      $$ = lined(COMPASSION, cons($3, $5), Nil, $1);
    }
  ;

/* ---- Other module items --------------------------------------------------------- */

isa_item
  : TOK_ISA TOK_ATOM                      { $$ = fresh(ISA, $2, Nil); }
  ;
constants_section
  : TOK_CONSTANTS constant_names TOK_SEMI { $$ = lined(CONSTANTS, $2, Nil, $1); }
  ;
constant_names
  : %empty                                { $$ = Nil; }
  | dotted_name                           { $$ = cons($1, Nil); }
  | constant_names TOK_COMMA dotted_name  { $$ = cons($3, $1); }
  ;
mirror_item
  : TOK_MIRROR decl_name semi_opt         { $$ = lined(MIRROR, $2, Nil, $1); }
  ;
predicate_item
  : TOK_PRED simple_expr semi_opt         { $$ = marvo_make_pred($2, Nil, Nil, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expr semi_opt {
      $$ = marvo_make_pred($5, Nil, $3, $1);
    }
  | TOK_PRED TOK_LT name_ref TOK_GT TOK_EQDEF simple_expr semi_opt {
      $$ = marvo_make_pred($6, $3, Nil, $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT name_ref TOK_GT TOK_EQDEF simple_expr semi_opt {
      $$ = marvo_make_pred($9, $6, $3, $1);
    }
  | TOK_PRED name_ref TOK_EQDEF simple_expr semi_opt {
      $$ = marvo_make_pred($4, $2, Nil, $1);
    }
  ;

/* ---- Names ----------------------------------------------------------------------- */

decl_name
  : TOK_ATOM                              { $$ = $1; }
  | decl_name TOK_DOT TOK_ATOM            { $$ = fresh(DOT, $1, $3); }
  | decl_name TOK_DOT TOK_NUMBER          { $$ = fresh(DOT, $1, $3); }
  | decl_name TOK_LB TOK_NUMBER TOK_RB    { $$ = fresh(ARRAY, $1, $3); }
  | decl_name TOK_LB TOK_MINUS TOK_NUMBER TOK_RB {
      $$ = fresh(ARRAY, $1, lined(NUMBER, NODE_FROM_INT(-node_get_int($4)), Nil, $3));
    }
  ;
name_ref
  : TOK_ATOM                              { $$ = $1; }
  | TOK_SELF                              { $$ = fresh(SELF, Nil, Nil); }
  | name_ref TOK_DOT TOK_ATOM             { $$ = fresh(DOT, $1, $3); }
  | name_ref TOK_DOT TOK_NUMBER           { $$ = fresh(DOT, $1, $3); }
  | name_ref TOK_LB next_expr TOK_RB      { $$ = fresh(ARRAY, $1, $3); }
  | name_ref TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  ;
dotted_name
  : TOK_ATOM                              { $$ = $1; }
  | dotted_name TOK_DOT TOK_ATOM          { $$ = lined(DOT, $1, $3, $2); }
  ;
context_name
  : TOK_ATOM                              { $$ = uniquify($1); }
  | context_name TOK_DOT TOK_ATOM         { $$ = unique(DOT, $1, $3); }
  | context_name TOK_LB simple_expr TOK_RB { $$ = unique(ARRAY, $1, $3); }
  ;

/* ---- Expressions --------------------------------------------------------------------- */

expr
  : expr_implies                          { $$ = $1; }
  | expr_implies TOK_AT_NEXT expr         { $$ = lined(AT_NEXT, $1, $3, $2); }
  | expr_implies TOK_AT_LAST expr         { $$ = lined(AT_LAST, $1, $3, $2); }
  ;
expr_implies
  : expr_iff                              { $$ = $1; }
  | expr_iff TOK_IMPLIES expr_implies     { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
expr_iff
  : expr_ite                              { $$ = $1; }
  | expr_iff TOK_IFF expr_ite             { $$ = lined(IFF, $1, $3, $2); }
  ;
expr_ite
  : expr_or                               { $$ = $1; }
  | expr_or TOK_QUESTIONMARK expr TOK_COLON expr_ite {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;
expr_or
  : expr_and                              { $$ = $1; }
  | expr_or TOK_OR expr_and               { $$ = lined(OR, $1, $3, $2); }
  | expr_or TOK_XOR expr_and              { $$ = lined(XOR, $1, $3, $2); }
  | expr_or TOK_XNOR expr_and             { $$ = lined(XNOR, $1, $3, $2); }
  ;
expr_and
  : expr_ltl_infix                        { $$ = $1; }
  | expr_and TOK_AND expr_ltl_infix       { $$ = lined(AND, $1, $3, $2); }
  ;

expr_ltl_infix
  : expr_ltl_operand                      { $$ = $1; }
  | expr_ltl_infix TOK_UNTIL expr_ltl_operand { $$ = lined(UNTIL, $1, $3, $2); }
  | expr_ltl_infix TOK_UNTIL TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(BOUNDED_U, lined(UNTIL, $1, $8, $2), lined(TWODOTS, $4, $6, $2), $2);
    }
  | expr_ltl_infix TOK_UNTIL TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(BOUNDED_U, lined(UNTIL, $1, $8, $2), lined(TWODOTS, $4, $6, $2), $2);
    }
  | expr_ltl_infix TOK_SINCE expr_ltl_operand { $$ = lined(SINCE, $1, $3, $2); }
  | expr_ltl_infix TOK_SINCE TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(BOUNDED_S, lined(SINCE, $1, $8, $2), lined(TWODOTS, $4, $6, $2), $2);
    }
  | expr_ltl_infix TOK_SINCE TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(BOUNDED_S, lined(SINCE, $1, $8, $2), lined(TWODOTS, $4, $6, $2), $2);
    }
  | expr_ltl_infix TOK_RELEASES expr_ltl_operand {
      $$ = lined(NOT, lined(UNTIL, neg($1), neg($3), $2), Nil, $2);
    }
  | expr_ltl_infix TOK_RELEASES TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(NOT, lined(BOUNDED_U, lined(UNTIL, neg($1), neg($8), $2), lined(TWODOTS, $4, $6, $2), $2),
                 Nil, $2);
    }
  | expr_ltl_infix TOK_RELEASES TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(NOT, lined(BOUNDED_U, lined(UNTIL, neg($1), neg($8), $2), lined(TWODOTS, $4, $6, $2), $2),
                 Nil, $2);
    }
  | expr_ltl_infix TOK_TRIGGERED expr_ltl_operand {
      $$ = lined(NOT, lined(SINCE, neg($1), neg($3), $2), Nil, $2);
    }
  | expr_ltl_infix TOK_TRIGGERED TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(NOT, lined(BOUNDED_S, lined(SINCE, neg($1), neg($8), $2), lined(TWODOTS, $4, $6, $2), $2),
                 Nil, $2);
    }
  | expr_ltl_infix TOK_TRIGGERED TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(NOT, lined(BOUNDED_S, lined(SINCE, neg($1), neg($8), $2), lined(TWODOTS, $4, $6, $2), $2),
                 Nil, $2);
    }
  ;

expr_ltl_operand
  : expr_ctl_operand                      { $$ = $1; }
  | expr_ltl_unary                        { $$ = $1; }
  ;

expr_ltl_unary
  : TOK_OP_NEXT expr_ltl_operand { $$ = lined(OP_NEXT, $2, Nil, $1); }
  | TOK_OP_PREC expr_ltl_operand { $$ = lined(OP_PREC, $2, Nil, $1); }
  | TOK_OP_NOTPRECNOT expr_ltl_operand { $$ = lined(OP_NOTPRECNOT, $2, Nil, $1); }
  | TOK_OP_NEXT_TILDE expr_ltl_operand { $$ = lined(X_TILDE, $2, Nil, $1); }
  | TOK_OP_PREC_TILDE expr_ltl_operand { $$ = lined(Y_TILDE, $2, Nil, $1); }
  | TOK_OP_GLOBAL expr_ltl_operand { $$ = lined(OP_GLOBAL, $2, Nil, $1); }
  | TOK_OP_HISTORICAL expr_ltl_operand { $$ = lined(OP_HISTORICAL, $2, Nil, $1); }
  | TOK_OP_FUTURE expr_ltl_operand { $$ = lined(OP_FUTURE, $2, Nil, $1); }
  | TOK_OP_ONCE expr_ltl_operand { $$ = lined(OP_ONCE, $2, Nil, $1); }
  | TOK_OP_GLOBAL TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(OP_GLOBAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_GLOBAL TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(OP_GLOBAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_HISTORICAL TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(OP_HISTORICAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_HISTORICAL TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(OP_HISTORICAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_FUTURE TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(OP_FUTURE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_FUTURE TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(OP_FUTURE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_ONCE TOK_LB expr TOK_COMMA expr TOK_RB expr_ltl_operand {
      $$ = lined(OP_ONCE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_ONCE TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP expr_ltl_operand {
      $$ = lined(OP_ONCE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_KNOWS TOK_LB decl_name TOK_RB expr_ltl_operand {
      $$ = lined(KLTL_KNOWS, $5, uniquify($3), $1);
    }
  | TOK_NOT expr_ltl_unary                { $$ = lined(NOT, $2, Nil, $1); }
  ;

expr_ctl_operand
  : expr_rel                              { $$ = $1; }
  | expr_ctl                              { $$ = $1; }
  ;

expr_ctl
  : TOK_EX expr_ctl_operand { $$ = lined(EX, $2, Nil, $1); }
  | TOK_AX expr_ctl_operand { $$ = lined(AX, $2, Nil, $1); }
  | TOK_EF expr_ctl_operand { $$ = lined(EF, $2, Nil, $1); }
  | TOK_AF expr_ctl_operand { $$ = lined(AF, $2, Nil, $1); }
  | TOK_EG expr_ctl_operand { $$ = lined(EG, $2, Nil, $1); }
  | TOK_AG expr_ctl_operand { $$ = lined(AG, $2, Nil, $1); }
  | TOK_AA TOK_LB expr_ctl_path TOK_UNTIL expr_ctl_path TOK_RB { $$ = lined(AU, $3, $5, $1); }
  | TOK_EE TOK_LB expr_ctl_path TOK_UNTIL expr_ctl_path TOK_RB { $$ = lined(EU, $3, $5, $1); }
  | TOK_AA TOK_LB expr_ctl_path TOK_BUNTIL int_range expr_ctl_path TOK_RB {
      $$ = lined(ABU, lined(AU, $3, $6, $1), $5, $1);
    }
  | TOK_EE TOK_LB expr_ctl_path TOK_BUNTIL int_range expr_ctl_path TOK_RB {
      $$ = lined(EBU, lined(EU, $3, $6, $1), $5, $1);
    }
  | TOK_EBF int_range expr_ctl_operand { $$ = lined(EBF, $3, $2, $1); }
  | TOK_ABF int_range expr_ctl_operand { $$ = lined(ABF, $3, $2, $1); }
  | TOK_EBG int_range expr_ctl_operand { $$ = lined(EBG, $3, $2, $1); }
  | TOK_ABG int_range expr_ctl_operand { $$ = lined(ABG, $3, $2, $1); }
  | TOK_NOT expr_ctl                      { $$ = lined(NOT, $2, Nil, $1); }
  ;

expr_ctl_path
  : path_iff                              { $$ = $1; }
  | path_iff TOK_IMPLIES expr_ctl_path    { $$ = lined(IMPLIES, $1, $3, $2); }
  ;
path_iff
  : path_or                               { $$ = $1; }
  | path_iff TOK_IFF path_or              { $$ = lined(IFF, $1, $3, $2); }
  ;
path_or
  : path_and                              { $$ = $1; }
  | path_or TOK_OR path_and               { $$ = lined(OR, $1, $3, $2); }
  | path_or TOK_XOR path_and              { $$ = lined(XOR, $1, $3, $2); }
  | path_or TOK_XNOR path_and             { $$ = lined(XNOR, $1, $3, $2); }
  ;
path_and
  : expr_ctl_operand                      { $$ = $1; }
  | path_and TOK_AND expr_ctl_operand     { $$ = lined(AND, $1, $3, $2); }
  ;

/* ---- Data levels ---------------------------------------------------------- */

expr_rel
  : expr_in                               { $$ = $1; }
  | expr_rel TOK_EQUAL expr_in            { $$ = lined(EQUAL, $1, $3, $2); }
  | expr_rel TOK_NOTEQUAL expr_in         { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | expr_rel TOK_LT expr_in               { $$ = lined(LT, $1, $3, $2); }
  | expr_rel TOK_GT expr_in               { $$ = lined(GT, $1, $3, $2); }
  | expr_rel TOK_LE expr_in               { $$ = lined(LE, $1, $3, $2); }
  | expr_rel TOK_GE expr_in               { $$ = lined(GE, $1, $3, $2); }
  ;
expr_in
  : expr_union                            { $$ = $1; }
  | expr_in TOK_SETIN expr_union          { $$ = lined(SETIN, $1, $3, $2); }
  ;
expr_union
  : expr_set                              { $$ = $1; }
  | expr_union TOK_UNION expr_set         { $$ = lined(UNION, $1, $3, $2); }
  ;
expr_set
  : expr_shift                            { $$ = $1; }
  | int_range                             { $$ = $1; }
  | TOK_LCB set_items TOK_RCB             { $$ = $2; }
  ;
set_items
  : expr                                  { $$ = $1; }
  | set_items TOK_COMMA expr              { $$ = lined(UNION, $1, $3, $2); }
  ;
int_range
  : const_integer TOK_TWODOTS const_integer { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
const_integer
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  | TOK_MINUS TOK_NUMBER {
      setcar($2, NODE_FROM_INT(-node_get_int($2)));
      $$ = $2;
    }
  ;
expr_shift
  : expr_add                               { $$ = $1; }
  | expr_shift TOK_LSHIFT expr_add          { $$ = lined(LSHIFT, $1, $3, $2); }
  | expr_shift TOK_RSHIFT expr_add          { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
expr_add
  : expr_mul                               { $$ = $1; }
  | expr_add TOK_PLUS expr_mul              { $$ = lined(PLUS, $1, $3, $2); }
  | expr_add TOK_MINUS expr_mul             { $$ = lined(MINUS, $1, $3, $2); }
  ;
expr_mul
  : expr_concat                            { $$ = $1; }
  | expr_mul TOK_TIMES expr_concat          { $$ = lined(TIMES, $1, $3, $2); }
  | expr_mul TOK_DIVIDE expr_concat         { $$ = lined(DIVIDE, $1, $3, $2); }
  | expr_mul TOK_MOD expr_concat            { $$ = lined(MOD, $1, $3, $2); }
  ;
expr_concat
  : expr_neg                               { $$ = $1; }
  | expr_concat TOK_CONCATENATION expr_neg  { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
expr_neg
  : expr_not                               { $$ = $1; }
  | TOK_MINUS expr_neg                     { $$ = lined(UMINUS, $2, Nil, $1); }
  ;
expr_not
  : expr_operand                             { $$ = $1; }
  | TOK_NOT expr_not                       { $$ = lined(NOT, $2, Nil, $1); }
  ;
expr_operand
  : expr_basic                            { $$ = $1; }
  | expr_call                             { $$ = $1; }
  ;
expr_basic
  : name_ref                              { $$ = $1; }
  | expr_primary                          { $$ = $1; }
  ;

expr_primary
  : expr_constant                         { $$ = $1; }
  | TOK_LP expr TOK_RP                    { $$ = $2; }
  | TOK_ABS TOK_LP expr TOK_RP {
      node_ptr zero = lined(NUMBER, NODE_FROM_INT(0), Nil, $1);
      $$ = lined(IFTHENELSE, lined(COLON, lined(GE, $3, zero, $1), $3, $1), lined(UMINUS, $3, Nil, $1), $1);
    }
  | TOK_MIN TOK_LP expr TOK_COMMA expr TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $3, $1), $5, $1);
    }
  | TOK_MAX TOK_LP expr TOK_COMMA expr TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $5, $1), $3, $1);
    }
  | TOK_FLOOR TOK_LP expr TOK_RP          { $$ = lined(FLOOR, $3, Nil, $1); }
  | TOK_BOOL TOK_LP expr TOK_RP           { $$ = lined(CAST_BOOL, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP          { $$ = lined(CAST_WORD1, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP         { $$ = lined(CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP       { $$ = lined(CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP           { $$ = lined(NEXT, $3, Nil, $1); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP     { $$ = lined(TIME_UNTIL, $3, Nil, $1); }
  | TOK_TIME_SINCE TOK_LP expr TOK_RP     { $$ = lined(TIME_SINCE, $3, Nil, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_WRESIZE TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expr TOK_RB TOK_LP expr TOK_RP {
      $$ = lined(CAST_TO_UNSIGNED_WORD, $7, $4, $1);
    }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expr TOK_RB TOK_LP expr TOK_RP {
      $$ = lined(CAST_SIGNED, lined(CAST_TO_UNSIGNED_WORD, $7, $4, $1), Nil, $1);
    }
  | TOK_CASE case_body TOK_ESAC           { $$ = $2; }
  | TOK_WAREAD TOK_LP expr TOK_COMMA expr TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP {
      $$ = lined(WAWRITE, $3, fresh(WAWRITE, $5, $7), $2);
    }
  | TOK_CONSTARRAY TOK_LP TOK_TYPEOF TOK_LP name_ref TOK_RP TOK_COMMA expr TOK_RP {
      $$ = lined(CONST_ARRAY, fresh(TYPEOF, $5, Nil), $8, $1);
    }
  | TOK_CONSTARRAY TOK_LP type_spec TOK_COMMA expr TOK_RP {
      $$ = lined(CONST_ARRAY, fresh(ITYPE, $3, Nil), $5, $1);
    }
  | TOK_COUNT TOK_LP count_args TOK_RP    { $$ = lined(COUNT, $3, Nil, $2); }
  | expr_primary TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | expr_primary TOK_LB next_expr TOK_RB  { $$ = fresh(ARRAY, $1, $3); }
  ;
count_args
  : expr                                  { $$ = cons($1, Nil); }
  | expr TOK_COMMA count_args             { $$ = cons($1, $3); }
  ;

case_body
  : case_item_rule {
      auto* errmgr = MarvoEnv_get_error_mgr(__marvo_parser_env__);
      $$ = fresh(CASE, $1, ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                                  FAILURE_CASE_NOT_EXHAUSTIVE, marvo_yylineno));
    }
  | case_item_rule case_body              { $$ = fresh(CASE, $1, $2); }
  ;
case_item_rule
  : expr TOK_COLON expr TOK_SEMI          { $$ = parser_case_item($1, $3, $2); }
  ;

expr_constant
  : const_natural                         { $$ = $1; }
  | TOK_NUMBER_WORD                       { $$ = $1; }
  | TOK_NUMBER_FRAC                       { $$ = $1; }
  | TOK_NUMBER_REAL                       { $$ = $1; }
  | TOK_NUMBER_EXP                        { $$ = $1; }
  | TOK_FALSEEXP                          { $$ = $1; }
  | TOK_TRUEEXP                           { $$ = $1; }
  | TOK_TIME                              { $$ = $1; }
  | TOK_PI                                { $$ = $1; }
  | TOK_UWCONST TOK_LP simple_expr TOK_COMMA expr_shift TOK_RP { $$ = lined(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expr TOK_COMMA expr_shift TOK_RP { $$ = lined(SWCONST, $3, $5, $1); }
  | TOK_WSIZEOF TOK_LP next_expr TOK_RP   { $$ = lined(WSIZEOF, $3, Nil, $1); }
  | TOK_CAST_TOINT TOK_LP next_expr TOK_RP { $$ = lined(CAST_TOINT, $3, Nil, $1); }
  ;
const_natural
  : TOK_NUMBER                            { $$ = $1; }
  | TOK_PLUS TOK_NUMBER                   { $$ = $2; }
  ;

expr_call
  : TOK_SIN TOK_LP expr TOK_RP { $$ = lined(MATH_SIN, $3, Nil, $2); }
  | TOK_COS TOK_LP expr TOK_RP { $$ = lined(MATH_COS, $3, Nil, $2); }
  | TOK_TAN TOK_LP expr TOK_RP { $$ = lined(MATH_TAN, $3, Nil, $2); }
  | TOK_LN TOK_LP expr TOK_RP { $$ = lined(MATH_LN, $3, Nil, $2); }
  | TOK_EXP TOK_LP expr TOK_RP { $$ = lined(MATH_EXP, $3, Nil, $2); }
  | TOK_ASIN TOK_LP expr TOK_RP { $$ = lined(MATH_ASIN, $3, Nil, $2); }
  | TOK_ACOS TOK_LP expr TOK_RP { $$ = lined(MATH_ACOS, $3, Nil, $2); }
  | TOK_ATAN TOK_LP expr TOK_RP { $$ = lined(MATH_ATAN, $3, Nil, $2); }
  | TOK_SQRT TOK_LP expr TOK_RP { $$ = lined(MATH_SQRT, $3, Nil, $2); }
  | TOK_POW TOK_LP expr TOK_COMMA simple_expr TOK_RP { $$ = lined(MATH_POW, $3, $5, $2); }
  | name_ref TOK_LP function_args TOK_RP {
      int k = node_get_type($1);
      if (k != ATOM && k != DOT && k != SELF) {
        marvo_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(NFUNCTION, $1, reverse($3), $2);
    }
  ;
function_args
  : expr                                  { $$ = cons($1, Nil); }
  | function_args TOK_COMMA expr          { $$ = cons($3, $1); }
  ;

/* ---- Ranges of types: the data levels without calls ------------------------- */

bound_range
  : bound_shift TOK_TWODOTS bound_shift   { $$ = lined(TWODOTS, $1, $3, $2); }
  ;
bound_shift
  : bound_add                               { $$ = $1; }
  | bound_shift TOK_LSHIFT bound_add          { $$ = lined(LSHIFT, $1, $3, $2); }
  | bound_shift TOK_RSHIFT bound_add          { $$ = lined(RSHIFT, $1, $3, $2); }
  ;
bound_add
  : bound_mul                               { $$ = $1; }
  | bound_add TOK_PLUS bound_mul              { $$ = lined(PLUS, $1, $3, $2); }
  | bound_add TOK_MINUS bound_mul             { $$ = lined(MINUS, $1, $3, $2); }
  ;
bound_mul
  : bound_concat                            { $$ = $1; }
  | bound_mul TOK_TIMES bound_concat          { $$ = lined(TIMES, $1, $3, $2); }
  | bound_mul TOK_DIVIDE bound_concat         { $$ = lined(DIVIDE, $1, $3, $2); }
  | bound_mul TOK_MOD bound_concat            { $$ = lined(MOD, $1, $3, $2); }
  ;
bound_concat
  : bound_neg                               { $$ = $1; }
  | bound_concat TOK_CONCATENATION bound_neg  { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;
bound_neg
  : bound_not                               { $$ = $1; }
  | TOK_MINUS bound_neg                     { $$ = lined(UMINUS, $2, Nil, $1); }
  ;
bound_not
  : expr_basic                             { $$ = $1; }
  | TOK_NOT bound_not                       { $$ = lined(NOT, $2, Nil, $1); }
  ;

/* ---- Types ------------------------------------------------------------------ */

type_spec
  : TOK_BOOLEAN                           { $$ = fresh(BOOLEAN, Nil, Nil); }
  | TOK_INTEGER                           { $$ = fresh(INT, Nil, Nil); }
  | TOK_REAL                              { $$ = fresh(REAL, Nil, Nil); }
  | TOK_CLOCK                             { $$ = fresh(CLOCK, Nil, Nil); }
  | TOK_WORD TOK_LB simple_expr TOK_RB    { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expr TOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expr TOK_RB { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | bound_range                           { $$ = $1; }
  | TOK_LCB enum_values TOK_RCB           { $$ = lined(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expr TOK_RB TOK_OF type_spec {
      $$ = lined(WORDARRAY_TYPE, $4, $7, $1);
    }
  | TOK_ARRAY bound_range TOK_OF type_spec { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  | TOK_ARRAY TOK_INTEGER TOK_OF type_spec { $$ = lined(INTARRAY_TYPE, $4, Nil, $1); }
  ;
var_type
  : type_spec                             { $$ = $1; }
  | module_instance                       { $$ = $1; }
  | TOK_PROCESS module_instance           { $$ = lined(PROCESS, $2, Nil, $1); }
  ;
enum_values
  : enum_value                            { $$ = cons(uniquify($1), Nil); }
  | enum_values TOK_COMMA enum_value      { $$ = cons(uniquify($3), $1); }
  ;
enum_value
  : dotted_name                           { $$ = $1; }
  | const_integer                         { $$ = $1; }
  | TOK_FALSEEXP                          { $$ = $1; }
  | TOK_TRUEEXP                           { $$ = $1; }
  ;
module_instance
  : TOK_ATOM                              { $$ = fresh(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP TOK_RP                { $$ = fresh(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP instance_args TOK_RP  { $$ = lined(MODTYPE, $1, $3, node_get_lineno($1)); }
  | TOK_ARRAY bound_range TOK_OF module_instance {
      marvo_yyerror_lined("array of modules is no supported", $1);
      YYABORT;
    }
  ;
instance_args
  : next_expr                             { $$ = cons($1, Nil); }
  | instance_args TOK_COMMA next_expr     { $$ = cons($3, $1); }
  ;

/* ---- Expression contexts ------------------------------------------------------ */

simple_expr : expr { CHECK_EXP($1, 1); $$ = $1; } ;
next_expr   : expr { CHECK_EXP($1, 2); $$ = $1; } ;
ctl_expr    : expr { CHECK_EXP($1, 17); $$ = $1; } ;
ltl_expr    : expr { CHECK_EXP($1, 14); $$ = $1; } ;
kltl_expr   : expr { CHECK_EXP($1, 32); $$ = $1; } ;

/* ---- Properties ------------------------------------------------------------------ */

next_body
  : next_expr semi_opt                    { $$ = $1; }
  | next_expr TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
ctl_body
  : ctl_expr semi_opt                     { $$ = $1; }
  | ctl_expr TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
ltl_body
  : ltl_expr semi_opt                     { $$ = $1; }
  | ltl_expr TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
simple_body
  : simple_expr semi_opt                  { $$ = $1; }
  | simple_expr TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
compute_body
  : minmax_expr semi_opt                  { $$ = $1; }
  | minmax_expr TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
minmax_expr
  : TOK_MMIN TOK_LB ctl_expr TOK_COMMA ctl_expr TOK_RB { $$ = lined(MINU, $3, $5, $1); }
  | TOK_MMAX TOK_LB ctl_expr TOK_COMMA ctl_expr TOK_RB { $$ = lined(MAXU, $3, $5, $1); }
  ;

invarspec_item
  : TOK_INVARSPEC next_body               { $$ = lined(INVARSPEC, $2, Nil, $1); }
  | TOK_INVARSPEC TOK_NAME name_ref TOK_EQDEF next_body { $$ = lined(INVARSPEC, $5, $3, $1); }
  ;
spec_keyword
  : TOK_SPEC                              { $$ = $1; }
  | TOK_CTLSPEC                           { $$ = $1; }
  ;
ctlspec_item
  : spec_keyword ctl_body                 { $$ = lined(SPEC, $2, Nil, $1); }
  | spec_keyword TOK_NAME name_ref TOK_EQDEF ctl_body { $$ = lined(SPEC, $5, $3, $1); }
  ;
ltlspec_item
  : TOK_LTLSPEC ltl_body                  { $$ = lined(LTLSPEC, $2, Nil, $1); }
  | TOK_LTLSPEC TOK_NAME name_ref TOK_EQDEF ltl_body { $$ = lined(LTLSPEC, $5, $3, $1); }
  ;
compute_item
  : TOK_COMPUTE compute_body              { $$ = lined(COMPUTE, $2, Nil, $1); }
  | TOK_COMPUTE TOK_NAME name_ref TOK_EQDEF compute_body { $$ = lined(COMPUTE, $5, $3, $1); }
  ;
pslspec_item
  : TOK_PSLSPEC {
      /* The PSL parser reads the property from the same input; no
         lookahead token has been read after the keyword. */
      if (psl_yyparse() != 0) YYABORT;
      $$ = lined(PSLSPEC, psl_parsed_tree, psl_property_name, $1);
      psl_property_name = Nil;
    }
  ;

/* ---- Property patterns ------------------------------------------------------------- */

define_property_item
  : TOK_DEFINE_PROPERTY name_ref TOK_EQDEF pattern semi_opt { $$ = fresh(DEFINE_PROPERTY, $4, $2); }
  ;
pattern
  : TOK_INITIALLY_HOLDS TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(PATTERN_INITIALLY_HOLDS, $3, cons($5, $7), $1);
    }
  | TOK_INITIALLY_OCCURS TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(PATTERN_INITIALLY_OCCURS, $3, cons($5, $7), $1);
    }
  | TOK_INITIALLY_HOLDS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(PATTERN_INITIALLY_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_INITIALLY_OCCURS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(PATTERN_INITIALLY_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_ALWAYS_HOLDS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA pattern_event TOK_COMMA pattern_event TOK_RP {
      $$ = lined(PATTERN_ALWAYS_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_ALWAYS_OCCURS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA pattern_event TOK_COMMA pattern_event TOK_RP {
      $$ = lined(PATTERN_ALWAYS_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  ;
pattern_event
  : TOK_DELAY_EVENT TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(PATTERN_DELAY_EVENT, $3, $5, $1);
    }
  | next_expr                             { $$ = $1; }
  ;

/* ---- Parameter synthesis ------------------------------------------------------------ */

parsynth_item
  : TOK_PARSYNTH parsynth_body            { $$ = lined(PSYNTH_PROB, $2, Nil, $1); }
  ;
parsynth_body
  : parsynth_problem semi_opt             { $$ = $1; }
  | parsynth_problem TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
parsynth_problem
  : name_ref TOK_EQDEF TOK_LCB enum_values TOK_OR TOK_SAT ltl_expr synth_options_opt TOK_RCB {
      $$ = lined(PSYNTH_PROBLEM, lined(COLON, lined(PSYNTH_SAT, $4, $7, $6), $8, $5), $1, $2);
    }
  | name_ref TOK_EQDEF TOK_LCB enum_values TOK_OR TOK_VALID ltl_expr synth_options_opt TOK_RCB {
      $$ = lined(PSYNTH_PROBLEM, lined(COLON, lined(PSYNTH_VALID, $4, $7, $6), $8, $5), $1, $2);
    }
  | name_ref TOK_EQDEF TOK_LCB enum_values TOK_OR ltl_expr synth_options_opt TOK_RCB {
      $$ = lined(PSYNTH_PROBLEM, lined(COLON, lined(PSYNTH_VALID, $4, $6, $5), $7, $5), $1, $2);
    }
  ;
synth_options_opt
  : %empty                                { $$ = Nil; }
  | TOK_COMMA synth_options               { $$ = $2; }
  ;
synth_options
  : synth_option                          { $$ = fresh(CONS, $1, Nil); }
  | synth_options TOK_COMMA synth_option  { $$ = lined(CONS, $3, $1, $2); }
  ;
synth_option
  : TOK_MMAX TOK_LP simple_expr TOK_RP    { $$ = lined(MAXU, $3, Nil, $1); }
  | TOK_MMIN TOK_LP simple_expr TOK_RP    { $$ = lined(MINU, $3, Nil, $1); }
  | TOK_MONOPOS                           { $$ = lined(PSYNTH_MONOPOS, Nil, Nil, $1); }
  | TOK_MONONEG                           { $$ = lined(PSYNTH_MONONEG, Nil, Nil, $1); }
  ;

/* ---- Epistemic problems --------------------------------------------------------------- */

kltlproblem_item
  : TOK_KLTLPROBLEM kltlproblem_body      { $$ = lined(KLTL_PROB, $2, Nil, $1); }
  ;
kltlproblem_body
  : kltlproblem_def semi_opt              { $$ = $1; }
  | kltlproblem_def TOK_INCONTEXT context_name semi_opt { $$ = fresh(CONTEXT, $3, $1); }
  ;
kltlproblem_def
  : decl_name TOK_EQDEF TOK_LCB recall_clause agent_defs kltl_spec_clause TOK_RCB {
      $$ = fresh(EQDEF, $1, fresh(KLTL_PROBLEM, $4, cons($5, $6)));
    }
  ;
recall_clause
  : TOK_RECALL const_integer TOK_SEMI     { $$ = $2; }
  ;
agent_defs
  : agent_def                             { $$ = cons($1, Nil); }
  | agent_def agent_defs                  { $$ = cons($1, $2); }
  ;
agent_def
  : TOK_AGENT decl_name TOK_EQDEF observed_vars { $$ = fresh(KLTL_AGENT, $2, $4); }
  ;
observed_vars
  : decl_name TOK_SEMI                    { $$ = cons($1, Nil); }
  | decl_name TOK_COMMA observed_vars     { $$ = cons($1, $3); }
  ;
kltl_spec_clause
  : TOK_SPEC kltl_expr semi_opt           { $$ = $2; }
  ;

/* ---- Commands ------------------------------------------------------------------------- */

command
  : command_item                          { $$ = $1; }
  | error TOK_SEMI                        { YYABORT; }
  | error                                 { YYABORT; }
  ;
command_item
  : TOK_INIT simple_expr TOK_SEMI         { $$ = lined(INIT, $2, Nil, $1); }
  | TOK_FAIRNESS simple_expr TOK_SEMI     { $$ = lined(JUSTICE, $2, Nil, $1); }
  | TOK_TRANS next_expr TOK_SEMI          { $$ = lined(TRANS, $2, Nil, $1); }
  | TOK_CONSTRAINT simple_expr TOK_SEMI   { $$ = lined(CONSTRAINT, $2, Nil, $1); }
  | TOK_ITYPE type_spec TOK_SEMI          { $$ = lined(ITYPE, $2, Nil, $1); }
  | TOK_SIMPWFF simple_body               { $$ = lined(SIMPWFF, command_context($2), Nil, $1); }
  | TOK_NEXTWFF next_body                 { $$ = lined(NEXTWFF, command_context($2), Nil, $1); }
  | TOK_CTLWFF ctl_body                   { $$ = lined(CTLWFF, command_context($2), Nil, $1); }
  | TOK_LTLWFF ltl_body                   { $$ = lined(LTLWFF, command_context($2), Nil, $1); }
  | TOK_COMPWFF compute_body              { $$ = lined(COMPWFF, command_context($2), Nil, $1); }
  | TOK_COMPID name_ref TOK_SEMI          { $$ = lined(COMPID, $2, Nil, $1); }
  | TOK_PREDSLIST predicate_items         { $$ = lined(PREDS_LIST, $2, Nil, $1); }
  | TOK_PARSYNTH parsynth_body            { $$ = fresh(PSYNTH_PROB, $2, Nil); }
  ;
predicate_items
  : predicate_or_mirror                   { $$ = cons($1, Nil); }
  | predicate_items predicate_or_mirror   { $$ = cons($2, $1); }
  ;
predicate_or_mirror
  : predicate_item                        { $$ = $1; }
  | mirror_item                           { $$ = $1; }
  ;

%%
