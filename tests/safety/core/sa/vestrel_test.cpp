// The Vestrel task file: a corpus of files with the messages each gives,
// the records read, the reading of the file the option names, and the
// queries over a task; and the list and naming utilities.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bdd/util.h"

#include "safety/core/sa/sa_fixture.h"
#include "safety/core/sa/utils/saUtils.h"
#include "safety/core/sa/vestrel/vestrel.h"
#include "teld_test_paths.h"

namespace {

// Drives the Vestrel loader with task files and in-memory texts, and checks the status returned,
// the messages printed and the record filled. A test either makes its own task with
// VESTREL_task_create and gives it back with VESTREL_task_free, or lets VESTREL_read_task_file put
// one in the environment, where VESTREL_get_task_info finds it. Status 0 means the task was
// accepted, 1 that it was refused. Calling errors() also empties the stream, so each check sees
// just what was printed since the call before.
std::string corpus_dir() { return std::string(TELD_TEST_DATA_DIR) + "/vestrel_corpus"; }

}  // namespace

// Every file of the corpus gives the status and messages of its .expected
// file ("status N" on the first line, then the error stream); a file's
// problems are all reported in one run.
TEST_F(SaTest, TaskFileCorpus) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus_dir())) {
    // The .expected files lie in the same directory and are passed over here.
    if (entry.path().extension() != ".xml") continue;
    ++files;
    const std::string path = entry.path().string();
    std::filesystem::path expected_path = entry.path();
    expected_path.replace_extension(".expected");
    VestrelTask_ptr task = VESTREL_task_create(env);
    const int status = VESTREL_task_load(task, path.c_str());
    VESTREL_task_free(task);
    // The stream is read after the task is freed, so a message printed while freeing would show up
    // in the comparison too.
    const std::string actual = "status " + std::to_string(status) + "\n" + errors();
    // With this variable set, the expected file is rewritten first and the comparison below then
    // reads back what was just written. Such a run records results and proves nothing about them,
    // so the changed files have to be read by hand.
    if (std::getenv("TELD_VESTREL_CORPUS_WRITE") != nullptr) {
      std::FILE* f = std::fopen(expected_path.c_str(), "wb");
      std::fputs(actual.c_str(), f);
      std::fclose(f);
    }
    EXPECT_EQ(actual, teld_read_file(expected_path)) << path;
  }
  // Without a lower bound the test would pass on a directory that holds no task files, as the loop
  // would compare nothing.
  EXPECT_GE(files, 8);
}

// A refused file still leaves a usable record: loading goes on past each bad element, returns 1 at
// the end, and keeps the elements that were good.
TEST_F(SaTest, TaskRecordOfAFile) {
  VestrelTask_ptr task = VESTREL_task_create(env);
  ASSERT_EQ(VESTREL_task_load(task, (corpus_dir() + "/every_rejection_in_one_run.xml").c_str()), 1);
  // What the file's accepted elements give.
  ASSERT_EQ(task->fault_modes.size(), 2u);
  VestrelFaultMode* f6 = VESTREL_get_fm_struct_from_fm(task, name("f6"));
  ASSERT_NE(f6, nullptr);
  EXPECT_EQ(f6->nominal_value, "TRUE");
  EXPECT_EQ(f6->probability, 0.25);
  EXPECT_TRUE(f6->has_variable);
  EXPECT_EQ(f6->variable, "v");
  ASSERT_EQ(f6->history.size(), 1u);
  // Names are compared as string manager pointers, which works because equal text gives the same
  // pointer. The value beside it is a plain string.
  EXPECT_EQ(f6->history[0].name, name("h6"));
  EXPECT_EQ(f6->history[0].value, "TRUE");
  VestrelFaultMode* f5 = VESTREL_get_fm_struct_from_fm(task, name("f5"));
  ASSERT_NE(f5, nullptr);
  EXPECT_FALSE(f5->latent);  // its latent element was refused
  ASSERT_EQ(task->observables.size(), 1u);
  EXPECT_EQ(task->observables[0]->name, "o2");
  ASSERT_EQ(task->common_causes.size(), 1u);
  // The lookup key is the fault mode the common cause belongs to, f6, and not the cause's own
  // name, c4. The cause is kept although it holds no modes.
  VestrelCommonCause* cc = VESTREL_get_ccinfo_from_fm(task, name("f6"));
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->name, name("c4"));
  EXPECT_TRUE(cc->modes.empty());
  VESTREL_task_free(task);
}

// The steps build on each other: each read starts from the record and file name the one before
// left in the environment.
TEST_F(SaTest, ReadingTheTaskFileTheOptionNames) {
  // A file name that was never set also gives status 1, but with a warning in place of an error.
  EXPECT_EQ(VESTREL_read_task_file(env), 1);
  EXPECT_EQ(errors(), "Warning: VESTREL task file not set\n");

  const std::string missing = dir.file("missing.xml");
  set_sa_vestrel_task_file(opts, missing.c_str());
  EXPECT_EQ(VESTREL_read_task_file(env), 1);
  EXPECT_EQ(errors(), "Error: XML File \"" + missing + "\" does not exist\n");
  EXPECT_EQ(VESTREL_get_task_info(env), nullptr);

  const std::string good = corpus_dir() + "/latent_fault_mode.xml";
  set_sa_vestrel_task_file(opts, good.c_str());
  ASSERT_EQ(VESTREL_read_task_file(env), 0);
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  EXPECT_STREQ(VESTREL_get_current_task_file(env), good.c_str());
  VestrelFaultMode* f1 = VESTREL_get_fm_struct_from_fm(task, name("f1"));
  ASSERT_NE(f1, nullptr);
  EXPECT_TRUE(f1->latent);
  EXPECT_EQ(f1->latent_probability, 0.5);
  EXPECT_EQ(f1->probability, 1e-3);
  EXPECT_TRUE(VESTREL_some_latent_faults(task));
  EXPECT_EQ(VESTREL_read_task_file(env), 0);
  // Pointer equality is the proof here: a second reading would have built a new record.
  EXPECT_EQ(VESTREL_get_task_info(env), task);  // the same name is read once

  // Another file replaces the record; a failing one leaves none.
  set_sa_vestrel_task_file(opts, write_file("plain.xml", "<vestrel><fmlist/></vestrel>").c_str());
  // The earlier record is replaced at this point, so task and f1 must not be used below; the next
  // check fetches the record again.
  ASSERT_EQ(VESTREL_read_task_file(env), 0);
  EXPECT_FALSE(VESTREL_some_latent_faults(VESTREL_get_task_info(env)));
  set_sa_vestrel_task_file(opts, (corpus_dir() + "/fm_without_nominal_value.xml").c_str());
  EXPECT_EQ(VESTREL_read_task_file(env), 1);
  EXPECT_EQ(errors(), "Missing attribute: nominal_value\n");
  set_sa_vestrel_task_file(opts, (corpus_dir() + "/syntax_error.xml").c_str());
  EXPECT_EQ(VESTREL_read_task_file(env), 1);
  EXPECT_EQ(VESTREL_get_task_info(env), nullptr);
  EXPECT_EQ(VESTREL_get_current_task_file(env), nullptr);
  // Resetting succeeds even when no record is held, as after the failed read above.
  EXPECT_EQ(VESTREL_reset_task_file(env), 0);
}

// The parser is always told where the document ends, also when the file's
// size is a multiple of the chunk size.
TEST_F(SaTest, TaskFilesOfWholeChunks) {
  for (size_t size : {1024u, 2048u, 3072u}) {
    std::string text = "<vestrel><fmlist><fm name=\"f\" nominal_value=\"FALSE\"/></fmlist></vestrel>";
    // Blanks go in just before the closing tag, where they change nothing in the record. The text
    // starts at 72 characters, so size 1024 gets 952 blanks at offset 62. The subtraction is
    // unsigned, so the starting text must not be longer than the smallest size.
    text.insert(text.size() - std::strlen("</vestrel>"), size - text.size(), ' ');
    ASSERT_EQ(text.size(), size);
    VestrelTask_ptr task = VESTREL_task_create(env);
    EXPECT_EQ(VESTREL_task_load(task, write_file("whole.xml", text).c_str()), 0) << size;
    EXPECT_EQ(task->fault_modes.size(), 1u);
    VESTREL_task_free(task);
    // Cut short at a chunk boundary, the document is reported unfinished.
    task = VESTREL_task_create(env);
    // The closing tag is 10 characters long, so the cut removes exactly that: 1014 of 1024
    // characters remain, with the fault mode complete and the root element still open.
    EXPECT_EQ(VESTREL_task_load(task, write_file("cut.xml", text.substr(0, size - 10)).c_str()), 1);
    EXPECT_NE(errors().find("Error: "), std::string::npos);
    VESTREL_task_free(task);
  }
}

// Outside input: no entity of the document is substituted, no external DTD
// or entity is fetched, and long character data is taken whole.
TEST_F(SaTest, TaskFilesAreReadAsOutsideInput) {
  const std::string secret = write_file("secret.txt", "SECRET");
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vestrel SYSTEM \"http://127.0.0.1:1/x.dtd\" [\n"
      "<!ENTITY e SYSTEM \"file://" +
      secret +
      "\">\n<!ENTITY a \"aaaaaaaaaa\">\n]>\n<vestrel><fmlist>"
      "<fm name=\"&a;\" nominal_value=\"&e;\"/></fmlist></vestrel>\n";
  VestrelTask_ptr task = VESTREL_task_create(env);
  // The status is left unchecked on purpose of the loop below, which holds whether the document is
  // refused with no fault mode read or accepted with the references left unexpanded.
  VESTREL_task_load_text(task, text.data(), text.size());
  for (VestrelFaultMode* fm : task->fault_modes) {
    EXPECT_EQ(fm->nominal_value.find("SECRET"), std::string::npos);
    EXPECT_EQ(std::string(UStringMgr_get_string_text(fm->name)).find("aaaaaaaaaa"), std::string::npos);
  }
  VESTREL_task_free(task);
  errors();

  // Stray text between elements is no error, whatever its length, so the status must be 0.
  const std::string long_text = "<vestrel>" + std::string(50000, 'x') + "<fmlist/></vestrel>";
  task = VESTREL_task_create(env);
  EXPECT_EQ(VESTREL_task_load_text(task, long_text.data(), long_text.size()), 0);
  VESTREL_task_free(task);
}

// The task file a miter writes names each fault mode by its history
// variable only.
TEST_F(SaTest, MiterTaskFile) {
  std::string text = "<?xml version=\"1.0\" ?>\n<vestrel>\n<fmlist>\n";
  const std::vector<std::string> history = {"a.hist_x", "b.hist_y", "hist_z"};
  for (const std::string& h : history)
    text += "<fm name=\"\" nominal_value=\"FALSE\" probability=\"1E-7\" history=\"" + h + "\"/>\n";
  text += "</fmlist>\n</vestrel>\n";
  VestrelTask_ptr task = VESTREL_task_create(env);
  ASSERT_EQ(VESTREL_task_load(task, write_file("miter.xml", text).c_str()), 0);
  ASSERT_EQ(task->fault_modes.size(), history.size());
  // Comparing by index also checks that the fault modes keep the order of the file. Dots in a
  // history name are kept as they are.
  for (size_t i = 0; i < history.size(); ++i) {
    VestrelFaultMode* fm = task->fault_modes[i];
    EXPECT_EQ(fm->name, name(history[i].c_str()));
    ASSERT_EQ(fm->history.size(), 1u);
    EXPECT_EQ(fm->history[0].name, name(history[i].c_str()));
    EXPECT_EQ(fm->probability, 1e-7);
  }
  VESTREL_task_free(task);
}

TEST_F(SaTest, FaultModeQueries) {
  const char* text =
      "<vestrel><fmlist>"
      "<fm name=\"f1\" nominal_value=\"FALSE\" probability=\"0.1\"/>"
      "<fm name=\"f2\" nominal_value=\"TRUE\" probability=\"0.2\"><latent probability=\"0.3\"/></fm>"
      "</fmlist><cclist><cc name=\"c\" fm=\"f2\" probability=\"0.5\"><cc_mode name=\"m\" low=\"1\" high=\"2\"/></cc>"
      "</cclist></vestrel>";
  VestrelTask_ptr task = VESTREL_task_create(env);
  ASSERT_EQ(VESTREL_task_load_text(task, text, std::strlen(text)), 0);
  // Two and three history variables, as the monitors enter them.
  VestrelFaultMode* f1 = VESTREL_get_fm_struct_from_fm(task, name("f1"));
  VestrelFaultMode* f2 = VESTREL_get_fm_struct_from_fm(task, name("f2"));
  for (const char* h : {"h1a", "h1b"}) {
    // The value comes first in a history entry, then the name. The list and history_map must be
    // filled together: the map leads from a history name to its fault mode, and the list supplies
    // the value and the number.
    f1->history.push_back({"TRUE", name(h)});
    task->history_map[name(h)] = name("f1");
  }
  for (const char* h : {"h2a", "h2b", "h2c"}) {
    f2->history.push_back({"TRUE", name(h)});
    task->history_map[name(h)] = name("f2");
  }
  EXPECT_EQ(VESTREL_get_number_from_history(task, name("h1a")), 1);
  // Numbers start at 1 and run on across fault modes in file order: h1a 1, h1b 2, h2a 3, h2b 4.
  // That leaves 0 free to mean not found.
  EXPECT_EQ(VESTREL_get_number_from_history(task, name("h2b")), 4);
  EXPECT_EQ(VESTREL_get_fm_struct_from_history(task, name("h2c")), f2);
  EXPECT_EQ(VESTREL_get_name_from_history(task, name("h2c")), name("f2"));
  EXPECT_STREQ(VESTREL_get_nominal_value_from_history(task, name("h1b")), "FALSE");
  EXPECT_STREQ(VESTREL_get_nominal_value_from_fm(task, name("f2")), "TRUE");
  EXPECT_STREQ(VESTREL_get_value_from_history(task, name("h1a")), "TRUE");
  EXPECT_EQ(VESTREL_get_probability_from_history(task, name("h2a")), 0.2);
  EXPECT_TRUE(VESTREL_is_fault_latent(task, name("h2a")));
  EXPECT_FALSE(VESTREL_is_fault_latent(task, name("h1a")));
  // The latent element has a probability of its own, 0.3, apart from the 0.2 of its fault mode.
  EXPECT_EQ(VESTREL_get_latent_probability(task, name("h2a")), 0.3);
  EXPECT_TRUE(VESTREL_some_latent_faults(task));
  ASSERT_NE(VESTREL_get_ccinfo_from_fm(task, name("f2")), nullptr);
  EXPECT_EQ(VESTREL_get_ccinfo_from_fm(task, name("f2"))->modes.size(), 1u);
  EXPECT_EQ(VESTREL_get_ccinfo_from_fm(task, name("f1")), nullptr);
  // The counter returns its value from before the increment, so a new task gives 0, 1, 2.
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(VESTREL_increment_cc_event_counter(task), i);

  // Names no fault mode holds give none, never a stop.
  string_ptr unknown = name("nobody");
  EXPECT_EQ(VESTREL_get_fm_struct_from_history(task, unknown), nullptr);
  EXPECT_FALSE(VESTREL_is_internal_latent_var(task, unknown));
  EXPECT_EQ(VESTREL_get_fm_struct_from_fm(task, unknown), nullptr);
  EXPECT_EQ(VESTREL_get_nominal_value_from_fm(task, unknown), nullptr);
  EXPECT_EQ(VESTREL_get_name_from_history(task, unknown), nullptr);
  EXPECT_EQ(VESTREL_get_value_from_history(task, unknown), nullptr);
  EXPECT_EQ(VESTREL_get_number_from_history(task, unknown), 0);
  // Zero could be a real probability, so a negative number marks an unknown name.
  EXPECT_EQ(VESTREL_get_probability_from_history(task, unknown), -1.0);
  EXPECT_FALSE(VESTREL_is_fault_latent(task, unknown));
  // A history name mapped to a fault mode that does not list it.
  task->history_map[name("stray")] = name("f1");
  EXPECT_EQ(VESTREL_get_value_from_history(task, name("stray")), nullptr);
  EXPECT_EQ(VESTREL_get_number_from_history(task, name("stray")), 0);
  VESTREL_task_free(task);
}

TEST_F(SaTest, ListsAndNames) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"a.b.c", "a_b_c"}, {"plain", "plain"}, {"", ""}, {"..", "__"}}) {
    // The result is a new buffer that the caller releases with MMfree. Each dot becomes one
    // underscore, so the length stays the same.
    char* copy = string_replace_dot(in.c_str());
    EXPECT_EQ(out, copy);
    MMfree(copy);
  }
  lsList list = fmea_lsCreate();
  std::vector<char> record(2048, 'a');
  ASSERT_EQ(fmea_lsNewEnd(list, record.data(), static_cast<int>(record.size()), nullptr), LS_OK);
  // The same buffer is changed and added again. The first item must still begin with 'a'
  // afterwards, which shows that the list stores copies and not the caller's pointer.
  record[0] = 'b';
  ASSERT_EQ(fmea_lsNewEnd(list, record.data(), static_cast<int>(record.size()), nullptr), LS_OK);
  record[0] = 'c';
  // A negative size is refused and adds nothing, so the length below stays at 2.
  EXPECT_EQ(fmea_lsNewEnd(list, record.data(), -1, nullptr), LS_BADSTATE);
  EXPECT_EQ(fmea_lsLength(list), 2);
  lsGeneric first = nullptr;
  lsGeneric last = nullptr;
  fmea_lsFirstItem(list, &first, nullptr);
  fmea_lsLastItem(list, &last, nullptr);
  EXPECT_EQ(static_cast<char*>(first)[0], 'a');
  EXPECT_EQ(static_cast<char*>(last)[0], 'b');
  // The last byte, at index 2047, shows that the record was copied to its full length.
  EXPECT_EQ(static_cast<char*>(first)[2047], 'a');
  fmea_lsDestroy(list);  // releases both copies (the leak check sees the rest)
}
