// Sequential simplification of the model of one proof run: constant and
// equal latches found by ternary simulation and by Van Eijk's method,
// structural merging, cone of influence, temporal decomposition of the
// first steps, and the way back for counterexamples of the simplified
// model. Works on copies; the loaded model never changes.
#ifndef BRENLOX_AIG_SEQSIMPL_H
#define BRENLOX_AIG_SEQSIMPL_H

#include <unordered_map>
#include <vector>

#include "aig/model/model.h"
#include "aig/model/opts.h"

namespace brenlox {

class SeqSimpl {
 public:
  typedef std::unordered_map<Aig, Aig> Subst;

  SeqSimpl(const Options& opts, Model* model);
  SeqSimpl(const SeqSimpl&) = delete;
  SeqSimpl& operator=(const SeqSimpl&) = delete;

  // The selected passes, once; the simplified model.
  Model* simplify();
  // Temporal decomposition when a depth was chosen; the model to prove.
  Model* td();
  int get_td_depth() const { return td_depth; }
  // Formulas over the loaded model's latches that every reachable state
  // satisfies and the simplified model relies on; with `ind` strengthened
  // by the states ternary simulation reached.
  Aig get_simpl_invariant(bool ind) const { return ind ? simpl_ind_invar : simpl_invar; }
  // A counterexample of the simplified (or decomposed) model as one of the
  // loaded model: the cut-off prefix found by BMC, the steps mapped by
  // variable index, the latch values recomputed by simulation, a lasso
  // extended until the loaded model's state repeats.
  void get_trace(unsigned long prop_index, const std::vector<std::vector<unsigned long>>& trace, int loop,
                 std::vector<std::vector<unsigned long>>& out, int& out_loop);

  bool do_model_simplification(Model& src, Model& dst, int* depth);
  bool do_simpl_tsim(Model& src, Model& dst, int* depth);
  bool merge_equivalent_latches(Model* src, Model* dst);
  bool do_simpl_vaneijk(Model& src, Model& dst);
  int compute_td_depth(int cycle_start) const;
  bool check_td_factor(const Model& before, const Model& after) const;
  bool do_temporal_decomposition(Model& m, int depth);

  // A copy of `src` in the empty `dst` with the latches of `map` replaced
  // (by a constant or another latch, possibly negated); variable indices
  // kept. `map` ends holding the translation of every copied node.
  static void copy_with_subst(Model* src, Model* dst, Subst& map, const AigList* init_values = nullptr,
                              const std::vector<Property>* props = nullptr);

  bool is_td_applied() const { return td_applied; }

 private:
  // Conjoins a formula of `src` to an invariant of the loaded model.
  void add_invariant(Aig& invar, Model& src, Aig f);
  Aig equalities(Model& src, const Subst& subst);

  Options opts;
  Model* model;
  Model simpl_model;
  int verb;
  bool find_constants = true;
  bool find_equivalences = true;
  int td_max;
  int td_min;
  bool changed = false;
  bool latches_substituted = false;
  int td_depth = -1;
  bool td_applied = false;
  Aig simpl_invar;
  Aig simpl_ind_invar;
};

}  // namespace brenlox

#endif
