// The boolean model writer: scalars written as DEFINEs over their bits, the
// determinisation variables declared once, and the round trip over a corpus
// of models: the written boolean model reads back, flattens to booleans
// only and its BDD machine reaches as many states as the scalar one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "checker/core/parser/parser.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/opt/opt.h"
#include "model_build_fixture.h"
#include "teld_test_files.h"

namespace {

class BoolWriterTest : public ModelBuildTest {
 protected:
  // Builds the scalar and boolean machines of model; false on a report.
  bool build_bool(const std::string& model) {
    if (!load(model)) return false;
    const bool ok = ErrorMgr_protect(errmgr, [&] { Compile_create_boolean_model(env); });
    if (!ok) ADD_FAILURE() << err_text();
    return ok;
  }
  std::string bool_text() {
    return teld_written_text(
        [&](std::FILE* f) { EXPECT_EQ(Compile_write_model_flat_bool(env, "f", f), 0) << err_text(); });
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(BoolWriterTest, AScalarIsADefineOverItsBits) {
  ASSERT_TRUE(
      build_bool("MODULE main\nVAR x : {a, b, c}; y : boolean;\nASSIGN init(x) := a;\n"
                 "next(x) := case x = a : b; x = b : c; TRUE : a; esac;\n"));
  const std::string text = bool_text();
  EXPECT_TRUE(has(text, "-- Flattened Boolean FSM model  generated from ")) << text;
  EXPECT_TRUE(has(text, "DEFINE\nx := ")) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("\nx : "))) << text;
  EXPECT_TRUE(has(text, "y : boolean;\n")) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("x\\.0 : boolean;"))) << text;
  // Without the encodings' definitions and constants under backward
  // compatibility.
  set_backward_comp(opts);
  const std::string old = bool_text();
  EXPECT_FALSE(has(old, "x := ")) << old;
  EXPECT_FALSE(has(old, "CONSTANTS")) << old;
}

TEST_F(BoolWriterTest, DeterminisationVariablesAreDeclaredOnce) {
  // The type checker keeps sets out of parsed properties: the property
  // w = {0ud3_1, 0ud3_2}, whose booleanisation chooses between the two
  // words through a determinisation variable, is put into the machine's
  // hierarchy unchecked.
  ASSERT_TRUE(build_bool("MODULE main\nVAR x : {a, b, c}; w : unsigned word[3];\n"));
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(SEXP_FSM(MarvoEnv_get_value(env, ENV_BOOL_FSM)));
  node_ptr tree = Nil;
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "case x = a : TRUE; TRUE : {TRUE, FALSE}; esac", &tree), 0)
      << err_text();
  node_ptr prop = car(tree);
  FlatHierarchy_set_invarspec(fh, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, INVARSPEC, prop, Nil), Nil));
  std::vector<std::string> texts;
  texts.push_back(bool_text());
  opt_disable_daggifier(opts);
  texts.push_back(bool_text());
  for (const std::string& text : texts) {
    std::smatch m;
    std::string rest = text;
    std::set<std::string> seen;
    while (std::regex_search(rest, m, std::regex("(__det_[0-9A-Za-z_.]*) : boolean;"))) {
      EXPECT_TRUE(seen.insert(m[1]).second) << m[1] << " declared twice:\n" << text;
      rest = m.suffix();
    }
    EXPECT_FALSE(seen.empty()) << text;
    restart_env();
    EXPECT_EQ(flatten(text), 0) << text << err_text();
  }
}

TEST_F(BoolWriterTest, BooleanModelsReadBackWithTheSameReachableStates) {
  std::vector<std::string> models = {
      std::string(TELD_SOURCE_DIR) + "/tests/checker/core/compile/roundtrip/counter.duz",
      std::string(TELD_SOURCE_DIR) + "/tests/checker/core/compile/roundtrip/mutex.duz",
  };
  std::vector<std::string> texts;
  for (const std::string& path : models) {
    const std::string s = teld_read_file(path);
    texts.push_back(s);
  }
  texts.insert(texts.begin(), "MODULE main\nVAR x : {a, b, c};\nASSIGN init(x) := a; next(x) := x;\n");
  texts.insert(texts.begin(),
               "MODULE main\nVAR x : {a, b, c};\nASSIGN init(x) := a; next(x) := case x = a : b; TRUE : c; esac;\n");
  texts.push_back(
      "MODULE main\nVAR x : 0..5; e : {r, g, b}; w : unsigned word[3];\nIVAR i : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 6 : x;\ninit(w) := 0ud3_1;\n"
      "next(w) := w << 1;\nINVAR e = r -> x < 3\nTRANS next(e) != e | i\n");
  texts.push_back(
      "MODULE main\nVAR x : {a, b, c, d, e}; f : 1..3;\nFROZENVAR k : {p, q};\nASSIGN init(x) := a;\n"
      "next(x) := case x = a : {b, c}; x = b : d; k = p : a; TRUE : e; esac;\n"
      "INVARSPEC x != e\n");
  for (const std::string& model : texts) {
    restart_env();
    ASSERT_TRUE(build_bool(model)) << model;
    ASSERT_EQ(Compile_build_model(env, -1), 0) << err_text();
    const double scalar = reachable_states();
    const std::string text = bool_text();
    restart_env();
    ASSERT_EQ(flatten(text), 0) << text << err_text();
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      node_ptr v = SymbTable_iter_get_symbol(st, &it);
      EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(st, v))) << text_of(v);
    }
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_encode_variables(env, nullptr, false); })) << err_text();
    ASSERT_EQ(Compile_build_model(env, -1), 0) << err_text();
    EXPECT_EQ(reachable_states(), scalar) << model << "\n" << text;
  }
}

}  // namespace
