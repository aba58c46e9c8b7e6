// The SMT bounded model checkers' shared services: time stamps, negation
// normal form, the pure-future walk, traces from the solver's model and
// the printing of theory lemmas.
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

// ---- Time steps ----------------------------------------------------------------------

node_ptr ZoltBmc_untimed_expr_to_time(ExprMgr_ptr em, node_ptr e, int t) { return ExprMgr_attime(em, e, t, nullptr); }

node_ptr ZoltBmc_shift_curr_to_next(ExprMgr_ptr em, node_ptr e) { return ExprMgr_next(em, e, nullptr); }

node_ptr ZoltBmc_untimed_to_timed_and_interval(ExprMgr_ptr em, node_ptr e, int from, int to) {
  // The empty interval returns before e is placed at any step, because the lines below build
  // e[from] unconditionally; for from = 3 and to = 2 that would leave a stray e[3] in the result.
  if (to < from) return ExprMgr_true(em);
  // Built from the low end up, which nests the conjunction to the left as
  // the recursive definition does, without its depth of calls.
  node_ptr result = ZoltBmc_untimed_expr_to_time(em, e, from);
  // For from = 0 and to = 2 the result grows as e[0], then e[0] & e[1], then (e[0] & e[1]) & e[2].
  for (int t = from + 1; t <= to; ++t) result = ExprMgr_and(em, result, ZoltBmc_untimed_expr_to_time(em, e, t));
  return result;
}

node_ptr ZoltBmc_untimed_to_timed_or_interval(ExprMgr_ptr em, node_ptr e, int from, int to) {
  if (to < from) return ExprMgr_false(em);
  // From the high end down: e[from] | (e[from + 1] | (...)).
  node_ptr result = ZoltBmc_untimed_expr_to_time(em, e, to);
  // The accumulated disjunction goes in as the right operand. For from = 0 and to = 2 it starts as
  // e[2], becomes e[1] | e[2], and ends as e[0] | (e[1] | e[2]).
  for (int t = to - 1; t >= from; --t) result = ExprMgr_or(em, ZoltBmc_untimed_expr_to_time(em, e, t), result);
  return result;
}

// ---- Formulas --------------------------------------------------------------------------

bool zolt_bmc_isPureFuture_aux(node_ptr f, ZoltBmcPureFutureMemo* memo) {
  // A missing operand has no past operator, and the test must come before node_get_type reads the
  // node. The default case relies on it, since it walks both car and cdr without checking either.
  if (f == Nil) return true;
  auto found = memo->find(f);
  // A subformula shared by several parents is walked once. The map holds 1 or 2 rather than a
  // truth value, so the stored number has to be compared with 2.
  if (found != memo->end()) return found->second == 2;
  bool pure = true;
  const int kind = node_get_type(f);
  switch (kind) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case NEXT:
    case DOT:
    case NFUNCTION:
    case COUNT:
    case FLOOR:
    case CONST_ARRAY:
    case TYPEOF:
    case CAST_TO_UNSIGNED_WORD:
      break;
    // A past operator settles the answer by itself, so its operands are not walked and get no memo
    // entry.
    case SINCE:
    case TRIGGERED:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      pure = false;
      break;
    // Only the formula under the context is walked; the context in car plays no part in the
    // answer.
    case CONTEXT:
      pure = zolt_bmc_isPureFuture_aux(cdr(f), memo);
      break;
    case NOT:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case UMINUS:
      pure = zolt_bmc_isPureFuture_aux(car(f), memo);
      break;
    default:
      // Predicates, arithmetic and word operations are atoms of the
      // temporal structure.
      if ((kind >= EQUAL && kind <= DIVIDE) || (kind >= NUMBER_UNSIGNED_WORD && kind <= EXTEND) ||
          (kind >= WAREAD && kind <= CAST_TOINT)) {
        break;
      }
      // A kind not listed here is reported on stderr but still walked like a binary node, so the
      // warning does not change the result.
      if (!(kind == CASE || kind == COLON || kind == IFTHENELSE || (kind >= IMPLIES && kind <= AND) || kind == UNTIL ||
            kind == RELEASES)) {
        std::fprintf(stderr, "Warning: unknown node %d in zolt_bmc_isPureFuture_aux\n", kind);
      }
      // The right operand is skipped once the left one is found impure. It then has no memo entry,
      // which only means that it has not been decided yet.
      pure = zolt_bmc_isPureFuture_aux(car(f), memo) && zolt_bmc_isPureFuture_aux(cdr(f), memo);
      break;
  }
  (*memo)[f] = pure ? 2 : 1;
  return pure;
}

bool Zolt_Bmc_Utils_is_pure_future(node_ptr f) {
  // The memo is keyed by node pointers and lives for this one call, so no entry outlasts the walk
  // that made it.
  ZoltBmcPureFutureMemo memo;
  return zolt_bmc_isPureFuture_aux(f, &memo);
}

bool zolt_bmc_expr_has_input_vars(ZoltEnc_ptr enc, node_ptr f) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  Set_t deps = Formula_GetDependencies(st, f, Nil);
  bool found = false;
  // The walk stops at the first input variable through the loop condition instead of a return, so
  // that the dependency set is still released below.
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !found && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    found = SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)));
  }
  Set_ReleaseSet(deps);
  return found;
}

node_ptr zolt_bmc_make_nnf(SymbTable_ptr st, node_ptr f) {
  // The owner destroys the normaliser on return. Predicates are normalised first, so the negation
  // normal form is computed over the rewritten formula and not over f.
  teld::Owned<MasterCompilePredicateNormaliser_destroy> normaliser(MasterCompilePredicateNormaliser_create(st));
  node_ptr normalised = MasterCompilePredicateNormaliser_normalise_expr(normaliser.get(), f, true);
  return Wff2Nnf(SymbTable_get_environment(st), normalised);
}

Prop_ptr zolt_bmc_rewrite_ltl_prop(MarvoEnv_ptr, Prop_Rewriter_ptr rewriter, bool) {
  return Prop_Rewriter_rewrite(rewriter);
}

// ---- Traces and lemmas -------------------------------------------------------------------

int Zolt_Bmc_Utils_extract_register_trace(SexpFsm_ptr fsm, ZoltEnc_ptr enc, TraceType type, const char* description,
                                          int k) {
  Trace_ptr trace = Zolt_create_trace_from_zolt_model(enc, SexpFsm_get_symbols_list(fsm), type, description, k);
  // Without a trace nothing is registered, and the caller must test for -1 before using the result
  // as an index.
  if (trace == nullptr) return -1;
  return TraceMgr_register_trace(MarvoEnv_get_trace_mgr(ENV_OBJ_GET_ENV(enc)), trace);
}

// The 64-bit fields are compared rather than subtracted, since a difference narrowed to int could
// lose its sign. The index decides last, so two distinct records of one list never compare equal.
int cmp_theory_lemmas(const ZoltBmcTheoryLemma* a, const ZoltBmcTheoryLemma* b) {
  if (a->timespan != b->timespan) return a->timespan < b->timespan ? -1 : 1;
  if (a->first_time != b->first_time) return a->first_time < b->first_time ? -1 : 1;
  return (a->index > b->index) - (a->index < b->index);
}

void zolt_bmc_print_theory_lemmas(SymbTable_ptr st, node_ptr lemmas, int max_span) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (lemmas == Nil) {
    StreamMgr_print_output(streams, "(no theory lemma available)\n");
    return;
  }
  std::vector<ZoltBmcTheoryLemma> records;
  int index = 0;
  for (node_ptr l = lemmas; l != Nil; l = cdr(l), ++index) {
    node_ptr lemma = car(l);
    // Spans are computed in 64 bits: the extreme start values would
    // overflow a 32-bit difference.
    long long largest = INT_MIN;
    long long smallest = INT_MAX;
    bool timed = false;
    Set_t deps = Formula_GetDependenciesByType(st, lemma, Nil, STT_VAR | STT_CONSTANT, true);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto dep = static_cast<node_ptr>(Set_GetMember(deps, it));
      // Dependencies without a time stamp leave both extremes alone. A lemma over x at step 2, y
      // at step 5 and an untimed c gets span 3 and first time 2.
      if (node_get_type(dep) != ATTIME) continue;
      const long long t = ExprMgr_attime_get_time(em, dep);
      largest = std::max(largest, t);
      smallest = std::min(smallest, t);
      timed = true;
    }
    // The set is built anew for each lemma, so it is released inside the loop.
    Set_ReleaseSet(deps);
    // A lemma without timed variables keeps the values a wrapping 32-bit
    // difference of the start values gives, so that such lemmas sort after
    // those of span 0 as they always did.
    records.push_back({index, lemma, timed ? largest - smallest : 1, timed ? smallest : INT_MAX});
  }
  // The grouping loop below needs lemmas of equal timespan to be adjacent, and this sort provides
  // that.
  std::stable_sort(records.begin(), records.end(), [](const ZoltBmcTheoryLemma& a, const ZoltBmcTheoryLemma& b) {
    return cmp_theory_lemmas(&a, &b) < 0;
  });
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Each round handles one group, the records from start up to but excluding end. The inner loop
  // accepts at least the record at start, so end moves past start and the outer loop terminates.
  for (std::size_t start = 0; start < records.size();) {
    std::size_t end = start;
    while (end < records.size() && records[end].timespan == records[start].timespan) ++end;
    const int size = static_cast<int>(end - start);
    const long long span = records[start].timespan;
    // Groups come in ascending span, so once one is skipped all later ones are too. With spans 0,
    // 0 and 3 and max_span 1, two lemmas are dumped and one is counted as skipped.
    if (span > max_span) {
      StreamMgr_print_output(streams, "-- skipping %d lemmas with timespan = %lld\n", size, span);
    } else {
      StreamMgr_print_output(streams, "-- dumping %d lemmas with timespan = %lld\n", size, span);
      for (std::size_t i = start; i < end; ++i) {
        // Numbering restarts at 1 in each group; it is not the lemma's position in the input list.
        StreamMgr_print_output(streams, "%d: ", static_cast<int>(i - start + 1));
        StreamMgr_nprint_output(streams, printer, "%N", records[i].lemma);
        StreamMgr_print_output(streams, "\n");
      }
    }
    start = end;
  }
}
