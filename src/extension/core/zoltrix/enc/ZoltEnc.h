// ZoltEnc: the SMT encoding. It gives every variable of the committed layers
// one solver constant per time step, translates model expressions into
// solver terms, and asserts, solves and backtracks in its own solver
// environment. It is a client of the boolean encoding, so layer commits
// reach it as they reach the BDD and BE encodings.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTENC_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTENC_H

#include <cstdio>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/utils/NodeList.h"
#include "smt/api/zoltrix.h"

typedef struct ZoltEnc_TAG* ZoltEnc_ptr;
#define ZOLT_ENC(x) (reinterpret_cast<ZoltEnc_ptr>(x))

// The steps without a number: the untimed next step, the untimed current
// step and "any step".
#define ZOLTRIX_UNTIMED_NEXT (-1)
#define ZOLTRIX_UNTIMED_CURRENT (-2)
#define ZOLTRIX_UNTIMED_DONTCARE (-3)

// Expressions nested deeper than this are refused before any recursive
// walk (the type checker's, the normalisers' or the translation's) could
// exhaust the call stack.
constexpr int ZoltEnc_kMaxExprDepth = 3000;

// options: key, value, key, value, ... up to the first null key (never a
// null array).
ZoltEnc_ptr ZoltEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                               const char* const* options);
ZoltEnc_ptr ZoltEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization);
void ZoltEnc_destroy(ZoltEnc_ptr self);

// A new encoder with the frozen-variable optimisation, to which every
// non-bit layer committed to the boolean encoding is committed.
ZoltEnc_ptr zolt_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation, const char* const* options);
ZoltEnc_ptr zolt_bmc_new_encoder(BddEnc_ptr bdd_enc);

zolt_env ZoltEnc_get_environment(ZoltEnc_ptr self);
BddEnc_ptr ZoltEnc_get_bdd_enc(ZoltEnc_ptr self);
int ZoltEnc_get_max_time(ZoltEnc_ptr self);
int ZoltEnc_get_backtrack_count(ZoltEnc_ptr self);
bool ZoltEnc_get_native_word_support(ZoltEnc_ptr self);
void ZoltEnc_set_native_word_support(ZoltEnc_ptr self, bool flag);
bool ZoltEnc_get_frozen_var_optimization(ZoltEnc_ptr self);

// ---- Copies of variables ----
// Declares every encoded variable at the steps above the maximum time up
// to t; never lowers the maximum.
void ZoltEnc_allocates_vars_upto_time(ZoltEnc_ptr self, int t);
// The constant of var at step t, or a null term when never declared.
zolt_term ZoltEnc_term_from_timed_var(ZoltEnc_ptr self, node_ptr var, int t);
// max_time + 1 terms (the caller frees with delete[]), or null when no step
// is declared.
zolt_term* ZoltEnc_terms_from_untimed_var(ZoltEnc_ptr self, node_ptr var);
// The variable and step of one of the encoder's constants; null and -1 for
// any other term.
void ZoltEnc_timed_var_from_term(ZoltEnc_ptr self, zolt_term term, node_ptr* var, int* time);
// What the encoder declares for the variables: a new list.
NodeList_ptr ZoltEnc_get_encodable_vars(ZoltEnc_ptr self, NodeList_ptr vars);
// The same over the symbols from the iterator's position on.
NodeList_ptr ZoltEnc_get_encodable_vars_st_iter(ZoltEnc_ptr self, SymbTableIter iter);
int zolt_enc_declare_var_at_time(ZoltEnc_ptr self, node_ptr var, int t);

// ---- Expressions at a time ----
node_ptr ZoltEnc_expr_to_timed_expr(ZoltEnc_ptr self, node_ptr expr, int t);
node_ptr ZoltEnc_expr_to_untimed_expr(ZoltEnc_ptr self, node_ptr expr);
node_ptr ZoltEnc_expr_to_untimed_expr_explicit_time(ZoltEnc_ptr self, node_ptr expr, int t);
node_ptr ZoltEnc_get_expr_with_mask(ZoltEnc_ptr self, node_ptr expr);
node_ptr zolt_enc_word_ensure_sign(ZoltEnc_ptr self, node_ptr expr, bool is_signed);

// ---- Translation ----
// The term of a well-typed, flattened expression at the untimed step.
zolt_term ZoltEnc_expr_to_term(ZoltEnc_ptr self, node_ptr expr);
zolt_term zolt_enc_expr_to_term_recur(ZoltEnc_ptr self, node_ptr expr, int time, bool numeric);
zolt_term zolt_enc_number_to_term(ZoltEnc_ptr self, node_ptr node, bool numeric);
zolt_type zolt_enc_get_zolt_type(ZoltEnc_ptr self, SymbType_ptr type);
zolt_type zolt_enc_get_zolt_type_from_node(ZoltEnc_ptr self, node_ptr type);
void zolt_enc_setup_det_layer(ZoltEnc_ptr self);

// ---- Decoding of terms into expressions ----
// Bit-vectors come back as signed words when is_signed is set, unsigned
// otherwise. Plain decodings give variables as ATTIME of their step;
// optimised ones give steps 0 and 1 as the variable and its NEXT.
node_ptr ZoltEnc_term_to_timed_expr(ZoltEnc_ptr self, zolt_term term);
node_ptr ZoltEnc_term_to_timed_expr_with_sign(ZoltEnc_ptr self, zolt_term term, bool is_signed);
node_ptr ZoltEnc_term_to_untimed_expr(ZoltEnc_ptr self, zolt_term term);
node_ptr ZoltEnc_term_to_untimed_expr_optimized(ZoltEnc_ptr self, zolt_term term);
node_ptr ZoltEnc_term_to_untimed_expr_with_sign_optimized(ZoltEnc_ptr self, zolt_term term, bool is_signed);
node_ptr zolt_enc_term_to_expr_recur(ZoltEnc_ptr self, zolt_term term, bool is_signed, SymbTable_ptr st,
                                     bool optimized);
// The type node of a sort (arrays, words, integers and reals).
node_ptr zolt_enc_get_array_type_node(ZoltEnc_ptr self, zolt_type sort, bool is_signed);
// Converts the unsigned one of two words of different signedness to signed.
void zolt_enc_fix_word_number_sign(ZoltEnc_ptr self, node_ptr* left, node_ptr* right);
// One formula read from an SMT-LIB 2 (or 1) file, decoded untimed.
node_ptr ZoltEnc_read_smt_formula(ZoltEnc_ptr self, std::FILE* file, bool smtlib2);
// The solver's theory lemmas decoded, the last first; null when none.
node_ptr ZoltEnc_get_theory_lemmas(ZoltEnc_ptr self);
// The expression sent through the solver and back: its normal form.
node_ptr ZoltEnc_normalize_expr(ZoltEnc_ptr self, node_ptr expr);

// ---- Solving ----
void ZoltEnc_push_backtrack_point(ZoltEnc_ptr self);
void ZoltEnc_pop_backtrack_point(ZoltEnc_ptr self);
int ZoltEnc_assert_expr(ZoltEnc_ptr self, node_ptr expr);
// 1 or 0. An unknown answer is a fatal report: it unwinds to the innermost
// protected region and is never handed back.
zolt_result ZoltEnc_solve(ZoltEnc_ptr self);
void ZoltEnc_reset_assertions(ZoltEnc_ptr self);
zolt_term ZoltEnc_expr_get_value(ZoltEnc_ptr self, node_ptr expr);
zolt_term ZoltEnc_expr_get_value_at_time(ZoltEnc_ptr self, node_ptr expr, int t);
// TRUE, FALSE or null.
node_ptr Zolt_model_extract_predicate_value(ZoltEnc_ptr self, node_ptr expr, int t);
node_ptr ZoltEnc_function_term_to_function_name(ZoltEnc_ptr self, zolt_term term);

// ---- Dumps ----
int ZoltEnc_dump_expr(ZoltEnc_ptr self, node_ptr expr, std::FILE* file);
int ZoltEnc_write_smt_formula(ZoltEnc_ptr self, node_ptr expr, const char* comment, std::FILE* file);
int ZoltEnc_write_smt_formulas(ZoltEnc_ptr self, int count, node_ptr* exprs, char** names, std::FILE* file);

// ---- The global encoding of an environment ("+<_zolt_enc") ----
void Zolt_init_zolt_encoding(MarvoEnv_ptr env);
ZoltEnc_ptr Zolt_init_zolt_encoding_with_itp_modelgen_proofgen(MarvoEnv_ptr env);
ZoltEnc_ptr Zolt_get_zolt_encoding(MarvoEnv_ptr env);
void Zolt_quit_encodings(MarvoEnv_ptr env);

#endif
