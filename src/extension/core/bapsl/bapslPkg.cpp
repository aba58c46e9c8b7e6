// Start-up and shutdown of PSL checking by boolean abstraction, its log
// and the entry of one check.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/bapsl/BaPslBa.h"
#include "extension/core/bapsl/bapsl.h"

// Runs one PSL check from an options record and provides the log that goes with it. A check
// creates its own working object, copies onto it the property and the options that differ from the
// defaults, then either checks directly or generates the boolean abstraction and checks that.
// Logger, verbosity and the initialized flag are reached through the environment, so nothing is
// kept here between calls. Messages pass through one formatter, which drops those above the
// current verbosity.
void BaPsl_Init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the BaPsl package... \n");
  MarvoEnv_set_flag(env, ENV_FLAG_BA_PSL_INITIALIZED, true);
}

void BaPsl_Quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the BaPsl package... \n");
}

void BaPsl_Reset(MarvoEnv_ptr env) {
  BaPsl_Quit(env);
  BaPsl_Init(env);
}

void BaPsl_Log(MarvoEnv_ptr env, int level, const char* format, ...) {
  const int verbosity = get_verbose_level(OptsHandler_get_instance(env));
  if (verbosity < level) return;
  Logger_ptr logger = MarvoEnv_get_logger(env);
  // At verbosity 3 and up, a separate write puts the local time in front of the message, whatever
  // level the message itself has.
  if (verbosity >= 3) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local) > 0) Logger_log(logger, "%s", stamp);
  }
  char buffer[1002];
  va_list args;
  va_start(args, format);
  // Formatted text beyond 1001 characters is cut; the buffer stays terminated.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Logger_log(logger, "%s", buffer);
}

void BaPsl_Log_entryexit(MarvoEnv_ptr env, const char* function, int exiting, int is_private) {
  if (get_verbose_level(OptsHandler_get_instance(env)) < 3) return;
  // Built as a string: a name of any length gives a whole line.
  std::string line = std::string(exiting != 0 ? "exiting" : "entering") + " " +
                     (is_private != 0 ? "private" : "public") + " function " + function + "\n";
  BaPsl_Log(env, 3, "%s", line.c_str());
}

// Callers fill the record here first and then change single fields. A timeout of 0 makes the check
// skip the corresponding setter.
void BaPslCheckPslSpecBaOpts_init(BaPslCheckPslSpecBaOpts* o) {
  o->construction_timeout = 0;
  o->search_timeout = 0;
  o->universal = true;
  o->no_abstraction = false;
  o->use_bdd = false;
  o->implication_pis = false;
  o->date_translation = false;
  o->reserved = false;
  o->ltl_in_sonf = false;
  o->automata_addon = false;
  o->monolithic = false;
}

int BaPsl_check_pslspec_ba(MarvoEnv_ptr env, Prop_ptr property, const BaPslCheckPslSpecBaOpts* o) {
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
  // The check's layers and budgets go with it on every way out.
  struct Guard {
    BaPsl_Ba_ptr ba;
    ~Guard() { BaPsl_Ba_destroy(ba); }
  } guard{ba};
  BaPsl_Ba_set_psl_prop(ba, property);
  if (o->construction_timeout != 0) BaPsl_Ba_set_construction_timeout(ba, o->construction_timeout);
  if (o->search_timeout != 0) BaPsl_Ba_set_search_timeout(ba, o->search_timeout);
  if (!o->universal) BaPsl_Ba_set_path_quantifier(ba, 0);
  if (o->no_abstraction) {
    BaPsl_Ba_check_noba(ba, o->use_bdd, o->date_translation, !o->monolithic, o->ltl_in_sonf, o->automata_addon);
  } else {
    // The abstraction must be generated before it is checked. The direct branch above needs none
    // and does not use implication_pis.
    BaPsl_Ba_generate_ba(ba);
    BaPsl_Ba_check(ba, o->use_bdd, o->implication_pis, o->date_translation, !o->monolithic, o->ltl_in_sonf,
                   o->automata_addon);
  }
  BaPsl_Log_entryexit(env, __func__, 1, 0);
  // The return value carries no verdict: it is 0 whenever the check comes back normally.
  return 0;
}
