// The transcendental solver: registration of exp, sin and pi applications,
// the refinement cycles with their precision schedule, lemma selection and
// the nested sat check.

#include "smt/theory/na/transcendental.h"
#include "smt/terms/termstream.h"

#include "smt/dpll/subsolver.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"
#include "smt/theory/la/lasolverinterface.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace zolt::na {

namespace {

using LT = la::LinearTerm;

// Adds the CPU time of the enclosing scope to the given total when the scope ends, so an early
// continue, return or exception is still counted.
struct CpuTimer {
  double& total;
  double start = get_cpu_time_sec();
  ~CpuTimer() { total += get_cpu_time_sec() - start; }
};

// Lists the subterms of a term bottom-up, each once, so that the work on
// them runs after the walk (it builds terms).
struct PostOrder {
  std::vector<const Term_*> order;
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      order.push_back(t);
    }
    return 2;
  }
};

}  // namespace

NtaSolver::NtaSolver(Configuration::Theory::Na* config, TermManager* mgr, Logger* logger, LaSolverInterface* la,
                     ModelEvaluator* evaluator)
    : config_(config),
      mgr_(mgr),
      logger_(logger),
      la_(la),
      evaluator_(evaluator),
      exp_symbol_(mgr->get_exp_symbol()),
      sin_symbol_(mgr->get_sin_symbol()),
      // Declared on the private path: a user function of that name and
      // type must never become the shift.
      sin_shift_symbol_(
          fresh_.get(mgr, ".{sin.shift}", mgr->get_function_type({mgr->get_real_type()}, mgr->get_real_type()))),
      pi_(mgr->make_pi()),
      power_series_(rational_approximator_),
      exp_axioms_(mgr, evaluator, &rational_approximator_),
      sin_axioms_(mgr, evaluator, &rational_approximator_, sin_shift_symbol_, pi_->get_symbol()),
      pi_axioms_(mgr, evaluator) {}

// The three axiom makers share one filter, and a filter that brings its own shift symbol replaces
// the one declared in the constructor. Recognition of shifted sines compares against the current
// symbol, so set the filter before atoms are registered: a sine built with the earlier symbol
// would no longer pass is_shifted_sin.
void NtaSolver::set_axioms_filter(AxiomsFilter* filter) {
  exp_axioms_.set_axioms_filter(filter);
  sin_axioms_.set_axioms_filter(filter);
  pi_axioms_.set_axioms_filter(filter);
  if (filter) {
    if (const Symbol* s = filter->get_sin_shift_symbol()) {
      sin_shift_symbol_ = s;
    }
  }
}

Logger& NtaSolver::log(int level) { return (*logger_)("NA") << loglevel(level) << "NTA - "; }

bool NtaSolver::is_exp(const Term_* t) const { return t->get_symbol() == exp_symbol_ && t->get_arity() == 1; }

bool NtaSolver::is_sin(const Term_* t) const { return t->get_symbol() == sin_symbol_ && t->get_arity() == 1; }

// Matches sin(shift(x)), where shift(x) stands for x moved by a multiple of 2·pi into the main
// period. The tangent and secant lemmas for sine are built for this form and not for sin(x)
// itself.
bool NtaSolver::is_shifted_sin(const Term_* t) const { return is_sin(t) && (*t)[0]->get_symbol() == sin_shift_symbol_; }

bool NtaSolver::value(const Term_* t, QNumber& v) { return evaluator_->get_model(t, v); }

// ---- registration ----

bool NtaSolver::update_relevant(const Term_* t, bool add) {
  PostOrder walk_order;
  {
    TermVisitor<PostOrder> walk(&walk_order, true, &mgr_->get_visit_marks());
    walk.visit(t, true);
  }
  bool found = false;
  for (const Term_* u : walk_order.order) {
    if (is_exp(u) || is_sin(u)) {
      found = true;
      auto it = term_info_.find(u);
      // The argument is mapped in the linear solver so that it has a model value to refine at. A
      // plain sin(x) also gets its partner sin(shift(x)), stored in the entry but not registered
      // here: the partner becomes an entry of its own once an atom that contains it is told.
      if (add) {
        TermInfo& info = term_info_[u];
        ++info.ref_count;
        la_->ensure_mapped((*u)[0]);
        if (is_sin(u) && !is_shifted_sin(u) && !info.shifted_sine) {
          const Term_* shift;
          {
            // Simplification is off so that the shift application is kept exactly as built, which
            // is the form is_shifted_sin looks for.
            TermManager::SimplifySwitch off(*mgr_, false);
            shift = mgr_->make_term(sin_shift_symbol_, {(*u)[0]});
          }
          const Term_* shifted = make_sin(shift);
          term_info_[u].shifted_sine = shifted;
          // Sine reasoning needs pi even when no atom mentions it. The count of 1 set here belongs
          // to no atom, so balanced registrations and retractions of atoms with pi leave this
          // entry in place.
          if (term_info_.find(pi_) == term_info_.end()) {
            la_->ensure_mapped(pi_);
            TermInfo& p = term_info_[pi_];
            p.top_level = true;
            p.ref_count = 1;
          }
        }
      } else if (it != term_info_.end() && --it->second.ref_count == 0) {
        term_info_.erase(u);
      }
      continue;
    }
    if (u == pi_) {
      if (add) {
        ++term_info_[pi_].ref_count;
        la_->ensure_mapped(pi_);
      } else {
        auto it = term_info_.find(pi_);
        if (it != term_info_.end() && --it->second.ref_count == 0) {
          term_info_.erase(pi_);
        }
      }
      continue;
    }
    // Reached for terms other than exp, sin and pi, so a child marked here occurs outside such an
    // application. In exp(sin(x)) + 1 the sum marks the exp, while sin(x) stays nested unless
    // another term uses it. This relies on the bottom-up order: the children are already
    // registered when their parent comes up. check() refines top-level entries before nested ones.
    for (const Term_* c : *u) {
      auto it = term_info_.find(c);
      if (it != term_info_.end()) {
        it->second.top_level = true;
      }
    }
  }
  return found;
}

void NtaSolver::tell_atom(const Term_* atom) {
  if (!config_->nta_enabled) {
    return;
  }
  if (update_relevant(atom, true)) {
    log(4) << "tell_atom: transcendental functions found: [" << atom->get_id() << "] " << outtermtext(atom) << endlog;
    la_->ensure_mapped(pi_);
  }
}

void NtaSolver::retract_atom(const Term_* atom) {
  if (config_->nta_enabled) {
    update_relevant(atom, false);
  }
}

// Walks the term with an explicit stack, so deep terms cost no recursion, and the seen set keeps
// shared subterms from being expanded again.
bool NtaSolver::has_shift_vars(const Term_* t) const {
  std::vector<const Term_*> stack{t};
  hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (u->get_symbol() == sin_shift_symbol_) {
      return true;
    }
    if (!seen.insert(u).second) {
      continue;
    }
    for (const Term_* c : *u) {
      stack.push_back(c);
    }
  }
  return false;
}

// Builds the application with simplification off, so that sin(1/2·pi) or sin(3) remains a sine
// term that bounds can be stated about.
const Term_* NtaSolver::make_sin(const Term_* t) {
  TermManager::SimplifySwitch off(*mgr_, false);
  return mgr_->make_term(sin_symbol_, {t});
}

// A snapshot of the keys, which lets callers loop over the entries and look each one up again
// without holding an iterator into the map.
std::vector<const Term_*> NtaSolver::entries() const {
  std::vector<const Term_*> out;
  for (const auto& kv : term_info_) {
    out.push_back(kv.first);
  }
  return out;
}

// ---- enclosures ----

std::optional<NtaSolver::Bounds> NtaSolver::get_cur_bounds(const Term_* t, int precision) {
  const uint32_t prec = static_cast<uint32_t>(std::max(precision, 0));
  try {
    if (t == pi_) {
      return power_series_.machin_pi_bounds(prec);
    }
    QNumber x(0);
    const Term_* arg = (*t)[0];
    if (is_sin(t) && !is_shifted_sin(t)) {
      auto it = term_info_.find(t);
      if (it != term_info_.end() && it->second.shifted_sine) {
        arg = (*it->second.shifted_sine)[0];
      }
    }
    if (!value(arg, x)) {
      x = QNumber(0);
    }
    if (is_exp(t)) {
      if (abs(x) > QNumber(EXP_ARGUMENT_LIMIT)) {
        return std::nullopt;
      }
      return power_series_.maclaurin_exp_bounds(x, prec);
    }
    const Bounds pib = power_series_.machin_pi_bounds(prec);
    const QNumber ax = abs(x);
    if (ax <= pib.first) {
      return power_series_.maclaurin_sin_bounds(x, prec);
    }
    // Outside the main period the series does not apply. The range -2 to 2 admits every real sine
    // value even under the strict comparison in violated(), so nothing is refined on this account.
    if (ax >= pib.second) {
      return Bounds(QNumber(-2), QNumber(2));
    }
    const QNumber s = power_series_.maclaurin_sin_bounds(pib.first, prec).first;
    return x > QNumber(0) ? Bounds(QNumber(0), s) : Bounds(-s, QNumber(0));
  } catch (const PowerSeriesApproximator::error&) {
    // A computation past the approximator's budget gives no enclosure.
    return std::nullopt;
  }
}

// Encloses the function at arg itself, for check_sat, which draws a conclusion from the bounds and
// so needs them to hold for the real function. No result makes the sat check give up.
std::optional<NtaSolver::Bounds> NtaSolver::proven_bounds(const Term_* t, const QNumber& arg, int precision) {
  const uint32_t prec = static_cast<uint32_t>(std::max(precision, 0));
  try {
    if (t == pi_) {
      return power_series_.machin_pi_bounds(prec);
    }
    if (is_exp(t)) {
      if (abs(arg) > QNumber(EXP_ARGUMENT_LIMIT)) {
        return std::nullopt;
      }
      return power_series_.maclaurin_exp_bounds(arg, prec);
    }
    // The shifted argument's value carries the model's error in 2k·pi:
    // only an enclosure at the argument itself holds for sin(arg). Beyond
    // pi the argument is reduced with both bounds of pi, and the width of
    // the reduced interval widens the enclosure at its middle (sine moves
    // no faster than its argument).
    const Bounds pib = power_series_.machin_pi_bounds(prec);
    if (abs(arg) <= pib.first) {
      return power_series_.maclaurin_sin_bounds(arg, prec);
    }
    const QNumber two(2);
    // k is the number of periods to remove, rounded to the nearest. With pi between 3.14 and 3.15
    // and arg = 7, k = floor(7/6.29 + 1/2) = 1, the reduced ends are 7 - 6.28 = 0.72 and 7 - 6.30
    // = 0.70, and after the swap mid = 0.71 and half = 0.01. For a positive k the second end is
    // the smaller one, hence the swap.
    const QNumber k = (arg / (pib.first + pib.second) + QNumber(1, 2)).floor();
    QNumber r1 = arg - two * k * pib.first, r2 = arg - two * k * pib.second;
    if (r2 < r1) {
      std::swap(r1, r2);
    }
    const QNumber mid = (r1 + r2) / two;
    const QNumber half = (r2 - r1) / two;
    // If the middle still lies past pi's lower bound, the series cannot be used there, and sine's
    // whole range is the answer that holds regardless.
    if (!(abs(mid) <= pib.first)) {
      return Bounds(QNumber(-1), QNumber(1));
    }
    const Bounds sb = power_series_.maclaurin_sin_bounds(mid, prec);
    const QNumber lo = sb.first - half, hi = sb.second + half;
    return Bounds(lo < QNumber(-1) ? QNumber(-1) : lo, QNumber(1) < hi ? QNumber(1) : hi);
  } catch (const PowerSeriesApproximator::error&) {
    return std::nullopt;
  }
}

// The ends count as violations, because an enclosure of positive width is taken to hold strictly.
// An exact enclosure such as [1, 1] for exp(0) has no interior, so the strict test would reject
// even the right value; there a value must differ from the point to be violated.
bool NtaSolver::violated(const QNumber& v, const Bounds& b) const {
  if (b.first == b.second) {
    return v < b.first || b.second < v;
  }
  return !(b.first < v && v < b.second);
}

// Lists the points at which to try a lemma, from coarse rational approximations of c to c itself,
// which is marked by depth 0. With start 2 and limit 6 this gives approximations at depths 2, 3
// and 4 and then c. If the limit is at most one above the start, c is the single point. The last
// entry is exact in every case, and the tangent and secant code relies on that to tell when no
// finer point is left.
std::vector<std::pair<QNumber, int>> NtaSolver::schedule(const QNumber& c) {
  const int start = config_->nta_rat_approx;
  const int limit = config_->nta_rat_approx_limit;
  const int last = std::max(limit - start, 1) - 1;
  std::vector<std::pair<QNumber, int>> out;
  for (int i = 0; i <= last; ++i) {
    const int depth = start + i;
    if (i < last && depth > 0) {
      out.emplace_back(rational_approximator_.approx(c, static_cast<uint32_t>(depth), 0), depth);
    } else {
      out.emplace_back(c, 0);
    }
  }
  return out;
}

// ---- lemmas ----

unsigned NtaSolver::get_lemmas(bool basic, const Term_* t, TermInfo& info, const Bounds& bounds, LemmaList& lemmas,
                               ProofList* proofs) {
  if (basic) {
    return get_basic_lemmas(t, info, lemmas, proofs);
  }
  QNumber v, c;
  if (!value(t, v) || !value((*t)[0], c)) {
    return 0;
  }
  bool tangent;
  if (is_exp(t) || c < QNumber(0)) {
    // Convex: a value at or below the lower end is cut by a tangent.
    tangent = v <= bounds.first;
  } else if (c > QNumber(0)) {
    tangent = v >= bounds.second;
  } else {
    // Sine changes its curvature at 0, so no chord bounds it on both sides of that point; a
    // violated value goes to the tangent code, and the secant code declines 0 as well.
    tangent = v <= bounds.first || v >= bounds.second;
  }
  return tangent ? get_tangent_lemmas(t, info, lemmas, proofs) : get_secant_lemmas(t, info, lemmas, proofs);
}

// Tries the cheap axioms that need no series, in order, and moves to the next kind when the
// earlier one produced nothing.
unsigned NtaSolver::get_basic_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs) {
  unsigned n = 0;
  // Pairs t with the entries that follow it in the snapshot, so that each pair is tried from one
  // side, and stops at the first pair that yields a lemma. The search for t must succeed, since
  // the iterator is advanced right after it: t has to be a current entry.
  auto later_pairs = [&](bool (NtaSolver::*kind)(const Term_*) const, auto&& make) {
    const std::vector<const Term_*> all = entries();
    auto it = std::find(all.begin(), all.end(), t);
    for (++it; it < all.end() && n == 0; ++it) {
      if ((this->*kind)(*it)) {
        n = make(*it);
      }
    }
  };
  if (is_exp(t)) {
    n = exp_axioms_.make_initial_lemma(t, lemmas, proofs);
    if (n == 0) {
      later_pairs(&NtaSolver::is_exp,
                  [&](const Term_* u) { return exp_axioms_.make_monotonicity_lemma(t, u, lemmas, proofs); });
    }
    return n;
  }
  if (is_shifted_sin(t)) {
    n = sin_axioms_.make_shift_initial_lemma(t, lemmas, proofs);
    if (n == 0) {
      later_pairs(&NtaSolver::is_shifted_sin,
                  [&](const Term_* u) { return sin_axioms_.make_monotonicity_lemma(t, u, lemmas, proofs); });
    }
    return n;
  }
  n = sin_axioms_.make_initial_lemma(t, lemmas, proofs);
  if (info.shifted_sine) {
    n += sin_axioms_.make_shift_invariant_lemma(t, info.shifted_sine, lemmas, proofs);
  }
  QNumber xv, pv;
  // The period number divides by pi's value: without a positive one
  // there is no period to state.
  if (n == 0 && info.shifted_sine && value((*t)[0], xv) && value(pi_, pv) && pv > QNumber(0)) {
    // Picks the k for which x - 2·k·pi falls in [-pi, pi). With x = 7 and a model value of 3.14
    // for pi, k = floor(10.14/6.28) = 1, which leaves 0.72. The model's pi is used, so k suits the
    // current model and may change with it.
    const QNumber k = ((xv + pv) / (pv * QNumber(2))).floor();
    n = sin_axioms_.make_shift_lemma(t, info.shifted_sine, k, lemmas, proofs);
  }
  return n;
}

// Goes through the schedule and returns at the first point whose tangent yields a lemma. Coarse
// points come first because they give smaller numbers in the lemma. The value and the slope are
// both passed as enclosures, since neither is rational in general.
unsigned NtaSolver::get_tangent_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs) {
  QNumber c;
  if (!value((*t)[0], c)) {
    return 0;
  }
  const uint32_t prec = static_cast<uint32_t>(info.precision);
  if (is_exp(t)) {
    for (const auto& [point, depth] : schedule(c)) {
      // An approximation can land past the limit although c does not, or the other way round, so
      // each point is tested and the next one still gets its turn.
      if (abs(point) > QNumber(EXP_ARGUMENT_LIMIT)) {
        continue;
      }
      try {
        const Bounds vb = power_series_.maclaurin_exp_bounds(point, prec);
        const Bounds sb = power_series_.maclaurin_exp_der_bounds(point, prec);
        if (unsigned n = exp_axioms_.make_tangent_lemma(t, point, vb, sb, depth, lemmas, proofs)) {
          return n;
        }
      } catch (const PowerSeriesApproximator::error&) {
      }
    }
    return 0;
  }
  auto pit = term_info_.find(pi_);
  if (!is_shifted_sin(t) || pit == term_info_.end()) {
    return 0;
  }
  for (const auto& [point, depth] : schedule(c)) {
    const Bounds pib = power_series_.machin_pi_bounds(static_cast<uint32_t>(pit->second.precision));
    // Only points inside pi's lower bound reach the sine series, which
    // certifies nothing beyond pi.
    if (pib.first < abs(point)) {
      // A coarse point may have been rounded past pi's lower bound, and a finer one may fit. When
      // the exact value is outside too, a better pi is needed: the flag makes increase_precision
      // raise pi's entry along with the one that failed.
      if (depth == 0) {
        pit->second.precision_requested = true;
        return 0;
      }
      continue;
    }
    try {
      const Bounds vb = power_series_.maclaurin_sin_bounds(point, prec);
      const Bounds sb = power_series_.maclaurin_sin_der_bounds(point, prec);
      if (unsigned n = sin_axioms_.make_tangent_lemma(t, point, vb, sb, depth, lemmas, proofs)) {
        return n;
      }
    } catch (const PowerSeriesApproximator::error&) {
    }
  }
  return 0;
}

// Bounds the function by chords from the current point p to its nearest neighbours among the
// points used before for this term. Each success adds p to the set, so later chords span shorter
// intervals and fit more closely.
unsigned NtaSolver::get_secant_lemmas(const Term_* t, TermInfo& info, LemmaList& lemmas, ProofList* proofs) {
  std::set<QNumber>& points = secant_points_[t];
  QNumber c;
  if (!value((*t)[0], c)) {
    return 0;
  }
  const uint32_t prec = static_cast<uint32_t>(info.precision);
  const bool exp = is_exp(t);
  auto pit = term_info_.find(pi_);
  if (!exp && (!is_shifted_sin(t) || pit == term_info_.end())) {
    return 0;
  }
  const QNumber zero(0), one(1);
  for (const auto& [p, depth] : schedule(c)) {
    QNumber l, r;
    // lower_bound and upper_bound together skip p itself when it is already in the set, so a
    // stored neighbour is strictly smaller or strictly larger than p.
    auto below = points.lower_bound(p);
    const bool has_l = below != points.begin();
    auto above = points.upper_bound(p);
    const bool has_r = above != points.end();
    if (exp) {
      if (abs(p) > QNumber(EXP_ARGUMENT_LIMIT)) {
        continue;
      }
      // Without a stored neighbour the ends are made up: 0 on the side towards zero, and a point
      // at least as far as ±p² or ±1 on the other. For p = 3 the interval is 0 to 9, and for p =
      // -1/2 it is -1 to 0.
      l = has_l       ? *std::prev(below)
          : p > zero  ? zero
          : p == zero ? QNumber(-1)
                      : std::min(QNumber(0) - p * p, QNumber(-1));
      r = has_r ? *above : p < zero ? zero : p == zero ? one : std::max(p * p, one);
    } else {
      const Bounds pib = power_series_.machin_pi_bounds(static_cast<uint32_t>(pit->second.precision));
      // The series ends only inside pi's lower bound.
      if (pib.first < abs(p)) {
        if (abs(p) < pib.second || depth == 0) {
          pit->second.precision_requested = true;
          return 0;
        }
        continue;
      }
      l = has_l ? *std::prev(below) : -pib.first;
      r = has_r ? *above : pib.first;
      // Keeps both ends on p's side of 0, even if a stored neighbour lies on the other side. A
      // chord across 0 would span the convex and the concave part of sine and bound neither.
      if (p < zero) {
        r = std::min(r, zero);
      } else if (p == zero) {
        return 0;
      } else {
        l = std::max(l, zero);
      }
    }
    if (!has_l) {
      points.insert(l);
    }
    if (!has_r) {
      points.insert(r);
    }
    try {
      auto b = [&](const QNumber& q) {
        if (exp) {
          // A made-up end can exceed the limit when p does not, as p² grows faster than p. The
          // exception takes the same path as an exhausted series budget: the catch below lets the
          // next scheduled point be tried.
          if (abs(q) > QNumber(EXP_ARGUMENT_LIMIT)) {
            throw PowerSeriesApproximator::error("argument beyond the limit");
          }
          return power_series_.maclaurin_exp_bounds(q, prec);
        }
        return power_series_.maclaurin_sin_bounds(q, prec);
      };
      unsigned n = 0;
      // An end can coincide with p, for example when p = -1 has no stored neighbour and the
      // default left end is also -1. A chord between equal points has no slope, so that side is
      // left out.
      if (!(l == p)) {
        n = exp ? exp_axioms_.make_secant_lemma(t, l, b(l), p, b(p), depth, lemmas, proofs)
                : sin_axioms_.make_secant_lemma(t, l, b(l), p, b(p), depth, lemmas, proofs);
      }
      if (!(r == p)) {
        n += exp ? exp_axioms_.make_secant_lemma(t, p, b(p), r, b(r), depth, lemmas, proofs)
                 : sin_axioms_.make_secant_lemma(t, p, b(p), r, b(r), depth, lemmas, proofs);
      }
      if (n > 0) {
        points.insert(p);
        return n;
      }
    } catch (const PowerSeriesApproximator::error&) {
    }
  }
  return 0;
}

// Raises the precision of every entry, or of those that asked for it. The gain stays with the
// entry across checks; what reset_precision clears is the requests.
void NtaSolver::increase_precision(bool all) {
  for (auto& kv : term_info_) {
    TermInfo& info = kv.second;
    if (all || info.precision_requested) {
      ++info.precision;
      info.precision_requested = false;
      log(4) << "increased precision for " << outtermtext(kv.first) << " to " << info.precision << endlog;
    }
  }
}

void NtaSolver::reset_precision() {
  for (auto& kv : term_info_) {
    kv.second.precision_requested = false;
  }
}

// ---- the check ----

bool NtaSolver::check(bool try_sat, const std::vector<TheoryLit>& trail, LemmaList& lemmas, ProofList* proofs) {
  if (!needed()) {
    return true;
  }
  log(2) << "checking consistency of transcendental functions" << endlog;
  const std::size_t start = lemmas.size();
  ++num_axiom_checks_;
  bool gave_up = false;
  for (int cycle = 0;; ++cycle) {
    if (termination_test_) {
      (*termination_test_)();
    }
    auto pit = term_info_.find(pi_);
    if (pit != term_info_.end()) {
      CpuTimer timer{axiom_check_time_};
      QNumber v;
      std::optional<Bounds> b = get_cur_bounds(pi_, pit->second.precision);
      if (b && value(pi_, v) && violated(v, *b)) {
        log(4) << "refining violated bounds for " << outtermtext(pi_) << endlog;
        const unsigned n = pi_axioms_.make_bounds(pi_, *b, lemmas, proofs);
        log(4) << "  got " << n << " refinement lemmas" << endlog;
      }
    }
    // A wrong value for pi makes the sine refinements below pointless, because their periods and
    // enclosures depend on it, so the new bounds on pi go out first.
    if (lemmas.size() > start) {
      break;
    }
    bool all = true;
    // The passes run as basic lemmas for top-level entries, basic for nested ones, then tangents
    // and secants for top-level and for nested ones. A later pass starts when all earlier ones
    // gave nothing, but a pass in progress visits all its entries.
    for (int pass = 0; pass < 4 && lemmas.size() == start; ++pass) {
      CpuTimer timer{axiom_check_time_};
      const bool top = pass % 2 == 0;
      const bool basic = pass < 2;
      for (const Term_* t : entries()) {
        auto it = term_info_.find(t);
        if (t == pi_ || it == term_info_.end() || it->second.top_level != top) {
          continue;
        }
        TermInfo& info = it->second;
        Bounds bounds(QNumber(0), QNumber(0));
        // A plain sine gets basic lemmas whatever its value, as they tie it to its shifted
        // partner; the numeric refinement then happens on the partner.
        if (is_sin(t) && !is_shifted_sin(t)) {
          if (!basic) {
            continue;
          }
        } else {
          QNumber v;
          std::optional<Bounds> b = get_cur_bounds(t, info.precision);
          if (!b || !value(t, v) || !violated(v, *b)) {
            continue;
          }
          bounds = *b;
        }
        log(4) << "performing " << (basic ? "basic" : "bounds") << " refinement for " << outtermtext(t) << endlog;
        const unsigned n = get_lemmas(basic, t, info, bounds, lemmas, proofs);
        log(4) << "  got " << n << " refinement lemmas" << endlog;
        // The value is violated but no lemma came out, so the enclosure is too coarse for this
        // entry. Clearing the flag limits the increase after the passes to the entries that asked;
        // if none did, all are raised.
        if (n == 0 && !basic) {
          log(4) << "forcing a precision increase" << endlog;
          term_info_.find(t)->second.precision_requested = true;
          all = false;
        }
      }
    }
    if (lemmas.size() > start) {
      break;
    }
    if (try_sat && check_sat(trail)) {
      return true;
    }
    increase_precision(all);
    // Without try_sat the loop ends after four cycles, numbered 0 to 3, and the result is still
    // true: having found no lemma is then no failure.
    if (try_sat ? cycle + 1 >= MAX_SAT_CYCLES : cycle >= 3) {
      gave_up = try_sat;
      break;
    }
  }
  reset_precision();
  log(2) << "generated " << (lemmas.size() - start) << " refinement lemmas" << endlog;
  return !gave_up;
}

// Tries to confirm that the trail has a real solution at the model point. The constants are fixed
// to their model values, and exp, sin and pi are left free within proven bounds. If no choice
// inside those bounds falsifies the constraints, the real functions, which lie inside them,
// satisfy them too. False means not confirmed; it does not mean unsatisfiable.
bool NtaSolver::check_sat(const std::vector<TheoryLit>& trail) {
  const int mode = config_->nta_sat_mode;
  if (mode == 0) {
    return false;
  }
  CpuTimer timer{sat_check_time_};
  ++num_sat_checks_;
  const Type* real = mgr_->get_real_type();
  const Term_* conj = mgr_->get_true_term();
  for (TheoryLit lit : trail) {
    const Term_* atom = tlit_atom(lit);
    const Symbol* s = atom->get_symbol();
    const Type* eq_type = nullptr;
    const bool relevant = (s == mgr_->get_rat_leq_symbol() || s == mgr_->get_int_leq_symbol() ||
                           (mgr_->is_equality(s, &eq_type) && eq_type == real)) &&
                          !has_shift_vars(atom);
    if (!relevant) {
      // An atom left out must not be about the applications: their model
      // values are no true values, so it could not be trusted.
      if (!has_shift_vars(atom)) {
        PostOrder subterms;
        {
          TermVisitor<PostOrder> walk(&subterms, true, &mgr_->get_visit_marks());
          walk.visit(atom, true);
        }
        for (const Term_* u : subterms.order) {
          if (is_exp(u) || is_sin(u) || u == pi_) {
            return false;
          }
        }
      }
      log(4) << "Ignoring irrelevant constraint: "
             << (tlit_negated(lit) ? "(not " + atom->to_str() + ")" : atom->to_str()) << endlog;
      continue;
    }
    conj = mgr_->make_and(conj, tlit_negated(lit) ? mgr_->make_not(atom) : atom);
  }
  const Term_* formula;
  {
    ToplevelPropagator propagate(mgr_, nullptr, false, true, true);
    formula = propagate(conj, -1);
  }
  // The model point: constants, term-level conditionals and shift
  // applications of the rational sort take their model values.
  struct ModelVarVisitor {
    NtaSolver* solver;
    std::vector<const Term_*> found;
    int visit(const Term_* t, bool pre) {
      if (!pre) {
        return 2;
      }
      TermManager* m = solver->mgr_;
      const Symbol* s = t->get_symbol();
      const Type* ty = nullptr;
      if (s->get_output_type() == m->get_real_type() &&
          ((t->get_arity() == 0 && !m->is_number(s)) || m->is_term_ite(s, &ty) || s == solver->sin_shift_symbol_)) {
        // The term is replaced as a whole by its value, so the walk does not need to look for
        // further variables below it.
        found.push_back(t);
        return 1;
      }
      return 2;
    }
  } vars{this, {}};
  {
    TermVisitor<ModelVarVisitor> walk(&vars, true, &mgr_->get_visit_marks());
    walk.visit(formula, true);
  }
  TermManager::TermMap values;
  for (const Term_* t : vars.found) {
    QNumber v;
    if (!value(t, v)) {
      return false;
    }
    values[t] = mgr_->make_number(v);
  }
  // Every enclosure at the finest precision any entry has reached: a
  // sine far from 0 is reduced with pi's bounds, which its own entry's
  // precision may lag behind.
  int precision = 1;
  for (const auto& kv : term_info_) {
    precision = std::max(precision, kv.second.precision);
  }
  const Term_* bounds = mgr_->get_true_term();
  for (const Term_* t : entries()) {
    // The argument of a shifted sine has no exact value to enclose at. The plain sine it belongs
    // to is bounded at its own argument instead.
    if (has_shift_vars(t)) {
      continue;
    }
    QNumber arg(0);
    const Term_* g = pi_;
    if (t != pi_) {
      if (!value((*t)[0], arg)) {
        return false;
      }
      const Term_* n = mgr_->make_number(arg);
      // The bounds are put on the function applied to the model number, which is the form sin(x)
      // takes in k once x is replaced by its value. The nested solver can then match the two as
      // one leaf.
      if (is_sin(t)) {
        g = make_sin(n);
      } else {
        TermManager::SimplifySwitch off(*mgr_, false);
        g = mgr_->make_term(exp_symbol_, {n});
      }
    }
    std::optional<Bounds> b = proven_bounds(t, arg, precision);
    if (!b) {
      return false;
    }
    const Term_* lo = mgr_->make_number(b->first);
    const Term_* hi = mgr_->make_number(b->second);
    // Strict ends unless the enclosure is exact, or is sine's whole range.
    const bool strict = !(b->first == b->second) && !(is_sin(t) && b->first == -1L && b->second == 1L);
    log(4) << "adding bounds: " << b->first.to_str() << (strict ? " < " : " <= ") << outtermtext(g)
           << (strict ? " < " : " <= ") << b->second.to_str() << endlog;
    if (strict) {
      const Term_* neg_g = mgr_->make_not(mgr_->make_leq(g, lo));
      bounds = mgr_->make_and(bounds, mgr_->make_and(neg_g, mgr_->make_not(mgr_->make_leq(hi, g))));
    } else {
      const Term_* le_lo = mgr_->make_leq(lo, g);
      bounds = mgr_->make_and(bounds, mgr_->make_and(le_lo, mgr_->make_leq(g, hi)));
    }
  }
  const Term_* half_pi = mgr_->make_times(mgr_->make_number(QNumber(1, 2)), pi_);
  const Term_* mhalf_pi = mgr_->make_times(mgr_->make_number(QNumber(-1, 2)), pi_);
  const Term_* sin_half_pi = make_sin(half_pi);
  const Term_* eq_half_pi = mgr_->make_equal(sin_half_pi, mgr_->make_number(1));
  const Term_* sin_mhalf_pi = make_sin(mhalf_pi);
  bounds = mgr_->make_and(bounds, mgr_->make_and(eq_half_pi, mgr_->make_equal(sin_mhalf_pi, mgr_->make_number(-1))));
  // As a real constant, pi was collected with a model value of its own. That value is rational and
  // so never the true one; removing it keeps pi symbolic in k, held by its proven bounds alone.
  values.erase(pi_);
  std::vector<bool> marks;
  const Term_* k = mgr_->substitute(formula, values, marks, false);

  Configuration cfg;
  cfg.theory.na.enabled = mode == 2;
  // Turns off transcendental reasoning in the nested instance, so that it does not start checks of
  // this kind itself. Mode 2 leaves the rest of the nonlinear solver on.
  cfg.theory.na.nta_enabled = false;
  try {
    // Only the nested instance's unsatisfiable answer is trusted, and that
    // stays true however its terms are abstracted, so it takes exp, sin
    // and pi applications (and anything else) as plain leaves.
    std::unique_ptr<SubSolver> env =
        sub_solvers_of(config_->owner ? config_->owner->owner : nullptr).make(&cfg, mgr_, true, true);
    env->set_termination_test(termination_test_);
    env->assert_formula(bounds);
    // Asks for a counterexample: an assignment within the bounds under which the constraints fail.
    // The point is recorded when there is none.
    env->assert_formula(mgr_->make_not(k));
    if (env->check() != 0) {
      return false;
    }
    sat_point_ = values;
    return true;
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const Exception& e) {
    log(2) << "sat check failed: " << e.get_msg() << endlog;
    return false;
  }
}

// The term counts describe the entries registered now, while the check counters and times
// accumulate. Shifted sines are left out, so that a sine and its partner are not counted twice.
TheorySolver::Stats NtaSolver::get_stats() const {
  std::size_t exps = 0, sins = 0;
  for (const auto& kv : term_info_) {
    exps += is_exp(kv.first);
    sins += is_sin(kv.first) && !is_shifted_sin(kv.first);
  }
  auto dbl = [](double d) {
    std::ostringstream s;
    s << d;
    return s.str();
  };
  TheorySolver::Stats s{{"trans_num_exp_terms", std::to_string(exps)},
                        {"trans_num_sin_terms", std::to_string(sins)},
                        {"trans_num_axiom_checks", std::to_string(num_axiom_checks_)},
                        {"trans_num_sat_checks", std::to_string(num_sat_checks_)}};
  for (const auto& st : {exp_axioms_.get_stats(), pi_axioms_.get_stats(), sin_axioms_.get_stats()}) {
    s.insert(s.end(), st.begin(), st.end());
  }
  s.emplace_back("trans_axiom_check_time", dbl(axiom_check_time_));
  s.emplace_back("trans_sat_check_time", dbl(sat_check_time_));
  return s;
}

}  // namespace zolt::na
