#ifndef ZOLT_FPACDCL_FPICHEURISTICS_H
#define ZOLT_FPACDCL_FPICHEURISTICS_H

// The decision heuristic of the interval search (which bound splits which
// term next) and the choice heuristic of conflict generalisation (one search
// frame per trail bound, with the values the bound may be relaxed to).

#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/ieeefloat.h"
#include "smt/theory/fpacdcl/fpdecdepmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zolt::fp {

// One bound of the trail during generalisation: its literal (term, bit 0 the
// lower direction), its current value and the values it may be relaxed to,
// nearest at the back of limits.
struct FpIntervalSearchFrame {
  FpIntervalSearchFrame() : lit(tlit_Undef), budget(0) {}
  FpIntervalSearchFrame(bool lower, const Term_* t, const IEEEFloat& v);

  bool is_lower() const { return (lit & 1u) != 0; }
  const Term_* get_term() const { return tlit_atom(lit); }

  void set_max_limit(const IEEEFloat& v) { max_limit = v; }
  // NaN for a lower bound, +infinity for an upper one: no limit at all.
  void set_max_limit_inf();
  // The farthest limit is no limit: the bound may be dropped.
  bool max_limit_inf() const;
  void push_limit(int level, const IEEEFloat& v);
  // Makes each level carry the value the bound had before its push there.
  void fix_limits();
  // As a bound element.
  FpBoundElement as_element() const { return FpBoundElement(get_term(), is_lower(), value); }
  std::string to_str() const;

  TheoryLit lit;
  IEEEFloat value;
  IEEEFloat max_limit;
  std::deque<std::pair<int, IEEEFloat>> limits;
  int budget;
};

class FpIntervalDecisionHeuristic {
 public:
  FpIntervalDecisionHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail, FpDecDepManager& deps);

  // A new element of the domain's pool, or &domain.top when every term has
  // a single value.
  const FpBoundElement* decide();
  bool singleton(const Term_* t);
  IEEEFloat pick_mid_point(const Term_* t);
  // The heuristic's own generator: runs repeat exactly.
  uint32_t next_random();

  FpIntervalDomain& domain;
  FpBoundsTrail& trail;
  FpDecDepManager& dep_manager;
  uint64_t rand_state;
  std::vector<const Term_*> candidates;
  TheoryLit last_lit;
  IEEEFloat last_value;

 private:
  const FpBoundElement* make(const Term_* t, bool lower, const IEEEFloat& v);
};

class FpIntervalChoiceHeuristic {
 public:
  FpIntervalChoiceHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail);

  // One frame per bound literal of the trail whose term has an interval in
  // element; valid until the next call.
  std::vector<FpIntervalSearchFrame>& get_search_candidates(FpValueElement& element);

  FpIntervalDomain& domain;
  FpBoundsTrail& trail;
  uint64_t root_size;
  std::vector<FpIntervalSearchFrame> frames;
  hsh::HashMap<TheoryLit, FpIntervalSearchFrame> frame_map;
  hsh::HashSet<TheoryLit> root_lits;
};

}  // namespace zolt::fp

#endif
