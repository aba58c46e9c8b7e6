// What the files of the model checker share: a held BDD reference, the
// managers of a machine's environment and the line guard of the parser's
// current line.
#ifndef TELD_CHECKER_CORE_MC_MCINT_H
#define TELD_CHECKER_CORE_MC_MCINT_H

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace mc {

// One reference, released when the holder goes.
using Held = BddHeld;

inline DDMgr_ptr dd_of(BddFsm_ptr fsm) { return BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm)); }
inline MarvoEnv_ptr env_of(BddFsm_ptr fsm) { return DDMgr_get_environment(dd_of(fsm)); }

// Sets the parser's line to a formula's and puts the old one back.
class LineGuard {
 public:
  explicit LineGuard(node_ptr n) : saved_(marvo_yylineno) {
    if (n != Nil) marvo_yylineno = node_get_lineno(n);
  }
  ~LineGuard() { marvo_yylineno = saved_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

 private:
  int saved_;
};

}  // namespace mc

#endif
