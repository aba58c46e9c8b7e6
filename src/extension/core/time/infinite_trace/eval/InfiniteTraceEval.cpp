// Infinite-trace evaluation: the step values, the diverging symbols'
// recurrences along the prefix, and their closed forms over the loop.
#include "extension/core/time/infinite_trace/eval/InfiniteTraceEval.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Assert.h"

#include <utility>
#include <vector>

namespace {

// Walks a trace step by step and gives each symbol a concrete value, or one in terms of a loop
// counter. A diverging symbol is stored as an expression over the previous step, so each move
// builds a new value table and evaluates those expressions against the old one before freeing it.
// An ordinary iterator goes round the loop without end. InfiniteTraceIter_move_to_symb_loop_iter
// consumes one and gives an iterator that makes a single pass with closed forms. Both share
// advance and step_sexp, and need an evaluator from InfiniteTraceEval_create.
MarvoEnv_ptr env_of(Trace_ptr trace) { return SymbTable_get_environment(Trace_get_symb_table(trace)); }

bool is_diverging(Trace_ptr trace, node_ptr symbol) {
  return NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(trace), symbol);
}

// The values the evaluation of a step reads: frozen variables (also behind
// next), the non-diverging state variables with their next values, the
// inputs of the transition leaving the step (stored with the step it leads
// to) and the rigid functions.
hash_ptr fill_non_diverging_symb_2_val(Trace_ptr trace, TraceIter step) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(trace));
  hash_ptr table = new_assoc();
  TraceIter next = TraceIter_get_next(step);
  auto next_of = [&](node_ptr s) { return NodeMgr_find_node(nodes, NEXT, s, Nil); };
  TraceStepIter it;
  node_ptr symbol = Nil, value = Nil;
  Trace_step_iter(&it, trace, step, TRACE_SECTION_MASK(SECT_FROZEN_VARS));
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    insert_assoc(table, symbol, value);
    // A frozen variable does not change, so its next value is the same one.
    insert_assoc(table, next_of(symbol), value);
  }
  Trace_step_iter(&it, trace, step, TRACE_SECTION_MASK(SECT_STATE_VARS));
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    // Left out because the stored value is a recurrence, not a value; eval_diverging adds the
    // result afterwards.
    if (is_diverging(trace, symbol)) continue;
    insert_assoc(table, symbol, value);
    // The last step has no successor, so no next values are entered for state variables there, and
    // no inputs below.
    if (!TraceIter_is_end(next)) {
      node_ptr later = Trace_step_get_value(trace, next, symbol);
      if (later != Nil) insert_assoc(table, next_of(symbol), later);
    }
  }
  if (!TraceIter_is_end(next)) {
    Trace_step_iter(&it, trace, next, TRACE_SECTION_MASK(SECT_INPUT_VARS));
    while (Trace_step_iter_fetch(&it, &symbol, &value)) insert_assoc(table, symbol, value);
  }
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  ListIter li;
  NODE_LIST_FOREACH(rigid, li) {
    node_ptr eq = static_cast<node_ptr>(NodeList_get_elem_at(rigid, li));
    // Each entry is an equation; its left side becomes the key and its right side the value.
    if (eq != Nil && node_get_type(eq) == EQUAL) insert_assoc(table, car(eq), cdr(eq));
  }
  NodeList_destroy(rigid);
  return table;
}

// Each diverging symbol's value at step, from the expression the trace
// stores for it, read over context (the previous step's values).
void eval_diverging(InfiniteTraceEval_ptr eval, Trace_ptr trace, TraceIter step, hash_ptr context, hash_ptr into) {
  // The context is set on every call because the evaluator is shared: increment and other
  // iterators point it at their own tables.
  BaseEvaluator_set_context(BASE_EVALUATOR(eval), Trace_get_symb_table(trace), context);
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(trace);
  ListIter li;
  NODE_LIST_FOREACH(diverging, li) {
    node_ptr d = static_cast<node_ptr>(NodeList_get_elem_at(diverging, li));
    node_ptr stored = Trace_step_get_value(trace, step, d);
    if (stored != Nil) insert_assoc(into, d, BaseEvaluator_evaluate(BASE_EVALUATOR(eval), stored));
  }
}

// Moves to the step after the current one (to the loop start after the
// last one unless stop_at_last), recomputing the values.
void advance(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval, bool stop_at_last) {
  TELD_ASSERT(self->step != nullptr);
  TraceIter next = TraceIter_get_next(self->step);
  int idx = self->step_idx + 1;
  // Without a loop, or for the symbolic iterator, which passes stop_at_last, the walk ends after
  // the last step instead of wrapping.
  if (TraceIter_is_end(next) && !stop_at_last && self->loop_start != nullptr) {
    next = self->loop_start;
    idx = 1;
    // Recounts the index from the start of the trace: a loop start two steps after the first gives
    // 1 + 2 = 3.
    for (TraceIter s = Trace_first_iter(self->trace); s != self->loop_start; s = TraceIter_get_next(s)) ++idx;
  }
  if (TraceIter_is_end(next)) {
    // A null step is the end mark that the is_end functions test. The values go with it, so
    // InfiniteTraceIter_get_val answers Nil from here on.
    free_assoc(self->values);
    self->values = nullptr;
    self->step = nullptr;
    return;
  }
  hash_ptr old = self->values;
  hash_ptr fresh = fill_non_diverging_symb_2_val(self->trace, next);
  // Frees the old table when the scope is left, hence after eval_diverging has read it, and also
  // if an error unwinds the stack.
  struct Free {
    hash_ptr t;
    ~Free() { free_assoc(t); }
  } drop{old};
  // The iterator takes the new table before anything is evaluated, so it never keeps a pointer to
  // the old one once that is freed.
  self->values = fresh;
  self->step = next;
  self->step_idx = idx;
  // If x was 5 in the old table and the step stores x + 2, the new table gets 7. Passing the new
  // table as context would leave x without its previous value.
  eval_diverging(eval, self->trace, next, old, fresh);
}

// Builds the conjunction of symbol = value over the sections in mask, starting from true, so a
// step with nothing in them gives true. Needs a current step: an iterator at its end must not be
// passed.
node_ptr step_sexp(InfiniteTraceIter_ptr self, unsigned int mask) {
  MarvoEnv_ptr env = env_of(self->trace);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = Trace_get_symb_table(self->trace);
  node_ptr result = ExprMgr_true(em);
  TraceStepIter it;
  node_ptr symbol = Nil, value = Nil;
  Trace_step_iter(&it, self->trace, self->step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    node_ptr v = is_diverging(self->trace, symbol) ? static_cast<node_ptr>(find_assoc(self->values, symbol)) : value;
    // A diverging symbol with no computed value falls back on what the trace stores.
    if (v == Nil) v = value;
    result = ExprMgr_and(em, result, ExprMgr_equal(em, symbol, v, st));
  }
  return result;
}

// The increment of d over the step into step (from prev): the stored value
// is d + e, e + d, d - e, e - d or d itself. e reads the values of prev,
// as the walk reads every stored expression.
node_ptr increment(MarvoEnv_ptr env, InfiniteTraceEval_ptr eval, Trace_ptr trace, TraceIter prev, TraceIter step,
                   node_ptr d, node_ptr sum) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  node_ptr v = Trace_step_get_value(trace, step, d);
  // The symbol keeps its value over this step, so the sum is unchanged.
  if (v == d) return sum;
  if (v == Nil) ErrorMgr_rpterr(errmgr, "unhandled variable in recurrence relation: %d", 0);
  const int kind = node_get_type(v);
  if (kind != PLUS && kind != MINUS) {
    if (kind == DOT || kind == ATOM || kind == ARRAY) {
      ErrorMgr_rpterr(errmgr, "unhandled variable in recurrence relation: %d", kind);
    }
    ErrorMgr_rpterr(errmgr, "unhandled operator in recurrence relation: %d", kind);
  }
  // The operand that is not d is the increment. An expression with d on neither side, such as y +
  // 1, is refused, because it is no recurrence over d.
  node_ptr other = car(v) == d ? cdr(v) : cdr(v) == d ? car(v) : Nil;
  if (other == Nil) ErrorMgr_rpterr(errmgr, "unhandled operator in recurrence relation: %d", kind);
  // This table holds no diverging state variables, so the increment is evaluated from the ordinary
  // values of the previous step.
  hash_ptr values = fill_non_diverging_symb_2_val(trace, prev);
  struct Free {
    hash_ptr t;
    ~Free() { free_assoc(t); }
  } drop{values};
  BaseEvaluator_set_context(BASE_EVALUATOR(eval), Trace_get_symb_table(trace), values);
  node_ptr e = BaseEvaluator_evaluate(BASE_EVALUATOR(eval), other);
  // With a sum of 2 so far, a stored d + 3 gives 5 and a stored d - 3 gives -1.
  return kind == PLUS ? ExprMgr_plus(em, sum, e) : ExprMgr_minus(em, sum, e);
}

}  // namespace

InfiniteTraceEval_ptr InfiniteTraceEval_create(MarvoEnv_ptr env) {
  // Needs the SMT encoding to have been built in the environment; without it an error is reported.
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  if (enc == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "SMT model not built. Use the 'go_zolt' command.\n");
  return ZoltEvaluator_create(enc);
}

void InfiniteTraceEval_destroy(InfiniteTraceEval_ptr self) { ZoltEvaluator_destroy(self); }

// The caller owns the iterator and ends it with InfiniteTraceIter_destroy, or gives it up to
// InfiniteTraceIter_move_to_symb_loop_iter.
InfiniteTraceIter_ptr InfiniteTraceEval_first_iter(InfiniteTraceEval_ptr self, Trace_ptr trace) {
  auto* it = new InfiniteTraceIter_TAG{};
  it->trace = trace;
  TraceIter loop = nullptr;
  it->loop_start = Trace_get_first_loopback_from(trace, &loop) >= 0 ? loop : nullptr;
  it->step = Trace_first_iter(trace);
  it->step_idx = 1;
  it->values = fill_non_diverging_symb_2_val(trace, it->step);
  // The first step has no predecessor, so its expressions are read over its own table, which also
  // receives the results.
  eval_diverging(self, trace, it->step, it->values, it->values);
  return it;
}

void InfiniteTraceIter_next(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval) { advance(self, eval, false); }
bool InfiniteTraceIter_is_end(InfiniteTraceIter_ptr self) { return self->step == nullptr; }
// True on the step right after loop_start, not on loop_start itself: if the loop starts at step 3,
// it holds at step 4.
bool InfiniteTraceIter_is_first_loop_step(InfiniteTraceIter_ptr self) {
  return self->loop_start != nullptr && self->step != nullptr && TraceIter_get_next(self->loop_start) == self->step;
}
node_ptr InfiniteTraceIter_get_val(InfiniteTraceIter_ptr self, node_ptr symbol) {
  return self->values != nullptr ? static_cast<node_ptr>(find_assoc(self->values, symbol)) : Nil;
}
node_ptr InfiniteTraceIter_get_sexp(InfiniteTraceIter_ptr self, unsigned int mask) { return step_sexp(self, mask); }
int InfiniteTraceIter_get_step_idx(InfiniteTraceIter_ptr self) { return self->step_idx; }
TraceIter InfiniteTraceIter_get_step(InfiniteTraceIter_ptr self) { return self->step; }
Trace_ptr InfiniteTraceIter_get_trace(InfiniteTraceIter_ptr self) { return self->trace; }

InfiniteTraceIter_ptr InfiniteTraceIter_copy(InfiniteTraceIter_ptr self) {
  auto* it = new InfiniteTraceIter_TAG(*self);
  // The table is copied as well, since each iterator frees its own when it moves or is destroyed.
  it->values = self->values != nullptr ? copy_assoc(self->values) : nullptr;
  return it;
}

void InfiniteTraceIter_destroy(InfiniteTraceIter_ptr self) {
  if (self == nullptr) return;
  if (self->values != nullptr) free_assoc(self->values);
  delete self;
}

// Turns an iterator inside a looping trace into one whose diverging values depend on loop_idx, the
// number of rounds made. On success iter is deleted and the caller must not use it again.
InfiniteTraceSymbLoopIter_ptr InfiniteTraceIter_move_to_symb_loop_iter(InfiniteTraceEval_ptr eval,
                                                                       InfiniteTraceIter_ptr iter, node_ptr loop_idx) {
  Trace_ptr trace = iter->trace;
  MarvoEnv_ptr env = env_of(trace);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TELD_ASSERT(iter->loop_start != nullptr && iter->step != nullptr);
  // The increments are read before the iterator is taken over, so that a
  // refused recurrence leaves it to its owner.
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(trace);
  std::vector<std::pair<node_ptr, node_ptr>> forms;
  ListIter li;
  NODE_LIST_FOREACH(diverging, li) {
    node_ptr d = static_cast<node_ptr>(NodeList_get_elem_at(diverging, li));
    node_ptr sum = ExprMgr_number(em, 0);
    TraceIter prev = iter->loop_start;
    // Adds up one round, from the step after the loop start to the last: increments of 2 and 3
    // give 0 + 2 + 3 = 5.
    for (TraceIter s = TraceIter_get_next(prev); !TraceIter_is_end(s); prev = s, s = TraceIter_get_next(s)) {
      sum = increment(env, eval, trace, prev, s, d, sum);
    }
    ZoltEnc_ptr enc = ZoltEvaluator_get_encoder(eval);
    if (enc != nullptr) sum = ZoltEnc_normalize_expr(enc, sum);
    // The base is the value at the iterator's current step. With a base of 7 and a sum of 5 the
    // form is loop_idx * 5 + 7, that is 7 for round 0 and 12 for round 1.
    node_ptr b = static_cast<node_ptr>(find_assoc(iter->values, d));
    forms.emplace_back(d, NodeMgr_find_node(nodes, PLUS, NodeMgr_find_node(nodes, TIMES, loop_idx, sum), b));
  }
  auto* it = new InfiniteTraceSymbLoopIter_TAG{};
  // The plain copy hands over the value table. Hence the bare delete below:
  // InfiniteTraceIter_destroy would free the table still in use.
  it->parent = *iter;
  it->loop_idx = loop_idx;
  delete iter;
  for (const auto& f : forms) insert_assoc(it->parent.values, f.first, f.second);
  return it;
}

// The stored expressions are now read over the closed forms, so loop_idx carries through to the
// later steps. The pass ends after the last step.
void InfiniteTraceSymbLoopIter_next(InfiniteTraceSymbLoopIter_ptr self, InfiniteTraceEval_ptr eval) {
  advance(&self->parent, eval, true);
}
bool InfiniteTraceSymbLoopIter_is_end(InfiniteTraceSymbLoopIter_ptr self) { return self->parent.step == nullptr; }
node_ptr InfiniteTraceSymbLoopIter_get_val(InfiniteTraceSymbLoopIter_ptr self, node_ptr symbol) {
  return InfiniteTraceIter_get_val(&self->parent, symbol);
}
node_ptr InfiniteTraceSymbLoopIter_get_sexp(InfiniteTraceSymbLoopIter_ptr self, unsigned int mask) {
  return step_sexp(&self->parent, mask);
}
node_ptr InfiniteTraceSymbLoopIter_get_loop_idx_symb(InfiniteTraceSymbLoopIter_ptr self) { return self->loop_idx; }
int InfiniteTraceSymbLoopIter_get_step_idx(InfiniteTraceSymbLoopIter_ptr self) { return self->parent.step_idx; }
TraceIter InfiniteTraceSymbLoopIter_get_step(InfiniteTraceSymbLoopIter_ptr self) { return self->parent.step; }
Trace_ptr InfiniteTraceSymbLoopIter_get_trace(InfiniteTraceSymbLoopIter_ptr self) { return self->parent.trace; }
void InfiniteTraceSymbLoopIter_destroy(InfiniteTraceSymbLoopIter_ptr self) {
  if (self == nullptr) return;
  if (self->parent.values != nullptr) free_assoc(self->parent.values);
  delete self;
}
