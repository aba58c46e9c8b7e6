// The core environment shared by the runs of one fuzz target: created on
// the first run with its streams writing to /dev/null, and rebuilt every
// few thousand runs so that what the runs intern (nodes, unique strings)
// does not pile up over a long campaign.
#ifndef TELD_TESTS_FUZZ_FUZZ_ENV_H
#define TELD_TESTS_FUZZ_FUZZ_ENV_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace fuzz {

// Points the output and error streams of env at /dev/null: the runs only
// look at what the readers return.
inline void quiet_streams(MarvoEnv_ptr env) {
  auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_reset_error_stream(streams);
  StreamMgr_set_error_stream(streams, std::fopen("/dev/null", "w"));
  StreamMgr_reset_output_stream(streams);
  StreamMgr_set_output_stream(streams, std::fopen("/dev/null", "w"));
}

class CoreEnv {
 public:
  static CoreEnv& get() {
    static CoreEnv instance;
    if (++instance.runs_ % kRunsPerEnv == 0) instance.rebuild();
    return instance;
  }

  MarvoEnv_ptr env() const { return env_; }
  ErrorMgr_ptr errmgr() const { return static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env_, ENV_ERROR_MANAGER)); }
  OptsHandler_ptr opts() const { return static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env_, ENV_OPTS_HANDLER)); }

  // Runs body in a protected region; false when a fatal report ended it.
  template <typename Body>
  bool protect(Body&& body) {
    return ErrorMgr_protect(errmgr(), std::forward<Body>(body));
  }

  // A file of this process holding the bytes, for the readers that take a
  // path or a stream. The file has no name in any directory: it is made
  // in $TMPDIR (or /tmp), unlinked at once and reached through
  // /proc/self/fd, so that a run that crashes leaves nothing behind.
  const char* write_file(const uint8_t* data, size_t size) {
    if (fd_ < 0) return nullptr;
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return nullptr;
    for (size_t done = 0; done < size;) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) return nullptr;
      done += static_cast<size_t>(n);
    }
    return path_.c_str();
  }

 private:
  static constexpr long kRunsPerEnv = 4000;

  CoreEnv() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/teld_fuzz_XXXXXX";
    fd_ = mkstemp(name.data());
    if (fd_ >= 0) {
      unlink(name.c_str());
      path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    // Diagnostics printed straight to the standard output (comment
    // warnings) would only slow the runs down.
    std::freopen("/dev/null", "w", stdout);
    build();
  }
  ~CoreEnv() {
    destroy();
    if (fd_ >= 0) close(fd_);
  }

  void build() {
    env_ = MarvoEnv_create();
    CInit_init(env_);
    quiet_streams(env_);
    unset_batch(opts());
  }
  void destroy() {
    CInit_end(env_);
    MarvoEnv_destroy(env_);
    env_ = nullptr;
  }
  void rebuild() {
    destroy();
    build();
  }

  MarvoEnv_ptr env_ = nullptr;
  long runs_ = 0;
  int fd_ = -1;
  std::string path_;
};

}  // namespace fuzz

#endif
