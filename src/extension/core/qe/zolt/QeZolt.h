// The SMT quantifier-elimination engine: elimination proper by the
// solver's Fourier-Motzkin or Loos-Weispfenning elimination, and
// projection by all-SMT enumeration of the models over the kept variables,
// each timed (next and at-time operators) or untimed.
#ifndef TELD_EXTENSION_CORE_QE_ZOLT_QEZOLT_H
#define TELD_EXTENSION_CORE_QE_ZOLT_QEZOLT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#define QE_ZOLT_MTIMER_CUBES "qe_zolt_mtimer_cubes"

enum QeZoltEngine : int { QE_ZOLT_FM = 0, QE_ZOLT_LW = 1, QE_ZOLT_ALLSMT = 2 };

struct QeZoltOpts {
  int engine;                    // a QeZoltEngine
  bool toplevel_propagation;     // handed to the solver's elimination
  bool boolean_simplifications;  // likewise
  bool remove_redundant;         // likewise; all-SMT ignores the three
};

void qe_zolt_init_opts(OptsHandler_ptr opts);
void qe_zolt_quit_opts(OptsHandler_ptr opts);
QeZoltOpts Qe_Zolt_get_default(OptsHandler_ptr opts);
QeZoltOpts Qe_Zolt_get_opts(OptsHandler_ptr opts);

void qe_zolt_init_benchmark(MarvoEnv_ptr env);
void qe_zolt_quit_benchmark(MarvoEnv_ptr env);
void Qe_Zolt_print_benchmark(MarvoEnv_ptr env, std::FILE* file);

// The quantifier-free equivalent of an EXIST formula. A failure of the
// solver (its elimination, or an all-SMT enumeration cut short by an
// error) is a fatal report: no partial result is ever returned.
node_ptr Qe_Zolt_quantifier_elimination(QeZoltOpts opts, MarvoEnv_ptr env, node_ptr formula);
// The same in a caller's encoder (null: a new one); with all-SMT the body
// stays asserted in a caller's encoder.
node_ptr Qe_Zolt_quantifier_elimination_extended(QeZoltOpts opts, MarvoEnv_ptr env, ZoltEnc_ptr encoder,
                                                 node_ptr formula);
// The BDD of the projection of a quantifier-free formula on the kept
// variables (the caller frees it).
bdd_handle Qe_Zolt_allsmt(QeZoltOpts opts, MarvoEnv_ptr env, Set_t kept, node_ptr formula);

// The projection on the kept variables of what the encoder holds asserted.
node_ptr Qe_Zolt_timed_allsmt(ZoltEnc_ptr encoder, Set_t kept);
node_ptr Qe_Zolt_untimed_allsmt(ZoltEnc_ptr encoder, Set_t kept);
// The formula with the variables eliminated.
node_ptr Qe_Zolt_timed_exist_elim(ZoltEnc_ptr encoder, node_ptr formula, Set_t vars, QeZoltOpts opts);
node_ptr Qe_Zolt_untimed_exist_elim(ZoltEnc_ptr encoder, node_ptr formula, Set_t vars, QeZoltOpts opts);

#endif
