// An environment for the PSL package (streams, strings, errors, nodes with
// their printers, word numbers), with the error stream captured, and
// helpers to parse properties and to show trees compactly.
#ifndef TELD_TESTS_CHECKER_CORE_PARSER_PSL_PSL_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_PARSER_PSL_PSL_FIXTURE_H

#include <cstdio>
#include <string>

#include "checker/core/node/node_env_fixture.h"
#include "checker/core/parser/psl/pslExpr.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/utils/WordNumber.h"

class PslTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    WordNumber_init(env);
    marvo_yylineno = 1;
  }
  void TearDown() override {
    WordNumber_quit(env);
    NodeEnvTest::TearDown();
  }

  // The tree of a property; fails the test when it does not parse.
  node_ptr parse(const std::string& text) {
    node_ptr tree = Nil;
    const int status = PslParser_read_string(env, text.c_str(), &tree);
    EXPECT_EQ(status, 0) << text << "\n" << error_text();
    return tree;
  }
  // The status of parsing text (0 accepted).
  int status_of(const std::string& text) {
    node_ptr tree = Nil;
    return PslParser_read_string(env, text.c_str(), &tree);
  }

  // Forgets what the error stream has received so far.
  void clear_errors() { err.clear(); }

  // The infix/PSL form of a node.
  std::string pr(node_ptr n) { return show(wff(), n); }

  // A compact prefix form: atoms and numbers as they are, TRUE/FALSE, and
  // "(KIND children...)" for the rest, null children left out.
  std::string sx(node_ptr n) {
    if (n == Nil) return "nil";
    const int k = node_get_type(n);
    switch (k) {
      case ATOM:
        return UStringMgr_get_string_text((string_ptr)car(n));
      case NUMBER:
        return std::to_string(node_get_int(n));
      case TRUE:
        return "TRUE";
      case FALSE:
        return "FALSE";
      default:
        // Other leaves hold words that are not nodes.
        if (psl_node_is_leaf(n)) return kind_name(k);
        break;
    }
    std::string s = "(" + kind_name(k);
    if (car(n) != Nil) s += " " + sx(car(n));
    if (cdr(n) != Nil) s += " " + sx(cdr(n));
    return s + ")";
  }

  // The core form of a parsed property.
  std::string core(const std::string& text) {
    node_ptr tree = parse(text);
    node_ptr result = Nil;
    const bool ok = !reports([&] { result = PslNode_convert_psl_to_core(env, tree); });
    EXPECT_TRUE(ok) << text << "\n" << error_text();
    return sx(result);
  }

 public:
  static std::string kind_name(int k) {
    switch (k) {
      case PSL_SERE_BRACES:
        return "{}";
      case PSL_SERE_CONCAT:
        return ";";
      case PSL_SERE_FUSION:
        return ":";
      case PSL_SERE_COMPOUND:
        return "SERE";
      case PSL_SERE_REPEAT:
        return "REPEAT";
      case PSL_REPLICATED:
        return "REPLICATED";
      case PSL_FORALL:
        return "forall";
      case PSL_FORANY:
        return "forany";
      case PSL_SUFFIX_OVERLAP:
        return "|->";
      case PSL_SUFFIX_NEXT:
        return "|=>";
      case PSL_ALWAYS:
        return "always";
      case PSL_NEVER:
        return "never";
      case PSL_EVENTUALLY_S:
        return "eventually!";
      case PSL_NEXT:
        return "next";
      case PSL_NEXT_S:
        return "next!";
      case PSL_NEXT_E:
        return "next_e";
      case PSL_NEXT_A:
        return "next_a";
      case PSL_NEXT_EVENT:
        return "next_event";
      case PSL_UNTIL:
        return "until";
      case PSL_UNTIL_S:
        return "until!";
      case PSL_BEFORE:
        return "before";
      case PSL_ABORT:
        return "abort";
      case PSL_X:
        return "PX";
      case PSL_X_S:
        return "PX!";
      case PSL_W:
        return "W";
      case PSL_DOUBLE_AMPERSAND:
        return "&&";
      case PSL_OR:
        return "or";
      case PSL_CARET:
        return "^";
      case PSL_REPEAT_STAR:
        return "*";
      case PSL_REPEAT_PLUS:
        return "+";
      case PSL_REPEAT_EQUAL:
        return "=";
      case PSL_REPEAT_GOTO:
        return "->";
      case PSL_RANGE:
        return "RANGE";
      case PSL_ITE:
        return "ITE";
      case PSL_SELECT:
        return "SELECT";
      default: {
        const char* name = node_kind_name(k);
        return name != nullptr ? name : std::to_string(k);
      }
    }
  }
};

#endif
