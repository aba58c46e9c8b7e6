// Readers that rebuild a trace from a file: the abstract loader and the
// loader of the XML format written by the XML dump plugins.
#ifndef TELD_CHECKER_CORE_TRACE_LOADERS_TRACELOADER_H
#define TELD_CHECKER_CORE_TRACE_LOADERS_TRACELOADER_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/object_private.h"

typedef struct TraceLoader_TAG* TraceLoader_ptr;
typedef struct TraceXmlLoader_TAG* TraceXmlLoader_ptr;
#define TRACE_LOADER(x) (reinterpret_cast<TraceLoader_ptr>(x))
#define TRACE_XML_LOADER(x) (reinterpret_cast<TraceXmlLoader_ptr>(x))

typedef Trace_ptr (*TraceLoaderLoadFun)(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols);

struct TraceLoader_TAG {
  Object_TAG parent;
  char* desc;
  TraceLoaderLoadFun load;
};

// The trace read over the symbol table and language (frozen, unregistered),
// or null when the file cannot be read or is not a valid trace.
Trace_ptr TraceLoader_load_trace(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols);
const char* TraceLoader_get_desc(TraceLoader_ptr self);
void trace_loader_init(TraceLoader_ptr self, const char* desc);
void trace_loader_deinit(TraceLoader_ptr self);

typedef bool (*TraceXmlLoaderOpenHook)(TraceXmlLoader_ptr self, const char* name, const char** attributes);
typedef bool (*TraceXmlLoaderCloseHook)(TraceXmlLoader_ptr self, const char* name);
typedef Trace_ptr (*TraceXmlLoaderCreateHook)(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                                              bool is_volatile);

// Longest name or value text the loader accepts, in characters.
#define TRACE_XML_MAX_TEXT 16381

// Nothing is read until a load.
TraceXmlLoader_ptr TraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section);
void TraceXmlLoader_destroy(TraceXmlLoader_ptr self);
void trace_xml_loader_init(TraceXmlLoader_ptr self, const char* path, bool halt_on_undefined,
                           bool halt_on_wrong_section);
void trace_xml_loader_deinit(TraceXmlLoader_ptr self);
void trace_xml_loader_set_hooks(TraceXmlLoader_ptr self, TraceXmlLoaderOpenHook open, TraceXmlLoaderCloseHook close,
                                TraceXmlLoaderCreateHook create);

#endif
