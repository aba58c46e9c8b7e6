/* Grammar of the QCT contract language: specifications, single formulas,
   property-identifier lists and parameter assignments. */
%code requires {
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
}

%code {
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/parser/teld_parser_int.h"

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
  return MarvoEnv_get_node_mgr(__teld_parser_env__);
}
node_ptr lined(int kind, node_ptr l, node_ptr r, int line) {
  return NodeMgr_new_lined_node(nodes(), kind, l, r, line);
}
/* A node without a line of its own (it takes the shared parser line). */
node_ptr plain(int kind, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes(), kind, l, r); }
node_ptr cons(node_ptr e, node_ptr rest) { return NodeMgr_cons(nodes(), e, rest); }
node_ptr number(int value, int line) { return lined(NUMBER, NODE_FROM_INT(value), Nil, line); }
/* A parametric refinement member (hash-consed), made first on its name's
   line. */
node_ptr refinedby_body(node_ptr name, node_ptr bound, node_ptr guard) {
  MarvoLineScope line(node_get_lineno(name));
  return ParamNodes_create_refinedby_body(nodes(), name, bound, guard);
}

/* A function may be called through a plain, dotted or self name only. */
bool callable(node_ptr name) {
  const int kind = node_get_type(name);
  return kind == ATOM || kind == DOT || kind == SELF;
}

}  // namespace

/* A syntax error at a reserved word says so: a lookahead spelled as a
   word that the lexer did not read as an identifier (nor as a fraction
   literal, F'n/d) is a keyword. The words that open sections and
   declarations are left out: an error at one of them is rather a missing
   ";" before it than a name taken from the language. */
namespace {
bool teld_name_like_keyword(int token) {
  if (token <= 0 || token == TOK_IDENT || token == TOK_FRACLIT) return false;
  if (token >= TOK_DISCRETE_TIME && token <= TOK_OF) return false;
  switch (token) {
    case TOK_ASSERTION:
    case TOK_VAR:
    case TOK_INVAR:
    case TOK_INIT:
    case TOK_TRANS:
    case TOK_FAIRNESS:
    case TOK_URGENT:
    case TOK_CASE:
    case TOK_ESAC:
      return false;
    default:
      return true;
  }
}
}  // namespace
#define teld_yyerror(message) teld_yyerror_at_word(teld_name_like_keyword(teld_yychar), (message))

#define CHECK_EXP(e, mask)                          \
  do {                                              \
    if (!teld_is_correct_exp((e), (mask))) YYABORT; \
  } while (0)
}

%define api.prefix {teld_yy}
%define parse.error simple
/* "array (" INTLIT ")" is the element-count form, not a parenthesised
   term: the shift wins (in types and in SUB arrays). */
%expect 2

%union {
  int lineno;
  node_ptr node;
}

%token START_FORMULA 258 START_PROP_IDS 259 START_PARAMS 260
%token <lineno> TOK_DISCRETE_TIME 261 TOK_HYBRID_TIME 262 TOK_TIMED_DOMAIN 263 TOK_REQUIRES 264
%token <lineno> TOK_COMPONENT 265 TOK_INTERFACE 266 TOK_ASYNC 267 TOK_REFINEMENT 268
%token <lineno> TOK_SYSTEM 269 TOK_PORT 270 TOK_IN 271 TOK_OUT 272 TOK_PARAMETER 273
%token <lineno> TOK_ASSUMPTIONS 274 TOK_TIMER 275 TOK_DELAY 276 TOK_TIME_ELAPSED_SINCE 277
%token <lineno> TOK_DELAY_BETWEEN 278 TOK_CONTRACT 279 TOK_ASSUME 280 TOK_GUARANTEE 281
%token <lineno> TOK_SUB 282 TOK_CONNECTION 283 TOK_DEFINE 284 TOK_REFINE 285 TOK_REFINEDBY 286
%token <lineno> TOK_CONSTRAINT 287 TOK_NAME 288 TOK_CONSISTENCY 289 TOK_POSSIBILITY 290
%token <lineno> TOK_GIVEN 291 TOK_ENTAILMENT 292 TOK_BY 293 TOK_OF 294 TOK_SEMI 296
%token <lineno> TOK_PROVIDED 297 TOK_REQUIRED 298 TOK_OPERATION 299 TOK_VOID 300 TOK_DOT 301
%token <lineno> TOK_ARRAY 303 TOK_BOOLEAN 304 TOK_INTEGER 305 TOK_REAL 306 TOK_WORD 307
%token <lineno> TOK_SIGNED 309 TOK_UNSIGNED 310 TOK_EXTEND 311 TOK_UWCONST 312 TOK_SWCONST 313
%token <lineno> TOK_CONTINUOUS 314 TOK_EVENT 315 TOK_CLOCK 316 TOK_NONCONTINUOUS 317
%token <lineno> TOK_ASSERTION 318 TOK_QUESTION 319 TOK_LB 320 TOK_RB 321 TOK_CASE 322
%token <lineno> TOK_ESAC 323 TOK_COLON 324
%token <node> TOK_IDENT 325 TOK_FALSE 326 TOK_TRUE 327 TOK_STEP 328 TOK_INTLIT 329
%token <node> TOK_FRACLIT 330 TOK_REALLIT 331 TOK_EXPLIT 332 TOK_WORDLIT 333 TOK_PI 334
%token <node> TOK_INFINITY 335
%token <lineno> TOK_ABS 336 TOK_MIN 337 TOK_MAX 338 TOK_SIN 339 TOK_COS 340 TOK_TAN 341
%token <lineno> TOK_LN 342 TOK_EXP 343 TOK_POW 344 TOK_ASIN 345 TOK_ACOS 346 TOK_ATAN 347
%token <lineno> TOK_SQRT 348 TOK_IF 349 TOK_FOR 350 TOK_FORALL 351 TOK_EXISTS 352
%token <lineno> TOK_SUCH_THAT 353 TOK_OF_TYPE 354 TOK_LP 355 TOK_RP 356 TOK_LCB 357 TOK_RCB 358
%token <lineno> TOK_EQDEF 359 TOK_TWODOTS 360 TOK_VAR 362 TOK_INVAR 363 TOK_INIT 364
%token <lineno> TOK_TRANS 365 TOK_FAIRNESS 366 TOK_URGENT 367 TOK_BOOL 368 TOK_WORD1 369
%token <lineno> TOK_COMMA 370 TOK_BIG_OR 371 TOK_BIG_AND 372 TOK_TIME_UNTIL 373
%token <lineno> TOK_TIME_SINCE 374 TOK_NEXT 375 TOK_CHANGE 376 TOK_FALL 377 TOK_RISE 378
%token <lineno> TOK_DER 379 TOK_RESIZE 381 TOK_SIZEOF 382 TOK_TOINT 383 TOK_COUNT 384
%token <lineno> TOK_READ 385 TOK_WRITE 386 TOK_CONSTARRAY 387 TOK_TYPEOF 388 TOK_IMPLIES 389
%token <lineno> TOK_AT_NEXT 390 TOK_AT_LAST 391 TOK_IFF 392 TOK_OR 393 TOK_XOR 394 TOK_AND 396
%token <lineno> TOK_SINCE 397 TOK_UNTIL 398 TOK_TRIGGERED 399 TOK_RELEASES 400 TOK_OP_NEXT 401
%token <lineno> TOK_OP_FUTURE 402 TOK_OP_GLOBAL 403 TOK_NEVER 404 TOK_OP_PREC 405
%token <lineno> TOK_OP_ONCE 406 TOK_OP_HISTORICAL 407 TOK_OP_NEXT_TILDE 408
%token <lineno> TOK_OP_PREC_TILDE 409 TOK_WITHIN 410 TOK_EQUAL 411 TOK_NOTEQUAL 412 TOK_LT 413
%token <lineno> TOK_GT 414 TOK_LE 415 TOK_GE 416 TOK_SETIN 417 TOK_UNION 418 TOK_LSHIFT 419
%token <lineno> TOK_RSHIFT 420 TOK_PLUS 421 TOK_MINUS 422 TOK_MOD 423 TOK_TIMES 424
%token <lineno> TOK_DIVIDE 425 TOK_NOT 427

/* From the loosest to the tightest binding. */
%precedence TOK_QUESTION
%right TOK_IMPLIES
%left TOK_AT_NEXT TOK_AT_LAST
%left TOK_IFF TOK_COLON
%left TOK_OR TOK_XOR
%left TOK_AND
%left TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED TOK_OP_NEXT TOK_OP_FUTURE TOK_OP_GLOBAL
      TOK_NEVER TOK_OP_ONCE TOK_OP_HISTORICAL TOK_OP_PREC TOK_OP_NEXT_TILDE TOK_OP_PREC_TILDE
%left TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE
%left TOK_LSHIFT TOK_RSHIFT
%left TOK_PLUS TOK_MINUS
%left TOK_MOD TOK_TIMES TOK_DIVIDE
%precedence TOK_NOT

%type <lineno> port_direction
%type <node> time_domain_requirement component_list component interface_section
%type <node> refinement_section component_name interface_item_list interface_item
%type <node> contract_iteration contract_name contract_body assumption guarantee operation_decl
%type <node> return_type operation_param_list port_decl parameter_decl refinement_item_list
%type <node> refinement_item connection_source subcomponent_decl indexed_name for_clause
%type <node> iteration_bound_list iteration_bound literal_bound_list literal_bound
%type <node> refinedby_guard bound_expr prop_id_list prop_id refinedby_list refinedby_item
%type <node> param_assignment_list param_assignment param_value assign_target formula untimed_formula
%type <node> der_free_formula state_formula expr time_until_expr time_since_expr at_expr range
%type <node> time_bound simple_expr arith_expr function_call function_decl function_type
%type <node> function_domain argument_list term natural integer constant name count_args
%type <node> case_list case_item type enum_list enum_value dotted_name var_decl init_decl
%type <node> invar_decl trans_decl fairness_decl urgent_decl
%type <node> component_list_rev interface_item_list_rev operation_param_list_rev
%type <node> refinement_item_list_rev iteration_bound_list_rev literal_bound_list_rev prop_id_list_rev
%type <node> refinedby_list_rev param_assignment_list_rev count_args_rev case_item_list_rev

%%

qct_input
  : time_domain_requirement component_list { teld_parsed = cons($1, $2); }
  | START_FORMULA formula                 { teld_parsed = $2; }
  | START_PROP_IDS prop_id_list           { teld_parsed = $2; }
  | START_PARAMS param_assignment_list    { teld_parsed = $2; }
  ;

opt_semi
  : %empty
  | TOK_SEMI
  ;

time_domain_requirement
  : %empty                                { $$ = Nil; }
  | TOK_REQUIRES TOK_DISCRETE_TIME        { $$ = lined(TELD_DISCRETE_TIME, Nil, Nil, $1); }
  | TOK_REQUIRES TOK_HYBRID_TIME          { $$ = lined(TELD_HYBRID_TIME, Nil, Nil, $1); }
  | TOK_REQUIRES TOK_TIMED_DOMAIN         { $$ = lined(TELD_TIMED_DOMAIN, Nil, Nil, $1); }
  ;

/* Lists are gathered newest first by left recursion, which keeps the
   parser stack flat however long a generated list runs, and put in text
   order once complete. */
component_list
  : component_list_rev                    { $$ = reverse($1); }
  ;

component_list_rev
  : component                             { $$ = cons($1, Nil); }
  | component_list_rev component          { $$ = cons($2, $1); }
  ;

component
  : TOK_COMPONENT component_name interface_section refinement_section {
      $$ = lined(TELD_COMPONENT, $2, cons($3, $4), $1);
    }
  ;

interface_section
  : TOK_INTERFACE interface_item_list     { $$ = $2; }
  ;

refinement_section
  : %empty                                { $$ = Nil; }
  | TOK_REFINEMENT refinement_item_list   { $$ = lined(TELD_REFINEMENT, $2, Nil, $1); }
  | TOK_ASYNC TOK_REFINEMENT refinement_item_list {
      $$ = lined(TELD_ASYNC_REFINEMENT, $3, Nil, $1);
    }
  ;

component_name
  : TOK_SYSTEM                            { $$ = lined(TELD_SYSTEM, Nil, Nil, $1); }
  | TOK_IDENT                             { $$ = $1; }
  | TOK_IDENT TOK_SYSTEM                  { $$ = lined(TELD_SYSTEM, $1, Nil, $2); }
  ;

interface_item_list
  : interface_item_list_rev               { $$ = reverse($1); }
  ;

interface_item_list_rev
  : %empty                                { $$ = Nil; }
  | interface_item_list_rev interface_item { $$ = cons($2, $1); }
  ;

interface_item
  : port_decl TOK_SEMI                    { $$ = $1; }
  | port_decl TOK_IF simple_expr TOK_SEMI { $$ = lined(TELD_GUARDED_DECL, $1, $3, $4); }
  | parameter_decl TOK_SEMI               { $$ = $1; }
  | parameter_decl TOK_IF simple_expr TOK_SEMI { $$ = lined(TELD_GUARDED_DECL, $1, $3, $4); }
  | function_decl                         { $$ = $1; }
  | TOK_TIMER TOK_IDENT TOK_COLON TOK_TIME_ELAPSED_SINCE expr TOK_SEMI {
      $$ = lined(TELD_TIMER, $2, $5, $1);
    }
  | TOK_DELAY TOK_IDENT TOK_COLON TOK_DELAY_BETWEEN TOK_LP expr TOK_COMMA expr TOK_RP TOK_SEMI {
      $$ = lined(TELD_DELAY, $2, cons($6, $8), $1);
    }
  | TOK_CONTRACT contract_name contract_body { $$ = lined(TELD_CONTRACT, $2, $3, $1); }
  | TOK_CONTRACT contract_name TOK_IF simple_expr contract_body {
      $$ = lined(TELD_PARAM_CONTRACT, cons($2, cons(cons(Nil, $4), Nil)), $5, $1);
    }
  | TOK_CONTRACT TOK_IDENT contract_iteration contract_body {
      $$ = lined(TELD_PARAM_CONTRACT, cons($2, $3), $4, $1);
    }
  | TOK_PROVIDED operation_decl TOK_SEMI  { $$ = lined(TELD_PROVIDED, $2, Nil, $1); }
  | TOK_REQUIRED operation_decl TOK_SEMI  { $$ = lined(TELD_REQUIRED, $2, Nil, $1); }
  | TOK_DEFINE TOK_IDENT TOK_EQDEF expr TOK_SEMI {
      $$ = lined(DEFINE, lined(EQDEF, $2, $4, $3), Nil, $1);
    }
  | TOK_PARAMETER TOK_ASSUMPTIONS formula opt_semi {
      $$ = lined(TELD_PARAMETER_ASSUMPTIONS, $3, Nil, $1);
    }
  | TOK_ASSERTION TOK_NAME name TOK_EQDEF expr TOK_SEMI {
      $$ = lined(LTLSPEC, lined(EQDEF, $3, $5, $4), Nil, $1);
    }
  ;

contract_iteration
  : TOK_LB TOK_IDENT TOK_RB TOK_LP TOK_FORALL TOK_IDENT TOK_COMMA iteration_bound TOK_RP {
      $$ = cons(cons($2, Nil), $8);
    }
  | TOK_LB TOK_IDENT TOK_RB TOK_LP TOK_FORALL TOK_IDENT TOK_COMMA iteration_bound TOK_RP TOK_IF simple_expr {
      $$ = cons(cons($2, $11), $8);
    }
  ;

contract_name
  : TOK_IDENT                             { $$ = $1; }
  | TOK_IDENT TOK_LB TOK_INTLIT TOK_RB    { $$ = lined(ARRAY, $1, $3, $2); }
  ;

contract_body
  : assumption guarantee                  { $$ = cons($1, $2); }
  ;

assumption
  : TOK_ASSUME TOK_COLON formula TOK_SEMI { $$ = $3; }
  ;

guarantee
  : TOK_GUARANTEE TOK_COLON formula TOK_SEMI { $$ = $3; }
  ;

operation_decl
  : TOK_OPERATION TOK_PORT TOK_IDENT TOK_LP operation_param_list TOK_RP TOK_COLON return_type {
      $$ = lined(TELD_OPERATION_PORT, $3, cons($5, $8), $1);
    }
  | TOK_OPERATION TOK_IDENT TOK_LP operation_param_list TOK_RP TOK_COLON return_type {
      $$ = lined(TELD_OPERATION_PORT, $2, cons($4, $7), $1);
    }
  ;

return_type
  : type                                  { $$ = $1; }
  | TOK_VOID                              { $$ = plain(TELD_VOID, Nil, Nil); }
  ;

operation_param_list
  : %empty                                { $$ = Nil; }
  | operation_param_list_rev              { $$ = reverse($1); }
  ;

operation_param_list_rev
  : port_decl                             { $$ = cons($1, Nil); }
  | operation_param_list_rev TOK_COMMA port_decl { $$ = cons($3, $1); }
  ;

port_decl
  : port_direction TOK_IDENT TOK_COLON type {
      $$ = lined(TELD_IO_PORT, NODE_FROM_INT($1), lined(TELD_PORT, $2, $4, $3), $3);
    }
  | port_direction TOK_PORT TOK_IDENT TOK_COLON type {
      $$ = lined(TELD_IO_PORT, NODE_FROM_INT($1), lined(TELD_PORT, $3, $5, $4), $4);
    }
  | port_direction TOK_IDENT TOK_COLON type TOK_NONCONTINUOUS {
      node_ptr wrapped = lined(NONCONTINUOUS, $4, Nil, $5);
      $$ = lined(TELD_IO_PORT, NODE_FROM_INT($1), lined(TELD_PORT, $2, wrapped, $5), $5);
    }
  | port_direction TOK_PORT TOK_IDENT TOK_COLON type TOK_NONCONTINUOUS {
      node_ptr wrapped = lined(NONCONTINUOUS, $5, Nil, $6);
      $$ = lined(TELD_IO_PORT, NODE_FROM_INT($1), lined(TELD_PORT, $3, wrapped, $4), $4);
    }
  ;

parameter_decl
  : TOK_PARAMETER TOK_IDENT TOK_COLON type { $$ = lined(TELD_PARAMETER, $2, $4, $1); }
  ;

/* Direction codes of ports: 2 input, 3 output, 4 none written. */
port_direction
  : %empty                                { $$ = 4; }
  | TOK_IN                                { $$ = 2; }
  | TOK_OUT                               { $$ = 3; }
  ;

refinement_item_list
  : refinement_item_list_rev              { $$ = reverse($1); }
  ;

refinement_item_list_rev
  : %empty                                { $$ = Nil; }
  | refinement_item_list_rev refinement_item { $$ = cons($2, $1); }
  ;

refinement_item
  : subcomponent_decl TOK_SEMI            { $$ = $1; }
  | subcomponent_decl TOK_IF simple_expr TOK_SEMI { $$ = lined(TELD_GUARDED_SUB, $1, $3, $2); }
  | TOK_CONNECTION name TOK_EQDEF formula TOK_SEMI { $$ = lined(TELD_CONNECTION, $2, $4, $1); }
  | TOK_CONNECTION name TOK_EQDEF formula TOK_IF simple_expr for_clause TOK_SEMI {
      $$ = lined(TELD_PARAM_CONNECTION, cons($2, $4), plain(DOT, $6, $7), $1);
    }
  | TOK_CONNECTION name TOK_EQDEF formula TOK_IF simple_expr TOK_SEMI {
      $$ = lined(TELD_PARAM_CONNECTION, cons($2, $4), $6, $1);
    }
  | TOK_CONNECTION name TOK_EQDEF connection_source for_clause TOK_SEMI {
      $$ = lined(TELD_PARAM_CONNECTION, cons($2, $4), $5, $1);
    }
  | TOK_CONTRACT contract_name TOK_REFINEDBY refinedby_list TOK_SEMI {
      $$ = lined(TELD_REFINE, $2, $4, $1);
    }
  | TOK_CONTRACT TOK_IDENT contract_iteration TOK_REFINEDBY refinedby_list TOK_SEMI {
      $$ = lined(TELD_REFINE, cons($2, $3), $5, $1);
    }
  | TOK_CONTRACT contract_name TOK_IF simple_expr TOK_REFINEDBY refinedby_list TOK_SEMI {
      $$ = lined(TELD_REFINE, cons($2, cons(cons(Nil, $4), Nil)), $6, $1);
    }
  | TOK_CONSTRAINT formula opt_semi       { $$ = lined(TELD_CONSTRAINT, $2, Nil, $1); }
  | TOK_CONSISTENCY TOK_NAME TOK_IDENT TOK_EQDEF refinedby_list TOK_SEMI {
      $$ = lined(TELD_CONSISTENCY, $3, $5, $1);
    }
  | TOK_POSSIBILITY TOK_NAME TOK_IDENT TOK_EQDEF expr TOK_GIVEN refinedby_list TOK_SEMI {
      $$ = lined(TELD_POSSIBILITY, $3, cons($5, $7), $1);
    }
  | TOK_ENTAILMENT TOK_NAME TOK_IDENT TOK_EQDEF expr TOK_BY refinedby_list TOK_SEMI {
      $$ = lined(TELD_ENTAILMENT, $3, cons($5, $7), $1);
    }
  | TOK_DEFINE name TOK_EQDEF expr TOK_SEMI {
      $$ = lined(DEFINE, lined(EQDEF, $2, $4, $3), Nil, $1);
    }
  | TOK_ASSERTION TOK_NAME name TOK_EQDEF expr TOK_SEMI {
      $$ = lined(LTLSPEC, lined(EQDEF, $3, $5, $4), Nil, $1);
    }
  | var_decl                              { $$ = $1; }
  | init_decl                             { $$ = $1; }
  | trans_decl                            { $$ = $1; }
  | invar_decl                            { $$ = $1; }
  | fairness_decl                         { $$ = $1; }
  | urgent_decl                           { $$ = $1; }
  ;

/* A source of its own name, so that a source directly followed by "for"
   parses. */
connection_source
  : formula                               { $$ = $1; }
  ;

subcomponent_decl
  : TOK_SUB TOK_IDENT TOK_COLON TOK_IDENT { $$ = lined(TELD_SUB, $2, $4, $1); }
  | TOK_SUB indexed_name TOK_COLON TOK_IDENT { $$ = lined(TELD_SUB, $2, $4, $1); }
  | TOK_SUB TOK_IDENT TOK_COLON TOK_ARRAY TOK_LP formula TOK_RP TOK_OF TOK_IDENT {
      node_ptr bounds = lined(TWODOTS, number(0, $5), $6, $5);
      node_ptr type = lined(ARRAY_TYPE, bounds, plain(BOOLEAN, Nil, Nil), $4);
      $$ = lined(TELD_SUB_ARRAY, cons($2, $9), type, $8);
    }
  | TOK_SUB TOK_IDENT TOK_COLON TOK_ARRAY TOK_LP TOK_INTLIT TOK_RP TOK_OF TOK_IDENT {
      node_ptr bounds = lined(TWODOTS, number(0, $5), $6, $5);
      node_ptr type = lined(ARRAY_TYPE, bounds, plain(BOOLEAN, Nil, Nil), $4);
      $$ = lined(TELD_SUB_ARRAY, cons($2, $9), type, $8);
    }
  ;

indexed_name
  : TOK_IDENT TOK_LB TOK_INTLIT TOK_RB    { $$ = lined(ARRAY, $1, $3, $2); }
  ;

for_clause
  : TOK_FOR iteration_bound_list          { $$ = cons($2, Nil); }
  ;

iteration_bound_list
  : iteration_bound_list_rev              { $$ = reverse($1); }
  ;

iteration_bound_list_rev
  : iteration_bound                       { $$ = cons($1, Nil); }
  | iteration_bound_list_rev TOK_COMMA iteration_bound { $$ = cons($3, $1); }
  ;

iteration_bound
  : bound_expr TOK_LT name TOK_LT bound_expr { $$ = cons(lined(LT, $1, $3, $2), lined(LT, $3, $5, $4)); }
  | bound_expr TOK_LT name TOK_LE bound_expr { $$ = cons(lined(LT, $1, $3, $2), lined(LE, $3, $5, $4)); }
  | bound_expr TOK_LE name TOK_LT bound_expr { $$ = cons(lined(LE, $1, $3, $2), lined(LT, $3, $5, $4)); }
  | bound_expr TOK_LE name TOK_LE bound_expr { $$ = cons(lined(LE, $1, $3, $2), lined(LE, $3, $5, $4)); }
  ;

literal_bound_list
  : literal_bound_list_rev                { $$ = reverse($1); }
  ;

literal_bound_list_rev
  : literal_bound                         { $$ = cons($1, Nil); }
  | literal_bound_list_rev TOK_COMMA literal_bound { $$ = cons($3, $1); }
  ;

literal_bound
  : integer TOK_LT name TOK_LT integer    { $$ = cons(lined(LT, $1, $3, $2), lined(LT, $3, $5, $4)); }
  | integer TOK_LT name TOK_LE integer    { $$ = cons(lined(LT, $1, $3, $2), lined(LE, $3, $5, $4)); }
  | integer TOK_LE name TOK_LT integer    { $$ = cons(lined(LE, $1, $3, $2), lined(LT, $3, $5, $4)); }
  | integer TOK_LE name TOK_LE integer    { $$ = cons(lined(LE, $1, $3, $2), lined(LE, $3, $5, $4)); }
  ;

refinedby_guard
  : TOK_IF name                           { $$ = $2; }
  | TOK_IF TOK_LP untimed_formula TOK_RP  { $$ = $3; }
  ;

bound_expr
  : term                                  { $$ = $1; }
  | bound_expr TOK_TIMES bound_expr       { $$ = lined(TIMES, $1, $3, $2); }
  | bound_expr TOK_DIVIDE bound_expr      { $$ = lined(DIVIDE, $1, $3, $2); }
  | bound_expr TOK_MOD bound_expr         { $$ = lined(MOD, $1, $3, $2); }
  | bound_expr TOK_PLUS bound_expr        { $$ = lined(PLUS, $1, $3, $2); }
  | bound_expr TOK_MINUS bound_expr       { $$ = lined(MINUS, $1, $3, $2); }
  | bound_expr TOK_LSHIFT bound_expr      { $$ = lined(LSHIFT, $1, $3, $2); }
  | bound_expr TOK_RSHIFT bound_expr      { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

prop_id_list
  : prop_id_list_rev                      { $$ = reverse($1); }
  ;

prop_id_list_rev
  : prop_id                               { $$ = cons($1, Nil); }
  | prop_id_list_rev TOK_COMMA prop_id { $$ = cons($3, $1); }
  ;

prop_id
  : name                                  { $$ = $1; }
  | name TOK_FOR literal_bound            { $$ = cons($1, cons($3, Nil)); }
  | name TOK_LP TOK_FOR literal_bound_list TOK_RP { $$ = cons($1, $4); }
  ;

refinedby_list
  : refinedby_list_rev                    { $$ = reverse($1); }
  ;

refinedby_list_rev
  : refinedby_item                        { $$ = cons($1, Nil); }
  | refinedby_list_rev TOK_COMMA refinedby_item { $$ = cons($3, $1); }
  ;

/* A parametric member carries the line of its name: the messages about
   the formulas made from it tell it. */
refinedby_item
  : name                                  { $$ = $1; }
  | name TOK_FOR iteration_bound          { $$ = refinedby_body($1, $3, Nil); }
  | name TOK_LP for_clause TOK_RP         { $$ = refinedby_body($1, $3, Nil); }
  | name refinedby_guard                  { $$ = refinedby_body($1, Nil, $2); }
  | name refinedby_guard TOK_FOR iteration_bound {
      $$ = refinedby_body($1, $4, $2);
    }
  | name refinedby_guard TOK_LP for_clause TOK_RP {
      $$ = refinedby_body($1, $4, $2);
    }
  ;

param_assignment_list
  : param_assignment_list_rev             { $$ = reverse($1); }
  ;

param_assignment_list_rev
  : param_assignment                      { $$ = cons($1, Nil); }
  | param_assignment_list_rev TOK_COMMA param_assignment { $$ = cons($3, $1); }
  ;

param_assignment
  : assign_target TOK_EQUAL param_value {
      $$ = lined(TELD_PARAM_ASSIGNMENT, lined(EQDEF, $1, $3, $2), Nil, $2);
    }
  | assign_target TOK_EQUAL param_value TOK_FOR iteration_bound {
      $$ = lined(TELD_PARAM_ASSIGNMENT, lined(EQDEF, $1, $3, $2), cons($5, Nil), $2);
    }
  | assign_target TOK_EQUAL param_value TOK_LP TOK_FOR iteration_bound_list TOK_RP {
      $$ = lined(TELD_PARAM_ASSIGNMENT, lined(EQDEF, $1, $3, $2), $6, $2);
    }
  ;

/* A parameter's value: a constant, or a value of an enumeration by its name. */
param_value
  : constant                              { $$ = $1; }
  | TOK_IDENT                             { $$ = $1; }
  ;

assign_target
  : name                                  { $$ = $1; }
  ;

formula
  : expr                                  { CHECK_EXP($1, 63); $$ = $1; }
  ;

untimed_formula
  : expr                                  { CHECK_EXP($1, 31); $$ = $1; }
  ;

der_free_formula
  : expr                                  { CHECK_EXP($1, 29); $$ = $1; }
  ;

state_formula
  : expr                                  { CHECK_EXP($1, 28); $$ = $1; }
  ;

expr
  : simple_expr                           { $$ = $1; }
  | TOK_STEP                              { $$ = $1; }
  | TOK_CHANGE TOK_LP state_formula TOK_RP {
      $$ = lined(NOTEQUAL, lined(NEXT, $3, Nil, $1), $3, $1);
    }
  | TOK_RISE TOK_LP state_formula TOK_RP {
      $$ = lined(AND, lined(NOT, $3, Nil, $1), lined(NEXT, $3, Nil, $1), $1);
    }
  | TOK_FALL TOK_LP state_formula TOK_RP {
      node_ptr next_true = lined(NEXT, lined(TRUE, Nil, Nil, $1), Nil, $1);
      node_ptr not_next = lined(NOT, lined(NEXT, $3, Nil, $1), Nil, $1);
      $$ = lined(AND, $3, lined(AND, next_true, not_next, $1), $1);
    }
  | TOK_NOT expr                          { $$ = lined(NOT, $2, Nil, $1); }
  | expr TOK_OR expr                      { $$ = lined(OR, $1, $3, $2); }
  | expr TOK_XOR expr                     { $$ = lined(XOR, $1, $3, $2); }
  | expr TOK_AND expr                     { $$ = lined(AND, $1, $3, $2); }
  | expr TOK_IMPLIES expr                 { $$ = lined(IMPLIES, $1, $3, $2); }
  | expr TOK_IFF expr                     { $$ = lined(IFF, $1, $3, $2); }
  | TOK_BIG_OR TOK_LP TOK_FOR iteration_bound TOK_COMMA formula TOK_RP {
      $$ = lined(TELD_BIG_OR, $6, $4, $1);
    }
  | TOK_BIG_AND TOK_LP TOK_FOR iteration_bound TOK_COMMA formula TOK_RP {
      $$ = lined(TELD_BIG_AND, $6, $4, $1);
    }
  | expr TOK_UNTIL expr                   { $$ = lined(UNTIL, $1, $3, $2); }
  | expr TOK_SINCE expr                   { $$ = lined(SINCE, $1, $3, $2); }
  | expr TOK_RELEASES expr {
      $$ = lined(NOT, lined(UNTIL, lined(NOT, $1, Nil, $2), lined(NOT, $3, Nil, $2), $2), Nil, $2);
    }
  | expr TOK_TRIGGERED expr {
      $$ = lined(NOT, lined(SINCE, lined(NOT, $1, Nil, $2), lined(NOT, $3, Nil, $2), $2), Nil, $2);
    }
  | TOK_OP_NEXT expr                      { $$ = lined(OP_NEXT, $2, Nil, $1); }
  | TOK_OP_FUTURE expr                    { $$ = lined(OP_FUTURE, $2, Nil, $1); }
  | TOK_OP_GLOBAL expr                    { $$ = lined(OP_GLOBAL, $2, Nil, $1); }
  | TOK_OP_ONCE expr                      { $$ = lined(OP_ONCE, $2, Nil, $1); }
  | TOK_OP_HISTORICAL expr                { $$ = lined(OP_HISTORICAL, $2, Nil, $1); }
  | TOK_OP_PREC expr                      { $$ = lined(OP_PREC, $2, Nil, $1); }
  | TOK_OP_NEXT_TILDE expr                { $$ = lined(X_TILDE, $2, Nil, $1); }
  | TOK_OP_PREC_TILDE expr                { $$ = lined(Y_TILDE, $2, Nil, $1); }
  | TOK_NEVER expr                        { $$ = lined(OP_GLOBAL, lined(NOT, $2, Nil, $1), Nil, $1); }
  | TOK_OP_GLOBAL time_bound expr         { $$ = lined(OP_GLOBAL, $3, $2, $1); }
  | TOK_OP_FUTURE time_bound expr         { $$ = lined(OP_FUTURE, $3, $2, $1); }
  | TOK_OP_HISTORICAL time_bound expr     { $$ = lined(OP_HISTORICAL, $3, $2, $1); }
  | TOK_OP_ONCE time_bound expr           { $$ = lined(OP_ONCE, $3, $2, $1); }
  | TOK_NEVER time_bound expr             { $$ = lined(OP_GLOBAL, lined(NOT, $3, Nil, $1), $2, $1); }
  | expr TOK_UNTIL time_bound expr        { $$ = lined(BOUNDED_U, lined(UNTIL, $1, $4, $2), $3, $2); }
  | expr TOK_SINCE time_bound expr        { $$ = lined(BOUNDED_S, lined(SINCE, $1, $4, $2), $3, $2); }
  | expr TOK_RELEASES time_bound expr {
      node_ptr u = lined(UNTIL, lined(NOT, $1, Nil, $2), lined(NOT, $4, Nil, $2), $2);
      $$ = lined(NOT, lined(BOUNDED_U, u, $3, $2), Nil, $2);
    }
  | expr TOK_TRIGGERED time_bound expr {
      node_ptr s = lined(SINCE, lined(NOT, $1, Nil, $2), lined(NOT, $4, Nil, $2), $2);
      $$ = lined(NOT, lined(BOUNDED_S, s, $3, $2), Nil, $2);
    }
  | time_until_expr TOK_EQUAL expr        { $$ = lined(EQUAL, $1, $3, $2); }
  | time_until_expr TOK_NOTEQUAL expr     { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | time_until_expr TOK_LT expr           { $$ = lined(LT, $1, $3, $2); }
  | time_until_expr TOK_LE expr           { $$ = lined(LE, $1, $3, $2); }
  | time_until_expr TOK_GT expr           { $$ = lined(GT, $1, $3, $2); }
  | time_until_expr TOK_GE expr           { $$ = lined(GE, $1, $3, $2); }
  | time_since_expr TOK_EQUAL expr        { $$ = lined(EQUAL, $1, $3, $2); }
  | time_since_expr TOK_NOTEQUAL expr     { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | time_since_expr TOK_LT expr           { $$ = lined(LT, $1, $3, $2); }
  | time_since_expr TOK_LE expr           { $$ = lined(LE, $1, $3, $2); }
  | time_since_expr TOK_GT expr           { $$ = lined(GT, $1, $3, $2); }
  | time_since_expr TOK_GE expr           { $$ = lined(GE, $1, $3, $2); }
  | at_expr                               { $$ = $1; }
  ;

time_until_expr
  : TOK_TIME_UNTIL TOK_LP expr TOK_RP     { $$ = lined(HRELTL_TIME_UNTIL, $3, Nil, $1); }
  | TOK_LP time_until_expr TOK_RP         { $$ = $2; }
  ;

time_since_expr
  : TOK_TIME_SINCE TOK_LP expr TOK_RP     { $$ = lined(HRELTL_TIME_SINCE, $3, Nil, $1); }
  | TOK_LP time_since_expr TOK_RP         { $$ = $2; }
  ;

at_expr
  : expr TOK_AT_NEXT expr {
      CHECK_EXP($1, 31);
      CHECK_EXP($3, 31);
      $$ = lined(AT_NEXT, $1, $3, $2);
    }
  | expr TOK_AT_LAST expr {
      CHECK_EXP($1, 31);
      CHECK_EXP($3, 31);
      $$ = lined(AT_LAST, $1, $3, $2);
    }
  ;

range
  : term TOK_TWODOTS term                 { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

time_bound
  : TOK_LB term TOK_COMMA term TOK_RB     { $$ = lined(TWODOTS, $2, $4, $1); }
  | TOK_LB term TOK_COMMA TOK_INFINITY TOK_RB { $$ = lined(TWODOTS, $2, $4, $1); }
  | TOK_WITHIN TOK_LB term TOK_COMMA term TOK_RB { $$ = lined(TWODOTS, $3, $5, $1); }
  | TOK_WITHIN TOK_LB term TOK_COMMA TOK_INFINITY TOK_RB { $$ = lined(TWODOTS, $3, $5, $1); }
  ;

simple_expr
  : arith_expr                            { $$ = $1; }
  | expr TOK_EQUAL expr                   { $$ = lined(EQUAL, $1, $3, $2); }
  | expr TOK_NOTEQUAL expr                { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | expr TOK_LT expr                      { $$ = lined(LT, $1, $3, $2); }
  | expr TOK_GT expr                      { $$ = lined(GT, $1, $3, $2); }
  | expr TOK_LE expr                      { $$ = lined(LE, $1, $3, $2); }
  | expr TOK_GE expr                      { $$ = lined(GE, $1, $3, $2); }
  ;

arith_expr
  : term                                  { $$ = $1; }
  | expr TOK_TIMES expr                   { $$ = lined(TIMES, $1, $3, $2); }
  | expr TOK_DIVIDE expr                  { $$ = lined(DIVIDE, $1, $3, $2); }
  | expr TOK_MOD expr                     { $$ = lined(MOD, $1, $3, $2); }
  | expr TOK_PLUS expr                    { $$ = lined(PLUS, $1, $3, $2); }
  | expr TOK_MINUS expr                   { $$ = lined(MINUS, $1, $3, $2); }
  | expr TOK_LSHIFT expr                  { $$ = lined(LSHIFT, $1, $3, $2); }
  | expr TOK_RSHIFT expr                  { $$ = lined(RSHIFT, $1, $3, $2); }
  | expr TOK_QUESTION expr TOK_COLON expr {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;

function_call
  : TOK_SIN TOK_LP der_free_formula TOK_RP  { $$ = lined(MATH_SIN, $3, Nil, $2); }
  | TOK_COS TOK_LP der_free_formula TOK_RP  { $$ = lined(MATH_COS, $3, Nil, $2); }
  | TOK_TAN TOK_LP der_free_formula TOK_RP  { $$ = lined(MATH_TAN, $3, Nil, $2); }
  | TOK_LN TOK_LP der_free_formula TOK_RP   { $$ = lined(MATH_LN, $3, Nil, $2); }
  | TOK_EXP TOK_LP der_free_formula TOK_RP  { $$ = lined(MATH_EXP, $3, Nil, $2); }
  | TOK_ASIN TOK_LP der_free_formula TOK_RP { $$ = lined(MATH_ASIN, $3, Nil, $2); }
  | TOK_ACOS TOK_LP der_free_formula TOK_RP { $$ = lined(MATH_ACOS, $3, Nil, $2); }
  | TOK_ATAN TOK_LP der_free_formula TOK_RP { $$ = lined(MATH_ATAN, $3, Nil, $2); }
  | TOK_SQRT TOK_LP der_free_formula TOK_RP { $$ = lined(MATH_SQRT, $3, Nil, $2); }
  | TOK_POW TOK_LP der_free_formula TOK_COMMA state_formula TOK_RP {
      $$ = lined(MATH_POW, $3, $5, $2);
    }
  | name TOK_LP argument_list TOK_RP {
      if (!callable($1)) {
        teld_yyerror("incorrect DOT expression");
        YYABORT;
      }
      $$ = lined(NFUNCTION, $1, reverse($3), $2);
    }
  ;

function_decl
  : TOK_PARAMETER TOK_IDENT TOK_COLON function_type TOK_SEMI { $$ = lined(TELD_PARAMETER, $2, $4, $1); }
  ;

function_type
  : function_domain TOK_IMPLIES type      { $$ = lined(NFUNCTION_TYPE, reverse($1), $3, $2); }
  ;

function_domain
  : type                                  { $$ = cons($1, Nil); }
  | function_domain TOK_TIMES type        { $$ = cons($3, $1); }
  ;

argument_list
  : der_free_formula                      { $$ = cons($1, Nil); }
  | argument_list TOK_COMMA der_free_formula { $$ = cons($3, $1); }
  ;

term
  : constant                              { $$ = $1; }
  | name                                  { $$ = $1; }
  | function_call                         { $$ = $1; }
  | TOK_MINUS term                        { $$ = lined(UMINUS, $2, Nil, $1); }
  | TOK_LP expr TOK_RP                    { $$ = $2; }
  | TOK_ABS TOK_LP simple_expr TOK_RP {
      node_ptr cond = lined(GE, $3, number(0, $1), $1);
      $$ = lined(IFTHENELSE, lined(COLON, cond, $3, $1), lined(UMINUS, $3, Nil, $1), $1);
    }
  | TOK_MIN TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $3, $1), $5, $1);
    }
  | TOK_MAX TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP {
      $$ = lined(IFTHENELSE, lined(COLON, lined(LT, $3, $5, $1), $5, $1), $3, $1);
    }
  | TOK_BOOL TOK_LP simple_expr TOK_RP     { $$ = lined(CAST_BOOL, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP simple_expr TOK_RP    { $$ = lined(CAST_WORD1, $3, Nil, $1); }
  | TOK_NEXT TOK_LP simple_expr TOK_RP     { $$ = lined(NEXT, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP simple_expr TOK_RP   { $$ = lined(CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP simple_expr TOK_RP { $$ = lined(CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_DER TOK_LP name TOK_RP             { $$ = lined(HRELTL_DER, $3, Nil, $1); }
  | TOK_EXTEND TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_RESIZE TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | TOK_READ TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WRITE TOK_LP simple_expr TOK_COMMA simple_expr TOK_COMMA simple_expr TOK_RP {
      $$ = lined(WAWRITE, $3, plain(WAWRITE, $5, $7), $2);
    }
  | TOK_CONSTARRAY TOK_LP TOK_TYPEOF TOK_LP name TOK_RP TOK_COMMA simple_expr TOK_RP {
      $$ = lined(CONST_ARRAY, lined(TYPEOF, $5, Nil, $3), $8, $1);
    }
  | TOK_CASE case_list TOK_ESAC            { $$ = $2; }
  | TOK_COUNT TOK_LP count_args TOK_RP     { $$ = lined(COUNT, $3, Nil, $2); }
  | TOK_COUNT TOK_LP TOK_FOR iteration_bound TOK_COMMA count_args TOK_RP {
      $$ = lined(TELD_COUNT, $6, $4, $2);
    }
  ;

natural
  : TOK_INTLIT                            { $$ = $1; }
  | TOK_PLUS TOK_INTLIT                   { $$ = $2; }
  ;

integer
  : TOK_INTLIT                            { $$ = $1; }
  | TOK_PLUS TOK_INTLIT                   { $$ = $2; }
  | TOK_MINUS TOK_INTLIT {
      setcar($2, NODE_FROM_INT(-node_get_int($2)));
      $$ = $2;
    }
  ;

constant
  : TOK_FALSE                             { $$ = $1; }
  | TOK_TRUE                              { $$ = $1; }
  | TOK_PI                                { $$ = $1; }
  | natural                               { $$ = $1; }
  | TOK_WORDLIT                           { $$ = $1; }
  | TOK_FRACLIT                           { $$ = $1; }
  | TOK_EXPLIT                            { $$ = $1; }
  | TOK_REALLIT                           { $$ = $1; }
  | TOK_UWCONST TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP { $$ = lined(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP { $$ = lined(SWCONST, $3, $5, $1); }
  | TOK_SIZEOF TOK_LP simple_expr TOK_RP  { $$ = lined(WSIZEOF, $3, Nil, $1); }
  | TOK_TOINT TOK_LP simple_expr TOK_RP   { $$ = lined(CAST_TOINT, $3, Nil, $1); }
  ;

name
  : TOK_IDENT                             { $$ = $1; }
  | name TOK_DOT TOK_IDENT                { $$ = lined(DOT, $1, $3, $2); }
  | name TOK_LB simple_expr TOK_RB        { $$ = lined(ARRAY, $1, $3, $2); }
  | name TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | name TOK_LB range TOK_RB              { $$ = lined(ARRAY, $1, $3, $2); }
  ;

count_args
  : count_args_rev                        { $$ = reverse($1); }
  ;

count_args_rev
  : untimed_formula                       { $$ = cons($1, Nil); }
  | count_args_rev TOK_COMMA untimed_formula { $$ = cons($3, $1); }
  ;

/* The items nest from the last one, which ends in the failure of a case
   that no condition matched. */
case_list
  : case_item_list_rev {
      auto* errmgr = MarvoEnv_get_error_mgr(__teld_parser_env__);
      node_ptr failure = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive",
                                               FAILURE_CASE_NOT_EXHAUSTIVE, teld_yylineno);
      $$ = failure;
      for (node_ptr l = $1; l != Nil; l = cdr(l)) $$ = lined(CASE, car(l), $$, node_get_lineno(car(l)));
    }
  ;

case_item_list_rev
  : case_item                             { $$ = cons($1, Nil); }
  | case_item_list_rev case_item          { $$ = cons($2, $1); }
  ;

case_item
  : untimed_formula TOK_COLON untimed_formula TOK_SEMI { $$ = teld_case_item($1, $3, $2); }
  ;

type
  : TOK_BOOLEAN                           { $$ = plain(BOOLEAN, Nil, Nil); }
  | TOK_INTEGER                           { $$ = plain(INT, Nil, Nil); }
  | TOK_REAL                              { $$ = plain(REAL, Nil, Nil); }
  | TOK_CONTINUOUS                        { $$ = plain(CONTINUOUS, Nil, Nil); }
  | TOK_EVENT                             { $$ = plain(HRELTL_EVENT_TYPE, Nil, Nil); }
  | TOK_CLOCK                             { $$ = plain(CLOCK, Nil, Nil); }
  | TOK_WORD TOK_LB term TOK_RB           { $$ = lined(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB term TOK_RB { $$ = lined(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB term TOK_RB { $$ = lined(SIGNED_WORD, $4, Nil, $1); }
  | range                                 { $$ = $1; }
  | TOK_LCB enum_list TOK_RCB             { $$ = lined(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB term TOK_RB TOK_OF type { $$ = lined(WORDARRAY_TYPE, $4, $7, $1); }
  | TOK_ARRAY TOK_INTEGER TOK_OF type     { $$ = lined(INTARRAY_TYPE, $4, Nil, $1); }
  | TOK_ARRAY range TOK_OF type           { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  | TOK_ARRAY TOK_LP TOK_INTLIT TOK_RP TOK_OF type {
      /* n elements: indexes 0 to n - 1. */
      node_ptr bounds = lined(TWODOTS, number(0, $2), number(node_get_int($3) - 1, $2), $2);
      $$ = lined(ARRAY_TYPE, bounds, $6, $1);
    }
  | TOK_ARRAY term TOK_OF type {
      $$ = lined(ARRAY_TYPE, lined(TWODOTS, number(0, $1), $2, $1), $4, $1);
    }
  | TOK_IDENT {
      /* A lone name where a type belongs (a misspelt "boolean") is named in
         the report rather than the token after it. */
      teld_yyerror_token(node_get_lineno($1), UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car($1))),
                         "syntax error: unknown type");
      YYABORT;
    }
  ;

/* Built newest first; each earlier list is made unique. */
enum_list
  : enum_value                            { $$ = cons(NodeMgr_find_atom(nodes(), $1), Nil); }
  | enum_list TOK_COMMA enum_value        { $$ = cons($3, NodeMgr_find_atom(nodes(), $1)); }
  ;

enum_value
  : dotted_name                           { $$ = $1; }
  | integer                               { $$ = $1; }
  | TOK_FALSE                             { $$ = $1; }
  | TOK_TRUE                              { $$ = $1; }
  ;

dotted_name
  : TOK_IDENT                             { $$ = $1; }
  | dotted_name TOK_DOT TOK_IDENT         { $$ = lined(DOT, $1, $3, $2); }
  ;

var_decl
  : TOK_VAR TOK_IDENT TOK_COLON type opt_semi { $$ = lined(VAR, $2, $4, $3); }
  | TOK_VAR TOK_IDENT TOK_COLON type TOK_NONCONTINUOUS opt_semi {
      $$ = lined(VAR, $2, lined(NONCONTINUOUS, $4, Nil, $5), $3);
    }
  ;

init_decl
  : TOK_INIT state_formula opt_semi       { $$ = lined(INIT, $2, Nil, $1); }
  ;

invar_decl
  : TOK_INVAR state_formula opt_semi      { $$ = lined(INVAR, $2, Nil, $1); }
  ;

trans_decl
  : TOK_TRANS der_free_formula opt_semi   { $$ = lined(TRANS, $2, Nil, $1); }
  ;

fairness_decl
  : TOK_FAIRNESS state_formula opt_semi   { $$ = lined(JUSTICE, $2, Nil, $1); }
  ;

urgent_decl
  : TOK_URGENT der_free_formula opt_semi  { $$ = lined(URGENT, $2, Nil, $1); }
  ;

%%
