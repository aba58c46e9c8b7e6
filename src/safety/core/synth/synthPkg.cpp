// Start-up and shutdown of the synthesis package and the release of its
// records.
#include "safety/core/synth/synth.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/bdd/BddFsm.h"

namespace {

// What the package stored in the environment, so that its shutdown
// releases those and nothing else.
constexpr const char* kOwnedKey = "synth_owned_records";

struct SynthOwned {
  void* specification = nullptr;    // the record stored under SYNTH_SPECIFICATION
  void* belief_explorer = nullptr;  // the record stored under SYNTH_BELIEF_EXPLORER
  void* diagnoser = nullptr;        // the record stored under SYNTH_DIAGNOSER
  void* ext_fsm = nullptr;          // the machine stored under SYNTH_EXT_FSM
};

SynthOwned* owned_of(MarvoEnv_ptr env, bool create) {
  auto* owned = static_cast<SynthOwned*>(MarvoEnv_get_value(env, kOwnedKey));
  if (owned == nullptr && create) {
    owned = new SynthOwned();
    MarvoEnv_set_value(env, kOwnedKey, owned);
  }
  return owned;
}

void destroy_list(NodeList_ptr list) {
  if (list != nullptr) NodeList_destroy(list);
}

void release_specification(SynthSpecification_ptr spec) {
  destroy_list(spec->first);
  destroy_list(spec->second);
  if (spec->parts != nullptr) {
    for (NodeList_ptr l : spec->parts->lists) destroy_list(l);
    MMfree(spec->parts);
  }
  MMfree(spec);
}

void release_belief_explorer(MarvoEnv_ptr env, SynthBeliefExplorer_ptr explorer) {
  if (explorer->automaton != nullptr) SynthAutomaton_destroy(explorer->automaton);
  for (hash_ptr t : explorer->tables) {
    if (t != nullptr) free_assoc(t);
  }
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env);
  for (bdd_handle b : explorer->bdds) {
    if (b != nullptr) bdd_free(dd, b);
  }
  MMfree(explorer);
}

assoc_retval destroy_list_entry(void*, void* value, void*) {
  destroy_list(static_cast<NodeList_ptr>(value));
  return ASSOC_DELETE;
}

void release_diagnoser(SynthDiagnoser_ptr diagnoser) {
  if (diagnoser->lists_by_key != nullptr) {
    assoc_foreach(diagnoser->lists_by_key, destroy_list_entry, nullptr);
    free_assoc(diagnoser->lists_by_key);
  }
  MMfree(diagnoser);
}

// The value under key when it is the one the package stored there (and
// then removed from the environment), else null.
void* take_owned(MarvoEnv_ptr env, const char* key, void* owned_value) {
  if (owned_value == nullptr || MarvoEnv_get_value(env, key) != owned_value) return nullptr;
  return MarvoEnv_remove_value(env, key);
}

void release_owned(MarvoEnv_ptr env, SynthOwned* owned) {
  if (auto* spec = take_owned(env, SYNTH_SPECIFICATION_KEY, owned->specification)) {
    release_specification(static_cast<SynthSpecification_ptr>(spec));
  }
  if (auto* explorer = take_owned(env, SYNTH_BELIEF_EXPLORER_KEY, owned->belief_explorer)) {
    release_belief_explorer(env, static_cast<SynthBeliefExplorer_ptr>(explorer));
  }
  if (auto* diagnoser = take_owned(env, SYNTH_DIAGNOSER_KEY, owned->diagnoser)) {
    release_diagnoser(static_cast<SynthDiagnoser_ptr>(diagnoser));
  }
  if (auto* fsm = take_owned(env, SYNTH_EXT_FSM_KEY, owned->ext_fsm)) BddFsm_destroy(static_cast<BddFsm_ptr>(fsm));
  *owned = SynthOwned();
}

// Stores value under key and marks it as the package's; a record of the
// package stored there before is released first.
void store(MarvoEnv_ptr env, const char* key, void* SynthOwned::*slot, void* value) {
  SynthOwned* owned = owned_of(env, true);
  // One record per key: the one stored before goes the way of a shutdown.
  if (owned->*slot != nullptr && MarvoEnv_get_value(env, key) == owned->*slot) {
    SynthOwned previous;
    previous.*slot = owned->*slot;
    release_owned(env, &previous);
  }
  MarvoEnv_set_value(env, key, value);
  owned->*slot = value;
}

}  // namespace

void Synth_init(MarvoEnv_ptr) {}

void Synth_quit(MarvoEnv_ptr env) {
  if (SynthOwned* owned = owned_of(env, false)) {
    release_owned(env, owned);
    delete static_cast<SynthOwned*>(MarvoEnv_remove_value(env, kOwnedKey));
  }
  for (const char* key : {SYNTH_HISTORY_LAYERS_CNT_KEY, SYNTH_DOUBLE_FSM_KEY, SYNTH_FDIR_KEY}) {
    if (MarvoEnv_has_value(env, key)) MarvoEnv_remove_value(env, key);
  }
}

void Synth_set_specification(MarvoEnv_ptr env, SynthSpecification_ptr spec) {
  store(env, SYNTH_SPECIFICATION_KEY, &SynthOwned::specification, spec);
}
void Synth_set_belief_explorer(MarvoEnv_ptr env, SynthBeliefExplorer_ptr explorer) {
  store(env, SYNTH_BELIEF_EXPLORER_KEY, &SynthOwned::belief_explorer, explorer);
}
void Synth_set_diagnoser(MarvoEnv_ptr env, SynthDiagnoser_ptr diagnoser) {
  store(env, SYNTH_DIAGNOSER_KEY, &SynthOwned::diagnoser, diagnoser);
}
void Synth_set_ext_fsm(MarvoEnv_ptr env, BddFsm_ptr fsm) { store(env, SYNTH_EXT_FSM_KEY, &SynthOwned::ext_fsm, fsm); }
