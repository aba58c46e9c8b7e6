// The walkers through which the contract language's node kinds take part
// in normalisation, printing, flattening and type checking.
#ifndef TELD_TOOL_CORE_WALKERS_TELDWALKERS_H
#define TELD_TOOL_CORE_WALKERS_TELDWALKERS_H

#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"

#define TELD_NORMALIZER_NAME "TELD Normalizer"
#define TELD_PRINTER_NAME "TELD_PRINTER"
#define TELD_FLATTENER_NAME "FlattenerTeld"
#define TELD_CHECKER_NAME "TELD Type Checker"
#define TELD_FORMULA_PRINTER_NAME "TELD Formula Printer"

typedef struct FlattenerTeld_TAG* FlattenerTeld_ptr;
typedef struct CheckerTeld_TAG* CheckerTeld_ptr;
typedef struct PrinterTeldFormula_TAG* PrinterTeldFormula_ptr;

// The normaliser is destroyed with NodeWalker_destroy.
NormalizerBase_ptr NormalizerTeld_create(MarvoEnv_ptr env, const char* name);
PrinterBase_ptr PrinterTeld_create(MarvoEnv_ptr env);
void PrinterTeld_destroy(PrinterBase_ptr self);
FlattenerTeld_ptr FlattenerTeld_create(MarvoEnv_ptr env);
void FlattenerTeld_destroy(FlattenerTeld_ptr self);
CheckerTeld_ptr CheckerTeld_create(MarvoEnv_ptr env);
void CheckerTeld_destroy(CheckerTeld_ptr self);

// The printer of formulas in QCT text over the model-language kinds
// (100 to 272): it stands in the formula printer in place of the printers of
// those kinds, which it keeps and puts back when unregistered, and prints
// what QCT writes otherwise through the extended model-language printer.
PrinterTeldFormula_ptr PrinterTeldFormula_create(MarvoEnv_ptr env);
void PrinterTeldFormula_register(MarvoEnv_ptr env);
void PrinterTeldFormula_unregister(MarvoEnv_ptr env);

// While one lives, the environment's formula printer writes the model
// language's text (the at-operators as "@F~" and "@O~", a bound up to +oo
// closed by ")"): the scope of writing a model file.
class TeldModelTextScope {
 public:
  explicit TeldModelTextScope(MarvoEnv_ptr env);
  ~TeldModelTextScope();
  TeldModelTextScope(const TeldModelTextScope&) = delete;
  TeldModelTextScope& operator=(const TeldModelTextScope&) = delete;

 private:
  MarvoEnv_ptr env_;
};

// Registers the four walkers with the environment's masters, in the order
// normaliser, printer, flattener, type checker of the global symbol table,
// then the formula printer; the unregistration takes all five away.
void TeldWalkers_register(MarvoEnv_ptr env);
void TeldWalkers_unregister(MarvoEnv_ptr env);

#endif
