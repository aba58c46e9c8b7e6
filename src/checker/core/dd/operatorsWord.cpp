// Word builders: words as lists of bit expressions, and the circuits of the
// word operations (bitwise maps, ripple-carry adder, shift-and-add
// multiplier, restoring division, comparisons, selection, extension)
// built bit by bit through the expression manager.
#include <cstring>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/operators.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Bits of a word, least significant first.
typedef std::vector<node_ptr> Bits;

// Width arithmetic on constants is left to this manager; words of other kinds are handled bit by
// bit below.
WordNumberMgr_ptr words(MarvoEnv_ptr env) { return MarvoEnv_get_word_number_mgr(env); }

bool is_word_constant(node_ptr w) {
  return node_get_type(w) == NUMBER_UNSIGNED_WORD || node_get_type(w) == NUMBER_SIGNED_WORD;
}

// The kinds a word operation accepts; anything else is a fault of the caller.
void check_word(node_ptr w) {
  // Tested before node_get_type, which reads the node.
  if (w == Nil) error_unreachable_code();
  switch (node_get_type(w)) {
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return;
    default:
      error_unreachable_code();
  }
}

// The bit expressions of a word; a word constant gives its TRUE/FALSE bits.
Bits bits_of(node_ptr w, MarvoEnv_ptr env) {
  Bits out;
  // A constant holds a WordNumber in its car instead of a bit list, so its bits are asked for one
  // by one from index 0 upwards.
  if (is_word_constant(w)) {
    auto number = WORD_NUMBER(car(w));
    for (int i = 0; i < WordNumber_get_width(number); i++) {
      out.push_back(WordNumber_get_bit(number, i) ? ExprMgr_true(MarvoEnv_get_expr_mgr(env))
                                                  : ExprMgr_false(MarvoEnv_get_expr_mgr(env)));
    }
    return out;
  }
  for (node_ptr l = car(w); l != Nil; l = cdr(l)) out.push_back(car(l));
  // The list in the car runs from the most significant bit down, so it is reversed to put bit i at
  // index i.
  return Bits(out.rbegin(), out.rend());
}

// A constant carries its width inside its WordNumber, so a number node is made for it; the other
// word kinds already have the width node in their cdr.
node_ptr width_node(node_ptr w, MarvoEnv_ptr env) {
  if (is_word_constant(w)) return ExprMgr_number(MarvoEnv_get_expr_mgr(env), WordNumber_get_width(WORD_NUMBER(car(w))));
  return cdr(w);
}

// The hash-consed bit list (most significant first) of bits.
node_ptr found_list(const Bits& bits, MarvoEnv_ptr env) {
  node_ptr list = Nil;
  // Each bit is put in front of the earlier ones, so going up from bit 0 leaves the top bit at the
  // head: {b0, b1, b2} becomes (b2 b1 b0).
  for (node_ptr b : bits) list = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONS, b, list);
  return list;
}

// The result is an UNSIGNED_WORD even when the operands were signed. Signedness lives in the
// operation chosen, not in the word it returns.
node_ptr make_word(node_ptr list, node_ptr width, MarvoEnv_ptr env) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), UNSIGNED_WORD, list, width);
}

node_ptr found_word(const Bits& bits, MarvoEnv_ptr env) {
  return make_word(found_list(bits, env), ExprMgr_number(MarvoEnv_get_expr_mgr(env), static_cast<int>(bits.size())),
                   env);
}

// The width comes from like and is not counted from bits, so bits must be exactly as long as like
// is wide.
node_ptr word_with_width_of(const Bits& bits, node_ptr like, MarvoEnv_ptr env) {
  return make_word(found_list(bits, env), width_node(like, env), env);
}

node_ptr mk_true(MarvoEnv_ptr env) { return ExprMgr_true(MarvoEnv_get_expr_mgr(env)); }
node_ptr mk_false(MarvoEnv_ptr env) { return ExprMgr_false(MarvoEnv_get_expr_mgr(env)); }
node_ptr mk_and(MarvoEnv_ptr env, node_ptr a, node_ptr b) { return ExprMgr_and(MarvoEnv_get_expr_mgr(env), a, b); }
node_ptr mk_or(MarvoEnv_ptr env, node_ptr a, node_ptr b) { return ExprMgr_or(MarvoEnv_get_expr_mgr(env), a, b); }
node_ptr mk_xor(MarvoEnv_ptr env, node_ptr a, node_ptr b) { return ExprMgr_xor(MarvoEnv_get_expr_mgr(env), a, b); }
node_ptr mk_iff(MarvoEnv_ptr env, node_ptr a, node_ptr b) { return ExprMgr_iff(MarvoEnv_get_expr_mgr(env), a, b); }
node_ptr mk_not(MarvoEnv_ptr env, node_ptr a) { return ExprMgr_not(MarvoEnv_get_expr_mgr(env), a); }
node_ptr mk_ite(MarvoEnv_ptr env, node_ptr c, node_ptr t, node_ptr e) {
  return ExprMgr_ite(MarvoEnv_get_expr_mgr(env), c, t, e, nullptr);
}

// Kinds that have a builder in the expression manager go through it; another kind becomes a plain
// found node with a and b as its children.
node_ptr bit_op(MarvoEnv_ptr env, int kind, node_ptr a, node_ptr b) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  switch (kind) {
    case IMPLIES:
      return ExprMgr_implies(em, a, b);
    case IFF:
      return ExprMgr_iff(em, a, b);
    case OR:
      return ExprMgr_or(em, a, b);
    case XOR:
      return ExprMgr_xor(em, a, b);
    case XNOR:
      return ExprMgr_xnor(em, a, b);
    case AND:
      return ExprMgr_and(em, a, b);
    default:
      return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, a, b);
  }
}

Bits bits_not(MarvoEnv_ptr env, const Bits& a) {
  Bits out;
  for (node_ptr b : a) out.push_back(mk_not(env, b));
  return out;
}

// Ripple-carry sum of a and b (b as long as a), the last carry in *carry.
Bits add_bits(MarvoEnv_ptr env, const Bits& a, const Bits& b, node_ptr carry_in, node_ptr* carry) {
  Bits sum;
  node_ptr c = carry_in;
  // The loop ends with the shorter operand, so the sum is only as long as that one. With no bits
  // at all the carry out is carry_in.
  for (std::size_t i = 0; i < a.size() && i < b.size(); i++) {
    node_ptr f = mk_xor(env, a[i], b[i]);
    sum.push_back(mk_xor(env, f, c));
    // A carry leaves the place when both bits are set, or when exactly one is (f) and a carry came
    // in. With two bits, 3 + 1: place 0 gives sum 0 and carry 1, place 1 has f = 1 and again gives
    // sum 0 and carry 1, so the sum is 0 with the last carry standing for 4.
    c = mk_or(env, mk_and(env, a[i], b[i]), mk_and(env, f, c));
  }
  if (carry != nullptr) *carry = c;
  return sum;
}

// a - b is built as a + ~b + 1 modulo 2^w, the 1 entering as the first carry. At width 4, 3 - 5 is
// 3 + 10 + 1 = 14, the pattern of -2.
Bits minus_bits(MarvoEnv_ptr env, const Bits& a, const Bits& b) {
  return add_bits(env, a, bits_not(env, b), mk_true(env), nullptr);
}

// Negation is ~a + 0 + 1. The lowest signed value maps to itself: at width 4, 1000 becomes 0111 +
// 1 = 1000.
Bits uminus_bits(MarvoEnv_ptr env, const Bits& a) {
  return add_bits(env, bits_not(env, a), Bits(a.size(), mk_false(env)), mk_true(env), nullptr);
}

// Compares through a carry: ~a + b + c is 2^w - 1 - a + b + c, which reaches 2^w exactly when a <
// b for c = 0, and when a <= b for c = 1. At width 4, 3 < 5 gives 12 + 5 = 17, a carry; 5 against
// 5 gives 15, which carries only with the extra 1. Empty words compare as equal.
node_ptr uless(MarvoEnv_ptr env, const Bits& a, const Bits& b, bool or_equal) {
  node_ptr carry;
  add_bits(env, bits_not(env, a), b, or_equal ? mk_true(env) : mk_false(env), &carry);
  return carry;
}

// Both words need at least one bit, since the top one is read as the sign. With equal signs the
// two's complement patterns order like unsigned numbers (at width 4, -3 is 13 and -1 is 15); with
// different signs a is less exactly when a is the negative one.
node_ptr sless(MarvoEnv_ptr env, const Bits& a, const Bits& b, bool or_equal) {
  node_ptr sa = a.back();
  node_ptr sb = b.back();
  return mk_or(env, mk_and(env, mk_iff(env, sa, sb), uless(env, a, b, or_equal)), mk_and(env, sa, mk_not(env, sb)));
}

// The failure node carries the line of the node the error manager currently holds, or 0 when it
// holds none, so the report points at the expression being processed when the circuit is built.
node_ptr division_failure(MarvoEnv_ptr env) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  node_ptr here = ErrorMgr_get_the_node(errmgr);
  return ErrorMgr_failure_make(errmgr, "Division by zero", FAILURE_DIV_BY_ZERO,
                               here != Nil ? node_get_lineno(here) : 0);
}

// Restoring division of a by b; a zero divisor makes every bit of both
// results the division failure, unless the divisor is known not to be 0
// where it is read (guarded false).
void udiv_bits(MarvoEnv_ptr env, const Bits& a, const Bits& b, Bits* q, Bits* r, bool guarded = true) {
  const std::size_t w = a.size();
  // R is the running remainder. It never exceeds the value of the dividend bits taken in so far,
  // so moving it up one place loses no set bit and w places are enough.
  Bits R(w, mk_false(env));
  Bits Q(w, mk_false(env));
  // Goes from the top dividend bit down to 0; the test comes before the decrement because an
  // unsigned index can't go below 0. For 7 / 2 at width 3, R becomes 1 (too small, Q2 = 0), then 3
  // (Q1 = 1, R = 1), then 3 again (Q0 = 1, R = 1), giving quotient 3 and remainder 1.
  for (std::size_t step = w; step-- > 0;) {
    // R moves up one place and dividend bit `step` enters at the bottom.
    for (std::size_t k = w; k-- > 1;) R[k] = R[k - 1];
    if (w > 0) R[0] = a[step];
    node_ptr ge = uless(env, b, R, true);  // R >= b
    // The difference is built whether or not b fits; when it doesn't, the value has wrapped and
    // the selection below keeps the old R instead. Both ge and d must be built before R is
    // overwritten.
    Bits d = minus_bits(env, R, b);
    Q[step] = ge;
    for (std::size_t k = 0; k < w; k++) R[k] = mk_ite(env, ge, d[k], R[k]);
  }
  // Without the guard a zero divisor still yields bits: each step finds R >= 0 and subtracts
  // nothing, so the quotient is all ones and the remainder is a.
  if (guarded) {
    node_ptr nz = mk_false(env);
    // nz is true when some divisor bit is set, that is when b is not 0.
    for (auto it = b.rbegin(); it != b.rend(); ++it) nz = mk_or(env, *it, nz);
    // One failure node is made and shared by all bits of both results.
    node_ptr fail = division_failure(env);
    for (std::size_t k = 0; k < w; k++) {
      Q[k] = mk_ite(env, nz, Q[k], fail);
      R[k] = mk_ite(env, nz, R[k], fail);
    }
  }
  *q = Q;
  *r = R;
}

// Truncating signed division through the unsigned one on magnitudes.
void sdiv_bits(MarvoEnv_ptr env, const Bits& a, const Bits& b, Bits* q, Bits* r, bool guarded = true) {
  // The top bits are read as signs, so neither word may be empty; the callers see to that.
  node_ptr sa = a.back();
  node_ptr sb = b.back();
  Bits na = uminus_bits(env, a);
  Bits nb = uminus_bits(env, b);
  Bits abs_a, abs_b;
  // Magnitudes are read as unsigned, so the lowest value needs no special case: at width 4, -8
  // negates to 1000, which is 8 here.
  for (std::size_t i = 0; i < a.size(); i++) abs_a.push_back(mk_ite(env, sa, na[i], a[i]));
  for (std::size_t i = 0; i < b.size(); i++) abs_b.push_back(mk_ite(env, sb, nb[i], b[i]));
  Bits uq, ur;
  udiv_bits(env, abs_a, abs_b, &uq, &ur, guarded);
  Bits nq = uminus_bits(env, uq);
  Bits nr = uminus_bits(env, ur);
  // The quotient is negative when the signs differ, while the remainder takes the sign of the
  // dividend. -7 / 2 divides 7 by 2 into 3 and 1, then gives -3 and -1, and -3 * 2 - 1 is -7
  // again. At width 4, -8 / -1 gives 8, whose pattern is -8.
  node_ptr differ = mk_xor(env, sa, sb);
  q->clear();
  r->clear();
  for (std::size_t i = 0; i < uq.size(); i++) q->push_back(mk_ite(env, differ, nq[i], uq[i]));
  for (std::size_t i = 0; i < ur.size(); i++) r->push_back(mk_ite(env, sa, nr[i], ur[i]));
}

// Both operands checked and read as bit vectors of the same width.
void operands(node_ptr a, node_ptr b, MarvoEnv_ptr env, Bits* x, Bits* y) {
  // Both kinds are checked before bits_of, which takes whatever is not a constant for a bit list.
  check_word(a);
  check_word(b);
  *x = bits_of(a, env);
  *y = bits_of(b, env);
  // The circuits index both vectors with one counter, so a difference in width is a fault of the
  // caller.
  if (x->size() != y->size()) error_unreachable_code();
}

// A total order on hash-consed bit expressions that does not depend on
// addresses: two distinct found nodes differ somewhere along one path, so
// the walk follows the first child that differs and never backtracks. An
// order of kinds it does not know (diagrams, other leaves) is 0: the
// operands then stay as given.
int bit_order(node_ptr a, node_ptr b) {
  while (a != b) {
    // A missing child sorts before a present one. Both can't be Nil here, as the loop would have
    // ended.
    if (a == Nil || b == Nil) return a == Nil ? -1 : 1;
    const int ka = node_get_type(a);
    const int kb = node_get_type(b);
    // Nodes of different kinds are ordered by the kind number alone, without looking at their
    // children.
    if (ka != kb) return ka < kb ? -1 : 1;
    switch (ka) {
      case ATOM: {
        // The car of an atom is its interned string; comparing the text keeps the order
        // independent of where the string was allocated.
        const int c = std::strcmp(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(a))),
                                  UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(b))));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case NUMBER:
        return node_get_int(a) < node_get_int(b) ? -1 : (node_get_int(a) > node_get_int(b) ? 1 : 0);
      case BIT:
        // With the same car, two distinct bits can differ only in the index held in the cdr, so
        // equality needs no case. With different cars the index is ignored and the walk goes on
        // into the cars.
        if (car(a) == car(b)) return NODE_TO_INT(cdr(a)) < NODE_TO_INT(cdr(b)) ? -1 : 1;
        a = car(a);
        b = car(b);
        break;
      case AND:
      case OR:
      case NOT:
      case IFF:
      case XOR:
      case XNOR:
      case IMPLIES:
      case IFTHENELSE:
      case CASE:
      case COLON:
      case CONS:
      case DOT:
      case ARRAY:
      case NEXT:
      case CONTEXT:
        // If the cars are the same node the difference must lie in the cdrs, so one comparison of
        // pointers picks the path.
        if (car(a) != car(b)) {
          a = car(a);
          b = car(b);
        } else {
          a = cdr(a);
          b = cdr(b);
        }
        break;
      default:
        return 0;
    }
  }
  return 0;
}

// The operands of a commutative circuit in one order, most significant bit
// first: a + b and b + a (a * b and b * a) then build the same nodes, and a
// check of their equality is settled by hash-consing rather than by a
// solver proving two multipliers equal.
void commutative_operands(node_ptr a, node_ptr b, MarvoEnv_ptr env, Bits* x, Bits* y) {
  operands(a, b, env, x, y);
  // The first pair of bits that bit_order can tell apart decides for the whole word. The vectors
  // are swapped entire, never bit by bit, since exchanging single bits would change a product. If
  // no pair is decided, the operands stay in the given order.
  for (std::size_t i = x->size(); i-- > 0;) {
    const int c = bit_order((*x)[i], (*y)[i]);
    if (c > 0) std::swap(*x, *y);
    if (c != 0) return;
  }
}

}  // namespace

// Repeats one expression in all n places; an n of 0 or less gives an empty word of width 0.
node_ptr node_word_create(node_ptr bit, int n, MarvoEnv_ptr env) {
  return found_word(Bits(static_cast<std::size_t>(n > 0 ? n : 0), bit), env);
}

// The list is used as it stands: it must already run from the most significant bit down and hold
// width elements.
node_ptr node_word_create_from_list(node_ptr list, int width, MarvoEnv_ptr env) {
  return make_word(list, ExprMgr_number(MarvoEnv_get_expr_mgr(env), width), env);
}

// Bits are gathered from index 0 upwards and found_word turns them round: 6 at width 4 gives the
// list FALSE, TRUE, TRUE, FALSE.
node_ptr node_word_create_from_wordnumber(WordNumber_ptr word, MarvoEnv_ptr env) {
  Bits bits;
  for (int i = 0; i < WordNumber_get_width(word); i++) {
    bits.push_back(WordNumber_get_bit(word, i) ? mk_true(env) : mk_false(env));
  }
  return found_word(bits, env);
}

node_ptr node_word_create_from_integer(long long value, int width, MarvoEnv_ptr env) {
  // Any integer, read modulo 2^width.
  return node_word_create_from_wordnumber(WordNumberMgr_signed_integer_to_word_number(words(env), value, width), env);
}

// Element 0 is taken as the least significant bit, the same order in which node_word_to_array
// fills its array.
node_ptr node_word_create_from_array(array_t* array, MarvoEnv_ptr env) {
  Bits bits;
  for (int i = 0; i < array_n(array); i++) bits.push_back(array_fetch(node_ptr, array, i));
  return found_word(bits, env);
}

// Reads the width node in the cdr, so this is for words made of a bit list; width_node shows how a
// constant differs.
int node_word_get_width(node_ptr word) { return node_get_int(cdr(word)); }

// Takes the car as a bit list, so a word constant must be expanded before it comes here. The new
// array is handed to the caller.
array_t* node_word_to_array(node_ptr word) {
  std::vector<node_ptr> msb_first;
  for (node_ptr l = car(word); l != Nil; l = cdr(l)) msb_first.push_back(car(l));
  array_t* out = array_alloc(node_ptr, static_cast<int>(msb_first.size()));
  for (auto it = msb_first.rbegin(); it != msb_first.rend(); ++it) array_insert_last(node_ptr, out, *it);
  return out;
}

node_ptr node_word_apply_unary(node_ptr word, int kind, MarvoEnv_ptr env) {
  Bits bits = bits_of(word, env);
  node_ptr list = Nil;
  for (node_ptr b : bits) {
    // NOT goes through the expression manager; other kinds become plain nodes with b on the left
    // and Nil on the right.
    node_ptr r = kind == NOT ? mk_not(env, b) : NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, b, Nil);
    list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), r, list);
  }
  return make_word(list, width_node(word, env), env);
}

// Each bit is moved to the given time on its own, and the word keeps its width.
node_ptr node_word_apply_attime(node_ptr word, int time, MarvoEnv_ptr env) {
  Bits bits = bits_of(word, env);
  node_ptr list = Nil;
  for (node_ptr b : bits)
    list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), ExprMgr_attime(MarvoEnv_get_expr_mgr(env), b, time, nullptr), list);
  return make_word(list, width_node(word, env), env);
}

// The operands keep their order, which matters for IMPLIES. Bits are visited from the lowest up
// and consed in front, which leaves the most significant one first.
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int kind, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  node_ptr list = Nil;
  for (std::size_t i = 0; i < x.size(); i++)
    list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), bit_op(env, kind, x[i], y[i]), list);
  return make_word(list, width_node(a, env), env);
}

node_ptr node_word_not(node_ptr w, MarvoEnv_ptr env) { return node_word_apply_unary(w, NOT, env); }
node_ptr node_word_and(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_apply_binary(a, b, AND, env); }
node_ptr node_word_or(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_apply_binary(a, b, OR, env); }
node_ptr node_word_xor(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_apply_binary(a, b, XOR, env); }
node_ptr node_word_xnor(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_apply_binary(a, b, XNOR, env); }
node_ptr node_word_implies(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_apply_binary(a, b, IMPLIES, env);
}
node_ptr node_word_iff(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_apply_binary(a, b, IFF, env); }

// Walks the bit list directly, so w must not be a word constant. An empty word gives true, the
// neutral value of the conjunction.
node_ptr node_word_make_conjuction(node_ptr w, MarvoEnv_ptr env) {
  node_ptr acc = mk_true(env);
  for (node_ptr l = car(w); l != Nil; l = cdr(l)) acc = mk_and(env, car(l), acc);
  return acc;
}

// True when some bit is set; an empty word gives false.
node_ptr node_word_make_disjunction(node_ptr w, MarvoEnv_ptr env) {
  node_ptr acc = mk_false(env);
  for (node_ptr l = car(w); l != Nil; l = cdr(l)) acc = mk_or(env, car(l), acc);
  return acc;
}

// Takes the head of the list, which is the most significant bit and, for a word of width 1, the
// only one. The word must have a bit list that is not empty.
node_ptr node_word_cast_bool(node_ptr w, MarvoEnv_ptr) { return car(car(w)); }

// Words are equal when every pair of bits agrees, so two empty words are equal.
node_ptr node_word_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  node_ptr acc = mk_true(env);
  for (std::size_t i = 0; i < x.size(); i++) acc = mk_and(env, mk_iff(env, x[i], y[i]), acc);
  return acc;
}

// The dual of node_word_equal: one differing pair is enough, and two empty words give false.
node_ptr node_word_notequal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  node_ptr acc = mk_false(env);
  for (std::size_t i = 0; i < x.size(); i++) acc = mk_or(env, mk_xor(env, x[i], y[i]), acc);
  return acc;
}

// a becomes the high part: the bits of b are consed first and end up behind those of a, so 10 and
// 011 give 10011. The widths may differ, which is why operands is not used.
node_ptr node_word_concat(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x = bits_of(a, env);
  Bits y = bits_of(b, env);
  node_ptr list = Nil;
  for (node_ptr bit : y) list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), bit, list);
  for (node_ptr bit : x) list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), bit, list);
  return make_word(list, ExprMgr_number(MarvoEnv_get_expr_mgr(env), static_cast<int>(x.size() + y.size())), env);
}

// The range holds the high index in its car and the low one in its cdr, both inclusive and counted
// from the least significant bit.
node_ptr node_word_selection(node_ptr word, node_ptr range, MarvoEnv_ptr env) {
  const int high = node_get_int(car(range));
  const int low = node_get_int(cdr(range));
  // A constant stays a constant: the selected WordNumber is wrapped directly, with Nil where a
  // bit-list word has its width node.
  if (is_word_constant(word)) {
    WordNumber_ptr sel = WordNumberMgr_bit_select(words(env), WORD_NUMBER(car(word)), high, low);
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(sel), Nil);
  }
  Bits bits = bits_of(word, env);
  if (low < 0 || high < low || high >= static_cast<int>(bits.size())) error_unreachable_code();
  // Since index 0 is the lowest bit, the slice is a plain subrange; 5 down to 2 takes indexes 2 to
  // 5 and gives width 4.
  return found_word(Bits(bits.begin() + low, bits.begin() + high + 1), env);
}

node_ptr node_word_extend(node_ptr word, node_ptr delta, bool is_signed, MarvoEnv_ptr env) {
  Bits bits = bits_of(word, env);
  const int n = node_get_int(delta);
  // Signed extension repeats the top bit, unsigned extension adds false. Extending 101 by 2 gives
  // 11101 or 00101. An empty word has no sign to repeat and is filled with false.
  node_ptr fill = is_signed && !bits.empty() ? bits.back() : mk_false(env);
  for (int i = 0; i < n; i++) bits.push_back(fill);
  return found_word(bits, env);
}

// Unlike node_word_plus, this keeps the operands in the given order. b must be as wide as a: the
// result is labelled with a's width, while add_bits stops at the shorter operand.
node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out, MarvoEnv_ptr env) {
  check_word(a);
  check_word(b);
  node_ptr carry;
  Bits sum = add_bits(env, bits_of(a, env), bits_of(b, env), carry_in, &carry);
  if (carry_out != nullptr) *carry_out = carry;
  return word_with_width_of(sum, a, env);
}

node_ptr node_word_plus(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  commutative_operands(a, b, env, &x, &y);
  // The last carry is dropped, so the sum is modulo 2^w. Taking the width from a is right even
  // after a swap, as both operands have the same width.
  node_ptr carry;
  return word_with_width_of(add_bits(env, x, y, mk_false(env), &carry), a, env);
}

node_ptr node_word_minus(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  return word_with_width_of(minus_bits(env, x, y), a, env);
}

node_ptr node_word_uminus(node_ptr a, MarvoEnv_ptr env) {
  check_word(a);
  return word_with_width_of(uminus_bits(env, bits_of(a, env)), a, env);
}

node_ptr node_word_times(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  commutative_operands(a, b, env, &x, &y);
  const std::size_t w = x.size();
  Bits r(w);
  // Row 0 starts the running sum directly, which saves an adder against zero.
  for (std::size_t i = 0; i < w; i++) r[i] = mk_and(env, x[0], y[i]);
  // Row j (a_j times b) is added in at position j; bits beyond w are lost.
  for (std::size_t j = 1; j < w; j++) {
    node_ptr carry = mk_false(env);
    // Stops at the top place of the word, so the product is modulo 2^w. For 3 * 3 at width 3, row
    // 0 gives 011; row 1 turns place 1 to 0 with a carry and place 2 to 0 with a lost carry,
    // leaving 001, which is 9 modulo 8.
    for (std::size_t k = 0; k + j < w; k++) {
      const std::size_t m = j + k;
      node_ptr p = mk_and(env, x[j], y[k]);
      node_ptr t = mk_xor(env, r[m], p);
      // The carry below needs the bit as it was before this row, so it is saved before r[m] is
      // replaced.
      node_ptr old = r[m];
      r[m] = mk_xor(env, t, carry);
      carry = mk_or(env, mk_and(env, old, p), mk_and(env, t, carry));
    }
  }
  return word_with_width_of(r, a, env);
}

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  return uless(env, x, y, false);
}
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  return uless(env, x, y, true);
}
// a > b is built as b < a, so both spellings give the same circuit.
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_unsigned_less(b, a, env);
}
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_unsigned_less_equal(b, a, env);
}

node_ptr node_word_signed_less(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  // sless reads the top bit of each word as its sign, so an empty word must be stopped here.
  if (x.empty()) error_unreachable_code();
  return sless(env, x, y, false);
}
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  Bits x, y;
  operands(a, b, env, &x, &y);
  if (x.empty()) error_unreachable_code();
  return sless(env, x, y, true);
}
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return node_word_signed_less(b, a, env); }
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_signed_less_equal(b, a, env);
}

// Quotient and remainder come out of one division circuit; reminder may be null when only the
// quotient is wanted. The division is guarded, so a zero divisor shows as the failure in both.
node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder, MarvoEnv_ptr env) {
  Bits x, y, q, r;
  operands(a, b, env, &x, &y);
  udiv_bits(env, x, y, &q, &r);
  if (reminder != nullptr) *reminder = word_with_width_of(r, a, env);
  return word_with_width_of(q, a, env);
}

node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_unsigned_divide_reminder(a, b, nullptr, env);
}

node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  node_ptr r;
  node_word_unsigned_divide_reminder(a, b, &r, env);
  return r;
}

// Quotient rounded towards zero, remainder with the sign of a. Empty words are refused because
// sdiv_bits reads the sign bits.
node_ptr node_word_signed_divide_reminder_simple(node_ptr a, node_ptr b, node_ptr* reminder, MarvoEnv_ptr env) {
  Bits x, y, q, r;
  operands(a, b, env, &x, &y);
  if (x.empty()) error_unreachable_code();
  sdiv_bits(env, x, y, &q, &r);
  if (reminder != nullptr) *reminder = word_with_width_of(r, a, env);
  return word_with_width_of(q, a, env);
}

node_ptr node_word_signed_divide(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return node_word_signed_divide_reminder_simple(a, b, nullptr, env);
}

// The result follows the sign of the dividend, so -7 mod 2 is -1 and not 1.
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  node_ptr r;
  node_word_signed_divide_reminder_simple(a, b, &r, env);
  return r;
}

// Leaves out the zero test and the failure node, so the caller must know that b is not 0 wherever
// the result is read. Where b is 0, the unsigned form would give an all-ones quotient and a as
// remainder, with no failure to notice.
node_ptr node_word_divide_by_nonzero(node_ptr a, node_ptr b, bool is_signed, bool remainder, MarvoEnv_ptr env) {
  Bits x, y, q, r;
  operands(a, b, env, &x, &y);
  if (x.empty()) error_unreachable_code();
  if (is_signed) {
    sdiv_bits(env, x, y, &q, &r, false);
  } else {
    udiv_bits(env, x, y, &q, &r, false);
  }
  return word_with_width_of(remainder ? r : q, a, env);
}

// Stops at the end of the shorter list. f is called from head to tail, and the results are kept in
// a vector first so that consing from the back gives a list in the same order.
node_ptr map2_param(NodeMap2Fn f, node_ptr a, node_ptr b, void* param, MarvoEnv_ptr env) {
  std::vector<node_ptr> out;
  for (; a != Nil && b != Nil; a = cdr(a), b = cdr(b)) out.push_back(f(car(a), car(b), param, env));
  node_ptr list = Nil;
  for (auto it = out.rbegin(); it != out.rend(); ++it) list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), *it, list);
  return list;
}
