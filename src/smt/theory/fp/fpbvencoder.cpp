// The FP-to-BV encoder's frame: construction and the handler table, the
// iterative traversal with its cache and retraction log, leaves, equality,
// the same-manager handlers, the unpacking functions and debug tracking.

#include "smt/theory/fp/fpbvencoder.h"

#include "kit/Assert.h"
#include "smt/terms/termstream.h"

#include <utility>

namespace zolt::fp {

// Rewrites a term bottom-up: get_bv_encoding visits arguments before their parent, dispatch picks
// a handler by symbol tag or else by result sort, and the handler fetches the finished arguments
// from the shared cache through arg. Constraints gather in side_ during one call and go to its
// caller once, so a later cache hit does not repeat them. New cache entries are logged in order,
// which lets retraction undo the newest first. The flag separate_, fixed by the constructor,
// decides whether foreign terms become fresh constants or are rebuilt in place.
FpBvEncoder::error::~error() = default;

FpBvEncoder::FpBvEncoder(TermManager* source, TermManager* target, Configuration::Theory::Fp* config)
    : src_(source), dst_(target), separate_(true), config_(config) {
  init(false);
}

FpBvEncoder::FpBvEncoder(TermManager* mgr, Configuration::Theory::Fp* config)
    : src_(mgr), dst_(mgr), separate_(false), config_(config) {
  init(true);
}

FpBvEncoder::~FpBvEncoder() {
  // Only the logger can be owned; the managers and the configuration are borrowed and not deleted
  // here.
  if (owns_logger_) {
    delete logger_;
  }
}

void FpBvEncoder::set_logger(Logger* logger) {
  if (owns_logger_) {
    delete logger_;
  }
  // The caller keeps ownership of the new logger, so it must outlive its use by the encoder; the
  // destructor will not delete it.
  logger_ = logger;
  owns_logger_ = false;
}

void FpBvEncoder::init(bool full) {
  logger_ = new Logger();
  owns_logger_ = true;
  // reg overwrites, so when a tag is registered twice the later handler wins.
  reg(SymbolTag::EQ, &FpBvEncoder::encode_equality);
  reg(SymbolTag::FP_EQ, &FpBvEncoder::encode_fp_equal);
  reg(SymbolTag::FP_LT, &FpBvEncoder::encode_lt);
  reg(SymbolTag::FP_LE, &FpBvEncoder::encode_le);
  reg(SymbolTag::FP_NEG, &FpBvEncoder::encode_neg);
  reg(SymbolTag::FP_ABS, &FpBvEncoder::encode_abs);
  reg(SymbolTag::FP_ADD, &FpBvEncoder::encode_add);
  reg(SymbolTag::FP_SUB, &FpBvEncoder::encode_sub);
  reg(SymbolTag::FP_MUL, &FpBvEncoder::encode_mul);
  reg(SymbolTag::FP_DIV, &FpBvEncoder::encode_div);
  reg(SymbolTag::FP_SQRT, &FpBvEncoder::encode_sqrt);
  reg(SymbolTag::FP_MIN, &FpBvEncoder::encode_min);
  reg(SymbolTag::FP_MAX, &FpBvEncoder::encode_max);
  reg(SymbolTag::FP_CAST, &FpBvEncoder::encode_cast);
  reg(SymbolTag::FP_ROUND_TO_INT, &FpBvEncoder::encode_round_to_int);
  reg(SymbolTag::FP_FROM_SBV, &FpBvEncoder::encode_from_sbv);
  reg(SymbolTag::FP_FROM_UBV, &FpBvEncoder::encode_from_ubv);
  reg(SymbolTag::FP_FROM_IEEEBV, &FpBvEncoder::encode_from_ieeebv);
  reg(SymbolTag::FP_ISNAN, &FpBvEncoder::encode_isnan);
  reg(SymbolTag::FP_ISINF, &FpBvEncoder::encode_isinf);
  reg(SymbolTag::FP_ISZERO, &FpBvEncoder::encode_iszero);
  reg(SymbolTag::FP_ISSUBNORMAL, &FpBvEncoder::encode_issubnormal);
  reg(SymbolTag::FP_ISNORMAL, &FpBvEncoder::encode_isnormal);
  reg(SymbolTag::FP_ISNEG, &FpBvEncoder::encode_isneg);
  reg(SymbolTag::FP_ISPOS, &FpBvEncoder::encode_ispos);

  zero_ = dst_->make_bv_number(0, 1);
  one_ = dst_->make_bv_number(1, 1);
  // The array order fixes the numbering: nearest-even 0, toward zero 1, +infinity 2, -infinity 3.
  // rounding_number and the rows of enc_select_by_mode index by the same order, so all must change
  // together.
  const Term_* modes[4] = {src_->make_fprounding_even(), src_->make_fprounding_zero(), src_->make_fprounding_plus_inf(),
                           src_->make_fprounding_minus_inf()};
  for (int i = 0; i < 4; ++i) {
    rm_numbers_[i] = dst_->make_bv_number(i, 2);
    rm_sources_[i] = modes[i];
    // Seeding the cache means a constant mode met as an argument is never dispatched and never
    // enters the retraction log.
    cache_[modes[i]] = rm_numbers_[i];
  }

  // With two managers these tags get no handler, and dispatch goes on to choose by the result
  // sort.
  if (full) {
    reg(SymbolTag::FP_TO_SBV, &FpBvEncoder::encode_to_sbv);
    reg(SymbolTag::FP_TO_UBV, &FpBvEncoder::encode_to_ubv);
    // The loops rely on the order of the tag enumeration: a tag with its own handler above that
    // moved into one of these ranges would silently be switched to encode_generic.
    for (int t = SymbolTag::TRUE; t <= SymbolTag::LEQ; ++t) {
      reg(static_cast<SymbolTag::tag>(t), &FpBvEncoder::encode_generic);
    }
    reg(SymbolTag::INT_MOD_CONGR, &FpBvEncoder::encode_generic);
    for (int t = SymbolTag::BV_CONCAT; t <= SymbolTag::BV_SEXT; ++t) {
      reg(static_cast<SymbolTag::tag>(t), &FpBvEncoder::encode_generic);
    }
    reg(SymbolTag::ITE, &FpBvEncoder::encode_term_ite);
    reg(SymbolTag::ARRAY_READ, &FpBvEncoder::encode_array_read);
    reg(SymbolTag::ARRAY_WRITE, &FpBvEncoder::encode_array_write);
    reg(SymbolTag::ARRAY_CONST, &FpBvEncoder::encode_array_const);
    for (SymbolTag::tag t : {SymbolTag::PI, SymbolTag::EXP, SymbolTag::SIN, SymbolTag::LOG, SymbolTag::POW,
                             SymbolTag::ASIN, SymbolTag::FORALL, SymbolTag::EXISTS}) {
      reg(t, &FpBvEncoder::encode_unsupported);
    }
  }
  rm_counter_ = var_counter_ = ite_counter_ = 1;
}

// The significand size s counts the fraction without the hidden bit: single precision is (8, 23),
// and an encoded float takes 1 + e + s = 32 bits.
FpBvEncoder::Format FpBvEncoder::checked_format(std::size_t e, std::size_t s) const {
  // The packing keeps a fraction of at least two bits (its mask has s - 1
  // bits): a narrower format would come out in wrong bits.
  if (e < 2 || s < 2) {
    throw error("floating-point format (" + std::to_string(e) + ", " + std::to_string(s) +
                ") is too narrow for the bit-vector encoding");
  }
  return Format(e, s);
}

FpBvEncoder::Format FpBvEncoder::format_of_sort(const Term_* t) const {
  std::size_t e = 0, s = 0;
  src_->is_fp_type(t->get_symbol()->get_output_type(), &e, &s);
  return checked_format(e, s);
}

const Term_* FpBvEncoder::arg(const Term_* u, std::size_t i) const {
  auto it = cache_.find(u->get_child(i));
  // Holds because the traversal encodes the arguments first. A handler for an opaque leaf must not
  // call this, since the arguments of such a leaf are never visited.
  TELD_ASSERT(it != cache_.end());
  return it->second;
}

const Term_* FpBvEncoder::get_cached(const Term_* t) const {
  auto it = cache_.find(t);
  return it == cache_.end() ? nullptr : it->second;
}

bool FpBvEncoder::get_new_bv_terms(TermList& out) {
  if (new_bv_terms_.empty()) {
    // Nothing new: out keeps its old contents.
    return false;
  }
  out.clear();
  // The swap also empties the internal list, so each recorded copy is reported once, even when
  // several encoding calls ran in between.
  out.swap(new_bv_terms_);
  return true;
}

// Works as a stack: undoing t also undoes whatever was encoded after it, while subterms cached
// before t stay. A forgotten term that is encoded again produces its side constraints again.
void FpBvEncoder::retract_upto(const Term_* t) {
  while (!retraction_log_.empty()) {
    const Term_* u = retraction_log_.back();
    retraction_log_.pop_back();
    cache_.erase(u);
    if (u == t) {
      return;
    }
  }
}

const Term_* FpBvEncoder::get_bv_encoding(const Term_* t, TermList* side) {
  // Clearing at the start also drops whatever a previous call left behind when a handler threw.
  side_.clear();
  ite_names_.clear();
  stack_.clear();
  stack_.push_back(t);
  // The rounding-mode constants stay cached for good.
  const bool constant_mode = t == rm_sources_[0] || t == rm_sources_[1] || t == rm_sources_[2] || t == rm_sources_[3];
  if (!constant_mode) {
    // t is logged before its subterms, so that retracting t removes them too. For an uncached f(a,
    // b) with leaves a and b the log becomes t, b, a, and popping back to t erases all three.
    retraction_log_.push_back(t);
  }
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    // A term can be on the stack more than once: f(a, a) pushes a twice, and the second copy is
    // dropped here after the first was encoded.
    if (cache_.count(u)) {
      stack_.pop_back();
      continue;
    }
    const Symbol* s = u->get_symbol();
    if (s->get_arity() > 0) {
      const SymbolTag::tag tag = src_->get_tag(s);
      // In the separate-manager mode an uninterpreted application and a
      // term if-then-else are opaque leaves: their arguments stay out.
      const bool interpreted = tag != SymbolTag::UNKNOWN && src_->is_interpreted(s);
      const bool args_first = separate_ ? interpreted && tag != SymbolTag::ITE : true;
      if (args_first) {
        bool pushed = false;
        for (const Term_* a : *u) {
          if (!cache_.count(a)) {
            stack_.push_back(a);
            pushed = true;
          }
        }
        // u stays on the stack below its arguments and is looked at again once they are cached.
        if (pushed) {
          continue;
        }
      }
    }
    stack_.pop_back();
    const Term_* e = dispatch(u);
    cache_[u] = e;
    // t already has its record from the start of the call; a second one on top would end a
    // retraction before its subterms were reached.
    if (u != t) {
      retraction_log_.push_back(u);
    }
  }
  const Term_* result = cache_[t];
  // Replaces the previous contents of side rather than appending. When t was already cached, side
  // comes back empty.
  side->swap(side_);
  return result;
}

const Term_* FpBvEncoder::dispatch(const Term_* u) {
  const Symbol* s = u->get_symbol();
  // The tag goes first, since an operator and a plain constant can share a result sort; the sort
  // tests below serve what has no handler.
  auto h = handlers_.find(static_cast<int>(src_->get_tag(s)));
  if (h != handlers_.end()) {
    return (this->*(h->second))(u);
  }
  const Type* type = s->get_output_type();
  if (type == src_->get_fprounding_type()) {
    return encode_rounding(u);
  }
  if (src_->is_bv_type(type)) {
    return encode_bv_constant(u);
  }
  if (type == src_->get_bool_type()) {
    return encode_bool_constant(u);
  }
  // The count test protects the read of component 0, which marks a type as an array.
  if (type->get_num_components() > 0 && type->get_components()[0] == src_->get_array_marker_type()) {
    return encode_array_constant(u);
  }
  if (is_fp_sort(type)) {
    // Besides constants, encode_constant receives applications and, with two managers, term
    // if-then-elses of floating-point sort.
    return src_->is_number(s) ? encode_number(u) : encode_constant(u);
  }
  return encode_unsupported(u);
}

std::string FpBvEncoder::fresh_name(const char* stem, int& counter) {
  // Empties the shared stream before reuse. With stem "fp.f" and counter 1 the name is ".fp.f1";
  // encode_constant and encode_bv_constant share one counter, so the next copy could be ".fp.bv2".
  name_.str(std::string());
  name_ << '.' << stem << counter++;
  return name_.str();
}

// ---- Leaves ----

const Term_* FpBvEncoder::encode_rounding(const Term_* u) {
  const Symbol* s = u->get_symbol();
  if (src_->is_fprounding_even(s)) {
    return rm_numbers_[0];
  }
  if (src_->is_fprounding_zero(s)) {
    return rm_numbers_[1];
  }
  if (src_->is_fprounding_plus_inf(s)) {
    return rm_numbers_[2];
  }
  if (src_->is_fprounding_minus_inf(s)) {
    return rm_numbers_[3];
  }
  // Every 2-bit value is a rounding mode: no side constraint.
  const Type* bv2 = dst_->get_bv_type(2);
  if (separate_) {
    return dst_->make_constant(dst_->make_unique_symbol(fresh_name("fp.r", rm_counter_), bv2));
  }
  // One constant per source term, also after a retraction; the name is
  // declared privately, so a user's constant ".fp.r<id>" stays the user's.
  auto known = rounding_constants_.find(u);
  if (known != rounding_constants_.end()) {
    return known->second;
  }
  name_.str(std::string());
  name_ << ".fp.r" << u->get_id();
  const Term_* c = fresh_symbols_.get_constant(dst_, name_.str(), bv2);
  rounding_constants_[u] = c;
  return c;
}

const Term_* FpBvEncoder::encode_number(const Term_* u) {
  const Format f = format_of_sort(u);
  QNumber bits;
  // The value of a floating-point literal is its IEEE bit pattern read as an unsigned integer, not
  // the number it stands for.
  src_->is_number(u->get_symbol(), &bits);
  // A literal made without type checks may carry any NaN pattern: the
  // encoding admits the canonical one only.
  if (IEEEFloat::from_bits(bits, f).is_nan()) {
    return canonical_nan(f);
  }
  return num(bits, 1 + f.exp_width + f.mant_width);
}

const Term_* FpBvEncoder::canonical_nan(Format f) {
  // Sign 1, exponent all ones, fraction 0...01.
  QNumber bits = BVNumber::pow2(f.exp_width + 1) - 1;
  bits *= BVNumber::pow2(f.mant_width);
  bits += 1;
  return num(bits, 1 + f.exp_width + f.mant_width);
}

void FpBvEncoder::constrain_nan(const Term_* r, Format f) {
  // The NaN test yields a 1-bit vector, hence the comparison with zero_. Without this constraint
  // two NaNs could differ in their bits, and encode_equality would tell them apart.
  const Term_* eq_r = eq(enc_is_nan(r, f), zero_);
  side_.push_back(b_or(eq_r, eq(r, canonical_nan(f))));
}

const Term_* FpBvEncoder::wrap_fp(const Term_* encoded, const Type* sort) {
  std::size_t e = 0, s = 0;
  // Leaves alone what needs no conversion: a value whose expected sort is not floating-point, or
  // one that already has a floating-point sort.
  if (!src_->is_fp_type(sort, &e, &s) || src_->is_fp_type(encoded->get_symbol()->get_output_type())) {
    return encoded;
  }
  return dst_->make_fp_from_ieeebv(e, s, encoded);
}

const Term_* FpBvEncoder::encode_constant(const Term_* u) {
  const Format f = format_of_sort(u);
  const Term_* r = nullptr;
  if (separate_) {
    r = dst_->make_constant(
        dst_->make_unique_symbol(fresh_name("fp.f", var_counter_), dst_->get_bv_type(1 + f.exp_width + f.mant_width)));
  } else if (src_->is_uninterpreted_function(u->get_symbol())) {
    TermList args;
    const Type* ft = u->get_symbol()->get_type();
    for (std::size_t i = 0; i < u->get_arity(); ++i) {
      // The function keeps its declared signature, so encoded arguments go back to floats before
      // the call and the result is read as bits after it. Component i + 1 of the function type is
      // the sort of argument i.
      args.push_back(wrap_fp(arg(u, i), ft->get_component(i + 1)));
    }
    r = dst_->make_fp_as_ieeebv(dst_->make_term(u->get_symbol(), args));
  } else {
    r = dst_->make_fp_as_ieeebv(u);
  }
  // Needed in all three cases, because nothing else limits which NaN pattern the vector r may
  // take.
  constrain_nan(r, f);
  return r;
}

const Term_* FpBvEncoder::encode_bv_constant(const Term_* u) {
  QNumber v;
  std::size_t w = 0;
  src_->is_bv_type(u->get_symbol()->get_output_type(), &w);
  if (src_->is_number(u->get_symbol(), &v)) {
    return num(v, w);
  }
  if (!separate_) {
    return u;
  }
  // The owner ties the copy to the source term through the FP/BV
  // combination.
  new_bv_terms_.push_back(u);
  return dst_->make_constant(dst_->make_unique_symbol(fresh_name("fp.bv", var_counter_), dst_->get_bv_type(w)));
}

const Term_* FpBvEncoder::encode_bool_constant(const Term_* u) { return u; }

const Term_* FpBvEncoder::encode_array_constant(const Term_* u) {
  const Type* t = u->get_symbol()->get_output_type();
  // Component 0 is the array marker that dispatch tested, so component 1 is the index sort.
  if (separate_ && is_fp_sort(t->get_component(1))) {
    throw error("arrays with FP indices not supported");
  }
  return u;
}

const Term_* FpBvEncoder::encode_equality(const Term_* u) {
  // NaN is canonical and the sign of zero is kept: bitwise equality of the
  // encodings is SMT-LIB identity.
  return eq(arg(u, 0), arg(u, 1));
}

const Term_* FpBvEncoder::encode_unsupported(const Term_* u) {
  if (!separate_) {
    return encode_generic(u);
  }
  std::ostringstream text;
  text << "unsupported: " << outterm(src_, u);
  // Thrown as the base class Exception, so a catch clause for error alone does not see it.
  throw Exception(text.str());
}

// ---- Same-manager handlers ----

const Term_* FpBvEncoder::encode_generic(const Term_* u) {
  // A term without arguments, such as true, passes through with an empty list.
  TermList args;
  for (std::size_t i = 0; i < u->get_arity(); ++i) {
    args.push_back(arg(u, i));
  }
  return dst_->make_term(u->get_symbol(), args);
}

const Term_* FpBvEncoder::encode_term_ite(const Term_* u) {
  return dst_->make_term_ite(arg(u, 0), arg(u, 1), arg(u, 2));
}

const Term_* FpBvEncoder::encode_array_read(const Term_* u) {
  const Type* index = nullptr;
  const Type* element = nullptr;
  src_->is_array_read(u->get_symbol(), &index, &element);
  // The array keeps its source sort, so an encoded index is turned back into a float for the read,
  // and a float element is turned into bits for the handlers that use the result.
  const Term_* r = dst_->make_array_read(arg(u, 0), wrap_fp(arg(u, 1), index));
  return is_fp_sort(element) ? dst_->make_fp_as_ieeebv(r) : r;
}

const Term_* FpBvEncoder::encode_array_write(const Term_* u) {
  const Type* index = nullptr;
  const Type* element = nullptr;
  src_->is_array_write(u->get_symbol(), &index, &element);
  // Only index and element are converted; the result is an array and is passed on as it is.
  const Term_* wrap_fp_u = wrap_fp(arg(u, 1), index);
  return dst_->make_array_write(arg(u, 0), wrap_fp_u, wrap_fp(arg(u, 2), element));
}

const Term_* FpBvEncoder::encode_array_const(const Term_* u) {
  const Type* index = nullptr;
  const Type* element = nullptr;
  src_->is_array_const(u->get_symbol(), &index, &element);
  return dst_->make_array_const(u->get_symbol()->get_output_type(), wrap_fp(arg(u, 0), element));
}

// ---- Unpacking ----

std::size_t FpBvEncoder::width(const Term_* t) const {
  unsigned long w = 0;
  dst_->is_bv_type(t->get_symbol()->get_output_type(), &w);
  return w;
}

const Term_* FpBvEncoder::num(const QNumber& v, std::size_t w) {
  QNumber x = v;
  if (x.sign() < 0) {
    // Two's complement in w bits: -3 with w = 4 becomes 13. A value that is not negative is passed
    // on unreduced, so it should fit in w bits.
    x = BVNumber::twos_complement(x, w);
  }
  return dst_->make_bv_number(x, w);
}

const Term_* FpBvEncoder::resize(const Term_* t, std::size_t w, bool is_signed) {
  // For 1010: signed to 6 bits gives 111010, unsigned gives 001010, and narrowing to 2 bits keeps
  // 10 whatever is_signed says.
  const std::size_t n = width(t);
  if (n == w) {
    return t;
  }
  if (n < w) {
    return is_signed ? sext(w - n, t) : zext(w - n, t);
  }
  return extract(w - 1, 0, t);
}

const Term_* FpBvEncoder::enc_get_exponent(const Term_* x, Format f, bool unbias) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  // Layout from the low end: s fraction bits, e exponent bits, then the sign at position e + s.
  const Term_* raw = extract(e + s - 1, s, x);
  if (!unbias) {
    return raw;
  }
  // raw - bias, plus one for a raw exponent of 0: zeros and subnormals get
  // the minimum exponent 1 - bias.
  const Term_* biased = sub(raw, num(f.bias(), e));
  // With e = 3 and bias 3, raw 5 gives 2 and raw 0 gives -3 + 1 = -2. Raw 7, infinity or NaN,
  // gives 4, which wraps to -4 in 3 bits, so those values must be told apart by their flags.
  return add(biased, zext(e - 1, dst_->make_bv_comp(raw, num(0, e))));
}

const Term_* FpBvEncoder::enc_get_mantissa(const Term_* x, Format f, bool hidden) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* frac = extract(s - 1, 0, x);
  if (!hidden) {
    return frac;
  }
  const Term_* raw = extract(e + s - 1, s, x);
  const Term_* bv_not_raw = bv_not(dst_->make_bv_comp(raw, num(0, e)));
  // The hidden bit is 1 for normal numbers only: an all-zero exponent and an all-ones one both
  // give 0. Fraction 0110 becomes 10110 for a normal number and 00110 for a subnormal; the result
  // has s + 1 bits.
  const Term_* h = bv_and(bv_not_raw, bv_not(dst_->make_bv_comp(raw, num(f.max_exponent(), e))));
  return concat(h, frac);
}

const Term_* FpBvEncoder::enc_is_nan(const Term_* x, Format f) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* raw = extract(e + s - 1, s, x);
  const Term_* frac = extract(s - 1, 0, x);
  const Term_* bv_comp_raw = dst_->make_bv_comp(raw, num(f.max_exponent(), e));
  // The result is a 1-bit vector, not a Boolean; enc_bvbool converts it where an atom is needed.
  return bv_and(bv_comp_raw, bv_not(dst_->make_bv_comp(frac, num(0, s))));
}

const Term_* FpBvEncoder::enc_is_inf(const Term_* x, Format f) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* raw = extract(e + s - 1, s, x);
  const Term_* frac = extract(s - 1, 0, x);
  const Term_* bv_comp_raw = dst_->make_bv_comp(raw, num(f.max_exponent(), e));
  // Differs from the NaN test only in the fraction, which must be zero here; the sign is ignored,
  // so both infinities match.
  return bv_and(bv_comp_raw, dst_->make_bv_comp(frac, num(0, s)));
}

const Term_* FpBvEncoder::enc_is_zero(const Term_* x, Format f) {
  const std::size_t n = f.exp_width + f.mant_width;
  // Takes exponent and fraction together and leaves out the sign at position n, so +0 and -0 both
  // count as zero.
  const Term_* extract_n = extract(n - 1, 0, x);
  return dst_->make_bv_comp(extract_n, num(0, n));
}

// Turns a 1-bit vector into a Boolean; flag goes the other way.
const Term_* FpBvEncoder::enc_bvbool(const Term_* b) { return eq(b, one_); }

const Term_* FpBvEncoder::enc_make_ite(const Term_* c, const Term_* t, const Term_* f) {
  if (c->get_symbol()->get_output_type() == dst_->get_bool_type()) {
    // (not c or t) and (c or f): a true c leaves t, a false c leaves f. Both branches must be
    // Boolean as well.
    const Term_* b_or_c = b_or(b_not(c), t);
    return b_and(b_or_c, b_or(c, f));
  }
  const std::size_t w = width(t);
  if (width(c) < w) {
    // The single bit must be copied to every position: zero extension would let a true condition
    // select only the lowest bit of t.
    c = sext(w - width(c), c);
  }
  // The same formula bit by bit. For t = 10 and f = 01, mask 11 gives 10 and 11 = 10, and mask 00
  // gives 11 and 01 = 01.
  const Term_* bv_or_c = bv_or(bv_not(c), t);
  return bv_and(bv_or_c, bv_or(c, f));
}

void FpBvEncoder::debug_track_term(const Term_* x, const char* label) {
  if (!debug_) {
    return;
  }
  const Type* t = x->get_symbol()->get_output_type();
  // The fresh constant is only defined to equal x, so tracking does not restrict the encoding
  // itself.
  const Term_* k = dst_->make_constant(dst_->make_unique_symbol(label, t));
  // This takes effect only during an encoding call, because get_bv_encoding empties side_ when it
  // starts.
  side_.push_back(t == dst_->get_bool_type() ? dst_->make_iff(k, x) : eq(k, x));
}

}  // namespace zolt::fp
