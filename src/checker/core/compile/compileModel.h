// Building the engines' objects from a flattened model (encodings, scalar,
// boolean and BDD machines), the boolean and cone-of-influence model
// writers, and the reports on variables, types and the built model.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEMODEL_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEMODEL_H

#include <cstdio>

#include "checker/core/compile/compile.h"
#include "checker/core/set/set.h"

typedef struct BoolSexpFsm_TAG* BoolSexpFsm_ptr;
typedef struct BddFsm_TAG* BddFsm_ptr;
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/NodeList.h"

// ---- Model construction ------------------------------------------------------------------

// The boolean and BDD encodings with layer "model" committed; with
// bdd_enc_enum_only and a model of booleans and words without constants,
// the layer goes to the boolean encoding only. Returns 0.
int Compile_encode_variables(MarvoEnv_ptr env, const char* input_order_file, bool bdd_enc_enum_only);
// The scalar machine of layer "model"'s variables. Returns 0.
int Compile_create_flat_model(MarvoEnv_ptr env);
// The boolean machine, its determinisation variables in a new layer
// "determ". A report while booleanising reaches the caller's region with
// the layer gone and dynamic reordering as it was. Returns 0.
int Compile_create_boolean_model(MarvoEnv_ptr env);
// The BDD machine (the scalar one first when missing); partition_method -1
// keeps the option. 0, or 1 when a report ended the construction.
int Compile_build_model(MarvoEnv_ptr env, int partition_method);

// ---- Boolean model writer ------------------------------------------------------------------

// layers is the caller's; a temporary determinisation layer is appended to
// it and removed from the table at the end (do not use the last element
// afterwards).
int Compile_WriteBoolModel(MarvoEnv_ptr env, std::FILE* out, BddEnc_ptr bdd_enc, NodeList_ptr layers,
                           const char* fsm_name, BoolSexpFsm_ptr bool_fsm, bool force_flattening);
int Compile_WriteBoolFsm(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, NodeList_ptr layers, const char* fsm_name,
                         BoolSexpFsm_ptr bool_fsm, bool force_flattening);
int Compile_WriteBoolSpecs(MarvoEnv_ptr env, std::FILE* out, BddEnc_ptr bdd_enc, FlatHierarchy_ptr hierarchy);
// The environment's boolean model into out (file_name for messages only,
// null for the standard output). 0, or 1 when a report ended the writing.
int Compile_write_model_flat_bool(MarvoEnv_ptr env, const char* file_name, std::FILE* out);

// ---- Cone-of-influence writers ------------------------------------------------------------------

void Compile_write_coi_prop(MarvoEnv_ptr env, Set_t cone, Set_t props, OStream_ptr out);
// 0, or 1 when the model or a property cannot be written (URGENT
// constraints, a property kind without a section).
int Compile_write_coi_prop_fsm(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t cone, Set_t props, OStream_ptr out);
int Compile_write_global_coi_fsm(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, OStream_ptr out);
int Compile_write_properties_coi(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, int prop_type, bool only_dump_coi,
                                 const char* file_prefix);
node_ptr Compile_remove_assignments(MarvoEnv_ptr env, node_ptr expr);

// ---- Reports ------------------------------------------------------------------

node_ptr Compile_get_var_type(MarvoEnv_ptr env, SymbType_ptr type);
void Compile_print_type(MarvoEnv_ptr env, OStream_ptr out, node_ptr type, int width);
void Compile_print_summary(MarvoEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars, const char* title,
                           bool limit);
int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars);
void Compile_show_vars(MarvoEnv_ptr env, bool totals_only, bool defines_only, bool vars_only, bool state_vars,
                       bool frozen_vars, bool input_vars, OStream_ptr out, bool verbose);
void Compile_print_predicates(MarvoEnv_ptr env);
int Compile_print_fsm_stats(MarvoEnv_ptr env, BddFsm_ptr fsm, std::FILE* out, bool print_predicates);
int Compile_print_usage(MarvoEnv_ptr env, OStream_ptr out);

#endif
