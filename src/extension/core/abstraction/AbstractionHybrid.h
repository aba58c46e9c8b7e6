// The hybrid abstraction engine: theory atoms become atom variables of the
// abstract environment, the concrete machine and the predicates boolean
// formulas there, and the hybrid quantifier elimination keeps only the
// predicate variables and the mirrors, dropping the paths whose atoms the
// theory refutes.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONHYBRID_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONHYBRID_H

#include <cstdio>

#include "extension/core/abstraction/abstraction.h"

#define ABSTRACTION_HYBRID_ATOM_LAYER "abstraction_hybrid_ba_layer"
#define ABSTRACTION_HYBRID_ABSTRACT_LAYERS "abstraction_hybrid_abstract_layers"
#define ABSTRACTION_HYBRID_TIMER_BA2BDD "abstraction_hybrid_ba2bdd"
#define ABSTRACTION_HYBRID_TIMER_QE "abstraction_hybrid_qe"
// User options (set by name, never registered here).
#define ABSTRACTION_HYBRID_INPUT_ORDER "abstraction.hybrid.inputorderfile"
#define ABSTRACTION_HYBRID_OUTPUT_ORDER "abstraction.hybrid.outputorderfile"

// Every failure (the elimination's, an order file's) is a report: inside
// the caller's protected region the call fails and leaves both symbol
// tables and their encodings as they were.
BddFsm_ptr Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOpts opts, MarvoEnv_ptr concrete,
                                                             MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                             NodeList_ptr mirrors, SexpFsm_ptr fsm);
// The engine abstracts no single expression: always null.
bdd_handle Abstraction_Hybrid_bdd_from_expr(QeHybridOpts opts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                            BiMap_ptr preds, NodeList_ptr mirrors, node_ptr expr);

void abstraction_hybrid_init_benchmark(MarvoEnv_ptr env);
void abstraction_hybrid_quit_benchmark(MarvoEnv_ptr env);
void Abstraction_Hybrid_print_benchmark(MarvoEnv_ptr env, std::FILE* file);
void abstraction_hybrid_init_opts(OptsHandler_ptr opts);
void abstraction_hybrid_quit_opts(OptsHandler_ptr opts);

#endif
