/*
 * Turns an operator tag into its printable name by indexing a constant table with the tag's
 * numeric value. The table and the enum in the header are tied only by position, so they have to
 * change together.
 */
#include "smt/terms/symboltag.h"

namespace zolt {
namespace SymbolTag {

namespace {

// Entry i names the enumerator whose value is i, counting from UNKNOWN at 0: AND is 3, so its text
// is the fourth. A tag added to the enum needs its text at the same position here, since a gap
// would shift every later name by one without a compile error.
const char* const tag_texts[] = {
    "SymbolTag::UNKNOWN",
    "SymbolTag::TRUE",
    "SymbolTag::FALSE",
    "SymbolTag::AND",
    "SymbolTag::OR",
    "SymbolTag::NOT",
    "SymbolTag::IFF",
    "SymbolTag::PLUS",
    "SymbolTag::TIMES",
    "SymbolTag::DIVIDE",
    "SymbolTag::FLOOR",
    "SymbolTag::LEQ",
    "SymbolTag::EQ",
    "SymbolTag::ITE",
    "SymbolTag::INT_MOD_CONGR",
    "SymbolTag::BV_CONCAT",
    "SymbolTag::BV_EXTRACT",
    "SymbolTag::BV_NOT",
    "SymbolTag::BV_AND",
    "SymbolTag::BV_OR",
    "SymbolTag::BV_XOR",
    "SymbolTag::BV_ULT",
    "SymbolTag::BV_SLT",
    "SymbolTag::BV_ULE",
    "SymbolTag::BV_SLE",
    "SymbolTag::BV_COMP",
    "SymbolTag::BV_NEG",
    "SymbolTag::BV_ADD",
    "SymbolTag::BV_SUB",
    "SymbolTag::BV_MUL",
    "SymbolTag::BV_UDIV",
    "SymbolTag::BV_SDIV",
    "SymbolTag::BV_UREM",
    "SymbolTag::BV_SREM",
    "SymbolTag::BV_LSHL",
    "SymbolTag::BV_LSHR",
    "SymbolTag::BV_ASHR",
    "SymbolTag::BV_ROL",
    "SymbolTag::BV_ROR",
    "SymbolTag::BV_ZEXT",
    "SymbolTag::BV_SEXT",
    "SymbolTag::ARRAY_READ",
    "SymbolTag::ARRAY_WRITE",
    "SymbolTag::ARRAY_CONST",
    "SymbolTag::FP_EQ",
    "SymbolTag::FP_LT",
    "SymbolTag::FP_LE",
    "SymbolTag::FP_NEG",
    "SymbolTag::FP_ADD",
    "SymbolTag::FP_SUB",
    "SymbolTag::FP_MUL",
    "SymbolTag::FP_DIV",
    "SymbolTag::FP_SQRT",
    "SymbolTag::FP_ABS",
    "SymbolTag::FP_MIN",
    "SymbolTag::FP_MAX",
    "SymbolTag::FP_CAST",
    "SymbolTag::FP_ROUND_TO_INT",
    "SymbolTag::FP_FROM_SBV",
    "SymbolTag::FP_FROM_UBV",
    "SymbolTag::FP_TO_SBV",
    "SymbolTag::FP_TO_UBV",
    "SymbolTag::FP_AS_IEEEBV",
    "SymbolTag::FP_ISNAN",
    "SymbolTag::FP_ISINF",
    "SymbolTag::FP_ISZERO",
    "SymbolTag::FP_ISSUBNORMAL",
    "SymbolTag::FP_ISNORMAL",
    "SymbolTag::FP_ISNEG",
    "SymbolTag::FP_ISPOS",
    "SymbolTag::FP_FROM_IEEEBV",
    "SymbolTag::INT_FROM_UBV",
    "SymbolTag::INT_FROM_SBV",
    "SymbolTag::INT_TO_BV",
    "SymbolTag::PI",
    "SymbolTag::EXP",
    "SymbolTag::SIN",
    "SymbolTag::LOG",
    "SymbolTag::POW",
    "SymbolTag::ASIN",
    "SymbolTag::FORALL",
    "SymbolTag::EXISTS",
};

}  // namespace

std::string to_str(tag t) {
  // The cast to unsigned lets one comparison reject both ends: -1 becomes the largest unsigned
  // value and fails the bound just like a tag past EXISTS.
  unsigned v = static_cast<unsigned>(t);
  if (v >= sizeof(tag_texts) / sizeof(tag_texts[0])) {
    // An empty string, not a null pointer, because building a std::string from null is undefined.
    return std::string();
  }
  return tag_texts[v];
}

}  // namespace SymbolTag
}  // namespace zolt
