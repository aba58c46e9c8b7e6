// The command teld_compute_fault_tree: fault trees derived from the
// contract refinements of the specification.
#ifndef TELD_TOOL_SHELL_TELDCMDFAULTTREE_H
#define TELD_TOOL_SHELL_TELDCMDFAULTTREE_H

#include "checker/core/cinit/MarvoEnv.h"

int Teld_Cmd_teld_compute_fault_tree(MarvoEnv_ptr env, int argc, const char** argv);

#endif
