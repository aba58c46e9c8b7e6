// The watch index: which terms a constraint is registered under.

#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdepmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zolt;
using namespace zolt::fp;

namespace {

// Each test starts with a fresh index and reads its map directly, so counts and key totals depend
// on that test's registrations alone.
class ConstraintDepTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  // Gives the number of times c is listed under t, so a double registration shows as 2. Looking up
  // with find leaves absent terms out of the map, which keeps the later size checks exact.
  size_t count(const Term_* t, const FpConstraint* c) const {
    auto it = deps.deps.find(t);
    return it == deps.deps.end() ? 0 : size_t(std::count(it->second.begin(), it->second.end(), c));
  }

  // Members initialise in declaration order: the manager must precede the domain, the index and
  // the terms, and ft must precede the four variables built from it.
  TermManager m;
  FpIntervalDomain dom{&m};
  FpIntervalConstraintDepManager deps{&m, dom};
  const Type* ft = m.get_fp_type(8, 23);
  const Term_* x = var("x", ft);
  const Term_* y = var("y", ft);
  const Term_* z = var("z", ft);
  const Term_* w = var("w", ft);
};

TEST_F(ConstraintDepTest, LiteralRegistersUnderTrackedTermsOnly) {
  const Term_* r = var("r", m.get_fprounding_type());
  const Term_* c = var("c", m.get_bool_type());
  const Term_* ite = m.make_term_ite(c, y, z);
  const Term_* sum = m.make_fp_add(r, x, ite);
  // The literal is negated, yet its terms are still registered.
  FpTLitConstraint lit(mk_tlit(m.make_fp_lt(sum, w), true));
  deps.register_constraint(&lit);
  for (const Term_* t : {r, x, ite, w}) EXPECT_EQ(count(t, &lit), 1u) << t->to_str();
  for (const Term_* t : {c, y, z, sum}) EXPECT_EQ(count(t, &lit), 0u) << t->to_str();
  // Four keys in total also rules out an entry for the comparison atom itself.
  EXPECT_EQ(deps.deps.size(), 4u);

  // A term met twice registers once; a function application as a whole;
  // numerals and rounding constants are tracked as well.
  const Term_* fy = m.make_term(m.make_symbol("f", m.get_function_type({ft}, ft)), {y});
  const Term_* one = m.make_fp_bits_number(QNumber(0x3F800000, 1), 8, 23);
  const Term_* rne = m.make_fprounding_even();
  FpTLitConstraint lit2(mk_tlit(m.make_fp_le(m.make_fp_add(rne, x, x), m.make_fp_add(rne, fy, one))));
  deps.register_constraint(&lit2);
  for (const Term_* t : {x, fy, one, rne}) EXPECT_EQ(count(t, &lit2), 1u) << t->to_str();
  EXPECT_EQ(count(y, &lit2), 0u);
  // Registration accumulates: x now lists both literals, in order.
  EXPECT_EQ(deps.deps.find(x)->second, (std::vector<const FpConstraint*>{&lit, &lit2}));
}

TEST_F(ConstraintDepTest, BoundsRegisterOncePerElement) {
  const IEEEFloat one = IEEEFloat::from_number(QNumber(1), IEEEFloat::format(8, 23), IEEEFloat::ROUND_EVEN);
  // The caller owns the constraint that get_constraint returns.
  std::unique_ptr<FpBoundsConstraint> b(dom.get_constraint(
      {dom.new_element(x, true, one), dom.new_element(y, false, one), dom.new_element(x, false, one)}));
  deps.register_constraint(b.get());
  // Bounds are not merged by term: the first and third elements both bound x, so x lists the
  // constraint twice.
  EXPECT_EQ(count(x, b.get()), 2u);
  EXPECT_EQ(count(y, b.get()), 1u);
  EXPECT_EQ(deps.deps.size(), 2u);
  std::unique_ptr<FpBoundsConstraint> empty(dom.get_constraint({}));
  deps.register_constraint(empty.get());
  // With no elements there is nothing to register, so the keys remain x and y.
  EXPECT_EQ(deps.deps.size(), 2u);
}

}  // namespace
