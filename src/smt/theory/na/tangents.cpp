// The inputs of the non-linear solver's bound and tangent lemmas: facts
// coeff·f rel rhs read off the trail for every factor f, and the choice of
// the points whose tangent planes refute a violated product, steered by the
// box its earlier tangent points cover (the frontier) and the coordinates
// already used. Frontiers and coordinates outlive backtracking on purpose:
// they only steer where lemmas are taken, and every lemma is valid anywhere.

#include "smt/terms/termmanager.h"
#include "smt/theory/na/nasolverinterface.h"

namespace zolt {

namespace {

// Serves the log line of extract_bounds. Relations without a case, such as NEQ, read as UNDEF;
// extract_bounds passes none of these, since a disequality has become LT or GT by then.
const char* op_name(na::Relation op) {
  switch (op) {
    case la::LinearTerm::LT:
      return "LT";
    case la::LinearTerm::LE:
      return "LE";
    case la::LinearTerm::EQ:
      return "EQ";
    case la::LinearTerm::GE:
      return "GE";
    case la::LinearTerm::GT:
      return "GT";
    default:
      return "UNDEF";
  }
}

std::string point_text(const QNumber& a, const QNumber& b) {
  std::string s("(");
  s += a.to_str();
  s += ", ";
  s += b.to_str();
  s += ")";
  return s;
}

}  // namespace

// ---- bounds read off the trail ----

void NaSolverInterface::extract_bounds(TheoryLit lit) {
  if (logger_->get_verbosity() >= 4) {
    log_clause(4, "extracting bounds from: ", na::Clause{lit});
  }
  const Term_* atom = tlit_atom(lit);
  if (atom->get_arity() != 2) {
    return;
  }
  const Term_* l = (*atom)[0];
  const Term_* r = (*atom)[1];
  const SymbolTag::tag tag = mgr_->get_tag(atom->get_symbol());
  na::Relation op;
  if (tag == SymbolTag::LEQ) {
    // A false l <= r is the strict l > r, so a negated literal yields bounds just as a plain one
    // does.
    op = tlit_negated(lit) ? la::LinearTerm::GT : la::LinearTerm::LE;
  } else if (tag == SymbolTag::EQ && mgr_->is_subtype(l->get_symbol()->get_output_type(), mgr_->get_real_type())) {
    if (!tlit_negated(lit)) {
      op = la::LinearTerm::EQ;
    } else if (cmp_values(l, r, la::LinearTerm::GT) == l_True) {
      // A disequality holds by the side the model takes; that strict
      // inequality is an atom of its own, which the lemma brings in.
      lit = mk_tlit(mgr_->make_leq(l, r), true);
      op = la::LinearTerm::GT;
    } else {
      // Also reached when the comparison is undecided. The new literal, not (r <= l), replaces the
      // original one, so that b.lit below states exactly the strict fact kept in b.op.
      lit = mk_tlit(mgr_->make_leq(r, l), true);
      op = la::LinearTerm::LT;
    }
  } else {
    return;
  }
  const Term_* minus_one = mgr_->make_number(-1);
  // Each side is split in turn, with the relation flipped for the right one so that the summand
  // always stands on the left. From 2·x·y + z <= 5 the summand 2·x·y gives 2·x·y <= 5 - z, stored
  // for x with coeff 2·y and for y with coeff 2·x.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<const Term_*> sides = get_elements(pass == 0 ? l : r, false);
    const Term_* other = pass == 0 ? r : l;
    const na::Relation rel = pass == 0 ? op : la::LinearTerm::flip_op(op);
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const Term_* rhs = mgr_->make_plus(other, mgr_->make_times(minus_one, make_sum(sides, i)));
      const std::vector<const Term_*> factors = get_elements(sides[i], true);
      for (const Term_* f : factors) {
        // A numeral is nothing to bound, but it still enters the coeff of the other factors.
        if (is_numeral(f)) {
          continue;
        }
        BoundInfo b;
        b.coeff = make_prod(factors, f);
        b.op = rel;
        b.rhs = rhs;
        b.lit = lit;
        bounds[f].insert(b);
        log(4, "NA") << "bound: x = " << f->to_str() << ", m = " << b.coeff->to_str() << ", info = [" << op_name(rel)
                     << " " << rhs->to_str() << "]" << endlog;
      }
    }
  }
}

// ---- tangent points ----

void NaSolverInterface::update_tangent_frontier(const Term_* m, const QNumber& a, const QNumber& b) {
  // The first point gives a box of zero size; later points can only widen it. Adding (5, 1) to [0,
  // 2]×[0, 2] gives [0, 5]×[0, 2].
  auto it = tangent_frontiers.find(m);
  if (it == tangent_frontiers.end()) {
    tangent_frontiers.insert(std::make_pair(m, TangentFrontier{a, a, b, b}));
    return;
  }
  TangentFrontier& f = it->second;
  if (a < f.min_x) {
    f.min_x = a;
  }
  if (f.max_x < a) {
    f.max_x = a;
  }
  if (b < f.min_y) {
    f.min_y = b;
  }
  if (f.max_y < b) {
    f.max_y = b;
  }
}

// Tells whether the tangent lemma at (p, q) is violated by the model, where a and b are the values
// of the factors and vm that of m. With a = 2, b = 3, vm = 8 the point (3, 2) gives T = 4 + 9 - 6
// = 7 < 8 and is accepted, while (4, 1) gives T = 2 + 12 - 4 = 10 and is rejected. Without a value
// for m no point is accepted.
bool NaSolverInterface::accept_point(const Term_* m, const QNumber& p, const QNumber& q, const QNumber& a,
                                     const QNumber& b) {
  QNumber vm;
  if (!evaluator->get_model(m, vm)) {
    return false;
  }
  // a·b - T = (a - p)·(b - q): the plane at (p, q) cuts the model off
  // exactly when vm lies on the wrong side of T.
  const QNumber t = q * a + p * b - p * q;
  return (a <= p && b >= q && t < vm) || (a >= p && b <= q && t < vm) || (a <= p && b <= q && vm < t) ||
         (a >= p && b >= q && vm < t);
}

unsigned NaSolverInterface::tangent_lemma(const Term_* m, const QNumber& a, const QNumber& b, bool check) {
  return queue(
      [&](na::LemmaList& l, na::ProofList* p) { return mult_axioms->make_tangent_lemma(m, a, b, check, l, p); });
}

// Moves (a, b) away from the box for as long as the tangent plane there still cuts the model off.
// On false, a and b are unchanged.
bool NaSolverInterface::adjust_frontier(const Term_* m, QNumber& a, QNumber& b) {
  auto it = tangent_frontiers.find(m);
  if (it == tangent_frontiers.end()) {
    return false;
  }
  const TangentFrontier f = it->second;
  int quadrant;
  // Ties count as outside, so a point on a corner still gets a quadrant. A point beside the box,
  // such as (5, 1) with [0, 2]×[0, 2], matches none of the four and goes to adjust_inner.
  if (a >= f.max_x && b >= f.max_y) {
    quadrant = 1;
  } else if (a >= f.max_x && b <= f.min_y) {
    quadrant = 2;
  } else if (a <= f.min_x && b <= f.min_y) {
    quadrant = 3;
  } else if (a <= f.min_x && b >= f.max_y) {
    quadrant = 4;
  } else {
    return adjust_inner(m, a, b);
  }
  // The centre is an integer inside the box (0 when the box crosses 0),
  // so that the doubled offsets stay integral.
  auto centre = [](const QNumber& lo, const QNumber& hi) {
    // Ends 3 and 8 give floor(3 + 5/2) = 5; ends of different sign, or with the same floor, give
    // 0.
    if (lo.sign() == hi.sign() && !(lo.floor() == hi.floor())) {
      return (lo + (hi - lo) / QNumber(2)).floor();
    }
    return QNumber(0);
  };
  const QNumber cx = centre(f.min_x, f.max_x);
  const QNumber cy = centre(f.min_y, f.max_y);
  QNumber dx = a - cx, dy = b - cy;
  QNumber sx = dx * QNumber(2), sy = dy * QNumber(2);
  int successes = 10;
  int failures = 10;
  const QNumber one(1);
  // dx and dy are the last accepted offsets, sx and sy the trial ones. Acceptance doubles the
  // trial, rejection goes halfway back, and the two counters allow at most 19 trials. In quadrant
  // 1 with a = 9 and cx = 5, dx is 4 and the trial 8 becomes 9, that is x = 14; if rejected, 4 +
  // 5/2 = 6.5 becomes 7, that is x = 12.
  for (;;) {
    // Rounding goes outward, up on the far side of the box and down on the near side, so that a
    // trial is never pulled back toward the centre.
    sx = quadrant == 1 || quadrant == 2 ? sx.floor() + one : sx.floor();
    sy = quadrant == 1 || quadrant == 4 ? sy.floor() + one : sy.floor();
    if (accept_point(m, sx + cx, sy + cy, a, b)) {
      // Offsets stop growing before they leave the machine-word form.
      if ((!dx.is_big() && sx.is_big()) || (!dy.is_big() && sy.is_big())) {
        break;
      }
      dx = sx;
      dy = sy;
      sx = sx * QNumber(2);
      sy = sy * QNumber(2);
      if (--successes == 0) {
        break;
      }
    } else {
      if (--failures == 0) {
        break;
      }
      sx = dx + (sx - dx) / QNumber(2);
      sy = dy + (sy - dy) / QNumber(2);
    }
  }
  const QNumber nx = dx + cx, ny = dy + cy;
  if (nx == a && ny == b) {
    return false;
  }
  log(2, "NA") << "pushed frontier of quadrant " << quadrant << " from " << point_text(a, b) << " to "
               << point_text(nx, ny) << endlog;
  // Written only after the loop, because every accept_point call in it needs the model's own a and
  // b.
  a = nx;
  b = ny;
  return true;
}

// Handles a point that is not beyond a corner, by the coordinates used before. With both a and b
// on used values it works in the cell up to their next larger ones, with one of them in a
// corridor, and with none it gives up. A value without a larger neighbour counts as unused.
bool NaSolverInterface::adjust_inner(const Term_* m, QNumber& a, QNumber& b) {
  const std::set<QNumber>& xs = tangent_xs[m];
  const std::set<QNumber>& ys = tangent_ys[m];
  auto next_of = [](const std::set<QNumber>& s, const QNumber& v, QNumber& out) {
    if (s.count(v) == 0) {
      return false;
    }
    auto it = s.upper_bound(v);
    if (it == s.end()) {
      return false;
    }
    out = *it;
    return true;
  };
  QNumber x2, y2;
  const bool x_on = next_of(xs, a, x2);
  const bool y_on = next_of(ys, b, y2);
  if (!x_on && !y_on) {
    return false;
  }
  if (!y_on) {
    return adjust_corridor(m, a, b, false);
  }
  if (!x_on) {
    return adjust_corridor(m, a, b, true);
  }
  const int n = config->tangent_lemmas_rat_approx;
  auto adopt = [&](const QNumber& p, const QNumber& q) {
    log(2, "NA") << "pushed inner point from " << point_text(a, b) << " to " << point_text(p, q) << endlog;
    a = p;
    b = q;
    return true;
  };
  // The pairs hold copies, so adopt may overwrite a and b. At (a, b) the plane gives T = a·b, so
  // this corner passes whenever the model's product differs from a·b.
  for (const auto& c : {std::make_pair(a, b), std::make_pair(a, y2), std::make_pair(x2, b), std::make_pair(x2, y2)}) {
    if (accept_point(m, c.first, c.second, a, b)) {
      return adopt(c.first, c.second);
    }
  }
  const QNumber half(1, 2);
  const QNumber mx = a + (x2 - a) * half;
  const QNumber my = b + (y2 - b) * half;
  const QNumber k = (my - b) / (mx - a);
  const QNumber k0 = b - k * a;
  QNumber d = x2;
  for (int i = 0; i < 10; ++i) {
    QNumber q = k * d + k0;
    if (n > 0) {
      d = rat_approx.approx(d, static_cast<uint32_t>(n), 0);
      q = rat_approx.approx(q, static_cast<uint32_t>(n), 0);
    }
    if (accept_point(m, d, q, a, b)) {
      return adopt(d, q);
    }
    d = d + (a - d) * half;
  }
  return false;
}

// Pins the used coordinate midway to its next used value, for example at 2 between 1 and 3, and
// lets the other one start near its model value and close half of the remaining gap after each
// rejection. Once it equals the model value, T is exactly a·b.
bool NaSolverInterface::adjust_corridor(const Term_* m, QNumber& a, QNumber& b, bool y_on_grid) {
  const std::set<QNumber>& grid = y_on_grid ? tangent_ys[m] : tangent_xs[m];
  const QNumber& g = y_on_grid ? b : a;
  auto it = grid.upper_bound(g);
  if (it == grid.end()) {
    return false;
  }
  const QNumber mid = g + (*it - g) / QNumber(2);
  const int n = config->tangent_lemmas_rat_approx;
  auto appr = [&](const QNumber& t) { return n > 0 ? rat_approx.approx(t, static_cast<uint32_t>(n), 0) : t; };
  QNumber p = y_on_grid ? mid : appr(a);
  QNumber q = y_on_grid ? appr(b) : mid;
  for (int i = 0; i < 10; ++i) {
    // A reference to p or q itself, so narrowing it changes the candidate being tested.
    QNumber& free = y_on_grid ? p : q;
    if (n > 0) {
      free = appr(free);
    }
    if (accept_point(m, p, q, a, b)) {
      log(2, "NA") << "pushed inner point from " << point_text(a, b) << " to " << point_text(p, q) << endlog;
      a = p;
      b = q;
      return true;
    }
    const QNumber& target = y_on_grid ? a : b;
    free = free + (target - free) / QNumber(2);
  }
  return false;
}

void NaSolverInterface::cover_tangent_frontier(const Term_* m, const std::vector<std::pair<QNumber, QNumber>>& points) {
  if (points.empty()) {
    return;
  }
  QNumber min_x = points[0].first, max_x = min_x, min_y = points[0].second, max_y = min_y;
  for (const auto& pt : points) {
    min_x = pt.first < min_x ? pt.first : min_x;
    max_x = max_x < pt.first ? pt.first : max_x;
    min_y = pt.second < min_y ? pt.second : min_y;
    max_y = max_y < pt.second ? pt.second : max_y;
  }
  const std::pair<QNumber, QNumber> corners[] = {{min_x, min_y}, {min_x, max_y}, {max_x, min_y}, {max_x, max_y}};
  std::vector<std::pair<QNumber, QNumber>> collected;
  auto it = tangent_frontiers.find(m);
  if (it == tangent_frontiers.end()) {
    collected.assign(std::begin(corners), std::end(corners));
  } else {
    const TangentFrontier f = it->second;
    for (const auto& c : corners) {
      const QNumber& u = c.first;
      const QNumber& v = c.second;
      if (f.min_x <= u && u <= f.max_x && f.min_y <= v && v <= f.max_y) {
        continue;
      }
      // The corner itself is not taken; its crossings with the box edges are. For the box [0,
      // 2]×[0, 2] and the corner (5, 1) these are (5, 0), (5, 2), (0, 1) and (2, 1), after which
      // the box reaches x = 5.
      collected.push_back({u, f.min_y});
      collected.push_back({u, f.max_y});
      collected.push_back({f.min_x, v});
      collected.push_back({f.max_x, v});
    }
  }
  // Runs after the collection is complete, since widening the box earlier would shift the
  // crossings of the remaining corners.
  for (const auto& pt : collected) {
    tangent_lemma(m, pt.first, pt.second, false);
    update_tangent_frontier(m, pt.first, pt.second);
    tangent_xs[m].insert(pt.first);
    tangent_ys[m].insert(pt.second);
  }
}

unsigned NaSolverInterface::add_tangent_mul_lemmas(const Term_* m) {
  QNumber a, b, vm;
  if (!get_value((*m)[0], a, true) || !get_value((*m)[1], b, true) || !evaluator->get_model(m, vm)) {
    return 0;
  }
  for (long v : {0L, 1L, -1L}) {
    tangent_xs[m].insert(QNumber(v));
    tangent_ys[m].insert(QNumber(v));
  }
  const std::size_t start = lemmas.size();
  std::vector<std::pair<QNumber, QNumber>> used;
  // When the moved point yields no lemma, a and b still hold it, and the integer neighbours below
  // are taken from there.
  if (adjust_frontier(m, a, b) && tangent_lemma(m, a, b, true) > 0) {
    used.push_back({a, b});
  } else {
    // One coordinate goes to its neighbouring integers: the one with the
    // larger denominator, so that the points stay simple.
    const bool move_a = b.get_den() < a.get_den();
    const QNumber f = (move_a ? a : b).floor();
    // For a = 5/2 and b = 3 the points are (2, 3) and (3, 3). On equal denominators b is the one
    // that moves.
    for (const QNumber& g : {f, f + QNumber(1)}) {
      const QNumber& p = move_a ? g : a;
      const QNumber& q = move_a ? b : g;
      if (tangent_lemma(m, p, q, true) > 0) {
        used.push_back({p, q});
      }
    }
  }
  // Only points that produced a lemma become used coordinates and widen the box.
  for (const auto& pt : used) {
    tangent_xs[m].insert(pt.first);
    tangent_ys[m].insert(pt.second);
  }
  if (config->enable_tangent_lemmas_frontier) {
    cover_tangent_frontier(m, used);
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

}  // namespace zolt
