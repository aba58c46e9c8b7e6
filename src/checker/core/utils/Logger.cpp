#include "checker/core/utils/Logger.h"

#include <cstdarg>

#include "bdd/util.h"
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

void Logger_log(Logger_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->stream, fmt, ap);
  va_end(ap);
}

void Logger_vlog(Logger_ptr self, OptsHandler_ptr opts, int level, const char* fmt, ...) {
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

void Logger_vnlog(Logger_ptr self, MasterPrinter_ptr printer, OptsHandler_ptr opts, int level,
                  const char* fmt, ...) {
  if (Utils_opt_verbose_level(opts) < level) return;
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(self->stream, printer, fmt, ap);
  va_end(ap);
}

std::FILE* Logger_get_stream(Logger_ptr self) { return OStream_get_stream(self->stream); }
OStream_ptr Logger_get_ostream(Logger_ptr self) { return self->stream; }
void Logger_inc_indent_size(Logger_ptr self) { OStream_inc_indent_size(self->stream); }
void Logger_dec_indent_size(Logger_ptr self) { OStream_dec_indent_size(self->stream); }
int Logger_get_indent_size(Logger_ptr self) { return OStream_get_indent_size(self->stream); }
void Logger_reset_indent_size(Logger_ptr self) { OStream_reset_indent_size(self->stream); }
void Logger_set_indent_size(Logger_ptr self, int level) {
  OStream_set_indent_size(self->stream, level);
}
