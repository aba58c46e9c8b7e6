// The type checker walker of the hybrid kinds: strong and weak
// synchronisations (their events against the processes' event types,
// their conditions and guards in the processes' contexts), flows, urgency
// conditions and der, with the reports of their violations.
#include <cstdio>
#include <initializer_list>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

// Types the hybrid constraints and operators by walking their nodes and storing each result under
// a key built from the node and its context. The check functions type the operands first, then
// either accept the combination or pass a violation to the base checker, whose answer decides
// between the error type and the normal one. The violation handler runs the other way: it unpacks
// the key it is given to recover the context and process names, then prints the operand types.
// Keys built for violations and the unpacking in the handler must therefore keep the same shape.
// Creation fills in the base first and then puts these functions into its slots.
struct CheckerBrelan_TAG {
  // Must stay the first field: the code moves between this struct and its base types by casting
  // the same pointer.
  CheckerBase_TAG parent;
};

namespace {

MarvoEnv_ptr env_of(CheckerBase_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

node_ptr find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// Nil is passed through, so callers may normalise an optional name without testing it first.
node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return n == Nil ? Nil : MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

SymbType_ptr type_of(CheckerBase_ptr self, node_ptr e, node_ptr ctx) { return checker_base_type_operand(self, e, ctx); }

// Old-style operands are a milder violation when every type involved is
// one the older type system knew.
TypeViolationKind violation_kind(std::initializer_list<SymbType_ptr> types) {
  // One type unknown to the older system is enough to make the whole violation illegal. With three
  // operands of which only the last is new, the loop passes two and returns illegal at the third.
  for (SymbType_ptr t : types) {
    if (!SymbType_is_back_comp(t)) return TYPE_VIOL_ILLEGAL_OPERANDS;
  }
  return TYPE_VIOL_OLD_STYLE_OPERANDS;
}

// The type of the violation's node: the error type when the handler counts
// it as an error, otherwise the type the node would have had.
SymbType_ptr after_violation(CheckerBase_ptr self, TypeViolationKind kind, node_ptr node, SymbType_ptr otherwise) {
  // A true answer means the violation counts as an error. On false the caller goes on with the
  // type given in otherwise, so checking continues as if the node were well typed.
  if (checker_base_manage_violation(self, kind, node)) return SymbTablePkg_error_type(env_of(self));
  return otherwise;
}

// The full names of the two processes of a SYNC or WEAK constraint.
struct Processes {
  node_ptr p1;
  node_ptr p2;
};

// Both names are resolved against the constraint's own context. The results serve as contexts
// themselves when guards and the sides of a shared condition are typed.
Processes processes_of(MarvoEnv_ptr env, node_ptr constraint, node_ptr ctx) {
  return {CompileFlatten_concat_contexts(env, ctx, brelan_expr_sync_get_p1_name(constraint)),
          CompileFlatten_concat_contexts(env, ctx, brelan_expr_sync_get_p2_name(constraint))};
}

// A node of a constraint wrapped with where its parts are typed, for the
// violation handler: CONTEXT(CONTEXT(ctx, CONTEXT(p1, p2)), node), or
// CONTEXT(CONTEXT(p1, p2), node) without a context.
node_ptr wrap(MarvoEnv_ptr env, node_ptr node, node_ptr ctx, const Processes& ps) {
  // The names go in as one nested CONTEXT, because the handler tells the two shapes apart by
  // looking for a CONTEXT on the right of the outer one. Changing the nesting here means changing
  // the unpacking there.
  node_ptr names = find(env, CONTEXT, ps.p1, ps.p2);
  if (ctx == Nil) return find(env, CONTEXT, names, node);
  return find(env, CONTEXT, find(env, CONTEXT, ctx, names), node);
}

// The CONDITION node of a SYNC (possibly null) or WEAK constraint.
node_ptr condition_node(node_ptr constraint) {
  // A strong synchronisation keeps its condition beneath the events node, a weak one to the right
  // of its CAN_DO node. Callers must test the result for Nil and also its car, since a condition
  // node may hold no condition.
  if (node_get_type(constraint) == BRELAN_SYNC) {
    return brelan_expr_events_get_condition_node(brelan_expr_sync_get_events_node(constraint));
  }
  return cdr(brelan_expr_weak_get_can_do_node(constraint));
}

// An event of a process has its own type when it is a value of the
// process's event variable; otherwise the event variable is an error.
SymbType_ptr checker_brelan_type_check_events(CheckerBase_ptr self, node_ptr process, node_ptr event, node_ptr ctx) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  SymbTable_ptr st = TypeChecker_get_symb_table(tc);
  // The event is typed in the constraint's context, not in the process's. This type is handed back
  // only once the event is found among the values below.
  SymbType_ptr type = type_of(self, event, ctx);
  // The process name is normalised before it is joined to the context, so the event variable
  // looked up belongs to the full process name.
  node_ptr var = brelan_utils_get_event_var(env, CompileFlatten_concat_contexts(env, ctx, normalize(env, process)));
  if (SymbTable_is_symbol_var(st, var)) {
    SymbType_ptr var_type = SymbTable_get_var_type(st, var);
    if (SymbType_is_enum(var_type) && SymbType_is_pure_symbolic_enum(var_type)) {
      node_ptr wanted = normalize(env, event);
      // Both sides are normalised so that comparing node pointers decides equality. With an event
      // variable over go and stop, the event go matches at the first step and returns its type; an
      // event run reaches the end of the list and falls through to the error.
      for (node_ptr v = SymbType_get_enum_type_values(var_type); v != Nil; v = cdr(v)) {
        if (normalize(env, car(v)) == wanted) return type;
      }
    }
  }
  // Reached in three cases: the process has no such variable, the variable is not a purely
  // symbolic enumeration, or the event is not one of its values.
  return tc_set_expression_type(tc, var, SymbTablePkg_error_type(env));
}

SymbType_ptr checker_brelan_type_check_condition(CheckerBase_ptr self, node_ptr constraint, node_ptr ctx) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  node_ptr node = condition_node(constraint);
  // An absent condition counts as boolean, so the callers' boolean test passes without a special
  // case. Nothing is stored for it.
  if (node == Nil || car(node) == Nil) return SymbTablePkg_boolean_type(env);
  node_ptr key = find(env, CONTEXT, ctx, node);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;

  node_ptr condition = car(node);
  SymbType_ptr result;
  if (node_get_type(condition) == CONS) {
    // Each side of a pair belongs to a different process, so the left is typed in the first
    // process's context and the right in the second's, never in the constraint's.
    const Processes ps = processes_of(env, constraint, ctx);
    SymbType_ptr left = type_of(self, car(condition), ps.p1);
    SymbType_ptr right = type_of(self, cdr(condition), ps.p2);
    // An operand that is already an error spreads without raising another violation for the pair.
    if (SymbType_is_error(left) || SymbType_is_error(right)) {
      result = SymbTablePkg_error_type(env);
    } else {
      // The two sides are compared for equality: any pair of types that
      // meet in a common one will do.
      SymbType_ptr g = SymbType_get_greater(left, right);
      // The common type is null when the two sides do not meet, so that test has to come first.
      if (g != nullptr &&
          (SymbType_is_enum(g) || SymbType_is_word(g) || SymbType_is_wordarray(g) || SymbType_is_intarray(g) ||
           SymbType_is_real(g) || SymbType_is_integer(g) || SymbType_is_continuous(g) || SymbType_is_boolean(g))) {
        result = SymbTablePkg_boolean_type(env);
      } else {
        // The wrapped node carries the process names along with the context. The handler needs
        // them to print each side's type in the process where it was typed.
        result = after_violation(self, violation_kind({left, right}), wrap(env, node, ctx, ps),
                                 SymbTablePkg_boolean_type(env));
      }
    }
  } else {
    // A single condition keeps whatever type it has, boolean or not. The callers check that it is
    // boolean.
    result = type_of(self, condition, ctx);
  }
  return tc_set_expression_type(tc, key, result);
}

SymbType_ptr check_sync(CheckerBase_ptr self, node_ptr sync, node_ptr ctx, node_ptr key) {
  MarvoEnv_ptr env = env_of(self);
  SymbType_ptr e1 = checker_brelan_type_check_events(self, brelan_expr_sync_get_p1_name(sync),
                                                     brelan_expr_strong_sync_get_p1_event(sync), ctx);
  SymbType_ptr e2 = checker_brelan_type_check_events(self, brelan_expr_sync_get_p2_name(sync),
                                                     brelan_expr_strong_sync_get_p2_event(sync), ctx);
  SymbType_ptr cond = checker_brelan_type_check_condition(self, sync, ctx);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  // All three operands have been typed by now, so the report can show each of them. Both events
  // must be enumerations and the condition boolean.
  if (!SymbType_is_error(e1) && !SymbType_is_error(e2) && !SymbType_is_error(cond) && SymbType_is_enum(e1) &&
      SymbType_is_enum(e2) && SymbType_is_boolean(cond)) {
    return boolean;
  }
  return after_violation(self, violation_kind({e1, e2, cond}), key, boolean);
}

SymbType_ptr check_weak(CheckerBase_ptr self, node_ptr weak, node_ptr ctx, node_ptr key) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  SymbType_ptr error = SymbTablePkg_error_type(env);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  // Guards are typed in the processes' contexts, while the events and a single condition use the
  // constraint's context.
  const Processes ps = processes_of(env, weak, ctx);
  node_ptr element = brelan_expr_weak_sync_get_can_do(weak);
  SymbType_ptr e1 = checker_brelan_type_check_events(self, brelan_expr_sync_get_p1_name(weak),
                                                     brelan_expr_can_do_get_e1(element), ctx);
  SymbType_ptr e2 = checker_brelan_type_check_events(self, brelan_expr_sync_get_p2_name(weak),
                                                     brelan_expr_can_do_get_e2(element), ctx);
  SymbType_ptr g1 = type_of(self, brelan_expr_can_do_get_guard1(element), ps.p1);
  SymbType_ptr g2 = type_of(self, brelan_expr_can_do_get_guard2(element), ps.p2);
  SymbType_ptr can_do;
  // Error operands come first: they make the element an error without a new violation, and
  // violation_kind then sees only proper types.
  if (SymbType_is_error(e1) || SymbType_is_error(e2) || SymbType_is_error(g1) || SymbType_is_error(g2)) {
    can_do = error;
  } else if (SymbType_is_boolean(g1) && SymbType_is_boolean(g2) && SymbType_is_enum(e1) && SymbType_is_enum(e2)) {
    can_do = boolean;
  } else {
    node_ptr node = brelan_expr_weak_get_can_do_node(weak);
    can_do = after_violation(self, violation_kind({e1, e2, g1, g2}), wrap(env, node, ctx, ps), boolean);
  }
  // Stored under the plain context and node. The wrapped form above serves only the violation
  // handler.
  tc_set_expression_type(tc, find(env, CONTEXT, ctx, brelan_expr_weak_get_can_do_node(weak)), can_do);

  SymbType_ptr cond = checker_brelan_type_check_condition(self, weak, ctx);
  if (SymbType_is_error(can_do) || SymbType_is_error(cond)) return error;
  if (SymbType_is_boolean(can_do) && SymbType_is_boolean(cond)) return boolean;
  // By now can_do is boolean, since the branches above leave it either boolean or error. What
  // remains is a condition of another type: an integer condition, for example, gives the pair
  // boolean and integer to violation_kind.
  return after_violation(self, violation_kind({can_do, cond}), key, boolean);
}

SymbType_ptr checker_brelan_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr ctx) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  node_ptr key = type_checker_memo_key(tc, expr, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  // A stored result ends the work here, so a violation already handled for this key is not raised
  // again.
  if (memo != nullptr) return memo;

  SymbType_ptr error = SymbTablePkg_error_type(env);
  SymbType_ptr result;
  switch (node_get_type(expr)) {
    case BRELAN_SYNC:
      result = check_sync(self, expr, ctx, key);
      break;
    case BRELAN_WEAK:
      result = check_weak(self, expr, ctx, key);
      break;
    case BRELAN_FLOW:
    case BRELAN_URGENT:
    case BRELAN_EXPLICIT_FLOW: {
      SymbType_ptr t = type_of(self, car(expr), ctx);
      // An error operand passes through as it is, and a statement is accepted beside a boolean.
      if (SymbType_is_error(t) || SymbType_is_boolean(t) || SymbType_is_statement(t)) {
        result = t;
      } else {
        // If the violation is tolerated, the node keeps its operand's own type instead of becoming
        // boolean.
        result = after_violation(self, violation_kind({t}), key, t);
      }
      break;
    }
    case BRELAN_DERIVATIVE: {
      SymbType_ptr t = type_of(self, car(expr), ctx);
      SymbType_ptr continuous = SymbTablePkg_continuous_type(env);
      if (SymbType_is_error(t)) {
        result = error;
      } else if (SymbType_is_continuous(t)) {
        result = continuous;
      } else {
        // The kind is fixed, with no call to violation_kind: a der over anything but a continuous
        // operand is illegal even when the older type system knew the operand's type. A tolerated
        // violation still yields continuous.
        result = after_violation(self, TYPE_VIOL_ILLEGAL_OPERANDS, key, continuous);
      }
      break;
    }
    default:
      // No result is set on this path, so the code relies on this call not returning.
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: not supported type", "checker_brelan_check_expr");
  }
  return tc_set_expression_type(tc, key, result);
}

// ---- Reports ----------------------------------------------------------------------

void print_type(CheckerBase_ptr self, std::FILE* err, SymbType_ptr type) {
  SymbType_print(type, tc_wff_printer(env_of(self)), err);
}

void print_events(CheckerBase_ptr self, std::FILE* err, node_ptr e1, node_ptr e2, node_ptr ctx) {
  std::fprintf(err, "First event type : ");
  checker_base_print_type(self, err, e1, ctx);
  std::fprintf(err, "\nSecond event type : ");
  checker_base_print_type(self, err, e2, ctx);
}

void print_guards(CheckerBase_ptr self, std::FILE* err, node_ptr element, const Processes& ps) {
  std::fprintf(err, "\nFirst guard : ");
  checker_base_print_type(self, err, brelan_expr_can_do_get_guard1(element), ps.p1);
  std::fprintf(err, "\nSecond guard : ");
  checker_base_print_type(self, err, brelan_expr_can_do_get_guard2(element), ps.p2);
}

void print_condition(CheckerBase_ptr self, std::FILE* err, node_ptr constraint, node_ptr ctx) {
  node_ptr node = condition_node(constraint);
  // The same two tests as in the condition check, so a constraint without a condition gets no
  // condition line.
  if (node == Nil || car(node) == Nil) return;
  std::fprintf(err, "\nCondition type: ");
  print_type(self, err, checker_brelan_type_check_condition(self, constraint, ctx));
}

void print_operand(CheckerBase_ptr self, std::FILE* err, const char* name, node_ptr e, node_ptr ctx) {
  std::fprintf(err, "operand type of: ");
  std::fprintf(err, "%s", name);
  std::fprintf(err, "\" : ");
  checker_base_print_type(self, err, car(e), ctx);
  std::fprintf(err, "\n");
}

// Returns true when the violation is to count as an error and false when it is silent or a
// warning; after_violation turns that answer into a type. The key may be a bare node, a node under
// its context, or the form built by wrap.
bool checker_brelan_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr key) {
  MarvoEnv_ptr env = env_of(self);
  node_ptr ctx = Nil;
  Processes ps{Nil, Nil};
  bool has_names = false;
  node_ptr e = key;
  if (node_get_type(key) == CONTEXT) {
    node_ptr where = car(key);
    e = cdr(key);
    if (where != Nil && node_get_type(where) == CONTEXT) {
      // Process names are never CONTEXT nodes: a CONTEXT on the right
      // holds them beside a context.
      node_ptr names = where;
      // For CONTEXT(CONTEXT(m, CONTEXT(a, b)), n) the right part is a CONTEXT, so m is the context
      // and a, b the processes. For CONTEXT(CONTEXT(a, b), n) it is b, so the outer pair itself
      // holds the names and the context stays Nil.
      if (cdr(where) != Nil && node_get_type(cdr(where)) == CONTEXT) {
        ctx = car(where);
        names = cdr(where);
      }
      ps = {car(names), cdr(names)};
      has_names = true;
    } else {
      ctx = where;
    }
  }
  std::FILE* err = tc_error_file(env);
  const CheckerViolationHead head = checker_base_violation_head(self, kind, e);
  // Leaves before any operand type is printed.
  if (head == CHECKER_VIOLATION_SILENT) return false;
  const bool warning = head == CHECKER_VIOLATION_WARNING;

  switch (node_get_type(e)) {
    case BRELAN_SYNC:
      std::fprintf(err, "type of ");
      std::fprintf(err, "SYNC");
      std::fprintf(err, " synchronization.\n");
      print_events(self, err, brelan_expr_strong_sync_get_p1_event(e), brelan_expr_strong_sync_get_p2_event(e), ctx);
      print_condition(self, err, e, ctx);
      std::fprintf(err, "\n");
      break;
    case BRELAN_WEAK: {
      node_ptr element = brelan_expr_weak_sync_get_can_do(e);
      // A violation of the whole constraint comes with its ordinary key, which holds no process
      // names, so they are worked out again as check_weak did.
      if (!has_names) ps = processes_of(env, e, ctx);
      std::fprintf(err, "type of ");
      std::fprintf(err, "WEAK");
      std::fprintf(err, " syncrhonization\n");
      print_events(self, err, brelan_expr_can_do_get_e1(element), brelan_expr_can_do_get_e2(element), ctx);
      print_guards(self, err, element, ps);
      print_condition(self, err, e, ctx);
      std::fprintf(err, "\n");
      break;
    }
    case BRELAN_CONDITION: {
      node_ptr condition = car(e);
      std::fprintf(err, "type of ");
      std::fprintf(err, "CONDITION");
      std::fprintf(err, " expression: \n");
      if (condition != Nil && node_get_type(condition) == CONS) {
        std::fprintf(err, "Left condition: ");
        // The names come from the wrapped key, which is the form the condition check passes for a
        // pair.
        checker_base_print_type(self, err, car(condition), ps.p1);
        std::fprintf(err, "\nRight condition: ");
        checker_base_print_type(self, err, cdr(condition), ps.p2);
      } else if (condition != Nil) {
        checker_base_print_type(self, err, condition, ctx);
      }
      std::fprintf(err, "\n");
      break;
    }
    case BRELAN_CAN_DO: {
      node_ptr element = car(e);
      std::fprintf(err, "type of ");
      std::fprintf(err, "CAN_DO");
      std::fprintf(err, " expression: \n");
      print_events(self, err, brelan_expr_can_do_get_e1(element), brelan_expr_can_do_get_e2(element), ctx);
      print_guards(self, err, element, ps);
      std::fprintf(err, "\n");
      break;
    }
    case BRELAN_DERIVATIVE:
      print_operand(self, err, "der", e, ctx);
      break;
    case BRELAN_FLOW:
      print_operand(self, err, "FLOW", e, ctx);
      break;
    case BRELAN_URGENT:
      print_operand(self, err, "URGENT", e, ctx);
      break;
    case BRELAN_EXPLICIT_FLOW:
      print_operand(self, err, "EXPLICIT_FLOW", e, ctx);
      break;
    default:
      error_unreachable_code();
  }
  return !warning;
}

// The base is torn down before the memory goes, since it lives inside the same block.
void checker_brelan_finalize(Object_ptr object, void*) {
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

}  // namespace

CheckerBrelan_ptr CheckerBrelan_create(MarvoEnv_ptr env) {
  auto* self = static_cast<CheckerBrelan_ptr>(MMalloc(sizeof(CheckerBrelan_TAG)));
  CheckerBase_ptr base = CHECKER_BASE(self);
  // Both ends of the kind range belong to the walker, hence the added one: a range from 10 to 14
  // covers 14 - 10 + 1 = 5 kinds.
  checker_base_init(base, env, BRELAN_CHECKER_NAME, NODE_BRELAN_KIND_FIRST,
                    NODE_BRELAN_KIND_LAST - NODE_BRELAN_KIND_FIRST + 1);
  // The slots are filled after the base is initialised, so that the hybrid functions are the ones
  // left in place.
  OBJECT(self)->finalize = checker_brelan_finalize;
  base->check_expr = checker_brelan_check_expr;
  base->viol_handler = checker_brelan_viol_handler;
  return self;
}

void CheckerBrelan_destroy(CheckerBrelan_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
