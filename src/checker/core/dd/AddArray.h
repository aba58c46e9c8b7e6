// AddArray: the value of an expression under the BDD encoding, an array of
// ADDs: one for a boolean or scalar expression, one per bit (least
// significant first) for a word, each with the leaves TRUE and FALSE.
//
// The array holds one reference to each of its ADDs. Every operation
// returns a new array (or ADD) that the caller owns and leaves its operands
// unchanged. Where a word operation is undefined (division by zero, a shift
// or rotation amount out of range) the result takes, for exactly those
// assignments, the leaf of a FAILURE node saying why.
//
// Amounts arrive as arrays too: a word amount is two or more bit ADDs (or
// one ADD whose leaves are all TRUE or FALSE); one ADD with NUMBER leaves is
// an integer amount. Extension counts, resize widths and bit ranges are a
// single leaf ADD holding a NUMBER (or a node over the NUMBERs high, low).
#ifndef TELD_CHECKER_CORE_DD_ADDARRAY_H
#define TELD_CHECKER_CORE_DD_ADDARRAY_H

#include "checker/core/dd/dd.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/array.h"

typedef struct AddArray_TAG* AddArray_ptr;
#define ADD_ARRAY(x) (reinterpret_cast<AddArray_ptr>(x))

typedef add_handle (*AddUnaryFn)(DDMgr_ptr dd, add_handle a);
typedef add_handle (*AddBinaryFn)(DDMgr_ptr dd, add_handle a, add_handle b);

AddArray_ptr AddArray_create(int n);
// An array of one ADD, taking over its reference.
AddArray_ptr AddArray_from_add(add_handle add);
AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr word);
AddArray_ptr AddArray_duplicate(AddArray_ptr self);
void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self);

int AddArray_get_size(AddArray_ptr self);
add_handle AddArray_get_add(AddArray_ptr self);
add_handle AddArray_get_n(AddArray_ptr self, int n);
array_t* AddArray_get_array(AddArray_ptr self);
// Stores add at n (growing the array), taking over its reference.
void AddArray_set_n(AddArray_ptr self, int n, add_handle add);
int AddArray_get_add_size(AddArray_ptr self, DDMgr_ptr dd);

add_handle AddArray_make_disjunction(DDMgr_ptr dd, AddArray_ptr self);
add_handle AddArray_make_conjunction(DDMgr_ptr dd, AddArray_ptr self);
AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, AddArray_ptr a, AddUnaryFn f);
AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b, AddBinaryFn f);

AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, AddArray_ptr a);
AddArray_ptr AddArray_word_times(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);

AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);

// The ADD add_apply(dd, op, a, b) gives for a comparison op (node_equal,
// node_not_equal, node_setin, node_lt, node_gt, node_le, node_ge), the
// caller owning it. When both sides hold many integer leaves it is built as
// the word comparison of the leaves' offset binary codes: the pointwise
// apply meets every pair of a sub-diagram of a with one of b, quadratic in
// the two ranges (x' = x + 1 over 8,192 values: 6 s), where the bit
// circuits stay linear.
add_handle AddArray_integer_compare(DDMgr_ptr dd, DdLeafOp op, add_handle a, add_handle b);
AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);

AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount);
AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount);
AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount);
AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount);
AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount);

AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr count);
AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr count);
AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr width);
AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr width);
AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr range);
AddArray_ptr AddArray_word_concatenation(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);
AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, AddArray_ptr c, AddArray_ptr t, AddArray_ptr e);

#endif
