// The network-to-monolithic translation: the processes' hierarchies
// carried into the destination, their machines multiplied, and the
// disjunctive rewriting of the product's transition relation.
#include "hybrid/core/translate/BrelanNet2Mono.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Assert.h"

// Copies each process machine of a network into the destination environment and multiplies the
// copies into one scalar machine. The work starts when the base calls n2m_translate: symbols go
// over first, then n2m_copy_process rebuilds one machine at a time and the product accumulates in
// dst_model. If the option asks for it, n2m_partition finally replaces that product by a machine
// whose transition is a disjunction with one branch per synchronisation vector. Properties are
// carried over separately, on request, and recorded in the base's map. Records here come from new,
// so each has its own finalizer ending in delete.
struct BrelanNet2MonoOpt_TAG {
  BrelanTranslateOpt_TAG parent;
  bool disj_partitioning;  // one transition per synchronisation vector
};

// The parent has to stay the first member: the casting macros reinterpret the same pointer as the
// base record and as a plain Object.
struct BrelanNet2Mono_TAG {
  BrelanTranslateBase_TAG parent;  // the source model is a network of discrete processes
  Olist_ptr vectors;               // own copy of the disjunctive vectors (source nodes), or null
};

namespace {

// Replaces the finalizer set by brelan_translate_opt_init, which would return the memory with
// MMfree although it came from new.
void n2m_opt_finalize(Object_ptr object, void*) {
  BrelanNet2MonoOpt_ptr self = BRELAN_NET2MONO_OPT(object);
  brelan_translate_opt_deinit(BRELAN_TRANSLATE_OPT(self));
  delete self;
}

// brelan_translate_base_init copies options through this slot. The default copy would give plain
// options without disj_partitioning, and n2m_translate would then read past them when it casts
// back.
Object_ptr n2m_opt_copy(const Object_ptr object) {
  return OBJECT(BrelanNet2MonoOpt_create(BRELAN_NET2MONO_OPT(object)->disj_partitioning));
}

}  // namespace

BrelanNet2MonoOpt_ptr BrelanNet2MonoOpt_create(bool disj_partitioning) {
  BrelanNet2MonoOpt_ptr self = new BrelanNet2MonoOpt_TAG();
  brelan_translate_opt_init(BRELAN_TRANSLATE_OPT(self));
  OBJECT(self)->finalize = n2m_opt_finalize;
  OBJECT(self)->copy = n2m_opt_copy;
  self->disj_partitioning = disj_partitioning;
  return self;
}
void BrelanNet2MonoOpt_destroy(BrelanNet2MonoOpt_ptr self) { Object_destroy(OBJECT(self), nullptr); }
bool BrelanNet2MonoOpt_is_disj_partitioning(BrelanNet2MonoOpt_ptr self) { return self->disj_partitioning; }
void BrelanNet2MonoOpt_set_disj_partitioning(BrelanNet2MonoOpt_ptr self, bool value) {
  self->disj_partitioning = value;
}

namespace {

// Nil marks an absent section and is passed through, so callers can port a section without testing
// it first.
node_ptr port(BrelanTranslateBase_ptr self, node_ptr n) {
  return n == Nil ? Nil : E2E_port_node(self->src_env, self->dst_env, n);
}

// TRUE stands for an empty section.
node_ptr or_empty(ExprMgr_ptr em, node_ptr e) { return e == Nil || ExprMgr_is_true(em, e) ? Nil : e; }
// The inverse of or_empty: an absent section becomes TRUE, the neutral element of the conjunctions
// built in n2m_partition.
node_ptr section(ExprMgr_ptr em, node_ptr e) { return e == Nil ? ExprMgr_true(em) : e; }

void n2m_finalize(Object_ptr object, void*) {
  BrelanNet2Mono_ptr self = BRELAN_NET2MONO(object);
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  if (self->vectors != nullptr) brelan_utils_destroy_sync_vector(self->vectors);
  // The destination environment may hold the machine as its scalar
  // machine; it goes from there first, so that only the base frees it.
  if (base->dst_env != nullptr && base->dst_model != nullptr && MarvoEnv_has_value(base->dst_env, ENV_SEXP_FSM) &&
      MarvoEnv_get_sexp_fsm(base->dst_env) == base->dst_model) {
    MarvoEnv_remove_value(base->dst_env, ENV_SEXP_FSM);
  }
  brelan_translate_base_deinit(base);
  delete self;
}

// Every process is carried over with its own init, invariant and transition, so the product is not
// reported as an abstraction.
bool n2m_is_dst_abstract(BrelanTranslateBase_ptr) { return false; }

// The expression with assignments read as equalities and init(x) as x.
node_ptr n2m_remove_assignments(NodeMgr_ptr nodes, ExprMgr_ptr em, node_ptr e) {
  if (e == Nil) return Nil;
  // Constants and atoms hold no node below them to rebuild.
  if (node_is_leaf(e) || node_get_type(e) == ATOM || node_get_type(e) == BIT) return e;
  switch (node_get_type(e)) {
    // For example init(x) := 0 is EQDEF over SMALLINIT(x) and 0: the left side reduces to x, the
    // right side is a leaf, and the result is x = 0. In the same way next(x) := e becomes next(x)
    // = e, as only SMALLINIT is stripped.
    case EQDEF:
      return ExprMgr_equal(em, n2m_remove_assignments(nodes, em, car(e)), n2m_remove_assignments(nodes, em, cdr(e)),
                           nullptr);
    case SMALLINIT:
      return n2m_remove_assignments(nodes, em, car(e));
    default:
      // Other operators are rebuilt with the same type over the rewritten children. A missing
      // child comes back as Nil from the first test, so unary nodes keep their shape.
      return NodeMgr_find_node(nodes, node_get_type(e), n2m_remove_assignments(nodes, em, car(e)),
                               n2m_remove_assignments(nodes, em, cdr(e)));
  }
}

// The machine of one process over the destination table.
SexpFsm_ptr n2m_copy_process(BrelanTranslateBase_ptr self, BrelanNetworkProcess_ptr p) {
  SexpFsm_ptr fsm = BrelanNetworkProcDisc_get_fsm(BRELAN_NETWORK_PROC_DISC(p));
  TELD_ASSERT(fsm != nullptr);
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(fsm);
  // Checked before the new hierarchy is allocated, so nothing built here is pending if the check
  // does not return.
  brelan_translate_utils_has_unsup_section(self->src_env, h, "NET2MONO");
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->dst_env);
  FlatHierarchy_ptr copy = FlatHierarchy_create(MarvoEnv_get_symb_table(self->dst_env));
  // A section that is TRUE is stored as Nil, so a process without constraints leaves the section
  // empty rather than holding a constant.
  FlatHierarchy_set_init(copy, or_empty(em, port(self, FlatHierarchy_get_init(h))));
  FlatHierarchy_set_invar(copy, or_empty(em, port(self, FlatHierarchy_get_invar(h))));
  FlatHierarchy_set_trans(copy, or_empty(em, port(self, FlatHierarchy_get_trans(h))));
  FlatHierarchy_set_assign(
      copy, brelan_translate_utils_copy_assign_list(self->src_env, self->dst_env, FlatHierarchy_get_assign(h),
                                                    brelan_translate_utils_copy_assign, nullptr));
  if (FlatHierarchy_get_justice(h) != Nil) brelan_translate_utils_copy_justice(self->src_env, self->dst_env, h, copy);
  Set_t vars = E2E_port_node_set(self->src_env, self->dst_env, BrelanNetworkProcess_get_proc_vars(p));
  // Only this process's own variables are declared in its hierarchy; the product brings the
  // variables of the processes together later.
  brelan_utils_declare_hierarchy_vars(self->dst_env, copy, vars);
  Set_ReleaseSet(vars);
  brelan_translate_utils_calc_var_cons(copy);
  // The machine takes its variables from the hierarchy, so they must be declared by now. The
  // hierarchy serves only as input and is destroyed right after.
  SexpFsm_ptr result = SexpFsm_create(copy, FlatHierarchy_get_vars(copy));
  FlatHierarchy_destroy(copy);
  return result;
}

// The product's transition as a disjunction of one transition per vector.
void n2m_partition(BrelanNet2Mono_ptr self) {
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  MarvoEnv_ptr dst = base->dst_env;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst);
  auto* mono = static_cast<SexpFsm_ptr>(base->dst_model);
  // The vectors name nodes of the source environment and must be moved before they can be joined
  // with destination expressions. Either branch yields a list owned by this function, which is
  // destroyed at the end.
  Olist_ptr vectors = self->vectors != nullptr ? brelan_env_utils_sync_vec_change_env(base->src_env, dst, self->vectors)
                                               : Olist_create();
  FlatHierarchy_ptr h = SexpFsm_get_hierarchy(mono);
  node_ptr invar = section(em, FlatHierarchy_get_invar(h));
  // The new hierarchy gets no invariant section, so the invariant has to be folded in: into init
  // for the first state, and into the transition for both the current and the next state. Dropping
  // either part would admit states the product excludes.
  node_ptr init = ExprMgr_and(em, ExprMgr_true(em), ExprMgr_and(em, section(em, FlatHierarchy_get_init(h)), invar));
  node_ptr trans = ExprMgr_and(
      em, ExprMgr_true(em),
      ExprMgr_and(em, section(em, FlatHierarchy_get_trans(h)), ExprMgr_and(em, invar, ExprMgr_next(em, invar, st))));
  init = n2m_remove_assignments(nodes, em, init);
  trans = n2m_remove_assignments(nodes, em, trans);
  node_ptr disjunction = ExprMgr_false(em);
  // Each vector adds one branch: the whole product transition joined with the expressions of its
  // pairs. With vectors (p: a, q: b) and (p: c, q: d) the result is (trans & a & b) | (trans & c &
  // d). The process names in the pairs are not read. Without vectors the loop does not run and the
  // disjunction stays FALSE.
  for (Olist_ptr vector : Olist_range<Olist_ptr>(vectors)) {
    node_ptr move = trans;
    for (Pair_ptr pair : Olist_range<Pair_ptr>(vector)) {
      move = ExprMgr_and(em, move, static_cast<node_ptr>(Pair_get_second(pair)));
    }
    disjunction = ExprMgr_or(em, disjunction, brelan_utils_inline_expr(st, move));
  }
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_set_init(fh, init);
  // Built directly by the node manager, so the root is an explicit AND with the disjunction as its
  // left child.
  FlatHierarchy_set_trans(fh, NodeMgr_find_node(nodes, AND, disjunction, ExprMgr_true(em)));
  FlatHierarchy_set_invarspec(fh, FlatHierarchy_get_invarspec(h));
  FlatHierarchy_set_justice(fh, FlatHierarchy_get_justice(h));
  FlatHierarchy_set_assign(fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, Nil), Nil));
  Set_t vars = Set_Copy(SexpFsm_get_vars(mono));
  brelan_utils_declare_hierarchy_vars(dst, fh, vars);
  SexpFsm_ptr partitioned = SexpFsm_create(fh, vars);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(fh);
  // The new machine is stored before the old one is destroyed, so dst_model does not point to
  // freed memory. The old one has to live until here because its sections and variables were read
  // above.
  base->dst_model = partitioned;
  SexpFsm_destroy(mono);
  brelan_utils_destroy_sync_vector(vectors);
}

void n2m_translate(BrelanTranslateBase_ptr self) {
  // The translation runs once per object; base_get_dst_model respects this by calling it only
  // while the model is null.
  TELD_ASSERT(self->dst_model == nullptr);
  SymbTable_ptr from = MarvoEnv_get_symb_table(self->src_env);
  SymbTable_ptr to = MarvoEnv_get_symb_table(self->dst_env);
  SymbTable_set_default_layers_class_name(to, SymbTable_get_default_layers_class_name(from));
  Set_t none = Set_MakeEmpty();
  // The symbols must exist in the destination before any process is copied, since the ported
  // expressions and variable sets refer to them. The set passed last is empty.
  brelan_translate_utils_copy_symbols(self->src_env, self->dst_env, self->map, none);
  Set_ReleaseSet(none);
  auto* network = static_cast<BrelanNetwork_ptr>(self->src_model);
  // The product grows in the destination model itself, so that a report
  // midway leaves it to the translation's destruction.
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(network, BRELAN_NETWORK_ITER_ALL);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    SexpFsm_ptr fsm = n2m_copy_process(self, BrelanNetworkIter_get_proc(it));
    // The first machine becomes the accumulator and is kept; each later one is multiplied into it
    // and then freed. With three processes, the first ends up holding the product of all three.
    if (self->dst_model == nullptr) {
      self->dst_model = fsm;
    } else {
      SexpFsm_apply_synchronous_product(static_cast<SexpFsm_ptr>(self->dst_model), fsm);
      SexpFsm_destroy(fsm);
    }
  }
  // Holds only if the network has at least one process; an empty one leaves no machine.
  TELD_ASSERT(self->dst_model != nullptr);
  if (BrelanNet2MonoOpt_is_disj_partitioning(BRELAN_NET2MONO_OPT(self->options))) n2m_partition(BRELAN_NET2MONO(self));
}

// Asking twice for the same property gives the same copy. Recording the pair also hands the copy
// to the base, whose deinit destroys the mapped properties that no database has adopted.
Prop_ptr n2m_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(self->map, prop);
  if (known != nullptr) return known;
  Prop_ptr translated = brelan_env_utils_copy_prop(self->src_env, self->dst_env, prop);
  BrelanTranslateMap_add_prop_bijection(self->map, prop, translated);
  return translated;
}

}  // namespace

BrelanNet2Mono_ptr BrelanNet2Mono_create(MarvoEnv_ptr src_env, BrelanNetwork_ptr network, BrelanNet2MonoOpt_ptr options,
                                         Olist_ptr vectors) {
  BrelanNet2Mono_ptr self = new BrelanNet2Mono_TAG();
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, src_env, network, BRELAN_TRANSLATE_OPT(options), true);
  // The slots are set after the base init, which fills them with its defaults. The trans_trace
  // slot keeps the default, which ends in an internal error.
  OBJECT(self)->finalize = n2m_finalize;
  base->translate = n2m_translate;
  base->trans_prop = n2m_trans_prop;
  base->is_dst_abstract = n2m_is_dst_abstract;
  self->vectors = vectors != nullptr ? brelan_utils_copy_sync_vector(vectors) : nullptr;
  return self;
}

void BrelanNet2Mono_destroy(BrelanNet2Mono_ptr self) { Object_destroy(OBJECT(self), nullptr); }
