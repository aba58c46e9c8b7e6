// The ad hoc calculators, each on a fixture term whose free arguments are
// constants a stand-in free coder declares unconstrained: the values they
// choose, checked by evaluating the term, and their refusals.
#include "smt/preprocessing/preprocessing_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/preprocessing/adhoccalculators.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/rewriting/freecoder.h"

#include <memory>
#include <sstream>

namespace zolt::testutil {
namespace {

using namespace adhoccalculator;

// The free coder as the calculators see it: a set of unconstrained terms.
class FreeSet : public FreeCoder {
 public:
  // The base class gets a null second argument, and the override answers from the set below alone.
  // A term inserted into free after construction therefore counts as unconstrained from then on.
  explicit FreeSet(TermManager* m) : FreeCoder(m, nullptr) {}
  bool is_proxy_for_unconstrained_term(const Term_* t) const override { return free.count(t) != 0; }
  hsh::HashSet<const Term_*> free;
};

// A test builds a term over free constants, hands it with the wanted value to run, and reads back
// from store what the calculator chose. The term manager m comes from PropagatorTest, and the
// store keeps its entries across the run calls of one test, so constants need new names there.
class AdHocTest : public PropagatorTest {
 public:
  // The engine is built before tm, which takes its address, so the link back from engine to tm can
  // only be set here in the body.
  AdHocTest() {
    engine.set_theory_manager(&tm);
    store.test_init_aux_structures();
    // Terms are built as the free coder found them, unsimplified; the
    // calculators and the evaluation run with simplification on.
    m.set_simplify_enabled(false);
  }

  const Term_* bvn(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }
  // Registers the constant as free in the same step. A constant made with plain bv stays fixed for
  // the calculators, which the refusal tests rely on.
  const Term_* fbv(const char* name, unsigned long w) {
    const Term_* t = bv(name, w);
    coder.free.insert(t);
    return t;
  }
  const Term_* fbool(const char* name) {
    const Term_* t = cnst(name, B);
    coder.free.insert(t);
    return t;
  }
  // The caller builds term and value before this body is entered, hence with simplification still
  // off; the switch covers the calculator only. The calculator is a local that dies here, so what
  // it chose has to be read from store.
  template <class C>
  void run(const Term_* term, const Term_* value) {
    TermManager::SimplifySwitch on(m, true);
    C calc(&m, &store, &coder);
    calc(term, value);
  }
  // Gives the message of the AdHocCalculator::error that run throws, so that tests can compare
  // refusals by their exact text.
  template <class C>
  std::string fails(const Term_* term, const Term_* value) {
    return error_of<AdHocCalculator::error>([&] { run<C>(term, value); });
  }
  // Evaluates t against what the store has recorded, with simplification on for the length of the
  // call.
  const Term_* val(const Term_* t) {
    TermManager::SimplifySwitch on(m, true);
    return store.get_normalized(t, false);
  }
  // Reads a value as an unsigned numeral: minus two in 8 bits comes back as 254. A value that is
  // no numeral fails the expectation but does not stop the test.
  long num_of(const Term_* t) {
    QNumber q;
    EXPECT_TRUE(m.is_number(val(t)->get_symbol(), &q)) << val(t)->to_str();
    return std::stol(q.to_str());
  }
  const Term_* T() { return m.get_true_term(); }
  const Term_* F() { return m.get_false_term(); }

  // Declaration order matters from here on. Members are initialised top to bottom, and engine
  // takes the address of cfg.dpll, tm that of engine, and store those of coder, engine and tm.
  Configuration cfg;
  DpllSolver engine{&cfg.dpll, &m};
  TheoryManager tm{&cfg.theory, &m, &engine};
  FreeSet coder{&m};
  ModelStore store{&m, nullptr, &coder, &engine, &tm, nullptr, nullptr};
};

TEST_F(AdHocTest, ArithmeticInvertsTheOperatorAgainstTheFixedArgument) {
  // a + 7 = 5 has no solution without wrapping; modulo 256 it gives a = 5 - 7 = 254.
  const Term_* a = fbv("a", 8);
  run<BVAddAdHocCalculator>(m.make_bv_add(a, bvn(7, 8)), bvn(5, 8));
  EXPECT_EQ(num_of(a), 254);

  // Subtraction is not symmetric, so both positions are tried. With b on the right, 3 - b = 5
  // gives b = 3 - 5 = 254; with c on the left, c - 3 = 5 gives c = 8.
  const Term_* b = fbv("b", 8);
  run<BVSubAdHocCalculator>(m.make_bv_sub(bvn(3, 8), b), bvn(5, 8));
  EXPECT_EQ(num_of(b), 254);
  const Term_* c = fbv("c", 8);
  run<BVSubAdHocCalculator>(m.make_bv_sub(c, bvn(3, 8)), bvn(5, 8));
  EXPECT_EQ(num_of(c), 8);

  const Term_* d = fbv("d", 8);
  run<BVMulAdHocCalculator>(m.make_bv_mul(d, bvn(3, 8)), bvn(6, 8));
  EXPECT_EQ(num_of(d), 2);
  // An odd factor has an inverse modulo a power of two. For 5 modulo 16 it is 13, since 65 = 4 *
  // 16 + 1, and 7 * 13 = 91 leaves 11. Check: 11 * 5 = 55 = 3 * 16 + 7.
  const Term_* e = fbv("e", 4);
  run<BVMulAdHocCalculator>(m.make_bv_mul(e, bvn(5, 4)), bvn(7, 4));
  EXPECT_EQ(num_of(e), 11);
  // An even factor has no inverse. Multiples of 4 modulo 256 stay multiples of 4, so 6 is out of
  // reach, and a factor of 0 yields nothing but 0.
  const Term_* f = fbv("f8", 8);
  EXPECT_EQ(fails<BVMulAdHocCalculator>(m.make_bv_mul(f, bvn(4, 8)), bvn(6, 8)),
            "We cannot find a value for this atom!");
  EXPECT_EQ(fails<BVMulAdHocCalculator>(m.make_bv_mul(f, bvn(0, 8)), bvn(6, 8)),
            "We cannot find a value for this atom!");

  // Xor undoes itself: 12 xor 10 is 1100 xor 1010 = 0110, which is 6.
  const Term_* g = fbv("g8", 8);
  run<BVXorAdHocCalculator>(m.make_bv_xor(g, bvn(12, 8)), bvn(10, 8));
  EXPECT_EQ(num_of(g), 6);
}

TEST_F(AdHocTest, BothFreeArgumentsTakeTheCanonicalChoice) {
  // One row per operator: make builds the term from two free constants, calc runs the matching
  // calculator, v is the wanted value, and a and b are the choices expected for the first and
  // second argument.
  struct Case {
    const char* what;
    std::function<const Term_*(const Term_*, const Term_*)> make;
    std::function<void(AdHocTest*, const Term_*, const Term_*)> calc;
    long v, a, b;
  };
  // Turns a type into a callable. The type_identity tag carries the calculator class as an
  // argument, and the returned lambda needs no capture because C is known at compile time.
  auto calc_of = [](auto tag) {
    using C = typename decltype(tag)::type;
    return [](AdHocTest* t, const Term_* term, const Term_* value) { t->run<C>(term, value); };
  };
  // A lambda cannot capture the member m by name, so the rows capture this local pointer.
  TermManager* mm = &m;
  // In most rows the first argument takes the whole value and the second one that leaves it
  // unchanged: 9 + 0, 9 * 1, 9 and 9, 9 shifted by 0, 9 / 1. Concatenation splits the value
  // instead: 171 is 1010 1011 in binary, so the high half is 10 and the low half 11.
  std::vector<Case> cases = {
      {"add", [mm](auto x, auto y) { return mm->make_bv_add(x, y); },
       calc_of(std::type_identity<BVAddAdHocCalculator>{}), 9, 9, 0},
      {"mul", [mm](auto x, auto y) { return mm->make_bv_mul(x, y); },
       calc_of(std::type_identity<BVMulAdHocCalculator>{}), 9, 9, 1},
      {"and", [mm](auto x, auto y) { return mm->make_bv_and(x, y); },
       calc_of(std::type_identity<BVAndAdHocCalculator>{}), 9, 9, 9},
      {"lshr", [mm](auto x, auto y) { return mm->make_bv_lshr(x, y); },
       calc_of(std::type_identity<BVLsrAdHocCalculator>{}), 9, 9, 0},
      {"udiv", [mm](auto x, auto y) { return mm->make_bv_udiv(x, y); },
       calc_of(std::type_identity<BVUdivAdHocCalculator>{}), 9, 9, 1},
      {"concat", [mm](auto x, auto y) { return mm->make_bv_concat(x, y); },
       calc_of(std::type_identity<BVConcatAdHocCalculator>{}), 171, 10, 11},
  };
  int i = 0;
  for (const Case& c : cases) {
    // New names per row, p0 and q0, then p1 and q1, keep the values recorded for earlier rows out
    // of the way. The index moves on only after the second name has used it.
    const std::string an = std::string("p").append(std::to_string(i));
    const std::string bn = std::string("q").append(std::to_string(i++));
    // The halves of a concatenation are 4 bits wide, so that the result has 8 bits like the other
    // rows.
    const bool concat = std::string(c.what) == "concat";
    const Term_* a = fbv(an.c_str(), concat ? 4 : 8);
    const Term_* b = fbv(bn.c_str(), concat ? 4 : 8);
    c.calc(this, c.make(a, b), bvn(c.v, 8));
    EXPECT_EQ(num_of(a), c.a) << c.what;
    EXPECT_EQ(num_of(b), c.b) << c.what;
  }
  // A shift or a division with one free argument cannot be steered.
  const Term_* s = fbv("s", 8);
  // s = 2 would give 4, so the refusal comes from the fixed shift amount and not from an
  // unreachable value.
  EXPECT_EQ(fails<BVLslAdHocCalculator>(m.make_bv_lshl(s, bvn(1, 8)), bvn(4, 8)),
            "Error: term is not free, cannot compute model!");
  // Here k was never inserted into the free set, so neither argument is free. The line break at
  // the end is part of the message compared.
  EXPECT_EQ(fails<BVAddAdHocCalculator>(m.make_bv_add(bv("k", 8), bvn(1, 8)), bvn(4, 8)), "term was not free..\n");
}

TEST_F(AdHocTest, ComparisonsPickAValueOnTheRightSideOrRefuse) {
  const Term_* a = fbv("a", 8);
  // Nothing is below 0 unsigned, while below 1 there is exactly one value. On the other side,
  // nothing is above 255 in 8 bits.
  EXPECT_EQ(fails<BVUltAdHocCalculator>(m.make_bv_ult(a, bvn(0, 8)), T()), "We cannot find a value for this atom!");
  run<BVUltAdHocCalculator>(m.make_bv_ult(a, bvn(1, 8)), T());
  EXPECT_EQ(num_of(a), 0);
  const Term_* b = fbv("b", 8);
  EXPECT_EQ(fails<BVUltAdHocCalculator>(m.make_bv_ult(bvn(255, 8), b), T()), "We cannot find a value for this atom!");

  // Read as signed, 255 is -1, the value just below the bound 0.
  const Term_* c = fbv("c", 8);
  run<BVSltAdHocCalculator>(m.make_bv_slt(c, bvn(0, 8)), T());
  EXPECT_EQ(num_of(c), 255);
  // Read as signed, 128 is -128, the smallest 8-bit value, and 127 is the largest, so nothing lies
  // beyond either of them.
  EXPECT_EQ(fails<BVSltAdHocCalculator>(m.make_bv_slt(fbv("d", 8), bvn(128, 8)), T()),
            "We cannot find a value for this atom!");
  EXPECT_EQ(fails<BVSltAdHocCalculator>(m.make_bv_slt(bvn(127, 8), fbv("e", 8)), T()),
            "We cannot find a value for this atom!");
  const Term_* f = fbv("f8", 8);
  // The mirrored case: the bound is -1 and the value just above it is 0.
  run<BVSltAdHocCalculator>(m.make_bv_slt(bvn(255, 8), f), T());
  EXPECT_EQ(num_of(f), 0);

  // In one bit, 1 reads as -1 and 0 as 0, so -1 < 0 is the single pair that makes the comparison
  // true.
  const Term_* g = fbv("g8", 1);
  const Term_* h = fbv("h", 1);
  run<BVSltAdHocCalculator>(m.make_bv_slt(g, h), T());
  EXPECT_EQ(num_of(g), 1);
  EXPECT_EQ(num_of(h), 0);

  // a <= b false: b < a true on the swapped pair, b first.
  const Term_* i = fbv("i", 8);
  const Term_* j = fbv("j", 8);
  run<BVUleAdHocCalculator>(m.make_bv_ule(i, j), F());
  EXPECT_EQ(num_of(j), 0);
  EXPECT_EQ(num_of(i), 1);
  const Term_* k = fbv("k", 8);
  const Term_* l = fbv("l", 8);
  run<BVUleAdHocCalculator>(m.make_bv_ule(k, l), T());
  EXPECT_EQ(num_of(k), 0);
  EXPECT_EQ(num_of(l), 0);

  const Term_* n = fbv("n", 8);
  const Term_* o = fbv("o", 8);
  // The comparison yields a one-bit vector rather than a Boolean, so "different" is asked for as
  // the numeral 0 of width 1.
  run<BVCompAdHocCalculator>(m.make_bv_comp(n, o), bvn(0, 1));
  EXPECT_EQ(num_of(n), 1);
  EXPECT_EQ(num_of(o), 0);
}

TEST_F(AdHocTest, UnaryOperatorsAreInverted) {
  const Term_* a = fbv("a", 16);
  // The value 10 goes to bits 4 to 7 and the other bits become 0: 10 * 16 = 160.
  run<BVSelectAdHocCalculator>(m.make_bv_extract(7, 4, a), bvn(10, 4));
  EXPECT_EQ(num_of(a), 160);
  const Term_* b = fbv("b", 8);
  // Undone by rotating right by 3: bit 0 moves to bit 5, which is 32.
  run<BVRolAdHocCalculator>(m.make_bv_rotate_left(3, b), bvn(1, 8));
  EXPECT_EQ(num_of(b), 32);
  const Term_* c = fbv("c", 8);
  // Modulo 256 the negation of 3 is 253; the complement below is 255 - 3 = 252.
  run<BVNegAdHocCalculator>(m.make_bv_neg(c), bvn(3, 8));
  EXPECT_EQ(num_of(c), 253);
  const Term_* d = fbv("d", 8);
  run<BVNotAdHocCalculator>(m.make_bv_not(d), bvn(3, 8));
  EXPECT_EQ(num_of(d), 252);
}

// All arguments are free and the value 1 is within reach of these operators, yet each call is
// refused with the same message.
TEST_F(AdHocTest, RemaindersAndExtensionsAreNeverCalled) {
  const Term_* a = fbv("a", 8);
  const Term_* b = fbv("b", 8);
  const char* msg = "Should not be called is never free!";
  EXPECT_EQ(fails<BVUremAdHocCalculator>(m.make_bv_urem(a, b), bvn(1, 8)), msg);
  EXPECT_EQ(fails<BVSremAdHocCalculator>(m.make_bv_srem(a, b), bvn(1, 8)), msg);
  EXPECT_EQ(fails<BVZextAdHocCalculator>(m.make_bv_zero_extend(2, a), bvn(1, 10)), msg);
  EXPECT_EQ(fails<BVSextAdHocCalculator>(m.make_bv_sign_extend(2, a), bvn(1, 10)), msg);
}

TEST_F(AdHocTest, EqualityGivesTheFreeSideTheOtherValueOrAnotherOne) {
  const Term_* a = fbv("a", 8);
  const Term_* b = fbv("b", 8);
  // Two free sides that must differ get 1 and 0.
  run<EqAdHocCalculator>(m.make_equal(a, b), F());
  EXPECT_EQ(num_of(a), 1);
  EXPECT_EQ(num_of(b), 0);
  const Term_* c = fbv("c", 8);
  // The value has to differ from 255; the expected 0 is what 255 + 1 wraps to.
  run<EqAdHocCalculator>(m.make_equal(c, bvn(255, 8)), F());
  EXPECT_EQ(num_of(c), 0);

  // Integers go through where the other side's value can be taken over. Where a different value
  // would have to be made up, as for w, the calculator refuses.
  const Term_* u = cnst("u", I);
  coder.free.insert(u);
  run<EqAdHocCalculator>(m.make_equal(u, num(4)), T());
  EXPECT_EQ(val(u), num(4));
  const Term_* w = cnst("w", I);
  coder.free.insert(w);
  EXPECT_EQ(fails<EqAdHocCalculator>(m.make_equal(w, num(4)), F()), "asked to create non supported type..\n");

  const Type* A = m.get_array_type(I, I);
  const Term_* p = cnst("P", A);
  const Term_* q = cnst("Q", A);
  coder.free.insert(p);
  coder.free.insert(q);
  // With both arrays free a value would have to be created even for a true equality. With R fixed
  // and the equality false, the refusal carries another message.
  EXPECT_EQ(fails<EqAdHocCalculator>(m.make_equal(p, q), T()), "asked to create non supported type..\n");
  EXPECT_EQ(fails<EqAdHocCalculator>(m.make_equal(p, cnst("R", A)), F()), "arrays are not yet supported..\n");
}

TEST_F(AdHocTest, BooleanConnectivesAndTheLogLine) {
  Logger logger;
  std::ostringstream text;
  logger.set_stream(text);
  logger.set_verbosity(2);
  logger.enable_section("MODELSTORE");
  store.set_logger(&logger);

  const Term_* p = fbool("p");
  const Term_* q = fbool("q");
  run<IffAdHocCalculator>(m.make_iff(p, q), F());
  EXPECT_EQ(store.value_cache()[p], T());
  EXPECT_EQ(store.value_cache()[q], F());
  // Searches for the line inside the whole text, so other output of the store does not disturb the
  // test.
  EXPECT_NE(text.str().find("MODELSTORE - calculated adhoc p := `true` .."), std::string::npos) << text.str();

  const Term_* r = fbool("r");
  run<NotAdHocCalculator>(m.make_not(r), T());
  EXPECT_EQ(store.value_cache()[r], F());

  // One fixed argument: the free one is steered when the fixed one is the
  // connective's unit, and nothing can help otherwise.
  const Term_* s = fbool("s");
  // Not in the free set; its value is planted in the cache on the next line. With fixed true, the
  // conjunction can be false only through s, whereas a disjunction with fixed can no longer become
  // false.
  const Term_* fixed = cnst("fixed", B);
  store.value_cache()[fixed] = T();
  run<AndAdHocCalculator>(m.make_and(fixed, s), F());
  EXPECT_EQ(store.value_cache()[s], F());
  const Term_* s2 = fbool("s2");
  EXPECT_EQ(fails<OrAdHocCalculator>(m.make_or(fixed, s2), F()), "Error: term is not free, cannot compute model!");
  const Term_* s3 = fbool("s3");
  const Term_* s4 = fbool("s4");
  run<OrAdHocCalculator>(m.make_or(s3, s4), T());
  EXPECT_EQ(store.value_cache()[s3], T());
  EXPECT_EQ(store.value_cache()[s4], T());

  // A recorded value replaces an earlier entry (here one the engine's
  // model left, which the model solver has not been told).
  const Term_* old = cnst("old", B);
  store.value_cache()[old] = F();
  // calculated_value is called directly here rather than through run, so simplification has to be
  // switched on by hand.
  TermManager::SimplifySwitch on(m, true);
  NotAdHocCalculator(&m, &store, &coder).calculated_value(old, T());
  EXPECT_EQ(store.value_cache()[old], T());
}

TEST_F(AdHocTest, IteSteersTheFreeBranchWhateverTheFixedBranchLooksLike) {
  // A fixed then-branch whose value is the numeral 5.
  const Term_* c = fbool("c");
  const Term_* e = fbv("e", 8);
  // With c true the term would be 5, so c must be false and e must supply the 9.
  run<IteAdHocCalculator>(m.make_term_ite(c, bvn(5, 8), e), bvn(9, 8));
  EXPECT_EQ(store.value_cache()[c], F());
  EXPECT_EQ(num_of(e), 9);

  // A fixed then-branch whose value is no numeral (an abstract constant):
  // the condition must select the free else-branch, not the fixed one.
  const Type* S = m.get_type_universe()->make_type("S");
  const Term_* target = cnst("target", S);
  const Term_* t2 = cnst("t2", S);
  {
    TermManager::SimplifySwitch on(m, true);
    // t2 and target must end up with different values, or the fixed branch would serve as well and
    // the condition would not be forced. The counter returned for t2 is handed on to the call for
    // target.
    store.get_model_solver()->tell_atom(t2);
    store.get_model_solver()->tell_atom(target);
    int counter = store.set_abstract_model_value(t2, 0, true);
    store.set_abstract_model_value(target, counter, true);
  }
  const Term_* c2 = fbool("c2");
  const Term_* e2 = cnst("e2", S);
  coder.free.insert(e2);
  run<IteAdHocCalculator>(m.make_term_ite(c2, t2, e2), val(target));
  EXPECT_EQ(store.value_cache()[c2], F());
  EXPECT_EQ(val(e2), val(target));

  // Likewise a fixed else-branch.
  const Term_* c3 = fbool("c3");
  const Term_* t3 = cnst("t3", S);
  coder.free.insert(t3);
  run<IteAdHocCalculator>(m.make_term_ite(c3, t3, t2), val(target));
  EXPECT_EQ(store.value_cache()[c3], T());
  EXPECT_EQ(val(t3), val(target));

  // Only one free argument: refused.
  const Term_* c4 = fbool("c4");
  // Setting c4 to true would already give 1, but a free condition alone is not enough: one branch
  // has to be free too.
  EXPECT_EQ(fails<IteAdHocCalculator>(m.make_term_ite(c4, bvn(1, 8), bvn(2, 8)), bvn(1, 8)),
            "Error: term is not free, cannot compute model!");
}

}  // namespace
}  // namespace zolt::testutil
