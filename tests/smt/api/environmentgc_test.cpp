// The instance's garbage collection (also when its hook fails), substitution
// and simplification outside the stack, the asserted formulas, and its
// statistics as name/value pairs.
#include "smt/api/environment.h"

#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Each test builds a small arithmetic and Boolean stack, gets a verdict from check(), then
// collects, substitutes or simplifies and looks at what is left. Results of check() read 0 for
// unsatisfiable and 1 for satisfiable. Survival of a term is judged by its id or by the size of
// the term bank, and survival of the stack by popping and checking again. The hooks passed to gc()
// count their calls, record the roots they are given, add one more, or throw.
class EnvGcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_.shallow_incrementality = false;
    env = std::make_unique<Environment>(&cfg_, false);
    m = env->get_term_manager();
    x = var("x");
    y = var("y");
    p = m->make_constant(env->declare_function("p", m->get_bool_type()));
  }
  const Term_* var(const char* name) { return m->make_constant(env->declare_function(name, m->get_int_type())); }
  // x <= 0, and (1 <= x or p), and a pushed not p: unsatisfiable.
  void assert_unsat_stack() {
    // x <= 0 rules out 1 <= x, so the disjunction needs p and the last level denies it. One pop
    // frees p and makes the stack satisfiable; a second pop leaves x <= 0 alone.
    env->assert_formula(m->make_leq(x, m->make_number(0)));
    env->push_backtrack_point();
    env->assert_formula(m->make_or(m->make_leq(m->make_number(1), x), p));
    env->push_backtrack_point();
    env->assert_formula(m->make_not(p));
  }
  // Terms nobody holds: sums of y with 1 ... n.
  std::vector<uint64_t> make_garbage(int n) {
    std::vector<uint64_t> ids;
    for (int k = 1; k <= n; ++k) {
      ids.push_back(m->make_plus(y, m->make_number(k))->get_id());
    }
    return ids;
  }
  std::size_t bank_size() const { return m->get_term_bank()->size(); }

  // Declared before env, which is given its address, so that it is destroyed after env.
  Configuration cfg_;
  std::unique_ptr<Environment> env;
  TermManager* m = nullptr;
  const Term_* x = nullptr;
  const Term_* y = nullptr;
  const Term_* p = nullptr;
};

// Counts the call before throwing, so a test can tell that the hook really ran, and how often.
class ThrowingHook : public Environment::gc_hook {
 public:
  void operator()(std::vector<const Term_*>&, std::vector<const Symbol*>&, std::vector<const Type*>&) override {
    ++calls;
    throw Exception("hook failed");
  }
  int calls = 0;
};

// Extends the set of survivors: whatever the hook appends to terms is kept by the collection as
// well.
class KeepingHook : public Environment::gc_hook {
 public:
  explicit KeepingHook(const Term_* t) : keep(t) {}
  void operator()(std::vector<const Term_*>& terms, std::vector<const Symbol*>& symbols,
                  std::vector<const Type*>& types) override {
    EXPECT_TRUE(symbols.empty());
    EXPECT_TRUE(types.empty());
    // Copied before keep is appended, so seen holds just the roots that gc() gathered itself.
    seen = terms;
    terms.push_back(keep);
  }
  const Term_* keep;
  std::vector<const Term_*> seen;
};

TEST_F(EnvGcTest, CollectsWhatNobodyHoldsAndReplaysTheStack) {
  assert_unsat_stack();
  ASSERT_EQ(env->check(), 0);
  const Term_* kept = m->make_plus(x, m->make_number(77));
  uint64_t kept_id = kept->get_id();
  make_garbage(40);
  // Measured once the sums exist, so that their removal shows up as a drop.
  std::size_t before = bank_size();
  std::vector<const Term_*> stack_before;
  env->get_asserted_formulas(stack_before);

  // y stays declared through the kept y <= 1000; the sums y + k go.
  hsh::HashSet<const Term_*> keep;
  keep.insert(kept);
  keep.insert(m->make_leq(y, m->make_number(1000)));
  env->gc(keep);
  // Says that the bank shrank by at least 40: from 100 terms, at most 60 may remain. Adding on
  // both sides avoids an unsigned subtraction, which would wrap around.
  EXPECT_LT(bank_size() + 40, before + 1);
  std::vector<const Term_*> stack_after;
  env->get_asserted_formulas(stack_after);
  // Compares pointers, so the asserted terms must survive as the same objects, in the same order.
  EXPECT_EQ(stack_after, stack_before);
  EXPECT_EQ(env->num_backtrack_points(), 2u);
  EXPECT_EQ(env->get_asserted_count(), 0u) << "everything is replayed at the next check";
  // The earlier verdict of 0 is dropped along with the components that gave it.
  EXPECT_EQ(env->get_status(), -1);

  EXPECT_EQ(m->make_plus(x, m->make_number(77))->get_id(), kept_id);
  EXPECT_EQ(env->check(), 0);
  // Removes only the denial of p. The answer 1 shows that the replay put each formula back at its
  // own level.
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
}

TEST_F(EnvGcTest, ShallowPointsKeepTheirLabelsAcrossACollection) {
  Configuration cfg;
  cfg.shallow_incrementality = true;
  env = std::make_unique<Environment>(&cfg, false);
  // The manager and terms fetched in SetUp belonged to the environment just replaced, so the ones
  // used by assert_unsat_stack are fetched again.
  m = env->get_term_manager();
  x = var("x");
  p = m->make_constant(env->declare_function("p", m->get_bool_type()));
  assert_unsat_stack();
  ASSERT_EQ(env->check(), 0);
  std::vector<const Term_*> labels = env->get_label_stack();
  // With no labels the loop below would pass without testing anything.
  ASSERT_FALSE(labels.empty());
  KeepingHook hook(x);
  // The keep set is empty, so labels found in hook.seen were gathered by gc() itself.
  env->gc(hsh::HashSet<const Term_*>(), hook);
  for (const Term_* l : labels) {
    EXPECT_NE(std::find(hook.seen.begin(), hook.seen.end(), l), hook.seen.end());
  }
  EXPECT_EQ(env->check(), 0);
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  env->pop_backtrack_point();
  // Both points are gone and x <= 0 is left, which contradicts 1 <= x. The base level has
  // therefore survived too.
  env->assert_formula(m->make_leq(m->make_number(1), x));
  EXPECT_EQ(env->check(), 0);
}

TEST_F(EnvGcTest, FailingHookLeavesAWorkingInstanceWithItsStack) {
  assert_unsat_stack();
  ASSERT_EQ(env->check(), 0);
  ThrowingHook hook;
  // The exception must reach the caller, yet the components have to exist again by then, as the
  // next lines check.
  EXPECT_THROW(env->gc(hsh::HashSet<const Term_*>(), hook), Exception);
  EXPECT_EQ(hook.calls, 1);
  EXPECT_NE(env->get_dpll(), nullptr);
  EXPECT_NE(env->get_theory_manager(), nullptr);
  std::vector<const Term_*> stack;
  env->get_asserted_formulas(stack);
  EXPECT_EQ(stack.size(), 3u);
  EXPECT_EQ(env->num_backtrack_points(), 2u);
  EXPECT_EQ(env->check(), 0) << "the stack is replayed into the new components";
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  // And a later collection works as usual.
  env->gc(hsh::HashSet<const Term_*>());
  EXPECT_EQ(env->check(), 1);
}

TEST_F(EnvGcTest, HookSeesTheKeptTermsAndMayAddMore) {
  env->assert_formula(m->make_leq(x, y));
  // Neither asserted nor in the keep set: only the hook's addition can save this term.
  const Term_* extra = m->make_plus(y, m->make_number(99));
  uint64_t extra_id = extra->get_id();
  KeepingHook hook(extra);
  env->gc(hsh::HashSet<const Term_*>(), hook);
  // The single root is the asserted formula; extra is missing because the hook records before it
  // adds.
  ASSERT_EQ(hook.seen.size(), 1u);
  EXPECT_EQ(hook.seen[0], m->make_leq(x, y));
  EXPECT_EQ(m->make_plus(y, m->make_number(99))->get_id(), extra_id);
  EXPECT_EQ(env->check(), 1);
}

TEST_F(EnvGcTest, SharedInstanceOnlyRebuildsItsComponents) {
  Configuration cfg;
  // Built over the fixture's manager, which env owns and which other users may still hold terms
  // in.
  Environment shared(&cfg, m, false);
  shared.assert_formula(m->make_leq(x, m->make_number(0)));
  shared.assert_formula(m->make_leq(m->make_number(1), x));
  ASSERT_EQ(shared.check(), 0);
  make_garbage(20);
  std::size_t before = bank_size();
  shared.gc(hsh::HashSet<const Term_*>());
  // Exact equality: even the 20 unheld sums stay, since a shared bank is not collected.
  EXPECT_EQ(bank_size(), before);
  EXPECT_EQ(shared.get_asserted_count(), 0u);
  EXPECT_EQ(shared.check(), 0);
}

TEST_F(EnvGcTest, SubstitutionChecksTypes) {
  const Term_* f = m->make_leq(m->make_plus(x, y), m->make_number(4));
  Environment::TermMap map;
  map[x] = m->make_number(1);
  map[y] = m->make_number(2);
  // With x = 1 and y = 2 the formula becomes 3 <= 4, which folds to true. The cast selects the
  // overload taking a const map.
  EXPECT_EQ(env->apply_substitution(f, static_cast<const Environment::TermMap&>(map)), m->get_true_term());
  EXPECT_EQ(map.size(), 2u) << "the const form works on a copy";

  Environment::TermMap bad;
  // p is Boolean while x is an integer, so this pair must be refused.
  bad[x] = p;
  std::vector<bool> flags;
  try {
    env->apply_substitution(f, bad, flags);
    // Without this line, a call that does not throw would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "substitution between terms of incompatible types");
  }
}

TEST_F(EnvGcTest, SimplifyOutsideTheStack) {
  EXPECT_EQ(env->simplify(m->get_true_term(), {}, true), m->get_true_term());
  EXPECT_EQ(env->simplify(p, {}, true), p);
  // x = 3 and x + y <= 5: propagation puts 3 for x.
  const Term_* f = m->make_and(m->make_equal(x, m->make_number(3)), m->make_leq(m->make_plus(x, y), m->make_number(5)));
  // Putting 3 for x turns x + y <= 5 into y <= 2, the text searched for below.
  const Term_* g = env->simplify(f, {}, true);
  EXPECT_NE(g->to_str().find("`<=_int` y 2)"), std::string::npos) << g->to_str();
  const Term_* h = env->simplify(f, {x}, true);
  EXPECT_EQ(h->to_str().find("`<=_int` y 2)"), std::string::npos) << "x is protected: " << h->to_str();
  std::vector<const Term_*> stack;
  // Simplification must leave no formula behind on the assertion stack.
  env->get_asserted_formulas(stack);
  EXPECT_TRUE(stack.empty());
}

TEST_F(EnvGcTest, AssertedFormulasSkipMarkers) {
  const Term_* a = m->make_leq(x, y);
  const Term_* b = m->make_leq(y, x);
  env->push_backtrack_point();
  env->assert_formula(a);
  env->assert_formula(p);
  env->push_backtrack_point();
  env->assert_formula(b);
  // Starts with two unrelated terms to show that the call replaces the contents instead of
  // appending.
  std::vector<const Term_*> out{x, y};
  env->get_asserted_formulas(out);
  EXPECT_EQ(out, (std::vector<const Term_*>{a, p, b}));
}

TEST_F(EnvGcTest, StatisticsNamesAndOrder) {
  Environment::StatPairs fresh = env->get_stats();
  // A lower bound only, because entries of the theories may follow the 13 fixed ones.
  ASSERT_GE(fresh.size(), 13u);
  const char* names[] = {":cnf-variables",
                         ":cnf-literals",
                         ":cnf-clauses",
                         ":sat-checks",
                         ":sat-restarts",
                         ":sat-decisions",
                         ":sat-random-decisions",
                         ":sat-propagations",
                         ":sat-theory-propagations",
                         ":sat-watched-clauses-visited",
                         ":sat-binary-watched-clauses-visited",
                         ":sat-conflicts",
                         ":sat-theory-conflicts"};
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(fresh[i].first, names[i]);
    EXPECT_EQ(fresh[i].second, "0") << names[i];
  }

  env->assert_formula(m->make_or(p, m->make_leq(x, y)));
  ASSERT_EQ(env->check(), 1);
  Environment::stats raw = env->get_raw_stats();
  EXPECT_GT(raw.cnf_vars, 0u);
  EXPECT_EQ(raw.dpll_stats.checks, 1u);

  Environment::stats s;
  // Above the signed 32-bit maximum of 2147483647, so a signed conversion would print a negative
  // number. The conflict count below exceeds even the unsigned 32-bit range.
  s.cnf_vars = 4000000000u;
  s.dpll_stats.theory_conflicts = 12345678901ull;
  s.theory_stats = {{"EUF", {{"Merge Count", "5"}, {"dyn ACK", "x Y"}}}, {"la", {}}, {"", {{"Pivots", "7"}}}};
  Environment::StatPairs pairs = Environment::get_stats(s);
  // 13 fixed entries, two from EUF, none from la, whose list is empty, and one from the last
  // theory.
  ASSERT_EQ(pairs.size(), 16u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>(":cnf-variables", "4000000000")));
  EXPECT_EQ(pairs[12].second, "12345678901");
  // The statistic's name is put in lower case with hyphens for spaces, while the theory's name
  // keeps its case. Values such as "x Y" are left alone.
  EXPECT_EQ(pairs[13], (std::pair<std::string, std::string>(":EUF-merge-count", "5")));
  EXPECT_EQ(pairs[14], (std::pair<std::string, std::string>(":EUF-dyn-ack", "x Y")));
  EXPECT_EQ(pairs[15], (std::pair<std::string, std::string>(":theory-pivots", "7")));

  std::ostringstream with, without;
  Environment::print_stats({{":a", "1"}, {":b", "2"}}, with, ";; ");
  Environment::print_stats({{":a", "1"}, {":b", "2"}}, without, "");
  EXPECT_EQ(with.str(), ";; :a 1\n;; :b 2\n");
  EXPECT_EQ(without.str(), ":a 1\n:b 2\n");
}

TEST_F(EnvGcTest, PrintListWritesShortTextsOnOneLine) {
  ::testing::internal::CaptureStdout();
  print_list({x, m->make_leq(x, y)});
  // An empty list still ends its line, which accounts for the second newline in the expected text.
  print_list({});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  " + x->to_shallow_str() + "  " + m->make_leq(x, y)->to_shallow_str() + "\n\n");
}

}  // namespace
}  // namespace zolt::testutil
