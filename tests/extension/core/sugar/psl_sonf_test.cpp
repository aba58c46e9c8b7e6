// SONF rewriting and the SONF writers' texts: the rules' shapes, their
// fresh variables and the order they are listed in, the split into SONF
// and LTL properties, and the layout the writers print. Whether written
// models keep the property's meaning is checked against the model
// checkers in tests/extension/core/bapsl.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "extension/core/sugar/PslSonf.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarMarvo.h"

namespace {

class PslSonfTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    for (const char* v : {"a", "b", "p", "q"}) {
      SymbLayer_declare_state_var(layer, op(DOT, Nil, atom(v)), SymbType_create(env, TAG_BOOLEAN, Nil));
    }
    SugarMarvo_Init(env);
    vars = lsCreate();
    out.emplace(TeldStreamCapture::output_of(streams));
  }
  void TearDown() override {
    out.reset();
    lsDestroy(vars, nullptr);
    SugarMarvo_Quit(env);
    WholeEnvTest::TearDown();
  }

  std::string out_text() { return out->take(); }
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_string(env, (text + ";").c_str(), &tree), 0) << text << errors();
    return tree;
  }
  node_ptr step(node_ptr f, bool* changed) {
    node_ptr r = Nil;
    EXPECT_FALSE(reports([&] { r = PSL_sonf_rewrite_1(env, f, vars, changed); })) << errors();
    return r;
  }
  std::vector<node_ptr> listed() {
    std::vector<node_ptr> out;
    lsGen g = lsStart(vars);
    lsGeneric d;
    while (lsNext(g, &d, nullptr) == LS_OK) out.push_back(static_cast<node_ptr>(d));
    lsFinish(g);
    return out;
  }
  // The PSL identifier of a listed core variable.
  node_ptr pid(node_ptr core) { return PslNode_convert_id(env, core, PSL2PSL); }
  node_ptr always(node_ptr x, node_ptr y) { return op(PSL_ALWAYS, op(IMPLIES, x, y)); }
  node_ptr strong(int kind, node_ptr premise, node_ptr c) { return op(kind, op(COLON, premise, c), op(NOT, Nil)); }
  std::string written(const std::function<int()>& writer) {
    out_text();
    int rc = -1;
    EXPECT_FALSE(reports([&] { rc = writer(); })) << errors();
    EXPECT_EQ(rc, 0);
    return out_text();
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  lsList vars = nullptr;
  std::optional<TeldStreamCapture> out;
};

TEST_F(PslSonfTest, RulesBreakPremisesDownOverFreshVariables) {
  node_ptr a = atom("a"), b = atom("b"), p = atom("p"), q = atom("q");
  bool changed = false;
  // A boolean element: an implication, which the next step leaves alone
  // and the split sends to the LTL list.
  node_ptr one = step(psl("always (p -> {a}(q))"), &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(one, always(p, op(IMPLIES, a, q)));
  EXPECT_EQ(step(one, &changed), one);
  EXPECT_FALSE(changed);
  lsList ltls = lsCreate(), sonfs = lsCreate();
  PSL_sonf_extract_sonf_ltl(env, one, ltls, sonfs);
  EXPECT_EQ(lsLength(ltls), 1);
  EXPECT_EQ(lsLength(sonfs), 0);
  lsDestroy(ltls, nullptr);
  lsDestroy(sonfs, nullptr);
  EXPECT_TRUE(listed().empty());

  // Concatenation: s marks the end of {a}, w the letter after; s is
  // listed before w.
  node_ptr concat = psl("always (p -> {{a} ; {b}}(q))");
  node_ptr r = step(concat, &changed);
  EXPECT_TRUE(changed);
  std::vector<node_ptr> v = listed();
  ASSERT_EQ(v.size(), 2u);
  node_ptr s = pid(v[0]), w = pid(v[1]);
  EXPECT_EQ(r, op(AND, always(s, op(PSL_X_S, w)), op(AND, always(p, op(IMPLIES, a, s)), always(w, op(IMPLIES, b, q)))));
  const std::string name = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(s)));
  EXPECT_EQ(name.rfind("__date07_P", 0), 0u) << name;
  // The same property again: the same variables, listed again.
  step(concat, &changed);
  EXPECT_EQ(listed().size(), 4u);
  EXPECT_EQ(listed()[2], v[0]);

  // Fusion: one variable hands the letter over.
  lsDestroy(vars, nullptr);
  vars = lsCreate();
  r = step(psl("always (p -> {{a} : {b}}(q))"), &changed);
  v = listed();
  ASSERT_EQ(v.size(), 1u);
  node_ptr u = pid(v[0]);
  EXPECT_EQ(r, op(AND, always(p, op(IMPLIES, a, u)), always(u, op(IMPLIES, b, q))));

  // [*0] matches only the empty word, which a suffix operator ignores.
  node_ptr empty =
      psl_node_suffix_implication_get_premise(psl_node_get_right(psl_node_get_left(psl("always (p -> {a[*0]}(q))"))));
  EXPECT_EQ(step(always(p, strong(PSL_SUFFIX_OVERLAP, empty, q)), &changed), op(TRUE, Nil));
  EXPECT_EQ(step(always(p, strong(PSL_SUFFIX_DIAMOND, empty, q)), &changed), op(PSL_ALWAYS, op(NOT, p)));
  EXPECT_TRUE(changed);

  // A concatenation enclosed in braces is no case of the rules.
  node_ptr cat = psl_node_suffix_implication_get_premise(psl_node_get_right(psl_node_get_left(concat)));
  node_ptr braced = always(p, strong(PSL_SUFFIX_OVERLAP, op(PSL_SERE_BRACES, cat), q));
  EXPECT_EQ(step(braced, &changed), braced);
  EXPECT_FALSE(changed);
}

TEST_F(PslSonfTest, FreshNamesPassOverModelNames) {
  node_ptr first = PslNormalize_date_make_new_variable(env);
  const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(first)));
  const int n = std::stoi(text.substr(10));
  const std::string next = "__date07_P" + std::to_string(n + 1);
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom(next.c_str())), SymbType_create(env, TAG_BOOLEAN, Nil));
  node_ptr second = PslNormalize_date_make_new_variable(env);
  EXPECT_EQ(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(second))),
            "__date07_P" + std::to_string(n + 2));
}

TEST_F(PslSonfTest, WritersLayout) {
  node_ptr f = op(CONTEXT, Nil, psl("always (p -> {{a} ; {b}}(q))"));
  // Not normalised, without LTL modules: the whole property in one
  // automaton module, closed by F FALSE.
  const std::string mono = written([&] { return psl_print_SONF(env, f, 0, 0, 0, 1, 0, 0); });
  const std::string close = "LTLSPEC \n\tF FALSE;\n";
  ASSERT_GE(mono.size(), close.size());
  EXPECT_EQ(mono.substr(mono.size() - close.size()), close) << mono;
  EXPECT_NE(mono.find("-- MODULE for PSL property\n"), std::string::npos) << mono;
  // With main: the model symbols declared as booleans.
  const std::string with_main = written([&] { return psl_print_SONF(env, f, 0, 1, 0, 0, 1, 0); });
  EXPECT_EQ(with_main.rfind("\nMODULE main\n\n--variables for model symbols: \n", 0), 0u) << with_main;
  EXPECT_NE(with_main.find("VAR a : boolean;\n"), std::string::npos);
  // LTL modules: no closing formula, the tableaux carry the obligations.
  const std::string ltl = written([&] { return psl_print_SONF(env, f, 0, 0, 0, 0, 1, 1); });
  EXPECT_NE(ltl.find("\n-- MODULE for LTL structure\n"), std::string::npos) << ltl;
  EXPECT_NE(ltl.find("\nLTLSPEC F FALSE\n"), std::string::npos) << ltl;
  // A propositional LTL part: the INIT component, F FALSE, and with shared
  // fairness but no suffix property no observers.
  const std::string prop =
      written([&] { return psl_print_SONF_DATE(env, op(CONTEXT, Nil, psl("a & b")), 0, 0, 1, 0); });
  EXPECT_NE(prop.find("-- Init component\nINIT\n\t"), std::string::npos) << prop;
  EXPECT_NE(prop.find("LTLSPEC \n\tF FALSE;\n"), std::string::npos) << prop;
  EXPECT_EQ(prop.find("SOS"), std::string::npos) << prop;
  // A suffix property under shared fairness: SOS modules without their own
  // JUSTICE, and one observer per breakpoint name.
  const std::string shared =
      written([&] { return psl_print_SONF_DATE(env, op(CONTEXT, Nil, psl("{{{a} ; {b}}[+]}(q)")), 1, 0, 1, 0); });
  EXPECT_NE(shared.find("\n-- MODULE for SOS property\n"), std::string::npos) << shared;
  EXPECT_NE(shared.find("\n\n-- OBSERVERS FOR SOS FAIRNESSES\n"), std::string::npos) << shared;
  EXPECT_NE(shared.find("\nJUSTICE RFAll\n\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n"), std::string::npos) << shared;
  EXPECT_EQ(shared.find("JUSTICE\n   __Rempty__"), std::string::npos) << shared;
  // An OBE formula that is not propositional is refused.
  int rc = 0;
  EXPECT_FALSE(reports([&] { rc = psl_print_SONF_DATE(env, op(CONTEXT, Nil, op(AG, atom("a"))), 0, 0, 0, 0); }));
  EXPECT_EQ(rc, 1);
  EXPECT_NE(errors().find("psl_print_SONF_DATE_internal: formula cannot be OBE\n"), std::string::npos);
  EXPECT_FALSE(reports([&] { rc = psl_print_SONF(env, op(CONTEXT, Nil, op(AG, atom("a"))), 0, 0, 0, 0, 1, 0); }));
  EXPECT_EQ(rc, 1);
  EXPECT_NE(errors().find("PSL_CommandPrintSONFSMV_fmcad: formula cannot be OBE\n"), std::string::npos);
}

TEST_F(PslSonfTest, LtlModulesAreNumberedFromZero) {
  // The counter is process-wide: the first module a process builds is 0,
  // the next ones follow.
  lsList names = lsCreate();
  ASSERT_FALSE(reports([&] {
    Psl_SONFBuildLTLModule_fmcad_old(env, op(OP_GLOBAL, op(DOT, Nil, atom("a"))), names);
    Psl_SONFBuildLTLModule_fmcad_old(env, op(OP_FUTURE, op(DOT, Nil, atom("b"))), names);
  })) << errors();
  std::vector<std::string> got;
  lsGen g = lsStart(names);
  lsGeneric d;
  while (lsNext(g, &d, nullptr) == LS_OK) {
    got.push_back(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(static_cast<node_ptr>(d)))));
  }
  lsFinish(g);
  lsDestroy(names, nullptr);
  ASSERT_EQ(got.size(), 2u);
  const int first = std::stoi(got[0].substr(9));
  EXPECT_EQ(got[1], "ltl_spec_" + std::to_string(first + 1));
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
    EXPECT_EQ(got[0], "ltl_spec_0");
  }
}

}  // namespace
