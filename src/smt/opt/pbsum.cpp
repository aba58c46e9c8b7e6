// Pseudo-Boolean sums of weighted soft formulas.

#include "smt/opt/pbsum.h"

#include "kit/Assert.h"
#include "smt/opt/optenvironment.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/termmanager.h"

#include <atomic>
#include <string>

namespace zolt::opt {

namespace {

// The numbers in the names of weight variables, labels and circuit
// outputs, shared by every sum of the process (the names only: each
// symbol is made unique by the term manager).
std::atomic<uint64_t> pb_counter{0};
std::atomic<uint64_t> circuit_counter{0};

// The result of is_number is not looked at, so the term must be a numeral; do_check_weight_type
// establishes that before a weight gets here.
QNumber value_of(TermManager* m, const Term_* numeral) {
  QNumber q;
  m->is_number(numeral->get_symbol(), &q);
  return q;
}

}  // namespace

// PBSum.

PBSum::PBSum(OptEnvironment* env, const Term_* sum_term)
    : env(env),
      term_manager(env->get_term_manager()),
      zero(term_manager->make_number(QNumber(0))),
      minus_one(term_manager->make_number(QNumber(-1))),
      sum_term(sum_term),
      sum_type(sum_term->get_symbol()->get_output_type()),
      lower(zero),
      upper(zero) {
  // The flags are independent bits and may be combined. PBSimpleSum reads the lower bits 1, 2 and
  // 4 of the same option.
  const int flags = env->get_config()->optimization.pb_sum_flags;
  label_iff_clause = (flags & 8) != 0;
  prefer_labels = (flags & 16) != 0;
  clause_is_label = (flags & 32) != 0;
}

PBSum::~PBSum() = default;

bool PBSum::is_true(const Term_* t) const { return t->get_symbol() == term_manager->get_true_symbol(); }

bool PBSum::is_false(const Term_* t) const { return t->get_symbol() == term_manager->get_false_symbol(); }

// A push point is just the number of soft clauses at that moment. With 2 clauses at the push and 3
// added later, pop undoes the fifth, fourth and third and keeps the first 2.
void PBSum::push() { push_points.push_back(soft_clauses.size()); }

void PBSum::pop() {
  if (push_points.empty()) {
    return;
  }
  const uint64_t k = push_points.back();
  // The newest clause goes first: PBCompositeSum takes each one off the end of the last circuit of
  // its weight, which is the right one only in reverse order of insertion.
  for (uint64_t i = soft_clauses.size(); i > k; --i) {
    do_pop_soft_clause(soft_clauses[i - 1]);
  }
  soft_clauses.resize(k);
  push_points.pop_back();
}

void PBSum::do_check_clause_type(const Term_* formula) {
  if (!term_manager->is_subtype(formula->get_symbol()->get_output_type(), term_manager->get_bool_type())) {
    throw Environment::error("assert_soft: soft clause must be of Boolean type");
  }
}

void PBSum::do_check_weight_type(const Term_* weight) {
  const Type* t = weight->get_symbol()->get_output_type();
  if (!term_manager->is_subtype(t, term_manager->get_real_type())) {
    throw Environment::error("assert_soft: all weights must be of Real or Int type");
  }
  // One weight outside the current type, such as a Real among Ints, widens the type of the whole
  // sum to Real.
  if (!term_manager->is_subtype(t, sum_type)) {
    sum_type = term_manager->get_real_type();
  }
  if (!term_manager->is_number(weight->get_symbol())) {
    throw Environment::error("assert_soft: weight must be a constant value");
  }
}

// Weights are numerals by now: their sign is read from their value, so the
// classification holds whatever the simplifier folds.
bool PBSum::is_zero_weight(const Term_* weight) { return value_of(term_manager, weight) == 0; }

// Zero would count as positive here, but do_assert_soft_formula turns zero weights away before the
// sign is used.
bool PBSum::is_positive_weight(const Term_* weight) { return !(value_of(term_manager, weight) < 0); }

bool PBSum::is_negative_weight(const Term_* weight) { return value_of(term_manager, weight) < 0; }

// On false nothing was recorded and the output arguments are untouched: a zero weight or a formula
// that is true can never add to the sum. On true the clause is already recorded, and the caller
// still has to assert the definition.
bool PBSum::do_assert_soft_formula(const Term_* formula, const Term_* weight, const Term_*& label,
                                   const Term_*& neg_label, const Term_*& weight_var, const Term_*& definition) {
  do_check_clause_type(formula);
  do_check_weight_type(weight);
  if (is_zero_weight(weight) || is_true(formula)) {
    return false;
  }
  TermManager* m = term_manager;
  const uint64_t n = pb_counter++;
  weight_var =
      m->make_constant(m->make_unique_symbol(".pb_w_" + std::to_string(n), weight->get_symbol()->get_output_type()));
  // A formula that is a plain constant or false can serve as its own label, so no new symbol is
  // needed and the definition is simply true.
  if (clause_is_label || is_false(formula) || formula->get_symbol()->get_arity() == 0) {
    label = formula;
    neg_label = m->make_not(formula);
    definition = m->get_true_term();
  } else {
    label = env->make_label(".pb_b_" + std::to_string(n + 1));
    neg_label = m->make_not(label);
    // The label implies the soft formula (or is equivalent to it).
    definition = m->make_or(neg_label, formula);
    // With the implication alone a violated formula forces the label false, while a satisfied one
    // leaves it open. The second clause makes the label false exactly when the formula is.
    if (label_iff_clause) {
      definition = m->make_and(definition, m->make_or(label, m->make_not(formula)));
    }
  }
  if (prefer_labels) {
    // One negation is stripped, because the preference is given for a symbol, not for a literal.
    // Compound labels, possible when the formula is its own label, and the Boolean constants are
    // passed over.
    const Term_* a = label->get_symbol() == m->get_not_symbol() ? label->get_child(0) : label;
    if (a->get_symbol()->get_arity() == 0 && !is_true(a) && !is_false(a)) {
      env->add_preferred_for_branching(a, l_Undef);
    }
  }
  do_push_soft_clause(SoftClause(label, weight));
  return true;
}

// Keeps lower and upper as the bounds of the total weight of violated formulas. A false label is
// always violated and moves both; otherwise a positive weight can only raise the sum and a
// negative one only reduce it. Weights 3 and -2 and a false label of weight 4 give lower 2 and
// upper 7.
void PBSum::do_push_soft_clause(const SoftClause& clause) {
  const auto& [label, w] = clause;
  if (is_true(label)) {
    return;
  }
  if (is_false(label)) {
    lower = term_manager->make_plus(lower, w);
    upper = term_manager->make_plus(upper, w);
  } else if (is_positive_weight(w)) {
    upper = term_manager->make_plus(upper, w);
  } else {
    lower = term_manager->make_plus(lower, w);
  }
  soft_clauses.push_back(clause);
}

// Adds the negated weight to the same bounds that do_push_soft_clause changed, so the case
// distinctions of the two must stay identical. The list itself is shortened by pop.
void PBSum::do_pop_soft_clause(const SoftClause& clause) {
  const auto& [label, w] = clause;
  if (is_true(label)) {
    return;
  }
  const Term_* minus_w = term_manager->make_times(minus_one, w);
  if (is_false(label)) {
    lower = term_manager->make_plus(lower, minus_w);
    upper = term_manager->make_plus(upper, minus_w);
  } else if (is_positive_weight(w)) {
    upper = term_manager->make_plus(upper, minus_w);
  } else {
    lower = term_manager->make_plus(lower, minus_w);
  }
}

// PBSimpleSum.

PBSimpleSum::PBSimpleSum(OptEnvironment* env, const Term_* sum_term) : PBSum(env, sum_term) {
  const int flags = env->get_config()->optimization.pb_sum_flags;
  one_sided = (flags & 2) != 0;
  // Either of the bits 1 and 2 turns the range on, so the one-sided encoding always has it. It
  // needs it: the two implications bound w on one side only, and the range supplies the other,
  // fixing w at 0 or at its weight.
  range_bounds = (flags & 3) != 0;
  exclusion_hint = (flags & 4) != 0;
}

void PBSimpleSum::push() {
  PBSum::push();
  // A null sum is not saved. Since the sum stays set once a formula has joined it, the levels
  // without an entry are the outermost ones, and pop reads an empty stack as the empty sum.
  if (weight_sum) {
    saved_sums.push_back(weight_sum);
  }
}

void PBSimpleSum::pop() {
  PBSum::pop();
  if (saved_sums.empty()) {
    weight_sum = nullptr;
  } else {
    weight_sum = saved_sums.back();
    saved_sums.pop_back();
  }
}

void PBSimpleSum::assert_soft_formula(const Term_* formula, const Term_* c) {
  const Term_* b = nullptr;
  const Term_* nb = nullptr;
  const Term_* w = nullptr;
  const Term_* definition = nullptr;
  if (!do_assert_soft_formula(formula, c, b, nb, w, definition)) {
    return;
  }
  TermManager* m = term_manager;
  const bool positive = is_positive_weight(c);
  // p is the bound for a violated formula and q the one for a satisfied formula. Weight 3 gives 3
  // ≤ w and w ≤ 0; weight -2 gives w ≤ -2 and 0 ≤ w.
  const Term_* p = positive ? m->make_leq(c, w) : m->make_leq(w, c);
  const Term_* q = positive ? m->make_leq(w, zero) : m->make_leq(zero, w);
  if (one_sided) {
    // A violated soft formula costs at least its weight, a satisfied one
    // at most 0.
    definition = m->make_and(definition, m->make_or(b, p));
    definition = m->make_and(definition, m->make_or(nb, q));
  } else {
    definition = m->make_and(definition, m->make_equal(w, m->make_term_ite(b, zero, c)));
  }
  // p and q cannot hold together for a non-zero weight; the clause states this without a detour
  // through the arithmetic.
  if (exclusion_hint) {
    const Term_* neg_p = m->make_not(p);
    definition = m->make_and(definition, m->make_or(neg_p, m->make_not(q)));
  }
  if (range_bounds) {
    if (positive) {
      const Term_* le_w = m->make_leq(w, c);
      definition = m->make_and(definition, m->make_and(le_w, m->make_leq(zero, w)));
    } else {
      const Term_* le_c = m->make_leq(c, w);
      definition = m->make_and(definition, m->make_and(le_c, m->make_leq(w, zero)));
    }
  }
  env->assert_formula(definition);
  weight_sum = weight_sum ? m->make_plus(weight_sum, w) : w;
}

// The weight variables were constrained when their formulas were asserted, so only the equation
// for the sum is left. It exists even without soft formulas, and then fixes the sum at 0.
bool PBSimpleSum::has_pending_push(const Term_*& out) {
  out = term_manager->make_equal(sum_term, weight_sum ? weight_sum : zero);
  return true;
}

bool PBSimpleSum::has_pending_assumptions(const std::vector<TheoryLit>&) { return false; }

// PBCompositeSum.

PBCompositeSum::PBCompositeSum(OptEnvironment* env, const Term_* sum_term) : PBSum(env, sum_term) {
  const auto& o = env->get_config()->optimization;
  circuit_kind = o.pb_sum_encoding;
  max_circuit_size = o.pb_max_circuit_size;
  // The size bound applies to sequential counters only; a sorting network takes all formulas of
  // its weight whatever the option says.
  bounded = max_circuit_size != 0 && circuit_kind == 1;
}

PBCompositeSum::~PBCompositeSum() = default;

void PBCompositeSum::push() {
  PBSum::push();
  if (circuit_sum) {
    saved_sums.push_back(circuit_sum);
  }
}

// The base class first takes the clauses out of the circuits, then the sum of outputs returns to
// its saved term. Both must describe the same circuits afterwards.
void PBCompositeSum::pop() {
  PBSum::pop();
  if (saved_sums.empty()) {
    circuit_sum = nullptr;
  } else {
    circuit_sum = saved_sums.back();
    saved_sums.pop_back();
  }
}

// Weights are matched by term identity, not by value. The list found may be empty, because popping
// the last circuit of a weight leaves its entry in place.
const std::vector<std::unique_ptr<Circuit>>* PBCompositeSum::circuits_of(const Term_* weight) const {
  for (const auto& [w, list] : circuits) {
    if (w == weight) {
      return &list;
    }
  }
  return nullptr;
}

// Only the last circuit of a weight is open, which keeps removal from the end correct. With a
// bound of 4, a circuit of size 4 still takes a fifth formula, and the sixth starts a new circuit.
Circuit* PBCompositeSum::open_circuit(const Term_* weight) {
  const std::vector<std::unique_ptr<Circuit>>* list = circuits_of(weight);
  if (!list || list->empty()) {
    return nullptr;
  }
  Circuit* last = list->back().get();
  // A bounded circuit takes soft formulas while its size is at most the
  // bound: it ends with one more than the bound.
  if (bounded && last->size() > static_cast<uint64_t>(max_circuit_size)) {
    return nullptr;
  }
  return last;
}

void PBCompositeSum::assert_soft_formula(const Term_* formula, const Term_* weight) {
  // A sequential counter of n inputs has n(n+1)/2 cells: one past the
  // limit is refused before anything is made.
  if (circuit_kind == 1) {
    // These checks run ahead of those in do_assert_soft_formula because the zero test below reads
    // the weight as a numeral.
    do_check_clause_type(formula);
    do_check_weight_type(weight);
    if (!is_zero_weight(weight) && !is_true(formula)) {
      const Circuit* c = open_circuit(weight);
      if (c && c->size() >= max_seq_counter_inputs) {
        throw Environment::error("assert_soft: a sequential counter takes at most " +
                                 std::to_string(max_seq_counter_inputs) +
                                 " soft formulas of one weight (bound them with pb_max_circuit_size)");
      }
    }
  }
  const Term_* label = nullptr;
  const Term_* neg_label = nullptr;
  const Term_* weight_var = nullptr;
  const Term_* definition = nullptr;
  if (do_assert_soft_formula(formula, weight, label, neg_label, weight_var, definition)) {
    env->assert_formula(definition);
  }
}

void PBCompositeSum::do_push_soft_clause(const SoftClause& clause) {
  PBSum::do_push_soft_clause(clause);
  const auto& [label, c] = clause;
  if (is_true(label)) {
    return;
  }
  Circuit* circuit = open_circuit(c);
  if (!circuit) {
    circuit = new_circuit(c);
  }
  // The label stands for the satisfied formula, so its negation goes in: the circuit counts
  // violations.
  circuit->push_clause(term_manager->make_not(label));
}

void PBCompositeSum::do_pop_soft_clause(const SoftClause& clause) {
  PBSum::do_pop_soft_clause(clause);
  const auto& [label, c] = clause;
  if (is_true(label)) {
    return;
  }
  for (auto& [w, list] : circuits) {
    if (w == c) {
      TELD_ASSERT(!list.empty());
      list.back()->pop_clause();
      // An emptied circuit must go. The output sum is restored to a term without its output, so if
      // open_circuit handed the circuit out again, its formulas would no longer reach the sum.
      if (list.back()->is_empty()) {
        list.pop_back();
      }
      return;
    }
  }
  TELD_ASSERT(false);
}

Circuit* PBCompositeSum::new_circuit(const Term_* c) {
  TermManager* m = term_manager;
  const Term_* o = m->make_constant(
      m->make_unique_symbol(".pb_circ_" + std::to_string(circuit_counter++), c->get_symbol()->get_output_type()));
  if (ToplevelPropagator* p = env->get_toplevel_propagator()) {
    p->set_protected(o);
  }
  std::unique_ptr<Circuit> circuit;
  if (circuit_kind == 1) {
    circuit = std::make_unique<SeqCounter>(env, o, c);
  } else {
    circuit = std::make_unique<CardConstr>(env, o, c);
  }
  // The output joins the sum once, when the circuit is made. Later formulas of the same weight
  // change only the circuit's definition, not this term.
  circuit_sum = circuit_sum ? m->make_plus(circuit_sum, o) : o;
  std::vector<std::unique_ptr<Circuit>>* list = nullptr;
  for (auto& [w, l] : circuits) {
    if (w == c) {
      list = &l;
    }
  }
  if (!list) {
    circuits.emplace_back(c, std::vector<std::unique_ptr<Circuit>>());
    list = &circuits.back().second;
  }
  list->push_back(std::move(circuit));
  return list->back().get();
}

// Ties the sum to the outputs and adds each circuit's own definition. With two formulas of weight
// 3 and one of weight -2, the sum is o1 + o2; violating one of the former and the latter gives 3 -
// 2 = 1.
bool PBCompositeSum::has_pending_push(const Term_*& out) {
  TermManager* m = term_manager;
  if (!circuit_sum) {
    out = m->make_equal(sum_term, zero);
    return true;
  }
  out = m->make_equal(sum_term, circuit_sum);
  for (auto& [w, list] : circuits) {
    for (auto& circuit : list) {
      const Term_* f = nullptr;
      if (circuit->has_pending_push(f)) {
        out = m->make_and(out, f);
      }
    }
  }
  return true;
}

bool PBCompositeSum::has_pending_assumptions(const std::vector<TheoryLit>&) { return false; }

}  // namespace zolt::opt
