// The eager bit-vector solver: telling atoms into the main engine, theory
// combination through proxies of interface equalities, unit lemmas, model
// values and hints, alien terms and the objective bias; and what the
// bit-blasting solvers share (the base, the labels, the blaster maker).

#include "smt/theory/bv/bveagerinterface.h"

#include "kit/Assert.h"
#include "smt/dpll/searchobjective.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/bveagermodelevaluator.h"
#include "smt/theory/bv/wordclausifier.h"

#include <string>

namespace zolt::bv {

bool is_bv_atom(const TermManager* tm, const Term_* t) {
  switch (tm->get_tag(t->get_symbol())) {
    case SymbolTag::EQ:
      return tm->is_bv_type(t->get_child(0)->get_symbol()->get_output_type());
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
      return true;
    default:
      return false;
  }
}

void refuse_unblastable(const TermManager* tm, const Term_* atom, bool fp_shared) {
  // The walk follows the bit-blasters' own: into the arguments of the
  // operators they build from bits, stopping at every other term, which
  // becomes a word of fresh bits when its sort has bits.
  std::vector<const Term_*> todo{atom};
  hsh::HashSet<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) {
      continue;
    }
    const Symbol* s = t->get_symbol();
    const SymbolTag::tag tag = tm->get_tag(s);
    // The terms built from their arguments' bits: the Boolean connectives,
    // equality, and the operators with a hook but int2bv.
    const bool from_arguments = (tag >= SymbolTag::TRUE && tag <= SymbolTag::IFF) || tag == SymbolTag::EQ ||
                                (needs_hook(tag) && tag != SymbolTag::INT_TO_BV);
    if (from_arguments && t->get_arity() > 0) {
      for (const Term_* a : *t) {
        todo.push_back(a);
      }
      continue;
    }
    const Type* type = s->get_output_type();
    // int2bv is this theory's term, but no circuit gives its bits: fresh
    // bits in its place would cut it off from its argument.
    const bool has_bits = tm->is_bv_type(type) || type == tm->get_bool_type();
    const bool fp_sorted = tm->is_fp_type(type) || type == tm->get_fprounding_type();
    IEEEFloat::rounding_mode mode;
    const bool fp_constant = (tm->is_fp_type(type) && tm->is_number(s)) || fp_constant_rounding(tm, s, &mode);
    if (fp_sorted && !fp_constant && !fp_shared) {
      // Fresh bits of its own would let the two theories disagree on it.
      throw TheorySolver::error("the bit-vector solver cannot share the floating-point term " + t->to_shallow_str() +
                                " without the FP<->BV combination (theory.fp.bv_combination_enabled)");
    }
    if (tag == SymbolTag::INT_TO_BV || (!has_bits && !fp_sorted)) {
      throw TheorySolver::error("the bit-vector solver does not support the term " + t->to_shallow_str());
    }
  }
}

void bias_objective_bits(WordClausifierInterface* clausifier, DpllSolver* engine, const SearchObjective* search,
                         bool phase, bool branch) {
  if (!search || (!phase && !branch)) {
    return;
  }
  const std::optional<SearchObjective::Bits> objective = search->bv_objective_bits();
  std::vector<BvLit> bits;
  if (!objective || !objective->term || !clausifier->get_bits(objective->term, bits)) {
    return;
  }
  bias_bits(engine, bits, objective->value, phase, branch);
}

void bias_bits(DpllSolver* engine, const std::vector<BvLit>& bits, const QNumber& value, bool phase, bool branch) {
  const mpz_class word = value.to_mpq().get_num();
  // Most significant first: the engine's branching meets the bits that
  // weigh most before the others.
  for (std::size_t i = bits.size(); i > 0; --i) {
    const BvLit b = bits[i - 1];
    if (b.is_constant() || b == l_undef) {
      continue;
    }
    const int var = b.var();
    if (phase) {
      // The value's bit for the bit's literal: its variable takes the
      // opposite for a negated literal.
      const bool one = mpz_tstbit(word.get_mpz_t(), i - 1) != 0;
      const lbool v = one != (b.lit < 0) ? l_True : l_False;
      engine->set_preferred_phase(var, v);
      engine->set_initial_phase(var, v);
    }
    if (branch) {
      engine->add_preferred_for_branching(var);
    }
  }
}

std::unique_ptr<WordClausifierInterface> make_clausifier(TermManager* tm, Configuration::Theory::Bv* config) {
  if (config->bit_blast_mode != 0) {
    return std::make_unique<AigWordClausifier>(tm, config, false);
  }
  return std::make_unique<WordClausifier>(tm, config);
}

bool is_bv_term(const TermManager* tm, const Term_* t) { return tm->is_bv_type(t->get_symbol()->get_output_type()); }

bool is_alien_to_bv(const TermManager* tm, const Term_* t, bool connectives) {
  const SymbolTag::tag tag = tm->get_tag(t->get_symbol());
  switch (tag) {
    case SymbolTag::EQ:
      return is_alien_to_bv(tm, t->get_child(0), connectives) || is_alien_to_bv(tm, t->get_child(1), connectives);
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
      if (connectives) {
        return false;
      }
      break;
    default:
      break;
  }
  if (needs_hook(tag)) {
    return false;
  }
  const Symbol* s = t->get_symbol();
  return !(is_bv_term(tm, t) && (tm->is_constant(s) || tm->is_term_ite(s) || tm->is_number(s)));
}

bool BlastingSolver::takes(const Term_* t, bool mine) {
  if (mine) {
    last_told_atom_ = t;
  } else if (logger_->get_verbosity() >= 4) {
    log(4) << "don't have to handle this!: " << t->get_symbol()->get_output_type()->to_str() << endlog;
  }
  return mine;
}

void BlastingSolver::forget_told(const Term_* t) {
  last_told_atom_ = nullptr;
  if (t == first_interface_atom_) {
    first_interface_atom_ = nullptr;
    has_interface_terms_ = false;
  }
}

void BlastingSolver::note_interface_term() {
  if (!has_interface_terms_) {
    has_interface_terms_ = true;
    first_interface_atom_ = last_told_atom_;
  }
}

lbool BlastingSolver::same_value(const Term_* a, const Term_* b) {
  if (!a || !b) {
    return l_Undef;
  }
  return a == b ? l_True : l_False;
}

}  // namespace zolt::bv

namespace zolt::bv::eager {

// ==== Interface equalities through labels ====

EqLabels::~EqLabels() {
  for (auto& entry : pending_eqs_) {
    entry.second->destroy();
  }
  if (conflict_eq_) {
    conflict_eq_->destroy();
  }
}

const Term_* EqLabels::label_of(TermManager* tm, const Term_* e, const char* prefix) {
  auto it = labels_.find(e);
  if (it != labels_.end()) {
    return it->second;
  }
  const std::string name = prefix + std::to_string(e->get_id());
  const Term_* x = tm->make_constant(tm->make_unique_symbol(name, tm->get_bool_type()));
  labels_[e] = x;
  return x;
}

lbool EqLabels::value(const Term_* label) const {
  const int v = engine_->proxy_for_term(label);
  return v < 0 || v >= engine_->next_var() ? l_Undef : engine_->value(v);
}

void EqLabels::clear_conflict() {
  if (conflict_eq_) {
    conflict_eq_->destroy();
  }
  conflict_eq_ = nullptr;
  conflict_lit_ = tlit_Undef;
}

void EqLabels::set_conflict(const TheoryEq* eq, TheoryLit lit) {
  clear_conflict();
  conflict_eq_ = eq->new_copy();
  conflict_lit_ = lit;
}

void EqLabels::assume(const TheoryEq* eq, const Term_* label) {
  const TheoryLit l = mk_tlit(label);
  auto pending = pending_eqs_.find(l);
  if (pending != pending_eqs_.end()) {
    pending->second->destroy();
    pending_eqs_.erase(l);
  }
  // A label the engine has true already would be dropped as an
  // implication: it is not queued.
  const lbool v = value(label);
  if (v == l_False) {
    set_conflict(eq, l);
  } else if (v != l_True) {
    pending_eqs_[l] = eq->new_copy();
    implied_queue_.push_back(l);
  }
}

bool EqLabels::check() {
  // A label literal is pending only with the equality of its conflict.
  TELD_ASSERT(conflict_eq_ || conflict_lit_ == tlit_Undef);
  if (!conflict_eq_) {
    return true;
  }
  if (conflict_lit_ == tlit_Undef) {
    return false;
  }
  if (value(tlit_atom(conflict_lit_)) == l_False) {
    return false;
  }
  // The label is no longer false: the engine backtracked past the reason.
  clear_conflict();
  return true;
}

void EqLabels::get_conflict(std::vector<TheoryLit>& out) {
  if (!conflict_eq_) {
    throw TheorySolver::error(std::string(solver_) + ": no pending conflict");
  }
  conflict_eq_->explain(out, nullptr);
  if (conflict_lit_ != tlit_Undef) {
    out.push_back(tlit_neg(conflict_lit_));
  }
  clear_conflict();
}

TheoryLit EqLabels::get_next_implied() {
  // An equality assumed again before its implication was handed out left
  // its first entry in the queue without an equality: such entries are
  // passed over, since answering tlit_Undef for one would leave the
  // entries behind it waiting while the engine takes its model as done.
  auto it = pending_eqs_.end();
  TheoryLit x = tlit_Undef;
  while (it == pending_eqs_.end()) {
    if (implied_queue_.empty()) {
      return tlit_Undef;
    }
    x = implied_queue_.front();
    implied_queue_.pop_front();
    it = pending_eqs_.find(x);
  }
  TheoryEq* q = it->second;
  pending_eqs_.erase(x);
  std::vector<TheoryLit>& reason = explanations_[x];
  reason.clear();
  TheoryLit result = tlit_Undef;
  if (value(tlit_atom(x)) == l_False) {
    if (!conflict_eq_) {
      set_conflict(q, x);
    }
  } else {
    q->explain(reason, nullptr);
    result = x;
  }
  q->destroy();
  return result;
}

bool EqLabels::get_explanation(TheoryLit lit, bool required, bool delay, std::vector<TheoryLit>& out) {
  if (!required && delay) {
    return false;
  }
  auto it = explanations_.find(lit);
  if (it == explanations_.end()) {
    throw TheorySolver::error(std::string(solver_) + ": no explanation for a literal it did not imply");
  }
  out.swap(it->second);
  explanations_.erase(lit);
  return true;
}

void EqLabels::cancel_until(int level) {
  if (level_ > level) {
    // Emptied in place: a fresh deque costs an allocation at every
    // backjump, also when nothing was queued.
    implied_queue_.clear();
    clear_conflict();
  }
  level_ = level;
}

// ==== The solver ====

EagerBVSolverInterface::EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm, DpllSolver* engine)
    : BlastingSolver(tm, "BV", "BV:Interface - "),
      bv_config_(config),
      engine_(engine),
      clausifier_(make_clausifier(tm, config)),
      sink_(engine),
      eqs_(engine, "eager bv solver") {}

void EagerBVSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  clausifier_->set_logger(l);
}

void EagerBVSolverInterface::set_termination_test(const TerminationTest* t) { clausifier_->set_termination_test(t); }

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term_* t) {
  if (!takes(t, should_handle(t))) {
    return {false, false};
  }
  if (proofs_asked(bv_config_->owner)) {
    throw Exception("eager bv solver does not support proof generation");
  }
  if (clausifier_->is_cached(t)) {
    return {true, true};
  }
  // Before any bit is made, so that a refusal leaves neither the engine
  // nor the clausifier half-written.
  refuse_unblastable(mgr_, t, fp_combination_ != nullptr);
  const BvLit b = clausifier_->bit_blast(t, &sink_);
  // The sink tied any other literal to the atom's own variable; a constant
  // encoding leaves that variable free, so the engine learns it as a unit.
  if (b == l_false) {
    lemma_queue_.push_back(mk_tlit(t, true));
  } else if (b == l_true) {
    lemma_queue_.push_back(mk_tlit(t));
  }
  return {true, true};
}

void EagerBVSolverInterface::retract_atom(const Term_* t) {
  clausifier_->retract_upto(t);
  forget_told(t);
}

bool EagerBVSolverInterface::assume(TheoryEq* eq) {
  const Term_* lhs = eq->lhs();
  const Term_* rhs = eq->rhs();
  if (!has_interface_terms_ || !is_bv_term(mgr_, lhs)) {
    return true;
  }
  if (!check(false)) {
    return false;
  }
  const Term_* e = mgr_->make_equal(lhs, rhs);
  if (e == mgr_->get_true_term()) {
    lemma_queue_.push_back(mk_tlit(make_interface_equality(mgr_, lhs, rhs)));
    return true;
  }
  if (e == mgr_->get_false_term()) {
    eqs_.set_conflict(eq, tlit_Undef);
    return false;
  }
  const Term_* x = eqs_.label_of(mgr_, make_interface_equality(mgr_, lhs, rhs), ".bvteq");
  if (!eqs_.tie_label(eq, x, [&](BvLit v) { return clausifier_->bit_blast_theory_eq(v, lhs, rhs, &sink_); })) {
    return false;
  }
  eqs_.assume(eq, x);
  return true;
}

TheoryLemmaInfo EagerBVSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  if (lemma_queue_.empty()) {
    throw error("eager bv solver: no lemma to give");
  }
  const TheoryLit l = lemma_queue_.front();
  lemma_queue_.pop_front();
  out.assign(1, l);
  TheoryLemmaInfo info;
  info.flags = TLEMMA_PROBLEM;
  return info;
}

proof::Proof* EagerBVSolverInterface::get_lemma_proof(void*) {
  throw Exception("EagerBVSolverInterface does not support proof generation");
}

void EagerBVSolverInterface::build_abstract_model() {
  if (engine_->get_preprocessor()) {
    engine_->build_model();
  }
}

const Term_* EagerBVSolverInterface::do_get_model_value(const Term_* t, bool eval_uncached, bool use_model) {
  EagerBVModelEvaluator evaluate(mgr_, clausifier_.get(), &sink_);
  return evaluate(t, eval_uncached, use_model, false);
}

lbool EagerBVSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* va = do_get_model_value(a, true, false);
  return same_value(va, do_get_model_value(b, true, false));
}

int EagerBVSolverInterface::get_model_value_hint(const Term_* t) {
  std::vector<BvLit> bits;
  if (!is_bv_term(mgr_, t) || !clausifier_->get_bits(t, bits)) {
    return -1;
  }
  int hint = 0;
  for (std::size_t i = bits.size(); i > 0; --i) {
    const BvLit b = bits[i - 1];
    if (b.is_constant() || b == l_undef || b.var() >= engine_->next_var()) {
      continue;
    }
    hint = std::max(hint, engine_->get_level(b.var()));
  }
  return hint;
}

bool EagerBVSolverInterface::is_alien(const Term_* t) { return is_alien_to_bv(mgr_, t, false); }

void EagerBVSolverInterface::notify_interface_term(const Term_* t) {
  if (!is_bv_term(mgr_, t)) {
    return;
  }
  clausifier_->notify_interface_term(t, &sink_);
  note_interface_term();
}

bool EagerBVSolverInterface::optimization_set(const SearchObjective* search) {
  bias_objective_bits(clausifier_.get(), engine_, search, bv_config_->bv_opt_polarity, bv_config_->bv_opt_branching);
  return true;
}

void EagerBVSolverInterface::set_fp_bv_combination(FpBvCombination* combination) {
  fp_combination_ = combination;
  clausifier_->set_fp_combination(combination);
}

void EagerBVSolverInterface::fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& bits) {
  bits.clear();
  clausifier_->make_bits(t, bits, &sink_);
}

}  // namespace zolt::bv::eager
