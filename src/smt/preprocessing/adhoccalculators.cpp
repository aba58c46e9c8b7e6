// The ad hoc calculators: the framework (classification of arguments and
// recording of values) with the Boolean, equality and if-then-else
// calculators, and the calculators of the bit-vector operators.

#include "smt/preprocessing/adhoccalculators.h"

#include "smt/preprocessing/modelstore.h"
#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/termsimplifications.h"

namespace zolt::adhoccalculator {

namespace {

// NOT_FREE is thrown when too few arguments are free for the rule at hand. NO_VALUE is for the
// case where one argument is free but the fixed one rules the required value out, or leaves the
// calculator no way to compute a value.
const char* const NOT_FREE = "Error: term is not free, cannot compute model!";
const char* const NO_VALUE = "We cannot find a value for this atom!";
const char* const NEVER_FREE = "Should not be called is never free!";
const char* const UNSUPPORTED = "asked to create non supported type..\n";

// Tests the symbol only, so a value that is not the literal true counts as false, including one
// that was never reduced to a literal.
bool is_true_value(const TermManager* m, const Term_* v) { return v->get_symbol() == m->get_true_symbol(); }

// An array sort is recognised by its shape: three components, the first being the manager's
// marker. The count is tested first, so component 0 is read only on sorts that have three.
bool is_array_sort(const TermManager* m, const Type* t) {
  return t->get_num_components() == 3 && t->get_component(0) == m->get_array_marker_type();
}

// The sort of a term is the output type of its top symbol; the children play no part.
const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

// The width of a bit-vector sort, 0 for any other sort.
unsigned long width_of(const TermManager* m, const Type* t) {
  // The 0 returned for other sorts is not reported as an error, so callers must pass a term they
  // know to be a bit-vector.
  unsigned long w = 0;
  return m->is_bv_type(t, &w) ? w : 0;
}

// A term that is not a numeral yields 0, which the caller cannot tell from a real zero. The
// argument should therefore be a required value or an argument that is_free has already reduced.
QNumber number_of(const TermManager* m, const Term_* t) {
  QNumber q;
  if (!m->is_number(t->get_symbol(), &q)) {
    return QNumber(0);
  }
  return q;
}

// The numeral the folding of F makes of the operator s on args.
template <class F>
const Term_* fold(TermManager* m, const Symbol* s, std::vector<const Term_*> args) {
  F f;
  return f(m, s, args);
}

// n wrapped once into [0, 2^w).
QNumber twos_complement(const QNumber& n, unsigned long w) {
  // One addition or subtraction of 2^w is enough only for n in [-2^w, 2^(w+1)). The callers step a
  // number in [0, 2^w) by one, which stays inside that range: at width 4, 16 becomes 0 and -1
  // becomes 15.
  const QNumber p = BVNumber::pow2(w);
  QNumber r = n;
  if (!(r < p)) {
    r -= p;
  } else if (r.sign() < 0) {
    r += p;
  }
  return r;
}

}  // namespace

// ------------------------------------------------------------ framework

bool AdHocCalculator::is_free(const Term_*& t) {
  // The argument t is both input and output. On true it is left as it was, ready to be given a
  // value; on false it has been replaced by its normalized form, which the calculators then read
  // as a fixed value. Callers that need the original term must fetch the child again.
  const Term_* n = store_->get_normalized(t, false);
  if (store_->is_good_model_value(n)) {
    t = n;
    return false;
  }
  // The coder is asked about t itself, not the normalized n. Without a coder no argument counts as
  // free, and control falls through to the defaults below.
  if (coder_ && coder_->is_proxy_for_unconstrained_term(t)) {
    return true;
  }
  // An argument that is neither a value nor free has its remaining free constants assigned in the
  // store, and is then normalized again so that those assignments show in t. This makes is_free
  // more than a query: it can change the model even if the calculator throws afterwards.
  int counter = 0;
  store_->assign_free_constants(n, &counter);
  t = store_->get_normalized(t, false);
  return false;
}

// Records t := value as a model constraint. A Boolean t is tied by an equivalence and its value is
// also put into the value cache; other sorts get an equality and no cache entry here.
void AdHocCalculator::calculated_value(const Term_* t, const Term_* value) {
  store_->log(2) << "calculated adhoc " << t->to_shallow_str() << " := " << value->to_shallow_str() << " .." << endlog;
  const Term_* c;
  if (sort_of(t) == mgr_->get_bool_type()) {
    c = mgr_->make_iff(t, value);
    store_->value_cache()[t] = value;
  } else {
    c = mgr_->make_equal(t, value);
  }
  store_->add_model_constraint(c, true);
}

// ------------------------------------------------------------ Boolean

void EqAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // With one free argument, a required true copies the fixed side and a required false takes the
  // fixed side plus one. Both arguments are classified before anything is recorded, because
  // is_free may rewrite a and b and assign constants in the store.
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  if (!fa && !fb) {
    throw error(NOT_FREE);
  }
  const bool v = is_true_value(mgr_, value);
  unsigned long w = 0;
  // With both free, b is 0 and a is 0 for equal or 1 for different. These are numerals, so only
  // bit-vector sorts are served; the sort is read from the term's own child.
  if (fa && fb) {
    const Type* T = sort_of(term->get_child(0));
    if (is_array_sort(mgr_, T) || !mgr_->is_bv_type(T, &w)) {
      throw error(UNSUPPORTED);
    }
    calculated_value(a, mgr_->make_bv_number(v ? 0 : 1, w));
    calculated_value(b, mgr_->make_bv_number(0, w));
    return;
  }
  const Term_* x = fa ? a : b;
  const Term_* y = fa ? b : a;
  // Equality needs no arithmetic, so this branch works for arrays and other sorts too. The sort
  // checks below matter only when the two sides must differ.
  if (v) {
    calculated_value(x, y);
    return;
  }
  const Type* T = sort_of(x);
  if (is_array_sort(mgr_, T)) {
    throw error("arrays are not yet supported..\n");
  }
  if (!mgr_->is_bv_type(T, &w)) {
    throw error(UNSUPPORTED);
  }
  // Adding 1 modulo 2^w gives a value different from y at every width from 1 up, and the wrap is
  // harmless: at width 4, y = 15 gives x = 0.
  const Symbol* bv_add = mgr_->make_bv_add_symbol(w);
  calculated_value(x, fold<termsimpl::BVAddSimpl>(mgr_, bv_add, {y, mgr_->make_bv_number(1, w)}));
}

void EqAdHocCalculator::create_witness(const Term_* t, const Term_*) {
  const Type* T = sort_of(t);
  if (!is_array_sort(mgr_, T)) {
    return;
  }
  const Type* element = T->get_component(2);
  if (is_array_sort(mgr_, element)) {
    (void)element->get_component(1);
    (void)element->get_component(2);
  }
  (void)T->get_component(1);
}

namespace {

// Conjunction (unit true) and disjunction (unit false) of two arguments.
// Both free: both take the required value. One free: when the fixed one is
// the unit, the free one takes the required value; otherwise the fixed one
// decides the term alone and no value of the free one can change it. A
// later elimination may give a variable that freed the term its default
// before the term is replayed, so the one-free case does occur.
void connective(AdHocCalculator& calc, TermManager* m, const Term_* term, const Term_* value, bool is_and) {
  // The same code serves both connectives because two equal arguments give back their own value:
  // true and true is true, false or false is false. The caller passes itself as calc, so values go
  // to its store.
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = calc.is_free(a);
  const bool fb = calc.is_free(b);
  const Term_* v = is_true_value(m, value) ? m->get_true_term() : m->get_false_term();
  if (fa && fb) {
    calc.calculated_value(a, v);
    calc.calculated_value(b, v);
    return;
  }
  // The case of two free arguments has returned already, so equal flags here mean that neither is
  // free.
  if (fa == fb) {
    throw AdHocCalculator::error(NOT_FREE);
  }
  const Term_* unit = is_and ? m->get_true_term() : m->get_false_term();
  // This compares term pointers, not symbols, so the fixed argument must have been reduced to the
  // manager's own true or false term to be recognised as the unit.
  if ((fa ? b : a) != unit) {
    throw AdHocCalculator::error(NOT_FREE);
  }
  calc.calculated_value(fa ? a : b, v);
}

}  // namespace

void AndAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  connective(*this, mgr_, term, value, true);
}

void OrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  connective(*this, mgr_, term, value, false);
}

void NotAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  // Negation is its own inverse, so the argument takes the opposite of the required value.
  calculated_value(a, is_true_value(mgr_, value) ? mgr_->get_false_term() : mgr_->get_true_term());
}

void IffAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  const bool v = is_true_value(mgr_, value);
  const Term_* T = mgr_->get_true_term();
  const Term_* F = mgr_->get_false_term();
  // With both free, a is set to true, which makes the equivalence equal to b; b then simply takes
  // the required value.
  if (fa && fb) {
    calculated_value(a, T);
    calculated_value(b, v ? T : F);
    return;
  }
  if (!fa && !fb) {
    throw error(NOT_FREE);
  }
  const Term_* x = fa ? a : b;
  const bool o = is_true_value(mgr_, fa ? b : a);
  // The free side is true exactly when the fixed side and the required value agree. For a fixed
  // false and a required false, x becomes true, and the equivalence of true and false is false as
  // wanted.
  calculated_value(x, o == v ? T : F);
}

void IteAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const Term_* c = term->get_child(0);
  const Term_* t = term->get_child(1);
  const Term_* e = term->get_child(2);
  const bool fc = is_free(c);
  const bool ft = is_free(t);
  const bool fe = is_free(e);
  // At least two of the three must be free. A single free branch might not be the one the
  // condition selects, and a free condition alone can only choose between two fixed branches.
  if (int(fc) + int(ft) + int(fe) <= 1) {
    throw error(NOT_FREE);
  }
  // A fixed condition means both branches are free, given the count above. Both take the value, so
  // the condition's own value need not be looked at.
  if (!fc) {
    calculated_value(t, value);
    calculated_value(e, value);
    return;
  }
  // With a free condition, the branch to steer is the free one: the
  // classification, not the shape of a branch's value, tells which.
  if (!ft) {
    calculated_value(c, mgr_->get_false_term());
    calculated_value(e, value);
  } else if (!fe) {
    calculated_value(c, mgr_->get_true_term());
    calculated_value(t, value);
  } else {
    // With all three free the condition is set to true, so t decides the result; e receives the
    // same value and would give the same result if selected.
    calculated_value(c, mgr_->get_true_term());
    calculated_value(t, value);
    calculated_value(e, value);
  }
}

// ------------------------------------------------------------ bit-vectors

namespace {

// A commutative operator with an inverse (add: sub, xor: itself): with both
// arguments free the first takes the value and the second zero; with one
// free it takes the value and the other argument through the inverse, made
// by make_inverse at the width.
template <class InverseSimpl, class MakeInverse>
void invert_commutative(AdHocCalculator& calc, TermManager* mgr, const Term_* term, const Term_* value,
                        MakeInverse make_inverse, const char* not_free) {
  // The required value comes first in the inverse and the fixed argument second, an order that
  // matters for subtraction. For an addition at width 4 with y = 5 and value 2, x = 2 - 5 = 13,
  // and 13 + 5 wraps to 2.
  const unsigned long w = width_of(mgr, sort_of(term));
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = calc.is_free(a);
  const bool fb = calc.is_free(b);
  if (fa && fb) {
    calc.calculated_value(a, mgr->make_bv_number(number_of(mgr, value), w));
    calc.calculated_value(b, mgr->make_bv_number(0, w));
  } else if (fa || fb) {
    const Term_* x = fa ? a : b;
    const Term_* y = fa ? b : a;
    calc.calculated_value(x, fold<InverseSimpl>(mgr, make_inverse(w), {value, y}));
  } else {
    throw AdHocCalculator::error(not_free);
  }
}

}  // namespace

void BVAddAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  invert_commutative<termsimpl::BVSubSimpl>(
      *this, mgr_, term, value, [this](unsigned long w) { return mgr_->make_bv_sub_symbol(w); },
      "term was not free..\n");
}

void BVSubAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // Subtraction does not commute, so each side has its own inverse: b = a - value, and a = b +
  // value. At width 4 with a = 3 and value 5, b = 3 - 5 = 14, and 3 - 14 wraps back to 5.
  const unsigned long w = width_of(mgr_, sort_of(term));
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  if (fa && fb) {
    calculated_value(a, mgr_->make_bv_number(number_of(mgr_, value), w));
    calculated_value(b, mgr_->make_bv_number(0, w));
  } else if (fb) {
    calculated_value(b, fold<termsimpl::BVSubSimpl>(mgr_, mgr_->make_bv_sub_symbol(w), {a, value}));
  } else if (fa) {
    calculated_value(a, fold<termsimpl::BVAddSimpl>(mgr_, mgr_->make_bv_add_symbol(w), {b, value}));
  } else {
    throw error(NOT_FREE);
  }
}

void BVXorAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  invert_commutative<termsimpl::BVXorSimpl>(
      *this, mgr_, term, value, [this](unsigned long w) { return mgr_->make_bv_xor_symbol(w); }, NOT_FREE);
}

void BVMulAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // With both free, a takes the value and b is 1. With one free, the fixed factor must be odd:
  // only odd numbers have an inverse modulo 2^w, and x is then that inverse times the value.
  const unsigned long w = width_of(mgr_, sort_of(term));
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  const QNumber V = number_of(mgr_, value);
  if (fa && fb) {
    calculated_value(a, mgr_->make_bv_number(V, w));
    calculated_value(b, mgr_->make_bv_number(1, w));
    return;
  }
  if (!fa && !fb) {
    throw error(NOT_FREE);
  }
  const Term_* x = fa ? a : b;
  const QNumber y = number_of(mgr_, fa ? b : a);
  QNumber q, r;
  y.divmod(QNumber(2), q, r);
  if (r.is_zero()) {
    // An even factor reaches only even products, and not uniquely.
    throw error(NO_VALUE);
  }
  const QNumber M = BVNumber::pow2(w);
  // The inverse of y modulo 2^w by the extended Euclidean algorithm.
  QNumber r0 = M, r1 = y, s0(0), s1(1);
  // Each remainder stays congruent to its coefficient times y modulo M: r0 to s0 * y and r1 to s1
  // * y. As y is odd and M a power of two, the loop ends with r0 = 1, so s0 is the inverse. For
  // width 4 and y = 3, s0 runs 0, 1, -5.
  while (r1.sign() > 0) {
    QNumber quot, rem;
    r0.divmod(r1, quot, rem);
    QNumber s2 = s0;
    QNumber qs = quot;
    qs *= s1;
    s2 -= qs;
    r0 = r1;
    r1 = rem;
    s0 = s1;
    s1 = s2;
  }
  // The coefficient may end up negative but is smaller than M in size, so one addition brings it
  // into range: -5 becomes 11, and 3 * 11 = 33 leaves 1 modulo 16.
  if (s0.sign() < 0) {
    s0 += M;
  }
  QNumber prod = s0;
  prod *= V;
  // The product must be reduced before a numeral is made of it. With inverse 11 and V = 5 at width
  // 4, 55 leaves 7, and 3 * 7 = 21 leaves 5. The q and r of the parity test are reused here.
  prod.divmod(M, q, r);
  calculated_value(x, mgr_->make_bv_number(r, w));
}

void BVUltAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  // The term itself is Boolean, so the width is read from the comparison symbol.
  mgr_->is_bv_ult(term->get_symbol(), &w);
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  const bool v = is_true_value(mgr_, value);
  if (fa && fb) {
    calculated_value(a, mgr_->make_bv_number(0, w));
    calculated_value(b, mgr_->make_bv_number(v ? 1 : 0, w));
  } else if (fa) {
    // For a required false a takes B itself, since B < B is false. For a required true it takes B
    // - 1, which does not exist when B is 0, as nothing unsigned is below it.
    QNumber B = number_of(mgr_, b);
    if (v) {
      if (B.is_zero()) {
        throw error(NO_VALUE);
      }
      B -= 1;
    }
    calculated_value(a, mgr_->make_bv_number(B, w));
  } else if (fb) {
    // This mirrors the case above: b takes A for false and A + 1 for true, and the largest number,
    // 15 at width 4, has nothing above it.
    QNumber A = number_of(mgr_, a);
    if (v) {
      QNumber top = BVNumber::pow2(w);
      top -= 1;
      if (A == top) {
        throw error(NO_VALUE);
      }
      A += 1;
    }
    calculated_value(b, mgr_->make_bv_number(A, w));
  } else {
    throw error(NOT_FREE);
  }
}

void BVSltAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const unsigned long w = width_of(mgr_, sort_of(term->get_child(0)));
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  const bool v = is_true_value(mgr_, value);
  if (fa && fb) {
    // At width 1 the numeral 1 stands for -1, so 0 < 1 would be false as a signed comparison. The
    // roles are swapped there: a = 1 and b = 0 give -1 < 0.
    if (w != 1) {
      calculated_value(a, mgr_->make_bv_number(0, w));
      calculated_value(b, mgr_->make_bv_number(v ? 1 : 0, w));
    } else {
      calculated_value(a, mgr_->make_bv_number(v ? 1 : 0, w));
      calculated_value(b, mgr_->make_bv_number(0, w));
    }
  } else if (fa) {
    QNumber B = number_of(mgr_, b);
    if (v) {
      // The numeral 2^(w-1) is the smallest signed number, 8 for -8 at width 4, so nothing lies
      // below it.
      if (B == BVNumber::pow2(w - 1)) {
        throw error(NO_VALUE);
      }
      B -= 1;
      // Stepping down from 0 gives -1, which must be wrapped to its bit pattern: at width 4 it
      // becomes 15, and as signed numbers -1 < 0 holds.
      B = twos_complement(B, w);
    }
    calculated_value(a, mgr_->make_bv_number(B, w));
  } else if (fb) {
    QNumber A = number_of(mgr_, a);
    if (v) {
      // The largest signed number is 2^(w-1) - 1, 7 at width 4. From any other A the step up is
      // valid; A = 15, which is -1, goes to 16 and wraps to 0.
      QNumber top = BVNumber::pow2(w - 1);
      top -= 1;
      if (A == top) {
        throw error(NO_VALUE);
      }
      A += 1;
      A = twos_complement(A, w);
    }
    calculated_value(b, mgr_->make_bv_number(A, w));
  } else {
    throw error(NOT_FREE);
  }
}

namespace {

// a <= b holds exactly when b < a does not: the less-than calculator on the
// swapped arguments with the negated value.
template <class Lt>
void run_swapped_lt(TermManager* m, ModelStore* store, FreeCoder* coder, const Symbol* lt, const Term_* a,
                    const Term_* b, const Term_* value) {
  // Built as it is: a rewrite of the swapped comparison would hide which
  // argument is which.
  const Term_* swapped = m->do_make_term(lt, {b, a});
  // For x <= 5 required to be false, the term becomes 5 < x with value true, and the unsigned
  // calculator sets x to 6.
  const Term_* negated = value->get_symbol() == m->get_true_symbol() ? m->get_false_term() : m->get_true_term();
  // The new calculator shares the store and the coder, so it classifies the arguments again with
  // the same information and records its result in the same model.
  Lt calc(m, store, coder);
  calc(swapped, negated);
}

}  // namespace

void BVUleAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  mgr_->is_bv_ule(term->get_symbol(), &w);
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  // The check runs before the swapped term is built. By then a fixed argument has been replaced by
  // its reduced form while a free one is still the original term, so the less-than calculator can
  // recognise it again.
  if (!fa && !fb) {
    throw error(NOT_FREE);
  }
  run_swapped_lt<BVUltAdHocCalculator>(mgr_, store_, coder_, mgr_->make_bv_ult_symbol(w), a, b, value);
}

void BVSleAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  mgr_->is_bv_sle(term->get_symbol(), &w);
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  if (!fa && !fb) {
    throw error(NOT_FREE);
  }
  // The signed version differs only in the symbol and the calculator it runs; both must be signed,
  // or the limits at which no value exists would be the wrong ones.
  run_swapped_lt<BVSltAdHocCalculator>(mgr_, store_, coder_, mgr_->make_bv_slt_symbol(w), a, b, value);
}

void BVCompAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // The result of this comparison is itself a bit-vector, 1 for equal, so the width of the
  // arguments has to be read from a child and not from the term.
  const unsigned long w = width_of(mgr_, sort_of(term->get_child(0)));
  const bool e = number_of(mgr_, value) == QNumber(1);
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  if (fa && fb) {
    calculated_value(a, mgr_->make_bv_number(e ? 0 : 1, w));
    calculated_value(b, mgr_->make_bv_number(0, w));
  } else if (fa || fb) {
    const Term_* x = fa ? a : b;
    const Term_* y = fa ? b : a;
    if (e) {
      calculated_value(x, y);
    } else {
      // As for a disequality, y + 1 modulo 2^w is a value that differs from y, whichever side was
      // free.
      const Symbol* bv_add = mgr_->make_bv_add_symbol(w);
      calculated_value(x, fold<termsimpl::BVAddSimpl>(mgr_, bv_add, {y, mgr_->make_bv_number(1, w)}));
    }
  } else {
    throw error(NOT_FREE);
  }
}

void BVConcatAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w1 = 0, w2 = 0;
  mgr_->is_bv_concat(term->get_symbol(), &w1, &w2);
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = is_free(a);
  const bool fb = is_free(b);
  // Both parts must be free, because a fixed part would have to match its share of the value by
  // chance.
  if (!fa || !fb) {
    throw error(NOT_FREE);
  }
  const unsigned long w = w1 + w2;
  // The first argument holds the high w1 bits and the second the low w2 bits. With two parts of
  // width 4 and the value 0xA5, a becomes 0xA and b becomes 0x5.
  calculated_value(a, fold<termsimpl::BVSelectSimpl>(mgr_, mgr_->make_bv_extract_symbol(w - 1, w2, w), {value}));
  calculated_value(b, fold<termsimpl::BVSelectSimpl>(mgr_, mgr_->make_bv_extract_symbol(w2 - 1, 0, w), {value}));
}

void BVSelectAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long msb = 0, lsb = 0, w = 0;
  mgr_->is_bv_extract(term->get_symbol(), &msb, &lsb, &w);
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  const unsigned long k = msb - lsb + 1;
  // The extracted bits take the value, every other bit is 0.
  const Term_* r = mgr_->make_bv_number(number_of(mgr_, value), k);
  // The value is moved into place by appending lsb zeros, then padded above. Extracting bits 5 to
  // 2 of width 8 with value 1011 gives 101100 and then 00101100. Each step is skipped when it
  // would add no bits.
  if (lsb > 0) {
    const Symbol* bv_concat = mgr_->make_bv_concat_symbol(k, lsb);
    r = fold<termsimpl::BVConcatSimpl>(mgr_, bv_concat, {r, mgr_->make_bv_number(0, lsb)});
  }
  if (lsb + k < w) {
    r = fold<termsimpl::BVZextSimpl>(mgr_, mgr_->make_bv_zero_extend_symbol(w - lsb - k, lsb + k), {r});
  }
  calculated_value(a, r);
}

void BVNotAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const unsigned long w = width_of(mgr_, sort_of(value));
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  // Complement is its own inverse, so applying it to the required value gives the argument.
  calculated_value(a, fold<termsimpl::BVNotSimpl>(mgr_, mgr_->make_bv_not_symbol(w), {value}));
}

void BVNegAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  const unsigned long w = width_of(mgr_, sort_of(value));
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  // Negation modulo 2^w undoes itself, also for 0 and 2^(w-1), which are their own negations.
  calculated_value(a, fold<termsimpl::BVNegSimpl>(mgr_, mgr_->make_bv_neg_symbol(w), {value}));
}

void BVRolAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long k = 0, w = 0;
  mgr_->is_bv_rotate_left(term->get_symbol(), &k, &w);
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  // A rotation is undone by the opposite one with the same count. At width 4 and k = 1, the value
  // 0011 gives a = 1001, which rotates left to 0011 again.
  calculated_value(a, fold<termsimpl::BVRorSimpl>(mgr_, mgr_->make_bv_rotate_right_symbol(k, w), {value}));
}

void BVRorAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long k = 0, w = 0;
  mgr_->is_bv_rotate_right(term->get_symbol(), &k, &w);
  const Term_* a = term->get_child(0);
  if (!is_free(a)) {
    throw error(NOT_FREE);
  }
  // The same reasoning with the directions exchanged: rotating the value left by k restores what a
  // right rotation by k moved.
  calculated_value(a, fold<termsimpl::BVRolSimpl>(mgr_, mgr_->make_bv_rotate_left_symbol(k, w), {value}));
}

namespace {

// The members that handle only two free arguments: a := V, b := second.
void both_free_only(AdHocCalculator& calc, TermManager* m, const Term_* term, const Term_* value, int second) {
  // A negative second means that b takes the required value as well; otherwise it is the numeral
  // for b. One fixed argument is an error here, even if a fitting value for the other exists.
  const unsigned long w = width_of(m, sort_of(term));
  const Term_* a = term->get_child(0);
  const Term_* b = term->get_child(1);
  const bool fa = calc.is_free(a);
  const bool fb = calc.is_free(b);
  if (!fa || !fb) {
    throw AdHocCalculator::error(NOT_FREE);
  }
  calc.calculated_value(a, m->make_bv_number(number_of(m, value), w));
  calc.calculated_value(b, second < 0 ? m->make_bv_number(number_of(m, value), w) : m->make_bv_number(second, w));
}

}  // namespace

void BVAndAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // The marker -1 gives both arguments the value V, and V and V is V again; the same holds for or.
  both_free_only(*this, mgr_, term, value, -1);
}
void BVOrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  both_free_only(*this, mgr_, term, value, -1);
}
void BVLslAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // A shift by 0 leaves the first argument unchanged, so it can carry the value directly. This
  // holds for all three shifts.
  both_free_only(*this, mgr_, term, value, 0);
}
void BVLsrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  both_free_only(*this, mgr_, term, value, 0);
}
void BVAsrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  both_free_only(*this, mgr_, term, value, 0);
}
void BVUdivAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  // Dividing by 1 returns the first argument, which therefore takes the required value.
  both_free_only(*this, mgr_, term, value, 1);
}
void BVSdivAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  both_free_only(*this, mgr_, term, value, 1);
}

namespace {

// The free coder never replaces remainders and extensions.
[[noreturn]] void never_free() { throw AdHocCalculator::error(NEVER_FREE); }

}  // namespace

// These four throw without reading their arguments, so unlike the other calculators they leave the
// store untouched when they fail.
void BVUremAdHocCalculator::operator()(const Term_*, const Term_*) { never_free(); }
void BVSremAdHocCalculator::operator()(const Term_*, const Term_*) { never_free(); }
void BVZextAdHocCalculator::operator()(const Term_*, const Term_*) { never_free(); }
void BVSextAdHocCalculator::operator()(const Term_*, const Term_*) { never_free(); }

}  // namespace zolt::adhoccalculator
