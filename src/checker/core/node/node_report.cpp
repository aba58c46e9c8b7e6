// Reports and log lines of the node manager.
#include <cstdio>
#include <cstdlib>

#include "checker/core/node/node_private.h"

// Reports the node manager's memory failures straight to the standard error stream and ends the
// process with status 1. The environment is ignored throughout, so no other manager is needed, and
// growth of the table is not logged.
void node_report_out_of_chunks(MarvoEnv_ptr env, long memory) {
  (void)env;
  std::fprintf(stderr, "node_alloc: out of memory\n");
  std::fprintf(stderr, "\n\n*** internal error *** \nMemory in use for nodes = %ld\n", memory);
  std::exit(1);
}

void node_report_no_hash(MarvoEnv_ptr env) {
  (void)env;
  std::fprintf(stderr,
               "\n\n*** internal error *** \nnode_init: Out of Memory in allocating the node hash\n");
  std::exit(1);
}

void node_log_reallocating(MarvoEnv_ptr env, bool before, uint32_t size) {
  (void)env;
  (void)before;
  (void)size;
}
