// Record of BddFsm and the scoped reference its source files share.
#ifndef TELD_CHECKER_CORE_FSM_BDD_BDDFSM_PRIVATE_H
#define TELD_CHECKER_CORE_FSM_BDD_BDDFSM_PRIVATE_H

#include "checker/core/fsm/bdd/BddFsm.h"

struct BddFsm_TAG {
  DDMgr_ptr dd;
  SymbTable_ptr symb_table;
  BddEnc_ptr enc;
  bdd_handle init;
  bdd_handle state_constraints;
  bdd_handle input_constraints;
  BddTrans_ptr trans;
  JusticeList_ptr justice;
  CompassionList_ptr compassion;
  BddFsmCache_ptr cache;
};

namespace bdd_fsm {

// A reference held for the length of a scope, given back on every path.
class Held {
 public:
  Held(DDMgr_ptr dd, bdd_handle b) : dd_(dd), b_(b) {}
  ~Held() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  bdd_handle get() const { return b_; }
  void reset(bdd_handle b) {
    if (b_ != nullptr) bdd_free(dd_, b_);
    b_ = b;
  }
  bdd_handle release() {
    bdd_handle b = b_;
    b_ = nullptr;
    return b;
  }

 private:
  DDMgr_ptr dd_;
  bdd_handle b_;
};

}  // namespace bdd_fsm

#endif
