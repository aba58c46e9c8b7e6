// Arrays of ADDs and the word operations over them: bit-level circuits
// (ripple-carry adder, shift-and-add multiplier, restoring and
// non-restoring division, comparisons, shifts and rotations by word or
// integer amounts, extension, resize, selection, concatenation) built from
// the wrapper's boolean ADD operations.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/AddArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bdd/bdxAdd.h"
#include "bdd/util.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/dd/operators.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

// Word operations are built as bit circuits, with a word held as one ADD per bit, least
// significant first. Public operations copy the operands' handles into a borrowed View, run a
// circuit that collects referenced results in a Word, and hand those references to a new array
// through to_array. The ripple-carry adder is the core: subtraction, both divisions and the
// orderings go through it, an ordering being just its last carry. Shifts and rotations test the
// amount against each possible value and choose the source bit with nested ITEs, where failure
// leaves cover amounts out of range. Comparison of integer ADDs joins in by turning leaves into
// offset binary codes and using the same word circuits.
struct AddArray_TAG {
  array_t* adds;
};

namespace {

// Borrowed handles (no references).
typedef std::vector<add_handle> View;

// Owned handles: every non-null element carries one reference, given back
// when the word goes out of scope unless it was handed on, so that a fatal
// report in the middle of a circuit leaves nothing referenced.
class Word {
 public:
  // With n given, the places start out null and must be filled with set before a circuit reads
  // them, as the division does with its quotient.
  explicit Word(DDMgr_ptr dd, std::size_t n = 0) : dd_(dd), v_(n, nullptr) {}
  ~Word() {
    for (add_handle a : v_) {
      if (a != nullptr) Bdx_RecursiveDeref(DDMgr_get_dd_manager(dd_), a);
    }
  }
  // The source is emptied explicitly so that its destructor cannot give back references that now
  // belong to this word.
  Word(Word&& other) noexcept : dd_(other.dd_), v_(std::move(other.v_)) { other.v_.clear(); }
  // Swapping leaves the old elements in the other word, which gives them back when it dies. The
  // manager is not swapped, so both words must belong to the same one.
  Word& operator=(Word&& other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  Word(const Word&) = delete;
  Word& operator=(const Word&) = delete;

  std::size_t size() const { return v_.size(); }
  add_handle operator[](std::size_t i) const { return v_[i]; }
  // Stores a referenced handle, giving back the one it replaces.
  void set(std::size_t i, add_handle a) {
    // The new handle already carries its own reference, so giving back the old one first is
    // harmless even if both are the same ADD. Callers may also compute the new value from the old
    // element, since arguments are evaluated before this runs.
    if (v_[i] != nullptr) Bdx_RecursiveDeref(DDMgr_get_dd_manager(dd_), v_[i]);
    v_[i] = a;
  }
  void push(add_handle a) { v_.push_back(a); }
  // Every element moves up one place, the top one given back; `in`
  // (referenced) enters at place 0.
  void shift_up(add_handle in) {
    // The incoming reference was handed over by the caller, so with no place to store it, it has
    // to be given back here.
    if (v_.empty()) {
      Bdx_RecursiveDeref(DDMgr_get_dd_manager(dd_), in);
      return;
    }
    if (v_.back() != nullptr) Bdx_RecursiveDeref(DDMgr_get_dd_manager(dd_), v_.back());
    // Moving from the top down keeps each handle from being overwritten before it is copied.
    // References move along with the handles, so no counts change.
    for (std::size_t k = v_.size() - 1; k > 0; k--) v_[k] = v_[k - 1];
    v_[0] = in;
  }
  // The result is a snapshot of the handles: it does not follow later changes, and a handle in it
  // stays valid only while something still holds its reference.
  View view() const { return v_; }
  AddArray_ptr to_array() {
    AddArray_ptr out = AddArray_create(static_cast<int>(v_.size()));
    for (std::size_t i = 0; i < v_.size(); i++) AddArray_set_n(out, static_cast<int>(i), v_[i]);
    // The array owns the references now. Without this clear the destructor would give them back a
    // second time.
    v_.clear();
    return out;
  }

 private:
  DDMgr_ptr dd_;
  View v_;
};

View view_of(AddArray_ptr a) {
  View v;
  for (int i = 0; i < array_n(a->adds); i++) v.push_back(array_fetch(add_handle, a->adds, i));
  return v;
}

MarvoEnv_ptr add_array_env_of(DDMgr_ptr dd) { return DDMgr_get_environment(dd); }

add_handle num_leaf(DDMgr_ptr dd, int n) {
  return add_leaf(dd, ExprMgr_number(MarvoEnv_get_expr_mgr(add_array_env_of(dd)), n));
}

// The leaf of the failure node message (kind), stamped with the line of
// the error manager's current node.
add_handle failure_leaf(DDMgr_ptr dd, const char* message, FailureKind kind) {
  ErrorMgr_ptr errmgr = dd_error_manager(dd);
  node_ptr here = ErrorMgr_get_the_node(errmgr);
  return add_leaf(dd, ErrorMgr_failure_make(errmgr, message, kind, here != Nil ? node_get_lineno(here) : 0));
}

// The constant word v of width k.
Word constant(DDMgr_ptr dd, std::uint64_t v, std::size_t k) {
  Word w(dd);
  // Bits from 64 up are FALSE, because shifting a 64-bit value by 64 or more is undefined. Bits of
  // v that do not fit in k are dropped, so callers must keep v within the width when the exact
  // value matters.
  for (std::size_t i = 0; i < k; i++) w.push(i < 64 && ((v >> i) & 1u) != 0 ? add_true(dd) : add_false(dd));
  return w;
}

Word negate_bits(DDMgr_ptr dd, const View& a) {
  Word w(dd);
  for (add_handle x : a) w.push(add_not(dd, x));
  return w;
}

// Ripple-carry sum of a and b from carry_in; the last carry goes to *carry
// (referenced) when asked for.
Word adder(DDMgr_ptr dd, const View& a, const View& b, add_handle carry_in, DdHeld* carry) {
  Word sum(dd);
  DdHeld c(dd, add_dup(carry_in));
  for (std::size_t i = 0; i < a.size(); i++) {
    DdHeld x(dd, add_xor(dd, a[i], b[i]));
    sum.push(add_xor(dd, x.get(), c.get()));
    DdHeld both(dd, add_and(dd, a[i], b[i]));
    DdHeld propagated(dd, add_and(dd, x.get(), c.get()));
    c.reset(add_or(dd, both.get(), propagated.get()));
  }
  if (carry != nullptr) carry->reset(c.release());
  return sum;
}

Word plus(DDMgr_ptr dd, const View& a, const View& b) {
  DdHeld f(dd, add_false(dd));
  return adder(dd, a, b, f.get(), nullptr);
}

// Two's complement subtraction: a plus the complement of b plus one, the one entering as the
// initial carry. The result wraps at the word's width.
Word minus(DDMgr_ptr dd, const View& a, const View& b) {
  Word not_b = negate_bits(dd, b);
  DdHeld t(dd, add_true(dd));
  return adder(dd, a, not_b.view(), t.get(), nullptr);
}

// The most negative word maps to itself: for 4 bits, 0 - 1000 gives 1000 again.
Word unary_minus(DDMgr_ptr dd, const View& a) {
  Word zero = constant(dd, 0, a.size());
  return minus(dd, zero.view(), a);
}

// a < b (or_equal: a <= b) on unsigned words.
add_handle unsigned_less(DDMgr_ptr dd, const View& a, const View& b, bool or_equal) {
  DdHeld carry(dd, nullptr);
  if (or_equal) {
    Word not_a = negate_bits(dd, a);
    DdHeld t(dd, add_true(dd));
    adder(dd, b, not_a.view(), t.get(), &carry);
  } else {
    Word not_a = negate_bits(dd, a);
    DdHeld f(dd, add_false(dd));
    adder(dd, not_a.view(), b, f.get(), &carry);
  }
  return carry.release();
}

// Signed order is the unsigned order once the sign bits are exchanged.
add_handle signed_less(DDMgr_ptr dd, const View& a, const View& b, bool or_equal) {
  View x = a;
  View y = b;
  std::swap(x.back(), y.back());
  return unsigned_less(dd, x, y, or_equal);
}

// An empty word gives FALSE here and TRUE in conjunction, the neutral elements from which the two
// folds start.
add_handle disjunction(DDMgr_ptr dd, const View& a) {
  DdHeld acc(dd, add_false(dd));
  for (std::size_t i = a.size(); i-- > 0;) acc.reset(add_or(dd, a[i], acc.get()));
  return acc.release();
}

add_handle conjunction(DDMgr_ptr dd, const View& a) {
  DdHeld acc(dd, add_true(dd));
  for (std::size_t i = a.size(); i-- > 0;) acc.reset(add_and(dd, a[i], acc.get()));
  return acc.release();
}

add_handle equal(DDMgr_ptr dd, const View& a, const View& b) {
  DdHeld acc(dd, add_true(dd));
  for (std::size_t i = 0; i < a.size(); i++) {
    DdHeld same(dd, add_iff(dd, a[i], b[i]));
    acc.reset(add_and(dd, same.get(), acc.get()));
    if (add_is_false(dd, acc.get())) break;  // nothing can make it true again
  }
  return acc.release();
}

// Every element of q and r becomes ITE(b != 0, element, division failure).
void zero_guard(DDMgr_ptr dd, const View& b, Word* q, Word* r) {
  DdHeld nz(dd, disjunction(dd, b));
  DdHeld fail(dd, failure_leaf(dd, "Division by zero", FAILURE_DIV_BY_ZERO));
  // This must run after the circuit has finished with q and r, since it puts failure leaves into
  // their bits. Only assignments where b is zero get the failure; the other assignments keep their
  // computed bits.
  for (Word* w : {q, r}) {
    for (std::size_t i = 0; i < w->size(); i++) w->set(i, add_ifthenelse(dd, nz.get(), (*w)[i], fail.get()));
  }
}

// Restoring division: R collects the dividend from the top; each step
// subtracts the divisor where it fits and records whether it did.
void unsigned_division(DDMgr_ptr dd, const View& a, const View& b, Word* q, Word* r) {
  const std::size_t w = a.size();
  Word R(dd);
  for (std::size_t i = 0; i < w; i++) R.push(add_false(dd));
  Word Q(dd, w);
  for (std::size_t i = w; i-- > 0;) {
    // No set bit is lost at the top: before each shift R is at most the value of the dividend bits
    // taken so far, which number at most w - 1.
    R.shift_up(add_dup(a[i]));
    add_handle ge = unsigned_less(dd, b, R.view(), true);
    // Q takes the reference to ge, and the lines below go on using the handle while Q holds it.
    Q.set(i, ge);
    Word masked(dd);
    // Masking the divisor with ge turns the conditional subtraction into a plain one: where the
    // divisor does not fit, zero is subtracted and R stays as it was.
    for (std::size_t k = 0; k < w; k++) masked.push(add_and(dd, b[k], ge));
    Word next = minus(dd, R.view(), masked.view());
    R = std::move(next);
  }
  zero_guard(dd, b, &Q, &R);
  *q = std::move(Q);
  *r = std::move(R);
}

// Non-restoring division on a sign-extended partial remainder E: each
// step adds or subtracts the divisor so as to move E towards zero, and
// keeps the trial unless it flips E's sign (an exactly zero trial counts as
// kept when no dividend bit below is set). The quotient is truncated toward
// zero and the remainder takes the dividend's sign.
void signed_division(DDMgr_ptr dd, const View& a, const View& b, Word* q, Word* r) {
  const std::size_t w = a.size();
  Word E(dd);
  // Filling E with the dividend's sign makes it the sign extension of the dividend bits shifted
  // in, so its top bit can be read as a sign from the first step on.
  for (std::size_t i = 0; i < w; i++) E.push(add_dup(a[w - 1]));
  Word Q(dd, w);
  for (std::size_t g = w; g-- > 0;) {
    E.shift_up(add_dup(a[g]));

    // With equal signs, subtracting moves E towards zero; with different signs, adding does. Both
    // results are built, and this test picks one for each assignment.
    DdHeld same(dd, add_iff(dd, E[w - 1], b[w - 1]));
    Word diff = minus(dd, E.view(), b);
    Word sum = plus(dd, E.view(), b);
    Word T(dd);
    for (std::size_t j = 0; j < w; j++) T.push(add_ifthenelse(dd, same.get(), diff[j], sum[j]));

    DdHeld sign_kept(dd, add_iff(dd, E[w - 1], T[w - 1]));
    DdHeld rest(dd, disjunction(dd, T.view()));
    // A zero trial of a negative dividend flips the sign, yet it is right when nothing remains
    // below. In -4 / 2 the trial -2 + 2 = 0 is kept because a[0] is FALSE; in -7 / 2 it is refused
    // because a[0] is TRUE and the remainder must stay negative.
    for (std::size_t k = 0; k < g; k++) rest.reset(add_or(dd, rest.get(), a[k]));
    DdHeld zero_done(dd, add_not(dd, rest.get()));
    add_handle keep = add_or(dd, sign_kept.get(), zero_done.get());
    Q.set(g, keep);
    // Each new bit depends only on its own old bit, the trial and keep, so E can be updated in
    // place.
    for (std::size_t j = 0; j < w; j++) E.set(j, add_ifthenelse(dd, keep, T[j], E[j]));
  }
  // The loop yields the magnitude of the quotient, so it is negated where the operands' signs
  // differ. The negation is complete before the next loop starts to overwrite Q.
  Word negQ = unary_minus(dd, Q.view());
  DdHeld same_signs(dd, add_iff(dd, a[w - 1], b[w - 1]));
  for (std::size_t j = 0; j < w; j++) Q.set(j, add_ifthenelse(dd, same_signs.get(), Q[j], negQ[j]));
  zero_guard(dd, b, &Q, &E);
  *q = std::move(Q);
  *r = std::move(E);
}

// ---- Shifts and rotations ----------------------------------------------------------

// The amount of a shift: a word of k bits, or an integer ADD.
struct Amount {
  bool is_word;
  View bits;          // the word's bits, or the integer ADD alone
  std::uint64_t max;  // largest value a word amount can take
};

bool truth_leaf(DDMgr_ptr dd, node_ptr leaf) {
  return ExprMgr_is_true(MarvoEnv_get_expr_mgr(add_array_env_of(dd)), leaf) ||
         ExprMgr_is_false(MarvoEnv_get_expr_mgr(add_array_env_of(dd)), leaf);
}

Amount amount_of(DDMgr_ptr dd, AddArray_ptr amount) {
  // A word of several bits is taken as such without looking at its leaves; only a single ADD is
  // ambiguous and needs the walk below.
  Amount out{true, view_of(amount), 0};
  if (out.bits.size() == 1) {
    // One ADD is a one-bit word when its leaves are truth values.
    std::vector<node_ptr> leaves;
    Bdx_addWalkLeaves(
        DDMgr_get_dd_manager(dd),
        [](void* user, BdxValue v) {
          static_cast<std::vector<node_ptr>*>(user)->push_back(reinterpret_cast<node_ptr>(v));
        },
        out.bits[0], &leaves);
    for (node_ptr leaf : leaves) out.is_word = out.is_word && truth_leaf(dd, leaf);
  }
  // An integer amount has no bound of its own.
  const std::size_t k = out.bits.size();
  // From 63 bits on the word counts as unbounded, which keeps the shift below 64. This has no
  // effect on the users of max, which compare it with word sizes. A 3-bit amount gets 7.
  out.max = !out.is_word || k >= 63 ? UINT64_MAX : (std::uint64_t(1) << k) - 1;
  return out;
}

// The ADD of amount = v.
add_handle amount_equals(DDMgr_ptr dd, const Amount& amount, std::uint64_t v) {
  if (amount.is_word) {
    Word c = constant(dd, v, amount.bits.size());
    return equal(dd, amount.bits, c.view());
  }
  DdHeld value(dd, num_leaf(dd, static_cast<int>(v)));
  return add_apply(dd, node_equal, amount.bits[0], value.get());
}

// What a shifted-out position takes: fill where the amount is within
// 0..width, the failure leaf elsewhere.
add_handle shift_default(DDMgr_ptr dd, const Amount& amount, std::size_t width, add_handle fill, const char* message) {
  if (amount.is_word) {
    // When even the largest amount is within the width, no failure can occur, as with a 3-bit
    // amount (at most 7) on an 8-bit word. A 4-bit amount on that word needs the test, which sends
    // 9 to 15 to the failure leaf. Past this line the width is below max and so fits in the
    // amount's bits.
    if (static_cast<std::uint64_t>(width) >= amount.max) return add_dup(fill);
    Word w = constant(dd, width, amount.bits.size());
    DdHeld in(dd, unsigned_less(dd, amount.bits, w.view(), true));
    DdHeld fail(dd, failure_leaf(dd, message, FAILURE_UNSPECIFIED));
    return add_ifthenelse(dd, in.get(), fill, fail.get());
  }
  // An integer amount can be negative, so both ends of the range are tested. An amount equal to
  // the width is accepted and shifts out the whole word.
  DdHeld zero(dd, num_leaf(dd, 0));
  DdHeld top(dd, num_leaf(dd, static_cast<int>(width)));
  DdHeld ge(dd, add_apply(dd, node_ge, amount.bits[0], zero.get()));
  DdHeld le(dd, add_apply(dd, node_le, amount.bits[0], top.get()));
  DdHeld in(dd, add_and(dd, ge.get(), le.get()));
  DdHeld fail(dd, failure_leaf(dd, message, FAILURE_UNSPECIFIED));
  return add_ifthenelse(dd, in.get(), fill, fail.get());
}

// The tests amount = 0 .. amount = last, each referenced.
Word amount_tests(DDMgr_ptr dd, const Amount& amount, std::uint64_t last) {
  Word tests(dd);
  for (std::uint64_t v = 0; v <= last; v++) tests.push(amount_equals(dd, amount, v));
  return tests;
}

enum class Shift { kLeft, kUnsignedRight, kSignedRight };

// Each result bit is a chain of ITEs over the amounts that still find a source bit inside the
// word, ending in the default. For a left shift of 4 bits, bit 1 takes a[1] for amount 0, a[0] for
// amount 1, and FALSE for amounts 2 to 4.
AddArray_ptr shift(DDMgr_ptr dd, AddArray_ptr array, AddArray_ptr amount_array, Shift kind) {
  const View a = view_of(array);
  const std::size_t w = a.size();
  if (w == 0) return AddArray_create(0);
  const Amount amount = amount_of(dd, amount_array);
  // Amounts beyond w - 1 have no source bit, and those beyond max cannot occur. The tests are
  // built once up to this limit and shared by all result bits.
  const std::uint64_t reach = w == 0 ? 0 : std::min<std::uint64_t>(w - 1, amount.max);
  Word tests = amount_tests(dd, amount, reach);
  DdHeld fill(dd, kind == Shift::kSignedRight ? add_dup(a[w - 1]) : add_false(dd));
  const char* message = kind == Shift::kLeft ? "Right operand of left-shift is out of range"
                                             : "Right operand of right-shift is out of range";
  DdHeld deflt(dd, shift_default(dd, amount, w, fill.get(), message));
  Word out(dd);
  for (std::size_t i = 0; i < w; i++) {
    // room is the largest amount whose source index still lies in the word: i places below bit i
    // for a left shift, w - 1 - i above it for a right one. Keeping m within it prevents the index
    // from running off either end.
    const std::uint64_t room = kind == Shift::kLeft ? i : w - 1 - i;
    const std::uint64_t m = std::min(room, amount.max);
    DdHeld acc(dd, add_dup(deflt.get()));
    // Counting from m + 1 with the decrement inside the test lets the unsigned counter visit zero
    // and then stop. The tests exclude one another, so their nesting order does not affect the
    // result.
    for (std::uint64_t v = m + 1; v-- > 0;) {
      add_handle source = kind == Shift::kLeft ? a[i - v] : a[i + v];
      acc.reset(add_ifthenelse(dd, tests[v], source, acc.get()));
    }
    out.push(acc.release());
  }
  return out.to_array();
}

AddArray_ptr rotate(DDMgr_ptr dd, AddArray_ptr array, AddArray_ptr amount_array, bool left) {
  const View a = view_of(array);
  const std::size_t w = a.size();
  if (w == 0) return AddArray_create(0);
  const Amount amount = amount_of(dd, amount_array);
  // Rotation by the full width is allowed and gives the word back, so the tests run up to w
  // itself, unlike those of a shift.
  const std::uint64_t last = amount.is_word ? std::min<std::uint64_t>(w, amount.max) : w;
  Word tests = amount_tests(dd, amount, last);
  DdHeld fail(dd, failure_leaf(dd, "Right operand of rotate operation is out of range", FAILURE_UNSPECIFIED));
  Word out(dd);
  for (std::size_t i = 0; i < w; i++) {
    // The chain starts from the failure leaf, which remains where no test holds: amounts above w
    // and negative integers. If a word amount cannot exceed w, the tests cover all its values and
    // the failure drops out.
    DdHeld acc(dd, add_dup(fail.get()));
    for (std::uint64_t v = last + 1; v-- > 0;) {
      const std::size_t shift_by = static_cast<std::size_t>(v % w);
      // Adding w before subtracting keeps the unsigned index from wrapping below zero. Rotating 4
      // bits left by one gives bit 0 the old a[3].
      const std::size_t source = left ? (i + w - shift_by) % w : (i + shift_by) % w;
      acc.reset(add_ifthenelse(dd, tests[v], a[source], acc.get()));
    }
    out.push(acc.release());
  }
  return out.to_array();
}

// The integer held by the single leaf ADD of a count or width operand.
int leaf_integer(DDMgr_ptr dd, AddArray_ptr operand) {
  return node_get_int(add_get_leaf(dd, AddArray_get_add(operand)));
}

// New bits are added above the old ones, so the low bits keep their places. They repeat the sign
// bit or are FALSE, which preserves the signed or unsigned value. A count of zero or less adds
// nothing.
AddArray_ptr extend(DDMgr_ptr dd, AddArray_ptr array, AddArray_ptr count, bool is_signed) {
  const View a = view_of(array);
  const int n = leaf_integer(dd, count);
  Word out(dd);
  for (add_handle x : a) out.push(add_dup(x));
  for (int i = 0; i < n; i++) out.push(is_signed ? add_dup(a.back()) : add_false(dd));
  return out.to_array();
}

}  // namespace

// ---- Construction and access -------------------------------------------------------

AddArray_ptr AddArray_create(int n) {
  auto self = static_cast<AddArray_ptr>(MMalloc(sizeof(AddArray_TAG)));
  self->adds = array_alloc(add_handle, n);
  return self;
}

AddArray_ptr AddArray_from_add(add_handle add) {
  AddArray_ptr self = AddArray_create(1);
  AddArray_set_n(self, 0, add);
  return self;
}

AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr word) {
  const int w = WordNumber_get_width(word);
  AddArray_ptr self = AddArray_create(w);
  for (int i = 0; i < w; i++) AddArray_set_n(self, i, WordNumber_get_bit(word, i) ? add_true(dd) : add_false(dd));
  return self;
}

// Each ADD is shared with the original but gets a reference of its own, so the two arrays can be
// destroyed independently.
AddArray_ptr AddArray_duplicate(AddArray_ptr self) {
  AddArray_ptr copy = AddArray_create(AddArray_get_size(self));
  for (int i = 0; i < AddArray_get_size(self); i++) AddArray_set_n(copy, i, add_dup(AddArray_get_n(self, i)));
  return copy;
}

void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self) {
  for (int i = 0; i < array_n(self->adds); i++) {
    add_handle a = array_fetch(add_handle, self->adds, i);
    // Null places hold no reference and are skipped. The elements must be released before the
    // array that lists them is freed.
    if (a != nullptr) add_free(dd, a);
  }
  array_free(self->adds);
  MMfree(self);
}

int AddArray_get_size(AddArray_ptr self) { return array_n(self->adds); }
add_handle AddArray_get_add(AddArray_ptr self) { return array_fetch(add_handle, self->adds, 0); }
// The handle is borrowed: the array keeps its reference, and a caller that stores the ADD
// elsewhere has to duplicate it first.
add_handle AddArray_get_n(AddArray_ptr self, int n) { return array_fetch(add_handle, self->adds, n); }
// This is the array's own storage, not a copy, so changes made through it change the value, and it
// is freed by AddArray_destroy.
array_t* AddArray_get_array(AddArray_ptr self) { return self->adds; }

void AddArray_set_n(AddArray_ptr self, int n, add_handle add) { array_insert(add_handle, self->adds, n, add); }

int AddArray_get_add_size(AddArray_ptr self, DDMgr_ptr dd) {
  int total = 0;
  // Sizes are summed per element, so nodes shared between bits count once for each ADD that
  // contains them.
  for (int i = 0; i < AddArray_get_size(self); i++) total += add_size(dd, AddArray_get_n(self, i));
  return total;
}

add_handle AddArray_make_disjunction(DDMgr_ptr dd, AddArray_ptr self) { return disjunction(dd, view_of(self)); }
add_handle AddArray_make_conjunction(DDMgr_ptr dd, AddArray_ptr self) { return conjunction(dd, view_of(self)); }

// f must return a referenced handle, because the result word takes it over and later gives it back
// or passes it on.
AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, AddArray_ptr a, AddUnaryFn f) {
  Word out(dd);
  for (add_handle x : view_of(a)) out.push(f(dd, x));
  return out.to_array();
}

AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b, AddBinaryFn f) {
  const View x = view_of(a);
  const View y = view_of(b);
  Word out(dd);
  for (std::size_t i = 0; i < x.size(); i++) out.push(f(dd, x[i], y[i]));
  return out.to_array();
}

// ---- Arithmetic ----------------------------------------------------------------------

AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return plus(dd, view_of(a), view_of(b)).to_array();
}

AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return minus(dd, view_of(a), view_of(b)).to_array();
}

AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, AddArray_ptr a) { return unary_minus(dd, view_of(a)).to_array(); }

// Row 0 is the starting sum, and later rows are rippled into it. In 3 bits, 3 * 5 starts with 101,
// adds 5 shifted by one place and cut to 010, and ends with 111 = 7, which is 15 modulo 8. Signed
// and unsigned words share this circuit, since their low product bits agree.
AddArray_ptr AddArray_word_times(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  const View x = view_of(a);
  const View y = view_of(b);
  const std::size_t w = x.size();
  Word r(dd);
  for (std::size_t i = 0; i < w; i++) r.push(add_and(dd, x[0], y[i]));
  // Row j (a_j times b) is added in at position j; bits beyond w are lost.
  for (std::size_t j = 1; j < w; j++) {
    // Each row starts with a fresh carry; the carry out of the top place is dropped with the other
    // bits beyond w.
    DdHeld c(dd, add_false(dd));
    for (std::size_t k = 0; k + j < w; k++) {
      const std::size_t m = j + k;
      DdHeld p(dd, add_and(dd, x[j], y[k]));
      DdHeld t(dd, add_xor(dd, r[m], p.get()));
      DdHeld both(dd, add_and(dd, r[m], p.get()));
      DdHeld propagated(dd, add_and(dd, t.get(), c.get()));
      // t and both must be computed before this line, as they need the old r[m] that set replaces
      // and gives back.
      r.set(m, add_xor(dd, t.get(), c.get()));
      c.reset(add_or(dd, both.get(), propagated.get()));
    }
  }
  return r.to_array();
}

AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  // The circuit computes quotient and remainder together. The one that is not returned is released
  // when its Word goes out of scope.
  Word q(dd), r(dd);
  unsigned_division(dd, view_of(a), view_of(b), &q, &r);
  return q.to_array();
}

AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  Word q(dd), r(dd);
  unsigned_division(dd, view_of(a), view_of(b), &q, &r);
  return r.to_array();
}

AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  Word q(dd), r(dd);
  signed_division(dd, view_of(a), view_of(b), &q, &r);
  return q.to_array();
}

AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  Word q(dd), r(dd);
  signed_division(dd, view_of(a), view_of(b), &q, &r);
  return r.to_array();
}

// ---- Comparisons ---------------------------------------------------------------------

AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_from_add(unsigned_less(dd, view_of(a), view_of(b), false));
}
AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_from_add(unsigned_less(dd, view_of(a), view_of(b), true));
}
// The greater forms exchange the operands of the less forms: a > b is b < a, and a >= b is b <= a.
AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_unsigned_less(dd, b, a);
}
AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_unsigned_less_equal(dd, b, a);
}
AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_from_add(signed_less(dd, view_of(a), view_of(b), false));
}
AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_from_add(signed_less(dd, view_of(a), view_of(b), true));
}
AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_less(dd, b, a);
}
AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_word_signed_less_equal(dd, b, a);
}

AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  return AddArray_from_add(equal(dd, view_of(a), view_of(b)));
}

namespace {

// What the leaves of an ADD are: whether all are NUMBERs, their least and
// greatest value, and how many there are.
struct LeafSpan {
  bool numbers = true;
  // low and high mean something only once count is above zero, because the first number sets both.
  // They are 64 bits wide so that the difference of two distant int leaves cannot overflow.
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::size_t count = 0;
};

void span_leaf(void* user, BdxValue value) {
  auto span = static_cast<LeafSpan*>(user);
  auto leaf = reinterpret_cast<node_ptr>(value);
  if (leaf == Nil || node_get_type(leaf) != NUMBER) {
    // The walk goes on after this, so numbers has to stay false; the other fields are then
    // incomplete and must not be used.
    span->numbers = false;
    return;
  }
  const std::int64_t v = node_get_int(leaf);
  span->low = span->count == 0 ? v : std::min(span->low, v);
  span->high = span->count == 0 ? v : std::max(span->high, v);
  span->count++;
}

LeafSpan span_of(DDMgr_ptr dd, add_handle a) {
  LeafSpan span;
  Bdx_addWalkLeaves(DDMgr_get_dd_manager(dd), span_leaf, a, &span);
  return span;
}

// Bits 0 .. width-1 of the code leaf - low of every leaf of a.
Word integer_code(DDMgr_ptr dd, add_handle a, int low, int width) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(add_array_env_of(dd));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(add_array_env_of(dd));
  Word w(dd);
  for (int j = 0; j < width; j++) {
    DdHeld at(dd, add_leaf(dd, NodeMgr_find_node(nodes, CONS, ExprMgr_number(exprs, low), ExprMgr_number(exprs, j))));
    w.push(add_apply(dd, node_integer_bit, a, at.get()));
  }
  return w;
}

}  // namespace

add_handle AddArray_integer_compare(DDMgr_ptr dd, DdLeafOp op, add_handle a, add_handle b) {
  const bool equality = op == node_equal || op == node_not_equal || op == node_setin;
  const bool order = op == node_lt || op == node_gt || op == node_le || op == node_ge;
  // Below this many pairs of leaves the pointwise apply is as cheap.
  constexpr std::size_t kMinPairs = 64;
  // Other operators, and comparisons with a constant side, go straight to the pointwise apply; so
  // do the cases below with leaves that are not numbers or with few pairs. For example 8 by 7
  // leaves make 56 pairs and use apply, while 8 by 8 reach the limit and use the circuits.
  if ((!equality && !order) || add_isleaf(a) || add_isleaf(b)) return add_apply(dd, op, a, b);
  const LeafSpan x = span_of(dd, a);
  if (!x.numbers || x.count < 2) return add_apply(dd, op, a, b);
  const LeafSpan y = span_of(dd, b);
  if (!y.numbers || y.count < 2 || x.count * y.count < kMinPairs) return add_apply(dd, op, a, b);
  // Equal offsets keep the order: v - low is non-negative and below 2^32
  // for every leaf of either side.
  const std::int64_t low = std::min(x.low, y.low);
  const std::uint64_t span = static_cast<std::uint64_t>(std::max(x.high, y.high) - low);
  // Finds the fewest bits, at least one, that hold the largest offset. Leaves from -3 to 4 have
  // span 7 and need 3 bits, with -3 coded as 0 and 4 as 7. For 0 to 8192 the span needs 14 bits.
  int width = 1;
  while (width < 32 && (span >> width) != 0) width++;
  Word p = integer_code(dd, a, static_cast<int>(low), width);
  Word q = integer_code(dd, b, static_cast<int>(low), width);
  // With NUMBER leaves on both sides, membership is computed as equality.
  if (op == node_equal || op == node_setin) return equal(dd, p.view(), q.view());
  if (op == node_not_equal) {
    DdHeld same(dd, equal(dd, p.view(), q.view()));
    return add_not(dd, same.get());
  }
  if (op == node_lt) return unsigned_less(dd, p.view(), q.view(), false);
  if (op == node_le) return unsigned_less(dd, p.view(), q.view(), true);
  if (op == node_gt) return unsigned_less(dd, q.view(), p.view(), false);
  return unsigned_less(dd, q.view(), p.view(), true);
}

AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  const View x = view_of(a);
  const View y = view_of(b);
  // The words differ where at least one pair of bits does, so the xors are joined by or. Two empty
  // words give FALSE.
  DdHeld acc(dd, add_false(dd));
  for (std::size_t i = 0; i < x.size(); i++) {
    DdHeld differ(dd, add_xor(dd, x[i], y[i]));
    acc.reset(add_or(dd, differ.get(), acc.get()));
  }
  return AddArray_from_add(acc.release());
}

// ---- Shifts, rotations, reshaping ----------------------------------------------------

AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount) {
  return shift(dd, a, amount, Shift::kLeft);
}
AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount) {
  return shift(dd, a, amount, Shift::kUnsignedRight);
}
AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount) {
  return shift(dd, a, amount, Shift::kSignedRight);
}
AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount) {
  return rotate(dd, a, amount, true);
}
AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr amount) {
  return rotate(dd, a, amount, false);
}

AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr count) {
  return extend(dd, a, count, true);
}
AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr count) {
  return extend(dd, a, count, false);
}

// A smaller width keeps the low bits and a larger one adds FALSE bits on top, so the result is the
// value modulo two to the new width.
AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr width) {
  const View x = view_of(a);
  const std::size_t n = static_cast<std::size_t>(leaf_integer(dd, width));
  Word out(dd);
  for (std::size_t i = 0; i < n; i++) out.push(i < x.size() ? add_dup(x[i]) : add_false(dd));
  return out.to_array();
}

AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr width) {
  const View x = view_of(a);
  const std::size_t n = static_cast<std::size_t>(leaf_integer(dd, width));
  const std::size_t w = x.size();
  Word out(dd);
  if (n >= w) {
    // Repeating the sign bit above the old word keeps the signed value unchanged; with equal
    // widths this is a plain copy.
    for (std::size_t i = 0; i < n; i++) out.push(add_dup(i < w ? x[i] : x[w - 1]));
  } else if (n > 0) {
    // Cut from below the sign bit, which stays on top.
    for (std::size_t i = 0; i + 1 < n; i++) out.push(add_dup(x[i]));
    // Cutting 8 bits to 4 keeps bits 0 to 2 and bit 7: -5 (11111011) becomes 1011, still -5, while
    // 100 (01100100) becomes 0100 = 4. The sign survives even when the value does not fit.
    out.push(add_dup(x[w - 1]));
  }
  return out.to_array();
}

AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr range) {
  node_ptr r = add_get_leaf(dd, AddArray_get_add(range));
  const int high = node_get_int(car(r));
  const int low = node_get_int(cdr(r));
  Word out(dd);
  // Both ends are included, so high 5 and low 2 give the four bits a[2] to a[5], with a[2] as the
  // new bit 0. Both positions must lie within the word.
  for (int k = 0; k <= high - low; k++) out.push(add_dup(AddArray_get_n(a, low + k)));
  return out.to_array();
}

AddArray_ptr AddArray_word_concatenation(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b) {
  Word out(dd);
  // Bits are stored from the least significant up, so b goes in first and a ends up as the high
  // part: 10 and 011 give 10011.
  for (add_handle x : view_of(b)) out.push(add_dup(x));
  for (add_handle x : view_of(a)) out.push(add_dup(x));
  return out.to_array();
}

AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, AddArray_ptr c, AddArray_ptr t, AddArray_ptr e) {
  add_handle cond = AddArray_get_add(c);
  const View x = view_of(t);
  const View y = view_of(e);
  Word out(dd);
  // The then branch sets the width. An else branch of a single ADD is used for each bit of the
  // result; otherwise it must have as many bits as the then branch.
  for (std::size_t i = 0; i < x.size(); i++) out.push(add_ifthenelse(dd, cond, x[i], y.size() == 1 ? y[0] : y[i]));
  return out.to_array();
}
