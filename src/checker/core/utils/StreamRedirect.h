// A scoped redirection of an environment's output or error stream (or
// both) to other files, undone on every way out of the scope.
#ifndef TELD_CHECKER_CORE_UTILS_STREAMREDIRECT_H
#define TELD_CHECKER_CORE_UTILS_STREAMREDIRECT_H

#include <cstdio>

#include "checker/core/utils/StreamMgr.h"

enum class StreamSide { Output, Error };

// For a scope, one stream or both go to other files, and the files held
// before come back on every way out. The files set here are detached, not
// closed, at the end: their owner closes them. A null file leaves the
// stream with none, so that what is printed on it is dropped.
class StreamRedirect {
 public:
  StreamRedirect(StreamMgr_ptr mgr, StreamSide side, std::FILE* to);
  StreamRedirect(StreamMgr_ptr mgr, std::FILE* out, std::FILE* err);
  ~StreamRedirect();
  StreamRedirect(const StreamRedirect&) = delete;
  StreamRedirect& operator=(const StreamRedirect&) = delete;

 private:
  StreamMgr_ptr mgr_;
  bool out_ = false;
  bool err_ = false;
  std::FILE* held_out_ = nullptr;
  std::FILE* held_err_ = nullptr;
};

#endif
