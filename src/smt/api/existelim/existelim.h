// Quantifier elimination over linear arithmetic and Booleans: the driver
// that encodes a formula and eliminates a list of constants from it, by
// all-SAT enumeration of projected model cubes or by virtual term
// substitution, and the small classes the driver uses.
#ifndef ZOLT_EXISTELIM_EXISTELIM_H
#define ZOLT_EXISTELIM_EXISTELIM_H

#include "smt/api/existelim/fmelim.h"
#include "smt/api/existelim/simplifiers.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/varscollector.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zolt::existelim {

enum ExistElimAlgorithm { ALLSAT_FM = 0, VTS = 1 };

struct ExistElimOptions {
  ExistElimOptions() = default;

  bool toplevel_propagation = true;
  bool bool_simplification = false;
  bool remove_redundant_constraints = false;
  int32_t unused = 0;
  bool allsat_minimize_model = true;
  // 0 or negative: no limit.
  int32_t max_models = 0;
  bool split_equalities = true;
};

// The all-SAT hook: each model cube is projected, the projection joined to
// the result, and the projected cube queued as a blocking clause.
class ExistElimCallback : public AllSatModelFoundHook {
 public:
  ExistElimCallback(TermManager* mgr, Logger* logger, Projection& projection, BoolSimplifier* simplifier,
                    int32_t max_models);

  bool operator()(const std::vector<TheoryLit>& cube) const override;
  bool has_new_clauses() const override;
  void get_new_clause(std::vector<TheoryLit>& clause) const override;

  const Term_* get_result() const { return result; }
  int32_t get_num_models() const { return num_models; }

  // Developer's aid: writes the cube and its projection as SMT-LIB 2 text
  // to "proj_model_N.txt" inside dir. The directory is created here and
  // must not exist yet, so that nothing already there is overwritten.
  void dump_proj(const std::string& dir, const std::vector<TheoryLit>& cube, const Term_* projected) const;

 protected:
  TermManager* term_manager;
  Logger* logger;
  mutable const Term_* result;
  Projection& projection;
  BoolSimplifier* bool_simplifier;
  int32_t max_models;
  mutable int32_t num_models = 0;
  mutable std::deque<std::vector<TheoryLit>> pending_clauses;
};

// Collects, for every equality over rationals or integers that may occur
// negatively, the clause that splits its negation into two strict bounds.
class EqSplitter {
 public:
  EqSplitter(TermManager* mgr, PolarityChecker* checker) : term_manager(mgr), polarity_checker(checker) {}
  int visit(const Term_* t, bool pre);
  const std::vector<const Term_*>& get_result() const { return clauses; }
  bool occurs_negatively(const Term_* t);

 private:
  TermManager* term_manager;
  PolarityChecker* polarity_checker;
  std::vector<const Term_*> clauses;
};

// Gathers the uninterpreted constants of a formula into a set.
using VarsCollector = ConstantsCollector<hsh::HashSet<const Term_*>>;

const Term_* exist_elim(TermManager* mgr, Logger* logger, const Term_* formula, std::vector<const Term_*> vars,
                        int algorithm, ExistElimOptions options);
const Term_* exist_elim_model(TermManager* mgr, Logger* logger, const Term_* formula, std::vector<const Term_*>& vars,
                              const hsh::HashMap<const Term_*, const Term_*>& model);

}  // namespace zolt::existelim

#endif
