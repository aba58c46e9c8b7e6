// The architecture parameters an instantiated architecture still needs,
// and the instantiation of every instance with the values the text gives
// at its own path: small architectures by hand, and the generated ones of
// the twin sweep with one value of their text left out at a time, where
// the printed set must be exactly the parameter whose absence makes the
// instantiation refuse. TELD_TOOL_SEEDS="first:count" widens the sweep.
#include <string>
#include <vector>

#include "tool/core/param/TeldGetRequiredArchParams.h"
#include "tool/core/param/param_sweep_fixture.h"
#include "tool/core/param/param_sweep_gen.h"
#include "tool/tool_seeds.h"

namespace {

// A system holding subs (declarations and connections) over a type cell with
// parameters N and M that size nothing of consequence.
std::string required_spec(const std::string& subs, const std::string& more_types = "") {
  return "COMPONENT sys system\n"
         "INTERFACE\n"
         "  INPUT PORT a : boolean;\n"
         "REFINEMENT\n" +
         subs +
         "COMPONENT cell\n"
         "INTERFACE\n"
         "  PARAMETER N : 0..4;\n"
         "  PARAMETER M : 0..4;\n"
         "  INPUT PORT x : boolean;\n"
         "REFINEMENT\n"
         "  SUB l : array (N + M) of leaf;\n"
         "  CONNECTION l[i].x := x for 0 <= i < N + M;\n" +
         more_types +
         "COMPONENT leaf\n"
         "INTERFACE\n"
         "  INPUT PORT x : boolean;\n";
}

class RequiredParamsTest : public ParamSweepTest {
 protected:
  struct Outcome {
    bool instantiated = false;
    // Whether the check for parameters without value passed.
    bool complete = false;
    std::string compact;
    std::string spelt;
    std::string printed;
    std::string unused;
  };

  // Instantiates text with the assignment text, as the commands do, and
  // reads what is still required in both forms.
  Outcome run(const std::string& text, const std::string& assignments) {
    Outcome out;
    TeldSpec_ptr spec = w.compile(text, true);
    if (spec == nullptr) {
      ADD_FAILURE() << "not compiled:\n" << w.errors();
      return out;
    }
    Olist_ptr list = assignment_list(assignments);
    TeldInstantiator_ptr inst = nullptr;
    out.instantiated = w.guarded([&] { inst = Teld_Instantiate(spec, TeldParamFileHandler_create(w.env, list)); });
    if (out.instantiated) {
      EXPECT_TRUE(w.guarded([&] {
        out.compact = teld_written_text(
            [&](std::FILE* f) { TeldGetRequiredArchParams_print_not_found_parameters(inst, f, true); });
        out.spelt = teld_written_text(
            [&](std::FILE* f) { TeldGetRequiredArchParams_print_not_found_parameters(inst, f, false); });
        Set_t unused = TeldParamFileHandler_get_unused_params(TeldInstantiator_get_param_file_handler(inst));
        for (Set_Iterator_t it = Set_GetFirstIter(unused); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          out.unused += w.show(static_cast<node_ptr>(Set_GetMember(unused, it))) + " ";
        }
        Set_ReleaseSet(unused);
      })) << w.errors();
      w.errors();
      out.complete = w.guarded([&] { TeldSyntacticCheck_check_param_instantiations(inst); });
      if (out.complete) out.printed = sweep_printed(spec);
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
    TeldSpec_destroy(spec);
    w.errors();
    return out;
  }
};

TEST_F(RequiredParamsTest, ArrayElementsOfOneTypeFormOneRange) {
  const std::string subs = "  SUB s : array (3) of cell;\n  CONNECTION s[i].x := a for 0 <= i < 3;\n";
  const Outcome none = run(required_spec(subs), "");
  EXPECT_EQ(none.compact, "s[0 .. 2].N, s[0 .. 2].M");
  EXPECT_EQ(none.spelt, "s[0].N, s[1].N, s[2].N, s[0].M, s[1].M, s[2].M");
  EXPECT_FALSE(none.complete);
  // A parameter given in the text is not printed; the range splits round
  // the element given.
  const Outcome some = run(required_spec(subs), "s[0].M = 1, s[1].M = 1, s[2].M = 1, s[1].N = 2");
  EXPECT_EQ(some.compact, "s[0].N, s[2].N");
  EXPECT_EQ(some.unused, "");
}

TEST_F(RequiredParamsTest, ElementsOfAnotherTypeStartAGroupOfTheirOwn) {
  // N differs for s[2]: its type is cell_1, so s[0..1] and s[2] are two groups.
  const std::string subs = "  SUB s : array (3) of cell;\n  CONNECTION s[i].x := a for 0 <= i < 3;\n";
  const Outcome out = run(required_spec(subs), "s[0].N = 1, s[1].N = 1, s[2].N = 2");
  EXPECT_EQ(out.compact, "s[0 .. 1].M, s[2].M");
  EXPECT_EQ(out.spelt, "s[0].M, s[1].M, s[2].M");
}

TEST_F(RequiredParamsTest, PlainSubcomponentsAreContextsAndGivenValuesAreNotPrinted) {
  const std::string subs = "  SUB g : group;\n  SUB t : cell;\n  CONNECTION g.x := a;\n  CONNECTION t.x := a;\n";
  const std::string group =
      "COMPONENT group\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "REFINEMENT\n"
      "  SUB u : array (2) of cell;\n"
      "  CONNECTION u[i].x := x for 0 <= i < 2;\n"
      "  CONNECTION u[i].M := 1 for 0 <= i < 2;\n";
  const Outcome out = run(required_spec(subs, group), "t.N = 1, g.u[1].N = 3");
  // M of g's elements comes from a connection: not required.
  EXPECT_EQ(out.compact, "g.u[0].N, t.M");
  // Without architecture parameters nothing is required.
  const Outcome plain =
      run("COMPONENT sys system\nINTERFACE\n  INPUT PORT a : boolean;\nREFINEMENT\n  SUB l : leaf;\n"
          "  CONNECTION l.x := a;\nCOMPONENT leaf\nINTERFACE\n  INPUT PORT x : boolean;\n",
          "");
  EXPECT_TRUE(plain.complete);
  EXPECT_EQ(plain.compact, "");
  EXPECT_EQ(plain.spelt, "");
}

TEST_F(RequiredParamsTest, EveryInstanceOfATypeWithoutParametersReadsItsOwnValues) {
  // group has no parameters of its own; before, g2 shared g1's component and
  // the value at g2.t.N was never read.
  const std::string subs =
      "  SUB g1 : group;\n  SUB g2 : group;\n  SUB g3 : group;\n"
      "  CONNECTION g1.x := a;\n  CONNECTION g2.x := a;\n  CONNECTION g3.x := a;\n";
  const std::string group =
      "COMPONENT group\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "REFINEMENT\n"
      "  SUB t : cell;\n"
      "  CONNECTION t.x := x;\n";
  const Outcome out =
      run(required_spec(subs, group), "g1.t.N = 1, g1.t.M = 0, g2.t.N = 2, g2.t.M = 0, g3.t.N = 1, g3.t.M = 0");
  EXPECT_EQ(out.unused, "");
  EXPECT_EQ(out.compact, "");
  ASSERT_TRUE(out.complete);
  // g1 and g3 share group; g2 has group_1 over cell_1 with two leaves.
  EXPECT_NE(out.printed.find("SUB g1: group;"), std::string::npos) << out.printed;
  EXPECT_NE(out.printed.find("SUB g2: group_1;"), std::string::npos) << out.printed;
  EXPECT_NE(out.printed.find("SUB g3: group;"), std::string::npos) << out.printed;
  EXPECT_NE(out.printed.find("SUB t: cell_1;"), std::string::npos) << out.printed;
  EXPECT_EQ(out.printed.find("group_2"), std::string::npos) << out.printed;
  EXPECT_EQ(out.printed.find("cell_2"), std::string::npos) << out.printed;
}

TEST_F(RequiredParamsTest, AFurtherConcreteTypeTakesANameNoDeclaredTypeHolds) {
  const std::string subs =
      "  SUB s : cell;\n  SUB u : cell;\n  SUB d : cell_1;\n"
      "  CONNECTION s.x := a;\n  CONNECTION u.x := a;\n  CONNECTION d.y := a;\n"
      "  CONNECTION s.N := 1;\n  CONNECTION s.M := 0;\n  CONNECTION u.N := 2;\n  CONNECTION u.M := 0;\n";
  const Outcome out = run(required_spec(subs, "COMPONENT cell_1\nINTERFACE\n  INPUT PORT y : boolean;\n"), "");
  ASSERT_TRUE(out.complete);
  EXPECT_NE(out.printed.find("SUB u: cell_2;"), std::string::npos) << out.printed;
  EXPECT_NE(out.printed.find("SUB d: cell_1;"), std::string::npos) << out.printed;
  EXPECT_NE(out.printed.find("INPUT PORT y: boolean;"), std::string::npos) << out.printed;
}

// The entries of a generated text, one parameter each.
std::vector<std::string> required_entries(const std::string& text) {
  std::vector<std::string> out;
  for (size_t p = 0; p < text.size();) {
    size_t end = text.find(", ", p);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(p, end - p));
    p = end + 2;
  }
  return out;
}

TEST_F(RequiredParamsTest, TheMissingValueIsExactlyWhatIsPrinted) {
  int trials = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) {
    SweepGen gen(seed, true);
    const SweepPair p = gen.pair();
    if (p.assignments.find(" for ") != std::string::npos) continue;
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.parametric + "\n---- values\n" + p.assignments);
    const Outcome all = run(p.parametric, p.assignments);
    EXPECT_TRUE(all.complete);
    EXPECT_EQ(all.spelt, "");
    const std::vector<std::string> entries = required_entries(p.assignments);
    for (size_t k = 0; k < entries.size(); ++k) {
      std::string rest;
      for (size_t j = 0; j < entries.size(); ++j) {
        if (j != k) rest += (rest.empty() ? "" : ", ") + entries[j];
      }
      const std::string name = entries[k].substr(0, entries[k].find(" = "));
      const Outcome out = run(p.parametric, rest);
      EXPECT_EQ(out.spelt, name) << "left out: " << entries[k];
      EXPECT_FALSE(out.complete) << "left out: " << entries[k];
      ++trials;
    }
  }
  EXPECT_GT(trials, 0);
}

}  // namespace
