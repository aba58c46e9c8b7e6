// The engine's clause sink: negations stripped into literal signs, counters,
// and initial phases taken from the recorded polarity of new atoms; with
// lemma lifting, clauses the engine does not keep come back detached.
#include "smt/dpll/dpllclausesink.h"

#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zolt {
namespace {

// Runs the same clause, a or not b or not c, under initial phase modes 0 and 2, so that mode 0
// shows what the phases are when polarity plays no part.
TEST(DpllClauseSink, LiteralsCountersAndInitialPhases) {
  for (int mode : {0, 2}) {
    TermManager m;
    Configuration cfg;
    cfg.dpll.branching_initial_phase = mode;
    DpllSolver engine(&cfg.dpll, &m);
    PolarityChecker polarity(&m);
    const Term_* a = m.make_constant(m.make_symbol("a", m.get_bool_type()));
    const Term_* b = m.make_constant(m.make_symbol("b", m.get_bool_type()));
    const Term_* c = m.make_constant(m.make_symbol("c", m.get_bool_type()));
    // Gives a only a positive occurrence, b only a negative one and c both. This comes before the
    // literals are added, since the sink reads the polarity when an atom is new to the engine.
    polarity.add_formula(m.make_or(a, m.make_not(b)));
    polarity.add_formula(m.make_or(c, m.make_not(c)));
    DpllClauseSink sink(&m, &engine, &polarity, false);
    sink.begin_clause(true);
    sink.add_literal(a, false);
    // Three negations are an odd number, so b ends up negative even though the flag is false. For
    // c below, the flag alone makes the literal negative.
    sink.add_literal(m.make_not(m.make_not(m.make_not(b))), false);
    sink.add_literal(c, true);
    dpll::Clause* cl = sink.end_clause();
    ASSERT_NE(cl, nullptr);
    const int va = engine.proxy_for_term(a), vb = engine.proxy_for_term(b), vc = engine.proxy_for_term(c);
    std::vector<dpll::Lit> lits(cl->begin(), cl->end());
    // Both sides are sorted because the engine may reorder a clause's literals; only the set
    // matters here.
    std::sort(lits.begin(), lits.end());
    std::vector<dpll::Lit> want{dpll::mk_lit(va), dpll::mk_lit(vb, true), dpll::mk_lit(vc, true)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(lits, want);
    EXPECT_EQ(sink.num_clauses(), 1u);
    EXPECT_EQ(sink.num_vars(), 3u);
    EXPECT_EQ(sink.num_literals(), 3u);
    EXPECT_TRUE(engine.is_problem_var(va));
    // Mode 2 starts an atom against its recorded polarity: a, seen positive, starts false and b,
    // seen negative, starts true. An atom seen both ways starts true.
    if (mode == 2) {
      EXPECT_EQ(engine.get_saved_phase(va), l_False) << "only positive";
      EXPECT_EQ(engine.get_saved_phase(vb), l_True) << "only negative";
      EXPECT_EQ(engine.get_saved_phase(vc), l_True) << "both";
    } else {
      EXPECT_EQ(engine.get_saved_phase(va), l_False);
      EXPECT_EQ(engine.get_saved_phase(vb), l_False);
    }
  }
}

// Adds a unit, then a clause already true because of it. Without lifting the unit yields null and
// the round ends there.
TEST(DpllClauseSink, LemmaLiftingHandsBackClausesTheEngineDropped) {
  for (bool lifting : {false, true}) {
    TermManager m;
    Configuration cfg;
    DpllSolver engine(&cfg.dpll, &m);
    DpllClauseSink sink(&m, &engine, nullptr, lifting);
    const Term_* a = m.make_constant(m.make_symbol("a", m.get_bool_type()));
    const Term_* b = m.make_constant(m.make_symbol("b", m.get_bool_type()));
    // A unit, which the engine assigns and does not keep.
    sink.begin_clause(true);
    sink.add_literal(a, false);
    dpll::Clause* unit = sink.end_clause();
    if (!lifting) {
      EXPECT_EQ(unit, nullptr);
      continue;
    }
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->id(), 0);
    ASSERT_EQ(unit->size(), 1u);
    EXPECT_EQ((*unit)[0], dpll::mk_lit(engine.proxy_for_term(a)));
    // The sink's own reference does not last past the next clause, so without this one the checks
    // below would read a freed clause.
    unit->inc_ref();  // kept by the caller past the next clause
    sink.begin_clause(true);
    sink.add_literal(a, false);
    sink.add_literal(b, true);
    // The unit made a true at level 0, so the engine drops this clause too, yet the copy still has
    // both literals.
    dpll::Clause* sat = sink.end_clause();
    ASSERT_NE(sat, nullptr);
    EXPECT_EQ(sat->size(), 2u);
    // The one reference left is the test's own, released below. The second clause is only borrowed
    // from the sink and must not be released here.
    EXPECT_EQ(unit->ref_count(), 1u) << "the sink let its copy go";
    dpll::Clause_release(unit);
  }
}

}  // namespace
}  // namespace zolt
