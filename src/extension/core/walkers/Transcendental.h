// The walkers of the transcendental functions (sin, cos, tan, ln, exp,
// pow, asin, acos, atan, sqrt) and the constant PI, kinds 5240 to 5251:
// printers, flattener, type checker, dependency finder, normaliser,
// predicate normaliser and extractor and property rewriter. They sit
// beside the walkers of the model language in each master.
#ifndef TELD_EXTENSION_CORE_WALKERS_TRANSCENDENTAL_H
#define TELD_EXTENSION_CORE_WALKERS_TRANSCENDENTAL_H

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"

#define TRANSCENDENTAL_KIND_FIRST 5240
#define TRANSCENDENTAL_KIND_COUNT 12

#define TRANSCENDENTAL_CHECKER_NAME "Transcendental Checker"
#define TRANSCENDENTAL_PI_LAYER "____PI___LAYER___"

// Each package registers its walker(s) with the master of its role / takes
// them out and destroys them.
void TranscendentalPrinterPkg_init(MarvoEnv_ptr env);
void TranscendentalPrinterPkg_quit(MarvoEnv_ptr env);
void TranscendentalFlattenerPkg_init(MarvoEnv_ptr env);
void TranscendentalFlattenerPkg_quit(MarvoEnv_ptr env);
// Also declares PI as a constant of "+-_symb_table" in a layer of its own;
// the quit removes that layer from the encodings and the table.
void TranscendentalCheckerPkg_init(MarvoEnv_ptr env);
void TranscendentalCheckerPkg_quit(MarvoEnv_ptr env);
void TranscendentalDependencyPkg_init(MarvoEnv_ptr env);
void TranscendentalDependencyPkg_quit(MarvoEnv_ptr env);
void TranscendentalNormalizerPkg_init(MarvoEnv_ptr env);
void TranscendentalNormalizerPkg_quit(MarvoEnv_ptr env);
void TranscendentalPredicateNormaliserPkg_init(MarvoEnv_ptr env);
void TranscendentalPredicateNormaliserPkg_quit(MarvoEnv_ptr env);
void TranscendentalPredicateExtractorPkg_init(MarvoEnv_ptr env);
void TranscendentalPredicateExtractorPkg_quit(MarvoEnv_ptr env);
void TranscendentalWffRewriterPkg_init(MarvoEnv_ptr env);
void TranscendentalWffRewriterPkg_quit(MarvoEnv_ptr env);

PrinterBase_ptr TranscendentalPrinter_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr TranscendentalPrinterSexp_create(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr TranscendentalFlattener_create(MarvoEnv_ptr env, const char* name);
// Destroyed with NodeWalker_destroy.
CheckerBase_ptr TranscendentalChecker_create(MarvoEnv_ptr env);
DependencyBase_ptr TranscendentalDependency_create(MarvoEnv_ptr env, const char* name);
NormalizerBase_ptr TranscendentalNormalizer_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TranscendentalPredicateNormaliser_create(MarvoEnv_ptr env, const char* name);
NodeWalker_ptr TranscendentalPredicateExtractor_create(MarvoEnv_ptr env, const char* name);
WffRewriterBase_ptr TranscendentalWffRewriter_create(MarvoEnv_ptr env);

// The name of a transcendental kind ("sin", ..., "pow", "PI"), null for
// any other kind.
const char* Transcendental_kind_name(int kind);

#endif
