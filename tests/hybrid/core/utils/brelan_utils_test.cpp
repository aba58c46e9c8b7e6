// The hybrid layer's shared utilities: reserved names and the variables of
// processes, fresh symbols and layers, rational constants and their
// conversions (checked against GMP rationals), verdict printing and
// synchronisation vectors.
#include "hybrid/core/utils/brelan_utils.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Pair.h"
#include "hybrid/core/ltl/brelan_mc_result.h"
#include "hybrid/core/utils/brelan_utils_fixture.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_flags_utils.h"
#include "teld_test_exact.h"

namespace {

using exact_test::atom_name;
using exact_test::name_text;

// The tests pass names, constants, verdicts and vectors to the utilities and compare the results
// with fixed texts, shared nodes or exact GMP values. The helpers of the class turn nodes into
// something comparable: value gives the number, while frac_text and num_den keep the digits as
// written, so an unreduced fraction stays visible. Random rounds use fixed seeds and therefore
// repeat. Calls that must fail run inside report_of, and the printing tests empty the captured
// output before each call.
class BrelanUtilsTest : public BrelanUtilsFixture {
 protected:
  void SetUp() override {
    BrelanUtilsFixture::SetUp();
    // Both x and x1 are declared so that a fresh name based on x has to pass over two taken ones.
    // The range p gives a conjunct that is an equality and not a bare variable.
    setup("MODULE main\nVAR x : boolean;\n x1 : boolean;\n p : 0..3;\n");
  }
  // The exact value of a rational constant (UMINUS of one for a negative).
  static mpq_class value(node_ptr e) { return exact_test::eval(e, {}); }
  // A negative fraction is a UMINUS node over a positive one, so the sign comes before the whole
  // constant, as in -f'3/4.
  static std::string frac_text(node_ptr e) {
    if (node_get_type(e) == UMINUS) return "-" + frac_text(car(e));
    return atom_name(e);
  }
  // The utility hands out two newly allocated strings, which are copied here before they are
  // freed.
  std::pair<std::string, std::string> num_den(node_ptr n) {
    char* num = nullptr;
    char* den = nullptr;
    brelan_utils_get_num_den_from_node(env, nullptr, n, &num, &den);
    std::pair<std::string, std::string> texts{num, den};
    MMfree(num);
    MMfree(den);
    return texts;
  }
  // The constant keeps its text as an interned string in the left child, so "12.50" keeps its last
  // zero and equal texts give the same node.
  node_ptr real(const char* text, int kind = NUMBER_REAL) {
    return NodeMgr_find_node(
        nodes, kind, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text)), Nil);
  }
  node_ptr exp(const char* text) { return real(text, NUMBER_EXP); }
};

TEST_F(BrelanUtilsTest, ProcessVariablesUseTheReservedNames) {
  node_ptr p = atom_named("p");
  EXPECT_EQ(name_text(brelan_utils_get_time_var(env, p)), "p.time");
  EXPECT_EQ(name_text(brelan_utils_get_delta_var(env, p)), "p.delta");
  EXPECT_EQ(name_text(brelan_utils_get_event_var(env, p)), "p.EVENT");
  // Without a process the name stands alone, with no prefix.
  EXPECT_EQ(name_text(brelan_utils_get_time_var(env, Nil)), "time");
  EXPECT_EQ(name_text(brelan_utils_get_event_var(env, Nil)), "EVENT");
  // Equal names are the same node, so callers compare by pointer.
  EXPECT_EQ(brelan_utils_get_time_var(env, p), brelan_utils_get_time_var(env, p));
  // The symbol getters return bare atoms, while the variable getters above put the process in
  // front.
  EXPECT_EQ(brelan_utils_get_event_symbol(env), atom_named("EVENT"));
  EXPECT_EQ(brelan_utils_get_global_time_symbol(env), atom_named("global_time_event"));
  EXPECT_EQ(brelan_utils_get_time_event_value(env), atom_named("timed"));
  EXPECT_EQ(brelan_utils_get_not_time_event_value(env), atom_named("discrete"));
  EXPECT_EQ(brelan_utils_get_stutter_event_value(env), atom_named("stutter"));
  // Only the event variable is qualified with the process; the value go stays a bare atom.
  node_ptr eq = brelan_utils_get_event_eq(env, p, atom_named("EV"), atom_named("go"));
  ASSERT_EQ(node_get_type(eq), EQUAL);
  EXPECT_EQ(name_text(car(eq)), "p.EV");
  EXPECT_EQ(cdr(eq), atom_named("go"));
}

TEST_F(BrelanUtilsTest, SettersChangeWhatTheGettersRead) {
  brelan_utils_set_stutter_event_value(env, "__brelan_stutter__");
  brelan_utils_set_time_symbol(env, "t");
  brelan_utils_set_delta_symbol(env, "d");
  EXPECT_EQ(brelan_utils_get_stutter_event_value(env), atom_named("__brelan_stutter__"));
  // The getters build the name from the symbol set at the time of the call, so names fetched
  // before a setter ran would still use the old one.
  EXPECT_EQ(name_text(brelan_utils_get_time_var(env, atom_named("q"))), "q.t");
  EXPECT_EQ(name_text(brelan_utils_get_delta_var(env, atom_named("q"))), "q.d");
  // A setter may run again: the second value replaces the first.
  brelan_utils_set_time_symbol(env, "time");
  EXPECT_EQ(brelan_utils_get_time_symbol(env), atom_named("time"));
}

TEST_F(BrelanUtilsTest, FreshSymbolsAvoidTheTableAndTheLayers) {
  // The number rises until the name is free: x and x1 are taken, which leaves x2.
  EXPECT_EQ(name_text(brelan_utils_get_fresh_symbol(st, Nil, "x")), "x2");
  EXPECT_EQ(name_text(brelan_utils_get_fresh_symbol(st, Nil, "y")), "y");
  // The whole name is what must be free, so x can be used again below m although the model
  // declares x.
  EXPECT_EQ(name_text(brelan_utils_get_fresh_symbol(st, atom_named("m"), "x")), "m.x");
  SymbLayer_ptr layer = brelan_utils_get_new_layer(st, "flags", SYMB_LAYER_POS_DEFAULT);
  // A layer name gets a number from the start, unlike a symbol, which keeps its plain text when
  // that is free.
  EXPECT_STREQ(SymbLayer_get_name(layer), "flags_0");
  EXPECT_STREQ(SymbLayer_get_name(brelan_utils_get_new_layer(st, "flags", SYMB_LAYER_POS_DEFAULT)), "flags_1");
  // Here the name is looked up as given, without adding a number, and the existing layer comes
  // back.
  EXPECT_EQ(brelan_utils_get_or_create_layer(st, "flags_0", SYMB_LAYER_POS_DEFAULT, nullptr), layer);
  // A layer not yet in the table still keeps its names from being reused.
  SymbLayer_declare_constant(layer, brelan_utils_get_fresh_symbol(st, Nil, "y"));
  // The array of layers ends with a null pointer.
  SymbLayer_ptr layers[] = {layer, nullptr};
  EXPECT_EQ(name_text(brelan_utils_get_fresh_symbol_layers(st, layers, Nil, "y")), "y1");
}

TEST_F(BrelanUtilsTest, RationalConstantsKeepTheirTextsUnreduced) {
  // Signs are settled first, so -3/-4 becomes 3/4 and 3/-4 carries one minus in front. Leading
  // zeros go, which turns 007/02 into 7/2. Zero becomes 0/1 whatever its denominator or sign, but
  // 6/8 is not reduced.
  struct Case {
    const char* num;
    const char* den;
    const char* text;
  } cases[] = {
      {"-3", "-4", "f'3/4"}, {"3", "-4", "-f'3/4"}, {"-3", "4", "-f'3/4"},  {"6", "8", "f'6/8"},
      {"0", "5", "f'0/1"},   {"-0", "5", "f'0/1"},  {"007", "02", "f'7/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.num) + "/" + c.den);
    EXPECT_EQ(frac_text(brelan_utils_num_frac(em, c.num, c.den)), c.text);
  }
  // A second call with the same texts gives the same node.
  EXPECT_EQ(brelan_utils_num_frac(em, "6", "8"), brelan_utils_num_frac(em, "6", "8"));
}

TEST_F(BrelanUtilsTest, AZeroDenominatorIsRefused) {
  // The spellings differ but the value is zero in each, so comparing the text with "0" alone would
  // not be enough.
  for (const char* den : {"0", "-0", "000"}) {
    EXPECT_NE(report_of([&] { brelan_utils_num_frac(em, "3", den); }).find("zero denominator"), std::string::npos)
        << den;
  }
}

// An exponent beyond the SMT engine's range would be expanded into that
// many digits: it is refused.
TEST_F(BrelanUtilsTest, AnExponentOutOfRangeIsRefused) {
  // The second text is one step beyond the limit of 4000, and the exponent of the third does not
  // even fit a 64-bit integer, so reading it must not wrap round to a small number.
  for (const char* text : {"1e999999999", "1e-4001", "1e99999999999999999999"}) {
    EXPECT_NE(report_of([&] { num_den(exp(text)); }).find("out of the range the SMT engine supports"),
              std::string::npos)
        << text;
  }
  // The limit itself is accepted: the denominator is a 1 followed by 4000 zeros, hence 4001
  // digits.
  EXPECT_EQ(num_den(exp("1e-4000")).second.size(), 4001u);
}

TEST_F(BrelanUtilsTest, NumeratorAndDenominatorTextsOfConstants) {
  // The digits without the point form the numerator, and each digit after the point adds a zero to
  // the denominator: 0.05 gives 5 over 100. Nothing is reduced, the sign goes to the numerator,
  // and zero is 0 over 1. An exponent then moves the point: 1.5e-3 turns 15/10 into 15/10000,
  // while 2.5E+2 passes the last digit and gives 250 over 1.
  struct Case {
    node_ptr n;
    const char* num;
    const char* den;
  } cases[] = {
      {real("12.50"), "1250", "100"},
      {real("0.05"), "5", "100"},
      {real("0.000"), "0", "1"},
      {ExprMgr_number(em, 0), "0", "1"},
      {ExprMgr_number(em, 42), "42", "1"},
      {ExprMgr_number(em, -7), "-7", "1"},
      {ExprMgr_unary_minus(em, real("2.5")), "-25", "10"},
      {brelan_utils_num_frac(em, "6", "8"), "6", "8"},
      {brelan_utils_num_frac(em, "-6", "8"), "-6", "8"},
      // Exponents move the point, as the SMT engine reads a DEFINE's number.
      {exp("1.5e-3"), "15", "10000"},
      {exp("1e3"), "1000", "1"},
      {exp("2.5E+2"), "250", "1"},
      {exp("0e7"), "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text_of(c.n));
    EXPECT_EQ(num_den(c.n), std::make_pair(std::string(c.num), std::string(c.den)));
  }
  EXPECT_DOUBLE_EQ(brelan_utils_node_to_double(env, nullptr, real("12.50")), 12.5);
  EXPECT_DOUBLE_EQ(brelan_utils_node_to_double(env, nullptr, brelan_utils_num_frac(em, "-3", "4")), -0.75);
}

TEST_F(BrelanUtilsTest, DecimalConstantsConvertToTheirExactRationals) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(245);
  std::uniform_int_distribution<int> digit(0, 9), length(1, 12);
  for (int round = 0; round < 200; ++round) {
    std::string whole, part;
    // Leading zeros are allowed to occur, so texts such as 007.50 are covered too.
    for (int i = length(rng); i > 0; --i) whole += static_cast<char>('0' + digit(rng));
    for (int i = length(rng); i > 0; --i) part += static_cast<char>('0' + digit(rng));
    const std::string text = whole + "." + part;
    SCOPED_TRACE(text);
    // Base 10: GMP would read a leading zero as octal.
    mpq_class expected(mpz_class(whole + part, 10), mpz_class("1" + std::string(part.size(), '0'), 10));
    // GMP does not reduce a fraction made from two integers, and its comparison expects reduced
    // ones. For 07.50 the pair 0750 over 100 becomes 15/2.
    expected.canonicalize();
    node_ptr frac = brelan_utils_num_frac_from_node(em, real(text.c_str()));
    EXPECT_EQ(value(frac), expected);
    // The negated constant is a UMINUS node over the decimal, and its sign must survive the
    // conversion.
    EXPECT_EQ(value(brelan_utils_num_frac_from_node(em, ExprMgr_unary_minus(em, real(text.c_str())))), -expected);
  }
}

TEST_F(BrelanUtilsTest, DoublesConvertExactly) {
  // The double nearest to 0.1 is not 1/10 but this fraction, whose denominator is 2 to the power
  // 55.
  EXPECT_EQ(frac_text(brelan_utils_double_to_node(env, 0.1)), "f'3602879701896397/36028797018963968");
  EXPECT_EQ(frac_text(brelan_utils_double_to_node(env, -2.5)), "-f'5/2");
  EXPECT_EQ(frac_text(brelan_utils_double_to_node(env, 0.0)), "f'0/1");
  // Small values keep their value, where a cut-off would have made them 0.
  EXPECT_EQ(value(brelan_utils_double_to_node(env, 1e-11)), mpq_class(1e-11));
  std::mt19937_64 rng(2450);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int round = 0; round < 300; ++round) {
    // Scaling by powers of two from -60 to 60 reaches very small and very large magnitudes, where
    // a conversion through a fixed number of decimals would lose digits.
    const double x = std::ldexp(mantissa(rng), exponent(rng));
    SCOPED_TRACE(x);
    node_ptr n = brelan_utils_double_to_node(env, x);
    // GMP takes a double over exactly, so this comparison allows no rounding at all.
    EXPECT_EQ(value(n), mpq_class(x));
    // The way back must give the same double, so plain equality is used, not a tolerance.
    EXPECT_EQ(brelan_utils_node_to_double(env, nullptr, n), x);
  }
  // Infinity has no rational value, so the conversion has to end with an error report.
  EXPECT_NE(report_of([&] { brelan_utils_double_to_node(env, HUGE_VAL); }), "<no report>");
}

TEST_F(BrelanUtilsTest, IntegersPrintAsNewStrings) {
  // Zero, a negative number and the largest 32-bit value are the edge cases of the conversion.
  for (int n : {0, -17, 2147483647}) {
    char* s = brelan_utils_int2str(n);
    EXPECT_EQ(std::string(s), std::to_string(n));
    MMfree(s);
  }
}

TEST_F(BrelanUtilsTest, VerdictsOfInvariantsAndLtlProperties) {
  struct Case {
    PropType type;
    Prop_Status status;
    const char* text;
  } cases[] = {
      {Prop_Invar, Prop_True, "-- invariant x  is true\n"},
      {Prop_Ltl, Prop_True, "-- LTL specification x  is true\n"},
      {Prop_Invar, Prop_False, "-- invariant x  is false.\nThere are no available counter-examples\n"},
      {Prop_Invar, Prop_Unchecked, "-- invariant x  is unknown\n--  no proof or counter-example found with bound 7\n"},
  };
  // The property prints with a blank after it, hence two before "is".
  for (const Case& c : cases) {
    Prop_ptr prop = Prop_create_partial(env, atom_named("x"), c.type);
    Prop_set_status(prop, c.status);
    // Dropping the output so far lets the comparison below cover the whole text of one call.
    out_text();
    // The bound 7 shows up only in the text for an unchecked property; the other verdicts do not
    // print it.
    brelan_utils_print_mc_result(env, prop, 7);
    EXPECT_EQ(out_text(), c.text);
    Prop_destroy(prop);
  }
}

TEST_F(BrelanUtilsTest, VerdictsWithATracePrintItWhenCounterExamplesAreOn) {
  NodeList_ptr symbols = SymbTable_get_layers_sf_vars(st, {"model"});
  Trace_ptr trace = Trace_create(st, "cex", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  Trace_step_put_value(trace, Trace_first_iter(trace), atom_named("x"), ExprMgr_true(em));
  // The trace starts with one step, and this second one gives it a single transition, which is the
  // size 1 in the expected texts.
  Trace_append_step(trace);
  const int index = TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace);
  Prop_ptr prop = Prop_create_partial(env, atom_named("x"), Prop_Invar);
  // A property counts its traces from 1, while the manager's index starts at 0, hence the added
  // one.
  Prop_set_trace(prop, index + 1);
  // The verdict and the option act separately: an unchecked property with a trace has only a
  // candidate, and switching traces off removes the header and the trace but keeps the line that
  // gives the size.
  struct Case {
    Prop_Status status;
    bool shown;
    const char* head;
    const char* header;
  } cases[] = {
      {Prop_False, true, "-- invariant x  is false, a counter-example of size 1 exists\n",
       "-- as demonstrated by the following execution sequence\n"},
      {Prop_Unchecked, true, "-- invariant x  is unknown, but a CANDIDATE counter-example of size 1 exists \n",
       "CANDIDATE counter-example (it may be spurious!)\n"},
      {Prop_False, false, "-- invariant x  is false, a counter-example of size 1 exists\n", ""},
  };
  for (const Case& c : cases) {
    if (c.shown)
      set_counter_examples(opts);
    else
      unset_counter_examples(opts);
    Prop_set_status(prop, c.status);
    out_text();
    brelan_utils_print_mc_result(env, prop, 3);
    const std::string text = out_text();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with both texts.
    EXPECT_EQ(text.rfind(std::string(c.head) + c.header, 0), 0u) << text;
    // The trace itself follows its header only when traces are shown.
    EXPECT_EQ(text.size() > std::string(c.head).size() + std::string(c.header).size(), c.shown) << text;
  }
  Prop_destroy(prop);
  NodeList_destroy(symbols);
}

TEST_F(BrelanUtilsTest, SyncVectorCopiesShareTheNodesNotTheLists) {
  Olist_ptr vector = Olist_create();
  Olist_ptr row = Olist_create();
  Olist_append(row, Pair_create(atom_named("p"), atom_named("a")));
  Olist_append(row, Pair_create(atom_named("q"), atom_named("b")));
  Olist_append(vector, row);
  // An empty row is part of the vector, so copying and destroying must cope with a row that has no
  // pairs.
  Olist_append(vector, Olist_create());
  Olist_ptr copy = brelan_utils_copy_sync_vector(vector);
  ASSERT_EQ(Olist_get_size(copy), 2);
  Olist_ptr copied_row = static_cast<Olist_ptr>(Oiter_element(Olist_first(copy)));
  // The row has to be a new list, as both vectors are destroyed below and a shared row would be
  // freed twice.
  EXPECT_NE(copied_row, row);
  ASSERT_EQ(Olist_get_size(copied_row), 2);
  Pair_ptr first = static_cast<Pair_ptr>(Oiter_element(Olist_first(copied_row)));
  EXPECT_EQ(Pair_get_first(first), atom_named("p"));
  EXPECT_EQ(Pair_get_second(first), atom_named("a"));
  brelan_utils_destroy_sync_vector(vector);
  brelan_utils_destroy_sync_vector(copy);
  // A null vector is accepted.
  brelan_utils_destroy_sync_vector(nullptr);
}

TEST_F(BrelanUtilsTest, FlagsAreFreshBooleansOfTheirKind) {
  SymbLayer_ptr layer = brelan_utils_get_new_layer(st, "flags", SYMB_LAYER_POS_BOTTOM);
  // The three flags ask for the same name, so the second and third get a number, whatever kind of
  // variable they are.
  node_ptr a = brelan_flags_utils_declare_flag_with_name(st, layer, "FLAG", VAR);
  node_ptr b = brelan_flags_utils_declare_flag_with_name(st, layer, "FLAG", FROZENVAR);
  node_ptr c = brelan_flags_utils_declare_flag_with_name(st, layer, "FLAG", IVAR);
  EXPECT_EQ(name_text(a), "FLAG");
  EXPECT_EQ(name_text(b), "FLAG1");
  EXPECT_EQ(name_text(c), "FLAG2");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, a));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, b));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, c));
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, a));
  // DEFINE is not a kind of variable, so the request ends with an error report.
  EXPECT_NE(report_of([&] {
              brelan_flags_utils_declare_flag_with_name(st, layer, "FLAG", DEFINE);
            }).find("is not a correct variable type"),
            std::string::npos);
}

TEST_F(BrelanUtilsTest, EveryConjunctGetsItsFlag) {
  SymbLayer_ptr layer = brelan_utils_get_new_layer(st, "flags", SYMB_LAYER_POS_BOTTOM);
  node_ptr x = expr("x"), x1 = expr("x1"), p = expr("p = 2");
  // The conjunction nests to the left, as (x & p = 2) & x1, so finding all three flags takes a
  // walk into the inner AND.
  node_ptr conj = NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, AND, x, p), x1);
  hash_ptr map = new_assoc();
  brelan_flags_utils_declare_flag_for_conjunction(st, layer, conj, map, "C", VAR);
  // The map leads from each conjunct to its flag, and p = 2 is one key as a whole because only AND
  // is split.
  for (node_ptr e : {x, x1, p}) {
    node_ptr flag = static_cast<node_ptr>(find_assoc(map, e));
    ASSERT_NE(flag, Nil) << text_of(e);
    EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, flag));
  }
  // Different conjuncts must not share a flag.
  EXPECT_NE(find_assoc(map, x), find_assoc(map, x1));
  free_assoc(map);
}

TEST_F(BrelanUtilsTest, ADuplicateMatrixInsertionIsFatal) {
  // The full text is compared here: the two processes come first, then the two events in braces.
  EXPECT_EQ(report_of([&] {
              brelan_error_duplicate_insertion(errmgr, atom_named("p"), atom_named("q"), atom_named("a"),
                                               atom_named("c"));
            }),
            "Duplicate insertion in matrix indexes.\n (p1,p2): (p, q) EVENT {a, c}\n");
  EXPECT_NE(report_of([&] {
              brelan_error_unknown_sync_type(errmgr, atom_named("p"));
            }).find("Unknown type of syncronization: 165!"),
            std::string::npos);
}

}  // namespace
