// The structural abstraction engine. One call declares the concrete
// model's symbols in a temporary layer of the abstract table, ties each
// predicate variable to its predicate there, bit-blasts the atoms over
// scalar variables whose bits are mirrored, and projects the initial
// condition and the transition relation onto the predicate variables and
// the mirrors with the structural all-SMT, one disjunct at a time.
#include <optional>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/AbstractionStructural.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

namespace {

// The working record of one call.
struct AbsStructuralCtx {
  MarvoEnv_ptr concrete = nullptr;                    // the concrete environment
  MarvoEnv_ptr abstract = nullptr;                    // where the projections are computed
  BiMap_ptr preds = nullptr;                          // the manager's predicate map
  NodeList_ptr mirrors = nullptr;                     // the concrete mirrors
  SymbLayer_ptr layer = nullptr;                      // the concrete symbols' copies, in "qe_lclass"
  Set_t important = nullptr;                          // abstract predicate variables and mirrors, with successors
  node_ptr constraint = Nil;                          // each predicate variable IFF its copied predicate
  hash_ptr booleanized = nullptr;                     // expression -> its booleanised form
  hash_ptr scalar_mirrors = nullptr;                  // expression -> whether it mentions a mirrored scalar
  MasterCompilePredicateNormaliser_ptr pn = nullptr;  // over the abstract table
};

SymbTable_ptr ast(const AbsStructuralCtx& c) { return MarvoEnv_get_symb_table(c.abstract); }
ExprMgr_ptr aem(const AbsStructuralCtx& c) { return MarvoEnv_get_expr_mgr(c.abstract); }
NodeMgr_ptr anodes(const AbsStructuralCtx& c) { return MarvoEnv_get_node_mgr(c.abstract); }

// A failure's fields are no nodes: it is a leaf as well.
bool is_leaf_kind(int kind) {
  return kind == ARRAY || kind == ATOM || kind == DOT || kind == BIT || kind == FAILURE ||
         abstraction_is_constant_kind(kind);
}

// Assignments as formulas: x := e is x = e, or x in e for a set e.
node_ptr _expr_to_wff(NodeMgr_ptr nodes, TypeChecker_ptr tc, hash_ptr memo, node_ptr e) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == DOT || kind == BIT || is_leaf_kind(kind)) return e;
  auto hit = static_cast<node_ptr>(find_assoc(memo, e));
  if (hit != Nil) return hit;
  node_ptr result = Nil;
  if (kind == SMALLINIT) {
    result = _expr_to_wff(nodes, tc, memo, car(e));
  } else {
    node_ptr r = _expr_to_wff(nodes, tc, memo, cdr(e));
    node_ptr l = _expr_to_wff(nodes, tc, memo, car(e));
    int out = kind;
    if (kind == EQDEF) {
      SymbType_ptr type = TypeChecker_get_expression_type(tc, cdr(e), Nil);
      out = type != nullptr && SymbType_is_set(type) ? SETIN : EQUAL;
    }
    result = NodeMgr_find_node(nodes, out, l, r);
  }
  insert_assoc(memo, e, result);
  return result;
}

bool has_scalar_mirrors(AbsStructuralCtx& c, node_ptr e) {
  if (e == Nil) return false;
  if (find_assoc(c.scalar_mirrors, e) != Nil) return true;
  const int kind = node_get_type(e);
  if (is_leaf_kind(kind)) return false;
  bool result = false;
  if (kind == CASE) {
    // Every branch counts: a mirrored scalar in the first condition or
    // value needs the bits as much as one further down.
    result = has_scalar_mirrors(c, car(car(e))) || has_scalar_mirrors(c, cdr(car(e))) ||
             (cdr(e) != Nil && node_get_type(cdr(e)) != FAILURE && has_scalar_mirrors(c, cdr(e)));
  } else {
    result = has_scalar_mirrors(c, car(e)) || has_scalar_mirrors(c, cdr(e));
  }
  // Only true answers are kept: a false one reads as absent anyway.
  if (result) insert_assoc(c.scalar_mirrors, e, reinterpret_cast<node_ptr>(1));
  return result;
}

node_ptr booleanize_normalized(AbsStructuralCtx& c, node_ptr e) {
  const int kind = node_get_type(e);
  if (kind == TRUE || kind == FALSE) return e;
  auto hit = static_cast<node_ptr>(find_assoc(c.booleanized, e));
  if (hit != Nil) return hit;
  node_ptr result = e;
  if (kind == CASE) {
    node_ptr cond = car(car(e));
    node_ptr value = cdr(car(e));
    node_ptr rest = cdr(e);
    if (has_scalar_mirrors(c, cond)) cond = booleanize_normalized(c, cond);
    if (has_scalar_mirrors(c, value)) value = booleanize_normalized(c, value);
    if (node_get_type(rest) != FAILURE && has_scalar_mirrors(c, rest)) rest = booleanize_normalized(c, rest);
    result = NodeMgr_find_node(anodes(c), CASE, NodeMgr_find_node(anodes(c), COLON, cond, value), rest);
  } else if (has_scalar_mirrors(c, e)) {
    result = Compile_detexpr2bexpr(MarvoEnv_get_bdd_enc(c.abstract), e);
  }
  insert_assoc(c.booleanized, e, result);
  return result;
}

bool left_is_boolean(const AbsStructuralCtx& c, node_ptr e) {
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(ast(c)), car(e), Nil);
  return type != nullptr && SymbType_is_boolean(type);
}

// The formula with its atoms over mirrored scalars written over their bits,
// so that the projection can keep the mirrored bits and drop the others.
node_ptr booleanize_formula_scalar_mirrors(AbsStructuralCtx& c, node_ptr e) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (is_leaf_kind(kind)) return e;
  auto hit = static_cast<node_ptr>(find_assoc(c.booleanized, e));
  if (hit != Nil) return hit;
  node_ptr result = Nil;
  switch (kind) {
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      if (left_is_boolean(c, e)) {
        result = NodeMgr_find_node(anodes(c), kind, booleanize_formula_scalar_mirrors(c, car(e)),
                                   booleanize_formula_scalar_mirrors(c, cdr(e)));
        break;
      }
      [[fallthrough]];
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case CAST_BOOL:
      result = has_scalar_mirrors(c, e)
                   ? booleanize_normalized(c, MasterCompilePredicateNormaliser_normalise_expr(c.pn, e, true))
                   : e;
      break;
    case CASE: {
      node_ptr branch = NodeMgr_find_node(anodes(c), COLON, booleanize_formula_scalar_mirrors(c, car(car(e))),
                                          booleanize_formula_scalar_mirrors(c, cdr(car(e))));
      node_ptr rest = node_get_type(cdr(e)) == FAILURE ? cdr(e) : booleanize_formula_scalar_mirrors(c, cdr(e));
      result = NodeMgr_find_node(anodes(c), CASE, branch, rest);
      break;
    }
    default:
      result = NodeMgr_find_node(anodes(c), kind, booleanize_formula_scalar_mirrors(c, car(e)),
                                 cdr(e) != Nil ? booleanize_formula_scalar_mirrors(c, cdr(e)) : Nil);
      break;
  }
  insert_assoc(c.booleanized, e, result);
  return result;
}

// The projection of formula AND constraint on the important variables;
// each disjunct of a disjunction only where the earlier ones gave nothing.
bdd_handle abstract_formula(AbsStructuralCtx& c, const QeStructuralOpts& opts, node_ptr formula, node_ptr constraint) {
  ExprMgr_ptr em = aem(c);
  if (node_get_type(formula) != OR) {
    return Qe_Structural_allsmt(c.abstract, c.important, ExprMgr_and(em, formula, constraint), opts);
  }
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(c.abstract);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHeld result(dd, bdd_false(dd));
  node_ptr at = formula;
  for (; node_get_type(at) == OR; at = cdr(at)) {
    BddHeld b(dd, abstract_formula(c, opts, car(at), constraint));
    constraint = ExprMgr_and(em, constraint, ExprMgr_not(em, BddEnc_bdd_to_expr(enc, b.get())));
    bdd_or_accumulate(dd, result.ptr(), b.get());
  }
  BddHeld last(dd, abstract_formula(c, opts, at, constraint));
  bdd_or_accumulate(dd, result.ptr(), last.get());
  return result.release();
}

// Everything of the call goes on every path, a failed one included.
struct StructuralCall {
  AbsStructuralCtx c;
  std::optional<AbstractionTempLayer> layer;  // in the abstract table
  bool classes = false;                       // the model layers are in "qe_lclass"
  bool qe = false;                            // the QE package runs in the abstract environment
  ~StructuralCall() {
    if (qe) Qe_quit(c.abstract);
    if (c.pn != nullptr) MasterCompilePredicateNormaliser_destroy(c.pn);
    if (c.booleanized != nullptr) free_assoc(c.booleanized);
    if (c.scalar_mirrors != nullptr) free_assoc(c.scalar_mirrors);
    if (c.important != nullptr) Set_ReleaseSet(c.important);
    SymbTable_ptr st = c.abstract != nullptr ? MarvoEnv_get_symb_table(c.abstract) : nullptr;
    if (layer.has_value()) {
      SymbTable_layer_remove_from_class(st, layer->name(), QE_LAYER_CLASS);
      layer.reset();
    }
    if (classes) {
      abstraction_remove_layers_of_class_from_class(st, ABSTRACTION_MODEL_CLASS, QE_LAYER_CLASS);
      abstraction_remove_bool_layers_of_class_from_class(st, ABSTRACTION_MODEL_CLASS, QE_LAYER_CLASS);
    }
  }
};

// A concrete section as an abstract formula: assignments as formulas,
// flattened, normalised, simplified, then copied.
node_ptr section(const AbsStructuralCtx& c, node_ptr e) {
  if (e == Nil) return ExprMgr_true(aem(c));
  MarvoEnv_ptr cenv = c.concrete;
  SymbTable_ptr st = MarvoEnv_get_symb_table(cenv);
  hash_ptr memo = new_assoc();
  struct Free {
    hash_ptr h;
    ~Free() { free_assoc(h); }
  } free_memo{memo};
  node_ptr wff = _expr_to_wff(MarvoEnv_get_node_mgr(cenv), SymbTable_get_type_checker(st), memo, e);
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, wff, Nil);
  node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(cenv), flat);
  node_ptr simple = ExprMgr_simplify(MarvoEnv_get_expr_mgr(cenv), st, normal);
  return E2E_port_node(cenv, c.abstract, simple);
}

}  // namespace

BddFsm_ptr Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract,
                                                                 BiMap_ptr preds, NodeList_ptr mirrors, SexpFsm_ptr fsm,
                                                                 QeStructuralOpts opts) {
  StructuralCall call;
  AbsStructuralCtx& c = call.c;
  c.concrete = concrete;
  c.abstract = abstract;
  c.preds = preds;
  c.mirrors = mirrors;
  SymbTable_ptr st = ast(c);
  SymbTable_ptr cst = MarvoEnv_get_symb_table(concrete);
  if (!SymbTable_layer_class_exists(st, QE_LAYER_CLASS)) SymbTable_create_layer_class(st, QE_LAYER_CLASS);
  call.layer.emplace(st, ABSTRACTION_STRUCTURAL_LAYER, SYMB_LAYER_POS_BOTTOM);
  c.layer = call.layer->get();
  SymbTable_layer_add_to_class(st, call.layer->name(), QE_LAYER_CLASS);
  E2E_declare_from_layer_class(cst, ABSTRACTION_MODEL_CLASS, st, c.layer);
  call.classes = true;
  abstraction_add_layers_of_class_to_class(st, ABSTRACTION_MODEL_CLASS, QE_LAYER_CLASS);
  abstraction_add_bool_layers_of_class_to_class(st, ABSTRACTION_MODEL_CLASS, QE_LAYER_CLASS);
  call.layer->commit(BASE_ENC(MarvoEnv_get_bool_enc(abstract)));
  call.layer->commit(BASE_ENC(MarvoEnv_get_bdd_enc(abstract)));
  call.layer->commit(BASE_ENC(Zolt_get_zolt_encoding(abstract)));

  ExprMgr_ptr em = aem(c);
  c.important = Set_MakeEmpty();
  c.scalar_mirrors = new_assoc();
  NodeList_ptr domain = BiMap_domain(preds);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto v = static_cast<node_ptr>(BiMap_get(preds, NodeList_get_elem_at(domain, it)));
    c.important = Set_AddMember(c.important, v);
    c.important = Set_AddMember(c.important, ExprMgr_next(em, v, st));
  }
  for (ListIter it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr m = E2E_port_node(concrete, abstract, static_cast<node_ptr>(NodeList_get_elem_at(mirrors, it)));
    c.important = Set_AddMember(c.important, m);
    const bool bit = node_get_type(m) == BIT;
    node_ptr base = bit ? car(m) : m;
    if (SymbTable_is_symbol_state_var(st, base) || SymbTable_is_symbol_frozen_var(st, base)) {
      c.important = Set_AddMember(c.important, ExprMgr_next(em, m, st));
    }
    if (bit) insert_assoc(c.scalar_mirrors, base, reinterpret_cast<node_ptr>(1));
  }
  c.booleanized = new_assoc();
  c.pn = MasterCompilePredicateNormaliser_create(st);
  c.constraint = ExprMgr_true(em);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto p = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
    auto v = static_cast<node_ptr>(BiMap_get(preds, p));
    c.constraint = ExprMgr_and(em, c.constraint, ExprMgr_iff(em, v, E2E_port_node(concrete, abstract, p)));
  }

  Qe_init(abstract);
  call.qe = true;
  DDMgr_ptr add = MarvoEnv_get_dd_mgr(abstract);
  // The machine's input constraints are not used: the abstraction keeps
  // every input behaviour, which only widens it.
  node_ptr init = section(c, SexpFsm_get_init(fsm));
  node_ptr invar = section(c, SexpFsm_get_invar(fsm));
  node_ptr trans = section(c, SexpFsm_get_trans(fsm));
  node_ptr constraint = ExprMgr_and(em, c.constraint, invar);
  BddHeld a_init(add, abstract_formula(c, opts, booleanize_formula_scalar_mirrors(c, init),
                                       booleanize_formula_scalar_mirrors(c, constraint)));
  node_ptr both = ExprMgr_and(em, constraint, abstraction_make_next(abstract, constraint));
  BddHeld a_trans(add, abstract_formula(c, opts, booleanize_formula_scalar_mirrors(c, trans),
                                        booleanize_formula_scalar_mirrors(c, both)));
  return abstraction_bddfsm_from_bdd(abstract, a_init.get(), a_trans.get(), JusticeList_create(add),
                                     CompassionList_create(add));
}

void abstraction_structural_init_opts(OptsHandler_ptr) {}
void abstraction_structural_quit_opts(OptsHandler_ptr) {}
