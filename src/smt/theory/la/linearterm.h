#ifndef ZOLT_LA_LINEARTERM_H
#define ZOLT_LA_LINEARTERM_H

// The normal form of an arithmetic atom, sum(c_i * x_i) op k, or of an
// arithmetic term, sum(c_i * x_i) - k with the relation NONE.

#include "smt/theory/la/laequation.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/numbers.h"

#include <iosfwd>
#include <string>

namespace zolt::la {

class LinearTerm {
 public:
  enum op : int32_t { NONE = -1, LT = 0, LE = 1, EQ = 2, NEQ = 3, GE = 4, GT = 5 };

  const Term_* term = nullptr;
  bool negated = false;
  op relation = NONE;
  Equation lhs;
  QNumber rhs;

  // Decide a linear term without variables; both false for NONE.
  bool is_true() const;
  bool is_false() const;
  // One entry with coefficient +-1, or two with coefficients 1 and -1.
  bool is_dl() const;

  // The relation of the negation, and the relation with the sides swapped.
  static op invert_op(op o);
  static op flip_op(op o);

  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& os, const LinearTerm& t);

}  // namespace zolt::la

#endif
