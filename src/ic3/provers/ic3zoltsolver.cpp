// The IC3 engine's solver adapter: clauses straight into the instance's
// CDCL engine, formulas through its assertion stack, clause groups on its
// backtrack points and by removal; and the factory registered as
// "zoltrix".

#include "ic3/provers/ic3zoltsolver.h"

#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/abstraction/smtitpabsrefiner.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/polaritychecker.h"
#include "smt/terms/signature.h"

namespace zolt::ic3 {

IC3ZoltSolver::IC3ZoltSolver(ModelManager* mm, const Configuration& config) : mm_(mm) {
  config.copy_to(&config_);
  // Clauses reach the engine directly and are named by their handles: the
  // engine must keep every clause it is given (no removal of satisfied
  // ones, which would leave handles dangling), no top-level substitution
  // may take a variable away from the clauses that use it, and backtrack
  // points must be the engine's own.
  config_.preprocessor.toplevel_propagation = false;
  config_.dpll.engine_flag = false;
  config_.shallow_incrementality = false;
  env_ = std::make_unique<Environment>(&config_, mm->term_manager(), true);
  if (const TerminationTest* stop = mm->termination_test()) {
    env_->set_termination_test(stop);
  }
  // A base point that is never popped: what the clauses force then sits
  // above level 0, where taking a collected clause back also takes back
  // what it forced, in the engine and in the theories (which keep every
  // level-0 fact for good).
  push_level();
}

IC3ZoltSolver::~IC3ZoltSolver() { env_.reset(); }

const Term_* IC3ZoltSolver::new_var() {
  TermManager* tm = env_->get_term_manager();
  name_.str(std::string());
  name_ << ".!" << var_counter_++;
  const std::string name = name_.str();
  const Symbol* s = tm->get_signature()->get_symbol(name.c_str());
  if (s == nullptr) {
    s = env_->declare_function(name, tm->get_bool_type());
  } else if (s->get_output_type() != tm->get_bool_type() || s->get_arity() != 0) {
    // A caller's symbol of another type holds the name: a fresh one.
    s = tm->make_unique_symbol(name, tm->get_bool_type());
  }
  return tm->make_constant(s);
}

void IC3ZoltSolver::add_formula(const Term_* formula, TheoryLit label) {
  if (label == tlit_Undef) {
    env_->assert_formula(formula);
    return;
  }
  TermManager* tm = env_->get_term_manager();
  const Term_* atom = tlit_atom(label);
  const Term_* off = tlit_negated(label) ? atom : tm->make_not(atom);
  env_->assert_formula(tm->make_or(off, formula));
}

ClauseHandle IC3ZoltSolver::add_clause(const std::vector<TheoryLit>& lits) {
  lits_.clear();
  side_.clear();
  DpllSolver* dpll = env_->get_dpll();
  TermManager* tm = env_->get_term_manager();
  for (TheoryLit l : lits) {
    const Term_* atom = tlit_atom(l);
    const bool neg = tlit_negated(l);
    env_->get_polarity_checker()->add_literal(atom, neg);
    int v = -1;
    if (dpll->make_proxy(atom, &v)) {
      // A new atom: the encoder defines what the theories cannot take as
      // it is.
      const Term_* enc = env_->get_encoder()->encode(atom, &side_);
      if (enc != atom) {
        side_.push_back(tm->make_iff(atom, enc));
      }
    }
    dpll->set_problem_var(v, true);
    lits_.push_back(dpll::mk_lit(v, neg));
  }
  for (const Term_* s : side_) {
    env_->assert_formula(s);
  }
  return dpll->add_clause_inplace(lits_, false, true);
}

lbool IC3ZoltSolver::check(const std::vector<TheoryLit>& assumptions) {
  last_assumptions_.clear();
  for (TheoryLit l : assumptions) {
    last_assumptions_.insert(l);
  }
  const int r = env_->check_with_assumptions(assumptions);
  return r < 0 ? l_Undef : r == 1 ? l_True : l_False;
}

void IC3ZoltSolver::set_conflict_limit(uint64_t conflicts) { env_->set_conflict_limit(conflicts); }

bool IC3ZoltSolver::solve(const std::vector<TheoryLit>& assumptions) {
  const lbool r = check(assumptions);
  if (is_undef(r)) {
    // Never read as unsatisfiable: IC3 would block states it never refuted.
    throw Prover::error("ic3 solver returned unknown", -1);
  }
  return r == l_True;
}

lbool IC3ZoltSolver::solve_approx(const std::vector<TheoryLit>& assumptions, uint64_t) {
  return solve(assumptions) ? l_True : l_False;
}

lbool IC3ZoltSolver::get_model_value(TheoryLit lit) {
  const Term_* atom = tlit_atom(lit);
  DpllSolver* dpll = env_->get_dpll();
  const int v = dpll->proxy_for_term(atom);
  if (v < 0) {
    return l_Undef;
  }
  lbool value = dpll->get_model_value(v);
  if (is_undef(value)) {
    return l_Undef;
  }
  if (tlit_negated(lit)) {
    value = value == l_True ? l_False : l_True;
  }
  if (env_->get_term_manager()->is_constant(atom->get_symbol())) {
    return value;
  }
  // An atom seen with one polarity only was not made consistent by the
  // theories in the value that polarity does not need.
  const Polarity p = (*env_->get_polarity_checker())(atom);
  if ((p == POLARITY_POSITIVE && value == l_False) || (p == POLARITY_NEGATIVE && value == l_True)) {
    return l_Undef;
  }
  return value;
}

void IC3ZoltSolver::get_unsat_core(hsh::HashSet<TheoryLit>& core) {
  core.clear();
  for (auto it = env_->unsat_assumptions_begin(); it != env_->unsat_assumptions_end(); ++it) {
    // The instance also reports its own backtrack selectors (no term) and
    // units its engine took from clauses alone while the trail stood above
    // the base level; neither is an assumption, and the clauses imply the
    // units, so the core stays a core without them.
    if (last_assumptions_.count(*it) != 0) {
      core.insert(tlit_neg(*it));
    }
  }
}

void IC3ZoltSolver::reset_heuristics() {
  DpllSolver* dpll = env_->get_dpll();
  dpll->remove_learnt_clauses();
  dpll->reset_var_order();
}

void IC3ZoltSolver::push_level() {
  env_->push_backtrack_point();
  env_->do_assert_stack();
}

void IC3ZoltSolver::begin_temp_clauses() { push_level(); }

void IC3ZoltSolver::end_temp_clauses() {
  if (env_->num_backtrack_points() <= 1) {
    throw Environment::error("no backtrack points to pop");
  }
  env_->pop_backtrack_point();
}

void IC3ZoltSolver::begin_perm_clauses() {
  in_perm_ = true;
  if (env_->num_backtrack_points() > 1) {
    temp_suspended_ = true;
    env_->pop_backtrack_point();
  }
}

void IC3ZoltSolver::end_perm_clauses() {
  if (temp_suspended_) {
    push_level();
  }
  in_perm_ = false;
  temp_suspended_ = false;
}

ClauseHandle IC3ZoltSolver::gc_mark_clause(ClauseHandle h, const std::vector<TheoryLit>*, bool keep) {
  if (h != nullptr && !keep) {
    garbage_.insert(h);
  }
  return h;
}

TheoryLit IC3ZoltSolver::end_gc_clauses() {
  if (!garbage_.empty()) {
    DpllSolver* dpll = env_->get_dpll();
    // The engine keeps the clauses that forced a literal at level 0, which
    // under the base point holds nothing the clauses forced.
    dpll->remove_clauses(garbage_);
    // Learnt clauses may rest on the dropped ones; with the trail at level
    // 0 none of them is kept as a reason.
    dpll->remove_learnt_clauses();
    garbage_.clear();
  }
  return tlit_Undef;
}

bool IC3ZoltSolver::add_preferred_for_branching(TheoryLit lit) {
  env_->add_preferred_for_branching(tlit_atom(lit), tlit_negated(lit) ? l_False : l_True);
  return true;
}

bool IC3ZoltSolver::build_smt_model() { return config_.model_generation; }

const Term_* IC3ZoltSolver::get_smt_model_value(const Term_* t) {
  return config_.model_generation ? env_->get_model_value(t) : nullptr;
}

bool IC3ZoltSolver::has_var(const Term_* t) { return env_->get_dpll()->proxy_for_term(t) >= 0; }

void IC3ZoltSolver::ensure_var(const Term_* t) {
  int v = -1;
  env_->get_dpll()->make_proxy(t, &v);
}

// ---------------------------------------------------------------------------
// The factory and the registry

IC3SatSolver* IC3ZoltSolverFactory::new_satsolver(ModelManager* mm, const OptionsManager* opts, bool ic3_config,
                                                  bool model_generation) {
  // The options record is never touched: the solver gets a copy whose
  // model generation is forced on when asked.
  ZoltrixOptions o = opts->zoltrixopts(ic3_config ? OptionsManager::IC3SOLVER : OptionsManager::SOLVER);
  o.config.model_generation = o.config.model_generation || model_generation;
  return new IC3ZoltSolver(mm, o.config);
}

AbsRefiner* IC3ZoltSolverFactory::new_absrefiner(SmtAbstractor* abstractor, const OptionsManager* opts) {
  // The refiner reads the options and never changes them.
  return new SmtItpAbsRefiner(abstractor, const_cast<OptionsManager*>(opts));
}

ZoltrixOptions IC3ZoltSolverFactory::get_solveropts(const OptionsManager* opts) {
  return opts->zoltrixopts(OptionsManager::SOLVER);
}

namespace {

IC3SolverFactory* zoltrix_factory() {
  static IC3ZoltSolverFactory factory;
  return &factory;
}

}  // namespace

IC3SolverFactory* IC3SolverFactory::get(const std::string& name) {
  return name == "zoltrix" ? zoltrix_factory() : nullptr;
}

IC3SolverFactory* IC3SolverFactory::get(const OptionsManager& opts) { return get(opts.ic3core().solver); }

}  // namespace zolt::ic3
