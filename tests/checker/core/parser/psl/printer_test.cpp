// The PSL printer, reached through the environment's formula printers.
#include "psl_fixture.h"

namespace {

// Trees made by the parser are printed with pr and compared as text, so a failure here can come
// from either side. One test also parses the printed text again, and another builds a node by hand
// to reach the printer's error path.
class PslPrinterTest : public PslTest {};

TEST_F(PslPrinterTest, PropertiesPrintInPslSyntax) {
  struct Case {
    const char* text;
    // The output is normalised, not an echo of the input: {{a}} loses its extra braces, operators
    // gain parentheses, and the set {1, 2} prints as {2, 1} because the tree holds its last
    // element first.
    const char* printed;
  } cases[] = {
      {"always p;", "always (p)"},
      {"always {a};", "always {a}"},
      {"never {a ; b};", "never {{a}; {b}}"},
      {"eventually! (a & b);", "eventually! ((a & b))"},
      {"X! [3] (p);", "X! [3] (p)"},
      {"X p;", "X(p)"},
      {"next_a [1:3] (p);", "next_a [1:3] (p)"},
      {"next! p;", "next! (p)"},
      {"next_event (b) (p);", "next_event (b) (p)"},
      {"next_event! (b) [2] (p);", "next_event! (b) [2] (p)"},
      {"next_event_e (b) [1:2] (p);", "next_event_e (b) [1:2] (p)"},
      {"{a ; b} |-> {c}!;", "({{a}; {b}} |-> {c}!)"},
      {"{a} |=> {c};", "({a} |=> {c})"},
      {"sequence {{a}};", "{a}"},
      {"sequence {{a} : {b}};", "{{a} : {b}}"},
      {"sequence {{a} | {b}};", "{{a} | {b}}"},
      {"sequence {{a} && {b}};", "{{a} && {b}}"},
      {"sequence {a[*2]};", "{{a}[*2]}"},
      {"sequence {[*]};", "{[*]}"},
      {"sequence {b[->1:2]};", "{b[->1:2]}"},
      {"forall i in boolean : p;", "( forall i in boolean : p )"},
      {"forany i in {1, 2} : a[i];", "( forany i in {2, 1} : a[i] )"},
      {"forall i [0:1] in {x} : p;", "( forall i [0:1] in {x} : p )"},
      {"a until! b;", "(a until! b)"},
      {"a before_ b;", "(a before_ b)"},
      {"[a W b];", "(a W b)"},
      {"a abort b;", "(a abort b)"},
      {"a or b;", "(a or b)"},
      {"a ^ b;", "(a ^ b)"},
      {"c ? x : y;", "c ? x : y"},
      {"select(w, 3, 0) = v;", "select(w, 3, 0) = v"},
      {"within! ({a}, b) {c};", "within! ({a}, b) {c}"},
      {"whilenot (b) {c};", "whilenot (b) {c}"},
      // Core parts print in infix, PSL parts inside them come back here.
      {"a & always b;", "(a & always (b))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pr(parse(c.text)), c.printed) << c.text;
  }
}

// A name's numeric parts print as digits after a dot; reading them back
// must not take "1.1" for a real.
TEST_F(PslPrinterTest, NumericNamePartsReadBackAsPrinted) {
  node_ptr dotted = parse("a.1.1;");
  EXPECT_EQ(sx(dotted), "(DOT (DOT a 1) 1)");
  // Compares node pointers, not text: reading "a.1.1" back has to yield the very same node.
  EXPECT_EQ(parse(pr(dotted) + ";"), dotted);
  // The counterpart: with no name in front, 1.5 must not be split into a DOT of two numbers.
  EXPECT_EQ(sx(parse("x = 1.5;")).find("DOT"), std::string::npos);
}

TEST_F(PslPrinterTest, KindsWithoutAFormAreInternalErrors) {
  // In parsed trees the star sits below a REPEAT node. Standing alone it has no printed form, so
  // it is built directly.
  node_ptr star = op(PSL_REPEAT_STAR, atom("a"));
  // The printed text is ignored; reports tells whether the call raised an error, and the message
  // is then looked up in the captured stream.
  EXPECT_TRUE(reports([&] { pr(star); }));
  EXPECT_NE(error_text().find("printer_psl_print_node: not supported type"), std::string::npos);
}

}  // namespace
