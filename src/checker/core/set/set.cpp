// The ordered node sets: members in a NodeList (insertion order, counted
// membership), shared by a share count once frozen, copied on first change.
// A union that would copy a frozen set is kept as the list of its parts
// until a member is asked for.
#include "checker/core/set/set.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/node.h"
#include "kit/Assert.h"

struct Set_TAG {
  NodeList_ptr list;     // members in insertion order; null until the first one
  std::intptr_t shares;  // 0 when not frozen, else the number of holders
  // Non-null for a union not yet made into a list: the members are those of
  // the parts in order, each once. Every part is frozen and non-empty, this
  // set holds one share of each, and `list` stays null until `members`.
  // The parts of a union of two (most unions) are held in `two`, in the
  // set's own record, so that a walk of parts reads one record per part.
  Set_t* parts;
  std::uint32_t num_parts;  // the parts in `parts`
  std::uint32_t capacity;   // the room in `parts`
  Set_t two[2];
  bool met;  // true only while a walk of parts in `members` has met this set
};

namespace {

// The package's shared empty member list and its users.
NodeList_ptr empty_list = nullptr;
int pkg_users = 0;

Set_t new_set(NodeList_ptr list) {
  Set_t set = static_cast<Set_t>(MMalloc(sizeof(Set_TAG)));
  set->list = list;
  set->shares = 0;
  set->parts = nullptr;
  set->num_parts = 0;
  set->capacity = 0;
  set->met = false;
  return set;
}

// Makes `set` (not pending) the pending union of `a` and `b`.
void start_parts(Set_t set, Set_t a, Set_t b) {
  set->two[0] = a;
  set->two[1] = b;
  set->parts = set->two;
  set->num_parts = 2;
  set->capacity = 2;
}

void add_part(Set_t set, Set_t part) {
  if (set->num_parts == set->capacity) {
    const std::uint32_t capacity = 2 * set->capacity;
    Set_t* bigger = static_cast<Set_t*>(MMalloc(capacity * sizeof(Set_t)));
    for (std::uint32_t i = 0; i < set->num_parts; ++i) bigger[i] = set->parts[i];
    if (set->parts != set->two) std::free(set->parts);
    set->parts = bigger;
    set->capacity = capacity;
  }
  set->parts[set->num_parts++] = part;
}

// Forgets the parts (their shares are the caller's to release).
void drop_parts(Set_t set) {
  if (set->parts != set->two) std::free(set->parts);
  set->parts = nullptr;
  set->num_parts = 0;
  set->capacity = 0;
}

// Parts chain as deep as the unions that made them (a definition per gate
// of a circuit), hence the work lists here and in `members`. The sets
// waiting here are chained through their share count, which a set no
// longer needs once its last holder lets it go: freeing allocates
// nothing, so it also runs where memory has run out (a clean-up on the
// way out of a command abandoned for lack of it).
void free_set(Set_t set) {
  set->shares = 0;
  Set_t waiting = set;
  while (waiting != nullptr) {
    Set_t s = waiting;
    waiting = reinterpret_cast<Set_t>(s->shares);
    if (s->list != nullptr) NodeList_destroy(s->list);
    if (s->parts != nullptr) {
      for (std::uint32_t i = 0; i < s->num_parts; ++i) {
        Set_t part = s->parts[i];
        TELD_ASSERT(part->shares >= 1);
        if (part->shares > 1) {
          --part->shares;
        } else {
          part->shares = reinterpret_cast<std::intptr_t>(waiting);
          waiting = part;
        }
      }
      drop_parts(s);
    }
    std::free(s);
  }
}

// The member list of a set, made from its parts on first use: a walk of the
// parts in order that visits each shared part once, as every member of a part
// met again is in the list already. A part met is marked in place (a walk
// meets tens of millions of parts in a large cone, and a mark costs no
// lookup); the marks go once the walk is done, so no other walk sees them.
NodeList_ptr members(Set_t set) {
  if (set == nullptr || set->parts == nullptr) return set == nullptr ? nullptr : set->list;
  NodeList_ptr list = NodeList_create();
  std::vector<Set_t> met;
  struct Unmark {
    std::vector<Set_t>& met;
    ~Unmark() {
      for (Set_t s : met) s->met = false;
    }
  } unmark{met};
  std::vector<std::pair<Set_t, std::uint32_t>> stack{{set, 0}};
  while (!stack.empty()) {
    auto& [s, next] = stack.back();
    if (next == s->num_parts) {
      stack.pop_back();
      continue;
    }
    Set_t part = s->parts[next++];
    if (part->met) continue;
    part->met = true;
    met.push_back(part);
    if (part->parts != nullptr) {
      stack.emplace_back(part, 0);
    } else if (part->list != nullptr) {
      NodeList_concat_unique(list, part->list);
    }
  }
  // Unmarked before the parts go: releasing them may free parts met.
  for (Set_t s : met) s->met = false;
  met.clear();
  set->list = list;
  for (std::uint32_t i = 0; i < set->num_parts; ++i) Set_ReleaseSet(set->parts[i]);
  drop_parts(set);
  return list;
}

// A share of a non-empty set for the parts of a union.
Set_t part_of(Set_t set) { return Set_Copy(Set_Freeze(set)); }

// The set a change may work on: a frozen set hands the caller's share over
// to a fresh copy.
Set_t writable(Set_t set) {
  members(set);
  if (set->shares == 0) return set;
  --set->shares;
  return new_set(set->list != nullptr ? NodeList_copy(set->list) : NodeList_create());
}

// Releases an emptied set and gives the empty set.
Set_t normalized(Set_t set) {
  if (set->list == nullptr || NodeList_is_empty(set->list)) {
    Set_ReleaseSet(set);
    return nullptr;
  }
  return set;
}

Set_t add_from_union(NodeMgr_ptr mgr, Set_t set, node_ptr expr) {
  if (expr == Nil) return set;
  switch (node_get_type(expr)) {
    case UNION:
      set = add_from_union(mgr, set, car(expr));
      return add_from_union(mgr, set, cdr(expr));
    case TWODOTS:
      if (car(expr) != Nil && cdr(expr) != Nil && node_get_type(car(expr)) == NUMBER &&
          node_get_type(cdr(expr)) == NUMBER) {
        int high = node_get_int(cdr(expr));
        for (int i = node_get_int(car(expr)); i <= high; ++i) {
          set = Set_AddMember(set, NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
          if (i == high) break;  // no overflow past INT_MAX
        }
        return set;
      }
      return Set_AddMember(set, expr);
    default:
      return Set_AddMember(set, expr);
  }
}

}  // namespace

void set_pkg_init(MarvoEnv_ptr) {
  if (pkg_users++ == 0) empty_list = NodeList_create();
}

void set_pkg_quit(MarvoEnv_ptr) {
  if (pkg_users > 0 && --pkg_users == 0) {
    NodeList_destroy(empty_list);
    empty_list = nullptr;
  }
}

Set_t Set_MakeEmpty() { return nullptr; }

Set_t Set_MakeSingleton(Set_Element_t value) { return new_set(NodeList_create_from_element(value)); }

Set_t Set_Make(node_ptr list) {
  Set_t set = Set_MakeEmpty();
  for (node_ptr l = list; l != Nil; l = cdr(l)) set = Set_AddMember(set, car(l));
  return set;
}

Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr) { return add_from_union(nodemgr, Set_MakeEmpty(), expr); }

Set_t Set_Copy(Set_t set) {
  if (set == nullptr) return nullptr;
  if (set->shares != 0) {
    ++set->shares;
    return set;
  }
  NodeList_ptr list = members(set);
  return new_set(list != nullptr ? NodeList_copy(list) : nullptr);
}

void Set_ReleaseSet(Set_t set) {
  if (set == nullptr) return;
  if (set->shares > 1) {
    --set->shares;
    return;
  }
  free_set(set);
}

void Set_ReleaseSetOfSet(Set_t set) {
  Set_Iterator_t it;
  SET_FOREACH(set, it) Set_ReleaseSet(static_cast<Set_t>(Set_GetMember(set, it)));
  Set_ReleaseSet(set);
}

Set_t Set_Freeze(Set_t set) {
  if (set != nullptr && set->shares == 0) set->shares = 1;
  return set;
}

Set_t Set_AddMember(Set_t set, Set_Element_t value) {
  if (set == nullptr) return Set_MakeSingleton(value);
  if (Set_IsMember(set, value)) return set;
  set = writable(set);
  if (set->list == nullptr) set->list = NodeList_create();
  NodeList_append(set->list, value);
  return set;
}

Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list) {
  ListIter it;
  NODE_LIST_FOREACH(list, it) set = Set_AddMember(set, NodeList_get_elem_at(list, it));
  return set;
}

Set_t Set_RemoveMember(Set_t set, Set_Element_t value) {
  if (!Set_IsMember(set, value)) return set;
  set = writable(set);
  NodeList_remove_elem_at(set->list, NodeList_search(set->list, nullptr, value));
  return normalized(set);
}

Set_t Set_Union(Set_t set, Set_t other) {
  if (Set_IsEmpty(set)) return Set_Copy(other);
  if (Set_IsEmpty(other) || set == other) return set;
  if (set->shares != 0 || set->parts != nullptr || other->parts != nullptr) {
    // Copying a frozen set (or making a pending union into a list) would cost
    // its size at every level of a chain of unions: the union stays pending.
    if (set->shares == 0 && set->parts != nullptr) {
      add_part(set, part_of(other));
      return set;
    }
    Set_t result = new_set(nullptr);
    start_parts(result, Set_Freeze(set), part_of(other));
    return result;
  }
  if (Set_Contains(set, other)) return set;
  set = writable(set);
  if (set->list == nullptr) set->list = NodeList_create();
  // Counted walk: `other` may be the very list being extended.
  NodeList_concat_unique(set->list, other->list);
  return set;
}

Set_t Set_Difference(Set_t set, Set_t other) {
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) return set;
  if (set == other) {
    Set_ReleaseSet(set);
    return nullptr;
  }
  set = writable(set);
  NodeList_remove_elems(set->list, members(other), nullptr, nullptr);
  return normalized(set);
}

Set_t Set_Intersection(Set_t set, Set_t other) {
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) {
    Set_ReleaseSet(set);
    return nullptr;
  }
  Set_t outside = Set_Difference(Set_Copy(set), other);
  if (Set_IsEmpty(outside)) return set;
  set = writable(set);
  NodeList_remove_elems(set->list, outside->list, nullptr, nullptr);
  Set_ReleaseSet(outside);
  return normalized(set);
}

// A pending union has non-empty parts.
bool Set_IsEmpty(Set_t set) { return set == nullptr || (set->parts == nullptr && Set_GiveCardinality(set) == 0); }

bool Set_IsFrozen(Set_t set) { return set != nullptr && set->shares != 0; }

int Set_GiveCardinality(Set_t set) {
  NodeList_ptr list = members(set);
  return list != nullptr ? NodeList_get_length(list) : 0;
}

bool Set_IsMember(Set_t set, Set_Element_t value) {
  NodeList_ptr list = members(set);
  return list != nullptr && NodeList_belongs_to(list, value);
}

bool Set_Contains(Set_t set, Set_t other) {
  if (set == other || Set_IsEmpty(other)) return true;
  if (Set_GiveCardinality(set) < Set_GiveCardinality(other)) return false;
  Set_Iterator_t it;
  SET_FOREACH(other, it) {
    if (!Set_IsMember(set, Set_GetMember(other, it))) return false;
  }
  return true;
}

bool Set_IsSingleton(Set_t set) { return Set_GiveCardinality(set) == 1; }

bool Set_Equals(Set_t set, Set_t other) {
  return set == other || (Set_GiveCardinality(set) == Set_GiveCardinality(other) && Set_Contains(set, other));
}

bool Set_Intersects(Set_t set, Set_t other) {
  if (Set_IsEmpty(set) || Set_IsEmpty(other)) return false;
  if (set == other) return true;
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    if (Set_IsMember(other, Set_GetMember(set, it))) return true;
  }
  return false;
}

bool Set_KeepsParts(Set_t set) { return set != nullptr && set->parts != nullptr; }

Set_Iterator_t Set_GetFirstIter(Set_t set) {
  NodeList_ptr list = members(set);
  if (list == nullptr) return ListIter_get_end();
  return NodeList_get_first_iter(list);
}

Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter) { return ListIter_get_next(iter); }

bool Set_IsEndIter(Set_Iterator_t iter) { return ListIter_is_end(iter); }

Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter) { return NodeList_get_elem_at(members(set), iter); }

Set_t Set_GetRest(Set_t set, Set_Iterator_t iter) {
  Set_t rest = Set_MakeEmpty();
  for (; !Set_IsEndIter(iter); iter = Set_GetNextIter(iter)) {
    rest = Set_AddMember(rest, Set_GetMember(set, iter));
  }
  return rest;
}

NodeList_ptr Set_Set2List(Set_t set) {
  if (set == nullptr) return empty_list;
  members(set);
  if (set->list == nullptr) set->list = NodeList_create();
  return set->list;
}

node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr) {
  node_ptr list = Nil;
  Set_Iterator_t it;
  SET_FOREACH(set, it) list = NodeMgr_cons(nodemgr, static_cast<node_ptr>(Set_GetMember(set, it)), list);
  return list;
}

node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr) {
  node_ptr result = Nil;
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    node_ptr member = static_cast<node_ptr>(Set_GetMember(set, it));
    result = result == Nil ? member : NodeMgr_find_node(nodemgr, UNION, member, result);
  }
  return result;
}

void Set_PrintSet(MasterPrinter_ptr printer, FILE* file, Set_t set, Set_PrintFn fn, void* arg) {
  std::fputc('{', file);
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    if (it != Set_GetFirstIter(set)) std::fputs(", ", file);
    Set_Element_t member = Set_GetMember(set, it);
    if (fn != nullptr) {
      fn(file, member, arg);
    } else {
      print_node(printer, file, static_cast<node_ptr>(member));
    }
  }
  std::fputc('}', file);
}

// ---- Members of many sets -----------------------------------------------------------

struct SetMemberBatch_TAG {
  // The elements met, each by the number of its bit.
  std::vector<Set_Element_t> elements;
  // By element, the number of its bit plus one (the tables are keyed by
  // address, and a null element has its own field).
  NodeSlotMap<std::uint32_t> bit_of;
  std::uint32_t null_bit = 0;
  // Where the bits of each part read are: `size` words from `words`, bit i
  // standing for elements[i] (a part read before later elements were met
  // has fewer words; the missing ones are zero).
  struct Bits {
    const std::uint64_t* words;
    std::size_t size;
  };
  NodeSlotMap<Bits> bits;  // by part (its address)
  // The words of the parts, in blocks that stay where they are: a batch
  // over a circuit's cones holds ten megabytes of them, which one growing
  // vector would copy again at every doubling.
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
  std::size_t block_size = 0;  // the words of the last block
  std::size_t room = 0;        // the words left at the end of the last block
  std::size_t words_used = 0;  // the words handed out
  std::vector<Bits> children;  // the bits of the parts of the union being read
  std::vector<Set_t> held;     // one share of every part in `bits`
  std::size_t max_words;       // the bound of `words_used`
  bool full = false;           // true once `words_used` outgrew its bound: no more parts are read
};

namespace {

std::uint32_t bit_of(SetMemberBatch_ptr batch, Set_Element_t e) {
  std::uint32_t& bit = e == nullptr ? batch->null_bit : batch->bit_of[static_cast<node_ptr>(e)];
  if (bit == 0) {
    batch->elements.push_back(e);
    bit = static_cast<std::uint32_t>(batch->elements.size());
  }
  return bit - 1;
}

node_ptr part_key(Set_t part) { return reinterpret_cast<node_ptr>(part); }

// n zeroed words of the batch's blocks.
std::uint64_t* take_words(SetMemberBatch_ptr batch, std::size_t n) {
  constexpr std::size_t kBlockWords = std::size_t(1) << 16;
  if (n == 0) return nullptr;
  if (n > batch->room) {
    batch->block_size = std::max(kBlockWords, n);
    batch->blocks.emplace_back(new std::uint64_t[batch->block_size]());
    batch->room = batch->block_size;
  }
  std::uint64_t* words = batch->blocks.back().get() + (batch->block_size - batch->room);
  batch->room -= n;
  batch->words_used += n;
  return words;
}

// The bits of a frozen part into *out, read with those of its own parts,
// depth first without recursion (parts chain as deep as the unions that
// made them); false when the batch grew too large on the way.
bool part_bits(SetMemberBatch_ptr batch, Set_t part, SetMemberBatch_TAG::Bits* out) {
  if (const SetMemberBatch_TAG::Bits* found = batch->bits.find(part_key(part))) {
    *out = *found;
    return true;
  }
  std::vector<std::pair<Set_t, std::uint32_t>> stack{{part, 0}};
  while (!stack.empty()) {
    auto& [s, next] = stack.back();
    if (s->parts != nullptr && next < s->num_parts) {
      Set_t child = s->parts[next++];
      if (!batch->bits.contains(part_key(child))) stack.emplace_back(child, 0);
      continue;
    }
    if (batch->words_used > batch->max_words) {
      batch->full = true;
      return false;
    }
    SetMemberBatch_TAG::Bits b{nullptr, 0};
    if (s->parts == nullptr) {
      std::vector<std::uint32_t> members;
      ListIter it;
      if (s->list != nullptr) {
        NODE_LIST_FOREACH(s->list, it) members.push_back(bit_of(batch, NodeList_get_elem_at(s->list, it)));
      }
      for (std::uint32_t m : members) b.size = std::max<std::size_t>(b.size, m / 64 + 1);
      std::uint64_t* words = take_words(batch, b.size);
      for (std::uint32_t m : members) words[m / 64] |= std::uint64_t(1) << (m % 64);
      b.words = words;
    } else {
      // Every part of s was read before s, on the stack above it.
      std::vector<SetMemberBatch_TAG::Bits>& children = batch->children;
      children.clear();
      for (std::uint32_t i = 0; i < s->num_parts; ++i) {
        const SetMemberBatch_TAG::Bits* c = batch->bits.find(part_key(s->parts[i]));
        TELD_ASSERT(c != nullptr);
        children.push_back(*c);
        b.size = std::max(b.size, c->size);
      }
      std::uint64_t* words = take_words(batch, b.size);
      for (const SetMemberBatch_TAG::Bits& c : children) {
        for (std::size_t w = 0; w < c.size; ++w) words[w] |= c.words[w];
      }
      b.words = words;
    }
    batch->bits[part_key(s)] = b;
    batch->held.push_back(Set_Copy(s));
    stack.pop_back();
  }
  *out = *batch->bits.find(part_key(part));
  return true;
}

}  // namespace

SetMemberBatch_ptr SetMemberBatch_create(std::size_t max_words) {
  SetMemberBatch_ptr batch = new SetMemberBatch_TAG();
  batch->max_words = max_words;
  return batch;
}

void SetMemberBatch_destroy(SetMemberBatch_ptr batch) {
  for (Set_t s : batch->held) Set_ReleaseSet(s);
  delete batch;
}

bool SetMemberBatch_bits(SetMemberBatch_ptr batch, Set_t set, std::vector<std::uint64_t>* bits) {
  bits->clear();
  if (set == nullptr || set->parts == nullptr || batch->full) return false;
  // A set not frozen may still change: its own bits are not kept.
  for (std::uint32_t i = 0; i < set->num_parts; ++i) {
    SetMemberBatch_TAG::Bits b;
    if (!part_bits(batch, set->parts[i], &b)) {
      bits->clear();
      return false;
    }
    if (bits->size() < b.size) bits->resize(b.size, 0);
    for (std::size_t w = 0; w < b.size; ++w) (*bits)[w] |= b.words[w];
  }
  return true;
}

Set_Element_t SetMemberBatch_member(SetMemberBatch_ptr batch, std::size_t number) {
  TELD_ASSERT(number < batch->elements.size());
  return batch->elements[number];
}

void SetMemberBatch_foreach(SetMemberBatch_ptr batch, Set_t set, Set_MemberFn fn, void* arg) {
  if (set == nullptr) return;
  auto one_by_one = [&] {
    Set_Iterator_t it;
    SET_FOREACH(set, it) {
      Set_Element_t member = Set_GetMember(set, it);
      fn(member, bit_of(batch, member), arg);
    }
  };
  std::vector<std::uint64_t> own;
  if (!SetMemberBatch_bits(batch, set, &own)) return one_by_one();
  for (std::size_t w = 0; w < own.size(); ++w) {
    for (std::uint64_t bits = own[w]; bits != 0; bits &= bits - 1) {
      const std::size_t number = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      fn(batch->elements[number], number, arg);
    }
  }
}
