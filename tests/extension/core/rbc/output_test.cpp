// Text forms of circuits: daVinci, GDL, s-expressions and model-language
// expressions.
#include "rbc_fixture.h"

using namespace rbctest;

namespace {

// Writes small circuits through each output routine into captured text and compares it with the
// expected string, character by character. Variables are made before any gate because the order of
// creation decides which operand is written first. The graph formats write a shared vertex once
// and refer to it by name afterwards, while the expression formats repeat it in full.
class OutputTest : public RbcTest {
 protected:
  // Variables in index order, so that operands are ordered by index.
  void SetUp() override {
    // The base class allocates m, which x needs in the loop below.
    RbcTest::SetUp();
    for (int i = 0; i < 10; i++) x(i);
  }
  std::string davinci(RbcEdge f) {
    return teld_written_text([&](std::FILE* file) { Rbc_OutputDaVinci(m, f, file); });
  }
  std::string gdl(RbcEdge f) {
    return teld_written_text([&](std::FILE* file) { Rbc_OutputGdl(m, f, file); });
  }
  std::string duz(RbcEdge f) {
    return teld_written_text([&](std::FILE* file) { Rbc_Output_print_in_duz_format(m, f, file); });
  }
};

// Leaves the list of children open; a full expected text ends with \"])) ]\" to close it, the root
// node and the outer list.
const std::string kRoot = "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ";
// Opens an edge without closing it: the node text that follows supplies the last two parentheses.
// Blue marks a plain edge, green and dashed a negated one.
std::string blue(int n) { return "l(\"e_" + std::to_string(n) + "\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"; }
std::string green(int n) {
  return "l(\"e_" + std::to_string(n) + "\",e(\"\",[a(\"EDGECOLOR\",\"green\"),a(\"EDGEPATTERN\",\"dashed\")],";
}
std::string box(const std::string& name) {
  // Of the four closing parentheses, two end this node and two end the edge opened by blue or
  // green, so a box has to follow one of those.
  return "l(\"" + name + "\",n(\"\",[a(\"OBJECT\",\"" + name +
         "\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],[]))))";
}

TEST_F(OutputTest, DaVinci) {
  EXPECT_EQ(davinci(x(3)), kRoot + blue(1) + box("x3") + "])) ]");
  const std::string and_node =
      "l(\"and_1\",n(\"\",[a(\"OBJECT\",\"AND\"),a(\"COLOR\",\"#EEEEFF\"),"
      "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],[";
  // Edges are numbered as they are written: 1 leads to the gate, 2 to x1 and 3, negated, to x2.
  EXPECT_EQ(davinci(AND(x(1), NOT(x(2)))),
            kRoot + blue(1) + and_node + blue(2) + box("x1") + "," + green(3) + box("x2") + "]))))" + "])) ]");
  // A shared vertex is written once and referred to by name.
  const std::string shared = davinci(IFF(AND(x(1), x(2)), OR(x(1), x(3))));
  EXPECT_NE(shared.find("r(\"x1\")))"), std::string::npos);
  // The second search starts one character past the first hit, so finding nothing proves that x1
  // is defined only once.
  EXPECT_EQ(shared.find("OBJECT\",\"x1\"", shared.find("OBJECT\",\"x1\"") + 1), std::string::npos);
}

TEST_F(OutputTest, Gdl) {
  // The top AND's first child is a gate, its second a variable.
  RbcEdge inner = AND(x(1), x(2));
  // x12 is not among the variables made in SetUp, so it is newer than the gate and becomes the
  // right operand. In the last s-expression test x3 is older than the gate and comes first.
  RbcEdge f = AND(inner, x(12));
  ASSERT_EQ(rbc_vertex(f)->left, inner);
  EXPECT_EQ(gdl(f),
            "graph: {\n"
            "    node: { title: \"and_1\" }\n"
            "edge: { sourcename: \"and_1\" targetname: \"and_2\" }\n"
            "    node: { title: \"and_2\" }\n"
            "edge: { sourcename: \"and_2\" targetname: \"x1\" }\n"
            "    node: { title: \"x1\" }\n"
            "edge: { sourcename: \"and_2\" targetname: \"x2\" }\n"
            "    node: { title: \"x2\" }\n"
            "edge: { sourcename: \"and_1\" targetname: \"x12\" }\n"
            "    node: { title: \"x12\" }\n"
            "}");
  const std::string shared = gdl(IFF(AND(x(1), x(2)), AND(x(1), x(3))));
  EXPECT_NE(shared.find("edge: { sourcename: \"and_5\" targetname: \"x1\" }"), std::string::npos);
  EXPECT_EQ(shared.find("title: \"x1\"", shared.find("title: \"x1\"") + 1), std::string::npos);
}

TEST_F(OutputTest, SexprAndModelLanguage) {
  struct Case {
    RbcEdge f;
    const char* sexpr;
    const char* duz;
  };
  // Spacing is part of the comparison, such as the missing blank after <-> and the blanks around
  // TRUE. The false constant is written as the negation of true.
  const Case cases[] = {
      {AND(x(1), NOT(x(2))), "(AND X1 (NOT X2))", "(X1 & (!X2))"},
      {IFF(x(1), x(2)), "(IFF X1 X2)", "(X1 <->X2)"},
      {ITE(x(1), x(2), x(3)), "(ITE X1 X2 X3)", "(X1 ? X2 : X3)"},
      {NOT(ITE(x(1), x(2), x(3))), "(NOT (ITE X1 X2 X3))", "(!(X1 ? X2 : X3))"},
      {Rbc_GetZero(m), "(NOT TRUE)", "(! TRUE )"},
      {Rbc_GetOne(m), "TRUE", " TRUE "},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(sexpr(k.f), k.sexpr);
    EXPECT_EQ(duz(k.f), k.duz);
  }
  // Shared sub-circuits are written at every occurrence.
  EXPECT_EQ(sexpr(IFF(AND(x(1), x(2)), AND(AND(x(1), x(2)), x(3)))), "(IFF (AND X1 X2) (AND X3 (AND X1 X2)))");
}

}  // namespace
