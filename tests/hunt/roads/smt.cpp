// Road "smt": random small SMT-LIB 2 problems per logic (QF_LIA, QF_LRA,
// QF_BV, QF_FP, QF_ABV, QF_UF, QF_NIA, QF_NRA) solved by our solver through
// its API, with a few solver options turned by the case, against z3 and
// cvc5 run as programs. A model must make every assertion true in our own
// evaluation and, fixed as equalities, leave the problem satisfiable for z3;
// an unsat core must be unsatisfiable for z3; an interpolant of the first
// assertions against the rest must follow from A, contradict B (both by z3)
// and name only shared symbols. The same environment then solves the problem
// with one more assertion between push and pop, and the problem again, so
// that state kept across queries is exercised.
#include <chrono>
#include <set>
#include <sstream>

#include "child.h"
#include "hunt.h"
#include "smt/api/zoltrix.h"
#include "teld_test_join.h"

namespace hunt {
namespace {

// The case's problem: declarations, assertions and the extra assertion of
// the second query, each one line in its file.
struct Problem {
  // Also selects the branch that Gen::declare takes and the logic handed to
  // zolt_create_default_config.
  std::string logic;
  std::string decls;
  std::vector<std::string> assertions;
  // Text of one formula without the surrounding assert; script and the solver's API add that
  // themselves.
  std::string extra;
  // Array constants, constants of sort U and the functions f, g and p are left out, so the model
  // check leaves them for z3 to choose.
  std::vector<std::pair<std::string, std::string>> constants;  // name, sort: the values a model fixes
};

// Random terms and formulas of one logic.
class Gen {
 public:
  // The generator is held by reference: each draw advances the caller's state, and the caller's
  // object must outlive this one.
  Gen(std::mt19937_64& rng, const std::string& logic) : rng_(rng), logic_(logic) {}

  // declare has to come first, since it draws nvars_ and the widths that every later term reads.
  // With at least two assertions, a generated problem can be split into two non-empty sides for
  // interpolation.
  Problem problem() {
    Problem p;
    p.logic = logic_;
    declare(p);
    const int n = uniform(rng_, 2, 6);
    for (int i = 0; i < n; ++i) p.assertions.push_back(formula(2));
    p.extra = formula(2);
    return p;
  }

 private:
  bool arith() const { return logic_ == "QF_LIA" || logic_ == "QF_LRA" || logic_ == "QF_NIA" || logic_ == "QF_NRA"; }
  bool real() const { return logic_ == "QF_LRA" || logic_ == "QF_NRA"; }
  bool nonlinear() const { return logic_ == "QF_NIA" || logic_ == "QF_NRA"; }

  void declare(Problem& p) {
    // With fixed false the constant is declared but gets no entry in p.constants, so no value is
    // read from our model for it and none is asserted back.
    auto constant = [&](const std::string& name, const std::string& sort, bool fixed = true) {
      p.decls += "(declare-fun " + name + " () " + sort + ")\n";
      if (fixed) p.constants.push_back({name, sort});
    };
    nvars_ = uniform(rng_, 2, 4);
    if (arith()) {
      for (int i = 0; i < nvars_; ++i) constant(var(i), real() ? "Real" : "Int");
    } else if (logic_ == "QF_BV" || logic_ == "QF_ABV") {
      // QF_ABV stays at width 4, so an array there has 16 indices of 4 bits each; plain QF_BV also
      // gets 3 and 8.
      width_ = logic_ == "QF_ABV" ? 4 : pick(rng_, std::vector<int>{3, 4, 8});
      for (int i = 0; i < nvars_; ++i) constant(var(i), bv_sort());
      if (logic_ == "QF_ABV") {
        for (int i = 0; i < 2; ++i) constant("a" + std::to_string(i), array_sort(), false);
      }
    } else if (logic_ == "QF_FP") {
      // Shape 0 gives exponent and significand widths 3 and 3, shape 1 gives 3 and 5, shape 2
      // gives 5 and 11, so whole numbers of 6, 8 and 16 bits. The significand width counts the
      // hidden leading bit, as SMT-LIB does.
      const int shape = uniform(rng_, 0, 2);
      eb_ = shape == 2 ? 5 : 3;
      sb_ = shape == 0 ? 3 : shape == 1 ? 5 : 11;
      for (int i = 0; i < nvars_; ++i) constant(var(i), fp_sort());
    } else {
      // These names are used literally in uf_term and atom, so the declarations and those two
      // methods must change together. U is uninterpreted, hence its constants are not fixed; the
      // Booleans b0 and b1 are.
      p.decls += "(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun g (U U) U)\n(declare-fun p (U) Bool)\n";
      for (int i = 0; i < nvars_; ++i) constant(var(i), "U", false);
      for (int i = 0; i < 2; ++i) constant("b" + std::to_string(i), "Bool");
    }
  }

  static std::string var(int i) {
    std::string s = "x";
    return s.append(std::to_string(i));
  }
  std::string bv_sort() const { return "(_ BitVec " + std::to_string(width_) + ")"; }
  std::string array_sort() const { return "(Array " + bv_sort() + " " + bv_sort() + ")"; }
  std::string fp_sort() const { return "(_ FloatingPoint " + std::to_string(eb_) + " " + std::to_string(sb_) + ")"; }
  // Picks among x0 to x(nvars_ - 1), which are just the constants declare wrote.
  std::string some_var() { return var(uniform(rng_, 0, nvars_ - 1)); }

  std::string bits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += coin(rng_) ? '1' : '0';
    return s;
  }

  std::string number() {
    const int k = uniform(rng_, -6, 6);
    // SMT-LIB has no negative literals, so the magnitude is written first and the sign wrapped
    // around it: -3 becomes (- 3) in an integer logic, and (- 3.0) or, with a denominator of 4, (-
    // (/ 3 4)) in a real one. Denominators start at 2, so none is zero.
    std::string t = std::to_string(k < 0 ? -k : k);
    if (real()) {
      if (coin(rng_, 0.3))
        t = "(/ " + t + " " + std::to_string(uniform(rng_, 2, 5)) + ")";
      else
        t += ".0";
    }
    return k < 0 ? "(- " + t + ")" : t;
  }

  std::string term(int depth) {
    if (arith()) return arith_term(depth);
    if (logic_ == "QF_BV" || logic_ == "QF_ABV") return bv_term(depth);
    if (logic_ == "QF_FP") return fp_term(depth);
    return uf_term(depth);
  }

  std::string arith_term(int depth) {
    // Depth 0 forces a leaf, which ends the recursion; above that, a leaf is still taken three
    // times in ten, so terms vary in size.
    if (depth == 0 || coin(rng_, 0.3)) return coin(rng_, 0.7) ? some_var() : number();
    // Case 6, the product of two arbitrary terms, is in range only for the nonlinear logics. The
    // other cases multiply by a literal at most, which keeps QF_LIA and QF_LRA linear.
    switch (uniform(rng_, 0, nonlinear() ? 6 : 5)) {
      case 0:
        // The pieces stand in a braced list, whose elements C++ evaluates left to right. Several
        // draws in one expression therefore happen in a fixed order, and the same generator state
        // gives the same text; operands of a + chain would not have that guarantee.
        return teld_join({"(+ ", arith_term(depth - 1), " ", arith_term(depth - 1), ")"});
      case 1:
        return teld_join({"(- ", arith_term(depth - 1), " ", arith_term(depth - 1), ")"});
      case 2:
        return teld_join({"(* ", number(), " ", arith_term(depth - 1), ")"});
      case 3:
        return teld_join({"(ite ", atom(depth - 1), " ", arith_term(depth - 1), " ", arith_term(depth - 1), ")"});
      case 4:
        // div and mod exist for integers only, and the divisor is a literal from 2 to 4, which
        // keeps the term linear and never divides by zero. Real logics fall through to the unary
        // minus below.
        if (!real()) {
          return teld_join(
              {coin(rng_) ? "(div " : "(mod ", arith_term(depth - 1), " ", std::to_string(uniform(rng_, 2, 4)), ")"});
        }
        return "(- " + arith_term(depth - 1) + ")";
      case 5:
        return teld_join({"(+ ", arith_term(depth - 1), " ", number(), ")"});
      default:
        return teld_join({"(* ", arith_term(depth - 1), " ", arith_term(depth - 1), ")"});
    }
  }

  // The literal has exactly width_ digits, because a #b constant takes its sort from its length.
  std::string bv_const() { return "#b" + bits(width_); }

  std::string array_term(int depth) {
    const std::string a = "a" + std::to_string(uniform(rng_, 0, 1));
    // Every chain of stores ends in a0 or a1. Indices and values both come from bv_term, which
    // matches array_sort, where index and element have the same width.
    if (depth == 0 || coin(rng_, 0.4)) return a;
    return teld_join({"(store ", array_term(depth - 1), " ", bv_term(depth - 1), " ", bv_term(depth - 1), ")"});
  }

  std::string bv_term(int depth) {
    if (depth == 0 || coin(rng_, 0.25)) return coin(rng_, 0.7) ? some_var() : bv_const();
    // Division and remainder need no guard on the divisor: SMT-LIB defines them for zero too,
    // bvudiv giving all ones and bvurem the dividend.
    static const std::vector<std::string> binary{"bvadd",  "bvsub",  "bvmul",  "bvand",  "bvor",   "bvxor",  "bvshl",
                                                 "bvlshr", "bvashr", "bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod"};
    // Built before the case is drawn, since each case uses it as an operand. Cases 0 and 1 share
    // one body, which doubles the weight of the binary operators.
    const std::string a = bv_term(depth - 1);
    switch (uniform(rng_, 0, logic_ == "QF_ABV" ? 5 : 4)) {
      case 0:
      case 1:
        return teld_join({"(", pick(rng_, binary), " ", a, " ", bv_term(depth - 1), ")"});
      case 2:
        return std::string(coin(rng_) ? "(bvnot " : "(bvneg ") + a + ")";
      case 3: {
        // A slice widened back, so that every term keeps the one width.
        const int hi = uniform(rng_, 0, width_ - 1), lo = uniform(rng_, 0, hi);
        const std::string slice = "((_ extract " + std::to_string(hi) + " " + std::to_string(lo) + ") " + a + ")";
        // At width 4, hi 2 and lo 1 give a slice of 2 bits that is extended by 2 more; hi 3 and lo
        // 0 already cover the full width and are returned as they are. Without the widening, the
        // operators around this term would get operands of different sorts.
        if (hi - lo + 1 == width_) return slice;
        return "((_ " + std::string(coin(rng_) ? "zero" : "sign") + "_extend " +
               std::to_string(width_ - (hi - lo + 1)) + ") " + slice + ")";
      }
      case 4:
        return teld_join({"(ite ", atom(depth - 1), " ", a, " ", bv_term(depth - 1), ")"});
      default:
        // Reached only in QF_ABV, where the draw above goes up to 5; plain QF_BV declares no
        // arrays to select from.
        return teld_join({"(select ", array_term(depth - 1), " ", a, ")"});
    }
  }

  // The four rounding modes our solver reads (not RNA).
  std::string rounding() { return pick(rng_, std::vector<std::string>{"RNE", "RTP", "RTN", "RTZ"}); }

  std::string fp_const() {
    // Mostly ordinary numbers; now and then the special values.
    switch (uniform(rng_, 0, 9)) {
      case 0:
        return "(_ NaN " + std::to_string(eb_) + " " + std::to_string(sb_) + ")";
      case 1:
        return std::string(coin(rng_) ? "(_ +oo " : "(_ -oo ") + std::to_string(eb_) + " " + std::to_string(sb_) + ")";
      case 2:
        return std::string(coin(rng_) ? "(_ +zero " : "(_ -zero ") + std::to_string(eb_) + " " + std::to_string(sb_) +
               ")";
      default:
        // The fraction field has sb_ - 1 digits because the leading bit is implied: with widths 3
        // and 5 the fields are 1, 3 and 4 bits, 8 in all. The bits are free, so an exponent of all
        // ones gives an infinity or a NaN here as well, and one of all zeros a zero or a
        // subnormal.
        return teld_join({"(fp #b", bits(1), " #b", bits(eb_), " #b", bits(sb_ - 1), ")"});
    }
  }

  std::string fp_term(int depth) {
    if (depth == 0 || coin(rng_, 0.25)) return coin(rng_, 0.7) ? some_var() : fp_const();
    const std::string a = fp_term(depth - 1);
    switch (uniform(rng_, 0, 4)) {
      case 0:
      case 1:
        // Arithmetic, square root and rounding to integral take a rounding mode as first argument;
        // negation and absolute value in case 2 take none. All of them return the sort of their
        // operand, so terms nest freely.
        return teld_join({"(", pick(rng_, std::vector<std::string>{"fp.add", "fp.sub", "fp.mul", "fp.div"}), " ",
                          rounding(), " ", a, " ", fp_term(depth - 1), ")"});
      case 2:
        return std::string(coin(rng_) ? "(fp.neg " : "(fp.abs ") + a + ")";
      case 3:
        return teld_join({"(", coin(rng_) ? "fp.sqrt " : "fp.roundToIntegral ", rounding(), " ", a, ")"});
      default:
        return teld_join({"(ite ", atom(depth - 1), " ", a, " ", fp_term(depth - 1), ")"});
    }
  }

  std::string uf_term(int depth) {
    if (depth == 0 || coin(rng_, 0.3)) return some_var();
    switch (uniform(rng_, 0, 2)) {
      case 0:
        return "(f " + uf_term(depth - 1) + ")";
      case 1:
        return teld_join({"(g ", uf_term(depth - 1), " ", uf_term(depth - 1), ")"});
      default:
        return teld_join({"(ite ", atom(depth - 1), " ", uf_term(depth - 1), " ", uf_term(depth - 1), ")"});
    }
  }

  std::string atom(int depth) {
    // The terms below keep this depth. The recursion still ends, because a term that embeds an
    // atom in an ite passes one less than its own depth.
    const int d = depth < 0 ? 0 : depth;
    if (arith()) {
      return teld_join({"(", pick(rng_, std::vector<std::string>{"<=", "<", "=", ">=", "distinct"}), " ", arith_term(d),
                        " ", arith_term(d), ")"});
    }
    if (logic_ == "QF_BV" || logic_ == "QF_ABV") {
      // Equality of whole arrays, in one atom out of ten, makes the solver reason about
      // extensionality and not just about single reads.
      if (logic_ == "QF_ABV" && coin(rng_, 0.1)) return teld_join({"(= ", array_term(d), " ", array_term(d), ")"});
      return teld_join(
          {"(",
           pick(rng_, std::vector<std::string>{"=", "bvult", "bvule", "bvslt", "bvsle", "bvugt", "bvsge", "distinct"}),
           " ", bv_term(d), " ", bv_term(d), ")"});
    }
    if (logic_ == "QF_FP") {
      if (coin(rng_, 0.3)) {
        return teld_join({"(",
                          pick(rng_, std::vector<std::string>{"fp.isNaN", "fp.isZero", "fp.isInfinite", "fp.isNegative",
                                                              "fp.isSubnormal", "fp.isNormal", "fp.isPositive"}),
                          " ", fp_term(d), ")"});
      }
      // Both fp.eq and = are offered because they differ: = is identity, so NaN = NaN holds and +0
      // = -0 does not, while fp.eq answers the other way in both cases.
      return teld_join({"(", pick(rng_, std::vector<std::string>{"fp.lt", "fp.leq", "fp.eq", "fp.gt", "fp.geq", "="}),
                        " ", fp_term(d), " ", fp_term(d), ")"});
    }
    switch (uniform(rng_, 0, 3)) {
      case 0:
        return "b" + std::to_string(uniform(rng_, 0, 1));
      case 1:
        return "(p " + uf_term(d) + ")";
      case 2:
        return teld_join({"(distinct ", uf_term(d), " ", uf_term(d), ")"});
      default:
        return teld_join({"(= ", uf_term(d), " ", uf_term(d), ")"});
    }
  }

  std::string formula(int depth) {
    // Depth counts connectives only, and atoms always get terms of depth 2. A call with depth 2
    // thus nests at most two connectives and holds at most four atoms.
    if (depth == 0 || coin(rng_, 0.35)) return atom(2);
    switch (uniform(rng_, 0, 3)) {
      case 0:
        return "(not " + formula(depth - 1) + ")";
      case 1:
        return teld_join({"(and ", formula(depth - 1), " ", formula(depth - 1), ")"});
      case 2:
        return teld_join({"(or ", formula(depth - 1), " ", formula(depth - 1), ")"});
      default:
        return teld_join({"(=> ", formula(depth - 1), " ", formula(depth - 1), ")"});
    }
  }

  std::mt19937_64& rng_;
  std::string logic_;
  // Declare replaces the values its logic uses before any term is built; the widths of the other
  // logics keep these defaults and are not read.
  int nvars_ = 2;
  int width_ = 4;
  int eb_ = 3, sb_ = 5;
};

// The problem files: "decls.smt2" the declarations, "assertions.smt2" one
// assertion a line, "extra.smt2" the extra assertion, "constants.txt" a
// name and a sort a line.
std::string join_lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

Problem read_problem(const Case& c) {
  Problem p;
  p.logic = c.param("logic");
  // A file absent from the case reads as empty text, so a case cut down to fewer files still
  // loads.
  auto file = [&](const std::string& name) {
    auto it = c.files.find(name);
    return it == c.files.end() ? std::string() : it->second;
  };
  p.decls = file("decls.smt2");
  for (const std::string& l : lines(file("assertions.smt2")))
    if (!l.empty()) p.assertions.push_back(l);
  // Without an extra assertion the second query asserts true, which makes it equivalent to the
  // first.
  p.extra = lines(file("extra.smt2")).empty() ? "true" : lines(file("extra.smt2"))[0];
  for (const std::string& l : lines(file("constants.txt"))) {
    // Split at the first space only, because a sort can hold spaces itself: in "x0 (_ BitVec 4)"
    // the name is x0 and all the rest is the sort.
    const std::size_t sp = l.find(' ');
    if (sp != std::string::npos) p.constants.push_back({l.substr(0, sp), l.substr(sp + 1)});
  }
  return p;
}

// The problem's script; the checks of what our solver printed run in logic
// ALL, since its printer writes (to_real 0) for a real constant.
std::string script(const Problem& p, const std::vector<std::string>& assertions, const std::string& more = "",
                   bool check = false) {
  std::string s = "(set-logic " + (check ? std::string("ALL") : p.logic) + ")\n" + p.decls;
  for (const std::string& a : assertions) s += "(assert " + a + ")\n";
  // The added text comes after the declarations and assertions, so it may name any declared
  // symbol, and before the one check-sat, so it counts in the answer.
  return s + more + "(check-sat)\n";
}

// The symbols a text names (every token that is not a parenthesis).
std::set<std::string> tokens(const std::string& text) {
  // Operators and literals end up in the set as well; compare filters them out by looking only at
  // declared names.
  std::set<std::string> out;
  std::string cur;
  for (char ch : text) {
    if (ch == '(' || ch == ')' || ch == ' ' || ch == '\n' || ch == '\t') {
      if (!cur.empty()) out.insert(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  // A text that does not end in a separator, such as the bare atom b0, leaves its last token
  // pending here.
  if (!cur.empty()) out.insert(cur);
  return out;
}

// The child reports one record per line, so a line break inside a term or an error message would
// be read back as a separate record.
std::string one_line(std::string s) {
  for (char& ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

// The printed string belongs to the caller, so it is copied and then released with zolt_free. A
// null result becomes empty text.
std::string smtlib(zolt_env e, zolt_term t) {
  char* s = zolt_to_smtlib2_term(e, t);
  if (s == nullptr) return "";
  std::string out = one_line(s);
  zolt_free(s);
  return out;
}

// Any value other than the two definite answers is printed as unknown, which compare never counts
// as a contradiction.
const char* result_text(zolt_result r) { return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown"; }

// What our solver said, read back from the child's lines.
struct Ours {
  // In order: the problem, the problem with the extra assertion, and the problem again after the
  // pop. compare indexes them by that position.
  std::vector<std::string> results;  // the three queries
  std::vector<std::pair<std::string, std::string>> model;
  std::vector<std::string> false_in_model;  // assertions our own model does not make true
  std::vector<std::string> core;
  // Kept apart from the list so that an empty core is still checked: with no assertions left, z3
  // would say sat where unsat is wanted.
  bool has_core = false;
  // Stays empty when the problem has fewer than two assertions or the environment was refused, and
  // compare then skips the comparison.
  std::string itp_result;  // the interpolating environment's answer
  std::string itp;         // empty when refused
  std::string itp_refusal;
  std::string why;  // what made the first query unknown
};

// The case's options: one per logic family, so that each mode meets the
// random problems.
void set_options(zolt_config cfg, const Case& c) {
  for (const std::string& kv : lines(c.files.count("options.txt") ? c.files.at("options.txt") : "")) {
    // Split at the first equals sign; lines without one are ignored.
    const std::size_t eq = kv.find('=');
    if (eq != std::string::npos) zolt_set_option(cfg, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str());
  }
}

// The solver holds a plain pointer to this object, so it must stay in place while queries run.
// Moving end forward grants the next query a new budget without registering the test again.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* d) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(d)->end ? 1 : 0; }
};

// Returns its findings as text, one record per line with a keyword first, which under_test parses;
// a new keyword has to be added in both places. The five solver steps get five seconds each, 25 in
// total, which stays below the 30.0 given to in_child.
std::string solve_in_child(const Case& c, const Problem& p) {
  std::ostringstream out;
  // Lines already written stay in front of the error, but under_test gives up on the whole case
  // when it meets that keyword.
  auto fail = [&](zolt_env e, const std::string& what) {
    out << "error " << what << ": " << one_line(zolt_last_error_message(e)) << "\n";
    return out.str();
  };
  {
    zolt_config cfg = zolt_create_default_config(p.logic.c_str());
    zolt_set_option(cfg, "model_generation", "true");
    set_options(cfg, c);
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    if (ZOLT_ERROR_ENV(e)) {
      out << "refused the options\n";
      return out.str();
    }
    Deadline d{std::chrono::steady_clock::now() + std::chrono::seconds(5)};
    zolt_set_termination_test(e, &Deadline::test, &d);
    // Parsed for its effect on the environment: the declared names must be known before
    // zolt_from_string can read the assertions.
    if (ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) return fail(e, "declarations");
    std::vector<zolt_term> asserted;
    for (const std::string& a : p.assertions) {
      const zolt_term t = zolt_from_string(e, a.c_str());
      if (ZOLT_ERROR_TERM(t)) return fail(e, "assertion " + a);
      if (zolt_assert_formula(e, t) != 0) return fail(e, "assert " + a);
      // Kept in the order of p.assertions, because the index printed after "false" is looked up in
      // that list by the parent.
      asserted.push_back(t);
    }
    const zolt_result r0 = zolt_solve(e);
    out << "result " << result_text(r0) << "\n";
    if (r0 == ZOLT_UNKNOWN) out << "why " << one_line(zolt_last_error_message(e)) << "\n";
    if (r0 == ZOLT_SAT) {
      for (const auto& [name, sort] : p.constants) {
        // The name is parsed back into a term, which works because the same environment already
        // holds its declaration.
        const zolt_term v = zolt_get_model_value(e, zolt_from_string(e, name.c_str()));
        if (ZOLT_ERROR_TERM(v)) return fail(e, "model value of " + name);
        out << "value " << name << " " << smtlib(e, v) << "\n";
      }
      // A check that needs no other solver: each assertion is evaluated in the model just
      // produced. An evaluation that fails is reported like one that is not true.
      for (std::size_t i = 0; i < asserted.size(); ++i) {
        const zolt_term v = zolt_get_model_value(e, asserted[i]);
        if (ZOLT_ERROR_TERM(v) || !zolt_term_is_true(e, v)) out << "false " << i << "\n";
      }
    } else if (r0 == ZOLT_UNSAT && contains(c.files.at("options.txt"), "unsat_core_generation=1")) {
      std::size_t n = 0;
      zolt_term* core = zolt_get_unsat_core(e, &n);
      if (core == nullptr) return fail(e, "unsat core");
      out << "core\n";
      for (std::size_t i = 0; i < n; ++i) out << "in-core " << smtlib(e, core[i]) << "\n";
      // Only the array is released; its terms were printed before this.
      zolt_free(core);
    }
    // The extra assertion between push and pop, and the problem again.
    zolt_push_backtrack_point(e);
    const zolt_term x = zolt_from_string(e, p.extra.c_str());
    if (ZOLT_ERROR_TERM(x)) return fail(e, "extra assertion");
    zolt_assert_formula(e, x);
    // The first query may have used up its time, and the registered test still points at d, so the
    // end has to move before each solve.
    d.end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    out << "result " << result_text(zolt_solve(e)) << "\n";
    zolt_pop_backtrack_point(e);
    d.end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The pop must have removed the extra assertion by now; compare expects this answer to match
    // the first one.
    out << "result " << result_text(zolt_solve(e)) << "\n";
    zolt_destroy_env(e);
  }
  // One assertion would leave A empty, since half is rounded down. Five assertions give two in A
  // and three in B.
  if (p.assertions.size() >= 2) {
    zolt_config cfg = zolt_create_default_config(p.logic.c_str());
    zolt_set_option(cfg, "interpolation", "true");
    set_options(cfg, c);
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    if (ZOLT_ERROR_ENV(e)) {
      // The three query results are already in the text, so the rest of the case is still
      // compared.
      out << "itp-refused the environment\n";
      return out.str();
    }
    Deadline d{std::chrono::steady_clock::now() + std::chrono::seconds(5)};
    zolt_set_termination_test(e, &Deadline::test, &d);
    const int ga = zolt_create_itp_group(e), gb = zolt_create_itp_group(e);
    if (ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) return fail(e, "declarations");
    const std::size_t half = p.assertions.size() / 2;
    for (std::size_t i = 0; i < p.assertions.size(); ++i) {
      // The group is chosen before each assertion, as it applies to what is asserted next. The
      // split at half is repeated in oracle and compare, and all three must agree, or the
      // interpolant would be judged against the wrong sides.
      zolt_set_itp_group(e, i < half ? ga : gb);
      zolt_assert_formula(e, zolt_from_string(e, p.assertions[i].c_str()));
    }
    const zolt_result r = zolt_solve(e);
    out << "itp-result " << result_text(r) << "\n";
    if (r == ZOLT_UNSAT) {
      // Building the interpolant gets its own five seconds, separate from what the solve above
      // spent.
      d.end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // Only group A is passed, so the result is implied by A and contradicts the remaining
      // assertions, which are B.
      const zolt_term i = zolt_get_interpolant(e, &ga, 1);
      if (ZOLT_ERROR_TERM(i))
        out << "itp-refused " << one_line(zolt_last_error_message(e)) << "\n";
      else
        out << "itp " << smtlib(e, i) << "\n";
    }
    zolt_destroy_env(e);
  }
  return out.str();
}

class SmtRoad : public Road {
 public:
  const char* name() const override { return "smt"; }
  const char* summary() const override {
    return "SMT-LIB problems per logic against z3 and cvc5: models, unsat cores, interpolants, push/pop";
  }
  int regression_cases() const override { return 16; }

  // The same problem is stored twice: split into files for our solver, and as complete scripts for
  // z3 and cvc5. Whoever edits a stored case must change both forms, or the two sides answer
  // different problems.
  Case generate(std::mt19937_64& rng) override {
    static const std::vector<std::string> logics{"QF_LIA", "QF_LRA", "QF_BV",  "QF_FP",
                                                 "QF_ABV", "QF_UF",  "QF_NIA", "QF_NRA"};
    Case c;
    c.params["logic"] = pick(rng, logics);
    Gen g(rng, c.params["logic"]);
    const Problem p = g.problem();
    c.files["decls.smt2"] = p.decls;
    c.files["assertions.smt2"] = join_lines(p.assertions);
    c.files["extra.smt2"] = p.extra + "\n";
    std::string consts;
    for (const auto& [n, s] : p.constants) consts += n + " " + s + "\n";
    c.files["constants.txt"] = consts;
    c.files["case.smt2"] = script(p, p.assertions);
    c.files["extra-query.smt2"] = script(p, p.assertions, "(assert " + p.extra + ")\n");
    // Solver modes: each case one choice of the logic's own options.
    std::string opts;
    const std::string& l = c.params["logic"];
    if (l == "QF_FP") {
      const int mode = uniform(rng, 0, 2);
      opts += "theory.fp.mode=" + std::to_string(mode) + "\n";
      // The lazy mode does not combine with the BV solver.
      if (mode == 0) opts += "theory.fp.bv_combination_enabled=false\n";
    }
    if (l == "QF_BV" || l == "QF_ABV") opts += std::string("theory.bv.eager=") + (coin(rng) ? "true" : "false") + "\n";
    if (l == "QF_ABV") opts += "theory.arr.mode=" + std::to_string(uniform(rng, 0, 2)) + "\n";
    if (l == "QF_LIA" || l == "QF_LRA") opts += "random_seed=" + std::to_string(uniform(rng, 1, 9)) + "\n";
    // Dynamic Ackermann lemmas bring new equalities into the search (and
    // into the interpolation groups).
    if (l == "QF_UF") opts += "theory.euf.dyn_ack=" + std::to_string(uniform(rng, 0, 2)) + "\n";
    // Cores come from proofs, which the eager bit-blasters and the FP
    // solver do not give.
    const bool proofs = l != "QF_FP" && !contains(opts, "eager=true");
    // Written as 1 or 0 on purpose: solve_in_child looks for the exact text
    // unsat_core_generation=1 before it asks for a core.
    opts += std::string("unsat_core_generation=") + (proofs ? "1" : "0") + "\n";
    c.files["options.txt"] = opts;
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    // Must run before oracle and compare, which read problem_ and ours_ from here. Both are
    // replaced for each case, so nothing from the previous one leaks into the checks.
    problem_ = read_problem(c);
    ours_ = Ours();
    ws.note("our solver on the problem (decls.smt2, assertions.smt2, extra.smt2, options.txt) in teld_hunt");
    const ChildRun run = in_child([&] { return solve_in_child(c, problem_); }, 30.0);
    if (!run.failed.empty()) return Answer::error("our solver: " + run.failed);
    for (const std::string& l : lines(run.text)) {
      const std::size_t sp = l.find(' ');
      // A record without a space, such as "core", is all keyword and has an empty rest.
      const std::string key = l.substr(0, sp), rest = sp == std::string::npos ? "" : l.substr(sp + 1);
      if (key == "error") return Answer::error(rest);
      if (key == "refused") return Answer::unknown("our solver refused the options " + c.files.at("options.txt"));
      if (key == "result") ours_.results.push_back(rest);
      if (key == "why") ours_.why = rest;
      if (key == "value") {
        const std::size_t sp2 = rest.find(' ');
        // Split at the first space, since values may contain spaces: "x0 (- 3)" gives the name x0
        // and the value (- 3).
        ours_.model.push_back({rest.substr(0, sp2), rest.substr(sp2 + 1)});
      }
      if (key == "false") ours_.false_in_model.push_back(problem_.assertions.at(std::stoul(rest)));
      if (key == "core") ours_.has_core = true;
      if (key == "in-core") ours_.core.push_back(rest);
      if (key == "itp-result") ours_.itp_result = rest;
      if (key == "itp") ours_.itp = rest;
      if (key == "itp-refused") ours_.itp_refusal = rest;
    }
    // compare indexes all three answers, so a shorter list is turned into an error here.
    if (ours_.results.size() != 3)
      return Answer::error("our solver answered " + std::to_string(ours_.results.size()) + " of 3 queries");
    return kind_of(ours_.results[0], ours_.results[1]);
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    // The road object is reused between cases, so checks left from the previous one must go first.
    checks_.clear();
    // The generated formats are smaller than the standard 32 and 64 bit ones, and cvc5 accepts
    // such sizes only with this option.
    const std::string fp = problem_.logic == "QF_FP" ? " --fp-exp" : "";
    auto ask = [&](const std::string& file) {
      // Both oracles; one answer suffices, two that differ decide nothing.
      // Where z3 has answered, cvc5 only confirms it: a short limit keeps
      // a case that cvc5 finds hard (a nonlinear one z3 settled) from
      // spending its whole time there.
      const std::string z = verdict(ws.run("z3 -smt2 -T:20 " + file, 30.0).text);
      // cvc5 counts in milliseconds and z3's -T in seconds, so both get 20 seconds when z3 is
      // undecided, and cvc5 gets 2 when it merely confirms.
      const std::string limit = z == "unknown" ? "20000" : "2000";
      const std::string v = verdict(ws.run("cvc5 --tlimit=" + limit + fp + " " + file, 30.0).text);
      if (z != "unknown" && v != "unknown" && z != v) return std::string("conflict");
      return z != "unknown" ? z : v;
    };
    const std::string r0 = ask("case.smt2"), r1 = ask("extra-query.smt2");
    // compare turns this error into an unknown outcome, so a dispute between the oracles is never
    // blamed on our solver.
    if (r0 == "conflict" || r1 == "conflict") return Answer::error("z3 and cvc5 disagree");
    // Our model, core and interpolant, each checked by z3.
    auto z3 = [&](const std::string& file, const std::string& text) {
      ws.write(file, text);
      return verdict(ws.run("z3 -smt2 -T:20 " + file, 30.0).text);
    };
    if (!ours_.results.empty() && ours_.results[0] == "sat") {
      std::string fix;
      // Plain = also pins a NaN value, which fp.eq would reject as unequal to itself. The wanted
      // answer is sat, not a full evaluation, because arrays and symbols over U are still free.
      for (const auto& [n, v] : ours_.model) fix += "(assert (= " + n + " " + v + "))\n";
      checks_.push_back({"our model", z3("model-check.smt2", script(problem_, problem_.assertions, fix, true)), "sat"});
    }
    if (ours_.has_core)
      checks_.push_back({"our unsat core", z3("core-check.smt2", script(problem_, ours_.core, "", true)), "unsat"});
    if (!ours_.itp.empty()) {
      const std::size_t half = problem_.assertions.size() / 2;
      const std::vector<std::string> a(problem_.assertions.begin(), problem_.assertions.begin() + half);
      const std::vector<std::string> b(problem_.assertions.begin() + half, problem_.assertions.end());
      checks_.push_back({"A implies the interpolant",
                         z3("itp-a.smt2", script(problem_, a, "(assert (not " + ours_.itp + "))\n", true)), "unsat"});
      checks_.push_back({"the interpolant contradicts B",
                         z3("itp-b.smt2", script(problem_, b, "(assert " + ours_.itp + ")\n", true)), "unsat"});
    }
    (void)c;
    return kind_of(r0, r1);
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    // The order of the tests matters: our own failure is a disagreement whatever the oracles say,
    // while an oracle's failure, tested next, leaves the case undecided.
    if (t.kind == Answer::Kind::Error) {
      why = "our solver failed: " + t.why;
      return Outcome::Disagreed;
    }
    // Refused options also arrive here, with no results at all; returning now is what makes the
    // indexing below valid.
    if (o.kind == Answer::Kind::Error || ours_.results.size() != 3) {
      why = o.kind == Answer::Kind::Error ? o.why : t.why;
      return Outcome::Unknown;
    }
    const std::string& r0 = ours_.results[0];
    // The query after pop is the first one again.
    if (r0 != "unknown" && ours_.results[2] != "unknown" && r0 != ours_.results[2]) {
      why = "the problem is " + r0 + ", but " + ours_.results[2] + " after a push and a pop";
      return Outcome::Disagreed;
    }
    // Interpolation runs in a separate environment with other settings, so a different definite
    // answer there shows a contradiction without any oracle.
    if (!ours_.itp_result.empty() && r0 != "unknown" && ours_.itp_result != "unknown" && r0 != ours_.itp_result) {
      why = "the problem is " + r0 + ", but " + ours_.itp_result + " with interpolation on";
      return Outcome::Disagreed;
    }
    // kind_of joined the two answers with one space: "unsat sat" is cut at position 5 into unsat
    // and sat.
    const std::string oracle_r[2] = {o.detail.substr(0, o.detail.find(' ')), o.detail.substr(o.detail.find(' ') + 1)};
    const char* query[2] = {"the problem", "the problem with the extra assertion"};
    bool unknown = false;
    for (int q = 0; q < 2; ++q) {
      const std::string& mine = ours_.results[static_cast<std::size_t>(q)];
      if (mine == "unknown" || oracle_r[q] == "unknown") {
        // Only remembered, not returned, so that a definite disagreement found further down still
        // wins over an undecided query.
        unknown = true;
        continue;
      }
      if (mine != oracle_r[q]) {
        why = std::string(query[q]) + ": ours " + mine + ", z3/cvc5 " + oracle_r[q];
        return Outcome::Disagreed;
      }
    }
    if (!ours_.false_in_model.empty()) {
      why = "our model does not make " + ours_.false_in_model[0] + " true";
      return Outcome::Disagreed;
    }
    for (const Check& k : checks_) {
      if (k.got == "unknown") {
        unknown = true;
      } else if (k.got != k.want) {
        why = k.what + ": z3 says " + k.got + ", not " + k.want;
        return Outcome::Disagreed;
      }
    }
    if (!ours_.itp.empty()) {
      const std::size_t half = problem_.assertions.size() / 2;
      std::string a, b;
      // The space after each assertion keeps tokens apart: the bare atoms b0 and b1 would
      // otherwise merge into b0b1 and both look absent.
      for (std::size_t i = 0; i < problem_.assertions.size(); ++i) (i < half ? a : b) += problem_.assertions[i] + " ";
      // The declared names: the word after each declare-fun or declare-sort.
      std::set<std::string> declared;
      for (const std::string& l : lines(problem_.decls)) {
        const std::size_t sp = l.find(' ');
        // In "(declare-fun x0 () Int)" the first space is at 12 and the next at 15, so two
        // characters from 13 are taken, giving x0.
        if (sp != std::string::npos) declared.insert(l.substr(sp + 1, l.find(' ', sp + 1) - sp - 1));
      }
      const std::set<std::string> in_a = tokens(a), in_b = tokens(b);
      for (const std::string& s : tokens(ours_.itp)) {
        // A declared symbol must occur on both sides; operators and literals are not in the
        // declared set and pass.
        if (declared.count(s) && (!in_a.count(s) || !in_b.count(s))) {
          why = "the interpolant " + ours_.itp + " names " + s + ", not shared by A and B";
          return Outcome::Disagreed;
        }
      }
    }
    // Reached only when nothing disagreed, so an undecided query or check now prevents the case
    // from counting as agreement.
    if (unknown) {
      why = c.param("logic") + ": a query or a check no solver decided (ours " + ours_.results[0] + " " +
            ours_.results[1] + ", theirs " + o.detail + ") " + ours_.why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  struct Check {
    // Filled by position in oracle, so the order of these three matters: label, z3's answer,
    // expected answer.
    std::string what, got, want;
  };

  // An oracle that reports an error decides nothing, whatever it goes on to say.
  static std::string verdict(const std::string& out) {
    if (contains(out, "(error")) return "unknown";
    for (const std::string& l : lines(out)) {
      // Only a line that is exactly one of the two words counts, and the first such line decides;
      // a timeout message therefore ends as unknown.
      if (l == "sat" || l == "unsat") return l;
    }
    return "unknown";
  }

  // Holds for unsat, fails for sat; the detail carries both queries' answers.
  static Answer kind_of(const std::string& r0, const std::string& r1) {
    Answer a;
    // The kind reflects the first query alone; compare reads the second answer out of detail,
    // whose single space it relies on.
    a.kind = r0 == "unsat" ? Answer::Kind::Holds : r0 == "sat" ? Answer::Kind::Fails : Answer::Kind::Unknown;
    a.detail = r0 + " " + r1;
    return a;
  }

  Problem problem_;
  Ours ours_;
  // Filled by oracle and read by compare, so those two must run in that order for the same case.
  std::vector<Check> checks_;
};

HUNT_ROAD(SmtRoad);

}  // namespace
}  // namespace hunt
