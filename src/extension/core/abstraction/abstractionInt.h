// What the abstraction engines share inside the package: a timer held for
// a scope, and a temporary symbol layer that leaves its encodings and its
// table again however the engine's call ends.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONINT_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONINT_H

#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/node.h"

// Runs the named timer of the environment for the scope; nothing when the
// package that owns the timer has not created it.
class AbstractionTimerScope {
 public:
  AbstractionTimerScope(MarvoEnv_ptr env, const char* name);
  ~AbstractionTimerScope();
  AbstractionTimerScope(const AbstractionTimerScope&) = delete;
  AbstractionTimerScope& operator=(const AbstractionTimerScope&) = delete;

 private:
  MarvoEnv_ptr env_;
  const char* name_;
  bool running_;
};

// A layer created for one call: committed encodings forget it in the
// reverse order of their commits, then the table removes it.
class AbstractionTempLayer {
 public:
  AbstractionTempLayer(SymbTable_ptr st, const char* name, LayerInsertPolicy policy);
  ~AbstractionTempLayer();
  AbstractionTempLayer(const AbstractionTempLayer&) = delete;
  AbstractionTempLayer& operator=(const AbstractionTempLayer&) = delete;
  void commit(BaseEnc_ptr enc);
  SymbLayer_ptr get() const { return layer_; }
  const char* name() const;

 private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
  std::vector<BaseEnc_ptr> committed_;
};

// TRUE, FALSE, numbers and word and real constants.
bool abstraction_is_constant_kind(int kind);

// Declares a symbol of the source table in the destination layer (nothing
// when the destination has it already). A name the source does not declare
// has nothing to copy: it is refused with a report naming it.
void abstraction_declare_copy(SymbTable_ptr src_table, node_ptr symbol, SymbTable_ptr dst_table, SymbLayer_ptr layer);

#endif
