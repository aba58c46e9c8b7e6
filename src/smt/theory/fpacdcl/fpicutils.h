#ifndef ZOLT_FPACDCL_FPICUTILS_H
#define ZOLT_FPACDCL_FPICUTILS_H

// Split points between two IEEE values of one format, for the decisions and
// the bound relaxations of the interval search.

#include "smt/terms/utils/ieeefloat.h"

namespace zolt::fp::utils {

// lower + (upper - lower) / 2, every step rounded toward -infinity (the
// result has that rounding mode); infinities count as the largest finite
// values, and a NaN operand hands over to pick_mid_packed. The result can be
// the lower value when nothing lies strictly between the two.
IEEEFloat pick_mid_avg(IEEEFloat x, IEEEFloat y);

// The value half the packed distance above the operand that comes first in
// the packed order (the two zeros count as one point); never a itself when
// the operands differ, and the packed successor of a when they are equal.
IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b);

}  // namespace zolt::fp::utils

#endif
