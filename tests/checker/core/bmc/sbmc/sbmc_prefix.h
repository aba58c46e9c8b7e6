// Bounded evaluation of the harness's LTL formulas on a finite prefix of a
// run, for the SBMC harness tests that judge loop-free counterexamples.
#ifndef TELD_TESTS_CHECKER_CORE_BMC_SBMC_SBMC_PREFIX_H
#define TELD_TESTS_CHECKER_CORE_BMC_SBMC_SBMC_PREFIX_H

#include <gtest/gtest.h>

#include <vector>

#include "checker/core/mc/harness_fixture.h"

// The value of f at position i of a finite prefix, reading what lies
// beyond it optimistically (opt: some extension may satisfy f) or
// pessimistically (every extension satisfies f).
inline bool sbmc_prefix_value(const harness::Model& m, const harness::FormulaPtr& f, const std::vector<int>& w,
                              size_t i, bool opt) {
  auto ev = [&](const harness::FormulaPtr& g, size_t j, bool o) { return sbmc_prefix_value(m, g, w, j, o); };
  const size_t n = w.size();
  switch (f->op) {
    case harness::kAtom:
      return f->atom.holds(m.state_of(w[i]));
    case harness::kNot:
      return !ev(f->a, i, !opt);
    case harness::kAnd:
      return ev(f->a, i, opt) && ev(f->b, i, opt);
    case harness::kOr:
      return ev(f->a, i, opt) || ev(f->b, i, opt);
    case harness::kImplies:
      return !ev(f->a, i, !opt) || ev(f->b, i, opt);
    case harness::kIff:
      return (ev(f->a, i, opt) && ev(f->b, i, opt)) || (!ev(f->a, i, !opt) && !ev(f->b, i, !opt));
    case harness::kX:
      return i + 1 < n ? ev(f->a, i + 1, opt) : opt;
    case harness::kG: {
      for (size_t j = i; j < n; ++j) {
        if (!ev(f->a, j, opt)) return false;
      }
      return opt;
    }
    case harness::kF: {
      for (size_t j = i; j < n; ++j) {
        if (ev(f->a, j, opt)) return true;
      }
      return opt;
    }
    case harness::kU: {
      for (size_t j = i; j < n; ++j) {
        if (ev(f->b, j, opt)) return true;
        if (!ev(f->a, j, opt)) return false;
      }
      return opt;
    }
    case harness::kY:
      return i > 0 && ev(f->a, i - 1, opt);
    case harness::kZ:
      return i == 0 || ev(f->a, i - 1, opt);
    case harness::kH: {
      for (size_t j = 0; j <= i; ++j) {
        if (!ev(f->a, j, opt)) return false;
      }
      return true;
    }
    case harness::kO: {
      for (size_t j = 0; j <= i; ++j) {
        if (ev(f->a, j, opt)) return true;
      }
      return false;
    }
    case harness::kS: {
      for (size_t j = i + 1; j-- > 0;) {
        if (ev(f->b, j, opt)) return true;
        if (!ev(f->a, j, opt)) return false;
      }
      return false;
    }
    default:
      ADD_FAILURE() << "operator " << f->op;
      return false;
  }
}

#endif
