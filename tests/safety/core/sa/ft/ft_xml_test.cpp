// The fault-tree XML file: its lines, escaping, probabilities, file names,
// exclusive creation, write errors, and random trees read back with libxml2
// and checked by xmllint.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/ft/ftOutput.h"
#include "safety/core/sa/ft/ft_fixture.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

// The path goes through a shell inside single quotes, so it must hold no single quote itself. The
// parser's messages are discarded, and the answer is the exit status alone: a machine where
// xmllint cannot be run gives false, just as a malformed file does.
bool xmllint_accepts(const std::string& path) {
  const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

std::string attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "<none>";
  std::string text(reinterpret_cast<const char*>(value));
  // xmlGetProp returns a copy that the caller owns, so it is released once its text is in the
  // string.
  xmlFree(value);
  return text;
}

// The indentation and line breaks of the file come back from libxml2 as text nodes between the
// elements. Skipping them makes the size and the indexes of the result match the child list of a
// fault-tree node.
std::vector<xmlNodePtr> elements(xmlNodePtr node) {
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

std::string probability_text(double prob) {
  // The exact comparison is meant: -1.0 is a marker for a node without a probability, not a
  // computed number. Other values keep two decimals in exponent form, so 0.000123 gives 1.23e-04.
  if (prob == -1.0) return "NA";
  char text[64];
  std::snprintf(text, sizeof(text), "%.2e", prob);
  return text;
}

// The element read back describes the node and its whole subtree.
void expect_same_tree(xmlNodePtr element, FaultTree_ptr node, bool with_prob, const std::string& where) {
  const std::string kind = reinterpret_cast<const char*>(element->name);
  EXPECT_EQ(attribute(element, "name"), ft_get_name(node)) << where;
  EXPECT_EQ(attribute(element, "description"), ft_get_desc(node)) << where;
  // Without probabilities the attribute has to be missing altogether; NA is expected just when
  // they are asked for and the node has none.
  EXPECT_EQ(attribute(element, "probability"), with_prob ? probability_text(ft_get_prob(node)) : "<none>") << where;
  const std::vector<xmlNodePtr> kids = elements(element);
  // An event ends the recursion here, before the type and page checks, since those attributes are
  // written for gates alone.
  if (ft_get_type(node) == FT_TYPE_BASIC) {
    EXPECT_EQ(kind, "event") << where;
    EXPECT_TRUE(kids.empty()) << where;
    return;
  }
  EXPECT_EQ(kind, "gate") << where;
  EXPECT_EQ(attribute(element, "type"), ft_type2string(ft_get_env(node), ft_get_type(node))) << where;
  EXPECT_EQ(attribute(element, "page"), ft_get_page(node) == FT_PAGE_OWN ? "On" : "Off") << where;
  // The fatal check guards the loop below, which indexes both lists with one counter. It leaves
  // just this call: the callers further up go on with the siblings, and `where` tells which branch
  // failed.
  ASSERT_EQ(static_cast<int>(kids.size()), ft_list_get_size(ft_get_children(node))) << where;
  for (size_t i = 0; i < kids.size(); ++i)
    expect_same_tree(kids[i], ft_list_get(ft_get_children(node), i), with_prob, where + "/" + std::to_string(i));
}

}  // namespace

TEST_F(FtTest, XmlOfASingleEvent) {
  TeldTempDir dir("ft_xml");
  FaultTree_ptr e = own(leaf("E1", "x & y"));
  // With a null file name the path is the prefix followed by ft.xml, so the slash has to be part
  // of the prefix.
  ASSERT_EQ(fault_tree2xml((dir.str() + "/").c_str(), e, false, nullptr), 0);
  EXPECT_EQ(teld_read_file(dir.file("ft.xml")),
            "<fault-tree>\n"
            "    <event name=\"E1\" description=\"x &amp; y\"/>\n"
            "</fault-tree>\n");
}

TEST_F(FtTest, XmlOfGatesWithEscapesAndProbabilities) {
  TeldTempDir dir("ft_xml");
  FaultTree_ptr a = leaf("A");
  ft_set_prob(a, 0.000123);
  FaultTree_ptr b = leaf("B");
  // The tab must come out as the reference &#9;, because an XML parser turns a literal tab inside
  // an attribute value into a space and the description would not read back unchanged.
  FaultTree_ptr inner = gate(FT_TYPE_PAND, "P", {a, b}, "in\tner");
  ft_set_page(inner, FT_PAGE_OWN);
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "TOP", {inner, leaf("C")}, "a<b & \"c\""));
  ft_set_prob(top, 0.0015);

  const std::string with = dir.file("with.xml");
  // An explicit file name is used as it stands and the prefix plays no part; the file appears at
  // `with`, not below "ignored/".
  ASSERT_EQ(fault_tree2xml("ignored/", top, true, with.c_str()), 0);
  EXPECT_EQ(teld_read_file(with),
            "<fault-tree>\n"
            "    <gate type=\"OR\" name=\"TOP\" description=\"a&lt;b &amp; &quot;c&quot;\" probability=\"1.50e-03\" "
            "page=\"Off\">\n"
            "      <gate type=\"PAND\" name=\"P\" description=\"in&#9;ner\" probability=\"NA\" page=\"On\">\n"
            "        <event name=\"A\" description=\"A\" probability=\"1.23e-04\"/>\n"
            "        <event name=\"B\" description=\"B\" probability=\"NA\"/>\n"
            "      </gate>\n"
            "      <event name=\"C\" description=\"C\" probability=\"NA\"/>\n"
            "    </gate>\n"
            "</fault-tree>\n");
  const std::string without = dir.file("without.xml");
  ASSERT_EQ(fault_tree2xml("", top, false, without.c_str()), 0);
  EXPECT_EQ(teld_read_file(without).find("probability"), std::string::npos);

  // The prefix is followed immediately by the file name.
  ASSERT_EQ(fault_tree2xml((dir.str() + "/run1_").c_str(), top, false, nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("run1_ft.xml")));

  // A negative level writes no indentation.
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { ft_element2xml(f, own(leaf("Z")), -1, false); }),
            "<event name=\"Z\" description=\"Z\"/>\n");
}

// Bytes XML cannot carry (control bytes other than tab and line breaks,
// broken UTF-8) are replaced; the file stays well formed.
TEST_F(FtTest, XmlReplacesBytesXmlCannotCarry) {
  TeldTempDir dir("ft_xml");
  // Each bad byte becomes one question mark. \xc3 opens a two-byte sequence but \xe9 cannot
  // continue it, so both are replaced singly, while the closing \xc3\xa9 is valid and stays. \x7f
  // is allowed in XML and stays too.
  const std::string name = std::string("a\x01") + "b\x1f" + "\x7f" + "c\xff" + "\xc3" + "\xe9t\xc3\xa9";
  // The first three groups have the shape of UTF-8 but stand for code points XML excludes: a
  // surrogate, U+FFFF, and one above U+10FFFF. They turn into three, three and four question
  // marks; the arrow is kept and the last three bytes become character references.
  const std::string desc = std::string("\xed\xa0\x80|\xef\xbf\xbf|\xf4\x90\x80\x80|\xe2\x86\x92|\t\n\r");
  FaultTree_ptr top = own(gate(FT_TYPE_AND, name, {leaf("e\x02")}, desc));
  const std::string path = dir.file("ft.xml");
  ASSERT_EQ(fault_tree2xml(nullptr, top, false, path.c_str()), 0);
  const std::string text = teld_read_file(path);
  EXPECT_NE(text.find("name=\"a?b?\x7f"
                      "c???t\xc3\xa9\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("description=\"???|???|????|\xe2\x86\x92|&#9;&#10;&#13;\""), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"e?\""), std::string::npos);
  EXPECT_TRUE(xmllint_accepts(path));
}

// Files are created, never written over and never through a symbolic link,
// unless the caller asks to replace them.
TEST_F(FtTest, XmlRefusesExistingFilesAndLinks) {
  TeldTempDir dir("ft_xml");
  FaultTree_ptr e = own(leaf("E"));
  const std::string existing = dir.file("ft.xml");
  {
    std::FILE* f = std::fopen(existing.c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
  }
  EXPECT_EQ(fault_tree2xml((dir.str() + "/").c_str(), e, false, nullptr), -1);
  EXPECT_EQ(teld_read_file(existing), "keep");

  const std::string target = dir.file("target");
  {
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fputs("target", f);
    std::fclose(f);
  }
  const std::string link = dir.file("link.xml");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string dangling = dir.file("dangling.xml");
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
  // Asking to replace does not lift the refusal of links: both values must fail, with the link's
  // target unchanged and the missing target of the dangling link not created.
  for (bool replace : {false, true}) {
    EXPECT_EQ(fault_tree2xml(nullptr, e, false, link.c_str(), replace), -1);
    EXPECT_EQ(fault_tree2xml(nullptr, e, false, dangling.c_str(), replace), -1);
  }
  EXPECT_EQ(teld_read_file(target), "target");
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));

  EXPECT_EQ(fault_tree2xml(nullptr, e, false, existing.c_str(), true), 0);
  // 13 is the length of the opening tag with its line break, enough to show that the old "keep" is
  // gone.
  EXPECT_EQ(teld_read_file(existing).substr(0, 13), "<fault-tree>\n");
  EXPECT_EQ(fault_tree2xml(nullptr, e, false, dir.file("no/such/dir.xml").c_str()), -1);
}

TEST_F(FtTest, XmlWriteAndCloseErrorsAreFailures) {
  FaultTree_ptr e = own(leaf("E"));
  // The device is full: the bytes fail when the close flushes them.
  if (std::filesystem::exists("/dev/full")) {
    // The device already exists, so replacement has to be requested; otherwise the call would fail
    // for that reason and not for the write error.
    EXPECT_EQ(fault_tree2xml(nullptr, e, false, "/dev/full", true), -1);
  }
  // A file-size limit stops the writing of a regular file part way.
  TeldTempDir dir("ft_xml");
  FaultTree_ptr big = own(gate(FT_TYPE_OR, "G", {}));
  // Two hundred events make the output far longer than the 100 bytes allowed below, so the limit
  // is hit while the tree is being written.
  for (int i = 0; i < 200; ++i) ft_add_child(big, leaf(ft_num("event", i)));
  const std::string path = dir.file("limited.xml");
  // The limit is set in the child process of the exit test and so does not affect later tests. The
  // child turns the expected -1 into exit code 0 and other results into 1.
  EXPECT_EXIT(
      {
        ft_limit_file_size(100);
        std::_Exit(fault_tree2xml(nullptr, big, false, path.c_str()) == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FtTest, XmlInvalidNodesAndOverlongNames) {
  TeldTempDir dir("ft_xml");
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "G", {leaf("a"), leaf("b")}));
  const std::string path = dir.file("bad.xml");
  for (std::uint32_t type : {0u, 6u, 200u}) {
    // The type is changed in the parent, before the exit test starts its child, so the child sees
    // the broken node and the parent lives on to try the next value.
    ft_set_type(ft_list_get(ft_get_children(top), 1), type);
    EXPECT_EXIT(fault_tree2xml(nullptr, top, false, path.c_str()), testing::ExitedWithCode(4), "reached invalid code");
    EXPECT_FALSE(std::filesystem::exists(path));  // refused before the file is made
  }
  // With the valid type back, the two failures below can come from the length of the name alone.
  ft_set_type(ft_list_get(ft_get_children(top), 1), FT_TYPE_BASIC);
  // 1020 characters and the six of ft.xml make a path of 1026. The explicit name below is refused
  // at 1024 characters, so both ways of naming the file are checked for length.
  const std::string prefix(1020, 'p');
  EXPECT_EXIT(fault_tree2xml(prefix.c_str(), top, false, nullptr), testing::ExitedWithCode(5),
              "String buffer overflow");
  EXPECT_EXIT(fault_tree2xml(nullptr, top, false, std::string(1024, 'q').c_str()), testing::ExitedWithCode(5),
              "String buffer overflow");
}

// Random trees, written with and without probabilities, read back with
// libxml2 give the same tree, and xmllint accepts every file.
// All of them in one document read back tree by tree, in order.
TEST_F(FtTest, XmlOfRandomTreesReadsBack) {
  TeldTempDir dir("ft_xml");
  std::vector<FaultTree_ptr> all;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FT_XML_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) {
    FtRandomTree t = ft_random_tree(env, seed);
    own_random(t);
    // The roots are used again after the loop, when all trees are written into one document and
    // compared by index.
    all.push_back(t.root);
    for (bool with_prob : {false, true}) {
      // The two variants of a seed need different names, because a second write to the same path
      // would be refused without the replace argument.
      const std::string path = dir.file(ft_num("tree", seed) + (with_prob ? "p" : "") + ".xml");
      ASSERT_EQ(fault_tree2xml(nullptr, t.root, with_prob, path.c_str()), 0);
      EXPECT_TRUE(xmllint_accepts(path)) << path;
      xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
      ASSERT_NE(doc, nullptr) << path;
      xmlNodePtr root = xmlDocGetRootElement(doc);
      EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "fault-tree");
      const std::vector<xmlNodePtr> top = elements(root);
      EXPECT_EQ(top.size(), 1u);
      // A plain condition is used here rather than a fatal check, so that a wrong count still
      // reaches xmlFreeDoc. The nodes in `top` belong to the document and must not be used after
      // it is freed.
      if (top.size() == 1) expect_same_tree(top[0], t.root, with_prob, "seed " + std::to_string(seed));
      xmlFreeDoc(doc);
    }
  }
  const std::string path = dir.file("all.xml");
  ASSERT_EQ(fault_trees2xml(all, false, path.c_str()), 0);
  EXPECT_TRUE(xmllint_accepts(path)) << path;
  EXPECT_EQ(fault_trees2xml(all, false, path.c_str()), -1);  // an existing file is kept
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << path;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "fault-trees");
  const std::vector<xmlNodePtr> trees = elements(root);
  ASSERT_EQ(trees.size(), all.size());
  for (size_t i = 0; i < trees.size(); ++i) {
    EXPECT_STREQ(reinterpret_cast<const char*>(trees[i]->name), "fault-tree");
    const std::vector<xmlNodePtr> top = elements(trees[i]);
    ASSERT_EQ(top.size(), 1u);
    // Matching by position also checks the order: tree i of the document has to be the i-th root
    // collected above. Probabilities were left out of this file, hence the false.
    expect_same_tree(top[0], all[i], false, "tree " + std::to_string(i));
  }
  xmlFreeDoc(doc);
}
