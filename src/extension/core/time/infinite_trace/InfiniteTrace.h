// Infinite traces: traces of infinite-state models that end in a loop along
// which some symbols (the diverging ones) need not repeat their values; the
// trace plugins that also print those symbols, and the XML loader that
// reads them back.
#ifndef TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_INFINITETRACE_H
#define TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_INFINITETRACE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/NodeList.h"

// The kinds of trace: the core's, infinite and timed.
#define TRACE_KIND_PLAIN 0
#define TRACE_KIND_INFINITE 1
#define TRACE_KIND_TIMED 2

typedef struct InfiniteTrace_TAG* InfiniteTrace_ptr;
#define INFINITE_TRACE(x) (reinterpret_cast<InfiniteTrace_ptr>(x))

// ---- Traces -----------------------------------------------------------------------
// symbols and diverging (flattened, normalised expressions) are copied;
// volatile shares the table instead of copying it; with_bits keeps symbols
// of kind BIT in the language.
Trace_ptr InfiniteTrace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                               NodeList_ptr diverging, bool is_volatile, bool with_bits);
void InfiniteTrace_destroy(Trace_ptr self);
// The steps up to until (the end iterator: all), with the diverging symbols.
Trace_ptr InfiniteTrace_copy(Trace_ptr self, TraceIter until, bool is_volatile);
// Owned by the trace.
NodeList_ptr InfiniteTrace_get_diverging_symbs(Trace_ptr self);
// Appends the symbol unless the list has it.
void infinite_trace_add_diverging_symbol(Trace_ptr self, node_ptr symbol);
// Appends the other's steps (the other is consumed) and freezes the result.
// Onto a trace with a loop, or from one diverging in a symbol this one does
// not, it is an invalid-code fault.
Trace_ptr InfiniteTrace_concat(Trace_ptr self, Trace_ptr* other);

// ---- Frames ---------------------------------------------------------------------
TraceVarFrame_ptr InfiniteTraceVarFrame_create(Trace_ptr self);
void InfiniteTraceVarFrame_destroy(TraceVarFrame_ptr frame);

// ---- Plugins (the core's, with the diverging symbols after the trace's
// information) -----------------------------------------------------------------------
TracePlugin_ptr InfiniteTraceExplainer_create(bool changes_only);
TracePlugin_ptr InfiniteTraceXmlDumper_create(bool embedded);
TracePlugin_ptr InfiniteTraceTable_create(bool column);
TracePlugin_ptr InfiniteTraceCompact_create();
void InfiniteTraceExplainer_destroy(TracePlugin_ptr self);
void InfiniteTraceXmlDumper_destroy(TracePlugin_ptr self);
void InfiniteTraceTable_destroy(TracePlugin_ptr self);
void InfiniteTraceCompact_destroy(TracePlugin_ptr self);

// ---- The XML loader -------------------------------------------------------------
TraceXmlLoader_ptr InfiniteTraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section);
void InfiniteTraceXmlLoader_destroy(TraceXmlLoader_ptr self);

// ---- The package ----------------------------------------------------------------
// Puts the infinite plugins in place of the core's in the environment's
// trace manager.
void InfiniteTracePkg_init(MarvoEnv_ptr env);
void InfiniteTracePkg_quit(MarvoEnv_ptr env);
// The trace of the XML file over the machine's table and symbols; null
// when it cannot be read (reported on the error stream).
Trace_ptr InfiniteTracePkg_read_trace(MarvoEnv_ptr env, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                                      bool halt_on_wrong_section);

#endif
