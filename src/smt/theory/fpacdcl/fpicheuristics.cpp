// Decisions of the interval search and the search frames of conflict
// generalisation.

#include "smt/theory/fpacdcl/fpicheuristics.h"

#include "smt/theory/fpacdcl/fpicutils.h"

#include <algorithm>
#include <sstream>

namespace zolt::fp {

namespace {

// The value at which a bound in this direction excludes nothing. NaN lies below -infinity in the
// packed order, so a lower bound opens at NaN and an upper one at +infinity.
IEEEFloat open_end(const IEEEFloat& like, bool lower) {
  IEEEFloat v(like.get_format(), IEEEFloat::ROUND_EVEN);
  if (lower) {
    v.self_nan();
  } else {
    v.self_inf(false);
  }
  return v;
}

}  // namespace

FpIntervalSearchFrame::FpIntervalSearchFrame(bool lower, const Term_* t, const IEEEFloat& v)
    : lit(mk_tlit(t, lower)), value(v), max_limit(open_end(v, lower)), budget(0) {}

void FpIntervalSearchFrame::set_max_limit_inf() { max_limit = open_end(value, is_lower()); }

// Reads the front of limits, which is the farthest value only once fix_limits has put max_limit
// there.
bool FpIntervalSearchFrame::max_limit_inf() const {
  if (limits.empty()) {
    return false;
  }
  const IEEEFloat& v = limits.front().second;
  return is_lower() ? v.is_nan() : (v.is_inf() && !v.get_sign());
}

void FpIntervalSearchFrame::push_limit(int level, const IEEEFloat& v) {
  limits.emplace_front(level, v);
  max_limit = v;
}

// Needs the final max_limit, and must run once per frame. Say x >= 0 is a root bound, x >= 1 came
// at position 5 and x >= 3 at 9: limits go from (5,1), (9,3) to (-1,0), (5,0), (9,1), so undoing
// position 9 relaxes the bound to 1 and undoing 5 relaxes it to 0.
void FpIntervalSearchFrame::fix_limits() {
  limits.emplace_front(-1, max_limit);
  // Each value moves one place back: undoing the push at a level leaves the
  // value of the push before it.
  for (std::size_t i = limits.size(); i-- > 1;) {
    limits[i].second = limits[i - 1].second;
  }
}

std::string FpIntervalSearchFrame::to_str() const {
  std::ostringstream out;
  out << "S[" << as_element().to_str();
  if (!limits.empty()) {
    out << ", " << limits.back().second.to_str() << ", " << limits.back().first;
  }
  out << ", " << limits.size() << ", " << budget << "]";
  return out.str();
}

FpIntervalDecisionHeuristic::FpIntervalDecisionHeuristic(FpIntervalDomain& d, FpBoundsTrail& t, FpDecDepManager& m)
    : domain(d), trail(t), dep_manager(m), rand_state(42), last_lit(tlit_Undef) {}

uint32_t FpIntervalDecisionHeuristic::next_random() {
  rand_state = (rand_state * 0x5DEECE66DULL + 0xBULL) & 0xFFFDFFFFFFFFFFFFULL;
  return static_cast<uint32_t>(rand_state >> 16);
}

bool FpIntervalDecisionHeuristic::singleton(const Term_* t) { return trail.get_interval(t).singleton(); }

IEEEFloat FpIntervalDecisionHeuristic::pick_mid_point(const Term_* t) {
  const FpValueInterval& i = trail.get_interval(t);
  return utils::pick_mid_avg(i.low(), i.high());
}

const FpBoundElement* FpIntervalDecisionHeuristic::make(const Term_* t, bool lower, const IEEEFloat& v) {
  const FpBoundElement* e = domain.new_element(t, lower, v);
  last_lit = mk_tlit(t, lower);
  last_value = v;
  return e;
}

// Tries the splits in a fixed order over all candidates: rule out NaN, then the infinities, then
// mixed signs, and only then bisect. Each call returns a single bound, so a later stage is reached
// only when no candidate needs an earlier one.
const FpBoundElement* FpIntervalDecisionHeuristic::decide() {
  candidates.clear();
  const std::vector<const Term_*>& order = dep_manager.order;
  const std::size_t split = std::min(dep_manager.split, order.size());
  for (std::size_t i = 0; i < split; ++i) {
    if (!singleton(order[i])) {
      candidates.push_back(order[i]);
    }
  }
  // Terms from split onwards are considered only when all those before it have a single value.
  if (candidates.empty()) {
    for (std::size_t i = split; i < order.size(); ++i) {
      if (!singleton(order[i])) {
        candidates.push_back(order[i]);
      }
    }
  }
  if (candidates.empty()) {
    return &domain.top;
  }
  for (const Term_* t : candidates) {
    const FpValueInterval& i = trail.get_interval(t);
    // The bound t >= -infinity removes just NaN.
    if (i.get_nan() != l_False) {
      IEEEFloat minf(i.low().get_format(), IEEEFloat::ROUND_EVEN);
      minf.self_inf(true);
      return make(t, true, minf);
    }
  }
  for (const Term_* t : candidates) {
    const FpValueInterval& i = trail.get_interval(t);
    // No candidate can be NaN any more. Moving the end by one packed step cuts off the infinity
    // alone; a term open at both ends takes two decisions.
    if (i.low().is_inf() && i.low().get_sign()) {
      IEEEFloat w = i.low();
      w.packed_next(true);
      return make(t, true, w);
    }
    if (i.high().is_inf() && !i.high().get_sign()) {
      IEEEFloat w = i.high();
      w.packed_next(false);
      return make(t, false, w);
    }
  }
  for (const Term_* t : candidates) {
    const FpValueInterval& i = trail.get_interval(t);
    if (i.low().get_sign() != i.high().get_sign()) {
      return make(t, true, IEEEFloat(i.low().get_format(), IEEEFloat::ROUND_EVEN));
    }
  }
  // Goes round the candidates, with n standing for "not found". With x, y, z and the last decision
  // on z, j is 2 and the index wraps to 0, giving x. If the last term has left the list, the
  // choice is random. The list is not empty here, so the modulo is defined.
  const uint32_t n = static_cast<uint32_t>(candidates.size());
  uint32_t index = n;
  if (last_lit != tlit_Undef) {
    for (uint32_t j = 0; j < n; ++j) {
      if (candidates[j] == tlit_atom(last_lit)) {
        index = (j + 1) % n;
        break;
      }
    }
  }
  if (index == n) {
    index = next_random() % n;
  }
  const Term_* t = candidates[index];
  const IEEEFloat v = pick_mid_point(t);
  const bool lower = (next_random() & 1u) != 0;
  return make(t, lower, v);
}

FpIntervalChoiceHeuristic::FpIntervalChoiceHeuristic(FpIntervalDomain& d, FpBoundsTrail& t)
    : domain(d), trail(t), root_size(0) {}

std::vector<FpIntervalSearchFrame>& FpIntervalChoiceHeuristic::get_search_candidates(FpValueElement& element) {
  root_lits.clear();
  frame_map.clear();
  // Walks from the newest bound to the oldest, so a frame's value is the current bound and the
  // pushes to the front leave the nearest limit at the back. Positions count from 1 and serve as
  // levels.
  for (std::size_t p = trail.elements.size(); p >= 1; --p) {
    const FpBoundElement* e = trail.elements[p - 1];
    const Term_* t = e->get_term();
    auto known = element.find(t);
    if (known == element.end() || !known->second.initialized()) {
      continue;
    }
    const TheoryLit lit = mk_tlit(t, e->is_lower());
    auto it = frame_map.find(lit);
    if (it == frame_map.end()) {
      it = frame_map.insert({lit, FpIntervalSearchFrame(e->is_lower(), t, e->value)}).first;
    }
    // Bounds up to root_size are not undone: the newest one per literal becomes the farthest
    // limit, and older ones are ignored.
    if (p > root_size) {
      it->second.push_limit(static_cast<int>(p), e->value);
    } else if (!root_lits.count(lit)) {
      root_lits.insert(lit);
      it->second.set_max_limit(e->value);
    }
  }
  frames.clear();
  for (const auto& entry : frame_map) {
    frames.push_back(entry.second);
    // Without a root bound, max_limit still holds the oldest pushed value, so it is opened here.
    // This has to come before fix_limits, which copies max_limit into the list.
    if (!root_lits.count(entry.first)) {
      frames.back().set_max_limit_inf();
    }
    frames.back().fix_limits();
  }
  return frames;
}

}  // namespace zolt::fp
