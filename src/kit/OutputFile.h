// The one way a command opens a file it writes: never through a symbolic
// link, never over a file the command read, and an existing regular file
// replaced (or appended to) only when the caller asks; nothing is
// truncated before those checks have passed.
#ifndef TELD_KIT_OUTPUTFILE_H
#define TELD_KIT_OUTPUTFILE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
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
    return result;
  }
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    // For a new file, the link is just something already there.
    result.error = mode == OutputMode::kNew ? std::strerror(EEXIST) : "it is a symbolic link";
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
    return result;
  }
  fd = ::open(path, access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return result;
  }
  if (::fstat(fd, &st) != 0) {
    result.error = std::strerror(errno);
    ::close(fd);
    return result;
  }
  for (const FileId& in : inputs) {
    if (in.device == st.st_dev && in.inode == st.st_ino) {
      result.error = "it is an input of the command";
      result.clashing_input = in.name;
      result.clashing_written = in.written;
      ::close(fd);
      return result;
    }
  }
  if (S_ISREG(st.st_mode)) {
    if (mode == OutputMode::kNew) {
      result.error = std::strerror(EEXIST);
      ::close(fd);
      return result;
    }
    const bool placed = mode == OutputMode::kAppend ? ::lseek(fd, 0, SEEK_END) >= 0 : ::ftruncate(fd, 0) == 0;
    if (!placed) {
      result.error = std::strerror(errno);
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
      ::close(opened.fd);
    }
    opened.fd = -1;
  }
  if (why != nullptr) *why = opened;
  return file;
}

}  // namespace teld

#endif
