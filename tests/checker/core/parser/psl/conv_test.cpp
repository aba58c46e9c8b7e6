// Conversion of PSL properties into core LTL and CTL formulas, and the
// operator codes.
#include <string>
#include <utility>
#include <vector>

#include "checker/core/parser/psl/psl_grammar.h"
#include "psl_fixture.h"

namespace {

class PslConvTest : public PslTest {
 protected:
  // The error text of a conversion that must fail.
  std::string failure(const std::string& text) {
    node_ptr tree = parse(text);
    clear_errors();
    EXPECT_TRUE(reports([&] { PslNode_convert_psl_to_core(env, tree); })) << text;
    return error_text();
  }
};

TEST_F(PslConvTest, ReplicatorsExpandIntoConjunctionsAndDisjunctions) {
  EXPECT_EQ(core("forall i in {1:3} : a[i];"), "(AND (AND (ARRAY a 1) (ARRAY a 2)) (ARRAY a 3))");
  EXPECT_EQ(core("forany i in {1:3} : a[i];"), "(OR (OR (ARRAY a 1) (ARRAY a 2)) (ARRAY a 3))");
  EXPECT_EQ(core("forall i in boolean : i;"), "(AND FALSE TRUE)");
  EXPECT_EQ(core("forall i in {1:2} : forall j in {1:2} : (a[i] -> b[j]);"),
            "(AND (AND (IMPLIES (ARRAY a 1) (ARRAY b 1)) (IMPLIES (ARRAY a 1) (ARRAY b 2))) "
            "(AND (IMPLIES (ARRAY a 2) (ARRAY b 1)) (IMPLIES (ARRAY a 2) (ARRAY b 2))))");
  // The prefix of a dotted name is not the replicator's identifier.
  EXPECT_EQ(core("forall i in {1:2} : i.x & a[i + 1];"),
            "(AND (AND (DOT i x) (ARRAY a (PLUS 1 1))) (AND (DOT i x) (ARRAY a (PLUS 2 1))))");
  EXPECT_EQ(sx(PslNode_remove_forall_replicators(env, parse("always forall i in {1:2} : a[i];"))),
            "(always (AND (ARRAY a 1) (ARRAY a 2)))");
}

TEST_F(PslConvTest, ANestedReplicatorMayNotReuseAnOuterIdentifier) {
  EXPECT_NE(failure("forall i in {1:2} : forall i in {3:4} : a[i];")
                .find("Nested forall contains an ID that is already used by an outer forall."),
            std::string::npos);
}

TEST_F(PslConvTest, TemporalOperatorsBecomeCoreLtl) {
  struct Case {
    const char* text;
    const char* ltl;
  } cases[] = {
      {"always (a -> next! b);", "(G (IMPLIES a (X b)))"},
      {"never a;", "(G (NOT a))"},
      {"eventually! a;", "(F a)"},
      {"X [0] (a);", "a"},
      {"X! [2] (a);", "(X (X a))"},
      {"next_e [2:4] (a);", "(X (X (OR a (X (OR a (X a))))))"},
      {"next_a [1:1] (a);", "(X a)"},
      {"next_a [0:1] (a);", "(AND a (X a))"},
      {"a before! b;", "(U (NOT b) (AND a (NOT b)))"},
      {"a before b;", "(OR (U (NOT b) (AND a (NOT b))) (G (NOT b)))"},
      {"a before!_ b;", "(U (NOT b) a)"},
      {"a before_ b;", "(OR (U (NOT b) a) (G (NOT b)))"},
      {"a until! b;", "(U a b)"},
      {"a until b;", "(OR (U a b) (G a))"},
      {"[a W b];", "(OR (U a b) (G a))"},
      {"a until!_ b;", "(U a (AND a b))"},
      {"a until_ b;", "(OR (U a (AND a b)) (G a))"},
      {"next_event! (b) (a);", "(U (NOT b) (AND b a))"},
      {"next_event (b) [2] (a);", "(OR (U (NOT b) (AND b (X (OR (U (NOT b) (AND b a)) (G (NOT b)))))) (G (NOT b)))"},
      {"next_event_a! (b) [1:2] (a);", "(U (NOT b) (AND b (AND a (X (U (NOT b) (AND b a))))))"},
      {"next_event_e! (b) [2:2] (a);", "(U (NOT b) (AND b (X (U (NOT b) (AND b a)))))"},
      {"a or b ^ c;", "(OR a (XOR b c))"},
      {"AG (a or b);", "(AG (OR a b))"},
      {"A [a U EX b];", "(AU a (EX b))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core(c.text), c.ltl) << c.text;
  }
}

// Nested replicators and unfoldings make copies of copies: they count as
// the product of their values and steps over the nesting (a SERE count as
// its repetitions), operands side by side as their sum, and an operator
// past 1048576 in all is refused before anything is expanded.
TEST_F(PslConvTest, NestedExpansionsCountAsTheirProduct) {
  const struct {
    const char* text;
    const char* message;  // empty when accepted
  } cases[] = {
      {"forall i in {0:1023} : forall j in {0:1023} : forall k in {0:1023} : a;",
       "the replicator 'forall i in {0:1023}' has 1024 values, 1073741824 with the replicators and operators nested "
       "in it, more than the 1048576 allowed"},
      {"always (forall i in {0:1023} : next_event_a (b) [1:1025] (a[i]));",
       "the replicator 'forall i in {0:1023}' has 1024 values, 1049600 with the replicators and operators nested in "
       "it, more than the 1048576 allowed"},
      {"forall i in {0:2} : (next_a [0:400000] (a) & next_e [0:400000] (b));",
       "the replicator 'forall i in {0:2}' has 3 values, 2400000 with the replicators and operators nested in it, "
       "more than the 1048576 allowed"},
      {"next [1024] (next [1025] (a));",
       "the operator 'next [1024] (next [1025] (a))' has 1024 steps, 1049600 with the replicators and operators "
       "nested in it, more than the 1048576 allowed"},
      {"forall i in {0:256} : {a[*4096]} |=> {c}!;",
       "the replicator 'forall i in {0:256}' has 257 values, 1052672 with the replicators and operators nested in "
       "it, more than the 1048576 allowed"},
      // Alone, each keeps its own message.
      {"forall i in {0:1048576} : a;",
       "the replicator 'forall i in {0:1048576}' has 1048577 values, more than the "
       "1048576 allowed"},
      {"next_event_e (b) [1:1048577] (a);",
       "the operator 'next_event_e (b) [1:1048577] (a)' has 1048577 steps, more than the 1048576 allowed"},
      {"next [1024] (next [1024] (a));", ""},
      {"forall i in {0:1} : next_a [0:512] (a) & next_a [0:512] (b);", ""},
  };
  for (const auto& c : cases) {
    node_ptr tree = parse(c.text);
    clear_errors();
    EXPECT_EQ(reports([&] { PslNode_convert_psl_to_core(env, tree); }), c.message[0] != '\0') << c.text;
    EXPECT_NE(error_text().find(c.message), std::string::npos) << c.text << "\n" << error_text();
  }
}

// The truth of a core LTL formula over the atoms a and b at each point of
// a lasso word: the letters (bit 0 a, bit 1 b) repeat from loop on.
class Lasso {
 public:
  Lasso(std::vector<int> letters, int loop) : letters_(std::move(letters)), loop_(loop) {}
  std::vector<bool> eval(node_ptr f) {
    const int n = static_cast<int>(letters_.size());
    auto next = [&](int i) { return i + 1 < n ? i + 1 : loop_; };
    std::vector<bool> v(n);
    switch (node_get_type(f)) {
      case TRUE:
      case FALSE:
        v.assign(n, node_get_type(f) == TRUE);
        break;
      case ATOM: {
        const int bit = std::string(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(f)))) == "a" ? 1 : 2;
        for (int i = 0; i < n; ++i) v[i] = (letters_[i] & bit) != 0;
        break;
      }
      case NOT: {
        std::vector<bool> l = eval(car(f));
        for (int i = 0; i < n; ++i) v[i] = !l[i];
        break;
      }
      case AND:
      case OR: {
        std::vector<bool> l = eval(car(f)), r = eval(cdr(f));
        for (int i = 0; i < n; ++i) v[i] = node_get_type(f) == AND ? l[i] && r[i] : l[i] || r[i];
        break;
      }
      case OP_NEXT: {
        std::vector<bool> l = eval(car(f));
        for (int i = 0; i < n; ++i) v[i] = l[next(i)];
        break;
      }
      case OP_GLOBAL:
      case UNTIL: {
        // The greatest fixpoint of l & X v, the least of r | (l & X v).
        const bool global = node_get_type(f) == OP_GLOBAL;
        std::vector<bool> l = eval(car(f)), r = global ? std::vector<bool>(n, false) : eval(cdr(f));
        v.assign(n, global);
        for (int round = 0; round <= n; ++round) {
          for (int i = n - 1; i >= 0; --i) v[i] = r[i] || (l[i] && v[next(i)]);
        }
        break;
      }
      default:
        ADD_FAILURE() << "kind " << node_get_type(f);
    }
    return v;
  }
  // The points from 0 on where b holds, the first count of them.
  std::vector<int> b_points(int count) const {
    std::vector<int> points;
    const int n = static_cast<int>(letters_.size());
    for (int i = 0, steps = 0; steps < (count + 1) * n && static_cast<int>(points.size()) < count; ++steps) {
      if ((letters_[i] & 2) != 0) points.push_back(i);
      i = i + 1 < n ? i + 1 : loop_;
    }
    return points;
  }
  bool a_at(int i) const { return (letters_[i] & 1) != 0; }

 private:
  std::vector<int> letters_;
  int loop_;
};

// next_event_a (b) [n:m] (a): a at the n-th to the m-th occurrence of b
// from now on, those there are (all of them there for the strong form);
// next_event_e: a at one of them, or (weak) one of them missing. Checked
// on every lasso word of up to four letters.
TEST_F(PslConvTest, NextEventRangesHoldAtTheOccurrencesOfTheirCondition) {
  for (const char* op : {"next_event_a!", "next_event_a", "next_event_e!", "next_event_e"}) {
    const bool all = op[11] == 'a';
    const bool strong = op[12] == '!';
    for (int n = 1; n <= 3; ++n) {
      for (int m = n; m <= 3; ++m) {
        const std::string text = std::string(op) + " (b) [" + std::to_string(n) + ":" + std::to_string(m) + "] (a);";
        node_ptr tree = parse(text);
        node_ptr ltl = Nil;
        ASSERT_FALSE(reports([&] { ltl = PslNode_convert_psl_to_core(env, tree); })) << text << error_text();
        for (int length = 1; length <= 4; ++length) {
          for (int word = 0; word < (1 << (2 * length)); ++word) {
            std::vector<int> letters;
            for (int i = 0; i < length; ++i) letters.push_back((word >> (2 * i)) & 3);
            for (int loop = 0; loop < length; ++loop) {
              Lasso lasso(letters, loop);
              const std::vector<int> points = lasso.b_points(m);
              bool expected = all;
              for (int k = n; k <= m; ++k) {
                const bool there = k <= static_cast<int>(points.size());
                const bool holds = there ? lasso.a_at(points[k - 1]) : !strong;
                expected = all ? expected && holds : expected || holds;
              }
              ASSERT_EQ(lasso.eval(ltl)[0], expected) << text << " word " << word << " loop " << loop;
            }
          }
        }
      }
    }
  }
}

TEST_F(PslConvTest, RangesOfNextOperatorsAreChecked) {
  std::string text = failure("next_a [3:1] (a);");
  EXPECT_NE(text.find("Error in: next_a [3:1] (a)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error: invalid numeric value: 1\n"
                      "Next operators expect ranges with high bound greater than low bound.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(failure("next_a [-1:2] (a);").find("invalid numeric value: -1"), std::string::npos);
  EXPECT_NE(failure("next_event_e (b) [0:2] (a);").find("Next event operators expect a positive range."),
            std::string::npos);
  EXPECT_NE(failure("next_event_a (b) [3:2] (a);")
                .find("Next event operators expect ranges with high bound greater than low bound."),
            std::string::npos);
  EXPECT_NE(failure("next_event (b) [0] (a);").find("Next event operators expect a positive integer."),
            std::string::npos);
  text = failure("X [k] (a);");
  EXPECT_NE(text.find("In PSL expression 'X [k] (a)'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("expr in next*[expr] must be a constant positive integer number."), std::string::npos);
}

TEST_F(PslConvTest, UnsupportedPropertiesAreRefused) {
  // A relation passes as propositional without a look at its operands, so
  // a CTL operator inside one reaches the LTL conversion: refused there,
  // never the invalid-code stop.
  for (const char* text : {"AG a & {b}(c);", "a = AF c;", "X (a != EG c);"}) {
    EXPECT_NE(failure(text).find("The specified PSL property requires features that are not implemented yet."),
              std::string::npos)
        << text;
  }
}

// No PSL kind may reach the engines, not even inside a conditional, a bit
// selection or a relation of a CTL formula.
TEST_F(PslConvTest, PartsOfConditionalsSelectionsAndRelationsAreConvertedToo) {
  EXPECT_EQ(core("always ((c or d) ? x : y);"), "(G (CASE (COLON (OR c d) x) (CASE (COLON TRUE y) FAILURE)))");
  EXPECT_EQ(core("always (select(w, 3, 0) = (c ^ d ? v : u));"),
            "(G (EQUAL (BIT_SELECTION w (COLON 3 0)) "
            "(CASE (COLON (XOR c d) v) (CASE (COLON TRUE u) FAILURE))))");
  EXPECT_EQ(core("AG (x = -1 & (c or d ? v : u) = z);"),
            "(AG (AND (EQUAL x (UMINUS 1)) (EQUAL (CASE (COLON (OR c d) v) "
            "(CASE (COLON TRUE u) FAILURE)) z)))");
  EXPECT_EQ(core("AG ((a xnor b) = c);"), "(AG (EQUAL (XNOR a b) c))");
}

TEST_F(PslConvTest, OperatorCodesMapBetweenTokensAndKinds) {
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, TKALWAYS), PSL_ALWAYS);
  EXPECT_EQ(psl_conv_op(env, TOK2SMV, TKALWAYS), OP_GLOBAL);
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, TKDOUBLEAMP), PSL_DOUBLE_AMPERSAND);
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, TKEQEQ), EQUAL);
  EXPECT_EQ(psl_conv_op(env, PSL2SMV, PSL_X_S), OP_NEXT);
  EXPECT_EQ(psl_conv_op(env, PSL2SMV, PSL_NEVER), -1);
  EXPECT_EQ(psl_conv_op(env, PSL2SMV, AND), AND);
  EXPECT_EQ(psl_conv_op(env, PSL2PSL, PSL_RANGE), PSL_RANGE);
  EXPECT_EQ(psl_conv_op(env, PSL2TOK, EQUAL), TKEQ);
  EXPECT_EQ(psl_conv_op(env, PSL2TOK, PSL_WORD_CONCAT), TKCONCATENATION);
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, 263), NUMBER_REAL);
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, 489), UMINUS);
  EXPECT_EQ(psl_conv_op(env, TOK2PSL, 467), PSL_SELECT);

  EXPECT_TRUE(reports([&] { psl_conv_op(env, TOK2SMV, TKNEVER); }));
  EXPECT_NE(error_text().find("PSL_OP_CONV: unknown token."), std::string::npos);
  clear_errors();
  EXPECT_TRUE(reports([&] { psl_conv_op(env, PSL2SMV, PSL_SUFFIX_DIAMOND); }));
  EXPECT_NE(error_text().find("psl_conv_op: operator type not supported \"1012\"\n"), std::string::npos);
  EXPECT_NE(error_text().find("Invalid operator."), std::string::npos);
}

}  // namespace
