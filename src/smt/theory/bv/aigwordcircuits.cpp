// The AIG word clausifier's circuits of the bitwise operators, shifts,
// rotations, extraction, concatenation and extensions: the words of the
// word clausifier's circuits, built from AIG cells that fold and share
// through the graph's own simplification and hashing.

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/aigwordclausifier.h"

namespace zolt::bv {

namespace {

using Aig = AigManager::Aig;
using AigList = AigWordClausifier::AigList;

// A circuit reading its second operand at the first one's positions would
// read past its end, or ignore bits, for operands of different widths.
void require_same_width(const char* what, const AigList& a, const AigList& b) {
  if (a.size() != b.size()) {
    throw WordClausifierInterface::error(std::string(what) + ": operands of " + std::to_string(a.size()) + " and " +
                                         std::to_string(b.size()) + " bits");
  }
}

// From this stage on a set amount bit moves every bit out of the word.
bool saturating_stage(std::size_t i, std::size_t n, bool earlier) {
  return earlier || i >= 31 || (std::size_t(1) << i) >= n;
}

// The shift amount of a numeral, n for any amount of at least n: false
// when the amount is a term.
bool constant_amount(TermManager* tm, const Term_* amount, std::size_t n, std::size_t* k) {
  QNumber q;
  if (!tm->is_number(amount->get_symbol(), &q)) {
    return false;
  }
  *k = q < QNumber(static_cast<long>(n)) ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : n;
  return true;
}

}  // namespace

AigManager::Aig AigWordClausifier::stage_ite(Aig s, Aig x, Aig r) { return aig_manager_.aig_ite(s, x, r); }

void AigWordClausifier::word_and(AigList& out, const AigList* a, const AigList* b) {
  if (logging(3)) {
    log(3) << "word_and " << endlog;
  }
  require_same_width("word_and", *a, *b);
  out.resize(a->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    out[i] = aig_manager_.aig_and((*a)[i], (*b)[i]);
  }
  if (logging(4)) {
    log(4) << list_str(*a) << " & " << list_str(*b) << " = " << list_str(out) << endlog;
  }
}

AigWordClausifier::AigList* AigWordClausifier::word_sr(const AigList* x, const AigList* s, bool arithmetic) {
  require_same_width("word_sr", *x, *s);
  const std::size_t n = x->size();
  AigList* r = new_AigList(*x);
  const Aig f = arithmetic ? (*x)[n - 1] : aig_manager_.aig_false();
  bool saturated = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Aig c = (*s)[i];
    saturated = saturating_stage(i, n, saturated);
    if (saturated) {
      for (std::size_t j = 0; j < n; ++j) {
        (*r)[j] = stage_ite(c, f, (*r)[j]);
      }
      continue;
    }
    // Going upward, r[j + k] still holds the previous stage's bit.
    const std::size_t k = std::size_t(1) << i;
    for (std::size_t j = 0; j < n; ++j) {
      (*r)[j] = stage_ite(c, j + k < n ? (*r)[j + k] : f, (*r)[j]);
    }
  }
  return r;
}

AigWordClausifier::AigList* AigWordClausifier::word_sl(const AigList* x, const AigList* s) {
  require_same_width("word_sl", *x, *s);
  const std::size_t n = x->size();
  AigList* r = new_AigList(*x);
  const Aig f = aig_manager_.aig_false();
  bool saturated = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Aig c = (*s)[i];
    saturated = saturating_stage(i, n, saturated);
    const std::size_t k = saturated ? 0 : std::size_t(1) << i;
    // Going downward, r[j - k] still holds the previous stage's bit.
    for (std::size_t j = n; j-- > 0;) {
      (*r)[j] = stage_ite(c, !saturated && j >= k ? (*r)[j - k] : f, (*r)[j]);
    }
  }
  return r;
}

AigWordClausifier::AigList* AigWordClausifier::shift_right(const Term_* term, bool arithmetic) {
  const AigList& x = arg_list(term, 0);
  const std::size_t n = x.size();
  const Aig f = arithmetic ? x[n - 1] : aig_manager_.aig_false();
  std::size_t k = 0;
  if (!constant_amount(tm_, term->get_child(1), n, &k)) {
    return word_sr(&x, &arg_list(term, 1), arithmetic);
  }
  AigList* r = take_list(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = k < n && i < n - k ? x[k + i] : f;
  }
  return r;
}

void AigWordClausifier::word_not(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_not " << outterm(tm_, term) << endlog;
  }
  const AigList& a = arg_list(term, 0);
  AigList* r = take_list(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = aig_not(a[i]);
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_and(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_and B.." << outterm(tm_, term) << endlog;
  }
  AigList* r = take_list(0);
  try {
    word_and(*r, &arg_list(term, 0), &arg_list(term, 1));
  } catch (...) {
    give_back(r);
    throw;
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_or(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_or " << outterm(tm_, term) << endlog;
  }
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  require_same_width("word_or", a, b);
  AigList* r = take_list(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = aig_or(a[i], b[i]);
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_xor(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_xor " << outterm(tm_, term) << endlog;
  }
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  require_same_width("word_xor", a, b);
  AigList* r = take_list(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = aig_xor(a[i], b[i]);
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_lsr(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_lsr.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, shift_right(term, false));
}

void AigWordClausifier::word_asr(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_asr " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, shift_right(term, true));
}

void AigWordClausifier::word_lsl(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_lsl" << outterm(tm_, term) << endlog;
  }
  const AigList& x = arg_list(term, 0);
  const std::size_t n = x.size();
  std::size_t k = 0;
  if (!constant_amount(tm_, term->get_child(1), n, &k)) {
    add_to_cache(term, word_sl(&x, &arg_list(term, 1)));
    return;
  }
  AigList* r = take_list(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = i >= k ? x[i - k] : aig_manager_.aig_false();
  }
  add_to_cache(term, r);
}

// A rotation amount of at least the width rotates by the amount modulo the
// width, the meaning of the rotation operators; the term manager passes
// such amounts through as they were written.
void AigWordClausifier::word_rol(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_rol..:" << outterm(tm_, term) << endlog;
  }
  unsigned long k = 0;
  tm_->is_bv_rotate_left(term->get_symbol(), &k);
  const AigList& x = arg_list(term, 0);
  const std::size_t n = x.size();
  const std::size_t shift = k % n;
  AigList* r = take_list(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = x[(i + n - shift) % n];
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_ror(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ror " << outterm(tm_, term) << endlog;
  }
  unsigned long k = 0;
  tm_->is_bv_rotate_right(term->get_symbol(), &k);
  const AigList& x = arg_list(term, 0);
  const std::size_t n = x.size();
  const std::size_t shift = k % n;
  AigList* r = take_list(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = x[(i + shift) % n];
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_sel(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sel " << outterm(tm_, term) << endlog;
  }
  unsigned long msb = 0, lsb = 0;
  tm_->is_bv_extract(term->get_symbol(), &msb, &lsb);
  const AigList& x = arg_list(term, 0);
  TELD_ASSERT(lsb <= msb && msb < x.size());
  AigList* r = take_list(msb - lsb + 1);
  for (unsigned long i = lsb; i <= msb; ++i) {
    (*r)[i - lsb] = x[i];
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_concat(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_concat " << outterm(tm_, term) << endlog;
  }
  const AigList& a = arg_list(term, 0);
  const AigList& b = arg_list(term, 1);
  AigList* r = take_list(a.size() + b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    (*r)[i] = b[i];
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[b.size() + i] = a[i];
  }
  add_to_cache(term, r);
}

void AigWordClausifier::word_zext(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_zext " << outterm(tm_, term) << endlog;
  }
  AigList* r = new_AigList(arg_list(term, 0));
  r->resize(width_of(term), aig_manager_.aig_false());
  add_to_cache(term, r);
}

void AigWordClausifier::word_sext(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sext " << outterm(tm_, term) << endlog;
  }
  const AigList& x = arg_list(term, 0);
  AigList* r = new_AigList(x);
  r->resize(width_of(term), x.back());
  add_to_cache(term, r);
}

}  // namespace zolt::bv
