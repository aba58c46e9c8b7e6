// Booleanisation checked by brute force: under every assignment of the
// encoding's bits, the booleanised expression evaluated on the bits equals
// the scalar expression evaluated on the values those bits encode, with
// the constant-expression operators for booleans, integers and symbols and
// word-number arithmetic for words. Every word operator, shift, rotation,
// extension, resizing and cast is checked exhaustively for widths 1 to 4;
// random expressions mix booleans, enumerations, ranges and words.
#include <functional>
#include <random>
#include <set>

#include "beval_fixture.h"
#include "checker/core/dd/operators.h"
#include "teld_test_join.h"

namespace {

// The work is done by check(): it parses a text, booleanises it and evaluates the result once over
// masks that hold all assignments together. Then it goes through the assignments one by one, turns
// the bits into values with value_of(), runs eval() on the unbooleanised expression and compares
// bit by bit.
class BEvalDifferentialTest : public BEvalTest {
 protected:
  // The loops add sixteen word variables named by sign, width and letter, such as "s3b : signed
  // word[3]", which wvar() spells the same way. Several ranges and enumerations have a size that
  // is no power of two, so some of their bit patterns are spare.
  void SetUp() override {
    BEvalTest::SetUp();
    std::string model =
        "MODULE main\nVAR\n  b1 : boolean; b2 : boolean;\n"
        "  e3 : {r, g, y}; e4 : {p0, p1, p2, p3}; e5 : {q0, q1, q2, q3, q4};\n"
        "  x : 0..4; z : -1..2; n : 0..5; k : unsigned word[2];\n";
    for (int w = 1; w <= 4; w++) {
      for (const char* s : {"u", "s"}) {
        for (const char* v : {"a", "b"}) {
          model += std::string("  ")
                       .append(s)
                       .append(std::to_string(w))
                       .append(v)
                       .append(" : ")
                       .append(*s == 'u' ? "unsigned" : "signed")
                       .append(" word[")
                       .append(std::to_string(w))
                       .append("];\n");
        }
      }
    }
    build(model);
  }

  // ---- Variables and assignments ---------------------------------------------------
  struct DiffVar {
    node_ptr name;
    // Selects how value_of() reads the bits; is_signed has a meaning for words only, and encoding
    // stays null for booleans.
    int kind;  // 0 boolean, 1 word, 2 scalar
    bool is_signed = false;
    node_ptr encoding = nullptr;  // words and scalars
    std::vector<node_ptr> bits;   // least significant first for words
    // Bit i of the variable is bit offset + i of the index. With two variables of three bits at
    // offsets 0 and 3, index 43 (101011) gives the first 011 and the second 101. The offset is 0
    // until check() sets it.
    int offset = 0;               // of its first bit in an assignment index
  };

  // The variables the expression names (current state).
  void collect_vars(node_ptr e, std::vector<DiffVar>* vars) {
    if (e == Nil) return;
    const int kind = node_get_type(e);
    // These leaves hold numbers, strings or word values rather than child nodes, so the walk must
    // stop before it takes their car and cdr.
    if (kind == NUMBER || kind == NUMBER_UNSIGNED_WORD || kind == NUMBER_SIGNED_WORD || kind == ATOM ||
        kind == FAILURE) {
      return;
    }
    if (kind == DOT && SymbTable_is_symbol_var(st, e)) {
      // A variable named twice, as in "x * x", must get one set of bits; a second entry would let
      // its two uses take different values.
      for (const DiffVar& v : *vars) {
        if (v.name == e) return;
      }
      DiffVar v;
      v.name = e;
      SymbType_ptr t = SymbTable_get_var_type(st, e);
      if (SymbType_is_boolean(t)) {
        v.kind = 0;
        // A boolean variable is its own single bit.
        v.bits = {e};
      } else if (SymbType_is_word(t)) {
        v.kind = 1;
        v.is_signed = SymbType_is_signed_word(t);
        v.encoding = BoolEnc_get_var_encoding(bool_enc, e);
        v.bits = word_bits(v.encoding);
      } else {
        v.kind = 2;
        v.encoding = BoolEnc_get_var_encoding(bool_enc, e);
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, e);
        ListIter it;
        NODE_LIST_FOREACH(bits, it) v.bits.push_back(static_cast<node_ptr>(NodeList_get_elem_at(bits, it)));
        // The list belongs to this function once it is returned, but the bit nodes in it live on
        // and stay in v.bits.
        NodeList_destroy(bits);
      }
      vars->push_back(v);
      return;
    }
    if (kind == DOT) return;  // a constant
    // The left side goes first, so variables are stored in order of first appearance, and check()
    // hands out the offsets in that order.
    collect_vars(car(e), vars);
    collect_vars(cdr(e), vars);
  }

  // The value the variable has under the assignment.
  node_ptr value_of(const DiffVar& v, int index) {
    // Looks up the position of a bit node within this variable and reads that bit of the index. A
    // node that is not among the variable's bits fails the test instead of silently counting as 0.
    auto bit = [&](node_ptr b) {
      for (size_t i = 0; i < v.bits.size(); i++) {
        if (v.bits[i] == b) return ((index >> (v.offset + static_cast<int>(i))) & 1) != 0;
      }
      ADD_FAILURE() << "a bit of no variable: " << text_of(b);
      return false;
    };
    if (v.kind == 0) return bit(v.bits[0]) ? T() : F();
    if (v.kind == 1) {
      unsigned long long value = 0;
      for (size_t i = 0; i < v.bits.size(); i++) {
        if (bit(v.bits[i])) value |= 1ULL << i;
      }
      const int width = static_cast<int>(v.bits.size());
      // A signed word is handed on as its raw pattern: 101 in width 3 goes to sword() as 5, not as
      // -3.
      return v.is_signed ? sword(static_cast<long long>(value), width) : uword(value, width);
    }
    // The encoding is a tree of IFTHENELSE nodes with a single bit as each condition, the chosen
    // value in cdr(car(t)) and the rest in cdr(t). Walking down ends at a value for spare patterns
    // too, so several patterns may mean the same value.
    node_ptr t = v.encoding;
    while (node_get_type(t) == IFTHENELSE) t = bit(car(car(t))) ? cdr(car(t)) : cdr(t);
    return t;
  }

  // ---- The scalar evaluator -----------------------------------------------------------
  // Null stands for a failure (division by zero, an amount out of range).
  node_ptr wnode(int kind, WordNumber_ptr w) { return node(kind, reinterpret_cast<node_ptr>(w)); }
  // Valid only for nodes that is_wc() accepts, since the car of other kinds is no word number;
  // wnode() is the way back.
  static WordNumber_ptr wn(node_ptr n) { return WORD_NUMBER(car(n)); }
  static bool is_wc(node_ptr n) {
    return node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD;
  }
  node_ptr truth(bool b) { return b ? T() : F(); }
  // Reads any constant as an integer. Booleans count as 1 and 0, and the kind of a word decides
  // its sign: the pattern 101 is 5 as unsigned and -3 as signed. Anything else has to be an
  // integer node.
  int num_value(node_ptr n) {
    if (is_wc(n)) {
      return node_get_type(n) == NUMBER_SIGNED_WORD ? static_cast<int>(WordNumber_get_signed_value(wn(n)))
                                                    : static_cast<int>(WordNumber_get_unsigned_value(wn(n)));
    }
    if (n == T()) return 1;
    if (n == F()) return 0;
    return node_get_int(n);
  }

  // Returns the constant that the expression has under the given values, or Nil on failure, which
  // each operator passes up. Truth values are compared by node identity, so results have to be the
  // very nodes of T() and F().
  node_ptr eval(node_ptr e, const std::map<node_ptr, node_ptr>& values) {
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE:
      case FALSE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case ATOM:
        return e;
      case DOT: {
        auto it = values.find(e);
        // A name without a value is an enumeration constant such as r and stands for itself.
        return it != values.end() ? it->second : e;
      }
      case NOT: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        // On a word NOT inverts each bit; on a boolean it is the logical negation. UMINUS below
        // makes the same split between words and integers.
        return is_wc(a) ? wnode(node_get_type(a), WordNumberMgr_not(words, wn(a))) : node_not(a, Nil, env);
      }
      case UMINUS: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        return is_wc(a) ? wnode(node_get_type(a), WordNumberMgr_unary_minus(words, wn(a)))
                        : node_unary_minus(a, Nil, env);
      }
      case CASE:
      case IFTHENELSE: {
        node_ptr c = eval(car(car(e)), values);
        if (c == Nil) return Nil;
        // Only the chosen branch is evaluated, so a division by zero in the other one does not
        // make the whole expression fail.
        return eval(c == T() ? cdr(car(e)) : cdr(e), values);
      }
      case FAILURE:
        // Reached when no condition of a case held before it.
        return Nil;
      case CAST_WORD1: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        return uword(a == T() ? 1 : 0, 1);
      }
      case CAST_BOOL: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        return truth(!WordNumber_is_zero(wn(a)));
      }
      case CAST_SIGNED:
      case CAST_UNSIGNED: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        // The cast keeps the word number and changes only the kind of the node: unsigned 3 in two
        // bits becomes signed -1.
        return wnode(kind == CAST_SIGNED ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, wn(a));
      }
      case CAST_TOINT: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        return number(num_value(a));
      }
      case EXTEND: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        // The amount is read straight from the node and not evaluated, so it must be a literal
        // number, as must the target width of WRESIZE and the bounds of BIT_SELECTION.
        const int by = node_get_int(cdr(e));
        return wnode(node_get_type(a), node_get_type(a) == NUMBER_SIGNED_WORD
                                           ? WordNumberMgr_signed_extend(words, wn(a), by)
                                           : WordNumberMgr_unsigned_extend(words, wn(a), by));
      }
      case WRESIZE: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        const int to = node_get_int(cdr(e));
        const int from = WordNumber_get_width(wn(a));
        const bool is_signed = node_get_type(a) == NUMBER_SIGNED_WORD;
        // Equal widths come here too and extend by 0, which leaves the shrinking code below with a
        // target smaller than the source.
        if (to >= from) {
          return wnode(node_get_type(a), is_signed ? WordNumberMgr_signed_extend(words, wn(a), to - from)
                                                   : WordNumberMgr_unsigned_extend(words, wn(a), to - from));
        }
        // Signed words keep their sign bit above the lowest bits.
        long long v = num_value(a);
        // Shrinking signed -6 (1010) to three bits keeps the two lowest bits, 10, and sets the
        // sign bit above them: 110, which is -2. Plain truncation would give 010. For a target of
        // one bit the mask is 0 and the sign alone remains.
        unsigned long long low = static_cast<unsigned long long>(v) & ((1ULL << (to - 1)) - 1);
        if (!is_signed) return uword(static_cast<unsigned long long>(v) & ((1ULL << to) - 1), to);
        const unsigned long long sign = v < 0 ? 1ULL << (to - 1) : 0;
        return sword(static_cast<long long>(low | sign), to);
      }
      case BIT_SELECTION: {
        node_ptr a = eval(car(e), values);
        if (a == Nil) return Nil;
        // A selection is unsigned even when it is taken from a signed word.
        return wnode(NUMBER_UNSIGNED_WORD,
                     WordNumberMgr_bit_select(words, wn(a), node_get_int(car(cdr(e))), node_get_int(cdr(cdr(e)))));
      }
      case UNION:
        return node_union(eval(car(e), values), eval(cdr(e), values), env);
      default:
        break;
    }
    node_ptr a = eval(car(e), values);
    node_ptr b = eval(cdr(e), values);
    // The remaining operators need both operands: "FALSE & (1 / 0 = 1)" counts as a failure here,
    // although its left side would settle it. Such an assignment is left out of the comparison.
    if (a == Nil || b == Nil) return Nil;
    if (kind == LSHIFT || kind == RSHIFT || kind == LROTATE || kind == RROTATE) {
      const int amount = num_value(b);
      const int width = WordNumber_get_width(wn(a));
      // An amount equal to the width is accepted, a larger one is not. With n in 0..5 and a word
      // of two bits, the amounts 3 to 5 give Nil.
      if (amount < 0 || amount > width) return Nil;
      WordNumber_ptr w = wn(a);
      const int ak = node_get_type(a);
      switch (kind) {
        case LSHIFT:
          return wnode(ak, WordNumberMgr_left_shift(words, w, amount));
        case RSHIFT:
          return wnode(ak, ak == NUMBER_SIGNED_WORD ? WordNumberMgr_signed_right_shift(words, w, amount)
                                                    : WordNumberMgr_unsigned_right_shift(words, w, amount));
        case LROTATE:
          return wnode(ak, WordNumberMgr_left_rotate(words, w, amount));
        default:
          return wnode(ak, WordNumberMgr_right_rotate(words, w, amount));
      }
    }
    if (is_wc(a) || is_wc(b)) {
      // A boolean that meets a word is taken as an unsigned word of one bit.
      if (!is_wc(a)) a = uword(a == T() ? 1 : 0, 1);
      if (!is_wc(b)) b = uword(b == T() ? 1 : 0, 1);
      WordNumber_ptr x = wn(a);
      WordNumber_ptr y = wn(b);
      // The left operand alone decides between signed and unsigned rules and gives most results
      // their kind, so both operands are expected to have the same sign.
      const int ak = node_get_type(a);
      const bool u = ak == NUMBER_UNSIGNED_WORD;
      switch (kind) {
        case EQUAL:
        case EQDEF:
          return truth(WordNumber_equal(x, y));
        case NOTEQUAL:
          return truth(WordNumber_not_equal(x, y));
        case LT:
          return truth(u ? WordNumber_unsigned_less(x, y) : WordNumber_signed_less(x, y));
        case GT:
          return truth(u ? WordNumber_unsigned_greater(x, y) : WordNumber_signed_greater(x, y));
        case LE:
          return truth(u ? WordNumber_unsigned_less_or_equal(x, y) : WordNumber_signed_less_or_equal(x, y));
        case GE:
          return truth(u ? WordNumber_unsigned_greater_or_equal(x, y) : WordNumber_signed_greater_or_equal(x, y));
        case AND:
          return wnode(ak, WordNumberMgr_and(words, x, y));
        case OR:
          return wnode(ak, WordNumberMgr_or(words, x, y));
        case XOR:
          return wnode(ak, WordNumberMgr_xor(words, x, y));
        case XNOR:
          return wnode(ak, WordNumberMgr_xnor(words, x, y));
        case IFF:
          return wnode(ak, WordNumberMgr_iff(words, x, y));
        case IMPLIES:
          return wnode(ak, WordNumberMgr_implies(words, x, y));
        case PLUS:
          return wnode(ak, WordNumberMgr_plus(words, x, y));
        case MINUS:
          return wnode(ak, WordNumberMgr_minus(words, x, y));
        case TIMES:
          return wnode(ak, WordNumberMgr_times(words, x, y));
        case DIVIDE:
          // Has to be tested before the division; the Nil makes check() pass over this assignment.
          if (WordNumber_is_zero(y)) return Nil;
          return wnode(ak, u ? WordNumberMgr_unsigned_divide(words, x, y) : WordNumberMgr_signed_divide(words, x, y));
        case MOD:
          if (WordNumber_is_zero(y)) return Nil;
          return wnode(ak, u ? WordNumberMgr_unsigned_mod(words, x, y) : WordNumberMgr_signed_mod(words, x, y));
        case CONCATENATION:
          // Joined words are unsigned whatever the operands were.
          return wnode(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(words, x, y));
        default:
          // Nil alone would look like an ordinary failure and be skipped, so a missing operator
          // has to fail the test explicitly.
          ADD_FAILURE() << "no word rule for kind " << kind;
          return Nil;
      }
    }
    node_ptr r = Nil;
    switch (kind) {
      case AND:
        r = node_and(a, b, env);
        break;
      case OR:
        r = node_or(a, b, env);
        break;
      case XOR:
        r = node_xor(a, b, env);
        break;
      case XNOR:
        // Built from the exclusive or and its negation.
        r = node_not(node_xor(a, b, env), Nil, env);
        break;
      case IFF:
        r = node_iff(a, b, env);
        break;
      case IMPLIES:
        r = node_implies(a, b, env);
        break;
      case EQUAL:
      case EQDEF:
        r = node_equal(a, b, env);
        break;
      case NOTEQUAL:
        r = node_not_equal(a, b, env);
        break;
      case LT:
        r = node_lt(a, b, env);
        break;
      case GT:
        r = node_gt(a, b, env);
        break;
      case LE:
        r = node_le(a, b, env);
        break;
      case GE:
        r = node_ge(a, b, env);
        break;
      case PLUS:
        r = node_plus(a, b, env);
        break;
      case MINUS:
        r = node_minus(a, b, env);
        break;
      case TIMES:
        r = node_times(a, b, env);
        break;
      case DIVIDE:
        r = node_divide(a, b, env);
        break;
      case MOD:
        r = node_mod(a, b, env);
        break;
      case SETIN:
        r = node_setin(a, b, env);
        break;
      case UNION:
        r = node_union(a, b, env);
        break;
      default:
        ADD_FAILURE() << "no rule for kind " << kind;
        return Nil;
    }
    // The operators on plain constants signal an error with a failure node; turning it into Nil
    // leaves callers a single case to test.
    return node_is_failure(r) ? Nil : r;
  }

  // ---- The comparison -----------------------------------------------------------------
  // Booleanises the expression of the text (with its top operator replaced
  // by `kind` when given: the grammar has no rotations) and compares it
  // with the scalar evaluation under every assignment of the bits of its
  // variables. Where the scalar value fails (division by zero, an amount
  // out of range) nothing is compared: the expression builder may fold a
  // failure branch away. Returns the number of assignments.
  int check(const std::string& text, int kind = 0) {
    SCOPED_TRACE(kind == 0 ? text : std::string(node_kind_name(kind)).append(" of ").append(text));
    node_ptr e = expr(text.c_str());
    // No comparison takes place for such a text. A caller that must know that one ran tests the
    // returned count, which is 0 on the early exits.
    if (e == Nil) return 0;
    if (kind != 0) e = node(kind, car(e), cdr(e));
    std::string report;
    node_ptr r = beval(e, &report);
    if (r == Nil) {
      ADD_FAILURE() << "booleanisation failed: " << report;
      return 0;
    }
    std::vector<DiffVar> vars;
    collect_vars(e, &vars);
    int total = 0;
    for (DiffVar& v : vars) {
      // Gives each variable its own range of index bits, one after the other, so that counting
      // from 0 to count - 1 visits each combination once.
      v.offset = total;
      total += static_cast<int>(v.bits.size());
    }
    // Ten bits mean 1024 assignments, the most that one call handles. The random test counts the
    // bits beforehand to stay below this failure.
    if (total > 10) {
      ADD_FAILURE() << "too many bits: " << total;
      return 0;
    }
    const int count = 1 << total;
    std::map<node_ptr, Mask> leaves;
    for (const DiffVar& v : vars) {
      for (size_t i = 0; i < v.bits.size(); i++) {
        Mask m;
        for (int a = 0; a < count; a++) {
          // Position a of a mask tells whether the bit is 1 under assignment a. For the bit at
          // position 1 of a three-bit index the positions 2, 3, 6 and 7 are set. One pass over the
          // result then covers all assignments.
          if ((a >> (v.offset + static_cast<int>(i))) & 1) m.set(a);
        }
        leaves[v.bits[i]] = m;
      }
    }
    MaskEval me(em, leaves);
    const bool is_word = node_get_type(r) == UNSIGNED_WORD || is_wc(r);
    std::vector<Value> bit_values;
    if (is_word) {
      // A result folded to a word constant has no bit list yet; it is expanded so that both forms
      // are compared in the same way.
      node_ptr w = is_wc(r) ? node_word_create_from_wordnumber(wn(r), env) : r;
      for (node_ptr b : word_bits(w)) bit_values.push_back(me.eval(b));
    } else {
      bit_values.push_back(me.eval(r));
    }
    // A node that is neither an operator known to the evaluator nor a bit of the collected
    // variables makes the masks meaningless, so the comparison ends here.
    for (node_ptr u : me.unknown) ADD_FAILURE() << "unexpected node in the result: " << text_of(u);
    if (!me.unknown.empty()) return 0;

    int failures = 0;
    // The limit is looked at between assignments, so one wrong word may still report several of
    // its bits.
    for (int a = 0; a < count && failures < 3; a++) {
      std::map<node_ptr, node_ptr> values;
      for (const DiffVar& v : vars) values[v.name] = value_of(v, a);
      node_ptr expected = eval(e, values);
      // Names the values of all variables for a message; it is called only when a bit differs.
      auto where = [&] {
        std::string s;
        for (const DiffVar& v : vars) s += text_of(v.name) + "=" + text_of(values[v.name]) + " ";
        return s;
      };
      if (expected == Nil) continue;
      std::vector<bool> want;
      if (is_wc(expected)) {
        for (int i = 0; i < WordNumber_get_width(wn(expected)); i++)
          want.push_back(WordNumber_get_bit(wn(expected), i));
      } else {
        // Any value that is not a word is taken as a boolean. An integer or a symbol at the top
        // would read as false, which is why callers wrap those in a comparison, as in "toint(u2a)
        // = 3".
        want.push_back(expected == T());
      }
      if (want.size() != bit_values.size()) {
        ADD_FAILURE() << "width " << bit_values.size() << " instead of " << want.size();
        return 0;
      }
      for (size_t i = 0; i < want.size(); i++) {
        // A failure bit is an error even if the truth bit happens to match, since the scalar side
        // has a proper value at this point.
        if (bit_values[i].fail.get(a) || bit_values[i].truth.get(a) != want[i]) {
          ADD_FAILURE() << "bit " << i << " is "
                        << (bit_values[i].fail.get(a)    ? "a failure"
                            : bit_values[i].truth.get(a) ? "1"
                                                         : "0")
                        << " instead of " << want[i] << " under " << where() << "(scalar " << text_of(expected) << ")";
          failures++;
        }
      }
    }
    // Assignments that were skipped because the scalar value fails are part of this number.
    return count;
  }

  static std::string wvar(bool is_signed, int width, const char* which) {
    return std::string(is_signed ? "s" : "u").append(std::to_string(width)).append(which);
  }
  // A literal carries only a magnitude, so a negative value is written as a negated literal: -4 in
  // width 3 becomes "(-0sd3_4)". The parentheses keep the minus sign attached when the text is put
  // into a larger expression.
  static std::string wconst(bool is_signed, int width, long long v) {
    if (is_signed && v < 0) {
      return std::string("(-0sd").append(std::to_string(width)).append("_").append(std::to_string(-v)).append(")");
    }
    return std::string(is_signed ? "0sd" : "0ud").append(std::to_string(width)).append("_").append(std::to_string(v));
  }
};

// ---- Exhaustive word operations -----------------------------------------------------

class BEvalWordsExhaustiveTest : public BEvalDifferentialTest, public ::testing::WithParamInterface<int> {};

// At width 4 two variables make eight bits, so each operator is compared under 256 assignments.
TEST_P(BEvalWordsExhaustiveTest, OperatorsOverTwoWordVariables) {
  const int w = GetParam();
  for (bool sg : {false, true}) {
    const std::string a = wvar(sg, w, "a");
    const std::string b = wvar(sg, w, "b");
    for (const char* op :
         {"+", "-", "*", "/", "mod", "&", "|", "xor", "xnor", "->", "<->", "<", "<=", ">", ">=", "=", "!=", "::"}) {
      check("(" + a + " " + op + " " + b + ")");
    }
    check("!" + a);
    check("-" + a);
    // A constant on one side: folded where both are constants, bits otherwise.
    check("(" + a + " + " + wconst(sg, w, 1) + ")");
    // Both factors are constants, so the product can be folded before it meets the variable:
    // "(0ud3_1 * 0ud3_1 = u3a)" for width 3.
    check(std::string("(")
              .append(wconst(sg, w, 1))
              .append(" * ")
              .append(wconst(sg, w, w == 1 ? 0 : 1))
              .append(" = ")
              .append(a)
              .append(")"));
  }
}

TEST_P(BEvalWordsExhaustiveTest, ShiftsAndRotations) {
  const int w = GetParam();
  for (bool sg : {false, true}) {
    const std::string a = wvar(sg, w, "a");
    for (int kind : {LSHIFT, RSHIFT, LROTATE, RROTATE}) {
      // The text is written with "<<" for all four kinds, and check() puts the wanted kind in
      // place of the top operator.
      auto apply = [&](const std::string& amount) { check("(" + a + " << " + amount + ")", kind); };
      apply("n");  // an integer amount, 0 to 5
      apply("k");  // an unsigned two-bit amount word
      // Runs up to and including w, the largest amount that eval() accepts. Each amount is tried
      // as an integer and as a word of three bits, which has room for the largest width of 4.
      for (int c = 0; c <= w; c++) {
        apply(std::to_string(c));
        apply(wconst(false, 3, c));
      }
    }
  }
}

TEST_P(BEvalWordsExhaustiveTest, ExtensionResizingSelectionAndCasts) {
  const int w = GetParam();
  for (bool sg : {false, true}) {
    const std::string a = wvar(sg, w, "a");
    for (int by = 0; by <= 2; by++) check("extend(" + a + ", " + std::to_string(by) + ")");
    // Targets from 1 to 5 cover equal and larger widths for each parameter, and smaller ones
    // wherever w is above 1.
    for (int to = 1; to <= 5; to++) check("resize(" + a + ", " + std::to_string(to) + ")");
    // Tries each range with the low bound not above the high one, ten of them for four bits.
    for (int hi = 0; hi < w; hi++) {
      for (int lo = 0; lo <= hi; lo++) check(a + "[" + std::to_string(hi) + ":" + std::to_string(lo) + "]");
    }
    check(std::string(sg ? "unsigned(" : "signed(") + a + ")");
    check(std::string(sg ? "signed(unsigned(" : "unsigned(signed(") + a + "))");
    // The bounds of the word's values: for width 3 they are -4 and 3 when signed, 0 and 7 when
    // unsigned. The loop compares the integer with each value in turn, as check() needs a boolean
    // at the top.
    const long long low = sg ? -(1LL << (w - 1)) : 0;
    const long long high = sg ? (1LL << (w - 1)) - 1 : (1LL << w) - 1;
    for (long long v = low; v <= high; v++) check("toint(" + a + ") = " + std::to_string(v));
    check("(" + a + " = " + wconst(sg, w, 0) + ") = b1");
  }
  // These two casts work with a single bit, so running them for one parameter is enough.
  if (w == 1) {
    check("word1(b1 & b2)");
    check("bool(u1a) xor b1");
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, BEvalWordsExhaustiveTest, ::testing::Values(1, 2, 3, 4));

// ---- Random expressions --------------------------------------------------------------

// Sums and products of ranges compared: the word circuits over the
// ranges' bits, on every assignment of the bits (the ones no value uses
// included), against the scalar evaluation.
TEST_F(BEvalDifferentialTest, RangeSumsAndProductsComparedAsWords) {
  for (const char* text : {"(x * n = 6)", "(x + n < 7)", "(x * n >= x + n)", "(x * x + 1 = n)", "(2 * x + n > 8)",
                           "(x * n != n + 2)", "(x + 3 <= n * 2)", "(x * n * n = 0)", "(n + x * 4 = 19)"}) {
    // The count is tested so that a text which does not parse cannot pass unnoticed. The last
    // text, "(n + x * 4 = 19)", is true for x = 4 and n = 3 alone.
    EXPECT_GT(check(text), 0);
  }
}

// The generators return model text and call one another with a depth that falls by one each time;
// at depth 0 they return a name or a constant, so they end. The texts must be well typed, which is
// why words are generated for a requested sign and width.
class BEvalRandomTest : public BEvalDifferentialTest {
 protected:
  // Yields 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  template <typename... T>
  std::string one(T... options) {
    // All options are built before one is chosen, so a random draw inside an argument happens even
    // if that option is not taken.
    const std::string all[] = {options...};
    return all[pick(static_cast<int>(sizeof...(options)))];
  }

  std::string gen_bool(int d) {
    // Stops early in about a quarter of the calls, which varies the size of the expressions.
    if (d == 0 || pick(4) == 0) return one("b1", "b2", "TRUE", "FALSE", "(e3 = r)", "(x = 2)");
    switch (pick(14)) {
      case 0:
        return "!" + gen_bool(d - 1);
      case 1:
        return teld_join(
            {"(", gen_bool(d - 1), one(" & ", " | ", " xor ", " xnor ", " -> ", " <-> "), gen_bool(d - 1), ")"});
      case 2:
        return teld_join({"(", gen_int(d - 1), one(" < ", " <= ", " > ", " >= ", " = ", " != "), gen_int(d - 1), ")"});
      case 3:
        return teld_join({"(", gen_sym(d - 1), one(" = ", " != "), gen_sym(d - 1), ")"});
      case 4:
        return teld_join({"(e5 ", one("= ", "!= "), one("q0", "q2", "q4"), ")"});
      case 5:
        return "(e4 in " + one("{p0, p3}", "{p1}", "{p0, p1, p2}") + ")";
      case 6:
        return "(x in {1, 3})";
      case 7: {
        // Sign and width are drawn once and used for both sides, since the two words compared must
        // have the same type.
        const bool sg = pick(2) == 1;
        const int w = 1 + pick(3);
        return teld_join({"(", gen_word(sg, w, d - 1), one(" < ", " <= ", " > ", " >= ", " = ", " != "),
                          gen_word(sg, w, d - 1), ")"});
      }
      case 8:
        return teld_join({"case ", gen_bool(d - 1), " : ", gen_bool(d - 1), "; TRUE : ", gen_bool(d - 1), "; esac"});
      case 9:
        return teld_join({"(", gen_bool(d - 1), " ? ", gen_bool(d - 1), " : ", gen_bool(d - 1), ")"});
      case 10:
        return teld_join({"(", gen_bool(d - 1), " = ", gen_bool(d - 1), ")"});
      case 11:
        return "bool(" + gen_word(false, 1, d - 1) + ")";
      case 12:
        return teld_join({"(z ", one("= ", "< "), gen_int(d - 1), ")"});
      default:
        return teld_join({"(", gen_sym(d - 1), " = ", one("r", "g", "y"), ")"});
    }
  }
  std::string gen_int(int d) {
    if (d == 0 || pick(3) == 0) return one("x", "z", "0", "1", "2", "3");
    switch (pick(6)) {
      case 0:
        return teld_join({"(", gen_int(d - 1), one(" + ", " - ", " * "), gen_int(d - 1), ")"});
      case 1:
        // The divisors are constants other than zero, so the division itself cannot fail here,
        // though its operand may.
        return teld_join({"(", gen_int(d - 1), one(" mod 2", " / 2", " mod 3"), ")"});
      case 2:
        return teld_join({"case ", gen_bool(d - 1), " : ", gen_int(d - 1), "; TRUE : ", gen_int(d - 1), "; esac"});
      case 3:
        return "toint(" + gen_word(pick(2) == 1, 1 + pick(2), d - 1) + ")";
      case 4:
        return "(- " + gen_int(d - 1) + ")";
      default:
        return one("x", "z");
    }
  }
  std::string gen_sym(int d) {
    // Stays with e3 and its three values, so any two results can be compared with each other.
    if (d == 0 || pick(2) == 0) return one("e3", "r", "g", "y");
    return teld_join({"case ", gen_bool(d - 1), " : ", gen_sym(d - 1), "; TRUE : ", gen_sym(d - 1), "; esac"});
  }
  // Each branch has to return a word of exactly the sign sg and the width w, because callers
  // combine the result with others of that type.
  std::string gen_word(bool sg, int w, int d) {
    if (d == 0 || pick(3) == 0) {
      if (pick(3) == 0) {
        const long long low = sg ? -(1LL << (w - 1)) : 0;
        const long long high = sg ? (1LL << (w - 1)) - 1 : (1LL << w) - 1;
        // For a signed width of 3 the draw is from eight numbers added to -4, which gives -4 to 3.
        return wconst(sg, w, low + pick(static_cast<int>(high - low + 1)));
      }
      return wvar(sg, w, "a");
    }
    switch (pick(12)) {
      case 0:
        return teld_join({"(", gen_word(sg, w, d - 1), one(" + ", " - ", " * ", " & ", " | ", " xor ", " xnor "),
                          gen_word(sg, w, d - 1), ")"});
      case 1:
        return one("!", "-") + gen_word(sg, w, d - 1);
      case 2:
        // A constant amount stays within 0 to w, but n and k may exceed the width; check() leaves
        // those assignments out.
        return teld_join(
            {"(", gen_word(sg, w, d - 1), one(" << ", " >> "), one("n", "k", std::to_string(pick(w + 1))), ")"});
      case 3:
        return teld_join(
            {"case ", gen_bool(d - 1), " : ", gen_word(sg, w, d - 1), "; TRUE : ", gen_word(sg, w, d - 1), "; esac"});
      case 4:
        return teld_join({"(", gen_bool(d - 1), " ? ", gen_word(sg, w, d - 1), " : ", gen_word(sg, w, d - 1), ")"});
      case 5:
        // Asks for the opposite sign and casts it back to the wanted one.
        return std::string(sg ? "signed(" : "unsigned(") + gen_word(!sg, w, d - 1) + ")";
      case 6:
        return "resize(" + gen_word(sg, 1 + pick(3), d - 1) + ", " + std::to_string(w) + ")";
      case 7:
        // No word is narrower than one bit, so width 1 is extended by 0, while larger widths start
        // one bit smaller and grow by 1.
        if (w == 1) return "extend(" + gen_word(sg, 1, d - 1) + ", 0)";
        return "extend(" + gen_word(sg, w - 1, d - 1) + ", 1)";
      case 8:
        if (sg) return "signed(" + gen_word(false, w, d - 1) + ")";
        // Takes the lowest w bits of a word one bit wider, but of no more than three bits, so for
        // w = 3 the whole word is selected. The result is unsigned, hence the separate branch for
        // signed words.
        return gen_word(pick(2) == 1, w + 1 > 3 ? 3 : w + 1, d - 1) + "[" + std::to_string(w - 1) + ":0]";
      case 9:
        // Joining needs at least two bits and gives an unsigned word. Width 3 is made of one bit
        // and two bits; unsigned width 1 uses word1 instead, and signed words are generated anew.
        if (sg || w == 1) return w == 1 && !sg ? "word1(" + gen_bool(d - 1) + ")" : gen_word(sg, w, d - 1);
        return teld_join({"(", gen_word(false, 1, d - 1), " :: ", gen_word(false, w - 1, d - 1), ")"});
      case 10:
        return teld_join({"(", gen_word(sg, w, d - 1), one(" / ", " mod "), gen_word(sg, w, d - 1), ")"});
      default:
        return wvar(sg, w, "a");
    }
  }

  // The fixed seed lets the same build generate the same expressions on each run, so a failing one
  // can be reproduced.
  std::mt19937 rng{20261217};
};

TEST_F(BEvalRandomTest, RandomExpressionsAgreeWithTheScalarEvaluation) {
  int checked = 0;
  // Rounds may be dropped below, so there are more of them than checks wanted; the loop ends after
  // 150 successful ones.
  for (int round = 0; round < 400 && checked < 150; round++) {
    const bool word_top = pick(4) == 0;
    const std::string text = word_top ? gen_word(pick(2) == 1, 1 + pick(3), 3) : gen_bool(3);
    node_ptr e = expr(text.c_str());
    if (e == Nil) continue;
    std::vector<DiffVar> vars;
    collect_vars(e, &vars);
    int bits = 0;
    for (const DiffVar& v : vars) bits += static_cast<int>(v.bits.size());
    // Dropped here because check() would report more than ten bits as a test failure.
    if (bits > 10) continue;
    if (check(text) > 0) checked++;
    // One failing expression is enough to study, and going on would bury its report.
    if (HasFailure()) break;
  }
  // Keeps the test from passing when nearly all expressions were dropped.
  EXPECT_GE(checked, 100);
}

}  // namespace
