// The registries of walker factories from which predicate normalisers and
// predicate extractors are built; other layers add walkers for their own
// node kinds here.
#ifndef TELD_CHECKER_CORE_COMPILE_PNE_PNE_H
#define TELD_CHECKER_CORE_COMPILE_PNE_PNE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/NodeWalker.h"

#define PNE_NORMALISER_WALKERS "PredicateNormaliserCoreWalkers"
#define PNE_EXTRACTOR_WALKERS "PredicateExtractorCoreWalkers"

typedef NodeWalker_ptr (*PneWalkerConstructor)(MarvoEnv_ptr env, const char* name);

// A factory: a name (not owned) and the constructor of its walker.
struct PneWalkerFactory {
  const char* name;
  PneWalkerConstructor create;
};

void PnePkg_init(MarvoEnv_ptr env);
void PnePkg_quit(MarvoEnv_ptr env);

void PredicateNormaliserPkg_init(MarvoEnv_ptr env);
void PredicateNormaliserPkg_quit(MarvoEnv_ptr env);
void PnePkg_init_predicate_normaliser_walkers_list(MarvoEnv_ptr env);
void PnePkg_destroy_predicate_normaliser_walkers_list(MarvoEnv_ptr env);
// The registry takes a copy of the record; the most recent comes first.
void PnePkg_register_predicate_normaliser_walker(MarvoEnv_ptr env, PneWalkerFactory factory);
bool PnePkg_unregister_predicate_normaliser_walker(MarvoEnv_ptr env, const char* name);

void PredicateExtractorPkg_init(MarvoEnv_ptr env);
void PredicateExtractorPkg_quit(MarvoEnv_ptr env);
void PnePkg_init_predicate_extractor_walkers_list(MarvoEnv_ptr env);
void PnePkg_destroy_predicate_extractor_walkers_list(MarvoEnv_ptr env);
void PnePkg_register_predicate_extractor_walker(MarvoEnv_ptr env, PneWalkerFactory factory);
bool PnePkg_unregister_predicate_extractor_walker(MarvoEnv_ptr env, const char* name);

#endif
