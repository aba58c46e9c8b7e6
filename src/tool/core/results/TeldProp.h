// TeldProp: a property of the contract tool (contract assumptions and
// guarantees, validation properties, assertions, trace properties, proof
// obligations) with its verdict, context and traces, kept in the problem
// database of the environment and seen through TeldPropDbAccessor.
#ifndef TELD_TOOL_CORE_RESULTS_TELDPROP_H
#define TELD_TOOL_CORE_RESULTS_TELDPROP_H

#include <cstdint>
#include <cstdio>

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"

typedef struct TeldProp_TAG* TeldProp_ptr;
typedef struct TeldPropDbAccessor_TAG* TeldPropDbAccessor_ptr;
#define TELD_PROP(x) (reinterpret_cast<TeldProp_ptr>(x))
#define TELD_PROP_DB_ACCESSOR(x) (reinterpret_cast<TeldPropDbAccessor_ptr>(x))

// The environment key of the accessor and the database tag of the properties.
#define TELD_PROP_DBA_KEY "env_teld_prop_dba"
#define TELD_PROP_TAG_NAME "_tags_teld_property"

enum TeldPropCategory : int32_t {
  TELD_PROP_CONSISTENCY = 1,
  TELD_PROP_POSSIBILITY = 2,
  TELD_PROP_ENTAILMENT = 3,
  TELD_PROP_ASSUMPTION = 4,
  TELD_PROP_GUARANTEE = 5,
  TELD_PROP_PROOF_OBLIG = 6,
  TELD_PROP_TRACE = 7,
  TELD_PROP_ASSERTION = 8,
};

enum TeldPropStatus : int32_t {
  TELD_PROP_STATUS_OK = 1,
  TELD_PROP_STATUS_NOT_OK = 2,
  TELD_PROP_STATUS_BOUND_OK = 3,
  TELD_PROP_STATUS_UNKNOWN = 4,
  TELD_PROP_STATUS_INCONSISTENT = 5,
  TELD_PROP_STATUS_POSTPONED = 6,
  TELD_PROP_STATUS_NA = 7,
};

enum TeldPropContextType : int32_t {
  TELD_PROP_CTX_UNDEF = 0,
  TELD_PROP_CTX_COMP = 1,
  TELD_PROP_CTX_ARCH = 2,
};

// Status 7, context 0, no contracts, empty trace sets; takes prop.
TeldProp_ptr TeldProp_create(MarvoEnv_ptr env, uint32_t index, TeldComponent_ptr comp, TeldPropCategory category,
                             Prop_ptr prop);
// Refused while a database owns the property.
void TeldProp_destroy(TeldProp_ptr self);
// A property checked again: prop (taken) replaces the core property, which
// keeps its index, and the verdict, the context, the contracts and the
// traces of the check it replaces are forgotten. prop has the name of the
// one it replaces, by which the view finds it.
void TeldProp_renew(TeldProp_ptr self, TeldComponent_ptr comp, Prop_ptr prop);

Prop_ptr TeldProp_get_prop(TeldProp_ptr self);
uint32_t TeldProp_get_prop_id(TeldProp_ptr self);
// Also sets the core property's index.
void TeldProp_set_prop_id(TeldProp_ptr self, uint32_t index);
TeldPropStatus TeldProp_get_status(TeldProp_ptr self);
void TeldProp_set_status(TeldProp_ptr self, TeldPropStatus status);
TeldPropCategory TeldProp_get_category_prop(TeldProp_ptr self);
void TeldProp_set_category_prop(TeldProp_ptr self, TeldPropCategory category);
TeldPropContextType TeldProp_get_context_type(TeldProp_ptr self);
void TeldProp_set_arch_context(TeldProp_ptr self);
void TeldProp_set_comp_context(TeldProp_ptr self);
void TeldProp_set_undef_context(TeldProp_ptr self);
TeldComponent_ptr TeldProp_get_component(TeldProp_ptr self);
TeldContract_ptr TeldProp_get_contract(TeldProp_ptr self);
void TeldProp_set_contract(TeldProp_ptr self, TeldContract_ptr contract);
TeldContract_ptr TeldProp_get_subcontract(TeldProp_ptr self);
// The property owns its subcontract (the one it replaces is destroyed).
void TeldProp_set_subcontract(TeldProp_ptr self, TeldContract_ptr contract);
// Sets of trace numbers (NODE_FROM_INT), in insertion order.
Set_t TeldProp_get_traces_ok(TeldProp_ptr self);
Set_t TeldProp_get_traces_not_ok(TeldProp_ptr self);
void TeldProp_add_trace_ok(TeldProp_ptr self, int trace);
void TeldProp_add_trace_not_ok(TeldProp_ptr self, int trace);
bool TeldProp_is_member_on_trace_ok(TeldProp_ptr self, int trace);
bool TeldProp_is_member_on_trace_not_ok(TeldProp_ptr self, int trace);

bool TeldProp_is_validation_prop(TeldProp_ptr self);
bool TeldProp_is_assumption_or_guarantee(TeldProp_ptr self);
bool TeldProp_is_not_ok_proof_oblig(TeldProp_ptr self);
bool TeldProp_is_not_ok_entailment(TeldProp_ptr self);
bool TeldProp_is_checked(TeldProp_ptr self);

// The columns of the property listing; an invalid value is invalid code.
void TeldProp_print_category(TeldProp_ptr self, OStream_ptr stream);
void TeldProp_print_context_type(TeldProp_ptr self, OStream_ptr stream);
void TeldProp_print_status(TeldProp_ptr self, OStream_ptr stream);
void TeldProp_print_traces_ok(TeldProp_ptr self, OStream_ptr stream);
void TeldProp_print_traces_not_ok(TeldProp_ptr self, OStream_ptr stream);

// The accessor of the environment under TELD_PROP_DBA_KEY.
void TeldPropPkg_init(MarvoEnv_ptr env);
void TeldPropPkg_quit(MarvoEnv_ptr env);
// Null when the package is not started in env.
TeldPropDbAccessor_ptr TeldPropPkg_get_accessor(MarvoEnv_ptr env);

// A view of db restricted to the tag "_tags_teld_property".
TeldPropDbAccessor_ptr TeldPropDbAccessor_create(ProblemDb_ptr db);
void TeldPropDbAccessor_destroy(TeldPropDbAccessor_ptr self);
// The database takes an owner reference; the new index, also stored in prop.
int TeldPropDbAccessor_add(TeldPropDbAccessor_ptr self, TeldProp_ptr prop);
TeldProp_ptr TeldPropDbAccessor_get_prop_at_index(TeldPropDbAccessor_ptr self, int index);
// The first property in index order whose core name is name (identity).
TeldProp_ptr TeldPropDbAccessor_get_by_name(TeldPropDbAccessor_ptr self, node_ptr name);
// The last one (a property given again under the same name is a new one).
TeldProp_ptr TeldPropDbAccessor_get_last_by_name(TeldPropDbAccessor_ptr self, node_ptr name);
// The index of the property named by text, -1 when there is none; text that
// is no name is reported on the error stream.
int TeldPropDbAccessor_prop_parse_name(TeldPropDbAccessor_ptr self, const char* text);
bool TeldPropDbAccessor_exists_proof_oblig(TeldPropDbAccessor_ptr self);
// The property listing of the shell command; index -1 lists every property
// the filters keep, any other index only that property. Returns 0.
int TeldPropDbAccessor_show_property(TeldPropDbAccessor_ptr self, bool count_only, std::FILE* out, node_ptr comp_name,
                                     bool with_formula, bool assumptions, bool guarantees, bool validation,
                                     bool proof_obligs, bool only_ok, bool only_not_ok, int index);
// Every visible property in index order.
int TeldPropDbAccessor_count(TeldPropDbAccessor_ptr self);

#endif
