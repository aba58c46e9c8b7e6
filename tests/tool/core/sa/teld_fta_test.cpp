// The fault-tree analysis of contract refinements against the refinement
// check: on generated two-level architectures, the minimal cut sets of the
// system contract's output failure, under -a bdd and -a bmc, are the
// minimal sets of failures for which the BDD refinement check fails once
// the failed guarantees (and the failed environment's assumption) are
// dropped. Deeper trees are read as printed and their cut sets found by
// trying every set of their basic faults; the fault modes of a leaf are
// checked against hand-written faulty models under the implementation
// check.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "teld_test_tmpdir.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdFaultTree.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teld_shell_fixture.h"

namespace {

using CutSet = std::set<std::string>;
using CutSets = std::set<CutSet>;

struct Stage {
  std::string assume;
  std::string guarantee;
};

// A system over input x and output y refined by a chain of stages
// (i -> o), the first reading x and the last driving y.
struct Architecture {
  std::string assume;
  std::string guarantee;
  std::vector<Stage> stages;
};

const char* const kStageAssumptions[] = {"TRUE", "G i", "G F i", "G (i -> X !i)"};
const char* const kStageGuarantees[] = {"G (i -> X o)", "G (i -> o)", "G (o -> i)", "G o", "G (!i -> !o)"};
const char* const kSystemAssumptions[] = {"TRUE", "G x", "G F x", "G (x -> X !x)"};
const char* const kSystemGuarantees[] = {"G (x -> X X y)", "G (x -> F y)", "G (y -> x)", "G y", "G (x -> y)"};

// The failures of the system contract's refinement: its environment's,
// then each stage's output failure.
std::vector<std::string> events(const Architecture& a) {
  std::vector<std::string> names{"c-FAILURE_I"};
  for (std::size_t k = 0; k < a.stages.size(); ++k) names.push_back("s" + std::to_string(k) + ".d-FAILURE_O");
  return names;
}

// A refined component of the architecture with the failures of mask: its
// assumption dropped for bit 0, a stage's guarantee for bit k + 1.
std::string component(const Architecture& a, const std::string& name, unsigned mask) {
  std::ostringstream s;
  s << "COMPONENT " << name << " system\nINTERFACE\n"
    << "  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
    << "  CONTRACT c\n    assume : " << ((mask & 1u) != 0 ? "TRUE" : a.assume) << ";\n    guarantee : " << a.guarantee
    << ";\nREFINEMENT\n";
  for (std::size_t k = 0; k < a.stages.size(); ++k) {
    const bool failed = (mask >> (k + 1) & 1u) != 0;
    s << "  SUB s" << k << " : St" << k << (failed ? "F" : "") << ";\n";
  }
  s << "  CONNECTION s0.i := x;\n";
  for (std::size_t k = 1; k < a.stages.size(); ++k) {
    s << "  CONNECTION s" << k << ".i := s" << k - 1 << ".o;\n";
  }
  s << "  CONNECTION y := s" << a.stages.size() - 1 << ".o;\n  CONTRACT c REFINEDBY ";
  for (std::size_t k = 0; k < a.stages.size(); ++k) s << (k == 0 ? "" : ", ") << "s" << k << ".d";
  s << ";\n\n";
  return s.str();
}

std::string stage_type(const std::string& name, const Stage& st, bool failed) {
  return "COMPONENT " + name + "\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n" +
         "  CONTRACT d\n    assume : " + st.assume + ";\n    guarantee : " + (failed ? "TRUE" : st.guarantee) + ";\n\n";
}

// The system with the failures of mask, and both kinds of stages.
std::string specification(const Architecture& a, unsigned mask = 0) {
  std::string text = component(a, "System", mask);
  for (std::size_t k = 0; k < a.stages.size(); ++k) {
    text += stage_type("St" + std::to_string(k), a.stages[k], false);
    text += stage_type("St" + std::to_string(k) + "F", a.stages[k], true);
  }
  return text;
}

CutSets minimal(const CutSets& sets) {
  CutSets out;
  for (const CutSet& s : sets) {
    bool smaller = false;
    for (const CutSet& t : sets) {
      smaller = smaller || (t != s && std::includes(s.begin(), s.end(), t.begin(), t.end()));
    }
    if (!smaller) out.insert(s);
  }
  return out;
}

// The cut sets of the top event's definition in the printed tree: a
// disjunction of conjunctions of failure events, TRUE or FALSE.
CutSets printed_cut_sets(const std::string& report, bool* found) {
  const std::string head = "Intermediate Event: System.c-FAILURE_O := ";
  const std::size_t at = report.find(head);
  *found = at != std::string::npos;
  CutSets sets;
  if (!*found) {
    // No definition: the refinement fails whatever the faults.
    if (report.find("Basic Fault:        System.c-FAILURE_O;") != std::string::npos) sets.insert({});
    *found = !sets.empty();
    return sets;
  }
  std::string def = report.substr(at + head.size(), report.find(";\n", at) - at - head.size());
  std::string flat;
  for (char ch : def) {
    if (ch != '(' && ch != ')' && ch != ' ') flat += ch;
  }
  if (flat == "FALSE") return sets;
  std::stringstream disjuncts(flat);
  std::string term;
  while (std::getline(disjuncts, term, '|')) {
    CutSet set;
    std::stringstream literals(term);
    std::string lit;
    while (std::getline(literals, lit, '&')) {
      if (lit == "TRUE") continue;
      set.insert(lit.starts_with("System.") ? lit.substr(7) : lit);
    }
    sets.insert(set);
  }
  return minimal(sets);
}

std::string show(const CutSets& sets) {
  std::string s = "{";
  for (const CutSet& c : sets) {
    s += " {";
    for (const std::string& e : c) s += " " + e;
    s += " }";
  }
  return s + " }";
}

// The printed hierarchical trees of a report, one per system contract: the
// definitions of the intermediate events and the basic faults.
struct PrintedTree {
  std::map<std::string, std::string> defs;
  std::vector<std::string> basic;
};

std::map<std::string, PrintedTree> printed_trees(const std::string& report) {
  std::map<std::string, PrintedTree> trees;
  std::stringstream lines(report);
  std::string line;
  PrintedTree* tree = nullptr;
  const std::string results = "RESULTS FOR CONTRACT: ";
  const std::string event = "Intermediate Event: ";
  const std::string basic = "Basic Fault:        ";
  while (std::getline(lines, line)) {
    if (line.starts_with(results)) tree = &trees[line.substr(results.size())];
    if (tree == nullptr || !line.ends_with(";")) continue;
    if (line.starts_with(event)) {
      const std::size_t eq = line.find(" := ");
      tree->defs[line.substr(event.size(), eq - event.size())] = line.substr(eq + 4, line.size() - eq - 5);
    } else if (line.starts_with(basic)) {
      tree->basic.push_back(line.substr(basic.size(), line.size() - basic.size() - 1));
    }
  }
  return trees;
}

// The value of a printed condition (names, TRUE, FALSE, !, &, |,
// parentheses) where the names in `on` hold and value gives the others.
class Evaluator {
 public:
  Evaluator(const std::string& text, std::function<bool(const std::string&)> value) : s_(text), value_(value) {}
  bool run() {
    const bool v = disjunction();
    EXPECT_EQ(at_, s_.size()) << "unread: " << s_.substr(at_);
    return v;
  }

 private:
  void blanks() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }
  bool disjunction() {
    bool v = conjunction();
    for (blanks(); at_ < s_.size() && s_[at_] == '|'; blanks()) {
      ++at_;
      v = conjunction() || v;
    }
    return v;
  }
  bool conjunction() {
    bool v = unary();
    for (blanks(); at_ < s_.size() && s_[at_] == '&'; blanks()) {
      ++at_;
      v = unary() && v;
    }
    return v;
  }
  bool unary() {
    blanks();
    if (s_[at_] == '!') {
      ++at_;
      return !unary();
    }
    if (s_[at_] == '(') {
      ++at_;
      const bool v = disjunction();
      blanks();
      EXPECT_EQ(s_[at_], ')') << s_;
      ++at_;
      return v;
    }
    const std::size_t start = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) != 0 ||
                               std::string_view("._-#").find(s_[at_]) != std::string_view::npos)) {
      ++at_;
    }
    const std::string name = s_.substr(start, at_ - start);
    EXPECT_FALSE(name.empty()) << s_ << " at " << start;
    if (name == "TRUE") return true;
    if (name == "FALSE") return false;
    return value_(name);
  }
  std::string s_;
  std::function<bool(const std::string&)> value_;
  std::size_t at_ = 0;
};

// Drops the system's name in front of each name.
std::string local(const std::string& name) { return name.starts_with("System.") ? name.substr(7) : name; }

// The minimal cut sets of a condition over the given names by trying every
// set of them, each name resolved through defs when it has a definition.
CutSets cut_sets_by_trial(const std::string& condition, const std::vector<std::string>& names,
                          const std::map<std::string, std::string>& defs = {}) {
  CutSets sets;
  for (unsigned mask = 0; mask < (1u << names.size()); ++mask) {
    std::function<bool(const std::string&)> value = [&](const std::string& n) -> bool {
      auto def = defs.find(n);
      if (def != defs.end()) return Evaluator(def->second, value).run();
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] == n) return (mask >> k & 1u) != 0;
      }
      ADD_FAILURE() << "name without value: " << n;
      return false;
    };
    if (!Evaluator(condition, value).run()) continue;
    CutSet set;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if ((mask >> k & 1u) != 0) set.insert(local(names[k]));
    }
    sets.insert(set);
  }
  return minimal(sets);
}

// The names of a printed condition, once each.
std::vector<std::string> names_of(const std::string& condition) {
  std::vector<std::string> names;
  std::string word;
  for (char ch : condition + " ") {
    if (std::isalnum(static_cast<unsigned char>(ch)) != 0 ||
        std::string_view("._-#").find(ch) != std::string_view::npos) {
      word += ch;
      continue;
    }
    if (!word.empty() && word != "TRUE" && word != "FALSE" &&
        std::find(names.begin(), names.end(), word) == names.end()) {
      names.push_back(word);
    }
    word.clear();
  }
  return names;
}

class TeldFaultTreeTest : public TeldShellTest {
 protected:
  TeldTempDir tmp{"teld_fta"};
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp.made());
  }
  // Reads the specification in a fresh command state.
  void load(const std::string& name, const std::string& text) {
    const std::string file = tmp.file(name);
    std::ofstream(file) << text;
    TeldPkg_state_env_quit(w.env);
    TeldPkg_state_env_init(w.env);
    ASSERT_EQ(run({"go_teld", "-i", file.c_str()}, teld_cmd_go_teld), 0) << w.errors();
  }
  void remove_outputs() {
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
      if (entry.path().filename().string().starts_with("System.c-FAILURE_O-")) std::filesystem::remove(entry.path());
    }
  }
  // The failure sets of the system's refinement for which the BDD check of
  // the implementation obligation fails.
  CutSets brute_cut_sets(const Architecture& a) {
    const std::vector<std::string> names = events(a);
    CutSets failing;
    for (unsigned mask = 0; mask < (1u << names.size()); ++mask) {
      load("failed.qct", specification(a, mask));
      output();
      EXPECT_EQ(run({"teld_check_refinement", "-a", "bdd"}, Teld_Cmd_teld_check_refinement), 0) << w.errors();
      const std::string report = output();
      const bool ok = report.find("Checking the correct implementation of \"c\"... [OK]") != std::string::npos;
      EXPECT_TRUE(ok || report.find("Checking the correct implementation of \"c\"... [NOT OK") != std::string::npos)
          << report;
      if (ok) continue;
      CutSet set;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if ((mask >> k & 1u) != 0) set.insert(names[k]);
      }
      failing.insert(set);
    }
    return minimal(failing);
  }
};

TEST_F(TeldFaultTreeTest, CutSetsAreThoseOfTheBddRefinementCheck) {
  std::mt19937 rng(260);
  auto pick = [&](const auto& pool) { return std::string(pool[rng() % std::size(pool)]); };
  int with_faults = 0;
  for (int round = 0; round < 10; ++round) {
    Architecture a{pick(kSystemAssumptions), pick(kSystemGuarantees), {}};
    const int n = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < n; ++k) a.stages.push_back({pick(kStageAssumptions), pick(kStageGuarantees)});
    // The first rounds: the two-step chain, whose stages each break it,
    // and a chain that the environment covers as long as it holds.
    if (round == 0) a = {"TRUE", "G (x -> X X y)", {{"TRUE", "G (i -> X o)"}, {"TRUE", "G (i -> X o)"}}};
    if (round == 1) a = {"G x", "G (y -> x)", {{"TRUE", "G (o -> i)"}, {"TRUE", "G (o -> i)"}}};
    const CutSets expected = brute_cut_sets(a);
    load("sys.qct", specification(a));
    if (round == 0) {
      EXPECT_EQ(expected, (CutSets{{"s0.d-FAILURE_O"}, {"s1.d-FAILURE_O"}}));
    }
    if (round == 1) {
      EXPECT_EQ(expected, (CutSets{{"c-FAILURE_I", "s0.d-FAILURE_O"}, {"c-FAILURE_I", "s1.d-FAILURE_O"}}));
    }
    std::map<std::string, std::string> tables[2];
    for (const char* engine : {"bdd", "bmc"}) {
      remove_outputs();
      output();
      ASSERT_EQ(run({"teld_compute_fault_tree", "-a", engine, "-k", "6"}, Teld_Cmd_teld_compute_fault_tree), 0)
          << w.errors();
      const std::string report = output();
      bool found = false;
      const CutSets got = printed_cut_sets(report, &found);
      EXPECT_TRUE(found) << report;
      EXPECT_EQ(got, expected) << engine << "\n"
                               << specification(a) << "\nexpected " << show(expected) << "\ngot " << show(got) << "\n"
                               << report;
      // The files of the tree: the model, the tables, and an XML fault tree
      // that the XML tools read.
      const std::string prefix = tmp.file("System.c-FAILURE_O-");
      for (const char* suffix : {"model.duz", "gates.txt", "events.txt", "ft.xml"}) {
        std::ifstream in(prefix + suffix);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << prefix + suffix;
        tables[std::string(engine) == "bdd" ? 0 : 1][suffix] = text.str();
      }
      EXPECT_EQ(std::system(("xmllint --noout " + prefix + "ft.xml").c_str()), 0);
    }
    EXPECT_EQ(tables[0], tables[1]) << specification(a);
    if (!expected.empty() && !expected.contains(CutSet{})) ++with_faults;
  }
  // The generated cases are no trivial ones only.
  EXPECT_GE(with_faults, 4);
}

// Two contracts of the system refined by the same stage contract: the
// stage's environment obligation differs between them (only the second
// assumes what the stage needs), so the second may not reuse the first's
// condition.
TEST_F(TeldFaultTreeTest, SharedSubcontractGetsTheEnvironmentOfEachContract) {
  load("shared.qct",
       "COMPONENT System system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n"
       "  CONTRACT loose\n    assume : TRUE;\n    guarantee : G (req -> X ack);\n"
       "  CONTRACT strict\n    assume : F req;\n    guarantee : G (req -> X ack);\n"
       "REFINEMENT\n  SUB s : Stage;\n  CONNECTION s.i := req;\n  CONNECTION ack := s.o;\n"
       "  CONTRACT loose REFINEDBY s.d;\n  CONTRACT strict REFINEDBY s.d;\n\n"
       "COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
       "  CONTRACT d\n    assume : F i;\n    guarantee : G (i -> X o);\n");
  OptsHandler_set_option_value(w.opts, "verbose_level", "1");
  for (const char* engine : {"bdd", "bmc"}) {
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
      if (entry.path().filename().string().starts_with("System.")) std::filesystem::remove(entry.path());
    }
    output();
    ASSERT_EQ(run({"teld_compute_fault_tree", "-a", engine}, Teld_Cmd_teld_compute_fault_tree), 0) << w.errors();
    const std::string report = output();
    const std::size_t strict = report.find("Checking \"CONTRACT strict REFINEDBY s.d;\"");
    ASSERT_NE(strict, std::string::npos) << report;
    const std::string first = report.substr(0, strict);
    const std::string second = report.substr(strict);
    EXPECT_NE(first.find("Result: System.s.d-FAILURE_I := TRUE\n"), std::string::npos) << engine << "\n" << report;
    EXPECT_NE(second.find("Result: System.s.d-FAILURE_I := System.strict-FAILURE_I\n"), std::string::npos)
        << engine << "\n"
        << report;
  }
  OptsHandler_set_option_value(w.opts, "verbose_level", "0");
}

// ---- Deeper trees and leaves ----------------------------------------------------------

// Two contracts of the middle component are refined by one stage contract
// and both define its environment event, each with its own condition: the
// tree of a system contract reads the conditions of the middle contracts it
// reaches (c1 and c2 one each, c3 both, where the stage's environment must
// keep both assumptions).
const char* kFourLevels =
    "COMPONENT System system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n"
    "  CONTRACT c1\n    assume : G req;\n    guarantee : G ack;\n"
    "  CONTRACT c2\n    assume : TRUE;\n    guarantee : G ack;\n"
    "  CONTRACT c3\n    assume : G req;\n    guarantee : G ack;\n"
    "REFINEMENT\n  SUB m : Mid;\n  CONNECTION m.x := req;\n  CONNECTION ack := m.y;\n"
    "  CONTRACT c1 REFINEDBY m.d1;\n  CONTRACT c2 REFINEDBY m.d2;\n  CONTRACT c3 REFINEDBY m.d1, m.d2;\n\n"
    "COMPONENT Mid\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
    "  CONTRACT d1\n    assume : G x;\n    guarantee : G y;\n"
    "  CONTRACT d2\n    assume : TRUE;\n    guarantee : G y;\n"
    "REFINEMENT\n  SUB s : Stage;\n  CONNECTION s.i := x;\n  CONNECTION y := s.o;\n"
    "  CONTRACT d1 REFINEDBY s.e;\n  CONTRACT d2 REFINEDBY s.e;\n\n"
    "COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
    "  CONTRACT e\n    assume : G i;\n    guarantee : G o;\n"
    "REFINEMENT\n  SUB t : Leaf;\n  CONNECTION t.a := i;\n  CONNECTION o := t.b;\n  CONTRACT e REFINEDBY t.f;\n\n"
    "COMPONENT Leaf\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n"
    "  CONTRACT f\n    assume : G a;\n    guarantee : G b;\n";

// Each tree's cut sets, tried over its basic faults, are the minimal sets
// of failures (the system contract's environment, the leaf's guarantee)
// for which the BDD check of the system contract refined by the leaf alone
// fails.
TEST_F(TeldFaultTreeTest, SubcontractSharedOneLevelDownGetsTheEnvironmentOfItsTree) {
  const std::map<std::string, std::string> assumptions = {{"c1", "G req"}, {"c2", "TRUE"}, {"c3", "G req"}};
  std::map<std::string, CutSets> expected;
  for (const auto& [c, assume] : assumptions) {
    const std::vector<std::string> names = {c + "-FAILURE_I", "m.s.t.f-FAILURE_O"};
    CutSets failing;
    for (unsigned mask = 0; mask < 4; ++mask) {
      load("flat.qct",
           "COMPONENT System system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n"
           "  CONTRACT " +
               c + "\n    assume : " + ((mask & 1u) != 0 ? "TRUE" : assume) +
               ";\n    guarantee : G ack;\n"
               "REFINEMENT\n  SUB t : Leaf;\n  CONNECTION t.a := req;\n  CONNECTION ack := t.b;\n"
               "  CONTRACT " +
               c +
               " REFINEDBY t.f;\n\n"
               "COMPONENT Leaf\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n"
               "  CONTRACT f\n    assume : G a;\n    guarantee : " +
               ((mask & 2u) != 0 ? "TRUE" : "G b") + ";\n");
      output();
      ASSERT_EQ(run({"teld_check_refinement", "-a", "bdd"}, Teld_Cmd_teld_check_refinement), 0) << w.errors();
      const std::string report = output();
      if (report.find("Checking the correct implementation of \"" + c + "\"... [OK]") != std::string::npos) continue;
      CutSet set;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if ((mask >> k & 1u) != 0) set.insert(names[k]);
      }
      failing.insert(set);
    }
    expected[c] = minimal(failing);
  }
  EXPECT_EQ(expected["c1"], (CutSets{{"c1-FAILURE_I"}, {"m.s.t.f-FAILURE_O"}}));
  EXPECT_EQ(expected["c2"], (CutSets{{}}));

  for (const char* engine : {"bdd", "bmc"}) {
    load("four.qct", kFourLevels);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
      if (entry.path().filename().string().starts_with("System.")) std::filesystem::remove(entry.path());
    }
    output();
    ASSERT_EQ(run({"teld_compute_fault_tree", "-a", engine}, Teld_Cmd_teld_compute_fault_tree), 0) << w.errors();
    const std::string report = output();
    const std::map<std::string, PrintedTree> trees = printed_trees(report);
    for (const auto& [c, assume] : assumptions) {
      const std::string top = "System." + c + "-FAILURE_O";
      ASSERT_TRUE(trees.contains(top)) << report;
      const PrintedTree& t = trees.at(top);
      const CutSets got =
          t.defs.contains(top) ? cut_sets_by_trial(t.defs.at(top), t.basic, t.defs) : CutSets{{local(top)}};
      EXPECT_EQ(got, expected[c]) << engine << " " << c << "\nexpected " << show(expected[c]) << "\ngot " << show(got)
                                  << "\n"
                                  << report;
    }
  }
}

// A refinement that fails whatever the faults (the guarantee FALSE): the
// top event happens with no failure, TRUE in the tree, where a basic fault
// would claim that it needs one.
TEST_F(TeldFaultTreeTest, RefinementFailingWhateverTheFaultsIsTrue) {
  load("false.qct",
       "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
       "  CONTRACT c\n    assume : TRUE;\n    guarantee : FALSE;\n"
       "REFINEMENT\n  SUB s : Stage;\n  CONNECTION s.i := x;\n  CONNECTION y := s.o;\n  CONTRACT c REFINEDBY s.d;\n\n"
       "COMPONENT Stage\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
       "  CONTRACT d\n    assume : TRUE;\n    guarantee : TRUE;\n");
  output();
  ASSERT_EQ(run({"teld_compute_fault_tree", "-a", "bdd"}, Teld_Cmd_teld_compute_fault_tree), 0) << w.errors();
  const std::string report = output();
  const PrintedTree t = printed_trees(report)["System.c-FAILURE_O"];
  EXPECT_EQ(t.defs, (std::map<std::string, std::string>{{"System.c-FAILURE_O", "TRUE"}})) << report;
  EXPECT_TRUE(t.basic.empty()) << report;
}

// A leaf implemented by a model of two fault modes that wait for no event:
// its output stuck at FALSE, or at TRUE, for good once entered.
const char* kStuckLeafModel =
    "MODULE Stage(i)\nVAR o : boolean;\nASSIGN init(o) := FALSE; next(o) := i;\n"
    "MODULE main\nIVAR i : boolean;\nVAR s : Stage(i);\nDEFINE o := s.o;\n";

std::string stuck_mode(const std::string& name, const char* value) {
  return "<fault_mode name=\"" + name +
         "\" probability=\"0.01\"><effects_model name=\"E\"><values><output binds=\"o\" type=\"\" reads=\"nom\" "
         "writes=\"flt\"/></values><effect><entering>next(flt) = " +
         value + "</entering><during>next(flt) = " + value +
         "</during></effect></effects_model><local_dynamics_model name=\"L\"><transitions><transition "
         "from=\"nominal\" to=\"fault\"/></transitions></local_dynamics_model></fault_mode>";
}

// The leaf's contracts: d1 broken by the output stuck at FALSE, d3 by the
// output stuck at TRUE; d2 holds of the nominal model only under its
// assumption, and the output stuck at FALSE breaks it there.
const char* kStuckLeafSpec =
    "COMPONENT System system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n"
    "  CONTRACT c\n    assume : TRUE;\n    guarantee : TRUE;\n"
    "REFINEMENT\n  SUB l : Leaf;\n  CONNECTION l.i := req;\n  CONNECTION ack := l.o;\n"
    "  CONTRACT c REFINEDBY l.d1, l.d2, l.d3;\n\n"
    "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
    "  CONTRACT d1\n    assume : TRUE;\n    guarantee : G (i -> X o);\n"
    "  CONTRACT d2\n    assume : G i;\n    guarantee : G X o;\n"
    "  CONTRACT d3\n    assume : TRUE;\n    guarantee : G (!i -> X !o);\n";

// Each may happen or not, and a contract fails where its guarantee fails
// under its assumption: the leaf's conditions, tried over the fault modes,
// are the minimal sets of modes for which the implementation check of a
// hand-written model, where just those modes can happen, fails.
TEST_F(TeldFaultTreeTest, LeafFaultModesAgainstHandWrittenFaultyModels) {
  const char* const modes[] = {"stuck0", "stuck1"};
  std::map<std::string, CutSets> expected;
  std::map<std::string, CutSets> failing;
  for (unsigned mask = 0; mask < 4; ++mask) {
    std::string next = "N";
    for (int k = 0; k < 2; ++k) next += (mask >> k & 1u) != 0 ? std::string(", S") + std::to_string(k) : "";
    const std::string model = tmp.file("faulty" + std::to_string(mask) + ".duz");
    std::ofstream(model) << "MODULE Leaf(i)\nVAR r : boolean; m : {N, S0, S1};\n"
                            "ASSIGN init(r) := FALSE; next(r) := i; init(m) := N;\n"
                            "  next(m) := case m = N : {"
                         << next
                         << "}; TRUE : m; esac;\n"
                            "DEFINE o := case m = S0 : FALSE; m = S1 : TRUE; TRUE : r; esac;\n"
                            "MODULE main\nVAR i : boolean; Leaf : Leaf(i);\nDEFINE o := Leaf.o;\n";
    load("leaf.qct", kStuckLeafSpec);
    output();
    ASSERT_EQ(run({"teld_check_implementation", "-I", model.c_str(), "-c", "Leaf", "-a", "bdd"},
                  teld_cmd_teld_check_implementation),
              0)
        << w.errors();
    const std::string report = output();
    for (const char* d : {"d1", "d2", "d3"}) {
      const std::string head = std::string("Checking implementation of contract Leaf.") + d + " ... ";
      const std::size_t at = report.find(head);
      ASSERT_NE(at, std::string::npos) << report;
      if (report.compare(report.find('[', at), 4, "[OK]") == 0) continue;
      CutSet set;
      for (int k = 0; k < 2; ++k) {
        if ((mask >> k & 1u) != 0) set.insert(std::string("l.fm.mode_is_") + modes[k]);
      }
      failing[d].insert(set);
    }
  }
  for (const char* d : {"d1", "d2", "d3"}) expected[d] = minimal(failing[d]);
  EXPECT_EQ(expected["d1"], (CutSets{{"l.fm.mode_is_stuck0"}}));
  EXPECT_EQ(expected["d2"], (CutSets{{"l.fm.mode_is_stuck0"}}));
  EXPECT_EQ(expected["d3"], (CutSets{{"l.fm.mode_is_stuck1"}}));

  std::ofstream(tmp.file("stuck.duz")) << kStuckLeafModel;
  std::ofstream(tmp.file("stuck.xml"))
      << "<fault_extension><extensions><nominal_component_extensions module=\"Stage\"><fault_models>"
         "<fault_model name=\"fm\"><instances><pat>s</pat></instances><fault_modes>"
      << stuck_mode("stuck0", "FALSE") << stuck_mode("stuck1", "TRUE")
      << "</fault_modes></fault_model></fault_models></nominal_component_extensions></extensions></fault_extension>\n";
  std::ofstream(tmp.file("map.txt")) << "Leaf " << tmp.file("stuck.duz") << "\n";
  load("leaf.qct", kStuckLeafSpec);
  OptsHandler_set_option_value(w.opts, "verbose_level", "1");
  output();
  const std::string map = tmp.file("map.txt");
  const std::string lib = tmp.file("stuck.xml");
  ASSERT_EQ(run({"teld_compute_fault_tree", "-a", "bdd", "-m", map.c_str(), "-x", lib.c_str()},
                Teld_Cmd_teld_compute_fault_tree),
            0)
      << w.errors();
  OptsHandler_set_option_value(w.opts, "verbose_level", "0");
  const std::string report = output();
  for (const char* d : {"d1", "d2", "d3"}) {
    const std::string head = std::string("Result: System.l.") + d + "-FAILURE_O := ";
    const std::size_t at = report.find(head);
    ASSERT_NE(at, std::string::npos) << report;
    const std::string condition = report.substr(at + head.size(), report.find('\n', at) - at - head.size());
    const CutSets got = cut_sets_by_trial(condition, names_of(condition));
    EXPECT_EQ(got, expected[d]) << d << ": " << condition;
  }
}

}  // namespace
