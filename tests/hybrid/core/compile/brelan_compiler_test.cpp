// The hybrid compiler end to end on small Pexa models: hybrid and discrete
// semantics, the placement, flow, convexity and event checks, the network
// and the properties, and a failed compilation that takes back only what
// it built.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/prop/BrelanProp.h"

namespace {

// Each test writes a small model to a temporary file, reads it with BrelanParseFile and hands the
// same status object to BrelanCompileModel, then checks the return code, the error text and the
// model left in the environment. The status carries the progress between the two calls, so reading
// must come first, and a second successful read or compilation on one status is refused. A return
// code of 0 means success and 1 a refusal. The fixture sets up the packages around each test and
// deletes the model files at the end.
class BrelanCompilerTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    Hreltl_Init(env);
    BrelanProp_init(env);
    BrelanCompile_init(env);
    status = BrelanCompile_get_status(env);
  }
  // The packages are quit in the reverse order of SetUp, while the environment they are registered
  // in still exists; the base class comes last for that reason.
  void TearDown() override {
    BrelanCompile_quit(env);
    BrelanProp_quit(env);
    Hreltl_Quit(env);
    for (const std::string& f : files) std::remove(f.c_str());
    WholeEnvTest::TearDown();
  }
  std::string write(const std::string& text) {
    // mkstemp overwrites the six X characters with the unique suffix, so the name has to be a
    // writable array and not a pointer to a literal.
    char name[] = "/tmp/brelan_compiler_XXXXXX";
    const int fd = mkstemp(name);
    // Only the unique name is needed from mkstemp; the text is written through a stream that opens
    // the path again.
    close(fd);
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before the parser opens it.
    std::ofstream(name) << text;
    files.push_back(name);
    return name;
  }
  // Reads and compiles; the error stream's text in *report.
  int compile(const std::string& text, bool discrete = false, std::string* report = nullptr) {
    const std::string file = write(text);
    int rc = BrelanParseFile(env, status, file.c_str());
    // Compiling is skipped after a failed read, so the report then holds the parser's messages and
    // the code returned is the parser's.
    if (rc == 0) rc = BrelanCompileModel(env, status, discrete);
    const std::string e = errors();
    if (report != nullptr) *report = e;
    return rc;
  }
  static std::string process(const std::string& body, const std::string& main_extra = "") {
    return "MODULE proc\nVAR\n  x : continuous;\n  mode : {on, off};\nEVENT go, stay;\n" + body +
           "\nMODULE main\nVAR\n  p : proc;\n" + main_extra + "\n";
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  BrelanCompileStruct_ptr status = nullptr;
  std::vector<std::string> files;
};

TEST_F(BrelanCompilerTest, FlowCompilesUnderTheHybridSemantics) {
  std::string report;
  ASSERT_EQ(compile(process("FLOW der(x) = 1;"), false, &report), 0) << report;
  // The status is a set of bits; comparing for equality also shows that no further bit is set.
  EXPECT_EQ(BrelanCompileStruct_get_status(status), BRELAN_STATUS_READ | BRELAN_STATUS_HYBRID_NETWORK);
  EXPECT_EQ(BrelanGetModelType(env), BRELAN_MODEL_HYBRID);
  auto* net = static_cast<BrelanNetwork_ptr>(BrelanGetModel(env));
  ASSERT_NE(net, nullptr);
  // The model declares one instance, p, so the count of 2 includes the main node.
  EXPECT_EQ(BrelanNetwork_get_proc_count(net), 2);
  // A second compilation is refused.
  EXPECT_EQ(BrelanCompileModel(env, status, false), 1);
  EXPECT_TRUE(has(errors(), "The network of processes has already been built.\n"));
}

TEST_F(BrelanCompilerTest, FlowIsRefusedUnderTheDiscreteSemantics) {
  std::string report;
  // The parser is not told which semantics is wanted, so the refusal comes from the compile step,
  // on the same text the previous test compiles.
  EXPECT_EQ(compile(process("FLOW der(x) = 1;"), true, &report), 1);
  EXPECT_TRUE(has(report, "Error, found unexpected FLOW declaration!\n")) << report;
  EXPECT_EQ(BrelanGetModel(env), nullptr);
}

TEST_F(BrelanCompilerTest, ModelErrors) {
  struct Case {
    std::string model;
    const char* report;
  };
  // x != 3 means x < 3 or x > 3, two separate pieces, hence not convex, and !(x = 3) is the same
  // set. The rate case hides der(x) behind a DEFINE, so the check has to look through definitions.
  // In the stutter case the two listed events differ, so the duplicate comes from a stutter value
  // that the compiler adds to p.EVENT itself.
  const Case cases[] = {
      {process("INVAR x != 3"), "The invariant condition is not a convex formula.\n"},
      {process("INVAR !(x = 3)"), "The invariant condition is not a convex formula.\n"},
      {process("FLOW der(x) != 1;"), "Non-convex expression found in DER formula.\n"},
      {process("FLOW x > 0 -> der(x) = -1;"), "Unexpected continuous variable in the left-hand side of a FLOW"},
      {process("DEFINE rate := der(x);\nINIT rate = 0"), "Unexpected DER operator in a state formula!\n"},
      {"MODULE main\nVAR\n  x : continuous;\n",
       "Error, found the declaration of a continuous variable in the main node."},
      {"MODULE main\nEVENT a;\n", "Error, found EVENT declarations in the main node."},
      {"MODULE m\nMODULE m\nMODULE main\n", "multiple declaration of identifier: m"},
      {"MODULE r\nVAR\n  s : r;\nMODULE main\nVAR\n  q : r;\n", "module \"r\" is recursively defined"},
      {"MODULE main\nVAR\n  q : nothere;\n", "nothere"},
      {process("VAR\n  time : real;"), "'p.time' is a reserved name"},
      {process("VAR\n  timed : boolean;"), "line 7: 'timed' is a reserved name"},
      {"MODULE proc\nVAR\n  b : boolean;\nMODULE main\nVAR\n  p : proc;\n  p : proc;\n",
       "line 7: multiple declaration of p"},
      // An instance and another declaration under one name, in either
      // order, and any name declared twice: at the second declaration.
      {"MODULE proc\nVAR\n  b : boolean;\nMODULE main\nVAR\n  p : proc;\n  p : boolean;\n",
       "line 7: multiple declaration of p"},
      {"MODULE proc\nVAR\n  b : boolean;\nMODULE main\nDEFINE\n  p := TRUE;\nVAR\n  p : proc;\n",
       "line 8: multiple declaration of p"},
      {"MODULE proc\nVAR\n  b : boolean;\nIVAR\n  b : boolean;\nMODULE main\nVAR\n  p : proc;\n",
       "line 5: multiple declaration of identifier: p.b"},
      {"MODULE main\nVAR\n  b : boolean;\nDEFINE\n  b := TRUE;\n", "line 5: multiple declaration of identifier: b"},
      {"MODULE proc\nVAR\n  b : boolean;\nEVENT go, stutter;\nMODULE main\nVAR\n  p : proc;\n",
       "duplicate constants in the enum type of variable 'p.EVENT'"},
      {process("LTLSPEC NAME s := G mode = on\nLTLSPEC NAME s := F mode = off"),
       "Redeclaring the same property name twice!"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh environment, so no declaration or status of the case before can
    // influence its report. The order matters: gtest has already run SetUp once, and its own
    // TearDown closes the last environment.
    TearDown();
    SetUp();
    std::string report;
    EXPECT_EQ(compile(c.model, false, &report), 1) << c.model;
    // The report is searched for a fragment, so further messages around the expected one do not
    // fail the case.
    EXPECT_TRUE(has(report, c.report)) << c.model << "\n---\n" << report;
    EXPECT_EQ(BrelanGetModel(env), nullptr);
  }
}

// The counterpart of the convexity errors: !(x != 3) is x = 3, a single point and so convex, and
// mode != off is accepted because mode is discrete. The implications have only a discrete
// condition on their left-hand side, unlike the refused x > 0 -> der(x) = -1.
TEST_F(BrelanCompilerTest, ConvexInvariantsAndGuardedFlows) {
  std::string report;
  ASSERT_EQ(compile(process("INVAR x <= 10 & (mode = on -> x >= 0)\nINVAR !(x != 3)\nINVAR mode != off & x <= 5\n"
                            "FLOW mode = on -> der(x) = 1;"),
                    false, &report),
            0)
      << report;
}

TEST_F(BrelanCompilerTest, FailedCompilationTakesBackOnlyItsOwn) {
  // A declaration of another package in a layer of its own survives.
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr spec = SymbTable_create_layer(st, "specification", SYMB_LAYER_POS_DEFAULT);
  // A DOT with Nil on its left is the full name of a top-level symbol; p.x, checked at the end,
  // nests a second DOT around p.
  node_ptr kept = op(DOT, Nil, atom("kept"));
  SymbLayer_declare_state_var(spec, kept, SymbTablePkg_boolean_type(env));
  std::string report;
  EXPECT_EQ(compile(process("INVAR x != 3"), false, &report), 1);
  EXPECT_TRUE(SymbTable_is_symbol_var(st, kept));
  // Both layers of the failed compilation have to go, otherwise their names and symbols would
  // still be taken in the table.
  EXPECT_FALSE(SymbTable_has_layer(st, "model"));
  EXPECT_FALSE(SymbTable_has_layer(st, "brelan_reserved_symbols_layer"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, op(DOT, op(DOT, Nil, atom("p")), atom("x"))));
}

TEST_F(BrelanCompilerTest, DisabledConvexityCheckWarns) {
  // The option has to be in place before compile() runs. It turns the refusal of x != 3, seen in
  // the tests above, into a warning with return code 0.
  OptsHandler_register_generic_option(opts, "_brelan_disable_conv_check", "1", true);
  std::string report;
  EXPECT_EQ(compile(process("INVAR x != 3"), false, &report), 0) << report;
  EXPECT_TRUE(has(report, "convexity check of invariants is disabled")) << report;
}

TEST_F(BrelanCompilerTest, PropertiesAndSynchronisations) {
  const std::string model =
      "MODULE proc(EVENT)\nVAR\n  x : continuous;\nEVENT go, stay;\nFLOW der(x) = 1;\n"
      "MODULE main\nVAR\n  p : process proc(EVENT);\n  q : process proc(EVENT);\n"
      "SYNC p, q EVENTS go, go;\n"
      "LTLSPEC NAME live := G F p.EVENT = go\nINVARSPEC q.EVENT = go | q.EVENT = stay\n";
  std::string report;
  ASSERT_EQ(compile(model, false, &report), 0) << report;
  // The static cast is not checked at run time; it relies on this model, with its process
  // instances and SYNC, giving an asynchronous network.
  auto* net = static_cast<BrelanNetworkAsync_ptr>(BrelanGetModel(env));
  node_ptr p = op(DOT, Nil, atom("p"));
  node_ptr q = op(DOT, Nil, atom("q"));
  // Given p, its event and the partner q, the lookup answers with q's event. Nodes are compared by
  // pointer, which works because atom() yields the same node for the same name.
  EXPECT_EQ(BrelanNetworkAsync_lookup_shared_event(net, p, atom("go"), q), atom("go"));
  auto* db = PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env));
  // The property is found by its full name, not by the bare atom live; an index of 0 is a valid
  // answer, hence the comparison with >=.
  EXPECT_GE(PropDbAccessor_get_prop_name_index(db, op(DOT, Nil, atom("live"))), 0);
}

TEST_F(BrelanCompilerTest, ReadingTwiceAndCompilingUnread) {
  // BrelanCompileModel is called directly, since compile() would read a file first.
  EXPECT_EQ(BrelanCompileModel(env, status, false), 1);
  EXPECT_TRUE(has(errors(), "A model must be read before!\n"));
  const std::string bad = write("MODULE main\nVAR x : ;\n");
  EXPECT_EQ(BrelanParseFile(env, status, bad.c_str()), 1);
  EXPECT_FALSE(errors().empty());
  EXPECT_EQ(BrelanParseFile(env, status, "/nonexistent/file.pexa"), 1);
  errors();
  const std::string good = write("MODULE main\n");
  // Neither the syntax error nor the missing file counts as a model read, so this first good file
  // is still accepted and only the next read is refused.
  EXPECT_EQ(BrelanParseFile(env, status, good.c_str()), 0);
  EXPECT_EQ(BrelanParseFile(env, status, good.c_str()), 1);
}

TEST_F(BrelanCompilerTest, WalkersAreRegisteredOnce) {
  // SetUp has already initialised the package, so this is a second initialisation with no quit
  // between.
  BrelanCompile_init(env);
  BrelanCompile_quit(env);
  BrelanCompile_init(env);
  // The pointer fetched in SetUp dates from before the quit, so the status is asked for again
  // before compile() uses it.
  status = BrelanCompile_get_status(env);
  std::string report;
  EXPECT_EQ(compile(process("FLOW der(x) = 1;"), false, &report), 0) << report;
}

}  // namespace
