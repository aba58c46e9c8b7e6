// The label combinator: the labels of several transitions split into
// disjoint pieces, each with the targets whose labels cover it.
#include "checker/core/automata/labels/AutomataLabelCombinator.h"

#include <cstdlib>
#include <vector>

#include "bdd/util.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/labels/AutomataLabelCombinator_private.h"
#include "checker/core/automata/utils/AutomataLocSet.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"

namespace {

void automata_label_combinator_finalize(Object_ptr object, void*) {
  AutomataLabelCombinator_ptr self = AUTOMATA_LABEL_COMBINATOR(object);
  automata_label_combinator_deinit(self);
  std::free(self);
}

// Its deinit only passes on to the base today, but a resource added to the derived record would be
// released there, before the memory goes.
void automata_bdd_label_combinator_finalize(Object_ptr object, void*) {
  AutomataBddLabelCombinator_ptr self = AUTOMATA_BDD_LABEL_COMBINATOR(object);
  automata_bdd_label_combinator_deinit(self);
  std::free(self);
}

}  // namespace

void automata_label_combinator_init(AutomataLabelCombinator_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  // The type stays -1 until a derived init sets it.
  self->label_type = -1;
  self->combine = automata_label_combinator_combine;
  OBJECT(self)->finalize = automata_label_combinator_finalize;
}

void automata_label_combinator_deinit(AutomataLabelCombinator_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

void automata_label_combinator_set_label_type(AutomataLabelCombinator_ptr self, int label_type) {
  self->label_type = label_type;
}

void automata_bdd_label_combinator_init(AutomataBddLabelCombinator_ptr self, MarvoEnv_ptr env) {
  automata_label_combinator_init(AUTOMATA_LABEL_COMBINATOR(self), env);
  automata_label_combinator_set_label_type(AUTOMATA_LABEL_COMBINATOR(self), AUTOMATA_LABEL_BDD);
  // Must follow the base init, which installs the base finalizer. The combine slot is left as the
  // base set it, since the algorithm uses only label slots.
  OBJECT(self)->finalize = automata_bdd_label_combinator_finalize;
}

void automata_bdd_label_combinator_deinit(AutomataBddLabelCombinator_ptr self) {
  automata_label_combinator_deinit(AUTOMATA_LABEL_COMBINATOR(self));
}

AutomataLabelCombinator_ptr AutomataLabelCombinator_create(MarvoEnv_ptr env) {
  auto self = static_cast<AutomataLabelCombinator_ptr>(MMalloc(sizeof(AutomataLabelCombinator_TAG)));
  automata_label_combinator_init(self, env);
  return self;
}

AutomataBddLabelCombinator_ptr AutomataBddLabelCombinator_create(MarvoEnv_ptr env) {
  auto self = static_cast<AutomataBddLabelCombinator_ptr>(MMalloc(sizeof(AutomataBddLabelCombinator_TAG)));
  automata_bdd_label_combinator_init(self, env);
  return self;
}

void AutomataLabelCombinator_destroy(AutomataLabelCombinator_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void AutomataBddLabelCombinator_destroy(AutomataBddLabelCombinator_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Set_t AutomataLabelCombinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs) {
  return self->combine(self, pairs);
}

// Pairs are cons cells with a label in car and a location in cdr. The input is only read: the
// cells, labels and location sets of the result are new and pass to the caller, while the
// locations in the sets are the same objects as in the input.
Set_t automata_label_combinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<node_ptr> input;
  Set_Iterator_t it;
  // The members are copied to a vector because the loop below walks them from the back.
  SET_FOREACH(pairs, it) input.push_back(static_cast<node_ptr>(Set_GetMember(pairs, it)));
  // Without this return, input.back() below would be undefined for an empty vector.
  if (input.empty()) return Set_MakeEmpty();

  auto label_of = [](node_ptr pair) { return AUTOMATA_LABEL(car(pair)); };
  auto pair = [&](AutomataLabel_ptr label, AutomataLocSet_ptr set) {
    // A piece has the same shape as an input pair but with a location set in cdr, so label_of
    // reads both. The cell is new rather than looked up, as each one is freed alone when its piece
    // is split.
    return NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(label), reinterpret_cast<node_ptr>(set));
  };

  // The last pair alone: its label and its complement.
  node_ptr last = input.back();
  AutomataLocSet_ptr with_last = AutomataLocSet_create(env);
  AutomataLocSet_add_element(with_last, AUTOMATA_LOC(cdr(last)));
  // The second piece starts with an empty set: letters outside the last label lead to no location
  // so far. Copying the label keeps the caller's own alive when the piece is destroyed in a later
  // split.
  std::vector<node_ptr> pieces{pair(AutomataLabel_copy(label_of(last)), with_last),
                               pair(AutomataLabel_complement(label_of(last)), AutomataLocSet_create(env))};

  // Each earlier pair (L, l) splits every piece (M, S) into M and L, whose
  // letters also take l, and M and not L, keeping only what has a letter.
  for (auto p = input.rbegin() + 1; p != input.rend(); ++p) {
    // For pairs (a, l1) and (b, l2) in this order, the pieces start as (b, {l2}) and (not b, {}).
    // Splitting by a gives (b and a, {l2, l1}), (b and not a, {l2}), (not b and a, {l1}) and (not
    // b and not a, {}). If a implies b, the third has no letter and is dropped.
    AutomataLabel_ptr label = label_of(*p);
    AutomataLoc_ptr location = AUTOMATA_LOC(cdr(*p));
    // Computed once for each pair and shared by the splits of all pieces.
    AutomataLabel_ptr outside = AutomataLabel_complement(label);
    std::vector<node_ptr> split;
    // Each piece leaves at most two, so n pairs can give up to 2^n pieces.
    split.reserve(2 * pieces.size());
    for (node_ptr piece : pieces) {
      AutomataLabel_ptr m = label_of(piece);
      auto s = AUTOMATA_LOC_SET(cdr(piece));
      AutomataLabel_ptr inside_part = AutomataLabel_intersection(m, label);
      if (AutomataLabel_is_sat(inside_part)) {
        // The set is copied before it grows, because the outside part may go on using s without
        // this location.
        AutomataLocSet_ptr grown = AutomataLocSet_copy(s);
        AutomataLocSet_add_element(grown, location);
        split.push_back(pair(inside_part, grown));
      } else {
        AutomataLabel_destroy(inside_part);
      }
      AutomataLabel_ptr outside_part = AutomataLabel_intersection(m, outside);
      if (AutomataLabel_is_sat(outside_part)) {
        // The outside part takes over s itself. When that part is empty, s has no other holder and
        // is destroyed below.
        split.push_back(pair(outside_part, s));
      } else {
        AutomataLabel_destroy(outside_part);
        AutomataLocSet_destroy(s);
      }
      // The old label goes only now, as both intersections read it. Its set has already been
      // passed on or destroyed, so only the cell is left to free.
      AutomataLabel_destroy(m);
      NodeMgr_free_node(nodes, piece);
    }
    AutomataLabel_destroy(outside);
    // The old vector now holds only freed cells and is dropped at the end of this round.
    pieces.swap(split);
  }

  Set_t result = Set_MakeEmpty();
  // The set handle is reassigned at every step, since Set_AddMember returns the set to go on with.
  for (node_ptr piece : pieces) result = Set_AddMember(result, piece);
  return result;
}
