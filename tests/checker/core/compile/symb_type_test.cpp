// Symbol types, the shared instances of an environment, the conversion rules
// and function signatures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// Exercises symbol types from creation over printing, parsing and conversion to destruction. Two
// kinds of type run through the tests: private ones, which the caller destroys, and shared ones,
// which a registry of the environment hands out one per shape, so that they can be compared as
// pointers. The helpers keep them apart: own() and list() record what TearDown must release, while
// the short accessors return shared instances that need no release. Text and types are linked by
// text(), which prints a type, and by parse_type() with from_node(), which lead from a declaration
// back to a shared type.
class SymbTypeTest : public ParserEnvTest {
 protected:
  node_ptr atom(const char* name) {
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    // find_node returns the existing node for equal arguments, so tests may compare nodes built
    // here by pointer.
    return NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name), Nil);
  }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  // A fresh cons list of the values, kept until the end of the test.
  node_ptr list(std::vector<node_ptr> values) {
    node_ptr l = Nil;
    // Cons puts an element in front, so walking the values backwards leaves the list in the given
    // order.
    for (auto it = values.rbegin(); it != values.rend(); ++it) l = NodeMgr_cons(nodes, *it, l);
    lists.push_back(l);
    return l;
  }
  // A private type destroyed by TearDown.
  SymbType_ptr own(SymbType_ptr t) {
    owned.push_back(t);
    return t;
  }
  SymbType_ptr enumeration(std::vector<node_ptr> values) { return own(SymbType_create(env, TAG_ENUM, list(values))); }
  // The type takes over the signature made here, but the argument and result types stay with their
  // owners. That is why a function type recorded by own() can also serve as an argument of another
  // one.
  SymbType_ptr function(std::vector<SymbType_ptr> args, SymbType_ptr ret) {
    return own(SymbType_create_nfunction(env, NFunction_create_uninterpreted((int)args.size(), args.data(), ret)));
  }
  void TearDown() override {
    // Types go before the lists, so no recorded enumeration outlives the value list it was built
    // from, and both go while the node manager still exists.
    for (SymbType_ptr t : owned) SymbType_destroy(t);
    for (node_ptr l : lists) free_list(nodes, l);
    ParserEnvTest::TearDown();
  }

  SymbType_ptr boolean() { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr integer() { return SymbTablePkg_integer_type(env); }
  SymbType_ptr real() { return SymbTablePkg_real_type(env); }
  SymbType_ptr clock() { return SymbTablePkg_clock_type(env); }
  SymbType_ptr continuous() { return SymbTablePkg_continuous_type(env); }
  SymbType_ptr sym_enum() { return SymbTablePkg_pure_symbolic_enum_type(env); }
  SymbType_ptr int_sym_enum() { return SymbTablePkg_int_symbolic_enum_type(env); }
  SymbType_ptr uw(unsigned w) { return SymbTablePkg_unsigned_word_type(env, w); }
  SymbType_ptr sw(unsigned w) { return SymbTablePkg_signed_word_type(env, w); }
  // The one accessor that passes no environment: the element type has to lead to it, so it must
  // belong to the environment under test.
  SymbType_ptr array(SymbType_ptr e, int lo, int hi) { return SymbTablePkg_array_type(e, lo, hi); }
  // The setting is a small integer stored directly in the environment's pointer slot; nothing is
  // allocated or freed for it.
  void set_time_domain(intptr_t domain) {
    MarvoEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(domain));
  }

  std::string text(SymbType_ptr t) {
    // The printed string belongs to the caller, so it is copied before it is released with MMfree.
    char* s = SymbType_sprint(t, MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)));
    std::string out = s;
    MMfree(s);
    return out;
  }
  // The type node of "ITYPE text;", with negative bound literals folded into
  // numbers as the compiler does before it builds types.
  node_ptr parse_type(const std::string& type_text) {
    node_ptr tree = Nil;
    EXPECT_EQ(read_cmd("ITYPE ", type_text, &tree), 0) << type_text << err_text();
    // A text that does not parse gives Nil, which from_node then turns into a reported error and a
    // null type.
    return tree == Nil ? Nil : fold(car(tree));
  }
  // Descends only where bounds or element types can stand. For "array -1..3 of boolean" the path
  // is ARRAY_TYPE, TWODOTS, UMINUS over NUMBER 1, and the last becomes NUMBER -1. Values listed in
  // braces are left as parsed.
  node_ptr fold(node_ptr n) {
    if (n == Nil) return n;
    switch (node_get_type(n)) {
      case UMINUS:
        if (node_get_type(car(n)) == NUMBER) return num(-node_get_int(car(n)));
        return n;
      case TWODOTS:
      case ARRAY_TYPE:
      case WORDARRAY_TYPE:
      case INTARRAY_TYPE:
        // Builds a new node instead of changing the parsed one, so the parser's tree stays as it
        // was.
        return NodeMgr_new_node(nodes, node_get_type(n), fold(car(n)), fold(cdr(n)));
      default:
        return n;
    }
  }
  // The shared type of a declaration; null when a report ended it.
  SymbType_ptr from_node(node_ptr n) {
    SymbType_ptr t = nullptr;
    // A reported error leaves the lambda early and makes ErrorMgr_protect return false, so the
    // assignment to t may not have happened.
    if (!ErrorMgr_protect(errmgr, [&] { t = SymbType_from_node(env, n); })) return nullptr;
    return t;
  }

  // Private types and cons lists to be released by TearDown. An object destroyed inside a test
  // must not be put here too.
  std::vector<SymbType_ptr> owned;
  std::vector<node_ptr> lists;
};

TEST_F(SymbTypeTest, EnumerationSortsSizesAndEquality) {
  node_ptr a = atom("a"), b = atom("b");
  const struct {
    std::vector<node_ptr> values;
    int sort;
  } sorts[] = {
      {{a, num(1)}, ENUM_SORT_INTEGER_AND_SYMBOLIC},
      {{num(1), num(2)}, ENUM_SORT_INTEGER},
      {{a, op(DOT, b, atom("c")), op(ARRAY, atom("x"), num(1))}, ENUM_SORT_SYMBOLIC},
      {{}, ENUM_SORT_SYMBOLIC},
  };
  for (const auto& c : sorts) {
    SymbType_ptr t = enumeration(c.values);
    // Exactly one of the three queries may hold for each row. An empty enumeration counts as
    // symbolic, and so do dotted and indexed names, even with a number as index.
    EXPECT_EQ(SymbType_is_pure_int_enum(t), c.sort == ENUM_SORT_INTEGER);
    EXPECT_EQ(SymbType_is_pure_symbolic_enum(t), c.sort == ENUM_SORT_SYMBOLIC);
    EXPECT_EQ(SymbType_is_int_symbolic_enum(t), c.sort == ENUM_SORT_INTEGER_AND_SYMBOLIC);
  }

  // bits of n - 1, at least one; nothing to encode without values
  const int sizes[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {0, 0}};
  // With 5 values the highest index is 4, binary 100, hence 3 bits; 9 values reach index 8, binary
  // 1000, hence 4.
  for (const auto& s : sizes) {
    std::vector<node_ptr> values;
    for (int i = 0; i < s[0]; ++i) values.push_back(num(i));
    EXPECT_EQ(SymbType_calculate_type_size(enumeration(values)), s[1]) << s[0] << " values";
  }
  EXPECT_TRUE(SymbType_is_single_value_enum(enumeration({a})));
  // The query counts list entries, not distinct values, so a repeated value makes it false.
  // Equality below works on the values as a set: order and repetition do not matter there.
  EXPECT_FALSE(SymbType_is_single_value_enum(enumeration({a, a})));

  EXPECT_TRUE(SymbType_equals(enumeration({a, b}), enumeration({b, a, a})));
  EXPECT_FALSE(SymbType_equals(enumeration({a}), enumeration({a, b})));
  EXPECT_FALSE(SymbType_equals(enumeration({a, b}), enumeration({a})));
  // An enumeration of integers is not equal to the integer type, although its shared counterpart
  // is that type.
  EXPECT_FALSE(SymbType_equals(enumeration({num(1)}), integer()));
}

// A range holds its bounds; its values appear only when asked for, and then
// as the listed enumeration of the same values would hold them.
TEST_F(SymbTypeTest, RangesKeepTheirBoundsUntilEnumerated) {
  // Holds 1048576 values, 0 to 1048575; the highest one fills 20 bits, which is the size expected
  // below.
  SymbType_ptr wide = own(SymbType_create_range(env, 0, (1 << 20) - 1));
  SymbType_ptr copy = own(SymbType_copy(wide));
  EXPECT_TRUE(SymbType_is_range(copy));
  EXPECT_TRUE(SymbType_is_large_range(copy));
  EXPECT_TRUE(SymbType_is_pure_int_enum(wide));
  EXPECT_EQ(SymbType_calculate_type_size(wide), 20);
  EXPECT_FALSE(SymbType_is_single_value_enum(wide));
  EXPECT_TRUE(SymbType_equals(wide, copy));
  EXPECT_FALSE(SymbType_equals(wide, own(SymbType_create_range(env, 1, (1 << 20) - 1))));
  EXPECT_EQ(SymbType_get_range_lower_bound(copy), 0);
  EXPECT_EQ(SymbType_get_range_upper_bound(copy), (1 << 20) - 1);

  // A single value still takes one bit, as for a listed enumeration of one value.
  SymbType_ptr one = own(SymbType_create_range(env, 7, 7));
  EXPECT_TRUE(SymbType_is_single_value_enum(one));
  EXPECT_EQ(SymbType_calculate_type_size(one), 1);

  SymbType_ptr small = own(SymbType_create_range(env, -1, 2));
  node_ptr values = SymbType_get_enum_type_values(small);
  EXPECT_EQ(values, SymbType_get_enum_type_values(small));  // made once
  std::vector<int> seen;
  for (node_ptr l = values; l != Nil; l = cdr(l)) seen.push_back(node_get_int(car(l)));
  EXPECT_EQ(seen, (std::vector<int>{-1, 0, 1, 2}));
  // The same four values listed in reverse are equal to the range; the next list lacks -1 and is
  // not.
  EXPECT_TRUE(SymbType_equals(small, enumeration({num(2), num(1), num(0), num(-1)})));
  EXPECT_FALSE(SymbType_equals(small, enumeration({num(0), num(1), num(2)})));
  EXPECT_FALSE(SymbType_is_large_range(small));
  // Being a range depends on how the type was created: listing consecutive numbers does not make
  // one.
  EXPECT_FALSE(SymbType_is_range(enumeration({num(0), num(1)})));
  EXPECT_EQ(text(small), "{-1, 0, 1, 2}");
}

TEST_F(SymbTypeTest, WordQueriesEqualityAndValues) {
  // Both conditions count: the word must be unsigned and its width must be 1.
  EXPECT_FALSE(SymbType_is_word_1(sw(1)));
  EXPECT_TRUE(SymbType_is_word_1(uw(1)));
  EXPECT_FALSE(SymbType_is_word_1(uw(2)));
  EXPECT_EQ(SymbType_calculate_type_size(sw(7)), 7);

  SymbType_ptr private_w8 = own(SymbType_copy(uw(8)));
  EXPECT_TRUE(SymbType_equals(private_w8, uw(8)));
  EXPECT_FALSE(SymbType_equals(uw(8), sw(8)));
  EXPECT_FALSE(SymbType_equals(uw(8), uw(9)));
  // The left array is private and takes over the copied element; the right one comes from the
  // registry. Equality looks at element and bounds, not at who owns the type.
  EXPECT_TRUE(SymbType_equals(own(SymbType_create_array(SymbType_copy(real()), -1, 3)), array(real(), -1, 3)));
  EXPECT_FALSE(SymbType_equals(array(real(), -1, 3), array(real(), 0, 3)));
  EXPECT_FALSE(SymbType_equals(array(real(), 0, 3), array(integer(), 0, 3)));

  // the values of a signed word too are listed as unsigned constants, 0 first
  node_ptr values = SymbType_generate_all_word_values(sw(2));
  // The cells of the generated list belong to the caller, so they are handed to TearDown.
  lists.push_back(values);
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  // Width 2 gives 2^2 = 4 values, 0 to 3, and not -2 to 1.
  ASSERT_EQ(llength(values), 4);
  uint64_t expected = 0;
  for (node_ptr l = values; l != Nil; l = cdr(l), ++expected) {
    // Comparing nodes by pointer works because the word number manager returns the same object for
    // the same value and width.
    EXPECT_EQ(car(l), op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, expected, 2)));
  }
}

TEST_F(SymbTypeTest, PrintedForms) {
  // Used twice below, on its own and as the argument of another function, where it is printed
  // without parentheses.
  SymbType_ptr fun = function({boolean(), integer()}, real());
  const struct {
    SymbType_ptr type;
    const char* text;
  } cases[] = {
      {uw(8), "unsigned word[8]"},
      {sw(3), "signed word[3]"},
      {array(boolean(), -1, 3), "array -1..3 of boolean"},
      {SymbTablePkg_wordarray_type(env, 4, uw(8)), "array word[4] of unsigned word[8]"},
      {SymbTablePkg_intarray_type(env, array(real(), 0, 1)), "array integer of array 0..1 of real"},
      {fun, "boolean * integer -> real"},
      {function({}, integer()), " -> integer"},
      {function({fun}, clock()), "boolean * integer -> real -> clock"},
      {int_sym_enum(), "integer-and-symbolic-enum"},
      {sym_enum(), "symbolic-enum"},
      {SymbTablePkg_pure_int_enum_type(env), "integer-enum"},
      {enumeration({atom("a"), op(DOT, atom("b"), atom("c")), num(-1)}), "{a, b.c, -1}"},
      {SymbTablePkg_no_type(env), "no-type"},
      {SymbTablePkg_statement_type(env), "statement"},
      {continuous(), "continuous"},
      {SymbTablePkg_integer_symbolic_set_type(env), "integer-symbolic-set"},
      {SymbTablePkg_error_type(env), "error-type"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.type), c.text);

  // Printing to a stream must give the same text as printing to a string.
  EXPECT_EQ(teld_written_text([&](std::FILE* out) {
              SymbType_print(fun, MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), out);
            }),
            "boolean * integer -> real");
}

TEST_F(SymbTypeTest, DeclarationNodes) {
  node_ptr fun = SymbType_to_node(function({boolean(), integer()}, real()), nodes);
  // The expected tree is built with find_node throughout, cons cells included, so the conversion
  // must return these very nodes and not just equal ones.
  EXPECT_EQ(fun, op(NFUNCTION_TYPE, op(CONS, op(BOOLEAN, Nil), op(CONS, op(INT, Nil), Nil)), op(REAL, Nil)));
  // A negative bound comes out as a NUMBER node holding -2, not as a UMINUS over 2.
  EXPECT_EQ(SymbType_to_node(array(uw(3), -2, 5), nodes),
            op(ARRAY_TYPE, op(TWODOTS, num(-2), num(5)), op(UNSIGNED_WORD, num(3))));
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_wordarray_type(env, 4, sw(8)), nodes),
            op(WORDARRAY_TYPE, num(4), op(SIGNED_WORD, num(8))));
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_intarray_type(env, clock()), nodes), op(INTARRAY_TYPE, op(CLOCK, Nil)));
  // Types without a declaration come in two groups: the error type and no-type give Nil, while a
  // set type ends the process. The exit is checked in a child process, so this test itself goes
  // on.
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_error_type(env), nodes), Nil);
  EXPECT_EQ(SymbType_to_node(SymbTablePkg_no_type(env), nodes), Nil);
  EXPECT_EXIT(SymbType_to_node(SymbTablePkg_boolean_set_type(env), nodes), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(SymbTypeTest, PrivateAndSharedOwnership) {
  // a copy of a shared type is private and goes alone
  SymbType_ptr copy = SymbType_copy(boolean());
  EXPECT_FALSE(SymbType_is_memory_shared(copy));
  SymbType_destroy(copy);
  // Destroying a shared type must have no effect: the queries after it still use the same
  // instances.
  SymbType_destroy(boolean());
  SymbType_destroy(uw(8));
  EXPECT_TRUE(SymbType_is_boolean(boolean()));
  EXPECT_EQ(SymbType_get_word_width(uw(8)), 8);

  // a private array owns a private element and leaves a shared one alone
  SymbType_destroy(SymbType_create_array(SymbType_create(env, TAG_ENUM, list({atom("a")})), 0, 1));
  // The element is passed without a copy, since the registry owns it; the array's end must not
  // take it along.
  SymbType_ptr over_shared = SymbType_create_array(uw(4), 0, 1);
  SymbType_destroy(over_shared);
  EXPECT_EQ(text(uw(4)), "unsigned word[4]");

  // copies are deep: destroying the original leaves the copy whole
  SymbType_ptr nested = SymbType_create_array(SymbType_create_array(SymbType_copy(real()), 1, 2), 0, 3);
  // Two array levels, so a copy that shared the inner array would print freed memory once the
  // original is gone.
  SymbType_ptr nested_copy = own(SymbType_copy(nested));
  SymbType_destroy(nested);
  EXPECT_EQ(text(nested_copy), "array 0..3 of array 1..2 of real");
  SymbType_ptr fun = function({uw(2)}, boolean());
  SymbType_ptr fun_copy = own(SymbType_copy(fun));
  EXPECT_TRUE(SymbType_equals(fun, fun_copy));
  // Equal signatures in separate objects: each of the two types can then release its own.
  EXPECT_NE(SymbType_get_nfunction_type(fun), SymbType_get_nfunction_type(fun_copy));
}

// The main type is expected to prefer a word to an integer in either order, and an integer to a
// boolean in either order, while the boolean after a word is chosen over it. A symbolic
// enumeration alone, or no argument at all, gives null.
TEST_F(SymbTypeTest, SignaturesMainTypeCopyAndEquality) {
  SymbType_ptr b = boolean(), i = integer(), w8 = uw(8);
  const struct {
    std::vector<SymbType_ptr> args;
    SymbType_ptr main;  // null: none
  } cases[] = {
      {{b, i}, i},
      {{i, w8}, w8},
      {{w8, i}, w8},
      {{w8, b}, b},
      {{i, b}, i},
      {{b, SymbTablePkg_pure_int_enum_type(env)}, SymbTablePkg_pure_int_enum_type(env)},
      {{sym_enum()}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    SymbType_ptr f = function(c.args, real());
    SymbType_ptr main = NFunction_get_main_type(SymbType_get_nfunction_type(f));
    if (c.main == nullptr) {
      EXPECT_EQ(main, nullptr);
    } else {
      ASSERT_NE(main, nullptr);
      EXPECT_TRUE(SymbType_equals(main, c.main)) << text(main);
      EXPECT_FALSE(SymbType_is_memory_shared(main));  // a copy owned by the signature
    }
  }

  // a copy keeps whether the function is interpreted and its body
  SymbType_ptr args[] = {i, b};
  node_ptr body = op(PLUS, atom("x"), num(1));
  // These signatures are not given to a type, so the test owns them and destroys them at the end.
  NFunction_ptr interpreted = NFunction_create_interpreted(2, args, i, body);
  NFunction_ptr copy = NFunction_copy(interpreted);
  EXPECT_FALSE(NFunction_is_uninterpreted(copy));
  EXPECT_EQ(NFunction_get_body(copy), body);
  EXPECT_EQ(NFunction_get_args_number(copy), 2);
  EXPECT_TRUE(NFunction_equals(interpreted, copy));
  // The same two argument types in the other order make a different signature; the case after it
  // keeps the arguments and changes the result type.
  SymbType_ptr swapped[] = {b, i};
  NFunction_ptr other_order = NFunction_create_uninterpreted(2, swapped, i);
  EXPECT_FALSE(NFunction_equals(interpreted, other_order));
  NFunction_ptr other_result = NFunction_create_uninterpreted(2, args, real());
  EXPECT_FALSE(NFunction_equals(interpreted, other_result));
  for (NFunction_ptr f : {interpreted, copy, other_order, other_result}) NFunction_destroy(f);
}

TEST_F(SymbTypeTest, RegistriesHandOutOneInstancePerShapeAndEnvironment) {
  // Compared as pointers: asking twice for the same shape must give the same object, and changing
  // the sign, width, element or a bound must give another.
  EXPECT_EQ(uw(8), uw(8));
  EXPECT_NE(uw(8), sw(8));
  EXPECT_TRUE(SymbType_is_signed_word(sw(8)));
  EXPECT_EQ(SymbType_get_word_width(sw(8)), 8);
  EXPECT_TRUE(SymbType_is_memory_shared(uw(8)));
  EXPECT_EQ(array(uw(8), 0, 3), array(uw(8), 0, 3));
  EXPECT_NE(array(uw(8), 0, 3), array(uw(8), 1, 3));
  EXPECT_NE(array(uw(8), 0, 3), array(sw(8), 0, 3));
  EXPECT_EQ(SymbTablePkg_wordarray_type(env, 4, uw(8)), SymbTablePkg_wordarray_type(env, 4, uw(8)));
  EXPECT_NE(SymbTablePkg_wordarray_type(env, 4, uw(8)), SymbTablePkg_wordarray_type(env, 5, uw(8)));
  EXPECT_EQ(SymbTablePkg_intarray_type(env, real()), SymbTablePkg_intarray_type(env, real()));

  // another environment (as a contract check's) has instances of its own
  MarvoEnv_ptr other = MarvoEnv_create();
  // The packages are started in the order of their dependencies and ended below in exactly the
  // reverse order. A package added here needs its counterpart at the mirrored place.
  Stream_init(other);
  Logger_init(other);
  init_string(other);
  Opt_Pkg_init(other);
  Error_init(other);
  node_pkg_init(other);
  WordNumber_init(other);
  SymbTablePkg_init(other);
  SymbType_ptr other_w8 = SymbTablePkg_unsigned_word_type(other, 8);
  EXPECT_NE(other_w8, uw(8));
  EXPECT_EQ(EnvObject_get_environment(ENV_OBJECT(other_w8)), other);
  // Asked while the second environment holds a word of the same shape: the private copy must lead
  // back to the instance of its own environment.
  EXPECT_EQ(SymbType_make_memory_shared(own(SymbType_copy(uw(8)))), uw(8));
  SymbTablePkg_quit(other);
  WordNumber_quit(other);
  node_pkg_quit(other);
  Error_quit(other);
  Opt_Pkg_deinit(other);
  quit_string(other);
  Logger_quit(other);
  Stream_quit(other);
  MarvoEnv_destroy(other);
  // Ending the other environment must leave this one's registry intact.
  EXPECT_EQ(text(uw(8)), "unsigned word[8]");

  // shared counterparts
  node_ptr a = atom("a");
  // The shared form keeps just the sort of an enumeration and drops its values, so 1 and 2 become
  // the integer type.
  EXPECT_EQ(SymbType_make_memory_shared(enumeration({num(1), num(2)})), integer());
  EXPECT_EQ(SymbType_make_memory_shared(enumeration({a, num(1)})), int_sym_enum());
  EXPECT_EQ(SymbType_make_memory_shared(enumeration({a})), sym_enum());
  // The conversion reaches into the element and keeps the bounds 2 and 4.
  EXPECT_EQ(SymbType_make_memory_shared(own(SymbType_create_array(SymbType_create(env, TAG_ENUM, list({a})), 2, 4))),
            array(sym_enum(), 2, 4));
  EXPECT_EXIT(SymbType_make_memory_shared(function({}, boolean())), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(SymbTypeTest, TypesFromDeclarations) {
  // The expected types are given as functions, so each is requested from the registry at the
  // comparison, after the declaration was converted.
  const struct {
    const char* decl;
    std::function<SymbType_ptr()> type;
  } cases[] = {
      {"{1, 2, 3}", [&] { return integer(); }},
      {"{1, a}", [&] { return sym_enum(); }},
      {"0..7", [&] { return integer(); }},
      {"word[3]", [&] { return uw(3); }},
      {"signed word[3]", [&] { return sw(3); }},
      {"array word[4] of boolean", [&] { return SymbTablePkg_wordarray_type(env, 4, boolean()); }},
      // enumerations in word arrays are always expanded
      {"array word[2] of {a, b}", [&] { return array(sym_enum(), 0, 3); }},
      {"array -1..1 of array integer of real", [&] { return array(SymbTablePkg_intarray_type(env, real()), -1, 1); }},
  };
  // With word arrays not yet expanded, word[4] of boolean stays a word array. The one over {a, b}
  // becomes an ordinary array with 2^2 = 4 elements, hence the bounds 0 and 3.
  for (const auto& c : cases) EXPECT_EQ(from_node(parse_type(c.decl)), c.type()) << c.decl;

  // rationals are read by the lexer: build {1.5, 2} by hand
  node_ptr frac = NodeMgr_new_node(nodes, NUMBER_FRAC, atom("3/2"), Nil);
  // One fraction among the values is enough to make the whole enumeration real.
  EXPECT_EQ(from_node(op(SCALAR, list({frac, num(2)}))), real());
  EXPECT_EQ(from_node(op(SCALAR, Nil)), sym_enum());
  EXPECT_EQ(from_node(op(CONTINUOUS, Nil)), continuous());

  // Has to follow the table above, which expects a word array for word[4]. From here on an address
  // width of 4 gives 2^4 = 16 elements, so the upper bound is 15.
  set_expand_wordarrays(opts);
  EXPECT_EQ(from_node(parse_type("array word[4] of boolean")), array(boolean(), 0, 15));
  // The widest address that can be expanded: 2^31 - 1 = 2147483647 is the largest 32-bit int, the
  // type of an array bound.
  EXPECT_EQ(from_node(parse_type("array word[31] of boolean")), array(boolean(), 0, 2147483647));
  // Reading the error text also empties it, so the searches below see new messages.
  err_text();
  for (const char* too_large : {"array word[32] of boolean", "array word[40] of boolean"}) {
    EXPECT_EQ(from_node(parse_type(too_large)), nullptr);
    EXPECT_NE(err_text().find("Size of wordarray too large: "), std::string::npos) << too_large;
  }
  EXPECT_EQ(from_node(parse_type("array word[32] of boolean")), nullptr);
  EXPECT_NE(err_text().find("Size of wordarray too large: 32 bits\nMaximum allowed value for "
                            "expansion is 31 bits (0-2^31)"),
            std::string::npos);
}

TEST_F(SymbTypeTest, BadDeclarationsAreReported) {
  // The nodes are built by hand and so can have shapes the grammar need not accept. One
  // declaration stands twice because two parts of its report are looked for.
  const struct {
    node_ptr decl;
    const char* message;
  } cases[] = {
      {op(UNSIGNED_WORD, atom("n")), "the width of a word variable "},
      {op(WORDARRAY_TYPE, atom("n"), op(BOOLEAN, Nil)), "the width of a word variable "},
      {op(INTARRAY_TYPE, op(SCALAR, list({atom("a")}))),
       "Enum/Range as element type for unbounded arrays not supported '{a}'\n"},
      {op(INTARRAY_TYPE, op(SCALAR, list({atom("a")}))), "unsupported feature"},
      {Nil, "SymbType_from_node: Unexpected empty type"},
      {op(NFUNCTION_TYPE, Nil, op(BOOLEAN, Nil)), "should be not converted to a memory shared type"},
      {op(PLUS, num(1), num(2)), "SymbType_from_node: Unknown tag type: "},
  };
  for (const auto& c : cases) {
    // Drops what an earlier row reported; otherwise its message could satisfy this row's search.
    err_text();
    EXPECT_EQ(from_node(c.decl), nullptr) << c.message;
    const std::string reported = err_text();
    EXPECT_NE(reported.find(c.message), std::string::npos) << c.message << "\n" << reported;
  }
}

TEST_F(SymbTypeTest, ConversionRules) {
  // Fixes the domain first, because the rules for clocks depend on it.
  set_time_domain(2);
  SymbType_ptr b = boolean(), i = integer(), r = real();
  SymbType_ptr bset = SymbTablePkg_boolean_set_type(env), iset = SymbTablePkg_integer_set_type(env),
               rset = SymbTablePkg_real_set_type(env), sset = SymbTablePkg_symbolic_set_type(env),
               isset = SymbTablePkg_integer_symbolic_set_type(env);
  // The left type is the target: the result is the type both can be read as, or null if the right
  // one does not convert. An integer converts to real, but not the other way round.
  EXPECT_EQ(SymbType_convert_right_to_left(r, i), r);
  EXPECT_EQ(SymbType_convert_right_to_left(i, r), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(int_sym_enum(), sym_enum()), int_sym_enum());
  EXPECT_EQ(SymbType_convert_right_to_left(sym_enum(), int_sym_enum()), nullptr);
  // Words of different width do not convert in this table of rules, not even the narrower to the
  // wider.
  EXPECT_EQ(SymbType_convert_right_to_left(uw(8), uw(4)), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(SymbTablePkg_pure_int_enum_type(env), i), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(b, i), nullptr);
  // Arrays convert element by element, provided that both bounds agree; the result is again the
  // shared array.
  EXPECT_EQ(SymbType_convert_right_to_left(array(r, 0, 3), array(i, 0, 3)), array(r, 0, 3));
  EXPECT_EQ(SymbType_convert_right_to_left(array(r, 0, 3), array(i, 1, 3)), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(array(r, 0, 3), r), nullptr);
  EXPECT_EQ(SymbType_convert_right_to_left(isset, bset), isset);
  EXPECT_EQ(SymbType_convert_right_to_left(continuous(), r), continuous());
  // The greater type is the same whichever side it stands on, unlike the directed conversion
  // above.
  EXPECT_EQ(SymbType_get_greater(r, i), r);
  EXPECT_EQ(SymbType_get_greater(i, r), r);

  // The common type may be neither of the two: integer and symbolic enumeration meet in the mixed
  // enumeration. A plain type next to a set gives a set, as for the boolean set with integer.
  const struct {
    SymbType_ptr a, b, common;
  } common[] = {
      {i, sym_enum(), int_sym_enum()},
      {b, i, nullptr},
      {i, r, r},
      {continuous(), i, continuous()},
      {continuous(), clock(), continuous()},
      {bset, sset, isset},
      {iset, rset, rset},
      {bset, rset, nullptr},
      {isset, rset, nullptr},
      {bset, i, isset},
      {array(i, 0, 3), array(r, 0, 3), array(r, 0, 3)},
      {array(i, 0, 3), array(i, 1, 3), nullptr},
      {uw(8), uw(4), nullptr},
      {SymbTablePkg_pure_int_enum_type(env), i, nullptr},
  };
  for (const auto& c : common) {
    EXPECT_EQ(SymbType_get_minimal_common(c.a, c.b), c.common) << text(c.a) << ", " << text(c.b);
  }

  EXPECT_EQ(SymbType_make_set_type(b), bset);
  EXPECT_EQ(SymbType_make_set_type(sym_enum()), sset);
  EXPECT_EQ(SymbType_make_set_type(int_sym_enum()), isset);
  // A set type is its own set type, so applying the step twice does no harm.
  EXPECT_EQ(SymbType_make_set_type(rset), rset);
  EXPECT_EQ(SymbType_make_set_type(SymbTablePkg_pure_int_enum_type(env)), nullptr);
  EXPECT_EQ(SymbType_make_set_type(uw(2)), nullptr);
  // Going to the set type and back must return the type itself; the list holds the types for which
  // a set type exists.
  for (SymbType_ptr t : {b, i, r, sym_enum(), int_sym_enum()}) {
    EXPECT_EQ(SymbType_make_from_set_type(SymbType_make_set_type(t)), t) << text(t);
  }
  // A type that is no set comes back unchanged.
  EXPECT_EQ(SymbType_make_from_set_type(uw(2)), uw(2));
}

TEST_F(SymbTypeTest, ClocksFollowTheTimeDomain) {
  set_time_domain(2);
  EXPECT_EQ(SymbTablePkg_clock_inner_type(env), integer());
  // The result is the type inside the clock and not the clock itself, so it changes with the
  // domain: integer here, real after the next switch.
  EXPECT_EQ(SymbType_convert_right_to_left(clock(), integer()), integer());
  EXPECT_EQ(SymbType_get_minimal_common(clock(), integer()), integer());
  EXPECT_EQ(SymbType_get_minimal_common(clock(), real()), real());
  set_time_domain(3);
  EXPECT_EQ(SymbTablePkg_clock_inner_type(env), real());
  EXPECT_EQ(SymbType_convert_right_to_left(clock(), integer()), real());
  // The clock counts as real in this domain, and real with integer gives real.
  EXPECT_EQ(SymbType_get_minimal_common(clock(), integer()), real());
  set_time_domain(1);
  // Any caller must have set a domain that clocks can use: with this value the request ends the
  // process.
  EXPECT_EXIT(SymbTablePkg_clock_inner_type(env), ::testing::ExitedWithCode(4), "reached invalid code");
}

// Nested shared arrays, word arrays and integer arrays over shared words are
// all freed at quit (the sanitizer build sees any late use of a freed type).
TEST_F(SymbTypeTest, QuitFreesNestedSharedTypes) {
  // Each type is built over the one before it, so the registries refer to one another in several
  // layers when they are emptied.
  SymbType_ptr wa = SymbTablePkg_wordarray_type(env, 3, uw(5));
  SymbType_ptr inner = array(wa, 0, 1);
  SymbType_ptr outer = array(array(inner, 2, 3), -1, 0);
  SymbTablePkg_intarray_type(env, outer);
  SymbTablePkg_intarray_type(env, sw(2));
  // From here on the pointers above are dead. The package is started again because the last check
  // needs a registry, and so that the fixture's teardown finds it running.
  SymbTablePkg_quit(env);
  SymbTablePkg_init(env);
  EXPECT_EQ(text(array(uw(5), 0, 1)), "array 0..1 of unsigned word[5]");
}

// Every type that has a declaration prints in model syntax that parses back
// to its shared instance; over every pair of shared types the greater and
// the minimal common type are symmetric and are shared instances or null.
TEST_F(SymbTypeTest, UniverseRoundTripAndSymmetricRules) {
  node_ptr a = atom("a"), b = atom("b");
  // Shared leaves and two private enumerations; the latter are recorded by own(), so the arrays
  // below are built over copies of them.
  std::vector<SymbType_ptr> leaves = {boolean(),
                                      integer(),
                                      real(),
                                      clock(),
                                      uw(1),
                                      uw(8),
                                      sw(1),
                                      sw(8),
                                      enumeration({a, b}),
                                      enumeration({num(1), num(2)})};
  std::vector<SymbType_ptr> level1 = leaves, universe = leaves;
  for (SymbType_ptr leaf : leaves) {
    // A private array owns a private element, so it gets a copy; the leaf itself is still in use
    // and released elsewhere.
    universe.push_back(own(SymbType_create_array(SymbType_copy(leaf), -1, 2)));
    if (SymbType_is_enum(leaf)) continue;  // enumerations have no shared element form
    // The word and integer array registries are given shared elements here, not private ones.
    SymbType_ptr shared = SymbType_make_memory_shared(leaf);
    for (int awidth : {1, 3}) {
      SymbType_ptr wa = SymbTablePkg_wordarray_type(env, awidth, shared);
      universe.push_back(wa);
      level1.push_back(wa);
    }
    universe.push_back(SymbTablePkg_intarray_type(env, shared));
    level1.push_back(SymbTablePkg_intarray_type(env, shared));
  }
  // level1 holds the leaves, the word arrays and the integer arrays, but not the plain arrays made
  // above. Each entry gets one and two further array levels, which brings the 10 leaves to 144
  // types in all.
  for (SymbType_ptr t : level1) {
    SymbType_ptr arr = own(SymbType_create_array(SymbType_copy(t), 0, 1));
    universe.push_back(arr);
    // arr is recorded on its own, so the outer array must take a copy or arr would be destroyed
    // twice.
    universe.push_back(own(SymbType_create_array(SymbType_copy(arr), 2, 3)));
    if (!SymbType_is_enum(t)) {
      universe.push_back(SymbTablePkg_intarray_type(env, SymbType_make_memory_shared(arr)));
    }
  }

  for (SymbType_ptr t : universe) {
    const std::string printed = text(t);
    // What comes back is the shared counterpart and not an equal type: the enumeration of a and b
    // prints as {a, b} and returns as the shared symbolic enumeration.
    EXPECT_EQ(from_node(parse_type(printed)), SymbType_make_memory_shared(t)) << printed;
  }

  // functions: declared in a FUN section, each argument and the result come
  // back as the shared types of the signature
  std::vector<std::vector<SymbType_ptr>> signatures = {
      {boolean(), integer(), real()}, {uw(8), array(sw(2), 0, 3)}, {enumeration({a, b}), integer()}};
  for (const auto& sig : signatures) {
    // The last entry of a row is the result type, the ones before it are the arguments.
    SymbType_ptr f = function(std::vector<SymbType_ptr>(sig.begin(), sig.end() - 1), sig.back());
    const std::string printed = text(f);
    ASSERT_EQ(read_model("MODULE main\nFUN f : " + printed + ";\n"), 0) << printed << err_text();
    node_ptr module_body = cdr(car(Parser_get_parsed_tree()));
    // From the module body down: the first section, its first declaration, and the right side of
    // that, which is the type. This works because the model has one section with one function.
    node_ptr fun_type = cdr(car(car(car(module_body))));
    ASSERT_EQ(node_get_type(fun_type), NFUNCTION_TYPE) << printed;
    std::vector<SymbType_ptr> back;
    // Arguments and result are converted one by one, since from_node refuses a function type as a
    // whole.
    for (node_ptr l = car(fun_type); l != Nil; l = cdr(l)) back.push_back(from_node(car(l)));
    back.push_back(from_node(cdr(fun_type)));
    ASSERT_EQ(back.size(), sig.size()) << printed;
    for (size_t k = 0; k < sig.size(); ++k) {
      EXPECT_EQ(back[k], SymbType_make_memory_shared(sig[k])) << printed << " #" << k;
    }
  }

  std::vector<SymbType_ptr> shared;
  // Different private types may share one counterpart, so the list can hold an instance more than
  // once; that costs time but changes no result.
  for (SymbType_ptr t : universe) shared.push_back(SymbType_make_memory_shared(t));
  // Added after the round trip, because several of these print as names such as symbolic-enum
  // instead of a declaration. Each comes alone and inside two arrays with different bounds, so the
  // rules also meet arrays that agree and arrays that do not.
  for (SymbType_ptr t :
       {sym_enum(), int_sym_enum(), SymbTablePkg_pure_int_enum_type(env), continuous(),
        SymbTablePkg_boolean_set_type(env), SymbTablePkg_integer_set_type(env), SymbTablePkg_real_set_type(env),
        SymbTablePkg_symbolic_set_type(env), SymbTablePkg_integer_symbolic_set_type(env)}) {
    shared.push_back(t);
    shared.push_back(array(t, -1, 2));
    shared.push_back(array(t, 0, 1));
  }
  // a fixed instance, or the registry's instance of its shape
  std::function<bool(SymbType_ptr)> registered = [&](SymbType_ptr t) {
    // Null is accepted, as it is the regular answer for two types that have nothing in common.
    if (t == nullptr) return true;
    if (!SymbType_is_memory_shared(t)) return false;
    switch (SymbType_get_tag(t)) {
      case TAG_ARRAY:
        // The element is checked first, then the registry is asked for the same shape. It must
        // answer with t itself: a type merely flagged as shared, but not registered, would meet
        // another instance and fail.
        return registered(SymbType_get_array_subtype(t)) &&
               array(SymbType_get_array_subtype(t), SymbType_get_array_lower_bound(t),
                     SymbType_get_array_upper_bound(t)) == t;
      case TAG_WORDARRAY:
        return registered(SymbType_get_wordarray_subtype(t)) &&
               SymbTablePkg_wordarray_type(env, SymbType_get_wordarray_awidth(t), SymbType_get_wordarray_subtype(t)) ==
                   t;
      case TAG_INTARRAY:
        return registered(SymbType_get_intarray_subtype(t)) &&
               SymbTablePkg_intarray_type(env, SymbType_get_intarray_subtype(t)) == t;
      case TAG_UNSIGNED_WORD:
        return uw(SymbType_get_word_width(t)) == t;
      case TAG_SIGNED_WORD:
        return sw(SymbType_get_word_width(t)) == t;
      default:
        // Types without parameters are looked for among the fixed instances. The error type,
        // no-type and the statement type are not in the list, so a rule that returned one of them
        // would fail.
        for (auto fixed :
             {SymbTablePkg_boolean_type, SymbTablePkg_integer_type, SymbTablePkg_real_type, SymbTablePkg_clock_type,
              SymbTablePkg_continuous_type, SymbTablePkg_pure_symbolic_enum_type, SymbTablePkg_int_symbolic_enum_type,
              SymbTablePkg_pure_int_enum_type, SymbTablePkg_boolean_set_type, SymbTablePkg_integer_set_type,
              SymbTablePkg_real_set_type, SymbTablePkg_symbolic_set_type, SymbTablePkg_integer_symbolic_set_type}) {
          if (fixed(env) == t) return true;
        }
        return false;
    }
  };
  // The same pairs are run under both domains, since a clock counts as integer in one and as real
  // in the other.
  for (intptr_t domain : {2, 3}) {
    set_time_domain(domain);
    for (SymbType_ptr x : shared) {
      for (SymbType_ptr y : shared) {
        SymbType_ptr greater = SymbType_get_greater(x, y);
        SymbType_ptr common = SymbType_get_minimal_common(x, y);
        // ASSERT ends the test at the first bad pair; with the list paired with itself, one broken
        // rule could otherwise print thousands of messages.
        ASSERT_EQ(greater, SymbType_get_greater(y, x)) << text(x) << " / " << text(y);
        ASSERT_EQ(common, SymbType_get_minimal_common(y, x)) << text(x) << " / " << text(y);
        ASSERT_TRUE(registered(greater) && registered(common)) << text(x) << " / " << text(y);
      }
    }
  }
}

}  // namespace
