#ifndef ZOLT_LAZ_DIOPHANTINE_H
#define ZOLT_LAZ_DIOPHANTINE_H

// Systems of linear equations over the integers, solved by eliminating the
// variable of least coefficient in turn and splitting off fresh variables
// until a unit coefficient appears; a gcd test refutes them, with the ids
// of the added equations and their multipliers as the proof.

#include "smt/theory/la/laequation.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/termination.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace zolt::laz {

// sum(c_i * x_i) + k = 0 over integer variables (positive indices) and
// proof markers (x_-n: how much of the added equation n went in). Unlike
// other equations it may keep entries of coefficient 0 and a zero constant.
class Equation : public la::Equation {
 public:
  Equation() = default;
  // A copy of the other's entries and constant (never a basic variable).
  Equation(const la::Equation& o);

  // this + a * e, a being this equation's coefficient of v, which e
  // defines with coefficient -1; the constant follows.
  Equation& substitute_var(int v, const Equation& e);
  // this + k * e, and k1 * this + k2 * e.
  Equation& comb_with(const Equation& e, const QNumber& k);
  Equation& comb_with(const QNumber& k1, const Equation& e, const QNumber& k2);

  // The constant, written in place even when it is 0.
  void set_const(const QNumber& k);
  void remove_const() { free_const(); }
  std::vector<VarCoeff>& entries() { return coeffs; }

  std::string to_str() const { return la::Equation::to_str(true); }
};

std::ostream& operator<<(std::ostream& os, const Equation& e);

// Where a system takes its fresh variables from and gives them back.
class FreshVarProvider {
 public:
  virtual ~FreshVarProvider() = default;
  virtual int new_var() = 0;
  virtual void free_var(int v) = 0;
};

class DiophantineSystem {
 public:
  // A candidate elimination: variable var from equation eq_id, whose
  // coefficient was coeff; the top of the max-heap is the entry of least
  // magnitude, then least variable, then least equation.
  struct HeapElem {
    QNumber coeff;
    int var;
    int eq_id;
    bool operator<(const HeapElem& o) const;
  };

  DiophantineSystem(FreshVarProvider* provider, bool incremental);
  ~DiophantineSystem() = default;
  DiophantineSystem(const DiophantineSystem&) = delete;
  DiophantineSystem& operator=(const DiophantineSystem&) = delete;

  void set_termination_test(const TerminationTest* t) { termination_test = t; }

  // False when the system has no integer solution (in incremental mode
  // the equation is solved at once).
  bool add_equation(int id, const Equation& eq);
  bool check();
  // Undoes the latest add_equation with all derived for it; its id.
  int pop_equation();
  int get_last_added_equation() const;
  // Forgets every equation and gives its fresh variables back.
  void reset();
  // True when one of its fresh variables is n or above.
  bool holds_fresh_var_from(int n) const;
  std::size_t size() const { return equations.size(); }
  bool has_equation(int id) const { return equations.count(id) != 0; }
  bool has_substitution(int var) const { return substituted_vars.count(var) != 0; }
  bool is_artificial_var(int var, bool at_model) const;
  // The gcd test: the integer coefficients' gcd does not divide the
  // constant (or no integer variable is left and the constant is not 0).
  static bool infeasible(const Equation& e);

  void get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const;
  // eq rewritten by every substitution, markers out (into ids and
  // coeffs), divided by the gcd of its coefficients (stored in gcd).
  bool apply_substitution(const Equation& eq, Equation* out, std::vector<int>* ids, QNumber* gcd,
                          std::vector<QNumber>* coeffs);
  bool do_apply_substitution(const Equation& eq, Equation* out);

  void build_model();
  bool get_model_value(int var, Equation* out);
  bool apply_model(la::Equation& eq);

  void dump_tableau(std::ostream& os);
  // To the dump stream: standard output unless redirected.
  void dump_tableau();
  void set_dump_stream(std::ostream& os) { dump_out = &os; }

  bool is_sat() const { return sat; }
  const Equation& get_conflict_eq() const { return conflict_eq; }
  const Equation* get_equation(int id) const;
  const std::vector<int>& get_fresh_vars() const { return fresh_vars; }

 private:
  bool do_check();
  int decompose(int v, Equation& e, Equation& r);
  bool substitute(int v, int i, const Equation& e);
  void push_var(const Equation& e, int id);
  void init_var_queue();
  // Rewrites e by the substitutions of subst until none applies.
  static bool rewrite(Equation& e, const hsh::HashMap<int, int>& subst, hsh::HashMap<int, Equation>& eqs);
  static bool rewrite_model(Equation& e, hsh::HashMap<int, Equation>& model);

  FreshVarProvider* provider;
  std::vector<int> fresh_vars;
  hsh::HashSet<int> artificial_vars;
  hsh::HashMap<int, Equation> equations;
  hsh::HashMap<int, int> substituted_vars;
  hsh::HashMap<int, int> substituted_eqs;
  std::vector<HeapElem> var_queue;
  bool sat = true;
  Equation conflict_eq;
  bool incremental;
  std::vector<int> equations_stack;
  std::size_t last_added = 0;
  hsh::HashMap<int, Equation> model;
  hsh::HashSet<int> model_artificial_vars;
  const TerminationTest* termination_test = nullptr;
  std::ostream* dump_out;
};

}  // namespace zolt::laz

#endif
