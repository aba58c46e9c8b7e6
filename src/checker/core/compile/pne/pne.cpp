// The two walker-factory registries kept in the environment, and the
// package start-up that fills them with the core walkers.
#include "checker/core/compile/pne/pne.h"

#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Slist.h"

namespace {

// Keeps two lists of walker factories as values of the environment, one for normalisers and one
// for extractors, and runs the same helpers on both. A PneRegistryTexts record picks the list: its
// key finds the list in the environment, and its other texts are logged. The exported list
// functions bind a helper to one of the two records. A list must be created before a factory is
// registered or unregistered; the package start-up creates it and then adds the core factory. The
// lists own heap copies of the factories, freed on unregistering or when the list is destroyed.
struct PneRegistryTexts {
  const char* key;
  const char* init_list;
  const char* registering;
  const char* removing;
  const char* clearing_list;
};

const PneRegistryTexts pne_normaliser_texts = {
    PNE_NORMALISER_WALKERS, "Initializing the PredicateNormaliserCoreWalkers Slist within the given environment...\n",
    "Registering the predicate normaliser within the given environment...\n",
    "Removing the predicate normalise instance within the given environment...\n",
    "Clearing the Predicate instance in the given environment...\n"};

const PneRegistryTexts pne_extractor_texts = {
    PNE_EXTRACTOR_WALKERS, "Initializing the PredicateExtractorCoreWalkers Slist within the given environment...\n",
    "Registering the predicate extractor instance within the given environment...\n",
    "Removing the predicate extractor instance within the given environment...\n",
    "Clearing the Predicate Extractor instance in the given environment...\n"};

// Texts appear from verbosity level 5 on. They pass through "%s", so a percent sign in one would
// not be read as a format directive.
void pne_log(MarvoEnv_ptr env, const char* text) {
  if (node_env_verbose_level(env) > 4) {
    Logger_log(MarvoEnv_get_logger(env), "%s", text);
  }
}

void pne_init_list(MarvoEnv_ptr env, const PneRegistryTexts& t) {
  // An existing list stays as it is, so initialising twice does not lose the factories registered
  // before.
  if (MarvoEnv_has_value(env, t.key)) return;
  pne_log(env, t.init_list);
  MarvoEnv_set_value(env, t.key, Slist_create());
}

void pne_register(MarvoEnv_ptr env, const PneRegistryTexts& t, PneWalkerFactory factory) {
  pne_log(env, t.registering);
  // The list stores pointers and the parameter dies on return, hence the heap copy. It is shallow:
  // name still points to the caller's text, which must outlive the record.
  PneWalkerFactory* record = static_cast<PneWalkerFactory*>(MMalloc(sizeof(PneWalkerFactory)));
  *record = factory;
  // Names are not compared with those already there: two records may share a name, and each
  // unregistering then takes out one of them, the newest first.
  Slist_push(MarvoEnv_get_as<Slist_ptr>(env, t.key), record);
}

bool pne_unregister(MarvoEnv_ptr env, const PneRegistryTexts& t, const char* name) {
  pne_log(env, t.removing);
  Slist_ptr list = MarvoEnv_get_as<Slist_ptr>(env, t.key);
  Siter it;
  SLIST_FOREACH(list, it) {
    PneWalkerFactory* record = static_cast<PneWalkerFactory*>(Siter_element(it));
    if (std::strcmp(record->name, name) == 0) {
      // The record leaves the list before it is freed, and the loop ends at once, as the iterator
      // stood on the element just removed.
      Slist_remove(list, record);
      MMfree(record);
      return true;
    }
  }
  return false;
}

void pne_destroy_list(MarvoEnv_ptr env, const PneRegistryTexts& t) {
  // Without a list there is nothing to free, so destroying it a second time has no effect.
  if (!MarvoEnv_has_value(env, t.key)) return;
  // Taking the value out first leaves the key empty, so a later pne_init_list builds a new list.
  Slist_ptr list = static_cast<Slist_ptr>(MarvoEnv_remove_value(env, t.key));
  while (!Slist_is_empty(list)) MMfree(Slist_pop(list));
  pne_log(env, t.clearing_list);
  Slist_destroy(list);
}

}  // namespace

void PnePkg_init(MarvoEnv_ptr env) {
  PredicateExtractorPkg_init(env);
  PredicateNormaliserPkg_init(env);
}

void PnePkg_quit(MarvoEnv_ptr env) {
  PredicateExtractorPkg_quit(env);
  PredicateNormaliserPkg_quit(env);
}

void PredicateNormaliserPkg_init(MarvoEnv_ptr env) {
  pne_log(env, "Instantiating the Predicate Normaliser instance within the given environment...\n");
  // Must come before the registration, which pushes into this list.
  PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_register_predicate_normaliser_walker(
      env, PneWalkerFactory{"Predicate Normaliser core", [](MarvoEnv_ptr e, const char* n) {
                              // The lambda captures nothing, which lets it convert to the plain
                              // function pointer a factory holds. It runs when the factory is
                              // used, not here, with the environment of that call.
                              return NODE_WALKER(PredicateNormaliserCore_create(e, n));
                            }});
}

void PredicateNormaliserPkg_quit(MarvoEnv_ptr env) {
  pne_log(env, "Clearing the Predicate Normaliser instance in the given environment...\n");
  // Drops all factories of the list, including those that other layers registered.
  PnePkg_destroy_predicate_normaliser_walkers_list(env);
}

void PnePkg_init_predicate_normaliser_walkers_list(MarvoEnv_ptr env) { pne_init_list(env, pne_normaliser_texts); }
void PnePkg_destroy_predicate_normaliser_walkers_list(MarvoEnv_ptr env) { pne_destroy_list(env, pne_normaliser_texts); }
void PnePkg_register_predicate_normaliser_walker(MarvoEnv_ptr env, PneWalkerFactory factory) {
  pne_register(env, pne_normaliser_texts, factory);
}
bool PnePkg_unregister_predicate_normaliser_walker(MarvoEnv_ptr env, const char* name) {
  return pne_unregister(env, pne_normaliser_texts, name);
}

void PredicateExtractorPkg_init(MarvoEnv_ptr env) {
  pne_log(env, "Instantiating the Predicate Extractor instance within the given environment...\n");
  PnePkg_init_predicate_extractor_walkers_list(env);
  PnePkg_register_predicate_extractor_walker(
      env, PneWalkerFactory{"Predicate Extractor core", [](MarvoEnv_ptr e, const char* n) {
                              return NODE_WALKER(PredicateExtractorCore_create(e, n));
                            }});
}

void PredicateExtractorPkg_quit(MarvoEnv_ptr env) {
  pne_log(env, "Clearing the Predicate Extractor instance in the given environment...\n");
  PnePkg_destroy_predicate_extractor_walkers_list(env);
}

void PnePkg_init_predicate_extractor_walkers_list(MarvoEnv_ptr env) { pne_init_list(env, pne_extractor_texts); }
void PnePkg_destroy_predicate_extractor_walkers_list(MarvoEnv_ptr env) { pne_destroy_list(env, pne_extractor_texts); }
void PnePkg_register_predicate_extractor_walker(MarvoEnv_ptr env, PneWalkerFactory factory) {
  pne_register(env, pne_extractor_texts, factory);
}
// False when no extractor factory has this name; normaliser factories hang on another key and are
// not searched.
bool PnePkg_unregister_predicate_extractor_walker(MarvoEnv_ptr env, const char* name) {
  return pne_unregister(env, pne_extractor_texts, name);
}
