// The IC3 loop: the shared search state, relative induction, recursive
// blocking through a queue of proof obligations, inductive generalisation
// (plain and with counterexamples to generalisation), pushing and forward
// propagation, the main loop, and the read-outs of a finished search.

#include "ic3/core/ic3core.h"

#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>
#include <sstream>

namespace zolt::ic3 {

// Decides one property by growing a sequence of frames, where a frame's blocked cubes live in the
// solver as clauses switched on by that frame's label. The main loop asks the last frame for a bad
// cube; if there is one, obligations carry it back towards the initial states until it is blocked
// or a trace is found, and if there is none, a new frame is opened and clauses are moved up. A
// blocked cube is shrunk and raised before it is stored, and these steps all rest on the same
// relative induction query. The modules plugged in at construction share one state object,
// including its assumption vector, which each query refills. Helper clauses are added inside a
// temporary scope of the solver, which has to be closed before a lasting frame clause is added.
#define IC3_DEBUG(msg) IC3_LOG_DEBUG(logger, msg)

namespace {

bool contains(const Cube& cube, TheoryLit l) { return std::find(cube.begin(), cube.end(), l) != cube.end(); }

// Keeps the order of the remaining literals, so a cube sorted by cube_lt stays sorted, as ctg_down
// requires.
Cube without(const Cube& cube, TheoryLit l) {
  Cube out;
  out.reserve(cube.size());
  for (TheoryLit m : cube) {
    if (m != l) {
      out.push_back(m);
    }
  }
  return out;
}

// A cube is a conjunction, so flipping each literal gives the literals of the clause that excludes
// it. The same step turns a clause back into the cube it blocks, as prove does with the initial
// clauses.
Cube negated(const Cube& cube) {
  Cube out;
  out.reserve(cube.size());
  for (TheoryLit l : cube) {
    out.push_back(tlit_neg(l));
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Printing and the obligation queue

std::string cube2str(ModelManager* mm, const Cube& cube) {
  std::ostringstream out;
  out << "[ ";
  for (TheoryLit l : cube) {
    if (tlit_negated(l)) {
      out << "~";
    }
    const Term_* atom = tlit_atom(l);
    // A negated literal thus prints as ~, the id of its atom and the term in braces, for example
    // ~12{...}.
    out << static_cast<unsigned long>(atom->get_id()) << "{" << outterm(mm->term_manager(), atom) << "} ";
  }
  out << "]";
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const outcube& c) { return out << cube2str(c.mm, c.cube); }

std::ostream& operator<<(std::ostream& out, const outcubelist& c) {
  out << "[";
  for (const Cube& cube : c.cubes) {
    out << "\n   " << cube2str(c.mm, cube);
  }
  return out << "\n]";
}

// Stores a bare pointer: the caller owns the obligation and must keep it alive while it is queued.
void ProofObligationQueue::push(ProofObligation* po) {
  heap_.push_back(po);
  std::push_heap(heap_.begin(), heap_.end(), ProofObligation_lt());
}

// pop_heap only moves the top element to the back, and pop_back then removes it. The queue must
// not be empty.
void ProofObligationQueue::pop() {
  std::pop_heap(heap_.begin(), heap_.end(), ProofObligation_lt());
  heap_.pop_back();
}

// ---------------------------------------------------------------------------
// IC3State

bool IC3State::solve(const std::vector<TheoryLit>& assumps, bool approx) {
  // An approximate check turns the model off, so a caller that wants to read a model has to pass
  // approx as false. This holds also when the limit is 0 and the full solve runs.
  solver->enable_model(!approx);
  ++num_solve_calls;
  const double start = get_cpu_time_sec();
  const int limit = options->ic3core().solve_approx_limit;
  bool sat;
  if (approx && limit != 0) {
    // An undecided bounded check counts as satisfiable: nothing is blocked
    // on its account.
    sat = solver->solve_approx(assumps, static_cast<uint64_t>(limit)) != l_False;
  } else {
    sat = solver->solve(assumps);
  }
  const double elapsed = get_cpu_time_sec() - start;
  solve_time += elapsed;
  if (sat) {
    solve_sat_time += elapsed;
    ++num_solve_sat_calls;
  } else {
    solve_unsat_time += elapsed;
    ++num_solve_unsat_calls;
  }
  return sat;
}

// True if the cube shares at least one state with Init, not only if it lies inside it: with Init x
// = 0, the cube x <= 5 counts as initial. Transition, bad states and all frames are switched off,
// so only Init and the cube matter. The shared assumption vector is overwritten.
bool IC3State::is_initial(const Cube& cube) {
  assumptions.clear();
  assumptions.push_back(init_label);
  assumptions.push_back(tlit_neg(trans_label));
  assumptions.push_back(tlit_neg(bad_label));
  for (TheoryLit l : frame_labels) {
    assumptions.push_back(tlit_neg(l));
  }
  assumptions.insert(assumptions.end(), cube.begin(), cube.end());
  return solve(assumptions, false);
}

// Adds the negated cube with lit as an extra disjunct. For the cube {a, ~b} and lit ~L the clause
// is ~L or ~a or b, which constrains a query only while L is assumed.
ClauseHandle IC3State::add_cube_as_clause(const Cube& cube, TheoryLit lit) {
  std::vector<TheoryLit> clause;
  clause.reserve(cube.size() + 1);
  clause.push_back(lit);
  for (TheoryLit l : cube) {
    clause.push_back(tlit_neg(l));
  }
  return solver->add_clause(clause);
}

// Sums counters and times only; the frames, labels and solver of this state stay as they are.
void IC3State::update_stats(const IC3State* other) {
  num_solve_calls += other->num_solve_calls;
  num_solve_sat_calls += other->num_solve_sat_calls;
  num_solve_unsat_calls += other->num_solve_unsat_calls;
  num_added_cubes += other->num_added_cubes;
  num_subsumed_cubes += other->num_subsumed_cubes;
  num_added_ctgs += other->num_added_ctgs;
  num_reset_main += other->num_reset_main;
  num_gc_frame += other->num_gc_frame;
  num_try_blocking += other->num_try_blocking;
  solve_time += other->solve_time;
  solve_sat_time += other->solve_sat_time;
  solve_unsat_time += other->solve_unsat_time;
  rec_block_cube_time += other->rec_block_cube_time;
  generalize_model_time += other->generalize_model_time;
  generalize_and_push_time += other->generalize_and_push_time;
  ctg_time += other->ctg_time;
  propagate_forward_time += other->propagate_forward_time;
  try_blocking_time += other->try_blocking_time;
  gc_frame_time += other->gc_frame_time;
  prove_time += other->prove_time;
}

// ---------------------------------------------------------------------------
// Construction and the hooks into the modules

IC3Core::IC3Core(Logger* logger, ModelManager* model, OptionsManager* options, IC3Initializer* initializer,
                 IC3ModelExtractor* model_extractor, IC3ModelGeneralizer* model_generalizer,
                 IC3CubeGeneralizer* cube_generalizer, IC3CexHandler* cex_handler, IC3CubeBlocker* cube_blocker,
                 IC3LiveHandler* live_handler, IC3ProofObligationManager* po_manager,
                 IC3ProgressPrinter* progress_printer, IC3Debugger* debugger)
    : logger(logger),
      model(model),
      options(options),
      initializer(initializer),
      model_extractor(model_extractor),
      model_generalizer(model_generalizer),
      cube_generalizer(cube_generalizer),
      cex_handler(cex_handler),
      cube_blocker(cube_blocker),
      live_handler(live_handler),
      po_manager(po_manager),
      progress_printer(progress_printer),
      debugger(debugger),
      state(logger, model, options) {}

// Takes the clauses by swapping, which leaves the caller's list empty. A null pointer keeps what
// was set before. The clauses wait here until prove opens a new frame.
void IC3Core::set_initial_clauses(CubeList* clauses) {
  if (clauses == nullptr) {
    return;
  }
  initial_clauses.clear();
  initial_clauses.swap(*clauses);
}

bool IC3Core::live_property() const {
  // Before any search (or after one refused early) there is no property.
  const std::size_t index = static_cast<std::size_t>(state.prop_idx);
  // The sign is tested first because a negative index has already been converted to a huge
  // unsigned value above.
  return state.prop_idx >= 0 && index < model->properties().size() &&
         model->properties()[index].kind == Property::KIND_LIVE;
}

void IC3Core::initialize(int prop) {
  // A search starts from no frames: those of an earlier search belong to
  // that search's solver and property, and would block states wrongly.
  state.frames.clear();
  state.num_inactive.clear();
  state.frame_labels.clear();
  state.assumptions.clear();
  state.num_temp_vars = 0;
  required_lits.clear();
  state.prop_idx = prop;
  state.cur_property = nullptr;
  // Every module gets the shared state before the initializer runs. The live handler, obligation
  // manager, debugger and printer are optional, hence the null tests.
  initializer->init(&state);
  model_extractor->init(&state);
  model_generalizer->init(&state);
  cube_generalizer->init(&state);
  cex_handler->init(&state);
  cube_blocker->init(&state);
  if (live_handler != nullptr) {
    live_handler->init(&state);
  }
  if (po_manager != nullptr) {
    po_manager->init(&state);
  }
  if (debugger != nullptr) {
    debugger->init(&state);
  }
  if (progress_printer != nullptr) {
    progress_printer->init(&state);
  }
  (*initializer)();
  // The live handler's own set-up comes after the initializer, and only for a live property; other
  // properties leave it idle.
  if (live_handler != nullptr && live_property()) {
    (*live_handler)();
  }
}

void IC3Core::get_counterexample_diverging_vars(std::vector<const Term_*>& out) {
  if (live_handler != nullptr) {
    live_handler->get_counterexample_diverging_vars(out);
  }
}

bool IC3Core::extract_model(int k, Cube* state_out, Cube* inputs_out) {
  return (*model_extractor)(k, state_out, inputs_out);
}

// The target is the primed cube that the step must reach, or null when the state comes from
// get_bad_cube and there is no successor cube to keep.
void IC3Core::generalize_model(int k, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) {
  (*model_generalizer)(k, st, inputs, target, out);
}

// The obligation refers to the cube by pointer, so the cube must outlive it. The next link leads
// one step closer to the bad states and is followed to build the trace. A manager's raw result is
// taken over by the returned pointer.
std::unique_ptr<ProofObligation> IC3Core::make_obligation(const Cube* cube, int frame, int serial,
                                                          ProofObligation* next) {
  if (po_manager != nullptr) {
    return std::unique_ptr<ProofObligation>((*po_manager)(cube, frame, serial, next));
  }
  auto po = std::make_unique<ProofObligation>(cube, frame, serial);
  po->next = next;
  return po;
}

void IC3Core::open_temp() {
  state.solver->begin_temp_clauses();
  state.temp_open = true;
}

// The flag is cleared before the solver call, so a cleanup that runs after an exception in it does
// not end the scope a second time.
void IC3Core::close_temp() {
  state.temp_open = false;
  state.solver->end_temp_clauses();
}

// Asking about an unknown literal records it as not required. The marks belong to one
// generalisation run, which resets those of its starting literals at its end.
bool IC3Core::is_required(TheoryLit l) {
  auto it = required_lits.find(l);
  if (it == required_lits.end()) {
    required_lits[l] = false;
    return false;
  }
  return it->second;
}

// ---------------------------------------------------------------------------
// Relative induction

lbool IC3Core::try_blocking(const Cube& cube, int k, Cube* out_cube, int* out_frame, bool need_model,
                            ProofObligation* po) {
  // Asks whether the cube can be reached in one step from F_(k-1). The result l_Undef means
  // blocked, with a possibly smaller cube in out_cube and the frame it is blocked at in out_frame.
  // The result l_False means not blocked, and with need_model out_cube then holds a generalised
  // predecessor. Other values come from the obligation manager. Without need_model an undecided
  // check also ends as l_False, and out_cube is left untouched.
  CpuTimer timer(state.try_blocking_time);
  ++state.num_try_blocking;
  // Blocking at k is relative to F_(k-1): frame 0 has no frame below it.
  TELD_ASSERT(k >= 1 && k <= last_frame());
  IC3SatSolver* solver = state.solver.get();
  std::vector<TheoryLit>& as = state.assumptions;
  as.clear();
  as.push_back(tlit_neg(state.bad_label));
  // F_0 is Init itself, so its label is assumed only for k = 1.
  as.push_back(k == 1 ? state.init_label : tlit_neg(state.init_label));
  as.push_back(state.trans_label);
  // A clause stored at frame m holds in the frames up to m, so F_(k-1) consists of the clauses
  // stored at k-1 and above. For k = 3 and last frame 4, labels 0 and 1 are off and labels 2, 3
  // and 4 are on.
  for (int m = 0; m <= last_frame(); ++m) {
    const TheoryLit lbl = state.frame_labels[static_cast<std::size_t>(m)];
    as.push_back(m < k - 1 ? tlit_neg(lbl) : lbl);
  }
  // Copies first: the output may be the input cube itself.
  Cube sorted = cube;
  // The sorted copy fixes the index shared by sorted, primed, in_core and dropped. It also makes
  // the blocked cube come out in cube_lt order.
  std::sort(sorted.begin(), sorted.end(), cube_lt);
  Cube primed;
  primed.reserve(sorted.size());
  for (TheoryLit l : sorted) {
    // The atom is moved to the next state and the sign is kept.
    primed.push_back(mk_tlit(model->next(tlit_atom(l)), tlit_negated(l)));
  }
  as.insert(as.end(), primed.begin(), primed.end());
  TheoryLit r = tlit_Undef;
  if (options->ic3core().use_relind) {
    // The query asks for a predecessor outside the cube: the cube is then
    // blocked relative to its own negation, which makes it inductive.
    r = mk_tlit(solver->new_var());
    // The clause is guarded by the fresh literal r and so acts only in this query. Each return
    // below first adds the unit ~r, which satisfies the clause for good; the counter of such
    // variables later triggers reset_main.
    state.add_cube_as_clause(sorted, tlit_neg(r));
    ++state.num_temp_vars;
    as.push_back(r);
  }
  const bool sat = state.solve(as, !need_model);
  if (sat) {
    if (!need_model) {
      if (r != tlit_Undef) {
        solver->add_clause(tlit_neg(r));
      }
      return l_False;
    }
    Cube st;
    Cube inputs;
    // The model is read before ~r is added, because the added clause changes the problem that the
    // model answers.
    extract_model(k - 1, &st, &inputs);
    if (r != tlit_Undef) {
      solver->add_clause(tlit_neg(r));
    }
    if (po != nullptr && po_manager != nullptr) {
      // The manager may settle the obligation itself. Any verdict but l_False ends the call here,
      // with the raw state as the cube and k as its frame.
      const lbool res = (*po_manager)(po, k, &st, &inputs, &primed);
      if (res != l_False) {
        *out_frame = k;
        *out_cube = st;
        return res;
      }
    }
    out_cube->clear();
    // The single state is widened to a cube of predecessors of the primed cube, so that blocking
    // it later excludes more than one state.
    generalize_model(k - 1, st, inputs, &primed, out_cube);
    return l_False;
  }
  if (out_cube == nullptr) {
    if (r != tlit_Undef) {
      solver->add_clause(tlit_neg(r));
    }
    return l_Undef;
  }
  hsh::HashSet<TheoryLit> core;
  // The core is copied out now, since the Init checks below run new queries on the same solver.
  solver->get_unsat_core(core);
  if (r != tlit_Undef) {
    solver->add_clause(tlit_neg(r));
  }
  std::vector<bool> in_core(sorted.size());
  Cube reduced;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // The core lists assumptions with their sign flipped, hence the negation in the lookup. If {a,
    // b, c} is refuted through b' alone, the reduced cube is {b}. Fewer literals make the negated
    // cube a stronger clause, so the refutation still holds relative to the smaller cube's own
    // negation.
    in_core[i] = core.count(tlit_neg(primed[i])) != 0;
    if (in_core[i]) {
      reduced.push_back(sorted[i]);
    }
  }
  // The reduced cube must stay disjoint from Init, or its clause would not
  // hold in the initial states.
  auto init_assumptions = [&](const Cube& c) {
    as.clear();
    as.push_back(tlit_neg(state.trans_label));
    as.push_back(tlit_neg(state.bad_label));
    for (TheoryLit lbl : state.frame_labels) {
      as.push_back(tlit_neg(lbl));
    }
    as.push_back(state.init_label);
    as.insert(as.end(), c.begin(), c.end());
  };
  init_assumptions(reduced);
  // An undecided check counts as satisfiable, so a doubtful reduced cube is treated as touching
  // Init and takes the longer way.
  if (state.solve(as, true)) {
    // Put back literals of the full cube one at a time until the cube
    // leaves Init; those of the core always stay.
    std::vector<bool> dropped(sorted.size(), false);
    bool again = true;
    while (again) {
      again = false;
      // The scan starts from the full cube and drops a literal outside the core whenever the rest
      // still misses Init, then begins again. With {a, b, c} and core {a}: if {a, c} misses Init,
      // b goes; {a} alone is then tried, and if it meets Init, c stays and the result is {a, c}.
      // Each round drops a literal or is the last.
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (dropped[i] || in_core[i]) {
          continue;
        }
        Cube rest;
        for (std::size_t m = 0; m < sorted.size(); ++m) {
          if (!dropped[m] && m != i) {
            rest.push_back(sorted[m]);
          }
        }
        init_assumptions(rest);
        if (!state.solve(as, true)) {
          dropped[i] = true;
          again = true;
          break;
        }
      }
    }
    Cube result;
    for (std::size_t m = 0; m < sorted.size(); ++m) {
      if (!dropped[m]) {
        result.push_back(sorted[m]);
      }
    }
    *out_cube = std::move(result);
    *out_frame = k;
  } else {
    // The lowest frame whose clauses the refutation used: the cube is
    // blocked one frame above it.
    *out_frame = last_frame();
    // With k = 2, last frame 5 and the labels of frames 3 and 5 in the core, the scan stops at m =
    // 3 and the cube is blocked at 4. If no lower label is found, the refutation needs at most the
    // last frame's clauses and the cube goes to the last frame.
    for (int m = k - 1; m < last_frame(); ++m) {
      if (m < 0) {
        continue;
      }
      if (core.count(tlit_neg(state.frame_labels[static_cast<std::size_t>(m)])) != 0 ||
          (m == 0 && core.count(tlit_neg(state.init_label)) != 0)) {
        *out_frame = m + 1;
        break;
      }
    }
    *out_cube = std::move(reduced);
  }
  // A cube blocked at k is blocked at k or above, never below: the frames
  // under k are weaker than F_(k-1).
  TELD_ASSERT(*out_frame >= k && *out_frame <= last_frame());
  if (po != nullptr && po_manager != nullptr) {
    (*po_manager)(po, *out_frame);
  }
  return l_Undef;
}

// ---------------------------------------------------------------------------
// Recursive blocking

bool IC3Core::rec_block_cube(const Cube& cube, int k) {
  // Returns true when the search may go on and false when state.cex_trace holds a counterexample.
  // The lowest obligation is worked on first; a predecessor found for it is queued one frame
  // below, and the obligation itself stays queued until its own query is refuted.
  CpuTimer timer(state.rec_block_cube_time);
  // Every obligation and every cube of this run is owned here, so that
  // they are freed on every way out, an exception of a module included.
  std::vector<std::unique_ptr<ProofObligation>> obligations;
  std::vector<std::unique_ptr<Cube>> cubes;
  struct Cleanup {
    IC3Core* core;
    std::vector<std::unique_ptr<ProofObligation>>& obligations;
    // Declared after the two vectors, this object is destroyed before them. It frees obligations
    // newest first, so none outlives the one its next link points to, and all go before the cubes
    // they refer to. It also closes a temporary scope left open by an early exit.
    ~Cleanup() {
      while (!obligations.empty()) {
        obligations.pop_back();
      }
      if (core->state.temp_open) {
        core->close_temp();
      }
    }
  } cleanup{this, obligations};

  ProofObligationQueue queue;
  obligations.push_back(make_obligation(&cube, k, 0, nullptr));
  queue.push(obligations.back().get());
  int serial = 1;
  open_temp();
  bool first = true;
  bool result = true;
  while (true) {
    if (queue.empty()) {
      break;
    }
    // The counter lives in the shared state and runs on across calls, so a line is printed once in
    // 201 rounds unless prove resets it.
    if (state.print_counter == 200) {
      state.print_counter = 0;
      print_frames(0);
    } else {
      ++state.print_counter;
    }
    // Heuristics are reset outside the temporary scope, which is closed and reopened around the
    // call. A frequency of 0 turns this off.
    if (state.reset_frequency != 0 && state.num_temp_vars >= state.reset_frequency) {
      close_temp();
      reset_main();
      open_temp();
    }
    if (is_cex(queue)) {
      IC3_DEBUG("found counterexample");
      // The top obligation is at frame 0, and the next links lead from it to the root, so the
      // trace runs from the initial states to the bad cube.
      for (const ProofObligation* p = queue.top(); p != nullptr; p = p->next) {
        state.cex_trace.push_back(*p->cube);
      }
      result = false;
      break;
    }
    // is_cex can return false after emptying the queue, so emptiness is tested again before the
    // top is read.
    if (queue.empty()) {
      break;
    }
    ProofObligation* o = queue.top();
    // An obligation at frame 0 meets Init and was settled by is_cex: it is
    // the lowest in the queue and is handled as soon as it is made.
    TELD_ASSERT(o->frame >= 1 && o->frame <= last_frame());
    // The root is tried even when the frames already block it.
    if (!first && is_blocked(*o->cube, o->frame)) {
      IC3_DEBUG("cube of size " << o->cube->size() << " at depth " << o->frame << " is already blocked, dequeuing");
      queue.pop();
      continue;
    }
    first = false;
    auto c = std::make_unique<Cube>();
    int j = o->frame;
    const lbool res = try_blocking(*o->cube, o->frame, c.get(), &j, true, o);
    if (res == l_False) {
      IC3_DEBUG("enqueuing proof obligation for cube of size " << c->size() << " at depth " << (o->frame - 1));
      // The cube is held through its own pointer, so its address stays valid for the obligation
      // when the vector grows.
      cubes.push_back(std::move(c));
      obligations.push_back(make_obligation(cubes.back().get(), o->frame - 1, serial++, o));
      queue.push(obligations.back().get());
      continue;
    }
    // Only the queue entry goes; the obligation is still owned by the vector, so o can be read
    // below.
    queue.pop();
    TELD_ASSERT(j >= o->frame);
    generalize_and_push_forward(*c, j);
    TELD_ASSERT(j >= 1 && j <= last_frame());
    // The frame clause has to survive the temporary scope, so the scope is closed around the
    // addition and reopened for the next query.
    close_temp();
    add_blocked_cube(*c, j);
    open_temp();
    c.reset();
    // l_True makes the remaining obligations obsolete. With the queue empty the loop ends with
    // result true, and prove asks for a bad cube again.
    if (res == l_True) {
      queue.clear();
      continue;
    }
    // With last frame 4, a cube blocked for frame 2 is queued again at 3 with the same successor,
    // so traces longer than the number of frames can be found. With short_cex on, each link goes
    // down exactly one frame and a trace from frame k has at most k + 1 cubes.
    if (!options->ic3core().short_cex && o->frame < last_frame()) {
      // The same cube must also be blocked one frame higher.
      obligations.push_back(make_obligation(o->cube, o->frame + 1, serial++, o->next));
      queue.push(obligations.back().get());
    }
  }
  return result;
}

// A cube stored at frame i is blocked in all frames from 1 to i, so frames k and above are
// searched. Skipping inactive cubes loses nothing: each was subsumed by a cube stored at the same
// frame or higher. The blocker module is asked only if this cheap syntactic test fails.
bool IC3Core::is_blocked(const Cube& cube, int k) {
  const FrameCube f(cube);
  for (int i = std::max(k, 0); i <= last_frame(); ++i) {
    for (const FrameCube& g : state.frames[static_cast<std::size_t>(i)]) {
      if (g.active && g.subsumes(f)) {
        return true;
      }
    }
  }
  return (*cube_blocker)(cube, k);
}

// ---------------------------------------------------------------------------
// Generalisation and pushing

void IC3Core::push_forward(Cube& cube, int& k) {
  // Tries one frame higher until a query fails, and a success may jump several frames. The last
  // attempt made here is at last_frame() - 1; for k = 2 and last frame 5 the attempts are at 3 and
  // then 4. On failure the cube and k keep their last good values.
  while (k < last_frame() - 1) {
    Cube tmp;
    int j = k + 1;
    if (try_blocking(cube, k + 1, &tmp, &j, false, nullptr) == l_False) {
      break;
    }
    IC3_DEBUG("pushed forward from size " << cube.size() << " at depth " << k << " to size " << tmp.size()
                                          << " at depth " << j);
    TELD_ASSERT(j > k);
    cube = std::move(tmp);
    k = j;
  }
}

// Drops one literal at a time as long as the rest is still blocked, and stops when a full sweep
// drops nothing or after indgen_maxiter drops, where 0 means no limit. A cube of fewer than two
// literals is left alone, since a drop would empty it.
void IC3Core::generalize(Cube& cube, int& k) {
  if (cube.size() < 2) {
    return;
  }
  const Cube start_lits = cube;
  const std::size_t n = start_lits.size();
  const int maxiter = options->ic3core().indgen_maxiter;
  int drops = 0;
  std::size_t start = 0;
  bool swept_clean = false;
  while (!swept_clean) {
    swept_clean = true;
    for (std::size_t t = 0; t < n; ++t) {
      // Sweeps go round the original literals and resume just after the last drop: with five
      // literals and a drop at position 2, the next order is 3, 4, 0, 1, 2.
      const std::size_t pos = (start + t) % n;
      const TheoryLit l = start_lits[pos];
      // One successful query can remove more literals than the one tried, so a starting literal
      // may already be gone.
      if (is_required(l) || !contains(cube, l)) {
        continue;
      }
      Cube cand = without(cube, l);
      // Removing further literals only adds states, so every smaller cube without l would meet
      // Init too. The literal is therefore marked for the rest of the run. A failed blocking query
      // sets no such mark, because it may succeed once other literals have gone.
      if (is_initial(cand)) {
        set_required(l, true);
        continue;
      }
      int j = k;
      // The candidate is input and output at once, which try_blocking allows because it works on a
      // copy.
      if (try_blocking(cand, k, &cand, &j, false, nullptr) != l_False) {
        IC3_DEBUG("generalized from size " << cube.size() << " at depth " << k << " to size " << cand.size()
                                           << " at depth " << j);
        // Each drop shrinks the cube, which bounds the sweep.
        TELD_ASSERT(cand.size() < cube.size());
        cube = std::move(cand);
        k = j;
        ++drops;
        if (cube.size() < 2 || (maxiter > 0 && drops == maxiter)) {
          break;
        }
        start = pos + 1;
        swept_clean = false;
        break;
      }
    }
    if (cube.size() < 2 || (maxiter > 0 && drops == maxiter)) {
      break;
    }
  }
  for (TheoryLit l : start_lits) {
    set_required(l, false);
  }
}

// Makes one pass over the starting literals and lets ctg_down try to block the cube without each.
// A failure marks the literal as required, which makes later joins give up when they meet it as
// one to drop. The failure count is of failures in a row, and a limit of 0 means none.
void IC3Core::generalize_ctg(Cube& cube, int& k, int depth) {
  const Cube start_lits = cube;
  const int maxfail = options->ic3core().indgen_down_maxfail;
  int fails = 0;
  for (std::size_t pos = 0; pos < start_lits.size() && cube.size() >= 2; ++pos) {
    const TheoryLit l = start_lits[pos];
    if (!contains(cube, l)) {
      continue;
    }
    Cube cand = without(cube, l);
    int kk = k;
    if (ctg_down(cand, kk, depth)) {
      IC3_DEBUG("generalized from size " << cube.size() << " at depth " << kk << " to size " << cand.size()
                                         << " at depth " << kk);
      cube = std::move(cand);
      k = kk;
      fails = 0;
    } else {
      set_required(l, true);
      ++fails;
      if (maxfail != 0 && fails >= maxfail) {
        break;
      }
    }
  }
  for (TheoryLit l : start_lits) {
    set_required(l, false);
  }
}

// Shrinks the cube until it is blocked at k or the attempt fails. On false the cube may already
// have lost literals, so the caller must discard it, as generalize_ctg does with its candidate.
bool IC3Core::ctg_down(Cube& cube, int& k, int depth) {
  int ctgs = 0;
  while (true) {
    if (is_initial(cube)) {
      return false;
    }
    Cube s;
    int j = k;
    // A model is requested because s, the predecessor that spoils the candidate, is needed for the
    // steps below.
    if (try_blocking(cube, k, &s, &j, true, nullptr) != l_False) {
      cube = std::move(s);
      k = j;
      return true;
    }
    // generalize_ctg below calls back with depth + 1, so a nested attempt ends at its first
    // counterexample and the recursion goes no deeper.
    if (depth > 1) {
      return false;
    }
    // Up to three counterexamples are blocked between two joins, as the count starts at 0 and is
    // reset after a join.
    if (ctgs <= 2 && k > 0) {
      // Block the counterexample to generalisation one frame lower when
      // that is cheap, instead of giving up literals on its account.
      const double start = get_cpu_time_sec();
      bool blocked = false;
      // For k = 1 the counterexample is a predecessor in Init and is turned away here, before a
      // query at frame 0, which try_blocking refuses.
      if (!is_initial(s)) {
        int js = k - 1;
        if (try_blocking(s, k - 1, &s, &js, false, nullptr) != l_False) {
          ++state.num_added_ctgs;
          ++ctgs;
          push_forward(s, js);
          generalize_ctg(s, js, depth + 1);
          // The blocked counterexample becomes a lasting clause, and the same candidate is then
          // tried again against the stronger frames.
          close_temp();
          add_blocked_cube(s, js);
          open_temp();
          blocked = true;
        }
      }
      state.ctg_time += get_cpu_time_sec() - start;
      if (blocked) {
        continue;
      }
    }
    // Join: keep the literals the cube shares with the counterexample, a
    // merge of two cubes in cube_lt order.
    TELD_ASSERT(std::is_sorted(cube.begin(), cube.end(), cube_lt));
    TELD_ASSERT(std::is_sorted(s.begin(), s.end(), cube_lt));
    Cube joined;
    std::size_t a = 0;
    std::size_t b = 0;
    // For the cube {a, c, d} and the counterexample {a, b, d} the walk keeps a, skips b, drops c
    // and keeps d, giving {a, d}. Had c been marked required, the attempt would end there.
    while (a < cube.size() && b < s.size()) {
      if (cube[a] == s[b]) {
        joined.push_back(cube[a]);
        ++a;
        ++b;
      } else if (cube_lt(cube[a], s[b])) {
        if (is_required(cube[a])) {
          return false;
        }
        ++a;
      } else {
        ++b;
      }
    }
    // A join that drops nothing would meet the same counterexample again
    // and again (possible without relative induction): give up instead.
    if (joined.size() == cube.size()) {
      return false;
    }
    cube = std::move(joined);
    ctgs = 0;
  }
}

void IC3Core::generalize_and_push_forward(Cube& cube, int& k) {
  CpuTimer timer(state.generalize_and_push_time);
  (*cube_generalizer)(cube, k);
  // Both ways can raise k as well as shrink the cube, and push_forward carries on from the frame
  // they reach.
  if (options->ic3core().use_ctg) {
    generalize_ctg(cube, k, 1);
  } else {
    generalize(cube, k);
  }
  push_forward(cube, k);
}

// ---------------------------------------------------------------------------
// Frames

void IC3Core::add_blocked_cube(const Cube& cube, int k) {
  // Frame 0 is Init and takes no cube; a cube is blocked in F_1..F_k by
  // being stored at k, the subsumed ones of those frames going inactive.
  TELD_ASSERT(k >= 1 && k <= last_frame());
  FrameCube f(cube);
  // A cube f subsumes a stored one when it blocks at least the same states. Since f will hold in
  // all frames up to k, subsumed cubes in these frames are redundant; those above k must stay, as
  // f says nothing there.
  for (int i = 1; i <= k; ++i) {
    auto& frame = state.frames[static_cast<std::size_t>(i)];
    for (FrameCube& g : frame) {
      if (g.active && f.subsumes(g)) {
        g.active = false;
        ++state.num_inactive[static_cast<std::size_t>(i)];
        ++state.num_subsumed_cubes;
      }
    }
    // Collection starts once half of a frame is inactive, for example 2 of 4 cubes; an empty frame
    // meets the test as well.
    if (2 * state.num_inactive[static_cast<std::size_t>(i)] >= frame.size()) {
      gc_frame(i);
    }
  }
  // This comes after the loop because collecting frame k can replace its label, and the new clause
  // must be guarded by the current one.
  add_frame_clause(k, f);
  ++state.num_added_cubes;
  TELD_ASSERT(state.frames_consistent());
}

// Stores the clause and its cube together and does no subsumption check. The handle is set before
// the cube is copied into the frame, so that gc_frame can find the clause later.
void IC3Core::add_frame_clause(int k, FrameCube& f) {
  const std::size_t i = static_cast<std::size_t>(k);
  f.clause = state.add_cube_as_clause(f.lits, tlit_neg(state.frame_labels[i]));
  state.frames[i].push_back(f);
}

void IC3Core::gc_frame(int i) {
  CpuTimer timer(state.gc_frame_time);
  ++state.num_gc_frame;
  const std::size_t fi = static_cast<std::size_t>(i);
  // Between begin and end, every cube of the frame is reported with its active flag, so the solver
  // learns which clauses to keep.
  state.solver->begin_gc_clauses(state.frame_labels[fi]);
  std::vector<FrameCube> kept;
  for (FrameCube& g : state.frames[fi]) {
    Cube clause;
    // Without a handle the solver is given the literals of the clause instead.
    if (g.clause == nullptr) {
      clause = negated(g.lits);
    }
    ClauseHandle h = state.solver->gc_mark_clause(g.clause, g.clause == nullptr ? &clause : nullptr, g.active);
    if (g.active) {
      // The handle returned by the solver replaces the old one, and inactive cubes are left out of
      // the frame.
      g.clause = h;
      kept.push_back(std::move(g));
    }
  }
  state.frames[fi].swap(kept);
  state.num_inactive[fi] = 0;
  const TheoryLit lbl = state.solver->end_gc_clauses();
  // The solver may hand back a new label for the kept clauses. It has to replace the old one,
  // since later queries switch the frame on through this entry.
  if (lbl != tlit_Undef) {
    state.frame_labels[fi] = lbl;
  }
}

bool IC3Core::propagate_blocked_cubes() {
  CpuTimer timer(state.propagate_forward_time);
  IC3_DEBUG("forward propagation");
  open_temp();
  // propagate_frames closes the scope on both of its normal returns. An exception can also strike
  // while it is closed for adding clauses, hence the test of the flag.
  try {
    return propagate_frames();
  } catch (...) {
    if (state.temp_open) {
      close_temp();
    }
    throw;
  }
}

bool IC3Core::propagate_frames() {
  for (int i = 1; i < last_frame(); ++i) {
    const std::size_t fi = static_cast<std::size_t>(i);
    // Successes are collected first and added after the scan, because add_blocked_cube marks cubes
    // inactive and may swap the frame's vector.
    std::vector<std::pair<Cube, int>> pushed;
    for (std::size_t c = 0; c < state.frames[fi].size(); ++c) {
      if (!state.frames[fi][c].active) {
        continue;
      }
      Cube p;
      int j = i + 1;
      // A copy: the frame's vector must not be read while the query runs
      // modules that may look at the frames.
      const Cube lits = state.frames[fi][c].lits;
      if (try_blocking(lits, i + 1, &p, &j, false, nullptr) != l_False) {
        // A propagated clause holds in the next frame (or above).
        TELD_ASSERT(j >= i + 1);
        pushed.emplace_back(std::move(p), j);
      }
    }
    if (!pushed.empty()) {
      IC3_DEBUG("propagating " << pushed.size() << "/" << state.frames[fi].size() << " cubes from " << i << " to "
                               << (i + 1));
      close_temp();
      // Each pushed cube subsumes the one it came from, so adding it at j turns the copy in frame
      // i inactive.
      for (auto& [p, j] : pushed) {
        add_blocked_cube(p, j);
      }
      open_temp();
    }
    TELD_ASSERT(state.num_inactive[fi] <= state.frames[fi].size());
    // The test also holds for a frame emptied by collection: if all 3 cubes move up, gc_frame
    // leaves size 0 and count 0.
    if (state.num_inactive[fi] >= state.frames[fi].size()) {
      // Every cube of frame i has moved up: F_i equals F_(i+1), an
      // inductive invariant.
      close_temp();
      return true;
    }
  }
  close_temp();
  return false;
}

void IC3Core::reset_main() {
  ++state.num_reset_main;
  state.solver->reset_heuristics();
  state.num_temp_vars = 0;
}

// ---------------------------------------------------------------------------
// The main loop

lbool IC3Core::prove(int prop) {
  CpuTimer timer(state.prove_time);
  result_ = l_Undef;
  proved_ = false;
  initialize(prop);
  // This creates frame 0, which check_init and the first round of the loop work with.
  new_frame();
  if (!check_init()) {
    IC3_DEBUG("property violated by initial states");
    result_ = l_False;
    return result_;
  }
  const int max_frames = options->ic3core().max_frames;
  while (true) {
    const int d = last_frame();
    Cube c;
    if (get_bad_cube(&c)) {
      IC3_DEBUG("got bad cube of size " << c.size() << " at depth " << d);
      if (!rec_block_cube(c, d)) {
        result_ = l_False;
        break;
      }
    } else {
      IC3_DEBUG("current frame satisfies the property, propagate forward");
      state.print_counter = 0;
      if (search_bound_cb != nullptr) {
        (*search_bound_cb)(d);
      }
      new_frame();
      // These clauses are added without any query, so they must hold in the initial states and
      // after one step from them. They go in at frame 1 before the propagation, which may move
      // them up, and the list is then cleared so that they are added once.
      for (const Cube& clause : initial_clauses) {
        FrameCube f(negated(clause));
        add_frame_clause(1, f);
      }
      initial_clauses.clear();
      const bool fixpoint = propagate_blocked_cubes();
      print_frames(last_frame());
      if (fixpoint) {
        result_ = l_True;
        proved_ = true;
        break;
      }
      // A lasso many steps deep costs IC3 a frame per step; the live
      // handler may find it at once by a bounded search of its own.
      if (live_handler != nullptr && live_property() && live_handler->lasso_found_early(last_frame())) {
        result_ = l_False;
        break;
      }
    }
    // Frame 0 counts in the size, so a limit of 10 stops the search when an eleventh frame exists.
    // A limit of 0 means none.
    if (max_frames > 0 && static_cast<std::size_t>(max_frames) < state.frames.size()) {
      result_ = l_Undef;
      break;
    }
  }
  return result_;
}

// Returns true if no initial state is bad. A model is passed through is_cex like any other trace;
// if the handlers reject it, the query is repeated, which relies on them having ruled that model
// out.
bool IC3Core::check_init() {
  while (true) {
    std::vector<TheoryLit>& as = state.assumptions;
    as.clear();
    as.push_back(tlit_neg(state.trans_label));
    as.push_back(state.init_label);
    as.push_back(state.bad_label);
    if (!state.solve(as, false)) {
      return true;
    }
    state.cex_trace.clear();
    state.cex_trace.emplace_back();
    Cube inputs;
    extract_model(0, &state.cex_trace.back(), &inputs);
    // The inputs are joined to the state, so the single step of this trace carries both.
    state.cex_trace.back().insert(state.cex_trace.back().end(), inputs.begin(), inputs.end());
    // The obligation points to this copy rather than into the trace, which stays free to change.
    const Cube root = state.cex_trace.back();
    std::unique_ptr<ProofObligation> po = make_obligation(&root, 0, 0, nullptr);
    ProofObligationQueue queue;
    queue.push(po.get());
    if (is_cex(queue)) {
      return false;
    }
    state.cex_trace.clear();
  }
}

bool IC3Core::get_bad_cube(Cube* out) {
  std::vector<TheoryLit>& as = state.assumptions;
  as.clear();
  // Only the last frame's own clauses count here, without a transition: with last frame 3, labels
  // 0 to 2 are off and 3 is on. While frame 0 is the only one, Init is assumed instead of
  // excluded.
  for (int i = 0; i < last_frame(); ++i) {
    as.push_back(tlit_neg(state.frame_labels[static_cast<std::size_t>(i)]));
  }
  as.push_back(tlit_neg(state.trans_label));
  as.push_back(state.frames.size() == 1 ? state.init_label : tlit_neg(state.init_label));
  as.push_back(state.frame_labels.back());
  as.push_back(state.bad_label);
  if (!state.solve(as, false)) {
    return false;
  }
  Cube st;
  Cube inputs;
  const bool ok = extract_model(last_frame(), &st, &inputs);
  if (ok) {
    generalize_model(last_frame(), st, inputs, nullptr, out);
  }
  return ok;
}

// Frames, inactive counts and labels are parallel vectors and must grow together, because the rest
// of the code indexes them by frame number.
void IC3Core::new_frame() {
  state.frames.emplace_back();
  state.num_inactive.push_back(0);
  state.frame_labels.push_back(mk_tlit(state.solver->new_var()));
  TELD_ASSERT(state.frames_consistent());
}

// The queue must not be empty. If the counterexample handler returns false, it must have removed
// the frame 0 obligation, since rec_block_cube next expects a top at frame 1 or above.
bool IC3Core::is_cex(ProofObligationQueue& queue) {
  if (queue.top()->frame != 0) {
    return false;
  }
  if (!(*cex_handler)(queue)) {
    return false;
  }
  if (live_handler != nullptr && live_property()) {
    // Clauses the live handler adds here have to last, even though a temporary scope may be open
    // around this call. The permanent scope is closed on the exception path too.
    state.solver->begin_perm_clauses();
    lbool res;
    try {
      res = (*live_handler)(queue.top());
    } catch (...) {
      state.solver->end_perm_clauses();
      throw;
    }
    state.solver->end_perm_clauses();
    // l_False confirms the counterexample and l_Undef stops the search with an error. Otherwise
    // the handler has refuted it, and the queued obligations are dropped so that the search
    // restarts from a new bad cube.
    if (res == l_False) {
      return true;
    }
    if (res == l_Undef) {
      throw Prover::error("live refinement failure", -5);
    }
    queue.clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Read-outs

int IC3Core::get_counterexample_trace(CubeList* out) {
  if (live_handler != nullptr && live_property()) {
    return (*live_handler)(out);
  }
  return (*cex_handler)(out);
}

bool IC3Core::get_final_invariant(CubeList* out) {
  // The frames of a search stopped by a limit prove nothing: an invariant
  // is handed out only after a proof.
  if (!state.cex_trace.empty() || !proved_) {
    return false;
  }
  if (state.frames.size() >= 2) {
    // An empty frame i adds nothing to F_(i+1), so the two are equal and the clauses stored above
    // i form the invariant. With 2 cubes in frame 1, none in frame 2 and 4 in frame 3, the 4
    // clauses of frame 3 are returned. If no frame is empty, all active clauses are given.
    for (std::size_t i = 1; i < state.frames.size(); ++i) {
      if (state.frames[i].empty()) {
        get_all_clauses(out, i + 1);
        return true;
      }
    }
  }
  get_all_clauses(out, 0);
  return true;
}

// Appends to out without clearing it. Inactive cubes are left out, as stronger ones already cover
// them.
void IC3Core::get_all_clauses(CubeList* out, std::size_t from) {
  for (std::size_t i = from; i < state.frames.size(); ++i) {
    for (const FrameCube& g : state.frames[i]) {
      if (g.active) {
        out->push_back(negated(g.lits));
      }
    }
  }
}

Prover::Stats IC3Core::get_stats() {
  Prover::Stats out;
  if (live_handler != nullptr && state.prop_idx >= 0 && live_property()) {
    live_handler->get_stats(out);
  }
  const bool ctg = options->ic3core().use_ctg;
  auto count = [&](const char* name, long v) { add_stat(out, name, v); };
  auto timer = [&](const char* name, double v) { add_stat(out, name, v); };
  count("num_solve_calls", state.num_solve_calls);
  count("num_solve_sat_calls", state.num_solve_sat_calls);
  count("num_solve_unsat_calls", state.num_solve_unsat_calls);
  count("num_added_cubes", state.num_added_cubes);
  count("num_subsumed_cubes", state.num_subsumed_cubes);
  // The counters of counterexamples to generalisation appear only when that strategy is on.
  if (ctg) {
    count("num_added_ctgs", state.num_added_ctgs);
  }
  count("num_gc_frame", state.num_gc_frame);
  count("num_reset_main", state.num_reset_main);
  count("num_try_blocking", state.num_try_blocking);
  timer("rec_block_cube_time", state.rec_block_cube_time);
  timer("propagate_forward_time", state.propagate_forward_time);
  timer("generalize_model_time", state.generalize_model_time);
  timer("generalize_and_push_time", state.generalize_and_push_time);
  if (ctg) {
    timer("ctg_time", state.ctg_time);
  }
  timer("try_blocking_time", state.try_blocking_time);
  timer("gc_frame_time", state.gc_frame_time);
  timer("solve_time", state.solve_time);
  timer("solve_sat_time", state.solve_sat_time);
  timer("solve_unsat_time", state.solve_unsat_time);
  timer("prove_time", state.prove_time);
  return out;
}

// Prints at verbosity 3 and above. A depth of 0 marks an interim line shown as dots. With depth 3
// and 5, 2 and 0 active cubes the line reads "   3 : 5 2 0"; frame 0 is left out because it stores
// no cubes.
void IC3Core::print_frames(int depth) {
  if (logger->get_verbosity() < 3) {
    return;
  }
  Logger& log = (*logger)("IC3");
  log << loglevel(0);
  if (depth != 0) {
    std::ostringstream d;
    d << std::setw(4) << depth;
    log << d.str() << " :";
  } else {
    log << " ... :";
  }
  for (std::size_t i = 1; i < state.frames.size(); ++i) {
    log << " " << (state.frames[i].size() - state.num_inactive[i]);
  }
  if (progress_printer != nullptr) {
    (*progress_printer)(log);
  }
  log << endlog;
}

}  // namespace zolt::ic3
