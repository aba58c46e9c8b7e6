// The contract walkers: the printed forms of the contract kinds, the
// normaliser's sharing, the claim of the range, and the formula round trip
// (read, print, read again gives the same normalised tree) over the QCT
// corpus and over random formulas.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "bdd/util.h"
#include "../parser/qct_fixture.h"
#include "checker/core/node/NodeWalker.h"
#include "extension/core/time/printers/TimedPrinters.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "teld_test_files.h"
#include "teld_test_join.h"

namespace {

namespace fs = std::filesystem;

class TeldWalkersTest : public QctTest {
 protected:
  void SetUp() override {
    QctTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    TeldPkg_Init(env);
    wff = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    norm = MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER));
  }
  void TearDown() override {
    TeldPkg_Quit(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    QctTest::TearDown();
  }
  // The printed text, or "<error>" and the report.
  std::string print(node_ptr n) {
    std::string text;
    if (!ErrorMgr_protect(errmgr, [&] {
          char* s = sprint_node(wff, n);
          text = s;
          MMfree(s);
        })) {
      return "<error>" + err_text();
    }
    return text;
  }
  node_ptr normal(node_ptr n) {
    node_ptr result = Nil;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { result = MasterNormalizer_normalize_node(norm, n); })) << err_text();
    return result;
  }
  node_ptr parse_formula(const std::string& text) {
    EXPECT_EQ(read_formula(text), 0) << text << err_text();
    return teld_parsed;
  }
  // The only component of a specification text.
  node_ptr parse_component(const std::string& text) {
    EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromString(env, text.c_str(), 0); }), 0) << text << err_text();
    return teld_parsed == Nil ? Nil : car(cdr(teld_parsed));
  }
  // The formula read back from its printed form equals the one read first.
  // FAILURE leaves (the default of a case) carry the line they were read
  // at, so a tree holding one is compared by its shape.
  bool same_tree(node_ptr a, node_ptr b) {
    return a == b || (tree(a) == tree(b) && tree(a).find("FAILURE") != std::string::npos);
  }
  void expect_round_trip(node_ptr formula) {
    node_ptr first = normal(formula);
    const std::string text = print(first);
    ASSERT_EQ(read_formula(text), 0) << text << "\n" << err_text();
    node_ptr again = normal(teld_parsed);
    EXPECT_TRUE(same_tree(again, first)) << text << "\n  first: " << tree(first) << "\n  again: " << tree(again);
  }

  MasterPrinter_ptr wff = nullptr;
  MasterNormalizer_ptr norm = nullptr;
};

TEST_F(TeldWalkersTest, PrintedFormsOfTheContractKinds) {
  node_ptr comp = parse_component(
      "COMPONENT c INTERFACE INPUT PORT a : boolean; OUTPUT PORT v : array(3) of boolean;"
      " CONTRACT k assume : a; guarantee : G v[0];"
      " PROVIDED OPERATION PORT f(INPUT PORT x : boolean, INPUT PORT y : integer) : void;"
      " REFINEMENT SUB s : d; SUB t : d if (TRUE); SUB u : d if (a);"
      " SUB w : array(4) of d; CONNECTION s.a := a;");
  ASSERT_NE(comp, Nil);
  node_ptr items = car(cdr(comp));
  const std::vector<std::string> expected_items = {
      "INPUT PORT a : boolean", "OUTPUT PORT v : array(3) of boolean", "CONTRACT k\nassume : a;\nguarantee :  G v[0];",
      "PROVIDED OPERATION PORT f(INPUT PORT x : boolean , INPUT PORT y : integer) : void;"};
  std::size_t i = 0;
  for (node_ptr l = items; l != Nil; l = cdr(l), ++i) {
    ASSERT_LT(i, expected_items.size());
    EXPECT_EQ(print(car(l)), expected_items[i]);
  }
  node_ptr refinement = car(cdr(cdr(comp)));
  std::vector<std::string> refinement_items;
  for (node_ptr l = refinement; l != Nil; l = cdr(l)) refinement_items.push_back(print(car(l)));
  EXPECT_EQ(refinement_items, (std::vector<std::string>{"SUB s : d", "SUB t : d", "SUB u : d if (a)",
                                                        "SUB w: array(4) of d", "CONNECTION s.a := a;"}));
  // The whole component: one item a line, the refinement list as one item.
  const std::string whole = print(comp);
  EXPECT_EQ(whole.rfind("COMPONENT c\nINTERFACE\nINPUT PORT a : boolean\n", 0), 0u) << whole;
  EXPECT_NE(whole.find("REFINEMENT\nSUB s : d, SUB t : d, "), std::string::npos) << whole;
  EXPECT_EQ(whole.substr(whole.size() - 3), ";\n\n") << whole;

  node_ptr bare = parse_component("COMPONENT e INTERFACE INPUT PORT a : boolean; INPUT p : boolean;");
  EXPECT_EQ(print(bare), "COMPONENT e\nINTERFACE\nINPUT PORT a : boolean\nINPUT PORT p : boolean\n\n");
}

TEST_F(TeldWalkersTest, IterativeFormulasPrintTheirBounds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"big_and(for 0 <= i < 3, p[i])", "big_and(for 0 <= i< 3, p[i])"},
      {"big_or(for 0 < i <= n, p[i])", "big_or(for 0 < i<= n, p[i])"},
  };
  for (const auto& [text, printed] : cases) EXPECT_EQ(print(parse_formula(text)), printed) << text;
}

// "array(n)" reads as the indexes 0 to n - 1: a port printed with its
// upper bound instead of the size read back one element short.
TEST_F(TeldWalkersTest, ArrayPortsReadBackWithTheirSize) {
  for (const char* type : {"array(3) of boolean", "array(1) of array(2) of integer", "array 0..4 of boolean"}) {
    node_ptr comp = parse_component(std::string("COMPONENT c INTERFACE OUTPUT PORT v : ") + type + ";");
    ASSERT_NE(comp, Nil);
    node_ptr port = normal(car(car(cdr(comp))));
    const std::string text = "COMPONENT c INTERFACE " + print(port) + ";";
    node_ptr again = parse_component(text);
    ASSERT_NE(again, Nil);
    EXPECT_EQ(normal(car(car(cdr(again)))), port) << type << " printed as " << text;
  }
}

TEST_F(TeldWalkersTest, NormaliserKeepsThePortDirectionAndShares) {
  node_ptr out1 = car(car(cdr(parse_component("COMPONENT c INTERFACE OUTPUT PORT a : boolean;"))));
  node_ptr out2 = car(car(cdr(parse_component("COMPONENT d INTERFACE OUTPUT PORT a : boolean;"))));
  node_ptr in = car(car(cdr(parse_component("COMPONENT e INTERFACE INPUT PORT a : boolean;"))));
  ASSERT_NE(out1, out2);
  node_ptr n1 = normal(out1);
  EXPECT_EQ(NODE_TO_INT(car(n1)), 3);
  EXPECT_EQ(n1, normal(out2));
  EXPECT_NE(n1, normal(in));
  EXPECT_EQ(NODE_TO_INT(car(normal(in))), 2);
}

TEST_F(TeldWalkersTest, RangeIsClaimedOnceAndUnclaimedKindsAreInternalErrors) {
  // A second claim of the range is refused.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { TeldWalkers_register(env); }));
  err_text();
  // Kinds consumed by compilation have no printed form.
  node_ptr timed = NodeMgr_new_node(nodes, TELD_TIMED_DOMAIN, Nil, Nil);
  EXPECT_NE(print(timed).find("printer_teld_print_node: unsupported type = 7572"), std::string::npos);
}

class TeldRoundTripTest : public TeldWalkersTest {
 protected:
  static bool holds_kind(node_ptr n, int kind) {
    if (n == Nil) return false;
    if (node_get_type(n) == kind) return true;
    if (node_is_leaf(n) || node_get_type(n) == ATOM) return false;
    // The first word of a port header is its direction number.
    if (node_get_type(n) == TELD_IO_PORT) return holds_kind(cdr(n), kind);
    return holds_kind(car(n), kind) || holds_kind(cdr(n), kind);
  }
  // Assumptions, guarantees and connection sources of every component.
  static void collect_formulas(node_ptr n, std::vector<node_ptr>& out) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) return;
    switch (node_get_type(n)) {
      case TELD_CONTRACT:
      case TELD_PARAM_CONTRACT:
        out.push_back(car(cdr(n)));
        out.push_back(cdr(cdr(n)));
        return;
      case TELD_CONNECTION:
        out.push_back(cdr(n));
        return;
      case TELD_IO_PORT:
        collect_formulas(cdr(n), out);
        return;
      default:
        collect_formulas(car(n), out);
        collect_formulas(cdr(n), out);
    }
  }
};

TEST_F(TeldRoundTripTest, CorpusFormulasReadBackTheSame) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct/valid")) {
    if (e.path().extension() != ".qct") continue;
    ASSERT_EQ(read_spec_file(teld_read_file(e.path())), 0) << e.path() << err_text();
    std::vector<node_ptr> formulas;
    collect_formulas(teld_parsed, formulas);
    for (node_ptr f : formulas) {
      SCOPED_TRACE(e.path().filename().string());
      // The printers have no form for X~.
      if (holds_kind(f, X_TILDE)) continue;
      expect_round_trip(f);
      ++seen;
    }
  }
  EXPECT_GT(seen, 0);
}

// Ports and contracts of every corpus component, printed, read back inside
// a component of their own, give the same normalised item.
TEST_F(TeldRoundTripTest, CorpusPortsAndContractsReadBackTheSame) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(fs::path(TELD_SOURCE_DIR) / "tests/tool/qct/valid")) {
    if (e.path().extension() != ".qct") continue;
    SCOPED_TRACE(e.path().filename().string());
    ASSERT_EQ(read_spec_file(teld_read_file(e.path())), 0) << err_text();
    std::vector<node_ptr> items;
    for (node_ptr comps = cdr(teld_parsed); comps != Nil; comps = cdr(comps)) {
      for (node_ptr l = car(cdr(car(comps))); l != Nil; l = cdr(l)) {
        const int kind = node_get_type(car(l));
        if ((kind == TELD_IO_PORT || kind == TELD_GUARDED_DECL || kind == TELD_CONTRACT) &&
            !holds_kind(car(l), X_TILDE)) {
          items.push_back(normal(car(l)));
        }
      }
    }
    for (node_ptr item : items) {
      const std::string printed = print(item);
      const std::string text = "COMPONENT c INTERFACE " + printed + (node_get_type(item) == TELD_CONTRACT ? "" : ";");
      node_ptr again = parse_component(text);
      ASSERT_NE(again, Nil) << text;
      node_ptr back = normal(car(car(cdr(again))));
      EXPECT_TRUE(same_tree(back, item)) << text << "\n  first: " << tree(item) << "\n  again: " << tree(back);
      ++seen;
    }
  }
  EXPECT_GT(seen, 0);
}

// The model-language constructs the contract language shares print in QCT
// text, read back the same, and print in the model language's text inside
// the scope of writing a model.
TEST_F(TeldRoundTripTest, SharedConstructsPrintInQctTextAndReadBack) {
  const struct {
    const char* text;
    const char* qct;
    const char* model;
  } cases[] = {
      {"G [0, +oo] a", " G [0,+oo] a", " G [0,+oo) a"},
      {"a & G [0, 5] (b | c)", "(a &  G [0,5] (b | c))", "(a &  G [0,5] (b | c))"},
      {"(F [1, +oo] a) & b", "( F [1,+oo] a & b)", "( F [1,+oo) a & b)"},
      {"!(O [2, +oo] (a -> b))", "!( O [2,+oo] (a -> b))", "!( O [2,+oo) (a -> b))"},
      {"H [0, 3] a | b", "( H [0,3] a | b)", "( H [0,3] a | b)"},
      {"a U [1, +oo] b", "((a) U [1,+oo] (b))", "((a) U [1,+oo) (b))"},
      {"a S [0, 4] b", "((a) S [0,4] (b))", "((a) S [0,4] (b))"},
      {"G ((x at next a) > 2)", " G (x at next a) > 2", " G (x @F~ a) > 2"},
      {"F (b at last a)", " F (b at last a)", " F (b @O~ a)"},
      {"G (floor(x) = y)", " G floor(x) = y", " G floor(x) = y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    node_ptr f = parse_formula(c.text);
    ASSERT_NE(f, Nil);
    EXPECT_EQ(print(f), c.qct);
    expect_round_trip(f);
    {
      const TeldModelTextScope model_text(env);
      EXPECT_EQ(print(f), c.model);
    }
    EXPECT_EQ(print(f), c.qct);
  }
}

// The contract package stands its formula printer in front of the
// extension's and gives the range back when it quits.
TEST_F(TeldWalkersTest, FormulaPrinterGivesTheRangeBack) {
  auto* master = MASTER_NODE_WALKER(wff);
  EXPECT_NE(MasterNodeWalker_get_walker(master, TELD_FORMULA_PRINTER_NAME), nullptr);
  // The timed printer stands where the extension's was.
  EXPECT_EQ(MasterNodeWalker_get_walker(master, TIMED_PRINTER_WFF_NAME), nullptr);
  TeldWalkers_unregister(env);
  EXPECT_EQ(MasterNodeWalker_get_walker(master, TELD_FORMULA_PRINTER_NAME), nullptr);
  EXPECT_NE(MasterNodeWalker_get_walker(master, TIMED_PRINTER_WFF_NAME), nullptr);
  node_ptr f = parse_formula("a at next b");
  EXPECT_EQ(print(f), "(a @F~ b)");
  TeldWalkers_register(env);
  EXPECT_EQ(print(f), "(a at next b)");
  // The timed kinds print through the timed printer behind it.
  EXPECT_EQ(print(NodeMgr_find_node(MarvoEnv_get_node_mgr(env), TIME, Nil, Nil)), "time");
  EXPECT_EQ(err_text(), "");
}

// Random formulas over the operators of the contract language.
class RandomFormula {
 public:
  explicit RandomFormula(unsigned seed) : rng_(seed) {}
  std::string make(int depth) {
    static const char* atoms[] = {"a", "b", "m.x", "v[1]", "TRUE", "x < 3", "y = 2"};
    if (depth == 0) return atoms[pick(7)];
    switch (pick(10)) {
      case 0:
        return "!(" + make(depth - 1) + ")";
      case 1:
        return teld_join({"(", make(depth - 1), " & ", make(depth - 1), ")"});
      case 2:
        return teld_join({"(", make(depth - 1), " | ", make(depth - 1), ")"});
      case 3:
        return teld_join({"(", make(depth - 1), " -> ", make(depth - 1), ")"});
      case 4:
        return "G (" + make(depth - 1) + ")";
      case 5:
        return "F (" + make(depth - 1) + ")";
      case 6:
        return teld_join({"(", make(depth - 1), " U ", make(depth - 1), ")"});
      case 7:
        return "X (" + make(depth - 1) + ")";
      case 8:
        return "big_and(for 0 <= i < 3, " + make(depth - 1) + ")";
      default:
        return "next(" + std::string(atoms[pick(4)]) + ")";
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937 rng_;
};

TEST_F(TeldRoundTripTest, RandomFormulasReadBackTheSame) {
  RandomFormula gen(60);
  for (int i = 0; i < 200; ++i) {
    const std::string text = gen.make(1 + i % 4);
    SCOPED_TRACE(text);
    node_ptr f = parse_formula(text);
    if (f != Nil) expect_round_trip(f);
  }
}

}  // namespace
