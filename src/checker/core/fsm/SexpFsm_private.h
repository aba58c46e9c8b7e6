// Record of SexpFsm and the helpers its derived machines chain to (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_FSM_SEXPFSM_PRIVATE_H
#define TELD_CHECKER_CORE_FSM_SEXPFSM_PRIVATE_H

#include <memory>
#include <unordered_map>

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/object_private.h"

// The constraints of one variable (or the constant ones) per section.
struct SexpFsmTriple {
  node_ptr init;
  node_ptr invar;
  node_ptr trans;
};

// Per-variable triples; a copy of the table shares them, and the last
// machine holding one frees it.
typedef std::unordered_map<node_ptr, std::shared_ptr<const SexpFsmTriple>> SexpFsmVarTable;

struct SexpFsm_TAG {
  Object_TAG parent;
  SymbTable_ptr symb_table;     // not owned
  FlatHierarchy_ptr hierarchy;  // private copy; its sections are the machine's
  Set_t vars;
  NodeList_ptr symbols;  // made on demand, or null
  SexpFsmVarTable var_triples;
  SexpFsmTriple general;  // the constraints over no variable
  bool inlining;
  bool is_boolean;
};

// Fields and slots over private copies of hierarchy and vars; the
// sections are not built yet.
void sexp_fsm_init(SexpFsm_ptr self, FlatHierarchy_ptr hierarchy, Set_t vars);
// The scalar construction: triples, the sections rebuilt from them, and
// inlining when asked.
void sexp_fsm_construct(SexpFsm_ptr self);
void sexp_fsm_deinit(SexpFsm_ptr self);
// Shares the triples, copies the hierarchy, the set and the general triple.
void sexp_fsm_copy_aux(const SexpFsm_ptr self, SexpFsm_ptr copy);

#endif
