// Witnesses of the IC3 engine in the caller's variables: the prover's
// invariant or counterexample, translated back through the working
// model's builder chain, and the two builders the environment puts at the
// head of that chain (abstract states over the predicates, or states over
// the caller's visible variables replayed on the working model).

#include "ic3/front/environment.h"

#include "ic3/model/cexutils.h"
#include "ic3/front/invreduce.h"
#include "ic3/front/witcheck.h"
#include "smt/api/environment.h"
#include "smt/rewriting/termsimplifications.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

// Each state of a counterexample as the abstraction predicates its
// variable assignments decide; invariants pass unchanged.
class AbstractWitnessBuilder : public PropertyWitnessBuilder {
 public:
  explicit AbstractWitnessBuilder(std::vector<const Term_*> predicates) : predicates_(std::move(predicates)) {}

  bool operator()(ModelManager* mm, const Property& prop, Property::Witness& witness, int&) override {
    if (prop.status != Property::STATUS_FALSE) {
      return false;
    }
    TermManager* tm = mm->term_manager();
    std::sort(predicates_.begin(), predicates_.end(), term_lt);
    TermManager::TermMap values;
    for (std::vector<TheoryLit>& state : witness) {
      values.clear();
      for (TheoryLit l : state) {
        const Term_* a = tlit_atom(l);
        if (!tlit_negated(l) && tm->is_equality(a->get_symbol())) {
          const Term_* x = a->get_child(0);
          const Term_* y = a->get_child(1);
          if (mm->is_statevar(x)) {
            values[x] = y;
          } else if (mm->is_statevar(y)) {
            values[y] = x;
          }
        } else if (mm->is_statevar(a)) {
          values[a] = tlit_negated(l) ? tm->get_false_term() : tm->get_true_term();
        }
      }
      state.clear();
      for (const Term_* p : predicates_) {
        // The map also memoises the images of the subterms met: it stays
        // valid for every predicate of this state.
        const Term_* v = tm->substitute(p, values, tm->get_visit_marks(), false);
        if (v == tm->get_true_term()) {
          state.push_back(mk_tlit(p));
        } else if (v == tm->get_false_term()) {
          state.push_back(mk_tlit(p, true));
        }
      }
    }
    return true;
  }

 private:
  std::vector<const Term_*> predicates_;
};

// Each state of a counterexample over the caller's visible variables, with
// every visible state variable assigned, the inputs of all states but the
// last kept, and each transition replayed on the working model.
class VisibleVarsWitnessBuilder : public PropertyWitnessBuilder {
 public:
  using TermSet = TransitionSystem::TermSet;

  VisibleVarsWitnessBuilder(const int* mode, OptionsManager* options, const TermSet* vars,
                            const hsh::HashSet<const Symbol*>* symbols,
                            const std::vector<TransitionSystem::StateVar>* statevars)
      : mode_(mode), options_(options), vars_(vars), symbols_(symbols), statevars_(statevars) {}

  bool operator()(ModelManager* mm, const Property& prop, Property::Witness& witness, int&) override {
    if (*mode_ == -1 || prop.status != Property::STATUS_FALSE || witness.empty()) {
      return false;
    }
    TermManager* tm = mm->term_manager();
    ZoltrixOptions opts = options_->zoltrixopts(OptionsManager::SOLVER);
    opts.config.model_generation = true;
    zolt::Environment replay(&opts.config, tm, true);
    replay.check();
    TermSet assigned;
    const bool bmc = *mode_ == Environment::MODE_BMC;

    std::vector<TheoryLit>& first = witness[0];
    first.erase(std::remove_if(first.begin(), first.end(),
                               [&](TheoryLit l) { return is_internal_assignment(mm, l, assigned); }),
                first.end());
    const Term_* A = mm->init_formula();
    if (!bmc) {
      for (TheoryLit l : first) {
        A = tm->make_and(A, lit_term(tm, l));
      }
    }
    if (witness.size() == 1) {
      replay.assert_formula(A);
      if (replay.check() != 1) {
        throw Exception("invalid counterexample");
      }
      filter_initial_trace_elem(mm, replay, first, assigned, false);
    }
    for (std::size_t i = 1; i < witness.size(); ++i) {
      assigned.clear();
      if (!bmc) {
        replay.push_backtrack_point();
        replay.assert_formula(A);
        replay.assert_formula(mm->trans_formula());
        A = tm->get_true_term();
      }
      const bool last = i + 1 == witness.size();
      std::vector<TheoryLit> kept;
      for (TheoryLit l : witness[i]) {
        if (!bmc && !is_internal_assignment(mm, l, assigned)) {
          // The state's own assignments are the successor's in this step.
          if (!is_input_assignment(mm, l)) {
            replay.assert_formula(mm->next(lit_term(tm, l)));
          }
          A = tm->make_and(A, lit_term(tm, l));
        }
        // The inputs of the last state drive no transition.
        if ((last && is_input_assignment(mm, l)) || is_internal_assignment(mm, l, assigned)) {
          continue;
        }
        kept.push_back(l);
      }
      witness[i] = std::move(kept);
      if (!bmc && replay.check() != 1) {
        throw Exception("invalid counterexample");
      }
      for (const auto& [x, xn] : *statevars_) {
        if (vars_->count(x) == 0 || assigned.count(x) != 0) {
          continue;
        }
        const Term_* v = replay.get_model_value(xn);
        const Term_* eq = is_bool(tm, x) ? tm->make_iff(x, v) : tm->make_equal(x, v);
        witness[i].push_back(term_lit(tm, eq));
        if (!bmc) {
          A = tm->make_and(A, eq);
        }
      }
      if (i == 1) {
        // The first state is completed from the same model, read at the
        // current-state variables.
        assigned.clear();
        filter_initial_trace_elem(mm, replay, first, assigned, true);
      }
      if (!bmc) {
        replay.pop_backtrack_point();
      }
    }
    return true;
  }

 private:
  static bool is_bool(TermManager* tm, const Term_* x) {
    return x->get_symbol()->get_output_type() == tm->get_bool_type();
  }

  bool is_input_assignment(ModelManager* mm, TheoryLit l) const {
    const Term_* a = tlit_atom(l);
    if (!tlit_negated(l) && mm->term_manager()->is_equality(a->get_symbol())) {
      return mm->is_inputvar(a->get_child(0)) || mm->is_inputvar(a->get_child(1));
    }
    return mm->is_inputvar(a);
  }

  bool is_internal_term(ModelManager* mm, const Term_* t, bool nested) const {
    TermManager* tm = mm->term_manager();
    const Symbol* s = t->get_symbol();
    if (!nested && vars_->count(t) != 0) {
      return false;
    }
    if (!tm->is_uninterpreted_function(s)) {
      // Below a visible function only values name a visible location.
      return !nested || !termsimpl::is_value(tm, t, false);
    }
    if (symbols_->count(s) == 0) {
      return true;
    }
    for (std::size_t i = 0; i < t->get_arity(); ++i) {
      if (is_internal_term(mm, t->get_child(i), true)) {
        return true;
      }
    }
    return false;
  }

  // Whether the literal speaks only of the working model's own terms;
  // when not, the term it assigns goes into assigned.
  bool is_internal_assignment(ModelManager* mm, TheoryLit l, TermSet& assigned) const {
    const Term_* a = tlit_atom(l);
    if (!tlit_negated(l) && mm->term_manager()->is_equality(a->get_symbol())) {
      const Term_* x = a->get_child(0);
      const Term_* y = a->get_child(1);
      if (is_internal_term(mm, x, false)) {
        if (is_internal_term(mm, y, false)) {
          return true;
        }
        assigned.insert(y);
        return false;
      }
      assigned.insert(x);
      return false;
    }
    if (is_internal_term(mm, a, false)) {
      return true;
    }
    assigned.insert(a);
    return false;
  }

  void filter_initial_trace_elem(ModelManager* mm, zolt::Environment& replay, std::vector<TheoryLit>& state,
                                 TermSet& assigned, bool keep_inputs) const {
    TermManager* tm = mm->term_manager();
    std::vector<TheoryLit> kept;
    for (TheoryLit l : state) {
      if (!keep_inputs && is_input_assignment(mm, l)) {
        continue;
      }
      if (!is_internal_assignment(mm, l, assigned)) {
        kept.push_back(l);
      }
    }
    state = std::move(kept);
    for (const auto& [x, xn] : *statevars_) {
      if (vars_->count(x) == 0 || assigned.count(x) != 0) {
        continue;
      }
      const Term_* v = replay.get_model_value(x);
      state.push_back(term_lit(tm, is_bool(tm, x) ? tm->make_iff(x, v) : tm->make_equal(x, v)));
    }
  }

  const int* mode_;
  OptionsManager* options_;
  const TermSet* vars_;
  const hsh::HashSet<const Symbol*>* symbols_;
  const std::vector<TransitionSystem::StateVar>* statevars_;
};

}  // namespace

void Environment::install_witness_builder(ProverState* s) {
  PropertyWitnessBuilder* b = nullptr;
  if (s->options.varnic().abstract_cex) {
    b = new AbstractWitnessBuilder(s->predicates());
  } else {
    b = new VisibleVarsWitnessBuilder(&s->mode, &s->options, &s->model.visible_vars(), &s->model.visible_ufs(),
                                      &s->model.statevars());
  }
  s->add_witness_builder(b, true);
}

std::vector<const Term_*> Environment::witness() {
  ProverState* s = checked_state();
  s->witness_lits.clear();
  s->loopback = -1;
  try {
    // A failed witness leaves the result property at -1: without the
    // decided property there is nothing to translate.
    if (is_undef(s->result) || s->prover == nullptr || s->result_property < 0) {
      throw Prover::error("prover status is undef", -1);
    }
    const std::size_t index = static_cast<std::size_t>(s->result_property);
    const bool holds = s->result == l_True;
    if (holds) {
      if (!s->prover->get_final_invariant(&s->witness_lits)) {
        throw Prover::error("error retrieving witness", -1);
      }
      if (s->properties()[index].kind == Property::KIND_INVAR && s->options.ic3core().reduce_inv != 0) {
        InvariantReducer reducer(s, &s->options, &s->logger);
        if (!reducer.reduce(static_cast<int>(index), s->witness_lits)) {
          throw Prover::error("error in reducing invariant", -1);
        }
      }
    } else {
      s->loopback = s->prover->get_counterexample_trace(&s->witness_lits);
      if (s->loopback == -2) {
        s->loopback = -1;
        throw Prover::error("error computing counterexample trace", -1);
      }
    }
    const Property::Status status = holds ? Property::STATUS_TRUE : Property::STATUS_FALSE;
    // The witness is checked in the prover's model, before the builders
    // undo the transformations (a reset state, a property variable, a
    // functional encoding, constants for if-then-else terms): translated,
    // it no longer fits the formulas the transformations left.
    if (s->options.ic3core().debug_check_witness) {
      check_witness(s->logger, s, &s->options, index, status, s->witness_lits, s->loopback);
    }
    s->set_witness(index, status, s->witness_lits, s->loopback);
  } catch (const Exception& e) {
    s->result_property = -1;
    throw Prover::error(e.get_msg(), -1);
  }
  TermManager* tm = s->term_manager();
  std::vector<const Term_*> out;
  for (const std::vector<TheoryLit>& group : s->witness_lits) {
    for (TheoryLit l : group) {
      out.push_back(lit_term(tm, l));
    }
    out.push_back(nullptr);
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace zolt::ic3
