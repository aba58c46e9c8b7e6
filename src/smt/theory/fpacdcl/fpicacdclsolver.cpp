// The interval search solver for floating point: the bookkeeping of the
// assumed literals and rounding-mode terms, the search loop over the ACDCL
// engine, models, conflicts, lemmas, external proofs and statistics.

#include "smt/theory/fpacdcl/fpicacdclsolver.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/proofmanager.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/fpacdcl/fpicdeduction.h"
#include "smt/theory/fpacdcl/fpicdepmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"
#include "smt/theory/fpacdcl/fpicinterpolator.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <algorithm>
#include <iomanip>
#include <optional>
#include <sstream>

namespace zolt::fp {

namespace {

// Collects the distinct subterms of rounding-mode type that are no constant.
class RoundingCollector {
 public:
  RoundingCollector(TermManager* m, std::vector<const Term_*>& o) : mgr(m), out(o) {}
  // A term is kept when its type is the rounding-mode type and to_concrete_rounding() finds no
  // constant in it, which it reports as 4. For r in fp.add(r, x, y) that test holds, while a
  // literal round-to-even yields 0 and is passed over.
  int visit(const Term_* t, bool entering) {
    if (entering && t->get_symbol()->get_output_type() == mgr->get_fprounding_type() &&
        FpAcdclSolver::to_concrete_rounding(mgr, t) == 4) {
      out.push_back(t);
    }
    return 2;
  }

 private:
  TermManager* mgr;
  std::vector<const Term_*>& out;
};

// Evaluates a term with the model's values for its leaves and the fixed
// modes for its symbolic rounding terms; null when a leaf has no value.
class ModelEvaluator {
 public:
  ModelEvaluator(TermManager* m, const FpModel& mo, const hsh::HashMap<const Term_*, const Term_*>& r)
      : mgr(m), model(mo), rounding(r) {}
  // Works in two passes. On the way down a term gets its value at once if the model, a fixed mode
  // or an earlier visit supplies it, and 1 is returned; 2 asks for the children, and 0 gives up
  // with failed set. On the way up the term is rebuilt from the values of its children.
  int visit(const Term_* u, bool pre) {
    if (pre) {
      if (values.count(u)) {
        return 1;
      }
      // Only constants take their value from the model: an application the
      // search treats as a leaf (if-then-else, conversion, function) is
      // worked out from its arguments, so that a value the search gave it
      // freely is never taken as its own.
      auto known = u->get_symbol()->get_arity() == 0 ? model.find(u) : model.end();
      if (known != model.end()) {
        const IEEEFloat::format f = known->second.get_format();
        // The model value becomes a number term with the same bits and format, so that the
        // simplifier can fold the terms built on top of it.
        values[u] = mgr->make_fp_bits_number(known->second.get_bits(), f.exp_width, f.mant_width);
        return 1;
      }
      if (u->get_symbol()->get_output_type() == mgr->get_fprounding_type()) {
        if (is_concrete_rounding(mgr, u)) {
          values[u] = u;
          return 1;
        }
        // A symbolic rounding term has a value only if an assumed literal r = mode fixed it.
        // Without one the evaluation fails rather than pick a mode, and sat_answer() relies on
        // this to notice that a rounding lemma is still due.
        auto r = rounding.find(u);
        if (r == rounding.end()) {
          failed = true;
          return 0;
        }
        values[u] = r->second;
        return 1;
      }
      // A floating-point constant that is neither a number nor in the model has no value. Letting
      // it through would leave it symbolic in the result, which then could not fold to a truth
      // value.
      if (u->get_symbol()->get_arity() == 0 && !mgr->is_number(u->get_symbol()) &&
          mgr->is_fp_type(u->get_symbol()->get_output_type())) {
        failed = true;
        return 0;
      }
      return 2;
    }
    if (!values.count(u)) {
      args.clear();
      for (const Term_* a : *u) {
        args.push_back(values[a]);
      }
      // A childless term that reaches this point, such as a number, stands for itself. Any other
      // is made anew from the evaluated arguments; it folds to a constant because evaluate() turns
      // simplification on around the walk.
      values[u] = args.empty() ? u : mgr->make_term(u->get_symbol(), args);
    }
    return 2;
  }

  TermManager* mgr;
  const FpModel& model;
  const hsh::HashMap<const Term_*, const Term_*>& rounding;
  hsh::HashMap<const Term_*, const Term_*> values;
  std::vector<const Term_*> args;
  bool failed = false;
};

// Finds a floating-point operation that propagation leaves free (its term
// is a leaf of the search with no constraint tying it to its arguments).
class RelaxedFinder {
 public:
  explicit RelaxedFinder(TermManager* m) : mgr(m) {}
  int visit(const Term_* t, bool entering) {
    // Childless terms and terms of other types, such as the comparison at the root of an atom, are
    // passed over, so only floating-point applications are judged by their tag.
    if (!entering || t->get_symbol()->get_arity() == 0 || !mgr->is_fp_type(t->get_symbol()->get_output_type())) {
      return 2;
    }
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::FP_NEG:
      case SymbolTag::FP_ADD:
      case SymbolTag::FP_SUB:
      case SymbolTag::FP_MUL:
      case SymbolTag::FP_DIV:
      case SymbolTag::FP_CAST:
        return 2;
      // Returning 0 stops at the first such term, which is enough for the error text in
      // model_satisfies_assumptions().
      default:
        found = t;
        return 0;
    }
  }

  TermManager* mgr;
  const Term_* found = nullptr;
};

// The inverse of to_concrete_rounding() for the codes 0 to 3. Any other number also yields minus
// infinity, so callers must rule out the code 4 for a symbolic term first.
const Term_* rounding_constant(TermManager* mgr, int mode) {
  switch (mode) {
    case 0:
      return mgr->make_fprounding_even();
    case 1:
      return mgr->make_fprounding_zero();
    case 2:
      return mgr->make_fprounding_plus_inf();
    default:
      return mgr->make_fprounding_minus_inf();
  }
}

bool fp_typed(TermManager* mgr, const Term_* t) { return mgr->is_fp_type(t->get_symbol()->get_output_type()); }

}  // namespace

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* c, TermManager* mgr)
    : TheorySolver(mgr), config(c), levels(0), status(l_Undef), conflict_proof(nullptr), dec_deps(mgr) {}

FpAcdclSolver::~FpAcdclSolver() { proof::release(conflict_proof); }

Logger& FpAcdclSolver::log(int level) { return (*logger_)("FP") << loglevel(level) << "FP - "; }

void FpAcdclSolver::unimplemented() { throw TheorySolver::error("unimplemented"); }

// The flag sits two owners up the configuration. A configuration that is not attached to both
// owners counts as having proofs switched off.
bool FpAcdclSolver::proof_generation() const {
  return config->owner && config->owner->owner && config->owner->owner->proof_generation;
}

// The codes are more than labels: do_check() casts them to IEEEFloat::rounding_mode, and loops
// elsewhere run over 0 to 3. The numbering must therefore stay in step with that enum and with
// rounding_constant(). The code 4 means that the term is not one of the four constants.
int FpAcdclSolver::to_concrete_rounding(TermManager* mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (mgr->is_fprounding_even(s)) {
    return 0;
  }
  if (mgr->is_fprounding_zero(s)) {
    return 1;
  }
  if (mgr->is_fprounding_plus_inf(s)) {
    return 2;
  }
  if (mgr->is_fprounding_minus_inf(s)) {
    return 3;
  }
  return 4;
}

// Returns true for every equality between rounding modes, but fills in term and mode only when
// exactly one side is a constant. Round-to-zero = r gives term r and mode 1; r = s, or two
// constants, gives a null term and mode 4. When it returns false for another kind of atom the
// outputs are left untouched, so callers initialise them.
bool FpAcdclSolver::is_rounding_eq(TheoryLit lit, const Term_*& term, int& mode) const {
  const Term_* atom = tlit_atom(lit);
  if (!mgr_->is_equality(atom->get_symbol()) ||
      atom->get_child(0)->get_symbol()->get_output_type() != mgr_->get_fprounding_type()) {
    return false;
  }
  term = nullptr;
  mode = 4;
  const Term_* a = atom->get_child(0);
  const Term_* b = atom->get_child(1);
  const int ma = to_concrete_rounding(mgr_, a);
  const int mb = to_concrete_rounding(mgr_, b);
  if (ma == 4 && mb != 4) {
    term = a;
    mode = mb;
  } else if (mb == 4 && ma != 4) {
    term = b;
    mode = ma;
  }
  return true;
}

void FpAcdclSolver::collect_rounding_terms(const Term_* atom, std::vector<const Term_*>& out) {
  RoundingCollector cb(mgr_, out);
  TermVisitor<RoundingCollector> walk(&cb, true);
  walk.visit(atom, true);
}

std::pair<bool, bool> FpAcdclSolver::tell_atom(const Term_* atom) {
  if (!fp::should_handle(mgr_, atom)) {
    return {false, false};
  }
  // Every symbolic rounding term of the atom is recorded, not only those an
  // earlier atom registered: the first user of a term must queue its lemma,
  // or the term could take no mode at all.
  if (!rounding_map.count(atom)) {
    // The walk is done once per atom; telling the same atom again finds it in rounding_map and
    // does not raise the counts a second time, which retract_atom() could not undo.
    std::vector<const Term_*> found;
    collect_rounding_terms(atom, found);
    if (!found.empty()) {
      for (const Term_* r : found) {
        // registered counts the atoms that use each rounding term. If two atoms use r, the first
        // moves the count from 0 to 1 and queues the lemma for r, and the second moves it to 2 and
        // queues nothing.
        if (registered[r]++ == 0) {
          pending_lemmas.push_back(r);
        }
      }
      rounding_map[atom].swap(found);
    }
  }
  dec_deps.tell_atom(atom);
  return {true, true};
}

// Undoes the counting of tell_atom(). An atom without symbolic rounding terms was never entered in
// rounding_map, so there is nothing to undo for it.
void FpAcdclSolver::retract_atom(const Term_* atom) {
  auto it = rounding_map.find(atom);
  if (it == rounding_map.end()) {
    return;
  }
  for (const Term_* r : it->second) {
    auto reg = registered.find(r);
    if (reg != registered.end() && --reg->second == 0) {
      // The entry must go rather than stay at zero, because registered.empty() decides whether the
      // rounding solver takes part in a check. A later atom that uses r again starts from zero and
      // queues its lemma anew.
      registered.erase(r);
      // A lemma not handed out yet goes with the last atom that needed it.
      auto q = std::find(pending_lemmas.begin(), pending_lemmas.end(), r);
      if (q != pending_lemmas.end()) {
        pending_lemmas.erase(q);
      }
    }
  }
  rounding_map.erase(atom);
}

void FpAcdclSolver::new_decision_level() {
  // An undefined literal marks where the level begins, so levels and literals share one stack.
  // Every loop over assumptions has to skip these markers.
  assumptions.push_back(tlit_Undef);
  ++levels;
}

// Pops literals until enough level markers have gone. With the stack a, mark, b, mark, c and two
// levels, cancel_until(1) removes c and the second mark and keeps a, mark, b. The stored answer is
// dropped only when a literal is removed: taking back an empty level leaves the same set of
// literals, for which the answer still holds.
void FpAcdclSolver::cancel_until(int level) {
  while (levels > 0 && static_cast<int>(levels) > level && !assumptions.empty()) {
    const TheoryLit l = assumptions.back();
    assumptions.pop_back();
    if (l == tlit_Undef) {
      --levels;
    } else {
      status = l_Undef;
      conflict.clear();
    }
  }
}

// Only records the literal and forgets the last answer, so the next full check() searches again.
// No conflict is looked for here, which is why the result is true in every case.
bool FpAcdclSolver::assume(TheoryLit lit) {
  assumptions.push_back(lit);
  status = l_Undef;
  return true;
}

void FpAcdclSolver::add_rounding_eq(TheoryLit lit) {
  rounding_solver_->push_constraint(tlit_atom(lit), !tlit_negated(lit));
}

// Makes the solver on first use and opens a checkpoint for the rounding equalities of this check.
// Each call that gets past the first test pushes one checkpoint, and do_check() must see it taken
// back exactly once on each path before the search starts.
void FpAcdclSolver::init_rounding_solver_if_needed() {
  if (registered.empty()) {
    return;
  }
  if (!rounding_solver_) {
    rounding_solver_ = std::make_unique<euf::Solver>(mgr_);
    rounding_solver_->proofs_enabled = proof_generation();
    const Term_* modes[4] = {mgr_->make_fprounding_even(), mgr_->make_fprounding_zero(),
                             mgr_->make_fprounding_plus_inf(), mgr_->make_fprounding_minus_inf()};
    for (int i = 0; i < 4; ++i) {
      for (int j = i + 1; j < 4; ++j) {
        const Term_* eq = make_interface_equality(mgr_, modes[i], modes[j]);
        rounding_solver_->tell_atom(eq);
        // The six pairs of distinct constants are asserted unequal below the checkpoint, so they
        // last for all later checks. Without them r = round-to-even together with r =
        // round-to-zero would look consistent to the equality solver.
        rounding_solver_->push_constraint(eq, false);
      }
    }
  }
  // Atoms are told below the checkpoint: taking the checkpoint back keeps
  // them known.
  for (TheoryLit lit : assumptions) {
    const Term_* r = nullptr;
    int mode = 4;
    // rounding_told_ makes sure that an atom is told once over the life of the solver, although
    // this loop runs again at each check.
    if (lit != tlit_Undef && is_rounding_eq(lit, r, mode) && rounding_told_.insert(tlit_atom(lit)).second) {
      rounding_solver_->tell_atom(tlit_atom(lit));
    }
  }
  rounding_solver_->push_checkpoint();
}

// Decides the rounding equalities on their own, before any interval is looked at. On failure it
// fills conflict, and with proofs on also conflict_proof, and then takes back the checkpoint of
// init_rounding_solver_if_needed() in either case.
bool FpAcdclSolver::check_rounding_eqs() {
  if (registered.empty() || !rounding_solver_) {
    return true;
  }
  const bool ok = rounding_solver_->check();
  if (!ok) {
    std::vector<const Term_*> atoms;
    bool negate_first = false;
    euf::EqProof* p = rounding_solver_->get_conflict(atoms, negate_first);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const Term_* a = atoms[i];
      // An atom between two constants is one of the built-in disequalities, not something the
      // engine assumed, so it is left out of the conflict. At most the first atom can be a negated
      // literal, as negate_first tells.
      if (to_concrete_rounding(mgr_, a->get_child(0)) == 4 || to_concrete_rounding(mgr_, a->get_child(1)) == 4) {
        conflict.push_back(mk_tlit(a, i == 0 && negate_first));
      }
    }
    if (proof_generation()) {
      proof::release(conflict_proof);
      conflict_proof = p ? new FpRoundingEqProof(rounding_solver_.get(), p) : nullptr;
    }
  }
  // The conflict has to be read before this step, which removes the equalities it was derived
  // from.
  rounding_solver_->backtrack(1);
  return ok;
}

bool FpAcdclSolver::check(bool approx) {
  // An approximate check does no work and reports no conflict; it leaves status as it is.
  if (approx) {
    return true;
  }
  // An answer stays valid until a literal is assumed or removed, so a repeated check costs
  // nothing.
  if (status != l_Undef) {
    return status == l_True;
  }
  // The rounding check appends to conflict, so leftovers of an earlier check have to go first.
  conflict.clear();
  return do_check();
}

// Builds a fresh engine for each check, loads the assumed literals, settles the rounding modes,
// and then alternates propagation, decisions and conflict analysis until sat_answer() or
// unsat_answer() is reached. What is learnt here lives in the local engine; only statistics, the
// model, the conflict and the fixed modes go to members.
bool FpAcdclSolver::do_check() {
  const int gen = config->acdcl_conflict_generalization;
  // Without generalisation the analysis builds no proof, so learnt
  // constraints would have none to record: the proof manager then stays
  // out of the search, and a conflict carries no proof.
  const bool proofs = proof_generation() && gen != 0;
  FpIntervalDomain domain(mgr_);
  FpBoundsTrail trail(domain);
  FpIntervalDeductionManager deduction(logger_, domain, config->acdcl_single_propagation_limit);
  FpIntervalAbductionManager abduction(logger_, domain, gen >= 2 ? 1 : 0, false, gen != 3,
                                       config->acdcl_single_generalization_limit, !config->acdcl_generalization_fair);
  FpIntervalConstraintDepManager deps(mgr_, domain);
  FpIntervalDecisionHeuristic decide(domain, trail, dec_deps);
  FpIntervalChoiceHeuristic choice(domain, trail);
  deduction.set_stats(stats.icp);
  abduction.set_stats(stats.abduction);
  FpIntervalProofManager pm(mgr_, &domain);
  acdcl::Acdcl engine(logger_, domain, deduction, trail, deps, decide, abduction, choice, proofs ? &pm : nullptr);
  engine.no_generalization = gen == 0;
  // The counters of the engine start anew with each check while the statistics add up over all
  // checks. Adding to a saved base lets the copy run many times: with a base of 100 decisions and
  // 5, then 8 in the engine, it gives 105, then 108, not 113.
  const acdcl::Acdcl::Counters base = stats.acdcl;
  auto copy_counters = [&]() {
    stats.acdcl.propagations = base.propagations + engine.counters.propagations;
    stats.acdcl.conflicts = base.conflicts + engine.counters.conflicts;
    stats.acdcl.decisions = base.decisions + engine.counters.decisions;
    stats.acdcl.learnt = base.learnt + engine.counters.learnt;
    stats.acdcl.restarts = base.restarts + engine.counters.restarts;
  };

  init_rounding_solver_if_needed();
  fixed_rounding.clear();
  dec_deps.assumed.clear();
  std::vector<std::pair<TheoryLit, std::size_t>> lits;
  for (std::size_t i = 0; i < assumptions.size(); ++i) {
    const TheoryLit lit = assumptions[i];
    if (lit == tlit_Undef) {
      continue;
    }
    const Term_* r = nullptr;
    int mode = 4;
    if (is_rounding_eq(lit, r, mode)) {
      const Term_* atom = tlit_atom(lit);
      const int ma = to_concrete_rounding(mgr_, atom->get_child(0));
      const int mb = to_concrete_rounding(mgr_, atom->get_child(1));
      // The literal is false when the equality and its sign disagree. Even = zero, assumed
      // positively, compares false with false and matches; not (even = even) compares true with
      // true and matches as well.
      if (ma != 4 && mb != 4 && (ma == mb) == tlit_negated(lit)) {
        // Two constants: the rounding solver, made only for symbolic terms,
        // would never see that the literal is false.
        conflict.assign(1, lit);
        if (proof_generation()) {
          // The literal is false by itself: its hypothesis alone is the
          // proof an interpolant needs.
          proof::release(conflict_proof);
          conflict_proof = new FpIntervalHyp(lit);
        }
        if (rounding_solver_ && !registered.empty()) {
          // This return bypasses check_rounding_eqs(), so the checkpoint of this check is taken
          // back here.
          rounding_solver_->backtrack(1);
        }
        log(2) << "rounding conflict" << endlog;
        return false;
      }
      // The rounding solver holds a checkpoint for this check only while
      // some symbolic term is registered.
      if (rounding_solver_ && !registered.empty()) {
        add_rounding_eq(lit);
      }
      // Only r = mode fixes r: r != mode leaves three modes open.
      if (mode != 4 && !tlit_negated(lit)) {
        // Propagation and conflict generalisation must compute with the same mode, so both
        // managers are told. The literal itself is kept in fixed_rounding, because unsat_answer()
        // has to name it as a reason.
        deduction.set_rounding_value(r, static_cast<IEEEFloat::rounding_mode>(mode));
        abduction.set_rounding_value(r, static_cast<IEEEFloat::rounding_mode>(mode));
        fixed_rounding[r] = lit;
      }
    } else {
      dec_deps.assumed.insert(lit);
      lits.emplace_back(lit, i);
    }
  }
  // The stable sort keeps literals that compare equal in the order in which they were assumed.
  std::stable_sort(lits.begin(), lits.end(), acdcl::AcdclConstr_lt(mgr_));
  for (const auto& l : lits) {
    auto* c = new FpTLitConstraint(l.first);
    // Assumed literals enter as proof leaves. unsat_answer() depends on that to tell them from
    // learnt constraints when it gathers the conflict.
    engine.do_add_constraint(c, acdcl::Acdcl::InternalProof::leaf(c), engine.constraints);
  }
  // The order is computed only after all the assumed literals have been put into dec_deps.assumed,
  // and before the first decision is asked for.
  dec_deps.compute_order();
  if (!check_rounding_eqs()) {
    log(2) << "rounding conflict" << endlog;
    return false;
  }

  bool ok = true;
  // The first pass visits each constraint once, since no bound has changed yet that would trigger
  // it. The later passes are driven by the trail: a new bound on a term wakes only the constraints
  // that depend on that term.
  for (std::size_t k = 0; ok && k < engine.constraints.size(); ++k) {
    ok = engine.propagate(engine.constraints[k]);
  }
  unsigned restart_limit = 10;
  unsigned since_restart = 0;
  restart_limits.assign(1, restart_limit);
  std::vector<acdcl::Acdcl::Element> learnt;
  for (;;) {
    copy_counters();
    if (termination_test_) {
      (*termination_test_)();
    }
    // Set once the heuristic has nothing left to decide while bounds are still waiting; the next
    // round then propagates without the burst limit. A model may be answered only when the queue
    // is empty and no decision is left.
    bool uncapped = false;
    while (!engine.conflict) {
      bool failed = false;
      // Propagation can creep an ulp a step (x + x = 2 narrows x from
      // both ends one value at a time): after a burst the search decides
      // instead, which halves an interval at once. Stopping early only
      // leaves intervals wider; what is left is propagated after the
      // decision, and completely before a model is answered.
      std::size_t burst = 0;
      while (engine.processed < trail.size() && !failed && (uncapped || burst++ < propagation_burst)) {
        const acdcl::Acdcl::Element e = trail.elements[engine.processed++];
        engine.log(4) << "propagating: " << Shown{e} << endlog;
        if (deps.deps.empty()) {
          continue;
        }
        auto it = deps.deps.find(e->get_term());
        if (it == deps.deps.end()) {
          continue;
        }
        for (std::size_t k = 0; k < it->second.size(); ++k) {
          if (!engine.propagate(it->second[k])) {
            failed = true;
            break;
          }
        }
      }
      if (failed) {
        break;
      }
      engine.new_level();
      const FpBoundElement* d = decide.decide();
      if (d == &domain.top && engine.processed < trail.size()) {
        // The level was opened before the heuristic was asked. Nothing was put on it, so removing
        // its start is enough to undo it.
        engine.level_starts.pop_back();
        uncapped = true;
        continue;
      }
      uncapped = false;
      if (d == &domain.top) {
        engine.log(4) << "no decision possible" << endlog;
        engine.level_starts.pop_back();
        copy_counters();
        return sat_answer(trail);
      }
      engine.log(2) << "got decision: " << Shown{d} << endlog;
      // A decision has no constraint behind it, hence the null reason; bounds that follow from a
      // learnt constraint carry that constraint instead.
      engine.enqueue(d, nullptr);
      ++engine.counters.decisions;
      if (termination_test_) {
        (*termination_test_)();
      }
    }
    // With no decision to take back, the assumed literals alone are contradictory and the search
    // is over.
    if (engine.decision_level() == 0) {
      ++engine.counters.conflicts;
      acdcl::Acdcl::InternalProof* p = engine.build_unsat_proof();
      unsat_answer(engine, p, pm);
      copy_counters();
      return false;
    }
    learnt.clear();
    acdcl::Acdcl::InternalProof* proof = nullptr;
    // Gives the level to return to and fills learnt with the bounds that together caused the
    // conflict. A negative level means that no decision is to blame, so the answer is unsat here
    // too.
    const int back = engine.analyze(learnt, &proof);
    if (back < 0) {
      unsat_answer(engine, proof, pm);
      copy_counters();
      return false;
    }
    // The learnt constraint is the negation of the analysis' conjunction:
    // x <= v becomes x >= next(v), x >= v becomes x <= previous(v).
    std::vector<const FpBoundElement*> clause;
    clause.reserve(learnt.size());
    for (acdcl::Acdcl::Element e : learnt) {
      IEEEFloat v = e->value;
      // For the element x <= 1 is_lower() is false, so the step goes up: in double precision the
      // new bound is x >= 1 + 2^-52, the smallest value that violates the old one. Stepping by one
      // value loses nothing, as no floating-point number lies between.
      v.packed_next(!e->is_lower());
      clause.push_back(domain.new_element(e->get_term(), !e->is_lower(), v));
    }
    domain.remove_redundant(clause, proofs ? &pm : nullptr);
    // Taken after remove_redundant(), which works on the clause in place, so that it names a bound
    // that is still in the learnt constraint.
    const FpBoundElement* first = clause.front();
    FpBoundsConstraint* lc = domain.get_constraint(clause);
    engine.log(4) << "learnt constraint: " << Shown{static_cast<const FpConstraint*>(lc)} << endlog;
    engine.do_add_constraint(lc, proof, engine.constraints);
    ++engine.counters.learnt;
    engine.backtrack(static_cast<unsigned long>(back));
    engine.conflict = nullptr;
    // The order matters: the backtrack would remove this bound if it were enqueued earlier, and
    // the loop would not propagate while engine.conflict is set. The bound then steers the search
    // away from the conflict just analysed.
    engine.enqueue(first, lc);
    if (++since_restart >= restart_limit) {
      engine.log(2) << "restarting after " << engine.counters.conflicts << " conflicts" << endlog;
      restart_limit = next_restart_limit(restart_limit);
      restart_limits.push_back(restart_limit);
      // A restart drops the decisions but not the learnt constraints, which stay in
      // engine.constraints, so the new descent starts better informed.
      engine.backtrack(0);
      ++engine.counters.restarts;
      since_restart = 0;
    }
  }
}

// Turns the final intervals into a model and checks it against the assumed literals before status
// becomes true. A result of true with status still undefined means that no conflict was found but
// a rounding lemma is pending; the next check then searches again.
bool FpAcdclSolver::sat_answer(FpBoundsTrail& trail) {
  model.clear();
  for (const auto& kv : trail.values) {
    const Term_* t = kv.first;
    if (is_terminal(mgr_, t) && !mgr_->is_number(t->get_symbol()) && kv.second.initialized()) {
      // The low end serves as the value of the interval. Numbers are left out because they
      // evaluate to themselves.
      model[t] = kv.second.low();
    }
  }
  if (!model_satisfies_assumptions()) {
    // A symbolic rounding term with no mode yet: its lemma is still to be
    // handed out, and the engine checks again once it holds.
    model.clear();
    if (pending_lemmas.empty()) {
      throw TheorySolver::error("the interval search cannot confirm a model: a term has no value");
    }
    return true;
  }
  status = l_True;
  return true;
}

// Computes the value of t under the current model and the fixed rounding modes, or null when a
// leaf lacks a value.
const Term_* FpAcdclSolver::evaluate(const Term_* t) {
  hsh::HashMap<const Term_*, const Term_*> modes;
  for (const auto& kv : fixed_rounding) {
    const Term_* r = nullptr;
    int mode = 4;
    // fixed_rounding holds only positive literals of the form r = mode, so a code from 0 to 3
    // comes back and rounding_constant() can take it.
    is_rounding_eq(kv.second, r, mode);
    modes[kv.first] = rounding_constant(mgr_, mode);
  }
  // Folding needs a simplifier: a manager without one gets a plain one for
  // the evaluation.
  std::optional<StdTermSimplifier> plain;
  if (!mgr_->get_simplifier()) {
    plain.emplace(mgr_);
  }
  TermManager::SimplifierSwitch with(*mgr_, plain ? &*plain : mgr_->get_simplifier());
  TermManager::SimplifySwitch folding(*mgr_, true);
  ModelEvaluator ev(mgr_, model, modes);
  TermVisitor<ModelEvaluator> walk(&ev, true);
  walk.visit(t, true);
  if (ev.failed) {
    return nullptr;
  }
  auto it = ev.values.find(t);
  return it == ev.values.end() ? nullptr : it->second;
}

// Recomputes each assumed literal from the model independently of the propagation. False means
// only that some value is missing; a literal that evaluates to the wrong truth value throws
// instead.
bool FpAcdclSolver::model_satisfies_assumptions() {
  for (TheoryLit lit : assumptions) {
    if (lit == tlit_Undef) {
      continue;
    }
    const Term_* atom = tlit_atom(lit);
    const Term_* r = nullptr;
    int mode = 4;
    const Term_* v = nullptr;
    if (is_rounding_eq(lit, r, mode)) {
      // Two modes are equal when they are the same constant.
      const Term_* a = evaluate(atom->get_child(0));
      const Term_* b = evaluate(atom->get_child(1));
      if (a && b) {
        v = a == b ? mgr_->get_true_term() : mgr_->get_false_term();
      }
    } else {
      v = evaluate(atom);
    }
    if (!v) {
      return false;
    }
    // Folding has to end in one of the two truth constants, which are compared as pointers.
    // Anything else cannot be judged, so no model is claimed.
    if (v != mgr_->get_true_term() && v != mgr_->get_false_term()) {
      throw TheorySolver::error("the interval search cannot confirm a model of " + atom->to_str() +
                                ": it does not evaluate to a truth value");
    }
    const Term_* want = tlit_negated(lit) ? mgr_->get_false_term() : mgr_->get_true_term();
    if (v != want) {
      const std::string text = tlit_negated(lit) ? "(not " + atom->to_str() + ")" : atom->to_str();
      // Looks for the reason of the mismatch: an operation without propagation could have been
      // given a value unrelated to its arguments, and the error names it. If there is none, the
      // search contradicts itself and the text says so.
      RelaxedFinder finder(mgr_);
      TermVisitor<RelaxedFinder> walk(&finder, true);
      walk.visit(atom, true);
      if (finder.found) {
        // Known incompleteness, not a fault: the search left the term free.
        throw TheorySolver::error("the interval search cannot confirm a model of " + text +
                                  ": no propagation through " + finder.found->to_shallow_str());
      }
      throw TheorySolver::error("internal error: the interval model falsifies an assumed literal: " + text);
    }
  }
  return true;
}

// Gathers the assumed literals behind the contradiction, adds the rounding literals they rely on,
// and sets up the proof object when proofs are on.
void FpAcdclSolver::unsat_answer(acdcl::Acdcl& engine, acdcl::Acdcl::InternalProof* proof, FpIntervalProofManager& pm) {
  conflict.clear();
  model.clear();
  conflict_rounding.clear();
  std::vector<const FpConstraint*> hyps;
  if (proof) {
    hsh::HashSet<const acdcl::Acdcl::InternalProof*> seen;
    std::vector<const acdcl::Acdcl::InternalProof*> stack{proof};
    while (!stack.empty()) {
      const acdcl::Acdcl::InternalProof* n = stack.back();
      stack.pop_back();
      // Proof nodes can be shared between parents. Visiting each once avoids repeated hypotheses
      // and a walk that could grow exponentially with the depth of the sharing.
      if (!seen.insert(n).second) {
        continue;
      }
      if (n->is_leaf()) {
        hyps.push_back(n->hypothesis());
      } else {
        for (const acdcl::Acdcl::InternalProof* c : n->children()) {
          stack.push_back(c);
        }
      }
    }
    // The reference is given back only after the walk, since the nodes may go with it; hyps holds
    // constraints, not nodes.
    proof->unref();
  } else {
    // Without a proof it is unknown which literals mattered, so all those added as leaves are
    // blamed. The conflict is larger than needed but still contradictory.
    for (const FpConstraint* c : engine.constraints) {
      auto it = engine.proofs.find(c);
      if (it != engine.proofs.end() && it->second && it->second->is_leaf()) {
        hyps.push_back(c);
      }
    }
  }
  for (const FpConstraint* c : hyps) {
    const auto* tc = dynamic_cast<const FpTLitConstraint*>(c);
    if (!tc) {
      continue;
    }
    conflict.push_back(tc->lit);
    auto rm = rounding_map.find(tlit_atom(tc->lit));
    if (rm == rounding_map.end()) {
      continue;
    }
    // Intervals were computed with the mode that was fixed for r, so the contradiction holds only
    // under that mode. If x + y rounded by r is involved and r = even was assumed, that equality
    // joins the conflict; leaving it out would exclude the other three modes too.
    for (const Term_* r : rm->second) {
      auto f = fixed_rounding.find(r);
      if (f != fixed_rounding.end()) {
        conflict_rounding.push_back(f->second);
      }
    }
  }
  conflict.insert(conflict.end(), conflict_rounding.begin(), conflict_rounding.end());
  status = l_False;
  if (proof_generation()) {
    proof::release(conflict_proof);
    conflict_proof = nullptr;
    if (FpIntervalProof* up = pm.get_unsat_proof()) {
      // The proof manager is local to do_check(), so the solver takes a reference of its own for
      // the proof to outlast it.
      proof::incref(up);
      conflict_proof = up;
      if (!conflict_rounding.empty()) {
        std::vector<const Term_*> atoms;
        for (TheoryLit l : conflict_rounding) {
          atoms.push_back(tlit_atom(l));
        }
        conflict_proof = new FpIntervalSymbolicRounding(up, std::move(atoms));
      }
    }
  }
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out) {
  // Appends to out and does not clear it. The test covers a caller that passes the member itself:
  // inserting a vector's own range into it is not allowed.
  if (&out != &conflict) {
    out.insert(out.end(), conflict.begin(), conflict.end());
  }
  Logger& l = log(2);
  if (logger_->get_verbosity() < 2) {
    return;
  }
  l << "conflict: [ ";
  for (TheoryLit c : conflict) {
    if (tlit_negated(c)) {
      l << "(not " << tlit_atom(c)->to_str() << ")";
    } else {
      l << tlit_atom(c)->to_str();
    }
    l << " ";
  }
  l << "]" << endlog;
}

// Hands the proof over to the caller. The member is cleared so that the destructor does not
// release it too, and a second call returns null.
proof::Proof* FpAcdclSolver::get_conflict_proof() {
  proof::Proof* p = conflict_proof;
  conflict_proof = nullptr;
  return p;
}

// Hands out one lemma per call, the latest queued first: r equals even, zero, plus infinity or
// minus infinity. It forces the engine to pick a mode, which check() needs before it can evaluate
// atoms with r. With nothing queued, out is unchanged and the info is the default one.
TheoryLemmaInfo FpAcdclSolver::get_lemma(std::vector<TheoryLit>& out) {
  TheoryLemmaInfo info;
  if (pending_lemmas.empty()) {
    return info;
  }
  const Term_* r = pending_lemmas.back();
  pending_lemmas.pop_back();
  for (int mode = 0; mode < 4; ++mode) {
    out.push_back(mk_tlit(mgr_->make_equal(r, rounding_constant(mgr_, mode))));
  }
  // The rounding term itself identifies the lemma; get_lemma_proof() casts the pointer back to it,
  // so it must be passed on unchanged.
  info.lemma = const_cast<Term_*>(r);
  info.flags = TLEMMA_PROBLEM | TLEMMA_CLASSIFY | TLEMMA_PROBLEM_ATOMS;
  return info;
}

proof::Proof* FpAcdclSolver::get_lemma_proof(void* lemma) {
  return new FpRoundingLemma(static_cast<const Term_*>(lemma));
}

// A value found by the search is used directly, another floating-point term is evaluated from the
// model, and a term of any other type gives null.
const Term_* FpAcdclSolver::get_model_value(const Term_* t) {
  auto it = model.find(t);
  if (it != model.end()) {
    const IEEEFloat::format f = it->second.get_format();
    return mgr_->make_fp_bits_number(it->second.get_bits(), f.exp_width, f.mant_width);
  }
  if (fp_typed(mgr_, t)) {
    return evaluate_with_model(mgr_, model, t);
  }
  return nullptr;
}

lbool FpAcdclSolver::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* va = get_model_value(a);
  const Term_* vb = get_model_value(b);
  if (!va || !vb) {
    // A missing value leaves the question open instead of answering no. Otherwise both values are
    // terms of the same manager and can be compared by pointer.
    return l_Undef;
  }
  return va == vb ? l_True : l_False;
}

void FpAcdclSolver::notify_interface_term(const Term_* t) {
  if (fp_typed(mgr_, t)) {
    unimplemented();
  }
}

void FpAcdclSolver::retract_interface_term(const Term_* t) {
  if (fp_typed(mgr_, t)) {
    unimplemented();
  }
}

TheorySolver::Stats FpAcdclSolver::get_stats() const {
  TheorySolver::Stats out;
  auto add = [&](const char* name, auto value) {
    std::ostringstream s;
    // The precision touches floating values only: a time of 0.5 prints as 0.500, while an integer
    // count of 12 stays 12.
    s << std::fixed << std::setprecision(3) << value;
    out.emplace_back(name, s.str());
  };
  add("acdcl decisions", stats.acdcl.decisions);
  add("acdcl conflicts", stats.acdcl.conflicts);
  add("acdcl propagations", stats.acdcl.propagations);
  add("acdcl learnts", stats.acdcl.learnt);
  add("acdcl restarts", stats.acdcl.restarts);
  add("interval propagation calls", stats.icp.calls);
  add("interval propagation attempts", stats.icp.attempts);
  add("interval propagations", stats.icp.propagations);
  add("conflict generalization calls", stats.abduction.calls);
  add("conflict search generalization attempts", stats.abduction.search_attempts);
  add("conflict search generalizations", stats.abduction.search_generalizations);
  add("conflict syntactic generalizations", stats.abduction.syntactic_generalizations);
  add("conflict generalization time", stats.abduction.time);
  return out;
}

std::pair<proof::Proof*, proof::Proof*> FpAcdclSolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*,
                                                                         itp::EqItpMap&) {
  unimplemented();
}

void FpAcdclSolver::fp_bv_comb_notify_tell(const Term_*) { unimplemented(); }

void FpAcdclSolver::fp_bv_comb_notify_retract(const Term_*) { unimplemented(); }

void FpAcdclSolver::fp_bv_comb_get_bits(const Term_*, std::vector<bv::BvLit>&) { unimplemented(); }

// Converts the proof with an explicit stack instead of recursion, so a long resolution chain
// cannot exhaust the call stack. A node stays on the stack until its premises are in the cache, is
// then built and stored, and only then popped.
ExternalProof* FpAcdclSolver::get_external_proof(ProofManager* pm, proof::Proof* root) {
  auto lit_proof = [&](TheoryLit l) {
    const Term_* a = tlit_atom(l);
    return pm->get_term_proof(tlit_negated(l) ? mgr_->make_not(a) : a);
  };
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A shared premise can be pushed by several parents before it is converted; the later copies
    // are dropped here.
    if (pm->find_in_cache(n)) {
      stack.pop_back();
      continue;
    }
    std::vector<ExternalProof*> children;
    const char* rule = nullptr;
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      rule = "fp-hyp";
      children.push_back(lit_proof(h->lit));
    } else if (auto* lem = dynamic_cast<FpIntervalLemma*>(n)) {
      rule = "fp-icp-lemma";
      for (const FpBoundLit& b : lem->lits) {
        children.push_back(lit_proof(b.to_lit(mgr_)));
      }
    } else if (auto* res = dynamic_cast<FpIntervalRes*>(n)) {
      // Premises are converted before the node.
      std::vector<proof::Proof*> todo;
      if (!pm->find_in_cache(res->first)) {
        todo.push_back(res->first);
      }
      for (const FpProofStep& s : res->chain) {
        if (!pm->find_in_cache(s.second)) {
          todo.push_back(s.second);
        }
      }
      if (!todo.empty()) {
        stack.insert(stack.end(), todo.begin(), todo.end());
        continue;
      }
      rule = "fp-acdcl-res";
      // The children are the first premise followed by a pivot literal and a premise for each
      // step, so a chain of two steps gives five children.
      children.push_back(pm->find_in_cache(res->first));
      for (const FpProofStep& s : res->chain) {
        children.push_back(lit_proof(s.first.to_lit(mgr_)));
        children.push_back(pm->find_in_cache(s.second));
      }
    } else if (auto* rl = dynamic_cast<FpRoundingLemma*>(n)) {
      rule = "fp-rounding-lemma";
      children.push_back(pm->get_term_proof(rl->term));
    } else if (auto* sr = dynamic_cast<FpIntervalSymbolicRounding*>(n)) {
      if (!pm->find_in_cache(sr->inner)) {
        stack.push_back(sr->inner);
        continue;
      }
      rule = "fp-rounding-proof";
      children.push_back(pm->find_in_cache(sr->inner));
      for (const Term_* a : sr->atoms) {
        children.push_back(pm->get_term_proof(a));
      }
    } else if (dynamic_cast<FpRoundingEqProof*>(n)) {
      rule = "fp-rounding-eqproof";
    } else {
      // An unknown kind of node ends the whole conversion with null, even if other parts are
      // already in the cache.
      return nullptr;
    }
    pm->store_in_cache(n, pm->new_ExternalProof(rule, children.size(), children.data()));
    stack.pop_back();
  }
  return pm->find_in_cache(root);
}

}  // namespace zolt::fp
