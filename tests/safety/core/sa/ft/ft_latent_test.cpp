// Latent-fault expansion: the cases of AND gates over latent events, their
// names and order, the input left as it was, the case cap, and a brute-force
// check of the expanded tree's function on random trees.
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/ft/ft_fixture.h"
#include "teld_test_seeds.h"

namespace {

FaultTree_ptr latent_child(FaultTree_ptr gate, int i) { return ft_list_get(ft_get_children(gate), i); }

// Every node of a tree (shared nodes once).
std::set<FaultTree_ptr> all_nodes(FaultTree_ptr root) {
  std::set<FaultTree_ptr> seen{root};
  std::vector<FaultTree_ptr> work{root};
  while (!work.empty()) {
    FaultTree_ptr n = work.back();
    work.pop_back();
    for (int i = 0; ft_get_children(n) != nullptr && i < ft_list_get_size(ft_get_children(n)); ++i) {
      FaultTree_ptr c = ft_list_get(ft_get_children(n), i);
      if (seen.insert(c).second) work.push_back(c);
    }
  }
  return seen;
}

std::map<FaultTree_ptr, double> latent_marks(FaultTree_ptr root) {
  std::map<FaultTree_ptr, double> marks;
  for (FaultTree_ptr n : all_nodes(root)) marks[n] = ft_is_latent(n) ? ft_get_latent_prob(n) : -1.0;
  return marks;
}

}  // namespace

TEST_F(FtTest, LatentAndGateSplitsIntoItsCases) {
  FaultTree_ptr e1 = leaf("E1", "first");
  ft_set_prob(e1, 0.125);
  ft_set_latent_prob(e1, 0.25);
  FaultTree_ptr g = own(gate(FT_TYPE_AND, "G", {e1, leaf("E2")}, "both"));
  const auto before = latent_marks(g);
  FaultTree_ptr x = own(ft_mk_latent(env, g));

  EXPECT_EQ(ft_get_type(x), FT_TYPE_OR);
  EXPECT_STREQ(ft_get_name(x), "G");
  EXPECT_STREQ(ft_get_desc(x), "both");
  EXPECT_EQ(ft_child_names(x), (std::vector<std::string>{"G LATENT case 10", "G NON-LATENT case"}));
  FaultTree_ptr c0 = latent_child(x, 0);
  FaultTree_ptr c1 = latent_child(x, 1);
  EXPECT_EQ(ft_get_type(c0), FT_TYPE_AND);
  EXPECT_STREQ(ft_get_desc(c0), "both");
  EXPECT_EQ(ft_child_names(c0), (std::vector<std::string>{"E1L", "E2"}));
  EXPECT_EQ(ft_child_names(c1), (std::vector<std::string>{"E1", "E2"}));
  FaultTree_ptr e1l = latent_child(c0, 0);
  EXPECT_STREQ(ft_get_desc(e1l), "first LATENT");
  EXPECT_STREQ(ft_get_marvo_node(e1l), "expr_E1");
  EXPECT_TRUE(ft_is_latent(e1l));
  EXPECT_EQ(ft_get_latent_prob(e1l), 0.25);
  EXPECT_EQ(ft_get_prob(e1l), 0.125);
  FaultTree_ptr e1plain = latent_child(c1, 0);
  EXPECT_STREQ(ft_get_desc(e1plain), "first");
  EXPECT_FALSE(ft_is_latent(e1plain));
  EXPECT_EQ(ft_get_prob(e1plain), 0.125);

  // The input is as it was, and shares no node with the result.
  EXPECT_EQ(latent_marks(g), before);
  for (FaultTree_ptr n : all_nodes(x)) EXPECT_EQ(before.count(n), 0u);
}

TEST_F(FtTest, LatentCasesComeInDepthFirstOrder) {
  struct Case {
    std::vector<bool> latent;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{true, true}, {"G LATENT case 10", "G LATENT case 01", "G NON-LATENT case"}},
      {{true, false, true}, {"G LATENT case 101", "G LATENT case 100", "G LATENT case 001", "G NON-LATENT case"}},
      {{true}, {"G NON-LATENT case"}},  // the only input latent: that case is not produced
      {{false, false}, {"a", "b"}},     // nothing latent: a copy of the gate
  };
  for (const Case& c : cases) {
    ft_list_ptr list = ft_list_init();
    for (size_t i = 0; i < c.latent.size(); ++i) {
      FaultTree_ptr e = leaf(std::string(1, static_cast<char>('a' + i)));
      if (c.latent[i]) ft_set_latent_prob(e, 0.5);
      ft_list_cons(e, list);
    }
    FaultTree_ptr g = own(ft_make_and(env, "G", "g", list));
    FaultTree_ptr x = own(ft_mk_latent(env, g));
    EXPECT_EQ(ft_child_names(x), c.names);
    const bool none_latent = c.latent == std::vector<bool>{false, false};
    EXPECT_EQ(ft_get_type(x), none_latent ? FT_TYPE_AND : FT_TYPE_OR);
  }
}

TEST_F(FtTest, LatentNullGatesOrGatesAndRefusals) {
  FaultTree_ptr hidden = leaf("h");
  ft_set_latent_prob(hidden, 0.5);
  FaultTree_ptr ng = own(gate(FT_TYPE_NULL, "N", {hidden}));
  FaultTree_ptr x = own(ft_mk_latent(env, ng));
  EXPECT_EQ(ft_get_type(x), FT_TYPE_NULL);
  EXPECT_FALSE(ft_is_latent(latent_child(x, 0)));
  EXPECT_TRUE(ft_is_latent(hidden));

  // An OR gate is rebuilt over the expansion of each input.
  FaultTree_ptr l = leaf("l");
  ft_set_latent_prob(l, 0.5);
  FaultTree_ptr top =
      own(gate(FT_TYPE_OR, "TOP", {gate(FT_TYPE_AND, "A", {l, leaf("m")}), gate(FT_TYPE_NULL, "B", {leaf("n")})}));
  FaultTree_ptr y = own(ft_mk_latent(env, top));
  EXPECT_EQ(ft_child_names(y), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ft_child_names(latent_child(y, 0)), (std::vector<std::string>{"A LATENT case 10", "A NON-LATENT case"}));

  FaultTree_ptr bad_or = own(gate(FT_TYPE_OR, "O", {leaf("e")}));
  EXPECT_EXIT(ft_mk_latent(env, bad_or), testing::ExitedWithCode(4), "reached invalid code");
  FaultTree_ptr pand = own(gate(FT_TYPE_PAND, "P", {leaf("e")}));
  EXPECT_EXIT(ft_mk_latent(env, pand), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(ft_mk_latent(env, hidden), testing::ExitedWithCode(4), "reached invalid code");
  // An AND gate over a latent OR gate cannot be split.
  FaultTree_ptr inner = gate(FT_TYPE_OR, "I", {leaf("i")});
  ft_set_latent_prob(inner, 0.5);
  FaultTree_ptr bad_and = own(gate(FT_TYPE_AND, "A", {inner}));
  EXPECT_EXIT(ft_mk_latent(env, bad_and), testing::ExitedWithCode(4), "reached invalid code");
}

// An AND gate with k latent inputs makes 2^k - 1 cases at most; beyond the
// cap the expansion is refused before anything is built.
TEST_F(FtTest, LatentCaseCap) {
  auto and_of_latent = [&](int k) {
    ft_list_ptr list = ft_list_init();
    for (int i = 0; i < k; ++i) ft_list_cons(ft_set_latent_prob(leaf(ft_num("e", i)), 0.5), list);
    return ft_make_and(env, "WIDE", "w", list);
  };
  FaultTree_ptr at_cap = own(and_of_latent(FT_LATENT_MAX_INPUTS));
  FaultTree_ptr x = own(ft_mk_latent(env, at_cap));
  EXPECT_EQ(ft_list_get_size(ft_get_children(x)), (1 << FT_LATENT_MAX_INPUTS) - 1);

  FaultTree_ptr over = and_of_latent(FT_LATENT_MAX_INPUTS + 1);
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "TOP", {gate(FT_TYPE_AND, "small", {leaf("s")}), over}));
  FaultTree_ptr result = nullptr;
  EXPECT_TRUE(reports([&] { result = ft_mk_latent(env, top); }));
  EXPECT_EQ(result, nullptr);
  EXPECT_NE(errors().find("The AND gate \"WIDE\" of the fault tree has 13 latent inputs: at most 12"),
            std::string::npos);
  for (int i = 0; i < FT_LATENT_MAX_INPUTS + 1; ++i) EXPECT_TRUE(ft_is_latent(latent_child(over, i)));
}

namespace {

// Random trees of the shape the cut-set translation builds: an OR over AND
// gates and NULL gates, inputs being events (some latent) and NULL gates
// (some latent) over an event. The events made are left in *events.
FaultTree_ptr latent_random_tree(MarvoEnv_ptr env, std::mt19937& rng, std::vector<FaultTree_ptr>* events) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n_events = pick(1, 5);
  for (int i = 0; i < n_events; ++i) {
    const std::string name = ft_num("e", i);
    FaultTree_ptr e = ft_make_leaf(env, name.c_str(), name.c_str(), "x", "TRUE");
    if (pick(0, 1) == 0) ft_set_latent_prob(e, 0.5);
    events->push_back(e);
  }
  int null_gates = 0;
  auto null_gate = [&]() {
    ft_list_ptr one = ft_list_init();
    ft_list_cons((*events)[pick(0, n_events - 1)], one);
    FaultTree_ptr ng = ft_make_ng(env, (ft_num("N", null_gates++)).c_str(), "ng", one);
    if (pick(0, 2) == 0) ft_set_latent_prob(ng, 0.5);
    return ng;
  };
  ft_list_ptr top = ft_list_init();
  for (int g = pick(1, 3); g > 0; --g) {
    if (pick(0, 3) == 0) {
      ft_list_cons(null_gate(), top);
      continue;
    }
    ft_list_ptr inputs = ft_list_init();
    for (int k = pick(1, 4); k > 0; --k)
      ft_list_cons(pick(0, 4) == 0 ? null_gate() : (*events)[pick(0, n_events - 1)], inputs);
    ft_list_cons(ft_make_and(env, (ft_num("G", g)).c_str(), "g", inputs), top);
  }
  return ft_make_or(env, "TOP", "top", top);
}

using Values = std::unordered_map<std::string, bool>;

bool value_of(const Values& v, const std::string& name) { return v.at(name); }

// The expanded tree's function.
bool eval_tree(FaultTree_ptr n, const Values& v) {
  switch (ft_get_type(n)) {
    case FT_TYPE_BASIC:
      return value_of(v, ft_get_name(n));
    case FT_TYPE_NULL:
      return eval_tree(ft_list_get(ft_get_children(n), 0), v);
    case FT_TYPE_AND:
      for (int i = 0; i < ft_list_get_size(ft_get_children(n)); ++i)
        if (!eval_tree(ft_list_get(ft_get_children(n), i), v)) return false;
      return true;
    default:
      for (int i = 0; i < ft_list_get_size(ft_get_children(n)); ++i)
        if (eval_tree(ft_list_get(ft_get_children(n), i), v)) return true;
      return false;
  }
}

// The cases by enumeration over subsets: for an AND gate with latent
// inputs L, every subset S of L (the inputs latent in the case), but L itself
// when every input is latent; an input in S is its "L" event.
bool eval_expected(FaultTree_ptr n, const Values& v) {
  auto plain = [&](FaultTree_ptr c) {
    return ft_get_type(c) == FT_TYPE_BASIC ? value_of(v, ft_get_name(c))
                                           : value_of(v, ft_get_name(ft_list_get(ft_get_children(c), 0)));
  };
  switch (ft_get_type(n)) {
    case FT_TYPE_NULL:
      return plain(n);
    case FT_TYPE_AND: {
      const int size = ft_list_get_size(ft_get_children(n));
      std::vector<int> latent;
      for (int i = 0; i < size; ++i)
        if (ft_is_latent(ft_list_get(ft_get_children(n), i))) latent.push_back(i);
      const unsigned all = (1u << latent.size()) - 1;
      bool any = false;
      for (unsigned s = 0; s <= all; ++s) {
        if (!latent.empty() && s == all && static_cast<int>(latent.size()) == size) continue;
        bool conj = true;
        for (int i = 0; i < size; ++i) {
          FaultTree_ptr c = ft_list_get(ft_get_children(n), i);
          bool in_s = false;
          for (size_t k = 0; k < latent.size(); ++k) in_s = in_s || (latent[k] == i && (s >> k & 1u) != 0);
          conj = conj &&
                 (in_s && ft_get_type(c) == FT_TYPE_BASIC ? value_of(v, std::string(ft_get_name(c)) + "L") : plain(c));
        }
        any = any || conj;
      }
      return any;
    }
    default:
      for (int i = 0; i < ft_list_get_size(ft_get_children(n)); ++i)
        if (eval_expected(ft_list_get(ft_get_children(n), i), v)) return true;
      return false;
  }
}

}  // namespace

TEST_F(FtTest, LatentExpansionAgreesWithTheCaseEnumeration) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FT_LATENT_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    std::mt19937 rng(seed);
    std::vector<FaultTree_ptr> events;
    FaultTree_ptr tree = own(latent_random_tree(env, rng, &events));
    const auto in_tree = all_nodes(tree);
    for (FaultTree_ptr e : events)
      if (in_tree.count(e) == 0) own(e);
    const auto before = latent_marks(tree);
    FaultTree_ptr x = own(ft_mk_latent(env, tree));
    EXPECT_EQ(latent_marks(tree), before) << seed;
    for (FaultTree_ptr n : all_nodes(x)) EXPECT_EQ(before.count(n), 0u) << seed;

    // Case gates carry the mask of their inputs; "L" events are latent.
    for (FaultTree_ptr n : all_nodes(x)) {
      const std::string name = ft_get_name(n);
      const size_t at = name.find(" LATENT case ");
      if (at != std::string::npos) {
        const std::string mask = name.substr(at + 13);
        ASSERT_EQ(static_cast<int>(mask.size()), ft_list_get_size(ft_get_children(n))) << name;
        for (size_t i = 0; i < mask.size(); ++i) {
          FaultTree_ptr c = ft_list_get(ft_get_children(n), i);
          if (ft_get_type(c) == FT_TYPE_BASIC) {
            EXPECT_EQ(mask[i] == '1', ft_is_latent(c)) << name;
          }
        }
      }
      // The events of a case are latent exactly when they are "L" copies.
      if (at != std::string::npos || name.ends_with(" NON-LATENT case")) {
        for (int i = 0; i < ft_list_get_size(ft_get_children(n)); ++i) {
          FaultTree_ptr c = ft_list_get(ft_get_children(n), i);
          if (ft_get_type(c) != FT_TYPE_BASIC) continue;
          EXPECT_EQ(std::string(ft_get_desc(c)).ends_with(" LATENT"), ft_is_latent(c)) << name;
        }
      }
    }

    std::vector<std::string> vars;
    for (FaultTree_ptr n : all_nodes(tree)) {
      if (ft_get_type(n) != FT_TYPE_BASIC) continue;
      vars.push_back(ft_get_name(n));
      vars.push_back(std::string(ft_get_name(n)) + "L");
    }
    ASSERT_LE(vars.size(), 10u);
    for (unsigned long bits = 0; bits < (1ul << vars.size()); ++bits) {
      Values v;
      for (size_t i = 0; i < vars.size(); ++i) v[vars[i]] = (bits >> i & 1ul) != 0;
      ASSERT_EQ(eval_tree(x, v), eval_expected(tree, v)) << "seed " << seed << " values " << bits;
    }
  }
}
