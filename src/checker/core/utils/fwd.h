// Handles of types that the streams, utilities and error manager take and
// pass on without looking inside: expression nodes, node printers and the
// option registry. Their packages define the records.
#ifndef TELD_CHECKER_CORE_UTILS_FWD_H
#define TELD_CHECKER_CORE_UTILS_FWD_H

struct node;
typedef struct node* node_ptr;

struct MasterPrinter;
typedef struct MasterPrinter* MasterPrinter_ptr;

struct OptsHandler;
typedef struct OptsHandler* OptsHandler_ptr;

#endif
