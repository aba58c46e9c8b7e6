/*
 * Runs the self-check routines of three list classes and compares their output with fixed text.
 * NodeList_test prints to standard output, which gtest captures, while the other two write to the
 * output stream of a stream manager that points at a capture file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/DLlist.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "teld_test_capture.h"

namespace {

TEST(ListSelfCheckTest, ChecksRunAndReportOnTheirStreams) {
  testing::internal::CaptureStdout();
  NodeList_test();
  std::string sorted = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sorted,
            "BEGIN TEST 001\n0 1 1 2 \nEND TEST 001\n"
            "BEGIN TEST 001\n\nEND TEST 001\n"
            "BEGIN TEST 001\n1 \nEND TEST 001\n"
            "BEGIN TEST 001\n1 2 3 4 \nEND TEST 001\n"
            "BEGIN TEST 001\n1 2 3 4 \nEND TEST 001\n");

  MarvoEnv_ptr env = MarvoEnv_create();
  StreamMgr_ptr streams = StreamMgr_create();
  TeldCapture out;
  StreamMgr_set_output_stream(streams, out.file());
  // olist_testing_function receives only the environment, so the stream manager has to be stored
  // there before the call.
  MarvoEnv_set_value(env, ENV_STREAM_MANAGER, streams);
  olist_testing_function(env);
  dl_list_testing_function(streams);
  // Text may still sit in a buffer, so it is flushed before the capture is read.
  StreamMgr_flush_streams(streams);
  EXPECT_EQ(out.text(),
            "TESTING Olist class : in process ....\n"
            "TESTING Olist class : DONE\n"
            "TESTING DLlist class : in process ....\n"
            "TESTING DLlist class : DONE\n");
  StreamMgr_reset_output_stream(streams);
  StreamMgr_destroy(streams);
  MarvoEnv_destroy(env);
}

}  // namespace
