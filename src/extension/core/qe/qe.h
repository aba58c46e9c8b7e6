// The quantifier-elimination front end: existential elimination and
// projection over model expressions, by the engine that "qe.engine"
// chooses (hybrid 0, SMT 1, structural 2), and a whole run from an
// abstraction-problem file.
#ifndef TELD_EXTENSION_CORE_QE_QE_H
#define TELD_EXTENSION_CORE_QE_QE_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "extension/core/qe/hybrid/QeHybrid.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "extension/core/qe/zolt/QeZolt.h"

enum QeEngine : int { QE_ENGINE_HYBRID = 0, QE_ENGINE_ZOLT = 1, QE_ENGINE_STRUCTURAL = 2 };

// The options of one elimination.
struct QeOpts {
  int engine;                   // a QeEngine
  QeZoltOpts zolt;              // the SMT engine's options
  QeHybridOpts hybrid;          // the hybrid engine's options
  QeStructuralOpts structural;  // the structural engine's options
};

void Qe_init(MarvoEnv_ptr env);
void Qe_quit(MarvoEnv_ptr env);

void qe_init_opts(OptsHandler_ptr opts);
void qe_quit_opts(OptsHandler_ptr opts);
void Qe_get_default(QeOpts* out, OptsHandler_ptr opts);
void Qe_get_opts(QeOpts* out, OptsHandler_ptr opts);

// A quantifier-free expression equivalent to the formula.
node_ptr Qe_quantifier_elimination(MarvoEnv_ptr env, node_ptr formula, QeOpts opts);
// The BDD of the projection of formula on the kept variables.
bdd_handle Qe_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula, QeOpts opts);
// Reads a problem from stream (the input stream when null) and returns the
// eliminated expression, or null after a message.
node_ptr Qe_go(MarvoEnv_ptr env, std::FILE* stream, QeOpts opts);

#endif
