// The tree built from a parsed model: what each section records, parameter
// checks, reported faults, and the round trip through the model-language
// dumper over a small model corpus.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "hrc_fixture.h"
#include "teld_test_files.h"

namespace {

using CompileHrcTest = HrcTest;

std::vector<node_ptr> entries(Oiter it) {
  std::vector<node_ptr> out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(static_cast<node_ptr>(Oiter_element(it)));
  return out;
}

std::vector<std::string> names(Oiter it) {
  std::vector<std::string> out;
  for (node_ptr e : entries(it)) out.push_back(HrcTest::text_of(car(e)));
  return out;
}

HrcNode_ptr only_child(HrcNode_ptr n) {
  Slist_ptr kids = HrcNode_get_child_hrc_nodes(n);
  EXPECT_EQ(Slist_get_size(kids), 1);
  return static_cast<HrcNode_ptr>(Slist_top(kids));
}

TEST_F(CompileHrcTest, SectionsAndDeclarationsKeepSourceOrder) {
  HrcNode_ptr t = tree_of(
      "MODULE m(a, b)\n"
      "MODULE main\n"
      "VAR x : boolean; y : 0..3; s : m(x, y + 1);\n"
      "IVAR i : boolean;\n"
      "INIT x\nINVAR y < 3\nINIT y = 0\n"
      "ASSIGN next(x) := !x; y := 2;\n"
      "DEFINE d1 := x; d2 := !x;\n"
      "CONSTANTS k1, k2, k3;\n"
      "LTLSPEC NAME p := G x\n");
  ASSERT_NE(t, nullptr) << err_text();
  EXPECT_EQ(text_of(HrcNode_get_name(t)), "main");
  EXPECT_EQ(HrcNode_get_lineno(t), 2);
  EXPECT_EQ(names(HrcNode_get_state_variables_iter(t)), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(names(HrcNode_get_input_variables_iter(t)), (std::vector<std::string>{"i"}));
  EXPECT_EQ(names(HrcNode_get_defines_iter(t)), (std::vector<std::string>{"d1", "d2"}));
  std::vector<std::string> constants;
  for (node_ptr c : entries(HrcNode_get_constants_iter(t))) constants.push_back(text_of(c));
  EXPECT_EQ(constants, (std::vector<std::string>{"k1", "k2", "k3"}));

  // One INIT section is one INIT expression, in source order.
  std::vector<node_ptr> inits = entries(HrcNode_get_init_exprs_iter(t));
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(node_get_type(inits[0]), ATOM);
  EXPECT_EQ(node_get_type(inits[1]), EQUAL);
  EXPECT_EQ(entries(HrcNode_get_invar_exprs_iter(t)).size(), 1u);

  // next(x) := e is a next assignment of x, y := e a plain one.
  EXPECT_EQ(names(HrcNode_get_next_assign_exprs_iter(t)), (std::vector<std::string>{"x"}));
  EXPECT_EQ(names(HrcNode_get_invar_assign_exprs_iter(t)), (std::vector<std::string>{"y"}));
  EXPECT_TRUE(entries(HrcNode_get_init_assign_exprs_iter(t)).empty());
  EXPECT_FALSE(HrcNode_can_declare_assign(t, atom("y"), NEXT));

  std::vector<node_ptr> ltl = entries(HrcNode_get_ltl_properties_iter(t));
  ASSERT_EQ(ltl.size(), 1u);
  EXPECT_EQ(text_of(cdr(ltl[0])), "p");

  // The instance: formal and actual parameters paired in source order.
  HrcNode_ptr s = only_child(t);
  EXPECT_EQ(HrcNode_get_parent(s), t);
  EXPECT_EQ(text_of(HrcNode_get_instance_name(s)), "s");
  EXPECT_EQ(HrcNode_get_name(s), atom("m"));
  EXPECT_EQ(HrcNode_get_lineno(s), 1);
  EXPECT_EQ(names(HrcNode_get_formal_parameters_iter(s)), (std::vector<std::string>{"a", "b"}));
  std::vector<node_ptr> actuals = entries(HrcNode_get_actual_parameters_iter(s));
  ASSERT_EQ(actuals.size(), 2u);
  EXPECT_EQ(text_of(car(actuals[0])), "x");
  EXPECT_EQ(node_get_type(car(actuals[1])), PLUS);
}

// Function declarations, property patterns and KLTL problems are sections of
// any module: the tree records them instead of ending the process.
TEST_F(CompileHrcTest, FunctionsPatternsAndKltlProblemsAreRecorded) {
  HrcNode_ptr t = tree_of(
      "MODULE main\n"
      "VAR a : boolean; b : boolean; v : boolean;\n"
      "FUN f : integer * boolean -> real; g : integer -> integer;\n"
      "DEFINE_PROPERTY q := ALWAYS_OCCURS_AFTER(a, b, DELAY_EVENT(a, 3), b);\n"
      "KLTLPROBLEM k := { RECALL 1; AGENT ag := v; SPEC K [ag] (X a) = b }\n");
  ASSERT_NE(t, nullptr) << err_text();
  EXPECT_EQ(names(HrcNode_get_frozen_functions_iter(t)), (std::vector<std::string>{"f", "g"}));
  std::vector<node_ptr> functions = entries(HrcNode_get_frozen_functions_iter(t));
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(node_get_type(cdr(functions[0])), NFUNCTION_TYPE);
  EXPECT_EQ(entries(HrcNode_get_property_pattern_exprs_iter(t)).size(), 1u);
  EXPECT_EQ(entries(HrcNode_get_kltl_problems_iter(t)).size(), 1u);
}

TEST_F(CompileHrcTest, ProcessesAndIsaMarkTheTreeUnusable) {
  HrcNode_ptr t = tree_of(
      "MODULE base\nMODULE inner\nISA base\nVAR z : boolean;\n"
      "MODULE mid\nVAR i : inner;\n"
      "MODULE main\nVAR m : mid; k : boolean;\n");
  ASSERT_NE(t, nullptr) << err_text();
  HrcNode_ptr mid = only_child(t);
  HrcNode_ptr inner = only_child(mid);
  EXPECT_EQ(HrcNode_get_undef(inner), reinterpret_cast<void*>(-1));
  EXPECT_EQ(HrcNode_get_undef(mid), reinterpret_cast<void*>(-1));
  EXPECT_EQ(HrcNode_get_undef(t), nullptr);
  // The walk goes on after the ISA section.
  EXPECT_EQ(HrcNode_get_state_vars_num(inner), 1);
  EXPECT_EQ(HrcNode_get_state_vars_num(t), 1);

  HrcNode_ptr p = tree_of("MODULE w\nMODULE main\nVAR q : process w; v : boolean;\n");
  ASSERT_NE(p, nullptr) << err_text();
  EXPECT_EQ(HrcNode_get_undef(p), reinterpret_cast<void*>(-1));
  EXPECT_TRUE(HrcNode_is_leaf(p));
  EXPECT_EQ(HrcNode_get_state_vars_num(p), 1);
}

TEST_F(CompileHrcTest, ReportedErrors) {
  const struct {
    const char* model;
    std::vector<const char*> messages;
  } cases[] = {
      {"MODULE m(a, b)\nMODULE main\nVAR s : m(x);\n", {"While creating instance s", "too few actual parameters"}},
      {"MODULE m(a)\nMODULE main\nVAR s : m(x, y);\n", {"too many actual parameters"}},
      {"MODULE main\nVAR s : nowhere;\n", {"\"nowhere\" undefined"}},
      {"MODULE other\n", {"\"main\" undefined"}},
      // Two assignments a variable may not have are the model's fault, not
      // a stop of the program.
      {"MODULE main\nVAR x : boolean;\nASSIGN x := TRUE; x := FALSE;\n", {"line 3: ", "multiply assigned: x"}},
      {"MODULE main\nVAR x : boolean;\nASSIGN init(x) := TRUE;\nASSIGN init(x) := FALSE;\n",
       {"line 4: ", "multiply assigned: x"}},
      {"MODULE main\nVAR x : boolean;\nASSIGN next(x) := x;\nx := TRUE;\n", {"multiply assigned: x"}},
      {"MODULE main\nVAR c : real noncontinuous;\n", {"compile_fill_hrc_add_var: type = 146"}},
      {"MODULE main\nVAR a : array word[2] of boolean;\n", {"compile_fill_hrc_add_var: type = 255"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tree_of(c.model), nullptr) << c.model;
    std::string err = err_text();
    for (const char* m : c.messages) EXPECT_NE(err.find(m), std::string::npos) << c.model << "\n" << err;
  }
}

TEST_F(CompileHrcTest, RootFromAnotherModuleName) {
  HrcNode_ptr t = tree_of("MODULE top\nVAR v : boolean;\nMODULE main\n", "top");
  ASSERT_NE(t, nullptr) << err_text();
  EXPECT_EQ(HrcNode_get_name(t), atom("top"));
  EXPECT_EQ(HrcNode_get_state_vars_num(t), 1);
}

// Every model of the corpus: dumped (with and without module suffix), read back without syntax errors and
// dumped again, the two dumps are the same bytes; the XML dump of each is
// a well-formed document.
TEST_F(CompileHrcTest, CorpusRoundTripIsAFixpoint) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(TELD_TEST_DATA_DIR) + "/corpus")) {
    files.push_back(e.path());
  }
  ASSERT_GE(files.size(), 4u);
  for (const auto& path : files) {
    const std::string text = teld_read_file(path);
    HrcNode_ptr first = tree_of(text);
    ASSERT_NE(first, nullptr) << path << "\n" << err_text();
    // With the suffix on, the modules read back carry it in their names and
    // dump again without it to the same text.
    for (bool suffix : {false, true}) {
      std::string dump1 = dump(first, HRC_DUMP_FORMAT_DUZ, suffix);
      ASSERT_TRUE(dump_ok) << path << err_text();
      HrcNode_ptr second = tree_of(dump1);
      ASSERT_NE(second, nullptr) << path << "\n" << dump1 << err_text();
      EXPECT_EQ(Parser_get_syntax_errors_list(env), Nil);
      std::string dump2 = dump(second, HRC_DUMP_FORMAT_DUZ, false);
      EXPECT_EQ(dump2, dump1) << path;
    }
    for (bool indent : {true, false}) {
      std::string xml = dump(first, HRC_DUMP_FORMAT_XML, true, indent);
      ASSERT_TRUE(dump_ok) << path;
      xmlDocPtr doc =
          xmlReadMemory(xml.data(), (int)xml.size(), "hrc.xml", nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      EXPECT_NE(doc, nullptr) << path << "\n" << xml;
      xmlFreeDoc(doc);
    }
  }
}

}  // namespace
