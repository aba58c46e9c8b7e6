#include "smt/terms/utils/os.h"

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace zolt {
namespace os {

FILE* open_fd(int fd, const char* mode) { return fdopen(fd, mode); }

int get_fd(FILE* f) { return fileno(f); }

int close_fd(int fd) { return close(fd); }

namespace {

std::string temp_dir() {
  const char* d = std::getenv("TMPDIR");
  if (d && d[0] != '\0') {
    return d;
  }
  return "/tmp";
}

// Makes the file; returns its open descriptor and stores its path.
int make_temp_file(std::string& path) {
  uint64_t s = static_cast<uint32_t>(std::time(nullptr));
  std::string name;
  for (int i = 0; i < 20; ++i) {
    s = (s * 0x5DEECE66DULL + 11) & 0xFFFDFFFFFFFFFFFFULL;
    name += static_cast<char>('a' + ((s >> 16) & 0xFFFFFFFFULL) % 25);
  }
  std::string dir = temp_dir();
  std::string templ = dir + (dir.back() == '/' ? "" : "/") + name + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    throw Exception("impossible to create temporary file name", true);
  }
  try {
    path.assign(buf.data());
  } catch (...) {
    unlink(buf.data());
    close(fd);
    throw;
  }
  return fd;
}

}  // namespace

std::string temp_file_name() {
  std::string path;
  int fd = make_temp_file(path);
  close(fd);
  return path;
}

TempFile::TempFile() : fd_(-1) { fd_ = make_temp_file(name_); }

TempFile::~TempFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
  unlink(name_.c_str());
}

void delete_file(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    throw Exception("impossible to delete file '" + path + "'", true);
  }
}

namespace {

// Closes every descriptor of the set (and empties it) when the call ends
// before they were handed over.
struct DescriptorSet {
  hsh::HashSet<int> fds;
  ~DescriptorSet() { close_all(); }
  void close_all() {
    for (int fd : fds) {
      close(fd);
    }
    fds.clear();
  }
  void close_one(int fd) {
    close(fd);
    fds.erase(fd);
  }
};

// Puts fd on the standard descriptor target in the child.
void child_install(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);  // keep it across exec
    return;
  }
  dup2(fd, target);
}

[[noreturn]] void child_run(const char* path, char* const* argv, const SubprocessOpts& opts, const int* child_ends,
                            long max_fd) {
  // Move the child ends out of the way of 0..2 first, so that installing
  // one cannot overwrite another.
  int ends[3];
  for (int i = 0; i < 3; ++i) {
    ends[i] = child_ends[i];
    if (ends[i] >= 0 && ends[i] <= 2) {
      ends[i] = fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (ends[i] >= 0) {
      child_install(ends[i], i);
    }
  }
  if (close_range(3, ~0U, 0) != 0) {
    for (long fd = 3; fd < max_fd; ++fd) {
      close(static_cast<int>(fd));
    }
  }
  char* const* env = opts.env ? opts.env : environ;
  if (path) {
    if (opts.search_path) {
      execvpe(path, argv, env);
    } else {
      execve(path, argv, env);
    }
  }
  _exit(EXEC_FAILED_STATUS);
}

int wait_child(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) {
      break;
    }
    if (r < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return SIGNAL_STATUS_BASE + WTERMSIG(status);
  }
  return -1;
}

// Blocks SIGPIPE for the current thread while the caller talks to the child
// and discards a SIGPIPE raised meanwhile, so that writing to a child that
// has gone away fails with EPIPE instead of ending the process.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe_set;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  bool was_pending_;
};

}  // namespace

int subprocess_popen(const char* path, char* const* argv, SubprocessCommunicateFunc& func, SubprocessOpts opts) {
  DescriptorSet set;
  int parent_ends[3] = {-1, -1, -1};
  int child_ends[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    if (!(opts.flags & (1 << i))) {
      continue;
    }
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
      return -1;  // the set closes what was made
    }
    try {
      set.fds.insert(p[0]);
      set.fds.insert(p[1]);
    } catch (...) {
      close(p[0]);
      close(p[1]);
      set.fds.erase(p[0]);
      throw;
    }
    // standard input: the child reads; standard output/error: it writes
    child_ends[i] = i == 0 ? p[0] : p[1];
    parent_ends[i] = i == 0 ? p[1] : p[0];
  }
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) {
    max_fd = 65536;
  }
  pid_t pid = fork();
  if (pid < 0) {
    return -1;
  }
  if (pid == 0) {
    child_run(path, argv, opts, child_ends, max_fd);
  }
  for (int i = 0; i < 3; ++i) {
    if (child_ends[i] >= 0) {
      set.close_one(child_ends[i]);
    }
  }
  // The remaining descriptors now belong to func.
  set.fds.clear();

  int r;
  try {
    SigpipeGuard guard;
    r = func(parent_ends[0], parent_ends[1], parent_ends[2]);
  } catch (...) {
    // The exchange was abandoned: do not leave the child behind.
    kill(pid, SIGKILL);
    wait_child(pid);
    throw;
  }
  int status = wait_child(pid);
  return r != 0 ? r : status;
}

int subprocess_popen(const std::vector<std::string>& args, SubprocessCommunicateFunc& func, SubprocessOpts opts) {
  std::vector<std::vector<char>> copies;
  copies.reserve(args.size());
  std::vector<char*> argv;
  for (const std::string& a : args) {
    copies.emplace_back(a.begin(), a.end());
    copies.back().push_back('\0');
    argv.push_back(copies.back().data());
  }
  argv.push_back(nullptr);
  return subprocess_popen(args.empty() ? nullptr : argv[0], argv.data(), func, opts);
}

}  // namespace os
}  // namespace zolt
