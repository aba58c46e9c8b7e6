// HrcDumperXml: writes a module-instance tree as an XML document, one
// Module element per module type followed by the recorded syntax errors.
// Variable types inside it keep the model-language syntax.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERXML_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERXML_H

#include "checker/core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperXml_TAG* HrcDumperXml_ptr;
#define HRC_DUMPER_XML(x) (reinterpret_cast<HrcDumperXml_ptr>(x))

// The namespace of the document's root element.
#define HRC_XML_NAMESPACE "urn:teld:schema:hrc"

HrcDumperXml_ptr HrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file);

// Prints the expression into a string and writes it escaped for XML, after
// the pending indentation.
void hrc_dumper_xml_dump_escaped_node(HrcDumper_ptr self, node_ptr node);

#endif
