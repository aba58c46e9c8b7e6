// Conversions of bounded model checking: booleanised expressions into BEs
// (memoised per symbol table), BEs back into temporal formulas, and a BE
// model read as symbolic assignments per time.
#ifndef TELD_CHECKER_CORE_BMC_BMCCONV_H
#define TELD_CHECKER_CORE_BMC_BMCCONV_H

#include "checker/core/be/be.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/array.h"

// The BE of a booleanised expression; TRUE for null. Untimed conversions
// are kept in the symbol table's hash of the encoding
// (BeEnc_get_conversion_cache_name), which is emptied whenever symbols are
// removed; a conversion that a report ends keeps nothing there.
be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr enc, node_ptr bexp);
// A new cons list of the BEs of the list's elements, in their order; null
// for null.
node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr enc, node_ptr list);
// The temporal formula equivalent to a timed BE: a variable at time t is
// the variable under t LTL next operators (untimed ones count as time 0).
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr enc, be_ptr be);
// Reads the literals of a BE model into AND-lists of (negated) variables:
// *states_out and *inputs_out are new arrays of k + 1 entries (times 0 to
// k), *frozen_out the frozen variables. With to_scalars the bits of each
// scalar variable become EQUAL(variable, value) and every other literal
// EQUAL(variable, TRUE or FALSE). Literals of times after k are left out.
void Bmc_Conv_get_BeModel2SymbModel(BeEnc_ptr enc, Slist_ptr be_model, int k, bool to_scalars, node_ptr* frozen_out,
                                    array_t** states_out, array_t** inputs_out);

#endif
