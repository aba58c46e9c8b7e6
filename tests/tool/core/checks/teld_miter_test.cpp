// Concrete miters: the miter of a correct architecture read back, its
// implementation hierarchy built from the generated files, and every
// "agree" output proved invariant by the BDD LTL checker; the files the
// construction writes and refuses to write. Abstract miters: each abstract
// module reaches exactly the predicate valuations its composition reaches.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/parser_int.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/sa/vestrel/vestrel.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/checks/TeldMiter.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

// Two leaves in a row, each leaf copy able to fail when its parameter
// says so; the composite's output reads both.
const char* const kMiterSpec =
    "@requires discrete-time\n"
    "COMPONENT plant system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT safe assume : TRUE; guarantee : G (cmd -> X out);\n"
    "REFINEMENT\n"
    "  SUB a : Leaf;\n"
    "  SUB b : Leaf;\n"
    "  CONNECTION a.x := cmd;\n"
    "  CONNECTION b.x := a.y;\n"
    "  CONNECTION out := a.y | b.y;\n"
    "  CONTRACT safe REFINEDBY a.c, b.c;\n"
    "COMPONENT Leaf\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n"
    "  PARAMETER can_fail : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G (x -> X y);\n";

// The leaf: its output a step behind its input, stuck at FALSE once its
// history variable says it failed; only a copy that can fail ever does.
const char* const kMiterLeaf =
    "MODULE __CIL__(x, can_fail)\n"
    "VAR\n"
    "  r : boolean;\n"
    "  hist_stuck : boolean;\n"
    "ASSIGN\n"
    "  init(r) := FALSE;\n"
    "  next(r) := hist_stuck ? FALSE : x;\n"
    "  init(hist_stuck) := FALSE;\n"
    "  next(hist_stuck) := can_fail ? {hist_stuck, TRUE} : FALSE;\n"
    "DEFINE\n"
    "  y := r;\n"
    "MODULE main\n"
    "VAR\n"
    "  x : boolean;\n"
    "FROZENVAR\n"
    "  can_fail : boolean;\n"
    "VAR\n"
    "  __CIL__ : __CIL__(x, can_fail);\n"
    "DEFINE\n"
    "  y := __CIL__.y;\n";

std::string miter_slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void miter_put(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

class TeldMiterTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
    std::filesystem::create_directory(dir + "/tmp_modules");
    miter_put(dir + "/Leaf.duz", kMiterLeaf);
    miter_put(dir + "/map.txt", "Leaf " + dir + "/Leaf.duz\n");
  }
  void TearDown() override { McTest::TearDown(); }

  // Runs body in a contract environment of its own; the compiler's
  // build-state record of the fixture's environment is put back after it.
  template <typename Body>
  void in_tool(Body body) {
    cmp_struct_ptr held = cmps;
    parsed_tree = Nil;
    {
      TeldWorld w;
      w.set_option("teld_discrete_time", true);
      body(w);
    }
    cmps = held;
  }

  // Generates the miter of spec_text into dir; the errors, empty when it
  // was written.
  std::string generate(TeldWorld& w, const char* spec_text) {
    TeldSpec_ptr spec = w.compile(spec_text);
    if (spec == nullptr) return "<not compiled>";
    w.errors();
    std::FILE* out = std::fopen((dir + "/miter.qct").c_str(), "w");
    const bool ok = w.guarded(
        [&] { TeldMiter_generate_miter(spec, (dir + "/").c_str(), nullptr, false, out, (dir + "/map.txt").c_str()); });
    std::fclose(out);
    TeldSpec_destroy(spec);
    const std::string errors = w.errors();
    return ok ? std::string() : errors.empty() ? "<failed>" : errors;
  }

  // The implementation hierarchy of the miter read back, each leaf from
  // the file of the new mapping file.
  std::string implementation(TeldWorld& w) {
    TeldSpec_ptr miter = w.compile(miter_slurp(dir + "/miter.qct"));
    if (miter == nullptr) return "<not read back>";
    w.errors();
    Teld2Hrc_ptr t = Teld2Hrc_create(miter, Nil);
    hash_ptr table = new_assoc();
    std::istringstream lines(miter_slurp(dir + "/map_con.txt"));
    for (std::string comp, file; lines >> comp >> file;) {
      insert_assoc(table, w.atom(comp.c_str()), UStringMgr_find_string(w.strings, file.c_str()));
    }
    Teld2Hrc_set_component2impl_file(t, table);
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
    std::string text = ok && dumped == 0 ? std::string(buffer, size) : "<error>" + w.errors();
    std::free(buffer);
    Teld2Hrc_destroy(t);
    TeldSpec_destroy(miter);
    return text;
  }

  bool holds(node_ptr formula) {
    McSpec verdict = spec(formula, "LTL");
    guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &verdict); });
    return verdict.checked && verdict.status == 2;
  }

  std::string dir;
  TeldTempDir tmp_dir_{"teld_miter"};
};

TEST_F(TeldMiterTest, TheMiterOfACorrectArchitectureReadsBackAndItsCopiesAgreeUnlessALeafFails) {
  std::string model;
  in_tool([&](TeldWorld& w) {
    ASSERT_EQ(generate(w, kMiterSpec), "");
    model = implementation(w);
  });
  ASSERT_EQ(model.rfind("<", 0), std::string::npos) << model;
  // The generated implementation names the leaf where the placeholder was.
  const std::string generated = miter_slurp(dir + "/tmp_modules/Leaf_con.duz");
  EXPECT_EQ(generated.find("__CIL__"), std::string::npos);
  EXPECT_NE(generated.find("MODULE Leaf(x, can_fail)"), std::string::npos) << generated;
  EXPECT_EQ(miter_slurp(dir + "/map_con.txt"), "Leaf " + dir + "/tmp_modules/Leaf_con.duz\n");
  // One fault mode per history variable of a copy that can fail.
  const std::string faults = miter_slurp(dir + "/faults_def_con.xml");
  EXPECT_NE(faults.find("history=\"plant_MITER_inst.plant_SYSTEM.a.RED_module.hist_stuck\""), std::string::npos)
      << faults;
  EXPECT_NE(faults.find("history=\"plant_MITER_inst.plant_SYSTEM.b.RED_module.hist_stuck\""), std::string::npos);
  EXPECT_EQ(faults.find("REF_module"), std::string::npos);
  // The safety layer reads it as one fault mode per history variable,
  // named after it.
  VestrelTask_ptr task = VESTREL_task_create(env);
  ASSERT_EQ(VESTREL_task_load(task, (dir + "/faults_def_con.xml").c_str()), 0);
  ASSERT_EQ(task->fault_modes.size(), 2u);
  for (VestrelFaultMode* fm : task->fault_modes) {
    ASSERT_EQ(fm->history.size(), 1u);
    EXPECT_EQ(fm->name, fm->history[0].name);
    EXPECT_NE(std::string(UStringMgr_get_string_text(fm->name)).find("RED_module.hist_stuck"), std::string::npos);
  }
  VESTREL_task_free(task);

  ASSERT_TRUE(load(model)) << problems << model;
  // While no copy that can fail has failed, the two copies agree.
  node_ptr nominal = op(AND, op(NOT, qualified("plant_MITER.plant_SYSTEM.a.RED_module.hist_stuck")),
                        op(NOT, qualified("plant_MITER.plant_SYSTEM.b.RED_module.hist_stuck")));
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(IMPLIES, op(OP_HISTORICAL, nominal), qualified("out")))));
  // A failure shows at the output.
  EXPECT_FALSE(holds(op(OP_GLOBAL, qualified("out"))));
  // The reference copies never fail.
  EXPECT_TRUE(holds(op(OP_GLOBAL, op(NOT, qualified("plant_MITER.plant_SYSTEM.a.REF_module.hist_stuck")))));
}

// The generated implementation is written only where nothing is: an
// earlier file or a symbolic link there stops the construction and stays
// as it was; sources that are missing or have no placeholder stop it too.
TEST_F(TeldMiterTest, GeneratedImplementationsAreNeverWrittenOverAnythingAndNeedThePlaceholder) {
  const std::string target = dir + "/tmp_modules/Leaf_con.duz";
  struct Case {
    const char* what;
    std::string leaf;  // the source's text; empty: no source
    bool earlier_file;
    bool link;
    std::string error;
  };
  const Case cases[] = {
      {"an earlier file", kMiterLeaf, true, false, "could not be created: File exists"},
      {"a symbolic link", kMiterLeaf, false, true, "could not be created"},
      {"no placeholder", "MODULE main\nVAR x : boolean;\n", false, false,
       "ERROR: File \"" + dir + "/Leaf.duz\" corrupted!"},
      {"no source", "", false, false, "ERROR: File \"" + dir + "/Leaf.duz\" not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(target);
    std::filesystem::remove(dir + "/victim");
    std::filesystem::remove(dir + "/Leaf.duz");
    if (!c.leaf.empty()) miter_put(dir + "/Leaf.duz", c.leaf);
    if (c.earlier_file) miter_put(target, "kept\n");
    if (c.link) {
      miter_put(dir + "/victim", "kept\n");
      ASSERT_EQ(symlink((dir + "/victim").c_str(), target.c_str()), 0);
    }
    std::string errors;
    in_tool([&](TeldWorld& w) { errors = generate(w, kMiterSpec); });
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    if (c.earlier_file) {
      EXPECT_EQ(miter_slurp(target), "kept\n");
    } else if (c.link) {
      EXPECT_EQ(miter_slurp(dir + "/victim"), "kept\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

// Leaves without a transition constraint, each with one way to fail, and
// the ports of their contract component.
struct AbstractLeaf {
  const char* what;
  const char* module;  // the leaf's module; main is added around it
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  int reachable;  // predicate valuations reached, counted by hand
};

std::string abstract_leaf_model(const AbstractLeaf& leaf) {
  std::string formals;
  for (const std::string& x : leaf.inputs) formals.append(x).append(", ");
  std::string text = std::string(leaf.module) + "MODULE main\nVAR\n";
  for (const std::string& x : leaf.inputs) text.append("  ").append(x).append(" : boolean;\n");
  text.append("FROZENVAR\n  can_fail : boolean;\nVAR\n  __CIL__ : __CIL__(").append(formals).append("can_fail);\n");
  text.append("DEFINE\n");
  for (const std::string& y : leaf.outputs) text.append("  ").append(y).append(" := __CIL__.").append(y).append(";\n");
  return text;
}

std::string abstract_leaf_spec(const AbstractLeaf& leaf) {
  std::string text = "@requires discrete-time\nCOMPONENT plant system\nINTERFACE\n";
  std::string leaf_ports;
  std::string connections;
  for (const std::string& x : leaf.inputs) {
    text.append("  INPUT PORT i_").append(x).append(" : boolean;\n");
    leaf_ports.append("  INPUT PORT ").append(x).append(" : boolean;\n");
    connections.append("  CONNECTION a.").append(x).append(" := i_").append(x).append(";\n");
  }
  for (const std::string& y : leaf.outputs) {
    text.append("  OUTPUT PORT o_").append(y).append(" : boolean;\n");
    leaf_ports.append("  OUTPUT PORT ").append(y).append(" : boolean;\n");
    connections.append("  CONNECTION o_").append(y).append(" := a.").append(y).append(";\n");
  }
  text.append("REFINEMENT\n  SUB a : Leaf;\n").append(connections);
  text.append("COMPONENT Leaf\nINTERFACE\n").append(leaf_ports).append("  PARAMETER can_fail : boolean;\n");
  return text;
}

// With no transition constraint every state that satisfies the invariant
// follows any other, so the abstraction must keep exactly the predicate
// and history valuations the composition of the two copies reaches. Both
// files are read back side by side in one model and each valuation is
// asked of the BDD reachability of each part.
const AbstractLeaf kAbstractLeaves[] = {
    {"an inverting fault, failing only later",
     "MODULE __CIL__(x, can_fail)\nVAR\n  hist_f : boolean;\nINIT !hist_f;\nINVAR !can_fail -> !hist_f;\n"
     "DEFINE\n  y := hist_f ? !x : x;\n",
     {"x"},
     {"y"},
     4},
    {"a stuck output beside a sound one",
     "MODULE __CIL__(a, b, can_fail)\nVAR\n  hist_s : boolean;\nINVAR !can_fail -> !hist_s;\n"
     "DEFINE\n  y := hist_s ? FALSE : a & b;\n  z := a | b;\n",
     {"a", "b"},
     {"y", "z"},
     18},
    {"an internal mode the output hides",
     "MODULE __CIL__(x, can_fail)\nVAR\n  m : {ok, slow, bad};\n  hist_m : boolean;\n"
     "INVAR (m = bad) <-> hist_m;\nINVAR !can_fail -> m != bad;\n"
     "DEFINE\n  y := m = bad ? TRUE : x;\n",
     {"x"},
     {"y"},
     6},
};

class TeldMiterAbstractTest : public TeldMiterTest, public ::testing::WithParamInterface<int> {};

TEST_P(TeldMiterAbstractTest, AbstractModulesReachExactlyThePredicateValuationsOfTheirComposition) {
  {
    const AbstractLeaf& leaf = kAbstractLeaves[GetParam()];
    SCOPED_TRACE(leaf.what);
    const std::string d = dir;
    std::filesystem::create_directories(d + "/tmp_modules");
    std::filesystem::create_directories(d + "/cache_modules");
    miter_put(d + "/Leaf.duz", abstract_leaf_model(leaf));
    miter_put(d + "/map.txt", "Leaf " + d + "/Leaf.duz\n");
    std::string errors;
    in_tool([&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(abstract_leaf_spec(leaf));
      ASSERT_NE(spec, nullptr);
      w.errors();
      const bool ok = w.guarded(
          [&] { TeldMiter_generate_miter(spec, (d + "/").c_str(), nullptr, true, nullptr, (d + "/map.txt").c_str()); });
      TeldSpec_destroy(spec);
      errors = ok ? std::string() : "<failed>" + w.errors();
    });
    ASSERT_EQ(errors, "");
    const std::string stage = miter_slurp(d + "/cache_modules/stage_Leaf.duz");
    const std::string abstract = miter_slurp(d + "/tmp_modules/Leaf_abs.duz");
    EXPECT_EQ(miter_slurp(d + "/map_abs.txt"), "Leaf " + d + "/tmp_modules/Leaf_abs.duz\n");
    // The abstract module keeps only the predicates and the history.
    EXPECT_EQ(abstract.find("ref."), std::string::npos) << abstract;
    // The kept variables as the stage file lists them.
    std::vector<std::string> kept;
    std::istringstream lines(stage);
    for (std::string line; std::getline(lines, line);) {
      for (const char* head : {"PRED ", "MIRROR "}) {
        if (line.rfind(head, 0) == 0)
          kept.push_back(line.substr(std::strlen(head), line.size() - std::strlen(head) - 1));
      }
    }
    ASSERT_EQ(kept.size(), leaf.inputs.size() + leaf.outputs.size() + 1) << stage;
    auto in_abstract = [](const std::string& v) {
      if (v.rfind("pred_in_", 0) == 0) return "a." + v.substr(8);
      if (v.rfind("pred_out_", 0) == 0) return "a." + v.substr(9);
      std::string name = v;
      name.replace(name.find("__CIL__"), 7, "Leaf");
      return "a.Leaf_inst." + name;
    };
    auto renamed = [](std::string text, const char* module) {
      text.replace(text.find("MODULE main"), 11, std::string("MODULE ") + module);
      return text;
    };
    ASSERT_TRUE(load(renamed(stage, "Comp") + renamed(abstract, "Abs") + "MODULE main\nVAR\n  c : Comp;\n  a : Abs;\n"))
        << problems;
    bdd_handle init = BddFsm_get_init(fsm);
    auto reached = [&](const std::vector<std::string>& names, unsigned valuation) {
      node_ptr conj = T();
      for (std::size_t i = 0; i < names.size(); ++i) {
        node_ptr v = qualified(names[i]);
        conj = op(AND, conj, (valuation >> i & 1) != 0 ? v : op(NOT, v));
      }
      bdd_handle s = eval(op(EF, conj));
      bdd_handle both = bdd_and(dd, s, init);
      const bool some = !bdd_is_false(dd, both);
      bdd_free(dd, both);
      bdd_free(dd, s);
      return some;
    };
    std::vector<std::string> composed_names;
    std::vector<std::string> abstract_names;
    for (const std::string& v : kept) {
      composed_names.push_back("c." + v);
      abstract_names.push_back(in_abstract(v));
    }
    int count = 0;
    for (unsigned valuation = 0; valuation < (1u << kept.size()); ++valuation) {
      const bool composed = reached(composed_names, valuation);
      EXPECT_EQ(reached(abstract_names, valuation), composed) << "valuation " << valuation;
      count += composed ? 1 : 0;
    }
    EXPECT_EQ(count, leaf.reachable);
    bdd_free(dd, init);
  }
}

INSTANTIATE_TEST_SUITE_P(Leaves, TeldMiterAbstractTest, ::testing::Range(0, 3));
}  // namespace
