// The models that teld writes read back with its own model reader: the
// proof obligations of specifications with one and with several levels of
// refinement, each naming the specification it comes from, and the leaf
// implementations of the concrete miter.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/parser/parser.h"
#include "teld_test_files.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdPeriph.h"
#include "tool/shell/teld_shell_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

namespace wmfs = std::filesystem;

// Non-trivial assumptions: environment obligations are written too.
const char* const kWrittenAssumptions =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : G cmd; guarantee : F out;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  SUB s2 : stage;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : F i; guarantee : F o;\n";

// The files named by the "Written file" lines of a command's report.
std::vector<std::string> written_files(const std::string& report) {
  std::vector<std::string> files;
  std::istringstream lines(report);
  const std::string prefix = "Written file ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) files.push_back(line.substr(prefix.size()));
  }
  return files;
}

}  // namespace

class TeldWrittenModelsTest : public TeldShellTest {
 protected:
  wmfs::path dir;
  TeldTempDir tmp_dir_{"teld_written"};
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override { TeldShellTest::TearDown(); }
  // The model reader and the flattener of a fresh environment take the
  // written model without an error.
  void expect_reads_back(const std::string& file) {
    const std::string model = teld_read_file(file);
    // The compiler's build-state record is one per process: the reading
    // environment's own is swapped in only for its life.
    cmp_struct_ptr held = cmps;
    {
      TeldWorld back;
      bool read = false;
      EXPECT_TRUE(back.guarded([&] {
        read = Parser_read_model(back.env, file.c_str()) == 0 && CompileFlatten_flatten_duz(back.env, true) == 0;
      })) << model
          << back.errors();
      EXPECT_TRUE(read) << model << back.errors();
    }
    cmps = held;
  }
};

TEST_F(TeldWrittenModelsTest, ProofObligationsReadBack) {
  const std::string source = TELD_SOURCE_DIR;
  const wmfs::path inline_spec = dir / "assumptions.qct";
  std::ofstream(inline_spec) << kWrittenAssumptions;
  const std::vector<wmfs::path> specs = {source + "/examples/pipeline.qct",
                                         source + "/tests/tool/shell/refinement/three.qct", inline_spec};
  for (const wmfs::path& spec : specs) {
    SCOPED_TRACE(spec.string());
    const wmfs::path copy = dir / ("copy_" + spec.filename().string());
    if (spec != inline_spec) wmfs::copy_file(spec, copy);
    const wmfs::path input = spec == inline_spec ? inline_spec : copy;
    TeldPkg_state_env_reset(w.env);
    ASSERT_EQ(run({"teld_print_proof_obligations", "-i", input.c_str()}, Teld_Cmd_teld_dump_proof_obligations), 0)
        << w.errors();
    const std::vector<std::string> files = written_files(w.errors());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::string model = teld_read_file(file);
      EXPECT_EQ(model.rfind("-- Flattened FSM model generated from " + input.string() + "\n", 0), 0u) << model;
      expect_reads_back(file);
    }
  }
}

// The concrete miter writes one implementation per leaf component, made
// from the model the mapping file names for it.
TEST_F(TeldWrittenModelsTest, MiterImplementationsReadBack) {
  const wmfs::path cases = wmfs::path(TELD_SOURCE_DIR) / "tests/e2e/cases/teld_generate_miter/files";
  wmfs::copy_file(cases / "sys.qct", dir / "sys.qct");
  wmfs::copy_file(cases / "Leaf.duz", dir / "Leaf.duz");
  wmfs::create_directory(dir / "tmp_modules");
  const wmfs::path map = dir / "map.txt";
  std::ofstream(map) << "Leaf " << (dir / "Leaf.duz").string() << "\n";
  const wmfs::path spec = dir / "sys.qct";
  ASSERT_EQ(run({"_teld_generate_miter", "-i", spec.c_str(), "-m", map.c_str()}, Teld_Cmd_teld_generate_miter), 0)
      << w.errors();
  std::vector<std::string> files;
  for (const wmfs::directory_entry& entry : wmfs::recursive_directory_iterator(dir / "tmp_modules")) {
    if (entry.path().extension() == ".duz") files.push_back(entry.path().string());
  }
  ASSERT_EQ(files, std::vector<std::string>{(dir / "tmp_modules/Leaf_con.duz").string()});
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    expect_reads_back(file);
  }
}
