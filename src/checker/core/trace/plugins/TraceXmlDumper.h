// The XML format of traces: its element names, the plugins that write a
// trace as an XML document or as an embeddable element.
#ifndef TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEXMLDUMPER_H
#define TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEXMLDUMPER_H

#include "checker/core/trace/plugins/TracePlugin.h"

enum TraceXmlTag {
  TRACE_XML_INVALID_TAG = -1,
  TRACE_XML_CNTX_TAG = 0,
  TRACE_XML_NODE_TAG = 1,
  TRACE_XML_STATE_TAG = 2,
  TRACE_XML_COMB_TAG = 3,
  TRACE_XML_INPUT_TAG = 4,
  TRACE_XML_VALUE_TAG = 5,
  TRACE_XML_LOOPS_TAG = 6,
  TRACE_XML_RIGIDFUNCTIONS_TAG = 7,
};

// -1 for a name that is not exactly one of the eight.
int TraceXmlTag_from_string(const char* name);
const char* TraceXmlTag_to_string(int tag);

struct TraceXmlDumper_TAG {
  TracePlugin_TAG parent;
  bool embedded;
};

TracePlugin_ptr TraceXmlDumper_create(bool embedded);
void trace_xml_dumper_init(TracePlugin_ptr self, bool embedded);
void trace_xml_dumper_deinit(TracePlugin_ptr self);
void trace_xml_dumper_print_trace_info(TracePlugin_ptr self);

#endif
