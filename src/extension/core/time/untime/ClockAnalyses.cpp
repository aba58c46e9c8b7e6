// Clock analyses of the untiming: children codes, clock and convexity
// tests, the pure and timed invariants, and symbols named after expressions.
#include "extension/core/time/untime/ClockAnalyses.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/PSynthWalkers.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"
#include "extension/core/time/walker/TranslateBase_private.h"
#include "kit/Owned.h"

namespace {

bool is_monotonicity_marker(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == PSYNTH_MONOPOS || k == PSYNTH_MONONEG || k == PSYNTH_MONONONE;
}

// A negated constant is a UMINUS node and gives false here; resolves_to_number looks under the
// sign where that matters.
bool is_number(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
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

// The walker "has_clock_subexpr".
struct ClockWalker {
  // Must stay the first member: make_walker initialises the start of the object as the base
  // walker, and the visit casts the base pointer back to the whole struct.
  BaseNodeWalker_TAG parent;
  TypeChecker_ptr checker;  // the symbol table's
  SymbType_ptr wanted;      // the shared clock type
  bool found;               // whether the last walk met a clock sub-expression
};

// The walker "is_convex".
struct ConvexWalker {
  BaseNodeWalker_TAG parent;
  TranslateBase_ptr translation;  // its environment's symbol table resolves numbers and defines
  bool convex;                    // cleared by the first node that is not convex
};

// Serves both walker structs, as each begins with its base. The memory came from MMalloc and no
// C++ destructor runs here, so the structs must hold plain data only.
void clock_walker_finalize(Object_ptr object, void*) {
  base_node_walker_deinit(BASE_NODE_WALKER(object));
  MMfree(object);
}

// Allocates without running a constructor and fills in the base alone: the fields after `parent`
// hold garbage until the caller sets them, which must happen before the walk.
template <typename W>
W* make_walker(MarvoEnv_ptr env, const char* name, BaseNodeWalker_visit_fun visit) {
  W* w = static_cast<W*>(MMalloc(sizeof(W)));
  base_node_walker_init(BASE_NODE_WALKER(w), env, name);
  OBJECT(w)->finalize = clock_walker_finalize;
  BASE_NODE_WALKER(w)->get_children_code = get_children_code;
  BASE_NODE_WALKER(w)->visit = visit;
  return w;
}

struct WalkerDestroy {
  void operator()(void* w) const { BaseNodeWalker_destroy(BASE_NODE_WALKER(w)); }
};

SymbTable_ptr table_of(TranslateBase_ptr translation) {
  return MarvoEnv_get_symb_table(EnvObject_get_environment(ENV_OBJECT(translation)));
}

// Whether n stands for a number: a constant, or a define whose body is one
// (through chains of defines).
bool resolves_to_number(SymbTable_ptr st, node_ptr n) {
  // The hop limit ends a very long or circular chain of defines with false. A define K with body
  // N, whose own body is 3, takes two hops before 3 is met.
  for (int hops = 0; n != Nil && hops < 1000; ++hops) {
    if (is_number(n)) return true;
    // The sign does not matter to the callers' question, so -K counts as a number whenever K does.
    if (node_get_type(n) == UMINUS) return resolves_to_number(st, car(n));
    if (!SymbTable_is_symbol_define(st, n)) return false;
    n = SymbTable_get_define_flatten_body(st, n);
  }
  return false;
}

// Sets the parser's line for reports about a conjunct, and puts it back.
struct LineScope {
  int saved;
  explicit LineScope(node_ptr n) : saved(marvo_yylineno) {
    if (n != Nil) marvo_yylineno = node_get_lineno(n);
  }
  ~LineScope() { marvo_yylineno = saved; }
};

// The members of a list, front first.
std::vector<node_ptr> members(node_ptr list) {
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// The conjunction of checked members, the first outermost.
template <typename Check>
node_ptr checked_conjunction(TranslateBase_ptr translation, node_ptr list, Check check) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(translation));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const std::vector<node_ptr> all = members(list);
  // Each member is checked before any conjunction is built, with the parser's line set to that
  // member so that a report points at it.
  for (node_ptr m : all) {
    LineScope line(m);
    check(m);
  }
  node_ptr result = Nil;
  // Built from the back, so a list (a b c) becomes a & (b & c). A single member is returned as it
  // is, and an empty list leaves Nil.
  for (auto it = all.rbegin(); it != all.rend(); ++it) result = result == Nil ? *it : ExprMgr_and(em, *it, result);
  return result;
}

}  // namespace

namespace {

// The linear form of e over the members: each member's integer coefficient,
// scaled by `scale`, added into `out`; false where e reads a member in any
// other way (under a product of members, a non-integer scale, a next).
bool linear_form(SymbTable_ptr st, node_ptr e, long long scale, const std::function<bool(node_ptr)>& member,
                 std::vector<std::pair<node_ptr, long long>>& out, int depth) {
  // Numbers add nothing to the form. Past 64 levels any other expression is refused, which bounds
  // the recursion through nested terms and defines; callers then see no linear form.
  if (e == Nil || is_number(e) || depth > 64) return e == Nil || is_number(e);
  const int kind = node_get_type(e);
  // Defines are opened before the member test, so a define that names a member counts as that
  // member and adds to the same coefficient.
  if ((kind == DOT || kind == ATOM || kind == ARRAY) && SymbTable_is_symbol_define(st, e)) {
    return linear_form(st, SymbTable_get_define_flatten_body(st, e), scale, member, out, depth + 1);
  }
  // A repeated member adds to its existing entry: c + c ends with coefficient 2, and c - c keeps
  // an entry with coefficient 0, which tavox_two_clock_form drops later.
  if (member(e)) {
    for (auto& [v, k] : out) {
      if (v == e) {
        k += scale;
        return true;
      }
    }
    out.emplace_back(e, scale);
    return true;
  }
  // Runs the form on a separate list so that `out` stays untouched. An entry whose coefficient
  // cancelled to 0 still counts as a read, so c - c under an unsupported operator is refused.
  auto reads_member = [&](node_ptr x) {
    std::vector<std::pair<node_ptr, long long>> probe;
    // A part without members has an empty form; one with them either
    // fails or fills the probe.
    return !linear_form(st, x, 1, member, probe, depth + 1) || !probe.empty();
  };
  switch (kind) {
    case PLUS:
      return linear_form(st, car(e), scale, member, out, depth + 1) &&
             linear_form(st, cdr(e), scale, member, out, depth + 1);
    case MINUS:
      // A MINUS without a second operand is a negation, so the whole operand takes the opposite
      // scale.
      if (cdr(e) == Nil) return linear_form(st, car(e), -scale, member, out, depth + 1);
      return linear_form(st, car(e), scale, member, out, depth + 1) &&
             linear_form(st, cdr(e), -scale, member, out, depth + 1);
    case UMINUS:
      return linear_form(st, car(e), -scale, member, out, depth + 1);
    // The integer constant may stand on either side; it multiplies the scale handed down. With
    // scale 1, 3 * (c - e) gives c the coefficient 3 and e the coefficient -3. Without an integer
    // constant, the product is accepted only when neither factor reads a member, and then belongs
    // to the remainder.
    case TIMES: {
      node_ptr k = car(e);
      node_ptr x = cdr(e);
      if (node_get_type(k) != NUMBER) std::swap(k, x);
      if (node_get_type(k) == NUMBER) return linear_form(st, x, scale * NODE_TO_INT(car(k)), member, out, depth + 1);
      return !reads_member(car(e)) && !reads_member(cdr(e));
    }
    // A symbol that is neither a define nor a member belongs to the remainder, so it is accepted
    // and adds no entry.
    case DOT:
    case ATOM:
    case ARRAY:
    case BIT:
    case TRUE:
    case FALSE:
    case FAILURE:
      return true;
    default:
      // Any other operator may stand in the remainder but not around a member: next(y) passes for
      // a y outside the set, while next(c) of a member makes the form fail.
      return !reads_member(car(e)) && !reads_member(cdr(e));
  }
}

}  // namespace

// Writes *form only when it returns true; on false the caller's value is left as it was.
bool tavox_two_clock_form(SymbTable_ptr st, node_ptr comparison, const std::function<bool(node_ptr)>& member,
                          TavoxTwoClockForm* form) {
  if (comparison == Nil) return false;
  switch (node_get_type(comparison)) {
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      break;
    default:
      return false;
  }
  std::vector<std::pair<node_ptr, long long>> terms;
  // The right side enters with scale -1, so the terms describe left less right: 2 * c < e + c
  // leaves c with 2 - 1 = 1 and e with -1.
  if (!linear_form(st, car(comparison), 1, member, terms, 0) ||
      !linear_form(st, cdr(comparison), -1, member, terms, 0)) {
    return false;
  }
  std::vector<std::pair<node_ptr, long long>> read;
  // Members that cancel across the comparison do not count: c + d < c + e reads d and e only, and
  // so still has a form of two.
  for (const auto& entry : terms) {
    if (entry.second != 0) read.push_back(entry);
  }
  if (read.size() != 2) return false;
  // The member of the positive coefficient first when there is one, so
  // that a difference reads first - second.
  const bool in_order = read[0].second > 0 || read[1].second < 0;
  // For e - c < 1 the order found is already e, c; for 1 - c < -e it is c with -1, then e with 1,
  // and the two are swapped. When both coefficients have the same sign, the order found is kept.
  const auto& f = in_order ? read[0] : read[1];
  const auto& s = in_order ? read[1] : read[0];
  *form = {f.first, s.first, f.second, s.second};
  return true;
}

// The name depends only on the printed clock, so whoever declares the monitor and whoever looks it
// up reach the same symbol without a shared table. A clock printed as c gives "__kept_c__", quotes
// included, with no context before it.
node_ptr tavox_kept_clock_monitor(MarvoEnv_ptr env, node_ptr clock) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil,
                           translate_util_symbol_from_expr(env, clock, "\"__kept_", MarvoEnv_get_wff_printer(env)));
}

// Uses its own stack rather than recursion. Unlike tavox_has_clock_subexpr, it decides by the
// declared types of variables and opens the bodies of defines itself.
bool tavox_reads_clock(SymbTable_ptr st, node_ptr expr) {
  std::vector<node_ptr> pending{expr};
  std::unordered_set<node_ptr> seen;
  while (!pending.empty()) {
    node_ptr e = pending.back();
    pending.pop_back();
    // Numbers are dropped before their children could be pushed, since a number's car holds its
    // value and not an expression. The `seen` set visits a shared term once and also ends a
    // circular chain of defines.
    if (e == Nil || is_number(e) || !seen.insert(e).second) continue;
    switch (node_get_type(e)) {
      case DOT:
      case ATOM:
      case ARRAY:
        if (SymbTable_is_symbol_define(st, e)) {
          pending.push_back(SymbTable_get_define_flatten_body(st, e));
        } else if (SymbTable_is_symbol_var(st, e)) {
          SymbType_ptr type = SymbTable_get_var_type(st, e);
          if (type != nullptr && SymbType_is_clock(type)) return true;
        } else if (node_get_type(e) == ARRAY) {
          // An element that is no symbol by itself, as with an index that is an expression, may
          // read a clock in the array or in the index, so both are searched.
          pending.push_back(car(e));
          pending.push_back(cdr(e));
        }
        break;
      case BIT:
      case TRUE:
      case FALSE:
      case FAILURE:
        break;
      default:
        pending.push_back(car(e));
        pending.push_back(cdr(e));
    }
  }
  return false;
}

int get_children_code(node_ptr node) {
  if (node == Nil) return BASE_NODE_WALKER_NO_CHILD;
  switch (node_get_type(node)) {
    case ATTIME:
    case PSYNTH_VALID:
    case PSYNTH_SAT:
    case KLTL_AGENT:
    case KLTL_KNOWS:
    case PATTERN_INITIALLY_HOLDS:
    case PATTERN_INITIALLY_HOLDS_AFTER:
    case PATTERN_INITIALLY_OCCURS:
    case PATTERN_INITIALLY_OCCURS_AFTER:
    case PATTERN_ALWAYS_HOLDS_AFTER:
    case PATTERN_ALWAYS_OCCURS_AFTER:
    case PATTERN_DELAY_EVENT:
      return BASE_NODE_WALKER_BOTH;
    // The walk does not descend into these markers. visit_check_subexpr_type therefore treats them
    // as leaves and has the type checker search them whole.
    case PSYNTH_MONOPOS:
    case PSYNTH_MONONEG:
    case PSYNTH_MONONONE:
      return BASE_NODE_WALKER_NO_CHILD;
    // A contract's event clocks, over their event.
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE:
      return BASE_NODE_WALKER_LEFT;
    default:
      return base_node_walker_get_children_code(node);
  }
}

// Only leaves are put to the type checker; other nodes are mostly just descended into. The first
// clock found sets `found` and stops the walk, so the result does not depend on where it stands.
int visit_check_subexpr_type(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  ClockWalker* self = reinterpret_cast<ClockWalker*>(walker);
  if (phase != BASE_NODE_WALKER_PRE_VISIT || node == Nil) return BASE_NODE_WALKER_CONTINUE;
  const int kind = node_get_type(node);
  bool clock = false;
  if (walker->get_children_code(node) == BASE_NODE_WALKER_NO_CHILD || is_monotonicity_marker(node)) {
    clock = TypeChecker_find_type_in_expr(self->checker, node, Nil, self->wanted) != Nil;
  } else if (kind == TIME_UNTIL || kind == TIME_SINCE || kind == HRELTL_TIME_UNTIL || kind == HRELTL_TIME_SINCE) {
    clock = true;
  } else if (kind == KLTL_KNOWS) {
    // Types are compared by pointer, which works because `wanted` is the shared clock type. When
    // the operator's own type is not the clock type, its operands are skipped, so a clock beneath
    // it does not count.
    if (TypeChecker_get_expression_type(self->checker, node, Nil) != self->wanted) return BASE_NODE_WALKER_SKIP;
    clock = true;
  }
  if (!clock) return BASE_NODE_WALKER_CONTINUE;
  self->found = true;
  return BASE_NODE_WALKER_STOP;
}

// Works from a list of accepted kinds: whatever is not named here, such as OR, NOT or NOTEQUAL,
// makes the expression not convex, even where no clock is involved.
int translate_untime_convex_walker_visit_node(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  ConvexWalker* self = reinterpret_cast<ConvexWalker*>(walker);
  if (phase != BASE_NODE_WALKER_PRE_VISIT || node == Nil || is_number(node)) return BASE_NODE_WALKER_CONTINUE;
  switch (node_get_type(node)) {
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case DOT:
    case TIME:
    case AND:
    case EQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case PLUS:
    case MINUS:
      return BASE_NODE_WALKER_CONTINUE;
    // With clocks c and d and a define K of 2, K * c is accepted, as is a product of two variables
    // that are no clocks, but c * d is refused. The clock test comes last because it starts a walk
    // of its own.
    case TIMES: {
      SymbTable_ptr st = table_of(self->translation);
      if (resolves_to_number(st, car(node)) || resolves_to_number(st, cdr(node)) ||
          !tavox_has_clock_subexpr(st, node)) {
        return BASE_NODE_WALKER_CONTINUE;
      }
      break;
    }
    default:
      break;
  }
  self->convex = false;
  return BASE_NODE_WALKER_STOP;
}

// Creates and destroys a walker on each call and walks the expression, so repeated calls on large
// terms cost time.
bool tavox_has_clock_subexpr(SymbTable_ptr st, node_ptr expr) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  std::unique_ptr<ClockWalker, WalkerDestroy> w(
      make_walker<ClockWalker>(env, "has_clock_subexpr", visit_check_subexpr_type));
  w->checker = SymbTable_get_type_checker(st);
  w->wanted = SymbTablePkg_clock_type(env);
  w->found = false;
  BaseNodeWalker_walk(BASE_NODE_WALKER(w.get()), expr);
  return w->found;
}

bool tavox_is_convex(TranslateBase_ptr translation, node_ptr expr) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(translation));
  std::unique_ptr<ConvexWalker, WalkerDestroy> w(
      make_walker<ConvexWalker>(env, "is_convex", translate_untime_convex_walker_visit_node));
  w->translation = translation;
  w->convex = true;
  BaseNodeWalker_walk(BASE_NODE_WALKER(w.get()), expr);
  return w->convex;
}

std::vector<node_ptr> tavox_conjuncts(node_ptr e) {
  // A stack of its own: conjunctions of thousands of members nest as deep.
  std::vector<node_ptr> out, todo{e};
  while (!todo.empty()) {
    node_ptr c = todo.back();
    todo.pop_back();
    if (c == Nil) continue;
    // The right side is pushed first so that the left one is popped first: (a & b) & c comes out
    // as a, b, c. Duplicates are kept.
    if (node_get_type(c) == AND) {
      todo.push_back(cdr(c));
      todo.push_back(car(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Both outputs are lists to add to, so the caller must initialise them, and several calls can fill
// the same pair. Adding at the front reverses the order: a & b, both pure, leaves (b a).
void extract_pure_and_timed_invar(TranslateBase_ptr translation, SymbTable_ptr st, node_ptr invar, node_ptr* pure_out,
                                  node_ptr* timed_out) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(EnvObject_get_environment(ENV_OBJECT(translation)));
  for (node_ptr c : tavox_conjuncts(invar)) {
    LineScope line(c);
    // Both tests are needed for the timed list. An implication without a clock is pure; a bare c
    // <= 5 on a clock c also goes to the pure list, where tavox_check_pureinvar then reports it.
    if (node_get_type(c) == IMPLIES && tavox_has_clock_subexpr(st, c)) {
      *timed_out = NodeMgr_cons(nodes, c, *timed_out);
    } else {
      *pure_out = NodeMgr_cons(nodes, c, *pure_out);
    }
  }
}

node_ptr tavox_check_pureinvar(TranslateBase_ptr translation, node_ptr list) {
  SymbTable_ptr st = table_of(translation);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(translation)));
  return checked_conjunction(translation, list, [&](node_ptr m) {
    if (tavox_has_clock_subexpr(st, m)) {
      ErrorMgr_rpterr_node(errmgr, m,
                           "The invariant can not contain `Clock`, syntax allows: `INVAR no_clock_simple_expr` "
                           "or`INVAR no_clock_simple_expr -> convex_clock_simple_expr`\n");
    }
  });
}

node_ptr tavox_check_timedinvar(TranslateBase_ptr translation, node_ptr list) {
  SymbTable_ptr st = table_of(translation);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(translation)));
  return checked_conjunction(translation, list, [&](node_ptr m) {
    // Comes first because the later tests take car and cdr as condition and consequence, which
    // holds only for an implication. They rely on the report not returning.
    if (m == Nil || node_get_type(m) != IMPLIES) {
      ErrorMgr_rpterr_node(errmgr, m, "The timed invariant must have an implication as root operator\n");
    }
    if (tavox_has_clock_subexpr(st, car(m))) {
      ErrorMgr_rpterr_node(
          errmgr, m,
          "The timed invariant condition can not contain `clock` type on the left side of the implication\n");
    }
    if (!tavox_is_convex(translation, cdr(m))) {
      ErrorMgr_rpterr_node(errmgr, m,
                           "The timed invariant condition on the right side of the implication is not a convex "
                           "formula.\n");
    }
    // Looks at the variables the condition depends on, so a variable is found even when the
    // condition reaches it through other symbols.
    Set_t deps = Formula_GetDependencies(st, car(m), Nil);
    bool non_continuous = false;
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      non_continuous =
          non_continuous || SymbTable_is_var_non_continuous(st, static_cast<node_ptr>(Set_GetMember(deps, it)));
    }
    // Released before the report below, which does not return and would leave the set allocated.
    Set_ReleaseSet(deps);
    if (non_continuous) {
      ErrorMgr_rpterr_node(errmgr, m,
                           "The timed invariant condition can not contain `nondiverging` symbols on the left side "
                           "of the implication\n");
    }
  });
}

std::string translate_util_symbol_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Escaping '%' itself keeps the mapping reversible: a|b becomes a%7Cb, while a text that
    // already reads a%7Cb becomes a%257Cb.
    if (c == '%') {
      out += "%25";
    } else if (c == '|') {
      out += "%7C";
    } else if (c == '\\') {
      out += "%5C";
    } else {
      out += c;
    }
  }
  return out;
}

// The prefix must bring the opening quote, as the suffix added here ends with the closing one.
node_ptr translate_util_symbol_from_expr(MarvoEnv_ptr env, node_ptr expr, const char* prefix,
                                         MasterPrinter_ptr printer) {
  // The printed string belongs to this function: it is copied into `text` and then freed. A null
  // result counts as empty text.
  char* printed = sprint_node(printer, expr);
  std::string text = printed != nullptr ? printed : "";
  MMfree(printed);
  // An atom that is already quoted would otherwise put quotes inside the new name. The size test
  // keeps a lone quote, which is both first and last character, from being cut to a negative
  // length.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return sym_intern(env, (std::string(prefix) + translate_util_symbol_text(text) + "__\"").c_str());
}
