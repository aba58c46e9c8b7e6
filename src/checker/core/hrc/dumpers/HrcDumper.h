// HrcDumper: the base of the writers of a module-instance tree. The dump
// walk (Hrc_DumpModel) emits numbered snippets, each at its begin stage,
// its end stage or both, with a record of operands; a dumper turns them
// into text. Derived dumpers replace the operation slots; every piece of
// text goes after hrc_dumper_dump_indent and every line ends through
// hrc_dumper_nl, so indentation only ever appears at line starts.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPER_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPER_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"

typedef struct HrcDumper_TAG* HrcDumper_ptr;
#define HRC_DUMPER(x) (reinterpret_cast<HrcDumper_ptr>(x))

enum HrcDumperSnippet {
  HDS_HRC_TOP = 1,
  HDS_LIST_MODS,
  HDS_MOD,
  HDS_MOD_NAME,
  HDS_LIST_MOD_FORMAL_PARAMS,
  HDS_MOD_FORMAL_PARAM,
  HDS_LIST_MOD_INSTANCES,
  HDS_MOD_INSTANCE,
  HDS_MOD_INSTANCE_VARNAME,
  HDS_MOD_INSTANCE_MODNAME,
  HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS,
  HDS_MOD_INSTANCE_ACTUAL_PARAM,
  HDS_LIST_SYMBOLS,
  HDS_SYMBOL,
  HDS_LIST_ASSIGNS,
  HDS_ASSIGN_INIT,
  HDS_ASSIGN_INVAR,
  HDS_ASSIGN_NEXT,
  HDS_ASSIGN_URGENT,
  HDS_LIST_CONSTRAINTS,
  HDS_CONSTRAINT_INIT,
  HDS_CONSTRAINT_INVAR,
  HDS_CONSTRAINT_TRANS,
  HDS_CONSTRAINT_URGENT,
  HDS_LIST_FAIRNESS,
  HDS_JUSTICE,
  HDS_COMPASSION,
  HDS_LIST_SPECS,
  HDS_SPEC,
  HDS_COMPILER_INFO,
  HDS_LIST_SYNTAX_ERRORS,
  HDS_ERROR,
  HDS_LIST_PREDS_MIRRORS,
  HDS_PREDICATE,
  HDS_MIRROR,
  HDS_KLTL_PROBLEM,
  HDS_PSYNTH_PROBLEM,
  HDS_PROPERTY_PATTERN,
};

// Stage bits of a snippet.
#define HRC_STAGE_BEGIN 1
#define HRC_STAGE_END 2
#define HRC_STAGE_BOTH 3

// Symbol categories of list and symbol snippets.
#define HRC_SYMBOL_CONSTANT 1
#define HRC_SYMBOL_FROZEN_VAR 2
#define HRC_SYMBOL_STATE_VAR 3
#define HRC_SYMBOL_INPUT_VAR 4
#define HRC_SYMBOL_DEFINE 12
#define HRC_SYMBOL_FUNCTION 13

// Property kinds of the SPEC snippet.
#define HRC_PROP_CTL 102
#define HRC_PROP_LTL 103
#define HRC_PROP_PSL 104
#define HRC_PROP_INVAR 105
#define HRC_PROP_COMPUTE 106

// Operands of one snippet, filled by the walk.
struct HrcSnippetInfo {
  int stage;
  node_ptr n1;
  node_ptr n2;
  int lineno;  // the module's line, for HDS_MOD
  int error_line;
  const char* error_file;
  const char* error_msg;
  const char* error_token;
  int symb_cat;
  int spec_type;
  bool last_in_list;
  bool list_is_empty;
  HrcNode_ptr hrcNode;
};

HrcDumper_ptr HrcDumper_create(MarvoEnv_ptr env, std::FILE* file);
// Closes the output unless it is the environment's output or error stream.
void HrcDumper_destroy(HrcDumper_ptr self);
// Leaves the output to the caller, who closes it (and so learns whether it
// was written): destroying the dumper then only flushes it.
void HrcDumper_leave_file_open(HrcDumper_ptr self);

void HrcDumper_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info);
void HrcDumper_dump_comment(HrcDumper_ptr self, const char* text);
void HrcDumper_dump_header(HrcDumper_ptr self, const char* text);
void HrcDumper_dump_node(HrcDumper_ptr self, node_ptr node);
void HrcDumper_dump_var_type(HrcDumper_ptr self, node_ptr type);
void HrcDumper_dump_annotations(HrcDumper_ptr self);

void HrcDumper_enable_indentation(HrcDumper_ptr self, bool flag);
void HrcDumper_enable_mod_suffix(HrcDumper_ptr self, bool flag);
void HrcDumper_inc_indent(HrcDumper_ptr self);
void HrcDumper_dec_indent(HrcDumper_ptr self);

// The pending indentation (only at a line start, with indentation on).
void hrc_dumper_dump_indent(HrcDumper_ptr self);
// A newline; the next text starts a line.
void hrc_dumper_nl(HrcDumper_ptr self);

#endif
