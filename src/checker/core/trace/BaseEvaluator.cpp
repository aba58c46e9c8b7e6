// Evaluation of expressions to constants under the values of a step.
#include "checker/core/trace/BaseEvaluator_private.h"

#include <cstdint>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Reduces an expression to a constant by recursion: operands are evaluated first, the node is
// rebuilt over their constants, and the rebuilt node is folded through the record's resolve hook.
// Symbols end the recursion with a lookup in the values table, under the symbol itself or, behind
// next, under the NEXT node over it. Results are kept in a cache that belongs to one context, so
// BaseEvaluator_set_context must run before the first evaluation and again for each new table.
// What has no value travels upward as a FAILURE node, which most operators return at once instead
// of folding.
MarvoEnv_ptr eval_env(BaseEvaluator_ptr self) { return SymbTable_get_environment(self->st); }
// Nil is not a failure: a node with an absent operand can still be rebuilt and folded, so callers
// test for Nil separately where it matters.
bool is_failure(node_ptr n) { return n != Nil && node_get_type(n) == FAILURE; }

// Reached from BaseEvaluator_destroy through the pointer that base_evaluator_init stores. The
// contents go before the record because the deinit still reads self.
void base_evaluator_finalize(Object_ptr object, void*) {
  BaseEvaluator_ptr self = BASE_EVALUATOR(object);
  base_evaluator_deinit(self);
  MMfree(self);
}

// Nil stands for "no entry", so a Nil result could not be told from a miss; the places that insert
// therefore leave Nil out.
node_ptr cached(BaseEvaluator_ptr self, node_ptr key) { return static_cast<node_ptr>(find_assoc(self->cache, key)); }

// The result of a node whose children are constants: the cache under the
// rebuilt node, else the resolve operation (remembered under that node too).
node_ptr resolve_rebuilt(BaseEvaluator_ptr self, node_ptr rebuilt) {
  // Nodes from the node manager are shared, so different expressions with equal operands meet
  // under one key: a + b and c + d, both with the values 2 and 3, become the same PLUS(2, 3),
  // which is folded once.
  node_ptr hit = cached(self, rebuilt);
  if (hit != Nil) return hit;
  node_ptr result = base_evaluator_resolve(self, rebuilt);
  if (result != Nil && !is_failure(result)) insert_assoc(self->cache, rebuilt, result);
  return result;
}

// A word-array read: the bound test on the index, then the walk down the
// writes to the last one at that index or to the constant array below.
node_ptr eval_waread(BaseEvaluator_ptr self, node_ptr e, bool n) {
  MarvoEnv_ptr env = eval_env(self);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(eval_env(self));
  // The index comes first, so when both the index and the array fail it is the index's failure
  // that is returned.
  node_ptr index = base_evaluator_eval_recur(self, cdr(e), n);
  if (is_failure(index)) return index;
  node_ptr array = base_evaluator_eval_recur(self, car(e), n);
  if (is_failure(array)) return array;
  // The type is taken from the evaluated array. Without a word-array type, or with a Nil index,
  // the bound test is skipped and the walk below decides alone.
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->st), array, Nil);
  if (type != nullptr && SymbType_is_wordarray(type) && index != Nil) {
    const int width = SymbType_get_wordarray_awidth(type);
    node_ptr max = ExprMgr_word_max_value(exprs, width, NUMBER_UNSIGNED_WORD);
    bool out_of_bound;
    if (node_get_type(index) == NUMBER) {
      // An integer index gets the same bound as a word one: 0 to max.
      const long long i = NODE_TO_INT(car(index));
      const uint64_t top = WordNumber_get_unsigned_value(WORD_NUMBER(car(max)));
      // With a top of 7, the indexes 8 and -1 are out of bound and 7 is not. The sign is tested
      // before the cast because -1 would become the largest 64-bit value, which a top of that same
      // size would let through.
      out_of_bound = i < 0 || static_cast<uint64_t>(i) > top;
    } else {
      // Only a comparison that folds to true counts as out of bound.
      out_of_bound = ExprMgr_is_true(exprs, ExprMgr_gt(exprs, index, max));
    }
    if (out_of_bound) {
      auto printer = MarvoEnv_get_wff_printer(env);
      char* size_text = sprint_node(printer, max);
      char* index_text = sprint_node(printer, index);
      std::string msg = std::string("Out of bound read for a word array: (size, index) = '(") +
                        (size_text != nullptr ? size_text : "") + ", " + (index_text != nullptr ? index_text : "") +
                        ")'\n";
      // Both texts were copied into msg above, so the printer's buffers can go before the failure
      // is made.
      MMfree(size_text);
      MMfree(index_text);
      return ErrorMgr_failure_make(MarvoEnv_get_error_mgr(env), msg.c_str(), FAILURE_UNSPECIFIED, -1);
    }
  }
  // The outermost write is the latest one, so the first match from outside wins. Reading index 3
  // of WAWRITE(WAWRITE(zeros, 3 to 5), 3 to 9) stops at once with 9, while reading index 4 passes
  // both writes and gets the constant array's 0.
  for (node_ptr a = array;;) {
    if (a != Nil && node_get_type(a) == CONST_ARRAY) return cdr(a);
    // Below the writes there must be a constant array. Anything else has no known content at the
    // index, and the failure names that node.
    if (a == Nil || node_get_type(a) != WAWRITE) return base_evaluator_make_failure(env, "Uknown expression: '%s'", a);
    node_ptr write = cdr(a);
    if (ExprMgr_is_true(exprs, ExprMgr_equal(exprs, car(write), index, self->st))) return cdr(write);
    a = car(a);
  }
}

// The failure of an operation on constants that has no value there: a
// division or remainder by 0, a shift or rotation of a word by an amount
// outside 0 to its width. The expressions' own operations report those as
// errors, which would end the evaluation of a whole step.
node_ptr partial_failure(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r) {
  auto word = [](node_ptr n) {
    return n != Nil && (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
  };
  // Reads a NUMBER or a word of either sign into *v. For other operands it returns false and
  // leaves *v alone, so neither test below can fire on them.
  auto integer = [&](node_ptr n, long long* v) {
    if (n != Nil && node_get_type(n) == NUMBER) {
      *v = NODE_TO_INT(car(n));
      return true;
    }
    if (!word(n)) return false;
    WordNumber_ptr w = WORD_NUMBER(car(n));
    *v = node_get_type(n) == NUMBER_SIGNED_WORD ? static_cast<long long>(WordNumber_get_signed_value(w))
                                                : static_cast<long long>(WordNumber_get_unsigned_value(w));
    return true;
  };
  long long v = 0;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // integer() has to run before v == 0 is looked at, since it is what fills v; a divisor that is
  // no number passes on to the folding.
  if ((kind == DIVIDE || kind == MOD) && integer(r, &v) && v == 0) {
    return ErrorMgr_failure_make(errors, "Division by zero", FAILURE_DIV_BY_ZERO, -1);
  }
  const bool shift = kind == LSHIFT || kind == RSHIFT;
  // An amount equal to the width is accepted: for an 8-bit left operand 8 passes, while 9 and -1
  // fail. The left operand must be a word because the limit is read from it. An unsigned 64-bit
  // amount with its top bit set turns negative in long long and is caught by v < 0.
  if ((shift || kind == LROTATE || kind == RROTATE) && word(l) && integer(r, &v) &&
      (v < 0 || v > WordNumber_get_width(WORD_NUMBER(car(l))))) {
    return ErrorMgr_failure_make(
        errors, shift ? "Right operand of shift is out of range" : "Right operand of rotate is out of range",
        FAILURE_UNSPECIFIED, -1);
  }
  // Nil tells the caller that the operation is defined and can be folded.
  return Nil;
}

}  // namespace

void base_evaluator_init(BaseEvaluator_ptr self) {
  object_init(OBJECT(self));
  self->st = nullptr;
  self->values = nullptr;
  self->cache = nullptr;
  // The default folding. An evaluator that refines it stores its own function here after this
  // init, and every later fold goes through that one.
  self->resolve = base_evaluator_resolve_expr;
  OBJECT(self)->finalize = base_evaluator_finalize;
}

// Only the cache is owned. The symbol table and the values table are borrowed and stay with the
// caller.
void base_evaluator_deinit(BaseEvaluator_ptr self) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = nullptr;
  object_deinit(OBJECT(self));
}

// The new evaluator has neither symbol table nor cache, so BaseEvaluator_set_context has to follow
// before anything is evaluated.
BaseEvaluator_ptr BaseEvaluator_create() {
  auto self = static_cast<BaseEvaluator_ptr>(MMalloc(sizeof(BaseEvaluator_TAG)));
  base_evaluator_init(self);
  return self;
}

void BaseEvaluator_destroy(BaseEvaluator_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Cached constants hold for one table only; keeping them would answer with the values of the
// previous step. A caller that changes the same table in place must call this again too, because
// the cache is consulted before the table.
void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = new_assoc();
  self->st = st;
  self->values = values;
}

node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr) {
  return base_evaluator_eval_recur(self, expr, false);
}

// The single way to the hook, used for rebuilt nodes and by the default case, so that a replaced
// function serves all the operators folded here.
node_ptr base_evaluator_resolve(BaseEvaluator_ptr self, node_ptr expr) { return self->resolve(self, expr); }

node_ptr base_evaluator_resolve_expr(BaseEvaluator_ptr self, node_ptr expr) {
  return ExprMgr_resolve(MarvoEnv_get_expr_mgr(eval_env(self)), self->st, node_get_type(expr), car(expr), cdr(expr));
}

node_ptr base_evaluator_make_failure(MarvoEnv_ptr env, const char* format, node_ptr expr) {
  auto printer = MarvoEnv_get_wff_printer(env);
  char* text = sprint_node(printer, expr);
  std::string msg = format;
  const std::size_t at = msg.find("%s");
  // Plain text replacement: a percent sign inside the printed expression is not read as a format
  // by this step.
  if (at != std::string::npos) msg.replace(at, 2, text != nullptr ? text : "");
  MMfree(text);
  return ErrorMgr_failure_make(MarvoEnv_get_error_mgr(env), msg.c_str(), FAILURE_UNSPECIFIED, -1);
}

// Returns a constant, a failure, or Nil for Nil. The flag n says that e is read in the following
// step; it is handed down unchanged to the operands, and only a NEXT node turns it on.
node_ptr base_evaluator_eval_recur(BaseEvaluator_ptr self, node_ptr e, bool n) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  // Has to stand before the test for leaves and constants, which would hand a leaf back as it is.
  // When the table has no entry for it, evaluation goes on as for other nodes.
  if (kind == TIME && self->values != nullptr) {
    // A timed trace's context gives `time` (and next of it) a value.
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(eval_env(self));
    node_ptr value = static_cast<node_ptr>(find_assoc(self->values, n ? NodeMgr_find_node(nodes, NEXT, e, Nil) : e));
    if (value != Nil) return value;
  }
  if (kind == FAILURE || node_is_leaf(e) || SymbTable_is_symbol_constant(self->st, e)) return e;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(eval_env(self));
  // The same expression may differ between the two steps, so each has its own key. For next(a + b)
  // the sum is kept under NEXT(a + b) and its operands are looked up as NEXT(a) and NEXT(b).
  node_ptr key = n ? NodeMgr_find_node(nodes, NEXT, e, Nil) : e;
  node_ptr hit = cached(self, key);
  if (hit != Nil) return hit;

  auto eval = [&](node_ptr child) { return base_evaluator_eval_recur(self, child, n); };
  node_ptr result = Nil;
  switch (kind) {
    // Symbols (bits too: their right child is a number, not a node).
    case ARRAY:
    case ATOM:
    case DOT:
    case WORDARRAY:
    case INTARRAY:
    case BIT:
      result = static_cast<node_ptr>(find_assoc(self->values, key));
      // This failure reaches the insertion at the end like a value, so later reads of the same
      // symbol get the stored node back.
      if (result == Nil) result = base_evaluator_make_failure(eval_env(self), "Uknown symbol: '%s'", key);
      break;
    case NEXT:
      // Nothing is lost by returning without storing: the inner call keeps its result under NEXT
      // over the operand, which is the very key this node is looked up by.
      return base_evaluator_eval_recur(self, car(e), true);
    case CASE:
    case IFTHENELSE: {
      // The node holds (condition : value) on the left and the rest on the right. Only the chosen
      // side is evaluated, so with x = 0 the expression "x = 0 ? 0 : 10 / x" gives 0 and the
      // division is never tried.
      node_ptr cond = eval(car(car(e)));
      if (is_failure(cond)) return cond;
      result = ExprMgr_is_true(MarvoEnv_get_expr_mgr(eval_env(self)), cond) ? eval(cdr(car(e))) : eval(cdr(e));
      if (is_failure(result)) return result;
      break;
    }
    case IMPLIES:
    case OR:
    case AND: {
      // A connective has its value where an operand that has one decides
      // it (the other may have none: a division by 0 in a branch a case
      // does not take).
      ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(eval_env(self));
      // Both operands are evaluated and a failure is held back until the deciding tests are done.
      // FALSE & failure is FALSE and failure -> TRUE is TRUE, but TRUE & failure returns the
      // failure.
      node_ptr l = eval(car(e));
      node_ptr r = eval(cdr(e));
      const bool lt = l != Nil && ExprMgr_is_true(exprs, l), lf = l != Nil && ExprMgr_is_false(exprs, l);
      const bool rt = r != Nil && ExprMgr_is_true(exprs, r), rf = r != Nil && ExprMgr_is_false(exprs, r);
      // Kept like any other value: a chain of defines that reads each
      // link once is evaluated once, not once per reader of the chain.
      if (kind == AND && (lf || rf)) {
        result = ExprMgr_false(exprs);
        break;
      }
      if ((kind == OR && (lt || rt)) || (kind == IMPLIES && (lf || rt))) {
        result = ExprMgr_true(exprs);
        break;
      }
      if (is_failure(l)) return l;
      if (is_failure(r)) return r;
      result = resolve_rebuilt(self, NodeMgr_find_node(nodes, kind, l, r));
      break;
    }
    case CONS:
    case EQDEF:
    case TWODOTS:
    case COLON:
    case IFF:
    case XOR:
    case XNOR:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case EXTEND:
    case WRESIZE:
    case CAST_TO_UNSIGNED_WORD: {
      node_ptr l = car(e) != Nil ? eval(car(e)) : Nil;
      if (is_failure(l)) return l;
      node_ptr r = cdr(e) != Nil ? eval(cdr(e)) : Nil;
      if (is_failure(r)) return r;
      node_ptr rebuilt = NodeMgr_find_node(nodes, kind, l, r);
      node_ptr undefined = partial_failure(eval_env(self), kind, l, r);
      if (undefined != Nil) return undefined;
      // Membership is decided here by inclusion, not by the resolve hook, as the left side may
      // itself be a union: {1, 2} in {1, 2, 3} is true, {1, 4} in it is false.
      if (kind == SETIN) {
        Set_t members = Set_MakeFromUnion(nodes, l);
        Set_t set = Set_MakeFromUnion(nodes, r);
        result = Set_Contains(set, members) ? ExprMgr_true(MarvoEnv_get_expr_mgr(eval_env(self)))
                                            : ExprMgr_false(MarvoEnv_get_expr_mgr(eval_env(self)));
        Set_ReleaseSet(members);
        Set_ReleaseSet(set);
      } else {
        result = resolve_rebuilt(self, rebuilt);
      }
      break;
    }
    case NOT:
    case UMINUS:
    case FLOOR:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED: {
      node_ptr c = car(e) != Nil ? eval(car(e)) : Nil;
      if (is_failure(c)) return c;
      result = resolve_rebuilt(self, NodeMgr_find_node(nodes, kind, c, Nil));
      break;
    }
    case CAST_TOINT: {
      // The integer a word constant stands for (its signed value for a
      // signed word), as the SMT evaluator gives it: the expressions'
      // own cast leaves a word as it is.
      node_ptr c = car(e) != Nil ? eval(car(e)) : Nil;
      if (is_failure(c)) return c;
      ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(eval_env(self));
      const int ck = c != Nil ? node_get_type(c) : 0;
      // Widths an integer holds: 31 bits unsigned, 32 signed.
      const int widest = ck == NUMBER_SIGNED_WORD ? 32 : 31;
      // The 4-bit pattern 1111 gives -1 as a signed word and 15 as an unsigned one. Wider words
      // fall through to the expressions' own cast, since their value may not fit an int.
      if ((ck == NUMBER_UNSIGNED_WORD || ck == NUMBER_SIGNED_WORD) &&
          WordNumber_get_width(WORD_NUMBER(car(c))) <= widest) {
        WordNumber_ptr w = WORD_NUMBER(car(c));
        const int64_t v = ck == NUMBER_SIGNED_WORD ? WordNumber_get_signed_value(w)
                                                   : static_cast<int64_t>(WordNumber_get_unsigned_value(w));
        result = ExprMgr_number(exprs, static_cast<int>(v));
      } else if (c != Nil && (ExprMgr_is_true(exprs, c) || ExprMgr_is_false(exprs, c))) {
        result = ExprMgr_number(exprs, ExprMgr_is_true(exprs, c) ? 1 : 0);
      } else {
        result = resolve_rebuilt(self, NodeMgr_find_node(nodes, kind, c, Nil));
      }
      break;
    }
    case BIT_SELECTION: {
      // The COLON node only pairs the two bounds. They are evaluated one by one and paired again,
      // because evaluating the COLON itself would send it to the folding.
      node_ptr range = cdr(e);
      node_ptr high = range != Nil && car(range) != Nil ? eval(car(range)) : Nil;
      if (is_failure(high)) return high;
      node_ptr low = range != Nil && cdr(range) != Nil ? eval(cdr(range)) : Nil;
      if (is_failure(low)) return low;
      node_ptr word = car(e) != Nil ? eval(car(e)) : Nil;
      if (is_failure(word)) return word;
      node_ptr rebuilt = NodeMgr_find_node(nodes, BIT_SELECTION, word, NodeMgr_find_node(nodes, COLON, high, low));
      result = resolve_rebuilt(self, rebuilt);
      break;
    }
    case WAWRITE: {
      node_ptr array = car(e) != Nil ? eval(car(e)) : Nil;
      if (is_failure(array)) return array;
      // The inner WAWRITE is a mere pair of index and value; evaluated as a node it would take the
      // index for an array. eval_waread depends on this same shape.
      node_ptr write = cdr(e);
      node_ptr index = write != Nil && car(write) != Nil ? eval(car(write)) : Nil;
      if (is_failure(index)) return index;
      node_ptr value = write != Nil && cdr(write) != Nil ? eval(cdr(write)) : Nil;
      if (is_failure(value)) return value;
      node_ptr rebuilt = NodeMgr_find_node(nodes, WAWRITE, array, NodeMgr_find_node(nodes, WAWRITE, index, value));
      result = resolve_rebuilt(self, rebuilt);
      break;
    }
    case WAREAD:
      result = eval_waread(self, e, n);
      if (is_failure(result)) return result;
      break;
    case NFUNCTION: {
      // Arguments are rebuilt as they come, failures included.
      std::vector<node_ptr> args;
      for (node_ptr l = cdr(e); l != Nil; l = cdr(l)) args.push_back(eval(car(l)));
      node_ptr list = Nil;
      for (auto it = args.rbegin(); it != args.rend(); ++it) list = NodeMgr_find_node(nodes, CONS, *it, list);
      node_ptr rebuilt = NodeMgr_find_node(nodes, NFUNCTION, car(e), list);
      result = cached(self, rebuilt);
      // An application is looked up with its arguments already evaluated: f(x) with x = 2 is
      // searched as f(2), first in the cache, then in the values table, and only then folded.
      if (result == Nil) result = static_cast<node_ptr>(find_assoc(self->values, rebuilt));
      if (result == Nil) result = resolve_rebuilt(self, rebuilt);
      break;
    }
    case CONST_ARRAY: {
      // The left child is carried over unevaluated; only the value on the right, which a read
      // returns, is reduced.
      node_ptr value = eval(cdr(e));
      if (is_failure(value)) return value;
      result = NodeMgr_find_node(nodes, CONST_ARRAY, car(e), value);
      break;
    }
    default: {
      node_ptr l = eval(car(e));
      if (is_failure(l)) return l;
      node_ptr r = eval(cdr(e));
      if (is_failure(r)) return r;
      result = base_evaluator_resolve(self, NodeMgr_find_node(nodes, kind, l, r));
      break;
    }
  }
  // Failures returned early above do not get here and are computed again when asked for again.
  if (result != Nil) insert_assoc(self->cache, key, result);
  return result;
}
