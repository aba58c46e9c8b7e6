// Bounds of intervals read as numbers: the value of an integer, the
// unsigned or two's-complement value of a word, in 128 bits so that sums
// and counts near a word's end of range never wrap; and the hash-consed
// node of such a number.
#ifndef TELD_EXTENSION_CORE_SIMP_RANGE_RED_RRBOUND_H
#define TELD_EXTENSION_CORE_SIMP_RANGE_RED_RRBOUND_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef __int128 RRValue;

struct RRBound {
  int kind;   // NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD
  int width;  // of a word; 0 for an integer
  RRValue value;
};

// Words up to this width are read as numbers.
constexpr int RR_WIDEST_WORD = 64;

bool rr_is_numeric(node_ptr n);
// False for a node that is not numeric or a word wider than RR_WIDEST_WORD.
bool rr_bound_read(node_ptr n, RRBound* out);
// The smallest and greatest number of the bound's kind and width (32-bit
// integers).
RRValue rr_bound_min(const RRBound& b);
RRValue rr_bound_max(const RRBound& b);
// The node of v in b's kind and width, words modulo 2^width.
node_ptr rr_bound_node(MarvoEnv_ptr env, const RRBound& b, RRValue v);

#endif
