// Module instantiation and declarations: a corpus of small models, each
// with the symbols it declares (name, kind, type) or the exact report, and
// what the flat hierarchy and the module-instance tree receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Slist.h"

namespace {

class InstantiateTest : public ModelTest {};

// The model and, after the line "-- expected:", the expected text, one
// line per comment line.
void split_corpus_case(const std::string& path, std::string* model, std::string* expected) {
  std::ifstream in(path);
  std::string line;
  bool after = false;
  while (std::getline(in, line)) {
    if (line == "-- expected:") {
      after = true;
    } else if (after) {
      *expected += line.substr(line.size() >= 3 ? 3 : line.size()) + "\n";
    } else {
      *model += line + "\n";
    }
  }
}

// What a report leaves: its lines without the empty ones.
std::string report_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

TEST_F(InstantiateTest, CorpusModelsDeclareTheirSymbolsOrReport) {
  const std::string dir = std::string(TELD_SOURCE_DIR) + "/tests/checker/core/compile/corpus";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".duz") files.push_back(entry.path().string());
  }
  ASSERT_FALSE(files.empty());
  std::sort(files.begin(), files.end());
  for (const std::string& path : files) {
    std::string model, expected;
    split_corpus_case(path, &model, &expected);
    TearDown();
    fh = nullptr;
    hrc = nullptr;
    instances = nullptr;
    SetUp();
    const bool ok = instantiate(model);
    const std::string got = ok ? symbols() : report_lines(error);
    EXPECT_EQ(got, expected) << path;
  }
}

TEST_F(InstantiateTest, SingleValueVariablesWarnUnlessKeptAsVariables) {
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : {a};\n"));
  EXPECT_NE(messages.find("WARNING: single-value variable 'x' has been stored as a constant\n"), std::string::npos);
  EXPECT_TRUE(SymbTable_is_symbol_define(st, top("x")));
  EXPECT_EQ(Set_IsMember(FlatHierarchy_get_vars(fh), top("x")), false);
}

TEST_F(InstantiateTest, KeptSingleValueVariablesAreVariables) {
  set_keep_single_value_vars(opts);
  ASSERT_TRUE(instantiate("MODULE main\nVAR\n  x : {a};\n"));
  EXPECT_EQ(messages.find("WARNING"), std::string::npos);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, top("x")));
}

TEST_F(InstantiateTest, SectionsReachTheFlatHierarchyInTheirInstanceContext) {
  ASSERT_TRUE(instantiate(
      "MODULE cell(a)\nVAR\n  v : boolean;\nASSIGN\n  next(v) := a;\nINIT v\nTRANS next(v) = a\n"
      "FAIRNESS v\n"
      "MODULE main\nVAR\n  x : boolean;\n  c : cell(x);\n  p : process cell(x);\nASSIGN\n  init(x) := FALSE;\n"
      "INIT !x\n"))
      << error;
  // main's and c's INIT, in that order of the sections' walk.
  EXPECT_EQ(text_of(FlatHierarchy_get_init(fh)), "((v IN c & v IN p) & !x)");
  // One (instance . assignments) pair per process, main's last in the walk
  // and so first in the list; c's assignments belong to main.
  node_ptr assign = FlatHierarchy_get_assign(fh);
  ASSERT_EQ(llength(assign), 2);
  EXPECT_EQ(car(car(assign)), Nil);
  EXPECT_EQ(text_of(car(car(cdr(assign)))), "p");
  const std::string main_assign = text_of(cdr(car(assign)));
  EXPECT_NE(main_assign.find("init(x) := FALSE"), std::string::npos) << main_assign;
  EXPECT_NE(main_assign.find("next(v) := a"), std::string::npos) << main_assign;
  EXPECT_EQ(llength(FlatHierarchy_get_justice(fh)), 2);
  Set_t vars = FlatHierarchy_get_vars(fh);
  node_ptr cv = NodeMgr_find_node(nodes, DOT, top("c"), name_atom("v"));
  EXPECT_TRUE(Set_IsMember(vars, top("x")));
  EXPECT_TRUE(Set_IsMember(vars, cv));
  // Actual parameters are kept in the caller's context.
  node_ptr ca = NodeMgr_find_node(nodes, DOT, top("c"), name_atom("a"));
  EXPECT_EQ(text_of(SymbTable_get_actual_parameter(st, ca)), "x");
  EXPECT_EQ(SymbTable_get_actual_parameter_context(st, ca), Nil);
}

TEST_F(InstantiateTest, PropertiesOfInstancesAreNamedInTheirContext) {
  ASSERT_TRUE(
      instantiate("MODULE cell\nVAR\n  v : boolean;\nINVARSPEC NAME p := v;\n"
                  "MODULE main\nVAR\n  m1 : cell;\n  m2 : cell;\n"))
      << error;
  node_ptr specs = FlatHierarchy_get_invarspec(fh);
  ASSERT_EQ(llength(specs), 2);
  EXPECT_EQ(text_of(cdr(car(specs))), "m2.p");
  EXPECT_EQ(text_of(cdr(car(cdr(specs)))), "m1.p");
  EXPECT_EQ(car(car(car(specs))), top("m2"));  // CONTEXT(m2, v)
}

TEST_F(InstantiateTest, UrgentIsRefusedInUntimedModels) {
  EXPECT_FALSE(instantiate("MODULE main\nVAR\n  x : boolean;\nURGENT x\n"));
  EXPECT_NE(error.find("URGENT is not allowed in untimed models"), std::string::npos) << error;
}

// The option of the timed layer, which is not built yet.
void enable_timed_models(OptsHandler_ptr opts) {
  if (!OptsHandler_is_option_registered(opts, "timed_enabled")) {
    OptsHandler_register_bool_option(opts, "timed_enabled", false, true);
  }
  OptsHandler_set_bool_option_value(opts, "timed_enabled", true);
}

TEST_F(InstantiateTest, TimedModelsCombineUrgentSectionsAndRefuseFrozenClocks) {
  enable_timed_models(opts);
  ASSERT_TRUE(
      instantiate("@TIME_DOMAIN continuous\nMODULE main\nVAR\n  x : boolean;\n  t : clock;\n"
                  "URGENT x\nURGENT !x\n"))
      << error;
  EXPECT_EQ(node_get_type(FlatHierarchy_get_urgent(fh)), OR);
  EXPECT_EQ(node_get_type(cdr(FlatHierarchy_get_urgent(fh))), CONTEXT);
  EXPECT_EQ(text_of(cdr(FlatHierarchy_get_urgent(fh))), "!x");
  struct Case {
    const char* decl;
    const char* report;
  } cases[] = {
      {"FROZENVAR\n  t : clock;\n", "clock can not be declared as FROZENVAR"},
      {"VAR\n  t : clock noncontinuous;\n", "clock can not be `noncontinuous`"},
  };
  for (const Case& c : cases) {
    TearDown();
    fh = nullptr;
    instances = nullptr;
    SetUp();
    enable_timed_models(opts);
    EXPECT_FALSE(instantiate(std::string("@TIME_DOMAIN continuous\nMODULE main\n") + c.decl)) << c.decl;
    EXPECT_NE(error.find(c.report), std::string::npos) << c.decl << ": " << error;
  }
}

TEST_F(InstantiateTest, TheTreeGetsAChildPerInstanceWithItsParameters) {
  ASSERT_TRUE(
      instantiate("MODULE cell(a)\nVAR\n  v : boolean;\nDEFINE d := v & a;\n"
                  "MODULE main\nVAR\n  x : boolean;\n  c : cell(x);\n",
                  true))
      << error;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(hrc);
  ASSERT_EQ(Slist_get_size(children), 1);
  HrcNode_ptr child = static_cast<HrcNode_ptr>(Slist_top(children));
  EXPECT_EQ(text_of(HrcNode_get_instance_name(child)), "c");
  EXPECT_EQ(text_of(HrcNode_get_name(child)), "cell");
  EXPECT_EQ(HrcNode_get_parent(child), hrc);
}

TEST_F(InstantiateTest, ExpandedWordArraysTooWideAreRefused) {
  set_expand_wordarrays(opts);
  EXPECT_FALSE(instantiate("MODULE main\nVAR\n  w : array word[32] of boolean;\n"));
  EXPECT_NE(error.find("Size of wordarray too large: 32 bits\nMaximum allowed value for expansion is 31 bits"),
            std::string::npos)
      << error;
}

// Declarations made symbol by symbol are refused past 2^20 values or
// elements, at their line and before anything is built; arrays of arrays
// count every element.
TEST_F(InstantiateTest, DeclarationsTooLargeAreRefusedAtTheirLine) {
  const struct {
    const char* decl;
    const char* message;
  } cases[] = {
      {"x : 0..2147483647;", "line 4: the range of 'x' has 2147483648 values, more than the 1048576 allowed:\n"},
      {"x : -1048576..0;", "line 4: the range of 'x' has 1048577 values, more than the 1048576 allowed:\n"},
      {"x : array 0..2147483646 of boolean;",
       "line 4: the array 'x' has 2147483647 elements, more than the 1048576 allowed\n"},
      {"x : array 0..2047 of array 1..1024 of boolean;",
       "line 4: the array 'x' has 2097152 elements, more than the 1048576 allowed\n"},
      {"x : array word[21] of boolean;", "line 4: the array 'x' has 2097152 elements, more than the 1048576 allowed\n"},
  };
  const auto fresh = [&] {
    TearDown();
    fh = nullptr;
    hrc = nullptr;
    instances = nullptr;
    SetUp();
    set_expand_wordarrays(opts);
  };
  for (const auto& c : cases) {
    fresh();
    EXPECT_FALSE(instantiate(std::string("MODULE main\nVAR\n  y : boolean;\n  ") + c.decl + "\n")) << c.decl;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.decl << "\n" << error;
  }
  // Below the limit the declarations go through.
  fresh();
  EXPECT_TRUE(instantiate("MODULE main\nVAR\n  x : -1000..1000;\n  a : array 0..9 of array 0..9 of boolean;\n"))
      << error;
}

// A report inside a submodule's IVAR section used to leave the module on
// the stack of modules being instantiated (so that instantiating it again
// looked recursive) and the variable mode on input variables.
TEST_F(InstantiateTest, AReportLeavesNoModuleOnTheStackAndStateVariablesAsTheMode) {
  EXPECT_FALSE(
      instantiate("MODULE cell\nIVAR\n  i : boolean;\n  i : boolean;\n"
                  "MODULE main\nVAR\n  c : cell;\n"));
  EXPECT_NE(error.find("multiple declaration of identifier: c.i"), std::string::npos) << error;
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_MODULE_STACK), nullptr);
  EXPECT_EQ(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, ENV_VARIABLE_INSTANTIATE_MODE)),
            COMPILE_STATE_VARS_MODE);
  // The same instance in a fresh layer and hierarchy goes through.
  SymbTable_remove_layer(st, layer);
  layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  FlatHierarchy_destroy(fh);
  fh = FlatHierarchy_create(st);
  clear_assoc(instances);
  node_ptr cell = name_atom("cell");
  const std::string text = [&] {
    err_text();
    if (ErrorMgr_protect(
            errmgr, [&] { Compile_ConstructHierarchy(env, st, layer, cell, top("d"), Nil, fh, nullptr, instances); })) {
      return std::string();
    }
    return err_text();
  }();
  EXPECT_EQ(text.find("recursively defined"), std::string::npos) << text;
}

}  // namespace
