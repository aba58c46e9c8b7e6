// The floating-point operations of the FP-to-BV encoder. None is encoded
// yet: each refuses its term rather than leave it a free variable, which
// would make the bit-vector formula claim models the operation excludes.

#include "smt/theory/fp/fpbvencoder.h"

#include "smt/terms/termstream.h"

namespace zolt::fp {

namespace {

[[noreturn]] void refuse(TermManager* mgr, const Term_* u) {
  std::ostringstream text;
  text << "no bit-vector encoding of this floating-point operation yet: " << outterm(mgr, u);
  throw FpBvEncoder::error(text.str());
}

}  // namespace

const Term_* FpBvEncoder::encode_fp_equal(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_lt(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_le(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_neg(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_abs(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_add(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_sub(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_mul(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_div(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_sqrt(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_min(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_max(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_cast(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_round_to_int(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_from_sbv(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_from_ubv(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_from_ieeebv(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_isnan(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_isinf(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_iszero(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_issubnormal(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_isnormal(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_isneg(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_ispos(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_to_sbv(const Term_* u) { refuse(src_, u); }
const Term_* FpBvEncoder::encode_to_ubv(const Term_* u) { refuse(src_, u); }

}  // namespace zolt::fp
