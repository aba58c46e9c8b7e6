// A whole core environment whose symbol table has a layer "model" holding
// the declarations most type-checking tests share, the error stream
// captured, and helpers that read expressions and PSL properties from text
// and show their types.
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_TYPE_CHECKING_TC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_TYPE_CHECKING_TC_FIXTURE_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

class TypeCheckTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    // The nodes the environment makes stand on the line the reader's count
    // is at: no line, whatever a test before left it at.
    marvo_yylineno = 0;
    WholeEnvTest::SetUp();
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    tc = SymbTable_get_type_checker(st);
  }
  node_ptr top(const char* name) { return NodeMgr_find_node(nodes, DOT, Nil, atom(name)); }

  SymbType_ptr uword(int w) { return SymbType_create(env, TAG_UNSIGNED_WORD, num(w)); }
  SymbType_ptr sword(int w) { return SymbType_create(env, TAG_SIGNED_WORD, num(w)); }
  SymbType_ptr simple(SymbTypeTagCode tag) { return SymbType_create(env, tag, Nil); }
  // An enumeration of atoms and numbers given as text ("a", "3").
  SymbType_ptr enumeration(const std::vector<std::string>& values) {
    node_ptr list = Nil;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      const bool number = !it->empty() && (isdigit((unsigned char)(*it)[0]) || (*it)[0] == '-');
      node_ptr v = number ? num(std::stoi(*it)) : atom(it->c_str());
      list = NodeMgr_cons(nodes, v, list);
    }
    return SymbType_create(env, TAG_ENUM, list);
  }
  node_ptr var(const char* name, SymbType_ptr type) {
    SymbLayer_declare_state_var(layer, top(name), type);
    return top(name);
  }
  void constant(const char* name) { SymbLayer_declare_constant(layer, atom(name)); }
  void define(const char* name, const std::string& body) {
    SymbLayer_declare_define(layer, top(name), Nil, expr(body));
  }

  // The declarations of the golden table.
  void declare_model() {
    var("b", simple(TAG_BOOLEAN));
    var("c", simple(TAG_BOOLEAN));
    var("i", simple(TAG_INTEGER));
    var("j", simple(TAG_INTEGER));
    var("r", simple(TAG_REAL));
    var("x4", uword(4));
    var("y4", uword(4));
    var("w2", uword(2));
    var("w8", uword(8));
    var("u5", uword(5));
    var("s3", sword(3));
    var("s8", sword(8));
    constant("a");
    constant("bb");
    var("e", enumeration({"a", "bb"}));
    // Clocks belong to timed models: continuous time here.
    MarvoEnv_set_or_replace_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(3));
    var("clk", simple(TAG_CLOCK));
    SymbType_ptr element = SymbTablePkg_unsigned_word_type(env, 8);
    var("m", SymbType_create(env, TAG_WORDARRAY, NodeMgr_find_node(nodes, CONS, num(4), (node_ptr)element)));
    node_ptr int_element = (node_ptr)SymbTablePkg_integer_type(env);
    var("ia", SymbType_create(env, TAG_INTARRAY, NodeMgr_find_node(nodes, CONS, int_element, Nil)));
    bool_array("arr", 0, 2);
    bool_array("arr2", 0, 1);
    define("d", "i + 1");
    define("dc", "clk");
  }
  void bool_array(const char* name, int lower, int upper) {
    SymbLayer_declare_variable_array(layer, top(name), SymbType_create_array(simple(TAG_BOOLEAN), lower, upper));
    for (int k = lower; k <= upper; ++k) {
      SymbLayer_declare_state_var(layer, op(ARRAY, top(name), num(k)), simple(TAG_BOOLEAN));
    }
  }

  // The expression of a text read as a simple expression.
  node_ptr expr(const std::string& text) {
    node_ptr tree = Nil;
    int status = 1;
    marvo_yylineno = 0;  // the reader counts the command's first line
    // next(...) is only read where next expressions are allowed.
    // A text opening with "CTL " or "LTL " is a temporal formula, one with
    // "CMP " a quantitative one.
    const char* head = text.find("next(") != std::string::npos ? "NEXTWFF " : "SIMPWFF ";
    std::string body = text;
    if (text.rfind("CTL ", 0) == 0 || text.rfind("LTL ", 0) == 0 || text.rfind("CMP ", 0) == 0) {
      head = text[1] == 'T' ? (text[0] == 'C' ? "CTLWFF " : "LTLWFF ") : "COMPWFF ";
      body = text.substr(4);
    }
    const char* argv[2] = {nullptr, body.c_str()};
    if (!ErrorMgr_protect(errmgr, [&] { status = Parser_ReadCmdFromString(env, 2, argv, head, ";\n", &tree); })) {
      status = -1;
    }
    EXPECT_EQ(status, 0) << text << "\n" << errors();
    return status == 0 ? cdr(car(tree)) : Nil;
  }
  // The same in the hash-consed form later steps type: equal
  // sub-expressions are one node.
  node_ptr found(const std::string& text) {
    return MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), expr(text));
  }
  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    marvo_yylineno = 1;
    const int status = PslParser_read_string(env, text.c_str(), &tree);
    EXPECT_EQ(status, 0) << text << "\n" << errors();
    return tree;
  }

  // A type as text: the model syntax, "error" for the error type, "-" for
  // no type at all.
  std::string show(SymbType_ptr t) {
    if (t == nullptr) return "-";
    if (SymbType_is_error(t)) return "error";
    char* s = SymbType_sprint(t, MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)));
    std::string text = s;
    MMfree(s);
    return text;
  }
  // The type of e, computed inside a protected region ("<fatal>" when a
  // report ended it).
  std::string type_of(node_ptr e, node_ptr ctx = Nil) {
    SymbType_ptr t = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { t = TypeChecker_get_expression_type(tc, e, ctx); })) {
      return "<fatal>";
    }
    return show(t);
  }
  std::string type_of(const std::string& text) { return type_of(expr(text)); }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  TypeChecker_ptr tc = nullptr;
};

#endif
