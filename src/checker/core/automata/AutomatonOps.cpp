// The regular operations of automata: union, intersection, the SERE &,
// concatenation and its repetition, Kleene plus and star, and fusion.
//
// Each operand gets its own map of images, so that an automaton may be
// both operands of one operation (the repeated concatenation does that).
#include <map>
#include <utility>

#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/Automaton_private.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

namespace {

std::vector<AutomataTransition_ptr> transitions_of(AutomataLoc_ptr l) {
  std::vector<AutomataTransition_ptr> out;
  Slist_ptr list = AutomataLoc_get_transitions(l);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    out.push_back(static_cast<AutomataTransition_ptr>(Siter_element(i)));
  }
  return out;
}

AutomataLabel_ptr label_of(AutomataTransition_ptr t) { return AutomataTransition_get_label(t); }
AutomataLoc_ptr target_of(AutomataTransition_ptr t) { return AutomataTransition_get_end_location(t); }

// The letters of an alphabet, released on every way out.
struct Alphabet {
  Alphabet(AutomataManager_ptr manager, Set_t support) : set(AutomataManager_get_alphabet(manager, support)) {}
  ~Alphabet() { Set_ReleaseSet(set); }
  // A copy would release the same set twice.
  Alphabet(const Alphabet&) = delete;
  Alphabet& operator=(const Alphabet&) = delete;
  std::vector<node_ptr> letters() const {
    std::vector<node_ptr> out;
    for (Set_Iterator_t i = Set_GetFirstIter(set); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      out.push_back(static_cast<node_ptr>(Set_GetMember(set, i)));
    }
    return out;
  }
  Set_t set;
};

typedef teld::Owned<AutomataAlgoChooser_destroy> ChooserOwned;

}  // namespace

// ---------------------------------------------------------------- union

Automaton_ptr automaton_union(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  AutomatonBuild r(manager);
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a), b0 = Automaton_get_unique_init_loc(b);
  // The empty word is accepted if either operand accepts it; an operand without an initial
  // location adds nothing.
  r.set_final(r.initial(), (a0 != nullptr && AutomataLoc_is_final(a0)) || (b0 != nullptr && AutomataLoc_is_final(b0)));
  r.types_from(a, b);
  AutomataImages ha, hb;
  r.copy_from_initial(ha, a, false);
  r.copy_from_initial(hb, b, false);
  // Comes after both copies, since what is left to complete depends on the moves that a and b have
  // given together.
  r.upkeep(r.initial());
  return r.release();
}

// ---------------------------------------------------------------- intersection

namespace {

// The product of a and b over couples of their locations, explored depth
// first from the couple of the initial locations.
class Product {
 public:
  Product(AutomatonBuild& r, Automaton_ptr a, Automaton_ptr b) : r_(r), a_(a), b_(b) {}

  void run() {
    AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a_), b0 = Automaton_get_unique_init_loc(b_);
    if (a0 == nullptr || b0 == nullptr) return;
    r_.set_final(r_.initial(), AutomataLoc_is_final(a0) && AutomataLoc_is_final(b0));
    // The first couple is entered like the others, so a path that returns to both initial
    // locations comes back here instead of making a second copy.
    couples_[{a0, b0}] = r_.initial();
    work_.push_back({a0, b0, r_.initial()});
    while (!work_.empty()) {
      const Triple t = work_.back();
      work_.pop_back();
      step(t);
      r_.upkeep(t.r);
    }
  }

 private:
  struct Triple {
    AutomataLoc_ptr a, b, r;
  };

  void step(const Triple& t) {
    // Without a move on one side there is no joint move, so no algorithm is chosen. run still
    // calls upkeep for the location.
    if (AutomataLoc_get_transitions_count(t.a) == 0 || AutomataLoc_get_transitions_count(t.b) == 0) return;
    ChooserOwned chooser(AutomataAlgoChooser_create());
    const int algo = AutomataAlgoChooser_choose_from_location_couple(chooser.get(), r_.manager, t.a, t.b);
    if (algo == AUTOMATA_ALGO_INTERSECT) {
      // One transition per product target, labelled by the union of the
      // label products that lead there.
      std::map<AutomataLoc_ptr, AutomataTransition_ptr> merged;
      for (AutomataTransition_ptr ta : transitions_of(t.a)) {
        for (AutomataTransition_ptr tb : transitions_of(t.b)) {
          // If a goes to x on p and also on q, and b goes to y on any letter, both products reach
          // (x, y): the first makes a transition labelled p, the second widens it to p or q. An
          // unsatisfiable product is dropped before location is called, so no couple is made for
          // it.
          AutomataLabel_ptr both = AutomataLabel_intersection(label_of(ta), label_of(tb));
          if (!AutomataLabel_is_sat(both)) {
            AutomataLabel_destroy(both);
            continue;
          }
          AutomataLoc_ptr target;
          try {
            target = location(target_of(ta), target_of(tb));
          } catch (...) {
            AutomataLabel_destroy(both);
            throw;
          }
          auto it = merged.find(target);
          if (it != merged.end()) {
            AutomataLabel_ptr old = label_of(it->second);
            AutomataTransition_set_label(it->second, AutomataLabel_union(old, both));
            AutomataLabel_destroy(old);
            AutomataLabel_destroy(both);
          } else {
            r_.add(t.r, target, both);
            // Relies on add putting the new transition at the head of the list.
            merged[target] = static_cast<AutomataTransition_ptr>(Slist_top(AutomataLoc_get_transitions(t.r)));
          }
        }
      }
    } else if (algo == AUTOMATA_ALGO_ALPHABET) {
      Alphabet alphabet(r_.manager, AutomataAlgoChooser_get_last_support(chooser.get()));
      for (node_ptr m : alphabet.letters()) {
        for (AutomataTransition_ptr ta : transitions_of(t.a)) {
          if (!AutomataLabel_is_model(label_of(ta), m)) continue;
          for (AutomataTransition_ptr tb : transitions_of(t.b)) {
            if (!AutomataLabel_is_model(label_of(tb), m)) continue;
            // Each letter gets its own transition for every pair of matching moves; nothing is
            // merged in this branch.
            r_.add(t.r, location(target_of(ta), target_of(tb)), r_.label(m));
          }
        }
      }
    } else {
      automata_error_unknown_algorithm_type(r_.errmgr, algo);
    }
  }

  // The product location of (x, y): a couple with a sink is the result's
  // sink, which is never explored.
  AutomataLoc_ptr location(AutomataLoc_ptr x, AutomataLoc_ptr y) {
    // A couple with a marked sink cannot accept any more, so all of them share one location. This
    // is why automaton_complement removes the mark after flipping the flags: its former sink
    // accepts, and treating it as a sink here would lose words from the difference.
    if (x == a_->parent.sink_location || y == b_->parent.sink_location) return r_.make_sink();
    auto it = couples_.find({x, y});
    if (it != couples_.end()) return it->second;
    AutomataLoc_ptr l = r_.new_location(AutomataLoc_is_final(x) && AutomataLoc_is_final(y));
    couples_[{x, y}] = l;
    work_.push_back({x, y, l});
    return l;
  }

  AutomatonBuild& r_;
  Automaton_ptr a_, b_;
  std::map<std::pair<AutomataLoc_ptr, AutomataLoc_ptr>, AutomataLoc_ptr> couples_;
  std::vector<Triple> work_;
};

}  // namespace

Automaton_ptr automaton_intersection(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  AutomatonBuild r(manager);
  r.types_from(a, b);
  Product(r, a, b).run();
  // The product can hold couples from which no accepting couple is reached, and the pruning leaves
  // them out. r still owns the raw product and the caller gets a new automaton.
  return Automaton_prune_non_accepting_paths(manager, r.r());
}

// ---------------------------------------------------------------- and

Automaton_ptr automaton_and(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // Both operands start together and the longer word sets the length. If a matches 2 letters and b
  // matches 3, a_then accepts any 3 letters that begin with a word of a, and left keeps those that
  // b accepts too. right does the same with the roles exchanged.
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(manager));
  AutomatonOwned all(automaton_propositional_kleene_star(manager, ExprMgr_true(MarvoEnv_get_expr_mgr(env))));
  AutomatonOwned a_then(Automaton_concatenation(manager, a, all.get()));
  AutomatonOwned b_then(Automaton_concatenation(manager, b, all.get()));
  AutomatonOwned left(Automaton_intersection(manager, a_then.get(), b));
  AutomatonOwned right(Automaton_intersection(manager, a, b_then.get()));
  AutomatonOwned both(Automaton_union(manager, left.get(), right.get()));
  return Automaton_prune_non_accepting_paths(manager, both.get());
}

// ---------------------------------------------------------------- concatenation

Automaton_ptr automaton_concatenation(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  AutomatonBuild r(manager);
  r.initial_acceptance_from(a);
  r.types_from(a, b);
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a), b0 = Automaton_get_unique_init_loc(b);
  if (a0 == nullptr) return r.release();
  AutomataImages ha, hb;
  ha[a0] = r.initial();
  // b is copied before the walk over a, because the loop looks up the images of b's first targets
  // and expects to find them.
  if (b0 != nullptr) r.copy_from_initial(hb, b, true);
  const bool b_empty_word = b0 != nullptr && AutomataLoc_is_final(b0);
  r.work.push_back(a0);
  while (!r.work.empty()) {
    AutomataLoc_ptr s = r.work.back();
    r.work.pop_back();
    AutomataLoc_ptr img = ha.at(s);
    if (img == r.sink()) continue;
    const bool final = AutomataLoc_is_final(s);
    // The end of a's word ends the whole word only if b accepts the empty word. This also corrects
    // the initial location: if a accepts the empty word and b does not, the acceptance taken from
    // a is withdrawn.
    r.set_final(img, final && b_empty_word);
    for (AutomataTransition_ptr t : transitions_of(s)) {
      // A final location is completed again below, once it has b's start.
      if (final && r.keeps_complete() && target_of(t) == a->parent.sink_location) continue;
      r.add_copy(img, r.image(ha, a, target_of(t), true), t);
    }
    if (!final || b0 == nullptr) continue;
    // b's first moves leave directly from the image of a's final location, so the two parts are
    // joined without a transition that reads no letter.
    for (AutomataTransition_ptr u : transitions_of(b0)) r.add_copy(img, hb.at(target_of(u)), u);
    r.upkeep(img);
  }
  return r.release();
}

// n counts the copies added behind a: with n = 2 the loop makes a a and then a a a. With n of 0 or
// less the operand itself is returned, so the caller must not destroy both it and the result.
// Intermediate results are destroyed here, a never is.
Automaton_ptr automaton_concatenation_n_times(AutomataManager_ptr manager, Automaton_ptr a, int n) {
  Automaton_ptr current = a;
  for (int i = 0; i < n; ++i) {
    Automaton_ptr next = Automaton_concatenation(manager, current, a);
    if (current != a) Automaton_destroy(current);
    current = next;
  }
  return current;
}

// ---------------------------------------------------------------- stars

Automaton_ptr automaton_kleene_plus(AutomataManager_ptr manager, Automaton_ptr a) {
  AutomatonBuild r(manager);
  r.initial_acceptance_from(a);
  r.r()->parent.automaton_type = a->parent.automaton_type;
  r.r()->is_complete = a->is_complete;
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);
  if (a0 == nullptr) return r.release();
  AutomataImages ha;
  ha[a0] = r.initial();
  r.work.push_back(a0);
  while (!r.work.empty()) {
    AutomataLoc_ptr s = r.work.back();
    r.work.pop_back();
    AutomataLoc_ptr img = ha.at(s);
    if (img == r.sink()) continue;
    for (AutomataTransition_ptr t : transitions_of(s)) {
      // The plain copy is kept even when the target is final, since a longer word of a may go on
      // from there. If a reads p then q, q leads both to the final image and back to the initial
      // location, so p q p q is accepted.
      r.add_copy(img, r.image(ha, a, target_of(t), true), t);
      if (!AutomataLoc_is_final(target_of(t))) continue;
      // A word of a ends here: the next one may start.
      r.add_copy(img, r.initial(), t);
      // The same label now leads to two places, whatever the type of a was.
      r.r()->parent.automaton_type = AUTOMATA_NONDETERMINISTIC;
      AutomataLoc_set_type(img, AUTOMATA_NONDETERMINISTIC);
    }
  }
  return r.release();
}

Automaton_ptr automaton_kleene_star(AutomataManager_ptr manager, Automaton_ptr a) {
  // The empty word joins the plus through a fresh initial location: making
  // the plus's initial location final would also accept the paths of a
  // that return to its initial location in the middle of a word.
  AutomatonOwned plus(Automaton_kleene_plus(manager, a));
  AutomatonOwned empty(Automaton_create_empty_word(manager));
  return Automaton_union(manager, empty.get(), plus.get());
}

// ---------------------------------------------------------------- fusion

Automaton_ptr automaton_fusion(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  // The two words overlap in one letter: if a reads p then q and b reads r then s, the result
  // reads p, then a letter that satisfies both q and r, then s. An operand that accepts just the
  // empty word has no letter to share and contributes nothing.
  AutomatonBuild r(manager);
  r.initial_acceptance_from(a);
  r.types_from(a, b);
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a), b0 = Automaton_get_unique_init_loc(b);
  if (a0 != nullptr && b0 != nullptr) {
    AutomataImages ha, hb;
    ha[a0] = r.initial();
    r.copy_from_initial(hb, b, true);
    const std::vector<AutomataTransition_ptr> starts = transitions_of(b0);
    ChooserOwned chooser(AutomataAlgoChooser_create());
    // b0 is on one side of every choice, so it is set once and each t is then compared with it.
    AutomataAlgoChooser_set_permanent_location(chooser.get(), manager, b0);
    r.work.push_back(a0);
    while (!r.work.empty()) {
      AutomataLoc_ptr s = r.work.back();
      r.work.pop_back();
      AutomataLoc_ptr img = ha.at(s);
      if (img == r.sink()) continue;
      // The last letter of a's word is the first of b's: no location of a's
      // part accepts.
      r.set_final(img, false);
      for (AutomataTransition_ptr t : transitions_of(s)) {
        r.add_copy(img, r.image(ha, a, target_of(t), true), t);
        if (!AutomataLoc_is_final(target_of(t))) continue;
        const int algo = AutomataAlgoChooser_choose_from_trans(chooser.get(), manager, t);
        if (algo == AUTOMATA_ALGO_INTERSECT) {
          for (AutomataTransition_ptr u : starts) {
            AutomataLabel_ptr both = AutomataLabel_intersection(label_of(t), label_of(u));
            if (AutomataLabel_is_sat(both)) {
              r.add(img, hb.at(target_of(u)), both);
            } else {
              AutomataLabel_destroy(both);
            }
          }
        } else if (algo == AUTOMATA_ALGO_ALPHABET) {
          Alphabet alphabet(manager, AutomataAlgoChooser_get_last_support(chooser.get()));
          for (node_ptr m : alphabet.letters()) {
            if (!AutomataLabel_is_model(label_of(t), m)) continue;
            for (AutomataTransition_ptr u : starts) {
              if (AutomataLabel_is_model(label_of(u), m)) r.add(img, hb.at(target_of(u)), r.label(m));
            }
          }
        } else {
          automata_error_unknown_algorithm_type(r.errmgr, algo);
        }
      }
      r.upkeep(img);
    }
  } else {
    // Acceptance of the empty word was taken from a at the start, but a fusion needs a shared
    // letter, so it is withdrawn.
    r.set_final(r.initial(), false);
  }
  // Locations of a's part no longer accept, so those that never reach b's part lead nowhere and
  // are dropped here.
  return Automaton_prune_non_accepting_paths(manager, r.r());
}
