/*
 * Checks how types are shared, numbered, ordered and released by a type universe. Simple types are
 * found by name and compound ones by their component list, so equal requests return one pointer.
 * Subtyping is declared between types with the supertype first and is then derived for chains and
 * compound types. Removal only unregisters a type, and its storage lasts until a collection, which
 * keeps a given set and lets later types reuse the numbers above it.
 */
#include "smt/terms/typeuniverse.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

using zolt::Type;
using zolt::TypeUniverse;

// Only the universe's own error is caught, so any other exception fails the test. The fallback
// text makes a missing throw show up in the comparison.
std::string universe_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const TypeUniverse::error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(TypeUniverse, HashConsingAndIds) {
  TypeUniverse u;
  const Type* b = u.make_type("Bool");
  // Id 1 belongs to the application type, which exists from the start.
  EXPECT_EQ(b->get_id(), 2u);
  EXPECT_EQ(u.make_type("Bool"), b);
  const Type* i = u.make_type("Int");
  EXPECT_EQ(i->get_id(), 3u);

  const Type* bi = u.make_type({b, i});
  const Type* ib = u.make_type({i, b});
  EXPECT_NE(bi, ib);
  EXPECT_EQ(u.make_type({b, i}), bi);
  EXPECT_EQ(bi->get_id(), 4u);
  EXPECT_EQ(ib->get_id(), 5u);

  // The empty list is the simple type with the empty name.
  const Type* empty = u.make_type(std::vector<const Type*>{});
  EXPECT_EQ(u.make_type(""), empty);
  EXPECT_TRUE(empty->is_simple());
  // With an empty name there is nothing to print, so the text falls back to the id form used for
  // compound types.
  EXPECT_EQ(empty->to_str(), "T(" + std::to_string(empty->get_id()) + ")");
  // Counts Bool, Int, the two pairs and the empty type. The application type is left out.
  EXPECT_EQ(u.size(), 5u);
}

TEST(TypeUniverse, TextAndComponentErrors) {
  TypeUniverse u;
  const Type* app = u.get_application_type();
  EXPECT_EQ(app->get_id(), 1u);
  EXPECT_EQ(app->to_str(), "->");
  EXPECT_EQ(app->get_name(), "->");

  const Type* i = u.make_type("Int");
  const Type* b = u.make_type("Bool");
  const Type* f = u.make_type({app, i, b});
  EXPECT_EQ(f->to_str(), "T(" + std::to_string(f->get_id()) + ")");
  std::ostringstream out;
  out << f << "," << *i;
  EXPECT_EQ(out.str(), f->to_str() + ",Int");
  // Components count from 0 and include the application type: for {->, Int, Bool} index 2 is Bool
  // and index 3 is out of range.
  EXPECT_EQ(f->get_component(2), b);

  EXPECT_EQ(universe_error_of([&] { f->get_name(); }), "Not a simple type!");
  EXPECT_EQ(universe_error_of([&] { i->get_component(0); }), "Int is a simple type");
  EXPECT_EQ(universe_error_of([&] { f->get_component(3); }), f->to_str() + " has not enough components");
}

TEST(TypeUniverse, SubtypeRelation) {
  TypeUniverse u;
  const Type* app = u.get_application_type();
  const Type* real = u.make_type("Real");
  const Type* in = u.make_type("Int");
  const Type* b = u.make_type("Bool");
  u.set_subtype(real, in);
  EXPECT_TRUE(u.is_subtype(in, real));
  EXPECT_TRUE(u.is_subtype(in, in));
  EXPECT_FALSE(u.is_subtype(real, in));

  // A type has at most one direct supertype, and repeating the same declaration is refused too.
  EXPECT_EQ(universe_error_of([&] { u.set_subtype(real, in); }), "Int is already a subtype of another type");
  // The reverse pair would close a cycle. As each type is its own subtype, declaring Real below
  // itself fails in the same way.
  EXPECT_EQ(universe_error_of([&] { u.set_subtype(in, real); }), "Int is a subtype of Real");
  EXPECT_EQ(universe_error_of([&] { u.set_subtype(real, real); }), "Real is a subtype of Real");
  EXPECT_EQ(universe_error_of([&] { u.set_subtype(app, b); }),
            "the special application type can't occur in the subtype relation");
  EXPECT_EQ(universe_error_of([&] { u.set_subtype(b, app); }),
            "the special application type can't occur in the subtype relation");
  // A failed declaration changed nothing.
  EXPECT_FALSE(u.is_subtype(real, in));
  EXPECT_FALSE(u.is_subtype(b, real));

  // Chains are transitive.
  const Type* A = u.make_type("A");
  const Type* B = u.make_type("B");
  const Type* C = u.make_type("C");
  u.set_subtype(A, B);
  u.set_subtype(B, C);
  EXPECT_TRUE(u.is_subtype(C, A));
  EXPECT_FALSE(u.is_subtype(A, C));

  // Compound types: covariant in every position, same length only.
  const Type* f_int = u.make_type({app, in, b});
  const Type* f_real = u.make_type({app, real, b});
  // Argument positions are covariant too, unlike the usual rule for function types, so a function
  // taking Int lies below one taking Real.
  EXPECT_TRUE(u.is_subtype(f_int, f_real));
  EXPECT_FALSE(u.is_subtype(f_real, f_int));
  EXPECT_FALSE(u.is_subtype(u.make_type({app, in, in, b}), f_real));
  EXPECT_FALSE(u.is_subtype(in, f_real));
  EXPECT_FALSE(u.is_subtype(f_int, in));
}

TEST(TypeUniverse, CollectionReusesIdsAndDropsSupertypes) {
  TypeUniverse u;
  std::vector<const Type*> made;
  for (int k = 0; k < 12; ++k) {
    made.push_back(u.make_type(std::string("t") + std::to_string(k)));  // ids 2..13
  }
  zolt::hsh::HashSet<const Type*> keep;
  for (int k = 0; k < 8; ++k) {
    keep.insert(made[k]);  // ids 2..9
  }
  // t1 keeps a supertype that the collection drops.
  u.set_subtype(made[11], made[1]);
  EXPECT_TRUE(u.is_subtype(made[1], made[11]));
  u.gc(keep);
  EXPECT_EQ(u.size(), 8u);
  const Type* next = u.make_type("fresh");
  // Numbering goes on after the greatest kept id: ids up to 9 survive, so the next type gets 10.
  EXPECT_EQ(next->get_id(), 10u);
  // A kept type is still found by name; a dropped one is made anew.
  EXPECT_EQ(u.make_type("t3"), made[3]);
  EXPECT_EQ(u.make_type("t10")->get_id(), 11u);
  // The kept subtype is free to get a supertype again.
  u.set_subtype(made[0], made[1]);

  u.gc(zolt::hsh::HashSet<const Type*>());
  EXPECT_EQ(u.size(), 0u);
  // Even with nothing kept, numbering restarts at 2, as the application type keeps id 1.
  EXPECT_EQ(u.make_type("again")->get_id(), 2u);
}

TEST(TypeUniverse, RemovedTypeStaysReadableUntilCollection) {
  TypeUniverse u;
  const Type* real = u.make_type("Real");
  const Type* x = u.make_type("X");
  u.set_subtype(real, x);
  u.remove_type(x);
  u.remove_type(x);  // a second removal adds nothing
  EXPECT_EQ(x->get_name(), "X");
  const Type* x2 = u.make_type("X");
  EXPECT_NE(x2, x);
  // Removal does not give the number back, since the old object still holds it.
  EXPECT_GT(x2->get_id(), x->get_id());
  // The subtype link belonged to the removed object and is not passed on to a new type of the same
  // name.
  EXPECT_FALSE(u.is_subtype(x2, real));
  // Removing the old object again must not unregister its successor.
  u.remove_type(x);
  EXPECT_EQ(u.make_type("X"), x2);

  zolt::hsh::HashSet<const Type*> keep;
  keep.insert(real);
  keep.insert(x2);
  u.gc(keep);
  EXPECT_EQ(u.make_type("X"), x2);
  EXPECT_EQ(u.size(), 2u);
}

}  // namespace
