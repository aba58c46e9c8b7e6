// The infix, indented infix and s-expression printers and the master
// printer's destinations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/node/MasterPrinter_private.h"
#include "node_env_fixture.h"

namespace {

// Adds nothing to NodeEnvTest; it only gives these tests a suite name of their own.
class PrinterTest : public NodeEnvTest {};

// Texts are compared to the character, so leading and trailing blanks count. An operand at the
// same level as its parent is parenthesised on either side, as in (a + b) + c, while one that
// binds tighter is not, as in a + b * c. A Nil operand of AND drops out, and two of them leave
// TRUE. A CASE whose last branch is a FAILURE node prints no TRUE line.
TEST_F(PrinterTest, InfixFormsAndParentheses) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), p = atom("p");
  // The parent decides how a range looks: OP_GLOBAL and BOUNDED_U print this one as [0,5], while
  // EBU prints its range as 1..2 and EQDEF as 1 .. 4.
  node_ptr range05 = op(TWODOTS, num(0), num(5));
  struct Case {
    node_ptr node;
    const char* text;
  } cases[] = {
      {op(AND, a, b), "(a & b)"},
      {op(NOT, op(AND, a, b)), "!(a & b)"},
      {op(PLUS, op(PLUS, a, b), c), "(a + b) + c"},
      {op(PLUS, a, op(PLUS, b, c)), "a + (b + c)"},
      {op(TIMES, op(PLUS, a, b), c), "(a + b) * c"},
      {op(PLUS, a, op(TIMES, b, c)), "a + b * c"},
      {op(NOT, op(NOT, a)), "!(!a)"},
      {op(MINUS, a), "-a"},
      {op(UMINUS, op(UMINUS, a)), "-(-a)"},
      {op(OP_GLOBAL, p, range05), " G [0,5] p"},
      {op(OP_GLOBAL, p), " G p"},
      {op(AG, op(EF, p)), "AG (EF p)"},
      {op(SIGNED_WORD, num(8)), "signed word[8]"},
      {op(UNSIGNED_WORD, num(8)), "word[8]"},
      {op(AND, Nil, b), "b"},
      {op(AND, a, Nil), "a"},
      {op(AND, Nil, Nil), "TRUE"},
      {op(OR, a, op(IMPLIES, b, c)), "(a | (b -> c))"},
      {op(EQUAL, op(PLUS, a, b), num(-3)), "a + b = -3"},
      {op(EQDEF, a, op(TWODOTS, num(1), num(4))), "a := 1 .. 4"},
      {op(UNTIL, a, b), "(a U b)"},
      {op(EU, a, b), "E [ a U b ] "},
      {op(EBU, op(COLON, a, b), op(TWODOTS, num(1), num(2))), "E [ a BU 1..2 b ] "},
      {op(MAXU, a, b), "MAX [ a , b ] "},
      {op(EBF, p, op(TWODOTS, num(1), num(3))), "EBF 1..3 p"},
      {op(BOUNDED_U, op(COLON, a, b), range05), "((a) U [0,5] (b))"},
      {op(DOT, Nil, a), "a"},
      {op(DOT, op(DOT, a, b), c), "a.b.c"},
      {op(ARRAY, a, num(2)), "a[2]"},
      {op(BIT, a, NODE_FROM_INT(3)), "a.3"},
      {NodeMgr_find_node(nodes, ATOM, car(a), NODE_FROM_INT(7)), "a_7"},
      {op(BIT_SELECTION, op(CONCATENATION, a, b), op(COLON, num(3), num(0))), "(a :: b)[3 : 0]"},
      {op(CONS, a, op(CONS, b, op(CONS, c, Nil))), "a, b, c"},
      {op(SCALAR, op(CONS, a, op(CONS, b, Nil))), "{a, b}"},
      {op(CONTEXT, op(DOT, Nil, a), b), "b IN a"},
      {op(ATTIME, a, num(2)), "@2{a}"},
      {op(IFTHENELSE, op(COLON, a, b), c), " (a ? b : c) "},
      {op(NEXT, op(AND, a, b)), "next((a & b))"},
      {op(EXTEND, a, num(2)), "extend(a , 2)"},
      {op(WAWRITE, a, op(COLON, b, c)), "WRITE(a, b, c)"},
      {op(WRESIZE, a, num(4)), "resize(a, 4)"},
      {op(WORDARRAY_TYPE, num(4), op(UNSIGNED_WORD, num(8))), "array word[4] of word[8]"},
      {op(CAST_TO_UNSIGNED_WORD, a, num(4)), "unsigned word[4](a)"},
      {op(UNSIGNED_WORD, op(CONS, a, op(CONS, b, Nil)), num(2)), "word1(a) :: word1(b)"},
      {op(CONCATENATION, op(UNSIGNED_WORD, op(CONS, a, Nil), num(1)), b), "(word1(a)) :: b"},
      {op(CASE, op(COLON, c, a), b), "case\nc : a;\nTRUE : b;\nesac"},
      {op(CASE, op(COLON, c, a), ErrorMgr_failure_make(errmgr, "no", FAILURE_CASE_NOT_EXHAUSTIVE, 4)),
       "case\nc : a;\nesac"},
      {ErrorMgr_failure_make(errmgr, "division by zero", FAILURE_DIV_BY_ZERO, 12),
       "FAILURE(\"division by zero\", line 12)"},
      {NODE_NO_VALUE, "*no value*"},
      {op(NOT, NODE_NO_VALUE), "!*no value*"},
      {Nil, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(show(wff(), k.node), k.text);
}

// Each %N takes one node argument and prints it with the printer passed in. Nil prints as nothing,
// so the blank before it is left at the end of the line.
TEST_F(PrinterTest, MessagesPrintNodesThroughThePrinters) {
  StreamMgr_nprint_error(streams, wff(), "got %N and %N\n", op(AND, atom("a"), atom("b")), Nil);
  EXPECT_EQ(error_text(), "got (a & b) and \n");
}

// COLON has a text only as part of a parent such as CASE or IFTHENELSE. The core printer is
// reached here and rejects the kind itself, unlike kind 5000 further down, for which no printer is
// found. The message holds the kind's number, so renumbering COLON changes the expected text.
TEST_F(PrinterTest, UnsupportedKindIsAnInternalError) {
  node_ptr colon = op(COLON, atom("a"), atom("b"));
  EXPECT_TRUE(reports([&] { sprint_node(wff(), colon); }));
  EXPECT_NE(error_text().find("printer_wff_core_print_node: not supported type = 158"), std::string::npos);
}

TEST_F(PrinterTest, IndentedCaseAlignsBranchesUnderCase) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  // The IFTHENELSE in the last place continues the chain, so it prints as one more branch line and
  // not as a nested expression.
  node_ptr kase = op(CASE, op(COLON, c, a), op(IFTHENELSE, op(COLON, d, b), a));
  EXPECT_EQ(show(iwff(), kase), "case\n    c : a;\n    d : b;\n    TRUE : a;\nesac");
  // Nested: the inner branches align under the inner "case".
  node_ptr outer = op(CASE, op(COLON, c, kase), b);
  // The inner "case" starts at column 8, after four blanks and "c : ", so its branches stand at 8
  // + 4 = 12. Its "esac" goes back to column 4, the indentation of the outer branches.
  EXPECT_EQ(show(iwff(), outer),
            "case\n    c : case\n            c : a;\n            d : b;\n            TRUE : a;\n"
            "    esac;\n    TRUE : b;\nesac");
  // Other kinds print as in the flat printer.
  EXPECT_EQ(show(iwff(), op(AND, a, b)), "(a & b)");
  // The 6 is the column at which the caller will place the text: the branches stand at 6 + 4 = 10,
  // but the first line gets no blanks of its own.
  char* at = sprint_node_indent_at(iwff(), kase, 6);
  EXPECT_STREQ(at, "case\n          c : a;\n          d : b;\n          TRUE : a;\nesac");
  // The returned string belongs to the caller and goes back through MMfree.
  MMfree(at);
}

TEST_F(PrinterTest, SexpDump) {
  node_ptr a = atom("a"), b = atom("b");
  EXPECT_EQ(show(sexp(), Nil), " Nil ");
  EXPECT_EQ(show(sexp(), NODE_NO_VALUE), "No value");
  EXPECT_EQ(show(sexp(), op(AND, a, b)), "\n(AND (ATOM a)(ATOM b))");
  EXPECT_EQ(show(sexp(), op(NOT, op(TRUE, Nil))), "\n(NOT (TRUE))");
  EXPECT_EQ(show(sexp(), op(EQDEF, a, num(1))), "\n\t(EQDEF (ATOM a)\n(NUMBER 1))");
  EXPECT_EQ(show(sexp(), op(SIMPWFF, a)), "\n (SIMPWFF (ATOM a))\n");
  EXPECT_EQ(show(sexp(), op(OP_GLOBAL, a)), "\n(G (ATOM a))");
  // The right word of GOTO and BIT is an integer and is printed as a number; following it as a
  // node would read address 9 or 2.
  EXPECT_EQ(show(sexp(), op(GOTO, a, NODE_FROM_INT(9))), "\n (GOTO (ATOM a) 9)\n");
  EXPECT_EQ(show(sexp(), op(BIT, a, NODE_FROM_INT(2))), "\n(BIT (ATOM a) 2)");
  EXPECT_EQ(show(sexp(), op(NEXT, a)), "\n(NEXT ((ATOM a))) ");
  // The left word of VAR is never printed as a node: even an atom there gives the fixed text, and
  // Nil leaves the CAR part out.
  EXPECT_EQ(show(sexp(), op(VAR, a, b)), "\n(VAR (CAR (BDD TO BE PRINTED))(CDR (ATOM b)))\n");
  EXPECT_EQ(show(sexp(), op(VAR, Nil, b)), "\n(VAR (CDR (ATOM b)))\n");
  EXPECT_EQ(show(sexp(), op(MODULE, a, Nil)), "\n(MODULE (ATOM a) Nil ) ");
  // A kind without a name is written into the dump as text and raises no error, unlike in the
  // infix printers.
  EXPECT_EQ(show(sexp(), op(131, Nil)), "\n\n ********* No Match \n********** Descriptor: 131 \n");
  // The kind is printed as a number, so the expected text depends on the value of
  // FAILURE_UNSPECIFIED.
  EXPECT_EQ(show(sexp(), ErrorMgr_failure_make(errmgr, "oops", FAILURE_UNSPECIFIED, 7)),
            "\n(FAILURE line = 7, message = \"oops\", kind = 3)");
}

TEST_F(PrinterTest, AKindNoPrinterHandlesIsReportedNotSkipped) {
  // The unknown kind sits below an AND that can be printed, so the failure has to come up from a
  // child and may not leave a half-printed conjunction.
  node_ptr tree = op(AND, atom("a"), op(5000, Nil));
  EXPECT_TRUE(reports([&] { sprint_node(wff(), tree); }));
  EXPECT_NE(error_text().find("no printer handles nodes of kind 5000"), std::string::npos);
}

TEST_F(PrinterTest, StringBufferGrowsByTheAverageOfItsSizes) {
  MasterPrinter_ptr p = MasterPrinter_create(env);
  MasterPrinter_set_stream_type(p, STREAM_TYPE_STRING, nullptr);
  EXPECT_EQ(master_printer_get_buffer_capacity(p), 1u);
  EXPECT_TRUE(MasterPrinter_print_string(p, "0123456789"));
  // Ten characters do not fit into a capacity of 1. With 10 as the only size so far, the average
  // is 10 and the new capacity 10 + 10 + 1 = 21. One place is kept for the terminator, so 21 holds
  // at most 20 characters.
  EXPECT_EQ(master_printer_get_buffer_capacity(p), 21u);
  EXPECT_TRUE(MasterPrinter_print_string(p, "0123456789"));  // 20 < 21
  EXPECT_EQ(master_printer_get_buffer_capacity(p), 21u);
  EXPECT_TRUE(MasterPrinter_print_string(p, "x"));  // 21 >= 21: 21 + (10 + 21) / 2 + 1
  EXPECT_EQ(master_printer_get_buffer_capacity(p), 37u);
  // A long text in many pieces stays intact.
  std::string expected = std::string("01234567890123456789x");
  for (int i = 0; i < 2000; ++i) {
    std::string piece = std::to_string(i) + ";";
    ASSERT_TRUE(MasterPrinter_print_string(p, piece.c_str()));
    expected += piece;
  }
  // One side is a std::string, so this compares contents; where both sides are C strings,
  // EXPECT_STREQ is needed to avoid comparing addresses.
  EXPECT_EQ(MasterPrinter_get_streamed_string(p), expected);

  // Setting the string type again keeps the text; a reset empties it.
  MasterPrinter_set_stream_type(p, STREAM_TYPE_STRING, nullptr);
  EXPECT_EQ(MasterPrinter_get_streamed_string(p), expected);
  MasterPrinter_reset_stream(p, 0);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(p), "");
  MasterPrinter_destroy(p);
}

TEST_F(PrinterTest, NewlinesAreFollowedByTheCurrentIndentation) {
  MasterPrinter_ptr p = MasterPrinter_create(env);
  MasterPrinter_set_stream_type(p, STREAM_TYPE_STRING, nullptr);
  EXPECT_TRUE(MasterPrinter_print_string(p, "ab\ncd\n"));
  EXPECT_STREQ(MasterPrinter_get_streamed_string(p), "ab\ncd\n");
  MasterPrinter_reset_stream(p, 0);
  EXPECT_TRUE(MasterPrinter_print_string(p, "case"));
  // Pushes the current column, which is 4 after "case", so each newline up to the matching
  // deindent is followed by four blanks. The pop has to come before "\nesac" is printed, or that
  // line would be indented too.
  master_printer_indent(p);
  EXPECT_TRUE(MasterPrinter_print_string(p, "\nx\ny"));
  master_printer_deindent(p);
  EXPECT_TRUE(MasterPrinter_print_string(p, "\nesac"));
  EXPECT_STREQ(MasterPrinter_get_streamed_string(p), "case\n    x\n    y\nesac");
  // The one indentation pushed above is already popped, so this call finds the stack empty.
  EXPECT_TRUE(reports([&] { master_printer_deindent(p); }));
  EXPECT_NE(error_text().find("printout failure: empty indentation stack!"), std::string::npos);
  MasterPrinter_destroy(p);
}

// Record of what a function destination was sent. fail_after is the number of pieces taken before
// collect refuses; the default -1 means it never refuses.
struct Collected {
  std::vector<std::string> pieces;
  int fail_after = -1;
};

int collect(const char* text, void* arg) {
  Collected* c = static_cast<Collected*>(arg);
  // The limit is tested before the piece is stored, so a refused piece leaves no trace. The sign
  // test comes first because an empty list would otherwise already reach a limit of -1.
  if (c->fail_after >= 0 && (int)c->pieces.size() >= c->fail_after) return 0;
  c->pieces.push_back(text);
  return 1;
}

TEST_F(PrinterTest, FunctionDestinationReceivesSegmentsAndCanFail) {
  MasterPrinter_ptr p = MasterPrinter_create(env);
  Collected got;
  StreamTypeArg arg;
  arg.function.func = collect;
  arg.function.argument = &got;
  MasterPrinter_set_stream_type(p, STREAM_TYPE_FUNCTION, &arg);
  master_printer_indent(p);  // column 0
  // Sets the column to 2 without sending anything, so the next indent records 2.
  MasterPrinter_reset_stream(p, 2);
  master_printer_indent(p);  // column 2
  EXPECT_TRUE(MasterPrinter_print_string(p, "ab\ncd"));
  // The newline and each blank of the indentation arrive as separate calls, so a destination may
  // not expect whole lines.
  EXPECT_EQ(got.pieces, (std::vector<std::string>{"ab", "\n", " ", " ", "cd"}));

  Collected failing;
  failing.fail_after = 1;
  arg.function.argument = &failing;
  MasterPrinter_set_stream_type(p, STREAM_TYPE_FUNCTION, &arg);
  // "x" is taken and the newline after it refused; printing stops there and "y" is never sent.
  EXPECT_FALSE(MasterPrinter_print_string(p, "x\ny"));
  EXPECT_EQ(failing.pieces, (std::vector<std::string>{"x"}));

  // A failing print gives no text from sprint-like entry points.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(p), NODE_WALKER(PrinterWffCore_create(env, "w")));
  // Emptied, the collector takes one piece again before it refuses, so the node print fails part
  // way through and not at its start.
  failing.pieces.clear();
  EXPECT_FALSE(MasterPrinter_print_node(p, op(AND, atom("a"), atom("b"))));
  MasterPrinter_destroy(p);
}

TEST_F(PrinterTest, FileDestinations) {
  TeldCapture printed;
  std::FILE* f = printed.give();  // closed by the printer below
  node_ptr n = op(OR, atom("a"), atom("b"));
  EXPECT_TRUE(print_node(wff(), f, n));
  EXPECT_EQ(printed.text(), "(a | b)");
  // Closing a file destination closes the caller's file...
  MasterPrinter_close_stream(wff());
  // Back at the default type, the printer no longer refers to the file it has just closed.
  EXPECT_EQ(MasterPrinter_get_stream_type(wff()), STREAM_TYPE_DEFAULT);

  // ...but not the output stream's own file.
  std::FILE* out = std::tmpfile();
  // The file must be the manager's output stream before the printer is closed, since that is what
  // makes close_stream leave it open.
  StreamMgr_set_output_stream(streams, out);
  EXPECT_TRUE(print_node(wff(), out, n));
  MasterPrinter_close_stream(wff());
  EXPECT_GE(std::fputs("still open", out), 0);
  // fputs may only fill the buffer; the flush makes the write really reach the file.
  EXPECT_EQ(std::fflush(out), 0);

  // A null file is a failing destination, not a crash.
  EXPECT_FALSE(print_node(wff(), nullptr, n));
}

}  // namespace
