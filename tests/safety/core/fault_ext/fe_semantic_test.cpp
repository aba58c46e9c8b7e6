// The semantic check of fault libraries against a nominal model (a table
// of libraries, each with the issues it must give), the loader of the
// fault-extension package, and the writers of extended models and task
// files, read back by the model reader and the task reader.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/parser.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeCommonCause.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FePkg.h"
#include "safety/core/fault_ext/FeUtils.h"
#include "safety/core/sa/vestrel/vestrel.h"
#include "teld_test_files.h"

namespace {

// Builds small fault libraries from string helpers and compares the issues of the semantic check,
// word for word, with those expected against this nominal model. Other tests load libraries from
// disk, extend the model, dump it with its task file and read both back. The fixture holds one
// nominal hierarchy, one set of maps and one check result; the hierarchy must be read before a
// library can be checked or extended. The model's shape matters to the cases: Sensor has two
// instances, s and t, while Lone is declared but has none.
const char* kModel =
    "MODULE Sensor(i)\n"
    "VAR o : 0..5; e : {a, b, c}; st : boolean;\n"
    "IVAR w : 0..3; ev : boolean;\n"
    "DEFINE d := o > 2;\n"
    "ASSIGN init(o) := 0;\n"
    "MODULE Lone\n"
    "VAR x : boolean;\n"
    "MODULE main\n"
    "IVAR i : boolean;\n"
    "VAR s : Sensor(i); t : Sensor(i);\n";

// The defaults give a mode without issues, so a case spells out only the part it wants to be
// wrong. The local dynamics, if given, follow the effects model.
std::string mode(const std::string& name, const std::string& prob = "0.1", const std::string& outputs = "",
                 const std::string& ldm = "") {
  return "<fault_mode name=\"" + name + "\" probability=\"" + prob + "\"><effects_model><values>" + outputs +
         "</values><effect><entering>TRUE</entering><during>TRUE</during></effect></effects_model>" + ldm +
         "</fault_mode>";
}

// instances and rest are whole elements, tags included, put before and after the fault modes; left
// empty they add nothing.
std::string fault_model(const std::string& name, const std::string& modes, const std::string& rest = "",
                        const std::string& instances = "") {
  return "<fault_model name=\"" + name + "\">" + instances + "<fault_modes>" + modes + "</fault_modes>" + rest +
         "</fault_model>";
}

// Everything sits on one line, so a message that quotes a position says line '1'. sensor_models
// extends Sensor, and other takes further component extensions, such as one for Lone.
std::string library(const std::string& sensor_models, const std::string& causes = "", const std::string& other = "") {
  return "<fault_extension><extensions><nominal_component_extensions module=\"Sensor\"><fault_models>" + sensor_models +
         "</fault_models></nominal_component_extensions>" + other + "</extensions><common_causes>" + causes +
         "</common_causes></fault_extension>";
}

// An output of its own names: two outputs of one mode never share them
// (their module could not declare both).
std::string output(const std::string& binds, const std::string& type) {
  // For example, output("o", "0..3") reads r_o and writes w_o. An empty type still writes the
  // attribute, with an empty value.
  return "<output binds=\"" + binds + "\" type=\"" + type + "\" reads=\"r_" + binds + "\" writes=\"w_" + binds + "\"/>";
}

// Both ends are written as mode and state joined by a dot, such as m1.fault; nothing is checked
// here, so a case can pass "nodot" to get an issue.
std::string global_transition(const std::string& from, const std::string& to, const std::string& body = "") {
  return "<global_dynamics_model><transitions><transition from=\"" + from + "\" to=\"" + to + "\">" + body +
         "</transition></transitions></global_dynamics_model>";
}

// The cause is named C with probability 0.5 throughout, and the expected issues and the dumped
// task file quote both.
std::string cause(const std::string& modules) {
  return "<cause name=\"C\" probability=\"0.5\">" + modules + "</cause>";
}

std::string cc_module(const std::string& module, const std::string& modes, const std::string& pats = "") {
  // Unlike fault_model, this adds the instances tags itself, so pats holds only pat elements.
  // Without patterns the element is left out, which selects every instance.
  return "<cc_module name=\"" + module + "\">" + (pats.empty() ? "" : "<instances>" + pats + "</instances>") + modes +
         "</cc_module>";
}

// The bounds are written as given, even in the wrong order: 2 and 1 make the invalid interval
// [2,1] of one case.
std::string cc_mode(const std::string& slice, const std::string& m, int low, int high) {
  return "<cc_mode slice=\"" + slice + "\" mode=\"" + m + "\"><cc_range low=\"" + std::to_string(low) + "\" high=\"" +
         std::to_string(high) + "\"/></cc_mode>";
}

// Owns the hierarchy, maps and result that its helpers create, and frees them before the
// environment they were built on goes away.
class FeSemanticTest : public McTest {
 protected:
  void SetUp() override {
    // The base comes first: it prepares env, from which the string manager is taken on the next
    // line.
    McTest::SetUp();
    strings = MarvoEnv_get_string_mgr(env);
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // in one process use the same path, which TearDown removes each time.
    dir = testing::TempDir() + "/fe_semantic_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Result, maps and hierarchy go in that order, the check's findings before the things they
    // were drawn from, and all of them before the base class tears down env.
    if (result != nullptr) FeCheck_destroy_result(result);
    FeMaps_destroy(maps);
    if (nominal != nullptr) HrcNode_destroy_recur(nominal);
    // The pointers must be cleared because TearDown can run twice on one object: DumpsReadBack
    // calls it midway and the framework calls it again at the end. A stale pointer would then be
    // freed twice.
    result = nullptr;
    maps = nullptr;
    nominal = nullptr;
    std::filesystem::remove_all(dir);
    McTest::TearDown();
  }

  bool read_nominal(const std::string& model) {
    // read_model returns 0 on success, so the test is turned round to give this helper its
    // true-for-success result.
    if (read_model(model) != 0) return false;
    node_ptr tree = Parser_get_parsed_tree();
    // The hierarchy is built with main as its root. The assignment happens inside the guarded
    // call, so on failure nominal keeps its old value and false is returned.
    return guarded([&] { nominal = Compile_hrc_from_parse_tree(env, nodes, sym_intern(env, "main"), tree); });
  }

  // The messages of the semantic check of the library, in order.
  std::vector<std::string> messages(const std::string& lib) {
    // Drops what the last call left, so a test can check one library after another against the
    // same hierarchy.
    FeMaps_destroy(maps);
    if (result != nullptr) FeCheck_destroy_result(result);
    // Needed for the early return below: without it TearDown would destroy the old result a second
    // time.
    result = nullptr;
    FeLibDoc_ptr doc = FeLibDoc_create_from_memory(lib.data(), lib.size(), "lib.xml");
    // The document is not destroyed here after being passed on, and no test does so either; only a
    // document that is queried directly is destroyed by hand. A null document skips the call and
    // ends in the same failure branch.
    maps = doc != nullptr ? FeMaps_create(doc, strings, streams, opts) : nullptr;
    if (maps == nullptr) {
      // An empty list alone would look like a library without issues, so the failure is recorded
      // explicitly. ADD_FAILURE also works in a function that returns a value.
      ADD_FAILURE() << "library not read: " << err_text();
      return {};
    }
    result = FeCheck_semantic_check(env, nominal, maps, nullptr);
    std::vector<std::string> out;
    // The messages are copied, so the returned list stays good after the next call has destroyed
    // this result.
    for (const FeCheckIssue& i : result->issues) out.push_back(i.message);
    return out;
  }

  // Puts a text under the test's directory and returns its path, as the loader takes a file name.
  // The file is closed before the return, so the loader sees all of it.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }

  // Taken from env and never freed here.
  UStringMgr_ptr strings = nullptr;
  std::string dir;
  // Stays in place across calls of messages(); only TearDown frees it.
  HrcNode_ptr nominal = nullptr;
  FeMaps_ptr maps = nullptr;
  FeCheckResult_ptr result = nullptr;
};

// One row of the table: a label for failure reports, a library and its issues in the order the
// check gives them. No issues means a library that passes.
struct SemanticCase {
  const char* what;
  std::string lib;
  std::vector<std::string> issues;
};

TEST_F(FeSemanticTest, LibrariesGiveTheirIssues) {
  ASSERT_TRUE(read_nominal(kModel)) << problems;
  const std::string ok_mode = mode("m");
  const std::string ok = fault_model("F", ok_mode);
  // Left open on purpose: the cases that use it add their events and the closing tags themselves.
  const std::string ev = "<local_dynamics_model><events>";
  // Probabilities run from 0 to 1 with 1 allowed: 1.5, -0.1, trailing text as in 0.5x and the
  // overflowing 1e999 are issues, 0.5 and 1 are not. A bound type must fit inside the nominal one:
  // 0..3 and 1..1 fit in 0..5, 0..7 does not. Only state variables and defines can be overridden,
  // so the input w is refused as an output. In the common causes row, several kinds of mistake
  // share one library, which shows that the check goes on after the first.
  const std::vector<SemanticCase> cases = {
      {"a clean library", library(ok), {}},
      {"probabilities",
       library(fault_model("F", mode("a", "1.5") + mode("b", "-0.1") + mode("c", "0.5x") + mode("d", "1e999") +
                                    mode("e", "0.5") + mode("f", "1"))),
       {"In Fault Mode 'a' invalid probability value '1.5'", "In Fault Mode 'b' invalid probability value '-0.1'",
        "In Fault Mode 'c' invalid probability value '0.5x'", "In Fault Mode 'd' invalid probability value '1e999'"}},
      {"a module without instances",
       library(ok, "",
               "<nominal_component_extensions module=\"Lone\"><fault_models>" + ok +
                   "</fault_models></nominal_component_extensions>"),
       {"Nominal Component 'Lone' does not exists in the Nominal Model"}},
      {"a fault model named as a module",
       library(fault_model("Sensor", ok_mode)),
       {"Fault Model 'Sensor' clashes with Nominal Model module 'Sensor'"}},
      {"patterns selecting nothing",
       library(fault_model("F", ok_mode, "", "<instances><pat>nothing*</pat></instances>")),
       {"Slice 'F' has empty instances (wrong wildcards?)"}},
      {"compatible bindings",
       library(fault_model(
           "F",
           mode("m", "0.1", output("o", "0..3") + output("e", "{a, b}") + output("st", "boolean") + output("d", "")))),
       {}},
      {"incompatible bindings",
       library(fault_model("F", mode("m", "0.1", output("o", "0..7"))) +
               fault_model("G", mode("m", "0.1", output("e", "{a, z}"))) +
               fault_model("H", mode("m", "0.1", output("st", "0..2000000000"))) +
               fault_model("I", mode("m", "0.1", output("d", "0..2000000000")))),
       {"Incompatible binding between nominal model symbol 'o' with type '0 .. 5' and AS with type '0 .. 7'",
        "Incompatible binding between nominal model symbol 'e' with type '{c, b, a}' and AS with type '{z, a}'",
        "Incompatible binding between nominal model symbol 'st' with type 'boolean' and AS with type "
        "'0 .. 2000000000'",
        "Incompatible binding between nominal model symbol 'd' with type 'o > 2' and AS with type "
        "'0 .. 2000000000'"}},
      {"a single value of the nominal range", library(fault_model("F", mode("m", "0.1", output("o", "1..1")))), {}},
      {"outputs that cannot be overridden",
       library(fault_model("F", mode("m", "0.1", output("w", "") + output("nothing", "")))),
       {"Affected symbol 'w' does not exists or is not declared as DEFINE or state VAR in the Nominal Model",
        "Affected symbol 'nothing' does not exists or is not declared as DEFINE or state VAR in the Nominal Model"}},
      {"an output bound twice",
       library(fault_model("F", mode("m", "0.1", output("o", ""))) +
               fault_model("G", mode("m", "0.1", output("o", "")))),
       {"Affected symbol 'o' has already been used in Fault Model 'G' at line '1'"}},
      {"global transitions",
       library(fault_model("F", mode("m1") + mode("m2"), global_transition("m1.fault", "m2.nominal") + "") +
               fault_model("G", mode("m1"), global_transition("m1.broken", "m3.fault")) +
               fault_model("H", mode("m1"), global_transition("nodot", "m1.fault"))),
       {"Invalid transition identificator 'm1.broken'", "Unable to find transition identificator 'm3.fault'",
        "Invalid transition identificator"}},
      {"bound events",
       library(fault_model("F", mode("m", "0.1", "",
                                     ev + "<event name=\"e1\" connected=\"yes\" binds=\"i\"/>"
                                          "<event name=\"e2\" connected=\"yes\" binds=\"o\"/>"
                                          "<event name=\"e3\" connected=\"yes\" binds=\"w\"/>"
                                          "<event name=\"e4\" connected=\"yes\" binds=\"zz\"/>"
                                          "<event name=\"e5\" connected=\"yes\" binds=\"ev\"/>"
                                          "</events></local_dynamics_model>"))),
       {"Binded symbol 'o' is not riconducible to an input variable", "Binded symbol 'w' is not boolean",
        "Binding symbol 'zz' not found in Nominal Module 'Sensor'"}},
      {"guards and triggers",
       library(fault_model("F", mode("m", "0.1", "",
                                     ev + "<event name=\"e\"/></events><transitions>"
                                          "<transition from=\"nominal\" to=\"fault\"><trigger>e</trigger>"
                                          "<guard>o &gt; 1 &amp; st</guard></transition>"
                                          "<transition from=\"fault\" to=\"broken\"><trigger>nope</trigger>"
                                          "<guard>zz</guard></transition></transitions></local_dynamics_model>"))),
       {"Trigger symbol 'nope' not in the bounded events list", "Guard symbol 'zz' not in fault mode's valid symbols",
        "Invalid transition identificator 'broken'"}},
      {"common causes",
       library(ok + fault_model("G", ok_mode),
               cause(cc_module("Sensor", cc_mode("F", "m", 2, 1)) + cc_module("Sensor", cc_mode("X", "m", 0, 1)) +
                     cc_module("Sensor", cc_mode("F", "q", 0, 1) + cc_mode("G", "m", 0, 1) + cc_mode("G", "m", 0, 1)) +
                     cc_module("main", cc_mode("F", "m", 0, 1)) + cc_module("Nope", cc_mode("F", "m", 0, 1)))),
       {"In Common Cause 'C', module name 'Sensor', slice 'F', mode 'm', interval is invalid ([2,1])",
        "In Common Cause 'C', module name 'Sensor', slice 'X' does not exist",
        "In Common Cause 'C', module name 'Sensor', slice 'F', mode 'q' does not exist",
        "In Common Cause 'C', module name 'Sensor', slice 'G', mode 'm' occurs more than once",
        "In Common Cause 'C' module name 'main' is invalid (was not extended)",
        "In Common Cause 'C' module name 'Nope' is invalid (module not existing)",
        "In Common Cause 'C' module 'Sensor' has 2 overlapping instances"}},
      {"a cause whose patterns select nothing",
       library(ok, cause(cc_module("Sensor", cc_mode("F", "m", 0, 1), "<pat>x*</pat>"))),
       {"In Common Cause 'C' module 'Sensor' has empty instances (wrong wildcards?)"}},
  };
  for (const SemanticCase& c : cases) {
    // Adds the row's label to a failure, as the compared lists do not say which library gave them.
    SCOPED_TRACE(c.what);
    // Comparing whole lists checks the order and the number of issues too, so an extra message
    // fails as surely as a missing one.
    EXPECT_EQ(messages(c.lib), c.issues);
    // Reads the result that messages() has just left in the fixture, so it must come after that
    // call.
    EXPECT_EQ(FeCheck_result_has_errors(result), !c.issues.empty());
  }
}

// The loader gives 0 for a library now loaded, 1 for a file that is not well-formed XML and 2 for
// a readable document refused later, be it for a repeated fault model name or for an issue of the
// semantic check.
TEST_F(FeSemanticTest, LoaderStatuses) {
  ASSERT_TRUE(read_nominal(kModel)) << problems;
  // The check reads the environment's hierarchy: ours for the test.
  void* own = MarvoEnv_set_or_replace_value(env, ENV_HRC_HIERARCHY, nominal);
  const std::string dtd = std::string(TELD_SOURCE_DIR) + "/src/safety/core/fault_ext";
  // The environment gets a bare pointer to the text of dtd, so that string has to outlive the
  // loads below.
  MarvoEnv_set_value(env, "fe_check_dtd_file_path", const_cast<char*>(dtd.c_str()));
  // Nothing loaded: quitting does nothing.
  FE_quit(env);
  EXPECT_EQ(Fe_get_loaded_maps(env), nullptr);
  // The root element is never closed, so parsing itself fails and there is no library to check.
  EXPECT_EQ(Fe_load_doc(env, true, write("bad.xml", "<fault_extension>").c_str(), &result), 1);
  EXPECT_EQ(Fe_load_doc(env, true,
                        write("dup.xml", library(fault_model("F", mode("m")) + fault_model("F", mode("m")))).c_str(),
                        &result),
            2);
  EXPECT_EQ(Fe_get_loaded_maps(env), nullptr);
  // A load that ended with 2 is followed by freeing and clearing the result, so that the next load
  // does not overwrite a pointer still owned. The result of the good load is left for TearDown.
  FeCheck_destroy_result(result);
  result = nullptr;
  EXPECT_EQ(Fe_load_doc(env, true, write("prob.xml", library(fault_model("F", mode("m", "1.5")))).c_str(), &result), 2);
  EXPECT_EQ(Fe_get_loaded_maps(env), nullptr);
  FeCheck_destroy_result(result);
  result = nullptr;
  EXPECT_EQ(Fe_load_doc(env, true, write("ok.xml", library(fault_model("F", mode("m")))).c_str(), &result), 0);
  FeMaps_ptr first = Fe_get_loaded_maps(env);
  ASSERT_NE(first, nullptr);
  // A failing load keeps the maps loaded before; a good one replaces them.
  EXPECT_EQ(Fe_load_doc(env, false, write("bad2.xml", "<x").c_str(), nullptr), 1);
  // The very same maps must still be there: a failed load may not touch them, even to build them
  // again.
  EXPECT_EQ(Fe_get_loaded_maps(env), first);
  EXPECT_EQ(Fe_load_doc(env, false, write("ok2.xml", library(fault_model("G", mode("m")))).c_str(), nullptr), 0);
  EXPECT_NE(Fe_get_loaded_maps(env), nullptr);
  FE_quit(env);
  EXPECT_EQ(Fe_get_loaded_maps(env), nullptr);
  // Gives the environment its own hierarchy back. nominal belongs to the fixture and is freed in
  // TearDown, so leaving it registered would leave env with a dangling pointer.
  MarvoEnv_set_or_replace_value(env, ENV_HRC_HIERARCHY, own);
}

// The extended model with a cause, dumped and read back; its task file read
// back by the task reader gives the same fault modes and causes.
TEST_F(FeSemanticTest, DumpsReadBack) {
  // A mode with these dynamics goes from nominal to fault when event e occurs. Both modes of the
  // library use it.
  const std::string ldm =
      "<local_dynamics_model><events><event name=\"e\"/></events><transitions><transition from=\"nominal\" "
      "to=\"fault\"><trigger>e</trigger></transition></transitions></local_dynamics_model>";
  // The cause triggers only mode m, with the range 1 to 3 that is looked for again in the task
  // file; mode n stays outside it.
  const std::string lib =
      library(fault_model("fmx", mode("m", "0.25", output("st", ""), ldm) + mode("n", "0.5", "", ldm)),
              cause(cc_module("Sensor", cc_mode("fmx", "m", 1, 3))));
  ASSERT_TRUE(read_nominal(kModel)) << problems;
  FeLibDoc_ptr doc = FeLibDoc_create_from_memory(lib.data(), lib.size(), "lib.xml");
  maps = FeMaps_create(doc, strings, streams, opts);
  ASSERT_NE(maps, nullptr) << err_text();
  // Three tables and a list carry data between the steps, which must run in this order: extending
  // receives per_module and preds, building the common cause part takes per_module with components
  // and modes, and the final predicate list is made from preds, components and modes.
  hash_ptr per_module = new_assoc();
  hash_ptr components = new_assoc();
  hash_ptr modes = new_assoc();
  Olist_ptr preds = Olist_create();
  // Returns a hierarchy separate from nominal, which the test has to destroy itself; TearDown
  // knows only nominal.
  HrcNode_ptr extended = Fe_extend_all_nominal_hrcs(env, nominal, maps, per_module, preds);
  ASSERT_NE(extended, nullptr) << err_text();
  ASSERT_TRUE(Fe_construct_master_cc_hrc(env, extended, maps, per_module, components, modes));
  Olist_ptr all = Fe_construct_fault_mode_preds(env, extended, maps, preds, components, modes);

  const std::string model = dir + "/extended.duz";
  const std::string task = dir + "/task.xml";
  // Writes the model and the task file in one call. The last argument is the anonymiser, and null
  // keeps the plain names.
  EXPECT_EQ(Fe_dump_extended_module(env, maps, components, extended, model.c_str(), all, task.c_str(), nullptr), 0);
  const std::string text = teld_read_file(task);
  // The cause's predicate lies in the added master module, under the instance _C, which is made
  // from the name C.
  EXPECT_NE(text.find("<cc name=\"C\" fm=\"_masterCC._C.cc\" probability=\"0.5\">"), std::string::npos) << text;

  VestrelTask_ptr vt = VESTREL_task_create(env);
  EXPECT_EQ(VESTREL_task_load_text(vt, text.data(), text.size()), 0) << err_text();
  std::vector<std::string> names;
  for (VestrelFaultMode* fm : vt->fault_modes) names.emplace_back(UStringMgr_get_string_text(fm->name));
  std::vector<std::string> expected;
  // The expected names are printed from the same predicates that were dumped, so the list also
  // pins down the order of the fault modes in the task file.
  for (Oiter it = Olist_first(all); !Oiter_is_end(it); it = Oiter_next(it)) {
    char* p = sprint_node(printer, FMPredicate_get_pred(static_cast<FMPredicate_ptr>(Oiter_element(it))));
    expected.emplace_back(p);
    // The printed text belongs to the caller and has been copied into the vector by now.
    std::free(p);
  }
  EXPECT_EQ(names, expected);
  ASSERT_EQ(vt->common_causes.size(), 1u);
  // The library lists a single cc_mode, but Sensor is instantiated twice, as s and t, so the task
  // file has one entry for each instance.
  EXPECT_EQ(vt->common_causes[0]->modes.size(), 2u);
  EXPECT_EQ(vt->common_causes[0]->modes[0].low, 1);
  EXPECT_EQ(vt->common_causes[0]->modes[0].high, 3);
  VESTREL_task_free(vt);

  // The dumped model reads back and builds.
  EXPECT_TRUE(load(teld_read_file(model))) << problems;

  // A path that cannot be opened is named and fails the call.
  const std::string nowhere = dir + "/missing/task.xml";
  // The directory "missing" is never created, so the file cannot be opened. The call has to return
  // 1 and name the path.
  EXPECT_EQ(Fe_dump_all_fault_mode_predicates(env, maps, components, all, nowhere.c_str()), 1);
  EXPECT_NE(err_text().find("Unable to create file " + nowhere), std::string::npos);

  // The same through the anonymising dumper: predicates and model agree
  // on the new names.
  NodeAnonymizerBase_ptr anonymizer = NodeAnonymizerAtom_create(env, nullptr, 1024);
  const std::string anon_model = dir + "/anonymous.duz";
  const std::string anon_task = dir + "/anonymous.xml";
  // One anonymiser serves both files. With two of them, a predicate in the task file could get
  // another name than the same symbol in the model.
  EXPECT_EQ(
      Fe_dump_extended_module(env, maps, components, extended, anon_model.c_str(), all, anon_task.c_str(), anonymizer),
      0);
  const std::string anon_text = teld_read_file(anon_model);
  const std::string anon_task_text = teld_read_file(anon_task);
  EXPECT_EQ(anon_text.find("Sensor"), std::string::npos);
  // Parts of the plain predicate names that must not come through. The model name fmx is
  // distinctive enough for such a search; a single letter like F could turn up in any text.
  for (const char* plain : {"mode_is_", "fmx", "masterCC"}) {
    EXPECT_EQ(anon_task_text.find(plain), std::string::npos) << plain << "\n" << anon_task_text;
  }
  vt = VESTREL_task_create(env);
  EXPECT_EQ(VESTREL_task_load_text(vt, anon_task_text.data(), anon_task_text.size()), 0) << err_text();
  // Only the count can be compared with the plain run, as the names are now different.
  EXPECT_EQ(vt->fault_modes.size(), expected.size());
  std::vector<std::string> anon_names;
  // Copied because the task is freed on the next line, while the names are needed at the end of
  // the test.
  for (VestrelFaultMode* fm : vt->fault_modes) anon_names.emplace_back(UStringMgr_get_string_text(fm->name));
  VESTREL_task_free(vt);

  // preds and all hold predicates of their own, so the elements of both lists are destroyed, and
  // each list after its elements.
  for (Olist_ptr l : {preds, all}) {
    for (Oiter it = Olist_first(l); !Oiter_is_end(it); it = Oiter_next(it)) {
      FMPredicate_destroy(static_cast<FMPredicate_ptr>(Oiter_element(it)));
    }
    Olist_destroy(l);
  }
  // Each table holds another kind of entry and needs its matching callback: lists, component
  // records and sets. The callback frees the entries, and free_assoc then frees the table.
  clear_assoc_and_free_entries(per_module, fe_utils_clear_hash_olist);
  free_assoc(per_module);
  clear_assoc_and_free_entries(components, fe_utils_clear_hash_cc_comp_info);
  free_assoc(components);
  clear_assoc_and_free_entries(modes, fe_utils_clear_hash_set);
  free_assoc(modes);
  HrcNode_destroy_recur(extended);
  NodeAnonymizerBase_destroy(anonymizer);

  // The anonymous model builds on its own, and names every predicate.
  TearDown();
  // A fresh environment, so nothing of the plain model can help the anonymous one to build.
  // TearDown has removed the directory, which is why both anonymous texts were read into strings
  // before.
  SetUp();
  EXPECT_TRUE(load(anon_text)) << problems;
  for (const std::string& name : anon_names) {
    // A predicate is a path such as _masterCC._C.cc, while the model declares each part
    // separately, so only the part before the first dot is searched for. A name without a dot is
    // used whole.
    const std::string top = name.substr(0, name.find('.'));
    EXPECT_NE(anon_text.find(top), std::string::npos) << name;
  }
}

// The task file writer by itself: predicates are made by hand, so no nominal model is read and the
// table of components is null.
TEST_F(FeSemanticTest, TaskFileOfPlainPredicates) {
  const std::string lib = library("");
  FeLibDoc_ptr doc = FeLibDoc_create_from_memory(lib.data(), lib.size(), "lib.xml");
  maps = FeMaps_create(doc, strings, streams, opts);
  ASSERT_NE(maps, nullptr);
  const std::string path = dir + "/task.xml";
  Olist_ptr preds = Olist_create();
  ASSERT_EQ(Fe_dump_all_fault_mode_predicates(env, maps, nullptr, preds, path.c_str()), 0);
  // The whole text for an empty list: all three sections are written even when they have nothing
  // in them.
  EXPECT_EQ(teld_read_file(path),
            "<?xml version=\"1.0\"?>\n<vestrel>\n <fmlist>\n\n </fmlist>\n <cclist>\n </cclist>\n"
            " <obslist>\n </obslist>\n</vestrel>\n");
  // Latent data without the latent flag: an empty body.
  FeLatentData latent{nullptr, 0, "0.3"};
  // With no history (Nil) the attribute is left out; the latent data is present but its flag is 0,
  // so its 0.3 must not show up in the file.
  Olist_append(preds, FMPredicate_create(sym_intern(env, "p"), "0.1", Nil, &latent));
  FeLatentData is_latent{nullptr, 1, "0.3"};
  // Differs in both points: a history h, and the flag set, which gives the latent element inside
  // fm.
  Olist_append(preds, FMPredicate_create(sym_intern(env, "q"), "0.2", sym_intern(env, "h"), &is_latent));
  // Writes to the same path again, so the file must be replaced and not added to.
  ASSERT_EQ(Fe_dump_all_fault_mode_predicates(env, maps, nullptr, preds, path.c_str()), 0);
  EXPECT_NE(teld_read_file(path).find("<fm name=\"p\" nominal_value=\"FALSE\" probability=\"0.1\"></fm>"
                                      "<fm name=\"q\" nominal_value=\"FALSE\" probability=\"0.2\" history=\"h\">"
                                      "<latent probability=\"0.3\"/></fm>\n </fmlist>"),
            std::string::npos)
      << teld_read_file(path);

  // Texts with markup stay attribute values.
  Olist_append(preds, FMPredicate_create(sym_intern(env, "r"), "0.1\" x=\"", Nil, nullptr));
  ASSERT_EQ(Fe_dump_all_fault_mode_predicates(env, maps, nullptr, preds, path.c_str()), 0);
  // Parsing the file shows what a reader would see, which a search in the raw text could not: an
  // unescaped quote in the probability would end the attribute early and begin a second one, x.
  FeLibDoc_ptr back = FeLibDoc_create(path.c_str());
  ASSERT_NE(back, nullptr);
  FeLibElem_ptr r = FeLibDoc_query_element(back, nullptr, "//fm[@name='r']");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FeLibText(FeLibDoc_get_attr_value(back, r, "probability")).str(), "0.1\" x=\"");
  // Null means the attribute does not exist, so the quote stayed inside the value.
  EXPECT_EQ(FeLibText(FeLibDoc_get_attr_value(back, r, "x")).get(), nullptr);
  // r points into this document and is not used after this.
  FeLibDoc_destroy(back);
  // The list does not free its elements, so they go first and the list last.
  for (Oiter it = Olist_first(preds); !Oiter_is_end(it); it = Oiter_next(it)) {
    FMPredicate_destroy(static_cast<FMPredicate_ptr>(Oiter_element(it)));
  }
  Olist_destroy(preds);
}

}  // namespace
