#ifndef ZOLT_PREPROCESSING_MODELSTORE_H
#define ZOLT_PREPROCESSING_MODELSTORE_H

// The model store: after a satisfiable check it answers the value of every
// input term, also of terms that preprocessing took out, from the engine's
// Boolean model, the theories' values, the rewrite steps replayed newest
// first and the ad hoc calculators. Everything it decides is asserted in a
// private congruence closure (the model solver), whose consistency proves
// the model.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/euf/eufsolver.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace zolt {

class FreeCoder;
class DpllSolver;
class TheoryManager;
class PolarityChecker;
class TermNormalizer;
class ModelStore;

namespace adhoccalculator {
class AdHocCalculator;
}

// Chooses the representative of a class of the model solver: values first,
// then terms that occur in the other, then the smaller term.
class ModelRootSelector : public euf::EqRootSelector {
 public:
  ModelRootSelector(TermManager* mgr, euf::Solver* solver) : mgr_(mgr), solver_(solver) {}
  void operator()(euf::EqNode*& a, euf::EqNode*& b) override;

  bool is_smaller(const Term_* t1, const Term_* t2);
  uint64_t weight(const Term_* t);
  bool occurs(const Term_* x, const Term_* t, lbool& memo);
  bool is_interpreted(const Symbol* s) const;

 private:
  TermManager* mgr_;
  euf::Solver* solver_;
  std::vector<const Term_*> stack_;
  hsh::HashMap<const Term_*, uint64_t> weights_;
  hsh::HashSet<const Term_*> visited_;
};

// The model order: terms that are no equalities before equalities, then the
// root selector's preference.
struct Model_lt {
  ModelRootSelector* selector;
  TermManager* mgr;
  bool operator()(const Term_* t1, const Term_* t2) const;
};

// Installed while the store evaluates: division by zero and the other
// operators whose meaning the solver configuration fixes.
class ModelTermSimplifier : public TermSimplifier {
 public:
  ModelTermSimplifier(TermManager* mgr, const Configuration::Theory* config, TermSimplifier* previous)
      : mgr_(mgr), config_(config), previous_(previous) {}
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override;

 private:
  const Term_* pass_on(const Symbol* s, const std::vector<const Term_*>& args);

  TermManager* mgr_;
  const Configuration::Theory* config_;
  TermSimplifier* previous_;
};

class ModelStore {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg = "Invalid model") : Exception(msg) {}
  };

  struct ModelData {
    const Term_* term;
    const Term_* value;
    bool flag;
  };

  class ModelIterator {
   public:
    ModelIterator(ModelStore* store, std::size_t pos) : store_(store), pos_(pos) {}
    const std::pair<const Term_*, const Term_*>& operator*();
    ModelIterator& operator++() {
      ++pos_;
      return *this;
    }
    bool operator==(const ModelIterator& o) const { return pos_ == o.pos_; }
    bool operator!=(const ModelIterator& o) const { return pos_ != o.pos_; }

   private:
    ModelStore* store_;
    std::size_t pos_;
    std::pair<const Term_*, const Term_*> cur_{nullptr, nullptr};
  };

  ModelStore(TermManager* mgr, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll, TheoryManager* tm,
             PolarityChecker* polarity, TermNormalizer* normalizer);
  ~ModelStore();
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;

  // Reference counting: the holder that lets go of the last reference
  // deletes the store.
  void ref() { ++refcount_; }
  void unref() {
    if (--refcount_ == 0) {
      delete this;
    }
  }
  uint64_t get_refcount() const { return refcount_; }

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }
  Logger& log(int level);

  void add_formula(const Term_* f) { formulas_.push_back(f); }
  void compute();
  void compute_full();
  void check_compute_full();
  int get_mode() const { return mode_; }

  const Term_* get_value(const Term_* t);
  const Term_* get_normalized(const Term_* t, bool normalize);
  ModelIterator begin();
  ModelIterator end();

  void add_model_constraint(const Term_* literal, bool value);
  bool unmergeable_terms(const Term_* a, const Term_* b);
  bool is_good_model_value(const Term_* t) const;
  bool debug_check();
  void dump_congruence_classes(std::ostream&) {}
  void dump_congruence_classes() {}

  void register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc);
  void register_ad_hoc_rules();
  void init_aux_structures();
  void test_init_aux_structures() {
    init_aux_structures();
    mode_ = 2;
  }

  // Abstract values and free constants.
  int set_abstract_model_value(const Term_* t, int counter, bool fresh);
  const Term_* get_abstract_model_value(const Term_* t);
  const Term_* assign_free_constants(const Term_* t, int* counter);
  const Term_* make_number(int v, const Type* type);
  const Term_* make_number(const QNumber& v, const Type* type);

  // The values of Boolean terms, written by the ad hoc calculators too.
  hsh::HashMap<const Term_*, const Term_*>& value_cache() { return value_cache_; }
  euf::Solver* get_model_solver() const { return model_solver_; }
  TermManager* get_term_manager() const { return mgr_; }
  const std::vector<ModelData>& get_assignment_records() const { return assignments_; }
  const std::vector<ModelData>& get_rewrite_records() const { return rewrites_; }

 private:
  friend class ModelIterator;

  void find_terminals();
  void collect_terminals(const Term_* t, int mode, std::vector<const Term_*>& out);
  void init_iter_terminals();
  bool is_new(const Term_* t) const;
  void tell(const Term_* t);
  bool is_structural(const Term_* t) const;
  const Term_* representative(const Term_* t);
  const Term_* default_value(const Type* type);
  void sort_model_order(std::vector<const Term_*>& v);
  bool mentions_unconstrained(const Term_* t);
  void settle_definition(const Term_* src, const Term_* dst, int& counter);
  // How many array sorts nest in t: 0 for a sort that is no array.
  int array_depth(const Type* t) const;
  bool mentions_array(const Term_* t) const;
  bool mentions_any(const Term_* t, const hsh::HashSet<const Term_*>& terms) const;
  // A write chain over a constant array with the values of its indices,
  // elements and default element.
  const Term_* normalized_shape(const Term_* t);

  uint64_t refcount_ = 1;
  TermManager* mgr_;
  FreeCoder* coder_;
  RewriteStack* stack_;
  DpllSolver* dpll_;
  TheoryManager* tm_;
  PolarityChecker* polarity_;
  TermNormalizer* normalizer_;
  const TerminationTest* termination_test_ = nullptr;
  std::unique_ptr<Logger> own_logger_;  // the store's own logger until set_logger gives another
  Logger* logger_;
  euf::Solver* model_solver_ = nullptr;
  ModelRootSelector* root_selector_ = nullptr;
  int mode_ = 0;
  StdTermSimplifier simplifier_;
  std::vector<const Term_*> formulas_;
  std::vector<const Term_*> formula_terminals_;
  std::vector<const Term_*> atom_terminals_;
  std::vector<int> atom_vars_;
  std::vector<const Term_*> iter_terms_;
  hsh::HashMap<const Term_*, const Term_*> value_cache_;
  hsh::HashMap<const Type*, const Term_*> abstract_values_;
  hsh::HashMap<int, adhoccalculator::AdHocCalculator*> calculators_;
  std::vector<ModelData> assignments_;
  // The array terminals whose theory values are not values yet.
  std::vector<ModelData> array_shapes_;
  hsh::HashSet<const Term_*> shaped_;
  std::vector<ModelData> rewrites_;
  std::vector<const Term_*> work_;
  hsh::HashMap<const Term_*, const Term_*> memo_;
  hsh::HashSet<const Term_*> in_progress_;
  // While the check walks the formulas, the evaluations of one conjunct
  // serve the next as long as the model solver has learnt nothing new:
  // without it every conjunct re-evaluates the subterms it shares with the
  // others, and a check grows with the square of the formulas.
  bool keep_memo_ = false;
  bool memo_stale_ = true;
};

// The abstract constant "@" counter "." type name, moving the counter past
// names taken by another type.
const Symbol* get_abstract(TermManager* mgr, const Type* type, int& counter);

}  // namespace zolt

#endif
