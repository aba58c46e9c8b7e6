// Abstraction-problem files: the trees the readers build, their reports,
// the corpus read, printed and read back to the same tree, generated
// quantified formulas round-tripped, and the walkers of the problem kinds
// (type checker against the core checker, printer, normaliser, flattener).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/opt.h"
#include "extension/core/qe/utils/AprobWalkers.h"
#include "extension/core/qe/utils/ParserAprob.h"
#include "teld_test_paths.h"

namespace {

// Reads abstraction problems from text, checks the trees, and for many of them prints the tree and
// reads the text again to see that nothing was lost. The fixture flattens a small model, so that
// the checker and flattener can resolve names, and registers the four walkers for the problem
// kinds with their masters. read() and formula() give Nil on a failed parse, with the report left
// for err_text(); write() turns a problem back into source text and same() compares two trees.
class AprobTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    ASSERT_EQ(flatten("MODULE main\nVAR a : boolean; b : boolean; x : boolean; y : boolean; n : 0..7;\n"), 0)
        << err_text();
    MarvoEnv_ptr e = env;
    register_walker(MarvoEnv_get_wff_printer(e),
                    NODE_WALKER(PrinterAprob_create(MarvoEnv_get_dd_mgr(e), APROB_PRINTER_NAME)));
    register_walker(MarvoEnv_get_normalizer(e), NODE_WALKER(NormalizerAprob_create(e, APROB_NORMALIZER_NAME)));
    register_walker(MarvoEnv_get_value(e, ENV_FLATTENER), NODE_WALKER(FlattenerAprob_create(e, APROB_FLATTENER_NAME)));
    register_walker(SymbTable_get_type_checker(st), NODE_WALKER(CheckerAprob_create(e, APROB_CHECKER_NAME)));
    // Drops what set-up has reported, so that a test sees the messages of its own reads.
    err_text();
  }
  static void register_walker(void* master, NodeWalker_ptr walker) {
    ASSERT_TRUE(MasterNodeWalker_register_walker(MASTER_NODE_WALKER(master), walker));
  }

  // The problem of the text, or Nil when the read failed.
  node_ptr read(const std::string& text) {
    node_ptr problem = Nil;
    return ParserAProb_parse_from_string(env, &problem, text.c_str()) == 0 ? problem : Nil;
  }
  node_ptr read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    // A fatal assertion needs a function returning void, so a file that cannot be opened is
    // recorded here and turned into Nil on the next line.
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr) return Nil;
    node_ptr problem = Nil;
    const int status = ParserAprob_parse_from_file(env, &problem, f);
    std::fclose(f);
    return status == 0 ? problem : Nil;
  }
  node_ptr formula(const std::string& text) {
    node_ptr p = read("ABSTRACT " + text + ";");
    return p == Nil ? Nil : aprob_get_problem(p);
  }

  // Equal trees, whatever their lines and sharing.
  static bool same(node_ptr a, node_ptr b) {
    if (a == b) return true;
    if (a == Nil || b == Nil || node_get_type(a) != node_get_type(b)) return false;
    switch (node_get_type(a)) {
      case ATOM:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case NUMBER_SIGNED_WORD:
      case NUMBER_UNSIGNED_WORD:
      case FAILURE:
        // The left field of these kinds is compared as a pointer and not descended into; two
        // FAILURE nodes are equal whatever they carry.
        return car(a) == car(b) || node_get_type(a) == FAILURE;
      case NUMBER:
        return node_get_int(a) == node_get_int(b);
      default:
        return same(car(a), car(b)) && same(cdr(a), cdr(b));
    }
  }

  // The problem written back in the format: sections in the order read
  // (the lists hold the last one first).
  std::string write(node_ptr problem) {
    std::string out;
    // Parsing reverses each list once more, so writing it as stored would swap the elements: for a
    // VAR section with a then b the list holds b, a, and only a, b in the text gives b, a again.
    auto reversed = [](node_ptr l) {
      std::vector<node_ptr> v;
      for (; l != Nil; l = cdr(l)) v.insert(v.begin(), car(l));
      return v;
    };
    for (node_ptr section : reversed(aprob_get_vars(problem))) {
      out += "VAR\n";
      for (node_ptr decl : reversed(car(section))) {
        out += "  " + text_of(car(decl)) + " : " + type_text(cdr(decl)) + ";\n";
      }
    }
    for (node_ptr pred : reversed(aprob_get_preds(problem))) {
      node_ptr def = car(pred);
      // An unnamed predicate carries its own quoted text as a name, under a DOT with nothing on
      // the left. That name is left out because the reader makes it again from the expression: x >
      // 0 goes out as PRED x > 0; and only a given name uses the <p> := form.
      if (node_get_type(car(def)) == DOT && car(car(def)) == Nil) {
        out += "PRED " + text_of(cdr(def)) + ";\n";
      } else {
        out += "PRED <" + text_of(car(def)) + "> := " + text_of(cdr(def)) + ";\n";
      }
    }
    for (node_ptr mirror : reversed(aprob_get_mirrors(problem))) out += "MIRROR " + text_of(car(mirror)) + ";\n";
    out += "ABSTRACT " + text_of(aprob_get_problem(problem)) + ";\n";
    return out;
  }
  std::string type_text(node_ptr t) {
    switch (node_get_type(t)) {
      case BOOLEAN:
        return "boolean";
      case INT:
        return "integer";
      case REAL:
        return "real";
      case UNSIGNED_WORD:
        return "word[" + text_of(car(t)) + "]";
      case SIGNED_WORD:
        return "signed word[" + text_of(car(t)) + "]";
      case SCALAR: {
        std::string values;
        std::vector<node_ptr> v;
        // The values are stored last to first like the declarations, hence the insertion at the
        // front.
        for (node_ptr l = car(t); l != Nil; l = cdr(l)) v.insert(v.begin(), car(l));
        for (std::size_t i = 0; i < v.size(); ++i) values += (i > 0 ? ", " : "") + text_of(v[i]);
        return "{" + values + "}";
      }
      case WORDARRAY:
        return "array word[" + text_of(car(t)) + "] of word[" + text_of(cdr(t)) + "]";
      case ARRAY:
        // Only the element type recurses, which lets arrays nest; the index type goes through the
        // printer.
        return "array " + text_of(car(t)) + " of " + type_text(cdr(t));
      default:
        return text_of(t);
    }
  }
};

TEST_F(AprobTest, TheRecordOfTheReadProblem) {
  node_ptr p = read("ABSTRACT TRUE;");
  ASSERT_NE(p, Nil) << err_text();
  EXPECT_EQ(aprob_get_vars(p), Nil);
  EXPECT_EQ(aprob_get_preds(p), Nil);
  EXPECT_EQ(aprob_get_mirrors(p), Nil);
  EXPECT_EQ(node_get_type(aprob_get_problem(p)), TRUE);

  p = read("VAR a : boolean; b : 0..3;\nVAR c : integer;\nABSTRACT a;");
  ASSERT_NE(p, Nil) << err_text();
  node_ptr sections = aprob_get_vars(p);
  ASSERT_EQ(llength(sections), 2);
  // The section read last heads the list, so the car is the one that declares c.
  node_ptr second = car(sections), first = car(cdr(sections));
  EXPECT_EQ(text_of(car(car(car(second)))), "c");
  EXPECT_EQ(node_get_lineno(second), 2);
  ASSERT_EQ(llength(car(first)), 2);
  EXPECT_EQ(text_of(car(car(car(first)))), "b");
  EXPECT_EQ(node_get_type(cdr(car(car(first)))), TWODOTS);
  EXPECT_EQ(text_of(car(car(cdr(car(first))))), "a");
}

TEST_F(AprobTest, PredicatesAreNamedByTheirTextOrTheirName) {
  node_ptr p = read("PRED x > 0;\nPRED <p> := x > 0;\nMIRROR m;\nABSTRACT TRUE;");
  ASSERT_NE(p, Nil) << err_text();
  node_ptr preds = aprob_get_preds(p);
  ASSERT_EQ(llength(preds), 2);
  node_ptr named = car(preds), unnamed = car(cdr(preds));
  EXPECT_EQ(node_get_type(unnamed), PRED);
  EXPECT_EQ(node_get_int(cdr(unnamed)), 0);
  EXPECT_EQ(node_get_lineno(unnamed), 1);
  node_ptr name = car(car(unnamed));
  // find_node returns the shared node for equal fields, so one pointer comparison checks the whole
  // name; the double quotes are part of the atom.
  EXPECT_EQ(name, NodeMgr_find_node(nodes, DOT, Nil, atom_named("\"x > 0\"")));
  EXPECT_EQ(text_of(car(car(named))), "p");
  EXPECT_EQ(node_get_type(car(aprob_get_mirrors(p))), MIRROR);
}

TEST_F(AprobTest, QuantifiersAndTheirScope) {
  node_ptr e = formula("exists x, next(y) : x = y");
  ASSERT_NE(e, Nil) << err_text();
  ASSERT_EQ(node_get_type(e), EXIST);
  node_ptr vars = car(e);
  ASSERT_EQ(llength(vars), 2);
  // Quantified variables keep the order of the text, unlike the declarations of a VAR section.
  EXPECT_EQ(text_of(car(vars)), "x");
  EXPECT_EQ(node_get_type(car(cdr(vars))), NEXT);
  // The body reaches over = but, as the next case shows, stops before &.
  EXPECT_EQ(node_get_type(cdr(e)), EQUAL);

  // The body is one unit: the conjunction takes the quantified a and b.
  e = formula("exists x : a & b");
  ASSERT_EQ(node_get_type(e), AND);
  EXPECT_EQ(node_get_type(car(e)), EXIST);
  EXPECT_EQ(text_of(cdr(e)), "b");
}

TEST_F(AprobTest, ErrorsAreReportedAndTheNextReadStartsClean) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"ABSTRACT (x + 1).f;", "incorrect DOT expression"},
      {"ABSTRACT (a & b)[2];", "incorrect ARRAY expression"},
      {"ABSTRACT a <<< b;", "at token \"<<<\": syntax error"},
      {"ABSTRACT $;", "illegal character : \"$\""},
      {"ABSTRACT 4294967296;", "illegal integer"},
      {"# x\nABSTRACT TRUE;", "Unexpected preprocessor directive:\n # x"},
      {"VAR a : boolean;", "syntax error"},
      {"ABSTRACT TRUE; TRUE", "syntax error"},
  };
  for (bool batch : {false, true}) {
    if (batch) set_batch(opts);
    for (const Case& c : cases) {
      // The slot starts with a value that is no node, so a reader that wrote anything, even Nil,
      // would show.
      node_ptr slot = NODE_FROM_INT(7);
      EXPECT_EQ(ParserAProb_parse_from_string(env, &slot, c.text), 1) << c.text;
      EXPECT_EQ(slot, NODE_FROM_INT(7)) << "a failed read leaves the slot as it was: " << c.text;
      const std::string report = err_text();
      EXPECT_NE(report.find(c.says), std::string::npos) << c.text << " gave: " << report;
      // Each failure is followed by a good read, which could fail if the scanner or parser kept
      // input or state from the broken one.
      ASSERT_NE(read("ABSTRACT a;"), Nil) << "after " << c.text << ": " << err_text();
    }
    unset_batch(opts);
  }
  // A parser stack past its bound is released; the next read works.
  const std::string deep = "ABSTRACT " + std::string(12000, '(') + "a" + std::string(12000, ')') + ";";
  // Each open parenthesis waits on the parser stack until it is closed, so 12000 of them exhaust
  // it.
  EXPECT_EQ(read(deep), Nil);
  EXPECT_NE(err_text().find("memory exhausted"), std::string::npos);
  EXPECT_NE(read("ABSTRACT a;"), Nil);
  // A line directive numbers the next line.
  EXPECT_EQ(read("# 41\nABSTRACT (a & b)[2];"), Nil);
  EXPECT_NE(err_text().find("line 41"), std::string::npos);
}

TEST_F(AprobTest, TheCorpusReadsPrintsAndReadsBackTheSameTree) {
  const std::string dir = std::string(TELD_TEST_DATA_DIR) + "/aprob";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    node_ptr p = read_file(entry.path().string());
    ASSERT_NE(p, Nil) << entry.path() << ": " << err_text();
    std::string text;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { text = write(p); })) << entry.path() << ": " << err_text();
    node_ptr again = read(text);
    ASSERT_NE(again, Nil) << text << err_text();
    EXPECT_TRUE(same(p, again)) << entry.path() << " printed as\n" << text;
    ++files;
  }
  // A directory without files would pass the loop with nothing checked, so a minimum is asked for.
  EXPECT_GE(files, 5);
}

TEST_F(AprobTest, GeneratedQuantifiedFormulasRoundTrip) {
  // The fixed seed gives the same number sequence in each run, so a failing round can be repeated.
  std::mt19937 rng(3501);
  const char* atoms[] = {"a", "b", "x", "y", "n = 2", "n < 5", "TRUE"};
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    // At depth 0 only an atom can be picked, which ends the recursion; above that, one pick in six
    // is an atom as well.
    const int pick = depth == 0 ? 0 : static_cast<int>(rng() % 6);
    switch (pick) {
      case 0:
        return atoms[rng() % 7];
      case 1:
        return "(" + gen(depth - 1) + " & " + gen(depth - 1) + ")";
      case 2:
        return "(" + gen(depth - 1) + " | " + gen(depth - 1) + ")";
      case 3:
        return "!" + gen(depth - 1);
      case 4:
        // The outer parentheses keep the body apart from an operator that follows, and the body is
        // itself an atom, a negation or a parenthesised formula.
        return "(exists " + std::string(rng() % 2 ? "a, next(b)" : "x") + " : " + gen(depth - 1) + ")";
      default:
        return "(" + gen(depth - 1) + " -> " + gen(depth - 1) + ")";
    }
  };
  for (int round = 0; round < 60; ++round) {
    const std::string text = gen(4);
    node_ptr e = formula(text);
    ASSERT_NE(e, Nil) << text << err_text();
    const std::string printed = text_of(e);
    node_ptr again = formula(printed);
    ASSERT_NE(again, Nil) << printed << err_text();
    // The two parses are compared with each other and not with the shape the generator had in
    // mind: !n = 2 may group either way, as long as printing keeps the grouping.
    EXPECT_TRUE(same(e, again)) << text << " printed as " << printed;
  }
}

TEST_F(AprobTest, TheCheckerTypesQuantifiersLikeTheirBodies) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  const char* bodies[] = {"a & b", "n < 3", "x -> (y | n = 1)"};
  for (const char* body : bodies) {
    node_ptr plain = formula(body);
    // Without the parentheses the quantifier would take only a from a & b and leave b outside.
    node_ptr quantified = formula(std::string("exists x : (") + body + ")");
    ASSERT_NE(quantified, Nil) << err_text();
    EXPECT_EQ(TypeChecker_get_expression_type(tc, quantified, Nil), TypeChecker_get_expression_type(tc, plain, Nil))
        << body;
  }
  // A body that is no formula is an illegal operand of exists.
  node_ptr bad = formula("exists x : (n + 1)");
  ASSERT_NE(bad, Nil);
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, bad, Nil));
  EXPECT_NE(err_text().find("illegal operand types of \"exists\""), std::string::npos);
  // A mark is typed as what it marks.
  node_ptr mark = NodeMgr_find_node(nodes, MARK, formula("n + 1"), Nil);
  EXPECT_EQ(TypeChecker_get_expression_type(tc, mark, Nil), TypeChecker_get_expression_type(tc, formula("n + 1"), Nil));
  // Kind 3500 is never built; meeting it is an internal error.
  node_ptr first = NodeMgr_find_node(nodes, NODE_APROB_KIND_FIRST, Nil, Nil);
  // The internal error leaves the checker by way of the error manager, and the guard then returns
  // false.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { TypeChecker_get_expression_type(tc, first, Nil); }));
  EXPECT_NE(err_text().find("checker_aprob_check_expr: not supported type"), std::string::npos);
}

TEST_F(AprobTest, PrinterNormaliserAndFlattener) {
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env);
  bdd_handle one = bdd_true(dd), zero = bdd_false(dd);
  node_ptr leaf_one = NodeMgr_find_node(nodes, BDD_LEAF, reinterpret_cast<node_ptr>(one), Nil);
  node_ptr leaf_zero = NodeMgr_find_node(nodes, BDD_LEAF, reinterpret_cast<node_ptr>(zero), Nil);
  EXPECT_EQ(text_of(leaf_one).rfind("_BDDONE(", 0), 0u);
  EXPECT_EQ(text_of(leaf_zero).rfind("_BDDZERO(", 0), 0u);
  // The leaves hold the raw handles, so these are released only after both texts have been
  // printed.
  bdd_free(dd, one);
  bdd_free(dd, zero);

  // A quantified conjunction keeps its parentheses, so the text reads back
  // to the same tree.
  node_ptr e = formula("exists x, y : (x & a)");
  ASSERT_EQ(node_get_type(e), EXIST);
  const std::string printed = text_of(e);
  EXPECT_EQ(printed.find("exists x, y : "), printed.find("exists"));
  EXPECT_TRUE(same(formula(printed), e)) << printed;
  node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), e);
  EXPECT_EQ(node_get_type(normal), EXIST);
  // The same text read a second time has to normalise to the very same node, which a pointer
  // comparison shows.
  EXPECT_EQ(normal, MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), formula("exists x, y : (x & a)")));
  node_ptr flat = Compile_FlattenSexp(st, e, Nil);
  ASSERT_NE(flat, Nil);
  EXPECT_EQ(node_get_type(flat), EXIST);
  EXPECT_NE(flat, normal);  // a fresh node
  // Names in main have no instance prefix, so flattening leaves the text as it was.
  EXPECT_EQ(text_of(flat), printed);
}

}  // namespace
