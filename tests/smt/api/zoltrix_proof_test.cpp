// Proof export through the flat interface: the root of a refutation is a
// resolution chain whose leaves are hypotheses over literal terms, theory
// lemmas end with their theory's record, and records outlive the engine's
// proof; labels of assumption-based cores never take a user's Boolean.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The option goes on the configuration before the env is created from it, and the configuration is
// destroyed at once, as the env alone is used from then on. The caller checks the env for an error
// and destroys it.
zolt_env proof_env() {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "proof_generation", "true");
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  return e;
}

// Recurses from p and adds every rule name it meets to rules. A record shared by several parents
// is walked once per path, so leaves counts occurrences, not distinct leaves. A failed ASSERT ends
// only the current call.
void collect_rules(zolt_proof p, std::set<std::string>& rules, int& leaves) {
  if (zolt_proof_is_term(p)) {
    EXPECT_EQ(zolt_proof_get_name(p), nullptr);
    EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_proof_get_term(p)));
    ++leaves;
    return;
  }
  ASSERT_NE(zolt_proof_get_name(p), nullptr);
  rules.insert(zolt_proof_get_name(p));
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_proof_get_term(p)));
  int n = zolt_proof_get_arity(p);
  // Valid children are 0 to n - 1, so index n must give a null record.
  EXPECT_EQ(zolt_proof_get_child(p, n).impl, nullptr);
  for (int i = 0; i < n; ++i) {
    collect_rules(zolt_proof_get_child(p, i), rules, leaves);
  }
}

TEST(ZoltProof, RefutationExports) {
  zolt_env env = proof_env();
  ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  zolt_type bt = zolt_get_bool_type(env);
  zolt_term a = zolt_make_constant(env, zolt_declare_function(env, "a", bt));
  zolt_term b = zolt_make_constant(env, zolt_declare_function(env, "b", bt));
  // Before the first check there is no proof, and so a null manager.
  EXPECT_EQ(zolt_proof_manager{zolt_get_proof_manager(env)}.impl, nullptr);
  // Each of the four clauses rules out one assignment of a and b: this one both false, the next a
  // true with b false, then a false with b true, and the last both true. No single clause is
  // redundant.
  zolt_assert_formula(env, zolt_make_or(env, a, b));
  zolt_assert_formula(env, zolt_make_or(env, zolt_make_not(env, a), b));
  zolt_assert_formula(env, zolt_make_or(env, a, zolt_make_not(env, b)));
  zolt_assert_formula(env, zolt_make_or(env, zolt_make_not(env, a), zolt_make_not(env, b)));
  ASSERT_EQ(zolt_solve(env), ZOLT_UNSAT);
  zolt_proof_manager pm = zolt_get_proof_manager(env);
  ASSERT_NE(pm.impl, nullptr);
  zolt_proof root = zolt_get_proof(pm);
  ASSERT_NE(root.impl, nullptr);
  EXPECT_EQ(zolt_get_proof(pm).impl, root.impl);
  std::set<std::string> rules;
  int leaves = 0;
  collect_rules(root, rules, leaves);
  EXPECT_TRUE(rules.count("clause-hyp"));
  EXPECT_GT(leaves, 0);
  EXPECT_EQ(zolt_proof_get_name(zolt_proof{nullptr}), nullptr);
  zolt_destroy_proof_manager(pm);
  zolt_destroy_proof_manager(zolt_proof_manager{nullptr});
  zolt_destroy_env(env);
}

// Every record reachable from p, each once.
void zp_walk(zolt_proof p, const std::function<void(zolt_proof)>& visit) {
  std::set<void*> seen;
  std::vector<zolt_proof> todo{p};
  while (!todo.empty()) {
    zolt_proof n = todo.back();
    todo.pop_back();
    if (!seen.insert(n.impl).second) {
      continue;
    }
    visit(n);
    for (int i = 0; i < zolt_proof_get_arity(n); ++i) {
      todo.push_back(zolt_proof_get_child(n, i));
    }
  }
}

TEST(ZoltProof, TheoryLemmasEndWithTheTheorysRecordAndOutliveTheEngineProof) {
  zolt_env env = proof_env();
  zolt_type u = zolt_get_simple_type(env, "U");
  zolt_type fu = zolt_get_function_type(env, &u, 1, u);
  zolt_decl f = zolt_declare_function(env, "f", fu);
  zolt_term a = zolt_make_constant(env, zolt_declare_function(env, "a", u));
  zolt_term b = zolt_make_constant(env, zolt_declare_function(env, "b", u));
  zolt_term c = zolt_make_constant(env, zolt_declare_function(env, "c", u));
  zolt_term fa = zolt_make_uf(env, f, &a);
  zolt_term fb = zolt_make_uf(env, f, &b);
  zolt_term fc = zolt_make_uf(env, f, &c);
  // Unsatisfiable under the assumption g only, so that a later check
  // without it drops the engine's proof.
  zolt_term g = zolt_make_constant(env, zolt_declare_function(env, "g", zolt_get_bool_type(env)));
  zolt_term ng = zolt_make_not(env, g);
  // With g true, the first clause makes a equal to b or to c, and congruence then gives fa = fb or
  // fa = fc, against one of the next two clauses. With g false, those two hold by ng.
  zolt_assert_formula(env, zolt_make_or(env, zolt_make_equal(env, a, b), zolt_make_equal(env, a, c)));
  zolt_assert_formula(env, zolt_make_or(env, ng, zolt_make_not(env, zolt_make_equal(env, fa, fb))));
  zolt_assert_formula(env, zolt_make_or(env, ng, zolt_make_not(env, zolt_make_equal(env, fa, fc))));
  ASSERT_EQ(zolt_solve_with_assumptions(env, &g, 1), ZOLT_UNSAT);
  zolt_proof_manager pm = zolt_get_proof_manager(env);
  ASSERT_NE(pm.impl, nullptr);
  zolt_proof root = zolt_get_proof(pm);
  ASSERT_NE(root.impl, nullptr);
  std::set<size_t> ids;
  int lemmas = 0;
  auto check = [&](zolt_proof n) {
    EXPECT_TRUE(ids.insert(zolt_proof_id(n)).second) << "ids are unique";
    // The term test must come first: a term record has a null name, from which no std::string may
    // be built.
    if (zolt_proof_is_term(n) || std::string(zolt_proof_get_name(n)) != "theory-lemma") {
      return;
    }
    ++lemmas;
    const int k = zolt_proof_get_arity(n);
    ASSERT_GT(k, 0);
    zolt_proof last = zolt_proof_get_child(n, k - 1);
    ASSERT_FALSE(zolt_proof_is_term(last)) << "the theory's record comes last";
    // rfind from position 0 returns 0 only if the name starts with the prefix.
    EXPECT_EQ(std::string(zolt_proof_get_name(last)).rfind("euf-", 0), 0u) << zolt_proof_get_name(last);
    for (int i = 0; i + 1 < k; ++i) {
      EXPECT_TRUE(zolt_proof_is_term(zolt_proof_get_child(n, i))) << "literal leaves first";
    }
  };
  zp_walk(root, check);
  EXPECT_GT(lemmas, 0);
  // The engine lets its proof go (a new check); the records and
  // the nodes behind them stay until the manager goes.
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  // The second walk meets the same records again, so their ids must be forgotten or every
  // insertion would fail as a duplicate.
  ids.clear();
  lemmas = 0;
  zp_walk(zolt_get_proof(pm), check);
  EXPECT_GT(lemmas, 0);
  zolt_destroy_proof_manager(pm);
  zolt_destroy_env(env);
}

TEST(ZoltProof, AUsersBooleanNamedLikeALabelStaysTheUsers) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "unsat_core_generation", "3");
  zolt_set_option(cfg, "model_generation", "true");
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_type bt = zolt_get_bool_type(env);
  // Were this constant also used as the engine's label, asserting its negation could clash with
  // the label and make the first check unsatisfiable.
  zolt_term user = zolt_make_constant(env, zolt_declare_function(env, ".{uclbl}0", bt));
  zolt_term c = zolt_make_constant(env, zolt_declare_function(env, "c", bt));
  zolt_term f1 = zolt_make_not(env, user);
  ASSERT_EQ(zolt_assert_formula(env, f1), 0);
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << "the formula alone is satisfiable";
  zolt_model m = zolt_get_model(env);
  EXPECT_EQ(zolt_model_eval(m, user).impl, zolt_make_false(env).impl);
  zolt_destroy_model(m);
  zolt_term f2 = c;
  zolt_term f3 = zolt_make_not(env, c);
  zolt_assert_formula(env, f2);
  zolt_assert_formula(env, f3);
  ASSERT_EQ(zolt_solve(env), ZOLT_UNSAT);
  size_t n = 0;
  zolt_term* core = zolt_get_unsat_core(env, &n);
  ASSERT_NE(core, nullptr) << zolt_last_error_message(env);
  std::set<void*> got;
  for (size_t i = 0; i < n; ++i) {
    got.insert(core[i].impl);
  }
  zolt_free(core);
  // c and its negation conflict by themselves, so f1 must stay out. Comparing sets of handles
  // leaves the order of the core open, and demands the very terms that were asserted.
  EXPECT_EQ(got, (std::set<void*>{f2.impl, f3.impl}));
  zolt_destroy_env(env);
}

}  // namespace
