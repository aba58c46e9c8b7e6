// Name resolution: turns a name written in a context (the instance path)
// into the qualified name under which the symbol table declares it, and
// records what it names.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_RESOLVESYMBOL_H

#include <cstdio>

#include "checker/core/node/node.h"
#include "checker/core/utils/fwd.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct ResolveSymbol_TAG* ResolveSymbol_ptr;

ResolveSymbol_ptr ResolveSymbol_create();
void ResolveSymbol_destroy(ResolveSymbol_ptr self);
node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr st, node_ptr name, node_ptr context);
bool ResolveSymbol_is_var(ResolveSymbol_ptr self);
bool ResolveSymbol_is_define(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self);
bool ResolveSymbol_is_array(ResolveSymbol_ptr self);
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self);
bool ResolveSymbol_is_function(ResolveSymbol_ptr self);
// Exactly one of the two constant flags (name as written, candidate) is set.
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self);
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self);
bool ResolveSymbol_is_ambiguous(ResolveSymbol_ptr self);
bool ResolveSymbol_is_error(ResolveSymbol_ptr self);
node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self);
// For an undefined name "\"<resolved name>\" undefined", for an ambiguous
// one "Symbol \"<name>\" is ambiguous in \"<context>\""; null otherwise. A
// new text freed with MMfree.
char* ResolveSymbol_get_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer);
// The message and a newline (errors only).
void ResolveSymbol_print_error_message(ResolveSymbol_ptr self, MasterPrinter_ptr printer, std::FILE* file);
// The message as a fatal report of the environment's error manager.
[[noreturn]] void ResolveSymbol_throw_error(ResolveSymbol_ptr self, MarvoEnv_ptr env);

#endif
