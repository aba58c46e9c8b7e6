// What the SAT invariant checkers share: the managers of a run, the
// prepared invariant, verdict and progress lines, solver failures and the
// difference of two states.
#ifndef TELD_CHECKER_CORE_BMC_BMCINVARINT_H
#define TELD_CHECKER_CORE_BMC_BMCINVARINT_H

#include <string>

#include "checker/core/be/be.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils_opts.h"
#include "checker/core/wff/wff.h"

namespace bmcinvar {

struct InvarRun {
  MarvoEnv_ptr env;
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  ErrorMgr_ptr errors;
  Logger_ptr logger;
  Prop_ptr original;  // the property the verdict lines print
};

InvarRun run_of(MarvoEnv_ptr env, Prop_ptr original);
// The rewritten property's core formula, booleanised, in negation normal form.
node_ptr invariant_formula(MarvoEnv_ptr env, Prop_ptr rewritten);
Prop_Rewriter_ptr rewriter_of(MarvoEnv_ptr env, Prop_ptr prop, BeEnc_ptr enc);
// The symbols of the rewritten property's boolean machine, or of the
// environment's.
NodeList_ptr symbols_of(MarvoEnv_ptr env, Prop_ptr rewritten);
// "-- ", the original property as an invariant, then tail.
void print_verdict(const InvarRun& run, const char* tail);
// line, at verbose level above 2 " for " and prop on the logger, then "\n".
void print_progress(const InvarRun& run, Prop_ptr prop, const std::string& line);
// The internal error of a SAT answer that is neither SAT nor UNSAT.
[[noreturn]] void solver_failed(ErrorMgr_ptr errors, SatSolveResult result, const char* unexpected);
// OR over vars of (v at i XOR v at j).
be_ptr differ(BeEnc_ptr enc, NodeList_ptr vars, int i, int j);

}  // namespace bmcinvar

#endif
