/*
 * Fills a TermManager with terms, symbols and types, calls gc with root terms, root symbols and
 * root types, and checks what is left. Whatever the roots reach must keep its address and id,
 * while the rest must vanish from the signature, the term bank, the type universe and the lookup
 * tables for operators and types. Dropped objects must also be creatable again under their old
 * names. Pointers to collected objects dangle after gc, so the tests then look things up by name
 * or make them anew. The last test drives the collection of TypeUniverse directly.
 */
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zolt {
namespace {

// A manager whose tables the tests may read.
struct OpenManager : TermManager {
  using TermManager::array_read_symbols_;
  using TermManager::array_write_symbols_;
  using TermManager::bv_add_cache_;
  using TermManager::enum_types_;
  using TermManager::equality_by_type_;
  using TermManager::equality_symbols_;
  using TermManager::exists_by_type_;
  using TermManager::forall_by_type_;
  using TermManager::forall_symbols_;
  using TermManager::fp_add_cache_;
  using TermManager::fp_format_of_type_;
  using TermManager::fp_to_ubv_cache_;
  using TermManager::fp_width_types_;
  using TermManager::int_mod_congr_by_modulus_;
  using TermManager::int_to_bv_cache_;
  using TermManager::ite_by_type_;
  using TermManager::number_cache_;
  using TermManager::numerals_;
  using TermManager::simple_types_;
  using TermManager::symbol_tags_;
  using TermManager::width_of_type_;
  using TermManager::width_types_;
};

// Compares by text because two managers hold different symbol objects for the same standard names.
std::set<std::string> signature_names(const TermManager& m) {
  std::set<std::string> out;
  for (const auto& entry : *m.get_signature()) {
    out.insert(entry.first.text);
  }
  return out;
}

struct GcTest : ::testing::Test {
  OpenManager m;
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();

  // Makes a declared constant, not a bindable variable. Calling it after gc with an old name
  // declares that name again.
  const Term_* var(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }

  // A bit of everything, none of it reachable from the standard vocabulary.
  const Term_* populate() {
    const Type* U = m.get_simple_type("U", false);
    const Type* color = m.get_enum_type("Color", {"red", "green", "blue"});
    const Term_* x = var("x", I);
    const Term_* u = var("u", U);
    const Term_* a = var("a", m.get_array_type(I, U));
    const Term_* b = var("b", m.get_bv_type(8));
    const Term_* v = m.make_named_variable("v", I);
    const Term_* f = m.make_uninterpreted_function(m.make_symbol("f", m.get_function_type({U}, R)), {u});
    // Fills the array read and write tables, the numerals and the 8-bit operator caches in one
    // conjunct.
    const Term_* t = m.make_and(m.make_equal(m.make_array_read(m.make_array_write(a, x, u), m.make_number(5)), u),
                                m.make_bv_ult(m.make_bv_add(b, m.make_bv_number(3, 8)), m.make_int_to_bv(8, x)));
    // The enumeration has already declared its values as symbols, so red is fetched from the
    // signature. The old t serves both as a conjunct and as the ite condition, which makes the DAG
    // share it.
    t = m.make_and(
        t, m.make_equal(m.make_term_ite(t, var("c", color), m.make_constant(m.get_signature()->get_symbol("red"))),
                        var("d", color)));
    t = m.make_and(t, m.make_leq(f, m.make_divide(m.make_number(1), m.make_number(3))));
    t = m.make_and(t, m.make_int_modular_congruence(QNumber(4), x, m.make_number(1)));
    // Quantifying over an Int variable fills the forall tables too, so the emptiness checks on
    // them have something to prove.
    return m.make_forall(v, m.make_and(t, m.make_leq(v, x)));
  }
};

TEST_F(GcTest, EmptyRootsLeaveTheStandardVocabulary) {
  // Reference manager that never collects. Comparing with it avoids spelling out the standard
  // names and type count.
  TermManager fresh;
  populate();
  m.gc({}, {}, {});

  EXPECT_EQ(m.get_signature()->size(), 26u);
  EXPECT_EQ(signature_names(m), signature_names(fresh));
  EXPECT_EQ(m.get_signature()->get_symbol("`/_rat`"), m.get_rat_divide_symbol());
  EXPECT_EQ(m.get_signature()->get_symbol("`fprounding_zero`"), m.get_fprounding_zero_symbol());
  // The two surviving terms hold ids 1 and 2, which is why the first number made below gets id 3.
  EXPECT_EQ(m.get_term_bank()->size(), 2u);
  EXPECT_EQ(m.get_true_term()->get_id(), 1u);
  EXPECT_EQ(m.get_type_universe()->size(), fresh.get_type_universe()->size());

  // Every table holds the standard entries only.
  EXPECT_EQ(m.symbol_tags_.size(), 26u);
  EXPECT_EQ(m.equality_symbols_.size(), 2u);
  EXPECT_EQ(m.equality_by_type_.size(), 2u);
  EXPECT_EQ(m.equality_by_type_.find(I)->second, m.get_int_equal_symbol());
  // These tables have no standard entries. The operator caches map both ways, key to symbol and
  // symbol to key, and both directions have to be emptied.
  for (std::size_t size :
       {m.ite_by_type_.size(), m.forall_symbols_.size(), m.forall_by_type_.size(), m.exists_by_type_.size(),
        m.numerals_.size(), m.number_cache_.size(), m.int_mod_congr_by_modulus_.size(),
        m.bv_add_cache_.key_to_symbol.size(), m.bv_add_cache_.symbol_to_key.size(),
        m.int_to_bv_cache_.key_to_symbol.size(), m.array_read_symbols_.size(), m.array_write_symbols_.size(),
        m.width_types_.size(), m.width_of_type_.size(), m.simple_types_.size(), m.enum_types_.size()}) {
    EXPECT_EQ(size, 0u);
  }

  // Ids start again above the survivors, as in a fresh manager.
  EXPECT_EQ(m.make_symbol("n", I)->get_id(), fresh.make_symbol("n", I)->get_id());
  EXPECT_EQ(m.get_simple_type("V", false)->get_id(), fresh.get_simple_type("V", false)->get_id());
  EXPECT_EQ(m.make_number(7)->get_id(), 3u);

  // Everything can be made again, under the old names.
  EXPECT_EQ(m.get_simple_type("U", true), nullptr);
  EXPECT_EQ(m.make_divide(m.make_number(1), m.make_number(2))->to_str(), "(`/_rat` 1 2)");
  // Color comes back with another domain, and red stays undeclared, so nothing of the old
  // enumeration is left behind.
  const Type* color = m.get_enum_type("Color", {"cyan"});
  EXPECT_TRUE(m.is_enum_value(m.get_signature()->get_symbol("cyan")));
  EXPECT_EQ(m.get_signature()->get_symbol("red"), nullptr);
  EXPECT_NE(color, nullptr);
  unsigned long w = 0;
  const Term_* b = var("b", m.get_bv_type(8));
  ASSERT_TRUE(m.is_bv_type(b->get_symbol()->get_output_type(), &w));
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(m.make_bv_add(b, b)->to_str(), "(`bvadd_8` b b)");
  EXPECT_EQ(m.make_forall(m.make_named_variable("v", I), m.get_true_term())->to_str(), "(`forall_int` 'v `true`)");
}

TEST_F(GcTest, RootsKeepWhatTheyReach) {
  const Term_* x = var("x", I);
  const Term_* b = var("b", m.get_bv_type(8));
  const Term_* kept = m.make_bv_ult(m.make_bv_add(b, m.make_bv_number(3, 8)), b);
  const Term_* five = m.make_number(5);
  const Term_* root = m.make_and(kept, m.make_leq(x, five));
  // The only user of the 8-bit conversion symbol. It hangs off x and b, which survive, but being
  // used by a dead term keeps nothing alive.
  const Term_* dead = m.make_bv_ult(m.make_int_to_bv(8, x), b);
  const Type* U = m.get_simple_type("U", false);
  // f brings in U and the 16-bit type through its signature alone, as its application fx is not a
  // root.
  const Symbol* f = m.make_symbol("f", m.get_function_type({U, I}, m.get_bv_type(16)));
  const Term_* fx = m.make_uninterpreted_function(f, {var("u", U), x});
  const Type* V = m.get_simple_type("V", false);
  const Type* pair = m.get_compound_type({V, m.get_bv_type(32)});
  uint64_t root_id = root->get_id();
  (void)dead;
  (void)fx;

  // Taken before the collection so that the same request afterwards can be compared by address.
  const Symbol* add8 = m.make_bv_add_symbol(8);
  // kept is also a subterm of root, so the collection reaches it twice.
  m.gc({root, kept}, {f}, {pair});

  // The term DAG of the roots with its symbols and types, at the same
  // addresses and ids.
  EXPECT_EQ(root->get_id(), root_id);
  // Equal terms are shared, so rebuilding the conjunction gives the old address only if the term
  // bank still lists root and its parts.
  EXPECT_EQ(m.make_and(kept, m.make_leq(x, five)), root);
  EXPECT_EQ(m.make_number(5), five);
  EXPECT_EQ(m.make_bv_add_symbol(8), add8);
  EXPECT_EQ(m.get_signature()->get_symbol("x"), x->get_symbol());
  EXPECT_EQ(m.get_signature()->get_symbol("u"), nullptr);
  // A root symbol keeps its type and the types in it, but no application.
  EXPECT_EQ(m.get_signature()->get_symbol("f"), f);
  EXPECT_EQ(m.get_simple_type("U", true), U);
  // The symbol u went with fx, so it is declared again here, with the U that f kept alive.
  EXPECT_EQ(m.make_uninterpreted_function(f, {var("u", U), x})->to_str(), "(f u x)");
  unsigned long w = 0;
  EXPECT_TRUE(m.is_bv_type(f->get_output_type(), &w));
  EXPECT_EQ(w, 16u);
  // A root type keeps its components.
  EXPECT_EQ(m.get_simple_type("V", true), V);
  EXPECT_EQ(m.get_compound_type({V, m.get_bv_type(32)}), pair);
  // Width 8 survives through b, 16 through the result type of f, and 32 through the components of
  // pair.
  EXPECT_EQ(m.width_types_.size(), 3u);  // 8, 16 and 32

  // The conversion symbol that only dead terms used is gone from both of
  // its tables and is made anew on request.
  EXPECT_EQ(m.int_to_bv_cache_.key_to_symbol.size(), 0u);
  EXPECT_EQ(m.int_to_bv_cache_.symbol_to_key.size(), 0u);
  const Symbol* conv = m.make_int_to_bv_symbol(8);
  EXPECT_TRUE(m.is_int_to_bv(conv, &w));
  EXPECT_EQ(m.get_signature()->get_symbol(conv->get_name()), conv);
}

TEST_F(GcTest, WidthTypesOfDeadTermsGoFromEveryTable) {
  var("b", m.get_bv_type(12));
  m.make_array_read_symbol(m.get_bv_type(12), I);
  m.gc({}, {}, {});
  // An entry left in either table would point at a freed type, and the next request for width 12
  // could hand it out.
  EXPECT_EQ(m.width_types_.size(), 0u);
  EXPECT_EQ(m.width_of_type_.size(), 0u);
  EXPECT_EQ(m.array_read_symbols_.size(), 0u);
  const Type* bv12 = m.get_bv_type(12);
  unsigned long w = 0;
  ASSERT_TRUE(m.is_bv_type(bv12, &w));
  EXPECT_EQ(w, 12u);
  const Symbol* r = m.make_array_read_symbol(bv12, I);
  // Component 2 is the index type, after the application type and the array type, so the new
  // symbol has to refer to the remade 12-bit type.
  EXPECT_EQ(r->get_type()->get_component(2), bv12);
}

TEST_F(GcTest, FloatingPointSymbolsAndFormatsOfDeadTerms) {
  const Term_* x = var("x", m.get_fp_type(8, 23));
  // A second format that only dead terms use, to show that the caches are cleared entry by entry
  // and not as a whole.
  const Term_* h = var("h", m.get_fp_type(5, 10));
  const Term_* rm = m.make_fprounding_even();
  const Term_* root = m.make_fp_lt(m.make_fp_add(rm, x, x), x);
  m.make_fp_to_ubv(8, rm, h);
  m.make_fp_add(rm, h, h);
  m.gc({root}, {}, {});

  EXPECT_EQ(m.fp_to_ubv_cache_.key_to_symbol.size(), 0u);
  EXPECT_EQ(m.fp_to_ubv_cache_.symbol_to_key.size(), 0u);
  // Two addition symbols were made, one per format. Only the one for (8, 23), used under root, is
  // left.
  EXPECT_EQ(m.fp_add_cache_.key_to_symbol.size(), 1u);
  EXPECT_EQ(m.fp_width_types_.size(), 1u);
  EXPECT_EQ(m.fp_format_of_type_.size(), 1u);
  EXPECT_EQ(m.make_fp_add(rm, x, x), root->get_child(0));

  // Made anew on request, and recognised.
  const Symbol* conv = m.make_fp_to_ubv_symbol(5, 10, 8);
  std::size_t e = 0, mw = 0, w = 0;
  ASSERT_TRUE(m.is_fp_to_ubv(conv, &e, &mw, &w));
  EXPECT_EQ(e, 5u);
  EXPECT_EQ(w, 8u);
  EXPECT_TRUE(m.is_fp_type(m.get_fp_type(5, 10), &e, &mw));
  EXPECT_EQ(mw, 10u);
}

TEST_F(GcTest, SurvivingEnumerationsKeepTheirWholeDomain) {
  const Type* color = m.get_enum_type("Color", {"red", "green", "blue"});
  const Type* size = m.get_enum_type("Size", {"small", "large"});
  const Term_* c = var("c", color);
  // Fetched before the collection because it is to be a root itself. Nothing else refers to Size.
  const Symbol* large = m.get_signature()->get_symbol("large");
  (void)size;

  // Color survives through a term of its type, Size through a root value.
  m.gc({c}, {large}, {});

  hsh::HashSet<const Symbol*> values;
  ASSERT_TRUE(m.is_enum_type(color, &values));
  ASSERT_EQ(values.size(), 3u);
  std::set<std::string> names;
  for (const Symbol* v : values) {
    // Every value is alive and still declared.
    names.insert(v->get_name());
    EXPECT_EQ(m.get_signature()->get_symbol(v->get_name()), v);
    EXPECT_TRUE(m.is_enum_value(v));
  }
  EXPECT_EQ(names, (std::set<std::string>{"blue", "green", "red"}));
  // The order of the values does not matter: the same domain listed differently finds the existing
  // type.
  EXPECT_EQ(m.get_enum_type("Color", {"green", "blue", "red"}), color);

  const Type* size_type = large->get_type();
  ASSERT_TRUE(m.is_enum_type(size_type, &values));
  // The set still held the three colours, so a count of 2 shows that is_enum_type replaces its
  // contents.
  EXPECT_EQ(values.size(), 2u);
  // small is no root. It stays because its enumeration does, since a type with part of its domain
  // gone would change meaning.
  EXPECT_NE(m.get_signature()->get_symbol("small"), nullptr);

  // An enumeration that nothing reaches goes with its values.
  m.gc({}, {}, {});
  EXPECT_EQ(m.enum_types_.size(), 0u);
  EXPECT_EQ(m.get_simple_type("Color", true), nullptr);
  EXPECT_EQ(m.get_signature()->get_symbol("red"), nullptr);
}

TEST_F(GcTest, ReleasedButReachableObjectsStayAllocated) {
  // A type and a symbol released one by one while a surviving term still
  // uses them: the collection must not free them under the term.
  const Type* U = m.get_simple_type("U", false);
  const Term_* u = var("u", U);
  const Term_* y = var("y", I);
  const Term_* root = m.make_equal(u, u);
  const Term_* root2 = m.make_leq(y, y);
  // Releasing takes the type and the symbol out of lookup, but u and y still point to them.
  m.free_type(U);
  m.free_symbol(y->get_symbol());
  m.gc({root, root2}, {}, {});

  EXPECT_EQ(u->get_symbol()->get_type()->get_name(), "U");
  EXPECT_STREQ(y->get_symbol()->get_name(), "y");
  EXPECT_EQ(root->to_str(), "(`=_U` u u)");
  // New types and symbols get ids of their own.
  const Type* U2 = m.get_simple_type("U", false);
  // A released type is not revived by its name: the new U is another object, while a released
  // symbol such as y below is found again.
  EXPECT_NE(U2, U);
  // Reusing the id of the old U would give two live types the same id.
  EXPECT_GT(U2->get_id(), U->get_id());
  const Symbol* z = m.make_symbol("z", I);
  EXPECT_GT(z->get_id(), y->get_symbol()->get_id());
  // The released y comes back when declared again with its type.
  EXPECT_EQ(m.make_symbol("y", I), y->get_symbol());

  // Once nothing reaches them they are freed.
  m.gc({}, {}, {});
  EXPECT_EQ(m.get_signature()->size(), 26u);
}

// Removed types leave the lookup and the size but stay allocated as long as keep names them.
TEST(TypeUniverseGc, KeepsRemovedTypesThatAreKept) {
  TypeUniverse u;
  const Type* a = u.make_type("A");
  const Type* b = u.make_type("B");
  const Type* ab = u.make_type({a, b});
  u.remove_type(a);
  u.remove_type(ab);
  hsh::HashSet<const Type*> keep;
  keep.insert(a);
  keep.insert(ab);
  keep.insert(b);
  u.gc(keep);
  EXPECT_EQ(a->get_name(), "A");
  EXPECT_EQ(ab->get_component(1), b);
  // Only b is still listed. a and ab are alive but not counted.
  EXPECT_EQ(u.size(), 1u);
  // Ids of kept removed types are not handed out again.
  EXPECT_EQ(u.make_type("C")->get_id(), ab->get_id() + 1);
  EXPECT_NE(u.make_type("A"), a);
  // With keep empty the next collection frees a, b and ab, so none of these pointers may be used
  // after it.
  keep.clear();
  u.gc(keep);
  EXPECT_EQ(u.size(), 0u);
  // With no type left to hold an id, numbering falls back to 2.
  EXPECT_EQ(u.make_type("D")->get_id(), 2u);
}

}  // namespace
}  // namespace zolt
