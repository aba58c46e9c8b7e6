// Reversal, determinisation, complement and difference of automata, their
// containment, equality and emptiness, minimisation, the reduction by a
// simulation relation and the two prunings.
#include <vector>

#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/Automaton_private.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/automata/labels/AutomataLabelCombinator.h"
#include "checker/core/automata/utils/AutomataLocSet.h"
#include "checker/core/automata/utils/AutomataLocSetHash.h"
#include "checker/core/automata/utils/AutomataPredecessorsList.h"
#include "checker/core/automata/utils/AutomataSimRel.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject.h"
#include "kit/Owned.h"

namespace {

std::vector<AutomataTransition_ptr> checks_transitions_of(AutomataLoc_ptr l) {
  std::vector<AutomataTransition_ptr> out;
  Slist_ptr list = AutomataLoc_get_transitions(l);
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    out.push_back(static_cast<AutomataTransition_ptr>(Siter_element(i)));
  }
  return out;
}

std::vector<AutomataLoc_ptr> checks_locations_of(Automaton_ptr a) {
  std::vector<AutomataLoc_ptr> out;
  Slist_ptr list = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
    out.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  }
  return out;
}

AutomataLabel_ptr checks_label_of(AutomataTransition_ptr t) { return AutomataTransition_get_label(t); }
AutomataLoc_ptr checks_target_of(AutomataTransition_ptr t) { return AutomataTransition_get_end_location(t); }

typedef teld::Owned<AutomataAlgoChooser_destroy> ChooserOwned;
typedef teld::Owned<AutomataPredecessorsList_destroy> PredecessorsOwned;
typedef teld::Owned<AutomataSimRel_destroy> SimRelOwned;

}  // namespace

// ---------------------------------------------------------------- reversal

Automaton_ptr automaton_reverse(AutomataManager_ptr manager, Automaton_ptr a) {
  // Walks a forwards and writes each transition from s to x as one from the image of x to the
  // image of s. Take a single transition p from a0 to a final q: the loop makes p from q's image
  // to e and p from the initial location to e. Nothing enters q's image, so the pruning at the end
  // drops it.
  AutomatonBuild r(manager);
  r.initial_acceptance_from(a);
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);
  if (a0 != nullptr) {
    AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(r.r());
    AutomataLoc_ptr e = base->create_loc_from_manager(base, manager);
    AutomataLoc_set_final(e, true);
    AbstractAutomaton_add_location(base, e);
    AutomataImages h;
    h[a0] = e;
    std::vector<AutomataLoc_ptr> work{a0};
    while (!work.empty()) {
      AutomataLoc_ptr s = work.back();
      work.pop_back();
      AutomataLoc_ptr l = h.at(s);
      for (AutomataTransition_ptr t : checks_transitions_of(s)) {
        AutomataLoc_ptr x = checks_target_of(t);
        bool fresh = false;
        AutomataLoc_ptr ix = r.image(h, a, x, false, &fresh);
        if (fresh) work.push_back(x);
        r.add_copy(ix, l, t);
        if (!AutomataLoc_is_final(x)) continue;
        // x accepts, so a word of a may end with t and a reversed word may begin with it. The copy
        // from x's image is still needed for words that pass through x.
        r.add_copy(r.initial(), l, t);
        // Only the image of a's initial location accepts in the reverse.
        if (x != a0) r.set_final(ix, false);
      }
    }
  }
  AutomatonOwned whole(r.release());
  // Pruning carries the flags of its operand over, but reversing can give one location several
  // transitions on the same letter, so the type is worked out again on the result.
  Automaton_ptr out = Automaton_prune(manager, whole.get());
  automaton_recompute_type(manager, out);
  return out;
}

// ---------------------------------------------------------------- determinisation

namespace {

// Builds an automaton whose locations stand for sets of a's locations. work_ holds the sets still
// to be expanded, known_ finds the location of a set met before, and kept_ holds the expanded
// sets, which must live as long as the hash that has them as keys.
class SubsetConstruction {
 public:
  SubsetConstruction(AutomatonBuild& r, Automaton_ptr a)
      : r_(r),
        a_(a),
        nodes_(MarvoEnv_get_node_mgr(r.env)),
        known_(AutomataLocSetHash_create(AutomataManager_get_bool_enc(r.manager),
                                         AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a)))) {}

  ~SubsetConstruction() {
    for (auto& [set, loc] : work_) AutomataLocSet_destroy(set);
    for (AutomataLocSet_ptr s : kept_) AutomataLocSet_destroy(s);
    AutomataLocSetHash_destroy(known_);
  }
  SubsetConstruction(const SubsetConstruction&) = delete;
  SubsetConstruction& operator=(const SubsetConstruction&) = delete;

  void run() {
    AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a_);
    if (a0 == nullptr) return;
    // The initial set is not entered in the hash: a later subset equal to
    // it gets a location of its own.
    AutomataLocSet_ptr start = AutomataLocSet_create(r_.env);
    AutomataLocSet_add_element(start, a0);
    work_.push_back({start, r_.initial()});
    while (!work_.empty()) {
      auto [set, from] = work_.back();
      work_.pop_back();
      // The set moves to kept_ before it is expanded, so that the destructor still finds it when
      // step throws.
      kept_.push_back(set);
      step(set, from);
      AutomataLoc_set_type(from, AUTOMATA_DETERMINISTIC);
      AutomataLoc_set_is_complete(from, true);
    }
    r_.r()->parent.automaton_type = AUTOMATA_DETERMINISTIC;
    r_.r()->is_complete = true;
  }

 private:
  std::vector<AutomataLoc_ptr> members(AutomataLocSet_ptr set) const {
    std::vector<AutomataLoc_ptr> out;
    Set_t s = AutomataLocSet_get_set(set);
    for (Set_Iterator_t i = Set_GetFirstIter(s); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      out.push_back(static_cast<AutomataLoc_ptr>(Set_GetMember(s, i)));
    }
    return out;
  }

  void step(AutomataLocSet_ptr set, AutomataLoc_ptr from) {
    ChooserOwned chooser(AutomataAlgoChooser_create());
    const int algo = AutomataAlgoChooser_choose_from_location_set(chooser.get(), r_.manager, set);
    if (algo == AUTOMATA_ALGO_INTERSECT) {
      by_labels(set, from);
    } else if (algo == AUTOMATA_ALGO_ALPHABET) {
      Set_t alphabet = AutomataManager_get_alphabet(r_.manager, AutomataAlgoChooser_get_last_support(chooser.get()));
      try {
        for (Set_Iterator_t li = Set_GetFirstIter(alphabet); !Set_IsEndIter(li); li = Set_GetNextIter(li)) {
          auto letter = static_cast<node_ptr>(Set_GetMember(alphabet, li));
          // The moves of all members on this letter go into one set, which gives a single
          // transition per letter. If one member goes to x and another to y, the target is the
          // location of {x, y}; if none moves, the set stays empty.
          AutomataLocSet_ptr targets = AutomataLocSet_create(r_.env);
          for (AutomataLoc_ptr m : members(set)) {
            for (AutomataTransition_ptr t : checks_transitions_of(m)) {
              if (AutomataLabel_is_model(checks_label_of(t), letter))
                AutomataLocSet_add_element(targets, checks_target_of(t));
            }
          }
          r_.add(from, location_of(targets), r_.label(letter));
        }
      } catch (...) {
        Set_ReleaseSet(alphabet);
        throw;
      }
      Set_ReleaseSet(alphabet);
    } else {
      automata_error_unknown_algorithm_type(r_.errmgr, algo);
    }
  }

  // Works on whole labels instead of letters. The combinator turns the (label, target) pairs into
  // pieces of (label, set of targets), and each satisfiable piece becomes one transition. A lone
  // pair (p, x) gives p with {x} and the complement of p with the empty set. The result is
  // deterministic only if no two pieces share a letter.
  void by_labels(AutomataLocSet_ptr set, AutomataLoc_ptr from) {
    Set_t pairs = Set_MakeEmpty();
    for (AutomataLoc_ptr m : members(set)) {
      for (AutomataTransition_ptr t : checks_transitions_of(m)) {
        pairs = Set_AddMember(pairs, NodeMgr_new_node(nodes_, CONS, reinterpret_cast<node_ptr>(checks_label_of(t)),
                                                      reinterpret_cast<node_ptr>(checks_target_of(t))));
      }
    }
    AutomataLabelCombinator_ptr combinator = automata_create_combinator(r_.r()->parent.label_type, r_.enc);
    Set_t pieces = AutomataLabelCombinator_combine(combinator, pairs);
    // Every piece is released below, including those left when a step of
    // the loop is reported.
    std::vector<node_ptr> left;
    for (Set_Iterator_t i = Set_GetFirstIter(pieces); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      left.push_back(static_cast<node_ptr>(Set_GetMember(pieces, i)));
    }
    auto release = [&] {
      for (node_ptr piece : left) {
        if (car(piece) != Nil) AutomataLabel_destroy(AUTOMATA_LABEL(car(piece)));
        if (cdr(piece) != Nil) AutomataLocSet_destroy(AUTOMATA_LOC_SET(cdr(piece)));
        NodeMgr_free_node(nodes_, piece);
      }
      Set_ReleaseSet(pieces);
      for (Set_Iterator_t i = Set_GetFirstIter(pairs); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
        NodeMgr_free_node(nodes_, static_cast<node_ptr>(Set_GetMember(pairs, i)));
      }
      Set_ReleaseSet(pairs);
      AutomataLabelCombinator_destroy(combinator);
    };
    try {
      // No member has a transition, so every letter goes to the location of the empty set and from
      // stays complete. When that location itself is expanded here, it gets a loop to itself.
      if (left.empty()) {
        r_.add(from, location_of(AutomataLocSet_create(r_.env)), r_.label(r_.true_expr()));
      }
      for (node_ptr piece : left) {
        auto label = AUTOMATA_LABEL(car(piece));
        auto targets = AUTOMATA_LOC_SET(cdr(piece));
        // Clearing both fields hands the label and the set to this step; otherwise release would
        // destroy them a second time.
        setcar(piece, Nil);
        setcdr(piece, Nil);
        // A lone pair comes back with its complement untested: a piece
        // without letters leads nowhere.
        if (!AutomataLabel_is_sat(label)) {
          AutomataLabel_destroy(label);
          AutomataLocSet_destroy(targets);
          continue;
        }
        AutomataLabel_ptr copy = AutomataLabel_copy(label);
        AutomataLabel_destroy(label);
        r_.add(from, location_of(targets), copy);
      }
    } catch (...) {
      release();
      throw;
    }
    release();
  }

  // The location of a subset of a's locations; takes targets over.
  AutomataLoc_ptr location_of(AutomataLocSet_ptr targets) {
    // An empty set is looked up as the sink first, then in the hash. The first one finds neither,
    // gets a non-final location and registers it as the sink; later ones are destroyed and share
    // that location.
    const bool empty = AutomataLocSet_is_empty(targets);
    AutomataLoc_ptr found = empty ? r_.sink() : AutomataLocSetHash_find(known_, targets);
    if (found == nullptr && empty) found = AutomataLocSetHash_find(known_, targets);
    if (found != nullptr) {
      AutomataLocSet_destroy(targets);
      return found;
    }
    bool final = false;
    // One accepting member is enough: {x, y} with only y final is final, because a has a path on
    // the same word that ends in y.
    for (AutomataLoc_ptr m : members(targets)) final = final || AutomataLoc_is_final(m);
    AutomataLoc_ptr made = r_.new_location(final);
    if (empty) AbstractAutomaton_set_sink_location(ABSTRACT_AUTOMATON(r_.r()), made);
    try {
      // The hash learns the set before it is expanded, so a move back to the same set finds this
      // location and the construction ends.
      AutomataLocSetHash_insert(known_, targets, made);
    } catch (...) {
      AutomataLocSet_destroy(targets);
      throw;
    }
    work_.push_back({targets, made});
    return made;
  }

  AutomatonBuild& r_;
  Automaton_ptr a_;
  NodeMgr_ptr nodes_;
  AutomataLocSetHash_ptr known_;
  std::vector<std::pair<AutomataLocSet_ptr, AutomataLoc_ptr>> work_;
  std::vector<AutomataLocSet_ptr> kept_;  // sets whose keys the hash holds
};

}  // namespace

Automaton_ptr automaton_determinize(AutomataManager_ptr manager, Automaton_ptr a) {
  AutomatonBuild r(manager);
  r.initial_acceptance_from(a);
  SubsetConstruction(r, a).run();
  return r.release();
}

// ---------------------------------------------------------------- complement and relations

Automaton_ptr automaton_complement(AutomataManager_ptr manager, Automaton_ptr a) {
  // The flags of a are not trusted: the empty automaton says it is complete
  // when the manager keeps completeness, and has no transition at all.
  AutomatonOwned r;
  // Flipping the final flags is right only when every word has exactly one run. A word with a
  // missing move would be rejected before and after the flip, and a word with one accepting and
  // one rejecting run would be accepted both times. The operand is copied even when it passes,
  // since the flags are changed in place below.
  if (Automaton_get_unique_init_loc(a) != nullptr && automaton_is_deterministic_and_complete(a)) {
    AutomatonBuild copy(manager);
    copy.initial_acceptance_from(a);
    AutomataImages h;
    h[Automaton_get_unique_init_loc(a)] = copy.initial();
    copy.copy_reachable(h, a, Automaton_get_unique_init_loc(a));
    copy.r()->parent.automaton_type = AUTOMATA_DETERMINISTIC;
    copy.r()->is_complete = true;
    r.reset(copy.release());
  } else {
    r.reset(Automaton_determinize(manager, a));
  }
  // The list still names the old final locations; it is refilled in the loop so that it agrees
  // with the flags.
  Slist_clear(r->final_locations);
  for (AutomataLoc_ptr l : checks_locations_of(r.get())) {
    AutomataLoc_set_final(l, !AutomataLoc_is_final(l));
    if (AutomataLoc_is_final(l)) Slist_push(r->final_locations, l);
  }
  // The former sink accepts now.
  AbstractAutomaton_set_sink_location(ABSTRACT_AUTOMATON(r.get()), nullptr);
  return r.release();
}

Automaton_ptr automaton_difference(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  AutomatonOwned not_b(Automaton_complement(manager, b));
  return Automaton_intersection(manager, a, not_b.get());
}

// Holds when no word of a is left after taking away those of b. With words {p} in a and {p, q} in
// b nothing is left; with the operands swapped q is left and the answer is false.
bool automaton_containment(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  AutomatonOwned rest(Automaton_difference(manager, a, b));
  return Automaton_emptyness_check(manager, rest.get());
}

bool automaton_equals(AutomataManager_ptr manager, Automaton_ptr a, Automaton_ptr b) {
  return Automaton_containment(manager, a, b) && Automaton_containment(manager, b, a);
}

// Looks for a reachable final location and stops at the first. If a0 is final, the empty word is
// accepted and no transition is needed.
bool automaton_emptyness_check(AutomataManager_ptr, Automaton_ptr a) {
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);
  if (a0 == nullptr) return true;
  if (AutomataLoc_is_final(a0)) return false;
  // The final flags decide, not the list of final locations: a location
  // added with AbstractAutomaton_new_location is final without being on it.
  std::unordered_map<AutomataLoc_ptr, bool> visited{{a0, true}};
  std::vector<AutomataLoc_ptr> work{a0};
  while (!work.empty()) {
    AutomataLoc_ptr s = work.back();
    work.pop_back();
    for (AutomataTransition_ptr t : checks_transitions_of(s)) {
      AutomataLoc_ptr x = checks_target_of(t);
      if (visited.count(x) != 0) continue;
      if (AutomataLoc_is_final(x)) return false;
      // Marked when queued, not when taken out, so a location waits at most once and loops in a
      // end.
      visited[x] = true;
      work.push_back(x);
    }
  }
  return true;
}

// ---------------------------------------------------------------- minimisation and reduction

Automaton_ptr automaton_minimize(AutomataManager_ptr manager, Automaton_ptr a) {
  // Determinising the reverse of a deterministic automaton with only reachable locations leaves no
  // two locations that accept the same words, except that a return to the initial subset gets a
  // location of its own. The first two steps prepare that automaton, so the order matters. The
  // number of subsets can grow exponentially on the way.
  AutomatonOwned r1(Automaton_reverse(manager, a));
  AutomatonOwned d1(Automaton_determinize(manager, r1.get()));
  AutomatonOwned r2(Automaton_reverse(manager, d1.get()));
  return Automaton_determinize(manager, r2.get());
}

namespace {

// One pass of the simulation relation over the list: a couple (x, y) is
// entered when y covers every move of x with moves into locations known to
// simulate x's targets; the predecessors of both are then looked at again.
bool simrel_pass(AutomataSimRel_ptr rel, AutomataPredecessorsList_ptr preds, const std::vector<AutomataLoc_ptr>& list) {
  // Keys are written simulator first, (y, x), and every lookup in this function keeps that order.
  bool added = false;
  for (AutomataLoc_ptr x : list) {
    for (AutomataLoc_ptr y : list) {
      // A couple already entered is skipped, so each is added at most once. This also bounds the
      // recursion below, because every inner call follows a new couple.
      if (x == y || AutomataLoc_is_final(x) != AutomataLoc_is_final(y) || AutomataSimRel_has_key(rel, y, x)) continue;
      bool simulates = true;
      for (AutomataTransition_ptr tx : checks_transitions_of(x)) {
        AutomataLabel_ptr covered = nullptr;
        bool any_true = false;
        for (AutomataTransition_ptr ty : checks_transitions_of(y)) {
          if (!AutomataSimRel_has_key(rel, checks_target_of(ty), checks_target_of(tx))) continue;
          if (AutomataLabel_is_true(checks_label_of(ty))) {
            any_true = true;
            break;
          }
          // Several moves of y may cover one move of x together. If x moves on any letter and y on
          // p and on not p, all into suitable targets, neither label of y is enough but their
          // union is. Each union is a new label, so the previous one is destroyed.
          AutomataLabel_ptr wider = covered == nullptr ? AutomataLabel_copy(checks_label_of(ty))
                                                       : AutomataLabel_union(covered, checks_label_of(ty));
          if (covered != nullptr) AutomataLabel_destroy(covered);
          covered = wider;
        }
        const bool ok = any_true || (covered != nullptr && AutomataLabel_is_contained(checks_label_of(tx), covered));
        if (covered != nullptr) AutomataLabel_destroy(covered);
        if (!ok) {
          simulates = false;
          break;
        }
      }
      if (!simulates) continue;
      AutomataSimRel_insert(rel, y, x);
      added = true;
      Slist_ptr again = Slist_create();
      // A new couple can help locations that move into x or y, so these are looked at now instead
      // of in the next full pass. The inner result is not needed, as added is already true.
      AutomataPredecessorsList_add_pred_to_list(preds, y, again);
      AutomataPredecessorsList_add_pred_to_list(preds, x, again);
      std::vector<AutomataLoc_ptr> next;
      for (Siter i = Slist_first(again); !Siter_is_end(i); i = Siter_next(i)) {
        next.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
      }
      Slist_destroy(again);
      simrel_pass(rel, preds, next);
    }
  }
  return added;
}

// Makes one location per representative and redirects each of its transitions to the
// representative of the target. The relation only grows from the couples entered before the
// passes, so the first loop has to come before them.
Automaton_ptr reduce_by_simulation(AutomataManager_ptr manager, Automaton_ptr a) {
  AutomatonBuild r(manager);
  automaton_check_identifiers(manager, a, "Automaton_nfa_reduction");
  const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
  SimRelOwned rel(AutomataSimRel_create(r.env, count));
  PredecessorsOwned preds(Automaton_build_predecessors_list(a, r.env));
  const std::vector<AutomataLoc_ptr> all = checks_locations_of(a);
  // Locations without transitions of the same final flag are alike.
  Slist_ptr dead[2] = {Slist_create(), Slist_create()};
  AutomataLoc_ptr smallest[2] = {nullptr, nullptr};
  struct Lists {
    Slist_ptr* dead;
    ~Lists() {
      Slist_destroy(dead[0]);
      Slist_destroy(dead[1]);
    }
  } lists{dead};
  for (AutomataLoc_ptr l : all) {
    if (AutomataLoc_get_transitions_count(l) > 0) {
      // Each location simulates itself. Without these couples a move of y into the very same
      // target as x's move would not count as covering it.
      AutomataSimRel_insert(rel.get(), l, l);
      continue;
    }
    const int k = AutomataLoc_is_final(l) ? 1 : 0;
    Slist_push(dead[k], l);
    if (smallest[k] == nullptr || AutomataLoc_get_id(l) < AutomataLoc_get_id(smallest[k])) smallest[k] = l;
  }
  for (int k = 0; k < 2; ++k) {
    if (!Slist_is_empty(dead[k])) AutomataSimRel_insert_bisimilar_list(rel.get(), dead[k], smallest[k]);
  }
  // A pass that adds nothing has tried every couple against the final relation. The relation only
  // grows and the couples are finite, so the loop ends.
  while (simrel_pass(rel.get(), preds.get(), all)) {
  }

  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);
  if (a0 == nullptr) return r.release();
  AutomataLoc_ptr rep0 = AutomataSimRel_get_representative(rel.get(), a0);
  AutomataImages h;
  // a0 may be represented by another location. With the representative entered here, transitions
  // into that class lead back to the initial location instead of to a second copy.
  h[rep0] = r.initial();
  r.set_final(r.initial(), AutomataLoc_is_final(rep0));
  Set_t reps = AutomataSimRel_get_all_rep(rel.get());
  try {
    for (Set_Iterator_t i = Set_GetFirstIter(reps); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      auto p = static_cast<AutomataLoc_ptr>(Set_GetMember(reps, i));
      AutomataLoc_ptr ip = r.image(h, a, p, false);
      for (AutomataTransition_ptr t : checks_transitions_of(p)) {
        AutomataLoc_ptr q = AutomataSimRel_get_representative(rel.get(), checks_target_of(t));
        bool fresh = false;
        AutomataLoc_ptr iq = r.image(h, a, q, false, &fresh);
        if (fresh && iq != r.sink()) {
          AutomataLoc_set_type(iq, AutomataLoc_get_type(q));
          AutomataLoc_set_is_complete(iq, AutomataLoc_is_complete(q));
        }
        r.add_copy(ip, iq, t);
      }
      AutomataLoc_merge_duplicates(ip);
    }
  } catch (...) {
    Set_ReleaseSet(reps);
    throw;
  }
  Set_ReleaseSet(reps);
  // image queues the locations it makes, but the loop above goes by representatives and has
  // already copied their transitions.
  r.work.clear();
  automaton_recompute_type(manager, r.r());
  return r.release();
}

}  // namespace

// Type 1 minimises and so determinises; type 0 uses the simulation, whose result may stay
// nondeterministic. Other values are reported.
Automaton_ptr automaton_nfa_reduction(AutomataManager_ptr manager, Automaton_ptr a) {
  const int type = AutomataManager_get_reduction_algo_type(manager);
  if (type == 1) return Automaton_minimize(manager, a);
  if (type != 0) {
    automata_error_unknown_reduction_algo_type(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(manager))),
                                               type);
  }
  return reduce_by_simulation(manager, a);
}

// ---------------------------------------------------------------- prunings

Automaton_ptr automaton_prune(AutomataManager_ptr manager, Automaton_ptr a) {
  AutomatonBuild r(manager);
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);
  r.initial_acceptance_from(a);
  if (a0 != nullptr) {
    AutomataImages h;
    h[a0] = r.initial();
    r.copy_reachable(h, a, a0);
  }
  // What is reachable keeps the determinism and completeness of a.
  r.r()->parent.automaton_type = a->parent.automaton_type;
  r.r()->is_complete = a->is_complete;
  return r.release();
}

// Works in two walks: the first finds the locations from which a final one can be reached, the
// second copies only the transitions that lead to them.
Automaton_ptr automaton_prune_non_accepting_paths(AutomataManager_ptr manager, Automaton_ptr a) {
  AutomatonBuild r(manager);
  automaton_check_identifiers(manager, a, "Automaton_prune_non_accepting_paths");
  const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
  AutomataLoc_ptr a0 = Automaton_get_unique_init_loc(a);

  // Usefulness: a location is useful when a final location is reached from
  // it; predecessors recorded so far carry the mark back.
  std::vector<char> visited(static_cast<size_t>(count) + 1, 0), useful(static_cast<size_t>(count) + 1, 0);
  // Identifiers index these tables, so they must lie between 0 and count; with 3 locations, 0 to 3
  // are valid.
  std::vector<std::vector<AutomataLoc_ptr>> preds(static_cast<size_t>(count) + 1);
  auto id = [](AutomataLoc_ptr l) { return static_cast<size_t>(AutomataLoc_get_id(l)); };
  auto mark = [&](AutomataLoc_ptr from) {
    std::vector<AutomataLoc_ptr> todo{from};
    while (!todo.empty()) {
      AutomataLoc_ptr l = todo.back();
      todo.pop_back();
      if (useful[id(l)]) continue;
      useful[id(l)] = 1;
      for (AutomataLoc_ptr p : preds[id(l)]) {
        if (!useful[id(p)]) todo.push_back(p);
      }
    }
  };
  if (a0 != nullptr) {
    std::vector<AutomataLoc_ptr> work{a0};
    while (!work.empty()) {
      AutomataLoc_ptr s = work.back();
      work.pop_back();
      visited[id(s)] = 1;
      // For a0 to x to y with y final, the predecessors of x and y are recorded by the time y is
      // taken out, so this one call marks y, x and a0.
      if (AutomataLoc_is_final(s)) mark(s);
      for (AutomataTransition_ptr t : checks_transitions_of(s)) {
        AutomataLoc_ptr x = checks_target_of(t);
        // An x that is not useful yet can still pass the mark to s later, because s is recorded as
        // its predecessor below. If x is useful already, its mark was spread without s, so s is
        // marked now.
        if (!visited[id(x)]) {
          work.push_back(x);
        } else if (useful[id(x)]) {
          mark(s);
        }
        preds[id(x)].push_back(s);
      }
    }
  }

  r.initial_acceptance_from(a);
  r.r()->parent.automaton_type = a->parent.automaton_type;
  // Dropped transitions leave letters uncovered, so completeness survives only if a sink takes
  // them. It is made before the loop that adds transitions to it.
  if (r.keeps_complete()) {
    r.r()->is_complete = a->is_complete;
    r.make_sink();
  } else {
    r.r()->is_complete = false;
  }
  if (a0 == nullptr || !useful[id(a0)]) return r.release();
  AutomataImages h;
  h[a0] = r.initial();
  r.work.push_back(a0);
  while (!r.work.empty()) {
    AutomataLoc_ptr s = r.work.back();
    r.work.pop_back();
    AutomataLoc_ptr img = h.at(s);
    AutomataLabel_ptr covered = r.keeps_complete() ? r.label(r.false_expr()) : nullptr;
    try {
      for (AutomataTransition_ptr t : checks_transitions_of(s)) {
        if (!useful[id(checks_target_of(t))]) continue;
        r.add_copy(img, r.image(h, a, checks_target_of(t), true), t);
        if (covered == nullptr) continue;
        AutomataLabel_ptr wider = AutomataLabel_union(covered, AutomataTransition_get_label(t));
        AutomataLabel_destroy(covered);
        covered = wider;
      }
      if (covered != nullptr) {
        // If s goes to a useful location on p and to a useless one on not p, covered is p at this
        // point, and the rest, not p, leads to the sink.
        AutomataLabel_ptr rest = AutomataLabel_complement(covered);
        if (AutomataLabel_is_sat(rest)) {
          r.add(img, r.sink(), rest);
        } else {
          AutomataLabel_destroy(rest);
        }
      }
    } catch (...) {
      if (covered != nullptr) AutomataLabel_destroy(covered);
      throw;
    }
    if (covered != nullptr) AutomataLabel_destroy(covered);
  }
  return r.release();
}
