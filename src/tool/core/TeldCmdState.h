// The tool's command state: the record, kept in the environment under
// "eteldcmdstate", through which the shell commands pass the compiled
// specification and the last refinement results from one command to the
// next.
#ifndef TELD_TOOL_CORE_TELDCMDSTATE_H
#define TELD_TOOL_CORE_TELDCMDSTATE_H

#include <functional>
#include <optional>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldSpec.h"

#define TELD_CMD_STATE_KEY "eteldcmdstate"

typedef struct TeldCmdState_TAG* TeldCmdState_ptr;

// The command state of the environment, null before the tool is started.
inline TeldCmdState_ptr TeldEnv_get_cmd_state(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<TeldCmdState_ptr>(env, TELD_CMD_STATE_KEY);
}

// What a stored refinement result was checked with: a later command asking
// for another engine, bound or check cannot be answered from it.
struct TeldCmdRefinementSettings {
  // The engine asked (none before a check).
  std::optional<TeldEngine> algorithm;
  int bound = 0;
  bool crosslevel = false;
  bool leaf = false;
  node_ptr component = nullptr;
  std::string time_port;
};

TeldCmdState_ptr TeldCmdState_create();
// Destroys the specification, the refinement result, the implementation
// set and the file name; the parametric refinement result is held, not
// owned.
void TeldCmdState_destroy(TeldCmdState_ptr self);
// The stored specification, its tables whole (TeldSpec_complete_hierarchy).
TeldSpec_ptr TeldCmdState_get_teld(TeldCmdState_ptr self);
// The stored specification as it is, for the checks that read no table
// below a component's sub-components.
TeldSpec_ptr TeldCmdState_get_teld_local(TeldCmdState_ptr self);
// The previous specification is not released.
void TeldCmdState_set_teld(TeldCmdState_ptr self, TeldSpec_ptr spec);
// Stores spec as set_teld does and hands back the specification stored
// before, as it was stored (a folded one is not compiled in full), for the
// caller to release.
TeldSpec_ptr TeldCmdState_exchange_teld(TeldCmdState_ptr self, TeldSpec_ptr spec);
// Keeps a specification compiled with its large arrays folded (by a syntax
// check) together with the compilation of the full one: the first
// TeldCmdState_get_teld runs that compilation and hands out its result
// instead (the folded one is destroyed then). A compilation that fails is
// tried again at the next request.
void TeldCmdState_set_folded_teld(TeldCmdState_ptr self, TeldSpec_ptr spec, std::function<TeldSpec_ptr()> full);
bool TeldCmdState_is_teld_built(TeldCmdState_ptr self);
// A specification is stored (without compiling a folded one in full).
bool TeldCmdState_has_teld(TeldCmdState_ptr self);
// The stored specification is the one an instantiation command made from
// the parametric one it read (storing another clears it).
bool TeldCmdState_is_teld_instantiated(TeldCmdState_ptr self);
void TeldCmdState_set_is_teld_instantiated(TeldCmdState_ptr self, bool instantiated);
// The stored specification is one instance of the parametric family whose
// tree the shell keeps: made by an instantiation command, or compiled in
// full from one for a check (storing another clears it).
bool TeldCmdState_is_teld_of_family(TeldCmdState_ptr self);
void TeldCmdState_set_is_teld_of_family(TeldCmdState_ptr self, bool of_family);
void TeldCmdState_set_is_teld_built(TeldCmdState_ptr self, bool built);
CheckRefinementResult_ptr TeldCmdState_get_refinement(TeldCmdState_ptr self);
// The settings are those of a check of the whole system with the default
// options until set_refinement_settings says otherwise.
void TeldCmdState_set_refinement(TeldCmdState_ptr self, CheckRefinementResult_ptr result);
const TeldCmdRefinementSettings& TeldCmdState_get_refinement_settings(TeldCmdState_ptr self);
void TeldCmdState_set_refinement_settings(TeldCmdState_ptr self, const TeldCmdRefinementSettings& settings);
CheckRefinementResult_ptr TeldCmdState_get_param_refinement(TeldCmdState_ptr self);
// The parametric result stays its owner's: whoever replaces it releases
// the one stored before.
void TeldCmdState_set_param_refinement(TeldCmdState_ptr self, CheckRefinementResult_ptr result);
// A result is held and it is complete.
bool TeldCmdState_is_refinement_checked(TeldCmdState_ptr self);
bool TeldCmdState_is_param_refinement_checked(TeldCmdState_ptr self);
Set_t TeldCmdState_get_some_implementation(TeldCmdState_ptr self);
void TeldCmdState_set_some_implementation(TeldCmdState_ptr self, Set_t set);
const char* TeldCmdState_get_qct_model(TeldCmdState_ptr self);
// The file the messages on spec name: the one it was read from, else the
// command state's specification file of its environment; null for none
// (standard input).
const char* TeldCmdState_spec_file(TeldSpec_ptr spec);
// Stores a copy of name (null clears it) and remembers which file it
// names at this moment.
void TeldCmdState_set_qct_model(TeldCmdState_ptr self, const char* name);
// Whether path names the file the specification was read from (the same
// file through any name); false when it came from standard input.
bool TeldCmdState_is_qct_model_file(TeldCmdState_ptr self, const char* path);
// The text of the specification as the grammar read it (null when none
// is kept): a leaf's environment compiles it again from here, so that a
// specification read from standard input, or a file changed since, still
// gives the specification of the command state.
const std::string* TeldCmdState_get_qct_text(TeldCmdState_ptr self);
void TeldCmdState_set_qct_text(TeldCmdState_ptr self, std::string text);
void TeldCmdState_clear_qct_text(TeldCmdState_ptr self);
// The name the messages of the stored instance give its text: the file an
// instantiation wrote it to, or null when it wrote none (storing another
// specification clears it).
const char* TeldCmdState_get_instance_name(TeldCmdState_ptr self);
void TeldCmdState_set_instance_name(TeldCmdState_ptr self, const char* name);

#endif
