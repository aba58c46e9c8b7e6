// The structural abstraction engine, which projects the concrete machine
// in the abstract environment with the structural all-SMT one disjunct at
// a time, and the BDD abstraction engine, which takes images of a concrete
// BDD machine conjoined with the predicate equivalences.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONSTRUCTURAL_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONSTRUCTURAL_H

#include "checker/core/trans/bdd/ClusterList.h"
#include "extension/core/abstraction/abstraction.h"

#define ABSTRACTION_STRUCTURAL_LAYER "__absstructural_cnclay__"
#define ABSTRACTION_BDD_LAYER "absbdd_alayer"

// Every failure is a report; the tables, classes and encodings of both
// environments are as before the call on every path.
BddFsm_ptr Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                                                 BiMap_ptr preds, NodeList_ptr mirrors, SexpFsm_ptr fsm,
                                                                 QeStructuralOpts opts);
void abstraction_structural_init_opts(OptsHandler_ptr opts);
void abstraction_structural_quit_opts(OptsHandler_ptr opts);

BddFsm_ptr Abstraction_Bdd_bddfsm_from_bddfsm(AbstractionBddOpts opts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                              BiMap_ptr preds, NodeList_ptr mirrors, BddFsm_ptr fsm);
// A referenced BDD of the abstract environment: the abstraction of the
// conjunction of the clusters (the list stays the caller's).
bdd_handle Abstraction_Bdd_bdd_from_clusterlist(AbstractionBddOpts opts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                                BiMap_ptr preds, NodeList_ptr mirrors, ClusterList_ptr clusters);

#endif
