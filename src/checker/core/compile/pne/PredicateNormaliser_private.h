// Records of the predicate normaliser's walkers, master and support.
#ifndef TELD_CHECKER_CORE_COMPILE_PNE_PREDICATENORMALISER_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_PNE_PREDICATENORMALISER_PRIVATE_H

#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/utils/assoc.h"

typedef node_ptr (*PredicateNormaliserBase_normalise_expr_fun)(PredicateNormaliserBase_ptr self,
                                                               PredicateNormaliserSupport_ptr support, node_ptr expr,
                                                               node_ptr context, bool expand);
typedef node_ptr (*PredicateNormaliserBase_normalise_specification_fun)(PredicateNormaliserBase_ptr self,
                                                                        PredicateNormaliserSupport_ptr support,
                                                                        node_ptr spec);
typedef void (*PredicateNormaliserBase_get_predicates_only_fun)(PredicateNormaliserBase_ptr self,
                                                                PredicateNormaliserSupport_ptr support, Set_t* set_ptr,
                                                                node_ptr expr);

struct PredicateNormaliserBase_TAG {
  NodeWalker_TAG parent;
  PredicateNormaliserBase_normalise_expr_fun normalise_expr;
  PredicateNormaliserBase_normalise_specification_fun normalise_specification;
  PredicateNormaliserBase_get_predicates_only_fun get_predicates_only;
};

struct PredicateNormaliserCore_TAG {
  PredicateNormaliserBase_TAG parent;
};

struct PredicateNormaliserSupport_TAG {
  hash_ptr cache;  // (context, expression) -> normalised, shared per table
  // The expressions the predicates-only walk has visited. They are kept
  // apart from the normalisation cache, whose EU keys (expanded entries)
  // would otherwise be taken for the temporal operator's marks.
  hash_ptr marks;
  // Whether an expression divides by something that is no number: 1 no,
  // 2 yes.
  hash_ptr divides;
  // The cases lifted above an operator, by the found node of the operator
  // over its operands: a case met again below another (the partial sums
  // of a count, each a case over the values of those after it) is lifted
  // once.
  hash_ptr lifted;
  TypeChecker_ptr checker;
  SymbTable_ptr st;
};

struct MasterCompilePredicateNormaliser_TAG {
  MasterNodeWalker_TAG parent;
  PredicateNormaliserSupport_TAG support;
};

void predicate_normaliser_base_init(PredicateNormaliserBase_ptr self, MarvoEnv_ptr env, const char* name,
                                    int first_kind, size_t number_of_kinds, bool can_handle_null);
void predicate_normaliser_base_deinit(PredicateNormaliserBase_ptr self);

// The core walker's operations, for walkers that extend it.
node_ptr predicate_normaliser_core_normalise_expr(PredicateNormaliserBase_ptr self,
                                                  PredicateNormaliserSupport_ptr support, node_ptr expr,
                                                  node_ptr context, bool expand);
node_ptr predicate_normaliser_core_normalise_specification(PredicateNormaliserBase_ptr self,
                                                           PredicateNormaliserSupport_ptr support, node_ptr spec);
void predicate_normaliser_core_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                   PredicateNormaliserSupport_ptr support, Set_t* set_ptr,
                                                   node_ptr expr);

#endif
