// The printer of PSL kinds (1000 to 1061) in PSL's own syntax, registered
// beside the core infix printer in the environment's formula printers.
// Every child goes back through the master printer, so that core parts of a
// property print in infix and PSL parts inside core ones come back here.
#ifndef TELD_CHECKER_CORE_PARSER_PSL_PRINTERPSL_H
#define TELD_CHECKER_CORE_PARSER_PSL_PRINTERPSL_H

#include "checker/core/node/MasterPrinter.h"

PrinterBase_ptr PrinterPsl_create(MarvoEnv_ptr env, const char* name);
void printer_psl_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num);
int printer_psl_print_node(PrinterBase_ptr self, node_ptr node, int priority);

#endif
