// The unsat-core store: labels, proof leaves or an external extractor.

#include "smt/itp/unsatcorestore.h"

#include "kit/Assert.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"

#include <algorithm>
#include <string>

namespace zolt {

namespace {

// Creation number first; clauses made outside the count by length, then by
// literal codes.
bool DimacsClause_lt(const dpll::Clause* a, const dpll::Clause* b) {
  if (a->id() != b->id()) {
    return a->id() < b->id();
  }
  // Equal nonzero numbers compare as equivalent; only clauses with number 0, which sort before all
  // numbered ones, go on to size and literals.
  if (a->id() != 0) {
    return false;
  }
  if (a->size() != b->size()) {
    return a->size() < b->size();
  }
  // The sizes are equal here, so one index is valid for both clauses.
  for (uint32_t i = 0; i < a->size(); ++i) {
    if ((*a)[i] != (*b)[i]) {
      return (*a)[i] < (*b)[i];
    }
  }
  return false;
}

}  // namespace

// The label mode is fixed for the life of the store; without it labels_ and labels_last_ stay
// empty.
UnsatCoreStore::UnsatCoreStore(DpllSolver* solver)
    : solver_(solver), use_labels_(solver->get_config()->owner->unsat_core_generation == 3) {}

UnsatCoreStore::~UnsatCoreStore() {
  for (auto& entry : clause_formula_) {
    dpll::Clause_release(entry.first);
  }
}

// The label and proof computations only insert into core_, so it has to be empty whenever
// core_valid_ is false. trivial_index_ is not touched; pop_backtrack_point resets it itself.
void UnsatCoreStore::invalidate() {
  core_valid_ = false;
  core_.clear();
}

// The formula is pushed first because set_trivial_unsat_core picks the newest formula on the
// stack. With labels, formulas_, labels_ and labels_last_ grow together, so one index names the
// same entry in all three.
const Term_* UnsatCoreStore::add_formula(const Term_* f, bool last) {
  formulas_.push_back(f);
  last_guard_ = nullptr;
  TermManager* mgr = solver_->get_term_manager();
  if (!core_valid_ && f == mgr->get_false_term()) {
    set_trivial_unsat_core();
  }
  if (!use_labels_) {
    return f;
  }
  // ".{uclbl}N", N the number of label entries, markers included; a name
  // freed by a pop comes back as the same constant, and a name the user
  // declared is left to the user.
  const std::size_t index = labels_.size();
  if (index >= label_terms_.size()) {
    label_terms_.resize(index + 1, nullptr);
  }
  if (!label_terms_[index]) {
    label_terms_[index] =
        label_symbols_.get_constant(mgr, std::string(".{uclbl}").append(std::to_string(index)), mgr->get_bool_type());
  }
  const Term_* label = label_terms_[index];
  int v = -1;
  solver_->make_proxy(label, &v);
  // The stored literal is the negated label. For label L the solver gets "not L or f", labels_
  // holds not L, and get_assumptions negates it back to L, which puts f in force.
  labels_.push_back(dpll::mk_lit(v, true));
  labels_last_.push_back(last);
  last_guard_ = mgr->make_not(label);
  return mgr->make_or(last_guard_, f);
}

void UnsatCoreStore::add_clause(dpll::Clause* c) {
  // With labels the core is read from the final conflict, so clauses need no tracking. The empty
  // test also protects the back() below.
  if (use_labels_ || formulas_.empty()) {
    return;
  }
  c->inc_ref();
  // The clause is credited to the newest entry, so the clauses of a formula have to arrive before
  // the next add_formula.
  const Term_* f = formulas_.back();
  auto it = clause_formula_.find(c);
  if (it != clause_formula_.end()) {
    it->second = f;
  } else {
    clause_formula_[c] = f;
  }
  formula_clauses_[f].insert(c);
}

// Appends to out without clearing it and skips the lit_Undef entries of backtrack points.
void UnsatCoreStore::get_assumptions(std::vector<dpll::Lit>& out) const {
  TELD_ASSERT(labels_last_.size() == labels_.size());
  // The label itself: its formula is then in force.
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (labels_[i] != dpll::lit_Undef && !labels_last_[i]) {
      out.push_back(dpll::neg(labels_[i]));
    }
  }
  // The second pass puts the formulas marked last at the end: with marks false, true, false the
  // entries come out in the order 0, 2, 1.
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    if (labels_[i] != dpll::lit_Undef && labels_last_[i]) {
      out.push_back(dpll::neg(labels_[i]));
    }
  }
}

// A null formula marks the point. The label vectors get a dummy entry too, so that their indexes
// still match formulas_.
void UnsatCoreStore::push_backtrack_point() {
  formulas_.push_back(nullptr);
  if (use_labels_) {
    labels_.push_back(dpll::lit_Undef);
    labels_last_.push_back(false);
  }
}

void UnsatCoreStore::pop_backtrack_point() {
  // A trivial core rests on one formula and stays valid while that formula is on the stack; a
  // computed core is dropped at every pop.
  if (trivial_index_ < 0) {
    invalidate();
  }
  while (!formulas_.empty()) {
    const Term_* f = formulas_.back();
    if (f) {
      auto it = formula_clauses_.find(f);
      if (it != formula_clauses_.end()) {
        for (dpll::Clause* c : it->second) {
          // A clause is released only if its map entry was still there to erase.
          if (clause_formula_.erase(c)) {
            dpll::Clause_release(c);
          }
        }
        formula_clauses_.erase(f);
      }
      // The size less one is the index of the entry about to go: with five entries left, a
      // trivial_index_ of 4 names this one, and the trivial core goes with it.
      if (static_cast<int>(formulas_.size()) - 1 == trivial_index_) {
        invalidate();
        trivial_index_ = -1;
      }
    }
    formulas_.pop_back();
    if (use_labels_) {
      labels_.pop_back();
      labels_last_.pop_back();
    }
    // The marker is removed as well before the loop stops. With no marker on the stack, the loop
    // empties it.
    if (!f) {
      break;
    }
  }
}

// The first trivial core is kept until its formula is popped. The scan runs backwards over
// markers: for f, null, g, null it chooses index 2, the formula g. With no formula on the stack
// nothing changes.
void UnsatCoreStore::set_trivial_unsat_core() {
  if (trivial_index_ >= 0) {
    return;
  }
  for (std::size_t i = formulas_.size(); i-- > 0;) {
    if (formulas_[i]) {
      trivial_index_ = static_cast<int>(i);
      core_valid_ = true;
      core_.clear();
      core_.insert(formulas_[i]);
      return;
    }
  }
}

// May throw when no core can be computed. The call in end() then finds the core valid and does
// nothing, so both iterators belong to the same set; a later pop can invalidate them.
UnsatCoreStore::iterator UnsatCoreStore::begin() {
  compute();
  return core_.begin();
}

UnsatCoreStore::iterator UnsatCoreStore::end() {
  compute();
  return core_.end();
}

void UnsatCoreStore::compute() {
  if (core_valid_) {
    return;
  }
  // A computation that fails leaves the core out of date, so that the
  // next request computes it again.
  try {
    // Labels take precedence: an external extractor is used only when the store runs without them.
    if (use_labels_) {
      compute_from_labels();
    } else if (external_) {
      compute_external();
    } else {
      compute_from_proof();
    }
  } catch (...) {
    invalidate();
    throw;
  }
}

void UnsatCoreStore::compute_from_labels() {
  hsh::HashSet<dpll::Lit> conflict;
  for (dpll::Lit l : solver_->get_final_conflict()) {
    conflict.insert(l);
  }
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // labels_ already holds the negated form in which an assumption appears in the final conflict,
    // so the literals are compared directly. A match at index i selects formulas_[i].
    if (labels_[i] != dpll::lit_Undef && conflict.count(labels_[i])) {
      core_.insert(formulas_[i]);
    }
  }
  core_valid_ = true;
}

void UnsatCoreStore::compute_from_proof() {
  proof::Proof* root = solver_->get_unsat_proof();
  if (!root) {
    throw error("no unsatisfiability proof, impossible to compute unsat core");
  }
  // Holds references on the proof and the collected clauses until this method returns.
  CNFUnsatCoreStore leaves(root);
  for (dpll::Clause* c : leaves) {
    auto it = clause_formula_.find(c);
    // A leaf clause with no recorded formula adds nothing, and several leaves of one formula add
    // it once.
    if (it != clause_formula_.end()) {
      core_.insert(it->second);
    }
  }
  core_valid_ = true;
}

// Returns one reference per entry, so a clause collected twice is released twice.
CNFUnsatCoreStore::~CNFUnsatCoreStore() {
  for (std::size_t i = clauses_.size(); i-- > 0;) {
    dpll::Clause_release(clauses_[i]);
  }
}

// Appends to clauses_ without clearing it; begin() and end() test computed_ so that they run it
// once. A direct caller must not repeat it.
void CNFUnsatCoreStore::compute() {
  // Depth first over resolution chains down to the clause hypotheses;
  // theory lemmas and other leaves are skipped.
  hsh::HashSet<const proof::Proof*> visited;
  std::vector<proof::Proof*> stack{proof_.get()};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    if (!p || !visited.insert(p).second) {
      continue;
    }
    // A chain contributes its start proof and the second member of each step. The explicit stack
    // keeps deep proofs off the call stack.
    if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p)) {
      stack.push_back(chain->start());
      for (const auto& step : chain->steps()) {
        stack.push_back(step.second);
      }
    } else if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(p)) {
      clauses_.push_back(hyp->clause());
      hyp->clause()->inc_ref();
    }
  }
  computed_ = true;
}

// Variables count from 0 here but from 1 in DIMACS, where 0 has no sign and ends a clause.
// Variable 0 positive and variable 4 negated give 1 and -5, sorted as -5, 1. Literals of excluded
// variables are dropped, so the result can be empty.
void UnsatCoreStore::clause_to_dimacs(const dpll::Clause* c, const hsh::HashSet<int>& excluded, std::vector<int>& out) {
  out.clear();
  out.reserve(c->size());
  for (dpll::Lit l : *c) {
    const int v = dpll::var(l);
    if (!excluded.count(v)) {
      out.push_back(dpll::sign(l) ? -(v + 1) : v + 1);
    }
  }
  std::sort(out.begin(), out.end());
}

void UnsatCoreStore::compute_external() {
  std::vector<int> points;
  solver_->get_backtrack_points(points);
  hsh::HashSet<int> excluded;
  for (int v : points) {
    excluded.insert(v);
  }
  std::vector<dpll::Clause*> sorted;
  for (auto& entry : clause_formula_) {
    sorted.push_back(entry.first);
  }
  // The map is a hash table; sorting keeps its iteration order out of the clause and group
  // numbering.
  std::sort(sorted.begin(), sorted.end(), DimacsClause_lt);
  std::vector<std::vector<int>> clauses;
  std::vector<int> groups;
  hsh::HashMap<const Term_*, int> group_of;
  // The null at index 0 reserves group 0, so a group number is directly the index of its formula.
  std::vector<const Term_*> group_formula{nullptr};
  std::vector<int> dimacs;
  for (dpll::Clause* c : sorted) {
    clause_to_dimacs(c, excluded, dimacs);
    clauses.push_back(dimacs);
    const Term_* f = clause_formula_.find(c)->second;
    auto it = group_of.find(f);
    // Groups are numbered at first sight: clauses of f, g, f get 1, 2, 1, and group_formula
    // becomes null, f, g.
    if (it == group_of.end()) {
      group_of[f] = static_cast<int>(group_formula.size());
      group_formula.push_back(f);
    }
    groups.push_back(group_of.find(f)->second);
  }
  // Theory lemmas come from no asserted formula and so go into group 0.
  for (const dpll::Clause* c : solver_->get_stored_tlemmas()) {
    clause_to_dimacs(c, excluded, dimacs);
    clauses.push_back(dimacs);
    groups.push_back(0);
  }
  std::vector<int> result;
  if (!(*external_)(clauses, groups, result)) {
    throw error("failure in computing unsat core with external extractor");
  }
  core_.clear();
  for (int g : result) {
    // Group 0 and numbers past the last group name no formula: the
    // answer cannot be trusted as a core.
    if (g <= 0 || static_cast<std::size_t>(g) >= group_formula.size()) {
      throw error("failure in computing unsat core with external extractor");
    }
    core_.insert(group_formula[static_cast<std::size_t>(g)]);
  }
  // Set only after every group was accepted; when a bad one throws midway, compute() clears the
  // part already inserted.
  core_valid_ = true;
}

}  // namespace zolt
