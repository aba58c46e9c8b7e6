// CTIGAR: predicates of the initial states and the property, predecessor
// states read off models as full assignments, lifted on a solver of their
// own and abstracted to the predicates they decide; obligations carrying
// the concrete cube and the failures met on their chain; refinement of a
// cube, or of a counterexample backwards, by interpolation.

#include "ic3/provers/ctigar.h"
#include "ic3/provers/ic3smtabs.h"

#include "ic3/model/cexutils.h"
#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/abstraction/smtabsrefiner.h"
#include "ic3/abstraction/smtabstractor.h"
#include "ic3/provers/smtgeneralizer.h"
#include "smt/api/environment.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

// Peels nested negations, so that a formula and its negation share a single predicate entry; the
// sign is chosen again when a cube literal is made. For instance, not (not (x <= 3)) yields x <=
// 3.
const Term_* strip(TermManager* tm, const Term_* t) {
  while (t->get_symbol() == tm->get_not_symbol()) {
    t = t->get_child(0);
  }
  return t;
}

// The constants true and false count as connectives too: on its own, neither tells states apart as
// a predicate.
bool is_connective(TermManager* tm, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s == tm->get_and_symbol() || s == tm->get_or_symbol() || s == tm->get_not_symbol() ||
         s == tm->get_iff_symbol() || s == tm->get_true_symbol() || s == tm->get_false_symbol();
}

// The sort has to come first, since std::unique drops just those duplicates that stand next to
// each other.
void sort_unique(Cube& c) {
  std::sort(c.begin(), c.end(), cube_lt);
  c.erase(std::unique(c.begin(), c.end()), c.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Predicates

void CTIGARInitializer::insert(const Term_* p) {
  // The set decides membership and the list keeps the order of insertion, which is the order in
  // which extract_abstract_cube tries the predicates.
  if (pred_set_.insert(p).second) {
    pred_list_.push_back(p);
  }
}

// Unlike insert, this counts what it adds. Terms that differ from a known predicate by negation
// alone are dropped, so refinement may hand in the same conjuncts repeatedly without the count
// drifting from the set.
void CTIGARInitializer::add_predicates(const std::vector<const Term_*>& preds) {
  TermManager* tm = state->model->term_manager();
  for (const Term_* p : preds) {
    const Term_* a = strip(tm, p);
    if (pred_set_.count(a) == 0) {
      insert(a);
      ++num_predicates_;
    }
  }
}

void CTIGARInitializer::init(IC3State* s) {
  ModelManager* mm = s->model;
  TermManager* tm = mm->term_manager();
  const std::size_t index = static_cast<std::size_t>(s->prop_idx);
  if (mm->properties()[index].kind == Property::KIND_LIVE) {
    throw Prover::error("liveness not yet supported by CTIGAR", -1);
  }
  // The initial states and the property of the caller's model give the
  // first predicates; a Boolean combination (which no solver takes as an
  // assumption) gives its atoms instead.
  for (const Term_* f : {mm->init_formula(), mm->properties()[index].formula}) {
    const Term_* a = strip(tm, f);
    if (!is_connective(tm, a)) {
      insert(a);
    } else {
      hsh::HashSet<const Term_*> atoms;
      PredExtractor extract(tm, &atoms, true);
      TermVisitor<PredExtractor> walk(&extract, true, &tm->get_visit_marks());
      walk.visit(a, true);
      // The hash set gives no dependable order. Sorting by term_lt fixes the order in which the
      // atoms enter the predicate list, and with it the order of later extraction.
      std::vector<const Term_*> sorted(atoms.begin(), atoms.end());
      std::sort(sorted.begin(), sorted.end(), term_lt);
      for (const Term_* t : sorted) {
        insert(t);
      }
    }
  }
  // This comes after the loop above, so the first predicates are drawn from the formulas as they
  // stood when init was called.
  if (!mm->is_functional()) {
    mm->make_functional();
  }
  const CTIGAROptions& o = s->options->ctigar();
  if (o.refine_add_extra_preds) {
    SmtAbstractor abstractor(mm, true);
    SmtAbsRefiner refiner(&abstractor, s->options);
    refiner.initialize(mm->properties()[index].formula);
    const std::vector<const Term_*>& preds = refiner.get_initial_predicates();
    std::size_t n = preds.size();
    // Zero means no limit, and a negative limit is clamped to none at all. With 12 predicates, a
    // limit of 5 takes the first 5, 0 takes all 12 and -1 takes 0.
    if (o.max_init_preds != 0) {
      n = std::min(n, static_cast<std::size_t>(std::max(0, o.max_init_preds)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      insert(preds[i]);
    }
  }
  // insert does not count, so the total is taken from the set once here; from then on
  // add_predicates keeps it up to date.
  num_predicates_ = static_cast<int>(pred_set_.size());
  IC3SatInitializer::init(s);
}

// ---------------------------------------------------------------------------
// Extraction and lifting

bool CTIGARModelExtractor::operator()(int, Cube* state_out, Cube* inputs_out) {
  IC3SatSolver* solver = state->solver.get();
  ModelManager* mm = state->model;
  // The model must be built before any value is read. A variable without a value is left out of
  // its cube, so a cube can be partial.
  solver->build_smt_model();
  auto read = [&](const std::vector<const Term_*>& vars, Cube* out) {
    for (const Term_* v : vars) {
      if (const Term_* x = solver->get_smt_model_value(v)) {
        out->push_back(assignment_lit(mm, v, x));
      }
    }
    std::sort(out->begin(), out->end(), cube_lt);
  };
  read(mm->statevars(), state_out);
  // The values of the function applications of the transitions go with
  // the inputs: a state with its inputs forces its successor only
  // together with them.
  std::vector<const Term_*> init_only;
  std::vector<const Term_*> apps;
  trace_applications(mm, init_only, apps);
  // Applications and inputs are joined before the single read, so the resulting cube is sorted as
  // a whole. The applications collected in init_only are dropped, because they play no part in a
  // transition.
  apps.insert(apps.end(), mm->inputs().begin(), mm->inputs().end());
  read(apps, inputs_out);
  return true;
}

CTIGARModelGeneralizer::~CTIGARModelGeneralizer() = default;

// Starts over with an empty solver, which sheds the target clauses and label variables that
// earlier calls left behind. Both labels belong to the new solver, so literals kept from the old
// one must not be used with it.
void CTIGARModelGeneralizer::reset_solver() {
  num_calls_ = 0;
  ModelManager* mm = state->model;
  lifting_solver_.reset(factory_->new_satsolver(mm, state->options, true, true));
  lift_trans_label_ = mk_tlit(lifting_solver_->new_var());
  lift_bad_label_ = mk_tlit(lifting_solver_->new_var());
  // Under these labels an unsatisfiable answer means that the assumed
  // state and inputs force the target, or a violation of the property.
  lifting_solver_->add_formula(mm->trans_formula(), lift_trans_label_);
  // A property set in the state takes precedence over the model's own formula for the index.
  const Term_* prop = state->cur_property != nullptr
                          ? state->cur_property
                          : mm->properties()[static_cast<std::size_t>(state->prop_idx)].formula;
  lifting_solver_->add_formula(prop, lift_bad_label_);
}

// Turns the concrete cube into a substitution and applies it to each predicate. One that folds to
// true or false gives a literal of that sign; one that still depends on an unassigned variable is
// left out. With x = 3 and not b, x <= 5 becomes 3 <= 5 and gives a positive literal, b gives a
// negative one, and y <= 0 gives none.
void CTIGARModelGeneralizer::extract_abstract_cube(const Cube& concrete, Cube* abstract_out) {
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  TermManager::TermMap map;
  for (TheoryLit l : concrete) {
    const Term_* t = tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
    // The variable may stand on either side of the equality, so the side that is a state variable
    // becomes the key and the other its value. Literals that are not equalities are Boolean: a
    // negated one maps its atom to false, a plain one maps it to true.
    if (tm->is_equality(t->get_symbol())) {
      if (mm->is_statevar(t->get_child(0))) {
        map[t->get_child(0)] = t->get_child(1);
      } else {
        map[t->get_child(1)] = t->get_child(0);
      }
    } else if (t->get_symbol() == tm->get_not_symbol()) {
      map[t->get_child(0)] = tm->get_false_term();
    } else {
      map[t] = tm->get_true_term();
    }
  }
  abstract_out->clear();
  for (const Term_* p : initializer_->predicates()) {
    const Term_* v = tm->substitute(p, map, tm->get_visit_marks(), false);
    if (v == tm->get_true_term()) {
      abstract_out->push_back(mk_tlit(p));
    } else if (v == tm->get_false_term()) {
      abstract_out->push_back(mk_tlit(p, true));
    }
  }
  std::sort(abstract_out->begin(), abstract_out->end(), cube_lt);
}

// Shrinks a state in two rounds. First the concrete literals that force the target are picked from
// an unsat core, then their abstraction is tested against the same target. A null target asks for
// a violation of the property instead of a step into a cube. For a step, the lifted cube is also
// left with the obligation manager whenever the abstraction proves too weak.
void CTIGARModelGeneralizer::operator()(int k, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) {
  CpuTimer timer(state->generalize_model_time);
  if (lifting_solver_ == nullptr) {
    reset_solver();
  } else if (num_calls_++ > 10) {
    reset_solver();
  }
  IC3SatSolver* solver = lifting_solver_.get();
  assumptions_.clear();
  TheoryLit b = tlit_Undef;
  if (target != nullptr) {
    // A target {p, q} becomes the clause (not p or not q or not b). With b assumed, the step must
    // end outside the target, so an unsatisfiable answer means that the assumed literals force it.
    // The assumption vector merely serves as a buffer for the clause and is cleared afterwards.
    for (TheoryLit l : *target) {
      assumptions_.push_back(tlit_neg(l));
    }
    b = mk_tlit(solver->new_var());
    assumptions_.push_back(tlit_neg(b));
    solver->add_clause(assumptions_);
    assumptions_.clear();
    assumptions_.push_back(b);
    assumptions_.push_back(lift_trans_label_);
  } else {
    assumptions_.push_back(lift_bad_label_);
  }
  assumptions_.insert(assumptions_.end(), inputs.begin(), inputs.end());
  // The first n assumptions are the labels and the inputs. Later queries cut the vector back to n
  // and append another cube, so all of them are asked under the same conditions.
  const std::size_t n = assumptions_.size();
  assumptions_.insert(assumptions_.end(), st.begin(), st.end());
  core_.clear();
  Cube lifted;
  // A state that does not force its target by itself (a value the model
  // chose that no literal records) is kept whole.
  if (state->options->ctigar().use_lifting && !solver->solve(assumptions_)) {
    solver->get_unsat_core(core_);
    // The core holds the negations of the assumptions it used, hence the lookup by tlit_neg.
    // Walking st rather than the core keeps the order of the cube and leaves out labels and
    // inputs.
    for (TheoryLit l : st) {
      if (core_.count(tlit_neg(l)) != 0) {
        lifted.push_back(l);
      }
    }
  } else {
    lifted = st;
  }
  Cube abstract;
  extract_abstract_cube(lifted, &abstract);
  if (target == nullptr) {
    // A bad cube must be bad in every state: an abstraction that the
    // property does not refute takes the lifted literals it needs, which
    // always suffice; the abstract ones come first, to be kept first.
    assumptions_.resize(n);
    assumptions_.insert(assumptions_.end(), abstract.begin(), abstract.end());
    const bool weak = solver->solve(assumptions_);
    if (weak) {
      assumptions_.insert(assumptions_.end(), lifted.begin(), lifted.end());
      solver->solve(assumptions_);
    }
    solver->get_unsat_core(core_);
    out->clear();
    for (const Cube* part : {&abstract, &lifted}) {
      for (TheoryLit l : *part) {
        // Unless the abstraction was weak, the lifted literals were not assumed in the last query
        // and must not be taken. If it was weak, a literal may occur in both parts, and
        // sort_unique removes the repeat.
        if (core_.count(tlit_neg(l)) != 0 && (weak || part == &abstract)) {
          out->push_back(l);
        }
      }
    }
    sort_unique(*out);
    // No label b was made for a bad cube, so there is no target clause to retire, and the pending
    // concrete cube is left as it was.
    return;
  }
  // Set ahead of the test: if the abstract cube does not force the target, the next obligation
  // needs the concrete cube to tell a real predecessor from one that the abstraction let in.
  po_manager_->set_concrete_cube(&lifted);
  assumptions_.resize(n);
  assumptions_.insert(assumptions_.end(), abstract.begin(), abstract.end());
  if (solver->solve(assumptions_)) {
    *out = std::move(abstract);
    ++num_lifting_failures_;
  } else {
    solver->get_unsat_core(core_);
    out->clear();
    for (TheoryLit l : abstract) {
      if (core_.count(tlit_neg(l)) != 0) {
        out->push_back(l);
      }
    }
    // Here the abstract cube forces the target by itself, so its states are real predecessors and
    // no concrete cube need go with it.
    po_manager_->set_concrete_cube(nullptr);
    ++num_lifting_successes_;
  }
  // The unit clause satisfies the target clause for good. It has to follow the last query that
  // assumes b, as any later one would be trivially unsatisfiable.
  solver->add_clause(tlit_neg(b));
  // Below the initial frame an abstract cube must miss the initial
  // states, or its blocked clause would exclude some of them: the lifted
  // concrete cube, whose states reach the target, stands in then.
  if (k > 0 && state->is_initial(*out)) {
    *out = lifted;
    po_manager_->set_concrete_cube(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Obligations

ProofObligation* CTIGARProofObligationManager::operator()(const Cube* cube, int frame, int serial,
                                                          ProofObligation* next) {
  // An obligation without a successor starts a chain, so a cube or failure count left from an
  // earlier chain must not leak into it.
  if (next == nullptr) {
    pending_concrete_.clear();
    pending_count_ = 0;
  }
  Cube concrete;
  // The swap empties the pending cube, so it goes with one obligation and not with the next as
  // well. The failure count stays pending until it is set again.
  concrete.swap(pending_concrete_);
  auto* po = new CTIGARProofObligation(cube, frame, serial, std::move(concrete), pending_count_);
  po->next = next;
  return po;
}

void CTIGARProofObligationManager::set_concrete_cube(const Cube* c) {
  if (c == nullptr) {
    pending_concrete_.clear();
  } else {
    pending_concrete_ = *c;
  }
}

void CTIGARProofObligationManager::set_info(const Cube* c, int count) {
  pending_count_ = count;
  set_concrete_cube(c);
}

// Tries the concrete cube behind an obligation. If that cube has a predecessor too, the outputs
// are overwritten with it and the count stays. If it has none, the abstraction alone is to blame:
// the failure is counted and, past the threshold, the answer is l_True with the refined cube in
// st. On l_False, st is kept as the concrete cube for the next obligation.
lbool CTIGARProofObligationManager::operator()(const ProofObligation* po, int k, Cube* st, Cube* inputs, Cube* target) {
  const auto* cpo = dynamic_cast<const CTIGARProofObligation*>(po);
  int c = cpo != nullptr ? cpo->caf_count : 0;
  if (cpo != nullptr && !cpo->concrete_cube.empty() &&
      try_concrete_consecution(&cpo->concrete_cube, k, st, inputs, target)) {
    ++num_caf_;
    const int t = state->options->ctigar().refine_caf_threshold;
    // Zero switches this refinement off. With a threshold of 3, an obligation that carries 2
    // failures passes on 3, while one that carries 3 is refined because 4 exceeds 3.
    if (t != 0 && c + 1 > t) {
      const Cube concrete = cpo->concrete_cube;
      refine_cube(k, *cpo->cube, concrete, st);
      // The count is passed on unraised, since the refinement has dealt with this failure.
      set_info(&concrete, c);
      return l_True;
    }
    ++c;
  }
  set_info(st, c);
  return l_False;
}

// Reloads the pending fields from an existing obligation, so that one made next, if it has a
// successor, carries on the same concrete cube and count.
void CTIGARProofObligationManager::operator()(const ProofObligation* po, int) {
  const auto* cpo = dynamic_cast<const CTIGARProofObligation*>(po);
  if (cpo == nullptr) {
    return;
  }
  set_info(cpo->concrete_cube.empty() ? nullptr : &cpo->concrete_cube, cpo->caf_count);
}

// Asks whether the concrete cube can be entered in one step from frame k - 1, starting outside the
// cube. Returns true if it cannot. The outputs are written just when a predecessor exists, so on
// true the caller's values survive.
bool CTIGARProofObligationManager::try_concrete_consecution(const Cube* concrete, int k, Cube* state_out,
                                                            Cube* inputs_out, Cube* target_out) {
  std::vector<TheoryLit>& as = state->assumptions;
  as.clear();
  as.push_back(tlit_neg(state->bad_label));
  // Step 1 starts from the initial states, so the label is assumed positively there and switched
  // off for other k.
  as.push_back(k == 1 ? state->init_label : tlit_neg(state->init_label));
  as.push_back(state->trans_label);
  // A cube blocked at a frame is blocked at the lower ones too, so frame k - 1 is described by the
  // labels from k - 1 upwards. For k = 3 and five labels, 0 and 1 are off while 2, 3 and 4 are on.
  for (std::size_t i = 0; i < state->frame_labels.size(); ++i) {
    const TheoryLit lbl = state->frame_labels[i];
    as.push_back(static_cast<int>(i) < k - 1 ? tlit_neg(lbl) : lbl);
  }
  Cube copy = *concrete;
  std::sort(copy.begin(), copy.end(), cube_lt);
  Cube primed;
  for (TheoryLit l : copy) {
    primed.push_back(mk_tlit(state->model->next(tlit_atom(l)), tlit_negated(l)));
  }
  as.insert(as.end(), primed.begin(), primed.end());
  // The clause that keeps the start state outside the cube is needed for this query alone. It
  // hangs on the fresh variable v, and the unit clause at the end retires it.
  const TheoryLit v = mk_tlit(state->solver->new_var());
  state->add_cube_as_clause(copy, tlit_neg(v));
  ++state->num_temp_vars;
  as.push_back(v);
  const bool sat = state->solve(as, false);
  if (sat) {
    // The state is read off the model before the solver is changed again by retiring v.
    state_out->clear();
    inputs_out->clear();
    (*extractor_)(k - 1, state_out, inputs_out);
    *target_out = primed;
  }
  state->solver->add_clause(tlit_neg(v));
  return !sat;
}

// Strengthens the abstract cube with the conjuncts of an interpolant. These hold in all states of
// the concrete cube, so the result still covers it while shutting out the states that made
// consecution fail.
void CTIGARProofObligationManager::refine_cube(int k, const Cube& abstract, const Cube& concrete, Cube* out) {
  std::vector<const Term_*> preds;
  std::vector<const Term_*> extra;
  cex_handler_->refine_step(abstract, &concrete, k, &preds, &extra);
  TermManager* tm = state->model->term_manager();
  const bool temp = state->temp_open;
  if (temp) {
    state->solver->end_temp_clauses();
  }
  *out = abstract;
  for (const Term_* p : preds) {
    out->push_back(term_lit(tm, p));
  }
  // Reopened just if a section was open on entry, so the caller's pairing of begin and end stays
  // intact.
  if (temp) {
    state->solver->begin_temp_clauses();
  }
  // The new predicates join the shared set as well, so later abstractions can decide them and do
  // not fail again for want of the same facts.
  initializer_->add_predicates(preds);
  initializer_->add_predicates(extra);
  sort_unique(*out);
  // The refined cube is blocked wherever the concrete one is; it must
  // miss the initial states like every blocked cube.
  if (state->is_initial(*out)) {
    *out = concrete;
    sort_unique(*out);
  }
}

// ---------------------------------------------------------------------------
// Refinement

bool CTIGARCexHandler::refine_step(const Cube&, const Cube* concrete, int k, std::vector<const Term_*>* preds_out,
                                   std::vector<const Term_*>* extra_out) {
  // Repeats the concrete consecution query in an interpolating environment and splits the
  // interpolant into predicates. Returns false, with nothing added to the outputs, if the query is
  // not unsatisfiable. The two output pointers may name the same vector.
  CpuTimer timer(refinement_time_);
  ++num_refinements_;
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  SmtGeneralizer gen(mm, state->options);
  gen.begin_compute();
  if (k == 1) {
    gen.add_init();
  } else {
    // The same frame selection as in try_concrete_consecution. The clamp makes k = 0 start at
    // index 0, where a cast of -1 would wrap to a huge one.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, k - 1)); i < state->frames.size(); ++i) {
      for (const FrameCube& f : state->frames[i]) {
        if (f.active) {
          gen.add_frame_cube(f.lits);
        }
      }
    }
  }
  // The start state must lie outside the concrete cube, as in the consecution query. The pointer
  // is read without a test, so a concrete cube is required.
  gen.add_frame_cube(*concrete);
  zolt::Environment* env = gen.environment();
  // The group holds nothing but the concrete cube over the next state; what was asserted before
  // forms the other side. The interpolant therefore follows from the cube and contradicts a step
  // out of the frame.
  const int g = env->new_interpolation_group();
  env->set_interpolation_group(g);
  env->assert_formula(gen.cube2term(*concrete, false, true));
  bool found = false;
  if (env->check() == 0) {
    const Term_* itp = env->get_interpolant({g});
    // The interpolant speaks of the next state: its conjuncts become
    // predicates, and cube literals, over the current one.
    std::vector<const Term_*> stack{itp};
    // Nested conjunctions are flattened, so a and (b and c) gives the three predicates a, b and c.
    // A conjunct that is true says nothing and is skipped.
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      if (t->get_symbol() == tm->get_and_symbol()) {
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
          stack.push_back(t->get_child(i));
        }
      } else if (t != tm->get_true_term()) {
        preds_out->push_back(mm->cur(t));
      }
    }
    if (extra_out != nullptr && state->options->ctigar().refine_add_extra_preds) {
      hsh::HashSet<const Term_*> atoms;
      PredExtractor extract(tm, &atoms, true);
      TermVisitor<PredExtractor> walk(&extract, true, &tm->get_visit_marks());
      walk.visit(itp, true);
      for (const Term_* a : atoms) {
        extra_out->push_back(mm->cur(a));
      }
      // If both outputs are the same vector, the sort below covers it. Atoms that repeat a
      // conjunct do no harm, as add_predicates ignores known terms.
      if (extra_out != preds_out) {
        std::sort(extra_out->begin(), extra_out->end(), term_lt);
      }
    }
    std::sort(preds_out->begin(), preds_out->end(), term_lt);
    found = true;
  }
  gen.end_compute();
  return found;
}

// Returns true if the counterexample stands and false if predicates were added. In the latter case
// the queue is emptied, because its obligations were built over the smaller predicate set. The
// queue must not be empty on entry, as its top is read first.
bool CTIGARCexHandler::operator()(ProofObligationQueue& queue) {
  if (!refine_abstraction(queue.top())) {
    return true;
  }
  while (!queue.empty()) {
    queue.pop();
  }
  return false;
}

bool CTIGARCexHandler::refine_abstraction(const ProofObligation* top) {
  const auto* t = dynamic_cast<const CTIGARProofObligation*>(top);
  if (t == nullptr) {
    return false;
  }
  int a = t->caf_count;
  const int m = state->options->ctigar().refine_max_steps;
  // A count of zero means that no concrete cube on the chain contradicted its abstraction, so
  // there is nothing to refine. A negative step limit turns this refinement off, and zero leaves
  // it unlimited.
  if (a <= 0 || m < 0) {
    return false;
  }
  bool refined = false;
  int i = 0;
  // Walks from the top towards the bad state, where the failure counts fall. A drop marks an
  // obligation whose concrete cube had no predecessor although its abstract one did. Counts 2, 2,
  // 1, 1, 0 lead to two refinements, at the first 1 and at the 0; with a limit of 1 the walk ends
  // after the first.
  for (const ProofObligation* o = top->next; o != nullptr && a > 0 && (m == 0 || i < m); o = o->next) {
    const auto* co = dynamic_cast<const CTIGARProofObligation*>(o);
    if (co == nullptr || co->caf_count >= a) {
      continue;
    }
    std::vector<const Term_*> preds;
    // One vector takes both the conjuncts and the extra atoms, since no cube is rebuilt here and
    // all of them just become predicates.
    refine_step(*co->cube, &co->concrete_cube, co->frame, &preds, &preds);
    initializer_->add_predicates(preds);
    a = co->caf_count;
    ++i;
    refined = true;
  }
  return refined;
}

// ---------------------------------------------------------------------------
// The prover

namespace {

// Turns an unknown solver name into an error while the prover is being constructed, so no
// component is left with a null factory.
IC3SolverFactory* factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  }
  return f;
}

}  // namespace

// Members are initialised in the order of their declaration, so factory_ must be declared before
// the components that receive it. The components refer to one another, so the links are set in the
// body once all of them exist, and before prove can use them.
CTIGAR::CTIGAR(Logger& logger, ModelManager* model, OptionsManager* options)
    : model_(model),
      factory_(factory_of(*options)),
      initializer_(factory_),
      model_generalizer_(factory_),
      cex_handler_(factory_),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, nullptr, &po_manager_, nullptr, nullptr) {
  model_generalizer_.set_links(&po_manager_, &initializer_);
  po_manager_.set_links(&extractor_, &cex_handler_, &initializer_);
  cex_handler_.set_initializer(&initializer_);
}

CTIGAR::~CTIGAR() = default;

lbool CTIGAR::prove(int index) {
  const lbool res = core_.prove(index);
  if (res == l_False) {
    // The chain is of abstract cubes: the verdict stands only on a trace
    // that replays to a violation.
    CubeList trace;
    core_.get_counterexample_trace(&trace);
    // The replay is against the property formula of the model, not against the abstraction.
    // Answers other than l_False are passed on without this check.
    if (!trace_replays(model_, core_.get_state().options, trace,
                       model_->properties()[static_cast<std::size_t>(index)].formula)) {
      throw Prover::error("counterexample trace does not replay", -1);
    }
  }
  return res;
}

int CTIGAR::get_counterexample_trace(Trace* out) {
  // Emptied first, so that a vector used for an earlier trace does not keep its old cubes in front
  // of the new ones.
  out->clear();
  return core_.get_counterexample_trace(out);
}

Prover::Stats CTIGAR::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_predicates", initializer_.num_predicates());
  add_stat(out, "num_refinements", cex_handler_.num_refinements());
  add_stat(out, "refinement_time", cex_handler_.refinement_time());
  // These two counters cover cubes lifted against a target; bad cubes return before either is
  // touched.
  add_stat(out, "num_lifting_abstraction_successes", model_generalizer_.num_lifting_successes());
  add_stat(out, "num_lifting_abstraction_failures", model_generalizer_.num_lifting_failures());
  add_stat(out, "num_consecution_abstraction_failures", po_manager_.num_caf());
  return out;
}

}  // namespace zolt::ic3
