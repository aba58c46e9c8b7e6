// Printers of node trees. A MasterPrinter owns where the text goes (the
// output or error stream, a file, a growing string or a function) with the
// current column and a stack of indentation columns, and hands each node to
// the printer walker registered for its kind. The environment holds the
// infix printer "+(_wff_printer", the indented infix printer
// "+)_iwff_printer" and the s-expression printer "+*_sexp_printer".
#ifndef TELD_CHECKER_CORE_NODE_MASTERPRINTER_H
#define TELD_CHECKER_CORE_NODE_MASTERPRINTER_H

#include <cstdio>

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/fwd.h"

typedef struct PrinterBase_TAG* PrinterBase_ptr;

#define MASTER_PRINTER(x) (reinterpret_cast<MasterPrinter_ptr>(x))
#define PRINTER_BASE(x) (reinterpret_cast<PrinterBase_ptr>(x))

// Where the text goes.
enum StreamType {
  STREAM_TYPE_DEFAULT = 0,  // the output stream's file when the type is set
  STREAM_TYPE_STDOUT = 1,   // the output stream's file when the type is set
  STREAM_TYPE_STDERR = 2,   // the error stream's file when the type is set
  STREAM_TYPE_STRING = 3,   // the printer's own buffer
  STREAM_TYPE_FILE = 4,     // a FILE of the caller (may be null)
  STREAM_TYPE_FUNCTION = 5  // a function (text, argument) -> non-zero on success
};

typedef int (*StreamTypeFunction)(const char* text, void* arg);

// The stream argument: the file of STREAM_TYPE_FILE, or the function and its
// argument of STREAM_TYPE_FUNCTION; the other types ignore it.
union StreamTypeArg {
  std::FILE* file;
  struct {
    StreamTypeFunction func;
    void* argument;
  } function;
};

MasterPrinter_ptr MasterPrinter_create(MarvoEnv_ptr env);
void MasterPrinter_destroy(MasterPrinter_ptr self);
void MasterPrinter_set_stream_type(MasterPrinter_ptr self, int type, const StreamTypeArg* arg);
int MasterPrinter_get_stream_type(const MasterPrinter_ptr self);
void MasterPrinter_reset_stream(MasterPrinter_ptr self, int column);
bool MasterPrinter_flush_stream(MasterPrinter_ptr self);
void MasterPrinter_close_stream(MasterPrinter_ptr self);
bool MasterPrinter_print_node(MasterPrinter_ptr self, node_ptr node);
bool MasterPrinter_print_string(MasterPrinter_ptr self, const char* text);
// The string built by STREAM_TYPE_STRING; owned by the printer, valid until
// the next print, reset or close.
const char* MasterPrinter_get_streamed_string(const MasterPrinter_ptr self);

// Printing entry points.
bool print_node(MasterPrinter_ptr printer, std::FILE* file, node_ptr node);
bool print_node_indent_at(MasterPrinter_ptr printer, std::FILE* file, node_ptr node, int column);
bool print_node_indent(MasterPrinter_ptr printer, std::FILE* file, node_ptr node);
// A new text (freed by the caller with MMfree), or null when printing failed.
char* sprint_node(MasterPrinter_ptr printer, node_ptr node);
char* sprint_node_indent_at(MasterPrinter_ptr printer, node_ptr node, int column);
char* sprint_node_indent(MasterPrinter_ptr printer, node_ptr node);
bool debug_print_node(MarvoEnv_ptr env, node_ptr node);
bool debug_print_sexp(MarvoEnv_ptr env, node_ptr node);

// Printer walkers.
PrinterBase_ptr PrinterBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num);
int PrinterBase_print_node(PrinterBase_ptr self, node_ptr node, int priority);

// The core printers: kinds 100 to 267 and the null node.
PrinterBase_ptr PrinterWffCore_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterIWffCore_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterSexpCore_create(MarvoEnv_ptr env, const char* name);
// The least printer of the hybrid temporal logic kinds of parse trees
// (7000 to 7016: event, der, time_until, time_since).
PrinterBase_ptr PrinterHreltlLeast_create(MarvoEnv_ptr env, const char* name);

#endif
