#ifndef ZOLT_ITP_CLASSIFIER_H
#define ZOLT_ITP_CLASSIFIER_H

// The classifier of clauses, atoms, symbols and terms by interpolation
// group: the groups of one solver instance, which follow its backtrack
// points, and for one interpolation query the A side (a chosen set of
// groups) and the B side (the others) with their symbols and atom colours.

#include "smt/terms/termidmap.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <ostream>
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
  // The term manager of a classifier without an engine (the engine's,
  // once set, takes precedence): interpreted symbols then never make a
  // term impure.
  explicit AtomClassifier(TermManager* mgr) : mgr_(mgr) {}
  virtual ~AtomClassifier();
  AtomClassifier(const AtomClassifier&) = delete;
  AtomClassifier& operator=(const AtomClassifier&) = delete;

  // A new, empty group; its index.
  int new_group_index();
  std::size_t num_groups() const { return groups_.size(); }

  // The group of the formulas being asserted; -1 when there is none.
  int get_current_group() const { return current_group_; }
  void set_current_group(int group) { current_group_ = group; }

  void set_dpll(DpllSolver* d) { dpll_ = d; }
  DpllSolver* get_dpll() const { return dpll_; }
  // The engine's term manager, else the one given at construction.
  TermManager* get_term_manager() const;

  // Registration; a group g < 0 is the current group, and with none the
  // call raises its message and changes nothing. Groups up to g are made
  // as needed.
  // Takes one reference on the clause.
  void add_clause(const dpll::Clause* c, int group);
  // Registers a SAT variable in group g, counting the symbols of its atom
  // term; undone by a pop.
  virtual void add_atom(int var, int group) { do_add_atom(var, group, false); }
  // A variable the engine has not made yet: no symbols, no undo record.
  void pre_add_atom(int var, int group) { do_add_atom(var, group, true); }
  // The same in every group that holds other.
  virtual void add_atom_to_same_groups(int var, int other);
  void add_btpoint_atom(int var);
  const hsh::HashSet<int>& get_btpoint_atoms() const { return btpoint_atoms_; }
  // Atoms of one side for the current query only.
  void add_temporary_A_atom(int var) { temporary_A_atoms_.insert(var); }
  void add_temporary_B_atom(int var) { temporary_B_atoms_.insert(var); }
  void clear_temporary_atoms();
  // Gives back the group's clause references and empties it; g must exist.
  void reset_group(int g);

  bool has_atom(int var) const;
  bool has_atom(const Term_* t) const;
  bool has_atom(int var, int group) const;
  bool has_clause(const dpll::Clause* c, int group) const;
  bool is_of_A(const dpll::Clause* c) const;
  bool is_of_B(const dpll::Clause* c) const;
  bool atom_is_of_A(int var) const;
  bool atom_is_of_B(int var) const;

  // The groups of A for the next query; indices outside the groups are
  // dropped. Builds the query's symbol sets and colours.
  void set_A_groups(const std::vector<int>& groups);
  // A = {0, ..., f}, growing the groups up to f.
  void set_frontier(int f);
  const hsh::HashSet<int>& get_A_groups() const { return A_groups_; }
  void build_symbols_sets();
  bool symbols_built() const { return symbols_built_; }
  const hsh::HashSet<const Symbol*>& get_A_symbols() const { return A_symbols_; }
  const hsh::HashSet<const Symbol*>& get_B_symbols() const { return B_symbols_; }
  const hsh::HashSet<int>& get_temporary_A_atoms() const { return temporary_A_atoms_; }
  const hsh::HashSet<int>& get_temporary_B_atoms() const { return temporary_B_atoms_; }
  bool symbol_is_common(const Symbol* s, bool strict) const;
  // The symbols of all subterms of t, interpreted ones included; valid
  // until the next call.
  const hsh::HashSet<const Symbol*>& get_term_symbols(const Term_* t);
  // Counts (or counts down) the symbols of the atom term of a in group g;
  // connectives and atoms without a term count nothing.
  void update_symbols(std::size_t g, int a, bool add);

  // Purity in the query's sides, interpreted symbols ignored: by the
  // symbol sets while they are built, else by the groups.
  bool term_is_A_pure(const Term_* t) const;
  bool term_is_B_pure(const Term_* t) const;
  bool term_is_AB_mixed(const Term_* t) const { return !term_is_A_pure(t) && !term_is_B_pure(t); }
  // 1 B-pure (also when A-pure), else 0 A-pure, else 2.
  virtual int get_term_status(const Term_* t);
  // The ascending groups whose symbols hold every symbol of the term
  // (interpreted ones aside unless strict).
  virtual std::vector<int> get_compatible_groups(const Term_* t, bool strict);
  // Some group in which both terms are pure.
  virtual bool are_compatible(const Term_* a, const Term_* b, bool strict);
  // Impure in at least two groups; a registered atom never is.
  bool term_is_mixed(const Term_* t) const;

  void push_backtrack_point();
  void pop_backtrack_point();
  // Forgets the query's sets; with true also frees the clauses that only
  // the groups still hold (the engine deleted them).
  void gc(bool clauses);
  void debug_dump(std::ostream& out) const;
  void debug_dump() const;

  // One group: its atoms and its clauses, each with the number of its
  // registrations in the group (a clause holds one reference per
  // registration), so that a pop takes back its own registrations and
  // never one made outside the backtrack point; and, per symbol, the
  // number of atom registrations whose term uses it.
  struct Group {
    hsh::HashMap<int, unsigned> atoms;
    hsh::HashMap<const dpll::Clause*, unsigned> clauses;
    hsh::HashMap<const Symbol*, unsigned> symbols;
  };

 private:
  struct UndoCell {
    int atom = -1;
    const dpll::Clause* clause = nullptr;
    int group = -1;
    bool is_atom = true;
  };
  void do_add_atom(int var, int g, bool pre);
  // Grows the groups to hold group g; g < 0 is the current group, and
  // none raises the message followed by what.
  int resolve_group(int g, const char* msg, const std::string& what);
  void release_clause(const dpll::Clause* c);
  void release_clauses(Group& g);
  bool is_interpreted(const Symbol* s) const;
  bool in_A_groups(std::size_t g) const { return A_groups_.count(static_cast<int>(g)) != 0; }
  // Whether the query's side (A when a) uses the symbol.
  bool side_has_symbol(const Symbol* s, bool a) const;
  template <class Holds>
  bool term_is_pure(const Term_* t, Holds holds, bool strict) const;

  std::vector<Group> groups_;
  hsh::HashSet<int> btpoint_atoms_;
  hsh::HashSet<int> temporary_A_atoms_;
  hsh::HashSet<int> temporary_B_atoms_;
  hsh::HashSet<int> A_groups_;
  int current_group_ = -1;
  bool symbols_built_ = false;
  hsh::HashSet<const Symbol*> A_symbols_;
  hsh::HashSet<const Symbol*> B_symbols_;
  // Per SAT variable: 1 set of A, 2 set of B.
  std::vector<char> atom_colors_;
  // Scratch of the term walks.
  mutable std::vector<const Term_*> term_stack_;
  mutable hsh::HashSet<const Term_*> pure_seen_;
  hsh::HashSet<const Symbol*> term_symbols_;
  TermIdMap<bool> visit_marks_{false};
  DpllSolver* dpll_ = nullptr;
  TermManager* mgr_ = nullptr;
  std::vector<UndoCell> undo_trail_;
};

}  // namespace zolt::itp

#endif
