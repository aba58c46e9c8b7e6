// The timed walkers of the model language: type checking of clocks, time,
// time_until, time_since, the timed next and previous operators and
// intervals; flattening, dependencies, predicate normalisation and
// extraction of the timed kinds. Each takes the place of the extension
// layer's walker of the same role and hands it every other kind.
#ifndef TELD_EXTENSION_CORE_TIME_TIMEDCOMPILE_H
#define TELD_EXTENSION_CORE_TIME_TIMEDCOMPILE_H

#include <cstdio>

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase.h"

#define TIMED_CHECKER_EXPR_NAME "Timed expr DUZ Type Checker"
#define TIMED_CHECKER_STATEMENT_NAME "Timed statement DUZ Type Checker"
#define TIMED_TYPE_IN_EXPR_NAME "Timed Type In Expr"
#define TIMED_FLATTENER_NAME "Timed Flattener"
#define TIMED_DEPENDENCY_NAME "Timed Dependency core"
#define TIMED_PREDICATE_NORMALISER_NAME "Timed Predicate Normaliser"
#define TIMED_PREDICATE_EXTRACTOR_NAME "Timed Predicate Extractor"

// The time domain of the environment: 1 none (also while unset), 2
// discrete, 3 continuous.
int Timed_time_domain(MarvoEnv_ptr env);

// ---- type checking

CheckerBase_ptr TimedCheckerExpr_create(MarvoEnv_ptr env);
CheckerBase_ptr TimedCheckerStatement_create(MarvoEnv_ptr env);
TypeInExprBase_ptr TimedTypeInExpr_create(TypeChecker_ptr type_checker);
// The walkers go with NodeWalker_destroy; these are the same.
void TimedCheckerExpr_destroy(CheckerBase_ptr self);
void TimedCheckerStatement_destroy(CheckerBase_ptr self);
void TimedTypeInExpr_destroy(TypeInExprBase_ptr self);

SymbType_ptr timed_checker_expr_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context);
bool timed_checker_expr_viol_handler(CheckerBase_ptr self, TypeViolationKind violation, node_ptr expr);
void timed_checker_expr_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr expr);

// Puts the timed expression and statement checkers in place of the
// extension layer's in the type checker.
void TimedCheckerPkg_register_walkers(TypeChecker_ptr type_checker);
void TimedCheckerPkg_init(MarvoEnv_ptr env);
void TimedCheckerPkg_quit();
// The timed finder of typed sub-expressions in place of the extension
// layer's.
void TimedTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker);
void TimedTypeInExprWalkerPkg_init(MarvoEnv_ptr env);
void TimedTypeInExprWalkerPkg_quit();
// Both, in the type checker of the environment's symbol table.
void TimedTypeCheckingPkg_init(MarvoEnv_ptr env);
// Takes the timed walkers out of that type checker again.
void TimedTypeCheckingPkg_quit(MarvoEnv_ptr env);

// ---- flattening, dependencies, predicates

FlattenerBase_ptr TimedFlattener_create(MarvoEnv_ptr env);
DependencyBase_ptr TimedDependencyCore_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TimedPredicateNormaliser_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TimedPredicateExtractor_create(MarvoEnv_ptr env, const char* name);

void TimedFlatteningPkg_init(MarvoEnv_ptr env);
void TimedFlatteningPkg_quit(MarvoEnv_ptr env);
void TimedDependencyPkg_init(MarvoEnv_ptr env);
void TimedDependencyPkg_quit(MarvoEnv_ptr env);
void TimedPredicateNormaliserPkg_init(MarvoEnv_ptr env);
void TimedPredicateNormaliserPkg_quit(MarvoEnv_ptr env);
void TimedPredicateExtractorPkg_init(MarvoEnv_ptr env);
void TimedPredicateExtractorPkg_quit(MarvoEnv_ptr env);

#endif
