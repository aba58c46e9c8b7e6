// The fault-tree analysis of contract refinements against the refinement
// check: on generated two-level architectures, the minimal cut sets of the
// system contract's output failure, under -a bdd and -a bmc, are the
// minimal sets of failures for which the BDD refinement check fails once
// the failed guarantees (and the failed environment's assumption) are
// dropped.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "teld_test_tmpdir.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdFaultTree.h"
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

}  // namespace
