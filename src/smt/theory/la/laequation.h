#ifndef ZOLT_LA_LAEQUATION_H
#define ZOLT_LA_LAEQUATION_H

// Linear equations sum(c_i * x_i) + k = 0 over exact rationals: tableau rows
// (with a basic variable of coefficient -1) and linear forms (with a
// constant), entries sorted by variable.

#include "smt/terms/utils/numbers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt::la {

class Equation {
 public:
  struct VarCoeff {
    int32_t var;
    QNumber coeff;
  };
  using const_iterator = std::vector<VarCoeff>::const_iterator;

  // The zero returned for an absent variable.
  static const QNumber& coeff_zero();

  Equation() = default;
  Equation(const Equation& o);
  Equation(Equation&& o) noexcept;
  ~Equation() { free_const(); }
  Equation& operator=(const Equation& o);
  Equation& operator=(Equation&& o) noexcept;

  // this += k * x_v; a coefficient that reaches 0 is removed.
  void add_var(const QNumber& k, int v);
  // The constant += k; a constant that reaches 0 is removed. Not for rows.
  void add_const(const QNumber& k);

  const QNumber& get_coefficient(int v) const;
  std::vector<int> get_variables() const;
  // One entry, with coefficient 1 or -1.
  bool is_simple() const;
  Equation& mult(const QNumber& k);
  Equation* new_copy() const { return new Equation(*this); }

  // Pivot of a row: v (which must occur) becomes the basic variable with
  // coefficient -1, the other entries are divided by -c(v).
  void change_basic_var(int v);
  int guess_basic_var(int prev);

  // this + c * eq, c being this equation's coefficient of v; eq is the row
  // of v (coefficient -1). Variables that cancel are appended to touched.
  Equation& substitute_var(int v, const Equation& eq, std::vector<int>* touched, std::vector<VarCoeff>& scratch);
  Equation& substitute_var(int v, const Equation& eq, std::vector<int>* touched);

  std::string to_str(bool with_basic) const;

  bool has_const() const { return (const_or_basic & 1u) != 0; }
  // The constant, 0 when there is none.
  const QNumber& get_const() const { return has_const() ? *const_ptr() : coeff_zero(); }
  // The basic variable, -1 when there is none.
  int get_basic_var() const {
    return has_const() ? -1 : static_cast<int>(static_cast<intptr_t>(const_or_basic) / 2 - 1);
  }
  std::size_t size() const { return coeffs.size(); }
  bool empty() const { return coeffs.empty(); }
  const_iterator begin() const { return coeffs.begin(); }
  const_iterator end() const { return coeffs.end(); }
  const std::vector<VarCoeff>& get_coeffs() const { return coeffs; }

 protected:
  // Open to the integer solver's equations, which keep zero entries and
  // constants in place.
  QNumber* const_ptr() const { return reinterpret_cast<QNumber*>(const_or_basic & ~uintptr_t(1)); }
  void free_const();
  std::vector<VarCoeff>::iterator find(int v);
  std::vector<VarCoeff>::const_iterator find(int v) const;

  // Bit 0 set: the address of the owned constant. Clear: 2 * basic + 2, or
  // 0 for neither.
  uintptr_t const_or_basic = 0;
  std::vector<VarCoeff> coeffs;
};

static_assert(sizeof(uintptr_t) == 8 && alignof(QNumber) >= 2, "bit 0 of a constant's address is free for the tag");

}  // namespace zolt::la

#endif
