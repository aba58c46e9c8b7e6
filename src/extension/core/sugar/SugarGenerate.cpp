// Sugar formula records to Sugar automata: the positive translation, by
// structural recursion over the combinators, and the negation pushed
// through the operators down to complements of sequences.
#include "extension/core/sugar/SugarGenerate.h"

#include <climits>
#include <memory>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarNegate.h"
#include "extension/core/sugar/SugarPrune.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Turns a formula record into an automaton by two mutually recursive translations in Records: g
// for the formula and n for its negation, which call each other where an operator needs the
// opposite sign. Automata are held in Owned and handed over with release() where a combinator
// takes them in, so an operand needed twice is translated twice. Bad kinds and counts go through
// the error manager from the private checks. The two functions at the end start the recursion and
// give the caller the bare pointer.
struct Free {
  void operator()(SugarAutomaton* a) const { Sugar_AutomatonFree(a); }
};
// Freed on every way out unless released: a report deep in an operand
// leaves nothing behind.
typedef std::unique_ptr<SugarAutomaton, Free> Owned;

// left is a void pointer because an identifier keeps its name there; on a SUGAR_IDENTIFIER record
// this would take a string for a record.
const SugarFormula* left_of(const SugarFormula* f) { return static_cast<const SugarFormula*>(f->left); }

// A TRUE self-loop on every accepting node: anything may follow a match.
void closure(SugarAutomaton* a) {
  for (SugarNode* n : sugar_array_items<SugarNode>(a->accepting)) SugarAutomatonNewEdgeLoop(a, n);
}

// With every node accepting, a run fails only where no edge lets it go on, which gives the weak
// reading of a sequence.
void all_accepting(SugarAutomaton* a) {
  array_free(a->accepting);
  a->accepting = sugar_array_of<SugarNode>(sugar_items<SugarNode>(a->nodes));
}

Owned then_anything(Owned a) {
  SugarAutomatonConcat(a.get(), SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
  return a;
}

// A SERE holds as a property on a match of one letter or more.
Owned nonempty(Owned a) { return Owned(sugar_nonempty(a.release())); }

// {r} |=> {s} is {r ; TRUE} |-> {s}: s starts on the letter after the
// match.
Owned after_one_letter(Owned a) {
  Owned t(SugarAutomatonIdentifier(nullptr, 0, 0));
  SugarAutomatonConcat(t.get(), a.release(), 0);
  return t;
}

// The translator for one environment: env_ serves the messages and error reports and is passed on
// to SugarAutomatonNegateNFA and SugarAutomatonImplyNFA.
class Records {
 public:
  explicit Records(MarvoEnv_ptr env) : env_(env) {}

  // The positive translation. A null record gives an empty Owned, so the absent right operand of a
  // unary operator needs no case of its own.
  Owned g(const SugarFormula* f) {
    if (f == nullptr) return Owned();
    const int k = f->kind;
    switch (k) {
      case SUGAR_TRUE:
      case SUGAR_FALSE:
        return Owned(SugarAutomatonIdentifier(nullptr, k == SUGAR_FALSE ? 1 : 0, f->flag));
      case SUGAR_IDENTIFIER:
        return Owned(SugarAutomatonIdentifier(name_of(f), 0, f->flag));
      case SUGAR_NOT:
        return n(left_of(f));
      case SUGAR_NEVER:
        // never φ is always not φ, so the negation is pushed into φ instead of complementing a
        // finished automaton.
        return Owned(SugarAutomatonAlways(n(left_of(f)).release()));
      default:
        break;
    }
    // Both checks come before the operands, so a refused operator is reported without work on its
    // subformulas; 14, 21 and 26 are gaps in the operator numbers.
    refuse_untranslated(k);
    if (k < 0 || k > SUGAR_GOTO || k == 14 || k == 21 || k == 26) unexpected(k);
    Owned l = g(left_of(f));
    Owned r = g(f->right);
    Owned p;
    switch (k) {
      case SUGAR_NEXT:
        p = next(f, std::move(l));
        break;
      case SUGAR_ALWAYS:
        p.reset(SugarAutomatonAlways(l.release()));
        break;
      case SUGAR_EVENTUALLY:
        p.reset(SugarAutomatonEventually(l.release()));
        break;
      case SUGAR_RELEASE: {
        // φ release ψ: ψ holds weakly until both do.
        SugarAutomatonAndEq(l.get(), g(f->right).release());
        // r still holds the first translation of ψ; the conjunction in l took in a second one,
        // since a released automaton cannot be used again.
        p.reset(SugarAutomatonUntil(r.release(), l.release(), 0));
        break;
      }
      case SUGAR_UNTIL:
        p.reset(SugarAutomatonUntil(l.release(), r.release(), f->flag != 0 ? 1 : 0));
        break;
      case SUGAR_UNTIL_:
        // This until ends on a letter where both operands hold, so r becomes ψ and φ, with a fresh
        // φ because l is still needed as the left side.
        SugarAutomatonAndEq(r.get(), g(left_of(f)).release());
        p.reset(SugarAutomatonUntil(l.release(), r.release(), f->flag != 0 ? 1 : 0));
        break;
      case SUGAR_AND:
        SugarAutomatonAndEq(l.get(), r.release());
        p = std::move(l);
        break;
      case SUGAR_OR:
      case SUGAR_SERE_OR:
        SugarAutomatonOr(l.get(), r.release());
        p = std::move(l);
        break;
      case SUGAR_IMPLIES:
        // φ implies ψ is built as (not φ) or ψ, so the positive φ from above is dropped.
        l.reset();
        p = n(left_of(f));
        SugarAutomatonOr(p.get(), r.release());
        break;
      case SUGAR_IFF: {
        // (φ and ψ) or (not φ and not ψ), from four translations, as each conjunction uses up its
        // own pair.
        SugarAutomatonAndEq(l.get(), r.release());
        Owned x = n(left_of(f));
        SugarAutomatonAndEq(x.get(), n(f->right).release());
        SugarAutomatonOr(l.get(), x.release());
        p = std::move(l);
        break;
      }
      case SUGAR_ALWAYS_SERE:
        l = nonempty(std::move(l));
        closure(l.get());
        p.reset(SugarAutomatonAlways(l.release()));
        // Must come after closure: if all nodes were accepting before it, each would get a TRUE
        // loop and no run could get stuck.
        all_accepting(p.get());
        break;
      case SUGAR_NEVER_SERE:
        l = nonempty(std::move(l));
        closure(l.get());
        // The closed automaton accepts the words that begin with a match, its dual those that do
        // not; always then asks this at every position.
        p.reset(SugarAutomatonNegateNFA(env_, l.get()));
        SugarAutomatonPruneLocs(p.get());
        p.reset(SugarAutomatonAlways(p.release()));
        break;
      case SUGAR_EVENTUALLY_SERE:
        // The TRUE loop in front lets the match begin at a later letter, and the closure below
        // lets the word go on after it.
        p.reset(SugarAutomatonSelfLoopIdentifier(nullptr, 0));
        SugarAutomatonConcat(p.get(), nonempty(std::move(l)).release(), 0);
        closure(p.get());
        break;
      case SUGAR_SUFFIX_FORMULA:
        // Mode 0 goes with a right side that is a formula; the other two suffix operators pass a
        // sequence and a mode from 1 to 3.
        p.reset(SugarAutomatonImplyNFA(env_, l.get(), r.get(), 0));
        break;
      case SUGAR_SUFFIX_OVERLAP: {
        Owned c = nonempty(std::move(r));
        p.reset(SugarAutomatonImplyNFA(env_, l.get(), c.get(), suffix_mode(k, f->flag)));
        break;
      }
      case SUGAR_SUFFIX_NEXT: {
        const int mode = suffix_mode(k, f->flag);
        Owned c = after_one_letter(nonempty(std::move(r)));
        p.reset(SugarAutomatonImplyNFA(env_, l.get(), c.get(), mode));
        break;
      }
      case SUGAR_CONCAT:
      case SUGAR_FUSION:
        // The last argument tells the two apart: 0 starts the right side on the next letter, 1
        // lets both sides share a letter.
        SugarAutomatonConcat(l.get(), r.release(), k == SUGAR_CONCAT ? 0 : 1);
        p = std::move(l);
        break;
      case SUGAR_SERE_AND: {
        // Words of the left with a prefix of the right, or the other way:
        // the prefix side is followed by anything.
        Owned l2 = g(left_of(f));
        // For {a ; b} & {c} this branch yields the two-letter words with a and c, then b. The
        // operands l and r from above serve the mirrored branch, where the left side is the
        // prefix.
        Owned r2 = then_anything(g(f->right));
        SugarAutomatonAndEq(l2.get(), r2.release());
        Owned s(Sugar_AutomatonSubsetConstruction(l2.get()));
        l = then_anything(std::move(l));
        SugarAutomatonAndEq(l.get(), r.release());
        p.reset(Sugar_AutomatonSubsetConstruction(l.get()));
        SugarAutomatonOr(p.get(), s.release());
        break;
      }
      case SUGAR_SERE_LENGTH:
        // Neither side is extended here, so both must end on the same letter.
        SugarAutomatonAndEq(l.get(), r.release());
        p.reset(Sugar_AutomatonSubsetConstruction(l.get()));
        break;
      case SUGAR_PLUS:
        SugarAutomatonPlus(l.get());
        p = std::move(l);
        break;
      case SUGAR_STAR:
        p = repetition(f, std::move(l));
        break;
      case SUGAR_NONCONSEC:
      case SUGAR_GOTO:
        // The repetition is built from the operand's name, so l is simply freed on return.
        p = goto_repetition(f);
        break;
      default:
        unexpected(k);
    }
    SugarAutomatonPruneLocs(p.get());
    return p;
  }

  // The negation, pushed inward through the duals of the operators; sequences are complemented as
  // automata instead. Null gives an empty Owned, as in g.
  Owned n(const SugarFormula* f) {
    if (f == nullptr) return Owned();
    const int k = f->kind;
    switch (k) {
      case SUGAR_TRUE:
      case SUGAR_FALSE:
        // The negated argument is swapped against g: TRUE passes 1 and so becomes FALSE, and FALSE
        // passes 0.
        return Owned(SugarAutomatonIdentifier(nullptr, k == SUGAR_TRUE ? 1 : 0, f->flag));
      case SUGAR_IDENTIFIER:
        return Owned(SugarAutomatonIdentifier(name_of(f), 1, f->flag));
      case SUGAR_NOT:
        return g(left_of(f));
      case SUGAR_NEVER:
        return Owned(SugarAutomatonEventually(g(left_of(f)).release()));
      case SUGAR_NEVER_SERE: {
        // The negation of never {r} is that some match occurs, so this is the automaton g builds
        // for SUGAR_EVENTUALLY_SERE.
        Owned a(SugarAutomatonSelfLoopIdentifier(nullptr, 0));
        SugarAutomatonConcat(a.get(), nonempty(g(left_of(f))).release(), 0);
        closure(a.get());
        return a;
      }
      case SUGAR_EVENTUALLY_SERE: {
        Owned l = nonempty(g(left_of(f)));
        closure(l.get());
        // No match may start at any position: the same steps as SUGAR_NEVER_SERE in g.
        Owned a(SugarAutomatonNegateNFA(env_, l.get()));
        SugarAutomatonPruneLocs(a.get());
        return Owned(SugarAutomatonAlways(a.release()));
      }
      default:
        break;
    }
    if (k == SUGAR_BEFORE || k == SUGAR_BEFORE_) refuse_untranslated(k);
    // The within and whilenot kinds, 22 to 25, end here too. What passes is an operator up to
    // SUGAR_IFF, a suffix operator, SUGAR_ALWAYS_SERE or a sequence operator.
    if (k < 0 || k == 14 || (k >= 21 && k <= 26) || k > SUGAR_FALSE) unexpected(k);
    Owned p;
    if (k <= SUGAR_IFF) {
      Owned na = n(left_of(f));
      Owned nb = n(f->right);
      switch (k) {
        case SUGAR_NEXT:
          p = next(f, std::move(na));
          break;
        case SUGAR_ALWAYS:
          p.reset(SugarAutomatonEventually(na.release()));
          break;
        case SUGAR_EVENTUALLY:
          p.reset(SugarAutomatonAlways(na.release()));
          break;
        case SUGAR_RELEASE:
          // g reads release as a weak until, so the negation is the strong one, mode 1: not φ
          // lasts until not ψ, which has to arrive.
          p.reset(SugarAutomatonUntil(na.release(), nb.release(), 1));
          break;
        case SUGAR_UNTIL:
          // not (φ U ψ): not ψ, weakly until neither holds; the weak until
          // also fails where φ fails at some point.
          SugarAutomatonAndEq(na.get(), n(f->right).release());
          p.reset(SugarAutomatonUntil(nb.release(), na.release(), 0));
          // Take a word where φ holds forever and ψ never does. It satisfies the weak until, yet
          // the automaton in p accepts it, as not ψ lasts forever; the added eventually not φ
          // shuts it out.
          if (f->flag == 0) SugarAutomatonAndEq(p.get(), SugarAutomatonEventually(n(left_of(f)).release()));
          break;
        case SUGAR_UNTIL_:
          // until_ ends where φ and ψ hold together, so its negation keeps (not φ or not ψ) weakly
          // until φ fails.
          SugarAutomatonOr(na.get(), nb.release());
          p.reset(SugarAutomatonUntil(na.release(), n(left_of(f)).release(), 0));
          if (f->flag == 0) SugarAutomatonAndEq(p.get(), SugarAutomatonEventually(n(left_of(f)).release()));
          break;
        case SUGAR_AND:
          SugarAutomatonOr(na.get(), nb.release());
          p = std::move(na);
          break;
        case SUGAR_OR:
          SugarAutomatonAndEq(na.get(), nb.release());
          p = std::move(na);
          break;
        case SUGAR_IMPLIES:
          na.reset();
          p = g(left_of(f));
          SugarAutomatonAndEq(p.get(), nb.release());
          break;
        case SUGAR_IFF: {
          // (not φ or not ψ) and (φ or ψ): exactly one of the two holds.
          SugarAutomatonOr(na.get(), nb.release());
          Owned x = g(left_of(f));
          SugarAutomatonOr(x.get(), g(f->right).release());
          SugarAutomatonAndEq(na.get(), x.release());
          p = std::move(na);
          break;
        }
        default:
          unexpected(k);
      }
    } else {
      switch (k) {
        case SUGAR_SUFFIX_FORMULA: {
          // Some match of the sequence ends where φ fails: one run of the
          // sequence's deterministic form for finite words meets every match.
          Owned l = g(left_of(f));
          p.reset(sugar_deterministic_finite(l.get()));
          Owned nb = n(f->right);
          // Fused, so that not φ is read from the last letter of the match. The expansion is a new
          // automaton that goes into p, while nb stays owned here.
          SugarAutomatonConcat(p.get(), Sugar_AutomatonExpand(nb.get()), 1);
          break;
        }
        case SUGAR_SUFFIX_OVERLAP:
          p = negated_suffix(g(left_of(f)), nonempty(g(f->right)), f->flag);
          break;
        case SUGAR_SUFFIX_NEXT:
          p = negated_suffix(g(left_of(f)), after_one_letter(nonempty(g(f->right))), f->flag);
          break;
        case SUGAR_ALWAYS_SERE: {
          // Some position from which the sequence cannot go on; always {r}
          // asks, at every position, that it can (its weak reading).
          Owned t(SugarAutomatonIdentifier(nullptr, 0, 0));
          // One or more TRUE letters have a match ending at every letter, so the fusion in
          // negated_suffix tries the dual of {r} from each position.
          SugarAutomatonPlus(t.get());
          p = negated_suffix(std::move(t), nonempty(g(left_of(f))), 0);
          break;
        }
        default: {
          // The kinds left here are the sequence operators, 27 to 35: the positive automaton is
          // built and then complemented as a whole.
          Owned x = g(f);
          p.reset(SugarAutomatonNegate(x.get()));
          break;
        }
      }
    }
    SugarAutomatonPruneLocs(p.get());
    return p;
  }

 private:
  char* name_of(const SugarFormula* f) { return static_cast<char*>(f->left); }

  // Some match of x ends where y (a sequence) cannot start: y's
  // acceptance as the flag reads it, then its dual fused with x.
  Owned negated_suffix(Owned x, Owned y, int flag) {
    SugarAutomatonPruneLocs(y.get());
    // Flag 1 lets anything follow a whole match, flag 0 also accepts a match that is merely not
    // broken yet, and flag 2 leaves acceptance as built. closure runs first, while the accepting
    // nodes still mark only the ends of matches.
    if (flag != 2) {
      closure(y.get());
      if (flag == 0) all_accepting(y.get());
    }
    Owned dual(SugarAutomatonNegateNFA(env_, y.get()));
    SugarAutomatonPruneLocs(dual.get());
    y.reset();
    // The dual starts on the last letter of x's match; for |=> the caller has already put the
    // extra letter in front of y.
    SugarAutomatonConcat(x.get(), dual.release(), 1);
    return x;
  }

  // Maps the record's flag to the mode for SugarAutomatonImplyNFA: 1 to 1, 0 to 3, and 2 to 2 for
  // |-> only. Another flag is no error: it gives a warning and the strong mode 1.
  int suffix_mode(int kind, int flag) {
    if (flag == 1) return 1;
    if (flag == 0) return 3;
    if (flag == 2 && kind == SUGAR_SUFFIX_OVERLAP) return 2;
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_), "Operator |=> : wrong Strongflag, using strong version\n");
    return 1;
  }

  // Repetitions are built copy by copy, so a count from the record is bounded before it is used; a
  // count equal to the bound passes.
  void check_count(const SugarFormula* f, long copies) {
    if (copies <= kSereExpansionBound) return;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_),
                          "Sugar_AutomatonGenerate: count %ld of operator %d beyond the bound of %d\n", copies, f->kind,
                          kSereExpansionBound);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  [[noreturn]] void bad_count(const SugarFormula* f) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_),
                          "Sugar_AutomatonGenerate: counts %d..%d of operator %d are not a range of 0 or more\n",
                          f->low, f->high, f->kind);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  Owned next(const SugarFormula* f, Owned operand) {
    if (f->low < -1) bad_count(f);
    // A missing count is one step; with 0 the operand comes back unchanged. With low 3 the loop
    // puts three TRUE letters in front, the innermost first.
    const long count = f->low == -1 ? 1 : f->low;
    check_count(f, count);
    Owned prev = std::move(operand);
    for (long i = 0; i < count; ++i) {
      Owned s(SugarAutomatonIdentifier(nullptr, 0, 0));
      // Taken while s is still a lone TRUE letter; it marks the point before that letter.
      SugarNode* first = array_fetch(SugarNode*, array_fetch(array_t*, s->initial_terms, 0), 0);
      SugarAutomatonConcat(s.get(), prev.release(), 0);
      // The weak next holds on a word that ends before the next letter.
      if (f->flag == 0) array_insert_last(SugarNode*, s->accepting, first);
      prev = std::move(s);
    }
    return prev;
  }

  // The range of a repetition: (lo, hi), hi -1 without bound; a missing low
  // count is 0, a missing high count the low one.
  std::pair<long, long> range(const SugarFormula* f) {
    const long lo = f->low == -1 ? 0 : f->low;
    // A low of 2 with INT_MAX gives (2, -1), 3 with -1 gives (3, 3), and -1 with 5 gives (0, 5).
    const long hi = f->high == INT_MAX ? -1 : (f->high == -1 ? lo : f->high);
    // A high count below -1 needs its own test: as a negative hi it would slip past the comparison
    // with lo.
    if (lo < 0 || f->high < -1 || (hi >= 0 && hi < lo)) bad_count(f);
    // Without a bound hi is -1, below lo, so the low count is the one checked.
    check_count(f, hi > lo ? hi : lo);
    return {lo, hi};
  }

  // From low to high copies of the operand, each copy a translation of its
  // own: only a whole copy ends a repetition, and none is the empty word.
  Owned repetition(const SugarFormula* f, Owned l) {
    // Tested before range, which would turn two missing counts into (0, 0), no copy at all,
    // instead of the plain star.
    if (f->low == -1 && f->high == -1) {
      SugarAutomatonStar(l.get());
      return l;
    }
    l.reset();
    auto [lo, hi] = range(f);
    const SugarFormula* e = left_of(f);
    return Owned(sugar_between([&] { return g(e).release(); }, lo, hi));
  }

  Owned goto_repetition(const SugarFormula* f) {
    const SugarFormula* b = left_of(f);
    // name_of reads left as a string, which holds only for an identifier record, so this check
    // must come before both uses below.
    if (b == nullptr || b->kind != SUGAR_IDENTIFIER) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_),
                            "Sugar_AutomatonGenerate: the operand of operator %d is not an identifier\n", f->kind);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
    }
    if (f->low == -1 && f->high == -1) return Owned(SugarAutomatonGoto(name_of(b)));
    auto [lo, hi] = range(f);
    return Owned(sugar_goto_repeat(name_of(b), f->kind == SUGAR_NONCONSEC, lo, hi));
  }

  // A property read as another would be a wrong answer: operators without
  // a translation are refused.
  void refuse_untranslated(int k) {
    const char* name = nullptr;
    switch (k) {
      case SUGAR_BEFORE:
        name = "before";
        break;
      case SUGAR_BEFORE_:
        name = "before_";
        break;
      case SUGAR_WITHIN:
        name = "within";
        break;
      case SUGAR_WITHIN_:
        name = "within_";
        break;
      case SUGAR_WHILENOT:
        name = "whilenot";
        break;
      case SUGAR_WHILENOT_:
        name = "whilenot_";
        break;
      // Other kinds return quietly, so g can call this without testing the kind first.
      default:
        return;
    }
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "Construct '%s' not implemented yet!\n", name);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  // Being noreturn, it lets the switches end in a default that sets no result.
  [[noreturn]] void unexpected(int k) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "Sugar_AutomatonGenerate: Unexpected type %d\n", k);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  MarvoEnv_ptr env_;
};

}  // namespace

SugarAutomaton* Sugar_AutomatonGenerate(MarvoEnv_ptr env, const SugarFormula* formula) {
  return Records(env).g(formula).release();
}

SugarAutomaton* SugarAutomatonNot(MarvoEnv_ptr env, const SugarFormula* formula) {
  return Records(env).n(formula).release();
}
