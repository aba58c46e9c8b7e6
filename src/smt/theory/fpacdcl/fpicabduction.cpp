// Abduction: plain, syntactic and search-based explanations of bounds.

#include "smt/theory/fpacdcl/fpicabduction.h"

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"
#include "smt/theory/fpacdcl/fpicutils.h"

#include <algorithm>

namespace zolt::fp {

namespace {

// Turns a propagated bound, or a conflict, into trail bounds that explain it. abduce() copies the
// relevant trail intervals into work, generalize() weakens them there, and what remains in work is
// emitted as elements; plain clause explanations skip work and negate literals directly. Clauses
// are weakened by arithmetic on their literals, theory literals by a search that re-runs the
// interval propagator after each tentative change. The members constraint, element, work and
// undo_log carry the state of the current call, so one manager handles one explanation at a time.
// Bounds are compared here in packed order rather than by floating-point comparison.
bool plt(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) < IEEEFloat::Packed(b); }
bool peq(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) == IEEEFloat::Packed(b); }

struct LeafCollector {
  TermManager* mgr;
  hsh::HashSet<const Term_*>* out;
  int visit(const Term_* t, bool preorder) {
    // Returning 1 keeps the walk from going below a collected term. Constants are collected too;
    // abduce() drops them later because it keeps only leaves that the trail bounds.
    if (preorder && (t->get_arity() == 0 || is_terminal_term(t))) {
      out->insert(t);
      return 1;
    }
    return 2;
  }
  bool is_terminal_term(const Term_* t) const {
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::ITE:
      case SymbolTag::ARRAY_READ:
      case SymbolTag::FP_FROM_SBV:
      case SymbolTag::FP_FROM_UBV:
        return true;
      default:
        return mgr->is_uninterpreted_function(t->get_symbol());
    }
  }
};

// Frames ordered by the trail position of their nearest limit: the heap puts
// the bound of the latest trail entry first.
bool frame_below(const FpIntervalSearchFrame& a, const FpIntervalSearchFrame& b) {
  // Only the last limit counts as the nearest one, so popping or changing limits.back() can break
  // the heap and calls for rebuilding it.
  return a.limits.back().first < b.limits.back().first;
}

}  // namespace

FpIntervalAbductionManager::Trial::Trial(FpIntervalAbductionManager& m, FpValueElement& ve) : m_(m), ve_(ve) {
  // The null entry marks where this trial starts in the log. undo_trial() pops back to the first
  // null it meets, so a trial removes its own bounds and leaves earlier ones in place.
  m_.undo_log.push_back(nullptr);
}

FpIntervalAbductionManager::Trial::~Trial() { m_.undo_trial(ve_); }

// A limit of 0 is stored as -1, which generalize_with_search() reads as no budget. Level 0 gives
// plain explanations outside proofs, while levels above 1 also switch on a flag of the propagator.
FpIntervalAbductionManager::FpIntervalAbductionManager(Logger* l, FpIntervalDomain& d, int level, bool in_proofs,
                                                       bool cheap_search, int limit, bool unfair_order)
    : stats_ptr(&own_stats),
      logger(l),
      domain(d),
      mgr(d.mgr),
      gen_level(level),
      generalize_in_proofs(in_proofs),
      max_passes(1),
      cheap(cheap_search),
      single_limit(limit == 0 ? -1 : limit),
      unfair(unfair_order),
      icp(l, d, level > 1, 1),
      constraint(nullptr),
      element(nullptr) {}

FpIntervalAbductionManager::~FpIntervalAbductionManager() = default;

IEEEFloat::format FpIntervalAbductionManager::format_of(const Term_* t) const {
  std::size_t e = 0, m = 0;
  if (!mgr->is_fp_type(t->get_symbol()->get_output_type(), &e, &m)) {
    throw FpIcp::error("no interval for " + t->to_str() + ", which is not a floating-point term");
  }
  return IEEEFloat::format(e, m);
}

FpValueInterval FpIntervalAbductionManager::full_range(const Term_* t) const {
  FpValueInterval i;
  i.init(format_of(t));
  return i;
}

bool FpIntervalAbductionManager::is_variable(const Term_* t) const { return is_leaf(mgr, t); }

FpBoundElement FpIntervalAbductionManager::negation(const FpBoundElement& b) {
  IEEEFloat v = b.value;
  // Bounds are closed, so the strict opposite is reached by stepping one representable value: down
  // when b is a lower bound, up when it is an upper one.
  v.packed_next(!b.is_lower());
  return FpBoundElement(b.get_term(), !b.is_lower(), v);
}

// Literals are cached by atom, so a literal and its negation share one entry. A clause is
// collected into the shared bound_deps, which the next call for a clause overwrites; do not hold
// that reference across calls.
const hsh::HashSet<const Term_*>& FpIntervalAbductionManager::get_dependencies(const FpConstraint* c) {
  if (const auto* lc = dynamic_cast<const FpTLitConstraint*>(c)) {
    const Term_* atom = tlit_atom(lc->lit);
    auto it = dep_cache.find(atom);
    if (it == dep_cache.end()) {
      it = dep_cache.insert({atom, hsh::HashSet<const Term_*>()}).first;
      LeafCollector cb{mgr, &it->second};
      TermVisitor<LeafCollector> walk(&cb, true);
      walk.visit(atom, true);
    }
    return it->second;
  }
  bound_deps.clear();
  if (const auto* bc = dynamic_cast<const FpBoundsConstraint*>(c)) {
    for (const FpBoundElement& b : *bc) {
      bound_deps.insert(b.get_term());
    }
  }
  return bound_deps;
}

// The position argument is not used: bounds are read from the trail as it stands. The trail must
// therefore already be cut back to before e, or e could end up explaining itself.
void FpIntervalAbductionManager::abduce(FpIntervalChoiceHeuristic& h, FpBoundsTrail& trail, std::size_t,
                                        const FpBoundElement* const& e, const FpConstraint* c, bool in_proof,
                                        std::vector<const FpBoundElement*>& out) {
  ++stats_ptr->calls;
  const hsh::HashSet<const Term_*>& deps = get_dependencies(c);
  const bool generalised = in_proof ? generalize_in_proofs : gen_level != 0;
  const auto* bc = dynamic_cast<const FpBoundsConstraint*>(c);
  if (!generalised && bc) {
    for (const FpBoundElement& b : *bc) {
      const FpBoundElement* pb = &b;
      if (domain.leq(pb, e)) {
        continue;  // it propagated e
      }
      const FpBoundElement n = negation(b);
      out.push_back(domain.new_element(n.get_term(), n.is_lower(), n.value));
    }
    return;
  }
  // The older bounds of e's own term may be needed to imply e, so that term is included even if c
  // does not mention it. A conflict has no such term, and null matches nothing.
  const Term_* own = e != &domain.bottom ? e->get_term() : nullptr;
  work.clear();
  for (const auto& [t, interval] : trail.values) {
    if (is_variable(t) && (deps.count(t) || t == own)) {
      work[t] = interval;
    }
  }
  if (generalised) {
    constraint = c;
    element = e;
    generalize(h, in_proof);
  }
  for (const auto& [t, interval] : work) {
    // A low end at NaN or a high end at +infinity restricts nothing and yields no element. A low
    // end at -infinity is still emitted.
    if (!interval.low().is_nan()) {
      out.push_back(domain.new_element(t, true, interval.low()));
    }
    if (!(interval.high().is_inf() && !interval.high().get_sign())) {
      out.push_back(domain.new_element(t, false, interval.high()));
    }
  }
}

void FpIntervalAbductionManager::generalize(FpIntervalChoiceHeuristic& h, bool in_proof) {
  const double start = get_cpu_time_sec();
  struct AddTime {
    double start;
    stats* s;
    // Running in the destructor, this counts the time on early returns and exceptions as well.
    ~AddTime() { s->time += get_cpu_time_sec() - start; }
  } add{start, stats_ptr};
  if (dynamic_cast<const FpTLitConstraint*>(constraint)) {
    generalize_with_search(h, in_proof);
  } else {
    generalize_syntactically();
  }
}

void FpIntervalAbductionManager::generalize_syntactically() {
  const auto& clause = dynamic_cast<const FpBoundsConstraint&>(*constraint);
  // An index equal to the size means that no literal is skipped, as for a conflict, where each
  // literal has to be refuted.
  std::size_t skip = clause.size();
  if (element != &domain.bottom) {
    const FpBoundElement x = negation(*element);
    FpValueInterval I = full_range(x.get_term());
    (x.is_lower() ? I.lows.back() : I.highs.back()) = x.value;
    for (std::size_t j = 0; j < clause.size(); ++j) {
      const FpBoundElement& ej = clause[j];
      if (ej.get_term() != x.get_term()) {
        continue;
      }
      if (ej.is_lower() ? plt(I.high(), ej.value) : plt(ej.value, I.low())) {
        skip = j;
        break;
      }
    }
  }
  FpValueElement L;
  for (std::size_t j = 0; j < clause.size(); ++j) {
    if (j == skip) {
      continue;
    }
    const FpBoundElement& ej = clause[j];
    const Term_* t = ej.get_term();
    // A term the trail never bounded stands at its full range.
    auto wi = work.find(t);
    const FpValueInterval W = wi != work.end() && wi->second.initialized() ? wi->second : full_range(t);
    FpValueInterval& J = L[t];
    if (!J.initialized()) {
      J.init(W.low().get_format());
    }
    // Each element asks for its negation, or for the trail's end where the
    // trail knows less. Two elements on one end of a term (a clause not
    // cleaned of redundant bounds) must both stay false: the end keeps the
    // stronger of their asks, never the last one.
    IEEEFloat y = ej.value;
    // To refute t >= 5, t needs only to stay at or below the value just under 5. If the trail says
    // t <= 2, the ask is relaxed from 2 to that value and counted as a generalization.
    if (ej.is_lower()) {
      y.packed_next(false);
      const bool weaker = plt(W.high(), y);
      const IEEEFloat& ask = weaker ? y : W.high();
      if (plt(ask, J.high())) {
        J.highs.back() = ask;
      }
      if (weaker) {
        ++stats_ptr->syntactic_generalizations;
      }
    } else {
      y.packed_next(true);
      const bool weaker = plt(y, W.low());
      const IEEEFloat& ask = weaker ? y : W.low();
      if (plt(J.low(), ask)) {
        J.lows.back() = ask;
      }
      if (weaker) {
        ++stats_ptr->syntactic_generalizations;
      }
    }
  }
  work.clear();
  for (const auto& [t, i] : L) {
    work[t] = i;
  }
}

void FpIntervalAbductionManager::push_bound(FpValueElement& ve, const FpBoundElement& b) {
  const Term_* t = b.get_term();
  FpValueInterval& i = ve[t];
  if (!i.initialized()) {
    i.init(format_of(t));
  }
  // Only a bound that really narrowed the interval is logged, because each log entry triggers
  // exactly one undo(). A term initialised here stays in ve after the trial.
  if (b.is_lower() ? i.narrow_low(b.value) : i.narrow_high(b.value)) {
    undo_log.push_back(t);
  }
}

void FpIntervalAbductionManager::undo_trial(FpValueElement& ve) {
  while (!undo_log.empty()) {
    const Term_* t = undo_log.back();
    undo_log.pop_back();
    if (!t) {
      return;
    }
    ve[t].undo();
  }
}

bool FpIntervalAbductionManager::conflicts(FpValueElement& ve) {
  // The propagator gets at most max_passes passes, so false means that no conflict was found
  // within them, not that the bounds are consistent.
  return !icp.check_sat(ve, constraint, max_passes, false);
}

bool FpIntervalAbductionManager::debug_is_conflict(std::vector<FpIntervalSearchFrame>& frames, FpValueElement& ve) {
  Trial trial(*this, ve);
  for (const FpIntervalSearchFrame& f : frames) {
    push_bound(ve, f.as_element());
  }
  return conflicts(ve);
}

void FpIntervalAbductionManager::generalize_with_search(FpIntervalChoiceHeuristic& h, bool) {
  FpValueElement S;
  const Term_* excluded = nullptr;
  if (element != &domain.bottom) {
    const FpBoundElement x = negation(*element);
    push_bound(S, x);
    // Left in the log, this entry would sit below the marker of each later trial, and
    // pending_undo() would still report it after the call.
    undo_log.clear();  // the negated element stays for the whole search
    const auto* lc = dynamic_cast<const FpTLitConstraint*>(constraint);
    if (x.is_lower() && lc && tlit_negated(lc->lit)) {
      // This term's lower bound is exempt from removal below, though it can still be relaxed.
      excluded = x.get_term();
    }
  }
  std::vector<FpIntervalSearchFrame>& frames = h.get_search_candidates(work);
  for (FpIntervalSearchFrame& f : frames) {
    // The budget grows with the number of limits: 3 limits at a single_limit of 4 allow 12
    // midpoint attempts. With -1 the count is never reduced and never reaches 0.
    f.budget = single_limit < 1 ? -1 : static_cast<int>(f.limits.size()) * single_limit;
  }
  if (!unfair) {
    std::make_heap(frames.begin(), frames.end(), frame_below);
  }
  // Whatever cannot be confirmed keeps the plain explanation: every move
  // below is kept only while the conflict stays.
  if (frames.empty() || !debug_is_conflict(frames, S)) {
    return;
  }
  const auto log = [this]() -> Logger& { return (*logger)("FPACDCL") << loglevel(3) << "FPABD - "; };
  for (std::size_t i = 0; i < frames.size();) {
    const FpIntervalSearchFrame& f = frames[i];
    // Only a bound whose max_limit is infinite may be dropped entirely; the others can just be
    // relaxed in the second phase.
    if (!f.max_limit_inf() || (f.get_term() == excluded && f.is_lower())) {
      ++i;
      continue;
    }
    bool kept_conflict;
    {
      Trial trial(*this, S);
      for (std::size_t j = 0; j < frames.size(); ++j) {
        if (j != i) {
          push_bound(S, frames[j].as_element());
        }
      }
      ++stats_ptr->search_attempts;
      kept_conflict = conflicts(S);
    }
    if (!kept_conflict) {
      ++i;
      continue;
    }
    ++stats_ptr->search_generalizations;
    // The decimal text of a value takes big-number arithmetic: made only
    // when the message is written.
    if (logger && logger->get_verbosity() >= 3) {
      log() << "REMOVED: " << i << ", " << f.as_element().to_str() << endlog;
    }
    // The last frame moves into the gap and i stays put, so the moved frame gets its own removal
    // attempt.
    frames[i] = frames.back();
    frames.pop_back();
  }
  if (frames.empty()) {
    return;
  }
  if (!unfair) {
    std::make_heap(frames.begin(), frames.end(), frame_below);
  }
  std::size_t n = frames.size();
  // Frames in [0, n) still have work to do; finished ones are swapped behind n but stay in the
  // vector, since try_relaxing() must keep asserting their bounds.
  while (n > 0) {
    FpIntervalSearchFrame& f = frames[0];
    const IEEEFloat& l = f.limits.back().second;
    // There is room to relax while the limit lies below a lower bound or above an upper one. Once
    // the value reaches it, the next limit is taken, or the frame is finished.
    if (f.is_lower() ? plt(l, f.value) : plt(f.value, l)) {
      try_relaxing(S, frames, 0);
    } else if (f.limits.size() > 1) {
      f.limits.pop_back();
      if (!unfair) {
        std::make_heap(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(n), frame_below);
      }
    } else {
      std::swap(frames[0], frames[n - 1]);
      --n;
      if (!unfair) {
        std::make_heap(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(n), frame_below);
      }
    }
  }
  // Rebuilding from the surviving frames is what makes dropped bounds vanish from the explanation.
  // A lower and an upper frame of one term fill the two ends of the same interval.
  work.clear();
  for (const FpIntervalSearchFrame& f : frames) {
    FpValueInterval& i = work[f.get_term()];
    if (!i.initialized()) {
      i.init(f.value.get_format());
    }
    (f.is_lower() ? i.lows.back() : i.highs.back()) = f.value;
  }
}

void FpIntervalAbductionManager::try_relaxing(FpValueElement& ve, std::vector<FpIntervalSearchFrame>& frames,
                                              std::size_t k) {
  ++stats_ptr->search_attempts;
  FpIntervalSearchFrame& f = frames[k];
  bool lost;
  IEEEFloat relaxed;
  {
    Trial trial(*this, ve);
    for (std::size_t j = 0; j < frames.size(); ++j) {
      if (j != k) {
        push_bound(ve, frames[j].as_element());
      }
    }
    // Cheap mode jumps straight to the nearest limit. Otherwise the midpoint towards the farthest
    // limit is tried, and once the budget is 0 that limit itself.
    const IEEEFloat target = cheap ? f.limits.back().second : f.limits.front().second;
    if (cheap || f.budget == 0) {
      relaxed = target;
    } else {
      relaxed = utils::pick_mid_avg(f.value, target);
      // Between close values the average can round back to the start, which would make no
      // progress, so the midpoint is then taken in packed order.
      if (peq(relaxed, f.value)) {
        relaxed = utils::pick_mid_packed(f.value, target);
      }
    }
    if (logger && logger->get_verbosity() >= 3) {
      (*logger)("FPACDCL") << loglevel(3) << "FPABD - "
                           << "Try relaxing from: " << f.as_element().to_str() << " to: " << relaxed.to_str()
                           << ", constr: " << static_cast<const void*>(constraint) << endlog;
    }
    // From here on max_limit holds the last value known to keep the conflict, which the failure
    // branch restores.
    f.max_limit = f.value;
    f.value = relaxed;
    if (f.budget > 0) {
      --f.budget;
    }
    push_bound(ve, f.as_element());
    lost = !conflicts(ve);
  }
  if (logger) {
    (*logger)("FPACDCL") << loglevel(3) << "FPABD - "
                         << "   " << (lost ? "FAIL" : "OK") << endlog;
  }
  if (lost) {
    IEEEFloat back = relaxed;
    // Take an upper bound of 2 with the single limit 10. If 6 fails, the limit shrinks to 6 and
    // the value returns to 2. If 10 itself fails, the limit becomes 2, equal to the value, so the
    // caller's loop retires it instead of retrying.
    if (peq(f.limits.back().second, relaxed)) {
      back = f.max_limit;
    }
    f.limits.back().second = back;
    f.value = f.max_limit;
  } else {
    ++stats_ptr->search_generalizations;
    f.max_limit = relaxed;
  }
}

}  // namespace zolt::fp
