// A generator of random typed expressions over booleans, integers, a
// bounded integer range, an enumeration and signed and unsigned words, each
// with its value under a random assignment (and the same expression with
// the values in place), and the fixture of the harnesses that use it.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_EXPR_GEN_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_EXPR_GEN_H

#include <random>
#include <string>

#include "zolt_enc_fixture.h"

// Each of boolean, integer and word takes a depth and builds an expression from smaller ones of
// depth d - 1, computing its value in C++ alongside the two texts. The C++ value is the
// independent answer a solver can be compared with. The caller sets the assignment first, as the
// value texts are written from it.
struct ZoltGen {
  // The caller's generator, which must outlive this object. Each choice draws from it, so the same
  // state and assignment give the same expressions.
  std::mt19937& rng;
  bool b[2];
  long i[2];
  // Must lie in 0..5, the range the model declares.
  int n0;
  int e0;
  // Must be at most 15: the values are used as they are, while uw prints only the low four bits.
  unsigned w[2];
  // The 4-bit pattern of the signed word, not its signed value: 13 stands for -3.
  int s0;
  bool native;  // words are bit-vectors for the solver
  // Integer remainders by constants among the integers (whose terms the
  // decoder does not read back).
  bool remainders = false;

  // Gives 0 to n - 1. n must be positive, as the remainder by 0 is undefined.
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  // Text with variables, text with their values, and the value.
  struct B {
    std::string t, v;
    bool x;
  };
  struct I {
    std::string t, v;
    long x;
  };
  struct W {
    std::string t, v;
    unsigned x;  // the 4-bit pattern
  };

  // The index of e0 in the order of the model's declaration. Anything but 0 and 1 reads as blue.
  static const char* enum_name(int k) { return k == 0 ? "red" : k == 1 ? "green" : "blue"; }
  // Negative numbers get parentheses, so that a minus sign never follows another operator
  // directly, as in "i0 - (-2)".
  static std::string num(long v) { return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v); }
  static std::string uw(unsigned v) { return "0ud4_" + std::to_string(v & 15u); }
  // Reads four bits as two's complement. 13 is 1101 with the top bit set, so it gives 13 - 16 =
  // -3, while 7 stays 7.
  static int sval(unsigned v) { return (v & 8u) != 0 ? static_cast<int>(v & 15u) - 16 : static_cast<int>(v & 15u); }
  // Signed constants are written by their bit pattern.
  static std::string sw(unsigned v) {
    std::string bits;
    // Goes from the highest bit to the lowest, so 13 becomes 0sb4_1101.
    for (int k = 3; k >= 0; --k) bits += ((v >> k) & 1u) != 0 ? '1' : '0';
    return "0sb4_" + bits;
  }

  // At depth 0 or below only cases 0 to 2 can come up. They are leaves, which ends the recursion.
  // Kinds with two case labels are drawn twice as often.
  B boolean(int d) {
    const int k = d <= 0 ? pick(3) : pick(16);
    switch (k) {
      case 14: {
        // The exact value: any slip of the arithmetic shows.
        ZoltGen::I l = integer(d - 1);
        return {"(" + l.t + " = " + num(l.x) + ")", "(" + l.v + " = " + num(l.x) + ")", true};
      }
      case 15: {
        ZoltGen::W l = word(d - 1);
        return {"(" + l.t + " = " + uw(l.x) + ")", "(" + l.v + " = " + uw(l.x) + ")", true};
      }
      case 0: {
        const int v = pick(2);
        return {v ? "b1" : "b0", b[v] ? "TRUE" : "FALSE", b[v]};
      }
      case 1: {
        const int c = pick(3);
        return {"(e0 = " + std::string(enum_name(c)) + ")",
                "(" + std::string(enum_name(e0)) + " = " + enum_name(c) + ")", e0 == c};
      }
      case 2: {
        const bool v = pick(2) == 1;
        return {v ? "TRUE" : "FALSE", v ? "TRUE" : "FALSE", v};
      }
      case 3: {
        // Separate declarators are evaluated from left to right, so the draws keep a fixed order.
        // Two calls as arguments of one function would not guarantee that.
        B l = boolean(d - 1), r = boolean(d - 1);
        return {"(" + l.t + " & " + r.t + ")", "(" + l.v + " & " + r.v + ")", l.x && r.x};
      }
      case 4: {
        B l = boolean(d - 1), r = boolean(d - 1);
        return {"(" + l.t + " | " + r.t + ")", "(" + l.v + " | " + r.v + ")", l.x || r.x};
      }
      case 5: {
        B l = boolean(d - 1);
        return {"!(" + l.t + ")", "!(" + l.v + ")", !l.x};
      }
      case 6: {
        B l = boolean(d - 1), r = boolean(d - 1);
        const int op = pick(3);
        const char* s = op == 0 ? " xor " : op == 1 ? " <-> " : " -> ";
        // The last operator is the implication, which is false only for TRUE -> FALSE.
        const bool x = op == 0 ? l.x != r.x : op == 1 ? l.x == r.x : (!l.x || r.x);
        return {"(" + l.t + s + r.t + ")", "(" + l.v + s + r.v + ")", x};
      }
      case 7:
      case 8: {
        I l = integer(d - 1), r = integer(d - 1);
        const int op = pick(4);
        const char* s = op == 0 ? " < " : op == 1 ? " <= " : op == 2 ? " = " : " != ";
        const bool x = op == 0 ? l.x < r.x : op == 1 ? l.x <= r.x : op == 2 ? l.x == r.x : l.x != r.x;
        return {"(" + l.t + s + r.t + ")", "(" + l.v + s + r.v + ")", x};
      }
      case 9:
      case 10: {
        W l = word(d - 1), r = word(d - 1);
        const int op = pick(3);
        const char* s = op == 0 ? " < " : op == 1 ? " >= " : " = ";
        // Both values are below 16, as word keeps them, so comparing them in C++ gives the
        // unsigned order of the words.
        const bool x = op == 0 ? l.x < r.x : op == 1 ? l.x >= r.x : l.x == r.x;
        return {"(" + l.t + s + r.t + ")", "(" + l.v + s + r.v + ")", x};
      }
      case 11: {
        // Signed comparison of s0 with a constant or itself shifted.
        const unsigned c = static_cast<unsigned>(pick(16));
        const int op = pick(2);
        const char* s = op == 0 ? " < " : " <= ";
        // Compares the signed values, not the patterns. With s0 = 13 and c = 2 this is -3 < 2,
        // which is true, although 13 < 2 is not.
        const bool x = op == 0 ? sval(static_cast<unsigned>(s0)) < sval(c) : sval(static_cast<unsigned>(s0)) <= sval(c);
        return {"(s0" + std::string(s) + sw(c) + ")", "(" + sw(static_cast<unsigned>(s0)) + s + sw(c) + ")", x};
      }
      case 12: {
        // Bit selection, concatenation and extension compared with their
        // values.
        W l = word(d - 1), r = word(d - 1);
        const int op = pick(3);
        if (op == 0) {
          // Bits 2 and 1 of the word: 13 is 1101, so they are 10, and the constant is 0ud2_2.
          const unsigned v = (l.x >> 1) & 3u;
          return {"(" + l.t + "[2:1] = 0ud2_" + std::to_string(v) + ")",
                  "(" + l.v + "[2:1] = 0ud2_" + std::to_string(v) + ")", true};
        }
        if (op == 1) {
          // The left word becomes the high half: 3 :: 5 is 3 * 16 + 5 = 53.
          const unsigned v = (l.x << 4) | r.x;
          const unsigned c = static_cast<unsigned>(pick(256));
          return {"((" + l.t + " :: " + r.t + ") < 0ud8_" + std::to_string(c) + ")",
                  "((" + l.v + " :: " + r.v + ") < 0ud8_" + std::to_string(c) + ")", v < c};
        }
        // Extending an unsigned word adds zeros in front, so the number stays the same and the
        // equation holds for any l.
        return {"(extend(" + l.t + ", 4) = 0ud8_" + std::to_string(l.x) + ")",
                "(extend(" + l.v + ", 4) = 0ud8_" + std::to_string(l.x) + ")", true};
      }
      // Only 13 gets here. The final TRUE branch covers whatever the condition leaves, so the case
      // expression has a value under any assignment.
      default: {
        B c = boolean(d - 1), l = boolean(d - 1), r = boolean(d - 1);
        return {"case " + c.t + " : " + l.t + "; TRUE : " + r.t + "; esac",
                "case " + c.v + " : " + l.v + "; TRUE : " + r.v + "; esac", c.x ? l.x : r.x};
      }
    }
  }

  I integer(int d) {
    // Case 10, the remainder, can be drawn only when remainders is set. 9 has no label of its own
    // and goes to the default.
    int k = d <= 0 ? pick(4) : pick(remainders ? 11 : 10);
    // Without native words a word has no integer value for the solver.
    if (k == 3 && !native) k = 0;
    switch (k) {
      case 0: {
        const int v = pick(2);
        return {v ? "i1" : "i0", num(i[v]), i[v]};
      }
      case 1:
        return {"n0", num(n0), n0};
      case 2: {
        // Constants from -5 to 5.
        const long c = pick(11) - 5;
        return {num(c), num(c), c};
      }
      case 3: {
        const int v = pick(2);
        return {"toint(w" + std::to_string(v) + ")", "toint(" + uw(w[v]) + ")", static_cast<long>(w[v])};
      }
      case 4: {
        I l = integer(d - 1), r = integer(d - 1);
        return {"(" + l.t + " + " + r.t + ")", "(" + l.v + " + " + r.v + ")", l.x + r.x};
      }
      case 5: {
        I l = integer(d - 1), r = integer(d - 1);
        return {"(" + l.t + " - " + r.t + ")", "(" + l.v + " - " + r.v + ")", l.x - r.x};
      }
      case 6: {
        I l = integer(d - 1);
        // One factor is a constant, so the product stays linear in the variables. Zero is allowed
        // here, unlike in the division.
        const long c = pick(7) - 3;
        return {"(" + l.t + " * " + num(c) + ")", "(" + l.v + " * " + num(c) + ")", l.x * c};
      }
      case 7: {
        I l = integer(d - 1);
        long c = pick(7) - 3;
        // Zero is replaced, since dividing by it has no value in C++ either. The divisor is thus
        // between -3 and 3 without 0. For example, -7 / 2 gives -3, not -4.
        if (c == 0) c = 2;
        // Integer division truncates toward zero.
        return {"(" + l.t + " / " + num(c) + ")", "(" + l.v + " / " + num(c) + ")", l.x / c};
      }
      case 8: {
        I l = integer(d - 1);
        return {"(-" + l.t + ")", "(-" + l.v + ")", -l.x};
      }
      case 10: {
        I l = integer(d - 1);
        long c = pick(9) - 4;
        // Keeps the divisor away from 0. Examples of the sign rule: -7 mod 3 is -1, and 7 mod -3
        // is 1.
        if (c == 0) c = 3;
        // The remainder takes the sign of the dividend.
        return {"(" + l.t + " mod " + num(c) + ")", "(" + l.v + " mod " + num(c) + ")", l.x % c};
      }
      default: {
        B c = boolean(d - 1);
        I l = integer(d - 1), r = integer(d - 1);
        return {"case " + c.t + " : " + l.t + "; TRUE : " + r.t + "; esac",
                "case " + c.v + " : " + l.v + "; TRUE : " + r.v + "; esac", c.x ? l.x : r.x};
      }
    }
  }

  // Each case returns a value of at most 15, which the comparisons, concatenations and shifts
  // above rely on when they use x without a mask. Cases 0 and 1 are the leaves, and 8 goes to the
  // default.
  W word(int d) {
    const int k = d <= 0 ? pick(2) : pick(9);
    switch (k) {
      case 0: {
        const int v = pick(2);
        return {v ? "w1" : "w0", uw(w[v]), w[v]};
      }
      case 1: {
        const unsigned c = static_cast<unsigned>(pick(16));
        return {uw(c), uw(c), c};
      }
      case 2:
      case 3: {
        W l = word(d - 1), r = word(d - 1);
        const int op = pick(3);
        const char* s = op == 0 ? " + " : op == 1 ? " - " : " * ";
        // Computed in the wider unsigned type, where wrapping is defined, and cut to four bits on
        // return: 3 - 5 gives 14.
        const unsigned x = op == 0 ? l.x + r.x : op == 1 ? l.x - r.x : l.x * r.x;
        return {"(" + l.t + s + r.t + ")", "(" + l.v + s + r.v + ")", x & 15u};
      }
      case 4: {
        W l = word(d - 1), r = word(d - 1);
        const int op = pick(3);
        const char* s = op == 0 ? " & " : op == 1 ? " | " : " xor ";
        // These operators cannot set a bit above the fourth when both operands fit, so no mask is
        // needed.
        const unsigned x = op == 0 ? (l.x & r.x) : op == 1 ? (l.x | r.x) : (l.x ^ r.x);
        return {"(" + l.t + s + r.t + ")", "(" + l.v + s + r.v + ")", x};
      }
      case 5: {
        W l = word(d - 1);
        // The complement also sets the bits above the word, and the mask removes them: 5 becomes
        // 10.
        return {"!(" + l.t + ")", "!(" + l.v + ")", ~l.x & 15u};
      }
      case 6: {
        W l = word(d - 1);
        const int c = pick(4);
        const bool left = pick(2) == 0;
        // The amount is 0 to 3, less than the width. A left shift loses the bits pushed out, so 13
        // << 1 is 10, and a right shift brings in zeros, so 13 >> 1 is 6.
        const unsigned x = left ? (l.x << c) & 15u : l.x >> c;
        const char* s = left ? " << " : " >> ";
        return {"(" + l.t + s + std::to_string(c) + ")", "(" + l.v + s + std::to_string(c) + ")", x};
      }
      case 7: {
        // An arithmetic right shift of the signed word, seen unsigned.
        const int c = pick(4);
        // The shift works on the signed value, so the sign bit is repeated. s0 = 13 is -3, shifted
        // by 1 it is -2, and its pattern is 14. A logical shift would give 6.
        const unsigned x = static_cast<unsigned>(sval(static_cast<unsigned>(s0)) >> c) & 15u;
        return {"unsigned(s0 >> " + std::to_string(c) + ")",
                "unsigned(" + sw(static_cast<unsigned>(s0)) + " >> " + std::to_string(c) + ")", x};
      }
      default: {
        B c = boolean(d - 1);
        W l = word(d - 1), r = word(d - 1);
        return {"case " + c.t + " : " + l.t + "; TRUE : " + r.t + "; esac",
                "case " + c.v + " : " + l.v + "; TRUE : " + r.v + "; esac", c.x ? l.x : r.x};
      }
    }
  }

  // Fixes all nine variables of kRandomModel. In conjunction with this formula, an expression with
  // variables must have the value the generator computed. The equivalences are in parentheses, as
  // <-> binds more weakly than &.
  std::string assignment() const {
    return std::string("(b0 <-> ") + (b[0] ? "TRUE" : "FALSE") + ") & (b1 <-> " + (b[1] ? "TRUE" : "FALSE") +
           ") & i0 = " + num(i[0]) + " & i1 = " + num(i[1]) + " & n0 = " + std::to_string(n0) +
           " & e0 = " + enum_name(e0) + " & w0 = " + uw(w[0]) + " & w1 = " + uw(w[1]) +
           " & s0 = " + sw(static_cast<unsigned>(s0));
  }
};

// Declares the variables under the names and types the generator writes, and has no INIT, INVAR or
// TRANS, so nothing but the types limits the assignment.
inline const char* kRandomModel =
    "MODULE main\n"
    "VAR b0 : boolean; b1 : boolean; i0 : integer; i1 : integer; n0 : 0..5;\n"
    "  e0 : {red, green, blue}; w0 : unsigned word[4]; w1 : unsigned word[4]; s0 : signed word[4];\n";

class ZoltEncRandomTest : public ZoltEncTest {
 protected:
  void run(bool native, int rounds, int z3_every);
  void round_trip(bool native);

  // The translated formula, or a failed test.
  zolt_term formula(const std::string& text) {
    node_ptr e = expr(text.c_str());
    // Text that gives no expression yields the error term, so term is never called on Nil.
    if (e == Nil) return zolt_error_term;
    return term(e);
  }
  // Solves one formula between a push and a pop, so the assertion is gone afterwards and many
  // formulas can share one environment. The result is taken before the pop.
  zolt_result check(zolt_term f) {
    zolt_env z = zenv();
    zolt_push_backtrack_point(z);
    zolt_assert_formula(z, f);
    const zolt_result r = zolt_solve(z);
    zolt_pop_backtrack_point(z);
    return r;
  }
};

#endif
