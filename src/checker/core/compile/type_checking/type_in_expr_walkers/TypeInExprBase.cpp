// The type-in-expression walker base and the core walker, which searches
// the model language's expressions and remembers every answer, negative
// ones included, per wanted type.
#include "bdd/util.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

// Finds the outermost, leftmost sub-expression whose type equals a wanted one. A search enters
// through the walker's find slot; the core version asks its memo, compares the node's own type,
// then searches the children and stores the answer. Children in the walker's range go back through
// the same slot, the others through the type checker. The memo serves one wanted type at a time,
// and a marker node stands in it for a search that found nothing. Derived walkers build on the
// init, deinit, copy and memo functions, and must replace the base's find and copy slots, which
// stop the program when called.
#define BASE_SOURCE "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase"

namespace {

typedef TypeInExprCore_TAG* TypeInExprCore_ptr;
// The cast works because the base record is the first member of TypeInExprCore_TAG, so both
// pointers hold the same address.
#define TYPE_IN_EXPR_CORE(x) (reinterpret_cast<TypeInExprCore_ptr>(x))

void type_in_expr_base_finalize(Object_ptr object, void*) {
  TypeInExprBase_ptr self = TYPE_IN_EXPR_BASE(object);
  type_in_expr_base_deinit(self);
  MMfree(self);
}

Object_ptr type_in_expr_base_copy(const Object_ptr) { fatal_unreachable_code(BASE_SOURCE, __LINE__, __func__); }

node_ptr type_in_expr_base_find(TypeInExprBase_ptr, node_ptr, node_ptr, SymbType_ptr) {
  fatal_unreachable_code(BASE_SOURCE, __LINE__, __func__);
}

// Filling the slot with an empty function lets TypeInExprBase_forget call it without a null test.
void type_in_expr_base_forget_nothing(TypeInExprBase_ptr) {}

void type_in_expr_core_finalize(Object_ptr object, void*) {
  TypeInExprBase_ptr self = TYPE_IN_EXPR_BASE(object);
  type_in_expr_core_deinit(self);
  MMfree(self);
}

NodeMgr_ptr nodes_of(TypeInExprBase_ptr self) { return node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self))); }

}  // namespace

// Builds a second core walker with its own memo table and its own marker; the wanted type is
// shared by pointer.
Object_ptr type_in_expr_core_copy(const Object_ptr object) {
  TypeInExprCore_ptr self = TYPE_IN_EXPR_CORE(object);
  TypeInExprCore_ptr copy = (TypeInExprCore_ptr)MMalloc(sizeof(TypeInExprCore_TAG));
  type_in_expr_base_copy_aux(TYPE_IN_EXPR_BASE(self), TYPE_IN_EXPR_BASE(copy));
  copy->memo = copy_assoc(self->memo);
  copy->memo_type = self->memo_type;
  // The new marker repeats the fields of the old one. Negative entries taken over from the
  // original memo may still point to the original's marker, and type_in_expr_core_is_marker knows
  // them by those fields.
  copy->not_found = NodeMgr_new_lined_node(nodes_of(TYPE_IN_EXPR_BASE(self)), CONS, car(self->not_found),
                                           cdr(self->not_found), node_get_lineno(self->not_found));
  return OBJECT(copy);
}

namespace {

void type_in_expr_core_forget(TypeInExprBase_ptr base) {
  TypeInExprCore_ptr self = TYPE_IN_EXPR_CORE(base);
  clear_assoc(self->memo);
  // With no type remembered, the next lookup skips the comparison with an earlier type and simply
  // takes over the one it is given.
  self->memo_type = nullptr;
}

// A child is searched by this walker when it is in its range, by the type
// checker's walkers otherwise.
node_ptr search_child(TypeInExprBase_ptr self, node_ptr child, node_ptr context, SymbType_ptr wanted) {
  // Calling through the find slot, not type_in_expr_core_find directly, lets a walker that extends
  // this one see the children too.
  if (NodeWalker_can_handle(NODE_WALKER(self), child)) {
    return self->find(self, child, context, wanted);
  }
  return TypeChecker_find_type_in_expr(self->checker, child, context, wanted);
}

// The type of an identifier as the core rules give it, without entering
// define bodies' sub-expressions.
SymbType_ptr identifier_type(TypeInExprBase_ptr self, node_ptr e, node_ptr context) {
  TypeChecker_ptr tc = self->checker;
  SymbType_ptr memo = tc_lookup_expr_type(tc, e);
  if (memo != nullptr) return memo;
  SymbTable_ptr st = TypeChecker_get_symb_table(tc);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // An undefined or ambiguous name matches no type: the typing of the
  // expression reports it, where stopping the process told the user nothing.
  if (ResolveSymbol_is_error(rs)) return SymbTablePkg_error_type(EnvObject_get_environment(ENV_OBJECT(self)));
  if (ResolveSymbol_is_constant(rs)) return type_checker_check_expression(tc, e, context);
  if (ResolveSymbol_is_parameter(rs)) {
    // The actual parameter is typed in the context of the use, whereas the define bodies below are
    // typed in the context stored with the define, where their names belong.
    return type_checker_check_expression(tc, SymbTable_get_flatten_actual_parameter(st, name), context);
  }
  if (ResolveSymbol_is_define(rs)) {
    return type_checker_check_expression(tc, SymbTable_get_define_body(st, name),
                                         SymbTable_get_define_context(st, name));
  }
  if (ResolveSymbol_is_array_def(rs)) {
    return type_checker_check_expression(tc, SymbTable_get_array_define_body(st, name),
                                         SymbTable_get_array_define_context(st, name));
  }
  if (ResolveSymbol_is_array(rs)) {
    return SymbType_make_memory_shared(SymbTable_get_variable_array_type(st, name));
  }
  if (ResolveSymbol_is_function(rs)) return SymbTable_get_function_type(st, name);
  return SymbType_make_memory_shared(SymbTable_get_var_type(st, name));
}

}  // namespace

// Returns the first match in the order node, car, cdr, or Nil when there is none. Nil input is
// answered before the memo is touched, so it never gets an entry.
node_ptr type_in_expr_core_find(TypeInExprBase_ptr base, node_ptr e, node_ptr context, SymbType_ptr wanted) {
  TypeChecker_ptr tc = base->checker;
  if (e == Nil) return Nil;
  node_ptr key = type_checker_memo_key(tc, e, context);
  node_ptr known = Nil;
  if (type_in_expr_core_memo_lookup(base, key, wanted, &known)) return known;

  // This types the whole node, so the search can trigger type checking and the reports that come
  // with it.
  auto matches = [&](node_ptr n) { return SymbType_equals(wanted, type_checker_check_expression(tc, n, context)); };
  node_ptr found = Nil;
  switch (node_get_type(e)) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT_SELECTION:
    case UWCONST:
    case SWCONST:
    case COUNT:
    case ITYPE:
      // These kinds match as a whole or not at all. Some, such as BIT_SELECTION or TWODOTS, may
      // have parts, but those are not searched.
      if (matches(e)) found = e;
      break;
    case EU:
    case AU:
    case CASE:
    case IFTHENELSE:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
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
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      // The node is tested before its children, so the largest match wins. If an AND has the
      // wanted type, the AND itself is returned even when both operands have that type as well;
      // the cdr side is tried only after the whole car side has failed.
      if (matches(e)) {
        found = e;
      } else {
        found = search_child(base, car(e), context, wanted);
        if (found == Nil) found = search_child(base, cdr(e), context, wanted);
      }
      break;
    case COLON:
      // The COLON node is never typed or returned itself; only its two halves are searched.
      found = search_child(base, car(e), context, wanted);
      if (found == Nil) found = search_child(base, cdr(e), context, wanted);
      break;
    case EBU:
    case ABU:
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case BOUNDED_S:
    case BOUNDED_U:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case UMINUS:
    case NEXT:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case TYPEOF:
      // Only car is searched here, so a match inside cdr is not found for these kinds.
      found = matches(e) ? e : search_child(base, car(e), context, wanted);
      break;
    case ATOM:
    case DOT:
      // The answer is the identifier itself. When a define's body has the wanted type, the name is
      // returned and not a node of the body.
      if (SymbType_equals(wanted, identifier_type(base, e, context))) found = e;
      break;
    default:
      // A walker that extends this one has to handle its own kinds before falling back on this
      // function, since a kind not listed above stops the program.
      fatal_unreachable_code(BASE_SOURCE, __LINE__, __func__);
  }
  // Leaves and operators are visited once per wanted type: negative
  // answers are remembered through the marker.
  type_in_expr_core_memo_store(base, key, found);
  return found;
}

// Must run before a store, because it is the step that ties the memo to the wanted type. Say a
// search for T1 under key k found nothing: asking again for T1 gives true with *found Nil, while
// asking for T2 empties the memo and gives false, leaving *found untouched.
bool type_in_expr_core_memo_lookup(TypeInExprBase_ptr base, node_ptr key, SymbType_ptr wanted, node_ptr* found) {
  TypeInExprCore_ptr self = TYPE_IN_EXPR_CORE(base);
  if (self->memo_type != nullptr && !SymbType_equals(self->memo_type, wanted)) clear_assoc(self->memo);
  // The caller's pointer is kept, not a copy, and the next lookup compares through it. The type
  // must therefore stay alive until another lookup replaces it or forget clears it.
  self->memo_type = wanted;
  node_ptr known = static_cast<node_ptr>(find_assoc(self->memo, key));
  // Nil from the table means the key is absent, so a negative answer cannot be stored as Nil and
  // needs the marker.
  if (known == Nil) return false;
  *found = type_in_expr_core_is_marker(base, known) ? Nil : known;
  return true;
}

// Does not check the wanted type: the entry counts for whichever type the last lookup set.
void type_in_expr_core_memo_store(TypeInExprBase_ptr base, node_ptr key, node_ptr found) {
  TypeInExprCore_ptr self = TYPE_IN_EXPR_CORE(base);
  insert_assoc(self->memo, key, found != Nil ? found : self->not_found);
}

namespace {}  // namespace

// ---------------------------------------------------------------- base

void type_in_expr_base_init(TypeInExprBase_ptr self, TypeChecker_ptr checker, const char* name, int first_kind,
                            size_t count, bool handles_null) {
  node_walker_init(NODE_WALKER(self), EnvObject_get_environment(ENV_OBJECT(checker)), name, first_kind, count,
                   handles_null);
  self->checker = checker;
  OBJECT(self)->finalize = type_in_expr_base_finalize;
  OBJECT(self)->copy = type_in_expr_base_copy;
  self->find = type_in_expr_base_find;
  self->forget = type_in_expr_base_forget_nothing;
}

void type_in_expr_base_deinit(TypeInExprBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

// Copies only the base fields. Both walkers then refer to the same checker, and a derived copy
// function has to fill its own fields afterwards.
void type_in_expr_base_copy_aux(const TypeInExprBase_ptr self, TypeInExprBase_ptr copy) {
  node_walker_copy_aux(NODE_WALKER(self), NODE_WALKER(copy));
  copy->checker = self->checker;
  copy->find = self->find;
  copy->forget = self->forget;
}

TypeChecker_ptr type_in_expr_base_get_type_checker(TypeInExprBase_ptr self) { return self->checker; }

node_ptr TypeInExprBase_find_type_in_expr(TypeInExprBase_ptr self, node_ptr expression, node_ptr context,
                                          SymbType_ptr type) {
  return self->find(self, expression, context, type);
}

void TypeInExprBase_forget(TypeInExprBase_ptr self) { self->forget(self); }

void TypeInExprBase_destroy(TypeInExprBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---------------------------------------------------------------- core

TypeInExprBase_ptr TypeInExprCore_create(TypeChecker_ptr checker) {
  TypeInExprBase_ptr self = (TypeInExprBase_ptr)MMalloc(sizeof(TypeInExprCore_TAG));
  type_in_expr_core_init(self, checker, "Type In Expr Core", 100, 168, true);
  return self;
}

// The record behind self must have room for a whole TypeInExprCore_TAG, because the memo fields
// are written here; walkers that extend the core allocate their larger record and call this first.
void type_in_expr_core_init(TypeInExprBase_ptr self, TypeChecker_ptr checker, const char* name, int first_kind,
                            size_t count, bool handles_null) {
  type_in_expr_base_init(self, checker, name, first_kind, count, handles_null);
  TypeInExprCore_ptr core = TYPE_IN_EXPR_CORE(self);
  core->memo = new_assoc();
  core->memo_type = nullptr;
  // The marker belongs to this walker and is freed in its deinit. Nil on both sides and line -1
  // set it apart from nodes that a search would return.
  core->not_found = NodeMgr_new_lined_node(nodes_of(self), CONS, Nil, Nil, -1);
  OBJECT(self)->finalize = type_in_expr_core_finalize;
  OBJECT(self)->copy = type_in_expr_core_copy;
  self->find = type_in_expr_core_find;
  self->forget = type_in_expr_core_forget;
}

void type_in_expr_core_deinit(TypeInExprBase_ptr self) {
  TypeInExprCore_ptr core = TYPE_IN_EXPR_CORE(self);
  free_assoc(core->memo);
  // The node manager is reached through the walker's environment, so the marker has to be freed
  // before the base part is torn down.
  NodeMgr_free_node(nodes_of(self), core->not_found);
  type_in_expr_base_deinit(self);
}

void TypeInExprCore_destroy(TypeInExprBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

bool type_in_expr_core_is_marker(TypeInExprBase_ptr self, node_ptr node) {
  node_ptr marker = TYPE_IN_EXPR_CORE(self)->not_found;
  if (node == marker) return true;
  return node != Nil && node_get_type(node) == node_get_type(marker) && car(node) == car(marker) &&
         cdr(node) == cdr(marker) && node_get_lineno(node) == node_get_lineno(marker);
}
