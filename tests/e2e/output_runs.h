// What the tests of interrupted writers share: a file's bytes, a counter
// that checks as long as its bound says, and a teld run of a script whose
// standard output is read on a pipe while it runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "teld_test_paths.h"

namespace output_runs {

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A refinement the bounded engine checks for as long as its bound says: a
// counter fed by non-negative inputs.
constexpr const char* kCounter =
    "COMPONENT System system\nINTERFACE\n  INPUT PORT i : integer;\n  OUTPUT PORT o : integer;\n"
    "  CONTRACT c\n    assume : G (i >= 0);\n    guarantee : G (o >= 0);\nREFINEMENT\n  SUB s : Counter;\n"
    "  CONNECTION s.i := i;\n  CONNECTION o := s.o;\n  CONTRACT c REFINEDBY s.d;\n\n"
    "COMPONENT Counter\nINTERFACE\n  INPUT PORT i : integer;\n  OUTPUT PORT o : integer;\n  CONTRACT d\n"
    "    assume : G (i >= 0);\n    guarantee : o = 0 & G (next(o) = o + i + 1);\n";

// A teld run of a script in dir, standard output on a pipe, standard error
// dropped, SIGPIPE at its default as a user's shell gives it.
struct TeldRun {
  pid_t pid = -1;
  int out = -1;
  std::string shown;

  TeldRun(const std::filesystem::path& dir, const std::string& script) {
    std::ofstream(dir / ".script") << script << "\nquit\n";
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      const int in = open(".script", O_RDONLY);
      const int null = open("/dev/null", O_WRONLY);
      if (in < 0 || null < 0) _exit(127);
      dup2(in, 0);
      dup2(fds[1], 1);
      dup2(null, 2);
      close(fds[0]);
      close(fds[1]);
      signal(SIGPIPE, SIG_DFL);
      execl(teld_test_binary, teld_test_binary, "-quiet", "-teld-discrete-time", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
  }
  TeldRun(const TeldRun&) = delete;
  TeldRun& operator=(const TeldRun&) = delete;
  ~TeldRun() { close_output(); }

  // The reader goes away: teld meets a broken pipe at its next write.
  void close_output() {
    if (out >= 0) close(out);
    out = -1;
  }

  // Reads what teld shows until the text appears or the run ends.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown.find(text) != std::string::npos;
  }

  // Drains the output (a reader must stay, or teld stops on a full pipe)
  // and waits for the end; the wait status.
  int finish() {
    char buffer[4096];
    while (out >= 0) {
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

}  // namespace output_runs
