// What the tests of the IC3 engine's flat interface share: a solver
// instance with an engine handle over it, Boolean and integer variables
// with their next-state copies, small models built through the interface,
// and the witness array read back as groups of terms.
#ifndef TELD_TESTS_IC3_FLAT_FIXTURE_H
#define TELD_TESTS_IC3_FLAT_FIXTURE_H

#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrix.h"
#include "smt/api/zoltrix_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ic3_flat {

using Groups = std::vector<std::vector<zolt_term>>;

// The groups of a witness array (each ended by a null term, the array by
// one more), the array released afterwards.
struct Witness {
  Groups groups;
  bool null_array = true;
};

inline Witness take_witness(zolt_term* w) {
  Witness out;
  if (w == nullptr) return out;
  out.null_array = false;
  std::size_t i = 0;
  while (w[i].impl != nullptr) {
    std::vector<zolt_term> g;
    while (w[i].impl != nullptr) g.push_back(w[i++]);
    out.groups.push_back(g);
    ++i;
  }
  zolt_free(w);
  return out;
}

inline bool same(zolt_term a, zolt_term b) { return a.impl == b.impl; }

// A malloc'd text taken over and freed.
inline std::string take(char* s) {
  std::string out = s != nullptr ? s : "<null>";
  zolt_free(s);
  return out;
}

// A solver instance (the base's env) and an engine handle over it.
class FlatIC3 : public zolt::testutil::ZoltEnvTest {
 protected:
  void SetUp() override {
    ZoltEnvTest::SetUp();
    h = zolt_create_ic3(env);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    zolt_destroy_ic3(h);
    ZoltEnvTest::TearDown();
  }

  zolt_term bvar(const std::string& name) { return constant(name.c_str(), zolt_get_bool_type(env)); }
  zolt_term ivar(const std::string& name) { return constant(name.c_str(), zolt_get_integer_type(env)); }
  zolt_term no(zolt_term t) { return zolt_make_not(env, t); }
  zolt_term conj(zolt_term a, zolt_term b) { return zolt_make_and(env, a, b); }
  zolt_term iff(zolt_term a, zolt_term b) { return zolt_make_iff(env, a, b); }
  zolt_term truth() { return zolt_make_true(env); }

  // A Boolean state variable and its next-state copy, added to handle.
  std::pair<zolt_term, zolt_term> state(zolt_ic3 handle, const std::string& name) {
    zolt_term c = bvar(name);
    zolt_term n = bvar(name + ".next");
    EXPECT_EQ(zolt_ic3_add_state_var(handle, c, n), 0);
    return {c, n};
  }

  // An integer state variable and its next-state copy, added to handle.
  std::pair<zolt_term, zolt_term> istate(zolt_ic3 handle, const std::string& name) {
    zolt_term c = ivar(name);
    zolt_term n = ivar(name + ".next");
    EXPECT_EQ(zolt_ic3_add_state_var(handle, c, n), 0);
    return {c, n};
  }

  std::string error() const { return zolt_ic3_last_error_message(h); }

  // The statistics of the last prove by name; empty when there are none.
  std::map<std::string, std::string> stats(zolt_ic3 handle) {
    std::map<std::string, std::string> out;
    char** s = zolt_ic3_stats(handle);
    if (s == nullptr) return out;
    for (char** p = s; *p != nullptr; p += 2) out[p[0]] = p[1];
    for (char** p = s; *p != nullptr; ++p) zolt_free(*p);
    zolt_free(s);
    return out;
  }

  // Two latches that pass one token around from 00 (00, 10, 01, 00, ...):
  // the property "not both" is proved by the one clause (not a or not b),
  // and by no smaller one.
  void token_model() {
    auto [a, an] = state(h, "a");
    auto [b, bn] = state(h, "b");
    latch_a = a;
    latch_b = b;
    ASSERT_EQ(zolt_ic3_set_init(h, conj(no(a), no(b))), 0);
    ASSERT_EQ(zolt_ic3_set_trans(h, conj(iff(an, conj(no(a), no(b))), iff(bn, a))), 0);
    ASSERT_EQ(zolt_ic3_add_invar_property(h, no(conj(a, b))), 0);
  }

  // A two-bit counter from 00 that counts up while the input en holds:
  // the property "never 10" fails after two steps.
  void counter_model() {
    auto [x0, x0n] = state(h, "x0");
    auto [x1, x1n] = state(h, "x1");
    en = bvar("en");
    latch_a = x0;
    latch_b = x1;
    ASSERT_EQ(zolt_ic3_set_init(h, conj(no(x0), no(x1))), 0);
    zolt_term sum0 = zolt_make_iff(env, x0n, no(iff(x0, en)));
    zolt_term carry = conj(x0, en);
    zolt_term sum1 = zolt_make_iff(env, x1n, no(iff(x1, carry)));
    ASSERT_EQ(zolt_ic3_set_trans(h, conj(sum0, sum1)), 0);
    ASSERT_EQ(zolt_ic3_add_invar_property(h, no(conj(x1, no(x0)))), 0);
  }

  zolt_ic3 h = nullptr;
  zolt_term latch_a{};
  zolt_term latch_b{};
  zolt_term en{};
};

}  // namespace ic3_flat

#endif
