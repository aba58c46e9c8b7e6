// The specification-pattern operators of the extended model language
// (INITIALLY_HOLDS, INITIALLY_HOLDS_AFTER, INITIALLY_OCCURS,
// INITIALLY_OCCURS_AFTER, ALWAYS_HOLDS_AFTER, ALWAYS_OCCURS_AFTER,
// DELAY_EVENT) as typed, printed and flattened expressions: their walkers
// and the package that registers them with the environment's masters.
#ifndef TELD_EXTENSION_CORE_PROB_PATTERNS_PATTERNPKG_H
#define TELD_EXTENSION_CORE_PROB_PATTERNS_PATTERNPKG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/node/MasterPrinter.h"

#define PATTERNS_CHECKER_NAME "PATTERNS CHECKER"
#define PATTERNS_PRINTER_WFF_NAME "Patterns Printer Wff"
#define PATTERNS_PRINTER_SEXP_NAME "Patterns Printer Sexp"
#define PATTERNS_FLATTENER_NAME "Patterns Flattener"

// Registers the four walkers (type checker of the symbol table, wff and
// sexp printers, flattener), in a protected region: a failure takes back
// what was registered and ends through ErrorMgr_marvo_exit(1).
void PatternPkg_init(MarvoEnv_ptr env);
// Unregisters and destroys the four walkers (those found).
void PatternPkg_quit(MarvoEnv_ptr env);

// The walkers, over kinds 10000 to 10007 (10000 is handled by none).
// Pattern expressions over well-typed operands are boolean when their
// operand types are accepted, illegal otherwise.
CheckerBase_ptr CheckerPatterns_create(MarvoEnv_ptr env);
PrinterBase_ptr PatternsPrinterWff_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PatternsPrinterSexp_create(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr PatternsFlattener_create(MarvoEnv_ptr env, const char* name);

#endif
