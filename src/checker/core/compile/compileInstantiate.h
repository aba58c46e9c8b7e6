// Instantiation of the modules of a parsed model: the module table, the
// walk from one module down through its module-typed variables that
// declares every symbol under its qualified name and collects the sections
// into a flat hierarchy (and, when asked, a module-instance tree), and the
// declaration of types, variables, functions, constants and array DEFINEs
// that upper layers call for the symbols they generate.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEINSTANTIATE_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEINSTANTIATE_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct SymbType_TAG* SymbType_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

// Environment keys of the flattener's state.
#define ENV_COMPILE_MODULE_HASH "compile_module_hash"
#define ENV_FLATTENER_INITIALIZED "flattener_initialized"
#define ENV_MODULE_STACK "module_stack"
#define ENV_VARIABLE_INSTANTIATE_MODE "compile_variable_instantiate_mode"
#define ENV_FUNCTION_INSTANTIATE_MODE "compile_function_instantiate_mode"
#define ENV_PROC_SELECTOR_VNAME "proc_selector_vname"

// Variable modes: VAR, FROZENVAR, IVAR sections.
enum {
  COMPILE_STATE_VARS_MODE = 5,
  COMPILE_FROZEN_VARS_MODE = 6,
  COMPILE_INPUT_VARS_MODE = 7,
};

// ---- Module table ---------------------------------------------------------------------
// Enters every MODULE of the parser's tree into the module table.
void CompileFlatten_init_flattener(MarvoEnv_ptr env);
// Frees the module table, the module stack and the process selector name.
void CompileFlatten_quit_flattener(MarvoEnv_ptr env);
// A module name already entered is a multiple declaration.
void CompileFlatten_hash_module(MarvoEnv_ptr env, node_ptr module);
void insert_module_hash(MarvoEnv_ptr env, node_ptr name, node_ptr definition);
// LAMBDA(formal parameters, body in source order), or null.
node_ptr lookup_module_hash(MarvoEnv_ptr env, node_ptr name);

// ---- Instantiation -----------------------------------------------------------------------
// Instantiates module_name as instance_name (null for the top module) with
// the actuals (CONTEXT nodes) into fh, then records the instance's
// assignments as (instance . assignments) in fh's ASSIGN list. hrc may be
// null; instances maps MODTYPE(context, name) of every module-typed
// variable already instantiated.
void Compile_ConstructHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                node_ptr instance_name, node_ptr actuals, FlatHierarchy_ptr fh, HrcNode_ptr hrc,
                                hash_ptr instances);
// One instance; its ASSIGN sections (and its submodules') are conjoined
// into *assign.
void compile_instantiate_by_name(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                 node_ptr context, node_ptr actuals, node_ptr* assign, FlatHierarchy_ptr fh,
                                 HrcNode_ptr hrc, hash_ptr instances);
// One VAR, FROZENVAR or IVAR section's declarations (the parser's list).
void compile_instantiate_vars(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr declarations,
                              node_ptr context, node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc,
                              hash_ptr instances);

// ---- Types and declarations -------------------------------------------------------------------
// The symbol type of a type expression; name is the resolved name of the
// symbol being declared. Enumeration values and range numbers are declared
// as constants in layer.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr type,
                                     node_ptr context);
// kind: 0 state, 1 frozen, 2 input. Arrays are declared element by
// element. False when nothing was declared as a variable (no type, or a
// single-value enumeration kept as a DEFINE). Takes the type.
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type, node_ptr context,
                             int kind);
// As Compile_DeclareVariable, but a large array is declared folded: one
// symbol for the whole array, its elements answered from its type (for a
// check that looks at names and types only; an engine needs them declared).
bool Compile_DeclareVariableFolded(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                                   node_ptr context, int kind);
// mode 1 declares a (frozen) function. False when there is no type.
bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type, node_ptr context,
                             int mode);
// A DEFINE, or an array DEFINE with its elements name[0], name[1], ...
void instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr context, node_ptr body);
void flatten_declare_constants_within_list(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr values);
// Every element variable of an array (nested arrays recursively), in index
// order.
void compile_add_vars_to_hierarhcy(node_ptr name, SymbType_ptr type, FlatHierarchy_ptr fh);

#endif
