// Elimination of SEREs and suffix implications, seen through the core
// formulas they become.
#include "psl_fixture.h"

namespace {

class PslSereTest : public PslTest {};

TEST_F(PslSereTest, SequencesUnfoldIntoNestedNexts) {
  struct Case {
    const char* text;
    const char* ltl;
  } cases[] = {
      {"sequence {a[*3]};", "(AND a (X (AND a (X a))))"},
      {"always {a ; b};", "(G (AND a (X b)))"},
      {"sequence {a ; b[*]};", "a"},
      {"sequence {a ; b[*] ; c};", "(OR (AND a (X c)) (AND a (X (U b (AND b (X c))))))"},
      {"sequence {a ; [*] ; c};", "(OR (AND a (X c)) (AND a (X (F (X c)))))"},
      {"sequence {[+]};", "TRUE"},
      {"sequence {a[+]};", "(U a a)"},
      {"sequence {a[+] ; b};", "(U a (AND a (X b)))"},
      {"sequence {a ; [+]};", "(AND a (X TRUE))"},
      {"sequence {{a ; b} && {c}};", "FALSE"},
      {"sequence {{a ; b} && {c ; d}};", "(AND (AND a c) (X (AND b d)))"},
      {"sequence {{a ; b} & {c}};", "(AND (AND a c) (X b))"},
      {"sequence {{{a ; b} & {c}} && {d ; e}};", "(AND (AND (AND a c) d) (X (AND b e)))"},
      {"sequence {{a ; b} && {{d} | {e ; f}}};", "(OR FALSE (AND (AND a e) (X (AND b f))))"},
      {"sequence {{a} : {b ; c}};", "(AND (AND a b) (X c))"},
      {"sequence {{{a ; b} | {c}} ; d};", "(OR (AND a (X (AND b (X d)))) (AND c (X d)))"},
      {"{a ; b} |-> {c}!;", "(OR (NOT (AND a (X b))) (AND a (X (AND b c))))"},
      {"{a ; b} |=> {c}!;", "(OR (NOT (AND a (X b))) (AND a (X (AND b (X c)))))"},
      {"{a}(always c);", "(OR (NOT a) (AND a (G c)))"},
      {"always ({a[*2]} |-> {b}!);", "(G (OR (NOT (AND a (X a))) (AND a (X (AND a b)))))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core(c.text), c.ltl) << c.text;
  }
}

TEST_F(PslSereTest, TheEliminationLeavesOnlyTheLtlSubset) {
  node_ptr f = parse("{a ; b} |-> {c}!;");
  node_ptr g = PslNode_remove_sere(env, f);
  EXPECT_TRUE(PslNode_is_ltl(g)) << sx(g);
  EXPECT_EQ(sx(g), "(OR (NOT (AND a (PX! b))) (AND a (PX! (AND b c))))");
}

// The trailing [*] and [+] of a concatenation are dealt with once for the
// whole chain, at its end and in the alternatives it holds.
TEST_F(PslSereTest, TrailingRepetitionsOfAChainAreDealtWithAtItsEnd) {
  const struct {
    const char* text;
    const char* ltl;
  } cases[] = {
      {"{a} |-> {b ; c ; [*]}!;", "(OR (NOT a) (AND (AND a b) (X c)))"},
      {"{a} |-> {b ; c ; d[*] ; [*]}!;", "(OR (NOT a) (AND (AND a b) (X c)))"},
      {"{a} |=> {b ; c ; d[+]}!;", "(OR (NOT a) (AND a (X (AND b (X (AND c (X (U d d))))))))"},
      {"{a} |-> {{b ; c[*]} | {d ; [*]}}!;", "(OR (NOT a) (OR (AND a b) (AND a d)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(core(c.text), c.ltl) << c.text;
}

// A count is unfolded into copies of its operand, which every later
// rewriting walks one call per element: a large one, or counts nested
// into a large product, are refused instead of running the stack out.
TEST_F(PslSereTest, ACountUnfoldedPastItsLimitIsRefused) {
  struct Case {
    const char* text;
    bool refused;
  } cases[] = {
      {"{a[*4096]} |=> {c}!;", false},           {"{a[*4097]} |=> {c}!;", true},
      {"{a[*66667]} |=> {c}!;", true},           {"{{a ; b[*60]}[*60]} |=> {c}!;", false},
      {"{{a ; b[*100]}[*100]} |=> {c}!;", true},
  };
  for (const Case& c : cases) {
    node_ptr tree = parse(c.text);
    clear_errors();
    const bool refused = reports([&] { PslNode_convert_psl_to_core(env, tree); });
    EXPECT_EQ(refused, c.refused) << c.text << "\n" << error_text();
    if (c.refused) {
      EXPECT_NE(error_text().find("unfolds into more than 4096 elements"), std::string::npos) << c.text;
    }
  }
}

}  // namespace
