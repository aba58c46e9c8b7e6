// Reports and log lines of the node package, kept apart from the hot code.
#ifndef TELD_CHECKER_CORE_NODE_NODE_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_NODE_PRIVATE_H

#include <cstddef>

#include "checker/core/node/node.h"

// "node_alloc: out of memory" and the internal error with the bytes in use.
void node_report_out_of_chunks(MarvoEnv_ptr env, long memory);
// A bucket array of `bytes` that cannot be allocated: the checked
// allocator's out-of-memory report, or without its hook the internal error.
void node_report_no_hash(MarvoEnv_ptr env, std::size_t bytes);
// The two log lines around a growth of the bucket array (verbose level 4).
void node_log_reallocating(MarvoEnv_ptr env, bool before, uint32_t size);

#endif
