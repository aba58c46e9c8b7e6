// Set: a set of pointer-sized values (in practice nodes) that keeps its
// members in insertion order and is used in a functional style: every
// operation that changes a set consumes it and returns the set to use from
// then on. The empty set is the null handle. A frozen set is shared by
// reference count and copied on its first change.
#ifndef TELD_CHECKER_CORE_SET_SET_H
#define TELD_CHECKER_CORE_SET_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/fwd.h"

typedef struct Set_TAG* Set_t;
typedef void* Set_Element_t;
typedef ListIter Set_Iterator_t;
typedef struct NodeMgr_TAG* NodeMgr_ptr;
typedef void (*Set_PrintFn)(FILE* file, Set_Element_t member, void* arg);

// The package keeps one empty member list shared by every environment:
// each environment's start-up counts as one user, and the last quit frees it.
void set_pkg_init(MarvoEnv_ptr env);
void set_pkg_quit(MarvoEnv_ptr env);

Set_t Set_MakeEmpty();
Set_t Set_MakeSingleton(Set_Element_t value);
// The elements of a cons list, duplicates dropped, in list order.
Set_t Set_Make(node_ptr list);
// Members of a set expression: UNION nodes are flattened (left, then
// right), a TWODOTS range of two NUMBER bounds gives the found NUMBER nodes
// from low to high, any other node is a member itself.
Set_t Set_MakeFromUnion(NodeMgr_ptr nodemgr, node_ptr expr);
Set_t Set_Copy(Set_t set);
void Set_ReleaseSet(Set_t set);
// Releases every member (each a set), then the set.
void Set_ReleaseSetOfSet(Set_t set);
Set_t Set_Freeze(Set_t set);

Set_t Set_AddMember(Set_t set, Set_Element_t value);
Set_t Set_AddMembersFromList(Set_t set, NodeList_ptr list);
Set_t Set_RemoveMember(Set_t set, Set_Element_t value);
Set_t Set_Union(Set_t set, Set_t other);
Set_t Set_Difference(Set_t set, Set_t other);
Set_t Set_Intersection(Set_t set, Set_t other);

bool Set_IsEmpty(Set_t set);
bool Set_IsFrozen(Set_t set);
int Set_GiveCardinality(Set_t set);
bool Set_IsMember(Set_t set, Set_Element_t value);
bool Set_IsSingleton(Set_t set);
bool Set_Contains(Set_t set, Set_t other);
bool Set_Equals(Set_t set, Set_t other);
bool Set_Intersects(Set_t set, Set_t other);
// Whether the set is a union kept as its parts, not yet made into a list
// (SetMemberBatch_bits reads such a set by number, any other in its order).
bool Set_KeepsParts(Set_t set);

Set_Iterator_t Set_GetFirstIter(Set_t set);
Set_Iterator_t Set_GetNextIter(Set_Iterator_t iter);
bool Set_IsEndIter(Set_Iterator_t iter);
Set_Element_t Set_GetMember(Set_t set, Set_Iterator_t iter);
// A new set of the members from iter to the end.
Set_t Set_GetRest(Set_t set, Set_Iterator_t iter);

// The member list itself, not to be changed or freed (the package's shared
// empty list for the empty set).
NodeList_ptr Set_Set2List(Set_t set);
// A new cons list of the members, last member first.
node_ptr Set_Set2Node(Set_t set, NodeMgr_ptr nodemgr);
// Null, the only member, or UNION(mn, UNION(..., UNION(m2, m1))).
node_ptr Set_Set2Union(Set_t set, NodeMgr_ptr nodemgr);

// "{", the members separated by ", ", "}"; each member printed by fn when
// given, else as a node through printer.
void Set_PrintSet(MasterPrinter_ptr printer, FILE* file, Set_t set, Set_PrintFn fn, void* arg);

// Members of many sets that share parts (the dependencies of the conjuncts
// of a section, whose cones overlap), each set's members in no fixed
// order: every shared part is read once for all the sets asked about
// instead of once per set. The batch holds a share of every part it has
// read (so that none is freed and its address reused while the batch
// lives) and gives them back when destroyed; it falls back to the sets'
// own member lists when its record of the parts would grow too large.
typedef struct SetMemberBatch_TAG* SetMemberBatch_ptr;
// A member and its number: the batch numbers the elements it meets from 0
// on, so that callers may keep what they know of a member in an array.
typedef void (*Set_MemberFn)(Set_Element_t member, std::size_t number, void* arg);
// At most about max_words words of bits (the default is 128 MB): past
// them, the sets asked about are read in their own order.
constexpr std::size_t kSetMemberBatchWords = std::size_t(1) << 24;
SetMemberBatch_ptr SetMemberBatch_create(std::size_t max_words = kSetMemberBatchWords);
void SetMemberBatch_destroy(SetMemberBatch_ptr batch);
// Calls fn(member, number, arg) once for every member of set.
void SetMemberBatch_foreach(SetMemberBatch_ptr batch, Set_t set, Set_MemberFn fn, void* arg);
// The members of set as bits by number (the number n is bit n % 64 of word
// n / 64; the words after the last member's are left out) in *bits, for a
// caller that reads the members of many sets by number. True when the
// batch reads set through its parts, in which case SetMemberBatch_foreach
// gives the members in increasing number; false (bits empty) when it would
// give them in the set's own order.
bool SetMemberBatch_bits(SetMemberBatch_ptr batch, Set_t set, std::vector<std::uint64_t>* bits);
// The member of the given number.
Set_Element_t SetMemberBatch_member(SetMemberBatch_ptr batch, std::size_t number);

#define SET_FOREACH(set, iter) \
  for ((iter) = Set_GetFirstIter(set); !Set_IsEndIter(iter); (iter) = Set_GetNextIter(iter))

#endif
