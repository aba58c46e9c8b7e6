// The built-in symbols of both SMT-LIB vocabularies against the terms built
// directly, and the exact messages of their argument and index checks.

#include "termparser_test_util.h"

#include "smt/rewriting/stdtermsimplifier.h"

namespace zolt {
namespace {

using testutil::TermParserTest;
using Handlers = TermParserTest;

// Runs tables of built-in symbol applications through the parser and compares each outcome with a
// term built directly or with an exact error text. Rows hold closures, so nothing is built until
// the loop at the end of a test calls them, and a failure can be tied to its row. Terms are
// compared by pointer, which relies on the term manager returning the same node for the same
// structure. The app and idx helpers use the SMT-LIB 2 parser p2, and app1 uses the SMT-LIB 1
// parser p1. Later tests cover width limits, zero divisors and names that must stay unknown.
struct Case {
  const char* what;
  std::function<const Term_*()> got;
  std::function<const Term_*()> want;
};

// The expected side fixes the exact shape of the result: the nesting, the operand order and the
// choice of node. A handler changed to build an equivalent formula of another shape fails here
// even though its meaning is unchanged.
TEST_F(Handlers, ApplicationsBuildTheirTerms) {
  // Strict order has no node of its own in these expectations: a < b is written as not (b <= a).
  auto lt = [&](const Term_* a, const Term_* b) { return m.make_not(m.make_leq(b, a)); };
  // Negation of a non-literal is a product with -1, and subtraction is then a sum with such
  // products.
  auto neg = [&](const Term_* a) { return m.make_times(n(-1), a); };
  const Type* A = m.get_array_type(I, I);
  const Term_* v = m.make_named_variable("v", I);
  const Term_* e8 = cnst("e8", m.get_bv_type(8));
  const Term_* m23 = cnst("m23", m.get_bv_type(23));
  const Term_* b1 = cnst("b1", m.get_bv_type(1));
  const Term_* w32 = cnst("w32", m.get_bv_type(32));
  const Term_* rne = m.make_fprounding_even();
  // The closures capture the locals above by reference. That is sound because the loop calls them
  // before this function returns.
  const std::vector<Case> cases = {
      // Boolean and equality
      {"(and p)", [&] { return app("and", {p}); }, [&] { return p; }},
      {"(or p)", [&] { return app("or", {p}); }, [&] { return p; }},
      {"(and p q r)",
       [&] {
         // Conjunction folds to the left, giving ((p and q) and r). The one-argument forms return
         // the argument itself, with no node around it.
         return app("and", {p, q, r});
       },
       [&] { return m.make_and(m.make_and(p, q), r); }},
      {"(=> p q r)",
       [&] {
         // Implication folds to the right: p => (q => r) becomes not p or (not q or r). A left
         // fold would mean something else: with p, q and r all false, (p => q) => r is false while
         // the right-nested form is true.
         return app("=>", {p, q, r});
       },
       [&] { return m.make_or(m.make_not(p), m.make_or(m.make_not(q), r)); }},
      {"v1 (implies p q)",
       [&] {
         return app1("implies", {p, q});
       },
       [&] { return m.make_or(m.make_not(p), q); }},
      {"(= p q r)",
       [&] {
         // Chained equality links neighbours only, so three arguments give two conjuncts. On
         // Booleans each link is an iff and not an equality node.
         return app("=", {p, q, r});
       },
       [&] { return m.make_and(m.make_iff(p, q), m.make_iff(q, r)); }},
      {"v1 (= x y z)",
       [&] {
         return app1("=", {x, y, z});
       },
       [&] { return m.make_and(m.make_equal(x, y), m.make_equal(y, z)); }},
      {"(= x y)",
       [&] {
         return app("=", {x, y});
       },
       [&] { return m.make_equal(x, y); }},
      {"(distinct x y z)",
       [&] {
         // Unlike the chain for =, this needs every pair, because inequality is not transitive.
         // With x = 1, y = 2, z = 1 the neighbours differ, yet x and z are equal; only the x, z
         // conjunct catches it.
         return app("distinct", {x, y, z});
       },
       [&] {
         return m.make_and(m.make_and(m.make_not(m.make_equal(x, y)), m.make_not(m.make_equal(x, z))),
                           m.make_not(m.make_equal(y, z)));
       }},
      {"(distinct p q)",
       [&] {
         return app("distinct", {p, q});
       },
       [&] { return m.make_not(m.make_iff(p, q)); }},
      {"(xor p q r)",
       [&] {
         // A left fold in which each step is a negated iff. With all three true, the inner step
         // gives false, iff(false, true) is false, and its negation is true, as the parity of
         // three true inputs requires.
         return app("xor", {p, q, r});
       },
       [&] { return m.make_not(m.make_iff(m.make_not(m.make_iff(p, q)), r)); }},
      {"(nand p q)",
       [&] {
         return app("nand", {p, q});
       },
       [&] { return m.make_not(m.make_and(p, q)); }},
      {"(ite p q r)",
       [&] {
         // With Boolean branches the result is a formula, (not p or q) and (p or r). With branches
         // of another sort, as in the next row, it is a single term-level ite node.
         return app("ite", {p, q, r});
       },
       [&] { return m.make_and(m.make_or(m.make_not(p), q), m.make_or(p, r)); }},
      {"(ite p x y)",
       [&] {
         return app("ite", {p, x, y});
       },
       [&] { return m.make_term_ite(p, x, y); }},
      {"v1 (ite p x y)",
       [&] {
         return app1("ite", {p, x, y});
       },
       [&] { return m.make_term_ite(p, x, y); }},
      {"v1 (if_then_else p q r)",
       [&] {
         return app1("if_then_else", {p, q, r});
       },
       [&] { return m.make_and(m.make_or(m.make_not(p), q), m.make_or(p, r)); }},
      {"v1 (iff p q)",
       [&] {
         return app1("iff", {p, q});
       },
       [&] { return m.make_iff(p, q); }},
      // arithmetic
      {"(+ x y z)",
       [&] {
         return app("+", {x, y, z});
       },
       [&] { return m.make_plus(m.make_plus(x, y), z); }},
      {"(/ u x)",
       [&] {
         return app("/", {u, x});
       },
       [&] { return m.make_divide(u, x); }},
      {"(- 5)", [&] { return app("-", {n(5)}); }, [&] { return n(-5); }},
      {"(- x)", [&] { return app("-", {x}); }, [&] { return neg(x); }},
      {"(- x y z)",
       [&] {
         // Subtraction folds to the left as x + (-1)*y + (-1)*z. With 10, 3 and 2 that is 10 - 3 -
         // 2 = 5; a right fold would give 9.
         return app("-", {x, y, z});
       },
       [&] { return m.make_plus(m.make_plus(x, neg(y)), neg(z)); }},
      {"v1 (~ x)", [&] { return app1("~", {x}); }, [&] { return neg(x); }},
      {"v1 (~ 3/2)", [&] { return app1("~", {m.make_number(QNumber(3, 2))}); },
       [&] { return m.make_number(QNumber(-3, 2)); }},
      {"(< x y z)",
       [&] {
         // The chain becomes x < y and y < z, and each link is the negated <= with its operands
         // swapped.
         return app("<", {x, y, z});
       },
       [&] { return m.make_and(lt(x, y), lt(y, z)); }},
      {"(<= x y z)",
       [&] {
         return app("<=", {x, y, z});
       },
       [&] { return m.make_and(m.make_leq(x, y), m.make_leq(y, z)); }},
      {"(>= x y)",
       [&] {
         return app(">=", {x, y});
       },
       [&] { return m.make_leq(y, x); }},
      {"(> x y)",
       [&] {
         // Here the negation alone is enough: x > y is not (x <= y), with the operands in their
         // written order. For >= in the row above it is the other way round, a swap and no
         // negation.
         return app(">", {x, y});
       },
       [&] { return m.make_not(m.make_leq(x, y)); }},
      {"(to_real x)", [&] { return app("to_real", {x}); }, [&] { return x; }},
      {"(to_int u)", [&] { return app("to_int", {u}); }, [&] { return m.make_floor(u); }},
      {"v1 (IsInt u)", [&] { return app1("IsInt", {u}); }, [&] { return m.make_equal(u, m.make_floor(u)); }},
      {"((_ divisible 4) x)", [&] { return idx("divisible", {QNumber(4)}, {x}); },
       [&] { return m.make_int_modular_congruence(QNumber(4), x, n(0)); }},
      // arrays, transcendental functions, quantifiers
      {"((as const (Array Int Int)) 0)", [&] { return p2.make_term("const", A, {}, {n(0)}); },
       [&] { return m.make_array_const(A, n(0)); }},
      {"(pow u x)",
       [&] {
         return app("pow", {u, x});
       },
       [&] { return m.make_pow(u, x); }},
      {"(forall v (<= v x))",
       [&] {
         // The bound variable is passed as the first ordinary argument and the body as the last.
         return app("forall", {v, m.make_leq(v, x)});
       },
       [&] { return m.make_forall(v, m.make_leq(v, x)); }},
      // bit-vectors
      {"((_ extract 7 4) s)",
       [&] {
         // The high position comes first and both ends are included, so 7 and 4 select 4 bits.
         return idx("extract", {QNumber(7), QNumber(4)}, {s});
       },
       [&] { return m.make_bv_extract(7, 4, s); }},
      {"(bvadd s t s)",
       [&] {
         return app("bvadd", {s, t, s});
       },
       [&] { return m.make_bv_add(m.make_bv_add(s, t), s); }},
      {"(bvand s)", [&] { return app("bvand", {s}); }, [&] { return s; }},
      {"(bvugt s t)",
       [&] {
         // Greater-than comparisons on bit-vectors are expected as the less-than node with swapped
         // operands, unsigned here and signed in the next row.
         return app("bvugt", {s, t});
       },
       [&] { return m.make_bv_ult(t, s); }},
      {"(bvsge s t)",
       [&] {
         return app("bvsge", {s, t});
       },
       [&] { return m.make_bv_sle(t, s); }},
      {"(bvxnor s t s)",
       [&] {
         // The negation belongs to each step of the fold and is not applied once at the end. On
         // single bits with s = t = 1, the inner step gives not 0 = 1 and the outer one not (1 xor
         // 1) = 1, whereas one final negation would give not (0 xor 1) = 0.
         return app("bvxnor", {s, t, s});
       },
       [&] { return m.make_bv_not(m.make_bv_xor(m.make_bv_not(m.make_bv_xor(s, t)), s)); }},
      {"((_ repeat 3) s)", [&] { return idx("repeat", {QNumber(3)}, {s}); },
       [&] { return m.make_bv_concat(m.make_bv_concat(s, s), s); }},
      {"((_ repeat 1) s)", [&] { return idx("repeat", {QNumber(1)}, {s}); }, [&] { return s; }},
      {"((_ repeat 0) s)", [&] { return idx("repeat", {QNumber(0)}, {s}); }, [&] { return s; }},
      {"(bvredor #b0000)", [&] { return app("bvredor", {bv(0, 4)}); },
       [&] { return m.make_bv_not(m.make_bv_comp(bv(0, 4), bv(0, 4))); }},
      {"(bvredand #b1111)", [&] { return app("bvredand", {bv(15, 4)}); },
       [&] { return m.make_bv_comp(bv(15, 4), m.make_bv_not(bv(0, 4))); }},
      {"((_ sign_extend 8) s)", [&] { return idx("sign_extend", {QNumber(8)}, {s}); },
       [&] { return m.make_bv_sign_extend(8, s); }},
      {"((_ rotate_right 3) s)", [&] { return idx("rotate_right", {QNumber(3)}, {s}); },
       [&] { return m.make_bv_rotate_right(3, s); }},
      {"v1 (bvnand s t)",
       [&] {
         // Only the two-argument form is covered: the conjunction is built first and then negated
         // as a whole.
         return app1("bvnand", {s, t});
       },
       [&] { return m.make_bv_not(m.make_bv_and(s, t)); }},
      {"(_ bv10 4)", [&] { return idx("bv10", {QNumber(4)}); }, [&] { return bv(10, 4); }},
      {"((_ to_bv 8) x)", [&] { return idx("to_bv", {QNumber(8)}, {x}); }, [&] { return m.make_int_to_bv(8, x); }},
      {"(sbv_to_int s)", [&] { return app("sbv_to_int", {s}); }, [&] { return m.make_int_from_sbv(s); }},
      // floating point
      {"(fp.add RNE f g)",
       [&] {
         return app("fp.add", {rne, f, g});
       },
       [&] { return m.make_fp_add(rne, f, g); }},
      {"(fp.gt f g f)",
       [&] {
         // Each neighbouring pair is swapped on its own, so f > g gives lt(g, f) and g > f gives
         // lt(f, g), joined by a conjunction.
         return app("fp.gt", {f, g, f});
       },
       [&] { return m.make_and(m.make_fp_lt(g, f), m.make_fp_lt(f, g)); }},
      {"(fp.isSubnormal f)", [&] { return app("fp.isSubnormal", {f}); }, [&] { return m.make_fp_issubnormal(f); }},
      {"(fp #b0 #b10000000 #b0...0)",
       [&] {
         // Three literal fields fold into one literal given by its bits: 128 << 23 is 2^30, the
         // pattern of 2.0. The term manager takes the width of the fraction without the hidden
         // bit, hence 23 where SMT-LIB writes 24.
         return app("fp", {bv(0, 1), bv(128, 8), bv(0, 23)});
       },
       [&] { return m.make_fp_bits_number(QNumber(1L << 30), 8, 23); }},
      {"(fp #b1 #b01111111 #b01...)",
       [&] {
         // The fields add up without overlapping: the sign at bit 31, the exponent 127 from bit 23
         // and the fraction bit 21, which is the pattern of -1.25. The L suffix matters, since
         // 2^31 does not fit in a 32-bit signed int.
         return app("fp", {bv(1, 1), bv(127, 8), bv(1L << 21, 23)});
       },
       [&] { return m.make_fp_bits_number(QNumber((1L << 31) + (127L << 23) + (1L << 21)), 8, 23); }},
      {"(fp b1 e8 m23)",
       [&] {
         // Symbolic fields cannot fold, so they are joined as sign, exponent, fraction, 1 + 8 + 23
         // = 32 bits, and the bits are then reinterpreted. The nesting to the right is part of the
         // expected term.
         return app("fp", {b1, e8, m23});
       },
       [&] { return m.make_fp_from_ieeebv(8, 23, m.make_bv_concat(b1, m.make_bv_concat(e8, m23))); }},
      {"(fp #b0 e8 #b0...0)",
       [&] {
         // One symbolic field is enough to leave the folding path, even when the other two are
         // literals.
         return app("fp", {bv(0, 1), e8, bv(0, 23)});
       },
       [&] { return m.make_fp_from_ieeebv(8, 23, m.make_bv_concat(bv(0, 1), m.make_bv_concat(e8, bv(0, 23)))); }},
      {"((_ to_fp 8 24) RNE 0.5)",
       [&] {
         // A rational literal under a constant mode becomes a single number node that keeps the
         // mode as an argument.
         return idx("to_fp", {QNumber(8), QNumber(24)}, {rne, m.make_number(QNumber(1, 2))});
       },
       [&] { return m.make_fp_rat_number(QNumber(1, 2), 8, 23, rne); }},
      {"((_ to_fp 8 24) rm 0.5)",
       [&] {
         // With a variable mode the value cannot be settled while parsing, so the handler selects
         // among one literal for each mode.
         return idx("to_fp", {QNumber(8), QNumber(24)}, {rm, m.make_number(QNumber(1, 2))});
       },
       [&] {
         auto val = [&](const Term_* mode) { return m.make_fp_rat_number(QNumber(1, 2), 8, 23, mode); };
         const Term_* rtz = m.make_fprounding_zero();
         const Term_* rtp = m.make_fprounding_plus_inf();
         const Term_* rtn = m.make_fprounding_minus_inf();
         // Three comparisons separate four modes: the last branch, rounding down, has no test of
         // its own and is taken when rm equals none of the first three.
         return m.make_term_ite(m.make_equal(rm, rne), val(rne),
                                m.make_term_ite(m.make_equal(rm, rtz), val(rtz),
                                                m.make_term_ite(m.make_equal(rm, rtp), val(rtp), val(rtn))));
       }},
      {"((_ to_fp 8 24) RNE -3)",
       [&] {
         // The argument reaches to_fp as the number -3 itself, because unary minus on a numeral
         // folds at once; a product with -1 would not be a literal.
         return idx("to_fp", {QNumber(8), QNumber(24)}, {rne, app("-", {n(3)})});
       },
       [&] { return m.make_fp_rat_number(QNumber(-3), 8, 23, rne); }},
      {"((_ to_fp 8 24) w32)",
       [&] {
         // A lone bit-vector argument is taken as the IEEE bit pattern, so no rounding mode is
         // given and the width has to be 8 + 24 = 32.
         return idx("to_fp", {QNumber(8), QNumber(24)}, {w32});
       },
       [&] { return m.make_fp_from_ieeebv(8, 23, w32); }},
      {"((_ to_fp 8 24) RNE s)",
       [&] {
         // With a mode in front, a bit-vector is read as a signed integer and converted by value.
         // The same indices thus lead to different nodes, depending on the number and sorts of the
         // arguments.
         return idx("to_fp", {QNumber(8), QNumber(24)}, {rne, s});
       },
       [&] { return m.make_fp_from_sbv(8, 23, rne, s); }},
      {"((_ to_fp 11 53) RNE f)",
       [&] {
         // A floating-point argument makes this a cast between formats; the indices 11 and 53
         // describe the target, not the source.
         return idx("to_fp", {QNumber(11), QNumber(53)}, {rne, f});
       },
       [&] { return m.make_fp_cast(11, 52, rne, f); }},
      {"((_ to_fp_unsigned 8 24) RNE s)",
       [&] {
         // The separate symbol is needed because the sort does not say how to read the bits: #xff
         // converts to 255 here and to -1 under to_fp.
         return idx("to_fp_unsigned", {QNumber(8), QNumber(24)}, {rne, s});
       },
       [&] { return m.make_fp_from_ubv(8, 23, rne, s); }},
      {"((_ fp.to_sbv 8) RNE f)",
       [&] {
         return idx("fp.to_sbv", {QNumber(8)}, {rne, f});
       },
       [&] { return m.make_fp_to_sbv(8, rne, f); }},
      {"(_ NaN 8 24)",
       [&] {
         return idx("NaN", {QNumber(8), QNumber(24)});
       },
       [&] { return m.make_fp_nan(8, 23); }},
      {"(_ +oo 11 53)",
       [&] {
         return idx("+oo", {QNumber(11), QNumber(53)});
       },
       [&] { return m.make_fp_plus_inf(11, 52); }},
      {"(_ +zero 8 24)",
       [&] {
         return idx("+zero", {QNumber(8), QNumber(24)});
       },
       [&] { return m.make_fp_bits_number(QNumber(0), 8, 23); }},
      {"(_ -zero 5 11)",
       [&] {
         // The format has 5 + 11 = 16 bits in all, so the sign is bit 15 and negative zero has
         // only that bit set.
         return idx("-zero", {QNumber(5), QNumber(11)});
       },
       [&] { return m.make_fp_bits_number(QNumber(1L << 15), 5, 10); }},
  };
  for (const Case& c : cases) {
    // Building the expected term stays outside the try block, so an exception from it is not
    // reported as the handler's.
    const Term_* want = c.want();
    const Term_* got = nullptr;
    try {
      got = c.got();
    } catch (const Exception& e) {
      // A throwing handler is recorded against its row and the loop goes on, so one broken symbol
      // does not hide the results of the others. The continue also keeps the null got away from
      // the comparison, whose message would dereference it.
      ADD_FAILURE() << c.what << " threw " << e.get_msg();
      continue;
    }
    EXPECT_EQ(got, want) << c.what << ": got " << got->to_str() << ", want " << want->to_str();
  }
}

// The closures return void, so the term a call might build is dropped and only the exception
// counts. parser_error picks the exception type to expect; its default lets a row leave it out
// unless the error comes from the term manager.
struct ErrorCase {
  const char* what;
  std::function<void()> run;
  const char* message;
  bool parser_error = true;  // else the term manager's
};

TEST_F(Handlers, ChecksRaiseTheirMessages) {
  const Term_* rne = m.make_fprounding_even();
  const IL fmt{QNumber(8), QNumber(24)};
  // Messages carry the name of the handler and not the alias typed, so implies reports => and
  // IsInt reports is_int. Index positions are counted from 0 in the text, while the fp argument
  // numbers start at 1.
  const std::vector<ErrorCase> cases = {
      {"(+ x)", [&] { app("+", {x}); }, "ERROR: + takes at least 2 arguments (1 given)"},
      {"(/ x)", [&] { app("/", {x}); }, "ERROR: / takes at least 2 arguments (1 given)"},
      {"(not p q)",
       [&] {
         app("not", {p, q});
       },
       "ERROR: not takes exactly 1 arguments (2 given)"},
      {"(=> p)", [&] { app("=>", {p}); }, "ERROR: => takes at least 2 arguments (1 given)"},
      {"v1 (implies p)", [&] { app1("implies", {p}); }, "ERROR: => takes at least 2 arguments (1 given)"},
      {"v1 (IsInt u u)",
       [&] {
         app1("IsInt", {u, u});
       },
       "ERROR: is_int takes exactly 1 arguments (2 given)"},
      {"v1 (- x)", [&] { app1("-", {x}); }, "ERROR: - takes at least 2 arguments (1 given)"},
      {"(bvsub s t s)",
       [&] {
         // bvsub takes exactly two operands, although bvadd accepts a longer list and folds it.
         app("bvsub", {s, t, s});
       },
       "ERROR: bvsub takes exactly 2 arguments (3 given)"},
      {"((_ extract 7) s)", [&] { idx("extract", {QNumber(7)}, {s}); },
       "ERROR: extract takes exactly 2 index arguments (1 given)"},
      {"((_ extract 7 4) s t)",
       [&] {
         idx("extract", {QNumber(7), QNumber(4)}, {s, t});
       },
       "ERROR: extract takes exactly 1 arguments (2 given)"},
      {"((_ extract 4294967296 0) s)",
       [&] {
         // The value is 2^32, which would become 0 if it were cut to 32 bits, and the call would
         // then quietly extract bit 0. The range check has to come before any narrowing.
         idx("extract", {QNumber(4294967296L), QNumber(0)}, {s});
       },
       "ERROR: 0-th index value of extract must be a native integer (4294967296 given)"},
      {"((_ extract 7 1/2) s)",
       [&] {
         // Indices arrive as rationals, so a fraction has to be refused as well. The first index
         // is fine here and the message names position 1.
         idx("extract", {QNumber(7), QNumber(1, 2)}, {s});
       },
       "ERROR: 1-th index value of extract must be a native integer (1/2 given)"},
      {"((_ divisible 4 5) x)",
       [&] {
         idx("divisible", {QNumber(4), QNumber(5)}, {x});
       },
       "ERROR: divisible takes exactly 1 index arguments (2 given)"},
      {"((_ NaN 8 24) x)", [&] { idx("NaN", fmt, {x}); }, "ERROR: NaN takes exactly 0 arguments (1 given)"},
      {"((_ fp.to_ubv 8 9) RNE f)",
       [&] {
         idx("fp.to_ubv", {QNumber(8), QNumber(9)}, {rne, f});
       },
       "ERROR: fp.to_ubv takes exactly 1 index arguments (2 given)"},
      {"((_ to_fp_unsigned 8) s)", [&] { idx("to_fp_unsigned", {QNumber(8)}, {s}); },
       "ERROR: to_fp_unsigned takes exactly 2 index arguments (1 given)"},
      {"(distinct x)", [&] { app("distinct", {x}); }, "unknown symbol: distinct"},
      {"(extract s)", [&] { app("extract", {s}); }, "unknown symbol: extract"},
      {"((_ and 1) p)", [&] { idx("and", {QNumber(1)}, {p}); }, "unknown indexed symbol: and"},
      {"(_ bv10 0)", [&] { idx("bv10", {QNumber(0)}); }, "unknown indexed symbol: bv10"},
      {"((_ bv10 4) x)", [&] { idx("bv10", {QNumber(4)}, {x}); }, "unknown indexed symbol: bv10"},
      {"(_ bv10 4 4)",
       [&] {
         // A bvN name counts as a literal only with one positive width and no arguments. Other
         // forms are reported as an unknown symbol, not as a wrong count.
         idx("bv10", {QNumber(4), QNumber(4)});
       },
       "unknown indexed symbol: bv10"},
      {"v1 (fp.add RNE f g)",
       [&] {
         app1("fp.add", {rne, f, g});
       },
       "unknown symbol: fp.add"},
      {"v1 ((_ to_bv 8) x)", [&] { p1.make_term("to_bv", nullptr, {QNumber(8)}, {x}); },
       "unknown indexed symbol: to_bv"},
      {"v1 (abs x)", [&] { app1("abs", {x}); }, "unknown symbol: abs"},
      {"(fp #b01 s t)",
       [&] {
         // The sign field must be one bit wide, and this literal has two. The fields are described
         // by position in the message, not by name.
         app("fp", {bv(1, 2), s, t});
       },
       "ERROR: fp argument 1 must have width 1"},
      {"(fp 1 s t)",
       [&] {
         app("fp", {n(1), s, t});
       },
       "ERROR: fp argument 1 must be a bit-vector term (1 given)"},
      {"(fp #b0 s x)",
       [&] {
         // The first two fields are bit-vectors, so the complaint is about the third, an integer.
         app("fp", {bv(0, 1), s, x});
       },
       "ERROR: fp argument 3 must be a bit-vector term (x given)"},
      {"((as const Int) 0)", [&] { p2.make_term("const", I, {}, {n(0)}); },
       "qualifier for const identifier must be an Array sort"},
      {"(const 0)", [&] { app("const", {n(0)}); }, "unqualified const identifier, please use (as const sort)"},
      {"((_ to_fp 8 24) RNE u)",
       [&] {
         // A real argument selects the rational conversion, which then insists on a literal, so
         // the error comes from that path and names fprat. The Boolean in the next row selects no
         // conversion at all and gets the general message.
         idx("to_fp", fmt, {rne, u});
       },
       "ERROR: fprat argument 2 must be a positive rational literal (u given)"},
      {"((_ to_fp 8 24) RNE p)",
       [&] {
         idx("to_fp", fmt, {rne, p});
       },
       "wrong arguments for to_fp"},
      {"((_ to_fp 8 24) x)", [&] { idx("to_fp", fmt, {x}); }, "wrong arguments for to_fp"},
      {"((_ to_fp 8 24) RNE f g)",
       [&] {
         idx("to_fp", fmt, {rne, f, g});
       },
       "wrong arguments for to_fp"},
      {"(_ to_fp 8 24)", [&] { idx("to_fp", fmt); }, "wrong arguments for to_fp"},
      {"(bvsmod x y)",
       [&] {
         app("bvsmod", {x, y});
       },
       "type error. term x is not a bit-vector", false},
      {"(bvsmod s y)",
       [&] {
         // The first operand is a proper bit-vector, so the error has to name the second one.
         app("bvsmod", {s, y});
       },
       "type error. term y is not a bit-vector", false},
  };
  for (const ErrorCase& c : cases) {
    // The exception type is a template argument and cannot be chosen at run time, so both
    // instantiations are spelled out and the row's flag selects one.
    EXPECT_EQ(c.parser_error ? error_of<ParserInterface::error>(c.run) : error_of<TermManager::error>(c.run), c.message)
        << c.what;
  }
  // Sort errors are the term manager's own: SMT-LIB 1 compares Booleans
  // with iff, not =.
  EXPECT_EQ(error_of<TermManager::error>([&] { app1("=", {p, q}); }), "Equality arguments can't be Boolean");
}

TEST_F(Handlers, IndicesThatWouldOverflowAWidthAreRefused) {
  const Term_* w16 = cnst("w16", m.get_bv_type(1u << 16));
  // 2^16 copies of 2^16 bits, 2^16 + 2^31 - 1 bits: past a native width.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { idx("repeat", {QNumber(1L << 16)}, {w16}); }),
            "ERROR: 0-th index value of repeat makes a width that is not a native integer (65536 given)");
  // The added bits alone are within range; it is the sum with the operand's 65536 bits that is too
  // large. In the sign_extend check below, 8 + 2147483647 passes the limit by 8.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { idx("zero_extend", {QNumber(2147483647L)}, {w16}); }),
            "ERROR: 0-th index value of zero_extend makes a width that is not a native integer (2147483647 given)");
  EXPECT_EQ(error_of<ParserInterface::error>([&] { idx("sign_extend", {QNumber(2147483647L)}, {s}); }),
            "ERROR: 0-th index value of sign_extend makes a width that is not a native integer (2147483647 given)");
  // The largest width that is still native, reached with few terms.
  const Term_* one = cnst("one", m.get_bv_type(1));
  // The term count is taken before the call so that the check below measures only what the repeat
  // itself creates.
  std::size_t before = m.get_term_bank()->size();
  // 1 * 2147483647 is exactly the limit, so this must be accepted.
  const Term_* big = idx("repeat", {QNumber(2147483647L)}, {one});
  unsigned long w = 0;
  ASSERT_TRUE(m.is_bv_type(big->get_symbol()->get_output_type(), &w));
  EXPECT_EQ(w, 2147483647UL);
  // Chaining the copies one by one would take over two billion concatenations. Doubling shared
  // halves needs 30 doublings and, since all 31 bits of the count are set, 30 joins, which stays
  // below 100 new terms.
  EXPECT_LT(m.get_term_bank()->size() - before, 100u);
  // Five copies are four plus one: the pair is doubled and the odd copy goes last. The three-copy
  // row of the earlier table fits the same scheme.
  EXPECT_EQ(idx("repeat", {QNumber(5)}, {s}),
            m.make_bv_concat(m.make_bv_concat(m.make_bv_concat(s, s), m.make_bv_concat(s, s)), s));
}

TEST_F(Handlers, DivisibleByZeroIsRefused) {
  // A modulus has to be a positive whole number, so a negative and a fractional one are refused
  // along with zero. The message repeats the value as printed, for example 1/2.
  for (const QNumber& k : {QNumber(0), QNumber(-3), QNumber(1, 2)}) {
    std::ostringstream want;
    want << "ERROR: 0-th index value of divisible must be a positive integer (" << k << " given)";
    EXPECT_EQ(error_of<ParserInterface::error>([&] { idx("divisible", {k}, {x}); }), want.str());
  }
}

// Division by zero is left to the theory: under the standard simplifier the
// expansions of div and mod with a zero divisor still build terms.
TEST_F(Handlers, DivisionByZeroBuildsTermsUnderTheSimplifier) {
  // Locals are destroyed in reverse order, so both switches end before the simplifier whose
  // address the first one was given. Declaring simp after them would break that.
  StdTermSimplifier simp(&m);
  TermManager::SimplifierSwitch on(m, &simp);
  TermManager::SimplifySwitch enabled(m, true);
  // All operands are literals, which is where constant folding would be tempted to divide by zero.
  const Term_* d = app("div", {n(5), n(0)});
  const Term_* md = app("mod", {x, n(0)});
  // div folds to the left, so the zero divisor sits in the inner division and the outer one, by 2,
  // has to cope with a result that is not a numeral.
  const Term_* dd = app("div", {n(-7), n(0), n(2)});
  for (const Term_* e : {d, md, dd}) {
    // Only the sort is checked, because no particular value is fixed for a zero divisor. Asking
    // for a subtype of Real admits integer results too.
    EXPECT_TRUE(m.is_subtype(e->get_symbol()->get_output_type(), R)) << e->to_str();
  }
  EXPECT_EQ(app("div", {n(7), n(2)}), n(3));
  // The remainder must not be negative, so the quotient goes down: -7 = 2 * (-4) + 1. C++ division
  // would truncate to -3.
  EXPECT_EQ(app("div", {n(-7), n(2)}), n(-4));
  // With a negative divisor the quotient goes up instead: 7 = (-2) * (-3) + 1. Taking the floor of
  // -3.5 would give -4 and a remainder of -1.
  EXPECT_EQ(app("div", {n(7), n(-2)}), n(-3));
  // -7 = (-2) * 4 + 1, so the result is 1, where the C++ operator % gives -1.
  EXPECT_EQ(app("mod", {n(-7), n(-2)}), n(1));
}

TEST_F(Handlers, EveryFormThatAHandlerDoesNotBuildIsUnknown) {
  // A plain handler has no indexed form and the other way round; and
  // built-in names are never constants.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { app("repeat", {s}); }), "unknown symbol: repeat");
  // With no arguments and no indices a name is looked up as a constant, so this is an unknown
  // symbol and not a complaint about the number of arguments.
  EXPECT_EQ(error_of<ParserInterface::error>([&] { app("bvadd", {}); }), "unknown symbol: bvadd");
  EXPECT_TRUE(p2.is_builtin("fp.add"));
  EXPECT_FALSE(p1.is_builtin("fp.add"));
  // The vocabularies overlap without either containing the other: fp.add is known only to p2 and
  // implies only to p1.
  EXPECT_TRUE(p1.is_builtin("bvsmod"));
  EXPECT_FALSE(p2.is_builtin("implies"));
  EXPECT_TRUE(p1.is_builtin("implies"));
}

}  // namespace
}  // namespace zolt
