/*
 * Checks that terms, symbols and types built in one term manager can be rebuilt in a second one.
 * The tests build an input in src, ask dst to copy it, then compare the result with what dst makes
 * for the same request. Pointers mean something only inside the manager that made them, so
 * comparisons across managers go through names, tags, printed text and shape. The copy declares
 * names in the destination as a side effect, so later steps in a test depend on what earlier
 * copies have already put there.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolt {
namespace {

using testutil::error_of;

// Both managers are fresh for each test, so a name found in dst got there through that test's own
// calls or is one of the manager's built-ins.
struct CopyTest : ::testing::Test {
  TermManager src;
  TermManager dst;

  // The by-value vector lets callers write argument types as a braced list. Those types and the
  // result must belong to the manager passed as m.
  const Type* fn(TermManager& m, std::vector<const Type*> args, const Type* result) {
    return m.get_function_type(args, result);
  }
  const Term_* var(TermManager& m, const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  // Gives null for a name dst has not declared; the substitution test relies on that to show that
  // something was not copied.
  const Symbol* dst_symbol(const char* name) { return dst.get_signature()->get_symbol(name); }

  // Every subterm of a and b pairwise: same operator names and shapes, and
  // the types of b are those of a copied.
  void expect_same_shape(const Term_* a, const Term_* b) {
    // The fatal form matters: it leaves this call before the loop below can ask b for a child it
    // does not have. It ends just this level of the recursion, so sibling subterms are still
    // compared.
    ASSERT_EQ(a->get_arity(), b->get_arity()) << a->to_str();
    // Compound types are named by their ids, which differ.
    std::string name = a->get_symbol()->get_name();
    // Names that embed such an id are skipped here, and for them the tag comparison below is what
    // still ties the two operators together.
    if (name.find("T(") == std::string::npos) {
      EXPECT_EQ(name, b->get_symbol()->get_name());
    }
    EXPECT_EQ(src.get_tag(a->get_symbol()), dst.get_tag(b->get_symbol())) << a->get_symbol()->get_name();
    // The walk follows every occurrence, so a shared subterm is compared once per path to it. That
    // suits small test terms but grows quickly with heavy sharing.
    for (std::size_t i = 0; i < a->get_arity(); ++i) {
      expect_same_shape(a->get_child(i), b->get_child(i));
    }
  }
};

// One conjunction gathers uninterpreted functions, arrays, enumerations, bit-vectors, congruence
// and transcendental operators, so a single copy has to rebuild them together, with x, u and b8
// shared between atoms.
TEST_F(CopyTest, RebuildsEveryKindOfOperatorWithItsShape) {
  const Type* U = src.get_simple_type("U", false);
  const Type* I = src.get_int_type();
  const Type* R = src.get_real_type();
  const Type* color = src.get_enum_type("Color", {"red", "green", "blue"});
  const Term_* x = var(src, "x", I);
  const Term_* y = var(src, "y", R);
  const Term_* u = var(src, "u", U);
  const Term_* f = src.make_uninterpreted_function(src.make_symbol("f", fn(src, {U, I}, R)), {u, x});
  const Term_* a = var(src, "a", src.get_array_type(I, U));
  const Term_* b8 = var(src, "b8", src.get_bv_type(8));
  const Term_* c = var(src, "c", color);
  const Term_* red = src.make_constant(src.get_signature()->get_symbol("red"));

  // The position of each atom matters, because a path further down picks one of them out of the
  // conjunction. Widths have to agree inside an atom: the concatenation of two 8-bit terms has 16
  // bits, and extracting bits 7 to 0 brings it back to the 8 bits of the other side.
  std::vector<const Term_*> atoms = {
      src.make_leq(src.make_plus(f, src.make_number(QNumber(1, 3))), src.make_times(y, src.make_number(-2))),
      src.make_equal(src.make_array_read(src.make_array_write(a, x, u), src.make_number(7)), u),
      src.make_equal(src.make_array_read(src.make_array_const(src.get_array_type(I, U), u), x), u),
      src.make_equal(src.make_term_ite(src.make_leq(x, src.make_number(0)), c, red), c),
      src.make_bv_ult(src.make_bv_add(b8, src.make_bv_number(200, 8)),
                      src.make_bv_extract(7, 0, src.make_bv_concat(b8, src.make_bv_rotate_left(3, b8)))),
      src.make_equal(src.make_bv_zero_extend(8, b8), src.make_int_to_bv(16, src.make_int_from_sbv(b8))),
      src.make_int_modular_congruence(QNumber(5), x, src.make_number(2)),
      src.make_not(src.make_equal(src.make_exp(y), src.make_pi())),
  };
  const Term_* t = atoms[0];
  // Nests to the left: the newest atom is child 1 and the conjunction so far is child 0.
  for (std::size_t i = 1; i < atoms.size(); ++i) {
    t = src.make_and(t, atoms[i]);
  }

  const Term_* copy = dst.copy_term(&src, t);
  expect_same_shape(t, copy);
  const Type* index = nullptr;
  // Two steps down child 0 drop atoms 7 and 6, and child 1 is then atom 5, the equality between
  // the zero extension and the converted integer. Its operands have 8 + 8 = 16 bits, so the index
  // type must be dst's 16-bit type. The atom's name may hold a type id, so its type is checked
  // here directly.
  ASSERT_TRUE(dst.is_equality(copy->get_child(0)->get_child(0)->get_child(1)->get_symbol(), &index));
  EXPECT_EQ(index, dst.get_bv_type(16));

  // User symbols are declared with the copied types; built-in ones are the
  // destination's own.
  const Type* dU = dst.get_simple_type("U", true);
  // U was never declared in dst by hand, so finding it shows that the copy made it. The stop is
  // fatal because the expected types below are built from dU.
  ASSERT_NE(dU, nullptr);
  EXPECT_EQ(dst_symbol("u")->get_type(), dU);
  EXPECT_EQ(dst_symbol("f")->get_type(), fn(dst, {dU, dst.get_int_type()}, dst.get_real_type()));
  EXPECT_EQ(dst_symbol("a")->get_type(), dst.get_array_type(dst.get_int_type(), dU));
  EXPECT_EQ(dst_symbol("b8")->get_type(), dst.get_bv_type(8));
  const Type* dcolor = dst_symbol("c")->get_type();
  EXPECT_TRUE(dst.is_enum_type(dcolor));
  // The copied term mentions red but not blue, so this shows that copying an enumeration brings
  // its whole domain and not just the values in use.
  EXPECT_TRUE(dst.is_enum_value(dst_symbol("blue")));
  // Asking again with the same values in another order returns the existing type; a missing or
  // extra value would be an error instead.
  EXPECT_EQ(dst.get_enum_type("Color", {"blue", "green", "red"}), dcolor);
  QNumber value;
  // Bit-vector numerals are named value_width, so 200 in 8 bits is found as 200_8, while rationals
  // go by their printed fraction.
  ASSERT_TRUE(dst.is_number(dst_symbol("200_8"), &value));
  EXPECT_EQ(value, QNumber(200));
  ASSERT_TRUE(dst.is_number(dst_symbol("1/3"), &value));
  EXPECT_EQ(value, QNumber(1, 3));
  EXPECT_EQ(dst_symbol("`and`"), dst.get_and_symbol());
  // Building the numeral in dst and copying it from src must meet in one pointer, which is how
  // terms made either way can be mixed.
  EXPECT_EQ(dst.make_bv_number(200, 8), dst.copy_term(&src, src.make_bv_number(200, 8)));
}

// Covers operators whose symbols carry exponent and significand widths, including conversions that
// also carry a bit-vector width.
TEST_F(CopyTest, FloatingPointOperatorsAndConstants) {
  const Type* F = src.get_fp_type(8, 23);
  const Term_* x = var(src, "x", F);
  const Term_* h = var(src, "h", src.get_fp_type(5, 10));
  const Term_* rm = src.make_fprounding_zero();
  // In the 8, 23 format this pattern has sign 0, biased exponent 127 and fraction 0, which is the
  // value 1.
  const Term_* one = src.make_fp_bits_number(QNumber(0x3f800000L), 8, 23);
  const Term_* sum = src.make_fp_add(rm, x, one);
  std::vector<const Term_*> atoms = {
      src.make_fp_lt(src.make_fp_sqrt(rm, sum), src.make_fp_cast(8, 23, rm, h)),
      src.make_fp_isnan(src.make_fp_round_to_int(src.make_fprounding_even(), src.make_fp_abs(x))),
      src.make_fp_equal(src.make_fp_from_ubv(8, 23, rm, src.make_fp_to_sbv(16, rm, x)), src.make_fp_nan(8, 23)),
      src.make_fp_le(src.make_fp_from_ieeebv(8, 23, src.make_fp_as_ieeebv(src.make_fp_neg(x))),
                     src.make_fp_plus_inf(8, 23)),
      src.make_fp_ispos(src.make_fp_max(x, src.make_fp_min(x, src.make_fp_div(rm, x, one)))),
  };
  const Term_* t = atoms[0];
  for (std::size_t i = 1; i < atoms.size(); ++i) {
    t = src.make_and(t, atoms[i]);
  }
  const Term_* copy = dst.copy_term(&src, t);
  // The operator names here carry widths rather than type ids, so the full printed text can be
  // compared, which the previous test could not do.
  EXPECT_EQ(copy->to_str(), t->to_str());
  expect_same_shape(t, copy);
  EXPECT_EQ(dst.copy_term(&src, t), copy);

  // Constants by bit pattern and format.
  EXPECT_EQ(dst.copy_term(&src, one), dst.make_fp_bits_number(QNumber(0x3f800000L), 8, 23));
  // A NaN of the half-size format does not occur in t, so this copy has to create the constant
  // from its pattern and widths.
  EXPECT_EQ(dst.copy_term(&src, src.make_fp_nan(5, 10)), dst.make_fp_nan(5, 10));
  std::size_t e = 0, m = 0;
  ASSERT_TRUE(dst.is_fp_type(dst_symbol("x")->get_type(), &e, &m));
  EXPECT_EQ(e, 8u);
  EXPECT_EQ(m, 23u);
  std::size_t w = 0;
  EXPECT_TRUE(dst.is_fp_to_sbv(dst.make_fp_to_sbv_symbol(8, 23, 16), &e, &m, &w));
  EXPECT_EQ(w, 16u);
}

// Copying keeps sharing: a term copied twice, alone or in a list, ends up as one pointer in dst.
TEST_F(CopyTest, SameTermSamePointer) {
  const Term_* x = var(src, "x", src.get_int_type());
  const Term_* shared = src.make_plus(x, src.make_number(1));
  const Term_* t1 = src.make_leq(shared, src.make_number(3));
  const Term_* t2 = src.make_equal(shared, x);

  const Term_* c1 = dst.copy_term(&src, t1);
  EXPECT_EQ(dst.copy_term(&src, t1), c1);

  // Runs the list copy both with and without the shared visit marks; the results must not depend
  // on that choice.
  for (bool shared_marks : {false, true}) {
    // The entry already present shows that results are appended. Three inputs after it give four
    // entries, and the repeated t1 fills two slots, at 1 and 3.
    TermManager::TermList out = {dst.get_true_term()};
    dst.copy_terms(&src, {t1, t2, t1}, out, shared_marks);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], dst.get_true_term());
    EXPECT_EQ(out[1], c1);
    EXPECT_EQ(out[3], c1);
    EXPECT_EQ(out[2]->to_str(), "(`=_int` (`+_int` x 1) x)");
    // The sum occurs in both inputs, so its copy inside t2 must be the very term inside the copy
    // of t1.
    EXPECT_EQ(out[2]->get_child(0), c1->get_child(0));
    // Borrowed marks are handed back clean.
    for (bool bit : dst.get_visit_marks()) {
      EXPECT_FALSE(bit);
    }
  }

  // Empty inputs touch nothing.
  TermManager::TermList terms = {c1};
  TermManager::SymbolList symbols = {dst.get_and_symbol()};
  TermManager::TypeList types = {dst.get_bool_type()};
  // Each list starts with one entry, so clearing the output would show up as clearly as adding to
  // it.
  dst.copy_terms(&src, {}, terms, false);
  dst.copy_symbols(&src, {}, symbols);
  dst.copy_types(&src, {}, types);
  EXPECT_EQ(terms, TermManager::TermList{c1});
  EXPECT_EQ(symbols, TermManager::SymbolList{dst.get_and_symbol()});
  EXPECT_EQ(types, TermManager::TypeList{dst.get_bool_type()});
}

TEST_F(CopyTest, UserSymbolsMatchByNameAndType) {
  const Term_* x = var(src, "x", src.get_real_type());
  const Term_* t = src.make_leq(x, src.make_number(1));

  // A destination x of the same type is taken as it is.
  TermManager same;
  const Symbol* sx = same.make_symbol("x", same.get_real_type());
  // The symbol declared beforehand is reused, so the copy joins the constraints the destination
  // already has on x.
  EXPECT_EQ(same.copy_term(&src, x)->get_symbol(), sx);

  // A destination x of another type is never bound to the source's x: an
  // Int x would silently turn a real constraint into an integer one.
  const Symbol* ix = dst.make_symbol("x", dst.get_int_type());
  EXPECT_EQ(error_of<Signature::error>([&] { dst.copy_term(&src, t); }),
            "A symbol with name `x' already exists, with type: Int");
  // The refused copy leaves the earlier Int symbol in place under the name.
  EXPECT_EQ(dst.get_signature()->get_symbol("x"), ix);
  TermManager::SymbolList out;
  EXPECT_EQ(error_of<Signature::error>([&] { dst.copy_symbols(&src, {x->get_symbol()}, out); }),
            "A symbol with name `x' already exists, with type: Int");
  // A failed symbol copy appends nothing, which is also why out can be used again below.
  EXPECT_TRUE(out.empty());

  // The same holds for user sorts and functions.
  const Type* U = src.get_simple_type("U", false);
  // The two g differ just in the argument sort, U against V, so comparing names or result types
  // would not tell them apart.
  const Type* V = dst.get_simple_type("V", false);
  dst.make_symbol("g", dst.get_function_type({V}, dst.get_int_type()));
  const Symbol* g = src.make_symbol("g", src.get_function_type({U}, src.get_int_type()));
  // A function type prints as T( and its id, which depends on how many types dst has made, so the
  // expected text is put together at run time.
  EXPECT_EQ(error_of<Signature::error>([&] { dst.copy_symbols(&src, {g}, out); }),
            "A symbol with name `g' already exists, with type: T(" +
                std::to_string(dst.get_signature()->get_symbol("g")->get_type()->get_id()) + ")");
}

TEST_F(CopyTest, BoundVariablesAreDeclaredInTheDestination) {
  const Type* I = src.get_int_type();
  const Term_* v = src.make_named_variable("v", I);
  // This variable's name is generated by src. The printed texts can agree further down only if the
  // copy keeps that name and does not draw a new one from dst.
  const Term_* w = src.make_fresh_variable(src.get_real_type());
  const Term_* y = var(src, "y", I);
  const Term_* body = src.make_and(src.make_leq(v, y), src.make_leq(w, src.make_number(0)));
  const Term_* q = src.make_forall(v, src.make_exists(w, body));

  const Term_* copy = dst.copy_term(&src, q);
  EXPECT_EQ(copy->to_str(), q->to_str());
  expect_same_shape(q, copy);
  const Symbol* dv = copy->get_child(0)->get_symbol();
  // Variables are stored with a leading quote, so v becomes 'v and cannot clash with an ordinary
  // constant v.
  EXPECT_STREQ(dv->get_name(), "'v");
  EXPECT_TRUE(dst.is_variable(dv));
  EXPECT_EQ(dv->get_type(), dst.get_int_type());
  EXPECT_TRUE(dst.is_forall(copy->get_symbol()));
  EXPECT_TRUE(dst.is_exists(copy->get_child(1)->get_symbol()));
  EXPECT_EQ(dst.copy_term(&src, q), copy);
  // A bound variable copies as well on its own, and to the same symbol.
  EXPECT_EQ(dst.copy_term(&src, v)->get_symbol(), dv);

  // A destination variable of the name with another type is not taken.
  TermManager other;
  // Here 'v is already Real, while the source binds it as Int, so the copy is refused under the
  // same rule as for constants.
  other.make_named_variable("v", other.get_real_type());
  EXPECT_EQ(error_of<Signature::error>([&] { other.copy_term(&src, q); }),
            "A symbol with name `'v' already exists, with type: Real");
}

TEST_F(CopyTest, SubstitutionReplacesWithoutLookingInside) {
  const Type* I = src.get_int_type();
  const Term_* x = var(src, "x", I);
  const Term_* hidden = var(src, "hidden", I);
  const Term_* inner = src.make_plus(hidden, x);
  const Term_* t = src.make_leq(inner, x);

  const Term_* z = var(dst, "z", dst.get_int_type());
  TermManager::TermMap subst;
  // Keys are source terms and values are destination terms, since the value goes into the result
  // as it stands.
  subst[inner] = z;
  const Term_* copy = dst.copy_term_with_subst(&src, t, subst);
  EXPECT_EQ(copy->to_str(), "(`<=_int` z x)");
  // hidden occurs only below the replaced sum. Its absence shows that the walk stops at a key and
  // declares nothing from underneath it.
  EXPECT_EQ(dst_symbol("hidden"), nullptr);

  TermManager::TermMap root;
  root[t] = dst.get_false_term();
  // When the root itself is a key, the answer is its value and nothing is built.
  EXPECT_EQ(dst.copy_term_with_subst(&src, t, root), dst.get_false_term());
  EXPECT_EQ(dst_symbol("hidden"), nullptr);
}

// Drops a true operand of a conjunction.
struct AndTrue : TermSimplifier {
  // Keeps a reference, so the manager must outlive the simplifier. It has to be the manager the
  // copy goes into, because the tests below compare pointers.
  explicit AndTrue(TermManager& m) : m_(m) {}
  // A null answer means no rewrite, and the term is then built as asked.
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override {
    if (s != m_.get_and_symbol()) {
      return nullptr;
    }
    // Tests the second operand first. For two true operands it returns the first, which is true as
    // well, so the result is still right.
    if (args[1] == m_.get_true_term()) {
      return args[0];
    }
    return args[0] == m_.get_true_term() ? args[1] : nullptr;
  }
  TermManager& m_;
};

TEST_F(CopyTest, DestinationSimplifierSeesTheCopy) {
  const Term_* p = var(src, "p", src.get_bool_type());
  const Term_* t = src.make_or(src.make_and(p, src.get_true_term()), p);

  // With no simplifier set, the redundant true stays in the copy.
  EXPECT_EQ(dst.copy_term(&src, t)->to_str(), "(`or` (`and` p `true`) p)");

  TermManager simplifying;
  AndTrue simplifier(simplifying);
  simplifying.set_simplifier(&simplifier);
  simplifying.set_simplify_enabled(true);
  // Operands are built before their parent: the conjunction of p and true becomes p, and the
  // disjunction above it then receives p twice and is left alone.
  EXPECT_EQ(simplifying.copy_term(&src, t)->to_str(), "(`or` p p)");
}

// Copies types and symbols directly, without a term around them, and compares with what dst builds
// from its own U and Int.
TEST_F(CopyTest, TypesAndSymbols) {
  const Type* U = src.get_simple_type("U", false);
  const Type* I = src.get_int_type();
  TermManager::TypeList in = {src.get_array_type(I, U), src.get_function_type({U, I}, src.get_bool_type()),
                              src.get_bv_type(16), src.get_enum_type("E", {"e1", "e2"}), src.get_compound_type({I, U})};
  TermManager::TypeList out = {dst.get_bool_type()};
  dst.copy_types(&src, in, out);
  const Type* dU = dst.get_simple_type("U", true);
  // One type was there before and five were copied, so the results start at index 1 in input
  // order.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[1], dst.get_array_type(dst.get_int_type(), dU));
  EXPECT_EQ(out[2], dst.get_function_type({dU, dst.get_int_type()}, dst.get_bool_type()));
  unsigned long w = 0;
  EXPECT_TRUE(dst.is_bv_type(out[3], &w));
  EXPECT_EQ(w, 16u);
  EXPECT_TRUE(dst.is_enum_type(out[4]));
  // No value symbol was passed in; copying the enumeration type is enough to declare its values.
  EXPECT_NE(dst_symbol("e2"), nullptr);
  EXPECT_EQ(out[5], dst.get_compound_type({dst.get_int_type(), dU}));

  TermManager::SymbolList symbols;
  dst.copy_symbols(&src,
                   {src.make_array_write_symbol(I, U), src.make_bv_extract_symbol(3, 1, 8), src.make_equality_symbol(U),
                    src.get_rat_divide_symbol()},
                   symbols);
  ASSERT_EQ(symbols.size(), 4u);
  EXPECT_EQ(symbols[0], dst.make_array_write_symbol(dst.get_int_type(), dU));
  EXPECT_EQ(symbols[1], dst.make_bv_extract_symbol(3, 1, 8));
  // The equality over U must be rebuilt over dst's U, since the source's type pointer has no
  // meaning there.
  EXPECT_EQ(symbols[2], dst.make_equality_symbol(dU));
  EXPECT_EQ(symbols[3], dst.get_rat_divide_symbol());
}

}  // namespace
}  // namespace zolt
