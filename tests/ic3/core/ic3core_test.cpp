// The IC3 core and the Boolean prover on small models: frame cubes and
// their order, the obligation queue, the ends of a search (a bad initial
// state, no bad state, the frame limit, the search-bound callback), the
// statistics and the progress line, predecessor generalisation, traces,
// learnt clauses, and a module that throws in the middle of blocking.
#include "ic3/core/ic3core.h"
#include "ic3/provers/ic3sat.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include "ic3/circuits.h"

#include <algorithm>
#include <sstream>

using zolt::TheoryLit;
using zolt::ic3::Cube;
using zolt::ic3::CubeList;
using zolt::ic3::FrameCube;
using zolt::ic3::IC3Core;
using zolt::ic3::IC3Sat;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::ProofObligation;
using zolt::ic3::ProofObligationQueue;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::TransitionSystem;

namespace {

// A model over the engine's kind of term manager (a solver instance's),
// with options set before the prover is made.
class CoreFixture : public ::testing::Test {
 protected:
  CoreFixture() : owner(&owner_config, false), m(*owner.get_term_manager()), mm(&m) {}
  const zolt::Term_* bvar(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
  static TheoryLit pos(const zolt::Term_* t) { return zolt::mk_tlit(t); }
  static TheoryLit neg(const zolt::Term_* t) { return zolt::mk_tlit(t, true); }

  // State variables a, b, c (with copies) and an input x; the formulas
  // are built over them by the caller.
  void simple_model(const std::function<void(TransitionSystem&)>& build) {
    a = bvar("a");
    b = bvar("b");
    c = bvar("c");
    x = bvar("x");
    TransitionSystem ts(&m);
    nexts = {{a, bvar("a.next")}, {b, bvar("b.next")}, {c, bvar("c.next")}};
    for (const auto& [cur, nx] : nexts) ts.add_state_var(cur, nx);
    build(ts);
    mm.init(ts);
  }
  void circuit_model(const ic3_circuits::Circuit& circ) { cm = ic3_circuits::build_model(m, mm, circ, ""); }
  std::unique_ptr<IC3Sat> prover() {
    opts.update_options(mm.features());
    return std::make_unique<IC3Sat>(logger, &mm, &opts);
  }
  const zolt::Term_* next(const zolt::Term_* v) { return nexts.at(v); }

  zolt::Configuration owner_config;
  zolt::Environment owner;
  zolt::TermManager& m;
  ModelManager mm;
  OptionsManager opts;
  zolt::Logger logger;
  ic3_circuits::CircuitModel cm;
  std::map<const zolt::Term_*, const zolt::Term_*> nexts;
  const zolt::Term_* a = nullptr;
  const zolt::Term_* b = nullptr;
  const zolt::Term_* c = nullptr;
  const zolt::Term_* x = nullptr;
};

TEST_F(CoreFixture, FrameCubesCubeOrderAndObligationQueue) {
  const zolt::Term_* p = bvar("p");
  const zolt::Term_* q = bvar("q");
  const zolt::Term_* r = bvar("r");
  FrameCube empty;
  EXPECT_EQ(empty.sig, 0u);
  EXPECT_TRUE(empty.subsumes(FrameCube(Cube{pos(p), neg(q)})));
  EXPECT_TRUE(empty.subsumes(FrameCube()));
  const FrameCube pq(Cube{pos(p), neg(q)});
  EXPECT_TRUE(pq.subsumes(FrameCube(Cube{neg(q), pos(r), pos(p)})));
  EXPECT_FALSE(pq.subsumes(FrameCube(Cube{pos(p)})));                  // never a shorter one
  EXPECT_FALSE(pq.subsumes(FrameCube(Cube{pos(p), pos(q), pos(r)})));  // the sign counts
  EXPECT_EQ(FrameCube(Cube{pos(p)}).sig, FrameCube(Cube{neg(p)}).sig);
  EXPECT_TRUE(zolt::ic3::cube_lt(pos(p), neg(p)));
  EXPECT_FALSE(zolt::ic3::cube_lt(neg(p), pos(p)));
  EXPECT_EQ(zolt::ic3::cube_lt(neg(p), pos(q)), p->get_id() < q->get_id());

  // Lower frames first; in one frame the newest first.
  const Cube cube;
  std::vector<std::unique_ptr<ProofObligation>> pos_list;
  ProofObligationQueue queue;
  const int frames[] = {3, 2, 2, 3, 2, 5};
  for (int s = 0; s < 6; ++s) {
    pos_list.push_back(std::make_unique<ProofObligation>(&cube, frames[s], s));
    queue.push(pos_list.back().get());
  }
  std::vector<int> order;
  while (!queue.empty()) {
    order.push_back(queue.top()->serial);
    queue.pop();
  }
  EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3, 0, 5}));
  EXPECT_EQ(pos_list[0]->length(), 1);
  pos_list[1]->next = pos_list[0].get();
  pos_list[2]->next = pos_list[1].get();
  EXPECT_EQ(pos_list[2]->length(), 3);
}

// A bad initial state: no frame 1, one cube in the trace, reported as one
// step with every state variable and no input.
TEST_F(CoreFixture, ViolatedByAnInitialState) {
  simple_model([&](TransitionSystem& ts) {
    ts.set_init(m.make_and(a, m.make_not(b)));
    ts.set_trans(m.make_and(m.make_iff(next(a), x), m.make_iff(next(c), c)));
    ts.add_property(m.make_not(a), Property::KIND_INVAR);
  });
  auto p = prover();
  EXPECT_EQ(p->prove(0), zolt::l_False);
  EXPECT_EQ(p->core().get_state().frames.size(), 1u);
  EXPECT_EQ(p->core().get_state().cex_trace.size(), 1u);
  Prover::Trace t;
  EXPECT_EQ(p->get_counterexample_trace(&t), -1);
  ASSERT_EQ(t.size(), 1u);
  std::vector<const zolt::Term_*> vars;
  for (TheoryLit l : t[0]) vars.push_back(zolt::tlit_atom(l));
  EXPECT_EQ(vars, mm.statevars());
  EXPECT_NE(std::find(t[0].begin(), t[0].end(), pos(a)), t[0].end());
  EXPECT_NE(std::find(t[0].begin(), t[0].end(), neg(b)), t[0].end());
  CubeList inv;
  EXPECT_FALSE(p->get_final_invariant(&inv));
  EXPECT_TRUE(inv.empty());
}

// The search-bound callback sees the frontier before each new frame; in
// the model with no bad state it is called for frames 1 and 2 only.
class RecordingBound : public Prover::SearchBoundCallback {
 public:
  explicit RecordingBound(const IC3Core* core) : core_(core) {}
  void operator()(int bound) const override {
    bounds.push_back(bound);
    frames_at_call.push_back(core_->get_state().frames.size());
  }
  mutable std::vector<int> bounds;
  mutable std::vector<std::size_t> frames_at_call;

 private:
  const IC3Core* core_;
};

TEST_F(CoreFixture, NoBadStateGivesAnEmptyInvariantAtFrameTwo) {
  simple_model([&](TransitionSystem& ts) {
    ts.set_init(a);
    ts.set_trans(m.make_iff(next(a), x));
    ts.add_property(m.get_true_term(), Property::KIND_INVAR);
  });
  auto p = prover();
  RecordingBound cb(&p->core());
  p->set_search_bound_callback(&cb);
  EXPECT_EQ(p->prove(0), zolt::l_True);
  EXPECT_EQ(p->core().get_state().frames.size(), 3u);
  EXPECT_EQ(cb.bounds, (std::vector<int>{0, 1}));
  CubeList inv{{pos(a)}};
  inv.clear();
  EXPECT_TRUE(p->get_final_invariant(&inv));
  EXPECT_TRUE(inv.empty());
  Prover::Trace t;
  EXPECT_EQ(p->get_counterexample_trace(&t), -2);
}

// A counter that must count to 5 before its bad value: several frames,
// blocked cubes between them, and the callback only before new frames
// with the frame count less one.
TEST_F(CoreFixture, SearchBoundCallbackAndLongerTraces) {
  circuit_model(ic3_circuits::counter_circuit(3, 7, 5));
  auto p = prover();
  RecordingBound cb(&p->core());
  p->set_search_bound_callback(&cb);
  EXPECT_EQ(p->prove(0), zolt::l_False);
  const auto& st = p->core().get_state();
  ASSERT_FALSE(cb.bounds.empty());
  for (std::size_t i = 0; i < cb.bounds.size(); ++i) {
    EXPECT_EQ(cb.bounds[i], static_cast<int>(i));
    EXPECT_EQ(cb.frames_at_call[i], i + 1);
  }
  EXPECT_EQ(cb.bounds.size() + 1, st.frames.size());
  EXPECT_GT(st.num_added_cubes, 0);
  // Six states from 0 to 5; each step the cube found and that step's
  // input, which no formula holds at the last step.
  Prover::Trace t;
  EXPECT_EQ(p->get_counterexample_trace(&t), -1);
  ASSERT_EQ(t.size(), 6u);
  ASSERT_EQ(st.cex_trace.size(), 6u);
  EXPECT_EQ(t.back(), st.cex_trace.back());
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    ASSERT_EQ(t[i].size(), st.cex_trace[i].size() + 1) << i;
    EXPECT_TRUE(std::equal(st.cex_trace[i].begin(), st.cex_trace[i].end(), t[i].begin())) << i;
    EXPECT_EQ(zolt::tlit_atom(t[i].back()), cm.input[0]) << i;
  }
  EXPECT_EQ(ic3_circuits::replay(ic3_circuits::counter_circuit(3, 7, 5), cm, t), "");
  // Without a proof the learnt clauses are those of the outermost frame.
  std::unique_ptr<Prover::LearntInfo> info(p->get_learnt_info());
  CubeList outer;
  p->core().get_all_clauses(&outer, st.frames.size() - 1);
  EXPECT_EQ(dynamic_cast<zolt::ic3::IC3SatLearntInfo&>(*info).clauses, outer);
}

// "ic3core.max_frames" 1 stops as soon as frame 1 exists, and the frames
// of such a search are no invariant.
TEST_F(CoreFixture, FrameLimitGivesNoVerdictAndNoInvariant) {
  circuit_model(ic3_circuits::counter_circuit(3, 5, 6));
  opts.set_option("ic3core", "max_frames", "1");
  auto p = prover();
  EXPECT_EQ(p->prove(0), zolt::l_Undef);
  EXPECT_EQ(p->core().get_state().frames.size(), 2u);
  CubeList inv;
  EXPECT_FALSE(p->get_final_invariant(&inv));
  EXPECT_TRUE(inv.empty());
}

// The same safe counter proved, its invariant handed to a second prover,
// which starts frame 1 with it and finds the fixpoint at once.
TEST_F(CoreFixture, LearntClausesSeedTheNextProver) {
  const ic3_circuits::Circuit circ = ic3_circuits::counter_circuit(3, 5, 6);
  circuit_model(circ);
  auto first = prover();
  ASSERT_EQ(first->prove(0), zolt::l_True);
  std::unique_ptr<Prover::LearntInfo> info(first->get_learnt_info());
  const CubeList learnt = dynamic_cast<zolt::ic3::IC3SatLearntInfo&>(*info).clauses;
  ASSERT_FALSE(learnt.empty());
  EXPECT_EQ(ic3_circuits::check_invariant(circ, cm, learnt), "");
  auto second = prover();
  second->set_learnt_info(info.get());
  EXPECT_EQ(dynamic_cast<zolt::ic3::IC3SatLearntInfo&>(*info).clauses, learnt);  // the caller's stays
  ASSERT_EQ(second->prove(0), zolt::l_True);
  EXPECT_EQ(second->core().get_state().frames.size(), 3u);
  CubeList inv;
  ASSERT_TRUE(second->get_final_invariant(&inv));
  EXPECT_EQ(ic3_circuits::check_invariant(circ, cm, inv), "");
}

// One prover proving again: each search starts from its own frames, so
// a proof after a counterexample (and the reverse) keeps its verdict.
TEST_F(CoreFixture, OneProverProvesAgainFromFreshFrames) {
  const ic3_circuits::Circuit unsafe = ic3_circuits::counter_circuit(3, 7, 5);
  circuit_model(unsafe);
  TransitionSystem ts(&mm);
  ts.add_property(m.get_true_term(), Property::KIND_INVAR);
  mm.init(ts);
  auto p = prover();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(p->prove(0), zolt::l_False);
    Prover::Trace t;
    ASSERT_EQ(p->get_counterexample_trace(&t), -1);
    EXPECT_EQ(ic3_circuits::replay(unsafe, cm, t), "");
    EXPECT_EQ(p->prove(1), zolt::l_True);
    CubeList inv;
    EXPECT_TRUE(p->get_final_invariant(&inv));
  }
}

// Pending clauses: null keeps them, a second list replaces them, and the
// caller's vector is left empty.
TEST_F(CoreFixture, InitialClausesAreTakenOverAndReplaced) {
  const ic3_circuits::Circuit circ = ic3_circuits::counter_circuit(3, 5, 6);
  circuit_model(circ);
  CubeList invariant;
  {
    auto p = prover();
    ASSERT_EQ(p->prove(0), zolt::l_True);
    ASSERT_TRUE(p->get_final_invariant(&invariant));
  }
  auto kept = prover();
  CubeList given = invariant;
  kept->core().set_initial_clauses(&given);
  EXPECT_TRUE(given.empty());
  kept->core().set_initial_clauses(nullptr);
  ASSERT_EQ(kept->prove(0), zolt::l_True);
  EXPECT_EQ(kept->core().get_state().frames.size(), 3u);

  auto replaced = prover();
  given = invariant;
  replaced->core().set_initial_clauses(&given);
  CubeList none;
  replaced->core().set_initial_clauses(&none);
  ASSERT_EQ(replaced->prove(0), zolt::l_True);
  EXPECT_GT(replaced->core().get_state().frames.size(), 3u);
}

// Without relative induction no query makes a temporary variable (the
// model is relational, so predecessors are not generalised either);
// with it every blocking query does.
TEST_F(CoreFixture, RelativeInductionVariables) {
  circuit_model(ic3_circuits::counter_circuit(3, 5, 6));
  for (bool relind : {false, true}) {
    opts.set_option("ic3core", "use_relind", relind ? "true" : "false");
    auto p = prover();
    ASSERT_EQ(p->prove(0), zolt::l_True);
    const auto& st = p->core().get_state();
    if (relind) {
      ASSERT_EQ(st.num_reset_main, 0);  // far fewer queries than a reset takes
      EXPECT_EQ(st.num_temp_vars, static_cast<uint64_t>(st.num_try_blocking));
    } else {
      EXPECT_EQ(st.num_temp_vars, 0u);
      EXPECT_EQ(st.num_reset_main, 0);
    }
  }
}

// Propagation over frames 0 and 1 alone does nothing.
TEST_F(CoreFixture, PropagationNeedsTwoFramesAboveInit) {
  circuit_model(ic3_circuits::counter_circuit(2, 3, 3));
  auto p = prover();
  p->core().initialize(0);
  p->core().new_frame();
  p->core().new_frame();
  EXPECT_FALSE(p->core().propagate_blocked_cubes());
  EXPECT_EQ(p->core().get_state().num_try_blocking, 0);
}

TEST_F(CoreFixture, StatisticsWithAndWithoutCtg) {
  const std::vector<std::string> names = {"num_solve_calls",        "num_solve_sat_calls",   "num_solve_unsat_calls",
                                          "num_added_cubes",        "num_subsumed_cubes",    "num_gc_frame",
                                          "num_reset_main",         "num_try_blocking",      "rec_block_cube_time",
                                          "propagate_forward_time", "generalize_model_time", "generalize_and_push_time",
                                          "try_blocking_time",      "gc_frame_time",         "solve_time",
                                          "solve_sat_time",         "solve_unsat_time",      "prove_time"};
  circuit_model(ic3_circuits::counter_circuit(3, 5, 6));
  for (bool ctg : {false, true}) {
    opts.set_option("ic3core", "use_ctg", ctg ? "true" : "false");
    auto p = prover();
    ASSERT_EQ(p->prove(0), zolt::l_True);
    const Prover::Stats stats = p->get_stats();
    std::vector<std::string> expected = names;
    if (ctg) {
      expected.insert(expected.begin() + 5, "num_added_ctgs");
      expected.insert(expected.begin() + 13, "ctg_time");
    }
    ASSERT_EQ(stats.size(), ctg ? 20u : 18u);
    for (std::size_t i = 0; i < stats.size(); ++i) {
      EXPECT_EQ(stats[i].first, expected[i]);
      if (stats[i].first.find("_time") != std::string::npos) {
        EXPECT_EQ(stats[i].second.size() - stats[i].second.find('.'), 4u) << stats[i].second;
      }
    }
    EXPECT_EQ(stats[0].second, std::to_string(p->core().get_state().num_solve_calls));
    EXPECT_NE(stats[0].second, "0");
  }
}

TEST_F(CoreFixture, ProgressLine) {
  circuit_model(ic3_circuits::counter_circuit(2, 3, 3));
  auto p = prover();
  auto& st = p->core().get_state();
  st.frames.resize(3);
  st.num_inactive.assign(3, 0);
  st.frames[1].resize(3);
  st.frames[2].resize(2);
  st.frames[2][0].active = false;
  st.num_inactive[2] = 1;
  std::ostringstream out;
  logger.set_stream(out);
  logger.enable_section("IC3");
  logger.set_verbosity(2);
  p->core().print_frames(2);
  EXPECT_EQ(out.str(), "");
  logger.set_verbosity(3);
  p->core().print_frames(2);
  p->core().print_frames(0);
  p->core().print_frames(12345);
  EXPECT_EQ(out.str(), "   2 : 3 1\n ... : 3 1\n12345 : 3 1\n");
}

// Predecessor generalisation: a bad state shrinks to what contradicts the
// property; with either limit 0 the state comes back whole, sorted, with
// no query; a predecessor of a target in a relational model comes back
// as extracted.
TEST_F(CoreFixture, ModelGeneralisation) {
  simple_model([&](TransitionSystem& ts) {
    ts.set_init(m.make_and(m.make_not(a), m.make_not(b)));
    ts.set_trans(m.make_and(m.make_iff(next(a), x), m.make_iff(next(b), a)));
    ts.add_property(m.make_not(m.make_and(a, b)), Property::KIND_INVAR);
  });
  Cube state{neg(c), pos(b), pos(a)};
  Cube sorted = state;
  std::sort(sorted.begin(), sorted.end(), zolt::ic3::cube_lt);
  for (const char* key : {"genmodel_maxfail", "genmodel_maxiter", ""}) {
    OptionsManager fresh;
    if (*key) fresh.set_option("ic3core", key, "0");
    fresh.update_options(mm.features());
    IC3Sat p(logger, &mm, &fresh);
    p.core().initialize(0);
    p.core().new_frame();
    const int calls = p.core().get_state().num_solve_calls;
    Cube out;
    p.core().generalize_model(1, state, {pos(x)}, nullptr, &out);
    if (*key) {
      EXPECT_EQ(out, sorted) << key;
      EXPECT_EQ(p.core().get_state().num_solve_calls, calls) << key;
    } else {
      Cube ab{pos(a), pos(b)};
      std::sort(ab.begin(), ab.end(), zolt::ic3::cube_lt);
      EXPECT_EQ(out, ab);
    }
    const Cube target{mk_tlit(next(a))};
    out.clear();
    p.core().generalize_model(1, state, {pos(x)}, &target, &out);
    EXPECT_EQ(out, state);
  }
}

// A cube generaliser that fails at its nth call, and an obligation
// manager that counts the obligations alive: whatever a module throws,
// blocking frees every obligation and cube it made.
class CountedObligation : public ProofObligation {
 public:
  CountedObligation(const Cube* cube, int frame, int serial, int* alive)
      : ProofObligation(cube, frame, serial), alive_(alive) {
    ++*alive_;
  }
  ~CountedObligation() override { --*alive_; }

 private:
  int* alive_;
};

class CountingManager : public zolt::ic3::IC3ProofObligationManager {
 public:
  ProofObligation* operator()(const Cube* cube, int frame, int serial, ProofObligation* next) override {
    auto* po = new CountedObligation(cube, frame, serial, &alive);
    po->next = next;
    ++made;
    return po;
  }
  zolt::lbool operator()(const ProofObligation*, int, Cube*, Cube*, Cube*) override { return zolt::l_False; }
  void operator()(const ProofObligation*, int) override {}
  int alive = 0;
  int made = 0;
};

class FailingGeneralizer : public zolt::ic3::IC3CubeGeneralizer {
 public:
  explicit FailingGeneralizer(int fail_at) : fail_at_(fail_at) {}
  void operator()(Cube&, int&) override {
    if (++calls_ == fail_at_) throw Prover::error("generaliser failed", -1);
  }

 private:
  int fail_at_;
  int calls_ = 0;
};

TEST_F(CoreFixture, ModuleExceptionsFreeObligationsAndCubes) {
  circuit_model(ic3_circuits::counter_circuit(3, 7, 6));
  opts.update_options(mm.features());
  auto* factory = zolt::ic3::IC3SolverFactory::get(opts);
  for (int fail_at : {1, 3, 6}) {
    zolt::ic3::IC3SatInitializer init(factory, false);
    zolt::ic3::IC3SatModelExtractor extractor;
    zolt::ic3::IC3SatModelGeneralizer gen;
    FailingGeneralizer cubegen(fail_at);
    zolt::ic3::IC3SatCexHandler cex(factory);
    zolt::ic3::IC3SatCubeBlocker blocker;
    CountingManager manager;
    IC3Core core(&logger, &mm, &opts, &init, &extractor, &gen, &cubegen, &cex, &blocker, nullptr, &manager, nullptr,
                 nullptr);
    try {
      core.prove(0);
      ADD_FAILURE() << "no exception at call " << fail_at;
    } catch (const Prover::error& e) {
      EXPECT_EQ(e.get_msg(), "generaliser failed");
    }
    EXPECT_GT(manager.made, 0);
    EXPECT_EQ(manager.alive, 0) << fail_at;
  }
}

// a may stay false for ever: without bounded confirmation the live
// property ends at the K limit, never with a verdict.
TEST_F(CoreFixture, FailingLivePropertyEndsAtTheKLimit) {
  simple_model([&](TransitionSystem& ts) {
    ts.set_init(a);
    ts.set_trans(m.make_iff(next(a), x));
    ts.add_property(a, Property::KIND_LIVE);
  });
  opts.set_option("live", "klive_max_k", "2");
  auto p = prover();
  try {
    p->prove(0);
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_msg(), "exceeded maximum K for K-liveness: ");
    EXPECT_EQ(e.code(), -4);
  }
}

}  // namespace
