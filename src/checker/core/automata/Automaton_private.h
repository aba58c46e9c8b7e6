// Record and slots of Automaton, and the steps its operations share: the
// result under construction, the images of operand locations, copies of
// transitions and the upkeep of types and completeness.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATON_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATON_PRIVATE_H

#include <memory>
#include <unordered_map>
#include <vector>

#include "checker/core/automata/AbstractAutomaton_private.h"
#include "checker/core/automata/Automaton.h"
#include "checker/core/utils/ErrorMgr.h"

typedef struct BddEnc_TAG* BddEnc_ptr;

typedef Automaton_ptr (*Automaton_binary_fn)(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
typedef Automaton_ptr (*Automaton_unary_fn)(AutomataManager_ptr manager, Automaton_ptr a);
typedef bool (*Automaton_test_fn)(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);

struct Automaton_TAG {
  AbstractAutomaton_TAG parent;
  Slist_ptr final_locations;  // of AutomataLoc_ptr, not owned
  bool is_complete;
  bool keep_support_set_in_location;

  void (*new_transition)(AutomataManager_ptr manager, Automaton_ptr self, int source, int target, node_ptr expr);
  Automaton_binary_fn union_;
  Automaton_binary_fn intersection;
  Automaton_binary_fn and_;
  Automaton_binary_fn concatenation;
  Automaton_ptr (*concatenation_n_times)(AutomataManager_ptr manager, Automaton_ptr a, int n);
  Automaton_unary_fn kleene_star;
  Automaton_unary_fn kleene_plus;
  Automaton_binary_fn fusion;
  Automaton_unary_fn reverse;
  Automaton_unary_fn complement;
  Automaton_binary_fn difference;
  Automaton_test_fn containment;
  Automaton_unary_fn determinize;
  Automaton_unary_fn minimize;
  Automaton_unary_fn nfa_reduction;
  Automaton_test_fn equals;
  bool (*emptyness_check)(AutomataManager_ptr manager, Automaton_ptr a);
  Automaton_unary_fn prune;
  Automaton_unary_fn prune_non_accepting_paths;
  node_ptr (*automa2sere)(AutomataManager_ptr manager, Automaton_ptr a);
  node_ptr (*automaton2duz)(AutomataManager_ptr manager, Automaton_ptr a);
};

void automaton_init(Automaton_ptr self);
void automaton_deinit(Automaton_ptr self);

// The slots' implementations.
Automaton_ptr automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n);
Automaton_ptr automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_complement(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
Automaton_ptr automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a);
bool automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b);
bool automaton_emptyness_check(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_prune(AutomataManager_ptr manager, Automaton_ptr a);
Automaton_ptr automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a);
void automaton_print(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
void automaton_print_dot(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);

// ---- Shared steps ---------------------------------------------------------------------

struct AutomatonDestroy {
  void operator()(Automaton_TAG* a) const { Automaton_destroy(a); }
};
// An automaton destroyed on every way out of a scope unless released.
typedef std::unique_ptr<Automaton_TAG, AutomatonDestroy> AutomatonOwned;

// From operand locations to result locations.
typedef std::unordered_map<AutomataLoc_ptr, AutomataLoc_ptr> AutomataImages;

// The result of one operation and what building it needs.
struct AutomatonBuild {
  AutomatonBuild(AutomataManager_ptr manager);

  AutomataManager_ptr manager;
  MarvoEnv_ptr env;
  ErrorMgr_ptr errmgr;
  BddEnc_ptr enc;
  AutomatonOwned result;  // made with Automaton_create_empty
  // Operand locations whose images are new and still to be explored.
  std::vector<AutomataLoc_ptr> work;

  Automaton_ptr r() const { return result.get(); }
  AutomataLoc_ptr initial() const { return Automaton_get_unique_init_loc(result.get()); }
  AutomataLoc_ptr sink() const { return result->parent.sink_location; }
  bool keeps_types() const;
  bool keeps_complete() const;

  node_ptr true_expr() const;
  node_ptr false_expr() const;
  // A new label of the result's type.
  AutomataLabel_ptr label(node_ptr expr) const;
  // Adds the transition, which takes label over (the label is destroyed
  // when the transition cannot be made).
  void add(AutomataLoc_ptr from, AutomataLoc_ptr to, AutomataLabel_ptr label) const;
  void add_copy(AutomataLoc_ptr from, AutomataLoc_ptr to, AutomataTransition_ptr t) const;

  // The final flag of a result location, with the list of final
  // locations kept in step.
  void set_final(AutomataLoc_ptr location, bool is_final) const;
  // The initial location accepts as the operand's initial one does.
  void initial_acceptance_from(Automaton_ptr operand) const;
  // Types (kept) or completeness (otherwise) from two operands.
  void types_from(Automaton_ptr a, Automaton_ptr b) const;
  // A location of the result's label type, added to it.
  AutomataLoc_ptr new_location(bool is_final) const;
  // The result's sink, made (a location with a TRUE self-loop) when it has
  // none.
  AutomataLoc_ptr make_sink() const;

  // The image of an operand location s in images: the operand's sink maps
  // to the result's sink, any other location to a copy with its final
  // flag. With explore, a new image takes s's type and completeness and s
  // is put on the work list (sinks are never explored: theirs is the TRUE
  // self-loop). fresh tells whether the image was made now.
  AutomataLoc_ptr image(AutomataImages& images, Automaton_ptr operand, AutomataLoc_ptr s, bool explore,
                        bool* fresh = nullptr);
  // Copies the transitions of every location reachable from s.
  void copy_reachable(AutomataImages& images, Automaton_ptr operand, AutomataLoc_ptr s);
  // The images of the targets of the operand's initial transitions and
  // everything reachable from them; unless only_targets, the result's
  // initial location gets copies of those transitions.
  void copy_from_initial(AutomataImages& images, Automaton_ptr operand, bool only_targets);
  // Types and completeness of a result location once its transitions are
  // made.
  void upkeep(AutomataLoc_ptr location) const;

  Automaton_ptr release() { return result.release(); }
};

// Whether every location's labels are disjoint and cover every letter.
bool automaton_is_deterministic_and_complete(Automaton_ptr a);
// Identifiers 1 to the location count, each once: what the operations
// indexed by identifier need; reported otherwise.
void automaton_check_identifiers(AutomataManager_ptr manager, Automaton_ptr a, const char* what);
// The automaton type from the locations' own, when the manager keeps types.
void automaton_recompute_type(AutomataManager_ptr manager, Automaton_ptr a);

#endif
