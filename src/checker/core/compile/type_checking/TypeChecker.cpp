// The type checker: dispatch to the checker walkers, the memo of types,
// the checks of declared types, layers, constraint lists and
// specifications, and the reports the checker makes itself.
#include "checker/core/compile/type_checking/TypeChecker.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

#define TC_SOURCE "checker/core/compile/type_checking/TypeChecker"
// It has to be a macro: __LINE__ and __func__ then name the place that failed and not a common
// helper.
#define tc_unreachable() fatal_unreachable_code(TC_SOURCE, __LINE__, __func__)

namespace {

MarvoEnv_ptr env_of(TypeChecker_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

SymbType_ptr error_type(TypeChecker_ptr self) { return SymbTablePkg_error_type(env_of(self)); }

// The options handler is optional in an environment. Callers have to treat null as a set of
// defaults: no backward compatibility, warnings on, no expansion of word arrays.
OptsHandler_ptr opts_of(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_OPTS_HANDLER)) return nullptr;
  return MarvoEnv_get_opts_handler(env);
}

void log_line(MarvoEnv_ptr env, const char* text) {
  // The logger is optional as well; without one the message is dropped.
  if (!MarvoEnv_has_value(env, ENV_LOGGER)) return;
  Logger_log(MarvoEnv_get_logger(env), "%s", text);
}

constexpr int kMemoBins = 7;

void type_checker_finalize(Object_ptr object, void*);
Object_ptr type_checker_copy_object(const Object_ptr object);

// Prepares a block of raw memory, so each field has to be set here. TypeChecker_copy does not go
// through this function, and a new field must be set there as well.
void type_checker_init(TypeChecker_ptr self, SymbTable_ptr table) {
  master_node_walker_init(MASTER_NODE_WALKER(self), SymbTable_get_environment(table));
  self->memoizing_counter = 0;
  self->symbol_table = table;
  // Memos, only looked up: empty or small at first, since every
  // component's symbol table has a checker of its own; the types are asked
  // for every node checked, one probe each.
  self->expression2type = new NodeSlotMap<SymbType_ptr>();
  self->memoizing_clean = false;
  // A second family of walkers, apart from the checkers registered on the object itself: those
  // compute types, while these search an expression for a part of a given type.
  self->walkers_type_in_expr = MasterNodeWalker_create(SymbTable_get_environment(table));
  self->typing_defines = Nil;
  self->typing_define_set = new_assoc_with_size(kMemoBins);
  self->ill_typed_defines = new_assoc_with_size(kMemoBins);
  OBJECT(self)->finalize = type_checker_finalize;
  OBJECT(self)->copy = type_checker_copy_object;
  // From here on, redeclaring a symbol in the table calls back with this checker and empties what
  // it remembers. The registration comes last, when the fields that the callback touches are in
  // place.
  SymbTable_add_trigger(table, type_checker_remove_symbol_trigger, ST_TRIGGER_SYMBOL_REDECLARE, self, false);
}

// The trigger stays registered: the table owns its checker and outlives
// it, and triggers are removed by function, which would take the first
// checker's of a table that serves more than one.
void type_checker_deinit(TypeChecker_ptr self) {
  // The memo was made with new and goes by delete, while the checker's own block came from MMalloc
  // and is released by type_checker_finalize after this. The base part is torn down last.
  delete self->expression2type;
  free_assoc(self->typing_define_set);
  free_assoc(self->ill_typed_defines);
  MasterNodeWalker_destroy(self->walkers_type_in_expr);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
}

void type_checker_finalize(Object_ptr object, void*) {
  TypeChecker_ptr self = TYPE_CHECKER(object);
  type_checker_deinit(self);
  MMfree(self);
}

// A checker can only be copied for a table (TypeChecker_copy).
Object_ptr type_checker_copy_object(const Object_ptr) { tc_unreachable(); }

// Whether the node is a separator of a constraint list of the given kind.
bool is_separator(int kind, node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  // For URGENT the list is split at OR and an AND belongs to the constraint; for the other kinds
  // it is split at AND or CONS and an OR belongs to the constraint.
  if (kind == URGENT) return k == OR;
  return k == AND || k == CONS;
}

// Checks one constraint as the statement kind(constraint): true when it is
// well typed.
bool check_one_constraint(TypeChecker_ptr self, int kind, node_ptr list, node_ptr constraint, bool untimed) {
  // Reports read the current line from this global, so it is set before anything is checked.
  marvo_yylineno = node_get_lineno(list);
  NodeMgr_ptr nodes = node_env_node_mgr(env_of(self));
  // find_node gives the same statement node for the same kind and constraint, which is what lets
  // the memo answer for a constraint that occurs twice. The line number is set anew because the
  // node may carry that of an earlier occurrence.
  node_ptr statement = NodeMgr_find_node(nodes, kind, constraint, Nil);
  node_set_lineno(statement, node_get_lineno(list));
  // Drops any disabling of the memo left over from an earlier check; otherwise the lookup below
  // would always miss.
  self->memoizing_counter = 0;
  SymbType_ptr memo = tc_lookup_expr_type(self, statement);
  if (memo != nullptr) return !SymbType_is_error(memo);
  if (SymbType_is_error(type_checker_check_timed_expression(self, statement, Nil, untimed))) {
    // After a failure the whole memo goes, the good entries with the bad, so the next check of
    // this constraint runs and reports again instead of being answered in silence.
    type_checker_forget_memo(self);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

TypeChecker_ptr TypeChecker_create(SymbTable_ptr table) {
  // A checker made this way has no walkers yet. Until some are registered, each expression ends in
  // the report that its kind is not supported.
  TypeChecker_ptr self = (TypeChecker_ptr)MMalloc(sizeof(TypeChecker_TAG));
  type_checker_init(self, table);
  return self;
}

TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table) {
  TypeChecker_ptr self = TypeChecker_create(table);
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(CheckerCore_create(env)));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(CheckerStatement_create(env)));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(CheckerPsl_create(env)));
  // The search walker is given the checker itself and not the environment, so it is tied to this
  // one checker; TypeChecker_copy has to redirect its counterpart for that reason.
  MasterNodeWalker_register_walker(self->walkers_type_in_expr, NODE_WALKER(TypeInExprCore_create(self)));
  return self;
}

void TypeChecker_destroy(TypeChecker_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The copy takes over the walkers and the memoizing counter but starts with empty memos: the
// remembered types were worked out for the symbols of the old table and may be wrong for the new
// one.
TypeChecker_ptr TypeChecker_copy(TypeChecker_ptr self, SymbTable_ptr table) {
  TypeChecker_ptr copy = (TypeChecker_ptr)MMalloc(sizeof(TypeChecker_TAG));
  master_node_walker_copy_aux(MASTER_NODE_WALKER(self), MASTER_NODE_WALKER(copy));
  copy->memoizing_counter = self->memoizing_counter;
  copy->symbol_table = table;
  copy->expression2type = new NodeSlotMap<SymbType_ptr>();
  // The new memo is empty, so there is nothing for type_checker_forget_memo to throw away yet.
  copy->memoizing_clean = true;
  copy->typing_defines = Nil;
  copy->typing_define_set = new_assoc_with_size(kMemoBins);
  copy->ill_typed_defines = new_assoc_with_size(kMemoBins);
  copy->walkers_type_in_expr = MASTER_NODE_WALKER(Object_copy(OBJECT(self->walkers_type_in_expr)));
  // The copied walkers serve the new checker, not the one they came from.
  for (NodeWalker_ptr w : master_node_walker_walkers(copy->walkers_type_in_expr)) {
    TYPE_IN_EXPR_BASE(w)->checker = copy;
  }
  OBJECT(copy)->finalize = type_checker_finalize;
  OBJECT(copy)->copy = type_checker_copy_object;
  SymbTable_add_trigger(table, type_checker_remove_symbol_trigger, ST_TRIGGER_SYMBOL_REDECLARE, copy, false);
  return copy;
}

SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) { return self->symbol_table; }

// ---------------------------------------------------------------- memo

node_ptr type_checker_memo_key(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  // The same expression may have different types in different contexts, so the context becomes
  // part of the key. Since find_node returns one node for one pair, equal pairs meet in the memo.
  // Without a context the expression is its own key.
  if (context == Nil) return e;
  return NodeMgr_find_node(node_env_node_mgr(env_of(self)), CONTEXT, context, e);
}

// Returns its argument whether or not it was stored, so a checker can record and answer in one
// step. While memoizing is disabled nothing is written.
SymbType_ptr tc_set_expression_type(TypeChecker_ptr self, node_ptr key, SymbType_ptr type) {
  if (type_checker_is_memoizing_enabled(self)) {
    // A null expression is not kept (the memo's keys are nodes).
    if (key != Nil) (*self->expression2type)[key] = type;
    self->memoizing_clean = false;
  }
  return type;
}

void TypeChecker_reserve_memo(TypeChecker_ptr self, std::size_t types) { self->expression2type->reserve(types); }

std::size_t TypeChecker_memo_size(TypeChecker_ptr self) { return self->expression2type->size(); }

SymbType_ptr tc_lookup_expr_type(TypeChecker_ptr self, node_ptr key) {
  // Null means unknown, not ill typed: it also comes back for a Nil key and for as long as
  // memoizing is disabled, even if an entry exists. A remembered failure is the error type.
  if (!type_checker_is_memoizing_enabled(self)) return nullptr;
  SymbType_ptr* type = key == Nil ? nullptr : self->expression2type->find(key);
  return type == nullptr ? nullptr : *type;
}

// Disabling nests: after two disables, one enable leaves the counter at 1 and the memo still off,
// and the second brings it to 0. An enable too many is ignored, so the counter does not go below
// zero.
void type_checker_enable_memoizing(TypeChecker_ptr self, bool enable) {
  if (!enable) {
    self->memoizing_counter += 1;
  } else if (self->memoizing_counter > 0) {
    self->memoizing_counter -= 1;
  }
}

bool type_checker_is_memoizing_enabled(TypeChecker_ptr self) { return self->memoizing_counter == 0; }

void type_checker_forget_memo(TypeChecker_ptr self) {
  // The map is replaced only if something was recorded since the last time, which keeps repeated
  // calls cheap. Pointers obtained from find on the old map are no longer valid afterwards.
  if (!self->memoizing_clean) *self->expression2type = NodeSlotMap<SymbType_ptr>();
  // This also ends any disabling in force, however deeply nested, so memoizing is on again when
  // the function returns.
  self->memoizing_counter = 0;
  self->memoizing_clean = true;
}

void type_checker_remove_symbol_trigger(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  TypeChecker_ptr self = TYPE_CHECKER(arg);
  if (tc_verbose_level(env_of(self)) > 4) {
    log_line(env_of(self), "TypeChecker: cache invalidator trigger invoked\n");
  }
  // The memo does not record which symbols a type depends on, so one redeclared symbol costs all
  // remembered types and not just its own.
  type_checker_forget_memo(self);
  // A define declared again has a new body.
  clear_assoc(self->ill_typed_defines);
  // The searches for types in expressions rest on the same declarations.
  for (NodeWalker_ptr w : master_node_walker_walkers(self->walkers_type_in_expr)) {
    TypeInExprBase_forget(TYPE_IN_EXPR_BASE(w));
  }
}

MasterNodeWalker_ptr type_checker_get_type_in_expr_walkers(TypeChecker_ptr self) { return self->walkers_type_in_expr; }

// ---------------------------------------------------------------- dispatch

SymbType_ptr type_checker_check_timed_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context, bool untimed) {
  MarvoEnv_ptr env = env_of(self);
  // untimed set to true means that clocks need no attention and the search is skipped. When it is
  // false, expr must be a statement node, since the constraint searched is its left child.
  if (!untimed && expr != Nil) {
    node_ptr clock = TypeChecker_find_type_in_expr(self, car(expr), context, SymbTablePkg_clock_type(env));
    // A single clock anywhere in the constraint is enough to refuse it. The error is remembered,
    // and no checker sees the expression.
    if (clock != Nil) {
      type_checker_viol_handler(self, TYPE_VIOL_CLOCK_USE, expr);
      return tc_set_expression_type(self, expr, error_type(self));
    }
  }
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    // The first walker that accepts the node decides, and its answer is final even if it is the
    // error type; later walkers are not asked.
    if (NodeWalker_can_handle(w, expr)) return CheckerBase_check_expr(CHECKER_BASE(w), expr, context);
  }
  // The full print, readable and then as a tree, is given only with some verbosity; the short
  // message below is given always.
  if (tc_verbose_level(env) > 0) {
    std::FILE* err = tc_error_file(env);
    std::fprintf(err, "Warning: no compatible checker found for expression:\n");
    print_node(tc_wff_printer(env), err, expr);
    std::fprintf(err, "\n");
    print_node(MarvoEnv_get_sexp_printer(env), err, expr);
  }
  // The grammar builds kinds (mathematical functions, for one) that only
  // upper layers type: without their checker the user is told so, rather
  // than left with a bare type-system violation.
  if (expr != Nil) {
    type_checker_print_error_message(self, expr, true);
    static const char* const math[] = {"sin", "cos", "tan", "ln", "exp", "pow", "asin", "acos", "atan", "sqrt", "pi"};
    const int kind = node_get_type(expr);
    // The table is indexed by the distance from MATH_SIN, so its eleven names must follow the
    // order of the node kinds from MATH_SIN to MATH_PI without a gap. Other kinds use their
    // general name, or their number when they have none.
    const char* name = MATH_SIN <= kind && kind <= MATH_PI ? math[kind - MATH_SIN] : node_kind_name(kind);
    if (name != nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "type checking of %s is not supported\n", name);
    } else {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "type checking of node kind %d is not supported\n",
                            node_get_type(expr));
    }
  }
  return error_type(self);
}

SymbType_ptr type_checker_check_expression(TypeChecker_ptr self, node_ptr expr, node_ptr context) {
  return type_checker_check_timed_expression(self, expr, context, true);
}

// ---------------------------------------------------------------- entry points

bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  // A full check starts with memoizing on, whatever an earlier one left behind. No expression at
  // all counts as well formed.
  self->memoizing_counter = 0;
  if (e == Nil) return true;
  if (SymbType_is_error(type_checker_check_expression(self, e, context))) {
    type_checker_forget_memo(self);
    return false;
  }
  return true;
}

// The entry points that check well-formedness reset the memoizing counter and drop the memo after
// an error; this one does neither, so it can be used in the middle of a check.
SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  SymbType_ptr memo = tc_lookup_expr_type(self, type_checker_memo_key(self, e, context));
  if (memo != nullptr) return memo;
  return type_checker_check_expression(self, e, context);
}

bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  return tc_lookup_expr_type(self, type_checker_memo_key(self, e, context)) != nullptr;
}

// Lets a caller that already knows a type spare the checker the work. The type is taken as given,
// and nothing is recorded while memoizing is disabled.
void TypeChecker_note_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context, SymbType_ptr type) {
  tc_set_expression_type(self, type_checker_memo_key(self, e, context), type);
}

bool TypeChecker_is_specification_wellformed(TypeChecker_ptr self, node_ptr spec) {
  self->memoizing_counter = 0;
  // Specifications and defines come here as statement nodes, so a define reached a second time is
  // answered from the memo instead of being checked again.
  SymbType_ptr memo = tc_lookup_expr_type(self, spec);
  if (memo != nullptr) return !SymbType_is_error(memo);
  if (SymbType_is_error(type_checker_check_timed_expression(self, spec, Nil, true))) {
    type_checker_forget_memo(self);
    return false;
  }
  return true;
}

bool TypeChecker_check_property(TypeChecker_ptr self, Prop_ptr prop) {
  // The property's expression is wrapped in the statement kind of its logic, because the checkers
  // choose their rules by that node. A property of another type is a fault of the caller.
  int kind = 0;
  switch (Prop_get_type(prop)) {
    case Prop_Ctl:
      kind = SPEC;
      break;
    case Prop_Ltl:
      kind = LTLSPEC;
      break;
    case Prop_Psl:
      kind = PSLSPEC;
      break;
    case Prop_Invar:
      kind = INVARSPEC;
      break;
    case Prop_Compute:
      kind = COMPUTE;
      break;
    default:
      tc_unreachable();
  }
  node_ptr expr = Prop_get_expr(prop);
  // Reports name the line the property was read at.
  if (expr != Nil) marvo_yylineno = node_get_lineno(expr);
  MarvoEnv_ptr env = env_of(self);
  node_ptr spec = NodeMgr_find_node(node_env_node_mgr(env), kind, expr, Nil);
  if (!TypeChecker_is_specification_wellformed(self, spec)) return false;
  OptsHandler_ptr opts = opts_of(env);
  if (opts != nullptr && opt_verbose_level_gt(opts, 3)) log_line(env, "Successful type-checking of a property\n");
  return true;
}

bool type_checker_check_constraint_list(TypeChecker_ptr self, int kind, node_ptr list, bool left_untimed,
                                        bool right_untimed) {
  // An empty list holds nothing that could fail, which also ends the recursion on both sides.
  if (list == Nil) return true;
  bool ok = true;
  // The top node is split without looking at its kind, so a single constraint must arrive inside a
  // list cell. With AND(AND(a, b), c) the left side is a separator and recurses to check a and b,
  // while c is checked directly.
  node_ptr left = car(list);
  if (left != Nil && !is_separator(kind, left)) {
    ok = check_one_constraint(self, kind, list, left, left_untimed);
  } else {
    ok = type_checker_check_constraint_list(self, kind, left, left_untimed, right_untimed);
  }
  node_ptr right = cdr(list);
  if (right != Nil && !is_separator(kind, right)) {
    // The check stands before && ok on purpose: with the operands swapped, a failure on the left
    // would skip the right side and its errors would not be reported.
    ok = check_one_constraint(self, kind, list, right, right_untimed) && ok;
  } else {
    ok = type_checker_check_constraint_list(self, kind, right, left_untimed, right_untimed) && ok;
  }
  return ok;
}

bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans, node_ptr invar, node_ptr assign,
                                   node_ptr urgent, node_ptr justice, node_ptr compassion) {
  bool ok = type_checker_check_constraint_list(self, INIT, init, true, true);
  ok = type_checker_check_constraint_list(self, TRANS, trans, true, true) && ok;
  ok = type_checker_check_constraint_list(self, INVAR, invar, true, true) && ok;
  ok = type_checker_check_constraint_list(self, ASSIGN, assign, true, true) && ok;
  // Only urgent constraints are passed as not untimed, so only they are searched for clocks. As in
  // the lists themselves, each section is checked even after an earlier one has failed.
  ok = type_checker_check_constraint_list(self, URGENT, urgent, false, false) && ok;
  ok = type_checker_check_constraint_list(self, JUSTICE, justice, true, true) && ok;
  ok = type_checker_check_constraint_list(self, COMPASSION, compassion, true, true) && ok;
  if (ok && tc_verbose_level(env_of(self)) > 3) {
    log_line(env_of(self), "Successful type-checking of the module constraints\n");
  }
  return ok;
}

bool TypeChecker_is_type_wellformed(TypeChecker_ptr self, SymbType_ptr type, node_ptr name) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  switch (SymbType_get_tag(type)) {
    case TAG_BOOLEAN:
    case TAG_INTEGER:
    case TAG_REAL:
    case TAG_CONTINUOUS:
    case TAG_CLOCK:
    case TAG_ARRAY:
    case TAG_INTARRAY:
      return true;
    case TAG_ENUM: {
      if (SymbType_is_range(type)) return true;  // distinct values by construction
      node_ptr values = SymbType_get_enum_type_values(type);
      // The list exists for counting only and is destroyed on every way out, which is why an error
      // breaks from the loop instead of returning.
      NodeList_ptr list = NodeList_create_from_list(values);
      bool ok = true;
      for (node_ptr l = values; l != Nil; l = cdr(l)) {
        // Values are compared as node pointers. For {a, b, a} the first a already counts 2, is
        // reported and, if that is an error, ends the loop.
        if (NodeList_count_elem(list, car(l)) < 2) continue;
        // The handler prints the left child as the variable's name and takes the line from the
        // node, so the report is a pair of name and values. It is a fresh node that nobody else
        // shares and can be freed right after.
        node_ptr report = NodeMgr_new_lined_node(nodes, CONS, name, values, node_get_lineno(values));
        const bool is_error = type_checker_viol_handler(self, TYPE_VIOL_DUPLICATE_ENUM_VALUE, report);
        NodeMgr_free_node(nodes, report);
        if (is_error) {
          ok = false;
          break;
        }
      }
      NodeList_destroy(list);
      return ok;
    }
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
    case TAG_WORDARRAY: {
      const bool array = SymbType_get_tag(type) == TAG_WORDARRAY;
      const int width = array ? SymbType_get_wordarray_awidth(type) : SymbType_get_word_width(type);
      if (1 <= width && width <= WordNumber_max_width()) return true;
      // Made with new_node and not find_node, so that freeing it below cannot take a number away
      // from another user.
      node_ptr number = NodeMgr_new_node(nodes, NUMBER, NODE_FROM_INT(width), Nil);
      node_ptr report =
          NodeMgr_new_lined_node(nodes, CONS, name, number, array ? 0 : SymbType_get_word_line_number(type));
      const bool is_error = type_checker_viol_handler(
          self, array ? TYPE_VIOL_DECLARED_ARRAY_WIDTH : TYPE_VIOL_DECLARED_WORD_WIDTH, report);
      NodeMgr_free_node(nodes, report);
      NodeMgr_free_node(nodes, number);
      return !is_error;
    }
    default:
      tc_unreachable();
  }
}

bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer) {
  SymbTable_ptr st = self->symbol_table;
  bool ok = true;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    // The call comes first in the conjunction so that each badly declared variable of the layer is
    // reported and not just the first.
    ok = TypeChecker_is_type_wellformed(self, SymbTable_get_var_type(st, name), name) && ok;
  }
  // Defines are looked at only when the variables are in order, since their bodies may use them
  // and would bring up errors that merely follow from a bad declaration.
  if (!ok) return false;
  NodeMgr_ptr nodes = node_env_node_mgr(env_of(self));
  for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE | STT_ARRAY_DEFINE); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    // A define is checked through a statement that holds only its name; the checker for that kind
    // has to fetch the body from the symbol table.
    node_ptr define = NodeMgr_find_node(nodes, DEFINE, name, Nil);
    ok = TypeChecker_is_specification_wellformed(self, define) && ok;
  }
  return ok;
}

bool TypeChecker_check_symb_table(TypeChecker_ptr self) {
  NodeList_ptr layers = SymbTable_get_layers(self->symbol_table);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // Unlike the checks within a layer, this stops at the first layer that fails, so errors in
    // later layers show up only once it is mended.
    if (!TypeChecker_check_layer(self, (SymbLayer_ptr)NodeList_get_elem_at(layers, it))) {
      return false;
    }
  }
  return true;
}

node_ptr TypeChecker_find_type_in_expr(TypeChecker_ptr self, node_ptr expr, node_ptr context, SymbType_ptr type) {
  // The first search walker that accepts the expression answers. Nil means that no part of the
  // type was found, whereas an expression no walker accepts is fatal.
  for (NodeWalker_ptr w : master_node_walker_walkers(self->walkers_type_in_expr)) {
    if (NodeWalker_can_handle(w, expr)) {
      return TypeInExprBase_find_type_in_expr(TYPE_IN_EXPR_BASE(w), expr, context, type);
    }
  }
  tc_unreachable();
}

// ---------------------------------------------------------------- reports

void type_checker_print_error_message(TypeChecker_ptr self, node_ptr expr, bool is_error) {
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Prints only the head of a message and leaves the line open: the caller adds the text and the
  // line break.
  StreamMgr_print_error(streams, is_error ? "\nTYPE ERROR " : "\nTYPE WARNING ");
  OptsHandler_ptr opts = opts_of(env);
  const char* file = opts != nullptr ? get_input_file(opts) : nullptr;
  if (file != nullptr) {
    StreamMgr_print_error(streams, "file %s", file);
  } else {
    StreamMgr_print_error(streams, "file stdin");
  }
  if (expr != Nil && node_get_lineno(expr) != 0) {
    StreamMgr_print_error(streams, ": line %d", node_get_lineno(expr));
  }
  StreamMgr_print_error(streams, " : ");
}

// The result says whether the violation counts as an error, and callers must go by it and not by
// whether something was printed. Callers also build expr in the shape its kind needs, because the
// left child is what gets printed.
bool type_checker_viol_handler(TypeChecker_ptr self, TypeViolationKind kind, node_ptr expr) {
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // A context wrapped around the expression is taken off first, otherwise the left child would be
  // the context.
  if (node_get_type(expr) == CONTEXT) expr = cdr(expr);
  switch (kind) {
    case TYPE_VIOL_DUPLICATE_ENUM_VALUE: {
      bool is_error = true;
      // Three outcomes: normally an error; with backward compatibility a warning that returns
      // false; and with warnings switched off as well, false without a word.
      if (tc_opt_backward_compatibility(env)) {
        if (!tc_opt_warning_on(env)) return false;
        is_error = false;
      }
      type_checker_print_error_message(self, expr, is_error);
      StreamMgr_print_error(streams, "duplicate constants in the enum type of variable '");
      tc_print_expr(env, car(expr));
      StreamMgr_print_error(streams, "'\n");
      return is_error;
    }
    case TYPE_VIOL_DECLARED_WORD_WIDTH:
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "in the declaration of '");
      tc_print_expr(env, car(expr));
      StreamMgr_print_error(streams, "' the Word width is not a positive number (from range [1..%d])\n",
                            WordNumber_max_width());
      return true;
    case TYPE_VIOL_DECLARED_ARRAY_WIDTH:
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "in the declaration of '");
      tc_print_expr(env, car(expr));
      StreamMgr_print_error(streams, "' either the address or the value width are not in range [1..%d]\n",
                            WordNumber_max_width());
      return true;
    case TYPE_VIOL_CLOCK_USE:
      type_checker_print_error_message(self, expr, true);
      StreamMgr_print_error(streams, "invalid usage of Clock type in '");
      tc_print_expr(env, car(expr));
      StreamMgr_print_error(streams, "'\n");
      return true;
    default:
      tc_unreachable();
  }
}

// ---------------------------------------------------------------- environment

bool tc_opt_backward_compatibility(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = opts_of(env);
  return opts != nullptr && opt_backward_comp(opts);
}

bool tc_opt_warning_on(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = opts_of(env);
  // The default differs from its neighbours: without an options handler warnings are on, while the
  // other two options are off.
  return opts == nullptr || opt_type_checking_warning_on(opts);
}

bool tc_opt_expand_wordarrays(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = opts_of(env);
  return opts != nullptr && opt_expand_wordarrays(opts);
}

int tc_verbose_level(MarvoEnv_ptr env) { return node_env_verbose_level(env); }

std::FILE* tc_error_file(MarvoEnv_ptr env) { return StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)); }

MasterPrinter_ptr tc_wff_printer(MarvoEnv_ptr env) { return MarvoEnv_get_wff_printer(env); }

void tc_print_expr(MarvoEnv_ptr env, node_ptr e) {
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), tc_wff_printer(env), "%N", e);
}
