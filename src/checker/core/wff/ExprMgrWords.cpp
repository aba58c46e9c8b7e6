// Word, cast, set and single-constant builders of the expression manager.
#include <climits>
#include <cstdint>

#include "checker/core/set/set.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/ExprMgr_private.h"

namespace {

// Goes through the node manager's lookup, so the same kind and operands give the same pointer.
// Tests such as a == b in ExprMgr_union and ExprMgr_range rely on that identity.
node_ptr find(ExprMgr_ptr self, int kind, node_ptr a, node_ptr b = Nil) {
  return NodeMgr_find_node(self->nodes, kind, a, b);
}
bool words_is_word_const(node_ptr e) {
  const int k = node_get_type(e);
  return k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}
// Checks for Nil itself, so ExprMgr_word_bit_select can pass the bounds of an absent range
// straight in.
bool words_is_number(node_ptr e) { return e != Nil && node_get_type(e) == NUMBER; }
// Valid only on a node that words_is_word_const accepts: there car holds a WordNumber pointer,
// stored by words_word, and not a child node.
WordNumber_ptr words_wn(node_ptr e) { return WORD_NUMBER(car(e)); }
node_ptr words_word(ExprMgr_ptr self, int kind, WordNumber_ptr w) { return find(self, kind, (node_ptr)w); }
int words_num(node_ptr e) { return node_get_int(e); }
// Keeps the low 32 bits, going through unsigned types so that no signed overflow takes place.
// INT_MAX + 1, computed in 64 bits as 2147483648, becomes -2147483648.
int words_wrap(int64_t v) { return (int)(int32_t)(uint32_t)(uint64_t)v; }

// The shift or rotation amount of n, or false when n is no constant. Wide
// amounts saturate instead of wrapping into a small number.
bool shift_amount(node_ptr n, int64_t* amount) {
  switch (node_get_type(n)) {
    case NUMBER_UNSIGNED_WORD: {
      // Without the cap, an unsigned 64-bit amount of all ones would turn into -1, and shift()
      // would leave the node unevaluated instead of reporting it as out of range.
      const uint64_t v = WordNumber_get_unsigned_value(words_wn(n));
      *amount = v > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)v;
      return true;
    }
    case NUMBER_SIGNED_WORD:
      *amount = WordNumber_get_signed_value(words_wn(n));
      return true;
    case NUMBER:
      *amount = words_num(n);
      return true;
    default:
      return false;
  }
}

// The order matters: shift() uses the enumerator's value as an index into its table of node kinds.
enum class Shift { kLeft, kRight, kLeftRotate, kRightRotate };

// Shared body of the four shift and rotate builders. It folds only when both the word and the
// amount are constants; otherwise it returns a node of the matching kind. A folded result keeps
// the signedness of w.
Expr_ptr shift(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n, Shift op) {
  static const int kinds[] = {LSHIFT, RSHIFT, LROTATE, RROTATE};
  const int kind = kinds[(int)op];
  int64_t amount;
  // amount is written only when shift_amount succeeds, so nothing may read it before this test has
  // passed.
  if (!words_is_word_const(w) || !shift_amount(n, &amount)) return find(self, kind, w, n);
  // Reached for constant words only: a symbolic word shifted by 0 has already become a node above.
  if (amount == 0) return w;
  // A negative amount is not reported as an error; the expression simply stays unevaluated.
  if (amount < 0) return find(self, kind, w, n);
  const int width = WordNumber_get_width(words_wn(w));
  // An amount equal to the width is accepted: an 8-bit word may be shifted by 8, while 9 is
  // reported. The narrowing to int below depends on this bound.
  if (amount > width) {
    ErrorMgr_error_wrong_word_operand(self->errmgr,
                                      op == Shift::kLeft || op == Shift::kRight
                                          ? "Right operand of shift is out of range"
                                          : "Right operand of rotate is out of range",
                                      n);
  }
  const int k = (int)amount;
  WordNumber_ptr r;
  switch (op) {
    case Shift::kLeft:
      r = WordNumberMgr_left_shift(self->words, words_wn(w), k);
      break;
    case Shift::kRight:
      // This is the one operation that has separate unsigned and signed versions, since the bits
      // that enter from the left depend on the sign.
      r = node_get_type(w) == NUMBER_UNSIGNED_WORD ? WordNumberMgr_unsigned_right_shift(self->words, words_wn(w), k)
                                                   : WordNumberMgr_signed_right_shift(self->words, words_wn(w), k);
      break;
    case Shift::kLeftRotate:
      r = WordNumberMgr_left_rotate(self->words, words_wn(w), k);
      break;
    default:
      r = WordNumberMgr_right_rotate(self->words, words_wn(w), k);
      break;
  }
  return words_word(self, node_get_type(w), r);
}

}  // namespace

Expr_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n) { return shift(self, w, n, Shift::kLeft); }
Expr_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n) { return shift(self, w, n, Shift::kRight); }
Expr_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n) {
  return shift(self, w, n, Shift::kLeftRotate);
}
Expr_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n) {
  return shift(self, w, n, Shift::kRightRotate);
}

// Folds two kinds of operand: word constants, and UNSIGNED_WORD or SIGNED_WORD nodes that hold a
// list of bit expressions in car and the width in cdr. Either way the result is unsigned, even for
// a signed operand. Anything else, including a Nil range or bounds that are not NUMBER nodes,
// becomes a BIT_SELECTION node.
Expr_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, Expr_ptr w, Expr_ptr range) {
  node_ptr hi = range != Nil ? car(range) : Nil, lo = range != Nil ? cdr(range) : Nil;
  if (words_is_number(hi) && words_is_number(lo)) {
    const int h = words_num(hi), l = words_num(lo);
    if (words_is_word_const(w)) {
      // a selection outside the word stays an unevaluated node
      if (l >= 0 && h >= l && h < WordNumber_get_width(words_wn(w))) {
        return words_word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_bit_select(self->words, words_wn(w), h, l));
      }
    } else if ((node_get_type(w) == UNSIGNED_WORD || node_get_type(w) == SIGNED_WORD) && words_is_number(cdr(w)) &&
               words_num(cdr(w)) != 0) {
      const int width = words_num(cdr(w));
      if (l >= 0 && h >= l && h < width) {
        // bits are listed most significant first: bit i is element width-1-i
        node_ptr bits[64];
        // Words of up to 64 bits use the stack buffer; a wider one takes a heap array, which must
        // be freed before the return below.
        node_ptr* all = width <= 64 ? bits : new node_ptr[width];
        int i = 0;
        for (node_ptr it = car(w); it != Nil && i < width; it = cdr(it)) all[i++] = car(it);
        node_ptr result = Nil;
        // A bit list shorter than the declared width leaves i below width. The result then stays
        // Nil and the selection falls through to the unevaluated node.
        if (i == width) {
          node_ptr list = Nil;
          // Each CONS goes in front, so walking from l up to h leaves the highest bit first. For
          // bits (b3 b2 b1 b0) and range 2:1, b = 1 takes all[2], which is b1, then b = 2 puts
          // all[1], which is b2, before it: (b2 b1), width 2.
          for (int b = l; b <= h; ++b) list = find(self, CONS, all[width - 1 - b], list);
          result = find(self, UNSIGNED_WORD, list, ExprMgr_number(self, h - l + 1));
        }
        if (all != bits) delete[] all;
        if (result != Nil) return result;
      }
    }
  }
  return find(self, BIT_SELECTION, w, range);
}

// Uses types and widths from the symbol table to push a selection through unsigned EXTEND nodes,
// one layer per turn of the loop. Without a symbol table it is the plain builder.
Expr_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr range) {
  if (st == nullptr) return ExprMgr_word_bit_select(self, w, range);
  for (;;) {
    node_ptr hn = expr_mgr_resolve_number(self, st, car(range));
    node_ptr ln = expr_mgr_resolve_number(self, st, cdr(range));
    if (!words_is_number(hn) || !words_is_number(ln)) break;
    const int h = words_num(hn), l = words_num(ln);
    // The rewrites below hold for unsigned words only: extension adds zero bits there, and a
    // selection yields an unsigned word, so returning w itself keeps the type.
    if (expr_mgr_type(self, st, w) != EXPR_TYPE_UNSIGNED_WORD) break;
    const int width = expr_mgr_word_width(self, st, w);
    if (width > 0 && l == 0 && h == width - 1) return w;
    if (node_get_type(w) != EXTEND) break;
    node_ptr inner = car(w);
    const int m = expr_mgr_word_width(self, st, inner);
    if (m <= 0) break;
    // The whole selection lies in the added zeros. With an 8-bit word extended to 16, range 15:8
    // gives the 8-bit constant 0.
    if (l >= m) {
      return words_word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(self->words, 0, h - l + 1));
    }
    // The selection straddles the border, so take the part inside the inner word and extend it
    // again. With m = 8 and range 11:4, inner bits 7:4 give 4 bits, and extending by 11 - 8 + 1 =
    // 4 gives the required 8.
    if (h >= m) {
      node_ptr low_part = ExprMgr_simplify_word_bit_select(
          self, st, inner, find(self, COLON, ExprMgr_number(self, m - 1), ExprMgr_number(self, l)));
      return ExprMgr_simplify_word_extend(self, st, low_part, ExprMgr_number(self, h - m + 1));
    }
    // The selection lies wholly in the inner word, whose bits keep their positions under
    // extension, so the same range applies to it on the next turn.
    w = inner;
  }
  // w may have lost some EXTEND layers by now, but range is passed as it came, not with its
  // resolved bounds.
  return ExprMgr_word_bit_select(self, w, range);
}

// a supplies the most significant bits. Two constants fold to an unsigned constant whatever their
// own signedness, so a caller that wants a signed result must cast it back, as
// ExprMgr_simplify_word_resize does.
Expr_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (words_is_word_const(a) && words_is_word_const(b)) {
    return words_word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(self->words, words_wn(a), words_wn(b)));
  }
  return find(self, CONCATENATION, a, b);
}

Expr_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, Expr_ptr e) {
  if (words_is_word_const(e)) return WordNumber_is_zero(words_wn(e)) ? ExprMgr_false(self) : ExprMgr_true(self);
  return find(self, CAST_BOOL, e);
}

Expr_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, Expr_ptr e) {
  if (ExprMgr_is_true(self, e))
    return words_word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(self->words, 1, 1));
  if (ExprMgr_is_false(self, e))
    return words_word(self, NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(self->words, 0, 1));
  return find(self, CAST_WORD1, e);
}

// For a constant, only the node kind changes: both nodes refer to the same WordNumber, so the bits
// stay as they are and are merely read differently.
Expr_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, Expr_ptr e) {
  if (node_get_type(e) == NUMBER_SIGNED_WORD) return words_word(self, NUMBER_UNSIGNED_WORD, words_wn(e));
  return find(self, CAST_UNSIGNED, e);
}

Expr_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, Expr_ptr e) {
  if (node_get_type(e) == NUMBER_UNSIGNED_WORD) return words_word(self, NUMBER_SIGNED_WORD, words_wn(e));
  return find(self, CAST_SIGNED, e);
}

Expr_ptr ExprMgr_word_extend(ExprMgr_ptr self, Expr_ptr w, Expr_ptr n, SymbTable_ptr st) {
  return ExprMgr_simplify_word_extend(self, st, w, n);
}

// n is the number of bits to add, not the final width. A constant word is folded by its own
// signedness; a negative count, or a result wider than the maximum, leaves an EXTEND node that
// holds the resolved count.
Expr_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr n) {
  node_ptr k = expr_mgr_resolve_number(self, st, n);
  if (!words_is_number(k)) return find(self, EXTEND, w, k);
  // The sum is taken in 64 bits because a width of 8 plus a count near INT_MAX would overflow an
  // int and could slip past the limit check.
  const int64_t width = words_is_word_const(w) ? (int64_t)WordNumber_get_width(words_wn(w)) + words_num(k) : 0;
  if (words_is_word_const(w) && words_num(k) >= 0 && width <= WordNumberMgr_max_width()) {
    WordNumber_ptr r = node_get_type(w) == NUMBER_UNSIGNED_WORD
                           ? WordNumberMgr_unsigned_extend(self->words, words_wn(w), words_num(k))
                           : WordNumberMgr_signed_extend(self->words, words_wn(w), words_num(k));
    return words_word(self, node_get_type(w), r);
  }
  return find(self, EXTEND, w, k);
}

// Here size is the final width, unlike the count given to ExprMgr_simplify_word_extend, hence the
// sz - m when growing. Only a constant word with a constant size of at least 1 is folded.
Expr_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr w, Expr_ptr size) {
  node_ptr s = expr_mgr_resolve_number(self, st, size);
  if (!words_is_number(s) || !words_is_word_const(w) || words_num(s) < 1) return find(self, WRESIZE, w, s);
  const int m = WordNumber_get_width(words_wn(w)), sz = words_num(s);
  if (sz == m) return w;
  if (sz > m) return ExprMgr_simplify_word_extend(self, st, w, ExprMgr_number(self, sz - m));
  auto colon = [&](int h, int l) { return find(self, COLON, ExprMgr_number(self, h), ExprMgr_number(self, l)); };
  if (node_get_type(w) == NUMBER_UNSIGNED_WORD) return ExprMgr_word_bit_select(self, w, colon(sz - 1, 0));
  // Shrinking a signed word keeps its sign bit and the low sz - 1 bits. Taking 8-bit -3, 11111101,
  // to 4 bits joins sign 1 and low bits 101 into 1101, still -3; 100, 01100100, becomes 0100,
  // which is 4.
  node_ptr sign = ExprMgr_word_bit_select(self, w, colon(m - 1, m - 1));
  // With one bit left there are no low bits to join, and the range sz - 2 down to 0 would start at
  // -1 and never fold.
  if (sz == 1) return ExprMgr_unsigned_word_to_signed(self, sign);
  return ExprMgr_unsigned_word_to_signed(
      self, ExprMgr_word_concatenate(self, sign, ExprMgr_word_bit_select(self, w, colon(sz - 2, 0))));
}

// Folds a word constant given by value and size. Without a symbol table, or when either part does
// not resolve to a constant, it returns a node with the operands as passed, not as resolved. Once
// both are constants, bad sizes and values are reported as errors.
Expr_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int kind, Expr_ptr value, Expr_ptr size) {
  if (st == nullptr) return find(self, kind, value, size);
  node_ptr v = expr_mgr_resolve_number(self, st, value);
  node_ptr s = expr_mgr_resolve_number(self, st, size);
  if (v == Nil || s == Nil || !(words_is_number(s) || words_is_word_const(s)) ||
      !(words_is_number(v) || words_is_word_const(v))) {
    return find(self, kind, value, size);
  }
  int64_t w;
  if (words_is_number(s)) {
    w = words_num(s);
  } else {
    if (node_get_type(s) == NUMBER_UNSIGNED_WORD) {
      const uint64_t u = WordNumber_get_unsigned_value(words_wn(s));
      // Capped so that a huge unsigned size stays positive and is caught by the int check below.
      w = u > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)u;
    } else {
      w = WordNumber_get_signed_value(words_wn(s));
    }
    if (w > INT_MAX || w < INT_MIN) {
      ErrorMgr_rpterr(self->errmgr, "size specifier of swconst/uwconst operator is not representable as int");
    }
  }
  if (w < 1 || w > WordNumberMgr_max_width()) {
    ErrorMgr_rpterr(self->errmgr, "size specifier is out of range [0, %i]", WordNumberMgr_max_width());
  }
  // A word constant as the value passes the earlier test but is refused here, while the size may
  // be either a NUMBER or a word constant.
  if (!words_is_number(v)) {
    ErrorMgr_rpterr(self->errmgr, "value specifier of swconst/uwconst operator is not an integer constant");
  }
  const int64_t x = words_num(v);
  bool fits = true;
  if (x > 0) {
    // A signed constant gives one bit to the sign: at width 8, UWCONST takes up to 255 but the
    // signed kind only up to 127. At signed width 1 no bits remain, so even 1 does not fit. From
    // 32 bits on every int fits, and skipping the test also avoids an oversized shift.
    const int64_t bits = kind == UWCONST ? w : w - 1;
    fits = bits >= 32 || x < ((int64_t)1 << bits);
  } else if (x < 0) {
    // The lower limit is the two's complement one for both kinds: width 8 accepts -128 and refuses
    // -129.
    fits = w - 1 >= 32 || x >= -((int64_t)1 << (w - 1));
  }
  if (!fits) {
    ErrorMgr_rpterr(self->errmgr,
                    "value specifier of swconst/uwconst operator is not representable with provided width");
  }
  WordNumber_ptr r = x < 0 ? WordNumberMgr_signed_integer_to_word_number(self->words, x, (int)w)
                           : WordNumberMgr_integer_to_word_number(self->words, (uint64_t)x, (int)w);
  return words_word(self, kind == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, r);
}

Expr_ptr ExprMgr_wsizeof(ExprMgr_ptr self, Expr_ptr e) {
  if (words_is_word_const(e)) return ExprMgr_number(self, WordNumber_get_width(words_wn(e)));
  return find(self, WSIZEOF, e);
}

Expr_ptr ExprMgr_cast_toint(ExprMgr_ptr self, Expr_ptr e) {
  if (words_is_number(e) || node_get_type(e) == INT) return e;
  return find(self, CAST_TOINT, e);
}

Expr_ptr ExprMgr_floor(ExprMgr_ptr self, Expr_ptr e) {
  if (words_is_number(e) || node_get_type(e) == INT) return e;
  return find(self, FLOOR, e);
}

// Drops the floor from whatever the symbol table types as integer, where ExprMgr_floor recognises
// only NUMBER and INT nodes by their shape.
Expr_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  if (expr_mgr_type(self, st, e) == EXPR_TYPE_INTEGER) return e;
  return find(self, FLOOR, e);
}

// The operands swap places: the node holds the expression in car and the width in cdr.
Expr_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, Expr_ptr width, Expr_ptr e) {
  return find(self, CAST_TO_UNSIGNED_WORD, e, width);
}

// ---- Sets, functions, arrays -----------------------------------------------------------------

Expr_ptr ExprMgr_union(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // Nil acts as the empty operand, so a union can be built up starting from Nil.
  if (a == Nil) return b;
  if (b == Nil || a == b) return a;
  node_ptr u = find(self, UNION, a, b);
  Set_t members = Set_MakeFromUnion(self->nodes, u);
  // A union whose members are all the same collapses to that member. In a larger one the node
  // stays as built, so repeated members are not removed from it. The member must be fetched before
  // the set is released.
  if (Set_GiveCardinality(members) == 1) {
    u = (node_ptr)Set_GetMember(members, Set_GetFirstIter(members));
  }
  Set_ReleaseSet(members);
  return u;
}

Expr_ptr ExprMgr_range(ExprMgr_ptr self, Expr_ptr low, Expr_ptr high) {
  if (low == Nil) return high;
  if (high == Nil || low == high) return low;
  if (words_is_number(low) && words_is_number(high) && words_num(low) == words_num(high)) return low;
  return find(self, TWODOTS, low, high);
}

// Decides membership by comparing sets. Containment gives true even for variables, since equal
// members are the same expression. False needs a symbol table to show that each member on both
// sides is constant: 3 in {1, 2} is then false, but x in {1, 2} must stay a SETIN node because x
// may take either value.
Expr_ptr ExprMgr_setin(ExprMgr_ptr self, Expr_ptr a, Expr_ptr set, SymbTable_ptr st) {
  Set_t left = Set_MakeFromUnion(self->nodes, a);
  Set_t right = Set_MakeFromUnion(self->nodes, set);
  Expr_ptr result = Nil;
  if (Set_Contains(right, left)) {
    result = ExprMgr_true(self);
  } else if (st != nullptr) {
    bool all = true;
    for (Set_t s : {left, right}) {
      for (Set_Iterator_t it = Set_GetFirstIter(s); all && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        all = expr_mgr_is_constant(self, st, (node_ptr)Set_GetMember(s, it));
      }
    }
    if (all) result = ExprMgr_false(self);
  }
  Set_ReleaseSet(left);
  Set_ReleaseSet(right);
  // Nil in result means undecided. Both sets are released before this point on every path.
  return result != Nil ? result : find(self, SETIN, a, set);
}

Expr_ptr ExprMgr_function(ExprMgr_ptr self, Expr_ptr name, Expr_ptr args) { return find(self, NFUNCTION, name, args); }

Expr_ptr ExprMgr_array_read(ExprMgr_ptr self, Expr_ptr array, Expr_ptr index) {
  return find(self, WAREAD, array, index);
}

Expr_ptr ExprMgr_array_write(ExprMgr_ptr self, Expr_ptr array, Expr_ptr index, Expr_ptr value) {
  // Nodes have two children, so the third operand goes into an inner WAWRITE node: the array is in
  // car, the index in car of cdr, and the value in cdr of cdr. The inner node is only a pair, not
  // a write of its own.
  return find(self, WAWRITE, array, find(self, WAWRITE, index, value));
}

// ---- Single constants ------------------------------------------------------------------------

namespace {
// e must be a NUMBER or a word constant; anything not a NUMBER is read as a word without a check.
// Numbers wrap at 32 bits. For words, n becomes a constant of the same width and kind, so that
// ExprMgr_plus gets matching operands: in 8 bits, -1 is 11111111, and 5 plus 255 is 4 modulo 256.
Expr_ptr add_int(ExprMgr_ptr self, Expr_ptr e, int64_t n) {
  if (words_is_number(e)) return ExprMgr_number(self, words_wrap((int64_t)words_num(e) + n));
  WordNumber_ptr d = WordNumberMgr_signed_integer_to_word_number(self->words, n, WordNumber_get_width(words_wn(e)));
  return ExprMgr_plus(self, e, words_word(self, node_get_type(e), d));
}
}  // namespace

Expr_ptr ExprMgr_plus_one(ExprMgr_ptr self, Expr_ptr e) { return add_int(self, e, 1); }
Expr_ptr ExprMgr_minus_one(ExprMgr_ptr self, Expr_ptr e) { return add_int(self, e, -1); }
// n has to be a NUMBER node, since its integer is read directly.
Expr_ptr ExprMgr_plus_number(ExprMgr_ptr self, Expr_ptr e, Expr_ptr n) { return add_int(self, e, words_num(n)); }

bool ExprMgr_is_equal_to_zero(ExprMgr_ptr, Expr_ptr e) {
  if (words_is_number(e)) return words_num(e) == 0;
  if (words_is_word_const(e)) return WordNumber_is_zero(words_wn(e));
  // Callers must pass a constant; there is no answer for a symbolic expression.
  error_unreachable_code();
}

// Compares a constant with the NUMBER n, first bringing n to the width of e. The signedness of e
// picks the comparison: the 8-bit pattern 11001000 against 100 is true when unsigned (200) and
// false when signed (-56).
bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, Expr_ptr e, Expr_ptr n) {
  if (words_is_number(e)) return words_num(e) >= words_num(n);
  if (!words_is_word_const(e)) error_unreachable_code();
  WordNumber_ptr v =
      WordNumberMgr_signed_integer_to_word_number(self->words, words_num(n), WordNumber_get_width(words_wn(e)));
  if (node_get_type(e) == NUMBER_UNSIGNED_WORD) return WordNumber_unsigned_greater_or_equal(words_wn(e), v);
  return WordNumber_signed_greater_or_equal(words_wn(e), v);
}
