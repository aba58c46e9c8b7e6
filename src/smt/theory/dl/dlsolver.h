// The difference-logic solver front: a companion of the linear-arithmetic
// solver that turns the bounds of difference rows and single variables into
// edges of its constraint graph, follows the LA solver's pushes and pops,
// and answers for the pushed set before the simplex runs.
#ifndef ZOLT_DL_DLSOLVER_H
#define ZOLT_DL_DLSOLVER_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/dl/dlgraph.h"
#include "smt/theory/la/deltanumber.h"
#include "smt/theory/la/laequation.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TerminationTest;

namespace dl {

class Solver {
 public:
  // Bound kinds of do_tell_bound.
  enum { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };

  Solver(Configuration::Theory::La* config, la::LinearTermMapper* mapper, TermManager* mgr);
  virtual ~Solver() = default;
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  bool initialize();
  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }

  // row <= k, row >= k, row = k, row != k on the LA variable var (row
  // null: the bound is on var itself).
  void tell_upper_bound(int c, int var, const la::Equation* row, const la::DNumber& k);
  void tell_lower_bound(int c, int var, const la::Equation* row, const la::DNumber& k);
  void tell_equal_bound(int c, int var, const la::Equation* row, const la::DNumber& k);
  void tell_diseq_bound(int c, int var, const la::Equation* row, const la::DNumber& k);
  void do_tell_bound(int c, int var, const la::Equation* row, const la::DNumber& k, int kind);

  bool has_constraint(int c) const { return constraints_.count(c) != 0; }
  // Ids the graph does not know are ignored, so the LA interface can hand
  // over every id it pushes, pops or retracts.
  bool push_constraint(int c);
  int pop_constraint(int c);
  void retract_bound(int c);

  bool check(bool approx);
  bool is_unsat() const { return unsat_; }
  bool get_conflict_set(std::vector<int>* out);
  proof::Proof* get_conflict_proof() { return graph_.get_conflict_proof(); }
  bool has_lemmas() const { return graph_.has_lemmas(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  proof::Proof* get_lemma_proof(void*) { return nullptr; }
  void retract_lemma(void*) {}
  // The solver implies nothing.
  TheoryLit get_next_implied() { return tlit_Undef; }
  void set_constraint_deducible(int, bool) {}
  void set_constraint_deduced(int, bool) {}
  void set_constraint_never_deducible(int, bool) {}

  void print_stats(std::ostream& os) const { graph_.print_stats(os); }
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const { graph_.get_stats(out); }
  void dump_debug_status(std::ostream& os) const;

  Graph& graph() { return graph_; }

 private:
  Logger& log(int level);

  hsh::HashSet<int> constraints_;
  bool unsat_ = false;
  const TerminationTest* termination_test_ = nullptr;
  Logger* logger_ = nullptr;
  int loglevel_ = 2;
  TermManager* mgr_;
  Graph graph_;
};

}  // namespace dl
}  // namespace zolt

#endif
