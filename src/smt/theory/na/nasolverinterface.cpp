// The non-linear solver: product registration, assumptions and
// backtracking, the complete check with its lemma driver, lemma hand-out,
// model values, statistics and proof export.

#include "smt/theory/na/nasolverinterface.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/proofmanager.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/rusage.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/theory/na/nainterpolator.h"

#include <iomanip>
#include <sstream>

namespace zolt {

namespace {

// The solver's evaluator: the linear model's values, or those of the
// nested instance's model once a linearisation check has succeeded.
class NaModelEvaluator : public na::LinearModelEvaluator {
 public:
  NaModelEvaluator(TermManager* mgr, LaSolverInterface* la) : LinearModelEvaluator(mgr, la) {}

  // The nested model gives the values of transcendental terms through
  // their proxies there.
  void attach(SubSolver* env, const TermManager::TermMap* proxies) {
    // Both pointers are borrowed, so the nested instance and the proxy map must stay alive until
    // reset or the next attach. From here on get_model asks the nested instance first, and so does
    // the inherited cmp_model, which reads its values through the virtual get_model.
    env_ = env;
    proxies_ = proxies;
  }

  // Detaching makes the evaluator read the linear model again. proxies_ may keep its old pointer
  // because get_model looks at it only while env_ is set.
  void reset() override {
    LinearModelEvaluator::reset();
    env_ = nullptr;
  }

  bool get_model(const Term_* t, QNumber& value) override {
    if (!env_) {
      return LinearModelEvaluator::get_model(t, value);
    }
    // Nested values bypass the inherited cache, which holds answers of the linear model. Only a
    // no_value exception falls back to that model; a null or non-numeral answer is reported as "no
    // value".
    try {
      // The empty iterator merely gives both branches one type. It is not compared or
      // dereferenced, since proxies_ is tested again before p is used.
      auto p = proxies_ ? proxies_->find(t) : TermManager::TermMap::const_iterator();
      const Term_* v = env_->get_model_value(proxies_ && p != proxies_->end() ? p->second : t);
      return v && mgr_->is_number(v->get_symbol(), &value);
    } catch (const SubSolver::no_value&) {
      return LinearModelEvaluator::get_model(t, value);
    }
  }

 private:
  SubSolver* env_ = nullptr;
  const TermManager::TermMap* proxies_ = nullptr;
};

// Adds the CPU time since construction to a counter on every way out.
struct CpuTimer {
  // A reference to the caller's counter, which must outlive the timer. Aggregate initialisation
  // gives this member alone, so start takes the clock's value at that moment.
  double& total;
  double start = get_cpu_time_sec();
  ~CpuTimer() { total += get_cpu_time_sec() - start; }
};

// For a code outside the six relations known becomes false and the returned value means nothing,
// so callers must test known first.
bool holds(const QNumber& a, const QNumber& b, na::Relation op, bool& known) {
  known = true;
  switch (op) {
    case la::LinearTerm::LT:
      return a < b;
    case la::LinearTerm::LE:
      return a <= b;
    case la::LinearTerm::EQ:
      return a == b;
    case la::LinearTerm::NEQ:
      return !(a == b);
    case la::LinearTerm::GE:
      return a >= b;
    case la::LinearTerm::GT:
      return b < a;
    default:
      known = false;
      return false;
  }
}

std::string fixed3(double d) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << d;
  return s.str();
}

}  // namespace

// Orders by coefficient id, then relation, then right-hand side id, with a null term counting as
// id 0. The literal a bound came from is not compared, so two literals that state the same bound
// are equivalent here.
bool NaSolverInterface::BoundInfo::operator<(const BoundInfo& o) const {
  const uint64_t c1 = coeff ? coeff->get_id() : 0;
  const uint64_t c2 = o.coeff ? o.coeff->get_id() : 0;
  if (c1 != c2) {
    return c1 < c2;
  }
  if (op != o.op) {
    return op < o.op;
  }
  const uint64_t r1 = rhs ? rhs->get_id() : 0;
  const uint64_t r2 = o.rhs ? o.rhs->get_id() : 0;
  return r1 < r2;
}

// The product axioms and the transcendental solver keep the raw evaluator pointer, so evaluator
// has to be declared before both: members are initialised in declaration order, whatever the order
// written here.
NaSolverInterface::NaSolverInterface(Configuration::Theory::Na* cfg, TermManager* mgr, LaSolverInterface* la)
    : TheorySolver(mgr),
      config(cfg),
      la_solver(la),
      evaluator(new NaModelEvaluator(mgr, la)),
      mult_axioms(new na::MultAxioms(mgr, evaluator.get())),
      nta(cfg, mgr, logger_, la, evaluator.get()) {
  // Read once, at construction. Proofs stay off when any link of the owner chain is null.
  proofs_on = cfg->owner && cfg->owner->owner && cfg->owner->owner->proof_generation;
}

NaSolverInterface::~NaSolverInterface() {
  // Three kinds of objects are owned through raw pointers: proofs of queued lemmas, the proof last
  // handed out but not collected, and the copies of equalities made by assume.
  discard_lemmas();
  proof::release(handed_proof);
  for (TheoryEq* e : equalities) {
    e->destroy();
  }
}

void NaSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  nta.set_logger(l);
}

void NaSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  nta.set_termination_test(t);
}

void NaSolverInterface::set_axioms_filter(na::AxiomsFilter* filter) {
  mult_axioms->set_axioms_filter(filter);
  nta.set_axioms_filter(filter);
}

// Only binary applications count, so a product of three factors is seen as one product nested in
// another.
bool NaSolverInterface::is_product(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return (s == mgr_->get_rat_times_symbol() || s == mgr_->get_int_times_symbol()) && t->get_arity() == 2;
}

bool NaSolverInterface::is_sum(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return (s == mgr_->get_rat_plus_symbol() || s == mgr_->get_int_plus_symbol()) && t->get_arity() == 2;
}

bool NaSolverInterface::is_division(const Term_* t) const {
  return t->get_symbol() == mgr_->get_rat_divide_symbol() && t->get_arity() == 2;
}

bool NaSolverInterface::is_numeral(const Term_* t) const { return mgr_->is_number(t->get_symbol()); }

// ---- product registration ----

int NaSolverInterface::MulVisitor::visit(const Term_* t, bool pre) {
  if (pre) {
    return 2;
  }
  NaSolverInterface& s = *solver;
  if (s.is_product(t)) {
    // A numeral factor keeps the product linear, as in 3·x: it gets no entry in multiplications
    // and needs no lemmas, but its variables are still indexed for the bound lemmas.
    if (s.is_numeral((*t)[0]) || s.is_numeral((*t)[1])) {
      update_var2monomial(t);
    } else {
      found = true;
      // When retracting, a missing entry is created here and erased again a few lines below,
      // because its atom set is empty. The reference info must not be used after that erase.
      TermInfo& info = s.multiplications[t];
      if (adding) {
        // The product stays registered until the last atom that contains it is retracted.
        info.atoms.insert(atom);
        s.la_solver->ensure_mapped((*t)[0]);
        s.la_solver->ensure_mapped((*t)[1]);
      } else {
        info.atoms.erase(atom);
        if (info.atoms.empty()) {
          s.multiplications.erase(t);
        }
      }
      update_var2monomial(t);
      return 2;
    }
  } else if (s.is_division(t)) {
    if (adding) {
      s.divisions.insert(t);
    } else {
      s.divisions.erase(t);
    }
  }
  // Marks products that occur directly under something other than a non-linear product, which
  // returned above. In x·y <= 5 or 3·(x·y) the term x·y becomes toplevel; in x·(y·z) the inner y·z
  // does not through this parent. The lookup finds a child only if it was registered before its
  // parent, hence the bottom-up order of update_relevant.
  for (const Term_* c : *t) {
    auto it = s.multiplications.find(c);
    if (it != s.multiplications.end()) {
      it->second.toplevel = true;
    }
  }
  return 2;
}

// Indexes the monomial, freed of numerals, under each of its non-product factors: for 2·(x·y) both
// x and y lead to the monomial of x and y. Telling and retracting rebuild it by the same steps, so
// that the erase looks for the term that was inserted.
void NaSolverInterface::MulVisitor::update_var2monomial(const Term_* t) {
  const Term_* m = remove_constant_factors(t);
  NaSolverInterface& s = *solver;
  std::vector<const Term_*> stack{m};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (s.is_product(u)) {
      stack.push_back((*u)[1]);
      stack.push_back((*u)[0]);
    } else if (!s.is_numeral(u)) {
      if (adding) {
        s.var2monomial[u].insert(m);
      } else {
        // In a square the same factor comes up twice; by the second time its entry may be gone
        // already, so a miss is normal.
        auto it = s.var2monomial.find(u);
        if (it != s.var2monomial.end()) {
          it->second.erase(m);
          if (it->second.empty()) {
            s.var2monomial.erase(u);
          }
        }
      }
    }
  }
}

// Multiplies the non-numeral factors from left to right onto 1, so x·(3·y) becomes the product of
// x and y, and a product of numerals alone gives 1.
const Term_* NaSolverInterface::MulVisitor::remove_constant_factors(const Term_* t) {
  NaSolverInterface& s = *solver;
  TermManager* mgr = s.mgr_;
  const Term_* r = mgr->make_number(1);
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (s.is_product(u)) {
      // The second factor is pushed first so that the first one is popped first, which keeps the
      // factors in their written order.
      stack.push_back((*u)[1]);
      stack.push_back((*u)[0]);
    } else if (!s.is_numeral(u)) {
      r = mgr->make_times(r, u);
    }
  }
  return r;
}

bool NaSolverInterface::update_relevant(const Term_* atom, bool adding) {
  // The walk only lists the subterms bottom-up; they are registered once
  // it has ended, since registering builds terms and maps them in the
  // linear solver, which must not happen under the shared visit marks.
  struct Lister {
    std::vector<const Term_*> order;
    int visit(const Term_* t, bool pre) {
      if (!pre) {
        order.push_back(t);
      }
      return 2;
    }
  } lister;
  {
    TermVisitor<Lister> walk(&lister, true, &mgr_->get_visit_marks());
    walk.visit(atom, true);
  }
  MulVisitor cb(this, adding, atom);
  // The list has children before parents, which the toplevel marking in visit relies on.
  for (const Term_* t : lister.order) {
    cb.visit(t, false);
  }
  return cb.found;
}

std::pair<bool, bool> NaSolverInterface::tell_atom(const Term_* atom) {
  if (update_relevant(atom, true)) {
    log(4, "NA") << "tell_atom: nonlinear multiplications found: [" << atom->get_id() << "] " << atom->to_str()
                 << endlog;
  }
  told_atoms.insert(atom);
  nta.tell_atom(atom);
  return {false, true};
}

void NaSolverInterface::retract_atom(const Term_* atom) {
  // Only what telling registered can be taken back: an atom never told
  // (or retracted as often as told) leaves the counts alone.
  if (!told_atoms.erase(atom)) {
    return;
  }
  nta.retract_atom(atom);
  update_relevant(atom, false);
}

// ---- assumptions and backtracking ----

void NaSolverInterface::new_decision_level() {
  // Until the flag is set again, check returns without looking at the products, since no model
  // belongs to the new assignment yet.
  abstract_model_built = false;
  level_marks.emplace_back(trail.size(), equalities.size());
}

// Each mark holds the sizes of both stacks when its level was opened. With marks at trail sizes 2,
// 5 and 9, cancel_until(1) pops two marks and leaves 5 literals: those of level 0 and level 1.
void NaSolverInterface::cancel_until(int level) {
  // Without the clamp a negative level would turn into a huge unsigned number below, and nothing
  // would be undone.
  if (level < 0) {
    level = 0;
  }
  while (level_marks.size() > static_cast<std::size_t>(level)) {
    const auto mark = level_marks.back();
    trail.resize(mark.first);
    while (equalities.size() > mark.second) {
      equalities.back()->destroy();
      equalities.pop_back();
    }
    level_marks.pop_back();
  }
}

bool NaSolverInterface::assume(TheoryLit lit) {
  // What the linear solver leaves out of its problem stays out of the
  // abstraction that this one refines: a negated equality it splits holds
  // through the split's inequalities, and one that occurs only positively
  // binds nothing. Read here, it made the linearisation checks of every
  // model of such an assignment fail (a run of a polynomial flow whose
  // states were compared false for equality).
  if (la_solver->ignores(lit)) {
    return true;
  }
  // No conflict is reported at this point: both assume functions return true on every path, and
  // the literals are judged in check.
  trail.push_back(lit);
  return true;
}

bool NaSolverInterface::assume(TheoryEq* eq) {
  const Type* t = eq->lhs()->get_symbol()->get_output_type();
  if (t != mgr_->get_real_type() && t != mgr_->get_int_type()) {
    return true;
  }
  // The copy belongs to this solver until cancel_until or the destructor destroys it. Equalities
  // of other types than real and int are left out above.
  equalities.push_back(eq->new_copy());
  return true;
}

// ---- lemma queue ----

bool NaSolverInterface::nta_check(bool try_sat) {
  bool result = true;
  queue([&](na::LemmaList& l, na::ProofList* p) {
    // The callback's return value is the lemma count that queue expects, so the verdict of the
    // transcendental solver leaves through the captured result.
    result = nta.check(try_sat, trail, l, p);
    return static_cast<unsigned>(l.size());
  });
  return result;
}

void NaSolverInterface::discard_lemmas() {
  for (Lemma& l : lemmas) {
    proof::release(l.proof);
  }
  lemmas.clear();
}

void NaSolverInterface::log_clause(int level, const char* head, const na::Clause& c) {
  Logger& l = log(level, "NA") << head << "[ ";
  for (TheoryLit lit : c) {
    if (tlit_negated(lit)) {
      l << "(not " << tlit_atom(lit)->to_str() << ") ";
    } else {
      l << tlit_atom(lit)->to_str() << " ";
    }
  }
  l << "]" << endlog;
}

// Hands out the newest queued lemma first. The clause is swapped into out, so the caller's old
// content disappears with the queue entry.
TheoryLemmaInfo NaSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  if (lemmas.empty()) {
    throw error("no lemma to hand out");
  }
  Lemma& l = lemmas.back();
  out.swap(l.clause);
  // Must be read before pop_back, after which l refers to a destroyed entry.
  na::NaProof* p = l.proof;
  lemmas.pop_back();
  // A proof the engine did not take for the previous lemma goes now.
  proof::release(handed_proof);
  // There is a single slot, so a proof can be collected only until the next call of get_lemma.
  handed_proof = p;
  if (listener) {
    (*listener)(out);
  }
  TheoryLemmaInfo info;
  // The proof pointer doubles as the cookie that get_lemma_proof compares with the slot. It is
  // null for a lemma without a proof.
  info.lemma = p;
  info.flags = TLEMMA_PROBLEM | TLEMMA_NO_ITERMS | (config->permanent_lemmas ? 0u : unsigned(TLEMMA_TEMPORARY));
  return info;
}

proof::Proof* NaSolverInterface::get_lemma_proof(void* cookie) {
  if (!cookie || cookie != handed_proof) {
    return nullptr;
  }
  na::NaProof* p = handed_proof;
  // Emptying the slot passes ownership to the caller; a second request with the same cookie then
  // gets null, and the next get_lemma does not release the proof again.
  handed_proof = nullptr;
  return p;
}

// ---- the complete check ----

bool NaSolverInterface::check(bool approximate) {
  // Every normal return is true, so the caller learns the outcome from the lemma queue: pending
  // lemmas ask for another round, an empty queue means no objection. When neither a model nor a
  // refinement can be reached, the check throws.
  if (approximate) {
    return true;
  }
  // A model found by an earlier check is void from here on, and get_model_value gives null until
  // check_sat succeeds again.
  sat_model_valid = false;
  if (!abstract_model_built) {
    return true;
  }
  if (multiplications.empty() && !nta.needed()) {
    return true;
  }
  if (la_solver->has_lemmas()) {
    log(2, "NA") << "linear lemmas pending, skipping non-linear check" << endlog;
    return true;
  }
  // Refinement need not end (an irrational point gains a new tangent at
  // every model): the instance's termination test is polled every round.
  if (termination_test_) {
    (*termination_test_)();
  }
  ++num_axiom_checks;
  log(2, "NA") << "checking " << multiplications.size() << " non-linear multiplications" << endlog;
  refresh_model();

  // Rebuilt from the trail for every check, because is_conflict adds entries of its own for atoms
  // without a literal.
  assignment.clear();
  const bool detail = logger_->get_verbosity() >= 4;
  for (TheoryLit lit : trail) {
    assignment[tlit_atom(lit)] = !tlit_negated(lit);
    if (detail) {
      log_clause(4, "constraint: ", na::Clause{lit});
    }
  }

  hsh::HashSet<const Term_*> conflicts;
  // The size of the largest factor value and the model point of the
  // conflicting products, which tell a refinement that moves the model
  // from one that does not.
  uint64_t largest_bits = 0;
  uint64_t point = 0;
  for (const auto& kv : multiplications) {
    if (is_conflict(kv.first)) {
      log(3, "NA") << " conflict on [" << kv.first->get_id() << "] " << kv.first->to_str() << endlog;
      conflicts.insert(kv.first);
      // An order-dependent hash over the ids of the conflicting products, the exact values of
      // their factors and the evaluator's values of the products themselves. Unsigned overflow
      // simply wraps. Products without a conflict do not contribute.
      point = point * 1000003 + kv.first->get_id();
      for (const Term_* factor : {(*kv.first)[0], (*kv.first)[1]}) {
        QNumber v;
        if (get_value(factor, v, true)) {
          largest_bits = std::max(largest_bits, na::size_in_bits(v));
          point = point * 1000003 + v.hash();
        }
      }
      QNumber v;
      if (evaluator->get_model(kv.first, v)) point = point * 1000003 + v.hash();
    }
  }
  const bool consistent = conflicts.size() == 0;
  if (consistent) {
    log(2, "NA") << "no conflict found!" << endlog;
  }

  // Mode 0 tries the simple lemmas first. With no conflicts it adds nothing, so a consistent model
  // always enters the branch below.
  const bool added = add_lemmas(0, conflicts);
  values.clear();
  // When simple lemmas were found the costly check_sat is normally skipped. It is tried all the
  // same if the last success set retry_sat_check and there are fewer than 900 products.
  if (!added || (retry_sat_check && multiplications.size() < 900)) {
    // The transcendental solver has the last word; when it gives up
    // without a lemma there is neither a model nor a refinement.
    if (consistent) {
      if (!nta_check(true)) {
        throw error("unknown (no new lemma discovered)");
      }
      return true;
    }
    if (check_sat()) {
      sat_model_valid = true;
      retry_sat_check = !nta.needed();
      // The cast holds because the constructor creates this very type. Attaching must come before
      // nta_check, so that the transcendental solver reads the values of the nested model; the
      // next refresh_model detaches it.
      static_cast<NaModelEvaluator*>(evaluator.get())->attach(sat_env.get(), &trans_proxies);
      // The mode 0 lemmas refine a linear model that has just been replaced by a real one. They go
      // before nta_check, whose own lemmas must stay queued.
      discard_lemmas();
      if (!nta_check(true)) {
        throw error("unknown (no new lemma discovered)");
      }
      return true;
    }
    if (!added) {
      values.clear();
      // Toplevel products come first; the nested ones get their turn only when those yield
      // nothing.
      if (!add_lemmas(1, conflicts)) {
        add_lemmas(2, conflicts);
      }
      if (config->nta_eager) {
        // The verdict is ignored, since this call is made just for the lemmas it may queue.
        nta_check(false);
      }
    }
  }
  // Only conflicting models arrive here, as a consistent one has returned or thrown above. The
  // limit applies even if lemmas are queued.
  if (!consistent && largest_bits > na::kMaxSettlingBits) {
    throw error("unknown (the values of the products grow without settling)");
  }
  // Lemmas met at a model point seen before did not cut it off, and a
  // model that moves on after every refinement may move off for ever (along
  // a half-line where tangents alone never meet the curve): either way the
  // search would not end.
  if (!consistent && !lemmas.empty()) {
    // The set is kept from one check to the next, and a round adds at most one point, so its size
    // also bounds the number of refinements.
    if (!points_refined.insert(point).second) throw error("unknown (the lemmas do not move the model)");
    if (points_refined.size() > na::kMaxRefinedPoints) throw error("unknown (the model moves on at every refinement)");
  }
  if (!lemmas.empty()) {
    return true;
  }
  throw error("unknown (no new lemma discovered)");
}

void NaSolverInterface::refresh_model() {
  // The model is built before the caches are dropped. Otherwise the evaluator would go on
  // answering from the previous model, remembered misses included.
  la_solver->build_model();
  evaluator->reset();
  values.clear();
}

// A product is no conflict in two cases: every atom containing it already has its assigned truth
// value under exact multiplication, or its model value equals the product of its factors. With x =
// 2, y = 2 and a model value of 5 for x·y, the atom x·y <= 5 assigned true is settled, since 4 <=
// 5, and no lemma is wanted although 4 differs from 5.
bool NaSolverInterface::is_conflict(const Term_* t) {
  auto it = multiplications.find(t);
  if (it == multiplications.end()) {
    return false;
  }
  bool settled = true;
  it->second.atoms.for_each([&](const Term_* a) {
    // for_each cannot be left early, so the remaining atoms are skipped one by one after the first
    // failure.
    if (!settled) {
      return;
    }
    auto pol = assignment.find(a);
    bool polarity = false;
    if (pol == assignment.end()) {
      // An atom with no literal on the trail, such as one that assume left out, counts as false,
      // and the choice is recorded for the rest of the check.
      assignment[a] = false;
    } else {
      polarity = pol->second;
    }
    const SymbolTag::tag tag = mgr_->get_tag(a->get_symbol());
    // Only binary <= and = atoms can be evaluated here; any other atom leaves the decision to the
    // product's own values.
    if ((tag != SymbolTag::LEQ && tag != SymbolTag::EQ) || a->get_arity() != 2) {
      settled = false;
      return;
    }
    QNumber l, r;
    // A side without an exact value (an uninterpreted application, say)
    // leaves the atom open: the product's own values must then decide.
    if (!get_value((*a)[0], l, true) || !get_value((*a)[1], r, true)) {
      settled = false;
      return;
    }
    const bool truth = tag == SymbolTag::EQ ? l == r : l <= r;
    if (truth != polarity) {
      settled = false;
    }
  });
  if (settled) {
    return false;
  }
  QNumber x, y, p;
  if (!get_value((*t)[0], x, true) || !get_value((*t)[1], y, true) || !evaluator->get_model(t, p)) {
    // A missing value counts as a conflict, so a product that cannot be verified is not accepted.
    return true;
  }
  return !(x * y == p);
}

// Evaluates bottom-up with an explicit stack instead of recursion: a sum or product stays on the
// stack until both children are in values. For x·y + z with x = 2, y = 3, z = 1 and a model value
// of 5 for x·y, exact gives 7 and otherwise the result is 6. The cache does not record the mode
// that filled it, so values must be cleared before switching modes.
bool NaSolverInterface::get_value(const Term_* t, QNumber& out, bool exact) {
  value_stack.clear();
  value_stack.push_back(t);
  QNumber v;
  while (!value_stack.empty()) {
    const Term_* s = value_stack.back();
    // A term can be on the stack twice, as x is for x·x; the second copy is dropped here.
    if (values.find(s) != values.end()) {
      value_stack.pop_back();
      continue;
    }
    const bool product = is_product(s);
    if (product && !exact && evaluator->get_model(s, v)) {
      value_stack.pop_back();
      values[s] = v;
      continue;
    }
    if (product || is_sum(s)) {
      auto a = values.find((*s)[0]);
      auto b = values.find((*s)[1]);
      if (a != values.end() && b != values.end()) {
        QNumber r = product ? a->second * b->second : a->second + b->second;
        value_stack.pop_back();
        values[s] = r;
        continue;
      }
      if (a == values.end()) {
        value_stack.push_back((*s)[0]);
      }
      if (b == values.end()) {
        value_stack.push_back((*s)[1]);
      }
      continue;
    }
    value_stack.pop_back();
    const Symbol* sym = s->get_symbol();
    // The linear model's value of an uninterpreted application or an
    // array read need not follow congruence over exact products: such a
    // term has no exact value.
    const bool opaque = s->get_arity() > 0 && (mgr_->is_uninterpreted_function(sym) || mgr_->is_array_read(sym));
    if (opaque || !evaluator->get_model(s, v)) {
      // Failure leaves out untouched. The values found so far remain cached, as they are valid for
      // this model.
      value_stack.clear();
      return false;
    }
    values[s] = v;
  }
  // The stack empties without failure only after t itself was valued, so the lookup cannot miss.
  out = values.find(t)->second;
  return true;
}

lbool NaSolverInterface::cmp_values(const Term_* a, const Term_* b, na::Relation op) {
  QNumber va, vb;
  if (!get_value(a, va, false) || !get_value(b, vb, false)) {
    return l_Undef;
  }
  bool known;
  const bool h = holds(va, vb, op, known);
  return known ? (h ? l_True : l_False) : l_Undef;
}

// ---- the lemma driver ----

bool NaSolverInterface::add_lemmas(int mode, const hsh::HashSet<const Term_*>& conflicts) {
  CpuTimer timer{axiom_check_time};
  // The queue may hold older lemmas, so the result compares sizes and tells whether this very call
  // added any.
  const std::size_t entry_count = lemmas.size();
  std::vector<const Term_*> selected;
  for (const Term_* t : conflicts) {
    selected.push_back(t);
  }
  if (mode == 0) {
    for (const Term_* t : selected) {
      const std::size_t before = lemmas.size();
      const unsigned k = queue([&](na::LemmaList& l, na::ProofList* p) {
        // With eager_lemmas set, all families of initial axioms are tried for the product;
        // otherwise the first family that yields a lemma ends the search.
        return mult_axioms->make_initial_axioms(config->eager_lemmas, t, l, p);
      });
      if (k > 0) {
        log(3, "NA") << "added " << k << " initial axioms for [" << t->get_id() << "] " << t->to_str() << endlog;
        if (logger_->get_verbosity() > 3) {
          for (std::size_t i = before; i < lemmas.size(); ++i) {
            log_clause(4, "lemma: ", lemmas[i].clause);
          }
        }
      }
    }
    return lemmas.size() > entry_count;
  }

  // Mode 1 works on conflicts marked toplevel, mode 2 on the others. The families below run from
  // bounds through monotonicity to tangents, and a later one is reached only when the earlier ones
  // added nothing.
  const bool want_toplevel = mode == 1;
  std::vector<const Term_*> chosen;
  for (const Term_* t : selected) {
    auto it = multiplications.find(t);
    if (it != multiplications.end() && it->second.toplevel == want_toplevel) {
      chosen.push_back(t);
    }
  }

  if (mode == 1 && config->bound_lemmas_enabled) {
    // Bounds belong to the current trail, so those of an earlier call must not survive.
    bounds.clear();
    for (TheoryLit lit : trail) {
      extract_bounds(lit);
    }
    for (const auto& vm : var2monomial) {
      const Term_* v = vm.first;
      auto bit = bounds.find(v);
      if (bit == bounds.end()) {
        continue;
      }
      bool done = false;
      for (const BoundInfo& b : bit->second) {
        if (done) {
          break;
        }
        // Carries a bound on v over to a monomial containing v. For x <= 3 and the monomial x·y,
        // with y as mult, the sides become y·x and y·3; if the model has x = 1, y = 2 and 9 for
        // x·y, then 9 <= 6 fails and the lemma "y > 0 and x <= 3 imply x·y <= 3·y" is added.
        const Term_* lhs = mgr_->make_times(b.coeff, v);
        // Copied into a vector so that the loop below can be left with break.
        std::vector<const Term_*> monomials;
        vm.second.for_each([&](const Term_* m) { monomials.push_back(m); });
        for (const Term_* m : monomials) {
          const Term_* mult = get_coeff(m, v);
          const Term_* newlhs = norm(mgr_->make_times(mult, lhs));
          const Term_* newrhs = norm(mgr_->make_times(mult, b.rhs));
          auto describe = [&](Logger& l) -> Logger& {
            return l << " x = " << v->to_str() << ", y = " << m->to_str() << ", mult = " << mult->to_str()
                     << ", coeff = " << b.coeff->to_str() << ", rhs = " << b.rhs->to_str()
                     << ", newlhs = " << newlhs->to_str() << ", newrhs = " << newrhs->to_str();
          };
          if (logger_->get_verbosity() >= 4) {
            describe(log(4, "NA") << "considering bounds for lemma: ") << endlog;
          }
          if (!is_poly_relevant(newlhs) || !is_poly_relevant(newrhs)) {
            continue;
          }
          const std::size_t before = lemmas.size();
          const unsigned k = queue([&](na::LemmaList& l, na::ProofList* p) {
            return mult_axioms->make_bound_lemma(mult, lhs, b.rhs, b.lit, b.op, newlhs, newrhs, l, p);
          });
          if (k > 0) {
            describe(log(3, "NA") << "added bound lemma for: ") << endlog;
            log_clause(3, "", lemmas[before].clause);
            // One bound lemma per variable is enough: break leaves the monomials and done ends the
            // loop over the bounds.
            done = true;
            break;
          }
        }
      }
    }
    if (lemmas.size() > entry_count) {
      return true;
    }
  }

  // Visits each unordered pair once but tries it in both directions, because a monotonicity lemma
  // only concludes that the first product is the smaller one. Four products give 6 pairs and 12
  // calls.
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    for (std::size_t j = i + 1; j < chosen.size(); ++j) {
      const Term_* t1 = chosen[i];
      const Term_* t2 = chosen[j];
      unsigned k =
          queue([&](na::LemmaList& l, na::ProofList* p) { return mult_axioms->make_monotonicity_lemma(t1, t2, l, p); });
      k +=
          queue([&](na::LemmaList& l, na::ProofList* p) { return mult_axioms->make_monotonicity_lemma(t2, t1, l, p); });
      if (k > 0) {
        log(3, "NA") << "added " << k << " monotonicity axioms for [" << t1->get_id() << "] " << t1->to_str()
                     << " and [" << t2->get_id() << "] " << t2->to_str() << endlog;
      }
    }
  }
  if (lemmas.size() > entry_count) {
    return true;
  }

  if (config->tangent_lemmas_enabled) {
    const std::size_t tangent_start = lemmas.size();
    for (const Term_* t : chosen) {
      const unsigned k = add_tangent_mul_lemmas(t);
      if (k > 0) {
        log(3, "NA") << "added " << k << " tangent axioms for [" << t->get_id() << "] " << t->to_str() << endlog;
      }
      // The limit is tested after a whole product, so it can be exceeded: with a limit of 10, 8
      // lemmas from one product and 6 from the next end at 14. Zero or a negative number means no
      // limit.
      if (config->tangent_lemmas_limit > 0 &&
          lemmas.size() - tangent_start >= static_cast<std::size_t>(config->tangent_lemmas_limit)) {
        break;
      }
    }
  }
  return lemmas.size() > entry_count;
}

// ---- model values, statistics, interpolation and proofs ----

const Term_* NaSolverInterface::get_model_value(const Term_* t) {
  if (nta.needed()) {
    throw Exception("unimplemented: model generation with transcendental functions");
  }
  // Null means that this solver has no value to offer, for instance when the last check returned
  // early because there were no products.
  if (!sat_model_valid || !sat_env) {
    return nullptr;
  }
  const Type* ty = t->get_symbol()->get_output_type();
  if (ty != mgr_->get_real_type() && ty != mgr_->get_int_type()) {
    return nullptr;
  }
  try {
    return sat_env->get_model_value(t);
  } catch (const Exception&) {
    return nullptr;
  }
}

bool NaSolverInterface::is_alien(const Term_* t) {
  const SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
  return !(tag == SymbolTag::DIVIDE || tag == SymbolTag::EXP || tag == SymbolTag::SIN || tag == SymbolTag::LOG);
}

TheorySolver::Stats NaSolverInterface::get_stats() const {
  Stats s;
  s.emplace_back("num_nonlinear_multiplications", std::to_string(multiplications.size()));
  s.emplace_back("num_axiom_checks", std::to_string(num_axiom_checks));
  for (auto& kv : mult_axioms->get_stats()) {
    s.push_back(kv);
  }
  s.emplace_back("num_sat_checks", std::to_string(num_sat_checks));
  s.emplace_back("axiom_check_time", fixed3(axiom_check_time));
  s.emplace_back("sat_check_time", fixed3(sat_check_time));
  if (nta.needed()) {
    for (auto& kv : nta.get_stats()) {
      s.push_back(kv);
    }
  }
  return s;
}

const Term_* NaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  // The cast also gives null for a null proof. Here that is an error, while get_external_proof
  // answers a foreign proof with null.
  auto* np = dynamic_cast<na::NaProof*>(p);
  if (!np) {
    throw error("not a proof of a non-linear lemma");
  }
  if (!interpolator) {
    interpolator = std::make_unique<na::Interpolator>(mgr_);
  }
  return interpolator->get_interpolant(c, np);
}

ExternalProof* NaSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  auto* np = dynamic_cast<na::NaProof*>(p);
  return np ? pm->export_conflict(p, mgr_, np->clause, np->get_external_name()) : nullptr;
}

}  // namespace zolt
