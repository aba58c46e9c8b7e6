// Sugar automata: creation and freeing of automata, nodes and edges with the
// duplicate-edge rule, and moving one automaton's contents into another.
#include "extension/core/sugar/SugarAutomaton.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"
#include "kit/Assert.h"

namespace {

// The duplicate test of the edge creation. Destinations and labels are
// compared by counting equal pairs, so that two labels holding the same
// distinct literals in any order are equal; [TRUE] against [TRUE] holds no
// named pair and is caught by the all-pairs-agree case.
bool is_duplicate(SugarEdge* e, SugarNode* source, const std::vector<SugarNode*>& dests, array_t* label) {
  // The cheap tests come first: an edge with another source, another number of destinations or
  // another label length cannot be equal, so the pairwise counting runs on lists of equal size.
  if (e->source != source) return false;
  const int n = array_n(label);
  if (lsLength(e->destinations) != static_cast<int>(dests.size()) || array_n(e->label) != n) return false;
  int matching = 0;
  bool all_agree = true;
  for (int i = 0; i < n; ++i) {
    SugarLiteral* l = array_fetch(SugarLiteral*, label, i);
    for (int j = 0; j < n; ++j) {
      SugarLiteral* k = array_fetch(SugarLiteral*, e->label, j);
      const bool agree = sugar_literal_equal(l, k);
      if (agree && l->name != nullptr) ++matching;
      all_agree = all_agree && agree;
    }
  }
  // With distinct named literals each one agrees with at most one partner, so n agreeing pairs
  // mean equal sets: [p, !q] against [!q, p] gives 2 pairs for n = 2.
  if (matching != n && !all_agree) return false;
  size_t equal_pairs = 0;
  const std::vector<SugarNode*> other = sugar_destinations(e);
  for (SugarNode* w : dests) {
    for (SugarNode* x : other) equal_pairs += w == x ? 1 : 0;
  }
  // Destinations are compared as pointers and regardless of order: {q1, q2} against {q2, q1} gives
  // 2 equal pairs for size 2, and two empty lists give 0 for size 0.
  return equal_pairs == dests.size();
}

}  // namespace

// Unlinks the first entry that holds this very pointer and tells whether there was one. The item
// itself is not freed and stays with the caller.
bool sugar_list_remove_first(lsList list, void* item) {
  lsGen gen = lsStart(list);
  lsGeneric data;
  lsHandle handle = nullptr;
  bool found = false;
  while (lsNext(gen, &data, &handle) == LS_OK) {
    if (data == item) {
      found = true;
      break;
    }
  }
  // The generator is closed before the list changes; the handle it delivered still names the entry
  // to remove.
  lsFinish(gen);
  if (found) lsRemoveItem(handle, nullptr);
  return found;
}

bool sugar_array_contains(array_t* a, const void* item) {
  for (int i = 0; i < array_n(a); ++i) {
    if (array_fetch(void*, a, i) == item) return true;
  }
  return false;
}

// Compacts the array in place and keeps the order: kept never runs ahead of i, so no unread
// element is overwritten. Removing x from [a, x, b, x] leaves [a, b] with count 2.
void sugar_array_remove_all(array_t* a, const void* item) {
  int kept = 0;
  for (int i = 0; i < array_n(a); ++i) {
    void* x = array_fetch(void*, a, i);
    if (x != item) array_insert(void*, a, kept++, x);
  }
  a->count = kept;
}

SugarLiteral* sugar_literal_new(char* name, int negated) {
  auto l = static_cast<SugarLiteral*>(MMalloc(sizeof(SugarLiteral)));
  l->name = name;
  l->negated = negated;
  return l;
}

// Names are compared by text, so literals of two automata can be equal although each points into
// its own symbol list. A constant equals just the same constant, since negated has been compared
// before the names.
bool sugar_literal_equal(const SugarLiteral* a, const SugarLiteral* b) {
  if (a->negated != b->negated) return false;
  if (a->name == nullptr || b->name == nullptr) return a->name == b->name;
  return std::strcmp(a->name, b->name) == 0;
}

// Copies the records as well as the array, so the copy and the original are each released by their
// own SugarLabel_free.
array_t* sugar_label_copy(array_t* label) {
  array_t* copy = array_alloc(SugarLiteral*, array_n(label));
  for (int i = 0; i < array_n(label); ++i) {
    array_insert_last(SugarLiteral*, copy, sugar_literal_copy(array_fetch(SugarLiteral*, label, i)));
  }
  return copy;
}

bool sugar_label_is_false(array_t* label) {
  return array_n(label) == 1 && sugar_literal_is_false(array_fetch(SugarLiteral*, label, 0));
}

// Tests whether weak is a subsequence of strong in one pass, since j never moves back. For strong
// [a, b, c], weak [a, c] gives true but [c, a] false, so both labels must list shared literals in
// the same order. An empty weak label gives true.
bool sugar_label_scan_contains(array_t* strong, array_t* weak) {
  if (array_n(weak) > 0 && sugar_literal_is_true(array_fetch(SugarLiteral*, weak, 0))) return true;
  int j = 0;
  for (int i = 0; i < array_n(weak); ++i) {
    SugarLiteral* x = array_fetch(SugarLiteral*, weak, i);
    while (j < array_n(strong) && !sugar_literal_equal(x, array_fetch(SugarLiteral*, strong, j))) ++j;
    if (j == array_n(strong)) return false;
    ++j;
  }
  return true;
}

std::vector<SugarNode*> sugar_destinations(SugarEdge* edge) { return sugar_items<SugarNode>(edge->destinations); }

bool sugar_in_initial_terms(SugarAutomaton* automaton, const SugarNode* node) {
  for (int i = 0; i < array_n(automaton->initial_terms); ++i) {
    if (sugar_array_contains(array_fetch(array_t*, automaton->initial_terms, i), node)) return true;
  }
  return false;
}

// Makes each named literal point at the automaton's own string of the same text, the first one if
// the list holds it twice. This has to run before strings of another automaton that the edges
// still name are freed. A name without a matching symbol keeps its pointer.
void sugar_repoint_literals(SugarAutomaton* automaton) {
  std::vector<char*> symbols = sugar_items<char>(automaton->symbols);
  for (SugarEdge* e : sugar_items<SugarEdge>(automaton->edges)) {
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      if (l->name == nullptr) continue;
      for (char* s : symbols) {
        if (std::strcmp(s, l->name) == 0) {
          l->name = s;
          break;
        }
      }
    }
  }
}

// Repointing after the copy frees the edges of to from the strings of from, whose texts are now
// all held by to as well.
void sugar_copy_symbols(SugarAutomaton* to, SugarAutomaton* from) {
  for (char* s : sugar_items<char>(from->symbols)) lsNewEnd(to->symbols, util_strsav(s), nullptr);
  sugar_repoint_literals(to);
}

// Reads the work word mark as a C string, so it may be called just while the marks of all nodes
// are null or names.
SugarNode* sugar_find_named_state(SugarAutomaton* automaton, const char* name) {
  for (SugarNode* n : sugar_items<SugarNode>(automaton->nodes)) {
    if (n->mark != nullptr && std::strcmp(static_cast<char*>(n->mark), name) == 0) return n;
  }
  return nullptr;
}

// Builds a name from the node identifiers in array order: prefix "S", separator "_" and the nodes
// 3 and 5 give "S_3_5". The same nodes in another order give another name. The caller owns the
// string.
char* sugar_set_name(const char* prefix, const char* separator, array_t* set) {
  std::string name(prefix);
  for (int i = 0; i < array_n(set); ++i) {
    name += separator;
    name += std::to_string(array_fetch(SugarNode*, set, i)->id);
  }
  return util_strsav(name.c_str());
}

SugarAutomaton* Sugar_AutomatonCreate() {
  auto a = static_cast<SugarAutomaton*>(MMalloc(sizeof(SugarAutomaton)));
  a->name = nullptr;
  a->nodes = lsCreate();
  a->symbols = lsCreate();
  a->edges = lsCreate();
  a->initial_terms = array_alloc(array_t*, 0);
  a->accepting = array_alloc(SugarNode*, 0);
  a->node_counter = 0;
  return a;
}

void Sugar_AutomatonFree(SugarAutomaton* automaton) {
  if (automaton == nullptr) return;
  std::free(automaton->name);
  lsGeneric data;
  // Nodes can go before the edges because the edge loop below reads no node. The incoming and
  // outgoing lists merely borrow their edges, so the lists are destroyed without touching the
  // items.
  while (lsDelBegin(automaton->nodes, &data) == LS_OK) {
    auto n = static_cast<SugarNode*>(data);
    lsDestroy(n->incoming, nullptr);
    lsDestroy(n->outgoing, nullptr);
    std::free(n);
  }
  lsDestroy(automaton->nodes, nullptr);
  lsDestroy(automaton->symbols, std::free);
  while (lsDelBegin(automaton->edges, &data) == LS_OK) {
    auto e = static_cast<SugarEdge*>(data);
    SugarLabel_free(e->label);
    lsDestroy(e->destinations, nullptr);
    std::free(e);
  }
  lsDestroy(automaton->edges, nullptr);
  for (int i = 0; i < array_n(automaton->initial_terms); ++i) {
    array_free(array_fetch(array_t*, automaton->initial_terms, i));
  }
  array_free(automaton->initial_terms);
  array_free(automaton->accepting);
  std::free(automaton);
}

SugarNode* SugarAutomatonNewNode(SugarAutomaton* automaton) {
  auto n = static_cast<SugarNode*>(MMalloc(sizeof(SugarNode)));
  // The handle is kept in the node so that it can later be unlinked from the node list without a
  // search.
  lsNewEnd(automaton->nodes, n, &n->handle);
  n->id = automaton->node_counter++;
  n->incoming = lsCreate();
  n->outgoing = lsCreate();
  n->counterpart = nullptr;
  n->work = nullptr;
  n->mark = nullptr;
  n->owner = automaton;
  return n;
}

SugarEdge* SugarAutomatonNewEdge(SugarAutomaton* automaton, SugarNode* source, array_t* destinations, array_t* label,
                                 int mode) {
  std::vector<SugarNode*> dests;
  for (SugarNode* d : sugar_array_items<SugarNode>(destinations)) {
    bool repeated = false;
    // Repeats are dropped before the duplicate test, so {q1, q2, q1} is compared and stored as
    // {q1, q2}.
    if (mode >= 2) {
      for (SugarNode* x : dests) repeated = repeated || x == d;
    }
    if (!repeated) dests.push_back(d);
  }
  // A duplicate leaves the same source: its outgoing list holds every
  // candidate of the edge list.
  if (mode == 1 || mode >= 2) {
    for (SugarEdge* e : sugar_items<SugarEdge>(source->outgoing)) {
      if (is_duplicate(e, source, dests, label)) return nullptr;
    }
  }
  auto e = static_cast<SugarEdge*>(MMalloc(sizeof(SugarEdge)));
  lsNewEnd(automaton->edges, e, &e->handle);
  e->label = sugar_label_copy(label);
  // Stored labels are never empty, so readers may fetch literal 0 without a check.
  if (array_n(e->label) == 0) array_insert_last(SugarLiteral*, e->label, sugar_literal_new(nullptr, 0));
  e->source = source;
  e->destinations = lsCreate();
  lsNewEnd(source->outgoing, e, nullptr);
  // Each destination entry gets a matching incoming entry, one per occurrence;
  // SugarAutomatonFreeEdge relies on this balance.
  for (SugarNode* w : dests) {
    lsNewEnd(e->destinations, w, nullptr);
    lsNewEnd(w->incoming, e, nullptr);
  }
  return e;
}

SugarEdge* SugarAutomatonNewEdgeLoop(SugarAutomaton* automaton, SugarNode* node) {
  array_t* dests = array_alloc(SugarNode*, 1);
  array_insert_last(SugarNode*, dests, node);
  array_t* label = array_alloc(SugarLiteral*, 1);
  // The label is spelled out as [TRUE], the form in which stored edges carry it, so that mode 1
  // recognises a loop that exists already.
  array_insert_last(SugarLiteral*, label, sugar_literal_new(nullptr, 0));
  SugarEdge* e = SugarAutomatonNewEdge(automaton, node, dests, label, 1);
  array_free(dests);
  SugarLabel_free(label);
  return e;
}

void SugarAutomatonFreeEdge(SugarEdge* edge) {
  SugarLabel_free(edge->label);
  // The edge is unlinked from its source, its destinations and the edge list before its memory
  // goes; a pointer left in one of these lists would dangle.
  sugar_list_remove_first(edge->source->outgoing, edge);
  for (SugarNode* d : sugar_destinations(edge)) sugar_list_remove_first(d->incoming, edge);
  lsDestroy(edge->destinations, nullptr);
  lsRemoveItem(edge->handle, nullptr);
  std::free(edge);
}

void SugarAutomatonFreeNode(SugarNode* node) {
  // A self-loop counts as an incoming edge, so a node that has one is not freed until the loop is.
  if (lsLength(node->incoming) > 0) return;
  // The automaton keeps no reference to its nodes but these two: a node
  // freed while still in either would leave a dangling pointer.
  TELD_ASSERT(!sugar_in_initial_terms(node->owner, node));
  TELD_ASSERT(!sugar_array_contains(node->owner->accepting, node));
  // Freeing these edges also takes them out of the successors' incoming lists, which may make
  // those nodes freeable in turn.
  for (SugarEdge* e : sugar_items<SugarEdge>(node->outgoing)) SugarAutomatonFreeEdge(e);
  lsDestroy(node->incoming, nullptr);
  lsDestroy(node->outgoing, nullptr);
  lsRemoveItem(node->handle, nullptr);
  std::free(node);
}

void SugarAutomatonMoveRightToLeft(SugarAutomaton* left, SugarAutomaton* right) {
  for (SugarNode* n : sugar_items<SugarNode>(right->nodes)) {
    // Handles are renewed because the old entries vanish with right's lists below. Identifiers
    // continue left's counter: with the counter at 4, right's nodes 0, 1, 2 become 4, 5, 6.
    lsNewEnd(left->nodes, n, &n->handle);
    n->id = left->node_counter++;
    n->owner = left;
  }
  // A symbol left already holds is not moved: right's string goes once its
  // literals point at left's.
  std::vector<char*> duplicates;
  for (char* s : sugar_items<char>(right->symbols)) {
    bool held = false;
    for (char* t : sugar_items<char>(left->symbols)) held = held || std::strcmp(s, t) == 0;
    if (held) {
      duplicates.push_back(s);
    } else {
      lsNewEnd(left->symbols, s, nullptr);
    }
  }
  std::vector<char*> symbols = sugar_items<char>(left->symbols);
  for (SugarEdge* e : sugar_items<SugarEdge>(right->edges)) {
    for (char* t : symbols) {
      for (int i = 0; i < array_n(e->label); ++i) {
        SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
        // Must happen before the duplicate strings are freed below, or literals would name
        // released memory.
        if (l->name != nullptr && std::strcmp(l->name, t) == 0) l->name = t;
      }
    }
    lsNewEnd(left->edges, e, &e->handle);
  }
  for (char* s : duplicates) std::free(s);
  lsDestroy(right->nodes, nullptr);
  lsDestroy(right->symbols, nullptr);
  lsDestroy(right->edges, nullptr);
  // Just the record goes: nodes, edges and strings belong to left now, so Sugar_AutomatonFree must
  // not be used here.
  std::free(right);
}
