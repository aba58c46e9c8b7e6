// Record and helpers of HrcDumperDuz for the dumpers derived from it.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDUZ_PRIVATE_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDUZ_PRIVATE_H

#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/hrc/dumpers/HrcDumper_private.h"

// Gives dumpers derived from the model-language one its record, to embed as their first member,
// and its operations, to call from their own init, deinit and slots; hrc_dumper_duz_init must run
// before they replace any slot.
struct HrcDumperDuz_TAG {
  HrcDumper_TAG parent;
};

void hrc_dumper_duz_init(HrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file);
void hrc_dumper_duz_deinit(HrcDumperDuz_ptr self);
void hrc_dumper_duz_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void hrc_dumper_duz_dump_comment(HrcDumper_ptr self, const char* text);
void hrc_dumper_duz_dump_header(HrcDumper_ptr self, const char* text);

#endif
