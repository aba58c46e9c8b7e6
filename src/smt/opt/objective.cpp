// Objectives of the searches.

#include "smt/opt/objective.h"

namespace zolt::opt {

namespace {

// Builds the value in the given format first and then turns it into an infinity; `negative` picks
// the sign, so true gives minus infinity.
IEEEFloat infinity(const IEEEFloat::format& f, bool negative) {
  IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
  v.self_inf(negative);
  return v;
}

}  // namespace

Objective::~Objective() = default;

LaObjective::~LaObjective() = default;

FpObjective::FpObjective(enum goal g, const Term_* term, const Term_* cost_term, const Term_* definition,
                         const IEEEFloat::format& format, const QNumber& target_bits)
    : Objective(g, term, cost_term, definition),
      format(format),
      lower_limit(infinity(format, true)),
      upper_limit(infinity(format, false)),
      target_bits(target_bits) {}

FpObjective::~FpObjective() = default;

// Stores the facts as given and checks none of them, so the caller must keep them consistent. For
// a signed sort of width 8 the limits are -129 and 128; the target pattern is 127 when maximising
// and 128, the bits of -128, when minimising.
BvObjective::BvObjective(enum goal g, const Term_* term, const Term_* cost_term, const Term_* definition,
                         bool is_signed, uint64_t width, const QNumber& lower_limit, const QNumber& upper_limit,
                         const QNumber& target_bits)
    : Objective(g, term, cost_term, definition),
      is_signed(is_signed),
      width(width),
      lower_limit(lower_limit),
      upper_limit(upper_limit),
      target_bits(target_bits) {}

BvObjective::~BvObjective() = default;

}  // namespace zolt::opt
