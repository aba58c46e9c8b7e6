// The option registry on its own: registration, checks, triggers, reads,
// listing, enumeration and copying.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/opt/OptsHandler.h"
#include "teld_test_capture.h"

namespace {

// Exercises the option registry without an environment: each test gets a fresh handler, registers
// its own options and checks values, refusals and output. Behaviour around changes is observed
// through a trigger that writes each call into a shared log and returns a configurable answer.
// Because reads run triggers as well, the tests clear or compare the log before they read a value.
// Texts handed out as copies are freed by the tests, while the stored text of an option remains
// the registry's.
struct TriggerLog {
  std::vector<std::string> calls;  // "tag:action:value"
  bool answer = true;
};

// What one registered trigger is given. Several of these may point to the same log, which then
// shows the order in which the triggers ran. The answer is what the trigger returns, and false
// vetoes a set or a reset.
struct TriggerArg {
  const char* tag;
  TriggerLog* log;
  bool answer;
};

// Each call becomes one string, such as newer:0:new. In the tests below action 0 is a set, 1 a
// reset and 2 a read. A null value is written as the word null, so it can be compared like other
// texts.
bool logging_trigger(OptsHandler_ptr, const char*, const char* value, Trigger_Action action, void* arg) {
  auto t = static_cast<TriggerArg*>(arg);
  t->log->calls.push_back(std::string(t->tag) + ":" + std::to_string(action) + ":" +
                          (value != nullptr ? value : "null"));
  return t->answer;
}

// Takes over an allocated text: it is copied, then freed, so the caller is left with an ordinary
// string. Null becomes a visible marker.
std::string take(char* text) {
  std::string s = text != nullptr ? text : "<null>";
  MMfree(text);
  return s;
}

class OptsHandlerTest : public ::testing::Test {
 protected:
  // A new handler for each test lets the tests reuse short names such as n and g, since a name can
  // be registered only once per handler.
  void SetUp() override { opts = OptsHandler_create(); }
  void TearDown() override { OptsHandler_destroy(opts); }
  OptsHandler_ptr opts = nullptr;
};

TEST_F(OptsHandlerTest, RegisteringANameTwiceKeepsTheFirstOption) {
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "n", 5, true));
  // The name alone decides. A later registration fails even with another type, and the first
  // option keeps its type, visibility and value.
  EXPECT_FALSE(OptsHandler_register_generic_option(opts, "n", "text", false));
  EXPECT_FALSE(OptsHandler_register_bool_option(opts, "n", true, false));
  EXPECT_TRUE(OptsHandler_is_int_option(opts, "n"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "n"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), 5);
}

TEST_F(OptsHandlerTest, IntegerCheckRefusesTextsThatAreNotNumbers) {
  OptsHandler_register_int_option(opts, "n", 7, true);
  struct Case {
    const char* text;
    bool accepted;
    int reads;
  };
  // The whole text must be a number: 12a fails because of its tail, and 99999999999 does not fit
  // in a 32-bit int, whose maximum is 2147483647. The reads column gives 7 for each refusal, the
  // value put back before the attempt.
  const Case cases[] = {
      {"12", true, 12},          {"-3", true, -3}, {"12a", false, 7}, {"", false, 7},
      {"-9999", false, 7},  // the registry's error value is no number
      {"99999999999", false, 7}, {"x", false, 7},
  };
  for (const Case& c : cases) {
    // Puts the known value back, so that a refused text cannot appear to work because of what an
    // earlier case left behind.
    OptsHandler_set_int_option_value(opts, "n", 7);
    EXPECT_EQ(OptsHandler_set_option_value(opts, "n", c.text), c.accepted) << c.text;
    EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), c.reads) << c.text;
  }
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "n", nullptr));
  // The error code is refused by the typed setter too, so it cannot be stored and later mistaken
  // for a failed read.
  EXPECT_FALSE(OptsHandler_set_int_option_value(opts, "n", OPTS_ERROR_CODE));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), 7);
}

TEST_F(OptsHandlerTest, EnumeratedOptionListsAndAcceptsOnlyItsValues) {
  const Opts_EnumRec pairs[] = {{"a", 0}, {"b", 1}, {"c", 2}};
  ASSERT_TRUE(OptsHandler_register_enum_option(opts, "e", "a", pairs, 3, true));
  char** values = nullptr;
  int count = 0;
  OptsHandler_get_enum_option_values(opts, "e", &values, &count);
  ASSERT_EQ(count, 3);
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) {
    // Both the single texts and the array that holds them belong to the caller, so each text is
    // freed in the loop and the array after it.
    listed.push_back(values[i]);
    MMfree(values[i]);
  }
  MMfree(values);
  // The values are listed in the reverse of the order in which they were registered.
  EXPECT_EQ(listed, (std::vector<std::string>{"c", "b", "a"}));

  EXPECT_FALSE(OptsHandler_set_enum_option_value(opts, "e", "d"));
  // The refused d leaves the option at a, which reads as its code 0.
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 0);
  EXPECT_TRUE(OptsHandler_set_enum_option_value(opts, "e", "b"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 1);
  // Changing the value does not touch the default, which is what the reset below returns to.
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(opts, "e"), 0);
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "e"));
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, "e"), 0);

  // An unknown option gives a count of 0, so a loop over the result does nothing.
  OptsHandler_get_enum_option_values(opts, "missing", &values, &count);
  EXPECT_EQ(count, 0);
  MMfree(values);
}

TEST_F(OptsHandlerTest, BooleanOptionTakesOnlyOneAndZero) {
  OptsHandler_register_bool_option(opts, "b", false, true);
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  // Words such as yes are not understood; the option is stored as the text 1 or 0, as the last
  // check of this test shows.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "b", "yes"));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "b", "1"));
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts, "b"));
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "b", false));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "b"));
  EXPECT_FALSE(OptsHandler_get_bool_option_default_value(opts, "b"));
  EXPECT_EQ(take(OptsHandler_get_string_representation_option_value(opts, "b")), "0");
}

// Reads may come through one buffer holding different names in turn, and an
// option may go and come back under the same name.
TEST_F(OptsHandlerTest, ReadsFollowTheTextOfTheNameNotWhereItLies) {
  OptsHandler_register_int_option(opts, "alpha", 1, true);
  OptsHandler_register_int_option(opts, "beta", 2, true);
  char name[8];
  // The same address holds first alpha and then beta. A lookup that remembered the pointer instead
  // of the characters would answer 1 for both names.
  std::strcpy(name, "alpha");
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, name), 1);
  std::strcpy(name, "beta");
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, name), 2);
  // The setter has to follow the text as well: the write must land in beta, which the read through
  // a literal confirms.
  EXPECT_TRUE(OptsHandler_set_int_option_value(opts, name, 5));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "beta"), 5);

  std::strcpy(name, "alpha");
  // Removing and registering again gives a new option under an old name and at an old address.
  // Anything remembered from the earlier reads must be dropped, or the read below would give 1
  // instead of 3.
  ASSERT_TRUE(OptsHandler_unregister_option(opts, name));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, name));
  ASSERT_TRUE(OptsHandler_register_int_option(opts, "alpha", 3, true));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, name), 3);
  // Set through a literal and read through the buffer, both ways must reach the same new option.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "alpha", "4"));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, name), 4);
}

TEST_F(OptsHandlerTest, GenericOptionsHoldTextOrNothing) {
  // Null is a legal value and default here. The plain read returns it as it is, while the textual
  // form shows the word NULL.
  OptsHandler_register_generic_option(opts, "g", nullptr, true);
  EXPECT_EQ(OptsHandler_get_option_value(opts, "g"), nullptr);
  EXPECT_EQ(take(OptsHandler_get_string_representation_option_value(opts, "g")), "NULL");
  EXPECT_EQ(take(OptsHandler_get_string_representation_option_default_value(opts, "g")), "NULL");
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", "hello"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "hello");
  // The stored text itself is returned; setting it again copies nothing.
  char* stored = OptsHandler_get_string_option_value(opts, "g");
  // The argument is the option's own stored text, so it must not be freed before it is used. The
  // pointer is expected to be unchanged afterwards.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "g", stored));
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "g"), stored);
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "g"));
  EXPECT_EQ(OptsHandler_get_string_option_value(opts, "g"), nullptr);
}

TEST_F(OptsHandlerTest, UnknownNamesAreRefusedOrGiveTheErrorValue) {
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "none", "1"));
  EXPECT_FALSE(OptsHandler_set_bool_option_value(opts, "none", true));
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "none"));
  EXPECT_FALSE(OptsHandler_unregister_option(opts, "none"));
  EXPECT_FALSE(OptsHandler_add_option_trigger(opts, "none", logging_trigger, nullptr));
  // The error value differs from null, because null is a legal value of a generic option and could
  // not signal an unknown name.
  EXPECT_EQ(OptsHandler_get_option_value(opts, "none"), OPTS_VALUE_ERROR);
  EXPECT_EQ(OptsHandler_get_option_default_value(opts, "none"), OPTS_VALUE_ERROR);
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "none"));
  EXPECT_FALSE(OptsHandler_is_bool_option(opts, "none"));
  EXPECT_FALSE(OptsHandler_is_option_public(opts, "none"));
}

using OptsHandlerDeathTest = OptsHandlerTest;

TEST_F(OptsHandlerDeathTest, TypedReadsStopTheProcessOnUnknownNamesAndBadValues) {
  EXPECT_EXIT(OptsHandler_get_int_option_value(opts, "none"), ::testing::ExitedWithCode(4), "reached invalid code");
  OptsHandler_register_generic_option(opts, "g", "abc", true);
  // A generic option read as an integer: its text cannot be one.
  OptsHandler_register_option(
      opts, "i", "abc", [](OptsHandler_ptr, const char*, void*) { return true; },
      [](OptsHandler_ptr, const char*, void*) { return OPTS_VALUE_ERROR; }, true, INTEGER_OPTION, nullptr);
  // The check function registered with this option accepts everything, so abc gets in as the value
  // of an integer option. The failure then has to come from the read.
  EXPECT_EXIT(OptsHandler_get_int_option_value(opts, "i"), ::testing::ExitedWithCode(4), "reached invalid code");
  OptsHandler_register_generic_option(opts, "empty", nullptr, true);
  // A null value is neither 1 nor 0, so reading it as a boolean ends the process too.
  EXPECT_EXIT(OptsHandler_get_bool_option_value(opts, "empty"), ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(OptsHandlerTest, EveryTriggerRunsNewestFirstAndAnyVetoKeepsTheOldValue) {
  OptsHandler_register_generic_option(opts, "g", "old", true);
  TriggerLog log;
  TriggerArg older{"older", &log, true};
  // Added last and therefore called first. It starts out vetoing while the older trigger agrees.
  TriggerArg newer{"newer", &log, false};
  OptsHandler_add_option_trigger(opts, "g", logging_trigger, &older);
  OptsHandler_add_option_trigger(opts, "g", logging_trigger, &newer);

  // The veto of the newer trigger does not end the round: the older one is still called with the
  // proposed text, and the value changes only if none of them objects.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "g", "new"));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"newer:0:new", "older:0:new"}));
  // Cleared so that the next comparison holds just the calls made by the read. The newer trigger
  // still answers false at that point, yet the read returns the value: a veto matters for changes,
  // not for reads.
  log.calls.clear();
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "old");  // reads run them too
  EXPECT_EQ(log.calls, (std::vector<std::string>{"newer:2:old", "older:2:old"}));

  newer.answer = true;
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "g", "new"));
  log.calls.clear();
  // A reset shows the triggers the text before the reset.
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "g"));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"newer:1:new", "older:1:new"}));
  EXPECT_EQ(take(OptsHandler_get_string_representation_option_value(opts, "g")), "old");

  // A vetoed reset keeps the value; a removed trigger is not called again.
  OptsHandler_set_option_value(opts, "g", "kept");
  // Now the older trigger objects and the newer one agrees, which shows that one veto is enough
  // wherever it stands in the order.
  older.answer = false;
  EXPECT_FALSE(OptsHandler_reset_option_value(opts, "g"));
  // Removal goes by function, and both triggers use the same one. Each call takes away a single
  // registration, so two succeed and the third finds nothing.
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "g", logging_trigger));
  EXPECT_TRUE(OptsHandler_remove_option_trigger(opts, "g", logging_trigger));
  EXPECT_FALSE(OptsHandler_remove_option_trigger(opts, "g", logging_trigger));
  log.calls.clear();
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, "g"));
  // Checked before the read below, and the reset now succeeds because no trigger is left to
  // object.
  EXPECT_TRUE(log.calls.empty());
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "g"), "old");
}

TEST_F(OptsHandlerTest, BooleanSetterSkipsTheCheckButNotTheTriggers) {
  OptsHandler_register_int_option(opts, "n", 3, true);
  TriggerLog log;
  TriggerArg t{"t", &log, true};
  OptsHandler_add_option_trigger(opts, "n", logging_trigger, &t);
  // The option is an integer, yet the boolean setter may write to it: true is stored as the text
  // 1, which then reads as the number 1.
  EXPECT_TRUE(OptsHandler_set_bool_option_value(opts, "n", true));
  // Compared before the value is read, since a read would add an entry with action 2.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"t:0:1"}));
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "n"), 1);
}

TEST_F(OptsHandlerTest, UserOptionsAreCreatedChangedAndRemoved) {
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "myvar", "1"));
  EXPECT_TRUE(OptsHandler_is_user_option(opts, "myvar"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "myvar"));
  // A user option accepts any text, although its first value looks like a number.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "myvar", "anything at all"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "myvar"), "anything at all");
  // Removal frees the name, so it can be registered again below with a different value.
  EXPECT_TRUE(OptsHandler_unregister_option(opts, "myvar"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "myvar"));
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "myvar", "again"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "myvar"), "again");
}

TEST_F(OptsHandlerTest, ListingAlignsValuesBehindTheLongestNameInCaseInsensitiveOrder) {
  OptsHandler_register_generic_option(opts, "bbb", "x", true);
  OptsHandler_register_generic_option(opts, "a", "y", true);
  // The capital letter tests the ordering: by plain character codes B2 would come first, but
  // without regard to case it falls between a and bbb.
  OptsHandler_register_generic_option(opts, "B2", nullptr, true);
  OptsHandler_register_bool_option(opts, "hidden", true, false);
  auto listing = [&](bool all) {
    return teld_written_text([&](std::FILE* f) { OptsHandler_print_all_options(opts, f, all); });
  };
  // Values start in column 9, the 6 letters of hidden plus 3 spaces. So a is followed by 8 spaces,
  // B2 by 7 and bbb by 6, even though hidden itself is not printed.
  EXPECT_EQ(listing(false), std::string("a") + std::string(8, ' ') + "\"y\"\n" + "B2" + std::string(7, ' ') + "NULL\n" +
                                "bbb" + std::string(6, ' ') + "\"x\"\n");
  // The longest name ever registered counts, private ones included.
  EXPECT_EQ(listing(true), std::string("a") + std::string(8, ' ') + "\"y\"\n" + "B2" + std::string(7, ' ') + "NULL\n" +
                               "bbb" + std::string(6, ' ') + "\"x\"\n" + "hidden" + std::string(3, ' ') + "\"1\"\n");
}

TEST_F(OptsHandlerTest, AListingOfTwoNamesMatchesTheDocumentedColumns) {
  OptsHandler_register_generic_option(opts, "a", "1", true);
  OptsHandler_register_generic_option(opts, "bbb", "2", true);
  // The longest name has 3 letters, so values start after 6 characters: a gets 5 spaces and bbb
  // gets 3.
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { OptsHandler_print_all_options(opts, f, false); }),
            "a     \"1\"\nbbb   \"2\"\n");
}

TEST_F(OptsHandlerTest, GeneratorWalksEveryOptionWithItsText) {
  OptsHandler_register_generic_option(opts, "g", "text", false);
  OptsHandler_register_int_option(opts, "n", 4, true);
  OptsHandler_register_generic_option(opts, "none", nullptr, true);
  std::map<std::string, std::string> seen;
  char* name;
  char* value;
  OPTS_FOREACH_OPTION(opts, &name, &value) { seen[name] = value != nullptr ? value : "<null>"; }
  // The map sorts the names, so the check does not depend on the order of the walk. The private
  // option g is visited too, and an option without a value gives null.
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"g", "text"}, {"n", "4"}, {"none", "<null>"}}));
  // The walk is over: a new one may start.
  Opts_Gen_init(opts);
  int n = 0;
  while (Opts_Gen_next(opts, &name, &value)) ++n;
  // A walk has to be closed before another can start, and the macro above does this on its own.
  // Here the three calls are written out.
  Opts_Gen_deinit(opts);
  EXPECT_EQ(n, 3);
}

TEST_F(OptsHandlerTest, CopyingKeepsEveryValueOfTheSource) {
  const Opts_EnumRec pairs[] = {{"x", 0}, {"y", 1}};
  OptsHandler_register_enum_option(opts, "e", "x", pairs, 2, true);
  OptsHandler_register_int_option(opts, "n", 1, false);
  OptsHandler_register_generic_option(opts, "g", "default", true);
  OptsHandler_register_user_option(opts, "u", "mine");
  OptsHandler_set_enum_option_value(opts, "e", "y");
  OptsHandler_set_int_option_value(opts, "n", 42);
  // The source now differs from its defaults in e, n and g, so a copy that merely registered the
  // options again would be noticed.
  OptsHandler_set_option_value(opts, "g", nullptr);

  OptsHandler_ptr dest = OptsHandler_create();
  // This option exists in the target before the copy, so its value is changed in place and its
  // trigger runs. The other options have to be created by the copy.
  OptsHandler_register_generic_option(dest, "g", "default", true);
  TriggerLog log;
  TriggerArg t{"dest", &log, true};
  OptsHandler_add_option_trigger(dest, "g", logging_trigger, &t);

  OptsHandler_copy(opts, dest);
  EXPECT_EQ(OptsHandler_get_enum_option_value(dest, "e"), 1);
  // The current value and the default are carried over separately: y reads as 1 while the default
  // is still x with code 0.
  EXPECT_EQ(OptsHandler_get_enum_option_default_value(dest, "e"), 0);
  EXPECT_FALSE(OptsHandler_set_enum_option_value(dest, "e", "z"));  // same allowed values
  EXPECT_EQ(OptsHandler_get_int_option_value(dest, "n"), 42);
  EXPECT_FALSE(OptsHandler_is_option_public(dest, "n"));
  EXPECT_TRUE(OptsHandler_is_user_option(dest, "u"));
  EXPECT_STREQ(OptsHandler_get_string_option_value(dest, "u"), "mine");
  EXPECT_EQ(OptsHandler_get_string_option_value(dest, "g"), nullptr);
  // Only the first entry is compared, because the read just above has logged a call of its own.
  // The first one is the set to null made by the copy.
  EXPECT_EQ(log.calls.front(), "dest:0:null");

  // A second copy finds equal texts everywhere and runs no trigger.
  OptsHandler_remove_option_trigger(dest, "g", logging_trigger);
  TriggerLog quiet;
  TriggerArg q{"q", &quiet, true};
  // The watch moves to e, which the first copy created. Its value already equals the source's, so
  // the second copy has nothing to set there.
  OptsHandler_add_option_trigger(dest, "e", logging_trigger, &q);
  OptsHandler_copy(opts, dest);
  EXPECT_TRUE(quiet.calls.empty());
  // The fixture destroys only its own handler, so the second one is destroyed here.
  OptsHandler_destroy(dest);
}

TEST_F(OptsHandlerTest, TestDescriptionCoversEachPublicOptionByType) {
  OptsHandler_register_bool_option(opts, "b", true, true);
  // A private option that must leave no trace in the generated text.
  OptsHandler_register_int_option(opts, "hidden", 1, false);
  auto test_text = [&](bool unset) {
    return teld_written_text([&](std::FILE* f) { OptsHandler_generate_test(opts, f, unset); });
  };
  // For set, a boolean is tried without a value, with 1 and with 0, which pass, and with 2, which
  // must fail.
  EXPECT_EQ(test_text(false),
            "COMMAND set\nMODELS nomodelneeded\nOPTS {\"-h\", FAIL[usage: set]}\nOPTS "
            " {b, PASS[]}\n| {b 1, PASS[]}\n| {b 0, PASS[]}\n| {b 2, FAIL[]}\n|");
  // For unset there is no value to vary, so the option appears once with its bare name.
  EXPECT_EQ(test_text(true),
            "COMMAND unset\nMODELS nomodelneeded\nOPTS {\"-h\", FAIL[usage: unset]}\nOPTS "
            " {b, PASS[]}\n|");
}

}  // namespace
