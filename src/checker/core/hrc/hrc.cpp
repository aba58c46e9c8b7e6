// Package start and stop, dump formats, the dumper registry and the dump
// of the environment's tree.
#include "checker/core/hrc/hrc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/hrcPrefixUtils.h"

#include <cstdio>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/hrc/dumpers/HrcDumperDebug.h"
#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/hrc/dumpers/HrcDumperXml.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

// Keeps one dumper constructor per output format in a table stored in the environment, next to the
// module hierarchy. Starting the package creates both, and stopping it takes them out and frees
// them. A dump looks up the constructor for the requested format, builds the dumper, sets its
// options and runs the walk under error protection. Start must come before any dump, because the
// table and the tree are read from the environment.
struct HrcDumperFactories_TAG {
  HrcDumperFactory duz;
  HrcDumperFactory xml;
  HrcDumperFactory debug;
};

namespace {

HrcDumper_ptr make_duz(MarvoEnv_ptr env, std::FILE* file) { return HRC_DUMPER(HrcDumperDuz_create(env, file)); }
HrcDumper_ptr make_xml(MarvoEnv_ptr env, std::FILE* file) { return HRC_DUMPER(HrcDumperXml_create(env, file)); }
HrcDumper_ptr make_debug(MarvoEnv_ptr env, std::FILE* file) { return HRC_DUMPER(HrcDumperDebug_create(env, file)); }

// Returns the address of the table field, so the setter and the getter share one mapping. The
// invalid format and values outside the enum end in a fatal error, so callers must reject them
// first.
HrcDumperFactory* slot_of(HrcDumperFactories_ptr self, HrcDumperFormat format) {
  switch (format) {
    case HRC_DUMP_FORMAT_DUZ:
      return &self->duz;
    case HRC_DUMP_FORMAT_XML:
      return &self->xml;
    case HRC_DUMP_FORMAT_DEBUG:
      return &self->debug;
    case HRC_DUMP_FORMAT_INVALID:
      error_unreachable_code_msg("Invalid HrcDumperFormat");
    default:
      error_unreachable_code_msg("Unknown HrcDumperFormat %d", (int)format);
  }
}

}  // namespace

void Hrc_init(MarvoEnv_ptr env) {
  MarvoEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
  HrcDumperFactories_ptr factories = HrcDumperFactories_create();
  HrcDumperFactories_set_factory(factories, make_duz, HRC_DUMP_FORMAT_DUZ);
  HrcDumperFactories_set_factory(factories, make_xml, HRC_DUMP_FORMAT_XML);
  HrcDumperFactories_set_factory(factories, make_debug, HRC_DUMP_FORMAT_DEBUG);
  MarvoEnv_set_value(env, ENV_HRC_DUMPER_FACTORIES, factories);
}

void Hrc_quit(MarvoEnv_ptr env) {
  // The prefix helpers are stopped while the tree is still in the environment. Both values are
  // then removed from it before they are freed, so it does not keep pointers to freed memory.
  hrc_prefix_utils_quit(env);
  auto* tree = static_cast<HrcNode_ptr>(MarvoEnv_remove_value(env, ENV_HRC_HIERARCHY));
  auto* factories = static_cast<HrcDumperFactories_ptr>(MarvoEnv_remove_value(env, ENV_HRC_DUMPER_FACTORIES));
  if (tree != nullptr) HrcNode_destroy_recur(tree);
  HrcDumperFactories_destroy(factories);
}

// The comparison is exact and case-sensitive: "xml" is accepted, "XML" and a null pointer give the
// invalid format.
HrcDumperFormat Hrc_dump_format_str_to_enum(const char* text) {
  if (text == nullptr) return HRC_DUMP_FORMAT_INVALID;
  if (std::strcmp(text, "debug") == 0) return HRC_DUMP_FORMAT_DEBUG;
  if (std::strcmp(text, "duz") == 0) return HRC_DUMP_FORMAT_DUZ;
  if (std::strcmp(text, "xml") == 0) return HRC_DUMP_FORMAT_XML;
  return HRC_DUMP_FORMAT_INVALID;
}

const char* Hrc_dump_format_enum_to_str(HrcDumperFormat format) {
  switch (format) {
    case HRC_DUMP_FORMAT_DEBUG:
      return "debug";
    case HRC_DUMP_FORMAT_DUZ:
      return "duz";
    case HRC_DUMP_FORMAT_XML:
      return "xml";
    default:
      return nullptr;
  }
}

const char* Hrc_dump_format_get_available() { return "debug, duz, xml"; }

HrcDumperFactories_ptr HrcDumperFactories_create() {
  auto* self = static_cast<HrcDumperFactories_ptr>(MMalloc(sizeof(HrcDumperFactories_TAG)));
  // The allocator leaves the fields unset, so they are cleared here. A field stays null until a
  // factory is registered for its format.
  self->duz = nullptr;
  self->xml = nullptr;
  self->debug = nullptr;
  return self;
}

// The entries are plain function pointers, so only the table itself is freed.
void HrcDumperFactories_destroy(HrcDumperFactories_ptr self) { MMfree(self); }

void HrcDumperFactories_set_factory(HrcDumperFactories_ptr self, HrcDumperFactory factory, HrcDumperFormat format) {
  *slot_of(self, format) = factory;
}

HrcDumperFactory HrcDumperFactories_get_factory(HrcDumperFactories_ptr self, HrcDumperFormat format) {
  return *slot_of(self, format);
}

HrcDumper_ptr Hrc_create_dumper_from_type(MarvoEnv_ptr env, std::FILE* file, HrcDumperFormat format) {
  auto* factories = MarvoEnv_get_as<HrcDumperFactories_ptr>(env, ENV_HRC_DUMPER_FACTORIES);
  // The factory is called without a null test: the format needs a registered one.
  return HrcDumperFactories_get_factory(factories, format)(env, file);
}

int Hrc_dump_model(MarvoEnv_ptr env, HrcDumperFormat format, std::FILE* file, bool use_mod_suffix,
                   bool use_indentation) {
  HrcDumper_ptr dumper = Hrc_create_dumper_from_type(env, file, format);
  // Both options must be set before the walk starts, because the dumper reads them while writing.
  HrcDumper_enable_mod_suffix(dumper, use_mod_suffix);
  HrcDumper_enable_indentation(dumper, use_indentation);
  auto* errmgr = MarvoEnv_get_error_mgr(env);
  auto* opts = MarvoEnv_get_opts_handler(env);
  int result = 0;
  // The dumper is destroyed (and the file closed) on every path.
  teld::Owned<HrcDumper_destroy> release(dumper);
  // A reported error leaves the protected block early, skipping the log line, and makes the call
  // return false. That becomes result 1; a completed walk gives 0.
  const bool done = ErrorMgr_protect(errmgr, [&] {
    Hrc_DumpModel(MarvoEnv_get_hrc_hierarchy(env), dumper);
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(MarvoEnv_get_logger(env), "  done.\n");
    }
  });
  if (!done) result = 1;
  return result;
}
