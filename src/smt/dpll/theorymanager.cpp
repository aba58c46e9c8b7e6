// The theory manager's set-up and dispatch: solver creation, atom
// registration, assignments, checks, conflicts, implied literals,
// explanations and lemmas.
#include "smt/dpll/theorymanager.h"

#include "kit/Assert.h"
#include "smt/dpll/ghostfilter.h"

#include "smt/dpll/dpllproof.h"
#include "smt/itp/classifier.h"
#include "smt/terms/smtlibtermprinter.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"
#include "smt/theory/euf/eufsolverinterface.h"
#include "smt/dpll/cardinalitychecker.h"
#include "smt/dpll/tmanagermodelcomputer.h"
#include "smt/theory/arrays/arrsolverinterface.h"
#include "smt/theory/fp/bvsolverinterface.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpsolverinterface.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/theory/na/nasolverinterface.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <sstream>

namespace zolt {

using namespace dpll;

namespace {

const char* const SOLVER_NAMES[TheoryManager::NUM_SOLVERS] = {"euf", "la", "bv", "fp", "arr", "na"};

// Stands in the slot of a theory whose solver is not part of the program
// yet: it answers with the defaults and is never enabled.
class UnbuiltTheorySolver : public TheorySolver {
 public:
  UnbuiltTheorySolver(TermManager* mgr, const char* name) : TheorySolver(mgr), name_(name) {}
  const char* get_name() const override { return name_; }

 private:
  const char* name_;
};

bool enabled_by_config(int index, const Configuration::Theory* c) {
  switch (index) {
    case TheoryManager::EUF:
      return c->euf.enabled;
    case TheoryManager::LA:
      return c->la.enabled;
    case TheoryManager::BV:
      return c->bv.enabled;
    case TheoryManager::FP:
      return c->fp.enabled;
    case TheoryManager::ARR:
      return c->arr.enabled;
    default:
      return c->na.enabled;
  }
}

}  // namespace

TheorySolverSlot default_theory_solver_factory(int index, Configuration::Theory* config, TermManager* mgr,
                                               DpllSolver* dpll, const std::vector<TheorySolver*>& made) {
  // Each theory takes its slot here as its solver joins the program.
  TheorySolverSlot slot;
  if (index == TheoryManager::EUF) {
    slot.solver = new EufSolverInterface(&config->euf, mgr);
    slot.available = true;
    return slot;
  }
  if (index == TheoryManager::LA) {
    slot.solver = new LaSolverInterface(&config->la, mgr);
    slot.available = true;
    return slot;
  }
  // The bit-vector and floating-point fronts work once their configuration
  // names a solver that is built; without one they stay disabled, and
  // their theories' terms are refused before they reach the engine.
  if (index == TheoryManager::BV) {
    auto* front = new BVSolverInterface(&config->bv, mgr, dpll);
    slot.solver = front;
    slot.available = front->has_inner_solver();
    return slot;
  }
  if (index == TheoryManager::FP) {
    auto* front = new FPSolverInterface(&config->fp, mgr, dpll);
    slot.solver = front;
    slot.available = front->has_inner_solver();
    return slot;
  }
  // The array solver works on the EUF solver's closure: a stand-in in the
  // EUF slot leaves the arrays' slot to a stand-in too.
  if (index == TheoryManager::ARR && !made.empty() && dynamic_cast<EufSolverInterface*>(made[TheoryManager::EUF])) {
    slot.solver = new ArrSolverInterface(&config->arr, mgr, made[TheoryManager::EUF]);
    slot.available = true;
    return slot;
  }
  // The non-linear solver refines the linear abstraction that the LA
  // slot decides; without a linear solver there is nothing to refine.
  if (index == TheoryManager::NA && made.size() > TheoryManager::LA) {
    if (auto* la = dynamic_cast<LaSolverInterface*>(made[TheoryManager::LA])) {
      slot.solver = new NaSolverInterface(&config->na, mgr, la);
      slot.available = true;
      return slot;
    }
  }
  slot.solver = new UnbuiltTheorySolver(mgr, SOLVER_NAMES[index]);
  slot.available = false;
  return slot;
}

TheoryManager::TheoryManager(Configuration::Theory* config, TermManager* mgr, DpllSolver* dpll,
                             const TheorySolverFactory& factory)
    : config_(config), mgr_(mgr), dpll_(dpll), own_logger_(std::make_unique<Logger>()), logger_(own_logger_.get()) {
  try {
    solvers_.reserve(NUM_SOLVERS);
    std::vector<uint8_t> available;
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      TheorySolverSlot slot = factory(i, config, mgr, dpll, solvers_);
      if (!slot.solver) {
        slot.solver = new UnbuiltTheorySolver(mgr, SOLVER_NAMES[i]);
        slot.available = false;
      }
      solvers_.push_back(slot.solver);
      available.push_back(slot.available ? 1 : 0);
    }
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      enabled_.push_back(available[i] && enabled_by_config(i, config) ? 1 : 0);
    }
    if (config->eq_propagation) {
      eq_propagator_ = new TheoryEqPropagator();
    }
    // Floating-point and bit-vector terms that meet in conversions share
    // one set of bits through the broker; only the two eager solvers, which
    // both bit-blast into this engine, can.
    if (config->bv.enabled && config->fp.enabled && config->fp.bv_combination_enabled) {
      fp_bv_combination_ = new FpBvDpllCombination(mgr, dpll, logger_);
      auto* bv_listener = dynamic_cast<FpBvCombListener*>(solvers_[BV]);
      auto* fp_listener = dynamic_cast<FpBvCombListener*>(solvers_[FP]);
      fp_bv_combination_->set_fp_listener(fp_listener);
      fp_bv_combination_->set_bv_listener(bv_listener);
      if (bv_listener) {
        bv_listener->set_fp_bv_combination(fp_bv_combination_);
      }
      if (fp_listener) {
        fp_listener->set_fp_bv_combination(fp_bv_combination_);
      }
      fp_bv_combination_->set_supported(config->bv.eager && config->fp.mode == 1);
    }
    model_computer_ = new TManagerModelComputer(this);
    if (auto* arr = dynamic_cast<ArrSolverInterface*>(solvers_[ARR])) {
      arr->set_model_computer(model_computer_);
    }
    // Finite sorts are checked over the congruence closure's classes.
    if (enabled_[EUF]) {
      if (auto* euf = dynamic_cast<EufSolverInterface*>(solvers_[EUF])) {
        card_checker_ = new CardinalityChecker(euf->get_solver());
        for (int i = 1; i < NUM_SOLVERS; ++i) {
          if (enabled_[i]) {
            card_checker_->add_theory_solver(solvers_[i]);
          }
        }
      }
    }
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      stats_.push_back(TSBasicStats());
      if (eq_propagator_ && enabled_[i]) {
        solvers_[i]->set_eq_propagator(eq_propagator_);
        eq_propagator_->subscribe(solvers_[i]);
      }
    }
  } catch (...) {
    delete card_checker_;
    delete model_computer_;
    for (TheorySolver* s : solvers_) {
      delete s;
    }
    delete fp_bv_combination_;
    delete eq_propagator_;
    throw;
  }
  // A batch size of 0 means no limit.
  interface_eq_batch_limit_ = config->interface_eq_batch_size == 0
                                  ? std::numeric_limits<uint64_t>::max()
                                  : static_cast<uint64_t>(config->interface_eq_batch_size);
}

TheoryManager::~TheoryManager() {
  delete card_checker_;
  for (TheorySolver* s : solvers_) {
    delete s;
  }
  delete fp_bv_combination_;
  delete eq_propagator_;
  delete model_computer_;
}

bool TheoryManager::optimization_set(opt::OptSearch*) { return false; }

void TheoryManager::optimization_unset() {}

void TheoryManager::optimization_is_sat(opt::OptSearch* const*, opt::OptSearch* const*) {}

void TheoryManager::set_logger(Logger* l) {
  own_logger_.reset();
  logger_ = l;
  if (fp_bv_combination_) {
    fp_bv_combination_->set_logger(l);
  }
  for (TheorySolver* s : solvers_) {
    s->set_logger(l);
  }
  if (card_checker_) {
    card_checker_->set_logger(l);
  }
}

void TheoryManager::set_termination_test(const TerminationTest* t) {
  termination_test_ = t;
  for (TheorySolver* s : solvers_) {
    s->set_termination_test(t);
  }
}

void TheoryManager::set_polarity_checker(PolarityChecker* p) {
  polarity_checker_ = p;
  for (TheorySolver* s : solvers_) {
    s->set_polarity_checker(p);
  }
}

void TheoryManager::set_classifier(itp::AtomClassifier* c) {
  classifier_ = c;
  for (TheorySolver* s : solvers_) {
    s->set_classifier(c);
  }
}

Logger& TheoryManager::log(int level) { return (*logger_)("TMANAGER") << loglevel(level) << "TMANAGER - "; }

TheorySolver* TheoryManager::get_tsolver(const char* name) const {
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i] && std::string(solvers_[i]->get_name()) == name) {
      return solvers_[i];
    }
  }
  return nullptr;
}

void TheoryManager::grow_atom_tables(int var) {
  const std::size_t n = non_theory_var_.size();
  const std::size_t m = std::max(static_cast<std::size_t>(var) + 1, 2 * n);
  non_theory_var_.resize(m, true);
  atom_owners_.resize(m, 0);
}

void TheoryManager::tell_atom(const Term_* atom, int var) {
  if (var < 0) {
    return;
  }
  if (static_cast<std::size_t>(var) >= non_theory_var_.size()) {
    grow_atom_tables(var);
  }
  atom_owners_[var] = 0;
  bool theory_atom = atom != nullptr;
  if (theory_atom) {
    const Symbol* s = atom->get_symbol();
    const bool bool_result = s->get_output_type() == mgr_->get_bool_type();
    theory_atom = bool_result && s->get_arity() != 0 && s != mgr_->get_true_symbol() && s != mgr_->get_false_symbol() &&
                  s != mgr_->get_and_symbol() && s != mgr_->get_or_symbol() && s != mgr_->get_not_symbol() &&
                  s != mgr_->get_iff_symbol();
  }
  if (!theory_atom) {
    non_theory_var_[var] = true;
    return;
  }
  non_theory_var_[var] = false;
  atoms_told_ = true;
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i] && solvers_[i]->tell_atom(atom).second) {
      atom_owners_[var] |= static_cast<uint8_t>(1u << i);
    }
  }
  undo_frames_.push_back(TCombUndoFrame{TCombUndoFrame::AtomMark, var});
  if (!suppress_detection_ && !excluded_vars_.count(var)) {
    update_interface_terms(atom);
  }
}

void TheoryManager::include_atom(const Term_* atom, int var) {
  // A lemma's atom kept out of the detection has no owner groups for its
  // terms; once a formula of the problem holds it, the models must give
  // those terms their theories' values, as for an atom met first there.
  if (!atom || suppress_detection_ || !excluded_vars_.erase(var)) {
    return;
  }
  TCombUndoFrame f{TCombUndoFrame::Included};
  f.var = var;
  undo_frames_.push_back(f);
  update_interface_terms(atom);
}

void TheoryManager::retract_atom(const Term_* atom, int var) {
  if (var < 0 || static_cast<std::size_t>(var) >= non_theory_var_.size()) {
    return;
  }
  non_theory_var_.resize(static_cast<std::size_t>(var) + 1);
  atom_owners_.resize(static_cast<std::size_t>(var) + 1);
  const uint8_t owners = atom_owners_[var];
  const bool theory_atom = !non_theory_var_[var];
  // The entry goes first: a solver that throws leaves the tables as the
  // engine's variables already are.
  non_theory_var_.pop_back();
  atom_owners_.pop_back();
  atoms_retracted_ = true;
  if (theory_atom) {
    if (enabled_[EUF]) {
      solvers_[EUF]->retract_atom(atom);
    }
    for (int i = 1; i < NUM_SOLVERS; ++i) {
      if (owners & (1u << i)) {
        solvers_[i]->retract_atom(atom);
      }
    }
    undo_theory_combination_info(atom, var);
  }
}

void TheoryManager::new_decision_level() {
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i]) {
      solvers_[i]->new_decision_level();
    }
  }
}

void TheoryManager::cancel_until(int level) {
  // Equalities propagated while the solvers backtrack wait until all of
  // them are at the new level.
  if (eq_propagator_) {
    eq_propagator_->hold();
  }
  try {
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      if (enabled_[i]) {
        solvers_[i]->cancel_until(level);
      }
    }
  } catch (...) {
    failed_solver_ = -1;
    if (eq_propagator_) {
      eq_propagator_->flush();
    }
    throw;
  }
  failed_solver_ = -1;
  if (eq_propagator_) {
    eq_propagator_->flush();
  }
}

void TheoryManager::push_backtrack_point() {
  if (card_checker_) {
    card_checker_->push_backtrack_point();
  }
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i]) {
      solvers_[i]->push_backtrack_point();
    }
  }
}

void TheoryManager::pop_backtrack_point() {
  if (card_checker_) {
    card_checker_->pop_backtrack_point();
  }
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i]) {
      solvers_[i]->pop_backtrack_point();
    }
  }
  // A solver forgets at a pop what it made of the interface terms it was
  // told since the push (the bit-blaster its words), yet some of them
  // stay: those the array solver's model computer found during a check
  // are recorded with the atom told last, maybe before the push. Without
  // their words the other theories see no value of theirs, and no
  // interface equality comes of them. Telling is idempotent.
  for (const Term_* t : interface_terms_) {
    for (int i = 0; i < NUM_SOLVERS; ++i) {
      if (enabled_[i]) {
        solvers_[i]->notify_interface_term(t);
      }
    }
  }
}

TheoryLit TheoryManager::to_tlit(Lit lit) const { return mk_tlit(dpll_->term_of_var(var(lit)), sign(lit)); }

Lit TheoryManager::to_lit(TheoryLit l) const { return mk_lit(dpll_->proxy_for_term(tlit_atom(l)), tlit_negated(l)); }

int TheoryManager::atom_polarity(const Term_* atom) const {
  return polarity_checker_ ? static_cast<int>((*polarity_checker_)(atom)) : 0;
}

bool TheoryManager::is_filtered(Lit lit, const Term_* atom) const {
  const int v = var(lit);
  if (dpll_->get_level(v) == 0) {
    return false;
  }
  // A literal implied through a learnt clause whose own clauses were all
  // satisfied before it is not needed by the theories either.
  const dpll::GhostFilter* ghosts = dpll_->get_ghost_filter();
  if (ghosts && dpll_->get_config()->ghost_filtering) {
    const dpll::Clause* r = dpll_->get_reason(v);
    if (r && r->learnt() && ghosts->is_ghost(lit, true)) {
      return true;
    }
  }
  if (config_->pure_literal_filtering && polarity_checker_ && atom) {
    const int pol = atom_polarity(atom);
    return (pol == 2 && sign(lit)) || (pol == 1 && !sign(lit));
  }
  return false;
}

void TheoryManager::do_assume(Lit lit, bool filter) {
  const int v = var(lit);
  const Term_* atom = dpll_->term_of_var(v);
  const TheoryLit tlit = mk_tlit(atom, sign(lit));
  if (filter && is_filtered(lit, atom)) {
    log(2) << "filtering out " << outtermtext(atom, sign(lit)) << endlog;
    return;
  }
  if (static_cast<std::size_t>(v) >= atom_owners_.size()) {
    return;
  }
  const uint8_t owners = atom_owners_[v];
  for (int i = 0; i < NUM_SOLVERS && failed_solver_ == -1; ++i) {
    if ((owners & (1u << i)) && !solvers_[i]->assume(tlit)) {
      ++stats_[i].conflicts;
      failed_solver_ = i;
    }
  }
}

bool TheoryManager::check_approx() {
  // A solver fails and implies only over what it was told: before any
  // theory atom there is nothing to check and nothing left to collect.
  if (!atoms_told_) {
    TELD_ASSERT(failed_solver_ == -1);
    implied_cursor_ = solvers_.size();
    return true;
  }
  const bool low = config_->euf.low_priority;
  // With EUF at low priority the other solvers run first, and again after
  // EUF, which may have propagated equalities to them.
  if (low && NUM_SOLVERS >= 2) {
    for (int i = 1; i < NUM_SOLVERS && failed_solver_ == -1; ++i) {
      if (enabled_[i]) {
        ++stats_[i].total_calls;
        if (!solvers_[i]->check(true)) {
          ++stats_[i].conflicts;
          failed_solver_ = i;
        }
      }
    }
  }
  for (int i = 0; i < NUM_SOLVERS && failed_solver_ == -1; ++i) {
    if (enabled_[i]) {
      ++stats_[i].total_calls;
      if (!solvers_[i]->check(true)) {
        ++stats_[i].conflicts;
        failed_solver_ = i;
      }
    }
  }
  implied_cursor_ = low ? 1 : 0;
  return failed_solver_ == -1;
}

bool TheoryManager::check_complete() {
  for (int i = 0; i < NUM_SOLVERS && failed_solver_ == -1; ++i) {
    if (enabled_[i]) {
      ++stats_[i].total_calls;
      ++stats_[i].complete_calls;
      if (!solvers_[i]->check(false)) {
        ++stats_[i].conflicts;
        failed_solver_ = i;
      }
    }
  }
  implied_cursor_ = config_->euf.low_priority ? 1 : 0;
  return failed_solver_ == -1;
}

void TheoryManager::get_conflict(std::vector<Lit>& out) {
  scratch_.clear();
  if (failed_solver_ < 0) {
    throw error("no theory is in conflict");
  }
  solvers_[failed_solver_]->get_conflict(scratch_);
  dump_tlemma(tlit_Undef, scratch_, false);
  out.clear();
  out.reserve(scratch_.size());
  for (TheoryLit l : scratch_) {
    out.push_back(to_lit(l));
  }
  Logger& l = log(1) << "T-Conflict: ";
  for (Lit p : out) {
    l << lit_out(p) << " ";
  }
  l << ".." << endlog;
}

Lit TheoryManager::get_next_implied() {
  while (implied_cursor_ < solvers_.size()) {
    if (!enabled_[implied_cursor_]) {
      ++implied_cursor_;
      continue;
    }
    const TheoryLit tlit = solvers_[implied_cursor_]->get_next_implied();
    if (tlit == tlit_Undef) {
      ++implied_cursor_;
      continue;
    }
    const Lit lit = to_lit(tlit);
    // What the engine already knows, either way, is dropped.
    if (!is_undef(dpll_->value_lit(lit))) {
      continue;
    }
    if (is_filtered(lit, tlit_atom(tlit))) {
      continue;
    }
    ++stats_[implied_cursor_].implications;
    implied_by_[tlit] = implied_cursor_;
    return lit;
  }
  return lit_Undef;
}

bool TheoryManager::get_explanation(Lit lit, bool required, std::vector<Lit>& out) {
  const TheoryLit tlit = to_tlit(lit);
  auto it = implied_by_.find(tlit);
  if (it == implied_by_.end()) {
    throw error("no theory implied the literal");
  }
  const std::size_t i = it->second;
  scratch_.clear();
  if (!solvers_[i]->get_explanation(tlit, required, scratch_)) {
    return false;
  }
  ++stats_[i].explanations;
  dump_tlemma(tlit, scratch_, false);
  out.clear();
  out.reserve(scratch_.size());
  for (TheoryLit l : scratch_) {
    out.push_back(to_lit(l));
  }
  return true;
}

int TheoryManager::boolean_model_found() {
  if (termination_test_) {
    (*termination_test_)();
  }
  // The non-linear solver works on the complete assignment only, once it
  // knows that this is one (whether or not theory combination builds the
  // other solvers' models below).
  if (enabled_[NA]) {
    solvers_[NA]->build_abstract_model();
  }
  bool added = false;
  const int r = generate_interface_equalities(&added);
  if (r < 0 && model_computer_) {
    model_computer_->set_stale();
  }
  if (added || !enabled_[EUF] || !card_checker_) {
    return r;
  }
  log(2) << "checking cardinality..." << endlog;
  build_solver_models();
  // The check logs on its own, so it runs before this message starts.
  const bool found = card_checker_->check();
  log(2) << (found ? "    FOUND" : "    no violation") << endlog;
  return r;
}

bool TheoryManager::has_lemmas() {
  lemma_source_ = nullptr;
  lemma_from_card_ = false;
  for (int i = 0; i < NUM_SOLVERS; ++i) {
    if (enabled_[i] && solvers_[i]->has_lemmas()) {
      lemma_source_ = solvers_[i];
      return true;
    }
  }
  lemma_from_card_ = card_checker_ && card_checker_->has_lemmas();
  return lemma_from_card_;
}

unsigned TheoryManager::get_lemma(std::vector<Lit>& out, bool* problem, bool* permanent) {
  if (!lemma_source_ && !lemma_from_card_) {
    throw error("no theory has a lemma");
  }
  scratch_.clear();
  // Cardinality lemmas have no owning solver.
  const TheoryLemmaInfo info = lemma_source_ ? lemma_source_->get_lemma(scratch_) : card_checker_->get_lemma(scratch_);
  lemma_from_card_ = false;
  // The identifier is taken once the solver has handed the lemma over, so
  // a solver that throws consumes none.
  unsigned id;
  if (!free_lemma_ids_.empty()) {
    id = free_lemma_ids_.back();
    free_lemma_ids_.pop_back();
  } else {
    id = next_lemma_id_++;
  }
  TLemmaInfo rec;
  rec.solver = lemma_source_;
  rec.lemma = info.lemma;
  lemma_infos_[id] = rec;

  out.clear();
  out.reserve(scratch_.size());
  *problem = (info.flags & TLEMMA_PROBLEM) != 0;
  *permanent = (info.flags & TLEMMA_PROBLEM) != 0 && (info.flags & TLEMMA_TEMPORARY) == 0;
  // New atoms of a dependent lemma are decision variables exactly when
  // the source term's variable is.
  const int dep = (info.flags & TLEMMA_DEP) && info.source_term ? dpll_->proxy_for_term(info.source_term) : -1;
  // A literal false by its constant atom adds nothing to the clause, but as
  // an engine variable of its own it would be free, and the search could
  // satisfy the clause through it alone. It is left out, unless every
  // literal is such (the engine takes no empty lemma).
  auto constant_false = [this](TheoryLit l) {
    return tlit_atom(l) == (tlit_negated(l) ? mgr_->get_true_term() : mgr_->get_false_term());
  };
  const bool keep_constants = std::all_of(scratch_.begin(), scratch_.end(), constant_false);
  try {
    for (TheoryLit l : scratch_) {
      if (!keep_constants && constant_false(l)) {
        continue;
      }
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{suppress_detection_};
      suppress_detection_ = (info.flags & TLEMMA_NO_ITERMS) != 0;
      // The lemma's literal is an occurrence for pure-literal filtering.
      if (polarity_checker_) {
        polarity_checker_->add_literal(tlit_atom(l), tlit_negated(l));
      }
      int v = -1;
      const bool fresh = dpll_->make_proxy(tlit_atom(l), &v);
      if (fresh) {
        if (suppress_detection_) {
          excluded_vars_.insert(v);
        }
        if (dep != -1) {
          dpll_->set_decision_var_dep(v, dep);
        }
        // Every theory's lemmas enter the engine here, so this is the one
        // place their new atoms join the interpolation groups they fit,
        // whatever the theory's flags say: an atom in no group is coloured
        // A by the resolution steps while the theory interpolants may take
        // it as B, and an interpolant built on the two is wrong. An atom
        // that fits no group stays out, as the proof's local parts expect.
        if (classifier_) {
          if (info.source_term) {
            classifier_->add_atom_to_same_groups(v, dpll_->proxy_for_term(info.source_term));
          } else {
            for (int g : classifier_->get_compatible_groups(tlit_atom(l), false)) {
              classifier_->add_atom(v, g);
            }
          }
        }
        if ((info.flags & TLEMMA_PROBLEM_ATOMS) && config_->owner->model_generation) {
          dpll_->set_problem_var(v, true);
        }
      }
      out.push_back(mk_lit(v, tlit_negated(l)));
    }
    dump_tlemma(tlit_Undef, scratch_, true);
  } catch (...) {
    // The engine never gets this lemma: its identifier is free again.
    lemma_infos_.erase(id);
    free_lemma_ids_.push_back(id);
    out.clear();
    throw;
  }
  return id;
}

void TheoryManager::retract_lemma(unsigned id) {
  auto it = lemma_infos_.find(id);
  if (it == lemma_infos_.end()) {
    return;
  }
  const TLemmaInfo rec = it->second;
  lemma_infos_.erase(id);
  free_lemma_ids_.push_back(id);
  if (rec.solver) {
    rec.solver->retract_lemma(rec.lemma);
  }
}

namespace {

// Wraps a theory's proof, releasing it when the wrapper cannot be made.
dpll::proof::TheoryProof* wrap_theory_proof(TheorySolver* s, zolt::proof::Proof* p) {
  try {
    return new dpll::proof::TheoryProof(s, p);
  } catch (...) {
    zolt::proof::release(p);
    throw;
  }
}

}  // namespace

dpll::proof::TheoryProof* TheoryManager::get_lemma_proof(unsigned id) {
  auto it = lemma_infos_.find(id);
  if (it == lemma_infos_.end()) {
    throw error("no such lemma");
  }
  const TLemmaInfo rec = it->second;
  if (!rec.solver) {
    // A cardinality lemma: the checker's proofs come in lemma order.
    return wrap_theory_proof(nullptr, card_checker_ && card_checker_->has_lemma_proofs()
                                          ? card_checker_->get_lemma_proof(nullptr)
                                          : nullptr);
  }
  return wrap_theory_proof(rec.solver, rec.solver->get_lemma_proof(rec.lemma));
}

dpll::proof::TheoryProof* TheoryManager::get_conflict_proof() {
  if (failed_solver_ < 0) {
    throw error("no theory conflict");
  }
  TheorySolver* s = solvers_[failed_solver_];
  return wrap_theory_proof(s, s->get_conflict_proof());
}

dpll::proof::TheoryProof* TheoryManager::get_implied_proof(Lit lit) {
  const TheoryLit tlit = to_tlit(lit);
  auto it = implied_by_.find(tlit);
  if (it == implied_by_.end()) {
    throw error("no theory implied the literal");
  }
  TheorySolver* s = solvers_[it->second];
  return wrap_theory_proof(s, s->get_implied_proof(tlit));
}

void TheoryManager::dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& lits, bool is_lemma) {
  if (!config_->owner->debug.dump_theory_lemmas) {
    return;
  }
  auto term_of = [this](TheoryLit l) { return tlit_negated(l) ? mgr_->make_not(tlit_atom(l)) : tlit_atom(l); };
  const Term_* f = implied == tlit_Undef ? mgr_->get_true_term() : term_of(tlit_neg(implied));
  for (TheoryLit l : lits) {
    // A lemma is a clause: its negation is what must be unsatisfiable.
    f = mgr_->make_and(f, term_of(is_lemma ? tlit_neg(l) : l));
  }
  std::ostringstream text;
  SmtLib2TermPrinter printer(mgr_, &config_->owner->printer);
  printer.print_formula(text, f);
  text << "(check-sat)\n";

  // The names are fixed and the directory may be shared: a file is only
  // ever created, never reused, a link is never followed, and a name
  // taken already is passed over for the next number.
  int fd = -1;
  for (;;) {
    const std::string name = "tlemma_" + std::to_string(tlemma_count_++) + ".smt2";
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return;
  }
  const std::string data = text.str();
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace zolt
