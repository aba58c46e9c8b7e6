// The writer of a command's files: every target checked when staged, each
// written beside its target and moved into place at commit, all or none;
// an uncommitted batch leaves every target as it was, and nothing beside
// it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/OutputFile.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// Exercises staged output against real files in a temporary directory, in the order stage, write,
// commit, and then reads back both the targets and the directory listing. The listing matters as
// much as the contents, since a leftover staging directory would show up there. Batches are driven
// through streams, through staged names and through a single stream that commits on close. Several
// tests disturb the file system between staging and commit, because that gap is where a target can
// change under the batch.
std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line of a test reads it.
void put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The names in the directory, the batch's own staging directories included.
std::vector<std::string> listing(const TeldTempDir& dir) {
  // Directory iteration has no fixed order, so the names are sorted to make comparison with a
  // literal list possible.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputBatchTest, TargetsChangeOnlyAtCommitAndKeepTheirMode) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  const std::string old_file = dir.file("old.txt");
  put(old_file, "old\n");
  ::chmod(old_file.c_str(), 0640);
  // The mode was set by chmod rather than left to the umask, so the 0640 expected after the commit
  // does not depend on the environment.
  teld::OutputBatch batch;
  std::FILE* a = batch.open(old_file.c_str(), teld::OutputMode::kReplace);
  std::FILE* b = batch.open(dir.file("new.txt").c_str(), teld::OutputMode::kNew);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A writer that opens files by name writes to the staged name.
  const std::string staged = batch.stage(dir.file("named.txt").c_str(), teld::OutputMode::kNew);
  ASSERT_FALSE(staged.empty());
  put(staged, "named\n");
  std::fputs("replaced\n", a);
  std::fputs("made\n", b);
  // Without the flush the bytes could still sit in the stdio buffer, and an unchanged target would
  // prove nothing about staging.
  std::fflush(a);
  EXPECT_EQ(slurp(old_file), "old\n");
  EXPECT_FALSE(fs::exists(dir.file("new.txt")));
  EXPECT_TRUE(batch.replaces(old_file.c_str()));
  ASSERT_TRUE(batch.commit()) << batch.failure();
  EXPECT_EQ(slurp(old_file), "replaced\n");
  EXPECT_EQ(slurp(dir.file("new.txt")), "made\n");
  EXPECT_EQ(slurp(dir.file("named.txt")), "named\n");
  struct stat st;
  ASSERT_EQ(::stat(old_file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(batch.written().size(), 3u);
  // Exactly the three targets remain, so the staging directory went away with the commit.
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"named.txt", "new.txt", "old.txt"}));
}

TEST(OutputBatchTest, AnUncommittedBatchLeavesEveryTargetAsItWas) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  put(dir.file("kept.txt"), "kept\n");
  {
    // The inner scope ends the batch's life without a commit, and the checks after it see what its
    // destructor leaves behind. The streams belong to the batch, so the test does not close them.
    teld::OutputBatch batch;
    std::fputs("lost\n", batch.open(dir.file("kept.txt").c_str(), teld::OutputMode::kReplace));
    std::fputs("lost\n", batch.open(dir.file("never.txt").c_str(), teld::OutputMode::kNew));
  }
  EXPECT_EQ(slurp(dir.file("kept.txt")), "kept\n");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"kept.txt"});
}

TEST(OutputBatchTest, RefusedTargets) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  put(dir.file("there.txt"), "there\n");
  put(dir.file("input.txt"), "input\n");
  // The link leads to an existing regular file, so only its being a link can explain the refusal
  // under kReplace.
  fs::create_symlink("there.txt", dir.path() / "link.txt");
  fs::create_directory(dir.path() / "sub");
  teld::FileId input;
  // Inputs are passed as file identities rather than as paths.
  ASSERT_TRUE(teld::file_id_of(dir.file("input.txt").c_str(), &input));
  struct Case {
    std::string path;
    teld::OutputMode mode;
    const char* why;
  };
  const Case cases[] = {
      {dir.file("there.txt"), teld::OutputMode::kNew, "File exists"},
      {dir.file("link.txt"), teld::OutputMode::kReplace, "it is a symbolic link"},
      {dir.file("input.txt"), teld::OutputMode::kReplace, "it is an input of the command"},
      {dir.file("sub"), teld::OutputMode::kReplace, "Is a directory"},
      {dir.file("no/such/dir.txt"), teld::OutputMode::kNew, "No such file or directory"},
      {"", teld::OutputMode::kNew, "No such file or directory"},
  };
  // One batch takes every refusal and still commits below, which shows that a refused open does
  // not spoil the targets accepted later.
  teld::OutputBatch batch;
  for (const Case& c : cases) {
    teld::OutputOpen why;
    EXPECT_EQ(batch.open(c.path.c_str(), c.mode, {input}, &why), nullptr) << c.path;
    EXPECT_EQ(why.error, c.why) << c.path;
  }
  // One target twice, under two spellings.
  ASSERT_NE(batch.open(dir.file("twice.txt").c_str(), teld::OutputMode::kNew), nullptr);
  teld::OutputOpen why;
  // The directory sub exists, so the second spelling resolves to the same place. Nothing called
  // twice.txt is on disk yet, so the duplicate has to be recognised before the target exists.
  EXPECT_EQ(batch.open((dir.str() + "/sub/../twice.txt").c_str(), teld::OutputMode::kNew, {}, &why), nullptr);
  EXPECT_EQ(why.error, "it is an output of the command");
  EXPECT_TRUE(batch.commit());
  EXPECT_EQ(slurp(dir.file("there.txt")), "there\n");
  EXPECT_EQ(slurp(dir.file("input.txt")), "input\n");
}

TEST(OutputBatchTest, AFullDeviceFailsBeforeAnyFileIsReplaced) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  put(dir.file("report.txt"), "old\n");
  teld::OutputBatch batch;
  std::fputs("new\n", batch.open(dir.file("report.txt").c_str(), teld::OutputMode::kReplace));
  // On Linux this device opens normally and fails each write with ENOSPC. It is staged after the
  // report, so a commit that moved files one by one as it wrote them would already have replaced
  // report.txt.
  std::fputs("to the device\n", batch.open("/dev/full", teld::OutputMode::kReplace));
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ(batch.failed_target(), "/dev/full");
  EXPECT_EQ(batch.failure(), std::strerror(ENOSPC));
  EXPECT_EQ(slurp(dir.file("report.txt")), "old\n");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"report.txt"});

  teld::OutputBatch to_null;
  // The device exists, yet kNew accepts it, unlike the regular file there.txt in the refusal
  // cases.
  std::fputs("gone\n", to_null.open("/dev/null", teld::OutputMode::kNew));
  EXPECT_TRUE(to_null.commit());
  EXPECT_EQ(to_null.written(), std::vector<std::string>{"/dev/null"});
}

TEST(OutputBatchTest, AFileThatAppearedMeanwhileIsNotReplacedByANewOne) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  teld::OutputBatch batch;
  std::fputs("mine\n", batch.open(dir.file("late.txt").c_str(), teld::OutputMode::kNew));
  // The target was absent when it was staged, so the check made at open passed. The commit has to
  // find the newcomer itself and fail with EEXIST instead of overwriting it.
  put(dir.file("late.txt"), "theirs\n");
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ(batch.failure(), std::strerror(EEXIST));
  EXPECT_EQ(slurp(dir.file("late.txt")), "theirs\n");
}

TEST(OutputBatchTest, AStagedStreamTakesTheTargetsPlaceWhenClosed) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  const std::string target = dir.file("report.txt");
  put(target, "old\n");
  std::FILE* file = teld::fopen_staged(target.c_str(), teld::OutputMode::kReplace);
  ASSERT_NE(file, nullptr);
  // The text is meant to be larger than a stdio buffer, so bytes leave the stream before the close
  // as well as during it.
  std::fputs(std::string(100000, 'n').c_str(), file);
  std::fflush(file);
  EXPECT_EQ(slurp(target), "old\n");
  // The close is the commit here, so its return value is the only report of whether the target was
  // replaced.
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(slurp(target), std::string(100000, 'n'));
  EXPECT_EQ(listing(dir), std::vector<std::string>{"report.txt"});

  // A device that refuses the bytes fails the close.
  std::FILE* full = teld::fopen_staged("/dev/full", teld::OutputMode::kReplace);
  ASSERT_NE(full, nullptr);
  std::fputs("lost\n", full);
  // Cleared first so that the ENOSPC checked below can only come from the close.
  errno = 0;
  EXPECT_NE(std::fclose(full), 0);
  EXPECT_EQ(errno, ENOSPC);
  teld::OutputOpen why;
  EXPECT_EQ(teld::fopen_staged(target.c_str(), teld::OutputMode::kNew, {}, &why), nullptr);
  EXPECT_EQ(why.error, std::strerror(EEXIST));
}

TEST(OutputBatchTest, AStagedFileNotWrittenWholeIsNeverMovedIn) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  const std::string target = dir.file("report.txt");
  put(target, "old\n");
  std::FILE* file = teld::fopen_staged(target.c_str(), teld::OutputMode::kReplace);
  ASSERT_NE(file, nullptr);
  // The disk fills up under the writer: files stop at 1000 bytes.
  struct Limit {
    rlimit saved{};
    // This member initializer runs before the constructor body, so the signal is already ignored
    // when the limit drops. By default SIGXFSZ ends the process; ignored, the write fails with
    // EFBIG instead.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    Limit() {
      getrlimit(RLIMIT_FSIZE, &saved);
      rlimit low = saved;
      // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
      // one again without privileges.
      low.rlim_cur = 1000;
      setrlimit(RLIMIT_FSIZE, &low);
    }
    ~Limit() {
      // The limit is lifted before the handler returns, so no write can meet the low limit with
      // the signal active again.
      setrlimit(RLIMIT_FSIZE, &saved);
      signal(SIGXFSZ, handler);
    }
  };
  {
    // The inner scope confines the limit to the write and the close, and the checks after it run
    // with normal file sizes.
    Limit limit;
    std::fputs(std::string(100000, 'n').c_str(), file);
    errno = 0;
    // The text has 100000 bytes and a file may hold 1000, so the staged copy is cut short. The
    // close must report this and leave the old target alone.
    EXPECT_NE(std::fclose(file), 0);
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(slurp(target), "old\n");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"report.txt"});
}

TEST(OutputBatchTest, TheSignalHandlerKnowsTheStagedNamesUntilTheEnd) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  // The process id in the prefix tells this process's staging directories from those of others.
  const std::string prefix = ".teld-output-" + std::to_string(::getpid()) + "-";
  auto known = [&] {
    // Looks for a live name that begins with the prefix, which matches a staging directory but not
    // the files inside one.
    for (const std::string& name : teld::StagedNames::live()) {
      if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  {
    teld::OutputBatch batch;
    const std::string temp = batch.stage(dir.file("a.txt").c_str(), teld::OutputMode::kNew);
    ASSERT_FALSE(temp.empty());
    // The file first, then its directory: the order they are removed in.
    const std::vector<std::string> live = teld::StagedNames::live();
    // One staged file accounts for two names, the file's own and that of the directory made to
    // hold it.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], "a.txt");
    EXPECT_EQ(live[1].rfind(prefix, 0), 0u) << live[1];
    // The staging directory stands in the target's own folder and the file keeps its final name
    // inside it.
    EXPECT_EQ(temp, dir.str() + "/" + live[1] + "/a.txt");
    put(temp, "a\n");
    EXPECT_TRUE(batch.commit());
    EXPECT_FALSE(known());
  }
  {
    // A stream's content waits in memory: nothing stands beside the target
    // until the commit, and nothing after a discard.
    teld::OutputBatch batch;
    std::fputs("b\n", batch.open(dir.file("b.txt").c_str(), teld::OutputMode::kNew));
    EXPECT_FALSE(known());
    EXPECT_EQ(listing(dir), std::vector<std::string>{"a.txt"});
  }
  EXPECT_FALSE(known());
  EXPECT_EQ(listing(dir), std::vector<std::string>{"a.txt"});
  {
    // Past a megabyte it goes to a staged file.
    teld::OutputBatch batch;
    std::FILE* big = batch.open(dir.file("big.txt").c_str(), teld::OutputMode::kNew);
    // One byte more than the batch holds in memory, the smallest size that forces a staged file.
    const std::string block(teld::OutputBatch::kHeldInMemory + 1, 'x');
    std::fwrite(block.data(), 1, block.size(), big);
    // The batch sees bytes only when stdio hands them over, so the flush makes sure the threshold
    // is really passed.
    std::fflush(big);
    EXPECT_TRUE(known());
    // The two entries are a.txt and the staging directory, as big.txt itself appears only at the
    // commit.
    EXPECT_EQ(listing(dir).size(), 2u);
    ASSERT_TRUE(batch.commit()) << batch.failure();
    EXPECT_EQ(slurp(dir.file("big.txt")), block);
  }
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"a.txt", "big.txt"}));
}

TEST(OutputBatchTest, AStagingLeftByAProcessGoneIsRemovedByTheNextStagingThere) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  // A process that has ended, and one that runs (this one's parent).
  const pid_t gone = ::fork();
  // The child leaves through _exit, so it neither flushes stdio buffers copied from the parent nor
  // runs its exit handlers.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The child has been waited for by now, so its id no longer names even a zombie process.
  const std::string left = ".teld-output-" + std::to_string(gone) + "-AbCdEf";
  const std::string running = ".teld-output-" + std::to_string(::getppid()) + "-AbCdEf";
  for (const std::string& d : {left, running}) {
    fs::create_directory(dir.path() / d);
    put(dir.file(d + "/r.xml"), "half");
  }
  teld::OutputBatch batch;
  std::fputs("whole\n", batch.open(dir.file("r.xml").c_str(), teld::OutputMode::kNew));
  ASSERT_TRUE(batch.commit()) << batch.failure();
  EXPECT_EQ(slurp(dir.file("r.xml")), "whole\n");
  // The directory of the ended process is gone, while the one named after the running parent
  // stays, since its owner may still be using it.
  EXPECT_EQ(listing(dir), (std::vector<std::string>{running, "r.xml"}));
}

TEST(OutputBatchTest, AFolderMovedOrRemovedBeforeTheCommitFailsIt) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  struct Case {
    const char* name;
    bool by_name;  // staged by name, its staging made at once
    bool removed;  // removed rather than moved
  };
  for (const Case& c : {Case{"stream moved", false, false}, Case{"stream removed", false, true},
                        Case{"by name moved", true, false}, Case{"by name removed", true, true}}) {
    // Both names are cleared because a moved case leaves sub2 behind, and the rename below needs
    // that name free.
    fs::remove_all(dir.path() / "sub");
    fs::remove_all(dir.path() / "sub2");
    fs::create_directory(dir.path() / "sub");
    teld::OutputBatch batch;
    const std::string target = dir.file("sub/r.xml");
    if (c.by_name) {
      // kReplace is accepted although r.xml does not exist yet, so the mode permits a replacement
      // without requiring one.
      const std::string staged = batch.stage(target.c_str(), teld::OutputMode::kReplace);
      ASSERT_FALSE(staged.empty()) << c.name;
      put(staged, "report\n");
    } else {
      std::fputs("report\n", batch.open(target.c_str(), teld::OutputMode::kReplace));
    }
    if (c.removed) {
      fs::remove_all(dir.path() / "sub");
    } else {
      fs::rename(dir.path() / "sub", dir.path() / "sub2");
    }
    EXPECT_FALSE(batch.commit()) << c.name;
    EXPECT_EQ(batch.failed_target(), target) << c.name;
    // All four cases end in the same error and name the target as the caller spelled it, whether
    // or not a staging directory already existed.
    EXPECT_EQ(batch.failure(), std::strerror(ENOENT)) << c.name;
    // Nothing is left, hidden in the moved folder either.
    if (!c.removed) {
      // For a batch staged by name, the staging directory travelled with the folder, so cleaning
      // up by its old path would miss it.
      EXPECT_TRUE(fs::is_empty(dir.path() / "sub2")) << c.name;
    }
  }
}

TEST(OutputBatchTest, AFolderMadeReadOnlyBeforeTheCommitTellsWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "every folder is writable by root";
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  fs::create_directory(dir.path() / "ro");
  teld::OutputBatch batch;
  // The short text stays in memory, so the batch first needs to create something in the folder at
  // the commit, when the folder refuses it.
  std::fputs("report\n", batch.open(dir.file("ro/r.xml").c_str(), teld::OutputMode::kNew));
  ::chmod(dir.file("ro").c_str(), 0555);
  EXPECT_FALSE(batch.commit());
  EXPECT_EQ(batch.failure(), std::strerror(EACCES));
  ::chmod(dir.file("ro").c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(dir.path() / "ro"));
}

TEST(OutputBatchTest, AFolderOfALongPathTakesAFileOfAShortName) {
  TeldTempDir dir("teld_batch");
  ASSERT_TRUE(dir.made());
  // A folder whose absolute path nearly fills PATH_MAX, made and entered
  // one level at a time.
  const fs::path start = fs::current_path();
  // The guard is declared after the temporary directory and therefore destroyed first, so the
  // process leaves the deep folder before the tree is removed, also when an ASSERT returns early.
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{start};
  fs::current_path(dir.path());
  const std::string level(200, 'd');
  // Each level adds 201 characters, the separator included. The loop stops when one more would
  // bring the path to PATH_MAX - 60 or beyond, so the final folder path stays below that bound.
  while (fs::current_path().string().size() + level.size() + 1 < PATH_MAX - 60) {
    fs::create_directory(level);
    fs::current_path(level);
  }
  // The full target path still fits in PATH_MAX with 40 more characters and a separator, but a
  // staging directory's name in between takes up much of what is left.
  const std::string name(40, 'r');
  teld::OutputBatch batch;
  std::fputs("deep\n", batch.open(name.c_str(), teld::OutputMode::kNew));
  ASSERT_TRUE(batch.commit()) << batch.failure();
  EXPECT_EQ(slurp(name), "deep\n");
}

TEST(OutputBatchTest, SpecialFilesAreTold) {
  EXPECT_TRUE(teld::names_special_file("/dev/full"));
  EXPECT_TRUE(teld::names_special_file("/dev/null"));
  // A directory is not a regular file, but it does not count as special either, and a missing path
  // gives false rather than an error.
  EXPECT_FALSE(teld::names_special_file("/"));
  EXPECT_FALSE(teld::names_special_file("/no/such/file"));
}

}  // namespace
