/*
 * Checks the exact text that the list, set and graph containers print, separators and line ends
 * included. Each case passes a lambda to printed, which supplies a FILE and returns what was
 * written to it. Members are NUMBER nodes from the fixture's node manager, printed either by the
 * container itself or by the print_tagged callback.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/node/node_env_fixture.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeGraph.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"
#include "teld_test_capture.h"

namespace {

class ContainerPrintTest : public NodeEnvTest {
 protected:
  node_ptr number(int i) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil); }

  // Runs fn on a temporary file and returns what it wrote.
  template <typename Fn>
  std::string printed(Fn fn) {
    return teld_written_text(fn);
  }
};

// The prefix arrives through arg, so passing "#" turns node 3 into "#3".
void print_tagged(FILE* f, void* member, void* arg) {
  std::fprintf(f, "%s%d", static_cast<const char*>(arg), node_get_int(static_cast<node_ptr>(member)));
}

TEST_F(ContainerPrintTest, ListsAndSetsPrintTheirNodes) {
  NodeList_ptr nl = NodeList_create();
  Olist_ptr ol = Olist_create();
  Slist_ptr sl = Slist_create();
  for (int i = 1; i <= 3; ++i) {
    NodeList_append(nl, number(i));
    Olist_append(ol, number(i));
    Slist_push(sl, number(i));
  }
  EXPECT_EQ(printed([&](FILE* f) { NodeList_print_nodes(nl, wff(), f); }), "1 2 3 ");
  EXPECT_EQ(printed([&](FILE* f) { Olist_print_node(ol, wff(), f); }), "1, 2, 3");
  // Pushing puts a node at the front, so the last one, 3, is printed first, whereas the two
  // appended lists keep 1, 2, 3.
  EXPECT_EQ(printed([&](FILE* f) { Slist_print(sl, wff(), nullptr, f, nullptr); }), "3\n2\n1\n");
  char tag[] = "#";
  EXPECT_EQ(printed([&](FILE* f) { Slist_print(sl, nullptr, print_tagged, f, tag); }), "#3\n#2\n#1\n");

  Set_t s = Set_AddMember(Set_AddMember(Set_MakeEmpty(), number(4)), number(2));
  EXPECT_EQ(printed([&](FILE* f) { Set_PrintSet(wff(), f, s, nullptr, nullptr); }), "{4, 2}");
  EXPECT_EQ(printed([&](FILE* f) { Set_PrintSet(wff(), f, s, print_tagged, tag); }), "{#4, #2}");
  EXPECT_EQ(printed([&](FILE* f) { Set_PrintSet(wff(), f, nullptr, nullptr, nullptr); }), "{}");
  Set_ReleaseSet(s);
  NodeList_destroy(nl);
  Olist_destroy(ol);
  Slist_destroy(sl);
}

TEST_F(ContainerPrintTest, NodeGraphPrintsLiveNodesAndTheRemovedSet) {
  NodeGraph_ptr g = NodeGraph_create();
  Set_t children = Set_AddMember(Set_AddMember(Set_MakeEmpty(), number(2)), number(3));
  NodeGraph_add_children(g, number(1), children);
  Set_t removed = Set_AddMember(Set_MakeEmpty(), number(3));
  NodeGraph_remove_nodes(g, removed);
  // Node 3 was removed, so it vanishes from the children of 1 and has no line of its own. Node 2
  // gets a line although it was only ever given as a child.
  EXPECT_EQ(printed([&](FILE* f) { NodeGraph_print(g, wff(), f); }), "1 ==> {2}\n2 ==> {}\nRemoved nodes are:\n{3}\n");
  Set_ReleaseSet(children);
  Set_ReleaseSet(removed);
  NodeGraph_destroy(g);
}

}  // namespace
