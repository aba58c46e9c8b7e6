// The wrapper's record and the helpers its source files share.
#ifndef TELD_CHECKER_CORE_DD_DD_PRIVATE_H
#define TELD_CHECKER_CORE_DD_DD_PRIVATE_H

#include <exception>
#include <map>
#include <tuple>

#include "checker/core/dd/dd.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"

// State of the wrapper beyond the manager.
struct DdState {
  // Memo keys of leaf operations: one small number per (operation, division
  // option, parser line), the last two only for operations that read them.
  std::map<std::tuple<DdLeafOp, int, int>, BdxValue> leaf_keys;
  // Set when a package callback has printed a report whose end (the unwind)
  // waits until the package has returned and released what it held.
  bool report_pending = false;
};

struct DDMgr_TAG {
  EnvObject_TAG parent;
  BdxManager* dd;
  DdState* state;
};

// One leaf-operation call handed through the package: the operation, its
// environment, and a fatal report it raised, held until the package has
// returned so that no reference the package took is lost in the unwind.
struct DdLeafCall {
  DDMgr_ptr dd;
  DdLeafOp op;
  std::exception_ptr error;
};
BdxValue dd_leaf_call(BdxValue f, BdxValue g, void* call);
// Rethrows the report a leaf operation raised during the call, if any.
void dd_leaf_call_finish(DdLeafCall* call, DiagramNode* result);

ErrorMgr_ptr dd_error_manager(DDMgr_ptr self);
// A null result ends in the fatal report of message, or in the end of the
// report a package callback has begun; otherwise result is returned with
// one reference taken for the caller.
DiagramNode* dd_referenced(DDMgr_ptr self, DiagramNode* result, const char* message);

// Holds one reference and gives it back when it goes out of scope, on
// every path (a fatal report unwinds through here).
class DdHeld {
 public:
  DdHeld(DDMgr_ptr dd, DiagramNode* node) : dd_(dd), node_(node) {}
  ~DdHeld() {
    if (node_ != nullptr) Bdx_RecursiveDeref(dd_->dd, node_);
  }
  DdHeld(const DdHeld&) = delete;
  DdHeld& operator=(const DdHeld&) = delete;
  DiagramNode* get() const { return node_; }
  // Gives back the reference held and holds node's instead.
  void reset(DiagramNode* node) {
    if (node_ != nullptr) Bdx_RecursiveDeref(dd_->dd, node_);
    node_ = node;
  }
  // Hands the reference over to the caller.
  DiagramNode* release() {
    DiagramNode* n = node_;
    node_ = nullptr;
    return n;
  }

 private:
  DDMgr_ptr dd_;
  DiagramNode* node_;
};

#endif
