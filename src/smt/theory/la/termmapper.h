#ifndef ZOLT_LA_TERMMAPPER_H
#define ZOLT_LA_TERMMAPPER_H

// The linear-term mapper: LA variables for the arithmetic terms the solver
// cannot take apart, linearisation of atoms and terms over them, and the
// constraint indices of atom polarities and theory equalities with their
// theory literals. Variables and constraint indices are handed out from 1
// upward and given back newest first, like stacks.

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/la/linearterm.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt::la {

class LinearTermMapper {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // A theory equality as its two terms, in the equality's own order.
  struct TEqKey {
    const Term_* left;
    const Term_* right;
    bool operator==(const TEqKey& o) const { return left == o.left && right == o.right; }
    uint64_t hash() const { return (left->get_id() << 32) + right->get_id(); }
  };

  explicit LinearTermMapper(TermManager* mgr);
  ~LinearTermMapper();
  LinearTermMapper(const LinearTermMapper&) = delete;
  LinearTermMapper& operator=(const LinearTermMapper&) = delete;

  // Installs the caller's logger (the mapper's own, silent one goes).
  void set_logger(Logger* l);
  Logger* get_logger() { return logger; }
  TermManager* get_term_manager() const { return term_manager; }

  // ---- variables and linearisation ----

  // The variable of t; 0 when it has none and lookup_only is set.
  int variable(const Term_* t, bool lookup_only);
  void set_variable(int v, const Term_* t);
  // Null for a slack variable or an unused index.
  const Term_* term(int v) const;
  // Releases the variables from next_var - 1 down to v; next_var becomes v.
  void free_vars_upto(int v);
  LinearTerm::op get_op(const Term_* t) const;
  // integral, when given, tells whether every leaf is an integer (a bound
  // is then tightened to an integral one).
  LinearTerm make_linear(const Term_* t, bool negated, bool* integral = nullptr);
  // The form make_linear gives the negation of the atom whose positive
  // form is pos (integral as make_linear told it), without walking the
  // atom again.
  static LinearTerm negation_of(const LinearTerm& pos, bool integral);
  // True when linearising t needed no new variable; otherwise the new
  // variables are released again and the answer is false.
  bool get_linear(const Term_* t, LinearTerm& out);
  const std::vector<int>& get_nonlinear_vars() const { return nonlinear_vars; }

  // ---- constraint indices ----

  int map_term(const Term_* t, bool negated, LinearTerm* out, bool link, bool* integral = nullptr);
  // map_term of the negation of t, just after map_term of t gave pos and
  // integral: the form is derived from pos.
  int map_negation(const Term_* t, const LinearTerm& pos, bool integral, LinearTerm* out, bool link);
  int do_map_term(const Term_* t, bool negated, LinearTerm* out, bool* integral = nullptr,
                  const LinearTerm* given = nullptr);
  int map_teq(const TheoryEq* teq, LinearTerm* out);
  void map_constr_to_lit(int c, TheoryLit lit);
  TheoryLit constraint_to_lit(int c) const;
  // The literal of every constraint slot, tlit_Undef where none.
  const std::vector<TheoryLit>& get_constraint_lits() const { return constraint_lits; }
  int lit_to_constraint(TheoryLit lit) const;
  bool is_mapped(const Term_* t) const;
  LinearTerm linear_term(int c);
  void unmap_term(const Term_* t);
  void unmap_teq(const TheoryEq* teq);
  // Gives back c, which must be the newest index.
  void free_constraint(int c);
  // The logger with a "MAPPER" message started at the given level.
  Logger& log(int level);

  // The next constraint index and the next variable. Clients that borrow
  // indices raise these and give them back newest first.
  int next_constraint = 1;
  int next_var = 1;
  // The lowest variable released since a client last reset it: a client
  // that keeps variables of its own above the counter learns whether any
  // of them may have been handed out again.
  int lowest_freed = std::numeric_limits<int>::max();

 private:
  void write_lit(const Term_* atom, bool negated);

  TermManager* term_manager;
  std::unique_ptr<Logger> own_logger = std::make_unique<Logger>();  // until set_logger gives another
  Logger* logger = own_logger.get();
  hsh::HashMap<const Term_*, int> term_to_var;
  hsh::HashMap<int, const Term_*> var_to_term;
  hsh::HashMap<const Term_*, std::pair<std::size_t, std::size_t>> atom_constraints;
  hsh::HashMap<TEqKey, int, Hasher<TEqKey>> teq_constraints;
  std::vector<TheoryLit> constraint_lits;
  hsh::HashMap<TheoryLit, int> lit_constraints;
  std::vector<int> nonlinear_vars;
};

}  // namespace zolt::la

#endif
