#ifndef ZOLT_ITP_THEORYATOMCLASSIFIER_H
#define ZOLT_ITP_THEORYATOMCLASSIFIER_H

// The classification of the atoms and terms of one theory lemma for an
// interpolation query, over the atom classifier of the solver instance:
// the terms and symbols added to the A and the B side, the status of a
// whole term by its symbols, and the map of mixed equalities split through
// a shared term.

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/utils/hashtable.h"

#include <ostream>
#include <string>
#include <vector>

namespace zolt {
class Term_;
class Symbol;
class TermManager;
}  // namespace zolt

namespace zolt::dpll {
class Clause;
}

namespace zolt::itp {

class AtomClassifier;

class TheoryAtomClassifier {
 public:
  enum status : int { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

  // True and its symbol are common from the start.
  explicit TheoryAtomClassifier(AtomClassifier* c);
  TheoryAtomClassifier(const TheoryAtomClassifier&) = default;
  TheoryAtomClassifier& operator=(const TheoryAtomClassifier&) = delete;
  virtual ~TheoryAtomClassifier() = default;

  // Classifies every atom of a lemma clause; with interface equalities,
  // its positive mixed equalities are split between the sides too.
  void add_clause(const dpll::Clause& clause, bool with_interface_equalities);
  virtual void add_atom(int var) { do_add_atom(var, nullptr); }
  // Puts the atom term of a SAT variable on the side the atom classifier
  // gives it, else on the side of its symbols; a mixed term goes nowhere,
  // its subterms into mixed when given.
  void do_add_atom(int var, std::vector<const Term_*>* mixed);
  // The term, every subterm (a term if-then-else not entered) and their
  // symbols go to one side; an atom with a SAT variable becomes a
  // temporary atom of that side in the atom classifier.
  virtual void add_A_atom(const Term_* t);
  virtual void add_B_atom(const Term_* t);
  // Splits a mixed equality atom: its A-pure side to A, the other to B.
  // False, adding nothing, for an atom of either side, a pure one, or an
  // atom that is not an equality of two terms.
  bool add_mixed_interface_equality(int var);

  // By the added terms: A only, B only, both, or UNKNOWN.
  virtual int classify_atom(const Term_* t) const;
  int classify_symbol(const Symbol* s) const;
  // The status of a whole term by its symbols (interpreted ones skipped
  // unless strict) and its term if-then-else subterms.
  virtual int classify(const Term_* t, bool strict) const;
  virtual bool is_A_colorable(int status) const { return status == A_LOCAL || status == AB_COMMON; }
  virtual bool is_B_colorable(int status) const { return status == B_LOCAL || status == AB_COMMON; }
  static int get_common_status(int a, int b);
  std::string to_str(int status) const;
  // A classifier over the same atom classifier with the sides exchanged.
  TheoryAtomClassifier flip() const;

  AtomClassifier* get_classifier() const { return classifier_; }
  TermManager* get_term_manager() const { return mgr_; }
  void debug_dump(std::ostream& out) const;
  void debug_dump() const;

 private:
  void do_add_term(const Term_* t, hsh::HashSet<const Symbol*>& symbols, hsh::HashSet<const Term_*>& terms) const;
  bool is_ite(const Term_* t) const;
  bool known_to_a_side(const Term_* t) const;

  AtomClassifier* classifier_;
  TermManager* mgr_;
  hsh::HashSet<const Symbol*> A_symbols_;
  hsh::HashSet<const Term_*> A_terms_;
  hsh::HashSet<const Symbol*> B_symbols_;
  hsh::HashSet<const Term_*> B_terms_;
  // Scratch of the walks.
  mutable std::vector<const Term_*> term_stack_;
  mutable hsh::HashSet<const Term_*> visited_;
};

inline constexpr int A_LOCAL = TheoryAtomClassifier::A_LOCAL;
inline constexpr int B_LOCAL = TheoryAtomClassifier::B_LOCAL;
inline constexpr int AB_COMMON = TheoryAtomClassifier::AB_COMMON;
inline constexpr int AB_MIXED = TheoryAtomClassifier::AB_MIXED;
inline constexpr int UNKNOWN = TheoryAtomClassifier::UNKNOWN;

// A mixed equality split through a shared term: A_term = C_term is an A
// fact, B_term = C_term a B fact.
struct EqItpInfo {
  const Term_* A_term = nullptr;
  const Term_* B_term = nullptr;
  const Term_* C_term = nullptr;
};

class EqItpMap {
 public:
  using Map = hsh::HashMap<const Term_*, EqItpInfo>;

  explicit EqItpMap(TermManager* mgr);
  EqItpMap(const EqItpMap&) = delete;
  EqItpMap& operator=(const EqItpMap&) = delete;

  // Attaches a classifier and gives it the halves of every split made so
  // far; the one already attached gets nothing again; null detaches.
  void set_classifier(TheoryAtomClassifier* c);
  TheoryAtomClassifier* get_classifier() const { return classifier_; }
  TermManager* get_term_manager() const { return mgr_; }
  StdTermSimplifier* get_simplifier() { return &simplifier_; }

  // Sets or replaces the entry; with a classifier, A_term = C_term becomes
  // an A atom and B_term = C_term a B atom of it.
  void insert(const Term_* eq, const EqItpInfo& info);
  const EqItpInfo* find(const Term_* eq) const {
    auto it = map_.find(eq);
    return it == map_.end() ? nullptr : &it->second;
  }
  void erase(const Term_* eq) { map_.erase(eq); }
  std::size_t size() const { return map_.size(); }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }
  void debug_dump(std::ostream& out) const;

 private:
  void tell_classifier(const EqItpInfo& info);

  TermManager* mgr_;
  StdTermSimplifier simplifier_;
  TheoryAtomClassifier* classifier_ = nullptr;
  Map map_;
};

}  // namespace zolt::itp

#endif
