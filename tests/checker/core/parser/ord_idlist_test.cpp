// The variable-ordering and identifier-list parsers.
#include <string>
#include <vector>

#include "checker/core/parser/idlist/ParserIdList.h"
#include "checker/core/parser/ord/ParserOrd.h"
#include "parser_fixture.h"

namespace {

// Feeds short texts to the variable-ordering and identifier-list parsers and compares the lists
// they fill, printed through show(), and the text captured on the error stream. The two differ in
// how they fail: the ordering parser returns 1 to its caller unless batch mode is set, while an
// error in an identifier list leaves through ErrorMgr_protect, which then yields false. Each test
// creates its own parser in the fixture's environment and destroys it before that environment is
// torn down.
class ListParsersTest : public ParserEnvTest {
 protected:
  std::vector<std::string> names(NodeList_ptr list) {
    std::vector<std::string> out;
    for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      out.push_back(show(static_cast<node_ptr>(NodeList_get_elem_at(list, it))));
    }
    return out;
  }
  using Names = std::vector<std::string>;
};

TEST_F(ListParsersTest, OrderingNamesAndOrder) {
  ParserOrd_ptr p = ParserOrd_create(env);
  EXPECT_EQ(ParserOrd_parse_from_string(p, "-- nothing\n/-- at all\n--/\n"), 0);
  EXPECT_TRUE(names(ParserOrd_get_vars_list(p)).empty());
  // A number after a dot gives a BIT, so w.3 is bit 3 of w, while a-b stays one name and the
  // quoted name keeps its quotes, dot, space and newline. The comment swallows d.
  EXPECT_EQ(ParserOrd_parse_from_string(p, "v[-1] w.3 m.sub.v a-b c -- d\n\"q. x\ny\""), 0) << err_text();
  EXPECT_EQ(names(ParserOrd_get_vars_list(p)),
            (Names{"ARRAY(DOT(-, v), -1)", "BIT(DOT(-, w), 3)", "DOT(DOT(DOT(-, m), sub), v)", "DOT(-, a-b)",
                   "DOT(-, c)", "DOT(-, \"q. x\ny\")"}));
  // Names are hash-consed.
  node_ptr first = static_cast<node_ptr>(
      NodeList_get_elem_at(ParserOrd_get_vars_list(p), NodeList_get_first_iter(ParserOrd_get_vars_list(p))));
  EXPECT_EQ(first, NodeMgr_find_atom(nodes, first));
  ParserOrd_destroy(p);
}

TEST_F(ListParsersTest, OrderingRepetitionsKeepTheLastPlaceAndWarn) {
  ParserOrd_ptr p = ParserOrd_create(env);
  // A repetition is a warning, not a failure: the status stays 0 and the first x is dropped,
  // leaving y, x.
  EXPECT_EQ(ParserOrd_parse_from_string(p, "x y x"), 0);
  EXPECT_EQ(names(ParserOrd_get_vars_list(p)), (Names{"DOT(-, y)", "DOT(-, x)"}));
  std::string err = err_text();
  EXPECT_NE(err.find("variable appears twice in order file:"), std::string::npos) << err;
  // Without the reset, y and x would still be in the list for the next checks.
  ParserOrd_reset(p);
  EXPECT_EQ(ParserOrd_parse_from_string(p, "a b"), 0);
  // There is no reset between these two parses, and the later text goes in front. The result is
  // that of reading "c a d a b": the last a wins, giving c, d, a, b.
  EXPECT_EQ(ParserOrd_parse_from_string(p, "c a d"), 0);
  EXPECT_EQ(names(ParserOrd_get_vars_list(p)), (Names{"DOT(-, c)", "DOT(-, d)", "DOT(-, a)", "DOT(-, b)"}));
  ParserOrd_destroy(p);
}

TEST_F(ListParsersTest, OrderingErrorsReachTheCaller) {
  ParserOrd_ptr p = ParserOrd_create(env);
  EXPECT_EQ(ParserOrd_parse_from_string(p, "a"), 0);
  // Each text starts with a valid b, so a parser that stored names while reading would leave b
  // behind.
  const char* bad[] = {"b c[", "b c[x]", "b 3", "b + c", "b c[99999999999]"};
  for (const char* text : bad) {
    // The illegal-character message goes to standard output, which the fixture's error capture
    // does not see.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ParserOrd_parse_from_string(p, text), 1) << text;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(err_text().find("syntax error"), std::string::npos) << text;
    if (std::string(text) == "b + c") {
      EXPECT_EQ(out, "While parsing variable ordering: illegal character\n");
    }
    // Nothing of a failed text enters the list.
    EXPECT_EQ(names(ParserOrd_get_vars_list(p)), (Names{"DOT(-, a)"})) << text;
  }
  // In batch mode the report ends the operation.
  set_batch(opts);
  // Outside batch mode an unclosed bracket returns 1, as in the loop above; here control does not
  // come back from the parser.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { (void)ParserOrd_parse_from_string(p, "x["); }));
  ParserOrd_destroy(p);
}

TEST_F(ListParsersTest, OrderingFileWithRepetitionFromAStream) {
  std::string path = write_file("o.ord", "m.x\nm.y\nm.x\n");
  std::FILE* f = std::fopen(path.c_str(), "r");
  ParserOrd_ptr p = ParserOrd_create(env);
  EXPECT_EQ(ParserOrd_parse_from_file(p, f), 0);
  std::fclose(f);
  EXPECT_EQ(names(ParserOrd_get_vars_list(p)), (Names{"DOT(DOT(-, m), y)", "DOT(DOT(-, m), x)"}));
  EXPECT_NE(err_text().find("variable appears twice in order file:"), std::string::npos);
  ParserOrd_destroy(p);
}

class IdListTest : public ListParsersTest {
 protected:
  // Parses text; false when the parse ended the operation.
  bool parse(ParserIdList_ptr p, const std::string& text) {
    return ErrorMgr_protect(errmgr, [&] { ParserIdList_parse_from_string(p, text.c_str()); });
  }
};

TEST_F(IdListTest, NamesAndRepetitions) {
  ParserIdList_ptr p = ParserIdList_create(env);
  ASSERT_TRUE(parse(p, "  -- comment only\n"));
  EXPECT_TRUE(names(ParserIdList_get_id_list(p)).empty());
  EXPECT_EQ(err_text(), "");
  // Names carry no empty outer context here: m.x is DOT(m, x), and m.x.2 ends in a plain DOT
  // rather than a BIT. The block comment hides the second x as well, so only the repeated a is
  // reported.
  ASSERT_TRUE(parse(p, "a b a c m.x[3] m.x.2 v_1$#-z\n/-- hidden\n x --/ y"));
  EXPECT_EQ(names(ParserIdList_get_id_list(p)),
            (Names{"b", "a", "c", "ARRAY(DOT(m, x), 3)", "DOT(DOT(m, x), 2)", "v_1$#-z", "y"}));
  std::string err = err_text();
  EXPECT_NE(err.find("ID appears twice in id list file :a"), std::string::npos) << err;
  ParserIdList_destroy(p);
}

TEST_F(IdListTest, ErrorsEndTheOperationWithLinesCountedPerParse) {
  ParserIdList_ptr p = ParserIdList_create(env);
  const struct {
    const char* text;
    const char* report;
  } cases[] = {
      {"x\ny\na[b]", "\nIn id list file line 3: at token \"b\": syntax error\n"},
      {"7", "\nIn id list file line 1: at token \"7\": syntax error\n"},
      {"a\n + b", "\nIn id list file line 2: at token \"+\": illegal character\n"},
      {"a[99999999999]", "\nIn id list file line 1: at token \"99999999999\": illegal integer\n"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse(p, std::string("q ") + c.text)) << c.text;
    EXPECT_EQ(err_text(), c.report) << c.text;
  }
  EXPECT_TRUE(names(ParserIdList_get_id_list(p)).empty());
  ParserIdList_destroy(p);
}

TEST_F(IdListTest, LongListsGrowTheStack) {
  std::string text;
  // The names v0 to v19999 are distinct, so no repetition shortens the list and its length must
  // equal the count.
  for (int i = 0; i < 20000; ++i) text += "v" + std::to_string(i) + "\n";
  ParserIdList_ptr p = ParserIdList_create(env);
  ASSERT_TRUE(parse(p, text)) << err_text();
  EXPECT_EQ(NodeList_get_length(ParserIdList_get_id_list(p)), 20000);
  ParserIdList_reset(p);
  EXPECT_EQ(NodeList_get_length(ParserIdList_get_id_list(p)), 0);
  ParserIdList_destroy(p);
}

}  // namespace
