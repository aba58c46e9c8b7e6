/*
 * Checks the output layer from the bottom up: indentation and directive handling in OStream, the
 * node-aware printf variants, then the stream manager, scoped redirection and the logger. Most
 * tests print into a TeldCapture and compare its whole text. The others look at descriptors, to
 * see which files get closed, or run in a child process that is expected to exit. Who closes a
 * file is a recurring concern: a stream closes the file it is moved away from, except for the
 * standard ones, so a borrowed file has to be detached first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/utils_io.h"
#include "helpers.h"

namespace {

// Only EBADF means that the descriptor is closed; any other failure of fcntl still counts as open.
bool fd_is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(OStream, IndentsEveryLineStartInSplitModeOnlyTheFirstOtherwise) {
  struct Case {
    bool split;
    const char* fmt;
    const char* expected;
    // Whether the next print would begin with indentation, which holds exactly when the text ended
    // in a newline.
    bool at_line_start_after;
  };
  // Indent size 2 gives four spaces, two per step. In split mode the empty line in the middle of
  // "a\n\nb" gets them too; otherwise only the start of the whole text does.
  const Case cases[] = {
      {true, "a\n\nb", "    a\n    \n    b", false},
      {false, "a\n\nb", "    a\n\nb", false},
      {true, "a\n", "    a\n", true},
      {false, "a\n", "    a\n", true},
      {true, "100%% done\n", "    100% done\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    TeldCapture t;
    OStream_ptr s = OStream_create(t.file());
    OStream_set_indent_size(s, 2);
    OStream_set_split_newline(s, c.split);
    OStream_printf(s, c.fmt);
    EXPECT_EQ(t.text(), c.expected);
    EXPECT_EQ(s->at_line_start, c.at_line_start_after);
    OStream_destroy_safe(s);
  }
}

TEST(OStream, ContinuesAnOpenLineAndLeavesDirectiveTextAlone) {
  TeldCapture t;
  OStream_ptr s = OStream_create(t.file());
  // One step of indentation, which is two spaces in the expected text.
  OStream_inc_indent_size(s);
  OStream_printf(s, "x=");
  OStream_printf(s, "%d\n", 5);         // same line: no indentation
  // Splitting looks at newlines in the format only, so the q that comes from the argument starts
  // at column 0.
  OStream_printf(s, "[%s]\n", "p\nq");  // newline inside an argument
  // If the empty format already wrote the indentation, "end" would be shifted by two spaces
  // although the indent is back to 0 by then.
  OStream_printf(s, "");                // empty format: no indentation yet
  OStream_dec_indent_size(s);
  OStream_printf(s, "end\n");
  EXPECT_EQ(t.text(), "  x=5\n  [p\nq]\nend\n");
  OStream_destroy_safe(s);
}

TEST(OStream, DirectivesFetchOneArgumentOfTheirOwnType) {
  TeldCapture t;
  OStream_ptr s = OStream_create(t.file());
  // Each directive must fetch exactly its own type, or all later values would be misread. The
  // short forms get an int and are narrowed when printed: 300 as %hhd gives 44, and 0x12345 as %hx
  // gives 2345.
  const char* fmt = "%d|%-4i|%hhd|%hx|%ld|%llu|%zu|%c|%s|%5.2f|%e|%Lg|%o|%X";
  OStream_printf(s, fmt, -7, 42, 300, 0x12345, -5000000000L, 18000000000000000000ULL, (size_t)99, 'z', "str", 3.14159,
                 1e10, (long double)2.5L, 8, 255);
  char expected[256];
  // The C library formats the same arguments, so the expected text follows the platform instead of
  // being written out.
  std::snprintf(expected, sizeof expected, fmt, -7, 42, 300, 0x12345, -5000000000L, 18000000000000000000ULL, (size_t)99,
                'z', "str", 3.14159, 1e10, (long double)2.5L, 8, 255);
  EXPECT_EQ(t.text(), expected);
  // The same text through the node-aware writers.
  char buf[256];
  // A null printer is accepted here because the format has no %N.
  EXPECT_EQ(
      UtilsIO_node_snprintf(nullptr, buf, sizeof buf, fmt, -7, 42, 300, 0x12345, -5000000000L, 18000000000000000000ULL,
                            (size_t)99, 'z', "str", 3.14159, 1e10, (long double)2.5L, 8, 255),
      (int)std::strlen(expected));
  EXPECT_STREQ(buf, expected);
  OStream_destroy_safe(s);
}

// A '*' width or precision is an argument of its own, before the value,
// in both modes and through the node-aware writers.
TEST(OStream, StarWidthsAndPrecisionsTakeTheirArguments) {
  const char* fmt = "[%*d|%-*d|%.*f|%*.*s]\n";
  char expected[64];
  // The arguments pair up as width 5 with 42, left-aligned width 4 with 7, precision 2 with
  // 3.14159, and width 6 plus precision 2 with "abc". The text is "[   42|7   |3.14|    ab]".
  std::snprintf(expected, sizeof expected, fmt, 5, 42, 4, 7, 2, 3.14159, 6, 2, "abc");
  for (bool split : {true, false}) {
    TeldCapture t;
    OStream_ptr s = OStream_create(t.file());
    OStream_set_split_newline(s, split);
    OStream_printf(s, fmt, 5, 42, 4, 7, 2, 3.14159, 6, 2, "abc");
    EXPECT_EQ(t.text(), expected) << (split ? "split" : "whole");
    OStream_destroy_safe(s);
  }
  char buf[64];
  UtilsIO_node_snprintf(nullptr, buf, sizeof buf, fmt, 5, 42, 4, 7, 2, 3.14159, 6, 2, "abc");
  EXPECT_STREQ(buf, expected);
}

TEST(OStream, NodeDirectivePrintsThroughThePrinter) {
  // While this object lives a node is a plain C string, so fake_node("a") prints as "<a>".
  FakeNodePrinter fake;
  TeldCapture t;
  OStream_ptr s = OStream_create(t.file());
  OStream_set_indent_size(s, 1);
  OStream_nprintf(s, fake_printer(), "%N = %d\n%N\n", fake_node("a"), 3, fake_node("b"));
  EXPECT_EQ(t.text(), "  <a> = 3\n  <b>\n");
  // The last print ended in a newline, so whole-text mode still indents the start of the next one.
  OStream_set_split_newline(s, false);
  OStream_nprintf(s, fake_printer(), "%N;%s\n", fake_node("c"), "d");
  EXPECT_EQ(t.text(), "  <a> = 3\n  <b>\n  <c>;d\n");
  OStream_destroy_safe(s);

  TeldCapture t2;
  // The return value counts the characters written: 3 for "<x>", 1 for the percent sign and 4 for
  // "<yz>".
  EXPECT_EQ(UtilsIO_node_fprintf(fake_printer(), t2.file(), "%N%%%N", fake_node("x"), fake_node("yz")), 8);
  EXPECT_EQ(t2.text(), "<x>%<yz>");
}

TEST(UtilsIO, SnprintfTruncatesButReportsTheWholeLength) {
  FakeNodePrinter fake;
  char buf[6];
  // The full text "<node>-12345" has 12 characters, and that is returned although the buffer holds
  // only 5 and the terminator.
  EXPECT_EQ(UtilsIO_node_snprintf(fake_printer(), buf, sizeof buf, "%N-%d", fake_node("node"), 12345), 12);
  EXPECT_STREQ(buf, "<node");
  // A null buffer of size 0 writes nothing and just measures.
  EXPECT_EQ(UtilsIO_node_snprintf(nullptr, nullptr, 0, "%s", "abc"), 3);
}

TEST(UtilsIO, ParamLenReportsLengthClassAndModifier) {
  struct Case {
    const char* spec;
    int len, type, size;
  };
  // The length runs from the percent sign through the conversion letter, flags, width and
  // precision included. "%-08.3lx rest" gives 8, and the text after the x is ignored.
  const Case cases[] = {
      {"%d", 2, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_DEFAULT},
      {"%-08.3lx rest", 8, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_L},
      {"%llu", 4, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_LL},
      {"%hhi", 4, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_HH},
      {"%hd", 3, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_H},
      {"%zu", 3, UTILS_IO_TYPE_INT, UTILS_IO_SIZE_Z},
      {"%c", 2, UTILS_IO_TYPE_CHAR, UTILS_IO_SIZE_DEFAULT},
      {"%10s", 4, UTILS_IO_TYPE_STRING, UTILS_IO_SIZE_DEFAULT},
      {"%p", 2, UTILS_IO_TYPE_POINTER, UTILS_IO_SIZE_DEFAULT},
      {"%Lf", 3, UTILS_IO_TYPE_DOUBLE, UTILS_IO_SIZE_BIG_L},
      {"%.3G", 4, UTILS_IO_TYPE_DOUBLE, UTILS_IO_SIZE_DEFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    int type = 0, size = 0;
    EXPECT_EQ(UtilsIO_get_param_len(c.spec, &type, &size), c.len);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
  }
}

// Runs only inside EXPECT_EXIT, in a child process that should end during the print.
void print_to_devnull(const char* fmt, bool with_printer) {
  std::FILE* f = std::fopen("/dev/null", "w");
  OStream_ptr s = OStream_create(f);
  if (with_printer) {
    OStream_nprintf(s, fake_printer(), fmt, 1L, 2L);
  } else {
    OStream_printf(s, fmt, 1L, 2L);
  }
}

TEST(OStreamDeathTest, RejectedDirectivesEndTheProgram) {
  struct Case {
    const char* fmt;
    int status;
    const char* message;
  };
  // Directives that cannot be handled exit with status 4. A valid one that is too long for the
  // directive buffer exits with 5.
  const Case cases[] = {
      {"%lc", 4, "reached invalid code"},
      {"%hf", 4, "reached invalid code"},
      {"%ls", 4, "reached invalid code"},
      {"%n", 4, "reached invalid code"},
      {"%jd", 4, "reached invalid code"},
      {"cut off %", 4, "reached invalid code"},
      {"%N", 4, "reached invalid code"},  // no printer to print a node
      {"%0000000000000000000000000000000000d", 5, "String buffer overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EXIT(print_to_devnull(c.fmt, false), testing::ExitedWithCode(c.status), c.message);
  }
  // A printer is given, but the node package has not installed its printing.
  UtilsIO_node_sprinter saved = UtilsIO_get_node_sprinter();
  // The child process inherits this setting, so it is made before EXPECT_EXIT and undone after it.
  UtilsIO_set_node_sprinter(nullptr);
  EXPECT_EXIT(print_to_devnull("%N", true), testing::ExitedWithCode(4), "reached invalid code");
  UtilsIO_set_node_sprinter(saved);
}

TEST(OStreamDeathTest, UncreatableFileIsFatal) {
  // The directory does not exist, so the open fails, and creation ends the process instead of
  // returning null.
  EXPECT_EXIT(OStream_create_file("/nonexistent-dir/x/out.txt", false), testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST(OStream, DetachedStreamWritesNothingAndReadsNoArgument) {
  TeldCapture t;
  OStream_ptr s = OStream_create(t.file());
  // Resetting hands the file back unclosed and leaves the stream without a target.
  EXPECT_EQ(OStream_reset_stream(s), t.file());
  // A detached stream must return before it looks at its arguments, which the null string for %s
  // would bring to light.
  OStream_printf(s, "%s\n", static_cast<const char*>(nullptr));
  EXPECT_EQ(OStream_get_stream(s), nullptr);
  OStream_set_stream(s, t.file());
  OStream_printf(s, "back\n");
  EXPECT_EQ(t.text(), "back\n");
  OStream_destroy_safe(s);
}

TEST(OStream, RetargetingClosesThePreviousFileButNeverStandardOnes) {
  // A writable array, because mkstemp replaces the X characters in place.
  char path[] = "/tmp/teld-ostream-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::FILE* first = fdopen(fd, "w");
  OStream_ptr s = OStream_create(first);
  OStream_printf(s, "one");
  // If this call closed the old file before storing the new one, the descriptor check after it
  // would fail.
  OStream_set_stream(s, first);  // same file: nothing happens
  EXPECT_TRUE(fd_is_open(fd));
  OStream_set_stream(s, stdout);
  EXPECT_FALSE(fd_is_open(fd));  // flushed and closed
  // Moving away from stdout, and later destroying the stream while it holds stderr, must leave
  // both descriptors open.
  OStream_set_stream(s, stderr);
  EXPECT_TRUE(fd_is_open(STDOUT_FILENO));
  OStream_destroy(s);
  EXPECT_TRUE(fd_is_open(STDERR_FILENO));
  std::FILE* back = std::fopen(path, "r");
  char buf[8] = {0};
  ASSERT_NE(std::fgets(buf, sizeof buf, back), nullptr);
  EXPECT_STREQ(buf, "one");
  std::fclose(back);
  unlink(path);
}

TEST(StreamMgr, IndentationMovesBothStreamsAndRedirectionRestoresTheFile) {
  StreamMgr_ptr mgr = StreamMgr_create();
  EXPECT_EQ(StreamMgr_get_output_stream(mgr), stdout);
  EXPECT_EQ(StreamMgr_get_error_stream(mgr), stderr);
  EXPECT_EQ(StreamMgr_get_input_stream(mgr), stdin);
  StreamMgr_inc_indent_size(mgr);
  StreamMgr_inc_indent_size(mgr);
  EXPECT_EQ(StreamMgr_get_indent_size(mgr), 2);
  EXPECT_EQ(OStream_get_indent_size(StreamMgr_get_error_ostream(mgr)), 2);
  // Sets the output stream alone, so the two streams now differ: 5 on output and 2 on error.
  OStream_set_indent_size(StreamMgr_get_output_ostream(mgr), 5);
  EXPECT_EQ(StreamMgr_get_indent_size(mgr), 5);  // reads the output stream
  StreamMgr_reset_indent_size(mgr);

  TeldCapture redirected;
  // Detaches stdout and keeps it in held, to be put back at the end.
  std::FILE* held = StreamMgr_reset_output_stream(mgr);
  StreamMgr_print_output(mgr, "lost\n");  // detached
  StreamMgr_set_output_stream(mgr, redirected.file());
  StreamMgr_print_output(mgr, "to %s\n", "file");
  EXPECT_EQ(redirected.text(), "to file\n");
  // The capture's file is detached before stdout returns; otherwise setting the new target would
  // close a file that the capture still uses.
  EXPECT_EQ(StreamMgr_reset_output_stream(mgr), redirected.file());
  StreamMgr_set_output_stream(mgr, held);
  EXPECT_EQ(StreamMgr_get_output_stream(mgr), stdout);
  StreamMgr_destroy(mgr);
  EXPECT_TRUE(fd_is_open(STDOUT_FILENO));
  EXPECT_TRUE(fd_is_open(STDERR_FILENO));
  EXPECT_TRUE(fd_is_open(STDIN_FILENO));
}

TEST(StreamMgr, RedirectPutsTheHeldFilesBackOnEveryWayOutAndClosesNone) {
  StreamMgr_ptr mgr = StreamMgr_create();
  TeldCapture outer;
  TeldCapture inner;
  {
    // Sends both sides to the outer capture. The redirections below stack on top of it, and each
    // restores the file it found.
    StreamRedirect both(mgr, outer.file(), outer.file());
    try {
      // A null file drops whatever is printed on that side.
      StreamRedirect quiet(mgr, StreamSide::Error, nullptr);
      StreamMgr_print_error(mgr, "dropped\n");
      {
        StreamRedirect nested(mgr, StreamSide::Output, inner.file());
        StreamMgr_print_output(mgr, "inner\n");
        // Leaves two scopes at once. The output redirection ends first, then the error one, and
        // with "both" still in force the next two lines land in the outer capture.
        throw 1;
      }
    } catch (int) {
    }
    StreamMgr_print_output(mgr, "out\n");
    StreamMgr_print_error(mgr, "err\n");
  }
  EXPECT_EQ(inner.text(), "inner\n");
  EXPECT_EQ(outer.text(), "out\nerr\n");
  // The redirections only borrowed the files, so the captures must find them still open.
  EXPECT_TRUE(fd_is_open(fileno(inner.file())));
  EXPECT_TRUE(fd_is_open(fileno(outer.file())));
  EXPECT_EQ(StreamMgr_get_output_stream(mgr), stdout);
  EXPECT_EQ(StreamMgr_get_error_stream(mgr), stderr);
  StreamMgr_destroy(mgr);
}

TEST(Logger, VerbosityGatesTheGatedForms) {
  TeldCapture t;
  Logger_ptr log = Logger_create(t.file());
  Logger_log(log, "always %d\n", 1);
  Logger_vlog(log, nullptr, 0, "level 0\n");
  // Without options the verbosity counts as 0, so level 0 prints and level 1 does not. The null
  // argument for %s also requires that a suppressed message is not formatted.
  Logger_vlog(log, nullptr, 1, "level 1 %s\n", static_cast<const char*>(nullptr));
  Logger_inc_indent_size(log);
  Logger_log(log, "indented\n");
  EXPECT_EQ(t.text(), "always 1\nlevel 0\n  indented\n");
  // Detaches the capture's file first, so that destroying the logger has no file of the capture to
  // close.
  OStream_reset_stream(Logger_get_ostream(log));
  Logger_destroy(log);
}

}  // namespace
