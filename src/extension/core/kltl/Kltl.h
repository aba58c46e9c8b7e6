// The epistemic LTL package: the walkers of the KLTLPROBLEM declarations
// (problem body, agent) and of the knowledge operator K[agent] formula,
// registered with the environment's masters: wff and sexp printers, a
// flattener and a type checker.
#ifndef TELD_EXTENSION_CORE_KLTL_KLTL_H
#define TELD_EXTENSION_CORE_KLTL_KLTL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/node/MasterPrinter.h"

#define KLTL_PRINTER_NAME "KLTL Printer"
#define KLTL_FLATTENER_NAME "KLTL Flattener"
#define KLTL_CHECKER_NAME "KLTL Type-Checker"

void Kltl_init(MarvoEnv_ptr env);
void Kltl_quit(MarvoEnv_ptr env);
// Kltl_quit, then Kltl_init.
void Kltl_reset(MarvoEnv_ptr env);

// The walkers, over kinds 3700 to 3703 (3700 is handled by none).
PrinterBase_ptr PrinterKltl_create_wff(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterKltl_create_sexp(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr FlattenerKltl_create(MarvoEnv_ptr env, const char* name);
// K[a] f is boolean over a boolean f, of the error type otherwise.
CheckerBase_ptr CheckerKltl_create(MarvoEnv_ptr env, const char* name);

#endif
