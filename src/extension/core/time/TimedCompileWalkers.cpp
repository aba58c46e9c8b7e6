// The timed flattener, dependency finder and predicate normaliser and
// extractor, and the packages that put them in place of the extension
// layer's.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/pne/PredicateExtractor_private.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/time/TimedCompile.h"

namespace {

// Both end kinds belong to the range, hence the added one: if the first kind were 10 and the last
// 14, the count would be 5. The walkers below take this as their span from NODE_CORE_KIND_FIRST,
// so a new timed kind must lie within it to reach them.
constexpr size_t kTimedKinds = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;

MarvoEnv_ptr timed_env(const void* walker) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(walker))); }

// The parser's line (read by error messages) for the span of one step.
struct TimedLine {
  int saved;
  explicit TimedLine(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~TimedLine() { marvo_yylineno = saved; }
};

// These four kinds keep their operand in car and have no second one. Both the flattener and the
// dependency finder rely on that.
bool is_timed_unary(int kind) { return kind == TIME_UNTIL || kind == TIME_SINCE || kind == X_TILDE || kind == Y_TILDE; }

// ---------------------------------------------------------------- flattener

node_ptr timed_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr ctx,
                                 MasterCompileFlattener_def_mode mode) {
  // Operands go back through the throw function, not straight to this one, so that the master can
  // pick the walker for each operand's kind. Nodes are rebuilt with NodeMgr_find_node, which
  // returns the same node for equal parts, so equal timed expressions flatten to one pointer.
  if (e == Nil) return Nil;
  TimedLine line(node_get_lineno(e));
  NodeMgr_ptr nodes = node_env_node_mgr(timed_env(self));
  const int kind = node_get_type(e);
  if (kind == TWODOTS) {
    // The lower bound is flattened in a statement of its own, which fixes the order: it is done
    // before the upper bound, whatever order the compiler uses for call arguments.
    node_ptr low = flattener_base_throw_flatten(self, st, cache, car(e), ctx, mode);
    return NodeMgr_find_node(nodes, TWODOTS, low, flattener_base_throw_flatten(self, st, cache, cdr(e), ctx, mode));
  }
  // Time has no parts that need flattening, so the context plays no role, and the same shared node
  // results in every module instance.
  if (kind == TIME) return NodeMgr_find_atom(nodes, e);
  if (is_timed_unary(kind)) {
    return NodeMgr_find_node(nodes, kind, flattener_base_throw_flatten(self, st, cache, car(e), ctx, mode), Nil);
  }
  return tavox_flattener_flatten(self, st, cache, e, ctx, mode);
}

void timed_flattener_finalize(Object_ptr object, void*) {
  // The core's own data is released first, as it lies inside the block that is freed next. MMfree
  // matches the MMalloc in TimedFlattener_create.
  flattener_core_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- dependencies

void timed_dependency_record(node_ptr e, node_ptr ctx, unsigned int filter, bool preserve, int time, hash_ptr cache,
                             Set_t result) {
  // All five inputs form the key, since the same expression can have other dependencies under
  // another context, filter or time.
  Tuple5_TAG key;
  formula_dependency_mk_hash_key(e, ctx, filter, preserve, time, &key);
  // An empty result is stored as a special marker instead of the set itself, so code that reads
  // this cache must turn the marker back into an empty set.
  formula_dependency_insert_hash(cache, &key, Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
}

Set_t timed_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e, node_ptr ctx,
                                             unsigned int filter, bool preserve, int time, hash_ptr cache) {
  // A zero filter selects no kind of symbol, so the answer is empty without a walk, and nothing is
  // put into the cache.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  const int kind = node_get_type(e);
  Set_t result = nullptr;
  if (kind == TIME) {
    // Time is not a variable of the model, so it adds no dependency. For an expression such as
    // time_until(p), just the dependencies of p are reported.
    result = Set_MakeEmpty();
  } else if (is_timed_unary(kind)) {
    // The time to or since the operand's next or last truth, and the
    // timed next and previous, depend on what their operand depends on.
    result = dependency_base_throw_get_dependencies(self, st, car(e), ctx, filter, preserve, time, cache);
  } else {
    // Other kinds return here and skip the recording below, which is meant for the results worked
    // out in this function.
    return tavox_dependency_core_get_dependencies(self, st, e, ctx, filter, preserve, time, cache);
  }
  timed_dependency_record(e, ctx, filter, preserve, time, cache, result);
  return result;
}

void timed_dependency_finalize(Object_ptr object, void*) {
  dependency_core_deinit(reinterpret_cast<DependencyCore_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- predicate normaliser

node_ptr timed_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                   node_ptr e, node_ptr ctx, bool expand) {
  if (e == Nil) return Nil;
  // Sets the line to -1, so that messages raised during this step do not carry the line of
  // whatever was parsed last.
  TimedLine line(-1);
  if (node_get_type(e) == TIME) {
    // The resolved node is built from the children as they are. Neither the context nor the expand
    // flag matters for time, which reads the same in every module.
    return ExprMgr_resolve(MarvoEnv_get_expr_mgr(timed_env(self)), s->st, TIME, car(e), cdr(e));
  }
  return tavox_predicate_normaliser_normalise_expr(self, s, e, ctx, expand);
}

node_ptr timed_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                            PredicateNormaliserSupport_ptr s, node_ptr spec) {
  TimedLine line(-1);
  node_ptr result = timed_predicate_normaliser_normalise_expr(self, s, spec, Nil, true);
  NodeMgr_ptr nodes = node_env_node_mgr(timed_env(self));
  (void)TypeChecker_is_specification_wellformed(s->checker, NodeMgr_find_node(nodes, SPEC, result, Nil));
  return result;
}

void timed_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                    Set_t* set_ptr, node_ptr e) {
  // Time is not a boolean predicate, so the set is left as it was. Nil is passed on to the
  // extension layer's function.
  if (e != Nil && node_get_type(e) == TIME) return;
  tavox_predicate_normaliser_get_predicates_only(self, s, set_ptr, e);
}

void timed_predicate_normaliser_finalize(Object_ptr object, void*) {
  predicate_normaliser_base_deinit(reinterpret_cast<PredicateNormaliserBase_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- predicate extractor

Set_t timed_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr s,
                                              node_ptr e, node_ptr ctx) {
  if (e == Nil) return Set_MakeEmpty();
  if (node_get_type(e) != TIME) return tavox_predicate_extractor_compute_preds(self, s, e, ctx);
  MarvoEnv_ptr env = timed_env(self);
  TimedLine line(-1);
  // The context is part of the key, so time met in two contexts gets two entries, although both
  // hold the same single element.
  node_ptr key = NodeMgr_find_node(node_env_node_mgr(env), CONTEXT, ctx, e);
  // Null can stand for "not yet computed" because the sets stored below have one element each. The
  // set returned is the very one kept in the table, on a hit as well as on a first computation.
  Set_t hit = static_cast<Set_t>(find_assoc(s->expr2preds, key));
  if (hit != nullptr) return hit;
  (void)TypeChecker_get_expression_type(s->checker, e, ctx);
  // The set holds the resolved time node, not e itself, so the different occurrences of time come
  // down to one element when sets are joined.
  Set_t result = Set_MakeSingleton(ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), s->st, TIME, Nil, Nil));
  insert_assoc(s->expr2preds, key, result);
  return result;
}

void timed_predicate_extractor_finalize(Object_ptr object, void*) {
  predicate_extractor_base_deinit(reinterpret_cast<PredicateExtractorBase_ptr>(object));
  MMfree(object);
}

// Puts walker in place of the one named old_name in the master under key.
void timed_install(MarvoEnv_ptr env, const char* key, const char* old_name, NodeWalker_ptr walker) {
  MasterNodeWalker_ptr master = MasterNodeWalker_of_env(env, key);
  // The old walker has to leave first: both answer for many of the same kinds, and the timed one
  // calls the old one's function directly for those it does not treat itself. That function needs
  // no installed walker. The master holds the new walker from the install on.
  MasterNodeWalker_uninstall(master, old_name);
  MasterNodeWalker_install(master, walker);
}

void timed_log_above_4(MarvoEnv_ptr env, const char* text) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The test is strict: nothing is logged at level 4, and the text appears from level 5. An
  // environment without options logs nothing.
  if (opts != nullptr && opt_verbose_level_gt(opts, 4)) Logger_log_text(MarvoEnv_get_logger(env), text);
}

}  // namespace

FlattenerBase_ptr TimedFlattener_create(MarvoEnv_ptr env) {
  FlattenerBase_ptr self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  // The core initialisation fills in the defaults, so the span, the finalizer and the flatten
  // function must be set after it or they would be overwritten. The other three create functions
  // follow the same order.
  flattener_core_init(self, env, TIMED_FLATTENER_NAME);
  NODE_WALKER(self)->num = kTimedKinds;
  OBJECT(self)->finalize = timed_flattener_finalize;
  self->flatten = timed_flattener_flatten;
  return self;
}

DependencyBase_ptr TimedDependencyCore_create(MarvoEnv_ptr env, const char* name) {
  // Allocated as the full core structure but returned as its base. The finalizer converts it back,
  // so this function and timed_dependency_finalize must agree on the type.
  auto* self = static_cast<DependencyCore_ptr>(MMalloc(sizeof(DependencyCore_TAG)));
  dependency_core_init(self, env, name);
  NODE_WALKER(self)->num = kTimedKinds;
  OBJECT(self)->finalize = timed_dependency_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = timed_dependency_core_get_dependencies;
  return DEPENDENCY_BASE(self);
}

NodeWalker_ptr TimedPredicateNormaliser_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateNormaliserBase_ptr>(MMalloc(sizeof(PredicateNormaliserCore_TAG)));
  // The span goes in through the initialiser here, whereas the flattener and the dependency finder
  // set num afterwards.
  predicate_normaliser_base_init(self, env, name, NODE_CORE_KIND_FIRST, kTimedKinds, true);
  OBJECT(self)->finalize = timed_predicate_normaliser_finalize;
  self->normalise_expr = timed_predicate_normaliser_normalise_expr;
  self->normalise_specification = timed_predicate_normaliser_normalise_specification;
  self->get_predicates_only = timed_predicate_normaliser_get_predicates_only;
  return NODE_WALKER(self);
}

NodeWalker_ptr TimedPredicateExtractor_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateExtractorBase_ptr>(MMalloc(sizeof(PredicateExtractorCore_TAG)));
  predicate_extractor_base_init(self, env, name, NODE_CORE_KIND_FIRST, kTimedKinds, true);
  OBJECT(self)->finalize = timed_predicate_extractor_finalize;
  self->compute_preds = timed_predicate_extractor_compute_preds;
  return NODE_WALKER(self);
}

// ---------------------------------------------------------------- packages

void TimedFlatteningPkg_init(MarvoEnv_ptr env) {
  timed_install(env, ENV_FLATTENER, TAVOX_FLATTENER_NAME, NODE_WALKER(TimedFlattener_create(env)));
}

void TimedFlatteningPkg_quit(MarvoEnv_ptr env) {
  // Only the timed flattener is taken out. The extension layer's flattener, removed by the init,
  // is not put back here.
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_FLATTENER), TIMED_FLATTENER_NAME);
}

void TimedDependencyPkg_init(MarvoEnv_ptr env) {
  timed_install(env, ENV_DEPENDENCY, TAVOX_DEPENDENCY_NAME,
                NODE_WALKER(TimedDependencyCore_create(env, TIMED_DEPENDENCY_NAME)));
}

void TimedDependencyPkg_quit(MarvoEnv_ptr env) {
  // Gone with the package: a restart of the extension layer registers its
  // own finder without a clash.
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_DEPENDENCY), TIMED_DEPENDENCY_NAME);
}

void TimedPredicateNormaliserPkg_init(MarvoEnv_ptr env) {
  timed_log_above_4(env, "Instantiating the Timed Predicate Normaliser instance within the given environment...\n");
  // The list may not exist yet, depending on which package starts first, so it is created on
  // demand before anything is taken out or added.
  if (!MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_unregister_predicate_normaliser_walker(env, TAVOX_PREDICATE_NORMALISER_NAME);
  // Removing the timed entry as well makes a repeated init harmless: the list ends with one timed
  // entry, not two. What is registered is a name with a create function, so no walker is built at
  // this point.
  PnePkg_unregister_predicate_normaliser_walker(env, TIMED_PREDICATE_NORMALISER_NAME);
  PnePkg_register_predicate_normaliser_walker(
      env, PneWalkerFactory{TIMED_PREDICATE_NORMALISER_NAME, TimedPredicateNormaliser_create});
}

void TimedPredicateNormaliserPkg_quit(MarvoEnv_ptr env) {
  // Without a list there is nothing to remove, and a quit should not create one, unlike the init.
  // This allows a quit with no init before it.
  if (MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) {
    PnePkg_unregister_predicate_normaliser_walker(env, TIMED_PREDICATE_NORMALISER_NAME);
  }
}

void TimedPredicateExtractorPkg_init(MarvoEnv_ptr env) {
  timed_log_above_4(env, "Instantiating the Predicate Extractor Tavox instance within the given environment...\n");
  if (!MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) PnePkg_init_predicate_extractor_walkers_list(env);
  PnePkg_unregister_predicate_extractor_walker(env, TAVOX_PREDICATE_EXTRACTOR_NAME);
  // As with the normaliser, a leftover timed entry is dropped before the new one is added, so
  // running the init twice does not leave two extractors that would both be instantiated.
  PnePkg_unregister_predicate_extractor_walker(env, TIMED_PREDICATE_EXTRACTOR_NAME);
  PnePkg_register_predicate_extractor_walker(
      env, PneWalkerFactory{TIMED_PREDICATE_EXTRACTOR_NAME, TimedPredicateExtractor_create});
}

void TimedPredicateExtractorPkg_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) {
    PnePkg_unregister_predicate_extractor_walker(env, TIMED_PREDICATE_EXTRACTOR_NAME);
  }
}
