// The tool's XML trace plugin: the content of the text plugin as a "Trace"
// element written into the tool's XML output document, through the
// libxml2 text writer the check report hands it.
#ifndef TELD_TOOL_CORE_DUMPERS_TRACETELDXML_H
#define TELD_TOOL_CORE_DUMPERS_TRACETELDXML_H

#include <libxml/xmlwriter.h>

#include "checker/core/trace/plugins/TracePlugin.h"

struct TraceTeldXml_TAG {
  TracePlugin_TAG parent;
  xmlTextWriterPtr writer;  // not owned; null while no report is open
};
typedef TraceTeldXml_TAG* TraceTeldXml_ptr;
#define TRACE_TELD_XML(x) (reinterpret_cast<TraceTeldXml_ptr>(x))

TraceTeldXml_ptr TraceTeldXml_create();
void TraceTeldXml_destroy(TraceTeldXml_ptr self);
void TraceTeldXml_set_writer(TraceTeldXml_ptr self, xmlTextWriterPtr writer);
xmlTextWriterPtr TraceTeldXml_get_writer(TraceTeldXml_ptr self);

void trace_teld_xml_init(TraceTeldXml_ptr self);
void trace_teld_xml_deinit(TraceTeldXml_ptr self);

#endif
