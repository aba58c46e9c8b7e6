// The rewrite engine and the simplifier's table: rule choice and groups,
// caching, full normalisation, session handlers, global rules, the guards
// against rule sets that do not terminate, and registration errors.
#include "simplifier_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

using Group = TermNormalizer::norm_group;
using RuleFn = std::function<const Term_*(TermManager*, const Term_*)>;

// A rule given by a function: null means it does not apply. Each rule
// counts its calls and its destruction in the test's records.
class FnRule : public TermNormalizer::norm_fun {
 public:
  // A rule built without a trace still runs but leaves no record. The group defaults to
  // GROUP_OTHER, so a test names a group just where the choice between equality rules matters.
  FnRule(SymbolTag::tag tag, RuleFn fn, std::vector<std::string>* trace = nullptr, std::string name = "",
         Group group = TermNormalizer::GROUP_OTHER)
      : tag_(tag), fn_(std::move(fn)), trace_(trace), name_(std::move(name)), group_(group) {}
  SymbolTag::tag get_applicant() override { return tag_; }
  bool operator()(TermManager* m, const Term_* t, const Term_** out) const override {
    // The name is recorded before fn_ runs, so a rule that declines shows up in the trace as well.
    // The tests rely on this to see which rules were tried and in what order.
    if (trace_) {
      trace_->push_back(name_);
    }
    // A null result becomes false and leaves *out unwritten. A result equal to t is still reported
    // as true here, so it is up to the normaliser to notice that nothing changed.
    const Term_* r = fn_(m, t);
    if (!r) {
      return false;
    }
    *out = r;
    return true;
  }
  std::string get_signature() override { return name_; }
  Group get_group() const override { return group_; }

 private:
  SymbolTag::tag tag_;
  RuleFn fn_;
  std::vector<std::string>* trace_;
  std::string name_;
  Group group_;
};

// The begin and end entries carry the handler's name, so the order of strings in the trace shows
// how several handlers nest.
class Session : public TermNormalizer::session_fun {
 public:
  Session(std::vector<std::string>* trace, std::string name) : trace_(trace), name_(std::move(name)) {}
  void begin() override { trace_->push_back(name_ + ".begin"); }
  void end() override { trace_->push_back(name_ + ".end"); }

 private:
  std::vector<std::string>* trace_;
  std::string name_;
};

// A rule for the root term. Unlike FnRule it reports true without looking at the result, so the
// function given must return a term, and returns its argument to leave it unchanged.
class GlobalRule : public TermNormalizer::global_norm_fun {
 public:
  GlobalRule(RuleFn fn, std::vector<std::string>* trace, std::string name)
      : fn_(std::move(fn)), trace_(trace), name_(std::move(name)) {}
  // The applicant is fixed to AND: a root with another symbol is not offered to these rules, which
  // SessionsNestAndGlobalRulesChain uses with a disjunction.
  SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
  bool operator()(TermManager* m, const Term_* t, const Term_** out) const override {
    // The term is logged along with the name, so a test can tell whether a rule received the
    // original root or the result of the rule before it.
    trace_->push_back(name_ + ":" + t->to_str());
    *out = fn_(m, t);
    return true;
  }
  std::string get_signature() override { return name_; }

 private:
  RuleFn fn_;
  std::vector<std::string>* trace_;
  std::string name_;
};

class NormalizerTest : public TermManagerTest {
 protected:
  // Terms are built plain: the normaliser alone is under test.
  TermNormalizer norm{&m};
  // Shared by the rules and handlers of a test through a plain pointer. It is declared after norm
  // and so is destroyed first: nothing that runs from norm's destructor may write to it.
  std::vector<std::string> trace;
};

// Four rules compete for AND. The first declines with null, the second returns its input, the
// third gives p. The trace ends at "first", which shows that "second" was not even called once a
// rule had changed the term.
TEST_F(NormalizerTest, FirstRegisteredApplicableRuleWins) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* pq = m.make_and(p, q);
  norm.register_rule(new FnRule(
      SymbolTag::AND, [](TermManager*, const Term_*) { return nullptr; }, &trace, "none"));
  norm.register_rule(new FnRule(
      SymbolTag::AND, [&](TermManager*, const Term_* t) { return t; }, &trace, "self"));
  norm.register_rule(new FnRule(
      SymbolTag::AND, [&](TermManager*, const Term_*) { return p; }, &trace, "first"));
  norm.register_rule(new FnRule(
      SymbolTag::AND, [&](TermManager*, const Term_*) { return q; }, &trace, "second"));
  EXPECT_EQ(norm.normalize(pq), p);
  // a rule handing back its own input counts as not applying
  EXPECT_EQ(trace, (std::vector<std::string>{"none", "self", "first"}));
  // Neither a constant nor a disjunction has a rule here, so both come back as the same pointer.
  // The comparison with a second make_or works because equal terms are shared by the manager.
  EXPECT_EQ(norm.normalize(p), p);
  EXPECT_EQ(norm.normalize(m.make_or(p, q)), m.make_or(p, q));
}

// The four rules would each rewrite any equality to true, so the one name left in the trace is the
// rule that was offered the term first. "bv" is registered before "arith", yet an Int equality
// reaches "arith" directly: the sort of the sides decides, not the order of registration.
TEST_F(NormalizerTest, EqualitiesAreTriedByGroup) {
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  const Term_* b = cnst("b", m.get_bv_type(4));
  const Term_* c = cnst("c", m.get_bv_type(4));
  const Type* U = m.get_simple_type("U", false);
  const Term_* u = cnst("u", U);
  const Term_* v = cnst("v", U);
  const Term_* a1 = cnst("a1", m.get_array_type(I, I));
  const Term_* a2 = cnst("a2", m.get_array_type(I, I));
  const Term_* T = m.get_true_term();
  auto always = [&](TermManager*, const Term_*) { return T; };
  for (auto [g, name] :
       {std::pair{TermNormalizer::GROUP_BV, "bv"}, std::pair{TermNormalizer::GROUP_ARITH, "arith"},
        std::pair{TermNormalizer::GROUP_ARRAY, "array"}, std::pair{TermNormalizer::GROUP_OTHER, "other"}}) {
    norm.register_rule(new FnRule(SymbolTag::EQ, always, &trace, name, g));
  }
  struct Case {
    const Term_* eq;
    const char* group;
  } cases[] = {
      {m.make_equal(x, y), "arith"},
      {m.make_equal(b, c), "bv"},
      {m.make_equal(a1, a2), "array"},
      {m.make_equal(u, v), "other"},
  };
  for (const Case& k : cases) {
    // Without clearing, names from earlier cases would remain and the comparison with a single
    // name would fail from the second case on.
    trace.clear();
    EXPECT_EQ(norm.normalize(k.eq), T);
    EXPECT_EQ(trace, std::vector<std::string>{k.group}) << k.eq->to_str();
  }
}

TEST_F(NormalizerTest, IntEqualityNeverReachesBitVectorRules) {
  // The same through the standard simplifier.
  StdTermSimplifier simp(&m);
  simp.register_normalization(new FnRule(
      SymbolTag::EQ, [&](TermManager* mm, const Term_*) { return mm->get_false_term(); }, &trace, "bv",
      TermNormalizer::GROUP_BV));
  // The fixture builds plain terms, so the simplifier has to be both installed and switched on
  // before make_equal consults the registered rule.
  m.set_simplifier(&simp);
  m.set_simplify_enabled(true);
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  // The rule would have turned the equality into false. The Int equality symbol at the root and
  // the empty trace together show that it was not asked; the bit-vector pair below shows that it
  // is in fact registered.
  EXPECT_EQ(m.make_equal(x, y)->get_symbol(), m.get_int_equal_symbol());
  EXPECT_TRUE(trace.empty());
  const Term_* b = cnst("b", m.get_bv_type(4));
  const Term_* c = cnst("c", m.get_bv_type(4));
  EXPECT_EQ(m.make_equal(b, c), m.get_false_term());
  EXPECT_EQ(trace, std::vector<std::string>{"bv"});
  // simp is local and dies before the fixture's manager does. Detaching it keeps the manager from
  // holding a pointer to a destroyed object.
  m.set_simplifier(nullptr);
}

TEST_F(NormalizerTest, SingleStepsAreCachedWhenTheyChangeTheTerm) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* pq = m.make_and(p, q);
  const Term_* qp = m.make_or(p, q);
  norm.register_rule(new FnRule(
      SymbolTag::AND, [&](TermManager*, const Term_*) { return qp; }, &trace, "and"));
  EXPECT_EQ(norm.norm_single(pq), qp);
  EXPECT_EQ(norm.norm_single(pq), qp);
  // Two calls of norm_single and one trace entry: the second answer came from the cache.
  EXPECT_EQ(trace.size(), 1u);
  EXPECT_EQ(norm.find_in_cache(pq), qp);
  // p has not been normalised at this point. A lookup without an entry gives back the term itself,
  // not null, so callers can use the result directly.
  EXPECT_EQ(norm.find_in_cache(p), p);
  EXPECT_EQ(norm.norm_single(qp), qp);
  EXPECT_EQ(norm.norm_single(qp), qp);
}

TEST_F(NormalizerTest, FullNormalisationReachesAFixpoint) {
  // not not t -> t, bottom-up, over a shared subterm
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  norm.register_rule(new FnRule(
      SymbolTag::NOT,
      [&](TermManager* mm, const Term_* t) {
        const Term_* a = t->get_child(0);
        // The rule strips two negations at once when the child is a negation too, and otherwise
        // declines. It looks one level down, so longer chains depend on the engine applying it
        // again.
        return a->get_symbol() == mm->get_not_symbol() ? a->get_child(0) : nullptr;
      },
      &trace, "notnot"));
  int or_calls = 0;
  // This rule changes nothing. It is there to count how often the engine looks at a disjunction.
  norm.register_rule(new FnRule(SymbolTag::OR, [&](TermManager*, const Term_*) -> const Term_* {
    ++or_calls;
    return nullptr;
  }));
  const Term_* shared = m.make_or(p, q);
  // Simplification is off, so the double negations survive construction. The disjunction occurs
  // twice, under the first pair and inside the inner conjunction, and both pairs have to go for
  // the result to equal want.
  const Term_* t = m.make_and(m.make_not(m.make_not(shared)), m.make_not(m.make_not(m.make_and(shared, p))));
  const Term_* want = m.make_and(shared, m.make_and(shared, p));
  EXPECT_EQ(norm(t), want);
  EXPECT_EQ(or_calls, 1);  // the shared disjunction is visited once
  EXPECT_EQ(norm(t), want);
  EXPECT_EQ(norm(p), p);
  EXPECT_EQ(norm.find_in_cache(p), p);
  // a term nothing changes is not rebuilt
  const Term_* plain = m.make_or(p, q);
  EXPECT_EQ(norm(plain), plain);
}

TEST_F(NormalizerTest, SessionsNestAndGlobalRulesChain) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  norm.register_session_handler(new Session(&trace, "A"));
  norm.register_session_handler(new Session(&trace, "B"));
  const Term_* pq = m.make_and(p, q);
  // The conjunction of q with itself stays as it is because terms are built plain. Its root must
  // be AND, or G2 would not apply to the result of G1.
  const Term_* qq = m.make_and(q, q);
  norm.register_global_rule(new GlobalRule([&](TermManager*, const Term_*) { return qq; }, &trace, "G1"));
  norm.register_global_rule(new GlobalRule([&](TermManager*, const Term_* t) { return t; }, &trace, "G2"));
  EXPECT_EQ(norm(pq), qq);
  // Handlers begin in registration order and end in reverse. Both global rules run between them,
  // and G2 logs qq, the output of G1, rather than pq.
  EXPECT_EQ(trace, (std::vector<std::string>{"A.begin", "B.begin", "G1:" + pq->to_str(), "G2:" + qq->to_str(), "B.end",
                                             "A.end"}));
  // global rules see only the root
  trace.clear();
  // The root is a disjunction with the conjunction pq below it. Had global rules been tried on
  // subterms, G1 would have logged pq here.
  EXPECT_EQ(norm(m.make_or(pq, p)), m.make_or(pq, p));
  EXPECT_EQ(trace, (std::vector<std::string>{"A.begin", "B.begin", "B.end", "A.end"}));
}

TEST_F(NormalizerTest, LoopingRulesAreStopped) {
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* pq = m.make_and(p, q);
  const Term_* qp = m.make_or(p, q);
  // and -> or -> and: a cycle
  norm.register_rule(new FnRule(SymbolTag::AND, [&](TermManager*, const Term_*) { return qp; }));
  norm.register_rule(new FnRule(SymbolTag::OR, [&](TermManager*, const Term_*) { return pq; }));
  norm.register_session_handler(new Session(&trace, "S"));
  EXPECT_EQ(error_of<TermNormalizer::error>([&] { norm(pq); }), "rewrite rules loop on (`or` _ _)");
  // The run ended with an exception, yet S.end is present: handlers are closed on failure too.
  EXPECT_EQ(trace, (std::vector<std::string>{"S.begin", "S.end"}));
  // The cycle is caught when a single step starts from its other term as well.
  EXPECT_EQ(error_of<TermNormalizer::error>([&] { norm.norm_single(qp); }), "rewrite rules loop on (`or` _ _)");
  // the cache holds no loop afterwards
  EXPECT_EQ(norm.find_in_cache(pq), qp);

  // a rule that makes ever larger terms runs into the rewrite limit
  TermNormalizer grow(&m);
  // A small limit keeps the terms short. Here no term comes back, so there is no cycle to detect,
  // and the step count is what ends the run.
  grow.set_rewrite_limit(100);
  // From not p the rule makes not not not p, whose root is again a negation: two more levels at
  // each step.
  grow.register_rule(
      new FnRule(SymbolTag::NOT, [&](TermManager* mm, const Term_* t) { return mm->make_not(mm->make_not(t)); }));
  EXPECT_EQ(error_of<TermNormalizer::error>([&] { grow(m.make_not(p)); }), "rewrite limit of 100 steps reached");
  // the failed run leaves nothing behind for the next one
  EXPECT_EQ(grow(p), p);
}

TEST_F(NormalizerTest, RulesThatRecurseThroughTheSimplifierAreStopped) {
  // Each step builds a term whose own step builds a larger one: the nested
  // applications are bounded.
  StdTermSimplifier simp(&m);
  // The rules call make_not and make_and with the simplifier active, so building a result starts
  // further rules before the first one has returned. make_not(p) builds the conjunction of p and
  // z, whose rule builds the negation of that conjunction, and so on. The nesting is in the calls,
  // not in a chain of returned terms.
  simp.register_normalization(new FnRule(SymbolTag::NOT, [&](TermManager* mm, const Term_* t) {
    return mm->make_not(mm->make_and(t->get_child(0), mm->get_true_term() == t ? t : cnst("z", B)));
  }));
  simp.register_normalization(new FnRule(
      SymbolTag::AND, [&](TermManager* mm, const Term_* t) { return mm->make_and(mm->make_not(t), t->get_child(0)); }));
  m.set_simplifier(&simp);
  m.set_simplify_enabled(true);
  const Term_* p = cnst("p", B);
  // rfind with position 0 tests for a prefix. The term named after it depends on where the depth
  // bound is hit, so it is left out of the comparison.
  EXPECT_EQ(error_of<TermNormalizer::error>([&] { m.make_not(p); }).rfind("rewrite rules nest too deeply on", 0), 0u);
  m.set_simplifier(nullptr);
}

TEST_F(NormalizerTest, SimplificationTableRegistration) {
  StdTermSimplifier simp(&m);
  m.set_simplifier(&simp);
  m.set_simplify_enabled(true);
  // AND already has an entry in the standard table, so the registration throws and ownership does
  // not pass on. That is why the test itself deletes the object.
  auto* extra = new StdTermSimplifier::simpl_fun();
  EXPECT_EQ(error_of<Exception>([&] { simp.register_simplification(SymbolTag::AND, extra); }),
            "simplification for SymbolTag::AND already registered");
  delete extra;  // refused: still the caller's
  const Term_* x = cnst("x", B);
  EXPECT_EQ(m.make_and(x, x), x);  // the old object still works
  // A symbol without arguments has nothing to simplify; null is the answer for "no change".
  EXPECT_EQ(simp(m.get_true_symbol(), {}), nullptr);
  const Term_* r = cnst("r", R);
  EXPECT_EQ(m.make_sin(r)->get_child(0), r);
  m.set_simplifier(nullptr);
}

}  // namespace
}  // namespace zolt::testutil
