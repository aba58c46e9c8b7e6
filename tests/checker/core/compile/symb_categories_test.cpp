// Symbol categories and types, array elements and the stock filters, name
// resolution verdicts and messages, temporal rewrites and symbol names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/parser/parser_fixture.h"

namespace {

// m with state s, frozen f, input i, the variable array a[0..1][0..2] of
// booleans (every element declared), the constant k and the defines of the
// cases below.
class SymbCategoriesTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    st = SymbTable_create(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_state_var(layer, n("s"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_frozen_var(layer, n("f"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_input_var(layer, n("i"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_constant(layer, atom("k"));
    SymbType_ptr row = SymbType_create_array(SymbType_create(env, TAG_BOOLEAN, Nil), 0, 2);
    SymbLayer_declare_variable_array(layer, n("a"), SymbType_create_array(row, 0, 1));
    for (int r = 0; r < 2; ++r) {
      SymbLayer_declare_variable_array(layer, el(n("a"), r), SymbType_copy(row));
      for (int c = 0; c < 3; ++c) {
        SymbLayer_declare_input_var(layer, el(el(n("a"), r), c), SymbType_create(env, TAG_BOOLEAN, Nil));
      }
    }
  }
  void TearDown() override {
    SymbTable_destroy(st);
    ParserEnvTest::TearDown();
  }
  node_ptr atom(const char* text) { return sym_intern(env, text); }
  node_ptr n(const char* text) { return SymbTable_get_symbol_from_str(st, text); }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr el(node_ptr array, int i) { return op(ARRAY, array, num(i)); }
  std::string text(node_ptr e) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), e);
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }
  node_ptr ltl(const std::string& formula) {
    node_ptr tree = Nil;
    EXPECT_EQ(read_cmd("LTLWFF ", formula, &tree), 0) << formula << err_text();
    return tree == Nil ? Nil : car(tree);
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
};

TEST_F(SymbCategoriesTest, CategoriesOfSymbolsAndDefines) {
  const struct {
    const char* define;
    node_ptr body;
    const char* category;
  } cases[] = {
      {"dn", op(NEXT, n("i")), "next define"},
      {"dsi", op(EQUAL, n("s"), n("i")), "state input define"},
      {"df", op(NOT, n("f")), "state define"},
      {"dk", op(PLUS, num(1), atom("k")), "constant"},
      {"din", op(AND, n("i"), op(NEXT, n("s"))), "input next define"},
      {"dall", op(OR, n("dsi"), n("dn")), "state input next define"},
      {"da", op(NOT, el(el(n("a"), 1), 2)), "input define"},
      {"dav", op(NOT, n("a")), "input define"},  // a variable array as its first element
  };
  for (const auto& c : cases) SymbLayer_declare_define(layer, n(c.define), Nil, c.body);
  for (const auto& c : cases) EXPECT_STREQ(SymbTable_sprint_category(st, n(c.define)), c.category) << c.define;

  EXPECT_EQ(SymbTable_get_symbol_category(st, n("s")), SYMBOL_CATEGORY_STATE_VAR);
  EXPECT_EQ(SymbTable_get_symbol_category(st, n("f")), SYMBOL_CATEGORY_FROZEN_VAR);
  EXPECT_EQ(SymbTable_get_symbol_category(st, atom("k")), SYMBOL_CATEGORY_CONSTANT);
  EXPECT_EQ(SymbTable_get_symbol_category(st, n("a")), SYMBOL_CATEGORY_VARIABLE_ARRAY);
  EXPECT_EQ(SymbTable_get_symbol_category(st, el(n("ghost_of"), 3)), SYMBOL_CATEGORY_INVALID);
  EXPECT_STREQ(SymbTable_sprint_category(st, n("undeclared")), "invalid");

  // filters over the whole table
  auto filtered = [&](SymbTableIterFilterFun filter) {
    std::vector<std::string> out;
    SymbTableIter it;
    SymbTable_gen_iter(st, &it, STT_VAR | STT_DEFINE | STT_CONSTANT);
    SymbTable_iter_set_filter(st, &it, filter, nullptr);
    for (; !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      node_ptr s = SymbTable_iter_get_symbol(st, &it);
      if (node_get_type(s) != ARRAY) out.push_back(text(s));
    }
    return out;
  };
  EXPECT_EQ(filtered(SymbTableIterFilterFun_take_sf_symbols), (std::vector<std::string>{"s", "f", "df", "dk"}));
  EXPECT_EQ(filtered(SymbTableIterFilterFun_take_i_symbols), (std::vector<std::string>{"i", "din", "da", "dav"}));
  EXPECT_EQ(filtered(SymbTableIterFilterFun_take_sf_i_symbols),
            (std::vector<std::string>{"s", "f", "i", "dsi", "dall"}));
  EXPECT_EQ(filtered(SymbTableIterFilterFun_take_bool_vars), std::vector<std::string>{"f"});
}

TEST_F(SymbCategoriesTest, ArrayElementsBoundsAndSymbolTypes) {
  node_ptr a = n("a");
  EXPECT_EQ(SymbTable_get_array_lower_bound_variable(st, a), el(el(a, 0), 0));
  EXPECT_EQ(SymbTable_get_array_upper_bound_variable(st, a), el(el(a, 1), 2));
  EXPECT_TRUE(SymbTable_is_symbol_input_var_array(st, a));
  EXPECT_FALSE(SymbTable_is_symbol_state_var_array(st, a));
  EXPECT_EQ(SymbTable_get_var_array_from_element(st, el(el(a, 1), 2)), a);
  const struct {
    node_ptr name;
    bool element;
  } elements[] = {{el(a, 1), true},       {el(el(a, 1), 2), true},       {el(a, 2), false}, {el(el(a, 0), -1), false},
                  {el(n("s"), 0), false}, {op(ARRAY, a, n("s")), false}, {a, false}};
  for (const auto& e : elements) {
    EXPECT_EQ(SymbTable_is_symbol_array_var_element(st, e.name), e.element) << text(e.name);
    EXPECT_EQ(SymbTableIterFilterFun_skip_var_array_elems(st, e.name, nullptr), !e.element) << text(e.name);
  }

  SymbLayer_declare_define(layer, n("d"), Nil, n("s"));
  EXPECT_TRUE(SymbType_is_integer(SymbTable_get_symbol_type(st, n("d"))));
  EXPECT_EQ(SymbTable_get_symbol_type(st, n("s")), SymbTable_get_var_type(st, n("s")));
  EXPECT_TRUE(SymbType_is_array(SymbTable_get_symbol_type(st, a)));
  EXPECT_EQ(SymbTable_get_symbol_type(st, n("undeclared")), nullptr);

  // inclusion: the empty table is in any table; a table is in itself; a
  // symbol of another kind or type breaks it
  SymbTable_ptr empty = SymbTable_create(env);
  EXPECT_TRUE(SymbTable_is_included(empty, st));
  EXPECT_TRUE(SymbTable_is_included(st, st));
  SymbLayer_ptr other = SymbTable_create_layer(empty, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_input_var(other, n("s"), SymbType_create(env, TAG_INTEGER, Nil));
  EXPECT_FALSE(SymbTable_is_included(empty, st));
  SymbTable_destroy(empty);
}

TEST_F(SymbCategoriesTest, ResolutionVerdictsAndMessages) {
  node_ptr m = n("m");
  SymbLayer_declare_state_var(layer, op(DOT, m, atom("x")), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_state_var(layer, op(DOT, n("nn"), atom("y")), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_parameter(layer, op(DOT, m, atom("p")), Nil, n("nn"));
  MasterPrinter_ptr wff = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  auto message = [&](ResolveSymbol_ptr rs) {
    char* s = ResolveSymbol_get_error_message(rs, wff);
    std::string out = s != nullptr ? s : "<none>";
    MMfree(s);
    return out;
  };

  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, op(DOT, atom("p"), atom("y")), m);
  EXPECT_EQ(ResolveSymbol_get_resolved_name(rs), op(DOT, n("nn"), atom("y")));
  EXPECT_TRUE(ResolveSymbol_is_var(rs));
  EXPECT_EQ(message(rs), "<none>");

  rs = SymbTable_resolve_symbol(st, atom("z"), m);
  EXPECT_TRUE(ResolveSymbol_is_undefined(rs));
  EXPECT_EQ(message(rs), "\"m.z\" undefined");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ResolveSymbol_throw_error(rs, env); }));
  EXPECT_NE(err_text().find("\"m.z\" undefined"), std::string::npos);

  SymbLayer_declare_constant(layer, atom("x"));
  rs = SymbTable_resolve_symbol(st, atom("x"), m);
  EXPECT_TRUE(ResolveSymbol_is_ambiguous(rs));
  EXPECT_EQ(message(rs), "Symbol \"x\" is ambiguous in \"m\"");
}

TEST_F(SymbCategoriesTest, TemporalRewrites) {
  const struct {
    const char* formula;
    const char* merged;  // the formula itself where nothing merges
  } merges[] = {
      {"G (G p)", "G p"},
      {"G p & G q", "G (p & q)"},
      {"G (G p & q)", "G (p & q)"},
      {"G (p & G q)", "G (p & q)"},
      {"F (F p | q)", "F (p | q)"},
      {"F p | F q", "F (p | q)"},
      {"G p | G q", "G p | G q"},
      {"O (O p)", "O p"},
      {"H p & H q", "H (p & q)"},
      // Alternations collapse to their two innermost operators; a bound
      // keeps its operator.
      {"F G F p", "G F p"},
      {"G F G p", "F G p"},
      {"F G F G F G p", "F G p"},
      {"G F G F G F G F p", "G F p"},
      {"F G [0, 2] F p", "F G [0, 2] F p"},
      {"F G (F p & q)", "F G (F p & q)"},
  };
  for (const auto& c : merges) {
    EXPECT_EQ(text(Compile_pop_distrib_ops(env, ltl(c.formula))), text(ltl(c.merged))) << c.formula;
  }
  const struct {
    const char* formula;
    const char* expanded;
  } bounded[] = {
      {"F [0, 2] p", "p | X (p | X p)"},         {"G [2, 2] p", "X (X p)"}, {"G [1, 3] p", "X (p & X (p & X p))"},
      {"p U [1, 2] q", "p & X (q | (p & X q))"}, {"O [0, 1] p", "p | Y p"}, {"H [1, 1] p", "Z p"},
      {"F [3, +oo) p", "X (X (X (F p)))"},
  };
  for (const auto& c : bounded) {
    EXPECT_EQ(text(Compile_remove_ltl_bop(env, ltl(c.formula))), text(ltl(c.expanded))) << c.formula;
  }
}

// The steps a formula costs the discrete engines: one per X, Y and Z and
// its steps per bounded operator, each distinct sub-formula once (a copy
// of a shared operand counts nothing), a bounded operator's steps twice
// more for each bounded operator with a window of two steps or more around
// it.
TEST_F(SymbCategoriesTest, DiscreteSteps) {
  const struct {
    const char* formula;
    long long steps;
  } cases[] = {
      {"p & q", 0},
      {"X X X p", 3},
      {"X p & X p", 1},
      {"F [0, 7] p", 7},
      {"F [2, +oo) p", 2},
      {"p U [1, 9] q", 9},
      {"F [0, 7] p & G [0, 5] (X q)", 13},
      {"G [0, 10] F [0, 10] p", 40},
      {"G [0, 10] F [0, 10] G [0, 10] p", 90},
      {"G [0, 100] F [0, 1] p", 103},
      {"G [0, 1] F [0, 100] p", 301},
      {"G [0, 10] (F [0, 10] p & G (X q))", 41},
      {"Y Z (O [0, 4] p)", 6},
      // A window of one step copies nothing: no level.
      {"G [2, 2] F [0, 3] p", 5},
      // A bound of 0 is no step and no level, whatever its nesting.
      {"G [0, 0] F [0, 0] G [0, 0] F [0, 0] G [0, 0] F [0, 0] G [0, 0] F [0, 0] X p", 1},
      // Small bounds nested deep: 1 + 3 + ... + 15.
      {"G [0, 1] F [0, 1] G [0, 1] F [0, 1] G [0, 1] F [0, 1] G [0, 1] F [0, 1] p", 64},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile_discrete_steps(ltl(c.formula)), c.steps) << c.formula;
  // Two readings of one formula are two copies, cell by cell: the same steps.
  EXPECT_EQ(Compile_discrete_steps(
                NodeMgr_find_node(MarvoEnv_get_node_mgr(env), AND, ltl("F [0, 7] X p"), ltl("F [0, 7] X p"))),
            8);
  // Written out, G [0, 1] nested d deep doubles d times: 21 levels fit the
  // limit, 24 do not; so do not 16 levels of G [0, 2] (3^16 copies), whose
  // steps are within it.
  const auto nested = [](int depth, int bound) {
    std::string f = "p";
    for (int i = 0; i < depth; ++i) f = (i % 2 == 0 ? "G [0, " : "F [0, ") + std::to_string(bound) + "] (" + f + ")";
    return f;
  };
  EXPECT_LE(Compile_discrete_steps(ltl(nested(21, 1))), Compile_kMaxDiscreteSteps);
  EXPECT_GT(Compile_discrete_steps(ltl(nested(24, 1))), Compile_kMaxDiscreteSteps);
  EXPECT_GT(Compile_discrete_steps(ltl(nested(16, 2))), Compile_kMaxDiscreteSteps);
  // Deep nesting stops at the cap instead of overflowing, and says so.
  const long long deep = Compile_discrete_steps(ltl(nested(80, 1000)));
  EXPECT_EQ(deep, Compile_kStepsCap);
  EXPECT_EQ(Compile_steps_text(deep), "at least 1099511627776");
  EXPECT_EQ(Compile_steps_text(512), "512");
}

// A reader gives the steps of bounds and the formulas names stand for: a
// DEFINE counts where it is used, once however often, and one that names
// itself ends the walk.
TEST_F(SymbCategoriesTest, DiscreteStepsThroughAReader) {
  Compile_StepsReader reader;
  reader.bound = [](node_ptr) { return Compile_BoundedSteps{100, 101}; };
  node_ptr later = ltl("F [0, 1] q");
  reader.body = [&](node_ptr name) -> node_ptr {
    if (text(name) == "d") return op(OP_NEXT, name);
    return text(name) == "l" ? later : Nil;
  };
  EXPECT_EQ(Compile_discrete_steps(ltl("G (p -> l) & G (r -> l)"), reader), 100);
  EXPECT_EQ(Compile_discrete_steps(ltl("G d"), reader), 1);
}

// Written out, a DEFINE is its body wherever it is read and a shared
// operand is copied where it is read; a bound copies only what the reader
// says it does. The nesting of at next and at last is read the same way.
TEST_F(SymbCategoriesTest, FormulasWrittenOutAndTheirAtTimeNesting) {
  Compile_StepsReader reader;
  reader.bound = [](node_ptr) { return Compile_BoundedSteps{0, 1}; };
  node_ptr body = ltl("p | X p");
  reader.body = [&](node_ptr name) -> node_ptr { return text(name) == "d" ? body : Nil; };
  const long long twice = Compile_written_nodes(ltl("d & d"), reader);
  EXPECT_GT(twice, 2 * Compile_written_nodes(body, reader));
  EXPECT_EQ(Compile_written_nodes(ltl("F [0, 1000] p"), reader), Compile_written_nodes(ltl("F p"), reader));
  // A chain of n DEFINEs each reading the one before twice is 2^n copies.
  std::vector<node_ptr> chain{ltl("p")};
  for (int i = 1; i <= 30; ++i) chain.push_back(op(OR, chain.back(), op(OP_NEXT, chain.back())));
  EXPECT_GT(Compile_written_nodes(chain.back(), reader), Compile_kMaxWrittenNodes);
  EXPECT_LE(Compile_written_nodes(chain[19], reader), Compile_kMaxWrittenNodes);
  node_ptr at = ltl("a at next (b at next c) & (c at last a)");
  EXPECT_EQ(Compile_at_time_depth(at, reader), 2);
  EXPECT_EQ(Compile_at_time_depth(ltl("G (d -> X d)"), reader), 0);
}

// A check conjoins formulas: the steps of all their parts, and for every
// two parts of p and q steps (p - 1/2) (q - 1/2) over
// Compile_kStepsPerPair; a part that two formulas of one instance share
// counts once, and one of two instances twice. Parts of one step tie half
// a step each: a chain of many one-step stages under one long formula
// costs far less than two long formulas.
TEST_F(SymbCategoriesTest, CheckStepsTieEveryTwoParts) {
  const auto check = [&](std::vector<std::pair<std::string, const char*>> formulas) {
    std::vector<Compile_CheckFormula> read;
    for (const auto& [f, instance] : formulas) read.push_back({ltl(f), {}, instance != nullptr ? atom(instance) : Nil});
    return Compile_check_steps(read);
  };
  const long long paired = 256 + 255 * 255 / (4 * Compile_kStepsPerPair);
  EXPECT_EQ(check({{"G (p -> F [0, 128] p)", nullptr}, {"G (p -> F [0, 128] q)", nullptr}}), paired);
  EXPECT_EQ(check({{"G (p -> F [0, 128] p) & G (p -> F [0, 128] q)", nullptr}}), paired);
  EXPECT_EQ(check({{"G (p -> F [0, 128] q)", "first"}, {"G (p -> F [0, 128] q)", "second"}}), paired);
  EXPECT_EQ(check({{"F [0, 7] X p", nullptr}, {"G (F [0, 7] X p)", nullptr}}), 8);
  EXPECT_EQ(check({{"X p", nullptr}, {"X q", nullptr}, {"X r", nullptr}}), 3);
  // A chain of 128 stages G (i -> X o) under 128 X: 256 steps, 128 ties of
  // 255 halves each to the long part and 128 x 127 / 2 of one half among
  // themselves, each pair of halves a quarter step.
  std::vector<std::pair<std::string, const char*>> chain;
  std::string xs = "ack";
  for (int i = 0; i < 128; ++i) xs = "X " + xs;
  chain.emplace_back("G (req -> " + xs + ")", nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 128; ++i) names.push_back("s" + std::to_string(i));
  for (int i = 0; i < 128; ++i) chain.emplace_back("G (i -> X o)", names[static_cast<std::size_t>(i)].c_str());
  const long long stages = 256 + (128 * 255 + 128 * 127 / 2) / (4 * Compile_kStepsPerPair);
  EXPECT_EQ(check(chain), stages);
  EXPECT_LE(stages, Compile_kMaxObligationSteps);
  EXPECT_GT(paired, Compile_kMaxObligationSteps);
  // A formula alone takes its parts' steps, untied.
  EXPECT_EQ(Compile_discrete_steps(ltl("G (p -> F [0, 128] p) & G (p -> F [0, 128] q)")), 256);
}

// The environment's expression manager knows the categories of the table
// it is handed: next goes down to the state variables and stays off the
// frozen ones and constants, or is dropped; next over an input and a name
// not flattened away are the internal errors.
TEST_F(SymbCategoriesTest, NextMovesToTheLeavesOverTheTablesCategories) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbLayer_declare_state_var(layer, n("b"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_define(layer, n("d"), Nil, op(NOT, n("f")));
  node_ptr e = op(AND, op(NEXT, op(AND, n("b"), op(EQUAL, atom("k"), n("s")))), n("f"));
  node_ptr moved = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { moved = ExprMgr_move_next_to_leaves(em, st, e); })) << err_text();
  EXPECT_EQ(text(moved), "((next(b) & k = next(s)) & f)");
  node_ptr removed = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { removed = ExprMgr_remove_next(em, st, e); })) << err_text();
  EXPECT_EQ(text(removed), "((b & k = s) & f)");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ExprMgr_move_next_to_leaves(em, st, op(NEXT, n("i"))); }));
  EXPECT_NE(err_text().find("Invalid next arounf an input"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ExprMgr_move_next_to_leaves(em, st, op(AND, n("d"), n("b"))); }));
  EXPECT_NE(err_text().find("Expression not flattened and/or define not inlined.\n \"d\""), std::string::npos);
}

TEST_F(SymbCategoriesTest, SymbolNamesFromExpressionsAndTheirEquality) {
  auto name_text = [&](node_ptr atom_node) {
    return std::string(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom_node))));
  };
  node_ptr quoted = sym_intern(env, "\"word\"");
  EXPECT_EQ(name_text(Compile_Util_symbol_from_expr(env, quoted, "pre_", "_post")), "\"pre_word_post\"");
  EXPECT_EQ(name_text(Compile_Util_symbol_from_expr(env, op(PLUS, n("s"), num(1)), "", "")), "s + 1");
  EXPECT_EQ(name_text(Compile_Util_symbol_from_expr(env, n("s"), "x_", "")), "x_s");
  // a crafted prefix cannot close the quotes early and forge another name
  EXPECT_EQ(name_text(Compile_Util_symbol_from_expr(env, quoted, "a\" | \"b", "\\")), "\"a\\\" | \\\"bword\\\\\"");
  EXPECT_EQ(name_text(Compile_Util_symbol_from_expr(env, n("s"), "q\"", "")), "\"q\\\"s\"");

  node_ptr ab1 = NodeMgr_new_node(nodes, DOT, NodeMgr_new_node(nodes, ATOM, car(atom("a")), Nil), atom("b"));
  EXPECT_TRUE(sym_names_are_equal(env, ab1, op(DOT, atom("a"), atom("b"))));
  EXPECT_FALSE(sym_names_are_equal(env, el(n("a"), 1), el(n("a"), 2)));
  EXPECT_FALSE(sym_names_are_equal(env, n("a"), Nil));
  EXPECT_FALSE(
      ErrorMgr_protect(errmgr, [&] { sym_names_are_equal(env, op(PLUS, num(1), num(2)), op(PLUS, num(2), num(1))); }));
  EXPECT_NE(err_text().find("Invalid case"), std::string::npos);
  NodeMgr_free_node(nodes, car(ab1));
  NodeMgr_free_node(nodes, ab1);
}

TEST_F(SymbCategoriesTest, SymbolSetsTypeTagsAndVariablesInOrder) {
  auto members = [](Set_t set) {
    std::vector<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(set, it) out.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
    return out;
  };
  // The set collects from the iterator's position on, like the list.
  SymbTableIter ti;
  SymbTable_gen_iter(st, &ti, STT_VAR);
  SymbTable_iter_next(st, &ti);
  NodeList_ptr list = SymbTable_iter_to_list(st, ti);
  Set_t set = SymbTable_iter_to_set(st, ti);
  std::vector<node_ptr> from_list;
  ListIter li;
  NODE_LIST_FOREACH(list, li) from_list.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, li)));
  EXPECT_EQ(members(set), from_list);
  EXPECT_EQ(from_list.size(), SymbTable_iter_count(st, ti));
  NodeList_destroy(list);
  Set_ReleaseSet(set);

  SymbLayerIter lit;
  SymbLayer_gen_iter(layer, &lit, STT_CONSTANT);
  Set_t consts = SymbLayer_iter_to_set(layer, lit);
  EXPECT_EQ(members(consts), std::vector<node_ptr>{atom("k")});
  Set_ReleaseSet(consts);

  // Variables only (the variable arrays are not variables): integer and boolean.
  Set_t tags = SymbTable_get_type_tags(st);
  EXPECT_EQ(Set_GiveCardinality(tags), 2);
  EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(TAG_INTEGER)));
  EXPECT_TRUE(Set_IsMember(tags, NODE_FROM_INT(TAG_BOOLEAN)));
  Set_ReleaseSet(tags);

  // Named variables first in the ordering list's order; names it has that are
  // not among the variables are left out; the rest follow in list order.
  NodeList_ptr vars = NodeList_create();
  for (const char* v : {"s", "f", "i"}) NodeList_append(vars, n(v));
  NodeList_ptr order = NodeList_create();
  for (node_ptr v : {n("i"), el(el(n("a"), 0), 1), n("s")}) NodeList_append(order, v);
  Set_t sorted = Compile_make_sorted_vars_list_from_order(st, vars, order);
  EXPECT_EQ(members(sorted), (std::vector<node_ptr>{n("i"), n("s"), n("f")}));
  Set_ReleaseSet(sorted);
  NodeList_destroy(vars);
  NodeList_destroy(order);
}

}  // namespace
