// SERE rewriting: counted stars, the rules of one pass, the normal form
// and its memo, the bounds on expansions, the structural operations and
// builders; checked against the brute-force matcher on every word.
#include "psl_rewrite_fixture.h"
#include "teld_test_seeds.h"

namespace {

class SereRewriteTest : public PslRewriteTest {
 protected:
  node_ptr pass(node_ptr s, bool* changed) { return PSL_sere_rewrite_1(env, s, changed); }
  node_ptr normal(node_ptr s) { return PSL_rewrite_sere(env, s); }
  node_ptr remove_counts(node_ptr s) { return psl_node_sere_remove_star_count(nodes, s); }
  node_ptr br(node_ptr e) { return op(PSL_SERE_BRACES, e); }
  node_ptr cat(node_ptr a, node_ptr b) { return op(PSL_SERE_CONCAT, a, b); }
};

TEST_F(SereRewriteTest, CountedStarsExpandIntoCopies) {
  node_ptr a = sere("a");
  node_ptr empty = op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, op(TRUE, Nil)), num(0));
  struct Case {
    const char* text;
    node_ptr expect;
  } cases[] = {
      {"a[*3]", cat(a, cat(a, a))},
      {"a[*1]", a},
      {"a[*0:2]", psl_node_make_sere_compound(nodes, psl_node_make_sere_compound(nodes, empty, OR, a), OR, cat(a, a))},
      {"a[*2:1]", cat(a, a)},
      {"[*2]", cat(br(op(TRUE, Nil)), br(op(TRUE, Nil)))},
      // A count inside an uncounted repetition is expanded too.
      {"{a[*2]}[*]", op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, cat(a, a)))},
      // [*0] stays: it is the empty SERE.
      {"a[*0]", op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, a), num(0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remove_counts(sere(c.text)), c.expect) << c.text << " gave " << text(remove_counts(sere(c.text)));
  }
  // A count over a bare expression (as a pass leaves repeated operands)
  // expands into letters.
  node_ptr bare = op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, atom("a")), num(2));
  EXPECT_EQ(remove_counts(bare), cat(a, a));
}

TEST_F(SereRewriteTest, ExpansionsBeyondTheBoundAreRefusedWithTheSere) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"a[*100000000]",
       "SERE repetition expands to 100000000 boolean elements, beyond the bound of 1024: {{a}[*100000000]}"},
      {"a[*0:2147483647]", "SERE repetition expands to 2147483647 boolean elements, beyond the bound of 1024: "},
      {"{a ; b}[*600]", "SERE repetition expands to 1200 boolean elements, beyond the bound of 1024: "},
      {"{{a[*100]}[*100]}", "SERE repetition expands to 10000 boolean elements, beyond the bound of 1024: "},
      {"{{a[*1000]}[*]} && {{b[*999]}[*]}", "SERE product repeats to 999000 cycles, beyond the bound of 1024: "},
      {"a[*x]", "SERE repetition count is not a number of 0 or more: "},
      {"a[*1:y]", "SERE repetition count is not a number of 0 or more: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    node_ptr s = sere(c.text);
    clear_errors();
    EXPECT_TRUE(reports([&] { normal(s); }));
    EXPECT_NE(error_text().find(c.message), std::string::npos) << error_text();
  }
  // At the bound the expansion is made.
  node_ptr s = sere("a[*1024]");
  node_ptr r = Nil;
  EXPECT_FALSE(reports([&] { r = normal(s); }));
  EXPECT_EQ(psl_sere_compute_length(env, r), 1024);
  node_ptr both = sere("{a[*1024]} && {b[*1024]}");
  EXPECT_FALSE(reports([&] { r = normal(both); }));
  EXPECT_EQ(psl_sere_compute_length(env, r), 1024);
}

TEST_F(SereRewriteTest, TheRulesGiveTheirNormalForms) {
  struct Case {
    const char* text;
    const char* expect;  // the SERE inside its outer braces
  } cases[] = {
      {"{a} && {b}", "a & b"},
      {"{a} && {TRUE}", "a"},
      {"{a} && {!a}", "FALSE"},
      {"{a} && {b ; c}", "FALSE"},
      {"{a} && {b[*] ; c}", "a & c"},
      {"{a} & {b ; c}", "a & b ; c"},
      {"{b ; c} & {a}", "a & b ; c"},
      {"{a ; b ; d} | {a ; c}", "a ; {{b ; d} | {c}}"},
      {"{a} | {a}", "a"},
      {"{a} : {b}", "{a} : {b}"},
  };
  for (const Case& c : cases) {
    // The expected SERE may hold braces that the normal form drops.
    EXPECT_EQ(normal(sere(c.text)), normal(sere(c.expect)))
        << c.text << " gave " << text(normal(sere(c.text))) << ", not " << text(sere(c.expect));
  }
}

TEST_F(SereRewriteTest, OnePassFiresTheFirstRuleThatApplies) {
  struct Case {
    const char* text;
    const char* expect;
    bool changed;
  } cases[] = {
      {"{a[*]} && {b[*]}", "(a & b)[*]", true},
      {"{a} && {b[*] ; c}", "{a} && {c}", true},
      {"{a} | {a}", "a", false},
      {"a", "a", false},
      {"{a ; b} : {c}", "{a ; b} : {c}", false},
  };
  for (const Case& c : cases) {
    bool changed = false;
    node_ptr r = pass(sere(c.text), &changed);
    EXPECT_EQ(r, sere(c.expect)) << c.text << " gave " << text(r);
    EXPECT_EQ(changed, c.changed) << c.text;
  }
  // Leaves and identifiers come back as they are, null gives null.
  bool changed = false;
  EXPECT_EQ(pass(atom("a"), &changed), atom("a"));
  EXPECT_EQ(pass(Nil, &changed), Nil);
  EXPECT_FALSE(changed);
}

TEST_F(SereRewriteTest, FreeStarsOfFixedLengthsRepeatToTheirCommonMultiple) {
  node_ptr r1 = sere("a ; b");
  node_ptr r2 = sere("c ; {d ; e}");
  node_ptr star1 = op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, r1));
  node_ptr star2 = op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, r2));
  bool changed = false;
  node_ptr r = pass(psl_node_make_sere_2ampersand(nodes, star1, star2), &changed);
  node_ptr c1 = cat(r1, cat(r1, r1));
  node_ptr c2 = cat(r2, r2);
  EXPECT_EQ(r, op(PSL_SERE_REPEAT, op(PSL_REPEAT_STAR, psl_node_make_sere_2ampersand(nodes, c1, c2)))) << text(r);
  EXPECT_TRUE(changed);
}

TEST_F(SereRewriteTest, TheMemoGivesTheNormalFormAgain) {
  node_ptr s = sere("{a ; b[*2]} && {c[*] ; a ; b}");
  node_ptr first = normal(s);
  node_ptr start = remove_counts(s);
  EXPECT_EQ(sere_memoized(env, start), first);
  EXPECT_EQ(normal(s), first);
  // The normal form is its own normal form, and a SERE holding a memoised
  // part still reaches its normal form (a memo hit marks a change).
  EXPECT_EQ(normal(first), first);
  node_ptr bigger = sere("{{a ; b[*2]} && {c[*] ; a ; b}} ; c");
  EXPECT_EQ(normal(bigger), normal(normal(bigger)));
  EXPECT_EQ(sere_difference(bigger, normal(bigger), 3, 4), "");
}

// SEREs on which a rule as first stated would change the language: the
// empty word, counts and mixed spines.
TEST_F(SereRewriteTest, RulesKeepTheLanguageWhereEmptyMatchesMatter) {
  const char* cases[] = {
      "{a} & {b[*] ; c[*]}",                  // a letter against r1 ; r2, both empty
      "{a} & {b[=1]}",                        // a letter against a repetition without the empty word
      "{a} & {b[+]}",                         //
      "{a} & {b[=0]}",                        // ... and with it
      "{a} && {b[=2]}",                       // [= has one-letter words of its own shape
      "{a} && {b[->1]}",                      //
      "{a[*0]} && {b[*]}",                    // [*0] against a star
      "{a[*]} && {b[+]}",                     //
      "{a[*]} && {b[*0]}",                    //
      "{{a[*]} : {b}} && {{c} : {a}}",        // a star under a fusion
      "{{a} : {b}} && {{c[*]} : {a}}",        //
      "{{a[*]} : {b}} && {{c[*]} : {a}}",     //
      "{{a ; b[*]} : {c}} && {a ; c}",        // a spine mixing ; and :
      "{{{a} : {b[*]}} ; c} | {{a} : {c}}",   //
      "{{a} : {b[*]}} & {{a} : {c}}",         // & under a fusion with empty rests
      "{a[*]} && {{b ; c}[+]}",               //
      "{[*]} && {a}",                         //
      "{a} & {[*]}",                          //
      "{{a}[*2]} && {{b} ; {c}}",             // a counted star against a concatenation
      "{{{a} : {b[*]}} ; c} & {a}",           // peeling a spine that mixes ; and :
      "{a[*] ; b[+]} && {{c} : {c ; b[+]}}",  // a star against a letter under a fusion
  };
  for (const char* c : cases) {
    node_ptr s = sere(c);
    EXPECT_EQ(sere_difference(s, normal(s), 3, 5), "") << c;
  }
}

TEST_F(SereRewriteTest, EmptinessAndLengthFollowTheOperators) {
  struct Case {
    const char* text;
    bool empty;
    int length;
  } cases[] = {
      {"a", false, 1},
      {"a ; b", false, 2},
      {"{a} : {b ; c}", false, 2},
      {"a[*0]", true, 0},
      {"a[*]", true, -1},
      {"a[*2]", false, -1},
      {"{a[*]}[*2]", true, -1},
      {"a[*0:2]", true, -1},
      {"a[*1:2]", false, -1},
      {"a[+]", false, -1},
      {"{a[*]}[+]", true, -1},
      {"[+]", false, -1},
      {"[*]", true, -1},
      {"a[=0]", true, -1},
      {"a[=0:2]", true, -1},
      {"a[=1]", false, -1},
      {"a[->1]", false, -1},
      {"{a[*]} : {b[*]}", false, -1},
      {"{a[*]} & {b[*]}", true, -1},
      {"{a[*]} && {b}", false, -1},
      {"{a[*]} | {b}", true, -1},
      {"{a ; b[*0]}", false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(psl_sere_contain_empty(sere(c.text)), c.empty) << c.text;
    EXPECT_EQ(psl_sere_compute_length(env, sere(c.text)), c.length) << c.text;
  }
}

TEST_F(SereRewriteTest, SpinesArePeeledAtTheirEnds) {
  node_ptr s = sere("{a ; b} ; {{c} : {d}}");
  node_ptr a = sere("a"), d = sere("d");
  EXPECT_EQ(psl_node_sere_get_leftmost(s), a);
  EXPECT_EQ(psl_node_sere_get_rightmost(s), d);
  EXPECT_EQ(PSL_sere_rewrite_1_get_op(s, a, true), PSL_SERE_CONCAT);
  EXPECT_EQ(PSL_sere_rewrite_1_get_op(s, d, false), PSL_SERE_FUSION);
  EXPECT_EQ(PSL_sere_rewrite_1_get_op(a, a, true), -1);
  EXPECT_EQ(psl_node_prune_date07(nodes, s, a, true), cat(br(sere("b")), br(sere("{c} : {d}"))));
  EXPECT_EQ(psl_node_prune_date07(nodes, s, d, false), cat(br(sere("a ; b")), br(sere("c"))));
  EXPECT_EQ(psl_node_prune_date07(nodes, br(cat(a, sere("b"))), a, true), br(sere("b")));
  EXPECT_EQ(psl_node_prune_date07(nodes, a, a, true), Nil);
  EXPECT_TRUE(PSL_sere_rewrite_1_is_concat_fusion(s, true));
  EXPECT_FALSE(PSL_sere_rewrite_1_is_concat_fusion(sere("{{a} | {b}} ; c"), true));
  EXPECT_TRUE(PSL_sere_rewrite_1_is_concat_fusion_prop_star(sere("a[*] ; b"), true));
  EXPECT_FALSE(PSL_sere_rewrite_1_is_concat_fusion_prop_star(sere("a[*2] ; b"), true));
  EXPECT_TRUE(PSL_sere_rewrite_1_is_concat_fusion_prop_plus(sere("a[+] ; b"), true));
  EXPECT_EQ(psl_node_sere_get_leftmost(sere("{{a} | {b}} ; c")), Nil);
  // ({a} : {b[*]}) ; {c} is not {a} : ({b[*]} ; {c}): the second matches
  // one letter where a and c hold, the first does not.
  node_ptr mixed = sere("{{a} : {b[*]}} ; {c}");
  EXPECT_FALSE(psl_sere_peel_is_sound(mixed, a, true));
  EXPECT_TRUE(psl_sere_peel_is_sound(sere("{{a} : {b[+]}} ; {c}"), a, true));
  EXPECT_TRUE(psl_sere_peel_is_sound(sere("{{a} ; {b[*]}} ; {c}"), a, true));
}

TEST_F(SereRewriteTest, BuildersSimplify) {
  node_ptr a = atom("a"), b = atom("b"), na = op(NOT, a), t = op(TRUE, Nil), f = op(FALSE, Nil);
  struct Case {
    node_ptr got, expect;
  } cases[] = {
      {Psl_make_not(nodes, t), f},
      {Psl_make_not(nodes, num(0)), t},
      {Psl_make_not(nodes, na), a},
      {Psl_make_not(nodes, a), na},
      {Psl_make_and(nodes, a, a), a},
      {Psl_make_and(nodes, a, na), f},
      {Psl_make_and(nodes, t, b), b},
      {Psl_make_and(nodes, a, num(0)), f},
      {Psl_make_and(nodes, a, b), op(AND, a, b)},
      {Psl_make_or(nodes, na, a), t},
      {Psl_make_or(nodes, f, b), b},
      {Psl_make_or(nodes, a, num(1)), t},
      {Psl_make_or(nodes, a, b), op(OR, a, b)},
      {Psl_make_imply(nodes, a, a), t},
      {Psl_make_imply(nodes, a, na), na},
      {Psl_make_imply(nodes, t, b), b},
      {Psl_make_imply(nodes, f, b), t},
      {Psl_make_imply(nodes, na, f), a},
      {Psl_make_imply(nodes, a, f), na},
      {Psl_make_imply(nodes, a, b), op(IMPLIES, a, b)},
      {Psl_make_imply_or_and(nodes, IMPLIES, a, b), op(IMPLIES, a, b)},
      {Psl_make_imply_or_and(nodes, AND, a, b), op(AND, a, b)},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].expect) << "case " << i << ": " << text(cases[i].got);
  }
}

// Every pass and the whole rewriting keep the language, on every word up
// to length 6 over two atoms (4 over three), for seeded random SEREs.
TEST_F(SereRewriteTest, RandomSeresKeepTheirLanguage) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 40; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SERE_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    const int len = atoms == 3 ? 4 : 6;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = gen.sere(3);
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    node_ptr s = sere(t.substr(1, t.size() - 2));
    node_ptr current = remove_counts(s);
    ASSERT_EQ(sere_difference(s, current, atoms, len), "") << "star-count removal";
    int passes = 0;
    for (bool changed = true; changed; ++passes) {
      ASSERT_LT(passes, 200) << "no normal form";
      changed = false;
      node_ptr next = pass(current, &changed);
      ASSERT_EQ(sere_difference(current, next, atoms, len), "") << "pass " << passes;
      current = next;
    }
    EXPECT_EQ(normal(s), current);
    // Rewriting the normal form again (its braces dropped by the star-count
    // removal) keeps the language.
    EXPECT_EQ(sere_difference(current, normal(current), atoms, len), "");
  }
}

}  // namespace
