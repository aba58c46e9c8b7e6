// The debug hierarchy dumper.
#include "checker/core/hrc/dumpers/HrcDumperDebug.h"

#include "bdd/util.h"
#include "checker/core/hrc/dumpers/HrcDumper_private.h"

// Prints a trace of the dump walk, one line per snippet. The record embeds the base dumper first,
// so a pointer to one casts to the other, and creation runs the base init before swapping in its
// own finalize and dump_snippet. The snippet operation looks the number up in a name table and
// writes through the base's line helpers; it does not touch the comment, header or annotation
// slots, which stay abstract here.
struct HrcDumperDebug_TAG {
  HrcDumper_TAG parent;
};

namespace {

// Every snippet the walk can emit has a name, the urgent assignment and the
// predicate, mirror, problem and pattern snippets included.
const char* snippet_name(int snippet) {
  // The position is the HrcDumperSnippet value: HDS_HRC_TOP is 1, so entry 0 is a filler, and a
  // new enumerator needs its name at the same place.
  static const char* const names[] = {
      nullptr,
      "HDS_HRC_TOP",
      "HDS_LIST_MODS",
      "HDS_MOD",
      "HDS_MOD_NAME",
      "HDS_LIST_MOD_FORMAL_PARAMS",
      "HDS_MOD_FORMAL_PARAM",
      "HDS_LIST_MOD_INSTANCES",
      "HDS_MOD_INSTANCE",
      "HDS_MOD_INSTANCE_VARNAME",
      "HDS_MOD_INSTANCE_MODNAME",
      "HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
      "HDS_MOD_INSTANCE_ACTUAL_PARAM",
      "HDS_LIST_SYMBOLS",
      "HDS_SYMBOL",
      "HDS_LIST_ASSIGNS",
      "HDS_ASSIGN_INIT",
      "HDS_ASSIGN_INVAR",
      "HDS_ASSIGN_NEXT",
      "HDS_ASSIGN_URGENT",
      "HDS_LIST_CONSTRAINTS",
      "HDS_CONSTRAINT_INIT",
      "HDS_CONSTRAINT_INVAR",
      "HDS_CONSTRAINT_TRANS",
      "HDS_CONSTRAINT_URGENT",
      "HDS_LIST_FAIRNESS",
      "HDS_JUSTICE",
      "HDS_COMPASSION",
      "HDS_LIST_SPECS",
      "HDS_SPEC",
      "HDS_COMPILER_INFO",
      "HDS_LIST_SYNTAX_ERRORS",
      "HDS_ERROR",
      "HDS_LIST_PREDS_MIRRORS",
      "HDS_PREDICATE",
      "HDS_MIRROR",
      "HDS_KLTL_PROBLEM",
      "HDS_PSYNTH_PROBLEM",
      "HDS_PROPERTY_PATTERN",
  };
  // The table has 39 entries, so 1 to 38 yield a name, while 0, 39 or a negative number yields
  // null.
  if (snippet <= 0 || snippet >= (int)(sizeof names / sizeof names[0])) return nullptr;
  return names[snippet];
}

void hrc_dumper_debug_deinit(HrcDumperDebug_ptr self) { hrc_dumper_deinit(HRC_DUMPER(self)); }

void hrc_dumper_debug_finalize(Object_ptr object, void*) {
  hrc_dumper_debug_deinit(HRC_DUMPER_DEBUG(object));
  MMfree(object);
}

void hrc_dumper_debug_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  const char* name = snippet_name((int)snippet);
  if (name == nullptr) hrc_dumper_internal_error(self, "Unexpected node %d", (int)snippet);
  // The stage bits are tested apart, so HRC_STAGE_BOTH gives a single line such as "Begin End
  // HDS_MOD_NAME".
  if ((info->stage & HRC_STAGE_BEGIN) != 0) hrc_dumper_write(self, "Begin ");
  if ((info->stage & HRC_STAGE_END) != 0) hrc_dumper_write(self, "End ");
  hrc_dumper_write(self, name);
  hrc_dumper_nl(self);
}

void hrc_dumper_debug_init(HrcDumperDebug_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  hrc_dumper_init(HRC_DUMPER(self), env, file);
  OBJECT(self)->finalize = hrc_dumper_debug_finalize;
  HRC_DUMPER(self)->dump_snippet = hrc_dumper_debug_dump_snippet;
}

}  // namespace

HrcDumperDebug_ptr HrcDumperDebug_create(MarvoEnv_ptr env, std::FILE* file) {
  HrcDumperDebug_ptr self = static_cast<HrcDumperDebug_ptr>(MMalloc(sizeof(HrcDumperDebug_TAG)));
  hrc_dumper_debug_init(self, env, file);
  return self;
}
