// Word circuits built by the node_word_* builders, checked against C++
// two's-complement arithmetic on every pair of 4-bit and 5-bit operands:
// over constant bits, and over symbolic bits evaluated under every
// assignment.
#include <functional>
#include <unordered_map>
#include <vector>

#include "checker/core/dd/operators.h"
#include "dd_fixture.h"
#include "word_reference.h"

namespace {

using wordref::Op;
using wordref::Val;

// Builds each word operation as a circuit of nodes, finds the truth value of every result bit and
// compares it with plain integer arithmetic from wordref. symbolic() makes words of named atoms
// and notes in lanes_of under which assignments each atom is true; build() maps an Op to its
// builder; eval_result() splits the result into bits for eval(). A Val covers all assignments at
// once, one lane for each, so a circuit is walked once and not once per input. Make the symbolic
// words before evaluating anything over them, since memo holds answers that depend on their lanes.
class WordBuildersTest : public DdTest {
 protected:
  node_ptr atom(const std::string& name) {
    // The node is looked up by its name, so the same name gives the same node, and tests can
    // compare a bit with atom("b2") by pointer.
    node_ptr n =
        NodeMgr_find_node(nodes, ATOM,
                          reinterpret_cast<node_ptr>(UStringMgr_find_string(
                              static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), name.c_str())),
                          Nil);
    return n;
  }

  // A word of fresh variables prefix0 .. prefix(w-1); variable i of the
  // word is bit `first + i` of the assignment number.
  node_ptr symbolic(const char* prefix, int w, int first) {
    // Names are reused across widths: b0 is bit 4 of the assignment number for 4-bit words but bit
    // 5 for 5-bit ones, so an answer kept from the first round would be wrong in the second.
    memo.clear();  // the variables' lanes change
    array_t* bits = array_alloc(node_ptr, w);
    // Bits go in from the least significant up, so a0 is the lowest bit of word a.
    for (int i = 0; i < w; i++) {
      node_ptr a = atom(prefix + std::to_string(i));
      lanes_of[a] = wordref::variable_lanes(first + i);
      array_insert_last(node_ptr, bits, a);
    }
    node_ptr word = node_word_create_from_array(bits, env);
    array_free(bits);
    return word;
  }

  node_ptr constant(std::uint64_t v, int w) { return node_word_create_from_integer(static_cast<long long>(v), w, env); }

  // The truth value of an expression under every assignment.
  Val eval(node_ptr e) {
    // Circuits share nodes heavily, a carry feeding both a sum bit and the next carry. Without the
    // memo each shared part would be walked again for every path that leads to it.
    auto found = memo.find(e);
    if (found != memo.end()) return found->second;
    Val v;
    switch (node_get_type(e)) {
      case TRUE:
        v = wordref::constant(true);
        break;
      case FALSE:
        v = wordref::constant(false);
        break;
      case FAILURE:
        v = wordref::failure();
        break;
      case ATOM:
        // An atom that symbolic() did not make has no lanes, and at() then throws instead of
        // inventing a value.
        v = Val{lanes_of.at(e), wordref::Lanes()};
        break;
      case NOT:
        v = wordref::vnot(eval(car(e)));
        break;
      case AND:
        v = wordref::vand(eval(car(e)), eval(cdr(e)));
        break;
      case OR:
        v = wordref::vor(eval(car(e)), eval(cdr(e)));
        break;
      case XOR:
        v = wordref::vxor(eval(car(e)), eval(cdr(e)));
        break;
      case XNOR:
      case IFF:
        v = wordref::vnot(wordref::vxor(eval(car(e)), eval(cdr(e))));
        break;
      case IMPLIES:
        // a -> b is evaluated as !a | b.
        v = wordref::vor(wordref::vnot(eval(car(e))), eval(cdr(e)));
        break;
      case CASE:
      case IFTHENELSE:
        // The condition and the first branch are paired under car, and the other branch is cdr.
        v = wordref::vite(eval(car(car(e))), eval(cdr(car(e))), eval(cdr(e)));
        break;
      default:
        // An unknown kind marks the test as failed but does not stop it; the walk goes on with a
        // default value.
        ADD_FAILURE() << "unexpected node kind " << node_get_type(e) << ": " << text(e);
        break;
    }
    memo[e] = v;
    return v;
  }

  // The bits of a word result (least significant first), or the one bit of
  // a predicate.
  std::vector<Val> eval_result(node_ptr r, bool predicate) {
    std::vector<Val> out;
    // A predicate yields a single expression, not a word, so it must not be taken apart as a list
    // of bits.
    if (predicate) {
      out.push_back(eval(r));
      return out;
    }
    array_t* bits = node_word_to_array(r);
    for (int i = 0; i < array_n(bits); i++) out.push_back(eval(array_fetch(node_ptr, bits, i)));
    array_free(bits);
    return out;
  }

  node_ptr build(Op op, node_ptr a, node_ptr b) {
    switch (op) {
      case Op::kPlus:
        return node_word_plus(a, b, env);
      case Op::kMinus:
        return node_word_minus(a, b, env);
      case Op::kTimes:
        return node_word_times(a, b, env);
      case Op::kUDiv:
        return node_word_unsigned_divide(a, b, env);
      case Op::kUMod:
        return node_word_unsigned_mod(a, b, env);
      case Op::kSDiv:
        return node_word_signed_divide(a, b, env);
      case Op::kSMod:
        return node_word_signed_mod(a, b, env);
      case Op::kULess:
        return node_word_unsigned_less(a, b, env);
      case Op::kULessEq:
        return node_word_unsigned_less_equal(a, b, env);
      case Op::kUGreater:
        return node_word_unsigned_greater(a, b, env);
      case Op::kUGreaterEq:
        return node_word_unsigned_greater_equal(a, b, env);
      case Op::kSLess:
        return node_word_signed_less(a, b, env);
      case Op::kSLessEq:
        return node_word_signed_less_equal(a, b, env);
      case Op::kSGreater:
        return node_word_signed_greater(a, b, env);
      case Op::kSGreaterEq:
        return node_word_signed_greater_equal(a, b, env);
      case Op::kEqual:
        return node_word_equal(a, b, env);
      case Op::kNotEqual:
        return node_word_notequal(a, b, env);
      case Op::kAnd:
        return node_word_and(a, b, env);
      case Op::kOr:
        return node_word_or(a, b, env);
      case Op::kXor:
        return node_word_xor(a, b, env);
      case Op::kXnor:
        return node_word_xnor(a, b, env);
      case Op::kImplies:
        return node_word_implies(a, b, env);
      case Op::kIff:
        return node_word_iff(a, b, env);
    }
    // Reached only for a value outside the cases above. With no default label, a compiler can warn
    // when a new Op lacks its case.
    return Nil;
  }

  std::unordered_map<node_ptr, wordref::Lanes> lanes_of;
  // Valid only as long as the lanes of the atoms below a node stay the same, hence the clearing in
  // symbolic().
  std::unordered_map<node_ptr, Val> memo;
};

// A new operation needs an entry here as well as a case in build(), or no loop over this table
// will test it.
const Op kAllWordrefOps[] = {Op::kPlus,    Op::kMinus,    Op::kTimes,      Op::kUDiv,     Op::kUMod,       Op::kSDiv,
                             Op::kSMod,    Op::kULess,    Op::kULessEq,    Op::kUGreater, Op::kUGreaterEq, Op::kSLess,
                             Op::kSLessEq, Op::kSGreater, Op::kSGreaterEq, Op::kEqual,    Op::kNotEqual,   Op::kAnd,
                             Op::kOr,      Op::kXor,      Op::kXnor,       Op::kImplies,  Op::kIff};

bool is_division(Op op) { return op == Op::kUDiv || op == Op::kUMod || op == Op::kSDiv || op == Op::kSMod; }

TEST_F(WordBuildersTest, BinaryOperationsOnSymbolicBitsUnderEveryAssignment) {
  for (int w : {4, 5}) {
    node_ptr a = symbolic("a", w, 0);
    // b starts at bit w, so an assignment number holds a in its low half and b in its high half.
    // With w = 4, n = 83 (0x53) means a = 3 and b = 5.
    node_ptr b = symbolic("b", w, w);
    for (Op op : kAllWordrefOps) {
      const bool predicate = wordref::is_predicate(op);
      std::vector<Val> bits = eval_result(build(op, a, b), predicate);
      // The size is checked first because the comparison reads the bits through a bare pointer.
      ASSERT_EQ(static_cast<int>(bits.size()), predicate ? 1 : w) << wordref::name(op);
      auto expected = [&](int n) {
        return wordref::reference(op, n & wordref::mask(w), static_cast<std::uint64_t>(n) >> w, w);
      };
      // Over a symbolic divisor the expression manager folds a guard such as
      // ITE(divisor != 0, FALSE, failure) into a plain truth value: what a
      // zero divisor gives is checked on constants below.
      auto skip = [&](int n) { return is_division(op) && (n >> w) == 0; };
      // There are 2^(2w) assignments, 256 for 4 bits and 1024 for 5. For divisions the lanes with
      // b = 0 are left out, which at 4 bits are numbers 0 to 15. An empty text means that all the
      // lanes compared agree.
      EXPECT_EQ(wordref::compare(bits.data(), static_cast<int>(bits.size()), 1 << (2 * w), expected, skip), "")
          << wordref::name(op) << " on " << w << " bits";
    }
  }
}

// Sums and products are built over one operand order, so a + b and b + a
// (a * b and b * a) are the same nodes: a solver never has to prove two
// multipliers equal, and the circuits stay correct in either order (the
// test above evaluates them under every assignment).
TEST_F(WordBuildersTest, CommutativeCircuitsAreOneNodeWhateverTheOperandOrder) {
  node_ptr a = symbolic("a", 5, 0);
  node_ptr b = symbolic("b", 5, 5);
  node_ptr c = constant(6, 5);
  // Two symbolic words, a symbolic word with a constant on either side, and a word with itself.
  const std::pair<node_ptr, node_ptr> pairs[] = {{a, b}, {a, c}, {c, b}, {a, a}};
  for (auto [x, y] : pairs) {
    // These are pointer comparisons: equal meaning is not enough, both orders must give the very
    // same node.
    EXPECT_EQ(node_word_times(x, y, env), node_word_times(y, x, env));
    EXPECT_EQ(node_word_plus(x, y, env), node_word_plus(y, x, env));
  }
}

class WordBuildersConstantsTest : public WordBuildersTest, public ::testing::WithParamInterface<int> {};

TEST_P(WordBuildersConstantsTest, BinaryOperationsOnConstantsOfEveryPair) {
  const int w = GetParam();
  for (Op op : kAllWordrefOps) {
    const bool predicate = wordref::is_predicate(op);
    for (std::uint64_t x = 0; x <= wordref::mask(w); x++) {
      for (std::uint64_t y = 0; y <= wordref::mask(w); y++) {
        // Zero divisors are included here and nothing is skipped, so this is where the results of
        // dividing by zero are held against the reference.
        node_ptr r = build(op, constant(x, w), constant(y, w));
        std::vector<Val> bits = eval_result(r, predicate);
        auto expected = [&](int) { return wordref::reference(op, x, y, w); };
        // Constant operands leave nothing to assign, so there is one lane, and expected ignores
        // its number. The first mismatch ends the test, which keeps one broken builder from
        // flooding the log.
        ASSERT_EQ(wordref::compare(bits.data(), static_cast<int>(bits.size()), 1, expected), "")
            << wordref::name(op) << " " << x << ", " << y << " on " << w << " bits: " << text(r);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WordBuildersConstantsTest, ::testing::Values(4, 5));

TEST_F(WordBuildersTest, UnaryMinusAndNotUnderEveryAssignment) {
  for (int w : {4, 5}) {
    node_ptr a = symbolic("a", w, 0);
    std::vector<Val> neg = eval_result(node_word_uminus(a, env), false);
    std::vector<Val> inv = eval_result(node_word_not(a, env), false);
    // One operand means 2^w assignments. With w = 4 and n = 3, negation must give -3 & 15 = 13 and
    // inversion ~3 & 15 = 12.
    const int lanes = 1 << w;
    EXPECT_EQ(
        wordref::compare(neg.data(), w, lanes, [&](int n) { return wordref::Result((0 - n) & wordref::mask(w)); }), "");
    EXPECT_EQ(wordref::compare(inv.data(), w, lanes, [&](int n) { return wordref::Result(~n & wordref::mask(w)); }),
              "");
  }
}

TEST_F(WordBuildersTest, ShowCases) {
  // 1111 + 0001 loses its carry.
  EXPECT_EQ(node_word_plus(constant(15, 4), constant(1, 4), env), constant(0, 4));
  EXPECT_EQ(node_word_unsigned_less(constant(3, 4), constant(5, 4), env), T());
  EXPECT_EQ(node_word_signed_less(constant(8, 4), constant(0, 4), env), T());  // -8 < 0
  node_ptr rem = Nil;
  // As signed 4-bit words 9 is -7 and 13 is -3: the quotient is rounded towards zero, and the
  // remainder takes the sign of the dividend.
  EXPECT_EQ(node_word_signed_divide_reminder_simple(constant(9, 4), constant(2, 4), &rem, env), constant(13, 4));
  EXPECT_EQ(rem, constant(15, 4));  // -7 = -3 * 2 + -1
  // A zero divisor makes every bit of both results the failure node.
  node_ptr q = node_word_unsigned_divide_reminder(constant(13, 4), constant(0, 4), &rem, env);
  for (node_ptr word : {q, rem}) {
    // car of a word is its list of bits, which ends in Nil; each bit has to be checked, since a
    // failure in one says nothing about the others.
    for (node_ptr l = car(word); l != Nil; l = cdr(l))
      EXPECT_TRUE(is_failure(car(l), "Division by zero")) << text(car(l));
  }
  // The signed division has to give the same failures in both results.
  q = node_word_signed_divide_reminder_simple(constant(5, 4), constant(0, 4), &rem, env);
  for (node_ptr word : {q, rem}) {
    for (node_ptr l = car(word); l != Nil; l = cdr(l))
      EXPECT_TRUE(is_failure(car(l), "Division by zero")) << text(car(l));
  }
}

TEST_F(WordBuildersTest, SelectionExtensionAndConcatenation) {
  node_ptr a = symbolic("a", 8, 0);
  // The range is written high to low with both ends included, so 5:2 takes four bits, a2 to a5.
  node_ptr sel = node_word_selection(a, NodeMgr_find_node(nodes, COLON, num(5), num(2)), env);
  EXPECT_EQ(node_word_get_width(sel), 4);
  array_t* bits = node_word_to_array(sel);
  for (int k = 0; k < 4; k++) EXPECT_EQ(array_fetch(node_ptr, bits, k), atom("a" + std::to_string(k + 2)));
  array_free(bits);

  node_ptr b = symbolic("b", 3, 8);
  node_ptr ext = node_word_extend(b, num(2), true, env);
  node_ptr uext = node_word_extend(b, num(2), false, env);
  EXPECT_EQ(node_word_get_width(ext), 5);
  // The list inside a word starts with the most significant bit, the reverse of the array that
  // node_word_to_array fills. The head is therefore the sign copy here and a plain zero in the
  // unsigned extension.
  EXPECT_EQ(car(car(ext)), atom("b2"));  // copies of the sign bit on top
  EXPECT_EQ(car(car(uext)), F());
  node_ptr cat = node_word_concat(b, a, env);
  EXPECT_EQ(node_word_get_width(cat), 11);
  EXPECT_EQ(car(car(cat)), atom("b2"));  // the first operand is the high part
  // On a word of several bits the cast gives the top one.
  EXPECT_EQ(node_word_cast_bool(cat, env), atom("b2"));
  // Word constants select into word constants.
  node_ptr c = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                 reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, 0xb4, 8)), Nil);
  node_ptr csel = node_word_selection(c, NodeMgr_find_node(nodes, COLON, num(5), num(2)), env);
  // This must stop the test on a mismatch, because the next line reads car as a word number, which
  // holds for this node type only.
  ASSERT_EQ(node_get_type(csel), NUMBER_UNSIGNED_WORD);
  // 0xb4 is 10110100, and its bits 5 to 2 are 1101, which is 0xd.
  EXPECT_EQ(WordNumber_get_unsigned_value(WORD_NUMBER(car(csel))), 0xdu);
  // Equal builds give the same node: lists of the adder are hash-consed.
  EXPECT_EQ(node_word_plus(a, a, env), node_word_plus(a, a, env));
}

TEST_F(WordBuildersTest, AnOperandThatIsNoWordIsAnInternalFault) {
  // num(3) is a number node without a width. The builder does not convert it but ends the process
  // with status 4, which the exit check observes in a child process.
  EXPECT_EXIT(node_word_plus(num(3), constant(1, 4), env), testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
