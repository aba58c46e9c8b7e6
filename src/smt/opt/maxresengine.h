#ifndef ZOLT_OPT_MAXRESENGINE_H
#define ZOLT_OPT_MAXRESENGINE_H

// Maximum resolution over unsatisfiable cores for an objective over a sum
// of soft formulas: while the soft formulas and the hard part fail
// together, the least weight of a core's soft formulas is charged to the
// objective and the core is relaxed into one hard clause, new soft
// formulas and the definitions of fresh variables; the first satisfiable
// check ends the search at the weight charged so far.

#include "smt/opt/objective.h"
#include "smt/opt/optengine.h"
#include "smt/itp/unsatcorestore.h"
#include "smt/terms/utils/numbers.h"

#include <map>
#include <utility>
#include <vector>

namespace zolt {

class Term_;

namespace opt {

// Orders terms by their identity number, so that runs repeat.
struct TermIdLess {
  bool operator()(const Term_* a, const Term_* b) const;
};

using SoftMap = std::map<const Term_*, QNumber, TermIdLess>;

class SoftClauseIter {
 public:
  SoftClauseIter(const SoftMap& map, SoftMap::const_iterator pos) : map_(&map), pos_(pos) {}
  const SoftMap::value_type& operator*() const { return *pos_; }
  const SoftMap::value_type* operator->() const { return &*pos_; }
  SoftClauseIter& operator++() {
    ++pos_;
    return *this;
  }
  bool operator==(const SoftClauseIter& o) const { return map_ == o.map_ && pos_ == o.pos_; }
  bool operator!=(const SoftClauseIter& o) const { return !(*this == o); }

 private:
  const SoftMap* map_;
  SoftMap::const_iterator pos_;
};

class MaxResEngine : public Engine {
 public:
  explicit MaxResEngine(OptEnvironment* env) : Engine(env) {}

  void reset() override;
  bool should_handle(OptSearchIterator it) override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;

  // True when f was stored (its weight grows by w), false when it is new.
  bool update_soft_clause(const Term_* f, const QNumber& w);
  void replace_soft_clause(const Term_* f, const QNumber& w);
  std::vector<const Term_*>::const_iterator hard_begin() const { return hard_clauses.begin(); }
  std::vector<const Term_*>::const_iterator hard_end() const { return hard_clauses.end(); }
  std::vector<const Term_*>::const_iterator hard_find(const Term_* f) const;
  SoftClauseIter soft_begin() const { return SoftClauseIter(soft_map, soft_map.begin()); }
  SoftClauseIter soft_end() const { return SoftClauseIter(soft_map, soft_map.end()); }
  SoftClauseIter soft_find(const Term_* f) const;
  void assert_hard_clauses();
  void assert_soft_clauses();
  void do_init_maxres_search(OptSearch* search);
  QNumber compute_unsat_core_progress(UnsatCoreStore::iterator begin, UnsatCoreStore::iterator end,
                                      std::vector<std::pair<const Term_*, QNumber>>& out);
  // False when the core holds no soft formula: no progress is possible.
  bool do_maxres_search_step(UnsatCoreStore::iterator begin, UnsatCoreStore::iterator end);
  int do_maxres_search(OptSearchIterator it);
  const QNumber& get_cost() const { return cost; }

 private:
  SoftMap soft_map;
  std::vector<const Term_*> hard_clauses;
  QNumber cost;
  enum Objective::goal goal = Objective::GOAL_MINIMIZE;
};

}  // namespace opt
}  // namespace zolt

#endif
