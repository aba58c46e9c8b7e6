/*
 * Runs the term manager through its life: the built-in signature, checked term construction, the
 * simplifier hook, naming of symbols and variables, and release of symbols and types. A fresh
 * manager is built for each test, so exact ids and generated names can be written down as expected
 * values. Terms, symbols and types are compared by pointer, which works because building the same
 * thing twice gives back the same object. Failures are compared as whole message texts, captured
 * from a closure by error_of.
 */
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using zolt::Symbol;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;
namespace SymbolTag = zolt::SymbolTag;

using zolt::testutil::error_of;

// The manager must stay the first member: members are initialised in declaration order, and the
// three type pointers are read from it. They point into the manager's own type universe, so they
// are good for one test only.
struct ManagerTest : ::testing::Test {
  TermManager mgr;
  const Type* B = mgr.get_bool_type();
  const Type* R = mgr.get_real_type();
  const Type* I = mgr.get_int_type();

  // A function type is a compound type whose first component is the application type, followed by
  // the argument types and then the result. So fn({I, B}, R) builds the list {->, Int, Bool,
  // Real}. The vector is taken by value because it is extended in place.
  const Type* fn(std::vector<const Type*> args, const Type* result) {
    args.insert(args.begin(), mgr.get_type_universe()->get_application_type());
    args.push_back(result);
    return mgr.get_type_universe()->make_type(args);
  }
  // Asking for the same name and type twice gives the same symbol, while a name already declared
  // with another type throws.
  const Term_* var(const char* name, const Type* t) { return mgr.make_constant(mgr.make_symbol(name, t)); }
};

TEST_F(ManagerTest, StandardSignature) {
  const char* names[] = {"true",
                         "false",
                         "not",
                         "and",
                         "or",
                         "iff",
                         "+_rat",
                         "*_rat",
                         "/_rat",
                         "<=_rat",
                         "=_rat",
                         "+_int",
                         "*_int",
                         "<=_int",
                         "=_int",
                         "floor",
                         "pi",
                         "exp",
                         "sin",
                         "log",
                         "asin",
                         "pow",
                         "fprounding_even",
                         "fprounding_zero",
                         "fprounding_plus_inf",
                         "fprounding_minus_inf"};
  // Runs parallel to the name list, so an entry added to one must be added at the same position in
  // the other. Tags are not unique: rational and integer plus share 7, so a tag names the
  // operation and not the sort it works on.
  int tags[] = {1, 2, 5, 3, 4, 6, 7, 8, 9, 11, 12, 7, 8, 11, 12, 10, 74, 75, 76, 77, 79, 78, 0, 0, 0, 0};
  zolt::Signature* sig = mgr.get_signature();
  // Together with the loop below this pins the whole signature: 26 names are looked up and no
  // other symbol may be present.
  EXPECT_EQ(sig->size(), 26u);
  for (int k = 0; k < 26; ++k) {
    // Built-in names are stored between backquotes. User symbols may not start with that
    // character, so a user's "and" cannot collide with the built-in one.
    std::string stored = std::string("`") + names[k] + "`";
    const Symbol* s = sig->get_symbol(stored.c_str());
    ASSERT_NE(s, nullptr) << stored;
    // Ids count from 1 in the order of the list, so a built-in inserted in the middle shifts the
    // ids after it.
    EXPECT_EQ(s->get_id(), static_cast<uint64_t>(k + 1)) << stored;
    EXPECT_EQ(mgr.get_tag(s), tags[k]) << stored;
    EXPECT_TRUE(mgr.is_interpreted(s)) << stored;
    // Having no arguments is not enough to be a constant here: "true" and "pi" take none and still
    // must answer no.
    EXPECT_FALSE(mgr.is_constant(s)) << stored;
    EXPECT_FALSE(mgr.is_variable(s)) << stored;
    EXPECT_FALSE(mgr.is_uninterpreted_function(s)) << stored;
  }

  // The standard types come first, in order; Int lies below Real.
  const char* types[] = {"Bool", "Real", "Int", "Array", "BitVec", "FPRounding", "FP"};
  const Type* got[] = {B,
                       R,
                       I,
                       mgr.get_array_marker_type(),
                       mgr.get_bv_marker_type(),
                       mgr.get_fprounding_type(),
                       mgr.get_fp_marker_type()};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(got[k]->get_name(), types[k]);
    // Numbering starts at 2 because the application type already holds id 1, so Bool is 2 and FP
    // is 8.
    EXPECT_EQ(got[k]->get_id(), static_cast<uint64_t>(k + 2));
  }
  EXPECT_TRUE(mgr.get_type_universe()->is_subtype(I, R));
  EXPECT_FALSE(mgr.get_type_universe()->is_subtype(R, I));

  EXPECT_EQ(mgr.get_true_term()->get_id(), 1u);
  EXPECT_EQ(mgr.get_false_term()->get_id(), 2u);
  EXPECT_EQ(mgr.get_true_term()->get_symbol(), mgr.get_true_symbol());
  // Only true and false exist as terms at the start. Other built-ins without arguments, such as
  // pi, have symbols but get a term when one is asked for.
  EXPECT_EQ(mgr.get_term_bank()->size(), 2u);
  EXPECT_EQ(mgr.get_floor_symbol()->get_output_type(), I);
  EXPECT_EQ(mgr.get_pi_symbol()->get_arity(), 0u);
  EXPECT_EQ(mgr.get_pow_symbol()->get_arity(), 2u);
  EXPECT_EQ(mgr.get_equality_symbols().size(), 2u);
  EXPECT_TRUE(mgr.get_equality_symbols().count(mgr.get_int_equal_symbol()));

  // The later tests rely on these defaults: type errors are reported without any setup, while
  // simplification needs both the flag and an installed simplifier.
  EXPECT_TRUE(mgr.typecheck_enabled());
  EXPECT_FALSE(mgr.simplify_enabled());
  EXPECT_TRUE(mgr.forbid_bool_arguments());
  EXPECT_EQ(mgr.get_simplifier(), nullptr);
}

TEST_F(ManagerTest, TypeAndArityErrors) {
  const Term_* i = var("i", I);
  const Term_* r = var("r", R);
  const Term_* p = var("p", B);

  // Int is accepted where Real is expected.
  const Term_* sum = mgr.make_term(mgr.get_rat_plus_symbol(), {i, r});
  EXPECT_EQ(sum->to_str(), "(`+_rat` i r)");
  EXPECT_EQ(mgr.make_term(mgr.get_rat_plus_symbol(), {i, r}), sum);

  // The subtype rule works in one direction only, so the Real argument is refused where Int is
  // wanted. The text in brackets at the end tells which symbol or constructor was being applied.
  EXPECT_EQ(error_of([&] {
              mgr.make_term(mgr.get_int_plus_symbol(), {i, r});
            }),
            "type error. term r has type Real, but Int was expected. (`+_int`)");
  // Through a constructor the error names the constructor.
  EXPECT_EQ(error_of([&] { mgr.make_bin(mgr.get_int_plus_symbol(), sum, i, "make_plus"); }),
            "type error. term (`+_rat` _ _) has type Real, but Int was expected. (make_plus)");
  // ... and the name does not outlive the failed construction.
  EXPECT_STREQ(mgr.get_context_name(), "");
  EXPECT_EQ(error_of([&] { mgr.make_term(mgr.get_not_symbol(), {i}); }),
            "type error. term i has type Int, but Bool was expected. (`not`)");

  EXPECT_EQ(error_of([&] {
              mgr.make_term(mgr.get_not_symbol(), {p, p});
            }),
            "wrong arity for symbol `not`. expected 1, got 2");
  // A constant is an application to zero arguments, so a binary symbol fails on its arity and not
  // on its kind.
  EXPECT_EQ(error_of([&] { mgr.make_constant(mgr.get_and_symbol()); }),
            "wrong arity for symbol `and`. expected 2, got 0");

  const Symbol* f = mgr.make_symbol("f", fn({I, B}, R));
  const Term_* fip = mgr.make_uninterpreted_function(f, {i, p});
  EXPECT_EQ(fip->to_shallow_str(), "(f _ _)");
  // Both arguments have the wrong type here, and the message reports the first one.
  EXPECT_EQ(error_of([&] {
              mgr.make_uninterpreted_function(f, {p, i});
            }),
            "type error. term p has type Bool, but Int was expected. (make_uninterpreted_function)");

  // No term was made by the failed calls.
  std::size_t before = mgr.get_term_bank()->size();
  // The first argument fits and the second does not, so the call fails part way through the list
  // and must still leave the bank as it was.
  EXPECT_THROW(mgr.make_term(mgr.get_and_symbol(), {p, i}), TermManager::error);
  EXPECT_EQ(mgr.get_term_bank()->size(), before);
}

TEST_F(ManagerTest, UncheckedConstruction) {
  const Term_* i = var("i", I);
  const Term_* p = var("p", B);
  {
    // The switch sets the flag for the enclosing block and puts the earlier value back when the
    // block ends, which is checked right after it.
    TermManager::TypecheckSwitch off(mgr, false);
    const Term_* bad = mgr.make_term(mgr.get_and_symbol(), {p, i});
    EXPECT_EQ(bad->to_str(), "(`and` p i)");
    // A list of the wrong length is still refused: the bank would read
    // past its end.
    EXPECT_EQ(error_of([&] { mgr.make_term(mgr.get_and_symbol(), {p}); }),
              "wrong arity for symbol `and`. expected 2, got 1");
  }
  EXPECT_TRUE(mgr.typecheck_enabled());
  // The length check also holds when this lower-level entry is called directly.
  EXPECT_EQ(error_of([&] { mgr.do_make_term(mgr.get_not_symbol(), {}); }),
            "wrong arity for symbol `not`. expected 1, got 0");
}

// Simplifies (not (not t)) to t and builds nested terms through the manager's
// own scratch list, which clobbers the caller's list when it is that list.
struct DoubleNegation : zolt::TermSimplifier {
  TermManager& m;
  // Lets a test prove that the manager did not consult the simplifier, which the resulting term
  // alone could not show.
  int calls = 0;
  const Term_* result = nullptr;
  explicit DoubleNegation(TermManager& m) : m(m) {}
  // A non-null result replaces the term being built. Null means the simplifier declines, and the
  // manager then builds the plain application.
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override {
    ++calls;
    if (s == m.get_and_symbol()) {
      // Both pointers are copied out before the nested call, so there is something to compare with
      // if the list is overwritten. The nested term uses them in swapped order, which makes an
      // overwritten list visible.
      const Term_* a = args[0];
      const Term_* b = args[1];
      // A nested construction through the shared scratch list.
      m.make_bin(m.get_or_symbol(), b, a, "make_or");
      // The arguments seen must still be those of the outer call.
      EXPECT_EQ(args[0], a);
      EXPECT_EQ(args[1], b);
      return nullptr;
    }
    // The symbol is tested first, so args[0] is not read for a symbol that has no arguments.
    if (s == m.get_not_symbol() && args[0]->get_symbol() == m.get_not_symbol()) {
      return args[0]->get_child(0);
    }
    return nullptr;
  }
};

TEST_F(ManagerTest, Simplifier) {
  const Term_* p = var("p", B);
  const Term_* q = var("q", B);
  DoubleNegation simp(mgr);

  // Installed but switched off, or switched on with none installed: plain.
  mgr.set_simplifier(&simp);
  const Term_* np = mgr.make_term(mgr.get_not_symbol(), {p});
  const Term_* nnp = mgr.make_term(mgr.get_not_symbol(), {np});
  EXPECT_EQ(nnp->get_child(0), np);
  EXPECT_EQ(simp.calls, 0);
  mgr.set_simplifier(nullptr);
  mgr.set_simplify_enabled(true);
  // With no simplifier to ask, the enabled flag has no effect and the term built earlier is found
  // again.
  EXPECT_EQ(mgr.make_term(mgr.get_not_symbol(), {np}), nnp);

  mgr.set_simplifier(&simp);
  // The plain double negation is already in the bank, yet p comes back, so the simplifier's answer
  // takes precedence over an existing term.
  EXPECT_EQ(mgr.make_term(mgr.get_not_symbol(), {np}), p);
  EXPECT_EQ(mgr.make_constant(mgr.get_pi_symbol())->get_symbol(), mgr.get_pi_symbol());

  // The simplifier declines after overwriting the scratch list: the term is
  // still made from the original arguments.
  const Term_* pq = mgr.make_bin(mgr.get_and_symbol(), p, q, "make_and");
  // Had the manager built from the overwritten scratch list, this would read q before p.
  EXPECT_EQ(pq->to_str(), "(`and` p q)");
  // The expectations inside the simplifier record failures without stopping the test, so they are
  // gathered here.
  EXPECT_FALSE(::testing::Test::HasFailure());

  {
    // Two ways to bypass the simplifier follow: clearing the flag and installing null. Both must
    // give the plain term, and both must restore the earlier setting.
    TermManager::SimplifySwitch off(mgr, false);
    EXPECT_EQ(mgr.make_term(mgr.get_not_symbol(), {np}), nnp);
  }
  EXPECT_TRUE(mgr.simplify_enabled());
  {
    TermManager::SimplifierSwitch none(mgr, nullptr);
    EXPECT_EQ(mgr.make_term(mgr.get_not_symbol(), {np}), nnp);
  }
  EXPECT_EQ(mgr.get_simplifier(), &simp);
}

TEST_F(ManagerTest, StandardSimplifierInstalled) {
  zolt::StdTermSimplifier simp(&mgr);
  mgr.set_simplifier(&simp);
  mgr.set_simplify_enabled(true);
  const Term_* p = var("p", B);
  // An empty argument list must be accepted, as constants have no children to look at.
  EXPECT_EQ(simp(mgr.get_true_symbol(), {}), nullptr);
  const Term_* np = mgr.make_term(mgr.get_not_symbol(), {p});
  EXPECT_EQ(np->to_str(), "(`not` p)");
  EXPECT_EQ(mgr.make_term(mgr.get_not_symbol(), {np}), p);
  // An ill-typed argument is still reported while a simplifier is active.
  EXPECT_EQ(error_of([&] { mgr.make_term(mgr.get_not_symbol(), {var("n", I)}); }),
            "type error. term n has type Int, but Bool was expected. (`not`)");
}

TEST_F(ManagerTest, UserSymbols) {
  EXPECT_EQ(error_of([&] { mgr.make_symbol("", I); }), "Empty name for symbol");
  // The two refused leading characters are reserved: the backquote marks built-ins and the
  // apostrophe marks variables.
  EXPECT_EQ(error_of([&] { mgr.make_symbol("`x", I); }), "Symbols can't start with the \"`\" character");
  EXPECT_EQ(error_of([&] { mgr.make_symbol("'x", I); }), "Symbols can't start with the \"'\" character");
  const Symbol* x = mgr.make_symbol("x", I);
  // Declaring again with the same type is harmless and returns the first symbol. With another type
  // the error comes from the signature, hence the explicit exception type on the next check.
  EXPECT_EQ(mgr.make_symbol("x", I), x);
  EXPECT_EQ(error_of<zolt::Signature::error>([&] { mgr.make_symbol("x", R); }),
            "A symbol with name `x' already exists, with type: Int");

  // A free name is returned unchanged, and a taken one gets the first free suffix counted from 0.
  // The call only looks and reserves nothing, so the name can repeat until a symbol is made with
  // it.
  EXPECT_EQ(mgr.get_unused_symbol_name("y"), "y");
  EXPECT_EQ(mgr.get_unused_symbol_name("x"), "x_0");
  mgr.make_symbol("x_0", I);
  EXPECT_EQ(mgr.get_unused_symbol_name("x"), "x_1");
  EXPECT_EQ(mgr.get_unused_symbol_name("x"), "x_1");  // numbering restarts per call
  const Symbol* u = mgr.make_unique_symbol("x", B);
  EXPECT_STREQ(u->get_name(), "x_1");

  EXPECT_TRUE(mgr.is_constant(x));
  EXPECT_FALSE(mgr.is_interpreted(x));
  EXPECT_EQ(mgr.get_tag(x), SymbolTag::UNKNOWN);
  const Symbol* f = mgr.make_symbol("f", fn({I}, B));
  // The arity of the type decides between constant and function: f takes one argument, x takes
  // none.
  EXPECT_TRUE(mgr.is_uninterpreted_function(f));
  EXPECT_FALSE(mgr.is_constant(f));
  EXPECT_FALSE(mgr.is_variable(f));
  EXPECT_FALSE(mgr.is_number(x));

  // Declaring a built-in again returns it and records the new tag.
  const Symbol* a = mgr.add_interpreted_symbol("and", fn({B, B}, B), SymbolTag::OR);
  EXPECT_EQ(a, mgr.get_and_symbol());
  EXPECT_EQ(mgr.get_tag(a), SymbolTag::OR);
}

TEST_F(ManagerTest, Variables) {
  // One counter serves all types, so the Bool variable takes the number between the two Int ones.
  const Term_* v1 = mgr.make_fresh_variable(I);
  const Term_* v2 = mgr.make_fresh_variable(B);
  const Term_* v3 = mgr.make_fresh_variable(I);
  EXPECT_EQ(v1->to_str(), "'1");
  EXPECT_EQ(v2->to_str(), "'2");
  EXPECT_EQ(v3->to_str(), "'3");
  EXPECT_TRUE(mgr.is_variable(v1->get_symbol()));
  EXPECT_FALSE(mgr.is_constant(v1->get_symbol()));

  // The next name is taken: the call fails and uses up its number.
  mgr.get_signature()->add_symbol("'4", I);
  EXPECT_EQ(error_of([&] { mgr.make_fresh_variable(I); }),
            "impossible to create variable '4, because there's already a symbol with the same name");
  EXPECT_EQ(mgr.make_fresh_variable(I)->to_str(), "'5");
  EXPECT_EQ(error_of([&] { mgr.make_fresh_variable(fn({I}, I)); }), "Higher-order variables are not supported");
  // The refused function type used up number 6, just as the name clash used up 4.
  EXPECT_EQ(mgr.make_fresh_variable(R)->to_str(), "'7");

  // A taken variable name gets a suffix instead of an error, so equal names still give distinct
  // variables.
  const Term_* x = mgr.make_named_variable("x", I);
  const Term_* x0 = mgr.make_named_variable("x", I);
  EXPECT_EQ(x->to_str(), "'x");
  EXPECT_EQ(x0->to_str(), "'x_0");
  EXPECT_NE(x, x0);
  EXPECT_TRUE(mgr.is_variable(x0->get_symbol()));
  // Unlike make_symbol, an empty name is accepted here, and the variable is then called by the
  // apostrophe alone.
  EXPECT_EQ(mgr.make_named_variable("", B)->to_str(), "'");
  // A leading digit could otherwise produce the same names as the numbered fresh variables.
  EXPECT_EQ(error_of([&] { mgr.make_named_variable("3x", I); }), "Variable names can't start with a number");
  EXPECT_EQ(error_of([&] { mgr.make_named_variable("g", fn({I, I}, B)); }), "Higher-order variables are not supported");
  // The type was refused before any symbol had been registered.
  EXPECT_EQ(mgr.get_signature()->get_symbol("'g"), nullptr);

  // Variables skip the check and the simplifier.
  struct Refuse : zolt::TermSimplifier {
    const Term_* operator()(const Symbol*, const std::vector<const Term_*>&) override {
      ADD_FAILURE() << "simplifier called";
      return nullptr;
    }
  } refuse;
  // Both switches are declared after the simplifier and so are undone before it is destroyed. The
  // manager is never left pointing at a dead object.
  TermManager::SimplifierSwitch sw(mgr, &refuse);
  TermManager::SimplifySwitch on(mgr, true);
  mgr.make_fresh_variable(I);
  mgr.make_named_variable("y", I);
}

TEST_F(ManagerTest, Release) {
  const Symbol* x = mgr.make_symbol("x", I);
  const Term_* tx = mgr.make_constant(x);
  mgr.free_symbol(x);
  EXPECT_EQ(mgr.get_signature()->get_symbol("x"), nullptr);
  EXPECT_EQ(tx->to_str(), "x");  // still readable until the next collection
  // Before a collection, declaring the freed name with its old type brings back the same object.
  EXPECT_EQ(mgr.make_symbol("x", I), x);
  mgr.free_symbol(x);
  const Symbol* xr = mgr.make_symbol("x", R);
  // Freeing the old symbol again leaves its successor alone.
  mgr.free_symbol(x);
  EXPECT_EQ(mgr.get_signature()->get_symbol("x"), xr);
  mgr.free_symbol(xr);
  // Freeing a symbol throws when nothing is registered under its name, in contrast to the silent
  // case above, where a successor holds the name.
  EXPECT_EQ(error_of<zolt::Signature::error>([&] { mgr.free_symbol(xr); }), "No symbol with name `x' is present");

  zolt::TypeUniverse* u = mgr.get_type_universe();
  const Type* s = u->make_type("S");
  const Type* c = u->make_type({mgr.get_array_marker_type(), I, s});
  std::size_t before = u->size();
  // The compound type goes first, as it has S among its components.
  mgr.free_type(c);
  mgr.free_type(s);
  EXPECT_EQ(u->size(), before - 2);
  // A freed type is not revived: the same name gives a new object, while the old one can still be
  // read.
  EXPECT_NE(u->make_type("S"), s);
  EXPECT_EQ(s->get_name(), "S");
}

// Reaches the tables that sort declarations and enumerations fill.
struct OpenManager : TermManager {
  using TermManager::enum_types_;
  using TermManager::simple_types_;
};

TEST(ManagerRelease, FreeTypeClearsItsTables) {
  OpenManager m;
  zolt::TypeUniverse* u = m.get_type_universe();
  const Type* e = u->make_type("E");
  const Type* other = u->make_type("O");
  // The tables are filled by hand here, as make_type enters a type in the universe alone.
  m.simple_types_["E"] = e;
  m.simple_types_["O"] = other;
  m.enum_types_[e].insert(m.make_symbol("e1", e));
  const Type* pair = u->make_type({e, other});

  m.free_type(pair);  // a compound type leaves only the universe
  EXPECT_EQ(m.simple_types_.size(), 2u);
  EXPECT_EQ(m.enum_types_.size(), 1u);
  // A symbol made by make_symbol is normally not interpreted. Being listed as a member of an
  // enumeration makes e1 so, and freeing the pair must not disturb that.
  EXPECT_TRUE(m.is_interpreted(m.get_signature()->get_symbol("e1")));

  m.free_type(e);
  EXPECT_EQ(m.simple_types_.count("E"), 0u);
  EXPECT_EQ(m.simple_types_.count("O"), 1u);
  EXPECT_EQ(m.enum_types_.size(), 0u);
  // The type must leave the universe as well as both tables, or its name would still lead to the
  // old object.
  EXPECT_NE(u->make_type("E"), e);
  EXPECT_NE(u->make_type({e, other}), pair);
}

}  // namespace
