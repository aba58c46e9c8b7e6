/*
 * Checks message filtering in the logger, the progress spinner, terminal detection, process
 * resource figures and the version text. Most logger tests write to a string stream and compare
 * the whole output at the end, so a message that is wrongly dropped or wrongly printed both show
 * up. The spinner needs a real terminal, so Pty supplies a pseudo terminal whose master side reads
 * back what the logger wrote.
 */
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/terminal.h"
#include "smt/terms/utils/version.h"

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

using zolt::endlog;
using zolt::flushlog;
using zolt::Logger;
using zolt::loglevel;
using zolt::TTYLog;

// A formatted value that records whether it was ever formatted.
struct Probe {
  mutable int* formatted;
};
std::ostream& operator<<(std::ostream& os, const Probe& p) {
  // The count is raised through the pointer, so the test sees the formatting even though the probe
  // is passed as const.
  ++*p.formatted;
  return os << "probe";
}

TEST(Logger, LevelsAndVerbosity) {
  std::ostringstream out;
  Logger log;
  log.set_stream(out);
  int formatted = 0;
  log << "plain " << 1 << ' ' << zolt::QNumber(1, 3) << endlog;
  // The verbosity is still at its default, which lets level 0 through but not level 1.
  log << loglevel(1) << Probe{&formatted} << endlog;
  EXPECT_EQ(out.str(), "plain 1 1/3\n");
  EXPECT_EQ(formatted, 0) << "dropped values are not formatted";
  // After endlog the next message starts at level 0 again.
  log << "next" << endlog;
  log.set_verbosity(2);
  log << loglevel(2) << "two" << endlog;
  log << loglevel(3) << "three" << endlog;
  EXPECT_EQ(out.str(), "plain 1 1/3\nnext\ntwo\n");
  // Unlike endlog, flushlog passes the text on without adding a newline.
  log << "partial" << flushlog;
  EXPECT_EQ(out.str(), "plain 1 1/3\nnext\ntwo\npartial");
}

TEST(Logger, Sections) {
  std::ostringstream out;
  Logger log;
  log.set_stream(out);
  log("x") << "dropped: nothing enabled" << endlog;
  log("") << "empty section" << endlog;
  log.enable_section("x");
  std::string name = "x";
  // The name comes from another buffer, so it must be matched by its text. Were it stored twice,
  // the single disable_section below would leave x enabled.
  log.enable_section(name.c_str());  // stored once
  log("x") << "in x" << endlog;
  log("y") << "in y" << endlog;
  log("xx") << "no prefix match" << endlog;
  // Being dropped applies to one message only and must end with its endlog.
  log << "after a dropped message" << endlog;
  log.disable_section("x");
  log("x") << "x disabled" << endlog;
  log.enable_section("x");
  log.enable_section("z");
  // Removing x while z is also enabled must leave z in place.
  log.disable_section("x");
  log("x") << "x disabled again" << endlog;
  log("z") << "in z" << endlog;
  log.enable_all_sections(true);
  log("y") << "all" << endlog;
  log.disable_section("never-enabled");
  EXPECT_EQ(out.str(), "empty section\nin x\nafter a dropped message\nin z\nall\n");
}

TEST(Logger, TtyOnlyMessagesOnOtherStreams) {
  std::ostringstream out;
  Logger log;
  log.set_stream(out);
  log.set_verbosity(5);
  // Level 0 is well within verbosity 5, so only the kind of stream can drop this message, and
  // setting the level after TTYLog must not undo that.
  log << TTYLog() << loglevel(0) << "tty only" << endlog;
  log << "shown" << endlog;
  log.enable_interactive_progress(true);
  log.show_interactive_progress();  // not a terminal: nothing drawn
  log << "more" << endlog;
  EXPECT_EQ(out.str(), "shown\nmore\n");
}

// A pseudo terminal: the slave side is a terminal, the master reads back.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // On failure slave stays -1, which the spinner test takes as the signal to skip.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  std::string drain() {
    std::string s;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    // The slave is still open while this runs, so no end of file arrives and a plain read would
    // block. A silence of 200 ms counts as the end of the output.
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(master, buf, sizeof(buf));
      if (n <= 0) break;
      s.append(buf, size_t(n));
    }
    return s;
  }
};

TEST(Logger, SpinnerOnTerminal) {
  Pty pty;
  if (pty.slave < 0) GTEST_SKIP() << "no pseudo terminal available";
  // The buffer closes its descriptor when destroyed, so it gets a duplicate and leaves pty.slave
  // for the Pty destructor to close.
  __gnu_cxx::stdio_filebuf<char> buf(dup(pty.slave), std::ios::out);
  std::ostream tty(&buf);
  EXPECT_TRUE(zolt::is_terminal(tty));
  Logger log;
  log.set_stream(tty);
  log << TTYLog() << "on tty" << endlog;
  log.enable_interactive_progress(true);
  for (int i = 0; i < 5; ++i) log.show_interactive_progress();
  log << "msg" << endlog;  // the first message ends: the line may hold the spinner
  log.show_interactive_progress();
  log << "over" << endlog;
  std::string got = pty.drain();
  EXPECT_EQ(got, "on tty\r\n\r-\r\\\r|\r/\r-msg\r\n\r\\\rover\r\n");
}

TEST(Terminal, OnlyDescriptorBuffersOverTerminals) {
  std::ostringstream os;
  std::istringstream is("x");
  EXPECT_FALSE(zolt::is_terminal(os));
  EXPECT_FALSE(zolt::is_terminal(is));
  // The answer depends on the stream's buffer type, so this holds even when the tests are run from
  // a terminal.
  EXPECT_FALSE(zolt::is_terminal(std::cout));
  EXPECT_FALSE(zolt::is_terminal(std::cin));
  std::ostream nobuf(nullptr);
  EXPECT_FALSE(zolt::is_terminal(nobuf));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  __gnu_cxx::stdio_filebuf<char> pbuf(fds[1], std::ios::out);
  std::ostream piped(&pbuf);
  EXPECT_FALSE(zolt::is_terminal(piped));
  // Only the read end is closed here, since pbuf owns the write end.
  close(fds[0]);
}

TEST(ResourceUsage, ReadsProcessFigures) {
  double t1 = zolt::get_cpu_time_sec();
  // Being volatile keeps the loop from being optimised away between the two readings.
  volatile double x = 0;
  for (int i = 0; i < 100000; ++i) x = x + i;
  double t2 = zolt::get_cpu_time_sec();
  EXPECT_GE(t1, 0.0);
  EXPECT_LE(t1, t2);
  uint64_t used = zolt::get_mem_used_bytes();
  EXPECT_GT(used, 0u);
  EXPECT_EQ(used % uint64_t(getpagesize()), 0u);
  EXPECT_GT(zolt::get_mem_allocated_bytes(), 0u);
  uint64_t total = zolt::get_total_system_memory_bytes();
  EXPECT_GT(total, used);
  EXPECT_EQ(total % 1024, 0u);
  long when = 0;
  struct tm t = zolt::get_local_time(&when);
  // Time 0 falls in 1970 or, west of Greenwich, still in 1969; tm_year counts from 1900.
  EXPECT_TRUE(t.tm_year == 70 || t.tm_year == 69);
}

TEST(Version, TextShape) {
  EXPECT_EQ(zolt::program_name(), "Zoltrix5");
  std::string v = zolt::program_version();
  // Zoltrix5 version R (Mon D YYYY hh:mm:ss, gmp X.Y.Z, C A.B.P, 64-bit)
  const std::string head = "Zoltrix5 version ";
  ASSERT_EQ(v.compare(0, head.size(), head), 0) << v;
  std::string rev = v.substr(head.size(), 12);
  EXPECT_EQ(rev.find_first_not_of("0123456789abcdef"), std::string::npos) << v;
  char month[4] = {0}, comp[16] = {0};
  int day = 0, year = 0, hh = 0, mm = 0, ss = 0, g1, g2, g3, c1, c2, c3, used = 0;
  // %n is not counted among the 13 conversions, and it is stored only if the closing text matched
  // too. Comparing used with the full length then rules out trailing characters.
  int n = std::sscanf(v.c_str() + head.size() + 12, " (%3s %d %d %d:%d:%d, gmp %d.%d.%d, %15s %d.%d.%d, 64-bit)%n",
                      month, &day, &year, &hh, &mm, &ss, &g1, &g2, &g3, comp, &c1, &c2, &c3, &used);
  EXPECT_EQ(n, 13) << v;
  EXPECT_EQ(head.size() + 12 + size_t(used), v.size()) << v;
  EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2000 && hh < 24) << v;
  EXPECT_EQ(v.substr(v.size() - 9), ", 64-bit)");
  EXPECT_NE(v.find(", gmp " + std::to_string(__GNU_MP_VERSION) + "."), std::string::npos);
  EXPECT_FALSE(zolt::program_authors().empty());
  EXPECT_FALSE(zolt::program_license().empty());
}

}  // namespace
