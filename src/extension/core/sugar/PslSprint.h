// PSL expressions printed to strings as PSL text that the PSL parser reads
// back to the same node, and the string helpers of that printer.
#ifndef TELD_EXTENSION_CORE_SUGAR_PSLSPRINT_H
#define TELD_EXTENSION_CORE_SUGAR_PSLSPRINT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

// The text of node as a fresh string (MMalloc; the caller frees it), null
// for null. A kind without a PSL form is reported through the error
// manager.
char* psl_node_sprint_expr(MarvoEnv_ptr env, PslNode_ptr node);

// Replaces *slot (a MMalloc string or null) by a fresh string holding it
// followed by text; returns 1.
int util_stringprint(char** slot, const char* text);
// The text of a next operator ("X! ", "next_event_a ", ...); null after a
// message on the error stream for any other kind.
const char* psl_sprint_next_op(StreamMgr_ptr streams, int kind);
// A fresh string holding the text of a binary or unary operator, with a
// blank on both sides when spaced; null after a message on the error stream
// for any other kind.
char* psl_sprint_op(StreamMgr_ptr streams, int kind, bool spaced);
// Appends the text of an identifier (ATOM, NUMBER, ARRAY, DOT) to *slot;
// false after a message on the standard output for any other kind.
bool psl_node_sprint_id_recur(char** slot, PslNode_ptr node);

#endif
