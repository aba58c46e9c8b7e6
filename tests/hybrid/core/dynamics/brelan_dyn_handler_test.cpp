// The dynamics handler: guessed dynamics, the modes of linear hybrid
// automata, the modes from all-SMT against a brute-force enumeration of
// the truth assignments of the flow conditions, and the flags' layer
// taken back when the enumeration stops.
#include "hybrid/core/dynamics/BrelanDynHandler.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "dyn_fixture.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"

namespace {

using exact_test::eval;
using Truth = std::map<std::string, bool>;

class BrelanDynHandlerTest : public BrelanDynTest {
 protected:
  BrelanDynHandler_ptr handler(node_ptr flow, node_ptr explicit_flow = Nil) {
    if (explicit_flow == Nil) explicit_flow = op(TRUE, Nil);
    Set_t vars = Set_MakeEmpty();
    for (node_ptr v : {x, y, z}) vars = Set_AddMember(vars, v);
    BrelanDynHandler_ptr h = BrelanDynHandler_create(env, zenc, flow, explicit_flow, op(TRUE, Nil), vars, t);
    Set_ReleaseSet(vars);
    made.push_back(h);
    return h;
  }
  void TearDown() override {
    for (BrelanDynHandler_ptr h : made) BrelanDynHandler_destroy(h);
    BrelanDynTest::TearDown();
  }
  static std::set<int> kinds(Set_t s) {
    std::set<int> out;
    Set_Iterator_t it;
    SET_FOREACH(s, it) out.insert(static_cast<int>(reinterpret_cast<intptr_t>(Set_GetMember(s, it))));
    return out;
  }
  // A boolean condition over c, d and e.
  bool holds(node_ptr f, const Truth& v) {
    switch (node_get_type(f)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case AND:
        return holds(car(f), v) && holds(cdr(f), v);
      case OR:
        return holds(car(f), v) || holds(cdr(f), v);
      case NOT:
        return !holds(car(f), v);
      case IFF:
        return holds(car(f), v) == holds(cdr(f), v);
      default:
        return v.at(exact_test::name_text(f));
    }
  }
  std::vector<std::pair<node_ptr, BrelanDynSys_ptr>> modes(BrelanDynHandler_ptr h) {
    std::vector<std::pair<node_ptr, BrelanDynSys_ptr>> out;
    for (BrelanDynHandlerIter it = BrelanDynHandlerIter_get_first(h); !BrelanDynHandlerIter_is_end(it);
         BrelanDynHandlerIter_get_next(&it)) {
      out.push_back({BrelanDynHandlerIter_get_disc_expr(it), BrelanDynHandlerIter_get_dyn_sys(it)});
    }
    return out;
  }
  static bool has_ode(BrelanDynSys_ptr s, node_ptr v) {
    for (BrelanDynSysODEIter it = BrelanDynSysODEIter_get_first(s); !BrelanDynSysODEIter_is_end(it);
         BrelanDynSysODEIter_get_next(&it)) {
      if (BrelanDynSysODEIter_get_var(it) == v) return true;
    }
    return false;
  }
  std::string layer_names() {
    std::string out;
    NodeList_ptr layers = SymbTable_get_layers(st);
    ListIter it;
    NODE_LIST_FOREACH(layers, it) {
      out += SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)));
      out += " ";
    }
    return out;
  }

  std::vector<BrelanDynHandler_ptr> made;
};

TEST_F(BrelanDynHandlerTest, NoFlowIsConstantRateWithoutModes) {
  BrelanDynHandler_ptr h = handler(op(TRUE, Nil));
  EXPECT_EQ(kinds(BrelanDynHandler_get_dynamics(h)), std::set<int>{BRELAN_DYN_CONSTANT_RATE});
  EXPECT_TRUE(BrelanDynHandler_is_dynamic_lha(h));
  BrelanDynHandler_build_flow_expr(h);
  EXPECT_TRUE(modes(h).empty());
}

TEST_F(BrelanDynHandlerTest, ConditionalRatesAreModesOfTheirOwn) {
  BrelanDynHandler_ptr h =
      handler(op(AND, op(EQUAL, der(x), num(1)), op(IMPLIES, name("c"), op(EQUAL, der(y), num(2)))));
  EXPECT_EQ(kinds(BrelanDynHandler_get_dynamics(h)), std::set<int>{BRELAN_DYN_CONSTANT_RATE});
  BrelanDynHandler_build_flow_expr(h);
  auto m = modes(h);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(node_get_type(m[0].first), TRUE);
  EXPECT_TRUE(has_ode(m[0].second, x));
  EXPECT_EQ(m[1].first, name("c"));
  EXPECT_TRUE(has_ode(m[1].second, y));
  EXPECT_FALSE(has_ode(m[1].second, x));
}

// Conjuncts under one condition make one mode (one frame of the
// continuous variables per condition, not per FLOW line), while a second
// rate for a variable of that mode keeps a mode of its own, as a flow
// that contradicts itself must stay readable (its steps take no time).
TEST_F(BrelanDynHandlerTest, ConjunctsOfOneConditionShareAModeUnlessTheyRepeatARate) {
  node_ptr flow = op(AND, op(EQUAL, der(x), num(1)), op(IMPLIES, name("c"), op(EQUAL, der(y), num(2))));
  flow = op(AND, flow, op(EQUAL, der(y), num(3)));
  flow = op(AND, flow, op(IMPLIES, name("c"), op(EQUAL, der(z), num(4))));
  flow = op(AND, flow, op(EQUAL, der(x), num(5)));
  BrelanDynHandler_ptr h = handler(flow);
  ASSERT_TRUE(BrelanDynHandler_is_dynamic_lha(h));
  ASSERT_TRUE(guarded([&] { BrelanDynHandler_build_flow_expr(h); })) << errors();
  auto m = modes(h);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(node_get_type(m[0].first), TRUE);
  EXPECT_TRUE(has_ode(m[0].second, x));
  EXPECT_TRUE(has_ode(m[0].second, y));
  EXPECT_FALSE(has_ode(m[0].second, z));
  EXPECT_EQ(m[1].first, name("c"));
  EXPECT_TRUE(has_ode(m[1].second, y));
  EXPECT_TRUE(has_ode(m[1].second, z));
  EXPECT_FALSE(has_ode(m[1].second, x));
  // der(x) = 5 would be a second rate of x in the first mode.
  EXPECT_EQ(node_get_type(m[2].first), TRUE);
  EXPECT_TRUE(has_ode(m[2].second, x));
  EXPECT_FALSE(has_ode(m[2].second, y));
}

TEST_F(BrelanDynHandlerTest, TwoOdesInOneCombinationStopTheEnumerationAndTakeTheFlagsBack) {
  const std::string layers_before = layer_names();
  const int vars_before = SymbTable_get_vars_num(st);
  BrelanDynHandler_ptr h =
      handler(op(AND, op(IMPLIES, name("c"), op(EQUAL, der(x), y)), op(IMPLIES, name("d"), op(EQUAL, der(x), num(0)))));
  EXPECT_EQ(kinds(BrelanDynHandler_get_dynamics(h)), (std::set<int>{BRELAN_DYN_CONSTANT_RATE, BRELAN_DYN_LINEAR_ODE}));
  EXPECT_FALSE(BrelanDynHandler_is_dynamic_accurate(h));
  EXPECT_FALSE(BrelanDynHandler_is_dynamic_lha(h));
  EXPECT_FALSE(guarded([&] { BrelanDynHandler_build_flow_expr(h); }));
  EXPECT_NE(errors().find("Duplicate assignment to derivative in the same location.\n"), std::string::npos);
  EXPECT_EQ(layer_names(), layers_before);
  EXPECT_EQ(SymbTable_get_vars_num(st), vars_before);
  NodeList_ptr committed = BaseEnc_get_committed_layers(BASE_ENC(zenc));
  EXPECT_EQ(NodeList_get_length(committed), 1);
  EXPECT_TRUE(modes(h).empty());
  // The environment serves the next enumeration.
  BrelanDynHandler_ptr next = handler(op(IMPLIES, name("c"), op(EQUAL, der(x), y)));
  BrelanDynHandler_enumerate_modes(next);
  EXPECT_EQ(modes(next).size(), 2u);
}

TEST_F(BrelanDynHandlerTest, EnumeratedModesAreTheRealisableCombinationsOfTheConditions) {
  // Random conditions over c, d and e, each guarding an ODE of its own
  // variable (one written twice shares its flag); unconditional flows
  // join every mode.
  const std::vector<std::string> names = {"c", "d", "e"};
  const std::vector<node_ptr> vars = {x, y, z};
  std::mt19937 rng(3);
  auto random_condition = [&](int depth, auto&& self) -> node_ptr {
    std::uniform_int_distribution<int> pick(0, depth > 0 ? 5 : 2);
    switch (pick(rng)) {
      case 0:
      case 1:
      case 2:
        return name(names[std::uniform_int_distribution<int>(0, 2)(rng)]);
      case 3:
        return op(NOT, self(depth - 1, self));
      case 4:
        return op(AND, self(depth - 1, self), self(depth - 1, self));
      default:
        return op(OR, self(depth - 1, self), self(depth - 1, self));
    }
  };
  int agreements = 0;
  for (int round = 0; round < 25; ++round) {
    std::vector<node_ptr> conditions;
    node_ptr flow = op(EQUAL, der(z), y);
    for (int i = 0; i < 2; ++i) {
      conditions.push_back(random_condition(2, random_condition));
      flow = op(AND, flow, op(IMPLIES, conditions.back(), op(EQUAL, der(vars[i]), num(i + 1))));
    }
    BrelanDynHandler_ptr h = handler(flow);
    ASSERT_TRUE(guarded([&] { BrelanDynHandler_enumerate_modes(h); })) << errors();
    // Brute force: the distinct truth vectors of the conditions over all
    // assignments of c, d and e.
    std::set<std::vector<bool>> expected;
    for (int bits = 0; bits < 8; ++bits) {
      const Truth v{{"c", (bits & 1) != 0}, {"d", (bits & 2) != 0}, {"e", (bits & 4) != 0}};
      std::vector<bool> vec;
      for (node_ptr c : conditions) vec.push_back(holds(c, v));
      expected.insert(vec);
    }
    std::set<std::vector<bool>> found;
    for (const auto& [condition, sys] : modes(h)) {
      // The vector of the assignments the mode's condition admits: one.
      std::set<std::vector<bool>> admitted;
      for (int bits = 0; bits < 8; ++bits) {
        const Truth v{{"c", (bits & 1) != 0}, {"d", (bits & 2) != 0}, {"e", (bits & 4) != 0}};
        if (!holds(condition, v)) continue;
        std::vector<bool> vec;
        for (node_ptr c : conditions) vec.push_back(holds(c, v));
        admitted.insert(vec);
      }
      ASSERT_EQ(admitted.size(), 1u) << print(condition);
      const std::vector<bool>& vec = *admitted.begin();
      EXPECT_TRUE(found.insert(vec).second) << "two modes for one combination";
      EXPECT_TRUE(has_ode(sys, z));
      // When both conditions are one node they share one flag: the
      // vector then has two equal entries, and both flows join.
      for (std::size_t i = 0; i < conditions.size(); ++i) EXPECT_EQ(has_ode(sys, vars[i]), vec[i]) << i;
    }
    EXPECT_EQ(found, expected);
    if (found == expected) ++agreements;
  }
  EXPECT_EQ(agreements, 25);
}

}  // namespace
