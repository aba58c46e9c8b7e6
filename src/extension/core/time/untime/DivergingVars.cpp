// Collection of the diverging variables of the untimed model from its
// constraints: next assignments that only add non-negative amounts keep a
// variable diverging (under the conditions the amounts need); comparisons
// with constants add the conditions under which the variable has passed
// every bound the model tests.
#include "extension/core/time/untime/DivergingVars.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "kit/Assert.h"

namespace {

MarvoEnv_ptr walker_env(DivergingVarsWalker* self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

NodeList_ptr conditions_of(hash_ptr map, node_ptr x) { return reinterpret_cast<NodeList_ptr>(find_assoc(map, x)); }

bool in_map(hash_ptr map, node_ptr x) { return x != Nil && find_assoc(map, x) != Nil; }

void remove_var(hash_ptr map, node_ptr x) {
  NodeList_ptr list = conditions_of(map, x);
  if (list == nullptr) return;
  NodeList_destroy(list);
  remove_assoc(map, x);
}

void add_condition(hash_ptr map, node_ptr x, node_ptr condition) {
  NodeList_ptr list = conditions_of(map, x);
  if (list != nullptr && !NodeList_belongs_to(list, condition)) NodeList_append(list, condition);
}

bool is_leaf(node_ptr e) {
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
    case FAILURE:
      return true;
    default:
      return false;
  }
}

bool is_var(DivergingVarsWalker* self, node_ptr e) {
  return e != Nil && (node_get_type(e) == DOT || node_get_type(e) == ARRAY) &&
         SymbTable_is_symbol_var(MarvoEnv_get_symb_table(walker_env(self)), e);
}

// The flattened body of e when e names a define, or null.
node_ptr define_body(DivergingVarsWalker* self, node_ptr e) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (kind != DOT && kind != ATOM && kind != ARRAY) return Nil;
  SymbTable_ptr st = MarvoEnv_get_symb_table(walker_env(self));
  if (!SymbTable_is_symbol_define(st, e)) return Nil;
  return SymbTable_get_define_flatten_body(st, e);
}

// Whether e reads a variable of the map (itself or under next).
bool depends_on_map(DivergingVarsWalker* self, hash_ptr map, node_ptr e) {
  if (e == Nil) return false;
  if (is_var(self, e)) return in_map(map, e);
  if (node_ptr body = define_body(self, e); body != Nil) return depends_on_map(self, map, body);
  if (is_leaf(e)) return false;
  return depends_on_map(self, map, car(e)) || depends_on_map(self, map, cdr(e));
}

// Whether e reads any variable.
bool has_vars(DivergingVarsWalker* self, node_ptr e) {
  if (e == Nil) return false;
  if (is_var(self, e)) return true;
  if (node_ptr body = define_body(self, e); body != Nil) return has_vars(self, body);
  if (is_leaf(e)) return false;
  return has_vars(self, car(e)) || has_vars(self, cdr(e));
}

// x of next(x), or null.
node_ptr next_of(node_ptr e) { return e != Nil && node_get_type(e) == NEXT ? car(e) : Nil; }

// An increment i of x must read no diverging variable and be non-negative.
void check_increment(DivergingVarsWalker* self, hash_ptr map, node_ptr x, node_ptr i) {
  if (i == Nil) return;
  MarvoEnv_ptr env = walker_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (depends_on_map(self, map, i)) {
    remove_var(map, x);
    return;
  }
  if (!has_vars(self, i)) i = ExprMgr_simplify(em, st, i);
  node_ptr condition = ExprMgr_ge(em, i, ExprMgr_number(em, 0), st);
  if (ExprMgr_is_false(em, condition)) {
    remove_var(map, x);
  } else if (!ExprMgr_is_true(em, condition)) {
    add_condition(map, x, condition);
  }
}

// Records x among the moved clocks when a discrete transition gives it i
// (its increment, or the value that replaces it) and i may be other than 0
// and other than an elapse.
void note_moved(DivergingVarsWalker* self, hash_ptr map, node_ptr x, node_ptr i) {
  if (self->moved == nullptr || !in_map(map, x) || NodeList_belongs_to(self->moved, x)) return;
  if (i != Nil && i == self->elapse) return;
  MarvoEnv_ptr env = walker_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (i != Nil && !has_vars(self, i) &&
      ExprMgr_is_true(em, ExprMgr_simplify(em, st, ExprMgr_equal(em, i, ExprMgr_number(em, 0), st)))) {
    return;
  }
  NodeList_append(self->moved, x);
}

// The increment a sum or a difference v adds to x (x + i, i + x, x - i as
// -i), or null when v is no shift of x (y + 1, 1 - x): such a v replaces x.
node_ptr increment_of(ExprMgr_ptr em, node_ptr x, node_ptr v) {
  if (node_get_type(v) == PLUS) {
    if (car(v) == x) return cdr(v);
    if (cdr(v) == x) return car(v);
  } else if (node_get_type(v) == MINUS && car(v) == x) {
    return ExprMgr_unary_minus(em, cdr(v));
  }
  return Nil;
}

// The move next(x) = v: an increment must be non-negative, a value that
// replaces x must be one (and read no diverging variable).
void assigned(DivergingVarsWalker* self, hash_ptr map, node_ptr x, node_ptr v) {
  node_ptr i = increment_of(MarvoEnv_get_expr_mgr(walker_env(self)), x, v);
  if (i == Nil) i = v;
  note_moved(self, map, x, i);
  check_increment(self, map, x, i);
}

void next_assignment(DivergingVarsWalker* self, hash_ptr map, node_ptr x, node_ptr e) {
  MarvoEnv_ptr env = walker_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) {
    for (node_ptr branch = e; branch != Nil && (node_get_type(branch) == CASE || node_get_type(branch) == IFTHENELSE);
         branch = cdr(branch)) {
      node_ptr c = car(car(branch));
      node_ptr v = cdr(car(branch));
      if (node_get_type(v) == NUMBER) {
        // A reset: x grows again only once it has passed the value.
        add_condition(map, x, ExprMgr_gt(em, x, v));
        check_increment(self, map, x, v);
      } else if (v != x) {
        assigned(self, map, x, v);
      }
      if (in_map(map, x)) {
        DivergingVarsWalker fresh;
        diverging_vars_walker_init(&fresh, env);
        fresh.moved = self->moved;
        fresh.elapse = self->elapse;
        collect_diverging_vars(&fresh, map, c);
        self->left_out = self->left_out || fresh.left_out;
        ListIter it;
        NODE_LIST_FOREACH(fresh.opposed, it) {
          node_ptr clock = static_cast<node_ptr>(NodeList_get_elem_at(fresh.opposed, it));
          if (!NodeList_belongs_to(self->opposed, clock)) NodeList_append(self->opposed, clock);
        }
        diverging_vars_walker_deinit(&fresh);
      }
    }
    return;
  }
  if (node_get_type(e) == NUMBER) {
    // A reset outside a case, as in a transition's conjunct next(x) = 0:
    // as in a case, x grows again only once it has passed the value, so a
    // loop through the reset keeps x's value rather than letting it grow.
    add_condition(map, x, ExprMgr_gt(em, x, e));
    check_increment(self, map, x, e);
  } else if (e != x) {
    assigned(self, map, x, e);
  }
}

// The sign of a constant (-1, 0 or 1), 0 as well for what is no number.
int constant_sign(node_ptr e) {
  if (e == Nil) return 0;
  switch (node_get_type(e)) {
    case UMINUS:
      return -constant_sign(car(e));
    case NUMBER: {
      const int v = NODE_TO_INT(car(e));
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP: {
      // Fractions are written f'n/d: the numerator gives the sign.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
      if (text == nullptr) return 0;
      if (text[0] == 'f' && text[1] == '\'') text += 2;
      const double v = std::strtod(text, nullptr);
      return v > 0 ? 1 : (v < 0 ? -1 : 0);
    }
    default:
      return 0;
  }
}

bool is_comparison(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}

int normalised(int kind) {
  if (kind == LT || kind == GT) return GT;
  if (kind == LE || kind == GE) return GE;
  return kind;
}

// A comparison with a map variable on one side: its condition, or the
// removal of x when the other side reads the map. Returns whether the
// comparison was handled.
bool comparison(DivergingVarsWalker* self, hash_ptr map, node_ptr node) {
  MarvoEnv_ptr env = walker_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  const int kind = node_get_type(node);
  // Two clocks compared through a linear form a * c + b * e of them (c - e
  // < 1, c + e < 2, 2 * c < e). Along a loop where both keep their values
  // at every discrete transition (the monitors of the check say so), both
  // grow by the same elapses and the form moves by a + b times them: it
  // repeats when a + b = 0, and otherwise must have passed the bound in that
  // direction, as a clock compared with a constant. Along any other loop a
  // clock that grows while the other one recurs moves the form the way of
  // its own coefficient, and must have passed the bound in that direction.
  TavoxTwoClockForm form{};
  auto member = [&](node_ptr v) { return is_var(self, v) && in_map(map, v); };
  if (tavox_two_clock_form(st, node, member, &form)) {
    node_ptr kept_first = tavox_kept_clock_monitor(env, form.first);
    node_ptr kept_second = tavox_kept_clock_monitor(env, form.second);
    if (SymbTable_is_symbol_state_var(st, kept_first) && SymbTable_is_symbol_state_var(st, kept_second)) {
      node_ptr l = Compile_FlattenSexpExpandDefine(st, car(node), Nil);
      node_ptr r = Compile_FlattenSexpExpandDefine(st, cdr(node), Nil);
      // The comparison stays as it is once the left side less the right
      // one has passed 0 rising (direction > 0) or falling (< 0).
      auto passed = [&](long long direction) -> node_ptr {
        if (direction == 0) return ExprMgr_true(em);
        if (direction > 0) return kind == LT || kind == GE ? ExprMgr_ge(em, l, r, st) : ExprMgr_gt(em, l, r);
        return kind == GT || kind == LE ? ExprMgr_ge(em, r, l, st) : ExprMgr_gt(em, r, l);
      };
      node_ptr both = ExprMgr_and(em, ExprMgr_and(em, kept_first, kept_second), passed(form.a + form.b));
      add_condition(map, form.first, ExprMgr_or(em, both, passed(form.a)));
      add_condition(map, form.second, ExprMgr_or(em, both, passed(form.b)));
      // A clock moved by an increment grows apart from the elapses: along a
      // loop where both grow and one is moved so, the form moves by a * Dc +
      // b * De, whose way the two conditions above cannot both give when a
      // and b differ in sign; such loops are not looked for, which the
      // collection records once the whole expression is walked (a move may
      // come after the comparison).
      if ((form.a > 0) != (form.b > 0)) {
        for (node_ptr c : {form.first, form.second}) {
          if (!NodeList_belongs_to(self->opposed, c)) NodeList_append(self->opposed, c);
        }
      }
      return true;
    }
  }
  node_ptr x = Nil;
  node_ptr other = Nil;
  int as = kind;
  // A side that names a define compares its body: a clock port of an
  // implementation is a define of the module's clock, and walked apart
  // from the comparison the clock would seem read elsewhere and stop
  // diverging.
  auto resolved = [&](node_ptr s) -> node_ptr {
    for (int hops = 0; hops < 64; ++hops) {
      node_ptr body = define_body(self, s);
      if (body == Nil) break;
      s = body;
    }
    return s;
  };
  node_ptr left = resolved(car(node));
  node_ptr right = resolved(cdr(node));
  auto side = [&](node_ptr s) -> node_ptr {
    if (s == Nil) return Nil;
    if (in_map(map, s)) return s;
    if (node_ptr n = next_of(s); n != Nil && in_map(map, resolved(n))) return resolved(n);
    return Nil;
  };
  auto negated = [&](node_ptr s) -> node_ptr {
    if (s == Nil || node_get_type(s) != UMINUS) return Nil;
    node_ptr n = resolved(car(s));
    return in_map(map, n) ? n : Nil;
  };
  if ((x = side(left)) != Nil) {
    other = right;
  } else if ((x = negated(left)) != Nil) {
    other = ExprMgr_unary_minus(em, right);
    as = normalised(kind);
  } else if ((x = side(right)) != Nil) {
    other = left;
    as = normalised(kind);
  } else if ((x = negated(right)) != Nil) {
    other = left;
  } else {
    // A map variable shifted by an amount that reads none of the map
    // (x + 1 < 3, 3 - x = 1): the comparison stays constant once x has
    // passed the bound it is moved to.
    node_ptr bound = Nil;
    auto shifted = [&](node_ptr s, node_ptr o) -> node_ptr {
      if (s == Nil || depends_on_map(self, map, o)) return Nil;
      // The negated side compares with the negated other (the rising form
      // the untiming gives a falling clock comparison).
      while (s != Nil && node_get_type(s) == UMINUS) {
        s = resolved(car(s));
        o = ExprMgr_unary_minus(em, o);
      }
      if (s == Nil) return Nil;
      const int k = node_get_type(s);
      if (k != PLUS && k != MINUS) return Nil;
      node_ptr a = resolved(car(s));
      node_ptr b = resolved(cdr(s));
      if (in_map(map, a) && !depends_on_map(self, map, b)) {
        bound = k == PLUS ? ExprMgr_minus(em, o, b) : ExprMgr_plus(em, o, b);
        return a;
      }
      if (in_map(map, b) && !depends_on_map(self, map, a)) {
        bound = ExprMgr_minus(em, k == PLUS ? o : a, k == PLUS ? a : o);
        return b;
      }
      return Nil;
    };
    x = shifted(left, right);
    if (x == Nil) x = shifted(right, left);
    if (x != Nil) {
      if (!has_vars(self, bound)) bound = ExprMgr_simplify(em, st, bound);
      add_condition(map, x, ExprMgr_gt(em, x, bound));
      return true;
    }
    // A map variable scaled by a constant, shifted and negated in any
    // nesting (2 * x < 1, 1 - 3 * x > 0): the side moves one way as x
    // grows, so the comparison stays constant once the side has passed
    // the other one in that direction.
    bool rising = true;
    std::function<node_ptr(node_ptr)> affine = [&](node_ptr e) -> node_ptr {
      e = resolved(e);
      if (e == Nil) return Nil;
      if (in_map(map, e)) return e;
      const int k = node_get_type(e);
      if (k == UMINUS) {
        node_ptr v = affine(car(e));
        rising = !rising;
        return v;
      }
      if (k == PLUS || k == MINUS) {
        if (!depends_on_map(self, map, cdr(e))) return affine(car(e));
        if (depends_on_map(self, map, car(e))) return Nil;
        node_ptr v = affine(cdr(e));
        if (k == MINUS) rising = !rising;
        return v;
      }
      if (k == TIMES) {
        node_ptr scale = has_vars(self, car(e)) ? cdr(e) : car(e);
        node_ptr scaled = scale == car(e) ? cdr(e) : car(e);
        if (has_vars(self, scale)) return Nil;
        const int sign = constant_sign(ExprMgr_simplify(em, st, scale));
        if (sign == 0) return Nil;
        node_ptr v = affine(scaled);
        if (sign < 0) rising = !rising;
        return v;
      }
      return Nil;
    };
    node_ptr moving = left;
    node_ptr fixed = right;
    x = depends_on_map(self, map, right) ? Nil : affine(left);
    if (x == Nil) {
      rising = true;
      moving = right;
      fixed = left;
      x = depends_on_map(self, map, left) ? Nil : affine(right);
    }
    if (x == Nil) return false;
    if (!has_vars(self, fixed)) fixed = ExprMgr_simplify(em, st, fixed);
    add_condition(map, x, rising ? ExprMgr_gt(em, moving, fixed) : ExprMgr_lt(em, moving, fixed));
    return true;
  }
  // x against its own next value (time != next(time)) compares the
  // increment only, which a loop repeats as it is.
  if (other == x || next_of(other) == x) return true;
  if (depends_on_map(self, map, other)) {
    remove_var(map, x);
    return false;
  }
  if (!has_vars(self, other)) other = ExprMgr_simplify(em, st, other);
  node_ptr condition = as == LT || as == GE ? ExprMgr_ge(em, x, other, st) : ExprMgr_gt(em, x, other);
  add_condition(map, x, condition);
  return true;
}

// The first conditional value in the arithmetic of e (through the defines
// it names), or null; a conditional's own branches are not looked into.
node_ptr first_conditional(DivergingVarsWalker* self, node_ptr e) {
  if (e == Nil) return Nil;
  if (node_ptr body = define_body(self, e); body != Nil) return first_conditional(self, body);
  const int kind = node_get_type(e);
  if (kind == CASE || kind == IFTHENELSE) return e;
  if (is_leaf(e) || is_comparison(kind)) return Nil;
  node_ptr found = first_conditional(self, car(e));
  return found != Nil ? found : first_conditional(self, cdr(e));
}

// The conditional values in e (through the defines it names, branches
// included), counted up to limit + 1: the walk stops there, since a term
// with shared conditionals (abs of abs ...) is exponential as a tree.
int count_conditionals(DivergingVarsWalker* self, node_ptr e, int limit) {
  if (e == Nil || limit < 0) return 0;
  if (node_ptr body = define_body(self, e); body != Nil) return count_conditionals(self, body, limit);
  if (is_leaf(e)) return 0;
  const int kind = node_get_type(e);
  const int own = kind == CASE || kind == IFTHENELSE ? 1 : 0;
  const int left = count_conditionals(self, car(e), limit - own);
  return own + left + count_conditionals(self, cdr(e), limit - own - left);
}

// The conditional values one comparison lifts at most: each doubles the
// comparisons walked, and a comparison with more keeps the old reading (a
// clock read in it leaves the loops, and the check says why).
constexpr int kMaxLiftedConditionals = 4;

// e with the conditional c replaced by value, the defines on the way to it
// written out; e itself where c is not in it.
node_ptr replaced(DivergingVarsWalker* self, node_ptr e, node_ptr c, node_ptr value) {
  if (e == c) return value;
  if (e == Nil) return e;
  if (node_ptr body = define_body(self, e); body != Nil) {
    node_ptr inside = replaced(self, body, c, value);
    return inside == body ? e : inside;
  }
  if (is_leaf(e)) return e;
  node_ptr left = replaced(self, car(e), c, value);
  node_ptr right = replaced(self, cdr(e), c, value);
  if (left == car(e) && right == cdr(e)) return e;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(walker_env(self)), node_get_type(e), left, right);
}

// A comparison that reads a conditional value (max, min and abs of a
// clock are written so: c < 1 ? 1 : c) compares, under each branch's
// condition, the sides with that branch's value in its place: walked as
// those comparisons and conditions, a clock of a branch is compared as the
// rest of the analysis reads a comparison, where the conditional itself
// would read it elsewhere and take it out of the loops. True when node was
// so walked.
bool lift_conditional(DivergingVarsWalker* self, node_ptr node) {
  node_ptr c = first_conditional(self, car(node));
  if (c == Nil) c = first_conditional(self, cdr(node));
  if (c == Nil || count_conditionals(self, node, kMaxLiftedConditionals) > kMaxLiftedConditionals) return false;
  MarvoEnv_ptr env = walker_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  std::vector<std::pair<node_ptr, node_ptr>> branches;
  for (node_ptr b = c; b != Nil; b = cdr(b)) {
    const int kind = node_get_type(b);
    if (kind == CASE || kind == IFTHENELSE) {
      branches.emplace_back(car(car(b)), cdr(car(b)));
      continue;
    }
    // An if-then-else ends in its else value; a case that runs out of
    // branches in a failure, which gives no value.
    if (kind != FAILURE) branches.emplace_back(ExprMgr_true(em), b);
    break;
  }
  for (const auto& [condition, value] : branches) {
    BaseNodeWalker_walk(BASE_NODE_WALKER(self), condition);
    node_ptr left = replaced(self, car(node), c, value);
    node_ptr right = replaced(self, cdr(node), c, value);
    BaseNodeWalker_walk(BASE_NODE_WALKER(self),
                        NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(node), left, right));
  }
  return true;
}

}  // namespace

void diverging_vars_walker_init(DivergingVarsWalker* self, MarvoEnv_ptr env) {
  base_node_walker_init(BASE_NODE_WALKER(self), env, "diverging vars walker");
  BASE_NODE_WALKER(self)->get_children_code = get_children_code;
  BASE_NODE_WALKER(self)->visit = visit_collect_diverging_vars;
  self->map = nullptr;
  self->handled = NodeList_create();
  self->moved = nullptr;
  self->elapse = Nil;
  self->opposed = NodeList_create();
  self->left_out = false;
}

void diverging_vars_walker_deinit(DivergingVarsWalker* self) {
  NodeList_destroy(self->handled);
  self->handled = nullptr;
  NodeList_destroy(self->opposed);
  self->opposed = nullptr;
  base_node_walker_deinit(BASE_NODE_WALKER(self));
}

void check_next_assignment_polarity(DivergingVarsWalker* self, hash_ptr map, node_ptr e, bool positive) {
  if (e == Nil) return;
  // A define stands where it is read.
  if (node_ptr body = define_body(self, e); body != Nil) {
    check_next_assignment_polarity(self, map, body, positive);
    return;
  }
  if (is_leaf(e)) return;
  const int kind = node_get_type(e);
  if (kind == EQUAL && !positive) {
    node_ptr x = next_of(car(e)) != Nil ? next_of(car(e)) : next_of(cdr(e));
    if (in_map(map, x)) remove_var(map, x);
  }
  switch (kind) {
    case IMPLIES:
      check_next_assignment_polarity(self, map, car(e), false);
      check_next_assignment_polarity(self, map, cdr(e), true);
      break;
    case IFF:
    case XOR:
    case XNOR:
      check_next_assignment_polarity(self, map, car(e), false);
      check_next_assignment_polarity(self, map, cdr(e), false);
      break;
    case NOT:
      check_next_assignment_polarity(self, map, car(e), false);
      break;
    default:
      check_next_assignment_polarity(self, map, car(e), true);
      check_next_assignment_polarity(self, map, cdr(e), true);
  }
}

void collect_diverging_vars(DivergingVarsWalker* self, hash_ptr map, node_ptr expression) {
  if (expression == Nil) return;
  // A collection only takes entries out of the map.
  const std::size_t before = assoc_entries<node_ptr, NodeList_ptr>(map).size();
  self->map = map;
  check_next_assignment_polarity(self, map, expression, true);
  BaseNodeWalker_walk(BASE_NODE_WALKER(self), expression);
  self->map = nullptr;
  if (assoc_entries<node_ptr, NodeList_ptr>(map).size() < before) self->left_out = true;
  if (self->moved != nullptr) {
    ListIter it;
    NODE_LIST_FOREACH(self->opposed, it) {
      if (NodeList_belongs_to(self->moved, static_cast<node_ptr>(NodeList_get_elem_at(self->opposed, it)))) {
        self->left_out = true;
      }
    }
  }
}

int visit_collect_diverging_vars(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  auto self = reinterpret_cast<DivergingVarsWalker*>(walker);
  hash_ptr map = self->map;
  TELD_ASSERT(map != nullptr);
  if (phase == BASE_NODE_WALKER_POST_VISIT) {
    // A variable read anywhere else may stop growing.
    if (node_get_type(node) == DOT && in_map(map, node)) remove_var(map, node);
    NodeList_append(self->handled, node);
    return BASE_NODE_WALKER_CONTINUE;
  }
  if (NodeList_belongs_to(self->handled, node)) return BASE_NODE_WALKER_SKIP;
  // A define read by the model or the property tests its variables as its
  // body does: a bound there is a bound the variable must pass before a
  // loop may let it grow, so the body is examined as if written in place.
  if (node_ptr body = define_body(self, node); body != Nil) {
    NodeList_append(self->handled, node);
    BaseNodeWalker_walk(walker, body);
    return BASE_NODE_WALKER_SKIP;
  }
  if (node_get_type(node) == EQUAL) {
    node_ptr x = Nil;
    node_ptr e = Nil;
    if (in_map(map, next_of(car(node)))) {
      x = next_of(car(node));
      e = cdr(node);
    } else if (in_map(map, next_of(cdr(node)))) {
      x = next_of(cdr(node));
      e = car(node);
    }
    if (x != Nil) {
      next_assignment(self, map, x, e);
      NodeList_append(self->handled, node);
      return BASE_NODE_WALKER_SKIP;
    }
  }
  if (is_comparison(node_get_type(node)) && (lift_conditional(self, node) || comparison(self, map, node))) {
    NodeList_append(self->handled, node);
    return BASE_NODE_WALKER_SKIP;
  }
  return BASE_NODE_WALKER_CONTINUE;
}

void log_diverging_vars_map(MarvoEnv_ptr env, hash_ptr map, int level) {
  if (!opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level)) return;
  Logger_ptr logger = MarvoEnv_get_logger(env);
  Logger_log(logger, "diverging symbols map:\n");
  if (map == nullptr) {
    Logger_log(logger, "\tNULL");
    return;
  }
  for (const auto& entry : assoc_entries<node_ptr, NodeList_ptr>(map)) {
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "\t%N :", entry.first);
    ListIter it;
    NODE_LIST_FOREACH(entry.second, it) {
      Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "%N, ",
                  static_cast<node_ptr>(NodeList_get_elem_at(entry.second, it)));
    }
    Logger_log(logger, "\n");
  }
}
