// Configuration text: sections, entries, the active section and the
// tokenizer that splits name lists.

#include "config_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zolt;
using testutil::error_of;
using testutil::record_fields;
using testutil::Setter;
using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(ConfigurationText, SectionsAndEntries) {
  Setter s;
  // Lines ahead of any head belong to the default section, whose name is the empty string. The
  // last line has no newline and must still be read.
  s.load_text("#c\na = 1\n[x]\nb=2");
  EXPECT_EQ(s.entries(""), (Entries{{"a", "1"}}));
  EXPECT_EQ(s.entries("x"), (Entries{{"b", "2"}}));

  Setter t;
  t.load_text(
      "  k = v = w  \n"
      "\t# comment after blanks\n"
      "\n"
      "k\n"
      "[ default ]\n"
      "d = 1\n"
      "[a, b]\n"
      "k = v\n"
      "[default,x]\n"
      "m = 2\n"
      "[default]\n"
      "e = 3\n");
  // Only the first "=" splits, so "k = v = w" keeps "v = w" as its value, and a bare "k" gets an
  // empty one. "[ default ]" with blanks and "[default]" both lead back to this section, which is
  // why d and e follow the repeated k in reading order.
  EXPECT_EQ(t.entries(""), (Entries{{"k", "v = w"}, {"k", ""}, {"d", "1"}, {"e", "3"}}));
  EXPECT_EQ(t.entries("a"), (Entries{{"k", "v"}}));
  EXPECT_EQ(t.entries("b"), (Entries{{"k", "v"}}));
  // Inside a list, "default" is an ordinary name.
  EXPECT_EQ(t.entries("default"), (Entries{{"m", "2"}}));
  EXPECT_EQ(t.entries("x"), (Entries{{"m", "2"}}));

  // A second text appends to the sections; it starts in the default one.
  t.load_text("f = 4\n[a]\ng = 5\n");
  EXPECT_EQ(t.entries("").back(), (std::pair<std::string, std::string>("f", "4")));
  EXPECT_EQ(t.entries("a"), (Entries{{"k", "v"}, {"g", "5"}}));
}

TEST(ConfigurationText, MalformedSectionHeads) {
  // These heads either lack the closing bracket or hold an empty name; one empty name in a list is
  // enough to reject the whole head.
  for (const char* head : {"[a,]", "[]", "[ ]", "[a", "[", "[,a]", "[a,,b]"}) {
    SCOPED_TRACE(head);
    Setter s;
    std::string text = std::string("a = 1\n") + head + "\nb = 2\n";
    EXPECT_EQ(error_of<OptionParser::error>([&] { s.load_text(text); }),
              std::string("bad format of configuration file: ") + head + ", value: ");
    // What was read before the bad head stays.
    EXPECT_EQ(s.entries(""), (Entries{{"a", "1"}}));
  }
}

TEST(ConfigurationText, ActiveSectionOverridesTheDefaultSection) {
  const std::string text =
      "random_seed = 3\nverbosity = 1\n"
      "[fast]\nrandom_seed = 4\n"
      "[slow]\nrandom_seed = 5\n";
  struct Case {
    const char* active;
    int seed;
  };
  // "none" names no section and falls back to the default seed 3 without an error. verbosity is
  // set only in the default section, so its value 1 under "fast" shows that the active section is
  // laid over the default one and doesn't replace it.
  for (const Case& t : {Case{"fast", 4}, Case{"slow", 5}, Case{"none", 3}, Case{"", 3}}) {
    SCOPED_TRACE(t.active);
    Setter s;
    s.load_text(text);
    s.set_active_config(t.active);
    Configuration c;
    s.update_config(&c);
    EXPECT_EQ(c.random_seed, t.seed);
    EXPECT_EQ(c.verbosity, 1u);
  }
}

TEST(ConfigurationText, BadEntriesAreReportedTogether) {
  Setter s;
  // Loading accepts unknown keys and bad values; they are reported only by update_config, gathered
  // into one warning.
  s.load_text("k\nmodel_generation = yes\nverbosity = 2\n");
  Configuration c;
  EXPECT_EQ(error_of<ConfigurationSetter::warning>([&] { s.update_config(&c); }),
            "2 error(s) while parsing the configuration file:\n"
            "unknown option: k, value: \n"
            "bad value for option: model_generation, value: yes");
  // The valid entry after the two bad ones was applied although update_config threw.
  EXPECT_EQ(c.verbosity, 2u);

  // A bool key given without a value.
  Setter t;
  t.load_text("model_generation\n");
  // The leading newline in the searched text requires the report to stand on its own line below
  // the headline.
  EXPECT_NE(error_of<ConfigurationSetter::warning>([&] {
              t.update_config(&c);
            }).find("\nbad value for option: model_generation, value: "),
            std::string::npos);
}

TEST(ConfigurationText, DefaultConfigurationEqualsANewRecord) {
  Setter s;
  s.load_default();
  s.set_active_config("anything");
  // entries("") would also be empty for an absent section, so the count is checked separately.
  EXPECT_EQ(s.sections_.size(), 1u);
  EXPECT_TRUE(s.entries("").empty());
  Configuration c;
  s.update_config(&c);
  EXPECT_EQ(record_fields(c), record_fields(Configuration()));
}

TEST(ConfigurationText, Tokenizer) {
  struct Case {
    const char* text;
    const char* delims;
    uint64_t max_splits;
    std::vector<std::string> pieces;
  };
  // A limit of 0 means no limit, while 1 cuts "k=v=w" once into "k" and "v=w". Each character of
  // delims separates on its own. Empty pieces are kept: "a," gives two pieces and an empty text
  // gives one.
  const Case cases[] = {
      {"a,b", ",", 0, {"a", "b"}},     {"a,", ",", 0, {"a", ""}},           {"", ",", 0, {""}},
      {"k=v=w", "=", 1, {"k", "v=w"}}, {"a;b,c", ",;", 0, {"a", "b", "c"}},
  };
  for (const Case& t : cases) {
    // The tokenizer keeps its own copy: the text may go first.
    std::unique_ptr<str::TokenizerBase> tok = str::get_tokenizer(std::string(t.text), t.delims, t.max_splits);
    std::vector<std::string> got;
    // cur_token reads the tokenizer's own position and not h, so next_pos must run exactly once
    // per piece; storing its result in h.second is what lets the comparison with end() stop the
    // loop.
    for (auto h = tok->begin(); h != tok->end(); h.second = tok->next_pos()) {
      got.push_back(tok->cur_token());
    }
    EXPECT_EQ(got, t.pieces) << t.text;
  }
}

}  // namespace
