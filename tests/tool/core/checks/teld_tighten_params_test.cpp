// Parameter guards of the tightening and of the unsatisfiable cores: the
// removal on the shapes the guards build, and every guarding rewrite
// against a brute-force evaluation of small generated formulas.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/opt/opt.h"
#include "tool/core/checks/TeldTightenContractRefinem.h"
#include "tool/core/checks/TeldTightenParams.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Checks the parameter guards in three ways: against hand-written expected formulas, against
// brute-force evaluation, and against regions whose unsatisfiable valuations are counted by hand.
// Parameters gather in the shared list params: param() and the guarding rewrites append to it, and
// the removal and the enumerations read it back. A typical check guards a formula, picks the
// parameters to keep, and compares what the removal leaves with the guarded formula. The
// brute-force fixture derives from this one and empties the list before each round, so that only
// the current formula's parameters are enumerated. The last test stands apart and checks the
// quoting of words for a generated script.
class TightenParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<TeldWorld>();
    st = SymbTable_create(w->env);
    params = Olist_create();
  }
  // Tears down in the reverse order of SetUp: the symbol table was made from the environment that
  // w holds, so w has to go last.
  void TearDown() override {
    Olist_destroy(params);
    SymbTable_destroy(st);
    w.reset();
  }
  node_ptr param() { return TeldParamUtil_create_parameter(st, params); }
  // Strips the guards of f, keeping the pieces whose parameters are in kept. The full list params
  // goes in as well, because a parameter that is not kept must be told from an ordinary atom: with
  // nothing kept, p -> a vanishes while a -> b stays as it is. The result is Nil when nothing is
  // left of f.
  node_ptr remove(node_ptr f, const std::vector<node_ptr>& kept) {
    Olist_ptr k = Olist_create();
    for (node_ptr p : kept) Olist_append(k, p);
    node_ptr r = TeldParamUtil_remove_parameters(w->env, f, k, params, st);
    Olist_destroy(k);
    return r;
  }
  // A removal may leave Nil, so it gets a text of its own here and failure messages can pass any
  // result.
  std::string show(node_ptr n) { return n == Nil ? "<nothing>" : w->show(n); }

  std::unique_ptr<TeldWorld> w;
  SymbTable_ptr st = nullptr;
  Olist_ptr params = nullptr;
};

TEST_F(TightenParamsTest, ParametersAreFreshAndListed) {
  node_ptr p = param();
  node_ptr q = param();
  EXPECT_NE(p, q);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the shown name starts with the prefix; any other name gives npos.
  EXPECT_EQ(show(p).rfind("__param_", 0), 0u) << show(p);
  EXPECT_EQ(Olist_get_size(params), 2);
}

TEST_F(TightenParamsTest, RemovalFollowsTheGuardShapes) {
  node_ptr p = param();
  node_ptr q = param();
  node_ptr a = w->atom("a");
  node_ptr b = w->atom("b");
  auto imp = [&](node_ptr l, node_ptr r) { return w->op(IMPLIES, l, r); };
  node_ptr both = w->op(AND, imp(p, a), imp(q, b));
  struct Case {
    node_ptr formula;
    std::vector<node_ptr> kept;
    node_ptr expected;
  };
  // Expected results are compared as pointers, so w->op has to give the same node for the same
  // arguments. With p kept, (p -> a) & (q -> b) loses its right side and becomes a. A negated
  // guard works the other way round: !p -> a gives a only while p is not kept. An emptied operand
  // takes G or U with it, whereas X keeps its guarded operand untouched. An emptied side of a
  // disjunction just disappears, leaving the other side rather than TRUE.
  const std::vector<Case> cases = {
      {both, {p}, a},
      {both, {q}, b},
      {both, {p, q}, w->op(AND, a, b)},
      {both, {}, Nil},
      {imp(w->op(NOT, p), a), {p}, Nil},
      {imp(w->op(NOT, p), a), {}, a},
      {imp(w->op(AND, p, q), a), {p}, Nil},
      {imp(w->op(AND, p, q), a), {p, q}, a},
      {w->op(OP_GLOBAL, imp(p, a)), {p}, w->op(OP_GLOBAL, a)},
      {w->op(OP_GLOBAL, imp(p, a)), {}, Nil},
      {w->op(OP_NEXT, imp(p, a)), {}, w->op(OP_NEXT, imp(p, a))},
      {w->op(UNTIL, imp(p, a), b), {}, Nil},
      {w->op(UNTIL, imp(p, a), b), {p}, w->op(UNTIL, a, b)},
      {w->op(OR, imp(p, a), imp(q, b)), {q}, b},
      {w->op(OR, a, w->op(NOT, b)), {}, w->op(OR, a, w->op(NOT, b))},
      {imp(a, b), {}, imp(a, b)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remove(c.formula, c.kept), c.expected) << show(c.formula) << " gave " << show(remove(c.formula, c.kept));
  }
}

// The list follows the formula from left to right, keeps repeated symbols and skips numbers: (p &
// q) | (p & 3) gives p, q, p. A caller that needs a set has to drop the duplicates itself.
TEST_F(TightenParamsTest, SymbolsAreListedInWalkOrder) {
  node_ptr p = w->atom("p");
  node_ptr q = w->atom("q");
  Olist_ptr list = Olist_create();
  TeldParamUtil_min_params_formula_to_list(w->env, w->op(OR, w->op(AND, p, q), w->op(AND, p, w->num(3))), &list);
  std::vector<node_ptr> got;
  for (node_ptr n : Olist_range<node_ptr>(list)) got.push_back(n);
  Olist_destroy(list);
  EXPECT_EQ(got, (std::vector<node_ptr>{p, q, p}));
}

TEST_F(TightenParamsTest, WeakeningStopsAtTheParameterCap) {
  // The bound is inclusive, so the list holds one parameter more than the cap before the weakening
  // is tried.
  for (int i = 0; i <= TELD_TIGHTEN_PARAM_CAP; ++i) param();
  node_ptr f = w->op(AND, w->atom("a"), w->op(OP_GLOBAL, w->atom("b")));
  // Past the cap the very same node comes back and, as the next check shows, no parameter is added
  // to the list.
  EXPECT_EQ(fweaken(w->env, st, f, params), f);
  EXPECT_EQ(Olist_get_size(params), TELD_TIGHTEN_PARAM_CAP + 1);
  // The plain guarding of the cores has no cap.
  EXPECT_NE(get_parameterized_formula(w->env, st, f, params), f);
}

TEST_F(TightenParamsTest, TemporalPointsGetTheirGuards) {
  node_ptr a = w->atom("a");
  Olist_ptr mine = Olist_create();
  // G a receives two guards, one around the whole operator and one around its operand: p -> G (q
  // -> a). The outer parameter is appended first, which is why p is read from the head of the list
  // and q from the element after it.
  node_ptr ga = fweaken(w->env, st, w->op(OP_GLOBAL, a), mine);
  ASSERT_EQ(Olist_get_size(mine), 2);
  node_ptr p = static_cast<node_ptr>(Oiter_element(Olist_first(mine)));
  node_ptr q = static_cast<node_ptr>(Oiter_element(Oiter_next(Olist_first(mine))));
  EXPECT_EQ(ga, w->op(IMPLIES, p, w->op(OP_GLOBAL, w->op(IMPLIES, q, a))));
  Olist_destroy(mine);
  Olist_ptr kept_p = Olist_create();
  Olist_append(kept_p, p);
  Olist_ptr all = Olist_create();
  Olist_append(all, p);
  Olist_append(all, q);
  // Keeping only the outer guard leaves nothing: q -> a is dropped, G then has no operand, and p
  // has nothing left to guard.
  EXPECT_EQ(TeldParamUtil_remove_parameters(w->env, ga, kept_p, all, st), Nil);
  // The same list is extended, so the second removal keeps both parameters and gives back the
  // unguarded G a.
  Olist_append(kept_p, q);
  EXPECT_EQ(TeldParamUtil_remove_parameters(w->env, ga, kept_p, all, st), w->op(OP_GLOBAL, a));
  Olist_destroy(kept_p);
  Olist_destroy(all);
}

TEST_F(TightenParamsTest, PrefixesAndStructuralEquality) {
  node_ptr x = w->op(DOT, w->atom("s"), w->atom("x"));
  node_ptr f = w->op(AND, x, w->op(NOT, w->op(DOT, w->atom("t"), w->atom("y"))));
  EXPECT_EQ(remove_prefix_comp_vars(w->env, f, w->atom("s")), w->op(AND, w->atom("x"), w->op(NOT, w->atom("y"))));
  EXPECT_TRUE(nodes_are_equal_rec(w->env, f, f));
  // Both formulas have the same children and differ only in the connective at the root, so
  // comparing operands alone would not be enough.
  EXPECT_FALSE(nodes_are_equal_rec(w->env, f, w->op(OR, car(f), cdr(f))));
}

// Brute force over small propositional formulas with comparisons: atoms a,
// b, c are booleans, x and y numbers 0..2, parameters booleans.
class GuardBruteForce : public TightenParamsTest {
 protected:
  using Valuation = std::map<node_ptr, int>;

  // Evaluates f under v. Booleans are 0 or 1 and numbers stand for themselves, so IFF and EQUAL
  // can both compare plain integers. An identifier absent from v makes at() throw, and a kind not
  // listed fails the test instead of passing quietly as 0.
  int value(node_ptr f, const Valuation& v) {
    switch (node_get_type(f)) {
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NUMBER:
        return node_get_int(f);
      case ATOM:
      case DOT:
        return v.at(f);
      case NOT:
        return !value(car(f), v);
      case AND:
        return value(car(f), v) && value(cdr(f), v);
      case OR:
        return value(car(f), v) || value(cdr(f), v);
      case IMPLIES:
        return !value(car(f), v) || value(cdr(f), v);
      case IFF:
        return value(car(f), v) == value(cdr(f), v);
      case EQUAL:
        return value(car(f), v) == value(cdr(f), v);
      case NOTEQUAL:
        return value(car(f), v) != value(cdr(f), v);
      case LT:
        return value(car(f), v) < value(cdr(f), v);
      case GT:
        return value(car(f), v) > value(cdr(f), v);
      case LE:
        return value(car(f), v) <= value(cdr(f), v);
      case GE:
        return value(car(f), v) >= value(cdr(f), v);
      default:
        ADD_FAILURE() << "unexpected kind " << node_get_type(f);
        return 0;
    }
  }

  // Draws a random boolean formula. At depth 0 only picks 0 to 2 are possible, which are leaves,
  // so the recursion ends; above that, pick 3 negates and picks 4 and 5 both build a binary
  // connective. The numeric atoms x and y appear only inside a comparison, so a connective never
  // gets a number as its operand.
  node_ptr gen(std::mt19937& rng, int depth) {
    static const int kRel[] = {LT, GT, LE, GE, EQUAL, NOTEQUAL};
    static const int kBin[] = {AND, OR, IMPLIES, IFF};
    const int pick = depth == 0 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 6);
    if (pick == 0) return w->atom(std::string(1, static_cast<char>('a' + rng() % 3)).c_str());
    if (pick == 1) return w->op(kRel[rng() % 6], w->atom(rng() % 2 ? "x" : "y"), rng() % 2 ? w->num(1) : w->atom("y"));
    if (pick == 2) return rng() % 4 == 0 ? w->op(rng() % 2 ? TRUE : FALSE, Nil) : w->atom("a");
    if (pick == 3) return w->op(NOT, gen(rng, depth - 1));
    return w->op(kBin[rng() % 4], gen(rng, depth - 1), gen(rng, depth - 1));
  }

  // Calls body on every valuation of the atoms and of the parameters.
  template <typename Body>
  void for_all(Body body) {
    std::vector<node_ptr> ps;
    for (node_ptr p : Olist_range<node_ptr>(params)) ps.push_back(p);
    // Seven parameters mean 72 * 128 = 9216 calls of body. Callers skip larger formulas before
    // they get here, so this bound guards against a caller that forgets to.
    ASSERT_LE(ps.size(), 7u);
    node_ptr a = w->atom("a");
    node_ptr b = w->atom("b");
    node_ptr c = w->atom("c");
    node_ptr x = w->atom("x");
    node_ptr y = w->atom("y");
    // One counter encodes all five atoms: the low three bits are a, b and c, and the rest is split
    // into x and y in base 3. For example 29 gives a = 1, b = 0, c = 1, x = 0 and y = 1.
    for (int atoms = 0; atoms < 8 * 3 * 3; ++atoms) {
      for (unsigned bits = 0; bits < (1u << ps.size()); ++bits) {
        Valuation v{
            {a, atoms & 1}, {b, (atoms >> 1) & 1}, {c, (atoms >> 2) & 1}, {x, (atoms / 8) % 3}, {y, (atoms / 24) % 3}};
        std::vector<node_ptr> kept;
        for (size_t i = 0; i < ps.size(); ++i) {
          // The valuation and the kept list are built from the same bit, so a parameter is kept
          // exactly when it is true. The comparison of removal and guarded formula relies on this.
          v[ps[i]] = (bits >> i) & 1;
          if ((bits >> i) & 1) kept.push_back(ps[i]);
        }
        // The last argument says that every parameter is true. It also holds for a formula without
        // parameters, where the single valuation has bits = 0 and the mask is 0 too.
        body(v, kept, bits == (1u << ps.size()) - 1);
      }
    }
  }
};

// The removal reads a dropped piece as TRUE, which is what a false guard
// means wherever the pieces are conjoined: on conjunctions of atoms and
// comparisons the removal and the guarded formula agree on every
// valuation, for each of the four rewrites. The weakenings are weaker than
// the formula under every valuation of their parameters.
TEST_F(GuardBruteForce, RemovalMeansFalseGuardsOnConjunctions) {
  std::mt19937 rng(279);
  static const int kRel[] = {LT, GT, LE, GE, EQUAL};
  enum { kWeaken, kStrengthen, kGuard, kGuardNeg };
  int checked = 0;
  for (int round = 0; round < 48; ++round) {
    Olist_clean(params);
    node_ptr f = Nil;
    for (int i = 0; i < 2; ++i) {
      node_ptr leaf = rng() % 2 ? w->atom(rng() % 2 ? "b" : "c")
                                : w->op(kRel[rng() % 5], w->atom("x"), rng() % 2 ? w->atom("y") : w->num(1));
      // The first leaf starts the formula and the second is joined on a random side. Only AND is
      // used, because the removal drops an emptied disjunct instead of reading it as TRUE.
      f = f == Nil ? leaf : rng() % 2 ? w->op(AND, f, leaf) : w->op(AND, leaf, f);
    }
    const int how = round % 4;
    node_ptr g = how == kWeaken       ? fweaken(w->env, st, f, params)
                 : how == kStrengthen ? fstrengthen(w->env, st, f, params)
                 : how == kGuard      ? get_parameterized_formula(w->env, st, f, params)
                                      : get_neg_parameterized_formula(w->env, st, f, params);
    if (Olist_get_size(params) > 7) continue;
    ++checked;
    // A failed ASSERT inside the body returns from the lambda only; for_all goes on with the
    // remaining valuations, so one bad formula can report many failures.
    for_all([&](const Valuation& v, const std::vector<node_ptr>& kept, bool) {
      node_ptr r = remove(g, kept);
      const int gv = value(g, v);
      // Nil stands for TRUE here. If p is false in p -> b, the removal leaves nothing, counted as
      // 1, and the guarded formula is 1 as well.
      ASSERT_EQ(r == Nil ? 1 : value(r, v), gv) << how << ": " << show(g) << " kept to " << show(r);
      if (how == kWeaken || how == kGuard) {
        ASSERT_TRUE(!value(f, v) || gv) << show(f) << " vs " << show(g);
      }
    });
  }
  // Each of the four rewrites gets 12 of the 48 rounds, so more than 24 checked rounds means that
  // at least three of them were exercised and not skipped for having too many parameters.
  EXPECT_GT(checked, 24);
}

// A parameter set to true keeps its piece as it was; a false one weakens
// (fweaken, and the guards of the unsatisfiable cores) or strengthens
// (fstrengthen) it. On formulas of every connective: the rewrites say what
// the formula says with every parameter true, and under every other
// valuation a weakening is implied by the formula and a strengthening
// implies it, negations included (a core is cut from its formulas, never
// made stronger than they are).
TEST_F(GuardBruteForce, TrueParametersKeepAndFalseOnesTighten) {
  std::mt19937 rng(1130);
  // The order matters: round % 3 selects the rewrite and the same number indexes kName.
  enum { kWeaken, kStrengthen, kGuard };
  static const char* const kName[] = {"W ", "S ", "P "};
  int checked = 0;
  for (int round = 0; round < 180; ++round) {
    Olist_clean(params);
    node_ptr f = gen(rng, 3);
    const int how = round % 3;
    node_ptr g = how == kWeaken       ? fweaken(w->env, st, f, params)
                 : how == kStrengthen ? fstrengthen(w->env, st, f, params)
                                      : get_parameterized_formula(w->env, st, f, params);
    if (Olist_get_size(params) > 7) continue;
    ++checked;
    for_all([&](const Valuation& v, const std::vector<node_ptr>&, bool all_true) {
      const int fv = value(f, v);
      const int gv = value(g, v);
      // Equality is required only with all parameters true. The implication below is checked under
      // every valuation, this one included.
      if (all_true) {
        ASSERT_EQ(gv, fv) << kName[how] << show(f) << " as " << show(g);
      }
      if (how == kStrengthen) {
        ASSERT_TRUE(!gv || fv) << show(f) << " strengthened to " << show(g);
      } else {
        ASSERT_TRUE(!fv || gv) << kName[how] << show(f) << " weakened to " << show(g);
      }
    });
  }
  // Each rewrite gets 60 of the 180 rounds, so passing this bound takes checked formulas from at
  // least two of them.
  EXPECT_GT(checked, 60);
}

}  // namespace

namespace {

// Regions of guarded conjunctions of literals over two state variables,
// against the valuations under which the conjunction is unsatisfiable.
class ParamRegionTest : public ::testing::Test {
 protected:
  // The layer class is created first, since both the default setting and the layer's membership
  // refer to it by name.
  void SetUp() override {
    w = std::make_unique<TeldWorld>();
    st = SymbTable_create(w->env);
    SymbTable_create_layer_class(st, "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    for (const char* v : {"a", "b"}) SymbLayer_declare_state_var(layer, w->top(v), SymbTablePkg_boolean_type(w->env));
    params = Olist_create();
  }
  void TearDown() override {
    Olist_destroy(params);
    SymbTable_destroy(st);
    w.reset();
  }
  std::unique_ptr<TeldWorld> w;
  SymbTable_ptr st = nullptr;
  Olist_ptr params = nullptr;
};

// Evaluates a propositional formula. Any node that is not one of the listed connectives or
// constants is looked up whole in v, and at() throws if it is missing, so a temporal operator must
// be handled before this is called.
int eval(node_ptr f, const std::map<node_ptr, int>& v) {
  switch (node_get_type(f)) {
    case TRUE:
      return 1;
    case FALSE:
      return 0;
    case NOT:
      return !eval(car(f), v);
    case AND:
      return eval(car(f), v) && eval(cdr(f), v);
    case OR:
      return eval(car(f), v) || eval(cdr(f), v);
    case IMPLIES:
      return !eval(car(f), v) || eval(cdr(f), v);
    default:
      return v.at(f);
  }
}

TEST_F(ParamRegionTest, RegionAndMinimalSetsOfGuardedConjunctions) {
  std::mt19937 rng(1279);
  node_ptr lits[] = {w->top("a"), w->op(NOT, w->top("a")), w->top("b"), w->op(NOT, w->top("b"))};
  // The variable count and the reordering option are noted here and compared after the last round,
  // to show that computing regions and minimal sets leaves both as they were.
  const int vars_before = SymbTable_get_vars_num(st);
  const bool reorder_before = opt_dynamic_reorder(w->opts);
  int with_cores = 0;
  for (int round = 0; round < 6; ++round) {
    Olist_clean(params);
    std::vector<node_ptr> guarded;
    node_ptr conj = w->op(TRUE, Nil);
    for (int i = 0; i < 3; ++i) {
      node_ptr lit = lits[rng() % 4];
      node_ptr g = get_parameterized_formula(w->env, st, w->op(OP_GLOBAL, lit), params);
      conj = w->op(AND, conj, g);
    }
    SymbTable_ptr with_params = TeldParamUtil_declare_params(w->env, st, params);
    node_ptr region = Nil;
    ASSERT_TRUE(w->guarded([&] {
      // The negation is handed in: the region holds for the parameter valuations under which no
      // run satisfies the conjunction. The table with the parameters is needed only for this call
      // and is destroyed before the region is evaluated.
      region = TeldParamUtil_compute_param_region(w->env, w->op(NOT, conj), params, with_params);
    })) << w->errors();
    SymbTable_destroy(with_params);
    std::vector<node_ptr> ps;
    for (node_ptr p : Olist_range<node_ptr>(params)) ps.push_back(p);
    std::vector<bool> unsat;
    for (unsigned bits = 0; bits < (1u << ps.size()); ++bits) {
      std::map<node_ptr, int> v;
      for (size_t i = 0; i < ps.size(); ++i) v[ps[i]] = (bits >> i) & 1;
      // G lit at every step with no constraints: unsatisfiable exactly
      // when the kept literals clash in one state.
      bool sat = false;
      // The four values of s are the four states over a and b, with a in the low bit and b in the
      // high one. A single state is enough, since a run that repeats it satisfies every G whose
      // operand holds there.
      for (int s = 0; s < 4 && !sat; ++s) {
        std::map<node_ptr, int> full = v;
        full[w->top("a")] = s & 1;
        full[w->top("b")] = s >> 1;
        // G is read as its operand in the current state. The connectives have to be walked here
        // too, because eval would look up a G nested below them as if it were a variable. What
        // remains goes to eval with the parameters and the state together.
        std::function<int(node_ptr)> at = [&](node_ptr f) -> int {
          if (node_get_type(f) == OP_GLOBAL) return at(car(f));
          if (node_get_type(f) == AND) return at(car(f)) && at(cdr(f));
          if (node_get_type(f) == IMPLIES) return !at(car(f)) || at(cdr(f));
          if (node_get_type(f) == NOT) return !at(car(f));
          return eval(f, full);
        };
        sat = at(conj);
      }
      ASSERT_EQ(eval(region, v), sat ? 0 : 1) << w->show(region) << " at " << bits;
      unsat.push_back(!sat);
    }
    // The minimal sets are the prime implicants of the region: the
    // inclusion-minimal sets of guards whose pieces alone clash.
    std::set<unsigned> expected;
    // Bit i of bits stands for ps[i], and unsat is indexed by the same masks, so sets of guards
    // can be compared as plain numbers.
    for (unsigned bits = 0; bits < unsat.size(); ++bits) {
      bool minimal = unsat[bits];
      // Stepping with (sub - 1) & bits visits the proper subsets of bits in descending order: for
      // 101 they are 100, 001 and 000. One unsatisfiable subset is enough to rule bits out. For
      // bits = 0 the loop is not entered, as the empty set has no proper subset.
      for (unsigned sub = (bits - 1) & bits; minimal && sub != bits; sub = (sub - 1) & bits) {
        if (unsat[sub]) minimal = false;
        if (sub == 0) break;
      }
      if (minimal) expected.insert(bits);
    }
    // The first table with the parameters is already gone, so they are declared afresh for the
    // computation of the minimal sets.
    SymbTable_ptr again = TeldParamUtil_declare_params(w->env, st, params);
    Set_t sets = nullptr;
    ASSERT_TRUE(w->guarded([&] { sets = TeldParamUtil_generate_minimal_params_set(w->env, region, again); }))
        << w->errors();
    SymbTable_destroy(again);
    std::set<unsigned> got;
    // Each member is a formula, turned back into a mask through the names it mentions. A name
    // listed twice does no harm, because its bit is merely set again.
    for (Set_Iterator_t it = Set_GetFirstIter(sets); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr prime = static_cast<node_ptr>(Set_GetMember(sets, it));
      Olist_ptr names = Olist_create();
      TeldParamUtil_min_params_formula_to_list(w->env, prime, &names);
      unsigned bits = 0;
      for (node_ptr n : Olist_range<node_ptr>(names)) {
        for (size_t i = 0; i < ps.size(); ++i) {
          if (ps[i] == n) bits |= 1u << i;
        }
      }
      Olist_destroy(names);
      got.insert(bits);
    }
    Set_ReleaseSet(sets);
    // Comparing whole sets catches a missing minimal set as well as a surplus or non-minimal one.
    // When no drawn literals clash, both sides must be empty.
    EXPECT_EQ(got, expected) << w->show(region);
    if (!expected.empty()) ++with_cores;
  }
  // Rounds without a clash pass with empty sets, so at least two of the six must have produced
  // real minimal sets for the test to mean something.
  EXPECT_GT(with_cores, 1);
  EXPECT_EQ(SymbTable_get_vars_num(st), vars_before);
  EXPECT_EQ(opt_dynamic_reorder(w->opts), reorder_before);
}

}  // namespace

namespace {

// The words of a generated script: plain names as they are, anything the
// shell would split, expand or read as a command quoted, and what cannot
// be quoted refused.
TEST(TightenScriptWords, QuotedSoThatNoNameAddsACommand) {
  // Each word is paired with the text expected in the script. Slashes, dots, underscores and inner
  // hyphens stay bare, while a leading hyphen gets quotes: dir/a_b-1.qct is unchanged but -o is
  // not.
  const struct {
    const char* word;
    const char* line;
  } cases[] = {
      {"sys.qct", "sys.qct"},
      {"dir/a_b-1.qct", "dir/a_b-1.qct"},
      {"a b;c.qct", "'a b;c.qct'"},
      {"$HOME", "'$HOME'"},
      {"x#y", "'x#y'"},
      {"-o", "'-o'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    // The check holds for plain words too: it tells whether a word can be written at all, not
    // whether it needs quotes.
    EXPECT_TRUE(TeldTightenContractRefinem_can_quote(c.word)) << c.word;
    EXPECT_EQ(TeldTightenContractRefinem_quote_word(c.word), c.line) << c.word;
  }
  // Within single quotes the shell has no escape, so an apostrophe would end the quoted word
  // early.
  EXPECT_FALSE(TeldTightenContractRefinem_can_quote("it's"));
}

}  // namespace
