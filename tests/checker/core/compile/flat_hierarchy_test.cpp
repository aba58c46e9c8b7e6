// The flat hierarchy: the per-variable constraint table and its lazy
// calculation, constant constraints, merge, copy, checks and the order of
// assigned variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "flatten_fixture.h"

namespace {

class FlatHierarchyTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    x = state("x", boolean());
    y = state("y", boolean());
    z = state("z", boolean());
    fh = FlatHierarchy_create(st);
    for (node_ptr v : {x, y, z}) FlatHierarchy_add_var(fh, v);
  }
  void TearDown() override {
    FlatHierarchy_destroy(fh);
    FlattenTest::TearDown();
  }
  node_ptr next(node_ptr v) { return op(NEXT, v); }
  // The parts of a key's constraints: the first conjunct (line 0), then
  // each waiting one with its line.
  static std::vector<std::pair<node_ptr, int>> parts_of(FlatHierarchy_ptr h, node_ptr key) {
    FlatHierarchyParts parts;
    FlatHierarchy_lookup_constraints_parts(h, key, &parts);
    std::vector<std::pair<node_ptr, int>> out{{parts.first, 0}};
    for (std::size_t w = 0; w < parts.words; ++w) {
      for (std::uint64_t x = parts.places[w]; x != 0; x &= x - 1) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
        if (i < parts.from) continue;
        const FlatHierarchyPendingConjunct& c = parts.filed[parts.base + i];
        out.emplace_back(c.conjunct, c.line);
      }
    }
    EXPECT_EQ(out.size() - 1, parts.count);
    return out;
  }
  node_ptr init(node_ptr v) { return op(SMALLINIT, v); }

  node_ptr x = Nil, y = Nil, z = Nil;
  FlatHierarchy_ptr fh = nullptr;
};

TEST_F(FlatHierarchyTest, ConjunctsAreFiledUnderTheirVariablesOnDemand) {
  node_ptr t1 = op(IFF, x, next(y));
  node_ptr t2 = op(NOT, next(z));
  FlatHierarchy_add_trans(fh, t1);
  FlatHierarchy_add_trans(fh, t2);
  FlatHierarchy_add_init(fh, x);
  FlatHierarchy_add_invar(fh, T());
  FlatHierarchy_add_invar(fh, op(OR, y, z));
  FlatHierarchy_set_urgent(fh, op(OR, op(AND, x, y), F()));

  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(x)), t1);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(y)), t1);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(z)), t2);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, init(x)), x);
  // a TRANS conjunct is never filed under the current variable
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, y), op(OR, op(OR, y, z), op(AND, x, y)));
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, z), op(OR, y, z));
  // INVAR's TRUE is skipped; URGENT's FALSE is a constant constraint
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, INVAR), Nil);
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, URGENT), F());

  // a calculation run again gives the same table
  FlatHierarchy_calculate_vars_constraints(fh);
  FlatHierarchy_calculate_vars_constraints(fh);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, next(x)), t1);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, z), op(OR, y, z));
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, URGENT), F());

  // the same TRANS keeps the table; another one is filed anew
  FlatHierarchy_set_trans(fh, FlatHierarchy_get_trans(fh));
  FlatHierarchy_set_invar(fh, F());
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, z), Nil);
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, INVAR), F());
}

// The conjunction of a key's conjuncts is made when it is read (or the
// table is handed out, or the key takes another constraint); until then the
// parts give the conjuncts, and a copy carries them. Each conjunction node
// carries the line of the conjunct it adds.
TEST_F(FlatHierarchyTest, ConjunctionsOfAKeyAreMadeWhenRead) {
  std::vector<node_ptr> c;
  for (int i = 0; i < 4; ++i) {
    marvo_yylineno = 10 + i;
    c.push_back(NodeMgr_new_node(nodes, IFF, next(x), i % 2 == 0 ? y : op(NOT, z)));
  }
  marvo_yylineno = 1;
  FlatHierarchy_set_trans(fh, op(AND, op(AND, c[0], c[1]), op(AND, c[2], c[3])));
  auto chain = [&](std::size_t n) {
    node_ptr e = c[0];
    for (std::size_t i = 1; i < n; ++i) e = op(AND, e, c[i]);
    return e;
  };
  using Parts = std::vector<std::pair<node_ptr, int>>;
  EXPECT_EQ(parts_of(fh, next(x)), Parts({{c[0], 0}, {c[1], 11}, {c[2], 12}, {c[3], 13}}));
  EXPECT_EQ(parts_of(fh, next(y)), Parts({{c[0], 0}, {c[2], 12}}));
  EXPECT_EQ(parts_of(fh, x), Parts({{Nil, 0}}));

  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  node_ptr whole = FlatHierarchy_lookup_constraints(fh, next(x));
  EXPECT_EQ(whole, chain(4));
  EXPECT_EQ(node_get_lineno(whole), 13);
  EXPECT_EQ(node_get_lineno(car(whole)), 12);
  EXPECT_EQ(marvo_yylineno, 1) << "the parser's line is restored";
  EXPECT_EQ(parts_of(fh, next(x)), Parts({{whole, 0}}));
  EXPECT_EQ(FlatHierarchy_lookup_constraints(copy, next(x)), whole);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(copy, next(z)), op(AND, c[1], c[3]));

  // another constraint goes after the waiting ones; the handed-out table
  // holds whole conjunctions
  FlatHierarchy_add_constraints(copy, next(z), x);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(copy, next(z)), op(AND, op(AND, c[1], c[3]), x));
  hash_ptr table = FlatHierarchy_get_var_expr_associations(fh);
  EXPECT_EQ(cdr(static_cast<node_ptr>(find_assoc(table, next(z)))), op(AND, c[1], c[3]));
  FlatHierarchy_destroy(copy);
}

TEST_F(FlatHierarchyTest, AnUrgentDisjunctTakesTheWholeInvariant) {
  // INVAR a & b & c, then URGENT u over the same variables: the cell of x
  // is the whole conjunction or u, not its first conjunct or u.
  node_ptr a = x;
  node_ptr b = op(IFF, x, y);
  node_ptr c = op(NOT, op(IFF, x, z));
  node_ptr u = op(IFF, x, z);
  FlatHierarchy_set_invar(fh, op(AND, op(AND, a, b), c));
  FlatHierarchy_set_urgent(fh, u);
  FlatHierarchy_calculate_vars_constraints(fh);
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, x), op(OR, op(AND, op(AND, a, b), c), u));
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, z), op(OR, c, u));
  EXPECT_EQ(FlatHierarchy_lookup_constraints(fh, y), b);
}

TEST_F(FlatHierarchyTest, AssignmentsAndTheirChecks) {
  FlatHierarchy_insert_assign(fh, next(x), y);
  FlatHierarchy_insert_assign(fh, next(x), z);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(x)), z);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, x), Nil);
  node_ptr sel = op(NEXT, op(BIT_SELECTION, x, op(COLON, num(0), num(0))));
  EXPECT_NE(failure_of([&] {
              FlatHierarchy_lookup_assign(fh, sel);
            }).find("Error: Current version does not support assignment of bit selections."),
            std::string::npos);
  // the assignment survives a calculation of the constraints
  FlatHierarchy_add_trans(fh, op(IFF, next(x), z));
  FlatHierarchy_calculate_vars_constraints(fh);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(x)), z);

  EXPECT_TRUE(FlatHierarchy_add_property_name(fh, top("p")));
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh, top("p")));
}

TEST_F(FlatHierarchyTest, MergeConjoinsPerInstanceAndCarriesTables) {
  node_ptr m = top("m"), n = top("n");
  FlatHierarchy_set_assign(fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, m, op(EQDEF, next(x), y)), Nil));
  FlatHierarchy_add_init(fh, x);
  FlatHierarchy_set_spec(fh, NodeMgr_cons(nodes, top("s1"), Nil));

  FlatHierarchy_ptr other = FlatHierarchy_create(st);
  node_ptr w = state("w", boolean());
  FlatHierarchy_add_var(other, w);
  FlatHierarchy_add_init(other, op(NOT, w));
  FlatHierarchy_add_invar(other, F());
  FlatHierarchy_set_assign(other, NodeMgr_cons(nodes, NodeMgr_cons(nodes, m, op(EQDEF, next(z), x)),
                                               NodeMgr_cons(nodes, NodeMgr_cons(nodes, n, op(EQDEF, next(w), w)),
                                                            NodeMgr_cons(nodes, NodeMgr_cons(nodes, n, T()), Nil))));
  FlatHierarchy_insert_assign(other, next(w), w);
  FlatHierarchy_set_spec(other, NodeMgr_cons(nodes, top("s2"), Nil));
  FlatHierarchy_add_property_name(other, top("q"));

  FlatHierarchy_mergeinto(fh, other);
  EXPECT_EQ(FlatHierarchy_get_init(fh), ExprMgr_and(em, x, op(NOT, w)));
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) pairs.emplace_back(car(car(l)), cdr(car(l)));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], std::make_pair(n, op(EQDEF, next(w), w)));
  EXPECT_EQ(pairs[1], std::make_pair(m, ExprMgr_and(em, op(EQDEF, next(x), y), op(EQDEF, next(z), x))));
  EXPECT_EQ(llength(FlatHierarchy_get_spec(fh)), 2);
  EXPECT_EQ(car(FlatHierarchy_get_spec(fh)), top("s1"));
  EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(fh), w));
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(w)), w);
  EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(fh, INVAR), F());
  EXPECT_FALSE(FlatHierarchy_add_property_name(fh, top("q")));

  // a copy has tables of its own
  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  FlatHierarchy_insert_assign(copy, next(w), z);
  EXPECT_EQ(FlatHierarchy_lookup_assign(fh, next(w)), w);
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, next(w)), z);
  FlatHierarchy_destroy(copy);
  FlatHierarchy_destroy(other);
}

TEST_F(FlatHierarchyTest, SelfAndTypeChecks) {
  node_ptr outside = state("outside", boolean());
  FlatHierarchy_set_pslspec(fh, NodeMgr_cons(nodes, outside, Nil));
  FlatHierarchy_add_invar(fh, op(OR, x, y));
  EXPECT_FALSE(reports([&] { FlatHierarchy_self_check(fh); }));
  EXPECT_TRUE(FlatHierarchy_type_check(fh));

  FlatHierarchy_add_trans(fh, op(AND, outside, num(3)));
  const std::string text = failure_of([&] { FlatHierarchy_self_check(fh); });
  EXPECT_NE(text.find("is not cointained in the set of vars of the flat hierarchy"), std::string::npos);
  EXPECT_NE(text.find("FlatHierachy failed self-check."), std::string::npos);
  EXPECT_NE(failure_of([&] { FlatHierarchy_type_check(fh); }).find("Type System Violation detected"),
            std::string::npos);
}

TEST_F(FlatHierarchyTest, AssignedVariablesComeBeforeTheirReaders) {
  // next(x) := y, y := z (an invariant assignment), init(z) := TRUE
  FlatHierarchy_insert_assign(fh, next(x), y);
  FlatHierarchy_insert_assign(fh, y, z);
  FlatHierarchy_insert_assign(fh, init(z), T());
  hash_ptr map = nullptr;
  NodeList_ptr order = FlatHierarchy_get_ordered_vars(fh, &map);
  std::vector<node_ptr> seq;
  ListIter it;
  NODE_LIST_FOREACH(order, it) seq.push_back((node_ptr)NodeList_get_elem_at(order, it));
  auto pos = [&](node_ptr n) { return std::find(seq.begin(), seq.end(), n) - seq.begin(); };
  ASSERT_LT(pos(z), (long)seq.size());
  EXPECT_LT(pos(z), pos(y));
  EXPECT_LT(pos(y), pos(next(x)));
  EXPECT_LT(pos(z), pos(next(y)));
  NodeList_destroy(order);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(Set_IsMember((Set_t)find_assoc(map, y), next(x)));
  assoc_foreach(
      map,
      [](void*, void* value, void*) {
        Set_ReleaseSet((Set_t)value);
        return ASSOC_CONTINUE;
      },
      nullptr);
  free_assoc(map);
}

// A circuit's sections are filed through the walk into bits (no set, no
// entry of the dependency cache) exactly as through the master's walk:
// the same parts under every key, in the same order with the same lines,
// and the same constant constraints. The master's walk is taken when a
// conjunct holds what the walk into bits does not follow (a number here,
// a constant for the master) and when the master keeps a conjunct's set
// as a list.
TEST_F(FlatHierarchyTest, ACircuitIsFiledAsTheMastersWalkFilesIt) {
  DependencyMaster master(env);
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    // The first circuit's sections have more conjuncts and variables than
    // a word has bits.
    Circuit c = random_circuit(rng, "c" + std::to_string(seed) + "_", seed == 1 ? 70 : 8, seed == 1 ? 300 : 60);
    // Conjuncts made fresh, each at a line of its own, as a machine's are.
    int line = 100;
    auto fresh = [&](node_ptr a, node_ptr b) {
      marvo_yylineno = line++;
      return NodeMgr_new_node(nodes, EQDEF, a, b);
    };
    node_ptr init_s = Nil, invar_s = Nil, trans_s = Nil;
    std::vector<node_ptr> nexts;
    auto conj = [&](node_ptr s, node_ptr e) { return s == Nil ? e : op(AND, s, e); };
    for (node_ptr l : c.latches) {
      init_s = conj(init_s, fresh(op(SMALLINIT, l), rng() % 2 == 0 ? F() : T()));
      nexts.push_back(fresh(op(NEXT, l), circuit_literal(c, rng)));
      trans_s = conj(trans_s, nexts.back());
      if (rng() % 3 == 0) invar_s = conj(invar_s, circuit_literal(c, rng));
      if (rng() % 4 == 0) trans_s = conj(trans_s, op(AND, circuit_literal(c, rng), circuit_literal(c, rng)));
    }
    trans_s = conj(trans_s, op(IFF, T(), F()));
    invar_s = conj(invar_s, circuit_literal(c, rng));
    marvo_yylineno = 1;
    auto hierarchy = [&](node_ptr invar) {
      FlatHierarchy_ptr h = FlatHierarchy_create(st);
      for (node_ptr v : c.latches) FlatHierarchy_add_var(h, v);
      for (node_ptr v : c.inputs) FlatHierarchy_add_var(h, v);
      FlatHierarchy_set_init(h, init_s);
      FlatHierarchy_set_invar(h, invar);
      FlatHierarchy_set_trans(h, trans_s);
      FlatHierarchy_calculate_vars_constraints(h);
      return h;
    };
    // Every key's parts, as text: the first conjunct, then each waiting
    // one with its line.
    auto filing = [&](FlatHierarchy_ptr h) {
      std::vector<std::vector<std::pair<node_ptr, int>>> out;
      for (node_ptr v : c.names) {
        for (node_ptr key : {init(v), v, next(v)}) out.push_back(parts_of(h, key));
      }
      return out;
    };
    hash_ptr cache = formula_dependency_get_hash(master.get(), st);
    auto entries_of = [](hash_ptr table) { return assoc_entries<void*, void*>(table).size(); };
    const std::size_t entries = entries_of(cache);
    FlatHierarchy_ptr bits = hierarchy(invar_s);
    EXPECT_EQ(entries_of(cache), entries) << "no query of the master";
    FlatHierarchy_ptr walked = hierarchy(op(AND, num(1), invar_s));
    EXPECT_GT(entries_of(cache), entries);
    const auto expected = filing(walked);
    EXPECT_EQ(filing(bits), expected);
    // Each key's parts are the conjuncts of its section that read its
    // variable, in order.
    std::vector<node_ptr> section_conjuncts[3];
    for (int s = 0; s < 3; ++s) {
      std::vector<node_ptr> work{s == 0 ? init_s : s == 1 ? invar_s : trans_s};
      while (!work.empty()) {
        node_ptr e = work.back();
        work.pop_back();
        if (node_get_type(e) == AND) {
          work.push_back(cdr(e));
          work.push_back(car(e));
        } else {
          section_conjuncts[s].push_back(e);
        }
      }
    }
    for (node_ptr v : c.latches) {
      const node_ptr keys[] = {init(v), v, next(v)};
      for (int s = 0; s < 3; ++s) {
        std::vector<std::pair<node_ptr, int>> model;
        for (node_ptr e : section_conjuncts[s]) {
          Set_t deps = Formula_GetDependencies(st, e, Nil);
          if (Set_IsMember(deps, v)) model.emplace_back(e, model.empty() ? 0 : node_get_lineno(e));
          Set_ReleaseSet(deps);
        }
        if (model.empty()) model.emplace_back(Nil, 0);
        EXPECT_EQ(parts_of(bits, keys[s]), model) << "seed " << seed << " section " << s;
      }
    }
    for (int section : {INIT, TRANS}) {
      EXPECT_EQ(FlatHierarchy_lookup_constant_constraints(bits, section),
                FlatHierarchy_lookup_constant_constraints(walked, section));
    }
    EXPECT_NE(FlatHierarchy_lookup_constant_constraints(bits, TRANS), Nil);
    EXPECT_NE(FlatHierarchy_lookup_constant_constraints(walked, INVAR), Nil);
    // With the master's sets in the cache, and with one of them kept as a
    // list.
    FlatHierarchy_calculate_vars_constraints(bits);
    EXPECT_EQ(filing(bits), expected);
    bool listed = false;
    for (node_ptr n : nexts) {
      Set_t deps = Formula_GetDependencies(st, n, Nil);
      listed = listed || Set_GiveCardinality(deps) > 1;
      Set_ReleaseSet(deps);
    }
    EXPECT_TRUE(listed);
    FlatHierarchy_calculate_vars_constraints(bits);
    EXPECT_EQ(filing(bits), expected);
    EXPECT_EQ(marvo_yylineno, 1);
    FlatHierarchy_destroy(bits);
    FlatHierarchy_destroy(walked);
  }
}

}  // namespace
