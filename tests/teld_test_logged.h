// What an environment's streams receive: one of its output streams (the
// output or error stream of its stream manager, its logger's) sent to a
// capture while the object lives, and the file it had put back after, on
// every way out (a fatal report unwinds through it too).
#pragma once

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"
#include "teld_test_capture.h"

class TeldStreamCapture : public TeldCapture {
 public:
  // The file the stream had is taken out, not closed, and put back after.
  explicit TeldStreamCapture(OStream_ptr stream) : stream_(stream), held_(OStream_reset_stream(stream)) {
    OStream_set_stream(stream_, file());
  }
  ~TeldStreamCapture() {
    OStream_reset_stream(stream_);
    OStream_set_stream(stream_, held_);
  }

  static OStream_ptr output_of(StreamMgr_ptr streams) { return StreamMgr_get_output_ostream(streams); }
  static OStream_ptr error_of(StreamMgr_ptr streams) { return StreamMgr_get_error_ostream(streams); }
  static OStream_ptr logger_of(MarvoEnv_ptr env) { return Logger_get_ostream(MarvoEnv_get_logger(env)); }

 private:
  OStream_ptr stream_;
  std::FILE* held_;
};

// What the environment's logger writes while body runs.
template <typename Body>
std::string teld_logged(MarvoEnv_ptr env, Body&& body) {
  TeldStreamCapture log(TeldStreamCapture::logger_of(env));
  body();
  return log.text();
}

// What body writes on an OStream of its own (closed on every way out).
template <typename Body>
std::string teld_ostream_text(Body&& body) {
  TeldCapture capture;
  teld::Owned<OStream_destroy> out(OStream_create(capture.give()));
  body(out.get());
  return capture.text();
}
