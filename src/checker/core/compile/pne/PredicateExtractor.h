// Predicate extraction: every sub-expression is evaluated to the set of its
// possible values (cartesian products of the operands' sets), comparisons
// over them are recorded as predicates, and variables mentioned by a common
// predicate are grouped into clusters.
#ifndef TELD_CHECKER_CORE_COMPILE_PNE_PREDICATEEXTRACTOR_H
#define TELD_CHECKER_CORE_COMPILE_PNE_PREDICATEEXTRACTOR_H

#include <cstdint>
#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/set/set.h"

// Results that are not sets of values.
#define EXTRACT_TRUE reinterpret_cast<Set_t>(static_cast<intptr_t>(1))
#define EXTRACT_FALSE reinterpret_cast<Set_t>(static_cast<intptr_t>(2))
#define EXTRACT_ANY reinterpret_cast<Set_t>(static_cast<intptr_t>(3))
#define EXTRACT_GAVE_UP reinterpret_cast<Set_t>(static_cast<intptr_t>(4))

// The largest product of two value sets computed under the limit.
#define PREDICATE_EXTRACTOR_MAX_PRODUCT 600000ULL

typedef struct MasterCompilePredicateExtractor_TAG* MasterCompilePredicateExtractor_ptr;
typedef struct PredicateExtractorBase_TAG* PredicateExtractorBase_ptr;
typedef struct PredicateExtractorCore_TAG* PredicateExtractorCore_ptr;
typedef struct PredicateExtractorSupport_TAG* PredicateExtractorSupport_ptr;

MasterCompilePredicateExtractor_ptr MasterCompilePredicateExtractor_create(SymbTable_ptr st, bool use_limit);
void MasterCompilePredicateExtractor_destroy(MasterCompilePredicateExtractor_ptr self);
// The result of expr (owned by the extractor; never released by callers).
Set_t MasterCompilePredicateExtractor_compute_preds(MasterCompilePredicateExtractor_ptr self, node_ptr expr);
void MasterCompilePredicateExtractor_compute_preds_from_hierarchy(MasterCompilePredicateExtractor_ptr self,
                                                                  FlatHierarchy_ptr fh);
Set_t MasterCompilePredicateExtractor_get_all_preds(MasterCompilePredicateExtractor_ptr self);
Set_t MasterCompilePredicateExtractor_get_all_clusters(MasterCompilePredicateExtractor_ptr self);
Set_t MasterCompilePredicateExtractor_get_var_cluster(MasterCompilePredicateExtractor_ptr self, node_ptr var);
Set_t MasterCompilePredicateExtractor_get_preds_of_a_cluster(MasterCompilePredicateExtractor_ptr self, Set_t cluster);
void MasterCompilePredicateExtractor_print(MasterCompilePredicateExtractor_ptr self, std::FILE* file,
                                           bool print_predicates, bool print_clusters);

PredicateExtractorBase_ptr PredicateExtractorBase_create(MarvoEnv_ptr env, const char* name, int first_kind,
                                                         size_t number_of_kinds, bool can_handle_null);
Set_t PredicateExtractorBase_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr support,
                                           node_ptr expr, node_ptr context);
void PredicateExtractorBase_destroy(PredicateExtractorBase_ptr self);
// The rule of self when it handles expr, else the master's (no context).
Set_t predicate_extractor_base_throw_compute_preds(PredicateExtractorBase_ptr self,
                                                   PredicateExtractorSupport_ptr support, node_ptr expr,
                                                   node_ptr context);

PredicateExtractorCore_ptr PredicateExtractorCore_create(MarvoEnv_ptr env, const char* name);
void PredicateExtractorCore_destroy(PredicateExtractorCore_ptr self);

#endif
