// The dumpers and the dump walk: model-language text, XML documents, the
// debug listing of the walk, formats and the dumper registry.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "checker/core/hrc/dumpers/HrcDumperDebug.h"
#include "checker/core/hrc/dumpers/HrcDumperDuz.h"
#include "checker/core/hrc/dumpers/HrcDumperXml.h"
#include "hrc_fixture.h"
#include "teld_test_files.h"

namespace {

// Builds small module trees by hand, writes them through the debug, model-language and XML dumpers
// and compares the text. Most tests go through dump, which returns the text and sets dump_ok, with
// reports read from err_text; a few drive a dumper directly on a captured stream, or dump the
// environment's own tree to a file. XML is read back with libxml2 and searched with find and
// content. Calls that end the process run as death tests, while reported faults are caught and
// leave the test running.
class HrcDumpTest : public HrcTest {
 protected:
  // main with the instances a : M(x) and b : M(y) (added in this order),
  // a state variable v : {a, b, c}, the constants a, b, c and an unnamed
  // CTL property; M has the formal parameters a and b.
  HrcNode_ptr sample() {
    HrcNode_ptr root = module("main");
    for (const char* name : {"a", "b"}) {
      HrcNode_ptr m = instance(root, name, "M");
      HrcNode_add_formal_parameter(m, cell(atom("a"), Nil));
      HrcNode_add_formal_parameter(m, cell(atom("b"), Nil));
      HrcNode_add_actual_parameter(m, cell(atom(name[0] == 'a' ? "x" : "y"), Nil));
    }
    // The parser keeps the values of an enumeration last first.
    node_ptr values = cell(atom("c"), cell(atom("b"), cell(atom("a"), Nil)));
    // The values are stored as c, b, a and the dump must show {a, b, c}, so the dumper turns them
    // round. The constants below are stored in the order in which they are written.
    HrcNode_add_state_variable(root, cell(atom("v"), op(SCALAR, values, Nil)));
    node_ptr constants = cell(atom("a"), cell(atom("b"), cell(atom("c"), Nil)));
    HrcNode_add_constants(root, constants);
    // The Nil beside the expression means the property has no name, so the dump writes CTLSPEC
    // without a NAME part.
    HrcNode_add_ctl_property_expr(root, cell(op(AG, atom("p"), Nil), Nil));
    return root;
  }

  // The rule is 3 + 79 = 82 characters and a line break. The syntax error test cuts it at 82 to
  // drop that break.
  static std::string rule() { return "-- " + std::string(79, '=') + "\n"; }
  static std::string end_of_module() {
    return "\n" + rule() + "--" + std::string(31, ' ') + "End of module\n" + rule();
  }

  // Line breaks are removed, and one at the very end of the text adds no empty entry. A comparison
  // of lines therefore cannot tell whether the last line was ended.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

TEST_F(HrcDumpTest, FormatNamesAndTheRegistry) {
  const struct {
    const char* text;
    HrcDumperFormat format;
  } cases[] = {{"debug", HRC_DUMP_FORMAT_DEBUG},  {"duz", HRC_DUMP_FORMAT_DUZ},      {"xml", HRC_DUMP_FORMAT_XML},
               {"DUZ", HRC_DUMP_FORMAT_INVALID},  {"duz ", HRC_DUMP_FORMAT_INVALID}, {"", HRC_DUMP_FORMAT_INVALID},
               {nullptr, HRC_DUMP_FORMAT_INVALID}};
  // Names match exactly: capitals, a trailing blank, the empty string and a null pointer all give
  // the invalid format.
  for (const auto& c : cases) EXPECT_EQ(Hrc_dump_format_str_to_enum(c.text), c.format) << (c.text ? c.text : "null");
  EXPECT_EQ(Hrc_dump_format_str_to_enum("duz"), 2);
  EXPECT_STREQ(Hrc_dump_format_enum_to_str(HRC_DUMP_FORMAT_XML), "xml");
  EXPECT_EQ(Hrc_dump_format_enum_to_str(HRC_DUMP_FORMAT_INVALID), nullptr);
  EXPECT_STREQ(Hrc_dump_format_get_available(), "debug, duz, xml");

  // A later package replaces a constructor; the dumps go through it.
  auto* factories = static_cast<HrcDumperFactories_ptr>(MarvoEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  ASSERT_NE(factories, nullptr);
  // The constructor is held so that it can be put back after the check. In between, a dump asked
  // for as DUZ must show the debug dumper's marks, which proves that dumps look the constructor up
  // in this registry.
  HrcDumperFactory held = HrcDumperFactories_get_factory(factories, HRC_DUMP_FORMAT_DUZ);
  HrcDumperFactories_set_factory(
      factories, [](MarvoEnv_ptr e, std::FILE* f) { return HRC_DUMPER(HrcDumperDebug_create(e, f)); },
      HRC_DUMP_FORMAT_DUZ);
  EXPECT_NE(dump(module("main"), HRC_DUMP_FORMAT_DUZ).find("Begin HDS_HRC_TOP"), std::string::npos);
  HrcDumperFactories_set_factory(factories, held, HRC_DUMP_FORMAT_DUZ);

  // The threadsafe style starts the test program anew for each death test instead of going on in a
  // forked copy, at the cost of running this test again up to that statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HrcDumperFactories_get_factory(factories, HRC_DUMP_FORMAT_INVALID), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(HrcDumperFactories_set_factory(factories, nullptr, static_cast<HrcDumperFormat>(7)),
              ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(HrcDumpTest, PackageStartAndStop) {
  auto* tree = static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(HrcNode_get_crude_name(tree), Nil);
  EXPECT_TRUE(HrcNode_is_leaf(tree));
  // With a child in the tree, Hrc_quit has more than a bare root to take down.
  instance(tree, "a", "M");
  Hrc_quit(env);
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY), nullptr);
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES), nullptr);
  Hrc_quit(env);  // nothing left to stop
  Hrc_init(env);
  EXPECT_NE(MarvoEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES), nullptr);
}

TEST_F(HrcDumpTest, ModelTextOfASmallTree) {
  // Both instances are of M, yet the module text appears once. The suffix goes on M wherever it is
  // named, in the VAR lines and in its own heading, but not on the root main.
  const std::string text = dump(sample(), HRC_DUMP_FORMAT_DUZ, true);
  ASSERT_TRUE(dump_ok) << err_text();
  const std::string expected = "\n" + rule() + "\n" + rule() +
                               "MODULE main\n"
                               "    VAR\n"
                               "        a : M_hrc(x);\n"
                               "        b : M_hrc(y);\n"
                               "    VAR\n"
                               "        v : {a, b, c};\n"
                               "\n"
                               "    CONSTANTS a, b, c;\n"
                               "\n"
                               "    CTLSPEC AG p;\n"
                               "\n" +
                               end_of_module() + "\n" + rule() + "MODULE M_hrc(a, b)\n" + end_of_module();
  EXPECT_EQ(text, expected);

  // Without suffix and indentation: the names as they are, no line starts
  // with a blank.
  const std::string plain = dump(sample(), HRC_DUMP_FORMAT_DUZ, false, false);
  EXPECT_NE(plain.find("\nMODULE M(a, b)\n"), std::string::npos);
  EXPECT_NE(plain.find("\na : M(x);\nb : M(y);\n"), std::string::npos);
  for (const std::string& l : lines(plain)) EXPECT_TRUE(l.empty() || l[0] != ' ') << l;
}

TEST_F(HrcDumpTest, ModelTextOfDeclarationsAndSections) {
  HrcNode_ptr m = module("main");
  HrcNode_add_input_variable(m, cell(atom("i"), op(UNSIGNED_WORD, num(3), Nil)));
  // The array types nest: the outer node holds the range 0 .. 2 and an element type, which is
  // itself a word array of width 2 over signed words of 4 bits. The dump writes them from the
  // outside in.
  HrcNode_add_frozen_variable(m, cell(atom("f"), op(ARRAY_TYPE, op(TWODOTS, num(0), num(2)),
                                                    op(WORDARRAY_TYPE, num(2), op(SIGNED_WORD, num(4), Nil)))));
  HrcNode_add_define(m, cell(atom("d"), op(AND, atom("i"), atom("f"))));
  // The assignments are added as init, next, plain and written as init, plain, next. The order
  // comes from the walk, not from the order of the calls.
  HrcNode_add_init_assign_expr(m, cell(atom("x"), num(0)));
  HrcNode_add_next_assign_expr(m, cell(atom("x"), num(1)));
  HrcNode_add_invar_assign_expr(m, cell(atom("y"), num(2)));
  HrcNode_add_trans_expr(m, atom("t"));
  HrcNode_add_justice_expr(m, atom("j"));
  HrcNode_add_compassion_expr(m, cell(atom("p"), atom("q")));
  HrcNode_add_ltl_property_expr(m, cell(op(OP_GLOBAL, atom("p"), Nil), atom("named")));
  HrcNode_add_compute_property_expr(m, cell(op(MINU, atom("p"), atom("q")), Nil));
  // Sections the model language does not write leave no text.
  HrcNode_add_urgent_expr(m, atom("u"));
  HrcNode_add_predicate(m, cell(atom("p"), Nil));
  HrcNode_add_mirror(m, cell(atom("q"), Nil));
  const std::string text = dump(m, HRC_DUMP_FORMAT_DUZ);
  ASSERT_TRUE(dump_ok) << err_text();
  // Each part up to the fairness sections ends in an empty line, so the check also covers where a
  // section stops. The last two are only beginnings.
  for (const char* part : {"    IVAR\n        i : unsigned word[3];\n\n",
                           "    FROZENVAR\n        f : array 0 .. 2 of array word[2] of signed word[4];\n\n",
                           "    DEFINE\n        d := (i & f);\n\n",
                           "    ASSIGN\n        init(x) := 0;\n        y := 2;\n        next(x) := 1;\n\n",
                           "    TRANS t;\n\n    JUSTICE j;\n\n    COMPASSION (p, q);\n\n",
                           "    LTLSPEC NAME named := ", "    COMPUTE MIN"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_EQ(text.find("URGENT"), std::string::npos);
  EXPECT_EQ(text.find(" u;"), std::string::npos);

  // A type the model language cannot write ends the dump with a report.
  HrcNode_ptr bad = module("main");
  HrcNode_add_state_variable(bad, cell(atom("n"), op(INT, Nil, Nil)));
  dump(bad, HRC_DUMP_FORMAT_DUZ);
  EXPECT_FALSE(dump_ok);
  EXPECT_NE(err_text().find("Type 219 not supported by hrc emitter."), std::string::npos);
}

// The expected headers here and in the other tests fit one rule: after "-- " come (74 - length) /
// 2 blanks, rounded down. 72 characters give 1 blank and 73 give none; "End of module" has 13 and
// gets 30, which with the blank of "-- " makes the 31 in end_of_module.
TEST_F(HrcDumpTest, HeadersAreCentredInTheRule) {
  TeldCapture dumped;
  HrcDumper_ptr d = HRC_DUMPER(HrcDumperDuz_create(env, dumped.give()));
  const std::string t72(72, 'x');
  const std::string t73(73, 'y');
  HrcDumper_dump_header(d, t72.c_str());
  HrcDumper_dump_header(d, t73.c_str());
  const std::string text = dumped.text();
  HrcDumper_destroy(d);
  EXPECT_NE(text.find("\n-- " + std::string(1, ' ') + t72 + "\n"), std::string::npos);
  EXPECT_NE(text.find("\n-- " + t73 + "\n"), std::string::npos);
}

TEST_F(HrcDumpTest, SyntaxErrorsFollowAsOneCommentLineEach) {
  HrcNode_ptr m = module("main");
  EXPECT_EQ(dump(m, HRC_DUMP_FORMAT_DUZ).find("Syntactic"), std::string::npos);

  // The first error has a file and a token; the second has neither, so its line says stdin and
  // leaves the token out between the two colons.
  parser_add_syntax_error(env, "f.duz", 3, "x", "bad thing");
  // A message over two lines must not leave its comment.
  parser_add_syntax_error(env, nullptr, 4, nullptr, "first\nVAR oops : boolean;");
  const std::string text = dump(m, HRC_DUMP_FORMAT_DUZ);
  ASSERT_TRUE(dump_ok) << err_text();
  const std::vector<std::string> ls = lines(text);
  // The expected tail has 10 entries, and the text must have at least as many lines for this
  // iterator to be valid. A change in the layout of the error block needs both numbers changed.
  const std::vector<std::string> tail(ls.end() - 10, ls.end());
  const std::string indented_rule = "    " + rule().substr(0, 82);
  EXPECT_EQ(tail,
            (std::vector<std::string>{"", indented_rule, "    --" + std::string(30, ' ') + "Syntactic Errors",
                                      indented_rule, "        -- File f.duz: line 3: at token \"x\": bad thing",
                                      "        -- File stdin: line 4: : first VAR oops : boolean;", "", indented_rule,
                                      "    --" + std::string(26, ' ') + "End of Syntactic Errors", indented_rule}))
      << text;
  // Read back, everything after the module is comment.
  HrcNode_ptr back = tree_of(text);
  ASSERT_NE(back, nullptr) << err_text();
  // Had the line break in the second message been written as it is, VAR oops would stand outside
  // the comment and be read as a declaration, giving 1 here.
  EXPECT_EQ(HrcNode_get_state_vars_num(back), 0);
}

TEST_F(HrcDumpTest, UrgentAssignmentsAreXmlOnly) {
  HrcNode_ptr m = module("main");
  HrcNode_add_urgent_assign_expr(m, cell(atom("x"), num(1)));
  dump(m, HRC_DUMP_FORMAT_DUZ);
  EXPECT_FALSE(dump_ok);
  EXPECT_NE(err_text().find("Unexpected node 19"), std::string::npos);
  // The same tree that the model-language dumper refuses is written as XML. The value of dump_ok
  // belongs to the latest dump, so it is true again after this one.
  EXPECT_NE(dump(m, HRC_DUMP_FORMAT_XML).find("<UrgentAssign lineno="), std::string::npos);
  EXPECT_TRUE(dump_ok);
}

TEST_F(HrcDumpTest, DumpOfTheEnvironmentsTree) {
  auto* tree = static_cast<HrcNode_ptr>(MarvoEnv_get_value(env, ENV_HRC_HIERARCHY));
  // The environment's tree starts without a name, so it gets one before it can be dumped as a
  // module.
  HrcNode_set_name(tree, atom("main"));
  HrcNode_add_state_variable(tree, cell(atom("v"), op(BOOLEAN, Nil, Nil)));
  const std::string path = dir + "/out.duz";
  // The stream is handed over and closed by the dump, so the file can be read straight afterwards
  // and the test must not close it.
  EXPECT_EQ(Hrc_dump_model(env, HRC_DUMP_FORMAT_DUZ, std::fopen(path.c_str(), "w"), false, true), 0);
  const std::string got = teld_read_file(path);
  EXPECT_NE(got.find("MODULE main\n    VAR\n        v : boolean;\n"), std::string::npos) << got;

  // A report during the dump gives 1; the file is closed all the same and
  // holds what was written before.
  HrcNode_add_input_variable(tree, cell(atom("r"), op(REAL, Nil, Nil)));
  // Opening with "w" empties the file left by the first dump, so the text read below can only come
  // from this failing one. Here rfind with position 0 tests whether the text starts with the tag.
  EXPECT_EQ(Hrc_dump_model(env, HRC_DUMP_FORMAT_XML, std::fopen(path.c_str(), "w"), false, true), 1);
  EXPECT_NE(err_text().find("Type 220 not supported by hrc emitter."), std::string::npos);
  const std::string partial = teld_read_file(path);
  EXPECT_EQ(partial.rfind("<DuzHRC", 0), 0u);

  // The environment's error stream stays open.
  EXPECT_EQ(Hrc_dump_model(env, HRC_DUMP_FORMAT_DEBUG, err->file(), false, true), 0);
  EXPECT_GE(std::fputs("still open", err->file()), 0);
}

// The first element named tag below node, depth first.
xmlNodePtr find(xmlNodePtr node, const char* tag) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    // Text nodes are passed over, among them the blanks that an indented document has between its
    // elements.
    if (c->type != XML_ELEMENT_NODE) continue;
    if (std::strcmp(reinterpret_cast<const char*>(c->name), tag) == 0) return c;
    // A child is compared before its own subtree is searched, and the start node itself is not
    // compared. The result is null when nothing matches, so a nested call such as find(find(a, b),
    // c) needs the inner element to exist.
    if (xmlNodePtr f = find(c, tag)) return f;
  }
  return nullptr;
}

// libxml2 returns a newly allocated string with character references already resolved. It is
// copied and freed here, and callers compare it with the unescaped text.
std::string content(xmlNodePtr node) {
  xmlChar* c = xmlNodeGetContent(node);
  std::string s(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return s;
}

TEST_F(HrcDumpTest, XmlDocumentsAreWellFormed) {
  // The name holds characters that are markup in XML. Read back, it must be the same text, which
  // rules out both missing and double escaping.
  HrcNode_ptr root = module("a<b&c\"d");
  HrcNode_ptr inst = instance(root, "i", "M");
  HrcNode_add_define(root, cell(atom("d"), op(AND, op(LT, atom("x"), atom("y")), atom("z"))));
  HrcNode_add_state_variable(root, cell(atom("v"), op(BOOLEAN, Nil, Nil)));
  HrcNode_add_constants(root, cell(atom("k"), Nil));
  HrcNode_add_invar_property_expr(root, cell(op(LT, atom("x"), atom("y")), Nil));
  HrcNode_add_init_assign_expr(inst, cell(atom("v"), op(AND, atom("p"), atom("q"))));
  HrcNode_add_compassion_expr(inst, cell(atom("p"), atom("q")));
  parser_add_syntax_error(env, "<f&.duz>", 2, "<&'\"", "line one\nline <two> & more --");
  parser_add_syntax_error(env, nullptr, 5, nullptr, "plain");

  for (bool indent : {true, false}) {
    const std::string xml = dump(root, HRC_DUMP_FORMAT_XML, true, indent);
    ASSERT_TRUE(dump_ok) << err_text();
    if (!indent) {
      // One error message contains a line break, so in a document on a single line it has to be
      // written as a character reference. The check on the message below shows that it comes back
      // when parsed.
      EXPECT_EQ(xml.find('\n'), std::string::npos) << xml;
    }
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), (int)xml.size(), "hrc.xml", nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << xml;
    xmlNodePtr top = xmlDocGetRootElement(doc);
    EXPECT_STREQ(reinterpret_cast<const char*>(top->name), "DuzHRC");
    xmlNodePtr first = find(top, "Module");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(content(find(first, "name")), "a<b&c\"d");  // the root has no suffix
    // The type of the instance carries the suffix, in contrast to the root's name above. A reader
    // of the document needs it to match the name of the instance's module.
    EXPECT_EQ(content(find(find(first, "ModInstance"), "type")), "M_hrc");
    EXPECT_EQ(content(find(find(first, "Define"), "body")), "(x < y & z)");
    EXPECT_EQ(content(find(find(first, "Spec"), "name")), "");
    EXPECT_EQ(content(find(find(first, "Spec"), "proptype")), "INVAR");
    xmlNodePtr error = find(top, "Error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(content(find(error, "filename")), "<f&.duz>");
    EXPECT_EQ(content(find(error, "lineno")), "2");
    EXPECT_EQ(content(find(error, "token")), "<&'\"");
    EXPECT_EQ(content(find(error, "message")), "line one\nline <two> & more --");
    xmlFreeDoc(doc);

    // The define body in the raw text, blanks aside.
    std::string raw = xml;
    // The reference is 6 characters long and is replaced by one blank. The blank cannot form the
    // pattern again, so the loop ends.
    for (std::size_t at; (at = raw.find("&#032;")) != std::string::npos;) raw.replace(at, 6, " ");
    EXPECT_NE(raw.find("<body>(x &lt; y &amp; z)</body>"), std::string::npos) << raw;
    // The instance has no parameters, yet its list is there.
    EXPECT_NE(raw.find("<ActualParameters></ActualParameters>"), std::string::npos);
    // An empty list of formal parameters is left out altogether, unlike the list of actual
    // parameters, which is written even when empty.
    EXPECT_EQ(raw.find("<FormalParameters>"), std::string::npos);
  }
}

TEST_F(HrcDumpTest, DebugListingOfTheWalk) {
  HrcNode_ptr root = module("main");
  HrcNode_ptr a = instance(root, "a", "M");
  HrcNode_add_actual_parameter(a, cell(atom("x"), Nil));
  const std::string text = dump(root, HRC_DUMP_FORMAT_DEBUG);
  ASSERT_TRUE(dump_ok) << err_text();

  // Both modules share the same opening and closing marks. For main the instance lines go between
  // body and rest; M has no instances, so its two parts follow each other directly.
  std::vector<std::string> body;  // one module without content, indented
  body.push_back("    Begin End HDS_MOD_NAME");
  body.push_back("    Begin HDS_LIST_MOD_FORMAL_PARAMS");
  body.push_back("    End HDS_LIST_MOD_FORMAL_PARAMS");
  body.push_back("    Begin HDS_LIST_MOD_INSTANCES");
  std::vector<std::string> rest;
  rest.push_back("    End HDS_LIST_MOD_INSTANCES");
  for (int i = 0; i < 7; ++i) {
    rest.push_back("    Begin HDS_LIST_SYMBOLS");
    rest.push_back("    End HDS_LIST_SYMBOLS");
  }
  for (const char* list :
       {"HDS_LIST_ASSIGNS", "HDS_LIST_CONSTRAINTS", "HDS_LIST_FAIRNESS", "HDS_LIST_PREDS_MIRRORS", "HDS_LIST_SPECS"}) {
    rest.push_back(std::string("    Begin ") + list);
    rest.push_back(std::string("    End ") + list);
  }
  rest.push_back("End HDS_MOD");

  std::vector<std::string> expected = {"Begin HDS_HRC_TOP", "Begin HDS_LIST_MODS", "Begin HDS_MOD"};
  expected.insert(expected.end(), body.begin(), body.end());
  for (const char* l :
       {"        Begin HDS_MOD_INSTANCE", "        Begin End HDS_MOD_INSTANCE_VARNAME",
        "        Begin End HDS_MOD_INSTANCE_MODNAME", "        Begin HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
        "        Begin End HDS_MOD_INSTANCE_ACTUAL_PARAM", "        End HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
        "        End HDS_MOD_INSTANCE"}) {
    expected.push_back(l);
  }
  expected.insert(expected.end(), rest.begin(), rest.end());
  // The module of the instance comes after the end of main and at the same depth. Modules are
  // listed one after another, not nested as in the tree.
  expected.push_back("Begin HDS_MOD");
  expected.insert(expected.end(), body.begin(), body.end());
  expected.insert(expected.end(), rest.begin(), rest.end());
  for (const char* l : {"End HDS_LIST_MODS", "Begin HDS_COMPILER_INFO", "    Begin HDS_LIST_SYNTAX_ERRORS",
                        "    End HDS_LIST_SYNTAX_ERRORS", "End HDS_COMPILER_INFO", "End HDS_HRC_TOP"}) {
    expected.push_back(l);
  }
  EXPECT_EQ(lines(text), expected);
}

TEST_F(HrcDumpTest, DebugNamesEverySnippetTheWalkEmits) {
  HrcNode_ptr m = module("main");
  // The debug dumper accepts the urgent assignment that the model-language dumper and the base
  // dumper report as unexpected.
  HrcNode_add_urgent_assign_expr(m, cell(atom("x"), num(1)));
  HrcNode_add_urgent_expr(m, atom("u"));
  HrcNode_add_predicate(m, cell(atom("p"), Nil));
  HrcNode_add_mirror(m, cell(atom("q"), Nil));
  HrcNode_add_kltl_problem(m, cell(atom("k"), Nil));
  HrcNode_add_psynth_problem(m, cell(atom("s"), Nil));
  HrcNode_add_property_pattern_expr(m, cell(atom("t"), Nil));
  const std::string text = dump(m, HRC_DUMP_FORMAT_DEBUG);
  ASSERT_TRUE(dump_ok) << err_text();
  for (const char* name :
       {"Begin End HDS_ASSIGN_URGENT", "Begin End HDS_CONSTRAINT_URGENT", "Begin HDS_LIST_PREDS_MIRRORS",
        "Begin End HDS_PREDICATE", "Begin End HDS_MIRROR", "Begin End HDS_KLTL_PROBLEM", "Begin End HDS_PSYNTH_PROBLEM",
        "Begin End HDS_PROPERTY_PATTERN"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }

  // At level 1 and at a line start, a begin mark is indented once.
  TeldCapture dumped;
  HrcDumper_ptr d = HRC_DUMPER(HrcDumperDebug_create(env, dumped.give()));
  HrcSnippetInfo info{};
  info.stage = HRC_STAGE_BOTH;
  // With both stages in one call, Begin and End stand on one line. This is done at level 0, so the
  // line has no indentation and leaves the stream at a line start for the next mark.
  HrcDumper_dump_snippet(d, HDS_HRC_TOP, &info);
  HrcDumper_inc_indent(d);
  info.stage = HRC_STAGE_BEGIN;
  HrcDumper_dump_snippet(d, HDS_MOD, &info);
  // Snippet numbers 0 and 39 are reported, not written: protect returns false, and the captured
  // text still has only the two earlier lines.
  for (int bad : {0, 39}) {
    EXPECT_FALSE(protect([&] { HrcDumper_dump_snippet(d, static_cast<HrcDumperSnippet>(bad), &info); }));
    EXPECT_NE(err_text().find("Unexpected node " + std::to_string(bad)), std::string::npos);
  }
  EXPECT_EQ(dumped.text(), "Begin End HDS_HRC_TOP\n    Begin HDS_MOD\n");
  HrcDumper_destroy(d);
}

TEST_F(HrcDumpTest, TheBaseDumperIsAbstract) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The base dumper gets a temporary file, as nothing it writes is examined. Comments and headers
  // end the process with status 4, while snippets go through protect and return.
  HrcDumper_ptr d = HrcDumper_create(env, std::tmpfile());
  EXPECT_EXIT(HrcDumper_dump_comment(d, "c"), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(HrcDumper_dump_header(d, "h"), ::testing::ExitedWithCode(4), "reached invalid code");
  HrcSnippetInfo info{};
  info.stage = HRC_STAGE_BOTH;
  // It takes every snippet but the urgent assignment, writing nothing.
  for (int s = HDS_HRC_TOP; s <= HDS_PROPERTY_PATTERN; ++s) {
    if (s == HDS_ASSIGN_URGENT) continue;
    EXPECT_TRUE(protect([&] { HrcDumper_dump_snippet(d, static_cast<HrcDumperSnippet>(s), &info); })) << s;
  }
  // This is the one snippet left out of the loop above. It is reported as node 19, the same number
  // that the model-language dumper gives for it.
  EXPECT_FALSE(protect([&] { HrcDumper_dump_snippet(d, HDS_ASSIGN_URGENT, &info); }));
  EXPECT_NE(err_text().find("Unexpected node 19"), std::string::npos);
  HrcDumper_destroy(d);
}

}  // namespace
