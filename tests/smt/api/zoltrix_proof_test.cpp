// Proof export through the flat interface: the root of a refutation is a
// resolution chain whose leaves are hypotheses over literal terms.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

zolt_env proof_env()
{
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "proof_generation", "true");
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    return e;
}

void collect_rules(zolt_proof p, std::set<std::string>& rules, int& leaves)
{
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
    EXPECT_EQ(zolt_proof_get_child(p, n).impl, nullptr);
    for (int i = 0; i < n; ++i) {
        collect_rules(zolt_proof_get_child(p, i), rules, leaves);
    }
}

TEST(ZoltProof, RefutationExports)
{
    zolt_env env = proof_env();
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
    zolt_type bt = zolt_get_bool_type(env);
    zolt_term a = zolt_make_constant(env, zolt_declare_function(env, "a", bt));
    zolt_term b = zolt_make_constant(env, zolt_declare_function(env, "b", bt));
    EXPECT_EQ(zolt_proof_manager{zolt_get_proof_manager(env)}.impl, nullptr);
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

} // namespace
