/* The flat interface of the SMT solver: C functions over one-pointer
   handles to configurations, solver instances, terms, declarations and
   types.

   Failures: a function that can fail returns the error value of its result
   (the handle whose impl is NULL, -1 for a status, NULL for a buffer) and,
   when it was given a zolt_env, keeps the solver's message in it for
   zolt_last_error_message. Texts and arrays handed back are malloc copies
   owned by the caller and released with zolt_free.

   Threads: nothing is locked. No two calls may run at the same time on one
   env (its last error text and scratch mark vector are shared), nor on two
   envs that share a term manager. Reading numbers (zolt_make_number and
   every function that takes a numeric text) goes through the number layer,
   which keeps process-wide scratch values: no two calls that build numbers
   may run at the same time at all, whatever envs they use. */
#ifndef ZOLT_API_ZOLTRIX_H
#define ZOLT_API_ZOLTRIX_H

#include <gmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZOLT_DECLARE_HANDLE(name) \
  typedef struct name {           \
    void* impl;                   \
  } name

ZOLT_DECLARE_HANDLE(zolt_config);
ZOLT_DECLARE_HANDLE(zolt_env);
ZOLT_DECLARE_HANDLE(zolt_term);
ZOLT_DECLARE_HANDLE(zolt_decl);
ZOLT_DECLARE_HANDLE(zolt_type);
ZOLT_DECLARE_HANDLE(zolt_model);
ZOLT_DECLARE_HANDLE(zolt_model_iterator);
ZOLT_DECLARE_HANDLE(zolt_dpll_callback);
ZOLT_DECLARE_HANDLE(zolt_proof_manager);
ZOLT_DECLARE_HANDLE(zolt_proof);

#undef ZOLT_DECLARE_HANDLE

static const zolt_config zolt_error_config = {NULL};
static const zolt_env zolt_error_env = {NULL};
static const zolt_term zolt_error_term = {NULL};
static const zolt_decl zolt_error_decl = {NULL};
static const zolt_type zolt_error_type = {NULL};
static const zolt_model zolt_error_model = {NULL};
static const zolt_model_iterator zolt_error_model_iterator = {NULL};

#define ZOLT_ERROR_CONFIG(x) ((x).impl == NULL)
#define ZOLT_ERROR_ENV(x) ((x).impl == NULL)
#define ZOLT_ERROR_TERM(x) ((x).impl == NULL)
#define ZOLT_ERROR_DECL(x) ((x).impl == NULL)
#define ZOLT_ERROR_TYPE(x) ((x).impl == NULL)
#define ZOLT_ERROR_MODEL(x) ((x).impl == NULL)
#define ZOLT_ERROR_MODEL_ITERATOR(x) ((x).impl == NULL)

typedef enum { ZOLT_UNKNOWN = -1, ZOLT_UNSAT = 0, ZOLT_SAT = 1 } zolt_result;

/* The operator of an interpreted declaration; 0 for everything else. */
typedef enum {
  ZOLT_TAG_UNKNOWN = 0,
  ZOLT_TAG_TRUE,
  ZOLT_TAG_FALSE,
  ZOLT_TAG_AND,
  ZOLT_TAG_OR,
  ZOLT_TAG_NOT,
  ZOLT_TAG_IFF,
  ZOLT_TAG_PLUS,
  ZOLT_TAG_TIMES,
  ZOLT_TAG_DIVIDE,
  ZOLT_TAG_FLOOR,
  ZOLT_TAG_LEQ,
  ZOLT_TAG_EQ,
  ZOLT_TAG_ITE,
  ZOLT_TAG_INT_MOD_CONGR,
  ZOLT_TAG_BV_CONCAT,
  ZOLT_TAG_BV_EXTRACT,
  ZOLT_TAG_BV_NOT,
  ZOLT_TAG_BV_AND,
  ZOLT_TAG_BV_OR,
  ZOLT_TAG_BV_XOR,
  ZOLT_TAG_BV_ULT,
  ZOLT_TAG_BV_SLT,
  ZOLT_TAG_BV_ULE,
  ZOLT_TAG_BV_SLE,
  ZOLT_TAG_BV_COMP,
  ZOLT_TAG_BV_NEG,
  ZOLT_TAG_BV_ADD,
  ZOLT_TAG_BV_SUB,
  ZOLT_TAG_BV_MUL,
  ZOLT_TAG_BV_UDIV,
  ZOLT_TAG_BV_SDIV,
  ZOLT_TAG_BV_UREM,
  ZOLT_TAG_BV_SREM,
  ZOLT_TAG_BV_LSHL,
  ZOLT_TAG_BV_LSHR,
  ZOLT_TAG_BV_ASHR,
  ZOLT_TAG_BV_ROL,
  ZOLT_TAG_BV_ROR,
  ZOLT_TAG_BV_ZEXT,
  ZOLT_TAG_BV_SEXT,
  ZOLT_TAG_ARRAY_READ,
  ZOLT_TAG_ARRAY_WRITE,
  ZOLT_TAG_ARRAY_CONST,
  ZOLT_TAG_FP_EQ,
  ZOLT_TAG_FP_LT,
  ZOLT_TAG_FP_LE,
  ZOLT_TAG_FP_NEG,
  ZOLT_TAG_FP_ADD,
  ZOLT_TAG_FP_SUB,
  ZOLT_TAG_FP_MUL,
  ZOLT_TAG_FP_DIV,
  ZOLT_TAG_FP_SQRT,
  ZOLT_TAG_FP_ABS,
  ZOLT_TAG_FP_MIN,
  ZOLT_TAG_FP_MAX,
  ZOLT_TAG_FP_CAST,
  ZOLT_TAG_FP_ROUND_TO_INT,
  ZOLT_TAG_FP_FROM_SBV,
  ZOLT_TAG_FP_FROM_UBV,
  ZOLT_TAG_FP_TO_SBV,
  ZOLT_TAG_FP_TO_UBV,
  ZOLT_TAG_FP_AS_IEEEBV,
  ZOLT_TAG_FP_ISNAN,
  ZOLT_TAG_FP_ISINF,
  ZOLT_TAG_FP_ISZERO,
  ZOLT_TAG_FP_ISSUBNORMAL,
  ZOLT_TAG_FP_ISNORMAL,
  ZOLT_TAG_FP_ISNEG,
  ZOLT_TAG_FP_ISPOS,
  ZOLT_TAG_FP_FROM_IEEEBV,
  ZOLT_TAG_INT_FROM_UBV,
  ZOLT_TAG_INT_FROM_SBV,
  ZOLT_TAG_INT_TO_BV,
  ZOLT_TAG_PI,
  ZOLT_TAG_EXP,
  ZOLT_TAG_SIN,
  ZOLT_TAG_LOG,
  ZOLT_TAG_POW,
  ZOLT_TAG_ASIN,
  ZOLT_TAG_FORALL,
  ZOLT_TAG_EXISTS
} zolt_symbol_tag;

/* What a visitor of zolt_visit_term answers; any other value aborts. */
typedef enum { ZOLT_VISIT_PROCESS = 0, ZOLT_VISIT_SKIP = 1, ZOLT_VISIT_ABORT = 2 } zolt_visit_status;

/* Polled during long operations; a non-zero answer stops the operation,
   which then fails with "user-requested termination". */
typedef int (*zolt_termination_test)(void* user_data);

/* Called once per model of zolt_solve_diversify; 0 stops. */
typedef int (*zolt_model_callback)(zolt_model_iterator it, void* user_data);
/* Called once per model of zolt_all_sat with its important literals; 0 stops. */
typedef int (*zolt_all_sat_model_callback)(zolt_term* model, int size, void* user_data);
/* An outside extractor of Boolean unsat cores: the clauses as one
   zero-separated DIMACS array, and an array of one label per clause that it
   overwrites with the labels of a core, storing their number through the
   count; 0 for success. */
typedef int (*zolt_unsat_core_extractor)(int* clauses, int* out_labels, size_t* out_count, void* user_data);

/* An outside SAT engine replacing the solver's own search. Every function
   gets the record first; literals are DIMACS integers and arrays end with
   0. solve answers 1 (satisfiable), 0 (unsatisfiable, with the conflicting
   assumptions in *out_conflict) or -1 (undecided); the others answer 0 for
   success, model_value 1 true, 0 false, else unassigned. */
typedef struct zolt_ext_dpll_interface zolt_ext_dpll_interface;
struct zolt_ext_dpll_interface {
  int (*new_var)(zolt_ext_dpll_interface* self, int polarity, int decision);
  int (*set_decision_var)(zolt_ext_dpll_interface* self, int var, int yes);
  int (*set_frozen)(zolt_ext_dpll_interface* self, int var, int yes);
  int (*add_clause)(zolt_ext_dpll_interface* self, int* clause, int tell_ghost_filter, int in_callback);
  int (*solve)(zolt_ext_dpll_interface* self, int* assumptions, int** out_conflict);
  int (*model_value)(zolt_ext_dpll_interface* self, int var);
  int (*enqueue_assignment)(zolt_ext_dpll_interface* self, int lit);
  int (*remove_clauses_containing)(zolt_ext_dpll_interface* self, int var);
  int (*reset)(zolt_ext_dpll_interface* self);
  int (*set_callback)(zolt_ext_dpll_interface* self, zolt_dpll_callback cb);
};

typedef zolt_visit_status (*zolt_visit_term_fn)(zolt_env e, zolt_term t, int preorder, void* user_data);

/* ---- buffers, versions, errors ---- */

void zolt_free(void* mem);
char* zolt_get_version(void);
const char* zolt_get_version_id(void);
const char* zolt_last_error_message(zolt_env e);

/* ---- configurations ---- */

zolt_config zolt_create_config(void);
zolt_config zolt_create_default_config(const char* logic_name);
zolt_config zolt_parse_config(const char* data);
zolt_config zolt_parse_config_file(FILE* f);
void zolt_destroy_config(zolt_config cfg);
int zolt_set_option(zolt_config cfg, const char* key, const char* value);

/* ---- instances ---- */

zolt_env zolt_create_env(zolt_config cfg);
zolt_env zolt_create_shared_env(zolt_config cfg, zolt_env sibling);
void zolt_destroy_env(zolt_env e);
int zolt_set_termination_test(zolt_env e, zolt_termination_test func, void* user_data);

/* ---- formulas and statistics of an instance ---- */

/* Assertions, backtracking and checks. */
int zolt_assert_formula(zolt_env e, zolt_term formula);
int zolt_push_backtrack_point(zolt_env e);
int zolt_pop_backtrack_point(zolt_env e);
size_t zolt_num_backtrack_points(zolt_env e);
int zolt_reset_env(zolt_env e);
int zolt_add_preferred_for_branching(zolt_env e, zolt_term tvar, int phase);
int zolt_clear_preferred_for_branching(zolt_env e);
zolt_result zolt_solve(zolt_env e);
zolt_result zolt_solve_with_assumptions(zolt_env e, const zolt_term* assumptions, size_t num_assumptions);
int zolt_solve_diversify(zolt_env e, const zolt_term* diversifiers, size_t num, zolt_model_callback func,
                         void* user_data);
int zolt_all_sat(zolt_env e, const zolt_term* important, size_t num, zolt_all_sat_model_callback func, void* user_data);

/* The outside SAT engine and the events it reports back (0, or -1 when
   the solver failed). The status of the last two: 0 conflict (the clause in
   *out), 1 new clauses or implied literals were sent, -1 accepted. */
int zolt_set_external_dpll_engine(zolt_env e, zolt_ext_dpll_interface* engine);
int zolt_dpll_callback_notify_assignment(zolt_dpll_callback cb, int lit);
int zolt_dpll_callback_notify_new_level(zolt_dpll_callback cb);
int zolt_dpll_callback_notify_backtrack(zolt_dpll_callback cb, unsigned int level);
int zolt_dpll_callback_ask_theory_reason(zolt_dpll_callback cb, int lit, int** out_reason);
int zolt_dpll_callback_no_conflict_after_bcp(zolt_dpll_callback cb, int* out_status, int** out);
int zolt_dpll_callback_model_found(zolt_dpll_callback cb, int* out_status, int** out);

/* The literal-consistency checker. Every function but create and destroy
   returns -1 on a solver failure and keeps no message; an atom must be
   registered with zolt_tcc_add_constraint before it is assumed. */
typedef struct zolt_tcc_env_record* zolt_tcc_env;
zolt_tcc_env zolt_create_tcc_env(zolt_env e);
void zolt_destroy_tcc_env(zolt_tcc_env tcc);
int zolt_tcc_add_constraint(zolt_tcc_env tcc, zolt_term lit);
int zolt_tcc_assert_formula(zolt_tcc_env tcc, zolt_term f);
int zolt_tcc_assume(zolt_tcc_env tcc, zolt_term lit, int value);
int zolt_tcc_undo(zolt_tcc_env tcc, zolt_term lit);
int zolt_tcc_undo_all(zolt_tcc_env tcc);
int zolt_tcc_check(zolt_tcc_env tcc, int unused, zolt_term* out_culprit);
int zolt_tcc_get_value(zolt_tcc_env tcc, zolt_term lit);
int zolt_tcc_solve(zolt_tcc_env tcc, zolt_term* out_culprit);

/* The proof of the last unsatisfiable check (with proof generation on):
   inner nodes carry a rule name ("clause-hyp", "res-chain",
   "theory-lemma"), leaves a term. The manager owns every node and must go
   before its env. */
zolt_proof_manager zolt_get_proof_manager(zolt_env e);
void zolt_destroy_proof_manager(zolt_proof_manager pm);
zolt_proof zolt_get_proof(zolt_proof_manager pm);
size_t zolt_proof_id(zolt_proof p);
int zolt_proof_is_term(zolt_proof p);
zolt_term zolt_proof_get_term(zolt_proof p);
const char* zolt_proof_get_name(zolt_proof p);
int zolt_proof_get_arity(zolt_proof p);
zolt_proof zolt_proof_get_child(zolt_proof p, int i);

/* Results of the last check. */
zolt_term* zolt_get_unsat_core_ext(zolt_env e, size_t* out_num, zolt_unsat_core_extractor func, void* user_data);
zolt_term* zolt_get_theory_lemmas(zolt_env e, size_t* out_num);
zolt_term zolt_get_model_value(zolt_env e, zolt_term term);
zolt_model_iterator zolt_create_model_iterator(zolt_env e);
zolt_model zolt_get_model(zolt_env e);
zolt_term* zolt_get_unsat_core(zolt_env e, size_t* out_num);
zolt_term* zolt_get_unsat_assumptions(zolt_env e, size_t* out_num);
int zolt_create_itp_group(zolt_env e);
int zolt_set_itp_group(zolt_env e, int group);
zolt_term zolt_get_interpolant(zolt_env e, const int* groups_of_a, size_t n);

/* Models owned by the caller. A model handle outlives the check it came
   from; once its env was reset, collected or destroyed it evaluates
   nothing (every evaluation fails) and only zolt_destroy_model is left. */
zolt_term zolt_model_eval(zolt_model m, zolt_term t);
zolt_model_iterator zolt_model_create_iterator(zolt_model m);
void zolt_destroy_model(zolt_model m);
int zolt_model_iterator_has_next(zolt_model_iterator i);
int zolt_model_iterator_next(zolt_model_iterator i, zolt_term* out_term, zolt_term* out_value);
void zolt_destroy_model_iterator(zolt_model_iterator i);

zolt_term* zolt_get_asserted_formulas(zolt_env e, size_t* out_num);
char* zolt_get_search_stats(zolt_env e);
zolt_term zolt_simplify(zolt_env e, zolt_term formula, const zolt_term* to_protect, size_t num_to_protect);
zolt_term zolt_apply_substitution(zolt_env e, zolt_term t, size_t num_terms, const zolt_term* to_substitute,
                                  const zolt_term* values);
int zolt_gc_env(zolt_env e, const zolt_term* tokeep, size_t num_terms);
zolt_term zolt_existentially_quantify(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars);

/* ---- types ---- */

zolt_type zolt_get_bool_type(zolt_env e);
zolt_type zolt_get_rational_type(zolt_env e);
zolt_type zolt_get_integer_type(zolt_env e);
zolt_type zolt_get_bv_type(zolt_env e, size_t width);
zolt_type zolt_get_array_type(zolt_env e, zolt_type index_type, zolt_type element_type);
zolt_type zolt_get_fp_roundingmode_type(zolt_env e);
zolt_type zolt_get_fp_type(zolt_env e, size_t exp_width, size_t mant_width);
zolt_type zolt_get_simple_type(zolt_env e, const char* name);
zolt_type zolt_get_function_type(zolt_env e, const zolt_type* param_types, size_t num_params, zolt_type return_type);
zolt_type zolt_get_enum_type(zolt_env e, const char* name, size_t num_values, const char** values);
int zolt_is_bool_type(zolt_env e, zolt_type t);
int zolt_is_rational_type(zolt_env e, zolt_type t);
int zolt_is_integer_type(zolt_env e, zolt_type t);
int zolt_is_array_type(zolt_env e, zolt_type t, zolt_type* out_index_type, zolt_type* out_element_type);
int zolt_is_bv_type(zolt_env e, zolt_type t, size_t* out_width);
int zolt_is_fp_roundingmode_type(zolt_env e, zolt_type t);
int zolt_is_fp_type(zolt_env e, zolt_type t, size_t* out_exp_width, size_t* out_mant_width);
int zolt_is_enum_type(zolt_env e, zolt_type t, size_t* out_size, zolt_decl** out_values);
int zolt_type_equals(zolt_type t1, zolt_type t2);
size_t zolt_type_id(zolt_type t);
char* zolt_type_repr(zolt_type t);

/* ---- declarations and bound variables ---- */

zolt_decl zolt_declare_function(zolt_env e, const char* name, zolt_type t);
zolt_term zolt_make_variable(zolt_env e, const char* name, zolt_type t);

/* ---- terms ---- */

zolt_term zolt_make_true(zolt_env e);
zolt_term zolt_make_false(zolt_env e);
zolt_term zolt_make_and(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_or(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_iff(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_not(zolt_env e, zolt_term t);
zolt_term zolt_make_equal(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_eq(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_leq(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_plus(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_times(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_divide(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_floor(zolt_env e, zolt_term t);
zolt_term zolt_make_pi(zolt_env e);
zolt_term zolt_make_exp(zolt_env e, zolt_term t);
zolt_term zolt_make_sin(zolt_env e, zolt_term t);
zolt_term zolt_make_log(zolt_env e, zolt_term t);
zolt_term zolt_make_asin(zolt_env e, zolt_term t);
zolt_term zolt_make_pow(zolt_env e, zolt_term base, zolt_term exponent);
zolt_term zolt_make_term_ite(zolt_env e, zolt_term c, zolt_term tt, zolt_term te);
zolt_term zolt_make_constant(zolt_env e, zolt_decl d);
zolt_term zolt_make_array_read(zolt_env e, zolt_term arr, zolt_term idx);
zolt_term zolt_make_array_write(zolt_env e, zolt_term arr, zolt_term idx, zolt_term elem);
zolt_term zolt_make_array_const(zolt_env e, zolt_type arrtp, zolt_term elem);

zolt_term zolt_make_bv_concat(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_extract(zolt_env e, size_t msb, size_t lsb, zolt_term t);
zolt_term zolt_make_bv_not(zolt_env e, zolt_term t);
zolt_term zolt_make_bv_neg(zolt_env e, zolt_term t);
zolt_term zolt_make_bv_and(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_or(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_xor(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_plus(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_minus(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_times(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_udiv(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_urem(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_sdiv(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_srem(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_lshl(zolt_env e, zolt_term t, zolt_term shift);
zolt_term zolt_make_bv_lshr(zolt_env e, zolt_term t, zolt_term shift);
zolt_term zolt_make_bv_ashr(zolt_env e, zolt_term t, zolt_term shift);
zolt_term zolt_make_bv_ult(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_uleq(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_slt(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_sleq(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_comp(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_bv_rol(zolt_env e, size_t amount, zolt_term t);
zolt_term zolt_make_bv_ror(zolt_env e, size_t amount, zolt_term t);
zolt_term zolt_make_bv_zext(zolt_env e, size_t amount, zolt_term t);
zolt_term zolt_make_bv_sext(zolt_env e, size_t amount, zolt_term t);
zolt_term zolt_make_int_to_bv(zolt_env e, size_t width, zolt_term t);
zolt_term zolt_make_int_from_ubv(zolt_env e, zolt_term t);
zolt_term zolt_make_int_from_sbv(zolt_env e, zolt_term t);

zolt_term zolt_make_fp_roundingmode_nearest_even(zolt_env e);
zolt_term zolt_make_fp_roundingmode_zero(zolt_env e);
zolt_term zolt_make_fp_roundingmode_plus_inf(zolt_env e);
zolt_term zolt_make_fp_roundingmode_minus_inf(zolt_env e);
zolt_term zolt_make_fp_equal(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_lt(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_leq(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_neg(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_abs(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_plus(zolt_env e, zolt_term rounding, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_minus(zolt_env e, zolt_term rounding, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_times(zolt_env e, zolt_term rounding, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_div(zolt_env e, zolt_term rounding, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_sqrt(zolt_env e, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_round_to_int(zolt_env e, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_min(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_max(zolt_env e, zolt_term t1, zolt_term t2);
zolt_term zolt_make_fp_cast(zolt_env e, size_t exp_w, size_t mant_w, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_to_sbv(zolt_env e, size_t width, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_to_ubv(zolt_env e, size_t width, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_to_bv(zolt_env e, size_t width, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_from_sbv(zolt_env e, size_t exp_w, size_t mant_w, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_from_ubv(zolt_env e, size_t exp_w, size_t mant_w, zolt_term rounding, zolt_term t);
zolt_term zolt_make_fp_as_ieeebv(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_from_ieeebv(zolt_env e, size_t exp_w, size_t mant_w, zolt_term t);
zolt_term zolt_make_fp_isnan(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_isinf(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_iszero(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_issubnormal(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_isnormal(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_isneg(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_ispos(zolt_env e, zolt_term t);
zolt_term zolt_make_fp_plus_inf(zolt_env e, size_t exp_w, size_t mant_w);
zolt_term zolt_make_fp_minus_inf(zolt_env e, size_t exp_w, size_t mant_w);
zolt_term zolt_make_fp_nan(zolt_env e, size_t exp_w, size_t mant_w);

zolt_term zolt_make_forall(zolt_env e, zolt_term var, zolt_term body);
zolt_term zolt_make_exists(zolt_env e, zolt_term var, zolt_term body);
zolt_term zolt_make_uf(zolt_env e, zolt_decl func, const zolt_term* args);
zolt_term zolt_make_term(zolt_env e, zolt_decl func, const zolt_term* args);
zolt_term zolt_make_copy_from(zolt_env e, zolt_term t, zolt_env src);

/* Numbers. The texts are "-"?digits, numerator/denominator, or decimals
   with an optional exponent ("1.5e2"); building them is single-threaded
   process-wide (see above). */
zolt_term zolt_make_number(zolt_env e, const char* num_repr);
zolt_term zolt_make_int_number(zolt_env e, int32_t value);
zolt_term zolt_make_mpq_number(zolt_env e, mpq_srcptr value);
zolt_term zolt_make_bv_number(zolt_env e, const char* num_repr, size_t width, uint32_t base);
zolt_term zolt_make_bv_int_number(zolt_env e, int32_t value, size_t width);
zolt_term zolt_make_bv_mpz_number(zolt_env e, mpz_srcptr value, size_t width);
zolt_term zolt_make_fp_rat_number(zolt_env e, const char* num_repr, size_t exp_w, size_t mant_w, zolt_term rounding);
zolt_term zolt_make_fp_bits_number(zolt_env e, const char* bits_repr, size_t exp_w, size_t mant_w);
zolt_term zolt_make_int_modular_congruence(zolt_env e, mpz_srcptr modulus, zolt_term t1, zolt_term t2);

/* ---- inspection ---- */

size_t zolt_term_id(zolt_term t);
size_t zolt_term_arity(zolt_term t);
zolt_term zolt_term_get_arg(zolt_term t, size_t index);
zolt_type zolt_term_get_type(zolt_term t);
zolt_decl zolt_term_get_decl(zolt_term t);
zolt_decl zolt_find_decl(zolt_env e, const char* name);
size_t zolt_decl_id(zolt_decl d);
zolt_symbol_tag zolt_decl_get_tag(zolt_env e, zolt_decl d);
zolt_type zolt_decl_get_return_type(zolt_decl d);
size_t zolt_decl_get_arity(zolt_decl d);
zolt_type zolt_decl_get_arg_type(zolt_decl d, size_t index);
char* zolt_decl_get_name(zolt_decl d);
char* zolt_decl_repr(zolt_decl d);

int zolt_term_to_number(zolt_env e, zolt_term t, mpq_ptr out);
int zolt_term_is_int_modular_congruence(zolt_env e, zolt_term t, mpz_ptr out_modulus);

int zolt_term_is_true(zolt_env e, zolt_term t);
int zolt_term_is_false(zolt_env e, zolt_term t);
int zolt_term_is_boolean_constant(zolt_env e, zolt_term t);
int zolt_term_is_atom(zolt_env e, zolt_term t);
int zolt_term_is_number(zolt_env e, zolt_term t);
int zolt_term_is_and(zolt_env e, zolt_term t);
int zolt_term_is_or(zolt_env e, zolt_term t);
int zolt_term_is_not(zolt_env e, zolt_term t);
int zolt_term_is_iff(zolt_env e, zolt_term t);
int zolt_term_is_term_ite(zolt_env e, zolt_term t);
int zolt_term_is_uf(zolt_env e, zolt_term t);
int zolt_term_is_equal(zolt_env e, zolt_term t);
int zolt_term_is_leq(zolt_env e, zolt_term t);
int zolt_term_is_plus(zolt_env e, zolt_term t);
int zolt_term_is_times(zolt_env e, zolt_term t);
int zolt_term_is_divide(zolt_env e, zolt_term t);
int zolt_term_is_floor(zolt_env e, zolt_term t);
int zolt_term_is_pi(zolt_env e, zolt_term t);
int zolt_term_is_exp(zolt_env e, zolt_term t);
int zolt_term_is_sin(zolt_env e, zolt_term t);
int zolt_term_is_log(zolt_env e, zolt_term t);
int zolt_term_is_pow(zolt_env e, zolt_term t);
int zolt_term_is_asin(zolt_env e, zolt_term t);
int zolt_term_is_constant(zolt_env e, zolt_term t);
int zolt_term_is_enum_value(zolt_env e, zolt_term t);
int zolt_term_is_variable(zolt_env e, zolt_term t);
int zolt_term_is_quantifier(zolt_env e, zolt_term t);
int zolt_term_is_forall(zolt_env e, zolt_term t);
int zolt_term_is_exists(zolt_env e, zolt_term t);
int zolt_term_is_array_read(zolt_env e, zolt_term t);
int zolt_term_is_array_write(zolt_env e, zolt_term t);
int zolt_term_is_array_const(zolt_env e, zolt_term t);
int zolt_term_is_bv_concat(zolt_env e, zolt_term t);
int zolt_term_is_bv_extract(zolt_env e, zolt_term t, size_t* out_msb, size_t* out_lsb);
int zolt_term_is_bv_or(zolt_env e, zolt_term t);
int zolt_term_is_bv_xor(zolt_env e, zolt_term t);
int zolt_term_is_bv_and(zolt_env e, zolt_term t);
int zolt_term_is_bv_not(zolt_env e, zolt_term t);
int zolt_term_is_bv_plus(zolt_env e, zolt_term t);
int zolt_term_is_bv_minus(zolt_env e, zolt_term t);
int zolt_term_is_bv_times(zolt_env e, zolt_term t);
int zolt_term_is_bv_neg(zolt_env e, zolt_term t);
int zolt_term_is_bv_udiv(zolt_env e, zolt_term t);
int zolt_term_is_bv_urem(zolt_env e, zolt_term t);
int zolt_term_is_bv_sdiv(zolt_env e, zolt_term t);
int zolt_term_is_bv_srem(zolt_env e, zolt_term t);
int zolt_term_is_bv_ult(zolt_env e, zolt_term t);
int zolt_term_is_bv_uleq(zolt_env e, zolt_term t);
int zolt_term_is_bv_slt(zolt_env e, zolt_term t);
int zolt_term_is_bv_sleq(zolt_env e, zolt_term t);
int zolt_term_is_bv_lshl(zolt_env e, zolt_term t);
int zolt_term_is_bv_lshr(zolt_env e, zolt_term t);
int zolt_term_is_bv_ashr(zolt_env e, zolt_term t);
int zolt_term_is_bv_comp(zolt_env e, zolt_term t);
int zolt_term_is_bv_zext(zolt_env e, zolt_term t, size_t* out_amount);
int zolt_term_is_bv_sext(zolt_env e, zolt_term t, size_t* out_amount);
int zolt_term_is_bv_rol(zolt_env e, zolt_term t, size_t* out_amount);
int zolt_term_is_bv_ror(zolt_env e, zolt_term t, size_t* out_amount);
int zolt_term_is_fp_roundingmode_nearest_even(zolt_env e, zolt_term t);
int zolt_term_is_fp_roundingmode_zero(zolt_env e, zolt_term t);
int zolt_term_is_fp_roundingmode_plus_inf(zolt_env e, zolt_term t);
int zolt_term_is_fp_roundingmode_minus_inf(zolt_env e, zolt_term t);
int zolt_term_is_fp_equal(zolt_env e, zolt_term t);
int zolt_term_is_fp_lt(zolt_env e, zolt_term t);
int zolt_term_is_fp_leq(zolt_env e, zolt_term t);
int zolt_term_is_fp_neg(zolt_env e, zolt_term t);
int zolt_term_is_fp_plus(zolt_env e, zolt_term t);
int zolt_term_is_fp_minus(zolt_env e, zolt_term t);
int zolt_term_is_fp_times(zolt_env e, zolt_term t);
int zolt_term_is_fp_div(zolt_env e, zolt_term t);
int zolt_term_is_fp_sqrt(zolt_env e, zolt_term t);
int zolt_term_is_fp_abs(zolt_env e, zolt_term t);
int zolt_term_is_fp_min(zolt_env e, zolt_term t);
int zolt_term_is_fp_max(zolt_env e, zolt_term t);
int zolt_term_is_fp_round_to_int(zolt_env e, zolt_term t);
int zolt_term_is_fp_cast(zolt_env e, zolt_term t);
int zolt_term_is_fp_to_bv(zolt_env e, zolt_term t);
int zolt_term_is_fp_to_sbv(zolt_env e, zolt_term t);
int zolt_term_is_fp_to_ubv(zolt_env e, zolt_term t);
int zolt_term_is_fp_from_sbv(zolt_env e, zolt_term t);
int zolt_term_is_fp_from_ubv(zolt_env e, zolt_term t);
int zolt_term_is_fp_as_ieeebv(zolt_env e, zolt_term t);
int zolt_term_is_fp_from_ieeebv(zolt_env e, zolt_term t);
int zolt_term_is_fp_isnan(zolt_env e, zolt_term t);
int zolt_term_is_fp_isinf(zolt_env e, zolt_term t);
int zolt_term_is_fp_iszero(zolt_env e, zolt_term t);
int zolt_term_is_fp_issubnormal(zolt_env e, zolt_term t);
int zolt_term_is_fp_isnormal(zolt_env e, zolt_term t);
int zolt_term_is_fp_isneg(zolt_env e, zolt_term t);
int zolt_term_is_fp_ispos(zolt_env e, zolt_term t);
int zolt_term_is_int_to_bv(zolt_env e, zolt_term t);
int zolt_term_is_int_from_ubv(zolt_env e, zolt_term t);
int zolt_term_is_int_from_sbv(zolt_env e, zolt_term t);

/* Depth-first walk: the visitor sees every distinct subterm once with
   preorder 1 before its arguments and once with 0 after them. */
int zolt_visit_term(zolt_env e, zolt_term t, zolt_visit_term_fn func, void* user_data);

/* SMT-LIB text. Names, keys and values of the list writers are plain
   symbols or are written as quoted symbols; they may not hold '|' or '\'. */
char* zolt_term_repr(zolt_term t);
zolt_term zolt_from_string(zolt_env e, const char* data);
zolt_term zolt_from_smtlib2(zolt_env e, const char* data);
zolt_term zolt_from_smtlib2_file(zolt_env e, FILE* f);
zolt_term zolt_from_smtlib1(zolt_env e, const char* data);
zolt_term zolt_from_smtlib1_file(zolt_env e, FILE* f);
char* zolt_to_smtlib1(zolt_env e, zolt_term t);
int zolt_to_smtlib1_file(zolt_env e, zolt_term t, FILE* f);
char* zolt_to_smtlib2_term(zolt_env e, zolt_term t);
char* zolt_to_smtlib2(zolt_env e, zolt_term t);
char* zolt_to_smtlib2_ext(zolt_env e, zolt_term t, const char* logic_name, int use_defines);
int zolt_to_smtlib2_file(zolt_env e, zolt_term t, FILE* f);
int zolt_to_smtlib2_ext_file(zolt_env e, zolt_term t, const char* logic_name, int use_defines, FILE* f);
char* zolt_named_list_to_smtlib2(zolt_env e, size_t n, char** names, zolt_term* terms);
int zolt_named_list_to_smtlib2_file(zolt_env e, size_t n, char** names, zolt_term* terms, FILE* f);
char* zolt_annotated_list_to_smtlib2(zolt_env e, size_t n, zolt_term* terms, char** strings);
int zolt_annotated_list_to_smtlib2_file(zolt_env e, size_t n, zolt_term* terms, char** strings, FILE* f);
int zolt_named_list_from_smtlib2(zolt_env e, const char* data, size_t* n, char*** names, zolt_term** terms);
int zolt_named_list_from_smtlib2_file(zolt_env e, FILE* f, size_t* n, char*** names, zolt_term** terms);
int zolt_annotated_list_from_smtlib2(zolt_env e, const char* data, size_t* n, zolt_term** terms, char*** strings);
int zolt_annotated_list_from_smtlib2_file(zolt_env e, FILE* f, size_t* n, zolt_term** terms, char*** strings);

#ifdef __cplusplus
}
#endif

#endif
