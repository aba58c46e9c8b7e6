// Runs an outside SMT solver (z3 or cvc5, used only as a test oracle) on a
// script: the script goes to a private temporary file, removed afterwards
// (kept when TELD_ORACLE_KEEP is set, to replay a failure by hand), and the
// solver's output comes back whole or one line at a time. Every run is
// bounded in wall-clock time and memory, so that an oracle lost in a hard
// query stops instead of holding the test (or the machine) for good.
#ifndef TELD_TESTS_SMT_SOLVER_PROCESS_H
#define TELD_TESTS_SMT_SOLVER_PROCESS_H

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace smt_test {

// What an oracle run may use: seconds of wall-clock time and megabytes of
// resident memory. TELD_ORACLE_SECONDS and TELD_ORACLE_MB change the
// defaults, e.g. to give a slow machine more time.
struct SolverLimits {
  double seconds;
  long megabytes;

  static SolverLimits defaults() {
    const char* s = std::getenv("TELD_ORACLE_SECONDS");
    const char* m = std::getenv("TELD_ORACLE_MB");
    return {s ? std::strtod(s, nullptr) : 60.0, m ? std::strtol(m, nullptr, 10) : 2048};
  }
};

// The output of a run, and whether it was stopped at a limit (the text is
// then what the solver printed before).
struct SolverRun {
  std::string text;
  bool stopped = false;
  std::string why;  // "time limit" or "memory limit" when stopped
};

namespace detail {

// The resident memory of process pid in megabytes (0 once it is gone).
inline long resident_megabytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0;
  long resident = 0;
  if (!(statm >> pages >> resident)) {
    return 0;
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

}  // namespace detail

// "command FILE" run by the shell, standard error included in the text.
// The solver runs in a process group of its own, killed whole at a limit;
// the address space is capped too, at four times the memory limit, for a
// solver that grows between two looks at its resident memory.
inline SolverRun run_solver(const std::string& command, const std::string& script,
                            const SolverLimits& limits = SolverLimits::defaults()) {
  SolverRun run;
  char path[] = "/tmp/teld_oracle_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    run.text = "mkstemp failed";
    return run;
  }
  close(fd);
  std::ofstream(path) << script;
  const std::string line = "exec " + command + " " + path + " 2>&1";
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    unlink(path);
    run.text = "pipe failed";
    return run;
  }
  const rlim_t as = static_cast<rlim_t>(limits.megabytes) * 4 * 1024 * 1024;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    setpgid(0, 0);
    dup2(pipefd[1], STDOUT_FILENO);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
    }
    struct rlimit rl = {as, as};
    setrlimit(RLIMIT_AS, &rl);
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    unlink(path);
    run.text = "fork failed";
    return run;
  }
  setpgid(pid, pid);  // also here, so the group exists before any kill
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
  char buf[4096];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      run.stopped = true;
      run.why = "time limit";
      break;
    }
    if (detail::resident_megabytes(pid) > limits.megabytes) {
      run.stopped = true;
      run.why = "memory limit";
      break;
    }
    // Wake at least every 100 ms to look at the memory again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    struct pollfd p = {pipefd[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left < 100 ? left + 1 : 100));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      continue;
    }
    const ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    run.text.append(buf, static_cast<std::size_t>(n));
  }
  if (run.stopped) {
    kill(-pid, SIGKILL);
  }
  close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!run.stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    // Killed from outside, or by the kernel out of memory.
    run.stopped = true;
    run.why = "killed";
  } else if (!run.stopped && WIFSIGNALED(status) &&
             (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT)) {
    // The oracle crashed (cvc5 --fp-exp does on some small formats): the
    // queries it did not reach have no answer, those before still count.
    run.stopped = true;
    run.why = "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  }
  if (!std::getenv("TELD_ORACLE_KEEP")) {
    unlink(path);
  }
  return run;
}

// The output of "command FILE", standard error included; a run stopped at
// a limit ends in a line saying so, which no caller takes for an answer.
inline std::string run_solver_text(const std::string& command, const std::string& script) {
  SolverRun run = run_solver(command, script);
  if (run.stopped) {
    if (!run.text.empty() && run.text.back() != '\n') {
      run.text += '\n';
    }
    run.text += "oracle stopped: " + run.why + "\n";
  }
  return run.text;
}

// Text split into lines, line ends removed.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The same, one line each, line ends removed.
inline std::vector<std::string> run_solver_lines(const std::string& command, const std::string& script) {
  return split_lines(run_solver_text(command, script));
}

}  // namespace smt_test

#endif
