// Record and helpers of HrcDumperXml for the dumpers derived from it.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERXML_PRIVATE_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERXML_PRIVATE_H

#include "checker/core/hrc/dumpers/HrcDumperXml.h"
#include "checker/core/hrc/dumpers/HrcDumper_private.h"

// Embeds the base record as the first member, which must stay first so that one pointer can be
// cast between both types; derived dumpers build on it through the functions declared below.
struct HrcDumperXml_TAG {
  HrcDumper_TAG parent;
};

void hrc_dumper_xml_init(HrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file);
void hrc_dumper_xml_deinit(HrcDumperXml_ptr self);
void hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text);

#endif
