#ifndef ZOLT_FP_FPBVENCODER_H
#define ZOLT_FP_FPBVENCODER_H

// The FP-to-BV encoder: every floating-point term becomes the bit-vector of
// its IEEE interchange pattern (sign, biased exponent, fraction, with one
// canonical NaN), every rounding mode a 2-bit vector, every floating-point
// atom a Boolean over those vectors. Fresh constants that the encoding
// introduces come with side constraints, handed back with each encoding.
// The bit-blasting solvers build it over the main manager (source) and a
// private manager with a constant-folding simplifier (target).

#include "smt/terms/utils/configuration.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/terms/utils/ieeefloat.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::fp {

class FpBvEncoder {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  enum FpComp { FP_LT = 0, FP_LE = 1, FP_EQ = 2 };

  using TermList = std::vector<const Term_*>;
  using Format = IEEEFloat::format;
  using Handler = const Term_* (FpBvEncoder::*)(const Term_*);

  // Separate managers: the solvers' form.
  FpBvEncoder(TermManager* source, TermManager* target, Configuration::Theory::Fp* config);
  // One manager in both roles: every operator is rebuilt over encoded
  // arguments, and floats are read through their IEEE bits.
  FpBvEncoder(TermManager* mgr, Configuration::Theory::Fp* config);
  ~FpBvEncoder();
  FpBvEncoder(const FpBvEncoder&) = delete;
  FpBvEncoder& operator=(const FpBvEncoder&) = delete;

  // The encoding of t; side receives the constraints this call created.
  const Term_* get_bv_encoding(const Term_* t, TermList* side);
  const Term_* get_cached(const Term_* t) const;
  // Forgets the encodings recorded since the newest record of t, t's
  // included; every record when t has none.
  void retract_upto(const Term_* t);
  // The source bit-vector terms that got fresh copies since the last call.
  bool get_new_bv_terms(TermList& out);

  void set_logger(Logger* logger);
  void set_termination_test(const TerminationTest* test) { termination_test_ = test; }
  const TerminationTest* get_termination_test() const { return termination_test_; }
  void set_debug_flag(bool on) { debug_ = on; }
  // With the debug flag, a constant named label equal to x, so that a model
  // of the encoding shows the intermediate term.
  void debug_track_term(const Term_* x, const char* label);

  TermManager* get_target_manager() const { return dst_; }
  // The target number of a rounding mode (0 to 3).
  const Term_* rounding_number(IEEEFloat::rounding_mode rm) const { return rm_numbers_[rm]; }

  // ---- Unpacking an encoded float x of format f ----
  const Term_* enc_get_exponent(const Term_* x, Format f, bool unbias);
  const Term_* enc_get_mantissa(const Term_* x, Format f, bool hidden);
  const Term_* enc_is_nan(const Term_* x, Format f);
  const Term_* enc_is_inf(const Term_* x, Format f);
  const Term_* enc_is_zero(const Term_* x, Format f);
  const Term_* enc_bvbool(const Term_* b);
  // Selection without a term if-then-else: Boolean c over Booleans, or a
  // vector mask c (all ones or all zeros; a 1-bit c is sign-extended).
  const Term_* enc_make_ite(const Term_* c, const Term_* t, const Term_* f);

  // ---- Rounding pipeline ----
  // A term equal to t when c holds, f otherwise; a remaining term
  // if-then-else is named by a fresh constant with two side constraints.
  const Term_* enc_make_term_ite(const Term_* c, const Term_* t, const Term_* f);
  // The first value whose condition holds (the last condition is true).
  const Term_* enc_make_term_cond(const TermList& conds, const TermList& values);
  // The value of the rounding mode's row (nearest-even, toward zero, toward
  // +infinity, toward -infinity): that row alone for a constant mode.
  const Term_* enc_select_by_mode(const Term_* rm, const Term_* const rows[4]);
  void enc_normalization_shift(Format f, const Term_*& exp, const Term_*& mant, std::size_t limit, bool extend);
  void enc_normalization_shift_const(Format f, const Term_*& exp, const Term_*& mant, std::size_t limit);
  void enc_normalization_shift_linear(Format f, const Term_*& exp, const Term_*& mant, std::size_t limit);
  void enc_normalization_shift_log(Format f, const Term_*& exp, const Term_*& mant);
  void enc_denormalization_shift(Format f, const Term_*& exp, const Term_*& mant);
  void enc_round_mantissa(const Term_* rm, Format f, const Term_* sign, const Term_*& exp, const Term_*& mant,
                          const Term_*& corr, bool extend);
  void enc_round_exponent(Format f, const Term_* nan, const Term_* mant, const Term_*& exp, const Term_*& inf,
                          const Term_*& corr);
  // The encoded float of the intermediate (nan, inf, sign, exp, mant):
  // exp is the unbiased exponent of mant's top bit, two's complement.
  const Term_* enc_do_rounding(const Term_* rm, Format f, const Term_* nan, const Term_* inf, const Term_* sign,
                               const Term_* exp, const Term_* mant, std::size_t limit, bool extend);
  const Term_* enc_pack_and_bias(Format f, const Term_* nan, const Term_* inf, const Term_* sign, const Term_* exp,
                                 const Term_* mant, const Term_* corr);

  // ---- Bit-vector building blocks in the target manager ----
  std::size_t width(const Term_* t) const;
  const Term_* num(const QNumber& v, std::size_t w);
  const Term_* num(long v, std::size_t w) { return num(QNumber(v), w); }
  const Term_* extract(std::size_t hi, std::size_t lo, const Term_* t) { return dst_->make_bv_extract(hi, lo, t); }
  const Term_* bit(const Term_* t, std::size_t i) { return extract(i, i, t); }
  const Term_* concat(const Term_* hi, const Term_* lo) { return dst_->make_bv_concat(hi, lo); }
  const Term_* zext(std::size_t k, const Term_* t) { return k == 0 ? t : dst_->make_bv_zero_extend(k, t); }
  const Term_* sext(std::size_t k, const Term_* t) { return k == 0 ? t : dst_->make_bv_sign_extend(k, t); }
  // t resized to w bits: zero- or sign-extended, or its low bits.
  const Term_* resize(const Term_* t, std::size_t w, bool is_signed);
  // k zero bits below t.
  const Term_* pad_low(const Term_* t, std::size_t k) { return k == 0 ? t : concat(t, num(0, k)); }
  // 1-bit flags.
  const Term_* flag(const Term_* b) { return enc_make_term_ite(b, one_, zero_); }
  const Term_* bv_and(const Term_* a, const Term_* b) { return dst_->make_bv_and(a, b); }
  const Term_* bv_or(const Term_* a, const Term_* b) { return dst_->make_bv_or(a, b); }
  const Term_* bv_xor(const Term_* a, const Term_* b) { return dst_->make_bv_xor(a, b); }
  const Term_* bv_not(const Term_* a) { return dst_->make_bv_not(a); }
  const Term_* add(const Term_* a, const Term_* b) { return dst_->make_bv_add(a, b); }
  const Term_* sub(const Term_* a, const Term_* b) { return dst_->make_bv_sub(a, b); }
  const Term_* eq(const Term_* a, const Term_* b) { return dst_->make_equal(a, b); }
  const Term_* is_zero_vec(const Term_* t) { return eq(t, num(0, width(t))); }
  const Term_* b_and(const Term_* a, const Term_* b) { return dst_->make_and(a, b); }
  const Term_* b_or(const Term_* a, const Term_* b) { return dst_->make_or(a, b); }
  const Term_* b_not(const Term_* a) { return dst_->make_not(a); }

 private:
  void init(bool full);
  void reg(SymbolTag::tag tag, Handler h) { handlers_[static_cast<int>(tag)] = h; }
  // Refuses a format the encoding cannot hold.
  Format checked_format(std::size_t e, std::size_t s) const;
  Format format_of_sort(const Term_* t) const;
  const Term_* arg(const Term_* u, std::size_t i) const;
  const Term_* dispatch(const Term_* u);
  std::string fresh_name(const char* stem, int& counter);
  // The constant naming a term if-then-else r within this encoding call;
  // fresh tells that it was made now.
  const Term_* ite_name(const Term_* r, bool& fresh);
  const Term_* canonical_nan(Format f);
  // The side constraint that an encoded float holds the canonical NaN or
  // no NaN at all.
  void constrain_nan(const Term_* r, Format f);
  const Term_* wrap_fp(const Term_* encoded, const Type* sort);
  bool is_fp_sort(const Type* t) const { return src_->is_fp_type(t); }

  // Leaves and equality.
  const Term_* encode_rounding(const Term_* u);
  const Term_* encode_number(const Term_* u);
  const Term_* encode_constant(const Term_* u);
  const Term_* encode_bv_constant(const Term_* u);
  const Term_* encode_bool_constant(const Term_* u);
  const Term_* encode_array_constant(const Term_* u);
  const Term_* encode_equality(const Term_* u);
  const Term_* encode_unsupported(const Term_* u);
  // Same-manager handlers.
  const Term_* encode_generic(const Term_* u);
  const Term_* encode_term_ite(const Term_* u);
  const Term_* encode_array_read(const Term_* u);
  const Term_* encode_array_write(const Term_* u);
  const Term_* encode_array_const(const Term_* u);

  // Operations.
  const Term_* encode_fp_equal(const Term_* u);
  const Term_* encode_lt(const Term_* u);
  const Term_* encode_le(const Term_* u);
  const Term_* encode_neg(const Term_* u);
  const Term_* encode_abs(const Term_* u);
  const Term_* encode_add(const Term_* u);
  const Term_* encode_sub(const Term_* u);
  const Term_* encode_mul(const Term_* u);
  const Term_* encode_div(const Term_* u);
  const Term_* encode_sqrt(const Term_* u);
  const Term_* encode_min(const Term_* u);
  const Term_* encode_max(const Term_* u);
  const Term_* encode_cast(const Term_* u);
  const Term_* encode_round_to_int(const Term_* u);
  const Term_* encode_from_sbv(const Term_* u);
  const Term_* encode_from_ubv(const Term_* u);
  const Term_* encode_from_ieeebv(const Term_* u);
  const Term_* encode_isnan(const Term_* u);
  const Term_* encode_isinf(const Term_* u);
  const Term_* encode_iszero(const Term_* u);
  const Term_* encode_issubnormal(const Term_* u);
  const Term_* encode_isnormal(const Term_* u);
  const Term_* encode_isneg(const Term_* u);
  const Term_* encode_ispos(const Term_* u);
  const Term_* encode_to_sbv(const Term_* u);
  const Term_* encode_to_ubv(const Term_* u);
  // Shared by the handlers above.
  const Term_* enc_add_sub(const Term_* u, bool is_sub);
  // The sign flag of an exactly zero sum.
  const Term_* enc_add_sub_res_zero_sign(const Term_* rm, Format f, bool is_sub, const Term_* x, const Term_* y);
  const Term_* enc_from_bv(const Term_* u, bool is_signed);
  const Term_* enc_to_bv(const Term_* u, bool is_signed);
  const Term_* enc_fp_comparison(const Term_* u, FpComp kind);
  // The comparison of two encoded floats, a Boolean.
  const Term_* enc_compare(const Term_* x, const Term_* y, Format f, FpComp kind);
  const Term_* enc_min_max(const Term_* u, bool is_min);

  TermManager* src_;
  TermManager* dst_;
  bool separate_;
  Logger* logger_ = nullptr;
  bool owns_logger_ = true;
  bool debug_ = false;
  const TerminationTest* termination_test_ = nullptr;
  Configuration::Theory::Fp* config_;
  hsh::HashMap<int, Handler> handlers_;
  const Term_* rm_numbers_[4] = {nullptr, nullptr, nullptr, nullptr};
  const Term_* rm_sources_[4] = {nullptr, nullptr, nullptr, nullptr};
  const Term_* zero_ = nullptr;  // the 1-bit vectors 0 and 1
  const Term_* one_ = nullptr;
  hsh::HashMap<const Term_*, const Term_*> cache_;

 protected:
  // The side constraints of the current encoding call.
  TermList side_;

 private:
  hsh::HashMap<const Term_*, const Term_*> ite_names_;
  TermList stack_;
  TermList retraction_log_;
  std::ostringstream name_;
  int rm_counter_ = 1;
  int var_counter_ = 1;
  int ite_counter_ = 1;
  TermList new_bv_terms_;
  TermList args_;
  // Same-manager mode: the rounding-mode constant of each source term,
  // declared through the private path so that a user's constant of the
  // same name is never taken for it.
  FreshSymbols fresh_symbols_;
  hsh::HashMap<const Term_*, const Term_*> rounding_constants_;
};

}  // namespace zolt::fp

#endif
