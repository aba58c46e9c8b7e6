// Start-up and shutdown of the hybrid layer: the normaliser and printers
// of the hybrid node kinds, the hybrid sub-packages in a fixed order, and
// the hybrid options.
#ifndef TELD_HYBRID_CORE_BRELAN_H
#define TELD_HYBRID_CORE_BRELAN_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"

#define BRELAN_NORMALIZER_NAME "BRELAN NORMALIZER"
#define BRELAN_PRINTER_NAME "BRELAN PRINTER"
#define BRELAN_SEXP_PRINTER_NAME "BRELAN_SEXP_PRINTER_NAME"
#define OPT_BRELAN_INITIALIZED "opt_brelan_initialized"

void Brelan_init(MarvoEnv_ptr env);
void Brelan_quit(MarvoEnv_ptr env);
// Quit, then init.
void Brelan_reset(MarvoEnv_ptr env);
// The hybrid options with their defaults, once per option registry.
void Brelan_init_opt(MarvoEnv_ptr env);

// Destroyed with NodeWalker_destroy once unregistered.
NormalizerBase_ptr NormalizerBrelan_create(MarvoEnv_ptr env);
PrinterBase_ptr BrelanPrinter_create(MarvoEnv_ptr env);
void BrelanPrinter_destroy(PrinterBase_ptr self);
PrinterBase_ptr BrelanSexpPrinter_create(MarvoEnv_ptr env);

#endif
