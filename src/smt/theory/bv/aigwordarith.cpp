// The AIG word clausifier's arithmetic circuits: comparison chains, the
// full adder and ripple-carry addition, negation and subtraction, the
// shift-and-add and array multipliers, and the restoring divider with the
// signed operations and the division-by-zero rule. Fixed cells per
// position; the graph's simplification and hashing do the folding.

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/aigwordclausifier.h"

namespace zolt::bv {

namespace {

using Aig = AigManager::Aig;
using AigList = AigWordClausifier::AigList;

// A pool list owned by a circuit until it is handed on: every exit,
// including a termination thrown between stages, returns it to the pool.
class HeldList {
 public:
  HeldList(AigWordClausifier* c, AigList* l) : c_(c), l_(l) {}
  ~HeldList() { reset(nullptr); }
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;

  AigList* get() const { return l_; }
  AigList& operator*() const { return *l_; }
  void reset(AigList* l) {
    if (l_) {
      c_->give_back(l_);
    }
    l_ = l;
  }
  AigList* release() {
    AigList* l = l_;
    l_ = nullptr;
    return l;
  }

 private:
  AigWordClausifier* c_;
  AigList* l_;
};

}  // namespace

// ==== Comparators ====

AigList* AigWordClausifier::word_ult(const AigList* a, const AigList* b) {
  if (logging(3)) {
    log(3) << "wordt ult " << endlog;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " < " << list_str(*b) << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  Aig w = aig_manager_.aig_false();
  for (std::size_t i = 0; i < a->size(); ++i) {
    w = aig_manager_.aig_ite(aig_manager_.aig_iff((*a)[i], (*b)[i]), w, (*b)[i]);
  }
  return new_AigList({w});
}

AigList* AigWordClausifier::word_ule(const AigList* a, const AigList* b) {
  if (logging(3)) {
    log(3) << "word_ule " << endlog;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " <=u " << list_str(*b) << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  Aig w = aig_manager_.aig_true();
  for (std::size_t i = 0; i < a->size(); ++i) {
    w = aig_manager_.aig_ite(aig_manager_.aig_iff((*a)[i], (*b)[i]), w, (*b)[i]);
  }
  return new_AigList({w});
}

void AigWordClausifier::word_ult(const Term_* term) {
  if (logging(3)) {
    log(3) << "word ult " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_ult(&arg_list(term, 0), &arg_list(term, 1)));
}

void AigWordClausifier::word_ule(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ule B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_ule(&arg_list(term, 0), &arg_list(term, 1)));
}

void AigWordClausifier::word_slt(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_slt " << outterm(tm_, term) << endlog;
  }
  word_signed_compare(term, true);
}

void AigWordClausifier::word_sle(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sle " << outterm(tm_, term) << endlog;
  }
  word_signed_compare(term, false);
}

void AigWordClausifier::word_signed_compare(const Term_* term, bool strict) {
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  if (logging(4) && strict) {
    log(4) << list_str(a) << " <s " << list_str(b) << endlog;
  }
  const Aig sa = a.back();
  const Aig sb = b.back();
  // Words of equal sign compare as unsigned words; otherwise the negative
  // one is below.
  AigList* r = strict ? word_ult(&a, &b) : word_ule(&a, &b);
  (*r)[0] = aig_manager_.aig_ite(aig_manager_.aig_iff(sa, sb), (*r)[0], sa);
  add_to_cache(term, r);
}

// ==== Adders ====

void AigWordClausifier::full_adder(Aig& sum, Aig& carry, Aig x, Aig y, Aig cin) {
  if (logging(3)) {
    log(3) << "full adder " << endlog;
  }
  const Aig p = aig_xor(x, y);
  const Aig q = aig_manager_.aig_and(p, cin);
  const Aig g = aig_manager_.aig_and(x, y);
  carry = aig_not(aig_manager_.aig_and(aig_not(g), aig_not(q)));
  sum = aig_xor(p, cin);
}

AigList* AigWordClausifier::word_add(const AigList* a, const AigList* b) {
  if (logging(3)) {
    log(3) << "word_add " << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  AigList* r = take_list(a->size());
  Aig c = aig_manager_.aig_false();
  for (std::size_t i = 0; i < a->size(); ++i) {
    Aig s = 0;
    full_adder(s, c, (*a)[i], (*b)[i], c);
    (*r)[i] = s;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " + " << list_str(*b) << " = " << list_str(*r) << endlog;
  }
  return r;
}

AigList* AigWordClausifier::word_neg(const AigList* a) {
  if (logging(3)) {
    log(3) << "word_neg " << endlog;
  }
  HeldList na(this, take_list(a->size()));
  HeldList one(this, take_list(a->size()));
  for (std::size_t i = 0; i < a->size(); ++i) {
    (*na)[i] = aig_not((*a)[i]);
    (*one)[i] = i == 0 ? aig_manager_.aig_true() : aig_manager_.aig_false();
  }
  return word_add(na.get(), one.get());
}

void AigWordClausifier::word_neg(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_neg B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_neg(&arg_list(term, 0)));
}

void AigWordClausifier::word_add(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_add B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_add(&arg_list(term, 0), &arg_list(term, 1)));
}

void AigWordClausifier::word_sub(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sub " << outterm(tm_, term) << endlog;
  }
  HeldList nb(this, word_neg(&arg_list(term, 1)));
  add_to_cache(term, word_add(&arg_list(term, 0), nb.get()));
}

// ==== Multipliers ====

void AigWordClausifier::word_mul(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_mul " << outterm(tm_, term) << endlog;
  }
  if (tm_->is_number(term->get_child(0)->get_symbol())) {
    word_mul_by_constant(term);
  } else {
    word_mul_generic(term);
  }
}

void AigWordClausifier::word_mul_by_constant(const Term_* term) {
  if (logging(3)) {
    log(3) << "word mul by c " << outterm(tm_, term) << endlog;
  }
  QNumber q;
  tm_->is_number(term->get_child(0)->get_symbol(), &q);
  mpz_class c = q.to_mpq().get_num();
  const AigList& b = arg_list(term, 1);
  const std::size_t n = arg_list(term, 0).size();
  HeldList s(this, take_list(n));
  for (Aig& l : *s) {
    l = aig_manager_.aig_false();
  }
  if (mpz_tstbit(c.get_mpz_t(), 0)) {
    *s = b;
    mpz_clrbit(c.get_mpz_t(), 0);
  }
  while (c > 0) {
    poll();
    const std::size_t k = mpz_scan1(c.get_mpz_t(), 0);
    if (k < n) {
      HeldList h(this, take_list(n));
      for (std::size_t i = 0; i < n; ++i) {
        (*h)[i] = i < k ? aig_manager_.aig_false() : b[i - k];
      }
      s.reset(word_add(s.get(), h.get()));
    }
    // A set bit at or above the width shifts every bit out: it adds 0.
    mpz_clrbit(c.get_mpz_t(), k);
  }
  add_to_cache(term, s.release());
}

void AigWordClausifier::word_mul_generic(const Term_* term) {
  if (logging(3)) {
    log(3) << "word mul generic " << outterm(tm_, term) << endlog;
  }
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  const std::size_t n = a.size();
  HeldList r(this, take_list(n));
  HeldList p(this, take_list(n));
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = aig_manager_.aig_and(a[i], b[0]);
  }
  for (std::size_t j = 1; j < n; ++j) {
    poll();
    for (std::size_t i = 0; i < n; ++i) {
      (*p)[i] = i < j ? aig_manager_.aig_false() : aig_manager_.aig_and(b[j], a[i - j]);
    }
    r.reset(word_add(r.get(), p.get()));
  }
  add_to_cache(term, r.release());
}

// ==== Dividers ====

void AigWordClausifier::word_udiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r) {
  if (logging(3)) {
    log(3) << "word_udiv " << endlog;
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " /u " << list_str(*b) << endlog;
  }
  const std::size_t n = a->size();
  TELD_ASSERT(b->size() == n && q->size() == n && r->size() == n);
  HeldList rem(this, take_list(n));
  for (Aig& l : *rem) {
    l = aig_manager_.aig_false();
  }
  HeldList d(this, take_list(n));
  for (std::size_t i = n; i-- > 0;) {
    poll();
    if (logging(4)) {
      log(4) << "stage = " << i << endlog;
    }
    // The bit shifted out is 0: the remainder so far is below the divisor.
    for (std::size_t j = n - 1; j > 0; --j) {
      (*rem)[j] = (*rem)[j - 1];
    }
    (*rem)[0] = (*a)[i];
    AigList* cmp = word_ule(b, rem.get());
    const Aig m = (*cmp)[0];
    give_back(cmp);
    (*q)[i] = m;
    for (std::size_t j = 0; j < n; ++j) {
      (*d)[j] = aig_manager_.aig_and(m, (*b)[j]);
    }
    HeldList e(this, word_neg(d.get()));
    rem.reset(word_add(rem.get(), e.get()));
  }
  *r = *rem;
}

void AigWordClausifier::word_sdiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r) {
  if (logging(3)) {
    log(3) << "word_sdiv simple " << endlog;
  }
  const std::size_t n = a->size();
  const Aig sa = a->back();
  const Aig sb = b->back();
  {
    HeldList na(this, word_neg(a));
    HeldList nb(this, word_neg(b));
    HeldList ma(this, take_list(n));
    HeldList mb(this, take_list(n));
    for (std::size_t i = 0; i < n; ++i) {
      (*ma)[i] = aig_manager_.aig_ite(sa, (*na)[i], (*a)[i]);
      (*mb)[i] = aig_manager_.aig_ite(sb, (*nb)[i], (*b)[i]);
    }
    word_udiv_simple(ma.get(), mb.get(), q, r);
  }
  // The remainder takes the dividend's sign, the quotient is negative when
  // the signs differ.
  HeldList nr(this, word_neg(r));
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = aig_manager_.aig_ite(sa, (*nr)[i], (*r)[i]);
  }
  HeldList nq(this, word_neg(q));
  const Aig s = aig_xor(sa, sb);
  for (std::size_t i = 0; i < n; ++i) {
    (*q)[i] = aig_manager_.aig_ite(s, (*nq)[i], (*q)[i]);
  }
  if (logging(4)) {
    log(4) << "Final signed quotient = " << list_str(*q) << endlog;
    log(4) << "Final signed remainder = " << list_str(*r) << endlog;
  }
}

void AigWordClausifier::word_div_complete_semantics(const AigList* b, AigList* res) {
  if (bv_config_ == nullptr || bv_config_->div_by_zero_mode != 1) {
    return;
  }
  HeldList zero(this, take_list(b->size()));
  for (Aig& l : *zero) {
    l = aig_manager_.aig_false();
  }
  AigList* eq = word_equal(b, zero.get());
  const Aig z = (*eq)[0];
  give_back(eq);
  for (Aig& bit : *res) {
    bit = aig_manager_.aig_ite(z, fresh_input(), bit);
  }
}

void AigWordClausifier::word_divide(const Term_* term, bool is_signed, bool keep_quotient) {
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  HeldList q(this, take_list(a.size()));
  HeldList r(this, take_list(a.size()));
  if (is_signed) {
    word_sdiv_simple(&a, &b, q.get(), r.get());
  } else {
    word_udiv_simple(&a, &b, q.get(), r.get());
  }
  HeldList& kept = keep_quotient ? q : r;
  word_div_complete_semantics(&b, kept.get());
  add_to_cache(term, kept.release());
}

void AigWordClausifier::word_udiv(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_udiv " << outterm(tm_, term) << endlog;
  }
  word_divide(term, false, true);
}

void AigWordClausifier::word_sdiv(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sdiv B.." << outterm(tm_, term) << endlog;
  }
  word_divide(term, true, true);
}

void AigWordClausifier::word_urem(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_urem " << outterm(tm_, term) << endlog;
  }
  word_divide(term, false, false);
}

void AigWordClausifier::word_srem(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_srem B.." << outterm(tm_, term) << endlog;
  }
  word_divide(term, true, false);
}

}  // namespace zolt::bv
