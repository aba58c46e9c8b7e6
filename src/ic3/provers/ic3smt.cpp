// The SMT IC3 prover: atoms of the model registered with the IC3 solver,
// cubes of atoms read off its models, predecessors widened by pre-images,
// blocked cubes widened by interpolants once the IC3 solver confirms them,
// semantic subsumption against a frame, counterexamples with the theory
// values of an unrolled solver, and the prover around the core.

#include "ic3/provers/ic3smt.h"

#include "ic3/model/cexutils.h"
#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "kit/Assert.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>

namespace zolt::ic3 {

// Lets callers skip the theory steps: when it holds, predecessors are not widened by pre-images
// and blocked cubes are not widened by interpolants. Types are compared by pointer. A model
// without state variables counts as Boolean.
bool all_boolean_state(const ModelManager* model) {
  const Type* b = model->term_manager()->get_bool_type();
  for (const Term_* v : model->statevars()) {
    if (v->get_symbol()->get_output_type() != b) {
      return false;
    }
  }
  return true;
}

namespace {

// A sorted cube without repeated literals.
void normalize(Cube& cube) {
  // The sort must come first, because std::unique drops only neighbouring equal literals.
  std::sort(cube.begin(), cube.end(), cube_lt);
  cube.erase(std::unique(cube.begin(), cube.end()), cube.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Atoms

int PredExtractor::visit(const Term_* t, bool pre) {
  // Atoms are gathered on the way down only, so the second call for the same term adds nothing.
  if (!pre) {
    return 2;
  }
  const Symbol* s = t->get_symbol();
  // An atom is a Boolean term that is neither a constant nor one of the connectives listed here.
  // From (x <= 3 and not p) the walk takes x <= 3, and takes p only with with_bool_vars_, since p
  // has no arguments.
  if (s->get_output_type() == tm_->get_bool_type() && s != tm_->get_true_symbol() && s != tm_->get_false_symbol() &&
      s != tm_->get_and_symbol() && s != tm_->get_or_symbol() && s != tm_->get_not_symbol() &&
      s != tm_->get_iff_symbol() && (with_bool_vars_ || t->get_arity() > 0)) {
    out_->insert(t);
  }
  return 2;
}

void IC3SmtInitializer::init(IC3State* s) {
  // Term if-then-else would hide atoms inside terms.
  s->model->remove_ites();
  setup_live_property(s->model, s->options, s->prop_idx);
  IC3SatInitializer::init(s);
}

// Makes the k-liveness record of a live property, once per property of the model; other kinds are
// left alone. IC3SmtLiveHandler::init later copies this record, so it has to exist by then.
void setup_live_property(ModelManager* mm, OptionsManager* opts, int index) {
  const std::size_t i = static_cast<std::size_t>(index);
  if (mm->properties()[i].kind != Property::KIND_LIVE) {
    return;
  }
  const bool kzeno = mm->kzeno_time_var() != nullptr && opts->live().use_kzeno;
  // With a negative frequency increment_kzeno opens no phase, and phases are what need the scaled
  // bound. This is why the check below lets a record without bound_var pass in that case.
  const bool never_increment = opts->live().kzeno_increment_frequency < 0;
  const ModelManager::KLiveData rec = mm->get_klive_data(i);
  if (!rec.initialized) {
    mm->setup_klive(i, kzeno, never_increment);
    return;
  }
  // An earlier prove on the same model set the record up; it serves again
  // unless this one needs what that one left out.
  if (kzeno && !never_increment && rec.bound_var == nullptr) {
    throw Prover::error("the k-zeno record of the property has no scaled bound for time-bound increments", -1);
  }
}

// Registers the atoms of the initial, transition and property formulas. Cubes are read only from
// registered atoms, so an atom left out here would be absent from the states the search sees until
// something else registers it.
void IC3SmtInitializer::operator()() {
  IC3SatInitializer::operator()();
  ModelManager* mm = state->model;
  hsh::HashSet<const Term_*> found;
  PredExtractor extract(mm->term_manager(), &found, true);
  // One walk object, its marks kept across the three formulas, so that a
  // shared subterm is visited once.
  std::vector<bool> marks;
  TermVisitor<PredExtractor> walk(&extract, true, &marks);
  walk.visit(mm->init_formula(), false);
  walk.visit(mm->trans_formula(), false);
  walk.visit(mm->properties()[static_cast<std::size_t>(state->prop_idx)].formula, false);
  add_atoms(found);
}

// The sign of a literal is dropped: x <= 3 and its negation give one atom. atom_set_ keeps
// atom_list_ free of repeats while the list keeps the order of registration, which is the order
// the model extractor follows.
void IC3SmtInitializer::add_atoms(const Cube& lits) {
  for (TheoryLit l : lits) {
    const Term_* atom = tlit_atom(l);
    if (atom_set_.insert(atom).second) {
      atom_list_.push_back(atom);
    }
    // Asked for atoms already in the set as well, so after this call every atom of the argument
    // has had its solver variable requested.
    state->solver->ensure_var(atom);
  }
}

// Terms are registered in the order given; the hash-set overload sorts first.
void IC3SmtInitializer::add_atoms(const std::vector<const Term_*>& terms) {
  Cube lits;
  lits.reserve(terms.size());
  for (const Term_* t : terms) {
    lits.push_back(term_lit(state->model->term_manager(), t));
  }
  add_atoms(lits);
}

void IC3SmtInitializer::add_atoms(const hsh::HashSet<const Term_*>& terms) {
  Cube lits;
  lits.reserve(terms.size());
  for (const Term_* t : terms) {
    lits.push_back(term_lit(state->model->term_manager(), t));
  }
  // A hash set has no order to rely on, so the literals are sorted before they are registered.
  // Otherwise the order of atoms and of solver variables would follow the hashing.
  std::sort(lits.begin(), lits.end(), cube_lt);
  add_atoms(lits);
}

// ---------------------------------------------------------------------------
// Model extraction

bool IC3SmtModelExtractor::is_state(const Term_* atom) {
  // An atom counts as part of the state only if it passes both tests; the extractor puts any other
  // atom among the inputs.
  ModelManager* mm = state->model;
  return mm->is_state_predicate(atom, true) && !mm->is_input_predicate(atom);
}

// Reads the solver's current model into two cubes over the registered atoms. Literals are appended
// to what the outputs already hold, and the sorting below then covers the whole cube.
bool IC3SmtModelExtractor::operator()(int, Cube* state_out, Cube* inputs_out) {
  IC3SatSolver* solver = state->solver.get();
  for (const Term_* atom : initializer_->atoms()) {
    // An atom the model leaves undefined goes into neither cube, so a cube may be partial and
    // stand for several states.
    const lbool value = solver->get_model_value(mk_tlit(atom));
    if (is_undef(value)) {
      continue;
    }
    // The literal is the one true in the model: if x <= 3 is false there, the cube gets its
    // negation.
    const TheoryLit l = mk_tlit(atom, value == l_False);
    (is_state(atom) ? state_out : inputs_out)->push_back(l);
  }
  // Cubes in the cube order whatever the order atoms were met in.
  std::sort(state_out->begin(), state_out->end(), cube_lt);
  std::sort(inputs_out->begin(), inputs_out->end(), cube_lt);
  return true;
}

// ---------------------------------------------------------------------------
// Model generalisation

void IC3SmtModelGeneralizer::init(IC3State* s) {
  IC3SatModelGeneralizer::init(s);
  preimage_ = std::make_unique<SmtPreimage>(s->model, s->options);
}

// Replaces the pre-image object by one built on the model as it now stands. The live handler calls
// this after it has added the encoding's constraints to the model's formulas.
void IC3SmtModelGeneralizer::reset() { preimage_ = std::make_unique<SmtPreimage>(state->model, state->options); }

// Widens a state into a cube of predecessors in two stages: the base class first drops literals an
// unsatisfiable core does not need, then the pre-image of the target replaces the rest by a cube
// over theory atoms. Bad states, which have no target, get the first stage only.
void IC3SmtModelGeneralizer::operator()(int k, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) {
  if (target == nullptr) {
    // A bad state: the unsatisfiable core of the property's negation.
    IC3SatModelGeneralizer::operator()(k, st, inputs, nullptr, out);
  } else {
    Cube full;
    IC3SatModelGeneralizer::operator()(k, st, inputs, target, &full);
    // The clock starts after the core shrinking, so the time added below is that of the pre-image
    // stage alone.
    const double start = get_cpu_time_sec();
    if (all_boolean_state(state->model)) {
      *out = std::move(full);
    } else {
      ++num_preimages_;
      if (next_constraints_.empty()) {
        (*preimage_)(full, inputs, *target, out);
      } else {
        // The step's literals with the next-state constraints the main
        // solver holds for good: the projection keeps to them as that
        // solver does.
        Cube step = inputs;
        // Each constraint joins the step as a positive literal, next to the inputs.
        for (const Term_* c : next_constraints_) step.push_back(mk_tlit(c));
        (*preimage_)(full, step, *target, out);
      }
      // The pre-image cube is sorted and freed of repeats here, so that later steps get it in the
      // common cube order.
      normalize(*out);
      preimage_time_ += get_cpu_time_sec() - start;
    }
    state->generalize_model_time += get_cpu_time_sec() - start;
  }
  IC3_LOG_DEBUG(state->logger, "preimage: " << outcube(state->model, *out));
  // A pre-image can hold atoms that occur nowhere in the model. They need a solver variable before
  // the cube is used in a query, and must be registered to show up in later extracted states.
  initializer_->add_atoms(*out);
}

// ---------------------------------------------------------------------------
// Cube generalisation

void IC3SmtCubeGeneralizer::init(IC3State* s) {
  IC3CubeGeneralizer::init(s);
  // When widening is disabled generalizer_ stays null; operator() here and encode_l2s both test
  // for that.
  if (enabled_) {
    generalizer_ = std::make_unique<SmtGeneralizer>(s->model, s->options);
  }
}

// Whether g may be blocked at frame k in place of the original cube. It must speak of
// current-state atoms only, must not meet the initial states, and must have no predecessor in
// frame k - 1. The last is a query of that frame, the transition relation and g in the next state,
// which has to be unsatisfiable.
bool IC3SmtCubeGeneralizer::confirmed(const Cube& g, int k) {
  ModelManager* mm = state->model;
  for (TheoryLit l : g) {
    if (!mm->is_state_predicate(tlit_atom(l), false)) {
      return false;
    }
  }
  // A cube that meets the initial states can never be blocked, so it is turned down before the
  // step query is built.
  if (state->is_initial(g)) {
    return false;
  }
  std::vector<TheoryLit>& as = state->assumptions;
  as.clear();
  as.push_back(tlit_neg(state->bad_label));
  // For k = 1 the preceding frame is the set of initial states, so their label is switched on; for
  // larger k it is switched off.
  as.push_back(k == 1 ? state->init_label : tlit_neg(state->init_label));
  as.push_back(state->trans_label);
  for (std::size_t m = 0; m < state->frame_labels.size(); ++m) {
    const TheoryLit lbl = state->frame_labels[m];
    // A cube blocked at a frame is also blocked at the lower ones, so frame k - 1 consists of the
    // clauses stored at k - 1 and above. With k = 3 and five labels, 0 and 1 are off while 2, 3
    // and 4 are on.
    as.push_back(static_cast<int>(m) < k - 1 ? tlit_neg(lbl) : lbl);
  }
  for (TheoryLit l : g) {
    // Moves the literal to the next state: the atom is replaced by its next-state form and the
    // sign is kept.
    as.push_back(mk_tlit(mm->next(tlit_atom(l)), tlit_negated(l)));
  }
  return !state->solve(as, false);
}

// Tries to replace a blocked cube by a wider one computed by the SMT generalizer. The cube changes
// only in the last line, after confirmation; on every earlier return it is as the caller passed
// it. k is never changed.
void IC3SmtCubeGeneralizer::operator()(Cube& cube, int& k) {
  if (!enabled_ || generalizer_ == nullptr || all_boolean_state(state->model)) {
    return;
  }
  CpuTimer timer(generalization_time_);
  generalizer_->begin_compute();
  Cube g;
  bool ok;
  try {
    // The generalizer is given the same preceding frame that confirmed() switches on by labels:
    // the initial states for k = 1, otherwise the active cubes of frames k - 1 and up.
    if (k == 1) {
      generalizer_->add_init();
    } else {
      for (std::size_t i = static_cast<std::size_t>(k - 1); i < state->frames.size(); ++i) {
        for (const FrameCube& f : state->frames[i]) {
          if (f.active) {
            generalizer_->add_frame_cube(f.lits);
          }
        }
      }
    }
    ok = generalizer_->compute(cube, g);
  } catch (...) {
    // begin_compute and end_compute must pair up, so the computation is closed before the
    // exception goes on to the caller.
    generalizer_->end_compute();
    throw;
  }
  generalizer_->end_compute();
  if (!ok) {
    return;
  }
  normalize(g);
  // The atoms of g are new to the IC3 solver until registered; the check
  // then asks the solver that decides what is blocked.
  initializer_->add_atoms(g);
  // A refused candidate costs only time: its atoms stay registered, but the cube is kept.
  if (!confirmed(g, k)) {
    return;
  }
  ++num_generalizations_;
  cube = std::move(g);
}

// ---------------------------------------------------------------------------
// Semantic subsumption

bool IC3SmtCubeBlocker::operator()(const Cube& cube, int k) {
  // Answers whether frame k already excludes the cube, by asking if the two are jointly
  // unsatisfiable. This finds cubes ruled out by several clauses together. With the option off,
  // the answer is no without a query.
  if (!semsub_) {
    return false;
  }
  std::vector<TheoryLit>& as = state->assumptions;
  as.clear();
  // The question concerns a single state, so the transition relation is switched off, unlike in
  // the step query of confirmed().
  as.push_back(tlit_neg(state->trans_label));
  as.push_back(tlit_neg(state->bad_label));
  as.push_back(k != 0 ? tlit_neg(state->init_label) : state->init_label);
  for (std::size_t i = 0; i < state->frame_labels.size(); ++i) {
    const TheoryLit lbl = state->frame_labels[i];
    // For k = 2 labels 0 and 1 are off and those from 2 on are active. The frame is k itself here,
    // not k - 1.
    as.push_back(static_cast<int>(i) < k ? tlit_neg(lbl) : lbl);
  }
  as.insert(as.end(), cube.begin(), cube.end());
  return !state->solve(as, false);
}

// ---------------------------------------------------------------------------
// Counterexamples

int IC3SmtCexHandler::operator()(CubeList* trace) {
  // Each trace is read from a newly built theory model. Left set from an earlier trace, the flag
  // would make get_cex_state skip the build and ask for values of a model that was not made.
  model_built_ = false;
  return IC3SatCexHandler::operator()(trace);
}

void IC3SmtCexHandler::get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  // The theory model is built at the first state asked for and then serves the other steps of the
  // same trace.
  if (!model_built_) {
    model_built_ = true;
    solver->build_smt_model();
  }
  ModelManager* mm = state->model;
  auto add = [&](const std::vector<const Term_*>& vars) {
    for (const Term_* v : vars) {
      const Term_* timed = un->at_time(v, k);
      if (timed == nullptr) {
        // A variable with no timed copy at step k, or with no value in the model, is left out, so
        // the cube need not mention every variable.
        continue;
      }
      const Term_* value = solver->get_smt_model_value(timed);
      if (value != nullptr) {
        out.push_back(assignment_lit(mm, v, value));
      }
    }
  };
  add(mm->statevars());
  add(mm->inputs());
}

// States and inputs are not told apart here: both calls give the values of the state variables and
// the inputs at step k.
void IC3SmtCexHandler::get_cex_inputs(const Cube&, Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  get_cex_state(un, solver, k, out);
}

// The debugger asks for its solver factory by a fixed name, whatever solver the options choose for
// the search.
IC3SolverFactory* IC3SmtDebugger::get_factory() { return IC3SolverFactory::get("zoltrix"); }

// ---------------------------------------------------------------------------
// Liveness

IC3SmtLiveHandler::IC3SmtLiveHandler() = default;

IC3SmtLiveHandler::~IC3SmtLiveHandler() = default;

// The same condition setup_live_property uses, so the record made there and the increments made
// here agree on whether k-zeno is in use.
bool IC3SmtLiveHandler::use_kzeno() const {
  return state->model->kzeno_time_var() != nullptr && state->options->live().use_kzeno;
}

void IC3SmtLiveHandler::init(IC3State* s) {
  // The base class goes first, because the refiner below is built from its members encoder_ and
  // live_. The rest clears what an earlier prove left: the phase, the multiplier and the gathered
  // predicates and ranking relations.
  IC3SatLiveHandler::init(s);
  first_increment_ = true;
  increment_count_ = 0;
  phase_ = nullptr;
  n_ = 0;
  chain_ = nullptr;
  const std::size_t i = static_cast<std::size_t>(s->prop_idx);
  klive_ = s->model->get_klive_data(i);
  s->model->properties()[i].klive_counter = klive_.counter;
  refiner_.reset();
  rank_rels_.clear();
  l2s_preds_.clear();
  if (s->options->live().mode == 1 && encoder_ != nullptr) {
    refiner_ = std::make_unique<LiveRefiner>(s->logger, s->model, s->options, nullptr, encoder_.get(), live_, false);
  }
}

// Loads the liveness-to-safety encoding for the current predicates and ranking relations into the
// solver, the model and the linked modules. It runs once at the start and again after each
// refinement that enlarges those sets.
void IC3SmtLiveHandler::encode_l2s() {
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  IC3SatSolver* solver = state->solver.get();
  encoder_->encode(l2s_preds_, rank_rels_);
  const Term_* init = encoder_->init_constraint();
  const Term_* trans = encoder_->trans_constraint();
  solver->add_formula(init, state->init_label);
  solver->add_formula(trans, state->trans_label);
  // The unit clause switches the previous property off for good. It must be added before bad_label
  // is overwritten, as the old label is lost after that.
  solver->add_clause(tlit_neg(state->bad_label));
  state->bad_label = mk_tlit(solver->new_var());
  state->cur_property = encoder_->property();
  solver->add_formula(tm->make_not(state->cur_property), state->bad_label);
  // The pre-images and the counterexample traces read the model's
  // formulas: they take the encoding too, so that chains of obligations
  // are paths of the encoded system.
  mm->add_init_constraint(init);
  mm->add_trans_constraint(trans);
  if (model_generalizer_ != nullptr) {
    model_generalizer_->reset();
  }
  if (cube_generalizer_ != nullptr && cube_generalizer_->generalizer() != nullptr) {
    cube_generalizer_->generalizer()->add_constraints(init, trans);
  }
  // The encoding brings in atoms of its own. Unregistered, they would be missing from extracted
  // states, and cubes could not tell apart states that differ in them.
  if (initializer_ != nullptr) {
    hsh::HashSet<const Term_*> atoms;
    PredExtractor extract(tm, &atoms, true);
    std::vector<bool> marks;
    TermVisitor<PredExtractor> walk(&extract, true, &marks);
    walk.visit(init, false);
    walk.visit(trans, false);
    walk.visit(state->cur_property, false);
    initializer_->add_atoms(atoms);
  }
}

// Sets up the property to search for: the first encoding in mode 1, a higher bound in mode 2. It
// also serves as the increment step when a counterexample has turned out not to be a lasso.
void IC3SmtLiveHandler::operator()() {
  if (model_generalizer_ != nullptr) {
    model_generalizer_->reset();
  }
  const int mode = state->options->live().mode;
  if (mode == 1 && encoder_ != nullptr) {
    TermManager* tm = state->model->term_manager();
    // The starting predicates are the theory atoms of the initial formula and the live term; plain
    // Boolean variables are left out by the last argument.
    PredExtractor extract(tm, &l2s_preds_, false);
    TermVisitor<PredExtractor> walk(&extract, true, &tm->get_visit_marks());
    walk.visit(state->model->init_formula(), true);
    walk.visit(live_, true);
    encode_l2s();
  } else if (mode == 2) {
    if (use_kzeno()) {
      increment_kzeno();
    } else {
      increment_klive();
    }
    reported_k_ = k_;
  }
}

// Judges a counterexample of the current safety problem. l_False means a real lasso was found,
// l_True that the problem was changed to exclude this answer and the search may go on, and l_Undef
// that the mode has no handling here. In mode 1 the refiner gives the verdict.
lbool IC3SmtLiveHandler::operator()(const ProofObligation* po) {
  const LivenessOptions& o = state->options->live();
  if (o.mode == 1 && refiner_ != nullptr) {
    CubeList trace;
    // Copies the cubes along the chain of obligations, from po onward through next, since the
    // refiner takes a plain list.
    for (const ProofObligation* p = po; p != nullptr; p = p->next) {
      trace.push_back(*p->cube);
    }
    const lbool r = refiner_->refine(trace, l2s_preds_, rank_rels_);
    if (r == l_True) {
      // The core holds a permanent-clause group open around this call:
      // what follows outlives the temporary clauses.
      for (const Term_* x_ : refiner_->new_predicates()) {
        l2s_preds_.insert(x_);
      }
      if (initializer_ != nullptr) {
        initializer_->add_atoms(refiner_->new_predicates());
      }
      rank_rels_.insert(rank_rels_.end(), refiner_->new_rank_rels().begin(), refiner_->new_rank_rels().end());
      encode_l2s();
    }
    return r;
  }
  if (o.mode != 2) {
    return l_Undef;
  }
  if (check_cex(po->length())) {
    return l_False;
  }
  // A limit of 0 or less means none. With a limit of 5, a spurious counterexample at K = 5 raises
  // this error instead of going on to K = 6.
  if (o.klive_max_k > 0 && k_ >= o.klive_max_k) {
    throw Prover::error("exceeded maximum K for K-liveness: ", ZOLT_IC3_UNKNOWN);
  }
  // chain_ lends the obligations to read_cex_trace during the increment below. The destructor
  // resets it on a throw too, so no pointer to the chain outlives this call.
  struct Chain {
    const ProofObligation*& slot;
    ~Chain() { slot = nullptr; }
  } chain{chain_};
  chain_ = po;
  (*this)();
  return l_True;
}

int IC3SmtLiveHandler::operator()(CubeList* trace) {
  if (state->options->live().mode == 1) {
    return refiner_ != nullptr ? refiner_->counterexample(trace) : -2;
  }
  return IC3SatLiveHandler::operator()(trace);
}

void IC3SmtLiveHandler::add_new_bad(const Term_* bad) {
  ModelManager* mm = state->model;
  // Under k-zeno a bad state counts only while the current phase holds, that is, only with the
  // bound scaled by the current multiplier.
  if (phase_ != nullptr) {
    bad = mm->term_manager()->make_and(phase_, bad);
  }
  if (initializer_ != nullptr) {
    // Cubes read off the solver's models show only registered atoms: a
    // bad state must show the atoms of its condition.
    hsh::HashSet<const Term_*> atoms;
    PredExtractor extract(mm->term_manager(), &atoms, true);
    TermVisitor<PredExtractor> walk(&extract, true);
    walk.visit(bad, true);
    initializer_->add_atoms(atoms);
  }
  IC3SatLiveHandler::add_new_bad(bad);
}

void IC3SmtLiveHandler::add_to_trans(const std::vector<const Term_*>& terms) {
  for (const Term_* t : terms) {
    // Without a label the formula holds in every later query and cannot be switched off.
    state->solver->add_formula(t, tlit_Undef);
  }
}

// Raises the bound by one. With the counter, the live term becomes counter <= K, so the first call
// gives counter <= 1 and makes a state bad once the counter exceeds 1. Without it, the base class
// adds a state variable per bound.
const Term_* IC3SmtLiveHandler::increment_klive() {
  if (!state->options->live().klive_use_counter) {
    return IC3SatLiveHandler::increment_klive();
  }
  if (klive_.counter == nullptr) {
    throw Prover::error("no k-liveness counter for the property", -1);
  }
  TermManager* tm = state->model->term_manager();
  ++k_;
  live_ = tm->make_leq(klive_.counter, tm->make_number(k_));
  state->model->properties()[static_cast<std::size_t>(state->prop_idx)].klive_time = tm->make_number(k_);
  const Term_* bad = tm->make_not(live_);
  add_new_bad(bad);
  // This is the condition before add_new_bad joins the phase to it.
  return bad;
}

// Raises K on every call and, at some calls, also the multiplier n_ of the time bound. A new
// multiplier needs a new phase: a state variable under which the scaled bound is fixed to n_ times
// the bound.
const Term_* IC3SmtLiveHandler::increment_kzeno() {
  const LivenessOptions& o = state->options->live();
  const int freq = o.kzeno_increment_frequency;
  const int inc = o.kzeno_increment;
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  bool new_phase = false;
  if (first_increment_) {
    first_increment_ = false;
    n_ = 1;
    live_ = tm->make_not(klive_.trigger);
    // A first phase for the multiplier 1 when the multiplier may change.
    new_phase = freq >= 0;
  } else if (freq >= 0) {
    bool change = true;
    if (freq > 0) {
      const int c = increment_count_;
      increment_count_ = c + 1;
      // With a frequency of 2 the count runs 0, 1, 2 and the change comes at the third call after
      // the previous one. A frequency of 0 changes the multiplier at each call after the first.
      change = c == freq;
    }
    if (change) {
      increment_count_ = 0;
      if (inc > 0) {
        n_ += QNumber(inc);
        new_phase = true;
      } else {
        QNumber last_time;
        QNumber bound;
        // A counterexample without a violation of the bound, or one whose
        // bound is not positive, leaves the multiplier: only K grows.
        if (check_time_bound_violation(last_time, bound) && QNumber(0) < bound) {
          // An increment of 0 or less picks the multiplier from the counterexample, with its
          // negation as the least value. For -2 and a bound of 3, a last time of 5 lies below 6
          // and gives 2; a last time of 10 gives floor(10 / 3) + 1 = 4, and 4 * 3 = 12 exceeds 10.
          const QNumber t(-static_cast<long>(inc));
          QNumber limit = bound;
          limit *= t;
          if (last_time < limit) {
            n_ = t;
          } else {
            QNumber q = last_time;
            q /= bound;
            n_ = q.floor();
            n_ += QNumber(1);
          }
          new_phase = true;
        }
      }
    }
  }
  if (new_phase) {
    if (klive_.bound_var == nullptr || klive_.bound == nullptr) {
      throw Prover::error("the k-zeno record of the property has no scaled bound for time-bound increments", -1);
    }
    const Term_* p = mm->new_state_var("sv");
    const Term_* pn = getnext(p);
    if (phase_ != nullptr) {
      // Every earlier phase is off for good.
      state->solver->add_formula(tm->make_not(phase_), tlit_Undef);
    }
    phase_ = p;
    const Term_* e = tm->make_equal(klive_.bound_var, tm->make_times(tm->make_number(n_), klive_.bound));
    const Term_* en = getnext(e);
    // P keeps its value along a path, and while it holds the scaled bound
    // is n times the bound now and in the next state.
    const Term_* iff_p = tm->make_iff(p, pn);
    const Term_* neg_p = tm->make_not(p);
    add_to_trans({iff_p, tm->make_or(neg_p, tm->make_and(e, en))});
  }
  // The phase has to be in place by now, because add_new_bad reads phase_ when it builds the new
  // bad condition.
  return increment_klive();
}

// Fills trace_ with the states of the current counterexample, theory values included. An empty
// trace_ means there is none to read, and check_time_bound_violation then reports no violation.
void IC3SmtLiveHandler::read_cex_trace() {
  trace_.clear();
  if (cex_handler_ == nullptr) {
    return;
  }
  // The core fills its trace only after this handler has answered: the
  // chain of the counterexample stands in for it meanwhile.
  struct Swap {
    CubeList& slot;
    bool filled;
    ~Swap() {
      if (filled) {
        slot.clear();
      }
    }
  } swap{state->cex_trace, false};
  // A trace the core has already filled is used as it is, and only a borrowed one is cleared again
  // by the guard.
  if (state->cex_trace.empty() && chain_ != nullptr) {
    for (const ProofObligation* p = chain_; p != nullptr; p = p->next) {
      state->cex_trace.push_back(*p->cube);
    }
    swap.filled = true;
  }
  try {
    if ((*cex_handler_)(&trace_) == -2) {
      trace_.clear();
    }
  } catch (const Prover::error&) {
    // A chain that does not replay shows no states.
    trace_.clear();
  }
}

namespace {

// The numeral on the other side of an equality with x, when the term is
// one; found tells whether x is a side.
bool equality_value(TermManager* tm, const Term_* t, const Term_* x, QNumber& value, bool& numeral) {
  // Both x = 5 and 5 = x are accepted and give 5. For x = y the result is true with numeral false,
  // and x <= 5 is rejected.
  if (!tm->is_equality(t->get_symbol()) || t->get_arity() != 2) {
    return false;
  }
  const Term_* other = nullptr;
  if (t->get_child(0) == x) {
    other = t->get_child(1);
  } else if (t->get_child(1) == x) {
    other = t->get_child(0);
  } else {
    return false;
  }
  numeral = tm->is_number(other->get_symbol(), &value);
  return true;
}

// A negated equality becomes a negation term, which equality_value rejects; so a literal saying x
// differs from 5 is not read as a value of x.
const Term_* literal_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

}  // namespace

// Whether the time that passes in the last stretch of the trace exceeds the bound. On true, bound
// holds the bound without the multiplier and last_time the time in the final state.
bool IC3SmtLiveHandler::check_time_bound_violation(QNumber& last_time, QNumber& bound) {
  read_cex_trace();
  // Each value the check needs may be missing from the states: the check
  // then shows no violation.
  if (trace_.empty()) {
    return false;
  }
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  const Cube& last = trace_.back();
  bool from_b = false;
  // A numeral bound is the same in every state and is read from the term itself. Otherwise the
  // value comes from the final state's equality on bound_var, which is already scaled by n_.
  if (klive_.bound != nullptr && tm->is_number(klive_.bound->get_symbol(), &bound)) {
    from_b = false;
  } else {
    if (klive_.bound_var == nullptr) {
      return false;
    }
    bool found = false;
    for (TheoryLit l : last) {
      QNumber v;
      bool numeral = false;
      if (equality_value(tm, literal_term(tm, l), klive_.bound_var, v, numeral)) {
        if (!numeral) {
          return false;
        }
        bound = v;
        found = true;
        break;
      }
    }
    if (!found) {
      return false;
    }
    from_b = true;
  }
  const Term_* time = mm->kzeno_time_var();
  if (time == nullptr || klive_.freeze == nullptr) {
    return false;
  }
  const TheoryLit unset = term_lit(tm, tm->make_not(klive_.freeze));
  std::size_t j = 0;
  // Looks backwards, from the state before the final one, for the last state where freeze is
  // false; the stretch starts right after it. If freeze is false in states 0 to 2 of five, j is 3.
  // With no such state, or a trace of one state, it starts at 0.
  for (std::size_t i = trace_.size() - 1; i-- > 0;) {
    const Cube& c = trace_[i];
    if (std::find(c.begin(), c.end(), unset) != c.end()) {
      j = i + 1;
      break;
    }
  }
  auto time_at = [&](const Cube& c, QNumber& out) {
    for (TheoryLit l : c) {
      QNumber v;
      bool numeral = false;
      if (equality_value(tm, literal_term(tm, l), time, v, numeral)) {
        if (numeral) {
          out = v;
        }
        return true;
      }
    }
    return false;
  };
  QNumber start;
  if (!time_at(trace_[j], start) || !time_at(last, last_time)) {
    return false;
  }
  QNumber elapsed = last_time;
  elapsed -= start;
  // The comparison is strict: from time 4 to time 10 is 6, which violates a bound of 5 but not one
  // of 6.
  const bool result = bound < elapsed;
  if (result && from_b) {
    if (n_ == QNumber(0)) {
      return false;
    }
    // Takes the multiplier out again: a scaled bound of 6 with n_ = 2 is returned as 3. The test
    // for 0 above keeps this division defined.
    bound /= n_;
  }
  return result;
}

// ---------------------------------------------------------------------------
// The prover

namespace {

// An unknown solver name ends the construction with an error, so the modules are not handed a null
// factory.
IC3SolverFactory* factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  }
  return f;
}

}  // namespace

IC3Smt::IC3Smt(Logger& logger, ModelManager* model, OptionsManager* options)
    : model_(model),
      factory_(factory_of(*options)),
      initializer_(factory_),
      model_generalizer_(),
      cube_generalizer_(options->ic3smt().cubegen_use_itp),
      cex_handler_(factory_),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, &live_handler_, nullptr, nullptr, &debugger_) {
  // The modules refer to one another by plain pointers to members of this prover, which owns them
  // all. The live handler needs four of them, to pass on new atoms, rebuild pre-images, extend the
  // generalizer and read traces.
  live_handler_.set_links(&cex_handler_, &model_generalizer_, &cube_generalizer_, &initializer_);
  extractor_.set_initializer(&initializer_);
  model_generalizer_.set_initializer(&initializer_);
  cube_generalizer_.set_initializer(&initializer_);
}

IC3Smt::~IC3Smt() = default;

lbool IC3Smt::prove(int index) {
  // The index is checked before the core sees it, since properties() is also indexed with it
  // below.
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  const lbool res = core_.prove(index);
  if (res == l_False && model_->properties()[static_cast<std::size_t>(index)].kind != Property::KIND_LIVE) {
    // A verdict of violation stands only on a trace that replays: the
    // pre-images along the obligation chain must have been exact enough.
    CubeList trace;
    core_.get_counterexample_trace(&trace);
  }
  return res;
}

Prover::Stats IC3Smt::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_smt_generalizations", cube_generalizer_.num_generalizations());
  add_stat(out, "smt_generalization_time", cube_generalizer_.generalization_time());
  add_stat(out, "num_smt_preimages", model_generalizer_.num_preimages());
  add_stat(out, "smt_preimage_time", model_generalizer_.preimage_time());
  return out;
}

void IC3Smt::set_learnt_info(LearntInfo* info) {
  // Learnt clauses of another kind, or a null pointer, are ignored. The core is given a copy, so
  // the caller's object keeps its clauses.
  auto* sat_info = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat_info == nullptr) {
    return;
  }
  CubeList clauses = sat_info->clauses;
  core_.set_initial_clauses(&clauses);
}

// Gives the clauses of the final invariant if there is one, otherwise those the core returns for
// the last frame, as a start for a later run. The caller owns the returned object.
Prover::LearntInfo* IC3Smt::get_learnt_info() {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core_.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t frames = core_.get_state().frames.size();
    // With four frames the index is 3; with none it is 0, as the subtraction would wrap around.
    core_.get_all_clauses(&info->clauses, frames == 0 ? 0 : frames - 1);
  }
  return info.release();
}

}  // namespace zolt::ic3
