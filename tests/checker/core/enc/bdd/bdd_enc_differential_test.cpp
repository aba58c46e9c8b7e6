// Random expressions over small-domain variables (booleans, an integer
// enumeration, a symbolic enumeration, an unsigned and a signed word) with
// case, arithmetic, comparisons, sets and next, evaluated to ADDs and
// checked against a direct evaluator under sampled legal assignments of
// the BDD variables.
#include <random>
#include <set>

#include "checker/core/enc/bdd/bdd_enc_fixture.h"

namespace {

// Generates random typed expressions and checks that the encoder and a small interpreter give them
// the same value. The test first samples assignments of the BDD variables that satisfy the masks,
// then builds expressions by recursive descent and turns each into an array of ADDs. For an
// assignment, the leaves of the variables' own arrays supply the inputs of the interpreter, and
// its answer is compared with the leaf of the expression's array. Generator, interpreter and type
// reader must agree on the shapes of nodes, so a new operator has to be added to all three.
enum DiffType { kBool, kInt, kSym, kWord3, kWord2s, kSet };

// A value of the direct evaluator. Words keep their bits as an unsigned
// number of width bits.
struct DiffVal {
  // The type tells which of the other fields counts: i for booleans (0 or 1), integers and words,
  // sym for symbolic constants, set for sets.
  DiffType type = kBool;
  long long i = 0;
  node_ptr sym = nullptr;
  std::set<long long> set;
};

// Meant for the two word types only; anything other than kWord3 is answered with 2.
int width_of(DiffType t) { return t == kWord3 ? 3 : 2; }
// Masking a negative number works on its two's-complement bits: at 3 bits -1 becomes 7, and 5 + 6
// = 11 becomes 3.
long long wrap(long long v, DiffType t) { return v & ((1LL << width_of(t)) - 1); }
// Expects a value that is already wrapped. At 2 bits the patterns 0, 1, 2, 3 read as 0, 1, -2, -1.
long long as_signed(long long v, DiffType t) {
  const int w = width_of(t);
  return v >= (1LL << (w - 1)) ? v - (1LL << w) : v;
}
bool is_word(DiffType t) { return t == kWord3 || t == kWord2s; }

class BddEncDifferentialTest : public BddEncTest {
 protected:
  void SetUp() override {
    BddEncTest::SetUp();
    b = var("b");
    c = var("c");
    e = var("e");
    s = var("s");
    w = var("w");
    u = var("u");
    SymbLayer_declare_state_var(model, b, boolean());
    SymbLayer_declare_input_var(model, c, boolean());
    SymbLayer_declare_state_var(model, e, enumeration({num(0), num(1), num(2)}));
    SymbLayer_declare_state_var(model, s, enumeration(values(3)));
    SymbLayer_declare_state_var(model, w, word(3));
    SymbLayer_declare_input_var(model, u, word(2, true));
    for (node_ptr v : values(3)) SymbLayer_declare_constant(model, v);
    commit();
    // The table pairs each leaf the generator can name with its type. It serves both the lookup of
    // operand types and the reading of values in the test. The inputs c and u have no entry under
    // next, so the generator must never build next(c) or next(u).
    vars = {{b, kBool},   {c, kBool},       {e, kInt},       {s, kSym},       {w, kWord3},
            {u, kWord2s}, {next(b), kBool}, {next(e), kInt}, {next(s), kSym}, {next(w), kWord3}};
  }

  node_ptr sword(long long value, int width) {
    // The value is cut to its width first, so a negative one is passed as its bit pattern: -2 at
    // width 2 is handed over as 2.
    return op(NUMBER_SIGNED_WORD, reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(
                                      words, static_cast<unsigned long long>(value) & ((1ULL << width) - 1), width)));
  }

  // ---- Generation --------------------------------------------------------------------
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  node_ptr gen(DiffType t, int depth) {
    // At depth 0 the test short-circuits and draws nothing; above it, one time in three the
    // expression ends early. Depth must not be negative, since only the value 0 stops the descent.
    const bool leaf = depth == 0 || pick(3) == 0;
    switch (t) {
      case kBool: {
        if (leaf) {
          static const int kLeaves = 5;
          switch (pick(kLeaves)) {
            case 0:
              return b;
            case 1:
              return c;
            case 2:
              return next(b);
            case 3:
              return T();
            default:
              return F();
          }
        }
        switch (pick(9)) {
          case 0:
            return op(NOT, gen(kBool, depth - 1));
          case 1: {
            static const int kOps[] = {AND, OR, XOR, XNOR, IMPLIES, IFF};
            return bin(kOps[pick(6)], kBool, depth - 1, kBool, depth - 1);
          }
          case 2: {
            static const DiffType kTypes[] = {kBool, kInt, kSym, kWord3, kWord2s};
            const DiffType ot = kTypes[pick(5)];
            // Both operands get the same type, which the interpreter relies on when it reads the
            // type from the left one alone.
            return bin(pick(2) == 0 ? EQUAL : NOTEQUAL, ot, depth - 1, ot, depth - 1);
          }
          case 3:
          case 4: {
            static const DiffType kTypes[] = {kInt, kWord3, kWord2s};
            const DiffType ot = kTypes[pick(3)];
            // This needs the four ordering operators to have consecutive codes starting at LT. Two
            // case labels lead here, so comparisons come up twice as often as a single case.
            return bin(LT + pick(4), ot, depth - 1, ot, depth - 1);
          }
          case 5:
            return bin(SETIN, kInt, depth - 1, kSet, depth - 1);
          case 6:
            // The depth is passed on whole because ite takes one off itself for the parts it
            // generates.
            return ite(kBool, depth);
          default:
            return bin(AND, kBool, depth - 1, kBool, depth - 1);
        }
      }
      case kInt: {
        if (leaf) {
          switch (pick(3)) {
            case 0:
              return e;
            case 1:
              return next(e);
            default:
              // Constants run from 0 to 3 while e stops at 2, so comparisons with a value outside
              // the domain of e occur as well.
              return num(pick(4));
          }
        }
        switch (pick(5)) {
          case 0:
            return bin(PLUS, kInt, depth - 1, kInt, depth - 1);
          case 1:
            return bin(MINUS, kInt, depth - 1, kInt, depth - 1);
          case 2:
            return bin(TIMES, kInt, depth - 1, kInt, depth - 1);
          case 3:
            return op(UMINUS, gen(kInt, depth - 1));
          default:
            return ite(kInt, depth);
        }
      }
      case kSym:
        if (leaf) {
          switch (pick(3)) {
            case 0:
              return s;
            case 1:
              return next(s);
            default:
              return atom(("v" + std::to_string(pick(3))).c_str());
          }
        }
        return ite(kSym, depth);
      case kWord3:
      case kWord2s: {
        const bool three = t == kWord3;
        if (leaf) {
          switch (pick(3)) {
            case 0:
              return three ? w : u;
            case 1:
              // u is an input without a next copy, so the signed type names u itself again.
              return three ? next(w) : u;
            default:
              // Both ranges cover the full width: 0..7 for three unsigned bits, and -2..1 for two
              // signed ones.
              return three ? uword(static_cast<unsigned>(pick(8)), 3) : sword(pick(4) - 2, 2);
          }
        }
        switch (pick(7)) {
          case 0:
            return bin(PLUS, t, depth - 1, t, depth - 1);
          case 1:
            return bin(MINUS, t, depth - 1, t, depth - 1);
          case 2:
            return bin(TIMES, t, depth - 1, t, depth - 1);
          case 3:
            return op(UMINUS, gen(t, depth - 1));
          case 4:
            return op(NOT, gen(t, depth - 1));
          case 5:
            // Words are combined with NOT, AND and OR only. operand_type looks for a word under
            // just these three, so another bitwise operator here would be read there as a boolean.
            return bin(pick(2) == 0 ? AND : OR, t, depth - 1, t, depth - 1);
          default:
            return ite(t, depth);
        }
      }
      case kSet:
        switch (pick(3)) {
          case 0: {
            const int lo = pick(3);
            // The upper bound is never below the lower one, so the range is not empty; the widest
            // reach is 2..4.
            return op(TWODOTS, num(lo), num(lo + pick(3)));
          }
          case 1: {
            // Sets can be asked for at depth 0, so the depth is clamped to keep the recursion from
            // going negative.
            node_ptr left = gen(kInt, depth > 0 ? depth - 1 : 0);
            return op(UNION, left, num(pick(4)));
          }
          default:
            // At depth 0 this can call itself again without getting shallower. It ends because
            // each round has a two in three chance of taking one of the other cases.
            return bin(UNION, kSet, depth > 0 ? depth - 1 : 0, kInt, 0);
        }
    }
    return nullptr;
  }

  // "c ? x : y" or "case c : x; d : y; TRUE : z; esac".
  node_ptr ite(DiffType t, int depth) {
    if (pick(2) == 0) {
      // Both forms put a COLON node of condition and value on the left and the remaining
      // alternatives on the right, which lets the interpreter treat them in one case.
      node_ptr branch = pair(kBool, t, depth - 1);
      return op(IFTHENELSE, branch, gen(t, depth - 1));
    }
    // The chain has to end in something, and a failure node marks that end. The branch before it
    // has the condition TRUE, so evaluation does not get this far.
    node_ptr failure =
        ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 0);
    node_ptr last = op(CASE, op(COLON, T(), gen(t, depth - 1)), failure);
    node_ptr first = pair(kBool, t, depth - 1);
    node_ptr second = pair(kBool, t, depth - 1);
    return op(CASE, first, op(CASE, second, last));
  }

  // Every draw in a statement of its own, left before right: operands are
  // evaluated in no fixed order, and an instance must not depend on the
  // compiler. kind is drawn by the caller.
  node_ptr bin(int kind, DiffType lt, int ldepth, DiffType rt, int rdepth) {
    node_ptr left = gen(lt, ldepth);
    return op(kind, left, gen(rt, rdepth));
  }
  // The COLON node "c : x" of a branch.
  node_ptr pair(DiffType ct, DiffType t, int depth) {
    node_ptr condition = gen(ct, depth);
    return op(COLON, condition, gen(t, depth));
  }

  // ---- The direct evaluator -------------------------------------------------------------
  DiffVal eval_direct(node_ptr x, DiffType t, const std::map<node_ptr, DiffVal>& values) {
    // The helpers build typed values. The word helper wraps on construction, so results stay
    // within their width and the operators below can compute freely in long long. The type t comes
    // from the caller, because a node such as AND looks the same for booleans and words.
    auto bv = [](bool v) {
      DiffVal r;
      r.type = kBool;
      r.i = v;
      return r;
    };
    auto iv = [](long long v) {
      DiffVal r;
      r.type = kInt;
      r.i = v;
      return r;
    };
    auto wv = [](long long v, DiffType ty) {
      DiffVal r;
      r.type = ty;
      r.i = wrap(v, ty);
      return r;
    };
    switch (node_get_type(x)) {
      case TRUE:
        return bv(true);
      case FALSE:
        return bv(false);
      case NUMBER:
        return iv(node_get_int(x));
      case ATOM: {
        DiffVal r;
        r.type = kSym;
        r.sym = x;
        return r;
      }
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        // Signed constants are read as unsigned too, since words are kept as bit patterns: -1 at
        // two bits is held as 3.
        return wv(static_cast<long long>(WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(x)))), t);
      case DOT:
      case NEXT:
        // Leaves are found by node identity, and next(b) is a key of its own beside b. A name that
        // is not in the table makes at() throw.
        return values.at(x);
      case NOT: {
        DiffVal a = eval_direct(car(x), t, values);
        // A boolean needs the logical not, as ~1 is -2 and would still count as true. For a word
        // the bitwise form is right once wrapped: ~5 at three bits gives 2.
        return t == kBool ? bv(!a.i) : wv(~a.i, t);
      }
      case AND:
      case OR:
      case XOR:
      case XNOR:
      case IMPLIES:
      case IFF: {
        DiffVal a = eval_direct(car(x), t, values);
        DiffVal d = eval_direct(cdr(x), t, values);
        long long r = 0;
        switch (node_get_type(x)) {
          case AND:
            r = a.i & d.i;
            break;
          case OR:
            r = a.i | d.i;
            break;
          case XOR:
            r = a.i ^ d.i;
            break;
          case XNOR:
          case IFF:
            r = ~(a.i ^ d.i);
            break;
          default:
            r = ~a.i | d.i;
            break;
        }
        // The complements above set all the high bits, so a boolean keeps only the lowest: for 1
        // IFF 1, ~(1 ^ 1) is -1 and & 1 gives 1. Words are cut to their width instead.
        return t == kBool ? bv(r & 1) : wv(r, t);
      }
      case EQUAL:
      case NOTEQUAL: {
        // The result is boolean, so t says nothing about the operands and their type is read from
        // the shape of the left one.
        const DiffType ot = operand_type(car(x));
        DiffVal a = eval_direct(car(x), ot, values);
        DiffVal d = eval_direct(cdr(x), ot, values);
        // Symbolic constants are compared as nodes. For words equal patterns mean equal values
        // whether signed or not, so no conversion is needed here.
        const bool same = ot == kSym ? a.sym == d.sym : a.i == d.i;
        return bv(node_get_type(x) == EQUAL ? same : !same);
      }
      case LT:
      case GT:
      case LE:
      case GE: {
        const DiffType ot = operand_type(car(x));
        DiffVal a = eval_direct(car(x), ot, values);
        DiffVal d = eval_direct(cdr(x), ot, values);
        // Order does depend on the sign: the two-bit patterns 3 and 1 are -1 and 1, so 3 < 1 holds
        // when signed and fails when unsigned.
        long long l = ot == kWord2s ? as_signed(a.i, ot) : a.i;
        long long r = ot == kWord2s ? as_signed(d.i, ot) : d.i;
        switch (node_get_type(x)) {
          case LT:
            return bv(l < r);
          case GT:
            return bv(l > r);
          case LE:
            return bv(l <= r);
          default:
            return bv(l >= r);
        }
      }
      case PLUS:
      case MINUS:
      case TIMES: {
        DiffVal a = eval_direct(car(x), t, values);
        DiffVal d = eval_direct(cdr(x), t, values);
        // Signed words need no case of their own, since the low bits agree: -1 * -2 is computed as
        // 3 * 2 = 6, which wraps to 2. An unsigned 2 - 5 gives -3, which wraps to 5.
        long long r = node_get_type(x) == PLUS ? a.i + d.i : node_get_type(x) == MINUS ? a.i - d.i : a.i * d.i;
        return t == kInt ? iv(r) : wv(r, t);
      }
      case UMINUS: {
        DiffVal a = eval_direct(car(x), t, values);
        return t == kInt ? iv(-a.i) : wv(-a.i, t);
      }
      case IFTHENELSE:
      case CASE: {
        // Only the branch taken is evaluated. When a condition fails, the right side is either the
        // else value or the next CASE node, so the recursion walks down the chain until a
        // condition holds.
        if (node_get_type(car(car(x))) == TRUE) return eval_direct(cdr(car(x)), t, values);
        return eval_direct(car(car(x)), kBool, values).i ? eval_direct(cdr(car(x)), t, values)
                                                         : eval_direct(cdr(x), t, values);
      }
      case TWODOTS: {
        DiffVal r;
        r.type = kSet;
        // Both ends belong to the range, and they are plain number nodes, so they are read without
        // evaluating them.
        for (int k = node_get_int(car(x)); k <= node_get_int(cdr(x)); ++k) r.set.insert(k);
        return r;
      }
      case UNION: {
        DiffVal r;
        r.type = kSet;
        for (node_ptr side : {car(x), cdr(x)}) {
          // A union may hold a nested set or a single integer on either side; its members are
          // merged and duplicates collapse in the set.
          DiffVal v = eval_direct(side, set_or_int(side), values);
          if (v.type == kSet) {
            r.set.insert(v.set.begin(), v.set.end());
          } else {
            r.set.insert(v.i);
          }
        }
        return r;
      }
      case SETIN: {
        DiffVal a = eval_direct(car(x), kInt, values);
        DiffVal d = eval_direct(cdr(x), kSet, values);
        return bv(d.set.count(a.i) != 0);
      }
      default:
        // The failure is recorded without stopping the test, and the caller goes on with a default
        // value of false.
        ADD_FAILURE() << "unexpected " << show(x);
        return DiffVal();
    }
  }

  DiffType set_or_int(node_ptr x) {
    // Unions are generated from integers and sets alone, so anything that is not built as a set
    // counts as an integer.
    const int k = node_get_type(x);
    return k == UNION || k == TWODOTS ? kSet : kInt;
  }

  // The type of a generated operand, read off its shape.
  DiffType operand_type(node_ptr x) {
    switch (node_get_type(x)) {
      case TRUE:
      case FALSE:
      case NOT:
      case AND:
      case OR:
      case XOR:
      case XNOR:
      case IMPLIES:
      case IFF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
        // These three are the operators that also occur on words, so the left operand decides: NOT
        // w is a three-bit word, while NOT b is a boolean. The other labels in this group give a
        // boolean whatever they are applied to.
        if (node_get_type(x) == NOT || node_get_type(x) == AND || node_get_type(x) == OR) {
          const DiffType inner = operand_type(car(x));
          if (is_word(inner)) return inner;
        }
        return kBool;
      case NUMBER:
        return kInt;
      case ATOM:
        return kSym;
      case NUMBER_UNSIGNED_WORD:
        return kWord3;
      case NUMBER_SIGNED_WORD:
        return kWord2s;
      case DOT:
      case NEXT: {
        for (auto& [name, type] : vars) {
          if (name == x) return type;
        }
        return kBool;
      }
      case PLUS:
      case MINUS:
      case TIMES:
      case UMINUS:
        return operand_type(car(x));
      case IFTHENELSE:
      case CASE:
        // The value of the first branch stands for the whole, because all branches are generated
        // with one type.
        return operand_type(cdr(car(x)));
      default:
        // Of the shapes the generator builds, only UNION and TWODOTS are left.
        return kSet;
    }
  }

  // The value an evaluated array has under an assignment of the indices.
  DiffVal read(AddArray_ptr value, DiffType t, const std::map<int, bool>& a) {
    DiffVal r;
    r.type = t;
    if (is_word(t)) {
      // A word has one ADD per bit, with the lowest bit at position 0: leaves TRUE, FALSE, TRUE
      // read as 1 + 4 = 5.
      for (int k = 0; k < AddArray_get_size(value); ++k) {
        if (leaf_under(AddArray_get_n(value, k), a) == T()) r.i |= 1LL << k;
      }
      return r;
    }
    node_ptr leaf = leaf_under(AddArray_get_n(value, 0), a);
    if (t == kBool) {
      r.i = leaf == T();
    } else if (t == kInt) {
      // A leaf that is no number gets a value no generated integer can reach. At depth 3 the
      // largest magnitude is a product of eight constants, 3^8 = 6561, so the comparison is bound
      // to fail and report it.
      r.i = node_get_type(leaf) == NUMBER ? node_get_int(leaf) : -999999;
    } else {
      r.sym = leaf;
    }
    return r;
  }

  // The fixed seed repeats the same sequence of draws, so a reported expression can be produced
  // again by another run of the same build.
  std::mt19937 rng{20261217};
  node_ptr b = nullptr, c = nullptr, e = nullptr, s = nullptr, w = nullptr, u = nullptr;
  std::vector<std::pair<node_ptr, DiffType>> vars;
};

TEST_F(BddEncDifferentialTest, AddsAgreeWithADirectEvaluator) {
  // Legal assignments: the masks of the current copies, and of the next
  // copies of the state variables.
  add_handle legal = BddEnc_get_state_frozen_input_vars_mask_add(enc);
  add_handle state_mask = BddEnc_get_state_frozen_vars_mask_add(enc);
  // The state mask moved to the next copies rules out illegal patterns of next(e) and next(s),
  // which the mask of the current copies does not mention.
  add_handle next_mask = BddEnc_state_var_to_next_state_var_add(enc, state_mask);
  add_and_accumulate(dd, &legal, next_mask);
  add_free(dd, state_mask);
  add_free(dd, next_mask);
  std::vector<int> indices;
  for (auto& [name, index] : enc->name2index) indices.push_back(index);
  // Sorting ties each draw to a fixed index, so the sampled assignments do not depend on the
  // iteration order of the map.
  std::sort(indices.begin(), indices.end());
  // The terms are the bits of b, c, e, s, w and u, with the state variables counted twice for
  // their next copies: 19 in all.
  ASSERT_EQ(indices.size(), 2u + 1 + 4 + 4 + 6 + 2);

  std::map<node_ptr, AddArray_ptr> var_values;
  // Reading variables through their own arrays means that the interpreter needs no knowledge of
  // how a value is spread over bits.
  for (auto& [name, type] : vars) var_values[name] = BddEnc_expr_to_addarray(enc, name, Nil);

  std::vector<std::map<int, bool>> assignments;
  // Illegal draws are thrown away. e, s and their next copies each accept 3 of 4 patterns, so
  // about 81 in 256 draws pass and 48 samples take roughly 150 tries.
  while (assignments.size() < 48) {
    std::map<int, bool> a;
    for (int index : indices) a[index] = pick(2) == 1;
    if (leaf_under(legal, a) == T()) assignments.push_back(a);
  }
  add_free(dd, legal);

  // Booleans are listed twice and make up about a third of the expressions. Sets are absent
  // because the comparison below only looks at sym and i.
  static const DiffType kTops[] = {kBool, kBool, kInt, kSym, kWord3, kWord2s};
  int checked = 0;
  for (int n = 0; n < 300; ++n) {
    const DiffType t = kTops[pick(6)];
    node_ptr x = gen(t, 1 + pick(3));
    AddArray_ptr value = nullptr;
    errors();
    // An error raised during evaluation is caught here, so it costs one expression and not the
    // whole run. No array was stored in that case, so there is nothing to destroy before moving
    // on.
    if (!ErrorMgr_protect(errmgr, [&] { value = BddEnc_expr_to_addarray(enc, x, Nil); })) {
      ADD_FAILURE() << show(x) << ": " << errors();
      continue;
    }
    for (const auto& a : assignments) {
      std::map<node_ptr, DiffVal> values;
      for (auto& [name, type] : vars) values[name] = read(var_values[name], type, a);
      const DiffVal want = eval_direct(x, t, values);
      const DiffVal got = read(value, t, a);
      const bool same = t == kSym ? want.sym == got.sym : want.i == got.i;
      if (!same) {
        ADD_FAILURE() << show(x) << ": expected " << (t == kSym ? show(want.sym) : std::to_string(want.i)) << ", got "
                      << (t == kSym ? show(got.sym) : std::to_string(got.i));
        // One mismatch per expression is enough to report; leaving only the inner loop still lets
        // the array be destroyed below.
        break;
      }
      ++checked;
    }
    AddArray_destroy(dd, value);
  }
  // Without this bound the test could pass having compared little. Of 300 * 48 = 14400 possible
  // comparisons more than 7200 must have agreed.
  EXPECT_GT(checked, 300 * 48 / 2);
  for (auto& [name, value] : var_values) AddArray_destroy(dd, value);
}

}  // namespace
