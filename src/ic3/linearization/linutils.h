#ifndef ZOLT_IC3_LINUTILS_H
#define ZOLT_IC3_LINUTILS_H

// Helpers of the linearisation in the IC3 engine: queries for variables
// and function applications in a term, and the two reducers that shrink
// the lemmas and the Boolean assignment of a refuted counterexample to
// what an unsatisfiable core needs.

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <memory>
#include <string>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class OptionsManager;
class Unroller;

// Whether a variable of symbol v occurs in t.
bool contains_var(TermManager* tm, const Term_* t, const Symbol* v);
// Whether an application of the function f occurs in t.
bool contains_fun(TermManager* tm, const Term_* t, const Symbol* f);
// The applications of f in t, each once, oldest term first.
std::vector<const Term_*> get_fterms(TermManager* tm, const Term_* t, const Symbol* f);

// Labels name positions in a check; the same position keeps its label
// across calls, unless a formula of a later call speaks of a constant of
// that very name, which would otherwise be taken for the label.
class AssumptionLabels {
 public:
  explicit AssumptionLabels(std::string prefix) : prefix_(std::move(prefix)) {}
  // The label of position i in tm; avoid lists the constants of the
  // formulas of the current call that the label must not be.
  const Term_* get(TermManager* tm, std::size_t i, const hsh::HashSet<const Term_*>* avoid = nullptr);

 private:
  std::string prefix_;
  std::vector<const Term_*> labels_;
};

// Keeps the initial and transition axioms that refute phi on an unrolling
// of k steps.
class AxiomsReducer {
 public:
  AxiomsReducer(Logger* logger, OptionsManager* options, TermManager* tm, Unroller* unroller);
  ~AxiomsReducer();
  AxiomsReducer(const AxiomsReducer&) = delete;
  AxiomsReducer& operator=(const AxiomsReducer&) = delete;

  // Appends the axioms of an unsatisfiable core to out_init and out_trans
  // (not emptied first); throws when phi and all axioms are satisfiable.
  void operator()(const Term_* phi, std::size_t k, const std::vector<const Term_*>& init_axioms,
                  const std::vector<const Term_*>& trans_axioms, std::vector<const Term_*>& out_init,
                  std::vector<const Term_*>& out_trans);
  const Term_* create_assumption_label(std::size_t i) { return labels_.get(tm, i); }
  // The test the reducer's solver polls, so that a caller can stop it.
  void set_termination_test(const TerminationTest* t) { stop_ = t; }

 private:
  Logger* logger;
  TermManager* tm;
  OptionsManager* options;
  Unroller* unroller;
  Configuration config_;
  std::unique_ptr<zolt::Environment> env;
  const TerminationTest* stop_ = nullptr;
  AssumptionLabels labels_{".lm"};
};

// Keeps the literals of an assignment that imply phi.
class AssignmentReducer {
 public:
  AssignmentReducer(Logger* logger, OptionsManager* options, const TermManager* tm);
  ~AssignmentReducer();
  AssignmentReducer(const AssignmentReducer&) = delete;
  AssignmentReducer& operator=(const AssignmentReducer&) = delete;

  // Appends to out, in the given order, the literals of assignment that an
  // unsatisfiable core of (not phi) with them needs; throws when the
  // assignment does not imply phi.
  void operator()(const Term_* phi, const std::vector<const Term_*>& assignment, std::vector<const Term_*>& out);
  // A label in the reducer's own term manager (made on the first call).
  const Term_* create_assumption_label(std::size_t i);
  void set_termination_test(const TerminationTest* t) { stop_ = t; }

 private:
  void make_env();

  Logger* logger;
  OptionsManager* options;
  const TermManager* tm;
  Configuration config_;
  std::unique_ptr<zolt::Environment> env;
  const TerminationTest* stop_ = nullptr;
  AssumptionLabels labels_{".am"};
};

}  // namespace zolt::ic3

#endif
