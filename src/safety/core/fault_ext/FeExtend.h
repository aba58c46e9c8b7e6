// Extension of nominal module hierarchies with the fault models of a
// library: the overridden variables are renamed, a DEFINE under the old
// name reads the value under faults, and a generated fault module is
// instantiated inside every selected instance.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FEEXTEND_H
#define TELD_SAFETY_CORE_FAULT_EXT_FEEXTEND_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "safety/core/fault_ext/FeMaps.h"

// Extends a copy of the tree under root with every fault model of the maps
// and returns it; root itself is not touched. The fault-mode predicates
// (full dotted paths, in module-list, instance and fault-mode order) are
// appended to preds; per_module, when given, maps each module name (unique
// string) to an Olist of its extended nodes in the copy. NULL after a
// message on the error stream when the library does not fit the model;
// preds and per_module are then left as they were.
HrcNode_ptr Fe_extend_all_nominal_hrcs(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, hash_ptr per_module,
                                       Olist_ptr preds);

// Extends one node in place with every fault model of its component
// record; returns the list of its predicates and appends the node to
// extended when it was extended. Throws FeError (FeGenerate.h), possibly
// with the node half extended: callers work on a copy.
Olist_ptr Fe_extend_nominal_hrc(MarvoEnv_ptr env, HrcNode_ptr node, UStringMgr_ptr strings, NCinfo* nc, CEinfo* ce,
                                FeLibDoc_ptr doc, Olist_ptr extended);

// The fault model's instance name, Nil when its name is empty.
node_ptr Fe_get_FM_instance_name(MarvoEnv_ptr env, FMinfo* fm, FeLibDoc_ptr doc);

// The predicates with common causes taken into account (the maps as
// Fe_construct_master_cc_hrc fills them): a mode that causes force is
// replaced by a DEFINE "_" and its path in root, true when the mode is
// active without being forced, and every cause involved adds a predicate
// on its `cc` variable. With both maps empty, copies of preds.
Olist_ptr Fe_construct_fault_mode_preds(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, Olist_ptr preds,
                                        hash_ptr cc_components, hash_ptr cc_modes);

#endif
