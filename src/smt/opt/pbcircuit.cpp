// The counting circuits of pseudo-Boolean sums.

#include "smt/opt/pbcircuit.h"

#include "kit/Assert.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"

namespace zolt::opt {

// The sign of the weight sets the direction of every bound built later, so make_circuit_bounded
// and connect read the flag instead of the numeral. A zero weight would collapse the multiples 0,
// c, 2c onto one value, and the output could not tell the counts apart.
Circuit::Circuit(OptEnvironment* env, const Term_* output, const Term_* weight)
    : env(env), term_manager(env->get_term_manager()), output(output), weight(weight) {
  zero = term_manager->make_number(QNumber(0));
  // The weight is a non-zero numeral (the sums check it); its sign is read
  // from its value, whatever the simplifier folds.
  QNumber c;
  const bool numeral = term_manager->is_number(weight->get_symbol(), &c);
  TELD_ASSERT(numeral && !(c == 0));
  positive = !numeral || !(c < 0);
}

Circuit::~Circuit() = default;

bool Circuit::has_pending_assumptions(const std::vector<TheoryLit>&) { return false; }

const Term_* Circuit::times(long n) { return term_manager->make_times(weight, term_manager->make_number(QNumber(n))); }

// The range closes the two ends that connect leaves open: for a positive c, no true input gives
// only o ≤ 0 there, and n true inputs give only o ≥ c·n. With n = 2, weight 3 yields 0 ≤ o ≤ 6 and
// weight -3 yields -6 ≤ o ≤ 0.
const Term_* Circuit::make_circuit_bounded(unsigned long n) {
  if (n == 0) {
    return term_manager->make_equal(output, zero);
  }
  const Term_* k = times(static_cast<int32_t>(n));
  TermManager* m = term_manager;
  if (positive) {
    const Term_* le_zero = m->make_leq(zero, output);
    return m->make_and(le_zero, m->make_leq(output, k));
  }
  const Term_* le_k = m->make_leq(k, output);
  return m->make_and(le_k, m->make_leq(output, zero));
}

// With weight 3 and two of three inputs true, y is true, true, false: y[1] demands o ≥ 6 and the
// false y[2] demands o ≤ 6, so o is 6. Both polarities of y are used, so each y[i] has to be
// equivalent to its count, not merely implied by it.
void Circuit::connect(const std::vector<const Term_*>& y, const Term_*& def) {
  TermManager* m = term_manager;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const Term_* a = times(static_cast<int32_t>(i));
    const Term_* b = times(static_cast<int32_t>(i + 1));
    // At least i + 1 true inputs push o to c·(i + 1) or beyond, fewer keep
    // it at c·i or below (mirrored for a negative c).
    const Term_* d = positive ? m->make_leq(b, output) : m->make_leq(output, b);
    const Term_* e = positive ? m->make_leq(output, a) : m->make_leq(a, output);
    def = m->make_and(def, m->make_or(m->make_not(y[i]), d));
    def = m->make_and(def, m->make_or(y[i], e));
    // The two bounds exclude each other anyway, because c·i and c·(i + 1) differ by the non-zero
    // weight. The clause rules out no value of o; it states the conflict between the two atoms
    // directly.
    const Term_* neg_d = m->make_not(d);
    def = m->make_and(def, m->make_or(neg_d, m->make_not(e)));
    if (i > 0) {
      // The unary count is monotone.
      def = m->make_and(def, m->make_or(m->make_not(y[i]), y[i - 1]));
    }
  }
}

// SeqCounter.

SeqCounter::SeqCounter(OptEnvironment* env, const Term_* output, const Term_* weight)
    : Circuit(env, output, weight), false_term(env->get_term_manager()->get_false_term()) {}

// Appends row n, each cell defined from row n - 1 and x. For a third input, "at least 2 of 3"
// becomes (x and cell(1, 0)) or cell(1, 1). The first input needs no label: row 0 is the input
// itself.
void SeqCounter::push_clause(const Term_* x) {
  cached_definition = nullptr;
  const uint64_t n = count++;
  if (n == 0) {
    cells.push_back(x);
    return;
  }
  TermManager* m = term_manager;
  for (uint64_t i = 0; i <= n; ++i) {
    const Term_* v = env->make_label(".s_i_j");
    const Term_* body;
    if (i == 0) {
      body = m->make_or(x, cell(n - 1, 0));
    } else if (i < n) {
      const Term_* both_x = m->make_and(x, cell(n - 1, i - 1));
      body = m->make_or(both_x, cell(n - 1, i));
    } else {
      // This cell says that all n + 1 inputs are true. Row n - 1 has no cell n to carry over, so
      // false stands in its place.
      body = m->make_or(m->make_and(x, cell(n - 1, n - 1)), false_term);
    }
    env->assert_formula(m->make_iff(v, body));
    cells.push_back(v);
  }
  TELD_ASSERT(cells.size() == count * (count + 1) / 2);
}

// Removes the last row of m cells: three inputs hold 6 cells, two hold 3. The equivalences that
// push_clause asserted are not withdrawn here; they belong to the level they were asserted at.
void SeqCounter::pop_clause() {
  TELD_ASSERT(count > 0);
  const uint64_t m = count--;
  cells.resize(m * (m - 1) / 2);
  cached_definition = nullptr;
}

void SeqCounter::circuit_connector(const Term_*& def) {
  std::vector<const Term_*> y;
  for (uint64_t i = 0; i < count; ++i) {
    y.push_back(cell(count - 1, i));
  }
  connect(y, def);
}

// Only the last row is tied to the output, since push_clause has already asserted how it follows
// from the rows before it.
bool SeqCounter::has_pending_push(const Term_*& out) {
  if (count == 0) {
    return false;
  }
  if (!cached_definition) {
    const Term_* def = make_circuit_bounded(count);
    circuit_connector(def);
    cached_definition = def;
  }
  out = cached_definition;
  return true;
}

// CardConstr.

CardConstr::CardConstr(OptEnvironment* env, const Term_* output, const Term_* weight) : Circuit(env, output, weight) {}

// Nothing is asserted per input, unlike in SeqCounter: the comparator clauses become part of the
// definition, so removing an input only has to drop it and the cached formula.
void CardConstr::push_clause(const Term_* x) {
  inputs.push_back(x);
  cached_definition = nullptr;
}

void CardConstr::pop_clause() {
  TELD_ASSERT(!inputs.empty());
  inputs.pop_back();
  cached_definition = nullptr;
}

bool CardConstr::has_pending_push(const Term_*& out) {
  if (inputs.empty()) {
    return false;
  }
  if (!cached_definition) {
    const Term_* def = make_circuit_bounded(inputs.size());
    std::vector<const Term_*> y;
    sorting_network(inputs, y, def);
    circuit_connector(y, def);
    cached_definition = def;
  }
  out = cached_definition;
  return true;
}

void CardConstr::circuit_connector(const std::vector<const Term_*>& y, const Term_*& def) { connect(y, def); }

// Sorts by halves, true values first, so that out[i] means at least i + 1 true inputs, as connect
// expects; 5 inputs split into 2 and 3. out must arrive empty, because the merge appends to it.
void CardConstr::sorting_network(const std::vector<const Term_*>& in, std::vector<const Term_*>& out,
                                 const Term_*& def) {
  TELD_ASSERT(!in.empty());
  if (in.size() == 1) {
    out = in;
    return;
  }
  if (in.size() == 2) {
    merge_network({in[0]}, {in[1]}, out, def);
    return;
  }
  const std::size_t h = in.size() / 2;
  std::vector<const Term_*> s1;
  std::vector<const Term_*> s2;
  sorting_network(std::vector<const Term_*>(in.begin(), in.begin() + static_cast<long>(h)), s1, def);
  sorting_network(std::vector<const Term_*>(in.begin() + static_cast<long>(h), in.end()), s2, def);
  merge_network(s1, s2, out, def);
}

// Both a and b must already be sorted with the true values first. The clauses of every comparator
// used on the way accumulate in def.
void CardConstr::merge_network(const std::vector<const Term_*>& a, const std::vector<const Term_*>& b,
                               std::vector<const Term_*>& out, const Term_*& def) {
  if (a.size() == 1 && b.size() == 1) {
    two_comparator(a[0], b[0], out, def);
    return;
  }
  if (a.empty()) {
    out = b;
    return;
  }
  // The merged result does not depend on the order of the arguments. Swapping sends an empty b to
  // the case above and leaves only even-even, odd-odd and even-odd sizes below.
  if (b.empty() || (a.size() % 2 == 1 && b.size() % 2 == 0)) {
    merge_network(b, a, out, def);
    return;
  }
  std::vector<const Term_*> a_even, b_even, a_odd, b_odd;
  for (std::size_t i = 0; i < a.size(); ++i) {
    (i % 2 == 0 ? a_even : a_odd).push_back(a[i]);
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    (i % 2 == 0 ? b_even : b_odd).push_back(b[i]);
  }
  std::vector<const Term_*> v;
  std::vector<const Term_*> w;
  merge_network(a_even, b_even, v, def);
  merge_network(a_odd, b_odd, w, def);
  out.push_back(v[0]);
  // v holds 0, 1 or 2 more true values than w, so comparing w[i - 1] with v[i] is enough to finish
  // the order. For sizes 2 and 2, v and w have 2 each: v[0], one pair and w.back() make 4 outputs.
  // For 3 and 3 they have 4 and 2: v[0], two pairs and v.back() make 6.
  const std::size_t pairs = std::min(v.size() - 1, w.size());
  for (std::size_t i = 1; i <= pairs; ++i) {
    two_comparator(w[i - 1], v[i], out, def);
  }
  if (a.size() % 2 == 0 && b.size() % 2 == 0) {
    out.push_back(w.back());
  } else if (a.size() % 2 == 1 && b.size() % 2 == 1) {
    out.push_back(v.back());
  }
}

// The six clauses fix both outputs in both directions, which connect relies on when it uses an
// output as well as its negation.
void CardConstr::two_comparator(const Term_* a, const Term_* b, std::vector<const Term_*>& out, const Term_*& def) {
  TermManager* m = term_manager;
  // y1 is a or b, y2 is a and b: the larger value comes first.
  const Term_* y1 = env->make_label(".cc_y_1");
  const Term_* y2 = env->make_label(".cc_y_2");
  const Term_* either_a = m->make_or(a, b);
  const Term_* c = m->make_or(either_a, m->make_not(y1));
  c = m->make_and(m->make_or(b, m->make_not(y2)), c);
  c = m->make_and(m->make_or(a, m->make_not(y2)), c);
  c = m->make_and(m->make_or(m->make_not(m->make_and(a, b)), y2), c);
  c = m->make_and(m->make_or(m->make_not(b), y1), c);
  c = m->make_and(m->make_or(m->make_not(a), y1), c);
  def = m->make_and(def, c);
  out.push_back(y1);
  out.push_back(y2);
}

}  // namespace zolt::opt
