// The preprocessing rule set: selection by the simplification mask, the
// global conjunction rules, distributivity, array rules, multiplication
// chains, pseudo-Boolean sums with the sorting network (checked
// exhaustively up to ten inputs) and the generated bit-vector rules (checked
// exhaustively at widths 1 to 4 under both division-by-zero modes).

#include "preprocessing_test_util.h"

#include "../rewriting/rule_instances.h"

#include "smt/preprocessing/preparrayrules.h"
#include "smt/preprocessing/prepmultchain.h"
#include "smt/preprocessing/prepnormalizations.h"
#include "smt/preprocessing/preppbitesum.h"

#include <cxxabi.h>

#include <memory>
#include <typeinfo>

namespace zolt::testutil {
namespace {

// Tests the preprocessing rules at two levels: single rule objects through apply(), and the
// registered set through a normaliser built for a chosen mask. Inputs are mostly built past the
// simplifier, which could otherwise fold the left side before the rule sees it, and results are
// compared by pointer because equal terms are shared. The fixture's config is handed over by
// address, so a test sets the division mode there before it builds a normaliser. The sorting
// network and the generated bit-vector rules are also evaluated under every assignment of small
// instances.
class PrepNormTest : public PropagatorTest {
 protected:
  // A fresh normaliser filled for mask.
  std::unique_ptr<TermNormalizer> normaliser(int mask, RewriteStack* stack = nullptr) {
    config.preprocessor.simplification = mask;
    auto n = std::make_unique<TermNormalizer>(&m);
    register_preprocessing_normalizations(&config, n.get(), stack);
    return n;
  }
  // The rule's rewrite of t, or t when it declines.
  const Term_* apply(TermNormalizer::norm_fun& r, const Term_* t) {
    // Starting from t gives a declining rule a defined result. A test for "declined" therefore
    // compares with t and can't tell it from a rule that returned t itself.
    const Term_* out = t;
    return r(&m, t, &out) ? out : t;
  }
  const Term_* raw_and(const Term_* a, const Term_* b) { return raw(m.get_and_symbol(), {a, b}); }
  const Term_* raw_not(const Term_* a) { return raw(m.get_not_symbol(), {a}); }
  const Term_* b(const char* name) { return cnst(name, B); }
  const Term_* ite01(const Term_* c) { return m.make_term_ite(c, num(1), num(0)); }

  Configuration config;
};

// What each mask bit brings, seen through one term per group.
TEST_F(PrepNormTest, MaskSelectsTheGroups) {
  const Term_* p = b("p");
  const Term_* q = b("q");
  // p and (q and not p): the complements sit at different depths, so the conjunction has to be
  // flattened to find them.
  const Term_* contradiction = raw_and(p, raw_and(q, raw_not(p)));
  const Term_* chain = m.make_plus(z, m.make_times(num(2), m.make_times(x, num(3))));
  // Two 0/1 summands reach 2 at most, so the bound 5 makes this true.
  const Term_* pb = m.make_leq(m.make_plus(ite01(p), ite01(q)), num(5));
  const Term_* bvdiv = m.make_bv_udiv(bv("u", 4), m.make_bv_number(0, 4));
  const Term_* product = raw(m.get_int_times_symbol(), {raw(m.get_int_plus_symbol(), {x, y}), z});
  const Term_* rows = m.make_leq(product, num(1));
  const Type* A = m.get_array_type(I, I);
  const Term_* arr = cnst("arr", A);
  const Term_* write = m.make_array_write(arr, num(2), x);
  const Term_* read = m.make_leq(m.make_array_read(write, y), num(0));
  struct Case {
    int mask;
    bool contradiction, chain, pb, bvdiv, distributed, array;
  };
  // Bit 2 brings the bit-vector rules, 4 arrays, 8 the global conjunction rules, 16 both chains
  // and distributivity, 32 the 0/1 sums. 55 is 63 without 8, so everything but the contradiction
  // is found.
  const Case cases[] = {
      {0, false, false, false, false, false, false}, {8, true, false, false, false, false, false},
      {16, false, true, false, false, true, false},  {32, false, false, true, false, false, false},
      {2, false, false, false, true, false, false},  {4, false, false, false, false, false, true},
      {55, false, true, true, true, true, true},     {63, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // A new normaliser for each mask, so rules registered for an earlier case can't take part.
    auto n = normaliser(c.mask);
    EXPECT_EQ((*n)(contradiction) == m.get_false_term(), c.contradiction) << c.mask;
    EXPECT_EQ((*n)(chain) != chain, c.chain) << c.mask;
    EXPECT_EQ((*n)(pb) == m.get_true_term(), c.pb) << c.mask;
    EXPECT_EQ((*n)(bvdiv) != bvdiv, c.bvdiv) << c.mask;
    EXPECT_EQ((*n)(rows) != rows, c.distributed) << c.mask;
    EXPECT_EQ((*n)(read) != read, c.array) << c.mask;
  }
}

TEST_F(PrepNormTest, ContradictionRuleFindsComplementsInTheRootConjunction) {
  norm::GlobalRewriteRule_contradiction_and rule;
  const Term_* p = b("p");
  const Term_* q = b("q");
  const Term_* y1 = b("y1");
  EXPECT_EQ(rule.get_applicant(), SymbolTag::AND);
  // Negations are stripped by parity: three leave one, so p meets its complement although y1
  // stands between them.
  EXPECT_EQ(apply(rule, raw_and(p, raw_and(y1, raw_not(raw_not(raw_not(p)))))), m.get_false_term());
  // Two negations cancel, so both conjuncts mean p and there is no contradiction.
  EXPECT_EQ(apply(rule, raw_and(p, raw_not(raw_not(p)))), raw_and(p, raw_not(raw_not(p))));
  // The last argument is taken first: the inner conjunction is entered
  // before its negation is met, not the other way round.
  const Term_* pq = raw_and(p, q);
  EXPECT_EQ(apply(rule, raw_and(raw_not(pq), pq)), m.get_false_term());
  // Missing a contradiction is harmless, as the term comes back unchanged; the rule is not
  // complete and the test pins down which order it catches.
  EXPECT_EQ(apply(rule, raw_and(pq, raw_not(pq))), raw_and(pq, raw_not(pq)));
}

TEST_F(PrepNormTest, PairedInequalitiesBecomeEqualities) {
  norm::GlobalRewriteRule_leq_geq_eq rule;
  const Term_* c = b("c");
  const Term_* ab = m.make_leq(x, y);
  const Term_* ba = m.make_leq(y, x);
  // The remaining conjuncts are gathered first, starting from true, and the new equality is added
  // at the end.
  EXPECT_EQ(apply(rule, raw_and(ab, raw_and(ba, c))), m.make_and(m.make_and(m.get_true_term(), c), m.make_equal(x, y)));
  // x <= y and x <= z share just one side, so neither is the reverse of the other.
  const Term_* unpaired = raw_and(ab, m.make_leq(x, z));
  EXPECT_EQ(apply(rule, unpaired), unpaired);
  // A repeated conjunct is one term, visited once: it pairs once and the
  // leftover is conjoined as it was.
  const Term_* r = apply(rule, raw_and(ab, raw_and(ba, ba)));
  EXPECT_EQ(r, m.make_and(m.get_true_term(), m.make_equal(y, x)));
}

TEST_F(PrepNormTest, DistributivityMultipliesOutWithinItsBudget) {
  norm::RewriteRule_mult_distributivity rule;
  const Term_* c = cnst("c", I);
  const Term_* sum = raw(m.get_int_plus_symbol(), {x, y});
  const Term_* zero = m.make_number(0);
  // The products are summed up from zero, left to right: (0 + x*c) + y*c.
  EXPECT_EQ(apply(rule, raw(m.get_int_times_symbol(), {sum, c})),
            m.make_plus(m.make_plus(zero, m.make_times(x, c)), m.make_times(y, c)));
  // With the sum on the right the factors keep their order: c*x, not x*c.
  EXPECT_EQ(apply(rule, raw(m.get_int_times_symbol(), {c, sum})),
            m.make_plus(m.make_plus(zero, m.make_times(c, x)), m.make_times(c, y)));
  const Term_* plain = raw(m.get_int_times_symbol(), {x, y});
  EXPECT_EQ(apply(rule, plain), plain);
  // Nine summands times nine is beyond the budget: multiplying out nested
  // sums doubles the term at every level.
  const Term_* big = x;
  // Eight rounds wrap eight additions around x, giving nine summands; the square below would need
  // 81 products.
  for (int i = 0; i < 8; ++i) {
    big = raw(m.get_int_plus_symbol(), {big, cnst(("s" + std::to_string(i)).c_str(), I)});
  }
  const Term_* product = raw(m.get_int_times_symbol(), {big, big});
  EXPECT_EQ(apply(rule, product), product);
}

class PrepArrayTest : public PrepNormTest {
 protected:
  // Members are initialised in declaration order, so A has to stand before the array constants
  // that use it.
  const Type* A = m.get_array_type(I, I);
  const Term_* a = cnst("a", A);
  // Called bb because a member named b would hide the inherited helper b(), which the tests below
  // call.
  const Term_* bb = cnst("b", A);
  const Term_* v = cnst("v", I);
  const Term_* w = cnst("w", I);
  const Term_* i = cnst("i", I);
  const Term_* j = cnst("j", I);
  // Writes as they are, without the simplifier's folding.
  const Term_* store(const Term_* arr, const Term_* idx, const Term_* val) {
    // Held as a local so that simplification is off while this term is built and the tests'
    // expected terms are still simplified.
    TermManager::SimplifySwitch off(m, false);
    return m.make_array_write(arr, idx, val);
  }
  const Term_* select(const Term_* arr, const Term_* idx) {
    TermManager::SimplifySwitch off(m, false);
    return m.make_array_read(arr, idx);
  }
  std::vector<std::pair<const Term_*, const Term_*>> steps(const RewriteStack& s) {
    std::vector<std::pair<const Term_*, const Term_*>> r;
    for (RewriteStep* st : s) {
      r.emplace_back(st->src(), st->dst());
    }
    return r;
  }
};

TEST_F(PrepArrayTest, ReadsArePushedThroughWritesAndRecorded) {
  RewriteStack first;
  // Has its own stack, so its steps stay out of the list checked further down.
  norm::RewriteRule_array_read constant_reads(&first);
  // The outer write is the newer one: at the same index 1 it wins, so y is read and x is hidden.
  EXPECT_EQ(apply(constant_reads, select(store(store(a, num(1), x), num(1), y), num(1))), y);
  // The outer write is at 2 and can't affect index 1, so the read passes through it and finds x.
  EXPECT_EQ(apply(constant_reads, select(store(store(a, num(1), x), num(2), y), num(1))), x);

  RewriteStack stack;
  norm::RewriteRule_array_read rule(&stack);

  const Term_* read = select(store(a, num(2), v), i);
  const Term_* expanded = apply(rule, read);
  // i may or may not be 2, so both outcomes are kept: v if i = 2, else the read of the array below
  // the write.
  EXPECT_EQ(expanded, m.make_term_ite(m.make_equal(i, num(2)), v, m.make_array_read(a, i)));
  // One rewrite records exactly one step, from the original read to its final form.
  EXPECT_EQ(steps(stack), (std::vector<std::pair<const Term_*, const Term_*>>{{read, expanded}}));

  // A symbolic write index keeps the read.
  const Term_* symbolic = select(store(a, j, v), i);
  EXPECT_EQ(apply(rule, symbolic), symbolic);
  // Through an if-then-else of arrays.
  const Term_* c = b("c");
  EXPECT_EQ(apply(rule, select(m.make_term_ite(c, a, bb), num(1))),
            m.make_term_ite(c, m.make_array_read(a, num(1)), m.make_array_read(bb, num(1))));
  // Without a stack the same rewrite, nothing recorded.
  norm::RewriteRule_array_read bare(nullptr);
  EXPECT_EQ(apply(bare, read), expanded);
}

TEST_F(PrepArrayTest, HiddenWritesAreDroppedUnderEqualitiesItesAndFunctions) {
  norm::RewriteRule_array_write_eq eq;
  norm::RewriteRule_array_write_uf uf;
  norm::RewriteRule_array_write_ite ite;
  EXPECT_EQ(eq.get_group(), TermNormalizer::GROUP_ARRAY);
  // Both sides write the same array at the same index, so they are equal just when the written
  // values are.
  EXPECT_EQ(apply(eq, raw_eq(store(a, i, v), store(a, i, w))), m.make_equal(v, w));
  const Symbol* h = m.make_symbol("h", m.get_function_type({A}, I));
  // Index 1 is written twice, so the inner value x can never be read.
  const Term_* hidden = store(store(a, num(1), x), num(1), y);
  EXPECT_EQ(apply(uf, raw(h, {hidden})), raw(h, {m.make_array_write(a, num(1), y)}));
  // Indices 1 and 2 differ, so both writes remain visible and the term is kept.
  const Term_* distinct = raw(h, {store(store(a, num(1), x), num(2), y)});
  EXPECT_EQ(apply(uf, distinct), distinct);
  const Term_* c = b("c");
  // The branches are treated separately: the one with the hidden write shrinks while bb stays.
  EXPECT_EQ(apply(ite, m.make_term_ite(c, hidden, bb)), m.make_term_ite(c, m.make_array_write(a, num(1), y), bb));
}

TEST_F(PrepArrayTest, ConstantIndexCheck) {
  const Term_* c = b("c");
  EXPECT_TRUE(norm::has_only_const_indices(&m, store(store(a, num(1), x), num(2), y)));
  // The check goes into the branches of an if-then-else of arrays as well as down chains of
  // writes.
  EXPECT_TRUE(norm::has_only_const_indices(&m, m.make_term_ite(c, store(a, num(1), x), bb)));
  EXPECT_FALSE(norm::has_only_const_indices(&m, store(a, j, x)));
  // A term of another type is not looked into.
  EXPECT_TRUE(norm::has_only_const_indices(&m, m.make_plus(x, select(store(a, j, x), i))));
}

TEST_F(PrepNormTest, MultiplicationChainsTakeOneShape) {
  auto n = normaliser(16);
  const Term_* x3 = raw(m.get_int_times_symbol(), {x, num(3)});
  // The products sit under a sum or an equality, as RewriteRule_mult_chain_PLUS takes them below.
  // Here the numeral moves to the front.
  EXPECT_EQ((*n)(m.make_plus(z, x3)), m.make_plus(z, m.make_times(num(3), x)));
  // Numerals from different levels are multiplied together: 2 * (x * 3) becomes 6 * x.
  EXPECT_EQ((*n)(m.make_plus(z, raw(m.get_int_times_symbol(), {num(2), x3}))), m.make_plus(z, m.make_times(num(6), x)));
  const Term_* numerals = raw(m.get_int_times_symbol(), {raw(m.get_int_times_symbol(), {num(2), num(3)}), num(4)});
  EXPECT_EQ((*n)(m.make_plus(z, numerals)), m.make_plus(z, num(24)));
  // Factors in any nesting and order become one term.
  const Term_* xyz = (*n)(m.make_equal(m.make_times(m.make_times(x, y), z), num(1)));
  const Term_* zyx = (*n)(m.make_equal(m.make_times(z, m.make_times(y, x)), num(1)));
  // Pointer equality is the point: two orders of the same factors have to end as one shared term.
  EXPECT_EQ(xyz, zyx);
  const Term_* xx = m.make_times(x, x);
  EXPECT_EQ((*n)(m.make_plus(z, xx)), m.make_plus(z, xx));
  // x·x·x·x becomes the square of the square.
  const Term_* x4 = m.make_times(x, m.make_times(x, m.make_times(x, x)));
  // The shared square needs two distinct multiplications where the nested chain has three.
  EXPECT_EQ((*n)(m.make_equal(x4, num(1))), m.make_equal(m.make_times(xx, xx), num(1)));
}

TEST_F(PrepNormTest, MultChainStateIsSharedAndEmptiedAtSessionEnd) {
  norm::MultChainState state(new norm::RewriteRule_mult_chain::State());
  {
    norm::RewriteRule_mult_chain_PLUS rule(state);
    norm::MultChain_session_handler handler(state);
    // One reference each for state, the rule and the handler.
    EXPECT_EQ(state.use_count(), 3u);
    const Term_* t = m.make_plus(z, m.make_times(y, m.make_times(x, num(3))));
    const Term_* out = t;
    EXPECT_TRUE(rule(&m, t, &out));
    EXPECT_GT(state->products.size(), 0u);
    // Ending the session empties the table but keeps the state object, which the rule still refers
    // to and uses below.
    handler.end();
    EXPECT_EQ(state->products.size(), 0u);
    // Products already canonical: nothing to do.
    out = t;
    const Term_* canonical = m.make_plus(z, m.make_times(num(3), m.make_times(x, y)));
    // The rule may decline or hand back the same term; only a real change of an already canonical
    // sum is a failure.
    EXPECT_FALSE(rule(&m, canonical, &out) && out != canonical);
  }
  // Leaving the block released the references of rule and handler, so destroy() below is called by
  // the sole remaining owner.
  EXPECT_EQ(state.use_count(), 1u);
  state.destroy();
}

TEST_F(PrepNormTest, PseudoBooleanSumsBecomeCardinalityFormulas) {
  norm::RewriteRule_pb_ite_sum rule;
  const Term_* a = b("a");
  const Term_* bq = b("bq");
  const Term_* sum = m.make_plus(ite01(a), ite01(bq));
  // At most one of two is the negation of "both", the second output of the sorting network.
  EXPECT_EQ(apply(rule, m.make_leq(sum, num(1))), m.make_not(m.make_and(bq, a)));
  EXPECT_EQ(apply(rule, m.make_leq(sum, num(5))), m.get_true_term());
  EXPECT_EQ(apply(rule, m.make_leq(sum, num(-1))), m.get_false_term());
  // k <= sum is built as the negation of sum <= k - 1; with k = 1 that is "not at most 0", the
  // negation of all inputs being false.
  EXPECT_EQ(apply(rule, m.make_leq(num(1), sum)),
            m.make_not(m.make_and(m.make_and(m.get_true_term(), m.make_not(bq)), m.make_not(a))));
  // Here k - 1 would be -1, which an unsigned bound can't hold, so this case is decided without
  // the network.
  EXPECT_EQ(apply(rule, m.make_leq(num(0), sum)), m.get_true_term());
  // 2^32 would wrap to 0 in the network's 32-bit bound: it is above the
  // number of conditions, so the bound holds.
  EXPECT_EQ(apply(rule, m.make_leq(sum, m.make_number(QNumber::from_str("4294967296")))), m.get_true_term());
  // Lowered by one, the bound is 2^32, which would wrap to 0 and wrongly give "at least one". Two
  // conditions can't reach it, so the result is false.
  EXPECT_EQ(apply(rule, m.make_leq(m.make_number(QNumber::from_str("4294967297")), sum)), m.get_false_term());
  // Three near misses that must be left alone: a coefficient of 2, a summand that is no 0/1
  // choice, and a fractional bound.
  for (const Term_* t : {m.make_leq(m.make_plus(ite01(a), m.make_term_ite(bq, num(2), num(0))), num(1)),
                         m.make_leq(m.make_plus(ite01(a), x), num(1)), raw(m.get_rat_leq_symbol(), {sum, num(1, 2)})}) {
    EXPECT_EQ(apply(rule, t), t);
  }
}

// Evaluates and/or/not over free Booleans.
bool holds(const TermManager& m, const Term_* t, const std::map<const Term_*, bool>& env) {
  if (t == m.get_true_term()) return true;
  if (t == m.get_false_term()) return false;
  // Reads exactly two children, so conjunctions and disjunctions have to be binary here.
  if (t->get_symbol() == m.get_and_symbol()) return holds(m, t->get_child(0), env) && holds(m, t->get_child(1), env);
  if (t->get_symbol() == m.get_or_symbol()) return holds(m, t->get_child(0), env) || holds(m, t->get_child(1), env);
  if (t->get_symbol() == m.get_not_symbol()) return !holds(m, t->get_child(0), env);
  // at() throws for a term without a value, so an unexpected atom fails the test instead of
  // counting as false.
  return env.at(t);
}

TEST_F(PrepNormTest, SortingNetworkCountsExhaustively) {
  std::vector<const Term_*> xs;
  for (int k = 0; k < 10; ++k) {
    xs.push_back(b(("x" + std::to_string(k)).c_str()));
  }
  for (std::size_t n = 0; n <= xs.size(); ++n) {
    std::vector<const Term_*> in(xs.begin(), xs.begin() + n);
    for (bool negate : {false, true}) {
      // Keeps a pointer to the inputs, so in has to live as long as card.
      CardManager card{&m, &in, negate};
      std::vector<const Term_*> sorted, left(in.begin(), in.begin() + n / 2), right(in.begin() + n / 2, in.end());
      // make_sorting rejects an empty input, while make_atmost below has to work for it.
      if (n > 0) {
        card.make_sorting(&m, in, sorted);
        ASSERT_EQ(sorted.size(), n);
      }
      std::vector<const Term_*> atmost;
      // Goes one past n, so the bounds that always hold, n and n + 1, are covered too. The
      // formulas are built once and then evaluated under 2^n assignments.
      for (unsigned k = 0; k <= n + 1; ++k) {
        atmost.push_back(card.make_atmost(k));
      }
      for (unsigned bits = 0; bits < (1u << n); ++bits) {
        std::map<const Term_*, bool> env;
        unsigned ones = 0;
        for (std::size_t i = 0; i < n; ++i) {
          env[in[i]] = (bits >> i) & 1;
          // With negate set, the false inputs are counted. For three inputs and bits 101, ones is
          // 2 normally and 1 when negated.
          ones += ((bits >> i) & 1) != negate;
        }
        for (unsigned k = 0; k <= n + 1; ++k) {
          ASSERT_EQ(holds(m, atmost[k], env), ones <= k) << n << " inputs, k " << k << ", bits " << bits;
        }
        // The network was built over the plain inputs, so its outputs match ones only when nothing
        // is negated.
        if (!negate) {
          for (std::size_t j = 0; j < sorted.size(); ++j) {
            // Outputs come sorted with true first: output j says that more than j inputs are true,
            // so with two true inputs outputs 0 and 1 hold.
            ASSERT_EQ(holds(m, sorted[j], env), ones > j) << n << " inputs, output " << j;
          }
        }
      }
    }
  }
}

TEST_F(PrepNormTest, MergeAndAtMostShapes) {
  const Term_* a = b("a");
  const Term_* bq = b("bq");
  const Term_* c = b("c");
  // out starts with three stale entries, which shows that a merge replaces the contents and does
  // not append.
  std::vector<const Term_*> none, one{a}, two{a, bq}, out{c, c, c};
  CardManager card{&m, &two, false};
  std::vector<const Term_*> single_b{bq};
  card.make_merge(&m, &one, &single_b, &out);
  // Merging two single inputs is one comparator: "or" is the larger value, "and" the smaller.
  EXPECT_EQ(out, (std::vector<const Term_*>{m.make_or(a, bq), m.make_and(a, bq)}));
  std::vector<const Term_*> yz{bq, c};
  card.make_merge(&m, &none, &yz, &out);
  // With one side empty, the other is passed on unchanged.
  EXPECT_EQ(out, yz);
  EXPECT_EQ(card.make_atmost(0), m.make_and(m.make_and(m.get_true_term(), m.make_not(a)), m.make_not(bq)));
  EXPECT_EQ(card.make_atmost(1), m.make_not(m.make_and(a, bq)));
  EXPECT_EQ(card.make_atmost(2), m.get_true_term());
  std::vector<const Term_*> abc{a, bq, c}, sorted;
  card.make_sorting(&m, abc, sorted);
  const Term_* or_bc = m.make_or(bq, c);
  const Term_* and_bc = m.make_and(bq, c);
  // bq and c are sorted first, then a is merged in. With a and bq true and c false, or_bc is 1 and
  // and_bc is 0, so the outputs are 1, 1, 0.
  EXPECT_EQ(sorted, (std::vector<const Term_*>{m.make_or(or_bc, a), m.make_or(and_bc, m.make_and(or_bc, a)),
                                               m.make_and(and_bc, m.make_and(or_bc, a))}));
  // The sum of no inputs is 0, so even the bound 0 holds.
  EXPECT_EQ(CardManager({&m, &none, false}).make_atmost(0), m.get_true_term());
  try {
    card.make_sorting(&m, none, sorted);
    ADD_FAILURE() << "no error";
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "sorting network of no input");
  }
}

// ------------------------------------------------ generated bit-vector rules

std::string demangle(const std::type_info& t) {
  int status = 0;
  // With a null buffer the function allocates the result with malloc, so it is copied into a
  // string and then released with free.
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string r = status == 0 ? d : t.name();
  std::free(d);
  return r;
}

TEST_F(PrepNormTest, GeneratedRulesTheirNamesAndApplicants) {
  ASSERT_EQ(preprocessing_generated_rule_count, 36u);
  // Rule numbers start at 1, and the caller owns the rule it gets.
  auto rule = [&](std::size_t n) {
    return std::unique_ptr<TermNormalizer::norm_fun>(make_preprocessing_generated_rule(n, &config.theory.bv));
  };
  EXPECT_EQ(demangle(typeid(*rule(5))), "zolt::GeneratedRewriteRule_bvudiv_t_0__WITH__TO_ALL1");
  EXPECT_EQ(demangle(typeid(*rule(34))),
            "zolt::GeneratedRewriteRule__concat_t1_t2__EQ_c__WITH_____TO___t1_EQ_"
            "extract_mm2_w1_c___AND__t2_EQ_extract_mm1_n_1_c___");
  // The exhaustive test below parses this text to build instances of the left side, so its format
  // matters beyond display.
  EXPECT_EQ(rule(1)->get_signature(), "rewrite(bvneg(ite(t1, t2, t3)), ) >> ite(t1, bvneg(t2), bvneg(t3))");
  const SymbolTag::tag tags[] = {SymbolTag::BV_NEG,    SymbolTag::BV_ADD,  SymbolTag::BV_MUL,  SymbolTag::BV_MUL,
                                 SymbolTag::BV_UDIV,   SymbolTag::BV_UDIV, SymbolTag::BV_UDIV, SymbolTag::BV_UDIV,
                                 SymbolTag::BV_SDIV,   SymbolTag::BV_SDIV, SymbolTag::BV_SDIV, SymbolTag::BV_SDIV,
                                 SymbolTag::BV_UREM,   SymbolTag::BV_UREM, SymbolTag::BV_UREM, SymbolTag::BV_UREM,
                                 SymbolTag::BV_UREM,   SymbolTag::BV_UREM, SymbolTag::BV_UREM, SymbolTag::BV_SREM,
                                 SymbolTag::BV_SREM,   SymbolTag::BV_SREM, SymbolTag::BV_SREM, SymbolTag::BV_SREM,
                                 SymbolTag::BV_SREM,   SymbolTag::BV_SREM, SymbolTag::BV_LSHL, SymbolTag::BV_LSHR,
                                 SymbolTag::BV_ASHR,   SymbolTag::BV_AND,  SymbolTag::BV_OR,   SymbolTag::BV_EXTRACT,
                                 SymbolTag::BV_CONCAT, SymbolTag::EQ,      SymbolTag::ITE,     SymbolTag::ITE};
  std::set<std::string> names;
  for (std::size_t n = 1; n <= 36; ++n) {
    // tags and the rule table count from 0 while the rule numbers count from 1, hence n - 1.
    EXPECT_EQ(rule(n)->get_applicant(), tags[n - 1]) << n;
    EXPECT_EQ(rule(n)->get_group(), TermNormalizer::GROUP_BV);
    names.insert(preprocessing_generated_rules[n - 1].class_name);
  }
  // A set drops duplicates, so 36 entries mean that no two rules share a class name.
  EXPECT_EQ(names.size(), 36u);
  EXPECT_EQ(make_preprocessing_generated_rule(37, &config.theory.bv), nullptr);
}

TEST_F(PrepNormTest, DivisionByZeroFollowsTheMode) {
  const Term_* u = bv("u", 8);
  const Term_* zero = m.make_bv_number(0, 8);
  for (int mode : {0, 1}) {
    // Set before normaliser() builds the rules from this configuration.
    config.theory.bv.div_by_zero_mode = mode;
    auto n = normaliser(2);
    // The symbol is borrowed from a division by a variable and applied raw, so the simplifier gets
    // no chance to fold the zero divisor.
    const Term_* div = raw(m.make_bv_udiv(u, bv("d", 8))->get_symbol(), {u, zero});
    const Term_* rem = raw(m.make_bv_urem(u, bv("d", 8))->get_symbol(), {u, u});
    // SMT-LIB defines unsigned division by zero as all ones, 255 at width 8.
    EXPECT_EQ(n->norm_single(div), mode == 0 ? m.make_bv_number(255, 8) : div) << mode;
    // For u = 0 this is a remainder by zero, which SMT-LIB defines as the dividend, again 0. The
    // rewrite to 0 therefore depends on the mode as well.
    EXPECT_EQ(n->norm_single(rem), mode == 0 ? zero : rem) << mode;
  }
  // bvudiv(0, y) needs a nonzero numeral y; bvurem(0, y) under mode 0 does not.
  config.theory.bv.div_by_zero_mode = 0;
  auto n = normaliser(2);
  const Term_* yv = bv("yv", 8);
  const Term_* udiv0 = raw(m.make_bv_udiv(yv, yv)->get_symbol(), {zero, yv});
  // With yv = 0 the quotient is 255, not 0, so the term can't be folded while yv is unknown.
  EXPECT_EQ(n->norm_single(udiv0), udiv0);
  EXPECT_EQ(n->norm_single(raw(m.make_bv_urem(yv, yv)->get_symbol(), {zero, yv})), zero);
  const Term_* sdiv = raw(m.make_bv_sdiv(yv, yv)->get_symbol(), {yv, yv});
  // yv / yv is 1 except at yv = 0, where SMT-LIB gives all ones, so it is kept even in mode 0.
  EXPECT_EQ(n->norm_single(sdiv), sdiv);
}

TEST_F(PrepNormTest, ConcatEqualityIsSplitAndItePushedIntoNumerals) {
  auto n = normaliser(2);
  const Term_* a4 = bv("a4", 4);
  const Term_* b4 = bv("b4", 4);
  const Term_* eq = raw_eq(m.make_bv_concat(a4, b4), m.make_bv_number(15, 8));
  // The left operand of a concatenation holds the high bits: 15 is 0000 1111 in binary, so a4 gets
  // 0 and b4 gets 15.
  EXPECT_EQ((*n)(eq), m.make_and(m.make_equal(a4, m.make_bv_number(0, 4)), m.make_equal(b4, m.make_bv_number(15, 4))));
  const Term_* c = b("c");
  const Term_* ite = m.make_term_ite(c, m.make_bv_number(1, 8), m.make_bv_number(2, 8));
  const Symbol* add8 = m.make_bv_add(bv("p8", 8), bv("q8", 8))->get_symbol();
  // The addition moves into both branches and is computed there: 3 + 1 = 4 and 3 + 2 = 5.
  EXPECT_EQ((*n)(raw(add8, {m.make_bv_number(3, 8), ite})),
            m.make_term_ite(c, m.make_bv_number(4, 8), m.make_bv_number(5, 8)));
}

// Every generated rule, on random instances of its left side at widths 1 to
// 4, under each division-by-zero mode, gives a right side equal to the left
// side under every assignment (division by zero as SMT-LIB defines it,
// which mode 0 fixes).
TEST_F(PrepNormTest, GeneratedRulesSoundByExhaustiveEvaluation) {
  std::mt19937 rng(134);
  BvEval eval(m);
  for (int mode : {0, 1}) {
    config.theory.bv.div_by_zero_mode = mode;
    for (std::size_t n = 1; n <= preprocessing_generated_rule_count; ++n) {
      std::unique_ptr<TermNormalizer::norm_fun> r(make_preprocessing_generated_rule(n, &config.theory.bv));
      Pattern left;
      std::map<std::string, std::string> same;
      read_rule(r->get_signature(), left, same);
      InstanceMaker maker(m, rng, false);
      // Keeps the instance in the shape of the rule's left side and leaves the right side as the
      // rule builds it.
      TermManager::SimplifySwitch off(m, false);
      int fired = 0;
      // Stops after six successful rewrites. Rejected instances and refusals count as attempts, so
      // a rule that can't fire still ends after 3000.
      for (int attempt = 0; attempt < 3000 && fired < 6; ++attempt) {
        const Term_* lhs;
        try {
          lhs = maker.make(left, same);
        } catch (const TermManager::error&) {
          continue;
        }
        const Term_* rhs = lhs;
        if (!(*r)(&m, lhs, &rhs) || rhs == lhs) {
          continue;
        }
        ++fired;
        std::set<const Term_*> vars;
        variables_of(m, lhs, vars);
        std::vector<const Term_*> vs(vars.begin(), vars.end());
        unsigned bits = 0;
        for (const Term_* v : vs) {
          // A variable whose width is reported as 0 still needs one bit for true and false.
          bits += std::max(1u, width_of(m, v));
        }
        // Keeps the enumeration to about a million assignments per instance (2^20).
        ASSERT_LE(bits, 20u);
        for (uint64_t code0 = 0; code0 < (uint64_t(1) << bits); ++code0) {
          uint64_t code = code0;
          for (const Term_* v : vs) {
            unsigned w = std::max(1u, width_of(m, v));
            // Cuts the counter into values, lowest bits first: with widths 1 and 4, code 22
            // (10110) gives the first variable 0 and the second 11.
            eval.env[v] = code & mask(w);
            code >>= w;
          }
          ASSERT_EQ(eval(lhs), eval(rhs))
              << "rule " << n << ", mode " << mode << ": " << lhs->to_str() << " became " << rhs->to_str();
        }
      }
      // The rules whose result relies on a fixed meaning of division by zero. Mode 1 has to
      // silence them completely; elsewhere a rule that never fires fails the test, since its check
      // would be empty.
      const bool div0 = n == 5 || n == 13 || n == 14 || n == 16 || n == 20 || n == 21 || n == 23;
      if (mode == 1 && div0) {
        EXPECT_EQ(fired, 0) << "rule " << n << " fired under mode 1";
      } else {
        EXPECT_GT(fired, 0) << "rule " << n << " never fired, mode " << mode;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::testutil
