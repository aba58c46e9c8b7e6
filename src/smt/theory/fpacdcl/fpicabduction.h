#ifndef ZOLT_FPACDCL_FPICABDUCTION_H
#define ZOLT_FPACDCL_FPICABDUCTION_H

// Explanations of bound elements for the conflict analysis of the interval
// search: the trail bounds of a constraint's variables, weakened either
// syntactically (the negated literals of a learned clause) or by a search
// that drops and relaxes bounds while the propagation engine still finds the
// conflict.

#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"
#include "smt/theory/fpacdcl/fpicp.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <cstdint>
#include <vector>

namespace zolt::fp {

class FpIntervalAbductionManager {
 public:
  struct stats {
    uint64_t calls = 0;
    uint64_t search_attempts = 0;
    uint64_t search_generalizations = 0;
    uint64_t syntactic_generalizations = 0;
    double time = 0;
  };

  FpIntervalAbductionManager(Logger* logger, FpIntervalDomain& domain, int gen_level, bool generalize_in_proofs,
                             bool cheap, int single_limit, bool unfair);
  ~FpIntervalAbductionManager();
  FpIntervalAbductionManager(const FpIntervalAbductionManager&) = delete;
  FpIntervalAbductionManager& operator=(const FpIntervalAbductionManager&) = delete;

  void set_stats(stats& s) { stats_ptr = &s; }
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) { icp.set_rounding_value(rm, mode); }

  // Appends to out bounds that hold on the trail and, with c, imply e (for
  // the domain's bottom: contradict c). out is never cleared.
  void abduce(FpIntervalChoiceHeuristic& h, FpBoundsTrail& trail, std::size_t position, const FpBoundElement* const& e,
              const FpConstraint* c, bool in_proof, std::vector<const FpBoundElement*>& out);

  // The leaf terms of a literal's atom (cached), or the terms of a clause.
  const hsh::HashSet<const Term_*>& get_dependencies(const FpConstraint* c);
  // The bounds of all frames and the negated element conflict with the
  // constraint.
  bool debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& ve);

  // Bounds of a trial not undone yet: none between calls.
  std::size_t pending_undo() const { return undo_log.size(); }

  stats* stats_ptr;
  FpValueElement work;

 private:
  // Pushes and undoes the bounds of one trial, whatever way it ends.
  class Trial {
   public:
    Trial(FpIntervalAbductionManager& m, FpValueElement& ve);
    ~Trial();
    Trial(const Trial&) = delete;
    Trial& operator=(const Trial&) = delete;

   private:
    FpIntervalAbductionManager& m_;
    FpValueElement& ve_;
  };

  void generalize(FpIntervalChoiceHeuristic& h, bool in_proof);
  void generalize_syntactically();
  void generalize_with_search(FpIntervalChoiceHeuristic& h, bool in_proof);
  void try_relaxing(FpValueElement& ve, std::vector<FpIntervalSearchFrame>& frames, std::size_t k);
  void push_bound(FpValueElement& ve, const FpBoundElement& b);
  void undo_trial(FpValueElement& ve);
  bool conflicts(FpValueElement& ve);
  bool is_variable(const Term_* t) const;
  IEEEFloat::format format_of(const Term_* t) const;
  FpValueInterval full_range(const Term_* t) const;
  // The negation of a bound: t >= v becomes t <= (the value below v).
  static FpBoundElement negation(const FpBoundElement& b);

  Logger* logger;
  FpIntervalDomain& domain;
  TermManager* mgr;
  int gen_level;
  bool generalize_in_proofs;
  int max_passes;
  bool cheap;
  int single_limit;
  bool unfair;
  FpIcp icp;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> dep_cache;
  hsh::HashSet<const Term_*> bound_deps;
  const FpConstraint* constraint;
  const FpBoundElement* element;
  std::vector<const Term_*> undo_log;
  stats own_stats;
};

}  // namespace zolt::fp

#endif
