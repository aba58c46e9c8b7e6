// Bit values of one scalar variable, indexed by bit position.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/bool/BitValues.h"

#include <cstdint>
#include <vector>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

// Holds one value per encoding bit of a variable, which BoolEnc_get_value_from_var_bits later
// reads to walk the encoding down to a constant. Creation asks the encoding for the bits and sizes
// the values to match, all starting as don't care. Values then arrive singly or from a list of
// relations, and every indexed access goes through one range check.
struct BitValues_TAG {
  BoolEnc_ptr enc;
  node_ptr var;
  std::vector<std::int32_t> values;
  NodeList_ptr bits;  // owned
};

namespace {

std::int32_t& value_at(const BitValues_ptr self, int index) {
  if (index < 0 || static_cast<size_t>(index) >= self->values.size()) error_unreachable_code();
  return self->values[static_cast<size_t>(index)];
}

}  // namespace

BitValues_ptr BitValues_create(BoolEnc_ptr enc, node_ptr var) {
  auto* self = new BitValues_TAG{enc, var, {}, BoolEnc_get_var_bits(enc, var)};
  // A plain boolean variable has no bits of its own, so its size is 0 and every index is rejected.
  self->values.assign(static_cast<size_t>(NodeList_get_length(self->bits)), BIT_VALUE_DONTCARE);
  return self;
}

void BitValues_destroy(BitValues_ptr self) {
  NodeList_destroy(self->bits);
  delete self;
}

int BitValues_get_size(const BitValues_ptr self) { return static_cast<int>(self->values.size()); }

node_ptr BitValues_get_scalar_var(const BitValues_ptr self) { return self->var; }

// The list runs from the highest position down, unlike the values: with five range values it holds
// positions 2, 1, 0, so its first bit belongs to values[2].
NodeList_ptr BitValues_get_bits(const BitValues_ptr self) { return self->bits; }

int BitValues_reset(BitValues_ptr self) {
  for (auto& v : self->values) v = BIT_VALUE_DONTCARE;
  return BitValues_get_size(self);
}

void BitValues_set(BitValues_ptr self, int index, int value) { value_at(self, index) = value; }

int BitValues_get(const BitValues_ptr self, int index) { return value_at(self, index); }

void BitValues_set_from_expr(BitValues_ptr self, int index, node_ptr expr) {
  // Nil has no type to read, so it is mapped to 0 and ends in the default case.
  switch (expr != Nil ? node_get_type(expr) : 0) {
    case TRUE:
      BitValues_set(self, index, BIT_VALUE_TRUE);
      break;
    case FALSE:
      BitValues_set(self, index, BIT_VALUE_FALSE);
      break;
    default:
      error_unreachable_code();
  }
}

void BitValues_set_from_values_list(BitValues_ptr self, BoolEnc_ptr enc, node_ptr values) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Bits the list leaves out stay don't care, which decoding reads as 1.
  BitValues_reset(self);
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    node_ptr rel = car(l);
    node_ptr bit = Nil;
    node_ptr other = Nil;
    // The left side is tried first, and Nil is ruled out before its type is read.
    if (car(rel) != Nil && BoolEnc_is_var_bit(enc, car(rel))) {
      bit = car(rel);
      other = cdr(rel);
    } else if (cdr(rel) != Nil && BoolEnc_is_var_bit(enc, cdr(rel))) {
      bit = cdr(rel);
      other = car(rel);
    } else {
      error_unreachable_code();
    }
    // If a bit occurs twice, the later element wins.
    BitValues_set_from_expr(self, BoolEnc_get_index_from_bit(enc, bit), ExprMgr_simplify(em, st, other));
  }
}
