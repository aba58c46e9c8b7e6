// The boolean abstraction of LTL formulas over SMT predicates and the
// all-SMT constraint of the predicates, cluster by cluster of predicates
// that share variables.
#include "hybrid/core/hreltl/ZoltLtlSat.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Assert.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "hybrid/core/hreltl/Hreltl_private.h"

struct ZoltLtlSat_translator_TAG {
  ZoltEnc_ptr encoder;                                 // the SMT encoder whose layers the variables are committed to
  std::unordered_map<node_ptr, node_ptr> pred_to_var;  // replaced relation (shared) -> its variable
  std::vector<std::pair<node_ptr, node_ptr>> var_to_pred;  // variable -> relation, in the order met
  SymbLayer_ptr layer;                                     // where the variables are declared (the caller's)
  int model_bound;  // the models one cluster may have before the constraint is refused
};

namespace {

// The encodings the layer goes to, in commit order.
std::vector<BaseEnc_ptr> encodings_of(ZoltEnc_ptr enc) {
  return {BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), BASE_ENC(ZoltEnc_get_bdd_enc(enc)),
          BASE_ENC(enc)};
}

void commit(ZoltLtlSat_translator_ptr self) {
  const char* name = SymbLayer_get_name(self->layer);
  for (BaseEnc_ptr e : encodings_of(self->encoder)) {
    if (!BaseEnc_layer_occurs(e, name)) BaseEnc_commit_layer(e, name);
  }
}

void remove(ZoltEnc_ptr enc, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  std::vector<BaseEnc_ptr> encs = encodings_of(enc);
  for (auto it = encs.rbegin(); it != encs.rend(); ++it) {
    if (BaseEnc_layer_occurs(*it, name)) BaseEnc_remove_layer(*it, name);
  }
}

struct Abstraction {
  MarvoEnv_ptr env;
  ZoltLtlSat_translator_ptr self;
  TypeChecker_ptr checker;
  NodeMgr_ptr nodes;

  bool boolean(node_ptr e) { return SymbType_is_boolean(TypeChecker_get_expression_type(checker, e, Nil)); }

  // The left child first, so that variables are made in reading order.
  node_ptr both(int kind, node_ptr f) {
    node_ptr l = replace(car(f));
    return NodeMgr_find_node(nodes, kind, l, replace(cdr(f)));
  }

  node_ptr replace(node_ptr f) {
    if (f == Nil) return Nil;
    const int kind = node_get_type(f);
    switch (kind) {
      case CONTEXT:
      case IMPLIES:
      case IFF:
      case OR:
      case AND:
      case SINCE:
      case UNTIL:
      case RELEASES:
        return both(kind, f);
      case VAR:
      case NOT:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_HISTORICAL:
      case OP_ONCE:
      case NEXT:
        return NodeMgr_find_node(nodes, kind, replace(car(f)), Nil);
      default:
        if (!hreltl_is_relation_kind(kind)) return f;
        // An ill-typed relation would reach the SMT encoder, which cannot
        // take it.
        if (!TypeChecker_is_expression_wellformed(checker, f, Nil)) {
          ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The relation is not well typed: it has no boolean variable.\n");
        }
        if (!boolean(car(f)) || !boolean(cdr(f))) return ZoltLtlSat_translator_get_var(env, self, f);
        return both(kind, f);
    }
  }
};

// A cluster of predicates that share variables: their variables (the
// key) and the predicates, in map order.
struct Cluster {
  Set_t vars;
  std::vector<node_ptr> preds;
};

// The disjunction of the assignments of vars that the asserted formulas
// allow, one blocked after the other. More than bound assignments, or a
// solver that gives no answer, is a fatal report: a part of the models
// would exclude combinations the predicates can take.
node_ptr enumerate(MarvoEnv_ptr env, ZoltEnc_ptr enc, const std::vector<node_ptr>& vars, int bound) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  node_ptr models = ExprMgr_false(em);
  for (int count = 0;; ++count) {
    const zolt_result r = ZoltEnc_solve(enc);
    if (r == ZOLT_UNSAT) return models;
    if (r != ZOLT_SAT) {
      ErrorMgr_rpterr(errors, "the SMT solver gave no answer while enumerating the combinations of the predicates\n");
    }
    if (count >= bound) {
      ErrorMgr_rpterr(
          errors, "the predicates take more than %d combinations of values: no all-SMT constraint is made\n", bound);
    }
    node_ptr cube = ExprMgr_true(em);
    for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
      node_ptr value = Zolt_get_timed_var_value(enc, *it, 0);
      cube = ExprMgr_and(em, ExprMgr_is_true(em, value) ? *it : ExprMgr_not(em, *it), cube);
    }
    models = ExprMgr_or(em, models, cube);
    ZoltEnc_assert_expr(enc, ExprMgr_not(em, cube));
  }
}

}  // namespace

ZoltLtlSat_translator_ptr ZoltLtlSat_translator_create(ZoltEnc_ptr encoder, SymbLayer_ptr layer) {
  auto self = new ZoltLtlSat_translator_TAG{};
  self->encoder = encoder;
  self->layer = layer;
  self->model_bound = ZOLT_LTL_SAT_DEFAULT_MODEL_BOUND;
  commit(self);
  return self;
}

void ZoltLtlSat_translator_destroy(ZoltLtlSat_translator_ptr self) { delete self; }

void ZoltLtlSat_translator_set_model_bound(ZoltLtlSat_translator_ptr self, int bound) {
  TELD_ASSERT(bound > 0);
  self->model_bound = bound;
}

node_ptr ZoltLtlSat_translator_get_var(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self, node_ptr predicate) {
  auto found = self->pred_to_var.find(predicate);
  if (found != self->pred_to_var.end()) return found->second;
  const std::string text = "\"__" + hreltl_name_text(env, predicate) + "__\"";
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr var = SymbTable_get_symbol_from_str(st, text.c_str());
  if (SymbTable_is_symbol_declared(st, var)) var = SymbTable_get_fresh_symbol_name(st, text.c_str());
  SymbLayer_declare_state_var(self->layer, var, SymbTablePkg_boolean_type(env));
  self->pred_to_var.emplace(predicate, var);
  self->var_to_pred.emplace_back(var, predicate);
  return var;
}

node_ptr ZoltLtlSat_translator_smt_to_bool(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self, node_ptr formula,
                                           HrcNode_ptr node) {
  if (formula == Nil) return Nil;
  // New variables can be declared only while the layer is out of the
  // encodings; it goes back in however the abstraction ends.
  remove(self->encoder, self->layer);
  struct Recommit {
    ZoltLtlSat_translator_ptr self;
    ~Recommit() { commit(self); }
  } recommit{self};
  SymbTable_ptr st = node != nullptr ? HrcNode_get_symbol_table(node) : nullptr;
  if (st == nullptr) st = MarvoEnv_get_symb_table(env);
  Abstraction a{env, self, SymbTable_get_type_checker(st), MarvoEnv_get_node_mgr(env)};
  return a.replace(formula);
}

node_ptr ZoltLtlSat_translator_get_allsat_expression(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self,
                                                     node_ptr constraint) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (self->var_to_pred.empty()) return ExprMgr_true(em);
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
  ZoltEnc_reset_assertions(enc.get());

  // Clusters of predicates over shared variables; the variable-free ones
  // come first.
  std::vector<Cluster> lonely;
  std::vector<Cluster> clusters;
  struct Release {
    std::vector<Cluster>* lists[2];
    ~Release() {
      for (auto* l : lists) {
        for (Cluster& c : *l) Set_ReleaseSet(c.vars);
      }
    }
  } release{{&lonely, &clusters}};
  for (const auto& [var, pred] : self->var_to_pred) {
    Set_t vars = ltlsat_get_pred_vars_rec(pred, Set_MakeEmpty());
    if (Set_IsEmpty(vars)) {
      lonely.push_back({vars, {pred}});
      continue;
    }
    Cluster merged{vars, {}};
    std::vector<Cluster> rest;
    for (Cluster& c : clusters) {
      if (Set_Intersects(c.vars, merged.vars)) {
        merged.vars = Set_Union(merged.vars, c.vars);
        Set_ReleaseSet(c.vars);
        merged.preds.insert(merged.preds.end(), c.preds.begin(), c.preds.end());
      } else {
        rest.push_back(c);
      }
    }
    merged.preds.push_back(pred);
    rest.push_back(merged);
    clusters.swap(rest);
  }
  lonely.insert(lonely.end(), clusters.begin(), clusters.end());
  clusters.clear();

  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr result = ExprMgr_true(em);
  for (const Cluster& c : lonely) {
    node_ptr conj = ExprMgr_true(em);
    std::vector<node_ptr> vars;
    for (node_ptr p : c.preds) {
      node_ptr v = self->pred_to_var.at(p);
      conj = ExprMgr_and(em, conj, ExprMgr_iff(em, v, p));
      vars.push_back(v);
    }
    // A boolean variable a relation reads stays beside the relation's
    // variable in the formula: the combinations keep the two tied (x =
    // (b ? 1 : 2) and x = 2 cannot hold together with b).
    for (Set_Iterator_t it = Set_GetFirstIter(c.vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(c.vars, it));
      if (SymbTable_is_symbol_var(st, v) && SymbType_is_boolean(SymbTable_get_var_type(st, v))) vars.push_back(v);
    }
    ZoltEnc_reset_assertions(enc.get());
    if (constraint != Nil) ZoltEnc_assert_expr(enc.get(), constraint);
    ZoltEnc_assert_expr(enc.get(), conj);
    result = ExprMgr_and(em, enumerate(env, enc.get(), vars, self->model_bound), result);
  }
  return result;
}

const std::vector<std::pair<node_ptr, node_ptr>>& ZoltLtlSat_translator_get_var_pred(ZoltLtlSat_translator_ptr self) {
  return self->var_to_pred;
}

node_ptr ZoltLtlSat_translator_get_pred(ZoltLtlSat_translator_ptr self, node_ptr variable) {
  for (const auto& [var, pred] : self->var_to_pred) {
    if (var == variable) return pred;
  }
  return Nil;
}

SymbLayer_ptr ZoltLtlSat_translator_get_layer(ZoltLtlSat_translator_ptr self) { return self->layer; }

Set_t ltlsat_get_pred_vars_rec(node_ptr expr, Set_t set) { return hreltl_collect_vars_rec(expr, set, true); }

node_ptr ZoltLtlSat_get_ltl_no_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr formula, SymbLayer_ptr layer) {
  ZoltLtlSatTranslatorGuard translator(ZoltLtlSat_translator_create(encoder, layer));
  struct Drop {
    MarvoEnv_ptr env;
    ZoltEnc_ptr enc;
    SymbLayer_ptr layer;
    ~Drop() {
      remove(enc, layer);
      SymbTable_remove_layer(MarvoEnv_get_symb_table(env), layer);
    }
  } drop{env, encoder, layer};
  node_ptr abstracted = ZoltLtlSat_translator_smt_to_bool(env, translator.get(), formula, nullptr);
  node_ptr constraint = ZoltLtlSat_translator_get_allsat_expression(env, translator.get(), Nil);
  return ExprMgr_and(MarvoEnv_get_expr_mgr(env), abstracted, constraint);
}
