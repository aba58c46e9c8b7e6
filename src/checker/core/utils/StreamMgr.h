// The standard streams of one environment: the error stream, the output
// stream (both OStream) and the input file. Kept in the environment under
// "+\"_stream_mgr". Every package prints its results on the output stream
// and its diagnostics on the error stream.
//
// Redirection idiom (files, pipes, the pager): hold the detached file,
// set the new one, and at the end put the held one back:
//   FILE* held = StreamMgr_reset_output_stream(mgr);
//   StreamMgr_set_output_stream(mgr, file);
//   ...
//   StreamMgr_reset_output_stream(mgr);  // then close file or the pipe
//   StreamMgr_set_output_stream(mgr, held);
#ifndef TELD_CHECKER_CORE_UTILS_STREAMMGR_H
#define TELD_CHECKER_CORE_UTILS_STREAMMGR_H

#include <cstdarg>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

#include "checker/core/utils/OStream.h"
#include "checker/core/utils/fwd.h"

struct StreamMgr {
  OStream_ptr err_stream;
  OStream_ptr out_stream;
  std::FILE* in_stream;
};
typedef StreamMgr* StreamMgr_ptr;

void Stream_init(MarvoEnv_ptr env);
void Stream_quit(MarvoEnv_ptr env);

StreamMgr_ptr StreamMgr_create();
void StreamMgr_destroy(StreamMgr_ptr self);

void StreamMgr_set_output_stream(StreamMgr_ptr self, std::FILE* file);
void StreamMgr_set_error_stream(StreamMgr_ptr self, std::FILE* file);
// Stores the input file; the previous one is neither flushed nor closed.
void StreamMgr_set_input_stream(StreamMgr_ptr self, std::FILE* file);
std::FILE* StreamMgr_reset_output_stream(StreamMgr_ptr self);
std::FILE* StreamMgr_reset_error_stream(StreamMgr_ptr self);

std::FILE* StreamMgr_get_output_stream(StreamMgr_ptr self);
std::FILE* StreamMgr_get_error_stream(StreamMgr_ptr self);
std::FILE* StreamMgr_get_input_stream(StreamMgr_ptr self);
OStream_ptr StreamMgr_get_output_ostream(StreamMgr_ptr self);
OStream_ptr StreamMgr_get_error_ostream(StreamMgr_ptr self);

void StreamMgr_print_output(StreamMgr_ptr self, const char* fmt, ...);
void StreamMgr_print_error(StreamMgr_ptr self, const char* fmt, ...);
void StreamMgr_nprint_output(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void StreamMgr_nprint_error(StreamMgr_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
// Flushes the error stream, then the output stream.
void StreamMgr_flush_streams(StreamMgr_ptr self);

// Each changes the output stream and then the error stream.
void StreamMgr_inc_indent_size(StreamMgr_ptr self);
void StreamMgr_dec_indent_size(StreamMgr_ptr self);
void StreamMgr_reset_indent_size(StreamMgr_ptr self);
void StreamMgr_set_indent_size(StreamMgr_ptr self, int level);
// The output stream's level.
int StreamMgr_get_indent_size(StreamMgr_ptr self);

#endif
