// Word arithmetic over ADD arrays, checked against C++ two's-complement
// arithmetic on every pair of 4-bit and 5-bit operands: over constant
// words, and over words of variables evaluated under every assignment;
// shifts and rotations by integer and word amounts with their failures;
// comparisons of integer ADDs by their bits against the pointwise apply.
#include <functional>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

#include "checker/core/dd/AddArray.h"
#include "checker/core/dd/operators.h"
#include "dd_fixture.h"
#include "word_reference.h"

namespace {

using wordref::Op;
using wordref::Shift;
using wordref::Val;

// Each test builds word arrays through the helpers, evaluates their diagrams for all assignments
// at once with eval, and compares the outcome with the reference arithmetic of wordref. Everything
// evaluated has to stay alive until the end of the test, because memo is keyed by diagram handle
// and is not cleared in between.
class AddArrayTest : public DdTest {
 protected:
  // Arrays made by the helpers, destroyed at the end of the test.
  struct Owned {
    // The destructor needs the manager to release the arrays, so a copy of the pointer travels
    // with them.
    DDMgr_ptr dd;
    std::vector<AddArray_ptr> arrays;
    ~Owned() {
      for (AddArray_ptr a : arrays) AddArray_destroy(dd, a);
    }
  };
  // The arrays go first, while the manager is still there; DdTest::TearDown has to come last. A
  // test that kept nothing leaves owned null, and deleting null does nothing.
  void TearDown() override {
    delete owned;
    owned = nullptr;
    DdTest::TearDown();
  }
  // Hands the array over to the fixture and returns it, so calls can be nested in expressions.
  // Pass each array just once: a second entry would destroy it twice. The holder is made on the
  // first call, when dd is already in use.
  AddArray_ptr keep(AddArray_ptr a) {
    if (owned == nullptr) owned = new Owned{dd, {}};
    owned->arrays.push_back(a);
    return a;
  }

  // Only the low w bits are meant to be set in v; callers mask negative numbers first, for
  // instance -7 & 15 = 9 for the 4-bit word 1001.
  AddArray_ptr word(std::uint64_t v, int w) {
    return keep(AddArray_from_word_number(dd, WordNumberMgr_integer_to_word_number(words, v, w)));
  }
  // Variables first .. first+w-1, least significant first.
  AddArray_ptr vars(int w, int first) {
    // Element i gets variable first + i, which matches eval, where variable i is bit i of the
    // assignment number. With vars(4, 0) and vars(4, 4), assignment 83 (0x53) therefore reads as 3
    // for the first word and 5 for the second.
    AddArray_ptr a = AddArray_create(w);
    for (int i = 0; i < w; i++) AddArray_set_n(a, i, add_new_var_with_index(dd, first + i));
    return keep(a);
  }
  AddArray_ptr integer(int v) { return keep(AddArray_from_add(add_leaf(dd, num(v)))); }
  // An integer amount chosen by three variables from first: value s - 1
  // for the number s they spell.
  AddArray_ptr integer_choice(int first) {
    // Decides the highest bit first and adds its weight to base on the true branch. With variables
    // first + 2 and first true, base goes 4, 4, 5 and the leaf is 4; the eight leaves run from -1
    // to 6, so the amount covers values below, inside and, for narrow words, above the valid
    // range.
    std::function<add_handle(int, int)> build = [&](int bit, int base) -> add_handle {
      if (bit < 0) return add_leaf(dd, num(base - 1));
      add_handle x = add_new_var_with_index(dd, first + bit);
      add_handle hi = build(bit - 1, base + (1 << bit));
      add_handle lo = build(bit - 1, base);
      add_handle r = add_ifthenelse(dd, x, hi, lo);
      // The if-then-else result holds its own reference, so the three operands are given back here
      // and only r passes to the caller.
      for (add_handle h : {x, hi, lo}) add_free(dd, h);
      return r;
    };
    // The reference returned by build is not freed here: it goes into the array and is released
    // with it.
    return keep(AddArray_from_add(build(2, 0)));
  }

  // The value of every element under every assignment (variable i is bit i
  // of the assignment number).
  Val eval(add_handle a) {
    // Diagrams share nodes, within one word and between words, so the memo makes each node cost
    // one evaluation however many paths reach it.
    auto found = memo.find(a);
    if (found != memo.end()) return found->second;
    Val v;
    if (add_isleaf(a)) {
      node_ptr leaf = add_get_leaf(dd, a);
      // The two boolean constants are compared by pointer before the node type is looked at; what
      // remains must be a failure, since a word's bit has no other legal leaf.
      if (leaf == T() || leaf == F()) {
        v = wordref::constant(leaf == T());
      } else if (node_get_type(leaf) == FAILURE) {
        v = wordref::failure();
        // Runs once for each distinct failure leaf of the test, as later visits are answered by
        // the memo. Tests can check the texts afterwards without meeting one entry per bit.
        failure_messages.push_back(ErrorMgr_failure_get_msg(errmgr, leaf));
      } else {
        ADD_FAILURE() << "unexpected leaf " << text(leaf);
      }
    } else {
      // Combines the values of both branches, selecting by the lanes of the node's variable, so
      // one pass yields the result for all assignments instead of one walk per assignment. The
      // handles of the branches are only read and not freed.
      v = wordref::vite(Val{wordref::variable_lanes(add_index(dd, a)), wordref::Lanes()}, eval(add_then(dd, a)),
                        eval(add_else(dd, a)));
    }
    memo[a] = v;
    return v;
  }
  // Keeps the array's order: entry 0 is the least significant bit, which is also the order
  // wordref::compare is given.
  std::vector<Val> eval_all(AddArray_ptr r) {
    std::vector<Val> out;
    for (int i = 0; i < AddArray_get_size(r); i++) out.push_back(eval(AddArray_get_n(r, i)));
    return out;
  }
  // Each array's elements as leaves, most significant first: "10x" style.
  std::string leaves(AddArray_ptr r) {
    // Walks from the top element down so that the text reads like a binary number: the 4-bit word
    // 11 gives "1011". An 'f' marks a failure and '?' an element that still depends on a variable
    // or has some other leaf. The Nil test precedes node_get_type so that the type is asked of
    // real leaves only.
    std::string s;
    for (int i = AddArray_get_size(r); i-- > 0;) {
      add_handle a = AddArray_get_n(r, i);
      node_ptr leaf = add_isleaf(a) ? add_get_leaf(dd, a) : Nil;
      s += leaf == T() ? '1' : leaf == F() ? '0' : leaf != Nil && node_get_type(leaf) == FAILURE ? 'f' : '?';
    }
    return s;
  }

  // Returns a new array that the caller must pass to keep. Predicates produce an array of one
  // element, the other operators one element per bit. The bitwise operators have no word function
  // of their own here and apply a leaf operation to each pair of bits.
  AddArray_ptr build(Op op, AddArray_ptr a, AddArray_ptr b) {
    switch (op) {
      case Op::kPlus:
        return AddArray_word_plus(dd, a, b);
      case Op::kMinus:
        return AddArray_word_minus(dd, a, b);
      case Op::kTimes:
        return AddArray_word_times(dd, a, b);
      case Op::kUDiv:
        return AddArray_word_unsigned_divide(dd, a, b);
      case Op::kUMod:
        return AddArray_word_unsigned_mod(dd, a, b);
      case Op::kSDiv:
        return AddArray_word_signed_divide(dd, a, b);
      case Op::kSMod:
        return AddArray_word_signed_mod(dd, a, b);
      case Op::kULess:
        return AddArray_word_unsigned_less(dd, a, b);
      case Op::kULessEq:
        return AddArray_word_unsigned_less_equal(dd, a, b);
      case Op::kUGreater:
        return AddArray_word_unsigned_greater(dd, a, b);
      case Op::kUGreaterEq:
        return AddArray_word_unsigned_greater_equal(dd, a, b);
      case Op::kSLess:
        return AddArray_word_signed_less(dd, a, b);
      case Op::kSLessEq:
        return AddArray_word_signed_less_equal(dd, a, b);
      case Op::kSGreater:
        return AddArray_word_signed_greater(dd, a, b);
      case Op::kSGreaterEq:
        return AddArray_word_signed_greater_equal(dd, a, b);
      case Op::kEqual:
        return AddArray_word_equal(dd, a, b);
      case Op::kNotEqual:
        return AddArray_word_not_equal(dd, a, b);
      case Op::kAnd:
        return AddArray_word_apply_binary(dd, a, b, add_and);
      case Op::kOr:
        return AddArray_word_apply_binary(dd, a, b, add_or);
      case Op::kXor:
        return AddArray_word_apply_binary(dd, a, b, add_xor);
      case Op::kXnor:
        return AddArray_word_apply_binary(dd, a, b, add_xnor);
      case Op::kImplies:
        return AddArray_word_apply_binary(dd, a, b, add_implies);
      case Op::kIff:
        return AddArray_word_apply_binary(dd, a, b, add_iff);
    }
    return nullptr;
  }

  // The same function serves integer and word amounts: the form of the amount array decides how it
  // is read, so callers do not say which one they pass.
  AddArray_ptr build(Shift s, AddArray_ptr a, AddArray_ptr amount) {
    switch (s) {
      case Shift::kLeft:
        return AddArray_word_left_shift(dd, a, amount);
      case Shift::kURight:
        return AddArray_word_unsigned_right_shift(dd, a, amount);
      case Shift::kSRight:
        return AddArray_word_signed_right_shift(dd, a, amount);
      case Shift::kLRotate:
        return AddArray_word_left_rotate(dd, a, amount);
      case Shift::kRRotate:
        return AddArray_word_right_rotate(dd, a, amount);
    }
    return nullptr;
  }

  // Null until the first call of keep.
  Owned* owned = nullptr;
  std::unordered_map<add_handle, Val> memo;
  std::vector<std::string> failure_messages;
};

// Both exhaustive tests loop over this list, so an operator added to Op is covered by them only
// once it is entered here as well as in build.
const Op kAllOps[] = {Op::kPlus,    Op::kMinus,    Op::kTimes,      Op::kUDiv,     Op::kUMod,       Op::kSDiv,
                      Op::kSMod,    Op::kULess,    Op::kULessEq,    Op::kUGreater, Op::kUGreaterEq, Op::kSLess,
                      Op::kSLessEq, Op::kSGreater, Op::kSGreaterEq, Op::kEqual,    Op::kNotEqual,   Op::kAnd,
                      Op::kOr,      Op::kXor,      Op::kXnor,       Op::kImplies,  Op::kIff};
const Shift kAllShifts[] = {Shift::kLeft, Shift::kURight, Shift::kSRight, Shift::kLRotate, Shift::kRRotate};

TEST_F(AddArrayTest, OperationsOnVariablesUnderEveryAssignment) {
  for (int w : {4, 5}) {
    AddArray_ptr a = vars(w, 0);
    // The second operand starts at variable w, right after the first, so that n & mask(w) and n >>
    // w recover the two operands from the assignment number.
    AddArray_ptr b = vars(w, w);
    for (Op op : kAllOps) {
      AddArray_ptr r = keep(build(op, a, b));
      std::vector<Val> bits = eval_all(r);
      // Checked before compare, which is told this size and would otherwise accept a result with
      // too few or too many bits.
      ASSERT_EQ(static_cast<int>(bits.size()), wordref::is_predicate(op) ? 1 : w) << wordref::name(op);
      auto expected = [&](int n) {
        return wordref::reference(op, n & wordref::mask(w), static_cast<std::uint64_t>(n) >> w, w);
      };
      // All pairs are covered in one comparison: 256 assignments for 4 bits and 1024 for 5. An
      // empty string means that no difference was found.
      EXPECT_EQ(wordref::compare(bits.data(), static_cast<int>(bits.size()), 1 << (2 * w), expected), "")
          << wordref::name(op) << " on " << w << " bits";
    }
    // Negation depends on the first operand's variables alone, so 1 << w assignments suffice. On 4
    // bits, 3 must become (0 - 3) & 15 = 13.
    AddArray_ptr neg = keep(AddArray_word_unary_minus(dd, a));
    std::vector<Val> bits = eval_all(neg);
    EXPECT_EQ(
        wordref::compare(bits.data(), w, 1 << w, [&](int n) { return wordref::Result((0 - n) & wordref::mask(w)); }),
        "");
  }
  // The only failures these operators may produce come from a zero divisor, and eval collected the
  // text of each one it met.
  for (const std::string& m : failure_messages) EXPECT_EQ(m, "Division by zero");
}

// Constant operands give results made of leaves only, a different road through the word functions
// from the one with variables, so the same reference is checked again on them.
class AddArrayConstantsTest : public AddArrayTest, public ::testing::WithParamInterface<int> {};

TEST_P(AddArrayConstantsTest, OperationsOnConstantsOfEveryPair) {
  const int w = GetParam();
  for (std::uint64_t x = 0; x <= wordref::mask(w); x++) {
    for (std::uint64_t y = 0; y <= wordref::mask(w); y++) {
      AddArray_ptr a = word(x, w);
      AddArray_ptr b = word(y, w);
      for (Op op : kAllOps) {
        AddArray_ptr r = keep(build(op, a, b));
        std::vector<Val> bits = eval_all(r);
        auto expected = [&](int) { return wordref::reference(op, x, y, w); };
        // There is a single assignment, number 0, because nothing depends on a variable; expected
        // therefore ignores its argument and uses x and y. ASSERT stops at the first wrong pair
        // rather than repeating a fault for hundreds of them.
        ASSERT_EQ(wordref::compare(bits.data(), static_cast<int>(bits.size()), 1, expected), "")
            << wordref::name(op) << " " << x << ", " << y << " on " << w << " bits: " << leaves(r);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, AddArrayConstantsTest, ::testing::Values(4, 5));

TEST_F(AddArrayTest, ShiftsAndRotationsByIntegerAmounts) {
  for (int w : {4, 5}) {
    AddArray_ptr a = vars(w, 0);
    // Constant amounts, some out of range.
    for (int amount = -2; amount <= w + 2; amount++) {
      // For 4 bits the amounts are -2 to 6, passing both ends of the valid range; the reference
      // says which of them must fail.
      for (Shift s : kAllShifts) {
        std::vector<Val> bits = eval_all(keep(build(s, a, integer(amount))));
        auto expected = [&](int n) { return wordref::reference(s, n & wordref::mask(w), amount, w); };
        EXPECT_EQ(wordref::compare(bits.data(), w, 1 << w, expected), "")
            << wordref::name(s) << " by " << amount << " on " << w << " bits";
      }
    }
    // An amount that itself depends on variables: -1 .. 6.
    AddArray_ptr amount = integer_choice(w);
    // The three amount variables follow the w bits of the word. With w = 4, assignment 83 shifts
    // the word 3 by (83 >> 4) - 1 = 4. Valid and failing amounts meet in one diagram, so a failure
    // must stay confined to its own assignments.
    for (Shift s : kAllShifts) {
      std::vector<Val> bits = eval_all(keep(build(s, a, amount)));
      auto expected = [&](int n) {
        return wordref::reference(s, n & wordref::mask(w), static_cast<std::int64_t>(n >> w) - 1, w);
      };
      EXPECT_EQ(wordref::compare(bits.data(), w, 1 << (w + 3), expected), "")
          << wordref::name(s) << " by a variable integer on " << w << " bits";
    }
  }
}

TEST_F(AddArrayTest, ShiftsAndRotationsByWordAmounts) {
  for (int w : {3, 4, 5}) {
    AddArray_ptr a = vars(w, 0);
    // The amount's width is independent of the word's. One bit can only say 0 or 1, while three
    // bits reach 7, beyond each of the widths tested, so both kinds of outcome occur. Unlike the
    // integer amounts, these cannot be negative.
    for (int k : {1, 2, 3}) {
      AddArray_ptr amount = vars(k, w);
      for (Shift s : kAllShifts) {
        std::vector<Val> bits = eval_all(keep(build(s, a, amount)));
        auto expected = [&](int n) {
          return wordref::reference(s, n & wordref::mask(w), static_cast<std::int64_t>(n >> w), w);
        };
        EXPECT_EQ(wordref::compare(bits.data(), w, 1 << (w + k), expected), "")
            << wordref::name(s) << " by " << k << "-bit words on " << w << " bits";
      }
    }
  }
}

// Fixed examples with literal results, which also pin down failure texts, failure kinds and shared
// handles that the comparison with the reference does not look at.
TEST_F(AddArrayTest, ShowCases) {
  // 4-bit signed division and remainder, truncating.
  struct Div {
    int a, b, q, r;
  } divs[] = {{-7, 2, -3, -1}, {-4, 2, -2, 0}, {7, -2, -3, 1}};
  for (const Div& d : divs) {
    // The operands are masked to their 4-bit patterns: -7 / 2 is 1001 by 0010 and must give 1101
    // (-3) with remainder 1111 (-1). The remainder takes the sign of the dividend.
    AddArray_ptr a = word(d.a & 15, 4), b = word(d.b & 15, 4);
    EXPECT_EQ(leaves(keep(AddArray_word_signed_divide(dd, a, b))), leaves(word(d.q & 15, 4))) << d.a << "/" << d.b;
    EXPECT_EQ(leaves(keep(AddArray_word_signed_mod(dd, a, b))), leaves(word(d.r & 15, 4))) << d.a << "%" << d.b;
  }
  // 13 / 0: the failure in every bit of both results.
  for (AddArray_ptr r : {keep(AddArray_word_unsigned_divide(dd, word(13, 4), word(0, 4))),
                         keep(AddArray_word_unsigned_mod(dd, word(13, 4), word(0, 4)))}) {
    ASSERT_EQ(leaves(r), "ffff");
    EXPECT_TRUE(is_failure(add_get_leaf(dd, AddArray_get_n(r, 2)), "Division by zero"));
    EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, add_get_leaf(dd, AddArray_get_n(r, 2))), FAILURE_DIV_BY_ZERO);
  }
  // Left shift of 4 bits by the integer 5 and by 4.
  AddArray_ptr by5 = keep(AddArray_word_left_shift(dd, word(11, 4), integer(5)));
  // ASSERT guards the next lines, which read a leaf from an element and need it to be a failure.
  // The shift by 4 further down succeeds with 0000: an amount equal to the width is still in
  // range.
  ASSERT_EQ(leaves(by5), "ffff");
  node_ptr f = add_get_leaf(dd, AddArray_get_n(by5, 0));
  EXPECT_TRUE(is_failure(f, "Right operand of left-shift is out of range"));
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, f), FAILURE_UNSPECIFIED);
  EXPECT_EQ(leaves(keep(AddArray_word_left_shift(dd, word(11, 4), integer(4)))), "0000");
  // By the 2-bit word 3: a_0 on top, nothing out of range.
  AddArray_ptr a = vars(4, 0);
  AddArray_ptr by3 = keep(AddArray_word_left_shift(dd, a, word(3, 2)));
  // Equal handles show that the bit was moved, not rebuilt. The text of by3 starts with '?' for
  // that variable, hence the substr(1) for the three zeros shifted in.
  EXPECT_EQ(AddArray_get_n(by3, 3), AddArray_get_n(a, 0));
  EXPECT_EQ(leaves(by3).substr(1), "000");
  // Right shifts and rotations, and their messages.
  EXPECT_EQ(leaves(keep(AddArray_word_signed_right_shift(dd, word(8, 4), integer(1)))), "1100");
  // Rotating by the full width is allowed and returns the word unchanged; one more is out of
  // range.
  EXPECT_EQ(leaves(keep(AddArray_word_left_rotate(dd, word(11, 4), integer(4)))), "1011");
  AddArray_ptr rot5 = keep(AddArray_word_right_rotate(dd, word(11, 4), integer(5)));
  EXPECT_TRUE(
      is_failure(add_get_leaf(dd, AddArray_get_n(rot5, 1)), "Right operand of rotate operation is out of range"));
  AddArray_ptr right5 = keep(AddArray_word_unsigned_right_shift(dd, word(11, 4), integer(5)));
  EXPECT_TRUE(is_failure(add_get_leaf(dd, AddArray_get_n(right5, 1)), "Right operand of right-shift is out of range"));
  // Resizing 1010 to 3 bits keeps the sign on top when signed.
  AddArray_ptr three = keep(AddArray_from_add(add_leaf(dd, num(3))));
  // The signed form keeps the sign bit 1 and the two lowest bits 10, giving 110; the unsigned form
  // just keeps the three lowest bits, 010.
  EXPECT_EQ(leaves(keep(AddArray_word_signed_resize(dd, word(10, 4), three))), "110");
  EXPECT_EQ(leaves(keep(AddArray_word_unsigned_resize(dd, word(10, 4), three))), "010");
  AddArray_ptr six = keep(AddArray_from_add(add_leaf(dd, num(6))));
  EXPECT_EQ(leaves(keep(AddArray_word_signed_resize(dd, word(10, 4), six))), "111010");
  EXPECT_EQ(leaves(keep(AddArray_word_unsigned_resize(dd, word(10, 4), six))), "001010");
  // For extend the number is the count of bits to add, not the final width: 4 + 2 gives the same
  // six bits as the resize to 6 above.
  AddArray_ptr two = keep(AddArray_from_add(add_leaf(dd, num(2))));
  EXPECT_EQ(leaves(keep(AddArray_word_signed_extend(dd, word(10, 4), two))), "111010");
  EXPECT_EQ(leaves(keep(AddArray_word_unsigned_extend(dd, word(10, 4), two))), "001010");
}

TEST_F(AddArrayTest, SelectionConcatenationIteAndAccess) {
  AddArray_ptr a = vars(6, 0);
  AddArray_ptr range = keep(AddArray_from_add(add_leaf(dd, NodeMgr_find_node(nodes, COLON, num(4), num(2)))));
  AddArray_ptr sel = keep(AddArray_word_bit_selection(dd, a, range));
  // The range 4:2 includes both ends, so 4 - 2 + 1 = 3 bits, and bit 2 of the source becomes bit 0
  // of the selection.
  ASSERT_EQ(AddArray_get_size(sel), 3);
  for (int k = 0; k < 3; k++) EXPECT_EQ(AddArray_get_n(sel, k), AddArray_get_n(a, k + 2));
  AddArray_ptr cat = keep(AddArray_word_concatenation(dd, word(1, 2), word(2, 3)));
  EXPECT_EQ(leaves(cat), "01010");  // the first operand is the high part
  // ITE with one else element for every bit.
  AddArray_ptr c = keep(AddArray_from_add(add_new_var_with_index(dd, 7)));
  AddArray_ptr e = keep(AddArray_from_add(add_false(dd)));
  AddArray_ptr ite = keep(AddArray_word_ite(dd, c, word(5, 3), e));
  // The then word is 101 and the else value false, so bits 0 and 2 follow the condition's variable
  // 7 and bit 1 is false either way.
  std::vector<Val> bits = eval_all(ite);
  const wordref::Lanes x7 = wordref::variable_lanes(7);
  EXPECT_EQ(bits[0].value, x7);
  EXPECT_EQ(bits[1].value, wordref::Lanes());
  EXPECT_EQ(bits[2].value, x7);
  // Each element counts by itself: five constant diagrams make 5, although they share only two
  // different leaves.
  EXPECT_EQ(AddArray_get_add_size(cat, dd), 5);
  // These two return a bare diagram rather than an array, so keep cannot take them and they are
  // freed by hand below.
  add_handle any = AddArray_make_disjunction(dd, word(4, 3));
  add_handle all = AddArray_make_conjunction(dd, word(7, 3));
  EXPECT_TRUE(add_is_true(dd, any));
  EXPECT_TRUE(add_is_true(dd, all));
  add_free(dd, any);
  add_free(dd, all);
  AddArray_ptr dup = keep(AddArray_duplicate(a));
  EXPECT_EQ(AddArray_get_n(dup, 5), AddArray_get_n(a, 5));
}

// One reference, given back at the end of the scope.
struct Held {
  // Construct it in place from a reference the scope owns; a copy would give the same reference
  // back a second time.
  DDMgr_ptr dd;
  add_handle a;
  ~Held() { add_free(dd, a); }
  add_handle get() const { return a; }
};

// An ADD over the variables in vars (most significant first) whose
// assignment number i leads to the leaf value(i).
add_handle integer_table(DDMgr_ptr dd, const std::vector<int>& vars, const std::function<node_ptr(int)>& value) {
  // Going down one variable doubles base and adds 1 on the true branch. With vars {0, 2, 4, 6, 8,
  // 10}, assignment 5 (000101) is reached when just variables 6 and 10 are true. The recursion
  // ends in 1 << vars.size() calls of value.
  std::function<add_handle(std::size_t, int)> build = [&](std::size_t k, int base) -> add_handle {
    if (k == vars.size()) return add_leaf(dd, value(base));
    add_handle x = add_new_var_with_index(dd, vars[k]);
    add_handle hi = build(k + 1, base * 2 + 1);
    add_handle lo = build(k + 1, base * 2);
    add_handle r = add_ifthenelse(dd, x, hi, lo);
    for (add_handle h : {x, hi, lo}) add_free(dd, h);
    return r;
  };
  return build(0, 0);
}

TEST_F(AddArrayTest, IntegerComparisonsByBitsAreThePointwiseApply) {
  // Value tables over 6 variables each: the ranges of a counter and its
  // successor, signed ranges, the extremes of 32 bits (a 32-bit code),
  // repeats, a range with gaps; b sits on interleaved, shared or later
  // variables. The diagram is canonical, so the same function is the
  // same node.
  const int kMin = std::numeric_limits<int>::min();
  const int kMax = std::numeric_limits<int>::max();
  const std::vector<std::function<int(int)>> tables = {
      [](int i) { return i; },
      [](int i) { return i + 1; },
      [](int i) { return i - 32; },
      [&](int i) { return i % 3 == 0   ? kMin
                          : i % 3 == 1 ? kMax
                                       : i - 7; },
      [](int i) { return (i * 37) % 11; },
      [](int i) { return i * 5 - 100; },
  };
  // Row p of both lists belongs together: interleaved variables first, then the same variables
  // with b's significance reversed, then two separate blocks.
  const std::vector<std::vector<int>> placements_a = {{0, 2, 4, 6, 8, 10}, {0, 2, 4, 6, 8, 10}, {0, 1, 2, 3, 4, 5}};
  const std::vector<std::vector<int>> placements_b = {{1, 3, 5, 7, 9, 11}, {10, 8, 6, 4, 2, 0}, {6, 7, 8, 9, 10, 11}};
  const DdLeafOp ops[] = {node_equal, node_not_equal, node_setin, node_lt, node_gt, node_le, node_ge};
  for (std::size_t p = 0; p < placements_a.size(); p++) {
    for (std::size_t i = 0; i < tables.size(); i++) {
      for (std::size_t j = 0; j < tables.size(); j++) {
        Held a{dd, integer_table(dd, placements_a[p], [&](int n) { return num(tables[i](n)); })};
        Held b{dd, integer_table(dd, placements_b[p], [&](int n) { return num(tables[j](n)); })};
        for (std::size_t k = 0; k < std::size(ops); k++) {
          Held pointwise{dd, add_apply(dd, ops[k], a.get(), b.get())};
          Held by_bits{dd, AddArray_integer_compare(dd, ops[k], a.get(), b.get())};
          // Comparing handles is a complete check of the two functions, as explained above. The
          // Held objects keep both diagrams referenced until the comparison is done.
          EXPECT_EQ(by_bits.get(), pointwise.get())
              << "op " << k << ", tables " << i << ", " << j << ", placement " << p;
        }
      }
    }
  }
  // Leaves other than integers take the pointwise apply: a symbol, and a
  // division failure that the result must carry.
  node_ptr fail = ErrorMgr_failure_make(errmgr, "Division by zero", FAILURE_DIV_BY_ZERO, 0);
  for (node_ptr odd : {T(), fail}) {
    // One leaf out of 64 is replaced, at assignment 5, so a single leaf that is no integer must be
    // noticed among ordinary ones.
    Held a{dd, integer_table(dd, placements_a[0], [&](int n) { return n == 5 ? odd : num(n); })};
    Held b{dd, integer_table(dd, placements_b[0], [&](int n) { return num(n); })};
    for (DdLeafOp op : {node_equal, node_setin}) {
      Held pointwise{dd, add_apply(dd, op, a.get(), b.get())};
      Held by_bits{dd, AddArray_integer_compare(dd, op, a.get(), b.get())};
      EXPECT_EQ(by_bits.get(), pointwise.get());
    }
  }
  // Neither way of comparing may have reported anything, not even for the symbol and the failure.
  EXPECT_EQ(errors(), "");
}

TEST_F(AddArrayTest, EqualityStopsAtTheFirstFalsePair) {
  // The second pair would be a type error: it is never looked at.
  AddArray_ptr a = AddArray_create(2);
  // Element 0 differs, true against false, which settles the answer; the integers in element 1 are
  // not booleans and would be reported if they were compared. The empty error output below is what
  // shows the early stop.
  AddArray_set_n(a, 0, add_true(dd));
  AddArray_set_n(a, 1, add_leaf(dd, num(5)));
  AddArray_ptr b = AddArray_create(2);
  AddArray_set_n(b, 0, add_false(dd));
  AddArray_set_n(b, 1, add_leaf(dd, num(5)));
  keep(a);
  keep(b);
  AddArray_ptr eq = keep(AddArray_word_equal(dd, a, b));
  EXPECT_TRUE(add_is_false(dd, AddArray_get_add(eq)));
  EXPECT_EQ(errors(), "");
}

}  // namespace
