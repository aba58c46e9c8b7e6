// The record of a component, shared by the files that implement its
// operations (structure, contracts and connections, behaviours, parametric
// features); nothing outside them includes it.
#ifndef TELD_TOOL_CORE_MODEL_TELDCOMPONENT_PRIVATE_H
#define TELD_TOOL_CORE_MODEL_TELDCOMPONENT_PRIVATE_H

#include <unordered_map>

#include "checker/core/utils/EnvObject_private.h"
#include "tool/core/model/TeldComponent.h"

struct TeldComponent_TAG {
  EnvObject_TAG parent;
  Olist_ptr ports;
  Olist_ptr parameters;
  Olist_ptr timers;
  Olist_ptr delays;
  Olist_ptr contracts;
  hash_ptr contract_map;  // owns the contracts
  Olist_ptr interface_assertions;
  hash_ptr interface_assertion_map;
  Olist_ptr refinement_assertions;
  hash_ptr refinement_assertion_map;
  hash_ptr arch_params;
  Olist_ptr operations;
  hash_ptr operation_map;  // owns the operations
  Set_t sub_operations;
  hash_ptr directions;
  hash_ptr param_directions;
  Olist_ptr subs;
  hash_ptr sub_types;
  Olist_ptr connections;
  hash_ptr connection_map;
  hash_ptr refinements;  // owns the sets
  hash_ptr validation_props;
  node_ptr constraint;
  HrcNode_ptr behaviour;
  hash_ptr tableau_behaviours;
  bool async;
  Olist_ptr param_subs;
  hash_ptr param_sub_map;
  Olist_ptr param_ports;
  hash_ptr param_port_map;
  Olist_ptr param_connections;  // owns the connections
  Set_t inst_param_connections;
  Set_t inst_param_ports;
  Set_t inst_param_contracts;
  Set_t inst_param_refinements;
  Olist_ptr parameter_assumptions;
  Olist_ptr param_contracts;  // owns the contracts
  hash_ptr param_contract_map;
  hash_ptr param_refinements;
  node_ptr name;
  hash_ptr simple_symb_table;
  node_ptr stutter_var;
  node_ptr state_var;
  node_ptr end_var;
  SymbTable_ptr symb_table;
  bool there_is_der;
  bool there_is_event_clock_op;
  bool there_is_at_op;
  node_ptr original_name;
  int line = 0;  // the line of its COMPONENT declaration; 0 for one the tool built
  // Large array ports are declared folded (for a syntax check only).
  bool fold_arrays = false;
  // Per define (resolved name) met so far: whether it reads a temporal
  // operator, in its body or in the defines it reads.
  std::unordered_map<node_ptr, bool> formula_defines;
};

// Helpers of the component files.
node_ptr teld_component_normal(TeldComponent_ptr self, node_ptr n);
NodeMgr_ptr teld_component_nodes(TeldComponent_ptr self);
// The behaviour, made (over the component's table) when there is none.
HrcNode_ptr teld_component_behaviour(TeldComponent_ptr self);
// Whether a map has an entry.
bool teld_component_map_has_entries(hash_ptr map);
// The parametric fields of a new record, empty; their release and copy.
void teld_component_param_init(TeldComponent_ptr self);
void teld_component_param_deinit(TeldComponent_ptr self);
void teld_component_param_copy(TeldComponent_ptr self, TeldComponent_ptr copy);

#endif
