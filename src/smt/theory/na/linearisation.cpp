// The linearisation satisfiability check of the non-linear solver: a
// nested linear instance on the shared term manager, in which every
// product is a fresh constant tied to its factors by clauses that fix one
// factor to 0, 1, -1 or its current value; and the small term operations
// over products and sums that the lemma driver uses.

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/rusage.h"
#include "smt/theory/na/nasolverinterface.h"

#include <algorithm>

namespace zolt {

// Decides whether the current constraints have a solution near the current model by handing a
// linear version of them to a nested solver. check_sat maps products, divisions and transcendental
// terms to proxy constants, collects the clauses that tie each product proxy to its factors, and
// asserts the trail, the equalities and those clauses through the same substitution. The nested
// instance is created at the first check and reset before later ones. The remaining methods
// flatten products and sums into sorted lists and rebuild them, with products passing through a
// normalizer created on first use.
const Term_* NaSolverInterface::make_proxy(const Term_* t, const char* prefix) {
  // Through the private path: a user symbol of the same name and sort
  // must never be merged with the product it would then stand for.
  const std::string name = std::string(".") + prefix + std::to_string(t->get_id());
  // The name depends only on prefix and term id, so term 12 under "{na-fmul}" asks for
  // ".{na-fmul}12" at every check.
  return proxies.get_constant(mgr_, name, t->get_symbol()->get_output_type());
}

std::unique_ptr<SubSolver> NaSolverInterface::create_sub_solver(Configuration* cfg, TermManager* mgr) {
  return sub_solvers_of(config->owner ? config->owner->owner : nullptr).make(cfg, mgr, true, false);
}

void NaSolverInterface::init_satenv() {
  Configuration cfg;
  cfg.model_generation = true;
  // The nested instance runs without the non-linear solver; check_sat has to replace the products
  // before it asserts a formula.
  cfg.theory.na.enabled = false;
  cfg.preprocessor.toplevel_propagation = false;
  sat_env = create_sub_solver(&cfg, mgr_);
}

// True means that the nested instance found a solution; false means only that none was found under
// the restricted factor values. If the model has x = 2 and y = 3, then x·y = 10 can still be met
// by x = 2, y = 5, because one fixed factor is enough.
bool NaSolverInterface::check_sat() {
  if (!config->sat_check_enabled) {
    return false;
  }
  // The destructor adds the elapsed time on every way out, early returns and exceptions included.
  struct Timer {
    double& total;
    double start = get_cpu_time_sec();
    ~Timer() { total += get_cpu_time_sec() - start; }
  } timer{sat_check_time};
  ++num_sat_checks;
  retry_sat_check = false;
  if (!sat_env) {
    init_satenv();
  } else {
    sat_env->reset_assertions();
  }
  sat_env->set_termination_test(termination_test_);

  TermManager::TermMap subst;
  std::vector<const Term_*> constraints;
  const Term_* zero = mgr_->make_number(0);
  const Term_* one = mgr_->make_number(1);
  const Term_* minus_one = mgr_->make_number(-1);
  auto implies = [this](const Term_* a, const Term_* b) { return mgr_->make_or(mgr_->make_not(a), b); };
  // These three values have clauses of their own below, so a model value among them needs no extra
  // case.
  auto special = [](const QNumber& v) { return v == 0L || v == 1L || v == -1L; };

  for (const auto& kv : multiplications) {
    const Term_* t = kv.first;
    const Term_* x = (*t)[0];
    const Term_* y = (*t)[1];
    const Term_* p = make_proxy(t, "{na-fmul}");
    subst[t] = p;
    QNumber vx, vy;
    if (!get_value(x, vx, true) || !get_value(y, vy, true)) {
      log(2, "NA") << "check_sat: failure to get model value for [" << t->get_id() << "] " << t->to_str() << endlog;
      return false;
    }
    const Term_* nx = mgr_->make_number(vx);
    const Term_* ny = mgr_->make_number(vy);
    // For x·x the cases of y would only repeat those of x.
    const bool square = x == y;
    const Term_* x_nx = mgr_->make_equal(x, nx);
    const Term_* y_ny = mgr_->make_equal(y, ny);
    if (!special(vx)) {
      // Once x is fixed to a numeral the product is linear: for a model value of 2 the clause
      // reads x = 2 implies p = 2·y.
      constraints.push_back(implies(x_nx, mgr_->make_equal(p, mgr_->make_times(nx, y))));
    }
    if (!square && !special(vy)) {
      constraints.push_back(implies(y_ny, mgr_->make_equal(p, mgr_->make_times(ny, x))));
    }
    const Term_* x0 = mgr_->make_equal(x, zero);
    const Term_* x1 = mgr_->make_equal(x, one);
    const Term_* xm = mgr_->make_equal(x, minus_one);
    constraints.push_back(implies(x0, mgr_->make_equal(p, zero)));
    constraints.push_back(implies(x1, mgr_->make_equal(p, y)));
    constraints.push_back(implies(xm, mgr_->make_equal(p, mgr_->make_times(minus_one, y))));
    // The implications bind p only when one of their premises holds. This disjunction forces at
    // least one premise, without which p could take a value unrelated to x·y.
    const Term_* split = mgr_->make_or(mgr_->make_or(x0, x1), xm);
    if (!special(vx)) {
      split = mgr_->make_or(split, x_nx);
    }
    if (!square) {
      const Term_* y0 = mgr_->make_equal(y, zero);
      const Term_* y1 = mgr_->make_equal(y, one);
      const Term_* ym = mgr_->make_equal(y, minus_one);
      constraints.push_back(implies(y0, mgr_->make_equal(p, zero)));
      constraints.push_back(implies(y1, mgr_->make_equal(p, x)));
      constraints.push_back(implies(ym, mgr_->make_equal(p, mgr_->make_times(minus_one, x))));
      split = mgr_->make_or(mgr_->make_or(mgr_->make_or(split, y0), y1), ym);
      if (!special(vy)) {
        split = mgr_->make_or(split, y_ny);
      }
    }
    constraints.push_back(split);
  }
  divisions.for_each([&](const Term_* d) { subst[d] = make_proxy(d, "{na-fdiv}"); });
  // Transcendental terms are free constants of the nested linear problem;
  // the transcendental solver then checks their values.
  trans_proxies.clear();
  for (const auto& kv : nta.get_term_info()) {
    for (const Term_* t : {kv.first, kv.second.shifted_sine}) {
      // A term that already has a proxy keeps it, and a null shifted_sine is skipped.
      if (t && subst.find(t) == subst.end()) {
        const Term_* p = make_proxy(t, "{na-ftrans}");
        subst[t] = p;
        trans_proxies[t] = p;
      }
    }
  }

  std::vector<bool> marks;
  auto assert_subst = [&](const Term_* f) { sat_env->assert_formula(mgr_->substitute(f, subst, marks, false)); };
  bool result = false;
  try {
    for (TheoryLit lit : trail) {
      const Term_* a = tlit_atom(lit);
      assert_subst(tlit_negated(lit) ? mgr_->make_not(a) : a);
    }
    for (TheoryEq* eq : equalities) {
      assert_subst(mgr_->make_equal(eq->lhs(), eq->rhs()));
    }
    // The clauses wait until the substitution is complete because a factor may itself be replaced:
    // in (a·b)·c the factor a·b must become its own proxy, whatever the order of the map.
    for (const Term_* c : constraints) {
      assert_subst(c);
    }
    add_goal_to_satenv();
    // Any answer other than 1 counts as failure.
    result = sat_env->check() == 1;
  } catch (const TerminationTest::terminated&) {
    // A termination request must reach the caller and not be turned into a failed check.
    throw;
  } catch (const Exception& e) {
    // Anything the nested instance cannot take (a term it has no solver
    // for, say) makes the check fail, never succeed.
    log(2, "NA") << "check_sat: nested check failed: " << e.get_msg() << endlog;
    result = false;
  }
  log(2, "NA") << "check_sat: " << (result ? "ok!" : "fail") << endlog;
  return result;
}

// ---- term operations ----

std::vector<const Term_*> NaSolverInterface::get_elements(const Term_* t, bool mul) const {
  std::vector<const Term_*> out;
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. Repeated
  // factors stay in the result: (x·y)·x yields x twice.
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (mul ? is_product(u) : is_sum(u)) {
      stack.push_back((*u)[1]);
      stack.push_back((*u)[0]);
    } else {
      out.push_back(u);
    }
  }
  // Sorting by id gives the same list however the operands were nested or ordered.
  std::sort(out.begin(), out.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  return out;
}

// Only the first occurrence of skip is left out: factors x, x, y without x give x·y. A skip that
// does not occur changes nothing, and an empty product is 1.
const Term_* NaSolverInterface::make_prod(const std::vector<const Term_*>& factors, const Term_* skip) {
  const Term_* r = mgr_->make_number(1);
  bool skipped = skip == nullptr;
  for (const Term_* f : factors) {
    if (!skipped && f == skip) {
      skipped = true;
      continue;
    }
    r = mgr_->make_times(r, f);
  }
  return norm(r);
}

// The coefficient of x in x·x·y is x·y. If v is not a factor of m, the result is all of m,
// normalized.
const Term_* NaSolverInterface::get_coeff(const Term_* m, const Term_* v) {
  return make_prod(get_elements(m, true), v);
}

// Here the term to leave out is given by position, so equal summands can be told apart; an index
// past the end keeps them all. The sum is 0 when nothing is left, and it is not normalized.
const Term_* NaSolverInterface::make_sum(const std::vector<const Term_*>& terms, std::size_t skip_at) {
  const Term_* r = mgr_->make_number(0);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i != skip_at) {
      r = mgr_->make_plus(r, terms[i]);
    }
  }
  return r;
}

const Term_* NaSolverInterface::norm(const Term_* t) {
  if (!normalizer) {
    auto made = std::make_unique<TermNormalizer>(mgr_);
    sub_solvers_of(config->owner ? config->owner->owner : nullptr).fill_product_normalizer(made.get());
    // Stored only after it has been filled, so an exception on the way leaves no half-configured
    // normalizer for the next call.
    normalizer = std::move(made);
  }
  return (*normalizer)(t);
}

// Holds when each product among the summands, after one numeral factor is stripped, is registered
// in multiplications. For 3·(x·y) + z only x·y is looked up; in 3·x the remaining x is no product
// and passes.
bool NaSolverInterface::is_poly_relevant(const Term_* p) {
  for (const Term_* s : get_elements(p, false)) {
    if (!is_product(s)) {
      continue;
    }
    const bool n0 = is_numeral((*s)[0]);
    const bool n1 = is_numeral((*s)[1]);
    const Term_* f = s;
    if (n0 != n1) {
      f = n0 ? (*s)[1] : (*s)[0];
    } else if (n0) {
      continue;
    }
    if (is_product(f) && multiplications.find(f) == multiplications.end()) {
      return false;
    }
  }
  return true;
}

}  // namespace zolt
