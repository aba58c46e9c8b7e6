// The common-cause master module of an extended model: one sub-module per
// cause of the library that, once the cause has occurred, forces each of its
// fault modes within its bound of steps in every selected instance, and the
// maps through which the fault-mode predicates and task files see the causes.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FECOMMONCAUSE_H
#define TELD_SAFETY_CORE_FAULT_EXT_FECOMMONCAUSE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "safety/core/fault_ext/FeMaps.h"

// One mode of a cause in one selected instance.
struct FeCcInstance {
  node_ptr instance;  // the extended instance's path
  const CCmodule* module;
  const CCmode* mode;
  node_ptr variable;   // the path of the cause's variable forcing this mode
  node_ptr predicate;  // instance.slice.mode_is_mode, as printed and read back
};

// What the component map holds for one cause.
struct FeCcComponent {
  const CCinfo* info;
  node_ptr path;        // the instance path of the cause's sub-module
  node_ptr cc;          // the path of its `cc` variable
  Olist_ptr instances;  // of FeCcInstance*, in record, instance and mode order
};

// Builds the master module under root (an extended hierarchy) and fills the
// component map (cause name, a unique string, to FeCcComponent*) and the
// mode map (fault-mode predicate to the Set_t of the names of the causes
// forcing it). per_module maps module names to the extended nodes as
// Fe_extend_all_nominal_hrcs fills it. False after a message on the error
// stream when a cause names a module, slice or mode the library lacks; the
// hierarchy and the maps are then left as they were.
bool Fe_construct_master_cc_hrc(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, hash_ptr per_module,
                                hash_ptr cc_components, hash_ptr cc_modes);

// "_" followed by name, its first letter in lower case when asked.
node_ptr fe_get_module_instance_name(MarvoEnv_ptr env, const char* name, bool lower_case);

// A new list of the nodes that the record's patterns select (all of them
// when it has none), in the order of nodes.
Olist_ptr Fe_cc_get_module_instances(MarvoEnv_ptr env, const CCmodule* module, Olist_ptr nodes);

// Callback of clear_assoc_and_free_entries for the component map.
assoc_retval fe_utils_clear_hash_cc_comp_info(void* key, void* value, void* arg);

#endif
