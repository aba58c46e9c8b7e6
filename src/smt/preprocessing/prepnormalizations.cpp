// The preprocessing rule set: registration by simplification mask, and the
// two global conjunction rules and product distributivity.

#include "smt/preprocessing/prepnormalizations.h"

#include "smt/preprocessing/preparrayrules.h"
#include "smt/preprocessing/prepmultchain.h"
#include "smt/preprocessing/preppbitesum.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zolt {

// Fills the normaliser group by group from single bits of the mask: 20, which is 4 + 16, selects
// the array and product rules and nothing else, and 0 selects none. The two global rules defined
// below walk a whole conjunction with an explicit stack, one looking for a literal and its
// negation, the other pairing (<= x y) with (<= y x), while distributivity works on a single
// product. These three keep no state between calls, and return false without writing to out when
// they find nothing to do.
void register_preprocessing_normalizations(Configuration* config, TermNormalizer* norm, RewriteStack* stack) {
  const int mask = config->preprocessor.simplification;
  if (mask & 2) {
    register_preprocessing_generated_rules([norm](TermNormalizer::norm_fun* r) { norm->register_rule(r); },
                                           &config->theory.bv);
  }
  if (mask & 4) {
    norm->register_rule(new norm::RewriteRule_array_write_eq());
    norm->register_rule(new norm::RewriteRule_array_write_uf());
    norm->register_rule(new norm::RewriteRule_array_write_ite());
    norm->register_rule(new norm::RewriteRule_array_read(stack));
  }
  // With bit 4 also set, EQ, ITE, UNKNOWN and ARRAY_READ have an array rule as well as a product
  // rule. Moving this block above the array rules would change their precedence.
  if (mask & 16) {
    norm::MultChainState state(new norm::RewriteRule_mult_chain::State());
    norm->register_rule(new norm::RewriteRule_mult_chain_EQ(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_LEQ(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_ITE(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_PLUS(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_FLOOR(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_INT_MOD_CONGR(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_UNKNOWN(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_ARRAY_READ(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_ARRAY_WRITE(state));
    norm->register_rule(new norm::RewriteRule_mult_chain_ARRAY_CONST(state));
    norm->register_session_handler(new norm::MultChain_session_handler(state));
    norm->register_rule(new norm::RewriteRule_mult_distributivity());
    // Drops the local reference. The count stands at 12 here, one for state and one for each of
    // the ten rules and the handler, and falls to 11. SharedPtr's destructor does nothing, so
    // without this call the state would never be freed.
    state.destroy();
  }
  if (mask & 32) {
    norm->register_rule(new norm::RewriteRule_pb_ite_sum());
  }
  if (mask & 8) {
    norm->register_global_rule(new norm::GlobalRewriteRule_contradiction_and());
    norm->register_global_rule(new norm::GlobalRewriteRule_leq_geq_eq());
  }
}

namespace norm {

namespace {

bool is_and(const TermManager* m, const Term_* t) { return t->get_symbol() == m->get_and_symbol(); }

bool is_not(const TermManager* m, const Term_* t) { return t->get_symbol() == m->get_not_symbol(); }

bool is_leq(const TermManager* m, const Term_* t) {
  return t->get_symbol() == m->get_rat_leq_symbol() || t->get_symbol() == m->get_int_leq_symbol();
}

bool is_sum(const TermManager* m, const Term_* t) {
  return t->get_symbol() == m->get_rat_plus_symbol() || t->get_symbol() == m->get_int_plus_symbol();
}

// A term with a negation bit, as one key.
uint64_t literal_key(const Term_* t, unsigned negated) { return (t->get_id() << 1) | negated; }

// Products beyond this many are left alone: multiplying out nested sums
// doubles the term at every level.
constexpr std::size_t kDistributivityBudget = 64;

}  // namespace

bool GlobalRewriteRule_contradiction_and::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  std::vector<const Term_*> stack{term};
  std::unordered_set<uint64_t> seen(31);
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (is_and(mgr, t)) {
      // An entered conjunction counts as its own unnegated literal; it
      // tests nothing, so a negation of it met earlier goes unnoticed.
      if (!seen.insert(literal_key(t, 0)).second) {
        // A conjunction shared by several parents is opened once; otherwise nested sharing could
        // multiply the work at every level.
        continue;
      }
      for (const Term_* a : *t) {
        stack.push_back(a);
      }
      continue;
    }
    unsigned p = 0;
    // Strips negations and keeps their parity, so (not (not t)) counts as t. A conjunction reached
    // through a negation is not opened but treated as one atom.
    while (is_not(mgr, t)) {
      p ^= 1;
      t = t->get_child(0);
    }
    // For (and t (not t)) the negated literal is popped first and stored with bit 1; t then has p
    // = 0, looks for bit 1 and finds it.
    if (seen.count(literal_key(t, 1 - p))) {
      *out = mgr->get_false_term();
      return true;
    }
    seen.insert(literal_key(t, p));
  }
  return false;
}

bool GlobalRewriteRule_leq_geq_eq::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* acc = mgr->get_true_term();
  std::vector<const Term_*> stack{term};
  std::unordered_set<const Term_*> visited(31);
  // Pending (<= x y) by x; a paired entry is cleared, never reused. Keys
  // in the order first met, so the result does not depend on addresses.
  std::unordered_map<const Term_*, std::vector<const Term_*>> pending(31);
  std::vector<const Term_*> keys;
  bool changed = false;
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    // Repeated conjuncts are dropped here, so the same inequality is never entered in pending
    // twice.
    if (!visited.insert(t).second) {
      continue;
    }
    if (is_and(mgr, t)) {
      for (const Term_* a : *t) {
        stack.push_back(a);
      }
    } else if (!is_leq(mgr, t)) {
      acc = mgr->make_and(acc, t);
    } else {
      const Term_* x = t->get_child(0);
      const Term_* y = t->get_child(1);
      // The partner of (<= x y) is (<= y x), stored under y. In (and (<= x 3) (<= 3 x)) the last
      // conjunct is popped first and leaves x under 3; then (<= x 3) looks under 3, finds x,
      // clears it and adds (= x 3). The lookup comes before the insertion, so (<= x x) does not
      // pair with itself.
      auto it = pending.find(y);
      bool paired = false;
      if (it != pending.end()) {
        for (const Term_*& z : it->second) {
          if (z == x) {
            z = nullptr;
            paired = true;
            break;
          }
        }
      }
      if (paired) {
        acc = mgr->make_and(acc, mgr->make_equal(x, y));
        changed = true;
      } else {
        // Only the first inequality with this left side adds x to keys; a second mention would put
        // its entries into the result twice.
        auto [entry, fresh] = pending.try_emplace(x);
        if (fresh) {
          keys.push_back(x);
        }
        entry->second.push_back(y);
      }
    }
  }
  if (!changed) {
    return false;
  }
  *out = acc;
  // The unpaired inequalities go back in as they were met, without the
  // type check and the simplifier's normal forms.
  TermManager::TypecheckSwitch no_check(*mgr, false);
  TermManager::SimplifySwitch no_simplify(*mgr, false);
  // Every key has an entry in pending, so the lookup adds none. Null entries are the inequalities
  // already turned into equalities.
  for (const Term_* x : keys) {
    for (const Term_* y : pending[x]) {
      if (y != nullptr) {
        *out = mgr->make_and(*out, mgr->make_leq(x, y));
      }
    }
  }
  return true;
}

bool RewriteRule_mult_distributivity::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* f = term->get_child(0);
  const Term_* g = term->get_child(1);
  if (!is_sum(mgr, f) && !is_sum(mgr, g)) {
    return false;
  }
  // Opens nested sums into a list from left to right: the right child is pushed first so that the
  // left one is popped first. A term that is no sum gives a list of one, which lets (* a (+ b c))
  // take the same path.
  auto summands = [mgr](const Term_* t) {
    std::vector<const Term_*> list, stack{t};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      stack.pop_back();
      if (is_sum(mgr, u)) {
        stack.push_back(u->get_child(1));
        stack.push_back(u->get_child(0));
      } else {
        list.push_back(u);
      }
    }
    return list;
  };
  std::vector<const Term_*> fs = summands(f), gs = summands(g);
  // The test comes before any product is built. Eight summands by eight make 64 and are still
  // multiplied out; nine by eight make 72 and leave the term as it was.
  if (fs.size() * gs.size() > kDistributivityBudget) {
    return false;
  }
  const Term_* result = mgr->make_number(QNumber(0L));
  // For (* (+ a b) (+ c d)) the products are added in the order a·c, a·d, b·c, b·d, starting from
  // zero.
  for (const Term_* a : fs) {
    for (const Term_* b : gs) {
      result = mgr->make_plus(result, mgr->make_times(a, b));
    }
  }
  *out = result;
  return true;
}

}  // namespace norm
}  // namespace zolt
