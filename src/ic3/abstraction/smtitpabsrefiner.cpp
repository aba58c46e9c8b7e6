// The interpolating abstraction refiner and its predicate minimiser: the
// concrete path along an abstract counterexample in interpolation groups
// of one step each (built at once or step by step from either end), the
// concrete trace from its model, the atoms of its sequence interpolants
// as candidates, and the candidates an unsatisfiable core of the abstract
// path keeps.

#include "ic3/abstraction/smtitpabsrefiner.h"

#include "ic3/model/cexutils.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/model/unroller.h"
#include "smt/api/environment.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>
#include <string>

namespace zolt::ic3 {

namespace {

// Being noreturn, it can end a function that must return a value, as in get_model_value.
[[noreturn]] void refinement_failure(const std::string& text) {
  throw Prover::error("refinement failure: " + text, -5);
}

}  // namespace

// ---------------------------------------------------------------------------
// The minimiser

PredRefMinimizer::PredRefMinimizer(ModelManager* model, OptionsManager* options, SmtAbstractor* abstractor,
                                   Unroller* unroller)
    : model_(model), options_(options), abstractor_(abstractor), unroller_(unroller) {
  // The minimiser has a solver of its own but on the model's term manager, so the model's terms
  // can be asserted in it directly.
  options_->zoltrixopts(OptionsManager::SOLVER).config.copy_to(&config_);
  env_ = std::make_unique<zolt::Environment>(&config_, model_->term_manager(), true);
  if (const TerminationTest* stop = model_->termination_test()) {
    env_->set_termination_test(stop);
  }
}

PredRefMinimizer::~PredRefMinimizer() = default;

const Term_* PredRefMinimizer::abstract(const Term_* t) {
  // Without an abstractor (the concrete prover's liveness refiner) the
  // system is its own abstraction.
  return abstractor_ != nullptr ? abstractor_->abstract(t) : t;
}

// The name depends on the index alone, so each minimisation uses .al0, .al1 and so on again; the
// reset of the assertions at its start has dropped what they implied before.
const Term_* PredRefMinimizer::create_assumption_label(int i) {
  TermManager* tm = model_->term_manager();
  return tm->make_constant(tm->make_symbol(".al" + std::to_string(i), tm->get_bool_type()));
}

// Asserts the abstract path: the cubes, the abstracted transition and the known equivalences. The
// abstract transition ends in the copies, so only equivalences tie one step to the next. Each
// candidate's equivalence is guarded by a label, and the labels in the unsatisfiable core tell
// which candidates to keep.
bool PredRefMinimizer::operator()(const AbsRefiner::Trace& trace, const Term_* trans, const Term_* eq,
                                  std::vector<const Term_*>& preds) {
  TermManager* tm = model_->term_manager();
  env_->reset_assertions();
  const Term_* A = abstract(trans);
  const int len = static_cast<int>(trace.size());
  for (int k = 0; k < len; ++k) {
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) {
      const Term_* a = unroller_->at_time(tlit_atom(l), k);
      env_->assert_formula(tlit_negated(l) ? tm->make_not(a) : a);
    }
    if (k < len - 1) {
      env_->assert_formula(unroller_->at_time(A, k));
      env_->assert_formula(unroller_->at_time(eq, k));
    }
  }
  std::vector<const Term_*> labels;
  for (std::size_t j = 0; j < preds.size(); ++j) {
    const Term_* l = create_assumption_label(static_cast<int>(j));
    const Term_* n = model_->next(preds[j]);
    const Term_* e = model_->make_eq(n, abstract(n));
    // A candidate is switched on for the whole path by one label: a trace of 3 cubes has two
    // transitions and so two implications per label.
    for (int k = 0; k + 1 < len; ++k) {
      // The unrolled copy before the negation, in a statement of its own:
      // the order of creation numbers terms, and arguments of one call take
      // the compiler's order.
      const Term_* at = unroller_->at_time(e, k);
      env_->assert_formula(tm->make_or(tm->make_not(l), at));
    }
    labels.push_back(l);
  }
  // Sign-extended: a negative limit is none.
  const uint64_t maxiter =
      static_cast<uint64_t>(static_cast<int64_t>(options_->varnic().refine_minimize_preds_maxiter));
  const uint64_t maxfail =
      static_cast<uint64_t>(static_cast<int64_t>(options_->varnic().refine_minimize_preds_maxfail));
  // With a zero limit nothing is checked: the candidates stay as they are, and true does not mean
  // that the path was found blocked.
  if (maxiter == 0 || maxfail == 0) {
    return true;
  }
  std::vector<TheoryLit> assumptions;
  for (const Term_* l : labels) {
    assumptions.push_back(mk_tlit(l));
  }
  uint64_t iterations = 0;
  uint64_t failures = 0;
  while (true) {
    // Satisfiable and undecided both count as not blocked; minimize_new_predicates turns that into
    // an error.
    if (env_->check_with_assumptions(assumptions) != 0) {
      return false;
    }
    hsh::HashSet<TheoryLit> core;
    for (auto it = env_->unsat_assumptions_begin(); it != env_->unsat_assumptions_end(); ++it) {
      core.insert(*it);
    }
    if (core.size() < preds.size()) {
      // Compacts both lists in place, keeping their order and pairing: from p0 to p3 with a core
      // of .al0 and .al2, p0 and p2 remain.
      std::size_t kept = 0;
      for (std::size_t j = 0; j < preds.size(); ++j) {
        if (core.count(mk_tlit(labels[j])) != 0) {
          preds[kept] = preds[j];
          labels[kept] = labels[j];
          ++kept;
        }
      }
      // No candidate was named, so nothing has been overwritten and preds leaves with its full
      // contents.
      if (kept == 0) {
        return true;
      }
      preds.resize(kept);
      labels.resize(kept);
    } else {
      // A core no smaller than the current list is a failure. Failures add up over the whole loop,
      // not just in a row.
      ++failures;
    }
    ++iterations;
    if (iterations >= maxiter || failures >= maxfail) {
      return true;
    }
  }
}

// For callers that hold the old predicates as a set: builds the same kind of conjunction that
// add_new_predicates keeps in pred_eq_.
bool PredRefMinimizer::operator()(const AbsRefiner::Trace& trace, const Term_* trans,
                                  const hsh::HashSet<const Term_*>& old_preds, std::vector<const Term_*>& preds) {
  TermManager* tm = model_->term_manager();
  const Term_* eq = tm->get_true_term();
  for (const Term_* p : old_preds) {
    const Term_* n = model_->next(p);
    eq = tm->make_and(eq, model_->make_eq(n, abstract(n)));
  }
  return (*this)(trace, trans, eq, preds);
}

// ---------------------------------------------------------------------------
// The refiner

SmtItpAbsRefiner::SmtItpAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options)
    : SmtAbsRefiner(abstractor, options), minimizer_(abstractor->model(), options, abstractor, unroller_.get()) {
  options->zoltrixopts(OptionsManager::ITP).config.copy_to(&config_);
  // Needed whatever the options say, because a satisfiable path is read back through
  // get_model_value.
  config_.model_generation = true;
}

SmtItpAbsRefiner::~SmtItpAbsRefiner() = default;

bool SmtItpAbsRefiner::refine(const Trace& trace) {
  try {
    return do_refine(trace);
  } catch (const Prover::error&) {
    throw;
  } catch (const Exception& e) {
    refinement_failure(e.get_msg());
  }
}

// A negative k leaves the atoms untimed. An empty cube gives true.
const Term_* SmtItpAbsRefiner::cube2term(const Cube& cube, int k) {
  TermManager* tm = model()->term_manager();
  const Term_* res = tm->get_true_term();
  for (TheoryLit l : cube) {
    const Term_* a = tlit_atom(l);
    if (k >= 0) {
      a = unroller_->at_time(a, k);
    }
    res = tm->make_and(res, tlit_negated(l) ? tm->make_not(a) : a);
  }
  return res;
}

// Group k holds the transition from step k to k + 1, and group 0 the initial states as well. The
// group must be set first, since it applies to the assertions that follow.
void SmtItpAbsRefiner::add_concrete_step(std::size_t k) {
  env_->set_interpolation_group(groups_[k]);
  if (k == 0) {
    env_->assert_formula(unroller_->at_time(init_, 0));
  }
  env_->assert_formula(unroller_->at_time(trans_, static_cast<int>(k)));
}

void SmtItpAbsRefiner::create_concrete_bmc_path(std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    add_concrete_step(k);
  }
}

void SmtItpAbsRefiner::add_trace_elem(const Trace& trace, std::size_t k, int last_group) {
  const std::size_t n = trace.size() - 1;
  if (k < n) {
    // Without this option the inner cubes are left out, and the path may take any concrete route
    // to the last cube, which is asserted in either case.
    if (options_->varnic().refine_consider_trace) {
      env_->set_interpolation_group(groups_[k]);
      env_->assert_formula(cube2term(trace[k], static_cast<int>(k)));
    }
  } else {
    env_->set_interpolation_group(last_group);
    env_->assert_formula(cube2term(trace[k], static_cast<int>(k)));
  }
}

// Asks whether the concrete system can follow the trace. For 4 cubes n is 3: groups 0 to 2 each
// take a transition with its starting cube, and F takes the last cube. A satisfiable path is
// stored as the counterexample; an unsatisfiable one yields predicates from interpolants.
bool SmtItpAbsRefiner::do_refine(const Trace& trace) {
  if (trace.empty()) {
    refinement_failure("empty trace");
  }
  env_ = std::make_unique<zolt::Environment>(&config_, model()->term_manager(), true);
  if (const TerminationTest* stop = model()->termination_test()) {
    env_->set_termination_test(stop);
  }
  groups_.clear();
  const std::size_t len = trace.size();
  const std::size_t n = len - 1;
  for (std::size_t k = 0; k < n; ++k) {
    groups_.push_back(env_->new_interpolation_group());
  }
  const int F = env_->new_interpolation_group();
  int r;
  if (len == 1) {
    add_trace_elem(trace, 0, F);
    // This lands in group F, which add_trace_elem has just set; with one cube there is no
    // transition group.
    env_->assert_formula(unroller_->at_time(init_, 0));
    r = env_->check();
  } else {
    const int mode = options_->varnic().refinement_mode;
    r = -1;
    bool early = false;
    // Forwards from the initial states, with a check before each further transition. An
    // unsatisfiable prefix ends the search, and the groups of later steps stay empty.
    if (mode == 1) {
      add_concrete_step(0);
      add_trace_elem(trace, 0, F);
      for (std::size_t k = 1; k < n && !early; ++k) {
        add_trace_elem(trace, k, F);
        if (env_->check() == 0) {
          early = true;
        } else {
          add_concrete_step(k);
        }
      }
      if (!early) {
        add_trace_elem(trace, n, F);
      }
    } else if (mode == 2) {
      add_trace_elem(trace, n, F);
      add_concrete_step(n - 1);
      for (std::size_t k = n - 1; k >= 1 && !early; --k) {
        add_trace_elem(trace, k, F);
        if (env_->check() == 0) {
          early = true;
        } else {
          add_concrete_step(k - 1);
        }
      }
      if (!early) {
        add_trace_elem(trace, 0, F);
      }
    } else {
      for (std::size_t k = 0; k <= n; ++k) {
        add_trace_elem(trace, k, F);
      }
      create_concrete_bmc_path(n);
    }
    r = early ? 0 : env_->check();
  }
  if (r < 0) {
    // An undecided path is neither a counterexample nor refuted.
    refinement_failure("the concrete path is undecided");
  }
  if (r != 0) {
    build_cex_trace(len);
    return false;
  }
  // The order matters: the minimiser needs pred_eq_ to hold the old predicates only, and adding
  // makes the survivors permanent.
  extract_new_predicates(n, F);
  minimize_new_predicates(trace);
  add_new_predicates();
  return true;
}

// Takes one interpolant for each growing prefix of the groups: for n = 2 the A side is group 0,
// then groups 0 and 1, then these with the last group.
void SmtItpAbsRefiner::extract_new_predicates(std::size_t n, int last_group) {
  candidates_.clear();
  std::vector<int> A;
  auto collect = [&]() {
    const Term_* itp = nullptr;
    try {
      itp = env_->get_interpolant(A);
    } catch (const Exception& e) {
      refinement_failure(e.get_msg());
    }
    if (itp != nullptr) {
      // Untiming merges the steps: x <= 3 at step 1 and at step 2 become the same candidate.
      collect_atoms(unroller_->untime(itp));
    }
  };
  for (std::size_t k = 0; k < n; ++k) {
    A.push_back(groups_[k]);
    collect();
  }
  A.push_back(last_group);
  collect();
  new_preds_.clear();
  for (const Term_* c : candidates_) {
    if (pred_set_.count(c) == 0) {
      new_preds_.push_back(c);
    }
  }
  std::sort(new_preds_.begin(), new_preds_.end(), term_lt);
}

void SmtItpAbsRefiner::minimize_new_predicates(const Trace& trace) {
  // The concrete transition is passed, as the minimiser abstracts it itself.
  if (options_->varnic().refine_minimize_preds && !minimizer_(trace, trans_, pred_eq_, new_preds_)) {
    throw Prover::error("refinement failure (predicates do not block the cex)", -5);
  }
  // With nothing new the abstraction would stay as it was and admit the same trace again.
  if (new_preds_.empty()) {
    throw Prover::error("refinement failure (no new predicate found)", -5);
  }
}

void SmtItpAbsRefiner::build_cex_trace(std::size_t len) {
  ModelManager* mm = model();
  cex_.clear();
  const unsigned f = mm->features();
  // Integers alone do not lead to a second solve, but integers with uninterpreted functions do.
  const bool resolve = f == 0 || (f & (ModelManager::FEAT_BV | ModelManager::FEAT_ARR | ModelManager::FEAT_FP)) != 0 ||
                       ((f & ModelManager::FEAT_INT) != 0 && (f & ModelManager::FEAT_UF) != 0);
  if (resolve) {
    std::vector<const Term_*> asserted;
    // Must be read before env_ is replaced below; the group numbers belong to the old instance too
    // and are cleared with it.
    env_->get_asserted_formulas(asserted);
    Configuration solving;
    options_->zoltrixopts(OptionsManager::SOLVER).config.copy_to(&solving);
    solving.model_generation = true;
    // The new instance keeps a copy of the configuration.
    auto fresh = std::make_unique<zolt::Environment>(&solving, mm->term_manager(), true);
    if (const TerminationTest* stop = mm->termination_test()) {
      fresh->set_termination_test(stop);
    }
    env_ = std::move(fresh);
    groups_.clear();
    for (const Term_* t : asserted) {
      env_->assert_formula(t);
    }
    // The same assertions were satisfiable before, so any other answer, undecided included, leaves
    // no model to read.
    if (env_->check() != 1) {
      throw Prover::error("refinement failure", -5);
    }
  }
  std::vector<const Term_*> init_only;
  std::vector<const Term_*> trans_apps;
  trace_applications(mm, init_only, trans_apps);
  for (std::size_t k = 0; k < len; ++k) {
    cex_.emplace_back();
    Cube& cube = cex_.back();
    const int step = static_cast<int>(k);
    add_to_cex(mm->statevars(), cube, step);
    add_to_cex(mm->inputs(), cube, step);
    // These applications are recorded at step 0 only, those of trans_apps at every step.
    if (k == 0) {
      add_to_cex(init_only, cube, step);
    }
    add_to_cex(trans_apps, cube, step);
  }
}

// Adds literals of the form t = value, with t untimed and the value taken from its copy at step k.
// An application gets its arguments evaluated: f(x) with x = 5 and result 7 at that step is stored
// as f(5) = 7. Terms without a timed copy are skipped.
void SmtItpAbsRefiner::add_to_cex(const std::vector<const Term_*>& terms, Cube& cube, int k) {
  TermManager* tm = model()->term_manager();
  for (const Term_* t : terms) {
    const Term_* c = unroller_->at_time(t, k);
    if (c == nullptr) {
      continue;
    }
    const Term_* v = get_model_value(c);
    const Term_* lhs = tm->is_uninterpreted_function(t->get_symbol()) ? eval_in_model(t, k) : t;
    cube.push_back(term_lit(tm, model()->make_eq(lhs, v)));
  }
}

// Evaluates the arguments but keeps the function symbols, nested ones too: f(g(x)) with x = 5
// becomes f(g(5)).
const Term_* SmtItpAbsRefiner::eval_in_model(const Term_* t, int k) {
  TermManager* tm = model()->term_manager();
  if (!tm->is_uninterpreted_function(t->get_symbol())) {
    return get_model_value(unroller_->at_time(t, k));
  }
  std::vector<const Term_*> args;
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    args.push_back(eval_in_model(t->get_child(i), k));
  }
  return tm->make_term(t->get_symbol(), args);
}

// Reads env_, so its latest check must have been satisfiable; after a second solve that is the new
// instance.
const Term_* SmtItpAbsRefiner::get_model_value(const Term_* t) {
  try {
    return env_->get_model_value(t);
  } catch (const Exception& e) {
    refinement_failure(e.get_msg());
  }
}

}  // namespace zolt::ic3
