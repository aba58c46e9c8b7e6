// The linear-arithmetic theory solver: telling and retracting atoms,
// assumptions and their routes into the simplex, checks, conflicts,
// implied literals and explanations, split equalities and their lemmas, the
// EUF fragment, decision levels, model values and model comparison.
#include "smt/theory/la/lasolverinterface.h"
#include "smt/terms/termstream.h"

#include "smt/itp/classifier.h"
#include "smt/itp/proof.h"
#include "smt/theory/la/laproof.h"
#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace zolt {

namespace {

// A constraint made for an interface equality has no literal, so tlit_Undef is printed as a marker
// instead of being turned into an atom.
std::string la_lit_text(TheoryLit l) {
  if (l == tlit_Undef) {
    return "<internal>";
  }
  std::string a = tlit_atom(l)->to_str();
  return tlit_negated(l) ? std::string("(not ").append(a).append(")") : a;
}

// Log arguments that print a literal or a list of literals: the logger
// writes (and so builds the text of) only the lines its verbosity shows.
struct LaLitText {
  TheoryLit lit;
};
struct LaLitsText {
  // Held by reference: the wrapper must be streamed within the statement that creates it, while
  // the vector still exists.
  const std::vector<TheoryLit>& lits;
};

std::ostream& operator<<(std::ostream& out, const LaLitText& t) { return out << la_lit_text(t.lit); }

std::ostream& operator<<(std::ostream& out, const LaLitsText& t) {
  out << "[ ";
  for (TheoryLit l : t.lits) {
    out << la_lit_text(l) << " ";
  }
  return out << "]";
}

// Every constraint index pushed into the simplex by a check for the
// duration of that check only; popped on every way out, an interruption
// included, so that the pushed constraints stay those of the levels.
struct TempPushGuard {
  // These pushes go through push_into_simplex and not do_push, so num_pushed and the level marks
  // never see them and cancel_until will not try to pop them a second time.
  LaSolverInterface* owner;
  std::size_t count = 0;
  ~TempPushGuard() {
    for (; count > 0; --count) {
      owner->pop_from_simplex();
    }
  }
};

// Integer variables of the model mutation: those whose term has the
// integer sort.
struct IntVarTest {
  TermManager* tm;
  la::LinearTermMapper* mapper;
  bool operator()(int v) const {
    const Term_* t = mapper->term(v);
    return t && t->get_symbol()->get_output_type() == tm->get_int_type();
  }
};

// Pushes the delayed constraints (level marks skipped) for the guard to
// pop, and re-checks; false when they are inconsistent with the pushed ones.
bool push_delayed_for_model(LaSolverInterface* owner, const std::deque<int>& delayed, TempPushGuard& temp) {
  bool ok = true;
  for (int k : delayed) {
    if (k != -1) {
      // Counted before the push, and counted even when the push reports a conflict, because the
      // guard has to pop that constraint as well.
      ++temp.count;
      // The push stands left of the && so that it still happens after an earlier one failed. With
      // the operands swapped, the count would exceed the number of constraints pushed and the
      // guard would pop constraints that belong to the levels.
      ok = owner->push_into_simplex(k) && ok;
    }
  }
  if (temp.count > 0 && ok) {
    ok = owner->la_solver->check(false);
  }
  return ok;
}

}  // namespace

// The integer solver and the difference-logic solver are not created here: the first waits until
// integers are seen (create_laz_solver_if_needed), the second until it is asked for
// (install_dl_solver). The simplex exists from the start, so the other methods use it without a
// null test.
LaSolverInterface::LaSolverInterface(Configuration::Theory::La* c, TermManager* mgr)
    : TheorySolver(mgr),
      config(c),
      la_solver(nullptr),
      mapper(mgr),
      cmapper(&mapper),
      iface_checker(&mapper, &interface_terms) {
  la_solver = new la::Solver(proofs_on(), 0);
  la_solver->deduction_level_ = config->deduction_enabled ? 2 : 0;
  la_solver->set_greedy_threshold(config->pivoting_greedy_threshold);
  mapper.set_logger(logger_);
  euf_fragment = config->detect_euf_fragment;
  cmapper.set_proof_logging(proofs_on());
}

// The integer solver was handed the simplex's address, so it goes first. Each cached explanation
// holds one reference on its proof, and teq_of_constraint owns the copies of the interface
// equalities made in assume.
LaSolverInterface::~LaSolverInterface() {
  delete laz_solver;
  delete la_solver;
  for (auto& e : expl_map) {
    proof::release(e.second.proof);
  }
  for (auto& e : teq_of_constraint) {
    e.second->destroy();
  }
}

bool LaSolverInterface::proofs_on() const { return config->owner->owner->proof_generation; }

// Reaches the solvers that exist at the moment of the call; those created later are given the
// stored logger when they are made.
void LaSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  mapper.set_logger(l);
  if (dl_solver) {
    dl_solver->set_logger(l);
  }
  if (laz_solver) {
    laz_solver->set_logger(l);
  }
}

void LaSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  la_solver->termination_test_ = t;
  if (dl_solver) {
    dl_solver->set_termination_test(t);
  }
  if (laz_solver) {
    laz_solver->set_termination_test(t);
  }
}

// Takes over the caller's reference on p and drops the one on the proof held before. Passing null
// just clears it.
void LaSolverInterface::set_last_proof(proof::Proof* p) { last_proof.reset(p); }

// Orders the pair by term id, so that a = b and b = a share one entry in teq_info: for ids 7 and
// 3, both give the key (3, 7).
LaSolverInterface::TEqKey LaSolverInterface::teq_key(const Term_* a, const Term_* b) const {
  return a->get_id() <= b->get_id() ? TEqKey{a, b} : TEqKey{b, a};
}

bool LaSolverInterface::is_arith(const Term_* t) const {
  const Type* ty = t->get_symbol()->get_output_type();
  return ty == mgr_->get_real_type() || ty == mgr_->get_int_type();
}

bool LaSolverInterface::is_ucnst_or_ite(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  if (mgr_->is_term_ite(s)) {
    return true;
  }
  return t->get_arity() == 0 && !mgr_->is_interpreted(s) && !mgr_->is_number(s);
}

// Without a polarity checker the answer is false, which makes the callers split the equality and
// not hold its lemma back.
bool LaSolverInterface::occurs_only_positively(const Term_* atom) const {
  return polarity_checker_ && (*polarity_checker_)(atom) == POLARITY_POSITIVE;
}

// ---- atoms ----

bool LaSolverInterface::should_handle(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  const Type* ty = nullptr;
  if (mgr_->is_equality(s, &ty)) {
    return ty == mgr_->get_real_type() || ty == mgr_->get_int_type();
  }
  return s == mgr_->get_rat_leq_symbol() || s == mgr_->get_int_leq_symbol();
}

// True for terms whose meaning lies with another theory, such as an uninterpreted function
// application or an array read. An inequality is never alien, whatever its sides contain; an
// equality is when one of its sides is. assume uses this to decide which equalities to delay.
bool LaSolverInterface::is_alien(const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (s == mgr_->get_rat_leq_symbol() || s == mgr_->get_int_leq_symbol()) {
    return false;
  }
  if (mgr_->is_equality(s)) {
    return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
  }
  if (!is_arith(t)) {
    return mgr_->get_tag(s) != SymbolTag::INT_MOD_CONGR;
  }
  if (is_ucnst_or_ite(t)) {
    return false;
  }
  if (!mgr_->is_interpreted(s)) {
    return true;
  }
  const SymbolTag::tag tag = mgr_->get_tag(s);
  return tag == SymbolTag::ARRAY_READ || tag == SymbolTag::EXP || tag == SymbolTag::SIN || tag == SymbolTag::LOG;
}

void LaSolverInterface::ensure_mapped(const Term_* t) { mapper.make_linear(t, false); }

// Tells whether the form needs integer reasoning. An integer ite between two numerals does not
// count, since either branch already gives it an integral value: ite(c, 0, 1) alone yields false,
// while an integer constant x yields true.
bool LaSolverInterface::check_int(const la::LinearTerm& lt) const {
  for (const auto& vc : lt.lhs) {
    const Term_* t = mapper.term(vc.var);
    if (!t || t->get_symbol()->get_output_type() != mgr_->get_int_type()) {
      continue;
    }
    if (!mgr_->is_term_ite(t->get_symbol())) {
      return true;
    }
    if (!mgr_->is_number(t->get_child(1)->get_symbol()) || !mgr_->is_number(t->get_child(2)->get_symbol())) {
      return true;
    }
  }
  return false;
}

bool LaSolverInterface::has_nonlinear_constraints() { return !mapper.get_nonlinear_vars().empty(); }

// Creates the solver on the first call and returns the same one afterwards. It stays owned here;
// the caller gets a borrowed pointer.
dl::Solver* LaSolverInterface::install_dl_solver() {
  if (proofs_on()) {
    throw error("the difference-logic solver gives no proofs");
  }
  if (!dl_solver) {
    dl_solver = std::make_unique<dl::Solver>(config, &mapper, mgr_);
    dl_solver->set_logger(logger_);
    dl_solver->set_termination_test(termination_test_);
  }
  return dl_solver.get();
}

void LaSolverInterface::tell_constraint(int k, la::LinearTerm& lt, bool from_atom) {
  cmapper.tell_constraint(la_solver, k, lt, dl_solver.get());
  auto it = la_solver->constraints_.find(k);
  // The flag can be set only if the simplex kept a record for k, hence the lookup.
  if (it != la_solver->constraints_.end()) {
    // Atoms may be reported as implied; interface equalities have no
    // literal to report.
    if (from_atom) {
      it->second.flags &= static_cast<uint8_t>(~la::RangeConstraint::FROM_INTERFACE_EQ);
    } else {
      it->second.flags |= la::RangeConstraint::FROM_INTERFACE_EQ;
    }
  }
}

std::pair<bool, bool> LaSolverInterface::tell_atom(const Term_* atom) {
  if (!should_handle(atom)) {
    return {false, false};
  }
  log(4) << "tell_atom: " << atom->to_shallow_str() << endlog;
  // The next free variable is noted before the atom is mapped, so that it marks the first variable
  // this atom may create. retract_atom reads it back to free those variables, so this line must
  // come before map_term.
  told_atoms.push_back({atom, mapper.next_var});
  la::LinearTerm lt;
  bool integral = false;
  const int k = mapper.map_term(atom, false, &lt, true, &integral);
  // An atom without variables, such as 1 <= 2, is already decided. Its truth value is queued as a
  // one-literal lemma, and its constraint is told to the simplex all the same.
  if (lt.lhs.empty()) {
    if (lt.is_true()) {
      unit_lemmas.push_back(mk_tlit(atom));
    } else if (lt.is_false()) {
      unit_lemmas.push_back(mk_tlit(atom, true));
    }
  }
  tell_constraint(k, lt, true);
  const bool had_int = has_int;

  // Stays 0 for an equality that is split: its negation gets no constraint, and the split lemma
  // speaks for it instead.
  int kn = 0;
  enum { NO_SPLIT, UNDECIDED, SPLIT } choice = NO_SPLIT;
  const bool is_eq = mgr_->is_equality(atom->get_symbol());
  // NO_SPLIT keeps both polarities as constraints, SPLIT replaces the negation by a lemma, and
  // UNDECIDED starts like the first and may be turned into the second by check_split_eqs. With
  // laz_enabled on and split_rat_eq off, a rational equality told before any integer stays whole;
  // told after an integer atom, it is split if it is not mixed.
  const bool c = check_int(lt);
  if (!is_eq) {
    if (!has_int) {
      has_int = c;
    }
  } else {
    bool mixed_test = false;
    if (!has_int && !c) {
      mixed_test = config->split_rat_eq;
    } else {
      has_int = true;
      if (!config->split_rat_eq && !config->laz_enabled) {
        choice = c ? UNDECIDED : NO_SPLIT;
      } else {
        mixed_test = true;
      }
    }
    // An equality between terms of different interpolation groups stays
    // whole: splitting it would bring in inequalities that are mixed as
    // well, which no interpolant of a split lemma can stand for.
    if (mixed_test) {
      itp::AtomClassifier* cl = get_classifier();
      if (cl && cl->term_is_mixed(atom)) {
        choice = c || config->split_rat_eq ? UNDECIDED : NO_SPLIT;
      } else {
        choice = SPLIT;
      }
    }
  }
  if (has_int && !had_int && config->delay_alien &&
      std::any_of(delayed.begin(), delayed.end(), [](int d) { return d != -1; })) {
    // The equalities delayed so far would have to join the integer
    // solver's problem at the levels they were assumed at.
    throw error("theory.la.delay_alien: equalities delayed in a rational problem cannot be kept once integers come in");
  }
  if (choice == SPLIT) {
    // Bit 0 marks a split equality, whose negation assume ignores; bit 1 says that its lemma has
    // not been queued yet. So 3 means split and still waiting, and 1 means split and queued. The
    // same map holds a term address for the two inequalities of a split, which relies on the low
    // bits of such an address being clear.
    split_info[atom] = 3;
    const bool filtering = config->pure_equality_filtering || config->owner->pure_literal_filtering;
    // The lemma is held back while filtering finds that the equality is never needed negated, and
    // inside the EUF fragment. In both cases bit 1 stays set, so that assume, check_split_eqs or
    // push_euf_fragment can queue it later.
    if (!(filtering && occurs_only_positively(atom)) && !euf_fragment) {
      queue_split(atom, false);
    }
  } else {
    la::LinearTerm nlt;
    // The negation's form from the atom's own: the atom is walked once.
    kn = mapper.map_negation(atom, lt, integral, &nlt, true);
    tell_constraint(kn, nlt, true);
    if (choice == UNDECIDED) {
      undecided_eqs.push_back(atom);
    }
  }
  // From the first variable that is neither an uninterpreted constant nor an ite, interface
  // equalities matter and assume(TheoryEq*) stops skipping them. The constraint that caused this
  // is remembered so that retracting its atom can undo it.
  if (!uses_shared_terms) {
    for (const auto& vc : lt.lhs) {
      const Term_* t = mapper.term(vc.var);
      if (t && !is_ucnst_or_ite(t)) {
        uses_shared_terms = true;
        shared_terms_constraint = k;
        break;
      }
    }
  }
  if (euf_fragment) {
    // The fragment holds equalities whose sides are each a numeral or a term that has its own
    // variable. An inequality breaks it, and so does a side like x + 1 that has no variable.
    bool breaks = !is_eq;
    for (std::size_t i = 0; is_eq && !breaks && i < 2; ++i) {
      const Term_* side = atom->get_child(i);
      breaks = !mgr_->is_number(side->get_symbol()) && mapper.variable(side, true) == 0;
    }
    if (breaks) {
      // Cleared before push_euf_fragment runs, which depends on it. The breaking constraint is
      // kept so that retract_atom can restore the fragment when this atom goes.
      euf_fragment = false;
      euf_breaker = k;
      if (choice == SPLIT) {
        // The split was held back above because the fragment still stood. Queuing it clears bit 1,
        // so the loop in push_euf_fragment, which looks for entries equal to 3, does not queue it
        // twice.
        queue_split(atom, false);
      }
      push_euf_fragment();
    }
  }
  // The same pair was already told as an interface equality. Registering the atom's constraint
  // lets assume and activate_theory_eq switch that equality off and on as the atom is asserted and
  // undone.
  if (is_eq && teq_info.count(teq_key(atom->get_child(0), atom->get_child(1)))) {
    teq_atoms.insert(k);
  }
  if (laz_solver) {
    laz_solver->notify_told_atom(atom, k, kn);
  }
  return {true, true};
}

// With ask_polarity set, an equality that occurs only positively is left alone and keeps bit 1, so
// it can be queued later if its polarity changes.
void LaSolverInterface::queue_split(const Term_* atom, bool ask_polarity) {
  if (ask_polarity && occurs_only_positively(atom)) {
    return;
  }
  auto it = split_info.find(atom);
  if (it != split_info.end()) {
    it->second &= ~uintptr_t(2);
  }
  eqs_to_split.push_back(atom);
}

void LaSolverInterface::notify_interface_term(const Term_* t) {
  if (!is_arith(t)) {
    return;
  }
  ensure_mapped(t);
  const Symbol* s = t->get_symbol();
  const bool number = mgr_->is_number(s);
  const SymbolTag::tag tag = mgr_->get_tag(s);
  // Numerals, sums and products get no entry in interface_vars_, since their values follow from
  // other variables or are fixed. They are still recorded as interface terms.
  if (!number && tag != SymbolTag::PLUS && tag != SymbolTag::TIMES) {
    la_solver->interface_vars_.insert(mapper.variable(t, false));
  }
  interface_terms.insert(t);
  if (euf_fragment && !number) {
    euf_fragment = false;
    push_euf_fragment();
  }
}

void LaSolverInterface::retract_interface_term(const Term_* t) { interface_terms.erase(t); }

// Picks pairs of a numeral and an application of a unary uninterpreted function: f(x) and 3
// qualify, f(x) and g(y) do not, nor do f(x, y) and 3. Only the sort of a is tested, so both terms
// are expected to have the same sort.
bool LaSolverInterface::is_interesting_interface_equality(const Term_* a, const Term_* b) {
  if (!is_arith(a)) {
    return false;
  }
  auto unary_uf = [this](const Term_* t) {
    return t->get_arity() == 1 && mgr_->is_uninterpreted_function(t->get_symbol());
  };
  const bool na = mgr_->is_number(a->get_symbol());
  const bool nb = mgr_->is_number(b->get_symbol());
  return (na && unary_uf(b)) || (nb && unary_uf(a));
}

LaSolverInterface::Stats LaSolverInterface::get_stats() const {
  Stats s;
  s.push_back({"num equalities split", std::to_string(num_eqs_split)});
  la_solver->get_stats(s);
  if (laz_solver) {
    laz_solver->get_stats(s);
  }
  if (dl_solver) {
    dl_solver->get_stats(s);
  }
  return s;
}

// ---- assumptions and checks ----

bool LaSolverInterface::assume(TheoryLit lit) {
  // The difference-logic conflict stands until one of its constraints is
  // popped; get_conflict reports it.
  if (dl_solver && dl_solver->is_unsat()) {
    return false;
  }
  const Term_* atom = tlit_atom(lit);
  auto si = split_info.find(atom);
  // The negation of a split equality has no constraint of its own. Its content arrives through the
  // lemma (a = b) | !(a <= b) | !(b <= a), which makes one of the inequalities false, so the
  // assumption succeeds here and the lemma is queued if that has not happened yet.
  if (ignores(lit)) {
    log(4) << "ignoring: " << LaLitText{lit} << endlog;
    if (!euf_fragment && (si->second & 2)) {
      queue_split(atom, true);
    }
    return true;
  }
  bool delay = false;
  if (delaying() && mgr_->is_equality(atom->get_symbol())) {
    const Term_* l = atom->get_child(0);
    const Term_* r = atom->get_child(1);
    const bool al = is_alien(l);
    const bool ar = is_alien(r);
    // Delayed are equalities between two alien terms, or between an alien term and a plain
    // constant or ite. With f an uninterpreted function, f(x) = c is delayed, while f(x) = y + 1
    // is pushed at once because its right side is neither.
    delay = (al && ar) || (al && !ar && is_ucnst_or_ite(r)) || (ar && !al && is_ucnst_or_ite(l));
  }
  const int k = mapper.lit_to_constraint(lit);
  // The asserted atom states the same fact as the interface equality, so bit 0 is cleared and
  // assume(TheoryEq*) will not push the fact again. activate_theory_eq sets the bit when the
  // constraint is undone.
  if (teq_atoms.count(k)) {
    auto it = teq_info.find(teq_key(atom->get_child(0), atom->get_child(1)));
    if (it != teq_info.end()) {
      it->second &= ~1;
    }
  }
  // Inside the EUF fragment every constraint is held back, not only the
  // delayed ones: the fragment's levels live in euf_pending alone, so a
  // constraint pushed meanwhile would survive the backtrack that drops
  // its level.
  if (euf_fragment) {
    euf_pending.push_back(k);
    return true;
  }
  if (delay) {
    delayed.push_back(k);
    return true;
  }
  return do_push(k);
}

bool LaSolverInterface::ignores(TheoryLit lit) const {
  if (!tlit_negated(lit)) {
    return false;
  }
  auto si = split_info.find(tlit_atom(lit));
  return si != split_info.end() && (si->second & 1);
}

bool LaSolverInterface::do_push(int k) {
  // Counted whatever the push returns: the constraint that causes a conflict is on the stack too
  // and cancel_until has to pop it.
  ++num_pushed;
  const TheoryLit lit = mapper.constraint_to_lit(k);
  if (lit != tlit_Undef) {
    log(4) << "assume: " << LaLitText{lit} << endlog;
  }
  return push_into_simplex(k);
}

// The other solvers are told even when the simplex reports a conflict, so that the stacks stay in
// step with pop_from_simplex. The result is the simplex's alone; a conflict of the
// difference-logic graph is read through is_unsat.
bool LaSolverInterface::push_into_simplex(int k) {
  const bool ok = la_solver->push_constraint(k);
  if (dl_solver) {
    dl_solver->push_constraint(k);
  }
  if (laz_solver) {
    laz_solver->notify_pushed_constraint(k);
  }
  return ok;
}

// The simplex decides which constraint is on top, and the others are told its number. Popping one
// solver on its own would put the stacks out of step.
int LaSolverInterface::pop_from_simplex() {
  const int k = la_solver->pop_constraint();
  if (laz_solver) {
    laz_solver->pop_constraint(k);
  }
  if (dl_solver) {
    dl_solver->pop_constraint(k);
  }
  return k;
}

bool LaSolverInterface::assume(TheoryEq* eq) {
  if (!uses_shared_terms) {
    return true;
  }
  if (dl_solver && dl_solver->is_unsat()) {
    return false;
  }
  if (la_solver->in_conflict_) {
    return false;
  }
  // Where a known equality waits: with the fragment's levels, with the delayed constraints, or in
  // pending until the next check pushes it. The fragment comes first, even when delaying is on.
  std::deque<int>& queue = euf_fragment ? euf_pending : delaying() ? delayed : pending;
  const TEqKey key = teq_key(eq->lhs(), eq->rhs());
  auto it = teq_info.find(key);
  if (it != teq_info.end()) {
    // The entry is 2 * k + 1 while the interface equality is active. For k = 5 that is 11; once
    // the atom of the same pair is asserted it is 10, the shift still gives 5, but nothing is
    // queued.
    if (it->second & 1) {
      queue.push_back(it->second >> 1);
    }
    return true;
  }
  if (!is_arith(key.left)) {
    return true;
  }
  // Built as the mapper builds it, so that x = x and two distinct
  // numerals are decided here whatever simplifier the manager holds.
  const Term_* e = make_interface_equality(mgr_, key.left, key.right);
  if (e == mgr_->get_true_term()) {
    return true;
  }
  // Two distinct numerals, as in 3 = 4, need no simplex. The failure is kept in eq_conflicts,
  // where check sees it and get_conflict explains it, until cancel_until drops it.
  if (e == mgr_->get_false_term()) {
    eq_conflicts.drop_failed();
    return eq_conflicts.fail(eq);
  }
  log(4) << "assume theory eq: " << outtermtext(e) << endlog;
  la::LinearTerm lt;
  // The copy outlives the caller's equality: the mapper and teq_of_constraint refer to it until
  // the constraint is retracted, and teq_of_constraint is its owner.
  TheoryEq* copy = eq->new_copy();
  const int k = mapper.map_teq(copy, &lt);
  teq_info[teq_key(copy->lhs(), copy->rhs())] = 2 * k + 1;
  // The constraint number may already carry a copy; the new one takes its place and the old one is
  // destroyed, so each constraint owns exactly one.
  auto old = teq_of_constraint.find(k);
  if (old != teq_of_constraint.end()) {
    old->second->destroy();
    old->second = copy;
  } else {
    teq_of_constraint[k] = copy;
  }
  tell_constraint(k, lt, false);
  // The equality may be the first occasion to create the integer solver after integers came in.
  // Its linear form is passed on before the constraint is pushed, because the push notifies that
  // solver by number only.
  create_laz_solver_if_needed();
  if (laz_solver) {
    laz_solver->set_linear_term(k, lt);
  }
  if (delaying()) {
    queue.push_back(k);
    return true;
  }
  if (euf_fragment) {
    euf_pending.push_back(k);
    return true;
  }
  return do_push(k);
}

// Called again from assume and from check, as integers may enter with an atom told after the first
// checks. The new solver works on the same simplex and mappers as this class, not on copies.
void LaSolverInterface::create_laz_solver_if_needed() {
  if (laz_solver || !has_int || !config->laz_enabled) {
    return;
  }
  laz_solver = new laz::Solver(config, mgr_, logger_, la_solver, &mapper, &cmapper);
  laz_solver->set_interface_term_checker(&iface_checker);
  if (termination_test_) {
    laz_solver->set_termination_test(termination_test_);
  }
}

// Pushes the waiting interface equalities in order of arrival and stops at the first conflict. The
// rest stay queued, and cancel_until discards them when a level is removed.
void LaSolverInterface::do_push_normal(bool& ok, bool& pushed) {
  while (!pending.empty() && ok) {
    const int k = pending.front();
    pending.pop_front();
    pushed = true;
    ok = do_push(k);
  }
}

bool LaSolverInterface::check(bool approx) {
  // A model is built again after the check.
  laz_model_built = false;
  if (eq_conflicts.failed()) {
    return false;
  }
  bool ok = true;
  bool pushed = false;
  do_push_normal(ok, pushed);
  // The graph answers first: a negative cycle spares the simplex check.
  if (dl_solver && !dl_solver->check(approx)) {
    log(4) << "check(" << (approx ? 1 : 0) << "): 0 (difference logic)" << endlog;
    // Keeps has_lemmas from offering split and unit lemmas while there is a conflict to report.
    last_check_ok = false;
    return false;
  }
  // Declared at function scope so that the delayed constraints stay pushed through the integer
  // steps and the search for splits below. They are popped on return.
  TempPushGuard temp{this};
  if (ok) {
    ok = la_solver->check(approx);
    // The delayed constraints join only in a complete check, and only after the cheaper problem
    // without them was found consistent.
    if (ok && !approx) {
      for (int k : delayed) {
        if (k == -1) {
          continue;
        }
        pushed = true;
        ++temp.count;
        const TheoryLit lit = mapper.constraint_to_lit(k);
        if (lit != tlit_Undef) {
          log(4) << "assume: " << LaLitText{lit} << endlog;
        }
        ok = push_into_simplex(k);
        if (!ok) {
          break;
        }
      }
    }
    if (ok) {
      ok = la_solver->check(approx);
    }
  }
  log(4) << "check(" << (approx ? 1 : 0) << "): " << (ok ? 1 : 0) << endlog;
  last_check_ok = ok;
  create_laz_solver_if_needed();
  bool model_known = false;
  if (laz_solver) {
    if (!ok) {
      // Conflicts of the rational part are counted once an integer solver exists; check_integer
      // weighs them against the integer conflicts to decide on early integer steps.
      ++la_conflicts;
    } else {
      ok = check_integer(approx, model_known);
    }
  }
  if (!approx) {
    // The forms that equal_in_model collected belong to the earlier assignment and are stale once
    // further constraints were pushed.
    if (pushed) {
      model_eqs.clear();
    }
    // When check_integer reports a known model it has already looked for splits itself, so the
    // search is not run twice.
    if (ok && !interface_terms.empty() && !model_known) {
      check_split_eqs();
    }
  }
  return ok;
}

bool LaSolverInterface::check_integer(bool approx, bool& model_known) {
  // Queued lemmas may change the problem, so the solver hands them out before it spends integer
  // steps.
  if (has_lemmas()) {
    return true;
  }
  if (approx) {
    // Integer steps in an early check only while they find more
    // conflicts than the rational checks, and not at every call.
    const int32_t d = static_cast<int32_t>(int_conflicts - la_conflicts);
    // With 5 integer and 2 rational conflicts d is 3, and the early steps run if more than 3
    // integer checks were made. With 2 and 5 it is -3 and they are skipped; the signed type is
    // what makes that case visible.
    if (!(0 < d && static_cast<uint64_t>(d) < int_checks)) {
      return true;
    }
  }
  const hsh::HashSet<TheoryLit>& split_lits = split_atoms;
  itp::AtomClassifier* classifier = get_classifier();
  if (laz_solver->model_is_integral()) {
    if (!approx && !interface_terms.empty()) {
      check_split_eqs();
    }
    model_known = true;
    return true;
  }
  // From 10000 variables on, the equation steps are left out and a complete check goes straight to
  // branch and bound.
  if (cmapper.get_all_vars().size() >= 10000) {
    ++int_checks;
    if (approx) {
      return true;
    }
    const bool ok = laz_solver->branch_and_bound(split_lits, classifier);
    int_conflicts += ok ? 0 : 1;
    return ok;
  }
  if (!laz_solver->check_equalities()) {
    ++int_checks;
    ++int_conflicts;
    return false;
  }
  // Three outcomes: an integral model ends the check, l_False is a conflict, and an undecided
  // answer leads to branch and bound in a complete check but is accepted in an early one.
  const lbool r = laz_solver->check_substitute_equalities(split_lits, !approx);
  if (r == l_True) {
    // An integral model found by the integer steps is no check counted
    // towards the early integer steps.
    if (!approx && !interface_terms.empty()) {
      check_split_eqs();
    }
    model_known = true;
    return true;
  }
  ++int_checks;
  if (r == l_False) {
    ++int_conflicts;
    return false;
  }
  if (approx) {
    return true;
  }
  // A true result does not have to mean an integral model: has_lemmas asks the integer solver
  // afterwards for a branching clause.
  bool ok = laz_solver->branch_and_bound(split_lits, classifier);
  int_conflicts += ok ? 0 : 1;
  return ok;
}

// An interface equality is replaced by the literals that explain it, and any other constraint by
// its own literal. A constraint with neither adds nothing to the list.
void LaSolverInterface::append_reason(int i, TheoryEqConflict& reasons, std::vector<TheoryLit>& out) {
  auto it = teq_of_constraint.find(i);
  if (it != teq_of_constraint.end() && reasons.append_explained(it->second, out)) {
    return;
  }
  const TheoryLit lit = mapper.constraint_to_lit(i);
  if (lit != tlit_Undef) {
    out.push_back(lit);
  }
}

void LaSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  set_last_proof(nullptr);
  // A true result means that the conflict is already complete in out, and the conflict sets of the
  // other solvers are not consulted.
  if (eq_conflicts.start(out, proofs_on())) {
    set_last_proof(eq_conflicts.take_proof());
    return;
  }
  std::vector<int> cs;
  if (dl_solver && dl_solver->is_unsat()) {
    dl_solver->get_conflict_set(&cs);
    out.clear();
    // Both edges of an equality may lie on the cycle: its literal once.
    std::sort(cs.begin(), cs.end());
    cs.erase(std::unique(cs.begin(), cs.end()), cs.end());
    // The graph gives no proofs: the conflict has none.
    eq_conflicts.set_own_proof(this, nullptr);
    for (int i : cs) {
      append_reason(i, eq_conflicts, out);
    }
    log(4) << "get_conflict(DL): " << LaLitsText{out} << endlog;
    return;
  }
  // The integer solver is asked first; if it has no conflict of its own, the one left in the
  // simplex is used.
  const bool from_laz = laz_solver && laz_solver->get_conflict(&cs);
  proof::Proof* own = nullptr;
  if (from_laz) {
    if (proofs_on()) {
      own = laz_solver->get_conflict_proof();
    }
  } else {
    // The swap empties the simplex's conflict set, so one conflict can be read from it once.
    cs.swap(la_solver->conflict_);
    if (proofs_on()) {
      own = la_solver->get_conflict_proof();
    }
  }
  // The solver's proof has to be in place before the reasons are appended, because explaining an
  // equality may wrap that proof in a chain. The finished proof is taken out after the loop.
  eq_conflicts.set_own_proof(this, own);
  out.clear();
  for (int i : cs) {
    append_reason(i, eq_conflicts, out);
  }
  set_last_proof(eq_conflicts.take_proof());
  log(4) << "get_conflict(" << (from_laz ? "Z" : "Q") << "): " << LaLitsText{out} << endlog;
}

// Returns an additional reference and keeps its own, so it can be called repeatedly until the next
// conflict, explanation or lemma replaces the proof.
proof::Proof* LaSolverInterface::get_conflict_proof() { return proof::incref(last_proof.get()); }

TheoryLit LaSolverInterface::get_next_implied() {
  if (la_solver->implications_reported_ >= la_solver->num_implications_) {
    last_implied = 0;
    return tlit_Undef;
  }
  const int k = la_solver->implications_[la_solver->implications_reported_++].first;
  // Remembers which implication was handed out last, so that get_explanation can fetch its reason
  // from the simplex, where it still lies, and not from the cache.
  last_implied = k;
  if (k == 0) {
    return tlit_Undef;
  }
  const TheoryLit lit = mapper.constraint_to_lit(k);
  log(4) << "get_next_implied: " << LaLitText{lit} << endlog;
  return lit;
}

// Returns false when the explanation is longer than the lazy threshold and force is off; out may
// then be partly filled and must not be used. The reason stays cached in expl_map, so a later
// forced call can still deliver it.
bool LaSolverInterface::get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) {
  const int k = mapper.lit_to_constraint(lit);
  Expl& e = expl_map[k];
  if (k != 0 && k == last_implied) {
    auto& impls = la_solver->implications_;
    const std::size_t last = la_solver->implications_reported_ > 0 ? la_solver->implications_reported_ - 1 : 0;
    // Entries from num_implications_ on are not current even if the vector is longer, so the
    // search stays below both limits. The value of valid itself stands for not found.
    const std::size_t valid = std::min(la_solver->num_implications_, impls.size());
    std::size_t found = valid;
    // Starts at the implication reported last, the likeliest place, and then wraps round to the
    // earlier ones.
    for (std::size_t i = last; i < valid && found == valid; ++i) {
      if (impls[i].first == k) {
        found = i;
      }
    }
    for (std::size_t i = 0; i < last && found == valid; ++i) {
      if (impls[i].first == k) {
        found = i;
      }
    }
    if (found != valid) {
      e.reason.swap(impls[found].second.reason);
    }
    // The reason now lives in the cache; a second explanation of the
    // same literal must read it there, not swap the emptied entry back.
    last_implied = 0;
    if (proofs_on()) {
      proof::release(e.proof);
      e.proof = la_solver->get_implication_proof(k);
    }
  }
  const std::size_t threshold = config->lazy_expl_threshold;
  // The number of constraints is tested before any work is done; the test in the loop counts
  // literals, since one equality can expand to several. With a threshold of 10, a reason of 8
  // constraints passes here and can still fail there.
  if (!force && e.reason.size() > threshold) {
    return false;
  }
  out.clear();
  set_last_proof(nullptr);
  // The reasons are a conflict over the implication's own proof, which
  // the cache keeps unless an equality's explanation wraps it in a chain.
  TheoryEqConflict reasons;
  reasons.start(out, proofs_on());
  reasons.set_own_proof(this, proof::incref(e.proof));
  for (int i : e.reason) {
    append_reason(i, reasons, out);
    if (!force && out.size() > threshold) {
      return false;
    }
  }
  proof::Proof* p = reasons.take_proof();
  // A different proof means that an equality's explanation wrapped the cached one, and it takes
  // the cached one's place. If it is the same proof, p is merely the extra reference taken before
  // the loop and is given back.
  if (p != e.proof) {
    proof::release(e.proof);
    e.proof = p;
  } else {
    proof::release(p);
  }
  return true;
}

// The caller receives its own reference, and null if the literal has no entry in the cache.
proof::Proof* LaSolverInterface::get_implied_proof(TheoryLit lit) {
  auto it = expl_map.find(mapper.lit_to_constraint(lit));
  return it != expl_map.end() ? proof::incref(it->second.proof) : nullptr;
}

// Called for each constraint that backtracking removes. It undoes the switch-off made by assume:
// once the atom is no longer asserted, the interface equality of the same pair has to be pushed
// again when it is assumed.
void LaSolverInterface::activate_theory_eq(int k) {
  if (!teq_atoms.count(k)) {
    return;
  }
  const TheoryLit lit = mapper.constraint_to_lit(k);
  if (lit == tlit_Undef) {
    return;
  }
  const Term_* atom = tlit_atom(lit);
  auto it = teq_info.find(teq_key(atom->get_child(0), atom->get_child(1)));
  if (it != teq_info.end()) {
    it->second |= 1;
  }
}

// ---- split equalities, the EUF fragment and lemmas ----

void LaSolverInterface::check_split_eqs() {
  bool queued = false;
  for (auto& e : split_info) {
    // The full comparison with 3 passes over equalities already queued and over the inequalities
    // of a split, whose entries are addresses with clear low bits.
    if ((e.second & 3) == 3 && !occurs_only_positively(e.first)) {
      e.second &= ~uintptr_t(2);
      eqs_to_split.push_back(e.first);
      queued = true;
    }
  }
  if (queued || !has_int || !config->laz_enabled || undecided_eqs.empty()) {
    return;
  }
  // Without an interpolation classifier no equality is mixed: every
  // undecided one becomes split.
  for (const Term_* a : undecided_eqs) {
    // The undecided equalities become split here but their lemmas are not queued in this call; the
    // next one finds the value 3 and queues them.
    split_info[a] = 3;
  }
  undecided_eqs.clear();
}

void LaSolverInterface::push_euf_fragment() {
  // Replays the held-back constraints and level marks in their original order. The caller must
  // have cleared euf_fragment, since otherwise new_decision_level would append each mark to
  // euf_pending again and the loop would not end.
  while (!euf_pending.empty()) {
    const int k = euf_pending.front();
    euf_pending.pop_front();
    if (k == -1) {
      new_decision_level();
    } else {
      ++num_pushed;
      push_into_simplex(k);
    }
  }
  // The replay turned each fragment level into an entry of level_marks, so the total number of
  // levels is unchanged.
  euf_levels = 0;
  for (const auto& ta : told_atoms) {
    auto it = split_info.find(ta.first);
    if (it != split_info.end() && it->second == 3) {
      queue_split(ta.first, true);
    }
  }
}

// More than a query: it may fetch a branching clause from the integer solver and store it in
// bb_clause. Later calls find it there and neither fetch nor count it again until get_lemma takes
// it.
bool LaSolverInterface::has_lemmas() {
  if (dl_solver && dl_solver->has_lemmas()) {
    return true;
  }
  if (last_check_ok && (!eqs_to_split.empty() || !unit_lemmas.empty())) {
    return true;
  }
  if (!laz_solver) {
    return false;
  }
  if (!bb_clause.empty()) {
    return true;
  }
  bool extended = false;
  if (!laz_solver->get_branch_and_bound_clause(&bb_clause, &extended)) {
    return false;
  }
  ++(extended ? num_extended_bb_lemmas : num_bb_lemmas);
  return true;
}

// To be called after has_lemmas returned true. The sources are tried in turn, and the last one
// takes an equality from eqs_to_split without testing that there is one.
TheoryLemmaInfo LaSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  set_last_proof(nullptr);
  out.clear();
  if (dl_solver && dl_solver->has_lemmas()) {
    return dl_solver->get_lemma(out);
  }
  TheoryLemmaInfo info;
  if (!bb_clause.empty()) {
    // A negated entry is stripped to its atom and the sign goes into the literal. The clause has
    // two or three literals, and a missing third is passed to the proof node as tlit_Undef.
    for (const Term_* t : bb_clause) {
      const bool neg = t->get_symbol() == mgr_->get_not_symbol();
      out.push_back(mk_tlit(neg ? t->get_child(0) : t, neg));
    }
    if (proofs_on()) {
      last_proof.reset(new laz::LaZBBLemma(out[0], out[1], out.size() == 3 ? out[2] : tlit_Undef));
    }
    info.lemma = const_cast<Term_*>(bb_clause[0]);
    info.flags = 11;
    info.source_term = out.size() == 3 ? tlit_atom(out[0]) : nullptr;
    bb_clause.clear();
    return info;
  }
  if (!unit_lemmas.empty()) {
    const TheoryLit l = unit_lemmas.back();
    unit_lemmas.pop_back();
    out.push_back(l);
    if (proofs_on()) {
      auto* p = new la::LaUnitLemma();
      p->lit = l;
      last_proof.reset(p);
    }
    info.lemma = const_cast<Term_*>(tlit_atom(l));
    return info;
  }
  const Term_* eq = eqs_to_split.atoms.back();
  eqs_to_split.atoms.pop_back();
  eqs_to_split.in_list.erase(eq);
  ++num_eqs_split;
  const Term_* a = eq->get_child(0);
  const Term_* b = eq->get_child(1);
  const Term_* l1;
  const Term_* l2;
  {
    // The two halves are built exactly as a <= b and b <= a.
    TermManager::SimplifySwitch off(*mgr_, false);
    // Simplification is off in this block; a rewritten inequality would no longer match the shape
    // a <= b and b <= a that the lemma's proof states.
    l1 = mgr_->make_leq(a, b);
    l2 = mgr_->make_leq(b, a);
  }
  for (const Term_* l : {l1, l2}) {
    // A half that is already mapped is an atom told in its own right and keeps its standing. A new
    // half is noted as a split atom, and its split_info entry stores the equality's address, from
    // which retract_atom finds the parent.
    if (!mapper.is_mapped(l)) {
      split_atoms.insert(mk_tlit(l));
      split_info[l] = reinterpret_cast<uintptr_t>(eq);
    }
  }
  // For x = y the clause reads (x = y) | !(x <= y) | !(y <= x). Once the equality is false, x > y
  // or y > x must hold, which is what the ignored negation would have said.
  out = {mk_tlit(eq), mk_tlit(l1, true), mk_tlit(l2, true)};
  if (proofs_on()) {
    auto* p = new la::LaEqSplitLemma();
    p->eq = eq;
    p->leq1 = l1;
    p->leq2 = l2;
    last_proof.reset(p);
  }
  info.lemma = const_cast<Term_*>(eq);
  info.flags = 15;
  info.source_term = eq;
  return info;
}

// Gives the held reference away: last_proof is empty afterwards, so the proof can be fetched once
// per lemma.
proof::Proof* LaSolverInterface::get_lemma_proof(void*) {
  proof::Proof* p = last_proof.release();
  return p;
}

// The id is the atom that get_lemma put into the lemma info. If it is a split equality its lemma
// is queued anew, since the negation has no other representation here.
void LaSolverInterface::retract_lemma(void* id) {
  const Term_* atom = static_cast<const Term_*>(id);
  auto it = split_info.find(atom);
  if (it != split_info.end() && (it->second & 1)) {
    eqs_to_split.push_back(atom);
  }
}

// ---- levels, backtracking and retraction ----

void LaSolverInterface::new_decision_level() {
  // Inside the fragment a level is just a mark in euf_pending; push_euf_fragment turns it into a
  // real level if the fragment is left.
  if (euf_fragment) {
    euf_pending.push_back(-1);
    ++euf_levels;
    return;
  }
  // num_pushed counts the pushes of the current level only. After 3 pushes the mark stores 3 and
  // counting restarts at 0; cancel_until pops the new level's pushes and restores the 3.
  level_marks.push_back(num_pushed);
  num_pushed = 0;
  if (config->delay_alien) {
    ++delayed_levels;
    delayed.push_back(-1);
  }
}

void LaSolverInterface::cancel_until(int level) {
  model_eqs.clear();
  const std::size_t L = level < 0 ? 0 : static_cast<std::size_t>(level);
  if (euf_fragment) {
    // With no real levels, euf_pending holding 4, -1, 7, -1, 9 and a return to level 1, the
    // constraint 9 and the last mark are dropped. One fragment level is left, so 4, -1, 7 remain.
    while (euf_levels > 0 && level_marks.size() + euf_levels > L && !euf_pending.empty()) {
      const int k = euf_pending.back();
      euf_pending.pop_back();
      if (k == -1) {
        --euf_levels;
      } else {
        activate_theory_eq(k);
      }
    }
  }
  bool removed = false;
  while (L < level_marks.size()) {
    for (; num_pushed > 0; --num_pushed) {
      activate_theory_eq(pop_from_simplex());
    }
    num_pushed = level_marks.back();
    level_marks.pop_back();
    removed = true;
  }
  if (removed) {
    // Equalities in pending carry no level mark, so removing any level drops them all.
    while (!pending.empty()) {
      activate_theory_eq(pending.back());
      pending.pop_back();
    }
  }
  // The delayed constraints have their own level counter because they never passed through
  // num_pushed and the level marks.
  while (delayed_levels > 0 && L < delayed_levels && !delayed.empty()) {
    const int k = delayed.back();
    delayed.pop_back();
    if (k == -1) {
      --delayed_levels;
    } else {
      activate_theory_eq(k);
    }
  }
  eq_conflicts.drop_failed();
}

void LaSolverInterface::push_backtrack_point() {
  la_solver->initialize();
  if (dl_solver) {
    dl_solver->initialize();
  }
}

void LaSolverInterface::retract_internal_constraints_upto(int k) {
  // Runs from the newest constraint down to k + 1; k itself is left to the caller. This is how
  // interface equalities told after an atom disappear along with it.
  for (int i = mapper.next_constraint - 1; i > k; --i) {
    auto it = teq_of_constraint.find(i);
    if (it != teq_of_constraint.end()) {
      TheoryEq* eq = it->second;
      // The key and the mapper's entry are both derived from the equality, so it is destroyed
      // last.
      teq_info.erase(teq_key(eq->lhs(), eq->rhs()));
      teq_of_constraint.erase(i);
      // The integer solver keeps its own records of the constraint (its
      // linear term, its equation) by number; a later constraint of the
      // same number must not find them.
      if (laz_solver) {
        laz_solver->retract_constraint(i);
      }
      cmapper.retract_constraint(la_solver, i, dl_solver.get());
      mapper.unmap_teq(eq);
      eq->destroy();
    } else {
      if (laz_solver) {
        laz_solver->retract_constraint(i);
      }
      cmapper.retract_constraint(la_solver, i, dl_solver.get());
      mapper.free_constraint(i);
    }
  }
}

// Atoms have to be retracted in the reverse order of telling: the variable mark is taken from the
// end of told_atoms without comparing the atom, and constraints with higher numbers are removed
// along the way.
void LaSolverInterface::retract_atom(const Term_* atom) {
  log(4) << "retract_atom: " << atom->to_shallow_str() << endlog;
  int k;
  auto si = split_info.find(atom);
  // A split equality has a single constraint to retract; any other atom has one for each polarity.
  if (si != split_info.end() && (si->second & 1)) {
    k = mapper.lit_to_constraint(mk_tlit(atom));
    retract_internal_constraints_upto(k);
    if (laz_solver) {
      laz_solver->retract_constraint(k);
    }
    cmapper.retract_constraint(la_solver, k, dl_solver.get());
    split_info.erase(atom);
  } else {
    const int kp = mapper.lit_to_constraint(mk_tlit(atom));
    const int kn = mapper.lit_to_constraint(mk_tlit(atom, true));
    k = kp;
    retract_internal_constraints_upto(std::max(kp, kn));
    if (laz_solver) {
      laz_solver->retract_constraint(kn);
      laz_solver->retract_constraint(kp);
    }
    cmapper.retract_constraint(la_solver, kn, dl_solver.get());
    cmapper.retract_constraint(la_solver, kp, dl_solver.get());
    if (si != split_info.end()) {
      // An entry with bit 0 clear belongs to one half of a split and holds the parent's address.
      // It is read before the entry is erased. If the parent is still known, its bit 1 is set
      // again so that the lemma can be issued once more.
      const Term_* parent = reinterpret_cast<const Term_*>(si->second);
      split_info.erase(atom);
      auto pi = split_info.find(parent);
      if (pi != split_info.end()) {
        pi->second |= 2;
      }
      split_atoms.erase(mk_tlit(atom));
    }
  }
  mapper.unmap_term(atom);
  const int v = told_atoms.back().second;
  told_atoms.pop_back();
  if (mapper.next_var > v) {
    mapper.free_vars_upto(v);
  }
  cmapper.free_vars_upto(v);
  if (laz_solver) {
    laz_solver->retract_vars_upto(v);
  }
  if (uses_shared_terms && shared_terms_constraint == k) {
    uses_shared_terms = false;
    shared_terms_constraint = -1;
  }
  // The atom that ended the fragment is gone, so later constraints are held back in euf_pending
  // again.
  if (!euf_fragment && euf_breaker == k) {
    euf_fragment = true;
    euf_breaker = -1;
  }
  if (mgr_->is_equality(atom->get_symbol()) && eqs_to_split.contains(atom)) {
    auto& v2 = eqs_to_split.atoms;
    // Searched from the end, where recently queued atoms stand. The base of a reverse iterator
    // lies one past the element it refers to, hence the - 1; contains has already established that
    // there is an element to erase.
    v2.erase(std::find(v2.rbegin(), v2.rend(), atom).base() - 1);
    eqs_to_split.in_list.erase(atom);
  }
  teq_atoms.erase(k);
  if (!undecided_eqs.empty() && undecided_eqs.back() == atom) {
    undecided_eqs.pop_back();
  }
}

// ---- models ----

void LaSolverInterface::build_model() {
  // Inside the fragment the constraints are held in euf_pending and the simplex has no assignment
  // for them, so there is no model to build.
  if (euf_fragment) {
    return;
  }
  // The delayed constraints took part in the complete check that found
  // the assignment consistent, so they take part in its model too:
  // without them a delayed disequality could be given equal values.
  // They were part of that check, so the integer model found then still
  // covers them.
  const int known = laz_solver ? laz_solver->integral_state : 0;
  TempPushGuard temp{this};
  if (!push_delayed_for_model(this, delayed, temp)) {
    throw error("the delayed constraints contradict the assignment of the last complete check");
  }
  if (laz_solver) {
    // Restored after the delayed constraints were pushed and checked again, and before
    // build_model, so that the integer solver goes on from the state it had at the last check.
    laz_solver->integral_state = known;
    laz_solver->build_model(model_eqs);
    laz_model.clear();
    // The values are copied now because the guard pops the delayed constraints on return.
    // Variables start at 1, as 0 stands for no variable. A failure is stored as text and raised
    // only if that variable's value is asked for, so one bad variable does not spoil the others.
    for (int v = 1; v < mapper.next_var; ++v) {
      LazValue& entry = laz_model[v];
      try {
        entry.known = laz_solver->get_model_value(v, &entry.value);
      } catch (const Exception& e) {
        entry.failure = e.get_msg();
      }
    }
    laz_model_built = true;
  } else {
    la_solver->build_model(model_eqs);
  }
}

// Returns false when there is no value, and the callers then use 0. With an integer solver the
// values come from the copy made by build_model as long as no later check has invalidated it.
bool LaSolverInterface::model_value_of(int v, QNumber* out) {
  if (!laz_solver) {
    return la_solver->get_value(v, out);
  }
  if (!laz_model_built) {
    return laz_solver->get_model_value(v, out);
  }
  auto it = laz_model.find(v);
  if (it == laz_model.end()) {
    return false;
  }
  if (!it->second.failure.empty()) {
    throw error(it->second.failure);
  }
  *out = it->second.value;
  return it->second.known;
}

// A term with its own variable is looked up; any other is computed from its linear form. Null
// means that this theory has no value for the term.
const Term_* LaSolverInterface::get_model_value(const Term_* t) {
  if (euf_fragment || !is_arith(t)) {
    return nullptr;
  }
  const int v = mapper.variable(t, true);
  if (v == 0) {
    return do_eval_model(t);
  }
  QNumber q(0);
  if (!model_value_of(v, &q)) {
    q = QNumber(0);
  }
  return mgr_->make_number(q);
}

const Term_* LaSolverInterface::do_eval_model(const Term_* t) {
  la::LinearTerm lt;
  if (!mapper.get_linear(t, lt)) {
    return nullptr;
  }
  // The form keeps its constant on the right side with the sign turned. For 2x + 3 the right side
  // is -3, so with x = 4 the value is 3 + 8 = 11.
  QNumber value = -lt.rhs;
  for (const auto& vc : lt.lhs) {
    QNumber q(0);
    if (!model_value_of(vc.var, &q)) {
      q = QNumber(0);
    }
    value += vc.coeff * q;
  }
  return mgr_->make_number(value);
}

void LaSolverInterface::build_abstract_model() {
  model_eqs.clear();
  if (euf_fragment) {
    return;
  }
  if (laz_solver) {
    laz_solver->build_abstract_model(interface_terms);
    return;
  }
  if (!la_solver->interface_vars_.empty()) {
    la_solver->do_model_mutation(IntVarTest{mgr_, &mapper});
    la_solver->adjust_model_for_disequalities();
  }
}

lbool LaSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  if (euf_fragment) {
    return l_Undef;
  }
  const int va = mapper.variable(a, true);
  const int vb = mapper.variable(b, true);
  // Two terms with variables are compared directly. The longer way below builds the equality and
  // evaluates its linear form, for terms such as x + 1 that have no variable.
  if (va != 0 && vb != 0) {
    const bool same = laz_solver ? laz_solver->equal_in_model(va, vb) : la_solver->are_equal(va, vb);
    return same ? l_True : l_False;
  }
  if (!is_arith(a)) {
    return l_Undef;
  }
  const Term_* e = mgr_->make_equal(a, b);
  if (e == mgr_->get_true_term()) {
    return l_True;
  }
  if (e == mgr_->get_false_term()) {
    return l_False;
  }
  la::LinearTerm lt;
  if (!mapper.get_linear(e, lt)) {
    return l_True;
  }
  // Summed in the solver's abstract values, so that the comparison is made before concrete
  // rationals are chosen for the model.
  la::DNumber sum;
  for (const auto& vc : lt.lhs) {
    la::DNumber d;
    const bool found =
        laz_solver ? laz_solver->get_abstract_model_value(vc.var, &d) : la_solver->get_abstract_value(vc.var, &d);
    if (!found) {
      return l_True;
    }
    sum += d * vc.coeff;
  }
  if (la::cmp(sum, la::DNumber(lt.rhs), true) == 0) {
    return l_True;
  }
  // The difference found is kept as sum - rhs and passed to build_model. For x - y = -1 the stored
  // form is x - y + 1, which must not become 0 if the two terms are to stay apart.
  model_eqs.push_back(lt.lhs);
  model_eqs.back().add_const(-lt.rhs);
  return l_False;
}

bool LaSolverInterface::check_nonlinear_model() {
  build_model();
  const std::vector<int>& nonlinear = mapper.get_nonlinear_vars();
  // The subterms with LA variables below the non-linear terms, each
  // visited once over the whole walk; the non-linear terms themselves are
  // what is checked, so they are not valued by their own variables.
  hsh::HashSet<const Term_*> seen;
  hsh::HashSet<const Term_*> in_s;
  std::vector<const Term_*> s;
  for (int v : nonlinear) {
    const Term_* t = mapper.term(v);
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* x = todo.back();
      todo.pop_back();
      if (!seen.insert(x).second) {
        continue;
      }
      if (mapper.variable(x, true) != 0 && in_s.insert(x).second) {
        s.push_back(x);
      }
      for (const Term_* c : *x) {
        todo.push_back(c);
      }
    }
    in_s.erase(t);
  }
  TermManager::TermMap map;
  for (const Term_* x : s) {
    // The vector still lists non-linear terms that were erased from in_s, so this test filters
    // them out. Otherwise such a term would be replaced by its own model value and the comparison
    // below would prove nothing.
    if (in_s.count(x)) {
      if (const Term_* v = get_model_value(x)) {
        map[x] = v;
      }
    }
  }
  for (int v : nonlinear) {
    const Term_* t = mapper.term(v);
    const Term_* expected = get_model_value(t);
    std::vector<bool> marks;
    const Term_* actual = mgr_->substitute(t, map, marks, false);
    // The terms are compared by address, so the substitution has to reduce t to the very numeral
    // term that get_model_value returned.
    if (actual != expected) {
      log(2) << "eval_nonlinear: evaluation of " << t->to_shallow_str() << " gives " << actual->to_shallow_str()
             << ", but expected is " << (expected ? expected->to_shallow_str() : std::string("<none>")) << endlog;
      return false;
    }
  }
  return true;
}

void LaSolverInterface::print_extra_stats(std::ostream& out) {
  la_solver->print_stats(out);
  if (dl_solver) {
    dl_solver->print_stats(out);
  }
}

// ---- optimisation: no search of this system reaches the simplex ----

bool LaSolverInterface::optimization_set(const SearchObjective* s) {
  // No LA search exists in this system: the objective has no variable,
  // and the simplex, which refuses every search, decides the answer.
  opt_var = -1;
  if (!la_solver->optimization_set(s, opt_var)) {
    // Undoes whatever the refused request left behind before reporting that no search is set.
    la_solver->optimization_unset();
    return false;
  }
  return true;
}

bool LaSolverInterface::optimization_unset() {
  opt_var = -1;
  la_solver->optimization_unset();
  return true;
}

bool LaSolverInterface::optimization_store_optimum() { return false; }

la::Interpolator& LaSolverInterface::get_interpolator() {
  // Built on first use, so the interpolation settings are read at that moment and later changes to
  // them have no effect. Mode 1 selects multiple summaries, 2 the negated summary from B, and any
  // other value the single summary. The mapper is created first because the interpolator keeps
  // using it.
  if (!interpolator) {
    itp_mapper = std::make_unique<la::LaItpMapper>(mgr_, &mapper, teq_of_constraint);
    const int m = config->interpolation_mode;
    const auto mode = m == 1   ? la::Interpolator::MULTIPLE_SUMMARIES
                      : m == 2 ? la::Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B
                               : la::Interpolator::SINGLE_SUMMARY;
    interpolator = std::make_unique<la::Interpolator>(mgr_, la_solver, itp_mapper.get(), mode,
                                                      config->interpolation_laz_use_floor);
  }
  return *interpolator;
}

const Term_* LaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  return get_interpolator().get_interpolant(c, p);
}

ExternalProof* LaSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  return get_interpolator().get_external_proof(pm, p);
}

std::pair<proof::Proof*, proof::Proof*> LaSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                             proof::Proof* p, itp::EqItpMap& eqs) {
  // The cast yields null if p is not a linear-arithmetic node, so the caller is expected to pass a
  // proof of this theory.
  return get_interpolator().split_mixed_proof(c, dynamic_cast<la::LaProof*>(p), eqs);
}

}  // namespace zolt
