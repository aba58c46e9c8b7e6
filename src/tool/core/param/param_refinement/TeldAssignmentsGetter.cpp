// The parameter assignments that satisfy a constraint, enumerated over the
// environment's SMT encoding with blocking clauses.
#include "tool/core/param/param_refinement/TeldAssignmentsGetter.h"

#include <exception>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Assert.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "tool/core/checks/TeldEnvUtils.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

struct TeldAssignmentsGetter_TAG {
  MarvoEnv_ptr env;                // holds the symbol table and the encodings
  ZoltEnc_ptr zolt = nullptr;      // the environment's SMT encoding
  BddEnc_ptr bdd = nullptr;        // the environment's BDD encoding
  BoolEnc_ptr bool_enc = nullptr;  // the environment's boolean encoding
  int bound = 256;                 // the most assignments one evaluation enumerates
  bool warn_bound = true;          // whether reaching the bound is told
  SymbTable_ptr st = nullptr;      // the environment's symbol table
  SymbLayer_ptr layer = nullptr;   // the layer of the parameters being evaluated, or none
  Set_t assignments = nullptr;     // the result of the last evaluation, or none
  std::vector<node_ptr> declared;  // the resolved names declared in the layer, in order
  // The parameters of a large range, declared as integers, with their
  // bounds: the solver's boolean encoding of a range is a tree of all its
  // values, which a range of a million values makes cost gigabytes.
  struct Bounded {
    node_ptr name;
    int lower;
    int upper;
  };
  std::vector<Bounded> bounded;
  int state = TELD_ASSIGN_NOT_EVALUATED;
  node_ptr evaluated = Nil;  // the constraint of the last evaluation
};

namespace {

void getter_commit(TeldAssignmentsGetter_ptr self, const char* name) {
  BaseEnc_commit_layer(BASE_ENC(self->bool_enc), name);
  BaseEnc_commit_layer(BASE_ENC(self->bdd), name);
  BaseEnc_commit_layer(BASE_ENC(self->zolt), name);
}

// The finite values of a type: its enumeration, FALSE and TRUE for a
// boolean; empty for an infinite one.
std::vector<node_ptr> getter_values(ExprMgr_ptr exprs, SymbType_ptr type) {
  std::vector<node_ptr> out;
  if (SymbType_is_boolean(type)) return {ExprMgr_false(exprs), ExprMgr_true(exprs)};
  if (SymbType_is_enum(type)) {
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) out.push_back(car(l));
  }
  return out;
}

// The model's value of a declared parameter. The solver holds no term of
// an enumeration of names, only of its encoding: its value is the one it
// equals in the model.
node_ptr getter_model_value(TeldAssignmentsGetter_ptr self, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(self->st, var);
  if (SymbType_is_enum(type) && !SymbType_is_pure_int_enum(type)) {
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->env);
    for (node_ptr value : getter_values(exprs, type)) {
      node_ptr holds = Zolt_model_extract_predicate_value(self->zolt, ExprMgr_equal(exprs, var, value, self->st), 0);
      if (holds != Nil && ExprMgr_is_true(exprs, holds)) return value;
    }
    return Nil;
  }
  return ZoltEnc_term_to_untimed_expr(self->zolt, ZoltEnc_expr_get_value(self->zolt, var));
}

}  // namespace

TeldAssignmentsGetter_ptr TeldAssignmentsGetter_create(MarvoEnv_ptr env) {
  TeldEnvUtils_add_zolt_and_encoders_to_env(env);
  auto* self = new TeldAssignmentsGetter_TAG();
  self->env = env;
  self->st = MarvoEnv_get_symb_table(env);
  self->zolt = Zolt_get_zolt_encoding(env);
  self->bdd = MarvoEnv_get_bdd_enc(env);
  self->bool_enc = MarvoEnv_get_bool_enc(env);
  return self;
}

void TeldAssignmentsGetter_destroy(TeldAssignmentsGetter_ptr self) {
  if (self == nullptr) return;
  if (self->layer != nullptr) TeldAssignmentsGetter_clear_symb_layer(self);
  TeldEnvUtils_remove_zolt_and_encoders_from_env(self->env);
  delete self;
}

void TeldAssignmentsGetter_set_layer_from_component(TeldAssignmentsGetter_ptr self, TeldComponent_ptr component,
                                                    Set_t names) {
  TELD_ASSERT(self->layer == nullptr);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  self->layer = SymbTable_create_layer(self->st, nullptr, SYMB_LAYER_POS_BOTTOM);
  SymbTable_ptr comp_st = TeldComponent_get_symb_table(component);
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(component, TELD_ITER_INTERFACE,
                                                    TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS);
  std::vector<node_ptr> symbols;
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) symbols.push_back(TeldCompSymbIter_element(it));
  TeldCompSymbIter_destroy(it);
  for (node_ptr s : symbols) {
    if (SymbTable_is_symbol_array_var_element(comp_st, s)) continue;
    node_ptr bare = teld_param_normal(self->env, TeldNode_get_uncontextualized_expr(nodes, s));
    if (!Set_IsMember(names, bare)) continue;
    node_ptr resolved = TeldSymbTable_resolve_symbol(self->st, bare, Nil);
    if (SymbTable_is_symbol_declared(self->st, resolved)) continue;
    // A large range is declared as an integer within its bounds, read from
    // the component's own type (its type as a node lists every value).
    SymbType_ptr declared = TeldComponent_get_symbol_type(component, s, nullptr);
    const bool as_integer = declared != nullptr && SymbType_is_range(declared) && SymbType_is_large_range(declared);
    const int lower = as_integer ? SymbType_get_range_lower_bound(declared) : 0;
    const int upper = as_integer ? SymbType_get_range_upper_bound(declared) : 0;
    SymbType_ptr type = as_integer ? SymbType_create(self->env, TAG_INTEGER, Nil)
                                   : Compile_InstantiateType(self->st, self->layer, resolved,
                                                             TeldComponent_get_symbol_node_type(component, s), Nil);
    if (type == nullptr) continue;
    if (Compile_DeclareVariable(self->st, self->layer, resolved, type, Nil, 1)) {
      self->declared.push_back(resolved);
      if (as_integer) self->bounded.push_back({resolved, lower, upper});
    }
  }
  getter_commit(self, SymbLayer_get_name(self->layer));
}

void TeldAssignmentsGetter_clear_symb_layer(TeldAssignmentsGetter_ptr self) {
  if (self->layer == nullptr) return;
  const std::string name = SymbLayer_get_name(self->layer);
  BaseEnc_remove_layer(BASE_ENC(self->zolt), name.c_str());
  BaseEnc_remove_layer(BASE_ENC(self->bdd), name.c_str());
  BaseEnc_remove_layer(BASE_ENC(self->bool_enc), name.c_str());
  SymbTable_remove_layer(self->st, self->layer);
  self->layer = nullptr;
  self->declared.clear();
  self->bounded.clear();
}

void TeldAssignmentsGetter_evaluate_expr(TeldAssignmentsGetter_ptr self, node_ptr constraint) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  self->evaluated = constraint;
  self->assignments = nullptr;
  Set_t found = Set_MakeEmpty();
  int state = TELD_ASSIGN_UNSAT;
  // Out of memory ends the command: the solver's assertions and model are
  // given back first, so that the layer's removal on the way out has the
  // memory it needs.
  struct ResetOnThrow {
    ZoltEnc_ptr zolt;
    Set_t* found;
    ~ResetOnThrow() {
      if (std::uncaught_exceptions() == 0) return;
      Set_ReleaseSet(*found);
      *found = nullptr;
      try {
        ZoltEnc_reset_assertions(zolt);
      } catch (...) {
        // Already on the way out of the command: the first failure is
        // the one reported.
      }
    }
  } reset_on_throw{self->zolt, &found};
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    node_ptr f = Compile_FlattenSexp(self->st, teld_param_normal(env, constraint), Nil);
    TeldParamHeldSet mentioned(TeldNode_get_symbols_in_expr(f, Set_MakeEmpty()));
    auto is_bounded = [&](node_ptr v) {
      for (const auto& b : self->bounded) {
        if (b.name == v) return true;
      }
      return false;
    };
    // A parameter of infinite type that the constraint leaves free has
    // infinitely many values.
    for (node_ptr v : self->declared) {
      SymbType_ptr type = SymbTable_get_var_type(self->st, v);
      if (getter_values(exprs, type).empty() && !is_bounded(v) && !Set_IsMember(mentioned.set, v)) {
        Teld_warning_or_error_message(
            env, false,
            "Error: trying to get finite numbers of assignments from expression: '%N', but '%N' has infinite "
            "assignments.\nPlease add proper bounds for infinite precision architectural parameters.\n",
            constraint, v);
      }
    }
    for (const auto& b : self->bounded) {
      node_ptr lower = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(b.lower), Nil);
      node_ptr upper = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(b.upper), Nil);
      f = ExprMgr_and(
          exprs, f,
          ExprMgr_and(exprs, ExprMgr_le(exprs, lower, b.name, self->st), ExprMgr_le(exprs, b.name, upper, self->st)));
    }
    ZoltEnc_assert_expr(self->zolt, f);
    while (Set_GiveCardinality(found) < self->bound && ZoltEnc_solve(self->zolt) == ZOLT_SAT) {
      state = TELD_ASSIGN_SAT;
      // The model's value of every declared parameter; the assignment is
      // blocked as a whole, so every model is met once.
      node_ptr assignment = Nil;
      node_ptr block = ExprMgr_true(exprs);
      for (auto it = self->declared.rbegin(); it != self->declared.rend(); ++it) {
        node_ptr value = getter_model_value(self, *it);
        if (value == Nil) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Error: the solver gave no value.\n");
        value = teld_param_normal(env, value);
        assignment = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, EQDEF, *it, value), assignment);
        block = ExprMgr_and(exprs, block, ExprMgr_equal(exprs, *it, value, self->st));
      }
      found = Set_AddMember(found, assignment);
      if (self->declared.empty()) break;
      ZoltEnc_assert_expr(self->zolt, ExprMgr_not(exprs, block));
    }
    if (self->warn_bound && Set_GiveCardinality(found) >= self->bound) {
      Teld_warning_or_error_message(env, true,
                                    "Warning: assignments bound for component type reached.\n%d assignments have been "
                                    "considered.\n",
                                    Set_GiveCardinality(found));
    }
  });
  ZoltEnc_reset_assertions(self->zolt);
  if (!ok) {
    Set_ReleaseSet(found);
    self->state = TELD_ASSIGN_ERROR;
    return;
  }
  self->state = state;
  if (state != TELD_ASSIGN_SAT) {
    Set_ReleaseSet(found);
    return;
  }
  // The empty assignment says only that the constraint holds.
  found = Set_RemoveMember(found, Nil);
  self->assignments = found;
}

Set_t TeldAssignmentsGetter_get_assignments(TeldAssignmentsGetter_ptr self) { return self->assignments; }
node_ptr TeldAssignmentsGetter_get_evaluated_expr(TeldAssignmentsGetter_ptr self) { return self->evaluated; }
bool TeldAssignmentsGetter_is_expression_sat(TeldAssignmentsGetter_ptr self) { return self->state == TELD_ASSIGN_SAT; }
bool TeldAssignmentsGetter_is_expression_unsat(TeldAssignmentsGetter_ptr self) {
  return self->state == TELD_ASSIGN_UNSAT;
}
bool TeldAssignmentsGetter_is_expression_error(TeldAssignmentsGetter_ptr self) {
  return self->state == TELD_ASSIGN_ERROR;
}
bool TeldAssignmentsGetter_is_expression_calculated(TeldAssignmentsGetter_ptr self) {
  return self->state != TELD_ASSIGN_NOT_EVALUATED;
}
void TeldAssignmentsGetter_clear_assignments(TeldAssignmentsGetter_ptr self) {
  self->assignments = nullptr;
  self->state = TELD_ASSIGN_NOT_EVALUATED;
  ZoltEnc_reset_assertions(self->zolt);
}
int TeldAssignmentsGetter_get_bound(TeldAssignmentsGetter_ptr self) { return self->bound; }
void TeldAssignmentsGetter_set_bound(TeldAssignmentsGetter_ptr self, int bound) { self->bound = bound; }
void TeldAssignmentsGetter_set_bound_warning(TeldAssignmentsGetter_ptr self, bool warn) { self->warn_bound = warn; }
SymbLayer_ptr TeldAssignmentsGetter_get_actual_symb_layer(TeldAssignmentsGetter_ptr self) { return self->layer; }
SymbTable_ptr TeldAssignmentsGetter_get_symb_table(TeldAssignmentsGetter_ptr self) { return self->st; }
MarvoEnv_ptr teld_assignments_getter_get_env(TeldAssignmentsGetter_ptr self) { return self->env; }
