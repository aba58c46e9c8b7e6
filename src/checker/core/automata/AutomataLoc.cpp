// Locations of the automata package: their transitions, completion, type
// and support.
#include "checker/core/automata/AutomataLoc.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/automata/AbstractAutomaton.h"
#include "checker/core/automata/AutomataLoc_private.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Tears down the contents before the record is freed; std::free matches the MMalloc in
// AutomataLoc_create.
void automata_loc_finalize(Object_ptr object, void*) {
  AutomataLoc_ptr self = AUTOMATA_LOC(object);
  automata_loc_deinit(self);
  std::free(self);
}

void automata_named_loc_finalize(Object_ptr object, void*) {
  AutomataNamedLoc_ptr self = AUTOMATA_NAMED_LOC(object);
  automata_named_loc_deinit(self);
  std::free(self);
}

// Keeps the counter in step with the list, since AutomataLoc_get_transitions_count returns the
// counter without walking. The newest transition comes first.
void push_transition(AutomataLoc_ptr self, AutomataTransition_ptr transition) {
  Slist_push(self->transitions, transition);
  ++self->transitions_count;
}

}  // namespace

// Sets up a location that belongs to no automaton yet, which the identifier -1 shows. The type
// starts as deterministic, which holds for a location without transitions.
void automata_loc_init(AutomataLoc_ptr self, int label_type, bool keep_support_set) {
  object_init(OBJECT(self));
  self->id = -1;
  self->is_final = false;
  self->type = AUTOMATA_DETERMINISTIC;
  self->label_type = label_type;
  self->is_complete = false;
  self->transitions_count = 0;
  self->transitions = Slist_create();
  self->keep_support_set = keep_support_set;
  self->support_set = Set_MakeEmpty();
  OBJECT(self)->finalize = automata_loc_finalize;
}

void automata_loc_deinit(AutomataLoc_ptr self) {
  // Destroys the transitions and leaves an empty list and a fresh support set, so the list itself
  // can then be destroyed.
  AutomataLoc_reset_transitions(self);
  Slist_destroy(self->transitions);
  self->transitions = nullptr;
  object_deinit(OBJECT(self));
}

AutomataLoc_ptr AutomataLoc_create(int label_type, bool keep_support_set) {
  auto self = static_cast<AutomataLoc_ptr>(MMalloc(sizeof(AutomataLoc_TAG)));
  automata_loc_init(self, label_type, keep_support_set);
  return self;
}

AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager) {
  return AutomataLoc_create(AutomataManager_get_label_type(manager),
                            AutomataManager_is_keep_support_set_in_location(manager));
}

// Copies no transitions, identifier, type or completeness, only the final flag and that on
// request. The label type is chosen anew, so the copy may carry another kind of label than its
// source.
AutomataLoc_ptr AutomataLoc_copy(AutomataLoc_ptr self, bool copy_final, int label_type, bool keep_support_set) {
  AutomataLoc_ptr copy = AutomataLoc_create(label_type, keep_support_set);
  if (copy_final) copy->is_final = self->is_final;
  return copy;
}

void AutomataLoc_destroy(AutomataLoc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int AutomataLoc_get_id(AutomataLoc_ptr self) { return self->id; }
void AutomataLoc_set_id(AutomataLoc_ptr self, int id) { self->id = id; }
bool AutomataLoc_is_final(AutomataLoc_ptr self) { return self->is_final; }
void AutomataLoc_set_final(AutomataLoc_ptr self, bool is_final) { self->is_final = is_final; }
int AutomataLoc_get_type(AutomataLoc_ptr self) { return self->type; }
// Type and completeness are stored results: adding, merging or resetting transitions does not
// refresh them, so the update functions must be run again after such a change.
void AutomataLoc_set_type(AutomataLoc_ptr self, int type) { self->type = type; }
bool AutomataLoc_is_complete(AutomataLoc_ptr self) { return self->is_complete; }
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool is_complete) { self->is_complete = is_complete; }
int AutomataLoc_get_transitions_count(AutomataLoc_ptr self) { return self->transitions_count; }
Slist_ptr AutomataLoc_get_transitions(AutomataLoc_ptr self) { return self->transitions; }

// Adds an edge to the given target, which is only referred to. The stored type and completeness
// are left as they were.
AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr to, AutomataLabel_ptr label,
                                                     ErrorMgr_ptr errmgr) {
  const int type = AutomataLabel_get_label_type(label);
  if (type != self->label_type) automata_error_wrong_label_type(errmgr, self->label_type, type);
  AutomataTransition_ptr transition = AutomataTransition_create_from_location_label(to, label);
  // With the support kept, each new label is folded in at once, and AutomataLoc_get_support_set
  // can later answer without a walk. The label's own set is released once its members are in the
  // union.
  if (self->keep_support_set) {
    Set_t support = AutomataLabel_get_support(label);
    self->support_set = Set_Union(self->support_set, support);
    Set_ReleaseSet(support);
  }
  push_transition(self, transition);
  return transition;
}

void AutomataLoc_reset_transitions(AutomataLoc_ptr self) {
  while (!Slist_is_empty(self->transitions)) {
    AutomataTransition_destroy(static_cast<AutomataTransition_ptr>(Slist_pop(self->transitions)));
  }
  self->transitions_count = 0;
  // No label is left to depend on anything.
  Set_ReleaseSet(self->support_set);
  self->support_set = Set_MakeEmpty();
}

// Joins transitions with the same target into one whose label is the union of theirs. Targets are
// compared by pointer. The work moves from the old list to a new one, so iterators into the old
// list do not survive the call.
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self) {
  Slist_ptr kept = Slist_create();
  std::unordered_map<AutomataLoc_ptr, AutomataTransition_ptr> by_target;
  while (!Slist_is_empty(self->transitions)) {
    auto t = static_cast<AutomataTransition_ptr>(Slist_pop(self->transitions));
    auto found = by_target.find(t->end_location);
    if (found == by_target.end()) {
      by_target.emplace(t->end_location, t);
      // Popping from the front and pushing to the front reverses the order: targets x, y, x from
      // the front leave y, x.
      Slist_push(kept, t);
      continue;
    }
    AutomataTransition_ptr first = found->second;
    // The union is built while both labels still exist; only then is the old label destroyed and
    // replaced. The kept transition stays the same object, so its entry in the map remains valid.
    AutomataLabel_ptr merged = AutomataLabel_union(first->label, t->label);
    AutomataLabel_destroy(first->label);
    first->label = merged;
    AutomataTransition_destroy(t);
  }
  Slist_destroy(self->transitions);
  self->transitions = kept;
  // Transitions were pushed without push_transition, so the counter is set from the new list.
  self->transitions_count = Slist_get_size(kept);
}

// Compares every pair of transitions and stops at the first whose labels share a letter. Targets
// are not looked at, so two overlapping transitions to one target also count as nondeterministic;
// merging duplicates first removes that case.
int AutomataLoc_update_type(AutomataLoc_ptr self) {
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    auto a = static_cast<AutomataTransition_ptr>(Siter_element(i));
    // Starting behind i visits each pair once and never compares a transition with itself; three
    // transitions give at most three tests.
    for (Siter j = Siter_next(i); !Siter_is_end(j); j = Siter_next(j)) {
      auto b = static_cast<AutomataTransition_ptr>(Siter_element(j));
      AutomataLabel_ptr both = AutomataLabel_intersection(a->label, b->label);
      const bool shared = AutomataLabel_is_sat(both);
      // The intersection is a temporary label and is destroyed before the early return can be
      // taken.
      AutomataLabel_destroy(both);
      if (shared) {
        self->type = AUTOMATA_NONDETERMINISTIC;
        return self->type;
      }
    }
  }
  self->type = AUTOMATA_DETERMINISTIC;
  return self->type;
}

// Sends every letter that no transition covers to the sink. Returns true when a transition was
// added, which tells the caller that the sink is now in use. A second call finds nothing left over
// and returns false.
bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr bdd_enc) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(bdd_enc));
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  self->is_complete = true;
  if (Slist_is_empty(self->transitions)) {
    // A sink without transitions gets no self-loop here. Any other empty location gets a single
    // transition labelled true, since all letters are left over.
    if (self == sink) return false;
    AutomataLoc_create_transition(
        self, sink, automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_true(exprs)), errmgr);
    return true;
  }
  // The letters left over: the complement of the disjunction of the labels.
  node_ptr covered = nullptr;
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    node_ptr e = AutomataLabel_get_expr(static_cast<AutomataTransition_ptr>(Siter_element(i))->label);
    // Null marks the first round, so the first label stands alone and no constant enters the
    // disjunction. Labels a and b give a | b, and the rest is then !(a | b).
    covered = covered == nullptr ? e : ExprMgr_or(exprs, covered, e);
  }
  AutomataLabel_ptr rest = automata_create_label_from_expr(self->label_type, bdd_enc, ExprMgr_not(exprs, covered));
  // An unsatisfiable rest means that the labels already cover every letter. The label was not
  // handed to a transition, so it has to be destroyed here.
  if (!AutomataLabel_is_sat(rest)) {
    AutomataLabel_destroy(rest);
    return false;
  }
  AutomataLoc_create_transition(self, sink, rest, errmgr);
  return true;
}

// Returns a set the location owns, so the caller must not release it. Without a kept support the
// set is recomputed on each call and replaces the earlier one, so a result must not be held across
// a second call.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self) {
  if (self->keep_support_set) return self->support_set;
  Set_t support = Set_MakeEmpty();
  for (Siter i = Slist_first(self->transitions); !Siter_is_end(i); i = Siter_next(i)) {
    Set_t label_support = AutomataLabel_get_support(static_cast<AutomataTransition_ptr>(Siter_element(i))->label);
    support = Set_Union(support, label_support);
    Set_ReleaseSet(label_support);
  }
  // The old set is released only after the new one is complete, and the field then takes over the
  // new one.
  Set_ReleaseSet(self->support_set);
  self->support_set = support;
  return support;
}

// ---- Named locations -----------------------------------------------------------

void automata_named_loc_init(AutomataNamedLoc_ptr self, int label_type, bool keep_support_set) {
  // The base init comes first because it installs the plain finalizer, which the last line
  // replaces; otherwise the name would not be freed.
  automata_loc_init(AUTOMATA_LOC(self), label_type, keep_support_set);
  // Needed before the first AutomataNamedLoc_set_name, which frees whatever is stored here.
  self->name = nullptr;
  OBJECT(self)->finalize = automata_named_loc_finalize;
}

// Frees what the named location adds and then chains to the base, the reverse of the order in
// init.
void automata_named_loc_deinit(AutomataNamedLoc_ptr self) {
  std::free(self->name);
  self->name = nullptr;
  automata_loc_deinit(AUTOMATA_LOC(self));
}

AutomataNamedLoc_ptr AutomataNamedLoc_create(int label_type, bool keep_support_set) {
  auto self = static_cast<AutomataNamedLoc_ptr>(MMalloc(sizeof(AutomataNamedLoc_TAG)));
  automata_named_loc_init(self, label_type, keep_support_set);
  return self;
}

AutomataNamedLoc_ptr AutomataNamedLoc_create_from_manager(AutomataManager_ptr manager) {
  return AutomataNamedLoc_create(AutomataManager_get_label_type(manager),
                                 AutomataManager_is_keep_support_set_in_location(manager));
}

// The automaton takes ownership; the returned pointer is for use only and must not be destroyed
// separately.
AutomataNamedLoc_ptr AutomataNamedLoc_create_and_add_to_automaton(AutomataManager_ptr manager,
                                                                  AbstractAutomaton_ptr automaton, bool is_final,
                                                                  const char* name) {
  AutomataNamedLoc_ptr self = AutomataNamedLoc_create_from_manager(manager);
  AutomataLoc_set_final(AUTOMATA_LOC(self), is_final);
  AutomataNamedLoc_set_name(self, name);
  // Uses the public wrapper, so an add_loc slot replaced by a derived automaton does run here, and
  // flag and name are already set when it does.
  AbstractAutomaton_add_location(automaton, AUTOMATA_LOC(self));
  return self;
}

void AutomataNamedLoc_destroy(AutomataNamedLoc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char* name) {
  std::free(self->name);
  // Stores a copy, so the caller keeps its own string. A null name clears the stored one.
  self->name = util_strsav(name);
}

const char* AutomataNamedLoc_get_name(AutomataNamedLoc_ptr self) { return self->name; }

bool AutomataNamedLoc_have_same_name(AutomataNamedLoc_ptr self, AutomataNamedLoc_ptr other) {
  // If either name is missing, the pointers are compared: two unnamed locations match, while a
  // missing name and an empty one do not. This also keeps null away from strcmp.
  if (self->name == nullptr || other->name == nullptr) return self->name == other->name;
  return std::strcmp(self->name, other->name) == 0;
}
