// Components turned into module hierarchies: interface modules, interface
// and refinement problems with their connections, behaviours and tableau
// constraints, written as models and read back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/hrc/hrc.h"
#include "tool/core/Teld2Hrc.h"
#include "checker/core/mc/mc_fixture.h"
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
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperDuz_create(w.env, file));
  HrcDumper_enable_indentation(dumper, true);
  const bool ok = w.guarded([&] { Hrc_DumpModel(root, dumper); });
  HrcDumper_destroy(dumper);
  std::string text = buffer != nullptr ? std::string(buffer, size) : std::string();
  std::free(buffer);
  return ok ? t2h_lines(text) : "<error>" + w.errors();
}

// The refinement problem of the named component (null: the system).
std::string t2h_refinement(TeldWorld& w, TeldSpec_ptr spec, const char* name, bool contracts = false) {
  std::string text;
  Teld2Hrc_ptr t = Teld2Hrc_create(spec, name != nullptr ? w.atom(name) : Nil);
  if (contracts) Teld2Hrc_set_process_contracts(t);
  HrcNode_ptr h = nullptr;
  if (w.guarded([&] { h = Teld2Hrc_build_refinement_problem_hrc(t); })) {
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

const char* const kHrcLeaf =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT e : event;\n"
    "  INPUT PORT mode : {idle, busy};\n"
    "  OUTPUT PORT n : 0..3;\n"
    "  PARAMETER k : 0..3;\n"
    "  DEFINE big := n > k;\n"
    "  CONTRACT c assume : G mode = idle; guarantee : F big;\n";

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
    {
      TeldWorld w;
      w.set_option("teld_discrete_time", true);
      body(w);
    }
    cmps = held;
  }

  // The refinement problem of a specification's component, or the
  // report.
  std::string refinement(const char* spec_text, const char* component = nullptr, bool contracts = false) {
    std::string text;
    in_tool([&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(spec_text);
      w.errors();
      if (spec == nullptr) {
        text = "<not compiled>";
        return;
      }
      text = t2h_refinement(w, spec, component, contracts);
      TeldSpec_destroy(spec);
    });
    return text;
  }

  // Reads the model back and builds it; the report when it fails.
  void read_back(const std::string& model) {
    SCOPED_TRACE(model);
    EXPECT_TRUE(load(model)) << problems;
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

}  // namespace
