// The walkers of the abstraction-problem kinds (EXIST, MARK, BDD_LEAF):
// a type checker, a printer, a normaliser and a flattener, registered by
// the quantifier-elimination package.
#ifndef TELD_EXTENSION_CORE_QE_UTILS_APROBWALKERS_H
#define TELD_EXTENSION_CORE_QE_UTILS_APROBWALKERS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"

#define APROB_CHECKER_NAME "APROB Checker"
#define APROB_PRINTER_NAME "APROB Printer"
#define APROB_NORMALIZER_NAME "APROB Normalizer"
#define APROB_FLATTENER_NAME "APROB Flattener"

CheckerBase_ptr CheckerAprob_create(MarvoEnv_ptr env, const char* name);
// Over the DD manager, whose BDDs the BDD leaves hold.
PrinterBase_ptr PrinterAprob_create(DDMgr_ptr dd, const char* name);
NormalizerBase_ptr NormalizerAprob_create(MarvoEnv_ptr env, const char* name);
FlattenerBase_ptr FlattenerAprob_create(MarvoEnv_ptr env, const char* name);

#endif
