// The fault-extension package: its start-up and shutdown, the loader that
// keeps one library's maps in the environment (after the library checks
// when asked), and the writers of an extended model and of its task file.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FEPKG_H
#define TELD_SAFETY_CORE_FAULT_EXT_FEPKG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeMaps.h"

// The environment key of the maps of the last library loaded.
#define FE_ENV_MGR_MAPS "fe_env_mgr_maps"

void FE_init(MarvoEnv_ptr env);
// Destroys the loaded maps, if any.
void FE_quit(MarvoEnv_ptr env);

// The maps kept by the last Fe_load_doc, NULL when none.
FeMaps_ptr Fe_get_loaded_maps(MarvoEnv_ptr env);

// Reads the library at path into maps kept under FE_ENV_MGR_MAPS (replacing
// the old ones once the new ones are built). With check set, the syntactic
// check runs on the document and the semantic check against the
// environment's hierarchy, both adding to *result (made when NULL).
// 0 loaded, 1 the file does not parse, 2 the checks found errors (or the
// maps cannot be built).
int Fe_load_doc(MarvoEnv_ptr env, bool check, const char* path, FeCheckResult_ptr* result);

// Writes the hierarchy under root in the model language at model_path
// (through the anonymiser when given) and, when preds_path is given, the
// task file of the predicates and causes there (the predicates are
// anonymised first when an anonymiser is given). 0 when both files were
// written, 1 otherwise (the path that cannot be opened is named).
int Fe_dump_extended_module(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, HrcNode_ptr root,
                            const char* model_path, Olist_ptr preds, const char* preds_path,
                            NodeAnonymizerBase_ptr anonymizer);

// Writes the task file of the fault-mode predicates (FMPredicate) and of
// the causes of the maps (their records in cc_components). 0, or 1 after
// "Unable to create file %s" when path cannot be opened.
int Fe_dump_all_fault_mode_predicates(MarvoEnv_ptr env, FeMaps_ptr maps, hash_ptr cc_components, Olist_ptr preds,
                                      const char* path);

#endif
