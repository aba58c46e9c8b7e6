// Flattening: expressions written inside a module instance rewritten over
// fully qualified names. A master, kept in the environment under
// "+=_flattener", hands each node to the first registered flattener walker
// whose kind range holds it; upper layers register walkers of their own.
// Flattened DEFINE bodies are cached per symbol table.
#ifndef TELD_CHECKER_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_H
#define TELD_CHECKER_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_H

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct MasterCompileFlattener_TAG* MasterCompileFlattener_ptr;
typedef struct FlattenerBase_TAG* FlattenerBase_ptr;

#define MASTER_COMPILE_FLATTENER(x) (reinterpret_cast<MasterCompileFlattener_ptr>(x))
#define FLATTENER_BASE(x) (reinterpret_cast<FlattenerBase_ptr>(x))

// 0 keeps DEFINE names as names; 1 expands them into their flattened bodies.
enum MasterCompileFlattener_def_mode { Flattener_Get_Def_Mode = 0, Flattener_Expand_Def_Mode = 1 };
typedef enum MasterCompileFlattener_def_mode MasterCompileFlattener_def_mode;

// The value the define cache holds for a DEFINE whose body is being
// flattened: no node has this address.
#define FLATTENER_DEFINE_IN_PROGRESS (reinterpret_cast<node_ptr>(static_cast<intptr_t>(-11)))

MasterCompileFlattener_ptr MasterCompileFlattener_create(MarvoEnv_ptr env);
void MasterCompileFlattener_destroy(MasterCompileFlattener_ptr self);
node_ptr MasterCompileFlattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr ctx);
node_ptr MasterCompileFlattener_flatten_expand_define(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr expr,
                                                      node_ptr ctx);
// A qualified name's definition: variables, constants, array DEFINEs,
// variable arrays and functions give the name; a DEFINE gives its name in
// mode 0 and its flattened body in mode 1 (or when the body is an array
// struct); anything else is reported undefined.
node_ptr MasterCompileFlattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr name,
                                               MasterCompileFlattener_def_mode mode);
// The next definition request for name flattens its body again.
void MasterCompileFlattener_remove_define_info(MasterCompileFlattener_ptr self, SymbTable_ptr st, node_ptr name);
// The symbol table's define cache ("compile_flatten_def_hash"), emptied
// whenever the table removes symbols.
hash_ptr MasterCompileFlattener_get_define_cache(SymbTable_ptr st);

// A walker for kinds first .. first + number - 1 that accepts no null node
// and whose flatten operation is still to be set by a derived walker.
FlattenerBase_ptr FlattenerBase_create(MarvoEnv_ptr env, const char* name, int first_kind, size_t number_of_kinds);
node_ptr FlattenerBase_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                               MasterCompileFlattener_def_mode mode);

// The core walker: kinds 100 to 267 and the null node.
FlattenerBase_ptr FlattenerCore_create(MarvoEnv_ptr env, const char* name);

// The environment's master: created with the core walker and stored under
// "+=_flattener"; removed and destroyed by the quit.
void FlatteningPkg_init(MarvoEnv_ptr env);
void FlatteningPkg_quit(MarvoEnv_ptr env);

#endif
