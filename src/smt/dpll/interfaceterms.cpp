// Theory combination in the theory manager: interface-term detection over
// every told atom with its undo trail, model values asked across the
// solvers, and the statistics report.
#include "smt/dpll/cardinalitychecker.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/euf/eufsolverinterface.h"

namespace zolt {

namespace {

const char* const ALIEN_CHILD_TAIL = "an interface term";

// Finds the first solver of the group to which t is not alien. *owner is written only on success,
// so callers may read it only after a true result.
bool owned_by_some(const std::vector<TheorySolver*>& group, const Term_* t, TheorySolver** owner = nullptr) {
  for (TheorySolver* s : group) {
    if (!s->is_alien(t)) {
      if (owner) {
        *owner = s;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// A term-level ite counts as a constant because the walk does not go below it: to its parent it is
// an opaque name with a value.
bool TheoryManager::InterfaceTermDetector::as_constant(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return mgr->mgr_->is_constant(s) || mgr->mgr_->is_term_ite(s);
}

// Prepares one walk. undo_mark remembers where the trail ends now, so update_const_eqs can find
// the frames this walk pushes. Solvers that extend EUF form group 0 and the others group 1, the
// numbers give_group and value_lookup rely on.
void TheoryManager::InterfaceTermDetector::init() {
  new_interface_terms.clear();
  new_const_eqs.clear();
  undo_mark = mgr->undo_frames_.size();
  euf_group.clear();
  other_group.clear();
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (mgr->enabled_[i]) {
      (mgr->solvers_[i]->is_euf_extension() ? euf_group : other_group).push_back(mgr->solvers_[i]);
    }
  }
}

// Only the first insertion is listed for notification and gets an undo frame, so each interface
// term has one frame and callers may mark a term repeatedly.
void TheoryManager::make_interface_term(const Term_* t) {
  if (interface_terms_.insert(t).second) {
    detector_.new_interface_terms.push_back(t);
    TCombUndoFrame f{TCombUndoFrame::InterfaceTerm};
    f.term = t;
    undo_frames_.push_back(f);
  }
}

// Links the two sides of eq in const_eqs_of_, from each side, so that update_const_eqs can pass
// owner groups across it. A repeat changes nothing and pushes no frame.
void TheoryManager::add_extra_const_eq(const Term_* eq) {
  if (!extra_const_eqs_.insert(eq).second) {
    return;
  }
  TCombUndoFrame f{TCombUndoFrame::ExtraConstEq};
  f.term = eq;
  undo_frames_.push_back(f);
  detector_.new_const_eqs.insert(eq);
  const_eqs_of_[eq->get_child(0)].insert(eq);
  const_eqs_of_[eq->get_child(1)].insert(eq);
}

// Records that group g uses t. Group 0 sets bit 1 and group 1 sets bit 2, so a constant used by
// both has mask 3 and count 2 and becomes an interface term. The frame pushed for a new bit serves
// twice: for undo, and as the work item update_const_eqs scans.
void TheoryManager::give_group(const Term_* t, int g) {
  TSolverIndexSet& e = owner_groups_[t];
  const uint16_t bit = static_cast<uint16_t>(1u << g);
  if (!(e.mask & bit)) {
    e.mask = static_cast<uint16_t>(e.mask | bit);
    ++e.count;
    TCombUndoFrame f{TCombUndoFrame::OwnerGroup};
    f.term = t;
    f.index = g;
    undo_frames_.push_back(f);
  }
  // Used by both groups: the solvers must agree on its equalities.
  if (e.count > 1) {
    make_interface_term(t);
  }
}

// Records that t fills slot pos of f, which check_same_args looks up later. A pos of -1 stands for
// an equality between t and a term headed by f.
void TheoryManager::add_arg_position(const Term_* t, const Symbol* f, int pos) {
  if (arg_positions_[t].insert(ArgPos{f, pos}).second) {
    TCombUndoFrame fr{TCombUndoFrame::ArgPosition};
    fr.term = t;
    fr.sym = f;
    fr.index = pos;
    undo_frames_.push_back(fr);
  }
}

// Looks at a term before its children. Returning 1 keeps the walk out of the children, 2 lets it
// go on. Ownership is tested for the two groups independently, so a term both accept passes
// through both blocks, and one that neither accepts is treated as a mixed equality if it is an
// equality.
int TheoryManager::InterfaceTermDetector::visit(const Term_* t, bool pre) {
  if (!pre) {
    return 2;
  }
  TermManager* tm = mgr->mgr_;
  const Symbol* sym = t->get_symbol();
  const bool is_eq = tm->is_equality(sym);
  const bool is_ite = tm->is_term_ite(sym);
  const std::size_t n = t->get_arity();
  const bool model_gen = mgr->config_->owner && mgr->config_->owner->model_generation;
  // An equality of two constants links their groups; its sides need no
  // walk of their own.
  if (is_eq && n == 2 && as_constant(t->get_child(0)) && as_constant(t->get_child(1))) {
    mgr->add_extra_const_eq(t);
    return 1;
  }
  TheorySolver* owner = nullptr;
  const bool euf_owns = owned_by_some(euf_group, t, &owner);
  if (euf_owns) {
    mgr->log(4) << t->to_shallow_str() << " is owned by: " << owner->get_name() << endlog;
    if (n > 0 && !is_ite) {
      for (std::size_t i = 0; i < n; ++i) {
        const Term_* c = t->get_child(i);
        // A child foreign to the whole group is shared at once. A constant the group does accept
        // only gets its bit: in f(x) and x <= 3, x becomes an interface term when the second group
        // claims it too.
        if (!owned_by_some(euf_group, c)) {
          mgr->log(4) << "child " << c->to_shallow_str() << " is alien, so it is " << ALIEN_CHILD_TAIL << endlog;
          mgr->make_interface_term(c);
        } else if (as_constant(c)) {
          mgr->give_group(c, 0);
        }
        // The sides of an equality are not arguments that congruence works on, so they get no
        // slot.
        if (!is_eq) {
          // The EUF model must give values from the finite domain
          // the other theories see.
          if (tm->is_finite_domain_type(c->get_symbol()->get_output_type()) ||
              (model_gen && tm->is_array_read(c->get_symbol()))) {
            mgr->make_interface_term(c);
          }
          mgr->add_arg_position(c, sym, static_cast<int>(i));
        }
      }
    }
    // For x = f(y), x is recorded with f at position -1 and the equality is linked like one
    // between constants, so that owner groups pass between x and f(y). Both sides are tried as x,
    // so an equality of two compound terms can record both.
    if (is_eq && !is_ite && n == 2) {
      bool marked = false;
      for (int k = 0; k < 2; ++k) {
        const Term_* x = t->get_child(k);
        const Term_* y = t->get_child(1 - k);
        if (y->get_arity() > 0 && owned_by_some(euf_group, x)) {
          mgr->add_arg_position(x, y->get_symbol(), -1);
          marked = true;
        }
      }
      if (marked && !mgr->extra_const_eqs_.count(t)) {
        mgr->log(4) << "considering extra const eq " << t->to_shallow_str() << endlog;
        mgr->add_extra_const_eq(t);
      }
    }
  }
  const bool other_owns = owned_by_some(other_group, t, &owner);
  if (other_owns) {
    mgr->log(4) << t->to_shallow_str() << " is owned by: " << owner->get_name() << endlog;
    if (is_ite) {
      return 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Term_* c = t->get_child(i);
      if (!owned_by_some(other_group, c)) {
        mgr->log(4) << "child " << c->to_shallow_str() << " is alien, so it is " << ALIEN_CHILD_TAIL << endlog;
        mgr->make_interface_term(c);
        // The direct arguments of the foreign child are shared as well, one level deep: for f(x)
        // <= 3 with f(x) foreign to this group, both f(x) and x are marked.
        for (std::size_t j = 0; j < c->get_arity(); ++j) {
          mgr->make_interface_term(c->get_child(j));
        }
      } else if (as_constant(c)) {
        mgr->give_group(c, 1);
      }
    }
  }
  if (!euf_owns && !other_owns) {
    if (is_ite) {
      return 1;
    }
    if (is_eq && n == 2) {
      for (std::size_t i = 0; i < 2; ++i) {
        const Term_* c = t->get_child(i);
        if (!as_constant(c) && model_gen && tm->is_array_read(c->get_symbol())) {
          mgr->make_interface_term(c);
        }
      }
      // With a constant on one side this block marks neither; only the array reads above are
      // marked in that case.
      if (!as_constant(t->get_child(0)) && !as_constant(t->get_child(1))) {
        mgr->log(4) << t->to_shallow_str() << " is a mixed equality, so both children "
                    << "are interface terms" << endlog;
        mgr->make_interface_term(t->get_child(0));
        mgr->make_interface_term(t->get_child(1));
      }
    }
  }
  return is_ite ? 1 : 2;
}

// Spreads owner groups along chains of equalities. With a = b and b = c, a bit given to a pushes a
// frame, the scan gives the bit to b, whose new frame carries it on to c.
void TheoryManager::InterfaceTermDetector::update_const_eqs() {
  // The equalities of this walk first pass the bits their sides already
  // had; the scan then carries every bit given since the walk began
  // along the constant equalities until nothing changes.
  std::vector<const Term_*> eqs(new_const_eqs.begin(), new_const_eqs.end());
  for (const Term_* e : eqs) {
    for (int k = 0; k < 2; ++k) {
      const Term_* x = e->get_child(k);
      const Term_* y = e->get_child(1 - k);
      for (int g = 0; g < 2; ++g) {
        if (mgr->owner_groups_[y].mask & (1u << g)) {
          mgr->give_group(x, g);
        }
      }
    }
  }
  // The size is read anew each time because give_group appends to the trail being scanned. The
  // scan ends since a bit is given to a term once, so a term adds at most two frames.
  for (std::size_t i = undo_mark; i < mgr->undo_frames_.size(); ++i) {
    // Taken by value, as give_group may push frames while f is still in use.
    const TCombUndoFrame f = mgr->undo_frames_[i];
    if (f.kind != TCombUndoFrame::OwnerGroup) {
      continue;
    }
    auto it = mgr->const_eqs_of_.find(f.term);
    if (it == mgr->const_eqs_of_.end()) {
      continue;
    }
    std::vector<const Term_*> linked(it->second.begin(), it->second.end());
    for (const Term_* e : linked) {
      const Term_* o = e->get_child(0) == f.term ? e->get_child(1) : e->get_child(0);
      mgr->give_group(o, static_cast<int>(f.index));
    }
  }
}

// Runs detection for one atom. Nothing is collected unless both groups have an enabled solver,
// since a single group has nobody to share terms with.
void TheoryManager::update_interface_terms(const Term_* atom) {
  detector_.init();
  if (detector_.euf_group.empty() || detector_.other_group.empty()) {
    log(3) << "theory combination not needed because some theory solvers "
           << "are not enabled, not collecting interface terms" << endlog;
    return;
  }
  TermVisitor<InterfaceTermDetector> walker(&detector_, true, &detector_marks_);
  walker.visit(atom, true);
  // Must come after the walk, which supplies the bits and equalities, and before the notification,
  // since spreading the groups can mark further interface terms.
  detector_.update_const_eqs();
  // A copy, so the loop does not depend on the detector's list staying unchanged while solvers are
  // notified.
  const std::vector<const Term_*> fresh = detector_.new_interface_terms;
  for (const Term_* t : fresh) {
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      if (enabled_[i]) {
        solvers_[i]->notify_interface_term(t);
      }
    }
  }
}

// Takes back what was recorded for the latest atom: frames are popped newest first, down to and
// including its AtomMark. Atoms must therefore be undone in the reverse of the order they were
// told in.
void TheoryManager::undo_theory_combination_info(const Term_*, int var) {
  excluded_vars_.erase(var);
  while (!undo_frames_.empty()) {
    const TCombUndoFrame f = undo_frames_.back();
    undo_frames_.pop_back();
    switch (f.kind) {
      case TCombUndoFrame::AtomMark:
        return;
      case TCombUndoFrame::InterfaceTerm:
        for (TheorySolver* s : solvers_) {
          s->retract_interface_term(f.term);
        }
        interface_terms_.erase(f.term);
        break;
      case TCombUndoFrame::OwnerGroup: {
        auto it = owner_groups_.find(f.term);
        if (it != owner_groups_.end()) {
          const uint16_t bit = static_cast<uint16_t>(1u << f.index);
          if (it->second.mask & bit) {
            it->second.mask = static_cast<uint16_t>(it->second.mask & ~bit);
            --it->second.count;
          }
          // An entry without groups is removed, so that value_lookup finds none for a term nobody
          // uses any more.
          if (it->second.count == 0) {
            owner_groups_.erase(f.term);
          }
        }
        break;
      }
      case TCombUndoFrame::ArgPosition: {
        auto it = arg_positions_.find(f.term);
        if (it != arg_positions_.end()) {
          it->second.erase(ArgPos{f.sym, static_cast<int32_t>(f.index)});
          if (it->second.empty()) {
            arg_positions_.erase(f.term);
          }
        }
        break;
      }
      // Here undoing means putting back: the variable had been taken out of the excluded set.
      case TCombUndoFrame::Included:
        excluded_vars_.insert(f.var);
        break;
      case TCombUndoFrame::ExtraConstEq:
        extra_const_eqs_.erase(f.term);
        // Removes the link from both sides, as add_extra_const_eq made it. If both sides are one
        // term, the second pass may find the entry already gone, which the lookup allows for.
        for (int k = 0; k < 2; ++k) {
          auto it = const_eqs_of_.find(f.term->get_child(k));
          if (it != const_eqs_of_.end()) {
            it->second.erase(f.term);
            if (it->second.empty()) {
              const_eqs_of_.erase(f.term->get_child(k));
            }
          }
        }
        break;
    }
  }
}

// Models ---------------------------------------------------------------

void TheoryManager::build_euf_model() {
  if (auto* euf = dynamic_cast<EufSolverInterface*>(solvers_[EUF])) {
    euf->build_model(interface_terms_);
  } else {
    solvers_[EUF]->build_model();
  }
}

void TheoryManager::build_solver_models() {
  if (enabled_[EUF]) {
    build_euf_model();
  }
  for (int i = 1; i < NUM_SOLVERS; ++i) {
    if (enabled_[i]) {
      solvers_[i]->build_model();
    }
  }
}

void TheoryManager::build_model() {
  // The checker takes part only when EUF is enabled; otherwise the models are built directly.
  if (!enabled_[EUF] || !card_checker_) {
    build_solver_models();
    return;
  }
  // A pending model fix pins the classes of over-populated finite sorts
  // while the models are built.
  card_checker_->begin_build_model();
  // Ends the model phase even if a solver throws while building.
  struct End {
    CardinalityChecker* c;
    ~End() { c->end_build_model(); }
  } end{card_checker_};
  build_solver_models();
}

// Asks the solvers other than EUF for a value of u, or returns null. An interface term is put to
// each enabled one, a term with owner groups only to solvers of those groups, and a term with
// neither to none. If several answer, the last one wins.
const Term_* TheoryManager::value_lookup(const Term_* u) {
  const Term_* v = nullptr;
  if (interface_terms_.count(u)) {
    for (int i = 1; i < NUM_SOLVERS; ++i) {
      if (enabled_[i]) {
        if (const Term_* x = solvers_[i]->get_model_value(u)) {
          v = x;
        }
      }
    }
    return v;
  }
  auto it = owner_groups_.find(u);
  if (it == owner_groups_.end()) {
    return nullptr;
  }
  for (int i = 1; i < NUM_SOLVERS; ++i) {
    if (!enabled_[i]) {
      continue;
    }
    // The same bits as in give_group: a term with mask 2 is put only to solvers that do not extend
    // EUF.
    const unsigned bit = solvers_[i]->is_euf_extension() ? 1u : 2u;
    if (it->second.mask & bit) {
      if (const Term_* x = solvers_[i]->get_model_value(u)) {
        v = x;
      }
    }
  }
  return v;
}

// With EUF enabled the sources are tried from most to least shared: the EUF value as another
// theory sees it, then the members of its class, then the theories that can value t alone, and
// last the EUF value itself. The models must have been built before.
const Term_* TheoryManager::get_model_value(const Term_* t) {
  if (enabled_[EUF]) {
    // Under this policy no interface equalities are generated, so EUF's classes were not brought
    // into line with the other solvers. t itself is looked up, not its EUF value.
    if (config_->interface_eq_policy == 3) {
      const Term_* v = value_lookup(t);
      return v ? v : solvers_[EUF]->get_model_value(t);
    }
    const Term_* e = solvers_[EUF]->get_model_value(t);
    // A term EUF has no value for gets none at all: the other solvers are not asked here.
    if (!e) {
      return nullptr;
    }
    if (const Term_* v = value_lookup(e)) {
      return v;
    }
    if (auto* euf = dynamic_cast<EufSolverInterface*>(solvers_[EUF])) {
      // One class member known to another theory is enough to give the whole class its value; the
      // first in class order is taken.
      if (const std::vector<const Term_*>* cls = euf->get_model_congruence_class(e)) {
        for (const Term_* m : *cls) {
          if (const Term_* v = value_lookup(m)) {
            return v;
          }
        }
      }
    }
    // A term of another theory's finite sort that no theory shares (a
    // word constant met only in equalities with other constants, say) has
    // its value from that theory: the congruence classes keep apart what
    // they were never told is equal, and may outnumber the sort's values.
    const bool finite = mgr_->is_finite_domain_type(t->get_symbol()->get_output_type());
    for (int i = 1; finite && i < NUM_SOLVERS; ++i) {
      if (enabled_[i] && !solvers_[i]->is_euf_extension() && !solvers_[i]->is_alien(t)) {
        if (const Term_* v = solvers_[i]->get_model_value(t)) {
          return v;
        }
      }
    }
    // A term that no other theory shares still has its value from the
    // extension that owns its sort (an array from the array solver's
    // classes and reads): the congruence classes alone know nothing of
    // what its reads hold.
    for (int i = 1; i < NUM_SOLVERS; ++i) {
      if (enabled_[i] && solvers_[i]->is_euf_extension()) {
        if (const Term_* v = solvers_[i]->get_model_value(t)) {
          return v;
        }
      }
    }
    return e;
  }
  // Without EUF the last solver with a value wins, and a term nobody values stands for itself, so
  // this path returns null only for a null t.
  const Term_* v = nullptr;
  for (int i = 1; i < NUM_SOLVERS; ++i) {
    if (enabled_[i]) {
      if (const Term_* x = solvers_[i]->get_model_value(t)) {
        v = x;
      }
    }
  }
  return v ? v : t;
}

// The first section, with an empty name, holds the manager's own counts. Each enabled solver
// follows with the calls counted here and then its own figures.
TheoryManager::StatsReport TheoryManager::get_stats() const {
  StatsReport r;
  r.emplace_back("", TheorySolver::Stats{{"necessary interface equalities", std::to_string(necessary_ieqs_)},
                                         {"extra interface equalities", std::to_string(extra_ieqs_)}});
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (!enabled_[i]) {
      continue;
    }
    const TSBasicStats& s = stats_[i];
    TheorySolver::Stats sec{{"total calls", std::to_string(s.total_calls)},
                            {"complete calls", std::to_string(s.complete_calls)},
                            {"conflicts", std::to_string(s.conflicts)},
                            {"implications", std::to_string(s.implications)},
                            {"explanations", std::to_string(s.explanations)}};
    for (auto& kv : solvers_[i]->get_stats()) {
      sec.push_back(kv);
    }
    r.emplace_back(solvers_[i]->get_name(), std::move(sec));
  }
  return r;
}

}  // namespace zolt
