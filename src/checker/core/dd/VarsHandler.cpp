// Blocks of consecutive variable levels handed out to the encodings:
// physical blocks are fixed groups of the package's group tree, logical
// blocks nest inside them; both follow the order after reordering.
#include "checker/core/dd/VarsHandler.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

struct GroupInfo_TAG {
  std::uint64_t id;
  int first;  // -1 with last once the block is gone
  int last;
};

namespace {

struct VarsGroup {
  int first;
  int last;
  int index;  // the variable at the first level when the block was made
  int chunk;
  MtrNode* block;                    // null for a logical block
  std::vector<GroupInfo_ptr> users;  // increasing identifiers
  VarsGroup* parent;
  std::vector<VarsGroup*> nested;  // increasing first levels
};

typedef std::vector<VarsGroup*> Groups;
// The top-level list: groups are dissolved and released in the order they
// were made, so mostly from its front, which a vector moved up by the
// whole list each time (n * n for a layer of n groups). The helpers that
// walk a list take either kind.
typedef std::deque<VarsGroup*> TopGroups;

enum class Found { kExact, kDisjoint, kCrossing, kDifferentChunk, kInside };

bool invalid(GroupInfo_ptr h) { return h->first == -1 && h->last == -1; }

}  // namespace

// Whether the top-level groups are known to follow each other without
// overlap (each ends before the next begins, none of negative size): then
// their first and last levels both increase and the top-level list can be
// searched by bisection. Reservations at the end of the order keep it so;
// releases, dissolutions and reorderings make it unknown until checked.
enum class TopOrder { kUnknown, kOrdered, kOverlapping };

struct VarsHandler_TAG {
  DDMgr_ptr dd;
  TopGroups groups;  // top level, increasing first levels
  std::uint64_t next_id;
  TopOrder top_order;  // what is known of the top-level groups' ranges
  // The manager's count of order changes when the levels were last brought
  // in step: while it stays, every group's first level is still the level
  // of its index (a group made since took its levels from the same order),
  // so an update would move nothing and is skipped. A sequence of
  // dissolutions then costs one walk over the groups, not one per group.
  std::uint64_t levels_at;
};

namespace {

MarvoEnv_ptr env_of(VarsHandler_ptr self) { return DDMgr_get_environment(self->dd); }

bool verbose_above(VarsHandler_ptr self, int level) {
  auto opts = MarvoEnv_get_opts_handler(env_of(self));
  return opts != nullptr && opt_verbose_level_gt(opts, level);
}

// Whether a group ends before the next one begins.
bool apart(const VarsGroup* a, const VarsGroup* b) { return a->last < b->first; }

bool well_sized(const VarsGroup* g) { return g->first <= g->last + 1; }

// Whether the top-level groups follow each other without overlap, checked
// once after a change that may have broken it.
bool top_ordered(VarsHandler_ptr self) {
  if (self->top_order == TopOrder::kUnknown) {
    const TopGroups& list = self->groups;
    bool ordered = list.empty() || well_sized(list.front());
    for (std::size_t i = 1; ordered && i < list.size(); i++) {
      ordered = well_sized(list[i]) && apart(list[i - 1], list[i]);
    }
    self->top_order = ordered ? TopOrder::kOrdered : TopOrder::kOverlapping;
  }
  return self->top_order == TopOrder::kOrdered;
}

// The position of the first top-level group that ends at or after level:
// every group before it ends below level. Position 0 unless the groups
// are ordered, when their last levels increase.
std::size_t first_reaching(VarsHandler_ptr self, int level) {
  if (!top_ordered(self)) return 0;
  auto at = std::partition_point(self->groups.begin(), self->groups.end(),
                                 [level](const VarsGroup* g) { return g->last < level; });
  return static_cast<std::size_t>(at - self->groups.begin());
}

// Where the range first..last with chunk stands among the groups of list
// from position from (the groups before it are disjoint from the range);
// ordered says that the groups follow each other without overlap, so that
// the first group beginning after the (non-empty) range ends the search.
template <class List>
Found search(const List& list, std::size_t from, bool ordered, int first, int last, int chunk, VarsGroup** found) {
  *found = nullptr;
  for (std::size_t i = from; i < list.size(); i++) {
    VarsGroup* g = list[i];
    if (ordered && g->first > last) break;
    for (;;) {
      if (first == g->first && last == g->last && chunk == g->chunk) {
        *found = g;
        return Found::kExact;
      }
      if (last < g->first || first > g->last) break;  // disjoint: the next group
      if (first < g->first || last > g->last) return Found::kCrossing;
      if (chunk != g->chunk) return Found::kDifferentChunk;
      // Inside g: a nested group holding the whole range takes its place;
      // one that only overlaps the range would be cut by it.
      VarsGroup* deeper = nullptr;
      for (VarsGroup* n : g->nested) {
        if (n->first > last) break;
        if (n->last < first) continue;
        if (n->first <= first && n->last >= last) {
          deeper = n;
          break;
        }
        return Found::kCrossing;
      }
      if (deeper == nullptr) {
        *found = g;
        return Found::kInside;
      }
      g = deeper;
    }
  }
  return Found::kDisjoint;
}

// The search of a range among the top-level groups.
Found search_top(VarsHandler_ptr self, int first, int last, int chunk, VarsGroup** found) {
  // An empty range may be the exact match of an empty group anywhere.
  if (first > last) return search(self->groups, 0, false, first, last, chunk, found);
  return search(self->groups, first_reaching(self, first), top_ordered(self), first, last, chunk, found);
}

template <class List>
void insert_sorted(List* list, VarsGroup* g) {
  auto at = std::find_if(list->begin(), list->end(), [&](VarsGroup* e) { return e->first > g->first; });
  list->insert(at, g);
}

// Puts a new group into the top-level list before the first group with a
// larger first level, keeping what is known of the list's order.
void insert_top(VarsHandler_ptr self, VarsGroup* g) {
  TopGroups& list = self->groups;
  if (!top_ordered(self)) {
    insert_sorted(&list, g);
    return;
  }
  auto at = std::upper_bound(list.begin(), list.end(), g->first,
                             [](int level, const VarsGroup* e) { return level < e->first; });
  const bool stays =
      well_sized(g) && (at == list.begin() || apart(*(at - 1), g)) && (at == list.end() || apart(g, *at));
  list.insert(at, g);
  if (!stays) self->top_order = TopOrder::kOverlapping;
}

// A fixed block over the group's levels, or the internal error.
MtrNode* make_block(VarsHandler_ptr self, int index, int size, DdReorderingOff* reordering, const char* what) {
  if (verbose_above(self, 9)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "VarsHandler: %s physical var block at index %d, size %d\n", what,
               index, size);
  }
  ErrorMgr_ptr errmgr = dd_error_manager(self->dd);
  MtrNode* block = nullptr;
  if (!ErrorMgr_protect(errmgr, [&] { block = dd_new_var_block(self->dd, index, size); })) {
    if (reordering != nullptr) reordering->restore();
    ErrorMgr_internal_error(errmgr, "vars_handler: Failure during variable group construction\n");
  }
  return block;
}

// Takes a group out and frees it with every group nested in it, depth
// first: blocks dissolved, handles invalidated.
void destroy_group(VarsHandler_ptr self, VarsGroup* g) {
  for (VarsGroup* n : g->nested) destroy_group(self, n);
  if (g->block != nullptr) dd_free_var_block(self->dd, g->block);
  for (GroupInfo_ptr h : g->users) h->first = h->last = -1;
  delete g;
}

// Moves the groups of list (and their nested groups) to the levels of
// their indices; the list is sorted again when they moved apart.
template <class List>
void update_list(VarsHandler_ptr self, List* list) {
  bool reorder = false;
  int previous_shift = 0;
  for (std::size_t i = 0; i < list->size(); i++) {
    VarsGroup* g = (*list)[i];
    const int shift = dd_get_level_at_index(self->dd, g->index) - g->first;
    if (shift != 0) {
      g->first += shift;
      g->last += shift;
      for (GroupInfo_ptr h : g->users) {
        if (invalid(h)) continue;
        h->first += shift;
        h->last += shift;
      }
    }
    if (i > 0 && shift != previous_shift) reorder = true;
    previous_shift = shift;
    update_list(self, &g->nested);
  }
  if (reorder) {
    std::stable_sort(list->begin(), list->end(), [](VarsGroup* a, VarsGroup* b) { return a->first < b->first; });
  }
}

// The list holding the group of a handle, and the group's position there,
// searched from position from of list (the groups before it end below the
// handle's last level, so none of them holds its range).
// The list holding a group: the top level or a group's nested ones.
struct Holder {
  TopGroups* top = nullptr;
  Groups* nested = nullptr;
};
void hold(Holder* holder, TopGroups* list) { holder->top = list; }
void hold(Holder* holder, Groups* list) { holder->nested = list; }

template <class List>
bool find_user(List* list, std::size_t from, GroupInfo_ptr h, Holder* holder, std::size_t* pos) {
  for (std::size_t i = from; i < list->size(); i++) {
    VarsGroup* g = (*list)[i];
    if (g->first > h->last) break;
    if (g->first > h->first || g->last < h->last) continue;
    for (GroupInfo_ptr u : g->users) {
      if (u->id == h->id) {
        hold(holder, list);
        *pos = i;
        return true;
      }
    }
    if (find_user(&g->nested, 0, h, holder, pos)) return true;
  }
  return false;
}

// The path of groups from the top level down to the group of a handle.
template <class List>
bool path_to(List* list, GroupInfo_ptr h, std::vector<VarsGroup*>* path) {
  for (VarsGroup* g : *list) {
    if (g->first > h->last) break;
    if (g->first > h->first || g->last < h->last) continue;
    path->push_back(g);
    for (GroupInfo_ptr u : g->users) {
      if (u->id == h->id) return true;
    }
    if (path_to(&g->nested, h, path)) return true;
    path->pop_back();
  }
  return false;
}

template <class List>
void print_list(const List& list, std::FILE* stream, int depth) {
  for (const VarsGroup* g : list) {
    std::fprintf(stream, "%*s%s %d-%d idx:%d chunk:%d (%d users:", 2 * depth, "", g->block != nullptr ? "P" : "L",
                 g->first, g->last, g->index, g->chunk, static_cast<int>(g->users.size()));
    for (GroupInfo_ptr h : g->users) std::fprintf(stream, " %lu", static_cast<unsigned long>(h->id));
    std::fprintf(stream, ")\n");
    print_list(g->nested, stream, depth + 1);
  }
}

}  // namespace

VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd) {
  return new VarsHandler_TAG{dd, {}, 0, TopOrder::kOrdered, dd_get_order_changes(dd)};
}

void VarsHandler_destroy(VarsHandler_ptr self) {
  for (VarsGroup* g : self->groups) destroy_group(self, g);
  delete self;
}

DDMgr_ptr VarsHandler_get_dd_manager(VarsHandler_ptr self) { return self->dd; }

bool VarsHandler_can_group(VarsHandler_ptr self, int first_level, int size, int chunk) {
  VarsGroup* g;
  const Found f = search_top(self, first_level, first_level + size - 1, chunk, &g);
  return f != Found::kCrossing && f != Found::kDifferentChunk;
}

GroupInfo_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int from_level, int size, int chunk, bool shared,
                                        int* obtained_level) {
  VarsGroup* group = nullptr;
  if (from_level >= 0 && shared) {
    VarsGroup* g;
    const Found f = search_top(self, from_level, from_level + size - 1, chunk, &g);
    if (f == Found::kExact) {
      group = g;
    } else if (f == Found::kInside) {
      group = new VarsGroup{
          from_level, from_level + size - 1, dd_get_index_at_level(self->dd, from_level), chunk, nullptr, {}, g, {}};
      insert_sorted(&g->nested, group);
    }
  }
  if (group == nullptr) {
    DdReorderingOff reordering(self->dd);
    int start = -1;
    if (from_level >= 0) {
      int c = from_level;
      // Groups that end below the asked level neither hold the range nor
      // move the candidate (unless the range is empty).
      const std::size_t from = size > 0 ? first_reaching(self, from_level) : 0;
      for (std::size_t i = from; i < self->groups.size(); i++) {
        VarsGroup* e = self->groups[i];
        if (e->first - c >= size) {
          start = c;
          break;
        }
        // A group that begins below the asked level but reaches the
        // candidate moves it too: a new block must never overlap one.
        if (e->first >= from_level || e->last >= c) c = std::max(c, e->last + 1);
      }
      if (start < 0 && c + size <= dd_get_size(self->dd)) start = c;
    }
    if (start < 0) {
      // New variables after the last one; index 0 never belongs to a block.
      const long long n = std::max(dd_get_size(self->dd), 1);
      if (n + size > 2147483646LL) ErrorMgr_error_too_many_vars(dd_error_manager(self->dd));
      for (int i = 0; i < size; i++) add_free(self->dd, add_new_var_with_index(self->dd, static_cast<int>(n) + i));
      start = static_cast<int>(n);
    }
    const int index = dd_get_index_at_level(self->dd, start);
    MtrNode* block = size > 0 ? make_block(self, index, size, &reordering, "creating") : nullptr;
    group = new VarsGroup{start, start + size - 1, index, chunk, block, {}, nullptr, {}};
    insert_top(self, group);
  }
  auto handle = new GroupInfo_TAG{self->next_id++, group->first, group->first + size - 1};
  group->users.push_back(handle);
  *obtained_level = group->first;
  return handle;
}

bool VarsHandler_release_group(VarsHandler_ptr self, GroupInfo_ptr handle) {
  if (verbose_above(self, 9)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "VarsHandler: freeing group: id=%lu low=%d, len=%d\n",
               static_cast<unsigned long>(handle->id), handle->first, handle->last - handle->first + 1);
  }
  Holder holder;
  std::size_t pos = 0;
  if (invalid(handle) || !find_user(&self->groups, first_reaching(self, handle->last), handle, &holder, &pos)) {
    delete handle;
    return false;
  }
  VarsGroup* g = holder.top != nullptr ? (*holder.top)[pos] : (*holder.nested)[pos];
  g->users.erase(std::find(g->users.begin(), g->users.end(), handle));
  delete handle;
  if (!g->users.empty()) return false;
  // The group goes; the groups nested in it take its place (they may
  // overlap each other).
  if (holder.top != nullptr && !g->nested.empty()) self->top_order = TopOrder::kUnknown;
  for (VarsGroup* n : g->nested) n->parent = g->parent;
  auto replace = [&](auto* list) {
    auto at = list->erase(list->begin() + static_cast<long>(pos));
    list->insert(at, g->nested.begin(), g->nested.end());
  };
  if (holder.top != nullptr) {
    replace(holder.top);
  } else {
    replace(holder.nested);
  }
  if (verbose_above(self, 9)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "VarsHandler: removing %s group at level %d, size %d\n",
               g->block != nullptr ? "physical" : "logical", g->first, g->last - g->first + 1);
  }
  if (g->block != nullptr) {
    dd_free_var_block(self->dd, g->block);
    // Nested groups left at the top level would no longer be held together
    // under reordering: each gets a block of its own.
    if (g->parent == nullptr) {
      for (VarsGroup* n : g->nested) {
        n->block = make_block(self, n->index, n->last - n->first + 1, nullptr, "promoting");
      }
    }
  }
  delete g;
  return true;
}

void VarsHandler_dissolve_group(VarsHandler_ptr self, GroupInfo_ptr handle) {
  if (verbose_above(self, 9)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "VarsHandler: dissolving group: id=%lu low=%d, len=%d\n",
               static_cast<unsigned long>(handle->id), handle->first, handle->last - handle->first + 1);
  }
  VarsHandler_update_levels(self);
  self->top_order = TopOrder::kUnknown;
  std::vector<VarsGroup*> path;
  if (invalid(handle) || !path_to(&self->groups, handle, &path)) {
    delete handle;
    return;
  }
  // The groups enclosing the target are dissolved one level at a time, from
  // the top down: each gives its block up to its own nested groups, so that
  // no block is left cutting another, and its nested groups take its place.
  for (std::size_t k = 0; k + 1 < path.size(); k++) {
    VarsGroup* outer = path[k];
    auto at = std::find(self->groups.begin(), self->groups.end(), outer);
    if (outer->block != nullptr) {
      dd_free_var_block(self->dd, outer->block);
      // Sibling blocks may overlap (a shared request inside the enclosing
      // block need not respect its other nested blocks): one that would cut
      // a block just made stays logical.
      int covered = -1;
      for (VarsGroup* n : outer->nested) {
        if (n->first <= covered) continue;
        n->block = make_block(self, n->index, n->last - n->first + 1, nullptr, "promoting");
        covered = n->last;
      }
    }
    for (GroupInfo_ptr h : outer->users) h->first = h->last = -1;
    for (VarsGroup* n : outer->nested) n->parent = nullptr;
    at = self->groups.erase(at);
    self->groups.insert(at, outer->nested.begin(), outer->nested.end());
    delete outer;
  }
  VarsGroup* target = path.back();
  self->groups.erase(std::find(self->groups.begin(), self->groups.end(), target));
  destroy_group(self, target);
  delete handle;
}

void VarsHandler_update_levels(VarsHandler_ptr self) {
  const std::uint64_t now = dd_get_order_changes(self->dd);
  if (now == self->levels_at) return;
  update_list(self, &self->groups);
  self->top_order = TopOrder::kUnknown;
  self->levels_at = now;
}

void VarsHandler_print(VarsHandler_ptr self, std::FILE* stream) { print_list(self->groups, stream, 0); }

int GroupInfo_get_first_level(GroupInfo_ptr handle) { return handle->first; }
int GroupInfo_get_last_level(GroupInfo_ptr handle) { return handle->last; }
