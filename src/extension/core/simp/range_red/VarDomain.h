// Variable domains: the values a variable or an expression of a model can
// take, as far as range extraction finds, with integer and word values kept
// as sorted disjoint intervals beside the other values as literals; a
// domain may be undefined (every value of the type). Intervals of bounds
// and the iterator over a domain's intervals and values.
#ifndef TELD_EXTENSION_CORE_SIMP_RANGE_RED_VARDOMAIN_H
#define TELD_EXTENSION_CORE_SIMP_RANGE_RED_VARDOMAIN_H

#include <cstdint>
#include <cstdio>
#include <map>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

typedef struct RRInterval_TAG* RRInterval_ptr;
typedef struct VarDomain_TAG* VarDomain_ptr;

// ---- Intervals --------------------------------------------------------------------
// Bounds are hash-consed NUMBER, NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD
// nodes of one kind (and width), low <= high; the interval owns neither.
RRInterval_ptr RRInterval_create(MarvoEnv_ptr env, node_ptr low, node_ptr high);
RRInterval_ptr RRInterval_copy(RRInterval_ptr self);
void RRInterval_destroy(RRInterval_ptr self);
node_ptr RRInterval_get_low_bound(RRInterval_ptr self);
node_ptr RRInterval_get_high_bound(RRInterval_ptr self);
void RRInterval_set_low_bound(RRInterval_ptr self, node_ptr low);
void RRInterval_set_high_bound(RRInterval_ptr self, node_ptr high);
void RRInterval_set_values(RRInterval_ptr self, node_ptr low, node_ptr high);

// -1, 0 or 1 in the order of x's kind: integers by value, unsigned words by
// unsigned value, signed words by two's-complement value.
int RRInterval_compare(node_ptr x, node_ptr y);
bool RRInterval_is_taking_place_before(RRInterval_ptr a, RRInterval_ptr b);  // a.high < b.low
bool RRInterval_is_low_bound_le(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_low_bound_lt(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_low_bound_le_high_bound(RRInterval_ptr a, RRInterval_ptr b);  // a.low <= b.high
bool RRInterval_is_high_bound_le(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_high_bound_lt(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_during(RRInterval_ptr a, RRInterval_ptr b);  // a inside b
bool RRInterval_is_equal_to(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_point(RRInterval_ptr a);
// a.low <= b.high + 1, on the values (no wrap-around).
bool RRInterval_is_mergeable(RRInterval_ptr a, RRInterval_ptr b);
// The bound plus 2 (words modulo 2^width).
node_ptr RRInterval_increment_bound_by_2(MarvoEnv_ptr env, node_ptr bound);
// The number of values: a NUMBER for integers; for unsigned words of width
// w a word of width w, or w + 1 when all 2^w values are in; for signed
// words a signed word of width w + 2 (a point: the word 1 of width w).
node_ptr RRInterval_compute_width(RRInterval_ptr self);

// ---- Domains -----------------------------------------------------------------------
VarDomain_ptr VarDomain_create(MarvoEnv_ptr env);
VarDomain_ptr VarDomain_copy(VarDomain_ptr self);
void VarDomain_destroy(VarDomain_ptr self);
bool VarDomain_is_empty(VarDomain_ptr self);
bool VarDomain_is_singleton(VarDomain_ptr self);
bool VarDomain_is_undef(VarDomain_ptr self);
// True when the domain was defined.
bool VarDomain_set_undef(VarDomain_ptr self);
// The values from low to high (a literal when low is not numeric; a word
// interval with low > high wraps around). True when the domain grew. Bounds
// of different kinds or widths are an error report of the call.
bool VarDomain_add_interval(VarDomain_ptr self, node_ptr low, node_ptr high);
// A range l..h adds [l, h]; any other node the one value.
bool VarDomain_add_value(VarDomain_ptr self, node_ptr value);
bool VarDomain_add_values(VarDomain_ptr self, Set_t values);
// Whether every value of other is a value of self.
bool VarDomain_contains(VarDomain_ptr self, VarDomain_ptr other);
// self becomes self | other; true when it changed.
bool VarDomain_union(VarDomain_ptr self, VarDomain_ptr other);
// self becomes self & other (an undefined other changes nothing).
void VarDomain_intersection(VarDomain_ptr self, VarDomain_ptr other);
// Bits to encode the values: -1 undefined, 0 empty. A count beyond 64 bits
// makes the domain undefined.
int VarDomain_compute_width(VarDomain_ptr self);
// "VarDomain (width:%i): { 1..3, 5, a }", without a newline.
void VarDomain_print(VarDomain_ptr self, std::FILE* file);
// An enumeration of the values (integer intervals expanded), a word type
// of the bounds' width for word domains; null when undefined.
SymbType_ptr VarDomain_get_symb_type(VarDomain_ptr self);

// ---- Iteration ---------------------------------------------------------------------
// The intervals first, then the literals; inside an interval, its values.
typedef std::map<node_ptr, RRInterval_ptr, bool (*)(node_ptr, node_ptr)> VarDomainIntervals;
struct VDIter {
  int mode;                               // 0 on the intervals, 1 on the literals
  VarDomainIntervals::iterator interval;  // the current interval (mode 0)
  std::int64_t value;                     // offset of the current value; -1 once exhausted
  Set_t literals;                         // the domain's literals
  Set_Iterator_t literal;                 // the current literal (mode 1)
  VarDomain_ptr domain;                   // the domain walked
};
void VarDomain_first(VarDomain_ptr self, VDIter* iter);
bool VDIter_is_valid_interval(VDIter* iter);
void VDIter_next_interval(VDIter* iter);
void VDIter_interval(VDIter* iter, RRInterval_ptr* interval, node_ptr* literal);
// 1 for a literal; 2^64 - 1 when the count does not fit.
std::uint64_t VDIter_interval_size(VDIter* iter);
void VDIter_restart_value(VDIter* iter);
bool VDIter_is_valid_value(VDIter* iter);
void VDIter_next_value(VDIter* iter);
node_ptr VDIter_interval_value(VDIter* iter);

#endif
