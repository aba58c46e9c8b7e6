// The manager of the automata package (options, borrowed encodings,
// alphabets) and the chooser between enumerating letters and intersecting
// labels.
#include "checker/core/automata/AutomataManager.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataManager_private.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/utils/AutomataLocSet.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/wff/ExprMgr.h"

// The base implementations of the option slots read and write the fields.
#define AUTOMATA_MANAGER_OPTION(type, getter, setter, field)                                    \
  type automata_manager_##getter(AutomataManager_ptr self) { return self->field; }              \
  void automata_manager_##setter(AutomataManager_ptr self, type value) { self->field = value; } \
  type AutomataManager_##getter(AutomataManager_ptr self) { return self->getter(self); }        \
  void AutomataManager_##setter(AutomataManager_ptr self, type value) { self->setter(self, value); }

// Holds the option values that steer automata operations and decides, step by step, whether to
// enumerate letters or intersect labels. Each public option call goes through a function slot to a
// base implementation that touches the field, so a derived manager can change what callers see,
// the chooser included. The choose functions hand a transition count and a support computed on
// demand to one template, which reads the algorithm type and leaves the joined support in the
// chooser. After the answer 0 that support can be passed to the alphabet builder. A permanent
// location must be set before the choices it is to influence.
AUTOMATA_MANAGER_OPTION(int, get_algorithm_type, set_algorithm_type, algorithm_type)
AUTOMATA_MANAGER_OPTION(int, get_label_type, set_label_type, label_type)
AUTOMATA_MANAGER_OPTION(int, get_reduction_algo_type, set_reduction_algo_type, reduction_algo_type)
AUTOMATA_MANAGER_OPTION(bool, is_keep_automaton_type, set_keep_automaton_type, keep_automaton_type)
AUTOMATA_MANAGER_OPTION(bool, is_keep_complete, set_keep_complete, keep_complete)
AUTOMATA_MANAGER_OPTION(bool, is_keep_support_set_in_location, set_keep_support_set_in_location,
                        keep_support_set_in_location)
AUTOMATA_MANAGER_OPTION(bool, is_use_length_abstraction, set_use_length_abstraction, use_length_abstraction)
AUTOMATA_MANAGER_OPTION(bool, is_minimize_automaton, set_minimize_automaton, minimize_automaton)
AUTOMATA_MANAGER_OPTION(bool, is_use_sim_reduction, set_use_sim_reduction, use_sim_reduction)

#undef AUTOMATA_MANAGER_OPTION

namespace {

// Ends the life of a record made by AutomataManager_create. The deinit comes first because it
// still works on the record that is freed next.
void automata_manager_finalize(Object_ptr object, void*) {
  AutomataManager_ptr self = AUTOMATA_MANAGER(object);
  automata_manager_deinit(self);
  std::free(self);
}

}  // namespace

// Fills the parent part, then the fields and slots, which AutomataManager_create leaves entirely
// to this function. A derived init has to call it before installing its own slots, since the
// assignments below would overwrite them. A new option needs its default and both of its slots set
// here, or a call through them would use an unset pointer.
void automata_manager_init(AutomataManager_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->bool_enc = MarvoEnv_get_bool_enc(env);
  self->bdd_enc = MarvoEnv_get_bdd_enc(env);
  self->algorithm_type = AUTOMATA_ALGO_INTERSECT;
  self->label_type = AUTOMATA_LABEL_BDD;
  self->reduction_algo_type = 0;
  self->keep_automaton_type = false;
  self->keep_complete = false;
  self->keep_support_set_in_location = false;
  self->minimize_automaton = false;
  self->use_sim_reduction = true;
  self->use_length_abstraction = false;
  OBJECT(self)->finalize = automata_manager_finalize;
  self->get_algorithm_type = automata_manager_get_algorithm_type;
  self->set_algorithm_type = automata_manager_set_algorithm_type;
  self->get_label_type = automata_manager_get_label_type;
  self->set_label_type = automata_manager_set_label_type;
  self->get_reduction_algo_type = automata_manager_get_reduction_algo_type;
  self->set_reduction_algo_type = automata_manager_set_reduction_algo_type;
  self->is_keep_automaton_type = automata_manager_is_keep_automaton_type;
  self->set_keep_automaton_type = automata_manager_set_keep_automaton_type;
  self->is_keep_complete = automata_manager_is_keep_complete;
  self->set_keep_complete = automata_manager_set_keep_complete;
  self->is_keep_support_set_in_location = automata_manager_is_keep_support_set_in_location;
  self->set_keep_support_set_in_location = automata_manager_set_keep_support_set_in_location;
  self->is_use_length_abstraction = automata_manager_is_use_length_abstraction;
  self->set_use_length_abstraction = automata_manager_set_use_length_abstraction;
  self->is_minimize_automaton = automata_manager_is_minimize_automaton;
  self->set_minimize_automaton = automata_manager_set_minimize_automaton;
  self->is_use_sim_reduction = automata_manager_is_use_sim_reduction;
  self->set_use_sim_reduction = automata_manager_set_use_sim_reduction;
  self->get_alphabet = automata_manager_get_alphabet;
}

// Only the parent part needs releasing: the encodings are borrowed and the options are plain
// values. The record itself is freed by the finalize function.
void automata_manager_deinit(AutomataManager_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

AutomataManager_ptr AutomataManager_create(MarvoEnv_ptr env) {
  auto self = static_cast<AutomataManager_ptr>(MMalloc(sizeof(AutomataManager_TAG)));
  automata_manager_init(self, env);
  return self;
}

// Goes through the object's destroy call instead of freeing here, so that the finalize installed
// in the record does the work, also for a derived manager.
void AutomataManager_destroy(AutomataManager_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BoolEnc_ptr AutomataManager_get_bool_enc(AutomataManager_ptr self) { return self->bool_enc; }
BddEnc_ptr AutomataManager_get_bdd_enc(AutomataManager_ptr self) { return self->bdd_enc; }

Set_t AutomataManager_get_alphabet(AutomataManager_ptr self, Set_t support) {
  return self->get_alphabet(self, support);
}

// Doubles a list of conjunctions once per variable, so k variables give 2^k letters. The size is
// tested before the vectors exist, and the code below counts on the error call not coming back.
// The support is only read; the returned set is a separate one.
Set_t automata_manager_get_alphabet(AutomataManager_ptr self, Set_t support) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const int size = Set_GiveCardinality(support);
  if (size > AUTOMATA_MAX_ALPHABET_SUPPORT) automata_error_alphabet_too_large(MarvoEnv_get_error_mgr(env), size);
  std::vector<node_ptr> vars;
  Set_Iterator_t it;
  SET_FOREACH(support, it) vars.push_back(static_cast<node_ptr>(Set_GetMember(support, it)));
  // Built from the last member backwards: the letters over s(i+1) ... sk,
  // each conjoined with si and then with NOT si.
  std::vector<node_ptr> letters{ExprMgr_true(exprs)};
  // Seeds the list with the last variable and its negation. With an empty support the seed stays
  // TRUE and the loop below does not run.
  if (!vars.empty()) letters = {vars.back(), ExprMgr_not(exprs, vars.back())};
  // Starts at size - 2 because the last variable is already in the seed. For the support a, b the
  // seed is b, NOT b and the single round i = 0 gives b AND a, b AND NOT a, NOT b AND a, NOT b AND
  // NOT a.
  for (int i = size - 2; i >= 0; --i) {
    std::vector<node_ptr> next;
    next.reserve(2 * letters.size());
    for (node_ptr m : letters) {
      next.push_back(ExprMgr_and(exprs, m, vars[i]));
      next.push_back(ExprMgr_and(exprs, m, ExprMgr_not(exprs, vars[i])));
    }
    letters.swap(next);
  }
  Set_t alphabet = Set_MakeEmpty();
  for (node_ptr m : letters) alphabet = Set_AddMember(alphabet, m);
  return alphabet;
}

// ---- Algorithm chooser -----------------------------------------------------------

namespace {

// The common end of the choices: the last support recomputed (types 0 and
// 2) from what `support` gives, then the answer. n is the number of
// transitions whose labels would be multiplied when no permanent location
// is given.
template <typename Support>
int choose(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager, Support&& support, int n) {
  // Read through the slot at each choice, so a type changed on the manager between two steps takes
  // effect at the next one.
  const int type = AutomataManager_get_algorithm_type(manager);
  // With the fixed intersect type the support is never asked for, which saves its computation, and
  // last_support keeps what an earlier choice left there.
  if (type == AUTOMATA_ALGO_ALPHABET || type == AUTOMATA_ALGO_CHOOSE) {
    Set_ReleaseSet(self->last_support);
    self->last_support = support();
    if (!Set_IsEmpty(self->permanent_support)) {
      self->last_support = Set_Union(self->last_support, self->permanent_support);
    }
  }
  // A fixed type is returned without looking at the size, so under the alphabet type a support
  // beyond the limit is refused only when its alphabet is built.
  if (type != AUTOMATA_ALGO_CHOOSE) return type;
  // The count passed in is replaced here, not increased: a permanent location with 3 transitions
  // gives n = 4, hence 16 products. The test is on the support, so a permanent location with an
  // empty support leaves n as passed.
  if (!Set_IsEmpty(self->permanent_support)) n = self->permanent_transitions_count + 1;
  const int size = Set_GiveCardinality(self->last_support);
  // A support too large to enumerate leaves the intersection of labels.
  if (size > AUTOMATA_MAX_ALPHABET_SUPPORT) return AUTOMATA_ALGO_INTERSECT;
  // 2^size letters to try against n*n label products; a tie enumerates.
  const double letters = std::pow(2.0, size);
  // Multiplied as doubles, since the product of two large int counts could overflow. With n = 4
  // there are 16 products: 4 variables give 16 letters and enumerate, 5 give 32 and intersect.
  // With n = 0 even the single letter of an empty support outnumbers the products, so labels are
  // intersected.
  const double products = static_cast<double>(n) * static_cast<double>(n);
  return letters > products ? AUTOMATA_ALGO_INTERSECT : AUTOMATA_ALGO_ALPHABET;
}

// A copy of a location's support, to be joined with others.
Set_t support_of(AutomataLoc_ptr location) { return Set_Copy(AutomataLoc_get_support_set(location)); }

}  // namespace

// Both sets start as valid empty sets because the first choice and the first permanent location
// release the old set before storing a new one.
AutomataAlgoChooser_ptr AutomataAlgoChooser_create() {
  auto self = static_cast<AutomataAlgoChooser_ptr>(MMalloc(sizeof(AutomataAlgoChooser_TAG)));
  self->has_permanent_location = false;
  self->permanent_transitions_count = 0;
  self->permanent_support = Set_MakeEmpty();
  self->last_support = Set_MakeEmpty();
  return self;
}

void AutomataAlgoChooser_destroy(AutomataAlgoChooser_ptr self) {
  Set_ReleaseSet(self->permanent_support);
  Set_ReleaseSet(self->last_support);
  std::free(self);
}

void AutomataAlgoChooser_set_permanent_location(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                AutomataLoc_ptr location) {
  const int type = AutomataManager_get_algorithm_type(manager);
  // Under the intersect type nothing is recorded and an earlier permanent location stays in place.
  // If the manager's type is changed afterwards, the location has to be set again to count.
  if (type != AUTOMATA_ALGO_ALPHABET && type != AUTOMATA_ALGO_CHOOSE) return;
  self->has_permanent_location = true;
  // A copy: a location that does not keep its support releases the set at
  // its next recomputation, which would leave the chooser holding a freed set.
  Set_ReleaseSet(self->permanent_support);
  self->permanent_support = Set_Copy(AutomataLoc_get_support_set(location));
  // A snapshot, like the support: transitions added to the location later are not seen until it is
  // set again.
  self->permanent_transitions_count = AutomataLoc_get_transitions_count(location);
}

int AutomataAlgoChooser_choose_from_location_couple(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                    AutomataLoc_ptr first, AutomataLoc_ptr second) {
  auto support = [&] {
    // The union is built on a copy, so the first location's own set is not altered and the result
    // can be released by the chooser. The copy also stays valid if fetching the second support
    // makes a location release its previous set.
    Set_t s = support_of(first);
    return Set_Union(s, AutomataLoc_get_support_set(second));
  };
  return choose(self, manager, support,
                AutomataLoc_get_transitions_count(first) + AutomataLoc_get_transitions_count(second));
}

int AutomataAlgoChooser_choose_from_trans(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                          AutomataTransition_ptr transition) {
  // The set goes uncopied into last_support, which the next choice releases, so the label has to
  // hand over a set the chooser may own.
  auto support = [&] { return AutomataLabel_get_support(AutomataTransition_get_label(transition)); };
  return choose(self, manager, support, 1);
}

// Sums the transitions of the members and, on demand, joins their supports. Without a permanent
// location, an empty set of locations gives n = 0 and so intersection under the choosing type.
int AutomataAlgoChooser_choose_from_location_set(AutomataAlgoChooser_ptr self, AutomataManager_ptr manager,
                                                 AutomataLocSet_ptr locations) {
  Set_t members = AutomataLocSet_get_set(locations);
  int n = 0;
  Set_Iterator_t it;
  SET_FOREACH(members, it)
  n += AutomataLoc_get_transitions_count(static_cast<AutomataLoc_ptr>(Set_GetMember(members, it)));
  auto support = [&] {
    // Starting from a fresh set keeps the unions out of the members' own support sets.
    Set_t s = Set_MakeEmpty();
    Set_Iterator_t i;
    SET_FOREACH(members, i)
    s = Set_Union(s, AutomataLoc_get_support_set(static_cast<AutomataLoc_ptr>(Set_GetMember(members, i))));
    return s;
  };
  return choose(self, manager, support, n);
}

// Valid until the next choice that recomputes it or until the chooser is destroyed; a caller that
// needs it longer has to copy it.
Set_t AutomataAlgoChooser_get_last_support(AutomataAlgoChooser_ptr self) { return self->last_support; }
