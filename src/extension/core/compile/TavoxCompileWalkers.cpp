// The extended language's dependency finder, flattener and predicate
// normaliser and extractor, and the compile package that installs them
// with the type-checking walkers.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/pne/PredicateExtractor_private.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/compile/TavoxCompile.h"

namespace {

// Computes dependencies, flattens, normalises and extracts predicates for expressions that use the
// extended language's operators. Each operation treats the few kinds it knows, sends their
// operands back through a throw call so that the fitting walker takes them, and hands the
// remaining kinds to the core operation. Apart from the flattener, the operations record what they
// have done in tables that the caller passes in. The package functions put these walkers in the
// core's place: the dependency finder and the flattener as live walkers in a master, the predicate
// ones as factories in a list.
constexpr size_t kTavoxKinds = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;

MarvoEnv_ptr tavox_env(const void* walker) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(walker))); }

// Relies on the numbering of the kinds. Whatever lies between the two ends counts as timed, and
// the normaliser and the extractor treat it, +oo apart, as an operator with operands in car and
// cdr. A new kind placed in between has to fit that.
bool tavox_timed(int kind) { return kind >= AT_NEXT && kind <= PLUS_INFINITY; }

// Sets the global line number for one scope and puts the old one back when the scope ends,
// whichever return is taken. Nested calls each restore their caller's value, so the guard must be
// a named local, not a temporary.
struct TavoxLine {
  int saved;
  explicit TavoxLine(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~TavoxLine() { marvo_yylineno = saved; }
};

// ---------------------------------------------------------------- dependencies

}  // namespace

Set_t tavox_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e, node_ptr ctx,
                                             unsigned int filter, bool preserve, int time, hash_ptr cache) {
  // A filter of 0 asks for no kind of symbol, so the answer is empty without a walk or a cache
  // entry.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  // Operands go through the dispatcher, not straight back to this function, with the same filter,
  // time and cache as the whole expression.
  auto deps = [&](node_ptr x) {
    return dependency_base_throw_get_dependencies(self, st, x, ctx, filter, preserve, time, cache);
  };
  Set_t result = nullptr;
  switch (node_get_type(e)) {
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case PLUS_INFINITY:
      result = Set_MakeEmpty();
      break;
    case NFUNCTION:
    case AT_NEXT:
    case AT_LAST: {
      // The first set is held by the PendingDependencies while the second operand is computed;
      // take() then hands over the union. For a function call car(e) is the name and cdr(e) the
      // argument list, so the function symbol counts as well as its arguments.
      PendingDependencies first(deps(car(e)));
      first.unite(deps(cdr(e)));
      result = first.take();
      break;
    }
    case FLOOR:
      result = deps(car(e));
      break;
    default:
      // Leaves before the insertion below, which covers only results computed in this function.
      return dependency_core_get_dependencies(self, st, e, ctx, filter, preserve, time, cache);
  }
  Tuple5_TAG key;
  // Everything the result depends on besides the symbol table is in the key. The same expression
  // asked for with another filter or time gets an entry of its own.
  formula_dependency_mk_hash_key(e, ctx, filter, preserve, time, &key);
  // An empty result is stored as a marker, so that it can be told from an entry that is absent.
  formula_dependency_insert_hash(cache, &key, Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
  return result;
}

namespace {

// Deinitialises the core part first, since it still needs the object's memory.
void tavox_dependency_finalize(Object_ptr object, void*) {
  dependency_core_deinit(reinterpret_cast<DependencyCore_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- flattener

}  // namespace

node_ptr tavox_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr ctx,
                                 MasterCompileFlattener_def_mode mode) {
  if (e == Nil) return Nil;
  // New nodes carry the line of the node they come from.
  TavoxLine line(node_get_lineno(e));
  NodeMgr_ptr nodes = node_env_node_mgr(tavox_env(self));
  switch (node_get_type(e)) {
    case AT_NEXT:
    case AT_LAST: {
      // Kept in a variable so that the left operand is flattened first; C++ does not fix the order
      // in which two arguments of one call are evaluated.
      node_ptr left = flattener_base_throw_flatten(self, st, cache, car(e), ctx, mode);
      return NodeMgr_find_node(nodes, node_get_type(e), left,
                               flattener_base_throw_flatten(self, st, cache, cdr(e), ctx, mode));
    }
    case PLUS_INFINITY:
      // Nothing to flatten in +oo; the lookup gives the node manager's node with the same
      // children.
      return NodeMgr_find_node(nodes, PLUS_INFINITY, car(e), cdr(e));
    default:
      // Function calls and floor take this way too: only the at-operators and +oo need handling of
      // their own.
      return flattener_core_flatten(self, st, cache, e, ctx, mode);
  }
}

namespace {

void tavox_flattener_finalize(Object_ptr object, void*) {
  flattener_core_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- predicate normaliser

}  // namespace

node_ptr tavox_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                   node_ptr e, node_ptr ctx, bool expand) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (!tavox_timed(kind)) return predicate_normaliser_core_normalise_expr(self, s, e, ctx, expand);
  MarvoEnv_ptr env = tavox_env(self);
  // Unlike in the flattener, nodes built here get -1 instead of the line of e.
  TavoxLine line(-1);
  // The two modes never share an entry.
  node_ptr key = NodeMgr_find_node(node_env_node_mgr(env), expand ? EU : CONTEXT, ctx, e);
  node_ptr hit = static_cast<node_ptr>(find_assoc(s->cache, key));
  if (hit != Nil) return hit;
  node_ptr result = Nil;
  if (kind == PLUS_INFINITY) {
    // Built through the expression manager, as are the operators below, so this result comes from
    // the same source as other normalised expressions.
    result = ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), s->st, PLUS_INFINITY, Nil, Nil);
  } else {
    // Both operands are normalised in the same context and mode as the whole, and the operator is
    // then rebuilt over the results.
    node_ptr left = predicate_normaliser_base_throw_normalise_expr(self, s, car(e), ctx, expand);
    node_ptr right = predicate_normaliser_base_throw_normalise_expr(self, s, cdr(e), ctx, expand);
    result = ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), s->st, kind, left, right);
  }
  insert_assoc(s->cache, key, result);
  return result;
}

node_ptr tavox_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                            PredicateNormaliserSupport_ptr s, node_ptr spec) {
  TavoxLine line(-1);
  // A specification starts at the top level, hence the Nil context, and is normalised with expand
  // set. Core kinds at the root are fine: the function called passes them on to the core.
  node_ptr result = tavox_predicate_normaliser_normalise_expr(self, s, spec, Nil, true);
  // The normalised expression may hold nodes the type checker has not met. Checking it wrapped in
  // a SPEC node makes it work out their types; the verdict itself is not used.
  NodeMgr_ptr nodes = node_env_node_mgr(tavox_env(self));
  (void)TypeChecker_is_specification_wellformed(s->checker, NodeMgr_find_node(nodes, SPEC, result, Nil));
  return result;
}

void tavox_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                    Set_t* set_ptr, node_ptr e) {
  // The marks table serves as a visited set: a sub-expression shared by several parents adds its
  // predicates once.
  if (e == Nil || find_assoc(s->marks, e) != nullptr) return;
  switch (node_get_type(e)) {
    case AT_NEXT:
    case AT_LAST:
      // An at-operator is no predicate itself; whatever its two operands contribute is gathered in
      // the same set.
      predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, car(e));
      predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, cdr(e));
      break;
    case PLUS_INFINITY:
      // The open end of a temporal bound: a constant, no predicate.
      break;
    default:
      predicate_normaliser_core_get_predicates_only(self, s, set_ptr, e);
      return;
  }
  // Only the presence of the entry counts. The value is 1 because a null one would look like a
  // missing mark in the test at the top.
  insert_assoc(s->marks, e, reinterpret_cast<void*>(1));
}

namespace {

void tavox_predicate_normaliser_finalize(Object_ptr object, void*) {
  predicate_normaliser_base_deinit(reinterpret_cast<PredicateNormaliserBase_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- predicate extractor

bool tavox_is_special(Set_t s) {
  // These four are markers, not sets with members, and are recognised by comparing handles. Test
  // for them before copying or extending a set.
  return s == EXTRACT_TRUE || s == EXTRACT_FALSE || s == EXTRACT_ANY || s == EXTRACT_GAVE_UP;
}

}  // namespace

Set_t tavox_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr s,
                                              node_ptr e, node_ptr ctx) {
  if (e == Nil) return Set_MakeEmpty();
  const int kind = node_get_type(e);
  if (!tavox_timed(kind)) return predicate_extractor_core_compute_preds(self, s, e, ctx);
  MarvoEnv_ptr env = tavox_env(self);
  TavoxLine line(-1);
  node_ptr key = NodeMgr_find_node(node_env_node_mgr(env), CONTEXT, ctx, e);
  Set_t hit = static_cast<Set_t>(find_assoc(s->expr2preds, key));
  // Null means not computed yet; markers are stored like sets and are returned here too.
  if (hit != nullptr) return hit;
  Set_t result = nullptr;
  if (kind == PLUS_INFINITY) {
    // The constant is its own single possible value.
    result = Set_MakeSingleton(ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), s->st, PLUS_INFINITY, Nil, Nil));
  } else {
    // The right operand goes first because giving up there settles the result and spares the work
    // on the left. Apart from that its predicates are not used: the result is built from the left
    // set.
    Set_t right = predicate_extractor_base_throw_compute_preds(self, s, cdr(e), ctx);
    Set_t left =
        right == EXTRACT_GAVE_UP ? EXTRACT_GAVE_UP : predicate_extractor_base_throw_compute_preds(self, s, car(e), ctx);
    if (left == EXTRACT_GAVE_UP) {
      // One operand that gave up makes the whole expression give up, and that is memoised as well,
      // so it is not tried again.
      result = EXTRACT_GAVE_UP;
    } else if (!SymbType_is_boolean(TypeChecker_get_expression_type(s->checker, e, ctx))) {
      // The operand's set belongs to the memo under the operand's key: the
      // value is added to a copy of it.
      Set_t values = tavox_is_special(left) ? Set_MakeEmpty() : Set_Copy(left);
      result = Set_AddMember(values, Compile_FlattenSexp(s->st, e, ctx));
    } else if (tavox_is_special(left)) {
      // For a boolean expression the left operand's marker holds for the whole.
      result = left;
    } else {
      // The left set stays with the memo, so it is not released here.
      result = Set_IsEmpty(left) ? EXTRACT_ANY : left;
    }
  }
  insert_assoc(s->expr2preds, key, result);
  return result;
}

namespace {

void tavox_predicate_extractor_finalize(Object_ptr object, void*) {
  predicate_extractor_base_deinit(reinterpret_cast<PredicateExtractorBase_ptr>(object));
  MMfree(object);
}

// Null when the environment has no entry under key; the install and quit functions then have no
// master to work on.
MasterNodeWalker_ptr tavox_master(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// Takes over walker in any case: it ends up in the master, or is destroyed when there is no master
// or registration is refused. Callers must not use it afterwards.
void tavox_install(MarvoEnv_ptr env, const char* key, const char* core_name, NodeWalker_ptr walker) {
  MasterNodeWalker_ptr master = tavox_master(env, key);
  if (master == nullptr) {
    NodeWalker_destroy(walker);
    return;
  }
  NodeWalker_ptr core = MasterNodeWalker_unregister_walker(master, core_name);
  if (core != nullptr) NodeWalker_destroy(core);
  if (!MasterNodeWalker_register_walker(master, walker)) NodeWalker_destroy(walker);
}

}  // namespace

DependencyBase_ptr TavoxDependencyCore_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<DependencyCore_ptr>(MMalloc(sizeof(DependencyCore_TAG)));
  dependency_core_init(self, env, name);
  // The init sets the core's kind range; widening it lets the walker receive kinds up to +oo. This
  // has to happen before registration, where the master takes the walker in.
  NODE_WALKER(self)->num = kTavoxKinds;
  OBJECT(self)->finalize = tavox_dependency_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = tavox_dependency_core_get_dependencies;
  return DEPENDENCY_BASE(self);
}

FlattenerBase_ptr TavoxFlattener_create(MarvoEnv_ptr env, const char* name) {
  FlattenerBase_ptr self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_core_init(self, env, name);
  // Same widening as for the dependency finder, again after the init and before registration.
  NODE_WALKER(self)->num = kTavoxKinds;
  OBJECT(self)->finalize = tavox_flattener_finalize;
  self->flatten = tavox_flattener_flatten;
  return self;
}

NodeWalker_ptr TavoxPredicateNormaliser_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateNormaliserBase_ptr>(MMalloc(sizeof(PredicateNormaliserCore_TAG)));
  // This init takes the kind range as arguments, so no later correction of num is needed.
  predicate_normaliser_base_init(self, env, name, NODE_CORE_KIND_FIRST, kTavoxKinds, true);
  OBJECT(self)->finalize = tavox_predicate_normaliser_finalize;
  self->normalise_expr = tavox_predicate_normaliser_normalise_expr;
  self->normalise_specification = tavox_predicate_normaliser_normalise_specification;
  self->get_predicates_only = tavox_predicate_normaliser_get_predicates_only;
  return NODE_WALKER(self);
}

NodeWalker_ptr TavoxPredicateExtractor_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateExtractorBase_ptr>(MMalloc(sizeof(PredicateExtractorCore_TAG)));
  predicate_extractor_base_init(self, env, name, NODE_CORE_KIND_FIRST, kTavoxKinds, true);
  OBJECT(self)->finalize = tavox_predicate_extractor_finalize;
  // The only operation replaced; it forwards the kinds that are not timed to the core's extractor.
  self->compute_preds = tavox_predicate_extractor_compute_preds;
  return NODE_WALKER(self);
}

// ---------------------------------------------------------------- packages

void TavoxDependencyPkg_init(MarvoEnv_ptr env) {
  tavox_install(env, ENV_DEPENDENCY, "Dependency core",
                NODE_WALKER(TavoxDependencyCore_create(env, TAVOX_DEPENDENCY_NAME)));
}

void TavoxDependencyPkg_quit(MarvoEnv_ptr) {}

void TavoxFlatteningPkg_init(MarvoEnv_ptr env) {
  tavox_install(env, ENV_FLATTENER, "Flattener core", NODE_WALKER(TavoxFlattener_create(env, TAVOX_FLATTENER_NAME)));
}

void TavoxFlatteningPkg_quit(MarvoEnv_ptr env) {
  // Only the extended flattener is removed. The core one was destroyed on installation and is not
  // brought back.
  MasterNodeWalker_ptr master = tavox_master(env, ENV_FLATTENER);
  if (master == nullptr) return;
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, TAVOX_FLATTENER_NAME);
  if (walker != nullptr) NodeWalker_destroy(walker);
}

void TavoxPredicateNormaliserPkg_init(MarvoEnv_ptr env) {
  // The list is made on demand, so this also works when nothing has set it up before. The core
  // factory then leaves it, and the extended one takes its place.
  if (!MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_unregister_predicate_normaliser_walker(env, "Predicate Normaliser core");
  PnePkg_register_predicate_normaliser_walker(
      env, PneWalkerFactory{TAVOX_PREDICATE_NORMALISER_NAME, TavoxPredicateNormaliser_create});
}

void TavoxPredicateNormaliserPkg_quit(MarvoEnv_ptr env) {
  // The list may be gone by the time of the quit, so its presence is checked first.
  if (MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) {
    PnePkg_unregister_predicate_normaliser_walker(env, TAVOX_PREDICATE_NORMALISER_NAME);
  }
}

void TavoxPredicateExtractorPkg_init(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) PnePkg_init_predicate_extractor_walkers_list(env);
  PnePkg_unregister_predicate_extractor_walker(env, "Predicate Extractor core");
  PnePkg_register_predicate_extractor_walker(
      env, PneWalkerFactory{TAVOX_PREDICATE_EXTRACTOR_NAME, TavoxPredicateExtractor_create});
}

void TavoxPredicateExtractorPkg_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) {
    PnePkg_unregister_predicate_extractor_walker(env, TAVOX_PREDICATE_EXTRACTOR_NAME);
  }
}

void TavoxCompilePkg_init(MarvoEnv_ptr env) {
  // The first three steps look for a symbol table or master already in the environment and install
  // nothing without it, so those have to exist before this call.
  TavoxTypeCheckingPkg_init(env);
  TavoxDependencyPkg_init(env);
  TavoxFlatteningPkg_init(env);
  TavoxPredicateNormaliserPkg_init(env);
  TavoxPredicateExtractorPkg_init(env);
}

void TavoxCompilePkg_quit(MarvoEnv_ptr env) {
  // The last two calls change nothing, as their quit functions are empty; they keep the sequence
  // matched to the init.
  TavoxPredicateNormaliserPkg_quit(env);
  TavoxPredicateExtractorPkg_quit(env);
  TavoxFlatteningPkg_quit(env);
  TavoxDependencyPkg_quit(env);
  TavoxTypeCheckingPkg_quit();
}
