#include "smt/terms/signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zolt::Signature;
using zolt::Symbol;
using zolt::Type;
using zolt::TypeUniverse;

std::string signature_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Signature::error& e) {
    return e.what();
  }
  return "<no error>";
}

struct SignatureTest : ::testing::Test {
  TypeUniverse u;
  Signature sig{&u};
  const Type* app = u.get_application_type();
  const Type* b = u.make_type("Bool");
  const Type* i = u.make_type("Int");
  const Type* r = u.make_type("Real");
};

TEST_F(SignatureTest, DeclareFindAndDuplicates) {
  const Symbol* x = sig.add_symbol("x", i);
  EXPECT_EQ(x->get_id(), 1u);
  EXPECT_EQ(sig.add_symbol("x", i), x);
  const Symbol* y = sig.add_symbol("y", b);
  EXPECT_EQ(y->get_id(), 2u);
  EXPECT_STREQ(x->get_name(), "x");

  EXPECT_EQ(signature_error_of([&] { sig.add_symbol("x", r); }),
            "A symbol with name `x' already exists, with type: Int");
  EXPECT_EQ(sig.get_symbol("x"), x);

  // Lookup is by content, not by the address of the text.
  std::string name = "x";
  EXPECT_EQ(sig.get_symbol(name.c_str()), x);
  EXPECT_EQ(sig.get_symbol("z"), nullptr);
  EXPECT_EQ(sig.size(), 2u);
}

TEST_F(SignatureTest, NamesSharingLongPrefixesStayApart) {
  // The names of a deep hierarchy: each a prefix of the next, and siblings
  // that differ only in one character at every place of an eight-character
  // step (the middle, the last full step, the tail) or only in length.
  std::vector<std::string> names;
  std::string path = "Leaf";
  for (int depth = 0; depth < 40; ++depth) {
    names.push_back(path);
    names.push_back(path + ".b");
    names.push_back(path + ".c");
    path += ".m";
  }
  const std::string long_name(70, 'a');
  const std::size_t long_at = names.size();
  names.push_back(long_name);
  for (std::size_t at = 0; at < long_name.size(); ++at) {
    std::string sibling = long_name;
    sibling[at] = 'b';
    names.push_back(sibling);
  }
  for (std::size_t length = 0; length <= 17; ++length) names.push_back(std::string(length, 'z'));
  std::vector<const Symbol*> symbols;
  for (const std::string& n : names) symbols.push_back(sig.add_symbol(n.c_str(), i));
  ASSERT_EQ(sig.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string copy = names[k];  // found by content
    EXPECT_EQ(sig.get_symbol(copy.c_str()), symbols[k]) << names[k];
    EXPECT_EQ(sig.add_symbol(copy.c_str(), i), symbols[k]) << names[k];
    EXPECT_EQ(symbols[k]->get_name(), names[k]);
  }
  // Removed and brought back under a long name, with its identity.
  sig.remove_symbol(long_name.c_str());
  EXPECT_EQ(sig.get_symbol(long_name.c_str()), nullptr);
  EXPECT_EQ(sig.get_symbol(names[long_at + 1].c_str()), symbols[long_at + 1]);
  EXPECT_EQ(sig.add_symbol(long_name.c_str(), i), symbols[long_at]);
}

TEST_F(SignatureTest, ArityAndOutputType) {
  EXPECT_EQ(sig.compute_arity(u.make_type({app, i, i, b})), 2u);
  EXPECT_EQ(sig.compute_arity(u.make_type({app, b})), 0u);
  EXPECT_EQ(sig.compute_arity(i), 0u);
  EXPECT_EQ(sig.compute_arity(u.make_type({u.make_type("Array"), i, i})), 0u);

  const Symbol* f = sig.add_symbol("f", u.make_type({app, i, r, b}));
  EXPECT_EQ(f->get_arity(), 2u);
  EXPECT_EQ(f->get_output_type(), b);
  const Type* thunk = u.make_type({app, b});
  const Symbol* g = sig.add_symbol("g", thunk);
  EXPECT_EQ(g->get_arity(), 0u);
  EXPECT_EQ(g->get_output_type(), thunk);
}

TEST_F(SignatureTest, RemoveAndBringBack) {
  const Symbol* x = sig.add_symbol("x", i);
  sig.add_symbol("y", i);
  sig.remove_symbol("x");
  EXPECT_EQ(sig.get_symbol("x"), nullptr);
  EXPECT_EQ(signature_error_of([&] { sig.remove_symbol("x"); }), "No symbol with name `x' is present");
  EXPECT_EQ(signature_error_of([&] { sig.remove_symbol("never"); }), "No symbol with name `never' is present");

  // Same type: the removed symbol itself comes back with its id.
  EXPECT_EQ(sig.add_symbol("x", i), x);
  EXPECT_EQ(x->get_id(), 1u);

  // Another type: a new symbol; the old one waits for the collection.
  sig.remove_symbol("x");
  const Symbol* xr = sig.add_symbol("x", r);
  EXPECT_NE(xr, x);
  EXPECT_EQ(xr->get_id(), 3u);
  sig.remove_symbol("x");
  EXPECT_STREQ(x->get_name(), "x");   // in the pending list
  EXPECT_STREQ(xr->get_name(), "x");  // in the removed table
  EXPECT_EQ(sig.add_symbol("x", r), xr);
  // Declaring it with yet another type sends the removed one to the list.
  sig.remove_symbol("x");
  EXPECT_EQ(sig.add_symbol("x", b)->get_arity(), 0u);
  sig.remove_symbol("x");
  sig.gc_removed();
  EXPECT_EQ(sig.get_symbol("x"), nullptr);
  EXPECT_EQ(sig.size(), 1u);
}

TEST_F(SignatureTest, CollectionReusesIds) {
  zolt::hsh::HashSet<const Symbol*> keep;
  for (int k = 1; k <= 30; ++k) {
    const Symbol* s = sig.add_symbol((std::string("s") + std::to_string(k)).c_str(), i);
    if (k <= 26) {
      keep.insert(s);
    }
  }
  sig.remove_symbol("s3");  // removed symbols go whatever the keep set says
  sig.gc(keep);
  EXPECT_EQ(sig.size(), 25u);
  EXPECT_EQ(sig.get_symbol("s30"), nullptr);
  EXPECT_EQ(sig.add_symbol("new", i)->get_id(), 27u);

  std::size_t seen = 0;
  for (const auto& entry : sig) {
    EXPECT_STREQ(entry.first.text, entry.second->get_name());
    ++seen;
  }
  EXPECT_EQ(seen, sig.size());

  sig.gc(zolt::hsh::HashSet<const Symbol*>());
  EXPECT_EQ(sig.size(), 0u);
  EXPECT_EQ(sig.add_symbol("first", i)->get_id(), 1u);
}

}  // namespace
