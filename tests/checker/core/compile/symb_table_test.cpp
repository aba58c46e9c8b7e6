#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/expr_fixture.h"

namespace {

// A table with the instance m (state m.x, m.b boolean, input m.i), the
// top-level state x, the constant k, the parameter m.p bound to x and the
// defines m.d := x + 1 (written in m as "p + 1") and m.e := d.
class SymbTableTest : public ExprEnvTest {
 protected:
  void SetUp() override {
    ExprEnvTest::SetUp();
    static const ExprSymbolQueries none{};
    ExprMgr_set_symbol_queries(em, &none);
    SymbTablePkg_init(env);
    st = SymbTable_create(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    m = op(DOT, Nil, atom("m"));
    SymbLayer_declare_state_var(layer, in_m("x"), integer());
    SymbLayer_declare_state_var(layer, in_m("b"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_input_var(layer, in_m("i"), integer());
    SymbLayer_declare_state_var(layer, top("x"), integer());
    SymbLayer_declare_constant(layer, atom("k"));
    SymbLayer_declare_parameter(layer, in_m("p"), Nil, atom("x"));
    SymbLayer_declare_define(layer, in_m("d"), m, op(PLUS, atom("p"), num(1)));
    SymbLayer_declare_define(layer, in_m("e"), m, atom("d"));
  }
  void TearDown() override {
    SymbTable_destroy(st);
    SymbTablePkg_quit(env);
    ExprEnvTest::TearDown();
  }
  SymbType_ptr integer() { return SymbType_create(env, TAG_INTEGER, Nil); }
  node_ptr top(const char* n) { return op(DOT, Nil, atom(n)); }
  node_ptr in_m(const char* n) { return op(DOT, m, atom(n)); }
  std::vector<node_ptr> members(Set_t set) {
    std::vector<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(set, it) out.push_back((node_ptr)Set_GetMember(set, it));
    Set_ReleaseSet(set);
    return out;
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  node_ptr m = Nil;
};

TEST_F(SymbTableTest, NameResolution) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, atom("x"), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), in_m("x"));
  EXPECT_TRUE(ResolveSymbol_is_var(rs));
  EXPECT_FALSE(ResolveSymbol_is_error(rs));

  EXPECT_EQ(ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, fresh(SELF, Nil), m)), m);
  rs = SymbTable_resolve_symbol(st, atom("k"), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), atom("k"));
  EXPECT_TRUE(ResolveSymbol_is_constant(rs));

  // through the parameter p, bound to the top-level x
  rs = SymbTable_resolve_symbol(st, op(ARRAY, atom("p"), op(UMINUS, num(1))), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), op(ARRAY, top("x"), num(-1)));

  rs = SymbTable_resolve_symbol(st, atom("z"), m);
  EXPECT_TRUE(ResolveSymbol_is_undefined(rs));
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), in_m("z"));

  // a constant that is also a variable of the instance is ambiguous
  SymbLayer_declare_constant(layer, atom("x"));
  EXPECT_TRUE(ResolveSymbol_is_ambiguous(SymbTable_resolve_symbol(st, atom("x"), m)));
}

// A name of the top level resolves to itself in any context, also after
// it was met once, until a parameter is declared under it: from then on it
// resolves through the parameter's actual.
TEST_F(SymbTableTest, TopLevelNamesFollowParametersDeclaredAfterTheyWereResolved) {
  auto resolved = [&](node_ptr name, node_ptr context) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  };
  node_ptr ab = op(DOT, top("a"), atom("b"));
  node_ptr abc = op(DOT, ab, atom("c"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(resolved(abc, Nil), abc);
    EXPECT_EQ(resolved(abc, m), abc);
    EXPECT_EQ(resolved(op(DOT, in_m("p"), atom("q")), Nil), op(DOT, top("x"), atom("q")));
  }
  SymbLayer_declare_parameter(layer, ab, Nil, atom("x"));
  EXPECT_EQ(resolved(abc, Nil), op(DOT, top("x"), atom("c")));
  EXPECT_EQ(resolved(op(DOT, abc, atom("d")), m), op(DOT, op(DOT, top("x"), atom("c")), atom("d")));
  // A name that shares no prefix with the parameter is left as it was.
  EXPECT_EQ(resolved(op(DOT, top("a"), atom("e")), Nil), op(DOT, top("a"), atom("e")));
}

TEST_F(SymbTableTest, DeclarationsLayersAndFreshNames) {
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, in_m("x")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, in_m("i")));
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, in_m("b")));
  EXPECT_FALSE(SymbTable_is_symbol_var(st, in_m("d")));
  EXPECT_EQ(SymbTable_get_vars_num(st), 4);
  EXPECT_EQ(SymbTable_symbol_get_layer(st, in_m("x")), layer);

  // a second layer cannot declare the same name again
  SymbLayer_ptr other = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_TOP);
  EXPECT_STREQ(SymbLayer_get_name(other), "__TempLayer_0");
  EXPECT_EQ(NodeList_get_elem_at(SymbTable_get_layers(st), NodeList_get_first_iter(SymbTable_get_layers(st))),
            other);                  // a top layer goes first
  SymbType_ptr refused = integer();  // stays the caller's when the declaration fails
  EXPECT_TRUE(reports([&] { SymbLayer_declare_state_var(other, in_m("x"), refused); }));
  SymbType_destroy(refused);
  EXPECT_NE(error_text().find("Symbol already declared"), std::string::npos);

  // fresh names skip what is declared and never repeat
  node_ptr first = SymbTable_get_fresh_symbol_name(st, "fr_");
  SymbLayer_declare_state_var(other, first, integer());
  node_ptr second = SymbTable_get_fresh_symbol_name(st, "fr_");
  EXPECT_NE(first, second);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, second));

  // removing a layer removes its symbols and empties the handled tables
  hash_ptr cache = SymbTable_get_handled_hash_ptr(st, "test_cache", nullptr, nullptr, nullptr, nullptr,
                                                  SymbTable_clear_handled_remove_action_hash, nullptr);
  EXPECT_EQ(SymbTable_get_handled_hash_ptr(st, "test_cache", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            cache);
  insert_assoc(cache, top("x"), top("x"));
  SymbTable_remove_layer(st, other);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, first));
  EXPECT_EQ(st_count(cache), 0);
  EXPECT_EQ(SymbTable_get_layer(st, "__TempLayer_0"), nullptr);
}

TEST_F(SymbTableTest, FlatteningExpandsDefinesAndParameters) {
  node_ptr x = top("x");
  // flattening builds fresh operator nodes: compared in normal form
  auto normal = [&](node_ptr n) { return MasterNormalizer_normalize_node(normalizer(), n); };
  EXPECT_EQ(normal(Compile_FlattenSexpExpandDefine(st, op(AND, atom("b"), op(GT, atom("e"), num(0))), m)),
            op(AND, in_m("b"), op(GT, op(PLUS, x, num(1)), num(0))));
  EXPECT_EQ(normal(SymbTable_get_define_flatten_body(st, in_m("e"))), op(PLUS, x, num(1)));
  EXPECT_EQ(CompileFlatten_concat_contexts(env, m, atom("y")), in_m("y"));
  EXPECT_EQ(CompileFlatten_pop_context(env, in_m("y")), m);

  SymbLayer_declare_define(layer, top("c1"), Nil, atom("c2"));
  SymbLayer_declare_define(layer, top("c2"), Nil, op(NOT, atom("c1")));
  EXPECT_TRUE(reports([&] { Compile_FlattenSexpExpandDefine(st, atom("c1"), Nil); }));
  EXPECT_NE(error_text().find("recursively defined"), std::string::npos) << error_text();
}

TEST_F(SymbTableTest, DependenciesByKindAndTime) {
  node_ptr x = in_m("x"), i = in_m("i");
  auto deps = [&](node_ptr e, unsigned filter, bool preserve) {
    return members(Formula_GetDependenciesByType(st, e, Nil, filter, preserve));
  };
  using V = std::vector<node_ptr>;
  EXPECT_EQ(deps(x, DEPENDENCY_FILTER_NEXT, false), V{});
  EXPECT_EQ(deps(op(NEXT, x), DEPENDENCY_FILTER_NEXT, false), V{x});
  EXPECT_EQ(deps(op(NEXT, x), DEPENDENCY_FILTER_CURRENT, false), V{});
  EXPECT_EQ(deps(op(NEXT, i), DEPENDENCY_FILTER_INPUT, false), V{i});
  EXPECT_EQ(deps(op(PLUS, op(NEXT, x), op(NEXT, i)), 15, true), (V{op(NEXT, x), i}));
  EXPECT_EQ(deps(op(ATTIME, x, num(3)), 15, true), V{ExprMgr_attime(em, x, 3, st)});
  // defines are followed; with bit 16 their names come after their bodies
  EXPECT_EQ(deps(op(CONTEXT, m, atom("e")), 15, false), V{top("x")});
  EXPECT_EQ(deps(op(CONTEXT, m, atom("e")), 31, false), (V{top("x"), in_m("d"), in_m("e")}));
  EXPECT_EQ(deps(Nil, 15, false), V{});
  EXPECT_TRUE(reports([&] { deps(top("ghost"), 15, false); }));
  EXPECT_NE(error_text().find("Undefined symbol"), std::string::npos);
}

TEST_F(SymbTableTest, FlatHierarchySectionsAndMerge) {
  FlatHierarchy_ptr a = FlatHierarchy_create(st), b = FlatHierarchy_create(st);
  node_ptr x = in_m("x"), bx = in_m("b");
  FlatHierarchy_add_init(a, bx);
  EXPECT_EQ(FlatHierarchy_get_init(a), bx);
  FlatHierarchy_add_trans(b, op(EQUAL, op(NEXT, x), x));
  FlatHierarchy_add_var(a, bx);
  FlatHierarchy_add_var(b, x);
  FlatHierarchy_add_var(b, bx);
  EXPECT_TRUE(FlatHierarchy_add_property_name(b, atom("p1")));
  EXPECT_FALSE(FlatHierarchy_add_property_name(b, atom("p1")));
  FlatHierarchy_mergeinto(a, b);
  EXPECT_EQ(FlatHierarchy_get_trans(a), op(EQUAL, op(NEXT, x), x));
  EXPECT_EQ(FlatHierarchy_get_init(a), bx);
  EXPECT_EQ(members(Set_Copy(FlatHierarchy_get_vars(a))), (std::vector<node_ptr>{bx, x}));
  EXPECT_FALSE(FlatHierarchy_add_property_name(a, atom("p1")));
  EXPECT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(b)), 2);  // b unchanged
  FlatHierarchy_destroy(a);
  FlatHierarchy_destroy(b);
}

// A handled table is found by its key's text wherever the text lies: one
// buffer written over with other keys (as a caller printing its key does),
// more keys than the tables found lately, the same text at another
// address, and another symbol table asked with the same literal.
TEST_F(SymbTableTest, HandledTablesFollowTheKeyTextNotItsAddress) {
  auto get = [](SymbTable_ptr t, const char* key) {
    return SymbTable_get_handled_hash_ptr(t, key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  char buffer[32];
  std::map<std::string, hash_ptr> made;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 12; ++k) {
      std::snprintf(buffer, sizeof buffer, "key %d", (5 * k + 7 * round) % 12);
      hash_ptr table = get(st, buffer);
      auto [it, fresh] = made.emplace(buffer, table);
      EXPECT_EQ(it->second, table) << buffer;
      if (fresh) {
        for (const auto& [key, other] : made) {
          if (key != buffer) {
            EXPECT_NE(other, table) << buffer << " and " << key;
          }
        }
      }
      EXPECT_EQ(get(st, "literal"), get(st, "literal"));
    }
  }
  const std::string copy = "key 3";
  EXPECT_EQ(get(st, copy.c_str()), made.at("key 3"));
  SymbTable_ptr other = SymbTable_create(env);
  hash_ptr own = get(other, "literal");
  EXPECT_NE(own, get(st, "literal"));
  EXPECT_EQ(get(other, "literal"), own);
  SymbTable_destroy(other);
}

// The tables whose entries the symbol table owns (a destroy function) give
// each entry to it once at the end, in the table's order, however many.
TEST_F(SymbTableTest, OwnedTablesHandEachEntryToTheirDestroyFunctionOnce) {
  for (int count : {5, 300}) {
    static std::vector<std::pair<void*, void*>> seen;
    seen.clear();
    SymbTable_ptr other = SymbTable_create(env);
    hash_ptr table = SymbTable_get_handled_hash_ptr(
        other, "owned", nullptr, nullptr,
        [](void* key, void* value, void*) -> assoc_retval {
          seen.emplace_back(key, value);
          return ASSOC_DELETE;
        },
        nullptr, nullptr, nullptr);
    std::vector<node_ptr> keys;
    for (int k = 0; k < count; ++k) {
      keys.push_back(num(k));
      insert_assoc(table, keys.back(), NODE_FROM_INT(k + 1));
    }
    std::vector<std::pair<void*, void*>> order;
    assoc_foreach(
        table,
        [](void* key, void* value, void* arg) -> assoc_retval {
          static_cast<std::vector<std::pair<void*, void*>>*>(arg)->emplace_back(key, value);
          return ASSOC_CONTINUE;
        },
        &order);
    SymbTable_destroy(other);
    EXPECT_EQ(seen, order) << count;
    EXPECT_EQ(seen.size(), std::size_t(count));
  }
}

// Room made ahead in a declaration-order array doubles it as declaring the
// names one by one would, so that the halving after removals meets the
// same capacities: (capacity, used, more) -> capacity; the names stay.
TEST(SymbCacheReserveOrderTest, DoublesAsDeclaringWould) {
  struct Case {
    unsigned capacity, used, more, expected;
  };
  const Case cases[] = {{8, 0, 0, 8},       {8, 3, 5, 8},   {8, 3, 6, 16},         {8, 8, 1, 16},
                        {8, 5, 1000, 1024}, {16, 2, 0, 16}, {128, 100, 1949, 4096}};
  for (const Case& c : cases) {
    node_ptr* order = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * c.capacity));
    for (unsigned i = 0; i < c.used; ++i) order[i] = reinterpret_cast<node_ptr>(std::uintptr_t(8) * (i + 1));
    unsigned capacity = c.capacity;
    SymbCache_reserve_order(&order, &capacity, c.used, c.more);
    EXPECT_EQ(capacity, c.expected) << c.capacity << " " << c.used << " " << c.more;
    for (unsigned i = 0; i < c.used; ++i) EXPECT_EQ(order[i], reinterpret_cast<node_ptr>(std::uintptr_t(8) * (i + 1)));
    order[capacity - 1] = Nil;  // the room is there (the sanitizer sees an overflow)
    MMfree(order);
  }
}

}  // namespace
