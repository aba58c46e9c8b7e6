#ifndef ZOLT_API_CNFGENERATOR_H
#define ZOLT_API_CNFGENERATOR_H

// The Tseitin conversion of asserted formulas into clauses. The generator
// describes each clause to a sink literal by literal and never makes SAT
// variables itself: the sink maps a gate term to its label variable.
// Unshared chains of one connective become one n-ary gate, top-level
// conjunctions are split and top-level clauses are written as they are; what
// was learnt about a formula is forgotten when its backtrack point is popped.

#include "smt/rewriting/cnfhelper.h"
#include "smt/terms/termidmap.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zolt {

class CNFGenerator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  CNFGenerator() = default;
  virtual ~CNFGenerator() = default;
  CNFGenerator(const CNFGenerator&) = delete;
  CNFGenerator& operator=(const CNFGenerator&) = delete;

  virtual void operator()(const Term_* formula) = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  // The negated label of an unsat-core guard, for the conversions that
  // follow until it is set back to null: a top-level disjunction of it and
  // a conjunction is taken as the guard or each conjunct.
  void set_spread_guard(const Term_* g) { spread_guard = g; }

 protected:
  const TerminationTest* termination_test = nullptr;
  const Term_* spread_guard = nullptr;
};

namespace cnf_detail {

// A bit per term id.
using TermBits = TermIdMap<bool>;

// Sets the term's bit, and records it for undoing only while a backtrack
// point is open (the trail then holds at least its mark).
inline void do_set_seen(const Term_* t, TermBits& set, std::vector<const Term_*>& trail) {
  set.set(t, true);
  if (!trail.empty()) {
    trail.push_back(t);
  }
}

}  // namespace cnf_detail

template <class Sink>
class TseitinCNFGenerator : public CNFGenerator {
 public:
  TseitinCNFGenerator(TermManager* mgr, Sink* sink, bool full_cnf)
      : mgr_(mgr), sink_(sink), full_cnf_(full_cnf), helper_(mgr) {}

  void operator()(const Term_* formula) override;
  void push_backtrack_point() override {
    seen_trail_.push_back(nullptr);
    clause_trail_.push_back(nullptr);
    parents_trail_.push_back(nullptr);
  }
  void pop_backtrack_point() override;

  void make_cnf(const Term_* root);
  void handle_clause(const Term_* t, bool negated);
  // The guard or each conjunct of conj (every conjunction below conj
  // opened, the last conjunct first), as the conversion of the
  // conjunction of the disjunctions would give it, without making a term
  // for each disjunction that is a clause.
  void handle_spread(const Term_* guard, const Term_* conj);
  void handle_and(const Term_* t) { handle_gate(t, mgr_->get_and_symbol(), true); }
  void handle_or(const Term_* t) { handle_gate(t, mgr_->get_or_symbol(), false); }
  void handle_iff(const Term_* t);
  bool is_shared(const Term_* t) const { return parents_.get(t) > 1; }

 private:
  bool is_gate_symbol(const Symbol* s) const {
    return s == mgr_->get_and_symbol() || s == mgr_->get_or_symbol() || s == mgr_->get_not_symbol() ||
           s == mgr_->get_iff_symbol();
  }
  // The leaves of an unshared chain of one connective below t, second
  // argument first; the same flattening decides the inputs in make_cnf.
  void collect_leaves(const Term_* t, const Symbol* conn);
  void handle_gate(const Term_* t, const Symbol* conn, bool is_and);
  static void pop_trail(std::vector<const Term_*>& trail, cnf_detail::TermBits& bits);
  // The disjunction of the entries of scratch_ (under polarities_) as one
  // clause, the last entry first.
  void write_disjuncts();

  TermManager* mgr_;
  Sink* sink_;
  bool full_cnf_;
  CnfHelper::CountMap parents_;
  CnfHelper::ClauseCache clause_cache_;
  CnfHelper helper_;
  cnf_detail::TermBits seen_;
  cnf_detail::TermBits clause_seen_;
  std::vector<const Term_*> gates_;
  std::vector<const Term_*> scratch_;
  // The conjuncts of the formula being converted still to be taken apart.
  std::vector<const Term_*> conjuncts_;
  // The conjuncts under a spread guard, and those already converted.
  std::vector<const Term_*> spread_;
  cnf_detail::TermBits spread_seen_;
  std::vector<const Term_*> leaves_;
  std::vector<bool> polarities_;
  std::vector<const Term_*> seen_trail_;
  std::vector<const Term_*> clause_trail_;
  std::vector<const Term_*> parents_trail_;
};

template <class Sink>
void TseitinCNFGenerator<Sink>::operator()(const Term_* formula) {
  if (full_cnf_) {
    make_cnf(formula);
    return;
  }
  if (!parents_trail_.empty()) {
    parents_trail_.push_back(formula);
  }
  helper_.find_parents(formula, parents_, true);
  // A stack of its own: make_cnf reuses the other member stacks.
  std::vector<const Term_*>& todo = conjuncts_;
  todo.clear();
  todo.push_back(formula);
  while (!todo.empty()) {
    // An engine refuted for good drops every clause the rest would write;
    // their bit-blasting and theory atoms would be built for nothing.
    if constexpr (requires(const Sink& k) { k.engine_refuted(); }) {
      if (sink_->engine_refuted()) {
        todo.clear();
        break;
      }
    }
    const Term_* u = todo.back();
    todo.pop_back();
    const Symbol* s = u->get_symbol();
    if (mgr_->is_quantifier(s)) {
      throw error("The CNF conversion does not support quantifiers");
    }
    if (spread_guard && s == mgr_->get_or_symbol() &&
        (u->get_child(0) == spread_guard || u->get_child(1) == spread_guard)) {
      const Term_* other = u->get_child(u->get_child(0) == spread_guard ? 1 : 0);
      if (other->get_symbol() == mgr_->get_and_symbol()) {
        handle_spread(spread_guard, other);
        continue;
      }
    }
    if (s == mgr_->get_and_symbol() && !is_shared(u)) {
      todo.push_back(u->get_child(0));
      todo.push_back(u->get_child(1));
      continue;
    }
    if (helper_.check_clause(u, clause_cache_)) {
      handle_clause(u, s == mgr_->get_not_symbol());
    } else {
      make_cnf(u);
    }
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::make_cnf(const Term_* root) {
  gates_.clear();
  gates_.push_back(root);
  const Symbol* and_s = mgr_->get_and_symbol();
  const Symbol* or_s = mgr_->get_or_symbol();
  while (!gates_.empty()) {
    const Term_* t = gates_.back();
    if (seen_.get(t)) {
      gates_.pop_back();
      continue;
    }
    const Symbol* s = t->get_symbol();
    if (!is_gate_symbol(s)) {
      if (s == mgr_->get_true_symbol() || s == mgr_->get_false_symbol()) {
        throw error("The CNF conversion does not support `true' and `false'");
      }
      if (mgr_->is_quantifier(s)) {
        throw error("The CNF conversion does not support quantifiers");
      }
      cnf_detail::do_set_seen(t, seen_, seen_trail_);
      gates_.pop_back();
      continue;
    }
    // Inputs not yet defined go above t, which waits for them.
    bool pushed = false;
    if ((s == and_s || s == or_s) && !is_shared(t)) {
      scratch_.clear();
      scratch_.push_back(t);
      while (!scratch_.empty()) {
        const Term_* q = scratch_.back();
        scratch_.pop_back();
        if (seen_.get(q)) {
          continue;
        }
        if (q != t && (q->get_symbol() != s || is_shared(q))) {
          gates_.push_back(q);
          pushed = true;
          continue;
        }
        scratch_.push_back(q->get_child(0));
        scratch_.push_back(q->get_child(1));
      }
    } else {
      for (const Term_* c : *t) {
        if (!seen_.get(c)) {
          gates_.push_back(c);
          pushed = true;
        }
      }
    }
    if (pushed) {
      continue;
    }
    gates_.pop_back();
    if (s == and_s) {
      handle_and(t);
    } else if (s == or_s) {
      handle_or(t);
    } else if (s == mgr_->get_iff_symbol()) {
      handle_iff(t);
    } else if (s != mgr_->get_not_symbol()) {
      throw error(std::string("Unexpected symbol: ").append(s->get_name()));
    }
    cnf_detail::do_set_seen(t, seen_, seen_trail_);
    if (termination_test) {
      (*termination_test)();
    }
  }
  sink_->begin_clause(true);
  sink_->add_literal(root, false);
  sink_->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::collect_leaves(const Term_* t, const Symbol* conn) {
  leaves_.clear();
  scratch_.clear();
  scratch_.push_back(t);
  while (!scratch_.empty()) {
    const Term_* q = scratch_.back();
    scratch_.pop_back();
    if (q->get_symbol() == conn && !seen_.get(q) && (q == t || !is_shared(q))) {
      scratch_.push_back(q->get_child(0));
      scratch_.push_back(q->get_child(1));
    } else {
      leaves_.push_back(q);
    }
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_gate(const Term_* t, const Symbol* conn, bool is_and) {
  sink_->create_label(t);
  collect_leaves(t, conn);
  // and: t -> c for each leaf, all leaves -> t; or the dual.
  for (const Term_* c : leaves_) {
    sink_->begin_clause(true);
    sink_->add_literal(t, is_and);
    sink_->add_literal(c, !is_and);
    sink_->end_clause();
  }
  sink_->begin_clause(true);
  sink_->add_literal(t, !is_and);
  for (const Term_* c : leaves_) {
    sink_->add_literal(c, is_and);
  }
  sink_->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_iff(const Term_* t) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  sink_->create_label(t);
  const bool signs[4][3] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& sg : signs) {
    sink_->begin_clause(true);
    sink_->add_literal(t, sg[0]);
    sink_->add_literal(a, sg[1]);
    sink_->add_literal(b, sg[2]);
    sink_->end_clause();
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_clause(const Term_* u, bool negated) {
  if (clause_seen_.get(u)) {
    return;
  }
  cnf_detail::do_set_seen(u, clause_seen_, clause_trail_);
  const Term_* v = negated ? u->get_child(0) : u;
  if (v->get_symbol() == mgr_->get_iff_symbol()) {
    const Term_* a = v->get_child(0);
    const Term_* b = v->get_child(1);
    // a <-> b: {~a, b}, {~b, a}; its negation: {a, b}, {~b, ~a}.
    sink_->begin_clause(true);
    sink_->add_literal(a, !negated);
    sink_->add_literal(b, false);
    sink_->end_clause();
    sink_->begin_clause(true);
    sink_->add_literal(b, true);
    sink_->add_literal(a, negated);
    sink_->end_clause();
    return;
  }
  sink_->begin_clause(true);
  scratch_.clear();
  polarities_.clear();
  scratch_.push_back(v);
  polarities_.push_back(negated);
  write_disjuncts();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::write_disjuncts() {
  while (!scratch_.empty()) {
    const Term_* s = scratch_.back();
    const bool p = polarities_.back();
    scratch_.pop_back();
    polarities_.pop_back();
    const Symbol* sym = s->get_symbol();
    if ((!p && sym == mgr_->get_or_symbol()) || (p && sym == mgr_->get_and_symbol())) {
      scratch_.push_back(s->get_child(0));
      polarities_.push_back(p);
      scratch_.push_back(s->get_child(1));
      polarities_.push_back(p);
    } else if (sym == mgr_->get_not_symbol()) {
      scratch_.push_back(s->get_child(0));
      polarities_.push_back(!p);
    } else {
      sink_->add_literal(s, p);
    }
  }
  sink_->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_spread(const Term_* guard, const Term_* conj) {
  // The conjuncts in the order of a walk that takes the first argument
  // first; the conversion of their conjunction, a chain that adds one
  // disjunction at a time, meets them in the reverse order.
  const Symbol* and_s = mgr_->get_and_symbol();
  spread_.clear();
  scratch_.clear();
  scratch_.push_back(conj);
  while (!scratch_.empty()) {
    const Term_* t = scratch_.back();
    scratch_.pop_back();
    if (t->get_symbol() == and_s) {
      scratch_.push_back(t->get_child(1));
      scratch_.push_back(t->get_child(0));
    } else {
      spread_.push_back(t);
    }
  }
  cnf_detail::TermBits::Reset unmark{spread_seen_, spread_};
  for (std::size_t i = spread_.size(); i-- > 0;) {
    const Term_* c = spread_[i];
    if (spread_seen_.get(c)) {
      continue;
    }
    spread_seen_.set(c, true);
    if (!helper_.is_clause_disjunct(c, clause_cache_)) {
      // Not a clause with the guard: the disjunction is made as a term
      // and converted as one.
      const Term_* d = mgr_->make_or(guard, c);
      if (d == mgr_->get_true_term()) {
        continue;
      }
      if (helper_.check_clause(d, clause_cache_)) {
        handle_clause(d, d->get_symbol() == mgr_->get_not_symbol());
      } else {
        make_cnf(d);
      }
      continue;
    }
    // The disjunction as the term manager would build it: the standard
    // simplifier puts the older argument first. The later one's literals
    // come first.
    const bool ordered = mgr_->simplify_enabled() && mgr_->get_simplifier();
    const bool guard_first = !ordered || guard->get_id() < c->get_id();
    sink_->begin_clause(true);
    scratch_.clear();
    polarities_.clear();
    scratch_.push_back(guard_first ? guard : c);
    scratch_.push_back(guard_first ? c : guard);
    polarities_.push_back(false);
    polarities_.push_back(false);
    write_disjuncts();
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::pop_trail(std::vector<const Term_*>& trail, cnf_detail::TermBits& bits) {
  while (!trail.empty()) {
    const Term_* t = trail.back();
    trail.pop_back();
    if (!t) {
      break;
    }
    bits.set(t, false);
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::pop_backtrack_point() {
  pop_trail(seen_trail_, seen_);
  pop_trail(clause_trail_, clause_seen_);
  while (!parents_trail_.empty()) {
    const Term_* f = parents_trail_.back();
    parents_trail_.pop_back();
    if (!f) {
      break;
    }
    helper_.find_parents(f, parents_, false);
  }
}

}  // namespace zolt

#endif
