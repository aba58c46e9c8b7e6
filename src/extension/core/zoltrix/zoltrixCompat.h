// The wider SMT interface the encoder and the translations are written
// against: derived builders over the solver's flat functions, recognisers of
// operators the solver keeps in another form (always "no"), theory stubs,
// sort codes, conversions of exponent numbers and bit-vector model values
// into the model language, the pending call-trace file name and an infix
// printer of terms.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXCOMPAT_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXCOMPAT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/WordNumber.h"
#include "smt/api/zoltrix.h"

// ---- Derived builders ----
zolt_term zolt_make_implies(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_xor(zolt_env e, zolt_term a, zolt_term b);
// A boolean if-then-else is written with connectives; any other sort uses
// the term-level if-then-else.
zolt_term zolt_make_ite(zolt_env e, zolt_term c, zolt_term t, zolt_term f);
zolt_term zolt_make_minus(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_negate(zolt_env e, zolt_term a);
zolt_term zolt_make_lt(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_gt(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_geq(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_lsl(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_lsr(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_asr(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_sgt(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_ugt(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_sgeq(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_bv_ugeq(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_ceil(zolt_env e, zolt_term a);
// Division rounded toward zero.
zolt_term zolt_make_int_divide(zolt_env e, zolt_term a, zolt_term b);
zolt_term zolt_make_cos(zolt_env e, zolt_term x);
zolt_term zolt_make_tan(zolt_env e, zolt_term x);
zolt_term zolt_make_acos(zolt_env e, zolt_term x);
zolt_term zolt_make_sqrt(zolt_env e, zolt_term x);
zolt_term zolt_make_atan(zolt_env e, zolt_term x);

// ---- Declarations ----
zolt_decl zolt_declare_variable(zolt_env e, const char* name, zolt_type sort);
// A null function type gives a null declaration, nothing declared.
zolt_decl zolt_declare_uif(zolt_env e, const char* name, zolt_type result, size_t n, const zolt_type* args);
zolt_term zolt_make_uif(zolt_env e, zolt_decl decl, const zolt_term* args);
zolt_term zolt_replace_args(zolt_env e, zolt_term t, const zolt_term* args);
// The name of the term's declaration (to be freed with zolt_free), or null.
char* zolt_term_get_name(zolt_env e, zolt_term t);

// ---- Recognisers ----
int zolt_term_is_boolean_var(zolt_env e, zolt_term t);
int zolt_term_is_bv_lsl(zolt_env e, zolt_term t);
int zolt_term_is_bv_lsr(zolt_env e, zolt_term t);
int zolt_term_is_bv_asr(zolt_env e, zolt_term t);
// The solver never keeps these operators: always 0.
int zolt_term_is_implies(zolt_env e, zolt_term t);
int zolt_term_is_xor(zolt_env e, zolt_term t);
int zolt_term_is_bool_ite(zolt_env e, zolt_term t);
int zolt_term_is_lt(zolt_env e, zolt_term t);
int zolt_term_is_gt(zolt_env e, zolt_term t);
int zolt_term_is_geq(zolt_env e, zolt_term t);
int zolt_term_is_minus(zolt_env e, zolt_term t);
int zolt_term_is_negate(zolt_env e, zolt_term t);
int zolt_term_is_bv_ugt(zolt_env e, zolt_term t);
int zolt_term_is_bv_sgt(zolt_env e, zolt_term t);
int zolt_term_is_bv_ugeq(zolt_env e, zolt_term t);
int zolt_term_is_bv_sgeq(zolt_env e, zolt_term t);
int zolt_term_is_ceil(zolt_env e, zolt_term t);
int zolt_term_is_int_divide(zolt_env e, zolt_term t);
int zolt_term_is_cos(zolt_env e, zolt_term t);
int zolt_term_is_tan(zolt_env e, zolt_term t);
int zolt_term_is_acos(zolt_env e, zolt_term t);
int zolt_term_is_atan(zolt_env e, zolt_term t);
int zolt_term_is_sqrt(zolt_env e, zolt_term t);

// ---- Theory management stubs ----
int zolt_add_theory(zolt_env e, int code);
int zolt_tcc_add_theory(zolt_tcc_env tcc, int code);
int zolt_set_theory_combination();
int zolt_tcc_has_implied();
int zolt_tcc_get_reason();
int zolt_tcc_get_implied();
int zolt_tcc_all_sat();
int zolt_to_zolt();
int zolt_to_zolt_file();

// ---- Pending call-trace file name ----
// The name is copied (null clears it); the next encoder created records its
// solver calls there and clears it.
void zolt_set_tracing_filename(const char* name);
// The pending name, or null; valid until the next set.
const char* zolt_get_tracing_filename();

// ---- Results ----
// TRUE and the formulas of the unsat core, conjoined left to right; null
// when the solver gives no core.
zolt_term zolt_get_unsat_core_term(zolt_env e);
// Stores the lemma array (the caller frees it with zolt_free) and returns
// its length, or -1 when the solver gives none.
int zolt_retrieve_theory_lemmas(zolt_env e, zolt_term** lemmas);
void zolt_print_last_error(FILE* file, zolt_env e);

// ---- Sort codes: 0 boolean, 1 other, 2 integer, 3 rational, 5 + w bit-vector
// of width w ----
int zolt_type_to_enum(zolt_env e, zolt_type sort);
// Null for 1, 4, 5 and negative codes.
zolt_type zolt_enum_to_type(zolt_env e, int code);

// ---- Model language conversions ----
// A bit-vector value printed by the solver as value_width: the unsigned word
// number of that value and width, or null when the text does not parse.
WordNumber_ptr zolt_term_repr_bv(MarvoEnv_ptr env, const char* text);
// A NUMBER_EXP node: mantissa times ten to the exponent. An exponent beyond
// the range the solver's numbers are built for is a fatal report.
zolt_term zolt_term_make_exp_number(MarvoEnv_ptr env, zolt_env e, node_ptr expr);

// The term in infix syntax, allocated with malloc; operators the printer
// does not know are given in the solver's own text.
char* zolt_term_pretty_repr(zolt_env e, zolt_term t);

#endif
