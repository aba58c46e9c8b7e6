// The Pexa writer: models of the corpus written, read and written again
// give the same text; the hybrid sections in their places; properties
// Pexa cannot hold refused before anything is written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hrc/HrcDumperPexa.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/translate/hybrid_replay.h"

namespace {

class HrcDumperPexaTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    Brelan_init(env);
  }
  void TearDown() override {
    Brelan_quit(env);
    for (const std::string& f : files) std::remove(f.c_str());
    WholeEnvTest::TearDown();
  }
  std::string temp(const std::string& text) {
    char name[] = "/tmp/pexa_writer_XXXXXX";
    close(mkstemp(name));
    std::ofstream(name) << text;
    files.push_back(name);
    return name;
  }
  // The hierarchy of a file written as Pexa; false when a report ended it.
  bool written(const std::string& file, std::string* out) {
    return ErrorMgr_protect(errmgr, [&] {
      node_ptr tree = Nil;
      ASSERT_EQ(BrelanParser_ReadPexaFromFile(env, file.c_str(), &tree), 0) << errors();
      BrelanCompiler_ptr compiler = BrelanCompiler_create(env, false, tree);
      struct Release {
        BrelanCompiler_ptr c;
        ~Release() { BrelanCompiler_destroy(c); }
      } release{compiler};
      BrelanCompiler_construct_hierarchy(compiler);
      char* text = nullptr;
      size_t size = 0;
      std::FILE* f = open_memstream(&text, &size);
      auto* dumper = HrcDumperPexa_create(env, f);
      struct Close {
        HrcDumperPexa_ptr d;
        char** text;
        ~Close() {
          if (d != nullptr) HrcDumperPexa_destroy(d);
        }
      } close{dumper, &text};
      BrelanHrc_DumpModel(BrelanCompiler_get_hrc_node(compiler), HRC_DUMPER(dumper));
      std::fflush(f);
      *out = std::string(text, size);
      // The dumper closes the stream; the buffer stays ours.
      HrcDumperPexa_destroy(dumper);
      close.d = nullptr;
      std::free(text);
    });
  }
  std::vector<std::string> files;
};

TEST_F(HrcDumperPexaTest, CorpusModelsReadBackTheSame) {
  for (const char* name : {"network", "thermostat", "model_counter", "model_main_last"}) {
    const std::string path = std::string(TELD_SOURCE_DIR) + "/tests/hybrid/pexa/valid/" + name + ".pexa";
    std::string first;
    ASSERT_TRUE(written(path, &first)) << name << "\n" << errors();
    std::string second;
    ASSERT_TRUE(written(temp(first), &second)) << name << "\n" << first << "\n" << errors();
    EXPECT_EQ(first, second) << name;
  }
}

// The networks the translation tests generate (locations, rates and rate
// intervals, invariants, urgency, guarded jumps with resets, strong
// synchronisations) go through the writer too: each compiles, is written,
// read back and written again to the same text.
TEST_F(HrcDumperPexaTest, GeneratedNetworksReadBackTheSame) {
  std::mt19937 rng(3301);
  int synchronised = 0;
  for (int round = 0; round < 24; ++round) {
    const hybrid_replay::Network net = hybrid_replay::generate(rng, 1, 3);
    synchronised += net.syncs.empty() ? 0 : 1;
    const std::string model = hybrid_replay::to_pexa(net);
    std::string first;
    ASSERT_TRUE(written(temp(model), &first)) << model << "\n" << errors();
    std::string second;
    ASSERT_TRUE(written(temp(first), &second)) << first << "\n" << errors();
    EXPECT_EQ(first, second) << model;
  }
  EXPECT_GT(synchronised, 0);
}

TEST_F(HrcDumperPexaTest, HybridSectionsAreWritten) {
  const std::string model =
      "MODULE proc\nVAR\n  x : continuous;\nEVENT a, b;\nFLOW der(x) = 1\nEXPLICIT_FLOW next(x) = x\n"
      "URGENT x > 2\nHRELTLSPEC NAME h := G x >= 0\n"
      "MODULE main\nVAR\n  p : proc;\n  q : proc;\nSYNC p, q EVENTS a, b;\nINVARSPEC TRUE\n";
  std::string text;
  ASSERT_TRUE(written(temp(model), &text)) << errors();
  EXPECT_EQ(text.find("MODULE proc"), text.rfind("MODULE proc")) << text;
  for (const char* part :
       {"EVENT a, b;\n", "FLOW der (x) ", "EXPLICIT_FLOW next(x) = x", "URGENT x > 2",
        "HRELTLSPEC NAME h := ", "INVARSPEC TRUE;", "SYNC p, q  EVENTS a, b; \n", "x : continuous;"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_LT(text.find("EVENT a, b;"), text.find("x : continuous"));
}

TEST_F(HrcDumperPexaTest, CtlPropertyStopsTheWriterBeforeItWrites) {
  // The grammar has no CTL section: the property is added to the tree.
  const std::string file = temp("MODULE main\nVAR\n  b : boolean;\n");
  node_ptr tree = Nil;
  ASSERT_EQ(BrelanParser_ReadPexaFromFile(env, file.c_str(), &tree), 0);
  BrelanCompiler_ptr compiler = BrelanCompiler_create(env, false, tree);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BrelanCompiler_construct_hierarchy(compiler); }));
  HrcNode_add_ctl_property_expr(HRC_NODE(BrelanCompiler_get_hrc_node(compiler)), NodeMgr_cons(nodes, atom("b"), Nil));
  char* text = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  auto* dumper = HrcDumperPexa_create(env, f);
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { BrelanHrc_DumpModel(BrelanCompiler_get_hrc_node(compiler), HRC_DUMPER(dumper)); }));
  std::fflush(f);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(errors().find("CTL properties are not supported in pexa"), std::string::npos);
  HrcDumperPexa_destroy(dumper);
  std::free(text);
  BrelanCompiler_destroy(compiler);
}

}  // namespace
