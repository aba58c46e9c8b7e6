// Linear ranking functions of lassos by Farkas' lemma: the stem and the
// loop read as systems of inequalities, a template of a ranking function
// and a supporting invariant whose four conditions become linear
// constraints over multipliers, one check for all coefficients, and the
// invariant strengthened by an interpolant of the loop.

#include "ic3/provers/liveness.h"

#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "smt/api/environment.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <sstream>

namespace zolt::ic3 {

namespace {

// Appends a row for every (negated) order atom met; everything else is
// entered.
class LeqVisitor {
 public:
  LeqVisitor(TermManager* tm, std::vector<LassoRankFinder::Leq>& rows) : tm_(tm), rows_(rows) {}
  // The test looks through one negation to find the atom, but the row is built from t itself, so
  // mk_leq still sees the sign. Returning 1 keeps the walk out of the literal: if a negated atom
  // were entered, its positive child would be met as well and add the opposite row.
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      return 2;
    }
    const Term_* a = t->get_symbol() == tm_->get_not_symbol() ? t->get_child(0) : t;
    const Symbol* s = a->get_symbol();
    if (s == tm_->get_rat_leq_symbol() || s == tm_->get_int_leq_symbol()) {
      rows_.push_back(LassoRankFinder::mk_leq(tm_, t));
      return 1;
    }
    return 2;
  }

 private:
  TermManager* tm_;
  std::vector<LassoRankFinder::Leq>& rows_;
};

// Sums repeated occurrences of v, so x + x ends as one entry with coefficient 2, and lists v in
// order at its first occurrence. A coefficient that cancels to 0 keeps its entry. Walks go through
// order because the hash map's own order is not stable.
void add_coeff(TermManager* tm, LassoRankFinder::Leq& l, const Term_* v, const Term_* c) {
  auto it = l.coeffs.find(v);
  if (it == l.coeffs.end()) {
    l.coeffs[v] = c;
    l.order.push_back(v);
  } else {
    it->second = tm->make_plus(it->second, c);
  }
}

}  // namespace

// Real and Int state variables get a pair of unknown coefficients, s for the invariant and r for
// the ranking function; other sorts cannot stand in a linear sum. s_ and r_ run parallel to vars_,
// and the loops below index all three together. The unknowns are made once and serve every later
// call of operator().
LassoRankFinder::LassoRankFinder(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger_(logger), model_(model), options_(options) {
  TermManager* tm = model->term_manager();
  for (const Term_* v : model->statevars()) {
    const Type* t = v->get_symbol()->get_output_type();
    if (t == tm->get_real_type() || t == tm->get_int_type()) {
      vars_.push_back(v);
    }
  }
  const Type* R = tm->get_real_type();
  for (const Term_*& e : epsilon_) {
    e = fresh_var("epsilon", R);
  }
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    s_.push_back(fresh_var("rankfind.s", R));
    r_.push_back(fresh_var("rankfind.r", R));
  }
  s0_ = fresh_var("rankfind.s0", R);
  r0_ = fresh_var("rankfind.r0", R);
  delta_ = fresh_var("rankfind.delta", R);
  lbl_r0_ = fresh_var("rankfind.lbl_r0", tm->get_bool_type());
  lbl_s0_ = fresh_var("rankfind.lbl_s0", tm->get_bool_type());
}

LassoRankFinder::~LassoRankFinder() = default;

const Term_* LassoRankFinder::fresh_var(const std::string& name, const Type* sort) {
  TermManager* tm = model_->term_manager();
  // A name the term manager holds already (another finder's, or a
  // caller's) is passed over: a caller's variable would become a
  // coefficient.
  std::string n;
  do {
    n = "." + name + "." + std::to_string(counter_++);
  } while (tm->get_signature()->get_symbol(n.c_str()) != nullptr);
  return tm->make_constant(tm->make_symbol(n, sort));
}

// Multipliers are cached by row and constraint index, so repeated calls of operator() reuse the
// same variables instead of filling the signature. The row takes the high 32 bits of the key and
// the index the low ones; the casts through uint32_t stop a sign from spreading over the other
// half.
const Term_* LassoRankFinder::get_lambda(int row, int index) {
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(index);
  auto it = lambdas_.find(key);
  if (it != lambdas_.end()) {
    return it->second;
  }
  const Term_* l = fresh_var("lambda", model_->term_manager()->get_real_type());
  lambdas_[key] = l;
  return l;
}

// Turns a literal over <= into "sum of coefficient times variable, <= or <, constant". A negated
// atom swaps its sides and becomes strict. For example not (x <= 3) is 3 < x: x gets -1, the
// numerals sum to 3, and the row reads -x < -3, which over the integers is tightened to -x <= -4.
LassoRankFinder::Leq LassoRankFinder::mk_leq(TermManager* tm, const Term_* atom) {
  Leq out;
  const bool negated = atom->get_symbol() == tm->get_not_symbol();
  const Term_* a = negated ? atom->get_child(0) : atom;
  const Term_* lhs = a->get_child(0);
  const Term_* rhs = a->get_child(1);
  const Term_* one = tm->make_number(1);
  const Term_* minus_one = tm->make_number(-1);
  std::vector<std::pair<const Term_*, const Term_*>> work;
  if (negated) {
    work = {{rhs, one}, {lhs, minus_one}};
  } else {
    work = {{lhs, one}, {rhs, minus_one}};
  }
  out.strict = negated;
  const Term_* sum = tm->make_number(0);
  // Flattens the sums with a worklist of terms and the factor that applies to them. Numerals
  // collect in sum; whatever is not a sum, a binary product or a numeral counts as a variable,
  // even when it is a compound term.
  while (!work.empty()) {
    auto [t, c] = work.back();
    work.pop_back();
    const Symbol* s = t->get_symbol();
    if (s == tm->get_rat_plus_symbol() || s == tm->get_int_plus_symbol()) {
      for (std::size_t i = 0; i < t->get_arity(); ++i) {
        work.emplace_back(t->get_child(i), c);
      }
    } else if ((s == tm->get_rat_times_symbol() || s == tm->get_int_times_symbol()) && t->get_arity() == 2) {
      // The constant factor stands first in the normal form.
      work.emplace_back(t->get_child(1), tm->make_times(c, t->get_child(0)));
    } else if (tm->is_number(s)) {
      sum = tm->make_plus(sum, tm->make_times(c, t));
    } else {
      add_coeff(tm, out, t, c);
    }
  }
  // The numerals were gathered on the left-hand side, so they change sign on their way to the
  // right.
  out.constant = tm->make_times(minus_one, sum);
  const Type* I = tm->get_int_type();
  if (out.strict && lhs->get_symbol()->get_output_type() == I && rhs->get_symbol()->get_output_type() == I) {
    // Over the integers a < b is a <= b - 1.
    out.constant = tm->make_plus(out.constant, minus_one);
    out.strict = false;
  }
  return out;
}

// Appends to rows and takes them as holding together, so t has to be a conjunction of literals: an
// order atom below a disjunction would be read as a fact. Equalities yield no row, which is why
// the caller splits them into two inequalities first.
void LassoRankFinder::get_matrix(const Term_* t, std::vector<Leq>& rows) {
  TermManager* tm = model_->term_manager();
  LeqVisitor v(tm, rows);
  TermVisitor<LeqVisitor> walk(&v, true);
  walk.visit(t, true);
}

// Builds the inequality cur * x + next * x' <= k with template terms as coefficients. A null
// vector leaves its variables out altogether, and assert_farkas then requires the multipliers to
// cancel them if the rows mention them.
LassoRankFinder::Leq LassoRankFinder::get_ineq(const std::vector<const Term_*>* cur,
                                               const std::vector<const Term_*>* next, const Term_* k) {
  Leq out;
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    if (cur != nullptr) {
      out.coeffs[vars_[i]] = (*cur)[i];
      out.order.push_back(vars_[i]);
    }
    if (next != nullptr) {
      const Term_* vn = model_->next(vars_[i]);
      out.coeffs[vn] = (*next)[i];
      out.order.push_back(vn);
    }
  }
  out.constant = k;
  return out;
}

std::string LassoRankFinder::leq_text(const Leq& l) const {
  TermManager* tm = model_->term_manager();
  std::ostringstream out;
  out << "(" << (l.strict ? "<" : "<=") << " (+";
  for (const Term_* v : l.order) {
    out << " (* " << outterm(tm, l.coeffs.find(v)->second) << " " << outterm(tm, v) << ")";
  }
  out << ") " << outterm(tm, l.constant) << ")";
  return out.str();
}

// Asserts that the rows imply the target for all values of the variables. By Farkas' lemma it is
// enough to find multipliers >= 0 whose combination of the rows has the target's left side and a
// right side no larger than the target's. From x <= 3 and y <= 2, multipliers 1 and 1 give x + y
// <= 5. The unknown coefficients occur in the target alone, so the constraints stay linear. Strict
// rows are used as if they were <=, which gives up some strength but no correctness.
void LassoRankFinder::assert_farkas(zolt::Environment& env, const std::vector<Leq>& rows, const Leq& target,
                                    int index) {
  TermManager* tm = model_->term_manager();
  const Term_* zero = tm->make_number(0);
  uses_.push_back({rows, target, index});
  IC3_LOG_DEBUG(logger_, "farkas constraint " << index << "\nmatrix:");
  for (const Leq& r : rows) {
    IC3_LOG_DEBUG(logger_, leq_text(r));
  }
  IC3_LOG_DEBUG(logger_, "ineq: " << leq_text(target));
  std::vector<const Term_*> lambdas;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Term_* l = get_lambda(static_cast<int>(i), index);
    lambdas.push_back(l);
    const Term_* b = tm->make_leq(zero, l);
    IC3_LOG_DEBUG(logger_, "leq: " << outterm(tm, b));
    env.assert_formula(b);
  }
  // The columns: the target's variables, then those of the rows only.
  std::vector<const Term_*> columns = target.order;
  hsh::HashSet<const Term_*> seen;
  for (const Term_* v : target.order) {
    seen.insert(v);
  }
  for (const Leq& r : rows) {
    for (const Term_* v : r.order) {
      if (seen.insert(v).second) {
        columns.push_back(v);
      }
    }
  }
  // One equation per variable: the combined coefficient must be the target's, or 0 where the
  // target lacks the variable. The zero columns project away variables of intermediate steps that
  // the stem and loop still mention.
  for (const Term_* v : columns) {
    const Term_* sum = zero;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto it = rows[i].coeffs.find(v);
      if (it != rows[i].coeffs.end()) {
        sum = tm->make_plus(sum, tm->make_times(it->second, lambdas[i]));
      }
    }
    auto t = target.coeffs.find(v);
    const Term_* eq = tm->make_equal(sum, t != target.coeffs.end() ? t->second : zero);
    IC3_LOG_DEBUG(logger_, "eq: " << outterm(tm, eq));
    env.assert_formula(eq);
  }
  const Term_* bound = zero;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bound = tm->make_plus(bound, tm->make_times(rows[i].constant, lambdas[i]));
  }
  const Term_* last = tm->make_leq(bound, target.constant);
  IC3_LOG_DEBUG(logger_, "leq: " << outterm(tm, last));
  env.assert_formula(last);
}

// Returns a ranking function and a guard under which it is at least 0, or two nulls. Both
// arguments are conjunctions of literals over the state variables and their next versions; further
// variables are treated as local to the path.
std::pair<const Term_*, const Term_*> LassoRankFinder::operator()(const Term_* stem, const Term_* loop) {
  TermManager* tm = model_->term_manager();
  const Term_* minus_one = tm->make_number(-1);
  const Term_* zero = tm->make_number(0);
  std::vector<Leq> stem_rows;
  std::vector<Leq> loop_rows;
  get_matrix(stem, stem_rows);
  get_matrix(loop, loop_rows);
  // Cleared first, so a call that ends without a ranking function leaves no certificates of an
  // earlier one behind.
  uses_.clear();
  certificates_.clear();
  ZoltrixOptions zo = options_->zoltrixopts(OptionsManager::SOLVER);
  zo.config.model_generation = true;
  zolt::Environment env(&zo.config, tm, true);
  if (const TerminationTest* stop = model_->termination_test()) {
    env.set_termination_test(stop);
  }
  std::vector<const Term_*> neg_s;
  std::vector<const Term_*> s_minus_r;
  std::vector<const Term_*> neg_r;
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    neg_s.push_back(tm->make_times(minus_one, s_[i]));
    s_minus_r.push_back(tm->make_plus(s_[i], tm->make_times(minus_one, r_[i])));
    neg_r.push_back(tm->make_times(minus_one, r_[i]));
  }
  // The invariant holds at the loop head, its linear part does not
  // decrease along the loop, where it holds one pass lowers the ranking
  // function by delta, and the function stays at least 0.
  assert_farkas(env, stem_rows, get_ineq(nullptr, &neg_s, s0_), 1);
  assert_farkas(env, loop_rows, get_ineq(&s_, &neg_s, zero), 2);
  assert_farkas(env, loop_rows, get_ineq(&s_minus_r, &r_, tm->make_times(minus_one, tm->make_plus(delta_, s0_))), 3);
  // The decrease has to be strictly positive; with delta = 0 a constant function would meet the
  // conditions.
  env.assert_formula(tm->make_not(tm->make_leq(delta_, zero)));
  assert_farkas(env, loop_rows, get_ineq(nullptr, &neg_r, r0_), 4);
  env.assert_formula(tm->make_iff(lbl_r0_, tm->make_equal(r0_, zero)));
  env.assert_formula(tm->make_iff(lbl_s0_, tm->make_equal(s0_, zero)));
  // Deciding the labels true first steers the solver towards solutions whose constant terms are 0.
  // It is a preference, not a constraint, so solutions with other constants remain possible.
  env.add_preferred_for_branching(lbl_r0_, l_True);
  env.add_preferred_for_branching(lbl_s0_, l_True);
  // Unsatisfiable or unknown: no ranking function.
  if (env.check() != 1) {
    return {nullptr, nullptr};
  }
  auto combination = [&](const Term_* c0, const std::vector<const Term_*>& cs) {
    const Term_* sum = env.get_model_value(c0);
    for (std::size_t i = 0; i < vars_.size(); ++i) {
      sum = tm->make_plus(sum, tm->make_times(env.get_model_value(cs[i]), vars_[i]));
    }
    return tm->make_leq(zero, sum);
  };
  // The certificates in the solver's values, for a caller that checks them.
  auto value = [&](const Term_* t) {
    // The certificates are exact rationals. A model value that is not a numeral cannot be turned
    // into one and ends the call with an exception.
    QNumber q;
    if (!tm->is_number(env.get_model_value(t)->get_symbol(), &q)) {
      throw Exception("no numeral value of " + t->to_str());
    }
    return q;
  };
  std::vector<Certificate> certs;
  for (const Use& u : uses_) {
    Certificate c;
    c.rows = u.rows;
    for (std::size_t i = 0; i < u.rows.size(); ++i) {
      c.lambdas.push_back(value(get_lambda(static_cast<int>(i), u.index)));
    }
    for (const Term_* v : u.target.order) {
      c.target[v] = value(u.target.coeffs.find(v)->second);
    }
    c.target_constant = value(u.target.constant);
    certs.push_back(std::move(c));
  }
  const Term_* inv = combination(s0_, s_);
  const Term_* rank_atom = combination(r0_, r_);
  const Symbol* rs = rank_atom->get_symbol();
  // Building the atom may simplify it, for instance to a truth value when the coefficients of r
  // are all 0. Then no function can be read back from it.
  if (rs != tm->get_rat_leq_symbol() && rs != tm->get_int_leq_symbol()) {
    return {nullptr, nullptr};
  }
  const Leq rl = mk_leq(tm, rank_atom);
  // Reads the function back from the normalised atom: a row c*x <= d gives f = d - c*x, so 0 <= 2
  // + 3*x, kept in that form, has the row -3*x <= 2 and f = 2 + 3*x. Taking it from the atom makes
  // f and the atom agree in scale.
  const Term_* f = rl.constant;
  for (const Term_* v : rl.order) {
    f = tm->make_plus(f, tm->make_times(tm->make_times(minus_one, rl.coeffs.find(v)->second), v));
  }
  ZoltrixOptions zi = options_->zoltrixopts(OptionsManager::ITP);
  zolt::Environment itp(&zi.config, tm, true);
  if (const TerminationTest* stop = model_->termination_test()) {
    itp.set_termination_test(stop);
  }
  std::vector<const Term_*> nexts;
  for (const Term_* v : vars_) {
    nexts.push_back(model_->next(v));
  }
  // The loop is one side; the other says that the next state satisfies the invariant but has f
  // below 0. Condition 4 makes the two contradictory, and what they share is next-state variables,
  // so the interpolant speaks of the state after the loop.
  const int ga = itp.new_interpolation_group();
  const int gb = itp.new_interpolation_group();
  itp.set_interpolation_group(ga);
  itp.assert_formula(loop);
  itp.set_interpolation_group(gb);
  itp.assert_formula(tm->substitute(tm->make_and(inv, tm->make_not(tm->make_leq(zero, f))), vars_, nexts));
  // The interpolant comes from the refutation, so the check has to run before it is asked for.
  itp.check();
  const Term_* i = itp.get_interpolant({ga});
  // Renamed to current variables, the interpolant joins the invariant. The guard implies f >= 0,
  // and the interpolant part holds after any pass of the loop.
  const Term_* g = tm->make_and(inv, tm->substitute(i, nexts, vars_));
  certificates_ = std::move(certs);
  return {f, g};
}

}  // namespace zolt::ic3
