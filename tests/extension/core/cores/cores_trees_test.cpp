// Formula trees of core extraction: polarity against a count of negating
// edges, replacement, sizes, counts and printing; the polarity map and the
// working list under every picking policy.
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bdd/util.h"
#include "checker/core/whole_env_fixture.h"
#include "extension/core/cores/Cnode.h"
#include "extension/core/cores/CoreExtractor.h"
#include "extension/core/cores/PolarityMap.h"
#include "extension/core/cores/WorkingList.h"
#include "teld_test_capture.h"

namespace {

// Builds formula trees by hand from make and lit, registers them through root, and compares them
// as text. The fixture owns what is listed in roots; a test that cuts a subtree out of a tree must
// list that subtree itself or it is not freed.
class CnodeTest : public WholeEnvTest {
 protected:
  // The trees go before the base teardown, since their nodes were created from its environment.
  void TearDown() override {
    for (Cnode_ptr root : roots) Cores_Cnode_destroy_tree(root);
    WholeEnvTest::TearDown();
  }
  // Links children and parent in both directions; the new node itself has no parent until it is
  // passed to another make. A node has one parent, so a literal used twice in a formula needs two
  // nodes, like p1 and p2 below.
  Cnode_ptr make(int type, const char* value, Cnode_ptr l = nullptr, Cnode_ptr r = nullptr) {
    Cnode_ptr n = Cnode_create(env);
    Cnode_set_type(n, type);
    Cnode_set_value(n, value);
    Cnode_set_left(n, l);
    Cnode_set_right(n, r);
    if (l != nullptr) Cnode_set_parent(l, n);
    if (r != nullptr) Cnode_set_parent(r, n);
    return n;
  }
  Cnode_ptr lit(const char* name) { return make(ATOM, name); }
  // A tree owned by the fixture, sized and with its polarity computed.
  Cnode_ptr root(Cnode_ptr n) {
    // Sizes and polarities are computed from the top down to the leaves, so this is to be called
    // on the finished tree and not on a part of it. Lists that pick by size depend on it.
    roots.push_back(n);
    Cores_Cnode_compute_tree_size(n);
    Cores_Cnode_compute_polarity(n);
    return n;
  }
  static std::string text(Cnode_ptr n) {
    char* s = Cnode_sprint(n);
    std::string out = s;
    MMfree(s);
    return out;
  }
  std::string name(Cnode_ptr n) { return UStringMgr_get_string_text(Cnode_get_value(n)); }
  // A null list and an empty one both come out as an empty vector; where the absence of a list
  // matters, the tests compare with nullptr instead.
  std::vector<std::string> names(Olist_ptr list) {
    std::vector<std::string> out;
    if (list == nullptr) return out;
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(text(static_cast<Cnode_ptr>(Oiter_element(it))));
    }
    return out;
  }

  // Roots of separate trees, each listed once. A node that still hangs under a listed root must
  // not be added, or it would be destroyed twice.
  std::vector<Cnode_ptr> roots;
};

using Strings = std::vector<std::string>;

TEST_F(CnodeTest, PolarityOfAnImplicationAndItsPolarityMap) {
  Cnode_ptr a = lit("a"), b = lit("b"), c = lit("c");
  // The left side of an implication negates, and the conjunction passes that on: a and b have one
  // negation and are negative, c has none and is positive.
  root(make(IMPLIES, "->", make(AND, "&", a, b), c));
  EXPECT_EQ(Cnode_get_polarity(a), CNODE_POLARITY_NEGATIVE);
  EXPECT_EQ(Cnode_get_polarity(b), CNODE_POLARITY_NEGATIVE);
  EXPECT_EQ(Cnode_get_polarity(c), CNODE_POLARITY_POSITIVE);
  PolarityMap_ptr map = PolarityMap_create();
  for (Cnode_ptr n : {a, b, c}) PolarityMap_add(map, n);
  // The map is looked up by the node's name and keeps one list per polarity; a polarity without
  // occurrences gives a null list.
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, a)), Strings{"a"});
  EXPECT_EQ(PolarityMap_get_positive_set(map, a), nullptr);
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, b)), Strings{"b"});
  EXPECT_EQ(names(PolarityMap_get_positive_set(map, c)), Strings{"c"});
  EXPECT_EQ(PolarityMap_get_negative_set(map, c), nullptr);
  PolarityMap_destroy(map);

  // Under !(x -> y): x is negated twice, y once.
  Cnode_ptr x = lit("x"), y = lit("y");
  // The outer negation adds one to both sides and the implication one more to x: 1 + 1 = 2 is
  // even, so positive; y stays at 1, negative.
  root(make(NOT, "!", make(IMPLIES, "->", x, y)));
  EXPECT_EQ(Cnode_get_negations(x), 2);
  EXPECT_EQ(Cnode_get_polarity(x), CNODE_POLARITY_POSITIVE);
  EXPECT_EQ(Cnode_get_negations(y), 1);
  EXPECT_EQ(Cnode_get_polarity(y), CNODE_POLARITY_NEGATIVE);
}

TEST_F(CnodeTest, BelowAnEquivalenceEverythingIsBoth) {
  Cnode_ptr p1 = lit("p"), q = lit("q"), p2 = lit("p");
  Cnode_ptr g = make(OP_GLOBAL, "G", make(NOT, "!", q));
  // The two nodes named p are different occurrences of one name: p1 lies below the equivalence and
  // p2 beside it. They share a map entry, which the checks below take apart.
  root(make(AND, "&", make(IFF, "<->", p1, g), p2));
  EXPECT_EQ(Cnode_get_polarity(p1), CNODE_POLARITY_BOTH);
  EXPECT_EQ(Cnode_get_polarity(g), CNODE_POLARITY_BOTH);
  EXPECT_EQ(Cnode_get_polarity(q), CNODE_POLARITY_BOTH);
  // The count still records the one negation above q, though its parity no longer decides the
  // polarity below an equivalence.
  EXPECT_EQ(Cnode_get_negations(q), 1);
  EXPECT_EQ(Cnode_get_polarity(p2), CNODE_POLARITY_POSITIVE);

  PolarityMap_ptr map = PolarityMap_create();
  for (Cnode_ptr n : {p1, q, p2}) PolarityMap_add(map, n);
  // An occurrence of both polarities is filed in both lists: p1 and p2 make two positive entries,
  // p1 alone the negative one.
  EXPECT_EQ(names(PolarityMap_get_positive_set(map, p1)), (Strings{"p", "p"}));
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, p1)), Strings{"p"});
  EXPECT_EQ(names(PolarityMap_get_positive_set(map, q)), Strings{"q"});
  EXPECT_EQ(names(PolarityMap_get_negative_set(map, q)), Strings{"q"});

  // The iterator yields the names in the order they came, with their sets.
  std::vector<std::string> keys;
  PolarityMapIter_ptr it = PolarityMap_iter_create(map, nodes);
  for (; PolarityMap_iter_is_valid(it); PolarityMap_iter_next(it)) {
    keys.push_back(UStringMgr_get_string_text(PolarityMap_iter_get_key(it)));
    EXPECT_NE(PolarityMap_iter_get_sets(it), nullptr);
  }
  PolarityMap_iter_destroy(it);
  EXPECT_EQ(keys, (Strings{"p", "q"}));
  // An iterator dropped half way frees the rest of its snapshot.
  it = PolarityMap_iter_create(map, nodes);
  PolarityMap_iter_destroy(it);

  // Removing occurrences empties lists, then the entry.
  PolarityMap_remove(map, p1);
  // p1 leaves both lists at once. The positive one keeps p2, while the negative one has lost its
  // last entry and reads as null.
  EXPECT_EQ(names(PolarityMap_get_positive_set(map, p2)), Strings{"p"});
  EXPECT_EQ(PolarityMap_get_negative_set(map, p2), nullptr);
  PolarityMap_remove(map, p2);
  EXPECT_EQ(PolarityMap_get_polarity_sets(map, p2), nullptr);
  // Drops the entry of q with both its lists in one call, where p needed a removal for each
  // occurrence.
  PolarityMap_remove_all(map, q);
  EXPECT_EQ(PolarityMap_get_polarity_sets(map, q), nullptr);
  it = PolarityMap_iter_create(map, nodes);
  // With no entries left the iterator is invalid from the start, so a loop over it does not run.
  EXPECT_FALSE(PolarityMap_iter_is_valid(it));
  PolarityMap_iter_destroy(it);
  PolarityMap_destroy(map);
}

// Every node's polarity against a count of the negating edges above it
// (NOT, the left side of IMPLIES) and whether an equivalence lies above.
TEST_F(CnodeTest, PolarityAgreesWithACountOfNegationsOnRandomTrees) {
  // A fixed seed, so a failing tree comes back on the next run.
  std::mt19937 rng(77);
  // What a node should show, noted while the tree is built and compared after the library has
  // computed its own values.
  struct Expected {
    Cnode_ptr node;
    int negations;
    bool both;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<Expected> expected;
    // Carries the expectation down the path: negs counts the negating edges above the node, and
    // both turns true below an equivalence and stays so. A std::function, because the lambda calls
    // itself through the captured name.
    std::function<Cnode_ptr(int, int, bool)> build = [&](int depth, int negs, bool both) -> Cnode_ptr {
      Cnode_ptr n;
      // At depth 0 a literal is forced, which ends the recursion. Higher up, two of the eight
      // picks are literals, so branches stop at different depths.
      const int pick = depth == 0 ? 0 : static_cast<int>(rng() % 8);
      switch (pick) {
        case 0:
        case 1:
          n = lit(rng() % 2 ? "a" : "b");
          break;
        case 2:
          n = make(NOT, "!", build(depth - 1, negs + 1, both));
          break;
        case 3:
          n = make(OP_GLOBAL, "G", build(depth - 1, negs, both));
          break;
        // Left operand first, in a statement of its own: arguments are
        // evaluated in no fixed order.
        case 4: {
          Cnode_ptr l = build(depth - 1, negs, both);
          n = make(AND, "&", l, build(depth - 1, negs, both));
          break;
        }
        case 5: {
          Cnode_ptr l = build(depth - 1, negs, both);
          n = make(OR, "|", l, build(depth - 1, negs, both));
          break;
        }
        case 6: {
          Cnode_ptr l = build(depth - 1, negs + 1, both);
          n = make(IMPLIES, "->", l, build(depth - 1, negs, both));
          break;
        }
        // The remaining pick, 7, is the equivalence: it adds no negation but marks both operands
        // and all below them.
        default: {
          Cnode_ptr l = build(depth - 1, negs, true);
          n = make(IFF, "<->", l, build(depth - 1, negs, true));
          break;
        }
      }
      expected.push_back({n, negs, both});
      return n;
    };
    root(build(5, 0, false));
    for (const auto& e : expected) {
      EXPECT_EQ(Cnode_get_negations(e.node), e.negations) << text(e.node);
      // Below an equivalence the count does not matter; elsewhere parity decides. Two negations
      // give positive, three give negative.
      const int want =
          e.both ? CNODE_POLARITY_BOTH : (e.negations % 2 == 0 ? CNODE_POLARITY_POSITIVE : CNODE_POLARITY_NEGATIVE);
      ASSERT_EQ(Cnode_get_polarity(e.node), want) << text(e.node) << " in " << text(roots.back());
    }
  }
}

TEST_F(CnodeTest, ReplaceSizesCountsAndPrinting) {
  Cnode_ptr a = lit("a"), step = make(HRELTL_STEP, "STEP"), t = make(TRUE, "TRUE");
  Cnode_ptr implies = make(IMPLIES, "->", a, make(OP_NEXT, "X", lit("b")));
  Cnode_ptr r = root(make(AND, "&", make(OP_GLOBAL, "G", implies), make(NOT, "!", make(UNTIL, "U", step, t))));
  EXPECT_EQ(text(r), "((G (a -> (X b))) & (! (STEP U TRUE)))");
  // Ten nodes: the operators &, G, ->, X, ! and U, the literals a and b, and STEP and TRUE. The
  // subtree of -> holds four of them.
  EXPECT_EQ(Cnode_get_size(r), 10);
  EXPECT_EQ(Cnode_get_size(implies), 4);

  Cnode_Cdata d = Cores_Cnode_get_tree_data(r);
  // Of the ten nodes a and b count as literals, TRUE as the boolean and STEP as the one leaf; the
  // length of 7 equals the ten less literals and boolean. Both depths are 4, the level of STEP
  // with the root at level 1, although b lies on level 5.
  EXPECT_EQ(Cnode_Cdata_get_length(&d), 7);
  EXPECT_EQ(Cnode_Cdata_get_literals(&d), 2);
  EXPECT_EQ(Cnode_Cdata_get_booleans(&d), 1);
  EXPECT_EQ(Cnode_Cdata_get_leafs(&d), 1);
  EXPECT_EQ(Cnode_Cdata_get_min_depth(&d), 4);
  EXPECT_EQ(Cnode_Cdata_get_max_depth(&d), 4);
  EXPECT_EQ(Cnode_Cdata_get_operator_count(&d, AND), 1);
  EXPECT_EQ(Cnode_Cdata_get_operator_count(&d, OP_NEXT), 1);
  EXPECT_EQ(Cnode_Cdata_get_operator_count(&d, UNTIL), 1);
  EXPECT_EQ(Cnode_Cdata_get_operator_count(&d, OR), 0);
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Cores_Cnode_print_tree_data(f, &d, "Input"); }),
            "Input formula length: 7\nInput formula literals: 2\nInput formula leafs: 1\n"
            "Input formula booleans: 1\nInput formula max depth: 4\nInput formula min depth: 4\n"
            "Input formula OR: 0\nInput formula AND: 1\nInput formula NOT: 1\nInput formula NEXT: 1\n"
            "Input formula UNTIL: 1\nInput formula FUTURE: 0\nInput formula GLOBAL: 1\n"
            "Input formula RELEASES: 0\nInput formula IMPLIES: 1\nInput formula IFF: 0\n");

  // An inner replacement keeps the root; the old subtree stays alive.
  Cnode_ptr f_node = Cores_Cnode_create_boolean_node(env, false);
  // The constant takes the place of -> below G, and its parent link follows. Its size is 1 at
  // once, without a new computation over the tree.
  EXPECT_EQ(Cores_Cnode_replace(r, implies, f_node), r);
  EXPECT_EQ(Cnode_get_parent(f_node), Cnode_get_left(r));
  EXPECT_EQ(text(r), "((G FALSE) & (! (STEP U TRUE)))");
  EXPECT_EQ(Cnode_get_size(f_node), 1);
  EXPECT_TRUE(Cnode_is_boolean(f_node));
  EXPECT_FALSE(Cnode_get_boolean_value(f_node));
  // Cut out of r, the implication would not be freed with it. It becomes a root of the fixture,
  // and its parent link is cleared to match.
  roots.push_back(implies);
  Cnode_set_parent(implies, nullptr);

  // Replacing the root gives the new node as the new root.
  Cnode_ptr t_node = Cores_Cnode_create_boolean_node(env, true);
  // There is no parent to relink, so the caller must go on with the returned node. The old root is
  // already listed from its creation; the new one has to be added.
  EXPECT_EQ(Cores_Cnode_replace(r, r, t_node), t_node);
  EXPECT_EQ(Cnode_get_parent(t_node), nullptr);
  roots.push_back(t_node);

  Cnode_ptr arr = root(make(ARRAY, "[]", lit("m"), make(NUMBER, "2")));
  EXPECT_EQ(text(arr), "m[2]");
  // As numbers, 0 and 1 count as boolean constants. 2 does not, yet its truth value is true, as
  // for a value other than zero.
  for (auto [value, boolean, truth] :
       {std::tuple{"0", true, false}, std::tuple{"1", true, true}, std::tuple{"2", false, true}}) {
    Cnode_ptr num = root(make(NUMBER, value));
    EXPECT_EQ(Cnode_is_boolean(num), boolean) << value;
    EXPECT_EQ(Cnode_get_boolean_value(num), truth) << value;
  }
}

// The marked printout on one line (negative indent) and over lines, with a
// replaced sub-formula shown in brackets on a line of its own.
TEST_F(CnodeTest, MarkedPrintoutOnOneLineAndIndented) {
  Cnode_ptr replaced = root(make(OP_FUTURE, "F", lit("c")));
  Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, true);
  Cnode_ptr r = root(make(AND, "&", make(NOT, "!", lit("a")), constant));
  hash_ptr reverse = new_assoc();
  // Leads from the constant standing in the tree back to the formula it replaced; the printout
  // looks up the constant and shows (F c) in its place. The two trees stay separate and are both
  // owned by the fixture.
  insert_assoc(reverse, constant, replaced);
  auto marked = [&](int indent, int increment) {
    char* s = cores_core_extractor_get_marked_formula(r, reverse, indent, increment);
    std::string out = s;
    MMfree(s);
    return out;
  };
  EXPECT_EQ(marked(-1, 0), "((! a) & [(F c)])");
  // Indent 1 and increment 2 put the root's parentheses at column 1, its operands and operator at
  // 3, and the contents of the negation at 5. The bracketed formula is not broken up.
  EXPECT_EQ(marked(1, 2), " (\n   (\n     !\n     a\n   )\n   &\n   [(F c)]\n )\n");
  free_assoc(reverse);
}

TEST_F(CnodeTest, WorkingListsPickByTheirPolicy) {
  // Sizes 3, 7, 1, 7.
  Cnode_ptr n3 = root(make(NOT, "!", make(NOT, "!", lit("a"))));
  // Two trees of equal size, added second and last, show how a policy that goes by size settles
  // ties.
  Cnode_ptr n7 = root(make(AND, "&", make(OR, "|", lit("b"), lit("c")), make(OR, "|", lit("d"), lit("e"))));
  Cnode_ptr n1 = root(lit("f"));
  Cnode_ptr m7 = root(make(AND, "&", make(OR, "|", lit("g"), lit("h")), make(OR, "|", lit("i"), lit("j"))));
  struct PolicyCase {
    int policy;
    std::vector<Cnode_ptr> order;
  };
  // Added in the order n3, n7, n1, m7. Policy 1 takes the newest first and 2 the oldest; 3 takes
  // the smallest and 4 the largest, both with ties in order of arrival, so n7 comes before m7.
  const std::vector<PolicyCase> cases = {
      {1, {m7, n1, n7, n3}}, {2, {n3, n7, n1, m7}}, {3, {n1, n3, n7, m7}}, {4, {n7, m7, n3, n1}}};
  for (const auto& c : cases) {
    WorkingList_ptr list = WorkingList_create(c.policy);
    EXPECT_TRUE(WorkingList_is_empty(list));
    for (Cnode_ptr n : {n3, n7, n1, m7}) WorkingList_add(list, n);
    EXPECT_EQ(WorkingList_get_size(list), 4);
    std::vector<Cnode_ptr> chosen;
    while (Cnode_ptr n = WorkingList_choose(list)) chosen.push_back(n);
    EXPECT_EQ(chosen, c.order) << "policy " << c.policy;
    // An empty list gives null, which is also what ends the loop above.
    EXPECT_EQ(WorkingList_choose(list), nullptr);
    WorkingList_destroy(list);
  }
}

TEST_F(CnodeTest, WorkingListRemoveReplaceAndPrint) {
  Cnode_ptr a = root(lit("a")), b = root(lit("b"));
  Cnode_ptr big = root(make(NOT, "!", lit("c")));
  Cnode_ptr other = root(lit("d"));
  // One policy that keeps the order of arrival and one that orders by size, because replacing a
  // node differs between them.
  for (int policy : {2, 4}) {
    WorkingList_ptr list = WorkingList_create(policy);
    WorkingList_add(list, a);
    WorkingList_add(list, big);
    EXPECT_FALSE(WorkingList_remove(list, b));
    // Same size: in place; another size: moved, not in place.
    EXPECT_TRUE(WorkingList_replace(list, a, b));
    // The size drops from 2 to 1. Ordered by arrival, the new node keeps the old one's place;
    // ordered by size it has to move, and the result is false although the replacement was made,
    // as the later choice of other shows.
    EXPECT_EQ(WorkingList_replace(list, big, other), policy == 2);
    EXPECT_EQ(WorkingList_get_size(list), 2);
    EXPECT_TRUE(WorkingList_remove(list, b));
    EXPECT_FALSE(WorkingList_remove(list, b));
    EXPECT_EQ(WorkingList_choose(list), other);
    EXPECT_TRUE(WorkingList_is_empty(list));

    // The list is empty again, so the replacements work on the same two nodes under both policies.
    WorkingList_add(list, a);
    WorkingList_add(list, big);
    hash_ptr replacements = new_assoc();
    insert_assoc(replacements, a, b);
    insert_assoc(replacements, big, other);
    // The result counts replacements made in place: both under policy 2, under policy 4 just a by
    // b, which has the same size. In either case b ends up ahead of d.
    EXPECT_EQ(WorkingList_replace_all(list, replacements), policy == 2 ? 2 : 1);
    free_assoc(replacements);

    EXPECT_EQ(teld_written_text([&](std::FILE* f) { WorkingList_print(list, f); }),
              "=> Working List (size: 2) <=\n\t1 => b\n\t2 => d\n=> End of Working List <=\n\n")
        << "policy " << policy;
    WorkingList_destroy(list);
  }
}

TEST(CnodeDeathTest, AnUnknownPickingPolicyStops) {
  // The threadsafe style starts the test program anew for the child instead of going on from a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int policy : {0, 5}) {
    // Policies 0 and 5 lie just outside the valid 1 to 4. The matcher reads the child's standard
    // error, so dup2 sends standard output there; the flush comes first, so that text already
    // buffered goes to the old destination.
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          WorkingList_create(policy);
        },
        testing::ExitedWithCode(4), "Invalid picking policy");
  }
}

}  // namespace
