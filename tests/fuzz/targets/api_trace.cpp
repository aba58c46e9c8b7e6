// Fuzz target: the SMT-LIB 2 trace of the flat interface's calls, read
// back. A script is read, asserted and checked through an instance that
// traces its calls into a file (the first byte picks global or scoped
// declarations); the trace of a script that read must itself read as
// an SMT-LIB 2 script into a fresh instance.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "smt/api/zoltrix.h"

namespace {

// A trace file of its own for every run: the instance refuses a name an
// earlier instance of the process traced into.
std::string next_trace_path() {
  static long runs = 0;
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/teld_fuzz_trace_" +
         std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(++runs) + ".smt2";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = next_trace_path();
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "debug.api_call_trace", data[0] % 2 == 0 ? "1" : "3");
  zolt_set_option(cfg, "debug.api_call_trace_filename", path.c_str());
  zolt_set_option(cfg, "debug.api_call_trace_dump_config", "false");
  zolt_env env = zolt_create_env(cfg);
  zolt_term t = zolt_from_smtlib2(env, text.c_str());
  const bool read = !ZOLT_ERROR_TERM(t);
  if (read && text.size() < 512 && zolt_assert_formula(env, t) == 0) zolt_solve(env);
  zolt_destroy_env(env);
  zolt_destroy_config(cfg);

  std::ostringstream trace;
  trace << std::ifstream(path, std::ios::binary).rdbuf();
  std::remove(path.c_str());
  if (!read) return 0;
  zolt_config again_cfg = zolt_create_config();
  zolt_env again = zolt_create_env(again_cfg);
  const zolt_term back = zolt_from_smtlib2(again, trace.str().c_str());
  if (ZOLT_ERROR_TERM(back)) {
    std::fprintf(stderr, "the trace does not read back: %s\n%s\n", zolt_last_error_message(again), trace.str().c_str());
    std::abort();
  }
  zolt_destroy_env(again);
  zolt_destroy_config(again_cfg);
  return 0;
}
