// Extraction of parameter regions: Boolean cubes read off the first state,
// Fourier-Motzkin projection of a cube, all-SAT projection of an unrolled
// trace under a budget of simplex pivots, and the final region.
#include "ic3/provers/paramregion.h"

#include <algorithm>

#include "smt/api/environment.h"
#include "smt/api/existelim/existelim.h"
#include "smt/api/existelim/fmelim.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"

namespace zolt::ic3 {

namespace {

// Stops a projection once the pivots of the running projection and of the
// one before it pass the budget.
class FMElimTerminationTest : public TerminationTest {
 public:
  FMElimTerminationTest(existelim::FMElim* p, uint64_t b) : projector(p), budget(b) {}
  bool operator()() const override {
    // Before the first projection there is no solver, so the running count is zero. The comparison
    // is strict: with a budget of 100 and a base of 60, 40 running pivots pass and the 41st
    // throws.
    const uint64_t running =
        projector->current_solver != nullptr ? uint64_t(projector->current_solver->pivot_count_) : 0;
    if (budget < base + running) {
      stopped = true;
      throw TerminationTest::terminated();
    }
    return false;
  }

  existelim::FMElim* projector;
  uint64_t budget;
  // Pivots of the projection that finished last. The hook overwrites it after each cube and never
  // sums it, so long enumerations of cheap cubes are not stopped.
  uint64_t base = 0;
  mutable bool stopped = false;
};

// The all-SAT hook of the region search: knows whether the last
// projection finished, so that an enumeration cut short by the budget
// claims nothing.
class ParamRegionHook : public existelim::ExistElimCallback {
 public:
  ParamRegionHook(TermManager* mgr, Logger* logger, existelim::FMElim& p, FMElimTerminationTest& t)
      : ExistElimCallback(mgr, logger, p, nullptr, 0), projector(p), test(t) {}

  bool operator()(const std::vector<TheoryLit>& cube) const override {
    // Cleared before the projection starts, so that an exception on the way out leaves it false
    // and do_exist_elim discards the result.
    completed = false;
    bool go_on = false;
    try {
      go_on = ExistElimCallback::operator()(cube);
    } catch (const TerminationTest::terminated&) {
      return false;
    }
    completed = true;
    // Must follow a finished projection, since the next one is charged with this count on top of
    // its own.
    test.base = projector.last_pivot_count;
    return go_on;
  }

  existelim::FMElim& projector;
  FMElimTerminationTest& test;
  // Starts false, so an enumeration that finds no cube also counts as not completed. Mutable
  // because the callback operator is const.
  mutable bool completed = false;
};

// The theory atoms and Boolean constants under the Boolean structure: the
// enumeration ranges over them, not over the clause form's variables.
struct AtomCollector {
  TermManager* mgr;
  std::vector<const Term_*> atoms;
  int visit(const Term_* t, bool pre) {
    if (!pre) return 2;
    // A term that is not Boolean holds no atom to enumerate, so the walk yields nothing for it.
    // For (x <= 3) and not p, the atoms collected are x <= 3 and p.
    if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) return 1;
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::AND:
      case SymbolTag::OR:
      case SymbolTag::NOT:
      case SymbolTag::IFF:
      case SymbolTag::ITE:
      case SymbolTag::TRUE:
      case SymbolTag::FALSE:
        return 2;
      default:
        atoms.push_back(t);
        return 1;
    }
  }
};

}  // namespace

ParamRegionExtractor::ParamRegionExtractor(ModelManager* mm, OptionsManager* opts)
    : mm_(mm),
      opts_(opts),
      tm_(mm->term_manager()),
      unroller_(std::make_unique<Unroller>(mm)),
      region_(tm_->get_true_term()),
      monotonic_(opts->ic3param().param_monotonic) {}

ParamRegionExtractor::~ParamRegionExtractor() = default;

void ParamRegionExtractor::initialize(const Term_* property, const std::vector<const Term_*>& params) {
  property_ = property;
  // Fourier-Motzkin projects over the reals: over integers it may give more
  // than the integer projection, and blocking that would drop safe
  // valuations; integer models eliminate by virtual term substitution,
  // which is exact there.
  integer_ = (mm_->features() & ModelManager::FEAT_INT) != 0;
  for (const Term_* p : params) params_.insert(p);
  // Stays true for an empty parameter list, which then takes the Boolean path in extract_region
  // and get_region.
  all_boolean_ = true;
  for (const Term_* p : params) {
    if (p->get_symbol()->get_output_type() == tm_->get_bool_type()) continue;
    all_boolean_ = false;
    if (monotonic_) throw Exception("non-Boolean parameters incompatible with monotonic option");
    break;
  }
}

const Term_* ParamRegionExtractor::lit_term(TheoryLit l) const {
  return tlit_negated(l) ? tm_->make_not(tlit_atom(l)) : tlit_atom(l);
}

const Term_* ParamRegionExtractor::cube2term(const Cube& cube) const {
  const Term_* r = tm_->get_true_term();
  for (const TheoryLit l : cube) r = tm_->make_and(r, lit_term(l));
  return r;
}

// Appends to out without clearing it. The seen set lasts for one call, so shared subterms are
// walked once per call, but a variable can be added again by a later call; normalise removes such
// repeats.
void ParamRegionExtractor::get_vars(const Term_* t, std::vector<const Term_*>& out) const {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    if (tm_->is_constant(n->get_symbol())) out.push_back(n);
    // Pushed first to last, so that the last argument is entered first.
    for (const Term_* a : *n) stack.push_back(a);
  }
}

void ParamRegionExtractor::normalise(std::vector<const Term_*>& vars, const hsh::HashSet<const Term_*>& drop) {
  // Sorting by id puts equal terms side by side, which std::unique needs, and makes the
  // elimination order independent of the walk. Ids 7, 3, 7, 5 with 5 in drop become 3, 7.
  std::sort(vars.begin(), vars.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  vars.erase(std::remove_if(vars.begin(), vars.end(), [&drop](const Term_* v) { return drop.count(v) != 0; }),
             vars.end());
}

const Term_* ParamRegionExtractor::extract_region(const CubeList& trace, bool first_only) {
  // Boolean parameters need only the first state, whatever first_only says. The trace must not be
  // empty here or in the first_only case. Only the unrolled variant below can return null, when it
  // has nothing to block.
  if (all_boolean_) return extract_sat_region(trace);
  if (first_only) return extract_smt_region(trace[0]);
  return extract_smt_region(trace);
}

const Term_* ParamRegionExtractor::extract_sat_region(const CubeList& trace) {
  Cube clause;
  const Term_* bad = tm_->get_true_term();
  // For a first state p, not q, x <= 1 with parameters p and q, bad is p and not q, and the clause
  // kept is not p or q. With the monotonic option p is skipped, leaving bad as not q and the
  // clause as q. If no literal qualifies, bad stays true and the region becomes false.
  for (const TheoryLit l : trace[0]) {
    if (params_.count(tlit_atom(l)) == 0) continue;
    // Monotonic parameters are bad only through the ones found false.
    if (monotonic_ && !tlit_negated(l)) continue;
    clause.push_back(tlit_neg(l));
    bad = tm_->make_and(bad, lit_term(l));
  }
  blocked_.emplace_back(clause);
  const Term_* block = tm_->make_not(bad);
  region_ = tm_->make_and(region_, block);
  // The cached final region no longer matches region_ and must be rebuilt on the next request.
  final_region_ = nullptr;
  return block;
}

const Term_* ParamRegionExtractor::extract_smt_region(const Cube& cube) {
  elim_vars_.clear();
  to_project_.clear();
  projected_.clear();
  bool disequality = false;
  for (const TheoryLit l : cube) {
    const Term_* atom = tlit_atom(l);
    // A negated equality means below or above, a disjunction that projection of a single
    // conjunction cannot take. One such literal sends the whole cube to the all-SAT elimination,
    // and the partly filled to_project_ is then left unread.
    if (tm_->is_equality(atom->get_symbol()) && tlit_negated(l)) {
      disequality = true;
    } else {
      to_project_.push_back(l);
    }
    get_vars(atom, elim_vars_);
  }
  normalise(elim_vars_, params_);
  Logger silent;
  const Term_* bad = tm_->get_true_term();
  if (integer_) {
    bad =
        existelim::exist_elim(tm_, &silent, cube2term(cube), elim_vars_, existelim::VTS, existelim::ExistElimOptions());
  } else if (!disequality) {
    existelim::FMElim fm(tm_, &silent, tm_->get_false_term(), elim_vars_, false, true);
    fm(to_project_, projected_);
    // Projecting x >= p, x <= 3 onto p leaves p <= 3, so the block is its negation. When nothing
    // is left after projection, bad stays true and the block is false.
    for (const TheoryLit l : projected_) bad = tm_->make_and(bad, lit_term(l));
  } else {
    existelim::ExistElimOptions o;
    o.toplevel_propagation = false;
    bad = existelim::exist_elim(tm_, &silent, cube2term(cube), elim_vars_, existelim::ALLSAT_FM, o);
  }
  const Term_* block = tm_->make_not(bad);
  region_ = tm_->make_and(region_, block);
  final_region_ = nullptr;
  return block;
}

const Term_* ParamRegionExtractor::extract_smt_region(const CubeList& trace) {
  const int n = int(trace.size());
  const int maxlen = opts_->ic3param().param_blktrace_maxlen;
  const Term_* bad = tm_->make_not(property_);
  int k = n;
  // A negative limit means none. With five cubes and a limit of 2, the target is trace[2] and two
  // transitions are unrolled; without a limit it is the negated property after five transitions.
  if (maxlen >= 0 && maxlen < n) {
    bad = cube2term(trace[std::size_t(maxlen)]);
    k = maxlen;
  }
  // Conjoining the current region keeps valuations that are already blocked from being enumerated
  // again.
  const Term_* F = get_timed(tm_->make_and(get_init(), region_), 0);
  const Term_* B = get_timed(bad, k);
  for (int j = 0; j < k; ++j) F = tm_->make_and(F, get_timed(get_trans(), j));
  // Together with the copy at step k, the target may be hit at any step from 1 to k. Step 0 counts
  // only when k is 0.
  for (int j = 1; j < k; ++j) B = tm_->make_or(B, get_timed(bad, j));
  const Term_* phi = tm_->make_and(F, B);
  hsh::HashSet<const Term_*> kept;
  // Parameters survive only as their step 0 copies, the ones untime maps back below. Every other
  // variable of phi is eliminated.
  for (const Term_* p : params_) kept.insert(get_timed(p, 0));
  std::vector<const Term_*> vars;
  get_vars(phi, vars);
  normalise(vars, kept);
  // The values the trace gives its Boolean variables, at their steps.
  std::vector<const Term_*> from, to;
  for (int j = 0; j < k; ++j) {
    for (const TheoryLit l : trace[std::size_t(j)]) {
      const Term_* a = tlit_atom(l);
      if (!tm_->is_constant(a->get_symbol())) continue;
      from.push_back(get_timed(a, j));
      to.push_back(tlit_negated(l) ? tm_->get_false_term() : tm_->get_true_term());
    }
  }
  if (!from.empty()) phi = tm_->substitute(phi, from, to);
  const Term_* result = do_exist_elim(phi, vars);
  // Null means no claim: the region and its cached final form stay as they were.
  if (result == nullptr) return nullptr;
  result = tm_->make_not(unroller_->untime(result));
  region_ = tm_->make_and(region_, result);
  final_region_ = nullptr;
  return result;
}

const Term_* ParamRegionExtractor::do_exist_elim(const Term_* formula, const std::vector<const Term_*>& vars) {
  if (integer_) {
    // No pivots to count here: the elimination runs to its end. A formula
    // without model projects to false and claims nothing.
    Logger silent;
    const Term_* r = existelim::exist_elim(tm_, &silent, formula, vars, existelim::VTS, existelim::ExistElimOptions());
    return r == tm_->get_false_term() ? nullptr : r;
  }
  ZoltrixOptions zo = opts_->zoltrixopts(OptionsManager::QELIM);
  // The enumeration's blocking clauses rely on input clauses staying as
  // they are asserted.
  zo.config.dpll.engine_flag = false;
  zo.config.preprocessor.toplevel_propagation = false;
  Environment env(&zo.config, tm_, true);
  Logger silent;
  hsh::HashSet<const Term_*> eliminated;
  for (const Term_* v : vars) eliminated.insert(v);
  std::vector<const Term_*> kept;
  get_vars(formula, kept);
  ToplevelPropagator propagator(tm_, nullptr, false, true, true);
  for (const Term_* v : kept) {
    // Propagation could otherwise solve an equation for a parameter and substitute it away, losing
    // its constraint from the projection.
    if (eliminated.count(v) == 0) propagator.set_protected(v);
  }
  const Term_* phi = propagator(formula, -1);
  existelim::EqSplitter splitter(tm_, nullptr);
  TermVisitor<existelim::EqSplitter> walk(&splitter, true);
  walk.visit(phi, true);
  // Added before the projector, the solver and the atom collector see phi, so that all three work
  // on the same formula and the enumeration covers the atoms of the split too.
  for (const Term_* c : splitter.get_result()) phi = tm_->make_and(phi, c);
  existelim::FMElim fm(tm_, &silent, phi, vars, false, true);
  const int budget = opts_->ic3param().param_blktrace_maxpiv;
  FMElimTerminationTest test(&fm, uint64_t(std::max(budget, 0)));
  // A budget of zero or less sets no limit. The max above keeps a negative value from wrapping to
  // a huge unsigned one.
  if (budget > 0) fm.set_termination_test(&test);
  env.assert_formula(phi);
  ParamRegionHook hook(tm_, &silent, fm, test);
  AtomCollector atoms{tm_, {}};
  TermVisitor<AtomCollector> atom_walk(&atoms, true);
  atom_walk.visit(phi, true);
  try {
    env.allsat(&hook, atoms.atoms);
  } catch (const DpllSolver::interrupted&) {
    // The hook stopped the enumeration: the budget ran out, or the
    // result became true.
  }
  // If the budget ran out, results of earlier cubes are dropped as well.
  return hook.completed ? hook.get_result() : nullptr;
}

bool ParamRegionExtractor::preg_lt(const FrameCube& a, const FrameCube& b) {
  // Shorter clauses come first, because a clause can only be subsumed by one that is no longer.
  // Ties go by atom id, then negated before positive, which makes the order of the final region
  // repeatable.
  if (a.lits.size() != b.lits.size()) return a.lits.size() < b.lits.size();
  for (std::size_t i = 0; i < a.lits.size(); ++i) {
    const TheoryLit x = a.lits[i], y = b.lits[i];
    if (x == y) continue;
    const uint64_t ix = tlit_atom(x)->get_id(), iy = tlit_atom(y)->get_id();
    if (ix != iy) return ix < iy;
    return tlit_negated(x);
  }
  return false;
}

const Term_* ParamRegionExtractor::get_region(bool current_only) {
  if (current_only) return region_;
  if (all_boolean_) {
    if (final_region_ != nullptr) return final_region_;
    const Term_* r = tm_->get_true_term();
    std::sort(blocked_.begin(), blocked_.end(), preg_lt);
    for (std::size_t i = 0; i < blocked_.size(); ++i) {
      bool subsumed = false;
      // Only earlier clauses need checking after the sort. With q and q or r, the second is
      // dropped; of two equal clauses the first stays.
      for (std::size_t j = 0; j < i && !subsumed; ++j) subsumed = blocked_[j].subsumes(blocked_[i]);
      if (subsumed) continue;
      const Term_* c = tm_->get_false_term();
      for (const TheoryLit l : blocked_[i].lits) c = tm_->make_or(c, lit_term(l));
      r = tm_->make_and(r, c);
    }
    final_region_ = r;
    return r;
  }
  if (!opts_->ic3param().param_minreg) return region_;
  if (final_region_ != nullptr) return final_region_;
  std::vector<const Term_*> vars;
  get_vars(get_init(), vars);
  normalise(vars, params_);
  existelim::ExistElimOptions o;
  o.toplevel_propagation = true;
  o.bool_simplification = true;
  o.remove_redundant_constraints = true;
  o.split_equalities = false;
  Logger silent;
  // Keeps the parameter values for which some initial state exists. With init x = p and p >= 0 and
  // region p <= 3, eliminating x gives 0 <= p <= 3. The result is cached until the next extraction
  // resets it.
  final_region_ = existelim::exist_elim(tm_, &silent, tm_->make_and(region_, get_init()), vars,
                                        integer_ ? existelim::VTS : existelim::ALLSAT_FM, o);
  return final_region_;
}

}  // namespace zolt::ic3
