// Checks of NEXT, of input variables and of assignments on instantiated
// models.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/compile/symb_table/symb_table.h"
#include "model_fixture.h"

namespace {

class CheckTest : public ModelTest {
 protected:
  std::string check_section(node_ptr expr, bool next_allowed) {
    return check([&] { Compile_check_next(st, expr, Nil, next_allowed); });
  }
  std::string check_assigns() {
    return check([&] { Compile_CheckAssigns(st, FlatHierarchy_get_assign(fh)); });
  }
  std::string check_inputs() {
    return check([&] {
      flatten_assigns();
      compileCheckForInputVars(st, fh);
    });
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CheckTest, NextIsAllowedOnlyWhereTheSectionAllowsItAndNeverNested) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : 0..3;\n  y : 0..3;\nDEFINE\n  d := next(x);\n  e := !e;\n"))
      << error;
  // Sections the grammar would refuse are built here.
  auto n = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); };
  node_ptr x = name_atom("x");
  node_ptr zero = n(NUMBER, NODE_FROM_INT(0));
  struct Case {
    node_ptr expr;
    bool next_allowed;
    const char* report;
  } cases[] = {
      {n(EQUAL, n(NEXT, x), n(PLUS, name_atom("y"), n(NUMBER, NODE_FROM_INT(1)))), true, ""},
      {n(EQUAL, n(NEXT, x), zero), false, "Unexpected next operator.\n"},
      {n(EQUAL, n(NEXT, n(NEXT, x)), zero), true, "Nested next operator.\n"},
      {n(EQUAL, n(NEXT, name_atom("d")), zero), true, "Nested next operator.\n"},
      {n(EQUAL, name_atom("d"), zero), false, "Unexpected next operator.\n"},
      {name_atom("e"), true, "recursively defined: e"},
  };
  for (const Case& c : cases) {
    const std::string text = check_section(n(CONTEXT, Nil, c.expr), c.next_allowed);
    if (*c.report == '\0') {
      EXPECT_EQ(text, "") << text_of(c.expr);
    } else {
      EXPECT_TRUE(has(text, c.report)) << text_of(c.expr) << ": " << text;
    }
  }
}

TEST_F(CheckTest, ADefineWithNextIsRememberedWhereverItIsMetAgain) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : 0..3;\nDEFINE\n  d := next(x) = 1;\nTRANS d\nINVARSPEC d\n"))
      << error;
  EXPECT_EQ(check_section(FlatHierarchy_get_trans(fh), true), "");
  // Accepted in TRANS, then refused inside another NEXT and where NEXT is
  // not allowed.
  node_ptr d = NodeMgr_find_node(nodes, CONTEXT, Nil, name_atom("d"));
  EXPECT_TRUE(has(check_section(NodeMgr_find_node(nodes, NEXT, d, Nil), true), "Nested next operator.\n"));
  EXPECT_TRUE(has(check_section(d, false), "Unexpected next operator.\n"));
}

// A report part way through a DEFINE used to leave it marked as being
// visited: the next check of the same DEFINE reported it as recursively
// defined instead of the real fault.
TEST_F(CheckTest, AnAbandonedNextCheckLeavesNoVisitMark) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : boolean;\n")) << error;
  // A body whose name cannot be resolved: DOT over TRUE.
  node_ptr bad = NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, TRUE, Nil, Nil), name_atom("y"));
  SymbLayer_declare_define(layer, top("d"), Nil, NodeMgr_find_node(nodes, AND, name_atom("x"), bad));
  for (int round = 0; round < 2; ++round) {
    const std::string text = check_section(name_atom("d"), true);
    EXPECT_TRUE(has(text, "error in name resolution")) << text;
    EXPECT_FALSE(has(text, "recursively defined")) << text;
  }
}

TEST_F(CheckTest, InputVariablesAreNotReadWhereTheirValueIsUndefined) {
  struct Case {
    const char* sections;
    const char* report;
  } cases[] = {
      {"TRANS next(x) = i", ""},
      {"ASSIGN next(x) := i;", ""},
      {"TRANS next(x) = next(i)", "\"next\" expression contains input variables:\n"},
      {"INIT x = i", "INIT expression contains input variables:\n"},
      {"INVAR x -> i", "INVAR expression contains input variables:\n"},
      {"ASSIGN init(x) := i;", "Assignment of init(x) contains input variables, which is not allowed."},
      {"ASSIGN x := i;", "Assignment of x contains input variables, which is not allowed."},
      {"DEFINE d := next(i);\nTRANS d", "\"next\" expression contains input variables:\n"},
  };
  for (const Case& c : cases) {
    TearDown();
    fh = nullptr;
    instances = nullptr;
    SetUp();
    ASSERT_TRUE(
        instantiate(std::string("MODULE main\nIVAR\n  i : boolean;\nVAR\n  x : boolean;\n") + c.sections + "\n"))
        << error;
    const std::string text = check_inputs();
    if (*c.report == '\0') {
      EXPECT_EQ(text, "") << c.sections;
    } else {
      EXPECT_TRUE(has(text, c.report)) << c.sections << ": " << text;
    }
  }
}

TEST_F(CheckTest, AModelWithoutInputsSkipsTheInputChecks) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : boolean;\n")) << error;
  // An INIT that no check could read without a report.
  FlatHierarchy_set_init(fh, NodeMgr_find_node(nodes, CONTEXT, Nil, name_atom("undeclared")));
  EXPECT_EQ(check_inputs(), "");
}

TEST_F(CheckTest, AssignmentsAreCheckedForTargetsAndCircularity) {
  const char* decls =
      "MODULE main\nIVAR\n  i : boolean;\nFROZENVAR\n  f : boolean;\nVAR\n  a : boolean;\n  b : boolean;\n"
      "  c : boolean;\nDEFINE\n  d := next(b);\n  k := a;\n";
  struct Case {
    const char* assigns;
    const char* report;
  } cases[] = {
      {"next(a) := b;\n  next(b) := next(a);", ""},
      {"next(a) := next(b);\n  next(b) := next(a);", "recursively defined: a\n"},
      {"a := b;\n  b := a;", "recursively defined: "},
      {"next(a) := d;", ""},
      {"a := d;", "found unexpected next operator: next(b)"},
      // Once next(a) := d has passed, c := d is still checked.
      {"next(a) := d;\n  c := d;", "found unexpected next operator: next(b)"},
      {"k := TRUE;", "multiple declaration of identifier: k"},
      {"i := TRUE;", "illegal assignment of value to input variable \"i\""},
      {"next(i) := TRUE;", "illegal assignment of next value to input variable \"i\""},
      {"init(f) := TRUE;", ""},
      {"next(f) := TRUE;",
       "illegal assignment to frozen variable \"f\". Assignment of an initial value only is allowed."},
      {"a := TRUE;\n  a := FALSE;", "multiply assigned: a"},
      {"a := TRUE;\n  next(a) := FALSE;", "line 14: assigned a, line 15: assigned next(a)"},
  };
  for (const Case& c : cases) {
    TearDown();
    fh = nullptr;
    instances = nullptr;
    SetUp();
    ASSERT_TRUE(instantiate(std::string(decls) + "ASSIGN\n  " + c.assigns + "\n")) << c.assigns << ": " << error;
    const std::string text = check_assigns();
    if (*c.report == '\0') {
      EXPECT_EQ(text, "") << c.assigns;
    } else {
      EXPECT_TRUE(has(text, c.report)) << c.assigns << ": " << text;
    }
  }
}

TEST_F(CheckTest, ACurrentValueMayNotReadANextValue) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\n")) << error;
  // a := next(b), which the grammar refuses, as flattening could leave it.
  node_ptr eq =
      NodeMgr_new_lined_node(nodes, EQDEF, name_atom("a"), NodeMgr_find_node(nodes, NEXT, name_atom("b"), Nil), 9);
  FlatHierarchy_set_assign(fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, eq), Nil));
  EXPECT_TRUE(has(check_assigns(), "line 9: found unexpected next operator: next(b)\n"));
}

TEST_F(CheckTest, ACircularNextAssignmentNamesTheChainWithLines) {
  ASSERT_TRUE(
      instantiate("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\nASSIGN\n  next(a) := next(b);\n"
                  "  next(b) := next(a);\n"))
      << error;
  EXPECT_EQ(check_assigns(),
            "\nfile stdin: line 6: recursively defined: a\n"
            "in definition of next(b) at line 7\n"
            "in definition of next(a) at line 6\n\n");
}

TEST_F(CheckTest, AssignmentsOfProcessesAreCheckedApartButMixedAcrossThem) {
  const char* model =
      "MODULE p(v)\nASSIGN\n  %s\n"
      "MODULE main\nVAR\n  x : boolean;\n  p1 : process p(x);\n  p2 : process p(x);\n";
  char text[512];
  std::snprintf(text, sizeof text, model, "next(v) := !v;");
  ASSERT_TRUE(instantiate(text)) << error;
  // Through its parameter each process assigns x.
  EXPECT_EQ(check([&] { flatten_assigns(); }), "");
  EXPECT_EQ(check_assigns(), "");

  TearDown();
  fh = nullptr;
  instances = nullptr;
  SetUp();
  ASSERT_TRUE(
      instantiate("MODULE q(v)\nASSIGN\n  init(v) := FALSE;\n"
                  "MODULE main\nVAR\n  x : boolean;\n  q1 : process q(x);\nASSIGN\n  x := TRUE;\n"))
      << error;
  EXPECT_EQ(check([&] { flatten_assigns(); }), "");
  const std::string mixed = check_assigns();
  EXPECT_TRUE(has(mixed, "assigned x, line 3: assigned init(x)")) << mixed;
}

TEST_F(CheckTest, CaseExpressionsWithoutADefaultAreWarnedAbout) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : boolean;\n")) << error;
  auto n = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); };
  node_ptr failure =
      ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 12);
  node_ptr open_case = n(CASE, n(COLON, name_atom("x"), n(NUMBER, NODE_FROM_INT(1))), failure);
  node_ptr closed_case = n(CASE, n(COLON, n(TRUE, Nil), n(NUMBER, NODE_FROM_INT(1))), failure);
  EXPECT_EQ(check([&] { Compile_check_case(st, closed_case); }), "");
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(check([&] { Compile_check_case(st, n(PLUS, open_case, n(NUMBER, NODE_FROM_INT(2)))); }), "");
  EXPECT_TRUE(has(err_text(), "Warning: at line 12 CASE expression might contain not exhaustive conditions.\n"));
}

}  // namespace

namespace {

// The checks of next and of next inputs walk chains of definitions as
// long as a circuit's gates without recursion, and still report what lies
// at the bottom of the chain.
TEST_F(CheckTest, DeepChainsOfDefinitions) {
  ASSERT_TRUE(instantiate("MODULE main\nIVAR\n  i : boolean;\nVAR\n  x : boolean;\n")) << error;
  auto n = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); };
  const int depth = 100000;
  auto chain = [&](const std::string& prefix, node_ptr bottom) {
    node_ptr below = bottom;
    for (int k = 0; k < depth; ++k) {
      node_ptr name = top((prefix + std::to_string(k)).c_str());
      SymbLayer_declare_define(layer, name, Nil, n(AND, n(NOT, below), name_atom(k % 2 == 0 ? "x" : "i")));
      // Flattened bodies bottom-up, as a reader of circuits does.
      SymbTable_get_define_flatten_body(st, name);
      below = name;
    }
    return below;
  };
  node_ptr deep = chain("d", n(NEXT, name_atom("i")));
  EXPECT_EQ(check_section(deep, true), "");
  EXPECT_TRUE(has(check_section(deep, false), "Unexpected next operator.\n"));
  EXPECT_TRUE(has(check_section(n(NEXT, deep), true), "Nested next operator.\n"));
  // Reported again: nothing below the report was marked checked.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(
        has(check([&] { Compile_check_input_next(st, deep, Nil); }), "\"next\" expression contains input variables:\n"))
        << round;
  }
}

// A reader of circuits keeps each gate's flattened body and says that the
// gate holds no next, on the symbol's record and the body's root instead
// of entries in the caches: the checks stop there, the flattener answers
// with the kept body, and each mark goes where the entry would have gone.
TEST_F(CheckTest, MarksOfAKeptDefineStandForTheCachesEntries) {
  ASSERT_TRUE(instantiate("MODULE main\nIVAR\n  i : boolean;\nVAR\n  x : boolean;\n  spare : boolean;\n")) << error;
  auto n = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); };
  node_ptr g = top("g");
  node_ptr x = top("x");
  node_ptr i = top("i");
  SymbLayer_declare_define(layer, g, Nil, n(AND, x, n(NOT, i)));
  node_ptr flat = NodeMgr_new_node(nodes, AND, x, NodeMgr_new_node(nodes, NOT, i, Nil));
  Compile_KeepFlattenedDefineBody(st, g, flat);
  Compile_check_note_next_free_define(st, g, flat);
  // A removal before any other question on the flattener's cache.
  SymbLayer_declare_input_var(layer, top("early"), SymbTablePkg_boolean_type(env));
  SymbLayer_remove_var(layer, top("early"));
  EXPECT_NE(Compile_FlattenSexpExpandDefine(st, g, Nil), flat);
  // Kept again: the entry just made gives way.
  Compile_KeepFlattenedDefineBody(st, g, flat);
  EXPECT_TRUE(SymbTable_define_holds_no_next(st, g));
  EXPECT_TRUE(node_holds_no_next(flat));
  EXPECT_FALSE(SymbTable_define_holds_no_next(st, x));
  EXPECT_TRUE(Compile_HasFlattenedDefineBody(st, g));
  EXPECT_EQ(Compile_FlattenSexpExpandDefine(st, g, Nil), flat);
  EXPECT_EQ(SymbTable_get_define_flatten_body(st, g), flat);
  EXPECT_EQ(check_section(n(NEXT, name_atom("g")), true), "");
  // A mark says nothing of the inputs a next above the define reads.
  EXPECT_TRUE(has(check([&] { Compile_check_input_next(st, n(NEXT, name_atom("g")), Nil); }),
                  "\"next\" expression contains input variables:\n"));
  EXPECT_EQ(check([&] { Compile_check_input_next(st, n(AND, name_atom("g"), n(NEXT, x)), Nil); }), "");
  // A removal empties the flattener's cache: the body is made again, the
  // same expression in fresh nodes; the record keeps the kept one.
  SymbLayer_remove_var(layer, top("spare"));
  EXPECT_FALSE(Compile_HasFlattenedDefineBody(st, g));
  node_ptr again = Compile_FlattenSexpExpandDefine(st, g, Nil);
  EXPECT_NE(again, flat);
  EXPECT_EQ(text_of(again), text_of(flat));
  EXPECT_EQ(SymbTable_get_define_flatten_body(st, g), flat);
  // Dropping the flattener's information on one name drops a kept body.
  node_ptr h = top("h");
  SymbLayer_declare_define(layer, h, Nil, n(NOT, x));
  node_ptr flat_h = NodeMgr_new_node(nodes, NOT, x, Nil);
  Compile_KeepFlattenedDefineBody(st, h, flat_h);
  EXPECT_EQ(Compile_FlattenSexpExpandDefine(st, h, Nil), flat_h);
  Flatten_remove_symbol_info(env, h);
  EXPECT_NE(Compile_FlattenSexpExpandDefine(st, h, Nil), flat_h);
  // A change of the root takes its mark away; a define declared again
  // under the same name starts without one, and its next is found.
  setcar(flat, i);
  EXPECT_FALSE(node_holds_no_next(flat));
  SymbLayer_remove_define(layer, g);
  SymbLayer_declare_define(layer, g, Nil, n(NEXT, x));
  EXPECT_FALSE(SymbTable_define_holds_no_next(st, g));
  EXPECT_TRUE(has(check_section(n(NEXT, name_atom("g")), true), "Nested next operator.\n"));
}

}  // namespace
