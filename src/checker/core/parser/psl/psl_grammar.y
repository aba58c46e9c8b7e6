/* The PSL grammar. */
%code requires {
#include "checker/core/parser/psl/pslExpr.h"
}

%code {
#include <cstdarg>
#include <cstdio>

#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/parser/psl/psl_private.h"

/* Stack relocation on the program stack: a report that unwinds through the
   parser leaves nothing behind. */
#define YYSTACK_USE_ALLOCA 1
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

#define ENV __psl_parser_env__
#define NODES MarvoEnv_get_node_mgr(ENV)

namespace {

// The model scanner resumes right behind the property; its line counter
// takes the lines the property spanned.
void hand_back() {
  marvo_yylineno = Parser_add_lines(marvo_yylineno, psl_yylineno - 1);
  psl_yylineno = 1;
  Parser_switch_to_duz();
}

PslExpr unary(const PslExpr& a, int op, int expected, int result) {
  PslExpr out;
  psl_expr_make_unary_op(ENV, &out, &a, op, expected, result);
  return out;
}

PslExpr binary(const PslExpr& a, int op, const PslExpr& b, int expected, int result) {
  PslExpr out;
  psl_expr_make_binary_op(ENV, &out, &a, op, &b, expected, result);
  return out;
}

PslExpr mixed(const PslExpr& a, int op, const PslExpr& b, int le, int re, int result) {
  PslExpr out;
  psl_expr_make_binary_mixed_op(ENV, &out, &a, op, &b, le, re, result);
  return out;
}

PslExpr ext_next(int op, const PslExpr& property, const PslExpr* when, const PslExpr* cond) {
  PslExpr out;
  psl_expr_make_extended_next_op(ENV, op, &property, when, cond, &out);
  return out;
}

}  // namespace
}

%define api.prefix {psl_yy}
%initial-action { psl_scanner_start_parse(); }
%union {
  int ival;
  const char* sval;
  PslExpr pexpr;
}

%token TKEOF 258
%token TKSOURCE 259
%token <ival> TKNUMBER 260
%token <sval> TKBASENUMBER 261
%token <sval> TKREALNUMBER 263
%token <ival> TKTRUE 266 "TRUE"
%token <ival> TKFALSE 267 "FALSE"
%token <sval> TKUWORDNUMBER 268
%token <sval> TKSWORDNUMBER 269
%token TKSERE 273
%token TKSERECONCAT 274
%token TKSEREFUSION 275
%token TKSERECOMPOUND 276
%token TKSEREREPEATED 277
%token TKCONS 278
%token TKCONCATENATION 279
%token TKREPLPROP 280
%token TKARRAY 281
%token TKCONTEXT 282
%token <sval> TKATOM 283
%token TKFAILURE 284
%token TKITE 285
%token TKNUMBERUNSIGNEDWORD 262
%token TKNUMBERSIGNEDWORD 264
%token TKBITSELECTION 265
%token <ival> TKCONTEXT_IN 270 "IN"
%token <ival> TKASSIGN 271 ":="
%token <ival> TKNAME 272 "NAME"
%token <ival> TKFORALL 286 "forall"
%token <ival> TKFORANY 287 "forany"
%token <ival> TKBOOLEAN 357 "boolean"
%token <ival> TKPIPEMINUSGT 288 "|->"
%token <ival> TKPIPEEQGT 289 "|=>"
%token <ival> TKDOUBLEPIPE 290 "||"
%token <ival> TKPIPE 291 "|"
%token <ival> TKDOUBLEAMP 292 "&&"
%token <ival> TKAMP 293 "&"
%token <ival> TKMINUSGT 294 "->"
%token <ival> TKMINUS 471 "-"
%token <ival> TKLTMINUSGT 295 "<->"
%token <ival> TKLTLTLT 296 "<<<"
%token <ival> TKLTLT 297 "<<"
%token <ival> TKLE 298 "<="
%token <ival> TKLT 299 "<"
%token <ival> TKGTGTGT 300 ">>>"
%token <ival> TKGTGT 301 ">>"
%token <ival> TKGE 302 ">="
%token <ival> TKGT 303 ">"
%token <ival> TKTILDEPIPE 304 "~|"
%token <ival> TKTILDECARET 305 "~^"
%token <ival> TKTILDEAMP 306 "~&"
%token <ival> TKTILDE 307 "~"
%token <ival> TKCARETTILDE 308 "^~"
%token <ival> TKCARET 309 "^"
%token <ival> TKXOR 310 "xor"
%token <ival> TKXNOR 311 "xnor"
%token <ival> TKEQEQEQ 312 "==="
%token <ival> TKEQEQ 460 "=="
%token <ival> TKEQ 456 "="
%token <ival> TKBANGEQEQ 313 "!=="
%token <ival> TKBANGEQ 457 "!="
%token <ival> TKBANG 476 "!"
%token <ival> TKBOOL 314 "bool"
%token <ival> TKRESIZE 315 "resize"
%token <ival> TKSIZEOF 316 "sizeof"
%token <ival> TKTOINT 317 "toint"
%token <ival> TKUWCONST 318 "uwconst"
%token <ival> TKSWCONST 319 "swconst"
%token <ival> TKWORD1 320 "word1"
%token <ival> TKSIGNED 321 "signed"
%token <ival> TKUNSIGNED 322 "unsigned"
%token <ival> TKEXTEND 323 "extend"
%token <ival> TKCOLONCOLON 324 "::"
%token <ival> TKSELECT 467 "select"
%token <ival> TKSTARSTAR 325 "**"
%token <ival> TKSTAR 326 "*"
%token <ival> TKPLUS 470 "+"
%token <ival> TKSLASH 327 "/"
%token <ival> TKMOD 328 "mod"
%token <ival> TKLBSTAR 329 "[*"
%token <ival> TKLBEQ 330 "[="
%token <ival> TKLBMINUSGT 331 "[->"
%token <ival> TKLBPLUSRB 332 "[+]"
%token <ival> TKLB 333 "["
%token <ival> TKIN 435 "in"
%token <ival> TKUNION 334 "union"
%token <ival> TKOR 335 "or"
%token <ival> TKPOSEDGE 336 "posedge"
%token <ival> TKNEGEDGE 337 "negedge"
%token <ival> TKXBANG 338 "X!"
%token <ival> TKX 340 "X"
%token <ival> TKG 341 "G"
%token <ival> TKF 342 "F"
%token <ival> TKU 343 "U"
%token <ival> TKW 344 "W"
%token <ival> TKEG 345 "EG"
%token <ival> TKEX 346 "EX"
%token <ival> TKEF 347 "EF"
%token <ival> TKE 348 "E"
%token <ival> TKAG 349 "AG"
%token <ival> TKAX 350 "AX"
%token <ival> TKAF 351 "AF"
%token <ival> TKA 352 "A"
%token <ival> TKPROPERTY 353 "property"
%token <ival> TKSEQUENCE 354 "sequence"
%token <ival> TKGRSEQUENCE 355 "grsequence"
%token <ival> TKPSLSPEC 356 "PSLSPEC"
%token <ival> TKALWAYS 358 "always"
%token <ival> TKNEVER 359 "never"
%token <ival> TKEVENTUALLYBANG 360 "eventually!"
%token <ival> TKWITHINBANG_ 361 "within!_"
%token <ival> TKWITHINBANG 362 "within!"
%token <ival> TKWITHIN_ 363 "within_"
%token <ival> TKWITHIN 364 "within"
%token <ival> TKWHILENOTBANG_ 365 "whilenot!_"
%token <ival> TKWHILENOTBANG 366 "whilenot!"
%token <ival> TKWHILENOT_ 367 "whilenot_"
%token <ival> TKWHILENOT 368 "whilenot"
%token <ival> TKNEXT_EVENT_ABANG 370 "next_event_a!"
%token <ival> TKNEXT_EVENT_A 371 "next_event_a"
%token <ival> TKNEXT_EVENT_EBANG 373 "next_event_e!"
%token <ival> TKNEXT_EVENT_E 374 "next_event_e"
%token <ival> TKNEXT_EVENTBANG 375 "next_event!"
%token <ival> TKNEXT_EVENT 376 "next_event"
%token <ival> TKNEXT_ABANG 377 "next_a!"
%token <ival> TKNEXT_A 378 "next_a"
%token <ival> TKNEXT_EBANG 379 "next_e!"
%token <ival> TKNEXT_E 381 "next_e"
%token <ival> TKNEXTBANG 382 "next!"
%token <ival> TKNEXT 383 "next"
%token <ival> TKBEFOREBANG_ 384 "before!_"
%token <ival> TKBEFOREBANG 385 "before!"
%token <ival> TKBEFORE_ 386 "before_"
%token <ival> TKBEFORE 387 "before"
%token <ival> TKUNTILBANG_ 388 "until!_"
%token <ival> TKUNTILBANG 389 "until!"
%token <ival> TKUNTIL_ 390 "until_"
%token <ival> TKUNTIL 391 "until"
%token <ival> TKABORT 417 "abort"
%token <ival> TKCASE 392 "case"
%token <ival> TKESAC 393 "esac"
%token <ival> TKLP 394 "("
%token <ival> TKRP 395 ")"
%token <ival> TKLBRACE 396 "{"
%token <ival> TKRBRACE 397 "}"
%token <ival> TKRB 398 "]"
%token <ival> TKCOMMA 380 ","
%token <ival> TKQUESTIONMARK 399 "?"
%token <ival> TKCOLON 438 ":"
%token <ival> TKSEMI 400 ";"
%token <ival> TKDOT 372 "."
%token TKINF 339
%token TKRANGE 369
%token TKUMINUS 489
%token TKSUFFIXDIAMOND 401

%type <pexpr> named_property property expr primary sere sere_body sere_or_expr
%type <pexpr> hier_id range bound count opt_count opt_index_range value_set values value
%type <pexpr> case_items concat_list
%type <ival> replicator_op

/* Loosest first. The prefix temporal operators take the longest operand
   that does not cross an operator of their own level or below. */
%precedence PREC_ALWAYS          /* G always never */
%left TKMINUSGT TKLTMINUSGT
%precedence PREC_NEXT            /* next next! eventually! */
%left TKBEFOREBANG TKBEFORE TKBEFOREBANG_ TKBEFORE_
%left TKUNTILBANG TKUNTIL TKUNTILBANG_ TKUNTIL_
%left TKABORT
%precedence PREC_X               /* X X! F and the CTL operators */
%left TKIN TKUNION
%precedence PREC_REPLICATED      /* the body of a replicated property */
%right TKQUESTIONMARK TKCOLON
%left TKDOUBLEPIPE
%left TKDOUBLEAMP
%left TKPIPE TKOR
%left TKCARET TKXOR TKXNOR
%left TKAMP
%left TKEQ TKEQEQ TKBANGEQ
%left TKLT TKLE TKGT TKGE
%left TKLTLT TKGTGT
%left TKPLUS TKMINUS
%left TKSTAR TKSLASH TKMOD TKCOLONCOLON
/* Inside SEREs: ";" is right-associative and repetitions bind tighter. */
%right TKSEMI
%precedence TKLBSTAR TKLBPLUSRB

%start psl_start

/* Lines count from the line where the property starts. */
%initial-action { psl_yylineno = 1; }

%%

psl_start
  : TKPSLSPEC named_property TKSEMI TKEOF { psl_parsed_tree = $2.psl_node; YYACCEPT; }
  | TKGRSEQUENCE sere TKSEMI TKEOF { psl_parsed_tree = $2.psl_node; YYACCEPT; }
  | named_property TKSEMI {
      psl_parsed_tree = $1.psl_node;
      hand_back();
      YYACCEPT;
    }
  | named_property TKEOF {
      psl_yyerror("Unexpected end of file (did you forget a semicolon ';' ?)\n");
      hand_back();
      YYABORT;
    }
  ;

named_property
  : property
  | TKNAME hier_id TKASSIGN property { psl_property_name = $2.psl_node; $$ = $4; }
  ;

property
  : expr
  | expr TKCONTEXT_IN hier_id { $$ = psl_expr_make_context(ENV, $3, $1); }
  | TKSEQUENCE sere { $$ = $2; }
  ;

/* ---------------------------------------------------------------- SEREs */

sere
  : TKLBRACE sere_body TKRBRACE { $$ = $2; }
  ;

sere_body
  : expr { $$ = psl_expr_make_sere(ENV, $1); }
  | sere { $$ = psl_expr_make_sere(ENV, $1); }
  | sere_body TKSEMI sere_body { $$ = psl_expr_make_sere_concat(ENV, $1, $3); }
  | sere TKCOLON sere { $$ = psl_expr_make_sere_fusion(ENV, $1, $3); }
  | sere TKDOUBLEAMP sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, TKDOUBLEAMP, $3); }
  | sere TKAMP sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, TKAMP, $3); }
  | sere TKPIPE sere { $$ = psl_expr_make_sere_compound_binary_op(ENV, $1, TKPIPE, $3); }
  | sere_body TKLBSTAR opt_count TKRB {
      $$ = psl_expr_make_repeated_sere(ENV, TKLBSTAR, $1, $3);
    }
  | TKLBSTAR opt_count TKRB {
      $$ = psl_expr_make_repeated_sere(ENV, TKLBSTAR, psl_expr_make_empty(), $2);
    }
  | sere_body TKLBPLUSRB {
      $$ = psl_expr_make_repeated_sere(ENV, TKLBPLUSRB, $1, psl_expr_make_empty());
    }
  | TKLBPLUSRB {
      $$ = psl_expr_make_repeated_sere(ENV, TKLBPLUSRB, psl_expr_make_empty(),
                                       psl_expr_make_empty());
    }
  | expr TKLBEQ count TKRB { $$ = psl_expr_make_repeated_sere(ENV, TKLBEQ, $1, $3); }
  | expr TKLBMINUSGT opt_count TKRB {
      $$ = psl_expr_make_repeated_sere(ENV, TKLBMINUSGT, $1, $3);
    }
  ;

opt_count
  : %empty { $$ = psl_expr_make_empty(); }
  | count
  ;

count
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | range
  | hier_id
  ;

range
  : bound TKCOLON bound { $$ = psl_expr_make_range(ENV, $1, $3); }
  ;

bound
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKMINUS TKNUMBER { $$ = psl_expr_make_number(ENV, -$2); }
  | hier_id
  ;

/* ---------------------------------------------------------------- expressions */

expr
  : primary
  | TKPLUS primary { $$ = unary($2, TKPLUS, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | TKMINUS primary { $$ = unary($2, TKMINUS, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | TKBANG primary { $$ = unary($2, TKBANG, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }

  /* Binary operators. */
  | expr TKPLUS expr { $$ = binary($1, TKPLUS, $3, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | expr TKMINUS expr { $$ = binary($1, TKMINUS, $3, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | expr TKSTAR expr { $$ = binary($1, TKSTAR, $3, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | expr TKSLASH expr { $$ = binary($1, TKSLASH, $3, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | expr TKMOD expr { $$ = binary($1, TKMOD, $3, KLASS_NUM_WORD, KLASS_NUM_WORD); }
  | expr TKCOLONCOLON expr { $$ = psl_expr_make_word_concatenation(ENV, $1, $3); }
  | expr TKUNION expr { $$ = binary($1, TKUNION, $3, $1.klass, $1.klass); }
  | expr TKIN expr { $$ = binary($1, TKIN, $3, KLASS_NUM_BOOL, KLASS_BOOLEAN); }
  | expr TKEQ expr { $$ = binary($1, TKEQ, $3, KLASS_NUM_BOOL_WORD, KLASS_BOOLEAN); }
  | expr TKEQEQ expr { $$ = binary($1, TKEQEQ, $3, KLASS_NUM_BOOL_WORD, KLASS_BOOLEAN); }
  | expr TKBANGEQ expr { $$ = binary($1, TKBANGEQ, $3, KLASS_NUM_BOOL_WORD, KLASS_BOOLEAN); }
  | expr TKLT expr { $$ = binary($1, TKLT, $3, KLASS_NUM_WORD, KLASS_BOOLEAN); }
  | expr TKLE expr { $$ = binary($1, TKLE, $3, KLASS_NUM_WORD, KLASS_BOOLEAN); }
  | expr TKGT expr { $$ = binary($1, TKGT, $3, KLASS_NUM_WORD, KLASS_BOOLEAN); }
  | expr TKGE expr { $$ = binary($1, TKGE, $3, KLASS_NUM_WORD, KLASS_BOOLEAN); }
  | expr TKAMP expr { $$ = binary($1, TKAMP, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }
  | expr TKDOUBLEAMP expr { $$ = binary($1, TKAMP, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKPIPE expr { $$ = binary($1, TKPIPE, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }
  | expr TKDOUBLEPIPE expr { $$ = binary($1, TKPIPE, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKOR expr { $$ = binary($1, TKOR, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKCARET expr { $$ = binary($1, TKCARET, $3, KLASS_BOOLEAN, KLASS_BOOLEAN); }
  | expr TKXOR expr { $$ = binary($1, TKXOR, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }
  | expr TKXNOR expr { $$ = binary($1, TKXNOR, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }
  | expr TKLTLT expr { $$ = mixed($1, TKLTLT, $3, KLASS_WORD, KLASS_NUM_WORD, KLASS_WORD); }
  | expr TKGTGT expr { $$ = mixed($1, TKGTGT, $3, KLASS_WORD, KLASS_NUM_WORD, KLASS_WORD); }
  | expr TKQUESTIONMARK expr TKCOLON expr { $$ = psl_expr_make_ite(ENV, $1, $3, $5); }

  /* Boolean implications, which also join temporal properties. */
  | expr TKMINUSGT expr { $$ = binary($1, TKMINUSGT, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD); }
  | expr TKLTMINUSGT expr {
      $$ = binary($1, TKLTMINUSGT, $3, KLASS_BOOL_WORD, KLASS_BOOL_WORD);
    }

  /* Temporal operators. */
  | TKALWAYS expr %prec PREC_ALWAYS { $$ = unary($2, TKALWAYS, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKNEVER expr %prec PREC_ALWAYS { $$ = unary($2, TKNEVER, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKG expr %prec PREC_ALWAYS { $$ = unary($2, TKG, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKALWAYS sere %prec PREC_ALWAYS { $$ = unary($2, TKALWAYS, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKNEVER sere %prec PREC_ALWAYS { $$ = unary($2, TKNEVER, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKEVENTUALLYBANG sere %prec PREC_ALWAYS {
      $$ = unary($2, TKEVENTUALLYBANG, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | TKNEXT expr %prec PREC_NEXT { $$ = unary($2, TKNEXT, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKNEXTBANG expr %prec PREC_NEXT {
      $$ = unary($2, TKNEXTBANG, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | TKEVENTUALLYBANG expr %prec PREC_NEXT {
      $$ = unary($2, TKEVENTUALLYBANG, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | TKX expr %prec PREC_X { $$ = unary($2, TKX, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKXBANG expr %prec PREC_X { $$ = unary($2, TKXBANG, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKF expr %prec PREC_X { $$ = unary($2, TKF, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKLB expr TKU expr TKRB { $$ = binary($2, TKU, $4, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | TKLB expr TKW expr TKRB { $$ = binary($2, TKW, $4, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKUNTILBANG expr { $$ = binary($1, TKUNTILBANG, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKUNTIL expr { $$ = binary($1, TKUNTIL, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKUNTILBANG_ expr {
      $$ = binary($1, TKUNTILBANG_, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | expr TKUNTIL_ expr { $$ = binary($1, TKUNTIL_, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKBEFOREBANG expr {
      $$ = binary($1, TKBEFOREBANG, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | expr TKBEFORE expr { $$ = binary($1, TKBEFORE, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKBEFOREBANG_ expr {
      $$ = binary($1, TKBEFOREBANG_, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY);
    }
  | expr TKBEFORE_ expr { $$ = binary($1, TKBEFORE_, $3, KLASS_FL_PROPERTY, KLASS_FL_PROPERTY); }
  | expr TKABORT expr { $$ = psl_expr_make_abort(ENV, $1, $3); }

  /* Counted and event-driven next operators. */
  | TKX TKLB expr TKRB TKLP expr TKRP { $$ = ext_next(TKX, $6, &$3, nullptr); }
  | TKXBANG TKLB expr TKRB TKLP expr TKRP { $$ = ext_next(TKXBANG, $6, &$3, nullptr); }
  | TKNEXT TKLB expr TKRB TKLP expr TKRP { $$ = ext_next(TKNEXT, $6, &$3, nullptr); }
  | TKNEXTBANG TKLB expr TKRB TKLP expr TKRP { $$ = ext_next(TKNEXTBANG, $6, &$3, nullptr); }
  | TKNEXT_A TKLB range TKRB TKLP expr TKRP { $$ = ext_next(TKNEXT_A, $6, &$3, nullptr); }
  | TKNEXT_ABANG TKLB range TKRB TKLP expr TKRP { $$ = ext_next(TKNEXT_ABANG, $6, &$3, nullptr); }
  | TKNEXT_E TKLB range TKRB TKLP expr TKRP { $$ = ext_next(TKNEXT_E, $6, &$3, nullptr); }
  | TKNEXT_EBANG TKLB range TKRB TKLP expr TKRP { $$ = ext_next(TKNEXT_EBANG, $6, &$3, nullptr); }
  | TKNEXT_EVENT TKLP expr TKRP TKLP expr TKRP { $$ = ext_next(TKNEXT_EVENT, $6, nullptr, &$3); }
  | TKNEXT_EVENTBANG TKLP expr TKRP TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENTBANG, $6, nullptr, &$3);
    }
  | TKNEXT_EVENT TKLP expr TKRP TKLB expr TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENT, $9, &$6, &$3);
    }
  | TKNEXT_EVENTBANG TKLP expr TKRP TKLB expr TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENTBANG, $9, &$6, &$3);
    }
  | TKNEXT_EVENT_A TKLP expr TKRP TKLB range TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENT_A, $9, &$6, &$3);
    }
  | TKNEXT_EVENT_ABANG TKLP expr TKRP TKLB range TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENT_ABANG, $9, &$6, &$3);
    }
  | TKNEXT_EVENT_E TKLP expr TKRP TKLB range TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENT_E, $9, &$6, &$3);
    }
  | TKNEXT_EVENT_EBANG TKLP expr TKRP TKLB range TKRB TKLP expr TKRP {
      $$ = ext_next(TKNEXT_EVENT_EBANG, $9, &$6, &$3);
    }

  /* Suffix implications, within and whilenot. */
  | sere TKLP expr TKRP {
      $$ = psl_expr_make_suffix_implication_strong(ENV, $1, TKPIPEMINUSGT, $3);
    }
  | sere TKPIPEMINUSGT sere TKBANG {
      $$ = psl_expr_make_suffix_implication_strong(ENV, $1, TKPIPEMINUSGT, $3);
    }
  | sere TKPIPEEQGT sere TKBANG {
      $$ = psl_expr_make_suffix_implication_strong(ENV, $1, TKPIPEEQGT, $3);
    }
  | sere TKPIPEMINUSGT sere {
      $$ = psl_expr_make_suffix_implication_weak(ENV, $1, TKPIPEMINUSGT, $3);
    }
  | sere TKPIPEEQGT sere {
      $$ = psl_expr_make_suffix_implication_weak(ENV, $1, TKPIPEEQGT, $3);
    }
  | TKWITHINBANG TKLP sere_or_expr TKCOMMA expr TKRP sere {
      $$ = psl_expr_make_within(ENV, TKWITHINBANG, $3, $5, $7);
    }
  | TKWITHIN TKLP sere_or_expr TKCOMMA expr TKRP sere {
      $$ = psl_expr_make_within(ENV, TKWITHIN, $3, $5, $7);
    }
  | TKWITHINBANG_ TKLP sere_or_expr TKCOMMA expr TKRP sere {
      $$ = psl_expr_make_within(ENV, TKWITHINBANG_, $3, $5, $7);
    }
  | TKWITHIN_ TKLP sere_or_expr TKCOMMA expr TKRP sere {
      $$ = psl_expr_make_within(ENV, TKWITHIN_, $3, $5, $7);
    }
  | TKWHILENOTBANG TKLP expr TKRP sere { $$ = psl_expr_make_whilenot(ENV, TKWHILENOTBANG, $3, $5); }
  | TKWHILENOT TKLP expr TKRP sere { $$ = psl_expr_make_whilenot(ENV, TKWHILENOT, $3, $5); }
  | TKWHILENOTBANG_ TKLP expr TKRP sere {
      $$ = psl_expr_make_whilenot(ENV, TKWHILENOTBANG_, $3, $5);
    }
  | TKWHILENOT_ TKLP expr TKRP sere { $$ = psl_expr_make_whilenot(ENV, TKWHILENOT_, $3, $5); }

  /* Branching-time operators. */
  | TKAX expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKAX, $2); }
  | TKAG expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKAG, $2); }
  | TKAF expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKAF, $2); }
  | TKEX expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKEX, $2); }
  | TKEG expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKEG, $2); }
  | TKEF expr %prec PREC_X { $$ = psl_expr_make_obe_unary(ENV, TKEF, $2); }
  | TKA TKLB expr TKU expr TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, TKA, $5); }
  | TKE TKLB expr TKU expr TKRB { $$ = psl_expr_make_obe_binary(ENV, $3, TKE, $5); }

  /* Replicated properties. */
  | replicator_op TKATOM opt_index_range TKIN value_set TKCOLON expr %prec PREC_REPLICATED {
      PslExpr id = psl_expr_make_atom(ENV, $2);
      PslExpr rep = psl_expr_make_replicator(ENV, $1, id, $3, $5);
      $$ = psl_expr_make_replicated_property(ENV, rep, $7);
    }
  ;

sere_or_expr
  : sere
  | expr
  ;

replicator_op
  : TKFORALL { $$ = TKFORALL; }
  | TKFORANY { $$ = TKFORANY; }
  ;

opt_index_range
  : %empty { $$ = psl_expr_make_empty(); }
  | TKLB range TKRB { $$ = $2; }
  | TKLB error TKRB { psl_error(); $$ = psl_expr_make_empty(); }
  ;

value_set
  : TKLBRACE values TKRBRACE { $$ = $2; }
  | TKLBRACE values error TKRBRACE { psl_error(); $$ = $2; }
  | TKBOOLEAN { $$ = psl_expr_make_boolean_type(ENV); }
  ;

values
  : value { $$ = psl_expr_make_cons(ENV, $1, psl_expr_make_empty()); }
  | values TKCOMMA value { $$ = psl_expr_make_cons(ENV, $3, $1); }
  | error TKCOMMA value { psl_error(); $$ = psl_expr_make_cons(ENV, $3, psl_expr_make_empty()); }
  ;

value
  : expr
  | range
  ;

/* ---------------------------------------------------------------- primaries */

primary
  : TKNUMBER { $$ = psl_expr_make_number(ENV, $1); }
  | TKBASENUMBER { $$ = psl_expr_make_base_number(ENV, $1); }
  | TKREALNUMBER { $$ = psl_expr_make_real_number(ENV, $1); }
  | TKTRUE { $$ = psl_expr_make_boolean_value(ENV, 1); }
  | TKFALSE { $$ = psl_expr_make_boolean_value(ENV, 0); }
  | TKUWORDNUMBER { $$ = psl_expr_make_word_number(ENV, $1); }
  | TKSWORDNUMBER { $$ = psl_expr_make_word_number(ENV, $1); }
  | hier_id
  | TKLP expr TKRP { $$ = $2; }
  | TKLBRACE concat_list TKRBRACE { $$ = psl_expr_make_concatenation(ENV, $2); }
  | TKLBRACE TKNUMBER TKLBRACE concat_list TKRBRACE TKRBRACE {
      $$ = psl_expr_make_multiple_concatenation(ENV, psl_expr_make_number(ENV, $2), $4);
    }
  | TKCASE case_items TKESAC { $$ = $2; }
  | TKUWCONST TKLP expr TKCOMMA expr TKRP {
      $$ = binary($3, TKUWCONST, $5, KLASS_NUMERIC, KLASS_WORD);
    }
  | TKSWCONST TKLP expr TKCOMMA expr TKRP {
      $$ = binary($3, TKSWCONST, $5, KLASS_NUMERIC, KLASS_WORD);
    }
  | TKSIZEOF TKLP expr TKRP { $$ = unary($3, TKSIZEOF, KLASS_WORD, KLASS_NUMERIC); }
  | TKTOINT TKLP expr TKRP { $$ = unary($3, TKTOINT, KLASS_WORD, KLASS_NUMERIC); }
  | TKBOOL TKLP expr TKRP { $$ = unary($3, TKBOOL, KLASS_WORD, KLASS_BOOLEAN); }
  | TKWORD1 TKLP expr TKRP { $$ = unary($3, TKWORD1, KLASS_BOOLEAN, KLASS_WORD); }
  | TKSIGNED TKLP expr TKRP { $$ = unary($3, TKSIGNED, KLASS_WORD, KLASS_WORD); }
  | TKUNSIGNED TKLP expr TKRP { $$ = unary($3, TKUNSIGNED, KLASS_WORD, KLASS_WORD); }
  | TKEXTEND TKLP expr TKCOMMA primary TKRP {
      $$ = mixed($3, TKEXTEND, $5, KLASS_WORD, KLASS_NUMERIC, KLASS_WORD);
    }
  | TKRESIZE TKLP expr TKCOMMA primary TKRP {
      $$ = mixed($3, TKRESIZE, $5, KLASS_WORD, KLASS_NUMERIC, KLASS_WORD);
    }
  | TKSELECT TKLP expr TKCOMMA expr TKCOMMA expr TKRP {
      $$ = psl_expr_make_bit_selection(ENV, $3, $5, $7);
    }
  ;

/* Two or more elements of a concatenation, last first. */
concat_list
  : expr TKCOMMA expr {
      $$ = psl_expr_make_cons(ENV, $3, psl_expr_make_cons(ENV, $1, psl_expr_make_empty()));
    }
  | concat_list TKCOMMA expr { $$ = psl_expr_make_cons(ENV, $3, $1); }
  ;

case_items
  : %empty { $$ = psl_expr_make_failure(ENV, "case conditions are not exhaustive", 1); }
  | expr TKCOLON expr TKSEMI case_items { $$ = psl_expr_make_case(ENV, $1, $3, $5); }
  ;

hier_id
  : TKATOM { $$ = psl_expr_make_atom(ENV, $1); }
  | hier_id TKDOT TKATOM { $$ = psl_expr_make_id(ENV, $1, psl_expr_make_atom(ENV, $3)); }
  | hier_id TKDOT TKNUMBER { $$ = psl_expr_make_id(ENV, $1, psl_expr_make_number(ENV, $3)); }
  | hier_id TKLB expr TKRB { $$ = psl_expr_make_id_array(ENV, $1, $3); }
  ;

%%

// The file the property is read from, as the model's other reports name it.
static void psl_print_error_file(StreamMgr_ptr streams) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(ENV);
  const char* file = opts != nullptr ? get_input_file(opts) : nullptr;
  StreamMgr_print_error(streams, "file %s: ", file != nullptr ? file : "stdin");
}

void psl_yyerror(const char* fmt, ...) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(ENV);
  psl_print_error_file(streams);
  StreamMgr_print_error(streams, "PSL parse error line %d: ", Parser_add_lines(marvo_yylineno, psl_yylineno - 1));
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  StreamMgr_print_error(streams, "%s\n", buf);
}

int psl_error(void) {
  psl_print_error_file(MarvoEnv_get_stream_mgr(ENV));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(ENV), "PSL parse error line %d: \n",
                        Parser_add_lines(marvo_yylineno, psl_yylineno - 1));
  return 1;
}
