// Helpers shared by the Sugar automaton files: walking the generic lists and
// arrays as vectors, removing an item, and literal and label records.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGAR_PRIVATE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGAR_PRIVATE_H

#include <functional>
#include <vector>

#include "extension/core/sugar/SugarAutomaton.h"

// The items of a list, in order: a snapshot the caller may walk while it
// changes the list.
template <typename T>
std::vector<T*> sugar_items(lsList list) {
  std::vector<T*> out;
  lsGen gen = lsStart(list);
  lsGeneric data;
  while (lsNext(gen, &data, nullptr) == LS_OK) out.push_back(static_cast<T*>(data));
  lsFinish(gen);
  return out;
}

template <typename T>
std::vector<T*> sugar_array_items(array_t* a) {
  std::vector<T*> out;
  for (int i = 0; i < array_n(a); ++i) out.push_back(array_fetch(T*, a, i));
  return out;
}

template <typename T>
array_t* sugar_array_of(const std::vector<T*>& items) {
  array_t* a = array_alloc(T*, static_cast<int>(items.size()));
  for (T* item : items) array_insert_last(T*, a, item);
  return a;
}

// Removes the first entry holding item; false when there is none.
bool sugar_list_remove_first(lsList list, void* item);
bool sugar_array_contains(array_t* a, const void* item);
// Drops every slot holding item, keeping the order of the others.
void sugar_array_remove_all(array_t* a, const void* item);

SugarLiteral* sugar_literal_new(char* name, int negated);
inline SugarLiteral* sugar_literal_copy(const SugarLiteral* l) { return sugar_literal_new(l->name, l->negated); }
inline bool sugar_literal_is_false(const SugarLiteral* l) { return l->name == nullptr && l->negated != 0; }
inline bool sugar_literal_is_true(const SugarLiteral* l) { return l->name == nullptr && l->negated == 0; }
// Same name (both constants, or equal strings) and same negation.
bool sugar_literal_equal(const SugarLiteral* a, const SugarLiteral* b);
// Fresh records of the literals of label, in order.
array_t* sugar_label_copy(array_t* label);
// True when label is exactly [FALSE].
bool sugar_label_is_false(array_t* label);
// Every literal of weak is found in strong by one left-to-right scan (both
// sorted by the literal order), or weak starts with a constant.
bool sugar_label_scan_contains(array_t* strong, array_t* weak);

// Calls visit on every choice of one outgoing edge per member, in the order
// of counter_array_incr (all first edges first, the first member's choice
// changing fastest); nothing when a member has no outgoing edge, one empty
// choice when there are no members.
void sugar_for_each_choice(const std::vector<SugarNode*>& members,
                           const std::function<void(const std::vector<SugarEdge*>&)>& visit);

// Repetitions for both translators. n copies of what make builds, in
// sequence (the empty word for n <= 0); from lo to hi copies (hi < 0:
// without bound); b[->lo:hi] or, with equal, b[=lo:hi] (lo < 0: without
// count, the goto sequence for both; hi < 0: without bound). A report in
// make leaves nothing behind.
SugarAutomaton* sugar_power(const std::function<SugarAutomaton*()>& make, long n);
SugarAutomaton* sugar_between(const std::function<SugarAutomaton*()>& make, long lo, long hi);
SugarAutomaton* sugar_goto_repeat(const char* b, bool equal, long lo, long hi);

// The nonempty words of a (consumed) in place of a: a SERE holds as a
// property on a match of at least one letter, the empty match never counts.
SugarAutomaton* sugar_nonempty(SugarAutomaton* a);

// Every initial term's nodes, or the destinations of an edge, as vectors.
std::vector<SugarNode*> sugar_destinations(SugarEdge* edge);
// True when node is one of the nodes of some initial term.
bool sugar_in_initial_terms(SugarAutomaton* automaton, const SugarNode* node);
// Re-points every named literal of the automaton's edges to the string of
// its symbol list with the same text.
void sugar_repoint_literals(SugarAutomaton* automaton);
// Copies every string of from's symbol list into to's, then re-points the
// literals of to at the copies: the result shares no string with from.
void sugar_copy_symbols(SugarAutomaton* to, SugarAutomaton* from);
// The node of the automaton whose mark word holds a name equal to name.
SugarNode* sugar_find_named_state(SugarAutomaton* automaton, const char* name);
// "prefix" followed by separator and identifier of each node of set.
char* sugar_set_name(const char* prefix, const char* separator, array_t* set);

#endif
