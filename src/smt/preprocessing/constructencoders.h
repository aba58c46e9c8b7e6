#ifndef ZOLT_PREPROCESSING_CONSTRUCTENCODERS_H
#define ZOLT_PREPROCESSING_CONSTRUCTENCODERS_H

// The encoders of the constructs other than the term if-then-else: floor,
// integer congruences, products with if-then-else factors and their signs,
// division, logarithm, arcsine, power, integer/bit-vector conversions,
// bit-vector division, floating-point minimum/maximum and floating-point to
// bit-vector conversion.

#include "smt/preprocessing/constraintencoder.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zolt {

using EncSide = std::vector<const Term_*>;
using EncAdded = hsh::HashSet<const Term_*>;

// t = floor(x): t <= x and not (t + 1 <= x).
class FloorEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::FLOOR; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
};

// t = (a = b mod k) through fresh integers x, y with a = b + k*x when t holds
// and a = y + (b + k*x), 1 <= y <= k - 1 when it does not.
class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_MOD_CONGR; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  QNumber modulus_;
  FreshSymbols fresh_;
};

class TimesIteEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
  // The numerals at the leaves of an if-then-else tree with the conditions
  // of their paths; false when a leaf is not a numeral or the tree shares a
  // subterm.
  bool collect_terminals(TermManager* mgr, const Term_* ite, std::vector<const Term_*>& conditions,
                         std::vector<const Term_*>& leaves);
  void add_axioms(TermManager* mgr, const Term_* t, const Term_* other, const std::vector<const Term_*>& conditions,
                  const std::vector<const Term_*>& leaves, EncSide& side);
};

// The signs of a product of two non-numerals.
class TimesZeroLineEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
};

class DivideEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit DivideEncoder(bool na_div_by_zero_uf) : uf_(na_div_by_zero_uf) {}
  SymbolTag::tag get_tag() const override { return SymbolTag::DIVIDE; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  const Symbol* div_ = nullptr;
  bool uf_;
  FreshSymbols fresh_;
};

class LogEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::LOG; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
  // (x <= 0) or (exp(t) = x) for t = log(x).
  static const Term_* constraint(TermManager* mgr, const Term_* t);
};

class ASinEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::ASIN; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
};

class PowEncoder : public ConstraintEncoder::enc_fun {
 public:
  // The largest a for which pow(b, 1/a) is encoded as the a-th root, by a
  // product of a factors; higher roots take the general form.
  static constexpr int max_root_degree = 64;

  SymbolTag::tag get_tag() const override { return SymbolTag::POW; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  IntModCongrEncoder congruence_;
};

class IntToBvEncoder : public ConstraintEncoder::enc_fun {
 public:
  SymbolTag::tag get_tag() const override { return SymbolTag::INT_TO_BV; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  FreshSymbols fresh_;
};

class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit IntFromBvEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  SymbolTag::tag tag_;
};

class BvDivEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit BvDivEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
  const Symbol* get_uf_div(TermManager* mgr, unsigned long width);

 private:
  SymbolTag::tag tag_;
  hsh::HashMap<unsigned long, const Symbol*> ufs_;
  FreshSymbols fresh_;
};

class FpToBvEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit FpToBvEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;

 private:
  SymbolTag::tag tag_;
  FreshSymbols fresh_;
};

class FpMinMaxEncoder : public ConstraintEncoder::enc_fun {
 public:
  explicit FpMinMaxEncoder(SymbolTag::tag tag) : tag_(tag) {}
  SymbolTag::tag get_tag() const override { return tag_; }
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) override;
  const Symbol* get_uf_minmax(TermManager* mgr, std::size_t exp_width, std::size_t mant_width);

 private:
  SymbolTag::tag tag_;
  hsh::HashMap<uint64_t, const Symbol*> ufs_;
  FreshSymbols fresh_;
};

}  // namespace zolt

#endif
