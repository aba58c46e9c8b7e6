// The FSM builder: the scalar machine from a hierarchy's per-variable
// constraints, and the BDD machine with its clustered transition relation
// and fairness lists.
#include "checker/core/fsm/FsmBuilder.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/fsm_conjuncts.h"
#include "checker/core/fsm/fsm_private.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/idlist/ParserIdList.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/InputFile.h"
#include "kit/Owned.h"

// Scalar and boolean machines are made from a copy of the hierarchy whose sections are emptied
// while its per-variable tables are kept, so the machine's construction conjoins the constraints
// back from those tables. The BDD machine starts from such a machine: the layers of its variables
// are committed to the encoding, its TRANS and per-variable parts are conjoined, each distinct
// conjunct becomes a cluster, and the clusters become the partitioned relation. Reports can end an
// operation midway, so references, lists and files in use sit in guards whose destructors release
// them. The builder keeps only a scratch set between calls.
struct FsmBuilder_TAG {
  EnvObject_TAG parent;
  // Nodes met by the duplicate removal of FsmBuilder_clusterize_expr;
  // empty between uses.
  std::unordered_set<node_ptr> simplifier;
};

namespace {

MarvoEnv_ptr builder_env(const FsmBuilder_ptr self) { return ENV_OBJ_GET_ENV(self); }

// Reached from FsmBuilder_destroy through the object's finalize pointer. The delete matches the
// new in FsmBuilder_create and also destroys the scratch set.
void fsm_builder_finalize(Object_ptr object, void*) {
  FsmBuilder_ptr self = FSM_BUILDER(object);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

// The BDDs met while clusterising, one reference each, released when the
// walk ends however it ends.
struct ClusterMemo {
  DDMgr_ptr dd;
  // Within one manager equal functions share one BDD, so the handle alone identifies a conjunct: a
  // & b and b & a count as the same. The reference kept here stops a handle from being freed and
  // reused for another function during the walk.
  std::unordered_set<bdd_handle> seen;
  ~ClusterMemo() {
    for (bdd_handle b : seen) bdd_free(dd, b);
  }
};

// One cluster per conjunct of e whose BDD was not met before, left to
// right; a TRUE conjunct inside a conjunction adds nothing, and a
// conjunction that leaves the list empty gets one TRUE cluster.
void fsm_builder_clusterize(MarvoEnv_ptr env, BddEnc_ptr enc, node_ptr e, ClusterList_ptr list, ClusterMemo& memo) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  FsmLineGuard line;
  fsm_conjuncts::for_each_conjunct(
      e, [&](node_ptr n) { marvo_yylineno = node_get_lineno(n); },
      [&](node_ptr n, bool inner) {
        bdd_handle b = BddEnc_expr_to_bdd(enc, n, Nil);
        // On a first meeting the memo takes over the reference just obtained; on a repeat that
        // reference is surplus and is dropped at once. The insertion comes before the TRUE test,
        // so a skipped TRUE is still released by the memo.
        if (!memo.seen.insert(b).second) {
          bdd_free(dd, b);
          return;
        }
        // An expression that is TRUE as a whole, not inside a conjunction, passes this test and
        // gets its cluster here.
        if (inner && bdd_is_true(dd, b)) return;
        Cluster_ptr cluster = Cluster_create(dd);
        // b still belongs to the memo, so the cluster relies on a reference of its own, just as
        // the TRUE cluster below does when its handle is freed right after being set.
        Cluster_set_trans(cluster, dd, b);
        ClusterList_append_cluster(list, cluster);
        if (opt_verbose_level_gt(opts, 3)) {
          Logger_log(logger, "FsmBuilder: created cluster for expression");
          if (opt_verbose_level_gt(opts, 5)) Logger_nlog(logger, printer, ": %N", n);
          Logger_log(logger, "\n");
        }
      });
  // For TRUE & TRUE the first conjunct is skipped as inner and the second as already met, so the
  // list is still empty here and receives one TRUE cluster. The test looks at the whole list, so
  // it expects the caller to pass a fresh one.
  if (e != Nil && node_get_type(e) == AND && ClusterList_length(list) == 0) {
    Cluster_ptr cluster = Cluster_create(dd);
    bdd_handle one = bdd_true(dd);
    Cluster_set_trans(cluster, dd, one);
    bdd_free(dd, one);
    ClusterList_append_cluster(list, cluster);
    if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "FsmBuilder: created cluster for expression: True\n");
  }
}

// A list being built, destroyed unless handed over.
struct ListGuard {
  ClusterList_ptr list;
  ~ListGuard() {
    if (list != nullptr) ClusterList_destroy(list);
  }
  // Hands the list to the caller and disarms the destructor, so that the list is not destroyed
  // twice.
  ClusterList_ptr release() {
    ClusterList_ptr l = list;
    list = nullptr;
    return l;
  }
};

// Owns one reference to b, which may be null. Whatever is given b while the guard lives must take
// a reference of its own to keep it longer.
struct BddGuard {
  DDMgr_ptr dd;
  bdd_handle b;
  ~BddGuard() {
    if (b != nullptr) bdd_free(dd, b);
  }
};

// The variables of the cone of the relation, ordered by the trans-order
// file when one is named, else by the current BDD order.
Set_t fsm_builder_sorted_vars(MarvoEnv_ptr env, BddEnc_ptr enc, SymbTable_ptr st, SexpFsm_ptr fsm) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  if (opt_trans_order_file(opts)) {
    const char* path = get_trans_order_file(opts);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_log(logger, "Reading the trans variable ordering from file '%s'\n", path);
    }
    struct File {
      std::FILE* f;
      ~File() {
        if (f != nullptr) std::fclose(f);
      }
    } file{nullptr};
    std::string why;
    file.f = teld::fopen_input_file(path, &why);
    if (file.f == nullptr) {
      // errno is read before the stream calls that follow, since they may overwrite it.
      const int code = errno;
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      std::fprintf(StreamMgr_get_error_stream(streams), "While opening the specified trans ordering file:\n");
      ErrorMgr_error_input_file(MarvoEnv_get_error_mgr(env), path, code, why.c_str());
    }
    // A syntax error in the file ends the operation with status 1; the
    // guards close the file and free the parser on the way out.
    teld::Owned<ParserIdList_destroy> parser(ParserIdList_create(env));
    ParserIdList_parse_from_file(parser.get(), file.f);
    // The id list belongs to the parser, so the sorted set is made while the parser is alive. The
    // caller releases the returned set.
    return Compile_make_sorted_vars_list_from_order(st, vars, ParserIdList_get_id_list(parser.get()));
  }
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Reading the trans variable ordering from the BDD encoder\n");
  // Unlike the parser's id list, this list is owned here and is destroyed once the sorted set has
  // been made.
  teld::Owned<NodeList_destroy> order(BddEnc_get_var_ordering(enc, 2));
  return Compile_make_sorted_vars_list_from_order(st, vars, order.get());
}

}  // namespace

// A symbol without a variable type counts as not finite, so it is refused along with
// infinite-precision words and arrays.
bool fsm_var_type_is_finite(SymbTable_ptr st, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return type != nullptr && !SymbType_is_infinite_precision(type) && !SymbType_is_wordarray(type) &&
         !SymbType_is_intarray(type);
}

// A DEFINE read under next() can reach a module's formal parameter: its
// actual parameter decides.
static bool fsm_dependency_is_finite(SymbTable_ptr st, node_ptr dep) {
  if (!SymbTable_is_symbol_parameter(st, dep)) return fsm_var_type_is_finite(st, dep);
  Set_t deps = Formula_GetDependencies(st, SymbTable_get_flatten_actual_parameter(st, dep), Nil);
  bool finite = true;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    node_ptr d = static_cast<node_ptr>(Set_GetMember(deps, it));
    // A parameter found among its own dependencies counts as not finite and is not followed, which
    // would otherwise recurse without end. Once finite is false the remaining members are passed
    // over without a lookup; the loop still runs out so that the set is released below.
    finite = finite && d != dep && fsm_dependency_is_finite(st, d);
  }
  Set_ReleaseSet(deps);
  return finite;
}

void fsm_check_finite_vars(SymbTable_ptr st, Set_t vars, const char* kind) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    if (!fsm_var_type_is_finite(st, static_cast<node_ptr>(Set_GetMember(vars, it)))) {
      ErrorMgr_rpterr(errors, "Impossible to build a %s FSM with infinite precision variables", kind);
    }
  }
  // This looks at the whole symbol table, not at vars: one declared function stops the
  // construction even when no listed variable uses it.
  if (SymbTable_get_functions_num(st) > 0) {
    ErrorMgr_rpterr(errors, "Impossible to build a %s FSM with uninterpreted functions", kind);
  }
}

FlatHierarchy_ptr fsm_builder_hierarchy_without_sections(FlatHierarchy_ptr hierarchy) {
  // This updates the tables of the caller's own hierarchy, and comes before the copy so that the
  // copy starts with complete tables.
  FlatHierarchy_calculate_vars_constraints(hierarchy);
  FlatHierarchy_ptr copy = FlatHierarchy_copy(hierarchy);
  // Emptying the sections marks the per-variable tables out of date, and a
  // recalculation from the empty sections would drop every recorded
  // constraint: the tables are saved, recalculated once (which makes them
  // current) and then put back.
  struct Saved {
    NodeMgr_ptr nodes;
    hash_ptr vars;
    hash_ptr constants;
    ~Saved() {
      if (vars != nullptr) {
        assoc_foreach(vars, free_cell, nodes);
        free_assoc(vars);
      }
      if (constants != nullptr) free_assoc(constants);
    }
    // Gives the saved table cells of its own, so that it does not depend on what the recalculation
    // does to the copy's cells. The expressions the cells point to are shared.
    static assoc_retval copy_cell(void* key, void* value, void* arg) {
      Saved* self = static_cast<Saved*>(arg);
      node_ptr cell = static_cast<node_ptr>(value);
      insert_assoc(self->vars, key, NodeMgr_cons(self->nodes, car(cell), cdr(cell)));
      return ASSOC_CONTINUE;
    }
    static assoc_retval free_cell(void*, void* value, void* arg) {
      NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
      return ASSOC_CONTINUE;
    }
  } saved{MarvoEnv_get_node_mgr(FlatHierarchy_get_environment(copy)), new_assoc_sparse(),
          copy_assoc(FlatHierarchy_get_constants_associations(copy))};
  assoc_foreach(FlatHierarchy_get_var_expr_associations(copy), Saved::copy_cell, &saved);
  // Only these four sections are emptied. The fairness lists stay in the copy and reach the
  // machine through it. With INVAR a & b, the section becomes Nil while the constraints recorded
  // for the variables survive in the saved tables.
  FlatHierarchy_set_init(copy, Nil);
  FlatHierarchy_set_invar(copy, Nil);
  FlatHierarchy_set_trans(copy, Nil);
  FlatHierarchy_set_input(copy, Nil);
  // Must come after the last section is set and before the saved tables go back: any later and it
  // would wipe them, any earlier and the tables would be out of date again.
  FlatHierarchy_calculate_vars_constraints(copy);
  FlatHierarchy_set_var_expr_associations(copy, saved.vars);
  // The copy holds the table now; clearing the pointer keeps the destructor of Saved from freeing
  // it and its cells.
  saved.vars = nullptr;
  FlatHierarchy_set_constants_associations(copy, saved.constants);
  saved.constants = nullptr;
  return copy;
}

FsmBuilder_ptr FsmBuilder_create(MarvoEnv_ptr env) {
  FsmBuilder_ptr self = new FsmBuilder_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = fsm_builder_finalize;
  return self;
}

void FsmBuilder_destroy(FsmBuilder_ptr self) { Object_destroy(OBJECT(self), nullptr); }

SexpFsm_ptr FsmBuilder_create_scalar_sexp_fsm(const FsmBuilder_ptr, FlatHierarchy_ptr hierarchy, const Set_t vars) {
  // SexpFsm_create takes its own copy of the hierarchy, so this one can be destroyed on return.
  teld::Owned<FlatHierarchy_destroy> copy(fsm_builder_hierarchy_without_sections(hierarchy));
  return SexpFsm_create(copy.get(), vars);
}

BoolSexpFsm_ptr FsmBuilder_create_boolean_sexp_fsm(const FsmBuilder_ptr, FlatHierarchy_ptr hierarchy, const Set_t vars,
                                                   BddEnc_ptr enc, SymbLayer_ptr det_layer) {
  // Checked before anything is built, so a refused variable costs no copy.
  fsm_check_finite_vars(FlatHierarchy_get_symb_table(hierarchy), vars, "boolean");
  teld::Owned<FlatHierarchy_destroy> copy(fsm_builder_hierarchy_without_sections(hierarchy));
  return BoolSexpFsm_create(copy.get(), vars, enc, det_layer);
}

BddFsm_ptr FsmBuilder_create_bdd_fsm(const FsmBuilder_ptr self, BddEnc_ptr enc, SexpFsm_ptr sexp_fsm,
                                     const TransType trans_type) {
  // The layers must be committed before the cubes are read, or the cubes would lack the variables
  // of layers added later. The commit repeated in FsmBuilder_create_bdd_fsm_of_vars then finds
  // nothing left to do.
  fsm_builder_commit_layers(enc, sexp_fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddGuard state{dd, BddEnc_get_state_vars_cube(enc)};
  BddGuard input{dd, BddEnc_get_input_vars_cube(enc)};
  BddGuard next{dd, BddEnc_get_next_state_vars_cube(enc)};
  return FsmBuilder_create_bdd_fsm_of_vars(self, sexp_fsm, trans_type, enc, state.b, input.b, next.b);
}

void fsm_builder_commit_layers(BddEnc_ptr enc, SexpFsm_ptr sexp_fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  Set_t vars = SexpFsm_get_vars(sexp_fsm);
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, static_cast<node_ptr>(Set_GetMember(vars, it)));
    if (layer == nullptr) continue;
    const char* name = SymbLayer_get_name(layer);
    // Many variables share a layer: with ten in one layer, the first commits it and the other nine
    // find it present. The test also makes repeated calls on the same encoding harmless.
    if (!BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
  }
}

BddFsm_ptr FsmBuilder_create_bdd_fsm_of_vars(const FsmBuilder_ptr self, SexpFsm_ptr sexp_fsm,
                                             const TransType trans_type, BddEnc_ptr enc, bdd_handle state_vars_cube,
                                             bdd_handle input_vars_cube, bdd_handle next_state_vars_cube) {
  MarvoEnv_ptr env = builder_env(self);
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);

  fsm_check_finite_vars(st, SexpFsm_get_vars(sexp_fsm), "BDD");
  fsm_builder_commit_layers(enc, sexp_fsm);

  // The relation's conjuncts: the machine's TRANS, then each variable's
  // part in the order asked for.
  node_ptr trans_expr = SexpFsm_get_trans(sexp_fsm);
  {
    teld::Owned<Set_ReleaseSet> sorted(fsm_builder_sorted_vars(env, enc, st, sexp_fsm));
    Set_Iterator_t it;
    SET_FOREACH(sorted.get(), it) {
      // A part that the machine's TRANS already contains comes up a second time here; the memo of
      // the clusterising step recognises its BDD and adds no second cluster.
      trans_expr = ExprMgr_and_nil(
          em, trans_expr, SexpFsm_get_var_trans(sexp_fsm, static_cast<node_ptr>(Set_GetMember(sorted.get(), it))));
    }
  }
  {
    // The relation may reach variables the machine does not list.
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(st, trans_expr, Nil));
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) {
      if (!fsm_dependency_is_finite(st, static_cast<node_ptr>(Set_GetMember(deps.get(), it)))) {
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Impossible to build a BDD FSM with infinite precision variables");
      }
    }
  }

  ListGuard clusters{ClusterList_create(dd)};
  {
    // The memo lives only in this block, so its references are gone before the relation is built
    // and the clusters alone hold their BDDs.
    ClusterMemo memo{dd, {}};
    fsm_builder_clusterize(env, enc, trans_expr, clusters.list, memo);
  }
  struct Trans {
    BddTrans_ptr t;
    ~Trans() {
      if (t != nullptr) BddTrans_destroy(t);
    }
  } trans{nullptr};
  {
    teld::Owned<ClusterOptions_destroy> options(ClusterOptions_create(MarvoEnv_get_opts_handler(env)));
    trans.t = BddTrans_create(dd, clusters.list, state_vars_cube, input_vars_cube, next_state_vars_cube, trans_type,
                              options.get());
  }
  // BddTrans_create does not take over the list, so it is destroyed here. Releasing it from the
  // guard first prevents a second destruction at the end of the function.
  ClusterList_destroy(clusters.release());

  struct Lists {
    JusticeList_ptr justice;
    CompassionList_ptr compassion;
    ~Lists() {
      if (justice != nullptr) FairnessList_destroy(FAIRNESS_LIST(justice));
      if (compassion != nullptr) FairnessList_destroy(FAIRNESS_LIST(compassion));
    }
  } lists{JusticeList_create(dd), CompassionList_create(dd)};
  for (node_ptr l = SexpFsm_get_justice(sexp_fsm); l != Nil; l = cdr(l)) {
    // The guard drops this reference at the end of each round; the list keeps its own.
    BddGuard p{dd, BddEnc_expr_to_bdd(enc, car(l), Nil)};
    JusticeList_append_p(lists.justice, p.b);
  }
  for (node_ptr l = SexpFsm_get_compassion(sexp_fsm); l != Nil; l = cdr(l)) {
    // Each element of the compassion list is a pair: its car is p and its cdr is q.
    BddGuard p{dd, BddEnc_expr_to_bdd(enc, car(car(l)), Nil)};
    BddGuard q{dd, BddEnc_expr_to_bdd(enc, cdr(car(l)), Nil)};
    CompassionList_append_p_q(lists.compassion, p.b, q.b);
  }

  BddGuard init{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_init(sexp_fsm), Nil)};
  BddGuard invar{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_invar(sexp_fsm), Nil)};
  BddGuard input{dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_input(sexp_fsm), Nil)};
  BddFsm_ptr fsm = BddFsm_create(enc, init.b, invar.b, input.b, trans.t, lists.justice, lists.compassion);
  // The new machine owns the relation and both fairness lists from here on, so their guards are
  // disarmed. The init, invar and input BDDs stay guarded, and the references held here are
  // dropped on return.
  trans.t = nullptr;
  lists.justice = nullptr;
  lists.compassion = nullptr;
  return fsm;
}

// Removes duplicates twice: first by node, which spares converting the same expression again, then
// by BDD, which also catches conjuncts written differently but equal in meaning.
ClusterList_ptr FsmBuilder_clusterize_expr(FsmBuilder_ptr self, BddEnc_ptr enc, node_ptr expr) {
  MarvoEnv_ptr env = builder_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr cleaned;
  {
    // Empties the set even when a report interrupts the rebuild. A node left over from one call
    // would be taken for a duplicate in the next and turned into TRUE, losing its conjunct.
    struct Clear {
      std::unordered_set<node_ptr>& s;
      ~Clear() { s.clear(); }
    } clear{self->simplifier};
    self->simplifier.clear();
    cleaned = fsm_conjuncts::rebuild(
        em, expr,
        [&](node_ptr n, node_ptr* value) {
          // Conjunctions are recorded as well, so a shared one met again becomes TRUE as a whole
          // without being entered. For a & (b & a), a and b are kept and the second a becomes
          // TRUE, giving two clusters. A null expr becomes TRUE and ends as a single TRUE cluster.
          if (n == Nil || !self->simplifier.insert(n).second) {
            *value = ExprMgr_true(em);
            return true;
          }
          // Returning false lets the rebuild go down into the conjunction; returning true settles
          // the node with the value stored.
          if (node_get_type(n) == AND) return false;
          *value = n;
          return true;
        },
        [](node_ptr) {});
  }
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ListGuard list{ClusterList_create(dd)};
  ClusterMemo memo{dd, {}};
  fsm_builder_clusterize(env, enc, cleaned, list.list, memo);
  return list.release();
}
