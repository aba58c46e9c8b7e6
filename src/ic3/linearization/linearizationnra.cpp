// The product half of the linearisation refinement: the check of every
// abstract product against the product of its factors in the model of
// the refinement, monotonicity lemmas between products, tangent planes at
// points chosen near the model's, initial axioms and bound tangents up
// front, and the search for a model whose products all lie on lines.

#include "ic3/core/ic3util.h"
#include "ic3/linearization/linearization.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/unroller.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/logger.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

const char* const kNraFailure = "Linearization refinement failure: ";

}  // namespace

NraRefiner::NraRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* r)
    : logger_(logger), options_(options), refiner_(r), axioms_(logger, r->term_manager, r->abstractor->fmul_symbol()) {
  // The option is a bit mask with one bit for each group of product axioms: 5 is 1 + 4, so it
  // turns on commutative and zero and leaves the other three off. NtaRefiner's constructor reads
  // the bits from 32 upward of the same number, so a new group here must not reuse one of those.
  const int groups = options->linearization().refine_add_initial_axioms;
  axioms_.commutative = (groups & 1) != 0;
  axioms_.sign = (groups & 2) != 0;
  axioms_.zero = (groups & 4) != 0;
  axioms_.neutral = (groups & 8) != 0;
  axioms_.proportionality = (groups & 16) != 0;
}

bool NraRefiner::nonlinear() const {
  // Transcendental models have products too: those of the tangents' axioms.
  return (refiner_->abstractor->model()->features() & (ModelManager::FEAT_NA | ModelManager::FEAT_TRAN)) != 0;
}

// Puts the refiner back to its first state. The frontiers and counters are cleared here and not in
// repopulate_fmul_terms, so collecting the products again keeps the tangent boxes built so far.
void NraRefiner::init() {
  fmul_terms_.clear();
  path_fmuls_.clear();
  reduced_fmuls_.clear();
  tangent_frontiers_.clear();
  fmul_data_.clear();
  tangent_lemmas_cnt_ = 0;
  mono_lemmas_cnt_ = 0;
  if (nonlinear()) {
    repopulate_fmul_terms();
  }
}

// Collects the products in two forms: fmul_terms_ holds the untimed ones of the initial,
// transition and property formulas, path_fmuls_ the timed ones of the unrolled path. The
// refinement loops over the first and asks relevant() whether the copy at a given step is among
// the second.
void NraRefiner::repopulate_fmul_terms() {
  LinearizationAbstractor* a = refiner_->abstractor;
  fmul_terms_.clear();
  path_fmuls_.clear();
  // The set drops a product that occurs in more than one of the three formulas. Its order follows
  // the hash, hence the sort below, which fixes the order in which products are checked and lemmas
  // added.
  hsh::HashSet<const Term_*> all;
  for (const Term_* f : {refiner_->lin_init_relation(), refiner_->lin_trans_relation(), refiner_->lin_prop()}) {
    if (f == nullptr) continue;
    for (const Term_* t : a->get_fmuls(f)) {
      all.insert(t);
    }
  }
  fmul_terms_.assign(all.begin(), all.end());
  std::sort(fmul_terms_.begin(), fmul_terms_.end(), term_lt);
  (*logger_)("IC3") << loglevel(4) << "* fmuls_cnt = " << fmul_terms_.size() << endlog;
  IC3_LOG_DEBUG(logger_, "fmul terms: " << outtermlist(refiner_->term_manager, fmul_terms_));
  // Without a path formula path_fmuls_ stays empty, so relevant() answers false for every product
  // until this runs again with one.
  if (refiner_->path_formula == nullptr) {
    return;
  }
  for (const Term_* t : a->get_fmuls(refiner_->path_formula)) {
    path_fmuls_.insert(t);
  }
}

bool NraRefiner::requires_refinement() const { return nonlinear() && !fmul_terms_.empty(); }

// Tells whether the copy of t at step i takes part in the current path. With
// refine_reduced_assignment it must also occur in the reduced assignment that smt_refine read
// last, which keeps the number of lemmas down.
bool NraRefiner::relevant(const Term_* t, std::size_t i) {
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  if (ti == nullptr || path_fmuls_.count(ti) == 0) {
    return false;
  }
  return !options_->linearization().refine_reduced_assignment || reduced_fmuls_.count(ti) != 0;
}

// Reads the model's values for the product t at step i. They are cached under the timed term and
// hold for one model, so smt_refine empties the cache before it looks at the next one.
NraRefiner::FmulData NraRefiner::get_fmul_data(const Term_* t, std::size_t i) {
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  auto it = fmul_data_.find(ti);
  if (it != fmul_data_.end()) {
    return it->second;
  }
  // The factors' values are those of the abstract factors: a nested
  // product's application, not the product of its own factors, is what
  // the model multiplies, and only a point at those values cuts it off.
  FmulData d;
  d.term = t;
  d.step = i;
  d.x_value = refiner_->get_model_num(ti->get_child(0), true);
  d.y_value = refiner_->get_model_num(ti->get_child(1), true);
  d.value = refiner_->get_model_num(ti, true);
  // Factor values 2 and 3 with a product value of 7 give error 1; error 0 means that the model
  // multiplies correctly at this product.
  d.error = d.value - d.x_value * d.y_value;
  fmul_data_[ti] = d;
  return d;
}

void NraRefiner::add_starting_lemma(std::size_t k) {
  if (!nonlinear()) {
    return;
  }
  const LinearizationOptions& o = options_->linearization();
  if (o.refine_add_initial_axioms > 0) {
    for (const Term_* t : fmul_terms_) {
      const FunctionAxioms::Lemmas a = axioms_.make_initial_axioms(t);
      for (std::size_t i = 0; i <= k; ++i) {
        if (!relevant(t, i)) continue;
        refiner_->add_lemma(a, i);
        // Starts this product's box at the origin. cover_tangent_frontier then finds a box at the
        // first refinement and extends it from (0, 0), where it would otherwise begin with the
        // corners of its own points.
        update_tangent_frontier(t, i, QNumber(0L), QNumber(0L));
      }
    }
  }
  if (o.refine_preprocess_bounds) {
    add_bound_tangent_lemma(k);
  }
}

// Returns false when each relevant product already equals the product of its factors in the model,
// and true when new lemma instances were added. Wrong products without a new lemma end in an
// exception.
bool NraRefiner::smt_refine(std::size_t k) {
  if (!nonlinear()) {
    return false;
  }
  const LinearizationOptions& o = options_->linearization();
  fmul_data_.clear();
  reduced_fmuls_.clear();
  if (o.refine_reduced_assignment) {
    for (const Term_* a : refiner_->reduced_assignment) {
      for (const Term_* t : refiner_->abstractor->get_fmuls(a)) {
        reduced_fmuls_.insert(t);
      }
    }
  }
  std::vector<FmulData> wrong;
  for (const Term_* t : fmul_terms_) {
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(t, i)) continue;
      FmulData d = get_fmul_data(t, i);
      if (d.error != 0) {
        wrong.push_back(d);
      }
    }
  }
  if (wrong.empty()) {
    return false;
  }
  // The maximum runs over both factors of the wrong products only; when nothing is wrong the
  // return above leaves the old number in place.
  largest_factor_bits_ = 0;
  for (const FmulData& d : wrong) {
    largest_factor_bits_ = std::max({largest_factor_bits_, na::size_in_bits(d.x_value), na::size_in_bits(d.y_value)});
  }
  // Progress is measured by the number of lemma instances, not by what the two steps below return:
  // they may report conflicts whose lemmas are already there.
  const std::size_t before = refiner_->lemma_instances.size();
  if (o.refine_monotone) {
    smt_refine_monotone(k);
  }
  if (o.refine_tangent) {
    for (const FmulData& d : wrong) {
      smt_refine_tangent(d);
    }
  }
  // Lemmas that were all asserted before change nothing: the next check
  // would find the same wrong products again.
  if (refiner_->lemma_instances.size() == before) {
    throw Prover::error(kNraFailure, -1);
  }
  return true;
}

// Looks for pairs of products whose model values break monotonicity in the absolute values of the
// factors, first within one step, then across two neighbouring steps.
bool NraRefiner::smt_refine_monotone(std::size_t k) {
  std::vector<const Term_*> cur;
  for (const Term_* t : fmul_terms_) {
    if (refiner_->is_cur(t)) {
      cur.push_back(t);
    }
  }
  std::vector<std::pair<FmulData, FmulData>> kept;
  auto test = [&](const Term_* t1, std::size_t i1, const Term_* t2, std::size_t i2) {
    FmulData d1 = get_fmul_data(t1, i1);
    FmulData d2 = get_fmul_data(t2, i2);
    // Two correct products are real products, and those are monotone, so such a pair cannot be in
    // conflict.
    if (d1.error == 0 && d2.error == 0) return;
    if (is_monotone_conflict(d1, d2)) {
      kept.emplace_back(d1, d2);
    }
  };
  // Both orders of a pair are tried, because is_monotone_conflict only asks whether the first
  // product is too large for the second.
  for (const Term_* t1 : fmul_terms_) {
    for (const Term_* t2 : fmul_terms_) {
      if (t1 == t2) continue;
      for (std::size_t j = 0; j <= k; ++j) {
        if (relevant(t1, j) && relevant(t2, j)) {
          test(t1, j, t2, j);
        }
      }
    }
  }
  // A product against itself or another one a step later: the lemma is
  // then one of the transition.
  for (const Term_* c1 : cur) {
    for (const Term_* c2 : cur) {
      // The bound is i < k and not i <= k, as the second product is read at step i + 1.
      for (std::size_t i = 0; i < k; ++i) {
        if (relevant(c1, i) && relevant(c2, i + 1)) {
          test(c1, i, c2, i + 1);
        }
      }
    }
  }
  for (const auto& [d1, d2] : kept) {
    // A lemma is stated over untimed terms and placed at one step. For a pair at steps 2 and 3 the
    // second product is written with next-state variables, so that the lemma at step 2 speaks of
    // its copy at step 3.
    const Term_* t2 = d1.step == d2.step ? d2.term : refiner_->model_manager->next(d2.term);
    refiner_->add_lemma(axioms_.make_monotone_lemma(d1.term, t2), d1.step);
    ++mono_lemmas_cnt_;
  }
  return !kept.empty();
}

// True when the first product's factors are no larger than the second's, in one pairing or the
// other, and yet its value is too large. Take 2 * 3 valued 7 and 2 * 4 valued 6: 2 <= 2, 3 <= 4
// and 6 < 7, a conflict. The later clauses ask for strict growth: 1 * 3 and 2 * 3 both valued 5
// conflict as well. They need the other factors to be nonzero, since 1 * 0 and 2 * 0 are rightly
// equal.
bool NraRefiner::is_monotone_conflict(const FmulData& d1, const FmulData& d2) {
  const QNumber x1 = abs(d1.x_value), y1 = abs(d1.y_value), z1 = abs(d1.value);
  const QNumber x2 = abs(d2.x_value), y2 = abs(d2.y_value), z2 = abs(d2.value);
  const bool y1nz = d1.y_value != 0, y2nz = d2.y_value != 0, x1nz = d1.x_value != 0, x2nz = d2.x_value != 0;
  return (((x1 <= x2 && y1 <= y2) || (x1 <= y2 && y1 <= x2)) && z2 < z1) ||
         (y1nz && y2nz && x1 < x2 && y1 <= y2 && z1 >= z2) || (x1nz && x2nz && x1 <= x2 && y1 < y2 && z1 >= z2) ||
         (y1nz && x2nz && x1 < y2 && y1 <= x2 && z1 >= z2) || (x1nz && y2nz && x1 <= y2 && y1 < x2 && z1 >= z2);
}

// Searches for a real counterexample by forcing each relevant product onto a line where its value
// is linear in one factor. True means that the solver found one, whose values can be read from
// sat_strategy_env; false only means that none was found on these lines.
bool NraRefiner::try_find_model(std::size_t k) {
  LinearizationRefiner& r = *refiner_;
  if (r.sat_strategy_env == nullptr) {
    r.sat_strategy_env = std::make_unique<zolt::Environment>(&r.solver_config, true);
  } else {
    // The environment is kept between calls and only its assertions go, so formulas of an earlier
    // path cannot constrain this search.
    r.sat_strategy_env->reset_assertions();
  }
  zolt::Environment& env = *r.sat_strategy_env;
  if (const TerminationTest* stop = r.model_manager->termination_test()) {
    env.set_termination_test(stop);
  }
  TermManager* own = env.get_term_manager();
  TermManager* tm = r.term_manager;
  hsh::HashSet<const Term_*> asserted;
  // Built in the refiner's term manager and copied: the copies keep the
  // names of the timed variables, so that their values read back.
  auto assert_once = [&](const Term_* f) {
    if (asserted.insert(f).second) {
      env.assert_formula(own->copy_term(tm, f));
    }
  };
  const bool reduced = options_->linearization().refine_sat_strategy_reduced_assignment;
  for (const Term_* a : reduced ? r.reduced_assignment : r.bool_assignment) {
    assert_once(a);
  }
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  const Term_* minus_one = tm->make_number(-1);
  // The lines at 0, 1 and -1 are asserted for every product, so a model value equal to one of them
  // needs no line of its own.
  auto is_unit = [](const QNumber& q) { return q == 0 || q == 1 || q == -1; };
  for (const Term_* t : fmul_terms_) {
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(t, i)) continue;
      const FmulData d = get_fmul_data(t, i);
      const Term_* ti = r.unroller->at_time(t, static_cast<int>(i));
      const Term_* a = ti->get_child(0);
      const Term_* b = ti->get_child(1);
      const Term_* X = tm->make_number(d.x_value);
      const Term_* Y = tm->make_number(d.y_value);
      auto f = [&](const Term_* u, const Term_* v) { return axioms_.fun_app(u, v); };
      assert_once(tm->make_equal(f(a, zero), zero));
      assert_once(tm->make_equal(f(a, one), a));
      assert_once(tm->make_equal(f(a, minus_one), tm->make_times(minus_one, a)));
      // In a square the equations above suffice: a = 1 turns f(a, a) into f(a, 1) by congruence,
      // and that is a.
      if (a != b) {
        assert_once(tm->make_equal(f(zero, b), zero));
        assert_once(tm->make_equal(f(one, b), b));
        assert_once(tm->make_equal(f(minus_one, b), tm->make_times(minus_one, b)));
      }
      if (!is_unit(d.x_value)) {
        // With a model value of 3 this states f(3, b) = 3 * b. When the search picks a = 3,
        // congruence makes the product f(a, b) equal 3 * b, which is its true value.
        assert_once(tm->make_equal(f(X, b), tm->make_times(X, b)));
      }
      if (a != b && !is_unit(d.y_value)) {
        assert_once(tm->make_equal(f(a, Y), tm->make_times(Y, a)));
      }
      // One factor on a line: the product is then the true one.
      const Term_* eq_a = tm->make_equal(a, zero);
      const Term_* either_a = tm->make_or(eq_a, tm->make_equal(a, one));
      const Term_* on_line = tm->make_or(either_a, tm->make_equal(a, minus_one));
      if (!is_unit(d.x_value)) {
        on_line = tm->make_or(on_line, tm->make_equal(a, X));
      }
      if (a != b) {
        const Term_* eq_b = tm->make_equal(b, zero);
        const Term_* either_b = tm->make_or(eq_b, tm->make_equal(b, one));
        on_line = tm->make_or(on_line, tm->make_or(either_b, tm->make_equal(b, minus_one)));
        if (!is_unit(d.y_value)) {
          on_line = tm->make_or(on_line, tm->make_equal(b, Y));
        }
      }
      assert_once(on_line);
    }
  }
  return env.check() == 1;
}

void NraRefiner::print_stats() {
  if (!nonlinear()) {
    return;
  }
  (*logger_)("IC3") << loglevel(4) << "* mult_tangnet_lemmas_cnt = " << tangent_lemmas_cnt_ << endlog;
  (*logger_)("IC3") << loglevel(4) << "* mult_mono_lemmas_cnt = " << mono_lemmas_cnt_ << endlog;
}

// ---------------------------------------------------------------------------
// Tangent planes

void NraRefiner::add_tangent_lemma(const Term_* t, std::size_t i, const QNumber& a, const QNumber& b) {
  refiner_->add_lemma(axioms_.make_tangent_lemma(t, a, b), i);
  // Counts every request for a plane, whether or not it leads to a new lemma instance.
  ++tangent_lemmas_cnt_;
}

// Chooses the points at which tangent planes are added for one wrong product: rounded, exact or
// approximated ones as the options say, then optionally points for the inverse relations and
// planes that extend the product's box.
bool NraRefiner::smt_refine_tangent(const FmulData& d) {
  const LinearizationOptions& o = options_->linearization();
  const QNumber& x = d.x_value;
  const QNumber& y = d.y_value;
  const QNumber& z = d.value;
  const int p = o.refine_rational_approx;
  std::vector<Point> points;
  if (o.refine_tangent_rounding) {
    // The factor of the larger denominator is rounded: fewer digits in
    // the lemmas, and the line through the other factor's exact value
    // still cuts the model off by congruence.
    if (y.get_den() < x.get_den()) {
      points.emplace_back(x.floor(), y);
      points.emplace_back(x.floor() + QNumber(1L), y);
    } else {
      points.emplace_back(x, y.floor());
      points.emplace_back(x, y.floor() + QNumber(1L));
    }
  } else if (p < 1) {
    points.emplace_back(x, y);
  } else {
    points.push_back(mult_point_rat_approx({x, y}, z, static_cast<unsigned>(p)));
  }
  // The relation z = x * y also reads x * (1/z) = 1/y and (1/z) * y = 1/x, as 2 * 1/6 = 1/3 shows
  // for 2 * 3 = 6. The points (x, 1/z) and (1/z, y) belong to these two forms; a zero has no
  // inverse and is left out.
  if (o.refine_tangent_triple && z != 0) {
    const QNumber r = z.inv();
    if (p < 1) {
      points.emplace_back(x, r);
      points.emplace_back(r, y);
    } else {
      if (y != 0) points.push_back(mult_point_rat_approx({x, r}, y.inv(), static_cast<unsigned>(p)));
      if (x != 0) points.push_back(mult_point_rat_approx({r, y}, x.inv(), static_cast<unsigned>(p)));
    }
  }
  for (const Point& pt : points) {
    add_tangent_lemma(d.term, d.step, pt.first, pt.second);
  }
  if (o.refine_tangent_frontier) {
    cover_tangent_frontier(d.term, d.step, points);
  }
  return !points.empty();
}

// Looks for a simpler point (a, b) near p whose tangent plane still excludes the value v at p.
NraRefiner::Point NraRefiner::mult_point_rat_approx(const Point& p, const QNumber& v, unsigned precision) {
  const QNumber& a0 = p.first;
  const QNumber& b0 = p.second;
  IC3_LOG_DEBUG(logger_, "NraRefiner : Finding Rational Approximation of " << a0 << " and " << b0);
  QNumber a = a0;
  QNumber b = b0;
  // Precisions p, p + 1, ... up to 11; then the exact point, so that the
  // search always ends.
  for (unsigned n = precision;; ++n) {
    if (logger_->get_verbosity() >= 5) {
      (*logger_)("IC3") << loglevel(5) << "[" << __func__ << ":" << __LINE__ << "] "
                        << "." << flushlog;
    }
    a = refiner_->approximator.approx(a0, n, 0);
    b = refiner_->approximator.approx(b0, n, 0);
    // T is the height at (a0, b0) of the plane that touches the product at (a, b); the true
    // product differs from it by (a0 - a) * (b0 - b). Where that is positive the plane is a lower
    // bound, so v must lie below T to be excluded; where it is negative, above. For a0 = b0 = 3/2
    // and a = b = 1, T is 2 and the product 9/4: v = 1 is cut off, v = 17/8 is not.
    const QNumber T = b * a0 + a * b0 - a * b;
    const bool separated = (a0 <= a && b0 >= b && T < v) || (a0 >= a && b0 <= b && T < v) ||
                           (a0 <= a && b0 <= b && v < T) || (a0 >= a && b0 >= b && v < T);
    if (separated) {
      break;
    }
    if (n > 10) {
      a = a0;
      b = b0;
      break;
    }
  }
  IC3_LOG_DEBUG(logger_, "");
  IC3_LOG_DEBUG(logger_, "NraRefiner : Approximated a = " << a);
  IC3_LOG_DEBUG(logger_, "NraRefiner : Approximated b = " << b);
  return {a, b};
}

// Widens the box of the tangent points used for this product at this step so that it holds (a, b);
// the first point makes a box of that single point.
void NraRefiner::update_tangent_frontier(const Term_* t, std::size_t i, const QNumber& a, const QNumber& b) {
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  auto it = tangent_frontiers_.find(ti);
  if (it == tangent_frontiers_.end()) {
    tangent_frontiers_[ti] = TangentFrontier{a, a, b, b};
    return;
  }
  TangentFrontier& f = it->second;
  if (a < f.x_lo) f.x_lo = a;
  if (a > f.x_hi) f.x_hi = a;
  if (b < f.y_lo) f.y_lo = b;
  if (b > f.y_hi) f.y_hi = b;
}

// Extends the product's box over the given points and adds the planes this takes. From the box at
// the origin and the single point (2, 3) come planes at (2, 0) and (0, 3), and the box grows to
// [0, 2] by [0, 3].
void NraRefiner::cover_tangent_frontier(const Term_* t, std::size_t i, const std::vector<Point>& points) {
  if (points.empty()) {
    return;
  }
  QNumber a_min = points[0].first, a_max = points[0].first;
  QNumber b_min = points[0].second, b_max = points[0].second;
  for (const Point& p : points) {
    if (p.first < a_min) a_min = p.first;
    if (p.first > a_max) a_max = p.first;
    if (p.second < b_min) b_min = p.second;
    if (p.second > b_max) b_max = p.second;
  }
  const Point corners[] = {{a_min, b_min}, {a_min, b_max}, {a_max, b_min}, {a_max, b_max}};
  std::vector<Point> q;
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  auto it = tangent_frontiers_.find(ti);
  if (it != tangent_frontiers_.end()) {
    // A corner outside the box gets the points where its lines meet the
    // box's edges, so that the planes cover the whole box.
    const TangentFrontier f = it->second;
    for (const Point& c : corners) {
      // A corner within the box adds nothing. All corners are tested against the box as it stood
      // at entry, since it is widened only in the last loop.
      if (f.x_lo <= c.first && c.first <= f.x_hi && f.y_lo <= c.second && c.second <= f.y_hi) continue;
      q.emplace_back(c.first, f.y_lo);
      q.emplace_back(c.first, f.y_hi);
      q.emplace_back(f.x_lo, c.second);
      q.emplace_back(f.x_hi, c.second);
    }
  } else {
    q.assign(std::begin(corners), std::end(corners));
  }
  for (const Point& p : q) {
    add_tangent_lemma(t, i, p.first, p.second);
    update_tangent_frontier(t, i, p.first, p.second);
  }
}

// Adds planes at the bounds of the factors before any model is seen. Bounds 0 and 4 for x and 1
// and 2 for y give the four points (0, 1), (0, 2), (4, 1) and (4, 2). A product with an unbounded
// factor gets no point.
void NraRefiner::add_bound_tangent_lemma(std::size_t k) {
  TermManager* tm = refiner_->term_manager;
  auto& bounds = refiner_->simple_bounds;
  auto value = [&](const Term_* c) {
    QNumber q;
    if (!tm->is_number(c->get_symbol(), &q)) {
      throw Prover::error(std::string(kNraFailure) + "error adding tangent lemmas for simple bounds", -1);
    }
    return q;
  };
  // Every point is computed before any lemma is added, so that a failure
  // leaves the check as it was.
  std::vector<std::pair<const Term_*, std::vector<Point>>> all;
  for (const Term_* t : fmul_terms_) {
    const Term_* x = t->get_child(0);
    const Term_* y = t->get_child(1);
    std::vector<Point> points;
    auto bx = bounds.find(x);
    auto by = bounds.find(y);
    if (bx != bounds.end() && by != bounds.end()) {
      for (const Term_* c : bx->second) {
        const QNumber vc = value(c);
        // A square has one factor, so only points with equal coordinates can occur: bounds 0 and 4
        // give (0, 0) and (4, 4).
        if (x == y) {
          points.emplace_back(vc, vc);
          continue;
        }
        for (const Term_* e : by->second) {
          points.emplace_back(vc, value(e));
        }
      }
    }
    all.emplace_back(t, std::move(points));
  }
  for (const auto& [t, points] : all) {
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(t, i)) continue;
      for (const Point& p : points) {
        add_tangent_lemma(t, i, p.first, p.second);
      }
      cover_tangent_frontier(t, i, points);
    }
  }
}

}  // namespace zolt::ic3
