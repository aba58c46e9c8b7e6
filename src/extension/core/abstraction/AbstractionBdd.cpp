// The BDD abstraction engine. One call declares the predicate variables in
// a temporary layer of the concrete table, splits the equivalences between
// the predicates and those variables into clusters, and takes the image of
// TRUE through the concrete machine's clusters and them, quantifying every
// variable that is neither a mirror nor a predicate variable. The images
// are copied into the abstract environment.
#include <optional>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/AbstractionStructural.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "extension/core/abstraction/utils/E2E.h"

namespace {

// The resources of one call, released on every path.
struct BddCall {
  MarvoEnv_ptr concrete = nullptr;            // where the images are taken
  MarvoEnv_ptr abstract = nullptr;            // where they are copied
  DDMgr_ptr dd = nullptr;                     // the concrete decision diagrams
  NodeList_ptr vars = nullptr;                // the concrete encoding's variables before the layer
  std::optional<AbstractionTempLayer> layer;  // the predicate variables' copies
  ClusterList_ptr ties = nullptr;             // clusters of the current-state equivalences
  ClusterList_ptr next_ties = nullptr;        // clusters of their next-state copies
  bdd_handle cube = nullptr;                  // every kind of copy of the quantified variables
  ClusterOptions_ptr options = nullptr;       // of the concrete registry
  ~BddCall() {
    if (options != nullptr) ClusterOptions_destroy(options);
    if (cube != nullptr) bdd_free(dd, cube);
    if (next_ties != nullptr) ClusterList_destroy(next_ties);
    if (ties != nullptr) ClusterList_destroy(ties);
    layer.reset();
    if (vars != nullptr) NodeList_destroy(vars);
  }
};

void append_bdd(DDMgr_ptr dd, ClusterList_ptr list, bdd_handle b) {
  Cluster_ptr cluster = Cluster_create(dd);
  Cluster_set_trans(cluster, dd, b);
  ClusterList_append_cluster(list, cluster);
}

void append_copies(DDMgr_ptr dd, ClusterList_ptr list, ClusterList_ptr from) {
  ClusterListIterator_ptr it;
  CLUSTER_LIST_FOREACH(from, it) { append_bdd(dd, list, Cluster_get_trans(ClusterList_get_cluster(from, it))); }
}

// Steps shared by both entries: the layer, the equivalences' clusters, the
// cube and the options.
void prepare(BddCall* call, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds, NodeList_ptr mirrors) {
  call->concrete = concrete;
  call->abstract = abstract;
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(concrete);
  call->dd = BddEnc_get_dd_manager(enc);
  call->vars = abstraction_get_vars_of_bddenc(enc);
  SymbTable_ptr st = MarvoEnv_get_symb_table(concrete);
  SymbTable_ptr ast = MarvoEnv_get_symb_table(abstract);
  call->layer.emplace(st, ABSTRACTION_BDD_LAYER, SYMB_LAYER_POS_BOTTOM);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(concrete);
  NodeList_ptr domain = BiMap_domain(preds);
  node_ptr w = ExprMgr_true(em);
  node_ptr next_w = ExprMgr_true(em);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto p = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
    auto v = static_cast<node_ptr>(BiMap_get(preds, p));
    node_ptr copy = E2E_port_node(abstract, concrete, v);
    // A concrete symbol of that name would silently stand for the variable.
    if (SymbTable_is_symbol_declared(st, copy)) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(concrete), copy,
                           "A predicate variable clashes with a symbol of the concrete model: ");
    }
    abstraction_declare_copy(ast, v, st, call->layer->get());
    node_ptr tie = ExprMgr_iff(em, p, copy);
    w = ExprMgr_and(em, tie, w);
    next_w = ExprMgr_and(em, abstraction_make_next(concrete, tie), next_w);
  }
  call->layer->commit(BASE_ENC(MarvoEnv_get_bool_enc(concrete)));
  call->layer->commit(BASE_ENC(enc));
  FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(concrete);
  call->ties = FsmBuilder_clusterize_expr(builder, enc, w);
  call->next_ties = FsmBuilder_clusterize_expr(builder, enc, next_w);
  // The predicate variables came after the list: they are never quantified.
  Set_t quantified = Set_MakeEmpty();
  for (ListIter it = NodeList_get_first_iter(call->vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(call->vars, it));
    if (!NodeList_belongs_to(mirrors, v)) quantified = Set_AddMember(quantified, v);
  }
  call->cube = BddEnc_get_vars_cube(enc, quantified,
                                    BDD_ENC_CURRENT_STATE | BDD_ENC_NEXT_STATE | BDD_ENC_INPUT | BDD_ENC_FROZEN);
  Set_ReleaseSet(quantified);
  call->options = ClusterOptions_create(MarvoEnv_get_opts_handler(concrete));
}

// The image of TRUE through the clusters (taken), in the abstract
// environment.
bdd_handle abstract_image(BddCall* call, ClusterList_ptr list) {
  struct Drop {
    ClusterList_ptr l;
    ~Drop() {
      if (l != nullptr) ClusterList_destroy(l);
    }
  } given{list}, merged{ClusterList_apply_threshold(list, call->options)};
  ClusterList_build_schedule(merged.l, call->cube, call->cube);
  BddHeld yes(call->dd, bdd_true(call->dd));
  BddHeld image(call->dd, ClusterList_get_image_state(merged.l, yes.get()));
  return E2E_port_bdd(call->concrete, call->abstract, image.get());
}

}  // namespace

BddFsm_ptr Abstraction_Bdd_bddfsm_from_bddfsm(AbstractionBddOpts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                              BiMap_ptr preds, NodeList_ptr mirrors, BddFsm_ptr fsm) {
  BddCall call;
  prepare(&call, concrete, abstract, preds, mirrors);
  DDMgr_ptr dd = call.dd;
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(concrete);
  DDMgr_ptr add = MarvoEnv_get_dd_mgr(abstract);

  ClusterList_ptr init = ClusterList_create(dd);
  {
    BddHeld i(dd, BddFsm_get_init(fsm));
    BddHeld sc(dd, BddFsm_get_state_constraints(fsm));
    append_bdd(dd, init, i.get());
    append_bdd(dd, init, sc.get());
  }
  append_copies(dd, init, call.ties);
  BddHeld a_init(add, abstract_image(&call, init));

  ClusterList_ptr trans = BddTrans_get_clusterlist(BddFsm_get_trans(fsm));
  {
    BddHeld sc(dd, BddFsm_get_state_constraints(fsm));
    BddHeld next_sc(dd, BddEnc_state_var_to_next_state_var(enc, sc.get()));
    BddHeld ic(dd, BddFsm_get_input_constraints(fsm));
    append_bdd(dd, trans, sc.get());
    append_bdd(dd, trans, next_sc.get());
    append_bdd(dd, trans, ic.get());
  }
  append_copies(dd, trans, call.ties);
  append_copies(dd, trans, call.next_ties);
  BddHeld a_trans(add, abstract_image(&call, trans));
  return abstraction_bddfsm_from_bdd(abstract, a_init.get(), a_trans.get(), JusticeList_create(add),
                                     CompassionList_create(add));
}

bdd_handle Abstraction_Bdd_bdd_from_clusterlist(AbstractionBddOpts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                                BiMap_ptr preds, NodeList_ptr mirrors, ClusterList_ptr clusters) {
  BddCall call;
  prepare(&call, concrete, abstract, preds, mirrors);
  ClusterList_ptr list = ClusterList_create(call.dd);
  append_copies(call.dd, list, clusters);
  append_copies(call.dd, list, call.ties);
  return abstract_image(&call, list);
}
