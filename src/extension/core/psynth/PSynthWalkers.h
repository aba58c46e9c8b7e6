// The walkers of the parameter-synthesis declarations, kinds 3600 to 3606:
// a printer (wff or s-expression mode) and a flattener, registered with
// the environment's masters by the parameter package.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PSYNTHWALKERS_H
#define TELD_EXTENSION_CORE_PSYNTH_PSYNTHWALKERS_H

#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser_kinds.h"

#define PSYNTH_KIND_FIRST 3600
#define PSYNTH_KIND_COUNT 7
// The kinds the grammar does not build: 3600 is reserved, 3604 is the
// explicit "no monotonicity" option.
#define PSYNTH_RESERVED 3600
#define PSYNTH_MONONONE 3604

// Destroyed through NodeWalker_destroy.
PrinterBase_ptr PrinterPSynth_create(MarvoEnv_ptr env, const char* name, bool sexp);
PrinterBase_ptr PrinterPSynth_create_wff(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterPSynth_create_sexp(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr FlattenerPSynth_create(MarvoEnv_ptr env, const char* name);

// The operations of the two walkers. Printing a kind outside the table is
// an internal error; flattening one gives null.
int printer_psynth_print_node(PrinterBase_ptr self, node_ptr node, int priority);
node_ptr flattener_psynth_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                  MasterCompileFlattener_def_mode mode);

#endif
