// The formula and s-expression printers of the timed kinds (clock, time,
// time_until, time_since, X~, Y~, URGENT, open intervals written with an
// upper bound of -1), in place of the extension layer's printers.
#ifndef TELD_EXTENSION_CORE_TIME_PRINTERS_TIMEDPRINTERS_H
#define TELD_EXTENSION_CORE_TIME_PRINTERS_TIMEDPRINTERS_H

#include "checker/core/node/MasterPrinter.h"

#define TIMED_PRINTER_WFF_NAME "Timed Wff Printer"
#define TIMED_PRINTER_SEXP_NAME "Timed Sexp Printer"

PrinterBase_ptr TimedPrinterWff_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr TimedPrinterSexp_create(MarvoEnv_ptr env, const char* name);
void TimedPrinterWff_destroy(PrinterBase_ptr self);
void TimedPrinterSexp_destroy(PrinterBase_ptr self);

int timed_printer_wff_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int timed_printer_sexp_print_node(PrinterBase_ptr self, node_ptr node, int priority);

// Replaces "Tavox Printer Wff" and "Tavox Printer Sexp" by the timed
// printers in the environment's formula and s-expression masters.
void TimedPrinterPkg_init(MarvoEnv_ptr env);
// Takes the timed printers out again.
void TimedPrinterPkg_quit(MarvoEnv_ptr env);

#endif
