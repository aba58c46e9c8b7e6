// The dependency walker of the model language's expression kinds.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"

namespace {

// Finds the variables an expression depends on, by one rule per node kind. A query enters through
// dependency_core_get_dependencies, which has core_rule pick the rule and then stores the result
// in the cache under the query's own arguments. The rules ask for their operands' sets through a
// CoreCall, while names go to name_deps, which resolves them and relies on the master's definition
// rule. Context, filter and time travel down with the walk, and CONTEXT, NEXT and ATTIME change
// them on the way.
MarvoEnv_ptr dep_core_env(const void* object) {
  return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object)));
}

// The arguments of one query, so that a rule names only what it changes. core_rule fills it by
// position, so the order of the fields must match that list.
struct CoreCall {
  DependencyBase_ptr self;
  SymbTable_ptr st;
  node_ptr context;
  unsigned int filter;
  bool preserve;
  int time;
  hash_ptr cache;

  Set_t deps(node_ptr e) const { return deps_with(e, context, filter, time); }
  // deps(a) then deps(b) in one set; b is walked first, as it always was
  // (the walk order decides which of two faults is reported).
  Set_t both(node_ptr a, node_ptr b) const {
    // a is read after the walk of b: the load of its node overlaps that
    // walk.
    if (a != Nil) __builtin_prefetch(a);
    // The set of b is held here while a is walked. The union still takes a's set first, so the
    // order of the walk and the order of the operands in the union differ.
    PendingDependencies second(deps(b));
    Set_t first = deps(a);
    return formula_dependency_unite(first, second.take());
  }
  // Context, filter and time may differ for an operand; preserve and the cache stay those of the
  // whole query.
  Set_t deps_with(node_ptr e, node_ptr ctx, unsigned int f, int t) const {
    return dependency_base_throw_get_dependencies(self, st, e, ctx, f, preserve, t, cache);
  }
  FormulaDependency_ptr master() const { return FORMULA_DEPENDENCY(NODE_WALKER(self)->master); }
  // No context is passed on, so name must be resolved already.
  Set_t definition(node_ptr name, bool define_missed = false) const {
    return formula_dependency_get_definition_dependencies(master(), st, name, filter, preserve, time, cache,
                                                          define_missed);
  }
};

// The result of a name: whether it may be stored under the expression's
// key (not when the name is the expression itself and a DEFINE: the
// definition rule keeps that entry).
Set_t name_deps(const CoreCall& call, node_ptr expr, bool* store) {
  MarvoEnv_ptr env = dep_core_env(call.self);
  const int kind = node_get_type(expr);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(call.st, expr, call.context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (kind == ATOM) {
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
    // A parameter stands for the actual expression bound to it, so that expression is walked in
    // its place.
    if (ResolveSymbol_is_parameter(rs)) {
      return call.deps_with(SymbTable_get_flatten_actual_parameter(call.st, name), call.context, call.filter,
                            call.time);
    }
  }
  // An ARRAY that resolves to a defined symbol is a name like any other. Otherwise it is an
  // indexing, as in a[i], and depends on both the array and the index.
  if (kind == ARRAY && !ResolveSymbol_is_defined(rs)) {
    return call.both(car(expr), cdr(expr));
  }
  // The walk reaches this rule through a look-up of the expression's key
  // that missed; for a DEFINE named by itself with no context that key is
  // the definition's own.
  if (name == expr && call.context == Nil && SymbTable_is_symbol_define(call.st, name)) {
    *store = false;
    return call.definition(name, true);
  }
  return call.definition(name);
}

}  // namespace

// core_rule walks only car for these kinds, so a kind whose right operand can hold variables must
// not be listed. DependencyBits relies on the same list to give such a node its operand's bits
// unchanged.
bool dependency_core_reads_left_operand_only(int kind) {
  switch (kind) {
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
    case SMALLINIT:
    case BIT:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WRESIZE:
    case WSIZEOF:
    case CAST_TOINT:
    // Rounding reads its operand only.
    case FLOOR:
      return true;
    default:
      return false;
  }
}

// core_rule asks this second: a kind listed in both predicates would lose its right operand.
bool dependency_core_reads_both_operands(int kind) {
  switch (kind) {
    case EU:
    case AU:
    case MINU:
    case MAXU:
    case CONS:
    case EQDEF:
    case COLON:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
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
    // A function application reads the function and its arguments.
    case NFUNCTION:
      return true;
    default:
      return false;
  }
}

namespace {

// The rule of the node's kind; *store whether its result may be kept under
// the node's key.
Set_t core_rule(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context, unsigned int filter,
                bool preserve, int time, hash_ptr cache, bool* store) {
  MarvoEnv_ptr env = dep_core_env(self);
  const int kind = node_get_type(expr);
  CoreCall call{self, st, context, filter, preserve, time, cache};
  Set_t result = nullptr;
  // These returns leave *store untouched, as do all rules but that of names, so the caller must
  // set it to true beforehand.
  if (dependency_core_reads_left_operand_only(kind)) return call.deps(car(expr));
  if (dependency_core_reads_both_operands(kind)) return call.both(car(expr), cdr(expr));
  switch (kind) {
    case ATTIME:
      result = call.deps_with(car(expr), context, filter, ExprMgr_attime_get_time(MarvoEnv_get_expr_mgr(env), expr));
      break;
    case NEXT: {
      unsigned int f = filter;
      // A query for next variables becomes one for current variables under the operator. Without
      // that flag the current one is dropped: a filter of DEPENDENCY_FILTER_CURRENT alone becomes
      // 0, for which dependency_core_get_dependencies returns the empty set.
      if (f & DEPENDENCY_FILTER_NEXT) {
        f = (f & ~3u) | DEPENDENCY_FILTER_CURRENT;
      } else if (f & DEPENDENCY_FILTER_CURRENT) {
        f &= ~static_cast<unsigned int>(DEPENDENCY_FILTER_CURRENT);
      }
      result = call.deps_with(car(expr), context, f, -1);
      break;
    }
    case CONST_ARRAY:
      result = call.deps(cdr(expr));
      break;
    // The operands are passed swapped, so car is walked first here, unlike in the binary kinds
    // above.
    case WAREAD:
    case CAST_TO_UNSIGNED_WORD:
      result = call.both(cdr(expr), car(expr));
      break;
    // car holds the condition and its value, cdr what follows. For "c1 : a; c2 : b" the walk takes
    // c1, then a, then the remaining CASE, which adds c2 and b.
    case CASE:
    case IFTHENELSE: {
      node_ptr branch = car(expr);
      PendingDependencies pending(call.deps(car(branch)));
      pending.unite(call.deps(cdr(branch)));
      pending.unite(call.deps(cdr(expr)));
      result = pending.take();
      break;
    }
    case BIT_SELECTION:
    case WAWRITE: {
      PendingDependencies pending(call.deps(car(expr)));
      node_ptr rest = cdr(expr);
      // With no cdr, the first operand's set is the whole result.
      if (rest != Nil) {
        pending.unite(call.deps(car(rest)));
        pending.unite(call.deps(cdr(rest)));
      }
      result = pending.take();
      break;
    }
    case ARRAY_DEF:
    case COUNT: {
      PendingDependencies pending;
      // The elements are a list under car, united in list order; an empty list gives what a fresh
      // PendingDependencies holds.
      for (node_ptr l = car(expr); l != Nil; l = cdr(l)) pending.unite(call.deps(car(l)));
      result = pending.take();
      break;
    }
    // The node's own context replaces the query's for everything below it.
    case CONTEXT:
      result = call.deps_with(cdr(expr), car(expr), filter, time);
      break;
    case FAILURE:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case UWCONST:
    case SWCONST:
      result = Set_MakeEmpty();
      break;
    // The only kinds whose rule may clear *store.
    case ATOM:
    case DOT:
    case ARRAY:
      result = name_deps(call, expr, store);
      break;
    // A kind of the core's range needs a place in one of the two predicates or in this switch, or
    // it ends here.
    default:
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "\ndependency_core_get_dependencies: Reached undefined connective (%d)\n", kind);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  return result;
}

}  // namespace

Set_t dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                       unsigned int filter, bool preserve, int time, hash_ptr cache) {
  // Must come before core_rule, which reads the node's type. Nothing is stored for these queries.
  if (expr == Nil || filter == 0) return Set_MakeEmpty();
  bool store = true;
  Set_t result = core_rule(self, st, expr, context, filter, preserve, time, cache, &store);
  // The key is built from the arguments as received, not as a rule changed them for an operand. An
  // empty result goes in as a marker, which readers such as DependencyBits_add tell apart from the
  // null of a look-up; the caller still gets the set itself.
  if (store) {
    Tuple5_TAG key;
    formula_dependency_mk_hash_key(expr, context, filter, preserve, time, &key);
    formula_dependency_store(FORMULA_DEPENDENCY(NODE_WALKER(self)->master), cache, &key,
                             Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
  }
  return result;
}

// Applies the same rules to a body but drops the store flag, so no entry is made here under the
// body's key. Its operands are still walked with the cache.
Set_t dependency_core_body_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr body, node_ptr context,
                                        unsigned int filter, bool preserve, int time, hash_ptr cache) {
  TELD_ASSERT(body != Nil && filter != 0);
  bool store = true;
  return core_rule(self, st, body, context, filter, preserve, time, cache, &store);
}

namespace {

// Deinit comes first, since it still works on the memory that MMfree then returns.
void dependency_core_finalize(Object_ptr object, void*) {
  DependencyCore_ptr self = reinterpret_cast<DependencyCore_ptr>(object);
  dependency_core_deinit(self);
  MMfree(self);
}

}  // namespace

DependencyCore_ptr DependencyCore_create(MarvoEnv_ptr env, const char* name) {
  DependencyCore_ptr self = static_cast<DependencyCore_ptr>(MMalloc(sizeof(DependencyCore_TAG)));
  dependency_core_init(self, env, name);
  return self;
}

void dependency_core_init(DependencyCore_ptr self, MarvoEnv_ptr env, const char* name) {
  // The range includes both ends, hence the + 1 in the count.
  dependency_base_init(DEPENDENCY_BASE(self), env, name, NODE_CORE_KIND_FIRST,
                       NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = dependency_core_finalize;
  // DependencyBits compares this pointer to recognise the plain core; a walker with another
  // function here is not followed by its walk.
  DEPENDENCY_BASE(self)->get_dependencies = dependency_core_get_dependencies;
}

// Leaves the object's memory alone; the finalizer frees it.
void dependency_core_deinit(DependencyCore_ptr self) { dependency_base_deinit(DEPENDENCY_BASE(self)); }
