// Strongly connected components of Sugar automata (two depth-first passes
// in the manner of Kosaraju) and the small shared helpers.
#include "extension/core/sugar/SugarScc.h"

#include <cstdlib>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// First pass: the mark holds the call's token once a node is entered; a
// node joins the finish list after all of its successors.
void visit_forward(SugarNode* u, void* token, lsList finish) {
  // The caller has marked u already; marking each destination before entering it ends the
  // recursion on a cycle.
  for (SugarEdge* e : sugar_items<SugarEdge>(u->outgoing)) {
    for (SugarNode* d : sugar_destinations(e)) {
      if (d->mark == token) continue;
      d->mark = token;
      visit_forward(d, token, finish);
    }
  }
  lsNewEnd(finish, u, nullptr);
}

// Second pass, backwards: a node still marked belongs to no component yet.
void visit_backward(SugarNode* s, lsList component) {
  s->mark = nullptr;
  for (SugarEdge* e : sugar_items<SugarEdge>(s->incoming)) {
    if (e->source->mark != nullptr) visit_backward(e->source, component);
  }
  lsNewEnd(component, s, nullptr);
}

bool in_list(lsList list, const void* item) {
  for (void* x : sugar_items<void>(list)) {
    if (x == item) return true;
  }
  return false;
}

}  // namespace

SugarSccClasses* SugarAutomatonFindSCCs(SugarAutomaton* automaton) {
  // The address of a local is a mark no other live object shares. Old marks are cleared first,
  // since one left by an earlier call could hold the same stack address.
  int token_storage = 0;
  void* token = &token_storage;
  std::vector<SugarNode*> nodes = sugar_items<SugarNode>(automaton->nodes);
  lsList finish = lsCreate();
  for (SugarNode* n : nodes) n->mark = nullptr;
  for (SugarNode* u : nodes) {
    if (u->mark == token) continue;
    u->mark = token;
    visit_forward(u, token, finish);
  }
  auto classes = static_cast<SugarSccClasses*>(MMalloc(sizeof(SugarSccClasses)));
  classes->self_loops = lsCreate();
  classes->singles = lsCreate();
  classes->cycles = lsCreate();
  lsGeneric data;
  // Nodes come off the end, last finished first. With a single edge a -> b the list is b, a: a is
  // taken first and stands alone, and when b follows, its source a is already unmarked. Taken from
  // the front, b would wrongly absorb a.
  while (lsDelEnd(finish, &data) == LS_OK) {
    auto u = static_cast<SugarNode*>(data);
    if (u->mark == nullptr) continue;
    lsList component = lsCreate();
    // Unmarked before the incoming edges are read, so that neither a self-loop nor a cycle back
    // adds u a second time.
    u->mark = nullptr;
    for (SugarEdge* e : sugar_items<SugarEdge>(u->incoming)) {
      if (e->source->mark != nullptr) visit_backward(e->source, component);
    }
    lsNewEnd(component, u, nullptr);
    if (lsLength(component) == 1) {
      bool self_loop = false;
      for (SugarEdge* e : sugar_items<SugarEdge>(u->incoming)) self_loop = self_loop || e->source == u;
      // An accepting node with a self-loop therefore goes to singles, as does a node without one.
      const bool loop_class = !SugarAutomatonLocIsAccepting(automaton, u) && self_loop;
      lsNewEnd(loop_class ? classes->self_loops : classes->singles, u, nullptr);
    } else {
      // Larger components are poured into one list, so which cycle a node came from is not kept.
      for (SugarNode* m : sugar_items<SugarNode>(component)) lsNewEnd(classes->cycles, m, nullptr);
    }
    lsDestroy(component, nullptr);
  }
  lsDestroy(finish, nullptr);
  return classes;
}

void SugarAutomatonFreeSCCs(SugarSccClasses* classes) {
  if (classes == nullptr) return;
  lsDestroy(classes->self_loops, nullptr);
  lsDestroy(classes->singles, nullptr);
  lsDestroy(classes->cycles, nullptr);
  std::free(classes);
}

int SugarAutomatonLocIsAccepting(SugarAutomaton* automaton, SugarNode* node) {
  return sugar_array_contains(automaton->accepting, node) ? 1 : 0;
}

int SugarAutomatonDetermineVertexSCCMode(SugarSccClasses* classes, SugarNode* node) {
  if (in_list(classes->self_loops, node)) return 1;
  if (in_list(classes->singles, node)) return 2;
  if (in_list(classes->cycles, node)) return 3;
  return 0;
}

int SugarAutomatonDetermineVertexSCCModeByID(SugarSccClasses* classes, int id) {
  // The position in this array plus 1 is the class number, so the order must match
  // SugarAutomatonDetermineVertexSCCMode.
  const lsList lists[] = {classes->self_loops, classes->singles, classes->cycles};
  for (int i = 0; i < 3; ++i) {
    for (SugarNode* n : sugar_items<SugarNode>(lists[i])) {
      if (n->id == id) return i + 1;
    }
  }
  return 0;
}

int counter_array_incr(array_t* counters, array_t* bounds) {
  // The initial carry is the one being added. With bounds 2 and 3, counters 1, 0 become 0, 1 and
  // the result is 0; counters 1, 2 wrap to 0, 0 and the result is 1.
  int carry = 1;
  for (int i = 0; i < array_n(counters); ++i) {
    int value = array_fetch(int, counters, i) + carry;
    carry = 0;
    if (value >= array_fetch(int, bounds, i)) {
      value = 0;
      carry = 1;
    }
    array_insert(int, counters, i, value);
  }
  return carry;
}

void sugar_for_each_choice(const std::vector<SugarNode*>& members,
                           const std::function<void(const std::vector<SugarEdge*>&)>& visit) {
  std::vector<std::vector<SugarEdge*>> choices;
  for (SugarNode* m : members) {
    choices.push_back(sugar_items<SugarEdge>(m->outgoing));
    if (choices.back().empty()) return;
  }
  array_t* counters = array_alloc(int, static_cast<int>(members.size()));
  array_t* bounds = array_alloc(int, static_cast<int>(members.size()));
  for (const auto& c : choices) {
    array_insert_last(int, counters, 0);
    array_insert_last(int, bounds, static_cast<int>(c.size()));
  }
  std::vector<SugarEdge*> chosen(members.size());
  // The body runs before the first increment, which gives the single empty choice when there are
  // no members. The vector chosen is overwritten for each choice, so a visitor that keeps it must
  // copy it.
  do {
    for (size_t i = 0; i < choices.size(); ++i) chosen[i] = choices[i][array_fetch(int, counters, static_cast<int>(i))];
    visit(chosen);
  } while (counter_array_incr(counters, bounds) == 0);
  array_free(counters);
  array_free(bounds);
}

void SugarLabel_free(array_t* label) {
  if (label == nullptr) return;
  // Only the records are freed; a literal's name string is left alone.
  for (int i = 0; i < array_n(label); ++i) std::free(array_fetch(SugarLiteral*, label, i));
  array_free(label);
}
