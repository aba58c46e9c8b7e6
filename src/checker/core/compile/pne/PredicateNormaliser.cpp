// The predicate normaliser's walker base and its master over one symbol
// table, with the table-wide normalisation cache.
#include "checker/core/compile/pne/PredicateNormaliser.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Routes expressions to the walkers that normalise them or collect their predicates. The master
// takes the first registered walker that accepts a node and calls it through function pointers in
// the walker struct, which a concrete walker fills in after the base init. Along goes the master's
// support struct, which holds four hash tables from the symbol table, the type checker and the
// symbol table itself. A walker that meets a subexpression it does not handle returns to its
// master through the two throw helpers. The walker factories have to be in the environment before
// a master is created.
MarvoEnv_ptr pnm_env(const void* object) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object))); }

// Stands until a walker installs its own rule. There is no return statement, so the code relies on
// ErrorMgr_internal_error not coming back.
node_ptr pnm_base_normalise_expr(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr, node_ptr, node_ptr,
                                 bool) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pnm_env(self)),
                          "PredicateNormaliserBase: Pure virtual method normalise expr not implemented\n");
}
node_ptr pnm_base_normalise_specification(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr, node_ptr) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pnm_env(self)),
                          "PredicateNormaliserBase: Pure virtual method normalise specification not implemented\n");
}
void pnm_base_get_predicates_only(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr, Set_t*, node_ptr) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pnm_env(self)),
                          "PredicateNormaliserBase: Pure virtual method get predicates only not implemented\n");
}

void pnm_base_finalize(Object_ptr object, void*) {
  PredicateNormaliserBase_ptr self = reinterpret_cast<PredicateNormaliserBase_ptr>(object);
  predicate_normaliser_base_deinit(self);
  MMfree(self);
}

// Frees the master struct together with the support struct embedded in it. The four tables come
// from the symbol table and are not released here.
void pnm_master_finalize(Object_ptr object, void*) {
  MasterCompilePredicateNormaliser_ptr self = reinterpret_cast<MasterCompilePredicateNormaliser_ptr>(object);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  MMfree(self);
}

// Returns ASSOC_DELETE for whatever entry it is given and frees nothing: keys and values in the
// tables are shared nodes or small integers cast to pointers.
assoc_retval pnm_keep_entries(void*, void*, void*) { return ASSOC_DELETE; }

// The first walker that handles expr; with none the process ends.
PredicateNormaliserBase_ptr pnm_walker_for(MasterCompilePredicateNormaliser_ptr self, node_ptr expr) {
  // The order of this list decides when two walkers accept the same node. The cast needs the
  // walker struct to start with its NodeWalker part.
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, expr)) return reinterpret_cast<PredicateNormaliserBase_ptr>(w);
  }
  MarvoEnv_ptr env = pnm_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "Error: no compatible predicate normaliser found for expression:\n");
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", expr);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", expr);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

}  // namespace

// ---- Walker base ----------------------------------------------------------------------

PredicateNormaliserBase_ptr PredicateNormaliserBase_create(MarvoEnv_ptr env, const char* name, int first_kind,
                                                           size_t number_of_kinds, bool can_handle_null) {
  PredicateNormaliserBase_ptr self =
      static_cast<PredicateNormaliserBase_ptr>(MMalloc(sizeof(PredicateNormaliserBase_TAG)));
  predicate_normaliser_base_init(self, env, name, first_kind, number_of_kinds, can_handle_null);
  return self;
}

void predicate_normaliser_base_init(PredicateNormaliserBase_ptr self, MarvoEnv_ptr env, const char* name,
                                    int first_kind, size_t number_of_kinds, bool can_handle_null) {
  // Base part first, own pointers after. A derived create function continues the pattern and
  // overwrites the finalizer and the three rules once this function has returned.
  node_walker_init(NODE_WALKER(self), env, name, first_kind, number_of_kinds, can_handle_null);
  OBJECT(self)->finalize = pnm_base_finalize;
  self->normalise_expr = pnm_base_normalise_expr;
  self->normalise_specification = pnm_base_normalise_specification;
  self->get_predicates_only = pnm_base_get_predicates_only;
}

// Leaves the memory in place, so that a derived finalizer can call it and then free its own
// struct.
void predicate_normaliser_base_deinit(PredicateNormaliserBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

void PredicateNormaliserBase_destroy(PredicateNormaliserBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }

node_ptr PredicateNormaliserBase_normalise_expr(PredicateNormaliserBase_ptr self,
                                                PredicateNormaliserSupport_ptr support, node_ptr expr, node_ptr context,
                                                bool expand_defines) {
  return self->normalise_expr(self, support, expr, context, expand_defines);
}

node_ptr PredicateNormaliserBase_normalise_specification(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support, node_ptr spec) {
  return self->normalise_specification(self, support, spec);
}

void PredicateNormaliserBase_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                 PredicateNormaliserSupport_ptr support, Set_t* set_ptr,
                                                 node_ptr expr) {
  self->get_predicates_only(self, support, set_ptr, expr);
}

node_ptr predicate_normaliser_base_throw_normalise_expr(PredicateNormaliserBase_ptr self,
                                                        PredicateNormaliserSupport_ptr support, node_ptr expr,
                                                        node_ptr context, bool expand_defines) {
  if (NodeWalker_can_handle(NODE_WALKER(self), expr)) {
    return self->normalise_expr(self, support, expr, context, expand_defines);
  }
  // The support argument is dropped too: the master uses its own, which is the same struct when
  // the walk started there. The master pointer is read here, so a walker has to be registered
  // before it meets a node it does not handle.
  return MasterCompilePredicateNormaliser_normalise_expr(
      reinterpret_cast<MasterCompilePredicateNormaliser_ptr>(NODE_WALKER(self)->master), expr, expand_defines);
}

void predicate_normaliser_base_throw_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                         PredicateNormaliserSupport_ptr support, Set_t* set_ptr,
                                                         node_ptr expr) {
  if (NodeWalker_can_handle(NODE_WALKER(self), expr)) {
    self->get_predicates_only(self, support, set_ptr, expr);
    return;
  }
  MasterCompilePredicateNormaliser_get_predicates_only(
      reinterpret_cast<MasterCompilePredicateNormaliser_ptr>(NODE_WALKER(self)->master), set_ptr, expr);
}

// ---- Master ---------------------------------------------------------------------------

MasterCompilePredicateNormaliser_ptr MasterCompilePredicateNormaliser_create(SymbTable_ptr st) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  MasterCompilePredicateNormaliser_ptr self =
      static_cast<MasterCompilePredicateNormaliser_ptr>(MMalloc(sizeof(MasterCompilePredicateNormaliser_TAG)));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  OBJECT(self)->finalize = pnm_master_finalize;
  if (node_env_verbose_level(env) > 4) {
    Logger_log(MarvoEnv_get_logger(env), "Initializing all the predicate normaliser within the given environment...\n");
  }
  // Without a factory list no walker is registered here, and the first expression then ends the
  // process in pnm_walker_for.
  if (MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) {
    Slist_ptr factories = MarvoEnv_get_as<Slist_ptr>(env, PNE_NORMALISER_WALKERS);
    Siter it;
    SLIST_FOREACH(factories, it) {
      PneWalkerFactory* f = static_cast<PneWalkerFactory*>(Siter_element(it));
      MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), f->create(env, f->name));
    }
  }
  PredicateNormaliserSupport_ptr s = &self->support;
  // Fetched by name from the symbol table, so a later master over the same table can find earlier
  // results. Those results depend on the table's symbols, which is why a clearing function is
  // handed over as a callback.
  s->cache =
      SymbTable_get_handled_hash_ptr(st, "___predicate_normalizer_core_hash___", nullptr, nullptr, pnm_keep_entries,
                                     nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  // Nodes whose predicates have been collected; the core rules return at once on a marked node.
  s->marks =
      SymbTable_get_handled_hash_ptr(st, "___predicate_normalizer_core_marks___", nullptr, nullptr, pnm_keep_entries,
                                     nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  // Answers of the divides test, stored as 1 for no and 2 for yes, so that a missing entry, read
  // as 0, differs from no.
  s->divides =
      SymbTable_get_handled_hash_ptr(st, "___predicate_normalizer_core_divides___", nullptr, nullptr, pnm_keep_entries,
                                     nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  // Results of lifting cases, keyed by the node kind(l, r) made from the two operands.
  s->lifted =
      SymbTable_get_handled_hash_ptr(st, "___predicate_normalizer_core_lifted___", nullptr, nullptr, pnm_keep_entries,
                                     nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
  // Borrowed, like st below: the destroy path releases neither, so the symbol table has to outlive
  // the master.
  s->checker = SymbTable_get_type_checker(st);
  s->st = st;
  return self;
}

void MasterCompilePredicateNormaliser_destroy(MasterCompilePredicateNormaliser_ptr self) {
  MasterNodeWalker_destroy(MASTER_NODE_WALKER(self));
}

// Starts with the Nil context, so names in expr have to be complete already or sit under a CONTEXT
// node.
node_ptr MasterCompilePredicateNormaliser_normalise_expr(MasterCompilePredicateNormaliser_ptr self, node_ptr expr,
                                                         bool expand_defines) {
  return PredicateNormaliserBase_normalise_expr(pnm_walker_for(self, expr), &self->support, expr, Nil, expand_defines);
}

node_ptr MasterCompilePredicateNormaliser_normalise_specification(MasterCompilePredicateNormaliser_ptr self,
                                                                  node_ptr spec) {
  return PredicateNormaliserBase_normalise_specification(pnm_walker_for(self, spec), &self->support, spec);
}

// The set goes down by address because adding a member returns a set value that has to be stored
// back. Pass an expression in normalised form: the core rules stop on arithmetic that stands
// outside a comparison.
void MasterCompilePredicateNormaliser_get_predicates_only(MasterCompilePredicateNormaliser_ptr self, Set_t* set_ptr,
                                                          node_ptr expr) {
  (void)TypeChecker_get_expression_type(self->support.checker, expr, Nil);
  PredicateNormaliserBase_get_predicates_only(pnm_walker_for(self, expr), &self->support, set_ptr, expr);
}

void MasterCompilePredicateNormaliser_print_predicates_only(MasterCompilePredicateNormaliser_ptr self, std::FILE* file,
                                                            node_ptr expr) {
  // The set is owned here: filled through its address, read by the loop and released at the end.
  Set_t preds = Set_MakeEmpty();
  MasterCompilePredicateNormaliser_get_predicates_only(self, &preds, expr);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(pnm_env(self));
  Set_Iterator_t it;
  SET_FOREACH(preds, it) {
    print_node(printer, file, static_cast<node_ptr>(Set_GetMember(preds, it)));
    std::fprintf(file, "\n\n");
  }
  Set_ReleaseSet(preds);
}
