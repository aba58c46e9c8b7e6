/*
 * Wraps an OStream as a message channel and stores one such logger in the environment between
 * Logger_init and Logger_quit. The printing functions differ in two ways: whether a verbose level
 * gates them, and whether a node printer goes along with the format. Output and indentation are
 * both handled by the stream, so the logger holds no state besides that pointer.
 */
#include "checker/core/utils/Logger.h"

#include <cstdarg>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils_opts.h"

Logger_ptr Logger_create(std::FILE* file) {
  Logger_ptr self = static_cast<Logger_ptr>(MMalloc(sizeof(Logger)));
  self->stream = OStream_create(file);
  return self;
}

void Logger_destroy(Logger_ptr self) {
  OStream_destroy(self->stream);
  MMfree(self);
}

// Line by line: a line end given in the format itself marks a line start.
void Logger_log_text(Logger_ptr self, const char* text) {
  const std::string all(text);
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The text goes through "%s", so percent signs in it are not read as conversions. "a\n\nb"
    // becomes four calls: "a", a line end, a line end, "b"; the empty middle line adds no call of
    // its own.
    if (!line.empty()) Logger_log(self, "%s", line.c_str());
    if (end == std::string::npos) break;
    Logger_log(self, "\n");
    start = end + 1;
  }
}

void Logger_log(Logger_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->stream, fmt, ap);
  va_end(ap);
}

void Logger_vlog(Logger_ptr self, OptsHandler_ptr opts, int level, const char* fmt, ...) {
  // A message passes when its level is at most the verbose level: at verbose level 2, level 2
  // prints and level 3 returns here, before va_start.
  if (Utils_opt_verbose_level(opts) < level) return;
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->stream, fmt, ap);
  va_end(ap);
}

void Logger_nlog(Logger_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(self->stream, printer, fmt, ap);
  va_end(ap);
}

void Logger_vnlog(Logger_ptr self, MasterPrinter_ptr printer, OptsHandler_ptr opts, int level, const char* fmt, ...) {
  if (Utils_opt_verbose_level(opts) < level) return;
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(self->stream, printer, fmt, ap);
  va_end(ap);
}

std::FILE* Logger_get_stream(Logger_ptr self) { return OStream_get_stream(self->stream); }
OStream_ptr Logger_get_ostream(Logger_ptr self) { return self->stream; }
// Indentation belongs to the stream, so a change made here also shows in what is written directly
// to the stream from Logger_get_ostream.
void Logger_inc_indent_size(Logger_ptr self) { OStream_inc_indent_size(self->stream); }
void Logger_dec_indent_size(Logger_ptr self) { OStream_dec_indent_size(self->stream); }
int Logger_get_indent_size(Logger_ptr self) { return OStream_get_indent_size(self->stream); }
void Logger_reset_indent_size(Logger_ptr self) { OStream_reset_indent_size(self->stream); }
void Logger_set_indent_size(Logger_ptr self, int level) { OStream_set_indent_size(self->stream, level); }

void Logger_init(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // The stream manager has to be in the environment before this runs for its error stream to be
  // used; otherwise the logger writes to stderr.
  std::FILE* file = streams != nullptr ? StreamMgr_get_error_stream(streams) : stderr;
  MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(file));
}

void Logger_quit(MarvoEnv_ptr env) {
  Logger_ptr self = static_cast<Logger_ptr>(MarvoEnv_remove_value(env, ENV_LOGGER));
  if (self != nullptr) Logger_destroy(self);
}
