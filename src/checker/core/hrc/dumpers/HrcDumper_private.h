// Record and helpers of HrcDumper for derived dumpers.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPER_PRIVATE_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPER_PRIVATE_H

#include <cstddef>

#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/EnvObject_private.h"

typedef void (*HrcDumper_dump_snippet_fn)(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
typedef void (*HrcDumper_dump_text_fn)(HrcDumper_ptr self, const char* text);
typedef void (*HrcDumper_dump_node_fn)(HrcDumper_ptr self, node_ptr node);
typedef void (*HrcDumper_dump_annotations_fn)(HrcDumper_ptr self);

struct HrcDumper_TAG {
  EnvObject_TAG parent;
  MasterPrinter_ptr printer;
  std::FILE* fout;
  bool leaves_file_open;  // the caller closes fout: destroying only flushes it
  bool use_indentation;
  int indent;
  std::size_t indent_size;
  bool indent_pending;  // at a line start
  int columns;          // width of the header rules
  bool use_mod_suffix;

  HrcDumper_dump_snippet_fn dump_snippet;
  HrcDumper_dump_text_fn dump_comment;
  HrcDumper_dump_text_fn dump_header;
  HrcDumper_dump_node_fn dump_node;
  HrcDumper_dump_node_fn dump_var_type;
  HrcDumper_dump_annotations_fn dump_annotations;
};

void hrc_dumper_init(HrcDumper_ptr self, MarvoEnv_ptr env, std::FILE* file);
void hrc_dumper_deinit(HrcDumper_ptr self);
void hrc_dumper_finalize(Object_ptr object, void* arg);

// The base slots, for derived dumpers that delegate.
void hrc_dumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void hrc_dumper_dump_node(HrcDumper_ptr self, node_ptr node);
void hrc_dumper_dump_var_type(HrcDumper_ptr self, node_ptr type);

// Text after the pending indentation.
void hrc_dumper_write(HrcDumper_ptr self, const char* text);
// An internal error of the dumper's environment.
[[noreturn]] void hrc_dumper_internal_error(HrcDumper_ptr self, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The model-language suffix of every module but the root.
#define HRC_MODULE_SUFFIX "_hrc"

#endif
