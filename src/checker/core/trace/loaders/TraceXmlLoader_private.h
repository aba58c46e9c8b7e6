// The record of the XML trace loader, for the loaders derived from it:
// their hooks read its tag state, start and read its text buffer and fail
// the load; a derived load runs the core's around its own steps.
#ifndef TELD_CHECKER_CORE_TRACE_LOADERS_TRACEXMLLOADER_PRIVATE_H
#define TELD_CHECKER_CORE_TRACE_LOADERS_TRACEXMLLOADER_PRIVATE_H

#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/trace/loaders/TraceLoader.h"

struct TraceXmlPairHash {
  std::size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
    return std::hash<node_ptr>()(p.first) * 31 + std::hash<node_ptr>()(p.second);
  }
};

struct TraceXmlLoader_TAG {
  TraceLoader_TAG parent;
  xmlParserCtxtPtr parser;
  MarvoEnv_ptr env;
  char* path;
  std::string* name;  // the "variable" or "function" attribute of the current value
  std::string* text;  // character data of the current "value" or "loops"
  Trace_ptr trace;
  TraceIter step;
  int section;  // the element being read (a TraceXmlTag, a derived loader's own, -1 outside)
  bool error;
  std::int32_t time;
  bool collect;   // the character handler appends to text
  long max_time;  // a state id beyond it cannot come from a written trace
  std::vector<int>* loops;
  std::unordered_set<node_ptr>* reported;
  // Texts already read in this load, with the symbol or value they gave:
  // a trace repeats its names at every step and most of its values too, and
  // reading one takes the expression parser and the flattener.
  std::unordered_map<std::string, node_ptr>* known_names;
  std::unordered_map<std::string, node_ptr>* known_values;
  // Symbol and value pairs stored once with success, whose type check the
  // next stores of the same pair need not repeat.
  std::unordered_set<std::pair<node_ptr, node_ptr>, TraceXmlPairHash>* checked;
  bool halt_on_undefined;
  bool halt_on_wrong_section;
  TraceXmlLoaderOpenHook open_hook;
  TraceXmlLoaderCloseHook close_hook;
  TraceXmlLoaderCreateHook create_hook;
};

// Marks the load as failed and stops the parser: nothing after the first
// fault is read.
void trace_xml_loader_fail(TraceXmlLoader_ptr self);
// The core's load operation.
Trace_ptr trace_xml_loader_load(TraceLoader_ptr loader, SymbTable_ptr st, NodeList_ptr symbols);

#endif
