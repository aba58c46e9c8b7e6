// The unsat-core store over a CDCL engine: label names and assumptions, the
// trivial core of a false formula across pops, the external extractor's
// clauses and groups, and the errors of the proof and extractor paths; and
// the atom classifier's groups of variables and clauses with its sink.
#include "smt/dpll/dpllclausesink.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"
#include "smt/itp/classifiersink.h"
#include "smt/itp/unsatcorestore.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zolt {
namespace {

// Runs an unsat-core store on a real DpllSolver and pins what it returns and which references it
// holds. In label mode, the default here, add_formula hands back a disjunction guarded by a fresh
// label, get_assumptions lists those labels, and begin() brings the core up to date before it is
// read. In proof mode the tests also feed clauses, and the core comes from an extractor's list of
// group numbers. Pushes and pops decide how long labels, cores and group entries live. The last
// two tests leave the store aside and drive the atom classifier and its sink on the same engine.
struct CoreFixture : ::testing::Test {
  explicit CoreFixture(int mode = 3) {
    // The mode is written before the engine is built, because the engine receives a pointer into
    // this configuration.
    cfg.unsat_core_generation = mode;
    engine = std::make_unique<DpllSolver>(&cfg.dpll, &m);
  }
  const Term_* atom(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
  // Going through begin() makes this a request for the core, which may call an extractor or throw.
  // The set makes comparisons independent of order and repeats.
  std::set<const Term_*> core(UnsatCoreStore& s) { return std::set<const Term_*>(s.begin(), s.end()); }
  std::string name_of_label(const Term_* guarded) {
    // (or (not label) f)
    return guarded->get_child(0)->get_child(0)->get_symbol()->get_name();
  }

  // The engine holds pointers to m and cfg. Declared last, it is destroyed first, while both still
  // exist.
  TermManager m;
  Configuration cfg;
  std::unique_ptr<DpllSolver> engine;
};

TEST_F(CoreFixture, LabelsGuardTheFormulas) {
  UnsatCoreStore store(engine.get());
  const Term_* a = atom("a");
  const Term_* b = atom("b");
  const Term_* c = atom("c");
  std::vector<std::string> names;
  names.push_back(name_of_label(store.add_formula(a)));
  names.push_back(name_of_label(store.add_formula(b)));
  store.push_backtrack_point();
  names.push_back(name_of_label(store.add_formula(c)));
  // A pushed point shifts the numbering: the labels are 0 and 1 before the push and 3 after it,
  // and once the point is popped the next one is 2.
  EXPECT_EQ(names, (std::vector<std::string>{".{uclbl}0", ".{uclbl}1", ".{uclbl}3"}));
  // The vector starts with one unrelated literal to show that get_assumptions appends and does not
  // clear: 1 + 3 labels = 4 entries, and the loop below starts at 1 to skip it.
  std::vector<dpll::Lit> assumptions{dpll::mk_lit(0)};
  store.get_assumptions(assumptions);
  ASSERT_EQ(assumptions.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(dpll::sign(assumptions[i])) << "the label itself is assumed";
  }
  store.pop_backtrack_point();
  EXPECT_EQ(name_of_label(store.add_formula(c)), ".{uclbl}2") << "the freed name comes back";
}

TEST_F(CoreFixture, LabelsAddedLastAreAssumedAfterTheOthersUntilPopped) {
  UnsatCoreStore store(engine.get());
  // Goes from the guarded disjunction through the negation to the label, then to the engine
  // variable that stands for it, so orders can be compared as plain integers.
  auto label_var = [&](const Term_* guarded) { return engine->proxy_for_term(guarded->get_child(0)->get_child(0)); };
  const int a = label_var(store.add_formula(atom("a")));
  // The second argument puts this label in the group assumed last. Within both groups the order of
  // addition is kept, so adding a, d, b, e gives a, b, d, e.
  const int d = label_var(store.add_formula(atom("d"), true));
  store.push_backtrack_point();
  const int b = label_var(store.add_formula(atom("b")));
  const int e = label_var(store.add_formula(atom("e"), true));
  auto order = [&] {
    std::vector<dpll::Lit> assumptions;
    store.get_assumptions(assumptions);
    std::vector<int> vars;
    for (dpll::Lit l : assumptions) {
      vars.push_back(dpll::var(l));
    }
    return vars;
  };
  EXPECT_EQ(order(), (std::vector<int>{a, b, d, e}));
  store.pop_backtrack_point();
  EXPECT_EQ(order(), (std::vector<int>{a, d}));
  const int c = label_var(store.add_formula(atom("c")));
  EXPECT_EQ(order(), (std::vector<int>{a, c, d})) << "a later formula's label still comes first";
}

TEST_F(CoreFixture, TrivialCoreAcrossPops) {
  UnsatCoreStore store(engine.get());
  const Term_* F = m.get_false_term();
  store.add_formula(atom("a"));
  store.push_backtrack_point();
  store.add_formula(F);
  EXPECT_EQ(core(store), std::set<const Term_*>{F}) << "no check needed";
  // A second false formula at the same level must leave the core as the single term F.
  store.add_formula(F);
  store.push_backtrack_point();
  store.add_formula(atom("b"));
  // F was added below this inner point, so dropping b does not touch the formula the trivial core
  // rests on. The next pop removes F itself, and the core with it.
  store.pop_backtrack_point();
  EXPECT_EQ(core(store), std::set<const Term_*>{F}) << "a pop above keeps it";
  store.pop_backtrack_point();
  // Out of date: computed from labels again, and no conflict names any.
  EXPECT_TRUE(core(store).empty());
}

TEST_F(CoreFixture, LabelsNeverTakeAUsersSymbol) {
  UnsatCoreStore store(engine.get());
  // Nothing recorded: no trivial core, and the first false formula later
  // still makes one.
  store.set_trivial_unsat_core();
  // The user's own Boolean of the first label's name.
  const Term_* user = atom(".{uclbl}0");
  // The user's symbol exists before the store needs its first label, so the store has to move on
  // to another name. Sharing it would assume the user's variable true and contradict this very
  // formula.
  const Term_* guarded = store.add_formula(m.make_not(user));
  const Term_* label = guarded->get_child(0)->get_child(0);
  EXPECT_NE(label, user);
  EXPECT_NE(label->get_symbol()->get_name(), ".{uclbl}0");
  std::vector<dpll::Lit> assumptions;
  store.get_assumptions(assumptions);
  ASSERT_EQ(assumptions.size(), 1u);
  EXPECT_NE(dpll::var(assumptions[0]), engine->proxy_for_term(user)) << "the user's Boolean is not assumed";
  // A false formula after that is still the trivial core.
  const Term_* F = m.get_false_term();
  store.add_formula(F);
  EXPECT_EQ(core(store), std::set<const Term_*>{F});
}

TEST_F(CoreFixture, ProofLeavesAreCollectedOncePerHypothesis) {
  dpll::Clause* c = dpll::Clause_new(false, 0, {dpll::mk_lit(0)}, false, false);
  dpll::Clause* d = dpll::Clause_new(false, 0, {dpll::mk_lit(0, true)}, false, false);
  // The test's own reference plus one for each hypothesis makes 3 on c; d gets 1 + 1 = 2 for the
  // lemma.
  c->inc_ref();
  c->inc_ref();
  d->inc_ref();
  // Two hypotheses on one clause, and a theory lemma that is skipped.
  auto* h1 = new dpll::proof::ClauseHyp(c);
  auto* h2 = new dpll::proof::ClauseHyp(c);
  auto* lemma = new dpll::proof::TheoryLemma(d, nullptr);
  auto* inner = new dpll::proof::BooleanResolutionChain(h2);
  inner->add_to_chain(dpll::mk_lit(0, true), lemma);
  auto* root = new dpll::proof::BooleanResolutionChain(h1);
  root->add_to_chain(dpll::mk_lit(0, true), inner);
  {
    CNFUnsatCoreStore leaves(root);
    // The test gives up its hold on the proof here, yet the count on c below is still 3 + 2 = 5,
    // so the collected leaves keep the proof alive. Leaving the scope returns two leaf references
    // and two hypothesis references, which brings c back to 1.
    proof::release(root);
    std::vector<dpll::Clause*> got(leaves.begin(), leaves.end());
    EXPECT_EQ(got, (std::vector<dpll::Clause*>{c, c}));
    EXPECT_EQ(c->ref_count(), 5u) << "one reference per collected leaf";
  }
  EXPECT_EQ(c->ref_count(), 1u) << "all given back, the proof with them";
  EXPECT_EQ(d->ref_count(), 1u);
  dpll::Clause_release(c);
  dpll::Clause_release(d);
}

// Mode 2 replaces the default 3, so cores are computed from clauses through a proof or an external
// extractor.
struct ProofModeFixture : CoreFixture {
  ProofModeFixture() : CoreFixture(2) {}
};

// A scripted extractor: tests set ok and answer between requests, then read back the call count
// and copies of the last input.
struct RecordingExtractor : BooleanUnsatCoreExtractor {
  bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                  std::vector<int>& out) override {
    ++calls;
    seen_clauses = clauses;
    seen_groups = groups;
    // The answer is written even when ok is false, so a refusal has to be recognised from the
    // return value.
    out = answer;
    return ok;
  }
  int calls = 0;
  bool ok = true;
  std::vector<int> answer;
  std::vector<std::vector<int>> seen_clauses;
  std::vector<int> seen_groups;
};

TEST_F(ProofModeFixture, ExternalExtractorAndErrors) {
  UnsatCoreStore store(engine.get());
  DpllClauseSink sink(&m, engine.get(), nullptr, false);
  const Term_* a = atom("a");
  const Term_* b = atom("b");
  const Term_* fa = m.make_or(a, m.make_not(b));
  const Term_* fb = m.make_or(b, a);
  // ASSERT_NE needs a function returning void, and on failure it leaves just this lambda. The flag
  // in a pair means negated: {b, true} is not b.
  auto clause = [&](std::vector<std::pair<const Term_*, bool>> lits) {
    sink.begin_clause(true);
    for (auto& l : lits) {
      sink.add_literal(l.first, l.second);
    }
    dpll::Clause* c = sink.end_clause();
    ASSERT_NE(c, nullptr);
    store.add_clause(c);
  };
  // add_clause is not told which formula a clause belongs to, so the order matters: a clause
  // counts for the formula added last. That gives fa group 1 and fb group 2.
  store.add_formula(fa);
  clause({{a, false}, {b, true}});
  store.add_formula(fb);
  clause({{b, false}, {a, false}});
  try {
    store.begin();
    FAIL();
  } catch (const UnsatCoreStore::error& e) {
    EXPECT_EQ(e.get_msg(), "no unsatisfiability proof, impossible to compute unsat core");
  }
  RecordingExtractor ex;
  store.set_external_core_extractor(&ex);
  ex.ok = false;
  EXPECT_THROW(store.begin(), UnsatCoreStore::error);
  EXPECT_THROW(store.begin(), UnsatCoreStore::error);
  EXPECT_EQ(ex.calls, 2) << "a failure leaves the core out of date";
  ex.ok = true;
  // Answers naming no formula's group are failures too, and the next
  // request asks again.
  for (int bad : {0, 3, -1}) {
    // Group 2 is valid, so one bad number beside it must be enough to refuse the whole answer.
    // With two formulas the valid groups are 1 and 2, which puts 0 and 3 just outside the range.
    ex.answer = {2, bad};
    try {
      store.begin();
      FAIL() << bad;
    } catch (const UnsatCoreStore::error& e) {
      EXPECT_EQ(e.get_msg(), "failure in computing unsat core with external extractor");
    }
  }
  EXPECT_EQ(ex.calls, 5);
  ex.answer = {};
  EXPECT_TRUE(core(store).empty()) << "an empty answer is an empty core";
  // The push and pop come before the new answer so that the store asks again and does not return
  // the empty core it has just computed.
  store.push_backtrack_point();
  store.pop_backtrack_point();
  ex.answer = {2};
  EXPECT_EQ(core(store), std::set<const Term_*>{fb});
  // a is variable 0, b variable 1: DIMACS numbers 1 and 2, sorted.
  EXPECT_EQ(ex.seen_clauses, (std::vector<std::vector<int>>{{-2, 1}, {1, 2}}));
  EXPECT_EQ(ex.seen_groups, (std::vector<int>{1, 2}));

  dpll::Clause* c = dpll::Clause_new(false, 0, {dpll::mk_lit(3), dpll::mk_lit(0, true)}, false, false);
  std::vector<int> out;
  UnsatCoreStore::clause_to_dimacs(c, hsh::HashSet<int>(), out);
  EXPECT_EQ(out, (std::vector<int>{-1, 4}));
  hsh::HashSet<int> excluded;
  excluded.insert(3);
  // out still holds {-1, 4} from the call above, so the result {-1} also shows that the vector is
  // overwritten. Excluded variables are given by engine number: 3 removes DIMACS 4.
  UnsatCoreStore::clause_to_dimacs(c, excluded, out);
  EXPECT_EQ(out, (std::vector<int>{-1}));
  dpll::Clause_release(c);
}

TEST_F(CoreFixture, ClassifierGroupsAndUndo) {
  itp::AtomClassifier cl(&m);
  cl.set_dpll(engine.get());
  try {
    cl.add_atom(12, -1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "No interpolation group for atom: 12");
  }
  EXPECT_EQ(cl.num_groups(), 0u);
  EXPECT_FALSE(cl.has_atom(-1));
  EXPECT_FALSE(cl.has_atom(-1, 0));
  EXPECT_EQ(cl.new_group_index(), 0);
  EXPECT_EQ(cl.new_group_index(), 1);
  cl.push_backtrack_point();
  EXPECT_EQ(cl.new_group_index(), 2);
  dpll::Clause* c = dpll::Clause_new(false, 0, {dpll::mk_lit(0), dpll::mk_lit(1)}, false, false);
  cl.add_clause(c, 0);
  // The same clause in two groups takes two references: 1 + 2 = 3.
  cl.add_clause(c, 2);
  EXPECT_EQ(c->ref_count(), 3u);
  // Group 1 is older than the backtrack point but this membership is not, so the pop undoes the
  // entry and keeps the group.
  cl.add_atom(5, 1);
  cl.add_atom(6, 2);
  cl.pop_backtrack_point();
  EXPECT_EQ(c->ref_count(), 1u) << "both references given back";
  EXPECT_FALSE(cl.has_atom(5, 1));
  EXPECT_FALSE(cl.has_atom(6));
  EXPECT_EQ(cl.new_group_index(), 3) << "indices are never reused";
  cl.add_clause(c, 0);
  cl.push_backtrack_point();
  cl.pop_backtrack_point();
  EXPECT_TRUE(cl.has_clause(c, 0)) << "added outside every point: permanent";
  // Of the three numbers just 1 is a group that was handed out. 7 is beyond the last index, 3, and
  // -2 is negative, and both are dropped without an error.
  cl.set_A_groups({1, 7, -2});
  EXPECT_EQ(cl.get_A_groups().size(), 1u);
  EXPECT_EQ(cl.get_A_groups().count(1), 1u);
  dpll::Clause_release(c);
}

TEST_F(CoreFixture, ClassifierSinkRegistersAtomsInTheCurrentGroup) {
  itp::AtomClassifier cl(&m);
  cl.set_dpll(engine.get());
  DpllClauseSink inner(&m, engine.get(), nullptr, false);
  itp::AtomClassifierSink sink(&m, &cl, &inner);
  const Term_* p = atom("p");
  const Term_* q = atom("q");
  cl.new_group_index();
  cl.new_group_index();
  cl.set_current_group(0);
  sink.create_label(q);
  EXPECT_FALSE(cl.has_atom(engine->proxy_for_term(q))) << "a label alone is not registered";
  sink.begin_clause(true);
  // The double negation has to be stripped before registration, because the check below looks up
  // p's own variable.
  sink.add_literal(m.make_not(m.make_not(p)), false);
  sink.add_literal(q, true);
  dpll::Clause* c = sink.end_clause();
  const int vp = engine->proxy_for_term(p);
  EXPECT_TRUE(cl.has_atom(vp, 0));
  EXPECT_TRUE(cl.has_clause(c, 0));
  // p already has its engine variable from the first clause, so registration must not depend on
  // the atom being new.
  cl.set_current_group(1);
  sink.begin_clause(true);
  sink.add_literal(p, true);
  sink.add_literal(q, false);
  sink.end_clause();
  EXPECT_TRUE(cl.has_atom(vp, 1)) << "an old atom joins the current group";
  // The term's symbols are counted in the group it is registered in.
  EXPECT_EQ(cl.get_compatible_groups(p, false), (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace zolt
