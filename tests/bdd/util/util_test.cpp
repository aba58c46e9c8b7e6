/*
 * Tests the allocator, string, path, file search and resource helpers of bdd/util.h by comparing
 * their results with fixed expectations. The allocation hook, HOME and the working directory
 * belong to the whole process, so tests that change them put them back through guard objects or
 * fixture teardown. Strings returned by the helpers mostly pass through one function that copies
 * and frees them, so expectations can be written as plain string comparisons. Behaviour that ends
 * the process or changes its limits runs in a death-test child, leaving the test process as it
 * was.
 */
#include "bdd/util.h"
#include "teld_test_capture.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// An allocation no system can satisfy.
constexpr std::size_t kHuge = SIZE_MAX / 2;

// Lives at file scope because the hook is a plain function pointer and cannot carry state; a test
// has to clear it before counting.
std::vector<std::size_t> g_failed_sizes;
void recording_hook(std::size_t size) { g_failed_sizes.push_back(size); }

// Restores the process-wide hook whatever the test does.
struct HookGuard {
  // Saved when the guard is constructed, so the guard must be declared before the test assigns a
  // hook.
  MMOutOfMemoryHook saved = MMoutOfMemory;
  ~HookGuard() { MMoutOfMemory = saved; }
};

// Sets or unsets HOME for one scope.
struct HomeGuard {
  // Empty means HOME was unset, which is distinct from HOME set to an empty string.
  std::optional<std::string> saved;
  explicit HomeGuard(const char* home) {
    // The value is copied before setenv or unsetenv runs, since either may invalidate the pointer
    // getenv returned.
    if (const char* h = std::getenv("HOME")) saved = h;
    if (home) {
      setenv("HOME", home, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~HomeGuard() {
    if (saved) {
      setenv("HOME", saved->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
};

// Takes ownership of s: the text is copied first, then the block is released. A null result
// becomes "<null>", so a failed lookup can be compared like any other string.
std::string take(char* s) {
  std::string r = s ? s : "<null>";
  MMfree(s);
  return r;
}

TEST(Allocator, ZeroSizeNullPointersAndResizing) {
  void* p = MMalloc(0);
  ASSERT_NE(p, nullptr);
  MMfree(p);
  MMfree(nullptr);

  auto* q = static_cast<char*>(MMrealloc(nullptr, 4));
  ASSERT_NE(q, nullptr);
  std::memcpy(q, "abc", 4);
  q = static_cast<char*>(MMrealloc(q, 4096));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "abc");
  q = static_cast<char*>(MMrealloc(q, 0));  // shrinks to the minimum block
  ASSERT_NE(q, nullptr);
  free(q);  // blocks are plain system blocks

  auto* z = static_cast<long*>(MMcalloc(1 << 20, sizeof(long)));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(z[(1 << 20) - 1], 0);
  MMfree(z);
}

TEST(Allocator, ReturningHookOrNoHookGivesNull) {
  HookGuard guard;
  // The counts below accumulate through the test: one after the malloc, two after the realloc,
  // three after the calloc.
  g_failed_sizes.clear();
  MMoutOfMemory = recording_hook;
  EXPECT_EQ(MMalloc(kHuge), nullptr);
  ASSERT_EQ(g_failed_sizes.size(), 1u);
  EXPECT_EQ(g_failed_sizes[0], kHuge);

  // A failed resize keeps the old block intact and owned by the caller.
  auto* p = static_cast<char*>(MMalloc(16));
  std::strcpy(p, "still here");
  EXPECT_EQ(MMrealloc(p, kHuge), nullptr);
  EXPECT_EQ(g_failed_sizes.size(), 2u);
  EXPECT_STREQ(p, "still here");
  MMfree(p);

  EXPECT_EQ(MMcalloc(kHuge / 8, 8), nullptr);
  ASSERT_EQ(g_failed_sizes.size(), 3u);
  // The hook receives the product of count and element size. Dividing by 8 rounds down, so with a
  // 64-bit size_t the product is 2^63 - 8 rather than kHuge, and it does not overflow.
  EXPECT_EQ(g_failed_sizes[2], kHuge / 8 * 8);

  MMoutOfMemory = nullptr;
  EXPECT_EQ(MMalloc(kHuge), nullptr);
  // Still three: with no hook installed the failure is reported by the null result alone.
  EXPECT_EQ(g_failed_sizes.size(), 3u);
}

TEST(AllocatorDeathTest, InitialHookReportsAndExitsWithOne) {
  // In this style the child is a fresh run of the test binary rather than a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(MMoutOfMemory, MMout_of_memory);
  EXPECT_EXIT(MMalloc(kHuge), testing::ExitedWithCode(1), "\n#+\n### Out of memory allocating [0-9]+ bytes\n#+\n");
}

TEST(Strsav, CopiesAndKeepsNull) {
  EXPECT_EQ(util_strsav(nullptr), nullptr);
  const char* empty = "";
  char* c = util_strsav(empty);
  ASSERT_NE(c, nullptr);
  // Even an empty string gets its own block, which the caller must free.
  EXPECT_NE(c, empty);
  EXPECT_STREQ(c, "");
  MMfree(c);
  EXPECT_EQ(take(util_strsav("hello world")), "hello world");
}

TEST(TildeExpand, Cases) {
  struct Case {
    const char* home;
    const char* path;
    const char* expected;
  };
  // Another user's home is formed by replacing the last component of HOME: "/home/bob" with
  // "~alice/x" gives "/home/alice/x". Trailing slashes are ignored, and a HOME without a parent
  // directory leaves the bare name. An unset or empty HOME, or a tilde that is not the first
  // character, leaves the path unchanged.
  const Case cases[] = {
      {"/home/bob", "~/x", "/home/bob/x"},
      {"/home/bob", "~", "/home/bob"},
      {"/home/bob", "~alice/x", "/home/alice/x"},
      {"/home/bob", "~alice", "/home/alice"},
      {"/home/bob", "~alice\\x", "/home/alice\\x"},
      {"/home/bob/", "~alice/x", "/home/alice/x"},
      {"/home/bob//", "~alice", "/home/alice"},
      {"/", "~alice", "alice"},
      {"/bob", "~alice/y", "/alice/y"},
      {"bob", "~alice", "alice"},
      {nullptr, "~/x", "~/x"},
      {nullptr, "~alice/x", "~alice/x"},
      {"", "~/x", "~/x"},
      {"/home/bob", "a/~/x", "a/~/x"},
      {"/home/bob", "", ""},
      {"/home/bob", "/abs/path", "/abs/path"},
  };
  for (const Case& c : cases) {
    HomeGuard home(c.home);
    EXPECT_EQ(take(util_tilde_expand(c.path)), c.expected)
        << "HOME=" << (c.home ? c.home : "<unset>") << " path=" << c.path;
  }
}

TEST(TildeExpand, LongHomeAndUserAreCut) {
  // A single component of 401 characters, so "~/x" meets the length cut while "~user" expands
  // directly under "/".
  std::string long_home = "/" + std::string(400, 'h');
  HomeGuard home(long_home.c_str());
  EXPECT_EQ(take(util_tilde_expand("~/x")), long_home.substr(0, 255) + "/x");
  // A user name of more than 255 characters: 255 are read, the rest stays.
  std::string user(300, 'u');
  std::string out = take(util_tilde_expand(("~" + user).c_str()));
  // The expansion "/" + 255 characters is cut to 255, then 45 are left over.
  EXPECT_EQ(out, "/" + std::string(254 + 45, 'u'));
  std::string short_home_user = take(util_tilde_expand(("~" + user + "/z").c_str()));
  EXPECT_EQ(short_home_user.substr(255), std::string(45, 'u') + "/z");
}

class FileSearch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    dir_ = tmp_dir_.str();
    // getcwd returns its own buffer on success, so equality with the buffer is the success check.
    ASSERT_EQ(getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
    std::ofstream(dir_ + "/plain") << "x";
    std::ofstream(dir_ + "/locked") << "x";
    // The mode is dropped only after the file is written. Tests look this file up with "rw" and
    // "x" but not "r", because root can read a file of mode 0.
    chmod((dir_ + "/locked").c_str(), 0);
    std::ofstream(dir_ + "/tool") << "#!/bin/sh\n";
    chmod((dir_ + "/tool").c_str(), 0755);
  }
  void TearDown() override {
    // Leaves the directory before removing it, as a test may have moved into it; rmdir then needs
    // it emptied first.
    ASSERT_EQ(chdir(old_cwd_), 0);
    for (const char* f : {"plain", "locked", "tool"}) unlink((dir_ + "/" + f).c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
  TeldTempDir tmp_dir_{"teld-util"};
  char old_cwd_[PATH_MAX];
};

TEST_F(FileSearch, SearchesDirectoriesInOrderWithModeTests) {
  // The missing first entry makes a hit prove that the search goes on to later entries.
  std::string path = "/nonexistent-dir:" + dir_;
  EXPECT_EQ(take(util_file_search("plain", path.c_str(), "r")), dir_ + "/plain");
  EXPECT_EQ(take(util_file_search("tool", path.c_str(), "x")), dir_ + "/tool");
  EXPECT_EQ(take(util_file_search("plain", path.c_str(), "x")), "<null>");
  EXPECT_EQ(take(util_file_search("missing", path.c_str(), "")), "<null>");
  // A mode of two letters only asks for existence.
  EXPECT_EQ(take(util_file_search("locked", path.c_str(), "rw")), dir_ + "/locked");
  EXPECT_EQ(take(util_file_search("locked", path.c_str(), "x")), "<null>");
}

TEST_F(FileSearch, NullPathEmptyEntryDotAndTilde) {
  // Makes the bare name "plain" resolvable; the results below carry no directory prefix, even for
  // the entry ".".
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(take(util_file_search("plain", nullptr, "r")), "plain");
  EXPECT_EQ(take(util_file_search("plain", "", "r")), "plain");
  EXPECT_EQ(take(util_file_search("plain", "/nonexistent-dir:.", "r")), "plain");
  // An empty entry between two colons gives "/" and the file name.
  EXPECT_EQ(take(util_file_search("tmp", "/nonexistent-dir::/also-missing", "")), "/tmp");
  HomeGuard home(dir_.c_str());
  EXPECT_EQ(take(util_file_search("plain", "~", "r")), dir_ + "/plain");
}

TEST(PathSearch, FindsExecutablesOnPath) {
  std::string sh = take(util_path_search("sh"));
  ASSERT_NE(sh, "<null>");
  EXPECT_EQ(access(sh.c_str(), X_OK), 0);
  EXPECT_EQ(take(util_path_search("no-such-program-teld")), "<null>");
}

TEST(CpuTime, CountsWaitedForChildren) {
  std::int64_t before = util_cpu_time();
  pid_t pid = fork();
  if (pid == 0) {
    // Burn at least 200 ms of user time, then leave.
    struct rusage ru {};
    // Being volatile, it keeps the compiler from removing the busy loop.
    volatile unsigned long sink = 0;
    do {
      for (int i = 0; i < 1000000; ++i) sink = sink + i;
      getrusage(RUSAGE_SELF, &ru);
    } while (ru.ru_utime.tv_sec * 1000 + ru.ru_utime.tv_usec / 1000 < 200);
    // Skips exit handlers and stdio flushing, which would otherwise repeat the parent's work in
    // the child.
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  // The child's time is credited to the parent only once it has been waited for, so this precedes
  // the second reading.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_GE(util_cpu_time() - before, 200);
}

TEST(SoftDataLimitDeathTest, ReadsTheSoftLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct rlimit rl {};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &rl), 0);
  if (rl.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(getSoftDataLimit(), 67108864u);
  }
  // The limit is changed in the child only. The request of 2^40 is lowered to the hard limit when
  // that is smaller, since a soft limit above it is refused. Exit code 3 means the limit could not
  // be set, 4 that the helper returned another value.
  EXPECT_EXIT(
      {
        struct rlimit lim = rl;
        lim.rlim_cur = rlim_t(1) << 40;
        if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < lim.rlim_cur) lim.rlim_cur = lim.rlim_max;
        if (setrlimit(RLIMIT_DATA, &lim) != 0) _exit(3);
        _exit(getSoftDataLimit() == lim.rlim_cur ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(CpuStats, ReportHasEveryLineInOrder) {
  const std::string text = teld_written_text([](std::FILE* f) { util_print_cpu_stats(f); });
  const char* labels[] = {"Runtime Statistics\n------------------\nMachine name: ",
                          "\nUser time   ",
                          " seconds\nSystem time ",
                          " seconds\n\n",
                          "Average resident text size       = ",
                          "Average resident data+stack size = ",
                          "Maximum resident size            = ",
                          "Virtual text size                = ",
                          "Virtual data size                = ",
                          "    data size initialized        = ",
                          "    data size uninitialized      = ",
                          "    data size sbrk               = ",
                          "Virtual memory limit             = ",
                          "Major page faults = ",
                          "Minor page faults = ",
                          "Swaps = ",
                          "Input blocks = ",
                          "Output blocks = ",
                          "Context switch (voluntary) = ",
                          "Context switch (involuntary) = "};
  std::size_t pos = 0;
  for (const char* label : labels) {
    std::size_t at = text.find(label, pos);
    ASSERT_NE(at, std::string::npos) << "missing: " << label << "\nin:\n" << text;
    // Continuing after the match enforces the order: a label that appears only earlier in the text
    // counts as missing.
    pos = at + std::strlen(label);
  }
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
