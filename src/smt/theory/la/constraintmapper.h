#ifndef ZOLT_LA_CONSTRAINTMAPPER_H
#define ZOLT_LA_CONSTRAINTMAPPER_H

// The constraint mapper: each linear constraint becomes one bound of the
// simplex solver, on its variable when the form is a single variable with
// coefficient 1 or -1, and otherwise on a slack variable defined by a row
// (form - s = 0). Slacks are shared by equal and by opposite forms and are
// given back newest first.

#include "smt/theory/la/laequation.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <vector>

namespace zolt::dl {
class Solver;
}

namespace zolt::la {

class ConstraintMapper {
 public:
  // Hash and equality of linear forms by their entries only (constants
  // and basic-variable words are ignored).
  struct Equation_hash_eq {
    uint64_t operator()(const Equation* e) const;
    bool operator()(const Equation* a, const Equation* b) const;
  };

  explicit ConstraintMapper(LinearTermMapper* mapper);
  ~ConstraintMapper();
  ConstraintMapper(const ConstraintMapper&) = delete;
  ConstraintMapper& operator=(const ConstraintMapper&) = delete;

  void set_proof_logging(bool on) { proof_logging = on; }

  // False (and nothing done) when the solver already holds c. A
  // difference-logic solver, when given, hears the same bound under the
  // same id: on the bounded variable with its defining form, or with none
  // for a problem variable.
  bool tell_constraint(Solver* solver, int c, LinearTerm& term, dl::Solver* dl = nullptr);
  bool tell_constraint(Solver* solver, int c, LinearTerm& term, bool is_int, dl::Solver* dl = nullptr);
  // solver may be null: then only the mapper forgets c.
  void retract_constraint(Solver* solver, int c, dl::Solver* dl = nullptr);

  // The variable that c bounds: 0 for a single variable, s for the slack
  // s, -s for the slack s of the opposite form.
  int map_constraint(int c, LinearTerm& term);
  bool constraint_is_int(const LinearTerm& term) const;

  // Slack variables only.
  Equation* get_equation(int v) const;
  int get_constraint(int v) const;
  bool is_equation_var(int v) const { return slack_equation.find(v) != slack_equation.end(); }
  std::vector<int>* get_all_equation_vars() const;

  const std::vector<int>& get_all_vars() const { return all_vars; }
  void insert_var(int v);
  void remove_vars_upto(int v);
  void free_vars_upto(int v);

 private:
  static bool holds(Solver* solver, int c) {
    return solver->equation_ids_.count(c) != 0 || solver->constraints_.find(c) != solver->constraints_.end();
  }

  LinearTermMapper* mapper;
  hsh::HashMap<int, int> slack_def;
  hsh::HashMap<int, int> constraint_slack;
  hsh::HashMap<int, Equation*> slack_equation;
  hsh::HashMap<const Equation*, int, Equation_hash_eq, Equation_hash_eq> equation_slack;
  int32_t next_def = -1;
  bool proof_logging = false;
  std::vector<int> all_vars;
};

}  // namespace zolt::la

#endif
