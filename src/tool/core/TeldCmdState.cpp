// The command state of the tool's shell commands.
#include "tool/core/TeldCmdState.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>

// Holds what one shell command leaves for the next: the compiled specification, refinement results
// with their settings, and the name, identity and text of the specification file. A specification
// may be stored folded, with a function that compiles the full one; the getters run it on the
// first request and replace the folded one. Storing a specification clears the marks that describe
// the previous one, so marks are set after it. The has_ flags tell a missing string from an empty
// one.
struct TeldCmdState_TAG {
  TeldSpec_ptr teld = nullptr;
  // Set while teld is folded: compiles the full specification.
  std::function<TeldSpec_ptr()> full_teld;
  bool is_teld_built = false;
  bool is_teld_instantiated = false;
  bool is_teld_of_family = false;
  CheckRefinementResult_ptr refinement = nullptr;
  TeldCmdRefinementSettings refinement_settings;
  CheckRefinementResult_ptr param_refinement = nullptr;
  Set_t some_implementation = Set_MakeEmpty();
  bool has_qct_model = false;
  std::string qct_model;
  bool has_qct_identity = false;
  dev_t qct_device = 0;
  ino_t qct_inode = 0;
  bool has_qct_text = false;
  std::string qct_text;
  bool has_instance_name = false;
  std::string instance_name;
};

TeldCmdState_ptr TeldCmdState_create() { return new TeldCmdState_TAG(); }

void TeldCmdState_destroy(TeldCmdState_ptr self) {
  // A specification still folded is destroyed as it is, without running its full compilation.
  TeldSpec_destroy(self->teld);
  if (self->refinement != nullptr) CheckRefinementResult_destroy(self->refinement);
  self->is_teld_built = false;
  Set_ReleaseSet(self->some_implementation);
  delete self;
}

TeldSpec_ptr TeldCmdState_get_teld(TeldCmdState_ptr self) {
  TeldSpec_ptr spec = TeldCmdState_get_teld_local(self);
  if (spec != nullptr) TeldSpec_complete_hierarchy(spec);
  return spec;
}

TeldSpec_ptr TeldCmdState_get_teld_local(TeldCmdState_ptr self) {
  // Both getters pass through here, so neither hands out a folded specification. A pointer to the
  // folded one kept elsewhere dangles afterwards.
  if (self->full_teld) {
    // The folded specification goes first, so that the full one adds its
    // properties as a first compilation would. Should the compilation fail,
    // no specification is left built.
    const std::function<TeldSpec_ptr()> full = std::move(self->full_teld);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly. A
    // request made while full runs then finds no specification instead of compiling again.
    self->full_teld = nullptr;
    TeldSpec_destroy(self->teld);
    self->teld = nullptr;
    // The destructor also runs when full throws, and clears the built mark while the exception
    // passes on to the caller.
    struct Unbuilt {
      TeldCmdState_ptr state;
      bool done = false;
      ~Unbuilt() {
        if (!done) state->is_teld_built = false;
      }
    } unbuilt{self};
    // Assigned directly, since TeldCmdState_set_teld would clear the instantiated and family marks
    // and the instance name, which still hold for the full specification.
    self->teld = full();
    unbuilt.done = true;
  }
  return self->teld;
}
// Also drops a pending full compilation. The built mark and the refinement results stay as they
// were.
void TeldCmdState_set_teld(TeldCmdState_ptr self, TeldSpec_ptr spec) {
  self->full_teld = nullptr;
  self->teld = spec;
  self->is_teld_instantiated = false;
  self->is_teld_of_family = false;
  self->has_instance_name = false;
}
TeldSpec_ptr TeldCmdState_exchange_teld(TeldCmdState_ptr self, TeldSpec_ptr spec) {
  // Reads the field, because a getter would compile a folded specification in full.
  TeldSpec_ptr old = self->teld;
  TeldCmdState_set_teld(self, spec);
  return old;
}
void TeldCmdState_set_folded_teld(TeldCmdState_ptr self, TeldSpec_ptr spec, std::function<TeldSpec_ptr()> full) {
  self->teld = spec;
  self->full_teld = std::move(full);
  self->is_teld_instantiated = false;
  self->is_teld_of_family = false;
  self->has_instance_name = false;
}
bool TeldCmdState_has_teld(TeldCmdState_ptr self) { return self->teld != nullptr || self->full_teld; }
bool TeldCmdState_is_teld_instantiated(TeldCmdState_ptr self) {
  // The mark can still be set while teld is null, as during a full compilation, so both are
  // tested.
  return self->teld != nullptr && self->is_teld_instantiated;
}
void TeldCmdState_set_is_teld_instantiated(TeldCmdState_ptr self, bool instantiated) {
  self->is_teld_instantiated = instantiated;
}
bool TeldCmdState_is_teld_of_family(TeldCmdState_ptr self) { return self->teld != nullptr && self->is_teld_of_family; }
void TeldCmdState_set_is_teld_of_family(TeldCmdState_ptr self, bool of_family) { self->is_teld_of_family = of_family; }
bool TeldCmdState_is_teld_built(TeldCmdState_ptr self) { return self->is_teld_built; }
void TeldCmdState_set_is_teld_built(TeldCmdState_ptr self, bool built) { self->is_teld_built = built; }
CheckRefinementResult_ptr TeldCmdState_get_refinement(TeldCmdState_ptr self) { return self->refinement; }
void TeldCmdState_set_refinement(TeldCmdState_ptr self, CheckRefinementResult_ptr result) {
  self->refinement = result;
  // Settings given before this call are lost: call TeldCmdState_set_refinement_settings after it.
  self->refinement_settings = TeldCmdRefinementSettings{};
}
const TeldCmdRefinementSettings& TeldCmdState_get_refinement_settings(TeldCmdState_ptr self) {
  return self->refinement_settings;
}
void TeldCmdState_set_refinement_settings(TeldCmdState_ptr self, const TeldCmdRefinementSettings& settings) {
  self->refinement_settings = settings;
}
CheckRefinementResult_ptr TeldCmdState_get_param_refinement(TeldCmdState_ptr self) { return self->param_refinement; }
void TeldCmdState_set_param_refinement(TeldCmdState_ptr self, CheckRefinementResult_ptr result) {
  self->param_refinement = result;
}

bool TeldCmdState_is_refinement_checked(TeldCmdState_ptr self) {
  return self->refinement != nullptr && CheckRefinementResult_is_complete(self->refinement);
}

bool TeldCmdState_is_param_refinement_checked(TeldCmdState_ptr self) {
  return self->param_refinement != nullptr && CheckRefinementResult_is_complete(self->param_refinement);
}

Set_t TeldCmdState_get_some_implementation(TeldCmdState_ptr self) { return self->some_implementation; }
void TeldCmdState_set_some_implementation(TeldCmdState_ptr self, Set_t set) { self->some_implementation = set; }

const char* TeldCmdState_get_qct_model(TeldCmdState_ptr self) {
  // Points into the stored string, so it lasts only until the name is set again or the state is
  // destroyed.
  return self->has_qct_model ? self->qct_model.c_str() : nullptr;
}

const char* TeldCmdState_spec_file(TeldSpec_ptr spec) {
  const char* file = TeldSpec_get_file_name(spec);
  if (file != nullptr) return file;
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(TeldSpec_get_environment(spec));
  return state != nullptr ? TeldCmdState_get_qct_model(state) : nullptr;
}

void TeldCmdState_set_qct_model(TeldCmdState_ptr self, const char* name) {
  self->has_qct_model = name != nullptr;
  self->qct_model = name != nullptr ? name : "";
  struct stat st;
  // A name that stat cannot resolve is kept, but without an identity.
  self->has_qct_identity = name != nullptr && stat(name, &st) == 0;
  if (self->has_qct_identity) {
    self->qct_device = st.st_dev;
    self->qct_inode = st.st_ino;
  }
}

// Device and inode are compared, so a and ./a match when they name one file. Without a stored
// identity, or when stat fails on path, the spelling decides and ./a does not match a.
bool TeldCmdState_is_qct_model_file(TeldCmdState_ptr self, const char* path) {
  if (!self->has_qct_model || path == nullptr) return false;
  struct stat st;
  if (self->has_qct_identity && stat(path, &st) == 0) {
    return st.st_dev == self->qct_device && st.st_ino == self->qct_inode;
  }
  return self->qct_model == path;
}

const std::string* TeldCmdState_get_qct_text(TeldCmdState_ptr self) {
  // An empty text that was stored gives a pointer to an empty string, not null.
  return self->has_qct_text ? &self->qct_text : nullptr;
}

void TeldCmdState_set_qct_text(TeldCmdState_ptr self, std::string text) {
  self->has_qct_text = true;
  self->qct_text = std::move(text);
}

void TeldCmdState_clear_qct_text(TeldCmdState_ptr self) {
  self->has_qct_text = false;
  self->qct_text.clear();
}

const char* TeldCmdState_get_instance_name(TeldCmdState_ptr self) {
  return self->has_instance_name ? self->instance_name.c_str() : nullptr;
}

void TeldCmdState_set_instance_name(TeldCmdState_ptr self, const char* name) {
  // Set the name after storing the specification, because storing one clears it.
  self->has_instance_name = name != nullptr;
  self->instance_name = name != nullptr ? name : "";
}
