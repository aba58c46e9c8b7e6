// BoolEnc: the boolean encoding. Each enumerative or word variable of a
// committed layer is replaced by boolean bits BIT(v, p), declared in the
// companion layer named after the layer with "_bool"; each variable gets its
// encoding (how the bits make up a value) and, on request, its mask (which
// bit patterns stand for a value).
#ifndef TELD_CHECKER_CORE_ENC_BOOL_BOOLENC_H
#define TELD_CHECKER_CORE_ENC_BOOL_BOOLENC_H

#include <vector>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/set/set.h"

typedef struct BoolEnc_TAG* BoolEnc_ptr;
typedef struct BitValues_TAG* BitValues_ptr;
#define BOOL_ENC(x) (reinterpret_cast<BoolEnc_ptr>(x))

// Events of BoolEnc_traverse_encoding.
enum BoolEncTraverseEvent {
  BOOL_ENC_EVENT_LEAF = 0,
  BOOL_ENC_EVENT_THEN = 1,  // the condition, before the then-subtree
  BOOL_ENC_EVENT_ELSE = 2,  // the condition, before the else-subtree
  BOOL_ENC_EVENT_WORD_BIT = 3,
};
typedef void (*BoolEncTraverseFn)(BoolEnc_ptr self, int event, node_ptr node, void* arg);

BoolEnc_ptr BoolEnc_create(SymbTable_ptr symb_table);
void BoolEnc_destroy(BoolEnc_ptr self);

// The unique string name + "_bool".
const char* BoolEnc_scalar_layer_to_bool_layer(BoolEnc_ptr self, const char* layer_name);
bool BoolEnc_is_bool_layer(const char* layer_name);

bool BoolEnc_is_var_bit(BoolEnc_ptr self, node_ptr name);
node_ptr BoolEnc_get_scalar_var_from_bit(BoolEnc_ptr self, node_ptr bit);
int BoolEnc_get_index_from_bit(BoolEnc_ptr self, node_ptr bit);
node_ptr BoolEnc_make_var_bit(BoolEnc_ptr self, node_ptr var, int index);

// The encoding of a variable, or null. Boolean variables and bits are
// encoded by the shared BOOLEAN type node.
node_ptr BoolEnc_get_var_encoding(BoolEnc_ptr self, node_ptr var);
// The encoding is not the boolean one (also true without encoding).
bool BoolEnc_is_var_scalar(BoolEnc_ptr self, node_ptr var);
// A new list of the variable's bits (owned by the caller), highest
// position first; empty for a boolean variable.
NodeList_ptr BoolEnc_get_var_bits(BoolEnc_ptr self, node_ptr var);
// The condition on the bits under which they encode a value of the
// variable; TRUE for boolean and non-enumerative variables.
node_ptr BoolEnc_get_var_mask(BoolEnc_ptr self, node_ptr var);
// The value the bit values stand for (a don't-care bit reads as 1), or null
// when the variable has no encoding or the bits select no value.
node_ptr BoolEnc_get_value_from_var_bits(BoolEnc_ptr self, BitValues_ptr bit_values);
// The place of the value of a range variable among its values (the value
// is the lower bound plus the place), as boolean expressions over the
// variable's bits, least significant first: the encoding's tree read as a
// binary number, of as many bits as the tree tests, without a node per
// value; over the bits' next copies with next. Empty for a variable that is
// not a range of two values or more.
std::vector<node_ptr> BoolEnc_get_range_place_bits(BoolEnc_ptr self, node_ptr var, bool next = false);
// The encoding of a set of values (a cons list) over a fresh
// determinization variable; its bits are added to *bits, and the caller
// declares them.
node_ptr BoolEnc_get_values_bool_encoding(BoolEnc_ptr self, node_ptr values, Set_t* bits);
// Walks an encoding calling fn on its conditions, word bits and leaves.
void BoolEnc_traverse_encoding(BoolEnc_ptr self, node_ptr encoding, BoolEncTraverseFn fn, void* arg);

#endif
