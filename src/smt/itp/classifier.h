#ifndef ZOLT_ITP_CLASSIFIER_H
#define ZOLT_ITP_CLASSIFIER_H

// The classifier of atoms by interpolation group. For now it holds the
// group of the formulas being asserted, which the constraint encoder writes
// into the names of the constants it makes, the symbols each group's atoms
// use (registered by atom term until atoms are registered by SAT variable),
// the groups in which a term is pure, and the calls through which the
// theory manager groups lemma atoms and classifies equalities; the rest of
// their classification comes with interpolation.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <string>
#include <vector>

namespace zolt {
class DpllSolver;
class Term_;
class Symbol;
class TermManager;
}  // namespace zolt

namespace zolt::dpll {
class Clause;
}

namespace zolt::itp {

class AtomClassifier {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  AtomClassifier() = default;
  // With a term manager, interpreted symbols never make a term impure.
  explicit AtomClassifier(const TermManager* mgr) : mgr_(mgr) {}
  virtual ~AtomClassifier();

  // A new, empty group; its index.
  int new_group_index();
  // Counts the symbols of the atom's term in group g (the current group
  // when g < 0); groups up to g are made as needed.
  void add_atom_term(const Term_* atom, int g);
  std::size_t num_groups() const { return groups_.size(); }

  // The group of the formulas being asserted; -1 when there is none.
  int get_current_group() const { return current_group_; }
  void set_current_group(int group) { current_group_ = group; }

  // The ascending groups whose symbols hold every symbol of the term
  // (interpreted ones aside unless strict).
  virtual std::vector<int> get_compatible_groups(const Term_* t, bool strict);
  virtual bool are_compatible(const Term_* /*a*/, const Term_* /*b*/, bool /*flag*/) { return false; }
  // 1 B-pure, else 0 A-pure, else 2.
  virtual int get_term_status(const Term_* /*t*/) { return 2; }
  // Registers a SAT variable in group g (the current group when g < 0),
  // counting the symbols of its atom term; undone by a pop.
  virtual void add_atom(int var, int group) { do_add_atom(var, group, false); }
  // The same in every group that holds other.
  virtual void add_atom_to_same_groups(int var, int other);

  // Groups of SAT variables and clauses, following backtrack points.
  void set_dpll(DpllSolver* d) { dpll_ = d; }
  DpllSolver* get_dpll() const { return dpll_; }
  // A variable the engine has not made yet: no symbols, no undo record.
  void pre_add_atom(int var, int group) { do_add_atom(var, group, true); }
  // Takes one reference on the clause.
  void add_clause(const dpll::Clause* c, int group);
  void add_btpoint_atom(int var);
  const hsh::HashSet<int>& get_btpoint_atoms() const { return btpoint_atoms_; }
  bool has_atom(int var) const;
  bool has_atom(int var, int group) const;
  bool has_clause(const dpll::Clause* c, int group) const;
  void push_backtrack_point();
  void pop_backtrack_point();
  // The groups of A for the next query; indices outside the groups are dropped.
  void set_A_groups(const std::vector<int>& groups);
  const hsh::HashSet<int>& get_A_groups() const { return A_groups_; }

 private:
  struct UndoCell {
    int atom = -1;
    const dpll::Clause* clause = nullptr;
    int group = -1;
    bool is_atom = true;
  };
  void do_add_atom(int var, int g, bool pre);
  // Grows the group tables to hold group g; g < 0 is the current group,
  // and none raises the message followed by what.
  int resolve_group(int g, const char* msg, const std::string& what);
  // The atom term of a variable counts its symbols; connectives do not.
  void count_atom_symbols(int g, int var, bool add);
  void release_clause(const dpll::Clause* c);

  bool term_is_pure(const Term_* t, const hsh::HashMap<const Symbol*, unsigned>& symbols, bool strict) const;

  int current_group_ = -1;
  const TermManager* mgr_ = nullptr;
  // Per group: each symbol with the number of registrations using it.
  std::vector<hsh::HashMap<const Symbol*, unsigned>> groups_;
  // Per group: its SAT variables and its clauses (one reference each).
  std::vector<hsh::HashSet<int>> group_atoms_;
  std::vector<hsh::HashSet<const dpll::Clause*>> group_clauses_;
  hsh::HashSet<int> btpoint_atoms_;
  hsh::HashSet<int> A_groups_;
  DpllSolver* dpll_ = nullptr;
  std::vector<UndoCell> undo_trail_;
};

}  // namespace zolt::itp

#endif
