// Record and helpers of HrcNode for the derived node types of other layers
// (they embed HrcNode first and call these from their own init, deinit and
// copy operations).
#ifndef TELD_CHECKER_CORE_HRC_HRCNODE_PRIVATE_H
#define TELD_CHECKER_CORE_HRC_HRCNODE_PRIVATE_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/assoc.h"

// The 30 declaration lists, in their order.
enum HrcNodeList {
  HRC_FORMAL_PARAMS,
  HRC_ACTUAL_PARAMS,
  HRC_STATE_VARS,
  HRC_INPUT_VARS,
  HRC_FROZEN_VARS,
  HRC_FUNCTIONS,
  HRC_FROZEN_FUNCTIONS,
  HRC_DEFINES,
  HRC_ARRAY_DEFINES,
  HRC_INIT_EXPRS,
  HRC_INIT_ASSIGNS,
  HRC_INVAR_EXPRS,
  HRC_INVAR_ASSIGNS,
  HRC_TRANS_EXPRS,
  HRC_NEXT_ASSIGNS,
  HRC_URGENT_EXPRS,
  HRC_URGENT_ASSIGNS,
  HRC_JUSTICE,
  HRC_COMPASSION,
  HRC_CONSTANTS,
  HRC_PREDICATES,
  HRC_MIRRORS,
  HRC_INVAR_PROPS,
  HRC_CTL_PROPS,
  HRC_LTL_PROPS,
  HRC_PSL_PROPS,
  HRC_COMPUTE_PROPS,
  HRC_PSYNTH_PROBLEMS,
  HRC_KLTL_PROBLEMS,
  HRC_PROPERTY_PATTERNS,
  HRC_LIST_COUNT
};

struct HrcNode_TAG {
  EnvObject_TAG parent;
  SymbTable_ptr symb_table;  // not owned
  int lineno;
  node_ptr name;           // module name as given
  node_ptr instance_name;  // empty for the root
  HrcNode_ptr parent_node;
  Olist_ptr lists[HRC_LIST_COUNT];
  Slist_ptr children;  // last added first; the children are not owned
  // Normalised variable name -> cons cell (first kind . second kind or
  // empty); cells owned.
  hash_ptr assigns_map;
  void* undef;
};

void hrc_node_init(HrcNode_ptr self, MarvoEnv_ptr env);
void hrc_node_deinit(HrcNode_ptr self);
// Fills an allocated target from self (the copy without children).
void hrc_node_copy_aux(const HrcNode_ptr self, HrcNode_ptr copy);

#endif
