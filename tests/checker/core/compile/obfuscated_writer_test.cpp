// The anonymised model writer: no name of the model survives in what it
// writes, the written model reads back and flattens to the same sections
// once mapped back, and the map goes to its own file only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "checker/core/compile/compileWriteObfuscated.h"
#include "checker/core/opt/opt.h"
#include "flat_model_fixture.h"
#include "teld_test_files.h"

namespace {

// Each test flattens a model, takes a fresh anonymizer and writes the model through it. The writer
// fills the anonymizer's map as it goes, so the same object can afterwards tell which new name
// stands for which old one.
class ObfuscatedWriterTest : public FlatModelTest {
 protected:
  void TearDown() override {
    if (anon != nullptr) NodeAnonymizerBase_destroy(anon);
    anon = nullptr;
    FlatModelTest::TearDown();
  }
  // Replaces the current anonymizer by one with an empty map, so numbering starts again. New names
  // are the prefix y and a number, the first being y1.
  NodeAnonymizerBase_ptr fresh_anonymizer() {
    if (anon != nullptr) NodeAnonymizerBase_destroy(anon);
    anon = NodeAnonymizerAtom_create(env, "y", 256);
    return anon;
  }
  // Returns the written text; the call's own result goes to status when the caller passes one. A
  // null map_file asks for no map on disk.
  std::string obfuscated(const char* map_file = nullptr, int* status = nullptr) {
    // The list of layers ends with a null pointer, which is how the writer finds its end.
    const char* layers[] = {"model", nullptr};
    return teld_written_text([&](std::FILE* f) {
      const int s =
          Compile_WriteObfuscatedFlattenModel(env, f, st, layers, "MODULE main", flat(), map_file, false, anon);
      if (status != nullptr) *status = s;
    });
  }
  // Gives the map as text, the form in which the round trip below carries it into another
  // environment.
  std::string printed_map() {
    return teld_written_text([&](std::FILE* f) { NodeAnonymizerBase_print_map(anon, f); });
  }
  // The fixture's sections with every expression and name mapped back
  // through the anonymizer first (as they are when map_back is false).
  std::string sections_mapped_back(bool map_back = true) {
    return sections(nullptr, [&](node_ptr e) {
      if (!map_back) return text_of(e);
      node_ptr original = NodeAnonymizerBase_map_back(anon, e);
      // An expression without an original is written as a visible marker, so a gap in the map
      // shows up as a difference between the sections instead of passing for an empty name.
      return original == Nil ? std::string("<unmapped ") + text_of(e) + ">" : text_of(original);
    });
  }

  NodeAnonymizerBase_ptr anon = nullptr;
};

TEST_F(ObfuscatedWriterTest, TypesAreWrittenWithAnonymisedValues) {
  ASSERT_EQ(flatten("MODULE main\nVAR\n  mode : {idle, busy};\n  flag : boolean;\n  w : unsigned word[3];\n"
                    "  arr : array 0..1 of {idle, busy};\nIVAR\n  go : boolean;\n"
                    "ASSIGN\n  init(mode) := idle;\n"),
            0)
      << err_text();
  // Marks the variable after flattening, so that the check for "noncontinuous" below has something
  // to catch: flag must still be written as a plain boolean.
  SymbTable_mark_var_as_non_continuous(st, atom_named("flag"));
  fresh_anonymizer();
  const std::string text = obfuscated();
  // The anonymizer that wrote the text gives back the names it used, so the expectations hold
  // whatever numbers were handed out.
  node_ptr mode = NodeAnonymizerBase_map_expr(anon, atom_named("mode"));
  node_ptr idle = NodeAnonymizerBase_map_expr(anon, atom_named("idle"));
  node_ptr busy = NodeAnonymizerBase_map_expr(anon, atom_named("busy"));
  node_ptr arr = NodeAnonymizerBase_map_expr(anon, atom_named("arr"));
  EXPECT_TRUE(has(text, text_of(mode) + " : {" + text_of(idle) + ", " + text_of(busy) + "};\n")) << text;
  EXPECT_TRUE(has(text, text_of(arr) + " : array 0..1 of {" + text_of(idle) + ", " + text_of(busy) + "};\n")) << text;
  EXPECT_TRUE(has(text, " : boolean;\n")) << text;
  EXPECT_TRUE(has(text, " : unsigned word[3];\n")) << text;
  EXPECT_FALSE(has(text, "noncontinuous")) << text;
  EXPECT_TRUE(has(text, "init(" + text_of(mode) + ") := " + text_of(idle) + ";\n")) << text;
  // The text must start with this header. The module line appears as it was passed to the writer,
  // and so main is kept.
  EXPECT_EQ(text.rfind("-- Obfuscated and flattened FSM model\n-- Dumped layers are: model \n\nMODULE main\n"
                       "-- Input variables from layer 'model'\nIVAR\n",
                       0),
            0u)
      << text;
}

// A model whose every identifier is a distinctive word: none of them is
// anywhere in the written model nor on the standard output, the input
// file's path included, with sharing on and off.
TEST_F(ObfuscatedWriterTest, NoNameOfTheModelLeaks) {
  // Each word covers one way a name could get through: variables, enumeration values, a bare
  // constant, defines, a function and the names of properties. The word secretdir occurs only in
  // the input path set below.
  const std::vector<std::string> words = {
      "zebrafish", "quokka",  "wombat", "narwhal", "platypus", "lemur",  "ocelot",  "capybara", "pangolin", "axolotl",
      "aardvark",  "buffalo", "tapir",  "meerkat", "gibbon",   "jackal", "tamarin", "marmoset", "secretdir"};
  // The conjunction of quokka and the comparison of zebrafish is repeated in a define, in INVAR,
  // TRANS and INIT, which gives the sharing pass a subexpression worth naming.
  const std::string model =
      "MODULE main\n"
      "VAR\n  zebrafish : {aardvark, buffalo};\n  quokka : boolean;\n  wombat : array 0..1 of boolean;\n"
      "  narwhal : unsigned word[4];\n"
      "FROZENVAR\n  platypus : 0..3;\n"
      "IVAR\n  lemur : boolean;\n"
      "FUN\n  ocelot : integer * boolean -> integer;\n"
      "DEFINE\n  capybara := quokka & lemur;\n  pangolin := [[1, 2], [platypus, 3]];\n"
      "  axolotl := pangolin[1][0] + 1;\n  marmoset := (quokka & zebrafish = buffalo);\n"
      "CONSTANTS aardvark, buffalo, tapir;\n"
      "ASSIGN\n  init(zebrafish) := aardvark;\n  next(quokka) := !quokka | capybara;\n"
      "INVAR (quokka & zebrafish = buffalo) -> axolotl > 0\n"
      "TRANS (quokka & zebrafish = buffalo) -> next(wombat[0])\n"
      "INIT !(quokka & zebrafish = buffalo) | narwhal = 0ud4_3\n"
      "JUSTICE quokka\nCOMPASSION (quokka, wombat[0])\n"
      "CTLSPEC NAME meerkat := AG (zebrafish = buffalo -> quokka)\n"
      "LTLSPEC NAME gibbon := G F quokka\n"
      "INVARSPEC NAME jackal := axolotl >= 0\n"
      "PSLSPEC NAME tamarin := always (quokka);\n";
  for (bool sharing : {true, false}) {
    restart();
    if (!sharing) opt_disable_daggifier(opts);
    // Only the path is set; the model itself is flattened from the string, so no such directory
    // has to exist.
    set_input_file(opts, (dir + "/secretdir/model.duz").c_str());
    ASSERT_EQ(flatten(model), 0) << err_text();
    // Drops what flattening printed, so that out holds the output of the writer alone.
    out_text();
    fresh_anonymizer();
    const std::string text = obfuscated();
    const std::string out = out_text();
    for (const std::string& word : words) {
      EXPECT_FALSE(has(text, word)) << word << " in:\n" << text;
      EXPECT_FALSE(has(out, word)) << word << " on the output:\n" << out;
    }
    // Properties keep a name, but a new one. The PSL property is written inside comment lines,
    // where its name has to be replaced just the same.
    EXPECT_TRUE(has(text, "NAME y")) << text;
    EXPECT_TRUE(has(text, "-- PSLSPEC\n--   NAME y")) << text;
    // Definitions added by the writer are expected only with sharing on, and they take names with
    // the same prefix as the model's own.
    if (sharing) {
      EXPECT_TRUE(has(text, "-- Symbols introduced by the dumper:\nDEFINE y")) << text;
    }
    EXPECT_FALSE(has(text, "__expr")) << text;
  }
}

TEST_F(ObfuscatedWriterTest, TheMapGoesToItsOwnFileOnly) {
  ASSERT_EQ(flatten("MODULE main\nVAR\n  speed : 0..3;\nINIT speed = 0\n"), 0) << err_text();
  fresh_anonymizer();
  out_text();
  const std::string path = dir + "/names.map";
  // Neither result expected in this test is -1, so a status that was not written would be noticed.
  int status = -1;
  const std::string text = obfuscated(path.c_str(), &status);
  EXPECT_EQ(status, 0);
  // Empty sections keep their header lines and nothing else.
  EXPECT_TRUE(
      has(text, "MODULE main\n-- Input variables from layer 'model'\n-- State variables from layer 'model'\nVAR\n"))
      << text;
  EXPECT_TRUE(has(text, "-- Defines from layer 'model'\n-- Assignments from layer 'model'\n")) << text;
  // The map would reveal the names, so nothing of it may appear on the standard output.
  EXPECT_EQ(out_text(), "");
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type. The map is readable and writable
  // by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string content = teld_read_file(path);
  EXPECT_EQ(content, printed_map());
  EXPECT_TRUE(has(content, "speed:y1\n")) << content;
  // An empty map writes no file; a file that cannot be written fails the call.
  fresh_anonymizer();
  restart();
  ASSERT_EQ(flatten("MODULE main\nINIT TRUE\n"), 0) << err_text();
  fresh_anonymizer();
  // The model declares no names, so there is nothing to map; the call succeeds and creates no
  // file.
  obfuscated((dir + "/none.map").c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.map"));
  restart();
  ASSERT_EQ(flatten("MODULE main\nVAR\n  speed : 0..3;\n"), 0) << err_text();
  fresh_anonymizer();
  // A directory is passed as the map file. It cannot be opened for writing, so the status is 1.
  obfuscated(dir.c_str(), &status);
  EXPECT_EQ(status, 1);
}

// Every model of the round-trip corpus: its anonymised text reads back and
// flattens in a fresh environment, and the sections mapped back through a
// map read from the printed map file equal the original's.
TEST_F(ObfuscatedWriterTest, AnonymisedModelsFlattenToTheSameSections) {
  const std::filesystem::path corpus = std::filesystem::path(TELD_SOURCE_DIR) / "tests/checker/core/compile/roundtrip";
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string source = teld_read_file(entry.path());
    const std::string name = entry.path().filename().string();
    for (bool sharing : {false, true}) {
      restart();
      // The setting is applied before flattening, and again in the second environment below, so
      // that both sides of the comparison are flattened the same way.
      if (!sharing) opt_disable_daggifier(opts);
      ASSERT_EQ(flatten(source), 0) << name << err_text();
      fresh_anonymizer();
      // Taken from the first environment with no mapping, as the reference for the comparison at
      // the end.
      const std::string original = sections_mapped_back(false);
      const std::string text = obfuscated();
      const std::string map = printed_map();

      // From here only strings are left of the first environment: the reference sections, the
      // written model and the printed map.
      restart();
      if (!sharing) opt_disable_daggifier(opts);
      ASSERT_EQ(flatten(text), 0) << name << ":\n" << text << err_text();
      fresh_anonymizer();
      // The reader wants a stream, so the map goes through a temporary file. It must be rewound
      // between writing and reading, or the reader would start at its end.
      std::FILE* f = std::tmpfile();
      std::fputs(map.c_str(), f);
      std::rewind(f);
      // The map is read into an empty anonymizer, so the comparison shows that the printed form
      // alone is enough to undo the renaming.
      ASSERT_EQ(NodeAnonymizerBase_read_map_from_stream(anon, f), 0) << map;
      std::fclose(f);
      EXPECT_EQ(sections_mapped_back(), original) << name << (sharing ? " (shared)" : "") << ":\n" << text;
    }
    ++models;
  }
  // Guards against an empty corpus directory, with which the loop would pass without checking
  // anything.
  EXPECT_GE(models, 7);
}

}  // namespace
