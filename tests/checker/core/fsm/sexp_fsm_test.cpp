// The scalar machine: per-variable triples from assignments and recorded
// constraints, conjuncts kept once per section, copies sharing their
// triples, products, accessors and the self check.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>

#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/fsm/sexp_fsm_fixture.h"

namespace {

// Builds scalar machines from a flat hierarchy and a set of variables and compares the results
// mostly by node pointer. A test declares variables, fills sections or assignments, creates the
// machine, then reads back the per-variable parts and the whole sections. Pointer comparison works
// because op and eq give the same node again for the same operands, while NodeMgr_new_node makes a
// fresh one. Which part keeps a shared conjunct depends on the order of the variable set. The
// random test restates that rule in a small recursive model and holds the machine against it.
class SexpFsmConstructionTest : public SexpFsmTest {};

// The INVAR section is the single conjunct b, so it is filed under b and a has nothing anywhere. A
// declared variable without constraints reads as true; Nil is the answer for a variable the
// machine does not know.
TEST_F(SexpFsmConstructionTest, VariableWithoutConstraintsGetsTrueTripleAndAddsNothing) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  FlatHierarchy_ptr fh = hierarchy({a, b});
  FlatHierarchy_set_invar(fh, b);
  SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of({a, b})));

  EXPECT_EQ(SexpFsm_get_var_init(fsm, a), T());
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, a), T());
  EXPECT_EQ(SexpFsm_get_var_trans(fsm, a), T());
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, b), b);
  EXPECT_EQ(SexpFsm_get_init(fsm), T());
  EXPECT_EQ(SexpFsm_get_invar(fsm), b);
  EXPECT_EQ(SexpFsm_get_trans(fsm), T());
  EXPECT_FALSE(SexpFsm_is_boolean(fsm));
  EXPECT_EQ(SexpFsm_get_symb_table(fsm), st);
  // The caller keeps its hierarchy as it was.
  EXPECT_NE(SexpFsm_get_hierarchy(fsm), fh);
  EXPECT_EQ(FlatHierarchy_get_invar(fh), b);
}

// New nodes take the current marvo_yylineno, so the right-hand sides are built at 42 and 43 and
// the global is then set to 7. An equality stamped with the current line would show 7; the
// expected lines must come from the assigned expressions.
TEST_F(SexpFsmConstructionTest, AssignmentsBecomeEqualitiesCarryingTheirLines) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  node_ptr x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, b, x});
  marvo_yylineno = 42;
  node_ptr step = NodeMgr_new_node(nodes, IFTHENELSE, op(COLON, a, num(1)), num(2));
  marvo_yylineno = 43;
  node_ptr comb = NodeMgr_new_node(nodes, NOT, b, Nil);
  marvo_yylineno = 7;
  FlatHierarchy_insert_assign(fh, init_of(x), num(0));
  FlatHierarchy_insert_assign(fh, next(x), step);
  FlatHierarchy_insert_assign(fh, a, comb);
  SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of({a, b, x})));

  // The init equality can be compared whole, since op finds the same node again. The next-state
  // equality is a fresh node, so its type, sides and line are checked one by one.
  EXPECT_EQ(SexpFsm_get_var_init(fsm, x), op(EQDEF, init_of(x), num(0)));
  node_ptr t = SexpFsm_get_var_trans(fsm, x);
  ASSERT_EQ(node_get_type(t), EQDEF);
  EXPECT_EQ(car(t), next(x));
  EXPECT_EQ(cdr(t), step);
  EXPECT_EQ(node_get_lineno(t), 42);
  node_ptr i = SexpFsm_get_var_invar(fsm, a);
  ASSERT_EQ(node_get_type(i), EQDEF);
  EXPECT_EQ(car(i), a);
  EXPECT_EQ(node_get_lineno(i), 43);
  EXPECT_EQ(marvo_yylineno, 7) << "the parser's line is restored";

  EXPECT_EQ(occurrences(SexpFsm_get_init(fsm), SexpFsm_get_var_init(fsm, x)), 1);
  EXPECT_EQ(occurrences(SexpFsm_get_trans(fsm), t), 1);
  EXPECT_EQ(occurrences(SexpFsm_get_invar(fsm), i), 1);
}

// Four conjuncts go into INVAR and three come out: the second x = 1 is dropped, while 1 = 2 stays
// although it names no variable and cannot hold.
TEST_F(SexpFsmConstructionTest, ConjunctsAreKeptOncePerSection) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  node_ptr y = state_var("y", enumeration(3));
  node_ptr x_is_1 = eq(x, num(1));
  node_ptr x_is_y = eq(x, y);
  node_ptr constant = eq(num(1), num(2));
  FlatHierarchy_ptr fh = hierarchy({a, x, y});
  // x = 1 twice in INVAR; x = y is recorded under both x and y; a is used
  // in INIT and in TRANS.
  FlatHierarchy_set_invar(fh, conj(x_is_1, conj(x_is_y, conj(x_is_1, constant))));
  // The same node goes into INIT here and into TRANS below. Duplicates are dropped within one
  // section only; a record of met nodes that ignored the section would lose one of the two.
  FlatHierarchy_set_init(fh, a);
  FlatHierarchy_set_trans(fh, conj(a, eq(next(x), y)));
  // The order of this set decides where a shared conjunct lands. x comes before y, so x = y is in
  // the part of x and missing from that of y. One variable's part is therefore not the full list
  // of constraints that mention it.
  SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of({a, x, y})));

  node_ptr invar = SexpFsm_get_invar(fsm);
  EXPECT_EQ(occurrences(invar, x_is_1), 1) << show(invar);
  EXPECT_EQ(occurrences(invar, x_is_y), 1) << show(invar);
  EXPECT_EQ(occurrences(invar, constant), 1) << show(invar);
  EXPECT_EQ(conjuncts(invar).size(), 3U) << show(invar);
  EXPECT_EQ(occurrences(SexpFsm_get_init(fsm), a), 1);
  EXPECT_EQ(occurrences(SexpFsm_get_trans(fsm), a), 1);
  EXPECT_EQ(occurrences(SexpFsm_get_trans(fsm), eq(next(x), y)), 1);
  // The constant conjunct is a general constraint, in no variable's part.
  EXPECT_EQ(occurrences(SexpFsm_get_var_invar(fsm, x), constant), 0);
  EXPECT_EQ(occurrences(SexpFsm_get_var_invar(fsm, x), x_is_y), 1);
  EXPECT_EQ(occurrences(SexpFsm_get_var_invar(fsm, y), x_is_y), 0) << "met under x first";
}

// A copy and its original destroyed in either order free the triples once
// (the sanitizers see a double free or a leak).
class SexpFsmCopyTest : public SexpFsmTest, public ::testing::WithParamInterface<bool> {};

// The test destroys both machines itself, so neither goes through kept. Copy and original share
// the triples, while the hierarchy and the variable set are separate objects.
TEST_P(SexpFsmCopyTest, CopyAndOriginalDestroyedInEitherOrder) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, x});
  FlatHierarchy_set_invar(fh, conj(eq(x, num(1)), a));
  FlatHierarchy_insert_assign(fh, next(x), num(2));
  SexpFsm_ptr fsm = SexpFsm_create(fh, set_of({a, x}));
  SexpFsm_ptr copy = SexpFsm_copy(fsm);
  EXPECT_EQ(SexpFsm_get_var_trans(copy, x), SexpFsm_get_var_trans(fsm, x));
  EXPECT_EQ(SexpFsm_get_invar(copy), SexpFsm_get_invar(fsm));
  EXPECT_NE(SexpFsm_get_hierarchy(copy), SexpFsm_get_hierarchy(fsm));
  EXPECT_NE(SexpFsm_get_vars(copy), SexpFsm_get_vars(fsm));
  // True destroys the original first, false the copy. The survivor is read only afterwards, so
  // triples freed too early would show there.
  SexpFsm_destroy(GetParam() ? fsm : copy);
  SexpFsm_ptr left = GetParam() ? copy : fsm;
  EXPECT_EQ(node_get_type(SexpFsm_get_var_trans(left, x)), EQDEF);
  SexpFsm_destroy(left);
}

INSTANTIATE_TEST_SUITE_P(Orders, SexpFsmCopyTest, ::testing::Bool());

// The product changes its first argument in place, so it is applied to a copy. x belongs to both
// sides, a only to the left and z only to the right, which covers a merged, a kept and an added
// variable.
TEST_F(SexpFsmConstructionTest, ProductOnACopyLeavesTheOriginal) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  node_ptr z = state_var("z");
  FlatHierarchy_ptr left_fh = hierarchy({a, x});
  FlatHierarchy_set_invar(left_fh, eq(x, num(1)));
  FlatHierarchy_set_init(left_fh, eq(num(0), num(0)));
  FlatHierarchy_ptr right_fh = hierarchy({x, z});
  FlatHierarchy_set_invar(right_fh, conj(z, eq(x, num(2))));
  FlatHierarchy_set_justice(right_fh, op(CONS, z, Nil));
  SexpFsm_ptr fsm = kept(SexpFsm_create(left_fh, set_of({a, x})));
  SexpFsm_ptr other = kept(SexpFsm_create(right_fh, set_of({x, z})));
  node_ptr fsm_invar = SexpFsm_get_invar(fsm);
  node_ptr fsm_x = SexpFsm_get_var_invar(fsm, x);

  SexpFsm_ptr copy = kept(SexpFsm_copy(fsm));
  // Asking for the list now makes the machine keep one of 2 entries. The length of 3 after the
  // product then proves that the kept list was replaced; without this call a stale list would go
  // unnoticed.
  NodeList_ptr before = SexpFsm_get_symbols_list(copy);
  EXPECT_EQ(NodeList_get_length(before), 2);
  SexpFsm_apply_synchronous_product(copy, other);

  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(copy)), 3);
  // For the shared x both constraints are conjoined, the copy's own first. x = 1 and x = 2 cannot
  // hold together, yet both are kept as written and not reduced to false.
  EXPECT_EQ(SexpFsm_get_var_invar(copy, x), ExprMgr_and(em, eq(x, num(1)), eq(x, num(2))));
  EXPECT_EQ(SexpFsm_get_var_invar(copy, z), z);
  EXPECT_EQ(SexpFsm_get_var_init(copy, a), T());
  EXPECT_EQ(occurrences(SexpFsm_get_invar(copy), eq(x, num(2))), 1);
  ASSERT_NE(SexpFsm_get_justice(copy), Nil);
  EXPECT_EQ(car(SexpFsm_get_justice(copy)), z) << "fairness lists appended";
  EXPECT_EQ(cdr(SexpFsm_get_justice(copy)), Nil);
  EXPECT_EQ(NodeList_get_length(SexpFsm_get_symbols_list(copy)), 3) << "the list is made again";

  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(fsm)), 2);
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, x), fsm_x);
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, z), Nil);
  EXPECT_EQ(SexpFsm_get_invar(fsm), fsm_invar);
  EXPECT_EQ(SexpFsm_get_justice(fsm), Nil);
  // The other machine is not changed either.
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(other)), 2);
  EXPECT_EQ(SexpFsm_get_var_invar(other, x), eq(x, num(2)));
}

// Each step sets one thing in fh, makes a new machine and puts the neutral value back (Nil for
// fairness, true for input), so a failing check has one cause. An existing machine would not see
// the change, as it has its own hierarchy.
TEST_F(SexpFsmConstructionTest, SyntacticUniversalityAndPerVariableInput) {
  node_ptr a = state_var("a");
  FlatHierarchy_ptr fh = hierarchy({a});
  SexpFsm_ptr empty = kept(SexpFsm_create(fh, set_of({a})));
  EXPECT_TRUE(SexpFsm_is_syntactically_universal(empty));
  EXPECT_EQ(SexpFsm_get_var_input(empty, a), T());
  // For an undeclared variable the input part is true but the init part is Nil, so only the latter
  // tells whether the variable is known.
  EXPECT_EQ(SexpFsm_get_var_input(empty, var("not_declared")), T());
  EXPECT_EQ(SexpFsm_get_var_init(empty, var("not_declared")), Nil);

  FlatHierarchy_set_justice(fh, op(CONS, a, Nil));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(kept(SexpFsm_create(fh, set_of({a})))));
  FlatHierarchy_set_justice(fh, Nil);
  FlatHierarchy_set_input(fh, a);
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(kept(SexpFsm_create(fh, set_of({a})))));
  FlatHierarchy_set_input(fh, T());
  FlatHierarchy_set_trans(fh, eq(next(a), a));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(kept(SexpFsm_create(fh, set_of({a})))));
}

// The set is given as b, a and the hierarchy as a, b; the expected b, a, d shows that the set
// decides the order. The define d is in neither and is found through the symbol table.
TEST_F(SexpFsmConstructionTest, SymbolsListHoldsVariablesThenDefines) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  node_ptr d = var("d");
  SymbLayer_declare_define(layer, d, Nil, conj(a, b));
  SexpFsm_ptr fsm = kept(SexpFsm_create(hierarchy({a, b}), set_of({b, a})));
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  std::vector<node_ptr> got;
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) got.push_back(static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)));
  EXPECT_EQ(got, (std::vector<node_ptr>{b, a, d}));
  EXPECT_EQ(SexpFsm_get_symbols_list(fsm), symbols) << "kept";
  EXPECT_EQ(NodeList_get_length(SexpFsm_get_vars_list(fsm)), 2);
}

// Both machines come from one hierarchy over a and b. The second is given a alone, so b is missing
// from its variables and the self check must report it.
TEST_F(SexpFsmConstructionTest, SelfCheckWantsEveryVariableOfTheHierarchy) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  FlatHierarchy_ptr fh = hierarchy({a, b});
  FlatHierarchy_set_invar(fh, conj(a, b));
  SexpFsm_ptr whole = kept(SexpFsm_create(fh, set_of({a, b})));
  EXPECT_FALSE(reports([&] { SexpFsm_self_check(whole); })) << errors();
  SexpFsm_ptr part = kept(SexpFsm_create(fh, set_of({a})));
  EXPECT_TRUE(reports([&] { SexpFsm_self_check(part); }));
  EXPECT_NE(errors().find("SexpFsm failed self-check."), std::string::npos);
}

// The expression lifted is (a ? x : y) = 1, an equality over a conditional. Normalising it gives a
// top node other than EQUAL, and it stands in INVAR and in the fairness list so that both are seen
// to change.
TEST_F(SexpFsmConstructionTest, PredicateNormalisedCopyNormalisesSectionsOnly) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  node_ptr y = state_var("y", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, x, y});
  node_ptr lifted = eq(ite(a, x, y), num(1));
  FlatHierarchy_set_invar(fh, lifted);
  FlatHierarchy_set_justice(fh, op(CONS, lifted, Nil));
  SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of({a, x, y})));
  MasterCompilePredicateNormaliser_ptr pne = MasterCompilePredicateNormaliser_create(st);
  SexpFsm_ptr copy = nullptr;
  ASSERT_FALSE(reports([&] { copy = kept(SexpFsm_create_predicate_normalised_copy(fsm, pne)); })) << errors();

  EXPECT_NE(SexpFsm_get_invar(copy), SexpFsm_get_invar(fsm));
  EXPECT_NE(car(SexpFsm_get_justice(copy)), lifted);
  // The per-variable parts keep their form from before normalisation, so in such a copy they no
  // longer match the conjuncts of the section node by node.
  EXPECT_EQ(SexpFsm_get_var_invar(copy, x), SexpFsm_get_var_invar(fsm, x)) << "triples as they were";
  EXPECT_EQ(SexpFsm_get_invar(copy), MasterCompilePredicateNormaliser_normalise_expr(pne, lifted, true));
  EXPECT_NE(node_get_type(SexpFsm_get_invar(copy)), EQUAL);
  MasterCompilePredicateNormaliser_destroy(pne);
}

// Sections of tens of thousands of conjuncts are walked without recursion.
// The construction against the duplicate removal as it is defined, over
// whole conjunctions (the per-variable constraints read as conjunction
// nodes), on random hierarchies: sections with conjuncts filed under many
// variables, met twice, or met in two sections (so that a node is recorded
// under two kinds), the hierarchy calculated before the machine or not.
TEST_F(SexpFsmConstructionTest, TriplesAndSectionsFollowTheWholeConjunctions) {
  std::vector<node_ptr> vars;
  for (const char* name : {"a", "b", "c", "d", "e"}) vars.push_back(state_var(name));
  // Here memo holds for each node the section kind under which it was last met. For x & x under
  // INVAR the left x is recorded, the right one becomes true and x remains. The kind is
  // overwritten, not collected: a node met under INIT, then INVAR, then INIT again is kept the
  // third time too. The order of calls to simplify is thus part of the definition.
  struct Reference {
    ExprMgr_ptr em;
    std::map<node_ptr, int> memo;
    node_ptr simplify(node_ptr e, int kind) {
      if (e == Nil) return ExprMgr_true(em);
      auto it = memo.find(e);
      if (it != memo.end() && it->second == kind) return ExprMgr_true(em);
      node_ptr r = e;
      if (node_get_type(e) == AND) {
        // The left side goes into a local first because C++ leaves the evaluation order of
        // function arguments open, and the side met first keeps a shared conjunct.
        node_ptr left = simplify(car(e), kind);
        r = ExprMgr_and(em, left, simplify(cdr(e), kind));
      }
      memo[e] = kind;
      return r;
    }
  };
  // Equal up to the fresh equality nodes of assignments.
  std::function<bool(node_ptr, node_ptr)> same = [&](node_ptr x, node_ptr y) {
    if (x == y) return true;
    if (x == Nil || y == Nil || node_get_type(x) != node_get_type(y)) return false;
    // Only conjunctions and assignment equalities are entered. Other nodes must be the same
    // pointer, so a different conjunct of like shape does not pass.
    if (node_get_type(x) != AND && node_get_type(x) != EQDEF) return false;
    return same(car(x), car(y)) && same(cdr(x), cdr(y));
  };
  std::mt19937 rng(2026);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int round = 0; round < 150; ++round) {
    // In even rounds any shape can land in any section, so one node can occur in several. In odd
    // rounds the section number fixes the shape: 0 gives literals, 1 disjunctions, 2 equivalences,
    // and the default shape does not come up.
    const bool shared = round % 2 == 0;
    auto conjunct = [&](int section) {
      node_ptr v = vars[pick(vars.size())], w = vars[pick(vars.size())];
      const int shape = shared ? static_cast<int>(pick(4)) : section;
      switch (shape) {
        case 0:
          return pick(2) == 0 ? v : neg(v);
        case 1:
          return disj(v, disj(w, vars[pick(vars.size())]));
        case 2:
          return op(IFF, pick(3) == 0 ? next(v) : v, w);
        default:
          return pick(8) == 0 ? F() : op(XOR, v, w);
      }
    };
    auto section = [&](int kind) {
      node_ptr e = conjunct(kind);
      for (std::size_t k = pick(7); k > 0; --k) e = pick(2) == 0 ? conj(e, conjunct(kind)) : conj(conjunct(kind), e);
      return e;
    };
    std::vector<node_ptr> order = vars;
    std::shuffle(order.begin(), order.end(), rng);
    FlatHierarchy_ptr fh = hierarchy(order);
    FlatHierarchy_set_init(fh, section(0));
    FlatHierarchy_set_invar(fh, section(1));
    FlatHierarchy_set_trans(fh, section(2));
    for (node_ptr v : vars) {
      if (pick(3) == 0) FlatHierarchy_insert_assign(fh, init_of(v), pick(2) == 0 ? T() : F());
      if (pick(4) == 0) FlatHierarchy_insert_assign(fh, next(v), vars[pick(vars.size())]);
    }
    if (pick(3) == 0) FlatHierarchy_calculate_vars_constraints(fh);
    SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of(order)));

    Reference ref{em, {}};
    std::vector<std::array<node_ptr, 3>> triples;
    for (node_ptr v : order) {
      node_ptr init = ExprMgr_and_nil(em, T(), FlatHierarchy_lookup_constraints(fh, init_of(v)));
      node_ptr a = FlatHierarchy_lookup_assign(fh, init_of(v));
      if (a != Nil) init = ExprMgr_and_nil(em, init, op(EQDEF, init_of(v), a));
      node_ptr invar = ExprMgr_and_nil(em, T(), FlatHierarchy_lookup_constraints(fh, v));
      node_ptr trans = ExprMgr_and_nil(em, T(), FlatHierarchy_lookup_constraints(fh, next(v)));
      a = FlatHierarchy_lookup_assign(fh, next(v));
      if (a != Nil) trans = ExprMgr_and_nil(em, trans, NodeMgr_new_node(nodes, EQDEF, next(v), a));
      // Elements in braces are evaluated from left to right, which fixes the order INIT, INVAR,
      // TRANS for each variable. The result of simplify depends on that order.
      triples.push_back({ref.simplify(init, INIT), ref.simplify(invar, INVAR), ref.simplify(trans, TRANS)});
    }
    auto constant = [&](int kind) {
      node_ptr c = FlatHierarchy_lookup_constant_constraints(fh, kind);
      return c != Nil ? c : T();
    };
    // Constants come after all variables, in the order INVAR, INIT, TRANS, and the sections last.
    // A section conjunct last met under the same kind becomes true there and returns through its
    // constant or variable part.
    node_ptr c_invar = ref.simplify(constant(INVAR), INVAR);
    node_ptr c_init = ref.simplify(constant(INIT), INIT);
    node_ptr c_trans = ref.simplify(constant(TRANS), TRANS);
    node_ptr init = ExprMgr_and_nil(em, ref.simplify(FlatHierarchy_get_init(fh), INIT), c_init);
    node_ptr invar = ExprMgr_and_nil(em, ref.simplify(FlatHierarchy_get_invar(fh), INVAR), c_invar);
    node_ptr trans = ExprMgr_and_nil(em, ref.simplify(FlatHierarchy_get_trans(fh), TRANS), c_trans);
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(SexpFsm_get_var_init(fsm, order[i]), triples[i][0]) << round << " " << show(order[i]);
      EXPECT_EQ(SexpFsm_get_var_invar(fsm, order[i]), triples[i][1]) << round << " " << show(order[i]);
      EXPECT_TRUE(same(SexpFsm_get_var_trans(fsm, order[i]), triples[i][2])) << round << " " << show(order[i]);
      init = ExprMgr_and_nil(em, init, triples[i][0]);
      invar = ExprMgr_and_nil(em, invar, triples[i][1]);
      trans = ExprMgr_and_nil(em, trans, triples[i][2]);
    }
    EXPECT_EQ(SexpFsm_get_init(fsm), init) << round;
    EXPECT_EQ(SexpFsm_get_invar(fsm), invar) << round;
    EXPECT_TRUE(same(SexpFsm_get_trans(fsm), trans)) << round;
  }
}

TEST_F(SexpFsmConstructionTest, LongConjunctionChains) {
  node_ptr x = state_var("x", enumeration(3));
  node_ptr y = state_var("y", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({x, y});
  FlatHierarchy_calculate_vars_constraints(fh);
  const int n = 100000;
  // Even k gives 3, 4, 5 and so on, odd k gives -1, -3, -5, so the 100000 constraints all differ.
  for (int k = 0; k < n; ++k) FlatHierarchy_add_constraints(fh, x, op(NOTEQUAL, x, num(k % 2 == 0 ? k / 2 + 3 : -k)));
  // This repeats the constraint of k = 0, from the other end of the chain. Of 100001 added
  // constraints 100000 must remain.
  FlatHierarchy_add_constraints(fh, x, op(NOTEQUAL, x, num(3)));
  SexpFsm_ptr fsm = kept(SexpFsm_create(fh, set_of({x, y})));
  EXPECT_EQ(conjuncts(SexpFsm_get_invar(fsm)).size(), static_cast<size_t>(n));
}

}  // namespace
