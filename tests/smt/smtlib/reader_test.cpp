// The SMT-LIB 2 script reader: the conjunction of a script's assertions,
// its commands, sorts and sort definitions, declarations, quantifiers,
// named and annotated terms, and its errors with their line.

#include "smt/smtlib/smtlib2parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

// Runs scripts through a real SmtLib2Parser and compares the result with terms built directly in
// the same TermManager. The manager and the reader last for one test, so a later read() sees what
// an earlier one declared, while error_of() starts a new parser on the same manager. Equal terms
// share one handle there, which is why the tests can compare plain pointers. The manager is
// declared ahead of the reader because the reader is constructed with its address and must be
// destroyed first.
class SmtLib2ReaderTest : public ::testing::Test {
 protected:
  // Scripts declare functions and sorts over Bool, as solver instances
  // allow them to.
  SmtLib2ReaderTest() { m.set_forbid_bool_arguments(false); }

  // Returns the conjunction of this call's assertions only; declarations made by earlier calls
  // stay visible. An exception is not caught here, so a malformed script fails the test.
  const Term_* read(const std::string& text) {
    std::istringstream in(text);
    return reader.parse(in);
  }
  // The message of the error a script raises, or "<no error>".
  std::string error_of(const std::string& text) {
    // A new parser keeps sort declarations, definitions and names of one case out of the next.
    // Constants still land in the shared manager, so cases must not give one name two types by
    // accident.
    SmtLib2Parser fresh(&m, true);
    std::istringstream in(text);
    try {
      fresh.parse(in);
    } catch (const Exception& e) {
      // Checked only when parsing throws: the flag must be down again even though the scan was cut
      // short.
      EXPECT_FALSE(fresh.token_text_in_use) << text;
      return e.get_msg();
    }
    return "<no error>";
  }
  // Gives the handle the reader itself gets for a constant of this name and type, whether or not a
  // script has declared it yet.
  const Term_* cnst(const char* name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }

  TermManager m;
  SmtLib2Parser reader{&m, true};
};

TEST_F(SmtLib2ReaderTest, ConjunctionOfTheAssertions) {
  const Type* B = m.get_bool_type();
  // With no assertions the conjunction is the true term, not null.
  EXPECT_EQ(read(""), m.get_true_term());
  EXPECT_EQ(read("; only a comment\n"), m.get_true_term());
  EXPECT_EQ(reader.get_logic(), "");
  // A single assertion comes back as itself, with no true in front of it.
  EXPECT_EQ(read("(declare-const a Bool)(assert a)"), cnst("a", B));
  const Term_* a = cnst("a", B);
  const Term_* b = cnst("b", B);
  const Term_* c = cnst("c", B);
  // From two assertions on, the conjunction is folded from the left starting at true: a and b give
  // ((true and a) and b). No simplifier is installed, so the leading true stays in the expected
  // term.
  EXPECT_EQ(read("(declare-const b Bool)(assert a)(check-sat)(assert b)(get-model)"),
            m.make_and(m.make_and(m.get_true_term(), a), b));
  // reset-assertions keeps what was asserted; .internal-parse-terms
  // replaces it.
  EXPECT_EQ(read("(assert a)(reset-assertions)(assert b)"), m.make_and(m.make_and(m.get_true_term(), a), b));
  // The listed terms keep their written order c, b, a, and the asserted a and b no longer count.
  EXPECT_EQ(read("(declare-const c Bool)(assert a)(assert b)(.internal-parse-terms (c b a))"),
            m.make_and(m.make_and(m.make_and(m.get_true_term(), c), b), a));
  // Nothing after exit is read, however malformed.
  EXPECT_EQ(read("(assert a)(exit)(assert b)(((#"), a);
  EXPECT_EQ(reader.get_status(), 0);
}

TEST_F(SmtLib2ReaderTest, QueriesAreIgnoredOthersUnsupported) {
  EXPECT_EQ(read("(set-info :status unsat)(set-option :produce-models true)(get-info :name)"
                 "(check-sat-assuming (true))(check-allsat (false))(get-value (x))(get-interpolant ())"
                 "(get-assertions)(get-unsat-core)(get-proof)(get-assignment)(get-unsat-assumptions)"),
            m.get_true_term());
  // The status stays 0 although the script sets :status unsat, so callers can't take the expected
  // answer from this reader.
  EXPECT_EQ(reader.get_status(), 0);
  // Each pair is a script and the exact message it must raise. The line in a message is that of
  // the offending token, counted from 1, and the unknown symbol case carries no line at all. The
  // bit-vector width 4294967304 is 2^32 + 8, so a reader that cut it to 32 bits would quietly
  // accept a width of 8.
  const std::vector<std::pair<const char*, const char*>> cases = {
      // push and pop keep a stack of assertions; a pop needs its push.
      {"(check-sat)\n\n\n\n(push 1)", "<no error>"},
      {"(pop 1)", "pop of 1 levels with 0 open (line: 1)"},
      {"(minimize 1)", "unsupported command: minimize (line: 1)"},
      {"(maximize 1)", "unsupported command: maximize (line: 1)"},
      {"(minmax 1 2)", "unsupported command: minmax (line: 1)"},
      {"(maxmin 1 2)", "unsupported command: maxmin (line: 1)"},
      {"(assert-soft true)", "unsupported command: assert-soft (line: 1)"},
      {"(get-objectives)", "unsupported command: get-objectives (line: 1)"},
      {"(load-objective-model 1)", "unsupported command: load-objective-model (line: 1)"},
      // Queries of the solver's options and echo change no formula.
      {"\n(get-option :x)", "<no error>"},
      {"(echo \"hi\")", "<no error>"},
      {"(check-sat)\n(declare-datatypes ((T 0)) (((a) (b))))", "unsupported command: declare-datatypes (line: 2)"},
      {"(set-logic QF_LRA)\n\n(set-logic QF_LRA)", "set-logic is invalid at this point (line: 3)"},
      // A faulty term is built, and fails, also where it is not asserted.
      {"(check-allsat (nope))", "unknown symbol: nope"},
      {"(push)", "syntax error, unexpected ')', expecting NUMERAL (line: 1)"},
      {"(set-option :x #b1)",
       "syntax error, unexpected BINCONSTANT, expecting RATCONSTANT or NUMERAL or STRING or SYMBOL (line: 1)"},
      {"(declare-fun f (Int) Int)\n(declare-const a Int)(declare-const b Int)\n(assert (f a, b))",
       "syntax error, unexpected $undefined (line: 3)"},
      {"(assert\n #xg)", "unrecognized text: # (line: 2)"},
      // A comment may end the script without a newline.
      {"(check-sat)\n; a last comment", "<no error>"},
      {"(declare-const w (_ BitVec 4294967304))", "numeral out of range: 4294967304 (line: 1)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.first), c.second) << c.first;
  }
  std::istringstream in("(set-logic QF_LRA)");
  // The logic is recorded also by a parser built with false as its second argument.
  SmtLib2Parser r(&m, false);
  r.parse(in);
  EXPECT_EQ(r.get_logic(), "QF_LRA");
}

TEST_F(SmtLib2ReaderTest, Sorts) {
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();
  // Each probe needs a name of its own, since the manager rejects a second declaration of a name
  // with another type.
  int probes = 0;
  const auto sort_of = [&](const std::string& sort) {
    const std::string name = "probe" + std::to_string(probes++);
    read("(declare-fun " + name + " () " + sort + ")");
    // Takes the sort from the manager's signature, so the check covers what the declaration really
    // stored.
    return m.get_signature()->get_symbol(name.c_str())->get_output_type();
  };
  EXPECT_EQ(sort_of("Float32"), sort_of("(_ FloatingPoint 8 24)"));
  // The script counts the hidden bit in the significand and get_fp_type does not: 24 in the text
  // becomes 23 here, with 8 exponent bits in both.
  EXPECT_EQ(sort_of("Float32"), m.get_fp_type(8, 23));
  EXPECT_EQ(sort_of("(_ BitVec 32)"), m.get_bv_type(32));
  EXPECT_EQ(sort_of("(Array Int Real)"), m.get_array_type(I, R));
  EXPECT_EQ(sort_of("RoundingMode"), m.get_fprounding_type());

  const std::vector<std::pair<const char*, const char*>> errors = {
      {"(declare-const b (_ BitVec 8 8))", "Unknown indexed sort BitVec 8 8 (line: 1)"},
      {"(declare-const b (_ Foo 3))", "Unknown indexed sort Foo 3 (line: 1)"},
      {"(declare-const a (Array Int))", "wrong number of parameters for sort Array (line: 1)"},
      {"(declare-const a Nope)", "undeclared sort Nope (line: 1)"},
      {"(declare-sort S 0)(declare-sort S 0)\n(declare-const a (S Int))", "sort S is not parametric (line: 2)"},
      {"(declare-const a (Nope Int))", "sort Nope is not parametric (line: 1)"},
      {"(declare-sort P 2)(declare-const a (P Int))", "wrong number of parameters for sort P (line: 1)"},
      {"(declare-sort P 2)(declare-const a P)", "wrong number of parameters for sort P (line: 1)"},
      {"(define-sort A () (Array Int Int))(declare-const a (A Int))",
       "wrong number of parameters for sort A (line: 1)"},
      {"(define-sort M (X) (Array Int X))\n(declare-const a X)", "undeclared sort X (line: 2)"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(error_of(c.first), c.second) << c.first;
  }
  // Called outside a parse, the reader's errors have no line.
  try {
    // Must throw; the next line is reached only if it returns.
    reader.make_sort("Nope");
    ADD_FAILURE() << "no error";
  } catch (const ParserInterface::error& e) {
    EXPECT_EQ(e.get_msg(), "undeclared sort Nope");
  }
}

TEST_F(SmtLib2ReaderTest, HugeSortArityReadsAtOnce) {
  // A declared arity costs nothing until the sort is used with that many
  // arguments: this once made 2^31 - 1 placeholder sorts.
  const std::size_t before = m.get_type_universe()->size();
  EXPECT_EQ(read("(declare-sort S 2147483647)(declare-sort T 1000000000)"), m.get_true_term());
  // Allows at most one new type for each of the two declared sorts, whatever their arity.
  EXPECT_LE(m.get_type_universe()->size(), before + 2);
  EXPECT_EQ(error_of("(declare-sort S 2147483647)\n(declare-const a (S Int Int))"),
            "wrong number of parameters for sort S (line: 2)");
  // The largest arity accepted is 2147483647; one more is refused as a numeral, before any sort is
  // made.
  EXPECT_EQ(error_of("(declare-sort S 2147483648)"), "numeral out of range: 2147483648 (line: 1)");
}

TEST_F(SmtLib2ReaderTest, SortDefinitionsAndTemplates) {
  // All definitions go through one script, so the later ones are read with the earlier ones in
  // force.
  read(
      "(declare-sort P 2)(declare-const p1 (P Int Bool))(declare-const p2 (P Int Bool))"
      "(define-sort M (X) (Array Int X))(declare-const m (M Real))"
      "(define-sort A () (Array Int Int))(declare-const a A)"
      "(define-sort F (X Y) (Array X (Array Y X)))(declare-const f (F Int Real))"
      "(define-sort Int () Bool)(declare-const i Int)"
      "(define-sort B () Int)(define-sort B () Real)(declare-const b B)");
  const auto type_of = [&](const char* name) { return m.get_signature()->get_symbol(name)->get_output_type(); };
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();
  // With true as second argument this is a lookup: a name without a type gives null, as the next
  // test relies on for X.
  const Type* P = m.get_simple_type("P", true);
  ASSERT_NE(P, nullptr);
  // An applied sort is a compound type whose first entry is the sort itself, followed by its
  // arguments. Both uses of (P Int Bool) must give the same handle.
  EXPECT_EQ(type_of("p1"), m.get_compound_type({P, I, m.get_bool_type()}));
  EXPECT_EQ(type_of("p1"), type_of("p2"));
  EXPECT_EQ(type_of("m"), m.get_array_type(I, R));
  EXPECT_EQ(type_of("a"), m.get_array_type(I, I));
  // With X = Int and Y = Real, (Array X (Array Y X)) becomes (Array Int (Array Real Int)); X has
  // to be replaced at both places.
  EXPECT_EQ(type_of("f"), m.get_array_type(I, m.get_array_type(R, I)));
  // A built-in sort cannot be redefined; a second definition replaces
  // the first.
  EXPECT_EQ(type_of("i"), I);
  EXPECT_EQ(type_of("b"), R);
}

TEST_F(SmtLib2ReaderTest, SortParametersNamedLikeLiveSortsStay) {
  // The parameters resolve to the existing sorts; releasing them after the
  // definition would take Int and S out of the term manager.
  read(
      "(declare-sort S 0)(declare-const s S)"
      "(define-sort K (Int S) (Array Int S))(declare-const k (K Real Bool))"
      "(declare-const n Int)(declare-const t S)");
  // Looks up declared symbols after the whole script, when the parameters of K have already been
  // released.
  const auto type_of = [&](const char* name) { return m.get_signature()->get_symbol(name)->get_output_type(); };
  const Type* S = m.get_simple_type("S", true);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(type_of("s"), S);
  EXPECT_EQ(type_of("t"), S);
  EXPECT_EQ(type_of("n"), m.get_int_type());
  // Within the definition the parameters stand for the arguments.
  EXPECT_EQ(type_of("k"), m.get_array_type(m.get_real_type(), m.get_bool_type()));
  // The built-in Int must still be found under its name, as the same handle, after serving as a
  // parameter name.
  EXPECT_EQ(m.get_simple_type("Int", true), m.get_int_type());
  // A parameter made for the definition goes.
  read("(define-sort M (X) (Array Int X))");
  EXPECT_EQ(m.get_simple_type("X", true), nullptr);
}

TEST_F(SmtLib2ReaderTest, Declarations) {
  // The two declarations of x1 as Int pass, because they agree; only the third, as Real, fails.
  // That message has no line. For a1 the second term differs from the first, which makes the
  // repeated name an error.
  const std::vector<std::pair<const char*, const char*>> errors = {
      {"(declare-fun and (Bool Bool) Bool)", "`and' is a built-in function (line: 1)"},
      {"(declare-const bvadd Int)", "`bvadd' is a built-in function (line: 1)"},
      {"(define-fun f () Int 1)\n(declare-const f Int)", "`f' is already defined (line: 2)"},
      {"(declare-const x1 Int)(declare-const x1 Int)(declare-const x1 Real)",
       "A symbol with name `x1' already exists, with type: Int"},
      {"(declare-const x2 Int)(assert (! (> x2 0) :named a1))(assert (! (< x2 0) :named a1))",
       "name `a1' already used (line: 1)"},
  };
  for (const auto& c : errors) {
    EXPECT_EQ(error_of(c.first), c.second) << c.first;
  }
  // A definition with parameters is substituted at each use.
  const Term_* x = cnst("x", m.get_int_type());
  // Both definitions vanish from the term: (inc x) becomes x + 1 and k becomes 3, so the result is
  // (= (+ x 1) 3) over the one constant x.
  EXPECT_EQ(read("(declare-const x Int)(define-fun inc ((y Int)) Int (+ y 1))(define-const k Int 3)"
                 "(assert (= (inc x) k))"),
            m.make_equal(m.make_plus(x, m.make_number(1)), m.make_number(3)));
}

TEST_F(SmtLib2ReaderTest, Quantifiers) {
  // A quantifier term holds its bound variable as child 0 and its body as child 1, so the checks
  // below walk from the outer quantifier (x) through the inner one (y) to (p x y).
  const Term_* t = read("(declare-fun p (Int Int) Bool)(assert (forall ((x Int) (y Int)) (p x y)))");
  // One bound variable per quantifier, the first variable outermost.
  ASSERT_EQ(m.get_tag(t->get_symbol()), SymbolTag::FORALL);
  const Term_* inner = (*t)[1];
  ASSERT_EQ(m.get_tag(inner->get_symbol()), SymbolTag::FORALL);
  // The first argument of p must be the very variable bound outside, and the second the one bound
  // inside; a swapped nesting order would fail here.
  EXPECT_EQ((*(*inner)[1])[0], (*t)[0]);
  EXPECT_EQ((*(*inner)[1])[1], (*inner)[0]);
  const Term_* e = read("(assert (exists ((x Int)) (> x 0)))");
  ASSERT_EQ(m.get_tag(e->get_symbol()), SymbolTag::EXISTS);
  // Inside the body x is a variable, not a constant of the signature.
  EXPECT_TRUE(m.is_variable((*e)[0]->get_symbol()));
  // The variables' scope ends with the quantifier.
  EXPECT_EQ(error_of("(assert (and (exists ((z Int)) (> z 0)) (> z 1)))"), "unknown symbol: z");
}

TEST_F(SmtLib2ReaderTest, NamedAndAnnotatedTerms) {
  // The name a1 is used as a term in the second assertion. The name b2 is given twice, which is
  // allowed here because both annotations sit on the same term.
  std::istringstream in(
      "(declare-const x Int)\n(assert (! (> x 0) :named a1))\n(assert (not a1))"
      "(assert (! (! (< x 5) :named b2) :foo bar :named b2))(assert (! (> x 0) :pattern 2))");
  const auto& named = reader.parse_named(in);
  const Term_* x = cnst("x", m.get_int_type());
  std::istringstream again("(assert (> x 0))");
  // Reading the text again gives the expected handle without fixing how the reader represents >.
  const Term_* pos = reader.parse_list(again).front();
  // Three :named attributes yield two entries, since the repeated b2 is listed once.
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].name, "a1");
  EXPECT_EQ(named[0].term, pos);
  EXPECT_EQ(named[1].name, "b2");
  const SmtLib2Parser::AttributeList* attrs = reader.get_annotations(named[1].term);
  ASSERT_NE(attrs, nullptr);
  // Attributes are kept from the innermost annotation outwards, and repeats are not merged.
  const SmtLib2Parser::AttributeList want = {{":named", "b2"}, {":foo", "bar"}, {":named", "b2"}};
  EXPECT_EQ(*attrs, want);
  // The first and last assertions share one term, so their attributes gather in one list, in
  // script order.
  const SmtLib2Parser::AttributeList want_pos = {{":named", "a1"}, {":pattern", "2"}};
  EXPECT_EQ(*reader.get_annotations(pos), want_pos);
  EXPECT_EQ(reader.get_annotations(x), nullptr);
  SmtLib2Parser::TermList annotated;
  reader.get_annotated_terms(annotated);
  ASSERT_EQ(annotated.size(), 2u);
  // The annotated terms come out ordered by term_lt, not in the order of the script.
  EXPECT_TRUE(term_lt(annotated[0], annotated[1]));

  // A new parser finds x undeclared in its own script because the manager already holds it, and a1
  // is free again because names belong to a parser.
  SmtLib2Parser single(&m, true);
  std::istringstream one("(assert (! (> x 0) :named a1))");
  const auto& just = single.parse_named(one);
  ASSERT_EQ(just.size(), 1u);
  EXPECT_EQ(just[0].name, "a1");
  EXPECT_EQ(just[0].term, pos);

  // Without recording, names are defined all the same.
  SmtLib2Parser quiet(&m, false);
  std::istringstream in2("(assert (! (= x 3) :named c3))(assert c3)");
  EXPECT_TRUE(quiet.parse_named(in2).empty());
  std::istringstream in3("(assert (! (= x 3) :named c3))(assert c3)");
  SmtLib2Parser quiet2(&m, false);
  const auto& both = quiet2.parse_list(in3);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], m.make_equal(x, m.make_number(3)));
  // The second assertion consists of the name alone and must read as the named term itself.
  EXPECT_EQ(both[1], both[0]);

  // Null sorts before a term and is not less than itself, as a strict ordering requires.
  EXPECT_TRUE(term_lt(nullptr, x));
  EXPECT_FALSE(term_lt(x, nullptr));
  EXPECT_FALSE(term_lt(nullptr, nullptr));
}

// A reader that derives from the script reader sees the grammar call its
// overrides.
class CountingReader : public SmtLib2Parser {
 public:
  using SmtLib2Parser::SmtLib2Parser;
  // Counts the call and then delegates, so the terms read are the same as with the base class; the
  // other overrides do likewise.
  const Term_* make_forall_term(const TermList& vars, const Term_* body) override {
    ++foralls;
    return SmtLib2Parser::make_forall_term(vars, body);
  }
  void define_let_binding(const std::string& name, const Term_* t, bool flag) override {
    lets.push_back(name);
    SmtLib2Parser::define_let_binding(name, t, flag);
  }
  const Term_* make_term(const std::string& name, const Type* sort, const IndexList& indices,
                         const TermList& args) override {
    names.push_back(name);
    return SmtLib2Parser::make_term(name, sort, indices, args);
  }
  int foralls = 0;
  std::vector<std::string> lets;
  std::vector<std::string> names;
};

TEST_F(SmtLib2ReaderTest, OverridesAreCalled) {
  CountingReader r(&m, false);
  std::istringstream in("(define-fun f ((a Int)) Int a)(assert (forall ((x Int)) (let ((y x)) (= (f y) y))))");
  r.parse(in);
  EXPECT_EQ(r.foralls, 1);
  // The "a" is the parameter of f and is recorded before "y", so it comes from reading the
  // definition and not from the later use (f y). Function parameters thus share the routine for
  // let bindings.
  EXPECT_EQ(r.lets, (std::vector<std::string>{"a", "y"}));
  // The short forms of make_term, and the quantifier routine, go through
  // the four-argument form.
  EXPECT_EQ(r.names, (std::vector<std::string>{"a", "x", "y", "f", "y", "=", "forall"}));
}

TEST_F(SmtLib2ReaderTest, DeepTermReads) {
  // Far beyond the default stack limit of a generated parser.
  const int depth = 200000;
  // Builds (= 0 (f (f ... 0))) with 200000 nested applications; the closing brackets of f come
  // first, then those of the equality and the assert.
  std::string text = "(declare-fun f (Int) Int)(assert (= 0 ";
  for (int i = 0; i < depth; ++i) {
    text += "(f ";
  }
  text += "0";
  text.append(depth, ')');
  text += "))";
  const Term_* t = read(text);
  const Term_* u = (*t)[1];
  int n = 0;
  // Walks down in a loop, as recursion this deep could exhaust the stack of the test itself. The
  // numeral 0 has arity 0 and ends it.
  while (u->get_arity() == 1) {
    u = (*u)[0];
    ++n;
  }
  EXPECT_EQ(n, depth);
}

}  // namespace
}  // namespace zolt
