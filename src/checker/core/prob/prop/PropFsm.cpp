// The machines a property is checked against: copies of the environment's
// or machines built on the property's cone of influence.
#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop_private.h"
#include "checker/core/utils/Logger.h"

namespace {

// Variables of the formula and the fairness constraints: state, input and
// frozen variables and the defines over them (the dependency filter).
constexpr unsigned kConeFilter = 47;

// The layer of the determinisation variables of the property's BMC cone:
// "determ_" and the index in at least three digits, of any length.
std::string propfsm_coi_layer_name(Prop_ptr self) {
  // Sixteen bytes hold any 32-bit index with its sign and terminator. Index 7 gives "determ_007"
  // and 1234 gives "determ_1234", as the width is a minimum and cuts nothing off.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", Prop_get_index(self));
  return std::string("determ_").append(digits);
}

}  // namespace

// Replaces the cone the property holds for itself: the former own_cone is released before the
// frozen new one takes its place, then the cone is also passed to Prop_set_cone.
void prop_keep_cone(Prop_ptr self, Set_t cone) {
  Set_ReleaseSet(self->own_cone);
  self->own_cone = Set_Freeze(cone);
  Prop_set_cone(self, cone);
}

// ---- Setters and getters ---------------------------------------------------------------

void prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm, bool duplicate) {
  // The slot owns its machine, so the former one is destroyed first. With duplicate the caller
  // keeps fsm and the property gets a copy; without it the property takes fsm over and destroys it
  // later. A null fsm just empties the slot.
  if (self->scalar_fsm != nullptr) SexpFsm_destroy(self->scalar_fsm);
  self->scalar_fsm = fsm != nullptr && duplicate ? SexpFsm_copy(fsm) : fsm;
}

void prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm, bool duplicate) {
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  // A boolean machine is copied through the scalar copy, which keeps its kind.
  self->bool_fsm = fsm != nullptr && duplicate ? BOOL_SEXP_FSM(SexpFsm_copy(SEXP_FSM(fsm))) : fsm;
}

void prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm, bool duplicate) {
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  self->bdd_fsm = fsm != nullptr && duplicate ? BddFsm_copy(fsm) : fsm;
}

void prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm, bool duplicate) {
  if (self->be_fsm != nullptr) BeFsm_destroy(self->be_fsm);
  self->be_fsm = fsm != nullptr && duplicate ? BeFsm_copy(fsm) : fsm;
}

// The public setters always copy, so the caller still owns what it passes. Code here that has just
// built a machine calls the lower-case forms with false instead, which hands it over without a
// copy.
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm) { prop_set_scalar_sexp_fsm(self, fsm, true); }
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm) { prop_set_bool_sexp_fsm(self, fsm, true); }
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm) { prop_set_bdd_fsm(self, fsm, true); }
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm) { prop_set_be_fsm(self, fsm, true); }

// The getters lend the property's own machine, or null for an empty slot. The pointer is valid
// until the slot is next set or cleared.
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop_ptr self) { return self->scalar_fsm; }
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop_ptr self) { return self->bool_fsm; }
BddFsm_ptr Prop_get_bdd_fsm(const Prop_ptr self) { return self->bdd_fsm; }
BeFsm_ptr Prop_get_be_fsm(const Prop_ptr self) { return self->be_fsm; }

// Clears the BE and BDD machines before the expression machines they can be built from. Each slot
// ends up null, so a second call finds nothing to destroy.
void prop_destroy_fsms(Prop_ptr self) {
  prop_set_be_fsm(self, nullptr, false);
  prop_set_bdd_fsm(self, nullptr, false);
  prop_set_bool_sexp_fsm(self, nullptr, false);
  prop_set_scalar_sexp_fsm(self, nullptr, false);
}

// Writes the slots of copy directly, without destroying what they held, so copy must not own any
// machines yet. Empty slots are copied as null.
void prop_copy_fsms(const Prop_ptr self, Prop_ptr copy) {
  copy->scalar_fsm = self->scalar_fsm != nullptr ? SexpFsm_copy(self->scalar_fsm) : nullptr;
  copy->bool_fsm = self->bool_fsm != nullptr ? BOOL_SEXP_FSM(SexpFsm_copy(SEXP_FSM(self->bool_fsm))) : nullptr;
  copy->bdd_fsm = self->bdd_fsm != nullptr ? BddFsm_copy(self->bdd_fsm) : nullptr;
  copy->be_fsm = self->be_fsm != nullptr ? BeFsm_copy(self->be_fsm) : nullptr;
}

// Dispatches through the property's function pointer, so a derived kind of property can choose its
// machines differently; the function below is the plain implementation.
void Prop_set_environment_fsms(MarvoEnv_ptr env, Prop_ptr self) { self->set_environment_fsms(env, self); }

void prop_set_environment_fsms(MarvoEnv_ptr env, Prop_ptr self) {
  // Each kind is tested separately because the environment may have built only some of them. A
  // kind it lacks leaves the property's slot as it was.
  if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    Prop_set_scalar_sexp_fsm(self, MarvoEnv_get_sexp_fsm(env));
  }
  if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
    Prop_set_bool_sexp_fsm(self, MarvoEnv_get_bool_fsm(env));
  }
  if (MarvoEnv_has_value(env, ENV_BDD_FSM)) {
    Prop_set_bdd_fsm(self, MarvoEnv_get_bdd_fsm(env));
  }
  if (MarvoEnv_has_value(env, ENV_BE_FSM)) Prop_set_be_fsm(self, MarvoEnv_get_be_fsm(env));
}

SymbTable_ptr Prop_get_symb_table(const Prop_ptr self) {
  // Any machine leads to the table, through its encoding or directly. The boolean slot is not
  // consulted, so a property holding only that machine yields null, as does one with none.
  if (self->bdd_fsm != nullptr) return BaseEnc_get_symb_table(BASE_ENC(BddFsm_get_bdd_encoding(self->bdd_fsm)));
  if (self->be_fsm != nullptr) return BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(self->be_fsm)));
  if (self->scalar_fsm != nullptr) return SexpFsm_get_symb_table(self->scalar_fsm);
  return nullptr;
}

// ---- Cones ------------------------------------------------------------------------------

Set_t Prop_compute_cone(const Prop_ptr self, FlatHierarchy_ptr hierarchy, SymbTable_ptr st) {
  // The fairness constraints count along with the formula, since a cone without their variables
  // could not express them. The starting set is released here; the cone goes to the caller.
  node_ptr formula = Prop_get_expr_core_for_coi(self);
  Set_t vars = Formulae_GetDependenciesByType(st, formula, FlatHierarchy_get_justice(hierarchy),
                                              FlatHierarchy_get_compassion(hierarchy), kConeFilter, false);
  Set_t cone = ComputeCOI(st, hierarchy, vars);
  Set_ReleaseSet(vars);
  return cone;
}

void Prop_apply_coi_for_scalar(MarvoEnv_ptr env, Prop_ptr self) {
  auto hierarchy = MarvoEnv_get_flat_hierarchy(env);
  auto st = MarvoEnv_get_symb_table(env);
  auto builder = MarvoEnv_get_fsm_builder(env);
  // Runs on every call, even when a scalar machine is present: the new one replaces it, and
  // pointers to the old one become invalid.
  Set_t cone = Prop_compute_cone(self, hierarchy, st);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0))
    Logger_log(MarvoEnv_get_logger(env), "Using cone of influence\n");
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, cone);
  prop_keep_cone(self, cone);
  prop_set_scalar_sexp_fsm(self, fsm, false);
}

void Prop_apply_coi_for_bdd(MarvoEnv_ptr env, Prop_ptr self) {
  // Noted before the scalar step. With neither machine both are built; with only the scalar one
  // the BDD machine is built from it; with only the BDD one the scalar machine is added and the
  // BDD machine kept; with both nothing changes.
  const bool had_bdd = self->bdd_fsm != nullptr;
  if (self->scalar_fsm == nullptr) {
    Prop_apply_coi_for_scalar(env, self);
    if (had_bdd) return;
  } else if (had_bdd) {
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0)) {
      Logger_log(MarvoEnv_get_logger(env), "Using previously built model for COI...\n");
    }
    return;
  }
  auto builder = MarvoEnv_get_fsm_builder(env);
  auto enc = MarvoEnv_get_bdd_enc(env);
  BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(
      builder, enc, self->scalar_fsm, static_cast<TransType>(get_partition_method(MarvoEnv_get_opts_handler(env))));
  prop_set_bdd_fsm(self, fsm, false);
}

void Prop_apply_coi_for_bmc(MarvoEnv_ptr env, Prop_ptr self) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  auto be_enc = MarvoEnv_get_be_enc(env);
  // A boolean machine marks the cone as already built, so its layer must not be created again;
  // only the missing BE machine is derived from it.
  if (self->bool_fsm != nullptr && self->be_fsm == nullptr) {
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(MarvoEnv_get_logger(env), "BeFsm was found unexpectedly to be constructed\n");
    }
    prop_set_be_fsm(self, BeFsm_create_from_sexp_fsm(be_enc, self->bool_fsm), false);
    return;
  }
  if (self->bool_fsm != nullptr) {
    if (opt_verbose_level_gt(opts, 0)) {
      Logger_log(MarvoEnv_get_logger(env), "Using previously built model for COI...\n");
    }
    return;
  }
  auto hierarchy = MarvoEnv_get_flat_hierarchy(env);
  auto st = MarvoEnv_get_symb_table(env);
  auto builder = MarvoEnv_get_fsm_builder(env);
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  Set_t cone = Prop_compute_cone(self, hierarchy, st);
  prop_keep_cone(self, cone);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(MarvoEnv_get_logger(env), "Using cone of influence\n");
  const std::string name = propfsm_coi_layer_name(self);
  // The layer must exist before the boolean machine is built, as the builder receives it for the
  // determinisation variables.
  SymbLayer_ptr det_layer = SymbTable_create_layer(st, name.c_str(), SYMB_LAYER_POS_BOTTOM);
  BoolSexpFsm_ptr bool_fsm = FsmBuilder_create_boolean_sexp_fsm(builder, hierarchy, cone, bdd_enc, det_layer);
  prop_set_bool_sexp_fsm(self, bool_fsm, false);
  // The BE encoding is a client of the boolean encoding, so the layer is committed there first.
  // All commits come before the BE machine is created, because its conversion needs the new
  // variables to be encoded.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(be_enc), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), name.c_str());
  prop_set_be_fsm(self, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm), false);
}

// Undoes the layer part of the BMC cone, while the machines stay in their slots. It needs a BE
// machine, which supplies the encoding, and the same property index as at creation, since the
// layer is found again by its name.
void Prop_destroy_coi_for_bmc(Prop_ptr self) {
  MarvoEnv_ptr env = Prop_get_env(self);
  const std::string name = propfsm_coi_layer_name(self);
  auto be_enc = BeFsm_get_be_encoding(self->be_fsm);
  // The client encodings drop the layer before the boolean encoding does, and the symbol table
  // removes it last, once no encoding here uses it.
  BaseEnc_remove_layer(BASE_ENC(be_enc), name.c_str());
  BaseEnc_remove_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), name.c_str());
  BaseEnc_remove_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))), name.c_str());
  auto st = MarvoEnv_get_symb_table(env);
  SymbTable_remove_layer(st, SymbTable_get_layer(st, name.c_str()));
}

// ---- Ground machines --------------------------------------------------------------------

SexpFsm_ptr Prop_compute_ground_sexp_fsm(MarvoEnv_ptr env, Prop_ptr self) {
  // With the cone option on, the scalar machine is rebuilt at each call, unlike the BE and BDD
  // variants below, which reuse what they find.
  if (opt_cone_of_influence(MarvoEnv_get_opts_handler(env))) Prop_apply_coi_for_scalar(env, self);
  if (self->scalar_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->scalar_fsm;
}

BeFsm_ptr Prop_compute_ground_be_fsm(MarvoEnv_ptr env, Prop_ptr self) {
  if (opt_cone_of_influence(MarvoEnv_get_opts_handler(env))) Prop_apply_coi_for_bmc(env, self);
  // Reached without the cone option when the slot is empty. This sets every kind the environment
  // has, so the property's other machines may be replaced too. The result belongs to the property
  // and is null if the slot stays empty.
  if (self->be_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->be_fsm;
}

BddFsm_ptr Prop_compute_ground_bdd_fsm(MarvoEnv_ptr env, Prop_ptr self) {
  if (opt_cone_of_influence(MarvoEnv_get_opts_handler(env))) Prop_apply_coi_for_bdd(env, self);
  if (self->bdd_fsm == nullptr) Prop_set_environment_fsms(env, self);
  return self->bdd_fsm;
}
