// The substitution rules, asked through the propagator's is_substitution on
// atoms built as they are (past the simplifier), so that each rule sees the
// shape it is written for.

#include "preprocessing_test_util.h"
#include "smt/rewriting/tpsubstitutions.h"

namespace zolt {
namespace {

// Both forms of ask end in is_substitution and fold its out-parameters into one pair, so a table
// row can compare variable and value in a single check. Expected terms are built through the same
// manager m and compared by pointer, so they must have exactly the shape that the rule builds, not
// merely an equal meaning.
class RulesTest : public testutil::PropagatorTest {
 protected:
  // The variable and value a fresh propagator proposes for atom, with the
  // given terms protected; {null, null} when none.
  std::pair<const Term_*, const Term_*> ask(const Term_* atom, std::vector<const Term_*> protect = {}) {
    // A new propagator for each question keeps the protected terms of one table row from leaking
    // into the next. Tests that ask twice about the same state pass their own propagator to the
    // other overload.
    ToplevelPropagator p(&m, nullptr, false, true, true);
    for (const Term_* t : protect) {
      p.set_protected(t);
    }
    return ask(p, atom);
  }
  std::pair<const Term_*, const Term_*> ask(ToplevelPropagator& p, const Term_* atom) {
    const Term_* var = nullptr;
    const Term_* value = nullptr;
    // Starts as true so that the check below proves the call cleared it; starting from false, a
    // rule that never wrote it would go unnoticed.
    bool defer = true;
    if (!p.is_substitution(atom, &var, &value, &defer)) {
      return {nullptr, nullptr};
    }
    EXPECT_FALSE(defer);
    return {var, value};
  }
  using Answer = std::pair<const Term_*, const Term_*>;
  const Answer none{nullptr, nullptr};
};

// The left side is tried first and the right side is the fallback. For x = r with x an integer and
// r a rational, x cannot take a rational value, so the answer turns round to r := x; once r is
// protected too, no direction is left.
TEST_F(RulesTest, Equalities) {
  const Term_* r = cnst("r", R);
  const Term_* r2 = cnst("r2", R);
  const Type* E = m.get_enum_type("colour", {"red", "green"});
  // Looked up by name, so the enumeration type has to be made first. It is a constant term like e,
  // yet it must only ever be proposed as a value.
  const Term_* red = m.make_constant(m.get_signature()->get_symbol("red"));
  const Term_* e = cnst("e", E);
  struct Case {
    const char* what;
    const Term_* atom;
    std::vector<const Term_*> protect;
    Answer expected;
  } cases[] = {
      {"left first", raw_eq(x, y), {}, {x, y}},
      {"left protected", raw_eq(x, y), {x}, {y, x}},
      {"both protected", raw_eq(x, y), {x, y}, none},
      {"numeral left", raw_eq(num(3), x), {}, {x, num(3)}},
      {"numerals only", raw_eq(num(3), num(4)), {}, none},
      {"integer never gets a rational", raw_eq(x, r), {}, {r, x}},
      {"rational protected", raw_eq(r, x), {r}, none},
      {"rational numeral", raw_eq(x, num(1, 2)), {}, none},
      {"occurs", raw_eq(x, m.make_uninterpreted_function(f, {x})), {}, none},
      {"enumeration value is no variable", raw_eq(red, e), {}, {e, red}},
      {"rational sides", raw_eq(r, r2), {}, {r, r2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.atom, c.protect), c.expected) << c.what;
  }
}

// The rule solves a sum for a variable with coefficient 1 or -1. From -x + 2y = 3 it gets x := 2y
// + (-1 * 3): the rest keeps its sign and the right side is negated. From x + z = 5 it gets z :=
// (-1 * x) + 5, where the rest is negated instead.
TEST_F(RulesTest, LinearEquations) {
  // Without this the expected values could be folded, such as -1 * 3 into -3, and would no longer
  // match the unevaluated products in the rule's answers.
  TermManager::SimplifySwitch off(m, false);
  const Term_* mx = m.make_times(num(-1), x);
  const Term_* y2 = m.make_times(num(2), y);
  const Term_* r = cnst("r", R);
  const Term_* fz = m.make_uninterpreted_function(f, {z});
  struct Case {
    const char* what;
    const Term_* atom;
    Answer expected;
  } cases[] = {
      // The product with coefficient 2 is skipped; the last argument of a
      // sum is looked at first.
      {"negated variable", raw_eq(m.make_plus(mx, y2), num(3)), {x, m.make_plus(y2, m.make_times(num(-1), num(3)))}},
      {"last argument first", raw_eq(m.make_plus(x, z), num(5)), {z, m.make_plus(m.make_times(num(-1), x), num(5))}},
      {"nested sums",
       raw_eq(m.make_plus(m.make_plus(y2, x), num(1)), fz),
       {x, m.make_plus(m.make_plus(m.make_times(num(-1), y2), m.make_times(num(-1), num(1))), fz)}},
      {"integer candidate, rational rest", raw_eq(m.make_plus(x, m.make_times(num(1, 2), r)), num(0)), none},
      {"only scaled variables", raw_eq(m.make_plus(y2, y2), num(0)), none},
      {"occurs in the right side", raw_eq(m.make_plus(y2, x), m.make_uninterpreted_function(f, {x})), none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.atom), c.expected) << c.what;
  }
}

// The cost flag matters to the propagator's loop: an expensive rule is tried only in the first
// iteration of a call, as LinearRuleOnlyInTheFirstIteration shows.
TEST_F(RulesTest, LinearRuleIsExpensive) {
  EXPECT_TRUE(tpsubst::RatPolyEqSubst().is_expensive());
  EXPECT_FALSE(tpsubst::EqSubst().is_expensive());
  EXPECT_EQ(tpsubst::BVSelectEqSubst().get_signature(), "BVSelectEqSubst");
}

// An asserted variable becomes true and a negated one false. A negated iff still defines a
// variable, since not (p iff q) means p := not q.
TEST_F(RulesTest, BooleanRules) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* pq = m.make_iff(p, q);
  struct Case {
    const char* what;
    const Term_* atom;
    std::vector<const Term_*> protect;
    Answer expected;
  } cases[] = {
      {"iff", pq, {}, {p, q}},
      {"iff, left protected", pq, {p}, {q, p}},
      {"not iff", m.do_make_term(m.get_not_symbol(), {pq}), {}, {p, m.make_not(q)}},
      {"variable", p, {}, {p, m.get_true_term()}},
      {"negated variable", m.make_not(p), {}, {p, m.get_false_term()}},
      {"protected variable", m.make_not(p), {p}, none},
      {"true is no variable", m.get_true_term(), {}, none},
      {"negated true", m.do_make_term(m.get_not_symbol(), {m.get_true_term()}), {}, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.atom, c.protect), c.expected) << c.what;
  }
}

// An extended variable takes the low bits of the other side: 15 in eight bits is 00001111, so x4
// gets bits 3 to 0, which are 1111. A disequality defines a variable only at width 1, where
// excluding one value leaves just one; at width 2, excluding 0 still leaves three.
TEST_F(RulesTest, BitVectorRules) {
  const Term_* x4 = bv("x4", 4);
  const Term_* x8 = bv("x8", 8);
  const Term_* b1 = bv("b1", 1);
  const Term_* b2 = bv("b2", 2);
  const Term_* c8 = m.make_bv_number(15, 8);
  const Term_* c4 = m.make_bv_number(10, 4);
  const Term_* zero = m.make_bv_number(0, 1);
  const Term_* one = m.make_bv_number(1, 1);
  const Term_* zext = raw(m.make_bv_zero_extend_symbol(4, 4), {x4});
  const Term_* sext = raw(m.make_bv_sign_extend_symbol(4, 4), {x4});
  const Term_* all = raw(m.make_bv_extract_symbol(7, 0, 8), {x8});
  // Built past the simplifier so that the rule sees a negation directly over an equality.
  auto raw_not = [&](const Term_* t) { return raw(m.get_not_symbol(), {t}); };
  struct Case {
    const char* what;
    const Term_* atom;
    Answer expected;
  } cases[] = {
      {"zero extension", raw_eq(zext, c8), {x4, m.make_bv_extract(3, 0, c8)}},
      {"sign extension, numeral left", raw_eq(c8, sext), {x4, m.make_bv_extract(3, 0, c8)}},
      {"extraction of everything", raw_eq(all, c8), {x8, c8}},
      {"1-bit disequality", raw_not(raw_eq(b1, zero)), {b1, one}},
      {"1-bit disequality, numeral left", raw_not(raw_eq(one, b1)), {b1, zero}},
      {"2-bit disequality", raw_not(raw_eq(b2, m.make_bv_number(0, 2))), none},
      {"disequality of variables", raw_not(raw_eq(b1, bv("b1b", 1))), none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.atom), c.expected) << c.what;
  }
  // Only the high bits are free: x8 := (concat part c4).
  EXPECT_EQ(ask(raw_eq(raw(m.make_bv_extract_symbol(3, 0, 8), {x8}), c4)).first, x8);
}

// Fixing bits 5 to 2 of x8 leaves two gaps, so the value is a concatenation of a fresh part for
// bits 7 to 6, the numeral, and a fresh part for bits 1 to 0: 2 + 4 + 2 = 8 bits.
TEST_F(RulesTest, ExtractionGetsFreshParts) {
  const Term_* x8 = bv("x8", 8);
  const Term_* mid = raw(m.make_bv_extract_symbol(5, 2, 8), {x8});
  const Term_* c = m.make_bv_number(10, 4);
  ToplevelPropagator p(&m, nullptr, false, true, true);
  Answer a = ask(p, raw_eq(mid, c));
  ASSERT_EQ(a.first, x8);
  std::string id = std::to_string(mid->get_id());
  // The part names hold the id of the extraction term and the bit range. The lookup has to follow
  // the question, because answering it is what creates these symbols.
  const Term_* high = m.make_constant(m.get_signature()->get_symbol((".ruw" + id + "_7_6").c_str()));
  const Term_* low = m.make_constant(m.get_signature()->get_symbol((".ruw" + id + "_1_0").c_str()));
  EXPECT_EQ(a.second, m.make_bv_concat(m.make_bv_concat(high, c), low));
  // Asked again, the same parts come back.
  EXPECT_EQ(ask(p, raw_eq(mid, c)), a);

  // Only the low bits are free: one part of width 4.
  const Term_* top = raw(m.make_bv_extract_symbol(7, 4, 8), {x8});
  Answer b = ask(p, raw_eq(top, c));
  ASSERT_EQ(b.second->get_arity(), 2u);
  EXPECT_EQ(b.second->get_child(0), c);
  EXPECT_EQ(b.second->get_child(1)->get_symbol()->get_type(), m.get_bv_type(4));
  EXPECT_EQ(std::string(b.second->get_child(1)->get_symbol()->get_name()),
            ".ruw" + std::to_string(top->get_id()) + "_3_0");
}

TEST_F(RulesTest, FreshPartIsNotCapturedByAUserSymbol) {
  const Term_* x8 = bv("x8", 8);
  const Term_* top = raw(m.make_bv_extract_symbol(7, 4, 8), {x8});
  // A user constant that happens to carry the part's name and type.
  const Term_* user = bv((".ruw" + std::to_string(top->get_id()) + "_3_0").c_str(), 4);
  // The user constant exists before the rule runs, so the plain part name is already taken.
  // Reusing it would tie the free low bits of x8 to an unrelated constant of the formula.
  ToplevelPropagator p(&m, nullptr, false, true, true);
  Answer a = ask(p, raw_eq(top, m.make_bv_number(1, 4)));
  ASSERT_EQ(a.first, x8);
  const Term_* part = a.second->get_child(1);
  EXPECT_NE(part, user);
  // Searches the whole value, so the user constant may not turn up in any other position either.
  EXPECT_FALSE(p.occurs(user, a.second, false));
  EXPECT_EQ(ask(p, raw_eq(top, m.make_bv_number(1, 4))), a);
}

TEST_F(RulesTest, ArrayReads) {
  const Type* A = m.get_array_type(I, I);
  const Term_* arr = cnst("A", A);
  const Term_* brr = cnst("B", A);
  const Term_* read3 = m.make_array_read(arr, num(3));
  // The fourth argument is false here, so the rule registered further down decides alone; the
  // propagators built with true answer x = y with x := y.
  ToplevelPropagator p(&m, nullptr, false, false, true);
  tpsubst::ArrayReadEqSubst rule;
  // Calls the rule directly to see its keep flag, which ask does not return. The flag starts as
  // false, so the check proves that the rule set it.
  auto run = [&](const Term_* atom) -> Answer {
    const Term_* var = nullptr;
    const Term_* value = nullptr;
    bool keep = false;
    if (!rule(&p, &m, atom, &var, &value, &keep)) {
      return none;
    }
    EXPECT_TRUE(keep);
    return {var, value};
  };
  const Term_* y1 = m.make_plus(y, num(1));
  // What gets defined here is the read term itself, not a constant. The read needs a numeral
  // index, and a read on both sides gives no definition.
  EXPECT_EQ(run(raw_eq(read3, y1)), (Answer{read3, y1}));
  EXPECT_EQ(run(raw_eq(read3, m.make_array_read(brr, num(4)))), none);
  EXPECT_EQ(run(raw_eq(m.make_array_read(arr, x), num(5))), none);

  tpsubst::EqSubst values_only(true);
  const Term_* k = m.make_array_const(A, num(0));
  // A write counts as a value only if its base array, index and element all do; the next two lines
  // break the base and then the index.
  EXPECT_TRUE(values_only.is_value(&m, m.make_array_write(k, num(1), num(2))));
  EXPECT_FALSE(values_only.is_value(&m, m.make_array_write(arr, num(1), num(2))));
  EXPECT_FALSE(values_only.is_value(&m, m.make_array_write(k, x, num(2))));
  EXPECT_TRUE(values_only.is_value(&m, num(7)));
  // With values only, a variable is defined by values alone.
  p.register_substitution(SymbolTag::EQ, new tpsubst::EqSubst(true));
  EXPECT_EQ(ask(p, raw_eq(x, num(7))), (Answer{x, num(7)}));
  EXPECT_EQ(ask(p, raw_eq(x, y)), none);
}

// A manager whose term construction fails on demand.
class FailingManager : public TermManager {
 public:
  const Term_* make_term(const Symbol* s, const TermList& args) override {
    if (fail) {
      throw error("no more terms");
    }
    return TermManager::make_term(s, args);
  }
  // Off at first so that a test can build its terms before it makes construction fail.
  bool fail = false;
};

TEST(LinearRuleFailure, SimplificationSwitchIsRestored) {
  FailingManager fm;
  // Set explicitly, so that the final check compares against a known starting state.
  fm.set_simplify_enabled(true);
  const Term_* a = fm.make_constant(fm.make_symbol("a", fm.get_int_type()));
  const Term_* c = fm.make_constant(fm.make_symbol("c", fm.get_int_type()));
  const Term_* atom = fm.make_equal(fm.make_plus(a, c), fm.make_number(5));
  ToplevelPropagator p(&fm, nullptr, false, false, true);
  tpsubst::RatPolyEqSubst rule;
  const Term_* var = nullptr;
  const Term_* value = nullptr;
  // Raised only once the atom is complete. For a + c = 5 the rule must build a new sum for its
  // value, so it runs into the failure midway and has to put the switch back while the exception
  // passes through.
  fm.fail = true;
  EXPECT_THROW(rule(&p, &fm, atom, &var, &value), TermManager::error);
  EXPECT_TRUE(fm.simplify_enabled());
}

}  // namespace
}  // namespace zolt
