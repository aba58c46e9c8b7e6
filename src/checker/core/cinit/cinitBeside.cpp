// Start-up and shutdown of an environment made beside the running one,
// keeping the process-wide build-state record, history file and tool
// identity the running environment's.
#include <cstdio>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"

namespace {

// Puts the process-wide build-state record and history file back when it
// goes out of scope, however the scope is left.
class ProcessStateGuard {
 public:
  ProcessStateGuard() : record_(cmps), history_(marvo_historyFile) {}
  ~ProcessStateGuard() {
    cmps = record_;
    marvo_historyFile = history_;
  }
  ProcessStateGuard(const ProcessStateGuard&) = delete;
  ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

 private:
  cmp_struct_ptr record_;
  std::FILE* history_;
};

}  // namespace

cmp_struct_ptr MarvoCore_init_beside(MarvoEnv_ptr env, const MarvoPkgPair* pairs, int count) {
  ProcessStateGuard guard;
  cmps = nullptr;
  MarvoCore_init(env, pairs, count);
  return cmps;
}

void MarvoCore_quit_beside(MarvoEnv_ptr env, cmp_struct_ptr record) {
  ProcessStateGuard guard;
  cmps = record;
  // The core's shutdown closes the history file it sees: env has none.
  marvo_historyFile = nullptr;
  MarvoCore_quit_extended(env, true);
  MarvoEnv_destroy(env);
}
