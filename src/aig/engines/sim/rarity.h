// Rarity simulation of AIG models: 3200 runs simulated word-parallel,
// rounds steered towards the states whose latch bytes have been seen least,
// a counterexample rebuilt afterwards from the selected pattern indices and
// the seed; the engine around it, and the recoding of models left by a
// relational encoding.
#ifndef BRENLOX_AIG_RARITY_H
#define BRENLOX_AIG_RARITY_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/graph/miscutils.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/model/tsim.h"

namespace brenlox {

class RaritySimulation {
 public:
  // Selects the bit-parallel simulator.
  struct ValueMgr {};
  // 3200 patterns, pattern k in bit k % 32 of word k / 32.
  typedef std::vector<uint32_t> Value;
  static constexpr std::size_t kWords = 100;
  static constexpr std::size_t kPatterns = 32 * kWords;
  static constexpr std::size_t kSelected = 50;
  static constexpr std::size_t kCopies = kPatterns / kSelected;

  RaritySimulation(const Options& opts, Model* model);

  void simulate();
  template <class Sim>
  bool check_for_counterexample(Sim& sim);
  void generate_random_inputs(std::vector<Value>* out, Random& random);
  void update_scores(const std::vector<Value>& states);
  void compute_state(std::vector<Value>* states);
  bool compute_counterexample();
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) const;
  ProverStats get_stats(const std::string& prefix) const;

  std::string state_to_str(const std::vector<uint8_t>& packed) const;
  static std::string value_to_str(const std::vector<Value>& values, std::size_t k);
  // A debugging aid no operation calls: whether each selected state of the
  // last round is the successor, by ternary simulation, of its pattern of
  // states (the latch values before the last step) under its pattern of
  // inputs (that step's inputs); every latch that is not prints a line on
  // the standard error stream.
  bool debug_best_is_reachable(const std::vector<Value>& states, const std::vector<Value>& inputs) const;

  Model* model;
  Options opts;
  int32_t seed;
  int32_t depth = 0;
  int32_t frame_num;
  int32_t round_num;
  int32_t round_counter = -1;
  int32_t restarts;
  int32_t restart_count = 0;
  bool cex_found = false;
  int32_t cex_pattern = 0;
  std::vector<std::vector<unsigned long>> cex_trace;
  uint64_t violated_property = 0;
  int32_t property_index = -1;
  uint64_t group_bits = 8;
  uint64_t num_latches;
  uint64_t num_groups;
  std::vector<Value> initial_state;
  std::list<std::vector<uint64_t>> selection_history;
  uint64_t num_selected = kSelected;
  std::vector<std::vector<uint8_t>> selected_states;
  std::vector<std::vector<uint8_t>> packed_states;
  std::vector<int32_t> value_counts;
  std::vector<double> scores;
  double simulate_time = 0, update_scores_time = 0, compute_counterexample_time = 0, check_for_counterexample_time = 0;
  // Steps simulated before the last restart: the replay draws and drops
  // their inputs.
  uint64_t steps_before_restart = 0;
};

// The bit-parallel simulator: every node holds one value of 100 words.
template <>
class GenModelSim<RaritySimulation::ValueMgr> {
 public:
  typedef RaritySimulation::Value value;

  explicit GenModelSim(Model* m, RaritySimulation::ValueMgr = RaritySimulation::ValueMgr());

  void init();
  void init(const std::vector<value>& latches);
  void init(const std::vector<value>& latches, const std::vector<value>& inputs, bool use_init);
  void step(const std::vector<value>& inputs);
  void get(Aig lit, value& out);
  void get_state(std::vector<value>* out);

 private:
  void set_frame(const std::vector<value>* latches, const std::vector<value>& inputs);
  value& at(Aig l);

  Model* model;
  std::vector<value> state;
  std::vector<value> values;
  std::vector<Aig> and_nodes;
  value a_, b_;
};

class RaritySimulationProver : public Prover {
 public:
  RaritySimulationProver(const Options& opts, Model* model, unsigned long property_index);
  ~RaritySimulationProver() override;

  int prove() override;
  ProverStats get_stats() override;
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;

  bool model_has_constraints() const;
  void try_relenc_optimization();

  Options opts;
  Model* model;
  Model own_model;
  unsigned long property_index;
  std::unique_ptr<RaritySimulation> simulation;
  bool relenc_enabled = false;
  bool relenc_performed = false;
  double prove_time = 0, relenc_optimization_time = 0;

 private:
  // The model the engine was given: a trace of the recoded model is
  // replayed on it before it is reported.
  Model* given;
};

// Recognises the shape a relational encoding leaves: latches fed by
// inputs, an init latch (next state true) and a valid latch beside the
// property whose next state is a disjunction.
class PatternRel2Fn {
 public:
  PatternRel2Fn(const Options& opts, Model& model);

  const Options& opts;
  Model& model;
  int32_t property_index;
  std::unordered_map<uint64_t, uint64_t> l2i_pairs;
  bool init_found = false;
  uint64_t init_latch = 0;
  bool del_init_found = false;
  uint64_t del_init_latch = 0;
  bool valid_found = false;
  uint64_t valid_literal = 0;
  uint64_t init_condition = 0;

 private:
  void find_l2i_pairs();
  void find_init();
  void find_del_init();
  void find_valid();
};

}  // namespace brenlox

#endif
