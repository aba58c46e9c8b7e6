// Forked runs of a road's library calls, with a time limit and a memory cap.
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>

namespace hunt {

namespace {
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature, which is called in a
// nested #if because a preprocessor lacking it could not parse the call.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
}  // namespace

// The child sends f's string, or the exception's text, through a pipe. The parent collects it
// until end of file or the deadline and then reaps the child, so r.text can hold partial output
// after a stop or a crash.
ChildRun in_child(const std::function<std::string()>& f, double seconds, long megabytes) {
  ChildRun r;
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    r.failed = "pipe failed";
    return r;
  }
  // Flushed before the fork, or the child would inherit buffered output and could print it a
  // second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    // AddressSanitizer reserves far more address space than any cap allows
    // (its shadow memory): under it only the time limit holds.
    if (!kAddressSanitizer) {
      // Megabytes to bytes: 4096 << 20 is 4 GiB.
      const rlim_t cap = static_cast<rlim_t>(megabytes) << 20;
      const struct rlimit lim = {cap, cap};
      setrlimit(RLIMIT_AS, &lim);
    }
    std::string out;
    int status = 0;
    try {
      out = f();
    } catch (const std::exception& e) {
      out = std::string("exception: ") + e.what();
      status = 3;
    } catch (...) {
      out = "an exception of unknown type";
      status = 3;
    }
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = write(pipefd[1], out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // _exit skips the atexit handlers and static destructors inherited from the parent.
    _exit(status);
  }
  // While the parent held its own write end open, read would never report end of file.
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    r.failed = "fork failed";
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool stopped = false;
  char buf[8192];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      stopped = true;
      break;
    }
    struct pollfd p = {pipefd[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that timed out goes back to the top, where the deadline test ends the loop.
    if (ready <= 0) continue;
    const ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.text.append(buf, static_cast<std::size_t>(n));
  }
  // The kill must precede waitpid, which would otherwise block on a child that hangs.
  if (stopped) kill(pid, SIGKILL);
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.stopped = stopped;
  r.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  // Tested first, since the parent's own SIGKILL would otherwise be reported as "killed by signal
  // 9".
  if (stopped) {
    r.failed = "stopped at the time limit";
  } else if (WIFSIGNALED(status)) {
    r.failed = "killed by signal " + std::to_string(WTERMSIG(status));
  } else if (WEXITSTATUS(status) != 0) {
    r.failed = "exit status " + std::to_string(WEXITSTATUS(status)) + ": " + r.text;
  }
  return r;
}

}  // namespace hunt
