// Sugar formula records to Sugar automata: PSL nodes turned into records
// and the translations of the records and their negations checked against
// the brute-force matcher and lasso evaluator; the refusals; the
// completion, complement and implication of automata.
#include <climits>
#include <deque>
#include <stdexcept>

#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarGenerate.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/SugarNegate.h"
#include "sugar_fixture.h"
#include "sugar_translate_fixture.h"
#include "teld_test_capture.h"
#include "teld_test_seeds.h"

namespace {

// Formula records of PSL nodes, owned here: properties by their operators,
// SEREs by theirs, the propositional letters of SEREs as identifiers named
// by their PSL text.
class SugarRecords {
 public:
  explicit SugarRecords(MarvoEnv_ptr env) : env_(env) {}

  // The returned pointer stays valid as long as this object: a deque does not move its elements
  // when more are added at the end, so records made earlier can be linked as operands. left is
  // untyped because it holds either an operand record or, for an identifier, the characters of its
  // name. A low or high of -1 stands for a count that was not given.
  SugarFormula* make(int kind, void* left = nullptr, SugarFormula* right = nullptr, int low = -1, int high = -1,
                     int flag = 0) {
    records_.push_back(SugarFormula{kind, left, right, low, high, flag});
    return &records_.back();
  }

  // open is stored as the record's flag: 1 for a letter of a property, 0 for a letter inside a
  // SERE.
  SugarFormula* identifier(const std::string& name, int open) {
    // The record points into the stored string itself. names_ has to be a deque for this: a short
    // string keeps its characters inside the object, so a growing vector would move them and leave
    // earlier records dangling.
    names_.push_back(name);
    return make(SUGAR_IDENTIFIER, &names_.back()[0], nullptr, -1, -1, open);
  }

  // Recurses over the operators, making the operand records before the one that links them. C++
  // leaves open which operand of a binary record is made first; only their places in records_
  // depend on it, not the links.
  SugarFormula* property(node_ptr f) {
    const int k = node_get_type(f);
    node_ptr l = car(f), r = cdr(f);
    switch (k) {
      case TRUE:
        return make(SUGAR_TRUE, nullptr, nullptr, -1, -1, 1);
      case FALSE:
        return make(SUGAR_FALSE, nullptr, nullptr, -1, -1, 1);
      case NOT:
      case PSL_TILDE:
        return make(SUGAR_NOT, property(l));
      case AND:
        return make(SUGAR_AND, property(l), property(r));
      case OR:
        return make(SUGAR_OR, property(l), property(r));
      case IMPLIES:
        return make(SUGAR_IMPLIES, property(l), property(r));
      case IFF:
        return make(SUGAR_IFF, property(l), property(r));
      case PSL_X_S:
      case PSL_NEXT_S:
      case PSL_X:
      case PSL_NEXT: {
        // The count hangs as the car of the right child and is absent in the plain form: "X! [2]
        // (a)" gives low 2 and flag 1, "X a" gives low -1 and flag 0. A count of 0, as in "X [0]
        // (a)", stays distinct from no count.
        const int low = r != Nil ? node_get_int(car(r)) : -1;
        return make(SUGAR_NEXT, property(l), nullptr, low, -1, k == PSL_X_S || k == PSL_NEXT_S ? 1 : 0);
      }
      case UNTIL:
      case PSL_UNTIL_S:
      case PSL_UNTIL:
        // The flag is the strength: only the weak PSL_UNTIL gets 0, so a plain UNTIL node counts
        // as strong.
        return make(SUGAR_UNTIL, property(l), property(r), -1, -1, k == PSL_UNTIL ? 0 : 1);
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U:
        return make(SUGAR_UNTIL_, property(l), property(r), -1, -1, k == PSL_UNTIL_SU ? 1 : 0);
      case RELEASES:
        return make(SUGAR_RELEASE, property(l), property(r));
      case PSL_ALWAYS:
        // A SERE operand needs a record kind of its own here and in the next two operators.
        // property() would accept the SERE too, but the result would sit under the kind meant for
        // a property operand.
        return psl_node_is_sere(l) ? make(SUGAR_ALWAYS_SERE, sere(l)) : make(SUGAR_ALWAYS, property(l));
      case PSL_NEVER:
        return psl_node_is_sere(l) ? make(SUGAR_NEVER_SERE, sere(l)) : make(SUGAR_NEVER, property(l));
      case PSL_EVENTUALLY_S:
        return psl_node_is_sere(l) ? make(SUGAR_EVENTUALLY_SERE, sere(l)) : make(SUGAR_EVENTUALLY, property(l));
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_NEXT: {
        node_ptr p = psl_node_suffix_implication_get_premise(f);
        node_ptr c = psl_node_suffix_implication_get_consequence(f);
        const int flag = psl_node_is_suffix_implication_strong(f) ? 1 : 0;
        // For |=> the consequence is always read as a SERE. Only the overlapping form has the
        // choice below: a SERE consequence keeps the strength flag, while a property consequence
        // becomes SUGAR_SUFFIX_FORMULA, whose flag stays 0.
        if (k == PSL_SUFFIX_NEXT) return make(SUGAR_SUFFIX_NEXT, sere(p), sere(c), -1, -1, flag);
        if (psl_node_is_sere(c)) return make(SUGAR_SUFFIX_OVERLAP, sere(p), sere(c), -1, -1, flag);
        return make(SUGAR_SUFFIX_FORMULA, sere(p), property(c));
      }
      default:
        if (psl_node_is_sere(f)) return sere(f);
        // Whatever no case above names becomes a single letter under its full PSL text.
        return identifier(text(f), 1);
    }
  }

  SugarFormula* sere(node_ptr r) {
    const int k = node_get_type(r);
    if (k == PSL_SERE_BRACES || k == PSL_SERE_COMPOUND) return sere(car(r));
    // The constants are taken before the propositional test, which would otherwise be free to turn
    // them into identifiers named by their text. Their flag is 0 here and 1 in property().
    if (k == TRUE || k == FALSE) return make(k == TRUE ? SUGAR_TRUE : SUGAR_FALSE);
    // This must come before the switch: a purely propositional "a | b" is one letter that reads
    // one position, so it becomes one identifier. The OR and AND cases below are left with
    // operands of which at least one is a real SERE.
    if (PslNode_is_propositional(r)) return identifier(text(r), 0);
    switch (k) {
      case PSL_SERE_CONCAT:
        return make(SUGAR_CONCAT, sere(car(r)), sere(cdr(r)));
      case PSL_SERE_FUSION:
        return make(SUGAR_FUSION, sere(car(r)), sere(cdr(r)));
      case OR:
        return make(SUGAR_SERE_OR, sere(car(r)), sere(cdr(r)));
      case AND:
        return make(SUGAR_SERE_AND, sere(car(r)), sere(cdr(r)));
      case PSL_DOUBLE_AMPERSAND:
        return make(SUGAR_SERE_LENGTH, sere(car(r)), sere(cdr(r)));
      case PSL_SERE_REPEAT: {
        const int op = psl_node_sere_repeated_get_op(r);
        node_ptr e = psl_node_sere_repeated_get_expr(r);
        node_ptr count = psl_node_sere_repeated_get_count(r);
        // Without a count both stay -1. A single number sets low alone, so a[*0] gives 0 and -1; a
        // range sets both, so a[*2:4] gives 2 and 4; an upper bound that is not a number, as in
        // [*1:inf], gives INT_MAX.
        int low = -1, high = -1;
        if (count != Nil && psl_node_is_number(count)) {
          low = static_cast<int>(psl_node_number_get_value(count));
        } else if (count != Nil) {
          low = static_cast<int>(psl_node_number_get_value(psl_node_range_get_low(count)));
          node_ptr h = psl_node_range_get_high(count);
          high = psl_node_is_number(h) ? static_cast<int>(psl_node_number_get_value(h)) : INT_MAX;
        }
        // Plus carries no counts. A repetition without an operand, such as "[*]", repeats TRUE,
        // which reads any letter.
        if (op == PSL_REPEAT_PLUS) return make(SUGAR_PLUS, e == Nil ? make(SUGAR_TRUE) : sere(e));
        if (op == PSL_REPEAT_STAR) return make(SUGAR_STAR, e == Nil ? make(SUGAR_TRUE) : sere(e), nullptr, low, high);
        // The operand of a goto or a nonconsecutive repetition is made an identifier directly,
        // without going through sere().
        return make(op == PSL_REPEAT_GOTO ? SUGAR_GOTO : SUGAR_NONCONSEC, identifier(text(e), 0), nullptr, low, high);
      }
      default:
        // gtest reports the exception as a failure of the running test, so an unhandled operator
        // cannot pass unnoticed.
        throw std::runtime_error("no record for SERE kind " + std::to_string(k));
    }
  }

 private:
  std::string text(node_ptr e) {
    char* s = psl_node_sprint_expr(env_, e);
    std::string out = s;
    MMfree(s);
    return out;
  }

  MarvoEnv_ptr env_;
  std::deque<SugarFormula> records_;
  std::deque<std::string> names_;
};

class SugarGenerateTest : public SugarTranslateTest {
 protected:
  // The records' automata of a property and its negation on every lasso.
  std::string disagreement(node_ptr f, int atoms, int max_u, int max_v) {
    // The records must outlive both lambdas, which read r when the comparison calls them.
    SugarRecords records(env);
    const SugarFormula* r = records.property(f);
    return lasso_disagreement_of(
        f, [&] { return Sugar_AutomatonGenerate(env, r); }, [&] { return SugarAutomatonNot(env, r); }, atoms, max_u,
        max_v);
  }

  // The records' automaton of a SERE (or of its negation) on every word,
  // against the matcher on same (a SERE with the same words up to len). A
  // letter's negation is the negated letter, a property: not compared.
  std::string sere_difference(node_ptr s, int atoms, int len, bool negated, node_ptr same = Nil) {
    SugarRecords records(env);
    const SugarFormula* r = records.sere(s);
    // The test is on the outermost record, after sere() has removed the braces, so "{a | b}" is
    // skipped as well. The empty result reads as agreement to the caller.
    if (negated && r->kind >= SUGAR_IDENTIFIER) return "";
    auto make = [&] { return negated ? SugarAutomatonNot(env, r) : Sugar_AutomatonGenerate(env, r); };
    // The automaton is built from s in either case; same replaces s only on the matcher's side.
    return finite_difference_of(same != Nil ? same : s, make, negated, false, atoms, len);
  }
};

TEST_F(SugarGenerateTest, SeresAndTheirNegations) {
  // Counted repetitions end only where a whole copy does; a count of 0 is
  // the empty word; counted gotos reach their lowest count.
  // The matcher takes no unbounded count: those SEREs are compared with a
  // bounded one that matches the same words up to length 5.
  struct Case {
    const char* text;
    const char* same;
  } cases[] = {
      {"a[*2:4]", nullptr},
      {"{a ; b}[*1:2]", nullptr},
      {"{a ; b}[*1:inf]", "{a ; b}[*1:2]"},
      {"a[*0]", nullptr},
      {"{a ; b}[*]", nullptr},
      {"[*]", nullptr},
      {"b[->]", nullptr},
      {"b[->0]", nullptr},
      {"b[->1:inf]", "b[->1:5]"},
      {"b[->1:2]", nullptr},
      {"b[=0]", nullptr},
      {"b[=2]", nullptr},
      {"b[=1:2]", nullptr},
      {"b[=2:inf]", "b[=2:5]"},
      {"{a ; b}[+]", nullptr},
      {"{a} : {b[*]}", nullptr},
      {"{a | b} && {TRUE ; b}", nullptr},
      {"{a[*]} & {b}", nullptr},
  };
  for (const Case& c : cases) {
    node_ptr same = c.same != nullptr ? sere(c.same) : Nil;
    EXPECT_EQ(sere_difference(sere(c.text), 2, 5, false, same), "") << c.text;
    EXPECT_EQ(sere_difference(sere(c.text), 2, 5, true, same), "") << "negation of " << c.text;
  }
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 20; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_RECORD_SERE_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = gen.sere(2);
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    node_ptr s = sere(t.substr(1, t.size() - 2));
    // Two atoms make 4 letters and so 1024 words of length 5. Three atoms make 8 letters, with
    // 4096 words of length 4 and 32768 of length 5, hence the shorter bound.
    EXPECT_EQ(sere_difference(s, atoms, atoms == 3 ? 4 : 5, false), "");
    EXPECT_EQ(sere_difference(s, atoms, atoms == 3 ? 4 : 5, true), "") << "negated";
  }
}

TEST_F(SugarGenerateTest, OperatorsAndTheirNegations) {
  const char* cases[] = {
      "a",
      "!a & TRUE",
      "a | !b",
      "a -> b",
      "a <-> b",
      "X! a",
      "X a",
      "X! [2] (a)",
      "X [0] (a)",
      "a until! b",
      "a until b",
      "a until!_ b",
      "a until_ b",
      "always a",
      "eventually! a",
      "never (a & b)",
      "always (a -> eventually! b)",
      "{a ; b}(c)",
      "{a[*] ; b}(!a)",
      "!({c[*]}(!a))",
      "{a[*0]}(FALSE)",
      "{b[=1]}(a & b)",
      "always {a ; b}",
      "always {a ; {b | c}}",
      "never {a ; b}",
      "never {a[*]}",
      "eventually! {a ; b[+]}",
      "eventually! {b[*] ; a[*]}",
      "{a}|->{b}!",
      "{a ; b}|=>{a}!",
      "{a} |-> {b ; c}",
      "{a} |=> {b[*]}!",
      "{a[*]} |-> {b[->2]}!",
  };
  for (const char* c : cases) EXPECT_EQ(disagreement(prop(c), 3, 1, 2), "") << c;
  // Built from nodes rather than parsed from text like the cases above. With only two atoms it can
  // afford larger lasso bounds than they use.
  node_ptr release = op(RELEASES, atom("a"), atom("b"));
  EXPECT_EQ(disagreement(release, 2, 2, 3), "");
}

TEST_F(SugarGenerateTest, RandomFormulasAndTheirNegationsOnLassos) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 20; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_RECORD_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = gen.formula(3);
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    EXPECT_EQ(disagreement(prop(t), atoms, atoms == 3 ? 1 : 2, 2), "");
  }
  EXPECT_LT(too_big, 4);
}

TEST_F(SugarGenerateTest, RecordsWithoutATranslationAreReported) {
  SugarRecords r(env);
  // The same two records serve as operands of many formulas below. This works because r owns every
  // record and the translations are given them only to read.
  SugarFormula* a = r.identifier("a", 1);
  SugarFormula* b = r.identifier("b", 1);
  struct Case {
    SugarFormula* f;
    bool negated;
    const char* message;
  } cases[] = {
      {r.make(SUGAR_BEFORE, a, b), false, "Construct 'before' not implemented yet!"},
      {r.make(SUGAR_BEFORE_, a, b), true, "Construct 'before_' not implemented yet!"},
      {r.make(SUGAR_WITHIN, a, b), false, "Construct 'within' not implemented yet!"},
      {r.make(SUGAR_WHILENOT_, a, b), false, "Construct 'whilenot_' not implemented yet!"},
      {r.make(SUGAR_WITHIN, a, b), true, "Unexpected type 22"},
      {r.make(14, a, b), false, "Unexpected type 14"},
      {r.make(26, a), true, "Unexpected type 26"},
      {r.make(40, a), false, "Unexpected type 40"},
      // Deep in an operand, the whole formula goes.
      {r.make(SUGAR_AND, a, r.make(SUGAR_NEXT, r.make(SUGAR_BEFORE, a, b))), false, "'before'"},
      {r.make(SUGAR_NEXT, a, nullptr, 5000), false, "count 5000 of operator 0 beyond the bound of 1024"},
      {r.make(SUGAR_STAR, a, nullptr, 3, 1), true, "counts 3..1 of operator 33"},
      {r.make(SUGAR_GOTO, r.make(SUGAR_TRUE), nullptr, 1), false, "operand of operator 35 is not an identifier"},
  };
  for (const Case& c : cases) {
    // Without this the search below could find the message of an earlier case.
    clear_errors();
    // Starts as null so that the check below holds both when the call returns null and when it
    // leaves before assigning.
    SugarAutomaton* x = nullptr;
    EXPECT_TRUE(reports([&] { x = c.negated ? SugarAutomatonNot(env, c.f) : Sugar_AutomatonGenerate(env, c.f); }))
        << c.message;
    EXPECT_EQ(x, nullptr);
    // The expected text is only a part of the message, so "'before'" is enough to show that the
    // nested operator was the one reported.
    EXPECT_NE(error_text().find(c.message), std::string::npos) << c.message << ": " << error_text();
  }
  EXPECT_EQ(Sugar_AutomatonGenerate(env, nullptr), nullptr);
  EXPECT_EQ(SugarAutomatonNot(env, nullptr), nullptr);
  // Another strength flag of a suffix implication is the strong one, said
  // on the output stream.
  SugarFormula* s = r.identifier("b", 0);
  for (int kind : {SUGAR_SUFFIX_OVERLAP, SUGAR_SUFFIX_NEXT}) {
    // Made before the output is captured, so nothing it might print gets into the text compared
    // below.
    SugarAutomaton* strong = Sugar_AutomatonGenerate(env, r.make(kind, r.identifier("a", 0), s, -1, -1, 1));
    TeldCapture out;
    std::FILE* held = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, out.file());
    SugarAutomaton* other = Sugar_AutomatonGenerate(env, r.make(kind, r.identifier("a", 0), s, -1, -1, 7));
    // The former stream has to be back before out goes out of scope, or the manager would be left
    // with the stream of a finished capture.
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, held);
    // The same text is expected for both kinds, the overlapping one included.
    EXPECT_EQ(out.text(), "Operator |=> : wrong Strongflag, using strong version\n");
    EXPECT_EQ(sugar_edges_text(other), sugar_edges_text(strong));
    Sugar_AutomatonFree(strong);
    Sugar_AutomatonFree(other);
  }
}

}  // namespace

namespace {

class SugarImplyTest : public SugarTranslateTest {};

TEST_F(SugarImplyTest, SequencesThenPropertiesAndSequences) {
  // Imply(r, φ, keep all) is {r}(φ); with loopB and a sequence s of one
  // letter or more it is {r} |-> {s}!; without keepAll every word is
  // accepted.
  struct Case {
    const char* premise;
    const char* consequence;
    bool sequence;
  } cases[] = {
      {"a ; b", "c", false},          {"a[*] ; b", "X! a", false},
      {"b[=1]", "a & b", false},      {"a[*0:1]", "a until! b", false},
      {"a", "b ; c", true},           {"a ; b", "a[*] ; c", true},
      {"{a | b}[+]", "b[->2]", true},
  };
  for (const Case& c : cases) {
    node_ptr r = sere(c.premise);
    node_ptr s = c.sequence ? sere(c.consequence) : prop(c.consequence);
    // The implication is put together by hand: COLON pairs premise and consequence, and the NOT
    // node without children on the right marks the strong form. A property consequence goes
    // through the parser instead, as in "{a ; b}(c)".
    node_ptr f = c.sequence ? psl_new_node(nodes, PSL_SUFFIX_OVERLAP, psl_new_node(nodes, COLON, r, s),
                                           psl_new_node(nodes, NOT, Nil, Nil))
                            : prop("{" + std::string(c.premise) + "}(" + c.consequence + ")");
    auto imply = [&](int keep_all) {
      // Both operands are built anew on each call, so no automaton already handed to
      // SugarAutomatonImply is used again. A sequence first passes through sugar_nonempty, as the
      // strong form here is stated for sequences of at least one letter.
      SugarAutomaton* b =
          c.sequence ? sugar_nonempty(SugarMarvoAutomatonSere(env, s)) : Sugar_MarvoAutomatonGenerate(env, s);
      return SugarAutomatonImply(SugarMarvoAutomatonSere(env, r), b, c.sequence ? 1 : 0, keep_all);
    };
    EXPECT_EQ(lasso_disagreement_of(
                  f, [&] { return imply(1); }, [&] { return SugarMarvoAutomatonNot(env, f); }, 3, 1, 2),
              "")
        << c.premise << " then " << c.consequence;
    // Accepting every word is checked as agreement with TRUE. The other side must then accept
    // nothing: an identifier with a null name is a constant, and negated it is FALSE.
    EXPECT_EQ(
        lasso_disagreement_of(
            prop("TRUE"), [&] { return imply(0); }, [&] { return SugarAutomatonIdentifier(nullptr, 1, 1); }, 3, 1, 2),
        "")
        << c.premise << " then " << c.consequence << " without keepAll";
  }
}

TEST_F(SugarImplyTest, DuplicatesOfLabelsAndDestinations) {
  SugarBuild b(3);
  SugarEdge* e = b.edge(0, {1, 2}, {"a", "!b"});
  array_t* label = labelDup(e->label);
  EXPECT_EQ(sugar_label_text(label), "a & !b");
  // The copy has literals of its own, so freeing it leaves the edge's label intact, but it shares
  // the name strings, which belong to the automaton's symbol list.
  EXPECT_NE(array_fetch(SugarLiteral*, label, 0), array_fetch(SugarLiteral*, e->label, 0));
  EXPECT_EQ(array_fetch(SugarLiteral*, label, 0)->name, array_fetch(SugarLiteral*, e->label, 0)->name);
  SugarLabel_free(label);
  // destinationDup replaces each destination by its counterpart, so these must be set first. Here
  // 1 maps to 0 and 2 to 1, and the list {1, 2} comes out as {0, 1} in the same order.
  b.n[1]->counterpart = b.n[0];
  b.n[2]->counterpart = b.n[1];
  lsList d = destinationDup(e->destinations);
  EXPECT_EQ(sugar_items<SugarNode>(d), (std::vector<SugarNode*>{b.n[0], b.n[1]}));
  // With no free function only the list goes; the nodes still belong to b.
  lsDestroy(d, nullptr);
  // The counterparts are work words, which are expected to be null between operations.
  b.n[1]->counterpart = b.n[2]->counterpart = nullptr;
}

}  // namespace
