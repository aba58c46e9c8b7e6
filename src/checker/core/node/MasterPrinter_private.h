// Records and helpers of printers for derived printers.
#ifndef TELD_CHECKER_CORE_NODE_MASTERPRINTER_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_MASTERPRINTER_PRIVATE_H

#include <cstdint>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeWalker_private.h"

struct MasterPrinter {
  MasterNodeWalker_TAG parent;
  int stream_type;
  void* stream;  // the FILE, or the function of STREAM_TYPE_FUNCTION
  void* function_arg;
  std::vector<int>* indent_stack;  // back() is the current indentation
  int column;
  char* buffer;  // always zero-terminated
  uint64_t capacity;
  uint64_t length;
  uint64_t growth_total;
  int growth_count;
  void* streams;  // the environment's stream manager
};

typedef int (*PrinterBase_print_fun)(PrinterBase_ptr self, node_ptr node, int priority);

struct PrinterBase_TAG {
  NodeWalker_TAG parent;
  PrinterBase_print_fun print_node;
};

// Prints node with the first registered printer that handles it.
int master_printer_print_node(MasterPrinter_ptr self, node_ptr node, int priority);
int master_printer_indent(MasterPrinter_ptr self);
int master_printer_deindent(MasterPrinter_ptr self);
// Capacity of the string buffer, for the growth policy.
uint64_t master_printer_get_buffer_capacity(const MasterPrinter_ptr self);

void printer_base_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                       bool can_handle_null);
void printer_base_deinit(PrinterBase_ptr self);
void printer_base_finalize(Object_ptr self, void* arg);
int printer_base_print_node(PrinterBase_ptr self, node_ptr node, int priority);
// Prints a child: through self when it handles the child, else through the
// master, at the same priority.
int printer_base_throw_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int printer_base_print_string(PrinterBase_ptr self, const char* text);

// The two steps of a derived printer's output: a string, and a node through
// the printer (or its master) at a priority; each false once printing
// failed.
struct PrinterOut {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node, int priority) const { return printer_base_throw_print_node(self, node, priority); }
};

// The head of a bounded unary temporal operator, " G [", " F [", " H [" or
// " O [" for G, F, H and O; null for any other kind.
const char* printer_bounded_temporal_head(int kind);

void printer_wff_core_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num);
int printer_wff_core_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int printer_iwff_core_print_node(PrinterBase_ptr self, node_ptr node, int priority);
int printer_sexp_core_print_node(PrinterBase_ptr self, node_ptr node, int priority);

#endif
