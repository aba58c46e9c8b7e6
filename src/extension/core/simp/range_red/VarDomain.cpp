// Variable domains and their intervals. Bounds are read as numbers (the
// value of an integer, the unsigned or two's-complement value of a word)
// and every operation works on those numbers in 128 bits, so that no sum
// or count near the end of a word's range wraps around; the bounds stored
// are hash-consed nodes rebuilt from the numbers.
#include "extension/core/simp/range_red/VarDomain.h"

#include "extension/core/simp/range_red/RRBound.h"

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/opt/opt.h"

// The bounds are borrowed: both nodes belong to the node manager, so copying an interval copies
// two pointers and destroying it frees neither node.
struct RRInterval_TAG {
  EnvObject_TAG parent;
  node_ptr low;   // not owned
  node_ptr high;  // not owned, of low's kind and width
};

struct VarDomain_TAG {
  // The base has to stay the first member: the finalizer gets an Object_ptr and casts it straight
  // back to the whole struct.
  EnvObject_TAG parent;
  // Keyed by each interval's low bound, ascending; disjoint, and no two
  // mergeable: a value of neither lies between consecutive ones.
  VarDomainIntervals* intervals;
  Set_t literals;  // the other values, in insertion order
  bool undef;      // every value of the type; intervals and literals are ignored
};

namespace {

typedef RRValue Value;
typedef RRBound Bound;

bool is_numeric(node_ptr n) { return rr_is_numeric(n); }

// Expects a numeric node; an integer is never too wide. Callers test this before bound_of, which
// stops on a word that wide.
bool is_too_wide(node_ptr n) {
  return node_get_type(n) != NUMBER && WordNumber_get_width(WORD_NUMBER(car(n))) > RR_WIDEST_WORD;
}

// For nodes already known to be numeric and narrow enough: a failed read here is treated as a
// programming error, not as an answer.
Bound bound_of(node_ptr n) {
  Bound b;
  if (!rr_bound_read(n, &b)) error_unreachable_code();
  return b;
}
Value min_of(const Bound& b) { return rr_bound_min(b); }
Value max_of(const Bound& b) { return rr_bound_max(b); }
// The third field of the bound is left 0 because rr_bound_node takes only the kind and width from
// it and the number from v.
node_ptr node_of(MarvoEnv_ptr env, int kind, int width, Value v) {
  return rr_bound_node(env, Bound{kind, width, 0}, v);
}
node_ptr node_like(MarvoEnv_ptr env, const Bound& b, Value v) { return node_of(env, b.kind, b.width, v); }

int compare_values(Value a, Value b) { return a < b ? -1 : a > b ? 1 : 0; }

// The order of the interval map. It compares the numbers behind the nodes, not the pointers, so
// iteration runs in ascending value order, and two nodes of equal value are the same key.
bool bound_less(node_ptr a, node_ptr b) { return RRInterval_compare(a, b) < 0; }

MarvoEnv_ptr env_of(VarDomain_ptr self) { return ENV_OBJ_GET_ENV(self); }
MarvoEnv_ptr env_of(RRInterval_ptr self) { return ENV_OBJ_GET_ENV(self); }

void rr_interval_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<RRInterval_ptr>(object);
  self->low = Nil;
  self->high = Nil;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Leaves a usable empty domain, with a fresh literal set in place of the released one. That is why
// the finalizer releases the literals once more after calling it, and why code that replaces them
// afterwards must release the empty set first.
void var_domain_clear(VarDomain_ptr self) {
  for (auto& entry : *self->intervals) RRInterval_destroy(entry.second);
  self->intervals->clear();
  Set_ReleaseSet(self->literals);
  self->literals = Set_MakeEmpty();
}

void var_domain_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<VarDomain_ptr>(object);
  var_domain_clear(self);
  Set_ReleaseSet(self->literals);
  delete self->intervals;
  self->undef = false;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// The intervals of a domain as numbers, ascending.
struct Span {
  Value low, high;
};
// Copies the numbers out, so the result stays valid when the intervals it came from are destroyed
// or replaced. VarDomain_intersection depends on this.
std::vector<Span> spans_of(VarDomain_ptr self) {
  std::vector<Span> out;
  for (auto& entry : *self->intervals) {
    out.push_back({bound_of(entry.second->low).value, bound_of(entry.second->high).value});
  }
  return out;
}

bool verbose_gt(MarvoEnv_ptr env, int level) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), level); }

// Inserts [low, high] (numbers of the bound b's kind), merging every
// stored interval it overlaps or adjoins; false when it was covered.
bool var_domain_insert(VarDomain_ptr self, const Bound& b, Value low, Value high) {
  MarvoEnv_ptr env = env_of(self);
  std::vector<VarDomainIntervals::iterator> absorbed;
  // One pass is enough. Absorbing a stored interval widens [low, high] only to that interval's own
  // ends, and no other stored interval touches those. With 1..3 and 7..9 stored, adding 4..6
  // absorbs both and gives 1..9; with 1..3 and 6..9 stored, adding 4 gives 1..4 and leaves 6..9
  // alone.
  for (auto it = self->intervals->begin(); it != self->intervals->end(); ++it) {
    const Value l = bound_of(it->second->low).value;
    const Value h = bound_of(it->second->high).value;
    // Nothing has been changed when this returns: absorbed intervals are only noted during the
    // loop. It cannot fire after one was noted either, since the stored interval would then have
    // to contain another stored one.
    if (l <= low && high <= h) return false;
    // Overlapping, or with no value between the two.
    if (l <= high + 1 && low <= h + 1) {
      absorbed.push_back(it);
      if (l < low) low = l;
      if (h > high) high = h;
    }
  }
  // Erasing one map entry leaves the iterators to the others valid, so the noted entries can go
  // one by one. They must go before the merged interval is stored: it may start at the same low
  // bound as one of them, and emplace would then keep the old entry.
  for (auto it : absorbed) {
    RRInterval_destroy(it->second);
    self->intervals->erase(it);
  }
  node_ptr l = node_like(env, b, low);
  node_ptr h = node_like(env, b, high);
  if (verbose_gt(env, 10)) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    // A temporary node made only for the message and freed right after it.
    node_ptr range = NodeMgr_new_node(nodes, TWODOTS, l, h);
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "VarDomain: adding interval '%N'\n", range);
    NodeMgr_free_node(nodes, range);
  }
  self->intervals->emplace(l, RRInterval_create(env, l, h));
  return true;
}

}  // namespace

// ---- Intervals ------------------------------------------------------------------------------

RRInterval_ptr RRInterval_create(MarvoEnv_ptr env, node_ptr low, node_ptr high) {
  // No check is made here: the caller passes bounds of one kind and width with low not above high.
  auto self = static_cast<RRInterval_ptr>(MMalloc(sizeof(RRInterval_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = rr_interval_finalize;
  self->low = low;
  self->high = high;
  return self;
}
RRInterval_ptr RRInterval_copy(RRInterval_ptr self) { return RRInterval_create(env_of(self), self->low, self->high); }
void RRInterval_destroy(RRInterval_ptr self) { Object_destroy(OBJECT(self), nullptr); }
node_ptr RRInterval_get_low_bound(RRInterval_ptr self) { return self->low; }
node_ptr RRInterval_get_high_bound(RRInterval_ptr self) { return self->high; }
// The map of a domain is keyed by the low bound and does not follow this change, so an interval
// still held by a domain must keep its low bound.
void RRInterval_set_low_bound(RRInterval_ptr self, node_ptr low) { self->low = low; }
void RRInterval_set_high_bound(RRInterval_ptr self, node_ptr high) { self->high = high; }
void RRInterval_set_values(RRInterval_ptr self, node_ptr low, node_ptr high) {
  self->low = low;
  self->high = high;
}

// Compares plain numbers without looking at the kinds, so the result means something only for two
// bounds of the same kind and width.
int RRInterval_compare(node_ptr x, node_ptr y) { return compare_values(bound_of(x).value, bound_of(y).value); }

// Strict: intervals that share an end value are not before each other, while adjoining ones such
// as 1..3 and 4..6 are.
bool RRInterval_is_taking_place_before(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->low) < 0;
}
bool RRInterval_is_low_bound_le(RRInterval_ptr a, RRInterval_ptr b) { return RRInterval_compare(a->low, b->low) <= 0; }
bool RRInterval_is_low_bound_lt(RRInterval_ptr a, RRInterval_ptr b) { return RRInterval_compare(a->low, b->low) < 0; }
bool RRInterval_is_low_bound_le_high_bound(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->high) <= 0;
}
bool RRInterval_is_high_bound_le(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->high) <= 0;
}
bool RRInterval_is_high_bound_lt(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->high, b->high) < 0;
}
bool RRInterval_is_during(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(b->low, a->low) <= 0 && RRInterval_compare(a->high, b->high) <= 0;
}
bool RRInterval_is_equal_to(RRInterval_ptr a, RRInterval_ptr b) {
  return RRInterval_compare(a->low, b->low) == 0 && RRInterval_compare(a->high, b->high) == 0;
}
bool RRInterval_is_point(RRInterval_ptr a) { return RRInterval_compare(a->low, a->high) == 0; }
// Tests one side only, so it tells whether the two can be joined when b does not start after a.
// With b = 1..3, a = 4..6 gives 4 - 3 = 1 and is mergeable, a = 5..6 gives 2 and is not. An a
// lying wholly below b also answers true, whatever the gap.
bool RRInterval_is_mergeable(RRInterval_ptr a, RRInterval_ptr b) {
  return bound_of(a->low).value - bound_of(b->high).value < 2;
}

// The sum is made in full width and reduced when the node is built: for words of 3 bits, unsigned
// 7 becomes 9 mod 8 = 1, and signed 3 becomes the pattern of 5, which reads as -3.
node_ptr RRInterval_increment_bound_by_2(MarvoEnv_ptr env, node_ptr bound) {
  const Bound b = bound_of(bound);
  return node_like(env, b, b.value + 2);
}

node_ptr RRInterval_compute_width(RRInterval_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  const Bound l = bound_of(self->low);
  const Bound h = bound_of(self->high);
  const Value count = h.value - l.value + 1;
  if (l.kind == NUMBER) return node_of(env, NUMBER, 0, count);
  if (count == 1) return node_of(env, l.kind, l.width, 1);
  if (l.kind == NUMBER_UNSIGNED_WORD) {
    // All 2^w values need one more bit.
    const bool all = count == (static_cast<Value>(1) << l.width);
    return node_of(env, l.kind, all ? l.width + 1 : l.width, count);
  }
  // The count can reach 2^w, and a signed word of w + 1 bits ends at 2^w - 1, hence two more bits.
  // For w = 3 the interval -4..3 has 8 values: 4 signed bits stop at 7, 5 bits reach 15.
  return node_of(env, l.kind, l.width + 2, count);
}

// ---- Domains ----------------------------------------------------------------------------------

VarDomain_ptr VarDomain_create(MarvoEnv_ptr env) {
  auto self = static_cast<VarDomain_ptr>(MMalloc(sizeof(VarDomain_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = var_domain_finalize;
  // The struct comes from MMalloc, which runs no constructors, so the map is a separate heap
  // object; the finalizer deletes it.
  self->intervals = new VarDomainIntervals(bound_less);
  self->literals = Set_MakeEmpty();
  self->undef = false;
  return self;
}

VarDomain_ptr VarDomain_copy(VarDomain_ptr self) {
  VarDomain_ptr copy = VarDomain_create(env_of(self));
  for (auto& entry : *self->intervals) copy->intervals->emplace(entry.first, RRInterval_copy(entry.second));
  Set_ReleaseSet(copy->literals);
  copy->literals = Set_Copy(self->literals);
  copy->undef = self->undef;
  return copy;
}

void VarDomain_destroy(VarDomain_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// An undefined domain also has no intervals and no literals, so the flag must be tested first: it
// stands for every value, not for none.
bool VarDomain_is_empty(VarDomain_ptr self) {
  return !self->undef && Set_IsEmpty(self->literals) && self->intervals->empty();
}

// Either one point interval and no literal, or one literal and no interval. An undefined domain is
// never a singleton.
bool VarDomain_is_singleton(VarDomain_ptr self) {
  if (self->undef) return false;
  if (Set_IsEmpty(self->literals)) {
    return self->intervals->size() == 1 && RRInterval_is_point(self->intervals->begin()->second);
  }
  return Set_GiveCardinality(self->literals) == 1 && self->intervals->empty();
}

bool VarDomain_is_undef(VarDomain_ptr self) { return self->undef; }

// Drops the stored values as well, so code that walks an undefined domain finds nothing there;
// callers that care must ask VarDomain_is_undef first.
bool VarDomain_set_undef(VarDomain_ptr self) {
  if (self->undef) return false;
  var_domain_clear(self);
  self->undef = true;
  return true;
}

bool VarDomain_add_interval(VarDomain_ptr self, node_ptr low, node_ptr high) {
  MarvoEnv_ptr env = env_of(self);
  // An undefined domain already holds every value, so nothing can make it grow.
  if (self->undef) return false;
  // Only low decides that this is a literal; high is not looked at then.
  if (!is_numeric(low)) {
    if (verbose_gt(env, 10)) {
      Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "VarDomain: adding literal '%N'\n", low);
    }
    if (Set_IsMember(self->literals, low)) return false;
    self->literals = Set_AddMember(self->literals, low);
    return true;
  }
  if (!is_numeric(high)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "VarDomain: the bounds of an interval are of different kinds");
  }
  // The values of such a word cannot be handled as numbers here, so the whole domain gives up its
  // precision and becomes undefined, including what it held before.
  if (is_too_wide(low) || is_too_wide(high)) return VarDomain_set_undef(self);
  const Bound l = bound_of(low);
  const Bound h = bound_of(high);
  bool same = l.kind == h.kind && l.width == h.width;
  // The first stored interval can speak for all of them, because this check lets only one kind and
  // width into a domain.
  if (same && !self->intervals->empty()) {
    const Bound stored = bound_of(self->intervals->begin()->first);
    same = stored.kind == l.kind && stored.width == l.width;
  }
  // Numbers of two kinds have no common order: the call is wrong.
  if (!same) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "VarDomain: the bounds of an interval are of different kinds");
  }
  if (l.value > h.value) {
    // A word interval wraps around its end of range; an integer one holds
    // nothing.
    if (l.kind == NUMBER) return false;
    // For unsigned words of 3 bits, 6..1 becomes 6..7 and 0..1; signed 3..-3 becomes 3..3 and
    // -4..-3. Both inserts run before the results are combined, since a short-circuit would lose
    // the lower part when the upper one grew the domain.
    const bool upper = var_domain_insert(self, l, l.value, max_of(l));
    const bool lower = var_domain_insert(self, l, min_of(l), h.value);
    return upper || lower;
  }
  return var_domain_insert(self, l, l.value, h.value);
}

bool VarDomain_add_value(VarDomain_ptr self, node_ptr value) {
  // Nil is excluded before its type is read; it then goes on as a plain value and ends up among
  // the literals.
  if (value != Nil && node_get_type(value) == TWODOTS) return VarDomain_add_interval(self, car(value), cdr(value));
  return VarDomain_add_interval(self, value, value);
}

bool VarDomain_add_values(VarDomain_ptr self, Set_t values) {
  bool grew = false;
  Set_Iterator_t it;
  SET_FOREACH(values, it) {
    // The call stands to the left of the or, so that every value is added even once the domain is
    // known to have grown.
    grew = VarDomain_add_value(self, static_cast<node_ptr>(Set_GetMember(values, it))) || grew;
  }
  return grew;
}

// With itself or with an undefined self the answer is immediate. An undefined other fits only in
// an undefined self, and an empty other fits in any domain.
bool VarDomain_contains(VarDomain_ptr self, VarDomain_ptr other) {
  if (self == other || self->undef) return true;
  if (other->undef) return false;
  if (!Set_Contains(self->literals, other->literals)) return false;
  const std::vector<Span> mine = spans_of(self);
  for (const Span& s : spans_of(other)) {
    bool inside = false;
    // Looking for a single enclosing interval is enough because adjoining intervals are always
    // merged: values 1 to 5 are stored as 1..5, never as 1..3 and 4..5, so 2..4 cannot straddle
    // two stored intervals.
    for (const Span& m : mine) inside = inside || (m.low <= s.low && s.high <= m.high);
    if (!inside) return false;
  }
  return true;
}

bool VarDomain_union(VarDomain_ptr self, VarDomain_ptr other) {
  // Besides saving work, this keeps the loops below from inserting into the very map and set they
  // walk.
  if (self == other) return false;
  if (other->undef) return VarDomain_set_undef(self);
  bool grew = false;
  for (auto& entry : *other->intervals) {
    grew = VarDomain_add_interval(self, entry.second->low, entry.second->high) || grew;
  }
  Set_Iterator_t it;
  SET_FOREACH(other->literals, it) {
    auto v = static_cast<node_ptr>(Set_GetMember(other->literals, it));
    grew = VarDomain_add_interval(self, v, v) || grew;
  }
  return grew;
}

void VarDomain_intersection(VarDomain_ptr self, VarDomain_ptr other) {
  if (other->undef || self == other) return;
  // Every value intersected with other is just other, so self becomes a deep copy with intervals
  // of its own.
  if (self->undef) {
    self->undef = false;
    var_domain_clear(self);
    for (auto& entry : *other->intervals) self->intervals->emplace(entry.first, RRInterval_copy(entry.second));
    Set_ReleaseSet(self->literals);
    self->literals = Set_Copy(other->literals);
    return;
  }
  Set_t kept = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(self->literals, it) {
    auto v = static_cast<node_ptr>(Set_GetMember(self->literals, it));
    if (Set_IsMember(other->literals, v)) kept = Set_AddMember(kept, v);
  }
  Set_ReleaseSet(self->literals);
  self->literals = kept;
  if (self->intervals->empty()) return;
  // The kind and the numbers of both sides are taken before the intervals are destroyed, as the
  // result is rebuilt from them in the same map.
  const Bound kind = bound_of(self->intervals->begin()->second->low);
  const std::vector<Span> mine = spans_of(self);
  const std::vector<Span> theirs = spans_of(other);
  for (auto& entry : *self->intervals) RRInterval_destroy(entry.second);
  self->intervals->clear();
  // The overlaps of two sorted lists of disjoint, non-adjoining intervals
  // are themselves such a list.
  std::size_t i = 0, j = 0;
  while (i < mine.size() && j < theirs.size()) {
    const Value low = mine[i].low > theirs[j].low ? mine[i].low : theirs[j].low;
    const Value high = mine[i].high < theirs[j].high ? mine[i].high : theirs[j].high;
    if (low <= high) var_domain_insert(self, kind, low, high);
    // The interval that ends first can overlap nothing further on the other side, so that side
    // moves on. With 1..5, 8..9 against 4..8: overlap 4..5, then 5 < 8 moves the first list on,
    // overlap 8..8, and 9 is not below 8, so the second list ends. The result is 4..5 and 8.
    if (mine[i].high < theirs[j].high) {
      ++i;
    } else {
      ++j;
    }
  }
}

int VarDomain_compute_width(VarDomain_ptr self) {
  if (self->undef) return -1;
  if (VarDomain_is_empty(self)) return 0;
  Value count = Set_GiveCardinality(self->literals);
  for (const Span& s : spans_of(self)) count += s.high - s.low + 1;
  // A count that 64 bits cannot hold says nothing useful about the values.
  if (count > static_cast<Value>(UINT64_MAX)) {
    VarDomain_set_undef(self);
    return -1;
  }
  int bits = 0;
  // Counts the bits of the greatest index, count - 1: 5 values give 4, which is 100 in binary, so
  // 3 bits; 4 values give 3, so 2 bits. A single value gives no bits here and is raised to 1.
  for (Value c = count - 1; c > 0; c >>= 1) ++bits;
  return bits < 1 ? 1 : bits;
}

void VarDomain_print(VarDomain_ptr self, std::FILE* file) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env_of(self));
  // Computing the width may turn the domain undefined, so printing can change it. The flag is
  // therefore read only in the next call, after the width is known.
  std::fprintf(file, "VarDomain (width:%i", VarDomain_compute_width(self));
  std::fprintf(file, "%s): { ", self->undef ? ", UNDEF" : "");
  bool first = true;
  if (!self->undef) {
    for (auto& entry : *self->intervals) {
      if (!first) std::fprintf(file, ", ");
      first = false;
      print_node(printer, file, entry.second->low);
      // Comparing pointers is enough to recognise a point, because equal bounds are the same
      // hash-consed node.
      if (entry.second->low != entry.second->high) {
        std::fprintf(file, "..");
        print_node(printer, file, entry.second->high);
      }
    }
    Set_Iterator_t it;
    SET_FOREACH(self->literals, it) {
      if (!first) std::fprintf(file, ", ");
      first = false;
      print_node(printer, file, static_cast<node_ptr>(Set_GetMember(self->literals, it)));
    }
  }
  std::fprintf(file, " }");
}

SymbType_ptr VarDomain_get_symb_type(VarDomain_ptr self) {
  if (self->undef) return nullptr;
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (!self->intervals->empty()) {
    // One interval tells the type for all, as a domain never mixes kinds or widths.
    const Bound b = bound_of(self->intervals->begin()->second->low);
    // Words keep their type: an enumeration of word constants is no type
    // of the language.
    if (b.kind != NUMBER) {
      return SymbType_create(env, b.kind == NUMBER_UNSIGNED_WORD ? TAG_UNSIGNED_WORD : TAG_SIGNED_WORD,
                             NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(b.width), Nil));
    }
  }
  // The literals last, in their order; the numbers before them from the
  // greatest down.
  std::vector<node_ptr> literals;
  Set_Iterator_t it;
  SET_FOREACH(self->literals, it) literals.push_back(static_cast<node_ptr>(Set_GetMember(self->literals, it)));
  node_ptr list = Nil;
  for (auto l = literals.rbegin(); l != literals.rend(); ++l) list = NodeMgr_find_node(nodes, CONS, *l, list);
  // Each number is put in front of the list, so the ascending walk leaves it descending: 1..3 with
  // literal a gives 3, 2, 1, a. Every value gets its own node, so the cost grows with the number
  // of values and not with that of the intervals.
  for (const Span& s : spans_of(self)) {
    for (Value v = s.low; v <= s.high; ++v) list = NodeMgr_find_node(nodes, CONS, node_of(env, NUMBER, 0, v), list);
  }
  return SymbType_create(env, TAG_ENUM, list);
}

// ---- Iteration --------------------------------------------------------------------------------

void VarDomain_first(VarDomain_ptr self, VDIter* iter) {
  // The iterator keeps positions inside the domain's own map and literal set, so the domain must
  // outlive the walk and must not change during it. The literal position is set already, ready for
  // the switch from intervals to literals.
  iter->domain = self;
  iter->interval = self->intervals->begin();
  iter->value = 0;
  iter->literals = self->literals;
  iter->literal = Set_GetFirstIter(self->literals);
  iter->mode = self->intervals->empty() ? 1 : 0;
}

bool VDIter_is_valid_interval(VDIter* iter) {
  // On an empty or undefined domain the walk starts in literal mode at the end of the set, so this
  // is false from the start.
  if (iter->mode == 0) return iter->interval != iter->domain->intervals->end();
  return !Set_IsEndIter(iter->literal);
}

void VDIter_next_interval(VDIter* iter) {
  iter->value = 0;
  if (iter->mode == 0) {
    ++iter->interval;
    // The mode changes as soon as the last interval is passed, so that the next validity test
    // looks at the first literal.
    if (iter->interval == iter->domain->intervals->end()) iter->mode = 1;
  } else {
    iter->literal = Set_GetNextIter(iter->literal);
  }
}

void VDIter_interval(VDIter* iter, RRInterval_ptr* interval, node_ptr* literal) {
  if (iter->mode == 0) {
    *interval = iter->interval->second;
    *literal = Nil;
  } else {
    *interval = nullptr;
    *literal = static_cast<node_ptr>(Set_GetMember(iter->literals, iter->literal));
  }
}

std::uint64_t VDIter_interval_size(VDIter* iter) {
  if (iter->mode == 1) return 1;
  const Value count = bound_of(iter->interval->second->high).value - bound_of(iter->interval->second->low).value + 1;
  return count > static_cast<Value>(UINT64_MAX) ? UINT64_MAX : static_cast<std::uint64_t>(count);
}

// Rewinds inside the current interval or literal only, also after its values were exhausted.
void VDIter_restart_value(VDIter* iter) { iter->value = 0; }

bool VDIter_is_valid_value(VDIter* iter) {
  if (!VDIter_is_valid_interval(iter) || iter->value == -1) return false;
  return iter->mode == 1 || static_cast<std::uint64_t>(iter->value) < VDIter_interval_size(iter);
}

void VDIter_next_value(VDIter* iter) {
  if (iter->mode == 1) {
    iter->value = -1;
    return;
  }
  // An exhausted offset of -1 would step to 0 and start the interval again, so
  // VDIter_is_valid_value has to be asked between steps.
  ++iter->value;
  if (static_cast<std::uint64_t>(iter->value) >= VDIter_interval_size(iter)) iter->value = -1;
}

// For a valid position only: the offset is added to the low bound unchecked, and the -1 of an
// exhausted interval would give a value below it. Offset 0 and points return the stored node
// without building one.
node_ptr VDIter_interval_value(VDIter* iter) {
  if (iter->mode == 1) return static_cast<node_ptr>(Set_GetMember(iter->literals, iter->literal));
  RRInterval_ptr i = iter->interval->second;
  if (iter->value == 0 || i->low == i->high) return i->low;
  const Bound b = bound_of(i->low);
  return node_like(ENV_OBJ_GET_ENV(iter->domain), b, b.value + iter->value);
}

// ---- Bounds as numbers ------------------------------------------------------------------------

bool rr_is_numeric(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}

// On failure, for a node that is not numeric or a word that is too wide, out is left untouched. An
// integer gets width 0.
bool rr_bound_read(node_ptr n, RRBound* out) {
  if (!rr_is_numeric(n)) return false;
  const int k = node_get_type(n);
  if (k == NUMBER) {
    *out = {k, 0, static_cast<RRValue>(node_get_int(n))};
    return true;
  }
  WordNumber_ptr w = WORD_NUMBER(car(n));
  const int width = WordNumber_get_width(w);
  if (width > RR_WIDEST_WORD) return false;
  // The same bits give different numbers by kind: 101 in 3 bits is 5 unsigned and -3 signed. This
  // is what makes one plain comparison serve both orders.
  const RRValue v = k == NUMBER_UNSIGNED_WORD ? static_cast<RRValue>(WordNumber_get_unsigned_value(w))
                                              : static_cast<RRValue>(WordNumber_get_signed_value(w));
  *out = {k, width, v};
  return true;
}

RRValue rr_bound_min(const RRBound& b) {
  if (b.kind == NUMBER_UNSIGNED_WORD) return 0;
  if (b.kind == NUMBER_SIGNED_WORD) return -(static_cast<RRValue>(1) << (b.width - 1));
  // Integers are bounded by the 32-bit int range, whatever the width field says.
  return static_cast<RRValue>(INT32_MIN);
}

RRValue rr_bound_max(const RRBound& b) {
  if (b.kind == NUMBER_UNSIGNED_WORD) return (static_cast<RRValue>(1) << b.width) - 1;
  if (b.kind == NUMBER_SIGNED_WORD) return (static_cast<RRValue>(1) << (b.width - 1)) - 1;
  return static_cast<RRValue>(INT32_MAX);
}

node_ptr rr_bound_node(MarvoEnv_ptr env, const RRBound& b, RRValue v) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (b.kind == NUMBER) return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(static_cast<int>(v)), Nil);
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  const RRValue modulus = static_cast<RRValue>(1) << b.width;
  RRValue m = v % modulus;
  // The remainder keeps the sign of v, so a negative number is shifted up into its
  // two's-complement pattern: -3 in 3 bits stays -3 after the remainder and becomes 5, which is
  // 101.
  if (m < 0) m += modulus;
  WordNumber_ptr w = nullptr;
  if (m <= static_cast<RRValue>(UINT64_MAX)) {
    w = WordNumberMgr_integer_to_word_number(words, static_cast<std::uint64_t>(m), b.width);
  } else {
    // The count of all 2^64 values of a 64-bit word, one bit wider.
    std::string digits;
    for (RRValue x = m; x > 0; x /= 10)
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
    // The integer constructor used above takes at most 64 bits, so a larger number goes through
    // its decimal digits, produced from the last one backwards.
    w = WordNumberMgr_sized_string_to_word_number(words, digits.c_str(), 10, b.width);
  }
  return NodeMgr_find_node(nodes, b.kind, reinterpret_cast<node_ptr>(w), Nil);
}
