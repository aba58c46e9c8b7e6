#ifndef ZOLT_UTILS_OS_H
#define ZOLT_UTILS_OS_H

// Operating-system services of the SMT solver: streams on descriptors,
// temporary files, file removal and child processes over pipes.

#include <cstdio>
#include <string>
#include <vector>

namespace zolt {
namespace os {

FILE* open_fd(int fd, const char* mode);
int get_fd(FILE* f);
int close_fd(int fd);

// Creates an empty file with a fresh name in the temporary directory ($TMPDIR,
// else /tmp), exclusively and readable by the owner only, and returns its
// path; the caller removes it. Throws zolt::Exception when it cannot.
std::string temp_file_name();

// A temporary file as above that stays open and is removed when the object
// goes away, on every path.
class TempFile {
 public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& name() const { return name_; }
  int fd() const { return fd_; }

 private:
  std::string name_;
  int fd_;
};

// Removes a file; throws zolt::Exception when it cannot.
void delete_file(const std::string& path);

struct SubprocessOpts {
  enum { STDIN = 1, STDOUT = 2, STDERR = 4 };
  int flags = 0;               // which standard streams of the child get a pipe
  char* const* env = nullptr;  // the child's environment; null keeps ours
  bool search_path = false;    // look the program up along PATH
};

class SubprocessCommunicateFunc {
 public:
  virtual ~SubprocessCommunicateFunc() = default;
  // Talks to the child over the given descriptors (-1 for a stream without
  // a pipe) and closes them; returns a non-zero result or 0 to report the
  // child's exit status.
  virtual int operator()(int stdin_fd, int stdout_fd, int stderr_fd) = 0;
};

// Exit status of a child that could not execute its program.
inline constexpr int EXEC_FAILED_STATUS = 127;
// A child killed by signal n is reported as SIGNAL_STATUS_BASE + n, which no
// normal exit status (0 to 255) can be.
inline constexpr int SIGNAL_STATUS_BASE = 256;

// Runs the program with the given arguments, lets func talk to it and waits
// for it. Returns func's result when it is not 0, else the child's status;
// -1 when the child could not be started. Descriptors other than the
// standard streams are not inherited by the child, and a child that stops
// reading does not raise SIGPIPE in the caller (writes fail with EPIPE).
int subprocess_popen(const char* path, char* const* argv, SubprocessCommunicateFunc& func, SubprocessOpts opts);
int subprocess_popen(const std::vector<std::string>& args, SubprocessCommunicateFunc& func, SubprocessOpts opts);

}  // namespace os
}  // namespace zolt

#endif
