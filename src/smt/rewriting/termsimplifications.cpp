// The standard registrations of the term simplifier: the per-operator
// simplifications in their fixed order, then the generated rewrite rules.

#include "smt/rewriting/termsimplifications.h"
#include "smt/rewriting/generatedrules.h"

#include <memory>

namespace zolt {
namespace termsimpl {

namespace {

// Fills a term simplifier with one handler object per operator tag, then with the generated
// rewrite rules. The add helper carries each handler from its unique_ptr into the simplifier, and
// register_standard_simplifications calls it once for each tag it covers. The handlers share no
// state with each other: those that need scratch space or sorts keep them as their own members.
// The generated rules come last and enter through register_normalization instead of
// register_simplification.
template <class F>
void add(StdTermSimplifier* s, SymbolTag::tag tag, std::unique_ptr<F> f) {
  // The pointer is registered while f still owns it and released only afterwards, so an exception
  // thrown by the registration leaves f to delete the handler. After the release nothing here
  // frees it.
  s->register_simplification(tag, f.get());
  f.release();
}

}  // namespace

void register_standard_simplifications(TermManager* m, StdTermSimplifier* s) {
  // The two sorts are fetched once and handed to both EqLeqSimpl objects below.
  const Type* R = m->get_real_type();
  const Type* I = m->get_int_type();
  add(s, SymbolTag::AND, std::make_unique<AndSimpl>());
  add(s, SymbolTag::OR, std::make_unique<OrSimpl>());
  add(s, SymbolTag::NOT, std::make_unique<NotSimpl>());
  add(s, SymbolTag::IFF, std::make_unique<IffSimpl>());
  add(s, SymbolTag::ITE, std::make_unique<TermIteSimpl>());
  // EQ and LEQ use the same class but get one object each, because an EqLeqSimpl keeps the scratch
  // of its linear form in members. GenericEqSimpl is not registered by itself; it is a member of
  // EqLeqSimpl.
  add(s, SymbolTag::EQ, std::make_unique<EqLeqSimpl>(R, I));
  add(s, SymbolTag::PLUS, std::make_unique<PlusSimpl>());
  add(s, SymbolTag::TIMES, std::make_unique<TimesSimpl>());
  add(s, SymbolTag::DIVIDE, std::make_unique<DivideSimpl>());
  add(s, SymbolTag::FLOOR, std::make_unique<FloorSimpl>());
  add(s, SymbolTag::LEQ, std::make_unique<EqLeqSimpl>(R, I));
  add(s, SymbolTag::INT_MOD_CONGR, std::make_unique<IntModCongrSimpl>());
  // The array handlers take the manager because each builds a UfArgArithSimpl of its own, separate
  // from the one registered under UNKNOWN below.
  add(s, SymbolTag::ARRAY_WRITE, std::make_unique<ArrayWriteSimpl>(m));
  add(s, SymbolTag::UNKNOWN, std::make_unique<UfArgArithSimpl>(m));
  add(s, SymbolTag::ARRAY_READ, std::make_unique<ArrayReadSimpl>(m));
  // The bit-vector handlers have no data members, so their results depend only on the manager,
  // symbol and arguments of the call.
  add(s, SymbolTag::BV_CONCAT, std::make_unique<BVConcatSimpl>());
  add(s, SymbolTag::BV_EXTRACT, std::make_unique<BVSelectSimpl>());
  add(s, SymbolTag::BV_NOT, std::make_unique<BVNotSimpl>());
  add(s, SymbolTag::BV_AND, std::make_unique<BVAndSimpl>());
  add(s, SymbolTag::BV_OR, std::make_unique<BVOrSimpl>());
  add(s, SymbolTag::BV_XOR, std::make_unique<BVXorSimpl>());
  add(s, SymbolTag::BV_ULT, std::make_unique<BVUltSimpl>());
  add(s, SymbolTag::BV_SLT, std::make_unique<BVSltSimpl>());
  add(s, SymbolTag::BV_ULE, std::make_unique<BVUleSimpl>());
  add(s, SymbolTag::BV_SLE, std::make_unique<BVSleSimpl>());
  add(s, SymbolTag::BV_COMP, std::make_unique<BVCompSimpl>());
  add(s, SymbolTag::BV_NEG, std::make_unique<BVNegSimpl>());
  add(s, SymbolTag::BV_ADD, std::make_unique<BVAddSimpl>());
  add(s, SymbolTag::BV_SUB, std::make_unique<BVSubSimpl>());
  add(s, SymbolTag::BV_MUL, std::make_unique<BVMulSimpl>());
  add(s, SymbolTag::BV_UDIV, std::make_unique<BVUdivSimpl>());
  add(s, SymbolTag::BV_SDIV, std::make_unique<BVSdivSimpl>());
  add(s, SymbolTag::BV_UREM, std::make_unique<BVUremSimpl>());
  add(s, SymbolTag::BV_SREM, std::make_unique<BVSremSimpl>());
  add(s, SymbolTag::BV_LSHL, std::make_unique<BVLslSimpl>());
  add(s, SymbolTag::BV_LSHR, std::make_unique<BVLsrSimpl>());
  add(s, SymbolTag::BV_ASHR, std::make_unique<BVAsrSimpl>());
  add(s, SymbolTag::BV_ROL, std::make_unique<BVRolSimpl>());
  add(s, SymbolTag::BV_ROR, std::make_unique<BVRorSimpl>());
  add(s, SymbolTag::BV_ZEXT, std::make_unique<BVZextSimpl>());
  add(s, SymbolTag::BV_SEXT, std::make_unique<BVSextSimpl>());
  add(s, SymbolTag::FP_ADD, std::make_unique<FpAddSimpl>());
  add(s, SymbolTag::FP_SUB, std::make_unique<FpSubSimpl>());
  add(s, SymbolTag::FP_MUL, std::make_unique<FpMulSimpl>());
  add(s, SymbolTag::FP_DIV, std::make_unique<FpDivSimpl>());
  add(s, SymbolTag::FP_SQRT, std::make_unique<FpSqrtSimpl>());
  add(s, SymbolTag::FP_NEG, std::make_unique<FpNegSimpl>());
  add(s, SymbolTag::FP_CAST, std::make_unique<FpCastSimpl>());
  add(s, SymbolTag::FP_ROUND_TO_INT, std::make_unique<FpRoundToIntSimpl>());
  add(s, SymbolTag::FP_ABS, std::make_unique<FpAbsSimpl>());
  add(s, SymbolTag::FP_MIN, std::make_unique<FpMinSimpl>());
  add(s, SymbolTag::FP_MAX, std::make_unique<FpMaxSimpl>());
  add(s, SymbolTag::FP_EQ, std::make_unique<FpEqSimpl>());
  add(s, SymbolTag::FP_LT, std::make_unique<FpLtSimpl>());
  add(s, SymbolTag::FP_LE, std::make_unique<FpLeSimpl>());
  // True keeps conversions without an in-range result as terms. For an 8-bit signed target, 200
  // lies above 127 and stays unfolded, where false would fold it to the low bits of 200, which
  // read as -56.
  add(s, SymbolTag::FP_TO_SBV, std::make_unique<FpToSBvSimpl>(true));
  // The unsigned range starts at 0: for 8 bits 255 folds, while 256 and -1 stay as terms.
  add(s, SymbolTag::FP_TO_UBV, std::make_unique<FpToUBvSimpl>(true));
  add(s, SymbolTag::FP_FROM_SBV, std::make_unique<FpFromSBvSimpl>());
  add(s, SymbolTag::FP_FROM_UBV, std::make_unique<FpFromUBvSimpl>());
  add(s, SymbolTag::FP_AS_IEEEBV, std::make_unique<FpAsIEEEBvSimpl>());
  add(s, SymbolTag::FP_FROM_IEEEBV, std::make_unique<FpFromIEEEBvSimpl>());
  add(s, SymbolTag::FP_ISNAN, std::make_unique<FpIsNaNSimpl>());
  add(s, SymbolTag::FP_ISINF, std::make_unique<FpIsInfSimpl>());
  add(s, SymbolTag::FP_ISZERO, std::make_unique<FpIsZeroSimpl>());
  add(s, SymbolTag::FP_ISSUBNORMAL, std::make_unique<FpIsSubnormalSimpl>());
  add(s, SymbolTag::FP_ISNORMAL, std::make_unique<FpIsNormalSimpl>());
  add(s, SymbolTag::FP_ISNEG, std::make_unique<FpIsNegSimpl>());
  add(s, SymbolTag::FP_ISPOS, std::make_unique<FpIsPosSimpl>());
  add(s, SymbolTag::INT_TO_BV, std::make_unique<IntToBvSimpl>());
  add(s, SymbolTag::INT_FROM_SBV, std::make_unique<IntFromSBvSimpl>());
  add(s, SymbolTag::INT_FROM_UBV, std::make_unique<IntFromUBvSimpl>());
  // Powers with numeral exponents from -64 to 64 are expanded into products; others stay as power
  // terms.
  add(s, SymbolTag::POW, std::make_unique<PowSimpl>());
  // The callback captures the pointer s by value, so each rule passed to it goes to this same
  // simplifier.
  register_standard_generated_rules([s](TermNormalizer::norm_fun* r) { s->register_normalization(r); });
}

}  // namespace termsimpl
}  // namespace zolt
