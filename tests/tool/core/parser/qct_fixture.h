// A core environment for the QCT reader tests (the parser tests' fixture)
// and a compact text form of contract parse trees.
#ifndef TELD_TESTS_TOOL_CORE_PARSER_QCT_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_PARSER_QCT_FIXTURE_H

#include <map>
#include <string>

#include "checker/core/parser/parser_fixture.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/parser/TeldParser.h"

// Runs the contract reader on a string or a temporary file and turns the tree it leaves in
// teld_parsed into one line of text that a test can compare. Reads go through guarded, so a fatal
// report comes back as status -1 instead of leaving the test, while an ordinary rejection keeps
// the reader's own status. The result sits in the global teld_parsed: a test that needs an earlier
// tree after another read must save the pointer first. Messages are not part of the result and are
// fetched with err_text().
class QctTest : public ParserEnvTest {
 protected:
  // Status of a reader run in a protected region; -1 when a fatal report
  // left it.
  template <typename Read>
  int guarded(Read read) {
    int status = -1;
    // Sets -1 again although status began there, so the result does not depend on what the
    // callback had stored by the time the region was left.
    if (!ErrorMgr_protect(errmgr, [&] { status = read(); })) status = -1;
    return status;
  }

  // The last argument, 1, asks the reader for a single formula; read_spec_file passes 0 by default
  // and so reads a whole specification.
  int read_formula(const std::string& text) {
    return guarded([&] { return TeldParser_ReadQCTFromString(env, text.c_str(), 1); });
  }
  // The default name matters: tests that compare whole messages expect the path dir + "/s.qct" in
  // them.
  int read_spec_file(const std::string& text, int formula_only = 0, const std::string& name = "s.qct") {
    std::string path = write_file(name, text);
    return guarded([&] { return TeldParser_ReadQCTFromFile(env, path.c_str(), formula_only); });
  }

  // The tree of one formula, or "<error>".
  std::string formula(const std::string& text) {
    // Both 1 (rejected) and -1 (fatal report) become "<error>", so a failed read shows up as a
    // wrong tree and the reason has to be taken from err_text().
    if (read_formula(text) != 0) return "<error>";
    return tree(teld_parsed);
  }

  // KIND(left, right) as the parser tests write it, with the contract,
  // mathematical and hybrid kinds by name; direction codes of ports as
  // numbers.
  static std::string tree(node_ptr n) {
    // An absent child shows as a dash, which keeps unary nodes readable: NOT with only a left
    // child gives "NOT(a, -)".
    if (n == Nil) return "-";
    // Built once and looked up before node_kind_name, so a name given here wins. TELD_COUNT keeps
    // its prefix because the core kind COUNT also occurs in the expected trees, and the two must
    // stay distinguishable.
    static const std::map<int, const char*> extra = {{MATH_SIN, "SIN"},
                                                     {MATH_POW, "POW"},
                                                     {MATH_PI, "PI"},
                                                     {HRELTL_EVENT_TYPE, "EVENT"},
                                                     {HRELTL_DER, "DER"},
                                                     {HRELTL_TIME_UNTIL, "TIME_UNTIL"},
                                                     {HRELTL_TIME_SINCE, "TIME_SINCE"},
                                                     {AT_NEXT, "AT_NEXT"},
                                                     {AT_LAST, "AT_LAST"},
                                                     {PLUS_INFINITY, "+oo"},
                                                     {TELD_COMPONENT, "COMPONENT"},
                                                     {TELD_PORT, "PORT"},
                                                     {TELD_PARAMETER, "PARAMETER"},
                                                     {TELD_TIMER, "TIMER"},
                                                     {TELD_DELAY, "DELAY"},
                                                     {TELD_CONTRACT, "CONTRACT"},
                                                     {TELD_SUB, "SUB"},
                                                     {TELD_CONNECTION, "CONNECTION"},
                                                     {TELD_REFINE, "REFINE"},
                                                     {TELD_PROVIDED, "PROVIDED"},
                                                     {TELD_REQUIRED, "REQUIRED"},
                                                     {TELD_OPERATION_PORT, "OPERATION_PORT"},
                                                     {TELD_VOID, "VOID"},
                                                     {TELD_IO_PORT, "IO_PORT"},
                                                     {TELD_CONSTRAINT, "CONSTRAINT"},
                                                     {TELD_SYSTEM, "SYSTEM"},
                                                     {TELD_REFINEMENT, "REFINEMENT"},
                                                     {TELD_ASYNC_REFINEMENT, "ASYNC_REFINEMENT"},
                                                     {TELD_DISCRETE_TIME, "DISCRETE_TIME"},
                                                     {TELD_HYBRID_TIME, "HYBRID_TIME"},
                                                     {TELD_TIMED_DOMAIN, "TIMED_DOMAIN"},
                                                     {TELD_CONSISTENCY, "CONSISTENCY"},
                                                     {TELD_POSSIBILITY, "POSSIBILITY"},
                                                     {TELD_ENTAILMENT, "ENTAILMENT"},
                                                     {TELD_SUB_ARRAY, "SUB_ARRAY"},
                                                     {TELD_PARAM_CONNECTION, "PARAM_CONNECTION"},
                                                     {TELD_PARAM_ASSIGNMENT, "PARAM_ASSIGNMENT"},
                                                     {TELD_GUARDED_SUB, "GUARDED_SUB"},
                                                     {TELD_GUARDED_DECL, "GUARDED_DECL"},
                                                     {TELD_PARAMETER_ASSUMPTIONS, "PARAMETER_ASSUMPTIONS"},
                                                     {TELD_COUNT, "TELD_COUNT"},
                                                     {TELD_BIG_OR, "BIG_OR"},
                                                     {TELD_BIG_AND, "BIG_AND"},
                                                     {TELD_REFINEDBY_BODY, "REFINEDBY_BODY"},
                                                     {TELD_PARAM_CONTRACT, "PARAM_CONTRACT"}};
    const int kind = node_get_type(n);
    // The left child of this kind is an integer code stored in the pointer, not a node. It must be
    // handled before the general branches, which would pass it to tree() and read through it. Code
    // 2 over a boolean port i gives "IO_PORT(2, PORT(i, BOOLEAN))".
    if (kind == TELD_IO_PORT) {
      return "IO_PORT(" + std::to_string(NODE_TO_INT(car(n))) + ", " + tree(cdr(n)) + ")";
    }
    if (kind == CONS) {
      std::string s = "[";
      node_ptr l = n;
      // Follows the right children in a loop and recurses just into the elements, so a long list
      // does not deepen the call stack.
      for (; l != Nil && node_get_type(l) == CONS; l = cdr(l)) {
        if (l != n) s += " ";
        s += tree(car(l));
      }
      // A chain that ends in something other than Nil gets a dot before its tail: a pair of TRUE
      // and p prints as "[TRUE . p]". A pair whose right child is itself a list prints flat, as
      // one longer list.
      if (l != Nil) s += " . " + tree(l);
      return s + "]";
    }
    auto it = extra.find(kind);
    if (it == extra.end()) {
      // Leaves and core kinds as the parser tests show them; their
      // children may hold extra kinds, so operators are rebuilt here.
      const char* name = node_kind_name(kind);
      // The order of the tests counts. A null name must be caught before it reaches std::string,
      // and leaves must be caught before car and cdr are read, since a leaf holds a value where
      // other nodes hold children.
      if (name == nullptr || kind == ATOM || node_is_leaf(n) || kind == FAILURE || kind == NUMBER_UNSIGNED_WORD ||
          kind == NUMBER_SIGNED_WORD || ((car(n) == Nil && cdr(n) == Nil))) {
        return show(n);
      }
      return std::string(name) + "(" + tree(car(n)) + ", " + tree(cdr(n)) + ")";
    }
    // An extra kind without children prints as its bare name, such as "PI" or "+oo"; with one
    // child it falls through and shows the dash for the other.
    if (car(n) == Nil && cdr(n) == Nil) return it->second;
    return std::string(it->second) + "(" + tree(car(n)) + ", " + tree(cdr(n)) + ")";
  }
};

// The reader in an environment with the packages the tool starts before
// it (the extension layer, the hybrid logic, the contract package): its
// reports print formulas with the tool's printers.
class QctToolTest : public QctTest {
 protected:
  // The base SetUp comes first because the three packages are started in the env it provides.
  void SetUp() override {
    QctTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    TeldPkg_Init(env);
  }
  // Undoes SetUp in reverse order and leaves the base for last, since the three Quit calls still
  // need env.
  void TearDown() override {
    TeldPkg_Quit(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    QctTest::TearDown();
  }
};

#endif
