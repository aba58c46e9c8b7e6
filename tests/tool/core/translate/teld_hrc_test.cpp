// Components turned into module hierarchies: interface modules, interface
// and refinement problems with their connections, behaviours and tableau
// constraints, written as models and read back.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "teld_test_capture.h"
#include "teld_test_tmpdir.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "kit/Owned.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/translate/TeldAsyncDUZ.h"
#include "tool/core/translate/TeldRefinement.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/parser_int.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// The dump without its comment and blank lines.
std::string t2h_lines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(' ') != std::string::npos && line.rfind("--", 0) != 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

// The model text of a hierarchy, as the model-language dumper writes it.
std::string t2h_dump(TeldWorld& w, HrcNode_ptr root) {
  TeldCapture dumped;
  HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperDuz_create(w.env, dumped.give()));
  HrcDumper_enable_indentation(dumper, true);
  const bool ok = w.guarded([&] { Hrc_DumpModel(root, dumper); });
  const std::string text = dumped.text();
  HrcDumper_destroy(dumper);  // closes the file
  return ok ? t2h_lines(text) : "<error>" + w.errors();
}

enum T2hBuild { kT2hRefinement, kT2hInterface };

// A problem hierarchy of the named component (null: the system) as
// model text, or "<error>" and the report.
std::string t2h_build(TeldWorld& w, TeldSpec_ptr spec, const char* name, T2hBuild build, bool contracts,
                      bool norm_guarantee = false) {
  std::string text;
  Teld2Hrc_ptr t = Teld2Hrc_create(spec, name != nullptr ? w.atom(name) : Nil);
  if (contracts) Teld2Hrc_set_process_contracts(t);
  if (norm_guarantee) Teld2Hrc_set_process_norm_guarantee(t);
  HrcNode_ptr h = nullptr;
  if (w.guarded([&] {
        h = build == kT2hRefinement ? Teld2Hrc_build_refinement_problem_hrc(t)
                                    : Teld2Hrc_build_interface_problem_hrc(t);
      })) {
    text = t2h_dump(w, h);
    HrcNode_destroy_recur(h);
  } else {
    text = "<error>" + w.errors();
  }
  Teld2Hrc_destroy(t);
  return text;
}

const char* const kHrcPipeline =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : G cmd; guarantee : F out;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  SUB s2 : stage;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : F i; guarantee : F o;\n";

const char* const kHrcTemporal =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G out;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  CONNECTION s1.i := F cmd;\n"
    "  CONNECTION out := s1.o;\n"
    "  CONTRACT c REFINEDBY s1.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n";

// An array output of the composite with lower bound 1, one element
// connected; an array input passed whole.
const char* const kHrcArrays =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT f0 : array 1..3 of boolean;\n"
    "  OUTPUT PORT ys : array 1..2 of boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G ys[2];\n"
    "REFINEMENT\n"
    "  SUB s1 : arr;\n"
    "  CONNECTION s1.f := f0;\n"
    "  CONNECTION ys[2] := s1.g;\n"
    "  CONTRACT c REFINEDBY s1.a;\n"
    "COMPONENT arr\n"
    "INTERFACE\n"
    "  INPUT PORT f : array 1..3 of boolean;\n"
    "  OUTPUT PORT g : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (f[2] -> g);\n";

// A leaf with an event, an enumeration, a parameter, a define and an
// assertion.
const char* const kHrcLeaf =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT e : event;\n"
    "  INPUT PORT mode : {idle, busy};\n"
    "  OUTPUT PORT n : 0..3;\n"
    "  PARAMETER k : 0..3;\n"
    "  DEFINE big := n > k;\n"
    "  ASSERTION NAME bounded := G n <= 3;\n"
    "  CONTRACT c assume : G mode = idle; guarantee : F big;\n";

// A constant of an enumeration fed to a sub-instance; two instances of one
// type.
const char* const kHrcConstant =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G out;\n"
    "REFINEMENT\n"
    "  SUB a : unit;\n"
    "  SUB b : unit;\n"
    "  CONNECTION a.m := busy;\n"
    "  CONNECTION b.m := a.q;\n"
    "  CONNECTION out := a.r & b.r;\n"
    "  CONTRACT c REFINEDBY a.u, b.u;\n"
    "COMPONENT unit\n"
    "INTERFACE\n"
    "  INPUT PORT m : {idle, busy};\n"
    "  OUTPUT PORT q : {idle, busy};\n"
    "  OUTPUT PORT r : boolean;\n"
    "  CONTRACT u assume : TRUE; guarantee : G (m = busy -> r);\n";

// A composite with a state machine of its own: a refinement variable,
// INIT and TRANS reading a sub-instance's connected input, and a
// refinement DEFINE.
const char* const kHrcBehaviour =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G out;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  VAR r : boolean;\n"
    "  DEFINE both := r & s1.o;\n"
    "  INIT !r;\n"
    "  TRANS next(r) = s1.i;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION out := both;\n"
    "  CONTRACT c REFINEDBY s1.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n";

// Each case builds its hierarchies in an environment of the contract
// tool, then reads the written model back in a plain core environment,
// flattens it and builds its BDD machine.
class TeldHrcTest : public McTest {
 protected:
  // Runs body in a contract environment of its own: the compiler's
  // build-state record of the fixture's environment is put back after it.
  template <typename Body>
  void in_tool(Body body) {
    cmp_struct_ptr held = cmps;
    // The parser's last tree is one per process: the fixture's model was
    // read in another environment.
    parsed_tree = Nil;
    {
      TeldWorld w;
      w.set_option("teld_discrete_time", true);
      body(w);
    }
    cmps = held;
  }

  // A problem hierarchy of a specification's component, or the report.
  std::string problem(const char* spec_text, const char* component = nullptr, T2hBuild build = kT2hRefinement,
                      bool contracts = false, bool norm_guarantee = false) {
    std::string text;
    in_tool([&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(spec_text);
      w.errors();
      if (spec == nullptr) {
        text = "<not compiled>";
        return;
      }
      text = t2h_build(w, spec, component, build, contracts, norm_guarantee);
      TeldSpec_destroy(spec);
    });
    return text;
  }
  std::string refinement(const char* spec_text, const char* component = nullptr, bool contracts = false) {
    return problem(spec_text, component, kT2hRefinement, contracts);
  }

  // Whether the LTL property holds on the model loaded last.
  bool holds(node_ptr formula) {
    McSpec verdict = spec(formula, "LTL");
    guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &verdict); });
    return verdict.checked && verdict.status == 2;
  }

  // Reads the model back and builds it; the report when it fails.
  void read_back(const std::string& model) {
    SCOPED_TRACE(model);
    bool loaded = false;
    if (!ErrorMgr_protect(errmgr, [&] { loaded = load(model); })) problems += err_text();
    EXPECT_TRUE(loaded) << problems;
    release_machine();
    restart();
  }
};

TEST_F(TeldHrcTest, UnconnectedInputIsAFreeVariableAndAConnectedOutputADefine) {
  const std::string model = refinement(kHrcPipeline);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        s1 : stage(_s1.i);\n"
            "        s2 : stage(s1.o);\n"
            "    VAR\n"
            "        _s1.i : boolean;\n"
            "        cmd : boolean;\n"
            "    DEFINE\n"
            "        out := s2.o;\n"
            "MODULE stage(i)\n"
            "    VAR\n"
            "        o : boolean;\n");
  read_back(model);
}

// A DEFINE over a sub-instance's formal parameter, read under next(): the
// parameter's actual decides whether the machine is finite.
TEST_F(TeldHrcTest, ADefineOverAFormalParameterUnderNextBuildsAMachine) {
  EXPECT_TRUE(
      load("MODULE main\n"
           "VAR cmd : boolean; s1 : stage(cmd);\n"
           "DEFINE y := !s1.i;\n"
           "TRANS next(y) = cmd;\n"
           "MODULE stage(i)\n"
           "VAR o : boolean;\n"))
      << problems;
}

TEST_F(TeldHrcTest, ATemporalSourceBecomesTableauConstraintsOverTeldVariables) {
  const std::string model = refinement(kHrcTemporal);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        s1 : stage(_s1.i);\n"
            "    VAR\n"
            "        _s1.i : boolean;\n"
            "        __TELD_0_SPECF_5 : boolean;\n"
            "        __TELD_0_SPECF_3 : boolean;\n"
            "        __TELD_0_SPECF_1 : boolean;\n"
            "        cmd : boolean;\n"
            "    DEFINE\n"
            "        out := s1.o;\n"
            "        __TELD_0_SPECF_0 := (!(!__TELD_0_SPECF_2) | (TRUE & __TELD_0_SPECF_1));\n"
            "        __TELD_0_SPECF_2 := (!(!(!s1.i | !__TELD_0_SPECF_4) | !(s1.i | __TELD_0_SPECF_4)) | "
            "(TRUE & __TELD_0_SPECF_3));\n"
            "        __TELD_0_SPECF_4 := (cmd | (TRUE & __TELD_0_SPECF_5));\n"
            "    INIT !__TELD_0_SPECF_0;\n"
            "    INVAR TRUE;\n"
            "    TRANS ((next(__TELD_0_SPECF_0) = __TELD_0_SPECF_1 & next(__TELD_0_SPECF_2) = __TELD_0_SPECF_3) & "
            "next(__TELD_0_SPECF_4) = __TELD_0_SPECF_5);\n"
            "    JUSTICE (!__TELD_0_SPECF_4 | cmd);\n"
            "MODULE stage(i)\n"
            "    VAR\n"
            "        o : boolean;\n");
  // The constraints mean the connection: on every fair run the instance's
  // input is F cmd, and nothing more is forced.
  ASSERT_TRUE(load(model)) << problems;
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, qualified("sys.s1.i"), op(OP_FUTURE, qualified("sys.cmd"))))));
  EXPECT_FALSE(holds(op(OP_GLOBAL, qualified("sys.s1.i"))));
  EXPECT_FALSE(holds(op(OP_GLOBAL, op(NOT, qualified("sys.s1.i")))));
  out_text();
}

TEST_F(TeldHrcTest, ContractsAreNamedPropertiesAndAConstantReachesItsInstance) {
  const std::string model = refinement(kHrcConstant, nullptr, true);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        a : unit(busy);\n"
            "        b : unit(a.q);\n"
            "    DEFINE\n"
            "        out := (a.r & b.r);\n"
            "    LTLSPEC NAME c_assumption := TRUE;\n"
            "    LTLSPEC NAME c_guarantee :=  G out;\n"
            "    LTLSPEC NAME c_norm_guarantee :=  G out;\n"
            "MODULE unit(m)\n"
            "    VAR\n"
            "        q : {busy, idle};\n"
            "        r : boolean;\n"
            "    CONSTANTS busy;\n"
            "    LTLSPEC NAME u_assumption := TRUE;\n"
            "    LTLSPEC NAME u_guarantee :=  G (m = busy -> r);\n"
            "    LTLSPEC NAME u_norm_guarantee :=  G (m = busy -> r);\n");
  read_back(model);
  // The same build gives the same text.
  EXPECT_EQ(refinement(kHrcConstant, nullptr, true), model);
}

TEST_F(TeldHrcTest, TheInterfaceProblemMakesEveryInputFree) {
  const std::string model = problem(kHrcLeaf, nullptr, kT2hInterface, false, true);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        mode : {busy, idle};\n"
            "        n : {3, 2, 1, 0};\n"
            "    IVAR\n"
            "        e : boolean;\n"
            "    FROZENVAR\n"
            "        k : {3, 2, 1, 0};\n"
            "    DEFINE\n"
            "        big := n > k;\n"
            "    LTLSPEC NAME bounded :=  G n <= 3;\n"
            "    LTLSPEC NAME c_norm_guarantee := (!( G mode = idle) |  F big);\n");
  read_back(model);
  // With the contracts too, the normalised guarantee comes once.
  const std::string both = problem(kHrcLeaf, nullptr, kT2hInterface, true, true);
  size_t count = 0;
  for (size_t at = both.find("c_norm_guarantee"); at != std::string::npos; at = both.find("c_norm_guarantee", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << both;
}

// The inputs become state variables at their ports' places among the
// outputs, in the interface problem and in a composite's module, where the
// variables that are no ports (a free input of a sub-instance) stay after
// the port declared before them.
TEST_F(TeldHrcTest, InputsAreDeclaredAtTheirPortsPlaces) {
  const char* const wide =
      "COMPONENT sys system\n"
      "INTERFACE\n"
      "  INPUT PORT i0 : boolean;\n"
      "  OUTPUT PORT o0 : boolean;\n"
      "  INPUT PORT i1 : boolean;\n"
      "  OUTPUT PORT o1 : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (i0 -> o0) & G (i1 -> o1);\n";
  const std::string model = problem(wide, nullptr, kT2hInterface);
  EXPECT_NE(model.find("    VAR\n        i0 : boolean;\n        o0 : boolean;\n        i1 : boolean;\n"
                       "        o1 : boolean;\n"),
            std::string::npos)
      << model;
  const char* const composite =
      "COMPONENT sys system\n"
      "INTERFACE\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G b;\n"
      "REFINEMENT\n"
      "  SUB s : leaf;\n"
      "  CONTRACT c REFINEDBY s.k;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT x : boolean;\n"
      "  OUTPUT PORT y : boolean;\n"
      "  CONTRACT k assume : TRUE; guarantee : G (x -> y);\n";
  const std::string refinement = problem(composite);
  EXPECT_NE(refinement.find("    VAR\n        a : boolean;\n        b : boolean;\n        _s.x : boolean;\n"),
            std::string::npos)
      << refinement;
}

TEST_F(TeldHrcTest, InTheOldLayoutTheComponentIsMain) {
  std::string model;
  in_tool([&](TeldWorld& w) {
    w.set_option("teld_old_duz_format", true);
    TeldSpec_ptr spec = w.compile(kHrcLeaf);
    w.errors();
    ASSERT_NE(spec, nullptr);
    model = t2h_build(w, spec, "sys", kT2hInterface, false);
    TeldSpec_destroy(spec);
  });
  EXPECT_EQ(model.rfind("MODULE main\n    VAR\n        mode : {busy, idle};\n        n : {3, 2, 1, 0};\n", 0), 0u)
      << model;
  EXPECT_EQ(model.find("MODULE sys"), std::string::npos) << model;
  read_back(model);
}

TEST_F(TeldHrcTest, ArrayElementsKeepTheirIndexWhateverTheLowerBound) {
  const std::string model = refinement(kHrcArrays);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        s1 : arr(f0);\n"
            "    VAR\n"
            "        _ys[0] : boolean;\n"
            "        _ys[1] : boolean;\n"
            "        f0 : array 1 .. 3 of boolean;\n"
            "    DEFINE\n"
            "        ys := [_ys[0], _ys[1], s1.g];\n"
            "MODULE arr(f)\n"
            "    VAR\n"
            "        g : boolean;\n");
  ASSERT_TRUE(load(model)) << problems;
  // ys[2] is the instance's output, ys[1] a free element.
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, op(ARRAY, qualified("sys.ys"), num(2)), qualified("sys.s1.g")))));
  EXPECT_FALSE(holds(op(OP_GLOBAL, op(IFF, op(ARRAY, qualified("sys.ys"), num(1)), qualified("sys.s1.g")))));
  out_text();
}

const char* const kHrcWrongDirection =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  CONNECTION s1.o := cmd;\n"
    "  CONTRACT c REFINEDBY s1.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : TRUE;\n";

const char* const kHrcDangling =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
    "REFINEMENT\n"
    "  SUB s1 : sensor;\n"
    "  CONNECTION out := s1.o;\n"
    "  CONTRACT c REFINEDBY s1.a;\n"
    "COMPONENT sensor\n"
    "INTERFACE\n"
    "  INPUT PORT ev : event;\n"
    "  INPUT PORT level : 0..2;\n"
    "  PARAMETER k : 0..2;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (level > k -> o);\n";

// Free variables follow the kind of the port they stand for: an event is
// an input variable, a parameter frozen.
TEST_F(TeldHrcTest, FreeVariablesOfUnconnectedPortsFollowTheirKind) {
  const std::string model = refinement(kHrcDangling);
  EXPECT_NE(model.find("    VAR\n        _s1.level : {2, 1, 0};\n"), std::string::npos) << model;
  EXPECT_NE(model.find("    IVAR\n        _s1.ev : boolean;\n"), std::string::npos) << model;
  EXPECT_NE(model.find("    FROZENVAR\n        _s1.k : {2, 1, 0};\n"), std::string::npos) << model;
  EXPECT_NE(model.find("s1 : sensor(_s1.ev, _s1.level, _s1.k);"), std::string::npos) << model;
  read_back(model);
}

// In the timed domain a module's URGENT conditions are conjoined: its
// events, its own and those of unconnected ports of its instances, share
// one condition, so that time passes only where none of them holds.
TEST_F(TeldHrcTest, TimedEventsOfAModuleShareOneUrgentCondition) {
  const char* spec_text =
      "COMPONENT sys system\n"
      "INTERFACE\n"
      "  INPUT PORT go : event;\n"
      "  INPUT PORT stop : event;\n"
      "  CONTRACT c assume : TRUE; guarantee : TRUE;\n"
      "REFINEMENT\n"
      "  SUB s1 : pair;\n"
      "  CONNECTION s1.a := go;\n"
      "  CONTRACT c REFINEDBY s1.d;\n"
      "COMPONENT pair\n"
      "INTERFACE\n"
      "  INPUT PORT a : event;\n"
      "  INPUT PORT b : event;\n"
      "  CONTRACT d assume : TRUE; guarantee : TRUE;\n";
  std::vector<std::string> urgent;
  in_tool([&](TeldWorld& w) {
    w.set_option("teld_discrete_time", false);
    w.set_option("teld_timed", true);
    TeldSpec_ptr spec = w.compile(spec_text);
    ASSERT_NE(spec, nullptr) << w.errors();
    Teld2Hrc_ptr t = Teld2Hrc_create(spec, Nil);
    HrcNode_ptr root = nullptr;
    ASSERT_TRUE(w.guarded([&] { root = Teld2Hrc_build_refinement_problem_hrc(t); })) << w.errors();
    std::vector<HrcNode_ptr> modules{root};
    for (std::size_t k = 0; k < modules.size(); ++k) {
      for (node_ptr u : Olist_range<node_ptr>(HrcNode_get_urgent_exprs_iter(modules[k]))) {
        urgent.push_back(w.show(u));
      }
      Slist_ptr children = HrcNode_get_child_hrc_nodes(modules[k]);
      for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
        modules.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
      }
    }
    HrcNode_destroy_recur(root);
    Teld2Hrc_destroy(t);
    TeldSpec_destroy(spec);
  });
  EXPECT_EQ(urgent, (std::vector<std::string>{"((_s1.b | go) | stop)"}));
}

// The tableau behaviour recorded for a sub-instance joins the composite's
// module with the connections applied.
TEST_F(TeldHrcTest, TableauBehavioursOfInstancesJoinWithConnectionsApplied) {
  std::string model;
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcBehaviour);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    node_ptr input = w.op(DOT, w.atom("s1"), w.atom("i"));
    TeldComponent_add_ltl2duz_ref_trans(sys, w.atom("s1"), w.op(EQUAL, w.op(NEXT, input), w.atom("r")));
    TeldComponent_add_ltl2duz_ref_init(sys, w.atom("s1"), input);
    model = t2h_build(w, spec, nullptr, kT2hRefinement, false);
    TeldSpec_destroy(spec);
  });
  EXPECT_NE(model.find("    INIT !r;\n    INIT cmd;\n"), std::string::npos) << model;
  EXPECT_NE(model.find("    TRANS next(r) = s1.i;\n    TRANS next(cmd) = r;\n"), std::string::npos) << model;
  read_back(model);
}

TEST_F(TeldHrcTest, AboveVerbosityTwoTheConnectionsAreTraced) {
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcTemporal);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    OptsHandler_set_int_option_value(w.opts, "verbose_level", 3);
    t2h_build(w, spec, nullptr, kT2hRefinement, false);
    OptsHandler_set_int_option_value(w.opts, "verbose_level", 0);
    const std::string trace = w.errors();
    for (const char* line : {"\nEntering t2h_process_connections\n", "over module sys\n", "Considering define s1.i\n",
                             "case LTL2DUZ\n", "Considering define out\n", "case (ATOM,expr)\n", "Added define out\n",
                             "Exiting t2h_process_connections\n\n"}) {
      EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    }
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldHrcTest, ProblemsThatCannotBeBuiltFailWithTheirMessage) {
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcWrongDirection);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    // A connection-direction warning stops the build, and the option that
    // made it an error is put back.
    const std::string text = t2h_build(w, spec, nullptr, kT2hRefinement, false);
    EXPECT_NE(text.find("the verification cannot be performed until the warnings are resolved\n"), std::string::npos)
        << text;
    EXPECT_FALSE(OptsHandler_get_bool_option_value(w.opts, "teld_make_warnings_errors"));
    // A component the specification does not have.
    EXPECT_EQ(t2h_build(w, spec, "ghost", kT2hInterface, false).rfind("<error>", 0), 0u);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldHrcTest, TheCompositesOwnMachineJoinsItsModule) {
  const std::string model = refinement(kHrcBehaviour);
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys;\n"
            "MODULE sys\n"
            "    VAR\n"
            "        s1 : stage(cmd);\n"
            "    VAR\n"
            "        r : boolean;\n"
            "        cmd : boolean;\n"
            "    DEFINE\n"
            "        both := (r & s1.o);\n"
            "        out := both;\n"
            "    INIT !r;\n"
            "    TRANS next(r) = s1.i;\n"
            "MODULE stage(i)\n"
            "    VAR\n"
            "        o : boolean;\n");
  ASSERT_TRUE(load(model)) << problems;
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, op(OP_NEXT, qualified("sys.r")), qualified("sys.cmd")))));
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, qualified("sys.out"), op(AND, qualified("sys.r"), qualified("sys.s1.o"))))));
  out_text();
}

// The implementation hierarchy of a specification written through the
// translator's dump, with the named leaves read from model files; null
// files keep the interface modules.
std::string t2h_implementation(TeldWorld& w, TeldSpec_ptr spec, const char* name,
                               const std::vector<std::pair<const char*, std::string>>& files) {
  Teld2Hrc_ptr t = Teld2Hrc_create(spec, name != nullptr ? w.atom(name) : Nil);
  auto* strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(w.env, ENV_STRING_MGR));
  hash_ptr table = new_assoc();
  for (const auto& [comp, file] : files) {
    insert_assoc(table, w.atom(comp), UStringMgr_find_string(strings, file.c_str()));
  }
  Teld2Hrc_set_component2impl_file(t, table);
  std::string text;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  int dumped = -1;
  const bool ok = w.guarded([&] {
    HrcNode_destroy_recur(Teld2Hrc_do(t));
    dumped = Teld2Hrc_dump(t, out);
  });
  // The caller closes the file, and the buffer is whole only then.
  std::fclose(out);
  text = ok && dumped == 0 ? t2h_lines(std::string(buffer, size)) : "<error>" + w.errors();
  std::free(buffer);
  Teld2Hrc_destroy(t);
  return text;
}

std::string t2h_write_file(const std::string& dir, const char* name, const char* text) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text, f);
  std::fclose(f);
  return path;
}

TEST_F(TeldHrcTest, TheImplementationHierarchyReadsTheLeavesFromTheirFiles) {
  TeldTempDir tmp("teld_impl_hrc");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  // The new layout: stage's output a step behind its input, with a
  // variable of the instance that the dump names without the instance.
  const std::string stage = t2h_write_file(dir, "stage.duz",
                                           "MODULE stage(i)\nVAR r : boolean;\nASSIGN init(r) := FALSE; "
                                           "next(r) := i;\nDEFINE o := r;\n"
                                           "MODULE main\nVAR i : boolean; stage : stage(i);\nDEFINE o := stage.o;\n");
  std::string model;
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    // Nothing built: nothing written.
    Teld2Hrc_ptr t = Teld2Hrc_create(spec, Nil);
    EXPECT_EQ(Teld2Hrc_dump(t, stdout), 1);
    Teld2Hrc_destroy(t);
    model = t2h_implementation(w, spec, nullptr, {{"stage", stage}});
    // A chosen leaf is its interface module, whatever file it has.
    const std::string leaf = t2h_implementation(w, spec, "stage", {{"stage", stage}});
    EXPECT_EQ(leaf.find("next(r)"), std::string::npos) << leaf;
    EXPECT_NE(leaf.find("MODULE stage"), std::string::npos) << leaf;
    // Without files the leaves are their interface modules.
    const std::string interfaces = t2h_implementation(w, spec, nullptr, {});
    EXPECT_EQ(interfaces.find("next(r)"), std::string::npos) << interfaces;
    TeldSpec_destroy(spec);
  });
  // s1's input is connected to nothing: a free variable of sys.
  EXPECT_EQ(model,
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys(cmd);\n"
            "    VAR\n"
            "        cmd : boolean;\n"
            "    DEFINE\n"
            "        out := sys.out;\n"
            "MODULE sys(cmd)\n"
            "    VAR\n"
            "        s1 : stage(_s1.i);\n"
            "        s2 : stage(s1.o);\n"
            "    VAR\n"
            "        _s1.i : boolean;\n"
            "    DEFINE\n"
            "        out := s2.o;\n"
            "MODULE stage(i)\n"
            "    VAR\n"
            "        r : boolean;\n"
            "    DEFINE\n"
            "        o := r;\n"
            "    ASSIGN\n"
            "        init(r) := FALSE;\n"
            "        next(r) := i;\n");
  ASSERT_TRUE(load(model)) << problems;
  // Two stages in a row: out follows s1's output one step later.
  EXPECT_TRUE(
      holds(op(OP_GLOBAL, op(IFF, op(OP_NEXT, op(OP_NEXT, qualified("out"))), op(OP_NEXT, qualified("sys.s1.o"))))));
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, op(OP_NEXT, qualified("sys.s2.r")), qualified("sys.s1.o")))));
  out_text();
}

TEST_F(TeldHrcTest, AnImplementationThatDoesNotFitStopsTheHierarchyAndPutsTheInputFileBack) {
  TeldTempDir tmp("teld_impl_hrc");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  const std::string stage = t2h_write_file(dir, "stage.duz",
                                           "MODULE stage\nVAR o : boolean;\n"
                                           "MODULE main\nVAR stage : stage;\nDEFINE o := stage.o;\n");
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    set_input_file(w.opts, "before.duz");
    const std::string text = t2h_implementation(w, spec, nullptr, {{"stage", stage}});
    // The walk indents the error stream by its depth.
    EXPECT_NE(text.find("Error: the port i of component stage is not declared in the\n"), std::string::npos) << text;
    EXPECT_NE(text.find("implementation in file " + stage + "\n"), std::string::npos) << text;
    EXPECT_STREQ(get_input_file(w.opts), "before.duz");
    EXPECT_FALSE(MarvoEnv_has_flag(w.env, ENV_FLATTENER_INITIALIZED) &&
                 MarvoEnv_get_flag(w.env, ENV_FLATTENER_INITIALIZED));
    // A syntax error in the file stops it the same way.
    const std::string broken = t2h_write_file(dir, "broken.duz", "MODULE main\nVAR o : ;\n");
    EXPECT_EQ(t2h_implementation(w, spec, nullptr, {{"stage", broken}}).rfind("<error>", 0), 0u);
    EXPECT_STREQ(get_input_file(w.opts), "before.duz");
    TeldSpec_destroy(spec);
  });
}

// The hybrid layer of a tool environment for the body; the HRELTL
// package the world started stays up.
template <typename Body>
void t2h_in_hybrid(TeldWorld& w, Body body) {
  w.set_option("teld_discrete_time", false);
  Brelan_init(w.env);
  body();
  Brelan_quit(w.env);
  Hreltl_Init(w.env);
}

// Reads and compiles a Pexa model in the environment, with a status of its
// own; 0 when it compiles, the report in *report.
int t2h_compile_pexa(TeldWorld& w, const std::string& file, std::string* report) {
  teld::Owned<BrelanCompileStruct_destroy> status(BrelanCompileStruct_create());
  int rc = BrelanParseFile(w.env, status.get(), file.c_str());
  if (rc == 0) rc = BrelanCompileModel(w.env, status.get(), false);
  *report = w.errors();
  return rc;
}

TEST_F(TeldHrcTest, UnderHybridTimeTheHierarchyIsHybridAndItsLeavesArePexaModels) {
  TeldTempDir tmp("teld_impl_hrc");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  // A leaf with a clock of its own: flows are the implementation's to have.
  const std::string stage = t2h_write_file(dir, "stage.pexa",
                                           "MODULE stage\nVAR i : boolean; r : boolean; c : continuous;\n"
                                           "EVENT tick;\nINVAR c <= 1\nFLOW der(c) = 1\n"
                                           "ASSIGN init(r) := FALSE; next(r) := i;\nDEFINE o := r;\n"
                                           "MODULE main\nVAR stage : stage;\n");
  const std::string unfit =
      t2h_write_file(dir, "unfit.pexa", "MODULE stage\nVAR o : boolean;\nMODULE main\nVAR stage : stage;\n");
  const std::string broken = t2h_write_file(dir, "broken.pexa", "MODULE main\nVAR o : ;\n");
  in_tool([&](TeldWorld& w) {
    t2h_in_hybrid(w, [&] {
      TeldSpec_ptr spec = w.compile(kHrcPipeline);
      ASSERT_NE(spec, nullptr) << w.errors();
      w.errors();
      // The problems are built, their properties hybrid LTL ones.
      const std::string problem = t2h_build(w, spec, nullptr, kT2hRefinement, true);
      EXPECT_EQ(problem.rfind("<error>", 0), std::string::npos) << problem;
      Teld2Hrc_ptr t = Teld2Hrc_create(spec, w.atom("stage"));
      Teld2Hrc_set_process_norm_guarantee(t);
      HrcNode_ptr leaf = nullptr;
      ASSERT_TRUE(w.guarded([&] { leaf = Teld2Hrc_do(t); })) << w.errors();
      Oiter props = BrelanHrcNode_get_hreltl_properties_iter(BRELAN_HRC_NODE(leaf));
      ASSERT_FALSE(Oiter_is_end(props));
      EXPECT_EQ(node_get_type(static_cast<node_ptr>(Oiter_element(props))), BRELAN_HRELTLSPEC);
      EXPECT_TRUE(Oiter_is_end(HrcNode_get_ltl_properties_iter(leaf)));
      HrcNode_destroy_recur(leaf);
      Teld2Hrc_destroy(t);

      // The leaf's file joins the architecture as a module: its inputs are
      // formal parameters, its events are left to the processes.
      const std::string model = t2h_implementation(w, spec, nullptr, {{"stage", stage}});
      EXPECT_NE(model.find("MODULE stage(i)\n"), std::string::npos) << model;
      EXPECT_NE(model.find("next(r) := i;\n"), std::string::npos) << model;
      EXPECT_NE(model.find("FLOW der (c)  = 1"), std::string::npos) << model;
      EXPECT_EQ(model.find("EVENT"), std::string::npos) << model;
      // What the reading declared is taken back: the same again gives the
      // same, and the written model compiles on its own.
      EXPECT_FALSE(SymbTable_has_layer(MarvoEnv_get_symb_table(w.env), "model"));
      EXPECT_EQ(t2h_implementation(w, spec, nullptr, {{"stage", stage}}), model);
      const std::string written = t2h_write_file(dir, "written.pexa", model.c_str());
      std::string report;
      EXPECT_EQ(t2h_compile_pexa(w, written, &report), 0) << report;

      // A file that does not fit, or does not parse, stops the build and
      // puts the input file back.
      set_input_file(w.opts, "before.pexa");
      const std::string text = t2h_implementation(w, spec, nullptr, {{"stage", unfit}});
      EXPECT_NE(text.find("Error: the port i of component stage is not declared in the\n"), std::string::npos) << text;
      const std::string unparsed = t2h_implementation(w, spec, nullptr, {{"stage", broken}});
      EXPECT_NE(unparsed.find("file " + broken + ": line 2"), std::string::npos) << unparsed;
      EXPECT_STREQ(get_input_file(w.opts), "before.pexa");
      EXPECT_FALSE(MarvoEnv_has_value(w.env, ENV_BRELAN_PARSE_TREE));
      TeldSpec_destroy(spec);
    });
  });
}

TEST_F(TeldHrcTest, InTheOldLayoutTheImplementationsInputsBecomeItsFormalParameters) {
  TeldTempDir tmp("teld_impl_hrc");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  const std::string stage = t2h_write_file(dir, "stage.duz",
                                           "MODULE main\nVAR i : boolean; r : boolean;\n"
                                           "ASSIGN init(r) := TRUE; next(r) := !i;\nDEFINE o := r;\n");
  std::string model;
  in_tool([&](TeldWorld& w) {
    w.set_option("teld_old_duz_format", true);
    TeldSpec_ptr spec = w.compile(kHrcPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    model = t2h_implementation(w, spec, nullptr, {{"stage", stage}});
    TeldSpec_destroy(spec);
  });
  // The old layout's main is the system itself.
  EXPECT_NE(model.find("MODULE stage(i)\n    VAR\n        r : boolean;\n"), std::string::npos) << model;
  EXPECT_EQ(model.find("        i : boolean;\n"), std::string::npos) << model;
  EXPECT_NE(model.find("s2 : stage(s1.o);\n"), std::string::npos) << model;
  ASSERT_TRUE(load(model)) << problems;
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IFF, op(OP_NEXT, qualified("s1.r")), op(NOT, qualified("_s1.i"))))));
  out_text();
}

}  // namespace

namespace {

// Two stages under an asynchronous parent; the second contract is the one
// the interleaving cannot give.
const char* const kHrcAsync =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : G cmd; guarantee : F G out;\n"
    "  CONTRACT d assume : G cmd; guarantee : G out;\n"
    "ASYNC REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  SUB s2 : stage;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "  CONTRACT d REFINEDBY s1.a, s2.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> F G o);\n";

// The refinement problem of the asynchronous parent, checked by the BDD LTL
// checker: sub-instances interleave, freeze while they stutter and move
// infinitely often, and the implementation obligations of the stuttering
// rewrite decide the refinements as the interleaving semantics does.
TEST_F(TeldHrcTest, AsynchronousRefinementProblemsInterleaveTheirSubInstances) {
  std::string model;
  std::vector<std::string> obligations;
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcAsync);
    ASSERT_NE(spec, nullptr) << w.errors();
    model = t2h_build(w, spec, nullptr, kT2hRefinement, false);
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    for (const char* name : {"c", "d"}) {
      TeldContract_ptr c = TeldComponent_get_contract(sys, w.atom(name));
      Olist_ptr subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c);
      node_ptr po = TeldRefinement_build_PO_implementation(spec, sys, c, Nil, subs);
      obligations.push_back(w.show(TeldAsync_add_gf_not_stutter(sys, po)));
      for (Oiter it = Olist_first(subs); !Oiter_is_end(it); it = Oiter_next(it)) {
        TeldContract_destroy(static_cast<TeldContract_ptr>(Oiter_element(it)));
      }
      Olist_destroy(subs);
    }
    TeldSpec_destroy(spec);
  });
  EXPECT_NE(model.find("        stutter : boolean;\n"), std::string::npos) << model;
  EXPECT_NE(model.find("    TRANS !(s1.stutter & s2.stutter);\n"), std::string::npos) << model;
  EXPECT_NE(model.find("    TRANS (stutter -> next(o) = o);\n    JUSTICE !stutter;\n"), std::string::npos) << model;
  ASSERT_EQ(obligations.size(), 2u);
  // Each obligation, negated, must hold exactly when it is unsatisfiable.
  std::string with_specs = model;
  const std::string specs = "    LTLSPEC !(" + obligations[0] + ");\n    LTLSPEC !(" + obligations[1] + ");\n";
  with_specs.insert(with_specs.find("MODULE stage"), specs);
  ASSERT_TRUE(load(with_specs)) << problems << with_specs;
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(NOT, op(AND, qualified("sys.s1.stutter"), qualified("sys.s2.stutter"))))));
  EXPECT_FALSE(holds(op(OP_GLOBAL, op(OP_NEXT, op(NOT, qualified("sys.s1.stutter"))))));
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(OP_FUTURE, op(NOT, qualified("sys.s2.stutter"))))));
  // The stutter input is read by the transition into its step.
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IMPLIES, op(OP_NEXT, qualified("sys.s1.stutter")),
                                     op(IFF, qualified("sys.s1.o"), op(OP_NEXT, qualified("sys.s1.o")))))));
  EXPECT_FALSE(holds(op(OP_GLOBAL, op(IFF, qualified("sys.s1.o"), op(OP_NEXT, qualified("sys.s1.o"))))));
  const std::vector<node_ptr> props = ltl_props();
  ASSERT_EQ(props.size(), 2u);
  EXPECT_TRUE(holds(props[0])) << obligations[0];
  EXPECT_FALSE(holds(props[1])) << obligations[1];
}

TEST_F(TeldHrcTest, TheWholeArchitectureWaitsForConnectionWarningsAndFeedsTheSystemsInputs) {
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcWrongDirection);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    Teld2Hrc_ptr t = Teld2Hrc_create(spec, Nil);
    EXPECT_FALSE(w.guarded([&] { HrcNode_destroy_recur(Teld2Hrc_get_hrc_node(t)); }));
    EXPECT_NE(w.errors().find("the computation of the implementation(s) cannot be performed until the warnings are "
                              "resolved\n"),
              std::string::npos);
    EXPECT_FALSE(OptsHandler_get_bool_option_value(w.opts, "teld_make_warnings_errors"));
    Teld2Hrc_destroy(t);
    TeldSpec_destroy(spec);
  });
  std::string model;
  in_tool([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kHrcPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    w.errors();
    Teld2Hrc_ptr t = Teld2Hrc_create(spec, Nil);
    HrcNode_ptr h = nullptr;
    ASSERT_TRUE(w.guarded([&] { h = Teld2Hrc_get_hrc_node(t); })) << w.errors();
    model = t2h_dump(w, h);
    HrcNode_destroy_recur(h);
    Teld2Hrc_destroy(t);
    TeldSpec_destroy(spec);
  });
  EXPECT_EQ(model.substr(0, model.find("MODULE sys(")),
            "MODULE main\n"
            "    VAR\n"
            "        sys : sys(cmd);\n"
            "    VAR\n"
            "        cmd : boolean;\n"
            "    DEFINE\n"
            "        out := sys.out;\n");
  ASSERT_TRUE(load(model)) << problems;
  out_text();
}

}  // namespace

namespace {

// An asynchronous system over a synchronous composite with a machine of its
// own (over its sub-instance's output) and a leaf.
const char* const kHrcAsyncMachine =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT a : boolean;\n"
    "  OUTPUT PORT b : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G (a -> F b);\n"
    "ASYNC REFINEMENT\n"
    "  SUB m : mid;\n"
    "  SUB n : cell;\n"
    "  CONNECTION m.x := a;\n"
    "  CONNECTION n.i := m.y;\n"
    "  CONNECTION b := n.o;\n"
    "  CONTRACT c REFINEDBY m.g, n.k;\n"
    "COMPONENT mid\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n"
    "  CONTRACT g assume : TRUE; guarantee : G (x -> F y);\n"
    "REFINEMENT\n"
    "  SUB l : leaf;\n"
    "  VAR r : boolean;\n"
    "  INIT !r;\n"
    "  INIT r = l.o;\n"
    "  TRANS next(r) = next(l.o);\n"
    "  INVAR r -> l.o;\n"
    "  CONNECTION l.i := x;\n"
    "  CONNECTION y := r;\n"
    "  CONTRACT g REFINEDBY l.k;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> F o);\n"
    "COMPONENT cell\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> F o);\n";

// The module of one name in a dump, up to the next module.
std::string t2h_module(const std::string& model, const std::string& header) {
  const size_t start = model.find(header);
  if (start == std::string::npos) return "<no " + header + ">";
  const size_t end = model.find("MODULE ", start + 1);
  return model.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The implementation hierarchy of an asynchronous architecture: the direct
// sub-instances get their own stutter input, the instances below a
// synchronous one receive it as a parameter, the composite's machine only
// constrains the steps where it moves and reads what it does not own
// through monitors; the model reads back and builds.
TEST_F(TeldHrcTest, AsynchronousImplementationHierarchiesInterleave) {
  for (bool disable : {false, true}) {
    std::string model;
    in_tool([&](TeldWorld& w) {
      w.set_option("teld_disable_stutter_constraints", disable);
      TeldSpec_ptr spec = w.compile(kHrcAsyncMachine);
      ASSERT_NE(spec, nullptr) << w.errors();
      w.errors();
      EXPECT_TRUE(TeldAsyncDUZ_is_spec_async(spec));
      Teld2Hrc_ptr t = Teld2Hrc_create(spec, Nil);
      HrcNode_ptr h = nullptr;
      ASSERT_TRUE(w.guarded([&] { h = Teld2Hrc_get_hrc_node(t); })) << w.errors();
      model = t2h_dump(w, h);
      HrcNode_destroy_recur(h);
      Teld2Hrc_destroy(t);
      TeldSpec_destroy(spec);
    });
    SCOPED_TRACE(model);
    const std::string top = t2h_module(model, "MODULE top");
    const std::string mid = t2h_module(model, "MODULE mid");
    const std::string leaf = t2h_module(model, "MODULE leaf");
    // Some sub-instance of the asynchronous system moves in every step.
    EXPECT_EQ(top.find("TRANS !(m.stutter & n.stutter);") == std::string::npos, disable);
    for (const char* line :
         {"IVAR\n        stutter : boolean;", "state := !stutter;", "end := FALSE;", "JUSTICE (!stutter", "INIT !r;",
          "TRANS (stutter | next(r) = next(__ASYNC_MONITOR__", "(stutter ? next(__ASYNC_MONITOR__", "__ASYNC_INIT__",
          "INIT !__Y_ASYNC_INIT__", "TRANS (stutter | ((r -> l.o) & next((r -> l.o))));", "l : leaf(x, stutter);"}) {
      EXPECT_NE(mid.find(line), std::string::npos) << line;
    }
    // The initial condition over the leaf's output waits for the first move.
    EXPECT_EQ(mid.find("INIT r = l.o;"), std::string::npos);
    EXPECT_NE(leaf.find("MODULE leaf(i, stutter)"), std::string::npos);
    EXPECT_NE(leaf.find("TRANS (stutter -> next(o) = o);"), std::string::npos);
    EXPECT_NE(t2h_module(model, "MODULE cell").find("IVAR\n        stutter : boolean;"), std::string::npos);
    ASSERT_TRUE(load(model)) << problems;
    // The composite keeps its value while it stutters, as its frame says.
    EXPECT_TRUE(holds(op(OP_GLOBAL, op(IMPLIES, op(OP_NEXT, qualified("top.m.stutter")),
                                       op(IFF, qualified("top.m.r"), op(OP_NEXT, qualified("top.m.r")))))));
    out_text();
    release_machine();
    restart();
  }
}

}  // namespace
