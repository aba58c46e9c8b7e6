// The translation of a network of discrete processes into one monolithic
// scalar machine, the synchronous product of the processes' machines,
// optionally rewritten as one transition per synchronisation vector
// (disjunctive partitioning).
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANNET2MONO_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANNET2MONO_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct BrelanNet2MonoOpt_TAG* BrelanNet2MonoOpt_ptr;
#define BRELAN_NET2MONO_OPT(x) (reinterpret_cast<BrelanNet2MonoOpt_ptr>(x))

BrelanNet2MonoOpt_ptr BrelanNet2MonoOpt_create(bool disj_partitioning);
void BrelanNet2MonoOpt_destroy(BrelanNet2MonoOpt_ptr self);
bool BrelanNet2MonoOpt_is_disj_partitioning(BrelanNet2MonoOpt_ptr self);
void BrelanNet2MonoOpt_set_disj_partitioning(BrelanNet2MonoOpt_ptr self, bool value);

typedef struct BrelanNet2Mono_TAG* BrelanNet2Mono_ptr;
#define BRELAN_NET2MONO(x) (reinterpret_cast<BrelanNet2Mono_ptr>(x))

// The network is borrowed; the options and the vectors (an Olist of
// Olists of Pairs (process name, expression) of the source environment,
// or null) are copied. The destination model is a SexpFsm.
BrelanNet2Mono_ptr BrelanNet2Mono_create(MarvoEnv_ptr src_env, BrelanNetwork_ptr network, BrelanNet2MonoOpt_ptr options,
                                         Olist_ptr vectors);
// Also when the destination environment holds the machine as its scalar
// machine: the machine is destroyed once.
void BrelanNet2Mono_destroy(BrelanNet2Mono_ptr self);

#endif
