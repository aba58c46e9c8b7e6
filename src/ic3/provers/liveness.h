#ifndef ZOLT_IC3_LIVENESS_H
#define ZOLT_IC3_LIVENESS_H

// Live properties as invariants over lasso monitors, and the refinement of
// the abstract lassos that violate them: the liveness-to-safety encoder
// (frozen copies of tracked predicates, a monitor that sees a matching
// state, a fairness point and the match again; ranking relations and a
// k-liveness bound that rule out lassos that cannot repeat), the refiner
// (interpolants of the unrolled stem and loop, ranking relations from
// templates or from the lasso ranking finder, a raised bound, or a real
// lasso found by bounded model checking), and the finder of linear
// ranking functions with supporting invariants by Farkas' lemma.

#include "ic3/core/ic3types.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class Environment;
class Logger;
class TermManager;
}  // namespace zolt

namespace zolt::ic3 {

class BmcProver;
class ModelManager;
class OptionsManager;
class PredRefMinimizer;
class SmtAbstractor;
class Unroller;

// A ranking function and the guard under which it decreases, both over
// current-state variables.
struct RankRel {
  const Term_* rank = nullptr;
  const Term_* guard = nullptr;
};

// Adds the atoms of formula to out: its Boolean subterms that are no
// connective or constant, Boolean variables only when asked.
void get_predicates(TermManager* tm, const Term_* formula, hsh::HashSet<const Term_*>& out, bool with_bool_vars);

class LiveEncoder {
 public:
  LiveEncoder(Logger* logger, ModelManager* model, OptionsManager* options, const Term_* live_term,
              bool abstract_bools);
  LiveEncoder(const LiveEncoder&) = delete;
  LiveEncoder& operator=(const LiveEncoder&) = delete;

  // A new encoding over the predicates and ranking relations (all learnt
  // so far); the constraints of earlier encodings stay in force.
  void encode(const hsh::HashSet<const Term_*>& preds, const std::vector<RankRel>& rank_rels);
  void encode_l2s(const hsh::HashSet<const Term_*>& preds);
  void encode_kliveness();
  // The bound of the encodings built from now on.
  void set_klive_counter(std::size_t k);
  // The state the loop of an abstract lasso trace starts at; -2 for none.
  int get_loop_index(const CubeList& trace, const hsh::HashSet<const Term_*>& preds);

  const Term_* init_constraint() const { return init_constraint_; }
  const Term_* trans_constraint() const { return trans_constraint_; }
  const Term_* property() const { return property_; }
  const std::vector<const Term_*>& predicates() const { return predicates_; }
  const std::vector<const Term_*>& created_vars() const { return created_vars_; }
  const std::vector<const Term_*>& statevars() const { return statevars_; }
  const Term_* fairness_var() const { return fairness_var_; }
  const Term_* ranked_var() const { return ranked_var_; }
  const Term_* saved_var() const { return saved_var_; }
  const Term_* delta() const { return delta_; }
  bool use_ranking() const { return use_ranking_; }
  const Term_* klive_counter() const { return klive_counter_; }
  const Term_* klive_bound() const { return klive_bound_; }
  const Term_* seen_var() const { return l2s_seen_; }
  const Term_* triggered_var() const { return l2s_triggered_; }
  const Term_* bad_var() const { return l2s_bad_; }
  const Term_* live_term() const { return live_term_; }

 private:
  const Term_* update_delta(const Term_* d, const Term_* t);
  const Term_* new_bool(const std::string& name);
  const Term_* copy_of(const std::string& prefix, const Term_* v);

  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  const Term_* fairness_var_ = nullptr;
  const Term_* live_term_;
  bool abstract_bools_;
  std::vector<const Term_*> statevars_;
  std::vector<const Term_*> created_vars_;
  bool first_call_ = true;
  bool use_ranking_;
  bool use_klive_;
  hsh::HashMap<const Term_*, const Term_*> initial_copies_;
  hsh::HashMap<const Term_*, const Term_*> saved_copies_;
  hsh::HashMap<const Term_*, const Term_*> pred_copies_;
  const Term_* init_constraint_ = nullptr;
  const Term_* trans_constraint_ = nullptr;
  const Term_* property_ = nullptr;
  const Term_* ranked_var_ = nullptr;
  const Term_* saved_var_ = nullptr;
  const Term_* delta_ = nullptr;
  const Term_* l2s_init_ = nullptr;
  const Term_* l2s_trans_ = nullptr;
  const Term_* l2s_bad_ = nullptr;
  const Term_* l2s_triggered_ = nullptr;
  const Term_* l2s_seen_ = nullptr;
  const Term_* klive_counter_ = nullptr;
  const Term_* klive_bound_ = nullptr;
  const Term_* klive_init_ = nullptr;
  const Term_* klive_trans_ = nullptr;
  std::vector<const Term_*> predicates_;
  std::vector<const Term_*> tracked_;
  hsh::HashSet<const Term_*> predicate_set_;
};

// Whether a lasso (a stem into the head of a loop and the loop back to its
// head) cannot repeat for ever: a linear ranking function r0 + r.x with a
// linear invariant s0 + s.x >= 0, found by one check of linear real
// arithmetic over multipliers of Farkas' lemma.
class LassoRankFinder {
 public:
  // One linear inequality: the sum of coefficient times variable at most
  // (or below) the constant.
  struct Leq {
    hsh::HashMap<const Term_*, const Term_*> coeffs;
    std::vector<const Term_*> order;  // the variables, as first met
    const Term_* constant = nullptr;
    bool strict = false;
  };

  // One use of Farkas' lemma in the last ranking function found, with the
  // solver's values: multipliers lambda >= 0 of the rows whose sum is the
  // target row, column by column, with a constant at most the target's.
  struct Certificate {
    std::vector<Leq> rows;
    std::vector<QNumber> lambdas;
    hsh::HashMap<const Term_*, QNumber> target;  // coefficient per variable
    QNumber target_constant;
  };

  LassoRankFinder(Logger* logger, ModelManager* model, OptionsManager* options);
  ~LassoRankFinder();
  LassoRankFinder(const LassoRankFinder&) = delete;
  LassoRankFinder& operator=(const LassoRankFinder&) = delete;

  // The ranking function and its guard over the current-state variables
  // for the stem (initial state x to loop head x') and the loop (head x to
  // head again x'); both null when none is found.
  std::pair<const Term_*, const Term_*> operator()(const Term_* stem, const Term_* loop);

  // The inequalities a formula is read as: its (negated) order atoms.
  void get_matrix(const Term_* t, std::vector<Leq>& rows);
  static Leq mk_leq(TermManager* tm, const Term_* atom);
  Leq get_ineq(const std::vector<const Term_*>* cur, const std::vector<const Term_*>* next, const Term_* k);
  // Asserts that the rows imply the target.
  void assert_farkas(zolt::Environment& env, const std::vector<Leq>& rows, const Leq& target, int index);
  const Term_* get_lambda(int row, int index);
  const Term_* fresh_var(const std::string& name, const Type* sort);
  const Term_* get_epsilon(int i) const { return epsilon_[static_cast<std::size_t>(i - 1)]; }

  const std::vector<const Term_*>& ranked_vars() const { return vars_; }
  // The four certificates of the last ranking function found; empty when
  // the last call found none.
  const std::vector<Certificate>& certificates() const { return certificates_; }
  const std::vector<const Term_*>& invariant_coeffs() const { return s_; }
  const std::vector<const Term_*>& ranking_coeffs() const { return r_; }

  // Text of a row: (<= (+ (* c v) ...) k).
  std::string leq_text(const Leq& l) const;

 private:
  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  int counter_ = 1;
  std::vector<const Term_*> vars_;
  const Term_* epsilon_[4];
  std::vector<const Term_*> s_;
  std::vector<const Term_*> r_;
  const Term_* s0_;
  const Term_* r0_;
  const Term_* delta_;
  const Term_* lbl_r0_;
  const Term_* lbl_s0_;
  hsh::HashMap<uint64_t, const Term_*> lambdas_;
  struct Use {
    std::vector<Leq> rows;
    Leq target;
    int index;
  };
  std::vector<Use> uses_;
  std::vector<Certificate> certificates_;
};

class LiveRefiner {
 public:
  LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options, SmtAbstractor* abstractor,
              LiveEncoder* encoder, const Term_* live_term, bool abstract_bools);
  ~LiveRefiner();
  LiveRefiner(const LiveRefiner&) = delete;
  LiveRefiner& operator=(const LiveRefiner&) = delete;

  // True when the lasso is ruled out by new predicates, a ranking
  // relation or a raised bound; false when a real lasso exists;
  // undefined when nothing could be done.
  lbool refine(const CubeList& trace, const hsh::HashSet<const Term_*>& preds, const std::vector<RankRel>& rank_rels);
  // The real lasso the bounded prover found: its loop-back index, -2 for
  // none.
  int counterexample(CubeList* out);

  const std::vector<const Term_*>& new_predicates() const { return new_predicates_; }
  const std::vector<RankRel>& new_rank_rels() const { return new_rank_rels_; }
  LassoRankFinder& rank_finder() { return *rank_finder_; }
  // The loop start, live-loop start and ranking violation of the last
  // trace (the number of states for none).
  int last_loopidx() const { return loopidx_; }
  int last_liveloop() const { return liveloop_; }
  int last_rankviol() const { return rankviol_; }
  const std::vector<const Term_*>& templates() const { return templates_; }

  lbool refine_prefix(const CubeList& live, const hsh::HashSet<const Term_*>& preds, int loopidx);
  void minimize_prefix_predicates(const CubeList& live, int loopidx, int t, const hsh::HashSet<const Term_*>& preds);
  RankRel refine_ranking(const CubeList& live, const hsh::HashSet<const Term_*>& preds,
                         const std::vector<RankRel>& rank_rels, int a);
  RankRel refine_ranking_templates(zolt::Environment& s, const CubeList& live, int a,
                                   const hsh::HashSet<const Term_*>& preds, const std::vector<RankRel>& rank_rels);
  void init_ranking_templates();

 private:
  const Term_* trans();
  const Term_* cube_at(const Cube& c, int k);
  const Term_* split_eqs_remove_ites(const Term_* t);

  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  SmtAbstractor* abstractor_;
  LiveEncoder* encoder_;
  const Term_* live_term_;
  std::vector<const Term_*> statevars_;
  hsh::HashSet<const Term_*> bool_statevars_;
  int max_unroll_;
  bool eager_refine_;
  std::unique_ptr<Unroller> unroller_;
  std::unique_ptr<LassoRankFinder> rank_finder_;
  bool use_ranking_;
  bool use_templates_;
  std::vector<const Term_*> new_predicates_;
  std::vector<RankRel> new_rank_rels_;
  hsh::HashSet<const Term_*> new_pred_set_;
  bool templates_pending_ = true;
  const Term_* trans_;
  const Term_* fair_trans_ = nullptr;
  std::vector<const Term_*> templates_;
  bool use_bmc_;
  std::unique_ptr<BmcProver> bmc_;
  bool use_klive_;
  std::size_t klive_bound_ = 0;
  std::unique_ptr<PredRefMinimizer> minimiser_;
  bool abstract_bools_;
  int loopidx_ = 0;
  int liveloop_ = 0;
  int rankviol_ = 0;
};

}  // namespace zolt::ic3

#endif
