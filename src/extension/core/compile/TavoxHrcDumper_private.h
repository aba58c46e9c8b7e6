// Records and operations of the extension layer's hierarchy dumpers, for
// the dumpers of later layers that derive from them and call them as their
// parents' operations.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPER_PRIVATE_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPER_PRIVATE_H

#include "checker/core/hrc/dumpers/HrcDumperDuz_private.h"
#include "checker/core/hrc/dumpers/HrcDumperXml_private.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"

// Each record holds its parent's record as its first member, so a pointer to a dumper can be cast
// to its base types and back, which the cast macros rely on. The init and deinit functions work on
// memory the caller provides, while the finalize functions also free it. A derived dumper
// therefore calls its parent's init and deinit but installs a finalize of its own.
struct TavoxHrcDumperDuz_TAG {
  HrcDumperDuz_TAG parent;
};

struct TavoxHrcDumperXml_TAG {
  HrcDumperXml_TAG parent;
};

struct TavoxHrcDumperAnonymizer_TAG {
  // Must stay the first member: the model-language operations receive this record through a plain
  // pointer cast.
  TavoxHrcDumperDuz_TAG parent;
  NodeAnonymizerBase_ptr anonymizer;  // not owned
};

// Fills in the whole operation table, so a deriving dumper calls it before setting its own
// entries.
void tavox_hrc_dumper_duz_init(TavoxHrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file);
void tavox_hrc_dumper_duz_deinit(TavoxHrcDumperDuz_ptr self);
void tavox_hrc_dumper_duz_finalize(Object_ptr object, void* arg);
void tavox_hrc_dumper_duz_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void tavox_hrc_dumper_duz_dump_comment(HrcDumper_ptr self, const char* text);
void tavox_hrc_dumper_duz_dump_header(HrcDumper_ptr self, const char* text);
// Recurses through the dispatching call, so a derived dumper's override also sees the nested
// types.
void tavox_hrc_dumper_duz_dump_var_type(HrcDumper_ptr self, node_ptr type);
void tavox_hrc_dumper_duz_dump_annotations(HrcDumper_ptr self);

void tavox_hrc_dumper_xml_init(TavoxHrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file);
void tavox_hrc_dumper_xml_deinit(TavoxHrcDumperXml_ptr self);
void tavox_hrc_dumper_xml_finalize(Object_ptr object, void* arg);
void tavox_hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void tavox_hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text);
// Every type as its model-language text, escaped.
void tavox_hrc_dumper_xml_dump_var_type(HrcDumper_ptr self, node_ptr type);

// The anonymiser is stored as a plain pointer and used whenever a node is dumped.
void tavox_hrc_dumper_anonymizer_init(TavoxHrcDumperAnonymizer_ptr self, MarvoEnv_ptr env, std::FILE* file,
                                      NodeAnonymizerBase_ptr anonymizer);
void tavox_hrc_dumper_anonymizer_deinit(TavoxHrcDumperAnonymizer_ptr self);
void tavox_hrc_dumper_anonymizer_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void tavox_hrc_dumper_anonymizer_dump_node(HrcDumper_ptr self, node_ptr node);

#endif
