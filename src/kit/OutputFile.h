// The one way a command opens a file it writes: never through a symbolic
// link, never over a file the command read, and an existing regular file
// replaced (or appended to) only when the caller asks; nothing is
// truncated before those checks have passed. OutputBatch writes a command's
// files whole or not at all: each held until the end, then written under a
// staging directory beside its target and moved into place; a process
// killed meanwhile removes the staged names on its way out (StagedNames),
// and one killed outright leaves at most a staging directory that the next
// staging there removes (StagingDir).
#ifndef TELD_KIT_OUTPUTFILE_H
#define TELD_KIT_OUTPUTFILE_H

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// The names staged and not yet committed or discarded, for a process ended
// by a signal (SIGTERM, SIGPIPE, SIGHUP, SIGQUIT, or SIGINT where nothing
// else catches it): its handler unlinks them, files first and then their
// directories, and lets the signal end the process as it would have. Each
// name is kept with the descriptor of the directory it stands in, so that
// no path need be rebuilt (nor fit PATH_MAX) in the handler. A record is
// process-wide by nature, since a handler cannot know the running
// environment. The handler reads only slots marked live and calls only
// getpid(2), unlinkat(2), sigaction(2) and raise(3), all
// async-signal-safe.
class StagedNames {
 public:
  // Records the name (a file, or a directory when dir) within the
  // directory open as dirfd; the slot to give back to forget, or null when
  // the name cannot be recorded (longer than a name can be).
  static void* remember(int dirfd, const std::string& name, bool dir) {
    if (name.size() >= sizeof(Slot::name)) return nullptr;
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
    // Filled while not live: the handler skips it until the name is whole.
    slot->state.store(kFilling, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(slot->name, name.c_str(), name.size() + 1);
    slot->dirfd = dirfd;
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

  // Forgets a name remembered (null is nothing).
  static void forget(void* handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex());
    static_cast<Slot*>(handle)->state.store(kFree, std::memory_order_release);
  }

  // Removes every name live now, as the signal handler does: for a process
  // about to end at once from a handler of its own (async-signal-safe).
  static void remove_now() {
    if (::getpid() == owner().load(std::memory_order_relaxed)) remove_all();
  }

  // The names live now, in the order the handler removes them (tests).
  static std::vector<std::string> live() {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
      for (Slot* s = head().load(std::memory_order_acquire); s != nullptr; s = s->next) {
        if (s->state.load(std::memory_order_acquire) == kLive && s->dir == (pass == 1)) out.emplace_back(s->name);
      }
    }
    return out;
  }

 private:
  enum : int { kFree = 0, kFilling = 1, kLive = 2 };
  struct Slot {
    std::atomic<int> state{kFree};  // free, being filled, or live
    int dirfd = -1;                 // the directory the name stands in, while live
    char name[NAME_MAX + 1] = {};   // the name recorded while live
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
        ::unlinkat(s->dirfd, s->name, s->dir ? AT_REMOVEDIR : 0);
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

// A staging directory: where a command's files are written before they
// are moved into place. It is named ".teld-output-PID-XXXXXX" after the
// process that made it, which holds a lock on it for as long as it stands;
// a process that is gone (killed before it could remove it) leaves one
// that the next staging in that directory removes.
class StagingDir {
 public:
  StagingDir() = default;
  ~StagingDir() { remove(); }
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  static constexpr const char* kPrefix = ".teld-output-";

  // Makes one in the directory dir (a path, "." for the current one);
  // false with the errno when it cannot be made there.
  bool make(const std::string& dir, int* error) {
    parent_fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd_ < 0) {
      *error = errno;
      return false;
    }
    clear_leftovers(parent_fd_);
    const std::string stem = std::string(kPrefix) + std::to_string(::getpid()) + "-";
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned long> counter{0};
    unsigned long seed = static_cast<unsigned long>(::time(nullptr)) * 2654435761UL ^
                         static_cast<unsigned long>(::getpid()) ^ (counter.fetch_add(1) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = stem;
      for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
      }
      // Recorded before it is made: a signal between the two would leave
      // a directory the handler does not know (removing a name not yet
      // made does nothing).
      void* record = StagedNames::remember(parent_fd_, name, true);
      if (::mkdirat(parent_fd_, name.c_str(), 0700) != 0) {
        const int failed = errno;
        StagedNames::forget(record);
        if (failed == EEXIST) continue;
        *error = failed;
        break;
      }
      name_ = name;
      record_ = record;
      fd_ = ::openat(parent_fd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ < 0) {
        *error = errno;
        remove();
        return false;
      }
      ::flock(fd_, LOCK_EX | LOCK_NB);
      path_ = dir + "/" + name_;
      return true;
    }
    if (*error == 0) *error = EEXIST;
    remove();
    return false;
  }

  bool made() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Its path as the writers that open files by name reach it.
  const std::string& path() const { return path_; }

  // Removes it and whatever a writer left in it.
  void remove() {
    if (fd_ >= 0) {
      remove_entries(fd_);
      ::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR);
      ::close(fd_);
      fd_ = -1;
    }
    StagedNames::forget(record_);
    record_ = nullptr;
    if (parent_fd_ >= 0) ::close(parent_fd_);
    parent_fd_ = -1;
    name_.clear();
    path_.clear();
  }

 private:
  // The names in the directory open as fd, "." and ".." aside.
  static std::vector<std::string> names_in(int fd) {
    std::vector<std::string> names;
    const int copy = ::dup(fd);
    if (copy < 0) return names;
    DIR* d = ::fdopendir(copy);
    if (d == nullptr) {
      ::close(copy);
      return names;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
  }

  // The entries of the directory open as fd (only its own: a staging
  // directory holds files, never a folder).
  static void remove_entries(int fd) {
    for (const std::string& n : names_in(fd)) ::unlinkat(fd, n.c_str(), 0);
  }

  // The staging directories in the directory that processes now gone
  // left behind: each removed when its maker is no longer running and no
  // one holds its lock.
  static void clear_leftovers(int parent) {
    std::vector<std::string> gone;
    const std::size_t prefix = std::strlen(kPrefix);
    for (const std::string& name : names_in(parent)) {
      const char* n = name.c_str();
      if (std::strncmp(n, kPrefix, prefix) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(n + prefix, &end, 10);
      if (end == n + prefix || *end != '-' || pid <= 0 || pid == ::getpid()) continue;
      if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      gone.push_back(name);
    }
    for (const std::string& n : gone) {
      const int fd = ::openat(parent, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        remove_entries(fd);
        ::unlinkat(parent, n.c_str(), AT_REMOVEDIR);
      }
      ::close(fd);
    }
  }

  int parent_fd_ = -1;      // the directory it stands in
  int fd_ = -1;             // itself, locked while it stands
  std::string name_;        // its name in the parent
  std::string path_;        // the parent as given, a slash and its name
  void* record_ = nullptr;  // name_ in parent_fd_, as the signal handler knows it
};

// The files of one command, written whole or not at all. Each target is
// checked when it is staged (as open_output_file checks it). A stream the
// batch opens keeps its content in memory (beyond a megabyte, in a file of
// a staging directory beside the target); commit writes each into a
// staging directory beside its target and moves every file into place, so
// that until then nothing stands beside the targets. A target staged by
// name (stage) gets its staging directory at once, for the writer to make
// the file in. A batch left uncommitted (a failed write, an error, a crash
// before the end) leaves every target as it was. A target that is a device
// or a pipe gets the content copied into it at commit.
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
    if (!add(path, mode, inputs, &w)) return std::string();
    Entry& e = *entries_.back();
    StagingDir* dir = staging_for(e, &w);
    if (dir == nullptr) {
      entries_.pop_back();
      return std::string();
    }
    e.by_name = true;
    e.record = StagedNames::remember(dir->fd(), e.base, false);
    return dir->path() + "/" + e.base;
  }

  // Stages the target and opens a stream for its content; null when
  // refused, with the reason in *why. The batch closes the stream: the
  // caller never does. With private_file the file is its owner's alone
  // (mode 0600), also when it replaces one that was not.
  std::FILE* open(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {}, OutputOpen* why = nullptr,
                  bool read_back = false, bool private_file = false) {
    OutputOpen local;
    OutputOpen& w = why != nullptr ? *why : local;
    w = OutputOpen{};
    if (!add(path, mode, inputs, &w)) return nullptr;
    Entry& e = *entries_.back();
    if (private_file) {
      e.existed_mode_kept = false;
      e.file_mode = 0600;
    }
    // A stream read back is a file from the start: its reader may reach it
    // by its descriptor.
    std::FILE* stream = read_back ? open_direct(e, &w) : open_content(e);
    if (stream == nullptr) {
      if (w.code == 0) {
        w.error = std::strerror(errno);
        w.code = errno;
      }
      entries_.pop_back();
      return nullptr;
    }
    e.stream = stream;
    return stream;
  }

  // The targets staged, in order.
  std::vector<std::string> staged() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e->target);
    return out;
  }

  // Whether the target staged under that path replaces an existing regular
  // file.
  bool replaces(const char* path) const {
    for (const auto& e : entries_) {
      if (e->target == path) return e->existed;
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
    for (auto& e : entries_) {
      if (e->stream == nullptr) continue;
      const bool written = std::fflush(e->stream) == 0 && std::ferror(e->stream) == 0;
      const int saved = errno;
      std::FILE* stream = e->stream;
      e->stream = nullptr;
      const bool closed = std::fclose(stream) == 0;
      if (ok && (!written || !closed || e->content.error != 0)) {
        fail(*e, e->content.error != 0 ? e->content.error : written ? errno : saved);
        ok = false;
      }
    }
    for (int special = 1; ok && special >= 0; --special) {
      for (auto& e : entries_) {
        if (!ok || e->special != (special == 1) || e->done) continue;
        if (e->by_name) {
          // A target its writer left unwritten (a tree too large, say) is
          // not an output. The staging directory is known by its
          // descriptor: one moved with its folder is still found, and one
          // removed with it is no longer linked.
          struct stat st;
          if (::fstat(dir_of(*e)->fd(), &st) == 0 && st.st_nlink == 0) {
            fail(*e, ENOENT);
            ok = false;
            break;
          }
          if (::fstatat(dir_of(*e)->fd(), e->base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        }
        ok = e->special ? copy_into(*e) : move_into(*e);
        if (ok) {
          e->done = true;
          written_.push_back(e->target);
        }
      }
    }
    discard();
    return ok;
  }

  // Removes whatever was not committed; the targets are left as they were.
  void discard() {
    for (auto& e : entries_) {
      if (e->stream != nullptr) std::fclose(e->stream);
      e->stream = nullptr;
      if (e->content.fd >= 0) ::close(e->content.fd);
      e->content.fd = -1;
    }
    // Each staged file goes before the handler forgets it: a signal in
    // between would leave a directory it cannot remove.
    for (auto& e : entries_) {
      if (e->record != nullptr && dir_of(*e) != nullptr) ::unlinkat(dir_of(*e)->fd(), e->base.c_str(), 0);
      StagedNames::forget(e->record);
      e->record = nullptr;
    }
    entries_.clear();
    dirs_.clear();
  }

  // The targets moved into place by commit, in the order staged (devices
  // first).
  const std::vector<std::string>& written() const { return written_; }
  // After a failed commit: the target that failed and why.
  const std::string& failed_target() const { return failed_target_; }
  const std::string& failure() const { return failure_; }
  int failed_errno() const { return failed_errno_; }

  // The size beyond which a stream's content goes to a file of its staging
  // directory rather than memory.
  static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;

 private:
  // The content of a stream the batch opened: in memory, or (once it grew
  // past kHeldInMemory, or memory ran short) in the staged file.
  struct Content {
    std::string bytes;   // the content while in memory
    std::size_t at = 0;  // the stream's position within bytes
    int fd = -1;         // the staged file, once the content went there
    int error = 0;       // the first failed write's errno: the file is then never moved in
  };
  struct Entry {
    std::string target;  // the path as given
    std::string key;     // the target's directory resolved, and its base name
    std::string base;    // the target's last component: its name in the staging directory too
    OutputMode mode = OutputMode::kNew;
    bool special = false;           // a device or a pipe: written by copying
    bool existed = false;           // a regular file is there, to be replaced
    mode_t old_mode = 0;            // its permission bits, which the new file keeps
    bool existed_mode_kept = true;  // false for a private file: its own bits stay
    mode_t file_mode = 0666;        // the bits a file is made with (before the umask)
    bool by_name = false;           // staged by name: the writer makes the file itself
    bool direct = false;            // its stream writes the staged file itself
    std::FILE* stream = nullptr;    // the stream open gave, until commit closes it
    Content content;                // what the stream wrote
    std::size_t dir = 0;            // its staging directory, within dirs_, once made (+1; 0 for none)
    bool done = false;
    void* record = nullptr;        // its staged file, as the signal handler knows it
    OutputBatch* batch = nullptr;  // the batch it belongs to, for its stream's writes
  };
  struct Dir {
    std::string key;  // the resolved directory, or empty for the temporary folder
    StagingDir staging;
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

  // Checks the target and adds its entry; false with the reason.
  bool add(const char* path, OutputMode mode, const std::vector<FileId>& inputs, OutputOpen* w) {
    auto e = std::make_unique<Entry>();
    if (!check(path, mode, inputs, e.get(), w)) return false;
    for (const auto& other : entries_) {
      if (other->key == e->key) {
        w->error = "it is an output of the command";
        w->code = EEXIST;
        w->clashing_input = other->target;
        w->clashing_written = true;
        return false;
      }
    }
    e->batch = this;
    entries_.push_back(std::move(e));
    return true;
  }

  static bool check(const char* path, OutputMode mode, const std::vector<FileId>& inputs, Entry* e, OutputOpen* w) {
    if (path == nullptr || path[0] == '\0' || base_name(path).empty()) {
      w->error = std::strerror(path != nullptr && path[0] != '\0' ? EISDIR : ENOENT);
      w->code = path != nullptr && path[0] != '\0' ? EISDIR : ENOENT;
      return false;
    }
    e->target = path;
    e->base = base_name(path);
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

  StagingDir* dir_of(const Entry& e) { return e.dir == 0 ? nullptr : &dirs_[e.dir - 1]->staging; }

  // The staging directory of the entry, made when first needed: one per
  // target directory for files, one per device (in the temporary folder).
  StagingDir* staging_for(Entry& e, OutputOpen* w) {
    if (e.dir != 0) return dir_of(e);
    const std::string key = e.special ? std::string() : dir_name(e.key);
    if (!e.special) {
      for (std::size_t i = 0; i < dirs_.size(); ++i) {
        if (dirs_[i]->key == key) {
          e.dir = i + 1;
          return &dirs_[i]->staging;
        }
      }
    }
    auto d = std::make_unique<Dir>();
    d->key = key;
    std::string where = dir_name(e.target);
    if (e.special) {
      const char* tmp = std::getenv("TMPDIR");
      where = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    }
    int error = 0;
    if (!d->staging.make(where, &error)) {
      w->error = std::strerror(error);
      w->code = error;
      return nullptr;
    }
    dirs_.push_back(std::move(d));
    e.dir = dirs_.size();
    return &dirs_.back()->staging;
  }

  // The content written so far goes to the entry's staged file; false
  // (with the errno) when the file cannot be made or written.
  bool spill(Entry& e, int* error) {
    OutputOpen w;
    StagingDir* dir = staging_for(e, &w);
    if (dir == nullptr) {
      *error = w.code != 0 ? w.code : EIO;
      return false;
    }
    if (!remember_file(e, dir)) {
      *error = ENAMETOOLONG;
      return false;
    }
    const int fd = ::openat(dir->fd(), e.base.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.file_mode);
    if (fd < 0) {
      *error = errno;
      return false;
    }
    e.content.fd = fd;
    if (!write_all(fd, e.content.bytes.data(), e.content.bytes.size()) ||
        ::lseek(fd, static_cast<off_t>(e.content.at), SEEK_SET) < 0) {
      *error = errno != 0 ? errno : EIO;
      return false;
    }
    std::string().swap(e.content.bytes);
    return true;
  }

  // Records the entry's staged file before it is made, for the same
  // reason as its directory; false when the name cannot be recorded.
  static bool remember_file(Entry& e, StagingDir* dir) {
    StagedNames::forget(e.record);
    e.record = StagedNames::remember(dir->fd(), e.base, false);
    return e.record != nullptr;
  }

  static bool write_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // The stream of an entry on its staged file, made now; null with the
  // reason.
  std::FILE* open_direct(Entry& e, OutputOpen* w) {
    StagingDir* dir = staging_for(e, w);
    if (dir == nullptr) return nullptr;
    if (!remember_file(e, dir)) {
      w->error = std::strerror(ENAMETOOLONG);
      w->code = ENAMETOOLONG;
      return nullptr;
    }
    const int fd = ::openat(dir->fd(), e.base.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.file_mode);
    if (fd < 0) {
      w->error = std::strerror(errno);
      w->code = errno;
      return nullptr;
    }
    e.direct = true;
    std::FILE* file = ::fdopen(fd, "w+");
    if (file == nullptr) {
      w->error = std::strerror(errno);
      w->code = errno;
      ::close(fd);
    }
    return file;
  }

  // The stream of an entry: its writes go to the entry's content.
  std::FILE* open_content(Entry& e) {
    cookie_io_functions_t io;
    io.read = nullptr;
    io.write = [](void* c, const char* buf, size_t size) -> ssize_t {
      Entry& entry = *static_cast<Entry*>(c);
      Content* content = &entry.content;
      if (content->fd < 0) {
        // Within memory while it is small and memory lasts.
        bool held = content->at + size <= kHeldInMemory;
        if (held) {
          try {
            if (content->at + size > content->bytes.size()) content->bytes.resize(content->at + size);
          } catch (const std::bad_alloc&) {
            held = false;
          }
        }
        if (held) {
          std::memcpy(&content->bytes[content->at], buf, size);
          content->at += size;
          return static_cast<ssize_t>(size);
        }
        int error = 0;
        if (!entry.batch->spill(entry, &error)) {
          if (content->error == 0) content->error = error;
          return -1;
        }
      }
      if (!write_all(content->fd, buf, size)) {
        if (content->error == 0) content->error = errno;
        return -1;
      }
      return static_cast<ssize_t>(size);
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
      Content* content = &static_cast<Entry*>(c)->content;
      if (content->fd >= 0) {
        const off64_t at = ::lseek64(content->fd, *offset, whence);
        if (at < 0) return -1;
        *offset = at;
        return 0;
      }
      const off64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<off64_t>(content->at)
                                                : static_cast<off64_t>(content->bytes.size());
      const off64_t at = base + *offset;
      if (at < 0 || static_cast<std::size_t>(at) > content->bytes.size()) {
        errno = EINVAL;
        return -1;
      }
      content->at = static_cast<std::size_t>(at);
      *offset = at;
      return 0;
    };
    // The batch keeps the content; commit or discard ends it.
    io.close = [](void*) -> int { return 0; };
    return ::fopencookie(&e, "w", io);
  }

  void fail(const Entry& e, int error, const char* why = nullptr) {
    failed_target_ = e.target;
    failed_errno_ = error;
    failure_ = why != nullptr ? why : std::strerror(error);
  }

  // The entry's content in its staging directory: the file a stream's
  // content went to or the file made now from the content in memory. The
  // descriptor of the staging directory, or -1 after a failure told.
  int staged_file(Entry& e) {
    OutputOpen w;
    StagingDir* dir = staging_for(e, &w);
    if (dir == nullptr) {
      fail(e, w.code != 0 ? w.code : EIO);
      return -1;
    }
    if (e.by_name || e.direct || e.content.fd >= 0) return dir->fd();
    if (!remember_file(e, dir)) {
      fail(e, ENAMETOOLONG);
      return -1;
    }
    const int fd =
        ::openat(dir->fd(), e.base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.file_mode);
    if (fd < 0) {
      fail(e, errno);
      return -1;
    }
    const bool written = write_all(fd, e.content.bytes.data(), e.content.bytes.size());
    const int saved = errno;
    if (::close(fd) != 0 || !written) {
      fail(e, written ? errno : saved);
      return -1;
    }
    return dir->fd();
  }

  bool move_into(Entry& e) {
    // Only a regular file is ever replaced: what took the target's place
    // since it was checked (a device, a directory) is left alone.
    struct stat now;
    if (::lstat(e.target.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
      fail(e, EEXIST, S_ISLNK(now.st_mode) ? "it is a symbolic link" : "it is not a regular file");
      return false;
    }
    const int dirfd = staged_file(e);
    if (dirfd < 0) return false;
    if (e.existed && e.existed_mode_kept) ::fchmodat(dirfd, e.base.c_str(), e.old_mode, 0);
    // The target is reached by the path given: a folder removed or moved
    // since the staging was made is no place for the file.
    if (e.mode == OutputMode::kReplace) {
      if (::renameat(dirfd, e.base.c_str(), AT_FDCWD, e.target.c_str()) == 0) return true;
    } else if (::renameat2(dirfd, e.base.c_str(), AT_FDCWD, e.target.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    } else if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the exclusive rename: a hard link is made
      // only where no file is.
      if (::linkat(dirfd, e.base.c_str(), AT_FDCWD, e.target.c_str(), 0) == 0) return true;
    }
    fail(e, errno);
    return false;
  }

  bool copy_into(Entry& e) {
    const int out = ::open(e.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
      fail(e, errno);
      return false;
    }
    bool ok = true;
    if (!e.by_name && !e.direct && e.content.fd < 0) {
      ok = write_all(out, e.content.bytes.data(), e.content.bytes.size());
    } else {
      const int dirfd = staged_file(e);
      const int in = dirfd >= 0 ? ::openat(dirfd, e.base.c_str(), O_RDONLY | O_CLOEXEC) : -1;
      ok = in >= 0;
      char buffer[8192];
      while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ok = n == 0;
          break;
        }
        ok = write_all(out, buffer, static_cast<std::size_t>(n));
      }
      if (in >= 0) ::close(in);
    }
    const int saved = errno;
    if (::close(out) != 0 && ok) ok = false;
    if (!ok) fail(e, saved != 0 ? saved : EIO);
    return ok;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Dir>> dirs_;
  std::vector<std::string> written_;
  std::string failed_target_;
  std::string failure_;
  int failed_errno_ = 0;
};

// A stream on one target staged alone: its content is held as a batch's
// stream holds it, and moved into place when the stream is closed (fclose
// fails, errno telling why, when that fails; nothing replaced then). A
// process that ends before the close leaves the target as it was.
// Appending writes the file itself.
inline std::FILE* fopen_staged(const char* path, OutputMode mode, const std::vector<FileId>& inputs = {},
                               OutputOpen* why = nullptr, bool read_back = false) {
  if (mode == OutputMode::kAppend) return fopen_output_file(path, mode, inputs, why, read_back);
  struct Staged {
    OutputBatch batch;
    std::FILE* inner = nullptr;  // the batch's stream of the content
  };
  OutputOpen local;
  OutputOpen& w = why != nullptr ? *why : local;
  auto* staged = new Staged();
  staged->inner = staged->batch.open(path, mode, inputs, &w, read_back);
  if (staged->inner == nullptr) {
    delete staged;
    return nullptr;
  }
  // The batch's stream is unbuffered behind this one: one buffer is enough.
  std::setvbuf(staged->inner, nullptr, _IONBF, 0);
  cookie_io_functions_t io;
  io.read = [](void* c, char* buf, size_t size) -> ssize_t {
    const std::size_t n = std::fread(buf, 1, size, static_cast<Staged*>(c)->inner);
    return n > 0 || !std::ferror(static_cast<Staged*>(c)->inner) ? static_cast<ssize_t>(n) : -1;
  };
  io.write = [](void* c, const char* buf, size_t size) -> ssize_t {
    const std::size_t n = std::fwrite(buf, 1, size, static_cast<Staged*>(c)->inner);
    return n > 0 ? static_cast<ssize_t>(n) : -1;
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    std::FILE* inner = static_cast<Staged*>(c)->inner;
    if (::fseeko64(inner, *offset, whence) != 0) return -1;
    *offset = ::ftello64(inner);
    return *offset < 0 ? -1 : 0;
  };
  io.close = [](void* c) -> int {
    auto* s = static_cast<Staged*>(c);
    int error = 0;
    if (!s->batch.commit()) error = s->batch.failed_errno() != 0 ? s->batch.failed_errno() : EIO;
    delete s;
    if (error == 0) return 0;
    errno = error;
    return -1;
  };
  std::FILE* file = ::fopencookie(staged, read_back ? "w+" : "w", io);
  if (file == nullptr) {
    w.error = std::strerror(errno);
    w.code = errno;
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
