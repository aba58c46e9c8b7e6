// The one way a command opens a file it reads: a directory, a named pipe or
// a socket is refused with the reason before anything reads it (a
// directory opens but reads as nothing, and a pipe without a writer would
// hold the command for ever), and so is a file the process may not read.
#ifndef TELD_KIT_INPUTFILE_H
#define TELD_KIT_INPUTFILE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace teld {

// Why a file of that kind is no input, or null for one that is (a regular
// file or a character device such as /dev/null).
inline const char* input_kind_refusal(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISSOCK(mode)) return "it is a socket";
  return nullptr;
}

// Opens path for reading: a descriptor, or -1 with the reason in *why (and
// errno set: ENOENT for a missing file, EISDIR for a directory, EINVAL for
// a pipe or a socket). The probe never blocks on a pipe.
inline int open_input_fd(const char* path, std::string* why = nullptr) {
  auto refuse = [&](int code, const char* text) {
    if (why != nullptr) *why = text != nullptr ? text : std::strerror(code);
    errno = code;
    return -1;
  };
  if (path == nullptr || path[0] == '\0') return refuse(ENOENT, nullptr);
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(errno, nullptr);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return refuse(code, nullptr);
  }
  if (const char* refusal = input_kind_refusal(st.st_mode)) {
    ::close(fd);
    return refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, refusal);
  }
  // Read as any file from here on.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The same as a stdio stream; null with the reason in *why.
inline std::FILE* fopen_input_file(const char* path, std::string* why = nullptr) {
  const int fd = open_input_fd(path, why);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "r");
  if (file == nullptr) {
    const int code = errno;
    if (why != nullptr) *why = std::strerror(code);
    ::close(fd);
    errno = code;
  }
  return file;
}

// Why path cannot be read as an input (the file is opened and closed
// again, never read), or empty when it can.
inline std::string input_file_problem(const char* path) {
  std::string why;
  const int fd = open_input_fd(path, &why);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? std::string() : why;
}

}  // namespace teld

#endif
