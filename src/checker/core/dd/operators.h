// Operators over constant expressions and builders of word circuits.
//
// The leaf operators take two constants (hash-consed nodes) and the
// environment and give the constant of the result; they are the leaf
// operations handed to add_apply. Integers are 32-bit and wrap. A FAILURE
// operand is passed through (the left one first); division by zero gives
// a FAILURE node instead of an error. Operands of the wrong kind end in
// the fatal report "not suitable constant(s) for operator '...' : ".
//
// The word builders hold a word as an UNSIGNED_WORD node over the cons list
// of its bit expressions (most significant first) and its NUMBER width, and
// build the boolean circuit of a word operation through the expression
// manager, which folds constant bits.
#ifndef TELD_CHECKER_CORE_DD_OPERATORS_H
#define TELD_CHECKER_CORE_DD_OPERATORS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/array.h"

// ---- Leaf operators -------------------------------------------------------------
node_ptr node_and(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_or(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_not(node_ptr n, node_ptr unused, MarvoEnv_ptr env);
node_ptr node_iff(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_xor(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_implies(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_equal(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_not_equal(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_lt(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_gt(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_le(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_ge(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_unary_minus(node_ptr n, node_ptr unused, MarvoEnv_ptr env);
node_ptr node_plus(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_minus(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_times(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_divide(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_mod(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_bit_range(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_union(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
node_ptr node_setin(node_ptr n1, node_ptr n2, MarvoEnv_ptr env);
// TRUE when bit `bit` of n - low (32 bits, unsigned) is set, for the
// CONS(NUMBER low, NUMBER bit) at: the offset binary code of an integer
// leaf, one bit at a time.
node_ptr node_integer_bit(node_ptr n, node_ptr at, MarvoEnv_ptr env);

// Whether a leaf operator reads settings besides its operands (the division
// option, the line stamped on the failures it makes).
bool node_leaf_op_reads_settings(node_ptr (*op)(node_ptr, node_ptr, MarvoEnv_ptr));

// ---- Word builders ----------------------------------------------------------------
node_ptr node_word_create(node_ptr bit, int n, MarvoEnv_ptr env);
node_ptr node_word_create_from_list(node_ptr list, int width, MarvoEnv_ptr env);
node_ptr node_word_create_from_wordnumber(WordNumber_ptr word, MarvoEnv_ptr env);
node_ptr node_word_create_from_integer(long long value, int width, MarvoEnv_ptr env);
// The word whose least significant bit is element 0 of an array of nodes.
node_ptr node_word_create_from_array(array_t* bits, MarvoEnv_ptr env);
int node_word_get_width(node_ptr word);
// A new array of the bits, least significant first (array_free it).
array_t* node_word_to_array(node_ptr word);

node_ptr node_word_apply_unary(node_ptr word, int kind, MarvoEnv_ptr env);
node_ptr node_word_apply_attime(node_ptr word, int time, MarvoEnv_ptr env);
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int kind, MarvoEnv_ptr env);

node_ptr node_word_not(node_ptr w, MarvoEnv_ptr env);
node_ptr node_word_and(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_or(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_xor(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_xnor(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_implies(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_iff(node_ptr a, node_ptr b, MarvoEnv_ptr env);

node_ptr node_word_make_conjuction(node_ptr w, MarvoEnv_ptr env);
node_ptr node_word_make_disjunction(node_ptr w, MarvoEnv_ptr env);
node_ptr node_word_cast_bool(node_ptr w, MarvoEnv_ptr env);
node_ptr node_word_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_notequal(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_concat(node_ptr a, node_ptr b, MarvoEnv_ptr env);
// range: a node whose children are the NUMBER nodes high and low.
node_ptr node_word_selection(node_ptr word, node_ptr range, MarvoEnv_ptr env);
// delta: a NUMBER node.
node_ptr node_word_extend(node_ptr word, node_ptr delta, bool is_signed, MarvoEnv_ptr env);

node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out, MarvoEnv_ptr env);
node_ptr node_word_plus(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_minus(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_uminus(node_ptr a, MarvoEnv_ptr env);
node_ptr node_word_times(node_ptr a, node_ptr b, MarvoEnv_ptr env);

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_less(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env);

node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder, MarvoEnv_ptr env);
node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_divide_reminder_simple(node_ptr a, node_ptr b, node_ptr* reminder, MarvoEnv_ptr env);
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, MarvoEnv_ptr env);
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, MarvoEnv_ptr env);
// The quotient, or with remainder the remainder, of a by b where b is never
// 0 where it is read: the circuits without the failure of a zero divisor.
node_ptr node_word_divide_by_nonzero(node_ptr a, node_ptr b, bool is_signed, bool remainder, MarvoEnv_ptr env);

// The list of f(a_i, b_i, param, env), in order, as fresh cells.
typedef node_ptr (*NodeMap2Fn)(node_ptr a, node_ptr b, void* param, MarvoEnv_ptr env);
node_ptr map2_param(NodeMap2Fn f, node_ptr a, node_ptr b, void* param, MarvoEnv_ptr env);

#endif
