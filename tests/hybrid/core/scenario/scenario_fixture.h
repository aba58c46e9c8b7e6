// A core environment for the scenario tests: the readers run in protected
// regions, parse trees in a compact s-expression form, and the scenario
// text of a definition list, printed back for a second read.
#ifndef TELD_TESTS_HYBRID_CORE_SCENARIO_SCENARIO_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_SCENARIO_SCENARIO_FIXTURE_H

#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/utils/WordNumber.h"
#include "hybrid/core/scenario/BrelanScenarioParser.h"
#include "hybrid/core/scenario/brelan_scenario_parser_int.h"

// What print wrote on a stream of its own.
template <typename Print>
std::string scenario_text_of(Print print) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  print(file);
  std::fclose(file);
  std::string s(buffer, size);
  std::free(buffer);
  return s;
}

class ScenarioTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    set_input_file(opts, "s.scn");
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
  int read_string(const std::string& text) {
    return guarded([&] { return BrelanScenarioParser_ReadScenarioFromString(env, text.c_str()); });
  }
  int read_file(const std::string& text, const std::string& name = "s.scn") {
    const std::string path = write_file(name, text);
    return guarded([&] { return BrelanScenarioParser_ReadScenarioFromFile(env, path.c_str()); });
  }
  // The tree of a text in source order, or "<error>".
  std::string tree(const std::string& text) {
    if (read_string(text) != 0) return "<error>";
    return sexp(reverse_ns(nodes, BrelanScenarioParser_get_parsed()));
  }
  // The expression of the invariant of "MS NAME s { INVAR text } IN p".
  node_ptr invariant(const std::string& text) {
    if (read_string("MS NAME s { INVAR " + text + " } IN p") != 0) return Nil;
    return car(car(cdr(car(BrelanScenarioParser_get_parsed()))));
  }

  // (KIND left right) with the scenario kinds named; atoms and literals as
  // their text, numbers as their value, words in decimal with their
  // width, cons lists as [a b ...], null children as "nil".
  static std::string sexp(node_ptr n) {
    if (n == Nil) return "nil";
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
      case NUMBER_SIGNED_WORD:
        return WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(car(n)), 10, kind == NUMBER_SIGNED_WORD);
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
    static const char* const kScenarioNames[] = {
        "MS",          "MSC",       "ESMC",   "EVENT_BLOCK", "EVENT_COND", "NEXT_EVENT_COND",
        "ABSTRACTION", "PREDICATE", "MIRROR", "BOUND"};
    std::string label;
    if (kind >= SCEN_MS && kind <= SCEN_BOUND) {
      label = kScenarioNames[kind - SCEN_MS];
    } else if (kind == BRELAN_EVENT) {
      label = "EVENT";
    } else {
      const char* name = node_kind_name(kind);
      label = name != nullptr ? name : std::to_string(kind);
    }
    if (car(n) == Nil && cdr(n) == Nil) return label;
    if (cdr(n) == Nil) return "(" + label + " " + sexp(car(n)) + ")";
    return "(" + label + " " + sexp(car(n)) + " " + sexp(cdr(n)) + ")";
  }

  // The infix text of an expression.
  std::string wff(node_ptr n) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string s = text != nullptr ? text : "<unprintable>";
    if (text != nullptr) MMfree(text);
    return s;
  }
  // The scenario text of a definition list (last definition first, as the
  // reader leaves it), definitions in source order.
  std::string unparse(node_ptr definitions) {
    std::string out;
    for (node_ptr l = reverse_ns(nodes, definitions); l != Nil; l = cdr(l)) out += unparse_definition(car(l));
    return out;
  }
  std::string unparse_definition(node_ptr d) {
    switch (node_get_type(d)) {
      case SCEN_MS: {
        std::string s = "MS NAME " + wff(car(car(d))) + " {";
        for (node_ptr l = reverse_ns(nodes, cdr(d)); l != Nil; l = cdr(l)) {
          node_ptr part = car(l);
          switch (node_get_type(part)) {
            case INVAR:
              s += " INVAR " + wff(car(part));
              break;
            case SCEN_EVENT_BLOCK:
              s += "; { EVENT := " + wff(car(car(part))) + "; EVENT_CONDITION := " + wff(car(cdr(part))) + " };";
              break;
            default:
              s += " NEXT_EVENT_CONDITION " + wff(car(part)) + ";";
              break;
          }
        }
        return s + " } IN " + wff(cdr(car(d))) + "\n";
      }
      case SCEN_MSC: {
        std::string s = "MSC NAME " + wff(car(d)) + " { ";
        for (node_ptr l = reverse_ns(nodes, cdr(d)); l != Nil; l = cdr(l)) {
          s += wff(car(l)) + (cdr(l) != Nil ? " && " : "");
        }
        return s + " };\n";
      }
      case SCEN_ESMC: {
        std::string s = "ESMC NAME " + wff(car(d)) + " { ";
        for (node_ptr l = reverse_ns(nodes, cdr(d)); l != Nil; l = cdr(l)) {
          s += wff(car(l)) + (cdr(l) != Nil ? "; " : "");
        }
        return s + " }\n";
      }
      default: {
        std::string s = "ABSTRACTION (" + wff(car(d)) + ") {";
        static const char* const kItems[] = {"PREDICATE", "MIRROR", "BOUND"};
        for (node_ptr l = reverse_ns(nodes, cdr(d)); l != Nil; l = cdr(l)) {
          node_ptr item = car(l);
          s += std::string(" ") + kItems[node_get_type(item) - SCEN_PREDICATE] + " [" + wff(car(item)) + "] " +
               wff(cdr(item)) + ";";
        }
        return s + " }\n";
      }
    }
  }
};

#endif
