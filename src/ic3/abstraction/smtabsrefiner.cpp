// The abstraction refiner's bookkeeping: the concrete system it was given,
// the initial predicates, the predicates added with their next-state
// equivalences, the atom count that decides on model preprocessing, and
// the concrete check of a trace.

#include "ic3/abstraction/smtabsrefiner.h"

#include "ic3/provers/ic3smt.h"
#include "ic3/core/ic3solver.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/prover.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/model/unroller.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

// Counts the Boolean non-connective subterms without entering them.
class AtomCounter {
 public:
  explicit AtomCounter(TermManager* tm) : tm_(tm) {}
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      return 2;
    }
    // Any other Boolean symbol makes an atom, and returning 1 keeps the walk out of its arguments:
    // and(x <= 3, not(b)) counts 2, one for x <= 3 and one for b.
    const Symbol* s = t->get_symbol();
    if (s->get_output_type() == tm_->get_bool_type() && s != tm_->get_true_symbol() && s != tm_->get_false_symbol() &&
        s != tm_->get_and_symbol() && s != tm_->get_or_symbol() && s != tm_->get_not_symbol() &&
        s != tm_->get_iff_symbol()) {
      ++count;
      return 1;
    }
    return 2;
  }
  uint64_t count = 0;

 private:
  TermManager* tm_;
};

}  // namespace

// The abstractor and the options are borrowed and must outlive this object; the unroller is owned
// and works on the abstractor's model.
SmtAbsRefiner::SmtAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options)
    : abstractor_(abstractor), unroller_(std::make_unique<Unroller>(abstractor->model())), options_(options) {}

// Defined here because the header only forward-declares Unroller, which the unique_ptr must see
// complete to delete.
SmtAbsRefiner::~SmtAbsRefiner() = default;

ModelManager* SmtAbsRefiner::model() const { return abstractor_->model(); }

void SmtAbsRefiner::initialize(const Term_* property) {
  set_init(model()->init_formula());
  set_trans(model()->trans_formula());
  set_property(property);
  pred_eq_ = model()->term_manager()->get_true_term();
}

void SmtAbsRefiner::set_trans(const Term_* t) {
  trans_ = t;
  // Abstracted at once, so abstract_trans_ stays in step with trans_.
  abstract_trans_ = abstractor_->abstract(t);
}

// Adds to candidates_ without clearing it, so a caller can gather several formulas into one
// duplicate-free set; clearing it first is the caller's job.
void SmtAbsRefiner::collect_atoms(const Term_* t) {
  TermManager* tm = model()->term_manager();
  PredExtractor extract(tm, &candidates_, abstract_bool_);
  TermVisitor<PredExtractor> walk(&extract, true, &tm->get_visit_marks());
  walk.visit(t, true);
}

// Only the first call computes and registers the predicates. Later calls return new_preds_ as it
// then stands, which add_predicates, set_predicates or a refinement may have changed, so a caller
// who needs the initial list later should copy it.
const std::vector<const Term_*>& SmtAbsRefiner::get_initial_predicates() {
  if (initial_done_) {
    return new_preds_;
  }
  initial_done_ = true;
  candidates_.clear();
  collect_atoms(prop_);
  collect_atoms(init_);
  new_preds_.clear();
  for (const Term_* c : candidates_) {
    if (pred_set_.count(c) == 0) {
      new_preds_.push_back(c);
    }
  }
  // The hash set gives no order to rely on; sorting by term_lt fixes one. The list is sorted again
  // if given predicates are appended to it.
  std::sort(new_preds_.begin(), new_preds_.end(), term_lt);
  if (read_initial_predicates(new_preds_)) {
    std::sort(new_preds_.begin(), new_preds_.end(), term_lt);
  }
  add_new_predicates();
  return new_preds_;
}

void SmtAbsRefiner::add_initial_predicates(const std::vector<const Term_*>& preds) {
  extra_init_preds_.insert(extra_init_preds_.end(), preds.begin(), preds.end());
}

bool SmtAbsRefiner::read_initial_predicates(std::vector<const Term_*>& out) {
  const std::size_t before = out.size();
  TermManager* tm = model()->term_manager();
  for (const Term_* p : model()->predicates()) {
    // A predicate that is a bare constant is a Boolean variable, dropped here when those do not
    // count as predicates. The extra predicates below are appended unfiltered.
    if (abstract_bool_ || !tm->is_constant(p->get_symbol())) {
      out.push_back(p);
    }
  }
  out.insert(out.end(), extra_init_preds_.begin(), extra_init_preds_.end());
  return out.size() > before;
}

bool SmtAbsRefiner::refine(const Trace&) { throw Prover::error("refinement failure: ", -5); }

// Registers what new_preds_ holds and conjoins one equivalence for each: for x <= 3 it says that x
// <= 3 over the next-state variable holds exactly when it holds over the abstract copy. new_preds_
// is left filled so that get_new_predicates can still list it after a refinement, hence a second
// call on the same list would register it twice.
void SmtAbsRefiner::add_new_predicates() {
  ModelManager* mm = model();
  TermManager* tm = mm->term_manager();
  if (pred_eq_ == nullptr) {
    pred_eq_ = tm->get_true_term();
  }
  for (const Term_* p : new_preds_) {
    all_preds_.push_back(p);
    pred_set_.insert(p);
    const Term_* n = mm->next(p);
    const Term_* a = abstractor_->abstract(n);
    pred_eq_ = tm->make_and(pred_eq_, mm->make_eq(n, a));
  }
}

void SmtAbsRefiner::add_predicates(const std::vector<const Term_*>& preds) {
  if (&preds != &new_preds_) {
    new_preds_ = preds;
  }
  candidates_.clear();
  add_new_predicates();
  // Emptied because these predicates came from the caller; a caller who passed
  // get_new_predicates() finds that list empty afterwards.
  new_preds_.clear();
}

void SmtAbsRefiner::set_predicates(const std::vector<const Term_*>& preds) {
  pred_eq_ = model()->term_manager()->get_true_term();
  // Copied before all_preds_ is cleared, so get_all_predicates() may itself be passed in.
  std::vector<const Term_*> copy = preds;
  new_preds_ = std::move(copy);
  all_preds_.clear();
  pred_set_.clear();
  candidates_.clear();
  add_new_predicates();
  new_preds_.clear();
}

int SmtAbsRefiner::get_counterexample_trace(Trace& out) {
  if (cex_.empty()) {
    return -2;
  }
  out = cex_;
  return -1;
}

// Unrolls the concrete formulas in a fresh solver. A trace of 3 cubes gives the initial states at
// step 0, transitions at steps 0 and 1, and cubes at steps 0 to 2; the last cube has no transition
// after it.
bool SmtAbsRefiner::debug_check_concrete_bug(const Trace& trace) {
  ModelManager* mm = model();
  TermManager* tm = mm->term_manager();
  std::unique_ptr<IC3SatSolver> solver(IC3SolverFactory::get(*options_)->new_satsolver(mm, options_, false, false));
  const int len = static_cast<int>(trace.size());
  for (int k = 0; k < len; ++k) {
    if (k == 0) {
      solver->add_formula(unroller_->at_time(init_, 0), tlit_Undef);
    }
    if (k < len - 1) {
      solver->add_formula(unroller_->at_time(trans_, k), tlit_Undef);
    }
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) {
      const Term_* a = tlit_atom(l);
      solver->add_formula(unroller_->at_time(tlit_negated(l) ? tm->make_not(a) : a, k), tlit_Undef);
    }
  }
  return solver->solve({});
}

uint64_t SmtAbsRefiner::count_atoms(ModelManager* model, const Term_* t) {
  TermManager* tm = model->term_manager();
  AtomCounter counter(tm);
  TermVisitor<AtomCounter> walk(&counter, true, &tm->get_visit_marks());
  walk.visit(t, true);
  return counter.count;
}

}  // namespace zolt::ic3
