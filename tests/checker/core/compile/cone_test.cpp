// Cone of influence over flattened models: a differential check against a
// closure built from what the generated model mentions, bounded cones,
// cones that follow a changed table or hierarchy, and the constants of an
// expression.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileCone.h"

namespace {

class ConeTest : public FlatModelTest {
 protected:
  std::set<node_ptr> as_set(Set_t s) {
    std::set<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(s, it) out.insert(static_cast<node_ptr>(Set_GetMember(s, it)));
    Set_ReleaseSet(s);
    return out;
  }
  std::set<node_ptr> names(std::initializer_list<const char*> list) {
    std::set<node_ptr> out;
    for (const char* n : list) out.insert(qualified(n));
    return out;
  }
  std::set<node_ptr> coi(std::initializer_list<const char*> vars, FlatHierarchy_ptr fh = nullptr) {
    Set_t in = Set_MakeEmpty();
    for (const char* v : vars) in = Set_AddMember(in, qualified(v));
    Set_t out = ComputeCOI(st, fh != nullptr ? fh : flat(), in);
    Set_ReleaseSet(in);
    return as_set(out);
  }
  node_ptr parsed(const char* text) {
    node_ptr tree = Nil;
    EXPECT_EQ(Parser_ReadSimpExprFromString(env, text, &tree), 0) << text;
    return car(tree);
  }
};

// A random model over variables v0..vn-1 (booleans and 0..3 ranges) with
// DEFINEs, assignments and INIT, INVAR and TRANS conjuncts; the generator
// records the variables each statement mentions, DEFINEs expanded.
struct RandomConeModel {
  std::mt19937 rng;
  int n = 0;
  std::vector<bool> is_bool;
  std::vector<std::set<int>> define_vars;
  std::vector<std::set<int>> direct;  // the direct cone of each variable
  std::string text;

  explicit RandomConeModel(unsigned seed) : rng(seed) {}
  int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); }

  // A boolean expression over a few variables and DEFINEs; next() only
  // where allowed. With a limit, only variables below it and no DEFINEs
  // (initial values must not be circular).
  std::string bexpr(std::set<int>& used, bool allow_next, int limit = -1) {
    std::string out = "(";
    const int terms = 1 + pick(3);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) out += pick(2) ? " | " : " & ";
      if (limit < 0 && !define_vars.empty() && pick(4) == 0) {
        const int d = pick(static_cast<int>(define_vars.size()));
        out += "d" + std::to_string(d);
        used.insert(define_vars[d].begin(), define_vars[d].end());
        continue;
      }
      const int v = pick(limit < 0 ? n : limit);
      used.insert(v);
      std::string name = "v" + std::to_string(v);
      if (allow_next && pick(2)) name = "next(" + name + ")";
      out += is_bool[v] ? name : name + (pick(2) ? " = 2" : " < 2");
    }
    return out + ")";
  }
  std::string value_for(int v, std::set<int>& used, int limit) {
    const std::string c = bexpr(used, false, limit);
    if (is_bool[v]) return c;
    return "case " + c + " : 1; TRUE : 3; esac";
  }

  void build() {
    n = 3 + pick(5);
    text = "MODULE main\nVAR\n";
    for (int v = 0; v < n; ++v) {
      is_bool.push_back(pick(2) == 0);
      text += "  v" + std::to_string(v) + (is_bool[v] ? " : boolean;\n" : " : 0..3;\n");
    }
    direct.assign(n, {});
    const int defines = pick(3);
    for (int d = 0; d < defines; ++d) {
      std::set<int> used;
      const std::string body = bexpr(used, false);
      text += "DEFINE d" + std::to_string(d) + " := " + body + ";\n";
      define_vars.push_back(used);
    }
    for (int v = 0; v < n; ++v) {
      const std::string name = "v" + std::to_string(v);
      if (v > 0 && pick(3) == 0) {
        std::set<int> used;
        text += "ASSIGN init(" + name + ") := " + value_for(v, used, v) + ";\n";
        direct[v].insert(used.begin(), used.end());
      }
      if (pick(3) != 0) {
        std::set<int> used;
        text += "ASSIGN next(" + name + ") := " + value_for(v, used, -1) + ";\n";
        direct[v].insert(used.begin(), used.end());
      }
    }
    // Every variable mentioned by a constraint depends on all it mentions.
    const char* sections[] = {"INIT", "INVAR", "TRANS"};
    const int constraints = pick(4);
    for (int c = 0; c < constraints; ++c) {
      const int s = pick(3);
      std::set<int> used;
      const std::string e = bexpr(used, s == 2);
      text += std::string(sections[s]) + " " + e + " | " + bexpr(used, s == 2) + "\n";
      for (int v : used) direct[v].insert(used.begin(), used.end());
    }
  }
  std::set<int> closure(const std::set<int>& start, int rounds) const {
    std::set<int> cone = start, frontier = start;
    for (int r = 0; (rounds < 0 || r < rounds) && !frontier.empty(); ++r) {
      std::set<int> next;
      for (int v : frontier) {
        for (int u : direct[v]) {
          if (!cone.count(u)) next.insert(u);
        }
      }
      cone.insert(next.begin(), next.end());
      frontier = next;
    }
    return cone;
  }
};

TEST_F(ConeTest, ConesEqualTheClosureOfWhatTheModelMentions) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    RandomConeModel m(seed);
    m.build();
    restart();
    ASSERT_EQ(flatten(m.text), 0) << m.text << err_text();
    auto var = [&](int v) { return qualified(std::string("v").append(std::to_string(v)).c_str()); };
    auto expected = [&](const std::set<int>& start, int rounds) {
      std::set<node_ptr> out;
      for (int v : m.closure(start, rounds)) out.insert(var(v));
      return out;
    };
    for (int v = 0; v < m.n; ++v) {
      Set_t in = Set_MakeSingleton(var(v));
      EXPECT_EQ(as_set(ComputeCOI(st, flat(), in)), expected({v}, -1)) << m.text << "v" << v;
      Set_ReleaseSet(in);
    }
    // Two variables at once, and the bounded walk from an expression.
    const int a = m.pick(m.n), b = m.pick(m.n);
    Set_t in = Set_AddMember(Set_MakeSingleton(var(a)), var(b));
    EXPECT_EQ(as_set(ComputeCOI(st, flat(), in)), expected({a, b}, -1)) << m.text;
    Set_ReleaseSet(in);
    const std::string both = "v" + std::to_string(a) + " = v" + std::to_string(b);
    for (int steps : {0, 1, 2, -1}) {
      bool reached = false;
      EXPECT_EQ(as_set(ComputeCOIFixpoint(st, flat(), parsed(both.c_str()), steps, &reached)), expected({a, b}, steps))
          << m.text << both << " steps " << steps;
      // The walk stops once a round adds nothing.
      if (steps == 0) {
        EXPECT_FALSE(reached);
      } else if (steps > 0) {
        EXPECT_EQ(reached, m.closure({a, b}, steps) == m.closure({a, b}, steps - 1));
      }
    }
  }
}

TEST_F(ConeTest, MutualNextAssignmentsCloseAndUnassignedVariablesStandAlone) {
  ASSERT_EQ(flatten("MODULE main\nVAR a : boolean; b : boolean; c : boolean; w : 0..3;\n"
                    "ASSIGN next(a) := b; next(b) := a;\n"),
            0)
      << err_text();
  EXPECT_EQ(coi({"a"}), names({"a", "b"}));
  EXPECT_EQ(coi({"c"}), names({"c"}));
  // A name that is no variable comes back without a cone.
  EXPECT_EQ(coi({"nothing"}), names({"nothing"}));
  bool reached = true;
  EXPECT_EQ(as_set(ComputeCOIFixpoint(st, flat(), parsed("a"), 0, &reached)), names({"a"}));
  EXPECT_FALSE(reached);
  EXPECT_EQ(as_set(ComputeCOIFixpoint(st, flat(), parsed("a"), 2, &reached)), names({"a", "b"}));
  EXPECT_TRUE(reached);
  EXPECT_EQ(as_set(ComputeCOIFixpoint(st, flat(), parsed("TRUE"), 0, &reached)), names({}));
  EXPECT_TRUE(reached);
}

// The cones were once kept by variable alone for the life of the table: a
// variable declared later, or another hierarchy, got stale answers.
TEST_F(ConeTest, ConesFollowNewSymbolsAndAnotherHierarchy) {
  ASSERT_EQ(flatten("MODULE main\nVAR a : boolean; b : boolean;\nASSIGN next(a) := b;\n"), 0) << err_text();
  EXPECT_EQ(coi({"a"}), names({"a", "b"}));

  FlatHierarchy_ptr other = FlatHierarchy_create(st);
  EXPECT_EQ(coi({"a"}, other), names({"a"}));
  EXPECT_EQ(coi({"a"}), names({"a", "b"}));

  // A new variable d with next(d) := a in a hierarchy given afterwards.
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  node_ptr d = qualified("d");
  SymbLayer_declare_state_var(layer, d, SymbType_create(env, TAG_BOOLEAN, Nil));
  FlatHierarchy_ptr with_d = FlatHierarchy_copy(flat());
  node_ptr next_d = NodeMgr_find_node(nodes, NEXT, d, Nil);
  FlatHierarchy_insert_assign(with_d, next_d, qualified("a"));
  EXPECT_EQ(coi({"d"}, with_d), names({"d", "a", "b"}));
  FlatHierarchy_destroy(with_d);
  FlatHierarchy_destroy(other);
}

TEST_F(ConeTest, ConstantsAreCollectedAsWritten) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : 0..7; s : {idle, busy}; b : boolean;\n"
                    "DEFINE k := x + 5;\n"),
            0)
      << err_text();
  auto consts = [&](const char* text) {
    std::set<std::string> out;
    for (node_ptr c : as_set(Formula_GetConstants(st, parsed(text), Nil))) out.insert(text_of(c));
    return out;
  };
  using S = std::set<std::string>;
  EXPECT_EQ(consts("x = 3"), (S{"3"}));
  EXPECT_EQ(consts("s = busy"), (S{"busy"}));
  EXPECT_EQ(consts("k < 2 & b"), (S{"5", "2"}));
  EXPECT_EQ(consts("case b : x; TRUE : 4; esac = 1"), (S{"4", "1", "TRUE"}));
  // Nothing constant: empty, and the same again (not cached as a set).
  EXPECT_EQ(consts("b & x = x"), S{});
  EXPECT_EQ(consts("b & x = x"), S{});
}

}  // namespace
