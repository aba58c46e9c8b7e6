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

using Held = BddHeld;

}  // namespace bdd_fsm

#endif
