// The word clausifier's leaves, atoms and theory equalities, its cache with
// backtracking, its refusals of what it cannot bit-blast soundly, and a
// random run of pushes, blasts and pops against a model of the cache.

#include "smt/theory/bv/bitblast_test_util.h"

#include <map>
#include <set>
#include <sstream>

namespace zolt::bvtest {
namespace {

// Checks the word clausifier from two sides. Tests that pin exact literals and clauses blast into
// `rec`, which stores every clause and numbers fresh literals from 2 upward, while tests about
// meaning blast into the engine's sink, fix the input bits by assumptions and let the solver
// decide the output. Both share the clausifier `wc`, whose cache is the state under test: a word
// can be read back only after its term was blasted or given bits, and marks, pops and retractions
// take words away again.
class ClausifierTest : public BitBlastFixture {
 protected:
  Word bits(const Term_* t) {
    Word w;
    EXPECT_TRUE(wc->get_bits(t, w)) << t->to_str();
    return w;
  }
  // Only the clausifier's own error type is turned into text; another exception passes through and
  // fails the test. The marker string stands for a blast that went through, so comparing it with
  // an expected message shows what happened.
  std::string refusal(const Term_* t) {
    try {
      wc->bit_blast(t, &rec);
    } catch (const bv::WordClausifierInterface::error& e) {
      return e.what();
    }
    return "<no error>";
  }
  RecordingSink rec;
};

TEST_F(ClausifierTest, LeavesGetFreshLiteralsAndConstantsFold) {
  const Term_* x = var("x", 8);
  // The returned literal is the word's lowest bit: x takes literals 2 to 9 and the call answers 2.
  EXPECT_EQ(wc->bit_blast(x, &rec), L(2));
  EXPECT_EQ(bits(x), (Word{L(2), L(3), L(4), L(5), L(6), L(7), L(8), L(9)}));
  const Term_* five = bvnum(5, 4);
  EXPECT_EQ(wc->bit_blast(five, &rec), l_true);
  // Words are stored lowest bit first, so 5 = 0101 reads T, F, T, F and the call above answers T.
  // Constants use up no literal, which is why b below gets 10, right after x's 9.
  EXPECT_EQ(bits(five), (Word{l_true, l_false, l_true, l_false}));
  const Term_* b = var("b", 0);
  EXPECT_EQ(wc->bit_blast(b, &rec), L(10));
  EXPECT_EQ(wc->bit_blast(m.get_true_term(), &rec), l_true);
  EXPECT_EQ(wc->bit_blast(m.get_false_term(), &rec), l_false);
  EXPECT_TRUE(rec.clauses.empty());

  // A second blast of a cached term writes nothing and answers the same.
  const Term_* a = m.make_bv_and(x, m.make_bv_not(x));
  const Term_* y = var("y", 8);
  const Term_* c = m.make_bv_or(x, y);
  wc->bit_blast(a, &rec);
  // Negation only flips literals, so each bit is an and of a literal with its complement and folds
  // to false without a gate.
  EXPECT_EQ(bits(a), Word(8, l_false));
  const BvLit first = wc->bit_blast(c, &rec);
  const std::size_t clauses = rec.clauses.size();
  const int next = rec.next_lit;
  EXPECT_EQ(wc->bit_blast(c, &rec), first);
  EXPECT_EQ(rec.clauses.size(), clauses);
  EXPECT_EQ(rec.next_lit, next);
}

TEST_F(ClausifierTest, TermsWithoutHookAreFreshWordsOverUnblastedArguments) {
  const Term_* c = var("c", 0);
  const Term_* x = var("x", 4);
  const Term_* y = var("y", 4);
  const Term_* ite = m.make_term_ite(c, x, y);
  const Symbol* f = m.make_symbol("f", m.get_function_type({m.get_bv_type(4)}, m.get_bv_type(4)));
  const Term_* fx = m.make_uninterpreted_function(f, {x});
  const Term_* arr = var_of_type("arr", m.get_array_type(m.get_bv_type(4), m.get_bv_type(4)));
  const Term_* read = m.make_array_read(arr, y);
  for (const Term_* t : {ite, fx, read}) {
    EXPECT_TRUE(wc->is_terminal(t)) << t->to_str();
    const int before = rec.next_lit;
    wc->bit_blast(t, &rec);
    // Exactly four new literals for a 4-bit term: had an argument been blasted along the way, the
    // count would be higher. The counter is read anew for each term because the words add up in
    // one sink.
    EXPECT_EQ(rec.next_lit, before + 4) << t->to_str();
  }
  EXPECT_TRUE(rec.clauses.empty());
  for (const Term_* arg : {c, x, y, arr}) {
    EXPECT_FALSE(wc->is_cached(arg)) << arg->to_str();
  }
  EXPECT_TRUE(wc->is_terminal(x));
  EXPECT_FALSE(wc->is_terminal(m.make_bv_and(x, y)));
  EXPECT_FALSE(wc->is_terminal(m.make_equal(x, y)));
}

TEST_F(ClausifierTest, AnEqualityAtomFollowsItsProxy) {
  const Term_* x = var("x", 4);
  const Term_* same = m.make_equal(x, x);
  const BvLit lit = wc->bit_blast(same, sink.get());
  const int p = engine->proxy_for_term(same);
  // A negative result means the engine has no proxy for the term, as the bvcomp case below relies
  // on, so this must hold before a literal is built from p.
  ASSERT_GE(p, 0);
  // The circuit of x = x folds to true, yet the answer is the proxy and not the constant.
  EXPECT_EQ(lit, bv::lit_of_var(p));
  // (-T, p) and (-p, T): the unit clause p, and nothing else.
  EXPECT_EQ(engine->added, std::vector<std::vector<dpll::Lit>>{{dpll::mk_lit(p)}});

  // bvcomp has no proxy: its bit is the circuit's.
  const Term_* y = var("y", 4);
  const Term_* comp = m.make_bv_comp(x, y);
  wc->bit_blast(comp, sink.get());
  EXPECT_LT(engine->proxy_for_term(comp), 0);

  // The proxy of x = y closes the chain of the circuit.
  const Term_* eq = m.make_equal(x, y);
  const BvLit e = wc->bit_blast(eq, sink.get());
  EXPECT_EQ(e, bv::lit_of_var(engine->proxy_for_term(eq)));
  // The strides keep the run short but still meet both outcomes: a takes 0, 3, 6, 9, 12, 15 and b
  // takes 0, 5, 10, 15, so only (0, 0) and (15, 15) of the 24 pairs are equal.
  for (uint64_t a = 0; a < 16; a += 3) {
    for (uint64_t b = 0; b < 16; b += 5) {
      std::vector<dpll::Lit> assumptions;
      fix(bits(x), a, assumptions);
      fix(bits(y), b, assumptions);
      expect_only_value({e}, a == b, assumptions, "x=y");
    }
  }
}

TEST_F(ClausifierTest, TheoryEqualities) {
  RecordingSink quiet;
  // 5 = 0101 and 6 = 0110 already differ in bit 0, so the equality is impossible. The call says so
  // by returning false and writes nothing, which leaves literal 50 unconstrained: acting on the
  // result is up to the caller.
  EXPECT_FALSE(wc->bit_blast_theory_eq(L(50), bvnum(5, 4), bvnum(6, 4), &quiet));
  EXPECT_TRUE(quiet.clauses.empty());
  EXPECT_EQ(quiet.next_lit, 2);

  const Term_* x = var("x", 3);
  const Term_* nx = m.make_bv_not(x);
  EXPECT_FALSE(wc->bit_blast_theory_eq(L(50), x, nx, sink.get()));

  const Term_* y = var("y", 3);
  // The literal needs a real engine variable here, because the clauses that define it are solved
  // below.
  const BvLit lit = bv::lit_of_var(engine->new_var());
  ASSERT_TRUE(wc->bit_blast_theory_eq(lit, x, y, sink.get()));
  for (uint64_t a = 0; a < 8; ++a) {
    for (uint64_t b = 0; b < 8; ++b) {
      std::vector<dpll::Lit> assumptions;
      fix(bits(x), a, assumptions);
      fix(bits(y), b, assumptions);
      expect_only_value({lit}, a == b, assumptions, "theory x=y");
    }
  }
  EXPECT_THROW(wc->bit_blast_theory_eq(lit, x, var("z", 4), sink.get()), bv::WordClausifierInterface::error);
}

TEST_F(ClausifierTest, BacktrackingForgetsAndReblastsFresh) {
  const Term_* x = var("x", 4);
  const Term_* y = var("y", 4);
  const Term_* kept = m.make_bv_xor(x, y);
  wc->bit_blast(kept, &rec);
  const Word kept_bits = bits(kept);

  // x, y and kept are cached before this mark, z and later after it; the pop must separate exactly
  // these two groups.
  wc->push_backtrack_point();
  const Term_* z = var("z", 4);
  const Term_* later = m.make_bv_and(kept, z);
  wc->bit_blast(later, &rec);
  // Blasting a term cached before the mark again must not tie it to the mark.
  wc->bit_blast(kept, &rec);
  wc->bit_blast(x, &rec);
  wc->pop_backtrack_point();

  EXPECT_FALSE(wc->is_cached(later));
  EXPECT_FALSE(wc->is_cached(z));
  ASSERT_TRUE(wc->is_cached(kept));
  EXPECT_EQ(bits(kept), kept_bits);
  EXPECT_TRUE(wc->is_cached(x));

  // The pop is given no sink, so clauses already written about the old z stay where they are. New
  // literals keep those definitions from constraining the new word.
  const int before = rec.next_lit;
  wc->bit_blast(later, &rec);
  for (BvLit b : bits(z)) {
    EXPECT_GE(b.lit, before);
  }

  // retract_upto of a root forgets everything cached for it.
  const Term_* w = var("w", 4);
  const Term_* root = m.make_bv_or(w, m.make_bv_not(w));
  wc->bit_blast(root, &rec);
  // w goes too, since it was first cached while root was being blasted; later was cached before
  // that and stays.
  wc->retract_upto(root);
  EXPECT_FALSE(wc->is_cached(root));
  EXPECT_FALSE(wc->is_cached(w));
  EXPECT_TRUE(wc->is_cached(later));
}

TEST_F(ClausifierTest, RetractingWhatIsNotOnTheTrailIsRefused) {
  const Term_* x = var("x", 4);
  wc->bit_blast(x, &rec);
  EXPECT_THROW(wc->retract_upto(var("never", 4)), bv::WordClausifierInterface::error);
  EXPECT_THROW(wc->pop_backtrack_point(), bv::WordClausifierInterface::error);
  // A refused retraction must leave the cache as it was, not half unwound.
  EXPECT_TRUE(wc->is_cached(x));
}

TEST_F(ClausifierTest, SetAndMakeBits) {
  const Term_* x = var("x", 4);
  EXPECT_THROW(wc->set_bits(x, &rec, Word{L(40)}), bv::WordClausifierInterface::error);
  EXPECT_FALSE(wc->is_cached(x));
  // On a term without a word the given literals simply become its word, constants and negated
  // literals included, so no clause is needed.
  wc->set_bits(x, &rec, Word{L(40), L(41), l_true, L(-42)});
  EXPECT_EQ(bits(x), (Word{L(40), L(41), l_true, L(-42)}));
  EXPECT_TRUE(rec.clauses.empty());

  // The width is checked before the first clause goes out: a word too short or too long leaves the
  // sink untouched.
  EXPECT_THROW(wc->set_bits(x, &rec, Word{L(50), L(51), L(52)}), bv::WordClausifierInterface::error);
  EXPECT_THROW(wc->set_bits(x, &rec, Word(5, L(50))), bv::WordClausifierInterface::error);
  EXPECT_TRUE(rec.clauses.empty());
  // A second word does not just replace the first; each old bit is tied to its new one by two
  // clauses. Bit 3 was -42, so its pair is (42, 53) and (-42, -53). Bit 2 was true, and its
  // constants show up unfolded because this sink records clauses as given.
  wc->set_bits(x, &rec, Word{L(50), L(51), L(52), L(53)});
  EXPECT_EQ(rec.clauses, (std::vector<Word>{{L(-40), L(50)},
                                            {L(40), L(-50)},
                                            {L(-41), L(51)},
                                            {L(41), L(-51)},
                                            {l_false, L(52)},
                                            {l_true, L(-52)},
                                            {L(42), L(53)},
                                            {L(-42), L(-53)}}));
  rec.clauses.clear();

  Word made;
  EXPECT_THROW(wc->make_bits(var("y", 2), made, &rec), bv::WordClausifierInterface::error);
  const Term_* b = var("b", 0);
  wc->bit_blast(b, &rec);
  const BvLit bl = bits(b)[0];
  // The caller gets a fresh literal made equivalent to the cached bit, not the cached bit itself.
  ASSERT_TRUE(wc->make_bits(b, made, &rec));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(rec.clauses, (std::vector<Word>{{-made[0], bl}, {made[0], -bl}}));

  std::vector<const Term_*> fp_terms{x};
  EXPECT_FALSE(wc->get_new_fp_terms(fp_terms));
  EXPECT_EQ(fp_terms, std::vector<const Term_*>{x});
}

TEST_F(ClausifierTest, WhatCannotBeBlastedSoundlyIsRefused) {
  const Term_* arr = var_of_type("arr", m.get_array_type(m.get_bv_type(4), m.get_bv_type(4)));
  EXPECT_EQ(refusal(arr), "not supported: " + arr->to_shallow_str());

  // An interpreted bit-vector operator without a hook would be a free word
  // cut off from its argument.
  const Term_* i = var_of_type("i", m.get_int_type());
  const Term_* conv = m.make_int_to_bv(4, i);
  ASSERT_EQ(m.get_tag(conv->get_symbol()), SymbolTag::INT_TO_BV);
  EXPECT_EQ(refusal(conv), "not supported: " + conv->to_shallow_str());
  EXPECT_FALSE(wc->is_cached(conv));
  // The refusal also has to come out through an enclosing atom, or the equality would be decided
  // over a word unrelated to i.
  EXPECT_THROW(wc->bit_blast(m.make_equal(conv, var("x", 4)), &rec), bv::WordClausifierInterface::error);

  // Integer numerals have no bits: 3 and 5 would agree on their lowest one.
  const Term_* three = m.make_number(3);
  EXPECT_EQ(refusal(three), "not supported: " + three->to_shallow_str());
  EXPECT_THROW(wc->bit_blast(m.make_equal(three, m.make_number(5)), &rec), Exception);
  EXPECT_THROW(wc->bit_blast(i, &rec), Exception);
}

TEST_F(ClausifierTest, TerminationStopsBetweenHooks) {
  struct StopAfter : TerminationTest {
    mutable int left;
    explicit StopAfter(int n) : left(n) {}
    bool operator()() const override {
      // The old value is tested, so a count of 2 lets two polls pass and throws on the third: x
      // and y finish, the xor does not. Afterwards the count is -1 and later polls would pass.
      if (left-- == 0) {
        throw terminated();
      }
      return false;
    }
  } stop(2);
  wc->set_termination_test(&stop);
  const Term_* x = var("x", 4);
  const Term_* y = var("y", 4);
  const Term_* t = m.make_bv_xor(x, y);
  EXPECT_THROW(wc->bit_blast(t, &rec), TerminationTest::terminated);
  // Finished subterms stay cached after the interruption, so the second blast can build on them.
  EXPECT_TRUE(wc->is_cached(x) && wc->is_cached(y));
  EXPECT_FALSE(wc->is_cached(t));
  wc->set_termination_test(nullptr);
  wc->bit_blast(t, &rec);
  EXPECT_TRUE(wc->is_cached(t));
}

TEST_F(ClausifierTest, TraceShowsHooksAndWords) {
  Logger logger;
  std::ostringstream out;
  logger.set_stream(out);
  logger.set_verbosity(4);
  logger.enable_section("BV");
  wc->set_logger(&logger);
  const Term_* b = var("b", 0);
  wc->bit_blast(b, &rec);
  // The trace prints engine variables, not literal numbers: b holds literal 2, shown as 0. By the
  // same shift c would show as 1 below.
  EXPECT_NE(out.str().find("BV:Word clausifier - Variable b: [ 0 ]"), std::string::npos) << out.str();
  logger.set_verbosity(0);
  wc->bit_blast(var("c", 0), &rec);
  EXPECT_EQ(out.str().find("c: [ 1 ]"), std::string::npos);
}

// Random pushes, blasts, retractions and pops against a model of the cache:
// blasting caches the term and its hooked subterms not cached yet; popping
// forgets what was cached since the newest mark; a forgotten term comes
// back with fresh literals, a kept one with its old word.
TEST_F(ClausifierTest, RandomBacktrackingKeepsCacheAndTrailInStep) {
  // The fixed seed makes every run take the same steps, so a reported step number can be
  // reproduced.
  std::mt19937 rng(7);
  std::vector<const Term_*> pool;
  for (int i = 0; i < 4; ++i) {
    pool.push_back(var("v" + std::to_string(i), 3));
  }
  // Operands come from the pool built so far, which yields nested terms with shared subterms. All
  // operators used keep the width at 3, so any two entries can be combined.
  for (int i = 0; i < 24; ++i) {
    const Term_* a = pool[rng() % pool.size()];
    const Term_* b = pool[rng() % pool.size()];
    switch (rng() % 5) {
      case 0:
        pool.push_back(m.make_bv_and(a, b));
        break;
      case 1:
        pool.push_back(m.make_bv_xor(a, b));
        break;
      case 2:
        pool.push_back(m.make_bv_not(a));
        break;
      case 3:
        pool.push_back(m.make_bv_lshr(a, b));
        break;
      default:
        pool.push_back(m.make_bv_rotate_left(1, a));
        break;
    }
  }
  // One set per open mark, after a base set for what was cached with no mark open. Each cached
  // term sits in the set of the level that first cached it; a pop drawn while only the base set is
  // left becomes a blast instead.
  std::vector<std::set<const Term_*>> levels(1);
  std::map<const Term_*, Word> words;
  // Stopping at a term that already has a word is enough: its arguments were cached no later than
  // it was, so no pop can remove them and leave it. The lambda is passed to itself because it
  // cannot call itself by name.
  auto closure = [&](const Term_* t, auto&& self, std::set<const Term_*>& into) -> void {
    if (words.count(t) || into.count(t)) {
      return;
    }
    into.insert(t);
    for (const Term_* a : *t) {
      self(a, self, into);
    }
  };
  for (int step = 0; step < 400; ++step) {
    const unsigned op = rng() % 10;
    if (op < 2) {
      wc->push_backtrack_point();
      levels.emplace_back();
    } else if (op < 4 && levels.size() > 1) {
      wc->pop_backtrack_point();
      for (const Term_* t : levels.back()) {
        words.erase(t);
      }
      levels.pop_back();
    } else {
      const Term_* t = pool[rng() % pool.size()];
      std::set<const Term_*> added;
      // This has to run before the loop below fills `words`; afterwards every term would count as
      // known and the set would be empty.
      closure(t, closure, added);
      const int before = rec.next_lit;
      wc->bit_blast(t, &rec);
      for (const Term_* a : added) {
        words[a] = bits(a);
        levels.back().insert(a);
        // Only leaves must have new literals. An operator's word may consist of its arguments'
        // literals, as with rotation and negation, and those can be older than this blast.
        if (a->get_arity() == 0) {
          for (BvLit b : words[a]) {
            EXPECT_GE(b.lit, before) << "a re-blasted variable reuses a literal";
          }
        }
      }
    }
    // The whole pool is compared after each step, not just the term touched, so a pop that forgets
    // too much or too little shows up at once.
    for (const Term_* t : pool) {
      ASSERT_EQ(wc->is_cached(t), words.count(t) == 1) << "step " << step << ": " << t->to_str();
      if (words.count(t)) {
        ASSERT_EQ(bits(t), words[t]) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::bvtest
