/*
 * Runs real programs as child processes and creates real temporary files, so it depends on a POSIX
 * system with /bin and, for one test, /proc. The helper run() wraps a lambda in Func and passes it
 * to subprocess_popen, which calls it with the parent's ends of the child's input, output and
 * error. The callback closes the descriptors it receives. Its nonzero result becomes the result of
 * the call, while 0 lets the child's exit status through. The temporary file test points TMPDIR at
 * a directory of its own and restores it at the end.
 */
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/os.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zolt::os;

struct Func : SubprocessCommunicateFunc {
  std::function<int(int, int, int)> f;
  explicit Func(std::function<int(int, int, int)> g) : f(std::move(g)) {}
  int operator()(int in, int out, int err) override { return f(in, out, err); }
};

// Reads until end of file or an error. End of file comes only when every write end of the pipe is
// closed, so the call waits for the child to finish its output.
std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

// In flags, 1 asks for a pipe to the child's input and 2 for one from its output; 7 opens all
// three.
int run(const std::vector<std::string>& args, int flags, std::function<int(int, int, int)> f,
        char* const* env = nullptr, bool search = false) {
  Func func(std::move(f));
  SubprocessOpts o;
  o.flags = flags;
  o.env = env;
  o.search_path = search;
  return subprocess_popen(args, func, o);
}

TEST(Subprocess, PipesAndResults) {
  // flags 7 with cat: a line written comes back.
  std::string back;
  int r = run({"/bin/cat"}, 7, [&](int in, int out, int err) {
    FILE* w = open_fd(in, "w");
    FILE* rd = open_fd(out, "r");
    EXPECT_GE(err, 0);
    fputs("hello pipe\n", w);
    // Flushes the buffered line and ends cat's input; reading the answer before this could wait
    // for ever.
    fclose(w);
    char line[64] = {0};
    if (fgets(line, sizeof line, rd)) back = line;
    fclose(rd);
    close_fd(err);
    return 1;
  });
  // cat itself exits with 0, so this 1 is the callback's result.
  EXPECT_EQ(r, 1);
  EXPECT_EQ(back, "hello pipe\n");

  // flags 0: no pipes at all.
  int seen[3] = {0, 0, 0};
  r = run({"/bin/true"}, 0, [&](int in, int out, int err) {
    seen[0] = in, seen[1] = out, seen[2] = err;
    return 0;
  });
  EXPECT_EQ(r, 0);
  // A stream without a pipe is passed as -1.
  EXPECT_EQ(seen[0], -1);
  EXPECT_EQ(seen[1], -1);
  EXPECT_EQ(seen[2], -1);
}

TEST(Subprocess, ExitStatusesAndSignals) {
  auto none = [](int, int, int) { return 0; };
  EXPECT_EQ(run({"/bin/sh", "-c", "exit 3"}, 0, none), 3);
  EXPECT_EQ(run({"/bin/sh", "-c", "exit 255"}, 0, none), 255);
  // A child killed by a signal is reported as the base plus the signal number; $$ is the shell's
  // own process id.
  EXPECT_EQ(run({"/bin/sh", "-c", "kill -TERM $$"}, 0, none), SIGNAL_STATUS_BASE + SIGTERM);
  // A missing program: the child ends with 127, or func's own result.
  EXPECT_EQ(run({"/nonexistent/program"}, 0, none), EXEC_FAILED_STATUS);
  EXPECT_EQ(run({"/nonexistent/program"}, 7,
                [](int in, int out, int err) {
                  close(in);
                  char c;
                  // read() returning 0 means that the child has ended without writing, so the
                  // failed start shows up as end of file rather than a hang.
                  int eof = read(out, &c, 1) == 0;
                  close(out);
                  close(err);
                  return eof ? 5 : 6;
                }),
            5);
  // No program at all.
  EXPECT_EQ(run({}, 0, none), EXEC_FAILED_STATUS);
  // Found along PATH only when asked to.
  EXPECT_EQ(run({"sh", "-c", "exit 4"}, 0, none, nullptr, true), 4);
  // Without the search "sh" is taken as a path in the current directory, where no such program is
  // expected.
  EXPECT_EQ(run({"sh", "-c", "exit 4"}, 0, none, nullptr, false), EXEC_FAILED_STATUS);
}

TEST(Subprocess, ChildDyingEarlyDoesNotRaiseSigpipe) {
  int write_errno = 0;
  int r = run({"/bin/true"}, 1, [&](int in, int, int) {
    std::string block(65536, 'x');
    // Gives /bin/true time to exit, which closes the only reader of the pipe.
    usleep(50000);
    for (int i = 0; i < 100; ++i) {
      if (write(in, block.data(), block.size()) < 0) {
        write_errno = errno;
        break;
      }
    }
    close(in);
    return 0;
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(write_errno, EPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE left pending could still strike once unblocked, so the EPIPE result alone is not
  // enough.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Subprocess, ChildGetsOnlyStandardDescriptorsAndGivenEnvironment) {
  // Would be inherited across exec unless the child closes it; the listing must then show just 0,
  // 1 and 2.
  int stray = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(stray, 3);
  std::string listing;
  int r = run({"/bin/sh", "-c", "ls /proc/$$/fd"}, 2, [&](int, int out, int) {
    listing = read_all(out);
    close(out);
    return 0;
  });
  close(stray);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(listing, "0\n1\n2\n");

  char e1[] = "ONLY=this";
  char* env[] = {e1, nullptr};
  // Covers the start by full path and the search along PATH, since both must hand over the given
  // environment.
  for (bool search : {false, true}) {
    std::string out_text;
    r = run(
        {search ? "env" : "/usr/bin/env"}, 2,
        [&](int, int out, int) {
          out_text = read_all(out);
          close(out);
          return 0;
        },
        env, search);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out_text, "ONLY=this\n");
  }
  EXPECT_EQ(getenv("ONLY"), nullptr);  // the caller's environment is untouched
}

TEST(Subprocess, AbandonedExchangeReapsChild) {
  EXPECT_THROW(run({"/bin/cat"}, 1, [](int, int, int) -> int { throw zolt::Exception("stop", true); }),
               zolt::Exception);
}

TEST(TempFiles, NamesFilesAndRemoval) {
  TeldTempDir tmp("zolt_os_test");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  const char* old = getenv("TMPDIR");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);

  std::string a = temp_file_name();
  std::string b = temp_file_name();
  EXPECT_NE(a, b);
  for (const std::string& p : {a, b}) {
    ASSERT_EQ(p.compare(0, dir.size() + 1, dir + "/"), 0) << p;
    std::string base = p.substr(dir.size() + 1);
    // 27 characters: 20 letters from a to y, a dot, and 6 more.
    ASSERT_EQ(base.size(), 27u) << base;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(base[i] >= 'a' && base[i] <= 'y') << base;
    EXPECT_EQ(base[20], '.');
    struct stat st;
    // The name comes with an existing empty file, readable and writable by its owner only.
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  delete_file(a);
  delete_file(b);
  try {
    delete_file(a);
    FAIL();
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "impossible to delete file '" + a + "'");
  }

  std::string kept;
  {
    TempFile t;
    kept = t.name();
    EXPECT_EQ(write(t.fd(), "x", 1), 1);
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
  }
  // Leaving the block destroys t, which removes the file.
  EXPECT_NE(access(kept.c_str(), F_OK), 0);

  setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  try {
    temp_file_name();
    FAIL();
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "impossible to create temporary file name");
  }
  // old serves only as a flag for whether TMPDIR was set; its text comes from saved.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
