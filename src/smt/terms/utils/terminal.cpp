/*
 * Judges a stream by the descriptor under its buffer: a buffer that is null or not a stdio_filebuf
 * yields false before isatty is asked.
 */
#include "smt/terms/utils/terminal.h"

#include <ext/stdio_filebuf.h>
#include <unistd.h>

namespace zolt {

namespace {

bool buffer_is_terminal(std::streambuf* buf) {
  auto* fb = dynamic_cast<__gnu_cxx::stdio_filebuf<char>*>(buf);
  if (!fb) {
    return false;
  }
  int fd = fb->fd();
  return fd >= 0 && isatty(fd) != 0;
}

}  // namespace

bool is_terminal(const std::ostream& out) { return buffer_is_terminal(out.rdbuf()); }

bool is_terminal(const std::istream& in) { return buffer_is_terminal(in.rdbuf()); }

}  // namespace zolt
