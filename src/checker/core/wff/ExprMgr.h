// The expression manager: the builder through which expressions are made.
// Every builder returns a found node (equal results are one pointer) and
// simplifies as it builds, looking only at its operands and their nearest
// children. Rules that depend on types or declarations run only when a
// symbol table is passed, and they ask it through the manager's symbol
// queries (see ExprSymbolQueries).
#ifndef TELD_CHECKER_CORE_WFF_EXPRMGR_H
#define TELD_CHECKER_CORE_WFF_EXPRMGR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

typedef struct ExprMgr_TAG* ExprMgr_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;
typedef node_ptr Expr_ptr;

#define EXPR_MGR(x) (reinterpret_cast<ExprMgr_ptr>(x))

// Symbol categories of a resolved identifier.
enum ExprSymbolCategory {
  EXPR_SYMBOL_OTHER = 0,  // define, function, parameter, unknown: not flattened
  EXPR_SYMBOL_CONSTANT = 1,
  EXPR_SYMBOL_FROZEN_VAR = 2,
  EXPR_SYMBOL_STATE_VAR = 3,
  EXPR_SYMBOL_INPUT_VAR = 4,
};

// Type classes the builders ask about.
enum ExprTypeClass {
  EXPR_TYPE_UNKNOWN = 0,
  EXPR_TYPE_BOOLEAN,
  EXPR_TYPE_WORD,
  EXPR_TYPE_UNSIGNED_WORD,
  EXPR_TYPE_SIGNED_WORD,
  EXPR_TYPE_INTEGER,
  EXPR_TYPE_SET,
  EXPR_TYPE_OTHER,
};

// What the builders need of a symbol table. The symbol table package
// installs its own answers with ExprMgr_set_symbol_queries; a missing
// function answers "no" (EXPR_SYMBOL_OTHER, EXPR_TYPE_UNKNOWN, the number
// unchanged, no cache).
struct ExprSymbolQueries {
  bool (*is_symbol_constant)(SymbTable_ptr st, node_ptr name);
  bool (*is_symbol_frozen_var)(SymbTable_ptr st, node_ptr name);
  // category of the resolved name of an identifier
  int (*get_symbol_category)(SymbTable_ptr st, node_ptr identifier);
  int (*get_expression_type)(SymbTable_ptr st, node_ptr expr);  // an ExprTypeClass
  int (*get_word_width)(SymbTable_ptr st, node_ptr expr);       // width of a word type, or -1
  // the NUMBER (or constant) an expression resolves to, or the expression
  node_ptr (*resolve_number)(SymbTable_ptr st, node_ptr expr);
  // the simplifier's cache kept by the symbol table (emptied when symbols
  // are removed)
  hash_ptr (*simplifier_cache)(SymbTable_ptr st);
};

// Package: the expression manager stored under "+'_expr_manager".
void ExprMgr_pkg_init(MarvoEnv_ptr env);
void ExprMgr_pkg_quit(MarvoEnv_ptr env);

ExprMgr_ptr ExprMgr_create(MarvoEnv_ptr env);
void ExprMgr_destroy(ExprMgr_ptr self);
NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self);
void ExprMgr_set_symbol_queries(ExprMgr_ptr self, const ExprSymbolQueries* queries);

Expr_ptr ExprMgr_true(ExprMgr_ptr self);
Expr_ptr ExprMgr_false(ExprMgr_ptr self);
bool ExprMgr_is_true(ExprMgr_ptr self, Expr_ptr e);
bool ExprMgr_is_false(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_number(ExprMgr_ptr self, int value);
bool ExprMgr_is_number(ExprMgr_ptr self, Expr_ptr e, int value);
Expr_ptr ExprMgr_boolean_range(ExprMgr_ptr self);
bool ExprMgr_is_boolean_range(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_word_max_value(ExprMgr_ptr self, int width, int kind);

// Boolean connectives.
Expr_ptr ExprMgr_not(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_and(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_and_nil(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_or(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_or_nil(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_xor(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_xnor(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_iff(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_implies(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_ite(ExprMgr_ptr self, Expr_ptr c, Expr_ptr t, Expr_ptr e, SymbTable_ptr st);

// Time.
Expr_ptr ExprMgr_next(ExprMgr_ptr self, Expr_ptr e, SymbTable_ptr st);
Expr_ptr ExprMgr_attime(ExprMgr_ptr self, Expr_ptr e, int time, SymbTable_ptr st);
int ExprMgr_attime_get_time(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr self, Expr_ptr e);

// Comparisons.
Expr_ptr ExprMgr_equal(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st);
Expr_ptr ExprMgr_notequal(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st);
Expr_ptr ExprMgr_lt(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_le(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st);
Expr_ptr ExprMgr_gt(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_ge(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st);
Expr_ptr ExprMgr_max(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st);

// Arithmetic.
Expr_ptr ExprMgr_plus(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_minus(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_times(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_divide(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_mod(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_unary_minus(ExprMgr_ptr self, Expr_ptr e);

// Words.
Expr_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, Expr_ptr w, Expr_ptr range);
Expr_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr range);
Expr_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_word_extend(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n, SymbTable_ptr st);
Expr_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr size);
Expr_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int kind, Expr_ptr value, Expr_ptr size);
Expr_ptr ExprMgr_wsizeof(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_cast_toint(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_floor(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
Expr_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, Expr_ptr width, Expr_ptr e);

// Sets, functions, arrays.
Expr_ptr ExprMgr_union(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_range(ExprMgr_ptr self, Expr_ptr low, Expr_ptr high);
Expr_ptr ExprMgr_setin(ExprMgr_ptr self, Expr_ptr a, Expr_ptr set, SymbTable_ptr st);
Expr_ptr ExprMgr_function(ExprMgr_ptr self, Expr_ptr name, Expr_ptr args);
Expr_ptr ExprMgr_array_read(ExprMgr_ptr self, Expr_ptr array, Expr_ptr index);
Expr_ptr ExprMgr_array_write(ExprMgr_ptr self, Expr_ptr array, Expr_ptr index, Expr_ptr value);

// Single constants (NUMBER or word constants).
Expr_ptr ExprMgr_plus_one(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_minus_one(ExprMgr_ptr self, Expr_ptr e);
Expr_ptr ExprMgr_plus_number(ExprMgr_ptr self, Expr_ptr e, Expr_ptr n);
bool ExprMgr_is_equal_to_zero(ExprMgr_ptr self, Expr_ptr e);
bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, Expr_ptr e, Expr_ptr n);

// ---- Whole expressions ---------------------------------------------------------

// Times of timed expressions.
#define EXPR_UNTIMED_DONTCARE (-3)
#define EXPR_UNTIMED_CURRENT (-2)
#define EXPR_UNTIMED_NEXT (-1)

Expr_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int kind, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st);
Expr_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
Expr_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
Expr_ptr ExprMgr_remove_next(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
bool ExprMgr_is_timed(ExprMgr_ptr self, Expr_ptr e, hash_ptr cache);
int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
// A new pair (minimum, maximum) the caller frees with MMfree.
int* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
Expr_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e, int time);
Expr_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e);
bool ExprMgr_time_is_dont_care(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_current(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_next(ExprMgr_ptr self, int time);
// mode 0 propositional, 1 with next, 2 LTL, 3 CTL
bool ExprMgr_is_syntax_correct(ExprMgr_ptr self, Expr_ptr e, int mode);

#endif
