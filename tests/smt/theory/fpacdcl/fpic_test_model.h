// The formats the exhaustive checks of the interval domain run on, and an
// independent model of a format's values: the packed order written down
// from its definition, positions on it, and exact rational values.
#pragma once

#include "smt/terms/utils/ieeefloat.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fpic_test {

using zolt::IEEEFloat;
using Fmt = IEEEFloat::format;
using u128 = unsigned __int128;

// One table for every exhaustive run.
inline const Fmt kSmallFormats[] = {Fmt(2, 2), Fmt(3, 2), Fmt(2, 3), Fmt(4, 3)};

inline std::string format_name(const Fmt& f) {
  // Appended piece by piece: GCC 12 warns wrongly on "E" + std::string.
  std::string s = "E";
  s += std::to_string(f.exp_width);
  s += 'M';
  s += std::to_string(f.mant_width);
  return s;
}

// The pair loops of a format run in shards by first operand (shard k of n
// takes the first operands i with i % n == k), one per 32 values of the
// format: the number-held values allocate on every operation, which is slow
// under the sanitizers.
struct Shard {
  Fmt f;
  size_t index, count;
};

inline std::vector<Shard> sharded_formats() {
  std::vector<Shard> out;
  for (const Fmt& f : kSmallFormats) {
    const size_t values = 2 * ((((size_t(1) << f.exp_width) - 1) << f.mant_width) + 1) + 1;
    const size_t count = (values + 31) / 32;
    for (size_t k = 0; k < count; ++k) {
      out.push_back({f, k, count});
    }
  }
  return out;
}

inline std::string shard_name(const ::testing::TestParamInfo<Shard>& i) {
  return format_name(i.param.f) + "_" + std::to_string(i.param.index);
}

inline IEEEFloat from_pattern(uint64_t bits, Fmt f) {
  mpz_class z;
  mpz_set_ui(z.get_mpz_t(), bits);
  return IEEEFloat::from_bits(zolt::QNumber(z, mpz_class(1)), f);
}

inline uint64_t pattern(const IEEEFloat& x) { return mpz_get_ui(x.get_bits().to_mpq().get_num_mpz_t()); }

// A format whose patterns fit a word (e + m < 64).
struct Layout {
  Fmt f;
  uint64_t sign_bit, inf, nan;

  explicit Layout(Fmt fmt)
      : f(fmt),
        sign_bit(uint64_t(1) << (fmt.exp_width + fmt.mant_width)),
        inf(((uint64_t(1) << fmt.exp_width) - 1) << fmt.mant_width),
        nan(sign_bit | (inf + 1)) {}

  uint64_t mag(uint64_t p) const { return p & ~sign_bit; }
  bool neg(uint64_t p) const { return (p & sign_bit) != 0; }
  bool is_nan(uint64_t p) const { return mag(p) > inf; }
  uint64_t canonical(uint64_t p) const { return is_nan(p) ? nan : p; }

  // Place on the packed line with the two zeros as one point: NaN 0,
  // -infinity 1, ..., both zeros inf + 1, ..., +infinity 2 inf + 1.
  u128 pos(uint64_t p) const {
    p = canonical(p);
    return neg(p) ? u128(inf + 1) - mag(p) : u128(inf + 1) + mag(p);
  }
  // Strictly increasing along the packed order (-0 before +0).
  u128 key(uint64_t p) const { return 2 * pos(p) + (neg(canonical(p)) ? 0 : 1); }
  // The pattern at a place of the line; the zero place gives -0 or +0.
  uint64_t at(u128 place, bool negative_zero) const {
    if (place < u128(inf + 1)) {
      return sign_bit | uint64_t(u128(inf + 1) - place);
    }
    if (place == u128(inf + 1)) {
      return negative_zero ? sign_bit : 0;
    }
    return uint64_t(place - u128(inf + 1));
  }

  // Exact value of a finite pattern.
  mpq_class value(uint64_t p) const {
    const uint64_t m = f.mant_width;
    const uint64_t ef = mag(p) >> m, fr = mag(p) & ((uint64_t(1) << m) - 1);
    const long bias = (1L << (f.exp_width - 1)) - 1;
    mpz_class sig = ef == 0 ? mpz_class(fr) : mpz_class(fr) + (mpz_class(1) << m);
    long ex = (ef == 0 ? 1L : long(ef)) - bias - long(m);
    mpq_class v(sig);
    if (ex >= 0) {
      v *= mpq_class(mpz_class(1) << ex);
    } else {
      v /= mpq_class(mpz_class(1) << -ex);
    }
    return neg(p) ? mpq_class(-v) : v;
  }
};

// Every canonical value of a small format, in the packed order: the NaN,
// then the negatives from -infinity to -0, then +0 to +infinity.
struct SmallModel : Layout {
  std::vector<uint64_t> order;
  std::vector<IEEEFloat> values;  // in the same order

  explicit SmallModel(Fmt fmt) : Layout(fmt) {
    order.push_back(nan);
    for (uint64_t m = inf + 1; m-- > 0;) {
      order.push_back(sign_bit | m);
    }
    for (uint64_t m = 0; m <= inf; ++m) {
      order.push_back(m);
    }
    for (uint64_t p : order) {
      values.push_back(from_pattern(p, f));
    }
  }
};

}  // namespace fpic_test

namespace zolt {
// Readable failures of the table-driven tests.
inline void PrintTo(const IEEEFloat::format& f, std::ostream* out) { *out << fpic_test::format_name(f); }
}  // namespace zolt

namespace fpic_test {
inline void PrintTo(const Shard& s, std::ostream* out) {
  *out << format_name(s.f) << " shard " << s.index << " of " << s.count;
}
}  // namespace fpic_test
