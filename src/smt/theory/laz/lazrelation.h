// Whether a value, compared with a constraint's bound, satisfies the
// constraint's relation: the test that the integer solver's model checks
// and its internal search share, for plain and delta-rational values.
#ifndef ZOLT_LAZ_LAZRELATION_H
#define ZOLT_LAZ_LAZRELATION_H

#include "smt/theory/la/deltanumber.h"
#include "smt/theory/la/linearterm.h"

namespace zolt::laz {

// c is the sign of (value - bound); a term without relation holds only when
// `none_holds` says so.
inline bool relation_holds(la::LinearTerm::op rel, int c, bool none_holds) {
  switch (rel) {
    case la::LinearTerm::LT:
      return c < 0;
    case la::LinearTerm::LE:
      return c <= 0;
    case la::LinearTerm::EQ:
      return c == 0;
    case la::LinearTerm::NEQ:
      return c != 0;
    case la::LinearTerm::GE:
      return c >= 0;
    case la::LinearTerm::GT:
      return c > 0;
    default:
      return none_holds;
  }
}

inline bool relation_holds(const la::DNumber& value, la::LinearTerm::op rel, const QNumber& bound) {
  return relation_holds(rel, la::cmp(value, la::DNumber(bound)), true);
}

}  // namespace zolt::laz

#endif
