// The module-hierarchy package: its start and stop, the dump walk over a
// module-instance tree, the dump formats and the registry of dumper
// constructors (kept in the environment, where later packages replace
// the "duz" and "xml" ones with their own derived dumpers).
#ifndef TELD_CHECKER_CORE_HRC_HRC_H
#define TELD_CHECKER_CORE_HRC_HRC_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"

#define ENV_HRC_DUMPER_FACTORIES "ENV_HRC_DUMPER_FACTORIES"

enum HrcDumperFormat : int {
  HRC_DUMP_FORMAT_INVALID = 0,
  HRC_DUMP_FORMAT_DEBUG = 1,
  HRC_DUMP_FORMAT_DUZ = 2,
  HRC_DUMP_FORMAT_XML = 3,
};

typedef HrcDumper_ptr (*HrcDumperFactory)(MarvoEnv_ptr env, std::FILE* file);
typedef struct HrcDumperFactories_TAG* HrcDumperFactories_ptr;

// The empty tree under "+0_hrc_hierarchy" and the dumper registry.
void Hrc_init(MarvoEnv_ptr env);
// Removes both and destroys the tree with its subtree.
void Hrc_quit(MarvoEnv_ptr env);

// Writes the tree under root through dumper.
void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper);

// "debug", "duz", "xml" exactly; anything else is the invalid format.
HrcDumperFormat Hrc_dump_format_str_to_enum(const char* text);
// Null for a value that names no format.
const char* Hrc_dump_format_enum_to_str(HrcDumperFormat format);
const char* Hrc_dump_format_get_available();

HrcDumperFactories_ptr HrcDumperFactories_create();
void HrcDumperFactories_destroy(HrcDumperFactories_ptr self);
void HrcDumperFactories_set_factory(HrcDumperFactories_ptr self, HrcDumperFactory factory, HrcDumperFormat format);
HrcDumperFactory HrcDumperFactories_get_factory(HrcDumperFactories_ptr self, HrcDumperFormat format);

HrcDumper_ptr Hrc_create_dumper_from_type(MarvoEnv_ptr env, std::FILE* file, HrcDumperFormat format);

// Writes the environment's tree in the format on file (closed afterwards
// unless it is the output or error stream); 0, or 1 when an error was
// reported during the dump.
int Hrc_dump_model(MarvoEnv_ptr env, HrcDumperFormat format, std::FILE* file, bool use_mod_suffix,
                   bool use_indentation);

#endif
