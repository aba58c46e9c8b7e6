// Interface-equality generation: on a complete Boolean model the theory
// manager pairs interface terms that the solvers' models disagree on and
// hands the equalities to the engine as new atoms, lazily from a candidate
// list and, by policy, eagerly for every acceptable pair.
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>

namespace zolt {

namespace {

// Above this many candidates the quadratic pairwise search gives way to
// grouping by model value.
constexpr std::size_t PAIRWISE_LIMIT = 500;

// The members of t's EUF class, or t alone when EUF is not the congruence
// closure (or does not know t).
std::vector<const Term_*> euf_class(TheorySolver* s, const Term_* t) {
  // The result is never empty, so the class loops in check_same_args run at least once for each
  // side.
  std::vector<const Term_*> out;
  if (auto* euf = dynamic_cast<EufSolverInterface*>(s)) {
    for (auto it = euf->congruence_class_begin(t), end = euf->congruence_class_end(t); it != end; ++it) {
      out.push_back(*it);
    }
  }
  if (out.empty()) {
    out.push_back(t);
  }
  return out;
}

}  // namespace

// Decides whether a and b may be paired at all and builds no term: the equality itself comes from
// make_interface_equality. A refusal is a pair of null pointers, and the callers test only the
// first one.
std::pair<const Term_*, const Term_*> TheoryManager::do_create_interface_equality(const Term_* a, const Term_* b) {
  const Type* ta = a->get_symbol()->get_output_type();
  const Type* tb = b->get_symbol()->get_output_type();
  // One sort being a subtype of the other is enough, in either direction. Two numerals are refused
  // because their equality is settled already: the simplifier would fold it to true or false,
  // which is no atom to decide.
  if ((!mgr_->is_subtype(ta, tb) && !mgr_->is_subtype(tb, ta)) ||
      (mgr_->is_number(a->get_symbol()) && mgr_->is_number(b->get_symbol()))) {
    return {nullptr, nullptr};
  }
  log(3) << "creating interface equality: "
         << "[" << a->get_id() << ":" << b->get_id() << "] " << a->to_shallow_str() << " <-> " << b->to_shallow_str()
         << endlog;
  return {a, b};
}

// An equality matters to congruence where both sides can fill the same argument slot of one
// symbol. With f(x, u) and f(w, y), x is recorded at (f, 0) and y at (f, 1), so x and y do not
// match, while x and w do. Whole EUF classes are compared, since any member may be the one that
// stands as an argument. When pairwise_interface_eq is off, each pair passes.
bool TheoryManager::check_same_args(const Term_* a, const Term_* b) {
  if (!config_->pairwise_interface_eq) {
    return true;
  }
  const std::vector<const Term_*> ca = euf_class(solvers_[EUF], a);
  const std::vector<const Term_*> cb = euf_class(solvers_[EUF], b);
  for (const Term_* x : ca) {
    auto px = arg_positions_.find(x);
    if (px == arg_positions_.end()) {
      continue;
    }
    for (const Term_* y : cb) {
      auto py = arg_positions_.find(y);
      if (py == arg_positions_.end()) {
        continue;
      }
      for (const ArgPos& p : px->second) {
        // Position -1 marks a side of an equality with a compound term, not an argument slot, so
        // two such entries prove nothing and are passed over.
        if (p.pos >= 0 && py->second.count(p)) {
          log(4) << "terms " << x->to_shallow_str() << " and " << y->to_shallow_str() << " arguments of "
                 << p.sym->get_name() << " in position " << p.pos << endlog;
          return true;
        }
      }
    }
  }
  return false;
}

// The atom joins just the groups that both sides are compatible with: {3, 1} and {1, 2} leave
// group 1. Returns false when no group is left, and the atom is then added to none.
bool TheoryManager::tell_interface_equality_to_classifier(int var, const Term_* eq) {
  std::vector<int> ga = classifier_->get_compatible_groups(eq->get_child(0), false);
  std::vector<int> gb = classifier_->get_compatible_groups(eq->get_child(1), false);
  // set_intersection needs both ranges sorted.
  std::sort(ga.begin(), ga.end());
  std::sort(gb.begin(), gb.end());
  std::vector<int> both;
  std::set_intersection(ga.begin(), ga.end(), gb.begin(), gb.end(), std::back_inserter(both));
  for (int g : both) {
    classifier_->add_atom(var, g);
  }
  return !both.empty();
}

// Tests each unordered pair of candidates once, so PAIRWISE_LIMIT bounds the work: 500 candidates
// make 124750 pairs. The list receives equalities the engine already knows as well as new ones;
// the result is true only if at least one is new. Needs the abstract models that
// generate_interface_equalities builds beforehand.
bool TheoryManager::pairwise_interface_eqs(std::vector<const Term_*>& list, int mode) {
  bool found = false;
  const std::vector<const Term_*> cands(eq_candidates_.begin(), eq_candidates_.end());
  for (std::size_t i = 0; i < cands.size(); ++i) {
    for (std::size_t j = i + 1; j < cands.size(); ++j) {
      const auto pr = do_create_interface_equality(cands[i], cands[j]);
      if (!pr.first) {
        continue;
      }
      const Term_* a = pr.first;
      const Term_* b = pr.second;
      if (config_->eq_propagation && !check_same_args(a, b)) {
        continue;
      }
      // A pair is a candidate when another solver's model makes it
      // equal while EUF's does not (or, without equality propagation,
      // the other way round too).
      bool candidate = false;
      for (int k = 1; k < NUM_SOLVERS && !candidate; ++k) {
        if (!enabled_[k]) {
          continue;
        }
        const lbool v = solvers_[k]->equal_in_model(a, b);
        const lbool e = solvers_[EUF]->equal_in_model(a, b);
        // An undefined answer from either solver never makes a pair a candidate.
        candidate = (v == l_True && e == l_False) || (!config_->eq_propagation && v == l_False && e == l_True);
      }
      if (!candidate) {
        continue;
      }
      // Mode 0 takes only pairs the classifier accepts. Without a classifier it takes none, and
      // the caller's second round in mode 1 has to find them.
      if (mode == 0 && !(classifier_ && classifier_->are_compatible(a, b, false))) {
        continue;
      }
      const Term_* eq = make_interface_equality(mgr_, a, b);
      if (dpll_->proxy_for_term(eq) == -1) {
        found = true;
      }
      // A known equality is listed too, because the caller may have to make it a decision variable
      // again or have its value decided anew.
      list.push_back(eq);
      // The size is tested after the push, so a limit of 10 stops the search with 11 entries.
      if (list.size() > interface_eq_batch_limit_) {
        return found;
      }
    }
  }
  return found;
}

// Replaces the test of all pairs by buckets: terms to which one solver gives the same model value
// are paired with each other only. 600 candidates spread over 200 values, three to each, make 600
// pairs instead of 179700. The result and the mode mean the same as in pairwise_interface_eqs.
bool TheoryManager::get_interface_eqs_model(std::vector<const Term_*>& list, int mode) {
  bool extension = false;
  for (int k = 1; k < NUM_SOLVERS; ++k) {
    extension = extension || (enabled_[k] && solvers_[k]->is_euf_extension());
  }
  if (extension) {
    build_euf_model();
  } else {
    solvers_[EUF]->build_abstract_model();
  }
  bool found = false;
  for (int k = 1; k < NUM_SOLVERS; ++k) {
    if (!enabled_[k]) {
      continue;
    }
    solvers_[k]->build_model();
    // Buckets are made afresh for each solver, so values of different solvers are never compared.
    // A term without a value enters no bucket.
    hsh::HashMap<const Term_*, std::vector<const Term_*>> classes;
    for (const Term_* t : eq_candidates_) {
      if (const Term_* v = solvers_[k]->get_model_value(t)) {
        classes[v].push_back(t);
      }
    }
    for (const auto& cls : classes) {
      const std::vector<const Term_*>& ts = cls.second;
      for (std::size_t i = 0; i < ts.size(); ++i) {
        for (std::size_t j = i + 1; j < ts.size(); ++j) {
          if (config_->eq_propagation && !check_same_args(ts[i], ts[j])) {
            continue;
          }
          if (mode == 0 && !(classifier_ && classifier_->are_compatible(ts[i], ts[j], false))) {
            continue;
          }
          const Term_* eq = make_interface_equality(mgr_, ts[i], ts[j]);
          if (dpll_->proxy_for_term(eq) == -1) {
            found = true;
          }
          list.push_back(eq);
          if (list.size() > interface_eq_batch_limit_) {
            return found;
          }
        }
      }
    }
  }
  return found;
}

// Returns -1 when no value has to be decided again, otherwise the lowest decision level the engine
// must go back to. *added reports new atoms from the lazy list only; eager ones are counted in
// extra_ieqs_ but do not set it.
int TheoryManager::generate_interface_equalities(bool* added) {
  *added = false;
  if (!enabled_[EUF]) {
    log(2) << "not generating interface equalities because the EUF solver"
           << " is not enabled" << endlog;
    return -1;
  }
  if (config_->interface_eq_policy == 3) {
    log(2) << "not generating interface equalities because policy is OFF "
           << "in the configuration" << endlog;
    return -1;
  }
  // The flag is read and cleared together, so one retraction allows at most one eager pass under
  // policy 2. The two returns above leave it set for a later call.
  const bool changed = atoms_retracted_;
  atoms_retracted_ = false;
  // Without interface terms there is no pair to look at, and no model
  // needs building for it.
  if (interface_terms_.empty()) {
    log(2) << "generated " << 0 << " interface equalities" << endlog;
    return -1;
  }
  for (int k = 0; k < NUM_SOLVERS; ++k) {
    if (enabled_[k]) {
      solvers_[k]->build_abstract_model();
    }
  }

  eq_candidates_.clear();
  auto* euf = dynamic_cast<EufSolverInterface*>(solvers_[EUF]);
  for (const Term_* t : interface_terms_) {
    // One term per EUF class: equalities inside a class are known.
    eq_candidates_.insert(config_->eq_propagation && euf ? euf->get_representative(t) : t);
  }
  const bool interpolation = config_->owner && config_->owner->interpolation;
  // When interpolating, the first round looks for classifier-compatible pairs and the second, in
  // mode 1, runs only if the first found nothing new. Without interpolation the first round is
  // already in mode 1 and is the last.
  int mode = interpolation ? 0 : 1;
  std::vector<const Term_*> list;
  for (int round = 0; round < 2; ++round) {
    const bool found = eq_candidates_.size() > PAIRWISE_LIMIT ? get_interface_eqs_model(list, mode)
                                                              : pairwise_interface_eqs(list, mode);
    if (found || mode != 0) {
      break;
    }
    mode = 1;
  }

  // Saves the flag before it is set below and puts it back on every way out, an exception
  // included.
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{suppress_detection_, suppress_detection_};
  suppress_detection_ = true;

  const bool ghosts_on = dpll_->get_config()->ghost_filtering;
  dpll::GhostFilter* ghosts = dpll_->get_ghost_filter();
  // Both signs go to the polarity checker since the engine may give the equality either value. The
  // excluded_vars_ entry is dropped again in undo_theory_combination_info.
  auto register_new = [&](int v, const Term_* eq) {
    dpll_->set_preferred_phase(v, l_True);
    excluded_vars_.insert(v);
    if (classifier_) {
      tell_interface_equality_to_classifier(v, eq);
    }
    if (polarity_checker_) {
      polarity_checker_->add_literal(eq, false);
      polarity_checker_->add_literal(eq, true);
    }
  };

  uint64_t extra = 0;
  const int policy = config_->interface_eq_policy;
  // Policy 1 runs the eager pass on each call. Policy 2 runs it only after atoms were retracted
  // and with at most 500 interface terms, and then asks the solvers whether a pair interests them.
  if (policy == 1 || (policy == 2 && changed && interface_terms_.size() <= PAIRWISE_LIMIT)) {
    const std::vector<const Term_*> cands(eq_candidates_.begin(), eq_candidates_.end());
    for (std::size_t i = 0; i < cands.size(); ++i) {
      for (std::size_t j = i + 1; j < cands.size(); ++j) {
        const auto pr = do_create_interface_equality(cands[i], cands[j]);
        if (!pr.first) {
          continue;
        }
        if (policy == 2) {
          bool interesting = false;
          for (int k = 1; k < NUM_SOLVERS && !interesting; ++k) {
            interesting = enabled_[k] && solvers_[k]->is_interesting_interface_equality(pr.first, pr.second);
          }
          if (!interesting) {
            continue;
          }
        }
        const Term_* eq = make_interface_equality(mgr_, pr.first, pr.second);
        if (dpll_->proxy_for_term(eq) != -1) {
          continue;
        }
        int v = -1;
        if (!dpll_->make_proxy(eq, &v)) {
          continue;
        }
        ++extra;
        log(2) << "added interface equality: " << eq->to_shallow_str() << " - " << v << endlog;
        register_new(v, eq);
        // Eager equalities are not branched on: the lazy list decides
        // which of them matter.
        dpll_->set_decision_var(v, false);
      }
    }
  }

  uint64_t n = 0;
  int level = -1;
  for (const Term_* eq : list) {
    int v = -1;
    // v is used on both outcomes: for a new atom and for one the engine already had.
    if (dpll_->make_proxy(eq, &v)) {
      ++n;
      log(4) << "added interface equality: " << eq->to_shallow_str() << endlog;
      register_new(v, eq);
    } else {
      // An atom the eager pass has just made arrives here too, and being on the lazy list gets its
      // decision flag back.
      dpll_->set_decision_var(v, true);
      const lbool val = dpll_->value(v);
      // An unassigned atom is still to be decided, and a value at level 0 cannot be decided again,
      // so neither asks for a step back.
      if (dpll_->get_level(v) != 0 && val != l_Undef) {
        // A value the solvers never saw must be decided again, or
        // they may disagree on this equality unnoticed.
        bool filtered = false;
        bool polarity_applied = false;
        const bool arith = mgr_->is_subtype(eq->get_child(0)->get_symbol()->get_output_type(), mgr_->get_real_type());
        if (polarity_checker_ && (config_->pure_literal_filtering || (config_->la.pure_equality_filtering && arith))) {
          polarity_applied = true;
          const int p = atom_polarity(eq);
          filtered = (val == l_True && p == 1) || (val == l_False && p == 2);
        }
        // The ghost test is a second chance to find the value hidden, made only if polarity did
        // not already show it. It needs a learnt reason clause, so a decided atom, which has no
        // reason, does not count as a ghost.
        if ((!polarity_applied || !filtered) && ghosts_on && ghosts) {
          const dpll::Clause* r = dpll_->get_reason(v);
          filtered = r && r->learnt() && ghosts->is_ghost(dpll::mk_lit(v, val == l_False), true);
        }
        if (filtered) {
          const int l = dpll_->get_level(v) - 1;
          // The target is one below the lowest level of a hidden value: levels 7 and 4 give 6,
          // then min(6, 3) = 3. Since level 0 was ruled out, l is at least 0 and cannot be
          // mistaken for the -1 that means none.
          level = level == -1 ? l : std::min(level, l);
        }
      }
      // Comes after the filter test, so that the added signs have no part in the polarity read
      // there.
      if (polarity_checker_) {
        polarity_checker_->add_literal(eq, false);
        polarity_checker_->add_literal(eq, true);
      }
    }
    if (ghosts_on && ghosts) {
      ghosts->set_never_ghost(v);
      // Only decision variables go back into the order the engine picks from.
      if (dpll_->is_decision_var(v)) {
        dpll_->insert_var_order(v);
      }
    }
  }
  necessary_ieqs_ += n;
  extra_ieqs_ += extra;
  log(2) << "generated " << n << " interface equalities" << endlog;
  if (n != 0) {
    *added = true;
  }
  return level;
}

}  // namespace zolt
