// The flat model writer and the sharing of sub-expressions: the text
// written, and the round trip over a corpus of models (written, read back,
// flattened and written again gives the same text and the same sections).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "flat_model_fixture.h"
#include "teld_test_files.h"

namespace {

class FlatWriterTest : public FlatModelTest {};

TEST_F(FlatWriterTest, SharedSubExpressionsAreWrittenOnceAfterTheModel) {
  struct Case {
    const char* sections;
    const char* defines;  // what follows the model, "" when nothing is shared
  } cases[] = {
      {"TRANS (a & b) | c\nINVAR (a & b) -> c\nINIT !(a & b)\n",
       "-- Symbols introduced by the dumper:\nDEFINE __expr0 := (a & b) ;\n\n"},
      {"TRANS (a & b) -> c\nINVAR (a & b) | !c\n", ""},
      {"TRANS ((a & b) | c) -> next(c)\nINVAR ((a & b) | c)\n",
       "-- Symbols introduced by the dumper:\nDEFINE __expr0 := ((a & b) | c) ;\n\n"},
      {"TRANS next(c) & b\nTRANS next(c) & b | a\nTRANS !(next(c) & b)\n",
       "-- Symbols introduced by the dumper:\nDEFINE __expr0 := (next(c) & b) ;\n\n"},
      {"TRANS next(c) | a\nTRANS next(c) | b\nTRANS next(c) | c\n", ""},
      // Shared on either side of one operator: named left operand first.
      {"TRANS ((a & b) | c) & ((b | c) -> a)\nINVAR (a & b) -> (b | c)\nINIT (a & b) | (b | c)\n",
       "-- Symbols introduced by the dumper:\nDEFINE __expr0 := (a & b) ;\n\nDEFINE __expr0 := (b | c) ;\n\n"},
  };
  for (const Case& c : cases) {
    restart();
    ASSERT_EQ(flatten(std::string("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\n  c : boolean;\n") + c.sections),
              0)
        << err_text();
    const std::string text = written();
    const std::string model_end = "\n\n\n\n";
    const size_t end = text.rfind(model_end);
    ASSERT_NE(end, std::string::npos) << text;
    // The counter of fresh names is the process's.
    const std::string defines =
        std::regex_replace(text.substr(end + model_end.size()), std::regex("__expr[0-9]+"), "__expr0");
    EXPECT_EQ(defines, c.defines) << c.sections << text;
    // Without sharing every expression is written out.
    opt_disable_daggifier(opts);
    EXPECT_FALSE(has(written(), "__expr")) << c.sections;
  }
  // The statistics count the definitions and the references they answered.
  restart();
  set_daggifier_statistics(opts);
  ASSERT_EQ(flatten("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\nTRANS next(a) = (a & b)\nINVAR (a & b) | a\n"
                    "INIT !(a & b)\n"),
            0);
  err_text();
  written();
  EXPECT_EQ(err_text(), std::string(80, '*') +
                            "\n DAG Statistics:\n\tNumber of introduced defines: 1\n"
                            "\tNumber of hits: 2\n" +
                            std::string(80, '*') + "\n");
}

TEST_F(FlatWriterTest, SectionsAreWrittenAsTheReaderExpectsThem) {
  opt_disable_daggifier(opts);
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\n  k : {lo, hi};\nFUN\n  f : boolean -> integer;\n"
                    "  g : integer * integer -> boolean;\n"
                    "INIT TRUE\nINIT x\nJUSTICE x\nLTLSPEC NAME p := G x\nLTLSPEC F x\n"),
            0)
      << err_text();
  const char* layers[] = {"model", "absent", nullptr};
  const std::string text = teld_written_text(
      [&](std::FILE* f) { Compile_WriteFlattenModel(env, f, st, layers, "MODULE main", flat(), false); });
  EXPECT_EQ(text,
            "-- Flattened FSM model generated from stdin\n-- Dumped layers are: model absent \n\nMODULE main\n"
            "-- Input variables from layer 'model'\n-- Input variables from layer 'absent'\n"
            "-- State variables from layer 'model'\nVAR\nx : boolean;\nk : {lo, hi};\n\n"
            "-- State variables from layer 'absent'\n"
            "-- Frozen variables from layer 'model'\n-- Frozen variables from layer 'absent'\n"
            "-- Functions from layer 'model'\nFUN\nf : boolean -> integer;\nFUN\ng : integer * integer -> boolean;\n\n"
            "-- Functions from layer 'absent'\n"
            "-- Defines from layer 'model'\n-- Defines from layer 'absent'\n"
            "CONSTANTS\n lo, hi ;\n\n"
            "-- Assignments from layer 'model'\n\n-- Assignments from layer 'absent'\n"
            "INIT\n x\n\n\n"
            "FAIRNESS\n x\n\n\n"
            "\n"
            "LTLSPEC\n NAME p :=  G x;\n\nLTLSPEC\n  F x;\n\n\n"
            "\n\n\n\n");
  set_backward_comp(opts);
  EXPECT_FALSE(has(written(), "CONSTANTS"));
  // Beside a compassion constraint the justice list is written as such.
  restart();
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nJUSTICE x\nCOMPASSION (x, !x)\n"), 0) << err_text();
  const std::string fair = written();
  EXPECT_TRUE(has(fair, "JUSTICE\n x\n\n\nCOMPASSION\n (x, !x)\n\n\n")) << fair;
}

TEST_F(FlatWriterTest, TheRestrictedWriterKeepsTheHierarchysVariables) {
  opt_disable_daggifier(opts);
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\n  y : boolean;\nFUN\n  f : boolean -> boolean;\n"
                    "DEFINE\n  d := x & y;\n  e := !x;\n"
                    "ASSIGN\n  next(x) := !x;\n  next(y) := x;\n"),
            0)
      << err_text();
  FlatHierarchy_remove_var(flat(), qualified("y"));
  const char* layers[] = {"model", nullptr};
  const std::string text = teld_written_text(
      [&](std::FILE* f) { Compile_WriteRestrictedFlattenModel(env, f, st, layers, "MODULE main", flat(), false); });
  EXPECT_TRUE(has(text, "VAR\nx : boolean;\n\n")) << text;
  EXPECT_FALSE(has(text, "y : boolean")) << text;
  EXPECT_FALSE(has(text, "FUN\n")) << text;
  EXPECT_TRUE(has(text, "DEFINE\ne := !x;\n\n")) << text;
  EXPECT_FALSE(has(text, "d := ")) << text;
  EXPECT_TRUE(has(text, "ASSIGN\nnext(x) := !x;\n\n\n")) << text;
  EXPECT_FALSE(has(text, "next(y)")) << text;

  // The specification part alone, and the machine alone.
  restart();
  ASSERT_EQ(flatten("MODULE main\nVAR\n  x : boolean;\nINVARSPEC x\nCTLSPEC NAME q := AG x\n"), 0) << err_text();
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Compile_WriteFlattenSpecs(env, f, st, flat(), false); }),
            "CTLSPEC\n NAME q := AG x;\n\n\nINVARSPEC\n x;\n\n\n\n\n\n\n");
  const std::string fsm =
      teld_written_text([&](std::FILE* f) { Compile_WriteFlattenFsm(env, f, st, layers, "MODULE m", flat(), false); });
  EXPECT_TRUE(has(fsm, "\nMODULE m\n")) << fsm;
  EXPECT_FALSE(has(fsm, "SPEC")) << fsm;
}

TEST_F(FlatWriterTest, SharedDefinitionsCanBeDeclaredInALayer) {
  ASSERT_EQ(flatten("MODULE main\nVAR\n  a : boolean;\n  b : boolean;\n"), 0) << err_text();
  node_ptr e = NodeMgr_find_node(nodes, AND, qualified("a"), qualified("b"));
  hash_ptr info = new_assoc();
  hash_ptr defines = new_assoc();
  for (int i = 0; i < 3; ++i) Compile_make_dag_info(env, e, info);
  const int hits = compile_dag_hits;
  EXPECT_EQ(Compile_convert_to_dag(env, st, e, nullptr, nullptr), e);
  EXPECT_EQ(compile_dag_hits, hits);
  node_ptr name = Compile_convert_to_dag(env, st, e, info, defines);
  ASSERT_NE(name, e);
  EXPECT_EQ(Compile_convert_to_dag(env, st, e, info, defines), name);
  EXPECT_EQ(compile_dag_hits, hits + 1);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "dag", SYMB_LAYER_POS_BOTTOM);
  Compile_declare_dag_defines_in_layer(layer, defines);
  EXPECT_TRUE(SymbTable_is_symbol_define(st, name));
  EXPECT_EQ(SymbTable_get_define_body(st, name), e);
  Compile_destroy_dag_info(env, info, defines);
  free_assoc(info);
  free_assoc(defines);
}

// The text with the lines of each DEFINE block in sorted order: reading a
// model declares the DEFINEs of a section last first, so a written model
// read back lists them in reverse.
std::string defines_sorted(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  std::vector<std::string> block;
  bool in_block = false;
  auto flush = [&] {
    std::sort(block.begin(), block.end());
    for (const std::string& l : block) out += l + "\n";
    block.clear();
  };
  while (std::getline(in, line)) {
    if (in_block && line.empty()) {
      flush();
      in_block = false;
    }
    if (in_block) {
      block.push_back(line);
      continue;
    }
    out += line + "\n";
    if (line == "DEFINE") in_block = true;
  }
  flush();
  return out;
}

TEST_F(FlatWriterTest, WrittenModelsReadBackToTheSameTextAndSections) {
  const std::filesystem::path corpus = std::filesystem::path(TELD_SOURCE_DIR) / "tests/checker/core/compile/roundtrip";
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string source = teld_read_file(entry.path());
    const std::string name = entry.path().filename().string();
    for (bool sharing : {false, true}) {
      // Each writing expands one more level of the DEFINEs that assignments
      // and constraints name, so the text settles once the deepest chain is
      // spelt out; the sections never change.
      std::string text = source;
      std::string previous;
      std::string first_sections;
      bool settled = false;
      for (int round = 0; round < 4 && !settled; ++round) {
        restart();
        if (!sharing) opt_disable_daggifier(opts);
        ASSERT_EQ(flatten(text), 0) << name << " round " << round << ":\n" << text << err_text();
        const std::string flat_sections = sections();
        if (round == 0) first_sections = flat_sections;
        EXPECT_EQ(flat_sections, first_sections) << name << " round " << round << (sharing ? " (shared)" : "");
        text = written();
        EXPECT_TRUE(text.rfind("-- Flattened FSM model generated from stdin\n-- Dumped layers are: model \n\n", 0) == 0)
            << text;
        settled = round > 0 && defines_sorted(text) == previous;
        previous = defines_sorted(text);
      }
      // Shared sub-expressions come back as DEFINEs of the written model and
      // are shared afresh under new names: only the sections are kept then.
      if (!sharing) {
        EXPECT_TRUE(settled) << name << ":\n" << text;
      }
    }
    ++models;
  }
  EXPECT_GE(models, 7);
}

}  // namespace
