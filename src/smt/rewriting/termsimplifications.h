#ifndef ZOLT_REWRITING_TERMSIMPLIFICATIONS_H
#define ZOLT_REWRITING_TERMSIMPLIFICATIONS_H

// The per-operator simplifications of the standard term simplifier: Boolean
// connectives and if-then-else, arithmetic with its linear normal form,
// equalities and inequalities, arrays, the recognition of values, and the
// folding of bit-vector and floating-point constants.

#include "smt/rewriting/stdtermsimplifier.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace zolt {
namespace termsimpl {

using TermList = StdTermSimplifier::TermList;
using simpl_fun = StdTermSimplifier::simpl_fun;
using CoeffMap = hsh::HashMap<const Term_*, QNumber>;
// The work list of poly_norm: terms with the coefficient they are met with.
using PolyStack = std::vector<std::pair<const Term_*, QNumber>>;

// Fills s with the standard simplifications, in their fixed order.
void register_standard_simplifications(TermManager* m, StdTermSimplifier* s);

// ---------------------------------------------------------------- Boolean

class NotSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class TermIteSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class AndSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class OrSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class IffSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

// ------------------------------------------------------------- arithmetic

class PlusSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class TimesSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class DivideSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FloorSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class IntModCongrSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class PowSimpl : public simpl_fun {
 public:
  // Largest |exponent| expanded into products; past it the power stays.
  static constexpr long EXPANSION_LIMIT = 64;
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

// Linear form of t1 - t2 (of t1 when t2 is null): atoms in id order with
// their coefficients in coeffs, the constant, and whether every atom met had
// sort Int. With integral scaling the listed coefficients become coprime
// integers of unchanged sign, the constant scaled along.
void poly_norm(TermManager* m, const Term_* t1, const Term_* t2, bool integral_scaling, TermList& atoms,
               CoeffMap& coeffs, QNumber& constant, bool& all_int);
// The same with the caller's work list, so that repeated calls allocate
// nothing.
void poly_norm(TermManager* m, const Term_* t1, const Term_* t2, bool integral_scaling, TermList& atoms,
               CoeffMap& coeffs, QNumber& constant, bool& all_int, PolyStack& todo);
// The right-nested sum of the listed atoms times their coefficients, made
// with do_make_term; null for an empty list. scratch holds at least two
// elements, its first two overwritten.
const Term_* poly_to_term(TermManager* m, const TermList& atoms, CoeffMap& coeffs, TermList& scratch);

// ------------------------------------------------------------- equalities

class GenericEqSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class EqLeqSimpl : public simpl_fun {
 public:
  EqLeqSimpl(const Type* real, const Type* integer) : real_(real), int_(integer) {}
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;

 private:
  const Type* real_;
  const Type* int_;
  GenericEqSimpl generic_;
  // Scratch of the linear form, reused between calls: nothing on the
  // arithmetic path builds terms through the hook while it is in use.
  CoeffMap coeffs_;
  TermList atoms_;
  TermList scratch_ = TermList(2);
  PolyStack todo_;
};

// Rewrites every Int or Real argument of an application into its linear
// normal form. Keeps scratch members: one call at a time.
class UfArgArithSimpl : public simpl_fun {
 public:
  explicit UfArgArithSimpl(TermManager* m);
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;

 private:
  const Type* real_;
  const Type* int_;
  CoeffMap coeffs_;
  TermList atoms_;
  TermList scratch_;
  QNumber constant_;
  PolyStack todo_;
};

// ----------------------------------------------------------------- arrays

class ArrayWriteSimpl : public simpl_fun {
 public:
  explicit ArrayWriteSimpl(TermManager* m) : uf_(m) {}
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;

 private:
  UfArgArithSimpl uf_;
};

class ArrayReadSimpl : public simpl_fun {
 public:
  explicit ArrayReadSimpl(TermManager* m) : uf_(m) {}
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;

 private:
  UfArgArithSimpl uf_;
};

// Whether t is a closed term denoting one fixed element of its type;
// abstract admits the manager's abstract constants.
bool is_value(TermManager* m, const Term_* t, bool abstract);

// Equality of two array values: 1 equal, -1 different, 0 unknown.
int eval_array_values(TermManager* m, const Term_* x, const Term_* y);

// ----------------------------------------------------------- bit-vectors
// Each folds an application whose arguments are all constants (for
// IntToBvSimpl, also a conversion pair) and builds the plain term otherwise;
// division and remainder by 0 stay unfolded.

class BVConcatSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSelectSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVNotSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVAndSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVOrSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVXorSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVUltSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSltSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVUleSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSleSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVCompSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVNegSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVAddSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSubSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVMulSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVUdivSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSdivSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVUremSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSremSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVLslSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVLsrSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVAsrSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVRolSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVRorSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVZextSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class BVSextSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class IntToBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class IntFromSBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class IntFromUBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

// -------------------------------------------------------- floating point
// Each folds an application on floating-point constants under a constant
// rounding mode; addition, multiplication and equality that do not fold get
// their operands in id order.

class FpAddSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpSubSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpMulSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpDivSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpSqrtSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpNegSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpCastSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpRoundToIntSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpAbsSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpMinSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpMaxSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpEqSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpLtSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpLeSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

// Conversions to bit-vectors. With in_range_only, an argument whose rounded
// value lies outside the target range (or a NaN or infinity) is not folded;
// without it every constant folds: an out-of-range value to the low bits of
// its rounded integer, NaN and the infinities to 0.
class FpToSBvSimpl : public simpl_fun {
 public:
  explicit FpToSBvSimpl(bool in_range_only = true) : in_range_only(in_range_only) {}
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
  bool in_range_only;
};

class FpToUBvSimpl : public simpl_fun {
 public:
  explicit FpToUBvSimpl(bool in_range_only = true) : in_range_only(in_range_only) {}
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
  bool in_range_only;
};

class FpFromSBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpFromUBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpAsIEEEBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpFromIEEEBvSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsNaNSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsInfSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsZeroSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsSubnormalSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsNormalSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsNegSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

class FpIsPosSimpl : public simpl_fun {
 public:
  const Term_* operator()(TermManager* m, const Symbol* s, TermList& args) override;
};

// The float of format f that the numeral t holds (NaN patterns read as the
// canonical NaN); false, out unchanged, when t is not a numeral.
bool fp_get_number(TermManager* m, const Term_* t, IEEEFloat::format f, IEEEFloat& out);
// a op b (b null for one operand) under the rounding mode rm in format (e, s)
// as a constant; null unless rm is a rounding-mode constant and a (and b) are
// numerals, or op is not an arithmetic operator.
const Term_* fp_eval_bin_op(SymbolTag::tag op, TermManager* m, std::size_t e, std::size_t s, const Term_* rm,
                            const Term_* a, const Term_* b);

}  // namespace termsimpl
}  // namespace zolt

#endif
