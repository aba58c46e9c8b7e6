// Fourier-Motzkin projection of model cubes: equalities are substituted
// away, the remaining variables to eliminate are combined out pairwise, and
// a simplex pass drops the constraints that the others imply.
#ifndef ZOLT_EXISTELIM_FMELIM_H
#define ZOLT_EXISTELIM_FMELIM_H

#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/la/termmapper.h"

#include <cstdint>
#include <vector>

namespace zolt::existelim {

// The projection of one model cube onto the kept variables.
class Projection {
 public:
  virtual ~Projection() = default;
  virtual void operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& result) = 0;
};

class FMElim : public Projection {
 public:
  FMElim(TermManager* term_manager, Logger* logger, const Term_* formula, const std::vector<const Term_*>& vars,
         bool keep_disequalities, bool split_equalities);
  ~FMElim() override;
  FMElim(const FMElim&) = delete;
  FMElim& operator=(const FMElim&) = delete;

  void set_termination_test(const TerminationTest* test) { termination_test = test; }
  // An empty result stands for true; a cube found unsatisfiable projects
  // to the single literal false.
  void operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& result) override;

  // Pieces of the projection, open to tests.
  la::LinearTerm* get_linear(int index);
  const Term_* get_term(const la::LinearTerm* lt, bool flag);
  static QNumber get_coeff(int var, const la::LinearTerm* lt);
  void delete_linear(la::LinearTerm* lt);
  bool all_vars_to_eliminate(TheoryLit lit) const;
  bool has_vars_to_eliminate(TheoryLit lit);
  void uf_init() { uf_parent.clear(); }
  int uf_find(int a);
  void uf_union(int a, int b);
  std::vector<bool> minimize_model(const std::vector<TheoryLit>& cube);
  bool get_eq_subst(std::vector<la::LinearTerm*>& equalities, hsh::HashMap<int, la::LinearTerm>& definitions);
  static void eq_substitute_var(la::LinearTerm& lt, int var, const la::LinearTerm& definition);
  la::LinearTerm* substitute(la::LinearTerm* lt, const hsh::HashMap<int, la::LinearTerm>& definitions);
  bool should_keep_eq_subst(const hsh::HashMap<int, la::LinearTerm>& definitions, int pivot,
                            const la::LinearTerm& definition, TheoryLit& lit);
  la::LinearTerm* elim_var(int var, const la::LinearTerm* lt1, const la::LinearTerm* lt2);
  la::LinearTermMapper& get_mapper() { return mapper; }
  bool is_elim_var(int v) const { return elim_vars.count(v) != 0; }

  using ConstraintList = std::vector<la::LinearTerm*>;
  using Occurrences = hsh::HashMap<int32_t, ConstraintList>;
  using Retired = hsh::HashSet<la::LinearTerm*>;

  // Order of the heap of variables to eliminate: the top has the fewest
  // live constraints, then the smallest index.
  struct VarPriority {
    Occurrences& occurrences;
    Retired& retired;
    std::size_t getsize(const ConstraintList& list) const;
    bool operator()(int a, int b) const;
  };
  // Order of the heap of equalities: fewest variables first.
  struct LinearEq_lt {
    bool operator()(const la::LinearTerm* a, const la::LinearTerm* b) const;
  };
  // Ascending order of the final constraints.
  struct LinearTerm_lt {
    bool operator()(const la::LinearTerm* a, const la::LinearTerm* b) const;
  };

  la::Solver* current_solver = nullptr;
  uint64_t last_pivot_count = 0;

 private:
  la::LinearTerm* new_owned();

  TermManager* term_manager;
  Logger* logger;
  la::LinearTermMapper mapper;
  hsh::HashSet<int32_t> elim_vars;
  Occurrences occurrences;
  hsh::HashSet<la::LinearTerm*> owned_terms;
  hsh::HashMap<int32_t, la::LinearTerm*> linear_cache;
  hsh::HashMap<la::LinearTerm*, int32_t> cached_ids;
  hsh::HashSet<const Term_*> elim_terms;
  bool keep_disequalities;
  bool split_equalities;
  const TerminationTest* termination_test = nullptr;
  hsh::HashMap<int32_t, int32_t> uf_parent;
  hsh::HashSet<int32_t> kept_seen;
};

}  // namespace zolt::existelim

#endif
