// The SMT refiner of the CEGAR loop: for one abstract counterexample it
// encodes the concrete paths the abstract trace stands for, decides
// whether one exists (registering its concrete trace) and, when none does,
// proposes predicates and mirrors from interpolants, weakest
// preconditions or an unsatisfiable core, or the fairness constraints that
// a feasible path cannot meet on its loop.
#ifndef TELD_EXTENSION_CORE_CEGAR_REFZOLT_REFZOLT_H
#define TELD_EXTENSION_CORE_CEGAR_REFZOLT_REFZOLT_H

#include "checker/core/dd/dd.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/abstraction/AbstractionMgr.h"

struct RefzoltCfg {
  int method;  // 0 interpolants, 1 weakest preconditions, 2 unsatisfiable cores
};

typedef struct Refzolt_TAG* Refzolt_ptr;

void Refzolt_cfg_init(RefzoltCfg* cfg);
// A method outside 0..2 is a report to the caller's protected region.
Refzolt_ptr Refzolt_create(const RefzoltCfg* cfg, AbstractionMgr_ptr mgr, int prop_index);
void Refzolt_destroy(Refzolt_ptr self);

// Per counterexample: make, genuine, then (unless genuine) refinement,
// then unmake, which drops everything made for it (also after a report
// unwound past the others).
void Refzolt_make(Refzolt_ptr self, int trace_index);
// Whether a concrete (fair) path exists; registers its trace when the
// concrete environment keeps counterexamples. An undecided check answers
// false and leaves Refzolt_undecided true, with the solver's message on
// the error stream.
bool Refzolt_genuine(Refzolt_ptr self);
bool Refzolt_undecided(Refzolt_ptr self);
// A new list of concrete expressions (predicates, variables, constants)
// for the caller to add and destroy; null, after a message on the error
// stream, when the solver could not give what the method needs.
NodeList_ptr Refzolt_refinement(Refzolt_ptr self);
void Refzolt_unmake(Refzolt_ptr self);
// Whether something is made for a counterexample (between make and
// unmake).
bool Refzolt_is_made(Refzolt_ptr self);

// Prints "bdd support = <support>" on the output stream; nothing for null.
void debug_print_bdd_support(MarvoEnv_ptr env, bdd_handle bdd);

#endif
