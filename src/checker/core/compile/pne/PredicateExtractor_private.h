// Records of the predicate extractor's walkers, master and support.
#ifndef TELD_CHECKER_CORE_COMPILE_PNE_PREDICATEEXTRACTOR_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_PNE_PREDICATEEXTRACTOR_PRIVATE_H

#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/utils/assoc.h"

typedef Set_t (*PredicateExtractorBase_compute_preds_fun)(PredicateExtractorBase_ptr self,
                                                          PredicateExtractorSupport_ptr support, node_ptr expr,
                                                          node_ptr context);

struct PredicateExtractorBase_TAG {
  NodeWalker_TAG parent;
  PredicateExtractorBase_compute_preds_fun compute_preds;
};

struct PredicateExtractorCore_TAG {
  PredicateExtractorBase_TAG parent;
};

struct PredicateExtractorSupport_TAG {
  Set_t all_preds;
  Set_t unclustered_preds;
  Set_t all_clusters;
  hash_ptr var2cluster;
  hash_ptr cluster2preds;
  hash_ptr expr2preds;  // by CONTEXT(context, expression), what the walkers found
  // What the core walker found of expressions without a context, by
  // expression: no key node is made for them.
  NodeSlotMap<Set_t>* plain_preds;
  Set_t special_word_preds[3];  // {0d1_0}, {0d1_1}, {0d1_0, 0d1_1}
  TypeChecker_ptr checker;
  SymbTable_ptr st;
  bool use_limit;
};

struct MasterCompilePredicateExtractor_TAG {
  MasterNodeWalker_TAG parent;
  PredicateExtractorSupport_TAG support;
};

void predicate_extractor_base_init(PredicateExtractorBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                                   size_t number_of_kinds, bool can_handle_null);
void predicate_extractor_base_deinit(PredicateExtractorBase_ptr self);
// The master's rule on expr with no context.
Set_t master_compile_predicate_extractor_compute(MasterCompilePredicateExtractor_ptr self, node_ptr expr);

// The core walker's operation, for walkers that extend it.
Set_t predicate_extractor_core_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr support,
                                             node_ptr expr, node_ptr context);

#endif
