// A printer walker writing quantifier-free real-arithmetic formulas in the
// input syntax of RAHD, an outside decision tool for real algebra:
// conjunction and disjunction as "/\" and "\/", always parenthesised, and
// names made of letters and digits only.
//
// RAHD names drop every other character ("x_pos" is written "xpos"). So
// that two names never meet in one (a_b and ab), the printer renames
// injectively: a name whose plain form another name took first gets the
// first free numbered form instead, and the printer keeps the list of the
// names it wrote otherwise than as they are. Names are atoms (with their
// index), dotted and indexed names, bits and names at a time.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELANPRINTERRAHD_H
#define TELD_HYBRID_CORE_SCENARIO_BRELANPRINTERRAHD_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"

typedef struct BrelanPrinterRAHD_TAG* BrelanPrinterRAHD_ptr;

#define BRELAN_PRINTER_RAHD(x) (reinterpret_cast<BrelanPrinterRAHD_ptr>(x))

// A printer of the core kinds 100 to 267 and the null node named name.
BrelanPrinterRAHD_ptr BrelanPrinterRAHD_create(MarvoEnv_ptr env, const char* name);
void BrelanPrinterRAHD_destroy(BrelanPrinterRAHD_ptr self);
// Writes, a line each, "original rahd-name" for every name printed so far
// under another name than its own text; false when a write failed.
bool BrelanPrinterRAHD_print_renaming(const BrelanPrinterRAHD_ptr self, std::FILE* file);

#endif
