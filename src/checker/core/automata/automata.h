// The automata package: finite automata over propositional letters, whose
// transitions carry labels over the model's variables. This header holds
// the package's start-up and shutdown and the error reports its operations
// share; the objects are declared in their own headers.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATA_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATA_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/ErrorMgr.h"

// The package keeps no state of its own: these only log, at a verbosity
// above 0.
void Automata_init(MarvoEnv_ptr env);
void Automata_quit(MarvoEnv_ptr env);
void Automata_reset(MarvoEnv_ptr env);

// The most variables an alphabet is enumerated over: 2 to that many letters.
// A larger support is refused (automata_error_alphabet_too_large), and the
// automatic algorithm choice intersects labels instead.
constexpr int AUTOMATA_MAX_ALPHABET_SUPPORT = 16;

// Internal errors: the message on the error stream, then the current
// operation is abandoned (the innermost protected region of errmgr).
[[noreturn]] void automata_error_unknown_label_type(ErrorMgr_ptr errmgr, int type);
[[noreturn]] void automata_error_null_output_file(ErrorMgr_ptr errmgr);
[[noreturn]] void automata_error_wrong_label_type(ErrorMgr_ptr errmgr, int old_type, int new_type);
[[noreturn]] void automata_error_unknown_algorithm_type(ErrorMgr_ptr errmgr, int type);
[[noreturn]] void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errmgr, int type);
[[noreturn]] void automata_error_unknown_sere_operator(ErrorMgr_ptr errmgr, int op);
// A location identifier outside 1 to count given to a container indexed by
// identifiers (what names the container).
[[noreturn]] void automata_error_location_out_of_range(ErrorMgr_ptr errmgr, const char* what, int id, int count);

// Refusals of what the package cannot do (not faults of the program): a
// message, then the current operation fails.
[[noreturn]] void automata_error_alphabet_too_large(ErrorMgr_ptr errmgr, int support_size);
[[noreturn]] void automata_error_feature_not_available(ErrorMgr_ptr errmgr, const char* what);

#endif
