#ifndef ZOLT_IC3_IC3CORE_H
#define ZOLT_IC3_IC3CORE_H

// The one IC3 loop every prover of the engine embeds: frames, proof
// obligations, relative induction, inductive generalisation with
// counterexamples to generalisation, propagation, and the read-outs of a
// finished search. Everything that depends on the kind of model goes
// through the plug-in modules.

#include "ic3/core/ic3types.h"
#include "smt/terms/utils/hashtable.h"

namespace zolt::ic3 {

class IC3Core {
 public:
  IC3Core(Logger* logger, ModelManager* model, OptionsManager* options, IC3Initializer* initializer,
          IC3ModelExtractor* model_extractor, IC3ModelGeneralizer* model_generalizer,
          IC3CubeGeneralizer* cube_generalizer, IC3CexHandler* cex_handler, IC3CubeBlocker* cube_blocker,
          IC3LiveHandler* live_handler, IC3ProofObligationManager* po_manager, IC3ProgressPrinter* progress_printer,
          IC3Debugger* debugger);
  IC3Core(const IC3Core&) = delete;
  IC3Core& operator=(const IC3Core&) = delete;
  virtual ~IC3Core() = default;

  virtual std::string cube2str(const Cube& cube) const { return ic3::cube2str(model, cube); }

  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
    search_bound_cb = cb;
    if (live_handler != nullptr) live_handler->set_search_bound_callback(cb);
  }
  // Takes the caller's clauses (leaving its vector empty) for frame 1 of
  // the next search; null keeps what is pending.
  void set_initial_clauses(CubeList* clauses);

  lbool prove(int prop);
  int get_counterexample_trace(CubeList* out);
  // The clauses of the inductive invariant; only after a proof.
  bool get_final_invariant(CubeList* out);
  // The clauses of the active cubes of the frames from index from on.
  void get_all_clauses(CubeList* out, std::size_t from);
  Prover::Stats get_stats();
  void get_counterexample_diverging_vars(std::vector<const Term_*>& out);
  void print_frames(int depth);

  void initialize(int prop);
  bool check_init();
  bool get_bad_cube(Cube* out);
  void new_frame();
  bool is_cex(ProofObligationQueue& queue);
  bool extract_model(int k, Cube* state_out, Cube* inputs_out);
  void generalize_model(int k, const Cube& state, const Cube& inputs, const Cube* target, Cube* out);
  bool is_initial(const Cube& cube) { return state.is_initial(cube); }

  lbool try_blocking(const Cube& cube, int k, Cube* out_cube, int* out_frame, bool need_model, ProofObligation* po);
  bool rec_block_cube(const Cube& cube, int k);
  bool is_blocked(const Cube& cube, int k);
  void push_forward(Cube& cube, int& k);
  void generalize(Cube& cube, int& k);
  void generalize_ctg(Cube& cube, int& k, int depth);
  bool ctg_down(Cube& cube, int& k, int depth);
  void generalize_and_push_forward(Cube& cube, int& k);
  void add_blocked_cube(const Cube& cube, int k);
  void add_frame_clause(int k, FrameCube& f);
  void gc_frame(int i);
  bool propagate_blocked_cubes();
  void reset_main();

  IC3State& get_state() { return state; }
  const IC3State& get_state() const { return state; }

 protected:
  // The engine's log, the model and the options, owned by the prover that
  // embeds the core.
  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  // The plug-in modules, owned by the prover; every one of them is given
  // the state at the start of each search. The live handler, obligation
  // manager, progress printer and debugger may be null.
  IC3Initializer* initializer;
  IC3ModelExtractor* model_extractor;
  IC3ModelGeneralizer* model_generalizer;
  IC3CubeGeneralizer* cube_generalizer;
  IC3CexHandler* cex_handler;
  IC3CubeBlocker* cube_blocker;
  IC3LiveHandler* live_handler;
  IC3ProofObligationManager* po_manager;
  IC3ProgressPrinter* progress_printer;
  IC3Debugger* debugger;
  // Told each frame the search finishes without an answer; the caller's,
  // may be null.
  const Prover::SearchBoundCallback* search_bound_cb = nullptr;
  // The frames, the solver and the counters of the current search.
  IC3State state;
  // The literals generalisation may not drop from the cube being
  // generalised (dropping them met Init or failed); cleared at the end of
  // each generalisation.
  hsh::HashMap<TheoryLit, bool> required_lits;
  // Clauses handed in for frame 1 of the next search (taken from the
  // caller), added once the first frame is made.
  CubeList initial_clauses;

 private:
  // The temporary clause group of a blocking or propagation run; the
  // state's flag lets an exception (or a module) close a group that is
  // open and only then.
  void open_temp();
  void close_temp();
  std::unique_ptr<ProofObligation> make_obligation(const Cube* cube, int frame, int serial, ProofObligation* next);
  bool is_required(TheoryLit l);
  void set_required(TheoryLit l, bool value) { required_lits[l] = value; }
  bool propagate_frames();
  bool live_property() const;
  int last_frame() const { return static_cast<int>(state.frames.size()) - 1; }

  // The verdict of the last search: an invariant exists only after a
  // proof, whatever the frames hold after a search that stopped early.
  lbool result_ = l_Undef;
  bool proved_ = false;
};

}  // namespace zolt::ic3

#endif
