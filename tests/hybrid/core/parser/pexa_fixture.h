// A core environment for the Pexa reader tests and the s-expression form
// of Pexa parse trees that the tests and the corpus compare.
#ifndef TELD_TESTS_HYBRID_CORE_PARSER_PEXA_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_PARSER_PEXA_FIXTURE_H

#include <map>
#include <string>

#include "checker/core/parser/parser_fixture.h"
#include "checker/core/utils/WordNumber.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/parser/brelan_parser_int.h"

class PexaTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    BrelanParser_init(env);
    // The reports name the model as the tool's loader sets it.
    set_input_file(opts, "m.pexa");
    marvo_yylineno = 0;
  }

  // Status of a reader run in a protected region; -1 when a fatal report
  // left it.
  template <typename Read>
  int guarded(Read read) {
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = read(); })) status = -1;
    return status;
  }

  // Reads text as the model file dir/name; the tree is left in parsed.
  int read_pexa(const std::string& text, const std::string& name = "m.pexa") {
    const std::string path = write_file(name, text);
    parsed = Nil;
    return guarded([&] { return BrelanParser_ReadPexaFromFile(env, path.c_str(), &parsed); });
  }
  // Reads one command: prefix, text and suffix.
  int read_command(const std::string& text, const char* prefix = nullptr, const char* suffix = nullptr) {
    parsed = Nil;
    return guarded([&] { return BrelanParser_ReadCmdFromString(env, text.c_str(), prefix, suffix, &parsed); });
  }

  // The tree of a model file, or "<error>".
  std::string model(const std::string& text) { return read_pexa(text) == 0 ? sexp(parsed) : "<error>"; }
  // The body of the only module of a file "MODULE m" + body, in source
  // order, or "<error>".
  std::string body(const std::string& text) {
    if (read_pexa("MODULE m\n" + text) != 0) return "<error>";
    return sexp(source_order(cdr(car(parsed))));
  }
  // The formula of "LTLWFF text" without its command and context wrappers.
  std::string ltl(const std::string& text) {
    if (read_command(text, "LTLWFF ") != 0) return "<error>";
    return sexp(cdr(car(parsed)));
  }
  std::string hreltl(const std::string& text) {
    if (read_command(text, "HRELTLWFF ") != 0) return "<error>";
    return sexp(cdr(car(parsed)));
  }

  // A copy of a cons list in the other order.
  node_ptr source_order(node_ptr list) {
    node_ptr out = Nil;
    for (node_ptr l = list; l != Nil; l = cdr(l)) out = NodeMgr_cons(nodes, car(l), out);
    return out;
  }

  // (KIND left right): null children as "nil", a null right child left
  // out, childless leaves as their kind alone; atoms and constants as
  // their text, numbers as their value, word constants in decimal with
  // their width, cons lists as [a b ...].
  static std::string sexp(node_ptr n) {
    if (n == Nil) return "nil";
    static const std::map<int, const char*> extra = {
        {MATH_SIN, "SIN_FUN"},
        {MATH_COS, "COS_FUN"},
        {MATH_TAN, "TAN_FUN"},
        {MATH_LN, "LN_FUN"},
        {MATH_EXP, "EXP_FUN"},
        {MATH_POW, "POW_FUN"},
        {MATH_PI, "PI_CONST"},
        {HRELTL_TIME_UNTIL, "TIME_UNTIL"},
        {HRELTL_TIME_SINCE, "TIME_SINCE"},
        {BRELAN_SYNC, "SYNC"},
        {BRELAN_WEAK, "WEAK"},
        {BRELAN_EVENTS, "EVENTS"},
        {BRELAN_CONDITION, "CONDITION"},
        {BRELAN_CAN_DO, "CAN_DO"},
        {BRELAN_EVENT, "EVENT"},
        {BRELAN_FLOW, "FLOW"},
        {BRELAN_DERIVATIVE, "DER"},
        {BRELAN_URGENT, "URGENT"},
        {BRELAN_EXPLICIT_FLOW, "EXPLICIT_FLOW"},
        {BRELAN_HRELTLSPEC, "HRELTLSPEC"},
        {BRELAN_HRELTLWFF, "HRELTLWFF"},
    };
    const int kind = node_get_type(n);
    switch (kind) {
      case ATOM:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      case NUMBER:
        return std::to_string(node_get_int(n));
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: {
        // In decimal with the width: 0ud8_255, 0sd4_-1.
        auto* word = reinterpret_cast<WordNumber_ptr>(car(n));
        return WordNumber_to_based_string(word, 10, kind == NUMBER_SIGNED_WORD);
      }
      case FAILURE:
        return "FAILURE";
      case CONS: {
        std::string s = "[";
        node_ptr l = n;
        for (; l != Nil && node_get_type(l) == CONS; l = cdr(l)) {
          if (l != n) s += " ";
          s += sexp(car(l));
        }
        if (l != Nil) s += " . " + sexp(l);
        return s + "]";
      }
      default:
        break;
    }
    auto it = extra.find(kind);
    const char* name = it != extra.end() ? it->second : node_kind_name(kind);
    const std::string label = name != nullptr ? name : std::to_string(kind);
    if (car(n) == Nil && cdr(n) == Nil) return label;
    if (cdr(n) == Nil) return "(" + label + " " + sexp(car(n)) + ")";
    return "(" + label + " " + sexp(car(n)) + " " + sexp(cdr(n)) + ")";
  }

  node_ptr parsed = Nil;
};

#endif
