/*
 * Checks option handling from declaration to help output: options are declared on an OptionParser,
 * given text values directly or through an argument vector, and read back through typed getters or
 * printed as help. Expected errors are compared by their full text, which error_of captures, so a
 * change of wording fails here. Table tests build a new parser for each row, because a stored
 * value or priority would otherwise carry over into the next case. The help tests render into a
 * string and compare it whole, blanks and line ends included. One further test covers the
 * tokenizer with its separators and split limit.
 */
#include "smt/terms/utils/optparse.h"
#include "smt/terms/utils/tokenizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zolt;

// Runs f, expecting an OptionParser::error; returns its message ("" if none).
template <class F>
std::string error_of(F f) {
  // Catches this one error type; another exception passes through and fails the calling test. An
  // accepted call yields "", so a comparison with "" means that nothing was thrown.
  try {
    f();
  } catch (const OptionParser::error& e) {
    // Builds the returned string while e is still alive; the pointer from what() must not outlive
    // the handler.
    return e.what();
  }
  return "";
}

// Indices count accepted declarations from 1: early 1, a.key 2, dbg 3, gen2 4. Groups are numbered
// from 1 in order of first naming, and 0 stands for options declared before a group was set.
TEST(OptionParser, DeclarationsGroupsAndReset) {
  OptionParser p(BOOL_STYLE_VALUE);
  EXPECT_TRUE(p.add_option("early", OPT_INT, "before any group"));
  p.set_cur_help_group("General options:");
  EXPECT_TRUE(p.add_option("a.key", "name", OPT_STR, "first"));
  // A key can be declared once. The refused call must leave the first declaration's name, type and
  // help as they were, which the checks on o confirm.
  EXPECT_FALSE(p.add_option("a.key", "other", OPT_BOOL, "second"));
  p.set_cur_help_group("Debug options:");
  EXPECT_TRUE(p.add_option("dbg", OPT_BOOL, "debug"));
  p.set_cur_help_group("General options:");
  EXPECT_TRUE(p.add_option("gen2", OPT_FLAG, ""));

  const Option* o = p.get_option("a.key");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name, "name");
  EXPECT_EQ(o->type, OPT_STR);
  EXPECT_EQ(o->help, "first");
  EXPECT_EQ(o->group, 1);
  EXPECT_EQ(o->index, 2);
  EXPECT_EQ(p.get_option("early")->group, 0);
  EXPECT_EQ(p.get_option("dbg")->index, 3);  // the refused declaration took no number
  EXPECT_EQ(p.get_option("dbg")->group, 2);
  EXPECT_EQ(p.get_option("gen2")->group, 1);  // a known group keeps its number

  OptionType t;
  // The type pointer is optional: it receives the declared type here and is left out in the next
  // lookup.
  EXPECT_TRUE(p.has_option("dbg", &t));
  EXPECT_EQ(t, OPT_BOOL);
  EXPECT_FALSE(p.has_option("name"));  // keys, not names
  EXPECT_EQ(p.get_option_help("missing"), "");
  EXPECT_TRUE(p.set_option_help("dbg", "new help"));
  EXPECT_EQ(p.get_option_help("dbg"), "new help");
  EXPECT_FALSE(p.set_option_help("missing", "x"));

  EXPECT_TRUE(p.del_option("dbg"));
  EXPECT_FALSE(p.del_option("dbg"));
  EXPECT_TRUE(p.add_option("later", OPT_INT, ""));
  // Deleting dbg does not free its number 3. The counter stands at 4 after gen2, so the next
  // declaration gets 5 and index order still follows declaration order.
  EXPECT_EQ(p.get_option("later")->index, 5);

  // Copies are independent.
  OptionParser copy(p);
  // Sets the value in the copy only; the getter on p must still report a.key as unset, which fails
  // if the two share option records.
  copy.parse_option("a.key", "v", 0);
  std::string s;
  EXPECT_FALSE(p.get_str_option("a.key", &s));

  // Forgets options, groups and both counters, so the next option and the next group start at 1
  // again. The boolean style given to the constructor survives.
  p.reset();
  EXPECT_EQ(p.get_option("a.key"), nullptr);
  p.set_cur_help_group("Z");
  p.add_option("x", OPT_INT, "");
  EXPECT_EQ(p.get_option("x")->index, 1);
  EXPECT_EQ(p.get_option("x")->group, 1);
  EXPECT_EQ(p.get_bool_style(), BOOL_STYLE_VALUE);
}

// Each row feeds one text to one kind. Accepted text marks the option as set, refused text raises
// an error and leaves it unset.
TEST(OptionParser, ValueValidationByKind) {
  struct Case {
    OptionType type;
    const char* text;
    bool ok;
  };
  // Numbers must fit a signed 32-bit int even for OPT_UINT: 2147483647 passes and 2147483648
  // fails. Digits may be missing altogether in "-" for OPT_INT and "." for OPT_FLOAT, but not in
  // an empty text. Signs on OPT_UINT and OPT_FLOAT, exponents and leading blanks are refused.
  const Case cases[] = {
      {OPT_BOOL, "true", true},
      {OPT_BOOL, "false", true},
      {OPT_BOOL, "True", false},
      {OPT_BOOL, "1", false},
      {OPT_UINT, "007", true},
      {OPT_UINT, "", false},
      {OPT_UINT, "+5", false},
      {OPT_UINT, "-5", false},
      {OPT_UINT, "5-", false},
      {OPT_UINT, "1e3", false},
      {OPT_UINT, "2147483647", true},
      {OPT_UINT, "2147483648", false},
      {OPT_UINT, "99999999999999999999999", false},
      {OPT_INT, "-5", true},
      {OPT_INT, "-", true},
      {OPT_INT, "5-", false},
      {OPT_INT, "-2147483648", true},
      {OPT_INT, "-2147483649", false},
      {OPT_INT, " 5", false},
      {OPT_FLOAT, ".5", true},
      {OPT_FLOAT, "5.", true},
      {OPT_FLOAT, ".", true},
      {OPT_FLOAT, "1.2.3", false},
      {OPT_FLOAT, "-1", false},
      {OPT_FLOAT, "1e3", false},
      {OPT_FLOAT, "", false},
      {OPT_STR, "", true},
      {OPT_STR, "any = text", true},
      {OPT_FLAG, "", true},
      {OPT_FLAG, "x", false},
      {OPT_ENUM, "anything", false},
  };
  for (const Case& c : cases) {
    OptionParser p;
    // No enum values are added, so the OPT_ENUM row has no name that could match and its text is
    // refused.
    p.add_option("k", c.type, "");
    std::string msg = error_of([&] { p.parse_option("k", c.text, 0); });
    if (c.ok) {
      EXPECT_EQ(msg, "") << c.type << " '" << c.text << "'";
      // get_flag_option answers whether the option was set, whatever its kind, which lets one
      // check serve every row.
      EXPECT_TRUE(p.get_flag_option("k"));
    } else {
      // The text has no command-line part because parse_option is called directly, not through
      // parse_args.
      EXPECT_EQ(msg, std::string("bad value for option: k, value: ") + c.text);
      EXPECT_FALSE(p.get_flag_option("k")) << "a failure leaves the option unset";
    }
  }
}

TEST(OptionParser, StoredValuesAndTypedGetters) {
  OptionParser p;
  p.add_option("u", OPT_UINT, "");
  p.add_option("i", OPT_INT, "");
  p.add_option("f", OPT_FLOAT, "");
  p.add_option("s", OPT_STR, "");
  p.add_option("b", OPT_BOOL, "");
  p.add_option("e", OPT_ENUM, "");
  // A value is accepted only for a declared OPT_ENUM option and a name not yet used there. The
  // three calls after it fail for a repeated name, a wrong kind and an unknown key.
  EXPECT_TRUE(p.add_enum_value("e", "fast", 3, "quick"));
  EXPECT_FALSE(p.add_enum_value("e", "fast", 4, "again"));
  EXPECT_FALSE(p.add_enum_value("u", "x", 1, ""));
  EXPECT_FALSE(p.add_enum_value("missing", "x", 1, ""));

  int n = 42;
  // A getter on an unset or unknown option returns false and does not touch its output, so a
  // caller can preload a default; n stays 42.
  EXPECT_FALSE(p.get_int_option("u", &n));  // declared, never set
  EXPECT_EQ(n, 42);
  EXPECT_FALSE(p.get_int_option("missing", &n));

  p.parse_option("u", "007", 0);
  // The lone sign passes validation and is stored as 0, as the getter shows below.
  p.parse_option("i", "-", 0);
  p.parse_option("f", ".5", 0);
  p.parse_option("s", "", 0);
  p.parse_option("b", "false", 0);
  p.parse_option("e", "fast", 0);
  EXPECT_TRUE(p.get_int_option("u", &n));
  EXPECT_EQ(n, 7);
  EXPECT_TRUE(p.get_int_option("i", &n));
  EXPECT_EQ(n, 0);
  float f = 0;
  EXPECT_TRUE(p.get_float_option("f", &f));
  EXPECT_FLOAT_EQ(f, 0.5f);
  std::string s = "default";
  // An option set to empty text counts as set: the getter returns true and overwrites "default".
  EXPECT_TRUE(p.get_str_option("s", &s));
  EXPECT_EQ(s, "");
  bool b = true;
  EXPECT_TRUE(p.get_bool_option("b", &b));
  EXPECT_FALSE(b);
  // An enum is read as an int and gives the number attached to its name. It is 3, not 4, since the
  // repeated "fast" was refused.
  EXPECT_TRUE(p.get_int_option("e", &n));
  EXPECT_EQ(n, 3);

  // A getter of another kind is refused instead of reading the value wrongly.
  EXPECT_EQ(error_of([&] { p.get_str_option("u", &s); }), "option is not of kind string: u, value: ");
  EXPECT_NE(error_of([&] { p.get_bool_option("s", &b); }), "");
  EXPECT_NE(error_of([&] { p.get_float_option("i", &f); }), "");
  EXPECT_EQ(s, "");

  // Keys are merged into the caller's set. It already holds "u", so the six declared options bring
  // it to 6 rather than 7.
  hsh::HashSet<std::string> keys;
  keys.insert("u");
  p.get_options_set(keys);
  EXPECT_EQ(keys.size(), 6u);
}

// A smaller number is a stronger priority. A new value is stored when its priority number is less
// than or equal to the stored one, and that number is then stored with it.
TEST(OptionParser, PriorityRule) {
  OptionParser p;
  p.add_option("n", OPT_INT, "");
  p.parse_option("n", "1", 5);
  int v;
  p.parse_option("n", "2", 7);  // weaker: validated only
  p.get_int_option("n", &v);
  EXPECT_EQ(v, 1);
  // A value too weak to be stored is still validated, so bad text is reported whichever source
  // wins.
  EXPECT_NE(error_of([&] { p.parse_option("n", "x", 7); }), "");
  p.parse_option("n", "3", 5);  // equal: latest wins
  p.get_int_option("n", &v);
  EXPECT_EQ(v, 3);
  p.parse_option("n", "4", 3);
  p.get_int_option("n", &v);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(p.get_option("n")->priority, 3);
  // Priority 5 was strong enough earlier, but the stored priority is now 3, so 5 is dropped and
  // the value stays 4.
  p.parse_option("n", "5", 5);
  p.get_int_option("n", &v);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(error_of([&] { p.parse_option("foo", "3", 0); }), "unknown option: foo, value: 3");
}

// Splitting drops exactly one leading character and cuts at the first '=', so "-a=b=c" gives "a"
// and "b=c", and "--x" gives the name "-x". The prefix "no_" is taken off only in
// BOOL_STYLE_NO_PREFIX; elsewhere it stays part of the name.
TEST(OptionParser, SplitOption) {
  struct Case {
    OptionBoolStyle style;
    const char* arg;
    const char *name, *value, *prefix;
  };
  const Case cases[] = {
      {BOOL_STYLE_VALUE, "-a=b=c", "a", "b=c", ""},   {BOOL_STYLE_NO_PREFIX, "-no_x=1", "x", "1", "no_"},
      {BOOL_STYLE_VALUE, "-no_x=1", "no_x", "1", ""}, {BOOL_STYLE_PLUS_MINUS, "+v", "v", "", ""},
      {BOOL_STYLE_NO_PREFIX, "-", "", "", ""},        {BOOL_STYLE_NO_PREFIX, "--x", "-x", "", ""},
  };
  for (const Case& c : cases) {
    // No options are declared: the split looks at the text and the style alone, not at known
    // names.
    OptionParser p(c.style);
    std::string name, value, prefix;
    p.split_option(c.arg, &name, &value, &prefix);
    EXPECT_EQ(name, c.name) << c.arg;
    EXPECT_EQ(value, c.value) << c.arg;
    EXPECT_EQ(prefix, c.prefix) << c.arg;
  }
}

// Runs parse_args on one argument; returns the error message or "".
std::string arg_result(OptionParser& p, const char* arg) {
  // The first entry stands for the program name, which parse_args skips, so arg is the one
  // argument examined.
  const char* argv[] = {"prog", arg};
  std::vector<std::string> rest;
  return error_of([&] { p.parse_args(2, argv, rest, 0); });
}

TEST(OptionParser, ParseArgsByStyle) {
  struct Case {
    OptionBoolStyle style;
    const char* arg;
    const char* error;  // "" when accepted
    const char* v;      // expected bool v afterwards ("" = unset)
    int n;              // expected n afterwards (-1 = unset)
  };
  // How a boolean gets its value depends on the style: from the "no_" prefix, from the sign, or
  // from the text after '='. In the first style "-v=" passes as "-v" does, but "-v=true" is
  // refused. With signs, a non-boolean needs '+', so "+n=3" passes and "-n=3" fails. In
  // BOOL_STYLE_VALUE the text is lowercased before the check, which is why "Yes" is reported as
  // "yes" while the command line keeps its spelling.
  const Case cases[] = {
      {BOOL_STYLE_NO_PREFIX, "-v", "", "true", -1},
      {BOOL_STYLE_NO_PREFIX, "-no_v", "", "false", -1},
      {BOOL_STYLE_NO_PREFIX, "-v=", "", "true", -1},
      {BOOL_STYLE_NO_PREFIX, "-v=true", "bad option format: v, value: true, command-line: -v=true", "", -1},
      {BOOL_STYLE_NO_PREFIX, "-no_n=3", "bad option format: n, value: 3, command-line: -no_n=3", "", -1},
      {BOOL_STYLE_NO_PREFIX, "-n=3", "", "", 3},
      {BOOL_STYLE_NO_PREFIX, "-n", "bad option format: n, value: , command-line: -n", "", -1},
      {BOOL_STYLE_NO_PREFIX, "-no_", "unknown option: , value: , command-line: -no_", "", -1},
      {BOOL_STYLE_NO_PREFIX, "-b=7", "", "", 7},
      {BOOL_STYLE_NO_PREFIX, "-a.b", "unknown option: a.b, value: , command-line: -a.b", "", -1},
      {BOOL_STYLE_PLUS_MINUS, "+v", "", "true", -1},
      {BOOL_STYLE_PLUS_MINUS, "-v", "", "false", -1},
      {BOOL_STYLE_PLUS_MINUS, "+n=3", "", "", 3},
      {BOOL_STYLE_PLUS_MINUS, "-n=3", "bad option format: n, value: 3, command-line: -n=3", "", -1},
      {BOOL_STYLE_VALUE, "-v=FALSE", "", "false", -1},
      {BOOL_STYLE_VALUE, "-v=tRuE", "", "true", -1},
      {BOOL_STYLE_VALUE, "-v=Yes", "bad option format: v, value: yes, command-line: -v=Yes", "", -1},
      {BOOL_STYLE_VALUE, "-v", "bad option format: v, value: , command-line: -v", "", -1},
      {BOOL_STYLE_VALUE, "-n=99999999999", "bad option format: n, value: 99999999999, command-line: -n=99999999999", "",
       -1},
  };
  for (const Case& c : cases) {
    OptionParser p(c.style);
    p.add_option("v", OPT_BOOL, "");
    p.add_option("n", OPT_UINT, "");
    // Key and name differ here: "-b=7" sets the option stored under "a.b", while "-a.b" is
    // unknown.
    p.add_option("a.b", "b", OPT_INT, "");  // reached by its name on the command line
    // Through parse_args a refused value reads "bad option format" and ends with the original
    // argument, unlike the "bad value for option" text of a direct parse_option call.
    EXPECT_EQ(arg_result(p, c.arg), c.error) << c.style << " " << c.arg;
    // Left without a value on purpose: it is read only after the getter has returned true, since
    // ASSERT_TRUE leaves the test otherwise.
    bool v;
    if (*c.v) {
      ASSERT_TRUE(p.get_bool_option("v", &v)) << c.arg;
      EXPECT_EQ(v, std::string(c.v) == "true") << c.arg;
    } else {
      EXPECT_FALSE(p.get_bool_option("v", &v)) << c.arg;
    }
    // The getter does not write when the option is unset, so -1 survives and matches the table's
    // mark for unset.
    int n = -1;
    p.get_int_option(std::string(c.arg) == "-b=7" ? "a.b" : "n", &n);
    EXPECT_EQ(n, c.n) << c.arg;
  }
}

TEST(OptionParser, ParseArgsRemainingArgumentsAndStop) {
  OptionParser p(BOOL_STYLE_NO_PREFIX);
  p.add_option("n", OPT_UINT, "");
  // In this style '+' does not start an option, so "+x" is collected like a file name. Parsing
  // ends at "-bad", and "after" is never reached.
  const char* argv[] = {"prog", "in.smt", "-n=2", "+x", "out", "-bad", "after"};
  // Holds an entry beforehand to show that parse_args appends to the list and does not clear it.
  std::vector<std::string> rest = {"before"};
  std::string msg = error_of([&] { p.parse_args(7, argv, rest, 0); });
  EXPECT_EQ(msg, "unknown option: bad, value: , command-line: -bad");
  EXPECT_EQ(rest, (std::vector<std::string>{"before", "in.smt", "+x", "out"}));
  int n;
  // Options handled before the error keep their values; a failed parse_args does not roll back.
  ASSERT_TRUE(p.get_int_option("n", &n));
  EXPECT_EQ(n, 2);
  p.parse_args(1, argv, rest, 0);  // only the program name: nothing happens
  EXPECT_EQ(rest.size(), 4u);
}

TEST(OptionParser, ErrorCarriesItsParts) {
  OptionParser::error e("client fault", "", "");
  // With an empty command line that part of the message is left out, while name and value are
  // printed even when empty.
  EXPECT_STREQ(e.what(), "client fault: , value: ");
  try {
    OptionParser p;
    const char* argv[] = {"prog", "-zz=1"};
    std::vector<std::string> rest;
    p.parse_args(2, argv, rest, 0);
    FAIL();
  } catch (const Exception& ex) {
    // The handler catches the base type, which shows that the error can be caught as an Exception.
    // The cast to a reference throws std::bad_cast if the object is of another type.
    const auto& err = dynamic_cast<const OptionParser::error&>(ex);
    // The name is stored without its dash, and command_line keeps the whole argument.
    EXPECT_EQ(err.name, "zz");
    EXPECT_EQ(err.value, "1");
    EXPECT_EQ(err.command_line, "-zz=1");
  }
}

// Collects what a tokenizer yields. begin() must come first, and cur_token() has to be read before
// next_pos() moves on to the next token.
std::vector<std::string> tokens(str::TokenizerBase& t) {
  std::vector<std::string> out;
  for (auto h = t.begin(); h != t.end(); h.second = t.next_pos()) {
    out.push_back(t.cur_token());
  }
  return out;
}

TEST(Tokenizer, SeparatorsAndLimits) {
  std::string a = "a  b ";
  str::Tokenizer::TokenizerImpl<str::IsSpace> t1(a, str::IsSpace());
  // Separators are not merged: the double blank yields an empty token between "a" and "b", and the
  // trailing blank yields one at the end.
  EXPECT_EQ(tokens(t1), (std::vector<std::string>{"a", "", "b", ""}));
  std::string kv = "k=v=w";
  // The limit counts splits, not tokens: with 1, the text is cut at the first '=' and the rest
  // stays whole as "v=w".
  str::Tokenizer::TokenizerImpl<str::Tokenizer::IsDelim> t2(kv, str::Tokenizer::IsDelim("="), 1);
  EXPECT_EQ(tokens(t2), (std::vector<std::string>{"k", "v=w"}));
  std::string empty;
  str::Tokenizer::TokenizerImpl<str::IsSpace> t3(empty, str::IsSpace());
  // Empty input gives one empty token, not an empty list.
  EXPECT_EQ(tokens(t3), (std::vector<std::string>{""}));
  std::string csv = "x,y;z";
  // Each character of the delimiter string separates by itself; ",;" is not matched as a pair.
  str::Tokenizer::TokenizerImpl<str::Tokenizer::IsDelim> t4(csv, str::Tokenizer::IsDelim(",;"));
  EXPECT_EQ(tokens(t4), (std::vector<std::string>{"x", "y", "z"}));
}

std::string help(OptionParser& p, OptionPrintOrder order, OptionPrintStyle style, const std::string& title = "") {
  std::ostringstream out;
  p.print_help(out, title, order, style);
  return out.str();
}

TEST(OptionHelp, WorkedExample) {
  OptionParser p(BOOL_STYLE_VALUE);
  p.set_cur_help_group("General options:");
  p.add_option("use_relind", OPT_BOOL, "use relative induction");
  p.add_option("max_frames", OPT_UINT, "maximum number of frames");
  // Options are sorted by name inside a group, so max_frames precedes use_relind although it was
  // declared later. Group 0 has no options and prints nothing.
  EXPECT_EQ(help(p, PRINT_BY_GROUP, PRINT_STYLE_INDENTED),
            "General options:\n"
            " -max_frames=INT\n"
            "          maximum number of frames\n"
            " -use_relind=BOOL\n"
            "          use relative induction\n");

  OptionParser q(BOOL_STYLE_NO_PREFIX);
  q.add_option("use_relind", OPT_BOOL, "use relative induction");
  q.add_option("max_frames", OPT_UINT,
               "maximum number of frames that the engine unrolls before it gives up on the "
               "property");
  // The help column starts after the longest option text: " -[no_]use_relind" has 17 characters
  // plus a blank, so the shorter entry is padded to 18 and continuation lines are indented by 18.
  // Wrapped lines keep the blank after their last word.
  EXPECT_EQ(help(q, PRINT_BY_INDEX, PRINT_STYLE_COLUMNS, "Options:"),
            "Options:\n"
            " -[no_]use_relind use relative induction\n"
            " -max_frames=INT  maximum number of frames that the engine unrolls before it \n"
            "                  gives up on the property \n");
  // Sorting uses the bare name. By the displayed text "[no_]use_relind" would come first, as '['
  // sorts before 'm'.
  EXPECT_EQ(help(q, PRINT_BY_NAME, PRINT_STYLE_TAB),
            " -max_frames=INT\tmaximum number of frames that the engine unrolls before it "
            "gives up on the property\n"
            " -[no_]use_relind\tuse relative induction\n");
  OptionParser r(BOOL_STYLE_PLUS_MINUS);
  r.add_option("v", OPT_BOOL, "x");
  r.add_option("f", OPT_FLOAT, "y");
  r.add_option("s", OPT_STR, "z");
  r.add_option("g", OPT_FLAG, "w");
  EXPECT_EQ(help(r, PRINT_BY_TYPE_INDEX, PRINT_STYLE_TAB), " (+|-)v\tx\n -f=FLOAT\ty\n -s=STR\tz\n -g\tw\n");
}

TEST(OptionHelp, OrdersAndGroups) {
  OptionParser p(BOOL_STYLE_VALUE);
  EXPECT_EQ(help(p, PRINT_BY_INDEX, PRINT_STYLE_TAB), "");
  // A title is printed even if there are no options to follow it.
  EXPECT_EQ(help(p, PRINT_BY_INDEX, PRINT_STYLE_TAB, "Title"), "Title\n");
  p.add_option("zero", OPT_FLAG, "h");
  p.set_cur_help_group("G1");
  p.add_option("ab", OPT_FLAG, "h");
  p.add_option("a", OPT_FLAG, "h");
  p.add_option("B", OPT_INT, "h");
  p.set_cur_help_group("G2");
  p.add_option("c", OPT_FLAG, "h");
  // Group 0 has an empty title, hence the leading line end; a blank line separates each group from
  // the one before.
  EXPECT_EQ(help(p, PRINT_BY_GROUP, PRINT_STYLE_TAB), "\n -zero\th\n\nG1\n -B=INT\th\n -a\th\n -ab\th\n\nG2\n -c\th\n");
  // Names compare by character code, so "B" comes before "a", and a shorter name comes before one
  // that extends it.
  EXPECT_EQ(help(p, PRINT_BY_NAME, PRINT_STYLE_TAB), " -B=INT\th\n -a\th\n -ab\th\n -c\th\n -zero\th\n");
  // The type decides first: the OPT_INT option B precedes the flags, which then follow by name.
  EXPECT_EQ(help(p, PRINT_BY_TYPE_NAME, PRINT_STYLE_TAB), " -B=INT\th\n -a\th\n -ab\th\n -c\th\n -zero\th\n");
  p.del_option("ab");
  EXPECT_EQ(help(p, PRINT_BY_INDEX, PRINT_STYLE_TAB), " -zero\th\n -a\th\n -B=INT\th\n -c\th\n");

  // Enough options to take the partitioning sort.
  OptionParser many;
  std::string want;
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so (i * 17) % 40 takes each value from 0 to 39 once, in scrambled
    // order: o100, o117, o134, o111 and so on. With three digits in every name, text order equals
    // numeric order.
    std::string name = "o";
    name += std::to_string(100 + (i * 17) % 40);
    many.add_option(name, OPT_FLAG, "h");
  }
  for (int i = 0; i < 40; ++i) {
    want += " -o";
    want += std::to_string(100 + i);
    want += "\th\n";
  }
  EXPECT_EQ(help(many, PRINT_BY_NAME, PRINT_STYLE_TAB), want);
}

TEST(OptionHelp, EnumsDeprecatedAndWrapping) {
  OptionParser p(BOOL_STYLE_VALUE);
  p.add_option("mode", OPT_ENUM, "the mode");
  // Added in the order b, a; the help lists enum values by name, so a comes first.
  p.add_enum_value("mode", "b", 2, "second");
  p.add_enum_value("mode", "a", 1, "first");
  // The help text "deprecated" is suppressed for this plain option, leaving its bare line. The
  // enum below prints the same word along with its values.
  p.add_option("old", OPT_INT, "deprecated");
  p.add_option("olde", OPT_ENUM, "deprecated");
  p.add_enum_value("olde", "x", 0, "only");
  // Empty help still produces its indented line, unlike the deprecated case.
  p.add_option("empty", OPT_STR, "");
  // The closing line end opens one more line, so the output finishes with a line holding only the
  // indentation.
  p.add_option("lines", OPT_FLAG, "one\ntwo\n");
  EXPECT_EQ(help(p, PRINT_BY_INDEX, PRINT_STYLE_INDENTED),
            " -mode=ENUM\n"
            "          the mode\n"
            "          Possible values:\n"
            "          - a : first\n"
            "          - b : second\n"
            " -old=INT\n"
            " -olde=ENUM\n"
            "          deprecated\n"
            "          Possible values:\n"
            "          - x : only\n"
            " -empty=STR\n"
            "          \n"
            " -lines\n"
            "          one\n"
            "          two\n"
            "          \n");
  const std::string tab = help(p, PRINT_BY_INDEX, PRINT_STYLE_TAB);
  // Cuts off everything from the second option on. In this style lines after the first are not
  // indented.
  EXPECT_EQ(tab.substr(0, tab.find(" -old")), " -mode=ENUM\tthe mode\nPossible values:\n- a : first\n- b : second\n");

  // Wrapping at width 70: a first word as long as the width starts with an
  // empty line; double blanks survive.
  OptionParser w(BOOL_STYLE_VALUE);
  std::string longword(70, 'x');
  w.add_option("w", OPT_FLAG, longword + " tail  two");
  EXPECT_EQ(help(w, PRINT_BY_INDEX, PRINT_STYLE_INDENTED),
            " -w\n          \n          " + longword + " \n          tail  two \n");

  // No room left for a column: written unwrapped.
  OptionParser c(BOOL_STYLE_VALUE);
  std::string longname(80, 'n');
  c.add_option(longname, OPT_FLAG, "short help that would otherwise wrap if the column were narrow");
  EXPECT_EQ(help(c, PRINT_BY_INDEX, PRINT_STYLE_COLUMNS),
            " -" + longname + " short help that would otherwise wrap if the column were narrow\n");
}

}  // namespace
