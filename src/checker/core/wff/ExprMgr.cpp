// The simplifying builders of the expression manager.
#include <climits>
#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/ExprMgr_private.h"

namespace {

// Nodes are looked up by kind and children, so equal expressions share one node. The builders rely
// on this when they compare operands by pointer.
node_ptr mgr_find(ExprMgr_ptr self, int kind, node_ptr a, node_ptr b = Nil) {
  return NodeMgr_find_node(self->nodes, kind, a, b);
}

bool is_word_const(node_ptr e) {
  const int k = node_get_type(e);
  return k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD;
}

bool is_number(node_ptr e) { return node_get_type(e) == NUMBER; }

// Testing a for a word constant is enough, because b must have the same kind. An unsigned and a
// signed constant do not pass and are not folded together.
bool same_kind_words(node_ptr a, node_ptr b) { return is_word_const(a) && node_get_type(a) == node_get_type(b); }

// Valid only for a word constant, whose left child holds the number and not a node; call
// is_word_const first.
WordNumber_ptr wn(node_ptr e) { return WORD_NUMBER(car(e)); }

node_ptr word(ExprMgr_ptr self, int kind, WordNumber_ptr w) { return mgr_find(self, kind, (node_ptr)w); }

int num(node_ptr e) { return node_get_int(e); }

// y is NOT(x)
bool is_not_of(node_ptr y, node_ptr x) { return node_get_type(y) == NOT && car(y) == x; }

bool is_zero_word(node_ptr e) { return is_word_const(e) && WordNumber_is_zero(wn(e)); }

// Separate from is_zero_word because zero is the smallest value only for unsigned words; signed
// words go below it.
bool is_unsigned_zero(node_ptr e) { return node_get_type(e) == NUMBER_UNSIGNED_WORD && WordNumber_is_zero(wn(e)); }

// Signed 32-bit arithmetic that wraps.
int wrap(int64_t v) { return (int)(int32_t)(uint32_t)(uint64_t)v; }

void expr_mgr_finalize(Object_ptr object, void*) {
  // The cast back relies on the object part standing at the start of the manager. The memory goes
  // last, after the base part has been shut down.
  ExprMgr_ptr self = reinterpret_cast<ExprMgr_ptr>(object);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

}  // namespace

// ---- Symbol queries ---------------------------------------------------------------

bool expr_mgr_is_constant(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n) {
  // A missing table or an uninstalled query reads as "not known to be constant", so callers skip
  // the simplification and keep the larger expression.
  return st != nullptr && self->queries.is_symbol_constant != nullptr && self->queries.is_symbol_constant(st, n);
}

bool expr_mgr_is_frozen(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n) {
  return st != nullptr && self->queries.is_symbol_frozen_var != nullptr && self->queries.is_symbol_frozen_var(st, n);
}

int expr_mgr_category(ExprMgr_ptr self, SymbTable_ptr st, node_ptr n) {
  // Without an answer the symbol is put in the catch-all category, not in one of the variable
  // categories.
  if (st == nullptr || self->queries.get_symbol_category == nullptr) return EXPR_SYMBOL_OTHER;
  return self->queries.get_symbol_category(st, n);
}

int expr_mgr_type(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  // Unknown is a result of its own: known_non_set treats it as a possible set, so rewrites that
  // need a plain value do not happen.
  if (st == nullptr || self->queries.get_expression_type == nullptr) return EXPR_TYPE_UNKNOWN;
  return self->queries.get_expression_type(st, e);
}

node_ptr expr_mgr_resolve_number(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  // With nobody to ask, the expression comes back unchanged, so a caller can use the result
  // without a null test.
  if (st == nullptr || self->queries.resolve_number == nullptr) return e;
  return self->queries.resolve_number(st, e);
}

int expr_mgr_word_width(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  const int k = node_get_type(e);
  // A word constant carries its own width and needs neither table nor query. Other expressions
  // give -1 when the width cannot be asked for.
  if (k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD) return WordNumber_get_width(WORD_NUMBER(car(e)));
  if (st == nullptr || self->queries.get_word_width == nullptr) return -1;
  return self->queries.get_word_width(st, e);
}

namespace {
// The type is known and is not a set type.
bool known_non_set(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  const int t = expr_mgr_type(self, st, e);
  return t != EXPR_TYPE_UNKNOWN && t != EXPR_TYPE_SET;
}
bool is_word_type(int t) { return t == EXPR_TYPE_WORD || t == EXPR_TYPE_UNSIGNED_WORD || t == EXPR_TYPE_SIGNED_WORD; }
}  // namespace

// ---- Package and manager --------------------------------------------------------------

namespace {

// The category of an identifier's resolved name, as the symbol table gives
// it: a constant, a frozen, state or input variable; anything else is a
// name not flattened away.
int table_symbol_category(SymbTable_ptr st, node_ptr identifier) {
  // The category is looked up under the resolved name, not under the identifier as written, with
  // Nil as the context of the resolution.
  node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, identifier, Nil));
  switch (SymbTable_get_symbol_category(st, name)) {
    case SYMBOL_CATEGORY_CONSTANT:
      return EXPR_SYMBOL_CONSTANT;
    case SYMBOL_CATEGORY_FROZEN_VAR:
      return EXPR_SYMBOL_FROZEN_VAR;
    case SYMBOL_CATEGORY_STATE_VAR:
      return EXPR_SYMBOL_STATE_VAR;
    case SYMBOL_CATEGORY_INPUT_VAR:
      return EXPR_SYMBOL_INPUT_VAR;
    default:
      return EXPR_SYMBOL_OTHER;
  }
}

}  // namespace

void ExprMgr_pkg_init(MarvoEnv_ptr env) {
  // A second call keeps the existing manager together with its queries. The node, error and word
  // managers must be in the environment by now, as ExprMgr_create fetches them.
  if (!MarvoEnv_has_value(env, ENV_EXPR_MANAGER)) {
    ExprMgr_ptr self = ExprMgr_create(env);
    // The environment's manager answers the symbol categories from the
    // table it is given, which moving next to the leaves and removing it
    // ask for, and whether a name is a declared constant, so that two
    // different constants compare unequal (an evaluation under a trace's
    // values folds to a constant); the builders' other questions stay
    // unanswered, their simplifications doing without.
    ExprSymbolQueries queries{};
    queries.get_symbol_category = table_symbol_category;
    queries.is_symbol_constant = SymbTable_is_symbol_constant;
    ExprMgr_set_symbol_queries(self, &queries);
    MarvoEnv_set_value(env, ENV_EXPR_MANAGER, self);
  }
}

void ExprMgr_pkg_quit(MarvoEnv_ptr env) {
  // The entry leaves the environment before the manager is freed, so no lookup can return a dead
  // pointer. Without an entry nothing happens.
  ExprMgr_ptr self = EXPR_MGR(MarvoEnv_remove_value(env, ENV_EXPR_MANAGER));
  if (self != nullptr) ExprMgr_destroy(self);
}

ExprMgr_ptr ExprMgr_create(MarvoEnv_ptr env) {
  // No constructor runs on this memory, so the fields need explicit values, including the empty
  // queries at the end.
  ExprMgr_ptr self = static_cast<ExprMgr_ptr>(MMalloc(sizeof(ExprMgr_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  reinterpret_cast<Object_ptr>(self)->finalize = expr_mgr_finalize;
  self->nodes = MarvoEnv_get_node_mgr(env);
  self->errmgr = MarvoEnv_get_error_mgr(env);
  self->words = MarvoEnv_get_word_number_mgr(env);
  // The two truth constants are looked up once and kept, so the builders can return them without
  // another search.
  self->expr_true = NodeMgr_find_node(self->nodes, TRUE, Nil, Nil);
  self->expr_false = NodeMgr_find_node(self->nodes, FALSE, Nil, Nil);
  self->queries = ExprSymbolQueries{};
  return self;
}

void ExprMgr_destroy(ExprMgr_ptr self) { expr_mgr_finalize(reinterpret_cast<Object_ptr>(self), nullptr); }

NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self) { return self->nodes; }

void ExprMgr_set_symbol_queries(ExprMgr_ptr self, const ExprSymbolQueries* queries) {
  // The structure is copied, so the caller's may be a local variable, as in ExprMgr_pkg_init. Null
  // clears the queries, and the expr_mgr_ functions go back to their default answers.
  self->queries = queries != nullptr ? *queries : ExprSymbolQueries{};
}

// ---- Constants ------------------------------------------------------------------------------

Expr_ptr ExprMgr_true(ExprMgr_ptr self) { return self->expr_true; }
Expr_ptr ExprMgr_false(ExprMgr_ptr self) { return self->expr_false; }

// The pointer test is the quick path; the type test also accepts a TRUE node other than the one
// kept here.
bool ExprMgr_is_true(ExprMgr_ptr self, Expr_ptr e) { return e == self->expr_true || node_get_type(e) == TRUE; }

bool ExprMgr_is_false(ExprMgr_ptr self, Expr_ptr e) { return e == self->expr_false || node_get_type(e) == FALSE; }

Expr_ptr ExprMgr_number(ExprMgr_ptr self, int value) { return mgr_find(self, NUMBER, NODE_FROM_INT(value)); }

// Accepts Nil and answers false, unlike is_number, which looks at the node at once.
bool ExprMgr_is_number(ExprMgr_ptr, Expr_ptr e, int value) { return e != Nil && is_number(e) && num(e) == value; }

Expr_ptr ExprMgr_boolean_range(ExprMgr_ptr self) {
  // The order is part of the value: FALSE comes first, then TRUE. ExprMgr_is_boolean_range
  // compares by pointer, so a list in the other order is not recognised.
  return mgr_find(self, CONS, self->expr_false, mgr_find(self, CONS, self->expr_true, Nil));
}

bool ExprMgr_is_boolean_range(ExprMgr_ptr self, Expr_ptr e) { return e == ExprMgr_boolean_range(self); }

Expr_ptr ExprMgr_word_max_value(ExprMgr_ptr self, int width, int kind) {
  // For a width of 4 the largest value is 15 when unsigned and 7 when signed. A kind that is not a
  // word constant gives Nil.
  if (kind == NUMBER_UNSIGNED_WORD) return word(self, kind, WordNumberMgr_max_unsigned_value(self->words, width));
  if (kind == NUMBER_SIGNED_WORD) return word(self, kind, WordNumberMgr_max_signed_value(self->words, width));
  return Nil;
}

// ---- Boolean connectives ------------------------------------------------------------------

Expr_ptr ExprMgr_not(ExprMgr_ptr self, Expr_ptr e) {
  if (ExprMgr_is_true(self, e)) return self->expr_false;
  if (ExprMgr_is_false(self, e)) return self->expr_true;
  // A double negation is undone by returning the inner expression, so this builder does not stack
  // one NOT on another.
  if (node_get_type(e) == NOT) return car(e);
  // The complement is taken bit by bit and keeps the kind: unsigned 0101 becomes unsigned 1010.
  if (is_word_const(e)) return word(self, node_get_type(e), WordNumberMgr_not(self->words, wn(e)));
  return mgr_find(self, NOT, e);
}

Expr_ptr ExprMgr_and(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // Nil stands for an absent conjunct, so a conjunction can be built up from Nil. With both absent
  // the result is TRUE, the neutral value. Nil has to be handled before the type tests, which look
  // into the node.
  if (a == Nil && b == Nil) return self->expr_true;
  if (a == Nil || ExprMgr_is_true(self, a)) return b;
  if (b == Nil || ExprMgr_is_true(self, b)) return a;
  if (ExprMgr_is_false(self, a)) return a;
  if (ExprMgr_is_false(self, b)) return b;
  if (a == b) return a;
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_and(self->words, wn(a), wn(b)));
  return mgr_find(self, AND, a, b);
}

Expr_ptr ExprMgr_and_nil(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (a == Nil && b == Nil) return self->expr_true;
  // One missing side hands back the other as it is; only two present operands go on to the
  // simplifying builder.
  if (a == Nil) return b;
  if (b == Nil) return a;
  return ExprMgr_and(self, a, b);
}

Expr_ptr ExprMgr_or(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (ExprMgr_is_true(self, a)) return a;
  if (ExprMgr_is_true(self, b)) return b;
  if (ExprMgr_is_false(self, a)) return b;
  if (a == b || ExprMgr_is_false(self, b)) return a;
  // Two conjunctions that share one part and have opposite other parts reduce to the shared part:
  // (p & q) | (p & !q) is p. The four tests cover the positions the shared part can take. Only
  // direct children are compared, so deeper nesting is not found.
  if (node_get_type(a) == AND && node_get_type(b) == AND) {
    node_ptr a1 = car(a), a2 = cdr(a), b1 = car(b), b2 = cdr(b);
    if (a1 == b1 && (is_not_of(b2, a2) || is_not_of(a2, b2))) return a1;
    if (a2 == b2 && (is_not_of(b1, a1) || is_not_of(a1, b1))) return a2;
    if (a2 == b1 && (is_not_of(b2, a1) || is_not_of(a1, b2))) return a2;
    if (a1 == b2 && (is_not_of(b1, a2) || is_not_of(a2, b1))) return a1;
  }
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_or(self->words, wn(a), wn(b)));
  return mgr_find(self, OR, a, b);
}

Expr_ptr ExprMgr_or_nil(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // An empty disjunction is FALSE, the neutral value of "or". Nil must be sorted out here, because
  // ExprMgr_or looks into both operands.
  if (a == Nil && b == Nil) return self->expr_false;
  if (a == Nil) return b;
  if (b == Nil) return a;
  return ExprMgr_or(self, a, b);
}

Expr_ptr ExprMgr_xor(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // x xor TRUE is the negation of x. Going through ExprMgr_not lets it fold further: TRUE xor !p
  // gives p.
  if (ExprMgr_is_true(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_true(self, b)) return ExprMgr_not(self, a);
  if (ExprMgr_is_false(self, a)) return b;
  if (ExprMgr_is_false(self, b)) return a;
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_xor(self->words, wn(a), wn(b)));
  return mgr_find(self, XOR, a, b);
}

namespace {
Expr_ptr iff_like(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr a, Expr_ptr b, int kind, bool with_st) {
  // Shared by the iff and xnor builders. A TRUE operand leaves the other one, and a FALSE operand
  // leaves its negation.
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_true(self, b)) return a;
  if (ExprMgr_is_false(self, a)) return ExprMgr_not(self, b);
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  // Two word constants give a word, not a truth value, so the result keeps the kind of the
  // operands.
  if (same_kind_words(a, b)) {
    WordNumber_ptr r =
        kind == IFF ? WordNumberMgr_iff(self->words, wn(a), wn(b)) : WordNumberMgr_xnor(self->words, wn(a), wn(b));
    return word(self, node_get_type(a), r);
  }
  // Equal operands fold to TRUE unless their type is reported as a word, because the result for
  // words is itself a word. ExprMgr_iff and ExprMgr_xnor pass no table, so they keep the node even
  // for equal operands.
  if (with_st && st != nullptr && a == b &&
      !(is_word_type(expr_mgr_type(self, st, a)) && is_word_type(expr_mgr_type(self, st, b)))) {
    return self->expr_true;
  }
  return mgr_find(self, kind, a, b);
}
}  // namespace

Expr_ptr ExprMgr_xnor(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) { return iff_like(self, nullptr, a, b, XNOR, false); }
Expr_ptr ExprMgr_iff(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) { return iff_like(self, nullptr, a, b, IFF, false); }
Expr_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr a, Expr_ptr b) {
  return iff_like(self, st, a, b, IFF, true);
}

Expr_ptr ExprMgr_implies(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (ExprMgr_is_true(self, a)) return b;
  if (ExprMgr_is_false(self, a) || ExprMgr_is_true(self, b)) return self->expr_true;
  if (ExprMgr_is_false(self, b)) return ExprMgr_not(self, a);
  // !b -> b says the same as b, and so does a -> !a when b is !a; either way the right side is the
  // whole result.
  if (is_not_of(a, b)) return b;
  if (is_not_of(b, a)) return b;
  if (same_kind_words(a, b)) {
    return word(self, node_get_type(a), WordNumberMgr_implies(self->words, wn(a), wn(b)));
  }
  // No node of an implication kind is made. The form !a | b goes through the simplifying builders,
  // so their rules apply to it as well.
  return ExprMgr_or(self, ExprMgr_not(self, a), b);
}

Expr_ptr ExprMgr_ite(ExprMgr_ptr self, Expr_ptr c, Expr_ptr t, Expr_ptr e, SymbTable_ptr st) {
  // Each further turn merges one nested case into the condition and moves e on to that case's
  // remainder, so the loop ends when no more levels match.
  for (;;) {
    if (ExprMgr_is_true(self, c)) return t;
    if (ExprMgr_is_false(self, c)) return e;
    if (t == e) return t;
    // When the branches are the truth constants themselves, the choice is just its condition, or
    // its negation on the next line.
    if (ExprMgr_is_true(self, t) && ExprMgr_is_false(self, e)) return c;
    if (ExprMgr_is_false(self, t) && ExprMgr_is_true(self, e)) return ExprMgr_not(self, c);
    if (ExprMgr_is_false(self, t)) {
      // A failure node as the other branch is reported as a warning and then dropped, which leaves
      // only the condition.
      if (node_get_type(e) == FAILURE) {
        ErrorMgr_warning_failure_node(self->errmgr, e);
        return ExprMgr_not(self, c);
      }
      // c ? FALSE : e becomes !c & e. This is done only when e has a known type that is not a set;
      // otherwise the case is kept. The rules below apply the same test before using a branch as
      // an operand of a connective.
      if (st != nullptr && known_non_set(self, st, e)) return ExprMgr_and(self, ExprMgr_not(self, c), e);
    }
    if (ExprMgr_is_true(self, t)) {
      if (node_get_type(e) == FAILURE) {
        ErrorMgr_warning_failure_node(self->errmgr, e);
        return c;
      }
      // c ? TRUE : e becomes c | e.
      if (st != nullptr && known_non_set(self, st, e)) return ExprMgr_or(self, c, e);
    }
    if (ExprMgr_is_false(self, e) && st != nullptr && known_non_set(self, st, t)) {
      return ExprMgr_and(self, c, t);
    }
    if (ExprMgr_is_true(self, e) && st != nullptr && known_non_set(self, st, t)) {
      return ExprMgr_or(self, ExprMgr_not(self, c), t);
    }
    const int ek = node_get_type(e);
    // If the else part is a case whose first branch gives the same value t, the two conditions are
    // joined: c1 ? t : (c2 ? t : r) becomes (c1 | c2) ? t : r. The new condition may be constant
    // or the new else part equal to t, so the rules start again.
    if ((ek == CASE || ek == IFTHENELSE) && car(e) != Nil && node_get_type(car(e)) == COLON && cdr(car(e)) == t) {
      c = ExprMgr_or(self, c, car(car(e)));
      e = cdr(e);
      continue;
    }
    break;
  }
  const int tk = node_get_type(t);
  // Inside the then branch c is known to hold, so a nested case that tests c first is replaced by
  // its own first value: c ? (c ? x : y) : z becomes c ? x : z.
  if ((tk == CASE || tk == IFTHENELSE) && car(t) != Nil && node_get_type(car(t)) == COLON && car(car(t)) == c) {
    t = cdr(car(t));
  }
  return mgr_find(self, CASE, mgr_find(self, COLON, c, t), e);
}

// ---- Time ------------------------------------------------------------------------------------

namespace {
bool is_time_invariant(ExprMgr_ptr self, Expr_ptr e, SymbTable_ptr st) {
  const int k = node_get_type(e);
  // Literals have the same value at every step and need no table.
  if (k == TRUE || k == FALSE || k == NUMBER || is_word_const(e)) return true;
  // A range counts only when both bounds are number literals, such as 1..5.
  if (k == TWODOTS && car(e) != Nil && cdr(e) != Nil && is_number(car(e)) && is_number(cdr(e))) return true;
  if (st == nullptr) return false;
  if (expr_mgr_is_constant(self, st, e)) return true;
  if (k == UNION) {
    // A union is invariant when each member is a constant. The loop stops at the first one that is
    // not, and the set is released on both outcomes.
    Set_t members = Set_MakeFromUnion(self->nodes, e);
    bool all = true;
    for (Set_Iterator_t it = Set_GetFirstIter(members); all && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      all = expr_mgr_is_constant(self, st, (node_ptr)Set_GetMember(members, it));
    }
    Set_ReleaseSet(members);
    return all;
  }
  return false;
}
}  // namespace

Expr_ptr ExprMgr_next(ExprMgr_ptr self, Expr_ptr e, SymbTable_ptr st) {
  // next(5) is simply 5, while a variable gets a NEXT node. Without a table a declared constant is
  // not recognised and is wrapped too.
  if (is_time_invariant(self, e, st)) return e;
  return mgr_find(self, NEXT, e);
}

Expr_ptr ExprMgr_attime(ExprMgr_ptr self, Expr_ptr e, int time, SymbTable_ptr st) {
  // An invariant expression comes back without a time, so the result is not necessarily an ATTIME
  // node.
  if (is_time_invariant(self, e, st)) return e;
  return mgr_find(self, ATTIME, e, ExprMgr_number(self, time));
}

// Valid only for an ATTIME node, whose right child is the number of the step. Test the kind first,
// since ExprMgr_attime may have returned the bare expression.
int ExprMgr_attime_get_time(ExprMgr_ptr, Expr_ptr e) { return num(cdr(e)); }
Expr_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr, Expr_ptr e) { return car(e); }

// ---- Comparisons --------------------------------------------------------------------------

namespace {
bool both_bool_consts(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, bool* equal) {
  const bool ta = ExprMgr_is_true(self, a), fa = ExprMgr_is_false(self, a);
  const bool tb = ExprMgr_is_true(self, b), fb = ExprMgr_is_false(self, b);
  // equal is written only when both operands are truth constants. Comparing the two TRUE flags is
  // then enough, as two FALSE operands have both flags unset.
  if ((ta || fa) && (tb || fb)) {
    *equal = ta == tb;
    return true;
  }
  return false;
}
bool is_bool_typed(ExprMgr_ptr self, SymbTable_ptr st, Expr_ptr e) {
  return expr_mgr_type(self, st, e) == EXPR_TYPE_BOOLEAN;
}
}  // namespace

Expr_ptr ExprMgr_equal(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st) {
  // Shared nodes make this a test for equal structure, not just for the same pointer. It comes
  // before the rules that look at kinds.
  if (a == b) return self->expr_true;
  bool eq;
  if (both_bool_consts(self, a, b, &eq)) return eq ? self->expr_true : self->expr_false;
  // An expression and its own negation cannot have the same value, whatever it contains.
  if (is_not_of(a, b) || is_not_of(b, a)) return self->expr_false;
  if (is_number(a) && is_number(b)) return num(a) == num(b) ? self->expr_true : self->expr_false;
  if (is_word_const(a) && is_word_const(b)) {
    return WordNumber_equal(wn(a), wn(b)) ? self->expr_true : self->expr_false;
  }
  if (st != nullptr) {
    // Identical operands have left above, so two declared constants that get here are different
    // symbols and cannot be equal.
    if (expr_mgr_is_constant(self, st, a) && expr_mgr_is_constant(self, st, b)) return self->expr_false;
    // TRUE = b is b itself, but only when b is known to be boolean; for another type the EQUAL
    // node is kept. A comparison with FALSE gives the negation below.
    if (ExprMgr_is_true(self, a) && is_bool_typed(self, st, b)) return b;
    if (ExprMgr_is_true(self, b) && is_bool_typed(self, st, a)) return a;
    if (ExprMgr_is_false(self, a) && is_bool_typed(self, st, b)) return ExprMgr_not(self, b);
    if (ExprMgr_is_false(self, b) && is_bool_typed(self, st, a)) return ExprMgr_not(self, a);
  }
  return mgr_find(self, EQUAL, a, b);
}

Expr_ptr ExprMgr_notequal(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st) {
  // Follows the same cases as ExprMgr_equal with the results turned round, so a rule changed in
  // one has to be changed in the other.
  if (a == b) return self->expr_false;
  bool eq;
  if (both_bool_consts(self, a, b, &eq)) return eq ? self->expr_false : self->expr_true;
  if (is_number(a) && is_number(b)) return num(a) != num(b) ? self->expr_true : self->expr_false;
  if (is_word_const(a) && is_word_const(b)) {
    return WordNumber_not_equal(wn(a), wn(b)) ? self->expr_true : self->expr_false;
  }
  if (is_not_of(a, b) || is_not_of(b, a)) return self->expr_true;
  if (st != nullptr) {
    if (expr_mgr_is_constant(self, st, a) && expr_mgr_is_constant(self, st, b)) return self->expr_true;
    // For a boolean b, TRUE != b is the negation of b and FALSE != b is b.
    if (ExprMgr_is_true(self, a) && is_bool_typed(self, st, b)) return ExprMgr_not(self, b);
    if (ExprMgr_is_true(self, b) && is_bool_typed(self, st, a)) return ExprMgr_not(self, a);
    if (ExprMgr_is_false(self, a) && is_bool_typed(self, st, b)) return b;
    if (ExprMgr_is_false(self, b) && is_bool_typed(self, st, a)) return a;
  }
  return mgr_find(self, NOTEQUAL, a, b);
}

namespace {
// The boundary rules compare a constant with the extreme value of its own
// kind: the largest unsigned word only for unsigned constants and the
// largest signed word only for signed ones (all ones is -1 when signed, and
// 2^(w-1)-1 is no bound for an unsigned word).
bool is_unsigned_max(ExprMgr_ptr self, Expr_ptr e) {
  return node_get_type(e) == NUMBER_UNSIGNED_WORD &&
         wn(e) == WordNumberMgr_max_unsigned_value(self->words, WordNumber_get_width(wn(e)));
}
bool is_signed_max(ExprMgr_ptr self, Expr_ptr e) {
  return node_get_type(e) == NUMBER_SIGNED_WORD &&
         wn(e) == WordNumberMgr_max_signed_value(self->words, WordNumber_get_width(wn(e)));
}
bool word_less(Expr_ptr a, Expr_ptr b) {
  // The kind of a alone picks the comparison. The 4-bit pattern 1111 is 15 when unsigned and -1
  // when signed, so 1111 < 0001 is false in one reading and true in the other.
  return node_get_type(a) == NUMBER_UNSIGNED_WORD ? WordNumber_unsigned_less(wn(a), wn(b))
                                                  : WordNumber_signed_less(wn(a), wn(b));
}
Expr_ptr boolean(ExprMgr_ptr self, bool v) { return v ? self->expr_true : self->expr_false; }
}  // namespace

Expr_ptr ExprMgr_lt(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (a == b) return self->expr_false;
  if (is_number(a) && is_number(b)) return boolean(self, num(a) < num(b));
  const bool wa = is_word_const(a), wb = is_word_const(b);
  // Past this point at least one side is a word constant, which the boundary rules need.
  if (!wa && !wb) return mgr_find(self, LT, a, b);
  if (wa && wb) return boolean(self, word_less(a, b));
  // No unsigned word is below zero. A signed zero is no bound, so the node is kept for it.
  if (wb && is_unsigned_zero(b)) return self->expr_false;
  // Nothing is above the largest value of the constant's kind: with 4 bits, both unsigned 15 < x
  // and signed 7 < x are false.
  if (wa && (is_unsigned_max(self, a) || is_signed_max(self, a))) return self->expr_false;
  return mgr_find(self, LT, a, b);
}

// The table is not used; this form exists beside ExprMgr_lt only with a different signature.
Expr_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr, Expr_ptr a, Expr_ptr b) { return ExprMgr_lt(self, a, b); }

Expr_ptr ExprMgr_gt(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (a == b) return self->expr_false;
  if (is_number(a) && is_number(b)) return boolean(self, num(a) > num(b));
  const bool wa = is_word_const(a), wb = is_word_const(b);
  if (!wa && !wb) return mgr_find(self, GT, a, b);
  if (wa && wb) {
    return boolean(self, node_get_type(a) == NUMBER_UNSIGNED_WORD ? WordNumber_unsigned_greater(wn(a), wn(b))
                                                                  : WordNumber_signed_greater(wn(a), wn(b)));
  }
  // The mirror of the rules in ExprMgr_lt: unsigned zero is greater than nothing, and nothing is
  // greater than the largest value.
  if (wa && is_unsigned_zero(a)) return self->expr_false;
  if (wb && (is_unsigned_max(self, b) || is_signed_max(self, b))) return self->expr_false;
  return mgr_find(self, GT, a, b);
}

Expr_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr, Expr_ptr a, Expr_ptr b) { return ExprMgr_gt(self, a, b); }

Expr_ptr ExprMgr_le(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st) {
  if (a == b) return self->expr_true;
  if (is_number(a) && is_number(b)) return boolean(self, num(a) <= num(b));
  const bool wa = is_word_const(a), wb = is_word_const(b);
  if (!wa && !wb) return mgr_find(self, LE, a, b);
  if (wa && wb) {
    return boolean(self, node_get_type(a) == NUMBER_UNSIGNED_WORD ? WordNumber_unsigned_less_or_equal(wn(a), wn(b))
                                                                  : WordNumber_signed_less_or_equal(wn(a), wn(b)));
  }
  // For an unsigned x, x <= 0 can hold only at zero, so it becomes x = 0. ExprMgr_equal gets the
  // table because its own rules may need it.
  if (wb && is_unsigned_zero(b)) return ExprMgr_equal(self, a, b, st);
  // Unsigned zero is at most any word, and any word is at most the largest value, so both tests
  // give TRUE.
  if (wa && is_unsigned_zero(a)) return self->expr_true;
  if (wb && (is_unsigned_max(self, b) || is_signed_max(self, b))) return self->expr_true;
  return mgr_find(self, LE, a, b);
}

Expr_ptr ExprMgr_ge(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st) {
  if (a == b) return self->expr_true;
  if (is_number(a) && is_number(b)) return boolean(self, num(a) >= num(b));
  const bool wa = is_word_const(a), wb = is_word_const(b);
  if (!wa && !wb) return mgr_find(self, GE, a, b);
  if (wa && wb) {
    return boolean(self, node_get_type(a) == NUMBER_UNSIGNED_WORD ? WordNumber_unsigned_greater_or_equal(wn(a), wn(b))
                                                                  : WordNumber_signed_greater_or_equal(wn(a), wn(b)));
  }
  // 0 >= x for an unsigned x means x = 0, the counterpart of the rule in ExprMgr_le.
  if (wa && is_unsigned_zero(a)) return ExprMgr_equal(self, a, b, st);
  if (wb && is_unsigned_zero(b)) return self->expr_true;
  if (wa && (is_unsigned_max(self, a) || is_signed_max(self, a))) return self->expr_true;
  return mgr_find(self, GE, a, b);
}

Expr_ptr ExprMgr_max(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b, SymbTable_ptr st) {
  // Nil means no value yet, so a maximum over several expressions can start from Nil.
  if (a == Nil) return b;
  if (b == Nil) return a;
  // Built as a choice, a >= b ? a : b. With two constants the comparison folds first and the
  // choice then returns one operand: for 3 and 7 the condition is FALSE and the result is 7.
  return ExprMgr_ite(self, ExprMgr_ge(self, a, b, st), a, b, st);
}

// ---- Arithmetic ------------------------------------------------------------------------------

Expr_ptr ExprMgr_plus(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // The sum is taken in 64 bits and then cut to 32, because overflow of int is undefined in C++:
  // 2147483647 + 1 gives -2147483648.
  if (is_number(a) && is_number(b)) return ExprMgr_number(self, wrap((int64_t)num(a) + num(b)));
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_plus(self->words, wn(a), wn(b)));
  // Adding zero returns the other operand unchanged. Both the number 0 and a zero word count as
  // zero here.
  if (ExprMgr_is_number(self, a, 0) || is_zero_word(a)) return b;
  if (ExprMgr_is_number(self, b, 0) || is_zero_word(b)) return a;
  return mgr_find(self, PLUS, a, b);
}

Expr_ptr ExprMgr_minus(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (is_number(a) && is_number(b)) return ExprMgr_number(self, wrap((int64_t)num(a) - num(b)));
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_minus(self->words, wn(a), wn(b)));
  // 0 - b becomes the negation of b, which ExprMgr_unary_minus may fold further: 0 - (-x) gives x.
  if (ExprMgr_is_number(self, a, 0) || is_zero_word(a)) return ExprMgr_unary_minus(self, b);
  if (ExprMgr_is_number(self, b, 0) || is_zero_word(b)) return a;
  return mgr_find(self, MINUS, a, b);
}

Expr_ptr ExprMgr_times(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  // The product of two 32-bit values fits in 64 bits, so only the final cut to 32 bits can lose
  // anything.
  if (is_number(a) && is_number(b)) return ExprMgr_number(self, wrap((int64_t)num(a) * num(b)));
  if (same_kind_words(a, b)) return word(self, node_get_type(a), WordNumberMgr_times(self->words, wn(a), wn(b)));
  if (ExprMgr_is_number(self, a, 0) || ExprMgr_is_number(self, b, 0)) return ExprMgr_number(self, 0);
  // The zero operand itself is returned, not the number 0, so the result stays a word of the same
  // kind and width.
  if (is_zero_word(a)) return a;
  if (is_zero_word(b)) return b;
  if (ExprMgr_is_number(self, a, 1)) return b;
  if (ExprMgr_is_number(self, b, 1)) return a;
  return mgr_find(self, TIMES, a, b);
}

namespace {
// Truncating division and remainder of 32-bit integers; INT_MIN / -1 wraps
// to INT_MIN and INT_MIN mod -1 is 0 instead of trapping.
int int_div(int a, int b) { return b == -1 ? wrap(-(int64_t)a) : a / b; }
// The remainder takes the sign of the dividend: -7 / 2 is -3 and -7 mod 2 is -1. Both functions
// need a divisor other than zero, which their callers test.
int int_mod(int a, int b) { return b == -1 ? 0 : a % b; }
}  // namespace

Expr_ptr ExprMgr_divide(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (is_number(a) && is_number(b)) {
    if (num(b) != 0) return ExprMgr_number(self, int_div(num(a), num(b)));
    // Division of number constants by zero is only a warning here, and the DIVIDE node is kept
    // unevaluated. Word constants below report an error instead.
    ErrorMgr_warning_msg(self->errmgr, "There is a division by 0");
    return mgr_find(self, DIVIDE, a, b);
  }
  if (same_kind_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_div_by_zero(self->errmgr, b);
    // Signed and unsigned division differ for the same bits: with 4 bits, 1110 / 0010 is 7 when
    // unsigned (14 / 2) and -1 when signed (-2 / 2).
    WordNumber_ptr r = node_get_type(a) == NUMBER_UNSIGNED_WORD
                           ? WordNumberMgr_unsigned_divide(self->words, wn(a), wn(b))
                           : WordNumberMgr_signed_divide(self->words, wn(a), wn(b));
    return word(self, node_get_type(a), r);
  }
  if (ExprMgr_is_number(self, b, 1)) return a;
  if (ExprMgr_is_number(self, a, 0)) return ExprMgr_number(self, 0);
  return mgr_find(self, DIVIDE, a, b);
}

Expr_ptr ExprMgr_mod(ExprMgr_ptr self, Expr_ptr a, Expr_ptr b) {
  if (is_number(a) && is_number(b)) {
    // Unlike ExprMgr_divide, a zero divisor is an error for numbers too, reported before int_mod
    // is called.
    if (num(b) == 0) ErrorMgr_error_div_by_zero(self->errmgr, b);
    return ExprMgr_number(self, int_mod(num(a), num(b)));
  }
  if (same_kind_words(a, b)) {
    if (WordNumber_is_zero(wn(b))) ErrorMgr_error_div_by_zero(self->errmgr, b);
    WordNumber_ptr r = node_get_type(a) == NUMBER_UNSIGNED_WORD ? WordNumberMgr_unsigned_mod(self->words, wn(a), wn(b))
                                                                : WordNumberMgr_signed_mod(self->words, wn(a), wn(b));
    return word(self, node_get_type(a), r);
  }
  // Only two constants are folded; there is no rule for a single constant operand, such as a
  // divisor of 1.
  return mgr_find(self, MOD, a, b);
}

Expr_ptr ExprMgr_unary_minus(ExprMgr_ptr self, Expr_ptr e) {
  // Negated in 64 bits because the smallest int has no positive counterpart: -2147483648 wraps
  // back to itself.
  if (is_number(e)) return ExprMgr_number(self, wrap(-(int64_t)num(e)));
  // Two minus signs cancel, so the inner expression is returned in place of a nested UMINUS.
  if (node_get_type(e) == UMINUS) return car(e);
  if (is_word_const(e)) return word(self, node_get_type(e), WordNumberMgr_unary_minus(self->words, wn(e)));
  return mgr_find(self, UMINUS, e);
}
