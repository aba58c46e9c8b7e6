// The walkers through which the HRELTL node kinds (7000 to 7016) take part
// in normalisation, printing, flattening, dependency computation and type
// checking, and the dumper that writes a specification as model text.
#ifndef TELD_HYBRID_CORE_HRELTL_WALKERS_HRELTLWALKERS_H
#define TELD_HYBRID_CORE_HRELTL_WALKERS_HRELTLWALKERS_H

#include <cstdio>

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "hybrid/core/hreltl/Hreltl.h"

#define HRELTL_NORMALIZER_NAME "HRELTL Normalizer"
#define HRELTL_PRINTER_NAME "HRELTL Printer"
#define HRELTL_SEXP_PRINTER_NAME "BRELAN_HRELTL_SEXP_PRINTER_NAME"
#define HRELTL_FLATTENER_NAME "HRELTL FLATTENER"
#define HRELTL_DEPENDENCY_NAME "BRELAN HRELTL DEPENDENCY"
#define HRELTL_CHECKER_NAME "BRELAN HRELTL CHECKER"

// The kind of the SPEC snippet of an HRELTL property (written CONSTRAINT).
#define HRC_PROP_HRELTL 120

typedef struct FlattenerHreltl_TAG* FlattenerHreltl_ptr;
typedef struct BrelanHreltlDep_TAG* BrelanHreltlDep_ptr;
typedef struct CheckerBrelanHreltl_TAG* CheckerBrelanHreltl_ptr;
typedef struct HrcDumperHreltl_TAG* HrcDumperHreltl_ptr;

// Printers and the normaliser are destroyed with NodeWalker_destroy.
NormalizerBase_ptr NormalizerHreltl_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterHreltl_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr BrelanHreltlSexpPrinter_create(MarvoEnv_ptr env);

FlattenerHreltl_ptr FlattenerHreltl_create(MarvoEnv_ptr env);
void FlattenerHreltl_destroy(FlattenerHreltl_ptr self);
BrelanHreltlDep_ptr BrelanHreltlDep_create(MarvoEnv_ptr env);
void BrelanHreltlDep_destroy(BrelanHreltlDep_ptr self);
CheckerBrelanHreltl_ptr CheckerBrelanHreltl_create(MarvoEnv_ptr env);
void CheckerBrelanHreltl_destroy(CheckerBrelanHreltl_ptr self);

// A dumper writing on an open file; destroyed with HrcDumper_destroy.
HrcDumperHreltl_ptr HrcDumperHreltl_create(MarvoEnv_ptr env, std::FILE* file);
// Writes a specification, its HRELTL properties and its child modules.
void HreltlHrc_DumpModel(Hreltl_ptr spec, HrcDumper_ptr dumper);

#endif
