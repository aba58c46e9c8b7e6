// LTL and PSL normal forms of the SONF writers: the simplifying builders,
// syntactic implication, duality, the equality simplification, the INIT,
// INVAR and TRANS split, the G merging, the SB00/EH00 rewriting, the PSL
// negation normal form and the normalisation over fresh variables. Shapes
// where the rules name them; meanings compared on every lasso by the
// evaluator of psl_oracle.h.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/whole_env_fixture.h"
#include "extension/core/sugar/LtlRewrite.h"
#include "extension/core/sugar/LtlSimplify.h"
#include "extension/core/sugar/PslNormalize.h"
#include "extension/core/sugar/PslSprint.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "psl_oracle.h"
#include "teld_test_seeds.h"

namespace {

// Fixture for formula tests. ltl() and op() build shared nodes, so EXPECT_EQ on two node pointers
// compares whole formulas by shape, while difference() compares their meaning on a bounded set of
// lassos. Tests that need enumerations declare them in the one layer made by SetUp.
class LtlNormalTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SugarMarvo_Init(env);
  }
  void TearDown() override {
    // The sugar package was started last on top of env, so it is shut down first.
    SugarMarvo_Quit(env);
    WholeEnvTest::TearDown();
  }

  node_ptr top(const char* name) { return op(DOT, Nil, atom(name)); }
  node_ptr t() { return op(TRUE, Nil); }
  node_ptr f() { return op(FALSE, Nil); }

  // x : {values} with its values declared as constants.
  void enumeration(const char* name, const std::vector<std::string>& values) {
    node_ptr list = Nil;
    // Consing puts each value in front, so walking backwards leaves the list in the order given.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      // The first character decides: "1" becomes a NUMBER node, "red" an ATOM.
      const bool number = std::isdigit(static_cast<unsigned char>((*it)[0])) != 0;
      node_ptr v = number ? num(std::stoi(*it)) : atom(it->c_str());
      // Two enumerations may share values, as x and z do with 1, 2 and 3; each constant is
      // declared once.
      if (!SymbTable_is_symbol_declared(st, v)) SymbLayer_declare_constant(layer, v);
      list = NodeMgr_cons(nodes, v, list);
    }
    SymbLayer_declare_state_var(layer, top(name), SymbType_create(env, TAG_ENUM, list));
  }

  // A core LTL formula from text, hash-consed.
  node_ptr ltl(const std::string& text) {
    node_ptr tree = Nil;
    int status = 1;
    const char* argv[2] = {nullptr, text.c_str()};
    marvo_yylineno = 0;
    // The text is read as the argument of a command: NEXTWFF when it contains "next(", LTLWFF
    // otherwise.
    const char* head = text.find("next(") != std::string::npos ? "NEXTWFF " : "LTLWFF ";
    // An error raised in the parser is turned into status -1, so it and a plain parse failure end
    // in the same expectation, and the caller gets Nil.
    if (!ErrorMgr_protect(errmgr, [&] { status = Parser_ReadCmdFromString(env, 2, argv, head, ";\n", &tree); })) {
      status = -1;
    }
    EXPECT_EQ(status, 0) << text << "\n" << errors();
    if (status != 0) return Nil;
    // The formula is taken out of the parsed command and normalised, so that equal formulas become
    // the same node and pointers can be compared.
    return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), cdr(car(tree)));
  }
  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    marvo_yylineno = 1;
    EXPECT_EQ(PslParser_read_string(env, (text + ";").c_str(), &tree), 0) << text << "\n" << errors();
    return tree;
  }
  std::string show(node_ptr n) {
    if (n == Nil) return "<null>";
    char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string out = s;
    MMfree(s);
    return out;
  }
  // PSL text; <>-> has none: the wff printer's form then.
  std::string show_psl(node_ptr n) {
    char* s = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { s = psl_node_sprint_expr(env, n); })) {
      errors();
      return show(n);
    }
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }
  // The strong suffix implication of kind over (premise, consequence).
  node_ptr strong(int kind, node_ptr premise, node_ptr consequence) {
    // The strength marker is a NOT without operand as the second child; walks over the tree such
    // as negations_on_atoms have to allow for it.
    return op(kind, op(COLON, premise, consequence), op(NOT, Nil));
  }

  // The letters: every assignment of the boolean atoms and of one value to
  // each enumeration (atoms "x=v").
  std::vector<int> letters(const std::vector<std::string>& atoms) {
    std::vector<int> out;
    // A letter is a bit mask in which bit i is the truth of atoms[i]. For "x=1" and "x=2" the
    // masks 01 and 10 stay, while 00 and 11 are dropped, since a variable has exactly one value.
    for (int l = 0; l < (1 << atoms.size()); ++l) {
      std::map<std::string, int> set;
      bool ok = true;
      for (size_t i = 0; i < atoms.size(); ++i) {
        const size_t eq = atoms[i].find('=');
        if (eq == std::string::npos) continue;
        const std::string var = atoms[i].substr(0, eq);
        // Adding zero matters as well: it creates the entry for a variable with no true value,
        // which then fails the n == 1 test.
        set[var] += (l >> i) & 1;
      }
      for (auto& [var, n] : set) ok = ok && n == 1;
      if (ok) out.push_back(l);
    }
    return out;
  }

  // The lassos u v^w over the letters (|u| up to max_u, |v| 1 to max_v).
  template <typename Visit>
  void for_each_lasso(const std::vector<int>& ls, int max_u, int max_v, Visit visit) {
    // The words hold indices into ls, not letters; they are translated below, because letters may
    // have dropped some masks.
    const auto us = psl_oracle::all_words(static_cast<int>(ls.size()), max_u);
    const auto vs = psl_oracle::all_words(static_cast<int>(ls.size()), max_v);
    for (const auto& ui : us) {
      for (const auto& vi : vs) {
        // A lasso without a loop would be a finite word, so the empty v is skipped.
        if (vi.empty()) continue;
        psl_oracle::Word u, v;
        for (int i : ui) u.push_back(ls[i]);
        for (int i : vi) v.push_back(ls[i]);
        // The visitor returns false to end the whole sweep.
        if (!visit(u, v)) return;
      }
    }
  }

  // The prefix length of the lassos: 2 over two atoms, 1 over more (the
  // sweeps of the seeded tests make up for it); TELD_LTL_LASSO="u:v" sets
  // the prefix and loop lengths of the sweeps.
  static int prefix_for(const std::vector<std::string>& atoms) {
    // atoi stops at the colon, so "1:3" gives prefix length 1 here and loop length 3 in loop_for.
    // Without a colon the loop length stays 2.
    if (const char* v = std::getenv("TELD_LTL_LASSO")) return std::atoi(v);
    return atoms.size() <= 2 ? 2 : 1;
  }
  static int loop_for() {
    const char* v = std::getenv("TELD_LTL_LASSO");
    const char* colon = v != nullptr ? std::strchr(v, ':') : nullptr;
    return colon != nullptr ? std::atoi(colon + 1) : 2;
  }

  // The first lasso on which x and y differ at the start, "" when none.
  std::string difference(node_ptr x, node_ptr y, const std::vector<std::string>& atoms, int max_u = -1,
                         int max_v = -1) {
    // Negative lengths ask for the defaults; lengths given by the caller win over the environment
    // variable.
    if (max_u < 0) max_u = prefix_for(atoms);
    if (max_v < 0) max_v = loop_for();
    std::string out;
    for_each_lasso(letters(atoms), max_u, max_v, [&](const psl_oracle::Word& u, const psl_oracle::Word& v) {
      psl_oracle::LassoEval e(atoms, u, v);
      const bool in_x = e.holds_at_start(x);
      if (in_x == e.holds_at_start(y)) return true;
      // The text states the verdict of x; that of y is the opposite.
      out = psl_oracle::word_text(u) + psl_oracle::word_text(v) + "^w: " + show(x) + (in_x ? " holds" : " fails");
      return false;
    });
    return out;
  }

  // Whether x implies y on every lasso.
  bool implies_on_lassos(node_ptr x, node_ptr y, const std::vector<std::string>& atoms) {
    bool all = true;
    for_each_lasso(letters(atoms), prefix_for(atoms), loop_for(),
                   [&](const psl_oracle::Word& u, const psl_oracle::Word& v) {
                     psl_oracle::LassoEval e(atoms, u, v);
                     // Returning the verdict stops the sweep at the first lasso where x holds and
                     // y fails.
                     all = !e.holds_at_start(x) || e.holds_at_start(y);
                     return all;
                   });
    return all;
  }

  // Seeded random core LTL formulas over atoms a, b (and c).
  class RandomLtl {
   public:
    RandomLtl(LtlNormalTest* test, unsigned seed, int atoms) : t_(test), rng_(seed), atoms_(atoms) {}
    node_ptr formula(int depth) {
      // 0 to 3 pick a leaf and 4 to 13 index the ten operators below. At depth 0 leaves alone are
      // drawn, so the recursion over operators ends; above it a leaf may still come up, so depth
      // is an upper bound.
      const int k = draw(0, depth > 0 ? 13 : 3);
      if (k <= 1) return t_->atom(std::string(1, static_cast<char>('a' + draw(0, atoms_ - 1))).c_str());
      // The operand is drawn at depth 0 again and may itself be a negation, so !!a can occur.
      if (k == 2) return t_->op(NOT, formula(0));
      if (k == 3) return draw(0, 1) ? t_->t() : t_->f();
      const int kinds[] = {AND, OR, IMPLIES, IFF, UNTIL, RELEASES, OP_NEXT, OP_GLOBAL, OP_FUTURE, NOT};
      const int kind = kinds[k - 4];
      if (kind == OP_NEXT || kind == OP_GLOBAL || kind == OP_FUTURE || kind == NOT) {
        return t_->op(kind, formula(depth - 1));
      }
      return t_->op(kind, formula(depth - 1), formula(depth - 1));
    }
    int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

   private:
    LtlNormalTest* t_;
    std::mt19937 rng_;
    int atoms_;
  };

  static std::vector<std::string> abc(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::string(1, static_cast<char>('a' + i)));
    return out;
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
};

// The default seeds are 1 to count; they are passed on together with the variable's name to
// teld_test_seeds, which settles the list used.
std::vector<unsigned> seeds(const char* variable, unsigned count) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= count; ++s) defaults.push_back(s);
  return teld_test_seeds<unsigned>(variable, defaults);
}

TEST_F(LtlNormalTest, BuildersSimplifyByImplication) {
  bool changed = false;
  node_ptr a = atom("a"), b = atom("b");
  EXPECT_EQ(LTL_make_and(nodes, a, op(NOT, a), &changed, false), f());
  EXPECT_EQ(LTL_make_or(nodes, a, op(NOT, a), &changed), t());
  // G a implies a, so the conjunction keeps the stronger side. In the disjunction below, a implies
  // F a and the weaker side is kept.
  EXPECT_EQ(LTL_make_and(nodes, op(OP_GLOBAL, a), a, &changed, false), op(OP_GLOBAL, a));
  EXPECT_EQ(LTL_make_or(nodes, op(OP_FUTURE, a), a, &changed), op(OP_FUTURE, a));
  EXPECT_EQ(LTL_make_not(nodes, op(NOT, b), &changed), b);
  // The calls above may have set the flag, so it is cleared to show that a & b, which cannot be
  // simplified, leaves it alone.
  changed = false;
  EXPECT_EQ(LTL_make_and(nodes, a, b, &changed, true), op(AND, a, b));
  EXPECT_FALSE(changed);
  // a U b demands that b holds at some position, which is F b. Next, G a covers the first
  // position, so F a follows.
  EXPECT_TRUE(LTL_syntactically_implies(nodes, op(UNTIL, a, b), op(OP_FUTURE, b)));
  EXPECT_TRUE(LTL_syntactically_implies(nodes, op(OP_GLOBAL, a), op(OP_FUTURE, a)));
  EXPECT_FALSE(LTL_syntactically_implies(nodes, a, b));
  // The second answer comes from the cache: a stored answer is what is read.
  store_implication_hash(nodes, a, b, true);
  EXPECT_TRUE(LTL_syntactically_implies(nodes, a, b));
  // Puts the right answer back, since the planted one would mislead any later question about a and
  // b.
  store_implication_hash(nodes, a, b, false);
  // The dual means the negation. For G it is written with U: !(G a) is TRUE U !a, not F !a.
  EXPECT_EQ(LTL_dual(nodes, op(OP_GLOBAL, a)), op(UNTIL, t(), op(NOT, a)));
  EXPECT_EQ(LTL_dual(nodes, op(EQUAL, a, num(3))), op(NOTEQUAL, a, num(3)));
  // A comparison has its negation as dual, not an exit.
  EXPECT_EQ(LTL_dual(nodes, op(LT, a, num(3))), op(NOT, op(LT, a, num(3))));
  EXPECT_FALSE(LTL_pef(op(EQUAL, a, num(3))));
}

TEST_F(LtlNormalTest, BuildersImplicationAndDualityKeepTheMeaning) {
  int implied = 0;
  for (unsigned seed : seeds("TELD_LTL_BUILDER_SEEDS", 40)) {
    const int n = seed % 3 == 0 ? 3 : 2;
    RandomLtl gen(this, seed, n);
    node_ptr x = gen.formula(2);
    // y often holds x or a part of it, so that implications are found.
    node_ptr y = gen.draw(0, 1) ? op(gen.draw(0, 1) ? OR : UNTIL, x, gen.formula(1)) : gen.formula(2);
    // One time in three the formulas change places, so the weaker one is found on either side.
    if (gen.draw(0, 2) == 0) std::swap(x, y);
    SCOPED_TRACE(std::to_string(seed) + ": " + show(x) + " ; " + show(y));
    bool changed = false;
    const auto atoms = abc(n);
    EXPECT_EQ(difference(LTL_make_and(nodes, x, y, &changed, true), op(AND, x, y), atoms), "");
    EXPECT_EQ(difference(LTL_make_or(nodes, x, y, &changed), op(OR, x, y), atoms), "");
    EXPECT_EQ(difference(LTL_make_not(nodes, x, &changed), op(NOT, x), atoms), "");
    EXPECT_EQ(difference(LTL_dual(nodes, x), op(NOT, x), atoms), "");
    for (auto [p, q] : {std::pair{x, y}, std::pair{y, x}}) {
      // The syntactic test may miss an implication, so a negative answer is not checked; a
      // positive one must hold on all lassos of the sweep.
      if (!LTL_syntactically_implies(nodes, p, q)) continue;
      ++implied;
      EXPECT_TRUE(implies_on_lassos(p, q, atoms)) << show(p) << " does not imply " << show(q);
    }
  }
  // Without this bound the test would pass even if the implication never answered yes.
  EXPECT_GT(implied, 5);
}

TEST_F(LtlNormalTest, PureFormulasAreFixedByGAndF) {
  int pure = 0;
  for (unsigned seed : seeds("TELD_LTL_PURE_SEEDS", 60)) {
    RandomLtl gen(this, seed, 2);
    node_ptr x = gen.formula(3);
    // A formula reported by LTL_puf must mean the same under an added G, and one reported by
    // LTL_pef the same under an added F. As above, the count makes sure that some were found.
    if (LTL_puf(x)) {
      ++pure;
      EXPECT_EQ(difference(x, op(OP_GLOBAL, x), abc(2)), "") << "universal " << show(x);
    }
    if (LTL_pef(x)) {
      ++pure;
      EXPECT_EQ(difference(x, op(OP_FUTURE, x), abc(2)), "") << "eventuality " << show(x);
    }
  }
  EXPECT_GT(pure, 5);
}

TEST_F(LtlNormalTest, EqualitiesDecideConjunctions) {
  enumeration("x", {"1", "2", "3"});
  enumeration("y", {"red", "green"});
  enumeration("z", {"1", "2", "3"});
  bool changed = false;
  EXPECT_EQ(LTL_simplify_and_equal(st, ltl("x = 1 & x = 2")), f());
  // red is not among the values of x, so the equality is false and the inequality true, although y
  // does have that value.
  EXPECT_EQ(LTL_simplify_equal_and_notequal(st, ltl("x = red"), &changed), f());
  EXPECT_EQ(LTL_simplify_equal_and_notequal(st, ltl("x != red"), &changed), t());
  node_ptr stays = ltl("x = 1 & z = 1");
  // Equalities on two different variables can hold together, so the meaning must stay. Nine
  // letters with lengths 1 and 1 give 10 prefixes times 9 loops, 90 lassos.
  EXPECT_EQ(difference(LTL_simplify_and_equal(st, stays), stays, {"x=1", "x=2", "x=3", "z=1", "z=2", "z=3"}, 1, 1), "");
  // The second equality speaks about the next position, so it does not contradict the first.
  EXPECT_EQ(LTL_simplify_and_equal(st, ltl("x = 1 & X (x = 2)")), ltl("x = 1 & X (x = 2)"));
  // Terms that are not names are left alone.
  node_ptr sum = ltl("x = 1 & x = z + 1");
  EXPECT_EQ(LTL_simplify_and_equal(st, sum), sum);
  // Random conjunctions of equalities over x, y and z, with temporal
  // operators on top: the simplified formula means the same.
  const std::vector<std::string> atoms{"x=1", "x=2", "x=3", "y=red", "y=green", "z=1", "z=2", "z=3"};
  std::mt19937 rng(7);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* equalities[] = {"x = 1",     "x = 2", "x = 3", "x != 2",  "y = red",
                              "y = green", "z = 1", "x = z", "x = red", "z = 3"};
  for (int i = 0; i < 25; ++i) {
    std::string text = equalities[draw(0, 9)];
    for (int j = draw(1, 3); j > 0; --j) text = "(" + text + " & " + equalities[draw(0, 9)] + ")";
    const char* wraps[] = {"%", "X (%)", "G (%)", "(%) U (x = 2)", "F (%) & (%)"};
    std::string w = wraps[draw(0, 4)];
    // Every % is replaced by the same conjunction. The text itself has no %, so the loop ends.
    for (size_t p; (p = w.find('%')) != std::string::npos;) w.replace(p, 1, text);
    node_ptr e = ltl(w);
    SCOPED_TRACE(w);
    // Eighteen letters: loops of two letters, or a letter before a loop of one.
    node_ptr simplified = LTL_simplify_and_equal(st, e);
    // Three values of x, two of y and three of z make the 18 letters. This sweep takes 18 + 324 =
    // 342 loops without a prefix, the next one 19 prefixes times 18 loops, again 342.
    EXPECT_EQ(difference(simplified, e, atoms, 0, 2), "");
    EXPECT_EQ(difference(simplified, e, atoms, 1, 1), "");
  }
}

TEST_F(LtlNormalTest, InvarTransSplitAndGMerging) {
  node_ptr rest = Nil, init = Nil, invar = Nil, trans = Nil;
  // The body of the G is split by conjunct: x has no next and goes to invar, next(y) goes to
  // trans. Both are handed out without their G.
  LTL_extract_invar_trans(nodes, op(OP_GLOBAL, op(AND, atom("x"), op(NEXT, atom("y")))), &rest, &init, &invar, &trans);
  EXPECT_EQ(invar, atom("x"));
  EXPECT_EQ(trans, op(NEXT, atom("y")));
  EXPECT_EQ(rest, Nil);
  rest = init = invar = trans = Nil;
  // x stands outside any G and becomes init, G y gives the invariant y, and G (F x) has a temporal
  // operator in its body, so it goes to rest with its G.
  LTL_extract_invar_trans(nodes, ltl("x & G (F x) & G y"), &rest, &init, &invar, &trans);
  EXPECT_EQ(init, atom("x"));
  EXPECT_EQ(invar, atom("y"));
  EXPECT_EQ(rest, ltl("G (F x)"));
  EXPECT_EQ(trans, Nil);
  // The outer G already repeats b at all later positions, so the inner one can go.
  EXPECT_EQ(ltl_pop_globally(nodes, ltl("G (a & G b)")), ltl("G (a & b)"));
  EXPECT_EQ(ltl_pop_globally(nodes, ltl("(G a) & (G b)")), ltl("G (a & b)"));
  EXPECT_EQ(ltl_pop_globally(nodes, ltl("G G a")), ltl("G a"));
  node_ptr list = NodeMgr_cons(nodes, ltl("G a"), NodeMgr_cons(nodes, atom("b"), NodeMgr_cons(nodes, ltl("G c"), Nil)));
  // The G formulas of the list are merged into one at the end, here with c before a, and b keeps
  // its own place. The result has its own cells, so both lists are freed.
  node_ptr merged = ltl_process_properties(nodes, list);
  ASSERT_NE(merged, Nil);
  EXPECT_EQ(car(merged), atom("b"));
  ASSERT_NE(cdr(merged), Nil);
  EXPECT_EQ(car(cdr(merged)), ltl("G (c & a)"));
  EXPECT_EQ(cdr(cdr(merged)), Nil);
  free_list(nodes, merged);
  free_list(nodes, list);
  // The split and the merging keep the meaning of random formulas.
  for (unsigned seed : seeds("TELD_LTL_SPLIT_SEEDS", 30)) {
    RandomLtl gen(this, seed, 2);
    // The first conjunct has a G inside a G, so that each random formula gives the merging and the
    // split something to work on.
    node_ptr x = op(AND, op(OP_GLOBAL, op(AND, gen.formula(1), op(OP_GLOBAL, gen.formula(1)))), gen.formula(2));
    SCOPED_TRACE(show(x));
    EXPECT_EQ(difference(ltl_pop_globally(nodes, x), x, abc(2)), "");
    rest = init = invar = trans = Nil;
    LTL_extract_invar_trans(nodes, x, &rest, &init, &invar, &trans);
    // The split formula is put together again: invar and trans get back the G taken from them,
    // init and rest are added as they are, and a part left at Nil adds nothing.
    node_ptr whole = t();
    if (init != Nil) whole = op(AND, whole, init);
    if (invar != Nil) whole = op(AND, whole, op(OP_GLOBAL, invar));
    if (trans != Nil) whole = op(AND, whole, op(OP_GLOBAL, trans));
    if (rest != Nil) whole = op(AND, whole, rest);
    EXPECT_EQ(difference(whole, x, abc(2)), "");
  }
}

TEST_F(LtlNormalTest, Sb00Eh00Rules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"X TRUE", "TRUE"},
      {"F F a", "F a"},
      {"G G a", "G a"},
      {"G TRUE", "TRUE"},
      {"a U a", "a"},
      {"F (a U b)", "F b"},

      {"F X a", "X F a"},
      {"G X a", "X G a"},
      {"(G a) & (G b)", "G (a & b)"},
      {"F (G F p & q)", "(F q) & G F p"},
      {"F (q & G F p)", "(F q) & G F p"},
  };
  // In the last two cases G F p can leave the F, because it holds at every position or at none.
  // They differ in the order of the conjuncts, which must not matter.
  for (const Case& c : cases) {
    node_ptr in = ltl(c.in);
    EXPECT_EQ(show(LTL_rewrite_SB00_EH00(st, in)), show(ltl(c.out))) << c.in;
    // The memoised call has to return the very node that the direct rewriting gives.
    EXPECT_EQ(sb00_eh00_memoized(env, in), LTL_rewrite_SB00_EH00(st, in)) << c.in;
  }
  // The parser writes V through U: the releases are built.
  node_ptr a = atom("a"), b = atom("b");
  // a V b requires b at the present position, so under G it requires b everywhere; and G b alone
  // satisfies each release.
  EXPECT_EQ(LTL_rewrite_SB00_EH00(st, op(OP_GLOBAL, op(RELEASES, a, b))), op(OP_GLOBAL, b));
  // a V b is G b only when a and b cannot hold together.
  EXPECT_EQ(LTL_rewrite_SB00_EH00(st, op(RELEASES, op(NOT, b), b)), op(OP_GLOBAL, b));
  // a | !b can hold together with b, namely when a holds, and then b is released. G b would be too
  // strong, so the formula stays.
  EXPECT_EQ(LTL_rewrite_SB00_EH00(st, op(RELEASES, op(OR, a, op(NOT, b)), b)), op(RELEASES, op(OR, a, op(NOT, b)), b));
  // The equalities decide the conjunction below the G.
  enumeration("x", {"1", "2", "3"});
  // x cannot be 1 and 2 at once, so the body becomes FALSE; the G around it is kept.
  EXPECT_EQ(LTL_rewrite_SB00_EH00(st, ltl("G (x = 1 & x = 2)")), op(OP_GLOBAL, f()));
  // On random formulas the rewriting keeps the meaning, and so do rules
  // whose conditions random formulas seldom meet.
  for (unsigned seed : seeds("TELD_SB00_SEEDS", 60)) {
    const int n = seed % 3 == 0 ? 3 : 2;
    RandomLtl gen(this, seed, n);
    node_ptr x = gen.formula(3);
    // Three of four seeds wrap the formula in a shape the rules look for: a release with a negated
    // left side, an F over a conjunction with G F, or an until with a disjunction on its right.
    // The fourth leaves it as drawn.
    switch (seed % 4) {
      case 1:
        x = op(RELEASES, op(NOT, gen.formula(1)), x);
        break;
      case 2:
        x = op(OP_FUTURE, op(AND, x, op(OP_GLOBAL, op(OP_FUTURE, gen.formula(0)))));
        break;
      case 3:
        x = op(UNTIL, gen.formula(1), op(OR, x, gen.formula(1)));
        break;
      default:
        break;
    }
    SCOPED_TRACE(std::to_string(seed) + ": " + show(x));
    EXPECT_EQ(difference(LTL_rewrite_SB00_EH00(st, x), x, abc(n)), "");
  }
}

// ---------------------------------------------------------------- PSL

// Seeded random PSL texts for the negation normal form and the
// normalisation: boolean and temporal operators over suffix implications
// and SEREs as properties.
class RandomPslText {
 public:
  // The operators are drawn from rng_ and the boolean and SERE pieces from gen_, each with its own
  // seed.
  RandomPslText(unsigned seed, int atoms) : gen_(seed, atoms), rng_(seed * 7 + 1) {}
  std::string formula(int depth) {
    // Depth 0 yields booleans, which ends the recursion.
    if (depth <= 0) return gen_.boolean(1);
    switch (draw(0, 12)) {
      case 0:
        return gen_.boolean(1);
      case 1:
        return "!(" + formula(depth - 1) + ")";
      case 2:
        return "(" + formula(depth - 1) + " & " + formula(depth - 1) + ")";
      case 3:
        return "(" + formula(depth - 1) + " -> " + formula(depth - 1) + ")";
      case 4:
        return "(" + formula(depth - 1) + " <-> " + formula(depth - 1) + ")";
      case 5:
        return "(" + formula(depth - 1) + " until! " + formula(depth - 1) + ")";
      case 6:
        return "X! (" + formula(depth - 1) + ")";
      case 7:
        return "always (" + formula(depth - 1) + ")";
      case 8:
        return "eventually! (" + formula(depth - 1) + ")";
      case 9:
        return "never " + gen_.sere(1, false);
      case 10:
        return "always " + gen_.sere(1, false);
      case 11:
        return gen_.sere(1, false) + " |-> " + gen_.sere(1, false) + "!";
      default:
        // A suffix implication whose consequence is a formula in parentheses, so temporal
        // operators also occur after a SERE.
        return gen_.sere(1, false) + "(" + formula(depth - 1) + ")";
    }
  }

 private:
  int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  psl_oracle::RandomPsl gen_;
  std::mt19937 rng_;
};

// Whether every negation of n sits on an atom, a constant or an equality
// (the marker of a strong suffix implication is a NOT without operand).
bool negations_on_atoms(node_ptr n) {
  if (n == Nil) return true;
  if (node_get_type(n) == NOT) {
    node_ptr a = car(n);
    // An absent operand is the marker of a strong suffix implication and not a negation.
    return a == Nil || psl_node_is_id(a) || psl_node_is_leaf(a) || node_get_type(a) == EQUAL ||
           node_get_type(a) == NOTEQUAL || PslNode_is_propositional(a);
  }
  // The children of these leaves are a string or an integer stored as a pointer, so the walk must
  // stop before it treats them as nodes.
  if (node_get_type(n) == ATOM || node_get_type(n) == NUMBER) return true;
  return negations_on_atoms(car(n)) && negations_on_atoms(cdr(n));
}

TEST_F(LtlNormalTest, NegationNormalForm) {
  EXPECT_EQ(PslNNF(nodes, psl("!(a -> b)")), psl("a & !b"));
  EXPECT_EQ(PslNNF(nodes, psl("!(always a)")), psl("eventually! !a"));
  node_ptr ab = psl_node_get_left(psl("always {a ; b}"));
  // A SERE used as a property says that a match exists, which the normal form writes as the strong
  // <>-> with consequence TRUE.
  EXPECT_EQ(PslNNF(nodes, psl("always {a ; b}")), op(PSL_ALWAYS, strong(PSL_SUFFIX_DIAMOND, ab, t())));
  // !{r} is the strong {r} |-> FALSE.
  node_ptr r = psl("{a ; b}(TRUE)");
  // The suffix implication was parsed just to get the bare SERE node, which is its premise.
  r = psl_node_suffix_implication_get_premise(r);
  node_ptr neg = PslNNF(nodes, op(NOT, r));
  ASSERT_EQ(node_get_type(neg), PSL_SUFFIX_OVERLAP);
  EXPECT_TRUE(psl_node_is_suffix_implication_strong(neg));
  EXPECT_EQ(psl_node_suffix_implication_get_premise(neg), r);
  EXPECT_EQ(node_get_type(psl_node_suffix_implication_get_consequence(neg)), FALSE);
  // W is the weak until: its negation is not the negation of a release.
  node_ptr w = op(PSL_W, atom("a"), atom("b"));
  // On a word where a always holds and b never does, a W b holds while a V b fails, so handling
  // one as the other would show up as a difference.
  EXPECT_EQ(difference(PslNNF(nodes, op(NOT, w)), op(NOT, w), abc(2)), "");
  EXPECT_EQ(difference(PslNNF(nodes, op(NOT, op(RELEASES, atom("a"), atom("b")))),
                       op(NOT, op(RELEASES, atom("a"), atom("b"))), abc(2)),
            "");
  // |=> keeps its premise and strength; a negated suffix implication turns
  // into the other one.
  for (const char* c :
       {"{a ; b} |=> {!(a & !b)}", "{a} |=> {b ; a}!", "!({a} |-> {b ; a}!)", "!({a[*]} (!b))", "!(never {a ; b})"}) {
    node_ptr x = psl(c);
    // The result is compared by meaning, since its shape is not fixed here.
    EXPECT_EQ(difference(PslNNF(nodes, x), x, abc(2)), "") << c;
  }
  // A negated comparison has no normal form.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { PslNNF(nodes, psl("!(a < 3)")); }));
  EXPECT_NE(errors().find("PslNNF: operator type not supported"), std::string::npos);
  for (unsigned seed : seeds("TELD_PSL_NNF_SEEDS", 40)) {
    const int n = seed % 3 == 0 ? 3 : 2;
    RandomPslText gen(seed, n);
    const std::string text = gen.formula(3);
    SCOPED_TRACE(std::to_string(seed) + ": " + text);
    node_ptr x = psl(text);
    node_ptr y = PslNNF(nodes, x);
    // Both checks are needed: an unchanged formula would pass the comparison of meanings, and a
    // wrong one with tidy negations would pass this one.
    EXPECT_TRUE(negations_on_atoms(y)) << show_psl(y);
    EXPECT_EQ(difference(y, x, abc(n)), "");
  }
}

// Reads the record made by PslNormalize_fmcad: a skeleton formula, lists of LTL and PSL
// definitions and the fresh symbols. record_difference tests it against the formula by trying
// values for the fresh variables.
class PslNormalizeTest : public LtlNormalTest {
 protected:
  static std::vector<std::string> names(lsList l) {
    std::vector<std::string> out;
    // A symbol node keeps its name in car. Repeated symbols stay repeated in the result, so
    // callers that count variables remove duplicates themselves.
    for (node_ptr n : list_items(l)) out.push_back(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
    return out;
  }
  static std::vector<node_ptr> list_items(lsList l) {
    std::vector<node_ptr> out;
    lsGen g = lsStart(l);
    lsGeneric d;
    while (lsNext(g, &d, nullptr) == LS_OK) out.push_back(static_cast<node_ptr>(d));
    lsFinish(g);
    return out;
  }
  // Skips the four characters of "_PN_": "_PN_12" gives 12.
  static int number_of(const std::string& name) { return std::stoi(name.substr(4)); }

  // "" when the record (skeleton, definitions and suffix properties, its
  // fresh variables chosen freely on the positions of the lasso) holds on
  // exactly the lassos where f holds; else the first lasso where not. The
  // choices grow as 2^(positions * variables): three positions for two
  // variables, two for three.
  std::string record_difference(node_ptr f, normalized_psl_ptr r, int atoms) {
    std::set<std::string> fresh;
    for (const auto& s : names(normalized_psl_get_new_symbols(r))) fresh.insert(s);
    // Two variables over at most 1 + 2 positions make up to 2^6 = 64 choices per lasso. Three
    // variables get two sweeps of at most two positions each, which is again 64.
    if (fresh.size() <= 2) return record_difference(f, r, atoms, 1, 2);
    std::string out = record_difference(f, r, atoms, 0, 2);
    return out.empty() ? record_difference(f, r, atoms, 1, 1) : out;
  }
  std::string record_difference(node_ptr f, normalized_psl_ptr r, int atoms, int max_u, int max_v) {
    std::vector<std::string> names_all = abc(atoms);
    const std::vector<std::string> fresh = names(normalized_psl_get_new_symbols(r));
    std::vector<std::string> unique;
    for (const auto& s : fresh) {
      // Each name must get a single bit per position, so repeats are dropped while the order is
      // kept.
      if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
    }
    // The fresh names follow the atoms of the formula, so their bits begin at position atoms of a
    // letter.
    names_all.insert(names_all.end(), unique.begin(), unique.end());
    std::vector<node_ptr> parts{normalized_psl_get_ltl(r)};
    for (node_ptr n : list_items(normalized_psl_get_ltls(r))) parts.push_back(n);
    for (node_ptr n : list_items(normalized_psl_get_psl(r))) parts.push_back(n);
    std::string out;
    for_each_lasso(letters(abc(atoms)), max_u, max_v, [&](const psl_oracle::Word& u, const psl_oracle::Word& v) {
      // The formula does not mention the fresh variables, so it is evaluated once per lasso, over
      // its own atoms.
      const bool holds = psl_oracle::LassoEval(abc(atoms), u, v).holds_at_start(f);
      const size_t positions = u.size() + v.size();
      const size_t bits = positions * unique.size();
      bool some = false;
      // The fresh variables are existential: one choice that satisfies all parts is enough and
      // ends the search. Without fresh variables, bits is 0 and the loop runs once on the plain
      // lasso.
      for (unsigned long ext = 0; ext < (1UL << bits) && !some; ++ext) {
        psl_oracle::Word eu = u, ev = v;
        for (size_t p = 0; p < positions; ++p) {
          int extra = 0;
          // Bit p * count + k of ext is variable k at position p. With two variables, variable 0
          // at position 1 is bit 2.
          for (size_t k = 0; k < unique.size(); ++k) extra |= ((ext >> (p * unique.size() + k)) & 1) << k;
          // Positions run through the prefix and then the loop. A choice made in the loop repeats
          // with it, so the fresh variables take values of the same lasso shape.
          int& letter = p < u.size() ? eu[p] : ev[p - u.size()];
          letter |= extra << atoms;
        }
        psl_oracle::LassoEval e(names_all, eu, ev);
        bool all = true;
        for (node_ptr part : parts) all = all && e.holds_at_start(part);
        some = all;
      }
      // Differences count both ways: a choice found where the formula fails is as wrong as none
      // found where it holds.
      if (some == holds) return true;
      out = psl_oracle::word_text(u) + psl_oracle::word_text(v) + "^w: the formula " + (holds ? "holds" : "fails");
      return false;
    });
    return out;
  }
};

TEST_F(PslNormalizeTest, SuffixImplicationsOverFreshVariables) {
  normalized_psl_ptr r = PslNormalize_fmcad(env, psl("always ({a} |-> {b})"));
  const std::vector<std::string> fresh = names(normalized_psl_get_new_symbols(r));
  ASSERT_EQ(fresh.size(), 3u);
  // The expected names are built from the first number handed out, so the test does not depend on
  // where the numbering starts.
  const int k = number_of(fresh[0]);
  auto pn = [&](int i) { return "_PN_" + std::to_string(k + i); };
  EXPECT_EQ(fresh, (std::vector<std::string>{pn(0), pn(1), pn(2)}));
  auto v = [&](int i) { return atom(pn(i).c_str()); };
  // Read as a chain: variable 2 holds everywhere, and where it holds a match of {a} leads to
  // variable 1; that implies variable 0, which demands a match of {b}. The definitions are one-way
  // implications.
  EXPECT_EQ(normalized_psl_get_ltl(r), op(OP_GLOBAL, v(2)));
  EXPECT_EQ(list_items(normalized_psl_get_ltls(r)), (std::vector<node_ptr>{op(OP_GLOBAL, op(IMPLIES, v(1), v(0)))}));
  node_ptr always = psl("always ({a} |-> {b})");
  node_ptr sa = psl_node_suffix_implication_get_premise(psl_node_get_left(always));
  node_ptr sb = psl_node_suffix_implication_get_consequence(psl_node_get_left(always));
  EXPECT_EQ(list_items(normalized_psl_get_psl(r)),
            (std::vector<node_ptr>{op(PSL_ALWAYS, op(IMPLIES, v(0), strong(PSL_SUFFIX_DIAMOND, sb, t()))),
                                   op(PSL_ALWAYS, op(IMPLIES, v(2), strong(PSL_SUFFIX_OVERLAP, sa, v(1))))}));
  // The same formula again: the same variables, listed again.
  normalized_psl_ptr again = PslNormalize_fmcad(env, psl("always ({a} |-> {b})"));
  EXPECT_EQ(names(normalized_psl_get_new_symbols(again)), fresh);
  normalized_psl_destroy(again);
  normalized_psl_destroy(r);
  // A boolean atom alone; a V b; never a.
  normalized_psl_ptr atom_only = PslNormalize_fmcad(env, psl("a"));
  EXPECT_EQ(normalized_psl_get_ltl(atom_only), atom("a"));
  EXPECT_EQ(lsLength(normalized_psl_get_psl(atom_only)), 0);
  normalized_psl_destroy(atom_only);
  normalized_psl_ptr release = PslNormalize_fmcad(env, op(RELEASES, atom("a"), atom("b")));
  // The release is written through until: a V b is !(!a U !b).
  EXPECT_EQ(normalized_psl_get_ltl(release), op(NOT, op(UNTIL, op(NOT, atom("a")), op(NOT, atom("b")))));
  normalized_psl_destroy(release);
  normalized_psl_ptr never = PslNormalize_fmcad(env, psl("never a"));
  EXPECT_EQ(normalized_psl_get_ltl(never), op(OP_GLOBAL, op(NOT, atom("a"))));
  normalized_psl_destroy(never);
  // No formula gives no record, so there is nothing to destroy.
  EXPECT_EQ(PslNormalize_fmcad(env, Nil), nullptr);
  // A model variable named like the next fresh one is skipped.
  SymbLayer_declare_state_var(layer, top(pn(3).c_str()), SymbType_create(env, TAG_BOOLEAN, Nil));
  // The numbers k to k+2 are taken by the first formula and k+3 is now a model variable, so the
  // first fresh name here must be k+4.
  normalized_psl_ptr skip = PslNormalize_fmcad(env, psl("{c} |-> {b ; a}!"));
  const std::vector<std::string> next = names(normalized_psl_get_new_symbols(skip));
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0], pn(4));
  normalized_psl_destroy(skip);
}

TEST_F(PslNormalizeTest, RecordsHoldWhereTheFormulaHolds) {
  const char* cases[] = {"always ({a} |-> {b})", "{a ; b} |-> {a}!", "eventually! ({a} |-> {b}!) & a",
                         "a until! ({b}(a))", "always ({a}({b} |-> {a ; b}!))"};
  for (const char* c : cases) {
    // The formula is put into negation normal form before it is normalised, and the record is
    // compared with that form.
    node_ptr x = PslNNF(nodes, psl(c));
    normalized_psl_ptr r = PslNormalize_fmcad(env, x);
    EXPECT_EQ(record_difference(x, r, 2), "") << c;
    normalized_psl_destroy(r);
  }
  int compared = 0;
  for (unsigned seed : seeds("TELD_PSL_NORMALIZE_SEEDS", 16)) {
    RandomPslText gen(seed, 2);
    const std::string text = gen.formula(2);
    SCOPED_TRACE(std::to_string(seed) + ": " + text);
    node_ptr x = PslNNF(nodes, psl(text));
    normalized_psl_ptr r = PslNormalize_fmcad(env, x);
    std::set<std::string> fresh;
    for (const auto& s : names(normalized_psl_get_new_symbols(r))) fresh.insert(s);
    // With more than three fresh variables the search would grow too far: four over two positions
    // already make 256 choices per lasso. Such records are skipped but still destroyed.
    if (fresh.size() <= 3) {
      ++compared;
      EXPECT_EQ(record_difference(x, r, 2), "");
    }
    normalized_psl_destroy(r);
  }
  // Guards against a run in which nearly all formulas were skipped: more than eight must have been
  // compared.
  EXPECT_GT(compared, 8);
}

TEST_F(PslNormalizeTest, UndefinedConversionsAreInternalErrors) {
  // 7 is no known conversion type, and the message has to name it.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_conv_new_node(nodes, 7, AND, atom("a"), atom("b")); }));
  EXPECT_NE(errors().find("psl_conv_new_node: undefined type 7"), std::string::npos);
  // This conversion type is valid, but PSL_NEVER has no single operator to turn into, so the call
  // raises an error; PSL_ALWAYS below becomes G.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { psl_conv_new_node(nodes, PSL2SMV, PSL_NEVER, atom("a"), Nil); }));
  EXPECT_EQ(psl_conv_new_node(nodes, PSL2SMV, PSL_ALWAYS, atom("a"), Nil), op(OP_GLOBAL, atom("a")));
}

}  // namespace
