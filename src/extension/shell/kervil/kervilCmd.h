// The shell commands of the K-Zeno package: the K-Zeno LTL check, the
// Zeno-state check, the five timed pattern checks and the clock-divergence
// check, on the model built for the SMT engines.
#ifndef TELD_EXTENSION_SHELL_KERVIL_KERVILCMD_H
#define TELD_EXTENSION_SHELL_KERVIL_KERVILCMD_H

#include "checker/core/cinit/MarvoEnv.h"

// Registers the eight commands; KervilCmd_quit removes them in the same
// order and stops at the first removal that fails, returning 1 then.
void KervilCmd_init(MarvoEnv_ptr env);
int KervilCmd_quit(MarvoEnv_ptr env);

// The handlers: 0 after a verdict, 1 on a usage error or a failed check.
int CommandKervilIsStateZeno(MarvoEnv_ptr env, int argc, const char** argv);
int CommandCheckLtlspecKzeno(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckPatternAbsence(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckPatternExistence(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckPatternUniversality(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckPatternPrecedence(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckPatternResponseGlobal(MarvoEnv_ptr env, int argc, const char** argv);
int CommandKervilCheckClockDivergence(MarvoEnv_ptr env, int argc, const char** argv);

#endif
