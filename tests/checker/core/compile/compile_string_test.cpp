// Expressions and properties compiled from text: null texts, parse and
// type errors with their messages, and texts that try to bring a context
// or a second command.
#include <gtest/gtest.h>

#include <string>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Each test compiles text against the small model flattened in SetUp, where sub.y gives a name
// inside an instance. The helpers return the part of the error stream that one compilation added,
// so that cases run in a loop do not see the messages of earlier ones.
class CompileStringTest : public FlatModelTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as flatten() and err_text() below belong to it.
    FlatModelTest::SetUp();
    ASSERT_EQ(flatten("MODULE m(p)\nVAR y : boolean;\n"
                      "MODULE main\nVAR x : 0..3; b : boolean; sub : m(b);\n"),
              0)
        << err_text();
  }
  // The message printed by one compilation (and whether it gave a node).
  std::string message(node_ptr (*compile)(MarvoEnv_ptr, SymbTable_ptr, const char*), const char* text,
                      node_ptr* out = nullptr) {
    // The captured error text keeps growing, so its length before the call marks where the new
    // message starts.
    const size_t before = err_text().size();
    node_ptr e = compile(env, st, text);
    if (out != nullptr) *out = e;
    return err_text().substr(before);
  }
  std::string spec_message(const char* text, int kind, node_ptr* out) {
    const size_t before = err_text().size();
    *out = Compile_compile_spec_from_string(env, st, text, kind);
    return err_text().substr(before);
  }
};

TEST_F(CompileStringTest, NullTextIsTrueForEveryOperationAndKind) {
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
  EXPECT_EQ(Compile_compile_simpwff_from_string(env, st, nullptr), ExprMgr_true(em));
  EXPECT_EQ(Compile_compile_nextwff_from_string(env, st, nullptr), ExprMgr_true(em));
  // 42 is a kind the compiler refuses for real text (see PropertiesParseByKind), yet a null text
  // gives true even then, so null has to be handled before the kind is looked at.
  for (int kind : {102, 103, 104, 105, 106, 42}) {
    EXPECT_EQ(Compile_compile_spec_from_string(env, st, nullptr, kind), ExprMgr_true(em)) << kind;
  }
}

TEST_F(CompileStringTest, ExpressionsParseTypeCheckOrReport) {
  struct Case {
    // Chooses the operation: next(x) = x is accepted as a next expression and refused as a simple
    // one.
    bool next;
    const char* text;
    const char* printed_end;  // the tail of the error stream; "" for success
  } cases[] = {
      {false, "x = 3 & b", ""},
      {false, "sub.y", ""},
      {false, "case b : x; TRUE : 1; esac = 2", ""},
      {true, "next(x) = x", ""},
      {false, "next(x) = x", "Parsing error: formula must be \"simple expression\".\n"},
      {false, "x +", "Parsing error: formula must be \"simple expression\".\n"},
      {true, "x +", "Parsing error: formula must be \"next expression\".\n"},
      {false, "x & b", "Type System Violation\n"},
      // The text may not add a context or a command of its own.
      {false, "y IN sub", "Parsing error: formula must be \"simple expression\".\n"},
      {false, "b; TRANS next(b)", "Parsing error: formula must be \"simple expression\".\n"},
      {true, "b;\nSIMPWFF x", "Parsing error: formula must be \"next expression\".\n"},
  };
  for (const Case& c : cases) {
    node_ptr e = Nil;
    const std::string printed =
        message(c.next ? Compile_compile_nextwff_from_string : Compile_compile_simpwff_from_string, c.text, &e);
    const std::string want = c.printed_end;
    if (want.empty()) {
      EXPECT_NE(e, Nil) << c.text << printed;
    } else {
      EXPECT_EQ(e, Nil) << c.text;
      // An EXPECT does not stop the test, so the next line can still run with a printed text
      // shorter than the wanted one. The std::min there keeps the subtraction from wrapping: with
      // 5 characters printed and 60 wanted, substr starts at 0 instead of at a huge offset that
      // would throw.
      EXPECT_GE(printed.size(), want.size()) << c.text << printed;
      EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), want.size())), want) << c.text << printed;
    }
  }
}

TEST_F(CompileStringTest, PropertiesParseByKind) {
  struct Case {
    // The kind selects both the grammar and the name quoted in the message: 102 gives "CTL", 103
    // "LTL" and 105 "Invar". The unknown 42 refuses even the plain expression b, and its quoted
    // name is empty.
    int kind;
    const char* text;
    const char* printed_end;
  } cases[] = {
      {102, "AG (x = 1 -> EF b)", ""},
      {103, "G (b -> F x = 2)", ""},
      {105, "next(x) = x", ""},
      {106, "MIN [ b, x = 3 ]", ""},
      {104, "always (b -> next x = 1)", ""},
      {102, "AG (", "Parsing error: expected a \"CTL\" expression.\n"},
      {103, "G b IN sub", "Parsing error: expected a \"LTL\" expression.\n"},
      {105, "x +", "Parsing error: expected a \"Invar\" expression.\n"},
      {42, "b", "Parsing error: expected a \"\" expression.\n"},
      {102, "AG (x & b)", "Type System Violation\n"},
  };
  for (const Case& c : cases) {
    node_ptr e = Nil;
    const std::string printed = spec_message(c.text, c.kind, &e);
    const std::string want = c.printed_end;
    if (want.empty()) {
      EXPECT_NE(e, Nil) << c.text << printed;
    } else {
      // Type errors must give Nil just as parse errors do: AG (x & b) is well formed, but x is a
      // number and cannot be an operand of & beside a boolean.
      EXPECT_EQ(e, Nil) << c.text;
      EXPECT_GE(printed.size(), want.size()) << c.text << printed;
      // Just the tail is compared, so the parser or type checker may print details before the
      // closing line.
      EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), want.size())), want) << c.text << printed;
    }
  }
}

}  // namespace
