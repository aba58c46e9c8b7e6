// Bit literals and the two sinks that feed a CDCL engine: what reaches the
// engine for buffers with constants, the refusal of the unknown literal,
// proxies, model values and fresh atoms.

#include "smt/theory/bv/bitblast_test_util.h"

#include <sstream>

namespace zolt::bvtest {
namespace {

std::string text(BvLit l) {
  std::ostringstream out;
  out << l;
  return out.str();
}

TEST(BvLit, NamesEngineLiteralsAndPrintsTheirVariables) {
  EXPECT_EQ(bv::engine_lit(L(2)), 0u);
  EXPECT_EQ(bv::engine_lit(L(-2)), 1u);
  EXPECT_EQ(bv::engine_lit(L(7)), 10u);
  EXPECT_EQ(bv::engine_lit(L(-7)), 11u);
  EXPECT_EQ(bv::lit_of_var(5), L(7));
  EXPECT_EQ(-l_true, l_false);
  EXPECT_EQ(-l_undef, l_undef);

  EXPECT_EQ(text(L(7)), "5");
  EXPECT_EQ(text(L(-7)), "~5");
  EXPECT_EQ(text(l_undef), "?");
  EXPECT_EQ(text(l_true), "T");
  EXPECT_EQ(text(l_false), "F");
  std::ostringstream word;
  word << Word{L(5), L(-6)};
  EXPECT_EQ(word.str(), "[ ~4, 3 ]");
  std::ostringstream empty;
  empty << Word{};
  EXPECT_EQ(empty.str(), "[ ]");
}

class SinkTest : public ::testing::Test {
 protected:
  SinkTest() {
    while (engine.next_var() < 8) {
      engine.new_var();
    }
  }
  // The buffer handed over as one clause.
  void deliver(bv::ClauseSink& sink, const Word& lits) {
    sink.buffer = lits;
    sink.add_clause();
  }

  Configuration cfg;
  TermManager m;
  RecordingEngine engine{&cfg.dpll, &m};
};

TEST_F(SinkTest, ConstantsAreFoldedBeforeTheEngine) {
  bv::lazy::LazyClauseSink lazy(&engine);
  deliver(lazy, {L(5), l_true, L(-6)});
  EXPECT_TRUE(engine.added.empty());
  EXPECT_TRUE(lazy.buffer.empty());
  EXPECT_EQ(lazy.get_clause_count(), 0u);

  deliver(lazy, {l_false, L(5)});
  ASSERT_EQ(engine.added.size(), 1u);
  EXPECT_EQ(engine.added[0], std::vector<dpll::Lit>{6});
  EXPECT_EQ(lazy.get_clause_count(), 1u);

  // A repeated literal is kept once, in the order of its first place; a
  // literal beside its negation satisfies the clause.
  deliver(lazy, {L(-3), l_false, L(4), L(-3)});
  ASSERT_EQ(engine.added.size(), 2u);
  EXPECT_EQ(engine.added[1], (std::vector<dpll::Lit>{3, 4}));
  deliver(lazy, {L(4), L(-3), L(-4)});
  EXPECT_EQ(engine.added.size(), 2u);
  EXPECT_EQ(lazy.get_clause_count(), 2u);

  bv::eager::EagerClauseSink eager(&engine);
  deliver(eager, {l_false, l_false});
  ASSERT_EQ(engine.added.size(), 3u);
  EXPECT_TRUE(engine.added[2].empty());
  EXPECT_FALSE(engine.solve());
}

TEST_F(SinkTest, AClauseMadeDuringTheSearchHasEachLiteralOnce) {
  // Above level 0 the engine watches the first two literals as given.
  bv::eager::EagerClauseSink eager(&engine);
  engine.new_decision_level();
  engine.unchecked_enqueue(dpll::mk_lit(3, true));
  deliver(eager, {L(6), L(5), L(6)});
  ASSERT_EQ(engine.added.size(), 1u);
  EXPECT_EQ(engine.added[0].size(), 2u);
  engine.cancel_until(0);
  ASSERT_TRUE(engine.solve(std::vector<dpll::Lit>{dpll::mk_lit(3, true)}));
  EXPECT_EQ(engine.get_model_value(4), l_True);
}

TEST_F(SinkTest, TheUnknownLiteralIsRefusedAndNeverDelivered) {
  bv::lazy::LazyClauseSink lazy(&engine);
  bv::eager::EagerClauseSink eager(&engine);
  for (bv::ClauseSink* sink : {static_cast<bv::ClauseSink*>(&lazy), static_cast<bv::ClauseSink*>(&eager)}) {
    sink->buffer = {L(5), l_undef};
    EXPECT_THROW(sink->add_clause(), Exception);
    EXPECT_TRUE(sink->buffer.empty());
    // A satisfied clause does not hide it either.
    sink->buffer = {l_true, l_undef};
    EXPECT_THROW(sink->add_clause(), Exception);
  }
  EXPECT_TRUE(engine.added.empty());
  EXPECT_EQ(lazy.get_clause_count(), 0u);
  // The next producer starts afresh.
  deliver(lazy, {L(2)});
  EXPECT_EQ(engine.added.size(), 1u);
}

TEST_F(SinkTest, ProxiesComeFromTheMainEngineOnly) {
  const Term_* a = m.make_constant(m.make_symbol("a", m.get_bool_type()));
  bv::lazy::LazyClauseSink lazy(&engine);
  BvLit out = L(42);
  EXPECT_FALSE(lazy.get_proxy(a, &out));
  EXPECT_EQ(out, L(42));

  bv::eager::EagerClauseSink eager(&engine);
  ASSERT_TRUE(eager.get_proxy(a, &out));
  EXPECT_EQ(out, bv::lit_of_var(engine.proxy_for_term(a)));
  BvLit again;
  ASSERT_TRUE(eager.get_proxy(a, &again));
  EXPECT_EQ(again, out);

  eager.enable_proxy(false);
  BvLit untouched = L(42);
  EXPECT_FALSE(eager.get_proxy(a, &untouched));
  EXPECT_EQ(untouched, L(42));
}

TEST_F(SinkTest, FreshAtomsAndValues) {
  bv::eager::EagerClauseSink eager(&engine);
  bv::lazy::LazyClauseSink lazy(&engine);
  EXPECT_EQ(eager.new_atom(), L(8 + 2));
  EXPECT_EQ(lazy.new_atom(), L(9 + 2));

  deliver(eager, {L(-2)});
  deliver(eager, {L(3)});
  ASSERT_TRUE(engine.solve());
  EXPECT_EQ(eager.value(0, true), l_False);
  EXPECT_EQ(eager.value(1, true), l_True);
  // A variable the last model does not cover has no value.
  const int late = engine.new_var();
  EXPECT_EQ(eager.value(late, true), l_Undef);
  EXPECT_EQ(eager.value(1000, false), l_Undef);
}

}  // namespace
}  // namespace zolt::bvtest
