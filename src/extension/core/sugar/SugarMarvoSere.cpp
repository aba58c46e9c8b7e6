// The Sugar automata of SEREs given as PSL nodes: accepting, on finite
// words, the words the SERE matches.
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
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/SugarPrune.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Builds the automaton of a sequence bottom up: run turns each propositional leaf into one letter
// and joins the operands' automata operator by operator. Repetitions have their count read and
// checked against the bound before copies are made. Both kinds of conjunction form a product and
// pass it through the subset construction. An operator's result is flushed and pruned before the
// enclosing operator takes it over.
struct SereFree {
  void operator()(SugarAutomaton* a) const { Sugar_AutomatonFree(a); }
};
// An automaton freed on every way out unless released (a report in a
// deeper operand leaves nothing behind).
typedef std::unique_ptr<SugarAutomaton, SereFree> SereOwned;

class Sere {
 public:
  explicit Sere(MarvoEnv_ptr env) : env_(env) {}

  SereOwned run(PslNode_ptr r) {
    if (r == Nil) unknown("SugarMarvoAutomatonSere: unknown PSL SERE operator %d\n", 0);
    const int k = psl_node_get_op(r);
    if (k == FALSE || k == TRUE) return SereOwned(SugarAutomatonIdentifier(nullptr, k == FALSE ? 1 : 0, 0));
    // Tested before the switch, so that a conjunction or disjunction of plain propositions becomes
    // a single letter; the AND and OR cases below are for operands that are real sequences.
    if (PslNode_is_propositional(r)) {
      SereOwned a(SugarAutomatonIdentifier(text(r).c_str(), 0, 0));
      SugarAutomatonFlush(a.get());
      return a;
    }
    SereOwned a;
    switch (k) {
      case PSL_SERE_BRACES:
      case PSL_SERE_COMPOUND:
        a = run(psl_node_get_left(r));
        break;
      case PSL_SERE_CONCAT:
      case PSL_SERE_FUSION: {
        a = run(psl_node_get_left(r));
        SereOwned b = run(psl_node_get_right(r));
        // Mode 0 starts b after a's last letter, mode 1 lets the two share it. {a;b} and {c;d}
        // span four letters when concatenated and three when fused: a, then b with c, then d.
        SugarAutomatonConcat(a.get(), b.release(), k == PSL_SERE_CONCAT ? 0 : 1);
        break;
      }
      case OR: {
        a = run(psl_node_get_left(r));
        SereOwned b = run(psl_node_get_right(r));
        SugarAutomatonOr(a.get(), b.release());
        break;
      }
      case PSL_DOUBLE_AMPERSAND: {
        SereOwned x = run(psl_node_get_left(r));
        SereOwned y = run(psl_node_get_right(r));
        // Both sides must match the same word, so their lengths agree too. The construction gives
        // a separate automaton, and x is still freed at the end of the block.
        SugarAutomatonAndEq(x.get(), y.release());
        a.reset(Sugar_AutomatonSubsetConstruction(x.get()));
        break;
      }
      case AND: {
        // Words of the left with a prefix of the right, or the other way:
        // the prefix side is followed by anything.
        SereOwned l1 = run(psl_node_get_left(r));
        SereOwned r1 = then_anything(run(psl_node_get_right(r)));
        SugarAutomatonAndEq(l1.get(), r1.release());
        SereOwned u(Sugar_AutomatonSubsetConstruction(l1.get()));
        SereOwned l2 = then_anything(run(psl_node_get_left(r)));
        SereOwned r2 = run(psl_node_get_right(r));
        SugarAutomatonAndEq(l2.get(), r2.release());
        a.reset(Sugar_AutomatonSubsetConstruction(l2.get()));
        SugarAutomatonOr(a.get(), u.release());
        break;
      }
      case PSL_SERE_REPEAT:
        a = repetition(r);
        break;
      default:
        unknown("SugarMarvoAutomatonSere: unknown PSL SERE operator %d\n", k);
    }
    SugarAutomatonFlush(a.get());
    SugarAutomatonPruneLocs(a.get());
    return a;
  }

 private:
  std::string text(PslNode_ptr e) {
    char* s = psl_node_sprint_expr(env_, e);
    // Copied into a string because the buffer is freed before the return.
    std::string out = s != nullptr ? s : "";
    if (s != nullptr) MMfree(s);
    return out;
  }

  [[noreturn]] void unknown(const char* format, int kind) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), format, kind);
    // The callers have no return value to give after a report, so this call must not come back.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  SereOwned then_anything(SereOwned a) {
    SugarAutomatonConcat(a.get(), SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
    return a;
  }

  void check_bound(PslNode_ptr r, long copies) {
    if (copies <= kSereExpansionBound) return;
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    StreamMgr_print_error(streams, "SERE repetition expands to %ld copies, beyond the bound of %d: ", copies,
                          kSereExpansionBound);
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env_), "%N", r);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  // The bounds of a count: (n, n), (lo, hi) with hi -1 when not a number,
  // (-1, -1) without count.
  std::pair<long, long> bounds(PslNode_ptr r) {
    PslNode_ptr count = psl_node_sere_repeated_get_count(r);
    if (count == Nil) return {-1, -1};
    // A count of 3 gives (3, 3), a range 2:5 gives (2, 5), and a range from 2 whose upper end is
    // not a number gives (2, -1).
    if (psl_node_is_number(count)) return {psl_node_number_get_value(count), psl_node_number_get_value(count)};
    if (psl_node_is_range(count) && psl_node_is_number(psl_node_range_get_low(count))) {
      PslNode_ptr high = psl_node_range_get_high(count);
      return {psl_node_number_get_value(psl_node_range_get_low(count)),
              psl_node_is_number(high) ? psl_node_number_get_value(high) : -1};
    }
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    StreamMgr_print_error(streams, "SERE repetition count is not a number of 0 or more: ");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env_), "%N", r);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  SereOwned repetition(PslNode_ptr r) {
    const int op = psl_node_sere_repeated_get_op(r);
    PslNode_ptr e = psl_node_sere_repeated_get_expr(r);
    // Makes a fresh automaton on each call, since joining one uses it up. Without an expression,
    // as in a bare [*3], the repeated item is one TRUE letter.
    auto copy = [&] { return e == Nil ? SugarAutomatonIdentifier(nullptr, 0, 0) : run(e).release(); };
    auto [lo, hi] = bounds(r);
    if (lo < -1 || (hi >= 0 && hi < lo)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "SERE repetition count is not a number of 0 or more: ");
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env_), MarvoEnv_get_wff_printer(env_), "%N", r);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
    }
    // Checked before any copy is built. An upper bound of -1 loses the comparison, so (2, -1) is
    // checked as 2 copies and (2, 5) as 5, while (-1, -1) passes.
    check_bound(r, hi > lo ? hi : lo);
    switch (op) {
      case PSL_REPEAT_STAR: {
        if (lo < 0) {
          SereOwned a(copy());
          SugarAutomatonStar(a.get());
          return a;
        }
        return SereOwned(sugar_between(copy, lo, hi));
      }
      case PSL_REPEAT_PLUS: {
        SereOwned a(copy());
        SugarAutomatonPlus(a.get());
        return a;
      }
      case PSL_REPEAT_GOTO:
      case PSL_REPEAT_EQUAL:
        // The operand goes in as printed text, thus as one letter, and not as an automaton from
        // run. The temporary string lives until the call is over.
        return SereOwned(sugar_goto_repeat(text(e).c_str(), op == PSL_REPEAT_EQUAL, lo, hi));
      default:
        unknown("SugarMarvoAutomatonSere: unknown PSL SERE Repetition operator %d\n", op);
    }
  }

  MarvoEnv_ptr env_;
};

}  // namespace

// The temporary Sere holds nothing but the environment; the caller owns the automaton released
// here.
SugarAutomaton* SugarMarvoAutomatonSere(MarvoEnv_ptr env, PslNode_ptr sere) { return Sere(env).run(sere).release(); }
