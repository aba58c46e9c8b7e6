// BitValues: the values 0, 1 and 2 (don't care) of the bits of one scalar
// variable, indexed by bit position, from which the boolean encoding
// decodes the variable's value.
#ifndef TELD_CHECKER_CORE_ENC_BOOL_BITVALUES_H
#define TELD_CHECKER_CORE_ENC_BOOL_BITVALUES_H

#include "checker/core/enc/bool/BoolEnc.h"

enum BitValue { BIT_VALUE_FALSE = 0, BIT_VALUE_TRUE = 1, BIT_VALUE_DONTCARE = 2 };

// All bits don't care.
BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr var);
void BitValues_destroy(BitValues_ptr self);

int BitValues_get_size(const BitValues_ptr self);
node_ptr BitValues_get_scalar_var(const BitValues_ptr self);
// Owned by self.
NodeList_ptr BitValues_get_bits(const BitValues_ptr self);
// All bits back to don't care; the number of bits.
int BitValues_reset(BitValues_ptr self);
void BitValues_set(BitValues_ptr self, int index, int value);
int BitValues_get(const BitValues_ptr self, int index);
// TRUE sets 1, FALSE sets 0.
void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr);
// Resets, then sets each bit named in the cons list, whose elements relate
// a bit with an expression that simplifies to TRUE or FALSE.
void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr values);

#endif
