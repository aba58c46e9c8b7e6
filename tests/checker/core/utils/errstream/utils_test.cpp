/*
 * Checks the checker's general helpers: option scanning, number and path text, files and temporary
 * files, XML escaping, macro expansion inside a buffer, and a lap timer. Table-driven tests put
 * inputs beside expected results and name the failing row through a trace or the value itself.
 * Helpers that write to a stream run inside teld_written_text, which supplies the stream and gives
 * back the written text as a string. The file tests share a fixture that supplies a directory and
 * puts TEMPDIR back afterwards, because one of them changes it for the whole process.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/core/utils/TimerBench.h"
#include "checker/core/utils/utils.h"
#include "helpers.h"
#include "teld_test_tmpdir.h"

namespace fs = std::filesystem;

namespace {

// The trace of one scan: a string per returned option, then the index where scanning stopped, plus
// whatever went to stderr meanwhile.
struct GetoptRun {
  std::vector<std::string> results;  // "k=5", "h", "?", "end@3"
  std::string err;
};

// Scans argv to the end with a fresh local state, so one run cannot influence the next.
GetoptRun run_getopt(std::vector<const char*> argv) {
  GetoptRun run;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  testing::internal::CaptureStderr();
  // The bound keeps a scanner that never returns -1 from hanging the test; such a run simply lacks
  // its "end@" entry.
  for (int guard = 0; guard < 10; ++guard) {
    int c = Utils_getopt(&st, (int)argv.size(), argv.data(), "hk:");
    if (c == -1) {
      run.results.push_back("end@" + std::to_string(st.optind));
      break;
    }
    std::string r(1, (char)c);
    // An option without an argument must leave optarg null. After "-k 5", a stale pointer would
    // turn "h" into "h=5" and fail the comparison.
    if (st.optarg != nullptr) r += std::string("=") + st.optarg;
    run.results.push_back(r);
  }
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// A missing argument and an unknown letter both give "?" and differ in the message alone. "--" is
// consumed, so the end index is 2, while a lone "-" counts as an operand and stops the scan at 1.
// The colon is refused as an option although it occurs in the option string.
TEST(UtilsGetopt, ScansOptionsArgumentsAndErrors) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> results;
    const char* err;
  };
  const Case cases[] = {
      {{"cmd", "-k", "5", "-h", "file"}, {"k=5", "h", "end@4"}, ""},
      {{"cmd", "-k5"}, {"k=5", "end@2"}, ""},
      {{"cmd", "-hk"}, {"h", "?", "end@2"}, "cmd: k requires an argument\n"},
      {{"cmd", "-x"}, {"?", "end@2"}, "cmd: unknown option x\n"},
      {{"cmd", "-:"}, {"?", "end@2"}, "cmd: unknown option :\n"},
      {{"cmd", "--", "-h"}, {"end@2"}, ""},
      {{"cmd", "-", "-h"}, {"end@1"}, ""},
      {{"cmd"}, {"end@1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
    GetoptRun run = run_getopt(c.argv);
    EXPECT_EQ(run.results, c.results);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(UtilsNumbers, TextToIntegerConversions) {
  struct Case {
    const char* text;
    int result;
    // INT_MIN is also what the variable holds before the call, so it shows that a failed
    // conversion left it alone. An out-of-range number differs: 3000000000 reports failure but
    // still stores its value cut to int. Empty text succeeds with 0.
    int value;  // INT_MIN: nothing stored
  };
  const Case cases[] = {
      {"12", 0, 12},       {"12 x", 0, 12}, {"  -4\t", 0, -4},
      {"12x", 1, INT_MIN}, {"", 0, 0},      {"3000000000", 1, (int)3000000000L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = INT_MIN;
    EXPECT_EQ(util_str2int(c.text, &v), c.result);
    EXPECT_EQ(v, c.value);
  }
  long l = 0;
  EXPECT_EQ(util_str2long("5000000000", &l), 0);
  EXPECT_EQ(l, 5000000000L);
  EXPECT_EQ(util_str2long("5q", &l), 1);

  char* end = nullptr;
  int v = 0;
  const char* text = "3.7";
  EXPECT_EQ(util_str2int_incr(text, &end, &v), 0);
  EXPECT_EQ(v, 3);
  // Scanning stops at the first character that is no digit, here the '.', and end points there so
  // that a caller can continue.
  EXPECT_EQ(end, text + 1);
  v = -1;
  // The first number is too large even for a 64-bit long, the second fits a long but not an int.
  // Both must fail and leave v at -1.
  EXPECT_EQ(util_str2int_incr("99999999999999999999", &end, &v), 1);
  EXPECT_EQ(util_str2int_incr("4000000000", &end, &v), 1);
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(util_is_string_null(nullptr));
  EXPECT_TRUE(util_is_string_null(""));
  EXPECT_FALSE(util_is_string_null(" "));
}

// The size includes the terminating null and is an upper bound, not an exact length: 99 needs 3
// bytes but reports 4. INT_MIN prints as 11 characters and needs all 12.
TEST(UtilsNumbers, SizesBitsAndDecimalTexts) {
  const std::pair<int, int> sizes[] = {{100, 4}, {99, 4},  {1, 2},        {10, 3},
                                       {0, 2},   {-15, 4}, {INT_MAX, 12}, {INT_MIN, 12}};
  for (auto [value, size] : sizes) {
    EXPECT_EQ(Utils_int_size_as_string(value), size) << value;
    char* s = Utils_int_to_str(value);
    EXPECT_EQ(s, std::to_string(value));
    EXPECT_LE((int)std::strlen(s) + 1, size);
    // The text was allocated for the caller, who gives it back with MMfree.
    MMfree(s);
  }
  // The expected numbers are the binary digits needed to write the value, with 0 taking one: 255
  // gives 8, 256 gives 9.
  const std::pair<unsigned long, int> bits[] = {{0, 1}, {1, 1},   {2, 2},   {3, 2},
                                                {4, 3}, {255, 8}, {256, 9}, {ULONG_MAX, 64}};
  for (auto [value, n] : bits) EXPECT_EQ(Utils_log2_round(value), n) << value;

  char text[] = "Model_9z";
  EXPECT_STREQ(Utils_strupr(text), "MODEL_9Z");
  EXPECT_EQ(Utils_strcasecmp("AbC", "aBc"), 0);
  // Comparing raw bytes would put 'a' after 'A' and give a positive result; with case ignored, 'c'
  // before 'D' decides.
  EXPECT_LT(Utils_strcasecmp("abc", "ABD"), 0);
}

TEST(UtilsNumbers, PointerComparisonKeepsItsSignForFarApartAddresses) {
  // Differences that do not fit an int must not flip or vanish.
  std::vector<void*> v = {
      reinterpret_cast<void*>(std::uintptr_t{0x100000001}), reinterpret_cast<void*>(std::uintptr_t{0x1}),
      reinterpret_cast<void*>(std::uintptr_t{0x80000010}), reinterpret_cast<void*>(std::uintptr_t{0x10})};
  // Cut to an int, 0x100000001 - 0x1 = 2^32 becomes 0, so the two would look equal, and 0x80000010
  // - 0x10 = 2^31 becomes negative, reversing the order.
  std::qsort(v.data(), v.size(), sizeof(void*), Utils_ptr_compar);
  EXPECT_EQ(v, (std::vector<void*>{reinterpret_cast<void*>(std::uintptr_t{0x1}),
                                   reinterpret_cast<void*>(std::uintptr_t{0x10}),
                                   reinterpret_cast<void*>(std::uintptr_t{0x80000010}),
                                   reinterpret_cast<void*>(std::uintptr_t{0x100000001})}));
}

// Only the last extension is dropped, so "model.part.duz" keeps "model.part". A path without a
// slash has an empty directory, and one that ends in a slash has an empty name.
TEST(UtilsPaths, StripPathVariants) {
  struct Case {
    const char* path;
    const char* name;
    const char* no_ext;
    const char* dir;
  };
  const Case cases[] = {
      {"a/b/model.part.duz", "model.part.duz", "model.part", "a/b"},
      {"model.duz", "model.duz", "model", ""},
      {"/abs/noext", "noext", "noext", "/abs"},
      {"dir/", "", "", "dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char buf[64];
    EXPECT_STREQ(Utils_StripPath(c.path), c.name);
    Utils_StripPathNoExtension(c.path, buf);
    EXPECT_STREQ(buf, c.no_ext);
    Utils_StripPathNoFilenameNoExtension(c.path, buf);
    EXPECT_STREQ(buf, c.dir);
  }
}

// Gives a test its directory and preserves the TEMPDIR variable around it.
class UtilsFiles : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
    const char* old = std::getenv("TEMPDIR");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    if (old) saved_tempdir = old;
    had_tempdir = old != nullptr;
  }
  void TearDown() override {
    if (had_tempdir) {
      setenv("TEMPDIR", saved_tempdir.c_str(), 1);
    } else {
      unsetenv("TEMPDIR");
    }
  }
  std::string dir;
  TeldTempDir tmp_dir_{"teld-utils"};
  std::string saved_tempdir;
  // Tells an unset TEMPDIR from an empty one, so that TearDown removes the variable instead of
  // setting it to "".
  bool had_tempdir = false;
};

TEST_F(UtilsFiles, ExistenceSamenessSearchAndCopy) {
  std::string a = dir + "/a.txt";
  EXPECT_FALSE(Utils_file_exists(a.c_str()));
  EXPECT_TRUE(Utils_file_can_be_written(a.c_str()));  // creates it
  EXPECT_TRUE(Utils_file_exists(a.c_str()));
  EXPECT_FALSE(Utils_exe_file_exists(a.c_str()));
  EXPECT_FALSE(Utils_file_can_be_written((dir + "/no/such/dir").c_str()));

  std::string link = dir + "/link.txt";
  ASSERT_EQ(symlink(a.c_str(), link.c_str()), 0);
  // Sameness goes by the file reached, not by the path text: the symbolic link counts as its
  // target, while a path that does not exist matches nothing.
  EXPECT_TRUE(Utils_files_are_the_same(a.c_str(), link.c_str()));
  EXPECT_FALSE(Utils_files_are_the_same(a.c_str(), dir.c_str()));
  EXPECT_FALSE(Utils_files_are_the_same(a.c_str(), (dir + "/missing").c_str()));

  EXPECT_TRUE(Utils_file_exists_in_directory("a.txt", dir.c_str()));
  // A mere prefix of an existing name must not count as a match.
  EXPECT_FALSE(Utils_file_exists_in_directory("a.tx", dir.c_str()));
  // The list mixes two separators, both named in the last argument of the search, and starts with
  // a directory that does not exist, which the search has to pass over.
  std::string paths = "/nonexistent:" + dir + ";/tmp";
  EXPECT_TRUE(Utils_file_exists_in_paths("a.txt", paths.c_str(), ":;"));
  EXPECT_FALSE(Utils_file_exists_in_paths("teld_utils_test_absent.txt", paths.c_str(), ":;"));

  std::FILE* src = std::tmpfile();
  std::string big(5000, 'q');
  // The distinct ending makes a copy that loses or repeats its last part visible.
  big += "tail";
  std::fputs(big.c_str(), src);
  // Writing left the position at the end, and C also requires repositioning before the same stream
  // is read.
  std::rewind(src);
  EXPECT_EQ(teld_written_text([&](std::FILE* dst) { EXPECT_TRUE(Utils_fcopy(src, dst)); }), big);
  std::fclose(src);
}

TEST_F(UtilsFiles, TempFileIsPrivateAndRemovedOnEveryPath) {
  // A null directory below makes the temporary file land in TEMPDIR.
  setenv("TEMPDIR", dir.c_str(), 1);
  std::string kept_name;
  {
    UtilsTempFile tmp(nullptr, "MarvoXXXXXX");
    ASSERT_TRUE(tmp.ok());
    // A std::string copy, since the name is still needed after the object is gone.
    kept_name = tmp.name();
    EXPECT_EQ(fs::path(kept_name).parent_path(), fs::path(dir));
    struct stat st;
    ASSERT_EQ(stat(tmp.name(), &st), 0);
    // The mask drops the file type bits; what remains must let the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::fputs("data", tmp.file());
    // Without the flush the four bytes could still sit in the stream's buffer and the size on disk
    // would read 0.
    tmp.flush();
    EXPECT_EQ(fs::file_size(kept_name), 4u);
  }
  EXPECT_FALSE(fs::exists(kept_name));

  try {
    // The exception leaves the scope early, so the removal has to come from the destructor during
    // unwinding.
    UtilsTempFile tmp(dir.c_str(), "abortXXXXXX");
    kept_name = tmp.name();
    throw std::runtime_error("operation abandoned");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(kept_name));

  UtilsTempFile failing((dir + "/missing").c_str(), "xXXXXXX");
  EXPECT_FALSE(failing.ok());
  EXPECT_EQ(failing.name(), nullptr);

  UtilsTempFile released(dir.c_str(), "keepXXXXXX");
  // After release the object no longer removes the file. The caller owns both the file and the
  // name, and has to dispose of each.
  char* name = released.release();
  EXPECT_TRUE(fs::exists(name));
  fs::remove(name);
  MMfree(name);
}

TEST_F(UtilsFiles, TempFileNameIsFreshAndInTheDirectory) {
  char* name = Utils_get_temp_filename_in_dir((dir + "/").c_str(), "MarvoXXXXXX");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir));
  EXPECT_EQ(fs::path(name).filename().string().rfind("Marvo", 0), 0u);
  // Only a name is handed out; no file by that name is left behind.
  EXPECT_FALSE(fs::exists(name));
  MMfree(name);
  EXPECT_EQ(Utils_get_temp_filename_in_dir(dir.c_str(), "no-x-template"), nullptr);
}

// Collects what the escaping function writes to a stream, so that tests can compare strings.
std::string escape(const char* text) {
  return teld_written_text([&](std::FILE* f) { Utils_str_escape_xml_file(text, f); });
}

TEST(UtilsXml, EscapesMarkupAndLowCharacters) {
  EXPECT_EQ(escape("a<b&c"), "a&lt;b&amp;c");
  // Space and '!' are written as three-digit decimal references too, so low printable characters
  // do not pass through unchanged.
  EXPECT_EQ(escape("x y!"), "x&#032;y&#033;");
  EXPECT_EQ(escape("\"'>\t\n"), "&quot;&apos;&gt;&#009;&#010;");
  // The two UTF-8 bytes are negative where char is signed, and must not be mistaken for low
  // characters.
  EXPECT_EQ(escape("caf\xc3\xa9~"), "caf\xc3\xa9~");
  EXPECT_EQ(escape(nullptr), "");
}

TEST(UtilsXml, EveryCharacterKeepsTheDocumentWellFormed) {
  // All one-byte characters in text and in an attribute value; a parser
  // that rejects the document shows an escape that XML 1.0 forbids.
  std::string all;
  // Starts at 1 because a zero byte would end the C string passed to escape.
  for (int c = 1; c < 128; ++c) all += (char)c;
  std::string doc = "<r a=\"" + escape(all.c_str()) + "\">" + escape(all.c_str()) + "</r>";
  xmlDocPtr parsed =
      xmlReadMemory(doc.data(), (int)doc.size(), "t.xml", nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(parsed, nullptr) << doc;
  // The content is a separate allocation that the caller frees with xmlFree; it is copied into a
  // std::string first.
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(parsed));
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  xmlFreeDoc(parsed);
  // What XML can carry comes back unchanged.
  for (int c = 32; c < 128; ++c) EXPECT_NE(text.find((char)c), std::string::npos) << c;
  EXPECT_NE(text.find('\t'), std::string::npos);
  EXPECT_NE(text.find('\n'), std::string::npos);
}

// A macro consists of a name, a kind that selects the member of value, and a printf format. Kind 0
// reads text, 1 integer and 2 real. The text is rewritten in place, and the size passed is the
// buffer's capacity, not the text length.
TEST(UtilsMacro, ExpandsEveryOccurrenceOnce) {
  StringMacro k1{"K1", 1, {}, "%d"};
  k1.value.integer = 10;
  char text[64] = "run_K1_K1";
  apply_string_macro_expansion(&k1, text, sizeof text);
  EXPECT_STREQ(text, "run_10_10");

  StringMacro self{"@F", 0, {}, "<@F>"};
  self.value.text = "";
  char t2[64] = "a@Fb@F";
  apply_string_macro_expansion(&self, t2, sizeof t2);
  EXPECT_STREQ(t2, "a<@F>b<@F>");  // the replacement is not expanded again

  StringMacro model{"@M", 0, {}, "%s"};
  model.value.text = "model";
  char t3[64] = "dump_@M.dimacs";
  apply_string_macro_expansion(&model, t3, sizeof t3);
  EXPECT_STREQ(t3, "dump_model.dimacs");

  StringMacro real{"@R", 2, {}, "%.2f"};
  real.value.real = 0.5;
  char t4[16] = "r@R";
  apply_string_macro_expansion(&real, t4, sizeof t4);
  EXPECT_STREQ(t4, "r0.50");

  std::string long_value(400, 'v');  // longer than any fixed scratch area
  model.value.text = long_value.c_str();
  std::vector<char> big(1024);
  std::strcpy(big.data(), "<@M>");
  apply_string_macro_expansion(&model, big.data(), big.size());
  EXPECT_EQ(std::string(big.data()), "<" + long_value + ">");
}

// "aXb" would become "alongerb", 8 characters plus the null, one more than the buffer holds.
// EXPECT_EXIT runs the call in a child process, so text is still "aXb" for the second check.
TEST(UtilsMacroDeathTest, OverflowAndUnusableKindEndTheProgram) {
  StringMacro m{"X", 0, {}, "%s"};
  m.value.text = "longer";
  char text[8] = "aXb";
  EXPECT_EXIT(apply_string_macro_expansion(&m, text, sizeof text), testing::ExitedWithCode(5),
              "String buffer overflow");
  // Kind 4 selects no value member, which ends the program with another code than an overflow
  // does.
  StringMacro bad{"X", 4, {}, "%p"};
  EXPECT_EXIT(apply_string_macro_expansion(&bad, text, sizeof text), testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST(TimerBench, CountsLapsAndPrintsItsState) {
  TimerBench_ptr t = TimerBench_create("parse");
  EXPECT_FALSE(TimerBench_is_running(t));
  TimerBench_start(t);
  // Starting a running timer counts a further lap, which is why one stop is followed by a count of
  // two.
  TimerBench_start(t);  // restarts
  EXPECT_TRUE(TimerBench_is_running(t));
  EXPECT_GE(TimerBench_stop(t), 0);
  EXPECT_EQ(TimerBench_get_laps(t), 2);
  const std::string printed = teld_written_text([&](std::FILE* f) {
    TimerBench_print(t, f, "msg");
    TimerBench_print(t, f, nullptr);
  });
  // Read after the stop, so the time no longer advances and must equal the printed one.
  long ms = (long)TimerBench_get_time(t);
  std::string expected = "TIMER parse # msg # " + std::to_string(ms) + " # 2 laps # Stopped\nTIMER parse # # " +
                         std::to_string(ms) + " # 2 laps # Stopped\n";
  EXPECT_EQ(printed, expected);
  TimerBench_start(t);
  // Resetting clears the laps but does not stop a running timer.
  TimerBench_reset(t);
  EXPECT_EQ(TimerBench_get_laps(t), 0);
  EXPECT_TRUE(TimerBench_is_running(t));
  TimerBench_destroy(t);
}

}  // namespace
