// PSL formulas given as PSL nodes to Sugar automata (alternating Büchi
// automata over the formulas' identifiers): the positive translation and
// the one of the negation, pushed through the operators.
#include <memory>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/PslSprint.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/SugarNegate.h"
#include "extension/core/sugar/SugarPrune.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Translates a PSL formula into an alternating automaton by recursion over its nodes: g builds the
// formula and n its negation. A NOT makes one hand over to the other, so negation travels down to
// the literals and just sequences are ever complemented. Where a SERE operand must be read as a
// property, gp and np stand in for g and n. Combinators take over the automata released to them,
// so an operand needed twice is translated twice. The recursion shares nothing but the environment
// and its node manager.
struct FormulaFree {
  void operator()(SugarAutomaton* a) const { Sugar_AutomatonFree(a); }
};
// An automaton passed on with release() belongs to the callee from then on; one passed with get()
// stays owned here and is changed in place or just read.
typedef std::unique_ptr<SugarAutomaton, FormulaFree> FormulaOwned;

class Formula {
 public:
  explicit Formula(MarvoEnv_ptr env) : env_(env), nm_(MarvoEnv_get_node_mgr(env)) {}

  // Returns null for Nil. Constants and identifiers are settled before the switch. A case that
  // breaks goes through finish, while one that returns hands its result back directly.
  FormulaOwned g(PslNode_ptr f) {
    if (f == Nil) return FormulaOwned();
    const int k = psl_node_get_op(f);
    // FALSE is the negated nameless literal and TRUE the plain one, hence the 1 for FALSE; n has
    // the two swapped.
    if (k == FALSE || k == TRUE) return FormulaOwned(SugarAutomatonIdentifier(nullptr, k == FALSE ? 1 : 0, 1));
    if (psl_node_is_id(f)) return identifier(f, 0);
    PslNode_ptr l = psl_node_get_left(f), r = psl_node_get_right(f);
    FormulaOwned a;
    switch (k) {
      case IMPLIES:
        a = np(l);
        SugarAutomatonOr(a.get(), gp(r).release());
        break;
      case IFF: {
        // (l and r) or (not l and not r). Both polarities of both operands are translated, so
        // nested IFFs double the work with each level.
        a = gp(l);
        FormulaOwned b = np(l), c = gp(r), d = np(r);
        SugarAutomatonAndEq(a.get(), c.release());
        SugarAutomatonAndEq(b.get(), d.release());
        SugarAutomatonOr(a.get(), b.release());
        break;
      }
      case OR:
        a = gp(l);
        SugarAutomatonOr(a.get(), gp(r).release());
        break;
      case AND:
        a = gp(l);
        SugarAutomatonAndEq(a.get(), gp(r).release());
        break;
      case NOT:
      case PSL_TILDE:
        return np(l);
      case UNTIL:
      case PSL_UNTIL_S:
      case PSL_UNTIL:
      case PSL_W: {
        FormulaOwned x = gp(l), y = gp(r);
        // The last argument asks for the strong form, in which r has to come at some point.
        // PSL_UNTIL and PSL_W pass 0 and also hold when l goes on forever without r.
        a.reset(SugarAutomatonUntil(x.release(), y.release(), k == UNTIL || k == PSL_UNTIL_S ? 1 : 0));
        break;
      }
      case RELEASES: {
        // l V r: r holds weakly until both do.
        FormulaOwned both = gp(l);
        SugarAutomatonAndEq(both.get(), gp(r).release());
        // r is translated again because the first copy now belongs to both.
        FormulaOwned y = gp(r);
        a.reset(SugarAutomatonUntil(y.release(), both.release(), 0));
        break;
      }
      case OP_GLOBAL:
      case PSL_ALWAYS:
        a.reset(SugarAutomatonAlways(gp(l).release()));
        break;
      case OP_FUTURE:
      case PSL_EVENTUALLY_S: {
        if (psl_node_is_sere(l)) {
          // The TRUE loop skips letters before the match and the closure lets anything follow it,
          // so the match may lie anywhere in the word.
          a.reset(SugarAutomatonSelfLoopIdentifier(nullptr, 0));
          SugarAutomatonConcat(a.get(), nonempty(g(l)).release(), 0);
          closure(a.get());
        } else {
          a.reset(SugarAutomatonEventually(g(l).release()));
        }
        break;
      }
      case PSL_SUFFIX_OVERLAP: {
        PslNode_ptr c = psl_node_suffix_implication_get_consequence(f);
        FormulaOwned p = g(psl_node_suffix_implication_get_premise(f));
        // A SERE consequence has to match at least one letter, after which anything may follow:
        // mode 1 puts a TRUE loop on its accepting nodes. A property consequence keeps its own
        // acceptance, hence mode 0.
        FormulaOwned q = psl_node_is_sere(c) ? nonempty(g(c)) : g(c);
        a.reset(SugarAutomatonImplyNFA(env_, p.get(), q.get(), psl_node_is_sere(c) ? 1 : 0));
        break;
      }
      case PSL_SUFFIX_DIAMOND:
        // The diamond is the negation of "every match is followed by not c". Through n this
        // becomes the premise's automaton fused with c, so some match must end where c holds.
        return g(psl_new_node(nm_, NOT,
                              strong(PSL_SUFFIX_OVERLAP, psl_node_suffix_implication_get_premise(f),
                                     psl_new_node(nm_, NOT, psl_node_suffix_implication_get_consequence(f), Nil)),
                              Nil));
      case PSL_SUFFIX_NEXT: {
        FormulaOwned p = g(psl_node_suffix_implication_get_premise(f));
        // {r} |=> {s} is {r ; TRUE} |-> {s}: s starts on the letter after
        // the match.
        FormulaOwned q(SugarAutomatonIdentifier(nullptr, 0, 0));
        SugarAutomatonConcat(q.get(), nonempty(g(psl_node_suffix_implication_get_consequence(f))).release(), 0);
        a.reset(SugarAutomatonImplyNFA(env_, p.get(), q.get(), 1));
        break;
      }
      case PSL_NEVER:
        if (psl_node_is_sere(l)) {
          // The negated sequence is required at each position, so no match may start anywhere.
          a.reset(SugarAutomatonAlways(np(l).release()));
          break;
        }
        return FormulaOwned(SugarAutomatonAlways(n(l).release()));
      case PSL_NEXT_S:
      case PSL_NEXT:
      case PSL_X_S:
      case PSL_X:
        a = next(f, gp(l));
        break;
      case PSL_BEFORE_S:
      case PSL_BEFORE: {
        // (not r) until (l and not r): l has to come strictly before r, so a letter with both does
        // not fulfil it.
        FormulaOwned b = gp(l);
        SugarAutomatonAndEq(b.get(), np(r).release());
        FormulaOwned y = np(r);
        a.reset(SugarAutomatonUntil(y.release(), b.release(), k == PSL_BEFORE_S ? 1 : 0));
        break;
      }
      case PSL_BEFORE_SU:
      case PSL_BEFORE_U: {
        // The inclusive form leaves not r out of the target, so l and r may come on the same
        // letter.
        FormulaOwned y = np(r), x = gp(l);
        a.reset(SugarAutomatonUntil(y.release(), x.release(), k == PSL_BEFORE_SU ? 1 : 0));
        break;
      }
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U: {
        // The target is l and r together, so l must still hold on the letter where r arrives. With
        // l on letters 1 and 2 and r on 2 this holds; with l on letter 1 alone it fails, although
        // the plain until would hold.
        FormulaOwned b = gp(r);
        SugarAutomatonAndEq(b.get(), gp(l).release());
        FormulaOwned x = gp(l);
        a.reset(SugarAutomatonUntil(x.release(), b.release(), k == PSL_UNTIL_SU ? 1 : 0));
        break;
      }
      default:
        if (psl_node_is_sere(f)) {
          a.reset(SugarMarvoAutomatonSere(env_, f));
          break;
        }
        unsupported(f, k);
    }
    finish(a.get());
    return a;
  }

  // Mirrors g case by case. An operator added to g needs its counterpart here, or its negation
  // ends in unsupported.
  FormulaOwned n(PslNode_ptr f) {
    if (f == Nil) return FormulaOwned();
    const int k = psl_node_get_op(f);
    if (k == FALSE || k == TRUE) return FormulaOwned(SugarAutomatonIdentifier(nullptr, k == TRUE ? 1 : 0, 1));
    if (psl_node_is_id(f)) return identifier(f, 1);
    PslNode_ptr l = psl_node_get_left(f), r = psl_node_get_right(f);
    FormulaOwned a;
    switch (k) {
      case IMPLIES:
        a = gp(l);
        SugarAutomatonAndEq(a.get(), np(r).release());
        break;
      case IFF: {
        // (not l or not r) and (l or r): exactly one side holds.
        FormulaOwned d = gp(l);
        a = np(l);
        FormulaOwned c = gp(r);
        SugarAutomatonOr(a.get(), np(r).release());
        SugarAutomatonOr(d.get(), c.release());
        SugarAutomatonAndEq(a.get(), d.release());
        break;
      }
      case OR:
        a = np(l);
        SugarAutomatonAndEq(a.get(), np(r).release());
        break;
      case AND:
        a = np(l);
        SugarAutomatonOr(a.get(), np(r).release());
        break;
      case NOT:
      case PSL_TILDE:
        return gp(l);
      case UNTIL:
      case PSL_UNTIL_S:
      case PSL_UNTIL:
      case PSL_W: {
        // not (l U r): not r, weakly until neither holds; the weak form also
        // fails when l fails at some point.
        FormulaOwned e = np(l);
        FormulaOwned b = np(r);
        SugarAutomatonAndEq(b.get(), np(l).release());
        FormulaOwned y = np(r);
        a.reset(SugarAutomatonUntil(y.release(), b.release(), 0));
        if (k == PSL_UNTIL || k == PSL_W) SugarAutomatonAndEq(a.get(), SugarAutomatonEventually(e.release()));
        break;
      }
      case RELEASES: {
        // Not l until not r, in the strong form: the release holds as long as r never fails, so
        // its negation has to reach a letter where r does.
        FormulaOwned x = np(l), y = np(r);
        a.reset(SugarAutomatonUntil(x.release(), y.release(), 1));
        break;
      }
      case OP_GLOBAL:
      case PSL_ALWAYS:
        if (psl_node_is_sere(l)) {
          // One or more TRUE letters fused with the negated sequence: the last letter of the
          // prefix is the one where no match starts. A prefix of a single letter thus tests the
          // very first position.
          a.reset(SugarAutomatonIdentifier(nullptr, 0, 0));
          SugarAutomatonPlus(a.get());
          FormulaOwned x = nonempty(g(l));
          SugarAutomatonPruneLocs(x.get());
          SugarAutomatonConcat(a.get(), sequence_negation(std::move(x)).release(), 1);
        } else {
          a.reset(SugarAutomatonEventually(n(l).release()));
        }
        break;
      case OP_FUTURE:
      case PSL_EVENTUALLY_S:
        a.reset(SugarAutomatonAlways(np(l).release()));
        break;
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_NEXT: {
        PslNode_ptr p = psl_node_suffix_implication_get_premise(f);
        PslNode_ptr c = psl_node_suffix_implication_get_consequence(f);
        if (psl_node_is_sere(c)) {
          a = g(p);
          // For the next form a TRUE letter goes in front before the negation. The fusion below
          // lays that letter on the one that ends the premise's match, so the consequence is
          // tested from the letter after it.
          FormulaOwned x = k == PSL_SUFFIX_NEXT ? after_one_letter(nonempty(g(c))) : nonempty(g(c));
          SugarAutomatonPruneLocs(x.get());
          SugarAutomatonConcat(a.get(), sequence_negation(std::move(x)).release(), 1);
        } else {
          // Some match of the premise ends where the consequence fails: the
          // premise's automaton (without alternation) fused with the
          // negated consequence.
          a = g(p);
          FormulaOwned w = n(c);
          if (k == PSL_SUFFIX_NEXT) w = after_one_letter(std::move(w));
          SugarAutomatonConcat(a.get(), w.release(), 1);
        }
        break;
      }
      case PSL_SUFFIX_DIAMOND:
        // The two negations cancel: what remains is the implication that every match ends where
        // the consequence fails.
        return g(strong(PSL_SUFFIX_OVERLAP, psl_node_suffix_implication_get_premise(f),
                        psl_new_node(nm_, NOT, psl_node_suffix_implication_get_consequence(f), Nil)));
      case PSL_NEVER:
        if (psl_node_is_sere(l)) {
          // Some match exists: the same construction as for a SERE under eventually in g.
          a.reset(SugarAutomatonSelfLoopIdentifier(nullptr, 0));
          SugarAutomatonConcat(a.get(), nonempty(g(l)).release(), 0);
          closure(a.get());
        } else {
          a.reset(SugarAutomatonEventually(g(l).release()));
        }
        break;
      case PSL_NEXT_S:
      case PSL_NEXT:
      case PSL_X_S:
      case PSL_X:
        a = next(f, np(l));
        break;
      case PSL_BEFORE_S:
      case PSL_BEFORE:
        // p before q is (not q) until (p and not q).
        return n(psl_new_node(nm_, k == PSL_BEFORE_S ? PSL_UNTIL_S : PSL_UNTIL, psl_new_node(nm_, NOT, r, Nil),
                              psl_new_node(nm_, AND, l, psl_new_node(nm_, NOT, r, Nil))));
      case PSL_BEFORE_SU:
      case PSL_BEFORE_U:
        // Here the until's target is l alone, since the inclusive form accepts l and r on one
        // letter.
        return n(psl_new_node(nm_, k == PSL_BEFORE_SU ? PSL_UNTIL_S : PSL_UNTIL, psl_new_node(nm_, NOT, r, Nil), l));
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U: {
        // The negation of l until (l and r) is (not l or not r) weakly until not l. The weak
        // operator also holds when l never fails, so its negation asks in addition for not l at
        // some point. That takes the third copy of not l, e.
        FormulaOwned e = np(l);
        a = np(l);
        FormulaOwned kk = np(l);
        SugarAutomatonOr(a.get(), np(r).release());
        a.reset(SugarAutomatonUntil(a.release(), kk.release(), 0));
        if (k == PSL_UNTIL_U) SugarAutomatonAndEq(a.get(), SugarAutomatonEventually(e.release()));
        break;
      }
      default:
        if (psl_node_is_sere(f)) {
          // The complement of the sequence automaton on finite words.
          FormulaOwned x(SugarMarvoAutomatonSere(env_, f));
          a.reset(SugarAutomatonNegate(x.get()));
          break;
        }
        unsupported(f, k);
    }
    finish(a.get());
    return a;
  }

  // A SERE as an operand of a property operator reads strongly: a match of
  // at least one letter starts here, and anything may follow it (as under
  // always and eventually and in the normal form of the SONF writers); its
  // negation is that no such match starts here. g and n of a SERE themselves give its sequence
  // automaton and that one's complement, for the callers that build on
  // sequences.
  FormulaOwned gp(PslNode_ptr x) {
    if (x == Nil || !psl_node_is_sere(x)) return g(x);
    FormulaOwned a = nonempty(g(x));
    closure(a.get());
    return a;
  }

  FormulaOwned np(PslNode_ptr x) {
    // The empty match has to go before the negation: with it, a[*] would match at every position
    // and its negation would hold nowhere.
    if (x != Nil && psl_node_is_sere(x)) return sequence_negation(nonempty(g(x)));
    return n(x);
  }

  static FormulaOwned nonempty(FormulaOwned x) { return FormulaOwned(sugar_nonempty(x.release())); }

 private:
  FormulaOwned identifier(PslNode_ptr f, int negated) {
    // The printed text is the letter's name, so nodes that print alike stand for the same letter.
    // The negated form differs in the literal's sign alone.
    char* text = psl_node_sprint_expr(env_, f);
    FormulaOwned a(SugarAutomatonIdentifier(text, negated, 1));
    MMfree(text);
    SugarAutomatonFlush(a.get());
    return a;
  }

  // Builds a suffix implication that the cases above can take apart with the premise and
  // consequence getters: the pair sits under a COLON on the left, with an empty NOT on the right.
  PslNode_ptr strong(int op, PslNode_ptr premise, PslNode_ptr consequence) {
    return psl_new_node(nm_, op, psl_new_node(nm_, COLON, premise, consequence), psl_new_node(nm_, NOT, Nil, Nil));
  }

  // A TRUE self-loop on every accepting node: anything may follow a match.
  static void closure(SugarAutomaton* a) {
    for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) SugarAutomatonNewEdgeLoop(a, f);
  }

  // The automaton of "no match of the sequence": the dual of its closure.
  FormulaOwned sequence_negation(FormulaOwned x) {
    // The loops make a match final. In the dual, accepting nodes become rejecting, and a TRUE loop
    // there keeps the run in its node whatever follows, so a completed match is never forgotten.
    // Without the loops, an accepting node with moves of its own would go to the dual's accepting
    // sink on a letter that none of them allows.
    closure(x.get());
    FormulaOwned y(SugarAutomatonNegateNFA(env_, x.get()));
    SugarAutomatonPruneLocs(y.get());
    return y;
  }

  static FormulaOwned after_one_letter(FormulaOwned x) {
    FormulaOwned t(SugarAutomatonIdentifier(nullptr, 0, 0));
    SugarAutomatonConcat(t.get(), x.release(), 0);
    return t;
  }

  FormulaOwned next(PslNode_ptr f, FormulaOwned operand) {
    const int k = psl_node_get_op(f);
    PslNode_ptr r = psl_node_get_right(f);
    long count = 1;
    if (r != Nil) {
      PslNode_ptr c = psl_node_get_left(r);
      if (!psl_node_is_number(c)) {
        StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
        StreamMgr_print_error(streams, "In PSL expression '");
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env_), "%N", f);
        StreamMgr_print_error(streams, "'\n");
        ErrorMgr_error_psl_not_supported_feature_next_number(MarvoEnv_get_error_mgr(env_));
      }
      count = psl_node_number_get_value(c);
    }
    // Refused before the loop, which builds one more automaton for each step of the count.
    if (count > kSereExpansionBound) unsupported(f, k);
    // Works from the inside out: each turn puts one TRUE letter in front of what is built so far.
    // next[3] p becomes TRUE ; TRUE ; TRUE ; p, and a count of 0 gives the operand back unchanged.
    FormulaOwned prev = std::move(operand);
    for (long i = 0; i < count; ++i) {
      FormulaOwned x(SugarAutomatonIdentifier(nullptr, 0, 0));
      SugarNode* first = array_fetch(SugarNode*, array_fetch(array_t*, x->initial_terms, 0), 0);
      SugarAutomatonConcat(x.get(), prev.release(), 0);
      // The weak next holds on a word that ends before the next letter.
      if (k == PSL_NEXT || k == PSL_X) array_insert_last(SugarNode*, x->accepting, first);
      prev = std::move(x);
    }
    return prev;
  }

  void finish(SugarAutomaton* a) {
    SugarAutomatonFlush(a);
    SugarAutomatonPruneLocs(a);
  }

  // What has no translation is refused, the formula named: a property read
  // as another would be a wrong answer.
  [[noreturn]] void unsupported(PslNode_ptr f, int k) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    // The within, whilenot and next branches test ranges of operator codes, so they depend on the
    // order in which those codes are declared.
    if (k == PSL_REPLICATED || k == PSL_FORALL) {
      StreamMgr_print_error(streams, "Sugar_MarvoAutomatonGenerate: Unexpected \"forall\" construct\n");
    } else if (k >= PSL_WITHIN_S && k <= PSL_WITHIN_U) {
      StreamMgr_print_error(streams, "Sugar_MarvoAutomatonGenerate: within_* \"%d\" operator not yet handled\n", k);
    } else if (k >= PSL_WHILENOT_S && k <= PSL_WHILENOT_U) {
      StreamMgr_print_error(streams, "Sugar_MarvoAutomatonGenerate: whilenot_* \"%d\" operator not yet handled\n", k);
    } else if (k >= PSL_NEXT_EVENT_A_S && k <= PSL_NEXT_E) {
      StreamMgr_print_error(streams, "Sugar_MarvoAutomatonGenerate: next_* \"%d\" operator not yet handled\n", k);
    } else {
      StreamMgr_print_error(streams, "Sugar_MarvoAutomatonGenerate: unknown PSL operator %d\n", k);
      StreamMgr_print_error(streams, "--- PSL expression = ");
      StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env_), "%N", f);
      StreamMgr_print_error(streams, "\n");
    }
    // This call must not return: the function is [[noreturn]], and the default cases rely on it to
    // keep an empty automaton from reaching finish.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
};

}  // namespace

// The caller owns the result and frees it with Sugar_AutomatonFree.
SugarAutomaton* Sugar_MarvoAutomatonGenerate(MarvoEnv_ptr env, PslNode_ptr formula) {
  return Formula(env).g(formula).release();
}

SugarAutomaton* SugarMarvoAutomatonNot(MarvoEnv_ptr env, PslNode_ptr formula) {
  return Formula(env).n(formula).release();
}
