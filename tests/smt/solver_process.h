// Runs an outside SMT solver (z3 or cvc5, used only as a test oracle) on a
// script: the script goes to a private temporary file, removed afterwards
// (kept when TELD_ORACLE_KEEP is set, to replay a failure by hand), and the
// solver's output comes back whole or one line at a time.
#ifndef TELD_TESTS_SMT_SOLVER_PROCESS_H
#define TELD_TESTS_SMT_SOLVER_PROCESS_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace smt_test {

// The output of "command FILE", standard error included.
inline std::string run_solver_text(const std::string& command, const std::string& script) {
  char path[] = "/tmp/teld_oracle_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    return "mkstemp failed";
  }
  close(fd);
  std::ofstream(path) << script;
  std::string out;
  if (FILE* p = popen((command + " " + path + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      out += buf;
    }
    pclose(p);
  }
  if (!std::getenv("TELD_ORACLE_KEEP")) {
    unlink(path);
  }
  return out;
}

// The same, one line each, line ends removed.
inline std::vector<std::string> run_solver_lines(const std::string& command, const std::string& script) {
  std::vector<std::string> lines;
  std::string text = run_solver_text(command, script);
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

}  // namespace smt_test

#endif
