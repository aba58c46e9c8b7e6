// Range reduction: the declarations of shown domains (enumerations,
// integer ranges, unsigned and signed words), assignments of variables
// that became DEFINEs as constraints, counter detection refused; and on
// generated models the reduced model, written and read back, gives the
// original's verdicts and reachable values on the original names, also
// behind model simplification in the check pipeline.
#include <random>

#include "checker/core/prob/prop/PropDb.h"
#include "extension/core/simp/range_red/RangeRed.h"
#include "extension/core/simp/simp.h"
#include "simp_fixture.h"

namespace {

// Gives the tests a way to reduce a model to text and a way to prove an invariant on it. holds()
// is public because the free function holds_by_bdd calls it from outside the class, while the
// fixture's invariant_holds is protected.
class RangeRedTest : public SimpTest {
 public:
  bool holds(node_ptr invariant) { return invariant_holds(fsm, enc, invariant); }

 protected:
  // The reduced model of the loaded one, written; "" after a failure.
  std::string reduced(const std::string& model) {
    // ADD_FAILURE records the failure without leaving the function, which the ASSERT macros could
    // not do here because they need a void return type. Callers therefore go on with "" and must
    // cope with it.
    if (!load(model)) {
      ADD_FAILURE() << problems;
      return "";
    }
    std::string text;
    RangeRed_ptr rr = nullptr;
    const bool ok = guarded([&] {
      rr = RangeRed_create(sexp);
      RangeRed_build_language(rr);
      RangeRed_build_hierarchy(rr);
      text = teld_written_text([&](std::FILE* f) { RangeRed_write_reduced_model(rr, f); });
    });
    // rr lives outside the guarded call, so it is destroyed even when one of the later steps
    // fails. The reduced symbol table has to be fetched while rr still exists, and it is destroyed
    // separately afterwards.
    if (rr != nullptr) {
      SymbTable_ptr rst = RangeRed_get_reduced_symb_table(rr);
      RangeRed_destroy(rr);
      if (rst != nullptr) SymbTable_destroy(rst);
    }
    return ok ? text : "";
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// In the first model e alternates between a and c, so b drops out of the type. In the second it
// starts at b and stays there, and a single value leaves no variable at all, only a DEFINE.
TEST_F(RangeRedTest, EnumerationsShrinkToTheirValues) {
  std::string t =
      reduced("MODULE main\nVAR e : {a, b, c};\nASSIGN init(e) := a; next(e) := case e = a : c; TRUE : a; esac;\n");
  EXPECT_TRUE(has(t, "e : {a, c};")) << t;
  restart();
  t = reduced("MODULE main\nVAR e : {a, b, c};\nASSIGN init(e) := b; next(e) := b;\n");
  EXPECT_TRUE(has(t, "e := b;")) << t;
  // Written with the DEFINEs expanded: the assignment is a constraint.
  EXPECT_TRUE(has(t, "TRANS\n next(b) in b")) << t;
  EXPECT_FALSE(has(t, "next(e) :=")) << t;
}

TEST_F(RangeRedTest, AnIntegerRangeGetsASupportVariable) {
  // v only ever holds 5, so out of 101 values one is left. The support variable then has the
  // single value 0, and v becomes a DEFINE computed from it.
  const std::string t = reduced("MODULE main\nVAR v : 0..100;\nASSIGN init(v) := 5; next(v) := 5;\n");
  EXPECT_TRUE(has(t, "\"_v\" : {0};")) << t;
  EXPECT_TRUE(has(t, "v := \"_v\" + ")) << t;
  EXPECT_TRUE(has(t, "TRUE : 5;")) << t;
}

TEST_F(RangeRedTest, WordsGetNarrowSupports) {
  // w cycles through 3, 9 and 12, and three values need two bits. Codes 0 and 1 stand for 3 and 9;
  // the TRUE branch gives 12 for code 2 and also for the spare code 3, so every code maps to a
  // value w really takes.
  std::string t = reduced(
      "MODULE main\nVAR w : unsigned word[8];\nASSIGN init(w) := 0ud8_3;\n"
      "next(w) := case w = 0ud8_3 : 0ud8_9; w = 0ud8_9 : 0ud8_12; TRUE : 0ud8_3; esac;\n");
  EXPECT_TRUE(has(t, "\"_w\" : unsigned word[2];")) << t;
  EXPECT_TRUE(has(t, "\"_w\" = 0ud2_0 : 0ud8_3;")) << t;
  EXPECT_TRUE(has(t, "\"_w\" = 0ud2_1 : 0ud8_9;")) << t;
  EXPECT_TRUE(has(t, "TRUE : 0ud8_12;")) << t;
  restart();
  // The range -40..-1 has 40 values, more than the 32 that five bits can code, hence six bits. Two
  // zero bits in front bring the support back to the width of eight before the conversion to
  // signed.
  t = reduced("MODULE main\nVAR w : signed word[8];\nINVAR w >= -0sd8_40 & w <= -0sd8_1\n");
  EXPECT_TRUE(has(t, "\"_w\" : unsigned word[6];")) << t;
  EXPECT_TRUE(has(t, "signed(0ud2_0 :: \"_w\")")) << t;
}

// The test's own proof of a guess: BDD reachability.
bool holds_by_bdd(void* a, FlatHierarchy_ptr, void*, void*, void*, node_ptr invariant) {
  // The opaque first argument is the fixture that the test passes as this. The hierarchy argument
  // is ignored: the proof runs on the machine and encoding the fixture has loaded.
  RangeRedTest* t = static_cast<RangeRedTest*>(a);
  return t->holds(invariant);
}

TEST_F(RangeRedTest, CounterBoundsAreGuessedAndOnlyProvedOnesKept) {
  struct Case {
    const char* step;  // next value below the bound
    const char* init;
    int guesses;
    int proved;
  };
  // Counting by 1 from 0 gives 0, 1, ... 10 and then back to 0, so the bound 10 holds. Counting by
  // 3 gives 0, 3, 6, 9, 12, which breaks it: the guess is made but not kept.
  const Case cases[] = {
      {"v + 0ud8_1", "init(v) := 0ud8_0;", 1, 1},
      {"v + 0ud8_3", "init(v) := 0ud8_0;", 1, 0},  // reaches 12
      {"v + 0ud8_1", "", 0, 0},                    // no init constant: no guess
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    restart();
    ASSERT_TRUE(load(std::string("MODULE main\nVAR v : unsigned word[8];\nASSIGN ") + k.init +
                     "\nnext(v) := case v < 0ud8_10 : " + k.step + "; TRUE : 0ud8_0; esac;\n"))
        << problems;
    Set_t guesses = nullptr;
    Set_t proved = nullptr;
    ASSERT_TRUE(guarded([&] {
      guesses = Simp_RangeRed_detect_counter_invariants(env, flat());
      proved =
          Simp_RangeRed_detect_and_check_counter_invariants(env, flat(), this, nullptr, nullptr, nullptr, holds_by_bdd);
    }));
    EXPECT_EQ(Set_GiveCardinality(guesses), k.guesses);
    EXPECT_EQ(Set_GiveCardinality(proved), k.proved);
    if (k.guesses == 1) {
      // The bound is 10 and not 9, because the guard v < 10 still lets the step run at 9. The step
      // plays no part in the guess, so both guessing cases expect the same text.
      EXPECT_EQ(text_of(static_cast<node_ptr>(Set_GetMember(guesses, Set_GetFirstIter(guesses)))), "v <= 0ud8_10");
    }
    Set_ReleaseSet(guesses);
    Set_ReleaseSet(proved);
  }
}

// Models over an integer range, an enumeration, an unsigned and a signed
// word and a boolean, with assignments that keep them to part of their
// types.
std::string range_model(unsigned seed) {
  std::mt19937 rng(seed);
  // Yields 0..n-1. The generator is seeded only from the argument, so a seed names one repeatable
  // sequence of draws.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // lim lies in 2..6 and n starts at or is reset to at most 2, so n never passes 6 and most of
  // 0..20 is there to be cut away.
  const std::string lim = std::to_string(2 + pick(5));
  std::string s =
      "MODULE main\nVAR n : 0..20; e : {red, green, blue, gray}; u : unsigned word[6]; s : signed word[6]; "
      "b : boolean;\nASSIGN\n";
  s += "init(n) := " + std::to_string(pick(3)) + ";\n";
  s += "next(n) := case n < " + lim + " & b : n + 1; n >= " + lim + " : " + std::to_string(pick(3)) +
       "; TRUE : n; esac;\n";
  // From red, e goes to the one drawn colour and can only return to red, so two of the four values
  // are never reached.
  s += std::string("init(e) := red;\nnext(e) := case e = red : ") + (pick(2) ? "green" : "blue") +
       "; b : red; TRUE : e; esac;\n";
  s += "init(u) := 0ud6_" + std::to_string(pick(4)) + ";\n";
  // The largest bound is 42 and the largest step 3, so u reaches at most 41 + 3 = 44 and never
  // wraps around at 64.
  s += "next(u) := case u < 0ud6_" + std::to_string(3 + pick(40)) + " : u + 0ud6_" + std::to_string(1 + pick(3)) +
       "; TRUE : 0ud6_0; esac;\n";
  s += "init(s) := -0sd6_" + std::to_string(1 + pick(5)) + ";\n";
  // s starts in -5..-1, climbs to a bound of at most 4 and falls back to -3, so it stays well
  // inside the -32..31 of the word.
  s += "next(s) := case s < 0sd6_" + std::to_string(pick(5)) + " : s + 0sd6_1; TRUE : -0sd6_3; esac;\n";
  static const char* const atoms[] = {"n = 3", "e = green", "u > 0ud6_2", "s < 0sd6_0", "b", "n > 1", "e = blue"};
  // The argument of pick must equal the number of entries in atoms, as the one for shapes below
  // must match that table.
  auto atom = [&]() { return std::string(atoms[pick(7)]); };
  for (int k = 0; k < 4; ++k) {
    static const char* const shapes[] = {"G (%)", "F (%)", "G F (%)", "(%) U (#)", "G ((%) -> F (#))"};
    std::string f = shapes[pick(5)];
    // Each shape has a %, so the position is valid without a test. Only two have a #, and
    // replacing at npos would throw, so that one is looked up first. For example "(%) U (#)" may
    // become "(b) U (n > 1)".
    f.replace(f.find('%'), 1, atom());
    if (f.find('#') != std::string::npos) f.replace(f.find('#'), 1, atom());
    s += "LTLSPEC " + f + "\n";
  }
  return s;
}

TEST_F(RangeRedTest, ReducedModelsAgreeWithTheOriginal) {
  int agreements = 0;
  for (unsigned seed = 0; seed < 6; ++seed) {
    const std::string model = range_model(seed);
    SCOPED_TRACE(model);
    restart();
    const std::string text = reduced(model);
    ASSERT_FALSE(text.empty());
    SCOPED_TRACE(text);
    std::vector<int> original;
    // reduced() leaves the original model loaded, so its verdicts and reachable values must be
    // taken here, before the machine is released.
    for (node_ptr f : ltl_props()) original.push_back(ltl_verdict(fsm, sexp, f));
    // reachable_on tries only booleans for names starting with b and the numbers 0..3 for others,
    // which rules out e, u and s.
    const std::vector<std::string> names = {"n", "b"};
    const std::set<std::string> reach = reachable_on(names);
    release_machine();
    restart();
    ASSERT_TRUE(load(text)) << problems;
    std::vector<int> again;
    for (node_ptr f : ltl_props()) again.push_back(ltl_verdict(fsm, sexp, f));
    // Verdicts are matched by position, so this also relies on the written model keeping the order
    // of the LTL properties.
    EXPECT_EQ(again, original);
    for (size_t k = 0; k < again.size() && k < original.size(); ++k) agreements += again[k] == original[k];
    EXPECT_EQ(reachable_on(names), reach);
  }
  std::printf("range reduction verdict agreements: %d\n", agreements);
}

TEST_F(RangeRedTest, ThePipelineWithSimplificationThenReductionAgrees) {
  // x runs 0, 1, 2, 3, 4, 0 and y equals it, so y = 4 recurs forever and y < 4 fails; e alternates
  // between a and c and never meets b. That fixes the expected statuses independently of the
  // pipeline.
  const std::string model =
      "MODULE main\nVAR x : 0..30; y : 0..30; e : {a, b, c};\nINVAR y = x\n"
      "ASSIGN init(x) := 0; next(x) := case x < 4 : x + 1; TRUE : 0; esac;\n"
      "init(e) := a; next(e) := case e = a : c; TRUE : a; esac;\n"
      "LTLSPEC G F (y = 4)\nLTLSPEC G (y < 4)\nLTLSPEC G (e != b)\n";
  const std::vector<Prop_Status> expected = {Prop_True, Prop_False, Prop_True};
  EXPECT_EQ(pipeline_statuses(model, {}), expected);
  EXPECT_EQ(pipeline_statuses(model, {0}), expected);
  // The codes run in list order: 1 simplifies the model first, then 0 reduces the ranges of what
  // is left.
  EXPECT_EQ(pipeline_statuses(model, {1, 0}), expected);
}

}  // namespace
