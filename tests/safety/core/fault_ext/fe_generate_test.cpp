// Fault modules generated for small libraries and nominal models: the
// extended hierarchy dumped against golden text and read back, the
// behaviour of the extended model checked with the BDD engine, and the
// libraries and models that the extension refuses.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/node/MasterPrinter.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FeGenerate.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "teld_test_files.h"

namespace {

// One fault model "fm" of module Sensor around the given fault modes, and
// an optional global dynamics model.
std::string sensor_library(const std::string& modes, const std::string& global = "",
                           const std::string& instances = "") {
  return "<fault_extension><extensions><nominal_component_extensions module=\"Sensor\"><fault_models>\n"
         "<fault_model name=\"fm\">" +
         instances + "<fault_modes>\n" + modes + "</fault_modes>" + global +
         "</fault_model></fault_models></nominal_component_extensions></extensions></fault_extension>\n";
}

// A fault mode overriding o, with the given effects and local dynamics.
std::string stuck_mode(const std::string& name, const std::string& entering, const std::string& during,
                       const std::string& ldm = "", const std::string& extra_em = "") {
  return "<fault_mode name=\"" + name +
         "\" probability=\"0.01\"><effects_model name=\"E\"><values>"
         "<output binds=\"o\" type=\"\" reads=\"nom\" writes=\"flt\"/></values>"
         "<effect><entering>" +
         entering + "</entering><during>" + during + "</during></effect>" + extra_em + "</effects_model>" + ldm +
         "</fault_mode>\n";
}

const char* kPermanent =
    "<local_dynamics_model name=\"L\"><transitions><transition from=\"nominal\" to=\"fault\"/></transitions>"
    "</local_dynamics_model>";

// The fault happens when its event does.
const char* kOnEvent =
    "<local_dynamics_model name=\"L\"><events><event name=\"e\"/></events><transitions>"
    "<transition from=\"nominal\" to=\"fault\"><trigger>e</trigger></transition></transitions>"
    "</local_dynamics_model>";

// A sensor that copies its input one step late, twice: s gets the fault
// model (the pattern selects it), n stays nominal.
const char* kSensors =
    "MODULE Sensor(i)\n"
    "VAR o : boolean;\n"
    "ASSIGN init(o) := FALSE; next(o) := i;\n"
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR s : Sensor(i); n : Sensor(i);\n";

class FeGenerateTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  }
  void TearDown() override {
    if (extended != nullptr) HrcNode_destroy_recur(extended);
    if (nominal != nullptr) HrcNode_destroy_recur(nominal);
    for (FMPredicate_ptr p : preds) FMPredicate_destroy(p);
    FeMaps_destroy(maps);
    McTest::TearDown();
  }

  // Reads the nominal model and the library and extends the model; false
  // when the extension refused (the message in problems).
  bool extend(const std::string& model, const std::string& library) {
    if (read_model(model) != 0) {
      ADD_FAILURE() << "model: " << err_text();
      return false;
    }
    node_ptr tree = Parser_get_parsed_tree();
    if (!guarded([&] { nominal = Compile_hrc_from_parse_tree(env, nodes, sym_intern(env, "main"), tree); })) {
      return false;
    }
    FeLibDoc_ptr doc = FeLibDoc_create_from_memory(library.data(), library.size(), "lib.xml");
    if (doc == nullptr) {
      ADD_FAILURE() << "library not well-formed";
      return false;
    }
    maps = FeMaps_create(doc, strings, streams, opts);
    if (maps == nullptr) {
      problems = err_text();
      return false;
    }
    Olist_ptr list = Olist_create();
    extended = Fe_extend_all_nominal_hrcs(env, nominal, maps, nullptr, list);
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      preds.push_back(static_cast<FMPredicate_ptr>(Oiter_element(it)));
    }
    Olist_destroy(list);
    problems = err_text();
    return extended != nullptr;
  }

  std::string dump(HrcNode_ptr root) {
    const std::string path = dir + "/dump.duz";
    std::FILE* file = std::fopen(path.c_str(), "w");
    HrcDumper_ptr dumper = HRC_DUMPER(TavoxHrcDumperDuz_create(env, file));
    HrcDumper_enable_indentation(dumper, true);
    Hrc_DumpModel(root, dumper);
    HrcDumper_destroy(dumper);
    return teld_read_file(path);
  }

  std::vector<std::string> pred_texts() {
    std::vector<std::string> out;
    for (FMPredicate_ptr p : preds) {
      char* text = sprint_node(printer, FMPredicate_get_pred(p));
      out.emplace_back(text);
      std::free(text);
    }
    return out;
  }

  // Loads the dumped extended model with the properties appended to main
  // (the dump writes main first).
  bool load_extended(const std::string& specs) {
    std::string text = dump(extended);
    const std::size_t next_module = text.find("MODULE ", text.find("MODULE main") + 1);
    text.insert(next_module == std::string::npos ? text.size() : next_module, specs + "\n");
    return load(text);
  }

  UStringMgr_ptr strings = nullptr;
  FeMaps_ptr maps = nullptr;
  HrcNode_ptr nominal = nullptr;
  HrcNode_ptr extended = nullptr;
  std::vector<FMPredicate_ptr> preds;
};

TEST_F(FeGenerateTest, StuckOutputModuleMatchesGolden) {
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("stuck", "next(flt) = nom", "next(flt) = flt", kPermanent), "",
                                              "<instances><pat>s</pat></instances>")))
      << problems;
  const std::string text = dump(extended);
  const std::string golden = std::string(TELD_TEST_DATA_DIR) + "/libs/stuck_module.duz";
  if (std::getenv("FE_WRITE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, teld_read_file(golden));
  for (const char* part :
       {"MODULE fm_FM_Mod(o__#read)", "mode : {stuck#FAULT, NOMINAL};", "event : {_#NoEvent};", "o__#write : boolean;",
        "MODULE stuck_fm_Mod(", "o_#fault :=", "mode_is_stuck :=", "MODULE Sensor_#Extended(i)", "o := fm.o_#fault;",
        "next(o_#nominal) := i;", "INIT mode = NOMINAL;", "fm : fm_FM_Mod(o_#nominal);"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(pred_texts(), std::vector<std::string>({"s.fm.mode_is_stuck"}));
  // The nominal tree is left as it was.
  EXPECT_EQ(dump(nominal).find("fm_FM_Mod"), std::string::npos);
  // The dump reads back and compiles.
  EXPECT_TRUE(load(text)) << problems;
}

TEST_F(FeGenerateTest, LocalTransitionOnAnEvent) {
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE", kOnEvent)))) << problems;
  const std::string text = dump(extended);
  for (const char* part : {"trans_trig_guard_#0 := e;", "cando_m#FAULT := (mode = NOMINAL & m.trans_trig_guard_#0);",
                           "event : {m#e, _#NoEvent};", "e := _e;", "NoEvent := ev_#NoEvent;"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_TRUE(load(text)) << problems;
}

TEST_F(FeGenerateTest, NoTransitionsKeepTheMode) {
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE")))) << problems;
  const std::string text = dump(extended);
  EXPECT_NE(text.find("TRANS (next(mode) = mode & NoEvent);"), std::string::npos) << text;
}

TEST_F(FeGenerateTest, DottedEventNamesAreHashed) {
  const std::string ldm =
      "<local_dynamics_model name=\"L\"><events><event name=\"a.b\"/></events></local_dynamics_model>";
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE", ldm)))) << problems;
  EXPECT_NE(dump(extended).find("event : {m#a#b, _#NoEvent};"), std::string::npos);
}

TEST_F(FeGenerateTest, PredicatesAreFullPathsInModeOrder) {
  const std::string model =
      "MODULE Sensor\nVAR o : boolean;\n"
      "MODULE Box\nVAR c : Sensor;\n"
      "MODULE main\nVAR top : Box;\n";
  ASSERT_TRUE(extend(model, sensor_library(stuck_mode("a", "TRUE", "TRUE") + stuck_mode("b", "TRUE", "TRUE"))))
      << problems;
  EXPECT_EQ(pred_texts(), std::vector<std::string>({"top.c.fm.mode_is_a", "top.c.fm.mode_is_b"}));
  EXPECT_DOUBLE_EQ(FMPredicate_get_prob_val(preds[0]), 0.01);
}

TEST_F(FeGenerateTest, VerboseExtensionNamesTheModule) {
  OptsHandler_set_option_value(opts, "verbose_level", "2");
  ASSERT_TRUE(
      extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE"), "", "<instances><pat>s</pat></instances>")))
      << problems;
  EXPECT_NE(out_text().find("FE: Extended Model 'Sensor' renamed to 'Sensor_#Extended'\n"), std::string::npos);
}

TEST_F(FeGenerateTest, RefusedLibrariesAndModels) {
  struct Case {
    std::string model;
    std::string library;
    std::string message;
  };
  const Case cases[] = {
      {kSensors, sensor_library(stuck_mode("m", "", "TRUE")), "has no \"entering\" effect"},
      {kSensors, sensor_library(stuck_mode("m", "TRUE", "")), "has no \"during\" effect"},
      {kSensors, sensor_library(stuck_mode("m", "TRUE", "   ")), "holds \"   \", which is not an expression"},
      {kSensors,
       sensor_library(stuck_mode("m", "TRUE", "TRUE"),
                      "<global_dynamics_model><transitions><transition from=\"m.nominal\" to=\"x.fault\"/>"
                      "</transitions></global_dynamics_model>"),
       "names the fault mode \"x\", which its fault model lacks"},
      {kSensors,
       sensor_library(stuck_mode("m", "TRUE", "TRUE",
                                 "<local_dynamics_model><transitions><transition from=\"nominal\" to=\"broken\"/>"
                                 "</transitions></local_dynamics_model>")),
       "has the state \"broken\", neither \"nominal\" nor \"fault\""},
      {kSensors,
       sensor_library(stuck_mode("m", "TRUE", "TRUE"),
                      "<global_dynamics_model><transitions><transition from=\"m\" to=\"m.fault\"/>"
                      "</transitions></global_dynamics_model>"),
       "has the state \"m\", not written mode.keyword"},
      {kSensors, sensor_library(stuck_mode("m", "next(flt) = ", "TRUE")), "which is not an expression"},
      // The nominal model has no variable p to take the type of.
      {kSensors,
       sensor_library("<fault_mode name=\"m\"><effects_model><values><output binds=\"p\" type=\"\" reads=\"r\" "
                      "writes=\"w\"/></values><effect><entering>TRUE</entering><during>TRUE</during></effect>"
                      "</effects_model></fault_mode>"),
       "Fault extension error: output \"p\" of fault model \"fm\": AF not found"},
      // "#" is allowed in names: the model already has the renamed name.
      {"MODULE Sensor\nVAR o : boolean; o_#nominal : boolean;\nMODULE main\nVAR s : Sensor;\n",
       sensor_library(stuck_mode("m", "TRUE", "TRUE")),
       "the name \"o_#nominal\" for the nominal o is already declared"},
      {"MODULE Sensor\nVAR o : boolean; fm : boolean;\nMODULE main\nVAR s : Sensor;\n",
       sensor_library(stuck_mode("m", "TRUE", "TRUE")), "fault model \"fm\": the instance name is already declared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    if (extended != nullptr) HrcNode_destroy_recur(extended);
    if (nominal != nullptr) HrcNode_destroy_recur(nominal);
    FeMaps_destroy(maps);
    extended = nominal = nullptr;
    maps = nullptr;
    const bool ok = extend(c.model, c.library);
    EXPECT_FALSE(ok);
    EXPECT_NE(problems.find(c.message), std::string::npos) << problems;
    EXPECT_TRUE(preds.empty());
  }
}

class FeRawTest : public FeGenerateTest {
 protected:
  void SetUp() override {
    FeGenerateTest::SetUp();
    raw_dir = dir + "/raw";
    std::filesystem::create_directory(raw_dir);
    const char* old = std::getenv("TEMPDIR");
    if (old != nullptr) saved_tempdir = old;
    had_tempdir = old != nullptr;
    setenv("TEMPDIR", raw_dir.c_str(), 1);
  }
  void TearDown() override {
    if (had_tempdir) {
      setenv("TEMPDIR", saved_tempdir.c_str(), 1);
    } else {
      unsetenv("TEMPDIR");
    }
    FeGenerateTest::TearDown();
  }
  bool raw_dir_empty() { return std::filesystem::is_empty(raw_dir); }
  std::string raw_dir;
  std::string saved_tempdir;
  bool had_tempdir = false;
};

TEST_F(FeRawTest, RawCodeJoinsTheModeModule) {
  const std::string ldm =
      "<local_dynamics_model name=\"L\"><raw>VAR counter : 0..3; ASSIGN init(counter) := 0;</raw>"
      "</local_dynamics_model>";
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE", ldm, "<raw>DEFINE seen := flt;</raw>"))))
      << problems;
  const std::string text = dump(extended);
  EXPECT_NE(text.find("counter : 0 .. 3;"), std::string::npos) << text;
  EXPECT_NE(text.find("seen := flt;"), std::string::npos) << text;
  EXPECT_TRUE(raw_dir_empty());
  EXPECT_TRUE(load(text)) << problems;
}

TEST_F(FeRawTest, RawCodeDeclaringAModuleIsRefused) {
  const std::string ldm =
      "<local_dynamics_model name=\"L\"><raw>VAR x : boolean;\nMODULE Other\nVAR y : boolean;</raw>"
      "</local_dynamics_model>";
  EXPECT_FALSE(extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE", ldm))));
  EXPECT_NE(problems.find("Fault library error: the raw code at line 3 declares a module of its own"),
            std::string::npos)
      << problems;
  EXPECT_TRUE(raw_dir_empty());
  // The process goes on: the nominal model is intact and extends with
  // another library.
  EXPECT_EQ(dump(nominal).find("_#Extended"), std::string::npos);
}

TEST_F(FeRawTest, RawCodeIsReadWithoutPreprocessors) {
  const std::string secret = write_file("secret.duz", "VAR leaked : boolean;\n");
  OptsHandler_set_option_value(opts, OPT_PP_LIST, "cpp");
  const std::string ldm = "<local_dynamics_model name=\"L\"><raw>#include \"" + secret +
                          "\"\nVAR x : boolean;</raw></local_dynamics_model>";
  extend(kSensors, sensor_library(stuck_mode("m", "TRUE", "TRUE", ldm)));
  if (extended != nullptr) {
    EXPECT_EQ(dump(extended).find("leaked"), std::string::npos);
  }
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, OPT_PP_LIST), "cpp");
  EXPECT_TRUE(raw_dir_empty());
}

// With the BDD engine, on the nominal sensor n beside the extended one s
// (equal inputs): while s is nominal it gives n's output; on entering the
// fault its output is TRUE, and while the fault lasts it toggles.
TEST_F(FeGenerateTest, ExtendedBehaviourAgainstTheNominalModel) {
  ASSERT_TRUE(extend(kSensors, sensor_library(stuck_mode("stuck", "next(flt) = TRUE", "next(flt) = !flt", kOnEvent), "",
                                              "<instances><pat>s</pat></instances>")))
      << problems;
  ASSERT_TRUE(
      load_extended("CTLSPEC AG (s.fm.mode = NOMINAL -> s.o = n.o)\n"
                    "CTLSPEC AG (!s.fm.mode_is_stuck -> AX (s.fm.mode_is_stuck -> s.o))\n"
                    "CTLSPEC AG ((s.fm.mode_is_stuck & s.o) -> AX !s.o)\n"
                    "CTLSPEC AG ((s.fm.mode_is_stuck & !s.o) -> AX s.o)\n"
                    "CTLSPEC EF s.fm.mode_is_stuck\n"
                    "CTLSPEC EF (s.fm.mode = NOMINAL & n.o)\n"
                    "CTLSPEC AG (s.fm.mode_is_stuck -> s.o = n.o)\n"))
      << problems;
  std::vector<node_ptr> p = ctl_props();
  ASSERT_EQ(p.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(holds_initially(p[i])) << i;
  EXPECT_FALSE(holds_initially(p[6])) << "the fault must be visible";
}

// Priorities: two local transitions out of NOMINAL enabled together (no
// events, no guards): the later mode's wins; from b's fault the global
// transition to a's fault is taken; a's fault is absorbing. Read by hand
// from the library: NOMINAL -> b#FAULT -> a#FAULT -> a#FAULT.
TEST_F(FeGenerateTest, TransitionPrioritiesFollowTheLibraryOrder) {
  const std::string modes = stuck_mode("a", "TRUE", "TRUE", kPermanent) + stuck_mode("b", "TRUE", "TRUE", kPermanent);
  const std::string global =
      "<global_dynamics_model><transitions><transition from=\"b.fault\" to=\"a.fault\"><trigger>TRUE</trigger>"
      "</transition></transitions></global_dynamics_model>";
  ASSERT_TRUE(extend(kSensors, sensor_library(modes, global, "<instances><pat>s</pat></instances>"))) << problems;
  ASSERT_TRUE(
      load_extended("CTLSPEC AG (s.fm.mode = NOMINAL -> AX s.fm.mode = b#FAULT)\n"
                    "CTLSPEC AG (s.fm.mode = b#FAULT -> AX s.fm.mode = a#FAULT)\n"
                    "CTLSPEC AG (s.fm.mode = a#FAULT -> AX s.fm.mode = a#FAULT)\n"
                    "CTLSPEC EF s.fm.mode = a#FAULT\n"))
      << problems;
  std::vector<node_ptr> p = ctl_props();
  ASSERT_EQ(p.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(holds_initially(p[i])) << i;
}

}  // namespace
