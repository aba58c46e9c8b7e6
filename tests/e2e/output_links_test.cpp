// Every writer of a command, met with a symbolic link in place of the file
// it makes, pointing to a file outside the working directory: the command
// refuses (or fails), and the file the link points to keeps its bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "teld_test_paths.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A row holds one planted link and the commands that run into it. The link is a bare name, made
// directly in the working directory; script may hold several commands parted by newlines. With
// told left null, the wording of the refusal goes unchecked and the other expectations still hold.
struct Writer {
  const char* name;
  const char* link;            // the name the writer makes, replaced by the link
  const char* script;          // the commands, with quit added
  const char* told = nullptr;  // what the refusal must say, where it is checked
};

// Rows may share a command and differ in the link, as the miter ones do: each run plants one link,
// so each output is met on its own. The name becomes the test's suffix, so it must be unique and
// made of letters, digits and underscores.
const Writer kWriters[] = {
    {"xml_report", "r.xml", "teld_check_refinement -i sys.qct -a bdd -f xml -o r.xml"},
    {"miter_fault_library", "faults_def_con.xml", "_teld_generate_miter -i sys.qct -m map.txt -o m.qct"},
    {"miter_map", "map_con.txt", "_teld_generate_miter -i sys.qct -m map.txt -o m.qct"},
    {"miter_output", "m.qct", "_teld_generate_miter -i sys.qct -m map.txt -o m.qct", "it is a symbolic link"},
    {"required_parameters", "p.xml", "teld_get_required_arch_params -i sys.qct -o p.xml", "it is a symbolic link"},
    {"anonymiser_map", "names.txt", "teld_write_anonymized_models -i sys.qct -m map.txt -d names.txt"},
    {"anonymiser_model", "sys_anonymous.qct", "teld_write_anonymized_models -i sys.qct -m map.txt"},
    {"anonymiser_implementation", "x10.duz", "teld_write_anonymized_models -i sys.qct -m map.txt"},
    {"echo", "e.txt", "echo -o e.txt words"},
    {"echo_append", "e.txt", "echo -a -o e.txt words"},
    {"constraint_to_behaviour", "c.qct", "go_teld -i sys.qct\n_teld_write_constraint_2_behaviour_model -o c.qct"},
    {"system_implementation", "s.duz", "teld_print_system_implementation -i sys.qct -m map.txt -o s.duz"},
    {"composite_system_file", "s.duz", "teld_check_composite_impl -i sys.qct -m map.txt -a bdd -M -s s.duz -R -S none"},
    {"tighten_script", "test_sys.qct_bottom_up_safe_at_plant.cmd", "_teld_generate_tighten_script -i sys.qct"},
};

class OutputLinkTest : public testing::TestWithParam<Writer> {};

TEST_P(OutputLinkTest, RefusesALinkToAFileOutside) {
  const Writer& w = GetParam();
  TeldTempDir dir("teld_output_link");
  ASSERT_TRUE(dir.made());
  const fs::path cwd = dir.path() / "cwd";
  const fs::path outside = dir.path() / "outside.txt";
  // The copy also creates cwd, so it comes before anything else is put there.
  fs::copy(fs::path(teld_test_source_dir) / "tests/e2e/cases/teld_outputs_never_replace_inputs/files", cwd,
           fs::copy_options::recursive);
  fs::create_directory(cwd / "tmp_modules");
  std::ofstream(outside) << "outside\n";
  // The target is resolved from the link's own directory: cwd/r.xml leads to outside.txt beside
  // cwd. Creation throws if the name is taken, so no copied file may bear it.
  fs::create_symlink("../outside.txt", cwd / w.link);
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // fork.
  std::ofstream(cwd / ".script") << w.script << "\nquit\n";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // _exit leaves the child without running the test program's exit handlers; 127 then fails the
    // status check below.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int in = open(".script", O_RDONLY);
    const int out = open("../out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(teld_test_binary, teld_test_binary, "-quiet", "-teld-discrete-time", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const std::string said = slurp(dir.path() / "out");
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_LE(WEXITSTATUS(status), 1) << said;
  // A sanitizer can also end a process with status 1, so its report is looked for in the text.
  EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
  EXPECT_EQ(slurp(outside), "outside\n") << said;
  if (w.told != nullptr) {
    EXPECT_NE(said.find(w.told), std::string::npos) << said;
  }
  // Catches a writer that deletes or renames over the link, which would leave the outside bytes
  // intact.
  EXPECT_TRUE(fs::is_symlink(cwd / w.link)) << said;
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputLinkTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

}  // namespace
