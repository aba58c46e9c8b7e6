// The dependency walker of the PSL operators.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Collects the symbols a PSL expression depends on by uniting the sets of its operands, chosen by
// operator. An operand goes through the base's entry, which consults the cache and then either
// comes back to this walker or passes the node to the master for another one. A node's set is
// cached on the way out under the expression, context, filter and time settings, so a shared
// subformula is walked once per such key. The creation and init functions bind this rule to a
// walker object.
MarvoEnv_ptr dep_psl_env(const void* object) {
  return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object)));
}

// Expects the caller to have looked the key up already: it never reads the cache itself, only
// stores. The returned set belongs to the caller.
Set_t dependency_psl_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                      unsigned int filter, bool preserve, int time, hash_ptr cache) {
  // These two cases return before the store at the end, so they leave no cache entry.
  if (expr == Nil || filter == 0) return Set_MakeEmpty();
  MarvoEnv_ptr env = dep_psl_env(self);
  PslNode_ptr e = PslNode_convert_from_node_ptr(expr);
  const PslOp op = psl_node_get_op(e);
  auto deps = [&](PslNode_ptr n) {
    return dependency_base_throw_get_dependencies(self, st, n, context, filter, preserve, time, cache);
  };
  // Uniting releases the second set and yields the first, so neither operand's set is left to
  // release here.
  auto both = [&](PslNode_ptr a, PslNode_ptr b) { return formula_dependency_unite(deps(a), deps(b)); };
  auto three = [&](PslNode_ptr a, PslNode_ptr b, PslNode_ptr c) {
    return formula_dependency_unite(both(a, b), deps(c));
  };
  Set_t result = nullptr;
  switch (op) {
    case PSL_SERE_BRACES:
    case PSL_SERE_COMPOUND:
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S:
      result = deps(psl_node_get_left(e));
      break;
    case PSL_SERE_REPEAT:
      result = deps(psl_node_sere_repeated_get_expr(e));
      break;
    case PSL_REPLICATED:
      result = deps(psl_node_repl_prop_get_property(e));
      break;
    case PSL_SUFFIX_OVERLAP:
    case PSL_SUFFIX_DIAMOND:
    case PSL_SUFFIX_NEXT:
      result = both(psl_node_suffix_implication_get_premise(e), psl_node_suffix_implication_get_consequence(e));
      break;
    // The left operand is itself a pair: for ((p, q), r) the sets of p, q and r are united. A
    // missing pair gives Nil operands, which add nothing.
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U: {
      PslNode_ptr left = psl_node_get_left(e);
      result = three(left != Nil ? psl_node_get_left(left) : Nil, left != Nil ? psl_node_get_right(left) : Nil,
                     psl_node_get_right(e));
      break;
    }
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT:
    case PSL_NEXT_A_S:
    case PSL_NEXT_E_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXT_S:
    case PSL_NEXT:
    case PSL_X_S:
    case PSL_X:
      result = three(psl_node_extended_next_get_expr(e), psl_node_extended_next_get_when(e),
                     psl_node_extended_next_get_condition(e));
      break;
    case PSL_ITE:
      result = three(psl_node_get_ite_cond(e), psl_node_get_ite_then(e), psl_node_get_ite_else(e));
      break;
    // Here the pair sits on the right: (p, (q, r)).
    case PSL_SELECT: {
      PslNode_ptr right = psl_node_get_right(e);
      result = three(psl_node_get_left(e), right != Nil ? psl_node_get_left(right) : Nil,
                     right != Nil ? psl_node_get_right(right) : Nil);
      break;
    }
    case PSL_INFINITY:
    case PSL_RANGE:
      result = Set_MakeEmpty();
      break;
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
    case PSL_WORD_CONCAT:
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
    case PSL_ABORT:
    case PSL_W:
    case PSL_DOUBLE_BAR:
    case PSL_DOUBLE_AMPERSAND:
    case PSL_OR:
    case PSL_CARET:
    case PSL_TILDE:
    case PSL_DOUBLE_EQUAL:
      result = both(psl_node_get_left(e), psl_node_get_right(e));
      break;
    default:
      // The exit must not return, since the result is still null here and is read below.
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "\ndependency_psl_get_dependencies: Reached undefined connective (%d)\n", op);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  Tuple5_TAG key;
  formula_dependency_mk_hash_key(expr, context, filter, preserve, time, &key);
  // A lookup reads null as a miss, so an empty set is stored as a marker. The cache takes a share
  // of its own, leaving the result to the caller.
  formula_dependency_insert_hash(cache, &key, Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
  return result;
}

void dependency_psl_finalize(Object_ptr object, void*) {
  DependencyPsl_ptr self = reinterpret_cast<DependencyPsl_ptr>(object);
  dependency_psl_deinit(self);
  MMfree(self);
}

}  // namespace

DependencyPsl_ptr DependencyPsl_create(MarvoEnv_ptr env, const char* name) {
  DependencyPsl_ptr self = static_cast<DependencyPsl_ptr>(MMalloc(sizeof(DependencyPsl_TAG)));
  dependency_psl_init(self, env, name);
  return self;
}

void dependency_psl_init(DependencyPsl_ptr self, MarvoEnv_ptr env, const char* name) {
  // The kinds run from 1000 to 1061, and the final true makes the walker accept Nil, so absent
  // operands end in the empty set above.
  dependency_base_init(DEPENDENCY_BASE(self), env, name, 1000, 62, true);
  // Must follow the base initialisation, which installs its own finalizer and a get_dependencies
  // that only reports an error.
  OBJECT(self)->finalize = dependency_psl_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = dependency_psl_get_dependencies;
}

// Leaves the object's memory alone; the finalizer frees it afterwards.
void dependency_psl_deinit(DependencyPsl_ptr self) { dependency_base_deinit(DEPENDENCY_BASE(self)); }
