// The cardinality checker of finite sorts over the EUF solver's classes:
// the model fix that pins over-populated sorts to values, value lemmas for
// small sorts and one pairwise-merge lemma for the others.
#include "smt/dpll/cardinalitychecker.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/typeuniverse.h"

#include <limits>

namespace zolt {

// Counts the EUF representatives of each finite sort and acts when a sort has more of them than
// values. check() first tries, under a temporary checkpoint, to equate the representatives of such
// sorts with concrete values; if EUF accepts that, the terms are remembered and no lemma is made.
// Otherwise it queues lemmas, which are fetched through get_lemma and get_lemma_proof. A
// remembered fix takes effect between begin_build_model and end_build_model, which open and drop
// another checkpoint. A trail with marks keeps the record of instantiated representatives in step
// with the backtrack points.
uint64_t CardinalityChecker::OccMap_hash_eq::operator()(const Type* t) const { return t->get_id(); }

bool CardinalityChecker::OccMap_hash_eq::operator()(const Type* a, const Type* b) const {
  if (a->is_simple() || b->is_simple()) {
    return a->is_simple() && b->is_simple() && a->get_id() == b->get_id();
  }
  if (a->get_num_components() != b->get_num_components()) {
    return false;
  }
  for (std::size_t i = 0; i < a->get_num_components(); ++i) {
    if (!(*this)(a->get_component(i), b->get_component(i))) {
      return false;
    }
  }
  return true;
}

CardinalityChecker::CardinalityChecker(euf::Solver* euf) : euf_solver(euf), term_manager(euf->get_term_manager()) {}

CardinalityChecker::~CardinalityChecker() {
  // Proofs still queued were never handed out, so their references are dropped here.
  for (proof::Proof* p : pending_lemma_proofs) {
    proof::release(p);
  }
}

void CardinalityChecker::set_logger(Logger* l) {
  // The fallback logger is freed because l replaces it. l is stored without being owned, so it
  // must outlive its use here.
  own_logger.reset();
  logger = l;
}

Logger& CardinalityChecker::log(int level) { return (*logger)("CARDINALITY") << loglevel(level); }

// A mark is the trail length at the time its backtrack point was pushed. With a mark of 2 and a
// trail of five terms, the last three leave both the trail and the set, and can get value lemmas
// again.
void CardinalityChecker::pop_backtrack_point() {
  if (instantiated_marks.empty()) {
    return;
  }
  const std::size_t mark = instantiated_marks.back();
  instantiated_marks.pop_back();
  while (instantiated_trail.size() > mark) {
    instantiated_terms.erase(instantiated_trail.back());
    instantiated_trail.pop_back();
  }
}

bool CardinalityChecker::in_trouble(const Type* s, uint64_t count, QNumber* card) const {
  term_manager->is_finite_domain_type(s, card);
  // The count is capped at the largest long before the signed conversion. The comparison is
  // strict: four classes of a 2-bit sort fit, five do not.
  return QNumber(static_cast<long>(std::min<uint64_t>(count, std::numeric_limits<long>::max()))) > *card;
}

bool CardinalityChecker::check() {
  std::vector<const Term_*> reps;
  euf_solver->get_all_representatives(&reps);
  log(2) << "Number of representants = " << reps.size() << endlog;
  OccMap occ;
  for (const Term_* t : reps) {
    const Type* s = t->get_symbol()->get_output_type();
    if (s == term_manager->get_bool_type() || !term_manager->is_finite_domain_type(s, nullptr)) {
      continue;
    }
    ++occ[s];
  }
  // This also succeeds when no sort is over-populated: nothing is pinned then, and no lemma is
  // needed.
  if (do_check_fix_euf_model(reps, occ)) {
    return false;
  }
  return do_check_generate_lemmas(reps, occ);
}

namespace {

// Puts back the EUF solver's keep-told flag and equality propagator on
// every way out.
struct EufQuiet {
  euf::Solver* s;
  bool keep;
  euf::EqPropagator* prop;
  explicit EufQuiet(euf::Solver* solver) : s(solver), keep(solver->keep_told), prop(solver->get_eq_propagator()) {
    s->keep_told = false;
    s->set_eq_propagator(nullptr);
  }
  ~EufQuiet() {
    s->keep_told = keep;
    s->set_eq_propagator(prop);
  }
};

}  // namespace

bool CardinalityChecker::do_check_fix_euf_model(const std::vector<const Term_*>& reps, const OccMap& occ) {
  model_fix_pending = false;
  // Nothing of the trial reaches the other theories.
  EufQuiet quiet(euf_solver);
  bool pushed = false;
  std::vector<const Term_*> fixed;
  for (const auto& e : occ) {
    const Type* s = e.first;
    log(2) << "MAXCARD[" << s->to_str() << "] = " << e.second << endlog;
    QNumber card;
    if (!in_trouble(s, e.second, &card)) {
      continue;
    }
    log(2) << "   Spells trouble" << endlog;
    if (!pushed) {
      euf_solver->push_checkpoint();
      pushed = true;
    }
    for (const Term_* t : reps) {
      if (t->get_symbol()->get_output_type() != s) {
        continue;
      }
      const Term_* v = get_value(t);
      // get_value returns t itself when t is already a value or no theory offers one, which leaves
      // nothing to pin.
      if (v == t) {
        continue;
      }
      const Term_* eq = make_interface_equality(term_manager, t, v);
      fixed.push_back(t);
      // An equality without a representative is not yet known to EUF, so it is registered before
      // it is asserted.
      if (!euf_solver->get_representative(eq)) {
        euf_solver->tell_atom(eq);
      }
      euf_solver->push_constraint(eq, true);
    }
    // Pins add up from sort to sort under one checkpoint, so this check covers all sorts handled
    // so far together. A failure undoes them all and leaves model_fix_pending false, which sends
    // check() on to the lemmas.
    if (!euf_solver->check()) {
      euf_solver->backtrack(1);
      return false;
    }
  }
  if (pushed) {
    // The trial is undone on success too; only the terms are kept. quiet was declared before the
    // checkpoint was pushed, so it is still in force during this backtrack.
    euf_solver->backtrack(1);
  }
  model_fix_terms = std::move(fixed);
  model_fix_pending = true;
  return true;
}

// With more representatives than values, some two must be equal, so the clause lists each
// unordered pair once: three representatives give the equalities 0-1, 0-2 and 1-2, and n give at
// most n(n-1)/2.
void CardinalityChecker::merge_lemma(const Type*, const std::vector<const Term_*>& rs) {
  std::vector<TheoryLit> lemma;
  Logger& l = log(2) << "   Clause [ ";
  for (std::size_t i = 0; i + 1 < rs.size(); ++i) {
    for (std::size_t j = i + 1; j < rs.size(); ++j) {
      const Term_* eq = term_manager->make_equal(rs[i], rs[j]);
      if (eq == term_manager->get_false_term()) {
        continue;
      }
      // One equality that is already true satisfies the whole clause, so nothing is queued,
      // neither lemma nor proof.
      if (eq == term_manager->get_true_term()) {
        l << endlog;
        return;
      }
      l << eq->get_id() << " ";
      lemma.push_back(mk_tlit(eq));
    }
  }
  l << "] " << lemma.size() << endlog;
  pending_lemmas.push_back(std::move(lemma));
  if (proofs()) {
    pending_lemma_proofs.push_back(new CardMergeProof());
  }
}

bool CardinalityChecker::do_check_generate_lemmas(const std::vector<const Term_*>& reps, const OccMap& occ) {
  bool result = false;
  for (const auto& e : occ) {
    const Type* s = e.first;
    log(2) << "MAXCARD[" << s->to_str() << "] = " << e.second << endlog;
    QNumber card;
    if (in_trouble(s, e.second, &card)) {
      log(2) << "   Spells trouble" << endlog;
      std::vector<const Term_*> values;
      // The bound is strict: at the default limit of 256, a 7-bit sort with 128 values is listed,
      // while an 8-bit one with 256 leaves values empty and takes the merge lemma. It also keeps
      // the conversion to an integer small.
      if (card < QNumber(static_cast<long>(value_instantiation_limit))) {
        create_numbers(s, card.is_integer() ? static_cast<uint64_t>(std::stol(card.to_str())) : 0, values);
      }
      std::vector<const Term_*> rs;
      for (const Term_* t : reps) {
        if (t->get_symbol()->get_output_type() == s) {
          rs.push_back(t);
        }
      }
      if (!values.empty()) {
        log(2) << "Special case" << endlog;
        for (const Term_* t : rs) {
          if (instantiated_terms.count(t)) {
            continue;
          }
          // Recorded even if no lemma follows because an equality below is trivially true; looking
          // at the term again on this branch would bring nothing new.
          instantiated_terms.insert(t);
          instantiated_trail.push_back(t);
          log(2) << "forcing instantiation of " << t->to_shallow_str() << endlog;
          std::vector<TheoryLit> lemma;
          bool holds = false;
          for (const Term_* v : values) {
            const Term_* eq = term_manager->make_equal(t, v);
            if (eq == term_manager->get_false_term()) {
              continue;
            }
            if (eq == term_manager->get_true_term()) {
              holds = true;
              break;
            }
            // For a 1-bit sort the clause reads t = 0 or t = 1; a value that t can't equal was
            // skipped above.
            lemma.push_back(mk_tlit(eq));
          }
          if (!holds) {
            pending_lemmas.push_back(std::move(lemma));
            if (proofs()) {
              pending_lemma_proofs.push_back(new CardValueProof(t));
            }
            result = true;
          }
        }
      } else {
        // Large sorts, and small ones whose values are not listed
        // (floating point): a value lemma would have no literal,
        // so some two representatives must merge instead.
        const std::size_t before = pending_lemmas.size();
        // merge_lemma may queue nothing, so the queue length decides whether this call made
        // progress.
        merge_lemma(s, rs);
        result = result || pending_lemmas.size() > before;
      }
    }
    log(2) << "Added " << pending_lemmas.size() << " clauses" << endlog;
  }
  return result;
}

// Needs a non-empty queue, so has_lemmas() must hold. The swap leaves the old contents of out in
// the queue entry, which is then removed.
TheoryLemmaInfo CardinalityChecker::get_lemma(std::vector<TheoryLit>& out) {
  out.swap(pending_lemmas.front());
  pending_lemmas.pop_front();
  TheoryLemmaInfo info;
  info.flags = TLEMMA_PROBLEM | TLEMMA_NO_ITERMS | TLEMMA_CLASSIFY;
  return info;
}

bool CardinalityChecker::proofs() const { return euf_solver->proofs_enabled; }

// Lemmas and proofs are queued in the same order, one proof per lemma while proofs are enabled, so
// the two queues have to be drained in step.
proof::Proof* CardinalityChecker::get_lemma_proof(void*) {
  proof::Proof* p = pending_lemma_proofs.front();
  pending_lemma_proofs.pop_front();
  return p;
}

const Term_* CardinalityChecker::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  // A merge proof carries no single term to classify, so it ends in the error below.
  auto* v = dynamic_cast<CardValueProof*>(p);
  if (!v) {
    throw error("interpolation not supported for cardinality constraints");
  }
  // The lemma belongs to the side of its representative.
  switch (c->classify(v->term, false)) {
    case itp::B_LOCAL:
      return term_manager->get_true_term();
    case itp::A_LOCAL:
    // A term shared by both sides is counted with A.
    case itp::AB_COMMON:
      return term_manager->get_false_term();
    default:
      throw error("uncolorable term in cardinality constraint");
  }
}

bool CardinalityChecker::is_enum_type(const Type* t) {
  if (t == last_enum_type) {
    return true;
  }
  enum_values.clear();
  if (term_manager->is_enum_type(t, &enum_values)) {
    last_enum_type = t;
    return true;
  }
  return false;
}

void CardinalityChecker::create_numbers(const Type* s, uint64_t n, std::vector<const Term_*>& out) {
  out.reserve(n);
  unsigned long w = 0;
  if (term_manager->is_bv_type(s, &w)) {
    for (uint64_t i = 0; i < n; ++i) {
      out.push_back(term_manager->make_bv_number(static_cast<int>(i), w));
    }
  } else if (s == term_manager->get_fprounding_type()) {
    // The four rounding modes are listed whatever n is. A sort that matches no branch leaves out
    // empty, which the caller takes as a sign to use a merge lemma.
    out.push_back(term_manager->make_fprounding_even());
    out.push_back(term_manager->make_fprounding_zero());
    out.push_back(term_manager->make_fprounding_plus_inf());
    out.push_back(term_manager->make_fprounding_minus_inf());
  } else if (is_enum_type(s)) {
    for (const Symbol* v : enum_values) {
      out.push_back(term_manager->make_constant(v));
    }
  }
}

const Term_* CardinalityChecker::get_value(const Term_* t) {
  const Type* s = t->get_symbol()->get_output_type();
  if (!is_enum_type(s)) {
    // Solvers are asked in the order they were added, and the first one with a value wins.
    for (TheorySolver* v : value_solvers) {
      if (const Term_* x = v->get_model_value(t)) {
        return x;
      }
    }
    return t;
  }
  if (term_manager->is_enum_value(t->get_symbol())) {
    return t;
  }
  // Returns on the first pass, so enum terms that are not values themselves all get the same one.
  // If EUF holds two of them apart, the trial check fails and lemmas take over.
  for (const Symbol* v : enum_values) {
    return term_manager->make_constant(v);
  }
  return t;
}

void CardinalityChecker::begin_build_model() {
  if (!model_fix_pending) {
    return;
  }
  // Unlike the trial's checkpoint, this one stays open on success, so that the merged classes are
  // there while the model is read; end_build_model drops it.
  euf_solver->push_checkpoint();
  EufQuiet quiet(euf_solver);
  // Each term is pinned to the value its theory gives it now: a value read
  // at the check may be stale, and pinning it would put into one class
  // terms the theories' final models keep apart (a wrong model).
  for (const Term_* t : model_fix_terms) {
    const Term_* v = get_value(t);
    if (v == t) {
      continue;
    }
    const Term_* eq = make_interface_equality(term_manager, t, v);
    if (!euf_solver->get_representative(eq)) {
      euf_solver->tell_atom(eq);
    }
    euf_solver->push_constraint(eq, true);
  }
  model_fix_terms.clear();
  // Values that no longer fit the classes leave the classes as they are.
  if (!euf_solver->check()) {
    // Clearing the flag along with the backtrack keeps end_build_model from popping a second
    // checkpoint.
    euf_solver->backtrack(1);
    model_fix_pending = false;
  }
}

void CardinalityChecker::end_build_model() {
  struct KeepTold {
    euf::Solver* s;
    bool saved;
    ~KeepTold() { s->keep_told = saved; }
  } keep{euf_solver, euf_solver->keep_told};
  euf_solver->keep_told = false;
  // The flag is still set only if begin_build_model left its checkpoint open, so the two calls
  // must be paired.
  if (model_fix_pending) {
    euf_solver->backtrack(1);
  }
  model_fix_pending = false;
  model_fix_terms.clear();
}

}  // namespace zolt
