// The one way a command opens a file it writes: never through a symbolic
// link, never over a file the command read, and an existing regular file
// replaced (or appended to) only when the caller asks; nothing is
// truncated before those checks have passed. OutputBatch writes a command's
// files whole or not at all: each under a temporary name beside its target,
// all moved into place at the end; a process killed meanwhile removes the
// temporary names on its way out (StagedNames).
#ifndef TELD_KIT_OUTPUTFILE_H
#define TELD_KIT_OUTPUTFILE_H

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teld {

// A file known by its device and inode, with the name it was given under.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  // The file is one the command has written rather than read.
  bool written = false;
};

// The identity of the file a path names (links followed); false when there
// is none.
inline bool file_id_of(const char* path, FileId* out) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return false;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->name = path;
  return true;
}

// What an existing regular file at the path becomes.
enum class OutputMode {
  kNew,      // refused: the file is kept
  kReplace,  // truncated
  kAppend,   // written at its end
};

// The outcome of open_output_file: a descriptor, or -1 with the reason.
struct OutputOpen {
  int fd = -1;
  std::string error;
  // The errno that stands for the reason (ELOOP for a link, EEXIST for an
  // input or another output of the command), for callers that report one.
  int code = 0;
  // The file of inputs the path names, when that is the reason.
  std::string clashing_input;
  bool clashing_written = false;
};

// Opens path for writing. A symbolic link in the last component is
// refused whatever it points to; an existing file that is one of inputs
// (same device and inode) is refused; an existing regular file is treated
// as mode says; devices and pipes (/dev/null, a FIFO) are written as they
// are.
// With read_back the file is also open for reading.
inline OutputOpen open_output_file(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {},
                                   bool read_back = false) {
  const int access = read_back ? O_RDWR : O_WRONLY;
  OutputOpen result;
  if (path == nullptr || path[0] == '\0') {
    result.error = std::strerror(ENOENT);
    result.code = ENOENT;
    return result;
  }
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    // For a new file, the link is just something already there.
    result.error = mode == OutputMode::kNew ? std::strerror(EEXIST) : "it is a symbolic link";
    result.code = mode == OutputMode::kNew ? EEXIST : ELOOP;
    return result;
  }
  // A file made here is new: no input can be it.
  int fd = ::open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    result.fd = fd;
    return result;
  }
  if (errno != EEXIST) {
    result.error = std::strerror(errno);
    result.code = errno;
    return result;
  }
  fd = ::open(path, access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    result.code = errno;
    return result;
  }
  if (::fstat(fd, &st) != 0) {
    result.error = std::strerror(errno);
    result.code = errno;
    ::close(fd);
    return result;
  }
  for (const FileId& in : inputs) {
    if (in.device == st.st_dev && in.inode == st.st_ino) {
      result.error = "it is an input of the command";
      result.code = EEXIST;
      result.clashing_input = in.name;
      result.clashing_written = in.written;
      ::close(fd);
      return result;
    }
  }
  if (S_ISREG(st.st_mode)) {
    if (mode == OutputMode::kNew) {
      result.error = std::strerror(EEXIST);
      result.code = EEXIST;
      ::close(fd);
      return result;
    }
    const bool placed = mode == OutputMode::kAppend ? ::lseek(fd, 0, SEEK_END) >= 0 : ::ftruncate(fd, 0) == 0;
    if (!placed) {
      result.error = std::strerror(errno);
      result.code = errno;
      ::close(fd);
      return result;
    }
  }
  result.fd = fd;
  return result;
}

// The same as a stdio stream; null with the reason in *why.
inline std::FILE* fopen_output_file(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {},
                                    OutputOpen* why = nullptr, bool read_back = false) {
  OutputOpen opened = open_output_file(path, mode, inputs, read_back);
  std::FILE* file = nullptr;
  if (opened.fd >= 0) {
    file = ::fdopen(opened.fd, mode == OutputMode::kAppend ? (read_back ? "a+" : "a") : (read_back ? "w+" : "w"));
    if (file == nullptr) {
      opened.error = std::strerror(errno);
      opened.code = errno;
      ::close(opened.fd);
    }
    opened.fd = -1;
  }
  if (why != nullptr) *why = opened;
  return file;
}

// The name an output is known by: its directory resolved (links followed)
// and its own last component; empty when the directory cannot be resolved.
inline std::string output_key(const char* path) {
  if (path == nullptr || path[0] == '\0') return std::string();
  const std::string p = path;
  const std::size_t slash = p.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  char* resolved = ::realpath(dir.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string key = std::string(resolved) + "/" + base;
  std::free(resolved);
  return key;
}

// Whether the path names an existing file that is neither a regular file
// nor a directory (a device, a pipe, a socket), links followed: a name made
// from it by adding to it would be a file beside the device.
inline bool names_special_file(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The temporary names of the batches not yet committed or discarded, for a
// process ended by a signal (SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, or SIGINT
// where nothing else catches it): its handler unlinks them, files first and
// then their directories, and lets the signal end the process as it would
// have. A record is process-wide by nature, since a handler cannot know the
// running environment. The handler reads only slots marked live and calls
// only getpid(2), unlink(2), rmdir(2), sigaction(2) and raise(3), all
// async-signal-safe.
class StagedNames {
 public:
  // Records the path (a file, or a directory when dir); the slot to give
  // back to forget, or null when the path cannot be recorded (too long).
  static void* remember(const std::string& path, bool dir) {
    if (path.size() >= sizeof(Slot::path)) return nullptr;
    install_handlers();
    std::lock_guard<std::mutex> lock(mutex());
    Slot* slot = nullptr;
    for (Slot* s = head().load(std::memory_order_acquire); s != nullptr; s = s->next) {
      if (s->state.load(std::memory_order_relaxed) == kFree) {
        slot = s;
        break;
      }
    }
    const bool fresh = slot == nullptr;
    if (fresh) slot = new Slot();
    // Filled while not live: the handler skips it until the path is whole.
    slot->state.store(kFilling, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(slot->path, path.c_str(), path.size() + 1);
    slot->dir = dir;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot->state.store(kLive, std::memory_order_release);
    if (fresh) {
      // Slots are never freed, only reused: the handler may walk the list
      // at any moment.
      slot->next = head().load(std::memory_order_relaxed);
      head().store(slot, std::memory_order_release);
    }
    return slot;
  }

  // Forgets a path remembered (null is nothing).
  static void forget(void* handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex());
    static_cast<Slot*>(handle)->state.store(kFree, std::memory_order_release);
  }

  // The paths live now, in the order the handler removes them (tests).
  static std::vector<std::string> live() {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
      for (Slot* s = head().load(std::memory_order_acquire); s != nullptr; s = s->next) {
        if (s->state.load(std::memory_order_acquire) == kLive && s->dir == (pass == 1)) out.emplace_back(s->path);
      }
    }
    return out;
  }

 private:
  enum : int { kFree = 0, kFilling = 1, kLive = 2 };
  struct Slot {
    std::atomic<int> state{kFree};  // free, being filled, or live
    char path[PATH_MAX] = {};       // the name recorded while live
    bool dir = false;               // a directory: removed after the files
    Slot* next = nullptr;           // the next slot made, never changed once linked
  };

  static std::atomic<Slot*>& head() {
    static std::atomic<Slot*> first{nullptr};
    return first;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }

  static void remove_all() {
    for (int pass = 0; pass < 2; ++pass) {
      for (Slot* s = head().load(std::memory_order_acquire); s != nullptr; s = s->next) {
        if (s->state.load(std::memory_order_acquire) != kLive || s->dir != (pass == 1)) continue;
        if (s->dir) {
          ::rmdir(s->path);
        } else {
          ::unlink(s->path);
        }
      }
    }
  }

  // The process whose names the slots hold: a child forked from it (before
  // its exec) leaves them alone.
  static std::atomic<pid_t>& owner() {
    static std::atomic<pid_t> pid{0};
    return pid;
  }

  static void on_signal(int signo) {
    const int saved = errno;
    if (::getpid() == owner().load(std::memory_order_relaxed)) remove_all();
    // The signal then does what it would have done: the default action,
    // with the status a parent expects of it.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signo, &dfl, nullptr);
    ::raise(signo);
    errno = saved;
  }

  // Once per process, and only over the default action: a signal ignored
  // or caught by someone else (the interpreter's SIGINT flag) is left so.
  static void install_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
      owner().store(::getpid(), std::memory_order_relaxed);
      for (int signo : {SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, SIGINT}) {
        struct sigaction old;
        if (::sigaction(signo, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        // Raised again from within: delivered at once, not on return.
        sa.sa_flags = SA_NODEFER;
        ::sigaction(signo, &sa, nullptr);
      }
    });
  }
};

// The files of one command, written whole or not at all. Each target is
// checked when it is staged (as open_output_file checks it) and its content
// goes to a file of the same base name in a private directory beside it;
// commit moves every written file into place, and a batch left uncommitted
// (a failed write, an error, a crash before the end) leaves every target as
// it was. A target that is a device or a pipe gets the content copied into
// it at commit, from a private directory of the temporary folder.
class OutputBatch {
 public:
  OutputBatch() = default;
  ~OutputBatch() { discard(); }
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // Checks the target and returns the name its content is to be written
  // to (the writer creates that file); empty when the target is refused,
  // with the reason in *why. A target staged twice is refused the second
  // time.
  std::string stage(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {},
                    OutputOpen* why = nullptr) {
    OutputOpen local;
    OutputOpen& w = why != nullptr ? *why : local;
    w = OutputOpen{};
    Entry e;
    if (!check(path, mode, inputs, &e, &w)) return std::string();
    for (const Entry& other : entries_) {
      if (other.key == e.key) {
        w.error = "it is an output of the command";
        w.code = EEXIST;
        w.clashing_input = other.target;
        w.clashing_written = true;
        return std::string();
      }
    }
    const std::string dir = staging_dir(e, &w);
    if (dir.empty()) return std::string();
    e.temp = dir + "/" + base_name(e.target);
    e.record = StagedNames::remember(e.temp, false);
    entries_.push_back(e);
    return e.temp;
  }

  // Stages the target and opens its file; null when refused, with the
  // reason in *why. The batch closes the stream: the caller never does.
  // With private_file the file is its owner's alone (mode 0600), also when
  // it replaces one that was not.
  std::FILE* open(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {}, OutputOpen* why = nullptr,
                  bool read_back = false, bool private_file = false) {
    OutputOpen local;
    OutputOpen& w = why != nullptr ? *why : local;
    const std::string temp = stage(path, mode, inputs, &w);
    if (temp.empty()) return nullptr;
    if (private_file) entries_.back().existed_mode_kept = false;
    const int fd = ::open(temp.c_str(), (read_back ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          private_file ? 0600 : 0666);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, read_back ? "w+" : "w") : nullptr;
    if (file == nullptr) {
      w.error = std::strerror(errno);
      w.code = errno;
      if (fd >= 0) ::close(fd);
      ::unlink(temp.c_str());
      StagedNames::forget(entries_.back().record);
      entries_.pop_back();
      return nullptr;
    }
    entries_.back().stream = file;
    return file;
  }

  // The targets staged, in order.
  std::vector<std::string> staged() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.target);
    return out;
  }

  // Whether the target staged under that path replaces an existing regular
  // file.
  bool replaces(const char* path) const {
    for (const Entry& e : entries_) {
      if (e.target == path) return e.existed;
    }
    return false;
  }

  // Closes every stream and moves every written file into place: the
  // devices first (a full one fails before any file is replaced), then the
  // files. False at the first failure, with its target and reason; the
  // targets not yet reached are left as they were.
  bool commit() {
    failed_target_.clear();
    failure_.clear();
    bool ok = true;
    for (Entry& e : entries_) {
      if (e.stream == nullptr) continue;
      const bool written = std::fflush(e.stream) == 0 && std::ferror(e.stream) == 0;
      const int saved = errno;
      const bool closed = std::fclose(e.stream) == 0;
      e.stream = nullptr;
      if (ok && (!written || !closed)) {
        fail(e, written ? errno : saved);
        ok = false;
      }
    }
    for (int special = 1; ok && special >= 0; --special) {
      for (Entry& e : entries_) {
        if (!ok || e.special != (special == 1) || e.done) continue;
        struct stat st;
        // A target its writer left unwritten (a tree too large, say) is
        // not an output.
        if (::lstat(e.temp.c_str(), &st) != 0) continue;
        ok = e.special ? copy_into(e) : move_into(e, st);
        if (ok) {
          e.done = true;
          ::unlink(e.temp.c_str());
          written_.push_back(e.target);
        }
      }
    }
    discard();
    return ok;
  }

  // Removes whatever was not committed; the targets are left as they were.
  void discard() {
    for (Entry& e : entries_) {
      if (e.stream != nullptr) std::fclose(e.stream);
      if (!e.done) ::unlink(e.temp.c_str());
      StagedNames::forget(e.record);
    }
    entries_.clear();
    for (const Dir& d : dirs_) {
      remove_dir(d.staging);
      StagedNames::forget(d.record);
    }
    dirs_.clear();
  }

  // The targets moved into place by commit, in the order staged (devices
  // first).
  const std::vector<std::string>& written() const { return written_; }
  // After a failed commit: the target that failed and why.
  const std::string& failed_target() const { return failed_target_; }
  const std::string& failure() const { return failure_; }
  int failed_errno() const { return failed_errno_; }

 private:
  struct Entry {
    std::string target;  // the path as given
    std::string key;     // the target's directory resolved, and its base name
    std::string temp;    // where its content is written
    OutputMode mode = OutputMode::kNew;
    bool special = false;           // a device or a pipe: written by copying
    bool existed = false;           // a regular file is there, to be replaced
    mode_t old_mode = 0;            // its permission bits, which the new file keeps
    bool existed_mode_kept = true;  // false for a private file: its own bits stay
    std::FILE* stream = nullptr;
    bool done = false;
    void* record = nullptr;  // temp, as the signal handler knows it
  };
  struct Dir {
    std::string key;         // the resolved directory, or empty for the temporary folder
    std::string staging;     // the private directory made in it
    void* record = nullptr;  // staging, as the signal handler knows it
  };

  static std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  static std::string dir_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
  }

  static bool check(const char* path, OutputMode mode, const std::vector<FileId>& inputs, Entry* e, OutputOpen* w) {
    if (path == nullptr || path[0] == '\0' || base_name(path).empty()) {
      w->error = std::strerror(path != nullptr && path[0] != '\0' ? EISDIR : ENOENT);
      w->code = path != nullptr && path[0] != '\0' ? EISDIR : ENOENT;
      return false;
    }
    e->target = path;
    e->mode = mode;
    struct stat st;
    if (::lstat(path, &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        w->error = mode == OutputMode::kNew ? std::strerror(EEXIST) : "it is a symbolic link";
        w->code = mode == OutputMode::kNew ? EEXIST : ELOOP;
        return false;
      }
      if (S_ISDIR(st.st_mode)) {
        w->error = std::strerror(EISDIR);
        w->code = EISDIR;
        return false;
      }
      for (const FileId& in : inputs) {
        if (in.device == st.st_dev && in.inode == st.st_ino) {
          w->error = "it is an input of the command";
          w->code = EEXIST;
          w->clashing_input = in.name;
          w->clashing_written = in.written;
          return false;
        }
      }
      if (S_ISREG(st.st_mode)) {
        if (mode != OutputMode::kReplace) {
          w->error = std::strerror(EEXIST);
          w->code = EEXIST;
          return false;
        }
        e->existed = true;
        e->old_mode = st.st_mode & 07777;
      } else {
        e->special = true;
      }
    } else if (errno != ENOENT) {
      w->error = std::strerror(errno);
      w->code = errno;
      return false;
    }
    e->key = output_key(path);
    if (e->key.empty()) {
      w->error = std::strerror(errno);
      w->code = errno;
      return false;
    }
    return true;
  }

  // The private directory the entry's content is written in: one per
  // target directory for files, one per device.
  std::string staging_dir(const Entry& e, OutputOpen* w) {
    const std::string key = e.special ? std::string() : dir_name(e.key);
    if (!e.special) {
      for (const Dir& d : dirs_) {
        if (d.key == key) return d.staging;
      }
    }
    std::string pattern;
    if (e.special) {
      const char* tmp = std::getenv("TMPDIR");
      pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/teld-output-XXXXXX";
    } else {
      pattern = key + "/.teld-output-XXXXXX";
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
      w->error = std::strerror(errno);
      w->code = errno;
      return std::string();
    }
    dirs_.push_back(Dir{key, pattern, StagedNames::remember(pattern, true)});
    return pattern;
  }

  void fail(const Entry& e, int error, const char* why = nullptr) {
    failed_target_ = e.target;
    failed_errno_ = error;
    failure_ = why != nullptr ? why : std::strerror(error);
  }

  bool move_into(Entry& e, const struct stat& st) {
    // Only a regular file is ever replaced: what took the target's place
    // since it was checked (a device, a directory) is left alone.
    struct stat now;
    if (::lstat(e.key.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
      fail(e, EEXIST, S_ISLNK(now.st_mode) ? "it is a symbolic link" : "it is not a regular file");
      return false;
    }
    if (e.existed && e.existed_mode_kept && (st.st_mode & 07777) != e.old_mode) ::chmod(e.temp.c_str(), e.old_mode);
    if (e.mode == OutputMode::kReplace) {
      if (::rename(e.temp.c_str(), e.key.c_str()) == 0) return true;
    } else if (::renameat2(AT_FDCWD, e.temp.c_str(), AT_FDCWD, e.key.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the exclusive rename: a hard link is made
      // only where no file is.
      if (::link(e.temp.c_str(), e.key.c_str()) == 0) return true;
    }
    fail(e, errno);
    return false;
  }

  bool copy_into(Entry& e) {
    const int in = ::open(e.temp.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in >= 0 ? ::open(e.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    bool ok = in >= 0 && out >= 0;
    char buffer[8192];
    while (ok) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      for (ssize_t done = 0; ok && done < n;) {
        const ssize_t m = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
        if (m < 0 && errno == EINTR) continue;
        ok = m > 0;
        done += m > 0 ? m : 0;
      }
    }
    const int saved = errno;
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok) ok = false;
    if (!ok) fail(e, saved != 0 ? saved : EIO);
    return ok;
  }

  // The staging directory and what a writer may have left in it.
  static void remove_dir(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
      }
      ::closedir(d);
    }
    ::rmdir(dir.c_str());
  }

  std::vector<Entry> entries_;
  std::vector<Dir> dirs_;
  std::vector<std::string> written_;
  std::string failed_target_;
  std::string failure_;
  int failed_errno_ = 0;
};

// A stream on one target staged alone: written beside it, and moved into
// place when the stream is closed (fclose fails, errno telling why, when
// that fails; nothing replaced then). A process that ends before the close
// leaves the target as it was. Appending writes the file itself.
inline std::FILE* fopen_staged(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {},
                               OutputOpen* why = nullptr, bool read_back = false) {
  if (mode == OutputMode::kAppend) return fopen_output_file(path, mode, inputs, why, read_back);
  struct Staged {
    OutputBatch batch;
    int fd = -1;
    int write_error = 0;  // the first failed write's errno: the file is then never moved in
  };
  OutputOpen local;
  OutputOpen& w = why != nullptr ? *why : local;
  auto* staged = new Staged();
  const std::string temp = staged->batch.stage(path, mode, inputs, &w);
  if (!temp.empty()) {
    staged->fd =
        ::open(temp.c_str(), (read_back ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (staged->fd < 0) {
      w.error = std::strerror(errno);
      w.code = errno;
    }
  }
  if (staged->fd < 0) {
    delete staged;
    return nullptr;
  }
  cookie_io_functions_t io;
  io.read = [](void* c, char* buf, size_t size) -> ssize_t { return ::read(static_cast<Staged*>(c)->fd, buf, size); };
  io.write = [](void* c, const char* buf, size_t size) -> ssize_t {
    auto* s = static_cast<Staged*>(c);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(s->fd, buf + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (s->write_error == 0) s->write_error = n < 0 ? errno : ENOSPC;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    const off64_t at = ::lseek64(static_cast<Staged*>(c)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  };
  io.close = [](void* c) -> int {
    auto* s = static_cast<Staged*>(c);
    int error = 0;
    if (::close(s->fd) != 0) {
      error = errno;
    } else if (s->write_error != 0) {
      // A file not wholly written leaves the target as it was.
      error = s->write_error;
    } else if (!s->batch.commit()) {
      error = s->batch.failed_errno() != 0 ? s->batch.failed_errno() : EIO;
    }
    delete s;
    if (error == 0) return 0;
    errno = error;
    return -1;
  };
  std::FILE* file = ::fopencookie(staged, read_back ? "w+" : "w", io);
  if (file == nullptr) {
    w.error = std::strerror(errno);
    w.code = errno;
    ::close(staged->fd);
    delete staged;
  }
  return file;
}

// Writes text as the whole content of path through a batch of its own:
// moved into place only when written, never through a link. False with the
// reason (and its errno) when refused or not written; what was at the path
// then stays.
inline bool write_whole_file(const char* path, const std::string& text, OutputMode mode, std::string* why = nullptr,
                             int* code = nullptr) {
  OutputBatch batch;
  OutputOpen refused;
  std::FILE* file = batch.open(path, mode, {}, &refused);
  if (file == nullptr) {
    if (why != nullptr) *why = refused.error;
    if (code != nullptr) *code = refused.code;
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), file);
  if (batch.commit()) return true;
  if (why != nullptr) *why = batch.failure();
  if (code != nullptr) *code = batch.failed_errno();
  return false;
}

}  // namespace teld

#endif
