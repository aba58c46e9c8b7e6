// A discretised problem over integer or real variables made boolean: its
// relations over non-boolean terms become predicate variables declared
// with the kind of the variables they read, and an LTL property keeps
// those variables to the combinations the relations can take together.
#include <algorithm>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/hreltl/HreltlSat.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "hybrid/core/hreltl/ZoltLtlSat.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

#define SMT_TRANSLATE_LAYER "__HRELTL_SMT_TRANSLATE__"
#define VARS_LAYER "___HRELTL__VARS__LAYER___"
#define MODEL_LAYER "model"

using HrcGuard = teld::Owned<HrcNode_destroy>;

struct SetGuard {
  Set_t set = Set_MakeEmpty();
  ~SetGuard() { Set_ReleaseSet(set); }
};

// The layers the translation works with: made on entry, taken out of the
// encodings and the table however the translation ends (a "model" layer
// that was there before stays).
class WorkLayers {
 public:
  explicit WorkLayers(MarvoEnv_ptr env) : env_(env), st_(MarvoEnv_get_symb_table(env)) {}
  ~WorkLayers() { drop(); }
  WorkLayers(const WorkLayers&) = delete;
  WorkLayers& operator=(const WorkLayers&) = delete;

  SymbLayer_ptr make(const char* name) {
    SymbLayer_ptr layer = SymbTable_get_layer(st_, name);
    if (layer != nullptr) return layer;
    layer = SymbTable_create_layer(st_, name, SYMB_LAYER_POS_BOTTOM);
    made_.push_back(layer);
    return layer;
  }
  bool made(SymbLayer_ptr layer) const { return std::find(made_.begin(), made_.end(), layer) != made_.end(); }
  // Ends the work: every layer made here leaves now.
  void drop() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      hreltl_remove_layer(env_, *it);
      SymbTable_remove_layer(st_, *it);
    }
    made_.clear();
  }

 private:
  MarvoEnv_ptr env_;
  SymbTable_ptr st_;
  std::vector<SymbLayer_ptr> made_;
};

}  // namespace

HrcNode_ptr Hreltl_Sat_translate_ltl_smt_to_bool_ltl(HrcNode_ptr problem,
                                                     std::vector<std::pair<node_ptr, node_ptr>>* predicates) {
  HrcGuard p(problem);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(problem);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  TELD_ASSERT(enc != nullptr);

  WorkLayers work(env);
  SymbLayer_ptr translate = work.make(SMT_TRANSLATE_LAYER);
  SymbLayer_ptr model = work.make(MODEL_LAYER);
  // The problem's symbols move to a layer of their own, so that what the
  // result declares can take the problem layer afresh.
  if (SymbLayer_ptr old = SymbTable_get_layer(st, HRELTL_LAYER_PROBLEM)) {
    hreltl_remove_layer(env, old);
    SymbTable_remove_layer(st, old);
  }
  SymbLayer_ptr vars = work.make(VARS_LAYER);
  hreltl_populate_layer(env, problem, vars);
  // A "model" layer of the caller's stays as the caller has it.
  if (work.made(model)) hreltl_commit_layer(env, model);
  hreltl_commit_layer(env, vars);

  ZoltLtlSatTranslatorGuard translator(ZoltLtlSat_translator_create(enc, translate));
  HrcGuard r(HrcNode_create(env));
  HrcNode_set_symbol_table(r.get(), st);
  auto to_bool = [&](node_ptr e) {
    return ZoltLtlSat_translator_smt_to_bool(env, translator.get(), Compile_FlattenSexpExpandDefine(st, e, Nil),
                                             problem);
  };
  for (node_ptr f : Olist_range<node_ptr>(HrcNode_get_ltl_properties_iter(problem))) {
    HrcNode_add_ltl_property_expr(r.get(), NodeMgr_find_node(nodes, LTLSPEC, to_bool(car(f)), cdr(f)));
  }
  auto each = [&](Oiter it, void (*add)(HrcNode_ptr, node_ptr)) {
    for (node_ptr e : Olist_range<node_ptr>(it)) add(r.get(), to_bool(e));
  };
  each(HrcNode_get_trans_exprs_iter(problem), HrcNode_add_trans_expr);
  each(HrcNode_get_invar_exprs_iter(problem), HrcNode_add_invar_expr);
  each(HrcNode_get_init_exprs_iter(problem), HrcNode_add_init_expr);
  each(HrcNode_get_justice_exprs_iter(problem), HrcNode_add_justice_expr);

  // The boolean variables stay; every variable's name goes to the set of
  // its kind.
  SetGuard states, inputs, frozen, all;
  auto keep = [&](Oiter it, void (*add)(HrcNode_ptr, node_ptr), Set_t* kind) {
    for (node_ptr v : Olist_range<node_ptr>(it)) {
      node_ptr name = Compile_FlattenSexp(st, car(v), Nil);
      *kind = Set_AddMember(*kind, name);
      all.set = Set_AddMember(all.set, name);
      if (HreltlNodeSymbType_is_boolean(nodes, cdr(v))) add(r.get(), NodeMgr_cons(nodes, car(v), cdr(v)));
    }
  };
  keep(HrcNode_get_state_variables_iter(problem), HrcNode_add_state_variable, &states.set);
  keep(HrcNode_get_input_variables_iter(problem), HrcNode_add_input_variable, &inputs.set);
  keep(HrcNode_get_frozen_variables_iter(problem), HrcNode_add_frozen_variable, &frozen.set);

  // A predicate variable changes as its variables may: at every step when
  // one is an input, never when all are frozen.
  node_ptr boolean = Node_find_boolean_type(nodes);
  for (const auto& [var, pred] : ZoltLtlSat_translator_get_var_pred(translator.get())) {
    SetGuard mentioned;
    mentioned.set = hreltl_collect_possible_vars_from_expr_rec(pred, mentioned.set);
    SetGuard read;
    for (Set_Iterator_t it = Set_GetFirstIter(mentioned.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(mentioned.set, it));
      if (Set_IsMember(all.set, v)) read.set = Set_AddMember(read.set, v);
    }
    node_ptr decl = NodeMgr_cons(nodes, var, boolean);
    if (Set_Intersects(inputs.set, read.set)) {
      HrcNode_add_input_variable(r.get(), decl);
    } else if (Set_Contains(frozen.set, read.set)) {
      HrcNode_add_frozen_variable(r.get(), decl);
    } else {
      HrcNode_add_state_variable(r.get(), decl);
    }
  }
  // The combinations hold at every instant, not only at the first.
  node_ptr consistent = ZoltLtlSat_translator_get_allsat_expression(env, translator.get(), ExprMgr_true(em));
  HrcNode_add_ltl_property_expr(
      r.get(), NodeMgr_find_node(nodes, LTLSPEC, NodeMgr_find_node(nodes, OP_GLOBAL, consistent, Nil), Nil));

  if (predicates != nullptr) *predicates = ZoltLtlSat_translator_get_var_pred(translator.get());
  work.drop();
  hreltl_populate_layer(env, r.get(), SymbTable_create_layer(st, HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT));
  return r.release();
}
