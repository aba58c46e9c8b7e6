#ifndef ZOLT_ITP_THEORYATOMCLASSIFIER_H
#define ZOLT_ITP_THEORYATOMCLASSIFIER_H

// The classification of the atoms and terms of one theory lemma for an
// interpolation query: the terms and symbols added to the A and the B side,
// the status of a whole term by its symbols, and the map of equalities whose
// proofs were split through a middle term.

#include "smt/terms/utils/hashtable.h"

#include <string>
#include <vector>

namespace zolt {
class Term_;
class Symbol;
class TermManager;
}  // namespace zolt

namespace zolt::itp {

enum { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

class TheoryAtomClassifier {
 public:
  // Without a term manager no symbol counts as interpreted and true is on
  // neither side; with one, true is common from the start.
  explicit TheoryAtomClassifier(TermManager* mgr = nullptr);
  virtual ~TheoryAtomClassifier() = default;

  virtual void add_atom(int var) { vars_.insert(var); }
  // The term, every subterm (a term if-then-else not entered) and their
  // symbols go to one side.
  virtual void add_A_atom(const Term_* t) { do_add_term(t, a_symbols_, a_terms_); }
  virtual void add_B_atom(const Term_* t) { do_add_term(t, b_symbols_, b_terms_); }
  // By the added terms: A only, B only, both, or UNKNOWN.
  virtual int classify_atom(const Term_* t);
  int classify_symbol(const Symbol* s) const;
  // The status of a whole term by its symbols (interpreted ones skipped
  // unless strict) and its term if-then-else subterms.
  virtual int classify(const Term_* t, bool strict) const;
  virtual bool is_A_colorable(int status) const { return status == A_LOCAL || status == AB_COMMON; }
  virtual bool is_B_colorable(int status) const { return status == B_LOCAL || status == AB_COMMON; }
  static int get_common_status(int a, int b);
  std::string to_str(int status) const;
  bool has_atom(int var) const { return vars_.count(var) != 0; }
  TermManager* get_term_manager() const { return mgr_; }

 private:
  void do_add_term(const Term_* t, hsh::HashSet<const Symbol*>& symbols, hsh::HashSet<const Term_*>& terms);
  bool is_ite(const Term_* t) const;

  TermManager* mgr_;
  hsh::HashSet<int> vars_;
  hsh::HashSet<const Symbol*> a_symbols_, b_symbols_;
  hsh::HashSet<const Term_*> a_terms_, b_terms_;
};

// An equality split by its prover: the A part proves t1 = t3, the B part
// t2 = t3.
struct EqItpInfo {
  const Term_* t1 = nullptr;
  const Term_* t2 = nullptr;
  const Term_* t3 = nullptr;
};

class EqItpMap {
 public:
  using Map = hsh::HashMap<const Term_*, EqItpInfo>;

  explicit EqItpMap(TermManager* mgr) : mgr_(mgr) {}
  void set_classifier(TheoryAtomClassifier* c) { classifier_ = c; }
  TheoryAtomClassifier* get_classifier() const { return classifier_; }
  TermManager* get_term_manager() const { return mgr_; }

  // Sets or replaces the entry; with a classifier, t1 = t3 becomes an A
  // atom and t2 = t3 a B atom of it.
  void insert(const Term_* eq, const EqItpInfo& info);
  const EqItpInfo* find(const Term_* eq) const {
    auto it = map_.find(eq);
    return it == map_.end() ? nullptr : &it->second;
  }
  void erase(const Term_* eq) { map_.erase(eq); }
  std::size_t size() const { return map_.size(); }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

 private:
  TermManager* mgr_;
  TheoryAtomClassifier* classifier_ = nullptr;
  Map map_;
};

}  // namespace zolt::itp

#endif
