// The invariant reducer: three phases, each on a fresh IC3 solver with the
// clauses switched by labels, and the unsatisfiable cores they rest on,
// trimmed or made minimal.

#include "ic3/front/invreduce.h"

#include "ic3/core/ic3solver.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "smt/terms/utils/logger.h"

#include <memory>

namespace zolt::ic3 {

namespace {

// Replaces the core by a smaller one of the solver's last unsatisfiable
// answer: minimal in exact mode, else trimmed until it stops shrinking.
void mus(IC3SatSolver* solver, hsh::HashSet<TheoryLit>& core, bool exact) {
  // The core holds the negations of the assumptions that clashed, so each literal is flipped with
  // tlit_neg before it is assumed again.
  core.clear();
  solver->get_unsat_core(core);
  if (core.size() == 1) {
    return;
  }
  std::vector<TheoryLit> as;
  if (exact) {
    // A literal enters this set once the rest of the core is satisfiable without it. That stays
    // true as the core shrinks, because dropping further assumptions cannot make the query
    // unsatisfiable, so the set survives restarts.
    hsh::HashSet<TheoryLit> necessary;
    bool restart = true;
    while (restart) {
      restart = false;
      const std::vector<TheoryLit> elems(core.begin(), core.end());
      for (TheoryLit c : elems) {
        if (necessary.count(c) != 0) {
          continue;
        }
        as.clear();
        for (TheoryLit d : elems) {
          if (d != c) {
            as.push_back(tlit_neg(d));
          }
        }
        if (!solver->solve(as)) {
          core.clear();
          solver->get_unsat_core(core);
          // elems still lists the old core, so the scan starts over on the new one, which lacks at
          // least c.
          restart = true;
          break;
        }
        necessary.insert(c);
      }
    }
    return;
  }
  while (true) {
    as.clear();
    for (TheoryLit d : core) {
      as.push_back(tlit_neg(d));
    }
    solver->solve(as);
    core.clear();
    solver->get_unsat_core(core);
    // A core as large as its assumptions dropped nothing. Otherwise the size fell, so the loop
    // must end.
    if (core.size() == as.size()) {
      return;
    }
  }
}

}  // namespace

InvariantReducer::InvariantReducer(ModelManager* model, OptionsManager* options, Logger* logger)
    : model_(model), options_(options), logger_(logger), factory_(IC3SolverFactory::get(*options)) {}

// The caller owns the solver; each phase holds it in a unique_ptr, so labels and clauses of one
// phase do not reach the next.
IC3SatSolver* InvariantReducer::new_solver() { return factory_->new_satsolver(model_, options_, true, false); }

bool InvariantReducer::exact() const { return options_->ic3core().reduce_inv > 1; }

// Clauses go to the solver as formulas: a literal of an invariant may be
// a whole formula (k-induction gives the property itself), and a clause
// of the solver takes its atoms as opaque Boolean variables.
const Term_* InvariantReducer::clause_term(const Cube& clause) {
  TermManager* tm = model_->term_manager();
  // False is neutral for the disjunction, so an empty clause becomes false.
  const Term_* t = tm->get_false_term();
  for (TheoryLit l : clause) {
    t = tm->make_or(t, tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l));
  }
  return t;
}

// With three labels of which one is false, the sorted negations are 1,0,0: the second output is 0
// and the constraint holds. With two false they are 1,1,0 and it fails. Fewer than two labels have
// no second output and need no constraint.
const Term_* InvariantReducer::at_most_one_false(TermManager* tm, const std::vector<const Term_*>& labels) {
  if (labels.size() < 2) {
    return tm->get_true_term();
  }
  std::vector<const Term_*> dropped;
  for (const Term_* l : labels) {
    dropped.push_back(tm->make_not(l));
  }
  std::vector<const Term_*> sorted;
  CardManager card{tm, &dropped, false};
  card.make_sorting(tm, dropped, sorted);
  return tm->make_not(sorted[1]);
}

// Asserts the negated property and assumes every clause through its label. A model is a state
// where all clauses hold and the property fails; otherwise the labels in the core name the clauses
// that suffice. Indices are added to out, which is not cleared first.
bool InvariantReducer::initial(int prop, const CubeList& clauses, IndexSet& out) {
  std::unique_ptr<IC3SatSolver> solver(new_solver());
  TermManager* tm = model_->term_manager();
  solver->add_formula(tm->make_not(model_->properties()[static_cast<std::size_t>(prop)].formula), tlit_Undef);
  std::vector<TheoryLit> labels;
  for (const Cube& c : clauses) {
    const TheoryLit l = mk_tlit(solver->new_var());
    solver->add_formula(clause_term(c), l);
    labels.push_back(l);
  }
  if (solver->solve(labels)) {
    return false;
  }
  hsh::HashSet<TheoryLit> core;
  mus(solver.get(), core, exact());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (core.count(tlit_neg(labels[i])) != 0) {
      out.insert(i);
    }
  }
  return true;
}

bool InvariantReducer::nec(const CubeList& clauses, const IndexSet& in, IndexSet& out) {
  std::unique_ptr<IC3SatSolver> solver(new_solver());
  TermManager* tm = model_->term_manager();
  std::vector<const Term_*> labels;
  std::vector<uint64_t> labelled;
  for (std::size_t j = 0; j < clauses.size(); ++j) {
    if (in.count(j) != 0) {
      solver->add_formula(clause_term(clauses[j]), tlit_Undef);
    } else {
      const Term_* l = solver->new_var();
      // An equivalence, not just an implication: a label that is false in a model then proves its
      // clause false in that state, which the search below relies on.
      solver->add_formula(tm->make_iff(l, clause_term(clauses[j])), tlit_Undef);
      labels.push_back(l);
      labelled.push_back(j);
    }
  }
  // At most one clause outside the set may be false at a time.
  solver->add_formula(at_most_one_false(tm, labels), tlit_Undef);
  solver->add_formula(model_->trans_formula(), tlit_Undef);
  out = in;
  std::vector<uint64_t> work(in.begin(), in.end());
  // Kept across the whole worklist: a clause found necessary for one member stays assumed while
  // the others are tested.
  std::vector<TheoryLit> as;
  while (!work.empty()) {
    const uint64_t i = work.front();
    work.erase(work.begin());
    solver->begin_temp_clauses();
    solver->add_formula(tm->make_not(model_->next(clause_term(clauses[i]))), tlit_Undef);
    while (solver->solve(as)) {
      bool found = false;
      for (std::size_t k = 0; k < labels.size(); ++k) {
        if (solver->get_model_value(mk_tlit(labels[k])) == l_False) {
          // All other clauses hold in this state, yet its successor breaks clause i, so an
          // inductive subset that contains i needs this clause too. Assuming its label rules the
          // model out, so each round uses up one label, and the clause itself is queued for the
          // same test.
          as.push_back(mk_tlit(labels[k]));
          if (out.insert(labelled[k]).second) {
            work.push_back(labelled[k]);
          }
          found = true;
          break;
        }
      }
      if (!found) {
        // Every clause holds and still one of the set fails after a step:
        // no inductive invariant, and the query would come back as is.
        solver->end_temp_clauses();
        return false;
      }
    }
    solver->end_temp_clauses();
  }
  return true;
}

// Grows the set in rounds. With in = {0}, if the core for keeping clause 0 names clause 2, the set
// becomes {0, 2} and the next round tests clause 2 alone. A core that names no new clause ends the
// loop.
bool InvariantReducer::feas(const CubeList& clauses, const IndexSet& in, IndexSet& out) {
  out = in;
  std::vector<uint64_t> work(in.begin(), in.end());
  std::unique_ptr<IC3SatSolver> solver(new_solver());
  TermManager* tm = model_->term_manager();
  solver->add_formula(model_->trans_formula(), tlit_Undef);
  std::vector<TheoryLit> labels(clauses.size(), tlit_Undef);
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    if (out.count(i) != 0) {
      solver->add_formula(clause_term(clauses[i]), tlit_Undef);
    } else {
      labels[i] = mk_tlit(solver->new_var());
      solver->add_formula(clause_term(clauses[i]), labels[i]);
    }
  }
  std::vector<TheoryLit> as;
  hsh::HashSet<TheoryLit> core;
  while (!work.empty()) {
    solver->begin_temp_clauses();
    const Term_* violated = tm->get_false_term();
    // Testing the newest members is enough: the earlier ones were shown to be preserved, and a
    // larger set only strengthens the premise.
    for (uint64_t j : work) {
      violated = tm->make_or(violated, tm->make_not(model_->next(clause_term(clauses[j]))));
    }
    solver->add_formula(violated, tlit_Undef);
    as.clear();
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      if (out.count(i) == 0) {
        as.push_back(labels[i]);
      }
    }
    if (solver->solve(as)) {
      (*logger_)("IC3") << loglevel(4) << "invreduce: unexpected sat result in FEAS" << endlog;
      solver->end_temp_clauses();
      return false;
    }
    // The core must be shrunk while the temporary clauses are active, since the query is
    // unsatisfiable because of them.
    mus(solver.get(), core, exact());
    solver->end_temp_clauses();
    work.clear();
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      if (labels[i] != tlit_Undef && out.count(i) == 0 && core.count(tlit_neg(labels[i])) != 0) {
        out.insert(i);
        // Added after the temporary clauses are closed, this unit clause switches the clause on
        // for all later rounds.
        solver->add_clause(labels[i]);
        work.push_back(i);
      }
    }
  }
  return true;
}

// The phases only add to the set, so the result still contains the core that implies the property.
// Initial states need no query: a subset of the clauses is weaker than the whole list, so it holds
// wherever the list does.
bool InvariantReducer::reduce(int prop, CubeList& clauses) {
  if (model_->properties()[static_cast<std::size_t>(prop)].kind != Property::KIND_INVAR) {
    return false;
  }
  IndexSet n0;
  if (!initial(prop, clauses, n0)) {
    return false;
  }
  Logger& log = *logger_;
  log("IC3") << loglevel(2) << "invreduce: initial N0 size is: " << n0.size() << " / " << clauses.size() << endlog;
  IndexSet n;
  if (!nec(clauses, n0, n)) {
    return false;
  }
  log("IC3") << loglevel(2) << "invreduce: NEC found " << n.size() << " necessary clauses" << endlog;
  // Reuses the storage of n0, whose indices are already contained in n; feas overwrites it.
  IndexSet& f = n0;
  if (!feas(clauses, n, f)) {
    return false;
  }
  log("IC3") << loglevel(2) << "invreduce: FEAS found " << f.size() << " invariant clauses" << endlog;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    if (f.count(i) != 0) {
      if (kept != i) {
        // Compacts in place: keeping {0, 2} of four clauses moves clause 2 to slot 1, and the
        // resize cuts the list to two. The test avoids moving a clause onto itself.
        clauses[kept] = std::move(clauses[i]);
      }
      ++kept;
    }
  }
  clauses.resize(kept);
  return true;
}

}  // namespace zolt::ic3
