// The translation of an asynchronous network of hybrid processes into an
// asynchronous network of discrete processes in a fresh environment, each
// step a jump (duration 0) or a timed step of length delta along the flows.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISC_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanHyb2DiscOpt.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct BrelanHyb2Disc_TAG* BrelanHyb2Disc_ptr;
#define BRELAN_HYB2DISC(x) (reinterpret_cast<BrelanHyb2Disc_ptr>(x))

// The options are copied; the network is borrowed. Translating builds the
// destination network of discrete processes (one per hybrid process, the
// main one included) and its symbol bijections; what the discretisation
// cannot carry (justice, compassion, predicates, mirrors, flows or urgency
// in main, non-linear dynamics, the relational abstraction) is an error
// report of the source's error manager, made before the destination holds
// anything.
BrelanHyb2Disc_ptr BrelanHyb2Disc_create(MarvoEnv_ptr src_env, BrelanNetworkHybridAsync_ptr network,
                                         BrelanHyb2DiscOpt_ptr options);
void BrelanHyb2Disc_destroy(BrelanHyb2Disc_ptr self);
BrelanNetworkHybridAsync_ptr BrelanHyb2Disc_get_src_net(BrelanHyb2Disc_ptr self);
// The encodings of the source symbol table, handed to the dynamics.
ZoltEnc_ptr BrelanHyb2Disc_get_menc(BrelanHyb2Disc_ptr self);
// Whether the translation wrote some mode's flow by its polynomial
// solution, with products of variables.
bool BrelanHyb2Disc_has_polynomial_flows(BrelanHyb2Disc_ptr self);

#endif
