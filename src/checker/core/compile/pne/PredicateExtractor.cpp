// The predicate extractor's walker base, its master with the support record,
// the extraction from a flat hierarchy, the clusters and the printing.
#include "checker/core/compile/pne/PredicateExtractor.h"

#include <set>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/pne/PredicateExtractor_private.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"

namespace {

MarvoEnv_ptr pex_env(const void* object) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(object))); }

// These four values are markers stored where a set handle could be. They name no set, so they must
// be tested for before a result is iterated, merged or released.
bool pex_is_marker(Set_t s) {
  return s == EXTRACT_TRUE || s == EXTRACT_FALSE || s == EXTRACT_ANY || s == EXTRACT_GAVE_UP;
}

// Stands in the function pointer until a derived walker puts its own there. Calling it ends in an
// internal error, so a plain base walker can be created but not used to compute.
Set_t pex_base_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr, node_ptr, node_ptr) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(pex_env(self)),
                          "PredicateExtractorBase: Pure virtual method compute preds not implemented\n");
}

void pex_base_finalize(Object_ptr object, void*) {
  PredicateExtractorBase_ptr self = reinterpret_cast<PredicateExtractorBase_ptr>(object);
  predicate_extractor_base_deinit(self);
  MMfree(self);
}

void pex_master_finalize(Object_ptr object, void*);

// Makes an unsigned word constant one bit wide, so value has to be 0 or 1. The left child of the
// node is the word number itself cast to node_ptr; it must not be followed as if it were a node.
node_ptr pex_uword(MarvoEnv_ptr env, uint64_t value) {
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  return NodeMgr_find_node(node_env_node_mgr(env), NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, value, 1)), Nil);
}

// Brings the clusters up to date with the predicates found since the last
// request: a cluster is a connected component of "mentioned by a common
// predicate"; on a merge the cluster met later survives.
void pex_update_clusters(PredicateExtractorSupport_ptr s) {
  // With nothing new since the last request the clusters are already current, which makes it cheap
  // for each getter to call this first.
  if (Set_IsEmpty(s->unclustered_preds)) return;
  Set_Iterator_t pit;
  SET_FOREACH(s->unclustered_preds, pit) {
    node_ptr pred = static_cast<node_ptr>(Set_GetMember(s->unclustered_preds, pit));
    Set_t deps = Formula_GetDependencies(s->st, pred, Nil);
    // A predicate over no variable, such as a plain constant, belongs to no cluster. The
    // dependency set is owned here, so this early way out has to release it too.
    if (Set_IsEmpty(deps)) {
      Set_ReleaseSet(deps);
      continue;
    }
    Set_Iterator_t vit = Set_GetFirstIter(deps);
    node_ptr first = static_cast<node_ptr>(Set_GetMember(deps, vit));
    Set_t cluster = static_cast<Set_t>(find_assoc(s->var2cluster, first));
    // Any member of deps would do as the start, as all of them end up in one cluster. Take p1 over
    // {a, b}, p2 over {c}, then p3 over {b, c}, with b met first: p3 joins the predicates of {a,
    // b}, and the loop below then meets c, whose cluster {c} takes in a and b. One cluster {a, b,
    // c} with p1, p2 and p3 is left.
    if (cluster != nullptr) {
      Set_t preds = static_cast<Set_t>(find_assoc(s->cluster2preds, cluster));
      insert_assoc(s->cluster2preds, cluster, Set_AddMember(preds, pred));
    } else {
      // A new cluster is entered in all three structures at once: the variable's map, the set of
      // clusters and the map to predicates. Each cluster therefore has a predicate set with at
      // least one member from the start, which the merge and the printing rely on.
      cluster = Set_MakeSingleton(first);
      insert_assoc(s->var2cluster, first, cluster);
      s->all_clusters = Set_AddMember(s->all_clusters, cluster);
      insert_assoc(s->cluster2preds, cluster, Set_MakeSingleton(pred));
    }
    // The remaining variables are either new, in this cluster already (nothing to do), or in
    // another cluster, which forces a merge.
    for (vit = Set_GetNextIter(vit); !Set_IsEndIter(vit); vit = Set_GetNextIter(vit)) {
      node_ptr var = static_cast<node_ptr>(Set_GetMember(deps, vit));
      Set_t other = static_cast<Set_t>(find_assoc(s->var2cluster, var));
      if (other == nullptr) {
        // A non-empty unfrozen set grows in place: its handle stays valid.
        cluster = Set_AddMember(cluster, var);
        // The handle is the key in cluster2preds and the member in all_clusters, so only the new
        // variable needs an entry; those of the older variables still hold.
        insert_assoc(s->var2cluster, var, cluster);
      } else if (other != cluster) {
        Set_Iterator_t cit;
        // Each variable of the losing cluster is pointed at the survivor before the loser is
        // released below. One left out would keep a handle to a released set.
        SET_FOREACH(cluster, cit) {
          node_ptr moved = static_cast<node_ptr>(Set_GetMember(cluster, cit));
          other = Set_AddMember(other, moved);
          insert_assoc(s->var2cluster, moved, other);
        }
        // The predicate being handled was added to this set before the loop, so the union carries
        // it over as well. The loser's entry is taken out of the map, and its set is released once
        // its members are in the union.
        Set_t preds = static_cast<Set_t>(remove_assoc(s->cluster2preds, cluster));
        Set_t other_preds = static_cast<Set_t>(find_assoc(s->cluster2preds, other));
        insert_assoc(s->cluster2preds, other, Set_Union(other_preds, preds));
        Set_ReleaseSet(preds);
        // The loser has to leave the set of clusters before it is released, or all_clusters would
        // hold a dead handle that the finalizer releases again.
        s->all_clusters = Set_RemoveMember(s->all_clusters, cluster);
        Set_ReleaseSet(cluster);
        // Later variables of the same predicate are compared with, and added to, the survivor. A
        // predicate that touches three clusters thus merges them in two steps.
        cluster = other;
      }
    }
    Set_ReleaseSet(deps);
  }
  // Each predicate is clustered once. Starting a new empty set means the next request looks only
  // at predicates found after this one.
  Set_ReleaseSet(s->unclustered_preds);
  s->unclustered_preds = Set_MakeEmpty();
}

}  // namespace

// ---- Walker base ----------------------------------------------------------------------

PredicateExtractorBase_ptr PredicateExtractorBase_create(MarvoEnv_ptr env, const char* name, int first_kind,
                                                         size_t number_of_kinds, bool can_handle_null) {
  PredicateExtractorBase_ptr self =
      static_cast<PredicateExtractorBase_ptr>(MMalloc(sizeof(PredicateExtractorBase_TAG)));
  predicate_extractor_base_init(self, env, name, first_kind, number_of_kinds, can_handle_null);
  return self;
}

// Sets the finalizer and the compute operation, so a derived walker must install its own after
// this call; done before, they would be overwritten.
void predicate_extractor_base_init(PredicateExtractorBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                                   size_t number_of_kinds, bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, first_kind, number_of_kinds, can_handle_null);
  OBJECT(self)->finalize = pex_base_finalize;
  self->compute_preds = pex_base_compute_preds;
}

void predicate_extractor_base_deinit(PredicateExtractorBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

void PredicateExtractorBase_destroy(PredicateExtractorBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }

Set_t PredicateExtractorBase_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr support,
                                           node_ptr expr, node_ptr context) {
  return self->compute_preds(self, support, expr, context);
}

// The recursion step for the walkers' rules: a node in the walker's own range stays with it, with
// the same support and context, and any other goes to the master. The master uses its own support
// and a Nil context, and a walker that can meet foreign nodes has to be registered with one.
Set_t predicate_extractor_base_throw_compute_preds(PredicateExtractorBase_ptr self,
                                                   PredicateExtractorSupport_ptr support, node_ptr expr,
                                                   node_ptr context) {
  if (NodeWalker_can_handle(NODE_WALKER(self), expr)) return self->compute_preds(self, support, expr, context);
  return master_compile_predicate_extractor_compute(
      reinterpret_cast<MasterCompilePredicateExtractor_ptr>(NODE_WALKER(self)->master), expr);
}

// ---- Master ---------------------------------------------------------------------------

namespace {

void pex_master_finalize(Object_ptr object, void*) {
  MasterCompilePredicateExtractor_ptr self = reinterpret_cast<MasterCompilePredicateExtractor_ptr>(object);
  PredicateExtractorSupport_ptr s = &self->support;
  for (Set_t w : s->special_word_preds) Set_ReleaseSet(w);
  // The result cache shares sets between keys: each is released once.
  std::set<Set_t> distinct;
  assoc_foreach(
      s->expr2preds,
      [](void*, void* value, void* arg) -> assoc_retval {
        Set_t v = static_cast<Set_t>(value);
        // Markers and null entries are not sets and must not reach Set_ReleaseSet.
        if (v != nullptr && !pex_is_marker(v)) static_cast<std::set<Set_t>*>(arg)->insert(v);
        return ASSOC_CONTINUE;
      },
      &distinct);
  // The second table feeds the same collection, so a set held by both tables is still released
  // only once.
  s->plain_preds->for_each([&](node_ptr, Set_t v) {
    if (v != nullptr && !pex_is_marker(v)) distinct.insert(v);
  });
  for (Set_t v : distinct) Set_ReleaseSet(v);
  free_assoc(s->expr2preds);
  delete s->plain_preds;
  // Only the values are released here. The keys are the cluster handles, which are also the values
  // of var2cluster; they are released once, through all_clusters, so both maps are just freed.
  assoc_foreach(
      s->cluster2preds,
      [](void*, void* value, void*) -> assoc_retval {
        Set_ReleaseSet(static_cast<Set_t>(value));
        return ASSOC_CONTINUE;
      },
      nullptr);
  free_assoc(s->cluster2preds);
  free_assoc(s->var2cluster);
  Set_ReleaseSetOfSet(s->all_clusters);
  Set_ReleaseSet(s->unclustered_preds);
  Set_ReleaseSet(s->all_preds);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  MMfree(self);
}

}  // namespace

// Builds the master with one walker for each factory registered in the environment, then fills the
// support record by hand, since MMalloc runs no constructors. Without the factory list the master
// has no walkers, and any computation ends in the error for a missing extractor.
MasterCompilePredicateExtractor_ptr MasterCompilePredicateExtractor_create(SymbTable_ptr st, bool use_limit) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  MasterCompilePredicateExtractor_ptr self =
      static_cast<MasterCompilePredicateExtractor_ptr>(MMalloc(sizeof(MasterCompilePredicateExtractor_TAG)));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  OBJECT(self)->finalize = pex_master_finalize;
  if (node_env_verbose_level(env) > 4) {
    Logger_log(MarvoEnv_get_logger(env), "Initializing all the predicate extractor within the given environment...\n");
  }
  if (MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) {
    Slist_ptr factories = MarvoEnv_get_as<Slist_ptr>(env, PNE_EXTRACTOR_WALKERS);
    Siter it;
    SLIST_FOREACH(factories, it) {
      PneWalkerFactory* f = static_cast<PneWalkerFactory*>(Siter_element(it));
      MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), f->create(env, f->name));
    }
  }
  PredicateExtractorSupport_ptr s = &self->support;
  s->all_preds = Set_MakeEmpty();
  s->unclustered_preds = Set_MakeEmpty();
  s->all_clusters = Set_MakeEmpty();
  s->var2cluster = new_assoc();
  s->cluster2preds = new_assoc();
  s->expr2preds = new_assoc();
  s->plain_preds = new NodeSlotMap<Set_t>();
  node_ptr zero = pex_uword(env, 0), one = pex_uword(env, 1);
  // Ready-made sets over the one-bit words: {0} at index 0, {1} at index 1 and {0, 1} at index 2.
  // They belong to the support and are released by the finalizer.
  s->special_word_preds[0] = Set_MakeSingleton(zero);
  s->special_word_preds[1] = Set_MakeSingleton(one);
  s->special_word_preds[2] = Set_AddMember(Set_MakeSingleton(zero), one);
  // The type checker and the symbol table are borrowed: the finalizer does not release them, and
  // they have to stay valid as long as the extractor is used.
  s->checker = SymbTable_get_type_checker(st);
  s->st = st;
  s->use_limit = use_limit;
  return self;
}

void MasterCompilePredicateExtractor_destroy(MasterCompilePredicateExtractor_ptr self) {
  MasterNodeWalker_destroy(MASTER_NODE_WALKER(self));
}

// Gives the expression to the first walker whose range holds it, so when ranges overlap the order
// of the walkers decides. If none does, the expression is printed in two notations and the command
// ends with status 1; control does not come back, which is why no value is returned there.
Set_t master_compile_predicate_extractor_compute(MasterCompilePredicateExtractor_ptr self, node_ptr expr) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, expr)) {
      return PredicateExtractorBase_compute_preds(reinterpret_cast<PredicateExtractorBase_ptr>(w), &self->support, expr,
                                                  Nil);
    }
  }
  MarvoEnv_ptr env = pex_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "Error: no compatible predicate extractor found for expression:\n");
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", expr);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", expr);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

Set_t MasterCompilePredicateExtractor_compute_preds(MasterCompilePredicateExtractor_ptr self, node_ptr expr) {
  return master_compile_predicate_extractor_compute(self, expr);
}

void MasterCompilePredicateExtractor_compute_preds_from_hierarchy(MasterCompilePredicateExtractor_ptr self,
                                                                  FlatHierarchy_ptr fh) {
  // The walk keeps a result for about two expressions per definition (the
  // body and a negated operand) and types as many, and the booleanisation
  // after it types the flattened bodies, as many again: room made now
  // spares each table the steps of its growth, each a pass over all its
  // entries and fresh pages.
  const std::size_t defines = static_cast<std::size_t>(SymbTable_get_defines_num(self->support.st));
  // With 1000 definitions this makes room for 2000 results. The type checker may already hold
  // entries, so its request is the total: with 300 present it asks for 2300.
  self->support.plain_preds->reserve(2 * defines);
  TypeChecker_reserve_memo(self->support.checker, TypeChecker_memo_size(self->support.checker) + 2 * defines);
  // The returned sets are dropped; the calls matter for what the walkers record in the support. A
  // Nil section is not filtered out and needs a walker that accepts the null node.
  for (node_ptr e : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh),
                     FlatHierarchy_get_input(fh), FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)}) {
    master_compile_predicate_extractor_compute(self, e);
  }
  SymbTable_ptr st = self->support.st;
  NodeMgr_ptr nodes = node_env_node_mgr(pex_env(self));
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers == nullptr) return;
  for (const std::string& layer_name : *layers) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name.c_str());
    // A listed name may have no layer in the table; it is skipped.
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_VAR);
    for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      node_ptr var = SymbLayer_iter_get_symbol(layer, &iter);
      // A variable x can be assigned under three left sides: x, init(x) and next(x). Each is
      // looked up by itself, and Nil means there is no such assignment.
      for (node_ptr lhs :
           {var, NodeMgr_find_node(nodes, SMALLINIT, var, Nil), NodeMgr_find_node(nodes, NEXT, var, Nil)}) {
        node_ptr rhs = FlatHierarchy_lookup_assign(fh, lhs);
        // The assignment is handed over as one equation, so the walkers see both sides together.
        // For next(x) := y the expression is EQDEF(next(x), y), not just y.
        if (rhs != Nil) master_compile_predicate_extractor_compute(self, NodeMgr_find_node(nodes, EQDEF, lhs, rhs));
      }
    }
  }
}

// The set stays owned by the extractor, so callers must not release it. It should be asked for
// again after further computations, as an empty set that gains a member may get another handle.
Set_t MasterCompilePredicateExtractor_get_all_preds(MasterCompilePredicateExtractor_ptr self) {
  return self->support.all_preds;
}

// Brings the clusters up to date first. A merge releases the losing cluster, so handles from an
// earlier call may be dead after new predicates have been found and clusters requested again.
Set_t MasterCompilePredicateExtractor_get_all_clusters(MasterCompilePredicateExtractor_ptr self) {
  pex_update_clusters(&self->support);
  return self->support.all_clusters;
}

// Gives null for a variable on which no predicate found so far depends.
Set_t MasterCompilePredicateExtractor_get_var_cluster(MasterCompilePredicateExtractor_ptr self, node_ptr var) {
  pex_update_clusters(&self->support);
  return static_cast<Set_t>(find_assoc(self->support.var2cluster, var));
}

// Looks the cluster up by its handle, not by its members: an equal set built elsewhere finds
// nothing. There is no update here, so the handle should come fresh from one of the two getters
// above, which do it.
Set_t MasterCompilePredicateExtractor_get_preds_of_a_cluster(MasterCompilePredicateExtractor_ptr self, Set_t cluster) {
  return static_cast<Set_t>(find_assoc(self->support.cluster2preds, cluster));
}

// The clusters flag decides the layout: with it the output goes cluster by cluster, and the
// predicates flag adds each cluster's own predicates. With the predicates flag alone the output is
// one flat list.
void MasterCompilePredicateExtractor_print(MasterCompilePredicateExtractor_ptr self, std::FILE* file,
                                           bool print_predicates, bool print_clusters) {
  MarvoEnv_ptr env = pex_env(self);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  PredicateExtractorSupport_ptr s = &self->support;
  if (!print_predicates && !print_clusters) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                    "Function MasterCompilePredicateExtractor_print needs at least one  of "
                    "printPredicates and printClusters to be true.");
  }
  Set_Iterator_t it;
  // The flat list needs no clusters, so no update is made. It can also show predicates over no
  // variable, which the listing by cluster leaves out.
  if (!print_clusters) {
    std::fprintf(file, "\nPredicates are :\n-------------------------------\n");
    SET_FOREACH(s->all_preds, it) {
      std::fprintf(file, "\n   ");
      print_node(printer, file, static_cast<node_ptr>(Set_GetMember(s->all_preds, it)));
    }
    std::fprintf(file, "\n------------------------------------\n");
    return;
  }
  // The set of clusters is read directly below, not through its getter, so the update has to be
  // made here.
  pex_update_clusters(s);
  // The numbers are just positions in this listing, from 0. They are not stored with the clusters
  // and may change after a merge: three clusters print as 0 to 2, and as 0 and 1 once two of them
  // have joined.
  int number = 0;
  SET_FOREACH(s->all_clusters, it) {
    Set_t cluster = static_cast<Set_t>(Set_GetMember(s->all_clusters, it));
    std::fprintf(file, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n", number);
    Set_Iterator_t vit;
    SET_FOREACH(cluster, vit) {
      node_ptr var = static_cast<node_ptr>(Set_GetMember(cluster, vit));
      std::fprintf(file, " \t   ");
      print_node(printer, file, var);
      std::fprintf(file, " : ");
      SymbType_print(SymbTable_get_var_type(s->st, var), printer, file);
      std::fprintf(file, "\n");
    }
    std::fprintf(file, " \t ]\n");
    if (print_predicates) {
      std::fprintf(file, " \t Predicates for Cluster %d\n \t (\n", number);
      Set_t preds = static_cast<Set_t>(find_assoc(s->cluster2preds, cluster));
      Set_Iterator_t pit;
      SET_FOREACH(preds, pit) {
        std::fprintf(file, " \t   ");
        print_node(printer, file, static_cast<node_ptr>(Set_GetMember(preds, pit)));
        std::fprintf(file, "\n");
      }
      std::fprintf(file, " \t )\n\n");
    }
    ++number;
  }
}
