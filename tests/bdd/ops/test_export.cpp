// Export formats: dot, daVinci, DDcal, factored forms and BLIF, with the
// escaping of names and leaf labels.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/ops/leafFixture.h"
#include "teld_test_capture.h"

using namespace leaftest;

namespace {

class ExportTest : public LeafTest {
 protected:
  void SetUp() override {
    LeafTest::SetUp();
    for (int i = 0; i < 4; i++) v.push_back(Bdx_bddIthVar(dd, i));
  }
  // What a writer puts on a fresh stream, and its result.
  std::string dump(const std::function<int(std::FILE*)>& writer, int* result = nullptr) {
    return teld_written_text([&](std::FILE* fp) {
      int r = writer(fp);
      if (result != nullptr) *result = r;
    });
  }
  static std::string id(DiagramNode* n) {
    std::ostringstream os;
    os << std::hex << reinterpret_cast<std::uintptr_t>(Bdx_Regular(n)) / sizeof(DiagramNode);
    return os.str();
  }
  // Every line closes the strings it opens: an unescaped quote count is even.
  static void expectBalancedQuotes(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      int quotes = 0;
      for (std::size_t i = 0; i < line.size(); i++) {
        if (line[i] == '\\') {
          i++;
        } else if (line[i] == '"') {
          quotes++;
        }
      }
      EXPECT_EQ(quotes % 2, 0) << line;
    }
  }
  std::vector<DiagramNode*> v;
};

TEST_F(ExportTest, FactoredForms) {
  DiagramNode* one = Bdx_ReadTrue(dd);
  DiagramNode* andF = keep(Bdx_bddAnd(dd, v[0], v[1]));
  DiagramNode* orF = keep(Bdx_bddOr(dd, v[0], v[1]));
  DiagramNode* roots[] = {one, Bdx_ReadLogicFalse(dd), Bdx_ReadFalse(dd), andF, Bdx_Not(andF), orF};
  int ok = 0;
  EXPECT_EQ(dump([&](std::FILE* fp) { return Bdx_DumpFactoredForm(dd, 6, roots, nullptr, nullptr, fp); }, &ok),
            "f0 = CONST1\nf1 = CONST0\nf2 = CONST0\nf3 = x0 * (x1)\nf4 = !(x0 * (x1))\nf5 = x0 + (x1)");
  EXPECT_EQ(ok, 1);
  // Names with blanks, quotes and line ends stay one token.
  const char* inames[] = {"a b", "c\"d\n", "e", "f"};
  const char* onames[] = {"out put"};
  EXPECT_EQ(dump([&](std::FILE* fp) { return Bdx_DumpFactoredForm(dd, 1, &andF, inames, onames, fp); }),
            "out\\20put = a\\20b * (c\\22d\\0a)");
  // A leaf that is no truth value has no factored form.
  DiagramNode* seven = num(7);
  EXPECT_EQ(Bdx_DumpFactoredForm(dd, 1, &seven, nullptr, nullptr, errFile), 0);
}

TEST_F(ExportTest, BlifNetwork) {
  DiagramNode* andF = keep(Bdx_bddAnd(dd, v[0], v[1]));
  DiagramNode* one = Bdx_ReadTrue(dd);
  const char* inames[] = {"a b", "c#", nullptr, nullptr};
  const char* onames[] = {"y"};
  std::string x1 = id(Bdx_Regular(andF)->T);
  EXPECT_EQ(dump([&](std::FILE* fp) { return Bdx_DumpBlif(dd, 1, &andF, inames, onames, "my model", fp); }),
            ".model my\\20model\n.inputs a\\20b c\\23\n.outputs y\n.names " + id(one) + "\n1\n.names c\\23 " + id(one) +
                " " + id(one) + " " + x1 + "\n11- 1\n0-0 1\n.names a\\20b " + x1 + " " + id(one) + " " + id(andF) +
                "\n11- 1\n0-0 1\n.names " + id(andF) + " y\n1 1\n.end\n");
  // A constant root: the constant-1 table and an inverting buffer.
  DiagramNode* zero = Bdx_ReadLogicFalse(dd);
  EXPECT_EQ(dump([&](std::FILE* fp) { return Bdx_DumpBlif(dd, 1, &zero, nullptr, nullptr, nullptr, fp); }),
            ".model DD\n.inputs\n.outputs f0\n.names " + id(one) + "\n1\n.names " + id(one) + " f0\n0 1\n.end\n");
  // Null input names fall back to the index; other leaves are refused.
  DiagramNode* x2 = v[2];
  EXPECT_EQ(dump([&](std::FILE* fp) { return Bdx_DumpBlifBody(dd, 1, &x2, inames, nullptr, fp); }),
            ".names " + id(one) + "\n1\n.names 2 " + id(one) + " " + id(one) + " " + id(x2) +
                "\n11- 1\n0-0 1\n.names " + id(x2) + " f0\n1 1\n");
  DiagramNode* add = node(0, num(1), num(2));
  EXPECT_EQ(Bdx_DumpBlifBody(dd, 1, &add, nullptr, nullptr, errFile), 0);
}

TEST_F(ExportTest, DotGraph) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, v[0], Bdx_Not(v[2])));
  DiagramNode* g = keep(Bdx_bddOr(dd, v[2], v[3]));
  DiagramNode* roots[] = {Bdx_NotCond(f, !Bdx_IsComplement(f)), g};  // a complemented root, then a regular one
  const char* inames[] = {"in \"0\"", "unused", nullptr, "x\\3"};
  const char* onames[] = {"first\nroot", "second"};
  int ok = 0;
  std::string text = dump([&](std::FILE* fp) { return Bdx_DumpDot(dd, 2, roots, inames, onames, fp); }, &ok);
  EXPECT_EQ(ok, 1);
  expectBalancedQuotes(text);
  EXPECT_EQ(text.rfind("digraph \"DD\" {\nsize = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n", 0), 0u);
  // The input column skips the variable outside the support and falls back
  // to the index for a null name.
  EXPECT_NE(text.find("\" in \\\"0\\\" \" -> \" 2 \" -> \" x\\\\3 \" -> \"CONST NODES\"; \n}\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"  first\\nroot  \" -> \"  second  \"; }\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"  first\\nroot  \" -> \""), std::string::npos);
  EXPECT_NE(text.find("\" [style = dotted];\n\"  second  \" -> \""), std::string::npos) << text;
  EXPECT_NE(text.find("\" [style = solid];\n\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"CONST NODES\";\n{ node [shape = box]; "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  // One rank group per support level, each node once.
  EXPECT_EQ(text.find("unused"), std::string::npos);
  EXPECT_NE(text.find("{ rank = same; \" 2 \";\n"), std::string::npos);
}

TEST_F(ExportTest, DotLeafLabelsAreEscaped) {
  DiagramNode* f = node(0, leaf(env.pool.text("say \"hi\"\nbye")), num(2));
  std::string text = dump([&](std::FILE* fp) { return Bdx_DumpDot(dd, 1, &f, nullptr, nullptr, fp); });
  expectBalancedQuotes(text);
  EXPECT_NE(text.find("[label = \"say \\\"hi\\\"\\nbye\"];\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[label = \"2\"];\n"), std::string::npos);
  // The undefined leaf of a partial ADD is no expression for the printer.
  DiagramNode* partial = keep(Bdx_addIfThen(dd, x[1], num(2)));
  text = dump([&](std::FILE* fp) { return Bdx_DumpDot(dd, 1, &partial, nullptr, nullptr, fp); });
  EXPECT_NE(text.find("[label = \"undefined\"];\n"), std::string::npos) << text;
  // A dump of one leaf: mask 0, identifier 0.
  DiagramNode* seven = num(7);
  std::string leafOnly = dump([&](std::FILE* fp) { return Bdx_DumpDot(dd, 1, &seven, nullptr, nullptr, fp); });
  EXPECT_NE(leafOnly.find("\"F0\"; }\n"), std::string::npos);
  EXPECT_NE(leafOnly.find("\"F0\" -> \"0\" [style = solid];\n"), std::string::npos) << leafOnly;
  EXPECT_NE(leafOnly.find("\"0\" [label = \"7\"];\n"), std::string::npos);
}

TEST_F(ExportTest, DaVinciSharesNodes) {
  DiagramNode* shared = node(1, leaf(env.pool.text("a\"b")), num(2));
  DiagramNode* f = node(0, shared, num(3));
  DiagramNode* roots[] = {f, shared};
  const char* inames[] = {"p\\q", "r s"};
  const char* onames[] = {"o\"1", "o2"};
  int ok = 0;
  std::string text = dump([&](std::FILE* fp) { return Bdx_DumpDaVinci(dd, 2, roots, inames, onames, fp); }, &ok);
  EXPECT_EQ(ok, 1);
  expectBalancedQuotes(text);
  EXPECT_EQ(
      text.rfind("[l(\"o\\\"1\",n(\"root\",[a(\"OBJECT\",\"o\\\"1\")],[e(\"edge\",[a(\"EDGECOLOR\",\"blue\"),", 0), 0u)
      << text;
  EXPECT_NE(text.find("[a(\"OBJECT\",\"p\\\\q\"),a(\"_GO\",\"ellipse\")]"), std::string::npos) << text;
  EXPECT_NE(text.find("n(\"constant\",[a(\"OBJECT\",\"a\\\"b\")],[]))"), std::string::npos) << text;
  // The second root only refers to the node written under the first.
  EXPECT_NE(text.find("[a(\"EDGECOLOR\",\"blue\"),a(\"_DIR\",\"none\")],r(\""), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "]\n");
}

TEST_F(ExportTest, DDcalScript) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, v[0], v[2]));
  std::string text = dump([&](std::FILE* fp) { return Bdx_DumpDDcal(dd, 1, &f, nullptr, nullptr, fp); });
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Every level keeps its separator, in or out of the support.
  ASSERT_EQ(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "v0 *  * v2 * ");
  EXPECT_EQ(lines[1].substr(lines[1].find('=')), "= TRUE");
  EXPECT_NE(lines[2].find(" = v2 * n"), std::string::npos);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 1), "'");
  EXPECT_EQ(lines[4].rfind("f0 = n", 0), 0u);
  EXPECT_EQ(lines[5], "[f0]");
  const char* inames[] = {"a*b", nullptr, "c'", nullptr};
  const char* onames[] = {"o[1]"};
  text = dump([&](std::FILE* fp) { return Bdx_DumpDDcal(dd, 1, &f, inames, onames, fp); });
  EXPECT_EQ(text.rfind("a\\2ab *  * c\\27 * \n", 0), 0u) << text;
  EXPECT_NE(text.find("\no[1] = n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 7), "[o[1]]\n");
  // Only truth-value leaves can be written.
  DiagramNode* add = node(0, num(1), num(2));
  EXPECT_EQ(Bdx_DumpDDcal(dd, 1, &add, nullptr, nullptr, errFile), 0);
}

// A stream that refuses writes makes every writer fail.
TEST_F(ExportTest, FailedWritesFailTheDump) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, v[0], v[1]));
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(Bdx_DumpDot(dd, 1, &f, nullptr, nullptr, readOnly), 0);
  EXPECT_EQ(Bdx_DumpDaVinci(dd, 1, &f, nullptr, nullptr, readOnly), 0);
  EXPECT_EQ(Bdx_DumpDDcal(dd, 1, &f, nullptr, nullptr, readOnly), 0);
  EXPECT_EQ(Bdx_DumpFactoredForm(dd, 1, &f, nullptr, nullptr, readOnly), 0);
  EXPECT_EQ(Bdx_DumpBlif(dd, 1, &f, nullptr, nullptr, nullptr, readOnly), 0);
  EXPECT_EQ(Bdx_DumpBlifBody(dd, 1, &f, nullptr, nullptr, readOnly), 0);
  std::fclose(readOnly);
}

}  // namespace
