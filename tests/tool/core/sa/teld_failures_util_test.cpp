// The failure utilities of the contract fault-tree analysis: failure-event
// names, prefixing and normalising, the hierarchical fault tree as text and
// as a model read back, and the gate structure written as tables and XML.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/wff/ExprMgr.h"
#include "teld_test_files.h"
#include "tool/core/sa/TeldFailuresUtil.h"

namespace {

// Builds small fault trees from text and checks what the failure utilities return, print and write
// for them. The fixture's define parses an event and its condition into a table, from which the
// printing functions work downwards from a chosen top event; a name without an entry there ends up
// as a basic fault. Expected results are mostly exact texts, but the random trees are checked
// against an evaluator built alongside their text. Reading the captured output also empties it, so
// several tests read it once just before the call they are checking.
TEST(TeldFailurePortTest, WholeLastNamesOnly) {
  struct Case {
    const char* text;
    bool port;
    int direction;
  };
  // Direction is 1 for FAILURE_O, 2 for FAILURE_I and 0 for no port. The suffix must end the last
  // name, though an index may follow, as in arr-FAILURE_O[3]. In a-FAILURE_Ob-FAILURE_I the first
  // suffix runs on into b and does not count, so the one at the end gives 2.
  const Case cases[] = {
      {"brake-FAILURE_O", true, 1}, {"inst.brake-FAILURE_I", true, 2},
      {"a.b.c-FAILURE_O", true, 1}, {"arr-FAILURE_O[3]", true, 1},
      {"FAILURE_I", true, 2},       {"x-FAILURE_Ox", false, 0},
      {"x-FAILURE_O.y", false, 0},  {"FAILURE_O_extra", false, 0},
      {"brake", false, 0},          {"a-FAILURE_Ob-FAILURE_I", true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TeldFailuresUtil_is_failure_port(nullptr, c.text), c.port) << c.text;
    EXPECT_EQ(TeldFailuresUtil_get_failure_port_direction(nullptr, c.text), c.direction) << c.text;
  }
}

class TeldFailuresTest : public FlatModelTest {
 protected:
  // The pairs and the table go before the base fixture takes down the environment their nodes came
  // from.
  void TearDown() override {
    TearDownResults();
    FlatModelTest::TearDown();
  }
  // Also called in the middle of a test to start a fresh tree. Setting results to null makes the
  // next define create a new table and keeps a second call from freeing the old one again.
  void TearDownResults() {
    for (Pair_ptr p : pairs) Pair_destroy(p);
    pairs.clear();
    if (results != nullptr) free_assoc(results);
    results = nullptr;
  }
  // Parses a name, takes off the parser's outer node and a CONTEXT wrapper if there is one, and
  // normalises the rest. Equal names then give the same node, which the table lookups and the
  // pointer comparisons in the tests depend on. A parse error fails the test and yields Nil.
  node_ptr id(const char* text) {
    node_ptr tree = Nil;
    if (Parser_ReadIdentifierExprFromString(env, text, &tree) != 0 || tree == Nil) {
      ADD_FAILURE() << text;
      return Nil;
    }
    node_ptr e = car(tree);
    if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
    return TeldFailuresUtil_expr_normalize(env, e);
  }
  node_ptr expr(const char* text) {
    node_ptr tree = Nil;
    if (Parser_ReadSimpExprFromString(env, text, &tree) != 0 || tree == Nil) {
      ADD_FAILURE() << text;
      return Nil;
    }
    node_ptr e = car(tree);
    if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
    return TeldFailuresUtil_expr_normalize(env, e);
  }
  std::string print(node_ptr n) {
    // The printed text is allocated for the caller, so it is copied into a string before being
    // freed.
    char* text = sprint_node(printer, n);
    std::string s = text;
    std::free(text);
    return s;
  }
  // Maps the normalised event to a pair whose second half is its condition. The pair is also kept
  // in a vector because freeing the table is not what destroys it.
  void define(const char* event, const char* condition) {
    if (results == nullptr) results = new_assoc();
    pairs.push_back(Pair_create(nullptr, expr(condition)));
    insert_assoc(results, id(event), pairs.back());
  }
  // Sys.c fails when the component a fails or both b and d do; a fails when
  // its own fault f does.
  void two_levels() {
    define("Sys.c-FAILURE_O", "Sys.a.c1-FAILURE_O | (Sys.b.c2-FAILURE_O & Sys.d.c3-FAILURE_O)");
    define("Sys.a.c1-FAILURE_O", "Sys.a.f");
  }
  hash_ptr results = nullptr;
  std::vector<Pair_ptr> pairs;
};

TEST_F(TeldFailuresTest, FailureEventNames) {
  EXPECT_EQ(print(TeldFailuresUtil_variable_add_fault(env, id("brake"), "FAILURE_O")), "brake-FAILURE_O");
  EXPECT_EQ(print(TeldFailuresUtil_variable_add_fault(env, id("inst.brake"), "FAILURE_I")), "inst.brake-FAILURE_I");
  // The suffix joins the name and the index stays last: a.c[2] becomes a.c-FAILURE_O[2].
  EXPECT_EQ(print(TeldFailuresUtil_variable_add_fault(env, id("a.c[2]"), "FAILURE_O")), "a.c-FAILURE_O[2]");
  // The call ends the process, so it runs in a child whose exit status and error text are checked.
  // A conjunction has no single name to extend.
  EXPECT_EXIT(TeldFailuresUtil_variable_add_fault(env, expr("a & b"), "FAILURE_O"), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(TeldFailuresTest, PrefixAndNormalise) {
  node_ptr e = expr("a.x-FAILURE_O | !b");
  // With false the prefix goes in front of the whole name; with true, below, it replaces the first
  // component, so a.x becomes Sys.x.
  EXPECT_EQ(print(TeldFailuresUtil_expr_add_prefix(env, e, id("Sys.c"), false)), "(Sys.c.a.x-FAILURE_O | !Sys.c.b)");
  EXPECT_EQ(print(TeldFailuresUtil_expr_add_prefix(env, expr("a.x-FAILURE_O | !c.b"), id("Sys"), true)),
            "(Sys.x-FAILURE_O | !Sys.b)");
  // With no prefix the very same node comes back, not just an equal one.
  EXPECT_EQ(TeldFailuresUtil_expr_add_prefix(env, e, Nil, false), e);
  EXPECT_EQ(TeldFailuresUtil_expr_normalize(env, e), e);
  std::vector<node_ptr> leaves;
  formula_get_leaves(env, expr("a.x & !b.y & c & TRUE"), true, leaves);
  // The negated b.y and the constant TRUE are not among the leaves.
  EXPECT_EQ(leaves, std::vector<node_ptr>({id("a.x"), id("c")}));
  std::vector<node_ptr> disjuncts;
  get_all_subtrees(env, expr("(a & b) | c | (d | e)"), OR, disjuncts);
  // The nested disjunction is opened up as well, giving (a & b), c, d and e.
  ASSERT_EQ(disjuncts.size(), 4u);
  EXPECT_EQ(print(disjuncts[0]), "(a & b)");
}

TEST_F(TeldFailuresTest, HierarchicalTreeAsTextAndModel) {
  two_levels();
  const std::string prefix = dir + "/Sys.c-FAILURE_O-";
  std::vector<node_ptr> gates;
  ASSERT_EQ(TeldFailuresUtil_print_hft(env, results, prefix.c_str(), id("Sys.c-FAILURE_O"), true, gates), 0);
  // Faults of the top condition are listed before those found further down, so Sys.a.f comes last
  // although its branch is written first.
  EXPECT_EQ(
      out_text(),
      "\n\nIntermediate Event: Sys.c-FAILURE_O := (Sys.a.c1-FAILURE_O | (Sys.b.c2-FAILURE_O & Sys.d.c3-FAILURE_O));\n"
      "Intermediate Event: Sys.a.c1-FAILURE_O := Sys.a.f;\n\n"
      "Basic Fault:        Sys.b.c2-FAILURE_O;\n"
      "Basic Fault:        Sys.d.c3-FAILURE_O;\n"
      "Basic Fault:        Sys.a.f;\n");
  ASSERT_EQ(gates.size(), 2u);
  // The model reads back with each gate a define equal to its condition.
  const std::string model = teld_read_file(prefix + "model.duz");
  ASSERT_EQ(flatten(model + "INVARSPEC Sys.c-FAILURE_O = (Sys.a.f | (Sys.b.c2-FAILURE_O & Sys.d.c3-FAILURE_O))\n"), 0)
      << err_text();
  // Files are never replaced.
  EXPECT_EQ(TeldFailuresUtil_print_hft(env, results, prefix.c_str(), id("Sys.c-FAILURE_O"), true, gates), 1);
  EXPECT_NE(err_text().find("cannot create the file"), std::string::npos);
}

// The cut sets listed against those found by trying every set of basic
// faults on random monotone trees of two levels: a set is minimal when it
// makes the top event happen and no smaller one does.
TEST_F(TeldFailuresTest, MinimalCutSetsAreThoseOfEverySetOfFaults) {
  // The fixed seed gives the same trees on every run, so a failing round can be repeated.
  std::mt19937 random(310);
  constexpr int kFaults = 5;
  const std::vector<std::string> events = {"Sys.c-FAILURE_O", "Sys.e1-FAILURE_O", "Sys.e2-FAILURE_O"};
  auto fault = [](int k) { return "Sys.b" + std::to_string(k) + "-FAILURE_O"; };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TearDownResults();
    // Event i is defined over the faults and the events after it.
    std::map<std::string, std::function<bool(unsigned)>> value;
    std::vector<std::string> texts(events.size());
    // An event refers only to events with a higher index, so no definition can be circular.
    for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i) {
      // Each call returns a formula twice, as text for the utilities and as a function of a bit
      // set of faults, both from the same random draws so that they cannot disagree.
      std::function<std::pair<std::string, std::function<bool(unsigned)>>(int)> formula = [&](int depth) {
        // Picks 0 to 2 give a leaf, 3 gives TRUE, 4 a conjunction and 5 a disjunction. Below depth
        // 2 only leaves remain, which bounds the recursion.
        const int pick = static_cast<int>(random() % (depth > 2 ? 3 : 6));
        if (pick < 3) {
          // For event 0 there are 5 + 3 - 0 - 1 = 7 choices: 0 to 4 are faults, 5 is events[1] and
          // 6 is events[2]. The last event can draw only faults.
          const int leaf = static_cast<int>(random() % (kFaults + events.size() - i - 1));
          if (leaf < kFaults) {
            return std::make_pair(fault(leaf),
                                  std::function<bool(unsigned)>([leaf](unsigned s) { return ((s >> leaf) & 1) != 0; }));
          }
          const std::string e = events[i + 1 + leaf - kFaults];
          return std::make_pair(e, std::function<bool(unsigned)>([&value, e](unsigned s) { return value.at(e)(s); }));
        }
        // At depth 0 a pick of 3 falls through and becomes a disjunction, so no event is defined
        // as just TRUE.
        if (pick == 3 && depth > 0)
          return std::make_pair(std::string("TRUE"), std::function<bool(unsigned)>([](unsigned) { return true; }));
        auto [l, lv] = formula(depth + 1);
        auto [r, rv] = formula(depth + 1);
        const bool conj = pick == 4;
        return std::make_pair(
            "(" + l + (conj ? " & " : " | ") + r + ")",
            std::function<bool(unsigned)>(
                // Init-captures: clang 14 captures no structured binding.
                [conj, lv = lv, rv = rv](unsigned s) { return conj ? lv(s) && rv(s) : lv(s) || rv(s); }));
      };
      auto [text, eval] = formula(0);
      texts[i] = text;
      value[events[i]] = eval;
    }
    for (std::size_t i = 0; i < events.size(); ++i) define(events[i].c_str(), texts[i].c_str());
    std::set<std::string> expected;
    for (unsigned s = 0; s < (1u << kFaults); ++s) {
      bool minimal = value.at(events[0])(s);
      // Taking out one fault at a time is enough because the formulas have no negation: if some
      // smaller set worked, so would every set between it and s, including one that lacks a single
      // fault.
      for (int k = 0; minimal && k < kFaults; ++k)
        minimal = ((s >> k) & 1) == 0 || !value.at(events[0])(s & ~(1u << k));
      if (!minimal) continue;
      std::string set = "{";
      for (int k = 0; k < kFaults; ++k) {
        if (((s >> k) & 1) != 0) set += (set.size() > 1 ? ", " : "") + fault(k);
      }
      expected.insert(set + "}");
    }
    out_text();
    TeldFailuresUtil_print_cut_sets(env, results, id(events[0].c_str()));
    std::set<std::string> listed;
    std::istringstream lines(out_text());
    for (std::string line; std::getline(lines, line);) {
      // Only the indented set lines are kept, without their indent. A top that cannot happen
      // prints none, which matches an empty expected set.
      if (line.rfind("  {", 0) == 0) listed.insert(line.substr(2));
    }
    EXPECT_EQ(listed, expected) << texts[0] << " / " << texts[1] << " / " << texts[2];
  }
}

// A disjunction of one pair per two faults (a 2-of-n voter, as the fault
// trees of counting voters print it), with repeats and a pair that holds a
// single fault of the chain: listed up to the limit of 1000 sets, and past
// it only said to be more.
TEST_F(TeldFailuresTest, CutSetsOfALongChainOfDisjunctions) {
  // 45 faults give 45 * 44 / 2 = 990 pairs, just under the limit, and 46 give 1035, just over it.
  for (const auto& [faults, listed] : {std::pair{45, true}, std::pair{46, false}}) {
    SCOPED_TRACE(faults);
    TearDownResults();
    auto fault = [](int k) { return "Sys.w" + std::to_string(k) + ".d-FAILURE_O"; };
    // This pair contains the lone fault, which is a cut set by itself once the chain is closed
    // below, so the pair must drop out as not minimal.
    std::string chain = "(" + fault(0) + " & Sys.lone-FAILURE_O)";
    for (int i = faults - 1; i >= 0; --i) {
      for (int j = i - 1; j >= 0; --j) chain = "(" + chain + " | (" + fault(i) + " & " + fault(j) + "))";
    }
    chain = "((" + chain + " | (" + fault(1) + " & " + fault(0) + ")) | Sys.lone-FAILURE_O)";
    define("Sys.c-FAILURE_O", chain.c_str());
    out_text();
    TeldFailuresUtil_print_cut_sets(env, results, id("Sys.c-FAILURE_O"));
    const std::string text = out_text();
    // 45 faults make 990 pairs, and the lone fault one set more.
    if (listed) {
      // The search for the line end starts at 1 to step over the newline that opens the text.
      EXPECT_EQ(text.substr(0, text.find('\n', 1) + 1), "\nMinimal cut sets of Sys.c-FAILURE_O (991):\n");
      EXPECT_NE(text.find("\n  {Sys.lone-FAILURE_O}\n"), std::string::npos);
      // The chain writes w44 before w1, but the set is listed with w1 first.
      EXPECT_NE(text.find("\n  {Sys.w1.d-FAILURE_O, Sys.w44.d-FAILURE_O}\n"), std::string::npos);
      EXPECT_EQ(text.find("Sys.lone-FAILURE_O, "), std::string::npos);
    } else {
      EXPECT_EQ(text, "\nMinimal cut sets of Sys.c-FAILURE_O: more than 1000, not listed.\n");
    }
  }
}

TEST_F(TeldFailuresTest, CutSetsOfATopThatNeverOrAlwaysHappens) {
  // The TRUE input failure makes the top happen with no fault at all, so its one minimal set is
  // empty and the report names the component whose environment is to blame.
  define("Sys.c-FAILURE_O", "Sys.a-FAILURE_O | Sys.m.d-FAILURE_I");
  define("Sys.a-FAILURE_O", "FALSE");
  define("Sys.m.d-FAILURE_I", "TRUE");
  define("Sys.n-FAILURE_O", "FALSE");
  TeldFailuresUtil_print_cut_sets(env, results, id("Sys.c-FAILURE_O"));
  EXPECT_EQ(out_text(),
            "\nMinimal cut sets of Sys.c-FAILURE_O (1):\n  {}\n"
            "The environment of Sys.m.d breaks its assumption with no fault: Sys.m.d-FAILURE_I := TRUE.\n");
  TeldFailuresUtil_print_cut_sets(env, results, id("Sys.n-FAILURE_O"));
  EXPECT_EQ(out_text(), "\nMinimal cut sets of Sys.n-FAILURE_O: none, no combination of faults makes it happen.\n");
}

TEST_F(TeldFailuresTest, TopWithoutDefinitionIsABasicFault) {
  two_levels();
  std::vector<node_ptr> gates;
  ASSERT_EQ(TeldFailuresUtil_print_hft(env, results, "", id("Sys.x-FAILURE_O"), false, gates), 0);
  // The two defined events are not reachable from this top, so they do not appear and no gate is
  // collected.
  EXPECT_EQ(out_text(), "\n\n\nBasic Fault:        Sys.x-FAILURE_O;\n");
  EXPECT_TRUE(gates.empty());
}

TEST_F(TeldFailuresTest, DefinitionsThatReferToEachOtherEnd) {
  define("Sys.c-FAILURE_O", "Sys.a-FAILURE_O | Sys.f");
  define("Sys.a-FAILURE_O", "Sys.c-FAILURE_O");
  std::vector<node_ptr> gates;
  ASSERT_EQ(TeldFailuresUtil_print_hft(env, results, "", id("Sys.c-FAILURE_O"), false, gates), 0);
  // Each event becomes a gate once; meeting Sys.c-FAILURE_O again below Sys.a-FAILURE_O must not
  // expand it a second time.
  EXPECT_EQ(gates.size(), 2u);
}

TEST_F(TeldFailuresTest, GateStructureAsTablesAndXml) {
  two_levels();
  const std::string prefix = dir + "/Sys.c-FAILURE_O-";
  std::vector<node_ptr> gates;
  // With a null XML path, all three files are named from the prefix.
  ASSERT_EQ(TeldFailuresUtil_print_hft_ftplus(env, results, prefix.c_str(), id("Sys.c-FAILURE_O"), gates, nullptr), 0)
      << err_text();
  EXPECT_NE(out_text().find("FT+ generated: Sys.c-FAILURE_O\n"), std::string::npos);
  for (const char* file : {"gates.txt", "events.txt", "ft.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix + file)) << file;
  }
  const std::string gates_text = teld_read_file(prefix + "gates.txt");
  EXPECT_NE(gates_text.find("G1"), std::string::npos) << gates_text;
  const std::string xml = teld_read_file(prefix + "ft.xml");
  EXPECT_NE(xml.find("Sys.a.f"), std::string::npos);
  const std::string cmd = "xmllint --noout '" + prefix + "ft.xml'";
  // Zero needs xmllint to be installed as well as the file to be well-formed, since a command that
  // cannot be run also gives a nonzero status.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(TeldFailuresTest, GateStructureOfAnUndefinedTop) {
  std::vector<node_ptr> gates;
  // An unrelated definition, so the table exists while the top event is missing from it.
  define("Sys.a-FAILURE_O", "Sys.f");
  const std::string xml = dir + "/tree.xml";
  ASSERT_EQ(
      TeldFailuresUtil_print_hft_ftplus(env, results, (dir + "/p-").c_str(), id("Sys.x-FAILURE_O"), gates, xml.c_str()),
      0);
  // The top event is a basic fault, as the report lists it: the tree's
  // one event is the top event itself, never the constant false.
  EXPECT_EQ(out_text().find("not found"), std::string::npos) << out_text();
  EXPECT_EQ(teld_read_file(xml),
            "<fault-tree>\n"
            "    <gate type=\"OR\" name=\"G1\" description=\"Sys.x-FAILURE_O\" page=\"Off\">\n"
            "      <event name=\"E2\" description=\"Sys.x-FAILURE_O\"/>\n"
            "    </gate>\n"
            "</fault-tree>\n");
  // Giving an explicit XML path leaves the gate table under the prefix unwritten.
  EXPECT_FALSE(std::filesystem::exists(dir + "/p-gates.txt"));
}

}  // namespace
