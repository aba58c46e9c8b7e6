/*
 * Drives startup and shutdown of the checker against real process state: environment variables,
 * the current directory, files and exit codes. The call-order tests hand small init and quit
 * functions to the core; these append to one global log, which each such test clears before it
 * looks. Environment variables and the tool identity outlive a single test as well, so EnvVar puts
 * the former back at scope end and the tests that set the latter free it when done. The
 * out-of-memory tests run in a child process, where the exit code and the error output are the
 * evidence.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/utils/ErrorMgr.h"
#include "teld_test_tmpdir.h"

namespace {

// Sets or unsets one environment variable for a scope.
class EnvVar {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not survive a
  // change of the environment. A null value means that the variable is unset for the scope.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Two objects for one variable must end in reverse order of creation, as nested scopes do, or
  // the wrong value is put back.
  ~EnvVar() {
    if (saved_) {
      setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  // Empty when the variable was not set, which differs from a variable set to an empty string.
  std::optional<std::string> saved_;
};

std::vector<std::string> g_calls;
void a_init(MarvoEnv_ptr) { g_calls.push_back("a.init"); }
void a_quit(MarvoEnv_ptr) { g_calls.push_back("a.quit"); }
void b_init(MarvoEnv_ptr) { g_calls.push_back("b.init"); }
void b_quit(MarvoEnv_ptr) { g_calls.push_back("b.quit"); }
void c_init(MarvoEnv_ptr env) {
  // The core packages are up when the pairs run.
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_STRING_MGR));
  g_calls.push_back("c.init");
}
void c_quit(MarvoEnv_ptr env) {
  // Pairs quit before the core packages go, so a quit function may still use the string manager.
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_STRING_MGR));
  g_calls.push_back("c.quit");
}

TEST(MarvoCore, PairsRunInOrderAndQuitInReverse) {
  g_calls.clear();
  MarvoEnv_ptr env = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {{a_init, a_quit}, {b_init, b_quit}, {c_init, c_quit}};
  MarvoCore_init(env, pairs, 3);
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_FLAG_CORE_INIT));
  // The count is stored as the pointer value itself, not as the address of an integer.
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_CORE_INIT_FUNS_NUM), reinterpret_cast<void*>(3));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.init", "b.init", "c.init"}));

  g_calls.clear();
  MarvoCore_reset(env);
  // A reset is a full quit in reverse followed by a full init in order, hence six entries for
  // three pairs.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.quit", "b.quit", "a.quit", "a.init", "b.init", "c.init"}));
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_STRING_MGR));  // strings survive a reset

  g_calls.clear();
  MarvoCore_quit_extended(env, true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.quit", "b.quit", "a.quit"}));
  EXPECT_FALSE(MarvoEnv_get_flag(env, ENV_FLAG_CORE_INIT));
  // Quitting sets the flag to false but keeps its key, so has_flag and get_flag differ here.
  EXPECT_TRUE(MarvoEnv_has_flag(env, ENV_FLAG_CORE_INIT));
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_STRING_MGR));
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_CORE_INIT_FUNS));
  MarvoEnv_destroy(env);
}

TEST(MarvoCore, NoPairsRunsOnlyTheCore) {
  g_calls.clear();
  MarvoEnv_ptr env = MarvoEnv_create();
  MarvoCore_init(env, nullptr, 0);
  // With no pairs nothing is stored under this key, and the quit below has to cope with its
  // absence.
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_CORE_INIT_FUNS));
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_FLAG_CORE_INIT));
  MarvoCore_quit_extended(env, true);
  EXPECT_TRUE(g_calls.empty());
  MarvoEnv_destroy(env);
}

TEST(ToolData, IdentityAndDerivedRcFileName) {
  // Drops whatever identity an earlier test left, so that the null name below is certain.
  MarvoCore_free_data();
  EXPECT_EQ(MarvoCore_get_tool_name(), nullptr);
  MarvoCore_init_data();
  EXPECT_STREQ(MarvoCore_get_tool_name(), "Marvo");
  EXPECT_STREQ(MarvoCore_get_tool_rc_file_name(), ".marvorc");
  EXPECT_STREQ(MarvoCore_get_prompt_string(), "Marvo > ");
  EXPECT_STREQ(MarvoCore_get_linked_addons(), "vestrel");
  EXPECT_EQ(MarvoCore_get_banner_print_fun(), CInit_BannerPrint);
  MarvoCore_set_tool_name("TeLd");
  // The rc file name follows the tool name in lower case: "TeLd" gives "." + "teld" + "rc".
  EXPECT_STREQ(MarvoCore_get_tool_rc_file_name(), ".teldrc");
  EXPECT_STREQ(MarvoCore_get_library_name(), "Marvo");  // library fields are kept
  MarvoCore_free_data();
  EXPECT_EQ(MarvoCore_get_tool_version(), nullptr);
}

// Gives each test an empty home and work directory. The tests change the current directory, so
// TearDown leaves the temporary tree before the member that made it is destroyed.
class RcFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    root_ = tmp_dir_.str();
    home_ = root_ + "/home";
    work_ = root_ + "/work dir;$x";  // blanks, ";" and "$" stay part of the path
    mkdir(home_.c_str(), 0700);
    mkdir(work_.c_str(), 0700);
    // getcwd returns the buffer itself on success and null on failure, so this equality is the
    // success check.
    ASSERT_EQ(getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // next line runs.
  static void touch(const std::string& path) { std::ofstream(path) << "echo rc\n"; }

  std::string root_, home_, work_;
  TeldTempDir tmp_dir_{"teld-rc"};
  char old_cwd_[PATH_MAX];
};

TEST_F(RcFiles, MasterThenHomeThenCurrentDirectory) {
  using V = std::vector<std::string>;
  EnvVar home("HOME", home_.c_str());
  ASSERT_EQ(chdir(work_.c_str()), 0);
  // The master file is listed although the test never creates it, while the other two appear only
  // once they exist.
  EXPECT_EQ(CInit_rc_files("/lib dir", ".teldrc"), (V{"/lib dir/master.teldrc"}));
  touch(home_ + "/.teldrc");
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc", "~/.teldrc"}));
  touch(work_ + "/.teldrc");
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc", "~/.teldrc", ".teldrc"}));
  unlink((home_ + "/.teldrc").c_str());
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc", ".teldrc"}));
}

TEST_F(RcFiles, HomeAsCurrentDirectoryIsSourcedOnce) {
  EnvVar home("HOME", home_.c_str());
  touch(home_ + "/.teldrc");
  ASSERT_EQ(chdir(home_.c_str()), 0);
  // Both lookups would find the same file here; it is kept under its home name and not repeated as
  // ".teldrc".
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (std::vector<std::string>{"/lib/master.teldrc", "~/.teldrc"}));
}

// The rc file of the current directory runs commands (shell escapes too):
// one that others can write, or that is not a regular file, is skipped.
TEST_F(RcFiles, CurrentDirectoryRcWritableByOthersIsSkipped) {
  using V = std::vector<std::string>;
  EnvVar home("HOME", home_.c_str());
  ASSERT_EQ(chdir(work_.c_str()), 0);
  touch(work_ + "/.teldrc");
  // Write permission for the group alone, for others alone, and for both.
  for (mode_t mode : {0620, 0602, 0666}) {
    ASSERT_EQ(chmod((work_ + "/.teldrc").c_str(), mode), 0);
    EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc"})) << std::oct << mode;
  }
  ASSERT_EQ(chmod((work_ + "/.teldrc").c_str(), 0644), 0);
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc", ".teldrc"}));
  unlink((work_ + "/.teldrc").c_str());
  // Mode 0700 gives others no write access, so the directory is skipped for not being a regular
  // file.
  mkdir((work_ + "/.teldrc").c_str(), 0700);
  EXPECT_EQ(CInit_rc_files("/lib", ".teldrc"), (V{"/lib/master.teldrc"}));
  rmdir((work_ + "/.teldrc").c_str());
}

TEST(LibraryDir, FromTheToolsVariableWithTildeExpanded) {
  MarvoCore_set_tool_name("teld");
  EnvVar home("HOME", "/home/bob");
  {
    // The inner scope ends before the variable is unset below, so the two EnvVar objects never
    // overlap.
    EnvVar lib("TELD_LIBRARY_PATH", "~/share/teld");
    char* dir = CInit_MarvoObtainLibrary();
    EXPECT_STREQ(dir, "/home/bob/share/teld");
    // The caller owns the returned string and releases it with MMfree.
    MMfree(dir);
  }
  EnvVar lib("TELD_LIBRARY_PATH", nullptr);
  char* dir = CInit_MarvoObtainLibrary();
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir[0], '/');
  MMfree(dir);
  MarvoCore_free_data();
}

TEST(Preprocessors, TableRowsAndArgumentVectors) {
  using V = std::vector<std::string>;
  MarvoEnv_ptr env = MarvoEnv_create();
  {
    EnvVar cpp("CPP", nullptr);
    init_preprocessors(env);
    EXPECT_EQ(get_preprocessors_num(env), 2);
    EXPECT_STREQ(get_preprocessor_call(env, "cpp"), "cc -E -x c");
    EXPECT_STREQ(get_preprocessor_filename(env, "cpp"), "cc");
    EXPECT_EQ(get_preprocessor_argv(env, "cpp"), (V{"cc", "-E", "-x", "c"}));
    EXPECT_STREQ(get_preprocessor_call(env, "m4"), "m4");
    EXPECT_EQ(get_preprocessor_call(env, "awk"), nullptr);
    EXPECT_EQ(get_preprocessor_filename(env, "awk"), nullptr);
    EXPECT_TRUE(get_preprocessor_argv(env, "awk").empty());
    char* names = get_preprocessor_names(env);
    // A blank follows each name, the last one included.
    EXPECT_STREQ(names, "cpp m4 ");
    MMfree(names);
    quit_preprocessors(env);
    EXPECT_FALSE(MarvoEnv_has_value(env, ENV_PREPROCESSORS_LIST));
  }
  {
    // Shell syntax in CPP has no meaning: the value is split into plain words.
    EnvVar cpp("CPP", "gcc -E  -P;touch /tmp/x $(id)");
    init_preprocessors(env);
    EXPECT_STREQ(get_preprocessor_filename(env, "cpp"), "gcc");
    EXPECT_STREQ(get_preprocessor_call(env, "cpp"), "gcc -E  -P;touch /tmp/x $(id)");
    // Words are cut at blanks alone: the double blank yields no empty word, and ";" stays inside
    // "-P;touch". The call string above keeps the value unsplit.
    EXPECT_EQ(get_preprocessor_argv(env, "cpp"), (V{"gcc", "-E", "-P;touch", "/tmp/x", "$(id)"}));
    quit_preprocessors(env);
  }
  MarvoEnv_destroy(env);
}

TEST(OutOfMemoryDeathTest, CoreHandlerReportsAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* report =
      "\n##################################################\n"
      "### Out of memory allocating 12345 bytes\n"
      "##################################################\n";
  // The report is matched as a regular expression; it holds no special characters, so it stands
  // for itself.
  EXPECT_EXIT(error_out_of_memory(12345), testing::ExitedWithCode(1), report);
  // The request is too large to be met. Should the allocation return all the same, exit code 0
  // would fail the test.
  EXPECT_EXIT(
      {
        MarvoEnv_ptr env = MarvoEnv_create();
        MarvoCore_init(env, nullptr, 0);  // installs the handler first
        MMalloc(SIZE_MAX / 2);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "### Out of memory allocating [0-9]+ bytes\n#{50}\n");
}

// An environment started while a command runs (the untimed model of a
// timed check) keeps the command's handler: running out of memory after
// it ends the command, not the process, and the report waits for the
// command to be abandoned (a frame that catches the failure and goes on
// leaves none).
TEST(OutOfMemoryDeathTest, AnEnvironmentStartedInACommandKeepsItsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        MarvoEnv_ptr env = MarvoEnv_create();
        MarvoCore_init(env, nullptr, 0);
        MMoutOfMemory = error_out_of_memory_in_command;
        MarvoEnv_ptr inner = MarvoEnv_create();
        CInit_init(inner);
        // _exit: the environments are not released here, and the leak
        // check at a normal exit would replace the status.
        try {
          MMalloc(SIZE_MAX / 2);
        } catch (const std::bad_alloc&) {
          // Code 3 tells the caught failure apart from 0, where the allocation returned, and from
          // 1, with which the core handler exits.
          _exit(3);
        }
        _exit(0);
      },
      testing::ExitedWithCode(3), testing::Not(testing::HasSubstr("### Out of memory")));
}

}  // namespace
