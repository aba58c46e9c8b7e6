// Fault libraries read into maps: the corpus listed against golden text,
// the records the generator relies on, and faulty libraries refused.
#include <cstdlib>
#include <fstream>
#include <string>

#include "fe_fixture.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

namespace {

// Reads fault library XML through the fixture and checks either the maps that come back or the
// exact error text. Valid libraries mostly come from corpus files: a parameterised test compares
// their printed listing with golden text, and further tests follow pointers into the maps. Faulty
// libraries are mostly built in memory around a small fragment and must give null maps plus one
// message naming the element and its line. Records are reached by plain pointers into the maps, so
// a test destroys its maps only after its last check of them.
class FeMapsTest : public FeTest {
 protected:
  // A file an external entity could name.
  std::string write_secret() {
    const std::string path = dir.file("secret.txt");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path) << "SECRET";
    return path;
  }
  TeldTempDir dir{"fe_maps_test"};

  // The listing of a corpus library (its maps destroyed after).
  std::string listing(const std::string& lib) {
    // lib is a bare stem such as "basic"; the golden file beside it has the same stem with ".txt".
    FeMaps_ptr maps = read_lib(lib + ".xml");
    // A fatal assertion needs a function returning void, so the failure is recorded here and the
    // next line leaves by hand.
    EXPECT_NE(maps, nullptr) << errors();
    if (maps == nullptr) return "";
    // The result is dropped on purpose: the call takes away whatever reading printed, so the last
    // output() holds the listing alone.
    output();
    FeMaps_print(maps, streams);
    FeMaps_destroy(maps);
    return output();
  }
};

// Joins the corpus reader with a string parameter, so one test body runs once for each library
// stem.
class FeMapsCorpus : public FeMapsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FeMapsCorpus, ListingMatchesGolden) {
  const std::string lib = GetParam();
  const std::string text = listing(lib);
  // Any value of the variable, even an empty one, rewrites the golden file first. The comparison
  // below then reads back what was just written, so such a run records a listing and does not
  // judge it. Binary mode keeps line ends as they are.
  if (std::getenv("FE_WRITE_GOLDEN") != nullptr) std::ofstream(lib_path(lib + ".txt"), std::ios::binary) << text;
  EXPECT_EQ(text, teld_read_file(lib_path(lib + ".txt")));
  // A library that reads well must also stay silent: a message on the error stream fails the test
  // even when the listing matches.
  EXPECT_EQ(errors(), "");
}

// A new stem here needs both its ".xml" library and its ".txt" golden listing in the corpus
// directory.
INSTANTIATE_TEST_SUITE_P(Libraries, FeMapsCorpus,
                         ::testing::Values("basic", "outputs", "inputs", "latent", "events", "causes", "repeated"));

// A document of another kind would read as a library without faults.
TEST_F(FeMapsTest, OtherRootIsRefused) {
  EXPECT_EQ(read_lib("wrong_root.xml"), nullptr);
  // A library read from a file is named in the message by its full path; those read from memory
  // further down appear as "library.xml".
  EXPECT_EQ(errors(), "Fault library error: file " + lib_path("wrong_root.xml") +
                          ": element \"fault_library\" at line 2 is not a fault library: its root must be "
                          "\"fault_extension\"\n");
}

// Output records are shared within a fault model, not across models: modes binding the same symbol
// add records to one OutputInfo, while a second model gets an OutputInfo of its own.
TEST_F(FeMapsTest, SharedOutputsAndPatterns) {
  FeMaps_ptr maps = read_lib("outputs.xml");
  ASSERT_NE(maps, nullptr);
  NCinfo* nc = FeMaps_get_nc_info(maps, "Valve");
  ASSERT_NE(nc, nullptr);
  FMinfo* fm1 = FeMaps_get_FM_info(maps, nc, "fm1");
  FMinfo* fm2 = FeMaps_get_FM_info(maps, nc, "fm2");
  ASSERT_NE(fm1, nullptr);
  ASSERT_NE(fm2, nullptr);
  // An unknown fault model name is answered with null, so callers have to test the result.
  EXPECT_EQ(FeMaps_get_FM_info(maps, nc, "fm3"), nullptr);
  // o in two modes of fm1: one OutputInfo, two records; fm2 has its own.
  ASSERT_EQ(fm1->outputs.size(), 2u);
  OutputInfo* o = fm1->outputs[0];
  EXPECT_EQ(o->binds, name("o"));
  ASSERT_EQ(o->records.size(), 2u);
  EXPECT_EQ(o->records[0].fm.name, name("high"));
  EXPECT_EQ(o->records[1].fm.name, name("low"));
  // Generated names turn a dot of the bound name into "#" and then add "__#read" or "__#write". By
  // that rule a.b gives a#b__#read, which is also what a#b gives; the table of faulty libraries
  // has that clash.
  EXPECT_EQ(fm1->outputs[1]->read, name("sub#p__#read"));
  EXPECT_EQ(fm1->outputs[1]->write, name("sub#p__#write"));
  ASSERT_EQ(fm2->outputs.size(), 1u);
  EXPECT_NE(fm2->outputs[0], o);
  // The two models have different OutputInfo objects but the same parameter name, since the name
  // depends on the bound symbol and not on the fault model.
  EXPECT_EQ(fm2->outputs[0]->read, o->read);
  // "instances" without "pat" selects every instance, like no "instances".
  EXPECT_TRUE(fm1->has_patterns);
  EXPECT_FALSE(fm2->has_patterns);
  // The lookup gives the address of the element inside fault_modes, not a copy, so the pointer is
  // good only as long as that vector is left alone.
  EXPECT_EQ(FMinfo_get_fm_info(fm1, name("low")), &fm1->fault_modes[1]);
  EXPECT_EQ(FMinfo_get_fm_info(fm1, name("off")), nullptr);
  // Probabilities are held as text, hence a string comparison and not a numeric one.
  EXPECT_STREQ(fm1->fault_modes[1].prob, "0");
  FeMaps_destroy(maps);
}

// An input's parameter name ends in "_#" and its position counted from 1, so inputs[0] ends in
// "_#1" and inputs[2] in "_#3". The position keeps names apart even if two inputs had the same
// first part.
TEST_F(FeMapsTest, InputsNamedByTheirReaders) {
  FeMaps_ptr maps = read_lib("inputs.xml");
  ASSERT_NE(maps, nullptr);
  FMinfo* fm = FeMaps_get_nc_info(maps, "Pump")->fault_models[0];
  ASSERT_EQ(fm->inputs.size(), 3u);
  EXPECT_EQ(fm->inputs[0]->param, name("a#bc_#1"));
  // The value is a whole expression, "y & z", yet the parameter is q_#2: the first part of the
  // name is not taken from the value, which could not serve as an identifier.
  EXPECT_EQ(fm->inputs[1]->value, name("y & z"));
  EXPECT_EQ(fm->inputs[1]->param, name("q_#2"));
  EXPECT_EQ(fm->inputs[2]->param, name("v_#3"));
  EXPECT_EQ(fm->inputs[2]->elem, nullptr);  // first met in a local dynamics model
  EXPECT_NE(fm->inputs[0]->elem, nullptr);
  FeMaps_destroy(maps);
}

TEST_F(FeMapsTest, LatentFlags) {
  FeMaps_ptr maps = read_lib("latent.xml");
  ASSERT_NE(maps, nullptr);
  FMinfo* fm = FeMaps_get_nc_info(maps, "Box")->fault_models[0];
  struct Case {
    const char* mode;
    bool latent;
    const char* prob;
  };
  // Flag and probability are separate facts: no_with_prob is not latent but keeps its "0.25", and
  // prob_only is latent though its name speaks only of a probability. A null prob in the table
  // stands for a mode with no latent data at all, which differs from the "0" of caps and
  // bare_latent.
  const Case cases[] = {{"caps", true, "0"},
                        {"no_with_prob", false, "0.25"},
                        {"prob_only", true, "0.125"},
                        {"bare_latent", false, "0"},
                        {"none", false, nullptr}};
  for (const Case& c : cases) {
    // Goes by mode name, so the order of the table need not follow the order of the modes in the
    // library.
    FaultModeInfo* info = FMinfo_get_fm_info(fm, name(c.mode));
    ASSERT_NE(info, nullptr) << c.mode;
    // The flag is an integer; comparing it with 0 first lets any nonzero value count as true.
    EXPECT_EQ(info->latent.is_latent != 0, c.latent) << c.mode;
    // Without latent data both the element and the probability are null, so neither may be used
    // before a test.
    if (c.prob == nullptr) {
      EXPECT_EQ(info->latent.elem, nullptr);
      EXPECT_EQ(info->latent.prob, nullptr);
    } else {
      EXPECT_STREQ(info->latent.prob, c.prob) << c.mode;
    }
  }
  FeMaps_destroy(maps);
}

// Events are grouped by the symbol they bind. One CEentry gathers the events of several modes and
// of the global dynamics under a single parameter.
TEST_F(FeMapsTest, ConnectedEvents) {
  FeMaps_ptr maps = read_lib("events.xml");
  ASSERT_NE(maps, nullptr);
  CEinfo* ce = FeMaps_get_ce_info(maps, "Node");
  ASSERT_NE(ce, nullptr);
  // e2 ("no") and e3 (missing) give nothing, whatever their binds.
  ASSERT_EQ(ce->binds.size(), 2u);
  // The order of binds is part of the check: sig.x comes first and go second.
  EXPECT_EQ(ce->binds[0]->binds, name("sig.x"));
  EXPECT_EQ(ce->binds[1]->binds, name("go"));
  ASSERT_EQ(ce->binds[0]->entries.size(), 1u);
  CEentry* entry = ce->binds[0]->entries[0];
  // Built like the output names: the dot of sig.x becomes "#" and "#event" is added.
  EXPECT_EQ(entry->param, name("sig#x#event"));
  // Modes a and b both feed this entry, so there is one parameter for two mode events and not one
  // for each mode.
  ASSERT_EQ(entry->mode_events.size(), 2u);
  EXPECT_EQ(entry->mode_events[0].fm.name, name("a"));
  EXPECT_EQ(entry->mode_events[1].fm.name, name("b"));
  EXPECT_EQ(entry->global_events.size(), 1u);
  // A component without connected events still has its record.
  CEinfo* plain = FeMaps_get_ce_info(maps, "Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->binds.empty());
  FMinfo* fm = FeMaps_get_nc_info(maps, "Node")->fault_models[0];
  EXPECT_EQ(fm->event_sets.size(), 2u);
  // The set counts two global events while the entry for sig.x lists one, so it is not limited to
  // a single binding.
  EXPECT_EQ(FeLibElemsSet_get_len(fm->global_events), 2);
  FeMaps_destroy(maps);
}

// Each common cause holds its modules, and each module the modes it triggers with their ranges.
TEST_F(FeMapsTest, CommonCauses) {
  FeMaps_ptr maps = read_lib("causes.xml");
  ASSERT_NE(maps, nullptr);
  CCinfo* cc = FeMaps_get_cc_info(maps, "power");
  ASSERT_NE(cc, nullptr);
  ASSERT_EQ(cc->modules.size(), 2u);
  // Range bounds are signed: -2 has to survive reading as it is.
  EXPECT_EQ(cc->modules[0].modes[1].high, -2);
  EXPECT_FALSE(cc->modules[1].has_patterns);
  // The mode record repeats the name of its module, so it can be used without going back to the
  // module that holds it.
  EXPECT_EQ(cc->modules[1].modes[0].module, name("Valve"));
  EXPECT_EQ(FeMaps_get_cc_info(maps, "flood")->prob, "0");
  // An unknown cause gives null, as unknown fault models and modes do.
  EXPECT_EQ(FeMaps_get_cc_info(maps, "drought"), nullptr);
  FeMaps_destroy(maps);
}

TEST_F(FeMapsTest, VerboseReadingNamesEffectsModels) {
  // The option has to be set before the library is read, because the lines checked below are
  // printed during reading.
  OptsHandler_set_option_value(opts, "verbose_level", "2");
  FeMaps_ptr maps = read_lib("outputs.xml");
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(output(), "FE: Loaded EM 'EmHigh'\nFE: Loaded EM 'EmLow'\nFE: Loaded EM 'EmOff'\n");
  FeMaps_destroy(maps);
}

// A library around one fault mode whose body is given.
std::string with_mode(const std::string& mode_body, const std::string& fm_attrs = "name=\"fm\"") {
  return "<fault_extension><extensions><nominal_component_extensions module=\"M\"><fault_models>\n"
         "<fault_model " +
         fm_attrs +
         "><fault_modes>\n"
         "<fault_mode name=\"m\">\n" +
         mode_body +
         "\n</fault_mode>\n"
         "</fault_modes></fault_model></fault_models></nominal_component_extensions></extensions>"
         "</fault_extension>\n";
}

std::string with_cause(const std::string& cause_body) {
  return "<fault_extension>\n<common_causes>\n<cause name=\"c\">\n" + cause_body +
         "\n</cause>\n</common_causes>\n</fault_extension>\n";
}

// A complete effect, so that a case built with em() is refused for its values and not for a
// missing part.
const std::string kEffect = "<effect><entering>TRUE</entering><during>TRUE</during></effect>";

// Wraps input and output elements in an effects model; an empty string gives a model that changes
// nothing and is accepted.
std::string em(const std::string& values) {
  return "<effects_model name=\"E\"><values>" + values + "</values>" + kEffect + "</effects_model>";
}

TEST_F(FeMapsTest, FaultyLibrariesAreRefused) {
  struct Case {
    std::string text;
    std::string message;
  };
  // An empty message means the library must be accepted. Bounds of a range must be plain decimal
  // integers: "0x1", " 9" with its leading blank, and 99999999999, too large for a 32-bit int, all
  // get the same message. Names must be unique within each of two scopes, the fault module and the
  // module of one fault mode, which is why reads="o__#read" is accepted beside an output o: the
  // two names live in different modules.
  const Case cases[] = {
      {"<fault_extension><extensions><nominal_component_extensions/></extensions></fault_extension>",
       "element \"nominal_component_extensions\" at line 1 has no attribute \"module\""},
      {with_mode(em(""), "namex=\"fm\""), "element \"fault_model\" at line 2 has no attribute \"name\""},
      {with_mode(em(""), "name=\"\""), "element \"fault_model\" at line 2 has an empty attribute \"name\""},
      {with_mode(em("<output type=\"\" reads=\"r\" writes=\"w\"/>")),
       "element \"output\" at line 4 has no attribute \"binds\""},
      {with_mode(em("<output binds=\"o\" type=\"\" writes=\"w\"/>")),
       "element \"output\" at line 4 has no attribute \"reads\""},
      {with_mode(em("<output binds=\"o\" type=\"\" reads=\"r\"/>")),
       "element \"output\" at line 4 has no attribute \"writes\""},
      {with_mode(em("<input value=\"x\"/>")), "element \"input\" at line 4 has no attribute \"reads\""},
      {with_mode(em("<input reads=\"x\"/>")), "element \"input\" at line 4 has no attribute \"value\""},
      {with_mode(""), "element \"fault_mode\" at line 3 has no \"effects_model\" element"},
      {with_mode(em("") + "<local_dynamics_model><events><event connected=\"yes\" name=\"e\"/></events>"
                          "</local_dynamics_model>"),
       "element \"event\" at line 4 has no attribute \"binds\""},
      {with_mode(em("") + "<local_dynamics_model><events><event/></events></local_dynamics_model>"),
       "element \"event\" at line 4 has no attribute \"name\""},
      {with_cause("<cc_module name=\"M\"><cc_mode mode=\"m\"><cc_range low=\"0\" high=\"1\"/></cc_mode></cc_module>"),
       "element \"cc_mode\" at line 4 has no attribute \"slice\""},
      {with_cause("<cc_module name=\"M\"><cc_mode slice=\"fm\"><cc_range low=\"0\" high=\"1\"/></cc_mode></cc_module>"),
       "element \"cc_mode\" at line 4 has no attribute \"mode\""},
      {with_cause("<cc_module name=\"M\"><cc_mode slice=\"fm\" mode=\"m\"/></cc_module>"),
       "element \"cc_mode\" at line 4 has no \"cc_range\" element"},
      {with_cause("<cc_module name=\"M\"><cc_mode slice=\"fm\" mode=\"m\"><cc_range low=\"0x1\" high=\"1\"/>"
                  "</cc_mode></cc_module>"),
       "element \"cc_range\" at line 4 has a bound \"low\" that is not a decimal integer: \"0x1\""},
      {with_cause("<cc_module name=\"M\"><cc_mode slice=\"fm\" mode=\"m\"><cc_range low=\"0\" high=\" 9\"/>"
                  "</cc_mode></cc_module>"),
       "element \"cc_range\" at line 4 has a bound \"high\" that is not a decimal integer: \" 9\""},
      {with_cause("<cc_module name=\"M\"><cc_mode slice=\"fm\" mode=\"m\"><cc_range low=\"0\" high=\"99999999999\"/>"
                  "</cc_mode></cc_module>"),
       "element \"cc_range\" at line 4 has a bound \"high\" that is not a decimal integer: \"99999999999\""},
      {with_cause(
           "<cc_module name=\"M\"><cc_mode slice=\"fm\" mode=\"m\"><cc_range high=\"1\"/></cc_mode></cc_module>"),
       "element \"cc_range\" at line 4 has no attribute \"low\""},
      {with_cause("<cc_module><cc_mode/></cc_module>"), "element \"cc_module\" at line 4 has no attribute \"name\""},
      // Generated names that "#" lets the library's own names meet.
      {with_mode(em("<output binds=\"a.b\" type=\"\" reads=\"r\" writes=\"w\"/>"
                    "<output binds=\"a#b\" type=\"\" reads=\"r\" writes=\"w\"/>")),
       "element \"fault_model\" at line 2 makes the name \"a#b__#read\" twice in its fault module (the nominal value "
       "of a.b and the nominal value of a#b)"},
      {with_mode(em("<output binds=\"o\" type=\"\" reads=\"r\" writes=\"w\"/>"
                    "<input value=\"x\" reads=\"o__#read\"/>")),
       ""},  // the reads name lives in the mode's own module: no clash
      {with_mode(em("<output binds=\"mode_is_m\" type=\"\" reads=\"r\" writes=\"w\"/>")), ""},
      // Elements the queries would pass over: the faults they hold would be
      // lost without a word.
      {"<fault_library/>",
       "element \"fault_library\" at line 1 is not a fault library: its root must be \"fault_extension\""},
      {with_mode(em("") + "<local_dynamics_model><transitons/></local_dynamics_model>"),
       "element \"transitons\" at line 4 is unknown inside \"local_dynamics_model\", which holds \"events\", "
       "\"raw\", \"transitions\", \"values\""},
      {with_mode("<effects_model name=\"E\"><effect><entering><b/></entering></effect></effects_model>"),
       "element \"b\" at line 4 is unknown inside \"entering\", which holds no element"},
      // Names of the fault mode's own module met twice.
      {with_mode(em("<output binds=\"o\" type=\"\" reads=\"v\" writes=\"v\"/>")),
       "element \"fault_mode\" at line 3 makes the name \"v\" twice in the module of its fault mode (the nominal "
       "value of o it reads and the faulty value of o it writes)"},
      {with_mode(em("") + "<local_dynamics_model><events><event name=\"is_fault\"/></events></local_dynamics_model>"),
       "element \"fault_mode\" at line 3 makes the name \"is_fault\" twice in the module of its fault mode (the "
       "fault state and the event is_fault)"},
      {with_mode(em("<input value=\"x\" reads=\"r\"/><output binds=\"o\" type=\"\" reads=\"r\" writes=\"w\"/>")),
       "element \"fault_mode\" at line 3 makes the name \"r\" twice in the module of its fault mode (the value read "
       "from input x and the nominal value of o it reads)"},
  };
  for (const Case& c : cases) {
    FeMaps_ptr maps = read_text(c.text);
    if (c.message.empty()) {
      // A non-fatal check lets the remaining cases run; the library text is printed because the
      // table has no case names.
      EXPECT_NE(maps, nullptr) << c.text << errors();
      FeMaps_destroy(maps);
      continue;
    }
    EXPECT_EQ(maps, nullptr) << c.text;
    // Whole-text equality also proves that one fault gives one message. It works for case after
    // case only because errors() hands over its text and leaves nothing behind for the next.
    EXPECT_EQ(errors(), "Fault library error: file library.xml: " + c.message + "\n") << c.text;
    FeMaps_destroy(maps);
  }
}

// The clash needs two modes in one model, which with_mode cannot build. Mode "o__#read" gives its
// instance that name, and mode "n", by binding o, generates the same name for the nominal value of
// o.
TEST_F(FeMapsTest, GeneratedNameMeetingAFaultModeIsRefused) {
  // The instance of fault mode "o__#read" and the parameter of output o.
  const std::string text =
      "<fault_extension><extensions><nominal_component_extensions module=\"M\"><fault_models>\n"
      "<fault_model name=\"fm\"><fault_modes>\n"
      "<fault_mode name=\"o__#read\">" +
      em("") +
      "</fault_mode>\n"
      "<fault_mode name=\"n\">" +
      em("<output binds=\"o\" type=\"\" reads=\"r\" writes=\"w\"/>") +
      "</fault_mode>\n"
      "</fault_modes></fault_model></fault_models></nominal_component_extensions></extensions></fault_extension>\n";
  EXPECT_EQ(read_text(text), nullptr);
  EXPECT_EQ(errors(),
            "Fault library error: file library.xml: element \"fault_model\" at line 2 makes the name \"o__#read\" "
            "twice in its fault "
            "module (the instance of fault mode o__#read and the nominal value of o)\n");
}

TEST_F(FeMapsTest, LinesPast65535AreReportedAsTheyAre) {
  std::string text = "<fault_extension><extensions>";
  text += std::string(70000, '\n');
  text += "<nominal_component_extensions/></extensions></fault_extension>\n";
  EXPECT_EQ(read_text(text), nullptr);
  EXPECT_EQ(errors(),
            "Fault library error: file library.xml: element \"nominal_component_extensions\" at line 70001 has no "
            "attribute \"module\"\n");
}

}  // namespace

namespace {

TEST_F(FeMapsTest, EntitiesAreNotSubstituted) {
  // An external entity would read a local file (XML forbids it in
  // attributes); the library keeps the references as written.
  const std::string secret = write_secret();
  // Declares two entities: ext points to the secret file and in holds plain text. One is used in
  // an element and the other in an attribute as well, so both places are covered.
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE fault_extension [\n<!ENTITY ext SYSTEM \"file://" +
                           secret +
                           "\">\n<!ENTITY in \"inner\">\n]>\n"
                           "<fault_extension><extensions><nominal_component_extensions module=\"M&in;\">"
                           "<fault_models><fault_model name=\"fm\"><instances><pat>&ext;</pat><pat>a&in;</pat>"
                           "</instances></fault_model></fault_models></nominal_component_extensions></extensions>"
                           "</fault_extension>\n";
  FeMaps_ptr maps = read_text(text);
  // Such a library is accepted, not refused; what matters is the text it ends up with.
  ASSERT_NE(maps, nullptr) << errors();
  ASSERT_EQ(Olist_get_size(FeMaps_get_ncs(maps)), 1);
  // The component's name is taken from the maps, since a name with an unreplaced reference in it
  // is also the key for the lookup below.
  const std::string module =
      UStringMgr_get_string_text(static_cast<string_ptr>(Oiter_element(Olist_first(FeMaps_get_ncs(maps)))));
  EXPECT_EQ(module.find("SECRET"), std::string::npos) << module;
  EXPECT_EQ(module.find("inner"), std::string::npos) << module;
  FMinfo* fm = FeMaps_get_nc_info(maps, module.c_str())->fault_models[0];
  ASSERT_EQ(fm->patterns.size(), 2u);
  // The reference itself is the pattern, letter for letter, and not the file's contents or an
  // empty string.
  EXPECT_EQ(fm->patterns[0], "&ext;");
  EXPECT_EQ(fm->patterns[1].find("SECRET"), std::string::npos);
  FeMaps_destroy(maps);
}

}  // namespace
