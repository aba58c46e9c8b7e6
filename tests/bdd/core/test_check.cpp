// Consistency checks, heap profile and the group printer of the manager.
#include <cstdio>
#include <string>

#include "bdxFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {}  // namespace

// Runs the manager's checks and printers on sound diagrams and on ones damaged on purpose, and
// compares both the return codes and the exact text. Messages written to the manager's own streams
// go to capture objects, while text on the process's standard output is caught by GoogleTest. A
// test that damages a reference count or a key counter repairs it before it ends, so the manager
// is consistent again afterwards. The manager's streams are also set back before the capture
// objects go out of scope, because the manager would otherwise keep a stream whose owner is gone.
TEST_F(BdxTest, FreshManagerPassesTheChecks) {
  dd = newManager(3);
  TeldCapture err;
  Bdx_SetStderr(dd, err.file());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  std::fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Average length of non-empty lists = ", 0), 0u);
  // The first newline is also the last character, so both checks together print a single line.
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_EQ(err.text(), "");
  Bdx_SetStderr(dd, stderr);
}

TEST_F(BdxTest, DebugCheckFindsAMissingReference) {
  dd = newManager(3);
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 2));
  Bdx_Ref(f);
  DiagramNode* g = Bdx_bddOr(dd, Bdx_ReadVars(dd, 0), f);
  Bdx_Ref(g);
  // Two releases of f, which g points to: one too many.
  Bdx_Deref(f);
  // The node held two counts, the test's own and the arc from g. After both are dropped it reads 0
  // while g still points to it.
  Bdx_Deref(f);
  TeldCapture err;
  TeldCapture out;
  Bdx_SetStderr(dd, err.file());
  Bdx_SetStdout(dd, out.file());
  EXPECT_EQ(Bdx_DebugCheck(dd), 1);
  std::string errText = err.text();
  std::string outText = out.text();
  char expected[200];
  // The message shows the node's address, so a complement mark on the edge has to come off first.
  DiagramNode* F = Bdx_Regular(f);
  std::snprintf(expected, sizeof expected, "ref count error at node 0x%lx, count = 1, id = 1, ref = 0, ",
                static_cast<unsigned long>(bdxWord(F)));
  EXPECT_NE(errText.find(expected), std::string::npos) << errText;
  std::snprintf(expected, sizeof expected, "parent is at 0x%lx, id = 0, ",
                static_cast<unsigned long>(bdxWord(Bdx_Regular(g))));
  EXPECT_EQ(outText.rfind(expected, 0), 0u) << outText;
  Bdx_SetStderr(dd, stderr);
  Bdx_SetStdout(dd, stdout);
  Bdx_Ref(f);
  Bdx_Ref(f);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
}

TEST_F(BdxTest, CheckKeysReportsWrongCounters) {
  dd = newManager(3);
  TeldCapture err;
  Bdx_SetStderr(dd, err.file());
  // The subtable counter and the total go up together, so they still agree with each other and the
  // only report is the one for table 1.
  dd->subtables[1].keys++;
  dd->keys++;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Bdx_CheckKeys(dd), 1);
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.text(), "Wrong number of keys found in unique table 1 (difference=1)\n");
  dd->subtables[1].keys--;
  dd->keys--;
  Bdx_SetStderr(dd, stderr);
}

TEST_F(BdxTest, HeapProfileOfLeavesOnly) {
  dd = newManager(0);
  TeldCapture err;
  Bdx_SetStderr(dd, err.file());
  EXPECT_EQ(bdxHeapProfile(dd), 1);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "*** DD heap profile for 0x%lx ***\nconst:     4 nodes\n"
                "Summary: 1 tables, 1 non-empty, largest: 2147483647 (with 4 nodes)\n",
                static_cast<unsigned long>(bdxWord(dd)));
  EXPECT_EQ(err.text(), expected);
  Bdx_SetStderr(dd, stderr);
}

TEST_F(BdxTest, PrintVarGroupsUsesCurrentLevels) {
  dd = newManager(4);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 0, 2, MTR_TERMINAL), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 2, 2, MTR_TERMINAL), nullptr);
  ::testing::internal::CaptureStdout();
  bdxPrintVarGroups(dd, Bdx_ReadTree(dd), 0, 0);
  // The two calls differ in the last argument alone and the expected text holds one tree, so just
  // one of them may print.
  bdxPrintVarGroups(dd, Bdx_ReadTree(dd), 0, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(0(0,1|)(2,3|)3)\n");
  const std::string printed = teld_written_text([&](std::FILE* fp) { bdxPrintNode(Bdx_ReadVars(dd, 2), fp); });
  char expected[200];
  DiagramNode* x = Bdx_ReadVars(dd, 2);
  std::snprintf(expected, sizeof expected, "       node 0x%lx, id = 2, ref = 1, then = 0x%lx, else = 0x%lx\n",
                static_cast<unsigned long>(bdxWord(x)), static_cast<unsigned long>(bdxWord(x->T)),
                static_cast<unsigned long>(bdxWord(x->E)));
  EXPECT_EQ(printed, expected);
}
