// The extension layer's compile package: walkers of the extended model
// language (reals, uninterpreted functions, floor, the at-operators "@F~"
// and "@O~", +oo and bounded temporal operators up to +oo) that replace the
// core's type checkers, type-in-expression walker, dependency finder,
// flattener and predicate normaliser and extractor over kinds 100 to 272,
// handing every core kind to the core walker's own operation.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXCOMPILE_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXCOMPILE_H

#include <cstdio>

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"

#define TAVOX_CHECKER_EXPR_NAME "Tavox expr DUZ Type Checker"
#define TAVOX_CHECKER_STATEMENT_NAME "tavox statement DUZ Type Checker"
#define TAVOX_TYPE_IN_EXPR_NAME "Tavox Type In Expr"
#define TAVOX_DEPENDENCY_NAME "tavox Dependency core"
#define TAVOX_FLATTENER_NAME "Tavox Flattener"
#define TAVOX_PREDICATE_NORMALISER_NAME "Tavox Predicate Normaliser"
#define TAVOX_PREDICATE_EXTRACTOR_NAME "Tavox Predicate Extractor"

// The type-checking walkers in the type checker of "+-_symb_table", the
// dependency finder, the flattener and the predicate factories.
void TavoxCompilePkg_init(MarvoEnv_ptr env);
// Takes out the predicate factories and the flattener; the checkers and
// the dependency finder stay with their masters.
void TavoxCompilePkg_quit(MarvoEnv_ptr env);

void TavoxTypeCheckingPkg_init(MarvoEnv_ptr env);
void TavoxTypeCheckingPkg_quit();
void TavoxCheckerPkg_init(MarvoEnv_ptr env);
void TavoxCheckerPkg_quit();
void TavoxTypeInExprWalkerPkg_init(MarvoEnv_ptr env);
void TavoxTypeInExprWalkerPkg_quit();
// Puts the extended expression and statement checkers in place of the
// core's ones in type_checker.
void TavoxCheckerPkg_register_walkers(TypeChecker_ptr type_checker);
void TavoxTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker);
void TavoxDependencyPkg_init(MarvoEnv_ptr env);
void TavoxDependencyPkg_quit(MarvoEnv_ptr env);
void TavoxFlatteningPkg_init(MarvoEnv_ptr env);
void TavoxFlatteningPkg_quit(MarvoEnv_ptr env);
void TavoxPredicateNormaliserPkg_init(MarvoEnv_ptr env);
void TavoxPredicateNormaliserPkg_quit(MarvoEnv_ptr env);
void TavoxPredicateExtractorPkg_init(MarvoEnv_ptr env);
void TavoxPredicateExtractorPkg_quit(MarvoEnv_ptr env);

// Walkers (destroyed with NodeWalker_destroy).
CheckerBase_ptr TavoxCheckerExpr_create(MarvoEnv_ptr env);
CheckerBase_ptr TavoxCheckerStatement_create(MarvoEnv_ptr env);
TypeInExprBase_ptr TavoxTypeInExpr_create(TypeChecker_ptr type_checker);
DependencyBase_ptr TavoxDependencyCore_create(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr TavoxFlattener_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TavoxPredicateNormaliser_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TavoxPredicateExtractor_create(MarvoEnv_ptr env, const char* name);

// Operations of the walkers.
SymbType_ptr tavox_checker_expr_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
bool tavox_checker_expr_viol_handler(CheckerBase_ptr self, TypeViolationKind violation, node_ptr expr);
void tavox_checker_expr_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr expr);
Set_t tavox_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e, node_ptr ctx,
                                             unsigned int filter, bool preserve, int time, hash_ptr cache);
node_ptr tavox_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr ctx,
                                 MasterCompileFlattener_def_mode mode);
node_ptr tavox_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                   node_ptr e, node_ptr ctx, bool expand);
node_ptr tavox_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                            PredicateNormaliserSupport_ptr s, node_ptr spec);
void tavox_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                    Set_t* set_ptr, node_ptr e);
Set_t tavox_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr s,
                                              node_ptr e, node_ptr ctx);
node_ptr tavox_type_in_expr_find_type_in_expr(TypeInExprBase_ptr self, node_ptr expr, node_ptr context,
                                              SymbType_ptr type);

#endif
