// The admissible parameter assignments of a component and its
// subcomponents, against brute force over the parameters' ranges: an
// assignment is admissible when the component's assumptions and those of
// each subcomponent, with the values the connections pass down, hold.
#include <set>
#include <string>
#include <vector>

#include "teld_test_logged.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/param/param_refinement/TeldAssignmentsCollector.h"

namespace {

class AssignmentsCollectorTest : public ParamInstTest {
 protected:
  // The printed admissible assignments of top ("failed" when none), each
  // with its pairs sorted.
  std::set<std::string> collected(const std::string& text, bool one_level = false) {
    load(text);
    std::set<std::string> out;
    EXPECT_TRUE(w->guarded([&] {
      TeldAssignmentsCollector_ptr c = TeldAssignmentsCollector_create(inst, w->env);
      Set_t set = nullptr;
      const bool failed = one_level ? TeldAssignmentsCollector_collect_for_check_refinement(c, comp("top"), Nil, &set)
                                    : TeldAssignmentsCollector_collect(c, comp("top"), Nil, &set);
      if (failed) out.insert("failed");
      for (Set_Iterator_t it = Set_GetFirstIter(set); set != nullptr && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        std::set<std::string> pairs;
        for (node_ptr l = static_cast<node_ptr>(Set_GetMember(set, it)); l != Nil; l = cdr(l)) {
          pairs.insert(w->show(car(car(l))) + "=" + w->show(cdr(car(l))));
        }
        std::string s;
        for (const std::string& p : pairs) s += (s.empty() ? "" : ",") + p;
        out.insert(s);
      }
      if (set != nullptr) Set_ReleaseSet(set);
      TeldAssignmentsCollector_destroy(c);
    })) << w->errors();
    return out;
  }

  void reset() {
    TearDown();
    inst = nullptr;
    spec = nullptr;
    SetUp();
  }
};

// top's N (1..3 by its assumption) sizes a port; a.K is passed N, b.K is
// free; each leaf needs K below its bound and its K sizes a port.
std::string collector_spec(int leaf_bound) {
  return "COMPONENT top system\n"
         "INTERFACE\n"
         "  PARAMETER N : 0..3;\n"
         "  PARAMETER ASSUMPTIONS N >= 1;\n"
         "  OUTPUT PORT x : array (N) of boolean;\n"
         "REFINEMENT\n"
         "  SUB a : leaf;\n"
         "  SUB b : leaf;\n"
         "  CONNECTION a.K := N;\n"
         "COMPONENT leaf\n"
         "INTERFACE\n"
         "  PARAMETER K : 0..3;\n"
         "  PARAMETER ASSUMPTIONS K >= 1 & K < " +
         std::to_string(leaf_bound) +
         ";\n"
         "  OUTPUT PORT y : array (K) of boolean;\n";
}

TEST_F(AssignmentsCollectorTest, EveryAdmissibleAssignmentOfTheLevelsAndNoOther) {
  for (int leaf_bound = 1; leaf_bound <= 4; ++leaf_bound) {
    SCOPED_TRACE(leaf_bound);
    // Brute force: N over 1..3 with a.K = N admissible, b.K over 1..3.
    std::set<std::string> expected;
    for (int n = 1; n <= 3; ++n) {
      if (!(n < leaf_bound)) continue;
      for (int k = 1; k < leaf_bound && k <= 3; ++k) {
        expected.insert("N=" + std::to_string(n) + ",b.K=" + std::to_string(k));
      }
    }
    if (expected.empty()) expected.insert("failed");
    EXPECT_EQ(collected(collector_spec(leaf_bound)), expected);
    reset();
  }
}

TEST_F(AssignmentsCollectorTest, ComponentsWithoutParametersAndLeaves) {
  EXPECT_EQ(collected("COMPONENT top system\nINTERFACE\n  INPUT PORT x : boolean;\n"), (std::set<std::string>{}));
  reset();
  EXPECT_EQ(collected("COMPONENT top system\nINTERFACE\n  PARAMETER N : 0..3;\n  PARAMETER ASSUMPTIONS N >= 1 & N <= "
                      "2;\n  OUTPUT PORT x : array (N) of boolean;\n"),
            (std::set<std::string>{"N=1", "N=2"}));
}

// Per configuration: its number and the printed port x of its system.
void collector_record_config(TeldInstantiator_ptr inst, const char* prefix, int number, void* arg) {
  auto* out = static_cast<std::vector<std::string>*>(arg);
  std::string printed =
      teld_written_text([&](std::FILE* f) { TeldSpec_print(TeldInstantiator_get_teld_spec(inst), f); });
  const size_t at = printed.find("x:");
  if (at == std::string::npos) {
    out->push_back(printed);
    return;
  }
  out->push_back(std::string(prefix) + " " + std::to_string(number) + " " +
                 printed.substr(at, printed.find(';', at) - at));
}

TEST_F(AssignmentsCollectorTest, OneSpecificationPerAdmissibleAssignment) {
  const char* text =
      "COMPONENT top system\nINTERFACE\n  PARAMETER N : 0..5;\n  PARAMETER ASSUMPTIONS N >= 1 & N <= 3;\n"
      "  OUTPUT PORT x : array (N) of boolean;\n";
  load(text);
  std::vector<std::string> configs;
  int count = -1;
  {
    TeldStreamCapture out(TeldStreamCapture::output_of(w->streams));
    EXPECT_TRUE(w->guarded([&] {
      count = TeldInstantiator_instantiate_all_configs(inst, "instantiated", collector_record_config, &configs, 256);
    })) << w->errors();
    EXPECT_EQ(out.text(), "Starting instantiation of the specifications\n3 specifications were instantiated.\n");
  }
  EXPECT_EQ(count, 3);
  std::set<std::string> sizes(configs.begin(), configs.end());
  EXPECT_EQ(sizes.size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(configs[k].rfind("instantiated " + std::to_string(k) + " x: array(", 0), 0u) << configs[k];
  // The instantiator's own specification is left as it was.
  EXPECT_NE(TeldComponent_get_param_ports(comp("top")), nullptr);
  // With bound 2 two are built.
  configs.clear();
  {
    TeldStreamCapture out(TeldStreamCapture::output_of(w->streams));
    EXPECT_TRUE(w->guarded([&] {
      count = TeldInstantiator_instantiate_all_configs(inst, "instantiated", collector_record_config, &configs, 2);
    })) << w->errors();
    EXPECT_NE(out.text().find("2 specifications were instantiated.\n"), std::string::npos);
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(configs.size(), 2u);
  reset();
  // None admissible: the error, and nothing is built.
  load(
      "COMPONENT top system\nINTERFACE\n  PARAMETER N : 0..5;\n  PARAMETER ASSUMPTIONS N > 5;\n"
      "  OUTPUT PORT x : array (N) of boolean;\n");
  configs.clear();
  EXPECT_FALSE(w->guarded(
      [&] { TeldInstantiator_instantiate_all_configs(inst, "instantiated", collector_record_config, &configs, 256); }));
  EXPECT_NE(w->errors().find("Error: cannot find any assignment that satisfy the parameter assumptions for the "
                             "specification.\n"),
            std::string::npos);
  EXPECT_TRUE(configs.empty());
}

}  // namespace
