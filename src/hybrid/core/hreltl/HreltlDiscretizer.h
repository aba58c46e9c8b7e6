// HreltlDiscretizer: turns an HRELTL specification into a discrete model
// with LTL properties. Time alternates discrete steps (delta_time = 0)
// with evolutions of positive duration; continuous variables become reals,
// relations over them boolean variables or defines named after the
// relation, derivatives differences over delta_time.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTLDISCRETIZER_H
#define TELD_HYBRID_CORE_HRELTL_HRELTLDISCRETIZER_H

#include "checker/core/hrc/HrcNode.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "kit/Owned.h"

typedef struct HreltlDiscretizer_TAG* HreltlDiscretizer_ptr;

// The discretiser of spec (not owned; it must outlive the discretiser).
HreltlDiscretizer_ptr HreltlDiscretizer_create(Hreltl_ptr spec);
// Frees the lists and memos, not the source.
void HreltlDiscretizer_destroy(HreltlDiscretizer_ptr self);
// Replace the names of the two variables; the step and evolution defines
// keep the names built at creation.
void HreltlDiscretizer_set_delta_time(HreltlDiscretizer_ptr self, node_ptr symbol);
void HreltlDiscretizer_set_time_point(HreltlDiscretizer_ptr self, node_ptr symbol);
// The new node (the caller's), with no symbol table attached.
HrcNode_ptr HreltlDiscretizer_discretize(HreltlDiscretizer_ptr self);

// A relation over derivatives reads the other terms at the start of each
// evolution (der(x) = v gives next(x) - x = v * delta_time), which is the
// flow only while they keep their value. With the rates kept, every
// continuous variable such a term reads keeps its value over each
// evolution: the discrete model then has only runs of the specification,
// but not all of them. Off by default.
void HreltlDiscretizer_keep_read_rates(HreltlDiscretizer_ptr self);
// Whether the last discretisation kept a variable so.
bool HreltlDiscretizer_kept_read_rates(HreltlDiscretizer_ptr self);
// Why a check over such a model cannot show that no run exists (the text
// completes "... could not decide whether there is a run ...: ").
extern const char* const HreltlDiscretizer_kept_rates_reason;

// The name of a relation: the printed relation, line breaks as blanks and
// double quotes dropped, between double quotes.
node_ptr HreltlDiscretizer_predicate_name(MarvoEnv_ptr env, node_ptr relation);

using HreltlDiscretizerGuard = teld::Owned<HreltlDiscretizer_destroy>;

#endif
