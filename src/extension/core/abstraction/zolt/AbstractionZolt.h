// The SMT abstraction engine: the abstract BDD machine of a concrete scalar
// machine, and the abstraction of one expression, by all-SMT enumeration
// over the predicate variables and mirrors or by quantifier elimination.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ZOLT_ABSTRACTIONZOLT_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ZOLT_ABSTRACTIONZOLT_H

#include <cstdio>

#include "extension/core/abstraction/abstraction.h"

#define ABSTRACTION_ZOLT_LAYER "abstraction_zolt_alayer"
#define ABSTRACTION_ZOLT_MTIMER_INIT_CUBES "abstraction_zolt_mtimer_init_cubes"
#define ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES "abstraction_zolt_mtimer_trans_cubes"

BddFsm_ptr Abstraction_Zolt_overapprox_bddfsm_from_sexpfsm(QeZoltOpts opts, MarvoEnv_ptr concrete,
                                                           MarvoEnv_ptr abstract, BiMap_ptr preds, NodeList_ptr mirrors,
                                                           SexpFsm_ptr fsm);
node_ptr Abstraction_Zolt_expr_from_expr(QeZoltOpts opts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                         NodeList_ptr mirrors, node_ptr expr);
QeZoltOpts Abstraction_Zolt_get_default();
QeZoltOpts Abstraction_Zolt_get_opts(OptsHandler_ptr opts);

void abstraction_zolt_init_benchmark(MarvoEnv_ptr env);
void abstraction_zolt_quit_benchmark(MarvoEnv_ptr env);
void Abstraction_Zolt_print_benchmark(MarvoEnv_ptr env, std::FILE* file);
void abstraction_zolt_init_opts(OptsHandler_ptr opts);
void abstraction_zolt_quit_opts(OptsHandler_ptr opts);

#endif
