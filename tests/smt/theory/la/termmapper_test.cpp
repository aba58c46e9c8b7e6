// The linear-term mapper: variables, linearisation with its integer
// rounding and errors, get_linear, and the constraint indices of atoms and
// theory equalities with their literals and log lines.

#include "smt/theory/la/termmapper.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolt::la {
namespace {

// Each test drives a fresh LinearTermMapper over a few integer, real and Boolean constants built
// by one TermManager. Terms go through variable, make_linear or get_linear, and the results are
// compared as text, so the expected strings depend on the order in which the constants first
// received their indices. Mapping atoms and theory equalities then hands out constraint indices,
// which a derived fixture checks together with the log output. Variables and constraints are both
// numbered by counters that work as stacks, so the tests release in the reverse order of
// allocation.
class Mapper : public ::testing::Test {
 protected:
  const Term_* var(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  // A sum of three that carries the addition tag but is none of the
  // binary sums the mapper takes apart.
  const Term_* sum3(const Term_* a, const Term_* b, const Term_* c) {
    const Type* R = m.get_real_type();
    static const char* name = "`sum3";
    const Symbol* s = m.get_signature()->get_symbol(name);
    // The lookup comes first so that a second call on the same manager reuses the symbol instead
    // of registering the name again.
    if (!s) {
      s = m.add_interpreted_symbol(name, m.get_function_type({R, R, R}, R), SymbolTag::PLUS);
    }
    return m.make_term(s, {a, b, c});
  }

  // The manager is declared first because the initialisers of the constants and of the mapper
  // below use it; members are initialised in declaration order.
  TermManager m;
  const Term_* x = var("x", m.get_int_type());
  const Term_* z = var("z", m.get_int_type());
  const Term_* y = var("y", m.get_real_type());
  const Term_* w = var("w", m.get_real_type());
  const Term_* p = var("p", m.get_bool_type());
  LinearTermMapper mapper{&m};
};

// Index 0 means "no variable", so real indices start at 1. With true as second argument the call
// only looks up and leaves next_var alone; with false it allocates when the term is new.
TEST_F(Mapper, VariablesAreAStack) {
  EXPECT_EQ(mapper.variable(x, true), 0);
  EXPECT_EQ(mapper.next_var, 1);
  EXPECT_EQ(mapper.variable(x, false), 1);
  EXPECT_EQ(mapper.variable(y, false), 2);
  EXPECT_EQ(mapper.variable(x, true), 1);
  EXPECT_EQ(mapper.term(2), y);
  EXPECT_EQ(mapper.term(3), nullptr);
  mapper.set_variable(2, z);  // z takes index 2 from y
  EXPECT_EQ(mapper.term(2), z);
  EXPECT_EQ(mapper.variable(y, true), 0);
  // The argument is the lowest index released: 2 goes and 1 stays, and next_var drops from 3 to 2.
  mapper.free_vars_upto(2);
  EXPECT_EQ(mapper.next_var, 2);
  EXPECT_EQ(mapper.variable(z, true), 0);
  EXPECT_EQ(mapper.variable(x, true), 1);
  mapper.free_vars_upto(5);  // nothing to release, the counter moves anyway
  EXPECT_EQ(mapper.next_var, 5);
}

// Constants move to the right with their sign flipped, so x + 3 prints as "1*x1 ? -3", where "?"
// means that the term has no relation. Over integers a bound is rounded and a strict one becomes
// weak: not (x <= 5/2) is x > 5/2, hence x >= 3. A real variable in the term prevents this. In the
// last case 2/3*x + 1/2*z > 1 is multiplied by 6 to 4*x + 3*z > 6, hence >= 7.
TEST_F(Mapper, Linearisation) {
  struct Case {
    const Term_* t;
    bool negated;
    const char* text;
  };
  // The product stands on both sides of one comparison below, where it must cancel like a plain
  // variable and leave only y.
  const Term_* xy = m.make_times(x, z);
  const Case cases[] = {
      {m.make_plus(x, x), false, "2*x1 ? 0"},
      {m.make_plus(x, m.make_times(num(-1), x)), false, " ? 0"},
      {m.make_times(num(0), y), false, " ? 0"},
      {m.make_leq(num(3), num(5)), false, " <= 2"},
      {m.make_plus(x, num(3)), false, "1*x1 ? -3"},
      {m.make_leq(x, num(5, 2)), false, "1*x1 <= 2"},
      {m.make_leq(x, num(-5, 2)), false, "1*x1 <= -3"},
      {m.make_leq(x, num(5, 2)), true, "1*x1 >= 3"},
      {m.make_leq(x, num(2)), true, "1*x1 >= 3"},
      {m.make_leq(y, num(5, 2)), false, "1*x2 <= 5/2"},
      {m.make_leq(y, num(5, 2)), true, "1*x2 > 5/2"},
      {m.make_leq(m.make_plus(x, y), num(5, 2)), false, "1*x1 + 1*x2 <= 5/2"},
      {m.make_times(num(2), m.make_times(x, num(3))), false, "6*x1 ? 0"},
      {m.make_equal(m.make_plus(x, z), num(4)), true, "!(1*x1 + 1*x3 = 4)"},
      {m.make_leq(xy, m.make_plus(xy, y)), false, "-1*x2 <= 0"},
      // Fractional coefficients over integers are cleared before the
      // bound is rounded: x/2 <= 1/2 is x <= 1 (it once became x/2 <= 0).
      {m.make_leq(m.make_times(num(1, 2), x), num(1, 2)), false, "1*x1 <= 1"},
      {m.make_leq(m.make_plus(m.make_times(num(2, 3), x), m.make_times(num(1, 2), z)), num(1)), true,
       "4*x1 + 3*x3 >= 7"},
  };
  // Fix the variables first: x is 1, y is 2, z is 3, x*z is 4.
  mapper.variable(x, false);
  mapper.variable(y, false);
  mapper.variable(z, false);
  for (const Case& c : cases) {
    LinearTerm lt = mapper.make_linear(c.t, c.negated);
    EXPECT_EQ(lt.to_str(), c.text) << c.t->to_str();
    EXPECT_EQ(lt.term, c.t);
    EXPECT_EQ(lt.negated, c.negated);
  }
  // With no variables left the relation is decided by its constant: 3 <= 5 becomes 0 <= 2.
  EXPECT_TRUE(mapper.make_linear(m.make_leq(num(3), num(5)), false).is_true());
  // The product got one variable, recorded once.
  EXPECT_EQ(mapper.variable(xy, true), 4);
  EXPECT_EQ(mapper.get_nonlinear_vars(), std::vector<int>{4});
  // A leaf met with coefficient 0 still gets its variable.
  mapper.make_linear(m.make_times(num(0), w), false);
  EXPECT_EQ(mapper.variable(w, true), 5);
  // Releasing 4 and 5 must also take the product out of the nonlinear list, or the list would name
  // an index that can be given to another term.
  mapper.free_vars_upto(4);
  EXPECT_TRUE(mapper.get_nonlinear_vars().empty());
  EXPECT_EQ(mapper.variable(xy, true), 0);
}

TEST_F(Mapper, LinearisationErrors) {
  // Turns the exception into its text; the fallback string makes a missing exception show up as a
  // readable mismatch.
  auto message_of = [&](const Term_* t) {
    try {
      mapper.make_linear(t, false);
    } catch (const LinearTermMapper::error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message_of(p), "unsupported symbol: p");
  const Term_* q = var("q", m.get_bool_type());
  // Only the prefix is compared, which keeps the test independent of how the equivalence is
  // printed.
  EXPECT_EQ(message_of(m.make_iff(p, q)).rfind("unsupported symbol: ", 0), 0u);
  const Term_* u = var("u", m.get_bv_type(4));
  const Term_* v = var("v", m.get_bv_type(4));
  EXPECT_EQ(message_of(m.make_equal(u, v)), "unknown term type: v");
  const Term_* s = sum3(y, w, y);
  EXPECT_EQ(message_of(m.make_leq(s, y)), "unsupported term: " + s->to_str());
  // get_op looks at the kind of the term: a comparison gives its relation, an arithmetic term
  // gives NONE, and a Boolean constant is an error.
  EXPECT_THROW(mapper.get_op(p), LinearTermMapper::error);
  EXPECT_EQ(mapper.get_op(m.make_leq(x, y)), LinearTerm::LE);
  EXPECT_EQ(mapper.get_op(m.make_equal(x, z)), LinearTerm::EQ);
  EXPECT_EQ(mapper.get_op(y), LinearTerm::NONE);
}

// get_linear succeeds only if every leaf already has a variable. Otherwise it returns false and
// puts next_var back, so that a mere query leaves no trace in the mapper.
TEST_F(Mapper, GetLinearGivesBackNewVariables) {
  mapper.variable(x, false);
  LinearTerm lt;
  EXPECT_TRUE(mapper.get_linear(m.make_plus(x, num(1)), lt));
  EXPECT_EQ(lt.to_str(), "1*x1 ? -1");
  EXPECT_EQ(mapper.next_var, 2);
  EXPECT_FALSE(mapper.get_linear(m.make_plus(x, m.make_times(x, z)), lt));
  EXPECT_EQ(mapper.next_var, 2);
  // The lookup form is used here because an allocating call would itself create the variable whose
  // absence is being checked.
  EXPECT_EQ(mapper.variable(z, true), 0);
  EXPECT_TRUE(mapper.get_nonlinear_vars().empty());
  // A linearisation error after a new leaf gives the leaf back too (the
  // right side is taken apart first).
  EXPECT_THROW(mapper.get_linear(m.make_leq(sum3(y, y, y), m.make_plus(z, y)), lt), LinearTermMapper::error);
  EXPECT_EQ(mapper.next_var, 2);
  EXPECT_EQ(mapper.variable(z, true), 0);
}

class MapperIndices : public Mapper {
 protected:
  void SetUp() override {
    // Log lines are collected in a string so that the tests can compare them exactly; they empty
    // it with out.str("") before the step of interest.
    log.set_stream(out);
    log.set_verbosity(2);
    log.enable_section("MAPPER");
    mapper.set_logger(&log);
  }
  Logger log;
  std::ostringstream out;
  // One atom over an integer and one over a real: the negation of a is rounded to x >= 4, while b
  // keeps its fraction.
  const Term_* a = m.make_leq(x, num(3));
  const Term_* b = m.make_leq(y, num(1, 2));
};

TEST_F(MapperIndices, AtomsGetOneIndexPerPolarity) {
  // The last argument decides whether the literal is linked to the index. The log line shows NULL
  // because no linear term was asked for.
  EXPECT_EQ(mapper.map_term(a, false, nullptr, true), 1);
  EXPECT_EQ(out.str(), "MAPPER - term: (<= x 3) mapped to: NULL (constr: 1)\n");
  LinearTerm lt;
  EXPECT_EQ(mapper.map_term(a, true, &lt, true), 2);
  EXPECT_EQ(lt.to_str(), "1*x1 >= 4");
  out.str("");
  // Mapping the same polarity again returns the old index and logs nothing, but still fills in the
  // linear term.
  EXPECT_EQ(mapper.map_term(a, false, &lt, true), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(lt.to_str(), "1*x1 <= 3");
  EXPECT_TRUE(mapper.is_mapped(a));
  EXPECT_FALSE(mapper.is_mapped(x));

  EXPECT_EQ(mapper.map_term(b, false, &lt, true), 3);
  EXPECT_EQ(out.str(), "MAPPER - term: (<= y (/ 1 2)) mapped to: 1*x2 <= 1/2 (constr: 3)\n");
  // Without linking, index 4 is taken but neither direction of the literal lookup knows it, as the
  // checks below show.
  EXPECT_EQ(mapper.map_term(b, true, nullptr, false), 4);
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(a, true)), 2);
  EXPECT_EQ(mapper.constraint_to_lit(3), mk_tlit(b, false));
  EXPECT_EQ(mapper.constraint_to_lit(4), tlit_Undef);
  EXPECT_EQ(mapper.constraint_to_lit(100), tlit_Undef);
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(b, true)), 0);
  EXPECT_EQ(mapper.linear_term(2).to_str(), "1*x1 >= 4");

  out.str("");
  // Both polarities of b go at once, so the counter falls from 5 to 3. b has to go before a, whose
  // indices are older.
  mapper.unmap_term(b);
  EXPECT_EQ(out.str(), "MAPPER - unmapping term: (<= y (/ 1 2))\n");
  EXPECT_EQ(mapper.next_constraint, 3);
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(b, false)), 0);
  EXPECT_EQ(mapper.constraint_to_lit(3), tlit_Undef);
  EXPECT_FALSE(mapper.is_mapped(b));
  mapper.unmap_term(a);
  EXPECT_EQ(mapper.next_constraint, 1);
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(a, true)), 0);
  // A negative polarity alone: the counter goes back to its index.
  EXPECT_EQ(mapper.map_term(b, true, nullptr, true), 1);
  mapper.unmap_term(b);
  EXPECT_EQ(mapper.next_constraint, 1);
}

// Index 5 makes the empty table 6 entries long, and index 7 then makes it 12, twice the former
// length. Unused slots hold tlit_Undef, and reading past the end returns the same value without
// growing the table.
TEST_F(MapperIndices, LiteralTableGrows) {
  mapper.map_constr_to_lit(5, mk_tlit(a, false));
  std::vector<TheoryLit> want(6, tlit_Undef);
  want[5] = mk_tlit(a, false);
  EXPECT_EQ(mapper.get_constraint_lits(), want);
  EXPECT_EQ(mapper.constraint_to_lit(6), tlit_Undef);
  mapper.map_constr_to_lit(7, mk_tlit(b, true));
  want.resize(12, tlit_Undef);
  want[7] = mk_tlit(b, true);
  EXPECT_EQ(mapper.get_constraint_lits(), want);
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(b, true)), 7);
  mapper.map_constr_to_lit(2, mk_tlit(a, false));  // relinks the literal
  EXPECT_EQ(mapper.lit_to_constraint(mk_tlit(a, false)), 2);
}

TEST_F(MapperIndices, TheoryEqualities) {
  TheoryEq e(x, z);
  mapper.map_term(a, false, nullptr, true);
  LinearTerm lt;
  EXPECT_EQ(mapper.map_teq(&e, &lt), 2);
  // x = z is stored as a difference, with both variables on the left and 0 on the right.
  EXPECT_EQ(lt.relation, LinearTerm::EQ);
  EXPECT_EQ(lt.lhs.size(), 2u);
  EXPECT_EQ(lt.rhs, QNumber(0));
  EXPECT_EQ(mapper.map_teq(&e, nullptr), 2);
  EXPECT_EQ(mapper.next_constraint, 3);
  // Taking and freeing index 3 brings the counter back to 3, so the equality at index 2 is the
  // newest again and may be unmapped.
  mapper.next_constraint++;  // a borrowed index
  mapper.free_constraint(3);
  out.str("");
  mapper.unmap_teq(&e);
  // The rest of the line is an address that changes between runs, so only the prefix is compared.
  EXPECT_EQ(out.str().rfind("MAPPER - unmapping theory eq: 0x", 0), 0u);
  EXPECT_EQ(mapper.next_constraint, 2);
  EXPECT_EQ(mapper.map_teq(&e, nullptr), 2);
}

TEST_F(Mapper, SilentUntilALoggerIsInstalled) {
  ::testing::internal::CaptureStdout();
  mapper.map_term(m.make_leq(x, num(1)), false, nullptr, true);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

#ifndef NDEBUG
// A death test runs its statement in a child process, so the mapper here keeps a at 1 and b at 2
// after each expected abort. The checks exist only in builds without NDEBUG.
TEST_F(MapperIndices, ReleasesOutOfOrderAreCaught) {
  mapper.map_term(a, false, nullptr, true);
  mapper.map_term(b, false, nullptr, true);
  EXPECT_DEATH(mapper.unmap_term(a), "newest first");
  EXPECT_DEATH(mapper.free_constraint(1), "newest first");
  TheoryEq e(x, z);
  mapper.map_teq(&e, nullptr);
  // Moving the counter past the index of the equality makes it no longer the newest.
  mapper.next_constraint++;
  EXPECT_DEATH(mapper.unmap_teq(&e), "newest first");
}
#endif

}  // namespace
}  // namespace zolt::la
