// The passes of the Horn-clause rewriter on fixtures, one per edge case:
// cone of influence, tautologies, inlining of locals, resolution of
// non-recursive relations (with the copies it must keep apart and the
// chains it must not unfold), binary bodies, the single relation with its
// location bits, and merging of clauses of equal signature. Each fixture's
// clause set is also written and given to z3's Horn engine before and
// after the pass: the answers must be the same.
#include "ic3/horn_fixture.h"
#include "ic3/horn/hornrewriter.h"

#include "smt/solver_process.h"
#include "smt/terms/utils/logger.h"

#include <gtest/gtest.h>

namespace {

using ic3_horn::HornScript;
using ic3_horn::signature;
using zolt::Term_;
using zolt::ic3::HornClause;
using zolt::ic3::HornRewriter;
using Clauses = std::vector<HornClause>;
using Pass = bool (HornRewriter::*)(const Clauses&, Clauses&);

// A script, its reader and a rewriter over the reader's terms, with the
// rewriter's messages kept.
struct Rewriting : HornScript {
  std::ostringstream log;
  zolt::Logger logger;
  std::unique_ptr<HornRewriter> rewriter;

  explicit Rewriting(const std::string& script, int opt_level = 2) {
    logger.set_stream(log);
    logger.set_verbosity(3);
    logger.enable_section("IC3");
    const std::string error = read(script);
    EXPECT_EQ(error, "") << script;
    HornRewriter::Options opts;
    opts.use_binary = opts.use_single = opts.use_collapse = opts.use_coi = true;
    opts.opt_level = opt_level;
    rewriter = std::make_unique<HornRewriter>(&logger, &tm, opts, parser.variable_names);
  }

  const Clauses& clauses() const { return parser.clauses; }

  Clauses run(Pass pass, const Clauses& in, bool* changed = nullptr) {
    Clauses out;
    const bool c = ((*rewriter).*pass)(in, out);
    if (changed != nullptr) *changed = c;
    return out;
  }

  // z3's answer on clauses written by the engine's writer.
  std::string z3(const Clauses& cs) { return smt_test::run_solver_lines("z3 -T:20", write(cs)).at(0); }
};

std::vector<std::string> signatures(const Clauses& cs) {
  std::vector<std::string> out;
  for (const HornClause& c : cs) out.push_back(signature(c));
  return out;
}

const std::string kChain =
    "(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)(declare-fun R (Int) Bool)"
    "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
    "(assert (forall ((x Int) (y Int)) (=> (and (P x) (= y (+ x 1))) (Q y))))"
    "(assert (forall ((x Int) (y Int)) (=> (and (Q x) (= y (* 2 x))) (R y))))"
    "(assert (forall ((x Int)) (=> (and (R x) (= x 2)) false)))";

TEST(HornRewriterPasses, ConeOfInfluenceAndTautologies) {
  {
    Rewriting r("(set-logic HORN)");
    EXPECT_TRUE((*r.rewriter)(r.clauses()));
    EXPECT_TRUE(r.rewriter->result.empty());
  }
  {
    // Without a query nothing is in the cone.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
        "(assert (forall ((x Int)) (=> (P x) (P (+ x 1)))))");
    bool changed = false;
    EXPECT_TRUE(r.run(&HornRewriter::remove_not_in_coi, r.clauses(), &changed).empty());
    EXPECT_TRUE(changed);
    EXPECT_NE(r.log.str().find("removed 2 / 2 clauses not in cone"), std::string::npos) << r.log.str();
  }
  {
    // B is reached only through a clause later in the vector; U never.
    Rewriting r(
        "(set-logic HORN)(declare-fun A (Int) Bool)(declare-fun B (Int) Bool)(declare-fun U (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (B x))))"
        "(assert (forall ((x Int)) (=> (= x 0) (U x))))"
        "(assert (forall ((x Int)) (=> (B x) (A x))))"
        "(assert (forall ((x Int)) (=> (A x) false)))");
    EXPECT_EQ(signatures(r.run(&HornRewriter::remove_not_in_coi, r.clauses())),
              (std::vector<std::string>{"- <- A", "A <- B", "B <-"}));
  }
  const std::string taut =
      "(set-logic HORN)(declare-fun P (Int) Bool)"
      "(assert (forall ((x Int)) (=> (and (P x) false) (P x))))"
      "(assert (forall ((x Int)) (=> (and (> x 2) (< x 1)) false)))"
      "(assert (forall ((x Int)) (=> (P x) false)))";
  for (int level : {0, 1}) {
    Rewriting r(taut, level);
    // The first constraint is false by construction; the second is
    // unsatisfiable only to a solver.
    const Clauses out = r.run(&HornRewriter::remove_tautologies, r.clauses());
    EXPECT_EQ(out.size(), level == 0 ? 2u : 1u) << level;
    EXPECT_NE(r.log.str().find(level == 0 ? "removed 1 / 3 tautologies" : "removed 2 / 3 tautologies"),
              std::string::npos)
        << r.log.str();
  }
}

TEST(HornRewriterPasses, InliningKeepsTheArguments) {
  Rewriting r(
      "(set-logic HORN)(declare-fun P (Int) Bool)"
      "(assert (forall ((x Int) (y Int)) (=> (and (= x (+ y 1)) (= y 3)) (P x))))"
      "(assert (forall ((x Int)) (=> (P x) false)))");
  bool changed = false;
  const Clauses out = r.run(&HornRewriter::inline_locals, r.clauses(), &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(out.size(), 2u);
  const Term_* x = out[0].head->get_child(0);
  // y is gone; x, the argument, stays.
  EXPECT_EQ(out[0].constraint->to_str().find(r.parser.clauses[0].constraint->get_child(0)->to_str()),
            std::string::npos);
  EXPECT_NE(out[0].constraint->to_str().find(x->to_str()), std::string::npos) << out[0].constraint->to_str();
  EXPECT_EQ(r.rewriter->get_num_vars(out[0]), 1u);
  EXPECT_NE(r.log.str().find("simplified 1 / 2 clauses via inlining"), std::string::npos) << r.log.str();
}

TEST(HornRewriterPasses, ResolutionOfNonRecursiveRelations) {
  {
    Rewriting r(kChain);
    bool changed = false;
    const Clauses out = r.run(&HornRewriter::elim_nonrec, r.clauses(), &changed);
    EXPECT_TRUE(changed);
    // Q goes; P heads a fact and R is queried.
    EXPECT_EQ(signatures(out), (std::vector<std::string>{"P <-", "R <- P", "- <- R"}));
    EXPECT_NE(r.log.str().find("removed 1 / 4 clauses via resolution"), std::string::npos) << r.log.str();
    EXPECT_EQ(r.z3(out), r.z3(r.clauses()));
  }
  {
    // Defined twice, or on a cycle: kept. In the cycle P -> Q -> P the
    // back edge ends at one of them; the other has one definition and goes.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)(declare-fun S (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
        "(assert (forall ((x Int)) (=> (and (P x) (< x 5)) (Q (+ x 1)))))"
        "(assert (forall ((x Int)) (=> (Q x) (P x))))"
        "(assert (forall ((x Int)) (=> (Q x) (S x))))"
        "(assert (forall ((x Int)) (=> (and (Q x) (> x 9)) (S x))))"
        "(assert (forall ((x Int)) (=> (and (S x) (= x 5)) false)))");
    const Clauses out = r.run(&HornRewriter::elim_nonrec, r.clauses());
    std::string all;
    for (const std::string& s : signatures(out)) all += s + ";";
    EXPECT_NE(all.find("S <-"), std::string::npos) << all;
    EXPECT_EQ(r.z3(out), r.z3(r.clauses()));
    EXPECT_EQ(r.z3(out), "unsat");
  }
  {
    // P is used twice in one body. Its definition has a local (in the
    // constraint) and a variable only its body sees: each copy gets its
    // own, or the two facts Q(0, 1) and Q(1, 2) would have to share w.
    Rewriting r(
        "(set-logic HORN)(declare-fun Q (Int Int) Bool)(declare-fun P (Int) Bool)(declare-fun S (Int) Bool)"
        "(assert (Q 0 1))(assert (Q 1 2))"
        "(assert (forall ((x Int) (w Int)) (=> (Q x w) (P x))))"
        "(assert (forall ((a Int) (b Int)) (=> (and (P a) (P b) (= a 0) (= b 1)) (S a))))"
        "(assert (forall ((x Int)) (=> (S x) false)))");
    const Clauses out = r.run(&HornRewriter::elim_nonrec, r.clauses());
    EXPECT_EQ(signatures(out), (std::vector<std::string>{"Q <-", "Q <-", "S <- Q Q", "- <- S"}));
    const HornClause& s = out[2];
    EXPECT_NE(s.body[0]->get_child(1), s.body[1]->get_child(1));
    EXPECT_NE(s.body[1]->get_child(1)->to_str().find(".z{"), std::string::npos) << s.to_str();
    EXPECT_EQ(r.z3(r.clauses()), "unsat");
    EXPECT_EQ(r.z3(out), "unsat");
  }
  {
    // Each level uses the one below twice: unfolded, the last definition
    // would have 2^6 applications. The unfolding stops at the cap and
    // keeps the relations above it; a clause that uses two of those below
    // has twice the cap at most.
    std::string script = "(set-logic HORN)";
    for (int i = 0; i <= 6; ++i) script += "(declare-fun L" + std::to_string(i) + " (Int) Bool)";
    script += "(assert (forall ((x Int)) (=> (= x 1) (L0 x))))";
    for (int i = 1; i <= 6; ++i) {
      const std::string lo = "L" + std::to_string(i - 1);
      script += "(assert (forall ((x Int) (a Int) (b Int)) (=> (and (" + lo + " a) (" + lo + " b) (= x (+ a b))) (L" +
                std::to_string(i) + " x))))";
    }
    script += "(assert (forall ((x Int)) (=> (and (L6 x) (= x 64)) false)))";
    Rewriting r(script);
    const Clauses out = r.run(&HornRewriter::elim_nonrec, r.clauses());
    for (const HornClause& c : out) EXPECT_LE(c.body.size(), 2 * HornRewriter::kMaxResolvedBody) << c.to_str(false);
    EXPECT_LT(out.size(), r.clauses().size());
    EXPECT_GT(out.size(), 3u);
    EXPECT_EQ(r.z3(out), "unsat");
  }
  {
    // Nothing to eliminate: the clauses pass unchanged and silently.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
        "(assert (forall ((x Int)) (=> (P x) (P (+ x 1)))))"
        "(assert (forall ((x Int)) (=> (and (P x) (< x 0)) false)))");
    bool changed = true;
    const Clauses out = r.run(&HornRewriter::elim_nonrec, r.clauses(), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(signatures(out), signatures(r.clauses()));
    EXPECT_EQ(r.log.str(), "");
  }
}

TEST(HornRewriterPasses, BinaryBodies) {
  Rewriting r(
      "(set-logic HORN)(declare-fun T (Int) Bool)(declare-fun P (Int) Bool)(declare-fun Q (Int) Bool)"
      "(declare-fun S (Int) Bool)"
      "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (P x) (Q y) (S z)) false)))"
      "(assert (forall ((x Int) (u Int) (v Int)) (=> (and (T x) (Q u) (S v)) (P x))))"
      "(assert (forall ((a Int) (b Int) (c Int) (d Int)) (=> (and (P a) (T b) (Q c) (S d)) false)))"
      "(assert (forall ((x Int) (y Int)) (=> (and (P x) (Q y)) false)))");
  bool changed = false;
  const Clauses out = r.run(&HornRewriter::make_binary, r.clauses(), &changed);
  EXPECT_TRUE(changed);
  // P(x) & Q(y) & S(z) keeps P(x) and B(y, z); the second clause reuses B;
  // four applications (in body order T, P, Q, S) nest B2(a, c, d) over
  // (P, B); two stay as they are.
  EXPECT_EQ(signatures(out),
            (std::vector<std::string>{"- <- P ..bin{Q,S}", "P <- T ..bin{Q,S}", "- <- T ..bin{P,..bin{Q,S}}",
                                      "- <- P Q", "..bin{Q,S} <- Q S", "..bin{P,..bin{Q,S}} <- P ..bin{Q,S}"}));
  EXPECT_EQ(out[0].body[1]->get_arity(), 2u);
  EXPECT_EQ(out[2].body[1]->get_arity(), 3u);
  EXPECT_EQ(out[4].head->get_child(0), out[4].body[0]->get_child(0));
  EXPECT_NE(r.log.str().find("reduced 4 general clauses to 6 binary clauses"), std::string::npos) << r.log.str();
  EXPECT_EQ(r.z3(out), r.z3(r.clauses()));

  Clauses two(r.clauses().end() - 1, r.clauses().end());
  EXPECT_EQ(signatures(r.run(&HornRewriter::make_binary, two, &changed)), signatures(two));
  EXPECT_FALSE(changed);
}

TEST(HornRewriterPasses, OneRelationWithLocations) {
  {
    // P (Int, Int) first in the order, Q (Int, Bool): slots Int, Int, Bool
    // and one location bit; Q fills the first and third.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int Int) Bool)(declare-fun Q (Int Bool) Bool)"
        "(assert (forall ((x Int) (y Int)) (=> (and (= x 0) (= y 0)) (P x y))))"
        "(assert (forall ((x Int) (y Int)) (=> (P x y) (Q x (> y 0)))))"
        "(assert (forall ((x Int) (b Bool)) (=> (and (Q x b) b) false)))");
    bool changed = false;
    const Clauses out = r.run(&HornRewriter::make_single, r.clauses(), &changed);
    EXPECT_TRUE(changed);
    EXPECT_NE(r.log.str().find("combined 2 relations into a single one (with 4 arguments)"), std::string::npos)
        << r.log.str();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(signature(out[1]), ".{rel} <- .{rel}");
    const Term_* q = out[1].head;
    const Term_* p = out[1].body[0];
    EXPECT_EQ(q->get_child(0), r.clauses()[1].head->get_child(0));
    EXPECT_NE(q->get_child(1)->to_str().find(".y{"), std::string::npos) << q->to_str();
    EXPECT_EQ(q->get_child(2), r.clauses()[1].head->get_child(1));
    // P is location 0 (the negated bit), Q location 1.
    const std::string text = out[1].constraint->to_str();
    EXPECT_NE(text.find("(`not` " + p->get_child(3)->to_str() + ")"), std::string::npos) << text;
    EXPECT_EQ(text.find("(`not` " + q->get_child(3)->to_str() + ")"), std::string::npos) << text;
    EXPECT_EQ(r.z3(out), r.z3(r.clauses()));
  }
  {
    // A relation that only a query uses gets a location after the others.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)(declare-fun Orphan (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
        "(assert (forall ((x Int)) (=> (and (P x) (< x 5)) (P (+ x 1)))))"
        "(assert (forall ((x Int)) (=> (and (P x) (> x 7)) false)))"
        "(assert (forall ((x Int)) (=> (Orphan x) false)))");
    const Clauses out = r.run(&HornRewriter::make_single, r.clauses());
    EXPECT_NE(r.log.str().find("combined 2 relations"), std::string::npos) << r.log.str();
    for (const HornClause& c : out) {
      for (const Term_* b : c.body) EXPECT_STREQ(b->get_symbol()->get_name(), ".{rel}");
    }
    EXPECT_EQ(r.z3(out), "sat");
  }
  {
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)"
        "(assert (forall ((x Int)) (=> (= x 0) (P x))))(assert (forall ((x Int)) (=> (P x) false)))");
    bool changed = true;
    const Clauses out = r.run(&HornRewriter::make_single, r.clauses(), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(out[0].head, r.clauses()[0].head);
  }
}

TEST(HornRewriterPasses, MergingClausesOfEqualSignature) {
  const std::string two_steps =
      "(set-logic HORN)(declare-fun P (Int) Bool)"
      "(assert (forall ((x Int)) (=> (= x 0) (P x))))"
      "(assert (forall ((x Int) (y Int)) (=> (and (P x) (< x 10) (= y (+ x 1))) (P y))))"
      "(assert (forall ((u Int) (v Int)) (=> (and (P u) (< u 10) (= v (+ u 3))) (P v))))"
      "(assert (forall ((x Int)) (=> (and (P x) (= x 11)) false)))";
  for (int level : {0, 1}) {
    Rewriting r(two_steps, level);
    bool changed = false;
    const Clauses out = r.run(&HornRewriter::collapse, r.clauses(), &changed);
    EXPECT_TRUE(changed);
    EXPECT_NE(r.log.str().find("collapsed 4 to 3 clauses"), std::string::npos) << r.log.str();
    ASSERT_EQ(signatures(out), (std::vector<std::string>{"P <-", "P <- P", "- <- P"}));
    // The shared guard is factored out above level 0 only.
    const Term_* c = out[1].constraint;
    EXPECT_EQ(c->get_symbol() == r.tm.get_and_symbol() && c->get_child(1)->get_symbol() == r.tm.get_or_symbol() &&
                  c->get_child(0) != r.tm.get_true_term(),
              level > 0)
        << c->to_str();
    EXPECT_EQ(r.z3(out), r.z3(r.clauses()));
    EXPECT_EQ(r.z3(out), "unsat");
  }
  {
    // Two locals of sort Int merged into a clause with one: one is mapped
    // onto it, the other stays a local of the merged clause.
    Rewriting r(
        "(set-logic HORN)(declare-fun P (Int) Bool)"
        "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (P x) (<= 0 z) (<= z 1) (= y (+ x z))) (P y))))"
        "(assert (forall ((x Int) (y Int) (a Int) (b Int)) (=> (and (P x) (= a 2) (= b 3) (= y (+ x a b)))"
        " (P y))))");
    const Clauses out = r.run(&HornRewriter::collapse, r.clauses());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(r.rewriter->get_num_vars(out[0]), 4u) << out[0].to_str();
  }
  {
    // A local of the later clause that is an argument of the first (terms
    // shared after earlier passes) is renamed, not captured: x >= 3 is the
    // later clause's own x.
    Rewriting r("(set-logic HORN)(declare-fun P (Int) Bool)");
    zolt::TermManager& m = r.tm;
    const zolt::Symbol* p = m.get_signature()->get_symbol("P");
    auto iv = [&](const char* n) { return m.make_constant(m.make_symbol(n, m.get_int_type())); };
    const Term_ *x = iv("x"), *y = iv("y"), *u = iv("u"), *v = iv("v"), *z = iv("z");
    auto P = [&](const Term_* t) { return m.make_term(p, {t}); };
    auto num = [&](long n) { return m.make_number(n); };
    Clauses cs(4);
    cs[0] = {m.make_equal(z, num(0)), P(z), {}};
    cs[1] = {m.make_and(m.make_leq(num(101), x), m.make_equal(y, m.make_plus(x, num(1)))), P(y), {P(x)}};
    cs[2] = {m.make_and(m.make_leq(num(3), x), m.make_equal(v, m.make_plus(u, x))), P(v), {P(u)}};
    cs[3] = {m.make_equal(z, num(3)), nullptr, {P(z)}};
    EXPECT_EQ(r.z3(cs), "unsat");
    const Clauses out = r.run(&HornRewriter::collapse, cs);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(r.z3(out), "unsat") << out[1].to_str();
  }
}

TEST(HornRewriterPasses, RenamingToTheScriptsNames) {
  Rewriting r("(set-logic HORN)(declare-fun P (Int) Bool)(assert (forall ((x Int)) (=> (> x 0) (P x))))");
  bool changed = false;
  const Clauses out = r.run(&HornRewriter::rename_arguments, r.clauses(), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(out[0].head, r.tm.make_term(r.tm.get_signature()->get_symbol("P"), {r.var("x")}));
}

TEST(HornRewriterPasses, PipelineReachesOneRelation) {
  Rewriting r(kChain + "(assert (forall ((x Int) (y Int)) (=> (and (R x) (= y (+ x 5))) (P y))))");
  EXPECT_TRUE((*r.rewriter)(r.clauses()));
  for (const HornClause& c : r.rewriter->result) {
    EXPECT_LE(c.body.size(), 1u) << c.to_str();
  }
  std::vector<std::string> sigs = signatures(r.rewriter->result);
  std::sort(sigs.begin(), sigs.end());
  EXPECT_EQ(sigs.size(), 3u);
  EXPECT_EQ(r.z3(r.rewriter->result), r.z3(r.clauses()));
}

}  // namespace
