// Values of the PSL grammar and the builders that its actions call. Every
// value is a klass (the syntactic class of the construct, used to check the
// operands of each operator) and the PSL node built so far. A builder checks
// its operands, reports a type error (and ends the operation) when one does
// not fit, and otherwise builds the node and gives it the klass of the
// construct.
#ifndef TELD_CHECKER_CORE_PARSER_PSL_PSLEXPR_H
#define TELD_CHECKER_CORE_PARSER_PSL_PSLEXPR_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

enum PslExprKlass {
  KLASS_NUMERIC = 0,
  KLASS_BOOLEAN = 1,
  KLASS_WORD = 2,
  KLASS_IDENTIFIER = 3,
  KLASS_NUM_BOOL_WORD = 4,
  KLASS_NUM_BOOL = 5,
  KLASS_BOOL_WORD = 6,
  KLASS_NUM_WORD = 7,
  KLASS_PROPERTY = 8,
  KLASS_FL_PROPERTY = 9,
  KLASS_OBE_PROPERTY = 10,
  KLASS_SEQUENCE = 11,
  KLASS_REPLICATOR = 12,
  KLASS_NONE = 13,
  KLASS_RANGE = 14,
  KLASS_LIST = 15,
  KLASS_NUM_RANGE = 16,
};

struct PslExprValue {
  int klass;
  PslNode_ptr psl_node;
};
typedef PslExprValue PslExpr;

// The name of a klass ("Numeric", ..., "Unknown" for other values).
const char* psl_expr_klass_name(int klass);
void psl_expr_print_klass(int klass, std::FILE* file);
// Whether an operand fits the expected klass.
bool psl_expr_fits(PslExpr operand, int expected);

// Operator builders; out receives the result.
void psl_expr_make_unary_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* operand, int op, int expected, int result);
void psl_expr_make_binary_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* left, int op, const PslExpr* right,
                             int expected, int result);
void psl_expr_make_binary_mixed_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* left, int op, const PslExpr* right,
                                   int left_expected, int right_expected, int result);

PslExpr psl_expr_make_atom(MarvoEnv_ptr env, const char* text);
PslExpr psl_expr_make_id(MarvoEnv_ptr env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_id_array(MarvoEnv_ptr env, PslExpr id, PslExpr index);
PslExpr psl_expr_make_context(MarvoEnv_ptr env, PslExpr context, PslExpr expr);
PslExpr psl_expr_make_empty();
PslExpr psl_expr_make_true(MarvoEnv_ptr env);
PslExpr psl_expr_make_false(MarvoEnv_ptr env);
PslExpr psl_expr_make_boolean_value(MarvoEnv_ptr env, int value);
PslExpr psl_expr_make_failure(MarvoEnv_ptr env, const char* message, int kind);
PslExpr psl_expr_make_number(MarvoEnv_ptr env, int value);
// Based numeric literals are not supported: a parse error, never a node.
PslExpr psl_expr_make_base_number(MarvoEnv_ptr env, const char* text);
PslExpr psl_expr_make_real_number(MarvoEnv_ptr env, const char* text);
PslExpr psl_expr_make_word_number(MarvoEnv_ptr env, const char* text);
PslExpr psl_expr_make_inf(MarvoEnv_ptr env);
PslExpr psl_expr_make_boolean_type(MarvoEnv_ptr env);
PslExpr psl_expr_make_range(MarvoEnv_ptr env, PslExpr low, PslExpr high);
PslExpr psl_expr_make_case(MarvoEnv_ptr env, PslExpr cond, PslExpr value, PslExpr rest);
PslExpr psl_expr_make_ite(MarvoEnv_ptr env, PslExpr cond, PslExpr then, PslExpr els);
PslExpr psl_expr_make_replicator(MarvoEnv_ptr env, int op, PslExpr id, PslExpr range, PslExpr value_set);
PslExpr psl_expr_make_replicated_property(MarvoEnv_ptr env, PslExpr replicator, PslExpr property);
void psl_expr_make_extended_next_op(MarvoEnv_ptr env, int op, const PslExpr* property, const PslExpr* when,
                                    const PslExpr* condition, PslExpr* out);
PslExpr psl_expr_make_suffix_implication_weak(MarvoEnv_ptr env, PslExpr sequence, int op, PslExpr property);
PslExpr psl_expr_make_suffix_implication_strong(MarvoEnv_ptr env, PslExpr sequence, int op, PslExpr property);
PslExpr psl_expr_make_within(MarvoEnv_ptr env, int op, PslExpr first, PslExpr condition, PslExpr second);
PslExpr psl_expr_make_whilenot(MarvoEnv_ptr env, int op, PslExpr condition, PslExpr sequence);
PslExpr psl_expr_make_abort(MarvoEnv_ptr env, PslExpr property, PslExpr condition);
PslExpr psl_expr_make_sere(MarvoEnv_ptr env, PslExpr sequence);
PslExpr psl_expr_make_sere_concat(MarvoEnv_ptr env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_sere_fusion(MarvoEnv_ptr env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_sere_compound_binary_op(MarvoEnv_ptr env, PslExpr left, int op, PslExpr right);
PslExpr psl_expr_make_repeated_sere(MarvoEnv_ptr env, int op, PslExpr sequence, PslExpr count);
PslExpr psl_expr_make_cons(MarvoEnv_ptr env, PslExpr head, PslExpr tail);
PslExpr psl_expr_make_cons_new(MarvoEnv_ptr env, PslExpr head, PslExpr tail);
PslExpr psl_expr_make_concatenation(MarvoEnv_ptr env, PslExpr list);
PslExpr psl_expr_make_multiple_concatenation(MarvoEnv_ptr env, PslExpr count, PslExpr list);
PslExpr psl_expr_make_obe_unary(MarvoEnv_ptr env, int op, PslExpr operand);
PslExpr psl_expr_make_obe_binary(MarvoEnv_ptr env, PslExpr left, int op, PslExpr right);
PslExpr psl_expr_make_bit_selection(MarvoEnv_ptr env, PslExpr word, PslExpr high, PslExpr low);
PslExpr psl_expr_make_word_concatenation(MarvoEnv_ptr env, PslExpr left, PslExpr right);

#endif
