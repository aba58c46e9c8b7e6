// The Automaton type: constructors, the SERE translation, the regular
// operations, determinisation, complement, reductions and checks, each
// compared with the brute-force language of every word up to a length; and
// the text, DOT and XMI output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "checker/core/automata/automaton_fixture.h"
#include "teld_test_capture.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

// Compares what the automata operations return with languages worked out by brute force, where a
// language is one flag per word of a fixed word list. The tests build small automata from
// expressions or parsed SEREs, turn each result into a language or a printed shape, and compare it
// with the set operation that defines it. Options sit on the shared manager and affect automata
// built afterwards, so tests set them before building and put them back before building others.
// Results are held in owners that release them, while the operands stay with the test. The later
// fixtures add random operands under several option sets, and the text, DOT and XMI output.
class AutomatonOpsTest : public AutomatonTest {
 protected:
  // The printers write to a FILE, so the text is captured and returned as a string that a test can
  // compare whole or search.
  std::string listing(Automaton_ptr a) {
    return teld_written_text([&](std::FILE* f) { AbstractAutomaton_print(ABSTRACT_AUTOMATON(a), env, f); });
  }
  std::string dot(Automaton_ptr a) {
    return teld_written_text([&](std::FILE* f) { AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a), env, f); });
  }
  // Writes every transition as "source->target:letters ". Plain counts locations from 0 and the
  // output from 1, so the numbers agree with the automaton's own identifiers. Over two variables
  // there are four letters, 0 to 3, and letter l is bit l of the label's number: a holds in
  // letters 1 and 3, which gives 2 + 8 = 10.
  std::string transitions(Automaton_ptr a) {
    std::string out;
    const Plain p = plain(a, 2);
    for (size_t s = 0; s < p.moves.size(); ++s) {
      for (const auto& [letters, t] : p.moves[s]) {
        out += std::to_string(s + 1) + "->" + std::to_string(t + 1) + ":" + std::to_string(letters) + " ";
      }
    }
    return out;
  }
  // Shorthand for the first variable. A test with a local automaton called a hides this method, so
  // such tests write vars[0] instead.
  node_ptr a() { return vars[0]; }
  node_ptr b() { return vars[1]; }
};

TEST_F(AutomatonOpsTest, ElementaryAutomataAcceptTheirWords) {
  const Words w(2, 3);
  const LangOps ops{w};
  AutomatonOwned empty(Automaton_create_empty(manager));
  AutomatonOwned epsilon(Automaton_create_empty_word(manager));
  // FALSE matches no letter, so zero repetitions is the only way to match and the language is the
  // empty word alone.
  AutomatonOwned star_false(automaton_propositional_kleene_star(manager, F()));
  AutomatonOwned star_a(automaton_propositional_kleene_star(manager, a()));
  AutomatonOwned letter_false(Automaton_create_from_expr(manager, F()));
  const Lang none = ops.make([](const psl_oracle::Word&) { return false; });
  const Lang only_empty = ops.make([](const psl_oracle::Word& x) { return x.empty(); });
  // The empty word passes, because the loop finds no letter to refuse. That suits the star; the
  // check of the plus further down has to subtract it.
  const Lang a_words = ops.make([](const psl_oracle::Word& x) {
    for (int l : x) {
      if ((l & 1) == 0) return false;
    }
    return true;
  });
  EXPECT_EQ(difference(language(empty.get(), 2, w), none, w), "");
  EXPECT_EQ(difference(language(epsilon.get(), 2, w), only_empty, w), "");
  EXPECT_EQ(difference(language(star_false.get(), 2, w), only_empty, w), "");
  EXPECT_EQ(difference(language(star_a.get(), 2, w), a_words, w), "");
  // An unsatisfiable letter: one non-final location, no transition.
  EXPECT_EQ(AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(letter_false.get())), 1);
  EXPECT_EQ(AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(letter_false.get())), 0);
  // The Kleene star of the empty language is the empty word; the plus of a
  // is every non-empty word of a letters.
  AutomatonOwned star_empty(Automaton_kleene_star(manager, empty.get()));
  EXPECT_EQ(difference(language(star_empty.get(), 2, w), only_empty, w), "");
  AutomatonOwned letter_a(Automaton_create_from_expr(manager, a()));
  AutomatonOwned plus_a(Automaton_kleene_plus(manager, letter_a.get()));
  EXPECT_EQ(difference(language(plus_a.get(), 2, w), ops.minus(a_words, only_empty), w), "");
}

TEST_F(AutomatonOpsTest, ShapesOfTheLetterAndTheConcatenation) {
  // Letters over v0, v1: bit 0 of a letter is v0 (a), bit 1 is v1 (b); a
  // label's number is the set of its letters.
  AutomataManager_set_keep_complete(manager, true);
  AutomatonOwned letter(Automaton_create_from_expr(manager, a()));
  // With completeness kept, location 3 takes what a refuses: 5 is letters 0 and 2, where a is
  // false, and 10 is letters 1 and 3. The final location 2 also goes to the sink on 15, all four
  // letters, so any word longer than one letter is refused.
  EXPECT_EQ(transitions(letter.get()), "1->3:5 1->2:10 2->3:15 3->3:15 ");
  // Only the header is compared, by cutting the listing at the first "Initial"; the sink line is
  // looked for separately.
  EXPECT_EQ(listing(letter.get()).substr(0, listing(letter.get()).find("Initial")),
            "Print of automaton:\nType of automaton = 0\nIs complete = 1\nType of labels = 0\nNumber of locations 3\n");
  EXPECT_NE(listing(letter.get()).find("Sink location: 3\n"), std::string::npos);
  // Switched off before the operands are built again, so that the concatenation's expected shape
  // has no sink location or transitions into one.
  AutomataManager_set_keep_complete(manager, false);

  AutomatonOwned la(Automaton_create_from_expr(manager, a()));
  AutomatonOwned lb(Automaton_create_from_expr(manager, b()));
  AutomatonOwned cat(Automaton_concatenation(manager, la.get(), lb.get()));
  // The 10 is a and the 12 is b, letters 2 and 3 (4 + 8). The middle location is numbered 3 and
  // the final one 2, so identifiers do not follow the order along the path.
  EXPECT_EQ(transitions(cat.get()), "1->3:10 3->2:12 ");
  const Plain p = plain(cat.get(), 2);
  EXPECT_EQ(p.initial, 0);
  EXPECT_EQ(p.final, (std::vector<bool>{false, true, false}));
  // Concatenating with the empty word keeps the language; with the empty
  // language it is empty.
  const Words w(2, 4);
  AutomatonOwned epsilon(Automaton_create_empty_word(manager));
  AutomatonOwned empty(Automaton_create_empty(manager));
  AutomatonOwned same(Automaton_concatenation(manager, la.get(), epsilon.get()));
  AutomatonOwned none(Automaton_concatenation(manager, la.get(), empty.get()));
  EXPECT_EQ(difference(language(same.get(), 2, w), language(la.get(), 2, w), w), "");
  // The result is judged by the emptiness check and not by its shape, so locations that lead
  // nowhere may remain in it.
  EXPECT_TRUE(Automaton_emptyness_check(manager, none.get()));
  // n times: 0 gives the operand itself, 2 the three-letter words.
  EXPECT_EQ(Automaton_concatenation_n_times(manager, la.get(), 0), la.get());
  AutomatonOwned three(Automaton_concatenation_n_times(manager, la.get(), 2));
  const LangOps ops{w};
  const Lang la_lang = language(la.get(), 2, w);
  // The count is the number of concatenations, not of operands: 2 gives a;a;a. Over two variables
  // that is 2 * 2 * 2 = 8 words, all within the length limit of 4.
  EXPECT_EQ(difference(language(three.get(), 2, w), ops.concat(la_lang, ops.concat(la_lang, la_lang)), w), "");
}

TEST_F(AutomatonOpsTest, FusionComplementContainmentAndReduction) {
  const Words w(2, 4);
  AutomatonOwned la(Automaton_create_from_expr(manager, a()));
  AutomatonOwned lb(Automaton_create_from_expr(manager, b()));
  AutomatonOwned fused(Automaton_fusion(manager, la.get(), lb.get()));
  AutomatonOwned both(Automaton_create_from_expr(manager, AND_(a(), b())));
  // Fusion overlaps the last letter of the first word with the first letter of the second. For two
  // one-letter operands both conditions fall on the same letter, so the result is the one-letter
  // word 3, where a and b both hold.
  EXPECT_EQ(difference(language(fused.get(), 2, w), language(both.get(), 2, w), w), "");
  // The complement of the empty automaton accepts every word, the empty
  // one included, also when the manager keeps types and completeness (the
  // empty automaton then says it is deterministic and complete).
  for (bool complete : {false, true}) {
    AutomataManager_set_keep_complete(manager, complete);
    AutomataManager_set_keep_automaton_type(manager, complete);
    // Built inside the loop, after the options are set, so that the second round gets an empty
    // automaton that carries the type and completeness marks.
    AutomatonOwned empty(Automaton_create_empty(manager));
    AutomatonOwned all(Automaton_complement(manager, empty.get()));
    const Lang l = language(all.get(), 2, w);
    // Every word must be accepted: with four letters and lengths 0 to 4 that is 1 + 4 + 16 + 64 +
    // 256 = 341. The cast matches the signed type std::count returns.
    EXPECT_EQ(std::count(l.begin(), l.end(), true), static_cast<long>(w.all.size())) << complete;
  }
  AutomataManager_set_keep_complete(manager, false);
  AutomataManager_set_keep_automaton_type(manager, false);
  // The order of the arguments matters: letter 3 satisfies a, so a AND b lies within a, but letter
  // 1 satisfies a without b and breaks the converse.
  EXPECT_TRUE(Automaton_containment(manager, both.get(), la.get()));
  EXPECT_FALSE(Automaton_containment(manager, la.get(), both.get()));
  AutomatonOwned minimal(Automaton_minimize(manager, fused.get()));
  EXPECT_TRUE(Automaton_equals(manager, fused.get(), minimal.get()));
  // Reduction type 1 is the minimisation, type 2 is reported.
  AutomataManager_set_reduction_algo_type(manager, 1);
  AutomatonOwned reduced(Automaton_nfa_reduction(manager, fused.get()));
  // Equal listings are stricter than equal languages: numbering and labels must agree as well,
  // which shows that type 1 takes the same route as the minimisation.
  EXPECT_EQ(listing(reduced.get()), listing(minimal.get()));
  AutomataManager_set_reduction_algo_type(manager, 2);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Automaton_nfa_reduction(manager, fused.get()); }));
  EXPECT_NE(errors().find("Unknown type of reduction algorithm: 2"), std::string::npos);
  AutomataManager_set_reduction_algo_type(manager, 0);
}

TEST_F(AutomatonOpsTest, SeresWithoutATranslationAreReported) {
  // The last case puts an untranslatable part inside a concatenation whose other side is fine: the
  // whole translation must then give null, not an automaton for the half that worked.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{a[*3]}", "Unknown operator in sere: 1005"},
      {"{b[=2]}", "Unknown operator in sere: 1054"},
      {"{b[->1]}", "Unknown operator in sere: 1055"},
      {"{{a} ; {b[=2]}}", "Unknown operator in sere: 1054"},
  };
  for (const Case& c : cases) {
    // Called to discard messages left by an earlier case, so that the search below cannot succeed
    // on old text.
    errors();
    // No ErrorMgr_protect is needed here: an unsupported operator gives a message and a null
    // result, and control comes back normally.
    EXPECT_EQ(from_sere(sere(c.text)), nullptr) << c.text;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.text;
  }
  EXPECT_EQ(from_sere(op(PSL_SERE_BRACES, op(NEXT, vars[0]))), nullptr);
  EXPECT_NE(errors().find("Unknown operator in sere: 212"), std::string::npos);
  // [*0] is the empty word.
  AutomatonOwned empty_word(from_sere(sere("{a[*0]}")));
  ASSERT_NE(empty_word, nullptr);
  const Words w(2, 2);
  AutomatonOwned epsilon(Automaton_create_empty_word(manager));
  EXPECT_EQ(difference(language(empty_word.get(), 2, w), language(epsilon.get(), 2, w), w), "");
  // {a}[*] is one final location with a self-loop on a.
  AutomatonOwned star(from_sere(sere("{a[*]}")));
  EXPECT_EQ(transitions(star.get()), "1->1:10 ");
}

TEST_F(AutomatonOpsTest, EmptinessReadsTheFinalFlags) {
  // A final location made by AbstractAutomaton_new_location is not on the
  // list of final locations.
  AutomatonOwned a(Automaton_create_empty(manager));
  const int f = AbstractAutomaton_new_location(manager, ABSTRACT_AUTOMATON(a.get()), true);
  // The final location exists but nothing leads to it, so the language is still empty; a flag
  // alone is not enough.
  EXPECT_TRUE(Automaton_emptyness_check(manager, a.get()));
  Automaton_new_transition(manager, a.get(), 1, f, vars[0]);
  EXPECT_TRUE(Slist_is_empty(Automaton_get_final_locations(a.get())));
  // The transition from 1 now reaches the flagged location while the list of final locations is
  // still empty. A check that relied on the list would wrongly report emptiness here.
  EXPECT_FALSE(Automaton_emptyness_check(manager, a.get()));
  AutomatonOwned epsilon(Automaton_create_empty_word(manager));
  // No transition is needed when the initial location is itself final, since the empty word is
  // then accepted.
  EXPECT_FALSE(Automaton_emptyness_check(manager, epsilon.get()));
}

TEST_F(AutomatonOpsTest, PruningAndReductionReadIdentifiersFromOneToTheCount) {
  AutomatonOwned odd(Automaton_create_empty(manager));
  // A location added twice would give two identifiers to one location.
  AutomataLoc_ptr extra = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  AbstractAutomaton_add_location(ABSTRACT_AUTOMATON(odd.get()), extra);
  // The automaton now has two locations, so 7 lies beyond the count. Both operations must stop
  // with a message before using such an identifier.
  AutomataLoc_set_id(extra, 7);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Automaton_prune_non_accepting_paths(manager, odd.get()); }));
  EXPECT_NE(errors().find("location identifier 7 is outside 1 to 2"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Automaton_nfa_reduction(manager, odd.get()); }));
  EXPECT_NE(errors().find("location identifier 7 is outside 1 to 2"), std::string::npos);
}

// ---- Every operation against the languages of its operands -------------------------------

struct OptionSet {
  // Shown in the trace of a failing check, together with the seed.
  const char* name;
  int algorithm;
  bool keep_types, keep_complete, keep_support, minimize;
};
// The rows are chosen combinations, not all of them. Supports are kept only with the choosing
// algorithm, minimisation is on only in the last row, and types and completeness are switched on
// together.
const OptionSet kOptionSets[] = {
    {"default", AUTOMATA_ALGO_INTERSECT, false, false, false, false},
    {"letters", AUTOMATA_ALGO_ALPHABET, false, false, false, false},
    {"chosen with supports", AUTOMATA_ALGO_CHOOSE, false, false, true, false},
    {"complete and typed", AUTOMATA_ALGO_INTERSECT, true, true, false, false},
    {"complete letters minimised", AUTOMATA_ALGO_ALPHABET, true, true, false, true},
};

class AutomatonLanguageTest : public AutomatonTest {
 protected:
  // Sets every option, including those that are off, so nothing carries over from the set used
  // before.
  void use(const OptionSet& o) {
    AutomataManager_set_algorithm_type(manager, o.algorithm);
    AutomataManager_set_keep_automaton_type(manager, o.keep_types);
    AutomataManager_set_keep_complete(manager, o.keep_complete);
    AutomataManager_set_keep_support_set_in_location(manager, o.keep_support);
    AutomataManager_set_minimize_automaton(manager, o.minimize);
  }

  // The operation's answer on a and b against the languages, for one shape
  // of word set.
  void check_pair(Automaton_ptr x, Automaton_ptr y, int k, const Words& w) {
    const LangOps ops{w};
    const Lang lx = language(x, k, w), ly = language(y, k, w);
    // Takes ownership of the operation's result, compares its language and hands the owner back.
    // Where the caller ignores the return value the automaton is released at once; the
    // determinised and minimised ones are kept for further checks.
    auto check = [&](const char* what, Automaton_ptr got, const Lang& expect) {
      AutomatonOwned owned(got);
      EXPECT_EQ(difference(language(got, k, w), expect, w), "") << what;
      return owned;
    };
    check("union", Automaton_union(manager, x, y), ops.unite(lx, ly));
    check("intersection", Automaton_intersection(manager, x, y), ops.meet(lx, ly));
    // Expected as ops.prefixed, not as ops.meet: this operation and the intersection above have
    // different languages and must not be exchanged.
    check("and", Automaton_and(manager, x, y), ops.prefixed(lx, ly));
    check("concatenation", Automaton_concatenation(manager, x, y), ops.concat(lx, ly));
    check("fusion", Automaton_fusion(manager, x, y), ops.fusion(lx, ly));
    check("difference", Automaton_difference(manager, x, y), ops.minus(lx, ly));
    check("star", Automaton_kleene_star(manager, x), ops.star(lx));
    check("plus", Automaton_kleene_plus(manager, x), ops.plus(lx));
    check("reverse", Automaton_reverse(manager, x), ops.reverse(lx));
    check("complement", Automaton_complement(manager, x), ops.complement(lx));
    // A count of 1 means one concatenation, x followed by x. A count of 0 would return x itself,
    // which check would then release under the caller.
    check("twice", Automaton_concatenation_n_times(manager, x, 1), ops.concat(lx, lx));
    check("prune", Automaton_prune(manager, x), lx);
    check("prune non-accepting", Automaton_prune_non_accepting_paths(manager, x), lx);
    check("reduction", Automaton_nfa_reduction(manager, x), lx);
    AutomatonOwned d = check("determinisation", Automaton_determinize(manager, x), lx);
    EXPECT_TRUE(deterministic_and_complete(d.get(), k));
    AutomatonOwned m = check("minimisation", Automaton_minimize(manager, x), lx);
    EXPECT_TRUE(deterministic_and_complete(m.get(), k));
    // Less or equal, because a determinised automaton may already be minimal.
    EXPECT_LE(AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(m.get())),
              AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(d.get())));
    // The checks: a witness up to the length decides; otherwise the
    // automata themselves are searched.
    AutomatonOwned rest(Automaton_difference(manager, x, y));
    const Lang only_x = ops.minus(lx, ly);
    const bool witness = std::find(only_x.begin(), only_x.end(), true) != only_x.end();
    const bool contained = Automaton_containment(manager, x, y);
    // The implication holds one way only. A short word of x outside y disproves containment, but
    // finding none proves nothing, since the first such word may be longer than the list reaches.
    // The search of the difference below settles both cases.
    if (witness) {
      EXPECT_FALSE(contained);
    }
    EXPECT_EQ(contained, !reaches_final(rest.get()));
    EXPECT_EQ(Automaton_emptyness_check(manager, x), !reaches_final(x));
    if (std::find(lx.begin(), lx.end(), true) != lx.end()) {
      EXPECT_FALSE(Automaton_emptyness_check(manager, x));
    }
    // Equality is containment both ways. The second call runs only if the first holds.
    EXPECT_EQ(Automaton_equals(manager, x, y), contained && Automaton_containment(manager, y, x));
    EXPECT_TRUE(Automaton_equals(manager, x, m.get()));
  }
};

TEST_F(AutomatonLanguageTest, RandomSeresAndTheirOperations) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 10; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_AUTOMATON_SEEDS", defaults)) {
    // Every third seed uses three variables. The length limits balance the cost: three variables
    // give 8 letters and 8^4 = 4096 words of length 4, and two variables give 4 letters and 4^6 =
    // 4096 words of length 6.
    const int k = seed % 3 == 0 ? 3 : 2;
    const Words w(k, k == 3 ? 4 : 6);
    // A pair check computes many languages, concatenations and stars among them, so it uses a
    // smaller list: the longest length has 512 words for three variables and 256 for two.
    const Words short_words(k, k == 3 ? 3 : 4);
    for (const OptionSet& o : kOptionSets) {
      SCOPED_TRACE(std::to_string(seed) + " " + o.name);
      use(o);
      // Created afresh for each option set from the same number, so all option sets see the same
      // two expressions and a failure under only one of them points at its options.
      psl_oracle::RandomPsl gen(seed * 7 + 1, k);
      // Counted repetitions such as [*3] or [=2] have no translation, and the assertion on the
      // operand below would fail on them.
      gen.set_counts(false);
      std::vector<AutomatonOwned> operands;
      for (int i = 0; i < 2; ++i) {
        const std::string text = gen.sere(2);
        SCOPED_TRACE(text);
        // One tree feeds both sides: the oracle reads it directly, and the translation gets it
        // with the atoms replaced by the model's variables.
        node_ptr atoms = atoms_sere(text);
        AutomatonOwned a(from_sere(over_vars(atoms)));
        // Fatal, unlike the language checks, because everything after it uses the automaton.
        ASSERT_NE(a, nullptr) << errors();
        EXPECT_EQ(difference(language(a.get(), k, w), sere_language(atoms, k, w), w), "") << "translation";
        operands.push_back(std::move(a));
      }
      check_pair(operands[0].get(), operands[1].get(), k, short_words);
    }
  }
}

// ---- Output ---------------------------------------------------------------------------------

class AutomatonOutputTest : public AutomatonOpsTest {};

TEST_F(AutomatonOutputTest, TextListing) {
  AutomatonOwned bare(Automaton_create());
  // With no locations the listing ends after the count: there is no line for an initial location
  // and no STATE block.
  EXPECT_EQ(listing(bare.get()),
            "Print of automaton:\nType of automaton = 0\nIs complete = 0\nType of labels = 0\nNumber of locations 0\n");
  AutomatonOwned epsilon(Automaton_create_empty_word(manager));
  EXPECT_EQ(listing(epsilon.get()),
            "Print of automaton:\nType of automaton = 2\nIs complete = 0\nType of labels = 0\nNumber of locations 1\n"
            "Initial location: 1\nSTATE 1\nFINAL STATE\nNO OUT TRANS\n");
  AutomatonOwned letter(Automaton_create_from_expr(manager, vars[0]));
  // Only the block of location 1 is searched for, so the check does not depend on the header. The
  // whole listing is printed if the search fails.
  EXPECT_NE(listing(letter.get()).find("STATE 1\nSTART TRANS: \nEnd location: 2 - label: v0\nEND TRANS\n"),
            std::string::npos)
      << listing(letter.get());
}

TEST_F(AutomatonOutputTest, DotGraphsReadBackThroughGraphviz) {
  AutomatonOwned empty(Automaton_create_empty(manager));
  EXPECT_EQ(
      dot(empty.get()),
      "digraph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\ninit [shape=plaintext,label=\"\"]\n"
      "init -> \"node1\"\nnode1 [shape = circle] [label = \"1\"]\n}\n");
  // A label whose printed text holds a double quote: a variable named so.
  node_ptr quoted = op(DOT, Nil, atom("q\"x"));
  SymbLayer_declare_state_var(SymbTable_get_layer(st, "model"), quoted, SymbType_create(env, TAG_BOOLEAN, Nil));
  // The new variable goes into a layer that is already committed, so the layer is taken out of
  // both encodings and committed again for them to learn of it. The BDD encoding rests on the
  // boolean one: it is removed first and committed last.
  BaseEnc_remove_layer(BASE_ENC(enc), "model");
  BaseEnc_remove_layer(BASE_ENC(bool_enc), "model");
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
  BaseEnc_commit_layer(BASE_ENC(enc), "model");
  AutomatonOwned letter(Automaton_create_from_expr(manager, quoted));
  const std::string text = dot(letter.get());
  // The quote must be written as \" in the DOT text, or the label would end after q.
  EXPECT_NE(text.find("[label = \"q\\\"x\"]"), std::string::npos) << text;
  // The checks on the text have already run by now; only the round trip through the external
  // program is skipped.
  if (std::system("command -v dot > /dev/null 2>&1") != 0) GTEST_SKIP() << "graphviz is not installed";
  TeldTempDir dir;
  const std::string path = dir.file("a.dot");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before dot reads it.
  std::ofstream(path) << text;
  EXPECT_EQ(std::system(("dot -Tplain " + path + " > " + dir.file("a.plain") + " 2>&1").c_str()), 0);
  std::ifstream in(dir.file("a.plain"));
  std::stringstream plain_text;
  plain_text << in.rdbuf();
  // In its plain output graphviz quotes and escapes the label again, so finding the same escaped
  // form shows that it read the label back with its quote intact.
  EXPECT_NE(plain_text.str().find("\"q\\\"x\""), std::string::npos) << plain_text.str();
}

TEST_F(AutomatonOutputTest, XmiDocumentsOfNamedLocations) {
  AutomatonOwned a(Automaton_create());
  AutomataNamedLoc_ptr s1 =
      AutomataNamedLoc_create_and_add_to_automaton(manager, ABSTRACT_AUTOMATON(a.get()), false, "Initial");
  AutomataNamedLoc_ptr s2 =
      AutomataNamedLoc_create_and_add_to_automaton(manager, ABSTRACT_AUTOMATON(a.get()), true, "Initial2");
  // The name holds the characters that XML reserves, to exercise the escaping of attribute values.
  AutomataNamedLoc_create_and_add_to_automaton(manager, ABSTRACT_AUTOMATON(a.get()), false, "a<b&\"c\"");
  // Only this location is made initial, which is why it alone is expected as a pseudolocation of
  // kind "initial" while the second is a plain state.
  AbstractAutomaton_add_initial_location(ABSTRACT_AUTOMATON(a.get()), AUTOMATA_LOC(s1));
  Automaton_new_transition(manager, a.get(), 1, 2, vars[0]);
  Automaton_new_transition(manager, a.get(), 1, 2, AND_(vars[0], vars[1]));
  Automaton_new_transition(manager, a.get(), 2, 3, T());
  (void)s2;
  for (int flavour : {1, 2}) {
    SCOPED_TRACE(flavour);
    const std::string xmi = teld_written_text([&](std::FILE* f) { Automaton_print_xmi(a.get(), env, f, flavour); });
    EXPECT_NE(xmi.find("<subvertex xmi:type=\"uml:Pseudolocation\" xmi:id=\"_s1\" name=\"Initial\" kind=\"initial\""),
              std::string::npos)
        << xmi;
    EXPECT_NE(xmi.find("<subvertex xmi:type=\"uml:State\" xmi:id=\"_s2\" name=\"Initial2\""), std::string::npos);
    EXPECT_NE(xmi.find("name=\"a&lt;b&amp;&quot;c&quot;\""), std::string::npos) << xmi;
    // Both transitions into 2 are listed once in its incoming; the TRUE one
    // has no trigger, the one of a AND b a trigger named by the label (the
    // escaping writes blanks as character references).
    EXPECT_NE(xmi.find("incoming=\"_t2&#032;_t3\""), std::string::npos) << xmi;
    EXPECT_NE(xmi.find("name=\"(v0&#032;&amp;&#032;v1)\""), std::string::npos) << xmi;
    // The element closes right after its source attribute, so it has no children; this is how the
    // absence of a trigger is seen.
    EXPECT_NE(xmi.find("kind=\"local\" target=\"_s3\" source=\"_s2\" />"), std::string::npos) << xmi;
    // Tests both directions at once: the package must be present for flavour 1 and absent for
    // flavour 2.
    EXPECT_EQ(xmi.find("uml:Package") != std::string::npos, flavour == 1);
    if (flavour == 1) {
      EXPECT_NE(xmi.find("<element subject=\"_s3\" />"), std::string::npos);
      EXPECT_NE(xmi.find("exporter=\"Enterprise&#032;Architect\""), std::string::npos);
      // There are three locations, so the element list must stop at _s3.
      EXPECT_EQ(xmi.find("<element subject=\"_s4\""), std::string::npos);
    }
    TeldTempDir dir;
    const std::string path = dir.file("a.xmi");
    std::ofstream(path) << xmi;
    // A zero status means that the whole document is well-formed XML, including the parts the
    // substring searches do not touch. It does not check the document against a schema.
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << xmi;
  }
}

}  // namespace
