#ifndef ZOLT_PREPROCESSING_TOPLEVELPROPAGATOR_H
#define ZOLT_PREPROCESSING_TOPLEVELPROPAGATOR_H

// The top-level propagator: variables that a formula defines at its top
// level (x = t, p, not p, p iff q, solved linear equations, bit-vector
// patterns) are substituted away, in that formula and in every later one.
// Each elimination is a rewrite step that model reconstruction replays and a
// pop of the rewrite stack undoes.

#include "smt/rewriting/rewritestack.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class ToplevelPropagator {
 public:
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using TermSet = hsh::HashSet<const Term_*>;

  // A substitution rule: tells whether an atom defines a variable.
  class subst_check_fun {
   public:
    virtual ~subst_check_fun();
    virtual bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                            const Term_** value);
    // The defer flag keeps the defining equation in the formula and the
    // variable uneliminated.
    virtual bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                            const Term_** value, bool* defer);
    virtual bool is_expensive() const;
    virtual std::string get_signature() = 0;
  };

  // A candidate: the variable, and the value with the defer flag in its
  // lowest bit (terms are at least 2-byte aligned).
  struct TermPair {
    const Term_* var;
    uintptr_t value_and_flag;
    const Term_* value() const { return reinterpret_cast<const Term_*>(value_and_flag & ~uintptr_t(1)); }
    bool deferred() const { return (value_and_flag & 1) != 0; }
  };

  // Orders candidates by the number of their variable.
  struct TopoSort_lt {
    const hsh::HashMap<const Term_*, int32_t>* order;
    bool operator()(const TermPair& a, const TermPair& b) const {
      return order->find(a.var)->second < order->find(b.var)->second;
    }
  };

  ToplevelPropagator(TermManager* mgr, RewriteStack* stack, bool partial_values, bool standard_rules, bool division);
  ~ToplevelPropagator();
  ToplevelPropagator(const ToplevelPropagator&) = delete;
  ToplevelPropagator& operator=(const ToplevelPropagator&) = delete;

  // Takes ownership of the rule.
  void register_substitution(SymbolTag::tag tag, subst_check_fun* rule);

  // The formula with every top-level definition substituted away; a limit
  // above 0 bounds the number of iterations.
  const Term_* operator()(const Term_* formula, int limit);

  bool is_substitution(const Term_* atom, const Term_** var, const Term_** value, bool* defer);
  bool occurs(const Term_* x, const Term_* t, bool look_through);

  // One pass of map over t; the fixpoint form repeats until nothing changes.
  const Term_* perform_substitutions(const Term_* t, const TermMap& map);
  const Term_* perform_substitutions_fixpoint(const Term_* t, const TermMap& map);

  // The fully substituted value of x, null when x has none.
  const Term_* get_substitution(const Term_* x);
  const Term_* get_subst_value(const Term_* x) const;
  bool is_substituted(const Term_* x) const { return subst_map_.count(x) != 0; }
  void undo_subst(const Term_* x) { subst_map_.erase(x); }

  void set_protected(const Term_* t) { protected_.insert(t); }
  bool is_protected(const Term_* t) const { return protected_.count(t) != 0; }
  void notify_introduced_var(const Term_* v) { formula_vars_.insert(v); }

  // The propagator's notion of a variable: an uninterpreted constant that
  // is not an enumeration value.
  bool as_constant(const Term_* t) const;
  bool has_partial_functions(const Term_* t);
  void find_consts(const Term_* t, TermSet& out);

  // The map the rules apply to the values they return.
  const TermMap& get_iteration_map() const { return iteration_map_; }
  TermManager* get_manager() const { return mgr_; }

  void push_backtrack_point();
  void pop_backtrack_point();

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_ = t; }
  Logger& log(int level);

 protected:
  void find_candidate_substitutions(const Term_* formula, std::vector<TermPair>& candidates,
                                    hsh::HashMap<const Term_*, TermSet>& deps);
  void compute_subst_dependencies(const Term_* var, const Term_* value, const TermSet& candidate_vars,
                                  hsh::HashMap<const Term_*, TermSet>& deps);
  void prepare_substitution_map(std::vector<TermPair>& candidates, hsh::HashMap<const Term_*, TermSet>& deps,
                                TermMap& iteration_map);
  const Term_* equation(const Term_* a, const Term_* b);
  void clear_call_state();
  void poll() const {
    if (termination_) {
      (*termination_)();
    }
  }

 private:
  struct Range {
    uint64_t lo;
    uint64_t hi;
  };

  TermManager* mgr_;
  RewriteStack* stack_;
  bool partial_values_;
  std::unique_ptr<Logger> own_logger_;  // the propagator's own logger until set_logger gives another
  Logger* logger_;
  const TerminationTest* termination_ = nullptr;
  TermMap iteration_map_;
  // Keys of the iteration map in the order they entered it.
  std::vector<const Term_*> iteration_order_;
  TermMap subst_map_;
  TermMap memo_;
  std::vector<std::pair<const Term_*, const Term_*>> deferred_;
  TermSet protected_;
  TermSet seen_;
  std::vector<const Term_*> seen_trail_;
  TermSet formula_vars_;
  hsh::HashMap<int, std::vector<subst_check_fun*>> rules_;
  bool try_expensive_ = true;
  bool division_;
  hsh::HashMap<const Term_*, Range> ranges_;
  bool searching_ = false;
  TermSet visited_;
  TermSet candidate_vars_;
  std::vector<const Term_*> work_;
  hsh::HashMap<const Term_*, int32_t> order_;
  std::vector<bool> marks_;
};

// The elimination of one variable by the propagator.
class ToplevelpropRewriteStep : public RewriteStep {
 public:
  ToplevelpropRewriteStep(ToplevelPropagator* p, const Term_* var) : p_(p), var_(var) {}
  void undo() override { p_->undo_subst(var_); }
  const Term_* src() const override { return var_; }
  const Term_* dst() const override { return p_->get_subst_value(var_); }
  RewriteStep* new_copy() const override { return new ToplevelpropRewriteStep(p_, var_); }
  void destroy() override { delete this; }
  bool is_adhoc() const override { return false; }

 private:
  ToplevelPropagator* p_;
  const Term_* var_;
};

}  // namespace zolt

#endif
