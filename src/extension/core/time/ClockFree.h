// The first pass of a timed LTL check whose untimed problem reads no clock
// and nothing of time but whether a step lets it pass: the problem is then
// finite-state, and the BDD check of its elapses read as a Boolean input,
// under the justice "time passes", may show that it holds.
#ifndef TELD_EXTENSION_CORE_TIME_CLOCKFREE_H
#define TELD_EXTENSION_CORE_TIME_CLOCKFREE_H

#include "checker/core/prob/prop/Prop.h"
#include "extension/core/time/untime/TranslateUntime.h"

// Whether every run of the untimed model along which time diverges
// satisfies untimed (an LTL property of its discretised environment, with
// all its assumptions), shown by the BDD check of the finite abstraction;
// false when the problem is not clock-free in the sense above, when the
// check finds a run, or when it could not be made. With placed, the
// tableau is placed by the model variables it reads, the frozen ones first.
bool TimedClockFree_holds(TranslateUntime_ptr translation, Prop_ptr untimed, bool placed);

#endif
