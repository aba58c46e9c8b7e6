// The assignments of one trace step, selected by section mask, as one
// formula: a BDD, an untimed BE, a simplified expression or a raw
// conjunction of equalities.
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_TRACEUTILS_H
#define TELD_CHECKER_CORE_TRACE_EXEC_TRACEUTILS_H

#include "checker/core/be/be.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/trace/Trace.h"

// Referenced; the caller frees it.
bdd_handle TraceUtils_fetch_as_bdd(Trace_ptr trace, TraceIter step, unsigned int selection, BddEnc_ptr bdd_enc);
be_ptr TraceUtils_fetch_as_be(Trace_ptr trace, TraceIter step, unsigned int selection, BeEnc_ptr be_enc,
                              BddEnc_ptr bdd_enc);
// TRUE when nothing is selected.
node_ptr TraceUtils_fetch_as_sexp(Trace_ptr trace, TraceIter step, unsigned int selection);
// Null when nothing is selected.
node_ptr TraceUtils_fetch_as_big_and(Trace_ptr trace, TraceIter step, unsigned int selection);

#endif
