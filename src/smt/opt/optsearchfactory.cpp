// The factory of objective searches.

#include "smt/opt/optsearchfactory.h"

#include "smt/api/environment.h"
#include "smt/opt/bvoptsearch.h"
#include "smt/opt/fpoptsearch.h"
#include "smt/opt/laoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <cstdint>

namespace zolt::opt {

namespace {

// The test compares the first of exactly two components by pointer, so a bit-vector type matches
// whatever its width and a floating-point type whatever its format.
bool has_constructor(const Type* t, const Type* marker) {
  return t->get_num_components() == 2 && t->get_component(0) == marker;
}

}  // namespace

// true_term is read through the member mgr, so mgr has to stay declared before it in the class.
OptSearchFactory::OptSearchFactory(Environment* env)
    : env(env), mgr(env->get_term_manager()), true_term(mgr->get_true_term()) {}

// A plain goal passes true_term as its constraint. That is neutral in a conjunction, so the
// definition says no more than that cost and term are equal.
OptSearch* OptSearchFactory::make_minimize(const Term_* term, const std::string& name, bool is_signed) {
  return do_make_optsearch(Objective::GOAL_MINIMIZE, term, name, is_signed, true_term);
}

OptSearch* OptSearchFactory::make_maximize(const Term_* term, const std::string& name, bool is_signed) {
  return do_make_optsearch(Objective::GOAL_MAXIMIZE, term, name, is_signed, true_term);
}

OptSearch* OptSearchFactory::make_minmax(const std::vector<const Term_*>& terms, const std::string& name,
                                         bool is_signed) {
  return make_bounded(true, terms, name, is_signed);
}

OptSearch* OptSearchFactory::make_maxmin(const std::vector<const Term_*>& terms, const std::string& name,
                                         bool is_signed) {
  return make_bounded(false, terms, name, is_signed);
}

// For minmax the fresh constant m lies at or above each term and is minimised, so its optimum is
// the largest term: with terms worth 3 and 7, m must be at least 7 and the minimum is 7. Maxmin
// mirrors this, with m at or below each term and maximised, which gives 3.
OptSearch* OptSearchFactory::make_bounded(bool minmax, const std::vector<const Term_*>& terms, const std::string& name,
                                          bool is_signed) {
  const std::string kind = minmax ? "minmax" : "maxmin";
  // This comes first because the type is seeded from terms[0].
  if (terms.empty()) {
    throw Exception(kind + " objective: empty list of terms");
  }
  const Type* type = terms[0]->get_symbol()->get_output_type();
  if (!have_compatible_type(type, terms)) {
    throw Exception(kind + " terms must have the same type: use conversion operators");
  }
  // A real among integers widens the bound: an integer constant above
  // 1/2 would make max(1/2, x) at least 1.
  if (type == mgr->get_int_type()) {
    for (const Term_* t : terms) {
      if (t->get_symbol()->get_output_type() == mgr->get_real_type()) {
        type = mgr->get_real_type();
        break;
      }
    }
  }
  const Term_* m = mgr->make_constant(mgr->make_unique_symbol(kind, type));
  const Term_* acc = true_term;
  for (const Term_* t : terms) {
    const Term_* lo = minmax ? t : m;
    const Term_* hi = minmax ? m : t;
    const Term_* le;
    if (has_constructor(type, mgr->get_bv_marker_type())) {
      // The reading decides the order: the bits 1111 are -1 when signed and 15 when unsigned. The
      // same flag goes on to the search, so the bounds and the search rank values alike.
      le = is_signed ? mgr->make_bv_sle(lo, hi) : mgr->make_bv_ule(lo, hi);
    } else if (has_constructor(type, mgr->get_fp_marker_type())) {
      le = mgr->make_fp_le(lo, hi);
    } else {
      le = mgr->make_leq(lo, hi);
    }
    acc = mgr->make_and(acc, le);
  }
  // The bounds in acc travel as the constraint and end up in the objective's definition, so they
  // are asserted together with it.
  return do_make_optsearch(minmax ? Objective::GOAL_MINIMIZE : Objective::GOAL_MAXIMIZE, m, name, is_signed, acc);
}

// The search kind follows from the type of the term alone, and is_signed matters only to the
// bit-vector branch.
OptSearch* OptSearchFactory::do_make_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                               bool is_signed, const Term_* constraint) {
  const Type* type = term->get_symbol()->get_output_type();
  OptSearch* search;
  if (type == mgr->get_real_type() || type == mgr->get_int_type()) {
    search = do_make_la_optsearch(goal, term, name, constraint);
  } else if (has_constructor(type, mgr->get_bv_marker_type())) {
    search = do_make_bv_optsearch(goal, term, name, is_signed, constraint);
  } else if (has_constructor(type, mgr->get_fp_marker_type())) {
    search = do_make_fp_optsearch(goal, term, name, constraint);
  } else {
    throw Exception("unsupported objective type");
  }
  // The handler is handed over at creation, so setting another one on the factory later does not
  // reach searches already made.
  if (search && partial_model_handler) {
    search->set_partial_model_handler(partial_model_handler);
  }
  return search;
}

OptSearch* OptSearchFactory::do_make_la_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                                  const Term_* constraint) {
  const Term_* cost = make_cost_var(term->get_symbol()->get_output_type(), name);
  const Term_* definition = mgr->make_and(constraint, mgr->make_equal(cost, term));
  // A term that is already a constant is its own cost term, and a compound one is represented by
  // the cost variable. This is the opposite choice to the floating-point and bit-vector builders.
  const Term_* cost_term = mgr->is_constant(term->get_symbol()) ? term : cost;
  protect(term);
  protect(cost_term);
  return OptSearch::create<LaOptSearch>(env, new LaObjective(goal, term, cost_term, definition));
}

OptSearch* OptSearchFactory::do_make_fp_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                                  const Term_* constraint) {
  const Type* type = term->get_symbol()->get_output_type();
  std::size_t e = 0;
  std::size_t m = 0;
  // Besides checking the type, this call fills in e and m, from which the format is built.
  if (!mgr->is_fp_type(type, &e, &m)) {
    throw Exception("floating-point objective: the term is not a floating-point term");
  }
  const Term_* cost = make_cost_var(type, name);
  const Term_* definition = mgr->make_and(constraint, mgr->make_equal(cost, term));
  // As for bit-vectors: a free constant is compared through the cost
  // variable its definition equates with it, a compound term directly.
  const Term_* cost_term = mgr->is_constant(term->get_symbol()) ? cost : term;
  const IEEEFloat::format format(e, m);
  // The finite value of largest magnitude in the goal's direction.
  IEEEFloat target(format, IEEEFloat::ROUND_EVEN);
  // The flag is used twice: as the sign of the infinity, then as the direction of the step back to
  // a finite value. For half precision the target is -65504 when minimising and 65504 when
  // maximising.
  const bool minimise = goal == Objective::GOAL_MINIMIZE;
  target.self_inf(minimise);
  target.next_representable(minimise);
  protect(term);
  protect(cost_term);
  return OptSearch::create<FpOptSearch>(env,
                                        new FpObjective(goal, term, cost_term, definition, format, target.get_bits()));
}

OptSearch* OptSearchFactory::do_make_bv_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                                  bool is_signed, const Term_* constraint) {
  const Type* type = term->get_symbol()->get_output_type();
  unsigned long w = 0;
  // Width zero is refused here because the signed case computes w - 1, which would wrap around.
  if (!mgr->is_bv_type(type, &w) || w == 0) {
    throw Exception("bit-vector objective: the term is not a bit-vector");
  }
  const Term_* cost = make_cost_var(type, name);
  const Term_* definition = mgr->make_and(constraint, mgr->make_equal(cost, term));
  // A free constant is compared through the cost variable its definition
  // equates with it; a compound term is compared directly.
  const Term_* cost_term = mgr->is_constant(term->get_symbol()) ? cost : term;
  // One step outside the range of the reading stands for each infinity.
  QNumber lower_limit(-1);
  // Unsigned with w = 8, the limits are -1 and 256 around the range 0 to 255.
  QNumber upper_limit = BVNumber::pow2(w);
  // Signed with w = 8, the upper limit is 128 and the lower one -128 - 1 = -129, around the range
  // -128 to 127.
  if (is_signed) {
    upper_limit = BVNumber::pow2(w - 1);
    lower_limit = upper_limit.neg() - QNumber(1);
  }
  QNumber target = goal == Objective::GOAL_MINIMIZE ? lower_limit + QNumber(1) : upper_limit - QNumber(1);
  // The target is kept as the unsigned value of its bits, while the limits stay in the signed
  // reading. Minimising a signed 8-bit term gives -129 + 1 = -128, stored as -128 + 256 = 128. The
  // other cases are not negative and stay as they are.
  if (target < QNumber(0)) {
    target += BVNumber::pow2(w);
  }
  protect(term);
  protect(cost_term);
  return OptSearch::create<BvOptSearch>(
      env, new BvObjective(goal, term, cost_term, definition, is_signed, w, lower_limit, upper_limit, target));
}

const Term_* OptSearchFactory::make_cost_var(const Type* type, const std::string& name) {
  // Numbers the unnamed cost constants of the whole process.
  static uint32_t counter = 0;
  // Internal names begin with "." and are made unique, so that neither a
  // user's symbol nor an earlier objective of the same name is tied to
  // this objective's definition.
  const std::string base = name.empty() ? ".cost" + std::to_string(counter++) : "." + name;
  return mgr->make_constant(mgr->make_unique_symbol(base, type));
}

// The reference starts as the given type and can widen once, to real. For an integer followed by a
// real, the real is no subtype of int, so the reference becomes real and the term matches it. For
// bit-vectors of widths 8 and 16, the second term is not real and the answer is false.
bool OptSearchFactory::have_compatible_type(const Type* type, const std::vector<const Term_*>& terms) const {
  const Type* reference = type;
  for (const Term_* t : terms) {
    const Type* u = t->get_symbol()->get_output_type();
    if (mgr->is_subtype(u, reference)) {
      continue;
    }
    reference = mgr->get_real_type();
    if (u != reference) {
      return false;
    }
  }
  return true;
}

// Does nothing when the environment is not an optimising one or has no toplevel propagator, so
// builders call it unconditionally.
void OptSearchFactory::protect(const Term_* t) const {
  auto* opt_env = dynamic_cast<OptEnvironment*>(env);
  if (ToplevelPropagator* p = opt_env ? opt_env->get_toplevel_propagator() : nullptr) {
    p->set_protected(t);
  }
}

}  // namespace zolt::opt
