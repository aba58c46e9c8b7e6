/*
 * Exercises the manager's questions about types: lookup by name, subtype order, number of values,
 * and the parts of function, array and compound types, including which combinations are refused.
 * The shared fixture supplies the manager and the basic types. Refusals are compared by message
 * through error_of, which returns "<no error>" when nothing is thrown, so a missing exception
 * shows up as a text mismatch.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolt {
namespace {

using testutil::error_of;

class TypeQueries : public testutil::TermManagerTest {
 protected:
};

TEST_F(TypeQueries, SimpleTypesByName) {
  // With true the call merely looks the name up and gives null if it is not recorded; with false
  // it records the type on first use. The order of these calls matters, since the first lookup
  // must run before U exists.
  EXPECT_EQ(m.get_simple_type("U", true), nullptr);
  const Type* u = m.get_simple_type("U", false);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->get_name(), "U");
  EXPECT_EQ(m.get_simple_type("U", true), u);
  EXPECT_EQ(m.get_simple_type("U", false), u);
  EXPECT_EQ(m.get_simple_type("UU", true), nullptr);

  // Standard names are not recorded until asked for, and then give the
  // standard type.
  EXPECT_EQ(m.get_simple_type("Int", true), nullptr);
  EXPECT_EQ(m.get_simple_type("Int", false), I);
  EXPECT_EQ(m.get_simple_type("Int", true), I);

  // A released type leaves the table.
  m.free_type(u);
  // From here u must not be used any more; the check goes by name alone.
  EXPECT_EQ(m.get_simple_type("U", true), nullptr);
}

TEST_F(TypeQueries, SubtypesAndSupertypes) {
  EXPECT_TRUE(m.is_subtype(I, R));
  EXPECT_FALSE(m.is_subtype(R, I));
  EXPECT_TRUE(m.is_subtype(B, B));
  EXPECT_EQ(m.get_supertype(I, R), R);
  EXPECT_EQ(m.get_supertype(R, I), R);
  EXPECT_EQ(m.get_supertype(I, I), I);
  // The message names the types in argument order, so swapping the arguments would change the
  // text.
  EXPECT_EQ(error_of([&] { m.get_supertype(B, I); }), "unrelated types: Bool and Int");
  const Type* bv8 = m.get_bv_type(8);
  EXPECT_EQ(error_of([&] { m.get_supertype(bv8, R); }), "unrelated types: " + bv8->to_str() + " and Real");
}

TEST_F(TypeQueries, FiniteDomainSizes) {
  std::vector<std::string> values = {"red", "green", "blue"};
  const Type* color = m.get_simple_type("Color", false);
  // An enumeration as the manager records it: the type and its values.
  hsh::HashSet<const Symbol*> set;
  for (const std::string& v : values) {
    set.insert(m.get_signature()->add_symbol(v.c_str(), color));
  }
  // The table of enumerations is not public. Naming the member through a derived class makes it
  // accessible, and the resulting pointer to member still applies to a plain TermManager, so m
  // itself needs no special type.
  struct Access : TermManager {
    static void declare(TermManager& tm, const Type* t, const hsh::HashSet<const Symbol*>& s) {
      (tm.*(&Access::enum_types_))[t] = s;
    }
  };
  // This has to run before the table below is checked: until the values are recorded, Color is
  // just another named type, like U further down, which has no finite size.
  Access::declare(m, color, set);

  // Sizes are exact at any width. A floating-point type counts its bit patterns, one sign bit plus
  // both widths: (8, 23) gives 2^32, and (2, 2) has 5 bits, so 32. A bit-vector of width 0 has one
  // value, the empty one.
  struct Case {
    const Type* type;
    QNumber size;
  } cases[] = {
      {B, QNumber(2)},
      {m.get_bv_type(1), QNumber(2)},
      {m.get_bv_type(0), QNumber(1)},
      {m.get_bv_type(8), QNumber(256)},
      {m.get_bv_type(64), BVNumber::pow2(64)},
      {m.get_bv_type(200), BVNumber::pow2(200)},
      {m.get_fprounding_type(), QNumber(4)},
      {color, QNumber(3)},
      {m.get_fp_type(8, 23), BVNumber::pow2(32)},
      {m.get_fp_type(11, 52), BVNumber::pow2(64)},
      {m.get_fp_type(2, 2), QNumber(32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->to_str());
    // Starting from -1, which no type has as its size, shows that the call really wrote the
    // result.
    QNumber size(-1);
    EXPECT_TRUE(m.is_finite_domain_type(c.type, &size));
    EXPECT_EQ(size, c.size);
    EXPECT_TRUE(m.is_finite_domain_type(c.type, nullptr));
  }
  EXPECT_EQ(BVNumber::pow2(64).to_str(), "18446744073709551616");
  // One variable goes through all the infinite types, and the check after the loop proves that
  // none of them wrote to it.
  QNumber untouched(7);
  for (const Type* t : {I, R, m.get_array_type(I, R), m.get_function_type({I}, R), m.get_simple_type("U", false)}) {
    EXPECT_FALSE(m.is_finite_domain_type(t, &untouched)) << t->to_str();
  }
  EXPECT_EQ(untouched, QNumber(7));

  // A count that no memory could hold is refused, not attempted; the
  // answer alone is still given.
  const Type* huge = m.get_bv_type(1UL << 40);
  EXPECT_EQ(error_of([&] { m.is_finite_domain_type(huge, &untouched); }),
            "type " + huge->to_str() + " has too many values to count: 2^1099511627776");
  EXPECT_TRUE(m.is_finite_domain_type(huge, nullptr));
}

TEST_F(TypeQueries, FunctionTypesAreRecognisedWithTheirParts) {
  const Type* f = m.get_function_type({I, R}, B);
  // The vector starts with a wrong entry to show that a successful call replaces the contents
  // instead of appending to them.
  std::vector<const Type*> args = {B};
  const Type* result = nullptr;
  ASSERT_TRUE(m.is_function_type(f, &args, &result));
  EXPECT_EQ(args, (std::vector<const Type*>{I, R}));
  EXPECT_EQ(result, B);
  EXPECT_TRUE(m.is_function_type(f));
  // Component 0 is the application marker, so the argument types start at component 1 and the
  // result comes last.
  EXPECT_EQ(f->get_component(0), m.get_type_universe()->get_application_type());

  // Reset so that the next check can show that a failed query leaves the vector as it was.
  args = {B};
  EXPECT_FALSE(m.is_function_type(m.get_array_type(I, R), &args, &result));
  EXPECT_EQ(args, std::vector<const Type*>{B});
  EXPECT_FALSE(m.is_function_type(I));
  // Without arguments the list has two parts, which is no function type.
  EXPECT_FALSE(m.is_function_type(m.get_function_type({}, I)));

  const Type* a = m.get_array_type(I, R);
  EXPECT_EQ(a->get_num_components(), 3u);
  EXPECT_EQ(a->get_component(0), m.get_array_marker_type());
  EXPECT_EQ(a->get_component(1), I);
  EXPECT_EQ(a->get_component(2), R);
  // Equal types are one object, so pointers can be compared.
  EXPECT_EQ(a, m.get_array_type(I, R));
  EXPECT_EQ(m.get_compound_type({I, R, I})->get_components(), (std::vector<const Type*>{I, R, I}));
}

TEST_F(TypeQueries, BoolAndHigherOrderRestrictions) {
  const Type* f = m.get_function_type({I}, R);
  // Taken after f is made, because building f may itself add a type. The comparison after the loop
  // shows that a refused request leaves nothing behind in the universe.
  std::size_t types = m.get_type_universe()->size();
  struct Case {
    std::function<void()> call;
    // The order of the checks is visible here: an array from Bool to a function breaks two rules,
    // and the Bool message is the one reported.
    const char* message;
  } refused[] = {
      {[&] { m.get_array_type(I, B); }, "Arrays with Bool as argument are not supported"},
      {[&] { m.get_array_type(B, I); }, "Arrays with Bool as argument are not supported"},
      {[&] { m.get_array_type(B, f); }, "Arrays with Bool as argument are not supported"},
      {[&] { m.get_array_type(I, f); }, "Arrays with functions as arguments are not supported"},
      {[&] {
         m.get_function_type({I, B}, R);
       },
       "Functions with Bool arguments not supported"},
      {[&] { m.get_function_type({f}, R); }, "Higher-order functions not supported"},
      {[&] { m.get_function_type({I}, f); }, "Higher-order functions not supported"},
      {[&] {
         m.get_compound_type({I, B});
       },
       "Higher-order compound types not supported"},
      {[&] {
         m.get_compound_type({f, I});
       },
       "Higher-order compound types not supported"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(error_of(c.call), c.message);
  }
  EXPECT_EQ(m.get_type_universe()->size(), types);
  // A Bool result is always allowed.
  EXPECT_TRUE(m.is_function_type(m.get_function_type({I}, B)));

  // Lifts the ban on Bool arguments alone. Functions as arguments stay forbidden, so {B, f} now
  // fails because of f.
  m.set_forbid_bool_arguments(false);
  EXPECT_EQ(m.get_array_type(I, B)->get_component(2), B);
  EXPECT_TRUE(m.is_function_type(m.get_function_type({B}, I)));
  EXPECT_EQ(m.get_compound_type({I, B})->get_num_components(), 2u);
  EXPECT_EQ(error_of([&] { m.get_array_type(f, I); }), "Arrays with functions as arguments are not supported");
  EXPECT_EQ(error_of([&] { m.get_function_type({B, f}, I); }), "Higher-order functions not supported");
}

}  // namespace
}  // namespace zolt
