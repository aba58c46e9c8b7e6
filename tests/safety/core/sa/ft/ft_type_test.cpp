// The fault-tree type: chunked input lists, predicates, search, leaves,
// canonical order, copy and release, whole names, and the drawing support.
#include <algorithm>
#include <set>
#include <string>

#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/ft/ft_fixture.h"
#include "teld_test_seeds.h"

TEST_F(FtTest, ListGrowsByChunksOfTwenty) {
  ft_list_ptr list = ft_list_init();
  EXPECT_TRUE(ft_list_is_empty(list));
  EXPECT_EQ(ft_list_get_size(list), 0);
  std::vector<FaultTree_ptr> nodes;
  // No tree holds these nodes, so each one is handed to own by itself. The lists below merely
  // refer to them.
  for (int i = 0; i < 45; ++i) nodes.push_back(own(leaf(ft_num("e", i))));
  for (int i = 0; i < 20; ++i) ft_list_cons(nodes[i], list);
  EXPECT_EQ(ft_list_get_size(list), 20);
  // Twenty nodes just fill the first chunk; the next chunk is not made ahead of need.
  EXPECT_EQ(list->next, nullptr);
  ft_list_cons(nodes[20], list);  // the 21st opens a second chunk
  ASSERT_NE(list->next, nullptr);
  // The new chunk already holds one node while its count is 0, so count is not the number of nodes
  // in a chunk.
  EXPECT_EQ(list->next->count, 0);
  EXPECT_EQ(ft_list_get(list, 20), nodes[20]);
  for (int i = 21; i < 45; ++i) ft_list_cons(nodes[i], list);
  EXPECT_EQ(ft_list_get_size(list), 45);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(ft_list_get(list, i), nodes[i]);
  // Index 41 lies in the third chunk, at slot 1 (41 - 2 * 20), so the call has to follow the chain
  // twice.
  ft_list_set_child(list, 41, nodes[0]);
  EXPECT_EQ(ft_list_get(list, 41), nodes[0]);

  // Found by name across chunks, whatever the object.
  FaultTree_ptr namesake = own(leaf("e25", "another description"));
  EXPECT_EQ(ft_list_find(list, namesake), 25);
  EXPECT_EQ(ft_list_find(list, own(leaf("absent"))), -1);

  ft_list_ptr target = ft_list_init();
  ft_list_cons(nodes[0], target);
  // Appends the nodes of the first list to the second and returns how many were added, not the new
  // size, which is 46.
  EXPECT_EQ(ft_list_concat(list, target), 45);
  EXPECT_EQ(ft_list_get_size(target), 46);
  // The target began with one node, so all appended ones are shifted by one: index 45 holds node
  // 44.
  EXPECT_EQ(ft_list_get(target, 45), nodes[44]);
  // Both lists refer to the same nodes. Destroying a list leaves its nodes alone, or the second
  // call would meet released ones.
  ft_list_destroy(list);
  ft_list_destroy(target);
}

TEST_F(FtTest, ListIndexOutsideTheListIsInvalidCode) {
  ft_list_ptr list = ft_list_init();
  // 21 nodes make two chunks, with index 20 as the last valid one.
  for (int i = 0; i < 21; ++i) ft_list_cons(own(leaf(ft_num("e", i))), list);
  // Past the last used slot of the last chunk, past the chain, negative.
  for (int i : {21, 40, -1}) {
    // Each call ends its own child process, so the list is intact for the next index.
    EXPECT_EXIT(ft_list_get(list, i), testing::ExitedWithCode(4), "reached invalid code") << i;
  }
  EXPECT_EXIT(ft_list_set_child(list, 21, nullptr), testing::ExitedWithCode(4), "reached invalid code");
  // An empty list has a first chunk but no valid index, not even 0.
  EXPECT_EXIT(ft_list_get(ft_list_init(), 0), testing::ExitedWithCode(4), "reached invalid code");
  ft_list_destroy(list);
}

TEST_F(FtTest, ConstructorsAndPredicates) {
  FaultTree_ptr e = own(ft_make_leaf(env, "E", "d", "x = 1", "TRUE"));
  EXPECT_EQ(ft_get_type(e), FT_TYPE_BASIC);
  EXPECT_EQ(ft_get_page(e), FT_PAGE_BUILT);
  // -1.0 stands for a probability that is not set; the latent probability uses the same mark.
  EXPECT_EQ(ft_get_prob(e), -1.0);
  EXPECT_STREQ(ft_get_marvo_node(e), "x = 1");
  EXPECT_STREQ(ft_get_marvo_value(e), "TRUE");
  EXPECT_FALSE(ft_is_latent(e));
  EXPECT_EQ(ft_get_latent_prob(e), -1.0);
  EXPECT_TRUE(ft_is_leaf(e) && ft_is_terminal(e));
  // There is no separate latent flag to keep in step: setting a latent probability makes the event
  // latent, and setting it back to -1.0 undoes that.
  ft_set_latent_prob(e, 0.3);
  EXPECT_TRUE(ft_is_latent(e));
  ft_set_latent_prob(e, -1.0);
  EXPECT_FALSE(ft_is_latent(e));

  FaultTree_ptr blank = own(ft_init(env));
  EXPECT_EQ(ft_get_type(blank), FT_TYPE_NONE);
  EXPECT_EQ(ft_get_page(blank), FT_PAGE_NONE);
  ASSERT_NE(blank->coords, nullptr);
  // The coordinate area exists from the start and is zeroed to its last slot, so points can be
  // added without further setup.
  EXPECT_EQ(blank->coords->slots[FT_COORD_SLOTS - 1].x, 0);

  FaultTree_ptr t = ft_make_true_leaf(env);
  FaultTree_ptr f = ft_make_false_leaf(env);
  EXPECT_TRUE(ft_is_true_leaf(t) && !ft_is_false_leaf(t));
  EXPECT_TRUE(ft_is_false_leaf(f) && !ft_is_true_leaf(f));
  // The constant is a gate of type NULL with the true leaf as its one input. The predicates on the
  // leaf and on the gate are separate functions.
  FaultTree_ptr yes = own(gate(FT_TYPE_NULL, "T", {t}));
  FaultTree_ptr no = own(gate(FT_TYPE_NULL, "F", {f}));
  EXPECT_TRUE(ft_is_true(yes) && !ft_is_false(yes));
  EXPECT_TRUE(ft_is_false(no) && !ft_is_true(no));
  ft_add_child(yes, leaf("more"));  // a second child: no longer the constant
  EXPECT_FALSE(ft_is_true(yes));
  EXPECT_TRUE(ft_has_children(yes));
  // A gate may be made without any input list; adding the first child then supplies one.
  FaultTree_ptr bare = own(ft_make_or(env, "G", "g", nullptr));
  EXPECT_FALSE(ft_has_children(bare));
  ft_add_child(bare, leaf("x"));
  EXPECT_EQ(ft_child_names(bare), std::vector<std::string>{"x"});
  ft_set_page(bare, FT_PAGE_OWN);
  // The gate has a child and is still terminal, because it is marked as having a page of its own.
  EXPECT_TRUE(ft_is_terminal(bare));
}

TEST_F(FtTest, TypeNames) {
  const char* names[] = {"BASIC", "AND", "PAND", "OR", "NULL"};
  // Type codes start at 1 and the array at 0, hence the shift. The codes 0 and 6 tested below lie
  // just outside the valid range.
  for (std::uint32_t type = 1; type <= 5; ++type) EXPECT_STREQ(ft_type2string(env, type), names[type - 1]);
  EXPECT_EXIT(ft_type2string(env, 6), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(ft_type2string(env, 0), testing::ExitedWithCode(4), "reached invalid code");
}

// Names are kept whole: two long names that differ only after 1023 bytes
// stay two events.
TEST_F(FtTest, LongNamesStayWholeAndDistinct) {
  const std::string stem(2000, 'n');
  FaultTree_ptr a = leaf(stem + "A", std::string(1500, 'd'));
  FaultTree_ptr b = leaf(stem + "B");
  EXPECT_EQ(std::string(ft_get_name(a)).size(), 2001u);
  EXPECT_EQ(std::string(ft_get_desc(a)).size(), 1500u);
  FaultTree_ptr top = own(gate(FT_TYPE_AND, "G", {a, b}));
  ft_list_ptr leaves = ft_get_leaves(top);
  ASSERT_EQ(ft_list_get_size(leaves), 2);
  // Leaves are gathered once per name. Were names compared by their first 1023 bytes alone, b
  // would count as a repeat of a and be missing here.
  EXPECT_EQ(ft_list_get(leaves, 1), b);
  ft_list_destroy(leaves);
  EXPECT_EQ(ft_search_by_name(top, (stem + "B").c_str()), b);
  // A prefix of the name is not a match, even at a length where a cut-off copy would equal it.
  EXPECT_EQ(ft_search_by_name(top, stem.substr(0, 1023).c_str()), nullptr);
}

TEST_F(FtTest, SearchLeavesAndPages) {
  // OR(AND(a, x), AND(x', b)) with x and x' two objects of one name.
  FaultTree_ptr x = leaf("x");
  // A second object with the name of x but another description, to show that the name decides what
  // counts as a repeat.
  FaultTree_ptr x2 = leaf("x", "same name");
  FaultTree_ptr g1 = gate(FT_TYPE_AND, "G1", {leaf("a"), x});
  FaultTree_ptr g2 = gate(FT_TYPE_AND, "G2", {x2, leaf("b")});
  ft_set_page(g2, FT_PAGE_OWN);
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "TOP", {g1, g2}));
  ft_list_ptr leaves = ft_get_leaves(top);
  std::vector<std::string> names;
  for (int i = 0; i < ft_list_get_size(leaves); ++i) names.push_back(ft_get_name(ft_list_get(leaves, i)));
  // Leaves come in walk order, left to right, and the second x is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "x", "b"}));
  EXPECT_EQ(ft_list_get(leaves, 1), x);  // the first occurrence stays
  ft_list_destroy(leaves);

  FaultTree_ptr single = own(leaf("alone"));
  // A basic event as root is its own single leaf, so the result is not empty.
  leaves = ft_get_leaves(single);
  ASSERT_EQ(ft_list_get_size(leaves), 1);
  EXPECT_EQ(ft_list_get(leaves, 0), single);
  ft_list_destroy(leaves);

  // Of two nodes with one name the first in walk order is returned.
  EXPECT_EQ(ft_search_by_name(top, "x"), x);
  EXPECT_EQ(ft_search_by_name(top, "G2"), g2);
  EXPECT_EQ(ft_search_by_name(top, "none"), nullptr);
  EXPECT_EQ(ft_search_by_name(nullptr, "x"), nullptr);

  ft_list_ptr pages = ft_list_init();
  // Fills a list that the caller made and must destroy. Only g2 was given a page of its own, so it
  // is the only entry.
  ft_make_list_of_pages(top, pages);
  ASSERT_EQ(ft_list_get_size(pages), 1);
  EXPECT_EQ(ft_list_get(pages, 0), g2);
  ft_list_destroy(pages);
}

TEST_F(FtTest, CompareAndOrder) {
  FaultTree_ptr a = leaf("na", "a");
  FaultTree_ptr b = leaf("nb", "b");
  // Both gates over the same two events: the tree is released from the top.
  FaultTree_ptr pand = gate(FT_TYPE_PAND, "P", {b, a});
  FaultTree_ptr and_gate = gate(FT_TYPE_AND, "A", {b, a});
  // Only the common top is handed over, as a and b hang under both gates and must be released
  // once.
  own(gate(FT_TYPE_OR, "both", {pand, and_gate}));
  ft_order(pand);
  ft_order(and_gate);
  // The order of inputs has a meaning in a PAND gate, so ft_order leaves it alone. The AND gate
  // below has the same inputs and is sorted.
  EXPECT_EQ(ft_child_names(pand), (std::vector<std::string>{"nb", "na"}));
  EXPECT_EQ(ft_child_names(and_gate), (std::vector<std::string>{"na", "nb"}));

  // Type first, whatever the children; then the number of inputs; then the
  // inputs in order. Events compare by description only.
  FaultTree_ptr or_gate = own(gate(FT_TYPE_OR, "O", {leaf("z")}));
  // The OR gate is greater although it has one input against two: the type decides before the size
  // is looked at.
  EXPECT_GT(ft_cmp(or_gate, and_gate), 0);
  EXPECT_LT(ft_cmp(a, and_gate), 0);
  EXPECT_EQ(ft_cmp(own(leaf("n1", "same")), own(leaf("n2", "same"))), 0);
  FaultTree_ptr and1 = own(gate(FT_TYPE_AND, "A1", {leaf("c")}));
  // One input sorts before two, although "c" would come after "a" if the inputs were compared
  // first.
  EXPECT_LT(ft_cmp(and1, and_gate), 0);
  FaultTree_ptr and2 = own(gate(FT_TYPE_AND, "A2", {leaf("x", "a"), leaf("y", "c")}));
  // Type and size are equal and so are the first inputs, "a" and "a", so the second pair decides:
  // "c" against "b". This needs and_gate in sorted order, which the earlier ft_order call gave it.
  EXPECT_GT(ft_cmp(and2, and_gate), 0);

  // Bottom up: the inner gates are sorted before the outer one compares them.
  FaultTree_ptr inner1 = gate(FT_TYPE_AND, "I1", {leaf("q", "d"), leaf("p", "c")});
  FaultTree_ptr inner2 = gate(FT_TYPE_AND, "I2", {leaf("s", "e"), leaf("r", "b")});
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "T", {inner1, leaf("k", "z"), inner2}));
  ft_order(top);
  // k comes first as a basic event, in spite of its description "z". Sorted inside, I1 starts with
  // "c" and I2 with "b", so I2 goes first. Compared unsorted, "d" against "e" would have put I1
  // first.
  EXPECT_EQ(ft_child_names(top), (std::vector<std::string>{"k", "I2", "I1"}));
  EXPECT_EQ(ft_child_names(inner1), (std::vector<std::string>{"p", "q"}));

  FaultTree_ptr broken = own(gate(FT_TYPE_AND, "B", {leaf("u")}));
  // An invalid type in a child must be noticed by each function that walks the tree, not just at
  // the root.
  ft_set_type(ft_list_get(ft_get_children(broken), 0), 7);
  EXPECT_EXIT(ft_order(broken), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(ft_cmp(broken, broken), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(ft_copy(env, broken), testing::ExitedWithCode(4), "reached invalid code");
  // The exit is expected from ft_get_leaves; the outer call is there to take its result.
  EXPECT_EXIT(ft_list_destroy(ft_get_leaves(broken)), testing::ExitedWithCode(4), "reached invalid code");
  ft_set_type(ft_list_get(ft_get_children(broken), 0), FT_TYPE_BASIC);
}

// Ordering is canonical: any shuffle of the inputs (outside PAND gates)
// gives the same tree.
TEST_F(FtTest, OrderIsCanonicalOnRandomTrees) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FT_ORDER_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    FtRandomTree t = ft_random_tree(env, seed, 600);
    own_random(t);
    // Copied before the original is sorted, so the two sides start from the same unsorted order.
    // The copy shares no nodes with the original, so the shuffle cannot disturb it.
    FaultTree_ptr copy = own(ft_copy(env, t.root));
    ft_order(t.root);
    std::mt19937 rng(seed);
    // Shuffle the copy's non-PAND lists, then order it too.
    std::vector<FaultTree_ptr> work{copy};
    while (!work.empty()) {
      FaultTree_ptr n = work.back();
      work.pop_back();
      if (ft_get_children(n) == nullptr) continue;
      std::vector<FaultTree_ptr> kids;
      for (int i = 0; i < ft_list_get_size(ft_get_children(n)); ++i) kids.push_back(ft_list_get(ft_get_children(n), i));
      // The list of a PAND gate keeps its order, since ft_order would not restore it and the
      // comparison would fail. Its children are still visited and shuffled inside.
      if (ft_get_type(n) != FT_TYPE_PAND) std::shuffle(kids.begin(), kids.end(), rng);
      // The same nodes go back into the same slots in another order, so none is lost or doubled.
      for (size_t i = 0; i < kids.size(); ++i) ft_list_set_child(ft_get_children(n), i, kids[i]);
      for (FaultTree_ptr k : kids) work.push_back(k);
    }
    ft_order(copy);
    // Zero means equal by type, size and event descriptions; names play no part in it.
    EXPECT_EQ(ft_cmp(t.root, copy), 0) << "seed " << seed;
    // Sorted: every non-PAND list ascends.
    work = {t.root};
    while (!work.empty()) {
      FaultTree_ptr n = work.back();
      work.pop_back();
      if (ft_get_children(n) == nullptr) continue;
      const int size = ft_list_get_size(ft_get_children(n));
      for (int i = 0; i < size; ++i) {
        work.push_back(ft_list_get(ft_get_children(n), i));
        if (i > 0 && ft_get_type(n) != FT_TYPE_PAND) {
          // Comparing neighbours is enough, since an ascending order carries over from pair to
          // pair.
          EXPECT_LE(ft_cmp(ft_list_get(ft_get_children(n), i - 1), ft_list_get(ft_get_children(n), i)), 0);
        }
      }
    }
  }
}

TEST_F(FtTest, CopyFreeAndRelease) {
  FaultTree_ptr e = leaf("e");
  ft_set_prob(e, 0.25);
  ft_set_latent_prob(e, 0.5);
  ft_list_ptr many = ft_list_init();
  // 25 references fill one chunk and start a second, which the ft_free step below relies on.
  for (int i = 0; i < 25; ++i) ft_list_cons(e, many);  // one node, 25 references
  FaultTree_ptr g = ft_make_or(env, "G", "g", many);
  FaultTree_ptr top = gate(FT_TYPE_AND, "TOP", {g, g, leaf("f")});

  FaultTree_ptr copy = ft_copy(env, top);
  std::set<FaultTree_ptr> originals{top, g, e};
  std::vector<FaultTree_ptr> work{copy};
  int nodes = 0;
  while (!work.empty()) {
    FaultTree_ptr n = work.back();
    work.pop_back();
    ++nodes;
    // The copy must not refer to a single original node, or releasing both trees would release
    // that node twice.
    EXPECT_EQ(originals.count(n), 0u);
    // Page marks are not carried over by the copy, while probabilities and the latent state are.
    EXPECT_EQ(ft_get_page(n), FT_PAGE_NONE);
    EXPECT_NE(n->coords, nullptr);
    if (std::string(ft_get_name(n)) == "e") {
      EXPECT_EQ(ft_get_prob(n), 0.25);
      EXPECT_TRUE(ft_is_latent(n));
      EXPECT_EQ(ft_get_latent_prob(n), 0.5);
    }
    for (int i = 0; ft_get_children(n) != nullptr && i < ft_list_get_size(ft_get_children(n)); ++i)
      work.push_back(ft_list_get(ft_get_children(n), i));
  }
  // TOP counts 1, each of the two copies of G has itself and 25 events, which makes 2 * 26, and f
  // adds 1: 54 nodes in all.
  EXPECT_EQ(nodes, 1 + 2 * 26 + 1);  // the copy unfolds the sharing
  EXPECT_EQ(ft_cmp(copy, top), 0);

  // ft_free drops the chunks after the first and the handle; the node stays.
  FaultTree_ptr handle = g;
  // Takes the address of the handle so that it can set it to null. The separate variable keeps g
  // usable for the check that follows.
  ft_free(&handle);
  EXPECT_EQ(handle, nullptr);
  // The five references in the second chunk are gone and the first chunk's 20 remain, so e is
  // still reachable when the tree is destroyed.
  EXPECT_EQ(ft_list_get_size(ft_get_children(g)), 20);
  // Whole trees go, shared nodes once (the sanitizer build checks for leaks
  // and double releases).
  ft_destroy_tree(top);
  // The copy has nodes of its own and needs its own release.
  ft_destroy_tree(copy);
}

TEST_F(FtTest, Printers) {
  FaultTree_ptr n = own(ft_init(env));
  // The setters return the node, which lets the calls be nested; the innermost one runs first.
  ft_set_type(ft_set_desc(ft_set_name(n, "N"), "the node"), FT_TYPE_OR);
  ft_add_point_coordarr(n, ft_point{3, 4});
  ft_add_point_coordarr(n, ft_point{5, 6});
  ft_add_child(n, leaf("e"));
  // The root is level 1 and each level down is indented further. Filled points are printed for N,
  // and the leaf, which has none, prints no coordinates.
  ft_print_tree_preorder(n);
  EXPECT_EQ(output(),
            "Printing tree...\n"
            "   >>> Level 1\n"
            "Node:\n  name:        N\n  description: the node\n  type         OR\n\n"
            "  coord.x       3\n  coord.y       4\n  coord.x       5\n  coord.y       6\n"
            "     >>> Level 2\n"
            "Node:\n  name:        e\n  description: e\n  type         BASIC\n\n"
            "...done!\n\n");
}

TEST_F(FtTest, PointsBoxesAndDeletion) {
  // The second point is the reference. Sideways a distance of 7 is accepted and 8 refused; in y a
  // difference of 1 to 14 is seen to pass, and 0 and 15 fail.
  EXPECT_TRUE(check_neighbour(ft_point{17, 21}, ft_point{10, 20}));
  EXPECT_FALSE(check_neighbour(ft_point{18, 21}, ft_point{10, 20}));  // 7.5 away or more
  EXPECT_TRUE(check_neighbour(ft_point{3, 34}, ft_point{10, 20}));
  EXPECT_FALSE(check_neighbour(ft_point{10, 35}, ft_point{10, 20}));
  EXPECT_FALSE(check_neighbour(ft_point{10, 20}, ft_point{10, 20}));  // y must lie above cy

  FaultTree_ptr n = own(ft_init(env));
  ft_set_type(n, FT_TYPE_AND);
  ft_add_point_coordarr(n, ft_point{1, 1});
  ft_add_point_coordarr(n, ft_point{2, 2});
  ft_add_point_coordarr(n, ft_point{1, 1});  // already there
  ft_add_point_coordarr(n, ft_point{3, 3});
  EXPECT_EQ(ft_search_point_leaf(n, ft_point{2, 2}).x, 2);
  // A miss is reported as a point with x 0, the same value that an unused slot has.
  EXPECT_EQ(ft_search_point_leaf(n, ft_point{4, 4}).x, 0);
  // Deleting closes the gap: slots 1, 2, 3 become 2, 3, 0. The node is returned on success and
  // null if the point is absent.
  EXPECT_EQ(ft_delete_point_coordarr(n, ft_point{1, 1}), n);
  EXPECT_EQ(n->coords->slots[0].x, 2);
  EXPECT_EQ(n->coords->slots[1].x, 3);
  EXPECT_EQ(n->coords->slots[2].x, 0);
  // The second deletion finds nothing, which also shows that the repeated point was not stored
  // twice.
  EXPECT_EQ(ft_delete_point_coordarr(n, ft_point{1, 1}), nullptr);

  // A full area refuses the 201st point instead of writing past it.
  FaultTree_ptr full = own(ft_init(env));
  ft_set_type(full, FT_TYPE_BASIC);
  // Starts at 1, since a zero x reads as an unused slot.
  for (int i = 1; i <= FT_COORD_SLOTS; ++i) ft_add_point_coordarr(full, ft_point{i, i});
  EXPECT_EQ(full->coords->slots[FT_COORD_SLOTS - 1].x, FT_COORD_SLOTS);
  // The search for an equal point comes before the check for room, so a point already present is
  // accepted even when the area is full.
  EXPECT_EQ(ft_add_point_coordarr(full, ft_point{5, 5}), full);  // present: nothing to do
  EXPECT_EXIT(ft_add_point_coordarr(full, ft_point{500, 500}), testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EQ(ft_delete_point_coordarr(full, ft_point{1, 1}), full);
  // After the shift the last slot must be cleared, or the last point would be there twice.
  EXPECT_EQ(full->coords->slots[FT_COORD_SLOTS - 1].x, 0);

  // Search and deletion by point: c1 and c2 under n, c2 at (100, 100).
  FaultTree_ptr c1 = ft_init(env);
  ft_set_type(c1, FT_TYPE_BASIC);
  ft_add_point_coordarr(c1, ft_point{50, 50});
  FaultTree_ptr c2 = ft_init(env);
  ft_set_type(c2, FT_TYPE_BASIC);
  ft_add_point_coordarr(c2, ft_point{100, 100});
  ft_add_child(ft_add_child(n, c1), c2);
  // Relative to c2 the hit is 1 to the side and 5 up, within reach, while c1 at (50, 50) is far
  // off.
  const ft_point hit{101, 105};
  EXPECT_EQ(ft_search_by_point(n, hit), nullptr);  // page 0: children are not searched
  ft_set_page(n, FT_PAGE_BUILT);
  EXPECT_EQ(ft_search_by_point(n, hit), c2);
  // The result is null although c2 was taken out, so success is read from the child count below.
  EXPECT_EQ(ft_delete(nullptr, n, hit), nullptr);
  EXPECT_EQ(ft_child_names(n).size(), 1u);
  // Deletion unlinks the node without releasing it, so the test has to hand it over itself.
  own(c2);  // no longer in the tree
  // Clears the points of the whole tree under n, as the check on the child c1 shows.
  ft_set_coordarr(n);
  EXPECT_EQ(c1->coords->slots[0].x, 0);
}
