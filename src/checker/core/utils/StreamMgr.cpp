// The standard streams of one environment, and their scoped redirection.
#include "checker/core/utils/StreamMgr.h"

#include "bdd/util.h"
#include "checker/core/utils/StreamRedirect.h"

StreamMgr_ptr StreamMgr_create() {
  StreamMgr_ptr self = static_cast<StreamMgr_ptr>(MMalloc(sizeof(StreamMgr)));
  self->err_stream = OStream_create(stderr);
  self->out_stream = OStream_create(stdout);
  self->in_stream = stdin;
  return self;
}

void StreamMgr_destroy(StreamMgr_ptr self) {
  OStream_destroy(self->err_stream);
  OStream_destroy(self->out_stream);
  // An input file other than stdin belongs to the manager by now and is closed with it; stdin is
  // shared by the whole process and stays open.
  if (self->in_stream != nullptr && self->in_stream != stdin) std::fclose(self->in_stream);
  MMfree(self);
}

void StreamMgr_set_output_stream(StreamMgr_ptr self, std::FILE* file) { OStream_set_stream(self->out_stream, file); }

void StreamMgr_set_error_stream(StreamMgr_ptr self, std::FILE* file) { OStream_set_stream(self->err_stream, file); }

void StreamMgr_set_input_stream(StreamMgr_ptr self, std::FILE* file) { self->in_stream = file; }

// Detaches the current file and hands it back. Call it before setting another file when the
// present one must stay open, as StreamRedirect does.
std::FILE* StreamMgr_reset_output_stream(StreamMgr_ptr self) { return OStream_reset_stream(self->out_stream); }

std::FILE* StreamMgr_reset_error_stream(StreamMgr_ptr self) { return OStream_reset_stream(self->err_stream); }

std::FILE* StreamMgr_get_output_stream(StreamMgr_ptr self) { return OStream_get_stream(self->out_stream); }

std::FILE* StreamMgr_get_error_stream(StreamMgr_ptr self) { return OStream_get_stream(self->err_stream); }

std::FILE* StreamMgr_get_input_stream(StreamMgr_ptr self) { return self->in_stream; }

OStream_ptr StreamMgr_get_output_ostream(StreamMgr_ptr self) { return self->out_stream; }

OStream_ptr StreamMgr_get_error_ostream(StreamMgr_ptr self) { return self->err_stream; }

// Packs the arguments into a va_list for the stream's own formatter; va_end has to run before
// returning.
void StreamMgr_print_output(StreamMgr_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->out_stream, fmt, ap);
  va_end(ap);
}

void StreamMgr_print_error(StreamMgr_ptr self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(self->err_stream, fmt, ap);
  va_end(ap);
}

void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(self->out_stream, printer, fmt, ap);
  va_end(ap);
}

void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_nvprintf(self->err_stream, printer, fmt, ap);
  va_end(ap);
}

void StreamMgr_flush_streams(StreamMgr_ptr self) {
  OStream_flush(self->err_stream);
  OStream_flush(self->out_stream);
}

// The indentation functions change both streams together, so output and diagnostics stay aligned.
void StreamMgr_inc_indent_size(StreamMgr_ptr self) {
  OStream_inc_indent_size(self->out_stream);
  OStream_inc_indent_size(self->err_stream);
}

void StreamMgr_dec_indent_size(StreamMgr_ptr self) {
  OStream_dec_indent_size(self->out_stream);
  OStream_dec_indent_size(self->err_stream);
}

void StreamMgr_reset_indent_size(StreamMgr_ptr self) {
  OStream_reset_indent_size(self->out_stream);
  OStream_reset_indent_size(self->err_stream);
}

void StreamMgr_set_indent_size(StreamMgr_ptr self, int level) {
  OStream_set_indent_size(self->out_stream, level);
  OStream_set_indent_size(self->err_stream, level);
}

// Reading one stream is enough while levels change through the manager. A caller that alters a
// single OStream taken from the getters can make the two differ.
int StreamMgr_get_indent_size(StreamMgr_ptr self) { return OStream_get_indent_size(self->out_stream); }

// The environment holds the manager from here until Stream_quit takes it out.
void Stream_init(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_STREAM_MANAGER, StreamMgr_create()); }

void Stream_quit(MarvoEnv_ptr env) {
  // Taken out of the environment before it is destroyed, so that no pointer to freed memory stays
  // registered. A null result leaves nothing to do.
  StreamMgr_ptr self = static_cast<StreamMgr_ptr>(MarvoEnv_remove_value(env, ENV_STREAM_MANAGER));
  if (self != nullptr) StreamMgr_destroy(self);
}

// Redirects one side and sets only that side's flag, so the destructor leaves the other stream
// alone. The manager must outlive the scope.
StreamRedirect::StreamRedirect(StreamMgr_ptr mgr, StreamSide side, std::FILE* to) : mgr_(mgr) {
  if (side == StreamSide::Output) {
    out_ = true;
    // Detached before the new file is set, which keeps the held file open for its return.
    held_out_ = StreamMgr_reset_output_stream(mgr_);
    StreamMgr_set_output_stream(mgr_, to);
  } else {
    err_ = true;
    held_err_ = StreamMgr_reset_error_stream(mgr_);
    StreamMgr_set_error_stream(mgr_, to);
  }
}

// Both flags are set, so both streams are restored. Each held file is detached before either new
// one goes in.
StreamRedirect::StreamRedirect(StreamMgr_ptr mgr, std::FILE* out, std::FILE* err) : mgr_(mgr), out_(true), err_(true) {
  held_out_ = StreamMgr_reset_output_stream(mgr_);
  held_err_ = StreamMgr_reset_error_stream(mgr_);
  StreamMgr_set_output_stream(mgr_, out);
  StreamMgr_set_error_stream(mgr_, err);
}

StreamRedirect::~StreamRedirect() {
  // Detached first, so that setting the held file does not close the one
  // the scope set.
  if (out_) {
    StreamMgr_reset_output_stream(mgr_);
    // The flag, not the pointer, decides whether to restore: held_out_ may be null if the stream
    // had no file. Nested scopes unwind in reverse, so the inner one puts back the outer one's
    // file and the outer one the original.
    StreamMgr_set_output_stream(mgr_, held_out_);
  }
  if (err_) {
    StreamMgr_reset_error_stream(mgr_);
    StreamMgr_set_error_stream(mgr_, held_err_);
  }
}
