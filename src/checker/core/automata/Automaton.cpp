// The automaton type: its record and slots, the elementary constructors,
// the steps the operations share and the translation of SEREs.
#include "checker/core/automata/Automaton.h"

#include <cstdlib>
#include <vector>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataLoc_private.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/Automaton_private.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/utils/AutomataPredecessorsList.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

// ---------------------------------------------------------------- record and slots

namespace {

// Builds finite automata with labelled transitions, from a single letter up to a whole SERE. Each
// automaton record carries function slots, and the public operations dispatch through them.
// AutomatonBuild holds the unfinished result of an operation: it starts from one initial location
// and copies operand locations in through a map from location to image, with a shared work list of
// those still to explore. SereTranslation walks the expression tree, builds the operands first and
// combines them with the public operations. A location's final flag and the list of final
// locations must agree, so the flag is set before adding or changed through set_final.
void automaton_finalize(Object_ptr object, void*) {
  Automaton_ptr self = AUTOMATON(object);
  automaton_deinit(self);
  std::free(self);
}

// The final flag is read once, at the moment of adding. A location marked final later by
// AutomataLoc_set_final alone would be missing from final_locations.
void automaton_add_loc(AbstractAutomaton_ptr self, AutomataLoc_ptr location) {
  abstract_automaton_add_loc(self, location);
  if (AutomataLoc_is_final(location)) Slist_push(AUTOMATON(self)->final_locations, location);
}

// Linear search by identifier; null tells the caller that no location carries it.
AutomataLoc_ptr find_location(Automaton_ptr self, int id) {
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(self));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
    if (AutomataLoc_get_id(l) == id) return l;
  }
  return nullptr;
}

void automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self, int source, int target, node_ptr expr) {
  AutomataLoc_ptr from = find_location(self, source);
  AutomataLoc_ptr to = find_location(self, target);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(self));
  // The steps below use both locations without another test, so they count on the report not
  // returning. Both ends are checked before the label is made, so a bad identifier leaves no label
  // to release.
  if (from == nullptr) automata_error_location_out_of_range(errmgr, "Automaton_new_transition", source, count);
  if (to == nullptr) automata_error_location_out_of_range(errmgr, "Automaton_new_transition", target, count);
  AutomataLabel_ptr label =
      automata_create_label_from_expr(self->parent.label_type, AutomataManager_get_bdd_enc(manager), expr);
  // The label belongs to the new transition only once the creation has succeeded; until then a
  // failure must release it here.
  try {
    AutomataLoc_create_transition(from, to, label, errmgr);
  } catch (...) {
    AutomataLabel_destroy(label);
    throw;
  }
}

node_ptr automaton_automa2sere(AutomataManager_ptr, Automaton_ptr) { error_unreachable_code(); }
node_ptr automaton_automaton2duz(AutomataManager_ptr, Automaton_ptr) { error_unreachable_code(); }

}  // namespace

void automaton_init(Automaton_ptr self) {
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(self);
  // The base is initialised first, so that the slots assigned below are the ones that stay.
  abstract_automaton_init(base);
  self->final_locations = Slist_create();
  self->is_complete = false;
  self->keep_support_set_in_location = false;
  // Object_destroy receives only the object, so this slot is what leads it to the release of the
  // final list and of the Automaton record itself.
  OBJECT(self)->finalize = automaton_finalize;
  base->print = automaton_print;
  base->print_dot = automaton_print_dot;
  base->add_loc = automaton_add_loc;
  base->get_initial_locations = abstract_automaton_get_initial_locations;
  base->add_initial_location = abstract_automaton_add_initial_location;
  self->new_transition = automaton_new_transition;
  // The trailing underscore is needed because union is a keyword and, in C++, and is another
  // spelling of the && operator.
  self->union_ = automaton_union;
  self->intersection = automaton_intersection;
  self->and_ = automaton_and;
  self->concatenation = automaton_concatenation;
  self->concatenation_n_times = automaton_concatenation_n_times;
  self->kleene_star = automaton_kleene_star;
  self->kleene_plus = automaton_kleene_plus;
  self->fusion = automaton_fusion;
  self->reverse = automaton_reverse;
  self->complement = automaton_complement;
  self->difference = automaton_difference;
  self->containment = automaton_containment;
  self->determinize = automaton_determinize;
  self->minimize = automaton_minimize;
  self->nfa_reduction = automaton_nfa_reduction;
  self->equals = automaton_equals;
  self->emptyness_check = automaton_emptyness_check;
  self->prune = automaton_prune;
  self->prune_non_accepting_paths = automaton_prune_non_accepting_paths;
  self->automa2sere = automaton_automa2sere;
  self->automaton2duz = automaton_automaton2duz;
}

void automaton_deinit(Automaton_ptr self) {
  // Only the list goes here. Its elements are the same locations the base holds, and they are left
  // to the base's own clean-up below.
  Slist_destroy(self->final_locations);
  self->final_locations = nullptr;
  abstract_automaton_deinit(ABSTRACT_AUTOMATON(self));
}

Automaton_ptr Automaton_create() {
  // Raw storage without a constructor: automaton_init has to give the fields their first values
  // before anything reads them.
  auto self = static_cast<Automaton_ptr>(MMalloc(sizeof(Automaton_TAG)));
  automaton_init(self);
  return self;
}

void Automaton_destroy(Automaton_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Public wrappers: each dispatches through the slot of its (first) operand.

void Automaton_new_transition(AutomataManager_ptr manager, Automaton_ptr self, int source, int target, node_ptr expr) {
  // The slot is read from the operand itself, so self must not be null; the same holds for the
  // first operand of the wrappers below.
  self->new_transition(manager, self, source, target, expr);
}
Automaton_ptr Automaton_union(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->union_(m, a, b); }
Automaton_ptr Automaton_intersection(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) {
  return a->intersection(m, a, b);
}
Automaton_ptr Automaton_and(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->and_(m, a, b); }
Automaton_ptr Automaton_concatenation(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) {
  return a->concatenation(m, a, b);
}
Automaton_ptr Automaton_concatenation_n_times(AutomataManager_ptr m, Automaton_ptr a, int n) {
  return a->concatenation_n_times(m, a, n);
}
Automaton_ptr Automaton_kleene_star(AutomataManager_ptr m, Automaton_ptr a) { return a->kleene_star(m, a); }
Automaton_ptr Automaton_kleene_plus(AutomataManager_ptr m, Automaton_ptr a) { return a->kleene_plus(m, a); }
Automaton_ptr Automaton_fusion(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->fusion(m, a, b); }
Automaton_ptr Automaton_reverse(AutomataManager_ptr m, Automaton_ptr a) { return a->reverse(m, a); }
Automaton_ptr Automaton_complement(AutomataManager_ptr m, Automaton_ptr a) { return a->complement(m, a); }
Automaton_ptr Automaton_difference(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) {
  return a->difference(m, a, b);
}
bool Automaton_containment(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->containment(m, a, b); }
Automaton_ptr Automaton_determinize(AutomataManager_ptr m, Automaton_ptr a) { return a->determinize(m, a); }
Automaton_ptr Automaton_minimize(AutomataManager_ptr m, Automaton_ptr a) { return a->minimize(m, a); }
Automaton_ptr Automaton_nfa_reduction(AutomataManager_ptr m, Automaton_ptr a) { return a->nfa_reduction(m, a); }
bool Automaton_equals(AutomataManager_ptr m, Automaton_ptr a, Automaton_ptr b) { return a->equals(m, a, b); }
bool Automaton_emptyness_check(AutomataManager_ptr m, Automaton_ptr a) { return a->emptyness_check(m, a); }
Automaton_ptr Automaton_prune(AutomataManager_ptr m, Automaton_ptr a) { return a->prune(m, a); }
Automaton_ptr Automaton_prune_non_accepting_paths(AutomataManager_ptr m, Automaton_ptr a) {
  return a->prune_non_accepting_paths(m, a);
}
node_ptr Automaton_automa2sere(AutomataManager_ptr m, Automaton_ptr a) { return a->automa2sere(m, a); }
node_ptr Automaton_automaton2duz(AutomataManager_ptr m, Automaton_ptr a) { return a->automaton2duz(m, a); }

// ---- Access

AutomataLoc_ptr Automaton_get_unique_init_loc(Automaton_ptr self) {
  Set_t initial = AbstractAutomaton_get_initial_locations(ABSTRACT_AUTOMATON(self));
  // The set is tested first because an automaton fresh from Automaton_create has no initial
  // location yet. If the set held several, only its first member would be returned.
  if (Set_IsEmpty(initial)) return nullptr;
  return static_cast<AutomataLoc_ptr>(Set_GetMember(initial, Set_GetFirstIter(initial)));
}

// This is the live list and not a copy: set_final and the adding of a final location change it, so
// it should not be walked across such calls.
Slist_ptr Automaton_get_final_locations(Automaton_ptr self) { return self->final_locations; }

bool Automaton_is_complete(Automaton_ptr self) { return self->is_complete; }

AutomataPredecessorsList_ptr Automaton_build_predecessors_list(Automaton_ptr self, MarvoEnv_ptr env) {
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(self);
  // The list is sized by the location count, so the identifiers of the targets have to lie within
  // 1 to that count.
  AutomataPredecessorsList_ptr preds = AutomataPredecessorsList_create(env, AbstractAutomaton_get_location_count(base));
  try {
    Slist_ptr locations = AbstractAutomaton_get_location_list(base);
    for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
      auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
      Slist_ptr transitions = AutomataLoc_get_transitions(l);
      for (Siter j = Slist_first(transitions); !Siter_is_end(j); j = Siter_next(j)) {
        auto t = static_cast<AutomataTransition_ptr>(Siter_element(j));
        // The edge is entered backwards: for a transition from l to m, l is filed under m. Two
        // parallel transitions from l to m lead to two insertions.
        AutomataPredecessorsList_insert(preds, AutomataTransition_get_end_location(t), l);
      }
    }
  } catch (...) {
    AutomataPredecessorsList_destroy(preds);
    throw;
  }
  return preds;
}

void Automaton_compute_all_trans_source_location(Automaton_ptr self, hash_ptr table) {
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(self));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
    Slist_ptr transitions = AutomataLoc_get_transitions(l);
    for (Siter j = Slist_first(transitions); !Siter_is_end(j); j = Siter_next(j)) {
      // The table is keyed by the address of the transition, and the value is the address of its
      // source. Both are cast to node_ptr just to fit the table's type, so a reader must cast them
      // back and not treat them as nodes. The entries mean nothing once the automaton is
      // destroyed.
      insert_assoc(table, static_cast<node_ptr>(Siter_element(j)), reinterpret_cast<node_ptr>(l));
    }
  }
}

// ---------------------------------------------------------------- shared steps

AutomatonBuild::AutomatonBuild(AutomataManager_ptr m)
    : manager(m),
      env(EnvObject_get_environment(ENV_OBJECT(m))),
      errmgr(MarvoEnv_get_error_mgr(env)),
      enc(AutomataManager_get_bdd_enc(m)),
      result(Automaton_create_empty(m)) {}

bool AutomatonBuild::keeps_types() const { return AutomataManager_is_keep_automaton_type(manager); }
bool AutomatonBuild::keeps_complete() const { return AutomataManager_is_keep_complete(manager); }

node_ptr AutomatonBuild::true_expr() const { return ExprMgr_true(MarvoEnv_get_expr_mgr(env)); }
node_ptr AutomatonBuild::false_expr() const { return ExprMgr_false(MarvoEnv_get_expr_mgr(env)); }

// The label uses the manager's label type, the same one Automaton_create_empty gives the result.
// It belongs to the caller until add takes it.
AutomataLabel_ptr AutomatonBuild::label(node_ptr expr) const {
  return automata_create_label_from_expr(AutomataManager_get_label_type(manager), enc, expr);
}

// Takes over the label whatever happens: on success the transition owns it, on failure it is
// destroyed here. A caller must therefore not destroy a label after passing it in.
void AutomatonBuild::add(AutomataLoc_ptr from, AutomataLoc_ptr to, AutomataLabel_ptr label) const {
  try {
    AutomataLoc_create_transition(from, to, label, errmgr);
  } catch (...) {
    AutomataLabel_destroy(label);
    throw;
  }
}

void AutomatonBuild::add_copy(AutomataLoc_ptr from, AutomataLoc_ptr to, AutomataTransition_ptr t) const {
  // Each transition owns its label, so the operand's label is copied; sharing it would have it
  // destroyed twice, once with each automaton.
  add(from, to, AutomataLabel_copy(AutomataTransition_get_label(t)));
}

void AutomatonBuild::set_final(AutomataLoc_ptr location, bool is_final) const {
  Slist_ptr finals = result->final_locations;
  // Removes every occurrence first, so that setting a final location final again leaves it in the
  // list once, and clearing it leaves no stale entry.
  while (Slist_remove(finals, location)) {
  }
  AutomataLoc_set_final(location, is_final);
  if (is_final) Slist_push(finals, location);
}

void AutomatonBuild::initial_acceptance_from(Automaton_ptr operand) const {
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(operand);
  // An operand without an initial location accepts nothing, not even the empty word, so the
  // result's initial location is then made non-final.
  set_final(initial(), a0 != nullptr && AutomataLoc_is_final(a0));
}

void AutomatonBuild::types_from(Automaton_ptr a, Automaton_ptr b) const {
  if (keeps_types()) {
    const bool nd =
        a->parent.automaton_type == AUTOMATA_NONDETERMINISTIC || b->parent.automaton_type == AUTOMATA_NONDETERMINISTIC;
    result->parent.automaton_type = nd ? AUTOMATA_NONDETERMINISTIC : AUTOMATA_DETERMINISTIC;
  } else {
    result->is_complete = a->is_complete && b->is_complete;
  }
}

AutomataLoc_ptr AutomatonBuild::new_location(bool is_final) const {
  AutomataLoc_ptr l = AutomataLoc_create(result->parent.label_type, result->keep_support_set_in_location);
  // Set before the location is added, because adding is what enters a final location into the list
  // of final locations.
  AutomataLoc_set_final(l, is_final);
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(result.get()), l);
  return l;
}

AutomataLoc_ptr AutomatonBuild::make_sink() const {
  // The result has at most one sink made here: a second call returns the first one and adds no
  // further self-loop.
  if (sink() != nullptr) return sink();
  AutomataLoc_ptr s = new_location(false);
  add(s, s, label(true_expr()));
  AbstractAutomaton_set_sink_location(ABSTRACT_AUTOMATON(result.get()), s);
  return s;
}

// Returns the one location of the result that stands for s, making it on first request. The map
// keeps an operand location from being copied twice, which also lets cycles in the operand end.
// With explore set, a newly made image queues s so that its transitions are copied later; with
// fresh given, the caller learns whether the image is new.
AutomataLoc_ptr AutomatonBuild::image(AutomataImages& images, Automaton_ptr operand, AutomataLoc_ptr s, bool explore,
                                      bool* fresh) {
  auto it = images.find(s);
  // Has to be settled before the map is extended, since afterwards s would be found in either
  // case.
  if (fresh != nullptr) *fresh = it == images.end();
  if (it != images.end()) return it->second;
  AutomataLoc_ptr img;
  if (s == operand->parent.sink_location) {
    // A sink's only transition is its TRUE self-loop, made here: the sink
    // is never explored, so an operation that stops at it keeps the loop.
    img = make_sink();
  } else {
    img = AutomataLoc_copy(s, true, result->parent.label_type, result->keep_support_set_in_location);
    AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(result.get()), img);
  }
  images.emplace(s, img);
  // Reached only for a new image, so a location is queued here once at most. The sink is left out
  // because its loop already exists and copying its transitions would double it.
  if (explore && img != sink()) {
    AutomataLoc_set_type(img, AutomataLoc_get_type(s));
    AutomataLoc_set_is_complete(img, AutomataLoc_is_complete(s));
    work.push_back(s);
  }
  return img;
}

// Copies s and what can be reached from it, transitions included. Take s -> x, x -> s and x -> x:
// s is queued by hand, x by its first image, and the two edges back into known locations only add
// transitions. Calling it again for the same s would copy the transitions of s a second time, so
// callers must do so once.
void AutomatonBuild::copy_reachable(AutomataImages& images, Automaton_ptr operand, AutomataLoc_ptr s) {
  image(images, operand, s, false);
  // Queued here rather than by image, because s may have its image already, as when
  // copy_from_initial calls. The loop drains the whole work list, so the list should be empty on
  // entry; at() below throws for a queued location that has no image.
  work.push_back(s);
  while (!work.empty()) {
    AutomataLoc_ptr x = work.back();
    work.pop_back();
    AutomataLoc_ptr ix = images.at(x);
    if (ix == sink()) continue;
    Slist_ptr transitions = AutomataLoc_get_transitions(x);
    for (Siter j = Slist_first(transitions); !Siter_is_end(j); j = Siter_next(j)) {
      auto t = static_cast<AutomataTransition_ptr>(Siter_element(j));
      AutomataLoc_ptr target = image(images, operand, AutomataTransition_get_end_location(t), true);
      add_copy(ix, target, t);
    }
  }
}

// Attaches the operand behind the result's initial location, which takes over the outgoing
// transitions of the operand's own. If a loop in the operand leads back to its initial location,
// that one receives a separate image, so the result's initial location gains no incoming edge
// here. With only_targets, just the targets and what follows them are copied, and the caller has
// to connect them.
void AutomatonBuild::copy_from_initial(AutomataImages& images, Automaton_ptr operand, bool only_targets) {
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(operand);
  if (a0 == nullptr) return;
  Slist_ptr transitions = AutomataLoc_get_transitions(a0);
  for (Siter j = Slist_first(transitions); !Siter_is_end(j); j = Siter_next(j)) {
    auto t = static_cast<AutomataTransition_ptr>(Siter_element(j));
    AutomataLoc_ptr x = AutomataTransition_get_end_location(t);
    bool fresh = false;
    AutomataLoc_ptr ix = image(images, operand, x, false, &fresh);
    if (!only_targets) add_copy(initial(), ix, t);
    // Two transitions from the initial location to the same x both get their copy above, but x is
    // explored for the first only. An x already reached through an earlier target is not fresh
    // either, and its transitions are in place.
    if (fresh) copy_reachable(images, operand, x);
  }
}

// Brings the type and completeness of a location up to date, which makes sense only after its
// outgoing transitions have been added: a later transition could make the recorded values untrue.
void AutomatonBuild::upkeep(AutomataLoc_ptr location) const {
  if (keeps_types()) {
    // The location's update is the left operand, so it runs on every call. The automaton's type
    // moves only from deterministic to nondeterministic here, since one such location decides it
    // for the whole.
    if (AutomataLoc_update_type(location) == AUTOMATA_NONDETERMINISTIC &&
        result->parent.automaton_type == AUTOMATA_DETERMINISTIC) {
      result->parent.automaton_type = AUTOMATA_NONDETERMINISTIC;
    }
  } else {
    result->parent.automaton_type = AUTOMATA_UNKNOWN;
    AutomataLoc_set_type(location, AUTOMATA_UNKNOWN);
  }
  if (!keeps_complete()) {
    AutomataLoc_set_is_complete(location, false);
    result->is_complete = false;
    return;
  }
  if (sink() != nullptr) {
    AutomataLoc_update_is_complete(location, sink(), enc);
    return;
  }
  // A sink is made only when some letter is left over.
  AutomataLoc_ptr candidate = AutomataLoc_create(result->parent.label_type, result->keep_support_set_in_location);
  try {
    // The candidate gets its loop while still outside the result, so an unneeded one can be
    // destroyed without having touched the result.
    add(candidate, candidate, label(true_expr()));
    if (!AutomataLoc_update_is_complete(location, candidate, enc)) {
      AutomataLoc_destroy(candidate);
      return;
    }
  } catch (...) {
    AutomataLoc_destroy(candidate);
    throw;
  }
  // From here on the candidate belongs to the result and must no longer be destroyed separately.
  // Recording it as the sink makes later calls reuse it.
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(result.get()), candidate);
  AbstractAutomaton_set_sink_location(ABSTRACT_AUTOMATON(result.get()), candidate);
}

// Examines the labels themselves instead of trusting the recorded type and flag. At each location
// the labels must be pairwise disjoint and together cover every letter. With p and !p the overlap
// is unsatisfiable and the union is true, so the location passes; with p and q the overlap p & q
// is satisfiable and the answer is false.
bool automaton_is_deterministic_and_complete(Automaton_ptr a) {
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
    Slist_ptr transitions = AutomataLoc_get_transitions(l);
    // Without transitions no letter is covered; this also ensures that covered is not null after
    // the inner loop.
    if (Slist_is_empty(transitions)) return false;
    AutomataLabel_ptr covered = nullptr;
    bool ok = true;
    for (Siter j = Slist_first(transitions); ok && !Siter_is_end(j); j = Siter_next(j)) {
      AutomataLabel_ptr lj = AutomataTransition_get_label(static_cast<AutomataTransition_ptr>(Siter_element(j)));
      if (covered == nullptr) {
        covered = AutomataLabel_copy(lj);
        continue;
      }
      // Comparing each label with the union of the earlier ones finds an overlap with any of them
      // in a single test. Both operations yield new labels, so the overlap and the previous union
      // are destroyed as soon as they are used.
      AutomataLabel_ptr common = AutomataLabel_intersection(covered, lj);
      ok = !AutomataLabel_is_sat(common);
      AutomataLabel_destroy(common);
      AutomataLabel_ptr wider = AutomataLabel_union(covered, lj);
      AutomataLabel_destroy(covered);
      covered = wider;
    }
    ok = ok && AutomataLabel_is_true(covered);
    AutomataLabel_destroy(covered);
    if (!ok) return false;
  }
  return true;
}

// Checks that the identifiers are exactly 1 to count, each used once, so that code may index
// arrays by them; what names the operation in the report. With count 3, the identifiers 1, 2, 2
// are reported at the second 2.
void automaton_check_identifiers(AutomataManager_ptr manager, Automaton_ptr a, const char* what) {
  const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
  // One element more than count, so that an identifier is its own index; element 0 stays unused.
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(manager)));
  if (Slist_get_size(locations) != count)
    automata_error_location_out_of_range(errmgr, what, Slist_get_size(locations), count);
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    const int id = AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Siter_element(i)));
    // The range is tested before seen is read, which keeps the index within the vector.
    if (id < 1 || id > count || seen[static_cast<size_t>(id)])
      automata_error_location_out_of_range(errmgr, what, id, count);
    seen[static_cast<size_t>(id)] = true;
  }
}

void automaton_recompute_type(AutomataManager_ptr manager, Automaton_ptr a) {
  if (!AutomataManager_is_keep_automaton_type(manager)) {
    a->parent.automaton_type = AUTOMATA_UNKNOWN;
    return;
  }
  int type = AUTOMATA_DETERMINISTIC;
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    // The loop does not stop at the first nondeterministic location, because the call also has to
    // update the type of each remaining one.
    if (AutomataLoc_update_type(static_cast<AutomataLoc_ptr>(Siter_element(i))) == AUTOMATA_NONDETERMINISTIC) {
      type = AUTOMATA_NONDETERMINISTIC;
    }
  }
  a->parent.automaton_type = type;
}

// ---------------------------------------------------------------- constructors

void automaton_init_type_complete(Automaton_ptr self, AutomataManager_ptr manager) {
  self->is_complete = AutomataManager_is_keep_complete(manager);
  self->parent.automaton_type =
      AutomataManager_is_keep_automaton_type(manager) ? AUTOMATA_DETERMINISTIC : AUTOMATA_UNKNOWN;
}

Automaton_ptr Automaton_create_empty(AutomataManager_ptr manager) {
  AutomatonOwned r(Automaton_create());
  // Both settings must be in place before the location is created, as they are passed to it. The
  // owner r destroys the unfinished automaton if a later step throws.
  r->parent.label_type = AutomataManager_get_label_type(manager);
  r->keep_support_set_in_location = AutomataManager_is_keep_support_set_in_location(manager);
  AutomataLoc_ptr i = AutomataLoc_create(r->parent.label_type, r->keep_support_set_in_location);
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(r.get()), i);
  AbstractAutomaton_add_initial_location(ABSTRACT_AUTOMATON(r.get()), i);
  automaton_init_type_complete(r.get(), manager);
  return r.release();
}

Automaton_ptr Automaton_create_from_expr(AutomataManager_ptr manager, node_ptr expr) {
  AutomatonBuild b(manager);
  AutomataLabel_ptr l = b.label(expr);
  // No letter satisfies expr, so the language is empty and the result is returned as it was
  // created, with its single non-final location.
  if (!AutomataLabel_is_sat(l)) {
    AutomataLabel_destroy(l);
    return b.release();
  }
  AutomataLoc_ptr i = b.initial();
  AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(b.r());
  AutomataLoc_ptr f = base->create_loc_from_manager(base, manager);
  // Marked final before it is added, for the reason that adding reads the flag.
  AutomataLoc_set_final(f, true);
  AbstractAutomaton_add_location(base, f);
  b.add(i, f, l);
  // Completion for expr p: the initial location goes to f on p and to the sink on !p, and f goes
  // to the sink on every letter, so a second letter leads out of acceptance for good. For a TRUE
  // expr the rest is unsatisfiable, and no transition from the initial location to the sink is
  // made.
  if (b.keeps_complete()) {
    AutomataLoc_ptr s = base->create_loc_from_manager(base, manager);
    AbstractAutomaton_add_location(base, s);
    b.add(s, s, b.label(b.true_expr()));
    AbstractAutomaton_set_sink_location(base, s);
    AutomataLabel_ptr rest = b.label(ExprMgr_not(MarvoEnv_get_expr_mgr(b.env), expr));
    if (AutomataLabel_is_sat(rest)) {
      b.add(i, s, rest);
    } else {
      AutomataLabel_destroy(rest);
    }
    b.add(f, s, b.label(b.true_expr()));
    for (AutomataLoc_ptr l2 : {i, s, f}) {
      AutomataLoc_set_is_complete(l2, true);
      AutomataLoc_set_type(l2, AUTOMATA_DETERMINISTIC);
    }
    b.r()->is_complete = true;
  }
  b.r()->parent.automaton_type = AUTOMATA_DETERMINISTIC;
  return b.release();
}

Automaton_ptr Automaton_create_empty_word(AutomataManager_ptr manager) {
  AutomatonBuild b(manager);
  // Accepting at the initial location, which has no transitions, admits the word of length zero
  // and no other.
  b.set_final(b.initial(), true);
  return b.release();
}

Automaton_ptr automaton_propositional_kleene_star(AutomataManager_ptr manager, node_ptr expr) {
  AutomatonBuild b(manager);
  AutomataLabel_ptr l = b.label(expr);
  // An unsatisfiable expr gets no loop; the accepting initial location then still admits the empty
  // word, which any star contains.
  if (AutomataLabel_is_sat(l)) {
    b.add(b.initial(), b.initial(), l);
  } else {
    AutomataLabel_destroy(l);
  }
  b.set_final(b.initial(), true);
  return b.release();
}

// ---------------------------------------------------------------- SEREs

namespace {

class SereTranslation {
 public:
  explicit SereTranslation(AutomataManager_ptr manager)
      : manager_(manager), env_(EnvObject_get_environment(ENV_OBJECT(manager))) {}

  // The automaton of r; the operands' automata are destroyed on every way
  // out, so a report in a deeper operand leaves nothing behind.
  Automaton_ptr run(node_ptr r) {
    // Tested first because the kind of a node cannot be read from Nil; it is reported as kind 0.
    if (r == Nil) unknown(0);
    const int kind = node_get_type(r);
    if (kind == FALSE) return Automaton_create_empty(manager_);
    if (kind == TRUE) return Automaton_create_from_expr(manager_, r);
    // A propositional expression is one letter however large it is, so p & q becomes a single
    // label here and does not reach the operator cases below.
    if (psl_node_is_id(r) || PslNode_is_propositional(r)) return Automaton_create_from_expr(manager_, r);
    switch (kind) {
      case NOT:
        // A NOT that is propositional as a whole was taken above as one letter; what arrives here
        // negates a SERE and complements its language.
        return unary(Automaton_complement, car(r));
      case PSL_SERE_BRACES:
        if (PslNode_is_propositional(car(r))) return Automaton_create_from_expr(manager_, car(r));
        return run(car(r));
      case PSL_SERE_CONCAT:
        return binary(Automaton_concatenation, car(r), cdr(r));
      case PSL_SERE_FUSION:
        return binary(Automaton_fusion, car(r), cdr(r));
      case PSL_SERE_COMPOUND: {
        node_ptr op = car(r);
        Automaton_ptr out = nullptr;
        // A missing operator gives 0 and so ends in the default case. That case does not return,
        // which is why out is set after the switch.
        switch (op == Nil ? 0 : node_get_type(op)) {
          case AND:
            out = binary(Automaton_and, car(op), cdr(op));
            break;
          case PSL_DOUBLE_AMPERSAND:
            out = binary(Automaton_intersection, car(op), cdr(op));
            break;
          case OR:
            out = binary(Automaton_union, car(op), cdr(op));
            break;
          default:
            unknown(PSL_SERE_COMPOUND);
        }
        if (!AutomataManager_is_minimize_automaton(manager_)) return out;
        // The reduction returns a new automaton, so the unreduced one is kept in an owner that
        // destroys it after the call, also when the reduction throws.
        AutomatonOwned whole(out);
        return Automaton_nfa_reduction(manager_, whole.get());
      }
      case PSL_SERE_REPEAT:
        return repetition(r);
      default:
        unknown(kind);
    }
  }

 private:
  Automaton_ptr repetition(node_ptr r) {
    const int op = psl_node_sere_repeated_get_op(r);
    node_ptr operand = psl_node_sere_repeated_get_expr(r);
    switch (op) {
      case PSL_REPEAT_STAR: {
        node_ptr count = psl_node_sere_repeated_get_count(r);
        // [*0], the empty SERE, is left by the SERE rewriting; any other
        // count is to be expanded before.
        if (count != Nil) {
          if (psl_node_is_number(count) && psl_node_number_get_value(count) == 0) {
            return Automaton_create_empty_word(manager_);
          }
          unknown(PSL_SERE_REPEAT);
        }
        // A star without an operand repeats any letter, so it is built from TRUE.
        if (operand == Nil) return automaton_propositional_kleene_star(manager_, ExprMgr_true(exprs()));
        node_ptr bare = psl_node_sere_propositional_get_expr(operand);
        // For a propositional operand one location with a loop is enough, which avoids building a
        // letter automaton and applying the general star to it.
        if (PslNode_is_propositional(bare)) return automaton_propositional_kleene_star(manager_, bare);
        return unary(Automaton_kleene_star, operand);
      }
      case PSL_REPEAT_PLUS:
        if (operand == Nil) {
          // A plus without an operand needs at least one letter: the one-letter automaton of TRUE
          // is built, and the general plus repeats it.
          AutomatonOwned letter(Automaton_create_from_expr(manager_, ExprMgr_true(exprs())));
          return Automaton_kleene_plus(manager_, letter.get());
        }
        return unary(Automaton_kleene_plus, operand);
      default:
        // [= and [-> have no translation: a property silently read as
        // another would be worse than a report.
        unknown(op);
    }
  }

  // The operand is translated first and held by an owner, so it is destroyed once op has returned
  // its new automaton.
  Automaton_ptr unary(Automaton_ptr (*op)(AutomataManager_ptr, Automaton_ptr), node_ptr s) {
    AutomatonOwned a(run(s));
    return op(manager_, a.get());
  }

  Automaton_ptr binary(Automaton_ptr (*op)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr), node_ptr s1,
                       node_ptr s2) {
    AutomatonOwned a(run(s1));
    // If translating s2 throws, unwinding destroys the automaton of s1.
    AutomatonOwned b(run(s2));
    return op(manager_, a.get(), b.get());
  }

  ExprMgr_ptr exprs() const { return MarvoEnv_get_expr_mgr(env_); }

  // Declared as not returning, so the switches above may end in a call to it without a return
  // value.
  [[noreturn]] void unknown(int kind) const {
    automata_error_unknown_sere_operator(MarvoEnv_get_error_mgr(env_), kind);
  }

  AutomataManager_ptr manager_;
  MarvoEnv_ptr env_;
};

}  // namespace

Automaton_ptr Automaton_create_from_sere(AutomataManager_ptr manager, node_ptr sere) {
  // The translation object lives for this call only; the returned automaton does not refer to it
  // and belongs to the caller.
  return SereTranslation(manager).run(sere);
}
