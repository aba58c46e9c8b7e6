// The SMT IC3 prover: atoms of the model registered with the IC3 solver,
// cubes of atoms read off its models, predecessors widened by pre-images,
// blocked cubes widened by interpolants once the IC3 solver confirms them,
// semantic subsumption against a frame, counterexamples with the theory
// values of an unrolled solver, and the prover around the core.

#include "ic3/ic3smt.h"

#include "ic3/cexutils.h"
#include "ic3/ic3util.h"
#include "ic3/modelmanager.h"
#include "ic3/optionsmanager.h"
#include "kit/Assert.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>

namespace zolt::ic3 {

// True when no state variable has a type other than Boolean, which includes a model with no state
// variables; inputs are not looked at. Both generalisers below consult it: with purely Boolean
// state they skip the pre-image and the interpolant and keep the cube they already have.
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
  // std::unique drops only equal neighbours, so the sort has to come first.
  std::sort(cube.begin(), cube.end(), cube_lt);
  cube.erase(std::unique(cube.begin(), cube.end()), cube.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Atoms

int PredExtractor::visit(const Term_* t, bool pre) {
  if (!pre) {
    return 2;
  }
  const Symbol* s = t->get_symbol();
  // An atom is a Boolean term whose symbol is neither a truth constant nor one of and, or, not,
  // iff. In (x <= 3) and not b the walk collects x <= 3, but b only when with_bool_vars_ is set,
  // since b has arity 0.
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
  IC3SatInitializer::init(s);
}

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

void IC3SmtInitializer::add_atoms(const Cube& lits) {
  for (TheoryLit l : lits) {
    const Term_* atom = tlit_atom(l);
    // The set keeps duplicates out of the list, and the list keeps the order of first arrival.
    // ensure_var runs for known atoms as well as for new ones.
    if (atom_set_.insert(atom).second) {
      atom_list_.push_back(atom);
    }
    state->solver->ensure_var(atom);
  }
}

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
  // A hash set iterates in no dependable order, so the literals are sorted before they are
  // registered. The vector overload keeps the order of its caller instead.
  std::sort(lits.begin(), lits.end(), cube_lt);
  add_atoms(lits);
}

// ---------------------------------------------------------------------------
// Model extraction

bool IC3SmtModelExtractor::is_state(const Term_* atom) {
  ModelManager* mm = state->model;
  // Both tests must pass: an atom that also counts as an input predicate goes to the inputs.
  return mm->is_state_predicate(atom, true) && !mm->is_input_predicate(atom);
}

// Reads a model back as two cubes over the registered atoms, so an atom never given to add_atoms
// cannot appear in either. Whatever is_state rejects lands in the inputs. Literals are appended to
// the output cubes, which are not cleared first.
bool IC3SmtModelExtractor::operator()(int, Cube* state_out, Cube* inputs_out) {
  IC3SatSolver* solver = state->solver.get();
  for (const Term_* atom : initializer_->atoms()) {
    const lbool value = solver->get_model_value(mk_tlit(atom));
    // An atom the model leaves undefined adds no literal, so the cube says nothing about it.
    if (is_undef(value)) {
      continue;
    }
    // The literal is the one that holds in the model: if x <= 3 is false there, the cube gets its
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

// Replaces the pre-image engine with a fresh one over the same model and options. The counters are
// left alone, so the statistics cover the old and the new engine together.
void IC3SmtModelGeneralizer::reset() { preimage_ = std::make_unique<SmtPreimage>(state->model, state->options); }

void IC3SmtModelGeneralizer::operator()(int k, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) {
  if (target == nullptr) {
    // A bad state: the unsatisfiable core of the property's negation.
    IC3SatModelGeneralizer::operator()(k, st, inputs, nullptr, out);
  } else {
    // The base result goes to a local cube because the pre-image takes it as input and writes its
    // own result to out.
    Cube full;
    IC3SatModelGeneralizer::operator()(k, st, inputs, target, &full);
    const double start = get_cpu_time_sec();
    if (all_boolean_state(state->model)) {
      *out = std::move(full);
    } else {
      ++num_preimages_;
      (*preimage_)(full, inputs, *target, out);
      normalize(*out);
      preimage_time_ += get_cpu_time_sec() - start;
    }
    state->generalize_model_time += get_cpu_time_sec() - start;
  }
  IC3_LOG_DEBUG(state->logger, "preimage: " << outcube(state->model, *out));
  // A pre-image can contain atoms not met before. Registering them gives the solver a variable for
  // each and lets later model extractions read them.
  initializer_->add_atoms(*out);
}

// ---------------------------------------------------------------------------
// Cube generalisation

void IC3SmtCubeGeneralizer::init(IC3State* s) {
  IC3CubeGeneralizer::init(s);
  if (enabled_) {
    generalizer_ = std::make_unique<SmtGeneralizer>(s->model, s->options);
  }
}

// Decides whether g may stand in for the cube at level k. It must consist of state predicates,
// must not be initial, and must be unreachable in one step from frame k - 1; an unsatisfiable
// query is the confirmation.
bool IC3SmtCubeGeneralizer::confirmed(const Cube& g, int k) {
  ModelManager* mm = state->model;
  for (TheoryLit l : g) {
    if (!mm->is_state_predicate(tlit_atom(l), false)) {
      return false;
    }
  }
  if (state->is_initial(g)) {
    return false;
  }
  std::vector<TheoryLit>& as = state->assumptions;
  // The assumption vector is shared through the state, so leftovers of an earlier query must go
  // before it is filled.
  as.clear();
  as.push_back(tlit_neg(state->bad_label));
  as.push_back(k == 1 ? state->init_label : tlit_neg(state->init_label));
  as.push_back(state->trans_label);
  for (std::size_t m = 0; m < state->frame_labels.size(); ++m) {
    const TheoryLit lbl = state->frame_labels[m];
    // A cube stored in a frame is blocked in the lower ones too, so frame k - 1 is made of its own
    // label and those above it. For k = 3, labels 0 and 1 are negated and labels 2 and up are
    // assumed; for k = 1 all are assumed, together with init.
    as.push_back(static_cast<int>(m) < k - 1 ? tlit_neg(lbl) : lbl);
  }
  for (TheoryLit l : g) {
    // The query asks about g after the transition, so each atom is replaced by its next-state form
    // while the sign of the literal is kept.
    as.push_back(mk_tlit(mm->next(tlit_atom(l)), tlit_negated(l)));
  }
  return !state->solve(as, false);
}

void IC3SmtCubeGeneralizer::operator()(Cube& cube, int& k) {
  if (!enabled_ || generalizer_ == nullptr || all_boolean_state(state->model)) {
    return;
  }
  CpuTimer timer(generalization_time_);
  generalizer_->begin_compute();
  Cube g;
  bool ok;
  try {
    if (k == 1) {
      generalizer_->add_init();
    } else {
      // Gathers the active cubes of frame k - 1 and above, the same range of frames that confirmed
      // switches on.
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
    // begin_compute must be paired with end_compute on the throwing path too; the exception then
    // carries on to the caller.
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
  // Up to here the cube is untouched, so a failed computation or a refused g leaves the caller
  // with its original, still valid cube.
  if (!confirmed(g, k)) {
    return;
  }
  ++num_generalizations_;
  cube = std::move(g);
}

// ---------------------------------------------------------------------------
// Semantic subsumption

bool IC3SmtCubeBlocker::operator()(const Cube& cube, int k) {
  if (!semsub_) {
    return false;
  }
  std::vector<TheoryLit>& as = state->assumptions;
  as.clear();
  as.push_back(tlit_neg(state->trans_label));
  as.push_back(tlit_neg(state->bad_label));
  as.push_back(k != 0 ? tlit_neg(state->init_label) : state->init_label);
  for (std::size_t i = 0; i < state->frame_labels.size(); ++i) {
    const TheoryLit lbl = state->frame_labels[i];
    // With k = 2 and four labels, 0 and 1 are negated while 2 and 3 are assumed.
    as.push_back(static_cast<int>(i) < k ? tlit_neg(lbl) : lbl);
  }
  as.insert(as.end(), cube.begin(), cube.end());
  return !state->solve(as, false);
}

// ---------------------------------------------------------------------------
// Counterexamples

int IC3SmtCexHandler::operator()(CubeList* trace) {
  model_built_ = false;
  return IC3SatCexHandler::operator()(trace);
}

void IC3SmtCexHandler::get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  // The theory model is built once per trace, at the first state asked for; operator() clears the
  // flag for the next trace. Every step is then read from the same model.
  if (!model_built_) {
    model_built_ = true;
    solver->build_smt_model();
  }
  ModelManager* mm = state->model;
  auto add = [&](const std::vector<const Term_*>& vars) {
    for (const Term_* v : vars) {
      const Term_* timed = un->at_time(v, k);
      // Variables without a copy at step k, or without a value below, are skipped, so the cube can
      // be a partial assignment. Its literals use the untimed variable v.
      if (timed == nullptr) {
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

void IC3SmtCexHandler::get_cex_inputs(const Cube&, Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  // The given cube is not used: values come from the theory model, and out receives state
  // variables as well as inputs.
  get_cex_state(un, solver, k, out);
}

IC3SolverFactory* IC3SmtDebugger::get_factory() { return IC3SolverFactory::get("zoltrix"); }

// ---------------------------------------------------------------------------
// The prover

namespace {

IC3SolverFactory* factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  // An unknown solver name stops construction here, before a null factory can reach the
  // initializer or the counterexample handler.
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
            &cube_blocker_, nullptr, nullptr, nullptr, &debugger_) {
  // The extractor and both generalisers go through this one initializer to read or register atoms,
  // so the links must be set before prove runs.
  extractor_.set_initializer(&initializer_);
  model_generalizer_.set_initializer(&initializer_);
  cube_generalizer_.set_initializer(&initializer_);
}

IC3Smt::~IC3Smt() = default;

lbool IC3Smt::prove(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  if (model_->properties()[static_cast<std::size_t>(index)].kind == Property::KIND_LIVE) {
    throw Prover::error("liveness handler not available: IC3SmtLiveHandler", -1);
  }
  const lbool res = core_.prove(index);
  if (res == l_False) {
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
  auto* sat_info = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat_info == nullptr) {
    return;
  }
  // The core gets the address of a copy, so the caller's clauses stay as they are. Info of another
  // kind, or null, fails the cast above and is ignored.
  CubeList clauses = sat_info->clauses;
  core_.set_initial_clauses(&clauses);
}

Prover::LearntInfo* IC3Smt::get_learnt_info() {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core_.get_final_invariant(&info->clauses)) {
    // Without a final invariant the clauses of the last frame are handed out instead. The test for
    // zero frames keeps the unsigned subtraction from wrapping around.
    info->clauses.clear();
    const std::size_t frames = core_.get_state().frames.size();
    core_.get_all_clauses(&info->clauses, frames == 0 ? 0 : frames - 1);
  }
  // The caller takes ownership of the raw pointer.
  return info.release();
}

}  // namespace zolt::ic3
