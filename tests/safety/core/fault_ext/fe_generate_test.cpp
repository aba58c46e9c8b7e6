// Fault modules generated for small libraries and nominal models: the
// extended hierarchy dumped against golden text and read back, the
// behaviour of the extended model checked with the BDD engine, and the
// libraries and models that the extension refuses.
#include <algorithm>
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
#include "safety/core/fault_ext/FeCommonCause.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FeGenerate.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/FeUtils.h"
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
    per_module = new_assoc();
    cc_components = new_assoc();
    cc_modes = new_assoc();
  }
  void TearDown() override {
    if (extended != nullptr) HrcNode_destroy_recur(extended);
    if (nominal != nullptr) HrcNode_destroy_recur(nominal);
    for (FMPredicate_ptr p : preds) FMPredicate_destroy(p);
    clear_assoc_and_free_entries(per_module, fe_utils_clear_hash_olist);
    free_assoc(per_module);
    clear_assoc_and_free_entries(cc_components, fe_utils_clear_hash_cc_comp_info);
    free_assoc(cc_components);
    clear_assoc_and_free_entries(cc_modes, fe_utils_clear_hash_set);
    free_assoc(cc_modes);
    FeMaps_destroy(maps);
    extended = nominal = nullptr;
    maps = nullptr;
    preds.clear();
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
    extended = Fe_extend_all_nominal_hrcs(env, nominal, maps, per_module, list);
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
  hash_ptr per_module = nullptr;
  hash_ptr cc_components = nullptr;
  hash_ptr cc_modes = nullptr;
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
      // Names as the library writes them, not inside the generated modules.
      {kSensors, sensor_library(stuck_mode("m", "next(flt) = Sensor.zz", "TRUE")),
       "line 3: \"Sensor.zz\" undefined in the effects of fault mode \"m\""},
      {kSensors, sensor_library(stuck_mode("m", "TRUE", "next(flt) = zz[1]")),
       "line 3: \"zz[1]\" undefined in the effects of fault mode \"m\""},
      // The nominal model has no variable p to take the type of.
      {kSensors,
       sensor_library("<fault_mode name=\"m\"><effects_model><values><output binds=\"p\" type=\"\" reads=\"r\" "
                      "writes=\"w\"/></values><effect><entering>TRUE</entering><during>TRUE</during></effect>"
                      "</effects_model></fault_mode>"),
       "output \"p\" of fault model \"fm\": module Sensor has no variable or parameter p"},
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

// Faults that wait for no event (two local ones out of NOMINAL, a global
// one from b's fault to a's with the trigger TRUE) may happen and need
// not: each is a choice, never forced in the first step without event, so
// the runs without the fault stay. a's fault is absorbing.
TEST_F(FeGenerateTest, FaultsWithoutTriggerMayHappen) {
  const std::string modes = stuck_mode("a", "TRUE", "TRUE", kPermanent) + stuck_mode("b", "TRUE", "TRUE", kPermanent);
  const std::string global =
      "<global_dynamics_model><transitions><transition from=\"b.fault\" to=\"a.fault\"><trigger>TRUE</trigger>"
      "</transition></transitions></global_dynamics_model>";
  ASSERT_TRUE(extend(kSensors, sensor_library(modes, global, "<instances><pat>s</pat></instances>"))) << problems;
  ASSERT_TRUE(
      load_extended("CTLSPEC AG (s.fm.mode = NOMINAL -> (EX s.fm.mode = NOMINAL & EX s.fm.mode = a#FAULT & "
                    "EX s.fm.mode = b#FAULT))\n"
                    "CTLSPEC AG (s.fm.mode = b#FAULT -> (EX s.fm.mode = b#FAULT & EX s.fm.mode = a#FAULT))\n"
                    "CTLSPEC AG (s.fm.mode = a#FAULT -> AX s.fm.mode = a#FAULT)\n"
                    "CTLSPEC EG s.fm.mode = NOMINAL\n"))
      << problems;
  std::vector<node_ptr> p = ctl_props();
  ASSERT_EQ(p.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(holds_initially(p[i])) << i;
}

// Priorities of transitions on one event: a's local transition and the
// global one to b's fault both wait for a's event e; the local one,
// processed later, is tested first, so b's fault is never reached.
TEST_F(FeGenerateTest, TransitionPrioritiesFollowTheLibraryOrder) {
  const std::string modes = stuck_mode("a", "TRUE", "TRUE", kOnEvent) + stuck_mode("b", "TRUE", "TRUE");
  const std::string global =
      "<global_dynamics_model><transitions><transition from=\"a.nominal\" to=\"b.fault\"><trigger>a.e</trigger>"
      "</transition></transitions></global_dynamics_model>";
  ASSERT_TRUE(extend(kSensors, sensor_library(modes, global, "<instances><pat>s</pat></instances>"))) << problems;
  ASSERT_TRUE(
      load_extended("CTLSPEC AG s.fm.mode != b#FAULT\n"
                    "CTLSPEC EF s.fm.mode = a#FAULT\n"
                    "CTLSPEC AG (s.fm.mode = a#FAULT -> AX s.fm.mode = a#FAULT)\n"))
      << problems;
  std::vector<node_ptr> p = ctl_props();
  ASSERT_EQ(p.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(holds_initially(p[i])) << i;
}

// A library of fault model fm on Sensor (mode m entered on its event) and
// one cause c over the sensors the pattern selects.
std::string caused_library(const std::string& cc_modules) {
  std::string lib = sensor_library(stuck_mode("m", "next(flt) = TRUE", "TRUE", kOnEvent));
  const std::string causes =
      "<common_causes><cause name=\"c\" probability=\"0.2\">" + cc_modules + "</cause></common_causes>";
  lib.insert(lib.rfind("</fault_extension>"), causes);
  return lib;
}

const char* kThreeSensors =
    "MODULE Sensor(i)\n"
    "VAR o : boolean;\n"
    "ASSIGN init(o) := FALSE; next(o) := i;\n"
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR s1 : Sensor(i); s2 : Sensor(i); n : Sensor(i);\n";

const char* kCauseOnS =
    "<cc_module name=\"Sensor\"><instances><pat>s*</pat></instances>"
    "<cc_mode slice=\"fm\" mode=\"m\"><cc_range low=\"0\" high=\"3\"/></cc_mode></cc_module>";

TEST_F(FeGenerateTest, MasterModuleNamesAndMaps) {
  ASSERT_TRUE(extend(kThreeSensors, caused_library(kCauseOnS))) << problems;
  ASSERT_TRUE(Fe_construct_master_cc_hrc(env, extended, maps, per_module, cc_components, cc_modes));
  const std::string text = dump(extended);
  for (const char* part :
       {"counter : 0 .. 3;", "fm#Sensor#fm__m : boolean;", "cc : boolean;",
        "MODULE CC#c(Sensor_cando_m#FAULT, Sensor_mode_is_m)", "_c : CC#c(cSensor_cando_m#FAULT, cSensor_mode_is_m);",
        "s1.fm.cando_m#FAULT, s1.fm.mode_is_m", "s2.fm.cando_m#FAULT, s2.fm.mode_is_m"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  // The master's parameters carry the instance numbers of the selected s1
  // and s2 among the three extended sensors; n is not selected.
  EXPECT_EQ(text.find("n.fm.cando_m#FAULT"), std::string::npos);
  int numbered = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string k = std::to_string(i);
    const bool ca = text.find("Sensor_cando_m#FAULT_" + k) != std::string::npos;
    EXPECT_EQ(ca, text.find("Sensor_mode_is_m_" + k) != std::string::npos) << k;
    numbered += ca ? 1 : 0;
  }
  EXPECT_EQ(numbered, 2);
  auto* component = static_cast<FeCcComponent*>(find_assoc(cc_components, UStringMgr_find_string(strings, "c")));
  ASSERT_NE(component, nullptr);
  char* cc = sprint_node(printer, component->cc);
  EXPECT_STREQ(cc, "_masterCC._c.cc");
  std::free(cc);
  EXPECT_EQ(Olist_get_size(component->instances), 2);
  EXPECT_EQ(st_count(cc_modes), 2);

  // The forced modes of s1 and s2 are no faults of their own; the cause is.
  Olist_ptr list = Olist_create();
  for (FMPredicate_ptr p : preds) Olist_append(list, p);
  Olist_ptr with_causes = Fe_construct_fault_mode_preds(env, extended, maps, list, cc_components, cc_modes);
  Olist_destroy(list);
  ASSERT_NE(with_causes, nullptr);
  std::vector<std::string> texts;
  for (Oiter it = Olist_first(with_causes); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto* p = static_cast<FMPredicate_ptr>(Oiter_element(it));
    char* t = sprint_node(printer, FMPredicate_get_pred(p));
    texts.emplace_back(t);
    std::free(t);
    FMPredicate_destroy(p);
  }
  Olist_destroy(with_causes);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"_masterCC._c.cc", "_s1#fm#mode_is_m", "_s2#fm#mode_is_m", "n.fm.mode_is_m"}));
  EXPECT_TRUE(load(dump(extended))) << problems;
}

// With the BDD engine: the cause forces nothing before it occurs, forces
// the mode when its counter reaches the bound, and then every selected
// instance that could enter the mode (an input decides) is in it at the
// next step. Monitors of main remember, for
// each sensor, whether it could enter the mode while it was forced.
TEST_F(FeGenerateTest, MasterModuleForcesModesWithinTheirBounds) {
  ASSERT_TRUE(extend(kThreeSensors, caused_library(kCauseOnS))) << problems;
  ASSERT_TRUE(Fe_construct_master_cc_hrc(env, extended, maps, per_module, cc_components, cc_modes));
  const std::string v = "_masterCC._c.fm#Sensor#fm__m";
  const std::string cc = "_masterCC._c.cc";
  const std::string counter = "_masterCC._c.counter";
  std::string specs = "VAR was1 : boolean; was2 : boolean; wasn : boolean;\nASSIGN\n";
  for (auto [var, inst] : {std::pair{"was1", "s1"}, std::pair{"was2", "s2"}, std::pair{"wasn", "n"}}) {
    specs +=
        std::string("init(") + var + ") := FALSE; next(" + var + ") := " + v + " & " + inst + ".fm.cando_m#FAULT;\n";
  }
  specs += "CTLSPEC AG (" + v + " -> " + cc + ")\n" +                          //
           "CTLSPEC AG ((" + cc + " & " + counter + " = 3) -> " + v + ")\n" +  //
           "CTLSPEC AG (was1 -> s1.fm.mode_is_m)\n" +                          //
           "CTLSPEC AG (was2 -> s2.fm.mode_is_m)\n" +                          //
           "CTLSPEC AG (!" + cc + " -> " + counter + " = 0)\n" +               //
           "CTLSPEC EF (" + v + " & s1.fm.mode_is_m & s2.fm.mode_is_m)\n" +    //
           "CTLSPEC EF (" + v + " & " + counter + " < 3)\n" +                  //
           "CTLSPEC EF (was1 & was2)\n";
  ASSERT_TRUE(load_extended(specs)) << problems;
  std::vector<node_ptr> p = ctl_props();
  ASSERT_EQ(p.size(), 8u);
  // The initial states that satisfy the INVARs of the cause.
  auto holds = [&](node_ptr formula) {
    bdd_handle set = eval(formula);
    bdd_handle init = BddFsm_get_init(fsm);
    bdd_handle legal = BddFsm_get_state_constraints(fsm);
    bdd_handle start = bdd_and(dd, init, legal);
    const bool ok = bdd_entailed(dd, start, set);
    for (bdd_handle h : {set, init, legal, start}) bdd_free(dd, h);
    return ok;
  };
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(holds(p[i])) << i;
}

// A mode that no local transition enters cannot be forced: the master
// reads FALSE for it and the model still builds.
TEST_F(FeGenerateTest, MasterModuleOnAModeWithoutEntry) {
  std::string lib = sensor_library(stuck_mode("m", "TRUE", "TRUE"));
  lib.insert(lib.rfind("</fault_extension>"),
             std::string("<common_causes><cause name=\"c\">") + kCauseOnS + "</cause></common_causes>");
  ASSERT_TRUE(extend(kThreeSensors, lib)) << problems;
  ASSERT_TRUE(Fe_construct_master_cc_hrc(env, extended, maps, per_module, cc_components, cc_modes));
  const std::string text = dump(extended);
  EXPECT_EQ(text.find("s1.fm.cando_m#FAULT"), std::string::npos) << text;
  EXPECT_NE(text.find("FALSE, s1.fm.mode_is_m"), std::string::npos) << text;
  EXPECT_TRUE(load(text)) << problems;
}

TEST_F(FeGenerateTest, MasterModuleRefusesMissingSlicesAndModes) {
  for (const char* mode : {"<cc_mode slice=\"nofm\" mode=\"m\"><cc_range low=\"0\" high=\"1\"/></cc_mode>",
                           "<cc_mode slice=\"fm\" mode=\"gone\"><cc_range low=\"0\" high=\"1\"/></cc_mode>"}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    ASSERT_TRUE(
        extend(kThreeSensors, caused_library(std::string("<cc_module name=\"Sensor\">") + mode + "</cc_module>")))
        << problems;
    EXPECT_FALSE(Fe_construct_master_cc_hrc(env, extended, maps, per_module, cc_components, cc_modes));
    EXPECT_NE(err_text().find("common cause \"c\""), std::string::npos);
    EXPECT_EQ(st_count(cc_components), 0);
  }
}

}  // namespace
