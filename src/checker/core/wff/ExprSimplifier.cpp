// Whole-expression operations of the expression manager: resolving a kind
// through its builder, bottom-up simplification, next-state rewriting, the
// time analysis of timed expressions and their untiming, and the syntax
// check against a logic.
#include <algorithm>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/ExprMgr_private.h"

namespace {

node_ptr find(ExprMgr_ptr self, int kind, node_ptr a, node_ptr b = Nil) {
  return NodeMgr_find_node(self->nodes, kind, a, b);
}

bool is_constant_leaf(int k) {
  switch (k) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool is_identifier(int k) { return k == ATOM || k == DOT || k == ARRAY || k == BIT; }

// The identifier as printed by the environment's infix printer.
std::string printed(ExprMgr_ptr self, node_ptr n) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (printer == nullptr) return "<expression>";
  char* text = sprint_node(printer, n);
  std::string s = text != nullptr ? text : "";
  MMfree(text);
  return s;
}

}  // namespace

#define EXPR_INTERNAL_ERROR(self, fmt, ...) \
  ErrorMgr_internal_error((self)->errmgr, "%s:%d:%s: " fmt, __FILE__, __LINE__, __func__, ##__VA_ARGS__)

// ---- Resolve ----------------------------------------------------------------------------------

Expr_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int kind, Expr_ptr a, Expr_ptr b) {
  switch (kind) {
    case ATTIME:
      return ExprMgr_attime(self, a, node_get_int(b), st);
    case TWODOTS:
      return ExprMgr_range(self, a, b);
    case FALSE:
      return ExprMgr_false(self);
    case TRUE:
      return ExprMgr_true(self);
    case CASE:
    case IFTHENELSE:
      return ExprMgr_ite(self, car(a), cdr(a), b, st);
    case IMPLIES:
      return ExprMgr_implies(self, a, b);
    case IFF:
      return ExprMgr_simplify_iff(self, st, a, b);
    case OR:
      return ExprMgr_or(self, a, b);
    case XOR:
      return ExprMgr_xor(self, a, b);
    case XNOR:
      return ExprMgr_xnor(self, a, b);
    case AND:
      return ExprMgr_and(self, a, b);
    case NOT:
      return ExprMgr_not(self, a);
    case EQUAL:
      return ExprMgr_equal(self, a, b, st);
    case NOTEQUAL:
      return ExprMgr_notequal(self, a, b, st);
    case LT:
      return ExprMgr_simplify_lt(self, st, a, b);
    case GT:
      return ExprMgr_simplify_gt(self, st, a, b);
    case LE:
      return ExprMgr_le(self, a, b, st);
    case GE:
      return ExprMgr_ge(self, a, b, st);
    case UNION:
      return ExprMgr_union(self, a, b);
    case SETIN:
      return ExprMgr_setin(self, a, b, st);
    case MOD:
      return ExprMgr_mod(self, a, b);
    case PLUS:
      return ExprMgr_plus(self, a, b);
    case MINUS:
      return ExprMgr_minus(self, a, b);
    case TIMES:
      return ExprMgr_times(self, a, b);
    case DIVIDE:
      return ExprMgr_divide(self, a, b);
    case UMINUS:
      return ExprMgr_unary_minus(self, a);
    case NEXT:
      return ExprMgr_next(self, a, st);
    case LSHIFT:
      return ExprMgr_word_left_shift(self, a, b);
    case RSHIFT:
      return ExprMgr_word_right_shift(self, a, b);
    case LROTATE:
      return ExprMgr_word_left_rotate(self, a, b);
    case RROTATE:
      return ExprMgr_word_right_rotate(self, a, b);
    case BIT_SELECTION:
      return ExprMgr_simplify_word_bit_select(self, st, a, b);
    case CONCATENATION:
      return ExprMgr_word_concatenate(self, a, b);
    case CAST_BOOL:
      return ExprMgr_word1_to_bool(self, a);
    case CAST_WORD1:
      return ExprMgr_bool_to_word1(self, a);
    case CAST_SIGNED:
      return ExprMgr_unsigned_word_to_signed(self, a);
    case CAST_UNSIGNED:
      return ExprMgr_signed_word_to_unsigned(self, a);
    case EXTEND:
      return ExprMgr_simplify_word_extend(self, st, a, b);
    case UWCONST:
    case SWCONST:
      return ExprMgr_word_constant(self, st, kind, a, b);
    case WRESIZE:
      return ExprMgr_simplify_word_resize(self, st, a, b);
    case WSIZEOF:
      return ExprMgr_wsizeof(self, a);
    case CAST_TOINT:
      return ExprMgr_cast_toint(self, a);
    case NFUNCTION:
      return ExprMgr_function(self, a, b);
    case FLOOR:
      return ExprMgr_simplify_floor(self, st, a);
    default:
      return find(self, kind, a, b);
  }
}

Expr_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st) {
  if (list == Nil) return ExprMgr_true(self);
  const int k = node_get_type(list);
  if (k == CONS || k == AND) {
    return ExprMgr_and_nil(self, car(list), ExprMgr_and_from_list(self, cdr(list), st));
  }
  return ExprMgr_resolve(self, st, k, car(list), cdr(list));
}

// ---- Simplification ----------------------------------------------------------------------------

namespace {

struct Simplifier {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  hash_ptr cache;

  node_ptr resolve(int kind, node_ptr a, node_ptr b) { return ExprMgr_resolve(self, st, kind, a, b); }

  node_ptr run(node_ptr e) {
    if (e == Nil) return Nil;
    const int k = node_get_type(e);
    switch (k) {
      case FAILURE:
      case ATOM:
      case NUMBER:
      case BIT:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return find(self, k, car(e), cdr(e));
      case ARRAY:
      case DOT: {
        node_ptr r = run(cdr(e));
        node_ptr l = run(car(e));
        return find(self, k, l, r);
      }
      case FALSE:
        return ExprMgr_false(self);
      case TRUE:
        return ExprMgr_true(self);
      default:
        break;
    }
    node_ptr cached = (node_ptr)find_assoc(cache, e);
    if (cached != Nil) return cached;
    node_ptr res = compute(e, k);
    insert_assoc(cache, e, res);
    return res;
  }

  node_ptr compute(node_ptr e, int k) {
    switch (k) {
      case EBU:
      case ABU:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        return resolve(k, run(car(e)), cdr(e));
      case TWODOTS: {
        node_ptr l = run(car(e));
        return resolve(k, l, run(cdr(e)));
      }
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_ONCE:
      case OP_HISTORICAL:
      case BOUNDED_U:
      case BOUNDED_S: {
        // The bound of a temporal operator is an interval of steps, never a
        // set: its ends are simplified, but [k, k] stays an interval.
        node_ptr f = run(car(e));
        node_ptr range = cdr(e);
        if (range != Nil && node_get_type(range) == TWODOTS) {
          node_ptr lo = run(car(range));
          range = find(self, TWODOTS, lo, run(cdr(range)));
        }
        return find(self, k, f, range);
      }
      case CASE:
      case IFTHENELSE: {
        node_ptr c = run(car(car(e)));
        node_ptr t = cdr(car(e)), el = cdr(e);
        if (ExprMgr_is_true(self, c)) {
          t = run(t);
        } else if (ExprMgr_is_false(self, c)) {
          el = run(el);
        } else {
          t = run(t);
          el = run(el);
        }
        return resolve(k, find(self, COLON, c, t), el);
      }
      case IMPLIES: {
        node_ptr a = run(car(e));
        if (ExprMgr_is_false(self, a)) return ExprMgr_true(self);
        return resolve(k, a, run(cdr(e)));
      }
      case OR: {
        node_ptr a = run(car(e));
        if (ExprMgr_is_true(self, a)) return a;
        return resolve(k, a, run(cdr(e)));
      }
      case AND: {
        node_ptr a = run(car(e));
        if (ExprMgr_is_false(self, a)) return a;
        return resolve(k, a, run(cdr(e)));
      }
      case NOT:
      case UMINUS:
      case NEXT:
      case WSIZEOF:
      case CAST_TOINT:
      case FLOOR:
        return resolve(k, run(car(e)), Nil);
      case UWCONST:
      case SWCONST:
      case WRESIZE: {
        node_ptr l = run(car(e));
        return resolve(k, l, run(cdr(e)));
      }
      default:
        break;
    }
    if (k == IFF || k == XOR || k == XNOR || (k >= EQUAL && k <= DIVIDE) || (k >= LSHIFT && k <= EXTEND)) {
      node_ptr r = run(cdr(e));
      return resolve(k, run(car(e)), r);
    }
    node_ptr r = run(cdr(e));
    return find(self, k, run(car(e)), r);
  }
};

}  // namespace

Expr_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  hash_ptr cache = nullptr;
  bool own_cache = false;
  if (st != nullptr && self->queries.simplifier_cache != nullptr) cache = self->queries.simplifier_cache(st);
  if (cache == nullptr) {
    // no symbol table to keep the results: they live for this call only
    cache = new_assoc();
    own_cache = true;
  }
  Expr_ptr result = Nil;
  const bool ok = ErrorMgr_protect(self->errmgr, [&] {
    Simplifier s{self, st, cache};
    result = s.run(e);
  });
  if (own_cache) free_assoc(cache);
  if (!ok) ErrorMgr_rpterr(self->errmgr, "An error occurred during Expr_simplify");
  return result;
}

// ---- Next-state rewriting --------------------------------------------------------------------

namespace {

struct NextWalker {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  bool remove;  // drop NEXT instead of pushing it to the state variables

  node_ptr identifier(node_ptr e, bool under_next) {
    const int cat = expr_mgr_category(self, st, e);
    switch (cat) {
      case EXPR_SYMBOL_CONSTANT:
      case EXPR_SYMBOL_FROZEN_VAR:
        return e;
      case EXPR_SYMBOL_STATE_VAR:
        return under_next && !remove ? ExprMgr_next(self, e, st) : e;
      case EXPR_SYMBOL_INPUT_VAR:
        if (under_next) EXPR_INTERNAL_ERROR(self, "Invalid next arounf an input");
        return e;
      default: {
        const std::string text = printed(self, e);
        EXPR_INTERNAL_ERROR(self, "Expression not flattened and/or define not inlined.\n \"%s\"\n", text.c_str());
      }
    }
  }

  node_ptr run(node_ptr e, bool under_next) {
    if (e == Nil) return Nil;
    const int k = node_get_type(e);
    if (is_constant_leaf(k)) return e;
    if (k == NEXT) return run(car(e), true);
    if (is_identifier(k)) return identifier(e, under_next);
    node_ptr l = run(car(e), under_next);
    node_ptr r = run(cdr(e), under_next);
    return ExprMgr_resolve(self, st, k, l, r);
  }
};

}  // namespace

Expr_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  return NextWalker{self, st, false}.run(e, false);
}

Expr_ptr ExprMgr_remove_next(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  return NextWalker{self, st, true}.run(e, false);
}

// ---- Timed expressions ----------------------------------------------------------------------

namespace {

bool untimed_leaf(int k) {
  return is_constant_leaf(k) || k == ATOM || k == DOT || k == ARRAY || k == BIT || k == WORDARRAY || k == UWCONST ||
         k == SWCONST;
}

bool is_timed_rec(node_ptr e, hash_ptr cache) {
  if (e == Nil) return false;
  const int k = node_get_type(e);
  if (untimed_leaf(k)) return false;
  if (k == ATTIME) return true;
  if (k == NEXT) return false;
  const int known = PTR_TO_INT(find_assoc(cache, e));
  if (known != 0) return known == 2;
  const bool res = is_timed_rec(car(e), cache) || is_timed_rec(cdr(e), cache);
  insert_assoc(cache, e, PTR_FROM_INT(void*, res ? 2 : 1));
  return res;
}

int combine_times(int l, int r) {
  if (l == EXPR_UNTIMED_DONTCARE) return r;
  if (r == EXPR_UNTIMED_DONTCARE) return l;
  if (l == EXPR_UNTIMED_CURRENT) return r;
  if (r == EXPR_UNTIMED_CURRENT) return l;
  return std::min(l, r);
}

struct TimeWalker {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  hash_ptr memo;

  int time(node_ptr e) {
    if (e == Nil) return EXPR_UNTIMED_DONTCARE;
    const int k = node_get_type(e);
    if (k == ATOM || k == DOT) {
      return expr_mgr_is_frozen(self, st, e) ? EXPR_UNTIMED_DONTCARE : EXPR_UNTIMED_CURRENT;
    }
    if (is_constant_leaf(k) || k == ARRAY || k == BIT || k == WORDARRAY || k == UWCONST || k == SWCONST) {
      return EXPR_UNTIMED_CURRENT;
    }
    const int known = PTR_TO_INT(find_assoc(memo, e));
    if (known != 0) return known - 10;
    int res;
    if (k == ATTIME) {
      const int inner = time(car(e));
      if (inner == EXPR_UNTIMED_DONTCARE)
        res = EXPR_UNTIMED_DONTCARE;
      else if (inner == EXPR_UNTIMED_CURRENT)
        res = node_get_int(cdr(e));
      else if (inner == EXPR_UNTIMED_NEXT)
        EXPR_INTERNAL_ERROR(self, "Unexpected NEXT");
      else
        EXPR_INTERNAL_ERROR(self, "Invalid nested ATTIME");
    } else {
      res = combine_times(time(car(e)), time(cdr(e)));
    }
    insert_assoc(memo, e, PTR_FROM_INT(void*, res + 10));
    return res;
  }

  // (min, max) pairs
  std::pair<int, int> interval(node_ptr e) {
    const std::pair<int, int> dc{EXPR_UNTIMED_DONTCARE, EXPR_UNTIMED_DONTCARE};
    const std::pair<int, int> cur{EXPR_UNTIMED_CURRENT, EXPR_UNTIMED_CURRENT};
    if (e == Nil) return dc;
    const int k = node_get_type(e);
    if (k == ATOM || k == DOT) return expr_mgr_is_frozen(self, st, e) ? dc : cur;
    if (is_constant_leaf(k) || k == ARRAY || k == BIT || k == WORDARRAY || k == UWCONST || k == SWCONST) return cur;
    node_ptr known = (node_ptr)find_assoc(memo, e);
    if (known != Nil) return {NODE_TO_INT(car(known)) - 10, NODE_TO_INT(cdr(known)) - 10};
    std::pair<int, int> res;
    if (k == ATTIME || k == NEXT) {
      const int inner = interval(car(e)).first;
      const int t = k == ATTIME ? node_get_int(cdr(e)) : EXPR_UNTIMED_NEXT;
      if (inner == EXPR_UNTIMED_CURRENT)
        res = {t, t};
      else if (inner == EXPR_UNTIMED_DONTCARE)
        res = dc;
      else if (inner == EXPR_UNTIMED_NEXT)
        EXPR_INTERNAL_ERROR(self, "Unexpected NEXT");
      else if (k == ATTIME)
        EXPR_INTERNAL_ERROR(self, "Invalid nested ATTIME");
      else
        EXPR_INTERNAL_ERROR(self, "Invalid nexted ATTIME");
    } else {
      const std::pair<int, int> a = interval(car(e)), b = interval(cdr(e));
      if (a.first == EXPR_UNTIMED_DONTCARE)
        res = b.first == EXPR_UNTIMED_DONTCARE ? dc : b;
      else if (b.first == EXPR_UNTIMED_DONTCARE)
        res = a;
      else if ((a.second >= 0) != (b.second >= 0))
        res = a.second >= 0 ? a : b;
      else
        res = {std::min(a.first, b.first), std::max(a.second, b.second)};
    }
    insert_assoc(memo, e, find(self, CONS, NODE_FROM_INT(res.first + 10), NODE_FROM_INT(res.second + 10)));
    return res;
  }
};

struct Untimer {
  ExprMgr_ptr self;
  SymbTable_ptr st;
  int time;
  hash_ptr memo;

  node_ptr run(node_ptr e, bool under_next) {
    if (e == Nil) return Nil;
    const int k = node_get_type(e);
    if (untimed_leaf(k)) return e;
    node_ptr key = under_next ? find(self, NEXT, e) : e;
    node_ptr known = (node_ptr)find_assoc(memo, key);
    if (known != Nil) return known;
    node_ptr res;
    if (k == ATTIME) {
      node_ptr x = car(e);
      const int t = node_get_int(cdr(e));
      if (expr_mgr_is_frozen(self, st, x) || t == EXPR_UNTIMED_CURRENT || t == time) {
        res = run(x, under_next);
      } else if (t == EXPR_UNTIMED_NEXT || t == time + 1) {
        if (under_next) {
          const std::string text = printed(self, e);
          EXPR_INTERNAL_ERROR(self, "Invalid nested NEXT (%s)", text.c_str());
        }
        res = find(self, NEXT, run(x, true));
      } else {
        const std::string text = printed(self, e);
        EXPR_INTERNAL_ERROR(self, "Invalid ATTIME node (%s)", text.c_str());
      }
    } else if (k == NEXT) {
      if (under_next) {
        const std::string text = printed(self, e);
        EXPR_INTERNAL_ERROR(self, "Invalid nested NEXT (%s)", text.c_str());
      }
      res = find(self, NEXT, run(car(e), true));
    } else {
      node_ptr l = run(car(e), under_next);
      res = find(self, k, l, run(cdr(e), under_next));
    }
    insert_assoc(memo, key, res);
    return res;
  }
};

// A memo table released on every way out (internal errors unwind).
struct Memo {
  hash_ptr table = new_assoc();
  ~Memo() { free_assoc(table); }
};

}  // namespace

bool ExprMgr_is_timed(ExprMgr_ptr, Expr_ptr e, hash_ptr cache) {
  if (cache != nullptr) return is_timed_rec(e, cache);
  Memo memo;
  return is_timed_rec(e, memo.table);
}

int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  Memo memo;
  return TimeWalker{self, st, memo.table}.time(e);
}

int* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  Memo memo;
  const std::pair<int, int> r = TimeWalker{self, st, memo.table}.interval(e);
  int* pair = static_cast<int*>(MMalloc(2 * sizeof(int)));
  pair[0] = r.first;
  pair[1] = r.second;
  return pair;
}

Expr_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e, int time) {
  Memo memo;
  return Untimer{self, st, time, memo.table}.run(e, false);
}

Expr_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  return ExprMgr_untimed_explicit_time(self, st, e, ExprMgr_get_time(self, st, e));
}

bool ExprMgr_time_is_dont_care(ExprMgr_ptr, int time) { return time == EXPR_UNTIMED_DONTCARE; }
bool ExprMgr_time_is_current(ExprMgr_ptr, int time) { return time == EXPR_UNTIMED_CURRENT; }
bool ExprMgr_time_is_next(ExprMgr_ptr, int time) { return time == EXPR_UNTIMED_NEXT; }

// ---- Syntax check ------------------------------------------------------------------------------

namespace {
bool syntax(node_ptr e, int mode);

bool both(node_ptr e, int mode) { return syntax(car(e), mode) && syntax(cdr(e), mode); }
// operands of non-temporal operators: state formulas of the logic
int inner_mode(int mode) { return mode == 3 ? 0 : mode == 2 ? 1 : mode; }

bool syntax(node_ptr e, int mode) {
  if (e == Nil) return true;
  switch (node_get_type(e)) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
    case COUNT:
    case ITYPE:
      return true;
    case AND:
    case OR:
    case XOR:
    case XNOR:
    case IFF:
    case IMPLIES:
      return both(e, mode);
    case NOT:
    case UMINUS:
      return syntax(car(e), mode);
    case CASE:
    case COLON:
    case IFTHENELSE:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      return both(e, inner_mode(mode));
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case TYPEOF:
      return syntax(car(e), inner_mode(mode));
    case NEXT:
      return (mode == 1 || mode == 2) && syntax(car(e), 0);
    case EU:
    case AU:
      return mode == 3 && both(e, 3);
    case EBU:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      return mode == 3 && syntax(car(e), 3);
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
      return mode == 2 && both(e, 2);
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return mode == 2 && syntax(car(e), 2);
    case BOUNDED_S:
    case BOUNDED_U:
      // LTL like the logic recognizer says: the since or until it bounds is
      // checked in LTL, the range is not a formula
      return mode == 2 && car(e) != Nil && cdr(e) != Nil && node_get_type(cdr(e)) == TWODOTS && syntax(car(e), 2);
    default: {
      const int k = node_get_type(e);
      if ((k >= EQUAL && k <= DIVIDE) || (k >= LSHIFT && k <= CONCATENATION)) return both(e, inner_mode(mode));
      return false;
    }
  }
}
}  // namespace

bool ExprMgr_is_syntax_correct(ExprMgr_ptr, Expr_ptr e, int mode) { return syntax(e, mode); }
