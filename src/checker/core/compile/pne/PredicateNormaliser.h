// Predicate normalisation: case structure is pushed above every
// non-boolean operator, so that comparisons of non-boolean values become
// boolean leaves (predicates) with no case expression below them.
#ifndef TELD_CHECKER_CORE_COMPILE_PNE_PREDICATENORMALISER_H
#define TELD_CHECKER_CORE_COMPILE_PNE_PREDICATENORMALISER_H

#include <cstdio>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/set/set.h"

// Declares the handles and calls for turning expressions into normalised form and listing their
// predicates. A master is created over one symbol table and picks a walker for each expression it
// is given; the base calls reach a walker's rules through its function pointers, and the core
// walker supplies the standard rules. Callers normalise first and then pass the result to the
// predicate calls, which expect that form. The support struct carries the tables, type checker and
// symbol table that the rules share during a walk.
typedef struct MasterCompilePredicateNormaliser_TAG* MasterCompilePredicateNormaliser_ptr;
typedef struct PredicateNormaliserBase_TAG* PredicateNormaliserBase_ptr;
typedef struct PredicateNormaliserCore_TAG* PredicateNormaliserCore_ptr;
typedef struct PredicateNormaliserSupport_TAG* PredicateNormaliserSupport_ptr;

MasterCompilePredicateNormaliser_ptr MasterCompilePredicateNormaliser_create(SymbTable_ptr st);
void MasterCompilePredicateNormaliser_destroy(MasterCompilePredicateNormaliser_ptr self);
// With expand_defines true the core rules replace a define by its normalised body; with false they
// keep its name. The two results are cached apart.
node_ptr MasterCompilePredicateNormaliser_normalise_expr(MasterCompilePredicateNormaliser_ptr self, node_ptr expr,
                                                         bool expand_defines);
// The core rules expand defines here, whatever was asked for in earlier calls.
node_ptr MasterCompilePredicateNormaliser_normalise_specification(MasterCompilePredicateNormaliser_ptr self,
                                                                  node_ptr spec);
// Adds the predicates of a normalised expression to *set_ptr.
void MasterCompilePredicateNormaliser_get_predicates_only(MasterCompilePredicateNormaliser_ptr self, Set_t* set_ptr,
                                                          node_ptr expr);
// Writes a blank line after each predicate.
void MasterCompilePredicateNormaliser_print_predicates_only(MasterCompilePredicateNormaliser_ptr self, std::FILE* file,
                                                            node_ptr expr);

PredicateNormaliserBase_ptr PredicateNormaliserBase_create(MarvoEnv_ptr env, const char* name, int first_kind,
                                                           size_t number_of_kinds, bool can_handle_null);
void PredicateNormaliserBase_destroy(PredicateNormaliserBase_ptr self);
node_ptr PredicateNormaliserBase_normalise_expr(PredicateNormaliserBase_ptr self,
                                                PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                                                bool expand_defines);
node_ptr PredicateNormaliserBase_normalise_specification(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support, node_ptr spec);
void PredicateNormaliserBase_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                 PredicateNormaliserSupport_ptr support, Set_t* set_ptr, node_ptr expr);
// This walker's rule when it handles expr, else the master's (the context
// is not passed on).
node_ptr predicate_normaliser_base_throw_normalise_expr(PredicateNormaliserBase_ptr self,
                                                        PredicateNormaliserSupport_ptr support, node_ptr expr,
                                                        node_ptr context, bool expand_defines);
// Same choice between walker and master as above, for collecting; the master continues with its
// own support struct.
void predicate_normaliser_base_throw_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support, Set_t* set_ptr,
                                                         node_ptr expr);

// Makes a walker for the core range of node kinds, Nil included. It needs a master before it meets
// a kind outside that range.
PredicateNormaliserCore_ptr PredicateNormaliserCore_create(MarvoEnv_ptr env, const char* name);
void PredicateNormaliserCore_destroy(PredicateNormaliserCore_ptr self);

#endif
