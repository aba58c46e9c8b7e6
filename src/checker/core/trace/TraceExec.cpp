// Stand-ins for the BDD trace executors: until they exist, building a model
// registers none and re-execution says so.
#include "checker/core/trace/TraceExec.h"

#include "checker/core/utils/StreamMgr.h"

namespace {

int no_executors(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "Trace re-execution is not available: no trace executors are built.\n");
  return 1;
}

}  // namespace

void TracePkg_register_bdd_trace_executors(TraceMgr_ptr, BddFsm_ptr, BddEnc_ptr) {}

int TracePkg_execute_traces(MarvoEnv_ptr env, TraceMgr_ptr, std::FILE*, const char*, int, int) {
  return no_executors(env);
}

int TracePkg_execute_partial_traces(MarvoEnv_ptr env, TraceMgr_ptr, std::FILE*, const char*, int, int) {
  return no_executors(env);
}
