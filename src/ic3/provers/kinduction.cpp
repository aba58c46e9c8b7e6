// K-induction: the base case and the induction step of each bound in one
// incremental solver, lazy simple-path constraints, refinement of the
// implicit abstraction from base-case counterexamples, and the
// counterexample, invariant and statistics read-outs.
//
// Nothing is ever retracted but through labels: the initial states hold
// while the init label is assumed (the base case) and not when its
// negation is (the induction step); the simple-path constraints hold
// while their label is assumed, and a change of the predicates retires
// them all by asserting that label's negation. The unrolling only grows.

#include "ic3/provers/kinduction.h"

#include "ic3/abstraction/absrefiner.h"
#include "ic3/model/cexutils.h"
#include "ic3/core/ic3solver.h"
#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/model/unroller.h"

#include <iomanip>

namespace zolt::ic3 {

KInductionProver::KInductionProver(Logger& logger, ModelManager* model, OptionsManager* options,
                                   IC3SolverFactory* factory)
    : logger_(&logger), model_(model), options_(options), factory_(factory), prove_start_(get_cpu_time_sec()) {}

KInductionProver::~KInductionProver() { clear(); }

bool KInductionProver::abstraction_active() const {
  return options_->kind().use_abstraction && !model_->boolean_model();
}

IC3SolverFactory* KInductionProver::factory() const {
  IC3SolverFactory* f = factory_ != nullptr ? factory_ : IC3SolverFactory::get(*options_);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options_->ic3core().solver, -1);
  }
  return f;
}

TheoryLit KInductionProver::new_label() { return mk_tlit(solver_->new_var()); }

void KInductionProver::clear() {
  refiner_.reset();
  abstractor_.reset();
  unroller_.reset();
  solver_.reset();
  assumptions_.clear();
  predicates_.clear();
  // Labels are the old solver's variables: none may reach the next one.
  predicate_labels_.clear();
  simple_path_labels_.clear();
  prop_ = nullptr;
  trans_ = nullptr;
  prop_index_ = -1;
  solve_init_time_ = solve_step_time_ = refinement_time_ = prove_time_ = 0;
  num_simple_path_constraints_ = 0;
  num_refinements_ = 0;
  proved_k_ = -1;
  undecided_ = false;
  prove_start_ = get_cpu_time_sec();
}

void KInductionProver::initialize(int index) {
  clear();
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  prop_index_ = index;
  const Property& property = model_->properties()[static_cast<std::size_t>(index)];
  prop_ = property.formula;
  if (property.kind == Property::KIND_LIVE) {
    throw Exception("K-induction engine supports only INVAR properties");
  }
  k_ = 0;
  IC3SolverFactory* f = factory();
  const bool boolean = model_->boolean_model();
  const bool abstract = options_->kind().use_abstraction;
  // An abstract search reads predicate labels only; a concrete one reads
  // the values of the state variables and needs the solver's models.
  solver_.reset(f->new_satsolver(model_, options_, boolean ? false : abstract, boolean ? true : !abstract));
  unroller_ = std::make_unique<Unroller>(model_);
  trans_ = model_->trans_formula();
  init_label_ = new_label();
  solver_->add_formula(unroller_->at_time(model_->init_formula(), 0), init_label_);
  if (abstraction_active()) {
    abstractor_ = std::make_unique<SmtAbstractor>(model_, true);
    refiner_.reset(f->new_absrefiner(abstractor_.get(), options_));
    if (refiner_ == nullptr) {
      throw Prover::error("no abstraction refiner for k-induction", -1);
    }
    refiner_->set_abstract_bool_vars(true);
    refiner_->initialize(prop_);
    trans_ = abstractor_->abstract(trans_);
    const std::vector<const Term_*> initial = refiner_->get_initial_predicates();
    add_new_predicates(initial);
  }
  simple_path_labels_.clear();
  simple_path_labels_.push_back(new_label());
}

lbool KInductionProver::timed_check(double& time) {
  CpuTimer timer(time);
  return solver_->check(assumptions_);
}

lbool KInductionProver::step() {
  TermManager* tm = model_->term_manager();
  assumptions_ = simple_path_labels_;
  const TheoryLit bad = new_label();
  assumptions_.push_back(bad);
  solver_->add_formula(tm->make_iff(tlit_atom(bad), tm->make_not(unroller_->at_time(prop_, k_))), tlit_Undef);
  assumptions_.push_back(init_label_);

  // Base case: a path from an initial state on which the property fails
  // first at k (it is asserted at every earlier step).
  lbool answer = timed_check(solve_init_time_);
  while (answer == l_True) {
    if (!refine_abstraction()) {
      return l_False;
    }
    assumptions_ = simple_path_labels_;
    assumptions_.push_back(bad);
    assumptions_.push_back(init_label_);
    answer = timed_check(solve_init_time_);
  }
  if (is_undef(answer)) {
    // Without a refuted base case no bound above this one may be proved.
    undecided_ = true;
    return l_Undef;
  }

  // Induction step: the same path from any state.
  assumptions_.back() = tlit_neg(init_label_);
  for (;;) {
    answer = timed_check(solve_step_time_);
    if (answer == l_False) {
      proved_k_ = k_;
      return l_True;
    }
    if (is_undef(answer)) {
      // Only a real unsatisfiable answer proves the property.
      undecided_ = true;
      return l_Undef;
    }
    if (!abstraction_active() && !model_->boolean_model()) {
      solver_->build_smt_model();
    }
    if (k_ < 1) {
      break;
    }
    bool added = false;
    for (int i = 0; i < k_; ++i) {
      for (int j = i + 1; j <= k_; ++j) {
        if (states_are_equal(i, j)) {
          add_simple_path_constraint(i, j);
          added = true;
        }
      }
    }
    if (!added) {
      break;
    }
  }

  (*logger_)("IC3") << loglevel(3) << k_ << ": " << std::fixed << std::setprecision(3)
                    << get_cpu_time_sec() - prove_start_ << endlog;
  const int old = k_++;
  // The property holds at the old bound from now on, and the path grows.
  solver_->add_formula(tm->make_not(tlit_atom(bad)), tlit_Undef);
  solver_->add_formula(unroller_->at_time(trans_, old), tlit_Undef);
  for (const Term_* p : predicates_) {
    label_predicate(p, old + 1);
    const Term_* next_p = model_->next(p);
    solver_->add_formula(unroller_->at_time(model_->make_eq(next_p, abstractor_->abstract(model_->next(p))), old),
                         tlit_Undef);
  }
  return l_Undef;
}

lbool KInductionProver::prove(int index) {
  CpuTimer timer(prove_time_);
  initialize(index);
  const int bound = options_->bmc().max_k;
  for (int count = 0;; ++count) {
    const lbool r = step();
    if (r != l_Undef) {
      return r;
    }
    if (undecided_) {
      return l_Undef;
    }
    if (search_bound_cb_ != nullptr) {
      (*search_bound_cb_)(count);
    }
    if (bound > 0 && count + 1 > bound) {
      return l_Undef;
    }
  }
}

void KInductionProver::label_predicate(const Term_* p, int t) {
  const Term_* at = unroller_->at_time(p, t);
  const Term_* v = solver_->new_var();
  predicate_labels_[at] = v;
  solver_->add_formula(model_->term_manager()->make_iff(at, v), tlit_Undef);
}

void KInductionProver::add_new_predicates(const std::vector<const Term_*>& preds) {
  for (const Term_* p : preds) {
    predicates_.push_back(p);
    IC3_LOG_DEBUG(logger_, "new predicate: " << p->to_str());
    const Term_* next_p = model_->next(p);
    const Term_* tie = model_->make_eq(next_p, abstractor_->abstract(model_->next(p)));
    for (int t = 0; t <= k_; ++t) {
      label_predicate(p, t);
      solver_->add_formula(unroller_->at_time(tie, t), tlit_Undef);
    }
  }
  // The constraints so far compare the old abstract states.
  TermManager* tm = model_->term_manager();
  for (TheoryLit l : simple_path_labels_) {
    solver_->add_formula(tm->make_not(tlit_atom(l)), tlit_Undef);
  }
  simple_path_labels_.clear();
  simple_path_labels_.push_back(new_label());
}

bool KInductionProver::refine_abstraction() {
  if (!abstraction_active()) {
    return false;
  }
  ++num_refinements_;
  CpuTimer timer(refinement_time_);
  AbsRefiner::Trace cex;
  for (int t = 0; t <= k_; ++t) {
    cex.emplace_back();
    for (const Term_* p : predicates_) {
      auto it = predicate_labels_.find(unroller_->at_time(p, t));
      if (it == predicate_labels_.end()) {
        continue;
      }
      const lbool v = solver_->get_model_value(mk_tlit(it->second));
      if (!is_undef(v)) {
        cex.back().push_back(mk_tlit(p, v == l_False));
      }
    }
  }
  const bool spurious = refiner_->refine(cex);
  if (spurious) {
    const std::vector<const Term_*> fresh = refiner_->get_new_predicates();
    add_new_predicates(fresh);
  }
  return spurious;
}

bool KInductionProver::states_are_equal(int i, int j) {
  if (!abstraction_active()) {
    for (const Term_* v : model_->statevars()) {
      const Term_* a = solver_->get_smt_model_value(unroller_->at_time(v, i));
      const Term_* b = solver_->get_smt_model_value(unroller_->at_time(v, j));
      if (a != nullptr && b != nullptr && a != b) {
        return false;
      }
    }
    return true;
  }
  for (const Term_* p : predicates_) {
    auto li = predicate_labels_.find(unroller_->at_time(p, i));
    auto lj = predicate_labels_.find(unroller_->at_time(p, j));
    if (li == predicate_labels_.end() || lj == predicate_labels_.end()) {
      continue;
    }
    const lbool a = solver_->get_model_value(mk_tlit(li->second));
    const lbool b = solver_->get_model_value(mk_tlit(lj->second));
    if (!is_undef(a) && !is_undef(b) && a != b) {
      return false;
    }
  }
  return true;
}

void KInductionProver::add_simple_path_constraint(int i, int j) {
  TermManager* tm = model_->term_manager();
  const Term_* differ = tm->get_false_term();
  if (!abstraction_active()) {
    for (const Term_* v : model_->statevars()) {
      const Term_* at_time_v = unroller_->at_time(v, i);
      differ = tm->make_or(differ, tm->make_not(model_->make_eq(at_time_v, unroller_->at_time(v, j))));
    }
  } else {
    // Under the abstraction a state is its predicate values: a constraint
    // over the concrete variables would let the solver show the same two
    // abstract states again, and the pair would be found without end.
    for (const Term_* p : predicates_) {
      const Term_* a = predicate_labels_.find(unroller_->at_time(p, i))->second;
      const Term_* b = predicate_labels_.find(unroller_->at_time(p, j))->second;
      differ = tm->make_or(differ, tm->make_not(tm->make_iff(a, b)));
    }
  }
  solver_->add_formula(differ, simple_path_labels_.back());
  ++num_simple_path_constraints_;
}

void KInductionProver::add_to_cex(const std::vector<const Term_*>& terms, std::vector<TheoryLit>& step, int t) {
  for (const Term_* x : terms) {
    const Term_* at = unroller_->at_time(x, t);
    if (at == nullptr) {
      continue;
    }
    if (const Term_* value = solver_->get_smt_model_value(at)) {
      step.push_back(assignment_lit(model_, x, value));
    }
  }
}

int KInductionProver::get_counterexample_trace(Trace* out) {
  if (solver_ == nullptr) {
    return -2;
  }
  if (abstraction_active()) {
    return refiner_->get_counterexample_trace(*out);
  }
  if (!solver_->build_smt_model()) {
    return -2;
  }
  std::vector<const Term_*> init_only;
  std::vector<const Term_*> trans_ufs;
  trace_applications(model_, init_only, trans_ufs);
  for (int t = 0; t <= k_; ++t) {
    out->emplace_back();
    add_to_cex(model_->statevars(), out->back(), t);
    if (t < k_) {
      add_to_cex(model_->inputs(), out->back(), t);
    }
    if (t == 0) {
      add_to_cex(init_only, out->back(), t);
    }
    add_to_cex(trans_ufs, out->back(), t);
  }
  return -1;
}

bool KInductionProver::get_final_invariant(Trace* out) {
  // A property proved at bound 0 or 1 is inductive by itself (valid, or
  // kept by every transition); beyond that k-induction shows no invariant
  // that could be given as clauses.
  if (proved_k_ < 0 || proved_k_ > 1) {
    return false;
  }
  out->push_back({term_lit(model_->term_manager(), prop_)});
  return true;
}

Prover::Stats KInductionProver::get_stats() {
  const bool abstraction = options_->kind().use_abstraction;
  Stats out;
  add_stat(out, "reached_k", k_);
  add_stat(out, "num_simple_path_constraints", num_simple_path_constraints_);
  if (abstraction) {
    add_stat(out, "num_refinements", num_refinements_);
    add_stat(out, "num_predicates", predicates_.size());
  }
  add_stat(out, "solve_init_time", solve_init_time_);
  add_stat(out, "solve_step_time", solve_step_time_);
  if (abstraction) {
    add_stat(out, "refinement_time", refinement_time_);
  }
  add_stat(out, "prove_time", prove_time_);
  return out;
}

}  // namespace zolt::ic3
