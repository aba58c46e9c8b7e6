/*
 * Writes printf-style text to a C FILE with indentation at line starts, and keeps account of
 * output that was lost. The four print forms meet in one function, which hands the arguments to
 * the split or the whole-message writer; both read and update the record's line-start flag, so a
 * line may be built over several calls. Failures pass through two process-wide codes: one holds
 * the errno of a failed print until a check reports it, the other keeps the first reported loss.
 */
#include "checker/core/utils/OStream.h"

#include <cerrno>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils_io.h"
#include "kit/OutputFile.h"

namespace {

bool is_std_file(std::FILE* f) { return f == stdout || f == stderr; }

// The first loss of output, process-wide: the exit status reports it.
int write_error = 0;
// The errno of a write a stream's print saw fail, until it is told.
int failed_write = 0;

void release_file(std::FILE* f) {
  if (f == nullptr) return;
  if (is_std_file(f)) {
    std::fflush(f);
    return;
  }
  // A staged file is put in place when closed: a failure there loses it.
  const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
  // fclose may overwrite errno, so the flush's code is saved first. Below, fclose stands first in
  // the condition so that the file is closed even after a failed flush.
  const int flushed = errno;
  if (std::fclose(f) != 0 || !written) OStream_tell_write_error(written ? errno : flushed);
}

void write_indent(OStream_ptr self) {
  for (int i = 0; i < self->indent_size; ++i) std::fputs("  ", self->stream);
}

// args is passed by pointer so that each directive, whether taken here or by
// UtilsIO_print_directive, continues where the one before stopped.
void print_split(OStream_ptr self, MasterPrinter_ptr printer, bool node_aware, const char* fmt, va_list* args) {
  std::FILE* f = self->stream;
  for (const char* p = fmt; *p != '\0';) {
    // Indentation waits for the next character instead of following the newline, so a level
    // changed between calls applies to the next line. At level 1, "a\n\nb" gets two spaces before
    // a, before the second newline and before b.
    if (self->at_line_start) {
      write_indent(self);
      self->at_line_start = false;
    }
    if (*p == '\n') {
      std::fputc('\n', f);
      self->at_line_start = true;
      ++p;
    } else if (*p != '%') {
      std::fputc(*p, f);
      ++p;
    } else if (p[1] == '%') {
      std::fputc('%', f);
      p += 2;
    } else if (p[1] == 'N') {
      if (!node_aware) error_unreachable_code_msg("No printer for a node argument\n");
      char* text = UtilsIO_sprint_node(printer, va_arg(*args, node_ptr));
      std::fputs(text, f);
      MMfree(text);
      p += 2;
    } else {
      char spec[UTILS_IO_MAX_SPEC_LEN + 1];
      int type, size;
      int len = UtilsIO_get_param_len(p, &type, &size);
      if (len > UTILS_IO_MAX_SPEC_LEN) error_string_buffer_overflow();
      std::memcpy(spec, p, (std::size_t)len);
      spec[len] = '\0';
      UtilsIO_print_directive(f, spec, type, size, args);
      p += len;
    }
  }
}

void print_whole(OStream_ptr self, MasterPrinter_ptr printer, bool node_aware, const char* fmt, va_list* args) {
  if (self->at_line_start && self->indent_size > 0) write_indent(self);
  if (node_aware && printer != nullptr) {
    UtilsIO_node_vfprintf(printer, self->stream, fmt, *args);
  } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vfprintf(self->stream, fmt, *args);
#pragma GCC diagnostic pop
  }
  std::size_t n = std::strlen(fmt);
  // Judged by the format, not by the text printed: "%s" with an argument that ends in a newline
  // counts as an unfinished line. An empty format leaves the flag alone.
  if (n > 0) self->at_line_start = (fmt[n - 1] == '\n');
}

void print(OStream_ptr self, MasterPrinter_ptr printer, bool node_aware, const char* fmt, va_list args) {
  if (self->stream == nullptr) return;
  va_list ap;
  // The writers need the address of a va_list. Where that type is an array, the parameter has
  // decayed to a pointer and its address has the wrong type; a local copy avoids this and leaves
  // the caller's list unread.
  va_copy(ap, args);
  if (self->split_newline) {
    print_split(self, printer, node_aware, fmt, &ap);
  } else {
    print_whole(self, printer, node_aware, fmt, &ap);
  }
  va_end(ap);
  // A write that failed here left its errno: kept for the report, which
  // comes later (a flush then finds the buffer already emptied).
  if (std::ferror(self->stream) != 0 && failed_write == 0) failed_write = errno;
}

}  // namespace

// Prints every loss it is given but keeps only the first code. A code of 0 becomes EIO, since a
// kept 0 would read as no loss.
void OStream_tell_write_error(int code) {
  if (code == 0) code = EIO;
  if (write_error == 0) write_error = code;
  std::fprintf(stderr, "write error: %s\n", std::strerror(code));
  std::fflush(stderr);
}

int OStream_write_error() { return write_error; }

void OStream_note_failed_write(int code) {
  if (failed_write == 0) failed_write = code;
}

bool OStream_check_written(std::FILE* file) {
  if (file == nullptr) return true;
  errno = 0;
  const bool flushed = std::fflush(file) == 0;
  const int code = errno;
  if (flushed && std::ferror(file) == 0) return true;
  std::clearerr(file);
  // A write that failed while the buffer was emptied earlier: its errno
  // if a print saw it, else none to tell; the bytes are lost all the same.
  OStream_tell_write_error(!flushed ? code : failed_write != 0 ? failed_write : EIO);
  // The saved code is shared by all streams, so it is dropped once a loss is told; a later failure
  // can then record its own.
  failed_write = 0;
  return false;
}

OStream_ptr OStream_create(std::FILE* file) {
  OStream_ptr self = static_cast<OStream_ptr>(MMalloc(sizeof(OStream)));
  self->stream = file;
  self->indent_size = 0;
  self->split_newline = true;
  self->at_line_start = true;
  return self;
}

OStream_ptr OStream_create_file(const char* path, bool append) {
  // A new file is written beside its place and moved in when the stream
  // is destroyed; neither way goes through a symbolic link.
  std::FILE* f = append ? teld::fopen_output_file(path, teld::OutputMode::kAppend)
                        : teld::fopen_staged(path, teld::OutputMode::kReplace);
  if (f == nullptr) error_unreachable_code_msg("Unable to create file %s", path);
  return OStream_create(f);
}

// Both records share one FILE, while indentation and line state go separate ways. Only one of them
// may close it, so the other should end in OStream_destroy_safe.
OStream_ptr OStream_copy(OStream_ptr self) {
  OStream_ptr copy = static_cast<OStream_ptr>(MMalloc(sizeof(OStream)));
  *copy = *self;
  return copy;
}

void OStream_destroy(OStream_ptr self) {
  release_file(self->stream);
  MMfree(self);
}

void OStream_destroy_safe(OStream_ptr self) {
  if (self->stream != nullptr) std::fflush(self->stream);
  MMfree(self);
}

std::FILE* OStream_get_stream(OStream_ptr self) { return self->stream; }

void OStream_set_stream(OStream_ptr self, std::FILE* file) {
  // Without this test the file would be closed and then kept as the target.
  if (file == self->stream) return;
  release_file(self->stream);
  self->stream = file;
}

std::FILE* OStream_reset_stream(OStream_ptr self) {
  std::FILE* f = self->stream;
  self->stream = nullptr;
  return f;
}

void OStream_flush(OStream_ptr self) {
  if (self->stream != nullptr) std::fflush(self->stream);
}

void OStream_inc_indent_size(OStream_ptr self) { ++self->indent_size; }
void OStream_dec_indent_size(OStream_ptr self) { --self->indent_size; }
int OStream_get_indent_size(OStream_ptr self) { return self->indent_size; }
void OStream_reset_indent_size(OStream_ptr self) { self->indent_size = 0; }
void OStream_set_indent_size(OStream_ptr self, int level) { self->indent_size = level; }
void OStream_set_split_newline(OStream_ptr self, bool split) { self->split_newline = split; }

void OStream_printf(OStream_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  print(self, nullptr, false, fmt, ap);
  va_end(ap);
}

void OStream_vprintf(OStream_ptr self, const char* fmt, va_list args) { print(self, nullptr, false, fmt, args); }

void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  print(self, printer, true, fmt, ap);
  va_end(ap);
}

void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list args) {
  print(self, printer, true, fmt, args);
}
