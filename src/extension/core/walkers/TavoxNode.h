// The extension layer's node package: the formula, indenting and
// s-expression printers of the extended model language (reals, functions,
// floor, the at-operators and +oo, bounded temporal operators), which
// replace the core's printers of kinds 100 to 272, and the normaliser of
// the at-operators and +oo beside the core normaliser.
#ifndef TELD_EXTENSION_CORE_WALKERS_TAVOXNODE_H
#define TELD_EXTENSION_CORE_WALKERS_TAVOXNODE_H

#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"

#define TAVOX_PRINTER_WFF_NAME "Tavox Printer Wff"
#define TAVOX_PRINTER_IWFF_NAME "Tavox Printer IWff"
#define TAVOX_PRINTER_SEXP_NAME "Tavox Printer Sexp"
#define TAVOX_NORMALIZER_NAME "Tavox Normalizer"

// TavoxPrintersPkg_init, then TavoxNormalizerPkg_init; the quit the reverse.
void TavoxNodePkg_init(MarvoEnv_ptr env);
void TavoxNodePkg_quit(MarvoEnv_ptr env);

// Replaces "Core Wff Printer", "Core IWff Printer" and "Core Sexp Printer"
// by the extended printers. A registration that fails quits the core's
// node package and ends with the error manager's exit, status 1.
void TavoxPrintersPkg_init(MarvoEnv_ptr env);
void TavoxPrintersPkg_quit(MarvoEnv_ptr env);
void TavoxNormalizerPkg_init(MarvoEnv_ptr env);
void TavoxNormalizerPkg_quit(MarvoEnv_ptr env);

PrinterBase_ptr TavoxPrinterWff_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr TavoxPrinterIWff_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr TavoxPrinterSexp_create(MarvoEnv_ptr env, const char* name);
NormalizerBase_ptr TavoxNormalizer_create(MarvoEnv_ptr env, const char* name);

// Operations (the slots of the printers and the normaliser).
int tavox_printer_wff_print_node_no_base_call(PrinterBase_ptr self, node_ptr node, int priority, bool* handled);
int tavox_printer_wff_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int tavox_printer_iwff_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int tavox_printer_sexp_print_node(PrinterBase_ptr self, node_ptr node, int priority);
node_ptr tavox_normalizer_normalize_node(NormalizerBase_ptr self, node_ptr node);

#endif
