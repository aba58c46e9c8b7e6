// PSL expressions printed as text: the forms of the operators, the read
// back through the parser to the same node, and the string helpers.
#include <random>

#include "psl_rewrite_fixture.h"
#include "teld_test_seeds.h"

namespace {

// Nodes are compared by address, so a round trip passes only when the second parse yields the very
// node of the first. That rests on equal trees sharing one node, which the parser and the node
// constructors provide.
class PslSprintTest : public PslRewriteTest {
 protected:
  // Parses text, prints the tree and parses the print again: "" when the
  // second tree is the first, otherwise what went wrong.
  std::string round_trip(const std::string& property) {
    node_ptr tree = Nil;
    if (PslParser_read_string(env, (property + ";").c_str(), &tree) != 0) return "does not parse: " + property;
    char* s = nullptr;
    // When printing reports an error, the return comes before s is read, so a pointer that is
    // still null never reaches the std::string below.
    if (reports([&] { s = psl_node_sprint_expr(env, tree); })) return "does not print: " + error_text();
    std::string printed = s;
    MMfree(s);
    // A SERE alone is read as a sequence.
    if (psl_node_is_sere(tree)) printed = "sequence " + printed;
    node_ptr again = Nil;
    if (PslParser_read_string(env, (printed + ";").c_str(), &again) != 0) return "print does not parse: " + printed;
    // The message carries the printed text and the prefix form of the node it gave, enough to tell
    // a lost parenthesis from a wrong operator.
    if (again != tree) return "print reads back to another node: " + printed + " gives " + sx(again);
    return "";
  }
};

// Each row pins the exact text, with its doubled parentheses and odd blanks. Changing the
// printer's layout means changing rows here even if the output still parses.
TEST_F(PslSprintTest, OperatorsPrintInTheirForms) {
  struct Case {
    const char* property;
    const char* printed;
  } cases[] = {
      {"a = b", "((a = b))"},
      {"-a = b", "(((-a) = b))"},
      {"x mod 2 = 1", "((((x mod 2)) = 1))"},
      {"a.b[3]", "a.b[3]"},
      {"!a & (b | c)", "(!(a) & (b | c))"},
      {"a -> b <-> c", "((a -> b) <-> c)"},
      {"a xor b", "(a xor b)"},
      {"a ^ b", "((a ^ b))"},
      {"c ? x : y", "(c ? x : y)"},
      {"case a : b; TRUE : c; esac", "(case a : b; TRUE : c; esac)"},
      {"sequence {a ; b}", "{a ; b}"},
      {"sequence {a[*2]}", "{a[*2]}"},
      {"sequence {{a}[*2]}", "{{a}[*2]}"},
      {"sequence {{a} : {b}}", "{{a} : {b}}"},
      {"sequence {{a} && {b ; c}}", "{{a} && {b ; c}}"},
      {"sequence {b[->1:2] ; [+]}", "{b[->1:2] ; [+]}"},
      {"{a} |-> {b}!", "({a}|->{b}!)"},
      {"{a} |=> {b}", "({a}|=>{b})"},
      {"{a ; b}(c)", "({a ; b}(c))"},
      {"always {a}", "(always {a})"},
      {"always (a -> next b)", "(always ((a -> (next (b)))))"},
      {"(G a) & (F b)", "((G (a)) & (F (b)))"},
      {"X! [3] (p)", "(X! [3] (p))"},
      {"next_a [1:3] (p)", "(next_a [1:3] (p))"},
      {"next_event! (b) [2] (p)", "(next_event! (b) [2] (p))"},
      {"a until! b", "(a until! b)"},
      {"[a U b]", "[a U b]"},
      {"within! ({a}, b) {c}", "(within! ({a} , b) {c})"},
      {"whilenot (b) {c}", "(whilenot (b) {c})"},
      {"AG (a -> EF b)", "(AG ((a -> (EF (b)))))"},
      {"forall i in {1, 2} : a[i]", "( forall i in  {1, 2 } : a[i] )"},
      {"forany i in boolean : p", "( forany i in boolean : p )"},
  };
  for (const Case& c : cases) {
    // text() falls back to the prefix form when printing reports an error, so a kind that loses
    // its PSL form shows up here as a mismatch. The round trip on the next line catches a form
    // that looks as expected but reads back differently.
    EXPECT_EQ(text(prop(c.property)), c.printed) << c.property;
    EXPECT_EQ(round_trip(c.property), "") << c.property;
  }
  // A list cell (x, (y, null)) prints the rest of the list first.
  EXPECT_EQ(text(op(CONS, atom("x"), op(CONS, atom("y")))), "y, x");
  // Nil gives a null pointer and not an error, which is why text() tests for Nil before it builds
  // a string.
  EXPECT_EQ(psl_node_sprint_expr(env, Nil), nullptr);
}

TEST_F(PslSprintTest, KindsWithoutAPslFormAreReported) {
  node_ptr diamond = op(PSL_SUFFIX_DIAMOND, op(COLON, sere("a"), atom("b")));
  node_ptr release = op(RELEASES, atom("a"), atom("b"));
  for (node_ptr n : {diamond, release}) {
    // Without clearing, the message left by the first node would satisfy the search for the
    // second.
    clear_errors();
    EXPECT_TRUE(reports([&] { psl_node_sprint_expr(env, n); }));
    EXPECT_NE(error_text().find("psl_node_sprint_expr: operator type not supported \""), std::string::npos)
        << error_text();
  }
}

TEST_F(PslSprintTest, StringHelpers) {
  // One buffer runs through all the appending calls: it starts as null, the first call creates it,
  // an empty piece leaves the text as it was, and the identifier m.2 is added behind "abc". It is
  // freed once, at the end.
  char* s = nullptr;
  EXPECT_EQ(util_stringprint(&s, "ab"), 1);
  util_stringprint(&s, "");
  util_stringprint(&s, "c");
  EXPECT_STREQ(s, "abc");
  EXPECT_TRUE(psl_node_sprint_id_recur(&s, op(DOT, atom("m"), num(2))));
  EXPECT_STREQ(s, "abcm.2");
  MMfree(s);
  // The flag asks for a blank on both sides of the operator: true gives " mod ", false gives the
  // bare "!=".
  char* spaced = psl_sprint_op(streams, MOD, true);
  char* bare = psl_sprint_op(streams, NOTEQUAL, false);
  EXPECT_STREQ(spaced, " mod ");
  EXPECT_STREQ(bare, "!=");
  MMfree(spaced);
  MMfree(bare);
  EXPECT_STREQ(psl_sprint_next_op(streams, PSL_NEXT_EVENT_E_S), "next_event_e! ");
  EXPECT_STREQ(psl_sprint_next_op(streams, PSL_X), "X ");
  clear_errors();
  // Unlike psl_node_sprint_expr, these two return null after writing a message, so no reports()
  // wrapper is needed. The message shows the kind as a number, so renumbering AND changes the
  // expected text.
  EXPECT_EQ(psl_sprint_op(streams, AND, true), nullptr);
  EXPECT_EQ(psl_sprint_next_op(streams, AND), nullptr);
  EXPECT_EQ(error_text(),
            "psl_print_op: operator type not supported \"173\"\n"
            "psl_print_next_op: operator type not supported \"173\"\n");
}

// Random properties over the whole grammar the printer writes.
class RandomProperty {
 public:
  // A seed repeats its text only within one build: the standard fixes the output of mt19937 but
  // not that of uniform_int_distribution, and the operands of + may be evaluated in either order.
  explicit RandomProperty(unsigned seed) : rng_(seed) {}

  // Nested properties use up depth, and at 0 a boolean ends the recursion. SEREs and booleans get
  // small depths of their own, so they can still nest at the lowest property level.
  std::string property(int depth) {
    if (depth <= 0) return boolean(1);
    auto sub = [&] { return property(depth - 1); };
    // The bound must match the cases: 0 and 1 both give a boolean, and 21 lands in default. A new
    // case needs a higher bound or it takes default's share.
    switch (draw(0, 21)) {
      case 0:
      case 1:
        return boolean(2);
      case 2:
        return "always " + (draw(0, 1) ? sere(2) : "(" + sub() + ")");
      case 3:
        return "never " + sere(2);
      case 4:
        return "eventually! " + (draw(0, 1) ? sere(2) : "(" + sub() + ")");
      case 5:
        return pick({"next ", "next! ", "X ", "X! ", "F ", "G ", "AX ", "EF "}) + "(" + sub() + ")";
      case 6:
        return "(" + sub() +
               pick({" until! ", " until ", " until!_ ", " until_ ", " before! ", " before ", " before!_ ",
                     " before_ "}) +
               sub() + ")";
      case 7:
        return "(" + sub() + " abort " + boolean(1) + ")";
      case 8:
        return "[" + sub() + pick({" U ", " W "}) + sub() + "]";
      case 9:
        return sere(2) + pick({" |-> ", " |=> "}) + sere(1) + (draw(0, 1) ? "!" : "");
      case 10:
        return sere(2) + "(" + sub() + ")";
      case 11:
        return pick({"within! (", "within (", "within!_ (", "within_ ("}) + sere(1) + ", " + boolean(1) + ") " +
               sere(1);
      case 12:
        return pick({"whilenot! (", "whilenot (", "whilenot!_ (", "whilenot_ ("}) + boolean(1) + ") " + sere(1);
      case 13:
        return pick({"next_event (", "next_event! ("}) + boolean(1) + ") (" + sub() + ")";
      case 14:
        // The lower end is fixed at 1 and the upper drawn from 1 to 3, so the range is never
        // reversed.
        return pick({"next_event_a (", "next_event_e! ("}) + boolean(1) + ") [1:" + std::to_string(draw(1, 3)) + "] (" +
               sub() + ")";
      case 15:
        return pick({"next_a [", "next_e! ["}) + "0:" + std::to_string(draw(0, 2)) + "] (" + sub() + ")";
      case 16:
        return pick({"X [", "X! [", "next [", "next! ["}) + std::to_string(draw(0, 3)) + "] (" + sub() + ")";
      case 17:
        return "(" + sub() + pick({" & ", " | ", " -> ", " <-> "}) + sub() + ")";
      case 18:
        return "!(" + sub() + ")";
      case 19:
        // atom() yields only a to d, so the bound i never occurs in the body; the use of an index
        // is covered by the fixed table above.
        return "(forall i in " + std::string(draw(0, 1) ? "boolean" : "{0, 1}") + " : " + sub() + ")";
      case 20:
        return pick({"A [", "E ["}) + boolean(1) + " U " + boolean(1) + "]";
      default:
        return "(" + boolean(1) + " ? " + boolean(1) + " : " + boolean(1) + ")";
    }
  }

  // Every branch returns text that starts with { and ends with the matching }. body() depends on
  // this.
  std::string sere(int depth) {
    if (depth <= 0) return "{" + boolean(1) + "}";
    auto sub = [&] { return sere(depth - 1); };
    switch (draw(0, 12)) {
      case 0:
        return "{" + boolean(1) + "}";
      case 1:
        return "{" + body(depth - 1) + " ; " + body(depth - 1) + "}";
      case 2:
        return "{" + sub() + " : " + sub() + "}";
      case 3:
        return "{" + sub() + pick({" && ", " & ", " | "}) + sub() + "}";
      case 4:
        // The repeat follows the bare body, so from "a ; b" comes {a ; b[*2]}, where it applies to
        // b alone. Braced operands are repeated in cases 9 and 11.
        return "{" + body(depth - 1) + "[*" + pick({"", "2", "0:3"}) + "]}";
      case 5:
        return "{" + body(depth - 1) + "[+]}";
      case 6:
        return "{" + atom() + pick({"[=2]", "[=1:3]", "[->]", "[->2]"}) + "}";
      case 7:
        return pick({"{[*]}", "{[+]}", "{[*3]}"});
      case 8:
        return "{" + sub() + "}";
      case 9:
        return "{" + sub() + " ; " + body(depth - 1) + "[*]}";
      case 10:
        return "{" + body(depth - 1) + " ; " + sub() + " : " + sub() + "}";
      case 11:
        return "{" + sub() + " && " + sub() + "[*]}";
      default:
        return "{" + boolean(1) + " ; " + sub() + "}";
    }
  }

  // What may stand inside the braces of a SERE (no outer braces).
  std::string body(int depth) {
    const std::string s = sere(depth);
    // Drops the first and last character: "{a ; b}" becomes "a ; b".
    return s.substr(1, s.size() - 2);
  }

  std::string boolean(int depth) {
    // Above depth 0, one draw in three still ends in a leaf, which keeps the texts short.
    if (depth <= 0 || draw(0, 2) == 0) {
      switch (draw(0, 6)) {
        case 0:
          return "TRUE";
        case 1:
          return "a.b[" + std::to_string(draw(0, 3)) + "]";
        case 2:
          return "m.x";
        default:
          return atom();
      }
    }
    auto sub = [&] { return boolean(depth - 1); };
    switch (draw(0, 8)) {
      case 0:
        return "!" + atom();
      case 1:
        return "(" + sub() + pick({" & ", " | ", " -> ", " <-> ", " xor ", " xnor ", " ^ ", " or "}) + sub() + ")";
      case 2:
        return "(" + num() + pick({" = ", " != ", " < ", " >= "}) + num() + ")";
      case 3:
        return "(case " + sub() + " : " + sub() + "; TRUE : " + sub() + "; esac)";
      case 4:
        return "next " + atom();
      default:
        return atom();
    }
  }

  std::string num() {
    switch (draw(0, 5)) {
      case 0:
        return "-x";
      case 1:
        // The constant may be 0 even after / or mod, since the text is only parsed and printed.
        return "(x" + pick({" + ", " - ", " * ", " / ", " mod "}) + std::to_string(draw(0, 9)) + ")";
      case 2:
        return std::to_string(draw(0, 20));
      default:
        return pick({"x", "y"});
    }
  }

 private:
  // Both ends are inclusive, hence the - 1 in pick(), whose list must not be empty.
  int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string atom() { return std::string(1, static_cast<char>('a' + draw(0, 3))); }
  // Returning std::string, not const char*, lets the + chains above start with a pick.
  std::string pick(std::initializer_list<const char*> options) {
    auto it = options.begin();
    std::advance(it, draw(0, static_cast<int>(options.size()) - 1));
    return *it;
  }

  std::mt19937 rng_;
};

TEST_F(PslSprintTest, RandomPropertiesReadBackToTheSameNode) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 200; ++s) defaults.push_back(s);
  int parsed = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_PSL_PRINT_SEEDS", defaults)) {
    RandomProperty gen(seed);
    const std::string p = gen.property(3);
    node_ptr tree = Nil;
    clear_errors();
    // Type checks of the grammar refuse some mixtures (a temporal operand
    // of a boolean operator): those texts are skipped.
    if (PslParser_read_string(env, (p + ";").c_str(), &tree) != 0) continue;
    // Counted before the round trip, so a printing failure does not lower the count.
    ++parsed;
    EXPECT_EQ(round_trip(p), "") << "seed " << seed << ": " << p;
  }
  // Keeps the test from passing on skipped texts alone: of the 200 default seeds, at least 101
  // must parse. A run over 100 seeds or fewer cannot meet this.
  EXPECT_GT(parsed, 100);
}

}  // namespace
