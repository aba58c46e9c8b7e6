// The theory check of a model's language: which arithmetic and other
// theories the variable and function types of an FSM need, against a mask
// of the theories a caller's engine accepts.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_TAVOXTHEORY_H
#define TELD_EXTENSION_CORE_ZOLTRIX_TAVOXTHEORY_H

#include "checker/core/cinit/MarvoEnv.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;

// Theories, as bits of a mask. In an allowed mask, TAVOX_THEORY_MIXED
// means integers or reals, each alone; found together they are reported
// as TAVOX_THEORY_MIXED.
enum TavoxFlagTheoryType {
  TAVOX_THEORY_NONE = 0,
  TAVOX_THEORY_BOOLEAN = 1,
  TAVOX_THEORY_LIA = 2,
  TAVOX_THEORY_LRA = 4,
  TAVOX_THEORY_MIXED = 8,
  TAVOX_THEORY_BV = 16,
  TAVOX_THEORY_UF = 32,
  TAVOX_THEORY_ARRAYS = 64,
};

// 0 when every variable and function type of the FSM's symbol table lies
// inside allowed_mask, else the flag of the first type tag (in the order of
// the table's tag set) outside it. A null FSM needs nothing. A tag no model
// has (none, statement, real set) or a clock in an untimed model is an
// internal error.
int Tavox_compile_check_theory_fsm_language(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask);
// The same; a non-zero result prints "FSM language is not compatible with
// expected types: found unexpected <explanation>" on the error stream and
// gives 1.
int Tavox_compile_check_theory_fsm_language_report(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask);
// The same check under a second name: the constraints of the FSM are not
// examined apart from its language.
int Tavox_compile_check_theory_fsm_constraints(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask);
int Tavox_compile_check_theory_fsm_constraints_report(MarvoEnv_ptr env, SexpFsm_ptr sexp_fsm, int allowed_mask);
// "Pure Boolean", "Linear Integer Arithmetic (LIA)", ...; "" for 0, null
// for a value that is no single flag.
const char* TavoxFlagTheoryType_to_explanation(int flag);

#endif
