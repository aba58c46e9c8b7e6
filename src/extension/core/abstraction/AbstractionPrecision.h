// The precision of an abstraction (its predicates and mirrors): taken from
// the PRED and MIRROR declarations of the flat model, printed, and saved to
// and restored from precision files. Each call works on the manager stored
// in the environment under "abstraction_mgr", which is that manager's
// concrete environment.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONPRECISION_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONPRECISION_H

#include "checker/core/cinit/MarvoEnv.h"

// With all, every declaration; otherwise the predicate and the mirror of
// the given numbers (negative: none). 0, or 1 after a report on the error
// stream (what was added before it stays).
int Abstraction_compute_precision(MarvoEnv_ptr env, bool all, int predicate_index, int mirror_index);
// 0.
int Abstraction_print_precision(MarvoEnv_ptr env);
// 0, or 1 when the file cannot be opened for writing.
int write_precision_to_file(MarvoEnv_ptr env, const char* path);
// 0; 1 when the file does not parse, 2 when it holds no predicate section.
// Nothing is added unless it parses.
int read_precision_from_file(MarvoEnv_ptr env, const char* path);

#endif
